/*
 * Runs SQL against one SQLite file and hands results back as Qt values, throwing failures as
 * TDbError with Russian text for the user. Open has to come first: it readies the handle with the
 * SQL functions, the lock wait and the page cache. Exec and Scalar then take a statement from a
 * cache keyed by its SQL text or prepare one, bind the values, step it, and leave a guard to reset
 * or finalize it. Cached statements belong to the handle and are finalized before it closes.
 * TTransaction goes through the same Exec and nests by savepoints, so Commit needs the connection
 * still open.
 */
#include "TConnection.h"

#include <QThread>

#include <sqlite3.h>

#include <QDate>
#include <QDateTime>
#include <QFileInfo>
#include <QTime>
#include <atomic>

#include "SqlDialect.h"
#include "Errors.h"
#include "Log.h"

TConnection::TConnection(const QString& path) : m_path(path) {}

TConnection::~TConnection() { Close(); }

// The same path leaves an open connection alone. Another path closes it and is only stored, so
// Open has to be called before the next statement.
void TConnection::SetPath(const QString& path) {
  if (path == m_path) return;
  Close();
  m_path = path;
}

// The old handle goes first, so an Open that fails on a check or inside SQLite leaves the object
// closed rather than on the earlier file.
void TConnection::Open(bool create) {
  Close();
  if (m_path.trimmed().isEmpty())
    throw TDbError(QStringLiteral("Не указан путь к базе данных"));
  if (!create && !QFileInfo::exists(m_path))
    throw TDbError(QStringLiteral("Не найден файл ") + m_path);
  sqlite3* db = nullptr;
  // URI names let a second file be attached read-only ("file:…?mode=ro").
  int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_URI;
  if (create) flags |= SQLITE_OPEN_CREATE;
  // With SQLITE_OPEN_NOMUTEX SQLite does not serialize calls on this handle, so two threads must
  // not use it at once. Success here proves little, because SQLite reads the file only when a
  // statement needs it.
  const int rc = sqlite3_open_v2(m_path.toUtf8().constData(), &db, flags, nullptr);
  // A failed open can still give a handle. It holds the message for the log, so it is closed only
  // after that. m_db is null at this point, and ErrorText goes by the code alone.
  if (rc != SQLITE_OK) {
    Log::Write(QStringLiteral("Не удалось открыть базу данных ") + m_path, db ? sqlite3_errmsg(db) : nullptr);
    sqlite3_close_v2(db);
    throw TDbError(QStringLiteral("Не удалось открыть базу данных ") + m_path + QStringLiteral(": ") + ErrorText(rc),
                   {}, rc);
  }
  sqlite3_extended_result_codes(db, 1);
  SqlDialect::Register(db);
  m_db = db;
  SetBusyWait(*this, BusyTimeoutMs);
  try {
    // Reading the schema proves that the file is a database at all.
    Exec(QStringLiteral("PRAGMA journal_mode=DELETE"));
    // A page cache of 64 MB (the default is 2 MB): the reports join and group
    // whole tables, and with a small cache every page read again is a read
    // from the file. The pages are taken only as they are read.
    Exec(QStringLiteral("PRAGMA cache_size=-65536"));
    Scalar(QStringLiteral("SELECT count(*) FROM sqlite_master"));
  } catch (const TDbError& e) {
    // Leaves the object closed before the error goes out; the SQLite code travels on with the new
    // text.
    Close();
    throw TDbError(QStringLiteral("Файл не является базой данных программы: ") + m_path, {},
                   e.Code);
  }
  // Called outside the try block, so an error raised by the callback keeps its own text.
  if (AfterConnect) AfterConnect(*this);
}

void TConnection::Close() {
  if (!m_db) return;
  // Statements go before the handle: sqlite3_close_v2 keeps a connection alive behind the scenes
  // until its last statement is finalized, and the file would stay open.
  dropCache();
  sqlite3_close_v2(m_db);
  m_db = nullptr;
}

