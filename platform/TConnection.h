#pragma once
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>

struct sqlite3;
struct sqlite3_stmt;

// One connection to a database file of the program (SQLite). Every open
// connection carries the SQL dialect of SqlDialect, a busy timeout and the
// DELETE journal (the file may sit on a network share).
class TConnection {
public:
  explicit TConnection(const QString& path = {});
  ~TConnection();
  TConnection(const TConnection&) = delete;
  TConnection& operator=(const TConnection&) = delete;

  QString Path() const { return m_path; }
  void SetPath(const QString& path);  // closes the connection when the path changes

  bool Connected() const { return m_db != nullptr; }
  // Opens the file; a missing file is created only when create is true.
  // Throws TDbError with a Russian message on failure. Runs AfterConnect.
  void Open(bool create = false);
  void Close();
  sqlite3* Handle() const { return m_db; }

  // Statements without a result. Values bind to @0, @1, … (or to ? in order).
  void Exec(const QString& sql, const QVariantList& values = {});
  // The first column of the first row, or an invalid QVariant.
  QVariant Scalar(const QString& sql, const QVariantList& values = {});
  qint64 LastInsertId() const;
  int Changes() const;
  // How many of the named schema objects of a kind ("table", "index",
  // "trigger") the file holds.
  int SchemaObjects(const QString& type, const QStringList& names);

  // Called after each successful Open.
  std::function<void(TConnection&)> AfterConnect;

  int BusyTimeoutMs = 15000;

  // Statement helpers shared with the data set.
  sqlite3_stmt* Prepare(const QString& sql);  // throws
  static void Bind(sqlite3_stmt* stmt, const QVariantList& values, const QString& sql);
  [[noreturn]] void Fail(const QString& sql, int code) const;
  // The Russian text for a SQLite failure.
  QString ErrorText(int code) const;

private:
  // Statements with parameters that Exec and Scalar run again and again (a
  // save per row of an import, a check per user) are prepared once and kept,
  // reset after each use; the least recently used goes when the cache is full.
  struct TCachedStatement {
    sqlite3_stmt* Stmt = nullptr;
    quint64 LastUse = 0;
  };
  static constexpr int kCachedStatements = 48;
  sqlite3_stmt* cached(const QString& sql);
  // Keeps a fresh statement for the next call of its text, when it is worth
  // keeping and there is room; false: the caller finalizes it after use.
  bool keepable(const QString& sql, sqlite3_stmt* stmt);
  void dropCache();
  // Binds the values and steps the statement to its end / to its first row.
  void runToEnd(sqlite3_stmt* stmt, const QVariantList& values, const QString& sql);
  QVariant firstValue(sqlite3_stmt* stmt, const QVariantList& values, const QString& sql);

  QString m_path;
  sqlite3* m_db = nullptr;
  QHash<QString, TCachedStatement> m_cache;
  quint64 m_uses = 0;
};

// Several statements that must stand or fall together: BEGIN IMMEDIATE, then
// Commit(); a transaction left without Commit() rolls back. Inside a caller's
// transaction it joins it as a savepoint: its Commit keeps the work for the
// caller's commit, and without Commit only its own work is undone.
class TTransaction {
public:
  explicit TTransaction(TConnection& connection);
  ~TTransaction();
  void Commit();
  bool Joined() const { return !m_savepoint.isEmpty(); }

private:
  TConnection& m_connection;
  QString m_savepoint;  // set when the transaction joined an outer one
  bool m_done = false;
};

// Waiting for a file another connection writes: the connection tries again
// every 2 ms (SQLite's own timeout waits up to 100 ms between tries, and would
// miss the short gap a long job leaves between its batches) for up to ms.
void SetBusyWait(TConnection& connection, int ms);
// A long job calls it between two batches, outside any transaction: it
// leaves the file free long enough for a workstation waiting to write.
inline constexpr int kGiveWayMs = 15;
void GiveWay(TConnection& connection);

// True while a transaction is open on the connection.
bool InTransaction(const TConnection& connection);

// Reads a column of the current row of a stepped statement into a QVariant by its storage class.
QVariant ColumnVariant(sqlite3_stmt* stmt, int column);
