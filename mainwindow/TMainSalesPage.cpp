// The page "Продажи/Документы": its tool bar and search bar, the sales
// register with its side card, the documents register, the commands both
// registers share (delete, print, export) and the monthly documents.
#include <QBoxLayout>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPageSize>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>

#include "ClientCardExcel.h"
#include "CardToolButton.h"
#include "SaleDocEntry.h"
#include "ClientRegistry.h"
#include "Errors.h"
#include "Log.h"
#include "GridColumns.h"
#include "SaleRights.h"
#include "SalesRegister.h"
#include "TConnection.h"
#include "TDataSet.h"
#include "TDateEdit.h"
#include "TFlowLayout.h"
#include "TGrid.h"
#include "TMainClientsPage.h"
#include "TMainForm.h"
#include "TMainSalesPage.h"
#include "TReportForm.h"
#include "Seams.h"
#include "SaleDeletion.h"
#include "FileOpener.h"
#include "FreeReport.h"
#include "PageWidgets.h"
#include "TMainReportsPage.h"
#include "TPrompter.h"
#include "TSession.h"
#include "TUtility.h"
#include "TclientEditorForm.h"
#include "TclientListForm.h"
#include "TfmFastClientList.h"
#include "TfmSaleEditor.h"

namespace {

// Reads one field of a register's current row for the delete, preview and rights checks. With rows
// but no current one (CurrentRow() of -1) it answers from row 0. A closed or empty query or an
// unknown field gives an invalid value, which the callers' toLongLong() turns into 0.
QVariant currentOf(TGrid* grid, TDataSet* query, const QString& field) {
  if (!query->Active() || query->IsEmpty()) return {};
  int row = grid->CurrentRow();
  if (row < 0) row = 0;
  const int column = query->FieldIndex(field);
  return column < 0 ? QVariant() : query->ValueAt(row, column);
}


// Serves twice: the constructor takes the captions from it, and LoadSalesDocs takes from it the
// list of columns to leave visible. A field added here must come from the sales statement too.
// Five of the captions are later replaced by showSumCaptions with texts that end in a sum.
const TGridColumns kSaleColumns = {
    {"f_INN", "ИНН"},
    {"f_ClientName", "Клиент"},
    {"f_Number", "Номер продажи"},
    {"f_CreateDate", "Дата создания клиента"},
    {"f_Date", "Дата открытия продажи"},
    {"f_SummNoDiscountShown", "Сумма без скидки"},
    {"f_SummToGrid_cur", "Сумма продажи"},
    {"f_Payment", "Сумма оплаты"},
    {"f_SummExpenses", "Сумма затрат"},
    {"f_SummRetabl", "Рентабельность"},
    {"f_PayDate", "Дата последней оплаты"},
    {"f_Dept", "Долг"},
    {"f_StatusText", "Статус"},
    {"f_DateShipment", "Дата отгрузки"},
    {"f_user2", "Создан Пользователем"},
};

// The sales as printed.
const TGridColumns kPrintColumns = {
    {"f_ClientName", "Клиент"},
    {"f_CreateDate", "Дата создания клиента"},
    {"f_Number", "Номер продажи"},
    {"f_Date", "Дата открытия"},
    {"f_PayDate", "Последняя дата оплаты"},
    {"f_SummToGrid_cur", "Сумма"},
    {"f_StatusText", "Статус"},
    {"f_user2", "Создан пользователем"},
};

// Columns of the goods table in the side card. They are applied again after each opening of
// saleProdQuery in cxGridDBTableView5KeyUp, so a new column has to be named here to be seen.
const TGridColumns kLineColumns = {
    {"f_name", "Наименование"},
    {"f_price", "Цена"},
    {"f_size", "Количество"},
    {"f_TotalSumm", "Всего"},
};

// The trailing space is part of the text, because the client's name is appended directly to it for
// the editor's window title.
const QString kEditCaption = QStringLiteral("Редактирование продажи для ");

// Makes one read-only line of the side card and adds it to the form under its label. The caller
// keeps the pointer to fill it when a sale is selected; the parent widget owns the edit.
QLineEdit* cardEdit(QFormLayout* form, QWidget* parent, const char* name, const QString& label) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(QString::fromLatin1(name));
  e->setReadOnly(true);
  form->addRow(label, e);
  return e;
}

}  // namespace

