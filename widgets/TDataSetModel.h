#pragma once
#include <QAbstractTableModel>
#include <QDateTime>
#include <QHash>
#include <QPointer>
#include <QVariant>
#include <QVector>
#include <functional>

#include "TDataSet.h"

class QMimeData;

// A table model over the rows of a TDataSet: one column per field, captions
// settable per field. Values are shown the program's way: dates "dd.MM.yyyy",
// money with thousands groups and two decimals, Booleans as check marks.
//
// The model keeps its own order of rows (sorting) and a per-column filter;
// "view rows" are the rows the view sees, "source rows" are rows of the data
// set. Without sorting and filters both are the same. The model follows the
// data set's signals (re-read, posted edit, insert, delete).
class TDataSetModel : public QAbstractTableModel {
  Q_OBJECT
public:
  explicit TDataSetModel(QObject* parent = nullptr);
  explicit TDataSetModel(TDataSet* dataSet, QObject* parent = nullptr);
  ~TDataSetModel() override;

  void SetDataSet(TDataSet* dataSet);  // not owned; nullptr detaches
  TDataSet* DataSet() const { return m_dataSet; }

  int FieldColumn(const QString& field) const;  // case-insensitive; -1 when missing
  QString FieldName(int column) const;
  TFieldKind FieldKind(int column) const;

  // The column caption; a field without one shows its name.
  void SetCaption(const QString& field, const QString& caption);
  QString Caption(int column) const;
  // Date (and time) format of a field, "dd.MM.yyyy" unless set.
  void SetDateFormat(const QString& field, const QString& format);
  // The date format a column is shown in: its own, or "" for the default.
  QString DateFormat(int column) const;
  // Shows a field as money even when its declared type does not say so.
  void SetMoneyField(const QString& field, bool money = true);
  bool IsMoneyColumn(int column) const;

  // The key of a row (for the selected keys and for dragging); the first
  // column unless set.
  void SetKeyField(const QString& field);
  QString KeyField() const { return m_keyField; }
  int KeyColumn() const;

  // Row mapping.
  int SourceRow(int viewRow) const;   // -1 when out of range
  int ViewRow(int sourceRow) const;   // -1 when filtered out or out of range
  QVariant Key(int viewRow) const;
  QVariant Value(int viewRow, int column) const;
  QString Text(int viewRow, int column) const;  // as shown

  // Sorting is stable; texts compare case-insensitively in every alphabet,
  // numbers and dates by value, empty values first. Column -1 restores the
  // data set's own order.
  void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
  int SortColumn() const { return m_sortColumn; }
  Qt::SortOrder SortOrder() const { return m_sortOrder; }

  // Filter of a column: the shown text begins with the filter text; a leading
  // "%" means it contains it ("%" and "_" inside act as in LIKE). Case is
  // ignored in every alphabet. An empty text removes the column's filter.
  void SetFilter(int column, const QString& text);
  QString Filter(int column) const { return m_filters.value(column); }
  void ClearFilters();
  bool HasFilters() const { return !m_filters.isEmpty(); }
  static bool FilterMatches(const QString& filter, const QString& text);

  // Summaries over the shown rows.
  double Sum(int column) const;
  int Count(int column) const;  // rows with a value in the column

  // Texts of values.
  static QString FormatMoney(double value);
  static QString FormatNumber(double value);
  QString DisplayText(const QVariant& value, int column) const;
  // The moment a value of the column stands for: a date or date-time value,
  // or the ISO text of one ("2026-12-18", "2026-12-18 10:20:00") in a column
  // computed by the statement (no declared type). Invalid for anything else.
  QDateTime DateValue(const QVariant& value, int column) const;

  // The look of a whole row (foreground, font, background roles) by data set
  // row; an invalid value keeps the default. Empty: every row the same.
  std::function<QVariant(int sourceRow, int role)> RowStyle;

  // Dragged rows carry the keys of their rows under this type.
  static QString KeysMimeType();
  static QVariantList KeysFromMime(const QMimeData* mime);
  QMimeData* KeysMime(const QVariantList& keys) const;

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  QStringList mimeTypes() const override;
  QMimeData* mimeData(const QModelIndexList& indexes) const override;
  Qt::DropActions supportedDragActions() const override { return Qt::CopyAction | Qt::MoveAction; }

signals:
  // The shown rows changed (re-read, sorted, filtered, a row added or removed).
  void RowsRearranged();

private slots:
  void dataSetReset();
  void dataSetRowChanged(int row);
  void dataSetRowInserted(int row);
  void dataSetRowRemoved(int row);

private:
  void relayout(const std::function<void()>& change);  // a change of the shown rows
  void rebuild();        // order and filter from scratch, inside a model reset
  void computeOrder();   // m_order from the sort column
  void applyFilters();   // m_rows from m_order and the filters
  bool rowPasses(int sourceRow) const;
  bool identity() const { return m_sortColumn < 0 && m_filters.isEmpty(); }

  QPointer<TDataSet> m_dataSet;
  int m_rowCount = 0;      // rows the view sees
  int m_columnCount = 0;
  QVector<int> m_order;    // all source rows in sorted order (empty: data set order)
  QVector<int> m_rows;     // shown source rows (used when !identity())
  mutable QVector<int> m_viewOfSource;  // inverse of m_rows, built on demand
  mutable bool m_inverseValid = false;

  QHash<QString, QString> m_captions;     // by lower-case field name
  QHash<QString, QString> m_dateFormats;  // by lower-case field name
  QHash<QString, bool> m_moneyFields;     // by lower-case field name
  QString m_keyField;
  int m_sortColumn = -1;
  Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
  QHash<int, QString> m_filters;
  QVector<TField> m_fields;  // of the current opening
  QStringList m_lastFields;  // lower-case field names of the last opening
};
