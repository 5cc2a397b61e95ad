/*
 * Lets the user compose a client query in tabs and leaves the finished statement in ResultSql and
 * ResultCaptions. The constructor builds empty pages; showEvent calls FormShow, which resets the
 * choices and fills the lists from the database, so the connection and the report mode must be set
 * before the dialog is shown. Picking a column or product moves the item itself between two
 * widgets, which hold that state; conditions live in m_conditions with a parallel list of texts.
 * Composition() gathers these choices, and finishWith() turns them, or a loaded composition, into
 * SQL and closes the dialog.
 */
#include "TfmFreeReport.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>

#include "TConnection.h"
#include "TDataSet.h"
#include "TDateEdit.h"
#include "TWindowHost.h"
#include "TNameAndCommentForm.h"
#include "TSession.h"
#include "TUtility.h"

namespace {

// The product grids keep the product's f_Id under this role and the saved grid the f_Id of the
// SavedReports row, in both cases on the item in column 0.
constexpr int kTypeRole = Qt::UserRole;      // extra-parameter type id (0: fixed column)
constexpr int kNameRole = Qt::UserRole + 1;  // the column's name
constexpr int kQuickHelpTopic = 9021;

QPushButton* button(QWidget* parent, const char* name, const QString& text) {
  auto* b = new QPushButton(text, parent);
  b->setObjectName(QString::fromLatin1(name));
  return b;
}

QListWidget* list(QWidget* parent, const char* name) {
  auto* l = new QListWidget(parent);
  l->setObjectName(QString::fromLatin1(name));
  return l;
}

// Adding `content` to the box's layout makes the box its parent, so a list created with the page
// as parent ends up owned by the group box, and the group box by the page's layout.
QWidget* titled(QWidget* parent, const QString& title, QWidget* content) {
  auto* box = new QGroupBox(title, parent);
  (new QVBoxLayout(box))->addWidget(content);
  return box;
}

// The rows of a statement as a buffered data set.
std::unique_ptr<TDataSet> rows(TConnection* db, const QString& sql, const QVariantList& values = {}) {
  // `values` are bound by position: the first one stands for @0 in the statement. The caller owns
  // the returned set, and reads its rows with MoveTo() and Value() or directly with ValueAt().
  auto q = std::make_unique<TDataSet>(db);
  q->SQL = sql;
  q->Params = values;
  q->Open();
  return q;
}

QTableWidget* productGrid(QWidget* parent, const char* name) {
  auto* g = new QTableWidget(0, 2, parent);
  g->setObjectName(QString::fromLatin1(name));
  g->setHorizontalHeaderLabels({QStringLiteral("Название"), QStringLiteral("Описание")});
  g->setSelectionBehavior(QAbstractItemView::SelectRows);
  g->setSelectionMode(QAbstractItemView::SingleSelection);
  g->setEditTriggers(QAbstractItemView::NoEditTriggers);
  g->horizontalHeader()->setStretchLastSection(true);
  return g;
}

// Moves the current row of one list to the other, inserted at row `at`.
void moveItem(QListWidget* from, QListWidget* to, int at) {
  // The item itself moves, so the type id and name in its roles travel with it. The separator is
  // recognised by its text and stays where it is, which keeps it out of the chosen columns. A list
  // without a current row gives `at` = -1, which qMax turns into the top row. The moved item
  // becomes current, so the next item moved to a position taken from currentRow() lands just above
  // it.
  QListWidgetItem* item = from->currentItem();
  if (!item || item->text() == FreeReport::kSeparator) return;
  item = from->takeItem(from->row(item));
  to->insertItem(qMax(0, at), item);
  to->setCurrentItem(item);
}

// Moves the current product, both cells with the id on the first, to just above the other grid's
// current row, or to the top when that grid has none.
void moveProduct(QTableWidget* from, QTableWidget* to) {
  const int row = from->currentRow();
  if (row < 0) return;
  const int at = qMax(0, to->currentRow());
  to->insertRow(at);
  // takeItem() hands the cell over without deleting it. This has to come before removeRow(), which
  // destroys the items still in the row.
  for (int c = 0; c < 2; ++c) to->setItem(at, c, from->takeItem(row, c));
  from->removeRow(row);
  to->setCurrentCell(at, 0);
}

// Reads a parameter editor as text. An empty string means that the parameter is not filtered on,
// and Composition() skips it; an unset date is therefore reported as empty and not as the text the
// editor shows.
QString paramText(QWidget* editor) {
  if (auto* date = qobject_cast<TDateEdit*>(editor)) return date->isNull() ? QString() : date->text();
  if (auto* combo = qobject_cast<QComboBox*>(editor)) return combo->currentText();
  if (auto* edit = qobject_cast<QLineEdit*>(editor)) return edit->text();
  return {};
}

// Empties an editor so that paramText() returns an empty string for it. The combo boxes must be
// editable for this: setCurrentText() on a fixed list changes nothing when no item matches the
// text.
void clearParam(QWidget* editor) {
  if (auto* date = qobject_cast<TDateEdit*>(editor)) date->clearValue();
  else if (auto* combo = qobject_cast<QComboBox*>(editor)) combo->setCurrentText(QString());
  else if (auto* edit = qobject_cast<QLineEdit*>(editor)) edit->clear();
}

}  // namespace

