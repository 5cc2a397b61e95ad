/*
 * Runs the mailer page: address groups on the left, the letter editor in the middle, templates on
 * the right, and the sending commands above. Commands that change data check the session, call
 * MailBook and then rebuild the affected list from the database. Template text travels between the
 * database and the editor through the working file TemplateFile. A group mailing runs on its own
 * thread, where SendMailing executes m_run; its callbacks come back through onWindowThread, and
 * runEnded takes everything down. A letter to one address is sent directly on the window's thread.
 * SetConnection has to precede FormShow, which fills the lists.
 */
#include "TmailerForm.h"
#include "Guarded.h"
#include "CardToolButton.h"

#include <QEvent>
#include <QLineEdit>
#include <QAction>
#include <QEvent>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QSplitter>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "ApiKey.h"
#include "ClientRegistry.h"
#include "Collections.h"
#include "Cp1251.h"
#include "Errors.h"
#include "MailBook.h"
#include "Seams.h"
#include "TConnection.h"
#include "TDataSet.h"
#include "Log.h"
#include "TPrompter.h"
#include "TSession.h"
#include "TbaseHtmlEdotor.h"
#include "THtmlLetterEditor.h"
#include "TmailBoxForm.h"
#include "TMailHistoryForm.h"
#include "TaddRelationForm.h"
#include "TmailTempHeaderForm.h"
#include "TsmtpSettingsForm.h"
#include "HelpKey.h"

namespace {

// The f_id of a group and that of an address come from different tables and may be equal, so an id
// alone does not tell which it is; the code below goes by whether the item has a parent.
enum { kIdRole = Qt::UserRole, kKindRole = Qt::UserRole + 1 };
enum { kGroupItem = 0, kAddressItem = 1 };

QAction* item(QMenu* menu, const char* name, const QString& text) {
  QAction* a = menu->addAction(text);
  a->setObjectName(QString::fromLatin1(name));
  return a;
}

}  // namespace