QString TConnection::ErrorText(int code) const {
  // The low byte of an extended code is the primary one: 1811 (SQLITE_CONSTRAINT_TRIGGER) & 0xFF =
  // 19 (SQLITE_CONSTRAINT). The full code is still needed below to pick out a trigger's message.
  const int primary = code & 0xFF;
  switch (primary) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return QStringLiteral("База данных занята другим пользователем. Повторите операцию позже.");
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
      return QStringLiteral("Файл базы данных повреждён. Восстановите его из резервной копии.");
    case SQLITE_READONLY:
      return QStringLiteral("Нет доступа на запись к базе данных: файл или его папка доступны только для чтения.");
    case SQLITE_CANTOPEN:
      return QStringLiteral("Нет доступа к базе данных: файл не удаётся открыть.");
    case SQLITE_PERM:
    case SQLITE_AUTH:
      return QStringLiteral("Нет доступа к базе данных: недостаточно прав.");
    case SQLITE_FULL:
      return QStringLiteral("Недостаточно места на диске.");
    case SQLITE_IOERR:
      return QStringLiteral("Ошибка чтения или записи файла базы данных.");
    case SQLITE_CONSTRAINT:
      // A trigger of the schema raises its own message.
      if (code == SQLITE_CONSTRAINT_TRIGGER && m_db) return QString::fromUtf8(sqlite3_errmsg(m_db));
      return QStringLiteral("Изменение нарушает ограничение данных: такая запись уже есть или не заполнено "
                            "обязательное поле.");
    case SQLITE_TOOBIG:
      return QStringLiteral("Значение слишком велико для базы данных.");
    case SQLITE_INTERRUPT:
      return QStringLiteral("Операция прервана.");
    default:
      break;
  }
  // A statement the database does not accept: its reason, in Russian where known.
  const QString detail = m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QString();
  static const struct {
    const char* english;
    const char* russian;
  } known[] = {{"no such table: ", "нет таблицы "},
               {"no such column: ", "нет поля "},
               {"ambiguous column name: ", "неоднозначное имя поля "}};
  // The known English start is replaced and the name kept: "no such table: Orders" loses its first
  // 15 characters and becomes "нет таблицы Orders" after the common prefix.
  for (const auto& k : known) {
    const QString english = QString::fromLatin1(k.english);
    if (detail.startsWith(english))
      return QStringLiteral("Ошибка выполнения запроса: ") + QString::fromUtf8(k.russian) + detail.mid(english.size());
  }
  if (detail.contains(QLatin1String("has no column named ")))
    return QStringLiteral("Ошибка выполнения запроса: в таблице нет поля ") +
           detail.section(QStringLiteral("has no column named "), 1);
  if (detail.contains(QLatin1String("syntax error")))
    return QStringLiteral("Ошибка выполнения запроса: синтаксическая ошибка.");
  return QStringLiteral("Ошибка выполнения запроса.");
}

// Always throws. The message is read from the connection, so no other SQLite call that could
// change it may come between the failed call and this one.
void TConnection::Fail(const QString& sql, int code) const {
  const QString text = ErrorText(code);
  Log::Write(QStringLiteral("%1 (код SQLite %2: %3) %4").arg(text).arg(code).arg(
                 m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QString(), m_path),
             sql);
  throw TDbError(text, sql, code);
}

// The caller owns the result and must finalize it or hand it to the cache through keepable. Only
// the first statement of the text is compiled. Blank text or a lone comment is an error here,
// while Exec skips it.
sqlite3_stmt* TConnection::Prepare(const QString& sql) {
  if (!m_db) throw TDbError(QStringLiteral("Нет соединения с базой данных"), sql);
  sqlite3_stmt* stmt = nullptr;
  const QByteArray utf8 = sql.toUtf8();
  const char* tail = nullptr;
  const int rc = sqlite3_prepare_v2(m_db, utf8.constData(), int(utf8.size()), &stmt, &tail);
  if (rc != SQLITE_OK) {
    sqlite3_finalize(stmt);
    Fail(sql, rc);
  }
  if (!stmt) throw TDbError(QStringLiteral("Пустой запрос"), sql);
  return stmt;
}

