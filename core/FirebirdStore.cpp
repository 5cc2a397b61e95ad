#include "FirebirdStore.h"

#include <ibase.h>
#include <sqlite3.h>
#include <signal.h>
#include <sys/stat.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QStandardPaths>
#include <QStringList>
#include <QSysInfo>
#include <cstring>
#include <limits>
#include <optional>
#include <vector>

#include "Log.h"
#include "TConnection.h"

// ---- fboption.ini -----------------------------------------------------------

namespace FbOptions {

namespace {

const QString kServerKey = QStringLiteral("fbserver");
const QString kPathKey = QStringLiteral("fbpathbd");

QStringList readLines(const QString& file) {
  QFile f(file);
  if (!f.open(QIODevice::ReadOnly)) return {};
  QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
  for (QString& line : lines) line.remove(QLatin1Char('\r'));
  while (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
  return lines;
}

bool isKey(const QString& line, const QString& key) {
  const qsizetype eq = line.indexOf(QLatin1Char('='));
  return eq > 0 && line.left(eq).trimmed().compare(key, Qt::CaseInsensitive) == 0;
}

QString valueOf(const QStringList& lines, const QString& key, bool* found) {
  for (const QString& line : lines)
    if (isKey(line, key)) {
      *found = true;
      return line.mid(line.indexOf(QLatin1Char('=')) + 1).trimmed();
    }
  *found = false;
  return {};
}

}  // namespace

QString FilePath(const QString& programDir) { return QDir(programDir).filePath(QStringLiteral("fboption.ini")); }

bool Exists(const QString& programDir) { return QFileInfo::exists(FilePath(programDir)); }

TLocation Defaults(const QString& programDir) {
  QString folder = QDir::cleanPath(QDir(programDir).absolutePath());
  if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
  return {QStringLiteral("127.0.0.1"), folder + QStringLiteral("BASEFILE.fdb")};
}

TLocation Read(const QString& programDir) {
  const QStringList lines = readLines(FilePath(programDir));
  TLocation result = Defaults(programDir);
  bool found = false;
  const QString server = valueOf(lines, kServerKey, &found);
  if (found) result.Server = server;
  const QString path = valueOf(lines, kPathKey, &found);
  if (found) result.Path = path;
  return result;
}

void Write(const QString& programDir, const TLocation& location) {
  QStringList lines = readLines(FilePath(programDir));
  const auto put = [&lines](const QString& key, const QString& value) {
    QString text = value;
    text.remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));
    for (QString& line : lines)
      if (isKey(line, key)) {
        line = key + QLatin1Char('=') + text;
        return;
      }
    lines << key + QLatin1Char('=') + text;
  };
  put(kServerKey, location.Server);
  put(kPathKey, location.Path);
  QSaveFile out(FilePath(programDir));
  if (!out.open(QIODevice::WriteOnly) || out.write((lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8()) < 0 ||
      !out.commit())
    throw TFileError(QStringLiteral("Не удалось записать файл ") + FilePath(programDir));
}

QString DatabaseName(const TLocation& location) { return location.Server + QLatin1Char(':') + location.Path; }

}  // namespace FbOptions

// ---- fbstore.ini ------------------------------------------------------------

namespace FbCredentials {

QString FilePath() {
  return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) + QStringLiteral("/fbstore.ini");
}

TFbCredentials Read(const QString& filePath) {
  TFbCredentials result;
  QFile file(filePath);
  if (!file.exists()) return result;
  const QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
  const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                                          QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
  if (file.permissions() & others) file.setPermissions(ownerOnly);
  if (!file.open(QIODevice::ReadOnly)) return result;
  for (QString line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
    line.remove(QLatin1Char('\r'));
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    if (eq <= 0) continue;
    const QString key = line.left(eq).trimmed().toLower();
    const QString value = line.mid(eq + 1);
    if (key == QLatin1String("user") && !value.trimmed().isEmpty()) result.User = value.trimmed();
    else if (key == QLatin1String("password")) result.Password = value;
  }
  return result;
}

}  // namespace FbCredentials

// ---- the client library -----------------------------------------------------