// The page object is a child of its sheet and is destroyed with it. Controls are built and filled
// first and connected afterwards, so adding the tabs and combo items does not run the handlers
// while half of the members are still unset. The queries get no connection here; LoadSalesDocs
// hands it over at each load.
TMainSalesPage::TMainSalesPage(TMainForm& main, TSession& session, QWidget* sheet)
    : QObject(sheet), m_main(main), m_session(session), DocsTabSheet(sheet) {
  auto* outer = new QVBoxLayout(DocsTabSheet);
  outer->setContentsMargins(2, 2, 2, 2);
  auto* toolBar = new QWidget(DocsTabSheet);
  toolBar->setObjectName(QStringLiteral("RzToolbar1"));
  // The bars wrap their commands into a second line on a narrow screen.
  auto* tools = new TFlowLayout(toolBar);
  btnDocCreate = AddToolButton(toolBar, tools, "btnDocCreate", QStringLiteral("Новая продажа"));
  btnDocEdit = AddToolButton(toolBar, tools, "btnDocEdit", QStringLiteral("Редактировать "));
  btnDocDelete = AddToolButton(toolBar, tools, "btnDocDelete", QStringLiteral("Удалить"));
  BtnDocPrint = AddToolButton(toolBar, tools, "BtnDocPrint", QStringLiteral("Печать"));
  BtnMonthView = AddToolButton(toolBar, tools, "BtnMonthView", QStringLiteral("Экспорт в MS Excel "));
  // The statistics of the sales of the search bar's period.
  statBtn = AddToolButton(toolBar, tools, "statBtn", QStringLiteral("Статистика"));
  auto* cardExcel = AddToolButton(toolBar, tools, "RzToolButton2", QStringLiteral("Карточка клиента (Excel)"));
  AvtoDoc = AddToolButton(toolBar, tools, "AvtoDoc", QStringLiteral("Сформировать документы за месяц"));
  btnDocShow = AddToolButton(toolBar, tools, "btnDocShow", QStringLiteral("Просмотр"));
  btnDocShow->hide();
  bHideSaleCard = AddToolButton(toolBar, tools, "bHideSaleCard", QStringLiteral("Подробно"));
  outer->addWidget(toolBar);

  auto* searchBar = new QWidget(DocsTabSheet);
  searchBar->setObjectName(QStringLiteral("RzPanel19"));
  auto* search = new TFlowLayout(searchBar);
  docFilter = new QLineEdit(searchBar);
  docFilter->setObjectName(QStringLiteral("docFilter"));
  docFilter->setToolTip(QStringLiteral("Ключевое слово для поиска продажи или группы продаж"));
  docFilter->setMinimumWidth(200);
  search->addWidget(docFilter);
  docFilterMode = new QComboBox(searchBar);
  docFilterMode->setObjectName(QStringLiteral("docFilterMode"));
  docFilterMode->setToolTip(QStringLiteral("Тип параметра для поиска продажи или группы продаж"));
  docFilterMode->addItems(SalesRegister::SearchModes());
  search->addWidget(docFilterMode);
  search->addWidget(new QLabel(QStringLiteral("за период (дата открытия) с "), searchBar));
  DocDateA = new TDateEdit(searchBar);
  DocDateA->setObjectName(QStringLiteral("DocDateA"));
  search->addWidget(DocDateA);
  search->addWidget(new QLabel(QStringLiteral("по"), searchBar));
  DocDateB = new TDateEdit(searchBar);
  DocDateB->setObjectName(QStringLiteral("DocDateB"));
  search->addWidget(DocDateB);
  search->addWidget(new QLabel(QStringLiteral("Статус"), searchBar));
  cmbState = new QComboBox(searchBar);
  cmbState->setObjectName(QStringLiteral("cmbState"));
  cmbState->addItems(SalesRegister::StateItems());
  search->addWidget(cmbState);
  DocMatrcom = new QCheckBox(QStringLiteral("Документы для авт. создания новых"), searchBar);
  DocMatrcom->setObjectName(QStringLiteral("DocMatrcom"));
  avtodoccom = new QCheckBox(QStringLiteral("Созданныe автодокументы"), searchBar);
  avtodoccom->setObjectName(QStringLiteral("avtodoccom"));
  search->addWidget(DocMatrcom);
  search->addWidget(avtodoccom);
  RzToolButton13 = AddToolButton(searchBar, search, "RzToolButton13", QStringLiteral("Выполнить поиск"));
  RzToolButton1 = AddToolButton(searchBar, search, "RzToolButton1", QStringLiteral("Отменить поиск"));
  // The detailed filter over the clients' sales (its button stays hidden).
  filterBtn = new QPushButton(QStringLiteral("Подробный фильтр"), searchBar);
  filterBtn->setObjectName(QStringLiteral("filterBtn"));
  search->addWidget(filterBtn);
  filterBtn->hide();
  outer->addWidget(searchBar);

  pageControlSalesDocs = new QTabWidget(DocsTabSheet);
  pageControlSalesDocs->setObjectName(QStringLiteral("pageControlSalesDocs"));
  tabSales = new QWidget(pageControlSalesDocs);
  tabSales->setObjectName(QStringLiteral("tabSales"));
  tabDocs = new QWidget(pageControlSalesDocs);
  tabDocs->setObjectName(QStringLiteral("tabDocs"));
  pageControlSalesDocs->addTab(tabSales, QStringLiteral("Продажи"));
  pageControlSalesDocs->addTab(tabDocs, QStringLiteral("Документы"));
  outer->addWidget(pageControlSalesDocs, 1);

  // The sales and the side card.
  auto* salesRow = new QHBoxLayout(tabSales);
  salesRow->setContentsMargins(0, 0, 0, 0);
  auto* salesLeft = new QVBoxLayout;
  auto* note = new QLabel(QStringLiteral("Для поиска по части текста в фильтре по столбцам, сначала введите знак процента %, "
                                         "далее без пробела укажите необходимый фрагмент для поиска."),
                          tabSales);
  note->setWordWrap(true);
  salesLeft->addWidget(note);
  // One dataset feeds two grids: DocGrid2 on the screen and the hidden DocGrid used for printing.
  // A single Open() refreshes both, so what is printed comes from the same rows as the list.
  SaleQuery = new TDataSet(nullptr, this);
  SaleQuery->setObjectName(QStringLiteral("SaleQuery"));
  DocGrid2 = new TGrid(tabSales);
  DocGrid2->setObjectName(QStringLiteral("DocGrid2DBTableView1"));
  DocGrid2->SetDataSet(SaleQuery);
  // The key lets LoadSalesDocs find the same sale again after a reload, and lets
  // btnDocCreate_Click move to a sale just made, although the row numbers may have shifted.
  DocGrid2->SetKeyField(QStringLiteral("f_Id"));
  DocGrid2->SetFilterRowVisible(true);
  SetGridCaptions(DocGrid2, kSaleColumns);
  for (const char* money : {"f_SummNoDiscountShown", "f_SummToGrid_cur", "f_Payment", "f_SummExpenses", "f_SummRetabl", "f_Dept"})
    DocGrid2->Model()->SetMoneyField(QString::fromLatin1(money));
  DocGrid2->SetSummary(QStringLiteral("f_ClientName"), TGrid::TSummaryKind::Rows);
  for (const char* sum : {"f_SummToGrid_cur", "f_Payment", "f_Dept", "f_SummNoDiscountShown", "f_SummExpenses", "f_SummRetabl"})
    DocGrid2->SetSummary(QString::fromLatin1(sum), TGrid::TSummaryKind::Sum);
  AddEmptyListLabel(DocGrid2);
  salesLeft->addWidget(DocGrid2, 1);
  saleClientName = new QLabel(tabSales);
  saleClientName->setObjectName(QStringLiteral("saleClientName"));
  saleClientName->hide();
  salesLeft->addWidget(saleClientName);
  salesRow->addLayout(salesLeft, 1);
  // The printed view of the sales: never shown.
  DocGrid = new TGrid(tabSales);
  DocGrid->setObjectName(QStringLiteral("DocGridDBTableView1"));
  DocGrid->SetDataSet(SaleQuery);
  DocGrid->SetKeyField(QStringLiteral("f_Id"));
  SetGridCaptions(DocGrid, kPrintColumns);
  DocGrid->Model()->SetMoneyField(QStringLiteral("f_SummToGrid_cur"));
  DocGrid->hide();

  saleCard = new QWidget(tabSales);
  saleCard->setObjectName(QStringLiteral("saleCard"));
  auto* cardLayout = new QVBoxLayout(saleCard);
  cardLayout->addWidget(new QLabel(QStringLiteral("Товары (услуги)"), saleCard));
  saleProdQuery = new TDataSet(nullptr, this);
  saleProd = new TGrid(saleCard);
  saleProd->setObjectName(QStringLiteral("saleProd"));
  saleProd->SetDataSet(saleProdQuery);
  SetGridCaptions(saleProd, kLineColumns);
  for (const char* money : {"f_price", "f_TotalSumm"}) saleProd->Model()->SetMoneyField(QString::fromLatin1(money));
  cardLayout->addWidget(saleProd, 1);
  auto* form = new QFormLayout;
  FullNameClient = cardEdit(form, saleCard, "FullNameClient", QStringLiteral("Полное наименование организации:"));
  CreateDate = cardEdit(form, saleCard, "CreateDate", QStringLiteral("Дата создания клиента:"));
  ClientSales = cardEdit(form, saleCard, "ClientSales", QStringLiteral("Общая сумма продаж на клиента:"));
  ClientDolg = cardEdit(form, saleCard, "ClientDolg", QStringLiteral("Общий долг по клиенту:"));
  Telefon = cardEdit(form, saleCard, "Telefon", QStringLiteral("Телефон:"));
  Email = cardEdit(form, saleCard, "Email", QStringLiteral("E-mail:"));
  WebSite = cardEdit(form, saleCard, "WebSite", QStringLiteral("Web-сайт:"));
  cardLayout->addLayout(form);
  auto* relations = new QPushButton(QStringLiteral("Отношения"), saleCard);
  relations->setObjectName(QStringLiteral("cxButton5"));
  cardLayout->addWidget(relations);
  // The card starts closed in both senses, width 0 and hidden. bHideSaleCardClick tests both
  // before it decides which way to toggle, and cmbStateChange closes the card in the same way.
  saleCard->setFixedWidth(0);
  saleCard->hide();
  salesRow->addWidget(saleCard);

  // The documents.
  auto* docsLayout = new QVBoxLayout(tabDocs);
  docsLayout->setContentsMargins(0, 0, 0, 0);
  // The documents have a dataset of their own, so both registers stay loaded at once and switching
  // the inner tab needs no new reading.
  mainDocQuery = new TDataSet(nullptr, this);
  mainDocQuery->setObjectName(QStringLiteral("mainDocQuery"));
  DocsGrid = new TGrid(tabDocs);
  DocsGrid->setObjectName(QStringLiteral("cxGridDBTableView5"));
  DocsGrid->SetDataSet(mainDocQuery);
  DocsGrid->SetKeyField(QStringLiteral("f_Id"));
  DocsGrid->SetFilterRowVisible(true);
  AddEmptyListLabel(DocsGrid);
  docsLayout->addWidget(DocsGrid);

  // The sales grid's menu.
  auto* menu = new QMenu(DocGrid2);
  menu->setObjectName(QStringLiteral("SaleGridMenu"));
  connect(menu->addAction(QStringLiteral("Редактировать текущую продажу")), &QAction::triggered, this,
          [this] { btnDocEdit_Click(); });
  connect(menu->addAction(QStringLiteral("Новая продажа")), &QAction::triggered, this, [this] { btnDocCreate_Click(); });
  connect(menu->addAction(QStringLiteral("Удалить текущую продажу")), &QAction::triggered, this,
          [this] { btnDocDeleteClick(); });
  QAction* n16 = menu->addAction(QStringLiteral("Перейти в карточку клиента "));
  n16->setObjectName(QStringLiteral("N16"));
  connect(n16, &QAction::triggered, this, [this] {
    if (!SaleQuery->Active() || SaleQuery->IsEmpty()) return;
    m_main.ClientsPage()->OpenClientInTab(SaleQuery->Value(QStringLiteral("f_Client")).toLongLong(),
                    SaleQuery->Value(QStringLiteral("f_ClientName")).toString());
  });
  // Qt emits customContextMenuRequested only under this policy. For a scrolling view the position
  // comes in the coordinates of the viewport, hence the mapping through viewport() rather than
  // through the view itself.
  DocGrid2->View()->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(DocGrid2->View(), &QWidget::customContextMenuRequested, this,
          [this, menu](const QPoint& at) { menu->popup(DocGrid2->View()->viewport()->mapToGlobal(at)); });

  // Signals.
  docFilter->installEventFilter(this);
  DocGrid2->View()->installEventFilter(this);
  DocsGrid->View()->installEventFilter(this);
  connect(btnDocCreate, &QToolButton::clicked, this, [this] { btnDocCreate_Click(); });
  connect(btnDocEdit, &QToolButton::clicked, this, [this] { btnDocEdit_Click(); });
  connect(btnDocDelete, &QToolButton::clicked, this, [this] { btnDocDeleteClick(); });
  connect(BtnDocPrint, &QToolButton::clicked, this, [this] { BtnDocPrintClick(); });
  connect(BtnMonthView, &QToolButton::clicked, this, [this] { BtnMonthViewClick(); });
  connect(btnDocShow, &QToolButton::clicked, this, [this] { btnDocShowClick(); });
  connect(statBtn, &QToolButton::clicked, this, [this] { m_main.ReportsPage()->statBtnClick(DocDateA->value(), DocDateB->value()); });
  // Exports the card that the clients page has open, not the client of the current sale row.
  // Without a card, or with one whose Tag is not above 0, the click does nothing.
  connect(cardExcel, &QToolButton::clicked, this, [this] {
    if (TclientEditorForm* card = m_main.ClientsPage()->Card(); card && card->Tag > 0) ClientCardExcel::Export(card, card->Tag);
  });
  connect(AvtoDoc, &QToolButton::clicked, this, [this] { AvtoDocClick(); });
  connect(DocMatrcom, &QCheckBox::clicked, this, [this] { DocMatrcomClick(); });
  connect(avtodoccom, &QCheckBox::clicked, this, [this] { avtodoccomClick(); });
  connect(RzToolButton13, &QToolButton::clicked, this, [this] { LoadSalesDocs(); });
  connect(RzToolButton1, &QToolButton::clicked, this, [this] { RzToolButton1Click(); });
  connect(filterBtn, &QPushButton::clicked, this, [this] { filterBtnClick(); });
  connect(bHideSaleCard, &QToolButton::clicked, this, [this] { bHideSaleCardClick(); });
  // The start page has to be set before the edit command, since that command runs the editor until
  // it is closed. It then puts StartPage back to 0, so the next ordinary edit does not open on the
  // relations again.
  connect(relations, &QPushButton::clicked, this, [this] {
    if (m_main.fmSaleEditor) m_main.fmSaleEditor->StartPage = TfmSaleEditor::kRelations;
    btnDocEdit_Click();
  });
  // The activated signal comes only from a choice by the user. ShowSalesPage can therefore set the
  // index in code without closing the side card or causing a second load.
  connect(cmbState, &QComboBox::activated, this, [this] { cmbStateChange(); });
  connect(DocDateA, &TDateEdit::valueChanged, this, [this] { LoadSalesDocs(); });
  connect(DocDateB, &TDateEdit::valueChanged, this, [this] { LoadSalesDocs(); });
  connect(pageControlSalesDocs, &QTabWidget::currentChanged, this, [this] { m_main.pcSkladChange(); });
  // Both registers share this handler and the next one's target; it asks SalesOnDocsPage() which
  // grid was meant, so it relies on the clicked grid being on the inner tab in front.
  connect(DocGrid2->View(), &QAbstractItemView::clicked, this, [this] { DocGrid2DBTableView1CellClick(); });
  connect(DocsGrid->View(), &QAbstractItemView::clicked, this, [this] { DocGrid2DBTableView1CellClick(); });
  connect(DocGrid2, &TGrid::RowActivated, this, [this] { btnDocEdit_Click(); });
  connect(saleProd, &TGrid::RowActivated, this, [this] { btnDocEdit_Click(); });
  connect(DocsGrid, &TGrid::RowActivated, this, [this] { cxGridDBTableView5CellDblClick(); });
  // Row changes and model resets are both listened to. After a reload the rows are different ones
  // even when no row change is signalled, and the buttons depend on the client of the row.
  connect(DocGrid2, &TGrid::CurrentRowChanged, this, [this] { SaleQueryAfterScroll(); });
  connect(DocGrid2->Model(), &QAbstractItemModel::modelReset, this, [this] { SaleQueryAfterScroll(); });
  connect(DocsGrid, &TGrid::CurrentRowChanged, this, [this] { SaleQueryAfterScroll(); });
  connect(DocsGrid->Model(), &QAbstractItemModel::modelReset, this, [this] { SaleQueryAfterScroll(); });

  // The two dialogs are run through replaceable functions, and the callers work with what the
  // function leaves in the dialog object. A replacement can therefore fill in Tag and return a
  // result without showing a window.
  ExecSaleEditor = [](QDialog& d) { return d.exec(); };
  ExecClientPicker = [](QDialog& d) { return d.exec(); };
  // The size travels as an int and is cast back to a page size id, so callers pass QPageSize
  // constants. Printer and dialog live on the stack; this is enough because exec() returns only
  // after the preview is closed, and the painting happens within it.
  PreviewRegister = [this](TGrid* grid, int size) {
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageSize(QPageSize(QPageSize::PageSizeId(size)));
    printer.setPageMargins(QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter);
    QPrintPreviewDialog dialog(&printer, &m_main);
    dialog.setWindowTitle(QStringLiteral("Предварительный просмотр"));
    connect(&dialog, &QPrintPreviewDialog::paintRequested, this, [grid](QPrinter* p) {
      // Qt does not support exceptions that leave a slot and pass through its signal delivery, so
      // a failed print is stopped here. The preview may ask for painting more than once, and each
      // request prints the grid anew.
      try {
        grid->Print(p);
      } catch (const TAppError& e) {
        // The preview shows what was drawn; the reason goes to the log.
        Log::Write(QStringLiteral("Печать реестра не выполнена"), e.what());
      }
    });
    dialog.exec();
  };
  // The names under which the layouts are registered are separate from the object names of the
  // grids: DocGrid2, for example, goes in as SaleMainGrid.
  m_main.RegisterGridLayout(QStringLiteral("DocGrid"), DocGrid);
  m_main.RegisterGridLayout(QStringLiteral("SaleMainGrid"), DocGrid2);
  m_main.RegisterGridLayout(QStringLiteral("DocMainGrid"), DocsGrid);
  // Sets the first state of the buttons before anything is loaded. Both queries are closed, so
  // edit, print, export and delete go off, while creating stays on for a user who is not a guest.
  SaleQueryAfterScroll();
}