// Builds widgets only and reads no data. `pages` has to exist before the build functions run,
// because they use it as the parent of their page.
TfmFreeReport::TfmFreeReport(TSession& session, QWidget* parent) : QDialog(parent), m_session(session) {
  setObjectName(QStringLiteral("fmFreeReport"));
  setWindowTitle(QStringLiteral("Подробный фильтр"));
  resize(900, 600);
  auto* layout = new QVBoxLayout(this);
  auto* period = new QHBoxLayout;
  dateFrom = new TDateEdit(this);
  dateFrom->setObjectName(QStringLiteral("dateFrom"));
  dateTo = new TDateEdit(this);
  dateTo->setObjectName(QStringLiteral("dateTo"));
  period->addWidget(new QLabel(QStringLiteral("Период с"), this));
  period->addWidget(dateFrom);
  period->addWidget(new QLabel(QStringLiteral("по"), this));
  period->addWidget(dateTo);
  period->addWidget(new QLabel(QStringLiteral("(по дате создания клиента)"), this));
  period->addStretch();
  layout->addLayout(period);
  panelMain = new QWidget(this);
  panelMain->setObjectName(QStringLiteral("panelMain"));
  auto* titles = new QHBoxLayout(panelMain);
  titles->addWidget(new QLabel(QStringLiteral("Выводимые параметры"), panelMain));
  titles->addStretch();
  titles->addWidget(new QLabel(QStringLiteral("Фильтры"), panelMain));
  layout->addWidget(panelMain);
  pages = new QTabWidget(this);
  pages->setObjectName(QStringLiteral("pages"));
  layout->addWidget(pages);
  // The fields page must stay the first tab: OkBtnClick() tests and selects it by index 0, while
  // the other pages are looked up by widget.
  pages->addTab(pageFields = buildFieldsPage(), QStringLiteral("Основные и дополнительные"));
  pages->addTab(pageContacts = buildContactsPage(), QStringLiteral("Контакты"));
  pages->addTab(pageFilter = buildFilterPage(), QStringLiteral("Параметры клиента"));
  pages->addTab(pageParams = buildParamsPage(), QStringLiteral("Доп. параметры"));
  pages->addTab(pageSales = buildSalesPage(), QStringLiteral("Продажи"));
  pages->addTab(pageSaved = buildSavedPage(), QStringLiteral("Сохраненные фильтры"));
  NameAndCommentForm = new TNameAndCommentForm(this);
}

// The buttons and the double clicks share their slots. This works because a double click first
// makes the clicked row current, and the slots act on the current row, not on the signal's
// argument.
QWidget* TfmFreeReport::buildFieldsPage() {
  auto* page = new QWidget(pages);
  page->setObjectName(QStringLiteral("pageFields"));
  auto* row = new QHBoxLayout(page);
  availableFields = list(page, "availableFields");
  chosenFields = list(page, "chosenFields");
  addFieldBtn = button(page, "addFieldBtn", QStringLiteral("->"));
  resetFieldBtn = button(page, "resetFieldBtn", QStringLiteral("<-"));
  auto* moves = new QVBoxLayout;
  moves->addStretch();
  moves->addWidget(addFieldBtn);
  moves->addWidget(resetFieldBtn);
  moves->addStretch();
  auto* ok = button(page, "OkBtn", QStringLiteral("Готово"));
  moves->addWidget(ok);
  row->addWidget(titled(page, QStringLiteral("Параметры карточки клиента"), availableFields), 1);
  row->addLayout(moves);
  row->addWidget(titled(page, QStringLiteral("Отображаемые столбцы"), chosenFields), 1);
  connect(addFieldBtn, &QPushButton::clicked, this, &TfmFreeReport::addFieldBtnClick);
  connect(resetFieldBtn, &QPushButton::clicked, this, &TfmFreeReport::resetFieldBtnClick);
  connect(availableFields, &QListWidget::itemDoubleClicked, this, &TfmFreeReport::addFieldBtnClick);
  connect(chosenFields, &QListWidget::itemDoubleClicked, this, &TfmFreeReport::resetFieldBtnClick);
  connect(ok, &QPushButton::clicked, this, &TfmFreeReport::OkBtnClick);
  return page;
}

