/*
 * Stores and reads the rows that hang off one sale: money spent on it, contacts working on it and
 * its stages. The functions share no state; the caller passes the connection and, for a write, the
 * session whose rights are checked first. Saving an expense or a stage turns the typed text into a
 * list value's id inside the transaction, then updates the row if it is there and inserts one if
 * not. Changing or deleting an expense leaves history lines; persons and stages leave none.
 * SaveStage reports a missing right in its result, while the other writers rely on RequireSale to
 * throw.
 */
#include "SaleExtras.h"

#include "Collections.h"
#include "Journal.h"
#include "Money.h"
#include "SaleRights.h"
#include "SaleStore.h"
#include "SqlDialect.h"
#include "TConnection.h"
#include "TDataSet.h"
#include "TSession.h"

namespace SaleExtras {

namespace {

QString text(const QVariant& v) { return v.isValid() && !v.isNull() ? v.toString() : QString(); }

// Accepts both a real date value and date text; the time part of a text is dropped. A null or
// missing value gives an invalid QDate.
QDate storedDate(const QVariant& v) {
  if (!v.isValid() || v.isNull()) return {};
  if (v.typeId() == QMetaType::QDate) return v.toDate();
  return SqlDialect::ParseDateTime(v.toString()).date();
}

// "Для продажи  "N"<phrase>"; a line that cannot be written is skipped.
void expenseLine(TConnection& db, const TSession& session, qint64 saleId, const QString& number,
                 const QString& phrase) {
  Journal::TryAddEntry(db, session.UserId, kExpenseHistoryKind, int(saleId),
                       QStringLiteral("Для продажи  \"") + number + QStringLiteral("\"") + phrase);
}

}  // namespace

qint64 SaveExpense(TConnection& db, const TSession& session, qint64 saleId, qint64 clientId, qint64 expenseId,
                   bool change, const QString& saleNumber, const QString& typeText, double summ) {
  SaleRights::RequireSale(db, session, saleId);
  Money::Require(summ);
  TTransaction tr(db);
  const double amount = SaleStore::RoundMoney(summ);
  // Resolved after the transaction opens, so a value added to the list belongs to the same unit of
  // work as the expense.
  const QString typeId =
      Collections::GetValueId(db, QStringLiteral("23"), typeText, Collections::MayChangeCollections(session));
  TDataSet row(&db);
  row.SQL = QStringLiteral("SELECT f_type, f_summ FROM SaleExpenses WHERE f_Id = @0");
  row.Params = {change ? expenseId : 0};
  row.Open();
  // Both conditions matter: a plain add must never turn into an update, and a change whose row has
  // vanished must become an insert.
  const bool exists = change && !row.IsEmpty();
  if (change) {
    // For a vanished row the stored type counts as empty and the stored amount as missing, so the
    // amount line below is written even though nothing old remains to compare with.
    const QString storedType = exists ? text(row.Value(QStringLiteral("f_type"))) : QString();
    const QVariant storedSumm = exists ? row.Value(QStringLiteral("f_summ")) : QVariant();
    if (storedType != typeId)
      expenseLine(db, session, saleId, saleNumber,
                  QStringLiteral(" изменен тип затраты на \"") + typeText + QStringLiteral("\""));
    // Both sides are rounded the same way before comparing, so noise in the stored double does not
    // produce a history line. A null amount counts as different.
    if (!storedSumm.isValid() || storedSumm.isNull() || SaleStore::RoundMoney(storedSumm.toDouble()) != amount)
      expenseLine(db, session, saleId, saleNumber,
                  QStringLiteral(" изменена сумма затраты на \"") + SaleStore::DecimalText(amount) +
                      QStringLiteral("\""));
  }
  qint64 id = expenseId;
  if (exists) {
    db.Exec(QStringLiteral("UPDATE SaleExpenses SET f_client = @0, f_Sale = @1, f_summ = @2, f_type = @3 "
                           "WHERE f_Id = @4"),
            {clientId, saleId, amount, typeId.toLongLong(), expenseId});
  } else {
    db.Exec(QStringLiteral("INSERT INTO SaleExpenses (f_client, f_Sale, f_summ, f_type) VALUES (@0, @1, @2, @3)"),
            {clientId, saleId, amount, typeId.toLongLong()});
    // The new row's id replaces the caller's expenseId, also when a change fell back to an insert.
    id = db.LastInsertId();
  }
  tr.Commit();
  return id;
}

bool DeleteExpense(TConnection& db, const TSession& session, qint64 saleId, qint64 expenseId,
                   const QString& saleNumber) {
  SaleRights::RequireSale(db, session, saleId);
  TTransaction tr(db);
  // Read before the DELETE because the history line names the amount.
  const QVariant summ =
      db.Scalar(QStringLiteral("SELECT f_summ FROM SaleExpenses WHERE f_Id = @0 AND f_Sale = @1"), {expenseId, saleId});
  // Existence is judged by f_Id, not by the amount, which may be null in a row that exists. The
  // f_Sale condition keeps an expense of another sale from being deleted under this sale's rights.
  if (!db.Scalar(QStringLiteral("SELECT f_Id FROM SaleExpenses WHERE f_Id = @0 AND f_Sale = @1"), {expenseId, saleId})
           .isValid())
    return false;
  expenseLine(db, session, saleId, saleNumber,
              QStringLiteral(" удалена затарат на сумму ") + SaleStore::DecimalText(summ.toDouble()));
  db.Exec(QStringLiteral("DELETE FROM SaleExpenses WHERE f_Id = @0"), {expenseId});
  tr.Commit();
  return true;
}

double ExpensesTotal(TConnection& db, qint64 saleId) {
  return SaleStore::RoundMoney(
      db.Scalar(QStringLiteral("SELECT Sum(f_summ) FROM SaleExpenses WHERE f_Sale = @0"), {saleId}).toDouble());
}

QString ExpensesCaption(double total) {
  return QStringLiteral("Затраты (") + Money::Text(total) + QStringLiteral(")");
}

QVector<TPerson> PersonChoices(TConnection& db, qint64 clientId) {
  TDataSet q(&db);
  if (clientId) {
    q.SQL = QStringLiteral("SELECT f_Id, f_FullName FROM Contacts WHERE f_Client = @0 ORDER BY f_Id");
    q.Params = {clientId};
  } else {
    q.SQL = QStringLiteral("SELECT f_Id, f_FullName FROM Contacts WHERE f_isOur = 1 ORDER BY f_Id");
  }
  q.Open();
  QVector<TPerson> out;
  // A contact with a null name still gets an entry, with an empty Name.
  for (q.First(); !q.Eof(); q.Next())
    out.push_back({text(q.Value(QStringLiteral("f_FullName"))), q.Value(QStringLiteral("f_Id")).toLongLong()});
  return out;
}

// Returns the id of the SaleContacts row, which is what DeletePerson expects, not the contact's
// id.
qint64 AddPerson(TConnection& db, const TSession& session, qint64 saleId, qint64 contactId, bool isOur) {
  SaleRights::RequireSale(db, session, saleId);
  db.Exec(QStringLiteral("INSERT INTO SaleContacts (f_sale, f_contact, f_isOur) VALUES (@0, @1, @2)"),
          {saleId, contactId, isOur ? 1 : 0});
  return db.LastInsertId();
}

void DeletePerson(TConnection& db, const TSession& session, qint64 rowId) {
  // The sale is looked up from the row itself, so the right is checked against the sale that owns
  // the row and not one named by the caller.
  SaleRights::RequireSale(db, session,
                          db.Scalar(QStringLiteral("SELECT f_sale FROM SaleContacts WHERE f_id = @0"), {rowId}).toLongLong());
  db.Exec(QStringLiteral("DELETE FROM SaleContacts WHERE f_id = @0"), {rowId});
}

int NextStageNumber(TConnection& db, qint64 saleId) {
  // Gaps are not filled: stages 1, 2 and 5 give 6. Without a row the value is invalid, reads as 0
  // and gives 1.
  const QVariant last = db.Scalar(
      QStringLiteral("SELECT f_Number FROM Stages WHERE f_Sale = @0 ORDER BY f_Number DESC LIMIT 1"), {saleId});
  return int(last.toLongLong()) + 1;
}

TStage LoadStage(TConnection& db, qint64 stageId) {
  TDataSet q(&db);
  // The name comes from a subselect and not a join, so a stage whose list value is gone still
  // loads, with an empty StageName.
  q.SQL = QStringLiteral(
      "SELECT *, (SELECT f_Value FROM CollectionValue WHERE f_Id = f_Stage) AS f_StageName FROM Stages "
      "WHERE f_Id = @0");
  q.Params = {stageId};
  q.Open();
  TStage s;
  if (q.IsEmpty()) return s;
  s.Exists = true;
  s.Number = int(q.Value(QStringLiteral("f_Number")).toLongLong());
  s.Date = storedDate(q.Value(QStringLiteral("f_Date")));
  s.StageName = text(q.Value(QStringLiteral("f_StageName")));
  s.Note = text(q.Value(QStringLiteral("f_Note")));
  return s;
}

TStageResult SaveStage(TConnection& db, const TSession& session, qint64 stageId, qint64 saleId, int number,
                       const QString& dateText, const QString& stageText, const QString& note) {
  TStageResult out;
  // Asks instead of requiring, so a refusal comes back as text in Error and no exception is
  // needed.
  if (!SaleRights::MayChangeSale(db, session, saleId)) {
    out.Error = TRightsError().Text();
    return out;
  }
  QDate date;
  if (!dateText.trimmed().isEmpty()) {
    // Parsed before the transaction opens, so a bad date returns before the list of stage names is
    // touched.
    const QDateTime parsed = SqlDialect::ParseDateTime(dateText.trimmed());
    if (!parsed.isValid()) {
      out.Error = QStringLiteral("Неверно указана дата: ") + dateText;
      return out;
    }
    date = parsed.date();
  }
  TTransaction tr(db);
  const QString stage =
      Collections::GetValueId(db, QStringLiteral("19"), stageText, Collections::MayChangeCollections(session));
  // An empty date text is passed on as an empty QVariant, not as an invalid QDate wrapped in one.
  const QVariant day = date.isValid() ? QVariant(date) : QVariant();
  if (db.Scalar(QStringLiteral("SELECT f_Id FROM Stages WHERE f_Id = @0"), {stageId}).isValid()) {
    db.Exec(QStringLiteral("UPDATE Stages SET f_Sale = @0, f_Number = @1, f_Date = @2, f_Note = @3, f_Stage = @4 "
                           "WHERE f_Id = @5"),
            {saleId, number, day, note, stage.toLongLong(), stageId});
    out.StageId = stageId;
  } else {
    db.Exec(QStringLiteral("INSERT INTO Stages (f_Sale, f_Number, f_Date, f_Note, f_Stage) VALUES (@0, @1, @2, @3, @4)"),
            {saleId, number, day, note, stage.toLongLong()});
    out.StageId = db.LastInsertId();
  }
  tr.Commit();
  // Set only after Commit has returned; a StageId alone does not mean the stage is stored.
  out.Saved = true;
  return out;
}

}  // namespace SaleExtras
