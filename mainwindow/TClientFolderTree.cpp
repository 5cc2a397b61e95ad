#include "TClientFolderTree.h"

#include <QTableView>
#include <QApplication>
#include <QDragMoveEvent>
#include <QTableView>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QStyle>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include "ServiceWindows.h"
#include "TConnection.h"
#include "TDataSetModel.h"
#include "TGrid.h"
#include "TMainClientsPage.h"
#include "TMainForm.h"
#include "TPrompter.h"
#include "TSession.h"
#include "TUtility.h"
#include "TclientListForm.h"
#include "TfmFoldersAccess.h"
#include "HelpKey.h"
#include "TFlowLayout.h"

namespace {

const QString kRoot = QStringLiteral("root");
const QString kFolder = QStringLiteral("folder");
const QString kClient = QStringLiteral("client");
constexpr int kDataRole = Qt::UserRole + 1;

// Code that changes the tree without the reactions of the user's changes.
class TQuiet {
public:
  explicit TQuiet(int& counter) : m_counter(counter) { ++m_counter; }
  ~TQuiet() { --m_counter; }

private:
  int& m_counter;
};

const QString kRefusedMoveHeading = QStringLiteral("Не перемещены клиенты, которых Вы не можете изменять:");

}  // namespace

// ---------------------------------------------------------------- the view

TFolderTreeWidget::TFolderTreeWidget(QWidget* parent) : QTreeWidget(parent) {
  setDragEnabled(true);
  setAcceptDrops(true);
  setDragDropMode(QAbstractItemView::DragDrop);
  setDefaultDropAction(Qt::MoveAction);
}

bool TFolderTreeWidget::accepts(QDropEvent* event) {
  QTreeWidgetItem* target = itemAt(event->position().toPoint());
  if (event->source() == this) return CanDropFolder && CanDropFolder(currentItem(), target);
  if (event->mimeData()->hasFormat(TDataSetModel::KeysMimeType())) return CanDropClients && CanDropClients(target);
  return false;
}

void TFolderTreeWidget::dragEnterEvent(QDragEnterEvent* event) {
  if (event->source() == this || event->mimeData()->hasFormat(TDataSetModel::KeysMimeType())) event->acceptProposedAction();
  else event->ignore();
}

void TFolderTreeWidget::dragMoveEvent(QDragMoveEvent* event) {
  if (accepts(event)) event->acceptProposedAction();
  else event->ignore();
}

void TFolderTreeWidget::dropEvent(QDropEvent* event) {
  if (!accepts(event)) {
    event->ignore();
    return;
  }
  QTreeWidgetItem* target = itemAt(event->position().toPoint());
  if (event->source() == this) {
    if (DropFolder) DropFolder(currentItem(), target);
  } else {
    QList<qint64> clients;
    for (const QVariant& k : TDataSetModel::KeysFromMime(event->mimeData())) clients << k.toLongLong();
    if (DropClients) DropClients(target, clients);
  }
  // The tree is changed by the handlers; the view must not move items itself.
  event->setDropAction(Qt::CopyAction);
  event->accept();
}

// ---------------------------------------------------------------- the panel

