/*
 * Builds the small service dialogs and the waiting helpers. The dialogs give their result through
 * accept or reject and, where there is a value, a public field the caller reads afterwards:
 * LinkText or Tag. Those with state prepare it in showEvent, so one object can be shown
 * repeatedly. The folder tree reads one level per query, and RunWhileWindowsDraw pairs a worker
 * thread with a local event loop.
 */
#include "ServiceWindows.h"

#include <QDialogButtonBox>
#include <QEventLoop>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "TConnection.h"
#include "TSmartQuery.h"

namespace {
// Installs the owner's layout itself, so the owner must not have one yet. The label is returned
// for callers that change the text later.
QLabel* centredPanel(QDialog* owner, const QString& text) {
  auto* layout = new QVBoxLayout(owner);
  auto* panel = new QFrame(owner);
  panel->setFrameShape(QFrame::Box);
  auto* inner = new QVBoxLayout(panel);
  auto* label = new QLabel(text, panel);
  label->setAlignment(Qt::AlignCenter);
  inner->addWidget(label);
  layout->addWidget(panel);
  return label;
}
}  // namespace

TWaitForm::TWaitForm(QWidget* parent) : QDialog(parent, Qt::FramelessWindowHint) {
  setObjectName(QStringLiteral("WaitForm"));
  setModal(false);
  label = centredPanel(this, QStringLiteral("Загрузка данных по клиенту..."));
  resize(360, 80);
}

// The text is taken from the window title at each showing, so a caller sets the title before
// show(); the constructor's text is replaced here.
void TWaitForm::showEvent(QShowEvent* event) {
  label->setText(windowTitle());
  QDialog::showEvent(event);
}

TChangeDBFrom::TChangeDBFrom(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("ChangeDBFrom"));
  setWindowTitle(QStringLiteral("Смена базы данных"));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(QStringLiteral("Для выбора другой базы данных необходимо перезапустить программу"), this));
  auto* buttons = new QDialogButtonBox(this);
  auto* restart = buttons->addButton(QStringLiteral("Перезагрузить"), QDialogButtonBox::AcceptRole);
  restart->setObjectName(QStringLiteral("btnRestart"));
  buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("btnCancel"));
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
}

TfmAddLink::TfmAddLink(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("fmAddLink"));
  setWindowTitle(QStringLiteral("Ссылка"));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(QStringLiteral("Ссылка"), this));
  value = new QLineEdit(this);
  value->setObjectName(QStringLiteral("value"));
  layout->addWidget(value);
  auto* hint = new QLabel(QStringLiteral("Укажите полную ссылку вместе с протоколом, например: https://www.example.ru"), this);
  hint->setWordWrap(true);
  layout->addWidget(hint);
  auto* row = new QHBoxLayout;
  btnOk = new QPushButton(QStringLiteral("Да"), this);
  btnOk->setObjectName(QStringLiteral("btnOk"));
  btnCancel = new QPushButton(QStringLiteral("Отмена"), this);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  row->addStretch();
  row->addWidget(btnOk);
  row->addWidget(btnCancel);
  layout->addLayout(row);
  // An empty line leaves the window open. LinkText is filled just before accept(), so a cancelled
  // dialog has nothing in it.
  connect(btnOk, &QPushButton::clicked, this, [this] {
    if (value->text().isEmpty()) return;
    LinkText = value->text();
    accept();
  });
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Without this, a dialog opened again and cancelled would still return the link of the previous
// time.
void TfmAddLink::showEvent(QShowEvent* event) {
  LinkText.clear();
  QDialog::showEvent(event);
}

TfmLoadPanel::TfmLoadPanel(QWidget* parent) : QDialog(parent, Qt::FramelessWindowHint) {
  setObjectName(QStringLiteral("fmLoadPanel"));
  centredPanel(this, QStringLiteral("Загрузка..."));
  resize(200, 60);
}

