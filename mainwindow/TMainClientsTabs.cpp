// Client cards in tabs of their own: opening, closing by a right click,
// dragging into another order; the new-client commands that are not on the
// tool bar; files dropped on the window.
#include <QLabel>
#include <QAction>
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>

#include "Log.h"
#include "ClientFiles.h"
#include "ClientRegistry.h"
#include "Errors.h"
#include "FileStore.h"
#include "TClientFolderTree.h"
#include "TClientGroupsBar.h"
#include "TConnection.h"
#include "TLoadClientINN.h"
#include "TMainClientsPage.h"
#include "TMainForm.h"
#include "TMainMailingPage.h"
#include "TPrompter.h"
#include "TPropertyGrid.h"
#include "TSession.h"
#include "TUtility.h"
#include "TclientEditorForm.h"
#include "TclientListForm.h"
#include "TmailerForm.h"

namespace {

// Right clicks and drags on the tabs of the clients page.
class TCardTabsFilter : public QObject {
public:
  // The page is the filter's parent, so Qt deletes the filter together with it and m_page stays
  // valid for the filter's whole life.
  explicit TCardTabsFilter(TMainClientsPage* page) : QObject(page), m_page(page) {}

  // Tells a click from a drag: a left press notes the tab, moves beyond the start distance turn it
  // into a drag, and the release hands the drop position to MainPageDragDrop. Returning true keeps
  // the event from the tab bar, returning false lets the bar handle it as usual.
  bool eventFilter(QObject* watched, QEvent* event) override {
    QTabBar* bar = m_page->CardTabs()->tabBar();
    if (watched != bar) return false;
    switch (event->type()) {
      case QEvent::MouseButtonPress: {
        auto* e = static_cast<QMouseEvent*>(event);
        const QPoint pos = e->position().toPoint();
        if (e->button() == Qt::RightButton) {
          // tabAt gives -1 beside the tabs, and MainPageMouseDown ignores that value, so no check
          // is needed here.
          m_page->MainPageMouseDown(bar->tabAt(pos));
          return true;
        }
        if (e->button() == Qt::LeftButton) {
          // The press is noted but passed on, so the bar can still select the tab.
          // MainPageDragDrop relies on that: it moves the current tab and is never told m_pressed.
          m_pressed = bar->tabAt(pos);
          m_pressPos = pos;
          m_dragging = false;
        }
        return false;
      }
      case QEvent::MouseMove: {
        auto* e = static_cast<QMouseEvent*>(event);
        // Index 0 is the client list, which has to stay first, and -1 means the press hit no tab;
        // neither starts a drag.
        if (!(e->buttons() & Qt::LeftButton) || m_pressed < 1) return false;
        // The distance is the sum of both directions: with a start distance of 10, a move of 6
        // across and 4 down begins a drag, while 6 and 3 still counts as a click.
        if (!m_dragging &&
            (e->position().toPoint() - m_pressPos).manhattanLength() >= QApplication::startDragDistance()) {
          m_dragging = true;
          bar->setCursor(Qt::DragMoveCursor);
        }
        return m_dragging;
      }
      case QEvent::MouseButtonRelease: {
        auto* e = static_cast<QMouseEvent*>(event);
        // Without a drag the release belongs to an ordinary click and goes on to the bar.
        if (e->button() != Qt::LeftButton || !m_dragging) return false;
        m_dragging = false;
        m_pressed = -1;
        bar->unsetCursor();
        // A drop outside the bar is a drop on no tab.
        const QPoint pos = e->position().toPoint();
        m_page->MainPageDragDrop(bar->rect().contains(pos) ? bar->tabAt(pos) : -1);
        return true;
      }
      default:
        return false;
    }
  }

private:
  TMainClientsPage* m_page;
  int m_pressed = -1;
  QPoint m_pressPos;
  bool m_dragging = false;
};

// Shows the refusal itself, so callers just return without a message of their own.
bool mayCreateClient(const TSession& session) {
  if (!ClientVisibility::MayChange(session)) {
    TUtility::Warning(kNoRightsText);
    return false;
  }
  return true;
}

// With a NewClientCount of 4 the name reads "<Новый клиент 4>".
QString newClientName(const TMainClientsPage* page) {
  return QStringLiteral("<Новый клиент ") + QString::number(page->NewClientCount()) + QLatin1Char('>');
}

}  // namespace

