// Test helper: a second workstation. Inserts rows into HistoryJournal of the
// database given as the first argument, one short write transaction per row;
// with "exec" and a statement as the next arguments it runs that statement.
#include <QCoreApplication>
#include <cstdio>

#include "Errors.h"
#include "TConnection.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc < 3) return 2;
  const QString path = QString::fromLocal8Bit(argv[1]);
  const int rows = QByteArray(argv[2]).toInt();
  const bool hold = argc > 3 && QByteArray(argv[3]) == "hold";
  try {
    TConnection c(path);
    c.Open();
    if (argc > 3 && QByteArray(argv[2]) == "exec") {
      c.Exec(QString::fromUtf8(argv[3]));
      return 0;
    }
    if (hold) {
      // Holds a write transaction open until standard input closes.
      c.Exec(QStringLiteral("BEGIN IMMEDIATE"));
      for (int i = 0; i < rows; ++i)
        c.Exec(QStringLiteral("INSERT INTO HistoryJournal (f_type, f_Text) VALUES ('held', @0)"), {i});
      std::printf("holding\n");
      std::fflush(stdout);
      char buf[16];
      while (std::fread(buf, 1, sizeof buf, stdin) > 0) {
      }
      c.Exec(QStringLiteral("ROLLBACK"));
      return 0;
    }
    for (int i = 0; i < rows; ++i) {
      TTransaction t(c);
      c.Exec(QStringLiteral("INSERT INTO HistoryJournal (f_type, f_Text) VALUES ('second', @0)"), {i});
      t.Commit();
    }
  } catch (const TAppError& e) {
    std::fprintf(stderr, "%s\n", qPrintable(e.Text()));
    return 1;
  }
  return 0;
}
