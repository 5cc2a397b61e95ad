/*
 * Presents a data set's rows as a table with sortable, movable columns, a row of filter boxes and
 * a footer of summaries, and turns the same view into layout files, Excel sheets and printed
 * pages. TDataSetModel stands between the view and the data set, so a view row must pass through
 * SourceRow or ViewRow before it means a row of the data set. Column state lives in the header,
 * which loses it at a model reset: rememberColumns stores it by field name just before, and
 * restoreColumns puts it back just after. Settings that arrive before their fields wait in the
 * pending members. Filter boxes and footer labels are indexed by logical column and placed from
 * the header's geometry whenever it changes.
 */
#include "TGrid.h"

#include <QApplication>
#include <QFile>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPageLayout>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QSaveFile>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "DecimalRound.h"
#include "Errors.h"
#include "Log.h"
#include "SqlDialect.h"
#include "TXlsxWriter.h"

namespace {

const QString kLayoutSection = QStringLiteral("[Layout]");
// LoadColumnWidths ends its list at a wider value, while LoadLayout ignores just that value and
// keeps the rest of the file.
constexpr int kMaxWidth = 10000;  // wider is a damaged file

// Column states, summaries and the entries of a layout file are keyed through this, so "Price" and
// "price" share one entry. A lookup that skips it misses the stored state.
QString fieldKey(const QString& s) { return s.toLower(); }

// name=value lines of a small text file; the first line of a name wins.
// False when the file cannot be read.
bool readValues(const QString& path, QHash<QString, QString>& values, QStringList* lines = nullptr) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return false;
  const QStringList all = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
  for (QString line : all) {
    line.remove(QLatin1Char('\r'));
    if (lines) *lines << line;
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    // A line without "=" or with nothing before it has no name to store, but it has already gone
    // into lines. "0=120" gives the name "0" and the value "120".
    if (eq <= 0) continue;
    const QString name = line.left(eq);
    if (!values.contains(name)) values.insert(name, line.mid(eq + 1));
  }
  return true;
}

}  // namespace

// The horizontal header with the filter row under the captions.
class TGridFilterHeader : public QHeaderView {
public:
  explicit TGridFilterHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {
    setSectionsClickable(true);
    // Once columns can be dragged, logical and visual indexes differ. State is kept by logical
    // index or field name, and logicalIndex or visualIndex must translate where the order on
    // screen matters.
    setSectionsMovable(true);
    setHighlightSections(false);
    setSortIndicatorShown(true);
    // Section -1 means no sorting. The grid's constructor enables sorting later, and the view then
    // sorts at once by the indicator, so a real section here would sort the rows before anyone
    // asked.
    setSortIndicator(-1, Qt::AscendingOrder);
    setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    connect(this, &QHeaderView::sectionResized, this, [this] { PlaceEditors(); });
    connect(this, &QHeaderView::sectionMoved, this, [this] { PlaceEditors(); });
  }

  // Called with the logical column when the user types in a box. It is a plain callback and not a
  // signal, so the grid has to clear it by hand on destruction.
  std::function<void(int column, const QString& text)> FilterEdited;

  void SetFilterVisible(bool visible) {
    if (m_visible == visible) return;
    m_visible = visible;
    updateGeometries();
    PlaceEditors();
  }
  bool FilterVisible() const { return m_visible; }

  // Replaces the boxes with one per logical column, filled from texts. The caller passes the
  // model's current filters, so a filter in force stays visible in its new box.
  void RebuildEditors(int columns, const QHash<int, QString>& texts) {
    // Deleted later: this may run inside a box's own signal.
    for (QLineEdit* e : std::as_const(m_editors)) {
      e->hide();
      // The old box lives until the event loop runs again. Without its name a lookup by object
      // name finds only the new one.
      e->setObjectName(QString());
      e->deleteLater();
    }
    m_editors.clear();
    for (int c = 0; c < columns; ++c) {
      auto* e = new QLineEdit(this);
      e->setFrame(false);
      e->setText(texts.value(c));
      // textEdited fires for the user's typing and not for setText, so filling a box from code
      // does not set the filter a second time.
      connect(e, &QLineEdit::textEdited, this, [this, c](const QString& t) {
        if (FilterEdited) FilterEdited(c, t);
      });
      m_editors << e;
    }
    PlaceEditors();
  }

  QLineEdit* Editor(int column) const { return column >= 0 && column < m_editors.size() ? m_editors[column] : nullptr; }

  int EditorHeight() const { return fontMetrics().height() + 8; }

  QSize sizeHint() const override {
    QSize s = QHeaderView::sizeHint();
    if (m_visible) s.rheight() += EditorHeight();
    return s;
  }

  void PlaceEditors() {
    const int h = EditorHeight();
    // While the columns are changing, the boxes may still belong to the former set. All of them
    // stay hidden until their number matches the sections again.
    const bool fits = m_editors.size() == count();
    for (int c = 0; c < m_editors.size(); ++c) {
      QLineEdit* e = m_editors[c];
      if (!m_visible || !fits || isSectionHidden(c)) {
        e->hide();
        continue;
      }
      // The boxes stand in the strip below the captions, inset by one pixel. With a header 50 high
      // and h = 24, a section at 200 that is 100 wide gets a box at (201, 27) of 98 × 22. The
      // section position already includes horizontal scrolling.
      e->setGeometry(sectionViewportPosition(c) + 1, height() - h + 1, sectionSize(c) - 2, h - 2);
      e->show();
    }
  }

protected:
  void updateGeometries() override {
    // The bottom margin shortens the header's viewport, so captions are painted above the filter
    // row and not beneath the boxes. It must match the height sizeHint adds.
    setViewportMargins(0, 0, 0, m_visible ? EditorHeight() : 0);
    QHeaderView::updateGeometries();
    PlaceEditors();
  }

private:
  bool m_visible = false;
  QVector<QLineEdit*> m_editors;
};

namespace {

// The table view with uniform row heights and the filter header.
class TGridView : public QTableView {
public:
  using QTableView::QTableView;
  using QTableView::updateGeometries;
};

}  // namespace

