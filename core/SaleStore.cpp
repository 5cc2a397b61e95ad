/*
 * Saves a sale with its status, totals, amounts in words and history, and keeps its stored debt in
 * line with its payments. SaveSale checks dates, number, amounts and rights before it opens a
 * transaction, then takes stock, writes history, updates the row and calls StoreDebt, which reads
 * the total back and so must follow the UPDATE. The debt, the loaded totals and the list of open
 * sales share one SQL expression for a stored amount, so they agree. That expression needs an SQL
 * function Kopecks on the connection.
 */
#include "SaleRights.h"
#include "SaleStore.h"

#include <cmath>
#include <optional>

#include "AmountWords.h"
#include "ClientMainInfo.h"
#include "Collections.h"
#include "DecimalRound.h"
#include "Errors.h"
#include "Journal.h"
#include "Money.h"
#include "Seams.h"
#include "SqlDialect.h"
#include "TConnection.h"
#include "TDataSet.h"
#include "TSession.h"
#include "TUtility.h"

namespace SaleStatus {

// A row's place in this table is its radio position, and the code is a separate number: position 0
// has code 2, position 1 has code 0. Moving a row therefore changes what RadioOfCode and
// CodeOfRadio return, while the stored codes keep their meaning.
const std::vector<TStatus>& Table() {
  static const std::vector<TStatus> table = {
      {2, "R0", "Заинтересованность", "Заинтересованность"},
      {0, "R1", "Открыта", "Открыта"},
      {1, "R2", "Закрыта (оплата)", "Закрыта (оплата)"},
      {4, "R3", "Оплачено без отгрузки", "Оплачено без отгрузки"},
      {5, "R4", "Оплачено частично без отгрузки", "Оплачено частично без отгрузки"},
      {6, "R5", "Оплачено с отгрузкой", "Оплачено с отгрузкой"},
      {7, "R6", "Оплачено частично с отгрузкой", "Оплачено частично с отгрузкой"},
      {8, "R7", "Отгружено без оплаты", "Отгружено без оплаты"},
      {9, "R8", "Предзаказ", "Предзаказ"},
  };
  return table;
}

// Gives -1 for a code that has no row, such as 3; the callers here then fall back to the stored
// name or to an empty one.
int RadioOfCode(int code) {
  const auto& t = Table();
  for (int i = 0; i < int(t.size()); ++i)
    if (t[i].Code == code) return i;
  return -1;
}

// The reverse of RadioOfCode. With no radio chosen the result is -1, and SaveSale takes a negative
// status code as "keep the stored status".
int CodeOfRadio(int radio) {
  const auto& t = Table();
  return radio >= 0 && radio < int(t.size()) ? t[radio].Code : -1;
}

// Code 1 gets the bare word, without the outcome in brackets that its stored name carries. A code
// outside the table shows the name stored with the sale.
QString PageCaption(int code, const QString& storedName) {
  const QString prefix = QStringLiteral("Статус: ");
  if (code == 1) return prefix + QStringLiteral("Закрыта");
  const int radio = RadioOfCode(code);
  return prefix + (radio < 0 ? storedName : QString::fromUtf8(Table()[radio].Name));
}

// A sale paid in full or overpaid gives an empty text. With a total of 1000 and 400 paid it gives
// ", долг: 600", which StoredName puts inside its brackets: "Закрыта (оплата, долг: 600)".
QString DebtText(double total, double paid) {
  const double debt = SaleStore::RoundMoney(total - paid);
  return debt > 0 ? QStringLiteral(", долг: ") + SaleStore::DecimalText(debt) : QString();
}

// closeResult matters only for code 1. Results 0 and 1 read the same when there is no debt; a
// result other than 0, 1 and 2 gives an empty name.
QString StoredName(int code, int closeResult, const QString& debtText) {
  if (code == 1) {
    switch (closeResult) {
      case 0:
        return QStringLiteral("Закрыта (оплата)");
      case 1:
        return QStringLiteral("Закрыта (оплата") + debtText + QStringLiteral(")");
      case 2:
        return QStringLiteral("Закрыта (отказ)");
      default:
        return {};
    }
  }
  const int radio = RadioOfCode(code);
  return radio < 0 ? QString() : QString::fromUtf8(Table()[radio].Name);
}

// Opening a sale resets its result to 0. Closing it with result 0 turns that into 1, the one whose
// name can show a debt; a refusal (2) stays, and so does the result under the other codes.
int CloseResultAfter(int code, int closeResult) {
  if (code == 0) return 0;
  if (code == 1 && closeResult == 0) return 1;
  return closeResult;
}

}  // namespace SaleStatus

