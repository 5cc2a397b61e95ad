/*
 * Edits one reminder in a modal dialog and hands it back as a Reminders::TReminder; storing it is
 * left to the caller. For an edit the caller sets EditMode and fills the fields before exec(); for
 * a new reminder showEvent leads to FormShow, which resets them. The client is held twice, as
 * ClientId, which is what Reminder() returns, and as the name on display, so the two have to
 * change together.
 */
#include "TfmRemind.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QTimeEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include "Errors.h"
#include "Seams.h"
#include "TConnection.h"
#include "TDataSet.h"
#include "TDateEdit.h"
#include "TSession.h"
#include "TUtility.h"
#include "Tdata.h"
#include "TfmFastClientList.h"

TfmRemind::TfmRemind(TConnection* connection, TSession& session, QWidget* parent) : QDialog(parent), m_connection(connection), m_session(session) {
  setObjectName(QStringLiteral("fmRemind"));
  setWindowTitle(QStringLiteral("Напоминание"));
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  _date = new TDateEdit(this);
  _date->setObjectName(QStringLiteral("_date"));
  _time = new QTimeEdit(this);
  _time->setObjectName(QStringLiteral("_time"));
  _time->setDisplayFormat(QStringLiteral("HH:mm:ss"));
  auto* when = new QHBoxLayout;
  when->addWidget(_date);
  when->addWidget(_time);
  form->addRow(QStringLiteral("Дата"), when);
  client = new QLineEdit(this);
  client->setObjectName(QStringLiteral("client"));
  // Typing a name would not change ClientId, so the user chooses a client through the picker.
  client->setReadOnly(true);
  clientButton = new QToolButton(this);
  clientButton->setObjectName(QStringLiteral("clientButton"));
  clientButton->setText(QStringLiteral("..."));
  auto* clientRow = new QHBoxLayout;
  clientRow->addWidget(client, 1);
  clientRow->addWidget(clientButton);
  form->addRow(QStringLiteral("Клиент"), clientRow);
  RzCheckList1 = new QListWidget(this);
  RzCheckList1->setObjectName(QStringLiteral("RzCheckList1"));
  form->addRow(QStringLiteral("Доступно пользователям"), RzCheckList1);
  _note = new QPlainTextEdit(this);
  _note->setObjectName(QStringLiteral("_note"));
  form->addRow(QStringLiteral("Содержание"), _note);
  rbOpened = new QRadioButton(Reminders::kOpen, this);
  rbOpened->setObjectName(QStringLiteral("rbOpened"));
  // The two buttons share a parent, so Qt clears one when the other is checked; Reminder() can
  // therefore test rbOpened alone.
  rbClosed = new QRadioButton(Reminders::kClosed, this);
  rbClosed->setObjectName(QStringLiteral("rbClosed"));
  // A new reminder starts open.
  rbOpened->setChecked(true);
  auto* status = new QHBoxLayout;
  status->addWidget(rbOpened);
  status->addWidget(rbClosed);
  status->addStretch(1);
  form->addRow(QString(), status);
  layout->addLayout(form);
  auto* buttons = new QHBoxLayout;
  btnOk = new QPushButton(QStringLiteral("Сохранить и выйти"), this);
  btnOk->setObjectName(QStringLiteral("btnOk"));
  btnCancel = new QPushButton(QStringLiteral("Выйти без сохранения"), this);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  btnOk->setAutoDefault(false);
  btnCancel->setAutoDefault(false);
  buttons->addStretch(1);
  buttons->addWidget(btnOk);
  buttons->addWidget(btnCancel);
  layout->addLayout(buttons);
  connect(clientButton, &QToolButton::clicked, this, &TfmRemind::clientNamePropertiesButtonClick);
  connect(btnOk, &QPushButton::clicked, this, &TfmRemind::btnOkClick);
  connect(btnCancel, &QPushButton::clicked, this, &TfmRemind::btnCancelClick);
  connect(RzCheckList1, &QListWidget::itemChanged, this, &TfmRemind::RzCheckList1Change);
}

TConnection& TfmRemind::db() const { return *m_connection; }

