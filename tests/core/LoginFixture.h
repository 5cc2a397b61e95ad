/*
 * Lets tests put user rows straight into the database, through one connection to a TestTree that
 * the derived test class sets up.
 */
#pragma once
// The shared fixture of the core tests and the window tests of one area.
#include <QtTest>

#include "LoginService.h"
#include "PasswordHash.h"
#include "Seams.h"
#include "TConnection.h"
#include "TSession.h"
#include "TestTree.h"

class LoginFixture : public QObject {
protected:
  std::unique_ptr<TestTree> tree;
  std::unique_ptr<TConnection> db;

  // With plain set, f_Password receives the password as typed instead of its hash.
  void addUser(const QString& login, const QString& password, const QString& role, bool mayChange = false,
               bool plain = false) {
    db->Exec(QStringLiteral("INSERT INTO Users (f_Login, f_Password, f_Access, f_mayChangeCollections, f_can_report, "
                            "f_can_files) VALUES (@0, @1, @2, @3, 1, 1)"),
             {login, plain ? password : PasswordHash::Hash(password), role, mayChange});
  }
};
