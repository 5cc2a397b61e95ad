// The main window's clients page; here its frame and the client registry:
// the client list, the folder tree left of it, the groups bar above it, the
// list's menu, and the grants over the free report's clients.
#include <QAction>
#include <QBoxLayout>
#include <QMenu>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>

#include "PageWidgets.h"
#include "ClientRegistry.h"
#include "Errors.h"
#include "Log.h"
#include "TPRINTFORM.h"
#include "TPrompter.h"
#include "TClientFolderTree.h"
#include "TClientGroupsBar.h"
#include "TGeneralAccessForm.h"
#include "TGrid.h"
#include "TMainClientsPage.h"

#include "TLoadClientINN.h"
#include "TFlowLayout.h"
#include "TMainForm.h"
#include "TMainMailingPage.h"
#include "TMainSettingsPage.h"
#include "TSession.h"
#include "TUtility.h"
#include "TclientListForm.h"
#include "Tdata.h"

// The order of the four build steps is fixed. BuildClientFilters puts its bar into the layout
// filled by BuildClientRegistry and sets a hook on GroupsBar; buildExportCommands adds to
// ClientFormPopupMenu, also made there, and looks for the command row inside clientleftPanel.
TMainClientsPage::TMainClientsPage(TMainForm& main, TSession& session, QWidget* sheet)
    : QObject(sheet), m_main(main), m_session(session), clientTabSheet(sheet) {
  auto* clientLayout = new QVBoxLayout(clientTabSheet);
  MainPage = new QTabWidget(clientTabSheet);
  MainPage->setObjectName(QStringLiteral("MainPage"));
  clientLayout->addWidget(MainPage);
  TabClientMain = NamedPage(MainPage, "TabClientMain", QStringLiteral("Все клиенты"));
  auto* mainRow = new QHBoxLayout(TabClientMain);
  clientleftPanel = NamedPanel(TabClientMain, "clientleftPanel");
  clientWorkPanel = NamedPanel(TabClientMain, "clientWorkPanel");
  clientWorkPanel->hide();
  // The list and the card beside it share the width evenly at first; on a
  // small screen the card keeps room for its tabs and whole values.
  mainRow->addWidget(clientleftPanel, 1);
  mainRow->addWidget(clientWorkPanel, 1);
  // The width follows the font: at an average character width of 7 pixels the card gets at least
  // 532.
  clientWorkPanel->setMinimumWidth(clientWorkPanel->fontMetrics().averageCharWidth() * 76);
  BuildClientRegistry();
  BuildClientCard();
  BuildClientFilters();
  buildExportCommands();
}

// ClientList is created first because the groups bar and the folder tree both take it in their
// constructors. Its place on the screen is set separately, by the order of the addWidget calls
// below.
void TMainClientsPage::BuildClientRegistry() {
  ClientList = new TclientListForm(&m_main, m_session, clientleftPanel);
  auto* samplePane = new QWidget(clientleftPanel);
  samplePane->setObjectName(QStringLiteral("samplePane"));
  auto* paneLayout = new QVBoxLayout(samplePane);
  paneLayout->setContentsMargins(0, 0, 0, 0);
  GroupsBar = new TClientGroupsBar(&m_main, m_session, ClientList, samplePane);
  paneLayout->addWidget(GroupsBar);
  clientleftPanel->layout()->addWidget(samplePane);
  clientleftPanel->layout()->addWidget(ClientList);

  FolderTree = new TClientFolderTree(&m_main, m_session, ClientList, TabClientMain);
  // Inserted before the two panels. With stretch 0 against their 1 and 1, the tree keeps its own
  // width and the panels share what is left.
  if (auto* row = qobject_cast<QBoxLayout*>(TabClientMain->layout())) row->insertWidget(0, FolderTree, 0);

  ClientFormPopupMenu = new QMenu(&m_main);
  ClientFormPopupMenu->setObjectName(QStringLiteral("ClientFormPopupMenu"));
  QAction* moveToFolder = ClientFormPopupMenu->addAction(QStringLiteral("Переместить в папку..."));
  moveToFolder->setObjectName(QStringLiteral("MoveToFolder"));
  QAction* deleteClient = ClientFormPopupMenu->addAction(QStringLiteral("Удалить клиента"));
  deleteClient->setObjectName(QStringLiteral("N6"));
  connect(moveToFolder, &QAction::triggered, FolderTree, &TClientFolderTree::MoveToFolderClick);
  connect(deleteClient, &QAction::triggered, ClientList, [this] {
    // DeleteCommand, when set, replaces the list's own deletion. It is looked up at the click, so
    // it may be set after this menu is built.
    if (ClientList->DeleteCommand) ClientList->DeleteCommand();
    else ClientList->DeleteSelectedClients();
  });
  // "Удалить клиента" only when there is a client to delete.
  connect(ClientFormPopupMenu, &QMenu::aboutToShow, this, [this, deleteClient] { deleteClient->setEnabled(ClientList->RowCount() > 0); });
  QTableView* listView = ClientList->listGrid->View();
  // With this policy the view sends customContextMenuRequested and shows no menu of its own.
  listView->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(listView, &QWidget::customContextMenuRequested, this, [this, listView](const QPoint& pos) {
    // The position comes in the coordinates of the viewport, not of the view; mapping it from the
    // view would put the menu off by the height of the header.
    ClientFormPopupMenu->popup(listView->viewport()->mapToGlobal(pos));
  });

  // From here on the parts are joined by hooks: the list, the tree and the groups bar report to
  // each other through the page.
  ClientList->FolderFollows = [this](int clientId) { FolderTree->FollowClient(clientId); };
  FolderTree->GroupsChanged = [this] { LoadClientGroups(); };
  // The settings page is asked for when the command runs, so it needn't exist while this page is
  // being built.
  FolderTree->ImportFromExcel = [this](int folder) { m_main.SettingsPage()->ImportClientsFromExcel(folder); };
  GroupsBar->ClearTreeSelection = [this] {
    // The current item and the selection are separate in Qt, so both are dropped when a group is
    // shown and no folder looks chosen.
    FolderTree->tree->setCurrentItem(nullptr);
    FolderTree->tree->clearSelection();
  };
  // The key under which the main window knows this grid's layout.
  m_main.RegisterGridLayout(QStringLiteral("ClientListGrid"), ClientList->listGrid);
}

