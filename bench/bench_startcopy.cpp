// Start-up with a 1 GB database against a `cp` of the same file, side by side
// in one run (each start and each cp a fresh process, taken in turn), and how
// long a writer on another connection waits while the start copy is made.
// A start is the program's own start-up sequence, timed from the launch of
// its process to its login window on screen (the bench runs a copy of itself
// from the program folder of the tree, as the program runs from its bin/).
// The first start on the new file (no start copy yet, the schema brought up
// to date) is a figure of its own. Goals: every start within 1.5x of cp (the
// median of the runs and the first start), none over 3x; a writer waits at
// most 1 s for the file.
// The 1 GB database is made in a temporary folder under /tmp and removed at the end.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QLocale>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>

#include "BenchSupport.h"
#include "DatabaseCopy.h"
#include "DatabaseFactory.h"
#include "Errors.h"
#include "ProgramFolder.h"
#include "TApplication.h"
#include "TConnection.h"
#include "TOrvanta.h"
#include "TPrompter.h"
#include "TenterForm.h"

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

// A start of the program: from the launch of the process to the moment its
// login window is shown (ms); negative when it never was.
double launchToLogin(const QString& program) {
  QElapsedTimer t;
  t.start();
  QProcess p;
  p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  p.start(program, {QStringLiteral("--launch")});
  double seen = -1;
  QByteArray out;
  while (seen < 0 && p.waitForReadyRead(-1)) {
    out += p.readAllStandardOutput();
    if (out.contains("LOGIN\n")) seen = t.nsecsElapsed() / 1e6;
  }
  p.waitForFinished(-1);
  if (seen < 0 || p.exitStatus() != QProcess::NormalExit)
    std::fprintf(stderr, "the program's start failed (%d)\n", p.exitCode());
  return seen;
}

// In the launched program: the first show of the login window is told to the
// bench, and the window is then left unanswered, which ends the program.
class TLoginSeen : public QObject {
public:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show && !m_seen) {
      if (auto* login = dynamic_cast<TenterForm*>(watched)) {
        m_seen = true;
        std::printf("LOGIN\n");
        std::fflush(stdout);
        QTimer::singleShot(0, login, [login] { login->reject(); });
      }
    }
    return false;
  }

private:
  bool m_seen = false;
};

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
  if (argc > 1 && QByteArray(argv[1]) == "--launch") {
    // The program's start-up, as its main() runs it, from the program folder.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    TApplication app(argc, argv);
    TPrintingPrompter prompter;
    TPrompter::SetInstance(&prompter);
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    TApplication::LoadTranslations();
    QDir::setCurrent(QCoreApplication::applicationDirPath());
    TLoginSeen seen;
    app.installEventFilter(&seen);
    TOrvanta program;
    return program.Run(app);
  }
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments().mid(1);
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
  qputenv("XDG_CONFIG_HOME", dir.filePath(QStringLiteral("config")).toUtf8());
  const QString database = dir.filePath(QStringLiteral("data/TessalyDataBase.ovdb"));
  std::printf("making a database of about %d MB in %s ...\n", megabytes, qPrintable(dir.path()));
  std::fflush(stdout);
  fill(database, megabytes);
  const QString bin = makeTree(dir.path(), database);
  // The program runs from its bin/ folder: a copy of this bench stands in for it there.
  const QString self = QCoreApplication::applicationFilePath();
  const QString program = bin + QStringLiteral("/") + QFileInfo(self).fileName();
  if (!QFile::copy(self, program)) {
    std::printf("could not place the program in %s\n", qPrintable(bin));
    return 1;
  }
  const double size = QFileInfo(database).size() / 1048576.0;
  const QString cpTarget = dir.filePath(QStringLiteral("data/cp-copy"));

  // The first start on the new file: no start copy yet, the schema brought up to date.
  const double first = launchToLogin(program);
  QVector<double> starts, cps, ratios, copies, waits;
  bool failed = first < 0;
  for (int r = 0; r < runs; ++r) {
    starts.push_back(launchToLogin(program));
    failed = failed || starts.back() < 0;
    cps.push_back(runProcess(QStringLiteral("cp"), {database, cpTarget}));
    ratios.push_back(starts.back() / cps.back());
    copies.push_back(runProcess(self, {QStringLiteral("--copy"), database, dir.filePath(QStringLiteral("data/copy"))}));
  }
  for (int r = 0; r < runs; ++r) waits.push_back(writerWait(database, dir.filePath(QStringLiteral("data/copy"))));

  std::printf("database %.0f MB; %d runs, each a fresh process, start and cp taken in turn\n", size, runs);
  Bench::TVerdicts verdicts;
  Bench::TVerdicts::Info(QStringLiteral("cp of the file"), cps);
  Bench::TVerdicts::Info(QStringLiteral("start-up, launch to the login window (start copy included)"), starts);
  Bench::TVerdicts::Info(QStringLiteral("the copy alone"), copies);
  verdicts.Report(QStringLiteral("start-up / cp, run by run"), ratios, 1.5, QStringLiteral("x"));
  verdicts.ReportOne(QStringLiteral("slowest start-up / cp"), Bench::Maximum(ratios), 3, QStringLiteral("x"));
  verdicts.ReportOne(QStringLiteral("first start-up on the new file / median cp"), first / Bench::Median(cps), 1.5,
                     QStringLiteral("x"));
  verdicts.Report(QStringLiteral("longest wait of a writer during the copy"), waits, 1000);
  return failed ? 1 : verdicts.ExitCode();
}
