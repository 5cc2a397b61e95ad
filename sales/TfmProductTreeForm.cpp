/*
 * Shows the product catalogue: folders on the left, the chosen folder's products in the middle,
 * the current product's movements on the right. Signals carry control from left to right: a new
 * current folder reopens productQuery, and a new current row there reopens qProdCard. The folder
 * commands write to the database before they alter the tree. FormShow starts every showing afresh
 * and checks the rights again. With PickMode other than 0 the form is a picker that leaves its
 * result in PickedProductId, and EmbedIn places it inside another window.
 */
#include "TfmProductTreeForm.h"
#include "CardToolButton.h"
#include "TWindowHost.h"

#include <QAbstractItemModel>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include "ApplyRights.h"
#include "ClientRegistry.h"
#include "Errors.h"
#include "Log.h"
#include "ProductFolders.h"
#include "Products.h"
#include "TConnection.h"
#include "TDataSet.h"
#include "TGrid.h"
#include "TPrompter.h"
#include "TProductFolderView.h"
#include "TSession.h"
#include "TUtility.h"
#include "Tdata.h"
#include "TfmProductEditor.h"
#include "TfrmAddPrihod.h"
#include "TDateEdit.h"
#include "TNumberEdit.h"
#include "HelpKey.h"

namespace {

const QString kEmptyList = QStringLiteral("<Нет данных для отображения>");

// "<Нет данных для отображения>" over an empty grid.
void showEmptyText(TGrid* grid) {
  // The label lives in the grid's viewport and is destroyed with it; being the context of the
  // connections below, it also ends them.
  auto* label = new QLabel(kEmptyList, grid->View()->viewport());
  label->setObjectName(QStringLiteral("emptyText"));
  label->setAlignment(Qt::AlignCenter);
  label->setAttribute(Qt::WA_TransparentForMouseEvents);
  const auto update = [grid, label] {
    label->resize(grid->View()->viewport()->size().width(), 40);
    label->setVisible(grid->RowCount() == 0);
  };
  // The model is fetched once, so the grid must already have its data set when this is called, as
  // it has in buildCentre.
  QAbstractItemModel* model = grid->View()->model();
  QObject::connect(model, &QAbstractItemModel::modelReset, label, update);
  QObject::connect(model, &QAbstractItemModel::rowsInserted, label, update);
  QObject::connect(model, &QAbstractItemModel::rowsRemoved, label, update);
  QObject::connect(model, &QAbstractItemModel::layoutChanged, label, update);
  // The grid may be empty already, before any of these signals comes.
  update();
}

}  // namespace

TfmProductTreeForm::TfmProductTreeForm(TConnection* db, TSession& session, QWidget* parent)
    : QDialog(parent), m_db(db), m_session(session) {
  setObjectName(QStringLiteral("fmProductTreeForm"));
  setWindowTitle(QStringLiteral("Справочник \"Товары / Услуги (Склад)\" "));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(2, 2, 2, 2);
  splitter = new QSplitter(Qt::Horizontal, this);
  splitter->setObjectName(QStringLiteral("splitter"));
  outer->addWidget(splitter, 1);
  // The splitter takes its panes in the order they are created. OperationsWidth and
  // SetOperationsWidth rely on the movements pane having index 2.
  auto* left = new QWidget(splitter);
  auto* centre = new QWidget(splitter);
  panelProdCard = new QWidget(splitter);
  panelProdCard->setObjectName(QStringLiteral("panelProdCard"));
  buildLeft(left);
  buildCentre(centre);
  buildOperations(panelProdCard);
  splitter->setCollapsible(2, true);
  splitter->setSizes({250, 700, 0});  // the movements pane opens by dragging its bar
  textSize = new QLabel(this);
  textSize->setObjectName(QStringLiteral("textSize"));
  outer->addWidget(textSize);
}

TfmProductTreeForm::~TfmProductTreeForm() {
}