void TfmRemind::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // A spontaneous show comes from the window system, for example on restoring a minimised window;
  // resetting the fields then would wipe what was typed.
  if (!event->spontaneous()) FormShow();
}

// Runs inside exec(), so for a new reminder it overrides a date, note or client set earlier;
// DefaultDate is the way to propose a day. The user list and the status are left as they are.
void TfmRemind::FormShow() {
  if (EditMode) return;
  _date->setValue(DefaultDate.isValid() ? DefaultDate : Seams::Today());
  _time->setTime(Seams::Now().time());
  _note->clear();
  client->clear();
  ClientId = 0;
}

Reminders::TReminder TfmRemind::FillFromRow(const TDataSet& row) {
  Reminders::TReminder r;
  const QVariant d = row.Value(QStringLiteral("f_Date"));
  // Without a date r.Date stays invalid, and FillFrom then shows the time as 00:00.
  r.Date = d.isValid() ? d.toDateTime() : QDateTime();
  r.Note = TUtility::VarToText(row.Value(QStringLiteral("f_Note")));
  r.Client = row.Value(QStringLiteral("f_Client")).toLongLong();
  r.Status = TUtility::VarToText(row.Value(QStringLiteral("f_Status")));
  FillFrom(r, TUtility::VarToText(row.Value(QStringLiteral("f_ClientName"))));
  return r;
}

void TfmRemind::FillFrom(const Reminders::TReminder& r, const QString& clientName) {
  _date->setValue(r.Date.date());
  _time->setTime(r.Date.isValid() ? r.Date.time() : QTime(0, 0));
  _note->setPlainText(r.Note);
  ClientId = r.Client;
  // For display: a name such as ООО 'Луч' appears as ООО "Луч". The reminder refers to the client
  // by ClientId, so this text is not saved with it.
  client->setText(QString(clientName).replace(QLatin1Char('\''), QLatin1Char('"')));
  (r.Status == Reminders::kClosed ? rbClosed : rbOpened)->setChecked(true);
}

Reminders::TReminder TfmRemind::Reminder() const {
  Reminders::TReminder r;
  // With no date chosen r.Date stays invalid and the time is dropped.
  if (_date->value().isValid()) r.Date = QDateTime(_date->value(), _time->time());
  r.Note = _note->toPlainText();
  r.Client = ClientId;
  r.Status = rbOpened->isChecked() ? Reminders::kOpen : Reminders::kClosed;
  return r;
}

// The first row works as a switch for the rows below it: ticking row 0 of 4 ticks rows 1 to 3. A
// change in another row returns at once and leaves row 0 as it was. setCheckState raises
// itemChanged again, so m_ticking turns those nested calls away.
void TfmRemind::RzCheckList1Change(QListWidgetItem* item) {
  if (m_ticking || RzCheckList1->row(item) != 0) return;
  m_ticking = true;
  const Qt::CheckState state = item->checkState();
  for (int i = 1; i < RzCheckList1->count(); ++i) RzCheckList1->item(i)->setCheckState(state);
  m_ticking = false;
}

// The picker is a child of this dialog, so Qt deletes it together with the dialog.
TfmFastClientList* TfmRemind::ClientPicker() {
  if (!fmFastClientList) fmFastClientList = new TfmFastClientList(m_connection, m_session, this);
  return fmFastClientList;
}

void TfmRemind::clientNamePropertiesButtonClick() {
  TfmFastClientList* picker = ClientPicker();
  // Tag 0 means no client was picked; the former client then stays, as it does on cancel.
  if (picker->exec() != QDialog::Accepted || picker->Tag == 0) return;
  ClientId = picker->Tag;
  client->setText(picker->SelectedName);
}

void TfmRemind::btnOkClick() {
  try {
    Reminders::TouchClient(db(), ClientId);
  } catch (const TAppError&) {
    // The client's change date is only a stamp; the reminder is still saved.
  }
  accept();
}

// The question is asked even when nothing was changed; refusing it keeps the dialog open.
void TfmRemind::btnCancelClick() {
  if (TUtility::AskYesNo(QStringLiteral("Внесённые изменения будут потеряны. Продолжить?"))) reject();
}
