/*
 * Stores and deletes the relations of a sale on top of ClientRelations: its list query is narrowed
 * by a sale condition, and its row reader, link numbers and reminders are reused. Save and Delete
 * ask SaleRights first and then do their writes, the history line included, in one transaction. A
 * relation and its reminder are tied by the link number in f_GUID, not by the row id, so Save
 * makes sure that number exists before it calls KeepReminder.
 */
#include "SaleRelations.h"

#include <QDateTime>

#include "Collections.h"
#include "Journal.h"
#include "SaleRights.h"
#include "TConnection.h"
#include "TDataSet.h"
#include "TSession.h"
#include "TUtility.h"

namespace SaleRelations {

namespace {

// Has to occur letter for letter in ClientRelations::ListSql(). QString::replace leaves a text
// without a match unchanged, and the query would then lack the sale condition.
const QString kClientWhere = QStringLiteral("WHERE Relations.f_Client = @0");

// A reminder of a relation without a date is due on the zero date.
const QDateTime kNoDate = QDateTime(QDate(1899, 12, 30), QTime(0, 0));

// Finds the relation only when client, sale and id all match; otherwise it returns false and
// leaves stored untouched.
bool readStored(TConnection& db, const TSaleRef& sale, qint64 id, TRelation& stored) {
  TDataSet q(&db);
  q.SQL = ListSql();
  // The searched text must equal what ListSql() appends below. If one is changed without the
  // other, the id condition is silently left out and the first relation of the sale would be taken
  // for the wanted one.
  q.SQL.replace(QStringLiteral("AND Relations.f_Sale = @1"), QStringLiteral("AND Relations.f_Sale = @1 AND Relations.f_Id = @2"));
  q.Params = {sale.Client, sale.Sale, id};
  q.Open();
  if (q.IsEmpty()) return false;
  stored = ClientRelations::FromRow(q);
  return true;
}

}  // namespace

// Built on the first call and kept, since the text does not depend on the sale; client and sale
// come in as @0 and @1.
QString ListSql() {
  static const QString sql = ClientRelations::ListSql().replace(
      kClientWhere, kClientWhere + QStringLiteral(" AND Relations.f_Sale = @1"));
  return sql;
}

QString SaleText(const QString& saleNumber, const QString& saleDate) {
  return QStringLiteral("№") + saleNumber + QStringLiteral(" от ") + saleDate;
}

// The line names the relation by its new number, so a renumbered relation appears in the history
// under the number it has after the change.
QString ChangeHistoryText(const QString& saleNumber, const TRelation& stored, const TRelation& now) {
  return QStringLiteral("Для продажи  \"") + saleNumber + QStringLiteral("\" изменено отношение №") + now.Number +
         ClientRelations::ChangedItems(stored, now, true);
}

QString DeleteHistoryText(const QString& saleNumber, const QString& relationNumber) {
  return QStringLiteral("Для продажи  \"") + saleNumber + QStringLiteral("\" удалено отношение №") + relationNumber;
}

bool FindContact(TConnection& db, qint64 client, const QString& name, TRelation& relation) {
  if (name.isEmpty()) return false;
  TDataSet q(&db);
  q.SQL = QStringLiteral("SELECT f_WorkPhone, f_MobilePhone, f_EMail FROM Contacts WHERE f_FullName = @0 "
                         "AND f_Client = @1 ORDER BY f_Id LIMIT 1");
  q.Params = {name, client};
  q.Open();
  if (q.IsEmpty()) return false;
  // The columns are read by position, so their order in the SELECT above must stay work phone,
  // mobile phone, e-mail.
  relation.WorkPhone = TUtility::VarToText(q.Value(0));
  relation.MobilePhone = TUtility::VarToText(q.Value(1));
  relation.EMail = TUtility::VarToText(q.Value(2));
  return true;
}

// id goes both in and out. When a change is asked for but the sale no longer has that relation,
// the values are inserted as a new row and id moves to it, so the caller must go on with the
// returned id.
void Save(TConnection& db, const TSession& session, const TSaleRef& sale, qint64& id, const TRelation& now,
          bool change) {
  SaleRights::RequireSale(db, session, sale.Sale);
  TTransaction transaction(db);
  TRelation stored;
  // readStored runs before the UPDATE, because the history line at the end compares these old
  // values with the new ones. stored is filled only when update is true.
  const bool update = change && id != 0 && readStored(db, sale, id, stored);
  const bool mayAdd = Collections::MayChangeCollections(session);
  const QString type = Collections::GetValueId(db, QString::number(ClientRelations::kTypeList),
                                               TUtility::SqlText(now.Type), mayAdd);
  const QString method = Collections::GetValueId(db, QString::number(ClientRelations::kMethodList),
                                                 TUtility::SqlText(now.Method), mayAdd);
  const QVariant date = now.Date.isValid() ? QVariant(now.Date.startOfDay()) : QVariant();
  // These ten values fill @0 to @9 of both statements below, so their order must fit both. Only
  // @10 differs: the row id for UPDATE, a fresh link number for INSERT. A change also sets f_user
  // to the user who saves.
  QVariantList values = {sale.Client,
                         sale.Sale,
                         SaleText(sale.Number, sale.Date),
                         type.toLongLong(),
                         method.toLongLong(),
                         date,
                         TUtility::SqlText(now.ContactName),
                         now.Note,
                         session.UserId,
                         now.Plan ? 1 : 0};
  if (update) {
    values << id;
    db.Exec(QStringLiteral("UPDATE Relations SET f_Client = @0, f_Sale = @1, f_Sale_Text = @2, f_Type = @3, "
                           "f_Method = @4, f_Date = @5, f_contactName = @6, f_Note = @7, f_user = @8, f_plan = @9 "
                           "WHERE f_Id = @10"),
            values);
  } else {
    values << ClientRelations::DrawLinkNumber(db);
    db.Exec(QStringLiteral("INSERT INTO Relations (f_Client, f_Sale, f_Sale_Text, f_Type, f_Method, f_Date, "
                           "f_contactName, f_Note, f_user, f_plan, f_GUID) "
                           "VALUES (@0, @1, @2, @3, @4, @5, @6, @7, @8, @9, @10)"),
            values);
    id = db.LastInsertId();
  }
  // The number is written only when one other than 0 is given.
  const QString number = now.Number.trimmed();
  // A decimal comma is accepted: "12,5" becomes "12.5" and is stored as 12.5. An empty field or
  // "abc" fails the conversion, and then, as with 0, the row keeps the number it has.
  bool isNumber = false;
  const double n = QString(number).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&isNumber);
  if (isNumber && n != 0)
    db.Exec(QStringLiteral("UPDATE Relations SET f_RelationNumber = @0 WHERE f_Id = @1"), {n, id});
  // Relations written elsewhere may have no link number: one is drawn before
  // any reminder is looked up.
  qint64 link = db.Scalar(QStringLiteral("SELECT f_GUID FROM Relations WHERE f_Id = @0"), {id}).toLongLong();
  // A NULL link reads as 0 as well. A row inserted above already has its number, so this normally
  // concerns changed rows.
  if (link == 0) {
    link = ClientRelations::DrawLinkNumber(db);
    db.Exec(QStringLiteral("UPDATE Relations SET f_GUID = @0 WHERE f_Id = @1"), {link, id});
  }
  ClientRelations::KeepReminder(db, session, sale.Client, link, now.Plan,
                                now.Date.isValid() ? QVariant(now.Date.startOfDay()) : QVariant(kNoDate), now.Note);
  // Only a change leaves a history line here; a new relation is stored without one.
  if (update)
    Journal::AddEntry(db, session.UserId, kHistoryKind, int(sale.Sale), ChangeHistoryText(sale.Number, stored, now));
  transaction.Commit();
}