// Does nothing without an open connection. All three parts get the connection before the tree is
// built, because selecting a folder already makes the list load.
void TMainClientsPage::LoadClientRegistry(TConnection* c) {
  if (!c || !c->Connected()) return;
  ClientList->SetConnection(c);
  FolderTree->SetConnection(c);
  GroupsBar->SetConnection(c);
  // Selecting the root lists every visible client.
  FolderTree->BuildFolderTree();
  // Needs the tree built in the step before, as there is no root to select until then.
  FolderTree->SelectFolder(0, true);
  LoadClientGroups();
}

// The guard makes this a no-op before LoadClientRegistry has given the list its connection.
void TMainClientsPage::ReloadClientList() {
  if (ClientList->Connection()) ClientList->LoadClients(0, {});
}

void TMainClientsPage::BuildFolderTree() { FolderTree->BuildFolderTree(); }

void TMainClientsPage::LoadClientGroups() { GroupsBar->LoadClientGroups(); }

// An administrator may edit even without a connection; for everybody else a missing connection
// means no.
bool TMainClientsPage::CanEditClient(qint64 client) const {
  TConnection* c = m_main.RegistryConnection();
  if (m_session.IsAdmin()) return true;
  return c && ClientVisibility::CanEditClient(*c, m_session, client);
}

void TMainClientsPage::addAccessBtn2Click() {
  TConnection* c = m_main.RegistryConnection();
  // The hook is empty until the report builder has been made by FreeReportWindow, and there is no
  // statement to grant on before that.
  if (!c || !FreeReportResultSql) return;
  if (!m_session.IsAdmin()) {
    TUtility::Warning(kNoRightsText);
    return;
  }
  TGeneralAccessForm window(c, m_session, &m_main);
  // The statement is taken from the builder at this moment; later changes in the builder don't
  // reach the open window.
  window.ClientSql = ClientVisibility::GrantStatement(FreeReportResultSql());
  window.Mode = 1;
  window.exec();
}

// Unlike addAccessBtn2Click it doesn't test for an administrator itself: a refusal comes back in
// the result of AddAccess.
void TMainClientsPage::AddAccess_Click(int user) {
  TConnection* c = m_main.RegistryConnection();
  if (!c || !FreeReportResultSql) return;
  const TGrantResult r = ClientVisibility::AddAccess(*c, m_session, FreeReportResultSql(), user);
  if (!r.Ok()) {
    // The text about missing rights is shown as it is; any other error goes through StoppedText.
    TUtility::Warning(r.Error == kNoRightsText ? r.Error : r.StoppedText());
    return;
  }
  TUtility::Info(QStringLiteral("Пользователь получил права доступа"));
}

void TMainClientsPage::buildExportCommands() {
  // "MS Excel" of the clients page: the client list to a workbook.
  if (auto* commands = clientleftPanel->findChild<QWidget*>(QStringLiteral("clientCommands"))) {
    BtnExport = new QToolButton(commands);
    BtnExport->setObjectName(QStringLiteral("BtnExport"));
    BtnExport->setText(QStringLiteral("MS Excel"));
    BtnExport->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // Index 3 makes it the fourth item of the row.
    if (auto* row = dynamic_cast<TFlowLayout*>(commands->layout())) row->insertWidget(3, BtnExport);
    connect(BtnExport, &QToolButton::clicked, this, [this] { BtnExportClick(); });
  }

  QAction* n20 = ClientFormPopupMenu->addAction(QStringLiteral("Печать карточки и конверта"));
  n20->setObjectName(QStringLiteral("N20"));
  connect(n20, &QAction::triggered, this, [this] { N20Click(); });
}

void TMainClientsPage::N20Click() {
  if (!m_main.PRINTFORM || !ClientList || ClientList->RowCount() == 0) return;
  const int client = ClientList->CurrentClientId();
  // The list may have rows and still no current client; number 0 stands for that, and there is
  // nothing to print.
  if (client == 0) return;
  // Both the field and Prepare get the client before exec(), which blocks until the form is
  // closed.
  m_main.PRINTFORM->ClientId = client;
  m_main.PRINTFORM->Prepare(1, client);
  m_main.PRINTFORM->exec();
}

void TMainClientsPage::BtnExportClick() {
  if (!ClientList) return;
  QString path = TPrompter::Instance().SaveFileName(QStringLiteral("MS Excel"), QStringLiteral("Table.xlsx"),
                                                    QStringLiteral("Excel (*.xlsx)"));
  if (path.isEmpty()) return;
  // "Clients" becomes "Clients.xlsx" and "A.XLSX" stays as it is, but "report.xls" becomes
  // "report.xls.xlsx": the ending is added, never exchanged.
  if (!path.endsWith(QStringLiteral(".xlsx"), Qt::CaseInsensitive)) path += QStringLiteral(".xlsx");
  try {
    ClientList->listGrid->ExportToExcel(path);
  } catch (const TAppError& e) {
    Log::Write(QStringLiteral("Экспорт списка клиентов в MS Excel: ") + path, e.what());
    // The user sees only a general text; the path and the real reason go to the log.
    TUtility::Warning(QStringLiteral("Неизвестная ошибка"));
  }
}

