#pragma once
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

struct TSession;
class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTabWidget;
class QTimer;
class QToolButton;
class QWidget;
class TClientFolderTree;
class TClientGroupsBar;
class TConnection;
class TMainForm;
class TclientEditorForm;
class TclientListForm;
class TfmFreeReport;
class TLoadClientINN;

// The page "Реестр клиентов" of the main window: the client list with its
// search bar and detailed filter, the folder tree left of it, the groups bar
// above it, the card beside the list and the cards in tabs of their own, the
// mailing groups and address lists of the listed clients, and a folder's
// export to Excel. It builds its controls into the tab sheet the main window
// gives it.
class TMainClientsPage : public QObject {
public:
  TMainClientsPage(TMainForm& main, TSession& session, QWidget* sheet);
  ~TMainClientsPage() override;

  // ---- Client registry: client list, folder tree, groups, access ----------
  // Fills the registry after the login: the folder tree with its root
  // selected (which lists the visible clients) and the groups bar.
  void LoadClientRegistry(TConnection* c);
  void ReloadClientList();  // all visible clients
  void BuildFolderTree();
  void LoadClientGroups();
  bool CanEditClient(qint64 client) const;
  // Grants over the free report builder's statement (given by this hook).
  std::function<QString()> FreeReportResultSql;
  void addAccessBtn2Click();       // "Открытие доступа" for the statement's clients
  void AddAccess_Click(int user);  // opens the statement's clients to one user

  // The windows of the page.
  TclientListForm* List() const { return ClientList; }
  TClientFolderTree* Folders() const { return FolderTree; }
  TClientGroupsBar* Groups() const { return GroupsBar; }
  // The card beside the list (made at the first show; none before).
  TclientEditorForm* Card() const { return ClientEditor; }
  // "Все клиенты" and the cards in tabs of their own.
  QTabWidget* CardTabs() const { return MainPage; }
  // The place of the card beside the list.
  QWidget* CardPanel() const { return clientWorkPanel; }

  // ---- Client filters: search bar, detailed filters, free report ---------
  // A key word or a detailed filter narrows the list; the rows before it.
  bool IsFiltered() const { return FilterOn; }
  int CountBeforeFilter() const { return ClientsBeforeFilter; }
  void searchTimer_Timer();
  void execfilterBtnClick();
  void noFilterBtnClick();
  void ComplexFilterClick();
  // The detailed filter asked for by the sales page: the client list
  // narrowed by it, and the clients it lists; false when it was cancelled or
  // the database refused it.
  bool FilterClientsInDetail(QList<qint64>* listed);
  // The free report builder (the detailed filter and the reports page's free report), made on first use.
  TfmFreeReport* FreeReportWindow();
  // The sale extra parameters as columns of a sales statement ("" without any).
  QString SaleParamColumns();

  // ---- Client card ---------------------------------------------------------
  void LoadClientCard();  // by the first show, after the list
  bool ShowClientCard(int clientId);
  // The page follows the main window's GotoClientId: its folder is selected
  // (the root when it has none), the list reloaded and the client located and shown.
  void FollowClient();
  void OpenClientInTab(qint64 clientId, const QString& caption);
  // The card beside the list shows the list's current client; with an empty
  // list it is empty and read-only. A refused change of client (the card's
  // save question cancelled) takes the list back to the card's client.
  void SyncCardWithList();
  // The card beside the list, ready for a new client (a folder without clients).
  void PrepareNewClientCard();
  // A new client in a card tab of its own, saved at once into the folder
  // selected in the tree; the card, or nullptr when nothing was created.
  TclientEditorForm* newClientButtonClick();
  // Each card with unsaved edits asks its own question; false when one was cancelled.
  bool AskCardsBeforeClose();

