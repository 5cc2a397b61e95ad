// The clients page's side of the client card: the permanent card beside the
// client list, cards in tabs, and what the cards ask of the main window.
#include <QBoxLayout>
#include <QLabel>
#include <QTimer>
#include <QToolButton>

#include "ClientCardHost.h"
#include "TClientFolderTree.h"
#include "TConnection.h"
#include "TGrid.h"
#include "TPRINTFORM.h"
#include "TPropertyGrid.h"
#include "TMainClientsPage.h"
#include "TMainForm.h"
#include "TClientSalesTab.h"
#include "TclientEditorForm.h"
#include "TclientListForm.h"
#include "ClientRegistry.h"
#include "Errors.h"
#include "Log.h"
#include "TPrompter.h"
#include "TSession.h"
#include "TSmartQuery.h"
#include "TUtility.h"
#include "HelpKey.h"
#include "TFlowLayout.h"

// Builds the controls around the card and fills in the callbacks through which cards, list and
// folder tree reach each other. The card itself comes later, from LoadClientCard, so the callbacks
// must cope with a null ClientEditor. The list, the tree, both panels and the card host must
// already exist.
void TMainClientsPage::BuildClientCard() {
  // The clients page's commands, above the groups bar and the list.
  auto* commands = new QWidget(clientleftPanel);
  commands->setObjectName(QStringLiteral("clientCommands"));
  auto* commandRow = new TFlowLayout(commands);  // wraps on a narrow screen
  const auto command = [&](const char* name, const QString& caption, const QString& hint) {
    auto* b = new QToolButton(commands);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(caption);
    b->setToolTip(hint);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    commandRow->addWidget(b);
    return b;
  };
  newClientButton = command("newClientButton", QStringLiteral("Новый клиент"), QStringLiteral("Создание нового клиента"));
  deleteClientButton = command("deleteClientButton", QStringLiteral("Удалить"),
                               QStringLiteral("Удаление текущего выбранного клиента"));
  BtnEditRecord = command("BtnEditRecord", QStringLiteral("Просмотр"), {});
  RzToolButton17 = command("RzToolButton17", QStringLiteral("?"), {});
  HelpKey::Set(RzToolButton17, QStringLiteral("MainClient"));
  // Position 0 puts the commands above whatever the panel already holds. Inserting at a position
  // is something only a box layout offers, hence the cast.
  if (auto* left = qobject_cast<QBoxLayout*>(clientleftPanel->layout())) left->insertWidget(0, commands);
  connect(newClientButton, &QToolButton::clicked, this, [this] { newClientButtonClick(); });
  connect(deleteClientButton, &QToolButton::clicked, this, &TMainClientsPage::deleteClientButtonClick);
  connect(BtnEditRecord, &QToolButton::clicked, ClientList, &TclientListForm::OpenClient);
  connect(RzToolButton17, &QToolButton::clicked, this, [this] { m_main.ShowButtonHelp(RzToolButton17); });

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
  // Hidden until a card asks for it through ShowSaveChange.
  ssaveChange->hide();
  cancelChange = new QToolButton(bar);
  cancelChange->setObjectName(QStringLiteral("cancelChange"));
  cancelChange->setText(QStringLiteral("Отменить"));
  row->addWidget(clientInfo, 1);
  row->addWidget(ssaveChange);
  row->addWidget(cancelChange);
  clientWorkPanel->layout()->addWidget(bar);
  connect(ssaveChange, &QToolButton::clicked, this, [this] {
    // Tested at the click, not when connecting, because this bar exists before the card does.
    if (ClientEditor) ClientEditor->saveInfoButtonClick();
  });
  connect(cancelChange, &QToolButton::clicked, this, [this] {
    if (ClientEditor) ClientEditor->resetInfoButtonClick();
  });

  // One host serves the permanent card and the cards in tabs. The callbacks capture this page and
  // read its members when called, so they see editors and cards created later.
  TClientCardHost& host = *m_main.CardHost();
  host.ShowQuickHelp = [this](int topic) { m_main.ShowQuickHelp(topic); };
  host.SaleEditor = [this] { return m_main.fmSaleEditor; };
  host.StageEditor = [this] { return m_main.fmStageEditor; };
  host.SetClientInfo = [this](const QString& text) { clientInfo->setText(text); };
  host.ShowSaveChange = [this](bool show) { ssaveChange->setVisible(show); };
  host.EnableEditCommands = [this](bool enable) {
    ssaveChange->setEnabled(enable);
    // A guest keeps the delete button disabled even when a card asks for the commands to be
    // enabled.
    if (QWidget* del = m_main.findChild<QWidget*>(QStringLiteral("deleteClientButton")))
      del->setEnabled(enable && !m_session.IsGuest());
  };
  host.ToggleQuickView = [this] { clientWorkPanel->setVisible(!clientWorkPanel->isVisible()); };
  host.ShowWait = [this](bool show, const QString& text) { m_main.ShowWait(show, text); };
  host.ReloadClientList = [this] { ReloadClientList(); };
  host.ReloadClientListCurrentMode = [this] { ClientList->Reload(); };
  host.ShowClientInList = [this](qint64 client) {
    // A client already in the list becomes its current row and the card follows. The id is
    // narrowed to int, the type LocateClient takes.
    if (ClientList->listGrid->LocateKey(QVariant(int(client)))) {
      ClientList->LocateClient(int(client));
      SyncCardWithList();
    } else {
      // A client the list has not read yet (just created): the reading that
      // follows lands on it, and the card keeps showing it meanwhile.
      ClientList->Bookmark = QVariant(int(client));
    }
  };
  host.ShowButtonHelp = [this](const QString& key) { m_main.OpenHelpPage(key); };
  host.ShowHelpStart = [this] { return m_main.ShowHelpStart(); };
  host.PermanentCard = [this] { return ClientEditor; };
  host.NewClient = [this] { newClientButtonClick(); };

  ClientList->ShowClientCard = [this](int id) { return ShowClientCard(id); };
  FolderTree->ShowClientCard = [this](int id) { return ShowClientCard(id); };
  FolderTree->PrepareNewClientCard = [this] { PrepareNewClientCard(); };
  // Whatever read the list again (a folder, a search, a save elsewhere), the
  // card follows once the list has its current row.
  connect(ClientList->listGrid->Model(), &QAbstractItemModel::modelReset, this, [this] {
    // The delay of zero runs the call after the handlers of the reset have finished, when the grid
    // has its current row again. With this page as context, the call is dropped if the page is
    // destroyed first.
    QTimer::singleShot(0, this, [this] { SyncCardWithList(); });
  });
  ClientList->OpenClientCard = [this](int id, const QString& caption) { OpenClientInTab(id, caption); };
  ClientList->ShowCardFirstPage = [this] {
    // Opens the same client again by its own id, so the list can ask for the first page without
    // knowing which client the card holds.
    if (ClientEditor) ClientEditor->OpenClient(ClientEditor->Tag);
  };
  BuildCardTabs();
}