QWidget* TfmFreeReport::buildContactsPage() {
  auto* page = new QWidget(pages);
  page->setObjectName(QStringLiteral("pageContacts"));
  auto* row = new QHBoxLayout(page);
  availableContacts = list(page, "availableContacts");
  chosenContacts = list(page, "chosenContacts");
  btnContactAdd = button(page, "btnContactAdd", QStringLiteral("->"));
  btnContactRemove = button(page, "btnContactRemove", QStringLiteral("<-"));
  cbContacts = new QCheckBox(QStringLiteral("Вывести список контактов"), page);
  cbContacts->setObjectName(QStringLiteral("cbContacts"));
  auto* moves = new QVBoxLayout;
  moves->addStretch();
  moves->addWidget(btnContactAdd);
  moves->addWidget(btnContactRemove);
  moves->addStretch();
  moves->addWidget(cbContacts);
  auto* ok = button(page, "OkBtn2", QStringLiteral("Готово"));
  moves->addWidget(ok);
  row->addWidget(titled(page, QStringLiteral("Все столбцы для контакта"), availableContacts), 1);
  row->addLayout(moves);
  row->addWidget(titled(page, QStringLiteral("Отображаемые столбцы для контакта"), chosenContacts), 1);
  connect(btnContactAdd, &QPushButton::clicked, this, &TfmFreeReport::btnContactAddClick);
  connect(btnContactRemove, &QPushButton::clicked, this, &TfmFreeReport::btnContactRemoveClick);
  connect(availableContacts, &QListWidget::itemDoubleClicked, this, &TfmFreeReport::btnContactAddClick);
  connect(chosenContacts, &QListWidget::itemDoubleClicked, this, &TfmFreeReport::btnContactRemoveClick);
  connect(ok, &QPushButton::clicked, this, &TfmFreeReport::OkBtnClick);
  return page;
}

QWidget* TfmFreeReport::buildFilterPage() {
  auto* page = new QWidget(pages);
  page->setObjectName(QStringLiteral("pageFilter"));
  auto* col = new QVBoxLayout(page);
  auto* top = new QHBoxLayout;
  cbType = new QComboBox(page);
  cbType->setObjectName(QStringLiteral("cbType"));
  // The row in cbType is also the index into ConditionTypes(), which cbTypeChange() and
  // AddBtnClick() rely on. Sorting this combo or adding an entry of its own would pair captions
  // with the wrong condition.
  for (const auto& t : FreeReport::ConditionTypes()) cbType->addItem(t.Caption);
  cbValue = new QComboBox(page);
  cbValue->setObjectName(QStringLiteral("cbValue"));
  AddBtn = button(page, "AddBtn", QStringLiteral("Добавить"));
  top->addWidget(cbType, 1);
  top->addWidget(cbValue, 1);
  top->addWidget(AddBtn);
  col->addLayout(top);
  whereList = list(page, "whereList");
  col->addWidget(whereList, 1);
  auto* bottom = new QHBoxLayout;
  deleteWhereBtn = button(page, "deleteWhereBtn", QStringLiteral("Удалить"));
  clearBtn = button(page, "clearBtn", QStringLiteral("Очистить"));
  auto* ok = button(page, "OkBtn3", QStringLiteral("Готово"));
  bottom->addWidget(deleteWhereBtn);
  bottom->addWidget(clearBtn);
  bottom->addStretch();
  bottom->addWidget(ok);
  col->addLayout(bottom);
  // `activated` fires on a choice by the user only, not on setCurrentIndex() or clear(). That lets
  // FormShow() and cbTypeChange() reset these combos without running the slots;
  // currentIndexChanged would run them.
  connect(cbType, &QComboBox::activated, this, &TfmFreeReport::cbTypeChange);
  connect(cbValue, &QComboBox::activated, this, &TfmFreeReport::cbValue_Change);
  connect(AddBtn, &QPushButton::clicked, this, &TfmFreeReport::AddBtnClick);
  connect(deleteWhereBtn, &QPushButton::clicked, this, &TfmFreeReport::deleteWhereBtnClick);
  connect(clearBtn, &QPushButton::clicked, this, &TfmFreeReport::clearBtnClick);
  connect(ok, &QPushButton::clicked, this, &TfmFreeReport::OkBtnClick);
  return page;
}

// The grids start with two columns and no rows; fillParamGrid() adds one row per parameter type,
// with the caption in column 0 and an editor widget in column 1. Cell editing is off because input
// goes to those widgets, not to the cells.
QWidget* TfmFreeReport::buildParamsPage() {
  auto* page = new QWidget(pages);
  page->setObjectName(QStringLiteral("pageParams"));
  auto* row = new QHBoxLayout(page);
  const auto grid = [page](const char* name) {
    auto* g = new QTableWidget(0, 2, page);
    g->setObjectName(QString::fromLatin1(name));
    g->horizontalHeader()->hide();
    g->verticalHeader()->hide();
    g->horizontalHeader()->setStretchLastSection(true);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    return g;
  };
  clientParams = grid("clientParams");
  saleParams = grid("saleParams");
  cxButton9 = button(page, "cxButton9", QStringLiteral("Очистить"));
  cxButton10 = button(page, "cxButton10", QStringLiteral("Очистить"));
  for (auto [title, g, clear] : {std::tuple{QStringLiteral("Доп. параметры карточки клиента"), clientParams, cxButton9},
                                 std::tuple{QStringLiteral("Доп. параметры продажи"), saleParams, cxButton10}}) {
    auto* box = new QGroupBox(title, page);
    auto* l = new QVBoxLayout(box);
    l->addWidget(g);
    l->addWidget(clear);
    row->addWidget(box, 1);
  }
  auto* ok = button(page, "OkBtn4", QStringLiteral("Готово"));
  row->addWidget(ok, 0, Qt::AlignBottom);
  connect(cxButton9, &QPushButton::clicked, this, &TfmFreeReport::cxButton9Click);
  connect(cxButton10, &QPushButton::clicked, this, &TfmFreeReport::cxButton10Click);
  connect(ok, &QPushButton::clicked, this, &TfmFreeReport::OkBtnClick);
  return page;
}