// Watches the search box and the two grids. Only the swallowed apostrophe returns true and ends
// the event; every other path returns false, so the widgets still handle their keys in the normal
// way.
bool TMainSalesPage::eventFilter(QObject* watched, QEvent* event) {
  // Released keys of the grids and of the search box.
  if (event->type() == QEvent::KeyPress && watched == docFilter) {
    // Tab and the apostrophe are not typed into the search.
    const auto* key = static_cast<QKeyEvent*>(event);
    // The key code and the typed text are both compared, because on some keyboard layouts the
    // apostrophe comes from a key with another code. Returning true keeps the character out of the
    // box.
    if (key->key() == Qt::Key_Apostrophe || key->text() == QStringLiteral("'")) return true;
  }
  if (event->type() != QEvent::KeyRelease) return false;
  const int key = static_cast<QKeyEvent*>(event)->key();
  // A key held down in the search box can send a release for each repetition. These are passed
  // over, so the register is read once when the key is let go, not for every repeated letter. The
  // grids are not limited in this way.
  if (static_cast<QKeyEvent*>(event)->isAutoRepeat() && watched == docFilter) return false;
  if (watched == docFilter) LoadSalesDocs();
  else if (watched == DocGrid2->View()) DocGrid2DBTableView1KeyUp(key);
  else if (watched == DocsGrid->View()) cxGridDBTableView5KeyUp();
  return false;
}

