/*
 * Records sale lines as ProductOperations rows and changes a product's stock and reserve on
 * write-off or reservation. The insert and update of a line's row first gather the sale's date,
 * client and the product's stock through context(), then store them beside the caller's figures.
 * WriteOffOrReserve looks up its own line, product and client and groups its two writes in a
 * transaction, while the line functions open none themselves. The rows of a sale share its id,
 * written as text in f_syscomment.
 */
#include "StockMoves.h"

#include <cmath>

#include "SaleStore.h"
#include "TConnection.h"
#include "TDataSet.h"

namespace StockMoves {

double RoundHalfUp2(double value) {
  if (!std::isfinite(value)) return value;
  // The hundredfold value at 15 significant digits, so that a half that the
  // binary form keeps a hair below .5 still counts as a half.
  const double scaled = SaleStore::DecimalText(value * 100.0).toDouble();
  // For 1.005 the raw product is 100.49999999999999, which 15 digits turn into 100.5; that rounds
  // to 101 and gives 1.01. Rounding the raw product would give 1.
  return std::round(scaled) / 100.0;  // std::round: halves away from zero
}

namespace {

struct TLineContext {
  QVariant Date;     // the sale's date
  QVariant Client;   // Clients.f_Id
  QString ClientName;
  double Stock = 0;  // the product's f_factq, 0 when it is gone
};

// A sale whose client is not found leaves Client a null QVariant and ClientName empty, and the row
// is still written.
TLineContext context(TConnection& db, qint64 sale, qint64 product) {
  TLineContext c;
  c.Date = db.Scalar(QStringLiteral("SELECT f_date FROM Sales WHERE f_id = @0"), {sale});
  TDataSet client(&db);
  client.SQL = QStringLiteral(
      "SELECT c.f_name, c.f_id FROM Clients c, Sales s WHERE c.f_internalid = s.f_client AND s.f_id = @0 "
      "ORDER BY c.f_id LIMIT 1");
  client.Params = {sale};
  client.Open();
  if (!client.IsEmpty()) {
    c.ClientName = client.Value(QStringLiteral("f_name")).toString();
    c.Client = client.Value(QStringLiteral("f_id"));
  }
  c.Stock = db.Scalar(QStringLiteral("SELECT f_factq FROM Products WHERE f_id = @0"), {product}).toDouble();
  return c;
}

}  // namespace

void InsertSaleLineRow(TConnection& db, qint64 sale, qint64 line, qint64 product, double quantity, double price) {
  const TLineContext c = context(db, sale, product);
  db.Exec(QStringLiteral(
              "INSERT INTO ProductOperations (f_date, f_prod, f_saleid, f_saleitem, f_syscomment, f_sale, "
              "f_contrName, f_contr, f_contrType, f_price, f_summ, f_type, f_shipping) "
              "VALUES (@0, @1, @2, @3, @4, @5, @6, @7, @8, @9, @10, @11, @12)"),
          {c.Date, product, sale, line, QString::number(sale), quantity, c.ClientName, c.Client, kClient, price,
           quantity * price, kSaleLine, c.Stock});
}

// The row is found by sale and line, not by product, so a line that was switched to another
// product takes its row along. The date, client and stock are read anew, not kept from the insert.
void UpdateSaleLineRow(TConnection& db, qint64 sale, qint64 line, qint64 product, double quantity, double price) {
  const TLineContext c = context(db, sale, product);
  db.Exec(QStringLiteral(
              "UPDATE ProductOperations SET f_date = @0, f_prod = @1, f_syscomment = @2, f_sale = @3, "
              "f_contrName = @4, f_contr = @5, f_contrType = @6, f_price = @7, f_summ = @8, f_type = @9, "
              "f_shipping = @10 WHERE f_saleid = @11 AND f_saleitem = @12"),
          {c.Date, product, QString::number(sale), quantity, c.ClientName, c.Client, kClient, price,
           quantity * price, kSaleLine, c.Stock, sale, line});
}

// The product must be the one the row now carries, that is, the one last given to
// InsertSaleLineRow or UpdateSaleLineRow.
void DeleteLineRows(TConnection& db, qint64 line, qint64 product) {
  db.Exec(QStringLiteral("DELETE FROM ProductOperations WHERE f_prod = @0 AND f_saleitem = @1"), {product, line});
}

// The kind filter is needed because the kind-1 rows carry the same sale id text in f_syscomment.
int CountWriteOffsAndReserves(TConnection& db, qint64 sale) {
  return db
      .Scalar(QStringLiteral("SELECT count(*) FROM ProductOperations WHERE f_type IN (2, 3) AND f_syscomment = @0"),
              {QString::number(sale)})
      .toInt();
}

TStockResult WriteOffOrReserve(TConnection& db, qint64 sale, qint64 client, qint64 line, bool reserve,
                               double quantity, const QDate& today) {
  TStockResult out;
  TTransaction tr(db);
  TDataSet q(&db);
  q.SQL = QStringLiteral(
      "SELECT p.f_Id AS f_prod, p.f_factq AS f_factq, p.f_reserv AS f_reserv, sp.f_PriceFloat AS f_price "
      "FROM SaleProducts sp JOIN Products p ON p.f_Id = sp.f_Product WHERE sp.f_Id = @0 AND sp.f_Sale = @1");
  q.Params = {line, sale};
  q.Open();
  // Leaves before any write, with Done false, also when the line does not belong to the given
  // sale.
  if (q.IsEmpty()) return out;
  const qint64 product = q.Value(QStringLiteral("f_prod")).toLongLong();
  const double f = q.Value(QStringLiteral("f_factq")).toDouble();
  const double r = q.Value(QStringLiteral("f_reserv")).toDouble();
  const double price = q.Value(QStringLiteral("f_price")).toDouble();

  // Stays 0 for a write-off the stock covers; otherwise it takes the product's whole new reserve,
  // not just the part added here.
  double rowReserv = 0;
  if (reserve) {
    out.Factq = f;
    out.Reserv = SaleStore::RoundMoney(r + quantity);
    out.WrittenOff = 0;
    rowReserv = out.Reserv;
  } else if (f - quantity >= 0) {
    out.Factq = SaleStore::RoundMoney(f - quantity);
    out.Reserv = r;
    out.WrittenOff = quantity;
  } else {
    // With stock 5, reserve 2 and quantity 8, the stock becomes 0, the reserve 2 + 3 = 5, and 5
    // are written off.
    out.Factq = 0;
    out.Reserv = SaleStore::RoundMoney(r + (quantity - f));
    out.WrittenOff = f;
    rowReserv = out.Reserv;
  }
  db.Exec(QStringLiteral("UPDATE Products SET f_factq = @0, f_reserv = @1 WHERE f_Id = @2"),
          {out.Factq, out.Reserv, product});

  TDataSet c(&db);
  c.SQL = QStringLiteral("SELECT f_Id, f_Name FROM Clients WHERE f_InternalId = @0 ORDER BY f_Id LIMIT 1");
  c.Params = {client};
  c.Open();
  db.Exec(QStringLiteral(
              "INSERT INTO ProductOperations (f_date, f_writeoff, f_prod, f_type, f_shipping, f_reserv, f_contr, "
              "f_contrName, f_contrType, f_price, f_syscomment, f_summ) "
              "VALUES (@0, @1, @2, @3, @4, @5, @6, @7, @8, @9, @10, @11)"),
          {today, out.WrittenOff, product, reserve ? kReservation : kWriteOff, out.Factq, rowReserv,
           c.IsEmpty() ? QVariant() : c.Value(QStringLiteral("f_Id")),
           c.IsEmpty() ? QVariant() : c.Value(QStringLiteral("f_Name")), kClient, price, QString::number(sale),
           RoundHalfUp2(out.WrittenOff * price)});
  // Must directly follow the INSERT, as a later insert on this connection would change the id.
  out.RowId = db.LastInsertId();
  tr.Commit();
  out.Done = true;
  return out;
}

}  // namespace StockMoves