// Matches each SQL parameter to an entry of the list. Values beyond those the statement names are
// ignored, which lets every statement of a script receive the same full list; a missing one
// throws.
void TConnection::Bind(sqlite3_stmt* stmt, const QVariantList& values, const QString& sql) {
  const int count = sqlite3_bind_parameter_count(stmt);
  int positional = 0;
  for (int i = 1; i <= count; ++i) {
    const char* name = sqlite3_bind_parameter_name(stmt, i);
    int index = -1;
    // "@N" counts from 0 and "?N" from 1, so "@2" and "?3" both read values[2]. A bare "?" takes
    // the next value in turn, starting from 0 again for each statement. Other names, such as
    // ":id", leave the index at -1 and are refused.
    if (!name || name[0] == '?') {
      index = name && name[1] ? QByteArray(name + 1).toInt() - 1 : positional++;
    } else if (name[0] == '@') {
      bool ok = false;
      index = QByteArray(name + 1).toInt(&ok);
      if (!ok) index = -1;
    }
    if (index < 0 || index >= values.size())
      throw TDbError(QStringLiteral("Не задано значение параметра ") +
                         (name ? QString::fromUtf8(name) : QString::number(i)),
                     sql);
    const QVariant& v = values.at(index);
    int rc = SQLITE_OK;
    if (!v.isValid() || v.isNull()) {
      rc = sqlite3_bind_null(stmt, i);
    } else {
      switch (v.typeId()) {
        case QMetaType::Bool:
          rc = sqlite3_bind_int(stmt, i, v.toBool() ? 1 : 0);
          break;
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Long:
        case QMetaType::LongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Char:
        case QMetaType::SChar:
        case QMetaType::UChar:
          rc = sqlite3_bind_int64(stmt, i, v.toLongLong());
          break;
        case QMetaType::ULongLong:
        case QMetaType::ULong:
          rc = sqlite3_bind_int64(stmt, i, qint64(v.toULongLong()));
          break;
        case QMetaType::Double:
        case QMetaType::Float:
          rc = sqlite3_bind_double(stmt, i, v.toDouble());
          break;
        case QMetaType::QDate: {
          const QByteArray t = SqlDialect::IsoText(v.toDate()).toUtf8();
          // SQLITE_TRANSIENT makes SQLite copy the bytes at once; the local array is gone before
          // the statement is stepped.
          rc = sqlite3_bind_text(stmt, i, t.constData(), int(t.size()), SQLITE_TRANSIENT);
          break;
        }
        case QMetaType::QDateTime: {
          const QByteArray t = SqlDialect::IsoText(v.toDateTime()).toUtf8();
          rc = sqlite3_bind_text(stmt, i, t.constData(), int(t.size()), SQLITE_TRANSIENT);
          break;
        }
        // A time alone is stored on 1899-12-30, the zero day of OLE dates: 08:30 becomes
        // "1899-12-30 08:30:00".
        case QMetaType::QTime: {
          const QByteArray t =
              SqlDialect::IsoText(QDateTime(QDate(1899, 12, 30), v.toTime())).toUtf8();
          rc = sqlite3_bind_text(stmt, i, t.constData(), int(t.size()), SQLITE_TRANSIENT);
          break;
        }
        case QMetaType::QByteArray: {
          const QByteArray b = v.toByteArray();
          rc = sqlite3_bind_blob(stmt, i, b.constData(), int(b.size()), SQLITE_TRANSIENT);
          break;
        }
        default: {
          const QByteArray t = v.toString().toUtf8();
          rc = sqlite3_bind_text(stmt, i, t.constData(), int(t.size()), SQLITE_TRANSIENT);
          break;
        }
      }
    }
    if (rc != SQLITE_OK) throw TDbError(QStringLiteral("Ошибка привязки параметра"), sql, rc);
  }
}

namespace {
// Finalizes a statement that is not in the cache, also when Bind or Fail throws.
struct StatementGuard {
  sqlite3_stmt* stmt;
  ~StatementGuard() { sqlite3_finalize(stmt); }
};
// A kept statement goes back to the cache reset, its values cleared, so it
// holds no lock and no value of this use, however the use ended.
struct ResetGuard {
  sqlite3_stmt* stmt;
  ~ResetGuard() {
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
  }
};
}  // namespace

sqlite3_stmt* TConnection::cached(const QString& sql) {
  auto it = m_cache.find(sql);
  // A statement still running (the same text reached again from inside its
  // own run) is not shared: the caller prepares one of its own.
  if (it == m_cache.end() || sqlite3_stmt_busy(it->Stmt)) return nullptr;
  it->LastUse = ++m_uses;
  return it->Stmt;
}

// On true the statement is already in the cache, which now owns it: the caller may only reset it.
// On false it stays the caller's to finalize.
bool TConnection::keepable(const QString& sql, sqlite3_stmt* stmt) {
  // Only a statement with parameters runs again with other values; a text
  // already kept but running now (reached again from inside its own run) is
  // not replaced.
  if (sqlite3_bind_parameter_count(stmt) == 0 || m_cache.contains(sql)) return false;
  if (m_cache.size() >= kCachedStatements) {
    // The least recently used of those not running now (a statement may be
    // running further up the stack, when this call came from inside it).
    auto oldest = m_cache.end();
    // With LastUse 4, 9 and 7 the first is dropped; if that one is running, the one with 7 goes
    // instead.
    for (auto it = m_cache.begin(); it != m_cache.end(); ++it)
      if (!sqlite3_stmt_busy(it->Stmt) && (oldest == m_cache.end() || it->LastUse < oldest->LastUse)) oldest = it;
    if (oldest == m_cache.end()) return false;
    sqlite3_finalize(oldest->Stmt);
    m_cache.erase(oldest);
  }
  m_cache.insert(sql, TCachedStatement{stmt, ++m_uses});
  return true;
}