TmailerForm::TmailerForm(TSession& session, QWidget* parent) : QWidget(parent), m_session(session) {
  setObjectName(QStringLiteral("mailerForm"));
  setWindowTitle(QStringLiteral("Рассылка"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  // The key is stored on the button and read at the click, and ShowButtonHelp is tested then too,
  // so the host may set it after construction.
  const auto help = [this](QWidget* parent, QLayout* l, const char* name, const char* key) {
    QToolButton* b = AddToolButton(parent, l, name, QStringLiteral("?"));
    HelpKey::Set(b, QString::fromLatin1(key));
    connect(b, &QToolButton::clicked, this, [this, b] {
      if (ShowButtonHelp) ShowButtonHelp(HelpKey::Of(b));
    });
    return b;
  };

  // The top command bar; its left part goes dark for a guest.
  auto* top = new QWidget(this);
  top->setObjectName(QStringLiteral("topPanel"));
  top->setFixedHeight(49);
  auto* topRow = new QHBoxLayout(top);
  auto* sendPanel = new QWidget(top);
  // FormShow finds this panel by its object name to disable it for a guest, so the name must be
  // the same in both places.
  sendPanel->setObjectName(QStringLiteral("sendPanel"));
  auto* sendRow = new QHBoxLayout(sendPanel);
  sendRow->setContentsMargins(0, 0, 0, 0);
  sendBtn = AddToolButton(sendPanel, sendRow, "sendBtn", QStringLiteral("Отправить"));
  stopBtn = AddToolButton(sendPanel, sendRow, "stopBtn", QStringLiteral("Стоп"));
  help(sendPanel, sendRow, "RzToolButton5", "MailSend");
  pauseBtn = AddToolButton(sendPanel, sendRow, "pauseBtn", QStringLiteral("Пауза"));
  historyBtn = AddToolButton(sendPanel, sendRow, "historyBtn", QStringLiteral("Статус рассылок"));
  // "Стоп" and "Пауза" are enabled while a mailing runs.
  stopBtn->setEnabled(false);
  pauseBtn->setEnabled(false);
  topRow->addWidget(sendPanel);
  SendMessageLbl = new QLabel(top);
  SendMessageLbl->setObjectName(QStringLiteral("SendMessageLbl"));
  SendMessageLbl->setStyleSheet(QStringLiteral("font-weight: bold; color: #8b0000;"));
  topRow->addWidget(SendMessageLbl);
  TaskStateLabel = new QLabel(QStringLiteral("Идет рассылка..."), top);
  TaskStateLabel->setObjectName(QStringLiteral("TaskStateLabel"));
  TaskStateLabel->hide();
  topRow->addWidget(TaskStateLabel);
  topRow->addStretch();
  helpPanel = new QWidget(top);
  helpPanel->setObjectName(QStringLiteral("helpPanel"));
  auto* helpRow = new QHBoxLayout(helpPanel);
  helpRow->setContentsMargins(0, 0, 0, 0);
  aboutBtn = AddToolButton(helpPanel, helpRow, "aboutBtn", QStringLiteral("О программе "));
  helpBtn = AddToolButton(helpPanel, helpRow, "helpBtn", QStringLiteral("Справка"));
  topRow->addWidget(helpPanel);
  helpPanel->hide();
  connect(aboutBtn, &QToolButton::clicked, this, [this] {
    if (ShowAbout) ShowAbout();
  });
  connect(helpBtn, &QToolButton::clicked, this, [this] {
    if (ShowHelp) ShowHelp();
  });
  sendMenu = new QMenu(this);
  sendMenu->setObjectName(QStringLiteral("sendMenu"));
  sendToAddressItem = item(sendMenu, "sendToAddressItem", QStringLiteral("По адресу"));
  sendMenu->addSeparator();
  sendToGroupItem = item(sendMenu, "sendToGroupItem", QStringLiteral("Группе"));
  // "Отправить" sends to the group; its arrow offers one letter to the chosen address.
  sendBtn->setMenu(sendMenu);
  sendBtn->setPopupMode(QToolButton::MenuButtonPopup);
  layout->addWidget(top);

  auto* split = new QSplitter(Qt::Horizontal, this);
  layout->addWidget(split, 1);

  // Groups and their addresses.
  auto* groupsBox = new QGroupBox(QStringLiteral("Группы рассылки"), split);
  groupsBox->setObjectName(QStringLiteral("groupsPanel"));
  auto* groupsLayout = new QVBoxLayout(groupsBox);
  auto* groupsTools = new QHBoxLayout;
  groupsLayout->addLayout(groupsTools);
  GroupsBtn = AddToolButton(groupsBox, groupsTools, "GroupsBtn", QStringLiteral("Группы"));
  mailsBtn = AddToolButton(groupsBox, groupsTools, "mailsBtn", QStringLiteral("Адреса"));
  help(groupsBox, groupsTools, "RzToolButton4", "MailGroup");
  groupsTools->addStretch();
  groupsMenu = new QMenu(this);
  groupsMenu->setObjectName(QStringLiteral("groupsMenu"));
  addGroupItem = item(groupsMenu, "addGroupItem", QStringLiteral("Добавить"));
  deleteGroupItem = item(groupsMenu, "deleteGroupItem", QStringLiteral("Удалить"));
  groupsMenu->addSeparator();
  renameGroupItem = item(groupsMenu, "renameGroupItem", QStringLiteral("Переименовать"));
  clearGroupItem = item(groupsMenu, "clearGroupItem", QStringLiteral("Очистить"));
  mailsMenu = new QMenu(this);
  mailsMenu->setObjectName(QStringLiteral("mailsMenu"));
  addMailItem = item(mailsMenu, "addMailItem", QStringLiteral("Добавить адрес"));
  loadMailsFromFileItem = item(mailsMenu, "loadMailsFromFileItem", QStringLiteral("Загрузить адреса из файла"));
  buildMailListItem0 = item(mailsMenu, "buildMailListItem0", QStringLiteral("Сформировать список рассылки (только основной адрес)"));
  buildMailListItem1 = item(mailsMenu, "buildMailListItem1", QStringLiteral("Сформировать список рассылки (основной и контакты)"));
  deletemailItem = item(mailsMenu, "deletemailItem", QStringLiteral("Удалить"));
  // Stays empty: the context menu code below returns it for a guest, and an empty menu is not
  // opened.
  Psevdomenu = new QMenu(this);
  Psevdomenu->setObjectName(QStringLiteral("Psevdomenu"));
  GroupsBtn->setMenu(groupsMenu);
  GroupsBtn->setPopupMode(QToolButton::InstantPopup);
  mailsBtn->setMenu(mailsMenu);
  mailsBtn->setPopupMode(QToolButton::InstantPopup);
  groupsTableView = new QTreeWidget(groupsBox);
  groupsTableView->setObjectName(QStringLiteral("groupsTableView"));
  groupsTableView->setHeaderHidden(true);
  groupsTableView->setColumnCount(1);
  groupsTableView->setEditTriggers(QAbstractItemView::NoEditTriggers);
  groupsTableView->setContextMenuPolicy(Qt::CustomContextMenu);
  groupsLayout->addWidget(groupsTableView);
  groupsBox->resize(339, groupsBox->height());

  // The letter editor.
  auto* editorBox = new QGroupBox(QStringLiteral("Редактор шаблона"), split);
  auto* editorLayout = new QVBoxLayout(editorBox);
  templatePane = new QWidget(editorBox);
  templatePane->setObjectName(QStringLiteral("templatePane"));
  auto* paneLayout = new QVBoxLayout(templatePane);
  paneLayout->setContentsMargins(0, 0, 0, 0);
  Editor = new TbaseHtmlEdotor(templatePane);
  // Enabled by LoadTemplate, once a template's letter goes into the editor.
  Editor->BtnEditRecord->setEnabled(false);
  Editor->ShowButtonHelp = [this](const QString& key) {
    if (ShowButtonHelp) ShowButtonHelp(key);
  };
  paneLayout->addWidget(Editor);
  editorLayout->addWidget(templatePane, 1);
  sendStatus = new QProgressBar(editorBox);
  sendStatus->setObjectName(QStringLiteral("sendStatus"));
  sendStatus->setValue(0);
  editorLayout->addWidget(sendStatus);

  // Templates.
  auto* tempsBox = new QGroupBox(QStringLiteral("Шаблоны писем"), split);
  tempsBox->setObjectName(QStringLiteral("templatesPanel"));
  auto* tempsLayout = new QVBoxLayout(tempsBox);
  auto* tempsTools = new QHBoxLayout;
  tempsLayout->addLayout(tempsTools);
  editTemplateBtn = AddToolButton(tempsBox, tempsTools, "editTemplateBtn", QStringLiteral("Редактировать"));
  saveTemplateBtn = AddToolButton(tempsBox, tempsTools, "saveTemplateBtn", QStringLiteral("Сохранить"));
  newTempBtn = AddToolButton(tempsBox, tempsTools, "newTempBtn", QStringLiteral("Шаблоны"));
  mailBoxBtn = AddToolButton(tempsBox, tempsTools, "mailBoxBtn", QStringLiteral("Настройки"));
  help(tempsBox, tempsTools, "RzToolButton6", "MailTemplate");
  tempsMenu = new QMenu(this);
  tempsMenu->setObjectName(QStringLiteral("tempsMenu"));
  newTempItem = item(tempsMenu, "newTempItem", QStringLiteral("Новый"));
  deleteTempItem = item(tempsMenu, "deleteTempItem", QStringLiteral("Удалить"));
  tempsMenu->addSeparator();
  editTempItem = item(tempsMenu, "editTempItem", QStringLiteral("Редактировать"));
  newTempBtn->setMenu(tempsMenu);
  newTempBtn->setPopupMode(QToolButton::InstantPopup);
  tempTableView = new QTreeWidget(tempsBox);
  tempTableView->setObjectName(QStringLiteral("tempTableView"));
  tempTableView->setHeaderLabels({QStringLiteral("Название")});
  tempTableView->setRootIsDecorated(false);
  tempTableView->setEditTriggers(QAbstractItemView::NoEditTriggers);
  tempTableView->setContextMenuPolicy(Qt::CustomContextMenu);
  tempsLayout->addWidget(tempTableView);
  split->setSizes({339, 600, 220});

  MailBoxWindow = new TmailBoxForm(m_session, this);
  MailBoxWindow->ShowButtonHelp = [this](const QString& key) {
    if (ShowButtonHelp) ShowButtonHelp(key);
  };
  HeaderDialog = new TmailTempHeaderForm(MailBoxWindow, this);
  RelationDialog = new TaddRelationForm(this);
  MailHistoryWindow = new TMailHistoryForm(this, m_session, this);
  SmtpSettings = new TsmtpSettingsForm(this);
  // eventFilter turns a mouse release on the label into opening the history, and tracks when the
  // history window shows and hides.
  TaskStateLabel->installEventFilter(this);
  MailHistoryWindow->installEventFilter(this);

  // Commands.
  const auto on = [this](QAction* a, void (TmailerForm::*f)()) {
    connect(a, &QAction::triggered, this, [this, f] { Guarded([&] { (this->*f)(); }); });
  };
  on(addGroupItem, &TmailerForm::addGroupItem_Click);
  on(deleteGroupItem, &TmailerForm::deleteGroupItem_Click);
  on(renameGroupItem, &TmailerForm::renameGroupItem_Click);
  on(clearGroupItem, &TmailerForm::clearGroupItem_Click);
  on(addMailItem, &TmailerForm::addMailItem_Click);
  on(loadMailsFromFileItem, &TmailerForm::loadMailsFromFileItem_Click);
  on(deletemailItem, &TmailerForm::deletemailItem_Click);
  // These two share a handler and differ by its argument, which the helper above cannot pass: 0
  // takes the main address, 1 the contacts as well.
  connect(buildMailListItem0, &QAction::triggered, this, [this] { Guarded([&] { buildMailListItem_Click(0); }); });
  connect(buildMailListItem1, &QAction::triggered, this, [this] { Guarded([&] { buildMailListItem_Click(1); }); });
  on(newTempItem, &TmailerForm::newTempItem_Click);
  on(deleteTempItem, &TmailerForm::deleteTempItem_Click);
  on(editTempItem, &TmailerForm::editTemplateBtn_Click);
  connect(editTemplateBtn, &QToolButton::clicked, this, [this] { Guarded([&] { editTemplateBtn_Click(); }); });
  connect(saveTemplateBtn, &QToolButton::clicked, this, [this] { Guarded([&] { saveTemplateBtnClick(); }); });
  connect(mailBoxBtn, &QToolButton::clicked, this, [this] { mailBoxBtn_Click(); });
  connect(tempTableView, &QTreeWidget::itemClicked, this, [this] { Guarded([&] { tempTableViewCellClick(); }); });
  // Expanding a group reads its addresses, and reads them anew each time, so the tree can start
  // out with group rows alone.
  connect(groupsTableView, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* i) { Guarded([&] { fillAddresses(i); }); });
  // An address stands for its group here. Going from one address to another of the same group
  // refreshes the captions alone; only a change of group pays for the counting query in
  // groupsAfterScroll.
  connect(groupsTableView, &QTreeWidget::currentItemChanged, this,
          [this](QTreeWidgetItem* now, QTreeWidgetItem* before) {
            const auto groupOf = [](QTreeWidgetItem* i) { return i && i->parent() ? i->parent() : i; };
            if (groupOf(now) != groupOf(before)) Guarded([&] { groupsAfterScroll(); });
            else SetSendCaptions();
          });
  // Clicking the row that is already current emits no currentItemChanged, so the first click on
  // the list sets the captions itself.
  connect(groupsTableView, &QTreeWidget::itemClicked, this, [this] {
    if (!FirstCellClick) SetSendCaptions();
    FirstCellClick = true;
  });
  // The menu is asked for at the moment of the right click, so it follows the current row and the
  // session: address rows get mailsMenu, group rows groupsMenu.
  const auto context = [this](QTreeWidget* view, std::function<QMenu*()> menu) {
    connect(view, &QTreeWidget::customContextMenuRequested, this, [view, menu](const QPoint& at) {
      if (QMenu* m = menu(); m && !m->isEmpty()) m->exec(view->viewport()->mapToGlobal(at));
    });
  };
  context(groupsTableView, [this] {
    if (m_session.IsGuest()) return Psevdomenu;
    const QTreeWidgetItem* i = groupsTableView->currentItem();
    return i && i->parent() ? mailsMenu : groupsMenu;
  });
  context(tempTableView, [this] { return m_session.IsGuest() ? Psevdomenu : tempsMenu; });
  buildMailListItem0->setEnabled(false);
  buildMailListItem1->setEnabled(false);

  connect(sendBtn, &QToolButton::clicked, this, [this] { Guarded([&] { sendBtnClick(); }); });
  connect(stopBtn, &QToolButton::clicked, this, [this] { stopBtn_Click(); });
  connect(pauseBtn, &QToolButton::clicked, this, [this] { pauseBtnClick(); });
  connect(historyBtn, &QToolButton::clicked, this, [this] { historyBtnClick(); });
  on(sendToGroupItem, &TmailerForm::sendToGroupItem_Click);
  on(sendToAddressItem, &TmailerForm::sendToAddressItem_Click);
}

// The order matters. m_closing is raised first, so that the worker's calls to the window return
// instead of waiting; releasing m_answered wakes one that already waits. The thread is joined here
// because m_run and m_transport, which it uses, are members destroyed right after this body.
TmailerForm::~TmailerForm() {
  // A running mailing stops after its letter; a message it waits for is let go.
  m_closing = true;
  if (m_run) m_run->StopRequested = true;
  if (m_thread) {
    m_answered.release();
    m_thread->wait();
    delete m_thread;
  }
}

// Passes the connection to the windows that query for themselves. The mail box list is read at
// once; this page's own lists wait for FormShow or OpenQueries.
void TmailerForm::SetConnection(TConnection* db) {
  m_db = db;
  MailBoxWindow->SetConnection(db);
  HeaderDialog->SetConnection(db);
  RelationDialog->SetConnection(db);
  MailHistoryWindow->SetConnection(db);
}

// Gate for the commands that change groups, addresses and templates. It covers the missing
// connection as well, so code behind it may dereference m_db. The sending commands test IsGuest
// instead.
bool TmailerForm::mayAct() const { return m_db && ClientVisibility::MayChange(m_session); }

void TmailerForm::FormShow() {
  // ProgramDir has to be set before the first showing, since the path is worked out once; a
  // TemplateFile the host has already set is kept.
  if (TemplateFile.isEmpty()) TemplateFile = MailBook::WorkingFilePath(ProgramDir);
  const bool guest = m_session.IsGuest();
  findChild<QWidget*>(QStringLiteral("sendPanel"))->setEnabled(!guest);
  buildMailListItem0->setEnabled(bool(ChooseClients));
  buildMailListItem1->setEnabled(bool(ChooseClients));
  Guarded([&] {
    PauseCount();
    OpenQueries();
  });
}

void TmailerForm::OpenQueries() {
  if (!m_db) return;
  reloadGroups(CurrentGroup());
  reloadTemplates(CurrentTemplate());
  MailBoxWindow->Reload();
  groupsAfterScroll();
  if (MailHistoryWindow->isVisible()) MailHistoryWindow->OpenLists();
}

// Colours the state label by whether the database holds a running or paused mailing: a count of 1
// or more gives red, 0 black. The same answer is left in the busy property.
void TmailerForm::PauseCount() {
  if (!m_db) return;
  const bool busy = MailBook::RunningOrPaused(*m_db) > 0;
  TaskStateLabel->setStyleSheet(QStringLiteral("font-family: Tahoma; font-weight: bold; color: %1;")
                                    .arg(busy ? QStringLiteral("red") : QStringLiteral("black")));
  TaskStateLabel->setProperty("busy", busy);
}

void TmailerForm::SetSendCaptions() {
  if (CurrentGroup() != 0) {
    sendToGroupItem->setText(MailBook::SendCaption(CurrentGroupName()));
    sendToGroupItem->setVisible(true);
  } else {
    sendToGroupItem->setVisible(false);
  }
}

// Brings captions and status text in line with the current group. Code that moves the selection
// with signals blocked has to call it itself.
void TmailerForm::groupsAfterScroll() {
  SetSendCaptions();
  if (!m_db) return;
  const QString caption = MailBook::CountsCaption(MailBook::CountGroup(*m_db, CurrentGroup()));
  if (SetStatusText) SetStatusText(caption);
}

// ---- The group list ---------------------------------------------------------

void TmailerForm::reloadGroups(qint64 keepGroup, qint64 keepAddress) {
  // Blocked signals keep clear() and setCurrentItem from running the selection handler, with its
  // query, in the middle of the rebuild, and setExpanded from reading the addresses a second time.
  // Callers therefore follow up with groupsAfterScroll or SetSendCaptions.
  QSignalBlocker block(groupsTableView);
  // Open groups are remembered by id, because clear() deletes the items themselves.
  QSet<qint64> expanded;
  for (int i = 0; i < groupsTableView->topLevelItemCount(); ++i)
    if (groupsTableView->topLevelItem(i)->isExpanded())
      expanded.insert(groupsTableView->topLevelItem(i)->data(0, kIdRole).toLongLong());
  groupsTableView->clear();
  if (!m_db) return;
  QSet<qint64> withAddresses;
  {
    TDataSet q(m_db);
    q.SQL = QStringLiteral("SELECT DISTINCT f_group FROM EMails");
    q.Open();
    for (int r = 0; r < q.RecordCount(); ++r) withAddresses.insert(q.RawAt(r, 0).toLongLong());
  }
  TDataSet q(m_db);
  q.SQL = QStringLiteral("SELECT f_id, f_name FROM EMailGroups");
  q.Open();
  QList<QTreeWidgetItem*> items;
  items.reserve(q.RecordCount());
  QTreeWidgetItem* current = nullptr;
  for (int r = 0; r < q.RecordCount(); ++r) {
    const qint64 id = q.RawAt(r, 0).toLongLong();
    auto* i = new QTreeWidgetItem({q.ValueAt(r, 1).toString()});
    i->setData(0, kIdRole, id);
    i->setData(0, kKindRole, kGroupItem);
    // A group without addresses has no expand button.
    i->setChildIndicatorPolicy(withAddresses.contains(id) ? QTreeWidgetItem::ShowIndicator
                                                          : QTreeWidgetItem::DontShowIndicator);
    // The first row is the fallback, replaced when the wanted group turns up. After a deletion, or
    // with a keepGroup of 0, the selection thus ends on the first row.
    if (r == 0 || id == keepGroup) current = i;
    items << i;
  }
  // Items go in before any is expanded: setExpanded does nothing on an item that is not yet in a
  // tree.
  groupsTableView->addTopLevelItems(items);
  for (QTreeWidgetItem* i : items) {
    if (!expanded.contains(i->data(0, kIdRole).toLongLong())) continue;
    fillAddresses(i);
    i->setExpanded(true);
  }
  // Goes one level further, to the address. With group 4 holding addresses 10 and 11 and
  // keepAddress 11, the loop passes 10, opens the group and makes 11 current; if 11 has been
  // deleted, the group row stays current.
  if (current && keepAddress != 0) {
    if (current->childCount() == 0) fillAddresses(current);
    for (int c = 0; c < current->childCount(); ++c)
      if (current->child(c)->data(0, kIdRole).toLongLong() == keepAddress) {
        current->setExpanded(true);
        current = current->child(c);
        break;
      }
  }
  if (current) groupsTableView->setCurrentItem(current);
}

// Replaces a group's child rows with what the table holds now. An address row is refused, being
// known by its parent. Pointers to the old child items are dead after the call.
void TmailerForm::fillAddresses(QTreeWidgetItem* groupItem) {
  if (!groupItem || groupItem->parent() || !m_db) return;
  // The previous state is kept and restored, not simply switched off: reloadGroups calls this with
  // signals already blocked and needs them to stay so.
  const bool blocked = groupsTableView->blockSignals(true);
  qDeleteAll(groupItem->takeChildren());
  TDataSet q(m_db);
  q.SQL = QStringLiteral("SELECT f_id, f_address FROM EMails WHERE f_group = @0 ORDER BY f_id");
  q.Params = {groupItem->data(0, kIdRole)};
  q.Open();
  QList<QTreeWidgetItem*> children;
  children.reserve(q.RecordCount());
  for (int r = 0; r < q.RecordCount(); ++r) {
    auto* c = new QTreeWidgetItem({q.ValueAt(r, 1).toString()});
    c->setData(0, kIdRole, q.RawAt(r, 0));
    c->setData(0, kKindRole, kAddressItem);
    children << c;
  }
  groupItem->addChildren(children);
  groupItem->setChildIndicatorPolicy(children.isEmpty() ? QTreeWidgetItem::DontShowIndicator
                                                        : QTreeWidgetItem::ShowIndicator);
  groupsTableView->blockSignals(blocked);
}

// An address row counts as its group, so group commands work from either level. 0 means nothing is
// selected.
qint64 TmailerForm::CurrentGroup() const {
  const QTreeWidgetItem* i = groupsTableView->currentItem();
  if (i && i->parent()) i = i->parent();
  return i ? i->data(0, kIdRole).toLongLong() : 0;
}

QString TmailerForm::CurrentGroupName() const {
  const QTreeWidgetItem* i = groupsTableView->currentItem();
  if (i && i->parent()) i = i->parent();
  return i ? i->text(0) : QString();
}

qint64 TmailerForm::CurrentAddress() const {
  const QTreeWidgetItem* i = groupsTableView->currentItem();
  return i && i->parent() ? i->data(0, kIdRole).toLongLong() : 0;
}

// Reads the addresses through the tree, refreshing that group's rows on the way, so the answer
// matches the database and not an earlier expansion. A group not in the list gives an empty
// result.
QStringList TmailerForm::GroupAddresses(qint64 group) {
  QStringList out;
  for (int i = 0; i < groupsTableView->topLevelItemCount(); ++i) {
    QTreeWidgetItem* g = groupsTableView->topLevelItem(i);
    if (g->data(0, kIdRole).toLongLong() != group) continue;
    fillAddresses(g);
    for (int c = 0; c < g->childCount(); ++c) out << g->child(c)->text(0);
  }
  return out;
}

// ---- Groups and addresses ---------------------------------------------------

void TmailerForm::addGroupItem_Click() {
  if (!mayAct()) return;
  QString name;
  if (!TPrompter::Instance().InputQuery(QStringLiteral("Новая группа"), QStringLiteral("Укажите название новой группы"), name))
    return;
  const qint64 id = MailBook::AddGroup(*m_db, m_session, name);
  reloadGroups(id);
  groupsAfterScroll();
}

void TmailerForm::deleteGroupItem_Click() {
  if (!mayAct() || CurrentGroup() == 0) return;
  if (!TPrompter::Instance().AskYesNo(QStringLiteral("Удалить выбранную группу?"))) return;
  MailBook::DeleteGroup(*m_db, m_session, CurrentGroup());
  reloadGroups(0);
  groupsAfterScroll();
}

void TmailerForm::renameGroupItem_Click() {
  if (!mayAct() || CurrentGroup() == 0) return;
  QString name = CurrentGroupName();
  if (!TPrompter::Instance().InputQuery(QStringLiteral("Переименование группы"),
                                        QStringLiteral("Укажите новое название для группы"), name))
    return;
  const qint64 group = CurrentGroup();
  MailBook::RenameGroup(*m_db, m_session, group, name);
  // The selected address is read before the rebuild and selected again during it. Only the
  // captions need refreshing afterwards, as a new name changes no counts.
  reloadGroups(group, CurrentAddress());
  SetSendCaptions();
}

void TmailerForm::clearGroupItem_Click() {
  if (!mayAct()) return;
  if (!TPrompter::Instance().AskYesNo(QStringLiteral("Удалить все адреса из выбранной группы?"))) return;
  const qint64 group = CurrentGroup();
  MailBook::ClearGroup(*m_db, m_session, group);
  reloadGroups(group);
  groupsAfterScroll();
}

void TmailerForm::addMailItem_Click() {
  if (!mayAct()) return;
  if (CurrentGroup() == 0) {
    TPrompter::Instance().Info(MailBook::kNeedGroupText);
    return;
  }
  QString address;
  if (!TPrompter::Instance().InputQuery(QStringLiteral("Добавление адреса"), QStringLiteral("Укажите адрес эл. почты"),
                                        address))
    return;
  const qint64 group = CurrentGroup();
  MailBook::AddMail(*m_db, m_session, group, address, 0);
  reloadGroups(group, CurrentAddress());
  groupsAfterScroll();
}

void TmailerForm::loadMailsFromFileItem_Click() {
  if (!mayAct()) return;
  const QString path = TPrompter::Instance().OpenFileName(QStringLiteral("Открыть"), ProgramDir,
                                                          QStringLiteral("Текстовый документ (*.txt)"));
  if (path.isEmpty()) return;
  // Counts the lines ReadAddressFile found too long; the user hears of them only after the others
  // have been added.
  int tooLong = 0;
  const QStringList lines = MailBook::ReadAddressFile(path, &tooLong);
  const qint64 group = CurrentGroup();
  if (group == 0) {
    // Once for the file, not once for every line of it.
    if (std::any_of(lines.begin(), lines.end(), [](const QString& l) { return !l.isEmpty(); }))
      TPrompter::Instance().Info(MailBook::kNeedGroupText);
    return;
  }
  MailBook::AddMails(*m_db, m_session, group, lines);
  reloadGroups(group, CurrentAddress());
  groupsAfterScroll();
  if (tooLong > 0) TPrompter::Instance().Info(MailBook::TooLongLinesText(tooLong));
}

void TmailerForm::buildMailListItem_Click(int tag) {
  if (!mayAct() || !ChooseClients) return;
  if (ShowWait) ShowWait(true, QStringLiteral("Формирование группы рассылки"));
  // The destructor closes the wait window on each way out: a cancelled choice, a missing group,
  // success or an exception.
  struct CloseWait {
    TmailerForm* f;
    ~CloseWait() {
      if (f->ShowWait) f->ShowWait(false, QStringLiteral("Формирование группы рассылки"));
    }
  } closeWait{this};
  QString sql;
  // ChooseClients hands back its selection as SQL, which AddClientMails then uses; false ends the
  // command with the group untouched.
  if (!ChooseClients(sql)) return;
  const qint64 group = CurrentGroup();
  if (group == 0) {
    TPrompter::Instance().Info(MailBook::kNeedGroupText);
    return;
  }
  MailBook::AddClientMails(*m_db, m_session, group, sql, tag == 1);
  reloadGroups(group, CurrentAddress());
  groupsAfterScroll();
}

void TmailerForm::deletemailItem_Click() {
  if (!mayAct() || CurrentAddress() == 0) return;
  if (!TPrompter::Instance().AskYesNo(QStringLiteral("Удалить выбранный адрес?"))) return;
  const qint64 group = CurrentGroup();
  MailBook::DeleteMail(*m_db, m_session, CurrentAddress());
  reloadGroups(group);
  groupsAfterScroll();
}

// ---- Templates -----------------------------------------------------------------

void TmailerForm::reloadTemplates(qint64 keep) {
  QSignalBlocker block(tempTableView);
  tempTableView->clear();
  if (!m_db) return;
  TDataSet q(m_db);
  // While ResumeTaskId is set, the list narrows to templates whose name matches the one recorded
  // in the history row ResumeHistoryId; with 0 it shows them all. Only the narrowed query has a
  // placeholder, hence the parameter set on condition.
  q.SQL = ResumeTaskId == 0 ? QStringLiteral("SELECT f_id, f_name FROM EMailTemplates")
                            : QStringLiteral("SELECT t.f_id, t.f_name FROM EMailTemplates t, MailHistory m "
                                             "WHERE t.f_name = m.f_template AND m.f_id = @0");
  if (ResumeTaskId != 0) q.Params = {ResumeHistoryId};
  q.Open();
  QTreeWidgetItem* current = nullptr;
  for (int r = 0; r < q.RecordCount(); ++r) {
    auto* i = new QTreeWidgetItem(tempTableView, {q.ValueAt(r, 1).toString()});
    i->setData(0, kIdRole, q.RawAt(r, 0));
    if (r == 0 || q.RawAt(r, 0).toLongLong() == keep) current = i;
  }
  // Selecting by code emits no itemClicked, so the editor keeps its letter until LoadTemplate is
  // called.
  if (current) tempTableView->setCurrentItem(current);
}

qint64 TmailerForm::CurrentTemplate() const {
  const QTreeWidgetItem* i = tempTableView->currentItem();
  return i ? i->data(0, kIdRole).toLongLong() : 0;
}

// Selects without loading; false means the template is not in the current list, which leaves the
// selection alone.
bool TmailerForm::SelectTemplate(qint64 templ) {
  for (int i = 0; i < tempTableView->topLevelItemCount(); ++i)
    if (tempTableView->topLevelItem(i)->data(0, kIdRole).toLongLong() == templ) {
      tempTableView->setCurrentItem(tempTableView->topLevelItem(i));
      return true;
    }
  return false;
}

// The letter goes through the working file: BtnSaveClick writes the editor's content there, and
// what is read back becomes the template's body. The target id is a parameter because the current
// row may already be another template than the one in the editor.
void TmailerForm::storeLetterInto(qint64 templ) {
  if (!mayAct() || templ == 0) return;
  Editor->FileName = TemplateFile;
  Editor->BtnSaveClick();
  MailBook::SaveTemplateBody(*m_db, m_session, templ, MailBook::ReadWorkingFile(TemplateFile));
  Editor->SetEditing(false);
}

// Puts the current template into the editor. By now a click has moved the row, so the letter being
// left is known only from m_loadedTemplate: with 3 edited and 7 clicked, the text is offered for
// saving into 3 and then 7 is loaded. The saving has to come before WriteWorkingFile, since both
// use the same file.
void TmailerForm::LoadTemplate() {
  if (!m_db || tempTableView->topLevelItemCount() == 0) return;
  const qint64 current = CurrentTemplate();
  // The question is put only if the old template still exists. After a deletion the count is 0,
  // and edits of the deleted letter are dropped without asking.
  if (Editor->Editing() && m_loadedTemplate != 0 && mayAct() &&
      m_db->Scalar(QStringLiteral("SELECT count(*) FROM EMailTemplates WHERE f_id = @0"), {m_loadedTemplate}).toInt() > 0 &&
      TPrompter::Instance().AskYesNo(QStringLiteral("Сохранить изменения?")))
    storeLetterInto(m_loadedTemplate);
  Editor->BtnEditRecord->setEnabled(true);
  MailBook::WriteWorkingFile(TemplateFile, MailBook::TemplateBody(*m_db, current));
  Editor->FileName = TemplateFile;
  Editor->LoadFile();
  Editor->SetEditing(false);
  Editor->SetToolbarEnabled(false);
  m_loadedTemplate = current;
}

void TmailerForm::tempTableViewCellClick() { LoadTemplate(); }

void TmailerForm::newTempItem_Click() {
  if (!mayAct()) return;
  HeaderDialog->ClearFields();
  if (HeaderDialog->exec() != QDialog::Accepted) return;
  // The letter being edited is asked for before the working file is emptied.
  if (Editor->Editing() && m_loadedTemplate != 0 &&
      TPrompter::Instance().AskYesNo(QStringLiteral("Сохранить изменения?")))
    storeLetterInto(m_loadedTemplate);
  MailBook::WriteWorkingFile(TemplateFile, {});
  const qint64 id = MailBook::AddTemplate(*m_db, m_session, HeaderDialog->Name->text(),
                                          HeaderDialog->Theme->text(), HeaderDialog->ChosenBox(),
                                          MailBook::ReadWorkingFile(TemplateFile));
  reloadTemplates(id);
  // The question about unsaved edits has been dealt with above; clearing the flag keeps
  // LoadTemplate from asking again.
  Editor->SetEditing(false);
  Editor->SetToolbarEnabled(false);
  LoadTemplate();
}

void TmailerForm::deleteTempItem_Click() {
  if (!mayAct() || tempTableView->topLevelItemCount() == 0) return;
  if (!TPrompter::Instance().AskYesNo(QStringLiteral("Удалить выбранный шаблон?"))) return;
  const int row = tempTableView->indexOfTopLevelItem(tempTableView->currentItem());
  MailBook::DeleteTemplate(*m_db, m_session, CurrentTemplate());
  reloadTemplates(0);
  const int count = tempTableView->topLevelItemCount();
  // Stays at the same position, or moves to the last row if that one was deleted. Deleting row 4
  // of rows 0 to 4 leaves 4 rows, and qBound(0, 4, 3) gives 3; deleting row 1 stays at row 1.
  if (count > 0) tempTableView->setCurrentItem(tempTableView->topLevelItem(qBound(0, row, count - 1)));
  LoadTemplate();
}

void TmailerForm::editTemplateBtn_Click() {
  if (!mayAct() || tempTableView->topLevelItemCount() == 0) return;
  const qint64 templ = CurrentTemplate();
  TDataSet q(m_db);
  q.SQL = QStringLiteral("SELECT f_name, f_theme, f_box FROM EMailTemplates WHERE f_id = @0");
  q.Params = {templ};
  q.Open();
  if (q.IsEmpty()) return;
  // ClearFields comes first because it fills the box list and empties the choice; SelectBox before
  // it would be undone. The letter's text is not part of this dialog and is left alone.
  HeaderDialog->ClearFields();
  HeaderDialog->Name->setText(q.Value(0).toString());
  HeaderDialog->Theme->setText(q.Value(1).toString());
  HeaderDialog->SelectBox(q.Value(2).toLongLong());
  if (HeaderDialog->exec() != QDialog::Accepted) return;
  MailBook::SaveTemplateHeader(*m_db, m_session, templ, HeaderDialog->Name->text(),
                               HeaderDialog->Theme->text(), HeaderDialog->ChosenBox());
  reloadTemplates(templ);
}

void TmailerForm::saveTemplateBtnClick() {
  if (!m_db) return;
  if (tempTableView->topLevelItemCount() == 0) {
    TPrompter::Instance().Info(QStringLiteral("Сначала добавьте пожалуйста новый шаблон в меню шаблонов."));
    return;
  }
  storeLetterInto(CurrentTemplate());
}

void TmailerForm::mailBoxBtn_Click() {
  MailBoxWindow->show();
  MailBoxWindow->raise();
}

// ---- Sending ---------------------------------------------------------------------

void tnew::run() { Owner->SendMailing(); }

// MakeTransport lets the host supply another transport; otherwise letters go by SMTP. The caller
// owns what it gets.
std::unique_ptr<TMailTransport> TmailerForm::transport() {
  if (MakeTransport) return MakeTransport();
  return std::make_unique<TSmtpSender>();
}

bool TmailerForm::eventFilter(QObject* watched, QEvent* event) {
  if (watched == TaskStateLabel && event->type() == QEvent::MouseButtonRelease) historyBtnClick();
  // While the history is shown, the run's rows reach it letter by letter.
  if (watched == MailHistoryWindow && (event->type() == QEvent::Show || event->type() == QEvent::Hide)) {
    // Kept as a member too, because the history can be open before a run exists; startRun copies
    // it into the new run.
    m_historyShown = event->type() == QEvent::Show;
    if (m_run) m_run->Watched = m_historyShown;
  }
  return QWidget::eventFilter(watched, event);
}

void TmailerForm::historyBtnClick() { MailHistoryWindow->exec(); }

void TmailerForm::sendBtnClick() {
  if (!m_db || m_session.IsGuest()) return;
  if (Running()) {
    TPrompter::Instance().Info(MailRun::kBusyText);
    return;
  }
  const QTreeWidgetItem* templ = tempTableView->currentItem();
  if (!TPrompter::Instance().AskYesNo(QStringLiteral("Начать процесс рассылки шаблона ") + (templ ? templ->text(0) : QString()) +
                                      QStringLiteral(" для группы ") + CurrentGroupName() + QLatin1Char('?')))
    return;
  // A zero here makes this a fresh mailing; sendToGroupItem_Click leaves ResumeTaskId as it
  // stands, and startRun passes it on.
  ResumeTaskId = 0;
  LetterHtml = Editor->BodyHtml();
  if (LetterHtml.isEmpty()) return;
  startRun();
}

void TmailerForm::sendToGroupItem_Click() {
  if (!m_db || m_session.IsGuest()) return;
  if (Running()) {
    TPrompter::Instance().Info(MailRun::kBusyText);
    return;
  }
  LetterHtml = Editor->BodyHtml();
  startRun();
}

// Asks for the relation, prepares the values and starts the thread. False means nothing was
// started: the dialog was cancelled or Prepare was not ready, in which case its message, if there
// is one, is shown. The callbacks are set before the thread starts, as the run may call them from
// its first moment.
bool TmailerForm::startRun() {
  RelationDialog->ClearFields();
  RelationMode = RelationDialog->exec();
  if (RelationMode != MailRun::kRelationOk && RelationMode != MailRun::kRelationNone) return false;
  MailRun::TStartValues v;
  QString message;
  const MailRun::TPrepared prepared = MailRun::Prepare(*m_db, CurrentGroup(), CurrentTemplate(), v, message);
  if (prepared != MailRun::TPrepared::Ready) {
    if (!message.isEmpty()) TPrompter::Instance().Info(message);
    return false;
  }
  v.Account.CaFile = ApiKey::ReadSetting(QStringLiteral("SmtpCaFile"));
  v.RelationMode = RelationMode;
  v.ResumeTaskId = ResumeTaskId;
  v.Relation = RelationDialog->Values();
  v.UserId = m_session.UserId;
  v.MayChangeCollections = Collections::MayChangeCollections(m_session);
  // The run is given a reference to the transport, so m_transport has to outlive m_run; runEnded
  // drops them in that order.
  m_transport = transport();
  m_run = std::make_unique<MailRun::TMailRun>(v, *m_transport);
  // The task number is read when the run reports its start and passed by value to the window's
  // thread, where m_runTask is kept for HoldRun to compare.
  m_run->OnStarted = [this, run = m_run.get()](int total) {
    onWindowThread([this, total, task = run->Task()] {
      m_runTask = task;
      stopBtn->setEnabled(true);
      pauseBtn->setEnabled(true);
      SendMessageLbl->setText(QStringLiteral(" Идет рассылка..."));
      // A progress bar with the range 0 to 0 shows an endless busy animation, so the maximum is at
      // least 1.
      sendStatus->setRange(0, qMax(total, 1));
      sendStatus->setValue(0);
    });
  };
  m_run->Watched = m_historyShown;
  m_run->OnProgress = [this](int done) { onWindowThread([this, done] { sendStatus->setValue(done); }); };
  // The history's counts follow the letters; one refresh waits at a time.
  m_run->OnWritten = [this] {
    // exchange tells whether a refresh is already on its way: ten letters written while the window
    // is busy queue one refresh, not ten.
    if (m_refreshQueued.exchange(true)) return;
    onWindowThread([this] {
      // Lowered before the lists are read, so that a letter written during the reading queues a
      // further refresh.
      m_refreshQueued = false;
      if (MailHistoryWindow->isVisible()) Guarded([&] { MailHistoryWindow->OpenLists(); });
    });
  };
  // A letter refused on its own is told, and the run waits until the message is closed.
  m_run->OnRefused = [this](const QString& text) {
    onWindowThread([text] { TPrompter::Instance().Info(text); }, true);
  };
  m_run->OnPauseCount = [this] { onWindowThread([this] { Guarded([&] { PauseCount(); }); }); };
  // Any other failed letter shows nothing: it is in the log, and the notice at the end counts it.
  m_run->OnError = [this](const QString& text) { onWindowThread([text] { TPrompter::Instance().Error(text); }); };
  m_run->OnFinished = [this] { onWindowThread([this] { runEnded(); }); };
  m_thread = new tnew(this);
  m_thread->start(QThread::NormalPriority);
  return true;
}

void TmailerForm::SendMailing() {
  if (m_run) m_run->Execute();
}

// Carries a call from the mailing's thread to the window's. Without wait it is queued and the run
// goes on; with wait the run sleeps until the function has returned. The waiting form must not be
// called on the window's own thread, which would then block the very queue that is to deliver the
// call.
void TmailerForm::onWindowThread(std::function<void()> f, bool wait) {
  if (m_closing) return;
  if (!wait) {
    QMetaObject::invokeMethod(this, std::move(f), Qt::QueuedConnection);
    return;
  }
  QMetaObject::invokeMethod(this, [this, f = std::move(f)] {
    if (!m_closing) f();
    m_answered.release();
  }, Qt::QueuedConnection);
  // Waits in steps of 100 ms, so that closing the page ends the wait even if the queued call is
  // never delivered.
  while (!m_answered.tryAcquire(1, 100))
    if (m_closing) return;
}

void TmailerForm::runEnded() {
  sendStatus->setValue(0);
  stopBtn->setEnabled(false);
  pauseBtn->setEnabled(false);
  SendMessageLbl->clear();
  // OnFinished comes from the run itself, so the thread may still be inside Execute; it has to be
  // joined before m_run is destroyed.
  if (m_thread) {
    m_thread->wait();
    delete m_thread;
    m_thread = nullptr;
  }
  const QString notice = m_run && !m_run->EndedOnError() ? m_run->Summary() : QString();
  m_run.reset();
  m_runTask = 0;
  m_transport.reset();
  Guarded([&] { PauseCount(); });
  if (!notice.isEmpty()) TPrompter::Instance().Info(notice);
  if (MailHistoryWindow->isVisible()) Guarded([&] { MailHistoryWindow->OpenLists(); });
}

void TmailerForm::stopBtn_Click() {
  if (m_session.IsGuest()) return;
  if (!TPrompter::Instance().AskYesNo(QStringLiteral("Остановить процесс рассылки?"))) return;
  stopBtn->setEnabled(false);
  // Only a request: the run ends by itself, and runEnded then resets the controls. m_run is tested
  // because the run may have finished while the question was open.
  if (m_run) m_run->StopRequested = true;
}

void TmailerForm::pauseBtnClick() {
  if (m_session.IsGuest()) return;
  // No letter starts while the question is open.
  if (m_run) m_run->HoldRequested = true;
  const bool yes = TPrompter::Instance().AskYesNo(QStringLiteral("Приостановить процесс рассылки для группы ") +
                                                  CurrentGroupName() + QLatin1Char('?'));
  if (yes) pauseBtn->setEnabled(false);
  if (m_run) {
    // The pause is requested before the hold is lifted; in the other order a letter could start
    // between the two.
    if (yes) m_run->PauseRequested = true;
    m_run->HoldRequested = false;
  }
}

// Holds or frees the run only if it is the given task, so the number of another mailing has no
// effect. Until OnStarted has been handled m_runTask is 0, and a task of 0 is refused.
void TmailerForm::HoldRun(int task, bool hold) {
  if (m_run && task != 0 && task == m_runTask) m_run->HoldRequested = hold;
}

// Sends one letter to the selected address on the window's thread, without TMailRun, so the page
// waits until Send returns. The relation and the history entry are therefore handled here as well.
void TmailerForm::sendToAddressItem_Click() {
  if (!m_db || m_session.IsGuest()) return;
  const qint64 address = CurrentAddress();
  if (tempTableView->topLevelItemCount() == 0) return;
  if (address == 0) {
    TPrompter::Instance().Info(QStringLiteral("Выберите адрес получателя: раскройте группу в списке "
                                              "«Группы рассылки» и щёлкните по адресу."));
    return;
  }
  MailRun::TStartValues v;
  QString message;
  if (MailRun::Prepare(*m_db, CurrentGroup(), CurrentTemplate(), v, message) != MailRun::TPrepared::Ready) {
    if (!message.isEmpty()) TPrompter::Instance().Info(message);
    return;
  }
  v.Account.CaFile = ApiKey::ReadSetting(QStringLiteral("SmtpCaFile"));
  // The tree keeps only the id and the address text; f_client is needed for the relation, and an
  // address deleted meanwhile ends the command here.
  TDataSet a(m_db);
  a.SQL = QStringLiteral("SELECT f_address, f_client FROM EMails WHERE f_id = @0");
  a.Params = {address};
  a.Open();
  if (a.IsEmpty()) return;
  const QString to = a.RawAt(0, 0).toString();
  const qint64 client = a.RawAt(0, 1).toLongLong();
  RelationDialog->ClearFields();
  const int mode = RelationDialog->exec();
  if (mode != MailRun::kRelationOk && mode != MailRun::kRelationNone) return;
  const QString waitText = QStringLiteral("Отправка письма");
  if (ShowWait) ShowWait(true, waitText);
  // The wait window closes before the outcome is told, and also when the sending throws.
  struct CloseWait {
    TmailerForm* f;
    QString text;
    // Makes closing happen once: the explicit close() before the message clears it, and the
    // destructor then does nothing.
    bool open = true;
    void close() {
      if (open && f->ShowWait) f->ShowWait(false, text);
      open = false;
    }
    ~CloseWait() { close(); }
  } closeWait{this, waitText};
  LetterHtml = Editor->BodyHtml();
  // The account's login serves as the sender's address, both in the letter and in the call to
  // Send.
  const QByteArray letter = MailMime::Compose(v.SenderName, v.Account.Login, to, v.Theme, Cp1251::EncodeHtml(LetterHtml),
                                              Seams::Now());
  const TSmtpResult result = transport()->Send(v.Account, v.Account.Login, to, letter);
  closeWait.close();
  if (result.Ok) {
    TPrompter::Instance().Info(QStringLiteral("Письмо отправлено"));
    MailRun::AddToHistory(*m_db, to, v.TemplateName, MailRun::kStateSent, QString(), 0);
    // A relation is recorded only if the dialog was confirmed and the address belongs to a client;
    // an f_client of 0 skips it.
    if (mode == MailRun::kRelationOk && client != 0)
      MailRun::NewRelation(*m_db, client, RelationDialog->Values(), m_session.UserId,
                           Collections::MayChangeCollections(m_session));
    MailBook::SealClearPassword(*m_db, v.Box);
  } else {
    // The reason goes to the log; the user is told only that the letter was not sent.
    Log::Write(MailRun::FailureText(result, to), result.Detail);
    TPrompter::Instance().Info(QStringLiteral("Письмо не отправлено"));
    MailRun::AddToHistory(*m_db, to, v.TemplateName, MailRun::kStateNotSent, QString(), 0);
  }
}