// A guest gets false before RequireSale is reached, whereas any other user without the right to
// the sale gets a TRightsError.
bool Delete(TConnection& db, const TSession& session, const TSaleRef& sale, qint64 id) {
  if (!session.LoggedIn || session.IsGuest()) return false;
  SaleRights::RequireSale(db, session, sale.Sale);
  TTransaction transaction(db);
  // IFNULL turns a missing number into an empty text, so an invalid result below means that the
  // sale has no such relation, not that the relation has no number.
  const QVariant number = db.Scalar(
      QStringLiteral("SELECT IFNULL(f_RelationNumber, '') FROM Relations WHERE f_Id = @0 AND f_Client = @1 AND f_Sale = @2"),
      {id, sale.Client, sale.Sale});
  if (!number.isValid()) return false;
  QString numberText;
  // Save writes the number as a double, so a whole number may come back as 7.0. Format 'g' with 15
  // digits writes it as "7", and 12.5 as "12.5".
  if (number.typeId() == QMetaType::Double || number.typeId() == QMetaType::Int ||
      number.typeId() == QMetaType::LongLong)
    numberText = QString::number(number.toDouble(), 'g', 15);
  else
    numberText = number.toString();
  Journal::AddEntry(db, session.UserId, kHistoryKind, int(sale.Sale), DeleteHistoryText(sale.Number, numberText));
  db.Exec(QStringLiteral("DELETE FROM Relations WHERE f_Id = @0"), {id});
  transaction.Commit();
  return true;
}

}  // namespace SaleRelations
