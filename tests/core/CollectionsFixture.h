#pragma once
// The helpers of the reference-list tests of core and of the windows.
#include <QString>

#include "TConnection.h"
#include "TestSession.h"

namespace CollectionsFixture {

inline int countValues(TConnection& db, int list) {
  return db.Scalar(QStringLiteral("SELECT COUNT(*) FROM CollectionValue WHERE f_Collection = @0"), {list}).toInt();
}

// A Users row with a role and the right to change lists; the session logs it in.
inline int addUser(TConnection& db, const QString& login, const QString& role, bool right) {
  db.Exec(QStringLiteral("INSERT INTO Users (f_Login, f_Access, f_mayChangeCollections) VALUES (@0, @1, @2)"),
          {login, role, right ? 1 : 0});
  return int(db.LastInsertId());
}

// The user of the test: login before role, as the tests read.
inline void logIn(int id, const QString& login, const QString& role, bool right) { LogInAs(id, role, login, right); }

}  // namespace CollectionsFixture
