/*
 * Builds the window in which the SMTP accounts are picked, added, edited, removed and tested. The
 * list shows the rows of the MailBox table; clicking one reads it through MailBook into the edits,
 * and saving sends the edits back for the current row. An id of 0 stands for no box. An opener
 * reads Tag after the window closes; it is set on showing, on a click and after a deletion.
 * Without a connection the list stays empty, and adding, saving and deleting do nothing.
 */
#include "TmailBoxForm.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "ApiKey.h"
#include "MailBook.h"
#include "TConnection.h"
#include "TDataSet.h"
#include "TPrompter.h"
#include "TSession.h"
#include "TConnectionCheck.h"
#include "TSmtpSender.h"
#include "HelpKey.h"

TmailBoxForm::TmailBoxForm(TSession& session, QWidget* parent) : QDialog(parent), m_session(session) {
  setObjectName(QStringLiteral("mailBoxForm"));
  setWindowTitle(QStringLiteral("Почтовые ящики"));
  setWindowFlags(windowFlags() | Qt::Tool | Qt::WindowStaysOnTopHint);
  auto* row = new QHBoxLayout(this);
  auto* left = new QVBoxLayout;
  tableView = new QTreeWidget(this);
  tableView->setObjectName(QStringLiteral("tableView"));
  tableView->setHeaderLabels({QStringLiteral("Ящик")});
  tableView->setRootIsDecorated(false);
  left->addWidget(tableView);
  RzButton1 = new QPushButton(QStringLiteral("Выбрать"), this);
  RzButton1->setObjectName(QStringLiteral("RzButton1"));
  left->addWidget(RzButton1);
  row->addLayout(left);

  auto* right = new QVBoxLayout;
  auto* form = new QFormLayout;
  const auto edit = [this](const char* name) {
    auto* e = new QLineEdit(this);
    e->setObjectName(QString::fromLatin1(name));
    return e;
  };
  form->addRow(QStringLiteral("Сервер"), host = edit("host"));
  editPort = new QSpinBox(this);
  editPort->setObjectName(QStringLiteral("editPort"));
  editPort->setRange(0, 65535);
  editPort->setValue(25);
  form->addRow(QStringLiteral("Порт"), editPort);
  Encryption = new QComboBox(this);
  Encryption->setObjectName(QStringLiteral("Encryption"));
  // The index in this list is cast to TSmtpSecurity when saving and checking, and fillEdits casts
  // back, so the captions must stay in the order of that enum's values.
  Encryption->addItems(MailBook::SecurityCaptions());
  form->addRow(QStringLiteral("Шифрование"), Encryption);
  form->addRow(QStringLiteral("Логин"), usename = edit("usename"));
  form->addRow(QStringLiteral("Пароль"), password = edit("password"));
  form->addRow(QStringLiteral("Имя отправителя"), senderName = edit("senderName"));
  password->setEchoMode(QLineEdit::Password);
  right->addLayout(form);
  auto* buttons = new QHBoxLayout;
  const auto button = [&](const char* name, const QString& text) {
    auto* b = new QPushButton(text, this);
    b->setObjectName(QString::fromLatin1(name));
    // Push buttons in a dialog are auto-default, so Enter in an edit could press one; with this
    // off it cannot add, save, delete or check.
    b->setAutoDefault(false);
    buttons->addWidget(b);
    return b;
  };
  addBtn = button("addBtn", QStringLiteral("Новый"));
  saveBtn = button("saveBtn", QStringLiteral("Сохранить"));
  deleteBtn = button("deleteBtn", QStringLiteral("Удалить"));
  checkBtn = button("checkBtn", QStringLiteral("Проверить"));
  RzToolButton4 = new QToolButton(this);
  RzToolButton4->setObjectName(QStringLiteral("RzToolButton4"));
  RzToolButton4->setText(QStringLiteral("?"));
  HelpKey::Set(RzToolButton4, QStringLiteral("MailSetting"));
  buttons->addWidget(RzToolButton4);
  right->addLayout(buttons);
  checkWait = new TConnectionCheck(this);
  right->addWidget(checkWait);
  right->addStretch();
  row->addLayout(right);

  connect(tableView, &QTreeWidget::itemClicked, this, [this] { tableViewCellClick(); });
  connect(tableView, &QTreeWidget::itemDoubleClicked, this, [this] { close(); });
  connect(RzButton1, &QPushButton::clicked, this, [this] { close(); });
  connect(addBtn, &QPushButton::clicked, this, [this] { addBtnClick(); });
  connect(saveBtn, &QPushButton::clicked, this, [this] { saveBtnClick(); });
  connect(deleteBtn, &QPushButton::clicked, this, [this] { deleteBtnClick(); });
  connect(checkBtn, &QPushButton::clicked, this, [this] { checkBtnClick(); });
  connect(RzToolButton4, &QToolButton::clicked, this, [this] {
    if (ShowButtonHelp) ShowButtonHelp(HelpKey::Of(RzToolButton4));
  });
}

void TmailBoxForm::SetConnection(TConnection* db) {
  m_db = db;
  Reload();
}

