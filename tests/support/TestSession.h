#pragma once
#include <QString>

#include "TSession.h"

namespace Tests {
// The session a test logs in and hands to the windows it builds (the program
// itself keeps its session in the application object).
inline TSession& Session() {
  static TSession session;
  return session;
}
}  // namespace Tests

// A logged-in session of the given user, for a test.
inline TSession SessionAs(int userId, const QString& role, const QString& login = {},
                          bool mayChangeCollections = false) {
  TSession s;
  s.LoggedIn = true;
  s.UserId = userId;
  s.UserLogin = login;
  s.UserAccess = role;
  s.MayChangeCollections = mayChangeCollections;
  return s;
}

// Makes the given user the logged-in one for a test.
inline void LogInAs(int userId, const QString& role, const QString& login = {}, bool mayChangeCollections = false) {
  Tests::Session() = SessionAs(userId, role, login, mayChangeCollections);
}
