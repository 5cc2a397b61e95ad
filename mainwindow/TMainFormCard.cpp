// The main window's side of the client card: the permanent card beside the
// client list, cards in tabs, and what the cards ask of the main window.
#include <QBoxLayout>
#include <QLabel>
#include <QToolButton>

#include "ClientCardHost.h"
#include "TClientFolderTree.h"
#include "TConnection.h"
#include "TGrid.h"
#include "TMainForm.h"
#include "TclientEditorForm.h"
#include "TclientListForm.h"

void TMainForm::BuildClientCard() {
  // The card's commands on the main window: the name of the open client and
  // the save and cancel of its changes.
  auto* bar = new QWidget(clientWorkPanel);
  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(0, 0, 0, 0);
  clientInfo = new QLabel(bar);
  clientInfo->setObjectName(QStringLiteral("clientInfo"));
  ssaveChange = new QToolButton(bar);
  ssaveChange->setObjectName(QStringLiteral("ssaveChange"));
  ssaveChange->setText(QStringLiteral("Сохранить изменения"));
  ssaveChange->hide();
  cancelChange = new QToolButton(bar);
  cancelChange->setObjectName(QStringLiteral("cancelChange"));
  cancelChange->setText(QStringLiteral("Отменить"));
  row->addWidget(clientInfo, 1);
  row->addWidget(ssaveChange);
  row->addWidget(cancelChange);
  clientWorkPanel->layout()->addWidget(bar);
  connect(ssaveChange, &QToolButton::clicked, this, [this] {
    if (ClientEditor) ClientEditor->saveInfoButtonClick();
  });
  connect(cancelChange, &QToolButton::clicked, this, [this] {
    if (ClientEditor) ClientEditor->resetInfoButtonClick();
  });

  TClientCardHost& host = ClientCardHost();
  host.SetClientInfo = [this](const QString& text) { clientInfo->setText(text); };
  host.ShowSaveChange = [this](bool show) { ssaveChange->setVisible(show); };
  host.EnableEditCommands = [this](bool enable) {
    ssaveChange->setEnabled(enable);
    if (QWidget* del = findChild<QWidget*>(QStringLiteral("deleteClientButton")))
      del->setEnabled(enable && !TSession::Current().IsGuest());
  };
  host.ToggleQuickView = [this] { clientWorkPanel->setVisible(!clientWorkPanel->isVisible()); };
  host.ShowWait = [this](bool show, const QString& text) { ShowWait(show, text); };
  host.ReloadClientList = [this] { ReloadClientList(); };
  host.ReloadClientListCurrentMode = [this] { ClientList->Reload(); };
  host.ShowClientInList = [this](qint64 client) { ClientList->LocateClient(client); };
  host.ShowButtonHelp = [this](const QString& key) { OpenHelpPage(key); };
  host.PermanentCard = [this] { return ClientEditor; };

  ClientList->ShowClientCard = [this](int id) { return ShowClientCard(id); };
  FolderTree->ShowClientCard = [this](int id) { return ShowClientCard(id); };
  ClientList->OpenClientCard = [this](int id, const QString& caption) {
    TclientEditorForm::CreateInTab(MainPage, id, caption, RegistryConnection());
  };
  ClientList->ShowCardFirstPage = [this] {
    if (ClientEditor) ClientEditor->OpenClient(ClientEditor->Tag);
  };
}

void TMainForm::LoadClientCard() {
  TConnection* db = RegistryConnection();
  if (!db || !db->Connected()) return;
  if (!ClientEditor) {
    ClientEditor = new TclientEditorForm(RegistryConnection(), clientWorkPanel);
    ClientEditor->setObjectName(QStringLiteral("ClientEditor"));
    clientWorkPanel->layout()->addWidget(ClientEditor);
  }
  clientWorkPanel->show();
  // The card shows the list's current client; a failure there leaves an
  // empty card and a usable window.
  try {
    const QVariant key = ClientList->listGrid->CurrentKey();
    ShowClientCard(key.isValid() ? key.toInt() : 0);
  } catch (const std::exception&) {
  }
}

bool TMainForm::ShowClientCard(int clientId) {
  if (!ClientEditor) return false;
  return ClientEditor->OpenClient(clientId);
}
