// The client registry on the main window's clients page: the client list,
// the folder tree left of it, the groups bar above it, the list's menu, and
// the access fragments of the current user.
#include <QBoxLayout>
#include <QMenu>
#include <QTableView>

#include "ClientRegistry.h"
#include "TClientFolderTree.h"
#include "TClientGroupsBar.h"
#include "TGeneralAccessForm.h"
#include "TGrid.h"
#include "TMainForm.h"
#include "TMainSettingsPage.h"
#include "TSession.h"
#include "TUtility.h"
#include "TclientListForm.h"
#include "Tdata.h"

// Creates and wires the widgets without reading any data; LoadClientRegistry does that later. The
// list comes first because the groups bar and the folder tree are both given a pointer to it.
void TMainForm::BuildClientRegistry() {
  ClientList = new TclientListForm(this, clientleftPanel);
  auto* samplePane = new QWidget(clientleftPanel);
  samplePane->setObjectName(QStringLiteral("samplePane"));
  auto* paneLayout = new QVBoxLayout(samplePane);
  paneLayout->setContentsMargins(0, 0, 0, 0);
  GroupsBar = new TClientGroupsBar(this, ClientList, samplePane);
  paneLayout->addWidget(GroupsBar);
  // Added before the list, which puts the groups bar above it.
  clientleftPanel->layout()->addWidget(samplePane);
  clientleftPanel->layout()->addWidget(ClientList);

  FolderTree = new TClientFolderTree(this, ClientList, TabClientMain);
  FolderTree->setMinimumWidth(200);
  // Index 0 places the tree to the left of what the row already holds, and stretch 0 leaves spare
  // width to widgets with a stretch of their own. With another kind of layout the tree is not
  // inserted.
  if (auto* row = qobject_cast<QBoxLayout*>(TabClientMain->layout())) row->insertWidget(0, FolderTree, 0);

  ClientFormPopupMenu = new QMenu(this);
  ClientFormPopupMenu->setObjectName(QStringLiteral("ClientFormPopupMenu"));
  QAction* moveToFolder = ClientFormPopupMenu->addAction(QStringLiteral("Переместить в папку..."));
  moveToFolder->setObjectName(QStringLiteral("MoveToFolder"));
  QAction* deleteClient = ClientFormPopupMenu->addAction(QStringLiteral("Удалить клиента"));
  deleteClient->setObjectName(QStringLiteral("N6"));
  connect(moveToFolder, &QAction::triggered, FolderTree, &TClientFolderTree::MoveToFolderClick);
  connect(deleteClient, &QAction::triggered, ClientList, [this] {
    // DeleteCommand, when set, takes the place of the list's own deletion.
    if (ClientList->DeleteCommand) ClientList->DeleteCommand();
    else ClientList->DeleteSelectedClients();
  });
  // "Удалить клиента" only when there is a client to delete.
  connect(ClientFormPopupMenu, &QMenu::aboutToShow, this, [this, deleteClient] { deleteClient->setEnabled(ClientList->RowCount() > 0); });
  QTableView* listView = ClientList->listGrid->View();
  // Without this policy the view would not emit customContextMenuRequested.
  listView->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(listView, &QWidget::customContextMenuRequested, this, [this, listView](const QPoint& pos) {
    // Scroll areas report the position in viewport coordinates, so it is mapped from the viewport;
    // mapping from the view would be off by the size of the headers. popup() returns at once,
    // without waiting for a choice.
    ClientFormPopupMenu->popup(listView->viewport()->mapToGlobal(pos));
  });

  // These callbacks link the parts through the main window: the tree follows the client chosen in
  // the list, a change of groups in the tree reloads the bar, and the bar can clear the tree.
  ClientList->FolderFollows = [this](int clientId) { FolderTree->FollowClient(clientId); };
  FolderTree->GroupsChanged = [this] { LoadClientGroups(); };
  FolderTree->ImportFromExcel = [this](int folder) { m_settingsPage->ImportClientsFromExcel(folder); };
  GroupsBar->ClearTreeSelection = [this] {
    // Current item and selection are separate things in Qt, so both are cleared.
    FolderTree->tree->setCurrentItem(nullptr);
    FolderTree->tree->clearSelection();
  };
  RegisterGridLayout(QStringLiteral("ClientListGrid"), ClientList->listGrid);
}

