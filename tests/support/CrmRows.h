#pragma once
#include <QString>

#include "TConnection.h"

// Rows the client-card tests start from, written straight into a test database.
namespace CrmRows {

inline qint64 AddClient(TConnection& db, qint64 number, const QString& name) {
  db.Exec(QStringLiteral("INSERT INTO Clients (f_InternalId, f_Name) VALUES (@0, @1)"), {number, name});
  return number;
}

inline int AddUser(TConnection& db, const QString& login, const QString& role) {
  db.Exec(QStringLiteral("INSERT INTO Users (f_Login, f_Access) VALUES (@0, @1)"), {login, role});
  return int(db.LastInsertId());
}

// An open reminder (or one of the given status) with its note.
inline qint64 AddReminder(TConnection& db, qint64 client, int user, const QString& date, const QString& note,
                          const QString& status = QStringLiteral("Открыто")) {
  db.Exec(QStringLiteral("INSERT INTO Remembers (f_Client, f_user, f_Date, f_Status, f_Note) VALUES (@0, @1, @2, @3, @4)"),
          {client, user, date, status, note});
  return db.LastInsertId();
}

}  // namespace CrmRows
