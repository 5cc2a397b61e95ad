#pragma once
#include <QString>

// The logged-in user. The application holds the run's session; the login
// window fills it and every window is handed it.
struct TSession {
  // Filled by the login.
  QString UserAccess;  // role: "администратор", "пользователь" or "гость"
  bool LoggedIn = false;
  int UserId = 0;
  QString UserLogin;
  QString SokrFioKont;
  bool AutoNumberDocs = false;
  bool AutoCreateDocs = false;
  bool ShowRememberAllUsers = false;
  bool MayChangeCollections = false;  // the user's own flag, as stored
  bool ShowHelp = false;
  // The seventeen rights flags, in the order of the users table.
  bool CanReestr = false, CanSklad = false, CanReport = false, CanCalendar = false, CanSender = false;
  bool CanAdress = false, CanContacts = false, CanRelations = false, CanRecvizit = false,
       CanRemembers = false, CanFiles = false, CanComment = false, CanAccess = false,
       CanDopClient = false, CanDopSale = false, CanDocsClient = false, CanMainClient = false;

  // What the main window keeps.
  int EnterCode = 0;                       // session code written to Users.f_EnterCode
  bool MainMayChangeCollections = false;   // own flag or administrator
  bool MayDeleteTemplates = false;         // own flag or administrator
  // Whether this session was told that our organisation's requisites are
  // empty (told once, at the first document created without them).
  mutable bool OwnRequisitesWarned = false;

  bool IsAdmin() const { return UserAccess == QStringLiteral("администратор"); }
  bool IsGuest() const { return UserAccess == QStringLiteral("гость"); }
  bool IsUser() const { return UserAccess == QStringLiteral("пользователь"); }

  void Clear() { *this = TSession(); }
};

inline const QString kRoleAdmin = QStringLiteral("администратор");
inline const QString kRoleUser = QStringLiteral("пользователь");
inline const QString kRoleGuest = QStringLiteral("гость");