// Rebuilds the list and picks the row to stand on. The current id is read before clear() drops it;
// the first row is taken at once and replaced if the wanted id turns up. With rows 3, 5, 8 and 5
// current, 3 is chosen, then 5; had 5 been deleted, 3 would stay. setCurrentItem emits no
// itemClicked, so the edits are left as they are.
void TmailBoxForm::Reload(qint64 box) {
  const qint64 keep = box >= 0 ? box : CurrentBox();
  tableView->clear();
  if (!m_db) return;
  TDataSet q(m_db);
  q.SQL = QStringLiteral("SELECT f_id, f_usename FROM MailBox");
  q.Open();
  QTreeWidgetItem* current = nullptr;
  for (int r = 0; r < q.RecordCount(); ++r) {
    auto* item = new QTreeWidgetItem(tableView, {q.ValueAt(r, 1).toString()});
    item->setData(0, Qt::UserRole, q.ValueAt(r, 0));
    if (r == 0 || q.ValueAt(r, 0).toLongLong() == keep) current = item;
  }
  if (current) tableView->setCurrentItem(current);
}

qint64 TmailBoxForm::CurrentBox() const {
  const QTreeWidgetItem* item = tableView->currentItem();
  return item ? item->data(0, Qt::UserRole).toLongLong() : 0;
}

void TmailBoxForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  FormShow();
}

// Takes Tag from the row the list stands on, so an opener that reads it after closing gets a box
// even when nothing was clicked.
void TmailBoxForm::FormShow() {
  Reload();
  Tag = int(CurrentBox());
  // The edits keep what they showed, but never a password.
  password->clear();
}

void TmailBoxForm::fillEdits(qint64 box) {
  const MailBook::TMailBox b = m_db ? MailBook::ReadBox(*m_db, box) : MailBook::TMailBox();
  host->setText(b.Host);
  editPort->setValue(b.Port);
  Encryption->setCurrentIndex(int(b.Security));
  usename->setText(b.Login);
  senderName->setText(b.SenderName);
  password->clear();
}

void TmailBoxForm::tableViewCellClick() {
  const qint64 box = CurrentBox();
  if (box == 0) return;
  fillEdits(box);
  Tag = int(box);
}

// The row is created in the database before anything is typed; the edits are then emptied, and
// saveBtnClick writes them into that row, which Reload has made current.
void TmailBoxForm::addBtnClick() {
  if (!m_db) return;
  const qint64 id = MailBook::AddBox(*m_db, m_session);
  if (id == 0) return;
  Reload(id);
  host->clear();
  usename->clear();
  password->clear();
  senderName->clear();
  editPort->setValue(25);
  Encryption->setCurrentIndex(0);
}

// An id of 0 from SaveBox ends it early, leaving the edits and the typed password in place for
// another try. After a save the list is read again, because the login is its caption.
void TmailBoxForm::saveBtnClick() {
  if (!m_db) return;
  MailBook::TMailBox b;
  b.Id = CurrentBox();
  b.Host = host->text();
  b.Login = usename->text();
  b.Port = editPort->value();
  // With nothing chosen the index is -1, which qBound lifts to 0, so the cast stays within 0 to 2.
  b.Security = TSmtpSecurity(qBound(0, Encryption->currentIndex(), 2));
  b.SenderName = senderName->text();
  const qint64 id = MailBook::SaveBox(*m_db, m_session, b, password->text());
  if (id == 0) return;
  password->clear();
  Reload(id);
}

// Once the row is gone the first remaining box is selected, loaded into the edits and put in Tag.
// If the list is now empty, CurrentBox gives 0 and Tag becomes 0.
void TmailBoxForm::deleteBtnClick() {
  if (!m_db || tableView->topLevelItemCount() == 0) return;
  if (!TPrompter::Instance().AskYesNo(QStringLiteral("Удалить выбранный эл. ящик?"))) return;
  if (!MailBook::DeleteBox(*m_db, m_session, CurrentBox())) return;
  Reload(0);
  if (tableView->topLevelItemCount() > 0) tableView->setCurrentItem(tableView->topLevelItem(0));
  const qint64 first = CurrentBox();
  fillEdits(first);
  Tag = int(first);
}

// Tests the account as typed, without saving it first. A second call during a running check
// returns at once, and a port of 0 is tried as 25.
void TmailBoxForm::checkBtnClick() {
  if (checkWait->Checking()) return;
  TSmtpAccount account;
  account.Host = host->text().trimmed();
  account.Port = editPort->value() > 0 ? editPort->value() : 25;
  account.Security = TSmtpSecurity(qBound(0, Encryption->currentIndex(), 2));
  account.Login = usename->text();
  account.CaFile = ApiKey::ReadSetting(QStringLiteral("SmtpCaFile"));
  // In the background: the edits keep taking keys, and «Отмена» ends it.
  checkBtn->setEnabled(false);
  checkWait->Tell(account, this);
  checkBtn->setEnabled(true);
}

void TmailBoxForm::hideEvent(QHideEvent* event) {
  // A window closed while its test runs does not hear how it went.
  checkWait->cancelCheckClick();
  QDialog::hideEvent(event);
}

void TmailBoxForm::keyReleaseEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) close();
  QDialog::keyReleaseEvent(event);
}
