#pragma once
#include <QTreeWidget>
#include <functional>

class TConnection;
class TSession;

// The tree of product folders, read one level per expansion: a folder with
// unread sub-folders holds one placeholder child (empty text, no data).
// Products dragged from a grid can be dropped onto it.
class TProductFolderView : public QTreeWidget {
  Q_OBJECT
public:
  TProductFolderView(const QString& rootText, QWidget* parent = nullptr);

  enum Role { FolderRole = Qt::UserRole, RootRole, NameRole };

  QTreeWidgetItem* Root() const { return topLevelItem(0); }
  static bool IsPlaceholder(const QTreeWidgetItem* node);
  static int FolderId(const QTreeWidgetItem* node);  // 0 for the root and a placeholder
  bool IsRoot(const QTreeWidgetItem* node) const { return node && node == Root(); }

  // Deletes the root's children and gives it a placeholder.
  void Reset();
  // Reads the node's sub-folders when it still holds its placeholder.
  void ExpandLevel(QTreeWidgetItem* node, TConnection& db, bool force = false);
  QTreeWidgetItem* AddFolderNode(QTreeWidgetItem* parent, int id, const QString& name, bool hasChildren);
  static void AddPlaceholder(QTreeWidgetItem* node);
  // The loaded node of a folder, or nullptr.
  QTreeWidgetItem* FindFolder(int id) const;
  // Takes a deleted folder's node out; kept sub-folders go to the end of the
  // top level (the top level is read again when the node was never opened).
  void RemoveFolderNode(QTreeWidgetItem* node, bool keptSubfolders, TConnection& db);
  // An in-place rename finished on node: stored when it changed, is not empty
  // and mayChange allows it, otherwise the old name comes back. Returns the
  // name the node had before the edit (empty for the root and a placeholder).
  QString CommitRename(QTreeWidgetItem* node, bool mayChange, TConnection& db, const TSession& session);
  bool Editable = false;  // folders may be renamed in place

  // Drop of product keys onto a node.
  std::function<void(QTreeWidgetItem* target, const QVariantList& keys)> DropProducts;

protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
};