namespace {

constexpr unsigned short kDialect = 3;
// The largest segment the library moves at once.
constexpr unsigned short kSegment = 65535;

struct TStatus {
  ISC_STATUS v[ISC_STATUS_LENGTH] = {};
  ISC_STATUS* operator&() { return v; }
  bool Failed() const { return v[0] == 1 && v[1] != 0; }
};

// The server's words for a failure.
QString reasonOf(const ISC_STATUS* status) {
  QStringList parts;
  const ISC_STATUS* p = status;
  char buffer[1024];
  while (fb_interpret(buffer, sizeof buffer, &p) > 0) parts << QString::fromLocal8Bit(buffer).trimmed();
  return parts.isEmpty() ? QStringLiteral("ошибка сервера") : parts.join(QStringLiteral("; "));
}

// Is the failure a broken connection (the server went away or shut down)?
bool isLost(const ISC_STATUS* status) {
  for (int i = 0; i < ISC_STATUS_LENGTH && status[i] != isc_arg_end;) {
    if (status[i] == isc_arg_gds) {
      switch (status[i + 1]) {
        case isc_network_error:
        case isc_net_read_err:
        case isc_net_write_err:
        case isc_lost_db_connection:
        case isc_shutdown:
        case isc_att_shutdown:
          return true;
        default:
          break;
      }
    }
    i += status[i] == isc_arg_cstring ? 3 : 2;
  }
  return false;
}

bool isKeyViolation(const ISC_STATUS* status) {
  for (int i = 0; i < ISC_STATUS_LENGTH && status[i] != isc_arg_end;) {
    if (status[i] == isc_arg_gds && (status[i + 1] == isc_unique_key_violation || status[i + 1] == isc_no_dup))
      return true;
    i += status[i] == isc_arg_cstring ? 3 : 2;
  }
  return false;
}

// A vector of input or output variables.
class TSqlda {
public:
  explicit TSqlda(int n) : m_bytes(XSQLDA_LENGTH(n), 0) {
    da()->version = SQLDA_VERSION1;
    da()->sqln = short(n);
    da()->sqld = short(n);
  }
  XSQLDA* da() { return reinterpret_cast<XSQLDA*>(m_bytes.data()); }
  XSQLVAR& var(int i) { return da()->sqlvar[i]; }

private:
  std::vector<char> m_bytes;
};

ISC_LONG keyOf(qint64 id) {
  if (id <= 0 || id > std::numeric_limits<ISC_LONG>::max()) throw TFbError(QStringLiteral("Неверный номер файла"));
  return ISC_LONG(id);
}

}  // namespace

struct TFbConnection::TImpl {
  isc_db_handle Db = 0;
  TFbCredentials Credentials;
  QString Database;

  [[noreturn]] void Fail(const ISC_STATUS* status) {
    const bool lost = isLost(status);
    if (lost) Drop();
    const QString reason = reasonOf(status);
    Log::Write(QStringLiteral("База файлов ") + Database, reason);
    if (lost) throw TFbError(QStringLiteral("связь с сервером базы файлов прервана"), true);
    if (isKeyViolation(status)) throw TFbError(QStringLiteral("ключ содержимого уже занят на сервере базы файлов"));
    throw TFbError(QStringLiteral("сервер базы файлов не выполнил запрос"));
  }
  void Check(TStatus& s) {
    if (s.Failed()) Fail(s.v);
  }
  // Forgets a broken attachment; the next use attaches again.
  void Drop() {
    if (!Db) return;
    TStatus s;
    isc_detach_database(&s, &Db);
    Db = 0;
  }
  void Attach() {
    if (Db) return;
    QByteArray dpb;
    dpb.append(char(isc_dpb_version1));
    const auto add = [&dpb](char tag, const QByteArray& value) {
      if (value.size() > 255) throw TFbError(QStringLiteral("Слишком длинный параметр подключения"));
      dpb.append(tag);
      dpb.append(char(value.size()));
      dpb.append(value);
    };
    add(char(isc_dpb_user_name), Credentials.User.toUtf8());
    add(char(isc_dpb_password), Credentials.Password.toUtf8());
    add(char(isc_dpb_lc_ctype), QByteArrayLiteral("WIN1251"));
    add(char(isc_dpb_connect_timeout), QByteArray(1, char(10)));
    const QByteArray name = Database.toUtf8();
    TStatus s;
    // The client library puts handlers of its own on SIGTERM and SIGINT at
    // its first attachment, and they keep the program from ending: the
    // program's own handling is put back at once.
    struct sigaction term {}, interrupt {};
    sigaction(SIGTERM, nullptr, &term);
    sigaction(SIGINT, nullptr, &interrupt);
    isc_attach_database(&s, short(name.size()), name.constData(), &Db, short(dpb.size()), dpb.constData());
    sigaction(SIGTERM, &term, nullptr);
    sigaction(SIGINT, &interrupt, nullptr);
    if (s.Failed()) {
      Db = 0;
      Log::Write(QStringLiteral("Нет связи с базой файлов ") + Database, reasonOf(s.v));
      throw TFbError(QStringLiteral("нет связи с сервером базы файлов ") + Database.section(QLatin1Char(':'), 0, 0),
                     true);
    }
  }
};

