// Opening and walking 100,000 clients through TSmartQuery, reading one field
// of each row, against the same statement through the plain SQLite API.
#include <sqlite3.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>

#include "DatabaseFactory.h"
#include "TConnection.h"
#include "TSmartQuery.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const int rows = argc > 1 ? atoi(argv[1]) : 100000;
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("bench.ovdb"));
  DatabaseFactory::CreateDatabase(path, QStringLiteral("admin"));
  TConnection c(path);
  c.Open();
  {
    TTransaction t(c);
    for (int i = 0; i < rows; ++i)
      c.Exec(QStringLiteral("INSERT INTO Clients (f_InternalId, f_Name, f_ShortName, f_INN, f_Phone, f_EMail, "
                            "f_UrFullAddress, f_createDate, f_folder) VALUES (@0, @1, @2, @3, @4, @5, @6, @7, @8)"),
             {i + 1, QStringLiteral("ООО «Клиент номер %1»").arg(i), QStringLiteral("Клиент %1").arg(i),
              QString::number(7700000000LL + i), QStringLiteral("+7 495 000-%1").arg(i % 10000),
              QStringLiteral("client%1@example.ru").arg(i),
              QStringLiteral("г. Москва, ул. Тверская, д. %1, офис %2").arg(i % 200).arg(i % 50),
              QStringLiteral("2024-01-01 00:00:00"), i % 20});
    t.Commit();
  }
  const QString sql = QStringLiteral("SELECT * FROM Clients");
  const int runs = 5;
  double bestPlain = 1e9, bestSmart = 1e9;
  qint64 checkPlain = 0, checkSmart = 0;
  for (int r = 0; r < runs; ++r) {
    QElapsedTimer t;
    t.start();
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(c.Handle(), "SELECT * FROM Clients", -1, &stmt, nullptr);
    const int col = 2;  // f_Name
    checkPlain = 0;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
      const unsigned char* text = sqlite3_column_text(stmt, col);
      checkPlain += sqlite3_column_bytes(stmt, col) + (text ? 1 : 0);
    }
    sqlite3_finalize(stmt);
    bestPlain = std::min(bestPlain, t.nsecsElapsed() / 1e6);
    if (r == 0) {
      QElapsedTimer a;
      a.start();
      sqlite3_prepare_v2(c.Handle(), "SELECT * FROM Clients", -1, &stmt, nullptr);
      qint64 total = 0;
      const int n = sqlite3_column_count(stmt);
      while (sqlite3_step(stmt) == SQLITE_ROW)
        for (int k = 0; k < n; ++k) {
          if (sqlite3_column_type(stmt, k) == SQLITE_TEXT) { sqlite3_column_text(stmt, k); total += sqlite3_column_bytes(stmt, k); }
          else total += sqlite3_column_int64(stmt, k);
        }
      sqlite3_finalize(stmt);
      std::printf("plain, every column: %.1f ms (%lld)\n", a.nsecsElapsed() / 1e6, total);
    }

    t.restart();
    TSmartQuery q(&c);
    q.Open(sql);
    checkSmart = 0;
    const double opened = t.nsecsElapsed() / 1e6;
    while (q.Next()) checkSmart += q.GetValue(QStringLiteral("f_Name")).toString().toUtf8().size() + 1;
    bestSmart = std::min(bestSmart, t.nsecsElapsed() / 1e6);
    if (r == 0) std::printf("open %.1f ms, walk %.1f ms\n", opened, t.nsecsElapsed() / 1e6 - opened);
  }
  std::printf("rows: %d\nplain SQLite: %.1f ms\nTSmartQuery: %.1f ms\nratio: %.2f\n%s\n", rows, bestPlain,
              bestSmart, bestSmart / bestPlain, checkPlain == checkSmart ? "same data" : "DATA DIFFERS");
  return checkPlain == checkSmart ? 0 : 1;
}
