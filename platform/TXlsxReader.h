#pragma once
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

// Excel keeps at most this many characters in a cell: a longer text read
// from a file is cut there, and its cell says so.
inline constexpr qsizetype kMaxXlsxCellText = 32767;

// One cell of a read workbook: the text as the program shows such a value
// (dates "dd.MM.yyyy", numbers with "." and the cell's decimals) and the value
// itself (double, QDateTime, bool or QString; invalid for an empty cell).
struct TXlsxCell {
  QString Text;
  QVariant Value;
  bool Unread = false;  // the file holds a value here that could not be read
  bool Cut = false;     // its text was longer than kMaxXlsxCellText and is cut there
  // Makes the cell the text, cut to kMaxXlsxCellText characters.
  void SetText(const QString& text);
};

// The cells present in one row of a sheet, by column (ascending).
struct TXlsxRow {
  int Row = 0;
  QVector<QPair<int, TXlsxCell>> Cells;
};

// One sheet; rows and columns from 0 (cell A1 is row 0, column 0). Only the
// cells present are kept, so that a sheet holds memory in proportion to its
// cells, however far apart they are.
struct TXlsxSheet {
  QString Name;
  QVector<TXlsxRow> Rows;  // the rows holding cells (ascending)

  // Puts a cell (replacing one there).
  void SetCell(int row, int column, const TXlsxCell& cell);
  // Puts a row of cells from column 0 (a test's sheet).
  void SetRow(int row, const QVector<TXlsxCell>& cells);
  qsizetype CellCount() const;

  // The used range: the sheet's stated dimension, else the box of all its
  // cells (styled empty ones included). Last < First when the sheet is empty.
  int UsedFirstRow = 0, UsedFirstColumn = 0, UsedLastRow = -1, UsedLastColumn = -1;
  // The last cell (bottom right of the used range) as counts from A1.
  int LastRowCount() const { return UsedLastRow + 1; }
  int LastColumnCount() const { return UsedLastColumn + 1; }

  int RowCount() const { return Rows.isEmpty() ? 0 : Rows.last().Row + 1; }  // down to the last row holding a cell
  int ColumnCount() const;  // up to the rightmost cell
  QString Text(int row, int column) const;
  QVariant Value(int row, int column) const;
  // The cell, or null where the sheet has none.
  const TXlsxCell* Cell(int row, int column) const { return find(row, column); }
  // The cell's text for the imports (TXlsxReader::ImportText of its value).
  QString ImportText(int row, int column) const;

private:
  const TXlsxCell* find(int row, int column) const;
};

// Reads Excel workbooks. The kind is told by the file's content, never by its
// extension: .xlsx and .xlsm (Office Open XML) with the system minizip and
// QXmlStreamReader, .xls (BIFF) with FreeXL. Sheet names, shared, inline and
// rich strings, numbers, dates by their number format in both date systems,
// Booleans; formulas give their cached values (in an .xls file read from
// its FORMULA, STRING and BOOLERR records, which FreeXL does not give). Every
// failure throws TFileError whose text is the reason in lower case ("файл
// повреждён"); a sheet of more than kMaxCells cells is refused so, and so is
// an .xls file whose records cannot be read whole. No XML token of a part is
// held past a bound (a huge tag or instruction refuses the file); a cell's
// text past kMaxXlsxCellText characters is cut and the cell marked Cut.
inline constexpr qsizetype kMaxXlsxCells = 20000000;
class TXlsxReader {
public:
  // Throws TFileError when the file cannot be opened or is no workbook.
  static QStringList SheetNames(const QString& path);
  static QVector<TXlsxSheet> Read(const QString& path);
  // The sheet by its position; throws TFileError when there is none.
  static TXlsxSheet ReadSheet(const QString& path, int index = 0);

  // A value as the imports read it, whatever the cell's display format:
  // numbers in the shortest general form with up to 15 significant digits and
  // "." (whole numbers below 1e15 written out), dates "dd.MM.yyyy" with
  // " HH:mm:ss" when there is a time (a bare time alone), Booleans
  // "True"/"False", an empty cell "".
  static QString ImportText(const QVariant& value);

  // A cell reference such as "AB12" to row 11, column 27; false when malformed.
  static bool ParseCellRef(const QString& ref, int& row, int& column);
  // Text of a number under an Excel number format code ("General", "0.00", "#,##0.00", "0%").
  static QString FormatNumber(double value, const QString& formatCode);
  // Whether a number format code shows a date or a time.
  static bool IsDateFormat(int numFmtId, const QString& formatCode);
  // One part of the workbook's package as stored ("xl/styles.xml"); empty
  // when there is no such part. Throws TFileError when the file is no workbook.
  static QByteArray Part(const QString& path, const QString& name);
};
