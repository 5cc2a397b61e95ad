#pragma once
#include <QString>

#include "TSession.h"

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
  TSession::Current() = SessionAs(userId, role, login, mayChangeCollections);
}