TclientFolderForm::TclientFolderForm(TConnection* connection, QWidget* parent)
    : QDialog(parent), m_connection(connection) {
  setObjectName(QStringLiteral("clientFolderForm"));
  setWindowTitle(QStringLiteral("Выбор папки"));
  auto* layout = new QVBoxLayout(this);
  tree = new QTreeWidget(this);
  tree->setObjectName(QStringLiteral("tree"));
  tree->setHeaderHidden(true);
  tree->setRootIsDecorated(true);
  tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
  layout->addWidget(tree);
  btnSelect = new QPushButton(QStringLiteral("Выбрать"), this);
  btnSelect->setObjectName(QStringLiteral("btnSelect"));
  layout->addWidget(btnSelect);
  connect(btnSelect, &QPushButton::clicked, this, &QDialog::accept);
  // Each expansion throws away the children, be it the placeholder or folders read earlier, and
  // reads the level again. Collapsing and expanding a folder therefore refreshes it.
  connect(tree, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) {
    qDeleteAll(item->takeChildren());
    addFolders(item, item->data(0, Qt::UserRole).toInt());
  });
  // Placeholders carry no id and a cleared tree reports a null item; both are passed over, leaving
  // Tag and the button as they were. A real folder sets Tag and allows the choice.
  connect(tree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
    if (!item || !item->data(0, Qt::UserRole).isValid()) return;
    Tag = item->data(0, Qt::UserRole).toInt();
    btnSelect->setEnabled(true);
  });
}

// Adds the direct subfolders of parentId below parent, or at the top level when parent is null.
// The top level is asked for with parentId 0.
void TclientFolderForm::addFolders(QTreeWidgetItem* parent, int parentId) {
  TSmartQuery q(m_connection);
  q.OpenWithParams(QStringLiteral("SELECT * FROM Folders WHERE f_parent = @0 ORDER BY f_id"), {parentId});
  while (q.Next()) {
    auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree);
    item->setText(0, q.Query->Value(QStringLiteral("f_name")).toString());
    item->setData(0, Qt::UserRole, q.GetValue(QStringLiteral("f_id")).toInt());
    // The tree draws an expander only for an item with children, so without this row a folder
    // could not be opened to load its level. A folder without subfolders loses the row on its
    // first expansion.
    new QTreeWidgetItem(item, QStringList{QStringLiteral("[пусто]")});  // placeholder until expanded
  }
}

// Rebuilds the top level at each showing, so folders added meanwhile appear. The button stays
// disabled until a folder becomes current.
void TclientFolderForm::showEvent(QShowEvent* event) {
  tree->clear();
  btnSelect->setEnabled(false);
  addFolders(nullptr, 0);
  QDialog::showEvent(event);
}

// The local loop goes on handling events, so button handlers can run before this call returns and
// callers must allow for that. The job may refer to the caller's locals, because the call does not
// return before the thread has ended.
void RunWhileWindowsDraw(const std::function<void()>& job) {
  QThread* worker = QThread::create(job);
  QEventLoop loop;
  // Connected before start(). The signal comes from the worker thread and is queued to this one,
  // so a job that ends before exec() still stops the loop.
  QObject::connect(worker, &QThread::finished, &loop, &QEventLoop::quit);
  worker->start();
  loop.exec();
  // finished() is sent while the thread is still winding down; deleting a QThread that is still
  // running would abort the program.
  worker->wait();
  delete worker;
}

// Gives the panel its layout, so the panel must come without one. The caller connects the returned
// Cancel button; nothing is connected here.
TWaitLine MakeWaitLine(QWidget* panel, const QString& text, const char* cancelName) {
  auto* row = new QHBoxLayout(panel);
  row->setContentsMargins(0, 0, 0, 0);
  TWaitLine line;
  line.Label = new QLabel(text, panel);
  line.Label->setObjectName(QStringLiteral("waitLabel"));
  line.Bar = new QProgressBar(panel);
  line.Bar->setObjectName(QStringLiteral("waitBar"));
  // Equal limits switch QProgressBar to its moving busy display, which needs no progress values.
  line.Bar->setRange(0, 0);
  line.Bar->setTextVisible(false);
  line.Cancel = new QPushButton(QStringLiteral("Отмена"), panel);
  line.Cancel->setObjectName(QString::fromLatin1(cancelName));
  // In a dialog, push buttons are auto-default and Enter could press this one, cancelling the
  // request by accident.
  line.Cancel->setAutoDefault(false);
  row->addWidget(line.Label);
  row->addWidget(line.Bar, 1);
  row->addWidget(line.Cancel);
  return line;
}
