/*
 * Builds a folder choice dialog whose tree takes all spare height above the two buttons. The tree
 * starts empty and no choice is recorded here, so the caller fills the public tree and reads the
 * selected item from it after acceptance.
 */
#include "TfrmFolderTree.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

TfrmFolderTree::TfrmFolderTree(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmFolderTree"));
  setWindowTitle(QStringLiteral("Выбор папки"));
  auto* col = new QVBoxLayout(this);
  tree = new QTreeWidget(this);
  tree->setObjectName(QStringLiteral("tree"));
  tree->setHeaderHidden(true);
  col->addWidget(tree, 1);
  auto* row = new QHBoxLayout;
  row->addStretch();
  auto* ok = new QPushButton(QStringLiteral("ОК"), this);
  auto* cancel = new QPushButton(QStringLiteral("Отмена"), this);
  row->addWidget(ok);
  row->addWidget(cancel);
  col->addLayout(row);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}
