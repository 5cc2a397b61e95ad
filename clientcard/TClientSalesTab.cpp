/*
 * Builds the sales page of a client card: the sales with the stages of the current one below, and
 * a second page with the client's documents, both served by one toolbar. LoadSales opens the two
 * lists, puts the totals into the captions, restores the current rows and then refreshes the
 * stages and the buttons. Most actions read their ids from the current grid row, run an editor or
 * a delete, and end in LoadSales or in reopenKeeping for the list concerned. The sale and stage
 * editors come from the card's host, so each use has to allow for a missing form. Since buttons
 * may be out of date, newSale and runStageEditor check the rights again before acting.
 */
#include "TClientSalesTab.h"

#include <QDateTime>
#include <algorithm>
#include <QEvent>
#include <QLabel>
#include <QTableView>
#include <QTabWidget>
#include "TToolBar.h"
#include <QToolButton>
#include <QVBoxLayout>
#include <QTimer>

#include "CardToolButton.h"
#include "ClientCardTabs.h"
#include "ClientMainInfo.h"
#include "ClientRegistry.h"
#include "ClientSales.h"
#include "Errors.h"
#include "FileOpener.h"
#include "GridColumns.h"
#include "OtherParams.h"
#include "SaleDocEntry.h"
#include "SaleRights.h"
#include "Seams.h"
#include "TClientRelationsTab.h"
#include "TConnection.h"
#include "TDataSet.h"
#include "TGrid.h"
#include "ClientCardHost.h"
#include "TPrompter.h"
#include "TSession.h"
#include "TUtility.h"
#include "TclientEditorForm.h"
#include "TfmSaleEditor.h"
#include "TfmStageEditor.h"

namespace CS = ClientSales;

namespace {

// The order here is also the default column order, through m_saleFields. LoadSales replaces the
// captions of the sum, payment and debt columns with ones that carry totals.
const TGridColumns kSaleColumns = {
    {"f_number", "Номер продажи"},
    {"f_date", "Дата открытия"},
    {"f_SummShown", "Сумма продажи"},
    {"f_payment", "Сумма оплаты"},
    {"f_PayDate", "Дата последней оплаты"},
    {"f_dept", "Долг"},
    {"f_StatusText", "Статус"},
    {"f_DateShipment", "Дата отгрузки"},
    {"f_user2", "Создан пользователем"},
};

// Fields such as f_Id, f_Sale and f_Client are not listed and so are hidden, but the handlers
// still read them through current().
const TGridColumns kDocColumns = {
    {"f_DocDate", "Дата"},
    {"f_DocNumber", "Номер"},
    {"f_TypeName", "Тип документа"},
    {"f_ClientName", "Клиент"},
    {"f_Number_sales", "Номер продажи"},
    {"f_Date_sales", "Дата открытия продажи"},
    {"f_Note_sales", "Описание"},
    {"f_StatusName", "Статус"},
};

const TGridColumns kStageColumns = {
    {"f_Number", "Номер"},
    {"f_Date", "Дата"},
    {"f_StageName", "Этап"},
    {"f_Note", "Комментарий"},
};

// The create button carries one of these two captions, depending on the page in front.
const QString kNewSale = QStringLiteral("Новая продажа");
const QString kNewDocument = QStringLiteral("Новый документ");
const QString kEditorCaption = QStringLiteral("Редактирование продажи для ");
const QString kNoSaleQuestion = QStringLiteral(
    "Не обнаружена связанная продажа. Для создания документа необходимо создать продажу! Создать новую продажу?");
const QString kSaveClientFirst = QStringLiteral("Сначала необходимо сохранить сведения о клиенте");

// The value of a field in the grid's current row; invalid without one.
QVariant current(const TGrid* grid, const TDataSet* query, const QString& field) {
  // The grid's row number is used directly as a record number, so the data set itself need not be
  // moved. An invalid result turns into 0 with toLongLong, which the callers take as having no
  // record.
  if (!query->Active() || query->IsEmpty()) return {};
  const int row = grid->CurrentRow();
  const int column = query->FieldIndex(field);
  if (row < 0 || column < 0) return {};
  return query->ValueAt(row, column);
}

// The grids print on Letter with 12.7 mm margins.
void letterPages(TGrid* grid) { grid->SetPageLayout(QPageSize(QPageSize::Letter), QMarginsF(12.7, 12.7, 12.7, 12.7)); }

}  // namespace

