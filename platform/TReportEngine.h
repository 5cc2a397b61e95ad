#pragma once
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <memory>

#include "TDocTemplate.h"

class QImage;
class QPagedPaintDevice;
class QPainter;
class QTextDocument;
class TDataSet;

// One data set a template sees: its rows copied out of a query, and the names
// under which the template refers to its fields ("field=Name" lines; a line
// whose field part begins with "-" keeps the field out of the field tree).
struct TReportDataset {
  QString Name;
  QStringList Columns;         // the result's column names
  QVector<QVariantList> Rows;
  QStringList Aliases;
  // A single-row data set never repeats a row or a paragraph: every placeholder
  // of it takes its first row. Other data sets repeat a table row or a
  // paragraph that names them once per row (none for no row).
  bool Single = false;

  // Column of a name used in a template: an alias name as it stands (blanks
  // included), else a column without an alias line by its own name; -1 when none.
  int ColumnOf(const QString& name) const;
  // The names the field tree offers, in order.
  QStringList VisibleNames() const;
  int columnOfExact(const QString& name, bool folded = false) const;
  static TReportDataset FromDataSet(const QString& name, const TDataSet& rows, const QStringList& aliases,
                                    bool single = false);
};

// One placeholder of a template text: [Set."Field"], [Set."Field":format] or a
// built-in [#page], [#pages], [#date].
struct TPlaceholder {
  int Start = 0;
  int Length = 0;
  QString Set;      // empty for a built-in
  QString Field;    // the field name, quotes undone; the built-in's name
  QString Format;   // "money", "num:N", "int", "date" or empty (text)
  static QVector<TPlaceholder> FindAll(const QString& text);
  // The placeholder text for a field, quotes doubled.
  static QString Make(const QString& set, const QString& field, const QString& format = {});
};

// Fills a template with the registered data sets and lays it out page by page
// with its header and footer. There is no script and no expression language:
// a template only names fields.
class TReportEngine {
public:
  TReportEngine();
  ~TReportEngine();

  void ClearDatasets();
  void AddDataset(const TReportDataset& set);  // replaces one of the same name
  const QVector<TReportDataset>& Datasets() const { return m_sets; }
  const TReportDataset* Dataset(const QString& name) const;

  // Fills the template: the result is kept until the next Prepare.
  void Prepare(const TDocTemplate& tmpl);
  // An empty report (no page), as after a template that could not be read.
  void PrepareEmpty();
  bool Prepared() const { return m_body != nullptr; }
  // "Set.Field" of every placeholder that named an unknown set or field.
  QStringList UnknownNames() const { return m_unknown; }

  // Text of a value under a placeholder format.
  static QString FormatValue(const QVariant& value, const QString& format);

  // The page loop. Pages count from 0.
  int PageCount() const;
  QSizeF PageSizeMm() const;
  // Paints the pages on a painter begun on a paged device (a printer, a PDF
  // writer), from page `from` to page `to` inclusive (-1: the last one).
  void Render(QPagedPaintDevice* device, QPainter* painter, int from = 0, int to = -1) const;
  // One page as an image at the given resolution (dots per inch).
  QImage PageImage(int page, double dpi) const;

  // Exports; each throws TFileError when the file cannot be written.
  void ExportPdf(const QString& path) const;
  void ExportOdt(const QString& path) const;
  void ExportXlsx(const QString& path) const;
  // One file per page: the first page under the given name, the others with
  // "_2", "_3", … before the suffix. The suffix chooses the format (png, jpg,
  // jpeg, tif, tiff). Returns the files written.
  QStringList ExportImages(const QString& path, double dpi = 150) const;

  // The first page from `from` on whose body holds the text (case-insensitive); -1 when none.
  int FindPage(const QString& text, int from = 0) const;

  // The filled body, header and footer (for tests and exports).
  const QTextDocument* Body() const { return m_body.get(); }
  QString PlainText() const;  // all pages' text, header and footer included

private:
  void fill(QTextDocument& doc, bool allowRepeat);
  void layout();
  std::unique_ptr<QTextDocument> pageDecoration(const QTextDocument* source, int page) const;
  void paintPage(QPainter& painter, int page, double scale) const;

  QVector<TReportDataset> m_sets;
  QStringList m_unknown;
  TPageSetup m_page;
  std::unique_ptr<QTextDocument> m_header, m_body, m_footer;
  double m_headerHeight = 0, m_footerHeight = 0, m_bodyHeight = 0, m_contentWidth = 0;
  QString m_date;
};