void TConnection::dropCache() {
  for (const TCachedStatement& c : std::as_const(m_cache)) sqlite3_finalize(c.Stmt);
  m_cache.clear();
}

void TConnection::runToEnd(sqlite3_stmt* stmt, const QVariantList& values, const QString& sql) {
  Bind(stmt, values, sql);
  int rc;
  while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
  }
  if (rc != SQLITE_DONE) Fail(sql, rc);
}

// Leaves the statement standing on its first row, so the caller needs a guard in place to end it.
// No row and a NULL in the first column both give an invalid QVariant.
QVariant TConnection::firstValue(sqlite3_stmt* stmt, const QVariantList& values, const QString& sql) {
  Bind(stmt, values, sql);
  const int rc = sqlite3_step(stmt);
  if (rc == SQLITE_ROW) return ColumnVariant(stmt, 0);
  if (rc != SQLITE_DONE) Fail(sql, rc);
  return {};
}

void TConnection::Exec(const QString& sql, const QVariantList& values) {
  if (!m_db) throw TDbError(QStringLiteral("Нет соединения с базой данных"), sql);
  if (sqlite3_stmt* stmt = values.isEmpty() ? nullptr : cached(sql)) {
    ResetGuard guard{stmt};
    runToEnd(stmt, values, sql);
    return;
  }
  // A script of several statements runs statement by statement.
  QByteArray utf8 = sql.toUtf8();
  const char* head = utf8.constData();
  const char* end = head + utf8.size();
  // Each statement is compiled just before it runs, so it can use a table created earlier in the
  // script. If one fails, those before it stay done unless a transaction surrounds the call.
  while (head < end) {
    sqlite3_stmt* stmt = nullptr;
    const char* tail = nullptr;
    const int rc = sqlite3_prepare_v2(m_db, head, int(end - head), &stmt, &tail);
    if (rc != SQLITE_OK) {
      sqlite3_finalize(stmt);
      Fail(sql, rc);
    }
    // True only when the first statement takes up the whole text. Keeping the first part of "A; B"
    // under the full text would make the next call find it in the cache and never run B.
    const bool whole = head == utf8.constData() && (!tail || *tail == '\0');
    head = tail;
    if (!stmt) continue;  // white space or a comment
    if (whole && keepable(sql, stmt)) {
      // One statement with parameters: kept for the next call.
      ResetGuard guard{stmt};
      runToEnd(stmt, values, sql);
    } else {
      StatementGuard guard{stmt};
      runToEnd(stmt, values, sql);
    }
  }
}

