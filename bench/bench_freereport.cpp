// The free report builder over 100,000 clients with 10 client parameter
// types and 100,000 sales with 300,000 lines: one composition (two field
// conditions, one client parameter condition, two products that one sale
// must both hold) opened as the client list, and the same composition as a
// report with five columns. Each figure is the median of fresh processes
// beside its goal of 1 s.
#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "BenchSupport.h"
#include "DatabaseFactory.h"
#include "FreeReport.h"
#include "TConnection.h"
#include "TDataSet.h"
#include "TMainClientsPage.h"
#include "TMainForm.h"
#include "TSession.h"
#include "TclientListForm.h"

namespace {

constexpr int kClients = 100000;
// Equal to kClients, so fill() gives each client exactly one sale; with more sales than clients
// the client index would wrap round and some would get another.
constexpr int kSales = 100000;

// All rows, over 800,000 of them, go in under one transaction, because a commit for each insert
// would make the filling far slower. Ids are set by arithmetic rather than looked up, so
// composition() depends on the ranges chosen here.
void fill(const QString& path) {
  DatabaseFactory::CreateDatabase(path, QStringLiteral("admin"));
  TConnection c(path);
  c.Open();
  TTransaction t(c);
  // Cities (list 6) 1..50, activities (list 1) 51..80, parameter values 81..280.
  for (int i = 0; i < 50; ++i)
    c.Exec(QStringLiteral("INSERT INTO CollectionValue (f_Id, f_Collection, f_Value) VALUES (@0, 6, @1)"), {1 + i, QStringLiteral("Город %1").arg(i)});
  for (int i = 0; i < 30; ++i)
    c.Exec(QStringLiteral("INSERT INTO CollectionValue (f_Id, f_Collection, f_Value) VALUES (@0, 1, @1)"), {51 + i, QStringLiteral("Деятельность %1").arg(i)});
  // Value i goes to list 1000 + i % 10 and reads i % 20, so a list has 20 ids but only two texts.
  // List 1000 takes ids 81, 91, 101 and so on, reading "Значение 0" and "Значение 10" in turn.
  for (int i = 0; i < 200; ++i)
    c.Exec(QStringLiteral("INSERT INTO CollectionValue (f_Id, f_Collection, f_Value) VALUES (@0, @1, @2)"),
           {81 + i, 1000 + i % 10, QStringLiteral("Значение %1").arg(i % 20)});
  for (int type = 1; type <= 10; ++type)
    c.Exec(QStringLiteral("INSERT INTO OtherTypes (f_Id, f_TypeName, f_TypeTip, f_Collection, f_ValueType) VALUES (@0, @1, '1', @2, 'String')"),
           {type, QStringLiteral("Параметр %1").arg(type), 1000 + type - 1});
  for (int p = 1; p <= 100; ++p)
    c.Exec(QStringLiteral("INSERT INTO Products (f_Id, f_Name) VALUES (@0, @1)"), {p, QStringLiteral("Товар %1").arg(p)});
  for (int i = 0; i < kClients; ++i) {
    // Numbers run 1000, 1007, 1014 and so on; the sales loop below must repeat this formula to hit
    // existing clients.
    const qint64 n = 1000 + qint64(i) * 7;
    c.Exec(QStringLiteral("INSERT INTO Clients (f_InternalId, f_Name, f_ShortName, f_Phone, f_EMail, f_FactCity, f_UrCity, "
                          "f_Activity, f_createDate) VALUES (@0, @1, @1, '+7 495 123-45-67', @2, @3, @4, @5, @6)"),
           {n, QStringLiteral("ООО «Клиент %1»").arg(i), QStringLiteral("c%1@почта.рф").arg(i), QString::number(1 + i % 50),
            QString::number(1 + (i / 7) % 50), QString::number(51 + i % 30),
            QStringLiteral("2023-%1-15 10:00:00").arg(1 + i % 12, 2, 10, QLatin1Char('0'))});
    // Each client holds three or four of the ten types. Steps of 10 keep the id inside the type's
    // own list: client i = 2 with type 1 gets 81 + 0 + 10 * 0 = 81. Dividing i by 3 lets
    // successive holders of a type walk through all 20 values.
    for (int type = 1; type <= 10; ++type)
      if ((i + type) % 3 == 0)
        c.Exec(QStringLiteral("INSERT INTO OtherList (f_Type, f_Client, f_Value) VALUES (@0, @1, @2)"),
               {type, n, QString::number(81 + (type - 1) + 10 * ((i / 3) % 20))});
  }
  for (int s = 0; s < kSales; ++s) {
    const qint64 client = 1000 + qint64(s % kClients) * 7;
    c.Exec(QStringLiteral("INSERT INTO Sales (f_Id, f_Client, f_CloseState) VALUES (@0, @1, @2)"), {s + 1, client, s % 10});
    // Offsets 0, 7 and 14 modulo 100 keep the three products of a sale distinct: s = 2 holds 7, 14
    // and 21, while s = 33 holds 100, 7 and 14.
    for (int l = 0; l < 3; ++l)
      c.Exec(QStringLiteral("INSERT INTO SaleProducts (f_Sale, f_Product) VALUES (@0, @1)"), {s + 1, 1 + (s * 3 + l * 7) % 100});
  }
  t.Commit();
}

// The conditions are matched to the rows of fill(). City 3 and activity 53 meet where i % 150 ==
// 2, and those clients also have "Значение 0" for type 1. Products 7 and 14 share a sale there
// only when i % 300 == 2, which leaves 334 clients. Changing a formula in fill() changes this
// number and so the work measured.
TFreeComposition composition(bool report) {
  TFreeComposition c;
  c.ReportMode = report;
  // Two field conditions: a city and an activity.
  c.Conditions = {{6, QStringLiteral("f_FactCity"), QStringLiteral("3")}, {1, QStringLiteral("f_Activity"), QStringLiteral("53")}};
  c.Params = {{false, 1, QStringLiteral("Значение 0")}};
  c.Products = {7, 14};
  c.AllProducts = true;
  if (report)
    c.Columns = {{0, QStringLiteral("Полное наименование")}, {0, QStringLiteral("Телефон")}, {0, QStringLiteral("E-Mail")},
                 {0, QStringLiteral("Вид деятельности")}, {2, QStringLiteral("Параметр 2")}};
  return c;
}


}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QTemporaryDir dir;
  QElapsedTimer timer;
  if (!Bench::IsChild(argc, argv)) {
    const QStringList args = Bench::ChildArgs(argc, argv);
    const QString base = dir.filePath(QStringLiteral("bench.ovdb"));
    timer.start();
    fill(base);
    std::printf("filled in %.1f s\n", timer.elapsed() / 1000.0);
    // Every child reads the one database filled above, which lasts until this call returns and dir
    // is destroyed. An argument sets the number of runs but never below 3: "1" or a word that is
    // no number gives 3.
    return Bench::RunAndReport({base}, args.isEmpty() ? Bench::Runs() : std::max(3, args[0].toInt()));
  }
  const QString path = Bench::ChildArgs(argc, argv).value(0);
  TConnection db(path);
  db.Open();
  TSession s;
  s.LoggedIn = true;
  s.UserId = 1;
  s.UserAccess = kRoleAdmin;
  Bench::Session() = s;
  TMainForm main(Bench::Session());
  main.LoadClientRegistry(&db);

  // Both statements are built before the timer starts, as is the main form, so the figures cover
  // running the SQL and not composing it.
  const QString listSql = FreeReport::ResultSql(composition(false), s, {}, {}).Sql;
  const QString reportSql = FreeReport::ResultSql(composition(true), s, {}, {}).Sql;
  timer.start();
  main.ClientsPage()->List()->OpenStatement(listSql);
  // The clock is read only after this wait, so the figure is for the complete list, and the row
  // count below is final.
  main.ClientsPage()->List()->WaitComplete();
  const double list = timer.nsecsElapsed() / 1e9;
  const int listRows = main.ClientsPage()->List()->RowCount();
  timer.restart();
  // Runs on the connection the list has just used, so it may find pages already cached; swapping
  // the two measurements could shift both figures.
  TDataSet q(&db);
  q.SQL = reportSql;
  q.Open();
  const double report = timer.nsecsElapsed() / 1e9;
  const int reportRows = q.RecordCount();
  Bench::Emit(QStringLiteral("composition as the client list (%1 clients)").arg(listRows), list, 1, QStringLiteral("s"));
  Bench::Emit(QStringLiteral("composition as a report of five columns (%1 rows)").arg(reportRows), report, 1,
              QStringLiteral("s"));
  return 0;
}