namespace {

// A transaction: read committed, record version, no wait; rolled back unless committed.
class TTx {
public:
  TTx(TFbConnection::TImpl& fb, bool write) : m_fb(fb) {
    fb.Attach();
    static const char writeTpb[] = {isc_tpb_version3, isc_tpb_write, isc_tpb_read_committed, isc_tpb_rec_version,
                                    isc_tpb_nowait};
    static const char readTpb[] = {isc_tpb_version3, isc_tpb_read, isc_tpb_read_committed, isc_tpb_rec_version,
                                   isc_tpb_nowait};
    TStatus s;
    isc_start_transaction(&s, &m_tr, 1, &fb.Db, short(sizeof writeTpb), write ? writeTpb : readTpb);
    if (s.Failed()) {
      m_tr = 0;
      fb.Fail(s.v);
    }
  }
  ~TTx() {
    if (!m_tr) return;
    TStatus s;
    isc_rollback_transaction(&s, &m_tr);
    if (s.Failed()) {
      // A transaction of a broken attachment cannot be rolled back: drop it.
      TStatus t;
      fb_disconnect_transaction(&t, &m_tr);
    }
  }
  TTx(const TTx&) = delete;
  TTx& operator=(const TTx&) = delete;
  isc_tr_handle* operator&() { return &m_tr; }
  void Commit() {
    TStatus s;
    isc_commit_transaction(&s, &m_tr);
    m_fb.Check(s);
    m_tr = 0;
  }
  TFbConnection::TImpl& Fb() { return m_fb; }

private:
  TFbConnection::TImpl& m_fb;
  isc_tr_handle m_tr = 0;
};

// A prepared statement, freed on every path.
class TStmt {
public:
  TStmt(TTx& tx, const QString& sql, XSQLDA* out = nullptr) : m_tx(tx) {
    TFbConnection::TImpl& fb = tx.Fb();
    TStatus s;
    isc_dsql_allocate_statement(&s, &fb.Db, &m_st);
    fb.Check(s);
    const QByteArray text = sql.toUtf8();
    isc_dsql_prepare(&s, &tx, &m_st, 0, text.constData(), kDialect, out);
    fb.Check(s);
  }
  ~TStmt() {
    TStatus s;
    if (m_st) isc_dsql_free_statement(&s, &m_st, DSQL_drop);
  }
  TStmt(const TStmt&) = delete;
  TStmt& operator=(const TStmt&) = delete;
  void Execute(XSQLDA* in) {
    TStatus s;
    isc_dsql_execute(&s, &m_tx, &m_st, kDialect, in);
    m_tx.Fb().Check(s);
  }
  // False when there is no (further) row.
  bool Fetch(XSQLDA* out) {
    TStatus s;
    const ISC_STATUS rc = isc_dsql_fetch(&s, &m_st, kDialect, out);
    if (rc == 100) return false;
    m_tx.Fb().Check(s);
    return true;
  }

private:
  TTx& m_tx;
  isc_stmt_handle m_st = 0;
};

// BIGINT input variables, a null for each value missing, and at most one blob.
class TArgs {
public:
  TArgs() : TArgs(std::initializer_list<std::optional<qint64>>{}) {}
  TArgs(const TArgs&) = delete;
  TArgs& operator=(const TArgs&) = delete;
  explicit TArgs(std::initializer_list<std::optional<qint64>> values, const ISC_QUAD* blob = nullptr)
      : m_values(values.size()), m_nulls(values.size() + 1, 0), m_in(int(values.size()) + (blob ? 1 : 0)) {
    int i = 0;
    for (const std::optional<qint64>& value : values) {
      m_values[i] = value.value_or(0);
      m_nulls[i] = value ? 0 : -1;
      XSQLVAR& v = m_in.var(i);
      v.sqltype = SQL_INT64 + 1;
      v.sqlscale = 0;
      v.sqllen = sizeof(ISC_INT64);
      v.sqldata = reinterpret_cast<ISC_SCHAR*>(&m_values[i]);
      v.sqlind = &m_nulls[i];
      ++i;
    }
    if (blob) {
      m_blob = *blob;
      XSQLVAR& v = m_in.var(i);
      v.sqltype = SQL_BLOB + 1;
      v.sqllen = sizeof(ISC_QUAD);
      v.sqldata = reinterpret_cast<ISC_SCHAR*>(&m_blob);
      v.sqlind = &m_nulls[i];
    }
  }
  XSQLDA* da() { return m_values.empty() && m_in.da()->sqld == 0 ? nullptr : m_in.da(); }

private:
  std::vector<ISC_INT64> m_values;
  std::vector<ISC_SHORT> m_nulls;
  TSqlda m_in;
  ISC_QUAD m_blob{};
};

// The rows of a select of integer columns (a null reads as 0).
QVector<QVector<qint64>> selectInts(TTx& tx, const QString& sql, TArgs&& args, int columns) {
  TSqlda out(columns);
  std::vector<ISC_INT64> values(columns, 0);
  std::vector<ISC_SHORT> nulls(columns, 0);
  TStmt select(tx, sql, out.da());
  for (int i = 0; i < columns; ++i) {
    XSQLVAR& v = out.var(i);
    v.sqltype = SQL_INT64 + 1;
    v.sqlscale = 0;
    v.sqllen = sizeof(ISC_INT64);
    v.sqldata = reinterpret_cast<ISC_SCHAR*>(&values[i]);
    v.sqlind = &nulls[i];
  }
  select.Execute(args.da());
  QVector<QVector<qint64>> rows;
  while (select.Fetch(out.da())) {
    QVector<qint64> row(columns);
    for (int i = 0; i < columns; ++i) row[i] = nulls[i] ? 0 : qint64(values[i]);
    rows << row;
  }
  return rows;
}

void exec(TTx& tx, const QString& sql, TArgs&& args) {
  TStmt statement(tx, sql);
  statement.Execute(args.da());
}

void execImmediate(TFbConnection::TImpl& fb, const QString& sql) {
  TTx tx(fb, true);
  const QByteArray text = sql.toUtf8();
  TStatus s;
  isc_dsql_execute_immediate(&s, &fb.Db, &tx, 0, text.constData(), kDialect, nullptr);
  fb.Check(s);
  tx.Commit();
}

// Moves the table's generator past the keys the table holds (a store kept
// by earlier versions, whose keys were the rows' ids).
void syncGenerator(TFbConnection::TImpl& fb, const QString& table) {
  TTx tx(fb, true);
  const QVector<QVector<qint64>> now =
      selectInts(tx,
                 QStringLiteral("SELECT GEN_ID(GEN_") + table + QStringLiteral("_ID, 0), (SELECT MAX(ID) FROM ") +
                     table + QStringLiteral(") FROM RDB$DATABASE"),
                 TArgs(), 2);
  if (!now.isEmpty() && now[0][1] > now[0][0])
    selectInts(tx,
               QStringLiteral("SELECT GEN_ID(GEN_") + table + QStringLiteral("_ID, ") +
                   QString::number(now[0][1] - now[0][0]) + QStringLiteral(") FROM RDB$DATABASE"),
               TArgs(), 1);
  tx.Commit();
}

// ---- the database's side ----------------------------------------------------

struct TRowPlace {
  QString Table;
  QString Key;
};

TRowPlace rowPlaceOf(TFileKind kind) {
  switch (kind) {
    case TFileKind::Client:
      return {QStringLiteral("Files"), QStringLiteral("f_id")};
    case TFileKind::Relation:
      return {QStringLiteral("RelFiles"), QStringLiteral("f_Id")};
    case TFileKind::Sale:
      return {QStringLiteral("SaleFiles"), QStringLiteral("f_id")};
  }
  return {QStringLiteral("Files"), QStringLiteral("f_id")};
}

// A database that the upgrade has not reached yet gets the columns the store keeps.
void ensureColumns(TConnection& db) {
  static const char* const columns[][2] = {
      {"Files", "f_StoreId"}, {"RelFiles", "f_StoreId"}, {"SaleFiles", "f_StoreId"}, {"Reg", "f_StoreBase"},
      {"Reg", "f_StoreFile"}};
  for (const auto& [table, column] : columns) {
    const QString t = QString::fromLatin1(table);
    const QString c = QString::fromLatin1(column);
    if (db.Scalar(QStringLiteral("SELECT count(*) FROM pragma_table_info(@0) WHERE name = @1 COLLATE NOCASE"), {t, c})
            .toLongLong() == 0)
      db.Exec(QStringLiteral("ALTER TABLE ") + t + QStringLiteral(" ADD COLUMN ") + c + QStringLiteral(" INTEGER"));
  }
}

// Which file a database is (its device and file number, read without
// opening it); "" where that cannot be told.
QString fileIdentity(const QString& path) {
#ifdef Q_OS_UNIX
  struct stat st;
  if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &st) != 0) return {};
  return QStringLiteral("%1:%2").arg(qulonglong(st.st_dev)).arg(qulonglong(st.st_ino));