QWidget* TfmFreeReport::buildSalesPage() {
  auto* page = new QWidget(pages);
  page->setObjectName(QStringLiteral("pageSales"));
  auto* col = new QVBoxLayout(page);
  auto* row = new QHBoxLayout;
  otherGrid = productGrid(page, "otherGrid");
  chosenProducts = productGrid(page, "cxGridDBTableView1");
  addProdBtn = button(page, "addProdBtn", QStringLiteral("->"));
  removeProdBtn = button(page, "removeProdBtn", QStringLiteral("<-"));
  auto* moves = new QVBoxLayout;
  moves->addStretch();
  moves->addWidget(addProdBtn);
  moves->addWidget(removeProdBtn);
  moves->addStretch();
  row->addWidget(titled(page, QStringLiteral("Все товары (услуги)"), otherGrid), 1);
  row->addLayout(moves);
  row->addWidget(titled(page, QStringLiteral("Товары (услуги) для поиска"), chosenProducts), 1);
  col->addLayout(row, 1);
  auto* options = new QHBoxLayout;
  auto* contain = new QGroupBox(QStringLiteral("Продажи клиенту должны содержать"), page);
  auto* containLayout = new QVBoxLayout(contain);
  // Both radio buttons have the same parent, so Qt keeps them exclusive; Composition() therefore
  // needs to read only allProducts.
  allProducts = new QRadioButton(QStringLiteral("Все выбранные товары (услуги)"), contain);
  allProducts->setObjectName(QStringLiteral("allProducts"));
  anyProduct = new QRadioButton(QStringLiteral("Один из выбранных товаров (услуг)"), contain);
  anyProduct->setObjectName(QStringLiteral("anyProduct"));
  allProducts->setChecked(true);
  containLayout->addWidget(allProducts);
  containLayout->addWidget(anyProduct);
  auto* state = new QGroupBox(QStringLiteral("Статус продажи"), page);
  cbSaleState = new QComboBox(state);
  cbSaleState->setObjectName(QStringLiteral("cbSaleState"));
  // The position in this list is what Composition() stores as SaleState, so the combo must keep
  // the order of SaleStates().
  cbSaleState->addItems(FreeReport::SaleStates());
  (new QVBoxLayout(state))->addWidget(cbSaleState);
  auto* ok = button(page, "OkBtn5", QStringLiteral("Готово"));
  options->addWidget(contain);
  options->addWidget(state);
  options->addStretch();
  options->addWidget(ok, 0, Qt::AlignBottom);
  col->addLayout(options);
  connect(addProdBtn, &QPushButton::clicked, this, &TfmFreeReport::addProdBtn_Click);
  connect(removeProdBtn, &QPushButton::clicked, this, &TfmFreeReport::removeProdBtn_Click);
  connect(otherGrid, &QTableWidget::cellDoubleClicked, this, &TfmFreeReport::addProdBtn_Click);
  connect(chosenProducts, &QTableWidget::cellDoubleClicked, this, &TfmFreeReport::removeProdBtn_Click);
  connect(ok, &QPushButton::clicked, this, &TfmFreeReport::OkBtnClick);
  return page;
}

