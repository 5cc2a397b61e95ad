#pragma once
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>

class TConnection;
struct TSession;

// What every bench shares: the measured steps run in fresh processes (the
// bench runs itself as a child, once per run, so each figure is a first open
// with cold caches of the program and warm ones of the file system, as a user
// meets it), wall time, and one way of printing a goal, the median of the runs
// with their minimum and maximum, and whether the goal is met.
namespace Bench {

// The session a bench logs in and hands to the windows it times.
TSession& Session();
// A logged-in administrator's session (user 1).
TSession Administrator();

// The number of fresh runs: BENCH_RUNS, else `fallback` (at least 3).
int Runs(int fallback = 5);

// Whether this process is a child started by RunChildren; ChildArgs gives the
// arguments the parent passed (without the marker and the program name).
bool IsChild(int argc, char** argv);
QStringList ChildArgs(int argc, char** argv);

// In a child: hands one figure of this run to the parent, with its goal (a
// goal of 0 or less: a figure for context, printed without a verdict).
void Emit(const QString& what, double value, double goal, const QString& unit = QStringLiteral("ms"),
          bool atMost = true);
// In a child: times job once (wall time, ms) and emits it; returns the time.
double Measure(const QString& what, double goal, const std::function<void()>& job);

// Runs this executable `runs` times in turn, each a fresh process given args
// (and the child marker), and prints every figure the children emitted, in
// the order they first came: goal, median, min, max, met or missed. Lines a
// child prints are passed on for the first run only (they repeat). Returns the
// exit code of the bench: 0 when every goal is met.
int RunAndReport(const QStringList& args, int runs);

// The figures of runs by their text, in the order they first came.
struct TFigure {
  QString What;
  double Goal = 0;
  QString Unit;
  bool AtMost = true;
  QVector<double> Values;
};
using TFigures = QVector<TFigure>;
// Runs this executable `runs` times over every set of arguments in turn (each
// a fresh process) and collects what the children emitted; failed is set when
// a child failed.
TFigures RunChildren(const QList<QStringList>& argSets, int runs, bool* failed = nullptr);
// Prints every figure with its verdict; the exit code as RunAndReport's.
int Report(const TFigures& figures, bool failed = false);

// Wall time of a job in milliseconds.
double TimeMs(const std::function<void()>& job);

double Median(QVector<double> values);
double Minimum(const QVector<double>& values);
double Maximum(const QVector<double>& values);

// Collects the verdicts of one bench; its exit code is 0 when every goal is met.
class TVerdicts {
public:
  // Prints "what: median M unit (min A, max B; N fresh runs), goal <= G unit: met|missed".
  // atMost: the figure must not exceed the goal (else: must reach it).
  bool Report(const QString& what, const QVector<double>& values, double goal, const QString& unit = QStringLiteral("ms"),
              bool atMost = true);
  // The same for a figure measured once (a bench that is itself a fresh process).
  bool ReportOne(const QString& what, double value, double goal, const QString& unit = QStringLiteral("ms"),
                 bool atMost = true) {
    return Report(what, {value}, goal, unit, atMost);
  }
  // A figure printed without a goal of its own (for context).
  static void Info(const QString& what, const QVector<double>& values, const QString& unit = QStringLiteral("ms"));
  int ExitCode() const { return m_allMet ? 0 : 1; }

private:
  bool m_allMet = true;
};

// Clients of the benches: Count rows numbered FirstNumber + i * Step, named
// "ООО «Клиент i»" (short "Клиент i"), with an INN, a phone, an e-mail and an
// address; created on CreateDate, or spread over five years from 2021 when it
// is empty; in folder 1 + i % Folders when Folders > 0. One statement, in the
// caller's transaction if there is one.
struct TClients {
  int Count = 100000;
  qint64 FirstNumber = 1000;
  qint64 Step = 7;
  QString CreateDate = QStringLiteral("2024-01-01 00:00:00");
  int Folders = 0;
  QString Owner;  // f_vladelec when not empty
};
qint64 ClientNumber(const TClients& how, int i);
void FillClients(TConnection& c, const TClients& how = {});

}  // namespace Bench
