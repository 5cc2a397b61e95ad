/*
 * Computes the amounts of a sale's product lines and writes them together with what depends on
 * them. A confirmed dialog arrives as TLineInput, Amounts applies the discount and rounds, and
 * lineValues lays the result out for the one column list that adding and editing share. The
 * writers check rights before opening a transaction and commit as their last step, so stock rows
 * and change stamps belong to the same unit as the line. ApplyDiscount works from stored values
 * instead of dialog input, and Totals sums what is stored, so it must run after a line's columns
 * are written.
 */
#include "SaleLines.h"

#include <cmath>

#include "Collections.h"
#include "Journal.h"
#include "Money.h"
#include "SaleRights.h"
#include "SaleStore.h"
#include "StockMoves.h"
#include "TConnection.h"
#include "TDataSet.h"
#include "TSession.h"

namespace SaleLines {

using SaleStore::DecimalText;
using SaleStore::RoundMoney;

// Built on the first call and kept for the life of the program, so references to the list and its
// entries stay valid.
const std::vector<TPriceType>& PriceTypes() {
  static const std::vector<TPriceType> types = {
      {"Цена продажи", "f_Price"},     {"Цена ОПТ", "f_PriceOpt"},           {"Цена ОПТ1", "f_PriceOpt1"},
      {"Цена ОПТ2", "f_PriceOpt2"},    {"Цена РОЗНИЦА", "f_PriceSale"},      {"Цена ОПТ3", "f_PriceOpt3"},
      {"Цена Razodure", "f_PriceMerc"}, {"Цена себестоимость", "f_PriceStart"},
  };
  return types;
}

// Keeps the order of PriceTypes, so an index into the captions is also an index into that list.
QStringList PriceTypeCaptions() {
  QStringList out;
  for (const TPriceType& t : PriceTypes()) out << QString::fromUtf8(t.Caption);
  return out;
}

// The position of each text must equal its TVatMethod value, since ComputeVat switches on that
// number.
QStringList VatMethods() {
  return {QStringLiteral("НДС не облагается"), QStringLiteral("НДС в сумму включен"),
          QStringLiteral("НДС в сумму не включен")};
}

// At 20 percent, an included sum of 120 holds 120 / 120 * 20 = 20 of VAT and the total stays 120;
// an added sum of 100 gets 20 on top and totals 120. An unknown method counts as no VAT. Nothing
// is rounded here; Amounts does that.
TVat ComputeVat(int method, double sum, double rate) {
  TVat v;
  switch (method) {
    case kVatIncluded:
      v.Amount = sum / (rate + 100) * rate;
      v.Total = sum;
      break;
    case kVatAdded:
      v.Amount = rate * (sum / 100);
      v.Total = sum + v.Amount;
      break;
    default:
      v.Amount = 0;
      v.Total = sum;
      break;
  }
  return v;
}

// 2.5 gives 2 and 3.5 gives 4. Negative halves work too, because floor goes down: -2.5 has the
// floor -3 and the fraction 0.5, and since -3 is odd the result is -2.
double RoundHalfEven(double value) {
  const double down = std::floor(value);
  const double frac = value - down;
  if (frac < 0.5) return down;
  if (frac > 0.5) return down + 1;
  return std::fmod(down, 2.0) == 0 ? down : down + 1;
}

// With a total of 99.99 and 10 percent, the discounted 89.991 becomes 89.99 and the discount
// 10.00. At 0 percent Discount and SummDiscount keep their default of 0.
TLineAmounts Amounts(const TLineInput& in, double d) {
  // The sums are what the customer owes: each is rounded to kopecks once,
  // here, from the unrounded figures. Prices keep what was typed.
  TLineAmounts a;
  a.PriceNoDiscount = in.Price;
  a.TotalNoDiscount = Money::Kopecks(in.Summ);
  if (d != 0) {
    a.Discount = d;
    a.Price = Discounted(in.Price, d);
    a.Summ = Money::Kopecks(Discounted(in.Summ, d));
    a.NdsSumm = Money::Kopecks(Discounted(in.NdsSumm, d));
    a.Total = Money::Kopecks(Discounted(in.Total, d));
    // Taken as the difference of two rounded totals, not as a rounded percentage, so the
    // discounted total and the discount add up to the full total. The outer rounding removes the
    // noise of the subtraction.
    a.SummDiscount = Money::Kopecks(Money::Kopecks(in.Total) - a.Total);
  } else {
    a.Price = in.Price;
    a.Summ = Money::Kopecks(in.Summ);
    a.NdsSumm = Money::Kopecks(in.NdsSumm);
    a.Total = Money::Kopecks(in.Total);
  }
  return a;
}

QString DiscountQuestion(double discount) {
  return QStringLiteral("Применить скидку \"") + DecimalText(discount) + QStringLiteral("\"?");
}

namespace {

QString quoted(const QString& s) { return QLatin1Char('"') + s + QLatin1Char('"'); }
QString text(const QVariant& v) { return v.isValid() && !v.isNull() ? v.toString() : QString(); }

// A history line; one that cannot be written does not stop the change.
void history(TConnection& db, const TSession& session, qint64 sale, const QString& sentence) {
  Journal::TryAddEntry(db, session.UserId, kHistoryKind, int(sale), sentence);
}

// Finds the client through the sale, as the callers know only the sale's id. A sale without a row
// is passed over.
void touchClient(TConnection& db, qint64 sale) {
  const QVariant client = db.Scalar(QStringLiteral("SELECT f_Client FROM Sales WHERE f_Id = @0"), {sale});
  if (client.isValid()) SaleStore::TouchClient(db, client.toLongLong());
}

// The columns add and edit write, in this order, then the key.
const QString kSetColumns = QStringLiteral(
    "f_Product = @0, f_Name = @1, f_Units = @2, f_Size = @3, f_SizeInt = @4, f_Excise = @5, f_OKDP = @6, "
    "f_City = @7, f_NTD = @8, f_Note = @9, f_NDS = @10, f_Discount = @11, f_PriceNoDiscount = @12, "
    "f_TotalSummNoDiscount = @13, f_Price = @14, f_PriceFloat = @15, f_Summ = @16, f_NDSSumm = @17, "
    "f_TotalSumm = @18, f_TotalSummFloat = @19, f_NDSSummFloat = @20, f_SummDiscount = @21, f_TypePrice = @22, "
    "f_TypePriceId = @23");

// Refuses a line whose amounts money cannot hold (TMoneyError).
void requireAmounts(const TLineInput& in, double discount) {
  // The input and the discounted results are both checked, because a negative percent raises an
  // amount: at -100 percent 600 becomes 1200.
  for (const double v : {in.Price, in.Summ, in.NdsSumm, in.Total, in.Excise}) Money::Require(v);
  const TLineAmounts a = Amounts(in, discount);
  for (const double v : {a.Price, a.Summ, a.NdsSumm, a.Total, a.SummDiscount}) Money::Require(v);
}

// The order must match @0 to @23 in kSetColumns; the caller then appends the line's id as @24. The
// quantity comes as a parameter because AddLine stores it as given and EditLine rounds it. Several
// amounts appear twice, as decimal text and as a number, for the paired text and number columns.
QVariantList lineValues(const TLineInput& in, const TLineAmounts& a, double sizeInt) {
  return {in.ProductId,
          in.Name,
          in.Units,
          in.SizeText,
          sizeInt,
          DecimalText(in.Excise),
          in.OKDP,
          in.City,
          in.NTD,
          in.Note,
          DecimalText(in.Rate),
          a.Discount,
          RoundMoney(a.PriceNoDiscount),
          RoundMoney(a.TotalNoDiscount),
          DecimalText(a.Price),
          RoundMoney(a.Price),
          DecimalText(a.Summ),
          DecimalText(a.NdsSumm),
          DecimalText(a.Total),
          RoundMoney(a.Total),
          RoundMoney(a.NdsSumm),
          RoundMoney(a.SummDiscount),
          in.TypePrice,
          in.TypePriceId};
}

}  // namespace

qint64 AddLine(TConnection& db, const TSession& session, qint64 sale, const QString& saleNumber,
               const TLineInput& in, double discount) {
  SaleRights::RequireSale(db, session, sale);
  // Checked before the transaction opens, so a refused amount leaves no empty row behind.
  requireAmounts(in, discount);
  const TLineAmounts a = Amounts(in, discount);
  TTransaction tr(db);
  QVariantList values = lineValues(in, a, in.Size);
  // Only holds the place of @24; the line's id replaces it once the row exists.
  values << sale;
  // A bare row is inserted first so that the same UPDATE can fill it here and in EditLine.
  db.Exec(QStringLiteral("INSERT INTO SaleProducts (f_Sale) VALUES (@0)"), {sale});
  const qint64 line = db.LastInsertId();
  values.last() = line;
  db.Exec(QStringLiteral("UPDATE SaleProducts SET ") + kSetColumns + QStringLiteral(" WHERE f_Id = @24"), values);
  history(db, session, sale,
          QStringLiteral("Для продажи  ") + quoted(saleNumber) + QStringLiteral(" добавлен товар ") + quoted(in.Name) +
              QStringLiteral(" в кол-ве ") + quoted(in.SizeText) + QStringLiteral(" на сумму ") +
              quoted(DecimalText(Money::Kopecks(in.Total))));
  // Read after the UPDATE, so the new line is already part of the sum.
  const TTotals t = Totals(db, sale);
  db.Exec(QStringLiteral("UPDATE Sales SET f_Summ = @0 WHERE f_Id = @1"), {RoundMoney(t.Summ), sale});
  SaleStore::StoreDebt(db, sale);
  // The movement row takes the price before the discount.
  StockMoves::InsertSaleLineRow(db, sale, line, in.ProductId, in.Size, in.Price);
  touchClient(db, sale);
  tr.Commit();
  return line;
}

bool EditLine(TConnection& db, const TSession& session, qint64 sale, qint64 line, const QString& saleNumber,
              const TLineInput& in, double discount) {
  // A guest gets a quiet false here; RequireSale below would throw instead.
  if (session.IsGuest()) return false;
  SaleRights::RequireSale(db, session, sale);
  requireAmounts(in, discount);
  TTransaction tr(db);
  TDataSet row(&db);
  // Requiring the sale as well as the line keeps a line of another sale from being edited under
  // this sale's rights.
  row.SQL = QStringLiteral("SELECT * FROM SaleProducts WHERE f_Id = @0 AND f_Sale = @1");
  row.Params = {line, sale};
  row.Open();
  if (row.IsEmpty()) return false;
  const auto stored = [&](const char* name) { return text(row.Value(QString::fromLatin1(name))); };
  const auto storedNumber = [&](const char* name) { return row.Value(QString::fromLatin1(name)).toDouble(); };

  const TLineAmounts a = Amounts(in, discount);
  struct TFragment {
    bool Differs;
    const char* Label;
    QString Value;
  };
  const QString excise = DecimalText(in.Excise);
  const QString rate = DecimalText(in.Rate);
  // Compared with the stored values before the UPDATE below. Excise and VAT rate are turned into
  // DecimalText first, the same form lineValues stores, so equal numbers compare as equal texts.
  std::vector<TFragment> fragments = {
      {in.Name != stored("f_Name"), "Наименование на ", in.Name},
      {in.Units != stored("f_Units"), "Ед. измерения на ", in.Units},
      {in.Size != storedNumber("f_SizeInt"), "Кол-во на ", in.SizeText},
      {excise != stored("f_Excise"), "Акциз на ", excise},
      {in.OKDP != stored("f_OKDP"), "ОКДП на ", in.OKDP},
      {in.City != stored("f_City"), "Страна происхождения на ", in.City},
      {in.NTD != stored("f_NTD"), "Номер тамож. декларации на ", in.NTD},
      {rate != stored("f_NDS"), "%НДС на ", rate},
  };
  const double storedTotal = RoundMoney(storedNumber("f_TotalSummFloat"));
  if (discount != 0) {
    const QString price = DecimalText(a.Price);
    fragments.push_back({storedNumber("f_Discount") != discount, "Скидка на ", DecimalText(discount)});
    fragments.push_back({price != stored("f_Price"), "Цена на ", price});
    fragments.push_back({RoundMoney(a.Total) != storedTotal, "Сумма на ", DecimalText(a.Total)});
  } else {
    fragments.push_back({in.Price != stored("f_Price").toDouble(), "Цена на ", DecimalText(in.Price)});
    fragments.push_back({a.Total != storedTotal, "Сумма на ", DecimalText(a.Total)});
  }
  // Names the product as it was stored before the edit; a new name shows up as a fragment of its
  // own.
  QString sentence = QStringLiteral("Для продажи  ") + quoted(saleNumber) + QStringLiteral(" изменен товар ") +
                     stored("f_Name") + QStringLiteral(": ");
  for (const TFragment& f : fragments)
    if (f.Differs) sentence += QString::fromUtf8(f.Label) + quoted(f.Value) + QStringLiteral("; ");

  // Only the numeric quantity is rounded, so 2.5 is stored as 2 in f_SizeInt while f_Size keeps
  // the typed text.
  QVariantList values = lineValues(in, a, RoundHalfEven(in.Size));
  values << line;
  db.Exec(QStringLiteral("UPDATE SaleProducts SET ") + kSetColumns + QStringLiteral(" WHERE f_Id = @24"), values);
  history(db, session, sale, sentence);
  StockMoves::UpdateSaleLineRow(db, sale, line, in.ProductId, in.Size, in.Price);
  touchClient(db, sale);
  tr.Commit();
  return true;
}

int DeleteLines(TConnection& db, const TSession& session, qint64 sale, const QString& saleNumber,
                const QVariantList& lines) {
  if (session.IsGuest()) return 0;
  SaleRights::RequireSale(db, session, sale);
  TTransaction tr(db);
  int deleted = 0;
  for (const QVariant& id : lines) {
    TDataSet row(&db);
    row.SQL = QStringLiteral("SELECT f_Name, f_Product FROM SaleProducts WHERE f_Id = @0 AND f_Sale = @1");
    row.Params = {id, sale};
    row.Open();
    // An id that is gone or belongs to another sale is skipped and not counted. With the ids 7, 7
    // and 9, where 9 is another sale's line, the second 7 finds nothing and the result is 1.
    if (row.IsEmpty()) continue;
    // The name and the product id come from the row read above, as the DELETE removes them.
    history(db, session, sale,
            QStringLiteral("Для продажи №") + saleNumber + QStringLiteral(" удален товар ") +
                quoted(text(row.Value(QStringLiteral("f_Name")))));
    db.Exec(QStringLiteral("DELETE FROM SaleProducts WHERE f_Id = @0"), {id});
    StockMoves::DeleteLineRows(db, id.toLongLong(), row.Value(QStringLiteral("f_Product")).toLongLong());
    ++deleted;
  }
  touchClient(db, sale);
  tr.Commit();
  return deleted;
}

int ApplyDiscount(TConnection& db, const TSession& session, qint64 sale, double d, const QString* name) {
  if (session.IsGuest()) return 0;
  SaleRights::RequireSale(db, session, sale);
  // isfinite is needed besides the range, because a comparison with NaN is false and would let it
  // through.
  if (!std::isfinite(d) || std::fabs(d) > 1e6) throw TMoneyError(Money::RefusalText(QString::number(d, 'g', 17)));
  TTransaction tr(db);
  TDataSet rows(&db);
  rows.SQL = QStringLiteral(
      "SELECT f_Id, f_PriceNoDiscount, f_TotalSummNoDiscount, f_PriceFloat, f_TotalSummFloat FROM SaleProducts "
      "WHERE f_Sale = @0") +
                 (name ? QStringLiteral(" AND f_Name = @1") : QString()) + QStringLiteral(" ORDER BY f_Id");
  rows.Params = {sale};
  // @1 is bound only when the name condition is in the SQL, so both must depend on the same test.
  if (name) rows.Params << *name;
  rows.Open();
  int changed = 0;
  for (rows.First(); !rows.Eof(); rows.Next()) {
    double p = rows.Value(QStringLiteral("f_PriceNoDiscount")).toDouble();
    double t = rows.Value(QStringLiteral("f_TotalSummNoDiscount")).toDouble();
    // A line without a positive undiscounted price takes its current price and total as the base.
    // They are stored as the undiscounted ones below, so the next call finds them.
    if (!(p > 0)) {
      p = rows.Value(QStringLiteral("f_PriceFloat")).toDouble();
      t = rows.Value(QStringLiteral("f_TotalSummFloat")).toDouble();
    }
    t = Money::Kopecks(t);
    // Starting from the undiscounted price keeps repeated calls from piling up: for 100, first 10
    // and then 20 percent give 90 and then 80, not 72.
    const double price = p - p * (d / 100);
    const double total = Money::Kopecks(t - t * (d / 100));
    db.Exec(QStringLiteral(
                "UPDATE SaleProducts SET f_Discount = @0, f_PriceNoDiscount = @1, f_TotalSummNoDiscount = @2, "
                "f_PriceFloat = @3, f_Price = @4, f_TotalSummFloat = @5, f_TotalSumm = @6, f_Summ = @6, "
                "f_SummDiscount = @7 WHERE f_Id = @8"),
            {d, RoundMoney(p), RoundMoney(t), RoundMoney(price), DecimalText(price), RoundMoney(total),
             DecimalText(total), RoundMoney(t - total), rows.Value(QStringLiteral("f_Id"))});
    ++changed;
  }
  tr.Commit();
  return changed;
}

TTotals Totals(TConnection& db, qint64 sale) {
  // Each line counts with its amounts in kopecks, also a line stored by an
  // earlier version with fractions of a kopeck: the total is what its
  // printed lines add up to.
  TDataSet q(&db);
  // SQLite's total() gives 0.0 for a sale without lines, where sum() would give NULL. Kopecks is
  // not a built-in SQL function, so the connection has to provide it.
  q.SQL = QStringLiteral(
      "SELECT total(Kopecks(f_TotalSummFloat)) AS s, total(Kopecks(f_NDSSummFloat)) AS n, "
      "total(Kopecks(f_TotalSummNoDiscount)) AS d FROM SaleProducts WHERE f_Sale = @0");
  q.Params = {sale};
  q.Open();
  TTotals t;
  // Rounded again after summing, because adding doubles such as 0.1 and 0.2 leaves binary noise.
  t.Summ = Money::Kopecks(q.Value(QStringLiteral("s")).toDouble());
  t.SummNDS = Money::Kopecks(q.Value(QStringLiteral("n")).toDouble());
  t.SummNoDiscount = Money::Kopecks(q.Value(QStringLiteral("d")).toDouble());
  return t;
}

// Rounds the added amount first, as Totals does per line: 10 plus 0.126 counts as 10 plus 0.13 and
// gives 10.13.
double LinesTotal(double sum, double lineAmount) {
  return Money::Kopecks(sum + Money::Kopecks(lineAmount));
}

void RememberCountry(TConnection& db, const TSession& session, const QString& country) {
  if (country.trimmed().isEmpty()) return;
  // Called for its effect on the list; the returned id is not needed.
  Collections::GetValueId(db, QStringLiteral("4"), country, Collections::MayChangeCollections(session));
}

}  // namespace SaleLines