void TfmProductTreeForm::buildLeft(QWidget* left) {
  auto* col = new QVBoxLayout(left);
  col->setContentsMargins(0, 0, 0, 0);
  col->addWidget(new QLabel(QStringLiteral("Папки"), left));
  folderTreeView = new TProductFolderView(kRootText, left);
  col->addWidget(folderTreeView, 1);
  auto* hint = new QLabel(QStringLiteral("Для работы с папками, кликните правой кнопкой мышки на любом элементе дерева папок"), left);
  hint->setWordWrap(true);
  hint->setStyleSheet(QStringLiteral("color: green;"));
  col->addWidget(hint);
  folderToolbar = new QWidget(left);
  new QHBoxLayout(folderToolbar);
  btnAddGroup = AddToolButton(folderToolbar, folderToolbar->layout(), "btnAddGroup", QStringLiteral("Добавить"), QStringLiteral("Добавить подгруппу к текущей группе"));
  btnDeleteGruuop = AddToolButton(folderToolbar, folderToolbar->layout(), "btnDeleteGruuop", QStringLiteral("Удалить"), QStringLiteral("Удалить выбранную группу"));
  // Hidden from the start: the context menu offers adding and deleting through the same handlers.
  folderToolbar->hide();
  col->addWidget(folderToolbar);
  RzLabel1 = new QLabel(left);
  RzLabel1->setObjectName(QStringLiteral("RzLabel1"));
  col->addWidget(RzLabel1);
  mmGroupNote = new QPlainTextEdit(left);
  mmGroupNote->setObjectName(QStringLiteral("mmGroupNote"));
  mmGroupNote->setMaximumHeight(90);
  col->addWidget(mmGroupNote);
  BtnSaveGroupNote = new QPushButton(QStringLiteral("Сохранить"), left);
  BtnSaveGroupNote->setObjectName(QStringLiteral("BtnSaveGroupNote"));
  BtnSaveGroupNote->setAutoDefault(false);
  col->addWidget(BtnSaveGroupNote);

  contextTreeFolder = new QMenu(this);
  contextTreeFolder->setObjectName(QStringLiteral("contextTreeFolder"));
  NewF = contextTreeFolder->addAction(QStringLiteral("Новая папка"));
  RenameF = contextTreeFolder->addAction(QStringLiteral("Переименовать"));
  DeleteF = contextTreeFolder->addAction(QStringLiteral("Удалить папку"));
  contextTreeFolder->addSeparator();
  UpF = contextTreeFolder->addAction(QStringLiteral("Переместить вверх"));
  DownF = contextTreeFolder->addAction(QStringLiteral("Переместить вниз"));

  // The comment holds at most 200 characters.
  connect(mmGroupNote, &QPlainTextEdit::textChanged, this, [this] {
    // setPlainText raises textChanged again, but by then the text has 200 characters and the test
    // fails. A pasted text of 230 characters is cut to its first 200.
    const QString t = mmGroupNote->toPlainText();
    if (t.size() > 200) mmGroupNote->setPlainText(t.left(200));
  });
  connect(folderTreeView, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* node) {
    folderTreeView->ExpandLevel(node, *db());
  });
  // A change of the current folder, by mouse, keyboard or code, loads its products; a click in
  // itself only brings up the status line.
  connect(folderTreeView, &QTreeWidget::currentItemChanged, this, [this] { folderTreeView_Change(); });
  connect(folderTreeView, &QTreeWidget::itemClicked, this, [this] { folderTreeViewClick(); });
  // itemChanged also comes when code alters a node, so the methods here that add or rename one
  // block the tree's signals meanwhile.
  connect(folderTreeView, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* node) { nodeEdited(node); });
  folderTreeView->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(folderTreeView, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
    if (MayChange()) contextTreeFolder->exec(folderTreeView->viewport()->mapToGlobal(pos));
  });
  folderTreeView->installEventFilter(this);
  folderTreeView->DropProducts = [this](QTreeWidgetItem* target, const QVariantList& keys) { DropOnFolder(target, keys); };
  connect(NewF, &QAction::triggered, this, [this] { btnAddGroup_Click(); });
  connect(btnAddGroup, &QToolButton::clicked, this, [this] { btnAddGroup_Click(); });
  connect(RenameF, &QAction::triggered, this, [this] { RenameFClick(); });
  connect(DeleteF, &QAction::triggered, this, [this] { btnDeleteGruuop_Click(); });
  connect(btnDeleteGruuop, &QToolButton::clicked, this, [this] { btnDeleteGruuop_Click(); });
  connect(UpF, &QAction::triggered, this, [this] { MoveFolder(true); });
  connect(DownF, &QAction::triggered, this, [this] { MoveFolder(false); });
  connect(BtnSaveGroupNote, &QPushButton::clicked, this, [this] { BtnSaveGroupNote_Click(); });
}

