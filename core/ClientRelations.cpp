/*
 * Reads, saves and deletes the relations of a client and keeps the reminder of a planned relation
 * in step with it. ListSql and FromRow work as a pair: the column aliases made by the query are
 * the names the reader looks up. Save checks the right first, then in one transaction reads the
 * stored row, writes the history line, stores the relation and passes its link number to
 * KeepReminder. That number, f_GUID in Relations and f_RelGUID in Remembers, is what ties the two
 * tables together, and 0 means there is none.
 */
#include "ClientRelations.h"

#include "ClientMainInfo.h"
#include "Collections.h"
#include "Journal.h"
#include "Seams.h"
#include "Reminders.h"
#include "TConnection.h"
#include "TDataSet.h"
#include "TSession.h"
#include "TUtility.h"

namespace ClientRelations {

namespace {

// Gives an empty text when the data set has no such field, so a query lacking one of the aliases
// leaves that row blank.
QString text(const TDataSet& q, const char* field) {
  const int i = q.FieldIndex(QString::fromLatin1(field));
  return i < 0 ? QString() : TUtility::VarToText(q.Value(i));
}

// A stored number as the list shows it: 5, not 5.0.
QString numberText(const QVariant& v) {
  if (!v.isValid() || v.isNull()) return {};
  bool ok = false;
  const double d = v.toDouble(&ok);
  // Text that does not read as a number comes back unchanged, since Save stores such numbers as
  // text.
  if (!ok) return v.toString();
  // Fifteen significant digits drop trailing zeros and the last-digit noise of a double: 12.50
  // gives "12.5".
  return QString::number(d, 'g', 15);
}

// An invalid date becomes an empty text, so two missing dates compare as equal in ChangedItems.
QString dateText(const QDate& d) { return d.isValid() ? d.toString(QStringLiteral("dd.MM.yyyy")) : QString(); }

// These two texts are written to Remembers.f_Status as they stand, so changing them leaves the
// rows already stored with the old wording.
const QString kOpen = QStringLiteral("Открыто");
const QString kClosed = QStringLiteral("Закрыто");

// The stored relation as the list shows it; false when it is gone.
bool readStored(TConnection& db, qint64 id, TRelation& stored) {
  TDataSet q(&db);
  // Reuses the list query with another outer condition, so a stored relation is read with the same
  // type, method and contact columns. The searched text must match the one in ListSql letter for
  // letter; otherwise nothing is replaced and the id would be compared with the client number.
  q.SQL = ListSql().replace(QStringLiteral("WHERE Relations.f_Client = @0"), QStringLiteral("WHERE Relations.f_Id = @0"));
  q.Params = {id};
  q.Open();
  if (q.IsEmpty()) return false;
  stored = FromRow(q);
  return true;
}

}  // namespace

// The three contact subqueries share one condition, one order and LIMIT 1, so the e-mail and both
// phones come from the same contact, the one with the lowest f_Id. Keep them alike when changing
// one. The final f_Id keeps relations of the same date in a fixed order.
QString ListSql() {
  static const QString sql = QStringLiteral(
      "SELECT Relations.*, "
      "(SELECT f_Login FROM Users WHERE Users.f_Id = Relations.f_user) AS f_userName, "
      "(SELECT f_Value FROM CollectionValue WHERE CollectionValue.f_Id = Relations.f_Method) AS f_MethodName, "
      "(SELECT f_Value FROM CollectionValue WHERE CollectionValue.f_Id = Relations.f_Type) AS f_TypeName, "
      "(SELECT f_EMail FROM Contacts WHERE Contacts.f_Client = Relations.f_Client "
      "AND Contacts.f_FullName = Relations.f_contactName ORDER BY Contacts.f_Id LIMIT 1) AS f_EMail_str, "
      "(SELECT f_WorkPhone FROM Contacts WHERE Contacts.f_Client = Relations.f_Client "
      "AND Contacts.f_FullName = Relations.f_contactName ORDER BY Contacts.f_Id LIMIT 1) AS f_WorkPhone_str, "
      "(SELECT f_MobilePhone FROM Contacts WHERE Contacts.f_Client = Relations.f_Client "
      "AND Contacts.f_FullName = Relations.f_contactName ORDER BY Contacts.f_Id LIMIT 1) AS f_MobilePhone_str "
      "FROM Relations WHERE Relations.f_Client = @0 ORDER BY Relations.f_Date, Relations.f_Id");
  return sql;
}

TRelation FromRow(const TDataSet& q) {
  TRelation r;
  r.Number = numberText(q.Value(QStringLiteral("f_RelationNumber")));
  r.Type = text(q, "f_TypeName");
  r.Method = text(q, "f_MethodName");
  const QVariant d = q.Value(QStringLiteral("f_Date"));
  // The time of day is dropped; a null value ends as an invalid date.
  r.Date = d.isValid() ? d.toDateTime().date() : QDate();
  r.ContactName = text(q, "f_contactName");
  r.Note = text(q, "f_Note");
  r.Plan = q.Value(QStringLiteral("f_plan")).toInt() != 0;
  r.WorkPhone = text(q, "f_WorkPhone_str");
  r.MobilePhone = text(q, "f_MobilePhone_str");
  r.EMail = text(q, "f_EMail_str");
  return r;
}

// The number named is the new one. Emptied rows are not skipped here, so a cleared note is
// recorded as an empty pair of quotes.
QString HistoryText(const QString& clientName, const TRelation& stored, const TRelation& now) {
  return QStringLiteral("Для клиента  \"") + clientName + QStringLiteral("\" изменено отношение №") + now.Number +
         ChangedItems(stored, now);
}

// Walks a table of member pointers, whose order is the order of the items. The null pointer marks
// the date row, because Date is not a QString like the others. A type changed to "Письмо" gives
// the item: Тип на "Письмо"; and equal rows give nothing. The plan flag has no row.
QString ChangedItems(const TRelation& stored, const TRelation& now, bool skipNoValue) {
  QString t;
  const struct {
    QString TRelation::*Field;
    const char* Label;
  } rows[] = {
      {&TRelation::Number, "Номер на "},          {&TRelation::Type, "Тип на "},
      {&TRelation::Method, "Способ контакта на "}, {nullptr, "Дата на "},
      {&TRelation::ContactName, "ФИО контакта на "}, {&TRelation::Note, "Описание на "},
      {&TRelation::WorkPhone, "Рабочий телефон на "}, {&TRelation::MobilePhone, "Мобильный телефон на "},
      {&TRelation::EMail, "E-mail на "},
  };
  for (const auto& row : rows) {
    const QString before = row.Field ? stored.*(row.Field) : dateText(stored.Date);
    const QString after = row.Field ? now.*(row.Field) : dateText(now.Date);
    if (before == after) continue;
    // Just the number and the date can count as having no value; an emptied note or contact name
    // is listed even with skipNoValue.
    const bool noValue = row.Field ? (row.Field == &TRelation::Number && after.isEmpty()) : !now.Date.isValid();
    if (skipNoValue && noValue) continue;
    t += QString::fromUtf8(row.Label) + QLatin1Char('"') + after + QStringLiteral("\"; ");
  }
  return t;
}

void KeepReminder(TConnection& db, const TSession& session, qint64 client, qint64 link, bool plan,
                  const QVariant& date, const QString& note) {
  if (link == 0) return;
  // When several reminders carry the same link, the one with the lowest f_id is taken. An invalid
  // result means there is none.
  const QVariant first =
      db.Scalar(QStringLiteral("SELECT f_id FROM Remembers WHERE f_RelGUID = @0 ORDER BY f_id LIMIT 1"), {link});
  if (plan) {
    if (!first.isValid()) {
      // The new id has to be read right after this insert, before another statement can insert a
      // row.
      db.Exec(QStringLiteral("INSERT INTO Remembers (f_Client, f_user, f_RelGUID, f_Date, f_Status, f_Note) "
                             "VALUES (@0, @1, @2, @3, @4, @5)"),
              {client, session.UserId, link, date, kOpen, note});
      // The author always receives the reminder he planned.
      Reminders::GrantAuthor(db, db.LastInsertId(), client, session.UserId);
    } else {
      db.Exec(QStringLiteral("UPDATE Remembers SET f_Status = @0 WHERE f_id = @1"), {kOpen, first});
    }
  } else if (first.isValid()) {
    db.Exec(QStringLiteral("UPDATE Remembers SET f_Status = @0 WHERE f_id = @1"), {kClosed, first});
  }
}

// Contacts that share a name appear once each, as the query does not remove duplicates.
QStringList ContactNames(TConnection& db, qint64 client) {
  TDataSet q(&db);
  q.SQL = QStringLiteral("SELECT f_FullName FROM Contacts WHERE f_Client = @0");
  q.Params = {client};
  q.Open();
  QStringList names;
  for (q.First(); !q.Eof(); q.Next()) names << TUtility::VarToText(q.Value(0));
  return names;
}

// Picks the contact as ListSql does, by client, name and lowest f_Id, so both show the same
// phones. All three fields are overwritten even when no contact is found, so values of a
// previously chosen contact do not linger.
void FillContact(TConnection& db, qint64 client, TRelation& relation) {
  TDataSet q(&db);
  q.SQL = QStringLiteral("SELECT f_WorkPhone, f_MobilePhone, f_EMail FROM Contacts WHERE f_Client = @0 "
                         "AND f_FullName = @1 ORDER BY f_Id LIMIT 1");
  q.Params = {client, relation.ContactName};
  q.Open();
  relation.WorkPhone = q.IsEmpty() ? QString() : TUtility::VarToText(q.Value(0));
  relation.MobilePhone = q.IsEmpty() ? QString() : TUtility::VarToText(q.Value(1));
  relation.EMail = q.IsEmpty() ? QString() : TUtility::VarToText(q.Value(2));
}

// CanRelations and CanMainClient act as bars here: a true value refuses the change. The session
// checks come first and spare the database query.
bool MayChange(TConnection& db, const TSession& session, qint64 client) {
  if (client == 0 || !session.LoggedIn || session.IsGuest() || session.CanRelations || session.CanMainClient)
    return false;
  return ClientMainInfo::CanEditClient(db, session, client);
}

// Draws until a number is free in both tables. Remembers is checked too because Delete leaves the
// reminder behind, and a reused number would attach that old reminder to a new relation. The
// number is not reserved, so the caller has to store it, as Save does at once.
qint64 DrawLinkNumber(TConnection& db) {
  for (;;) {
    const qint64 n = Seams::RandomInt(-2000000000LL, 1999999999LL);
    if (n == 0) continue;
    const QVariant used = db.Scalar(QStringLiteral("SELECT 1 WHERE EXISTS (SELECT 1 FROM Relations WHERE f_GUID = @0) "
                                                   "OR EXISTS (SELECT 1 FROM Remembers WHERE f_RelGUID = @0)"),
                                    {n});
    if (!used.isValid()) return n;
  }
}

TSaveResult Save(TConnection& db, const TSession& session, qint64 client, qint64& id, const TRelation& now,
                 bool intoCurrent, bool drawLink) {
  if (!MayChange(db, session, client)) return TSaveResult::Refused;
  TTransaction transaction(db);
  TRelation stored;
  // Stays false when the id is 0 or the row is gone, which leads to the insert below. The stored
  // relation is then blank, and the history line lists every row that has a value.
  bool update = intoCurrent && id != 0 && readStored(db, id, stored);
  if (intoCurrent) {
    const QString clientName =
        TUtility::VarToText(db.Scalar(QStringLiteral("SELECT f_Name FROM Clients WHERE f_InternalId = @0"), {client}));
    Journal::AddEntry(db, session.UserId, kHistoryKind, int(client), HistoryText(clientName, stored, now));
  }
  const bool mayAdd = Collections::MayChangeCollections(session);
  // Type and method are stored as ids of collection values, so their texts are looked up first. An
  // id text that is not a number turns into 0 when converted below.
  const QString type = Collections::GetValueId(db, QString::number(kTypeList), TUtility::SqlText(now.Type), mayAdd);
  const QString method =
      Collections::GetValueId(db, QString::number(kMethodList), TUtility::SqlText(now.Method), mayAdd);
  const QVariant date = now.Date.isValid() ? QVariant(now.Date.startOfDay()) : QVariant();
  // The order must follow @0 to @7 of both statements below; the update appends the id as @8. The
  // user saved is the one saving now, also when an existing relation is updated.
  const QVariantList values = {client,
                               type.toLongLong(),
                               method.toLongLong(),
                               date,
                               TUtility::SqlText(now.ContactName),
                               now.Note,
                               session.UserId,
                               now.Plan ? 1 : 0};
  if (update) {
    QVariantList withId = values;
    withId << id;
    db.Exec(QStringLiteral("UPDATE Relations SET f_Client = @0, f_Type = @1, f_Method = @2, f_Date = @3, "
                           "f_contactName = @4, f_Note = @5, f_user = @6, f_plan = @7 WHERE f_Id = @8"),
            withId);
  } else {
    db.Exec(QStringLiteral("INSERT INTO Relations (f_Client, f_Type, f_Method, f_Date, f_contactName, f_Note, "
                           "f_user, f_plan) VALUES (@0, @1, @2, @3, @4, @5, @6, @7)"),
            values);
    id = db.LastInsertId();
  }
  // The number is written only when one is given.
  const QString number = now.Number.trimmed();
  bool isNumber = false;
  // A decimal comma is accepted: "12,5" is stored as the number 12.5, while "12a" is stored as
  // text. An empty text, "0" or "0,0" writes nothing, so an updated row keeps its number.
  const double n = QString(number).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&isNumber);
  if (!number.isEmpty() && !(isNumber && n == 0))
    db.Exec(QStringLiteral("UPDATE Relations SET f_RelationNumber = @0 WHERE f_Id = @1"),
            {isNumber ? QVariant(n) : QVariant(number), id});
  // TRelation does not carry the link, so it is read back from the row; a null one reads as 0.
  qint64 link = db.Scalar(QStringLiteral("SELECT f_GUID FROM Relations WHERE f_Id = @0"), {id}).toLongLong();
  // A freshly drawn number matches no reminder, so after drawLink a planned relation gets a new
  // one and the reminder of the former link is left as it was.
  if (drawLink || (now.Plan && link == 0)) {
    link = DrawLinkNumber(db);
    db.Exec(QStringLiteral("UPDATE Relations SET f_GUID = @0 WHERE f_Id = @1"), {link, id});
  }
  if (link != 0)
    KeepReminder(db, session, client, link, now.Plan,
                 now.Date.isValid() ? QVariant(now.Date.startOfDay()) : QVariant(), now.Note);
  ClientMainInfo::StampUpdateDate(db, client, Seams::Now());
  transaction.Commit();
  return TSaveResult::Saved;
}

bool Delete(TConnection& db, const TSession& session, qint64 client, qint64 id, bool stamp) {
  if (!MayChange(db, session, client)) return false;
  TTransaction transaction(db);
  // The client is part of the condition because the right was checked for that client; an id
  // belonging to another client deletes nothing.
  db.Exec(QStringLiteral("DELETE FROM Relations WHERE f_Id = @0 AND f_Client = @1"), {id, client});
  // Has to be read before the stamp below, whose own statement could change the count.
  const bool deleted = db.Changes() > 0;
  if (deleted && stamp) ClientMainInfo::StampUpdateDate(db, client, Seams::Now());
  transaction.Commit();
  return deleted;
}

}  // namespace ClientRelations
