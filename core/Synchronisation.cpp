// Merging another database file of the program into the current one.
//
// The other file is attached to the program's connection as the read-only
// schema "src", so every copy is an INSERT … SELECT. Columns are copied by
// name (the two files may have been upgraded along different paths), ids of
// reference values, parameter types, groups and users are translated through
// maps kept in temporary tables, and each client is merged in a savepoint of
// its own: a failure leaves that client as it was and the ones before merged.
#include "Synchronisation.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QStringList>
#include <QUrl>
#include <sqlite3.h>

#include <algorithm>

#include "Errors.h"
#include "Log.h"
#include "SqlDialect.h"
#include "TConnection.h"
#include "TDataSet.h"

namespace Synchronisation {

QString WrongFileText() { return QStringLiteral("Невозможно подключиться к базе. Возможно указан неверный файл."); }
QString DamagedFileText() { return QStringLiteral("Файл базы данных повреждён."); }
QString ForeignFileText() { return QStringLiteral("Файл не является базой данных программы."); }
QString NewerFileText() { return QStringLiteral("База данных создана более новой версией программы."); }
QString DamagedOrForeignFileText() { return QStringLiteral("Файл повреждён или не является базой данных программы."); }
QString MissingFileText(const QString& path) { return QStringLiteral("Файл не найден: ") + path; }

namespace {

// Reference columns of a client that hold ids of reference values.
const char* const kClientReferences[] = {
    "f_Type",      "f_Activity",  "f_NumEmployee", "f_HowKnow",    "f_UrCountry",  "f_UrRegion",    "f_UrArea",
    "f_UrCity",    "f_UrStreet",  "f_FactCountry", "f_FactRegion", "f_FactArea",   "f_FactCity",    "f_FactStreet",
    "f_CorrCountry", "f_CorrRegion", "f_CorrArea", "f_CorrCity",   "f_CorrStreet"};

QString quoted(const QString& name) { return QLatin1Char('"') + name + QLatin1Char('"'); }

// A value through a map: the mapped id, or the empty text for a key the map
// does not hold ("0" and empty included).
QString mapped(const QString& map, const QString& column) {
  return QStringLiteral("COALESCE((SELECT m.dst FROM temp.%1 m WHERE m.src = s.%2), '')").arg(map, quoted(column));
}

// The run's statements, each prepared once: by a handle taken when the run's
// statement texts are built, or by its text on first use.
class TStatements {
public:
  explicit TStatements(TConnection& db) : m_db(db) {}
  ~TStatements() { Clear(); }
  void Clear() {
    for (sqlite3_stmt* s : std::as_const(m_stmts)) sqlite3_finalize(s);
    m_stmts.clear();
    m_sql.clear();
    m_ids.clear();
  }
  // Prepares a statement for the rest of the run; its handle.
  int Prepare(const QString& sql) {
    auto it = m_ids.constFind(sql);
    if (it != m_ids.constEnd()) return *it;
    m_stmts << m_db.Prepare(sql);
    m_sql << sql;
    m_ids.insert(sql, int(m_stmts.size()) - 1);
    return int(m_stmts.size()) - 1;
  }
  // Runs a statement without a result; returns the rows it changed.
  int Exec(int id, const QVariantList& values = {}) {
    sqlite3_stmt* s = bound(id, values);
    int rc;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
    }
    sqlite3_reset(s);
    if (rc != SQLITE_DONE) m_db.Fail(m_sql[id], rc);
    return m_db.Changes();
  }
  int Exec(const QString& sql, const QVariantList& values = {}) { return Exec(Prepare(sql), values); }
  // The rows of a statement (its first columns as 64-bit integers or texts).
  QList<QVariantList> Rows(int id, const QVariantList& values = {}) {
    sqlite3_stmt* s = bound(id, values);
    QList<QVariantList> out;
    int rc;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
      QVariantList row;
      for (int c = 0; c < sqlite3_column_count(s); ++c) row << ColumnVariant(s, c);
      out << row;
    }
    sqlite3_reset(s);
    if (rc != SQLITE_DONE) m_db.Fail(m_sql[id], rc);
    return out;
  }
  QList<QVariantList> Rows(const QString& sql, const QVariantList& values = {}) { return Rows(Prepare(sql), values); }

private:
  sqlite3_stmt* bound(int id, const QVariantList& values) {
    sqlite3_stmt* s = m_stmts[id];
    sqlite3_reset(s);
    sqlite3_clear_bindings(s);
    TConnection::Bind(s, values, m_sql[id]);
    return s;
  }

  TConnection& m_db;
  QVector<sqlite3_stmt*> m_stmts;
  QStringList m_sql;
  QHash<QString, int> m_ids;
};

struct TColumn {
  QString Name;
  bool Key = false;
};

QList<TColumn> tableColumns(TConnection& db, const QString& schema, const QString& table) {
  TDataSet q(&db);
  q.SQL = QStringLiteral("PRAGMA %1.table_info(%2)").arg(schema, quoted(table));
  q.Open();
  QList<TColumn> out;
  for (int r = 0; r < q.RecordCount(); ++r)
    out << TColumn{q.ValueAt(r, 1).toString(), q.ValueAt(r, 5).toInt() > 0};
  return out;
}

