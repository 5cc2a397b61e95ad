#pragma once
#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

class TConnection;
class TLookupClient;
struct TSession;

// The company, bank and address lookups of the suggestions service: what is
// asked, how an answer is read into named values, and how the values are
// loaded into a client, an own organisation or a bank account.
namespace Suggestions {

enum class TLookup { Party, Bank, Address };

inline const QString kPartyPath = QStringLiteral("/suggestions/api/4_1/rs/findById/party");
inline const QString kBankPath = QStringLiteral("/suggestions/api/4_1/rs/findById/bank");
inline const QString kAddressPath = QStringLiteral("/suggestions/api/4_1/rs/suggest/address");

inline const QString kLoadFailed = QStringLiteral("Не удалось загрузить данные!");
// Why a search brought nothing usable: each follows kLoadFailed on its own line.
inline const QString kUnavailableText = QStringLiteral("Сервис подсказок недоступен. Попробуйте позже.");
inline const QString kTimeoutText = QStringLiteral("Сервис подсказок не ответил вовремя. Попробуйте позже.");
inline const QString kKeyText = QStringLiteral(
    "Ключ API сервиса подсказок неверен или не указан (параметр \"DadataAPIKey\" в файле \"apidata.ini\").");
inline const QString kLimitText = QStringLiteral("Исчерпан лимит запросов к сервису подсказок. Попробуйте позже.");
inline const QString kUnreadableText = QStringLiteral("Ответ сервиса подсказок не удалось прочитать.");
inline const QString kCancelledText = QStringLiteral("Запрос отменён.");
inline const QString kLoaded = QStringLiteral("Данные загружены!");

QString Path(TLookup lookup);
// "Данные не найдены! Возможно введен не корректный ИНН!" (БИК, индекс).
QString NotFoundText(TLookup lookup);

// Row or field name → text. The names are those of the windows' rows
// (f_Name, f_INN, …, country, city, …) and, for a company, the address parts
// that no row shows (PostalCode, Country, Region, City, CityDistrict, Street,
// House, Block, Flat, Area).
using TValues = QMap<QString, QString>;

// Every name a lookup fills, each with empty text.
TValues EmptyValues(TLookup lookup);
// The company's address parts, in the order of the answer's members.
const QStringList& PartyAddressFields();

// The n-th piece (from 1) of text cut at every delimiter; empty when there
// are fewer pieces. Consecutive delimiters give empty pieces.
QString TokenAt(const QString& text, const QString& delimiter, int n);

enum class TAnswer {
  Unusable,  // not a JSON object, no array "suggestions", no answer, or a failure status
  NotFound,  // an empty "suggestions"
  Found,
};

// Applies every suggestion of an answer in turn to values: a member that is
// absent leaves its value, null (or a null object above it) empties it, a
// string is taken as it is, a number as its decimal text, a Boolean as
// "true"/"false", an array or object as empty text. values is left as it was
// unless the answer is Found.
TAnswer ReadAnswer(TLookup lookup, const QByteArray& body, TValues& values);

struct TSearchResult {
  TAnswer Answer = TAnswer::Unusable;
  // The answer when the service found something or nothing; else why there is
  // none, in Russian (a refusal's body and the library's words go to the log
  // only). The key never appears in it.
  QString Memo;
  QString Message;  // what to tell the user; empty when something was found, or when cancelled
  bool Cancelled = false;  // the client's Abort stopped the request
};
// One search: values become the lookup's empty values, then, when the
// service found something, the values of its answer. It touches no database
// and may run on any thread.
TSearchResult Search(const TLookupClient& client, TLookup lookup, const QString& query, TValues& values);

// Loads of a found company (the values of a Party lookup). Each load is one
// transaction: on a failure nothing of it stays written. Texts are stored with
// apostrophes replaced by double quotes; reference values are added to their
// lists only when the user may change the lists.

// A new client (with its three addresses, the director as a contact person,
// an opening for every user (the creator may edit) and, for a folder other
// than 0, the folder's rights in their place); returns its number.
qint64 LoadPartyToNewClient(TConnection& db, const TSession& session, const TValues& values, int folder);
// The client with the number, and the director as a new contact person. An
// empty e-mail or phone keeps the stored one. Throws TDbError when there is no such client.
void LoadPartyToClient(TConnection& db, const TSession& session, const TValues& values, qint64 client);
// The own organisation UserInfo.f_Id = targetId ("" counts as 0); a new row
// when there is none. Returns the row's f_Id.
qint64 LoadPartyToOwnOrganisation(TConnection& db, const TValues& values, const QString& targetId);

// A found bank (values of a Bank lookup): mode 0 a new bank account of the
// client, 1 the client's account bankId (Bangs, the city as a value of list
// 6); 2 a new own account, 3 the own account bankId (UserBanks, the city as
// text). Returns the row's f_Id. Throws TDbError when the account to edit is gone.
qint64 LoadBank(TConnection& db, const TSession& session, const TValues& values, int mode, qint64 bankId,
                qint64 clientId);

}  // namespace Suggestions
