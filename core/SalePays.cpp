/*
 * Reads, stores and deletes single rows of Pays and keeps the sale's stored debt in step with
 * them. SavePay and DeletePay ask SaleRights before they open their transaction, then write the
 * history, change the row and call SaleStore::StoreDebt. That call sums the stored payments again,
 * so it has to come after the row is changed. SavePay hands a refusal back as text in Error,
 * whereas DeletePay lets TRightsError out. Load only reads and asks for no right.
 */
#include "SalePays.h"

#include "Collections.h"
#include "Journal.h"
#include "Money.h"
#include "SaleRights.h"
#include "SaleStore.h"
#include "SqlDialect.h"
#include "TConnection.h"
#include "TDataSet.h"
#include "TSession.h"

namespace SalePays {

namespace {

const QString kShown = QStringLiteral("dd.MM.yyyy");

QDate storedDate(const QVariant& v) {
  if (!v.isValid() || v.isNull()) return {};
  if (v.typeId() == QMetaType::QDate) return v.toDate();
  return SqlDialect::ParseDateTime(v.toString()).date();
}

// NULL becomes an empty text, so a note stored as NULL and an empty note from the dialog compare
// as equal.
QString text(const QVariant& v) { return v.isValid() && !v.isNull() ? v.toString() : QString(); }

// "Для продажи "N" <phrase>"; a line that cannot be written is skipped.
void addLine(TConnection& db, const TSession& session, qint64 saleId, const QString& number, const QString& phrase) {
  Journal::TryAddEntry(db, session.UserId, kHistoryKind, int(saleId),
                       QStringLiteral("Для продажи \"") + number + QStringLiteral("\" ") + phrase);
}

}  // namespace

// The method's name comes from a subquery, so a payment whose method id has no row in
// CollectionValue still loads, with an empty MethodName. With no such payment the result is a
// default TPay, and Exists tells the two apart.
TPay Load(TConnection& db, qint64 payId) {
  TDataSet q(&db);
  q.SQL = QStringLiteral(
      "SELECT *, (SELECT f_Value FROM CollectionValue WHERE f_Id = f_Method) AS f_MethodName FROM Pays "
      "WHERE f_Id = @0");
  q.Params = {payId};
  q.Open();
  TPay p;
  if (q.IsEmpty()) return p;
  p.Exists = true;
  p.Date = storedDate(q.Value(QStringLiteral("f_Date")));
  p.MethodName = text(q.Value(QStringLiteral("f_MethodName")));
  p.Summ = q.Value(QStringLiteral("f_Summ")).toDouble();
  p.Note = text(q.Value(QStringLiteral("f_Note")));
  return p;
}

TSaveResult SavePay(TConnection& db, const TSession& session, qint64 saleId, qint64 payId,
                    const QString& saleNumber, const TPayInput& in) {
  TSaveResult out;
  const QDateTime parsed = SqlDialect::ParseDateTime(in.Date.trimmed());
  if (in.Date.trimmed().isEmpty() || !parsed.isValid()) {
    out.Error = QStringLiteral("Неверно указана дата: ") + in.Date;
    return out;
  }
  const QDate date = parsed.date();
  // MayChangeSale is asked instead of RequireSale so that the refusal reaches the dialog as text;
  // the TRightsError is built only for its message and is not thrown.
  if (!SaleRights::MayChangeSale(db, session, saleId)) {
    out.Error = TRightsError().Text();
    return out;
  }
  // An empty text from Money::Check means the amount is accepted. It is asked about the amount as
  // entered, before the rounding below.
  out.Error = Money::Check(in.Summ);
  if (!out.Error.isEmpty()) return out;
  // A payment is an amount in kopecks.
  const double summ = Money::Kopecks(SaleStore::RoundMoney(in.Summ));

  TTransaction tr(db);
  TDataSet row(&db);
  row.SQL = QStringLiteral("SELECT * FROM Pays WHERE f_Id = @0");
  row.Params = {payId};
  row.Open();
  // The row decides between UPDATE and INSERT, not the id passed in: a payment deleted since the
  // dialog was opened is stored again under a new id.
  const bool exists = !row.IsEmpty();

  const QString methodId =
      Collections::GetValueId(db, QStringLiteral("20"), in.Method, Collections::MayChangeCollections(session));
  // A new payment compares with empty stored values.
  const QVariant storedSumm = exists ? row.Value(QStringLiteral("f_Summ")) : QVariant();
  const QDate storedDay = exists ? storedDate(row.Value(QStringLiteral("f_Date"))) : QDate();
  const QString storedNote = exists ? text(row.Value(QStringLiteral("f_Note"))) : QString();
  // A method stored as NULL and the method 0 are the same: none.
  const qint64 storedMethod = exists ? row.Value(QStringLiteral("f_Method")).toLongLong() : -1;
  const QString dateText = date.toString(kShown);
  const auto quoted = [](const QString& v) { return QStringLiteral("\"") + v + QStringLiteral("\""); };

  // The stored amount goes through RoundMoney but not Kopecks, so a fraction of a kopeck that
  // RoundMoney keeps counts as a change. A new payment has no stored amount and gets this line
  // even for 0.
  if (!storedSumm.isValid() || storedSumm.isNull() || SaleStore::RoundMoney(storedSumm.toDouble()) != summ)
    addLine(db, session, saleId, saleNumber, QStringLiteral("изменена сумма оплаты на ") + quoted(SaleStore::DecimalText(summ)));
  if ((storedDay.isValid() ? storedDay.toString(kShown) : QString()) != dateText)
    addLine(db, session, saleId, saleNumber, QStringLiteral("изменена дата оплаты на ") + quoted(dateText));
  if (storedNote != in.Note)
    addLine(db, session, saleId, saleNumber, QStringLiteral("изменен комметарий оплаты на ") + quoted(in.Note));
  // For a new payment storedMethod is -1, which no method id equals, so the line is written even
  // when no method was chosen.
  if (storedMethod != methodId.toLongLong())
    addLine(db, session, saleId, saleNumber, QStringLiteral("изменен способ оплаты на ") + quoted(in.Method));

  if (exists) {
    db.Exec(QStringLiteral("UPDATE Pays SET f_Sale = @0, f_Date = @1, f_Note = @2, f_Method = @3, f_Summ = @4 "
                           "WHERE f_Id = @5"),
            {saleId, date, in.Note, methodId.toLongLong(), summ, payId});
    out.PayId = payId;
  } else {
    db.Exec(QStringLiteral("INSERT INTO Pays (f_Sale, f_Date, f_Note, f_Method, f_Summ) VALUES (@0, @1, @2, @3, @4)"),
            {saleId, date, in.Note, methodId.toLongLong(), summ});
    // Must stay directly after the INSERT: a row inserted in between, such as a history line,
    // would put its own id here.
    out.PayId = db.LastInsertId();
  }
  // The stored paid sum and debt follow the stored payments.
  SaleStore::StoreDebt(db, saleId);
  tr.Commit();
  out.Saved = true;
  return out;
}

bool DeletePay(TConnection& db, const TSession& session, qint64 saleId, qint64 payId, const QString& saleNumber) {
  SaleRights::RequireSale(db, session, saleId);
  TTransaction tr(db);
  TDataSet row(&db);
  // Both ids must match, so a payment of another sale counts as gone. This ties the payment to the
  // sale whose right was checked, and the DELETE below can then go by f_Id alone.
  row.SQL = QStringLiteral("SELECT f_Date, f_Summ FROM Pays WHERE f_Id = @0 AND f_Sale = @1");
  row.Params = {payId, saleId};
  row.Open();
  if (row.IsEmpty()) return false;
  const QDate date = storedDate(row.Value(QStringLiteral("f_Date")));
  // The line is put together from the row before it is deleted, because the date and the amount
  // are read from there.
  addLine(db, session, saleId, saleNumber,
          QStringLiteral("удалена оплата от ") + (date.isValid() ? date.toString(kShown) : QString()) +
              QStringLiteral(" на сумму ") + SaleStore::DecimalText(row.Value(QStringLiteral("f_Summ")).toDouble()));
  db.Exec(QStringLiteral("DELETE FROM Pays WHERE f_Id = @0"), {payId});
  SaleStore::StoreDebt(db, saleId);
  tr.Commit();
  return true;
}

}  // namespace SalePays