// Keeps the row number for the next ShowSalesPage. With an empty or closed register the former
// number stays; with rows but no current one, -1 is stored as 0.
void TMainSalesPage::RememberRow() {
  if (SaleQuery->Active() && !SaleQuery->IsEmpty()) DocRowIndex = qMax(0, DocGrid2->CurrentRow());
}

// The rights and the status line both depend on which register is in front, so they are worked out
// again after a switch of the inner tab, without reading the lists anew.
void TMainSalesPage::InnerPageChanged() {
  btnDocCreate->setText(SalesOnDocsPage() ? QStringLiteral("Новый документ") : QStringLiteral("Новая продажа"));
  cmbState->setEnabled(true);
  SaleQueryAfterScroll();
  ShowStatus();
}

// The text for the sales is kept in m_salesStatus from the last load or row selection and only
// shown here, while the count of documents is taken from the query at once, as 0 when it is
// closed.
void TMainSalesPage::ShowStatus() {
  // Only while this page is shown; each inner page has its own line.
  if (m_main.pageControl->currentWidget() != DocsTabSheet) return;
  if (SalesOnDocsPage())
    m_main.textSize->setText(QStringLiteral("Количество документов: ") +
                             QString::number(mainDocQuery->Active() ? mainDocQuery->RecordCount() : 0));
  else
    m_main.textSize->setText(m_salesStatus);
}

void TMainSalesPage::ShowFilteredSales(const QString& statement) {
  // The statement stays in force for every later load, whether started by a key, a date or an
  // edit, until ShowAllSales clears it. It is nested as a subquery, so it has to be a complete
  // SELECT that returns f_Client.
  SalesFilterStatement = statement;
  LoadSalesDocs();
}

void TMainSalesPage::ShowAllSales() {
  SalesFilterStatement.clear();
  ShowSalesPage();
}

// Works as a switch. If the button is marked as applied, the filter is taken off and nothing is
// asked; otherwise the clients are chosen and their sales shown.
void TMainSalesPage::filterBtnClick() {
  if (FilterApplied(filterBtn)) {
    RzToolButton1Click();
    return;
  }
  QList<qint64> clients;
  // A cancelled choice leaves before anything is changed, so the list and the mark of the button
  // stay as they were.
  if (!m_main.ClientsPage()->FilterClientsInDetail(&clients)) return;
  ShowFilteredSales(FreeReport::SalesStatement(clients));
  MarkFilterApplied(filterBtn, true);
}

void TMainSalesPage::RzToolButton1Click() {
  ShowAllSales();
  MarkFilterApplied(filterBtn, false);
}

// Index 1 is the documents tab because the constructor adds it second. Nearly every command
// branches on this test, so changing the order of the tabs means changing the number here.
bool TMainSalesPage::SalesOnDocsPage() const { return pageControlSalesDocs->currentIndex() == 1; }

// Entry to the page: restores the chosen state, reads both registers under the wait notice, and
// returns to the row kept by RememberRow. Without an open connection the page is left as it is.
void TMainSalesPage::ShowSalesPage() {
  TConnection* db = m_main.RegistryConnection();
  if (!db || !db->Connected()) return;
  // The monthly copy is offered only where the automatic documents are on.
  const bool autoDocs = m_session.AutoCreateDocs;
  for (QWidget* w : std::initializer_list<QWidget*>{AvtoDoc, DocMatrcom, avtodoccom}) w->setVisible(autoDocs);
  // The index remembered by cmbStateChange has to be back in the box before the load, which reads
  // the state from the box and not from SaleStateIndex.
  cmbState->setCurrentIndex(SaleStateIndex);
  m_main.ShowWait(true, QStringLiteral("Загрузка реестра"));
  try {
    LoadSalesDocs();
  } catch (const TAppError& e) {
    Log::Write(QStringLiteral("Страница продаж не прочитана"), e.what());
    // The wait notice is taken down before the message is shown, and the early return would
    // otherwise skip the call at the end that removes it. LoadSalesDocs reports the failures of
    // its own reads itself; this branch takes what gets past it.
    m_main.ShowWait(false, {});
    TPrompter::Instance().Error(e.Text());
    return;
  }
  DocGrid2->setFocus();
  // The list may have become shorter since the row was kept. With 10 rows and a DocRowIndex of 12
  // the position is left where the load put it; with 7 the eighth row becomes current.
  if (DocRowIndex >= 0 && DocRowIndex < DocGrid2->RowCount()) DocGrid2->SetCurrentRow(DocRowIndex);
  m_main.ShowWait(false, {});
}

