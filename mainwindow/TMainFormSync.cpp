// The main window's synchronisation with another database file.
#include "ClientRegistry.h"
#include "Synchronisation.h"
#include "TClientGroupsBar.h"
#include "TMainForm.h"
#include "TPrompter.h"
#include "TReserveQuestionForm.h"
#include "TSession.h"
#include "TUtility.h"
#include "TclientListForm.h"
#include "TprogressForm.h"
#include "UsersAdmin.h"

// An error refusal, a missing connection, a closed question or an empty path each end the command
// before Synchronisation::Run is reached. Choosing the reserve copy ends it too, so the user
// starts the synchronisation again afterwards.
void TMainForm::SynchButtonClick() {
  const TSession& session = TSession::Current();
  if (const QString refusal = UsersAdmin::CheckAdmin(session); !refusal.isEmpty()) {
    TUtility::Warning(refusal);
    return;
  }
  TConnection* db = RegistryConnection();
  if (!db) return;
  TReserveQuestionForm question(this);
  const int answer = question.exec();
  if (answer == TReserveQuestionForm::Reserve) {
    SaveDBButtonClick();
    return;
  }
  if (answer != TReserveQuestionForm::Continue) return;
  const QString path =
      TPrompter::Instance().OpenFileName(QString(), QString(), QStringLiteral("База данных \"Орванта\" (*.ovdb)"));
  if (path.isEmpty()) return;

  TprogressForm progress(this);
  Synchronisation::TProgress steps;
  // Both callbacks hold progress by reference; they are valid only while this method is running.
  steps.Start = [&progress](int total, const QString& text) { progress.Start(total, text); };
  steps.Step = [&progress] { progress.Step(); };
  const Synchronisation::TResult result = Synchronisation::Run(*db, session, path, steps);
  progress.close();
  if (!result.Ok) {
    TUtility::Warning(result.Message);
    // Only a wrong file with no client done skips the reload. After any other failure part of the
    // clients may already be written, so the lists below are read again.
    if (result.ClientsDone == 0 && result.Message == Synchronisation::WrongFileText()) return;
  }
  ReloadClientList();
  if (GroupsBar) GroupsBar->LoadClientGroups();
  if (result.Ok) TUtility::Info(QStringLiteral("Синхронизация завершена"));
}