void TfmProductTreeForm::buildCentre(QWidget* centre) {
  auto* col = new QVBoxLayout(centre);
  col->setContentsMargins(0, 0, 0, 0);
  finderPanel = new QWidget(centre);
  finderPanel->setObjectName(QStringLiteral("finderPanel"));
  auto* finderRow = new QHBoxLayout(finderPanel);
  finderRow->setContentsMargins(0, 0, 0, 0);
  finderRow->addWidget(new QLabel(QStringLiteral("Поиск"), finderPanel));
  txtFinder = new QLineEdit(finderPanel);
  txtFinder->setObjectName(QStringLiteral("txtFinder"));
  finderRow->addWidget(txtFinder, 1);
  col->addWidget(finderPanel);
  RzToolbar2 = new QWidget(centre);
  RzToolbar2->setObjectName(QStringLiteral("RzToolbar2"));
  new QHBoxLayout(RzToolbar2);
  RzToolbar2->layout()->setContentsMargins(0, 0, 0, 0);
  btnProductAdd = AddToolButton(RzToolbar2, RzToolbar2->layout(), "btnProductAdd", QStringLiteral("Добавить"));
  btnProductEdit = AddToolButton(RzToolbar2, RzToolbar2->layout(), "btnProductEdit", QStringLiteral("Редактировать"));
  btnProductDelete = AddToolButton(RzToolbar2, RzToolbar2->layout(), "btnProductDelete", QStringLiteral("Удалить"));
  RzToolButton4 = AddToolButton(RzToolbar2, RzToolbar2->layout(), "RzToolButton4", QStringLiteral("?"));
  HelpKey::Set(RzToolButton4, QStringLiteral("Products"));
  static_cast<QHBoxLayout*>(RzToolbar2->layout())->addStretch();
  col->addWidget(RzToolbar2);

  productQuery = new TDataSet(db(), this);
  // These three keep the count in the status line in step with the list, whatever caused the
  // change.
  connect(productQuery, &TDataSet::Reset, this, &TfmProductTreeForm::showFolderStatus);
  connect(productQuery, &TDataSet::RowRemoved, this, &TfmProductTreeForm::showFolderStatus);
  connect(productQuery, &TDataSet::RowInserted, this, &TfmProductTreeForm::showFolderStatus);
  productsGrid = new TGrid(centre);
  productsGrid->setObjectName(QStringLiteral("productsGrid"));
  productsGrid->SetDataSet(productQuery);
  // The key is the product id. After a reopening the row is found again by it, and DropOnFolder
  // takes the dragged keys as product ids.
  productsGrid->SetKeyField(QStringLiteral("f_Id"));
  productsGrid->SetFilterRowVisible(true);
  productsGrid->SetRowsDraggable(true);
  productsGrid->View()->setEditTriggers(QAbstractItemView::NoEditTriggers);
  productsGrid->View()->setSelectionBehavior(QAbstractItemView::SelectRows);
  productsGrid->View()->installEventFilter(this);
  col->addWidget(productsGrid, 1);
  showEmptyText(productsGrid);

  connect(txtFinder, &QLineEdit::textChanged, this, [this](const QString& t) { txtFind(t); });
  connect(btnProductAdd, &QToolButton::clicked, this, [this] { btnProductAdd_Click(); });
  connect(btnProductEdit, &QToolButton::clicked, this, [this] { btnProductEdit_Click(); });
  connect(btnProductDelete, &QToolButton::clicked, this, [this] { btnProductDelete_Click(); });
  connect(RzToolButton4, &QToolButton::clicked, this, [this] {
    // ShowButtonHelp, when set, takes precedence; Host is only the fallback, and with neither the
    // button does nothing.
    if (ShowButtonHelp) ShowButtonHelp(RzToolButton4);
    else if (Host) Host->OpenHelpKey(HelpKey::Of(RzToolButton4));
  });
  connect(productsGrid, &TGrid::RowActivated, this, [this] { PickCurrent(); });
  connect(productsGrid, &TGrid::CurrentRowChanged, this, [this] { ShowProductOperations(); });
}

void TfmProductTreeForm::buildOperations(QWidget* pane) {
  auto* col = new QVBoxLayout(pane);
  col->setContentsMargins(0, 0, 0, 0);
  lblProdName = new QLabel(pane);
  lblProdName->setObjectName(QStringLiteral("lblProdName"));
  lblProdName->setWordWrap(true);
  col->addWidget(lblProdName);
  auto* row = new QHBoxLayout;
  row->addWidget(new QLabel(QStringLiteral("Фильтр по статусу:"), pane));
  cmbFilter = new QComboBox(pane);
  cmbFilter->setObjectName(QStringLiteral("cmbFilter"));
  // Filled before the signal is connected: the first item makes itself current, which would
  // otherwise call cmbFilterPropertiesChange while the window is still being built.
  cmbFilter->addItems(ProductMovements::FilterItems());
  row->addWidget(cmbFilter, 1);
  btnToExcel = new QPushButton(QStringLiteral("Выгрузить в Excel"), pane);
  btnToExcel->setObjectName(QStringLiteral("btnToExcel"));
  btnToExcel->setAutoDefault(false);
  row->addWidget(btnToExcel);
  col->addLayout(row);
  // On a row of its own, so the pane stays as narrow as before.
  auto* receiptRow = new QHBoxLayout;
  btnAddZakupka = new QPushButton(QStringLiteral("Добавить закупку"), pane);
  btnAddZakupka->setObjectName(QStringLiteral("btnAddZakupka"));
  btnAddZakupka->setAutoDefault(false);
  receiptRow->addWidget(btnAddZakupka);
  receiptRow->addStretch(1);
  col->addLayout(receiptRow);
  qProdCard = new TDataSet(db(), this);
  prodsGrid = new TGrid(pane);
  prodsGrid->setObjectName(QStringLiteral("prodsGrid"));
  prodsGrid->SetDataSet(qProdCard);
  prodsGrid->View()->setEditTriggers(QAbstractItemView::NoEditTriggers);
  col->addWidget(prodsGrid, 1);
  connect(cmbFilter, &QComboBox::currentIndexChanged, this, [this] { cmbFilterPropertiesChange(); });
  connect(btnToExcel, &QPushButton::clicked, this, [this] { btnToExcelClick(); });
  connect(btnAddZakupka, &QPushButton::clicked, this, [this] { btnAddZakupkaClick(); });
}