namespace SaleStore {

namespace {

const QString kShown = QStringLiteral("dd.MM.yyyy");

// A date field's text as a date: empty gives a null date; a text that is no
// date gives nothing.
std::optional<QDate> fieldDate(const QString& text) {
  const QString t = text.trimmed();
  if (t.isEmpty()) return QDate();
  const QDateTime parsed = SqlDialect::ParseDateTime(t);
  if (!parsed.isValid()) return std::nullopt;
  return parsed.date();
}

// A stored date as the date fields show it.
QString shownDate(const QVariant& stored) {
  if (!stored.isValid() || stored.isNull()) return {};
  if (stored.typeId() == QMetaType::QDate) return stored.toDate().toString(kShown);
  if (stored.typeId() == QMetaType::QDateTime) return stored.toDateTime().date().toString(kShown);
  // A stored text that cannot be read as a date is shown as it stands, so the user still sees what
  // the row holds.
  const QDateTime parsed = SqlDialect::ParseDateTime(stored.toString());
  return parsed.isValid() ? parsed.date().toString(kShown) : stored.toString();
}

// An empty date is passed as an empty variant and not as a null QDate.
QVariant dateValue(const QDate& date) { return date.isValid() ? QVariant(date) : QVariant(); }

QString text(const QVariant& v) { return v.isValid() && !v.isNull() ? v.toString() : QString(); }

}  // namespace

QString DecimalText(double value) {
  // Infinity and NaN have no decimal form and would make the logarithm below useless; they give an
  // empty text.
  if (!std::isfinite(value)) return {};
  if (value == 0) return QStringLiteral("0");
  // The decimals are chosen so that 15 significant digits remain. For 1234.5 the magnitude is 3,
  // so 11 decimals are written and the zeros then cut, giving "1234.5". For 0.1 + 0.2 the
  // magnitude is -1, so 15 decimals hide the binary remainder and leave "0.3". The clamp writes
  // values of 1e15 and more without decimals and stops tiny ones at 30.
  const int magnitude = int(std::floor(std::log10(std::fabs(value))));
  const int decimals = std::clamp(14 - magnitude, 0, 30);
  // Round to 15 significant digits first, then write without an exponent.
  QString s = QString::number(value, 'f', decimals);
  // Zeros are cut only behind a decimal point; without this test a large round number written with
  // no decimals would lose zeros that belong to it.
  if (s.contains(QLatin1Char('.'))) {
    while (s.endsWith(QLatin1Char('0'))) s.chop(1);
    if (s.endsWith(QLatin1Char('.'))) s.chop(1);
  }
  if (s == QLatin1String("-0")) s = QStringLiteral("0");
  return s;
}

double RoundMoney(double value) { return Money::Round4(value); }

// An amount that Money::Check refuses is not given to TMoney but still gets a text, from
// DecimalRound.
QString SummToGrid(double total) {
  if (!Money::Check(total).isEmpty()) return DecimalRound::MoneyText(total);
  return TMoney::FromDouble(total).Text2();
}

QString SummText(double total) {
  // The amount in whole hundredths (halves to the even neighbour) first, so
  // that the roubles and the kopecks in words agree with f_SummTextStr.
  if (!Money::Check(total).isEmpty()) return {};
  const qint64 hundredths = TMoney::FromDouble(total).HundredthsHalfEven();
  // Division and remainder work on the absolute value because in C++ the remainder takes the sign
  // of the dividend: -1234 % 100 is -34. So -1234 hundredths give 12 roubles and 34 kopecks, and
  // the sign is put in front as a word.
  const qint64 absolute = hundredths < 0 ? -hundredths : hundredths;
  QString wholeWords = AmountWords::AmountToWords(double(absolute / 100));
  if (hundredths < 0) wholeWords.prepend(QStringLiteral("минус "));
  QString kopecks = AmountWords::NumberToWords(int(absolute % 100), true);
  // When there are no words for the kopecks, two zero digits stand in their place.
  if (kopecks.isEmpty()) kopecks = QStringLiteral(" 00 ");
  return wholeWords + QStringLiteral(" руб. ") + kopecks + QStringLiteral(" коп.");
}

// Numbers run separately for each client, from the highest one: after 3 and 7 comes 8. A client
// without sales gives an empty result that reads as 0, so the first number is 1.
int NextSaleNumber(TConnection& db, qint64 client) {
  const QVariant last = db.Scalar(
      QStringLiteral("SELECT f_Number FROM Sales WHERE f_Client = @0 ORDER BY f_Number DESC LIMIT 1"), {client});
  return int(last.toLongLong()) + 1;
}

// A saleId without a row, 0 included, is stored as a new sale. Refused input comes back in Error
// before the transaction is opened; a row that vanishes during the save ends in a TDbError
// instead.
TSaveResult SaveSale(TConnection& db, const TSession& session, qint64 saleId, const TSaleInput& in) {
  TSaveResult out;

  // Nothing is written unless every date and the number read as such.
  const auto date = fieldDate(in.Date);
  // The sale's own date is required, so an empty field is refused here; the shipment and close
  // dates below may be empty and are refused only when unreadable.
  if (!date || date->isNull()) {
    out.Error = QStringLiteral("Неверно указана дата: ") + in.Date;
    return out;
  }
  const auto shipment = fieldDate(in.DateShipment);
  if (!shipment) {
    out.Error = QStringLiteral("Неверно указана дата: ") + in.DateShipment;
    return out;
  }
  const auto closeDate = fieldDate(in.CloseDate);
  if (!closeDate) {
    out.Error = QStringLiteral("Неверно указана дата: ") + in.CloseDate;
    return out;
  }
  bool numberOk = false;
  const qint64 number = in.Number.trimmed().toLongLong(&numberOk);
  if (!numberOk) {
    out.Error = QStringLiteral("Неверно указан номер: ") + in.Number;
    return out;
  }

  // Every amount must be one that money can hold, the profit too.
  for (const double amount : {in.Summ, in.SummNDS, in.SummNoDiscount, in.ExpensesSum, in.Paid, in.Summ - in.ExpensesSum}) {
    const QString refusal = Money::Check(amount);
    if (!refusal.isEmpty()) {
      out.Error = refusal;
      return out;
    }
  }

  // The sale's stored client and the client it is saved with must both be
  // open to the user for editing.
  const qint64 storedClient = saleId ? SaleRights::ClientOfSale(db, saleId) : 0;
  // A new sale has no stored client, so only the client it is saved with is asked about. Moving a
  // sale from one client to another needs the right to both.
  if ((storedClient != 0 && !SaleRights::MayChangeClient(db, session, storedClient)) ||
      !SaleRights::MayChangeClient(db, session, in.ClientId)) {
    out.Error = TRightsError().Text();
    return out;
  }

  TTransaction tr(db);

  TDataSet row(&db);
  row.SQL = QStringLiteral("SELECT * FROM Sales WHERE f_Id = @0");
  row.Params = {saleId};
  row.Open();
  const bool exists = !row.IsEmpty();
  // Read before the bare row of a new sale is inserted, so a new sale counts as code 0: creating
  // it with another status writes a status line in the history, creating it with 0 does not.
  const int storedCode = exists ? int(row.Value(QStringLiteral("f_CloseState")).toLongLong()) : 0;

  // Steps 1-2: the status the radios give.
  const int code = in.StatusCode >= 0 ? in.StatusCode : storedCode;
  int closeResult = in.CloseResult;
  QString statusName;
  // Only a status given by the caller gets its result adjusted and its name built anew, with the
  // debt of this moment. Otherwise the stored name stays as it is, even if the debt in it has
  // changed since.
  if (in.StatusCode >= 0) {
    closeResult = SaleStatus::CloseResultAfter(code, closeResult);
    statusName = SaleStatus::StoredName(code, closeResult,
                                        SaleStatus::DebtText(Money::Kopecks(in.Summ), Money::Kopecks(in.Paid)));
  } else {
    statusName = exists ? text(row.Value(QStringLiteral("f_StatusText"))) : QString();
  }

  // Entering a shipped-and-paid status takes the goods off the shelf, one
  // statement per line so that two workstations shipping at once both count.
  qint64 id = saleId;
  // Goods are taken only on the step from a code that does not ship to one that does. Saving a
  // sale that already ships takes nothing a second time.
  if (exists && !SaleStatus::Ships(storedCode) && SaleStatus::Ships(code)) {
    TDataSet lines(&db);
    lines.SQL = QStringLiteral("SELECT f_Product, f_SizeInt FROM SaleProducts WHERE f_Sale = @0 ORDER BY f_Id");
    lines.Params = {id};
    lines.Open();
    // The subtraction is done in SQL on the current quantity, not on one read earlier. A missing
    // quantity counts as 0, so taking 2.5 from it leaves -2.5, and round drops binary remainders
    // beyond four decimals.
    for (lines.First(); !lines.Eof(); lines.Next())
      db.Exec(QStringLiteral("UPDATE Products SET f_FactQ = round(ifnull(f_FactQ, 0) - @0, 4) WHERE f_Id = @1"),
              {lines.Value(QStringLiteral("f_SizeInt")).toDouble(), lines.Value(QStringLiteral("f_Product"))});
  }

  // A row with only the client is inserted first, so that the history lines have an id and the
  // full UPDATE below serves new and existing sales alike. The row is opened again because the
  // comparisons read their old values from it.
  if (!exists) {
    db.Exec(QStringLiteral("INSERT INTO Sales (f_Client) VALUES (@0)"), {in.ClientId});
    id = db.LastInsertId();
    row.Params = {id};
    row.Open();
  }

  // One history line per changed field; a line that cannot be written is
  // skipped and the next one tried.
  const QString storedNumber = text(row.Value(QStringLiteral("f_Number")));
  const QString currencyId =
      Collections::GetValueId(db, QStringLiteral("16"), in.Currency, Collections::MayChangeCollections(session));
  // The amounts the customer owes are kept in kopecks.
  const double summ = Money::Kopecks(RoundMoney(in.Summ));
  const QString summShown = SummToGrid(summ);
  const QString shownDateText = date->toString(kShown);
  const QString shownShipment = shipment->isValid() ? shipment->toString(kShown) : QString();
  struct TChange {
    bool Differs;
    const char* Phrase;
    QString Value;
  };
  // The comparisons use the row as it was opened before the UPDATE. Dates are compared in the form
  // they are shown, so a time of day or another storage type is no change. The currency is
  // compared by id but written by name. A further field in the history needs one more entry here:
  // test, phrase and new value.
  const TChange changes[] = {
      {storedNumber != QString::number(number), "Изменен номер на", QString::number(number)},
      {shownDate(row.Value(QStringLiteral("f_Date"))) != shownDateText, "Изменена дата на", shownDateText},
      {text(row.Value(QStringLiteral("f_Currency"))) != currencyId, "Изменена валюта на", in.Currency},
      {RoundMoney(row.Value(QStringLiteral("f_Summ")).toDouble()) != summ, "Изменена сумма на",
       summShown},
      {text(row.Value(QStringLiteral("f_Note"))) != in.Note, "Изменен комментарий на", in.Note},
      {storedCode != code, "Изменен статус на", statusName},
      {shownDate(row.Value(QStringLiteral("f_DateShipment"))) != shownShipment, "Изменена дата отгрузки на",
       shownShipment},
      {text(row.Value(QStringLiteral("f_statusComment"))) != in.StatusComment, "Изменен комментарий статуса на",
       in.StatusComment},
  };
  for (const TChange& c : changes) {
    if (!c.Differs) continue;
    // The line names the sale by its old number, even when the number itself changes: going from 5
    // to 7 writes Для продажи "5" Изменен номер на "7".
    Journal::TryAddEntry(db, session.UserId, QStringLiteral("Продажа"), int(id),
                         QStringLiteral("Для продажи \"") + storedNumber + QStringLiteral("\" ") +
                             QString::fromUtf8(c.Phrase) + QStringLiteral(" \"") + c.Value + QStringLiteral("\""));
  }

  // Expenses go through RoundMoney only, while the customer's amounts are brought to kopecks. The
  // profit is rounded again because subtracting two doubles can leave a binary remainder.
  const double expenses = RoundMoney(in.ExpensesSum);
  const double retabl = RoundMoney(summ - expenses);
  const double noDiscount = Money::Kopecks(RoundMoney(in.SummNoDiscount));
  const double nds = Money::Kopecks(RoundMoney(in.SummNDS));
  // The values stand in the order of @0 to @24, and each amount in words is made from the same
  // rounded value as its number column. A new column needs its placeholder and its value at the
  // same position.
  db.Exec(QStringLiteral(
              "UPDATE Sales SET f_Client = @0, f_Number = @1, f_NumberToGrid = @2, f_Date = @3, f_Currency = @4, "
              "f_Summ = @5, f_SummTextStr = @6, f_SummExpenses = @7, f_SummExpensesText = @8, f_SummRetabl = @9, "
              "f_SummRetablText = @10, f_SummNoDiscount = @11, f_SummNoDiscountText = @12, f_SummToGrid = @13, "
              "f_SummNDS = @14, f_SummNDSText = @15, f_Note = @16, f_SummText = @17, f_CloseState = @18, "
              "f_CloseDate = @19, f_CloseResult = @20, f_DateShipment = @21, f_StatusText = @22, "
              "f_statusComment = @23 WHERE f_Id = @24"),
          {in.ClientId, number, QString::number(number), *date, currencyId.toLongLong(), summ,
           TUtility::MoneyToWords(summ), expenses, TUtility::MoneyToWords(expenses), retabl,
           TUtility::MoneyToWords(retabl), noDiscount, TUtility::MoneyToWords(noDiscount), summShown, nds,
           TUtility::MoneyToWords(nds), in.Note, SummText(summ), code, dateValue(*closeDate), closeResult,
           dateValue(*shipment), statusName, in.StatusComment, id});
  // Has to be asked before another statement runs, since that would replace the count. The throw
  // comes before Commit, so the stock and history writes above are not committed here either.
  if (db.Changes() != 1) throw TDbError(QStringLiteral("Запись изменена или удалена другим пользователем"));
  // The user is set only when the caller marks the sale as new; later saves leave f_user alone.
  if (in.IsNew) db.Exec(QStringLiteral("UPDATE Sales SET f_user = @0 WHERE f_Id = @1"), {session.UserId, id});
  // The stored debt follows the stored total.
  StoreDebt(db, id);

  // The sale's first stock movement takes the sale's date.
  db.Exec(QStringLiteral("UPDATE ProductOperations SET f_date = @0 WHERE f_Id = "
                         "(SELECT f_Id FROM ProductOperations WHERE f_saleid = @1 ORDER BY f_Id LIMIT 1)"),
          {*date, id});

  tr.Commit();
  out.Saved = true;
  out.SaleId = id;
  // The status goes back as stored, because the code may come from the row and the close result
  // may have been adjusted.
  out.StatusCode = code;
  out.CloseResult = closeResult;
  out.StatusName = statusName;
  return out;
}

// The next number is read inside the same transaction that stores the sale. SaveSale opens its own
// TTransaction within this one, so that class has to allow nesting. When SaveSale refuses, nothing
// is committed here and the reason is in Error.
TSaveResult CreateSale(TConnection& db, const TSession& session, qint64 client, const QString& date) {
  TTransaction tr(db);
  TSaleInput in;
  in.ClientId = client;
  in.Number = QString::number(NextSaleNumber(db, client));
  in.Date = date.trimmed().isEmpty() ? Seams::Today().toString(kShown) : date;
  in.StatusCode = 2;
  in.IsNew = true;
  TSaveResult out = SaveSale(db, session, 0, in);
  if (out.Saved) tr.Commit();
  return out;
}

namespace {

// A stored amount of the sale in kopecks; one that an earlier version stored
// as the unrounded sum of the lines' column lineColumn reads as the sum of
// the lines' kopeck amounts. otherwise: what is read in every other case.
QString storedAmountSql(const QString& sales, const QString& column, const QString& lineColumn,
                        const QString& otherwise = {}) {
  const QString lines = QStringLiteral("FROM SaleProducts WHERE SaleProducts.f_Sale = %1.f_Id").arg(sales);
  const QString stored = sales + QLatin1Char('.') + column;
  // For two lines of 10.004 the old unrounded sum 20.008 is more than 0.00005 away from whole
  // kopecks and equals the lines' total, so the lines are rounded one by one: 10.00 + 10.00 =
  // 20.00. Rounding the stored sum would give 20.01. An amount already in kopecks fails the first
  // test and takes the ELSE branch. The placeholders are the stored column, the lines' FROM
  // clause, the line column and the fallback.
  return QStringLiteral(
             "(CASE WHEN abs(%1 - Kopecks(%1)) > 0.00005 AND abs(%1 - (SELECT total(%3) %2)) < 0.00005 "
             "THEN Kopecks((SELECT total(Kopecks(%3)) %2)) ELSE Kopecks(%4) END)")
      .arg(stored, lines, lineColumn, otherwise.isEmpty() ? stored : otherwise);
}

}  // namespace

QString TotalSql(const QString& sales) {
  return storedAmountSql(sales, QStringLiteral("f_Summ"), QStringLiteral("f_TotalSummFloat"));
}

// Differs from TotalSql only in the ordinary case, where the amount is read from the text in
// f_SummToGrid.
QString GridTotalSql(const QString& sales) {
  return storedAmountSql(sales, QStringLiteral("f_Summ"), QStringLiteral("f_TotalSummFloat"),
                         QStringLiteral("CAST(%1.f_SummToGrid AS REAL)").arg(sales));
}

double StoredTotal(TConnection& db, qint64 sale) {
  return db.Scalar(QStringLiteral("SELECT ") + TotalSql(QStringLiteral("Sales")) +
                       QStringLiteral(" FROM Sales WHERE f_Id = @0"),
                   {sale})
      .toDouble();
}

// The three amounts are read by position in the order they are selected. A sale that does not
// exist gives a default TStoredTotals.
TStoredTotals StoredTotals(TConnection& db, qint64 sale) {
  TDataSet q(&db);
  q.SQL = QStringLiteral("SELECT ") + TotalSql(QStringLiteral("Sales")) + QStringLiteral(", ") +
          storedAmountSql(QStringLiteral("Sales"), QStringLiteral("f_SummNDS"), QStringLiteral("f_NDSSummFloat")) +
          QStringLiteral(", ") +
          storedAmountSql(QStringLiteral("Sales"), QStringLiteral("f_SummNoDiscount"),
                          QStringLiteral("f_TotalSummNoDiscount")) +
          QStringLiteral(" FROM Sales WHERE f_Id = @0");
  q.Params = {sale};
  q.Open();
  TStoredTotals t;
  if (q.IsEmpty()) return t;
  t.Summ = q.Value(0).toDouble();
  t.SummNDS = q.Value(1).toDouble();
  t.SummNoDiscount = q.Value(2).toDouble();
  return t;
}

// Each payment is brought to kopecks before it is added, so two payments of 10.004 count as 20.00;
// the outer rounding drops binary remainders of the sum. SQL total gives 0 when there are no
// payments.
double PaidSum(TConnection& db, qint64 sale) {
  return Money::Kopecks(
      db.Scalar(QStringLiteral("SELECT total(Kopecks(f_Summ)) FROM Pays WHERE f_Sale = @0"), {sale}).toDouble());
}

// The debt is not cut off at zero: a total of 100 with 150 paid gives -50.
TDebt Debt(TConnection& db, qint64 sale, double total) {
  Money::Require(total);
  TDebt d;
  d.Paid = PaidSum(db, sale);
  d.Debt = Money::Kopecks(Money::Kopecks(total) - d.Paid);
  return d;
}

TDebt StoreDebt(TConnection& db, qint64 sale) {
  const TDebt d = Debt(db, sale, StoredTotal(db, sale));
  // IS NOT also compares NULL, so a sale whose columns were never filled is updated, which <>
  // would miss. A row that already holds both values is left alone.
  db.Exec(QStringLiteral("UPDATE Sales SET f_dept = @0, f_payment = @1 WHERE f_Id = @2 AND "
                         "(f_dept IS NOT @0 OR f_payment IS NOT @1)"),
          {DecimalText(d.Debt), DecimalText(d.Paid), sale});
  return d;
}

void CancelNewSale(TConnection& db, qint64 sale) {
  TTransaction tr(db);
  // Read before the sale is deleted, because the sale's row is what points to the relation. 0 or
  // NULL means there is none to delete.
  const qint64 relation =
      db.Scalar(QStringLiteral("SELECT f_rel FROM Sales WHERE f_Id = @0"), {sale}).toLongLong();
  db.Exec(QStringLiteral("DELETE FROM Sales WHERE f_Id = @0"), {sale});
  if (relation) db.Exec(QStringLiteral("DELETE FROM Relations WHERE f_Id = @0"), {relation});
  tr.Commit();
}

void TouchClient(TConnection& db, qint64 client) { ClientMainInfo::StampUpdateDate(db, client, Seams::Now()); }

// Shortens a name to the first word and two initials, in four states: copy the first word, wait
// for the second, skip its rest, wait for the third. "Abc Def Ghi" becomes "Abc D. G.", and "Abc
// D.G." gives the same, since a point ends the second word too. A single word stays unchanged; two
// words give "Abc D. " with a space at the end.
QString ShortPersonName(const QString& fullName) {
  QString out;
  int state = 1;
  for (const QChar c : fullName) {
    if (state == 1) {
      if (c == QLatin1Char(' ')) {
        out += QLatin1Char(' ');
        state = 2;
      } else {
        out += c;
      }
    } else if (state == 2) {
      if (c == QLatin1Char(' ')) continue;
      out += c;
      out += QStringLiteral(". ");
      state = 3;
    } else if (state == 3) {
      if (c == QLatin1Char(' ') || c == QLatin1Char('.')) state = 4;
    } else {
      if (c == QLatin1Char(' ') || c == QLatin1Char('.')) continue;
      out += c;
      out += QLatin1Char('.');
      break;
    }
  }
  return out;
}

// Only sales with code 2 or 0 count as open. The amount is the TotalSql expression under the name
// f_Summ, so it is the total that the debt is reckoned from and not the raw column.
QVector<TOpenSale> OpenSales(TConnection& db, qint64 client) {
  TDataSet q(&db);
  q.SQL = QStringLiteral("SELECT f_rel, f_id, f_Number, f_date, ") + TotalSql(QStringLiteral("Sales")) +
          QStringLiteral(
              " AS f_Summ, f_StatusText FROM Sales WHERE f_client = @0 "
              "AND (f_CloseState = 2 OR f_CloseState = 0) ORDER BY f_id");
  q.Params = {client};
  q.Open();
  QVector<TOpenSale> out;
  for (q.First(); !q.Eof(); q.Next()) {
    TOpenSale s;
    s.Id = q.Value(QStringLiteral("f_id")).toLongLong();
    s.Number = int(q.Value(QStringLiteral("f_Number")).toLongLong());
    s.Date = shownDate(q.Value(QStringLiteral("f_date")));
    s.Summ = q.Value(QStringLiteral("f_Summ")).toDouble();
    s.StatusText = text(q.Value(QStringLiteral("f_StatusText")));
    out.push_back(s);
  }
  return out;
}

// The sale also takes over the relation's date. An invalid date and 01.01.0100 both count as no
// date, and then today is stored.
void BindToRelation(TConnection& db, qint64 sale, qint64 relation, const QDate& relationDate) {
  const QDate date = relationDate.isValid() && relationDate != QDate(100, 1, 1) ? relationDate : Seams::Today();
  db.Exec(QStringLiteral("UPDATE Sales SET f_rel = @0, f_date = @1 WHERE f_Id = @2"), {relation, date, sale});
}

}  // namespace SaleStore