QWidget* TfmFreeReport::buildSavedPage() {
  auto* page = new QWidget(pages);
  page->setObjectName(QStringLiteral("pageSaved"));
  auto* col = new QVBoxLayout(page);
  auto* note = new QLabel(QStringLiteral("На данной вкладке Вы можете сохранить сформированный сложный запрос для выполнения без "
                                         "повторного формирования"),
                          page);
  note->setWordWrap(true);
  col->addWidget(note);
  savedGrid = new QTableWidget(0, 2, page);
  savedGrid->setObjectName(QStringLiteral("savedGrid"));
  savedGrid->setHorizontalHeaderLabels({QStringLiteral("Наименование"), QStringLiteral("Описание")});
  savedGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
  savedGrid->setSelectionMode(QAbstractItemView::SingleSelection);
  savedGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  savedGrid->horizontalHeader()->setStretchLastSection(true);
  col->addWidget(savedGrid, 1);
  auto* buttons = new QHBoxLayout;
  savedReportOkBtn = button(page, "savedReportOkBtn", QStringLiteral("Готово"));
  saveReportBtn = button(page, "saveReportBtn", QStringLiteral("Добавить"));
  deleteReportBtn = button(page, "deleteReportBtn", QStringLiteral("Удалить"));
  editReportBtn = button(page, "editReportBtn", QStringLiteral("Редактировать"));
  for (QPushButton* b : {saveReportBtn, deleteReportBtn, editReportBtn}) buttons->addWidget(b);
  buttons->addStretch();
  buttons->addWidget(savedReportOkBtn);
  col->addLayout(buttons);
  connect(savedReportOkBtn, &QPushButton::clicked, this, &TfmFreeReport::savedReportOkBtnClick);
  connect(saveReportBtn, &QPushButton::clicked, this, &TfmFreeReport::saveReportBtnClick);
  connect(deleteReportBtn, &QPushButton::clicked, this, &TfmFreeReport::deleteReportBtnClick);
  connect(editReportBtn, &QPushButton::clicked, this, &TfmFreeReport::editReportBtnClick);
  // Moving between rows only refreshes the "Готово" button of this page. The saved composition is
  // not read until it is run, and its contents are not shown on the other tabs.
  connect(savedGrid, &QTableWidget::currentCellChanged, this, &TfmFreeReport::savedRepQueryAfterScroll);
  // A double click runs the composition like "Готово".
  connect(savedGrid, &QTableWidget::cellDoubleClicked, this, &TfmFreeReport::savedReportOkBtnClick);
  return page;
}

// In report mode the user also picks output columns; otherwise only the filter side is offered and
// Composition() leaves the columns and contacts out. Call it before showing the dialog, since
// FormShow() chooses the opening page by the same flag.
void TfmFreeReport::SetReportMode(bool report) {
  m_reportMode = report;
  pages->setTabVisible(pages->indexOf(pageFields), report);
  pages->setTabVisible(pages->indexOf(pageContacts), report);
  panelMain->setVisible(report);
}

// ---------------------------------------------------------------- opening

void TfmFreeReport::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // A spontaneous show comes from the window system, for example when a minimised window is
  // restored. Running FormShow() then would throw away the choices the user has already made.
  if (!event->spontaneous()) FormShow();
}

// Rebuilds one parameter grid from OtherTypes: `tip` "1" selects the client card's parameters and
// "2" those of a sale. The editor follows the type: an editable combo for a collection, a date
// editor for "Date", and a line edit for the rest. Collection wins over "Date" when a type has
// both.
void TfmFreeReport::fillParamGrid(QTableWidget* grid, const QString& tip) {
  // Dropping the rows also deletes their cell widgets, so text typed during an earlier show is
  // gone.
  grid->setRowCount(0);
  auto q = rows(m_db,
                QStringLiteral("SELECT f_Id, f_TypeName, f_Collection, f_isCollection, f_ValueType FROM OtherTypes WHERE "
                               "f_TypeTip = @0 ORDER BY f_Id"),
                {tip});
  for (int r = 0; r < q->RecordCount(); ++r) {
    q->MoveTo(r);
    const int row = grid->rowCount();
    grid->insertRow(row);
    auto* caption = new QTableWidgetItem(q->Value(QStringLiteral("f_TypeName")).toString());
    caption->setData(kTypeRole, q->Value(QStringLiteral("f_Id")).toInt());
    grid->setItem(row, 0, caption);
    QWidget* editor;
    if (q->Value(QStringLiteral("f_isCollection")).toInt() != 0) {
      auto* combo = new QComboBox(grid);
      combo->setEditable(true);
      auto values = rows(m_db, QStringLiteral("SELECT f_Value FROM CollectionValue WHERE f_Collection = @0 ORDER BY f_Value"),
                         {q->Value(QStringLiteral("f_Collection")).toInt()});
      for (int v = 0; v < values->RecordCount(); ++v) combo->addItem(values->ValueAt(v, 0).toString());
      editor = combo;
    } else if (q->Value(QStringLiteral("f_ValueType")).toString() == QLatin1String("Date")) {
      editor = new TDateEdit(grid);
    } else {
      editor = new QLineEdit(grid);
    }
    // A combo box selects its first item as soon as one is added. Without this step that value
    // would count as typed in, and Composition() would filter by it although the user chose
    // nothing.
    clearParam(editor);
    // The grid takes ownership of the editor; paramText() and clearParam() get it back through
    // cellWidget(row, 1).
    grid->setCellWidget(row, 1, editor);
  }
}