// Reads both registers with one set of search values, restores the current rows, then computes the
// sums for captions and status line. Nearly all search controls and commands end here, so it must
// stand being called at any time, including before login, when it does nothing.
void TMainSalesPage::LoadSalesDocs() {
  TConnection* db = m_main.RegistryConnection();
  if (!db || !db->Connected() || !m_session.LoggedIn) return;
  const TSession& s = m_session;
  SalesRegister::TFilter f;
  f.From = DocDateA->value();
  f.To = DocDateB->value();
  // State and mode are passed as plain positions in their boxes. They mean something only as long
  // as the items come, in the same order, from the StateItems() and SearchModes() of
  // SalesRegister, which also builds the statements.
  f.State = cmbState->currentIndex();
  f.Templates = DocMatrcom->isChecked();
  f.AutoCopies = avtodoccom->isChecked();
  f.Mode = docFilterMode->currentIndex();
  f.Text = docFilter->text();
  SaleQuery->SetConnection(db);
  mainDocQuery->SetConnection(db);
  // The keys have to be taken before the queries are opened again, since opening replaces the
  // rows. An invalid key means that no row was current, and then no row is looked for afterwards.
  const QVariant saleKey = DocGrid2->CurrentKey();
  const QVariant docKey = DocsGrid->CurrentKey();
  try {
    const SalesRegister::TStatement docs = SalesRegister::DocsStatement(s, f);
    mainDocQuery->SQL = docs.Sql;
    mainDocQuery->Params = docs.Params;
    mainDocQuery->Open();
    if (!SalesFilterStatement.isEmpty()) {
      // The detailed filter's sales stand in for the period's.
      SaleQuery->SQL = QStringLiteral("SELECT * FROM (") + SalesFilterStatement + QStringLiteral(") WHERE ") +
                       ClientVisibility::SaleAccessCondition(s, 0).replace(QStringLiteral("Sales.f_Client"),
                                                                           QStringLiteral("f_Client"));
      // An earlier search may have left its parameters in the query. This statement binds none, so
      // they are cleared.
      SaleQuery->Params = {};
    } else {
      const SalesRegister::TStatement sales = SalesRegister::SalesStatement(s, f, m_main.ClientsPage()->SaleParamColumns());
      SaleQuery->SQL = sales.Sql;
      SaleQuery->Params = sales.Params;
    }
    SaleQuery->Open();
  } catch (const TAppError& e) {
    Log::Write(QStringLiteral("Список продаж не прочитан"), e.what());
    TPrompter::Instance().Error(e.Text());
    // Leaves before the columns, captions and status line are touched. The documents are read
    // first, so they may already be new when it was the sales that failed.
    return;
  }
  static const TGridColumns kDocsColumns = {{"f_DocDate", "Дата"},
                                            {"f_DocNumber", "Номер"},
                                            {"f_TypeName", "Тип документа"},
                                            {"f_INNCLIENT", "ИНН"},
                                            {"f_ClientName", "Клиент"},
                                            {"f_Number_sales", "Номер продажи"},
                                            {"f_Date_sales", "Дата открытия продажи"},
                                            {"f_Note_sales", "Описание"},
                                            {"f_StatusName", "Статус"}};
  ShowOnlyColumns(DocsGrid, kDocsColumns);
  SetGridCaptions(DocsGrid, kDocsColumns);
  // The sale extra parameters stay visible after the fixed columns.
  TGridColumns shown = kSaleColumns;
  // The extra columns are recognised by a name that begins with "Value" and can be listed only
  // now, when the open query knows its fields. All names are gathered before pointers into them
  // are taken, and the list stays alive while ShowOnlyColumns uses them. They get an empty caption
  // here.
  QList<QByteArray> params;
  for (int c = 0; c < SaleQuery->FieldCount(); ++c)
    if (SaleQuery->Field(c).Name.startsWith(QStringLiteral("Value"))) params << SaleQuery->Field(c).Name.toLatin1();
  for (const QByteArray& p : params) shown.emplace_back(p.constData(), "");
  ShowOnlyColumns(DocGrid2, shown);
  ShowOnlyColumns(DocGrid, kPrintColumns);
  DocGrid2->SetColumnWidth(QStringLiteral("f_user2"), 120);
  // Looks the former rows up by their f_Id, so the user stays on the same sale and document even
  // if new rows have come in above them.
  if (saleKey.isValid()) DocGrid2->LocateKey(saleKey);
  if (docKey.isValid()) DocsGrid->LocateKey(docKey);

  // Captions and the status line carry the sums of the sales the user may see.
  SalesRegister::TSums sums;
  // The sums are a separate reading. If it fails, the lists are already new and remain shown,
  // while the captions and the status line keep their former sums.
  try {
    sums = SalesRegister::PeriodSums(*db, s, f);
  } catch (const TAppError& e) {
    Log::Write(QStringLiteral("Список документов не прочитан"), e.what());
    TPrompter::Instance().Error(e.Text());
    return;
  }
  showSumCaptions(sums);
  // In search mode 1 the status line gives the count alone, as "Количество продаж: 12"; in the
  // other modes the amount follows it after " на сумму: ".
  if (f.Mode == 1)
    m_salesStatus = QStringLiteral("Количество продаж: ") + QString::number(SaleQuery->RecordCount());
  else
    m_salesStatus = QStringLiteral("Количество продаж: ") + QString::number(SaleQuery->RecordCount()) +
                    QStringLiteral(" на сумму: ") + SalesRegister::PlainText(sums.Summ);
  ShowStatus();
  // LocateKey may have moved the current row since the queries were opened, so the buttons are set
  // once more for the row that is current in the end.
  SaleQueryAfterScroll();
}

// The column captions carry the sums of the sales the user may see.
void TMainSalesPage::showSumCaptions(const SalesRegister::TSums& sums) {
  // Five captions are replaced whole, fixed text and sum together, so calling this again does not
  // pile up numbers. Column f_SummNoDiscountShown keeps its plain caption.
  DocGrid2->SetCaption(QStringLiteral("f_SummToGrid_cur"), QStringLiteral("Сумма продажи: ") + SalesRegister::RoundedText(sums.Summ));
  DocGrid2->SetCaption(QStringLiteral("f_Dept"), QStringLiteral("Долг: ") + SalesRegister::RoundedText(sums.Dept));
  DocGrid2->SetCaption(QStringLiteral("f_Payment"), QStringLiteral("Сумма Оплаты: ") + SalesRegister::RoundedText(sums.Payment));
  DocGrid2->SetCaption(QStringLiteral("f_SummExpenses"), QStringLiteral("Сумма затрат: ") + SalesRegister::RoundedText(sums.Expenses));
  DocGrid2->SetCaption(QStringLiteral("f_SummRetabl"), QStringLiteral("Рентабельность: ") + SalesRegister::RoundedText(sums.Retabl));
}

