#pragma once
#include <QString>

#include "TSession.h"

// Makes the given user the logged-in one for a test.
inline void LogInAs(int userId, const QString& role, const QString& login = {}, bool mayChangeCollections = false) {
  TSession s;
  s.LoggedIn = true;
  s.UserId = userId;
  s.UserLogin = login;
  s.UserAccess = role;
  s.MayChangeCollections = mayChangeCollections;
  TSession::Current() = s;
}
