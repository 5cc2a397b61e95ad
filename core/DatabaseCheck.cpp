#include "DatabaseCheck.h"

#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <vector>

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

int exec(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr); }

quint32 be32(const unsigned char* p) { return quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | p[3]; }
quint32 be16(const unsigned char* p) { return quint32(p[0]) << 8 | p[1]; }

// The pages of the file as the start copy reads them: every page that is not
// on the free list must either be a b-tree page with a sound header or name
// another page of the file in its first four bytes (an overflow page, a
// free-list trunk). A page overwritten by other bytes fails both.
class TPageScan {
public:
  TPageScan(qint64 pages, qint64 pageSize, std::vector<bool> freePages)
      : m_pages(pages), m_pageSize(pageSize), m_free(std::move(freePages)) {}
  void Feed(const char* bytes, qint64 offset, qint64 size) {
    for (qint64 at = 0; at + m_pageSize <= size; at += m_pageSize) {
      const qint64 page = (offset + at) / m_pageSize + 1;
      if (page > m_pages || (page < qint64(m_free.size()) && m_free[size_t(page)])) continue;
      if (!plausible(reinterpret_cast<const unsigned char*>(bytes + at), page)) {
        if (m_wrong.size() < 10) m_wrong << page;
      }
    }
    m_seen = std::max(m_seen, offset + size);
  }
  bool Sound() const { return m_wrong.isEmpty() && m_seen >= m_pages * m_pageSize; }
  QString Wrong() const {
    QStringList pages;
    for (qint64 p : m_wrong) pages << QString::number(p);
    return pages.join(QStringLiteral(", "));
  }

private:
  bool plausible(const unsigned char* p, qint64 page) const {
    const qint64 at = page == 1 ? 100 : 0;
    const unsigned char type = p[at];
    if (type == 2 || type == 5 || type == 10 || type == 13) {
      const bool interior = type == 2 || type == 5;
      const qint64 header = interior ? 12 : 8;
      const qint64 cells = be16(p + at + 3);
      const qint64 content = be16(p + at + 5) == 0 ? 65536 : be16(p + at + 5);
      const qint64 freeblock = be16(p + at + 1);
      if (at + header + 2 * cells > m_pageSize || content > m_pageSize || (cells > 0 && content < at + header + 2 * cells) ||
          freeblock >= m_pageSize)
        return false;
      if (interior) {
        const qint64 right = be32(p + at + 8);
        if (right < 1 || right > m_pages) return false;
      }
      return true;
    }
    // Not a b-tree page: an overflow page or a free-list trunk names the next
    // page (0 at the end of its chain).
    return page != 1 && be32(p) <= quint32(m_pages);
  }

  qint64 m_pages;
  qint64 m_pageSize;
  std::vector<bool> m_free;
  QList<qint64> m_wrong;
  qint64 m_seen = 0;
};

// The leaf pages of the free list, read through SQLite's own handle while
// the connection holds the file for reading; false when the list is unsound.
bool freeLeaves(sqlite3* db, qint64 pages, qint64 pageSize, qint64 freeCount, std::vector<bool>& leaves) {
  leaves.assign(size_t(pages) + 1, false);
  sqlite3_file* file = nullptr;
  if (sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file || !file->pMethods)
    return false;
  std::vector<unsigned char> buffer(static_cast<size_t>(pageSize));
  if (file->pMethods->xRead(file, buffer.data(), 100, 0) != SQLITE_OK) return false;
  quint32 trunk = be32(buffer.data() + 32);
  qint64 counted = 0;
  for (qint64 guard = 0; trunk != 0; ++guard) {
    if (trunk > pages || guard > pages || leaves[trunk]) return false;
    if (file->pMethods->xRead(file, buffer.data(), int(pageSize), (trunk - 1) * pageSize) != SQLITE_OK) return false;
    const quint32 n = be32(buffer.data() + 4);
    if (n > quint32(pageSize / 4 - 2)) return false;
    ++counted;
    for (quint32 i = 0; i < n; ++i) {
      const quint32 leaf = be32(buffer.data() + 8 + 4 * i);
      if (leaf < 2 || leaf > pages || leaves[leaf]) return false;
      leaves[leaf] = true;
      ++counted;
    }
    trunk = be32(buffer.data());
  }
  return counted == freeCount;
}

}  // namespace

TDatabaseFileCheck Check(const QString& path, int busyTimeoutMs,
                         const std::function<void(const TSoundFile&, const TPageFeed&)>& alongside) {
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

  // The first read rolls back a hot journal and reads the schema; the read
  // transaction then holds the file as it is until the copy has read it.
  {
    Stmt s;
    rc = exec(d.db, "BEGIN");
    if (rc == SQLITE_OK) rc = sqlite3_prepare_v2(d.db, "SELECT count(*) FROM sqlite_master", -1, &s.stmt, nullptr);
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
  const qint64 freeCount = pragmaNumber(d.db, "PRAGMA freelist_count", &rc);
  if (rc != SQLITE_OK) return failure(path, rc, sqliteHeader);
  std::vector<bool> freePages;
  const bool cause = !alongside || journalLeft || pageSize <= 0 || fileLength(d.db) != pages * pageSize ||
                     !freeLeaves(d.db, pages, pageSize, freeCount, freePages);

  const bool signature =
      hasColumns(d.db, "Reg", {"f_version"}, nullptr, &rc) && rc == SQLITE_OK &&
      hasColumns(d.db, "Clients", {"f_Id", "f_InternalId"}, "f_Id", &rc) && rc == SQLITE_OK &&
      hasColumns(d.db, "Users", {"f_Login"}, nullptr, &rc) && rc == SQLITE_OK;
  // The whole file first when there is cause (a signature read from a damaged
  // file says little).
  if (cause) {
    const TDatabaseFileCheck whole = verdict(path, checkWholeFile(d.db), sqliteHeader);
    if (!whole.Ok()) return whole;
  }
  if (rc != SQLITE_OK) return failure(path, rc, sqliteHeader);
  if (!signature) return foreign(path);
  if (cause) {
    exec(d.db, "COMMIT");
    if (alongside) alongside([] { return true; }, {});
    return {TDatabaseFileState::Ok, {}};
  }

  // The copy reads every page while this connection holds the file as it was
  // checked; the pages are looked at as they pass.
  TPageScan scan(pages, pageSize, std::move(freePages));
  alongside([&scan] { return scan.Sound(); },
            [&scan](const char* bytes, qint64 offset, qint64 size) { scan.Feed(bytes, offset, size); });
  if (scan.Sound()) return {TDatabaseFileState::Ok, {}};

  // A page looked wrong (or the copy did not read the whole file): the whole
  // file decides, and the copy is made again when it finds nothing.
  Log::Write(QStringLiteral("Проверка страниц базы данных: ") + path,
             (QStringLiteral("страницы ") + scan.Wrong()).toUtf8().constData());
  const TDatabaseFileCheck whole = verdict(path, checkWholeFile(d.db), sqliteHeader);
  exec(d.db, "COMMIT");
  if (!whole.Ok()) return whole;
  alongside([] { return true; }, {});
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
  // The partial files of the start copy and the schema file (name.<workstation>.part).
  for (const char* suffix : {".copy.", ".scheme."})
    if (t.startsWith(db + QLatin1String(suffix), Qt::CaseInsensitive) &&
        t.endsWith(QStringLiteral(".part"), Qt::CaseInsensitive))
      return true;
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
