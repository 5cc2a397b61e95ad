#include "DatabaseCheck.h"

#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "Log.h"
#include "SqlDialect.h"

namespace DatabaseCheck {

namespace {

struct Db {
  sqlite3* db = nullptr;
  ~Db() { sqlite3_close_v2(db); }
};

struct Stmt {
  sqlite3_stmt* stmt = nullptr;
  ~Stmt() { sqlite3_finalize(stmt); }
};

bool hasSqliteHeader(const QString& path) {
  // Read before SQLite opens the file: no second descriptor while it is locked.
  QFile f(path);
  return f.open(QIODevice::ReadOnly) && f.read(16) == QByteArray("SQLite format 3", 16);
}

TDatabaseFileCheck result(TDatabaseFileState state, const QString& message) { return {state, message}; }

TDatabaseFileCheck foreign(const QString& path) {
  return result(TDatabaseFileState::Foreign, QStringLiteral("Файл не является базой данных программы: ") + path);
}

TDatabaseFileCheck damaged(const QString& path, const QString& reason) {
  return result(TDatabaseFileState::Damaged,
                QStringLiteral("Файл базы данных повреждён: %1.\n%2").arg(reason, path));
}

// The failure of a step by its SQLite code.
TDatabaseFileCheck failure(const QString& path, int code, bool sqliteHeader) {
  switch (code & 0xFF) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return result(TDatabaseFileState::Busy,
                    QStringLiteral("База данных занята другим пользователем. Повторите операцию позже."));
    case SQLITE_CORRUPT:
      return damaged(path, QStringLiteral("нарушена внутренняя структура файла"));
    case SQLITE_NOTADB:
      return sqliteHeader ? damaged(path, QStringLiteral("испорчен заголовок файла")) : foreign(path);
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_CANTOPEN:
    case SQLITE_AUTH:
      return result(TDatabaseFileState::NoAccess,
                    QStringLiteral("Нет доступа на запись к базе данных: ") + path);
    case SQLITE_IOERR:
      return damaged(path, QStringLiteral("файл не читается (ошибка ввода-вывода)"));
    default:
      return foreign(path);
  }
}

bool hasColumns(sqlite3* db, const char* table, std::initializer_list<const char*> columns, const char* key,
                int* rc) {
  Stmt s;
  const QByteArray sql = QByteArray("PRAGMA table_info(\"") + table + "\")";
  *rc = sqlite3_prepare_v2(db, sql.constData(), -1, &s.stmt, nullptr);
  if (*rc != SQLITE_OK) return false;
  int found = 0;
  bool keyOk = key == nullptr;
  while ((*rc = sqlite3_step(s.stmt)) == SQLITE_ROW) {
    const char* name = reinterpret_cast<const char*>(sqlite3_column_text(s.stmt, 1));
    const char* type = reinterpret_cast<const char*>(sqlite3_column_text(s.stmt, 2));
    if (!name) continue;
    for (const char* c : columns)
      if (sqlite3_stricmp(name, c) == 0) ++found;
    if (key && sqlite3_stricmp(name, key) == 0 && sqlite3_column_int(s.stmt, 5) > 0 && type &&
        sqlite3_stricmp(type, "INTEGER") == 0)
      keyOk = true;
  }
  if (*rc != SQLITE_DONE) return false;
  *rc = SQLITE_OK;
  return keyOk && found == int(columns.size());
}

}  // namespace

TDatabaseFileCheck Check(const QString& path, int busyTimeoutMs) {
  const bool sqliteHeader = hasSqliteHeader(path);
  Db d;
  int rc = sqlite3_open_v2(path.toUtf8().constData(), &d.db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc != SQLITE_OK) {
    Log::Write(QStringLiteral("Проверка базы данных: ") + path, d.db ? sqlite3_errmsg(d.db) : nullptr);
    return failure(path, rc, sqliteHeader);
  }
  sqlite3_busy_timeout(d.db, busyTimeoutMs);
  sqlite3_extended_result_codes(d.db, 1);
  SqlDialect::Register(d.db);  // the collation of the text columns and their indexes

  // The first read rolls back a hot journal; then the whole file is checked.
  {
    Stmt s;
    rc = sqlite3_prepare_v2(d.db, "PRAGMA quick_check", -1, &s.stmt, nullptr);
    QString report;
    if (rc == SQLITE_OK) {
      while ((rc = sqlite3_step(s.stmt)) == SQLITE_ROW) {
        const char* line = reinterpret_cast<const char*>(sqlite3_column_text(s.stmt, 0));
        if (line && qstrcmp(line, "ok") != 0) report += QString::fromUtf8(line) + QLatin1Char('\n');
      }
      if (rc == SQLITE_DONE) rc = SQLITE_OK;
    }
    if (rc != SQLITE_OK) {
      Log::Write(QStringLiteral("Проверка базы данных: ") + path, sqlite3_errmsg(d.db));
      return failure(path, rc, sqliteHeader);
    }
    if (!report.isEmpty()) {
      Log::Write(QStringLiteral("Проверка целостности базы данных: ") + path, report.toUtf8().constData());
      return damaged(path, QStringLiteral("проверка целостности нашла ошибки (файл усечён или испорчен)"));
    }
  }

  const bool signature =
      hasColumns(d.db, "Reg", {"f_version"}, nullptr, &rc) && rc == SQLITE_OK &&
      hasColumns(d.db, "Clients", {"f_Id", "f_InternalId"}, "f_Id", &rc) && rc == SQLITE_OK &&
      hasColumns(d.db, "Users", {"f_Login"}, nullptr, &rc) && rc == SQLITE_OK;
  if (rc != SQLITE_OK) return failure(path, rc, sqliteHeader);
  if (!signature) return foreign(path);
  return {TDatabaseFileState::Ok, {}};
}

namespace {
// The file's path with its folder's links resolved (the file itself may not exist yet).
QString resolved(const QString& path) {
  const QFileInfo info(QDir::cleanPath(QFileInfo(path).absoluteFilePath()));
  const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
  return (folder.isEmpty() ? info.absolutePath() : folder) + QLatin1Char('/') + info.fileName();
}
}  // namespace

bool NamesDatabaseFile(const QString& database, const QString& target) {
  if (database.isEmpty() || target.trimmed().isEmpty()) return false;
  const QString t = resolved(target);
  const QString db = resolved(database);
  for (const char* suffix : {"", ".copy", ".scheme", ".copy.part", ".scheme.part"})
    for (const char* journal : {"", "-journal", "-wal", "-shm"}) {
      const QString name = db + QLatin1String(suffix) + QLatin1String(journal);
      if (t == name) return true;
      // A file system that ignores case (a Windows share) may see the same file.
      if (t.compare(name, Qt::CaseInsensitive) == 0 && QFileInfo::exists(t) && QFileInfo::exists(name) &&
          QFileInfo(t).canonicalFilePath() == QFileInfo(name).canonicalFilePath())
        return true;
    }
  return false;
}

QString BackupName(const QString& target) {
  return target.endsWith(QStringLiteral(".ovdb"), Qt::CaseInsensitive) ? target : target + QStringLiteral(".ovdb");
}

QString BackupRefusedText() {
  return QStringLiteral("Резервная копия не может заменить файл базы данных, его копию или файл схемы. "
                        "Выберите другое имя файла.");
}

}  // namespace DatabaseCheck
