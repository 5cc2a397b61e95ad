#pragma once
#include <QMetaType>
#include <QPointer>
#include <QTreeWidget>
#include <functional>

#include "ClientFolders.h"

struct TSession;
class QAction;
class QMenu;
class QToolButton;
class TConnection;
class TMainForm;
class TclientListForm;

// Data of a node of the folder tree.
struct tnd {
  int Id = 0;           // Folders.f_id of a folder, the client number of a client node, 0 for the root
  QString Kind;         // "root", "folder" or "client"; empty for a placeholder
  bool Loaded = false;  // the node's children were read
  QString Text;         // the stored name when the data was made
  int Number = 0;       // day count used by the colouring of client nodes
};
Q_DECLARE_METATYPE(tnd)

// The tree view: folders dragged onto folders, client rows dropped from the list.
class TFolderTreeWidget : public QTreeWidget {
  Q_OBJECT
public:
  explicit TFolderTreeWidget(QWidget* parent = nullptr);
  std::function<bool(QTreeWidgetItem* dragged, QTreeWidgetItem* target)> CanDropFolder;
  std::function<void(QTreeWidgetItem* dragged, QTreeWidgetItem* target)> DropFolder;
  std::function<bool(QTreeWidgetItem* target)> CanDropClients;
  std::function<void(QTreeWidgetItem* target, const QList<qint64>& clients)> DropClients;

protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

private:
  bool accepts(QDropEvent* event);
};

// The panel of the folder tree (clientTreePanel) left of the client list:
// the tree read level by level, its tool bar and its menus.
class TClientFolderTree : public QWidget {
  Q_OBJECT
public:
  TClientFolderTree(TMainForm* main, TSession& session, TclientListForm* list, QWidget* parent = nullptr);
  void SetConnection(TConnection* connection) { m_db = connection; }

  static inline const QString kRootText = QStringLiteral("Все клиенты (Общая папка)");
  static inline const QString kPlaceholder = QStringLiteral("[пусто]");

  QToolButton* BtnRefreshTree;
  QToolButton* DrawTreeBtn;  // hidden; its Tag is DrawTreeBtnTag
  QToolButton* ShowTreeBtn;  // hidden, no action
  int DrawTreeBtnTag = 1;
  TFolderTreeWidget* tree;
  // Destroyed for a guest by the role table; hence guarded pointers.
  QPointer<QMenu> folderMenu;
  QPointer<QMenu> clientMenu;
  QAction *newFolderItem, *rename, *deleteFolderItem, *newClientItem, *moveup, *movedown, *Excel1, *Excel2, *levelUp,
      *levelDown, *btnFolderAccess, *N18, *N19;
  QAction *deleteClientItem, *getMailBtn;

  // Hooks of windows that other parts of the program provide.
  std::function<bool(int clientId)> ShowClientCard;
  // Clicking a folder without clients prepares the embedded card for a new client.
  std::function<void()> PrepareNewClientCard;
  // Saves a new client into the folder; returns its number (0: not saved).
  std::function<int(int folder)> NewClientInFolder;
  std::function<void(int folder, const QString& name)> ExportFolderToExcel;
  std::function<void(int folder)> ImportFromExcel;
  std::function<void(int folder, bool withContacts)> MakeMailingList;
  std::function<void(int clientId)> GetClientMails;
  // The folder rights window (an administrator's); default: "Доступ к папке", modal.
  std::function<void(int folder)> ShowFolderAccess;
  // The folder choice window; false when cancelled. Default: "Выбор папки", modal.
  std::function<bool(int& folder)> ChooseFolder;
  // The groups bar is rebuilt after a click in the tree.
  std::function<void()> GroupsChanged;

  static tnd NewNodeData(const QString& kind, const QString& text, int id);
  static tnd NodeData(const QTreeWidgetItem* node);
  static void SetNodeData(QTreeWidgetItem* node, const tnd& data);

  void BuildFolderTree();
  QTreeWidgetItem* RootNode() const;
  // The node of a folder, reading the levels above it as needed; nullptr
  // when the folder is not in the tree.
  QTreeWidgetItem* RevealFolder(int folder);
  // Selects a folder (the root for 0 or an unknown folder); with reload the
  // list follows, without it only the selection changes.
  void SelectFolder(int folder, bool reload);
  // The tree shows the folder of a client without reading the list again.
  void FollowClient(int clientId);
  int SelectedFolderId() const;  // 0 for the root or no folder
  int FolderClientCount(int folder);
  bool FolderHasClients(int folder);
  FolderStore::TFolderDeletion DeleteFolderRecursive(int folder);
  void DeleteTreeNode(QTreeWidgetItem* node);

  // Handlers.
  void tree_Change(QTreeWidgetItem* current);
  void treeClick(QTreeWidgetItem* node);
  void tree_Expanding(QTreeWidgetItem* node);
  void tree2Edited(QTreeWidgetItem* node);
  bool tree2DragOver(QTreeWidgetItem* dragged, QTreeWidgetItem* target) const;
  void tree_DragDrop(QTreeWidgetItem* dragged, QTreeWidgetItem* target);
  void ClientsDropped(QTreeWidgetItem* target, const QList<qint64>& clients);
  // Chooses and shows the menu for the node at pos; returns the menu (not yet shown when popup is false).
  QMenu* tree2NodeContextMenu(const QPoint& pos, bool popup = true);
  void folderMenuPopup();
  void newFolderItem_Click();
  void renameClick();
  void deleteFolderItem_Click();
  void deleteClientItem_Click();
  void newClientItem_Click();
  void moveupClick();
  void movedownClick();
  void levelUpClick();
  void btnFolderAccessClick();
  void BtnRefreshTree_Click();
  void MoveToFolderClick();
  void DrawTreeBtnClick();

private:
  QTreeWidgetItem* addFolderNode(QTreeWidgetItem* parent, const TFolder& folder, int index = -1);
  void ensureLoaded(QTreeWidgetItem* node);
  void colourClientNode(QTreeWidgetItem* node);
  void reloadListInFolderMode();
  QTreeWidgetItem* findChild(QTreeWidgetItem* parent, int folder) const;

  TMainForm* m_main;
  TSession& m_session;
  TclientListForm* m_list;
  TConnection* m_db = nullptr;
  int m_quiet = 0;  // selection and text changes made by code
};