TClientSalesTab::TClientSalesTab(TclientEditorForm* card, TSession& session)
    : QWidget(card->Page(ClientCardTabs::kSales)), m_card(card), m_session(session) {
  // Of finds the tab by this object name, so both strings must change together.
  setObjectName(QStringLiteral("salesTab"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  RzToolbar2 = new TToolBar(this);
  RzToolbar2->setObjectName(QStringLiteral("RzToolbar2"));
  DocCreate = AddToolButton(RzToolbar2, "DocCreate", kNewSale);
  DocEdit = AddToolButton(RzToolbar2, "DocEdit", QStringLiteral("Редактировать"));
  DocDelete = AddToolButton(RzToolbar2, "DocDelete", QStringLiteral("Удалить"));
  DocPrint = AddToolButton(RzToolbar2, "DocPrint", QStringLiteral("Печать"));
  MonthView = AddToolButton(RzToolbar2, "MonthView", QStringLiteral("Экспорт в MS Excel"));
  layout->addWidget(RzToolbar2);

  pageControlSalesDocs = new QTabWidget(this);
  pageControlSalesDocs->setObjectName(QStringLiteral("pageControlSalesDocs"));
  layout->addWidget(pageControlSalesDocs, 1);

  // "Продажи": the sales, and under them the stages of the current sale.
  tsProds = new QWidget(pageControlSalesDocs);
  tsProds->setObjectName(QStringLiteral("tsProds"));
  auto* prods = new QVBoxLayout(tsProds);
  prods->setContentsMargins(0, 0, 0, 0);
  SaleQuery1 = new TDataSet(&db(), this);
  SaleQuery1->setObjectName(QStringLiteral("SaleQuery1"));
  DocGrid = new TGrid(tsProds);
  DocGrid->setObjectName(QStringLiteral("DocGrid"));
  DocGrid->View()->setObjectName(QStringLiteral("DocGridDBTableView1"));
  DocGrid->SetDataSet(SaleQuery1);
  DocGrid->SetKeyField(QStringLiteral("f_Id"));
  DocGrid->SetFilterRowVisible(true);
  for (const char* money : {"f_SummShown", "f_payment", "f_dept"}) DocGrid->Model()->SetMoneyField(QString::fromLatin1(money));
  letterPages(DocGrid);
  AddEmptyListLabel(DocGrid);
  prods->addWidget(DocGrid, 3);

  stageToolbar = new TToolBar(tsProds);
  stageToolbar->setObjectName(QStringLiteral("stageToolbar"));
  auto* stageCaption = new QLabel(QStringLiteral("Этапы"), stageToolbar);
  stageToolbar->addWidget(stageCaption);
  stageInsert = AddToolButton(stageToolbar, "stageInsert", QStringLiteral("Добавить этап"));
  stageEdit = AddToolButton(stageToolbar, "stageEdit", QStringLiteral("Изменить этап"));
  prods->addWidget(stageToolbar);
  stageQuery = new TDataSet(&db(), this);
  stageQuery->setObjectName(QStringLiteral("stageQuery"));
  stageGrid = new TGrid(tsProds);
  stageGrid->setObjectName(QStringLiteral("stageGrid"));
  stageGrid->SetDataSet(stageQuery);
  stageGrid->SetKeyField(QStringLiteral("f_Id"));
  SetGridCaptions(stageGrid, kStageColumns);
  AddEmptyListLabel(stageGrid);
  prods->addWidget(stageGrid, 1);
  pageControlSalesDocs->addTab(tsProds, QStringLiteral("Продажи"));

  // "Документы".
  tsProvs = new QWidget(pageControlSalesDocs);
  tsProvs->setObjectName(QStringLiteral("tsProvs"));
  auto* docs = new QVBoxLayout(tsProvs);
  docs->setContentsMargins(0, 0, 0, 0);
  mainDocQuery = new TDataSet(&db(), this);
  mainDocQuery->setObjectName(QStringLiteral("mainDocQuery"));
  DocsGrid = new TGrid(tsProvs);
  DocsGrid->setObjectName(QStringLiteral("DocsGrid"));
  DocsGrid->View()->setObjectName(QStringLiteral("cxGridDBTableView6"));
  DocsGrid->SetDataSet(mainDocQuery);
  DocsGrid->SetKeyField(QStringLiteral("f_Id"));
  DocsGrid->SetFilterRowVisible(true);
  SetGridCaptions(DocsGrid, kDocColumns);
  DocsGrid->SetSummary(QStringLiteral("f_DocDate"), TGrid::TSummaryKind::Rows);
  letterPages(DocsGrid);
  AddEmptyListLabel(DocsGrid);
  docs->addWidget(DocsGrid);
  pageControlSalesDocs->addTab(tsProvs, QStringLiteral("Документы"));

  // The results are kept because a stored layout decides the column order: when one was loaded,
  // the arrange methods do not set positions.
  m_saleLayout = DocGrid->LoadLayout(layoutFile(QStringLiteral("SaleClientGrid")));
  m_docLayout = DocsGrid->LoadLayout(layoutFile(QStringLiteral("DocClientGrid")));
  card->Page(ClientCardTabs::kSales)->layout()->addWidget(this);

  // Index 0 is the sales page, by the order of the addTab calls above; onDocsPage relies on the
  // same order.
  connect(pageControlSalesDocs, &QTabWidget::currentChanged, this,
          [this](int index) { DocCreate->setText(index == 0 ? kNewSale : kNewDocument); });
  connect(DocCreate, &QToolButton::clicked, this, &TClientSalesTab::DocCreate1Click);
  connect(DocEdit, &QToolButton::clicked, this, &TClientSalesTab::DocEditClick);
  connect(DocDelete, &QToolButton::clicked, this, &TClientSalesTab::DocDeleteClick);
  connect(DocPrint, &QToolButton::clicked, this, &TClientSalesTab::DocPrintClick);
  connect(MonthView, &QToolButton::clicked, this, &TClientSalesTab::MonthViewClick);
  connect(DocGrid, &TGrid::RowActivated, this, &TClientSalesTab::DocGridDBTableView1CellDblClick);
  connect(DocsGrid, &TGrid::RowActivated, this, &TClientSalesTab::cxGridDBTableView6CellDblClick);
  // Moving to another sale reloads its stages; LoadSales also calls LoadStages directly, for the
  // case where the current row does not change.
  connect(DocGrid, &TGrid::CurrentRowChanged, this, &TClientSalesTab::LoadStages);
  connect(stageInsert, &QToolButton::clicked, this, &TClientSalesTab::stageInsertClick);
  connect(stageEdit, &QToolButton::clicked, this, &TClientSalesTab::stageEditClick);

  // These three are the default actions, and callers test them before use. The editor is asked for
  // at each call, not here, so the host may supply it after this tab is built.
  EditDocument = [this](qint64 sale, qint64 client, qint64 doc) {
    return SaleDocEntry::EditDocument(saleEditor(), sale, client, doc);
  };
  PreviewDocument = [this](qint64 sale, qint64 client, qint64 doc) {
    SaleDocEntry::PreviewDocument(saleEditor(), sale, client, doc);
  };
  OpenExportedFile = [](const QString& path) { FileOpener::OpenWrittenFile(path); };

  card->Hooks.LoadSales = [this] { LoadSales(); };
  // The link is made only if the relations tab already exists, so that tab has to be created
  // before this one.
  if (TClientRelationsTab* relations = TClientRelationsTab::Of(card))
    relations->OpenSale = [this](qint64 sale) { OpenSale(sale); };
  // The card reloads this tab each time its window is activated.
  card->installEventFilter(this);
  card->InstallHoverHints();
}

TClientSalesTab::~TClientSalesTab() {
  // Layouts are saved only after a load; a tab that was never shown would otherwise write columns
  // the user has not seen.
  if (!m_shown) return;
  try {
    DocGrid->SaveLayout(layoutFile(QStringLiteral("SaleClientGrid")));
    DocsGrid->SaveLayout(layoutFile(QStringLiteral("DocClientGrid")));
  } catch (const TFileError&) {
    // A folder we may not write to keeps the layouts it had.
  }
}

TClientSalesTab* TClientSalesTab::Of(const TclientEditorForm* card) {
  return card ? card->findChild<TClientSalesTab*>(QStringLiteral("salesTab")) : nullptr;
}

TConnection& TClientSalesTab::db() const { return m_card->Db(); }

QString TClientSalesTab::layoutFile(const QString& name) const { return TGrid::LayoutFile(m_card->ProgramDir, name); }

bool TClientSalesTab::onDocsPage() const { return pageControlSalesDocs->currentIndex() == 1; }

bool TClientSalesTab::eventFilter(QObject* watched, QEvent* event) {
  // Reloads only when the card's own window is activated, the tab has been loaded before, and the
  // sales page is the one in front. Returning from another window then shows changes made there.
  if (watched == m_card && event->type() == QEvent::WindowActivate && m_shown && m_card->isVisible() &&
      m_card->pageControl->currentIndex() == ClientCardTabs::kSales) {
    try {
      // An exception must not leave a Qt event handler, so a failed reload ends here.
      LoadSales();
    } catch (const TAppError&) {
      // The lists keep what they show until the next load.
    }
  }
  return QWidget::eventFilter(watched, event);
}

// ---------------------------------------------------------------- loading

void TClientSalesTab::LoadSales() {
  if (m_card->Host().ShowQuickHelp) m_card->Host().ShowQuickHelp(CS::kSalesTopic);
  // From now on the event filter may reload the lists and the destructor saves their layouts.
  m_shown = true;
  const TSession& session = m_session;
  const qint64 client = m_card->Tag;
  // Both keys are read before the queries are reopened, because they are needed to find the same
  // records again afterwards.
  const QVariant saleKey = DocGrid->CurrentKey();
  const QVariant docKey = DocsGrid->CurrentKey();

  // The extra sale parameters are read anew on each load and follow the fixed columns. The one
  // result feeds the field list, the statement and the captions, so the three cannot disagree.
  const QVector<TParamColumn> params = ClientListSql::ParamTypes(db(), OtherParams::kSaleTip);
  m_saleFields.clear();
  for (const auto& c : kSaleColumns) m_saleFields << QString::fromLatin1(c.first);
  for (const TParamColumn& p : params) m_saleFields << p.Field();

  SaleQuery1->SQL = CS::SalesListSql(session, ClientListSql::ParamColumns(params, ClientListSql::kSaleParamOwner));
  SaleQuery1->Params = {client};
  SaleQuery1->Open();
  mainDocQuery->SQL = CS::DocsListSql(session, client);
  mainDocQuery->Params = {client};
  mainDocQuery->Open();

  // Plain captions go first and the totals over them further down; the other way round the totals
  // would be lost.
  SetGridCaptions(DocGrid, kSaleColumns);
  for (const TParamColumn& p : params) DocGrid->SetCaption(p.Field(), p.Name);
  arrangeSaleColumns();
  arrangeDocColumns();

  // The totals are worked out for the client in the database, not added up from the rows of the
  // grid.
  const CS::TSums sums = CS::Sums(db(), session, client);
  DocGrid->SetCaption(QStringLiteral("f_SummShown"), CS::SummCaption(sums.Summ));
  DocGrid->SetCaption(QStringLiteral("f_dept"), CS::DebtCaption(sums.Debt));
  DocGrid->SetCaption(QStringLiteral("f_payment"), CS::PaymentCaption(sums.Payment));

  // If sale 57 was current and is still listed, it stays current; if it has gone, the first row
  // takes its place. An empty list gets no current row.
  if (!DocGrid->LocateKey(saleKey) && DocGrid->RowCount() > 0) DocGrid->SetCurrentRow(0);
  if (!DocsGrid->LocateKey(docKey) && DocsGrid->RowCount() > 0) DocsGrid->SetCurrentRow(0);
  // The focus is taken only while this page is in front, so that a load from elsewhere does not
  // pull the keyboard away from another tab.
  if (DocGrid->isVisible() && m_card->pageControl->currentIndex() == ClientCardTabs::kSales) DocGrid->setFocus();
  LoadStages();
  updateCreateButton();
}

void TClientSalesTab::arrangeSaleColumns() {
  // Fields of the statement that are not columns of the list stay hidden; the
  // list's own columns keep what the user chose (shown or hidden, order).
  for (int c = 0; c < DocGrid->ColumnCount(); ++c) {
    const QString field = DocGrid->ColumnField(c);
    // Fields are compared without regard to case, so a different spelling in the statement does
    // not hide a column.
    if (!m_saleFields.contains(field, Qt::CaseInsensitive)) DocGrid->SetColumnVisible(field, false);
  }
  // Without a stored layout the fields get their positions in list order: f_number gets 0, f_user2
  // gets 8, and the first extra parameter gets 9.
  if (m_saleLayout) return;
  int position = 0;
  for (const QString& field : m_saleFields) DocGrid->SetColumnPosition(field, position++);
}

// Works like arrangeSaleColumns but with the fixed document columns, which take positions 0 to 7
// when no layout was stored.
void TClientSalesTab::arrangeDocColumns() {
  QStringList fields;
  for (const auto& c : kDocColumns) fields << QString::fromLatin1(c.first);
  for (int c = 0; c < DocsGrid->ColumnCount(); ++c) {
    const QString field = DocsGrid->ColumnField(c);
    if (!fields.contains(field, Qt::CaseInsensitive)) DocsGrid->SetColumnVisible(field, false);
  }
  if (m_docLayout) return;
  int position = 0;
  for (const QString& field : fields) DocsGrid->SetColumnPosition(field, position++);
}

// Without a current sale the id is 0 and the query is still run, so the stages of the sale shown
// before do not stay on screen.
void TClientSalesTab::LoadStages() {
  const qint64 sale = current(DocGrid, SaleQuery1, QStringLiteral("f_Id")).toLongLong();
  const QVariant stageKey = stageGrid->CurrentKey();
  stageQuery->SQL = CS::StagesSql();
  stageQuery->Params = {sale};
  stageQuery->Open();
  ShowOnlyColumns(stageGrid, kStageColumns);
  if (!stageGrid->LocateKey(stageKey) && stageGrid->RowCount() > 0) stageGrid->SetCurrentRow(0);
}

// The zero timer runs the check on the next turn of the event loop. Passing the tab as context
// drops the call if the tab is destroyed first.
void TClientSalesTab::updateCreateButton() {
  // After the card has set its editing state: a new sale also needs a
  // client the user may edit (a new client says why it cannot have one yet).
  QTimer::singleShot(0, this, [this] {
    // The stages change a sale: they need the role and the edit right on the
    // client, whatever the card's own editing state.
    const bool mayChange = m_card->Tag != 0 && SaleRights::MayChangeClient(db(), m_session, m_card->Tag);
    // The stage buttons are set both ways here, while the create and delete buttons below are only
    // ever switched off, which narrows what the card has allowed.
    stageInsert->setEnabled(mayChange);
    stageEdit->setEnabled(mayChange);
    // A client not saved yet has Tag 0. The create button is left as it is, so that newSale can
    // tell the user to save the client first.
    if (!m_card->IsEditable() || m_card->Tag == 0) return;
    if (!CS::MayCreateSale(db(), m_session, m_card->Tag)) DocCreate->setEnabled(false);
    if (!mayChange) DocDelete->setEnabled(false);
  });
}

// Runs the query again with the SQL and parameters of the last LoadSales and keeps the current
// record by its key. Captions, totals and buttons are not refreshed, so use it where only the rows
// may have changed.
void TClientSalesTab::reopenKeeping(TDataSet* query, TGrid* grid) {
  const QVariant key = grid->CurrentKey();
  query->Open();
  if (query == SaleQuery1) arrangeSaleColumns();
  if (query == mainDocQuery) arrangeDocColumns();
  if (!grid->LocateKey(key) && grid->RowCount() > 0) grid->SetCurrentRow(0);
}

void TClientSalesTab::selectLastSale() {
  DocGrid->setFocus();
  // The row number is counted from 0, so with five sales row 4 is selected; an empty list only
  // takes the focus.
  if (DocGrid->RowCount() > 0) DocGrid->View()->selectRow(DocGrid->RowCount() - 1);
}

// ---------------------------------------------------------------- the sale editor

TfmSaleEditor* TClientSalesTab::saleEditor() const {
  // Null when the host has no such callback, and possibly when the callback returns nothing;
  // showSaleEditor tests for both at once.
  return m_card->Host().SaleEditor ? m_card->Host().SaleEditor() : nullptr;
}

// Sale 0 stands for a new sale. The result is 0 as well when the editor was not run, and the
// callers do not use it: they refresh their lists in either case.
int TClientSalesTab::showSaleEditor(qint64 sale, qint64 client, qint64 relation, const QString& clientName) {
  // The editor makes a new sale for its client: never one without a client.
  TfmSaleEditor* fmSaleEditor = saleEditor();
  if (!fmSaleEditor || client == 0) return 0;
  // All four values are set before each run, so nothing of the sale edited before remains if the
  // host hands out the same form again.
  fmSaleEditor->Tag = int(sale);
  fmSaleEditor->ClientId = client;
  fmSaleEditor->RelationId = relation;
  fmSaleEditor->setWindowTitle(kEditorCaption + clientName);
  // When ExecSaleEditor is set, it runs in place of the modal dialog.
  return ExecSaleEditor ? ExecSaleEditor(*fmSaleEditor) : fmSaleEditor->exec();
}

void TClientSalesTab::DocGridDBTableView1CellDblClick() {
  if (!SaleQuery1->Active() || SaleQuery1->IsEmpty()) return;
  // Without the right to edit the client, a double click does nothing and shows no message.
  if (!ClientVisibility::CanEditClient(db(), m_session, m_card->Tag)) return;
  showSaleEditor(current(DocGrid, SaleQuery1, QStringLiteral("f_Id")).toLongLong(), m_card->Tag,
                 current(DocGrid, SaleQuery1, QStringLiteral("f_Rel")).toLongLong(),
                 current(DocGrid, SaleQuery1, QStringLiteral("f_ClientName")).toString());
  LoadSales();
}

void TClientSalesTab::DocEditClick() {
  // The button acts on the page in front: a sale opens in the sale editor, a document goes through
  // EditDocument.
  if (!onDocsPage()) {
    if (!SaleQuery1->Active() || SaleQuery1->IsEmpty()) return;
    showSaleEditor(current(DocGrid, SaleQuery1, QStringLiteral("f_Id")).toLongLong(),
                   current(DocGrid, SaleQuery1, QStringLiteral("f_Client")).toLongLong(),
                   current(DocGrid, SaleQuery1, QStringLiteral("f_Rel")).toLongLong(),
                   current(DocGrid, SaleQuery1, QStringLiteral("f_ClientName")).toString());
    LoadSales();
    selectLastSale();
    return;
  }
  if (!mainDocQuery->Active() || mainDocQuery->IsEmpty()) return;
  const qint64 doc = current(DocsGrid, mainDocQuery, QStringLiteral("f_Id")).toLongLong();
  const qint64 sale = current(DocsGrid, mainDocQuery, QStringLiteral("f_Sale")).toLongLong();
  if (EditDocument) EditDocument(sale, m_card->Tag, doc);
  // Only the document list is reopened here; the sales, their totals and the stages stay as
  // loaded.
  reopenKeeping(mainDocQuery, DocsGrid);
}

void TClientSalesTab::cxGridDBTableView6CellDblClick() {
  // A double click on a document previews it, while editing goes through the toolbar button.
  // Nothing is reloaded afterwards.
  if (!mainDocQuery->Active() || mainDocQuery->IsEmpty()) return;
  // The card's client fills the client side of the document.
  if (PreviewDocument)
    PreviewDocument(current(DocsGrid, mainDocQuery, QStringLiteral("f_Sale")).toLongLong(), m_card->Tag,
                    current(DocsGrid, mainDocQuery, QStringLiteral("f_Id")).toLongLong());
}

void TClientSalesTab::OpenSale(qint64 saleId) {
  // Loaded first, so that a sale added since the last load can be found in the list.
  LoadSales();
  // DocEditClick works on the page in front, so the sales page must be selected before it is
  // called.
  pageControlSalesDocs->setCurrentIndex(0);
  // Another sale than the relation's is never opened in its place.
  if (!DocGrid->LocateKey(saleId)) return;
  DocEditClick();
}

// On the sales page this goes straight to newSale. On the documents page it opens the sale of the
// current document, and turns to newSale only if there is no such sale and the user agrees to
// create one.
void TClientSalesTab::DocCreate1Click() {
  if (onDocsPage()) {
    const qint64 sale = current(DocsGrid, mainDocQuery, QStringLiteral("f_Sale")).toLongLong();
    // IFNULL separates two cases: a sale with no relation gives 0, which is valid and opens the
    // editor, while an invalid value means that no sale was found. An empty document list gives
    // sale 0 and skips the query.
    const QVariant relation =
        sale ? db().Scalar(QStringLiteral("SELECT IFNULL(f_rel, 0) FROM Sales WHERE f_Id = @0"), {sale}) : QVariant();
    if (relation.isValid()) {
      // Documents are made in the sale editor.
      showSaleEditor(sale, current(DocsGrid, mainDocQuery, QStringLiteral("f_Client")).toLongLong(),
                     relation.toLongLong(), current(DocsGrid, mainDocQuery, QStringLiteral("f_ClientName")).toString());
      // The editor can change the sale as well as its documents, so both lists are read again.
      reopenKeeping(SaleQuery1, DocGrid);
      reopenKeeping(mainDocQuery, DocsGrid);
      return;
    }
    if (!TUtility::AskYesNo(kNoSaleQuestion)) return;
  }
  newSale();
}

void TClientSalesTab::newSale() {
  // A sale needs the id of a stored client, and a card that has not been saved has none.
  if (m_card->Tag == 0) {
    TUtility::Warning(kSaveClientFirst);
    return;
  }
  QString name;
  // The right is checked here again, whatever state the button is in. The same call is given the
  // name that goes into the editor's title.
  if (!CS::MayCreateSale(db(), m_session, m_card->Tag, &name)) {
    TUtility::Warning(kNoRightsText);
    return;
  }
  // The zeros stand for a new sale and for no relation.
  showSaleEditor(0, m_card->Tag, 0, name);
  try {
    LoadSales();
    selectLastSale();
  } catch (const TAppError&) {
    // The lists show the new sale at their next load.
  }
}

// ---------------------------------------------------------------- deletes, print, export

void TClientSalesTab::DocDeleteClick() {
  const TSession& session = m_session;
  if (onDocsPage()) {
    if (!mainDocQuery->Active() || mainDocQuery->IsEmpty()) return;
    // The list is reopened only when the delete reports success; a refusal or a cancelled question
    // leaves it as it is.
    if (CS::AskAndDeleteDoc(db(), session, current(DocsGrid, mainDocQuery, QStringLiteral("f_Id")).toLongLong()))
      reopenKeeping(mainDocQuery, DocsGrid);
    return;
  }
  if (!SaleQuery1->Active() || SaleQuery1->IsEmpty()) return;
  // A deleted sale also affects the totals, the stages and possibly the documents, so everything
  // is loaded again and not just this list.
  if (CS::AskAndDeleteSale(db(), session, current(DocGrid, SaleQuery1, QStringLiteral("f_Id")).toLongLong()))
    LoadSales();
}

void TClientSalesTab::DocPrintClick() {
  if (onDocsPage())
    DocsGrid->PrintPreview();
  else
    DocGrid->PrintPreview(QStringLiteral("Продажи"));
}

void TClientSalesTab::MonthViewClick() {
  const QString chosen = TPrompter::Instance().SaveFileName(QStringLiteral("Экспорт в MS Excel"),
                                                            QStringLiteral("Table.xlsx"), QStringLiteral("Excel (*.xlsx)"));
  // An empty name means that the user cancelled the dialog.
  if (chosen.isEmpty()) return;
  // The name from WorkbookName, not the one chosen, is used for writing and for opening, so both
  // refer to the same file.
  const QString path = ClientCardWorkbook::WorkbookName(chosen);
  try {
    (onDocsPage() ? DocsGrid : DocGrid)->ExportToExcel(path);
  } catch (const TAppError& e) {
    TPrompter::Instance().Error(ClientCardWorkbook::kSaveFailed + QStringLiteral(": ") + e.Text());
    return;
  }
  // Reached only after the export has finished without an error.
  if (OpenExportedFile) OpenExportedFile(path);
}

// Copies the sales list into the card's workbook data, with the columns in the order the user
// sees. Before the first LoadSales m_saleFields is empty, so there are no captions either.
void TClientSalesTab::FillWorkbook(ClientCardWorkbook::TCard& card) const {
  QStringList fields;
  for (const QString& f : m_saleFields)
    if (DocGrid->Model()->FieldColumn(f) >= 0) fields << f;
  // The sort is stable, so fields with equal positions keep their order from m_saleFields.
  std::stable_sort(fields.begin(), fields.end(), [this](const QString& a, const QString& b) {
    return DocGrid->ColumnPosition(a) < DocGrid->ColumnPosition(b);
  });
  // Cleared first, so that filling the same card twice does not double the captions and rows.
  card.SaleCaptions.clear();
  card.SaleRows.clear();
  QVector<int> columns;
  for (const QString& f : fields) {
    const int column = DocGrid->Model()->FieldColumn(f);
    card.SaleCaptions << DocGrid->Model()->Caption(column);
    // A field's number in the grid model and its number in the data set are looked up separately.
    // Both loops follow the same field order, so caption and value number i belong together.
    columns << SaleQuery1->FieldIndex(f);
  }
  // A closed query leaves the captions with no rows under them.
  if (!SaleQuery1->Active()) return;
  for (int r = 0; r < SaleQuery1->RecordCount(); ++r) {
    QVariantList row;
    for (int c : columns) row << SaleQuery1->ValueAt(r, c);
    card.SaleRows << row;
  }
}

// ---------------------------------------------------------------- stages

void TClientSalesTab::stageInsertClick() { runStageEditor(0); }

void TClientSalesTab::stageEditClick() {
  if (!stageQuery->Active() || stageQuery->IsEmpty()) return;
  const qint64 stage = current(stageGrid, stageQuery, QStringLiteral("f_Id")).toLongLong();
  // Stage 0 would make runStageEditor add a new stage, so a missing id must not get through.
  if (stage) runStageEditor(stage);
}

// Shared by adding, with stage 0, and by editing. A stage belongs to the current sale, so without
// one, or without a form from the host, nothing happens.
void TClientSalesTab::runStageEditor(qint64 stage) {
  const qint64 sale = current(DocGrid, SaleQuery1, QStringLiteral("f_Id")).toLongLong();
  TfmStageEditor* fmStageEditor = m_card->Host().StageEditor ? m_card->Host().StageEditor() : nullptr;
  if (!sale || !fmStageEditor) return;
  // Refused whatever state the buttons are in: a guest, or a user who may
  // only see the client, changes no stage.
  if (!SaleRights::MayChangeSale(db(), m_session, sale)) {
    TUtility::Warning(kNoRightsText);
    return;
  }
  fmStageEditor->SaleId = sale;
  fmStageEditor->StageId = stage;
  if (ExecStageEditor)
    ExecStageEditor(*fmStageEditor);
  else
    fmStageEditor->exec();
  // A dialog closed without saving changes nothing, so the client's update date is not touched and
  // the lists are not reloaded.
  if (!fmStageEditor->Saved) return;
  // A change of stage counts as a change of the client. The reload that follows finds the same
  // sale by its key and shows its stages again.
  ClientMainInfo::StampUpdateDate(db(), m_card->Tag, Seams::Now());
  LoadSales();
}
