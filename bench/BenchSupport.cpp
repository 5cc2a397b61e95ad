/*
 * Runs a bench as repeated child processes of its own executable and turns their printed figures
 * into medians and verdicts. RunChildren starts each child with a marker argument; the child
 * recognises it through IsChild, times its steps and prints each with Emit as a tab-separated
 * line. RunChildren reads those lines back, grouped by their text, and Report passes them to
 * TVerdicts, which decides the exit code. Emit and RunChildren must therefore agree on the layout
 * of a line. FillClients stands apart from this path and fills a database with test rows.
 */
#include "BenchSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <algorithm>
#include <cstdio>

#include "TConnection.h"
#include "TSession.h"

namespace Bench {

namespace {
const char kChildMarker[] = "--bench-child";
// A child's output line that starts with this word is read as a figure and not passed on.
const char kFigure[] = "@figure";
}  // namespace

// Made on the first call and kept until the process ends; assigning to it changes what every
// holder of the reference sees.
TSession& Session() {
  static TSession session;
  return session;
}

TSession Administrator() {
  TSession s;
  s.LoggedIn = true;
  s.UserId = 1;
  s.UserAccess = kRoleAdmin;
  return s;
}

int Runs(int fallback) {
  bool ok = false;
  const int env = qEnvironmentVariableIntValue("BENCH_RUNS", &ok);
  // An unset, non-numeric or non-positive BENCH_RUNS gives the fallback. The floor of 3 holds for
  // both, so BENCH_RUNS=1 still makes 3 runs.
  return std::max(3, ok && env > 0 ? env : fallback);
}

bool IsChild(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (qstrcmp(argv[i], kChildMarker) == 0) return true;
  return false;
}

QStringList ChildArgs(int argc, char** argv) {
  QStringList out;
  for (int i = 1; i < argc; ++i)
    if (qstrcmp(argv[i], kChildMarker) != 0) out << QString::fromLocal8Bit(argv[i]);
  return out;
}

void Emit(const QString& what, double value, double goal, const QString& unit, bool atMost) {
  // Six fields parted by tabs: a tab or line break inside what or unit would make RunChildren drop
  // the line.
  std::printf("%s\t%s\t%.6f\t%.6f\t%s\t%d\n", kFigure, qPrintable(what), value, goal, qPrintable(unit), atMost ? 1 : 0);
  // Flushed at once, so a child that crashes later has still handed over this figure.
  std::fflush(stdout);
}

double Measure(const QString& what, double goal, const std::function<void()>& job) {
  const double ms = TimeMs(job);
  Emit(what, ms, goal);
  return ms;
}

TFigures RunChildren(const QList<QStringList>& argSets, int runs, bool* failed) {
  TFigures figures;
  // With the runs as the outer loop the argument sets take turns (A, B, A, B), so a slow spell of
  // the machine is less likely to hit one set alone.
  for (int r = 0; r < runs; ++r)
    for (const QStringList& args : argSets) {
      QProcess child;
      child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
      child.start(QCoreApplication::applicationFilePath(), QStringList(args) << QString::fromLatin1(kChildMarker));
      child.waitForFinished(-1);
      // A failed run does not end the bench, and what it printed before failing is still collected
      // below. The flag is only ever raised here, so the caller must start it at false.
      if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0) {
        std::fprintf(stderr, "run %d of %d (%s) failed (exit %d)\n", r + 1, runs, qPrintable(args.join(QLatin1Char(' '))),
                     child.exitCode());
        if (failed) *failed = true;
      }
      for (const QByteArray& line : child.readAllStandardOutput().split('\n')) {
        if (line.startsWith(kFigure)) {
          const QList<QByteArray> parts = line.split('\t');
          if (parts.size() != 6) continue;
          const QString what = QString::fromUtf8(parts[1]);
          // The text is the key: a row count inside it that differs between runs would split one
          // figure into two.
          auto it = std::find_if(figures.begin(), figures.end(), [&](const TFigure& f) { return f.What == what; });
          if (it == figures.end()) {
            figures.append({what, parts[3].toDouble(), QString::fromUtf8(parts[4]), parts[5] == "1", {}});
            // append may have moved the array, so the iterator is taken anew.
            it = figures.end() - 1;
          }
          it->Values << parts[2].toDouble();
        } else if (r == 0 && !line.isEmpty()) {
          std::printf("%s\n", line.constData());
        }
      }
      std::fflush(stdout);
    }
  return figures;
}

int Report(const TFigures& figures, bool failed) {
  TVerdicts verdicts;
  for (const TFigure& f : figures) {
    if (f.Goal > 0) verdicts.Report(f.What, f.Values, f.Goal, f.Unit, f.AtMost);
    else TVerdicts::Info(f.What, f.Values, f.Unit);
  }
  // A failed child outranks the verdicts: 2 even when every goal is met, else 1 for a missed goal.
  return failed ? 2 : verdicts.ExitCode();
}