// Creates the permanent card on the first call and only shows and refills it on later ones.
// Without a connection nothing is created.
void TMainClientsPage::LoadClientCard() {
  TConnection* db = m_main.RegistryConnection();
  if (!db || !db->Connected()) return;
  if (!ClientEditor) {
    ClientEditor = new TclientEditorForm(m_main.RegistryConnection(), m_session, clientWorkPanel);
    ClientEditor->setObjectName(QStringLiteral("ClientEditor"));
    // The host is set before any client is opened, because opening one may already call back into
    // the window.
    ClientEditor->SetHost(m_main.CardHost());
    ClientEditor->Hooks.PrintCard = [this] {
      // A card with Tag 0 or less has no stored client, so there is nothing to print.
      if (!m_main.PRINTFORM || ClientEditor->Tag <= 0) return;
      m_main.PRINTFORM->ClientId = ClientEditor->Tag;
      m_main.PRINTFORM->Prepare(1, ClientEditor->Tag);
      m_main.PRINTFORM->exec();
    };
    clientWorkPanel->layout()->addWidget(ClientEditor);
    // Inside the creation branch, so each grid is registered only once for this card.
    if (TClientSalesTab* sales = TClientSalesTab::Of(ClientEditor)) {
      m_main.RegisterGridLayout(QStringLiteral("SaleClientGrid"), sales->DocGrid);
      m_main.RegisterGridLayout(QStringLiteral("DocClientGrid"), sales->DocsGrid);
    }
  }
  clientWorkPanel->show();
  // The card shows the list's current client; a failure there leaves an
  // empty card and a usable window.
  try {
    const QVariant key = ClientList->listGrid->CurrentKey();
    // An empty list has no valid key: the card then opens client 0, an empty card, and the next
    // line locks it against typing.
    ShowClientCard(key.isValid() ? key.toInt() : 0);
    if (!key.isValid()) ClientEditor->SetEditable(false);
  } catch (const std::exception& e) {
    Log::Write(QStringLiteral("Карточка клиента не показана при входе"), e.what());
  }
}