// Puts the dialog into its starting state on every non-spontaneous show: conditions, moved
// columns, contacts, products and parameter values are dropped and the lists read again. The
// period is not touched, so dates entered before remain. Without a connection nothing is reset or
// filled.
void TfmFreeReport::FormShow() {
  if (!m_db) return;
  fillParamGrid(clientParams, QStringLiteral("1"));
  fillParamGrid(saleParams, QStringLiteral("2"));
  if (Host) Host->ShowQuickHelp(kQuickHelpTopic);
  m_conditions.clear();
  m_conditionViews.clear();
  // The two lists are already empty here; the call brings whereList in line with them.
  showConditions();
  pages->setCurrentWidget(m_reportMode ? pageFields : pageFilter);
  cbSaleState->setCurrentIndex(0);
  allProducts->setChecked(true);
  cbContacts->setChecked(false);

  otherGrid->setRowCount(0);
  chosenProducts->setRowCount(0);
  auto products = rows(m_db, QStringLiteral("SELECT f_Id, f_Name, f_Note FROM Products ORDER BY f_Id"));
  for (int r = 0; r < products->RecordCount(); ++r) {
    otherGrid->insertRow(r);
    auto* name = new QTableWidgetItem(products->ValueAt(r, 1).toString());
    name->setData(kTypeRole, products->ValueAt(r, 0).toLongLong());
    otherGrid->setItem(r, 0, name);
    otherGrid->setItem(r, 1, new QTableWidgetItem(products->ValueAt(r, 2).toString()));
  }
  availableContacts->clear();
  chosenContacts->clear();
  for (const auto& c : FreeReport::ContactColumns()) availableContacts->addItem(c.Caption);
  availableFields->clear();
  chosenFields->clear();
  // The same client parameters that fill the clientParams grid are offered here as output columns.
  // They come first, then the separator, then the fixed client columns, which carry type id 0 to
  // tell them apart.
  auto types = rows(m_db, QStringLiteral("SELECT f_Id, f_TypeName FROM OtherTypes WHERE f_TypeTip = '1' ORDER BY f_Id"));
  for (int r = 0; r < types->RecordCount(); ++r) {
    auto* item = new QListWidgetItem(types->ValueAt(r, 1).toString(), availableFields);
    item->setData(kTypeRole, types->ValueAt(r, 0).toInt());
    item->setData(kNameRole, types->ValueAt(r, 1).toString());
  }
  // The separator gets no role data. It never needs any, because moveItem() refuses to move it.
  availableFields->addItem(FreeReport::kSeparator);
  for (const auto& c : FreeReport::ClientColumns()) {
    auto* item = new QListWidgetItem(c.Caption, availableFields);
    item->setData(kTypeRole, 0);
    item->setData(kNameRole, c.Caption);
  }
  // No type is chosen at first. As this does not run cbTypeChange(), the value combo and the add
  // button have to be reset by hand below.
  cbType->setCurrentIndex(-1);
  cbValue->clear();
  cbValue->setVisible(false);
  AddBtn->setEnabled(false);
  fillSaved();
}

// Escape cancels the dialog. Enter is consumed here so that QDialog does not click its default
// button and finish the composition by accident; in report mode it goes to the contacts page, and
// in filter mode, where that tab is hidden, it does nothing.
void TfmFreeReport::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    reject();
    return;
  }
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    if (pages->isTabVisible(pages->indexOf(pageContacts))) pages->setCurrentWidget(pageContacts);
    return;
  }
  QDialog::keyPressEvent(event);
}

// ---------------------------------------------------------------- composing

TFreeComposition TfmFreeReport::Composition() const {
  // Takes a snapshot of the widgets and of m_conditions and changes nothing. The period is not
  // part of it: finishWith() adds the dates, so a saved composition runs with whatever period the
  // form shows at that time.
  TFreeComposition c;
  c.ReportMode = m_reportMode;
  if (m_reportMode) {
    // The chosen list shows the newest column first.
    for (int r = chosenFields->count() - 1; r >= 0; --r) {
      const QListWidgetItem* item = chosenFields->item(r);
      c.Columns << TFreeColumn{item->data(kTypeRole).toInt(), item->data(kNameRole).toString()};
    }
    c.WithContacts = cbContacts->isChecked();
    // Read from the bottom for the same reason as the fields: picking A, B and C leaves the list
    // as C, B, A, and the reverse walk gives A, B, C. Contact columns are identified by their
    // caption alone, as they carry no role data.
    for (int r = chosenContacts->count() - 1; r >= 0; --r) c.ContactColumns << chosenContacts->item(r)->text();
  }
  c.Conditions = m_conditions;
  // The flag paired with the grid records whether a value belongs to a sale or to the client card;
  // the type id alone does not say so to the reader of Params.
  for (auto [grid, sale] : {std::pair{clientParams, false}, std::pair{saleParams, true}})
    for (int r = 0; r < grid->rowCount(); ++r) {
      const QString text = paramText(grid->cellWidget(r, 1));
      if (!text.isEmpty()) c.Params << TFreeParamValue{sale, grid->item(r, 0)->data(kTypeRole).toInt(), text};
    }
  for (int r = 0; r < chosenProducts->rowCount(); ++r) c.Products << chosenProducts->item(r, 0)->data(kTypeRole).toLongLong();
  c.AllProducts = allProducts->isChecked();
  // A combo without a selection has index -1, which is stored as state 0, the entry FormShow()
  // also starts with.
  c.SaleState = qMax(0, cbSaleState->currentIndex());
  return c;
}

