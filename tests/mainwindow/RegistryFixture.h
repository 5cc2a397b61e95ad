#pragma once
// A database with users, folders and clients for the tests of the client
// registry, and the session of one of its users.
#include <QStringList>
#include <algorithm>
#include <memory>

#include "TConnection.h"
#include "TSession.h"
#include "TDataSet.h"
#include "TestSession.h"
#include "TestTree.h"
#include "TclientListForm.h"

class RegistryFixture {
public:
  RegistryFixture() : db(tree.Connect()) {}

  TestTree tree;
  std::unique_ptr<TConnection> db;

  int AddUser(const QString& login, const QString& role = kRoleUser) {
    db->Exec(QStringLiteral("INSERT INTO Users (f_Login, f_Access) VALUES (@0, @1)"), {login, role});
    return int(db->LastInsertId());
  }
  void AddClient(qint64 number, const QString& name, int folder = 0, const QString& created = QStringLiteral("2024-01-01 10:00:00")) {
    db->Exec(QStringLiteral("INSERT INTO Clients (f_InternalId, f_Name, f_ShortName, f_folder, f_createDate) VALUES (@0, @1, @1, @2, @3)"),
             {number, name, folder, created});
  }
  void Set(qint64 client, const QString& column, const QVariant& value) {
    db->Exec(QStringLiteral("UPDATE Clients SET %1 = @0 WHERE f_InternalId = @1").arg(column), {value, client});
  }
  // Opens a client to a user only (with or without the edit right).
  void Open(qint64 client, int user, bool edit = false, bool noDel = false) {
    db->Exec(QStringLiteral("INSERT INTO ClientUsers (f_client, f_user, f_allowEdit, f_noDel) VALUES (@0, @1, @2, @3)"),
             {client, user, edit, noDel});
  }
  int AddFolder(const QString& name, int parent = 0) {
    db->Exec(QStringLiteral("INSERT INTO Folders (f_name, f_parent, f_clientCount) VALUES (@0, @1, 0)"), {name, parent});
    return int(db->LastInsertId());
  }
  int AddValue(int collection, const QString& value) {
    db->Exec(QStringLiteral("INSERT INTO CollectionValue (f_Collection, f_Value) VALUES (@0, @1)"), {collection, value});
    return int(db->LastInsertId());
  }
  int Count(const QString& sql, const QVariantList& values = {}) { return db->Scalar(sql, values).toInt(); }
  // The comma-joined values of a one-column statement, in its order.
  QString Column(const QString& sql, const QVariantList& values = {}) {
    return db->Scalar(QStringLiteral("SELECT group_concat(v, ',') FROM (") + sql + QStringLiteral(")"), values).toString();
  }

  static void LogIn(const QString& role, int userId) { LogInAs(userId, role, QStringLiteral("test")); }

  // The client numbers a list shows, in ascending order.
  static QList<qint64> Shown(TclientListForm* list) {
    QList<qint64> ids;
    TDataSet* q = list->clientListQuery;
    const int c = q->FieldIndex(QStringLiteral("f_InternalId"));
    for (int r = 0; r < q->RecordCount(); ++r) ids << q->ValueAt(r, c).toLongLong();
    std::sort(ids.begin(), ids.end());
    return ids;
  }
};
