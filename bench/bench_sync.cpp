// Synchronisation: a file of 10,000 clients (5,000 new here, 5,000 changed
// there later), each with 2 contacts, 3 relations and a sale of 5 lines, 2
// documents and 2 payments, merged into a database of 100,000 clients. Prints
// the time of the merge and the longest wait between two moves of the bar.
// Goals: the merge within 10 s, the bar never still for more than 1 s. An
// argument scales both files (10: 100,000 clients into 1,000,000, goal 100 s).
// Each run is a fresh process merging into a fresh copy of the database.
#include <QCoreApplication>
#include <QFile>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>

#include "BenchSupport.h"
#include "DatabaseFactory.h"
#include "Synchronisation.h"
#include "TConnection.h"
#include "TSession.h"

namespace {

void addClient(TConnection& c, qint64 number, const QString& updated, bool withRows) {
  c.Exec(QStringLiteral("INSERT INTO Clients (f_InternalId, f_Name, f_INN, f_UpdateDate, f_Type) VALUES "
                        "(@0, @1, @2, @3, '1')"),
         {number, QStringLiteral("ООО «Клиент %1»").arg(number), QString::number(7700000000LL + number), updated});
  if (!withRows) return;
  for (int k = 0; k < 2; ++k)
    c.Exec(QStringLiteral("INSERT INTO Contacts (f_Client, f_FullName, f_WorkPhone, f_Post) VALUES (@0, @1, '111', '2')"),
           {number, QStringLiteral("Контакт %1").arg(k)});
  qint64 rel = 0;
  for (int k = 0; k < 3; ++k) {
    c.Exec(QStringLiteral("INSERT INTO Relations (f_Client, f_Type, f_Method, f_Date, f_Note, f_user) VALUES "
                          "(@0, '3', '4', '2024-01-01 10:00:00', 'Звонок', 1)"),
           {number});
    rel = c.LastInsertId();
  }
  c.Exec(QStringLiteral("INSERT INTO Sales (f_Client, f_Number, f_Summ, f_rel, f_Currency, f_user) VALUES "
                        "(@0, '1', 500, @1, '5', 1)"),
         {number, rel});
  const qint64 sale = c.LastInsertId();
  for (int k = 0; k < 5; ++k)
    c.Exec(QStringLiteral("INSERT INTO SaleProducts (f_Sale, f_Name, f_Price, f_Size) VALUES (@0, @1, '100', '1')"),
           {sale, QStringLiteral("Товар %1").arg(k)});
  for (int k = 0; k < 2; ++k) {
    c.Exec(QStringLiteral("INSERT INTO Docs (f_Sale, f_DocNumber, f_ClientName) VALUES (@0, @1, 'ООО')"),
           {sale, QString::number(k + 1)});
    const qint64 doc = c.LastInsertId();
    c.Exec(QStringLiteral("INSERT INTO DocProducts (f_Doc, f_Name) VALUES (@0, 'Товар')"), {doc});
    c.Exec(QStringLiteral("INSERT INTO Pays (f_Sale, f_Summ, f_Method, f_Date) VALUES (@0, 250, '6', '2024-01-02')"),
           {sale});
  }
}

void fillValues(TConnection& c) {
  for (int v = 0; v < 200; ++v)
    c.Exec(QStringLiteral("INSERT INTO CollectionValue (f_Collection, f_Value) VALUES (@0, @1)"),
           {1 + v % 20, QStringLiteral("Значение %1").arg(v)});
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QTemporaryDir dir;
  const QStringList args = Bench::ChildArgs(argc, argv);
  if (!Bench::IsChild(argc, argv)) {
    const int scale = std::max(1, args.value(0, QStringLiteral("1")).toInt());
    const QString target = dir.filePath(QStringLiteral("main.ovdb"));
    const QString source = dir.filePath(QStringLiteral("other.ovdb"));
    std::printf("Filling the databases (scale %d)...\n", scale);
    std::fflush(stdout);
    {
      DatabaseFactory::CreateDatabase(target, QStringLiteral("admin"));
      TConnection c(target);
      c.Open();
      TTransaction t(c);
      fillValues(c);
      // 100,000 clients; every twentieth (5,000) is also in the other file, changed there later.
      for (qint64 i = 0; i < 100000LL * scale; ++i)
        addClient(c, 1000 + i, QStringLiteral("2024-01-01 00:00:00"), i % 20 == 0);
      t.Commit();
    }
    {
      DatabaseFactory::CreateDatabase(source, QStringLiteral("admin"));
      TConnection c(source);
      c.Open();
      TTransaction t(c);
      fillValues(c);
      for (qint64 i = 0; i < 5000LL * scale; ++i) addClient(c, 1000 + i * 20, QStringLiteral("2024-06-01 00:00:00"), true);
      for (qint64 i = 0; i < 5000LL * scale; ++i) addClient(c, 5000000 + i, QStringLiteral("2024-06-01 00:00:00"), true);
      t.Commit();
    }
    return Bench::RunAndReport({target, source, QString::number(scale)}, Bench::Runs(3));
  }

  const QString target = dir.filePath(QStringLiteral("run.ovdb"));
  QFile::copy(args.value(0), target);
  const QString source = args.value(1);
  const int scale = args.value(2).toInt();
  TConnection db(target);
  db.Open();
  TSession admin;
  admin.LoggedIn = true;
  admin.UserId = 1;
  admin.UserAccess = kRoleAdmin;
  QElapsedTimer clock;
  qint64 last = 0, longest = 0;
  Synchronisation::TProgress progress;
  const auto moved = [&] {
    const qint64 now = clock.elapsed();
    longest = qMax(longest, now - last);
    last = now;
  };
  progress.Start = [&](int, const QString&) { moved(); };
  progress.Step = moved;
  clock.start();
  const auto result = Synchronisation::Run(db, admin, source, progress);
  const qint64 total = clock.elapsed();
  moved();
  if (!result.Ok) {
    std::printf("merge failed: %s\n", qPrintable(result.Message));
    return 1;
  }
  std::printf("clients copied: %d of %d\n", result.ClientsCopied, result.ClientsTotal);
  Bench::Emit(QStringLiteral("merge of %1 clients (half new, half changed) into %2")
                  .arg(10000 * scale)
                  .arg(100000 * scale),
              total / 1000.0, 10.0 * scale, QStringLiteral("s"));
  Bench::Emit(QStringLiteral("longest wait between two moves of the progress bar"), longest / 1000.0, 1,
              QStringLiteral("s"));
  return 0;
}
