/*
 * Lets the user pick a print form from a tree, builds its report for one object and previews,
 * prints, exports or edits it. Prepare stores the type and the object and loads the tree; choosing
 * a form leads through showCurrent to ShowPrintForm, which gathers data sets and layout, prepares
 * Engine and hands it to the preview. The commands that change forms work on the current tree node
 * and pass layouts to the designer through one working file. Tree and the items on screen are
 * rebuilt together by LoadFormTree.
 */
#include "TPRINTFORM.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QSaveFile>
#include <QSplitter>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "Errors.h"
#include "TDocDesigner.h"
#include "TDocTemplate.h"
#include "TPrompter.h"
#include "TReportPreview.h"
#include "TSession.h"
#include "HelpKey.h"

namespace {
// Holds an item's index in Tree, so an item is only meaningful together with the load of Tree it
// was made from.
constexpr int kRowRole = Qt::UserRole + 1;
}

TPRINTFORM::TPRINTFORM(TConnection* printDb, TConnection* db, TSession& session, const QString& programDir,
                       QWidget* parent)
    : QDialog(parent), m_print(printDb), m_db(db), m_session(session), m_programDir(programDir) {
  setObjectName(QStringLiteral("PRINTFORM"));
  setWindowTitle(QStringLiteral("Печать"));
  auto* layout = new QVBoxLayout(this);
  auto* bar = new QToolBar(this);
  ToolBar = bar;
  layout->addWidget(bar);
  const auto button = [&](const QString& text, const char* name) {
    auto* b = new QToolButton(this);
    b->setObjectName(QLatin1String(name));
    b->setText(text);
    bar->addWidget(b);
    return b;
  };
  newClientButton = button(QStringLiteral("Печать"), "newClientButton");
  QFont bold = newClientButton->font();
  bold.setBold(true);
  newClientButton->setFont(bold);
  connect(newClientButton, &QToolButton::clicked, this, &TPRINTFORM::newClientButtonClick);
  exportButton = button(QStringLiteral("Экспорт"), "exportButton");
  exportButton->setPopupMode(QToolButton::InstantPopup);
  auto* exportMenu = new QMenu(exportButton);
  exportMenu->addAction(QStringLiteral("PDF"), this, &TPRINTFORM::N1Click)->setObjectName("N1");
  exportMenu->addAction(QStringLiteral("MS Word"), this, &TPRINTFORM::M1Click)->setObjectName("M1");
  exportMenu->addAction(QStringLiteral("MS Excel"), this, &TPRINTFORM::M2Click)->setObjectName("M2");
  exportMenu->addAction(QStringLiteral("Картинка"), this, &TPRINTFORM::R1Click)->setObjectName("R1");
  exportButton->setMenu(exportMenu);
  actionsButton = button(QStringLiteral("Действия"), "actionsButton");
  actionsButton->setPopupMode(QToolButton::InstantPopup);
  auto* actions = new QMenu(actionsButton);
  actions->addAction(QStringLiteral("Создать на основании текущей"), this, &TPRINTFORM::N2Click)->setObjectName("N2");
  actions->addAction(QStringLiteral("Редактировать печатную форму"), this, &TPRINTFORM::N3Click)->setObjectName("N3");
  actions->addAction(QStringLiteral("Переименовать"), this, &TPRINTFORM::G1Click)->setObjectName("G1");
  actions->addAction(QStringLiteral("Удалить"), this, &TPRINTFORM::N4Click)->setObjectName("N4");
  actionsButton->setMenu(actions);
  showFastEdit = button(QStringLiteral("Закрыть"), "showFastEdit");
  connect(showFastEdit, &QToolButton::clicked, this, &TPRINTFORM::showFastEditClick);
  helpButton = button(QStringLiteral("Справка"), "RzToolButton17");
  HelpKey::Set(helpButton, QStringLiteral("PrintClient"));
  connect(helpButton, &QToolButton::clicked, this, &TPRINTFORM::RzToolButton17Click);

  auto* splitter = new QSplitter(this);
  layout->addWidget(splitter, 1);
  cxDBTreeList1 = new QTreeWidget(splitter);
  cxDBTreeList1->setObjectName(QStringLiteral("cxDBTreeList1"));
  cxDBTreeList1->setHeaderLabel(QStringLiteral("Печатные формы"));
  // Making an item current in code doesn't emit itemClicked, which is why SelectTreeId calls
  // showCurrent itself.
  connect(cxDBTreeList1, &QTreeWidget::itemClicked, this, [this] { showCurrent(); });
  Preview = new TReportPreviewWidget(splitter, true);
  Preview->ToolBar->hide();
  splitter->setStretchFactor(1, 1);
  // Stays out of the layout so that it can float over the tree and the preview; setBusy centres
  // it.
  LoadingPanel = new QLabel(QStringLiteral("Загрузка печатной формы..."), this);
  LoadingPanel->setObjectName(QStringLiteral("LoadingPanel"));
  LoadingPanel->setAlignment(Qt::AlignCenter);
  LoadingPanel->setFrameShape(QFrame::Box);
  LoadingPanel->setAutoFillBackground(true);
  LoadingPanel->resize(260, 50);
  LoadingPanel->hide();
  // exec returns only once the designer is closed, and N3Click relies on that when it reads the
  // file back. A replacement has to block in the same way.
  ShowDesigner = [this](const QString& file, const QVector<TReportDataset>& sets) {
    TDocDesigner designer(file, sets, this);
    designer.exec();
  };
  resize(1000, 700);
}