#else
  Q_UNUSED(path);
  return {};
#endif
}

// The store's table of the numbers given to databases, each with the file
// (on its workstation) it was given to.
const QString kBasesTable = QStringLiteral("FILES_BASES");

// The database file on this workstation as a number: the machine's name,
// the file's full path and its identity (a file number alone may be given
// again to a later file).
qint64 ownerKeyOf(TConnection& db) {
  const QString identity = QSysInfo::machineHostName() + QLatin1Char('|') +
                           QFileInfo(db.Path()).absoluteFilePath() + QLatin1Char('|') + fileIdentity(db.Path());
  const QByteArray digest = QCryptographicHash::hash(identity.toUtf8(), QCryptographicHash::Sha256);
  qint64 key = 0;
  std::memcpy(&key, digest.constData(), sizeof key);
  return key & std::numeric_limits<qint64>::max();
}

// Records on the server, committed at once, that the number was given to
// this file: if the database's own transaction is taken back (the program
// killed in its first add), the start-up tidy still finds the contents
// written under the number. A store without the table goes without.
void claimBase(TFbConnection::TImpl& fb, TConnection& db, qint64 base) {
  try {
    TTx tx(fb, true);
    exec(tx, QStringLiteral("INSERT INTO ") + kBasesTable + QStringLiteral(" (BASE_ID, OWNER_KEY) VALUES (?, ?)"),
         TArgs({base, ownerKeyOf(db)}));
    tx.Commit();
  } catch (const TFbError& e) {
    if (e.Lost) throw;
    Log::Write(QStringLiteral("База файлов: номер базы данных не записан на сервере"), e.Text());
  }
}

