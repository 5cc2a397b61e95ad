// The main window's share of the reminders: the list of open reminders after the login.
#include <QListWidget>

#include "Log.h"
#include "Errors.h"
#include "ReminderAccessList.h"
#include "Reminders.h"
#include "TConnection.h"
#include "TMainForm.h"
#include "TPrompter.h"
#include "TSession.h"
#include "Tdata.h"
#include "TfmRemembers.h"

void TMainForm::ShowRemembers() {
  TConnection* c = RegistryConnection();
  if (!c || !c->Connected() || !m_session.LoggedIn) return;
  if (!fmRemembers) {
    fmRemembers = new TfmRemembers(c, m_session, this);
    fmRemembers->SetHost(m_cardHost);
  }
  try {
    fmRemembers->ShowAtLogin();
  } catch (const TAppError& e) {
    Log::Write(QStringLiteral("Список открытых напоминаний не показан при входе"), e.what());
    TPrompter::Instance().Error(e.Text());
  }
}
