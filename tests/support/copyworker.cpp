// Makes one live copy of a database in a process of its own, as another
// workstation's start does:
//   copyworker <database> <target> [--hold] [--limit <bytes>]
// --hold: once the first chunk is read (its partial file exists) it prints
// "held" and goes on when a line comes on its input. --limit: the process may
// write no file beyond that many bytes (the disk fills up in the middle of the
// copy; the write then fails instead of the process being killed).
// Prints "copied", or the error's text; exits with 0 only when the copy was made.
#include <signal.h>
#include <sys/resource.h>

#include <QCoreApplication>
#include <QStringList>
#include <cstdio>
#include <exception>

#include "DatabaseCopy.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments().mid(1);
  if (args.size() < 2) return 2;
  const bool hold = args.contains(QStringLiteral("--hold"));
  const int limitAt = int(args.indexOf(QStringLiteral("--limit")));
  if (limitAt >= 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    const rlim_t limit = rlim_t(args.value(limitAt + 1).toLongLong());
    const rlimit bound{limit, limit};
    if (::setrlimit(RLIMIT_FSIZE, &bound) != 0) return 2;
  }
  bool held = false;
  try {
    DatabaseCopy::CopyLive(args[0], args[1], 15000, {}, [&](const char*, qint64, qint64) {
      if (!hold || held) return;
      held = true;
      std::fputs("held\n", stdout);
      std::fflush(stdout);
      char line[16];
      if (!std::fgets(line, sizeof line, stdin)) return;
    });
  } catch (const std::exception& e) {
    std::printf("%s\n", e.what());
    return 1;
  }
  std::puts("copied");
  return 0;
}
