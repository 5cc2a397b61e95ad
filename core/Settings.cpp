/*
 * Moves a user's settings between his Users row, an editable struct and the session, and the
 * system switches between the SysParam row and their struct. Loading keeps the struct's defaults
 * when the row is missing. Saving first asks the session for the right to write and then edits the
 * selected row through a dataset. SaveUser leaves the session's copies as they were, so new values
 * take effect there through ApplyToSession.
 */
#include "Settings.h"

#include <QTime>

#include "Errors.h"
#include "TConnection.h"
#include "TDataSet.h"
#include "TSession.h"

namespace Settings {

TUserSettings LoadUser(TConnection& db, int userId) {
  TDataSet q(&db);
  q.SQL = QStringLiteral(
      "SELECT f_SokrFioKont, f_rememberTime, f_clientDostup, f_ShowRememberAllUsers, f_ShowHelp "
      "FROM Users WHERE f_Id = @0");
  q.Params = {userId};
  q.Open();
  TUserSettings s;
  if (q.IsEmpty()) return s;
  s.SokrFioKont = q.Value(QStringLiteral("f_SokrFioKont")).toString() == QLatin1String("1");
  const QTime t = q.Value(QStringLiteral("f_rememberTime")).toDateTime().time();
  // An empty or unreadable time keeps the struct's 0:00, which counts as reminders off.
  if (t.isValid()) {
    s.RemindHours = t.hour();
    s.RemindMinutes = t.minute();
  }
  const QString dostup = q.Value(QStringLiteral("f_clientDostup")).toString();
  // Just the text "2" restricts; NULL, empty or unknown text reads as "1".
  s.ClientDostup = dostup == QLatin1String("2") ? dostup : QStringLiteral("1");
  s.ShowRememberAllUsers = q.Value(QStringLiteral("f_ShowRememberAllUsers")).toBool();
  s.ShowHelp = q.Value(QStringLiteral("f_ShowHelp")).toBool();
  return s;
}

bool SaveUser(TConnection& db, const TSession& session, const TUserSettings& s) {
  if (session.IsGuest() || session.UserId == 0) return false;
  // Clamping keeps the QTime valid: 25 hours and 70 minutes become 23:59 instead of an invalid
  // time.
  const QTime lead(qBound(0, s.RemindHours, 23), qBound(0, s.RemindMinutes, 59), 0);
  TDataSet q(&db);
  q.SQL = QStringLiteral("SELECT * FROM Users WHERE f_Id = @0");
  q.Params = {session.UserId};
  q.Open();
  // Has to come before Edit, which on an empty result starts an insert and would create a user
  // row.
  if (q.IsEmpty()) return false;
  q.Edit();
  q.SetFieldValue(QStringLiteral("f_SokrFioKont"), s.SokrFioKont ? QStringLiteral("1") : QStringLiteral("0"));
  q.SetFieldValue(QStringLiteral("f_clientDostup"), s.ClientDostup);
  q.SetFieldValue(QStringLiteral("f_rememberTime"), lead);
  q.SetFieldValue(QStringLiteral("f_ShowRememberAllUsers"), s.ShowRememberAllUsers);
  q.SetFieldValue(QStringLiteral("f_ShowHelp"), s.ShowHelp);
  q.Post();
  return true;
}

void ApplyToSession(const TUserSettings& s, TSession& session) {
  session.SokrFioKont = s.SokrFioKont ? QStringLiteral("1") : QStringLiteral("0");
  session.ShowRememberAllUsers = s.ShowRememberAllUsers;
  session.ShowHelp = s.ShowHelp;
}

TSystemSettings LoadSystem(TConnection& db) {
  TDataSet q(&db);
  q.SQL = QStringLiteral("SELECT f_AvtonumDoc, f_avtodoccreate FROM SysParam ORDER BY f_id LIMIT 1");
  q.Open();
  TSystemSettings s;
  if (q.IsEmpty()) return s;
  s.AvtonumDoc = q.Value(0).toBool();
  s.AvtoDocCreate = q.Value(1).toBool();
  return s;
}

bool SaveSystem(TConnection& db, const TSession& session, const TSystemSettings& s) {
  if (!session.IsAdmin()) return false;
  TDataSet q(&db);
  q.SQL = QStringLiteral("SELECT * FROM SysParam ORDER BY f_id LIMIT 1");
  q.Open();
  // Edit on an empty table starts an insert: a database without its settings
  // row gets one.
  q.Edit();
  q.SetFieldValue(QStringLiteral("f_AvtonumDoc"), s.AvtonumDoc);
  q.Post();
  return true;
}

}  // namespace Settings