// Builds the view, the header and the footer and ties them to the model. The order matters:
// setModel gives the view a new selection model, so the connections to selectionModel() have to
// come after it.
TGrid::TGrid(QWidget* parent) : QWidget(parent), m_model(new TDataSetModel(this)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  m_view = new TGridView(this);
  m_view->setObjectName(QStringLiteral("gridView"));
  m_header = new TGridFilterHeader(m_view);
  m_view->setHorizontalHeader(m_header);
  m_view->setModel(m_model);
  m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
  m_view->setSelectionMode(QAbstractItemView::SingleSelection);
  m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
  m_view->setWordWrap(false);
  m_view->setAlternatingRowColors(false);
  m_view->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  // One row height for all rows: the view never measures rows.
  QHeaderView* vertical = m_view->verticalHeader();
  vertical->setSectionResizeMode(QHeaderView::Fixed);
  vertical->setDefaultSectionSize(m_view->fontMetrics().height() + 6);
  vertical->hide();
  m_header->setSectionResizeMode(QHeaderView::Interactive);
  m_header->setMinimumSectionSize(8);
  m_header->setStretchLastSection(false);
  m_view->setSortingEnabled(true);  // a click on a caption sorts
  m_view->installEventFilter(this);
  layout->addWidget(m_view);

  m_footer = new QWidget(this);
  m_footer->setObjectName(QStringLiteral("gridFooter"));
  m_footer->setFixedHeight(m_view->fontMetrics().height() + 8);
  m_footer->setAutoFillBackground(true);
  m_footer->setBackgroundRole(QPalette::Button);
  m_footer->hide();
  // The labels are placed relative to the footer, so its own moves, resizes and first showing have
  // to reach placeBars through eventFilter.
  m_footer->installEventFilter(this);
  layout->addWidget(m_footer);

  m_header->FilterEdited = [this](int c, const QString& text) { m_model->SetFilter(c, text); };

  // The columns are read before the reset, while model and header still describe the old fields.
  // The view was connected to the model earlier, in setModel, and slots run in connection order,
  // so at modelReset the header already has its new sections when restoreColumns works on them.
  connect(m_model, &QAbstractItemModel::modelAboutToBeReset, this, [this] { rememberColumns(); });
  connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
    restoreColumns();
    updateFooter();
  });
  connect(m_model, &TDataSetModel::RowsRearranged, this, [this] { updateFooter(); });
  connect(m_model, &QAbstractItemModel::dataChanged, this, [this] { updateFooter(); });
  connect(m_header, &QHeaderView::sectionResized, this, [this] { placeBars(); });
  connect(m_header, &QHeaderView::sectionMoved, this, [this] { placeBars(); });
  connect(m_header, &QHeaderView::geometriesChanged, this, [this] { placeBars(); });
  // Scrolling shifts the sections without resizing or moving them, so neither of those signals
  // fires and both bars have to be placed again here.
  connect(m_view->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] {
    m_header->PlaceEditors();
    placeBars();
  });
  connect(m_view->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this](const QModelIndex& current) {
            // Listeners get the data set's row, not the view's, and -1 when no row is current.
            const int row = current.isValid() ? m_model->SourceRow(current.row()) : -1;
            // The data set follows the grid, as long as it has no pending change.
            TDataSet* ds = m_model->DataSet();
            if (row >= 0 && ds && ds->State() == TDataSetState::Browse) ds->MoveTo(row);
            emit CurrentRowChanged(row);
          });
  connect(m_view->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { emit SelectionChanged(); });
  connect(m_view, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
    if (index.isValid()) emit RowActivated(m_model->SourceRow(index.row()));
  });
}

TGrid::~TGrid() {
  // The children outlive this object's own part of the destruction: nothing
  // of theirs may call back into it.
  m_view->removeEventFilter(this);
  m_footer->removeEventFilter(this);
  disconnect(m_header, nullptr, this, nullptr);
  disconnect(m_view, nullptr, this, nullptr);
  disconnect(m_view->horizontalScrollBar(), nullptr, this, nullptr);
  disconnect(m_view->selectionModel(), nullptr, this, nullptr);
  disconnect(m_model, nullptr, this, nullptr);
  // disconnect does not reach this callback, because it is a std::function and not a connection.
  m_header->FilterEdited = nullptr;
}

void TGrid::SetDataSet(TDataSet* dataSet) { m_model->SetDataSet(dataSet); }

// ---------------------------------------------------------------- columns

void TGrid::SetCaption(const QString& field, const QString& caption) { m_model->SetCaption(field, caption); }

// The header reports size 0 for a hidden section, so the width such a column had comes from
// m_hiddenWidths. Saving, remembering and exporting go through here to avoid storing that zero.
int TGrid::sectionWidth(int c) const {
  if (m_header->isSectionHidden(c)) return m_hiddenWidths.value(c, m_header->defaultSectionSize());
  return m_header->sectionSize(c);
}

void TGrid::SetColumnVisible(const QString& field, bool visible) {
  const int c = column(field);
  if (c < 0) {
    // The field is not in the present columns, so the wish is kept by name and restoreColumns
    // applies it when the field appears.
    m_columnStates[fieldKey(field)].visible = visible;
    return;
  }
  if (visible == !m_header->isSectionHidden(c)) return;
  if (!visible) {
    // The width has to be read before hideSection, since afterwards the header would answer 0.
    m_hiddenWidths.insert(c, m_header->sectionSize(c));
    m_header->hideSection(c);
  } else {
    m_header->showSection(c);
    m_header->resizeSection(c, m_hiddenWidths.value(c, m_header->defaultSectionSize()));
    m_hiddenWidths.remove(c);
  }
  updateBars();
}

bool TGrid::IsColumnVisible(const QString& field) const {
  const int c = column(field);
  return c >= 0 && !m_header->isSectionHidden(c);
}