// The database's number in the store, given on first need. The number is
// kept with the file it was given to: a copy of the database (a restored
// backup, a copied file) is another file and draws a number of its own, so
// that it never settles (and removes) the original's pending contents, nor
// removes the contents it inherited. A number kept without its file (an
// older database) is this file's.
qint64 baseOf(TFbConnection::TImpl& fb, TConnection& db) {
  ensureColumns(db);
  const QString here = fileIdentity(db.Path());
  const QVariant stored = db.Scalar(QStringLiteral("SELECT f_StoreBase FROM Reg ORDER BY f_id LIMIT 1"));
  const QString storedFile =
      db.Scalar(QStringLiteral("SELECT f_StoreFile FROM Reg ORDER BY f_id LIMIT 1")).toString();
  if (stored.isValid() && !stored.isNull() && stored.toLongLong() > 0) {
    if (here.isEmpty() || storedFile == here) return stored.toLongLong();
    if (storedFile.isEmpty()) {
      db.Exec(QStringLiteral("UPDATE Reg SET f_StoreFile = @0 WHERE f_id = (SELECT MIN(f_id) FROM Reg)"), {here});
      return stored.toLongLong();
    }
    Log::Write(QStringLiteral("База данных скопирована: ей дан свой номер в хранилище файлов"),
               storedFile + QStringLiteral(" -> ") + here);
  }
  const qint64 base = qint64(QRandomGenerator::system()->generate64() >> 2) + 1;
  claimBase(fb, db, base);
  const QVariant file = here.isEmpty() ? QVariant() : QVariant(here);
  // A NULL cell reads like no row at all: the rows are counted.
  if (db.Scalar(QStringLiteral("SELECT count(*) FROM Reg")).toLongLong() > 0)
    db.Exec(QStringLiteral("UPDATE Reg SET f_StoreBase = @0, f_StoreFile = @1 WHERE f_id = (SELECT MIN(f_id) FROM Reg)"),
            {base, file});
  else
    db.Exec(QStringLiteral("INSERT INTO Reg (f_StoreBase, f_StoreFile) VALUES (@0, @1)"), {base, file});
  return base;
}

// The content's key kept in the file's row; none for a row of an older
// store (or no row).
std::optional<qint64> storeKeyOf(TConnection& db, TFileKind kind, qint64 id) {
  const TRowPlace p = rowPlaceOf(kind);
  const QVariant key = db.Scalar(
      QStringLiteral("SELECT f_StoreId FROM ") + p.Table + QStringLiteral(" WHERE ") + p.Key + QStringLiteral(" = @0"),
      {id});
  if (!key.isValid() || key.isNull()) return std::nullopt;
  return key.toLongLong();
}

// Settles this database's pending contents of a kind (the caller holds the
// database's write lock, so no other write of it is between its two steps):
// a content whose row is there becomes final, any other is removed.
int settle(TFbConnection::TImpl& fb, TConnection& db, TFileKind kind, qint64 base) {
  const QString table = TFbConnection::TableOf(kind);
  const TRowPlace p = rowPlaceOf(kind);
  TTx tx(fb, true);
  const QVector<QVector<qint64>> pending = selectInts(
      tx, QStringLiteral("SELECT ID, FILE_ID FROM ") + table + QStringLiteral(" WHERE PENDING = 1 AND BASE_ID = ?"),
      TArgs({base}), 2);
  int removed = 0;
  for (const QVector<qint64>& row : pending) {
    const bool kept = db.Scalar(QStringLiteral("SELECT 1 FROM ") + p.Table + QStringLiteral(" WHERE ") + p.Key +
                                    QStringLiteral(" = @0 AND f_StoreId = @1"),
                                {row[1], row[0]})
                          .isValid();
    if (kept) {
      exec(tx, QStringLiteral("UPDATE ") + table + QStringLiteral(" SET PENDING = 0 WHERE ID = ?"), TArgs({row[0]}));
    } else {
      exec(tx, QStringLiteral("DELETE FROM ") + table + QStringLiteral(" WHERE ID = ?"), TArgs({row[0]}));
      Log::Write(QStringLiteral("База файлов: удалено содержимое без записи файла"),
                 table + QStringLiteral(" ID ") + QString::number(row[0]) + QStringLiteral(", FILE_ID ") +
                     QString::number(row[1]));
      ++removed;
    }
  }
  tx.Commit();
  return removed;
}