// Takes AllSums, which is given the session but no search filter, unlike the PeriodSums of
// LoadSalesDocs. The commands call it after the reload, so these are the sums left in the captions
// until the next load.
void TMainSalesPage::UpdateSaleColumnSums() {
  TConnection* db = m_main.RegistryConnection();
  if (!db || !db->Connected()) return;
  SalesRegister::TSums sums;
  try {
    sums = SalesRegister::AllSums(*db, m_session);
  } catch (const TAppError& e) {
    Log::Write(QStringLiteral("Суммы продаж не посчитаны"), e.what());
    TPrompter::Instance().Error(e.Text());
    return;
  }
  showSumCaptions(sums);
}

void TMainSalesPage::cmbStateChange() {
  // The choice is stored for ShowSalesPage, which puts it back when the page is shown again. The
  // side card is then closed, as the sale it describes may be absent from the list of the new
  // state.
  SaleStateIndex = cmbState->currentIndex();
  saleCard->setFixedWidth(0);
  saleCard->hide();
  bHideSaleCard->setText(QStringLiteral("Подробно"));
  LoadSalesDocs();
}

void TMainSalesPage::bHideSaleCardClick() {
  // Being visible is not enough, because a card of width 0 shows nothing; such a card counts as
  // closed and is opened to 400. The caption of the button names the opposite of the present
  // state.
  if (saleCard->isVisible() && saleCard->width() > 0) {
    saleCard->setFixedWidth(0);
    saleCard->hide();
    bHideSaleCard->setText(QStringLiteral("Подробно"));
  } else {
    saleCard->setFixedWidth(400);
    saleCard->show();
    bHideSaleCard->setText(QStringLiteral("Скрыть подробности"));
  }
}

void TMainSalesPage::SaleQueryAfterScroll() {
  const bool empty = !SaleQuery->Active() || SaleQuery->IsEmpty();
  const int row = DocGrid2->CurrentRow();
  // Without a row the label is emptied, so the name of a client from an earlier list does not
  // remain.
  saleClientName->setText(empty || row < 0 ? QString()
                                           : SaleQuery->ValueAt(row, SaleQuery->FieldIndex(QStringLiteral("f_ClientName"))).toString());
  for (QToolButton* b : {BtnDocPrint, btnDocEdit, BtnMonthView, btnDocShow, statBtn}) b->setEnabled(!empty);
  // Changing a sale or a document needs a role that changes data and the edit
  // right on the client of the register's current row; the commands check
  // again when they run. Viewing stays open.
  const TSession& s = m_session;
  const bool docs = SalesOnDocsPage();
  TGrid* grid = docs ? DocsGrid : DocGrid2;
  TDataSet* query = docs ? mainDocQuery : SaleQuery;
  const bool rows = query->Active() && !query->IsEmpty();
  TConnection* db = m_main.RegistryConnection();
  // Starts from "no" and turns to "yes" only by a successful answer for the row's client. An empty
  // register, a guest, a lost connection and a failed reading all leave the delete button off.
  bool mayChange = false;
  if (rows && !s.IsGuest() && db && db->Connected()) {
    try {
      mayChange = SaleRights::MayChangeClient(*db, s, currentOf(grid, query, QStringLiteral("f_Client")).toLongLong());
    } catch (const TAppError& e) {
      // The commands stay off until the next row; the reason goes to the log.
      Log::Write(QStringLiteral("Право на изменение продажи не прочитано"), e.what());
    }
  }
  btnDocDelete->setEnabled(mayChange);
  // A new sale is made for a client chosen then; a new document belongs to the current row's sale.
  btnDocCreate->setEnabled(!s.IsGuest() && (!docs || !rows || mayChange));
}

// The current row's value of a register (an invalid value on an empty one).
static QVariant currentValue(TGrid* grid, TDataSet* query, const QString& field) {
  // Follows the same rule as currentOf: when rows exist but none is current, the first one
  // answers, so edit and create act on row 0 in that case.
  if (!query->Active() || query->IsEmpty()) return {};
  int row = grid->CurrentRow();
  if (row < 0) row = 0;
  const int column = query->FieldIndex(field);
  return column < 0 ? QVariant() : query->ValueAt(row, column);
}

void TMainSalesPage::DocGrid2DBTableView1CellClick() {
  TConnection* db = m_main.RegistryConnection();
  if (!db || !db->Connected()) return;
  // Cleared first, so a click in an empty register leaves no client from an earlier click for the
  // clients page to follow.
  m_main.GotoClientId = 0;
  if (!SalesOnDocsPage()) {
    if (!SaleQuery->Active() || SaleQuery->IsEmpty()) return;
    m_main.GotoClientId = currentValue(DocGrid2, SaleQuery, QStringLiteral("f_Client")).toInt();
  } else {
    if (!mainDocQuery->Active() || mainDocQuery->IsEmpty()) return;
    m_main.GotoClientId = currentValue(DocsGrid, mainDocQuery, QStringLiteral("f_Client")).toInt();
  }
  // The clients page follows GotoClientId when it is shown next (FollowClient).
  cxGridDBTableView5KeyUp();
}

// Serves both registers: finds the sale of the current row, then refreshes the status line, the
// goods table and the side card for it. On the documents tab it also sets the client to follow; on
// the sales tab it leaves that to the click handler.
void TMainSalesPage::cxGridDBTableView5KeyUp() {
  TConnection* db = m_main.RegistryConnection();
  if (!db || !db->Connected()) return;
  // Stays 0 when the sales register is empty. The method does not stop there, and the goods and
  // the card are then read for sale 0; an empty documents register ends it instead.
  qint64 sale = 0;
  if (!SalesOnDocsPage()) {
    sale = currentValue(DocGrid2, SaleQuery, QStringLiteral("f_Id")).toLongLong();
  } else {
    if (!mainDocQuery->Active() || mainDocQuery->IsEmpty()) return;
    sale = currentValue(DocsGrid, mainDocQuery, QStringLiteral("f_Sale")).toLongLong();
    m_main.GotoClientId = currentValue(DocsGrid, mainDocQuery, QStringLiteral("f_Client")).toInt();
  }
  // One try covers the sums, the goods and the card, so a failure gives a single message. The
  // fields are filled only after ReadCard has returned, and so are not left half from one sale and
  // half from another.
  try {
    const SalesRegister::TSums all = SalesRegister::AllSums(*db, m_session);
    m_salesStatus = QStringLiteral("Количество продаж: ") + QString::number(SaleQuery->RecordCount()) +
                    QStringLiteral(" на сумму: ") + SalesRegister::PlainText(all.Summ);
    ShowStatus();
    saleProdQuery->SetConnection(db);
    SalesRegister::OpenSaleLines(*saleProdQuery, sale);
    ShowOnlyColumns(saleProd, kLineColumns);
    const SalesRegister::TSaleCard card = SalesRegister::ReadCard(*db, sale);
    FullNameClient->setText(card.Name);
    // The row id of the client is kept beside the displayed name, because the text box itself
    // holds only the name.
    FullNameClientTag = card.ClientRowId;
    Telefon->setText(card.Phone);
    Email->setText(card.Email);
    WebSite->setText(card.Web);
    CreateDate->setText(card.CreateDate);
    ClientSales->setText(SalesRegister::PlainText(card.Sales));
    ClientDolg->setText(SalesRegister::PlainText(card.Debt));
  } catch (const TAppError& e) {
    Log::Write(QStringLiteral("Документ по клавише не обработан"), e.what());
    TPrompter::Instance().Error(e.Text());
  }
  btnDocShow->setEnabled(false);
}

