#pragma once
#include <QDialog>

class QTreeWidget;

// The folder choice dialog "Выбор папки": a tree with "ОК" and "Отмена".
class TfrmFolderTree : public QDialog {
  Q_OBJECT
public:
  explicit TfrmFolderTree(QWidget* parent = nullptr);
  QTreeWidget* tree;
};