// Counts the objects that exist, not the names asked for: a name given twice adds one at most.
// Names are compared exactly, case included.
int TConnection::SchemaObjects(const QString& type, const QStringList& names) {
  if (names.isEmpty()) return 0;
  QStringList marks;
  QVariantList values{type};
  for (const QString& name : names) {
    // The list already holds the type as @0, so its size before each append is the number of the
    // next mark: @1 for the first name, @2 for the second.
    marks << QLatin1Char('@') + QString::number(values.size());
    values << name;
  }
  return Scalar(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = @0 AND name IN (") +
                    marks.join(QStringLiteral(", ")) + QLatin1Char(')'),
                values)
      .toInt();
}

QVariant TConnection::Scalar(const QString& sql, const QVariantList& values) {
  if (sqlite3_stmt* stmt = values.isEmpty() ? nullptr : cached(sql)) {
    ResetGuard guard{stmt};
    return firstValue(stmt, values, sql);
  }
  sqlite3_stmt* stmt = Prepare(sql);
  if (keepable(sql, stmt)) {
    ResetGuard guard{stmt};
    return firstValue(stmt, values, sql);
  }
  StatementGuard guard{stmt};
  return firstValue(stmt, values, sql);
}

qint64 TConnection::LastInsertId() const { return m_db ? sqlite3_last_insert_rowid(m_db) : 0; }

int TConnection::Changes() const { return m_db ? sqlite3_changes(m_db) : 0; }

// Text and blobs are copied, since SQLite's pointers die when the statement is stepped, reset or
// finalized. Integers come as int when they fit, otherwise as qint64: 2147483647 is an int,
// 2147483648 is not. NULL gives an invalid QVariant.
QVariant ColumnVariant(sqlite3_stmt* stmt, int column) {
  switch (sqlite3_column_type(stmt, column)) {
    case SQLITE_INTEGER: {
      const qint64 v = sqlite3_column_int64(stmt, column);
      if (v >= INT_MIN && v <= INT_MAX) return QVariant(int(v));
      return QVariant(v);
    }
    case SQLITE_FLOAT:
      return QVariant(sqlite3_column_double(stmt, column));
    case SQLITE_TEXT:
      return QVariant(QString::fromUtf8(
          reinterpret_cast<const char*>(sqlite3_column_text(stmt, column)),
          sqlite3_column_bytes(stmt, column)));
    case SQLITE_BLOB: {
      const auto* p = static_cast<const char*>(sqlite3_column_blob(stmt, column));
      return QVariant(QByteArray(p, sqlite3_column_bytes(stmt, column)));
    }
    default:
      return {};
  }
}

// SQLite turns autocommit off at BEGIN and on again at COMMIT or any full rollback, including one
// it does by itself, so this reports the real state.
bool InTransaction(const TConnection& connection) {
  return connection.Handle() && !sqlite3_get_autocommit(connection.Handle());
}

namespace {

constexpr int kBusyStepMs = 2;

// SQLite calls this with the number of earlier tries for the same lock; 0 gives up with
// SQLITE_BUSY. For a limit of 10 ms, tries 0 to 4 sleep 2 ms each, and try 5 stops as 5 * 2
// reaches 10. Only nominal sleeps are counted, so the real wait can be longer.
int onBusy(void* limit, int tries) {
  const qintptr ms = reinterpret_cast<qintptr>(limit);
  if (qint64(tries) * kBusyStepMs >= ms) return 0;
  QThread::msleep(kBusyStepMs);
  return 1;
}

}  // namespace

// Replaces the handler set before; zero or less removes it, and a lock then fails at once. The
// limit itself travels in the pointer argument, so there is no memory to keep alive.
void SetBusyWait(TConnection& connection, int ms) {
  if (!connection.Handle()) return;
  if (ms <= 0)
    sqlite3_busy_handler(connection.Handle(), nullptr, nullptr);
  else
    sqlite3_busy_handler(connection.Handle(), onBusy, reinterpret_cast<void*>(qintptr(ms)));
}

// Sleeps only outside a transaction, since a pause inside one would prolong its locks instead of
// letting others in.
void GiveWay(TConnection& connection) {
  if (!InTransaction(connection)) QThread::msleep(kGiveWayMs);
}

TTransaction::TTransaction(TConnection& connection) : m_connection(connection) {
  if (InTransaction(connection)) {
    // Counts the savepoints made in the whole process, not the nesting level, so each gets a name
    // of its own: joined_1, joined_2 and so on.
    static std::atomic<int> depth{0};
    m_savepoint = QStringLiteral("joined_%1").arg(++depth);
    m_connection.Exec(QStringLiteral("SAVEPOINT ") + m_savepoint);
  } else {
    // IMMEDIATE takes the write lock at the start, so waiting for other writers happens here,
    // before any work is done, and not at the first change.
    m_connection.Exec(QStringLiteral("BEGIN IMMEDIATE"));
  }
}

TTransaction::~TTransaction() {
  if (m_done) return;
  // SQLite has rolled the whole transaction back itself (a full disk, an I/O
  // error, RAISE(ROLLBACK)): nothing is left to undo.
  if (!InTransaction(m_connection)) return;
  try {
    // ROLLBACK TO undoes the changes but leaves the savepoint open; RELEASE then removes it, and
    // the outer transaction goes on.
    if (Joined())
      m_connection.Exec(QStringLiteral("ROLLBACK TO ") + m_savepoint + QStringLiteral("; RELEASE ") + m_savepoint);
    else
      m_connection.Exec(QStringLiteral("ROLLBACK"));
  } catch (const std::exception& e) {
    // A destructor throws nothing: the failure goes to the log.
    Log::Write(QStringLiteral("Не удалось откатить транзакцию: ") + m_connection.Path(), e.what());
  }
}

// For a joined transaction this only hands its changes to the outer one, which can still roll them
// back. If Exec throws, m_done stays false and the destructor rolls back whatever is still open.
void TTransaction::Commit() {
  m_connection.Exec(Joined() ? QStringLiteral("RELEASE ") + m_savepoint : QStringLiteral("COMMIT"));
  m_done = true;
}
