/*
 * Shows product folders as a tree whose levels are read from the database on demand. A node with
 * unread children holds an empty placeholder child, which gives it an expander until ExpandLevel
 * puts the real folders in its place. Removal and renaming keep the tree in step, with signals
 * blocked so that handlers don't take these changes for the user's edits. Dropped products go to
 * the DropProducts callback.
 */
#include "TProductFolderView.h"

#include <QDragEnterEvent>
#include <QMimeData>

#include "ProductFolders.h"
#include "TDataSetModel.h"
#include "TSession.h"

TProductFolderView::TProductFolderView(const QString& rootText, QWidget* parent) : QTreeWidget(parent) {
  setObjectName(QStringLiteral("folderTreeView"));
  setHeaderHidden(true);
  setAcceptDrops(true);
  setDropIndicatorShown(true);
  setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
  auto* root = new QTreeWidgetItem(this, QStringList{rootText});
  root->setData(0, RootRole, true);
  root->setData(0, NameRole, rootText);
  AddPlaceholder(root);
}

// A placeholder is known by what it lacks: the root mark and a folder id. The test is for a stored
// id, not its value, so a stored 0 would still make a folder.
bool TProductFolderView::IsPlaceholder(const QTreeWidgetItem* node) {
  return node && !node->data(0, RootRole).toBool() && !node->data(0, FolderRole).isValid();
}

// The root has no stored id and gives 0, which ExpandLevel passes on to read the top level.
int TProductFolderView::FolderId(const QTreeWidgetItem* node) { return node ? node->data(0, FolderRole).toInt() : 0; }

void TProductFolderView::AddPlaceholder(QTreeWidgetItem* node) {
  auto* p = new QTreeWidgetItem(node, QStringList{QString()});
  p->setFlags(Qt::ItemIsEnabled);
}

void TProductFolderView::Reset() {
  QTreeWidgetItem* root = Root();
  qDeleteAll(root->takeChildren());
  AddPlaceholder(root);
  collapseItem(root);
}

QTreeWidgetItem* TProductFolderView::AddFolderNode(QTreeWidgetItem* parent, int id, const QString& name,
                                                   bool hasChildren) {
  auto* node = new QTreeWidgetItem(parent, QStringList{name});
  node->setData(0, FolderRole, id);
  node->setData(0, NameRole, name);
  Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  if (Editable) flags |= Qt::ItemIsEditable;
  node->setFlags(flags);
  if (hasChildren) AddPlaceholder(node);
  return node;
}

void TProductFolderView::ExpandLevel(QTreeWidgetItem* node, TConnection& db, bool force) {
  if (!node) return;
  // Without force only a node that still has its placeholder is read, so expanding it again keeps
  // the loaded children and costs no query.
  if (!force && !(node->childCount() > 0 && IsPlaceholder(node->child(0)))) return;
  // The earlier state is put back because RemoveFolderNode calls this with signals already
  // blocked.
  const bool was = signalsBlocked();
  blockSignals(true);
  setUpdatesEnabled(false);
  qDeleteAll(node->takeChildren());
  for (const TProductFolder& f : ProductFolderStore::Children(db, FolderId(node)))
    AddFolderNode(node, f.Id, f.Name, f.HasChildren);
  setUpdatesEnabled(true);
  blockSignals(was);
}

// Searches loaded nodes only; nullptr can also mean that the folder's level hasn't been read yet.
QTreeWidgetItem* TProductFolderView::FindFolder(int id) const {
  QList<QTreeWidgetItem*> stack{Root()};
  while (!stack.isEmpty()) {
    QTreeWidgetItem* n = stack.takeLast();
    if (!IsRoot(n) && FolderId(n) == id && !IsPlaceholder(n)) return n;
    for (int i = 0; i < n->childCount(); ++i) stack << n->child(i);
  }
  return nullptr;
}

void TProductFolderView::dragEnterEvent(QDragEnterEvent* event) {
  if (DropProducts && event->mimeData()->hasFormat(TDataSetModel::KeysMimeType())) event->acceptProposedAction();
  else event->ignore();
}

void TProductFolderView::dragMoveEvent(QDragMoveEvent* event) {
  if (DropProducts && event->mimeData()->hasFormat(TDataSetModel::KeysMimeType())) event->acceptProposedAction();
  else event->ignore();
}

void TProductFolderView::dropEvent(QDropEvent* event) {
  QTreeWidgetItem* target = itemAt(event->position().toPoint());
  const QVariantList keys = TDataSetModel::KeysFromMime(event->mimeData());
  event->acceptProposedAction();
  if (target && !IsPlaceholder(target) && DropProducts) DropProducts(target, keys);
}

void TProductFolderView::RemoveFolderNode(QTreeWidgetItem* node, bool keptSubfolders, TConnection& db) {
  const bool was = signalsBlocked();
  blockSignals(true);
  QTreeWidgetItem* root = Root();
  const auto loaded = [](QTreeWidgetItem* n) { return !(n->childCount() > 0 && IsPlaceholder(n->child(0))); };
  const bool rootLoaded = loaded(root);
  // Loaded subfolders can move to the root as they are. If the node was never expanded, its
  // subfolders aren't in the tree, so the root is read again, which needs the database to be
  // changed already.
  if (keptSubfolders && loaded(node) && rootLoaded) {
    // takeChildren detaches the subfolders first, as deleting the node would delete them with it.
    for (QTreeWidgetItem* child : node->takeChildren()) root->addChild(child);
    delete node;
  } else {
    delete node;
    if (keptSubfolders && rootLoaded) ExpandLevel(root, db, true);
  }
  blockSignals(was);
}

QString TProductFolderView::CommitRename(QTreeWidgetItem* node, bool mayChange, TConnection& db,
                                          const TSession& session) {
  if (!node || IsRoot(node) || IsPlaceholder(node)) return {};
  // NameRole keeps the last accepted name while the text already holds the edit, so a refused or
  // empty name can be put back.
  const QString before = node->data(0, NameRole).toString();
  const QString text = node->text(0);
  if (text == before) return before;
  blockSignals(true);
  if (text.isEmpty() || !mayChange) {
    node->setText(0, before);
  } else {
    ProductFolderStore::Rename(db, session, FolderId(node), text);
    node->setData(0, NameRole, text);
  }
  blockSignals(false);
  return before;
}