TConnection* TfmProductTreeForm::db() const { return m_db; }

TfmProductEditor* TfmProductTreeForm::editor() {
  // Made on first need and then reused; the card reloads its fields at each showing.
  if (!m_ownEditor) m_ownEditor = new TfmProductEditor(m_db, m_session, this);
  return m_ownEditor;
}

bool TfmProductTreeForm::MayChange() const {
  return ProductFolderStore::MayChange(m_session, SharedPicker);
}

// Products need both rights: a user who may not change folders here may not change products
// either.
bool TfmProductTreeForm::MayChangeProducts() const {
  return MayChange() && ProductStore::MayChange(m_session);
}

// True means the caller must stop. Without the right to change folders the refusal is silent, as
// applyChangeRights hides the toolbar then; the message is for a user who may change folders but
// not products.
bool TfmProductTreeForm::refuseProducts() const {
  if (MayChangeProducts()) return false;
  if (MayChange()) TUtility::Warning(kNoRightsText);
  return true;
}

int TfmProductTreeForm::SelectedFolderId() const { return TProductFolderView::FolderId(folderTreeView->currentItem()); }

// Gives 0 when the list is closed or empty, which callers have to expect. When the grid reports a
// negative row, the data set's own current row is used instead.
int TfmProductTreeForm::CurrentProductId() const {
  if (!productQuery->Active() || productQuery->IsEmpty()) return 0;
  const int row = productsGrid->CurrentRow();
  return productQuery->ValueAt(row >= 0 ? row : productQuery->CurrentRow(), productQuery->FieldIndex(QStringLiteral("f_Id")))
      .toInt();
}

void TfmProductTreeForm::showStatus(const QString& text) {
  textSize->setText(text);
  if (StatusText) StatusText(text);
}

// ------------------------------------------------------------------ showing

void TfmProductTreeForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  FormShow();
}

void TfmProductTreeForm::applyChangeRights() {
  // The role's rights are applied once per form, and only to the shared picker; the checks below
  // run at every showing.
  if (SharedPicker && !m_rightsApplied) {
    RoleRights::Apply(this, QStringLiteral("productTree"), m_session);
    m_rightsApplied = true;
  }
  const bool may = MayChange();
  RzToolbar2->setVisible(may);
  // This only switches the buttons off. Nothing here turns them on again, so a button that
  // RoleRights::Apply disabled is not enabled by mistake.
  if (!MayChangeProducts())
    for (QToolButton* b : {btnProductAdd, btnProductEdit, btnProductDelete}) b->setEnabled(false);
  folderTreeView->setContextMenuPolicy(may ? Qt::CustomContextMenu : Qt::NoContextMenu);
  folderTreeView->Editable = may;
}

void TfmProductTreeForm::FormShow() {
  // Without the block, rebuilding the tree could start folderTreeView_Change halfway through.
  folderTreeView->blockSignals(true);
  folderTreeView->Reset();
  // With no current item, selecting the root below is a real change, so its signal loads the
  // root's list even when the root was current last time.
  folderTreeView->setCurrentItem(nullptr);
  folderTreeView->blockSignals(false);
  ShowProducts(0, {});
  folderTreeView->setCurrentItem(folderTreeView->Root());
  // A pick made in an earlier showing must not pass for one made now.
  PickedProductId = 0;
  mmGroupNote->clear();
  RzLabel1->setText(QStringLiteral("Комментарии к \"\" :"));
  // A picker offers no receipt: it is the receipt dialog's own catalogue, or a sale's.
  btnAddZakupka->setVisible(PickMode == 0);
  applyChangeRights();
}

// ------------------------------------------------------------------ products

void TfmProductTreeForm::ShowProducts(int folder, const QString& text) {
  ProductStore::OpenList(*productQuery, folder, text);
  // This table fixes which columns are visible, their captions and their order, so showing another
  // field takes one entry here. Fields missing from it are hidden.
  static const char* const columns[][2] = {
      {"f_identnum", "Идентификатор товара"}, {"f_nomnum", "Номенклатурный номер"}, {"f_Name", "Название"},
      {"f_UnitsName", "Ед. измерения"},       {"f_factq", "Остаток"},              {"f_Price", "Цена"},
      {"f_PriceStart", "Себестоимость"},      {"f_PriceOpt", "Цена ОПТ"},          {"f_PriceOpt1", "Цена ОПТ1"},
      {"f_PriceOpt2", "Цена ОПТ2"},           {"f_PriceOpt3", "Цена ОПТ3"},        {"f_PriceMerc", "Цена Razodure"},
      {"f_PriceSale", "Цена РОЗНИЦА"},        {"f_Kvant", "Количество вложений (квант)"},
      {"f_Note", "Описание"}};
  QStringList shown;
  for (const auto& c : columns) shown << QString::fromLatin1(c[0]).toLower();
  for (int i = 0; i < productsGrid->ColumnCount(); ++i) {
    // Names are compared in lower case, so a field spelled with other capitals in the query than
    // in the table is not hidden.
    const QString f = productsGrid->ColumnField(i);
    productsGrid->SetColumnVisible(f, shown.contains(f.toLower()));
  }
  int pos = 0;
  for (const auto& c : columns) {
    productsGrid->SetCaption(QString::fromLatin1(c[0]), QString::fromUtf8(c[1]));
    // Positions follow the table: f_identnum gets 0, f_nomnum 1 and f_Note, the last, 14.
    productsGrid->SetColumnPosition(QString::fromLatin1(c[0]), pos++);
  }
  productsGrid->SetCaption(QStringLiteral("f_reserv"), QStringLiteral("Резерв"));
  productsGrid->SetSummary(QStringLiteral("f_identnum"), TGrid::TSummaryKind::Rows);
}

