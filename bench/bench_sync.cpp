// Synchronisation: a file of 10,000 clients (5,000 new here, 5,000 changed
// there later), each with 2 contacts, 3 relations and a sale of 5 lines, 2
// documents and 2 payments, merged into a database of 100,000 clients. Prints
// the time of the merge and the longest wait between two moves of the bar.
// Goals: the merge within 10 s, the bar never still for more than 1 s. An
// argument scales both files (10: 100,000 clients into 1,000,000, goal 100 s).
// Each run is a fresh process merging into a fresh copy of the database.
// Then another workstation at work during a long job: a second process saves
// a payment every 50 ms while 25,000 clients (half changed, half new, times
// the scale) are merged; goals: every save succeeds, and none waits more than
// 1 s for the file.
#include <QCoreApplication>
#include <QFile>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>
#include <cstring>

#include "BenchSupport.h"
#include "DatabaseFactory.h"
#include "Errors.h"
#include "SalePays.h"
#include "Synchronisation.h"
#include "TConnection.h"
#include "TSession.h"

namespace {

// The number fixes the name and the INN (1000 gives 7700001000), so a client added to two files
// under one number differs only in its update date and in whether it has rows.
void addClient(TConnection& c, qint64 number, const QString& updated, bool withRows) {
  c.Exec(QStringLiteral("INSERT INTO Clients (f_InternalId, f_Name, f_INN, f_UpdateDate, f_Type) VALUES "
                        "(@0, @1, @2, @3, '1')"),
         {number, QStringLiteral("ООО «Клиент %1»").arg(number), QString::number(7700000000LL + number), updated});
  if (!withRows) return;
  for (int k = 0; k < 2; ++k)
    c.Exec(QStringLiteral("INSERT INTO Contacts (f_Client, f_FullName, f_WorkPhone, f_Post) VALUES (@0, @1, '111', '2')"),
           {number, QStringLiteral("Контакт %1").arg(k)});
  // After the loop this holds the id of the third relation, which the sale below refers to. The
  // relations therefore have to be inserted before the sale.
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
  // Taken before the sale's lines are inserted, as each insert replaces the last inserted id.
  const qint64 sale = c.LastInsertId();
  for (int k = 0; k < 5; ++k)
    c.Exec(QStringLiteral("INSERT INTO SaleProducts (f_Sale, f_Name, f_Price, f_Size) VALUES (@0, @1, '100', '1')"),
           {sale, QStringLiteral("Товар %1").arg(k)});
  // Each pass adds one document with one product and one payment of 250, so the two payments
  // together make up the sale's 500.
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
  // The 200 values go round collections 1 to 20, ten to each: value 0 goes to 1, value 19 to 20,
  // value 20 to 1 again. Each file is filled by this same loop, so their collections agree.
  for (int v = 0; v < 200; ++v)
    c.Exec(QStringLiteral("INSERT INTO CollectionValue (f_Collection, f_Value) VALUES (@0, @1)"),
           {1 + v % 20, QStringLiteral("Значение %1").arg(v)});
}

// The second workstation: saves a payment of one sale every 50 ms until the
// stop file appears; prints "SAVES <count> <failed> <longest ms>".
int payer(const QString& path, const QString& stopFile) {
  TConnection c(path);
  c.Open();
  const TSession s = Bench::Administrator();
  // Every payment goes to this one sale, the one with the lowest id.
  const qint64 sale = c.Scalar(QStringLiteral("SELECT min(f_Id) FROM Sales")).toLongLong();
  int count = 0, failed = 0;
  double longest = 0;
  // The parent waits for this line before it starts the merge. Output to a pipe is buffered, so
  // without the flush the line could stay here while the parent waits.
  std::printf("READY\n");
  std::fflush(stdout);
  // The stop file is looked for between saves only, so a save under way is finished and counted
  // before the loop ends.
  while (!QFile::exists(stopFile)) {
    SalePays::TPayInput in;
    in.Date = QStringLiteral("17.12.2026");
    in.Method = QStringLiteral("Наличные");
    in.Summ = 100 + count % 50;
    in.Note = QStringLiteral("Оплата %1").arg(count);
    // The clock starts once the input is ready, so it covers the save alone.
    QElapsedTimer t;
    t.start();
    try {
      const SalePays::TSaveResult r = SalePays::SavePay(c, s, sale, 0, QStringLiteral("1"), in);
      if (!r.Saved) ++failed;
    } catch (const TAppError& e) {
      // A save that throws counts as failed just like one that returns without Saved; the loop
      // goes on with the next payment.
      ++failed;
      std::fprintf(stderr, "payment save failed: %s\n", qPrintable(e.Text()));
    }
    // Failed saves are measured too, so a long wait that ends in an error still shows in the
    // longest time. The pause below is outside the measurement.
    longest = std::max(longest, t.nsecsElapsed() / 1e6);
    ++count;
    QThread::msleep(50);
  }
  // The parent splits this line at the spaces and reads the fields by position, so their order and
  // number must match mergeWithPayer.
  std::printf("SAVES %d %d %.3f\n", count, failed, longest);
  return 0;
}

// One run of the merge of 25,000 clients with the payer at work beside it.
int mergeWithPayer(const QString& copyOf, const QString& source, int scale) {
  // The merge and the payments change only this copy, so the filled file stays the same for the
  // next run.
  QTemporaryDir dir;
  const QString target = dir.filePath(QStringLiteral("run.ovdb"));
  QFile::copy(copyOf, target);
  const QString stopFile = dir.filePath(QStringLiteral("stop"));
  QProcess other;
  // Errors of the payer go straight to this process's error output, while its standard output
  // stays readable here for READY and SAVES.
  other.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  other.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--payer"), target, stopFile});
  // Up to 30 seconds are given for READY. Once it is there, the payer has opened the file and
  // found its sale, so its saves run from the start of the merge. Reading the line also takes it
  // out of the output parsed below.
  if (!other.waitForReadyRead(30000) || !other.readLine().startsWith("READY")) {
    std::printf("the second process did not start\n");
    return 1;
  }
  TConnection db(target);
  db.Open();
  const TSession admin = Bench::Administrator();
  QElapsedTimer clock;
  clock.start();
  const auto result = Synchronisation::Run(db, admin, source);
  const qint64 total = clock.elapsed();
  // Opening for writing creates the empty file that ends the payer's loop. This comes after the
  // merge time is read, so the payer's last save and its exit are not counted in it.
  QFile(stopFile).open(QIODevice::WriteOnly);
  other.waitForFinished(60000);
  // The payer prints its totals just before it ends, so the output is read after the wait. "SAVES
  // 120 0 35.250" gives 120 saves, none failed, and a longest wait of 35.25 ms.
  const QList<QByteArray> f = other.readAllStandardOutput().trimmed().split(' ');
  if (!result.Ok || f.size() < 4 || f[0] != "SAVES") {
    std::printf("merge or payments failed: %s\n", qPrintable(result.Message));
    return 1;
  }
  const int saves = f[1].toInt();
  const int failed = f[2].toInt();
  std::printf("%d clients merged in %.1f s beside %d payment saves of another process, %d failed\n",
              result.ClientsDone, total / 1000.0, saves, failed);
  // The count includes failed saves, so 200 saves with 1 failed give 99.5 percent. With no saves
  // at all the figure is 0, which avoids a division by zero and misses the goal of 100.
  Bench::Emit(QStringLiteral("payment saves of another process that succeed during a merge of %1 clients").arg(25000 * scale),
              saves > 0 ? 100.0 * (saves - failed) / saves : 0, 100, QStringLiteral("%"), false);
  // The payer reports milliseconds; the goal is in seconds.
  Bench::Emit(QStringLiteral("longest wait of another process's payment save during that merge"), f[3].toDouble() / 1000.0, 1,
              QStringLiteral("s"));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  // The payer is started with this same executable, so its arguments are recognised before the
  // bench's own are read. The check of argc makes sure both paths are there.
  if (argc > 3 && std::strcmp(argv[1], "--payer") == 0)
    return payer(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
  QTemporaryDir dir;
  const QStringList args = Bench::ChildArgs(argc, argv);
  if (!Bench::IsChild(argc, argv)) {
    // Text that is not a number converts to 0 and is raised to 1, like zero and negative values.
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
      // Steps of 20 hit just those clients of the main file that were given rows: i = 1 gives
      // 1020, the main file's client 20. The last one at scale 1 is 100980, within the main file's
      // 1000 to 100999.
      for (qint64 i = 0; i < 5000LL * scale; ++i) addClient(c, 1000 + i * 20, QStringLiteral("2024-06-01 00:00:00"), true);
      // Numbers from 5,000,000 lie above those of the main file, which ends at 1,000,999 at scale
      // 10, so these clients are new there.
      for (qint64 i = 0; i < 5000LL * scale; ++i) addClient(c, 5000000 + i, QStringLiteral("2024-06-01 00:00:00"), true);
      t.Commit();
    }
    // 25,000 clients for the merge beside another workstation: 12,500 changed there, 12,500 new.
    const QString source25 = dir.filePath(QStringLiteral("other25.ovdb"));
    {
      DatabaseFactory::CreateDatabase(source25, QStringLiteral("admin"));
      TConnection c(source25);
      c.Open();
      TTransaction t(c);
      fillValues(c);
      // Steps of 8 spread 12,500 clients over the same range, up to 100992. Every fifth of them (a
      // multiple of 40) has contacts and sales in the main file; the others are bare client rows
      // there.
      for (qint64 i = 0; i < 12500LL * scale; ++i) addClient(c, 1000 + i * 8, QStringLiteral("2024-06-01 00:00:00"), true);
      for (qint64 i = 0; i < 12500LL * scale; ++i) addClient(c, 6000000 + i, QStringLiteral("2024-06-01 00:00:00"), true);
      t.Commit();
    }
    bool failed = false;
    // Two kinds of child are run: one whose first argument is the target path, for the plain
    // merge, and one marked "beside", which is told apart by that word and has its other arguments
    // one place further on.
    const Bench::TFigures figures =
        Bench::RunChildren({{target, source, QString::number(scale)},
                            {QStringLiteral("beside"), target, source25, QString::number(scale)}},
                           Bench::Runs(3), &failed);
    std::printf("\nfigures of %d fresh processes (wall time; the first open in each):\n", Bench::Runs(3));
    return Bench::Report(figures, failed);
  }
  if (args.value(0) == QLatin1String("beside")) return mergeWithPayer(args.value(1), args.value(2), args.value(3).toInt());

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
  // Each move of the bar closes the stretch since the one before. Moves at 300, 1100 and 1500 ms
  // with the end at 1700 give stretches of 300, 800, 400 and 200, so the longest is 800.
  const auto moved = [&] {
    const qint64 now = clock.elapsed();
    longest = qMax(longest, now - last);
    last = now;
  };
  // The start of a stage counts as a move just as a step does; its arguments are not needed.
  progress.Start = [&](int, const QString&) { moved(); };
  progress.Step = moved;
  // The clock has to run before the merge, because the callbacks read it. With last at 0, the wait
  // before the first move is measured too.
  clock.start();
  const auto result = Synchronisation::Run(db, admin, source, progress);
  const qint64 total = clock.elapsed();
  // One more call closes the stretch from the last move to the end of the merge, which would
  // otherwise be left out.
  moved();
  if (!result.Ok) {
    std::printf("merge failed: %s\n", qPrintable(result.Message));
    return 1;
  }
  std::printf("clients copied: %d of %d\n", result.ClientsCopied, result.ClientsTotal);
  // The goal grows with the scale, while the one for the progress bar below stays at 1 second
  // whatever the size.
  Bench::Emit(QStringLiteral("merge of %1 clients (half new, half changed) into %2")
                  .arg(10000 * scale)
                  .arg(100000 * scale),
              total / 1000.0, 10.0 * scale, QStringLiteral("s"));
  Bench::Emit(QStringLiteral("longest wait between two moves of the progress bar"), longest / 1000.0, 1,
              QStringLiteral("s"));
  return 0;
}
