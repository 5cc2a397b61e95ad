/*
 * Gives access tests a base class that writes users, clients and folders straight into the tables
 * and reads the granted access back as comparable text. It creates neither tree nor db: the
 * derived class must set both before calling a helper that touches the database.
 */
#pragma once
// The shared fixture of the core tests and the window tests of one area.
#include <QtTest>

#include "ClientAccess.h"
#include "PasswordHash.h"
#include "TConnection.h"
#include "TSession.h"
#include "TestTree.h"
#include "UsersAdmin.h"

using IdList = QList<int>;
using Rows = QStringList;  // "client:user:allowEdit", sorted

class AccessFixture : public QObject {
protected:
  // Declared before db, so the connection is destroyed first.
  std::unique_ptr<TestTree> tree;
  std::unique_ptr<TConnection> db;
  int ivan = 0, petr = 0;

  int addUser(const QString& login) {
    db->Exec(QStringLiteral("INSERT INTO Users (f_Login, f_Password, f_Access) VALUES (@0, @1, 'пользователь')"),
             {login, PasswordHash::Hash(QStringLiteral("x"))});
    return int(db->LastInsertId());
  }
  void addClient(qint64 number, int folder, const QString& name = QStringLiteral("ООО «Клиент»")) {
    db->Exec(QStringLiteral("INSERT INTO Clients (f_InternalId, f_Name, f_folder) VALUES (@0, @1, @2)"),
             {number, name, folder});
  }
  void addFolders(const QString& values) {
    db->Exec(QStringLiteral("INSERT INTO Folders (f_id, f_name, f_parent) VALUES ") + values);
  }
  // User 2 with edit right on client 5 gives "5:2:1". Sorting is by text, so "10:1:0" comes before
  // it; expected lists need the same order.
  Rows openings(const QString& where = QStringLiteral("1")) {
    const QString all =
        db->Scalar(QStringLiteral("SELECT group_concat(r, ',') FROM (SELECT f_client || ':' || f_user || ':' || "
                                  "f_allowEdit AS r FROM ClientUsers WHERE %1)")
                       .arg(where))
            .toString();
    // Splitting an empty string would give one empty entry instead of none.
    Rows rows = all.isEmpty() ? Rows() : all.split(QLatin1Char(','));
    rows.sort();
    return rows;
  }
  int count(const QString& sql) { return db->Scalar(sql).toInt(); }
  TSession as(const QString& role) {
    TSession s;
    s.UserAccess = role;
    s.UserId = 1;
    return s;
  }
};