// Runs at every change of the search text and looks within the selected folder; with the text
// emptied, the list is opened as for a plain change of folder.
void TfmProductTreeForm::txtFind(const QString& text) { ShowProducts(SelectedFolderId(), text); }

void TfmProductTreeForm::EditProductDialog(int productId) {
  TfmProductEditor* card = editor();
  card->setWindowTitle(productId == 0 ? QStringLiteral("Добавление нового товара / услуги")
                                      : QStringLiteral("Редактирование товара / услуги"));
  // A folder must be selected even for editing, because the card is given it as GroupId.
  if (!folderTreeView->currentItem()) {
    TUtility::Info(QStringLiteral("Выберите группу."));
    return;
  }
  card->ProductId = productId;
  card->GroupId = SelectedFolderId();
  if (ExecCard) ExecCard(*card);
  else card->exec();
  if (card->Saved) {
    // The key is taken before reopening, which may lose the current row, and looked up afterwards.
    // Without a valid key there is no row to return to.
    const QVariant key = productsGrid->CurrentKey();
    TUtility::Reopen(productQuery);
    if (key.isValid()) productsGrid->LocateKey(key);
  }
}

void TfmProductTreeForm::btnProductAdd_Click() {
  if (refuseProducts()) return;
  EditProductDialog(0);
  if (productQuery->Active() && !productQuery->IsEmpty()) productsGrid->SetCurrentRow(productQuery->RecordCount() - 1);
}

void TfmProductTreeForm::btnProductEdit_Click() {
  if (refuseProducts()) return;
  // On an empty list the id is 0 and the card opens for a new product.
  EditProductDialog(CurrentProductId());
}

void TfmProductTreeForm::btnProductDelete_Click() {
  if (!productQuery->Active() || refuseProducts()) return;
  if (productQuery->IsEmpty()) {
    TUtility::Info(QStringLiteral("Продукт не выбран"));
    return;
  }
  const int id = CurrentProductId();
  // The sales are looked up before the question: a product that occurs in one is refused with a
  // message about them, and the user is not asked to confirm a deletion that will not happen.
  const QList<qint64> sales = ProductStore::SalesUsing(*db(), id);
  if (!sales.isEmpty()) {
    TUtility::Warning(ProductStore::InUseText(sales));
    return;
  }
  if (!TUtility::Ask(QStringLiteral("Удалить выбранный продукт?"))) return;
  if (ProductStore::Delete(*db(), m_session, id)) TUtility::Reopen(productQuery);
}

// Reached by a row's activation and, with byEnter, by Enter in the grid. On an empty list
// activation does nothing, while Enter goes on: a picker closes with PickedProductId as it was, 0
// after FormShow, and the catalogue opens a card for a new product if the rights allow it.
void TfmProductTreeForm::PickCurrent(bool byEnter) {
  const bool rows = productQuery->Active() && !productQuery->IsEmpty();
  if (!rows && !byEnter) return;
  if (rows) PickedProductId = CurrentProductId();
  if (PickMode != 0) {
    // Embedded in a panel the form is not a window, so only PickedProductId is set and nothing
    // closes.
    if (isWindow()) accept();
    return;
  }
  btnProductEdit_Click();
}

void TfmProductTreeForm::DropOnFolder(QTreeWidgetItem* target, const QVariantList& keys) {
  if (!target || refuseProducts()) return;
  const int folder = TProductFolderView::FolderId(target);
  // Each product is moved by a call of its own; the target folder is listed once, after the last
  // of them.
  for (const QVariant& k : keys) ProductStore::MoveToFolder(*db(), m_session, k.toInt(), folder);
  ShowProducts(folder, {});
}

// ------------------------------------------------------------------ movements

