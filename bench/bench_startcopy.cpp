// Start-up with a 1 GB database against a `cp` of the same file, side by side
// in one run (each start and each cp a fresh process, taken in turn), and how
// long a writer on another connection waits while the start copy is made.
// Goals: start-up within 1.5x of cp; a writer waits at most the copy itself.
// The 1 GB database is made in a temporary folder under /tmp and removed at the end.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>

#include "BenchSupport.h"
#include "DatabaseCopy.h"
#include "DatabaseFactory.h"
#include "Errors.h"
#include "ProgramFolder.h"
#include "TConnection.h"
#include "TPrompter.h"
#include "Tdata.h"

namespace {

// Start-up without anyone to answer: every message is printed.
class TPrintingPrompter : public TPrompter {
public:
  void Info(const QString& text) override { say(text); }
  void Warning(const QString& text) override { say(text); }
  void Error(const QString& text) override { say(text); }
  bool AskYesNo(const QString& text, const QString& = {}) override { say(text); return false; }
  bool AskOkCancel(const QString& text) override { say(text); return false; }
  int AskYesNoCancel(const QString& text) override { say(text); return 0; }
  bool InputQuery(const QString&, const QString& prompt, QString&) override { say(prompt); return false; }
  QString OpenFileName(const QString&, const QString&, const QString&) override { return {}; }
  QString SaveFileName(const QString&, const QString&, const QString&) override { return {}; }
  QString ExistingDirectory(const QString&, const QString&) override { return {}; }

private:
  static void say(const QString& text) { std::fprintf(stderr, "prompter: %s\n", qPrintable(text)); }
};

// A database of the program grown to about `megabytes` with journal rows.
void fill(const QString& path, int megabytes) {
  DatabaseFactory::CreateDatabase(path, QStringLiteral("admin"));
  TConnection c(path);
  c.Open();
  c.Exec(QStringLiteral("PRAGMA cache_size = -65536"));
  const int rows = megabytes * 1000;
  TTransaction t(c);
  c.Exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < @0) "
                        "INSERT INTO HistoryJournal (f_type, f_Text) SELECT 'fill', hex(randomblob(480)) FROM n"),
         {rows});
  t.Commit();
}

// The program folder of a start: system.dll naming the database, the schema
// file and the print databases beside the database.
QString makeTree(const QString& root, const QString& database) {
  QDir(root).mkpath(QStringLiteral("bin"));
  const QString bin = root + QStringLiteral("/bin");
  ProgramFolder::WritePathFile(bin, database);
  const QString folder = QFileInfo(database).absolutePath();
  DatabaseFactory::CreateSchemeFile(database + QStringLiteral(".scheme"));
  DatabaseFactory::CreateSalesPrint(folder + QStringLiteral("/sales.print"));
  DatabaseFactory::CreateDataPrint(folder + QStringLiteral("/data.print"));
  return bin;
}

double runProcess(const QString& program, const QStringList& args) {
  QElapsedTimer t;
  t.start();
  QProcess p;
  p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  p.start(program, args);
  p.waitForFinished(-1);
  const double elapsed = t.nsecsElapsed() / 1e6;
  if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
    std::fprintf(stderr, "%s failed (%d)\n", qPrintable(program), p.exitCode());
  return elapsed;
}

// The longest wait of a writer committing one row at a time on its own
// connection while a copy runs in another process.
double writerWait(const QString& database, const QString& target) {
  TConnection c(database);
  c.Open();
  QProcess copy;
  copy.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  copy.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--copy"), database, target});
  copy.waitForStarted();
  double longest = 0;
  int writes = 0;
  while (copy.state() != QProcess::NotRunning) {
    QElapsedTimer t;
    t.start();
    try {
      TTransaction w(c);
      c.Exec(QStringLiteral("INSERT INTO HistoryJournal (f_type, f_Text) VALUES ('writer', @0)"), {writes++});
      w.Commit();
    } catch (const TDbError&) {
      // Still busy after the connection's whole timeout: that wait counts.
    }
    longest = std::max(longest, t.nsecsElapsed() / 1e6);
    copy.waitForFinished(5);
  }
  c.Exec(QStringLiteral("DELETE FROM HistoryJournal WHERE f_type = 'writer'"));
  return longest;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments().mid(1);
  if (args.value(0) == QLatin1String("--start")) {
    TPrintingPrompter prompter;
    TPrompter::SetInstance(&prompter);
    Tdata d(args.value(1));
    d.DataModuleCreate();
    return d.StartFailed ? 1 : 0;
  }
  if (args.value(0) == QLatin1String("--copy")) {
    try {
      DatabaseCopy::CopyLive(args.value(1), args.value(2), 15000);
    } catch (const TAppError& e) {
      std::fprintf(stderr, "%s\n", qPrintable(e.Text()));
      return 1;
    }
    return 0;
  }
  const int megabytes = args.size() > 0 ? args[0].toInt() : 1024;
  const int runs = std::max(3, args.size() > 1 ? args[1].toInt() : 5);
  QTemporaryDir dir(QStringLiteral("/tmp/bench_startcopy-XXXXXX"));
  QDir(dir.path()).mkpath(QStringLiteral("data"));
  const QString database = dir.filePath(QStringLiteral("data/TessalyDataBase.ovdb"));
  std::printf("making a database of about %d MB in %s ...\n", megabytes, qPrintable(dir.path()));
  std::fflush(stdout);
  fill(database, megabytes);
  const QString bin = makeTree(dir.path(), database);
  const double size = QFileInfo(database).size() / 1048576.0;
  const QString cpTarget = dir.filePath(QStringLiteral("data/cp-copy"));
  const QString self = QCoreApplication::applicationFilePath();

  // A first start brings the database up to the schema file; not counted.
  runProcess(self, {QStringLiteral("--start"), bin});
  QVector<double> starts, cps, ratios, copies, waits;
  for (int r = 0; r < runs; ++r) {
    starts.push_back(runProcess(self, {QStringLiteral("--start"), bin}));
    cps.push_back(runProcess(QStringLiteral("cp"), {database, cpTarget}));
    ratios.push_back(starts.back() / cps.back());
    copies.push_back(runProcess(self, {QStringLiteral("--copy"), database, dir.filePath(QStringLiteral("data/copy"))}));
  }
  for (int r = 0; r < runs; ++r) waits.push_back(writerWait(database, dir.filePath(QStringLiteral("data/copy"))));

  std::printf("database %.0f MB; %d runs, each a fresh process, start and cp taken in turn\n", size, runs);
  Bench::TVerdicts verdicts;
  Bench::TVerdicts::Info(QStringLiteral("cp of the file"), cps);
  Bench::TVerdicts::Info(QStringLiteral("start-up (start copy included)"), starts);
  Bench::TVerdicts::Info(QStringLiteral("the copy alone"), copies);
  verdicts.Report(QStringLiteral("start-up / cp, run by run"), ratios, 1.5, QStringLiteral("x"));
  verdicts.Report(QStringLiteral("longest wait of a writer during the copy (goal: the copy's median)"), waits,
                  Bench::Median(copies));
  return verdicts.ExitCode();
}
