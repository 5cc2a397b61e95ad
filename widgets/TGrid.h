#pragma once
#include <QHash>
#include <QMarginsF>
#include <QPageSize>
#include <QVariant>
#include <QVector>
#include <QWidget>

#include "TDataSetModel.h"

class QPrinter;
class QTableView;
class QLabel;
class TGridFilterHeader;

// The list widget of the program: a table over a TDataSet with captions,
// hidden columns, sorting by a click on a caption, a filter row under the
// captions, footer sums and counts, single or multiple selection with the
// keys of the selected rows, dragging rows with their keys, a layout that is
// saved to and restored from the grid's own .ini file, export to .xlsx and
// printing. Rows have one height and are laid out lazily, so lists of a
// hundred thousand rows stay quick.
//
// Columns are addressed by field name. Rows in the API are rows of the data
// set (not the positions on screen, which sorting and filters change).
class TGrid : public QWidget {
  Q_OBJECT
public:
  // Count: the rows with a value in the column; Rows: all shown rows.
  enum class TSummaryKind { None, Sum, Count, Rows };

  explicit TGrid(QWidget* parent = nullptr);
  ~TGrid() override;

  void SetDataSet(TDataSet* dataSet);  // not owned
  TDataSet* DataSet() const { return m_model->DataSet(); }
  TDataSetModel* Model() const { return m_model; }
  QTableView* View() const { return m_view; }

  // Columns.
  int ColumnCount() const { return m_model->columnCount(); }
  QString ColumnField(int column) const { return m_model->FieldName(column); }
  void SetCaption(const QString& field, const QString& caption);
  void SetColumnVisible(const QString& field, bool visible);
  bool IsColumnVisible(const QString& field) const;
  void SetColumnWidth(const QString& field, int width);
  int ColumnWidth(const QString& field) const;  // a hidden column keeps its width
  void SetColumnPosition(const QString& field, int position);  // 0 = leftmost
  int ColumnPosition(const QString& field) const;              // -1 when missing
  QStringList VisibleFields() const;                           // left to right
  void SetKeyField(const QString& field) { m_model->SetKeyField(field); }

  // Sorting; an empty field restores the data set's order.
  void SortBy(const QString& field, Qt::SortOrder order = Qt::AscendingOrder);
  QString SortField() const;
  Qt::SortOrder SortOrder() const { return m_model->SortOrder(); }

  // The filter row: under each caption a box; the column shows the rows whose
  // text begins with what is typed, or contains it when it starts with "%".
  void SetFilterRowVisible(bool visible);
  bool FilterRowVisible() const;
  void SetFilterText(const QString& field, const QString& text);
  QString FilterText(const QString& field) const;
  void ClearFilters();

  // Footer summaries over the shown rows.
  void SetSummary(const QString& field, TSummaryKind kind);
  TSummaryKind Summary(const QString& field) const;
  QString FooterText(const QString& field) const;

  // Rows and selection.
  int RowCount() const { return m_model->rowCount(); }  // shown rows
  void SetMultiSelect(bool multi);
  bool MultiSelect() const { return m_multiSelect; }
  int CurrentRow() const;  // -1 when none
  QVariant CurrentKey() const;
  bool SetCurrentRow(int row);  // false when the row is not shown
  bool LocateKey(const QVariant& key);
  QVector<int> SelectedRows() const;  // in the order shown
  QVariantList SelectedKeys() const;  // in the order shown
  void SelectRows(const QVector<int>& rows);
  void SetRowsDraggable(bool draggable);

  // Layout files. A width list holds "index=width" per column; a stored
  // layout holds the position, width and visibility of each column and the
  // sorting. Reading never fails visibly: a missing or damaged file leaves
  // the grid as it is (false is returned). Writing throws TFileError.
  static QString LayoutFile(const QString& folder, const QString& name);  // folder/name.ini
  void SaveColumnWidths(const QString& path) const;
  bool LoadColumnWidths(const QString& path);
  void SaveLayout(const QString& path) const;
  bool LoadLayout(const QString& path);
  // Widens each shown column that is narrower than its caption (a grid with
  // no stored layout).
  void FitColumnsToCaptions();

  // Export and printing of the shown rows and columns.
  void ExportToExcel(const QString& path, const QString& sheetName = QStringLiteral("Лист1")) const;
  void Print(QPrinter* printer, const QString& title = {}) const;
  void PrintToPdf(const QString& path, const QString& title = {}) const;  // throws TFileError
  void PrintPreview(const QString& title = {});
  // The page of the preview and of PrintToPdf: A4 with 10 mm margins unless set.
  void SetPageLayout(const QPageSize& size, const QMarginsF& marginsMm);

signals:
  void CurrentRowChanged(int row);
  void RowActivated(int row);  // double click or Enter
  void SelectionChanged();

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

private:
  struct ColumnState {
    int width = -1;
    bool visible = true;
  };
  int column(const QString& field) const { return m_model->FieldColumn(field); }
  int sectionWidth(int column) const;
  // The text the grid shows in a cell: its delegate's, which a window may set.
  QString shownText(int row, int column) const;
  QString fieldsSignature() const;
  void rememberColumns();
  void applyPendingWidths();
  void restoreColumns();
  void rebuildBars();  // filter boxes and footer cells for the current columns
  void updateBars();   // their visibility, places and texts
  void placeBars();
  void updateFooter();
  void applyOrder(const QStringList& fieldsInOrder);
  void writeFile(const QString& path, const QByteArray& bytes) const;

  TDataSetModel* m_model;
  QTableView* m_view;
  TGridFilterHeader* m_header;
  QWidget* m_footer;
  QVector<QLabel*> m_footerLabels;
  QHash<QString, TSummaryKind> m_summaries;      // by lower-case field name
  QHash<QString, ColumnState> m_columnStates;     // kept across re-reads, by lower-case field name
  QHash<QString, QStringList> m_orders;           // column order per set of fields
  QHash<int, int> m_hiddenWidths;                 // widths of hidden columns
  QString m_lastSignature;                        // fields the header shows
  QString m_barsSignature;                        // fields of the filter boxes and footer cells
  // What a layout file gave before the data set brought its fields.
  QStringList m_pendingOrder;
  QVector<int> m_pendingWidths;
  QString m_pendingSortField;
  Qt::SortOrder m_pendingSortOrder = Qt::AscendingOrder;
  bool m_multiSelect = false;
  QPageSize m_pageSize{QPageSize::A4};
  QMarginsF m_pageMargins{10, 10, 10, 10};
};
