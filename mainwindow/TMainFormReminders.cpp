// The main window's share of the reminders: the user list of the reminder
// editor and the list of open reminders after the login.
#include <QListWidget>

#include "Errors.h"
#include "Reminders.h"
#include "TConnection.h"
#include "TMainForm.h"
#include "TPrompter.h"
#include "TSession.h"
#include "Tdata.h"
#include "TfmRemembers.h"

namespace {
TConnection& programDb(TConnection* db) { return db ? *db : ::data->adoConnection; }
}  // namespace

void TMainForm::FillReminderAccessList(QListWidget* list, int mode, qint64 reminder, TConnection* db) {
  const TSession& session = TSession::Current();
  const QVector<Reminders::TAccessItem> items = Reminders::AccessItems(programDb(db), session, mode, reminder);
  const QSignalBlocker quiet(list);
  list->clear();
  auto* all = new QListWidgetItem(QStringLiteral("Выделить всех"), list);
  all->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled | Qt::ItemIsSelectable);
  all->setCheckState(mode == 0 && session.ShowRememberAllUsers ? Qt::Checked : Qt::Unchecked);
  for (const Reminders::TAccessItem& i : items) {
    auto* item = new QListWidgetItem(i.Login, list);
    item->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    item->setCheckState(i.Checked ? Qt::Checked : Qt::Unchecked);
    item->setData(Qt::UserRole, i.UserId);
  }
}

void TMainForm::SaveReminderAccess(QListWidget* list, int, qint64 reminder, qint64 client, TConnection* db) {
  QVector<Reminders::TAccessItem> items;
  for (int i = 1; i < list->count(); ++i) {
    const QListWidgetItem* item = list->item(i);
    Reminders::TAccessItem a;
    a.UserId = item->data(Qt::UserRole).toInt();
    a.Login = item->text();
    a.Checked = item->checkState() == Qt::Checked;
    items << a;
  }
  Reminders::SaveAccess(programDb(db), reminder, client, items);
}

void TMainForm::ShowRemembers() {
  TConnection* c = RegistryConnection();
  if (!c || !c->Connected() || !TSession::Current().LoggedIn) return;
  if (!fmRemembers) {
    fmRemembers = new TfmRemembers(c, this);
    connect(fmRemembers, &QObject::destroyed, [w = fmRemembers] {
      if (fmRemembers == w) fmRemembers = nullptr;
    });
  }
  try {
    fmRemembers->ShowAtLogin();
  } catch (const TAppError& e) {
    TPrompter::Instance().Error(e.Text());
  }
}