// The common end of a fresh and of a saved composition. The result fields are filled before
// accept(), so they are ready when the caller sees the dialog accepted. The return value is always
// true.
bool TfmFreeReport::finishWith(const TFreeComposition& c) {
  // The namespace qualifier is required: inside the class, plain ResultSql is the string member
  // assigned on the next line.
  const TFreeStatement st = FreeReport::ResultSql(c, m_session, dateFrom->value(), dateTo->value());
  ResultSql = st.Sql;
  ResultCaptions = st.Captions;
  accept();
  return true;
}

void TfmFreeReport::OkBtnClick() {
  // Leaves the tabs on the first usable page: fields in report mode, client parameters otherwise.
  // Composition() reads the widgets whatever page is current, so the switch does not affect the
  // result.
  pages->setCurrentIndex(pages->isTabVisible(0) ? 0 : pages->indexOf(pageFilter));
  availableFields->setFocus();
  finishWith(Composition());
}

// ---------------------------------------------------------------- field conditions

void TfmFreeReport::cbTypeChange() {
  cbValue->clear();
  cbValue->setVisible(true);
  AddBtn->setEnabled(false);
  const int t = cbType->currentIndex();
  if (t < 0 || !m_db) return;
  const auto& type = FreeReport::ConditionTypes().at(t);
  std::unique_ptr<TDataSet> q;
  if (type.Code == FreeReport::kUserCode)
    q = rows(m_db, QStringLiteral("SELECT f_Id, f_Login FROM Users ORDER BY f_Id"));
  else
    q = rows(m_db, QStringLiteral("SELECT f_Id, f_Value FROM CollectionValue WHERE f_Collection = @0 ORDER BY f_Value"), {type.Code});
  for (int r = 0; r < q->RecordCount(); ++r) cbValue->addItem(q->ValueAt(r, 1).toString(), q->ValueAt(r, 0));
  // Filling the combo has selected its first item. Clearing the selection makes the user choose,
  // in step with the disabled add button; a collection without values leaves the combo disabled as
  // well.
  cbValue->setCurrentIndex(-1);
  cbValue->setEnabled(q->RecordCount() > 0);
}

void TfmFreeReport::cbValue_Change() { AddBtn->setEnabled(cbValue->currentIndex() >= 0); }

void TfmFreeReport::AddBtnClick() {
  const int t = cbType->currentIndex();
  if (t < 0 || cbValue->currentIndex() < 0) return;
  const auto& type = FreeReport::ConditionTypes().at(t);
  const QString shown = cbValue->currentText();
  // A user condition stores the login itself, the others the f_Id as text. Picking a collection
  // value "Москва" with f_Id 7 stores "7", while the list shows the caption followed by =
  // 'Москва'.
  const QString value = type.Code == FreeReport::kUserCode ? shown : cbValue->currentData().toString();
  m_conditions << TFreeCondition{type.Code, type.Field, value};
  m_conditionViews << type.Caption + QStringLiteral(" = '") + shown + QStringLiteral("'");
  showConditions();
}

// Sorts the conditions and rebuilds whereList, keeping one rule: row i of the list,
// m_conditions[i] and m_conditionViews[i] describe the same condition. deleteWhereBtnClick()
// depends on it. Any change to the two lists must be made to both and followed by this call.
void TfmFreeReport::showConditions() {
  // Kept in the order of their group keys, as the statement joins them.
  QList<int> order;
  for (int i = 0; i < m_conditions.size(); ++i) order << i;
  // Indexes are sorted, not the conditions, so one order can be applied to both lists. Codes
  // compare as text: codes added as 9, 12, 9 give the order 1, 0, 2, that is 12, 9, 9, because
  // "12" sorts before "9". The stable sort keeps conditions of one code in the order they were
  // added.
  std::stable_sort(order.begin(), order.end(), [this](int a, int b) {
    return QString::number(m_conditions[a].Code) < QString::number(m_conditions[b].Code);
  });
  QList<TFreeCondition> conditions;
  QStringList views;
  for (int i : order) {
    conditions << m_conditions[i];
    views << m_conditionViews[i];
  }
  m_conditions = conditions;
  m_conditionViews = views;
  whereList->clear();
  whereList->addItems(m_conditionViews);
}

void TfmFreeReport::deleteWhereBtnClick() {
  const int row = whereList->currentRow();
  if (row < 0 || row >= m_conditions.size()) return;
  m_conditions.removeAt(row);
  m_conditionViews.removeAt(row);
  showConditions();
}

void TfmFreeReport::clearBtnClick() {
  m_conditions.clear();
  m_conditionViews.clear();
  showConditions();
}

// ---------------------------------------------------------------- moves

void TfmFreeReport::addFieldBtnClick() { moveItem(availableFields, chosenFields, 0); }

// A returned column goes above the current row of the available list, not back to its original
// place, so it can land on either side of the separator. Its type id, not its position, tells what
// kind of column it is.
void TfmFreeReport::resetFieldBtnClick() { moveItem(chosenFields, availableFields, availableFields->currentRow()); }

