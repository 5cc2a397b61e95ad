/*
 * Keeps the business's own organisations, bank accounts and employees in the database. Each
 * writing function asks CheckAdmin first and returns Refused before touching the database. Load
 * and Save are both driven by EditedColumns, so the two handle the same fields. Where one row is
 * marked among many, the current organisation or the default account, the marks are changed in one
 * transaction together with the row itself. Missing tells the caller that the id matched no row.
 */
#include "OwnOrganisations.h"

#include "TConnection.h"
#include "TDataSet.h"
#include "TSession.h"
#include "TUtility.h"
#include "UsersAdmin.h"

namespace OwnOrganisations {

namespace {

const QString kUsingName = QStringLiteral("f_usingName");

// The table name is joined into the SQL because a placeholder cannot stand for it, so pass only
// fixed names, as the callers here do. The id is bound.
bool exists(TConnection& db, const QString& table, qint64 id) {
  return db.Scalar(QStringLiteral("SELECT 1 FROM ") + table + QStringLiteral(" WHERE f_Id = @0"), {id}).isValid();
}

// Some organisation stays current while there is one: the first when none is.
void keepOneCurrent(TConnection& db) {
  // CurrentId gives 0 when no row is marked. In an empty table MIN is null, the comparison matches
  // no row and nothing changes.
  if (CurrentId(db) != 0) return;
  db.Exec(QStringLiteral("UPDATE UserInfo SET f_current = 1 WHERE f_Id = (SELECT MIN(f_Id) FROM UserInfo)"));
}

// The order is that of placeholders @0 to @6 in both AddBank and EditBank; EditBank appends the id
// as @7. Change all three together.
QVariantList bankValues(const TUserBank& b) {
  return {b.Name, b.Filial, b.City, b.Account, b.Kor, b.BIK, b.UseToDoc};
}

}  // namespace

QString CheckAdmin(const TSession& session) { return UsersAdmin::CheckAdmin(session); }

// These names are joined into the UPDATE of Save, so they must be real columns of UserInfo.
// f_current is left out on purpose of the rule that only one row is current: SetCurrent and
// keepOneCurrent change it, never Save.
const QStringList& EditedColumns() {
  static const QStringList columns = {
      QStringLiteral("f_Name"),          QStringLiteral("f_shortName"),     QStringLiteral("f_usingName"),
      QStringLiteral("f_INN"),           QStringLiteral("f_KPP"),           QStringLiteral("f_Phone"),
      QStringLiteral("f_Fax"),           QStringLiteral("f_email"),         QStringLiteral("f_Address"),
      QStringLiteral("f_AddressIndex"),  QStringLiteral("f_AddressYr"),     QStringLiteral("f_AddressYrIndex"),
      QStringLiteral("f_AddressKor"),    QStringLiteral("f_AddressKorIndex"), QStringLiteral("f_RukFIO"),
      QStringLiteral("f_RukFIORod"),     QStringLiteral("f_RukPost"),       QStringLiteral("f_BuhFIO"),
      QStringLiteral("f_BuhFIORod"),     QStringLiteral("f_BuhPost"),       QStringLiteral("f_PodpisFIO"),
      QStringLiteral("f_PodpisFIORod"),  QStringLiteral("f_PodpisPost"),    QStringLiteral("f_osnovanie"),
      QStringLiteral("f_OKPO"),          QStringLiteral("f_OKATO"),         QStringLiteral("f_PFR"),
      QStringLiteral("f_FSS"),           QStringLiteral("f_OKOPF"),         QStringLiteral("f_OKSF"),
      QStringLiteral("f_OGNR"),          QStringLiteral("f_FOSM6"),         QStringLiteral("f_OKVED"),
      QStringLiteral("f_RegOrg"),        QStringLiteral("f_IssueDate"),     QStringLiteral("f_SerialNumber"),
  };
  return columns;
}

QString ListSql() { return QStringLiteral("SELECT * FROM UserInfo ORDER BY f_Id"); }

// The caller's values are cleared only after the row is found, so a false result leaves them as
// they were. Of f_usingName only 1 counts as set; a null or a 2 is read as 0.
bool Load(TConnection& db, qint64 id, TValues& values) {
  TDataSet q(&db);
  q.SQL = QStringLiteral("SELECT * FROM UserInfo WHERE f_Id = @0");
  q.Params = {id};
  q.Open();
  if (q.IsEmpty()) return false;
  values.clear();
  for (const QString& column : EditedColumns()) {
    const QVariant v = q.Value(column);
    if (column == kUsingName) values.insert(column, v.toInt() == 1 ? 1 : 0);
    else values.insert(column, TUtility::VarToText(v));
  }
  return true;
}

TOutcome Save(TConnection& db, const TSession& session, qint64 id, const TValues& values) {
  if (!CheckAdmin(session).isEmpty()) return TOutcome::Refused;
  QStringList sets;
  QVariantList params;
  for (const QString& column : EditedColumns()) {
    // The placeholder takes the size of params before its value is appended, which keeps numbers
    // and values in step: the first column gets @0 and the 36th @35.
    sets << column + QStringLiteral(" = @") + QString::number(params.size());
    if (column == kUsingName) params << (values.value(column).toInt() == 1 ? 1 : 0);
    else params << values.value(column).toString();
  }
  // The id goes last, so its placeholder is the new size less one: 37 values make it @36.
  params << id;
  db.Exec(QStringLiteral("UPDATE UserInfo SET ") + sets.join(QStringLiteral(", ")) + QStringLiteral(" WHERE f_Id = @") +
              QString::number(params.size() - 1),
          params);
  // SQLite counts a matched row as changed even when its values stay the same, so saving an
  // unedited page still gives Done.
  return db.Changes() > 0 ? TOutcome::Done : TOutcome::Missing;
}

TOutcome Add(TConnection& db, const TSession& session, qint64& id) {
  if (!CheckAdmin(session).isEmpty()) return TOutcome::Refused;
  db.Exec(QStringLiteral("INSERT INTO UserInfo (f_Name) VALUES (@0)"), {kNewOrganisationName});
  id = db.LastInsertId();
  return TOutcome::Done;
}

TOutcome Delete(TConnection& db, const TSession& session, qint64 id) {
  if (!CheckAdmin(session).isEmpty()) return TOutcome::Refused;
  TTransaction transaction(db);
  // The count is taken in the same transaction as the delete. It comes before any look at the id,
  // so with a single organisation left even an unknown id gives Nothing rather than Missing.
  if (db.Scalar(QStringLiteral("SELECT COUNT(*) FROM UserInfo")).toInt() <= 1) return TOutcome::Nothing;
  db.Exec(QStringLiteral("DELETE FROM UserInfo WHERE f_Id = @0"), {id});
  // Must be read before keepOneCurrent, whose own UPDATE would replace the count.
  const bool deleted = db.Changes() > 0;
  // With organisations 1, 2 and 3 and 2 current, deleting 2 leaves none marked, and 1 becomes
  // current.
  keepOneCurrent(db);
  transaction.Commit();
  return deleted ? TOutcome::Done : TOutcome::Missing;
}

TOutcome SetCurrent(TConnection& db, const TSession& session, qint64 id) {
  if (!CheckAdmin(session).isEmpty()) return TOutcome::Refused;
  TTransaction transaction(db);
  // Checked before the marks are cleared: for an id that is gone, the first UPDATE would otherwise
  // unmark all the others and the second would mark none.
  if (!exists(db, QStringLiteral("UserInfo"), id)) return TOutcome::Missing;
  db.Exec(QStringLiteral("UPDATE UserInfo SET f_current = 0 WHERE f_Id <> @0"), {id});
  db.Exec(QStringLiteral("UPDATE UserInfo SET f_current = 1 WHERE f_Id = @0"), {id});
  transaction.Commit();
  return TOutcome::Done;
}

// If several rows are marked, the lowest id counts. No row gives an invalid value, which converts
// to 0.
qint64 CurrentId(TConnection& db) {
  return db.Scalar(QStringLiteral("SELECT f_Id FROM UserInfo WHERE f_current <> 0 ORDER BY f_Id LIMIT 1"))
      .toLongLong();
}

// ---- Own bank accounts ---------------------------------------------------------------

QString BankListSql() { return QStringLiteral("SELECT * FROM UserBanks ORDER BY f_Id"); }

// As with Load, the output is filled only when the row exists. Unlike f_usingName, any nonzero
// f_UseToDoc counts as set.
bool LoadBank(TConnection& db, qint64 id, TUserBank& bank) {
  TDataSet q(&db);
  q.SQL = QStringLiteral("SELECT * FROM UserBanks WHERE f_Id = @0");
  q.Params = {id};
  q.Open();
  if (q.IsEmpty()) return false;
  const auto t = [&](const char* f) { return TUtility::VarToText(q.Value(QString::fromLatin1(f))); };
  bank.Name = t("f_Name");
  bank.Filial = t("f_Filial");
  bank.City = t("f_City");
  bank.Account = t("f_Account");
  bank.Kor = t("f_Kor");
  bank.BIK = t("f_BIK");
  bank.UseToDoc = q.Value(QStringLiteral("f_UseToDoc")).toInt() != 0;
  return true;
}

TOutcome AddBank(TConnection& db, const TSession& session, const TUserBank& bank, qint64& id) {
  if (!CheckAdmin(session).isEmpty()) return TOutcome::Refused;
  TTransaction transaction(db);
  // Clears the default on all accounts, which is right only because the new row is not there yet;
  // hence the order. Without UseToDoc the other accounts keep their marks.
  if (bank.UseToDoc) db.Exec(QStringLiteral("UPDATE UserBanks SET f_UseToDoc = 0"));
  db.Exec(QStringLiteral("INSERT INTO UserBanks (f_Name, f_Filial, f_City, f_Account, f_Kor, f_BIK, f_UseToDoc) "
                         "VALUES (@0, @1, @2, @3, @4, @5, @6)"),
          bankValues(bank));
  id = db.LastInsertId();
  transaction.Commit();
  return TOutcome::Done;
}

TOutcome EditBank(TConnection& db, const TSession& session, qint64 id, const TUserBank& bank) {
  if (!CheckAdmin(session).isEmpty()) return TOutcome::Refused;
  TTransaction transaction(db);
  // Tested first so that an id that is gone does not cost another account its default. The UPDATE
  // that follows spares the edited row, which gets its own flag with the rest of its fields.
  if (!exists(db, QStringLiteral("UserBanks"), id)) return TOutcome::Missing;
  if (bank.UseToDoc) db.Exec(QStringLiteral("UPDATE UserBanks SET f_UseToDoc = 0 WHERE f_Id <> @0"), {id});
  QVariantList values = bankValues(bank);
  values << id;
  db.Exec(QStringLiteral("UPDATE UserBanks SET f_Name = @0, f_Filial = @1, f_City = @2, f_Account = @3, f_Kor = @4, "
                         "f_BIK = @5, f_UseToDoc = @6 WHERE f_Id = @7"),
          values);
  transaction.Commit();
  return TOutcome::Done;
}

TOutcome DeleteBank(TConnection& db, const TSession& session, qint64 id) {
  if (!CheckAdmin(session).isEmpty()) return TOutcome::Refused;
  db.Exec(QStringLiteral("DELETE FROM UserBanks WHERE f_Id = @0"), {id});
  return db.Changes() > 0 ? TOutcome::Done : TOutcome::Missing;
}

// ---- Own employees -------------------------------------------------------------------

QString EmployeeListSql() {
  // The post's text comes from a subselect, so an employee whose post has no list value is still
  // listed, with a null f_ValueDol.
  return QStringLiteral(
      "SELECT * , (SELECT f_value  FROM CollectionValue WHERE f_id=Contacts.f_post) AS f_ValueDol FROM Contacts "
      "WHERE f_isOur <> 0 ORDER BY f_Id");
}

TOutcome DeleteEmployee(TConnection& db, const TSession& session, qint64 id) {
  if (!CheckAdmin(session).isEmpty()) return TOutcome::Refused;
  // The f_isOur condition sits in the statement itself, so the id of a client's contact person
  // deletes nothing and gives Missing.
  db.Exec(QStringLiteral("DELETE FROM Contacts WHERE f_Id = @0 AND f_isOur <> 0"), {id});
  return db.Changes() > 0 ? TOutcome::Done : TOutcome::Missing;
}

}  // namespace OwnOrganisations