TClientFolderTree::TClientFolderTree(TMainForm* main, TSession& session, TclientListForm* list, QWidget* parent)
    : QWidget(parent), m_main(main), m_session(session), m_list(list) {
  setObjectName(QStringLiteral("clientTreePanel"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* bar = new QWidget(this);
  bar->setObjectName(QStringLiteral("RzToolbar13"));
  auto* barLayout = new TFlowLayout(bar);  // wraps on a narrow screen
  const auto button = [&](const char* name, const QString& caption) {
    auto* b = new QToolButton(bar);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(caption);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    barLayout->addWidget(b);
    return b;
  };
  BtnRefreshTree = button("BtnRefreshTree", QStringLiteral("Обновить (при работе по сети)"));
  BtnRefreshTree->setToolTip(QStringLiteral("Обновить"));
  DrawTreeBtn = button("DrawTreeBtn", QStringLiteral("Расцветка: выкл"));
  DrawTreeBtn->hide();
  ShowTreeBtn = button("ShowTreeBtn", QStringLiteral("Дерево"));
  ShowTreeBtn->hide();
  // Help on folders and groups of clients.
  QToolButton* help = button("RzToolButton29", QStringLiteral("?"));
  HelpKey::Set(help, QStringLiteral("GroupClient"));
  connect(help, &QToolButton::clicked, this, [this, help] {
    if (m_main) m_main->ShowButtonHelp(help);
  });
  layout->addWidget(bar);

  tree = new TFolderTreeWidget(this);
  tree->setObjectName(QStringLiteral("tree"));
  tree->setHeaderHidden(true);
  tree->setSortingEnabled(false);
  tree->setEditTriggers(QAbstractItemView::EditKeyPressed);
  tree->setContextMenuPolicy(Qt::CustomContextMenu);
  layout->addWidget(tree);

  folderMenu = new QMenu(this);
  folderMenu->setObjectName(QStringLiteral("folderMenu"));
  // The actions belong to the panel, so that they outlive a menu the role table destroys.
  const auto item = [this](QMenu* menu, const char* name, const QString& caption) {
    auto* a = new QAction(caption, this);
    a->setObjectName(QString::fromLatin1(name));
    menu->addAction(a);
    return a;
  };
  newFolderItem = item(folderMenu, "newFolderItem", QStringLiteral("Новая папка"));
  rename = item(folderMenu, "rename", QStringLiteral("Переименовать"));
  deleteFolderItem = item(folderMenu, "deleteFolderItem", QStringLiteral("Удалить папку"));
  folderMenu->addSeparator();
  newClientItem = item(folderMenu, "newClientItem", QStringLiteral("Новый клиент"));
  newClientItem->setVisible(false);
  folderMenu->addSeparator();
  moveup = item(folderMenu, "moveup", QStringLiteral("Переместить вверх"));
  movedown = item(folderMenu, "movedown", QStringLiteral("Переместить вниз"));
  folderMenu->addSeparator();
  Excel1 = item(folderMenu, "Excel1", QStringLiteral("Экспорт в Excel"));
  Excel2 = item(folderMenu, "Excel2", QStringLiteral("Импорт из Excel"));
  folderMenu->addSeparator();
  levelUp = item(folderMenu, "levelUp", QStringLiteral("Переместить на уровень вверх"));
  levelDown = item(folderMenu, "levelDown", QStringLiteral("Переместить на уровень вниз"));
  levelDown->setVisible(false);
  btnFolderAccess = item(folderMenu, "btnFolderAccess", QStringLiteral("Доступ к клиентам в папке"));
  folderMenu->addSeparator();
  N18 = item(folderMenu, "N18", QStringLiteral("Сформировать список рассылки (только основной адрес)"));
  N19 = item(folderMenu, "N19", QStringLiteral("Сформировать список рассылки (основной и контакты)"));
  clientMenu = new QMenu(this);
  clientMenu->setObjectName(QStringLiteral("clientMenu"));
  deleteClientItem = item(clientMenu, "deleteClientItem", QStringLiteral("Удалить клиента"));
  getMailBtn = item(clientMenu, "getMailBtn", QStringLiteral("Получить список e-mail'ов"));

  connect(newFolderItem, &QAction::triggered, this, &TClientFolderTree::newFolderItem_Click);
  connect(rename, &QAction::triggered, this, &TClientFolderTree::renameClick);
  connect(deleteFolderItem, &QAction::triggered, this, &TClientFolderTree::deleteFolderItem_Click);
  connect(newClientItem, &QAction::triggered, this, &TClientFolderTree::newClientItem_Click);
  connect(moveup, &QAction::triggered, this, &TClientFolderTree::moveupClick);
  connect(movedown, &QAction::triggered, this, &TClientFolderTree::movedownClick);
  connect(levelUp, &QAction::triggered, this, &TClientFolderTree::levelUpClick);
  connect(btnFolderAccess, &QAction::triggered, this, &TClientFolderTree::btnFolderAccessClick);
  connect(deleteClientItem, &QAction::triggered, this, &TClientFolderTree::deleteClientItem_Click);
  connect(Excel1, &QAction::triggered, this, [this] {
    if (ExportFolderToExcel && tree->currentItem())
      ExportFolderToExcel(SelectedFolderId(), tree->currentItem()->text(0));
  });
  connect(Excel2, &QAction::triggered, this, [this] {
    if (ImportFromExcel) ImportFromExcel(SelectedFolderId());
  });
  connect(N18, &QAction::triggered, this, [this] {
    if (MakeMailingList) MakeMailingList(SelectedFolderId(), false);
  });
  connect(N19, &QAction::triggered, this, [this] {
    if (MakeMailingList) MakeMailingList(SelectedFolderId(), true);
  });
  connect(getMailBtn, &QAction::triggered, this, [this] {
    const tnd d = NodeData(tree->currentItem());
    if (GetClientMails && d.Kind == kClient) GetClientMails(d.Id);
  });
  connect(BtnRefreshTree, &QToolButton::clicked, this, &TClientFolderTree::BtnRefreshTree_Click);
  connect(DrawTreeBtn, &QToolButton::clicked, this, &TClientFolderTree::DrawTreeBtnClick);

  connect(tree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* current) { tree_Change(current); });
  connect(tree, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* node) { treeClick(node); });
  connect(tree, &QTreeWidget::itemExpanded, this, &TClientFolderTree::tree_Expanding);
  connect(tree, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* node) { tree2Edited(node); });
  connect(tree, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) { tree2NodeContextMenu(pos); });
  tree->CanDropFolder = [this](QTreeWidgetItem* dragged, QTreeWidgetItem* target) { return tree2DragOver(dragged, target); };
  tree->DropFolder = [this](QTreeWidgetItem* dragged, QTreeWidgetItem* target) { tree_DragDrop(dragged, target); };
  tree->CanDropClients = [this](QTreeWidgetItem* target) {
    const QString kind = NodeData(target).Kind;
    return ClientVisibility::MayChange(m_session) && (kind == kFolder || kind == kRoot);
  };
  tree->DropClients = [this](QTreeWidgetItem* target, const QList<qint64>& clients) { ClientsDropped(target, clients); };
}

