#pragma once
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QVariant>
#include <QVector>

struct lxw_workbook;
struct lxw_worksheet;
struct lxw_format;

// Writes an Excel workbook (.xlsx) through libxlsxwriter. The file is written
// under a temporary name beside the target and put in place by Close(), so a
// failed export leaves an earlier file as it was. Errors throw TFileError.
class TXlsxWriter {
public:
  explicit TXlsxWriter(const QString& path);
  ~TXlsxWriter();  // a workbook never closed is discarded
  TXlsxWriter(const TXlsxWriter&) = delete;
  TXlsxWriter& operator=(const TXlsxWriter&) = delete;

  // Starts a new sheet; the name is made acceptable to Excel (31 characters,
  // no []:*?/\).
  void AddSheet(const QString& name);

  void WriteHeader(int row, int column, const QString& text);  // bold
  // A text; its line breaks (also U+2028 and U+2029) are line breaks in the
  // cell, which then wraps.
  void WriteString(int row, int column, const QString& text);
  void WriteNumber(int row, int column, double value);
  // A number shown in an Excel number format ("#,##0.00", "0.000"); an empty
  // format is Excel's general one.
  void WriteNumber(int row, int column, double value, const QString& numberFormat);
  // A date with its time kept whole, shown in an Excel number format
  // ("dd.mm.yyyy": the time is kept but not shown).
  void WriteDate(int row, int column, const QDateTime& value, const QString& numberFormat);
  // A date shown "dd.mm.yyyy", or with the time "dd.mm.yyyy hh:mm:ss".
  void WriteDateTime(int row, int column, const QDateTime& value, bool withTime);
  // By the value's type: numbers as numbers, dates as dates, Booleans as
  // "Да"/"Нет", everything else as text; an invalid value leaves the cell empty.
  void WriteValue(int row, int column, const QVariant& value);
  void SetColumnWidth(int column, double width);
  // The same in bold black 12 pt "Times New Roman": one cell (as WriteValue),
  // or a whole column with its width.
  void WriteStrong(int row, int column, const QVariant& value);
  void SetStrongColumn(int column, double width);

  // A cell format made once and used for many cells.
  struct TCellFormat {
    bool Bold = false;
    QString FontName;     // empty: the workbook's default font
    double FontSize = 0;  // 0: the default size
    bool Black = false;   // an explicitly black font
    bool Centred = false;
    bool ThinBorder = false;  // a thin line on all four edges
  };
  // The format's number for WriteFormatted.
  int AddFormat(const TCellFormat& format);
  // A text cell in a format made by AddFormat; an empty text still gets the
  // format (its borders show).
  void WriteFormatted(int row, int column, const QString& text, int format);

  void Close();

private:
  // The formats one kind of cell is written in: text and numbers, dates, dates with the time.
  struct TStyle {
    lxw_format* Text = nullptr;
    lxw_format* Date = nullptr;
    lxw_format* DateTime = nullptr;
  };
  void check(int error, const char* what) const;
  lxw_format* makeFormat(const TCellFormat& format, const char* numberFormat = nullptr);
  lxw_format* numberFormat(const QString& code);
  void writeText(int row, int column, const QString& text, lxw_format* format);
  void writeDateTime(int row, int column, const QDateTime& value, bool withTime, const TStyle& style);
  void writeValue(int row, int column, const QVariant& value, const TStyle& style);
  QString m_path;
  QString m_tempPath;
  lxw_workbook* m_workbook = nullptr;
  lxw_worksheet* m_sheet = nullptr;
  lxw_format* m_bold = nullptr;
  lxw_format* m_wrap = nullptr;
  QHash<QString, lxw_format*> m_numberFormats;
  TStyle m_plain;
  TStyle m_strong;
  QVector<lxw_format*> m_formats;
};
