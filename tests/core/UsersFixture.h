/*
 * Gives tests of user accounts ready sessions, accounts saved by the same code the program uses,
 * and short queries to compare the tables before and after an action. The derived class must set
 * tree and db before calling the helpers that read or write.
 */
#pragma once
// The shared fixture of the core tests and the window tests of one area.
#include <QtTest>

#include "LoginService.h"
#include "PasswordHash.h"
#include "TConnection.h"
#include "TSession.h"
#include "TestTree.h"
#include "UsersAdmin.h"

class UsersFixture : public QObject {
protected:
  std::unique_ptr<TestTree> tree;
  std::unique_ptr<TConnection> db;

  TSession as(const QString& role) {
    TSession s;
    s.UserAccess = role;
    s.UserId = 1;
    s.LoggedIn = true;
    return s;
  }
  // Saves as an administrator and takes the key from the account afterwards. A refused save ends
  // the whole run, since later checks would mean nothing.
  int addUser(const QString& login, const QString& role = kRoleUser) {
    TUserAccount a = TUserAccount::NewDefaults();
    a.Login = login;
    a.Password = QStringLiteral("пароль");
    a.Access = role;
    const QString error = UsersAdmin::Save(*db, as(kRoleAdmin), a);
    if (!error.isEmpty()) qFatal("addUser: %s", qPrintable(error));
    return a.Id;
  }
  int count(const QString& sql) { return db->Scalar(sql).toInt(); }
  QString storedHash(int id) {
    return db->Scalar(QStringLiteral("SELECT f_Password FROM Users WHERE f_Id = @0"), {id}).toString();
  }
  // A snapshot of the tables the users window writes.
  QString snapshot() {
    // Remembers and ClientUsers are only counted, so a row changed in place there does not show.
    QString out;
    for (const char* sql : {"SELECT group_concat(f_Id || f_Login || f_Access || f_Password || f_can_sklad, ';') FROM Users",
                            "SELECT group_concat(f_ShowLogins) FROM Reg", "SELECT count(*) FROM Remembers",
                            "SELECT count(*) FROM ClientUsers"})
      out += db->Scalar(QString::fromLatin1(sql)).toString() + QLatin1Char('|');
    return out;
  }
};