// ---------------------------------------------------------------- node data

tnd TClientFolderTree::NewNodeData(const QString& kind, const QString& text, int id) {
  tnd d;
  d.Id = id;
  d.Kind = kind;
  d.Text = text;
  return d;
}

tnd TClientFolderTree::NodeData(const QTreeWidgetItem* node) {
  if (!node) return {};
  const QVariant v = node->data(0, kDataRole);
  return v.canConvert<tnd>() ? v.value<tnd>() : tnd();
}

void TClientFolderTree::SetNodeData(QTreeWidgetItem* node, const tnd& data) {
  node->setData(0, kDataRole, QVariant::fromValue(data));
}

// ---------------------------------------------------------------- building

QTreeWidgetItem* TClientFolderTree::addFolderNode(QTreeWidgetItem* parent, const TFolder& folder, int index) {
  auto* node = new QTreeWidgetItem;
  node->setText(0, folder.Name);
  node->setIcon(0, style()->standardIcon(QStyle::SP_DirIcon));
  node->setFlags(node->flags() | Qt::ItemIsEditable | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled);
  SetNodeData(node, NewNodeData(kFolder, folder.Name, folder.Id));
  node->addChild(new QTreeWidgetItem(QStringList{kPlaceholder}));
  if (index < 0) parent->addChild(node);
  else parent->insertChild(index, node);
  return node;
}

void TClientFolderTree::BuildFolderTree() {
  TQuiet quiet(m_quiet);
  tree->clear();
  auto* root = new QTreeWidgetItem(QStringList{kRootText});
  root->setIcon(0, style()->standardIcon(QStyle::SP_DirIcon));
  root->setFlags((root->flags() | Qt::ItemIsDropEnabled) & ~Qt::ItemIsDragEnabled);
  tnd data = NewNodeData(kRoot, kRootText, 0);
  data.Loaded = true;
  SetNodeData(root, data);
  tree->addTopLevelItem(root);
  if (m_db)
    for (const TFolder& f : FolderStore::Children(*m_db, 0)) addFolderNode(root, f);
  root->setExpanded(true);
}