void TfmProductTreeForm::ShowProductOperations(int state) {
  // This runs at every change of row, so a failure ends in the log instead of a message that would
  // interrupt moving through the grid.
  try {
    if (!productQuery->Active() || productQuery->IsEmpty()) return;
    const int id = CurrentProductId();
    // Used by the last three captions, which therefore have to be set anew for each product.
    const auto totals = ProductMovements::Totals(*db(), id);
    const QString name = db()->Scalar(QStringLiteral("SELECT f_Name FROM Products WHERE f_Id = @0"), {id}).toString();
    lblProdName->setText(QStringLiteral("Операции по товару (услуге): \"%1\"").arg(name));
    ProductMovements::Open(*qProdCard, id, state);
    // Receipts show their quantity under "Приход".
    static const char* const columns[][2] = {{"f_date", "Дата продажи"}, {"f_contrName", "Контрагент"},
                                             {"f_debtor", ""},           {"f_writeOff", ""},
                                             {"f_price", "Цена"},
                                             {"f_summ", "Сумма"},        {"f_StatusText", "Статус"},
                                             {"f_DateShipment", "Дата отгрузки"}};
    QStringList shown;
    for (const auto& c : columns) shown << QString::fromLatin1(c[0]).toLower();
    for (int i = 0; i < prodsGrid->ColumnCount(); ++i) {
      const QString f = prodsGrid->ColumnField(i);
      prodsGrid->SetColumnVisible(f, shown.contains(f.toLower()));
    }
    int pos = 0;
    for (const auto& c : columns) {
      // An empty caption in the table means that the text depends on the totals and is set further
      // down, as for f_debtor and f_writeOff.
      if (*c[1]) prodsGrid->SetCaption(QString::fromLatin1(c[0]), QString::fromUtf8(c[1]));
      prodsGrid->SetColumnPosition(QString::fromLatin1(c[0]), pos++);
    }
    prodsGrid->SetCaption(QStringLiteral("f_contrType"), QStringLiteral("Тип контрагента"));
    prodsGrid->SetCaption(QStringLiteral("f_shipping"), QStringLiteral("Остаток"));
    prodsGrid->SetCaption(QStringLiteral("f_reserv"), QStringLiteral("Резерв"));
    prodsGrid->SetCaption(QStringLiteral("f_sale"), ProductMovements::SaleCaption(totals));
    prodsGrid->SetCaption(QStringLiteral("f_debtor"), ProductMovements::DebtorCaption(totals));
    prodsGrid->SetCaption(QStringLiteral("f_writeOff"), ProductMovements::WriteOffCaption(totals));
  } catch (const std::exception& e) {
    // The pane keeps what it showed; the reason goes to the log.
    Log::Write(QStringLiteral("Операции по товару не прочитаны"), e.what());
  }
}

int TfmProductTreeForm::OperationsWidth() const { return splitter->sizes().value(2); }

// Widens the movements pane at the cost of the middle one and leaves the folders alone. From 250,
// 700, 0 a width of 300 gives 250, 400, 300. A width beyond both panes together leaves the middle
// at 0, and the splitter then fits the sizes to the room it has.
void TfmProductTreeForm::SetOperationsWidth(int width) {
  QList<int> sizes = splitter->sizes();
  sizes[1] = std::max(0, sizes[1] + sizes[2] - width);
  sizes[2] = width;
  splitter->setSizes(sizes);
}

void TfmProductTreeForm::cmbFilterPropertiesChange() {
  ShowProductOperations(ProductMovements::FilterState(cmbFilter->currentIndex()));
}

void TfmProductTreeForm::btnAddZakupkaClick() {
  if (m_session.IsGuest()) return;  // a guest's changes do nothing and say nothing
  if (!productQuery->Active() || productQuery->IsEmpty()) return;
  const int product = CurrentProductId();
  if (product == 0) return;
  if (!m_receipt) m_receipt = new TfrmAddPrihod(m_db, m_session, this);
  TfrmAddPrihod* d = m_receipt;
  d->setWindowTitle(QStringLiteral("Добавление закупки"));
  d->SetProduct(product);
  // The receipt dialog is kept between uses, so its inputs are emptied before it is shown. Postav
  // has a Tag besides its text, and both must be reset, or the old Tag would stay behind an empty
  // field.
  d->Postav->Tag = 0;
  d->Postav->clear();
  d->DatePrihod->clearValue();
  d->NomerPrihoda->clear();
  d->Kolvo->setValue(0);
  d->zCena->setValue(0);
  const int rc = ExecReceipt ? ExecReceipt(*d) : d->exec();
  if (rc != QDialog::Accepted) return;
  try {
    Receipts::Add(*db(), m_session, d->Input());
  } catch (const TAppError& e) {
    TUtility::Warning(e.Text());
    return;
  }
  // The stock column and the movements follow.
  const QVariant key = productsGrid->CurrentKey();
  TUtility::Reopen(productQuery);
  if (key.isValid()) productsGrid->LocateKey(key);
  // Comes after LocateKey, so that the movements belong to the product the receipt was added to.
  ShowProductOperations();
}

void TfmProductTreeForm::btnToExcelClick() {
  QString path = TPrompter::Instance().SaveFileName(QStringLiteral("Выгрузить в Excel"),
                                                    QStringLiteral("Операции по товару.xlsx"), QStringLiteral("Excel (*.xlsx)"));
  if (path.isEmpty()) return;
  // The name "stock" becomes "stock.xlsx", while "stock.XLSX" is left as it is.
  if (!path.endsWith(QStringLiteral(".xlsx"), Qt::CaseInsensitive)) path += QStringLiteral(".xlsx");
  try {
    prodsGrid->ExportToExcel(path);
  } catch (const TAppError& e) {
    TPrompter::Instance().Error(e.Text());
  }
}