// Widths of zero or less are ignored. A hidden column stays hidden and only its remembered width
// changes, which SetColumnVisible uses when the column is shown again.
void TGrid::SetColumnWidth(const QString& field, int width) {
  const int c = column(field);
  if (width <= 0) return;
  if (c < 0) {
    m_columnStates[fieldKey(field)].width = width;  // applied when the data set brings the field
    return;
  }
  if (m_header->isSectionHidden(c)) m_hiddenWidths.insert(c, width);
  else m_header->resizeSection(c, width);
}

int TGrid::ColumnWidth(const QString& field) const {
  const int c = column(field);
  return c < 0 ? -1 : sectionWidth(c);
}

// The position is a visual index that counts hidden columns too, and values outside the range go
// to the nearest end. A field that was found means there is at least one column, so the clamp
// range is valid.
void TGrid::SetColumnPosition(const QString& field, int position) {
  const int c = column(field);
  if (c < 0) return;
  position = std::clamp(position, 0, ColumnCount() - 1);
  m_header->moveSection(m_header->visualIndex(c), position);
}

int TGrid::ColumnPosition(const QString& field) const {
  const int c = column(field);
  return c < 0 ? -1 : m_header->visualIndex(c);
}

QStringList TGrid::VisibleFields() const {
  QStringList fields;
  for (int v = 0; v < ColumnCount(); ++v) {
    const int c = m_header->logicalIndex(v);
    if (!m_header->isSectionHidden(c)) fields << ColumnField(c);
  }
  return fields;
}

// Moves the listed fields to the front in the given order; unlisted ones keep their relative order
// behind them. With columns A B C D and the list D, X, B, D moves to 0 (D A B C), the unknown X
// takes no place, and B moves to 1 (D B A C).
void TGrid::applyOrder(const QStringList& fieldsInOrder) {
  int target = 0;
  for (const QString& f : fieldsInOrder) {
    const int c = column(f);
    if (c < 0) continue;
    const int from = m_header->visualIndex(c);
    if (from != target) m_header->moveSection(from, target);
    ++target;
  }
}

// The header loses hidden and moved sections when the data set brings other
// fields; the grid keeps widths and visibility by field name, and the order
// of the columns per set of fields, and puts them back.
QString TGrid::fieldsSignature() const {
  // Taken in logical order, so dragging columns does not change the signature and the order stored
  // under it can be found again.
  QStringList fields;
  for (int c = 0; c < ColumnCount(); ++c) fields << fieldKey(ColumnField(c));
  return fields.join(QLatin1Char('\n'));
}

void TGrid::rememberColumns() {
  // With no columns there is nothing to learn, and storing would only add an empty order under an
  // empty signature.
  if (ColumnCount() == 0) return;
  QStringList order;
  for (int v = 0; v < ColumnCount(); ++v) {
    const int c = m_header->logicalIndex(v);
    order << ColumnField(c);
    ColumnState s;
    s.visible = !m_header->isSectionHidden(c);
    s.width = sectionWidth(c);
    m_columnStates.insert(fieldKey(ColumnField(c)), s);
  }
  m_orders.insert(fieldsSignature(), order);
}

// Puts the stored layout back after a reset. If the fields are the same as last time, the header's
// sections are left alone and only the sort indicator and the bars are brought up to date.
void TGrid::restoreColumns() {
  if (ColumnCount() == 0) {
    // A closed data set: the header has dropped its sections, so the layout
    // is put back at the next opening; the filter boxes and footer cells wait.
    m_lastSignature.clear();
    m_header->PlaceEditors();
    return;
  }
  const QString signature = fieldsSignature();
  const bool same = signature == m_lastSignature;
  m_lastSignature = signature;
  if (!same) {
    // These widths are keyed by column number, and the numbers now belong to other fields.
    m_hiddenWidths.clear();
    for (int c = 0; c < ColumnCount(); ++c) {
      const auto it = m_columnStates.constFind(fieldKey(ColumnField(c)));
      const bool visible = it == m_columnStates.constEnd() || it->visible;
      const int width = it != m_columnStates.constEnd() && it->width > 0 ? it->width : -1;
      if (width > 0) m_header->resizeSection(c, width);
      if (!visible) {
        m_hiddenWidths.insert(c, width > 0 ? width : m_header->defaultSectionSize());
        m_header->hideSection(c);
      } else if (m_header->isSectionHidden(c)) {
        m_header->showSection(c);
      }
    }
    const auto known = m_orders.constFind(signature);
    // The order last seen with exactly these fields comes first; otherwise the order read by
    // LoadLayout is used.
    applyOrder(known != m_orders.constEnd() ? *known : m_pendingOrder);
    // These come after the states by field name, so widths from LoadColumnWidths override them.
    applyPendingWidths();
    if (!m_pendingSortField.isEmpty() && column(m_pendingSortField) >= 0) {
      // SortBy takes the name by reference, so it gets a copy that clearing the member cannot
      // empty. A pending field that is not among these columns goes on waiting.
      const QString field = m_pendingSortField;
      m_pendingSortField.clear();
      SortBy(field, m_pendingSortOrder);
    }
  }
  // The model keeps its sorting across a re-read; the indicator only follows.
  const int sortColumn = m_model->SortColumn();
  if (m_header->sortIndicatorSection() != sortColumn ||
      (sortColumn >= 0 && m_header->sortIndicatorOrder() != m_model->SortOrder())) {
    // The view sorts the model whenever the indicator changes. Here the model already has the
    // right order, so the signal is held back and the header is repainted by hand.
    const QSignalBlocker block(m_header);
    m_header->setSortIndicator(sortColumn, m_model->SortOrder());
    m_header->viewport()->update();
  }
  // Boxes are kept when the fields have not changed, so a re-read does not take away a box the
  // user is typing in. m_barsSignature, unlike m_lastSignature, survives closing the data set, so
  // reopening the same fields reuses them as well.
  if (signature != m_barsSignature || m_footerLabels.size() != ColumnCount()) {
    m_barsSignature = signature;
    rebuildBars();
  } else {
    updateBars();
  }
}

