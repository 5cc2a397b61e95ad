/*
 * Fills a new database in the constructor, inside one transaction, so that report tests start from
 * known sums. Order counts there: the user and product keys must be stored in the members before
 * the sales and lines are added, because AddSale writes ivan and AddLine writes product. As, Admin
 * and Ivan then make sessions for asking the reports as different users.
 */
#pragma once
// A database with two clients, their sales in every state with lines and
// payments, relations and reference values, for the tests of the reports.
// Client 101 is open to the user "ivan"; client 202 only to "petr".
#include <memory>

#include "TConnection.h"
#include "TSession.h"
#include "TestTree.h"

class ReportsFixture {
public:
  ReportsFixture() : db(tree.Connect()) {
    TTransaction t(*db);  // one write: the fixture is made quickly
    ivan = AddUser(QStringLiteral("ivan"));
    petr = AddUser(QStringLiteral("petr"));
    region = AddValue(5, QStringLiteral("Московская"));
    employees = AddValue(14, QStringLiteral("до 10"));
    AddClient(101, QStringLiteral("Альфа"), QStringLiteral("2024-01-15 10:00:00"));
    AddClient(202, QStringLiteral("Бета"), QStringLiteral("2024-03-20 09:30:00"));
    // The two list values are referred to by their keys written as text, not as numbers.
    for (qint64 c : {101, 202})
      db->Exec(QStringLiteral("UPDATE Clients SET f_UrRegion = @0, f_NumEmployee = @1 WHERE f_InternalId = @2"),
               {QString::number(region), QString::number(employees), c});
    db->Exec(QStringLiteral("INSERT INTO ClientUsers (f_client, f_user) VALUES (101, @0)"), {ivan});
    db->Exec(QStringLiteral("INSERT INTO ClientUsers (f_client, f_user) VALUES (202, @0)"), {petr});
    db->Exec(QStringLiteral("INSERT INTO Products (f_Name, f_Price, f_PriceStart) VALUES ('Стол', 100, 60)"));
    product = int(db->LastInsertId());
    // One sale per state (and result) for each client, one line each.
    const QList<QPair<int, int>> states = {{0, 0}, {1, 1}, {1, 2}, {2, 0}, {4, 0}, {5, 0},
                                           {6, 0}, {7, 0}, {8, 0}, {9, 0}};
    // Each client gets ten sales: 101 of 100 each, 1000 in all, and 202 of 1000 each, 10000 in
    // all. A total therefore shows whose sales went into it.
    for (qint64 c : {101, 202}) {
      const double scale = c == 101 ? 1 : 10;
      // Both dates lie before the creation date of their client, so a period can hold a client and
      // none of its sales.
      const QString date = c == 101 ? QStringLiteral("2024-01-10 00:00:00") : QStringLiteral("2024-03-05 00:00:00");
      for (const auto& st : states) {
        const qint64 sale = AddSale(c, date, st.first, st.second, 100 * scale);
        AddLine(sale, 100 * scale);
      }
    }
    t.Commit();
  }

  int AddUser(const QString& login, const QString& role = kRoleUser) {
    db->Exec(QStringLiteral("INSERT INTO Users (f_Login, f_Access) VALUES (@0, @1)"), {login, role});
    return int(db->LastInsertId());
  }
  int AddValue(int collection, const QString& value) {
    db->Exec(QStringLiteral("INSERT INTO CollectionValue (f_Collection, f_Value) VALUES (@0, @1)"), {collection, value});
    return int(db->LastInsertId());
  }
  void AddClient(qint64 number, const QString& name, const QString& created) {
    db->Exec(QStringLiteral("INSERT INTO Clients (f_InternalId, f_Name, f_ShortName, f_CreateDate) VALUES (@0, @1, @1, @2)"),
             {number, name, created});
  }
  // The sum also goes into f_payment with f_dept 0, whatever the state. Every sale has number 1
  // and the user ivan, those of client 202 included.
  qint64 AddSale(qint64 client, const QString& date, int state, int result, double summ) {
    db->Exec(QStringLiteral("INSERT INTO Sales (f_Client, f_Number, f_Date, f_CloseState, f_CloseResult, f_Summ, "
                            "f_payment, f_dept, f_StatusText, f_user) VALUES (@0, 1, @1, @2, @3, @4, @4, 0, 'st', @5)"),
             {client, date, state, result, summ, ivan});
    const qint64 sale = db->LastInsertId();
    // Only state 1 with result 1 gets a payment row, so each client has one: 100 for client 101
    // and 1000 for client 202.
    if (state == 1 && result == 1)
      db->Exec(QStringLiteral("INSERT INTO Pays (f_Sale, f_Date, f_Summ) VALUES (@0, @1, @2)"), {sale, date, summ});
    db->Exec(QStringLiteral("INSERT INTO Relations (f_Client, f_Sale, f_Type, f_Method, f_Date, f_user) "
                            "VALUES (@0, @1, 0, 0, @2, @3)"),
             {client, sale, date, ivan});
    return sale;
  }
  // The total is stored twice, as text and as a number.
  void AddLine(qint64 sale, double total) {
    db->Exec(QStringLiteral("INSERT INTO SaleProducts (f_Sale, f_Product, f_Name, f_SizeInt, f_TotalSumm, "
                            "f_TotalSummFloat) VALUES (@0, @1, 'Стол', 1, @2, @3)"),
             {sale, product, QString::number(total), total});
  }

  static TSession As(int user, const QString& role) {
    TSession s;
    s.LoggedIn = true;
    s.UserId = user;
    s.UserAccess = role;
    return s;
  }
  // The id 1 is fixed here, not looked up.
  TSession Admin() const { return As(1, kRoleAdmin); }
  TSession Ivan() const { return As(ivan, kRoleUser); }

  // Must stay declared before db: the constructor connects through it, and members are destroyed
  // in reverse order, so the connection goes first.
  TestTree tree;
  std::unique_ptr<TConnection> db;
  int ivan = 0, petr = 0, region = 0, employees = 0, product = 0;
};
