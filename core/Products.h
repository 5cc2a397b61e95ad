#pragma once
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

class TConnection;
class TDataSet;
struct TSession;

// What the product card shows and edits of one Products row.
struct TProductCard {
  QString Name;
  QString Units;  // the unit's text (reference list 18)
  // f_Price, f_PriceStart, f_PriceOpt, f_PriceOpt1, f_PriceOpt2, f_PriceOpt3, f_PriceMerc, f_PriceSale
  double Prices[8] = {0, 0, 0, 0, 0, 0, 0, 0};
  QString IdentNum;
  QString NomNum;
  double Factq = 0;
  double Reserv = 0;
  double Kvant = 0;
  QString Note;
};

// The product catalogue (Products): lists, the card's save with its history
// lines, deletion, filing into folders.
namespace ProductStore {

inline constexpr int kUnitsList = 18;
inline const QString kHistoryKind = QStringLiteral("Товар");
// Price columns in the order of TProductCard::Prices.
extern const char* const kPriceFields[8];

// Who may change products, by hand in the card and the catalogue or by the
// catalogue import: a role that may change data with the warehouse right and
// the right to change the catalogue (reference lists; an administrator always
// has it). The folders follow ProductFolderStore::MayChange.
bool MayChange(const TSession& s);

// The statement of a product list: the products of a folder (0: all), whose
// name contains the text (any case, Cyrillic included), in key order, with
// the unit's name as f_UnitsName. The text is bound.
void OpenList(TDataSet& query, int folder, const QString& text);

// The card of a product; found is false (and the card empty) when there is none.
TProductCard Load(TConnection& db, int id, bool* found = nullptr);

// Saves the card. Only the fields that differ from `loaded` (what the card
// showed when it opened) are written, so a stock moved elsewhere meanwhile
// stays; a new product (id 0) writes every field and gets the folder. One
// history line of kind "Товар" per written field that differs from the stored
// value (the reserve writes none). With renameInSales, sale lines that bear
// the stored name get the card's name. All in one transaction. Returns the
// product's id. Throws TAppError without the right (MayChange).
int Save(TConnection& db, const TSession& s, int id, int group, const TProductCard& loaded, const TProductCard& card,
         bool renameInSales);

// The numbers of the sales whose lines use the product, one per line.
QList<qint64> SalesUsing(TConnection& db, int id);
// The refusal text for those sales.
QString InUseText(const QList<qint64>& saleNumbers);
// Deletes the product with the history line "Удален товар …", unless sale
// lines use it (false). Its stock movements stay. Throws TAppError without
// the right (MayChange).
bool Delete(TConnection& db, const TSession& s, int id);
// Files the product in a folder (0: in none); the same right.
void MoveToFolder(TConnection& db, const TSession& s, int id, int folder);

// A number in its shortest general form ("12.5", "3", "0.333").
QString NumberText(double value);

}  // namespace ProductStore

// The stock movements of one product (ProductOperations) with the state of
// the sale each belongs to.
namespace ProductMovements {

struct TTotals {
  double Sale = 0, Debtor = 0, WriteOff = 0;
  QString Unit;  // the unit's text, empty when none
};
TTotals Totals(TConnection& db, int product);
// "Продажа (кол-во): 5 шт", "Приход (кол-во): …", "Количество: …"; totals
// rounded to three decimals, half up.
QString SaleCaption(const TTotals& t);
QString DebtorCaption(const TTotals& t);
QString WriteOffCaption(const TTotals& t);

// The state filter: its texts in order; item 0 ("Все") has no condition.
QStringList FilterItems();
// The sale state of a filter item, -1 for "Все".
int FilterState(int item);
// Opens the movements of the product, with f_StatusText (the sale's state
// code) and f_DateShipment; state < 0 lists all.
void Open(TDataSet& query, int product, int state = -1);
// The text of a state code; any other value unchanged.
QString StateText(const QVariant& code);

}  // namespace ProductMovements