void TfmFreeReport::btnContactAddClick() {
  // Without this check a click with nothing selected would still tick the contacts box below.
  if (!availableContacts->currentItem()) return;
  moveItem(availableContacts, chosenContacts, 0);
  cbContacts->setChecked(true);
}

void TfmFreeReport::btnContactRemoveClick() {
  if (!chosenContacts->currentItem()) return;
  moveItem(chosenContacts, availableContacts, availableContacts->currentRow());
  // Taking back the last contact column also switches the contact output off; the user can still
  // tick the box by hand.
  if (chosenContacts->count() == 0) cbContacts->setChecked(false);
}

void TfmFreeReport::addProdBtn_Click() { moveProduct(otherGrid, chosenProducts); }

void TfmFreeReport::removeProdBtn_Click() { moveProduct(chosenProducts, otherGrid); }

void TfmFreeReport::cxButton9Click() {
  for (int r = 0; r < clientParams->rowCount(); ++r) clearParam(clientParams->cellWidget(r, 1));
}

void TfmFreeReport::cxButton10Click() {
  for (int r = 0; r < saleParams->rowCount(); ++r) clearParam(saleParams->cellWidget(r, 1));
}

// ---------------------------------------------------------------- saved compositions

void TfmFreeReport::fillSaved(qint64 current) {
  savedGrid->setRowCount(0);
  auto q = rows(m_db, QStringLiteral("SELECT f_Id, f_name, f_comment FROM SavedReports ORDER BY f_Id"));
  for (int r = 0; r < q->RecordCount(); ++r) {
    savedGrid->insertRow(r);
    auto* name = new QTableWidgetItem(q->ValueAt(r, 1).toString());
    name->setData(kTypeRole, q->ValueAt(r, 0).toLongLong());
    savedGrid->setItem(r, 0, name);
    savedGrid->setItem(r, 1, new QTableWidgetItem(q->ValueAt(r, 2).toString()));
    if (q->ValueAt(r, 0).toLongLong() == current) savedGrid->setCurrentCell(r, 0);
  }
  if (savedGrid->rowCount() > 0 && savedGrid->currentRow() < 0) savedGrid->setCurrentCell(0, 0);
  // Called directly because a grid that was empty and stays empty sends no currentCellChanged, and
  // the button state would not be updated.
  savedRepQueryAfterScroll();
}

// Returns 0 when no saved row is current; the edit, delete and run commands take that as nothing
// to do.
qint64 TfmFreeReport::currentSavedId() const {
  const int row = savedGrid->currentRow();
  if (row < 0 || !savedGrid->item(row, 0)) return 0;
  return savedGrid->item(row, 0)->data(kTypeRole).toLongLong();
}

void TfmFreeReport::savedRepQueryAfterScroll() { savedReportOkBtn->setEnabled(savedGrid->rowCount() > 0); }

void TfmFreeReport::saveReportBtnClick() {
  NameAndCommentForm->Name->clear();
  NameAndCommentForm->Comment->clear();
  if (NameAndCommentForm->exec() != QDialog::Accepted) return;
  // Only an accepted name dialog gets here, so cancelling stores nothing. The new number goes to
  // fillSaved(), which selects the new row.
  const qint64 id = SavedReports::Add(*m_db, NameAndCommentForm->Name->text(), NameAndCommentForm->Comment->toPlainText(),
                                      Composition());
  fillSaved(id);
}

void TfmFreeReport::editReportBtnClick() {
  const qint64 id = currentSavedId();
  if (id == 0) return;
  const int row = savedGrid->currentRow();
  NameAndCommentForm->Name->setText(savedGrid->item(row, 0)->text());
  NameAndCommentForm->Comment->setPlainText(savedGrid->item(row, 1)->text());
  if (NameAndCommentForm->exec() != QDialog::Accepted) return;
  // Only the name and the comment are passed on. The choices now on the other tabs are not saved
  // into the entry; that takes a new one through saveReportBtnClick().
  SavedReports::Rename(*m_db, id, NameAndCommentForm->Name->text(), NameAndCommentForm->Comment->toPlainText());
  fillSaved(id);
}

void TfmFreeReport::deleteReportBtnClick() {
  const qint64 id = currentSavedId();
  // The number is tested first, so the question is not asked when there is nothing to delete.
  if (id == 0 || !TUtility::AskYesNo(QStringLiteral("Удалить выбранный отчет?"))) return;
  SavedReports::Remove(*m_db, id);
  fillSaved();
}

// Runs the stored composition as it was loaded: the choices on the other tabs are neither used nor
// changed, and only the period comes from the form. When Load() yields nothing, the user gets a
// warning and the dialog stays open with the result fields untouched.
void TfmFreeReport::savedReportOkBtnClick() {
  const qint64 id = currentSavedId();
  if (id == 0) return;
  const std::optional<TFreeComposition> c = SavedReports::Load(*m_db, id);
  if (!c) {
    TUtility::Warning(FreeReport::kBadSavedText);
    return;
  }
  finishWith(*c);
}
