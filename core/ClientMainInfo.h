#pragma once
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <vector>

class TConnection;
struct TSession;

// The main information of a client (the "Основные" tab of the client card):
// reading it, creating a client, saving it with one history line per changed
// watched field, and the small services every tab of the card uses. No widget
// here: the card fills its rows from these values and hands them back.
namespace ClientMainInfo {

// The rows of the tab as texts (reference rows hold the text of their value).
struct TMainInfo {
  QString Name;           // nameRow, f_Name
  QString ShortName;      // shortNameRow, f_ShortName
  QString Filial;         // clientFilialRow, f_Filial
  QString NameUseForDoc;  // NameUseForDocRow, f_NameUseForDoc
  QString INN;            // MainINNRow, f_INN
  QString Phone;          // clientPhoneRow, f_Phone
  QString Fax;            // clientFaxRow, f_Fax
  QString Web;            // webRow, f_Web
  QString EMail;          // EMailRow, f_EMail
  QDate CreateDate;       // createDateRow, f_createDate (null: none)
  QString Type;           // typeRow, list 10
  QString Activity;       // activityRow, list 1
  QString NumEmployee;    // numEmployeeRow, list 14
  QString HowKnow;        // howKnowRow, list 15
  QString DopInfo;        // dopInfoRow, f_dopInfo
  QString Vladelec;       // VladelecRow, f_vladelec
  // The user changed the owner row: only then may an administrator's save
  // give the client another owner (a new client gets its creator).
  bool VladelecChanged = false;
  QString Instagram, VKontakte, Facebook, Odnoklassniki;
};

// Requisites and passport data, kept by the requisites tab; the main save
// writes them only when that tab hands them over.
struct TRequisites {
  QString KPP, OKPO, PFR, OKOPF, OGNR, OKATO, FSS, OKSF, FOSM6, OKVED, RegOrg, IssueDate, SerialNumber;
};

// List numbers of the reference rows.
inline constexpr int kTypeList = 10;
inline constexpr int kActivityList = 1;
inline constexpr int kNumEmployeeList = 14;
inline constexpr int kHowKnowList = 15;

inline const QString kFullNameChoice = QStringLiteral("Полное наименование");
inline const QString kShortNameChoice = QStringLiteral("Краткое наименование");
inline const QString kNewClientContact = QStringLiteral("<Новый клиент>");
inline const QString kHistoryKind = QStringLiteral("Клиент");

// The sub-selects that give the texts of the reference columns of Clients
// (f_TypeName, f_ActivityName, …, f_UrStreetName; f_sost under its own name).
QString NameSelects();
// "SELECT *, <NameSelects> FROM Clients WHERE f_InternalId = @0".
QString ClientSelect();

// Every single quote becomes a double quote (how typed texts are stored).
QString FixQuotes(const QString& text);

// Reads the client; false when there is no such row. Nulls read as empty.
bool Load(TConnection& db, qint64 client, TMainInfo& info);
bool ClientExists(TConnection& db, qint64 client);
// The stored full name; empty when there is no such client.
QString ClientName(TConnection& db, qint64 client);

// A watched row: its change writes a history line with the phrase.
struct TWatchedField {
  const char* Row;
  QString TMainInfo::*Field;
  const char* Phrase;
};
const std::vector<TWatchedField>& WatchedFields();
// The history texts of the watched fields whose stored value differs from
// the value to be stored, in the order of the rows.
QStringList HistoryTexts(const TMainInfo& stored, const TMainInfo& now);
// "Для клиента "<name>" <phrase> "<value>"".
QString HistoryText(const QString& storedName, const QString& phrase, const QString& value);

// May the user edit the client (an administrator always; others when they
// are listed with edit rights, or the client is opened to nobody in
// particular). Client 0 (not saved yet) is editable by an administrator only.
bool CanEditClient(TConnection& db, const TSession& session, qint64 client);
// May the user save the main information: not a guest, not barred from the
// tab, and for an existing client allowed to edit it. Client 0: may create.
bool MaySaveMainInfo(TConnection& db, const TSession& session, qint64 client);

// Creates a client with a new number, its full name, the user as its owner
// and, when folder is not 0, the folder. Returns the number.
qint64 CreateClient(TConnection& db, const TSession& session, const QString& name, int folder);

enum class TSaveResult { Saved, Refused, Missing };
// Saves the main information of an existing client: the default contact,
// one history line per changed watched field (a line that cannot be written
// is skipped), the update of every column of the tab (the requisites too when
// given), the last-change stamp. Rights are checked first (Refused); a
// client that is no longer there gives Missing. Throws TDbError.
TSaveResult SaveExisting(TConnection& db, const TSession& session, qint64 client, const TMainInfo& info,
                         const TRequisites* requisites = nullptr);

// A new client with its main information, history lines, default contact, an
// opening for every user (the creator may edit) and, in a folder, the
// folder's openings in their place (ClientUsers): all in one transaction
// (joining the caller's), so that a failure leaves no half-made client. The
// number is set only when the client was saved. Throws TDbError.
TSaveResult SaveNew(TConnection& db, const TSession& session, int folder, const TMainInfo& info,
                    const TRequisites* requisites, qint64* number);

// When the name is not empty: a lone "<Новый клиент>" contact is dropped, and
// a client without contacts gets one named like the client with its phone,
// fax and e-mail.
void EnsureDefaultContact(TConnection& db, qint64 client, const TMainInfo& info);

// Sets f_UpdateDate of the client (nothing for 0 or a missing client).
void StampUpdateDate(TConnection& db, qint64 client, const QDateTime& when);

// Open reminders of the client that the user sees (all for an administrator).
int OpenReminderCount(TConnection& db, const TSession& session, qint64 client);

// The contact added last, for the card's summary.
struct TContactSummary {
  bool Found = false;
  QString SecondName, FirstName, Patronymic, Post, EMail, WorkPhone, MobilePhone, Fax, ICQ;
};
TContactSummary LastContact(TConnection& db, qint64 client);

// Logins of every user in the order of the users table.
QStringList UserLogins(TConnection& db);
// Values of a reference list by text; an empty number counts as "0".
QStringList ListValues(TConnection& db, const QString& list);

// A short name that still is the placeholder of a new client
// ("<Новый клиент>" or "<Новый клиент N>").
bool IsNewClientPlaceholder(const QString& text);

}  // namespace ClientMainInfo