// A new key for a content: the generator's next value, moved past keys an
// older store gave when one is taken.
qint64 drawKey(TFbConnection::TImpl& fb, const QString& table) {
  for (int attempt = 0;; ++attempt) {
    qint64 key = 0;
    bool taken = false;
    {
      TTx tx(fb, true);
      key = selectInts(tx, QStringLiteral("SELECT GEN_ID(GEN_") + table + QStringLiteral("_ID, 1) FROM RDB$DATABASE"),
                       TArgs(), 1)
                .value(0)
                .value(0);
      taken = !selectInts(tx, QStringLiteral("SELECT ID FROM ") + table + QStringLiteral(" WHERE ID = ?"),
                          TArgs({key}), 1)
                   .isEmpty();
      tx.Commit();
    }
    if (!taken) return keyOf(key);
    if (attempt > 0) throw TFbError(QStringLiteral("ключ содержимого уже занят на сервере базы файлов"));
    syncGenerator(fb, table);
  }
}

// The condition finding a file's content: by its key, or as an older store kept it.
QString whereOf(const std::optional<qint64>& key) {
  return key ? QStringLiteral(" WHERE ID = ?") : QStringLiteral(" WHERE FILE_ID = ? AND BASE_ID IS NULL");
}

}  // namespace

TFbConnection::TFbConnection() : m_impl(std::make_unique<TImpl>()) {}

TFbConnection::~TFbConnection() { Disconnect(); }

void TFbConnection::Connect(const QString& database, const TFbCredentials& credentials) {
  Disconnect();
  m_impl->Credentials = credentials;
  m_impl->Database = database;
  m_database = database;
  m_impl->Attach();
}

void TFbConnection::Disconnect() { m_impl->Drop(); }

bool TFbConnection::Connected() const { return m_impl->Db != 0; }

QString TFbConnection::TableOf(TFileKind kind) {
  switch (kind) {
    case TFileKind::Client:
      return QStringLiteral("FILES_CLIENT");
    case TFileKind::Relation:
      return QStringLiteral("FILES_REL");
    case TFileKind::Sale:
      return QStringLiteral("FILES_SALE");
  }
  return QStringLiteral("FILES_CLIENT");
}

QStringList TFbConnection::EnsureTables() {
  QStringList created;
  for (const TFileKind kind : {TFileKind::Client, TFileKind::Relation, TFileKind::Sale}) {
    const QString table = TableOf(kind);
    bool there = true;
    try {
      TTx tx(*m_impl, false);
      TStmt probe(tx, QStringLiteral("SELECT FIRST 1 ID FROM ") + table);
      tx.Commit();
    } catch (const TFbError& e) {
      if (e.Lost) throw;
      // A table that cannot be read is missing: it is created below.
      there = false;
    }
    if (!there) {
      execImmediate(*m_impl, QStringLiteral("CREATE TABLE ") + table +
                                 QStringLiteral(" (  ID INTEGER NOT NULL,  FILE_ID INTEGER,  FILEDATA BLOB SUB_TYPE 0 "
                                                "SEGMENT SIZE 80)"));
      execImmediate(*m_impl, QStringLiteral("ALTER TABLE ") + table + QStringLiteral(" ADD CONSTRAINT PK_") + table +
                                 QStringLiteral(" PRIMARY KEY (ID)"));
      execImmediate(*m_impl, QStringLiteral("CREATE SEQUENCE GEN_") + table + QStringLiteral("_ID"));
      execImmediate(*m_impl, QStringLiteral("CREATE TRIGGER ") + table + QStringLiteral("_BI FOR ") + table +
                                 QStringLiteral(" ACTIVE BEFORE INSERT POSITION 0 AS BEGIN IF (NEW.ID IS NULL) THEN "
                                                "NEW.ID = GEN_ID(GEN_") +
                                 table + QStringLiteral("_ID, 1); END"));
      created << table;
    }
    // The columns that tell whose content it is and whether its row committed.
    bool marked = true;
    try {
      TTx tx(*m_impl, false);
      TStmt probe(tx, QStringLiteral("SELECT FIRST 1 BASE_ID, PENDING FROM ") + table);
      tx.Commit();
    } catch (const TFbError& e) {
      if (e.Lost) throw;
      marked = false;
    }
    if (!marked) {
      execImmediate(*m_impl,
                    QStringLiteral("ALTER TABLE ") + table + QStringLiteral(" ADD BASE_ID BIGINT, ADD PENDING SMALLINT"));
      execImmediate(*m_impl, QStringLiteral("CREATE INDEX IX_") + table + QStringLiteral("_PENDING ON ") + table +
                                 QStringLiteral(" (PENDING)"));
    }
    syncGenerator(*m_impl, table);
  }
  // The numbers given to databases (not one of the file tables).
  bool bases = true;
  try {
    TTx tx(*m_impl, false);
    TStmt probe(tx, QStringLiteral("SELECT FIRST 1 BASE_ID, OWNER_KEY FROM ") + kBasesTable);
    tx.Commit();
  } catch (const TFbError& e) {
    if (e.Lost) throw;
    bases = false;
  }
  // A user of the store who may not create tables (made before this table
  // existed) goes on without it, as the claims of numbers do.
  if (!bases) {
    try {
      execImmediate(*m_impl, QStringLiteral("CREATE TABLE ") + kBasesTable +
                                 QStringLiteral(" (BASE_ID BIGINT NOT NULL PRIMARY KEY, OWNER_KEY BIGINT)"));
    } catch (const TFbError& e) {
      if (e.Lost) throw;
      Log::Write(QStringLiteral("База файлов: таблица номеров баз данных не создана"), e.Text());
    }
  }
  return created;
}

