#pragma once
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

// One cell of a read workbook: the text as the program shows such a value
// (dates "dd.MM.yyyy", numbers with "." and the cell's decimals) and the value
// itself (double, QDateTime, bool or QString; invalid for an empty cell).
struct TXlsxCell {
  QString Text;
  QVariant Value;
};

// One sheet; rows and columns from 0 (cell A1 is row 0, column 0).
struct TXlsxSheet {
  QString Name;
  QVector<QVector<TXlsxCell>> Rows;

  int RowCount() const { return int(Rows.size()); }
  int ColumnCount() const;  // of the widest row
  QString Text(int row, int column) const;
  QVariant Value(int row, int column) const;
};

// Reads .xlsx workbooks (Office Open XML) with the system minizip and
// QXmlStreamReader: sheet names, shared and inline strings, numbers, dates by
// their number format, Booleans. Formulas give their cached values.
class TXlsxReader {
public:
  // Throws TFileError when the file cannot be opened or is no workbook.
  static QStringList SheetNames(const QString& path);
  static QVector<TXlsxSheet> Read(const QString& path);
  // The sheet by its position; throws TFileError when there is none.
  static TXlsxSheet ReadSheet(const QString& path, int index = 0);

  // A cell reference such as "AB12" to row 11, column 27; false when malformed.
  static bool ParseCellRef(const QString& ref, int& row, int& column);
  // Text of a number under an Excel number format code ("General", "0.00", "#,##0.00", "0%").
  static QString FormatNumber(double value, const QString& formatCode);
  // Whether a number format code shows a date or a time.
  static bool IsDateFormat(int numFmtId, const QString& formatCode);
};
