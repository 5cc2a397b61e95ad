/*
 * Books goods received from providers as rows of ProductOperations and keeps the stock in
 * Products.f_factq in step. Add, Edit and Delete check the right first and change row and stock in
 * one transaction. Load and the list accept only rows of type 0 whose party kind is kProvider, so
 * a movement of another sort counts as not found and cannot be edited or deleted here. Add and
 * Edit move the stock before they collect the row's values, because the row records the resulting
 * stock.
 */
#include "Receipts.h"

#include <cmath>
#include <iterator>

#include <QStringList>

#include "ClientRegistry.h"
#include "Money.h"
#include "Errors.h"
#include "Providers.h"
#include "StockMoves.h"
#include "TConnection.h"
#include "TDataSet.h"
#include "TSession.h"

namespace Receipts {

namespace {

// The aliases shift the names: in the result f_tid and f_pid are the ids, while f_prod and f_contr
// are the product's and provider's names. The text must end inside its WHERE clause, since
// OpenList appends an AND.
const QString kListSql = QStringLiteral(
    "SELECT p.f_id, p.f_syscomment, p.f_shipping, p.f_prod AS f_tid, p.f_contr AS f_pid, p.f_contrName AS f_contr, "
    "(SELECT t.f_name FROM Products t WHERE t.f_id = p.f_prod) AS f_prod, p.f_debtor, p.f_date, p.f_price, "
    "p.f_summ, p.f_contrtype, p.f_type FROM ProductOperations p WHERE p.f_type = 0 AND p.f_contrType = @0");

void requireChange(const TSession& s) {
  if (!ProviderStore::MayChange(s)) throw TAppError(kNoRightsText);
}

double money(double v) { return Money::Round4(v); }

void requireComplete(TConnection& db, const TReceiptInput& in) {
  const QString missing = Missing(db, in);
  if (!missing.isEmpty()) throw TAppError(missing);
}

// Moves the product's stock by delta in one statement; a product that does
// not exist (id 0 included) moves nothing.
void moveStock(TConnection& db, qint64 product, double delta) {
  if (product == 0 || delta == 0) return;
  // The database adds delta to the stock it holds at that moment, so no figure read earlier is
  // written back. A NULL stock counts as 0, and rounding to 4 decimals keeps binary noise from
  // piling up.
  db.Exec(QStringLiteral("UPDATE Products SET f_factq = round(coalesce(f_factq, 0) + @0, 4) WHERE f_Id = @1"),
          {delta, product});
}

// The product's stock as it stands now, null when there is no such product.
QVariant stockOf(TConnection& db, qint64 product) {
  if (product == 0) return {};
  // coalesce turns a NULL stock into 0, which leaves an invalid result to mean that there is no
  // row.
  const QVariant v = db.Scalar(QStringLiteral("SELECT coalesce(f_factq, 0) FROM Products WHERE f_Id = @0"), {product});
  return v.isValid() ? QVariant(v.toDouble()) : QVariant();
}

// The values of the row's written columns, in the order of kColumns.
QVariantList rowValues(TConnection& db, const TReceiptInput& in) {
  // The name is copied into f_contrName, which the list shows, so a receipt keeps the old name
  // after the provider is renamed, until it is edited. Provider 0 means none and gives an empty
  // name.
  const QVariant providerName =
      in.Provider == 0
          ? QVariant(QString())
          : db.Scalar(QStringLiteral("SELECT f_FullName FROM Providers WHERE f_id = @0"), {in.Provider});
  return {0,
          kProvider,
          in.Product,
          in.Provider,
          providerName.isValid() ? providerName.toString() : QString(),
          in.Date.isValid() ? QVariant(in.Date) : QVariant(),
          in.Quantity,
          in.Number,
          money(in.Price),
          Amount(in.Quantity, in.Price),
          stockOf(db, in.Product)};
}

// Entry i names the column for value i of rowValues: f_debtor is entry 6 and takes Quantity. A
// column added here needs its value at the same place there.
const char* const kColumns[] = {"f_type",   "f_contrType", "f_prod",       "f_contr", "f_contrName", "f_date",
                                "f_debtor", "f_syscomment", "f_price",     "f_summ",  "f_shipping"};

}  // namespace

void OpenList(TDataSet& query, qint64 provider) {
  query.SQL = kListSql;
  query.Params = {kProvider};
  // 0 is a real condition and lists the receipts without a provider; only a negative number lists
  // all.
  if (provider >= 0) {
    query.SQL += QStringLiteral(" AND p.f_contr = @1");
    query.Params << provider;
  }
  query.Open();
}

TReceiptInput Load(TConnection& db, qint64 id, bool* found) {
  TDataSet q(&db);
  q.SQL = QStringLiteral(
      "SELECT f_syscomment, f_date, f_contr, f_prod, f_debtor, f_price FROM ProductOperations "
      "WHERE f_id = @0 AND f_type = 0 AND f_contrType = @1");
  q.Params = {id, kProvider};
  q.Open();
  TReceiptInput r;
  if (found) *found = !q.IsEmpty();
  if (q.IsEmpty()) return r;
  r.Number = q.Value(QStringLiteral("f_syscomment")).toString();
  r.Date = q.Value(QStringLiteral("f_date")).toDate();
  r.Provider = q.Value(QStringLiteral("f_contr")).toLongLong();
  r.Product = q.Value(QStringLiteral("f_prod")).toLongLong();
  r.Quantity = q.Value(QStringLiteral("f_debtor")).toDouble();
  r.Price = q.Value(QStringLiteral("f_price")).toDouble();
  return r;
}

QString Missing(TConnection& db, const TReceiptInput& in) {
  QStringList missing;
  // Being chosen is not enough, the product must still exist: for a missing one moveStock would
  // change no row and the receipt would stand without stock.
  const bool product =
      in.Product != 0 &&
      db.Scalar(QStringLiteral("SELECT count(*) FROM Products WHERE f_Id = @0"), {in.Product}).toInt() > 0;
  if (!product) missing << QStringLiteral("не выбран товар");
  if (!in.Date.isValid()) missing << QStringLiteral("не указана дата прихода");
  // Zero, NaN and infinity are refused. A negative quantity passes and lowers the stock.
  if (in.Quantity == 0 || !std::isfinite(in.Quantity)) missing << QStringLiteral("не указано количество");
  if (missing.isEmpty()) return {};
  return QStringLiteral("Закупка не сохранена: ") + missing.join(QStringLiteral(", ")) + QLatin1Char('.');
}

double Amount(double quantity, double price) { return StockMoves::RoundHalfUp2(quantity * price); }

qint64 Add(TConnection& db, const TSession& s, const TReceiptInput& in) {
  requireChange(s);
  requireComplete(db, in);
  TTransaction tr(db);
  // Must precede rowValues, which reads the stock for f_shipping: with 10 in stock and 5 received,
  // the row records 15.
  moveStock(db, in.Product, in.Quantity);
  const QVariantList values = rowValues(db, in);
  QStringList names, marks;
  for (int i = 0; i < int(std::size(kColumns)); ++i) {
    names << QString::fromLatin1(kColumns[i]);
    marks << QStringLiteral("@%1").arg(i);
  }
  db.Exec(QStringLiteral("INSERT INTO ProductOperations (%1) VALUES (%2)")
              .arg(names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
          values);
  const qint64 id = db.LastInsertId();
  tr.Commit();
  return id;
}

bool Edit(TConnection& db, const TSession& s, qint64 id, const TReceiptInput& in) {
  requireChange(s);
  TTransaction tr(db);
  bool found = false;
  const TReceiptInput old = Load(db, id, &found);
  // Tested before requireComplete, so a receipt that is gone returns false even when the input is
  // incomplete.
  if (!found) return false;
  requireComplete(db, in);
  // The same product moves once, by the difference: 5 corrected to 8 adds 3. With another product,
  // the old one gives back its 5 and the new one gets 8.
  if (old.Product == in.Product) {
    moveStock(db, in.Product, in.Quantity - old.Quantity);
  } else {
    moveStock(db, old.Product, -old.Quantity);
    moveStock(db, in.Product, in.Quantity);
  }
  QVariantList values = rowValues(db, in);
  QStringList sets;
  for (int i = 0; i < int(std::size(kColumns)); ++i) sets << QStringLiteral("%1 = @%2").arg(QString::fromLatin1(kColumns[i])).arg(i);
  // The eleven columns use @0 to @10, so the id is @11.
  values << id;
  db.Exec(QStringLiteral("UPDATE ProductOperations SET %1 WHERE f_id = @%2")
              .arg(sets.join(QStringLiteral(", ")))
              .arg(std::size(kColumns)),
          values);
  tr.Commit();
  return true;
}

bool Delete(TConnection& db, const TSession& s, qint64 id, bool takeFromStock) {
  requireChange(s);
  TTransaction tr(db);
  bool found = false;
  // Read before the DELETE, because product and quantity are needed afterwards to take the goods
  // out again.
  const TReceiptInput old = Load(db, id, &found);
  if (!found) return false;
  db.Exec(QStringLiteral("DELETE FROM ProductOperations WHERE f_id = @0"), {id});
  // Without takeFromStock the row goes and the stock keeps the received quantity.
  if (takeFromStock) moveStock(db, old.Product, -old.Quantity);
  tr.Commit();
  return true;
}

}  // namespace Receipts