// Assigns widths by logical column number, not by field name. Widths beyond the last column are
// dropped, and the list is emptied so that it applies only once.
void TGrid::applyPendingWidths() {
  if (m_pendingWidths.isEmpty() || ColumnCount() == 0) return;
  for (int c = 0; c < ColumnCount() && c < m_pendingWidths.size(); ++c) {
    if (m_header->isSectionHidden(c)) m_hiddenWidths.insert(c, m_pendingWidths[c]);
    else m_header->resizeSection(c, m_pendingWidths[c]);
  }
  m_pendingWidths.clear();
}

// ---------------------------------------------------------------- sorting and filters

void TGrid::SortBy(const QString& field, Qt::SortOrder order) {
  // An empty or unknown field gives -1, which removes the sorting.
  const int c = field.isEmpty() ? -1 : column(field);
  m_header->setSortIndicator(c, order);  // the view sorts the model on this signal
  // The header signals only a change of its indicator. If the indicator already stood at this
  // column and order, the model has to be sorted directly.
  if (m_model->SortColumn() != c || m_model->SortOrder() != order) m_model->sort(c, order);
}

QString TGrid::SortField() const { return m_model->SortColumn() < 0 ? QString() : ColumnField(m_model->SortColumn()); }

void TGrid::SetFilterRowVisible(bool visible) {
  m_header->SetFilterVisible(visible);
  // The view gives the header its height from sizeHint, which has just changed, so it has to lay
  // itself out again. The cast holds because the constructor creates m_view as a TGridView.
  static_cast<TGridView*>(m_view)->updateGeometries();
}

bool TGrid::FilterRowVisible() const { return m_header->FilterVisible(); }

void TGrid::SetFilterText(const QString& field, const QString& text) {
  const int c = column(field);
  if (c < 0) return;
  if (QLineEdit* e = m_header->Editor(c)) e->setText(text);
  // Setting the box's text from code does not report an edit, so the model is told separately.
  // This also works when the column has no box.
  m_model->SetFilter(c, text);
}

QString TGrid::FilterText(const QString& field) const { return m_model->Filter(column(field)); }

void TGrid::ClearFilters() {
  for (int c = 0; c < ColumnCount(); ++c)
    if (QLineEdit* e = m_header->Editor(c)) e->clear();
  m_model->ClearFilters();
}

// ---------------------------------------------------------------- footer

void TGrid::SetSummary(const QString& field, TSummaryKind kind) {
  // Summaries are kept by field name and may be set before the data set brings the field.
  if (kind == TSummaryKind::None) m_summaries.remove(fieldKey(field));
  else m_summaries.insert(fieldKey(field), kind);
  updateBars();
}

TGrid::TSummaryKind TGrid::Summary(const QString& field) const {
  return m_summaries.value(fieldKey(field), TSummaryKind::None);
}

// Gives the text for both the footer on screen and the last printed row. An unknown field or one
// without a summary gives an empty text. Rows counts the model's present rows, whatever the
// column.
QString TGrid::FooterText(const QString& field) const {
  const int c = column(field);
  if (c < 0) return {};
  switch (Summary(field)) {
    case TSummaryKind::Sum: {
      const double sum = m_model->Sum(c);
      return m_model->IsMoneyColumn(c) ? TDataSetModel::FormatMoney(sum) : TDataSetModel::FormatNumber(sum);
    }
    case TSummaryKind::Count:
      return QString::number(m_model->Count(c));
    case TSummaryKind::Rows:
      return QString::number(m_model->rowCount());
    default:
      return {};
  }
}

void TGrid::rebuildBars() {
  // Filter boxes, one per column.
  QHash<int, QString> texts;
  for (int c = 0; c < ColumnCount(); ++c) texts.insert(c, m_model->Filter(c));
  m_header->RebuildEditors(ColumnCount(), texts);
  for (int c = 0; c < ColumnCount(); ++c)
    if (QLineEdit* e = m_header->Editor(c)) e->setObjectName(QStringLiteral("filter_") + ColumnField(c));
  // Footer cells.
  for (QLabel* label : std::as_const(m_footerLabels)) {
    label->hide();
    label->setObjectName(QString());
    label->deleteLater();
  }
  m_footerLabels.clear();
  for (int c = 0; c < ColumnCount(); ++c) {
    auto* label = new QLabel(m_footer);
    label->setObjectName(QStringLiteral("footer_") + ColumnField(c));
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setIndent(4);
    m_footerLabels << label;
  }
  updateBars();
}

// Shows the footer only when one of the present columns has a summary; a summary for an absent
// field does not bring it up. Visibility has to be set before placeBars, which does nothing while
// the footer is hidden.
void TGrid::updateBars() {
  bool any = false;
  for (int c = 0; c < ColumnCount(); ++c)
    if (Summary(ColumnField(c)) != TSummaryKind::None) any = true;
  m_footer->setVisible(any);
  m_header->PlaceEditors();
  updateFooter();
  placeBars();
}

void TGrid::updateFooter() {
  // Model signals can arrive before rebuildBars has matched the labels to new columns, and
  // indexing by column would then run past the list.
  if (m_footerLabels.size() != ColumnCount()) return;
  for (int c = 0; c < ColumnCount(); ++c) m_footerLabels[c]->setText(FooterText(ColumnField(c)));
}

void TGrid::placeBars() {
  // isVisible is also false while the window itself is not shown. The footer's Show event calls
  // this again through eventFilter, so the labels get their places then.
  if (m_footerLabels.size() != ColumnCount() || !m_footer->isVisible()) return;
  // Converts the view's viewport into footer coordinates, so a label lines up with its column
  // despite the view's frame. If the viewport starts at x = 1 and the footer at 0, a section at
  // 120 puts its label at 121.
  const QPoint origin = m_view->viewport()->mapTo(this, QPoint(0, 0)) - m_footer->pos();
  for (int c = 0; c < ColumnCount(); ++c) {
    QLabel* label = m_footerLabels[c];
    if (m_header->isSectionHidden(c)) {
      label->hide();
      continue;
    }
    label->setGeometry(origin.x() + m_header->sectionViewportPosition(c), 0, m_header->sectionSize(c),
                       m_footer->height());
    label->show();
  }
}

