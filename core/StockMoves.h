#pragma once
#include <QDate>
#include <QString>

class TConnection;

// The stock movement rows (ProductOperations) that sales write, and the two
// stock operations of a sale line: write-off and reservation. Kinds: 0 receipt,
// 1 sale line, 2 write-off, 3 reservation. Sale rows carry the sale's id as
// decimal text in f_syscomment and the client's row key (Clients.f_Id) in f_contr.
namespace StockMoves {

inline constexpr int kReceipt = 0;
inline constexpr int kSaleLine = 1;
inline constexpr int kWriteOff = 2;
inline constexpr int kReservation = 3;
inline const QString kClient = QStringLiteral("Клиент");

// An amount rounded to two decimals, halves away from zero, taken at its
// 15-digit decimal value (so 1.005 gives 1.01). Write-offs, reservations and
// goods receipts round their sums with it.
double RoundHalfUp2(double value);

// The kind-1 row of a sale line, written after the line: the sale's date, the
// quantity, the price before discount, their product unrounded, the client's
// row key and name, and the product's stock at this moment.
void InsertSaleLineRow(TConnection& db, qint64 sale, qint64 line, qint64 product, double quantity, double price);
// Rewrites the kind-1 row of an edited line with the same values; a line
// without such a row (imported lines) gets none.
void UpdateSaleLineRow(TConnection& db, qint64 sale, qint64 line, qint64 product, double quantity, double price);
// Deletes the rows of a deleted line (its product and its line id).
void DeleteLineRows(TConnection& db, qint64 line, qint64 product);
// The write-offs and reservations recorded for a sale.
int CountWriteOffsAndReserves(TConnection& db, qint64 sale);

struct TStockResult {
  bool Done = false;      // false: the product no longer exists, nothing written
  double Factq = 0;       // stock on hand after the operation
  double Reserv = 0;      // reserved quantity after the operation
  double WrittenOff = 0;  // the quantity recorded as written off
  qint64 RowId = 0;       // the movement row
};
// Writes off (reserve false) or reserves `quantity` of the line's product for
// the sale: the product's stock and reserve are read, changed and the kind-2
// or kind-3 row written in one transaction (joining the caller's). A
// write-off beyond the stock takes the whole stock and reserves the rest. The
// row's price is the line's price after discount. `client` is the sale's
// client number (f_InternalId).
TStockResult WriteOffOrReserve(TConnection& db, qint64 sale, qint64 client, qint64 line, bool reserve,
                               double quantity, const QDate& today);

}  // namespace StockMoves