QString TPRINTFORM::existFile() const { return QDir::cleanPath(m_programDir + QStringLiteral("/EXIST.fr3")); }

bool TPRINTFORM::mayChange() const { return !m_session.IsGuest(); }

// Set ClientId before this call: loading the tree already shows the first form, and its data sets
// are built with ClientId.
void TPRINTFORM::Prepare(int typeId, qint64 objectId) {
  actionsButton->setEnabled(mayChange());  // a guest prints and exports only
  TypeId = typeId;
  ObjectId = objectId;
  LoadFormTree();
}

// Turns the flat Tree into items. A node with Types 0 opens a folder and the forms after it go
// under that folder, so a folder has to come before its forms. Node pointers taken earlier become
// invalid here.
void TPRINTFORM::LoadFormTree() {
  Tree = PrintForms::LoadTree(*m_print, *m_db, TypeId);
  cxDBTreeList1->clear();
  QTreeWidgetItem* folder = nullptr;
  for (int i = 0; i < Tree.size(); ++i) {
    const TPrintFormNode& n = Tree[i];
    QTreeWidgetItem* item = n.Types == 0 ? new QTreeWidgetItem(cxDBTreeList1, {n.NameForm})
                                         : new QTreeWidgetItem(folder, {n.NameForm});
    if (n.Types == 0) {
      folder = item;
      QFont f = item->font(0);
      f.setBold(true);
      item->setFont(0, f);
    }
    item->setData(0, kRowRole, i);
  }
  cxDBTreeList1->expandAll();
  // Selecting the first form also builds its preview. When there is no form, the first top-level
  // item becomes current and nothing is built.
  const int first = PrintForms::FirstForm(Tree);
  if (first < 0) {
    cxDBTreeList1->setCurrentItem(cxDBTreeList1->topLevelItem(0));
    return;
  }
  SelectTreeId(Tree[first].Id);
}

// Looks for the node's Id, not its IdTrue, and shows the form it finds. Without a match the
// current item stays as it was.
void TPRINTFORM::SelectTreeId(int id) {
  QTreeWidgetItemIterator it(cxDBTreeList1);
  for (; *it; ++it) {
    const int row = (*it)->data(0, kRowRole).toInt();
    if (Tree[row].Id == id) {
      cxDBTreeList1->setCurrentItem(*it);
      showCurrent();
      return;
    }
  }
}