// Needs the list's menu, the new-client button, the folder tree and the groups bar to exist
// already, since it dereferences all of them.
void TMainClientsPage::BuildCardTabs() {
  MainPage->tabBar()->installEventFilter(new TCardTabsFilter(this));

  // The list's menu: a new client in the card beside the list, the current
  // client in a tab of its own.
  N5 = new QAction(QStringLiteral("Новый клиент "), ClientFormPopupMenu);
  N5->setObjectName(QStringLiteral("N5"));
  N15 = new QAction(QStringLiteral("Открыть на новой вкладке"), ClientFormPopupMenu);
  N15->setObjectName(QStringLiteral("N15"));
  const QList<QAction*> items = ClientFormPopupMenu->actions();
  // In an empty menu this stays null, and insertAction then appends. Otherwise both commands and
  // the separator go before the same old first item, which gives N5, N15, separator, old items.
  QAction* first = items.isEmpty() ? nullptr : items.first();
  ClientFormPopupMenu->insertAction(first, N5);
  ClientFormPopupMenu->insertAction(first, N15);
  ClientFormPopupMenu->insertSeparator(first);
  connect(N5, &QAction::triggered, this, [this] { N5Click(); });
  connect(N15, &QAction::triggered, this, &TMainClientsPage::N15Click);
  // Checked at each opening of the menu, because the number of rows changes between openings.
  connect(ClientFormPopupMenu, &QMenu::aboutToShow, this, [this] { N15->setEnabled(ClientList->RowCount() > 0); });

  // The new-client button's menu: a client from the company lookup.
  auto* newMenu = new QMenu(newClientButton);
  newMenu->setObjectName(QStringLiteral("newClientMenu"));
  P1 = newMenu->addAction(QStringLiteral("Загрузить данные по ИНН клиента"));
  P1->setObjectName(QStringLiteral("P1"));
  newClientButton->setMenu(newMenu);
  // The button itself keeps its own click; only the arrow part opens the menu.
  newClientButton->setPopupMode(QToolButton::MenuButtonPopup);
  connect(P1, &QAction::triggered, this, &TMainClientsPage::P1Click);

  FolderTree->NewClientInFolder = [this](int folder) { return NewClientInFolder(folder); };
  // Addresses and the folder's workbook.
  FolderTree->MakeMailingList = [this](int, bool withContacts) { N18Click(withContacts); };
  FolderTree->GetClientMails = [this](int client) { getMailBtnClick(client); };
  GroupsBar->GetGroupEMails = [this](int group) { GetEMailsItemClick(group); };
  FolderTree->ExportFolderToExcel = [this](int folder, const QString& name) { Excel1Click(folder, name); };
  ReopenMailerLists = [this] {
    m_main.MailingPage()->ReopenLists();
  };
  // The window receives the drops and passes the local paths to FilesDropped.
  m_main.setAcceptDrops(true);
}

void TMainClientsPage::OpenClientInTab(qint64 clientId, const QString& caption) {
  if (clientId == 0) return;
  // The clients page comes to the front first, otherwise the card's tab would open out of sight
  // behind another page.
  m_main.pageControl->setCurrentWidget(clientTabSheet);
  TclientEditorForm::CreateInTab(MainPage, clientId, caption, m_session, m_main.RegistryConnection(),
                                 m_main.CardHost());
}

void TMainClientsPage::MainPageMouseDown(int tabIndex) {
  // "Все клиенты" and the space beside the tabs close nothing.
  if (tabIndex < 1 || tabIndex >= MainPage->count()) return;
  // The card is shown before the question, so the user sees what is about to be closed.
  MainPage->setCurrentIndex(tabIndex);
  QWidget* page = MainPage->widget(tabIndex);
  if (!TUtility::AskYesNo(QStringLiteral("Закрыть карточку клиента \"") + MainPage->tabText(tabIndex) +
                          QStringLiteral("\"?")))
    return;
  // Unsaved edits of the card: saved, dropped, or the tab stays.
  if (auto* card = page->findChild<TclientEditorForm*>(); card && !card->AskSaveBeforeClose()) return;
  // The list is made current before the deletion, so that Qt does not pick a neighbouring card
  // instead. Deleting the page widget also removes its tab.
  MainPage->setCurrentIndex(0);
  delete page;
}

