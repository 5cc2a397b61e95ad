#pragma once
#include <QDate>
#include <QString>
#include <QStringList>

class TConnection;
class TDataSet;
struct TSession;

// Contact persons of a client (the "Сотрудники и контакты" tab of the client
// card) and the contact card of one Contacts row: the name rules, the history
// line of a saved contact, reading and saving. No widget here.
namespace ClientContacts {

// Reference lists of the contact rows.
inline constexpr int kPostList = 3;
inline constexpr int kBasisList = 22;
inline constexpr int kCountryList = 4;
inline constexpr int kStreetList = 5;
inline constexpr int kCityList = 6;

inline const QString kHistoryKind = QStringLiteral("Сотрудники и контакты клиента");
inline const QString kNewContactName = QStringLiteral("<новый контакт>");
inline constexpr int kContactsTopic = 7577;

// Full name by the card's rule: the surname, then the given name (short form:
// its first character and "."), then the patronymic likewise, which in the
// short form follows only a given name. The texts go through SqlText.
QString ContactFullName(const QString& secondName, const QString& firstName, const QString& patronymic,
                        bool shortForm);
// The user setting "1" asks for the short form.
bool ShortForm(const TSession& session);
// Full name of the contact card: always the short form.
QString BuildFullName(const QString& secondName, const QString& firstName, const QString& patronymic);

// The rows of the contacts tab (reference rows as their texts).
struct TContact {
  QString SecondName, FirstName, Patronymic, Sex;
  QDate DataRozd;  // null: none
  QString Post, EMail, WorkPhone, MobilePhone, Fax, FIORod, PostRod, Osnovanie, OsnovanieRod, ICQ, Skype, Other,
      FamilyInic;
};

// The client's contacts with the post's text as f_PostName and the basis's
// text as f_Osnovanie2; @0 is the client number.
QString ListSql();
// The contact of the current row of a data set opened with ListSql.
TContact FromRow(const TDataSet& query);
// The stored contact; false when the row is gone.
bool Read(TConnection& db, qint64 id, TContact& contact);

// The history line of a saved contact: the client, the contact's name, and
// one item for each row that differs from the stored contact.
QString HistoryText(const QString& clientName, const TContact& stored, const TContact& now);

// May the user change the contacts of a client: not a guest, not barred from
// the tab or from the client's main information, and allowed to edit the client.
bool MayChange(TConnection& db, const TSession& session, qint64 client);

enum class TSaveResult { Saved, Refused, Missing };
// Saves the rows into the contact (editCurrent, id not 0), as a new contact of
// the client (editCurrent with id 0, or !editCurrent). Saving into a contact
// writes a history line first (against an empty contact for id 0); a new copy
// writes none. id becomes the saved row's id. A contact that is no longer
// there gives Missing and writes nothing. Throws TDbError.
TSaveResult Save(TConnection& db, const TSession& session, qint64 client, qint64& id, const TContact& now,
                 bool editCurrent);
// Deletes the client's contact; false when refused or nothing was deleted.
bool Delete(TConnection& db, const TSession& session, qint64 client, qint64 id);

// ---- The contact card ---------------------------------------------------------

struct TCard {
  QString FullName, SecondName, FirstName, Patronymic, WorkPhone, HomePhone, MobilePhone, Fax, EMail, House;
  QString Post, Country, City, Street;  // reference texts
  QString PostId, CountryId, CityId, StreetId;  // their ids as read ("0": none)
  QString Login;
};
// Reads the row; false when it is gone.
bool LoadCard(TConnection& db, qint64 id, TCard& card);
// Values of a reference list in table order.
QStringList ListValuesInTableOrder(TConnection& db, int list);

enum class TCardSaveResult { Saved, EmptySurname, Missing, Refused };
inline const QString kEmptySurnameText = QStringLiteral("Необходимо заполнить поле \"Фамилия\".");
// id 0: a new own employee (f_isOur set, no client) is created and id set to
// it; then every column of the card is written. A row that is gone gives
// Missing. A guest changes nothing.
TCardSaveResult SaveCard(TConnection& db, const TSession& session, qint64& id, const TCard& card);

}  // namespace ClientContacts