void TMainClientsPage::SyncCardWithList() {
  // The flag stops the method from entering itself: opening a client or moving the list can lead
  // back here through the callbacks. The catch below lets a standard exception still reach the
  // line that resets it.
  if (!ClientEditor || m_syncingCard) return;
  m_syncingCard = true;
  try {
    if (ClientList->RowCount() == 0) {
      // A card made ready for a new client (Tag 0) stays as it is.
      if (ClientEditor->Tag != 0 && ClientEditor->OpenClient(0)) ClientEditor->SetEditable(false);
    } else {
      const int current = ClientList->CurrentClientId();
      // A card already showing the row's client is not opened again. When OpenClient declines, the
      // list goes back to the card: with the card on client 12 and the list on 15, a false answer
      // returns the list to 12, so the two agree.
      if (current != 0 && current != ClientEditor->Tag && !ClientEditor->OpenClient(current))
        ClientList->LocateClient(ClientEditor->Tag);
    }
  } catch (const std::exception& e) {
    // The card keeps what it shows; the window stays usable.
    Log::Write(QStringLiteral("Карточка клиента не следует за списком"), e.what());
  }
  m_syncingCard = false;
}

// Readies an empty card with the focus on the name, so that typing can start at once.
void TMainClientsPage::PrepareNewClientCard() {
  if (!ClientEditor) return;
  // Only while the list is empty: otherwise the card shows its current row.
  if (ClientList->RowCount() > 0) {
    SyncCardWithList();
    return;
  }
  clientWorkPanel->show();
  ClientEditor->pageControl->setCurrentIndex(0);
  // When OpenClient declines, the card keeps its present client and the focus does not move.
  if (!ClientEditor->OpenClient(0)) return;
  ClientEditor->infoVerticalGrid->SetFocusedRow(ClientEditor->nameRow);
}

// False means the card does not show the client asked for, either because there is no card yet or
// because OpenClient declined.
bool TMainClientsPage::ShowClientCard(int clientId) {
  if (!ClientEditor) return false;
  return ClientEditor->OpenClient(clientId);
}

// Brings the tree, the list and the card to the client chosen on another page. GotoClientId is not
// cleared here, so another call goes to the same client again.
void TMainClientsPage::FollowClient() {
  if (m_main.GotoClientId == 0 || !FolderTree || !ClientList) return;
  TConnection* db = m_main.RegistryConnection();
  if (!db || !db->Connected()) return;
  // The folder is asked from the database, since the list may be showing a different folder in
  // which the client has no row.
  const int folder =
      db->Scalar(QStringLiteral("SELECT f_folder FROM Clients WHERE f_InternalId = @0"), {m_main.GotoClientId}).toInt();
  FolderTree->SelectFolder(folder, true);
  // The folder's rows may still be read in the background: the client must be among them.
  ClientList->WaitComplete();
  ClientList->LocateClient(m_main.GotoClientId);
  ShowClientCard(m_main.GotoClientId);
}

