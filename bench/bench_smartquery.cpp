// Opening and walking 100,000 clients through TSmartQuery (SELECT *, one
// field read on each row) against the same statement through the plain SQLite
// API reading every column of every row, side by side in one run.
// Goal: TSmartQuery within 1.3x of the plain reading.
#include <sqlite3.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "DatabaseFactory.h"
#include "TConnection.h"
#include "TSmartQuery.h"

namespace {

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

double minimum(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

// Every column of every row by its storage class.
qint64 plainEveryColumn(sqlite3* db, const char* sql) {
  sqlite3_stmt* stmt = nullptr;
  sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
  const int n = sqlite3_column_count(stmt);
  qint64 total = 0;
  while (sqlite3_step(stmt) == SQLITE_ROW)
    for (int k = 0; k < n; ++k) switch (sqlite3_column_type(stmt, k)) {
        case SQLITE_INTEGER: total += sqlite3_column_int64(stmt, k); break;
        case SQLITE_FLOAT: total += qint64(sqlite3_column_double(stmt, k)); break;
        case SQLITE_TEXT: sqlite3_column_text(stmt, k); total += sqlite3_column_bytes(stmt, k); break;
        case SQLITE_BLOB: sqlite3_column_blob(stmt, k); total += sqlite3_column_bytes(stmt, k); break;
        default: break;
      }
  sqlite3_finalize(stmt);
  return total;
}

// One text column of every row: the sum that TSmartQuery's walk must repeat.
qint64 plainOneColumn(sqlite3* db, const char* sql, int column) {
  sqlite3_stmt* stmt = nullptr;
  sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
  qint64 total = 0;
  while (sqlite3_step(stmt) == SQLITE_ROW) {
    const unsigned char* text = sqlite3_column_text(stmt, column);
    total += sqlite3_column_bytes(stmt, column) + (text ? 1 : 0);
  }
  sqlite3_finalize(stmt);
  return total;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const int rows = argc > 1 ? atoi(argv[1]) : 100000;
  const int runs = argc > 2 ? std::max(3, atoi(argv[2])) : 7;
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
  const char* sql = "SELECT * FROM Clients";
  int nameColumn = -1;
  {
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(c.Handle(), sql, -1, &stmt, nullptr);
    for (int k = 0; k < sqlite3_column_count(stmt); ++k)
      if (qstricmp(sqlite3_column_name(stmt, k), "f_Name") == 0) nameColumn = k;
    sqlite3_finalize(stmt);
  }
  const qint64 expected = plainOneColumn(c.Handle(), sql, nameColumn);
  plainEveryColumn(c.Handle(), sql);  // the file in the page cache for both sides

  // One TSmartQuery for the whole run, as the program reopens its queries.
  TSmartQuery q(&c);
  std::vector<double> plainAll, plainOne, smart, opens, ratios;
  bool same = true;
  for (int r = 0; r < runs; ++r) {
    QElapsedTimer t;
    t.start();
    plainEveryColumn(c.Handle(), sql);
    plainAll.push_back(t.nsecsElapsed() / 1e6);

    t.restart();
    plainOneColumn(c.Handle(), sql, nameColumn);
    plainOne.push_back(t.nsecsElapsed() / 1e6);

    t.restart();
    q.Open(QString::fromLatin1(sql));
    opens.push_back(t.nsecsElapsed() / 1e6);
    qint64 check = 0;
    while (q.Next()) check += q.GetValue(QStringLiteral("f_Name")).toString().toUtf8().size() + 1;
    smart.push_back(t.nsecsElapsed() / 1e6);
    ratios.push_back(smart.back() / plainAll.back());
    same = same && check == expected;
  }
  std::printf("rows: %d, runs: %d (each side by side in this process)\n", rows, runs);
  std::printf("plain SQLite, every column:  min %7.1f ms  median %7.1f ms\n", minimum(plainAll), median(plainAll));
  std::printf("plain SQLite, one column:    min %7.1f ms  median %7.1f ms\n", minimum(plainOne), median(plainOne));
  std::printf("TSmartQuery open:            min %7.1f ms  median %7.1f ms\n", minimum(opens), median(opens));
  std::printf("TSmartQuery open and walk:   min %7.1f ms  median %7.1f ms\n", minimum(smart), median(smart));
  std::printf("ratio to plain every column: min %7.2f     median %7.2f     goal <= 1.30  %s\n", minimum(ratios),
              median(ratios), median(ratios) <= 1.3 ? "met" : "MISSED");
  std::printf("first open (fresh memory):   %.1f ms, ratio %.2f\n", smart.front(), ratios.front());
  std::printf("%s\n", same ? "same data" : "DATA DIFFERS");
  return same ? 0 : 1;
}