int RunAndReport(const QStringList& args, int runs) {
  bool failed = false;
  const TFigures figures = RunChildren({args}, runs, &failed);
  std::printf("\nfigures of %d fresh processes (wall time; the first open in each):\n", runs);
  return Report(figures, failed);
}

double TimeMs(const std::function<void()>& job) {
  QElapsedTimer t;
  t.start();
  job();
  return t.nsecsElapsed() / 1e6;
}

// Takes a copy because it sorts. An even count averages the middle two: 1, 2, 3, 10 gives 2.5.
double Median(QVector<double> v) {
  if (v.isEmpty()) return 0;
  std::sort(v.begin(), v.end());
  const qsizetype n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

double Minimum(const QVector<double>& v) { return v.isEmpty() ? 0 : *std::min_element(v.begin(), v.end()); }
double Maximum(const QVector<double>& v) { return v.isEmpty() ? 0 : *std::max_element(v.begin(), v.end()); }

namespace {
QString number(double v, const QString& unit) {
  if (unit == QLatin1String("x")) return QString::number(v, 'f', 2);
  // About three significant digits: 3.14159 gives 3.14, 42.37 gives 42.4, 512.6 gives 513.
  return QString::number(v, 'f', v < 10 ? 2 : v < 100 ? 1 : 0);
}
QString spread(const QVector<double>& values, const QString& unit) {
  if (values.isEmpty()) return QStringLiteral("no figure");
  QString text = QStringLiteral("median %1 %2").arg(number(Median(values), unit), unit);
  if (values.size() > 1)
    text += QStringLiteral(" (min %1, max %2; %3 fresh runs)")
                .arg(number(Minimum(values), unit), number(Maximum(values), unit))
                .arg(values.size());
  else
    text += QStringLiteral(" (one fresh run)");
  return text;
}
}  // namespace

bool TVerdicts::Report(const QString& what, const QVector<double>& values, double goal, const QString& unit,
                       bool atMost) {
  const double m = Median(values);
  // The median of no values is 0, which would pass an at-most goal, hence the check for empty. The
  // comparison uses the unrounded median: 500.4 prints as 500 and still misses a goal of 500.
  const bool met = !values.isEmpty() && (atMost ? m <= goal : m >= goal);
  m_allMet = m_allMet && met;
  std::printf("%s: %s, goal %s %s %s: %s\n", qPrintable(what), qPrintable(spread(values, unit)), atMost ? "<=" : ">=",
              qPrintable(number(goal, unit)), qPrintable(unit), met ? "met" : "missed");
  std::fflush(stdout);
  return met;
}

void TVerdicts::Info(const QString& what, const QVector<double>& values, const QString& unit) {
  std::printf("%s: %s\n", qPrintable(what), qPrintable(spread(values, unit)));
  std::fflush(stdout);
}

// Must stay the same formula as in FillClients' statement; with the defaults, i = 3 gives 1021.
qint64 ClientNumber(const TClients& how, int i) { return how.FirstNumber + qint64(i) * how.Step; }

void FillClients(TConnection& c, const TClients& how) {
  // 1826 days are the years 2021 to 2025. 7919 shares no factor with 1826, so each day comes up
  // once before one repeats; i = 1 falls on day 615, 2022-09-08.
  const QString created = how.CreateDate.isEmpty()
                              ? QStringLiteral("strftime('%Y-%m-%d 00:00:00', '2021-01-01', '+' || (i * 7919 % 1826) || ' days')")
                              : QStringLiteral("@3");
  const QString folder = how.Folders > 0 ? QStringLiteral("1 + i % %1").arg(how.Folders) : QStringLiteral("0");
  // The parts are joined with + because arg would take the %08 of the printf format for a place
  // marker. An empty owner is stored as NULL.
  c.Exec(QStringLiteral("INSERT INTO Clients (f_InternalId, f_Name, f_ShortName, f_INN, f_Phone, f_EMail, "
                        "f_UrFullAddress, f_createDate, f_folder, f_vladelec) "
                        "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i + 1 < @0) "
                        "SELECT @1 + i * @2, 'ООО «Клиент ' || i || '»', 'Клиент ' || i, "
                        "printf('77%08d', i), '+7 495 000-' || (i % 10000), 'client' || i || '@example.ru', "
                        "'г. Москва, ул. Тверская, д. ' || (i % 200) || ', офис ' || (i % 50), ") +
             created + QStringLiteral(", ") + folder + QStringLiteral(", NULLIF(@4, '') FROM n"),
         {how.Count, how.FirstNumber, how.Step, how.CreateDate, how.Owner});
}

}  // namespace Bench