// Builds the copies of one table: the columns both files have, by name, the
// key excepted, with some of them given by other expressions.
class TCopy {
public:
  TCopy() = default;
  TCopy(TConnection& db, const QString& table) : m_table(table) {
    QSet<QString> source;
    for (const TColumn& c : tableColumns(db, QStringLiteral("src"), table)) source.insert(c.Name.toLower());
    for (const TColumn& c : tableColumns(db, QStringLiteral("main"), table))
      if (!c.Key && source.contains(c.Name.toLower())) m_columns << c.Name;
  }
  bool Has(const QString& column) const { return m_columns.contains(column, Qt::CaseInsensitive); }
  // Sets a column to an expression over the source row "s" (a column that only
  // the destination has is added).
  void Set(const QString& column, const QString& expression) {
    for (const QString& c : std::as_const(m_columns))
      if (c.compare(column, Qt::CaseInsensitive) == 0) {
        m_set.insert(c.toLower(), expression);
        return;
      }
    m_columns << column;
    m_set.insert(column.toLower(), expression);
  }
  // Translates a column through a map when both files have it.
  void Map(const QString& column, const QString& map) {
    if (Has(column)) Set(column, mapped(map, column));
  }
  QString ColumnList() const {
    QStringList out;
    for (const QString& c : m_columns) out << quoted(c);
    return out.join(QStringLiteral(", "));
  }
  QString Expressions() const {
    QStringList out;
    for (const QString& c : m_columns) out << m_set.value(c.toLower(), QStringLiteral("s.") + quoted(c));
    return out.join(QStringLiteral(", "));
  }
  // INSERT of the source rows chosen by a condition over "s".
  QString Insert(const QString& where) const {
    return QStringLiteral("INSERT INTO main.%1 (%2) SELECT %3 FROM src.%1 s WHERE %4")
        .arg(quoted(m_table), ColumnList(), Expressions(), where);
  }
  // UPDATE of one destination row (@1) from one source row (@0).
  QString Update() const {
    return QStringLiteral("UPDATE main.%1 SET (%2) = (SELECT %3 FROM src.%1 s WHERE s.rowid = @0) WHERE rowid = @1")
        .arg(quoted(m_table), ColumnList(), Expressions());
  }

private:
  QString m_table;
  QStringList m_columns;
  QHash<QString, QString> m_set;
};

// The source rows of a child table by the value of its owner column, through a
// temporary index (the other file may have no index on that column, and it is
// never written).
QString sourceRows(const QString& table) {
  return QStringLiteral("s.rowid IN (SELECT r FROM temp.%1 WHERE k = @0)").arg(QStringLiteral("sync_ix_") + table);
}

class TMerge {
public:
  TMerge(TConnection& db, const TSession& session, const TProgress& progress)
      : m_db(db), m_session(session), m_progress(progress), m_st(db) {}