void TMainSalesPage::DocGrid2DBTableView1KeyUp(int key) {
  // Only the arrows that move by one row refresh the card; other keys released in the grid would
  // repeat the same readings for an unchanged row.
  if (key != Qt::Key_Up && key != Qt::Key_Down) return;
  if (!SaleQuery->Active() || SaleQuery->IsEmpty()) return;
  // Moving with the arrows is meant for looking through the list and must not change which client
  // is followed. The value is put back after the shared method, whatever that method did to it;
  // only a click changes it from this grid.
  const int keep = m_main.GotoClientId;
  cxGridDBTableView5KeyUp();
  m_main.GotoClientId = keep;
}

// On the documents tab the document is edited through SaleDocEntry, with its sale and client, and
// the lists are read again only if that reports success. On the sales tab the editor is prepared
// with the current row and run.
void TMainSalesPage::btnDocEdit_Click() {
  TConnection* db = m_main.RegistryConnection();
  if (!db || !db->Connected()) return;
  if (SalesOnDocsPage()) {
    if (!mainDocQuery->Active() || mainDocQuery->IsEmpty()) return;
    const qint64 sale = currentValue(DocsGrid, mainDocQuery, QStringLiteral("f_Sale")).toLongLong();
    const qint64 client = currentValue(DocsGrid, mainDocQuery, QStringLiteral("f_Client")).toLongLong();
    const qint64 doc = currentValue(DocsGrid, mainDocQuery, QStringLiteral("f_Id")).toLongLong();
    if (SaleDocEntry::EditDocument(m_main.fmSaleEditor, sale, client, doc)) LoadSalesDocs();
    return;
  }
  if (!SaleQuery->Active() || SaleQuery->IsEmpty()) return;
  TfmSaleEditor* editor = m_main.fmSaleEditor;
  if (!editor) return;
  // The editor learns what to open from these fields, so they are set before it runs. Tag is the
  // id of the sale, where btnDocCreate_Click passes 0 for a new one. A single editor object is
  // used again and again, so each caller has to set all of them.
  editor->Tag = currentValue(DocGrid2, SaleQuery, QStringLiteral("f_Id")).toInt();
  editor->ClientId = currentValue(DocGrid2, SaleQuery, QStringLiteral("f_Client")).toLongLong();
  editor->RelationId = currentValue(DocGrid2, SaleQuery, QStringLiteral("f_rel")).toLongLong();
  editor->setWindowTitle(kEditCaption + currentValue(DocGrid2, SaleQuery, QStringLiteral("f_ClientName")).toString());
  ExecSaleEditor(*editor);
  // Undoes the choice of the relations button. The lists are then read again whatever the dialog
  // returned, because its result is not looked at.
  editor->StartPage = 0;
  LoadSalesDocs();
  UpdateSaleColumnSums();
}

void TMainSalesPage::btnDocCreate_Click() {
  TConnection* db = m_main.RegistryConnection();
  if (!db || !db->Connected()) return;
  // The role is checked before any window opens. The right on a particular client can be checked
  // only further down, once the client has been picked.
  if (!ClientVisibility::MayChange(m_session)) {
    TUtility::Warning(kNoRightsText);
    return;
  }
  TfmSaleEditor* editor = m_main.fmSaleEditor;
  if (!editor) return;
  if (SalesOnDocsPage()) {
    const qint64 sale = currentValue(DocsGrid, mainDocQuery, QStringLiteral("f_Sale")).toLongLong();
    // An invalid value is taken as "no linked sale". IFNULL gives 0 for a sale without a relation,
    // so such a sale still counts as found. With an empty documents list the sale id is 0 and the
    // database is not asked at all.
    const QVariant rel =
        sale > 0 ? db->Scalar(QStringLiteral("SELECT IFNULL(f_rel, 0) FROM Sales WHERE f_Id = @0"), {sale}) : QVariant();
    if (rel.isValid()) {
      // The document's sale: a new document is made in its editor.
      editor->Tag = int(sale);
      editor->ClientId = currentValue(DocsGrid, mainDocQuery, QStringLiteral("f_Client")).toLongLong();
      editor->RelationId = rel.toLongLong();
      editor->setWindowTitle(kEditCaption + currentValue(DocsGrid, mainDocQuery, QStringLiteral("f_ClientName")).toString());
      ExecSaleEditor(*editor);
      LoadSalesDocs();
      return;
    }
    // Refusing ends the command. Agreeing goes on with the steps used on the sales tab: pick a
    // client, then open the editor for a new sale.
    if (!TUtility::AskYesNo(QStringLiteral("Не обнаружена связанная продажа. Для создания документа необходимо создать "
                                           "продажу! Создать новую продажу?")))
      return;
  }
  // The picker is made on first use, belongs to the main form and is kept for later calls. The
  // connection may have been replaced in the meantime, so a kept picker is given the present one.
  if (!m_clientPicker) m_clientPicker = new TfmFastClientList(db, m_session, &m_main);
  else m_clientPicker->SetConnection(db);
  TfmFastClientList* picker = m_clientPicker;
  // Accepting is not sufficient: a Tag of 0 means that no client was chosen, and a sale cannot be
  // made without one.
  if (ExecClientPicker(*picker) != QDialog::Accepted || picker->Tag == 0) return;
  const qint64 client = picker->Tag;
  if (!SaleRights::MayChangeClient(*db, m_session, client)) {
    TUtility::Warning(kNoRightsText);
    return;
  }
  editor->setWindowTitle(kEditCaption + picker->SelectedName);
  // Tag 0 and relation 0 tell the editor to begin a new sale. Both must be written, since the
  // shared editor may still hold the ids from the last edit.
  editor->Tag = 0;
  editor->ClientId = client;
  editor->RelationId = 0;
  ExecSaleEditor(*editor);
  LoadSalesDocs();
  // A Tag above 0 after the dialog is the id of the sale that was made. The search for it has to
  // follow the reload, as the row is not in the grid before; after a cancelled dialog Tag is still
  // 0 and the position is left alone.
  if (editor->Tag > 0) DocGrid2->LocateKey(editor->Tag);
  UpdateSaleColumnSums();
  m_main.GotoClientId = int(client);
}


// ---------------------------------------------------------------- delete

