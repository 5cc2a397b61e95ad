#pragma once
#include <QDate>
#include <QString>
#include <QVariant>

class TConnection;
class TDataSet;
struct TSession;

// Goods receipts: kind-0 stock movements (ProductOperations) from a provider.
// Each add, edit and delete is one transaction that moves the product's stock
// with one atomic statement and writes the movement row; f_shipping is the
// product's stock after the change. Receipts write no history line.
namespace Receipts {

inline const QString kProvider = QStringLiteral("Поставщик");
inline const QString kDeleteQuestion = QStringLiteral("Удалить выбранную закупку?");
inline const QString kStockQuestion = QStringLiteral("Изменить текущий остаток после удаления закупки?");

// What the receipt dialog holds when it is confirmed.
struct TReceiptInput {
  QString Number;        // "Номер прихода", f_syscomment
  QDate Date;            // null: no date
  qint64 Provider = 0;   // Providers.f_id, 0 = none
  qint64 Product = 0;    // Products.f_Id, 0 = none
  double Quantity = 0;
  double Price = 0;
};

// Opens the receipts of one provider, or of all (provider < 0). Columns:
// f_id, f_syscomment, f_shipping, f_tid (product id), f_pid (provider id),
// f_contr (the stored provider name), f_prod (the product's current name),
// f_debtor, f_date, f_price, f_summ, f_contrtype, f_type.
void OpenList(TDataSet& query, qint64 provider = -1);

// The stored values of one receipt as the dialog shows them; found is false
// when it is gone.
TReceiptInput Load(TConnection& db, qint64 id, bool* found = nullptr);

// What a receipt lacks before it may be stored: a product that exists, a
// date, a quantity other than 0. Empty when nothing; otherwise the message
// for the user, naming each thing missing.
QString Missing(TConnection& db, const TReceiptInput& in);

// Quantity × price to two decimals, halves up.
double Amount(double quantity, double price);

// Adds a receipt and raises the product's stock by its quantity. Returns the
// row's id. Throws TAppError without the right and, with the text of Missing,
// for an incomplete receipt (nothing is written).
qint64 Add(TConnection& db, const TSession& s, const TReceiptInput& in);
// Rewrites a receipt. The stock moves by the difference: the same product by
// the new quantity less the old; another product loses the old quantity and
// the new one gains the new quantity. False (nothing written) when the row is
// gone. Throws TAppError as Add does.
bool Edit(TConnection& db, const TSession& s, qint64 id, const TReceiptInput& in);
// Deletes a receipt; with takeFromStock its quantity comes off the product's
// stock in the same transaction. False when the row is gone.
bool Delete(TConnection& db, const TSession& s, qint64 id, bool takeFromStock);

}  // namespace Receipts