QTreeWidgetItem* TClientFolderTree::RootNode() const { return tree->topLevelItemCount() ? tree->topLevelItem(0) : nullptr; }

void TClientFolderTree::ensureLoaded(QTreeWidgetItem* node) {
  if (node && !NodeData(node).Loaded) tree_Expanding(node);
}

void TClientFolderTree::tree_Expanding(QTreeWidgetItem* node) {
  tnd data = NodeData(node);
  if (data.Loaded || data.Kind.isEmpty()) return;
  TQuiet quiet(m_quiet);
  while (node->childCount() > 0) DeleteTreeNode(node->child(0));
  data.Loaded = true;
  SetNodeData(node, data);
  if (data.Kind == kFolder && m_db) {
    tree->setUpdatesEnabled(false);
    for (const TFolder& f : FolderStore::Children(*m_db, data.Id)) addFolderNode(node, f);
    tree->setUpdatesEnabled(true);
  }
}

QTreeWidgetItem* TClientFolderTree::findChild(QTreeWidgetItem* parent, int folder) const {
  for (int i = 0; i < parent->childCount(); ++i) {
    const tnd d = NodeData(parent->child(i));
    if (d.Kind == kFolder && d.Id == folder) return parent->child(i);
  }
  return nullptr;
}

QTreeWidgetItem* TClientFolderTree::RevealFolder(int folder) {
  QTreeWidgetItem* node = RootNode();
  if (!node || folder == 0 || !m_db) return node;
  const QList<int> path = FolderStore::PathTo(*m_db, folder);
  if (path.isEmpty()) return nullptr;
  TQuiet quiet(m_quiet);
  for (int id : path) {
    ensureLoaded(node);
    node->setExpanded(true);
    node = findChild(node, id);
    if (!node) return nullptr;
  }
  return node;
}

void TClientFolderTree::SelectFolder(int folder, bool reload) {
  QTreeWidgetItem* node = RevealFolder(folder);
  if (!node) node = RootNode();
  if (!node) return;
  if (reload) {
    if (tree->currentItem() == node) tree_Change(node);
    else tree->setCurrentItem(node);
  } else {
    TQuiet quiet(m_quiet);
    tree->setCurrentItem(node);
  }
}

void TClientFolderTree::FollowClient(int clientId) {
  if (!m_db) return;
  const int folder = m_db->Scalar(QStringLiteral("SELECT f_folder FROM Clients WHERE f_InternalId = @0"), {clientId}).toInt();
  SelectFolder(folder, false);
}

int TClientFolderTree::SelectedFolderId() const {
  const tnd d = NodeData(tree->currentItem());
  return d.Kind == kFolder ? d.Id : 0;
}

int TClientFolderTree::FolderClientCount(int folder) { return FolderStore::FolderClientCount(*m_db, folder); }

bool TClientFolderTree::FolderHasClients(int folder) { return FolderStore::FolderHasClients(*m_db, folder); }

FolderStore::TFolderDeletion TClientFolderTree::DeleteFolderRecursive(int folder) {
  return FolderStore::DeleteFolderRecursive(*m_db, m_session, folder);
}

void TClientFolderTree::DeleteTreeNode(QTreeWidgetItem* node) {
  if (!node) return;
  TQuiet quiet(m_quiet);
  delete node;  // the node takes its subtree and their data with it
}

// ---------------------------------------------------------------- selection and click

void TClientFolderTree::tree_Change(QTreeWidgetItem* current) {
  if (m_quiet || !current || !m_list) return;
  const tnd d = NodeData(current);
  if (d.Kind == kClient) {
    if (ShowClientCard) ShowClientCard(d.Id);
  } else if (d.Kind == kFolder) {
    m_list->LoadFolderClients(d.Id);
    if (m_main && m_main->ClientsPage() && !m_main->ClientsPage()->IsFiltered() && m_main->textSize)
      m_main->textSize->setText(m_main->textSize->text() + QStringLiteral(" | С учетом подкаталогов: ") +
                                QString::number(FolderClientCount(d.Id)));
  } else if (d.Kind == kRoot) {
    m_list->LoadClients(0, {});
  }
}

