/*
 * Shows the logins with check boxes and, on OK, applies the ticks either to a set of clients or to
 * one reminder, as Mode says. The caller sets Mode and the fields that go with it before showing
 * the window, because the show event runs FormShow, which reads them to fill the list. FormShow
 * fills userList and userIdes in step, so row i belongs to the user userIdes[i], and the OK
 * handler relies on that pairing. A refusal or a stopped run leaves the window open.
 */
#include "TGeneralAccessForm.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "ClientAccess.h"
#include "Reminders.h"
#include "TConnection.h"
#include "TSession.h"
#include "TSmartQuery.h"
#include "TUtility.h"
#include "UsersAdmin.h"

TGeneralAccessForm::TGeneralAccessForm(TConnection* connection, TSession& session, QWidget* parent)
    : QDialog(parent), m_connection(connection), m_session(session) {
  setObjectName(QStringLiteral("GeneralAccessForm"));
  setWindowTitle(QStringLiteral("Открытие доступа"));
  setModal(true);

  auto* layout = new QVBoxLayout(this);
  userList = new QListWidget(this);
  userList->setObjectName(QStringLiteral("userList"));
  layout->addWidget(userList, 1);
  progressBar = new QProgressBar(this);
  progressBar->setObjectName(QStringLiteral("progressBar"));
  progressBar->hide();
  layout->addWidget(progressBar);

  auto* row = new QHBoxLayout;
  btnOk = new QPushButton(QStringLiteral("ОК"), this);
  btnOk->setObjectName(QStringLiteral("btnOk"));
  btnCancel = new QPushButton(QStringLiteral("Отмена"), this);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  btnCancel->setAutoDefault(false);
  row->addStretch();
  row->addWidget(btnOk);
  row->addWidget(btnCancel);
  layout->addLayout(row);

  connect(btnOk, &QPushButton::clicked, this, &TGeneralAccessForm::btnOkClick);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  resize(320, 360);
}

void TGeneralAccessForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  FormShow();
}

void TGeneralAccessForm::FormShow() {
  // Both lists are emptied before the Mode test, so a window shown with another Mode stays empty
  // and no ids linger from an earlier show.
  userList->clear();
  userIdes.clear();
  progressBar->hide();
  if (Mode != 1 && Mode != 2) return;
  const QSet<int> sharing = Mode == 2 ? ClientAccess::ReminderUsers(*m_connection, ReminderId) : QSet<int>();
  // With this session flag on, a reminder starts with every user ticked, whatever ReminderUsers
  // returned. In mode 1 the set is empty and the flag is ignored, so no user starts ticked.
  const bool all = Mode == 2 && m_session.ShowRememberAllUsers;
  TSmartQuery q(m_connection);
  q.Open(QStringLiteral("SELECT f_Id, f_Login FROM Users ORDER BY f_Id"));
  while (q.Next()) {
    const int id = q.GetValue(QStringLiteral("f_Id")).toInt();
    // Passing userList as the parent appends the item and hands it to the list, which deletes it
    // on clear. The list must stay unsorted, or the rows would no longer match userIdes.
    auto* item = new QListWidgetItem(q.Query->Value(QStringLiteral("f_Login")).toString(), userList);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    item->setCheckState(all || sharing.contains(id) ? Qt::Checked : Qt::Unchecked);
    userIdes << id;
  }
}

// Appends to the two lists without clearing them, so callers pass empty ones. For ids 1, 4, 7 with
// the first and last ticked, checked gets 1, 7 and unchecked gets 4.
void TGeneralAccessForm::splitUsers(QList<int>& checked, QList<int>& unchecked) const {
  for (int i = 0; i < userList->count() && i < userIdes.size(); ++i)
    (userList->item(i)->checkState() == Qt::Checked ? checked : unchecked) << userIdes[i];
}

QStringList TGeneralAccessForm::CheckedLogins() const {
  QStringList logins;
  for (int i = 0; i < userList->count(); ++i)
    if (userList->item(i)->checkState() == Qt::Checked) logins << userList->item(i)->text();
  return logins;
}

void TGeneralAccessForm::btnOkClick() {
  QList<int> checked, unchecked;
  splitUsers(checked, unchecked);
  if (Mode == 1) {
    if (const QString refusal = UsersAdmin::CheckAdmin(m_session); !refusal.isEmpty()) {
      TUtility::Warning(refusal);
      return;
    }
    progressBar->show();
    const TGrantResult r =
        ClientAccess::OpenClients(*m_connection, ClientSql, checked, unchecked, [this](int done, int total) {
          // A maximum of 0 would turn the bar into a busy indicator, so an empty run uses 1.
          progressBar->setMaximum(std::max(1, total));
          progressBar->setValue(done);
          // The work runs inside this click handler, so events are pumped by hand to repaint the
          // bar. User input is held back, which keeps a second click on OK or Cancel from arriving
          // in mid-run.
          QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        });
    progressBar->hide();
    if (!r.Ok()) {
      TUtility::Warning(r.StoppedText());
      return;
    }
  } else if (Mode == 2) {
    // A guest reads only; everyone else may share a reminder he sees.
    if (m_session.IsGuest()) {
      TUtility::Warning(QStringLiteral("Недостаточно прав для изменения данных."));
      return;
    }
    // The author keeps his reminder whatever his own tick.
    QVector<Reminders::TAccessItem> items;
    for (int i = 0; i < userList->count() && i < userIdes.size(); ++i)
      items.push_back({userIdes[i], userList->item(i)->text(), userList->item(i)->checkState() == Qt::Checked});
    Reminders::SaveAccess(*m_connection, ReminderId, ClientId, items);
  }
  // Any Mode other than 1 and 2 also ends here, accepted with nothing written.
  accept();
}
