/*
 * Shows one reminder in a small window that stays on top, and marks the reminder as shown when the
 * window closes. ShowFor creates the window, and Fill reads the reminder's row into the controls
 * and sets ReminderId. That id is what closeEvent and the jump to the client work from later.
 * Picking another client changes only the ClientId and the text on screen.
 */
#include "TRememberMini.h"
#include "TWindowHost.h"

#include <QCloseEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include "Errors.h"
#include "Reminders.h"
#include "TConnection.h"
#include "TDataSet.h"
#include "TPrompter.h"
#include "TSession.h"
#include "TUtility.h"
#include "Tdata.h"
#include "TfmFastClientList.h"

TRememberMini::TRememberMini(TConnection* connection, TSession& session, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint), m_connection(connection), m_session(session) {
  setObjectName(QStringLiteral("RememberMini"));
  setWindowTitle(QStringLiteral("Напоминание"));
  // The window deletes itself once closed, so it must live on the heap and no pointer to it may be
  // used after close().
  setAttribute(Qt::WA_DeleteOnClose);
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  _date = new QLineEdit(this);
  _date->setObjectName(QStringLiteral("_date"));
  _time = new QLineEdit(this);
  _time->setObjectName(QStringLiteral("_time"));
  for (QLineEdit* e : {_date, _time}) e->setReadOnly(true);
  auto* when = new QHBoxLayout;
  when->addWidget(_date);
  when->addWidget(_time);
  form->addRow(QStringLiteral("Дата"), when);
  client = new QLineEdit(this);
  client->setObjectName(QStringLiteral("client"));
  client->setReadOnly(true);
  clientButton = new QToolButton(this);
  clientButton->setObjectName(QStringLiteral("clientButton"));
  clientButton->setText(QStringLiteral("..."));
  auto* clientRow = new QHBoxLayout;
  clientRow->addWidget(client, 1);
  clientRow->addWidget(clientButton);
  form->addRow(QStringLiteral("Клиент"), clientRow);
  _note = new QTextEdit(this);
  _note->setObjectName(QStringLiteral("_note"));
  _note->setReadOnly(true);
  form->addRow(QStringLiteral("Содержание"), _note);
  layout->addLayout(form);
  auto* buttons = new QHBoxLayout;
  gotoClientBtn = new QPushButton(QStringLiteral("Перейти к клиенту "), this);
  gotoClientBtn->setObjectName(QStringLiteral("gotoClientBtn"));
  btnOk = new QPushButton(QStringLiteral("OK"), this);
  btnOk->setObjectName(QStringLiteral("btnOk"));
  buttons->addWidget(gotoClientBtn);
  buttons->addStretch(1);
  buttons->addWidget(btnOk);
  layout->addLayout(buttons);
  connect(btnOk, &QPushButton::clicked, this, &TRememberMini::btnOkClick);
  connect(gotoClientBtn, &QPushButton::clicked, this, &TRememberMini::gotoClientBtnClick);
  connect(clientButton, &QToolButton::clicked, this, &TRememberMini::clientPropertiesButtonClick);
}

// The pointer is not tested: the connection given to the constructor must not be null and must
// outlive the pop-up.
TConnection& TRememberMini::db() const { return *m_connection; }

TRememberMini* TRememberMini::ShowFor(qint64 reminder, TConnection* connection, TSession& session, QWidget* owner) {
  auto* popup = new TRememberMini(connection, session, owner);
  // A pop-up that could not be filled was never shown, so WA_DeleteOnClose would not free it; it
  // is deleted by hand.
  if (!popup->Fill(reminder)) {
    delete popup;
    return nullptr;
  }
  popup->show();
  return popup;
}

bool TRememberMini::Fill(qint64 reminder) {
  TDataSet q(&db());
  // The client's name comes from a subquery, so a reminder without a client, or with one that is
  // gone, still gives a row and merely has an empty name.
  q.SQL = QStringLiteral(
      "SELECT f_id, f_Date, f_Note, f_Client, (SELECT f_Name FROM Clients WHERE Clients.f_InternalId = "
      "Remembers.f_Client) AS f_ClientName FROM Remembers WHERE f_id = @0");
  q.Params = {reminder};
  q.Open();
  if (q.IsEmpty()) return false;
  const QVariant d = q.Value(QStringLiteral("f_Date"));
  // A missing or unreadable date leaves both edits empty.
  const QDateTime when = d.isValid() ? d.toDateTime() : QDateTime();
  _date->setText(when.isValid() ? when.date().toString(QStringLiteral("dd.MM.yyyy")) : QString());
  _time->setText(when.isValid() ? when.time().toString(QStringLiteral("HH:mm:ss")) : QString());
  _note->setHtml(TUtility::VarToText(q.Value(QStringLiteral("f_Note"))));
  // A null client becomes 0.
  ClientId = q.Value(QStringLiteral("f_Client")).toLongLong();
  client->setText(TUtility::VarToText(q.Value(QStringLiteral("f_ClientName"))));
  // Set only after the row was read: while it is empty, closeEvent marks nothing.
  ReminderId = QString::number(reminder);
  return true;
}

// A failure to mark the reminder is shown, but the event still reaches the base class, so the
// window closes either way.
void TRememberMini::closeEvent(QCloseEvent* event) {
  try {
    if (!ReminderId.isEmpty()) Reminders::MarkShown(db(), ReminderId.toLongLong());
  } catch (const TAppError& e) {
    TPrompter::Instance().Error(e.Text());
  }
  QWidget::closeEvent(event);
}

void TRememberMini::btnOkClick() {
  // The callback runs before close(), and so before closeEvent marks the reminder.
  if (ReloadCalendar) ReloadCalendar();
  close();
}

void TRememberMini::gotoClientBtnClick() {
  // The target is looked up by the reminder's id, not taken from ClientId, so a client just picked
  // in this window does not change it.
  const qint64 target = Reminders::ClientOf(db(), ReminderId.toLongLong());
  if (target < 1) {
    TUtility::Info(QStringLiteral("В данном напоминании клиент не указан."));
    return;
  }
  if (Host) Host->GotoClient(target);
}

TfmFastClientList* TRememberMini::ClientPicker() {
  // The picker is a child of the pop-up, so it is reused by later clicks and deleted together with
  // the window.
  if (!fmFastClientList) fmFastClientList = new TfmFastClientList(m_connection, m_session, this);
  return fmFastClientList;
}

void TRememberMini::clientPropertiesButtonClick() {
  TfmFastClientList* picker = ClientPicker();
  // A cancelled dialog or a Tag of 0 means that nothing was picked, and the client on screen
  // stays.
  if (picker->exec() != QDialog::Accepted || picker->Tag == 0) return;
  ClientId = picker->Tag;
  client->setText(picker->SelectedName);
}
