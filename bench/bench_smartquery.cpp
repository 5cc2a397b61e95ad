// Opening and walking 100,000 clients through TSmartQuery (SELECT *, one
// field read on each row) against the same statement through the plain SQLite
// API reading every column of every row, side by side in one run.
// Goal: TSmartQuery within 1.3x of the plain reading, each the first reading
// of a fresh process.
#include <sqlite3.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>

#include "BenchSupport.h"
#include "DatabaseFactory.h"
#include "TConnection.h"
#include "TSmartQuery.h"

namespace {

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
  const QStringList args = Bench::ChildArgs(argc, argv);
  if (!Bench::IsChild(argc, argv)) {
    const int rows = args.value(0, QStringLiteral("100000")).toInt();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bench.ovdb"));
    DatabaseFactory::CreateDatabase(path, QStringLiteral("admin"));
    {
      TConnection c(path);
      c.Open();
      Bench::TClients clients;
      clients.Count = rows;
      clients.FirstNumber = 1;
      clients.Step = 1;
      clients.Folders = 20;
      Bench::FillClients(c, clients);
    }
    std::printf("rows: %d; each run a fresh process, each side on a connection of its own\n", rows);
    return Bench::RunAndReport({path}, Bench::Runs(args.value(1, QStringLiteral("7")).toInt()));
  }

  const QString path = args.value(0);
  const char* sql = "SELECT * FROM Clients";
  // The plain reading first, on its own connection: the file is in the
  // system's cache for both sides, neither side's page cache is warm.
  qint64 expected = 0;
  double plainAll = 0;
  {
    TConnection c(path);
    c.Open();
    int nameColumn = -1;
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(c.Handle(), sql, -1, &stmt, nullptr);
    for (int k = 0; k < sqlite3_column_count(stmt); ++k)
      if (qstricmp(sqlite3_column_name(stmt, k), "f_Name") == 0) nameColumn = k;
    sqlite3_finalize(stmt);
    plainAll = Bench::TimeMs([&] { plainEveryColumn(c.Handle(), sql); });
    expected = plainOneColumn(c.Handle(), sql, nameColumn);
  }
  TConnection c(path);
  c.Open();
  TSmartQuery q(&c);
  qint64 check = 0;
  const double smart = Bench::TimeMs([&] {
    q.Open(QString::fromLatin1(sql));
    while (q.Next()) check += q.GetValue(QStringLiteral("f_Name")).toString().toUtf8().size() + 1;
  });
  if (check != expected) {
    std::printf("DATA DIFFERS\n");
    return 1;
  }
  Bench::Emit(QStringLiteral("plain SQLite, every column"), plainAll, 0);
  Bench::Emit(QStringLiteral("TSmartQuery first open and walk"), smart, 0);
  Bench::Emit(QStringLiteral("TSmartQuery / plain every column"), smart / plainAll, 1.3, QStringLiteral("x"));
  return 0;
}