// ------------------------------------------------------------------ folders

void TfmProductTreeForm::folderTreeView_Change() {
  QTreeWidgetItem* node = folderTreeView->currentItem();
  if (!node || TProductFolderView::IsPlaceholder(node)) return;
  const int id = TProductFolderView::FolderId(node);
  ShowProducts(id, {});
  QString name;
  if (!folderTreeView->IsRoot(node)) {
    const TProductFolder f = ProductFolderStore::Read(*db(), id);
    // Id is 0 when the folder's row is not found; the comment field is then left alone.
    if (f.Id) {
      mmGroupNote->setPlainText(f.Note);
      // Remembers whose comment is in the field: BtnSaveGroupNote_Click writes to this folder, not
      // to the current node.
      m_noteFolder = f.Id;
      name = f.Name;
    }
  }
  RzLabel1->setText(QStringLiteral("Комментарии к \"%1\" :").arg(name));
}

void TfmProductTreeForm::folderTreeViewClick() {
  QTreeWidgetItem* node = folderTreeView->currentItem();
  if (!node || TProductFolderView::IsPlaceholder(node)) return;
  // From the first click on, the status line also follows changes of the list. Before it,
  // showFolderStatus returns at once, so opening the form shows no count.
  m_folderStatusShown = true;
  showFolderStatus();
}

void TfmProductTreeForm::showFolderStatus() {
  if (!m_folderStatusShown) return;
  QTreeWidgetItem* node = folderTreeView->currentItem();
  if (!node || TProductFolderView::IsPlaceholder(node)) return;
  // Counts the rows now in the list, so during a search it is the number of hits rather than of
  // all products in the folder.
  const int count = productQuery->Active() ? productQuery->RecordCount() : 0;
  showStatus(QStringLiteral("Выделена папка: \"%1\" | Позиций в папке: %2").arg(node->text(0)).arg(count));
}

void TfmProductTreeForm::BtnSaveGroupNote_Click() {
  if (!MayChange()) return;
  const QString text = mmGroupNote->toPlainText();
  // One character is refused, but an empty text is accepted, which is how a comment is removed.
  if (text.size() == 1) {
    TUtility::Info(QStringLiteral("Введите комментарий больше одного знака"));
    return;
  }
  if (m_noteFolder) ProductFolderStore::SetNote(*db(), m_session, m_noteFolder, text);
}

void TfmProductTreeForm::btnAddGroup_Click() {
  if (!MayChange()) return;
  QTreeWidgetItem* node = folderTreeView->currentItem();
  if (!node) {
    TUtility::Info(QStringLiteral("Выберите целевую группу."));
    return;
  }
  QString name;
  if (!TPrompter::Instance().InputQuery(TPrompter::Caption(), QStringLiteral("Введите название для новой группы:"), name))
    return;
  const int parent = TProductFolderView::FolderId(node);
  // The check is made under the chosen parent, so the same name may occur in another branch of the
  // tree.
  if (ProductFolderStore::NameTaken(*db(), parent, name)) {
    TUtility::Warning(QStringLiteral("Папка с именем \"%1\" уже существует!").arg(name));
    return;
  }
  // The row is created first, because the node needs its id; if Create throws, the tree is
  // unchanged.
  const int id = ProductFolderStore::Create(*db(), m_session, parent, name);
  folderTreeView->blockSignals(true);
  QTreeWidgetItem* added = folderTreeView->AddFolderNode(node, id, name, false);
  folderTreeView->blockSignals(false);
  // The new folder is where the next products go: shown and selected.
  node->setExpanded(true);
  // Being a change of the current item, this also loads the new folder's product list.
  folderTreeView->setCurrentItem(added);
}

void TfmProductTreeForm::RenameFClick() {
  if (!MayChange()) return;
  QTreeWidgetItem* node = folderTreeView->currentItem();
  if (!node) return;
  if (node->text(0) == kRootText) {
    TUtility::Warning(QStringLiteral("Невозможно переименовать корневую папку!"));
    return;
  }
  const QString old = node->text(0);
  QString name = old;
  if (!TPrompter::Instance().InputQuery(QStringLiteral("Переименование папок"),
                                        QStringLiteral("Новое имя папки \"%1\"").arg(old), name) ||
      name == old)
    return;
  const int parent = TProductFolderView::FolderId(node->parent());
  const int id = TProductFolderView::FolderId(node);
  // The folder's own id goes along, unlike when a folder is added, so that it is not taken for its
  // own rival.
  if (ProductFolderStore::NameTaken(*db(), parent, name, id)) {
    TUtility::Warning(QStringLiteral("Папка с именем \"%1\" уже существует!").arg(name));
    return;
  }
  ProductFolderStore::Rename(*db(), m_session, id, name);
  folderTreeView->blockSignals(true);
  node->setText(0, name);
  // The node holds its name twice, as shown text and under NameRole, and both have to change
  // together.
  node->setData(0, TProductFolderView::NameRole, name);
  folderTreeView->blockSignals(false);
}