// ---- the store --------------------------------------------------------------

void TFirebirdFileStore::Write(TFileKind kind, qint64 id, QIODevice& source, qint64 size) {
  try {
    TFbConnection::TImpl& fb = m_fb.Impl();
    const QString table = TFbConnection::TableOf(kind);
    const TRowPlace place = rowPlaceOf(kind);
    keyOf(id);
    const qint64 base = baseOf(fb, m_db);
    settle(fb, m_db, kind, base);
    const qint64 key = drawKey(fb, table);
    {
      TTx tx(fb, true);
      ISC_QUAD blobId{};
      isc_blob_handle blob = 0;
      TStatus s;
      isc_create_blob2(&s, &fb.Db, &tx, &blob, &blobId, 0, nullptr);
      fb.Check(s);
      std::vector<char> chunk(kSegment);
      for (qint64 done = 0; done < size;) {
        const qint64 n = source.read(chunk.data(), qMin<qint64>(kSegment, size - done));
        if (n <= 0) {
          TStatus c;
          isc_cancel_blob(&c, &blob);
          throw TFbError(QStringLiteral("не удалось прочитать файл"));
        }
        isc_put_segment(&s, &blob, static_cast<unsigned short>(n), chunk.data());
        if (s.Failed()) {
          TStatus c;
          isc_cancel_blob(&c, &blob);
          fb.Fail(s.v);
        }
        done += n;
      }
      isc_close_blob(&s, &blob);
      fb.Check(s);
      exec(tx,
           QStringLiteral("INSERT INTO ") + table +
               QStringLiteral(" (ID, FILE_ID, BASE_ID, PENDING, FILEDATA) VALUES (?, ?, ?, 1, ?)"),
           TArgs({key, id, base}, &blobId));
      tx.Commit();
    }
    // The row keeps the key; until its transaction commits the content stays pending.
    try {
      m_db.Exec(QStringLiteral("UPDATE ") + place.Table + QStringLiteral(" SET f_StoreId = @0 WHERE ") + place.Key +
                    QStringLiteral(" = @1"),
                {key, id});
      if (m_db.Changes() != 1) throw TDbError(QStringLiteral("Запись файла не найдена"));
    } catch (...) {
      try {
        TTx tx(fb, true);
        exec(tx, QStringLiteral("DELETE FROM ") + table + QStringLiteral(" WHERE ID = ?"), TArgs({key}));
        tx.Commit();
      } catch (const std::exception&) {
        // Pending: removed by the next write or start.
      }
      throw;
    }
  } catch (const TAppError& e) {
    throw TFileStoreError(kStoreWriteFailedText + e.Text());
  }
}