// A connection handed to LoadClientRegistry takes precedence over the data module's. The result
// can be null, and a non-null one can still be closed, so callers that read data check both.
TConnection* TMainForm::RegistryConnection() const {
  if (m_registryDb) return m_registryDb;
  return DataModule ? &DataModule->adoConnection : nullptr;
}

void TMainForm::LoadClientRegistry(TConnection* db) {
  // A null argument keeps the connection given earlier. A new one is remembered even if it turns
  // out to be closed below.
  if (db) m_registryDb = db;
  TConnection* c = RegistryConnection();
  if (!c || !c->Connected()) return;
  // All three parts need the connection before the tree is built, since selecting a folder makes
  // the list load.
  ClientList->SetConnection(c);
  FolderTree->SetConnection(c);
  GroupsBar->SetConnection(c);
  // Selecting the root lists every visible client.
  FolderTree->BuildFolderTree();
  FolderTree->SelectFolder(0, true);
  LoadClientGroups();
}

void TMainForm::ReloadClientList() {
  // Does nothing until the list has been given a connection.
  if (ClientList->Connection()) ClientList->LoadClients(0, {});
}

void TMainForm::BuildFolderTree() { FolderTree->BuildFolderTree(); }

void TMainForm::LoadClientGroups() { GroupsBar->LoadClientGroups(); }

// This and the condition methods below read TSession::Current() at each call, so the text they
// return follows the user logged in at that moment and should not be kept across a login.
QString TMainForm::ClientEditCondition() const { return ClientVisibility::ClientEditCondition(TSession::Current()); }

QString TMainForm::ClientAccessCondition() const { return ClientVisibility::ClientAccessCondition(TSession::Current()); }

QString TMainForm::ClientAccessConditionOn(const QString& prefix) const {
  return ClientVisibility::ClientAccessConditionOn(TSession::Current(), prefix);
}

QString TMainForm::SaleAccessCondition(qint64 client) const {
  return ClientVisibility::SaleAccessCondition(TSession::Current(), client);
}

QString TMainForm::ReminderOwnerCondition(const QString& role) const {
  return ClientVisibility::ReminderOwnerCondition(TSession::Current(), role);
}

bool TMainForm::CanEditClient(qint64 client) const {
  TConnection* c = RegistryConnection();
  // An administrator may edit even without a connection; for anyone else a missing connection
  // means no.
  if (TSession::Current().IsAdmin()) return true;
  return c && ClientVisibility::CanEditClient(*c, TSession::Current(), client);
}

void TMainForm::addAccessBtn2Click() {
  TConnection* c = RegistryConnection();
  // FreeReportResultSql is a callback that supplies the statement choosing the clients. While it
  // is unset there is nothing to grant access to.
  if (!c || !FreeReportResultSql) return;
  if (!TSession::Current().IsAdmin()) {
    TUtility::Warning(kNoRightsText);
    return;
  }
  TGeneralAccessForm window(c, TSession::Current(), this);
  // The window gets the report's statement after GrantStatement has processed it, not the raw
  // text.
  window.ClientSql = ClientVisibility::GrantStatement(FreeReportResultSql());
  window.Mode = 1;
  window.exec();
}

void TMainForm::AddAccess_Click(int user) {
  TConnection* c = RegistryConnection();
  if (!c || !FreeReportResultSql) return;
  const TGrantResult r = ClientVisibility::AddAccess(*c, TSession::Current(), FreeReportResultSql(), user);
  if (!r.Ok()) {
    // A refusal for lack of rights is shown as it is; any other failure shows StoppedText() in
    // place of the bare error.
    TUtility::Warning(r.Error == kNoRightsText ? r.Error : r.StoppedText());
    return;
  }
  TUtility::Info(QStringLiteral("Пользователь получил права доступа"));
}