void TClientFolderTree::treeClick(QTreeWidgetItem* node) {
  if (!node || !m_list) return;
  const tnd d = NodeData(node);
  const auto showFirst = [this] {
    if (m_list->RowCount() == 0) return;
    m_list->listGrid->View()->setFocus();
    m_list->listGrid->SetCurrentRow(m_list->listGrid->Model()->SourceRow(0));
    m_list->ShowClient(m_list->CurrentClientId());
  };
  if (d.Kind == kRoot) {
    showFirst();
  } else if (d.Kind == kFolder) {
    if (FolderStore::OwnClientCount(*m_db, d.Id) == 0) {
      if (PrepareNewClientCard) PrepareNewClientCard();
    } else {
      showFirst();
    }
  }
  if (GroupsChanged) GroupsChanged();
}

// ---------------------------------------------------------------- in-place editing

void TClientFolderTree::tree2Edited(QTreeWidgetItem* node) {
  if (m_quiet || !node || !m_db) return;
  tnd d = NodeData(node);
  const QString text = node->text(0);
  if (d.Kind != kFolder || text == d.Text) return;
  const FolderStore::TRenameResult r = FolderStore::Rename(*m_db, m_session, d.Id, text);
  TQuiet quiet(m_quiet);
  if (r == FolderStore::TRenameResult::Renamed) {
    d.Text = text;
    SetNodeData(node, d);
    return;
  }
  node->setText(0, d.Text);  // the tree keeps the stored name
  if (r == FolderStore::TRenameResult::Duplicate)
    TUtility::Warning(QStringLiteral("Папка с именем \"") + text + QStringLiteral("\" уже существует!"));
  else if (r == FolderStore::TRenameResult::NotAllowed)
    TUtility::Warning(kNoRightsText);
}

// ---------------------------------------------------------------- drag and drop

bool TClientFolderTree::tree2DragOver(QTreeWidgetItem* dragged, QTreeWidgetItem* target) const {
  if (!dragged || !target || !ClientVisibility::MayChange(m_session)) return false;
  if (NodeData(dragged).Kind != kFolder) return false;
  const QString kind = NodeData(target).Kind;
  if (kind != kFolder && kind != kRoot) return false;
  for (QTreeWidgetItem* p = target; p; p = p->parent())
    if (p == dragged) return false;
  return true;
}

void TClientFolderTree::tree_DragDrop(QTreeWidgetItem* dragged, QTreeWidgetItem* target) {
  if (!dragged || !target || !m_db) return;
  const tnd d = NodeData(dragged);
  tnd t = NodeData(target);
  if (d.Kind != kFolder || (t.Kind != kFolder && t.Kind != kRoot) || dragged == target) return;
  const FolderStore::TMoveResult r = FolderStore::MoveFolder(*m_db, m_session, d.Id, t.Id);
  if (!r.Refusal.isEmpty()) {
    TUtility::Warning(r.Refusal);
    return;
  }
  if (!r.Moved) return;
  {
    TQuiet quiet(m_quiet);
    QTreeWidgetItem* oldParent = dragged->parent();
    const bool wasCurrent = tree->currentItem() == dragged;
    oldParent->takeChild(oldParent->indexOfChild(dragged));
    target->insertChild(0, dragged);
    dragged->setText(0, r.Name);
    tnd moved = d;
    moved.Text = r.Name;
    SetNodeData(dragged, moved);
    // A target never expanded reads its subfolders, the moved one included, when it is.
    if (!t.Loaded && target->childCount() > 0 && NodeData(target->child(target->childCount() - 1)).Kind.isEmpty())
      delete target->child(target->childCount() - 1);
    if (wasCurrent) tree->setCurrentItem(dragged);
  }
  reloadListInFolderMode();
}

void TClientFolderTree::reloadListInFolderMode() {
  if (!m_list || !m_list->clientListQuery->Active()) return;
  if (m_list->CurrentFolder != 0) m_list->LoadFolderClients(m_list->CurrentFolder);
}

