#pragma once
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <functional>

class TConnection;
struct TSession;
struct TXlsxSheet;

// Imports from Excel workbooks: new clients through links of client fields to
// sheet columns, products in a fixed column order, and the lines of a sale
// (its goods list). Rows are written in transactions of kChunk rows; each
// row stands or falls whole, and a failing row ends the import with the rows
// before it kept.
namespace ExcelImport {

inline constexpr int kChunk = 500;
inline const QString kReadFailed = QStringLiteral("Не удалось прочитать файл Excel: ");
inline const QString kLoaded = QStringLiteral("Данные успешно загружены. Закрыть окно загрузки?");

// Called after each row written: rows done and rows in all.
using TProgress = std::function<void(int done, int total)>;

// What an import did. Error is empty when every row was written; otherwise
// it is the message to show, naming the sheet row (FailedRow, from 1).
struct TResult {
  int Done = 0;     // rows written, those of an earlier cut run included
  int Resumed = 0;  // rows an earlier run, cut short, had written already
  int Skipped = 0;  // leading rows left out: the captions row and title rows above it
  int Unread = 0;   // number cells that held a text that is no number, left unread
  int UnreadCells = 0;  // cells of the file whose value could not be read, taken as empty
  int CutCells = 0;     // cells whose text was longer than a cell holds, cut
  int FailedRow = 0;
  QString Error;
};

// Cell texts read from a sheet: Captions are the grid's column captions,
// Rows[i] the texts of sheet row i + 1 (one per column).
struct TGrid {
  QStringList Captions;
  QVector<QStringList> Rows;
  int UnreadCells = 0, CutCells = 0;  // of the cells read (TXlsxCell::Unread, Cut)
  QString Cell(int row, int column) const {
    return row >= 0 && row < Rows.size() && column >= 0 && column < Rows[row].size() ? Rows[row][column]
                                                                                    : QString();
  }
};

// A number typed in a cell: "." or "," as the decimal separator, blanks
// (also non-breaking ones) between groups of three digits ("1 100,50").
// False when the text is no number.
bool ReadDecimal(const QString& text, double& value);

// The leading rows of a grid that hold no data: a row whose texts are mostly
// the captions of their columns, and the title rows (one text at most) above
// it, looked for in the first kTitleRows rows; 0 when there is no such row.
inline constexpr int kTitleRows = 10;
int HeaderRows(const TGrid& grid);

// The closing question of an import: kLoaded, saying how many leading rows
// were left out and how many number cells could not be read when there were any.
QString LoadedMessage(const TResult& result);
// What an import could not take whole (" Не удалось прочитать ячейки: 2…",
// each sentence after a blank); "" when it took every cell.
QString ReadNotes(const TResult& result);

// ---- Clients ---------------------------------------------------------------

// One client field: its caption, the Clients column it fills (empty for the
// contact, the relation and the owner) and its reference list (0: text).
struct TClientField {
  QString Caption;
  QString Column;
  int List = 0;
};
const QVector<TClientField>& ClientFields();

// A link "caption:column" (column from 1). The column is the text after the
// first ":" up to a further ":" outside double quotes.
QString LinkText(const QString& caption, const QString& column);
QString LinkCaption(const QString& link);
// The column number of a link; false when it is not a number from 1.
bool LinkColumn(const QString& link, int& column);

// Reads the sheet's rows 1 to its used range's last row through the links
// into a grid with one column per link. Throws TAppError naming the sheet row
// when a link's column is no number.
TGrid ReadLinked(const TXlsxSheet& sheet, const QStringList& links);

// Who may import clients: an administrator only.
bool MayImportClients(const TSession& s);
// Writes the grid's rows as new clients of the folder, with their contact,
// relation, owner and access rows, up to the first row whose first cell is
// empty; the leading rows HeaderRows finds are left out. Throws TAppError
// without the right.
TResult ImportClients(TConnection& db, const TSession& s, int folder, const TGrid& grid,
                      const TProgress& progress = {});

// ---- Products --------------------------------------------------------------

// The fourteen columns of the product sheet, in order.
const QStringList& ProductCaptions();
// Reads the sheet up to its last cell into a grid of at least fourteen columns.
TGrid ReadProducts(const TXlsxSheet& sheet);
// Who may import products: a user with the warehouse right, never a guest.
bool MayImportProducts(const TSession& s);
// The question asked before products are written.
extern const QString kProductQuestion;
// Writes the grid's rows up to the first empty name, the leading rows
// HeaderRows finds left out: a product whose
// identifier matches an existing one updates the first of them (moving it
// into the group), any other row is a new product. Numbers are read by
// ReadDecimal; a number cell that does not convert leaves its column as it was. Throws TAppError without the right.
TResult ImportProducts(TConnection& db, const TSession& s, int group, const TGrid& grid,
                       const TProgress& progress = {});

// ---- Goods list of a sale -----------------------------------------------

// A sheet as a table: its first row names the columns (an empty name is "F"
// and the column number), the data rows follow.
struct TTable {
  QStringList Columns;
  QVector<QVector<QVariant>> Rows;
  int UnreadCells = 0, CutCells = 0;  // of the cells read (TXlsxCell::Unread, Cut)
};
TTable ReadTable(const TXlsxSheet& sheet);

// The chosen column names of the six line fields; empty: not chosen.
struct TSpecMap {
  QString Code, Name, Price, Amount, Summ, Unit;
};

// Who may add lines to a sale: anyone but a guest.
bool MayImportGoodsList(const TSession& s);
// Checks the table and the map before a run: the message to show, or "".
QString CheckGoodsList(const TTable& table, const TSpecMap& map);
// Adds one line per row to the sale, creating the products the catalogue
// lacks (in no folder); an empty row adds nothing; a row that would create a
// product without the catalogue's right (ProductStore::MayChange) stops the run
// with the rights message. Writes no history, stock movement or sale total.
// Throws TAppError without the right or when CheckGoodsList fails.
TResult ImportGoodsList(TConnection& db, const TSession& s, qint64 sale, const TTable& table,
                            const TSpecMap& map, const TProgress& progress = {});

}  // namespace ExcelImport
