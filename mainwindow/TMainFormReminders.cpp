// The main window's share of the reminders: the user list of the reminder
// editor and the list of open reminders after the login.
#include <QListWidget>

#include "Errors.h"
#include "ReminderAccessList.h"
#include "Reminders.h"
#include "TConnection.h"
#include "TMainForm.h"
#include "TPrompter.h"
#include "TSession.h"
#include "Tdata.h"
#include "TfmRemembers.h"

namespace {
TConnection& programDb(TConnection* db) { return *db; }
}  // namespace

void TMainForm::FillReminderAccessList(QListWidget* list, int mode, qint64 reminder, TConnection* db) {
  ReminderAccessList::Fill(list, mode, reminder, programDb(db), TSession::Current());
}

void TMainForm::SaveReminderAccess(QListWidget* list, int, qint64 reminder, qint64 client, TConnection* db) {
  ReminderAccessList::Save(list, reminder, client, programDb(db));
}

void TMainForm::ShowRemembers() {
  TConnection* c = RegistryConnection();
  if (!c || !c->Connected() || !TSession::Current().LoggedIn) return;
  if (!fmRemembers) {
    fmRemembers = new TfmRemembers(c, TSession::Current(), this);
  }
  try {
    fmRemembers->ShowAtLogin();
  } catch (const TAppError& e) {
    TPrompter::Instance().Error(e.Text());
  }
}
