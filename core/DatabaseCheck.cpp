#include "DatabaseCheck.h"

#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <future>
#include <thread>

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

namespace {

// What the whole-file check found: the SQLite code of its failure, or the
// lines of its report that are not "ok".
struct TWholeFile {
  int Code = SQLITE_OK;
  QString Error;
  QString Report;
};

TWholeFile checkWholeFile(sqlite3* db) {
  TWholeFile out;
  Stmt s;
  int rc = sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &s.stmt, nullptr);
  if (rc == SQLITE_OK) {
    while ((rc = sqlite3_step(s.stmt)) == SQLITE_ROW) {
      const char* line = reinterpret_cast<const char*>(sqlite3_column_text(s.stmt, 0));
      if (line && qstrcmp(line, "ok") != 0) out.Report += QString::fromUtf8(line) + QLatin1Char('\n');
    }
    if (rc == SQLITE_DONE) rc = SQLITE_OK;
  }
  out.Code = rc;
  if (rc != SQLITE_OK) out.Error = QString::fromUtf8(sqlite3_errmsg(db));
  return out;
}

// The whole-file check on a connection of its own (of the thread it runs in).
TWholeFile checkWholeFile(const QString& path, int busyTimeoutMs) {
  Db d;
  TWholeFile out;
  out.Code = sqlite3_open_v2(path.toUtf8().constData(), &d.db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
  if (out.Code != SQLITE_OK) {
    out.Error = d.db ? QString::fromUtf8(sqlite3_errmsg(d.db)) : QString();
    return out;
  }
  sqlite3_busy_timeout(d.db, busyTimeoutMs);
  sqlite3_extended_result_codes(d.db, 1);
  SqlDialect::Register(d.db);  // the collation of the text columns and their indexes
  return checkWholeFile(d.db);
}

// The result of a whole-file check for the user (Ok when it found nothing).
TDatabaseFileCheck verdict(const QString& path, const TWholeFile& w, bool sqliteHeader) {
  if (w.Code != SQLITE_OK) {
    Log::Write(QStringLiteral("Проверка базы данных: ") + path, w.Error.toUtf8().constData());
    return failure(path, w.Code, sqliteHeader);
  }
  if (!w.Report.isEmpty()) {
    Log::Write(QStringLiteral("Проверка целостности базы данных: ") + path, w.Report.toUtf8().constData());
    return damaged(path, QStringLiteral("проверка целостности нашла ошибки (файл усечён или испорчен)"));
  }
  return {TDatabaseFileState::Ok, {}};
}

qint64 pragmaNumber(sqlite3* db, const char* pragma, int* rc) {
  Stmt s;
  *rc = sqlite3_prepare_v2(db, pragma, -1, &s.stmt, nullptr);
  if (*rc != SQLITE_OK) return -1;
  *rc = sqlite3_step(s.stmt);
  if (*rc != SQLITE_ROW) return -1;
  *rc = SQLITE_OK;
  return sqlite3_column_int64(s.stmt, 0);
}

// The file's length in bytes through SQLite's own handle (no second descriptor).
qint64 fileLength(sqlite3* db) {
  sqlite3_file* file = nullptr;
  sqlite3_int64 size = -1;
  if (sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file || !file->pMethods ||
      file->pMethods->xFileSize(file, &size) != SQLITE_OK)
    return -1;
  return size;
}

}  // namespace

TDatabaseFileCheck Check(const QString& path, int busyTimeoutMs,
                         const std::function<void(const TSoundFile&)>& alongside) {
  const bool sqliteHeader = hasSqliteHeader(path);
  // A journal beside the file: a workstation may have died while writing.
  const bool journalLeft = QFileInfo(path + QStringLiteral("-journal")).size() > 0;
  Db d;
  int rc = sqlite3_open_v2(path.toUtf8().constData(), &d.db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc != SQLITE_OK) {
    Log::Write(QStringLiteral("Проверка базы данных: ") + path, d.db ? sqlite3_errmsg(d.db) : nullptr);
    return failure(path, rc, sqliteHeader);
  }
  sqlite3_busy_timeout(d.db, busyTimeoutMs);
  sqlite3_extended_result_codes(d.db, 1);
  SqlDialect::Register(d.db);  // the collation of the text columns and their indexes

  // The first read rolls back a hot journal and reads the schema; then the
  // file's length is held against the header's page count.
  {
    Stmt s;
    rc = sqlite3_prepare_v2(d.db, "SELECT count(*) FROM sqlite_master", -1, &s.stmt, nullptr);
    if (rc == SQLITE_OK) rc = sqlite3_step(s.stmt);
    if (rc == SQLITE_ROW) rc = SQLITE_OK;
    if (rc != SQLITE_OK) {
      Log::Write(QStringLiteral("Проверка базы данных: ") + path, sqlite3_errmsg(d.db));
      return failure(path, rc, sqliteHeader);
    }
  }
  const qint64 pages = pragmaNumber(d.db, "PRAGMA page_count", &rc);
  if (rc != SQLITE_OK) return failure(path, rc, sqliteHeader);
  const qint64 pageSize = pragmaNumber(d.db, "PRAGMA page_size", &rc);
  if (rc != SQLITE_OK) return failure(path, rc, sqliteHeader);
  const qint64 freePages = pragmaNumber(d.db, "PRAGMA freelist_count", &rc);
  if (rc != SQLITE_OK) return failure(path, rc, sqliteHeader);
  const bool cause = journalLeft || fileLength(d.db) != pages * pageSize || freePages < 0 || freePages >= pages;

  // With cause, the whole file is checked before anything reads it further.
  if (cause) {
    const TDatabaseFileCheck whole = verdict(path, checkWholeFile(d.db), sqliteHeader);
    if (!whole.Ok()) return whole;
  }

  const bool signature =
      hasColumns(d.db, "Reg", {"f_version"}, nullptr, &rc) && rc == SQLITE_OK &&
      hasColumns(d.db, "Clients", {"f_Id", "f_InternalId"}, "f_Id", &rc) && rc == SQLITE_OK &&
      hasColumns(d.db, "Users", {"f_Login"}, nullptr, &rc) && rc == SQLITE_OK;
  if (rc != SQLITE_OK) return failure(path, rc, sqliteHeader);
  if (!signature) return foreign(path);
  if (cause) {
    if (alongside) alongside([] { return true; });
    return {TDatabaseFileState::Ok, {}};
  }

  // The whole-file check beside the caller's work on the same file.
  std::promise<TWholeFile> promise;
  std::shared_future<TWholeFile> found = promise.get_future().share();
  std::thread worker([&promise, path, busyTimeoutMs] {
    try {
      promise.set_value(checkWholeFile(path, busyTimeoutMs));
    } catch (...) {
      promise.set_exception(std::current_exception());
    }
  });
  struct TJoin {
    std::thread& t;
    ~TJoin() { t.join(); }
  } join{worker};
  sqlite3_close_v2(d.db);  // the cheap checks' connection is not needed any more
  d.db = nullptr;
  if (alongside) {
    const TSoundFile sound = [found] {
      const TWholeFile& w = found.get();
      return w.Code == SQLITE_OK && w.Report.isEmpty();
    };
    alongside(sound);
  }
  return verdict(path, found.get(), sqliteHeader);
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

QString BackupRefusedText() {
  return QStringLiteral("Резервная копия не может заменить файл базы данных, его копию или файл схемы. "
                        "Выберите другое имя файла.");
}

}  // namespace DatabaseCheck
