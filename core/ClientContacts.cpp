/*
 * Reads, saves and deletes the contacts of clients, and serves a separate contact card over the
 * same table. For a client's contact, Save asks MayChange, writes a history line when a shown
 * contact is edited, and then updates or inserts the row in the same transaction. LoadCard and
 * SaveCard work by contact id alone, with other fields and a simpler rights check. Posts, grounds
 * and address parts are stored as ids of list values, which reading turns into texts and saving
 * turns back through Collections.
 */
#include "ClientContacts.h"

#include "ClientMainInfo.h"
#include "Collections.h"
#include "Journal.h"
#include "TConnection.h"
#include "TDataSet.h"
#include "TSession.h"
#include "TUtility.h"

namespace ClientContacts {

namespace {

// A column that the query does not have gives an empty string instead of an error, so a misspelt
// or dropped alias shows up only as an empty field.
QString text(const TDataSet& q, const char* field) {
  const int c = q.FieldIndex(QString::fromLatin1(field));
  return c < 0 ? QString() : TUtility::VarToText(q.Value(c));
}

// An absent column and a NULL both give an invalid date, which Save stores as NULL again.
QDate date(const TDataSet& q, const char* field) {
  const int c = q.FieldIndex(QString::fromLatin1(field));
  if (c < 0) return {};
  const QVariant v = q.Value(c);
  return v.isValid() ? v.toDate() : QDate();
}

QString dateText(const QDate& d) { return d.isValid() ? d.toString(QStringLiteral("dd.MM.yyyy")) : QString(); }

// The name must not be empty, as its first character is taken unchecked; the callers test for
// that.
QString initial(const QString& name) { return QString(name.at(0)) + QLatin1Char('.'); }

}  // namespace

// Parts Aa, Bb, Cc give "Aa Bb Cc", or "Aa B. C." in the short form. Without a first name the
// short form drops the patronymic as well and gives "Aa", while the long form keeps it: "Aa Cc".
QString ContactFullName(const QString& secondName, const QString& firstName, const QString& patronymic,
                        bool shortForm) {
  // The parts go through SqlText before the tests for emptiness, so what counts is the text that
  // will be stored.
  const QString second = TUtility::SqlText(secondName);
  const QString first = TUtility::SqlText(firstName);
  const QString middle = TUtility::SqlText(patronymic);
  QString out = second;
  if (shortForm) {
    if (!first.isEmpty()) {
      out += QLatin1Char(' ') + initial(first);
      if (!middle.isEmpty()) out += QLatin1Char(' ') + initial(middle);
    }
    return out;
  }
  if (!first.isEmpty()) out += QLatin1Char(' ') + first;
  if (!middle.isEmpty()) out += QLatin1Char(' ') + middle;
  return out;
}

// The setting is kept as text, and any value but "1" means the long form.
bool ShortForm(const TSession& session) { return session.SokrFioKont == QLatin1String("1"); }

// Gives initials whatever the session setting says, and uses the texts as they are, without
// SqlText. The patronymic appears only after a first name.
QString BuildFullName(const QString& secondName, const QString& firstName, const QString& patronymic) {
  QString out = secondName;
  if (!firstName.isEmpty()) {
    out += QLatin1Char(' ') + initial(firstName);
    if (!patronymic.isEmpty()) out += QLatin1Char(' ') + initial(patronymic);
  }
  return out;
}

// The aliases f_PostName and f_Osnovanie2 are what FromRow looks for; Read selects the same two,
// so change all three places together.
QString ListSql() {
  return QStringLiteral(
      "SELECT *,  (SELECT f_Value FROM CollectionValue WHERE f_Id = f_Post) AS f_PostName ,  "
      "(SELECT f_Value FROM CollectionValue WHERE f_Id = f_Osnovanie) AS f_Osnovanie2  FROM Contacts "
      "WHERE f_Client = @0");
}

TContact FromRow(const TDataSet& q) {
  TContact c;
  // A closed or empty dataset gives a contact with all fields empty. Otherwise the dataset's
  // current row is read, so the caller positions it first.
  if (!q.Active() || q.IsEmpty()) return c;
  c.SecondName = text(q, "f_SecondName");
  c.FirstName = text(q, "f_FirstName");
  c.Patronymic = text(q, "f_patronymic");
  c.Sex = text(q, "f_Sex");
  c.DataRozd = date(q, "f_DataRozd");
  // The text of the post comes from the alias; f_Post itself would give the id. The same holds for
  // Osnovanie below.
  c.Post = text(q, "f_PostName");
  c.EMail = text(q, "f_EMail");
  c.WorkPhone = text(q, "f_WorkPhone");
  c.MobilePhone = text(q, "f_MobilePhone");
  c.Fax = text(q, "f_Fax");
  c.FIORod = text(q, "f_FIORod");
  c.PostRod = text(q, "f_PostRod");
  c.Osnovanie = text(q, "f_Osnovanie2");
  c.OsnovanieRod = text(q, "f_osnovanieRod");
  c.ICQ = text(q, "f_ICQ");
  c.Skype = text(q, "f_Skype");
  c.Other = text(q, "f_Other");
  c.FamilyInic = text(q, "f_Family_inic");
  return c;
}

// On false the contact passed in is left as it was.
bool Read(TConnection& db, qint64 id, TContact& contact) {
  TDataSet q(&db);
  q.SQL = QStringLiteral(
      "SELECT *,  (SELECT f_Value FROM CollectionValue WHERE f_Id = f_Post) AS f_PostName ,  "
      "(SELECT f_Value FROM CollectionValue WHERE f_Id = f_Osnovanie) AS f_Osnovanie2  FROM Contacts "
      "WHERE f_Id = @0");
  q.Params = {id};
  q.Open();
  if (q.IsEmpty()) return false;
  contact = FromRow(q);
  return true;
}

QString HistoryText(const QString& clientName, const TContact& stored, const TContact& now) {
  using S = TUtility;
  struct TItem {
    const char* Label;
    QString New, Old;
  };
  // Dates are compared as dd.MM.yyyy texts, so two unset dates are equal and a date that was
  // cleared is reported with an empty new value.
  const TItem items[] = {
      {"Имя на", now.FirstName, stored.FirstName},
      {"Фамилия на", now.SecondName, stored.SecondName},
      {"Отчество на", now.Patronymic, stored.Patronymic},
      {"Пол на", now.Sex, stored.Sex},
      {"Дата рождения на", dateText(now.DataRozd), dateText(stored.DataRozd)},
      {"Должность на", now.Post, stored.Post},
      {"E-mail на", now.EMail, stored.EMail},
      {"Рабочий телефон на", now.WorkPhone, stored.WorkPhone},
      {"Мобильный телефон на", now.MobilePhone, stored.MobilePhone},
      {"Факс на", now.Fax, stored.Fax},
      {"ФИО род. падеж на", now.FIORod, stored.FIORod},
      {"Должность род. падеж на", now.PostRod, stored.PostRod},
      {"Основание на", now.Osnovanie, stored.Osnovanie},
      {"Основание род. падеж на", now.OsnovanieRod, stored.OsnovanieRod},
      {"ICQ на", now.ICQ, stored.ICQ},
      {"Skype на", now.Skype, stored.Skype},
      {"Прочее на", now.Other, stored.Other},
  };
  QString line = QStringLiteral("Для клиента  \"") + clientName + QStringLiteral("\" изменен контакт ") +
                 now.FirstName + QLatin1Char(' ') + now.SecondName + QLatin1Char(' ') + now.Patronymic +
                 QStringLiteral(": ");
  const int last = int(std::size(items)) - 1;
  for (int i = 0; i <= last; ++i) {
    // Each item stands on its own: the rows are compared one by one.
    if (items[i].New == items[i].Old) continue;
    // Only the last entry of the table closes without a space. A change of the first name alone
    // therefore ends in a space, and a change of "Прочее" does not.
    line += QString::fromUtf8(items[i].Label) + QStringLiteral(" \"") + S::SqlText(items[i].New) +
            (i == last ? QStringLiteral("\";") : QStringLiteral("\"; "));
  }
  return line;
}

bool MayChange(TConnection& db, const TSession& session, qint64 client) {
  // Despite their names, CanContacts and CanMainClient forbid the change when they are set. These
  // session tests come first, so the database is asked only for a user who passes them.
  if (!session.LoggedIn || session.IsGuest() || session.CanContacts || session.CanMainClient) return false;
  return ClientMainInfo::CanEditClient(db, session, client);
}

TSaveResult Save(TConnection& db, const TSession& session, qint64 client, qint64& id, const TContact& now,
                 bool editCurrent) {
  if (!MayChange(db, session, client)) return TSaveResult::Refused;
  TTransaction transaction(db);
  // There are three cases: editCurrent with an id updates that row; editCurrent with id 0 inserts
  // a row; without editCurrent a row is inserted too, even if id names an existing contact, and id
  // then receives the new number.
  const bool update = editCurrent && id != 0;
  if (editCurrent) {
    TContact stored;
    // The row may have been deleted since it was shown. Nothing has been written at this point.
    if (update && !Read(db, id, stored)) return TSaveResult::Missing;
    const QString clientName =
        TUtility::VarToText(db.Scalar(QStringLiteral("SELECT f_Name FROM Clients WHERE f_InternalId = @0"), {client}));
    // With id 0 the stored contact is empty, so the line lists every field that was filled in. An
    // insert without editCurrent leaves no history line.
    Journal::AddEntry(db, session.UserId, kHistoryKind, int(client), HistoryText(clientName, stored, now));
  }
  const bool mayAdd = Collections::MayChangeCollections(session);
  using S = TUtility;
  // The values stand in the order of the column list below, and the position is also the
  // placeholder number: client is @0, f_Family_inic is @19. A new field has to be put at the same
  // place in both.
  const QVariantList values = {
      client,
      ContactFullName(now.SecondName, now.FirstName, now.Patronymic, ShortForm(session)),
      S::SqlText(now.FirstName),
      S::SqlText(now.SecondName),
      S::SqlText(now.Sex),
      S::SqlText(now.Patronymic),
      Collections::GetValueId(db, QString::number(kPostList), now.Post, mayAdd),
      S::SqlText(now.EMail),
      S::SqlText(now.WorkPhone),
      S::SqlText(now.MobilePhone),
      S::SqlText(now.Fax),
      S::SqlText(now.FIORod),
      S::SqlText(now.PostRod),
      S::SqlText(now.ICQ),
      S::SqlText(now.Skype),
      S::SqlText(now.Other),
      Collections::GetValueId(db, QString::number(kBasisList), now.Osnovanie, mayAdd),
      S::SqlText(now.OsnovanieRod),
      now.DataRozd.isValid() ? QVariant(now.DataRozd.startOfDay()) : QVariant(),
      S::SqlText(now.FamilyInic),
  };
  // Split at ", " for the update, so each name must be followed by exactly one comma and one
  // space, also where two literals meet.
  static const QString columns = QStringLiteral(
      "f_Client, f_FullName, f_FirstName, f_SecondName, f_Sex, f_patronymic, f_Post, f_EMail, f_WorkPhone, "
      "f_MobilePhone, f_Fax, f_FIORod, f_PostRod, f_ICQ, f_Skype, f_Other, f_Osnovanie, f_osnovanieRod, "
      "f_DataRozd, f_Family_inic");
  if (update) {
    QStringList sets;
    const QStringList names = columns.split(QStringLiteral(", "));
    for (int i = 0; i < names.size(); ++i) sets << names[i] + QStringLiteral(" = @") + QString::number(i);
    QVariantList withId = values;
    // Follows the 20 values and so becomes @20, the number that names.size() gives in the
    // condition.
    withId << id;
    db.Exec(QStringLiteral("UPDATE Contacts SET ") + sets.join(QStringLiteral(", ")) + QStringLiteral(" WHERE f_Id = @") +
                QString::number(names.size()),
            withId);
  } else {
    QStringList marks;
    for (int i = 0; i < values.size(); ++i) marks << QStringLiteral("@") + QString::number(i);
    db.Exec(QStringLiteral("INSERT INTO Contacts (") + columns + QStringLiteral(") VALUES (") +
                marks.join(QStringLiteral(", ")) + QLatin1Char(')'),
            values);
    id = db.LastInsertId();
  }
  transaction.Commit();
  return TSaveResult::Saved;
}

bool Delete(TConnection& db, const TSession& session, qint64 client, qint64 id) {
  if (!MayChange(db, session, client)) return false;
  // Both ids must match, so a contact of another client is not deleted and the result is then
  // false.
  db.Exec(QStringLiteral("DELETE FROM Contacts WHERE f_Id = @0 AND f_Client = @1"), {id, client});
  // Refers to the statement just run; no other write may come between the two.
  return db.Changes() > 0;
}

// ---- The contact card -----------------------------------------------------------

bool LoadCard(TConnection& db, qint64 id, TCard& card) {
  TDataSet q(&db);
  q.SQL = QStringLiteral("SELECT *  FROM Contacts WHERE f_Id = @0");
  q.Params = {id};
  q.Open();
  if (q.IsEmpty()) return false;
  // Cleared only once the row is found: a missing contact leaves the caller's card untouched.
  card = TCard();
  card.FullName = text(q, "f_FullName");
  card.SecondName = text(q, "f_SecondName");
  card.FirstName = text(q, "f_FirstName");
  card.Patronymic = text(q, "f_Patronymic");
  card.WorkPhone = text(q, "f_WorkPhone");
  card.HomePhone = text(q, "f_HomePhone");
  card.MobilePhone = text(q, "f_MobilePhone");
  card.Fax = text(q, "f_Fax");
  card.EMail = text(q, "f_EMail");
  card.House = text(q, "f_House");
  card.Login = text(q, "f_Login");
  // Fills both the stored id and its text for a reference field. An empty or NULL id is treated as
  // "0" before the lookup.
  const auto ref = [&](const char* field, QString& idText, QString& value) {
    idText = text(q, field);
    if (idText.isEmpty()) idText = QStringLiteral("0");
    value = Collections::GetValue(db, idText);
  };
  ref("f_Post", card.PostId, card.Post);
  ref("f_Country", card.CountryId, card.Country);
  ref("f_City", card.CityId, card.City);
  ref("f_Street", card.StreetId, card.Street);
  return true;
}

QStringList ListValuesInTableOrder(TConnection& db, int list) {
  TDataSet q(&db);
  // Sorted by id and not by text, so the values come in the order of their numbers in the table.
  q.SQL = QStringLiteral("SELECT f_Value FROM CollectionValue WHERE f_Collection = @0 ORDER BY f_Id");
  q.Params = {list};
  q.Open();
  QStringList out;
  for (int row = 0; row < q.RecordCount(); ++row) out << TUtility::VarToText(q.ValueAt(row, 0));
  return out;
}

// The surname is tested before the rights, so a guest with an empty surname gets EmptySurname and
// not Refused. MayChange is not asked, because this card is not tied to a client.
TCardSaveResult SaveCard(TConnection& db, const TSession& session, qint64& id, const TCard& card) {
  if (card.SecondName.isEmpty()) return TCardSaveResult::EmptySurname;
  if (!session.LoggedIn || session.IsGuest()) return TCardSaveResult::Refused;
  TTransaction transaction(db);
  if (id != 0) {
    if (!db.Scalar(QStringLiteral("SELECT 1 FROM Contacts WHERE f_Id = @0"), {id}).isValid())
      return TCardSaveResult::Missing;
  } else {
    // A new contact starts as a row with a provisional name, and the update below fills it, so
    // both cases share one statement. f_isOur is set only here; saving an existing contact leaves
    // it alone.
    db.Exec(QStringLiteral("INSERT INTO Contacts (f_SecondName, f_isOur) VALUES (@0, 1)"), {kNewContactName});
    id = db.LastInsertId();
  }
  const bool mayAdd = Collections::MayChangeCollections(session);
  const auto listId = [&](int list, const QString& value) {
    return Collections::GetValueId(db, QString::number(list), value, mayAdd);
  };
  // The full name is stored as the card holds it, not rebuilt from the parts. The list ids are
  // found anew from the texts, so PostId, CountryId, CityId and StreetId of the card have no
  // effect on saving.
  db.Exec(QStringLiteral("UPDATE Contacts SET f_FullName = @0, f_SecondName = @1, f_FirstName = @2, "
                         "f_Patronymic = @3, f_Post = @4, f_WorkPhone = @5, f_HomePhone = @6, f_MobilePhone = @7, "
                         "f_Fax = @8, f_EMail = @9, f_Country = @10, f_City = @11, f_Street = @12, f_Login = @13, "
                         "f_House = @14 WHERE f_Id = @15"),
          {card.FullName, card.SecondName, card.FirstName, card.Patronymic, listId(kPostList, card.Post),
           card.WorkPhone, card.HomePhone, card.MobilePhone, card.Fax, card.EMail,
           listId(kCountryList, card.Country), listId(kCityList, card.City), listId(kStreetList, card.Street),
           card.Login, card.House, id});
  transaction.Commit();
  return TCardSaveResult::Saved;
}

}  // namespace ClientContacts
