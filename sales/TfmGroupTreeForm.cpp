/*
 * Shows the folder tree as a chooser and writes folder edits straight to the database through
 * ProductFolderStore, so "Отмена" does not undo them. Each show rebuilds the tree and puts the
 * selection on the root; after that a selection change copies the current node into Tag and
 * SelectedName, which the caller reads once the dialog closes. Code that resets the tree or adds a
 * node blocks the tree's signals, because itemChanged is taken as a rename by the user.
 */
#include "TfmGroupTreeForm.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "ProductFolders.h"
#include "TConnection.h"
#include "TPrompter.h"
#include "TProductFolderView.h"
#include "TSession.h"
#include "TUtility.h"
#include "Tdata.h"

TfmGroupTreeForm::TfmGroupTreeForm(TConnection* db, TSession& session, QWidget* parent)
    : QDialog(parent), m_db(db), m_session(session) {
  setObjectName(QStringLiteral("fmGroupTreeForm"));
  setWindowTitle(QStringLiteral("Справочник \"Товары / Услуги\""));
  auto* col = new QVBoxLayout(this);
  folderTreeView = new TProductFolderView(kRootText, this);
  folderTreeView->setAcceptDrops(false);
  col->addWidget(folderTreeView, 1);
  auto* bar = new QHBoxLayout;
  const auto tool = [this, bar](const char* name, const QString& text, const QString& hint) {
    auto* b = new QToolButton(this);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(text);
    b->setToolTip(hint);
    bar->addWidget(b);
    return b;
  };
  btnAddGroup = tool("btnAddGroup", QStringLiteral("Добавить"), QStringLiteral("Добавить подгруппу к текущей группе"));
  btnDeleteGruuop = tool("btnDeleteGruuop", QStringLiteral("Удалить"), QStringLiteral("Удалить выбранную группу"));
  bar->addStretch();
  col->addLayout(bar);
  auto* noteRow = new QHBoxLayout;
  noteRow->addWidget(new QLabel(QStringLiteral("Комментарий:"), this));
  noteRow->addStretch();
  BtnSaveGroupNote = new QPushButton(QStringLiteral("Сохранить"), this);
  BtnSaveGroupNote->setObjectName(QStringLiteral("BtnSaveGroupNote"));
  BtnSaveGroupNote->setAutoDefault(false);
  noteRow->addWidget(BtnSaveGroupNote);
  col->addLayout(noteRow);
  mmGroupNote = new QPlainTextEdit(this);
  mmGroupNote->setObjectName(QStringLiteral("mmGroupNote"));
  mmGroupNote->setMaximumHeight(80);
  col->addWidget(mmGroupNote);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  btnOk = new QPushButton(QStringLiteral("ОК"), this);
  btnOk->setObjectName(QStringLiteral("btnOk"));
  btnCancel = new QPushButton(QStringLiteral("Отмена"), this);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  btnOk->setAutoDefault(false);
  btnCancel->setAutoDefault(false);
  buttons->addWidget(btnOk);
  buttons->addWidget(btnCancel);
  col->addLayout(buttons);

  // The limit is applied after the edit: a paste that makes 250 characters is cut to the first
  // 200. setPlainText emits textChanged again, and that nested call finds 200 and stops.
  connect(mmGroupNote, &QPlainTextEdit::textChanged, this, [this] {
    const QString t = mmGroupNote->toPlainText();
    if (t.size() > 200) mmGroupNote->setPlainText(t.left(200));
  });
  // this->db() is spelled out because the constructor's parameter db hides the method of the same
  // name.
  connect(folderTreeView, &QTreeWidget::itemExpanded, this,
          [this](QTreeWidgetItem* node) { folderTreeView->ExpandLevel(node, *this->db()); });
  connect(folderTreeView, &QTreeWidget::currentItemChanged, this, [this] { folderTreeView_Change(); });
  // QTreeWidget emits itemChanged for changes made by code as well as by the user, so code that
  // alters nodes has to block signals or it ends up in nodeEdited.
  connect(folderTreeView, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* node) { nodeEdited(node); });
  folderTreeView->installEventFilter(this);
  connect(btnAddGroup, &QToolButton::clicked, this, [this] { btnAddGroup_Click(); });
  connect(btnDeleteGruuop, &QToolButton::clicked, this, [this] { btnDeleteGruuop_Click(); });
  connect(BtnSaveGroupNote, &QPushButton::clicked, this, [this] { BtnSaveGroupNote_Click(); });
  // The results are 1 for OK and 2 for cancel, while Escape gives QDialog's 0. A caller has to
  // compare with 1; a test for nonzero would take a cancel as a choice.
  connect(btnOk, &QPushButton::clicked, this, [this] { done(1); });
  connect(btnCancel, &QPushButton::clicked, this, [this] { done(2); });
}

TfmGroupTreeForm::~TfmGroupTreeForm() {
}

TConnection* TfmGroupTreeForm::db() const { return m_db; }

bool TfmGroupTreeForm::mayChange() const { return ProductFolderStore::MayChange(m_session); }

void TfmGroupTreeForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  FormShow();
}

// Runs on every show. With the signals blocked during Reset, folderTreeView_Change does not run on
// a half-built tree, so Tag and SelectedName are set here by hand.
void TfmGroupTreeForm::FormShow() {
  folderTreeView->Editable = mayChange();
  folderTreeView->blockSignals(true);
  // Has to be read before Reset, while the tree still has the selection of the previous use.
  const bool rootWasSelected = folderTreeView->currentItem() == folderTreeView->Root();
  folderTreeView->Reset();
  folderTreeView->blockSignals(false);
  Tag = 0;
  SelectedName = QStringLiteral("Торары / Услуги");
  // The selection handling runs only when this changes the selection.
  if (!rootWasSelected) folderTreeView->setCurrentItem(folderTreeView->Root());
}

// Without a current node, or on a placeholder, Tag and SelectedName keep the last real choice.
void TfmGroupTreeForm::folderTreeView_Change() {
  QTreeWidgetItem* node = folderTreeView->currentItem();
  if (!node || TProductFolderView::IsPlaceholder(node)) return;
  if (folderTreeView->IsRoot(node)) {
    Tag = 0;
    SelectedName = kRootText;
    return;
  }
  Tag = TProductFolderView::FolderId(node);
  SelectedName = node->text(0);
  const TProductFolder f = ProductFolderStore::Read(*db(), Tag);
  mmGroupNote->setPlainText(f.Note);
  // The id comes from the record just read, which ties the save button to the folder whose note
  // was loaded into the editor, not to Tag.
  m_noteFolder = f.Id;
}

void TfmGroupTreeForm::BtnSaveGroupNote_Click() {
  // Zero means that no folder's note has been loaded yet, so there is nothing to save to.
  if (!mayChange() || !m_noteFolder) return;
  ProductFolderStore::SetNote(*db(), m_session, m_noteFolder, mmGroupNote->toPlainText());
}

void TfmGroupTreeForm::btnAddGroup_Click() {
  if (!mayChange()) return;
  QTreeWidgetItem* node = folderTreeView->currentItem();
  if (!node) {
    TUtility::Info(QStringLiteral("Выберите целевую группу."));
    return;
  }
  QString name;
  if (!TPrompter::Instance().InputQuery(TPrompter::Caption(), QStringLiteral("Введите название для новой группы:"), name))
    return;
  // The folder is stored first because the new node needs its id.
  const int id = ProductFolderStore::Create(*db(), m_session, TProductFolderView::FolderId(node), name);
  folderTreeView->blockSignals(true);
  folderTreeView->AddFolderNode(node, id, name, false);
  folderTreeView->blockSignals(false);
}

// Receives every unblocked itemChanged. The root and placeholders stand for no folder that could
// be renamed; for the others the user's right is handed to CommitRename together with the edited
// node.
void TfmGroupTreeForm::nodeEdited(QTreeWidgetItem* node) {
  if (!node || folderTreeView->IsRoot(node) || TProductFolderView::IsPlaceholder(node)) return;
  EditingFolderName = folderTreeView->CommitRename(node, mayChange(), *db(), m_session);
}

void TfmGroupTreeForm::btnDeleteGruuop_Click() {
  if (!mayChange()) return;
  QTreeWidgetItem* node = folderTreeView->currentItem();
  if (!node) {
    TUtility::Info(QStringLiteral("Выберите целевую группу."));
    return;
  }
  if (folderTreeView->IsRoot(node)) {
    TUtility::Info(QStringLiteral("Нельзя удалить корневую группу."));
    return;
  }
  // Only this question can stop the deletion. A "no" to either of the next two still deletes the
  // folder and only changes what is passed on about its contents.
  if (!TUtility::Ask(QStringLiteral("Удалить выбранную группу?"))) return;
  const bool deleteSub = TUtility::Ask(QStringLiteral("Удалить вложенные группы?"));
  const bool deleteProducts = TUtility::Ask(QStringLiteral("Удалить внутренние товары / услуги?"));
  const int id = TProductFolderView::FolderId(node);
  // Asked before DeleteTree, while the subfolders are still stored under this folder. It is true
  // only if the user declined to delete them and there are some; after a "yes" the database is not
  // queried.
  const bool keptSub = !deleteSub && ProductFolderStore::HasSubfolders(*db(), id);
  ProductFolderStore::DeleteTree(*db(), m_session, id, deleteSub, deleteProducts);
  folderTreeView->RemoveFolderNode(node, keptSub, *db());
  // Called directly so that Tag does not keep the deleted folder's id, whether or not the removal
  // emitted a selection change.
  folderTreeView_Change();
}

// The filter is installed on the tree alone, so Delete pressed in the note editor still edits
// text. The right to change is checked in the handler it calls.
bool TfmGroupTreeForm::eventFilter(QObject* watched, QEvent* event) {
  if (watched == folderTreeView && event->type() == QEvent::KeyRelease &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
    btnDeleteGruuop_Click();
    return true;
  }
  return QDialog::eventFilter(watched, event);
}