void TClientFolderTree::ClientsDropped(QTreeWidgetItem* target, const QList<qint64>& clients) {
  const tnd t = NodeData(target);
  if ((t.Kind != kFolder && t.Kind != kRoot) || clients.isEmpty() || !m_db) return;
  const TClientChange change = FolderStore::MoveClients(*m_db, m_session, clients, t.Id);
  if (change.NotAllowed) {
    TUtility::Warning(kNoRightsText);
    return;
  }
  if (change.AnyRefused()) TUtility::Warning(change.RefusedText(kRefusedMoveHeading));
  if (m_list && !change.Done.isEmpty()) m_list->Reload();
}

// ---------------------------------------------------------------- menus

QMenu* TClientFolderTree::tree2NodeContextMenu(const QPoint& pos, bool popup) {
  if (!ClientVisibility::MayChange(m_session)) return nullptr;
  QTreeWidgetItem* node = tree->itemAt(pos);
  if (!node) return nullptr;
  const tnd d = NodeData(node);
  if (d.Kind.isEmpty()) return nullptr;
  tree->setCurrentItem(node);
  QMenu* menu = nullptr;
  if (d.Kind == kClient) {
    menu = clientMenu;
  } else {
    menu = folderMenu;
    if (menu) folderMenuPopup();
  }
  if (menu && popup) menu->popup(tree->viewport()->mapToGlobal(pos));
  return menu;
}

void TClientFolderTree::folderMenuPopup() {
  QTreeWidgetItem* node = tree->currentItem();
  const tnd d = NodeData(node);
  const bool folder = d.Kind == kFolder;
  const bool topLevel = folder && node->parent() == RootNode();
  const bool first = folder && node->parent() && node->parent()->indexOfChild(node) == 0;
  const bool last = folder && node->parent() && node->parent()->indexOfChild(node) == node->parent()->childCount() - 1;
  rename->setVisible(folder);
  deleteFolderItem->setVisible(folder);
  deleteFolderItem->setEnabled(folder);
  levelUp->setVisible(folder && !topLevel);
  moveup->setVisible(folder && !first);
  movedown->setVisible(folder && !last);
  btnFolderAccess->setVisible(m_session.IsAdmin());
}

void TClientFolderTree::newFolderItem_Click() {
  QTreeWidgetItem* node = tree->currentItem();
  const tnd d = NodeData(node);
  if (!m_db || (d.Kind != kFolder && d.Kind != kRoot)) return;
  if (!ClientVisibility::MayChange(m_session)) {
    TUtility::Warning(kNoRightsText);
    return;
  }
  ensureLoaded(node);
  {
    TQuiet quiet(m_quiet);
    node->setExpanded(true);
  }
  const QString name = FolderStore::NewFolderName(*m_db);
  const int id = FolderStore::CreateFolder(*m_db, m_session, d.Id, name);
  QTreeWidgetItem* created;
  {
    TQuiet quiet(m_quiet);
    created = addFolderNode(node, TFolder{id, name, d.Id});
  }
  tree->setCurrentItem(created);
  tree->editItem(created);
}

void TClientFolderTree::renameClick() {
  QTreeWidgetItem* node = tree->currentItem();
  tnd d = NodeData(node);
  if (d.Kind == kRoot) {
    TUtility::Warning(QStringLiteral("Нельзя переименовать корневую папку!"));
    return;
  }
  if (d.Kind != kFolder || !m_db) return;
  QString name = node->text(0);
  if (!TPrompter::Instance().InputQuery(QStringLiteral("Переименование папки"), QStringLiteral("Введите новое имя папки"), name))
    return;
  if (name == node->text(0)) return;
  switch (FolderStore::Rename(*m_db, m_session, d.Id, name)) {
    case FolderStore::TRenameResult::Renamed: {
      TQuiet quiet(m_quiet);
      node->setText(0, name);
      d.Text = name;
      SetNodeData(node, d);
      break;
    }
    case FolderStore::TRenameResult::Duplicate:
      TUtility::Warning(QStringLiteral("Папка с именем \"") + name + QStringLiteral("\" уже существует!"));
      break;
    case FolderStore::TRenameResult::NotAllowed:
      TUtility::Warning(kNoRightsText);
      break;
    default:
      break;
  }
}