// Returns folders too, so callers test Types for 0 themselves. The pointer leads into Tree and
// lasts only until the next LoadFormTree.
const TPrintFormNode* TPRINTFORM::CurrentNode() const {
  QTreeWidgetItem* item = cxDBTreeList1->currentItem();
  if (!item) return nullptr;
  const int row = item->data(0, kRowRole).toInt();
  return row >= 0 && row < Tree.size() ? &Tree[row] : nullptr;
}

void TPRINTFORM::showCurrent() {
  const TPrintFormNode* n = CurrentNode();
  if (!n || n->Types == 0) return;
  ShowPrintForm(n->IdTrue, n->StaticKey);
}

void TPRINTFORM::setBusy(bool busy) {
  LoadingPanel->move((width() - LoadingPanel->width()) / 2, (height() - LoadingPanel->height()) / 2);
  LoadingPanel->setVisible(busy);
  LoadingPanel->raise();
  ToolBar->setEnabled(!busy);
  cxDBTreeList1->setEnabled(!busy);
  // Paints the panel before the blocking work starts. User input is held back, so a click can't
  // start another form in between.
  if (busy) QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

// Types comes from the current node while the form id and key come from the caller, so the
// arguments have to describe the selected item.
void TPRINTFORM::ShowPrintForm(int formId, int staticKey) {
  const TPrintFormNode* n = CurrentNode();
  if (!n || n->Types == 0) return;
  const int types = n->Types;
  setBusy(true);
  try {
    // Opened with the first form shown, on the file of the main database, and kept open for the
    // later ones.
    if (!m_readOnly.Connected()) PrintForms::OpenReadOnly(m_readOnly, m_db->Path());
    const QVector<TReportDataset> sets = PrintForms::BuildDatasets(*m_print, m_readOnly, staticKey, ObjectId, ClientId);
    const QByteArray layout = PrintForms::Layout(*m_print, *m_db, types, formId);
    if (!layout.isEmpty()) {
      // Cleared first, or the data sets of the previously shown form would stay among the new
      // ones.
      Engine.ClearDatasets();
      for (const auto& s : sets) Engine.AddDataset(s);
      TDocTemplate tmpl;
      // A layout that can't be parsed goes to PrepareEmpty, so the preview is given a prepared
      // engine either way.
      if (TDocTemplate::Parse(layout, tmpl)) Engine.Prepare(tmpl);
      else Engine.PrepareEmpty();
      Preview->SetEngine(&Engine);
    }
  } catch (const TAppError& error) {
    // Ends the busy state before the message, since the early return would otherwise leave the
    // tool bar and the tree disabled.
    setBusy(false);
    TPrompter::Instance().Error(QStringLiteral("Не удалось построить печатную форму: ") + error.Text());
    return;
  }
  setBusy(false);
}

void TPRINTFORM::newClientButtonClick() { Preview->PrintReport(); }
void TPRINTFORM::N1Click() { Preview->ExportPdf(); }
void TPRINTFORM::M1Click() { Preview->ExportWord(); }
void TPRINTFORM::M2Click() { Preview->ExportExcel(); }
void TPRINTFORM::R1Click() { Preview->ExportPicture(); }

// Derives a new form from the selected one. The name prompt starts with the current name, and
// cancelling it ends the command before anything is written.
void TPRINTFORM::N2Click() {
  const TPrintFormNode* n = CurrentNode();
  if (!n || n->Types == 0) {
    TPrompter::Instance().Info(QStringLiteral("Необходимо выбрать печатную форму из списка!"));
    return;
  }
  if (!mayChange()) return;
  QString name = n->NameForm;
  if (!TPrompter::Instance().InputQuery(QStringLiteral("Новая печатная форма"), QStringLiteral("Введите наименование"),
                                        name))
    return;
  const QByteArray layout = PrintForms::Layout(*m_print, *m_db, n->Types, n->IdTrue);
  // QSaveFile replaces the working file only on commit, so a failed write leaves its old content
  // whole, and the return below keeps a form from being created.
  QSaveFile file(existFile());
  if (!file.open(QIODevice::WriteOnly) || file.write(layout) != layout.size() || !file.commit()) {
    TPrompter::Instance().Error(QStringLiteral("Не удалось записать файл ") + QDir::toNativeSeparators(existFile()));
    return;
  }
  const int id = PrintForms::CreateUserForm(*m_print, *m_db, *n, TypeId, name);
  LoadFormTree();
  // The new form is looked up in the reloaded tree under 20000 plus the returned id: for id 7 that
  // is the node with Id 20007.
  SelectTreeId(20000 + id);
}

// Takes the layout on a round trip: out to the working file, through the designer, and back into
// the store once the user agrees.
void TPRINTFORM::N3Click() {
  const TPrintFormNode* n = CurrentNode();
  if (!n || n->Types == 0 || !mayChange()) return;
  const TPrintFormNode node = *n;
  const QByteArray layout = PrintForms::Layout(*m_print, *m_db, node.Types, node.IdTrue);
  QSaveFile file(existFile());
  if (!file.open(QIODevice::WriteOnly) || file.write(layout) != layout.size() || !file.commit()) {
    TPrompter::Instance().Error(QStringLiteral("Не удалось записать файл ") + QDir::toNativeSeparators(existFile()));
    return;
  }
  // The designer gets the data sets the engine holds from the last form shown.
  if (ShowDesigner) ShowDesigner(existFile(), Engine.Datasets());
  // Cancelling keeps the stored layout; the edits then remain only in the working file, which the
  // next edit or derived form overwrites.
  if (!TPrompter::Instance().AskOkCancel(QStringLiteral("Сохранить измененную печатную форму?"))) return;
  QFile back(existFile());
  if (!back.open(QIODevice::ReadOnly)) return;
  PrintForms::StoreLayout(*m_print, *m_db, node.Types, node.IdTrue, back.readAll());
  // Shows the form again so that the preview is built from the layout just stored.
  SelectTreeId(node.Id);
}

void TPRINTFORM::G1Click() {
  const TPrintFormNode* n = CurrentNode();
  if (!n || n->Types == 0) return;
  // Forms with Types 1 can be neither renamed nor deleted; N4Click makes the same test.
  if (n->Types == 1) {
    TPrompter::Instance().Info(QStringLiteral("Основные печатные формы нельзя переименовать!"));
    return;
  }
  if (!mayChange()) return;
  // Copied because LoadFormTree replaces Tree, while Id is still needed afterwards to select the
  // renamed form.
  const TPrintFormNode node = *n;
  QString name = node.NameForm;
  if (!TPrompter::Instance().InputQuery(QStringLiteral("Новая печатная форма"), QStringLiteral("Введите наименование"),
                                        name))
    return;
  PrintForms::RenameUserForm(*m_db, node.IdTrue, name);
  LoadFormTree();
  SelectTreeId(node.Id);
}

void TPRINTFORM::N4Click() {
  const TPrintFormNode* n = CurrentNode();
  if (!n || n->Types == 0) return;
  if (n->Types == 1) {
    TPrompter::Instance().Info(QStringLiteral("Основные печатные формы нельзя удалить!"));
    return;
  }
  if (!mayChange()) return;
  const int id = n->IdTrue;
  if (!TPrompter::Instance().AskOkCancel(QStringLiteral("Удалить печатную форму?"))) return;
  PrintForms::DeleteUserForm(*m_db, id);
  // The deleted form was the current one, so the reload moves the selection to the first form
  // left.
  LoadFormTree();
}

void TPRINTFORM::showFastEditClick() { close(); }

void TPRINTFORM::RzToolButton17Click() {
  if (ShowButtonHelp) ShowButtonHelp(HelpKey::Of(helpButton));
}

void TPRINTFORM::closeEvent(QCloseEvent* event) {
  // ClientId doesn't outlive the window: after a close the caller has to set it again, or the next
  // forms are built with 0.
  ClientId = 0;
  QDialog::closeEvent(event);
}