bool TFirebirdFileStore::Read(TFileKind kind, qint64 id, QIODevice& target) {
  TFbConnection::TImpl& fb = m_fb.Impl();
  const std::optional<qint64> key = storeKeyOf(m_db, kind, id);
  TTx tx(fb, false);
  ISC_QUAD blobId{};
  ISC_SHORT isNull = 0;
  TSqlda out(1);
  TStmt select(tx,
               QStringLiteral("SELECT FIRST 1 FILEDATA FROM ") + TFbConnection::TableOf(kind) + whereOf(key) +
                   QStringLiteral(" ORDER BY ID"),
               out.da());
  XSQLVAR& v = out.var(0);
  v.sqltype = SQL_BLOB + 1;
  v.sqllen = sizeof(ISC_QUAD);
  v.sqldata = reinterpret_cast<ISC_SCHAR*>(&blobId);
  v.sqlind = &isNull;
  select.Execute(TArgs({key.value_or(keyOf(id))}).da());
  if (!select.Fetch(out.da())) return false;  // deleted elsewhere
  if (isNull == 0) {
    isc_blob_handle blob = 0;
    TStatus s;
    isc_open_blob2(&s, &fb.Db, &tx, &blob, &blobId, 0, nullptr);
    fb.Check(s);
    std::vector<char> chunk(kSegment);
    for (;;) {
      unsigned short got = 0;
      const ISC_STATUS rc = isc_get_segment(&s, &blob, &got, kSegment, chunk.data());
      if (rc == isc_segstr_eof) break;
      if (rc != 0 && rc != isc_segment) {
        TStatus c;
        isc_close_blob(&c, &blob);
        fb.Fail(s.v);
      }
      if (got > 0 && target.write(chunk.data(), got) != got) {
        TStatus c;
        isc_close_blob(&c, &blob);
        throw TFileError(QStringLiteral("Не удалось записать файл"));
      }
    }
    isc_close_blob(&s, &blob);
    fb.Check(s);
  }
  tx.Commit();
  return true;
}

bool TFirebirdFileStore::Remove(TFileKind kind, qint64 id) {
  TFbConnection::TImpl& fb = m_fb.Impl();
  const std::optional<qint64> key = storeKeyOf(m_db, kind, id);
  const QString table = TFbConnection::TableOf(kind);
  const qint64 value = key.value_or(keyOf(id));
  // Only a content this database wrote is its to remove: one it inherited
  // (it is a copy of another database file) is still listed by that file.
  const qint64 base = key ? baseOf(fb, m_db) : 0;
  TTx tx(fb, true);
  const QVector<qint64> counts =
      selectInts(tx,
                 QStringLiteral("SELECT COUNT(*), COUNT(CASE WHEN BASE_ID = ? THEN 1 END) FROM ") + table + whereOf(key),
                 TArgs({base, value}), 2)
          .value(0);
  if (counts.value(0) == 0) return false;  // nothing stored for the file
  if (key && counts.value(1) == 0) {
    tx.Commit();
    return true;  // left on the server for the file that wrote it
  }
  exec(tx, QStringLiteral("DELETE FROM ") + table + whereOf(key), TArgs({value}));
  tx.Commit();
  return true;
}

int TFirebirdFileStore::Tidy(TFbConnection& connection, TConnection& db, int waitMs) {
  int removed = 0;
  if (!db.Connected()) return 0;
  SetBusyWait(db, waitMs);
  try {
    TTransaction transaction(db);
    TFbConnection::TImpl& fb = connection.Impl();
    const qint64 base = baseOf(fb, db);
    for (const TFileKind kind : {TFileKind::Client, TFileKind::Relation, TFileKind::Sale})
      removed += settle(fb, db, kind, base);
    // Numbers this file was given whose giving was taken back: their pending
    // contents have no row here and are removed; a number left without
    // contents is forgotten.
    QVector<QVector<qint64>> lost;
    try {
      TTx tx(fb, false);
      lost = selectInts(tx, QStringLiteral("SELECT BASE_ID FROM ") + kBasesTable +
                                QStringLiteral(" WHERE OWNER_KEY = ? AND BASE_ID <> ?"),
                        TArgs({ownerKeyOf(db), base}), 1);
      tx.Commit();
    } catch (const TFbError& e) {
      if (e.Lost) throw;  // else a store without the table
    }
    for (const QVector<qint64>& row : lost) {
      const qint64 old = row.value(0);
      qint64 left = 0;
      for (const TFileKind kind : {TFileKind::Client, TFileKind::Relation, TFileKind::Sale}) {
        removed += settle(fb, db, kind, old);
        TTx tx(fb, false);
        left += selectInts(tx, QStringLiteral("SELECT COUNT(*) FROM ") + TFbConnection::TableOf(kind) +
                                   QStringLiteral(" WHERE BASE_ID = ?"),
                           TArgs({old}), 1)
                    .value(0)
                    .value(0);
        tx.Commit();
      }
      if (left == 0) {
        TTx tx(fb, true);
        exec(tx, QStringLiteral("DELETE FROM ") + kBasesTable + QStringLiteral(" WHERE BASE_ID = ?"), TArgs({old}));
        tx.Commit();
      }
    }
    transaction.Commit();
  } catch (const TAppError& e) {
    Log::Write(QStringLiteral("База файлов: незавершённые записи не разобраны"), e.Text());
  } catch (const std::exception& e) {
    Log::Write(QStringLiteral("База файлов: незавершённые записи не разобраны"), e.what());
  }
  SetBusyWait(db, db.BusyTimeoutMs);
  return removed;
}