  void Attach(const QString& path) {
    const QString uri = QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded) + QStringLiteral("?mode=ro");
    m_db.Exec(QStringLiteral("ATTACH DATABASE @0 AS src"), {uri});
    m_attached = true;
  }
  // The check of the file and the lookups made before the first step are long
  // on a large file: they have a bar of their own. The check moves it at most
  // every tenth of a second (SQLite asks back every few thousand instructions),
  // each lookup table and index made once. Its length is guessed from the file's size;
  // the bar stops one short of its end.
  void StartChecking(const QString& path) {
    m_path = path;
    const qint64 pages = m_db.Scalar(QStringLiteral("PRAGMA src.page_count")).toLongLong();
    m_ticksLeft = int(std::clamp<qint64>(pages / kPagesPerTick, 1, 1000)) + kPreparedTables;
    Start(m_ticksLeft + 1, QStringLiteral("Синхронизация: проверка файла..."));
    m_sinceTick.start();
  }
  // A lookup table or index made: the bar moves at once.
  void PreparedOne() {
    if (m_ticksLeft <= 0) return;
    --m_ticksLeft;
    Step();
    m_sinceTick.restart();
  }

  // The file's own check: empty when sound, else the first of its reasons. It
  // runs on a read-only connection of its own, the only one the bar is moved
  // from while a statement runs (what the window does on a move then cannot
  // reach that statement's connection).
  QString IntegrityProblem() {
    const QByteArray uri =
        (QUrl::fromLocalFile(m_path).toString(QUrl::FullyEncoded) + QStringLiteral("?mode=ro")).toUtf8();
    sqlite3* check = nullptr;
    QStringList reasons;
    int rc = sqlite3_open_v2(uri.constData(), &check, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
    sqlite3_stmt* stmt = nullptr;
    if (rc == SQLITE_OK) {
      SqlDialect::Register(check);
      sqlite3_busy_timeout(check, m_db.BusyTimeoutMs);
      sqlite3_progress_handler(check, 20000, &TMerge::onProgress, this);
      rc = sqlite3_prepare_v2(check, "PRAGMA integrity_check(20)", -1, &stmt, nullptr);
    }
    while (rc == SQLITE_OK || rc == SQLITE_ROW) {
      rc = sqlite3_step(stmt);
      if (rc == SQLITE_ROW)
        reasons << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
    }
    if (rc != SQLITE_DONE) reasons << QString::fromUtf8(sqlite3_errmsg(check));
    sqlite3_finalize(stmt);
    sqlite3_close(check);
    if (reasons.size() == 1 && reasons[0] == QLatin1String("ok")) return {};
    return reasons.isEmpty() ? QStringLiteral("проверка файла не дала ответа") : reasons.join(QLatin1Char('\n'));
  }
  void Detach() {
    m_st.Clear();
    if (!m_attached) return;
    try {
      for (const QString& t : std::as_const(m_temps)) m_db.Exec(QStringLiteral("DROP TABLE IF EXISTS temp.") + t);
      m_db.Exec(QStringLiteral("DETACH DATABASE src"));
    } catch (const std::exception& e) {
      // The source stays attached until the connection closes; the reason goes to the log.
      Log::Write(QStringLiteral("Не удалось отключить файл синхронизации"), e.what());
    }
    m_attached = false;
  }

  // The signature of the program's database in the attached file.
  bool IsProgramFile() {
    auto has = [this](const QString& table, const QStringList& columns) {
      const QList<TColumn> cols = tableColumns(m_db, QStringLiteral("src"), table);
      for (const QString& want : columns) {
        bool found = false;
        for (const TColumn& c : cols) found = found || c.Name.compare(want, Qt::CaseInsensitive) == 0;
        if (!found) return false;
      }
      return true;
    };
    return has(QStringLiteral("Reg"), {QStringLiteral("f_version")}) &&
           has(QStringLiteral("Clients"), {QStringLiteral("f_Id"), QStringLiteral("f_InternalId"),
                                           QStringLiteral("f_UpdateDate")}) &&
           has(QStringLiteral("Users"), {QStringLiteral("f_Login")});
  }

  // The attached file's schema version is later than this database's (which
  // this program keeps at its own): its columns may not match.
  bool IsNewer() {
    const QVariant source = m_db.Scalar(QStringLiteral("SELECT max(f_version) FROM src.Reg"));
    const QVariant own = m_db.Scalar(QStringLiteral("SELECT max(f_version) FROM main.Reg"));
    return !source.isNull() && !own.isNull() && source.toLongLong() > own.toLongLong();
  }

  void Prepare() {
    for (const char* map : {"sync_groups", "sync_values", "sync_types", "sync_users"}) {
      const QString name = QString::fromLatin1(map);
      m_db.Exec(QStringLiteral("DROP TABLE IF EXISTS temp.") + name);
      m_db.Exec(QStringLiteral("CREATE TEMP TABLE %1 (src INTEGER PRIMARY KEY, dst INTEGER)").arg(name));
      m_temps << name;
    }
    // Lookups of the other file's child rows by their owner.
    const QList<QPair<QString, QString>> children = {
        {QStringLiteral("OtherList"), QStringLiteral("f_Client")},  {QStringLiteral("Contacts"), QStringLiteral("f_Client")},
        {QStringLiteral("Bangs"), QStringLiteral("f_Client")},      {QStringLiteral("Files"), QStringLiteral("f_Client")},
        {QStringLiteral("Remembers"), QStringLiteral("f_Client")},  {QStringLiteral("Relations"), QStringLiteral("f_Client")},
        {QStringLiteral("Sales"), QStringLiteral("f_Client")},      {QStringLiteral("Docs"), QStringLiteral("f_Sale")},
        {QStringLiteral("DocProducts"), QStringLiteral("f_Doc")},   {QStringLiteral("Pays"), QStringLiteral("f_Sale")},
        {QStringLiteral("Stages"), QStringLiteral("f_Sale")},       {QStringLiteral("SaleProducts"), QStringLiteral("f_Sale")},
        {QStringLiteral("SaleFiles"), QStringLiteral("f_Sale")}};
    static_assert(kPreparedTables == 13 + 3 + 1, "a move of the bar per lookup table, per index and for the users");
    for (const auto& [table, key] : children) {
      const QString name = QStringLiteral("sync_ix_") + table;
      m_db.Exec(QStringLiteral("DROP TABLE IF EXISTS temp.") + name);
      m_temps << name;
      m_db.Exec(QStringLiteral("CREATE TEMP TABLE %1 AS SELECT %2 AS k, rowid AS r FROM src.%3")
                    .arg(name, quoted(key), quoted(table)));
      m_db.Exec(QStringLiteral("CREATE INDEX temp.%1_k ON %1 (k)").arg(name));
      PreparedOne();
    }
    // The destination's rows of a sale are found by their sale.
    for (const char* index : {"ixDocProductsDoc ON DocProducts (f_Doc)", "ixStagesSale ON Stages (f_Sale)",
                              "ixSaleFilesSale ON SaleFiles (f_Sale)"}) {
      m_db.Exec(QStringLiteral("CREATE INDEX IF NOT EXISTS ") + QString::fromLatin1(index));
      PreparedOne();
    }

    // Users by login; one unknown here is the running administrator.
    m_db.Exec(QStringLiteral("INSERT INTO temp.sync_users (src, dst) SELECT s.f_Id, "
                             "(SELECT min(u.f_Id) FROM main.Users u WHERE u.f_Login = s.f_Login) "
                             "FROM src.Users s WHERE s.f_Login IS NOT NULL AND s.f_Id IS NOT NULL"));
    m_db.Exec(QStringLiteral("DELETE FROM temp.sync_users WHERE dst IS NULL"));
    PreparedOne();

    m_userExpr = [this](const QString& column) {
      return QStringLiteral("COALESCE((SELECT m.dst FROM temp.sync_users m WHERE m.src = s.%1), %2)")
          .arg(quoted(column))
          .arg(m_session.UserId);
    };
  }

  void Start(int total, const QString& text) {
    if (m_progress.Start) m_progress.Start(total, text);
  }
  void Step() {
    if (m_progress.Step) m_progress.Step();
  }
  int SourceCount(const QString& table) {
    return m_db.Scalar(QStringLiteral("SELECT count(*) FROM src.") + quoted(table)).toInt();
  }

  void Groups() {
    Start(SourceCount(QStringLiteral("Samples")), QStringLiteral("Синхронизация: группы..."));
    TTransaction t(m_db);
    m_db.Exec(QStringLiteral(
        "INSERT INTO main.Samples (f_name) SELECT s.f_name FROM src.Samples s WHERE NOT EXISTS "
        "(SELECT 1 FROM main.Samples d WHERE IFNULL(d.f_name, '') = IFNULL(s.f_name, '')) "
        "GROUP BY IFNULL(s.f_name, '') ORDER BY min(s.f_id)"));
    m_db.Exec(QStringLiteral(
        "INSERT INTO temp.sync_groups (src, dst) SELECT s.f_id, "
        "(SELECT min(d.f_id) FROM main.Samples d WHERE IFNULL(d.f_name, '') = IFNULL(s.f_name, '')) "
        "FROM src.Samples s WHERE s.f_id IS NOT NULL"));
    t.Commit();
  }

  void Memberships() {
    Start(SourceCount(QStringLiteral("ClientSample")), QStringLiteral("Синхронизация: клиенты в группах..."));
    TTransaction t(m_db);
    // A membership of a group the other file does not have is left out.
    m_db.Exec(QStringLiteral(
        "INSERT INTO main.ClientSample (f_client, f_sample) "
        "SELECT s.f_client, g.dst FROM src.ClientSample s JOIN temp.sync_groups g ON g.src = s.f_sample "
        "EXCEPT SELECT f_client, f_sample FROM main.ClientSample"));
    t.Commit();
  }

  void Access() {
    Start(SourceCount(QStringLiteral("ClientUsers")), QStringLiteral("Синхронизация: права доступа..."));
    TTransaction t(m_db);
    // Users are matched by login; rows of users unknown here are skipped.
    m_db.Exec(QStringLiteral(
        "INSERT INTO main.ClientUsers (f_client, f_user, f_allowEdit) "
        "SELECT s.f_client, u.dst, s.f_allowEdit FROM src.ClientUsers s JOIN temp.sync_users u ON u.src = s.f_user "
        "WHERE NOT EXISTS (SELECT 1 FROM main.ClientUsers d WHERE d.f_client = s.f_client AND d.f_user = u.dst) "
        "GROUP BY s.f_client, u.dst"));
    t.Commit();
  }

  void Values() {
    Start(SourceCount(QStringLiteral("CollectionValue")), QStringLiteral("Синхронизация: справочники..."));
    TTransaction t(m_db);
    // A value matches one of the same list with exactly the same text.
    m_db.Exec(QStringLiteral(
        "INSERT INTO main.CollectionValue (f_Collection, f_Value) SELECT s.f_Collection, s.f_Value "
        "FROM src.CollectionValue s WHERE NOT EXISTS (SELECT 1 FROM main.CollectionValue d "
        "WHERE d.f_Collection = s.f_Collection AND d.f_Value IS s.f_Value COLLATE BINARY) "
        "GROUP BY s.f_Collection, s.f_Value COLLATE BINARY ORDER BY min(s.f_Id)"));
    m_db.Exec(QStringLiteral(
        "INSERT INTO temp.sync_values (src, dst) SELECT s.f_Id, (SELECT min(d.f_Id) FROM main.CollectionValue d "
        "WHERE d.f_Collection = s.f_Collection AND d.f_Value IS s.f_Value COLLATE BINARY) "
        "FROM src.CollectionValue s WHERE s.f_Id IS NOT NULL"));
    t.Commit();
  }

  void Types() {
    Start(SourceCount(QStringLiteral("OtherTypes")), QStringLiteral("Синхронизация: прочее..."));
    TTransaction t(m_db);
    // A new type keeps every column of its definition (list number, kind and
    // value type), so a list parameter stays a list parameter.
    TCopy copy(m_db, QStringLiteral("OtherTypes"));
    m_db.Exec(copy.Insert(QStringLiteral(
                  "NOT EXISTS (SELECT 1 FROM main.OtherTypes d WHERE d.f_TypeName IS s.f_TypeName COLLATE BINARY) "
                  "AND s.rowid IN (SELECT min(rowid) FROM src.OtherTypes GROUP BY f_TypeName COLLATE BINARY) "
                  "ORDER BY s.rowid")));
    m_db.Exec(QStringLiteral(
        "INSERT INTO temp.sync_types (src, dst) SELECT s.f_Id, (SELECT min(d.f_Id) FROM main.OtherTypes d "
        "WHERE d.f_TypeName IS s.f_TypeName COLLATE BINARY) FROM src.OtherTypes s WHERE s.f_Id IS NOT NULL"));
    t.Commit();
  }

  void PrepareCopies() {
    m_clients = TCopy(m_db, QStringLiteral("Clients"));
    for (const char* c : kClientReferences) m_clients.Map(QString::fromLatin1(c), QStringLiteral("sync_values"));

    // Parameter values: the type through the type map; the value through the
    // value map only for a parameter picked from a list (other values are the
    // text itself).
    const QString valueExpr = QStringLiteral(
        "CASE WHEN (SELECT t.f_isCollection FROM src.OtherTypes t WHERE t.f_Id = s.f_Type) = 1 THEN %1 "
        "ELSE s.f_Value END").arg(mapped(QStringLiteral("sync_values"), QStringLiteral("f_Value")));
    m_params = TCopy(m_db, QStringLiteral("OtherList"));
    m_params.Map(QStringLiteral("f_Type"), QStringLiteral("sync_types"));
    m_params.Set(QStringLiteral("f_Value"), valueExpr);
    m_saleParams = m_params;
    m_saleParams.Set(QStringLiteral("f_Client"), QStringLiteral("@1"));

    m_contacts = TCopy(m_db, QStringLiteral("Contacts"));
    m_contacts.Map(QStringLiteral("f_Post"), QStringLiteral("sync_values"));
    m_banks = TCopy(m_db, QStringLiteral("Bangs"));
    m_banks.Map(QStringLiteral("f_City"), QStringLiteral("sync_values"));
    m_files = TCopy(m_db, QStringLiteral("Files"));
    m_reminders = TCopy(m_db, QStringLiteral("Remembers"));
    if (m_reminders.Has(QStringLiteral("f_user"))) m_reminders.Set(QStringLiteral("f_user"), m_userExpr(QStringLiteral("f_user")));
    m_relations = TCopy(m_db, QStringLiteral("Relations"));
    m_relations.Map(QStringLiteral("f_Type"), QStringLiteral("sync_values"));
    m_relations.Map(QStringLiteral("f_Method"), QStringLiteral("sync_values"));
    if (m_relations.Has(QStringLiteral("f_user"))) m_relations.Set(QStringLiteral("f_user"), m_userExpr(QStringLiteral("f_user")));
    m_sales = TCopy(m_db, QStringLiteral("Sales"));
    m_sales.Map(QStringLiteral("f_Currency"), QStringLiteral("sync_values"));
    m_sales.Set(QStringLiteral("f_rel"), QStringLiteral("@1"));
    if (m_sales.Has(QStringLiteral("f_user"))) m_sales.Set(QStringLiteral("f_user"), m_userExpr(QStringLiteral("f_user")));
    m_docs = TCopy(m_db, QStringLiteral("Docs"));
    m_docs.Set(QStringLiteral("f_Sale"), QStringLiteral("@1"));
    m_docLines = TCopy(m_db, QStringLiteral("DocProducts"));
    m_docLines.Set(QStringLiteral("f_Doc"), QStringLiteral("@1"));
    m_pays = TCopy(m_db, QStringLiteral("Pays"));
    m_pays.Set(QStringLiteral("f_Sale"), QStringLiteral("@1"));
    m_pays.Map(QStringLiteral("f_Method"), QStringLiteral("sync_values"));
    m_stages = TCopy(m_db, QStringLiteral("Stages"));
    m_stages.Set(QStringLiteral("f_Sale"), QStringLiteral("@1"));
    m_stages.Map(QStringLiteral("f_Stage"), QStringLiteral("sync_values"));
    m_lines = TCopy(m_db, QStringLiteral("SaleProducts"));
    m_lines.Set(QStringLiteral("f_Sale"), QStringLiteral("@1"));
    m_saleFiles = TCopy(m_db, QStringLiteral("SaleFiles"));
    m_saleFiles.Set(QStringLiteral("f_Sale"), QStringLiteral("@1"));
  }

  // The statements of one client's copy, built and prepared once per run.
  void PrepareClientStatements() {
    m_q.clientUpdate = m_st.Prepare(m_clients.Update());
    m_q.clientInsert = m_st.Prepare(m_clients.Insert(QStringLiteral("s.rowid = @0")));
    // Parameters of the client (client types only: sale parameters use the
    // same column for the sale's id).
    m_q.paramsDelete = m_st.Prepare(QStringLiteral("DELETE FROM main.OtherList WHERE f_Client = @0 AND f_Type IN "
                                                   "(SELECT f_Id FROM main.OtherTypes WHERE f_TypeTip = '1')"));
    m_q.paramsInsert = m_st.Prepare(m_params.Insert(
        sourceRows(QStringLiteral("OtherList")) +
        QStringLiteral(" AND s.f_Type IN (SELECT f_Id FROM src.OtherTypes WHERE f_TypeTip = '1')")));
    const std::pair<QString, TCopy*> owned[] = {{QStringLiteral("Contacts"), &m_contacts},
                                                {QStringLiteral("Bangs"), &m_banks},
                                                {QStringLiteral("Files"), &m_files},
                                                {QStringLiteral("Remembers"), &m_reminders}};
    for (int i = 0; i < 4; ++i) {
      m_q.ownedDelete[i] = m_st.Prepare(QStringLiteral("DELETE FROM main.%1 WHERE f_Client = @0").arg(owned[i].first));
      m_q.ownedInsert[i] = m_st.Prepare(owned[i].second->Insert(sourceRows(owned[i].first)));
    }
    // Relations, those of the client's sales excepted (they come with them).
    m_q.relationsDelete = m_st.Prepare(QStringLiteral("DELETE FROM main.Relations WHERE f_Client = @0"));
    m_q.relationsInsert = m_st.Prepare(m_relations.Insert(
        sourceRows(QStringLiteral("Relations")) +
        QStringLiteral(" AND NOT EXISTS (SELECT 1 FROM src.Sales x WHERE x.rowid IN "
                       "(SELECT r FROM temp.sync_ix_Sales WHERE k = @0) AND x.f_rel = s.f_Id)")));
    // The client's sales with everything that hangs on them.
    const QString sales = QStringLiteral("SELECT f_Id FROM main.Sales WHERE f_Client = @0");
    m_q.saleDeletes.clear();
    m_q.saleDeletes << m_st.Prepare(
        QStringLiteral("DELETE FROM main.DocProducts WHERE f_Doc IN (SELECT f_Id FROM main.Docs WHERE f_Sale IN (") +
        sales + QStringLiteral("))"));
    for (const char* table : {"Docs", "Pays", "Stages", "SaleProducts", "SaleFiles"})
      m_q.saleDeletes << m_st.Prepare(QStringLiteral("DELETE FROM main.%1 WHERE f_Sale IN (").arg(QLatin1String(table)) +
                                      sales + QStringLiteral(")"));
    m_q.saleDeletes << m_st.Prepare(QStringLiteral("DELETE FROM main.OtherList WHERE f_Client IN (") + sales +
                                    QStringLiteral(") AND f_Type IN (SELECT f_Id FROM main.OtherTypes WHERE f_TypeTip = '2')"));
    m_q.saleDeletes << m_st.Prepare(QStringLiteral("DELETE FROM main.Sales WHERE f_Client = @0"));
    m_q.sourceSales = m_st.Prepare(QStringLiteral("SELECT s.rowid, IFNULL(s.f_rel, 0) FROM src.Sales s WHERE ") +
                                   sourceRows(QStringLiteral("Sales")) +
                                   QStringLiteral(" ORDER BY IFNULL(s.f_rel, 0), s.rowid"));
    m_q.relationInsert = m_st.Prepare(m_relations.Insert(QStringLiteral("s.f_Id = @0")));
    m_q.relationNamed = m_st.Prepare(QStringLiteral("SELECT f_Sale FROM src.Relations WHERE f_Id = @0"));
    m_q.saleInsert = m_st.Prepare(m_sales.Insert(QStringLiteral("s.rowid = @0")));
    m_q.relationSale = m_st.Prepare(QStringLiteral("UPDATE main.Relations SET f_Sale = @0 WHERE f_Id = @1"));
    m_q.docs = m_st.Prepare(QStringLiteral("SELECT s.rowid FROM src.Docs s WHERE ") + sourceRows(QStringLiteral("Docs")) +
                            QStringLiteral(" ORDER BY s.rowid"));
    m_q.docInsert = m_st.Prepare(m_docs.Insert(QStringLiteral("s.rowid = @0")));
    m_q.docLinesInsert = m_st.Prepare(m_docLines.Insert(sourceRows(QStringLiteral("DocProducts"))));
    const std::pair<QString, TCopy*> ofSale[] = {{QStringLiteral("Pays"), &m_pays},
                                                 {QStringLiteral("Stages"), &m_stages},
                                                 {QStringLiteral("SaleProducts"), &m_lines},
                                                 {QStringLiteral("SaleFiles"), &m_saleFiles}};
    for (int i = 0; i < 4; ++i) m_q.saleRowsInsert[i] = m_st.Prepare(ofSale[i].second->Insert(sourceRows(ofSale[i].first)));
    m_q.saleParamsInsert = m_st.Prepare(m_saleParams.Insert(
        sourceRows(QStringLiteral("OtherList")) +
        QStringLiteral(" AND s.f_Type IN (SELECT f_Id FROM src.OtherTypes WHERE f_TypeTip = '2')")));
    m_q.destClient = m_st.Prepare(QStringLiteral("SELECT rowid FROM main.Clients WHERE f_InternalId = @0"));
    m_q.later = m_st.Prepare(
        QStringLiteral("SELECT (SELECT julianday(f_UpdateDate) FROM src.Clients WHERE rowid = @0) > "
                       "IFNULL((SELECT julianday(f_UpdateDate) FROM main.Clients WHERE rowid = @1), -1)"));
    m_q.savepoint = m_st.Prepare(QStringLiteral("SAVEPOINT sync_client"));
    m_q.release = m_st.Prepare(QStringLiteral("RELEASE sync_client"));
    m_q.rollback = m_st.Prepare(QStringLiteral("ROLLBACK TO sync_client"));
  }

  // Replaces the destination's rows of one client by the other file's.
  void CopyClient(qint64 sourceRow, qint64 destRow, qint64 c) {
    if (destRow)
      m_st.Exec(m_q.clientUpdate, {sourceRow, destRow});
    else
      m_st.Exec(m_q.clientInsert, {sourceRow});

    m_st.Exec(m_q.paramsDelete, {c});
    m_st.Exec(m_q.paramsInsert, {c});
    for (int i = 0; i < 4; ++i) {
      m_st.Exec(m_q.ownedDelete[i], {c});
      m_st.Exec(m_q.ownedInsert[i], {c});
    }
    m_st.Exec(m_q.relationsDelete, {c});
    m_st.Exec(m_q.relationsInsert, {c});
    for (int id : std::as_const(m_q.saleDeletes)) m_st.Exec(id, {c});

    const QList<QVariantList> sourceSales = m_st.Rows(m_q.sourceSales, {c});
    QVariant previous = 0;
    qint64 relation = 0;
    qint64 relationSale = 0;  // the source sale the copied relation names
    for (const QVariantList& sale : sourceSales) {
      const qint64 sourceSale = sale[0].toLongLong();
      if (sale[1] != previous) {
        previous = sale[1];
        relation = 0;
        relationSale = 0;
        if (m_st.Exec(m_q.relationInsert, {sale[1]}) > 0) {
          relation = m_db.LastInsertId();
          const QList<QVariantList> named = m_st.Rows(m_q.relationNamed, {sale[1]});
          if (!named.isEmpty()) relationSale = named[0][0].toLongLong();
        }
      }
      m_st.Exec(m_q.saleInsert, {sourceSale, relation});
      const qint64 newSale = m_db.LastInsertId();
      // The relation copied with its sale names the new sale.
      if (relation && relationSale == sourceSale) m_st.Exec(m_q.relationSale, {newSale, relation});
      const QList<QVariantList> docs = m_st.Rows(m_q.docs, {sourceSale});
      for (const QVariantList& doc : docs) {
        m_st.Exec(m_q.docInsert, {doc[0], newSale});
        m_st.Exec(m_q.docLinesInsert, {doc[0], m_db.LastInsertId()});
      }
      for (int id : m_q.saleRowsInsert) m_st.Exec(id, {sourceSale, newSale});
      m_st.Exec(m_q.saleParamsInsert, {sourceSale, newSale});
    }
  }

  void Clients(TResult& result) {
    const QList<QVariantList> clients = m_st.Rows(QStringLiteral("SELECT rowid, f_InternalId FROM src.Clients ORDER BY rowid"));
    result.ClientsTotal = int(clients.size());
    Start(result.ClientsTotal, QStringLiteral("Синхронизация: клиенты..."));
    PrepareCopies();
    PrepareClientStatements();
    // Clients are written in batches (one commit for many), each client in a
    // savepoint of its own.
    std::unique_ptr<TTransaction> batch;
    QElapsedTimer sinceCommit;
    try {
    for (const QVariantList& row : clients) {
      if (!batch) {
        batch = std::make_unique<TTransaction>(m_db);
        sinceCommit.start();
      }
      const qint64 sourceRow = row[0].toLongLong();
      const qint64 c = row[1].toLongLong();
      const QList<QVariantList> dest = m_st.Rows(m_q.destClient, {row[1]});
      bool copy = dest.size() != 1;
      const qint64 destRow = dest.size() == 1 ? dest[0][0].toLongLong() : 0;
      if (!copy) {
        // Copied when changed there later than here (no date is the earliest).
        const QList<QVariantList> later = m_st.Rows(m_q.later, {sourceRow, destRow});
        copy = !later.isEmpty() && later[0][0].toInt() == 1;
      }
      if (copy) {
        // The client's savepoint: a failure undoes this client only.
        m_st.Exec(m_q.savepoint);
        try {
          CopyClient(sourceRow, destRow, c);
        } catch (...) {
          try {
            m_st.Exec(m_q.rollback);
            m_st.Exec(m_q.release);
          } catch (const std::exception& e) {
            // The copy's own failure goes on to the caller, which ends the
            // merge's transaction; this one only to the log.
            Log::Write(QStringLiteral("Синхронизация: клиент не откачен"), e.what());
          }
          throw;
        }
        m_st.Exec(m_q.release);
        ++result.ClientsCopied;
      }
      ++result.ClientsDone;
      Step();
      if (sinceCommit.elapsed() > 300 || result.ClientsDone % 500 == 0) {
        batch->Commit();
        batch.reset();
        GiveWay(m_db);
      }
    }
    } catch (...) {
      // The failed client's savepoint is undone; the clients before it stay.
      if (batch) {
        try {
          batch->Commit();
        } catch (const std::exception& e) {
          // The first failure is the one thrown on; this one goes to the log.
          Log::Write(QStringLiteral("Не удалось сохранить обработанных клиентов синхронизации"), e.what());
        }
      }
      throw;
    }
    if (batch) batch->Commit();
  }

private:
  // About a tenth of a second of the check on this kind of machine.
  static constexpr qint64 kPagesPerTick = 4000;
  static constexpr int kPreparedTables = 17;

  static int onProgress(void* self) {
    auto* merge = static_cast<TMerge*>(self);
    if (merge->m_ticksLeft > kPreparedTables && merge->m_sinceTick.elapsed() >= 100) {
      --merge->m_ticksLeft;
      merge->Step();
      merge->m_sinceTick.restart();
    }
    return 0;
  }

  TConnection& m_db;
  const TSession& m_session;
  TProgress m_progress;
  QString m_path;
  int m_ticksLeft = 0;
  QElapsedTimer m_sinceTick;
  TStatements m_st;
  bool m_attached = false;
  QStringList m_temps;
  std::function<QString(const QString&)> m_userExpr;
  struct TClientStatements {
    int clientUpdate = -1, clientInsert = -1, paramsDelete = -1, paramsInsert = -1;
    int ownedDelete[4] = {}, ownedInsert[4] = {};
    int relationsDelete = -1, relationsInsert = -1;
    QVector<int> saleDeletes;
    int sourceSales = -1, relationInsert = -1, relationNamed = -1, saleInsert = -1, relationSale = -1, docs = -1,
        docInsert = -1, docLinesInsert = -1;
    int saleRowsInsert[4] = {};
    int saleParamsInsert = -1, destClient = -1, later = -1, savepoint = -1, release = -1, rollback = -1;
  } m_q;
  TCopy m_clients, m_params, m_saleParams, m_contacts, m_banks, m_files, m_reminders, m_relations, m_sales, m_docs,
      m_docLines, m_pays, m_stages, m_lines, m_saleFiles;
};

}  // namespace