// Moves the current tab to the drop position, keeping the list at index 0. With four tabs, a drop
// on no tab (-1) becomes 3 and a drop on the list becomes 1.
void TMainClientsPage::MainPageDragDrop(int dropIndex) {
  const int active = MainPage->currentIndex();
  if (active < 1) return;
  int target = dropIndex;
  if (dropIndex < 0 || dropIndex >= MainPage->count()) target = MainPage->count() - 1;
  else if (dropIndex == 0) target = 1;
  // The tab widget follows its bar's move and reorders the pages too, so tabs and cards stay
  // matched.
  if (target != active) MainPage->tabBar()->moveTab(active, target);
}

void TMainClientsPage::N15Click() { ClientList->OpenClient(); }

// Returns null when no new card was opened. A card that is returned need not be saved: after a
// TAppError the message is shown and the card still comes back.
TclientEditorForm* TMainClientsPage::N5Click() {
  TConnection* db = m_main.RegistryConnection();
  if (!db || !db->Connected() || !ClientEditor) return nullptr;
  if (!mayCreateClient(m_session)) return nullptr;
  if (!FolderTree->tree->currentItem()) {
    TUtility::Info(QStringLiteral("Необходимо выбрать папку"));
    return nullptr;
  }
  const int folder = FolderTree->SelectedFolderId();
  clientWorkPanel->show();
  ClientEditor->pageControl->setCurrentIndex(0);
  // The card asks about its own unsaved edits first; a refusal keeps them.
  if (!ClientEditor->OpenClient(0)) return nullptr;
  ClientEditor->infoVerticalGrid->SetFocusedRow(ClientEditor->nameRow);
  ClientEditor->SetNewClientRows(newClientName(this), m_session.UserLogin);
  try {
    // The rows must be filled before this, as they are what gets saved as the new client.
    ClientEditor->SaveInfo(folder);
  } catch (const TAppError& e) {
    Log::Write(QStringLiteral("Новый клиент в карточке не сохранён"), e.what());
    TPrompter::Instance().Error(e.Text());
  }
  m_main.textSize->setText(QStringLiteral("Количество клиентов: ") + QString::number(ClientList->ClientCount()));
  return ClientEditor;
}

// Unlike N5Click it takes the folder from the caller, needs no current tree item and gives a name
// without a number. Returns the new client's id, or 0 when the card was refused or not saved.
int TMainClientsPage::NewClientInFolder(int folder) {
  TConnection* db = m_main.RegistryConnection();
  if (!db || !db->Connected() || !ClientEditor || !mayCreateClient(m_session)) return 0;
  clientWorkPanel->show();
  ClientEditor->pageControl->setCurrentIndex(0);
  if (!ClientEditor->OpenClient(0)) return 0;
  ClientEditor->SetNewClientRows(QStringLiteral("<Новый клиент>"), m_session.UserLogin);
  try {
    if (!ClientEditor->SaveInfo(folder)) return 0;
  } catch (const TAppError& e) {
    Log::Write(QStringLiteral("Новый клиент в папке не сохранён"), e.what());
    TPrompter::Instance().Error(e.Text());
    return 0;
  }
  return ClientEditor->Tag;
}

// Defaulted here, where TLoadClientINN is a complete type, as destroying m_companyLookup requires.
TMainClientsPage::~TMainClientsPage() = default;

TLoadClientINN& TMainClientsPage::companyLookup() {
  // Made at the first lookup and kept for later ones; the page owns it, so the returned reference
  // must not outlive the page.
  if (!m_companyLookup) m_companyLookup = std::make_unique<TLoadClientINN>(m_session);
  return *m_companyLookup;
}

