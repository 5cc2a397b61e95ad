#pragma once
#include <QString>
#include <QTime>

class TConnection;
struct TSession;

// The logged-in user's own settings (his Users row) and the system switches
// (the one row of SysParam).
struct TUserSettings {
  bool SokrFioKont = true;           // short initials in contact names ("1"/"0")
  int RemindHours = 0;               // lead time of reminder pop-ups; 0:00 = off
  int RemindMinutes = 0;
  QString ClientDostup = QStringLiteral("1");  // "1" full rights for others, "2" view only
  bool ShowRememberAllUsers = false;
  bool ShowHelp = false;

  bool RemindersOff() const { return RemindHours == 0 && RemindMinutes == 0; }
};

struct TSystemSettings {
  bool AvtonumDoc = false;      // automatic document numbering
  bool AvtoDocCreate = false;   // automatic creation of documents (shown nowhere, never written here)
};

namespace Settings {

// The lead time a new user (and the administrator of a new database) starts
// with: reminders pop up half an hour ahead, as unticking "Отключить
// напоминания" gives.
inline const QTime kNewUserReminderLead{0, 30};

TUserSettings LoadUser(TConnection& db, int userId);
// Writes the user's row. A guest's settings are read-only: nothing is written
// and the answer is false. Hours and minutes are clamped to a time of day.
bool SaveUser(TConnection& db, const TSession& session, const TUserSettings& settings);
// The same values into the session's copies.
void ApplyToSession(const TUserSettings& settings, TSession& session);

TSystemSettings LoadSystem(TConnection& db);
// Writes f_AvtonumDoc (only); only an administrator may change the system
// switches. Returns false, writing nothing, for anyone else.
bool SaveSystem(TConnection& db, const TSession& session, const TSystemSettings& settings);

}  // namespace Settings