void TClientFolderTree::deleteFolderItem_Click() {
  QTreeWidgetItem* node = tree->currentItem();
  const tnd d = NodeData(node);
  if (d.Kind == kRoot) {
    TUtility::Warning(QStringLiteral("Нельзя удалить корневую папку!"));
    return;
  }
  if (d.Kind != kFolder || !m_db) return;
  if (!ClientVisibility::MayChange(m_session)) {
    TUtility::Warning(kNoRightsText);
    return;
  }
  if (!TUtility::AskYesNo(QStringLiteral("Удалить папку?"))) return;
  if (FolderHasClients(d.Id) &&
      !TUtility::AskYesNo(QStringLiteral("В одной из удаляемых папок имеются клиенты.\nПри удалении данные о этих клиентах "
                                         "будут потеряны.\nУдалить выбранную папку?")))
    return;
  const FolderStore::TFolderDeletion r = DeleteFolderRecursive(d.Id);
  QTreeWidgetItem* parent = node->parent();
  const int parentId = NodeData(parent).Kind == kFolder ? NodeData(parent).Id : 0;
  if (r.FolderDeleted) {
    DeleteTreeNode(node);
    // The parent shows its clients, without the deleted ones.
    TQuiet quiet(m_quiet);
    tree->setCurrentItem(parent);
  } else {
    BtnRefreshTree_Click();  // the folders that keep refused clients stay
  }
  if (r.Clients.AnyRefused())
    TUtility::Warning(r.Clients.RefusedText(ClientDeletion::kRefusedHeading) +
                      QStringLiteral("\nПапки с этими клиентами не удалены."));
  if (r.FolderDeleted) SelectFolder(parentId, true);
}

void TClientFolderTree::deleteClientItem_Click() {
  QTreeWidgetItem* node = tree->currentItem();
  const tnd d = NodeData(node);
  if (d.Kind != kClient || !m_db) return;
  if (!TUtility::AskYesNo(QStringLiteral("При удалении все данные по клиенту будут потеряны. Удалить выбранного клиента?")))
    return;
  const TClientChange change = ClientDeletion::DeleteClients(*m_db, m_session, {d.Id});
  if (change.NotAllowed) TUtility::Warning(kNoRightsText);
  else if (change.AnyRefused()) TUtility::Warning(change.RefusedText(ClientDeletion::kRefusedHeading));
  if (!change.Done.isEmpty()) DeleteTreeNode(node);
}

void TClientFolderTree::newClientItem_Click() {
  QTreeWidgetItem* parent = tree->currentItem();
  const tnd p = NodeData(parent);
  if ((p.Kind != kFolder && p.Kind != kRoot) || !NewClientInFolder) return;
  if (!ClientVisibility::MayChange(m_session)) {
    TUtility::Warning(kNoRightsText);
    return;
  }
  const QString text = QStringLiteral("<Новый клиент>");
  const int id = NewClientInFolder(p.Id);
  if (id == 0) return;
  QTreeWidgetItem* node;
  {
    TQuiet quiet(m_quiet);
    node = new QTreeWidgetItem(parent, QStringList{text});
    SetNodeData(node, NewNodeData(kClient, text, id));
    colourClientNode(node);
  }
  tree->setCurrentItem(node);
}

// The order of sibling folders is a matter of the screen: the table keeps none.
void TClientFolderTree::moveupClick() {
  QTreeWidgetItem* node = tree->currentItem();
  if (NodeData(node).Kind != kFolder || !node->parent()) return;
  QTreeWidgetItem* parent = node->parent();
  const int i = parent->indexOfChild(node);
  if (i <= 0) return;
  TQuiet quiet(m_quiet);
  parent->takeChild(i);
  parent->insertChild(i - 1, node);
  tree->setCurrentItem(node);
}

