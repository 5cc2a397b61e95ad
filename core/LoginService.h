#pragma once
#include <QString>
#include <QStringList>

class TConnection;
struct TSession;

// Logging a user in against the Users table. Passwords are verified against
// their salted hash; a password still stored as typed (an old database) is
// compared exactly once and replaced by its hash on that first login.
namespace LoginService {

// The logins the login window lists, in the table's order; empty when
// Reg.f_ShowLogins says the list is hidden. usersExist tells whether any
// account exists at all.
QStringList LoginNames(TConnection& db, bool* usersExist = nullptr);

// Checks the login and password and fills the session. Returns an empty text on
// success, otherwise the message to show ("Не указан логин или пароль",
// "Неверный логин или пароль"). On success the session code is drawn and
// written to the user's f_EnterCode.
QString Login(TConnection& db, const QString& login, const QString& password, TSession& session);

}  // namespace LoginService