void TGrid::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  placeBars();
}

// ---------------------------------------------------------------- rows and selection

void TGrid::SetMultiSelect(bool multi) {
  m_multiSelect = multi;
  m_view->setSelectionMode(multi ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
}

int TGrid::CurrentRow() const {
  const QModelIndex i = m_view->currentIndex();
  return i.isValid() ? m_model->SourceRow(i.row()) : -1;
}

QVariant TGrid::CurrentKey() const {
  const QModelIndex i = m_view->currentIndex();
  return i.isValid() ? m_model->Key(i.row()) : QVariant();
}

// Takes a row of the data set. When the model does not show that row, the result is false and the
// selection stays as it was.
bool TGrid::SetCurrentRow(int row) {
  const int v = m_model->ViewRow(row);
  if (v < 0) return false;
  // Looks for the leftmost visible column, because the view does not scroll to a cell in a hidden
  // one.
  int c = m_header->logicalIndex(0);
  for (int k = 0; k < ColumnCount(); ++k)
    if (!m_header->isSectionHidden(m_header->logicalIndex(k))) {
      c = m_header->logicalIndex(k);
      break;
    }
  const QModelIndex index = m_model->index(v, std::max(c, 0));
  m_view->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  m_view->scrollTo(index);
  return true;
}

// Searches the data set's rows in order and takes the first equal key. A match the model does not
// show also gives false, through SetCurrentRow.
bool TGrid::LocateKey(const QVariant& key) {
  const int keyColumn = m_model->KeyColumn();
  TDataSet* ds = m_model->DataSet();
  if (!ds || keyColumn < 0) return false;
  for (int r = 0; r < ds->RecordCount(); ++r)
    if (ds->ValueAt(r, keyColumn) == key) return SetCurrentRow(r);
  return false;
}

QVector<int> TGrid::SelectedRows() const {
  QModelIndexList indexes = m_view->selectionModel()->selectedRows();
  // selectedRows does not promise an order, so the rows are sorted as they stand on screen. The
  // numbers returned are data set rows and need not ascend: view rows 0 and 2 over source rows 7
  // and 3 give 7, 3.
  std::sort(indexes.begin(), indexes.end(), [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
  QVector<int> rows;
  for (const QModelIndex& i : indexes) rows << m_model->SourceRow(i.row());
  return rows;
}

QVariantList TGrid::SelectedKeys() const {
  QVariantList keys;
  const int keyColumn = m_model->KeyColumn();
  for (int row : SelectedRows()) keys << m_model->DataSet()->ValueAt(row, keyColumn);
  return keys;
}

void TGrid::SelectRows(const QVector<int>& rows) {
  QItemSelection selection;
  for (int r : rows) {
    const int v = m_model->ViewRow(r);
    if (v >= 0) selection.select(m_model->index(v, 0), m_model->index(v, std::max(0, ColumnCount() - 1)));
    // In single selection only the first entry counts, even if the model does not show it.
    if (!m_multiSelect) break;
  }
  m_view->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  // Making the first row current must not replace the selection just made, hence NoUpdate. The
  // change of current row still makes the data set follow.
  if (!rows.isEmpty() && m_model->ViewRow(rows.first()) >= 0)
    m_view->selectionModel()->setCurrentIndex(m_model->index(m_model->ViewRow(rows.first()), 0),
                                              QItemSelectionModel::NoUpdate);
}

void TGrid::SetRowsDraggable(bool draggable) {
  m_view->setDragEnabled(draggable);
  m_view->setDragDropMode(draggable ? QAbstractItemView::DragOnly : QAbstractItemView::NoDragDrop);
  m_view->setDefaultDropAction(Qt::CopyAction);
}

bool TGrid::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_footer &&
      (event->type() == QEvent::Resize || event->type() == QEvent::Move || event->type() == QEvent::Show))
    placeBars();
  if (watched == m_view && event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    // With a current row, Enter opens it and the event ends here. Without one the key passes on to
    // the view.
    if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && m_view->currentIndex().isValid()) {
      emit RowActivated(m_model->SourceRow(m_view->currentIndex().row()));
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

// ---------------------------------------------------------------- layout files

QString TGrid::LayoutFile(const QString& folder, const QString& name) {
  // The name is ours (a grid's name), never data; keep it one plain file name all the same.
  QString safe = name;
  // Keeps the result inside folder: "a/b" becomes "a_b.ini", a leading dot as in "..\x" becomes
  // "_.._x.ini", and an empty name becomes "_.ini".
  safe.replace(QLatin1Char('/'), QLatin1Char('_')).replace(QLatin1Char('\\'), QLatin1Char('_'));
  if (safe.isEmpty() || safe.startsWith(QLatin1Char('.'))) safe.prepend(QLatin1Char('_'));
  return folder + QLatin1Char('/') + safe + QStringLiteral(".ini");
}

// QSaveFile replaces the target only at commit, so a write that fails leaves the former file as it
// was. A failure in opening, writing or committing is thrown as TFileError.
void TGrid::writeFile(const QString& path, const QByteArray& bytes) const {
  QSaveFile f(path);
  if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit())
    throw TFileError(QStringLiteral("Не удалось записать файл ") + path);
}

void TGrid::SaveColumnWidths(const QString& path) const {
  QByteArray out;
  for (int c = 0; c < ColumnCount(); ++c) out += QByteArray::number(c) + '=' + QByteArray::number(sectionWidth(c)) + "\r\n";
  writeFile(path, out);
}

bool TGrid::LoadColumnWidths(const QString& path) {
  QHash<QString, QString> values;
  // An unreadable file leaves the widths already waiting untouched. A readable one gives true even
  // when it holds no usable width.
  if (!readValues(path, values)) return false;
  // Column after column; the first missing or unusable width ends the list.
  m_pendingWidths.clear();
  // With 0=80, 1=120 and 3=50 the list ends at the missing 2, giving 80 and 120, and column 3
  // keeps its width.
  for (int c = 0;; ++c) {
    bool ok = false;
    const int width = values.value(QString::number(c)).trimmed().toInt(&ok);
    if (!ok || width <= 0 || width > kMaxWidth) break;
    m_pendingWidths << width;
  }
  applyPendingWidths();  // at once, or when the data set brings its fields
  return true;
}

// Writes one section per column in visual order, hidden ones included with their remembered width.
// The sort lines appear only when the model is sorted, and LoadLayout takes their absence as no
// sorting.
void TGrid::SaveLayout(const QString& path) const {
  QByteArray out = kLayoutSection.toUtf8() + "\r\n";
  if (m_model->SortColumn() >= 0) {
    out += "Sort=" + ColumnField(m_model->SortColumn()).toUtf8() + "\r\n";
    out += QByteArray("SortOrder=") + (m_model->SortOrder() == Qt::AscendingOrder ? "asc" : "desc") + "\r\n";
  }
  for (int v = 0; v < ColumnCount(); ++v) {
    const int c = m_header->logicalIndex(v);
    out += "\r\n[" + ColumnField(c).toUtf8() + "]\r\n";
    out += "Position=" + QByteArray::number(v) + "\r\n";
    out += "Width=" + QByteArray::number(sectionWidth(c)) + "\r\n";
    out += QByteArray("Visible=") + (m_header->isSectionHidden(c) ? "0" : "1") + "\r\n";
  }
  writeFile(path, out);
}

// Only widens columns. Hidden ones are skipped, because their size of 0 would always look too
// narrow.
void TGrid::FitColumnsToCaptions() {
  for (int c = 0; c < m_header->count(); ++c) {
    if (m_header->isSectionHidden(c)) continue;
    const int hint = m_header->sectionSizeHint(c);
    if (m_header->sectionSize(c) < hint) m_header->resizeSection(c, hint);
  }
}

bool TGrid::LoadLayout(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return false;
  const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
  // The value -1 means the file did not say, and that part of the column is then left as it is.
  struct Entry {
    int position = -1;
    int width = -1;
    int visible = -1;
  };
  QString section;
  bool isLayout = false;
  QString sortField, sortOrder;
  QHash<QString, Entry> entries;  // by lower-case field name
  QStringList order;              // fields as listed
  for (QString line : lines) {
    line = line.trimmed();
    if (line.isEmpty() || line.startsWith(QLatin1Char(';'))) continue;
    if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
      section = line.mid(1, line.size() - 2);
      // The file counts as a layout only when [Layout] comes before any field's section. Of
      // repeated sections for one field only the first is listed, though later values still go
      // into the same entry.
      if (line == kLayoutSection && !isLayout && entries.isEmpty()) isLayout = true;
      else if (!entries.contains(fieldKey(section))) {
        entries.insert(fieldKey(section), Entry());
        order << section;
      }
      continue;
    }
    if (!isLayout) return false;  // not a stored layout: leave the grid as it is
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    if (eq <= 0) continue;
    const QString name = line.left(eq).trimmed();
    const QString value = line.mid(eq + 1).trimmed();
    if (section == kLayoutSection.mid(1, kLayoutSection.size() - 2)) {
      if (name == QLatin1String("Sort")) sortField = value;
      else if (name == QLatin1String("SortOrder")) sortOrder = value;
      continue;
    }
    Entry& e = entries[fieldKey(section)];
    bool ok = false;
    const int n = value.toInt(&ok);
    if (!ok) continue;
    if (name == QLatin1String("Position")) e.position = n;
    else if (name == QLatin1String("Width") && n > 0 && n <= kMaxWidth) e.width = n;
    else if (name == QLatin1String("Visible")) e.visible = n != 0 ? 1 : 0;
  }
  if (!isLayout) return false;

  // Widths and visibility by field name, kept for fields the data set does
  // not have yet; the order and the sorting likewise.
  QVector<QPair<int, QString>> positioned;
  for (const QString& field : order) {
    const Entry e = entries.value(fieldKey(field));
    ColumnState& state = m_columnStates[fieldKey(field)];
    if (e.width > 0) state.width = e.width;
    if (e.visible >= 0) state.visible = e.visible == 1;
    if (column(field) >= 0) {
      // The width goes before the visibility. A column about to be shown then appears at the new
      // width, and one about to be hidden remembers it.
      if (e.width > 0) SetColumnWidth(field, e.width);
      if (e.visible >= 0) SetColumnVisible(field, e.visible == 1);
    }
    if (e.position >= 0) positioned << qMakePair(e.position, field);
  }
  // Equal positions keep the file's order: A=2, B=0, C=2 gives B, A, C. Fields without a usable
  // position are not listed, so applyOrder leaves them behind the others.
  std::stable_sort(positioned.begin(), positioned.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  m_pendingOrder.clear();
  for (const auto& p : positioned) m_pendingOrder << p.second;
  applyOrder(m_pendingOrder);
  const Qt::SortOrder so = sortOrder == QLatin1String("desc") ? Qt::DescendingOrder : Qt::AscendingOrder;
  // Without columns the sorting waits for restoreColumns. If there are columns but the sort field
  // is not one of them, the present sorting stays.
  if (ColumnCount() == 0) {
    m_pendingSortField = sortField;
    m_pendingSortOrder = so;
  } else if (sortField.isEmpty() || column(sortField) >= 0) {
    SortBy(sortField, so);
  }
  return true;
}

// ---------------------------------------------------------------- export

namespace {
// An Excel number format for a Qt date format: months "MM" and minutes "mm"
// are both "mm" there (Excel tells them by their neighbours), hours "hh".
QString excelDateFormat(const QString& qtFormat) {
  // "dd.MM.yyyy HH:mm" becomes "dd.mm.yyyy hh:mm".
  QString out;
  for (const QChar c : qtFormat) {
    if (c == QLatin1Char('M')) out += QLatin1Char('m');
    else if (c == QLatin1Char('H')) out += QLatin1Char('h');
    else if (c == QLatin1Char('A') || c == QLatin1Char('a')) out += QStringLiteral("AM/PM");
    else out += c;
  }
  return out;
}

// The Qt date format a shown text is written in, or "" when it is no date.
QString shownDateFormat(const QString& text) {
  static const QString formats[] = {QStringLiteral("dd.MM.yyyy HH:mm:ss"), QStringLiteral("dd.MM.yyyy HH:mm"),
                                    QStringLiteral("dd.MM.yyyy")};
  // fromString needs the whole text to fit, so "05.03.2024" matches only the last format and
  // "05.03.2024 14:30" only the second.
  for (const QString& f : formats)
    if (QDateTime::fromString(text.trimmed(), f).isValid()) return f;
  return {};
}

// Reaches the delegate's own reading of a cell (what it paints), which it
// keeps protected.
struct TDelegateAccess : QStyledItemDelegate {
  using QStyledItemDelegate::initStyleOption;
};
}  // namespace

QString TGrid::shownText(int row, int column) const {
  const QModelIndex index = m_model->index(row, column);
  // A window may install its own delegate for a column. initStyleOption is virtual, so the call
  // through the member pointer reaches that delegate's override and returns the text it would
  // paint. Any other kind of delegate falls back to the model's text.
  auto* delegate = qobject_cast<QStyledItemDelegate*>(m_view->itemDelegateForIndex(index));
  if (!delegate) return m_model->Text(row, column);
  QStyleOptionViewItem option;
  (delegate->*(&TDelegateAccess::initStyleOption))(&option, index);
  return option.text;
}

void TGrid::ExportToExcel(const QString& path, const QString& sheetName) const {
  QVector<int> columns;
  for (int v = 0; v < ColumnCount(); ++v) {
    const int c = m_header->logicalIndex(v);
    if (!m_header->isSectionHidden(c)) columns << c;
  }
  TXlsxWriter w(path);
  w.AddSheet(sheetName);
  for (int k = 0; k < columns.size(); ++k) {
    w.WriteHeader(0, k, m_model->Caption(columns[k]));
    // A column 140 pixels wide gets 20, and one of 35 would get 5 and is raised to 8.
    w.SetColumnWidth(k, std::max(8.0, sectionWidth(columns[k]) / 7.0));
  }
  // Each cell as the grid shows it, typed: numbers and dates as such, in the
  // form the grid shows them (a date's time is kept even where only the day
  // is shown); a text a window shows otherwise (a date kept as text) as shown.
  for (int r = 0; r < RowCount(); ++r) {
    for (int k = 0; k < columns.size(); ++k) {
      const int c = columns[k];
      const QVariant v = m_model->Value(r, c);
      if (!v.isValid() || v.isNull()) continue;
      // Dates are tried before the field's kind, so a value the model can read as a date is
      // written as one whatever kind the field has.
      if (const QDateTime dt = m_model->DateValue(v, c); dt.isValid()) {
        QString format = m_model->DateFormat(c);
        if (format.isEmpty())
          format = dt.date() == QDate(1899, 12, 30) ? QStringLiteral("HH:mm") : QStringLiteral("dd.MM.yyyy");
        w.WriteDate(r + 1, k, dt, excelDateFormat(format));
        continue;
      }
      switch (m_model->FieldKind(c)) {
        case TFieldKind::Blob:
          break;
        case TFieldKind::Boolean:
          w.WriteValue(r + 1, k, v.toBool());
          break;
        case TFieldKind::Money:
        case TFieldKind::Float:
        case TFieldKind::Integer:
          // Money goes out in whole kopecks, as the grid shows it.
          if (m_model->IsMoneyColumn(c)) w.WriteNumber(r + 1, k, DecimalRound::MoneyHundredths(v.toDouble()), QStringLiteral("#,##0.00"));
          else w.WriteValue(r + 1, k, v);
          break;
        default: {
          if (v.typeId() != QMetaType::QString) {
            if (m_model->IsMoneyColumn(c) && v.canConvert<double>())
              w.WriteNumber(r + 1, k, DecimalRound::MoneyHundredths(v.toDouble()), QStringLiteral("#,##0.00"));
            else
              w.WriteValue(r + 1, k, v);
            break;
          }
          const QString text = m_model->Text(r, c);
          const QString shown = shownText(r, c);
          // Text that is shown unchanged stays text, so a code such as "00123" keeps its zeros.
          if (shown == text) {
            w.WriteString(r + 1, k, text);
            break;
          }
          const QString format = shownDateFormat(shown);
          // The format comes from the shown text but the value from the stored one. "2024-03-05
          // 14:30:00" shown as "05.03.2024" therefore keeps its 14:30 in the cell. If either step
          // fails, the shown text is written.
          const QDateTime dt = format.isEmpty() ? QDateTime() : SqlDialect::ParseDateTime(v.toString());
          if (dt.isValid()) w.WriteDate(r + 1, k, dt, excelDateFormat(format));
          else w.WriteString(r + 1, k, shown);
        }
      }
    }
  }
  w.Close();
}

// ---------------------------------------------------------------- printing

void TGrid::Print(QPrinter* printer, const QString& title) const {
  QVector<int> columns;
  int totalWidth = 0;
  for (int v = 0; v < ColumnCount(); ++v) {
    const int c = m_header->logicalIndex(v);
    if (m_header->isSectionHidden(c)) continue;
    columns << c;
    totalWidth += sectionWidth(c);
  }
  QPainter painter;
  if (!painter.begin(printer)) throw TFileError(QStringLiteral("Не удалось начать печать"));
  const QRect page = printer->pageLayout().paintRectPixels(printer->resolution());
  // The painter's origin is the corner of the printable area, so the rectangle starts at 0,0 and
  // the margins are not added again.
  const QRect area(0, 0, page.width(), page.height());
  QFont font(QStringLiteral("DejaVu Sans"), 9);
  painter.setFont(font);
  // Measured for the printer; screen metrics would give rows far too low at its resolution.
  const QFontMetrics fm(font, printer);
  const int rowHeight = fm.height() * 3 / 2;
  const int pad = fm.averageCharWidth() / 2 + 1;

  // Screen widths scaled to the page.
  QVector<int> widths;
  // Columns shrink or grow to fill the page: with 800 pixels on screen and 4000 on paper a column
  // of 100 gets 500. Rounding down keeps the sum within the page, apart from the minimum of 1.
  const double scale = totalWidth > 0 ? double(area.width()) / totalWidth : 1;
  for (int c : columns) widths << std::max(1, int(sectionWidth(c) * scale));

  const bool hasFooter = std::any_of(columns.begin(), columns.end(),
                                     [this](int c) { return Summary(ColumnField(c)) != TSummaryKind::None; });
  const int titleHeight = title.isEmpty() ? 0 : rowHeight * 2;
  const int pageNumberHeight = rowHeight;
  // Room is taken off for the captions, the page number and, on the first page, the title. With a
  // height of 1000 and rows of 40 the first page holds (1000 - 80 - 40 - 40) / 40 = 21 rows and
  // later ones 23. The minimum of 1 makes sure the page count ends.
  auto rowsOnPage = [&](bool first) {
    return std::max(1, (area.height() - (first ? titleHeight : 0) - rowHeight - pageNumberHeight) / rowHeight);
  };
  // The summary counts as one more row, so it can fall on a page of its own.
  const int totalRows = RowCount() + (hasFooter ? 1 : 0);
  int pages = 1;
  // For 50 rows with 21 on the first page and 23 on the others, 29 and then 6 are left, which
  // makes 3 pages.
  for (int left = totalRows - rowsOnPage(true); left > 0; left -= rowsOnPage(false)) ++pages;

  auto drawRow = [&](int y, const QStringList& texts, const QVector<Qt::Alignment>& aligns, bool shade) {
    int x = 0;
    for (int k = 0; k < widths.size(); ++k) {
      const QRect cell(x, y, widths[k], rowHeight);
      if (shade) painter.fillRect(cell, QColor(230, 230, 230));
      painter.drawRect(cell);
      painter.drawText(cell.adjusted(pad, 0, -pad, 0), int(aligns[k] | Qt::AlignVCenter),
                       fm.elidedText(texts[k], Qt::ElideRight, cell.width() - 2 * pad));
      x += widths[k];
    }
  };
  QStringList captions;
  QVector<Qt::Alignment> left, aligns;
  for (int c : columns) {
    captions << m_model->Caption(c);
    left << Qt::AlignLeft;
    const TFieldKind k = m_model->FieldKind(c);
    aligns << ((k == TFieldKind::Integer || k == TFieldKind::Float || k == TFieldKind::Money) ? Qt::AlignRight
                                                                                            : Qt::AlignLeft);
  }

  int row = 0;
  for (int p = 1; p <= pages; ++p) {
    if (p > 1) printer->newPage();
    int y = 0;
    if (p == 1 && !title.isEmpty()) {
      QFont bold = font;
      bold.setBold(true);
      bold.setPointSize(12);
      painter.setFont(bold);
      painter.drawText(QRect(0, 0, area.width(), titleHeight), Qt::AlignLeft | Qt::AlignVCenter, title);
      painter.setFont(font);
      y = titleHeight;
    }
    QFont bold = font;
    bold.setBold(true);
    painter.setFont(bold);
    drawRow(y, captions, left, true);
    painter.setFont(font);
    y += rowHeight;
    const int n = rowsOnPage(p == 1);
    // row runs on across the pages, and each page takes as many rows as the count above assumed,
    // so "из" shows the true total. The row at index RowCount() is the summary.
    for (int k = 0; k < n && row < totalRows; ++k, ++row, y += rowHeight) {
      QStringList texts;
      if (row < RowCount()) {
        for (int c : columns) texts << m_model->Text(row, c);
        drawRow(y, texts, aligns, false);
      } else {
        for (int c : columns) texts << FooterText(ColumnField(c));
        painter.setFont(bold);
        drawRow(y, texts, aligns, true);
        painter.setFont(font);
      }
    }
    painter.drawText(QRect(0, area.height() - pageNumberHeight, area.width(), pageNumberHeight),
                     Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("Страница %1 из %2").arg(p).arg(pages));
  }
  painter.end();
}

void TGrid::PrintToPdf(const QString& path, const QString& title) const {
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(path);
  printer.setPageSize(m_pageSize);
  printer.setPageMargins(m_pageMargins, QPageLayout::Millimeter);
  // Print ends the painter, which completes the file, so its existence can be checked only
  // afterwards.
  Print(&printer, title);
  if (!QFile::exists(path)) throw TFileError(QStringLiteral("Не удалось записать файл ") + path);
}

// Used by PrintToPdf and PrintPreview. A printer handed straight to Print keeps its own page
// settings.
void TGrid::SetPageLayout(const QPageSize& size, const QMarginsF& marginsMm) {
  m_pageSize = size;
  m_pageMargins = marginsMm;
}

void TGrid::PrintPreview(const QString& title) {
  QPrinter printer(QPrinter::HighResolution);
  printer.setPageSize(m_pageSize);
  printer.setPageMargins(m_pageMargins, QPageLayout::Millimeter);
  QPrintPreviewDialog dialog(&printer, this);
  dialog.setWindowTitle(title.isEmpty() ? QStringLiteral("Предварительный просмотр") : title);
  // The dialog asks again whenever its page settings change, so Print works out rows and pages
  // anew for the printer it is given.
  connect(&dialog, &QPrintPreviewDialog::paintRequested, this, [this, title](QPrinter* p) {
    // The exception is caught here because it must not travel through Qt's signal delivery and
    // event loop.
    try {
      Print(p, title);
    } catch (const TAppError& e) {
      // The preview stays empty; the reason goes to the log.
      Log::Write(QStringLiteral("Не удалось подготовить печать таблицы"), e.what());
    }
  });
  dialog.exec();
}