// Gives the number for the next new client, not a plain count: with two clients whose names still
// contain the pattern it returns 3. Renamed clients drop out of the count. Without a connection
// the answer is 1.
int TMainClientsPage::NewClientCount() const {
  TConnection* db = m_main.RegistryConnection();
  if (!db) return 1;
  return 1 + db->Scalar(QStringLiteral("SELECT count(f_id) AS cnt FROM Clients WHERE f_name LIKE @0"),
                        {QStringLiteral("%<Новый клиент%")})
                 .toInt();
}

// Creates a client in a tab of its own and stores it at once under a provisional name. Returns
// null when nothing was created; after a failed save the card is still returned.
TclientEditorForm* TMainClientsPage::newClientButtonClick() {
  TConnection* db = m_main.RegistryConnection();
  if (!db || !db->Connected()) return nullptr;
  const TSession& session = m_session;
  if (!ClientVisibility::MayChange(session)) {
    TUtility::Warning(kNoRightsText);
    return nullptr;
  }
  // The new client is saved into the selected folder, so without a selection there is nowhere to
  // put it.
  if (!FolderTree->tree->currentItem()) {
    TUtility::Info(QStringLiteral("Необходимо выбрать папку"));
    return nullptr;
  }
  const int folder = FolderTree->SelectedFolderId();
  // Counts in the database on each call. Nothing is saved between the two uses below, so the tab
  // and the name row normally get the same text, such as "<Новый клиент 3>".
  const auto newName = [this] { return QStringLiteral("<Новый клиент ") + QString::number(NewClientCount()) + QLatin1Char('>'); };
  // Id 0 opens the tab for a client that has no record yet.
  TclientEditorForm* card = TclientEditorForm::CreateInTab(MainPage, 0, newName(), m_session, db, m_main.CardHost());
  card->SetNewClientRows(newName(), session.UserLogin);
  try {
    // On failure the tab stays open with its rows filled in, and the user is told why it was not
    // saved.
    card->SaveInfo(folder);
  } catch (const TAppError& e) {
    Log::Write(QStringLiteral("Новый клиент на вкладке не сохранён"), e.what());
    TPrompter::Instance().Error(e.Text());
  }
  m_main.textSize->setText(QStringLiteral("Количество клиентов: ") + QString::number(ClientList->ClientCount()));
  return card;
}

void TMainClientsPage::deleteClientButtonClick() {
  ClientList->DeleteSelectedClients();
  // Set whether or not anything was deleted, so the label matches the list in both cases.
  m_main.textSize->setText(QStringLiteral("Количество клиентов: ") + QString::number(ClientList->ClientCount()));
}

// The permanent card comes first. The search below goes through whole pages, so it would find that
// card again if its panel lies inside one of them; the contains test keeps it from being listed
// twice.
QList<TclientEditorForm*> TMainClientsPage::OpenCards() const {
  QList<TclientEditorForm*> cards;
  if (ClientEditor) cards << ClientEditor;
  for (int i = 0; i < MainPage->count(); ++i)
    for (TclientEditorForm* card : MainPage->widget(i)->findChildren<TclientEditorForm*>())
      if (!cards.contains(card)) cards << card;
  return cards;
}

// Gives each card with unsaved changes a chance to keep them. False means the window must stay
// open.
bool TMainClientsPage::AskCardsBeforeClose() {
  for (TclientEditorForm* card : OpenCards()) {
    if (!card->HasUnsavedChanges()) continue;
    // The question is about the card the user sees.
    if (QWidget* page = card->parentWidget(); page && MainPage->indexOf(page) >= 0) MainPage->setCurrentWidget(page);
    // The first refusal ends the round, and the cards after it are not asked. Answers already
    // given for earlier cards have taken effect by then.
    if (!card->AskSaveBeforeClose()) return false;
  }
  return true;
}