TResult Run(TConnection& db, const TSession& session, const QString& sourcePath, const TProgress& progress) {
  TResult result;
  if (!session.IsAdmin()) {
    result.Message = QStringLiteral("Синхронизация доступна только администратору");
    return result;
  }
  TMerge merge(db, session, progress);
  const auto refuse = [&](const QString& reason) {
    merge.Detach();
    result.FileRefused = true;
    result.Message = reason.isEmpty() ? WrongFileText() : WrongFileText() + QLatin1Char('\n') + reason;
    return result;
  };
  // Attached read-only, a missing file would only be "unable to open".
  if (!QFileInfo::exists(sourcePath)) return refuse(MissingFileText(sourcePath));
  try {
    merge.Attach(sourcePath);
    if (!merge.IsProgramFile()) return refuse(ForeignFileText());
    // A damaged file is not merged: what it holds cannot be trusted.
    merge.StartChecking(sourcePath);
    const QString problem = merge.IntegrityProblem();
    if (!problem.isEmpty()) {
      Log::Write(QStringLiteral("Синхронизация: файл повреждён ") + sourcePath, problem);
      return refuse(DamagedFileText());
    }
    if (merge.IsNewer()) return refuse(NewerFileText());
  } catch (const TDbError& e) {
    Log::Write(QStringLiteral("Синхронизация: файл не прочитан ") + sourcePath, e.what());
    switch (e.Code & 0xff) {
      case SQLITE_CORRUPT: return refuse(DamagedFileText());
      case SQLITE_NOTADB: return refuse(DamagedOrForeignFileText());
      default: return refuse({});  // not found, not readable
    }
  } catch (const std::exception& e) {
    Log::Write(QStringLiteral("Синхронизация: файл не прочитан ") + sourcePath, e.what());
    return refuse({});
  }
  try {
    merge.Prepare();
    merge.Groups();
    merge.Memberships();
    merge.Access();
    merge.Values();
    merge.Types();
    merge.Clients(result);
    result.Ok = true;
  } catch (const std::exception& e) {
    const auto* app = dynamic_cast<const TAppError*>(&e);
    result.Message = (app ? app->Text() : QString::fromUtf8(e.what())) +
                     QStringLiteral("\nОбработано клиентов: %1 из %2").arg(result.ClientsDone).arg(result.ClientsTotal);
  }
  merge.Detach();
  return result;
}

}  // namespace Synchronisation