void TMainClientsPage::P1Click() {
  TConnection* db = m_main.RegistryConnection();
  if (!db || !db->Connected() || !mayCreateClient(m_session)) return;
  // No chosen folder is allowed here and passed on as 0, whereas N5Click refuses to go on.
  const int folder = FolderTree->tree->currentItem() ? FolderTree->SelectedFolderId() : 0;
  // LoadNewClientByInn, when set, takes the place of the built-in lookup. Either way 0 means that
  // no client was created.
  const qint64 id =
      LoadNewClientByInn ? LoadNewClientByInn(folder) : companyLookup().LoadNewClient(folder, db);
  if (id == 0) return;
  // Every visible client, the new one current and opened in a tab.
  ReloadClientList();
  // The wait comes before the search, so that LocateClient looks through the finished list.
  ClientList->WaitComplete();
  ClientList->LocateClient(int(id));
  // If the new client could not be located, another row may be current; the comparison keeps that
  // other client from being opened.
  if (ClientList->CurrentClientId() == id) ClientList->OpenClient();
}

// ---------------------------------------------------------------- dropped files

void TMainClientsPage::FilesDropped(const QStringList& paths) {
  // Holds the paths only while this drop is handled; every way out empties it, the last one
  // through AddDroppedFiles.
  ListDragFiles = paths;
  // Only the clients page takes files; elsewhere they are ignored.
  if (m_main.pageControl->currentWidget() != clientTabSheet || ListDragFiles.isEmpty()) {
    ListDragFiles.clear();
    return;
  }
  TclientEditorForm* card = nullptr;
  // The files go to the card in view: that of the open tab, or the one beside the list when the
  // list's tab is current.
  if (MainPage->currentIndex() >= 1) card = MainPage->currentWidget()->findChild<TclientEditorForm*>();
  else card = ClientEditor;
  const TSession& session = m_session;
  // The card's own rule for adding files: no guest, only a client the user may edit.
  if (!card || card->Tag == 0 || session.IsGuest() || !CanEditClient(card->Tag)) {
    ListDragFiles.clear();
    return;
  }
  if (!TUtility::AskYesNo(QStringLiteral("Добавить файлы для клиента?"))) {
    ListDragFiles.clear();
    return;
  }
  // The list is passed by reference and AddDroppedFiles clears this same member, so its paths are
  // gone after the call.
  AddDroppedFiles(card->Tag, ListDragFiles);
  // The file list is read again only while it is on screen, and only if the card has a loader set.
  if (card->pageControl->currentWidget() == card->filesTabSheet && card->Hooks.LoadFiles) card->Hooks.LoadFiles();
}

// True when at least one file was added, even if others failed: of three files with the results
// Done, TooLarge and Done, the second brings a message and the answer is true.
bool TMainClientsPage::AddDroppedFiles(qint64 clientId, const QStringList& paths) {
  TConnection* db = m_main.RegistryConnection();
  bool any = false;
  if (db && db->Connected()) {
    const std::unique_ptr<FileStore> store = OpenFileStore(*db);
    for (const QString& path : paths) {
      // The description is the file's name without its folder.
      ClientFiles::TResult result = ClientFiles::TResult::Unreadable;
      try {
        result = ClientFiles::AddFile(*db, *store, m_session, clientId, path, QFileInfo(path).fileName());
      } catch (const TFileStoreError& e) {
        Log::Write(QStringLiteral("Перенесённый файл не принят хранилищем"), e.what());
        TUtility::Warning(e.Text());  // the store refused the content: its row was taken back
        // Skips the result checks below; result is still Unreadable and would bring up a second
        // message for the same file.
        continue;
      } catch (const std::exception& e) {
        // Nothing of this file was written: said below.
        Log::Write(QStringLiteral("Перенесённый файл не добавлен: ") + path, e.what());
      }
      if (result == ClientFiles::TResult::Done) {
        any = true;
      } else if (result == ClientFiles::TResult::Refused) {
        TUtility::Warning(kNoRightsText);
        // Missing rights would stop the remaining files as well, so the user is told once. Files
        // added before this stay and still count in the answer.
        break;
      } else if (result == ClientFiles::TResult::TooLarge) {
        TUtility::Info(ClientFiles::kTooLargeText);
      } else {
        TUtility::Warning(ClientFiles::kLoadFailedText);
      }
    }
  }
  // Must stay after the loop: paths may refer to this very list, and clearing it earlier would
  // empty what is being walked through.
  ListDragFiles.clear();
  return any;
}