void TfmProductTreeForm::nodeEdited(QTreeWidgetItem* node) {
  if (!node || folderTreeView->IsRoot(node) || TProductFolderView::IsPlaceholder(node)) return;
  // Receives names typed directly in the tree. CommitRename is told whether changes are allowed,
  // so an edit made without the right also reaches it instead of being dropped here.
  EditingFolderName = folderTreeView->CommitRename(node, MayChange(), *db(), m_session);
}

void TfmProductTreeForm::btnDeleteGruuop_Click() {
  if (!MayChange()) return;
  QTreeWidgetItem* node = folderTreeView->currentItem();
  if (!node) {
    TUtility::Info(QStringLiteral("Выберите целевую папку."));
    return;
  }
  if (folderTreeView->IsRoot(node)) {
    TUtility::Info(QStringLiteral("Нельзя удалить корневую папку."));
    return;
  }
  if (!TUtility::Ask(QStringLiteral("Удалить выбранную папку?"))) return;
  const int id = TProductFolderView::FolderId(node);
  // Both questions come before the first deletion. A folder without subfolders gives true unasked;
  // with subfolders the user's answer decides.
  const bool deleteSub = !ProductFolderStore::HasSubfolders(*db(), id) || TUtility::Ask(QStringLiteral("Удалить вложенные папки?"));
  const bool deleteProducts =
      !ProductFolderStore::HasProducts(*db(), id) || TUtility::Ask(QStringLiteral("Удалить внутренние товары / услуги?"));
  // Worked out before DeleteTree, while the subfolders are still under this one. It is true only
  // if there are some and the user chose to keep them, and tells RemoveFolderNode that they
  // survive.
  const bool keptSub = !deleteSub && ProductFolderStore::HasSubfolders(*db(), id);
  ProductFolderStore::DeleteTree(*db(), m_session, id, deleteSub, deleteProducts);
  folderTreeView->RemoveFolderNode(node, keptSub, *db());
  folderTreeView_Change();
}

void TfmProductTreeForm::MoveFolder(bool up) {
  if (!MayChange()) return;
  QTreeWidgetItem* node = folderTreeView->currentItem();
  if (!node || folderTreeView->IsRoot(node) || TProductFolderView::IsPlaceholder(node)) return;
  QTreeWidgetItem* parent = node->parent();
  const int at = parent->indexOfChild(node);
  const int to = up ? at - 1 : at + 1;
  // The first folder cannot go up nor the last one down: of three, index 2 moved down would give
  // 3, which is refused.
  if (to < 0 || to >= parent->childCount()) return;
  // The database comes first; if the store refuses, the tree keeps its order.
  if (!ProductFolderStore::Move(*db(), m_session, TProductFolderView::FolderId(node), up)) return;
  // Taking out the current node changes the current item, which would reload the product list if
  // signals were not blocked.
  folderTreeView->blockSignals(true);
  // A node taken out of the tree loses its expansion, so it is noted before and restored after.
  const bool expanded = node->isExpanded();
  parent->takeChild(at);
  // The index is right in both directions, although the node is missing from its parent by now: in
  // A, B, C moving A down leaves B, C, and inserting at 1 gives B, A, C.
  parent->insertChild(to, node);
  node->setExpanded(expanded);
  folderTreeView->setCurrentItem(node);
  folderTreeView->blockSignals(false);
}

// ------------------------------------------------------------------ keys

void TfmProductTreeForm::keyReleaseEvent(QKeyEvent* event) {
  // Esc closes the window where it stands on its own (the pickers).
  if (event->key() == Qt::Key_Escape && isWindow()) {
    reject();
    return;
  }
  QDialog::keyReleaseEvent(event);
}

// Watches two widgets: Delete released in the tree deletes the current folder, and Enter pressed
// in the grid picks the row. Both are consumed, so the views do not act on them as well.
bool TfmProductTreeForm::eventFilter(QObject* watched, QEvent* event) {
  if (watched == folderTreeView && event->type() == QEvent::KeyRelease &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
    btnDeleteGruuop_Click();
    return true;
  }
  if (watched == productsGrid->View() && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      PickCurrent(true);
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

void TfmProductTreeForm::keyPressEvent(QKeyEvent* event) {
  // Esc acts on release; an embedded instance leaves keys to its host.
  if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    // QDialog would close on Esc and click a default button on Enter. Ignoring the event avoids
    // both and, when embedded, passes it on to the parent widget.
    event->ignore();
    return;
  }
  QDialog::keyPressEvent(event);
}

void TfmProductTreeForm::EmbedIn(QWidget* panel) {
  // Qt::Widget drops the dialog's window flags, so isWindow() is false from here on and neither
  // Esc nor a pick closes the form.
  setParent(panel, Qt::Widget);
  if (!panel->layout()) new QVBoxLayout(panel);
  panel->layout()->setContentsMargins(0, 0, 0, 0);
  panel->layout()->addWidget(this);
  // setParent hides the widget, so it has to be shown again; the show event runs FormShow as well.
  show();
}