  // ---- Card tabs, new clients, dropped files ------------------------------
  // A card tab is closed by a right click on it and dragged to another place;
  // "Все клиенты" stays first.
  void MainPageMouseDown(int tabIndex);  // right click on a tab (-1: beside the tabs)
  void MainPageDragDrop(int dropIndex);  // the active tab dropped on a tab (-1: on none)
  // 1 + the clients whose name holds "<Новый клиент".
  int NewClientCount() const;
  // A new client in the card beside the list; the card, or nullptr.
  TclientEditorForm* N5Click();
  // The company lookup for a new client in a folder; the client's number or 0
  // (tests replace it).
  std::function<qint64(int folder)> LoadNewClientByInn;
  // Paths of the files of the last drop on the window.
  const QStringList& DroppedFiles() const { return ListDragFiles; }
  // Files dropped on the window go to the client of the card shown.
  void FilesDropped(const QStringList& paths);

  // ---- Mailing groups and address lists -------------------------------------
  void N18Click(bool withContacts);  // a mailing group from the listed clients
  void getMailBtnClick(qint64 clientId);
  void GetEMailsItemClick(int group);
  // The mailer's group and address lists read again (the mailing page's).
  std::function<void()> ReopenMailerLists;

  // ---- Folder to Excel --------------------------------------------------------
  void Excel1Click(int folder, const QString& nodeText);

private:
  // The company lookup of the new-client command, made on first use.
  std::unique_ptr<TLoadClientINN> m_companyLookup;
  TLoadClientINN& companyLookup();
  void BuildClientRegistry();
  void BuildClientFilters();
  void BuildClientCard();
  void BuildCardTabs();
  void buildExportCommands();
  bool applyDetailedFilter();
  void edtClientFilterChange();
  void cbFilterModeSelect();
  void deleteClientButtonClick();
  QList<TclientEditorForm*> OpenCards() const;
  void N15Click();
  void P1Click();
  // The tree's hidden "Новый клиент": saved into the folder; its number or 0.
  int NewClientInFolder(int folder);
  // Adds the files to the client; false when none could be added.
  bool AddDroppedFiles(qint64 clientId, const QStringList& paths);
  void BtnExportClick();
  void N20Click();

  TMainForm& m_main;
  TSession& m_session;
  QWidget* clientTabSheet;
  QTabWidget* MainPage;
  QWidget* TabClientMain;
  QWidget* clientleftPanel;
  QWidget* clientWorkPanel;
  TclientListForm* ClientList = nullptr;    // docked into clientleftPanel
  TClientFolderTree* FolderTree = nullptr;  // clientTreePanel, left of the list
  TClientGroupsBar* GroupsBar = nullptr;    // sampleBar, above the list
  QMenu* ClientFormPopupMenu = nullptr;     // the list's context menu
  bool FilterOn = false;
  int ClientsBeforeFilter = 0;  // rows of the list before a filter
  QLineEdit* edtClientFilter = nullptr;
  QComboBox* cbFilterMode = nullptr;
  QCheckBox* autosearch = nullptr;
  QToolButton* execfilterBtn = nullptr;
  QToolButton* noFilterBtn = nullptr;
  QToolButton* noFilterBtn2 = nullptr;   // "Применён фильтр"
  QPushButton* ComplexFilter = nullptr;  // hidden
  QTimer* searchTimer = nullptr;         // one shot, 500 ms after the last key
  TfmFreeReport* m_freeReport = nullptr;
  TclientEditorForm* ClientEditor = nullptr;
  QLabel* clientInfo = nullptr;
  QToolButton* ssaveChange = nullptr;
  QToolButton* cancelChange = nullptr;
  QToolButton* newClientButton = nullptr;     // "Новый клиент"
  QToolButton* deleteClientButton = nullptr;  // "Удалить"
  QToolButton* BtnEditRecord = nullptr;       // "Просмотр"
  QToolButton* RzToolButton17 = nullptr;      // help, hint "MainClient"
  QToolButton* BtnExport = nullptr;           // "MS Excel": the client list to a workbook
  QAction* N15 = nullptr;  // "Открыть на новой вкладке"
  QAction* N5 = nullptr;   // "Новый клиент "
  QAction* P1 = nullptr;   // "Загрузить данные по ИНН клиента"
  QStringList ListDragFiles;
  bool m_syncingCard = false;
};