void TMainSalesPage::btnDocDeleteClick() {
  TConnection* db = m_main.RegistryConnection();
  if (!db || !db->Connected()) return;
  const TSession& s = m_session;
  if (SalesOnDocsPage()) {
    if (!mainDocQuery->Active() || mainDocQuery->IsEmpty()) return;
    const qint64 client = currentOf(DocsGrid, mainDocQuery, QStringLiteral("f_Client")).toLongLong();
    // An empty text means that deleting is allowed. The refusal comes before the question, so the
    // user is not asked to confirm something that would be turned down.
    if (const QString refusal = SalesRegister::DeleteRefusal(*db, s, client); !refusal.isEmpty()) {
      TUtility::Warning(refusal);
      return;
    }
    const QString question = SalesRegister::DeleteDocumentQuestion(
        currentOf(DocsGrid, mainDocQuery, QStringLiteral("f_TypeName")).toString(),
        currentOf(DocsGrid, mainDocQuery, QStringLiteral("f_DocNumber")).toString(),
        currentOf(DocsGrid, mainDocQuery, QStringLiteral("f_DocDate")).toString());
    if (!TUtility::AskYesNo(question)) return;
    try {
      SalesRegister::DeleteDocument(*db, s, currentOf(DocsGrid, mainDocQuery, QStringLiteral("f_Id")).toLongLong());
    } catch (const TAppError& e) {
      Log::Write(QStringLiteral("Документ не удалён"), e.what());
      TPrompter::Instance().Error(e.Text());
      return;
    }
    LoadSalesDocs();
    return;
  }
  if (!SaleQuery->Active() || SaleQuery->IsEmpty()) return;
  const qint64 client = currentOf(DocGrid2, SaleQuery, QStringLiteral("f_Client")).toLongLong();
  // Two checks have to pass. CanEditClient is asked only if the first gave no refusal, and it has
  // no text of its own; therefore the general message on missing rights stands in when the refusal
  // is empty.
  if (const QString refusal = SalesRegister::DeleteRefusal(*db, s, client); !refusal.isEmpty() || !m_main.ClientsPage()->CanEditClient(client)) {
    TUtility::Warning(refusal.isEmpty() ? kNoRightsText : refusal);
    return;
  }
  // The question and the deletion are both inside this call. False means that there is nothing to
  // refresh, so the lists are not read again.
  if (!SaleDeletion::AskAndDelete(*db, m_session, currentOf(DocGrid2, SaleQuery, QStringLiteral("f_Id")).toLongLong())) return;
  LoadSalesDocs();
  UpdateSaleColumnSums();
}

// ---------------------------------------------------------------- print, export, preview

void TMainSalesPage::BtnDocPrintClick() {
  // Calling an empty std::function throws, so a page whose preview has been taken out simply does
  // nothing.
  if (!PreviewRegister) return;
  // The documents are printed from their own grid on Letter. The sales are printed on A4 from the
  // hidden DocGrid, which has the shorter set of columns in kPrintColumns.
  if (SalesOnDocsPage()) PreviewRegister(DocsGrid, QPageSize::Letter);
  else PreviewRegister(DocGrid, QPageSize::A4);
}

void TMainSalesPage::BtnMonthViewClick() {
  QString path = TPrompter::Instance().SaveFileName(QStringLiteral("Экспорт в MS Excel"), QStringLiteral("Table.xlsx"),
                                                    QStringLiteral("Excel (*.xlsx)"));
  // An empty path means that the file dialog was cancelled.
  if (path.isEmpty()) return;
  // The comparison ignores case: "Report" becomes "Report.xlsx", while "Report.XLSX" is kept as it
  // is.
  if (!path.endsWith(QStringLiteral(".xlsx"), Qt::CaseInsensitive)) path += QStringLiteral(".xlsx");
  try {
    (SalesOnDocsPage() ? DocsGrid : DocGrid2)->ExportToExcel(path);
    // A file that was written but could not be opened is turned into an exception, so it takes the
    // same way as a failed export. That handler catches std::exception, wider than TAppError
    // elsewhere; the reason and path go to the log, and the user sees a general warning.
    if (!FileOpener::OpenWrittenFile(path)) throw TFileError(path);
  } catch (const std::exception& e) {
    Log::Write(QStringLiteral("Экспорт реестра в MS Excel: ") + path, e.what());
    TUtility::Warning(QStringLiteral("Неизвестная ошибка"));
  }
}

// A double click or Enter on a document opens its preview, whereas the same action on a sale opens
// the editor. The sale and the client go along with the document's own id.
void TMainSalesPage::cxGridDBTableView5CellDblClick() {
  if (!mainDocQuery->Active() || mainDocQuery->IsEmpty()) return;
  SaleDocEntry::PreviewDocument(m_main.fmSaleEditor, currentOf(DocsGrid, mainDocQuery, QStringLiteral("f_Sale")).toLongLong(),
                                currentOf(DocsGrid, mainDocQuery, QStringLiteral("f_Client")).toLongLong(),
                                currentOf(DocsGrid, mainDocQuery, QStringLiteral("f_Id")).toLongLong());
}

void TMainSalesPage::btnDocShowClick() {
  if (!m_main.ReportForm || !mainDocQuery->Active() || mainDocQuery->IsEmpty()) return;
  // Printing a document needs its sale and client beside its id.
  m_main.ReportForm->Tag = currentOf(DocsGrid, mainDocQuery, QStringLiteral("f_Id")).toInt();
  m_main.ReportForm->SaleId = currentOf(DocsGrid, mainDocQuery, QStringLiteral("f_Sale")).toInt();
  m_main.ReportForm->ClientId = currentOf(DocsGrid, mainDocQuery, QStringLiteral("f_Client")).toLongLong();
  m_main.ReportForm->PrintDocument();
}

// ---------------------------------------------------------------- monthly documents

void TMainSalesPage::CreateMonthDocuments() {
  TConnection* db = m_main.RegistryConnection();
  if (!db || !db->Connected()) return;
  if (!ClientVisibility::MayChange(m_session)) {
    TUtility::Warning(kNoRightsText);
    return;
  }
  MonthlyDocs::TResult r;
  try {
    // The day comes from Seams::Today() and not from the system clock directly, so the month being
    // made can be set from outside.
    r = MonthlyDocs::CreateMonthDocuments(*db, Seams::Today());
  } catch (const TAppError& e) {
    Log::Write(QStringLiteral("Документы за месяц не созданы"), e.what());
    TPrompter::Instance().Error(e.Text());
    return;
  }
  // A run can fail in two ways: by an exception, handled above, or by ending normally with a text
  // in Error, which is shown here.
  if (!r.Error.isEmpty()) TPrompter::Instance().Error(r.Error);
}

// Goes through the search button, so the reload follows the same way as a search by hand. It takes
// place even if the creation was refused or failed.
void TMainSalesPage::AvtoDocClick() {
  CreateMonthDocuments();
  RzToolButton13->click();
}

void TMainSalesPage::DocMatrcomClick() {
  // The two boxes exclude each other, though both may be off. setChecked() does not emit clicked,
  // so the handler of the other box does not run and the lists are read only once.
  avtodoccom->setChecked(false);
  RzToolButton13->click();
}

void TMainSalesPage::avtodoccomClick() {
  // The counterpart of DocMatrcomClick: the other box is cleared before the search, so
  // LoadSalesDocs does not see both set.
  DocMatrcom->setChecked(false);
  RzToolButton13->click();
}