void TClientFolderTree::movedownClick() {
  QTreeWidgetItem* node = tree->currentItem();
  if (NodeData(node).Kind != kFolder || !node->parent()) return;
  QTreeWidgetItem* parent = node->parent();
  const int i = parent->indexOfChild(node);
  if (i < 0 || i >= parent->childCount() - 1) return;
  TQuiet quiet(m_quiet);
  parent->takeChild(i);
  parent->insertChild(i + 1, node);
  tree->setCurrentItem(node);
}

void TClientFolderTree::levelUpClick() {
  QTreeWidgetItem* node = tree->currentItem();
  const tnd d = NodeData(node);
  if (d.Kind != kFolder || !node->parent() || !node->parent()->parent() || !m_db) return;
  QTreeWidgetItem* grandparent = node->parent()->parent();
  // The tree and the table agree: the folder is stored under its new parent.
  const FolderStore::TMoveResult r = FolderStore::MoveFolder(*m_db, m_session, d.Id, NodeData(grandparent).Id);
  if (!r.Refusal.isEmpty()) {
    TUtility::Warning(r.Refusal);
    return;
  }
  TQuiet quiet(m_quiet);
  node->parent()->takeChild(node->parent()->indexOfChild(node));
  grandparent->addChild(node);
  node->setText(0, r.Name);
  tnd moved = d;
  moved.Text = r.Name;
  SetNodeData(node, moved);
  tree->setCurrentItem(node);
}

void TClientFolderTree::btnFolderAccessClick() {
  if (!m_session.IsAdmin()) {
    TUtility::Warning(kNoRightsText);
    return;
  }
  const tnd d = NodeData(tree->currentItem());
  if (d.Kind != kFolder && d.Kind != kRoot) return;
  if (ShowFolderAccess) {
    ShowFolderAccess(d.Id);
  } else {
    TfmFoldersAccess window(m_db, m_session, this);
    window.Tag = d.Id;
    window.exec();
  }
  if (m_list && m_list->clientListQuery->Active()) m_list->Reload();
}

void TClientFolderTree::BtnRefreshTree_Click() {
  const int selected = SelectedFolderId();
  BuildFolderTree();
  SelectFolder(selected, false);
  if (m_list && m_list->clientListQuery->Active()) m_list->Reload();
}

void TClientFolderTree::MoveToFolderClick() {
  if (!m_list || !m_db) return;
  if (!ClientVisibility::MayChange(m_session)) {
    TUtility::Warning(kNoRightsText);
    return;
  }
  QList<qint64> clients = FolderStore::IdsFromSelection(m_list->SelectedIds);
  if (clients.isEmpty()) clients = m_list->SelectedClientIds();
  if (clients.isEmpty()) return;
  int folder = 0;
  if (ChooseFolder) {
    if (!ChooseFolder(folder)) return;
  } else {
    TclientFolderForm window(m_db, this);
    if (window.exec() != QDialog::Accepted) return;
    folder = window.Tag;
  }
  const TClientChange change = FolderStore::MoveClients(*m_db, m_session, clients, folder);
  if (change.AnyRefused()) TUtility::Warning(change.RefusedText(kRefusedMoveHeading));
  BtnRefreshTree_Click();
}

void TClientFolderTree::colourClientNode(QTreeWidgetItem* node) {
  const tnd d = NodeData(node);
  if (d.Kind != kClient) return;
  QColor c;
  if (DrawTreeBtnTag == 1 && d.Number > -1000000) {
    if (d.Number <= 14) c = QColor(0xE7, 0xFA, 0xE8);
    else if (d.Number <= 30) c = QColor(0xFE, 0xFD, 0xE2);
    else c = QColor(0xFF, 0xEA, 0xEA);
  }
  node->setBackground(0, c.isValid() ? QBrush(c) : QBrush());
}

void TClientFolderTree::DrawTreeBtnClick() {
  if (DrawTreeBtnTag != 1) {
    DrawTreeBtnTag = 1;
    DrawTreeBtn->setText(QStringLiteral("Расцветка: выкл"));
  } else {
    DrawTreeBtnTag = 0;
    DrawTreeBtn->setText(QStringLiteral("Расцветка: вкл"));
  }
  TQuiet quiet(m_quiet);
  QTreeWidgetItemIterator it(tree);
  while (*it) {
    colourClientNode(*it);
    ++it;
  }
}
