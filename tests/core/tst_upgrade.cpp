// Bringing an older database up to its reference schema file at start-up:
// missing tables from the reference definitions, missing columns with their
// types, names from the schema file that are refused, data fixes, newer
// document templates, help texts, and the indexes once per schema version.
#include <QDir>
#include <QtTest>

#include "MailBook.h"
#include "ScriptedPrompter.h"
#include "TConnection.h"
#include "TSession.h"
#include "TSmartQuery.h"
#include "Tdata.h"
#include "TestTree.h"
#include "TestRegistry.h"

namespace tst_upgrade {

namespace {

// Looked for only to prove its absence: a problem inside the upgrade must not reach the user as a
// failed connection.
const QString kConnectionError = QStringLiteral("Ошибка соединения с базой данных");

// The returned pointer owns the connection. Tests keep it in a block or use it as a temporary, as
// in open(path)->Exec(...), so their preparing connection is gone before the data module starts on
// the same file.
std::unique_ptr<TConnection> open(const QString& path) {
  auto c = std::make_unique<TConnection>(path);
  c->Open();
  return c;
}

// Returns the CREATE text as SQLite stores it, so two tables can be compared down to spelling,
// defaults and collations. The name is matched exactly, upper and lower case included.
QString tableSql(TConnection& c, const QString& table) {
  return c.Scalar(QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'table' AND name = @0"), {table})
      .toString();
}

// count(*) gives a row even when nothing matches, so a missing table is a plain 0. The type filter
// leaves out views, which matters where a view has taken the name of a table.
bool hasTable(TConnection& c, const QString& table) {
  return c.Scalar(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = @0"), {table})
             .toInt() == 1;
}

bool hasIndex(TConnection& c, const QString& index) {
  return c.Scalar(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'index' AND name = @0"), {index})
             .toInt() == 1;
}

// What SQLite reports for one column. The found flag is needed because a column may be declared
// without a type, so an empty type alone does not mean that the column is missing.
struct ColumnInfo {
  QString type;
  bool notNull = false;
  QString defaultValue;
  bool found = false;
};

ColumnInfo columnInfo(TConnection& c, const QString& table, const QString& column) {
  TSmartQuery q(&c);
  q.Open(QStringLiteral("PRAGMA table_info(\"%1\")").arg(table));
  while (q.Next())
    if (q.GetValue(QStringLiteral("name")).toString() == column)
      return {q.GetValue(QStringLiteral("type")).toString(), q.GetValue(QStringLiteral("notnull")).toInt() != 0,
              q.Query->Value(QStringLiteral("dflt_value")).toString(), true};
  // No column of that name: found stays false and the other fields keep their defaults.
  return {};
}

// Starts the data module on the tree; the location window is never wanted.
std::unique_ptr<Tdata> start(const TestTree& tree) {
  // ChooseDatabase has to be set before DataModuleCreate, which does the start-up work including
  // the upgrade. An empty answer means that no database was chosen. Changes a test wants the
  // upgrade to meet must already be in the files when this is called.
  auto d = std::make_unique<Tdata>(tree.Bin());
  d->ChooseDatabase = [] { return QString(); };
  d->DataModuleCreate();
  return d;
}

}  // namespace

// Each test that starts the data module builds a tree of its own, changes the database, the schema
// file or sales.print, and then looks at both the data and the messages. The prompter is declared
// before the data module and so outlives it, since locals are destroyed in reverse order.
class TestUpgrade : public QObject {
  Q_OBJECT

private slots:
  // Pairs of a declared type and the type name expected for it. The blanks around each result are
  // part of the value and are compared too. A length is ignored, so VARCHAR(50) gives TEXT and
  // DECIMAL(10,2) gives MONEY, and names without a rule of their own, such as GUID or WORD, end as
  // TEXT.
  void jetTypeName_data() {
    QTest::addColumn<QString>("declared");
    QTest::addColumn<QString>("type");
    const QList<QPair<const char*, const char*>> cases = {
        {"TEXT", " TEXT "},          {"VARCHAR(50)", " TEXT "},  {"MEMO", " TEXT "},
        {"", " TEXT "},              {"INTEGER", " INTEGER "},   {"SMALLINT", " INTEGER "},
        {"BIGINT", " INTEGER "},     {"BOOLEAN", " BIT "},       {"BIT", " BIT "},
        {"REAL", " FLOAT "},         {"FLOAT", " FLOAT "},       {"DOUBLE", " FLOAT "},
        {"MONEY", " MONEY "},        {"CURRENCY", " MONEY "},    {"DECIMAL(10,2)", " MONEY "},
        {"DATETIME", " DATE "},      {"DATE", " DATE "},         {"TIME", " DATE "},
        {"BLOB", " OLEOBJECT "},     {"OLEOBJECT", " OLEOBJECT "}, {"IMAGE", " OLEOBJECT "},
        {"COUNTER", " TEXT "},       {"GUID", " TEXT "},         {"VARBINARY", " TEXT "},
        {"WORD", " TEXT "}};
    // A column may be declared with no type at all; that row gets the name "(none)" because its
    // own text is empty.
    for (const auto& [declared, type] : cases)
      QTest::newRow(*declared ? declared : "(none)") << QString::fromLatin1(declared) << QString::fromLatin1(type);
  }
  void jetTypeName() {
    QFETCH(QString, declared);
    QFETCH(QString, type);
    QCOMPARE(Tdata::JetTypeName(declared), type);
    // The spelling in a schema file may be in either case, so "varchar(50)" must give the same
    // result as "VARCHAR(50)".
    QCOMPARE(Tdata::JetTypeName(declared.toLower()), type);
  }

  // The base case for the other tests: an unchanged tree starts without a message, so a message
  // seen elsewhere comes from what that test changed.
  void freshDatabaseNeedsNothing() {
    ScriptedPrompter prompter;
    TestTree tree;
    auto d = start(tree);
    QVERIFY(!d->StartFailed);
    // The texts shown are joined into the failure output, so a failing run tells which message
    // appeared.
    QVERIFY2(prompter.shown.isEmpty(), qPrintable(prompter.Texts().join('|')));
    // Run again on demand: nothing to do, nothing reported.
    QVERIFY(d->UpgradeSchema());
    // The prompter was not cleared in between, so this covers the start and the second run
    // together.
    QVERIFY(prompter.shown.isEmpty());
  }

  // One table for each shape of key or index that creation could get wrong: differently spelled
  // key columns, no key at all, and tables with indexes.
  void missingTableIsMadeFromItsReferenceDefinition_data() {
    QTest::addColumn<QString>("table");
    QTest::newRow("key f_Id") << QStringLiteral("Samples");
    QTest::newRow("no key") << QStringLiteral("SendTask");
    QTest::newRow("upper-case key ID") << QStringLiteral("PRINT_FORMS_USER");
    QTest::newRow("key f_id") << QStringLiteral("HistoryJournal");
    QTest::newRow("own index") << QStringLiteral("Contacts");
    QTest::newRow("fixed index") << QStringLiteral("Sales");
  }
  void missingTableIsMadeFromItsReferenceDefinition() {
    QFETCH(QString, table);
    ScriptedPrompter prompter;
    TestTree tree;
    // SQLite drops a table's indexes along with it, so the index comparison below proves that they
    // were made again and not merely left over.
    open(tree.DatabasePath())->Exec(QStringLiteral("DROP TABLE ") + table);
    auto d = start(tree);
    QVERIFY(!d->StartFailed);
    QVERIFY2(prompter.shown.isEmpty(), qPrintable(prompter.Texts().join('|')));
    QVERIFY(hasTable(d->adoConnection, table));
    // A missing table takes over the reference text unchanged. This differs from a column added to
    // an existing table, whose type is translated, for example BOOLEAN to BIT.
    QCOMPARE(tableSql(d->adoConnection, table), tableSql(d->adoConnection_scheme, table));
    // The key is the reference one: no key added, none forced on a keyless table.
    const QString keys = QStringLiteral("SELECT ifnull(group_concat(name), '') FROM pragma_table_info(@0) WHERE pk > 0");
    QCOMPARE(d->adoConnection.Scalar(keys, {table}).toString(), d->adoConnection_scheme.Scalar(keys, {table}).toString());
    // Without this check two empty key lists would count as equal. Only SendTask may have no key;
    // for the other tables an empty list is an error.
    QCOMPARE(d->adoConnection.Scalar(keys, {table}).toString().isEmpty(), table == QLatin1String("SendTask"));
    QCOMPARE(d->adoConnection.Scalar(QStringLiteral("SELECT count(*) FROM pragma_table_info(@0)"), {table}).toInt(),
             d->adoConnection_scheme.Scalar(QStringLiteral("SELECT count(*) FROM pragma_table_info(@0)"), {table}).toInt());
    // And its reference indexes, as the reference defines them.
    const QString indexes = QStringLiteral(
        "SELECT ifnull(group_concat(name || ':' || sql, '|'), '') FROM "
        "(SELECT name, sql FROM sqlite_master WHERE type = 'index' AND tbl_name = @0 AND sql IS NOT NULL ORDER BY name)");
    // Indexes that SQLite makes itself for a key or a UNIQUE rule have no SQL text and are left
    // out. The inner ORDER BY makes the joined text independent of the order of creation.
    QCOMPARE(d->adoConnection.Scalar(indexes, {table}).toString(), d->adoConnection_scheme.Scalar(indexes, {table}).toString());
    // Guards the comparison above against passing on two empty lists: apart from the three tables
    // named here, the reference must define at least one index.
    QVERIFY(!d->adoConnection_scheme.Scalar(indexes, {table}).toString().isEmpty() ||
            table == QLatin1String("SendTask") || table == QLatin1String("PRINT_FORMS_USER") ||
            table == QLatin1String("Samples"));
  }

  // Tables and views share one set of names in SQLite. Taken therefore counts as a missing table,
  // but its CREATE TABLE fails because of the view.
  void tableThatCannotBeCreatedIsReportedAndTheOthersFollow() {
    ScriptedPrompter prompter;
    TestTree tree;
    {
      auto scheme = open(tree.DatabasePath() + ".scheme");
      scheme->Exec(QStringLiteral("CREATE TABLE Taken (f_id INTEGER PRIMARY KEY AUTOINCREMENT)"));
      scheme->Exec(QStringLiteral("CREATE TABLE Later (f_id INTEGER PRIMARY KEY AUTOINCREMENT)"));
      // The database uses the name for a view.
      open(tree.DatabasePath())->Exec(QStringLiteral("CREATE VIEW Taken AS SELECT 1 AS x"));
    }
    auto d = start(tree);
    QVERIFY(!d->StartFailed);
    // The whole list is compared, so there must be exactly one message, and it has to carry the
    // statement that failed.
    QCOMPARE(prompter.Texts(), QStringList{QStringLiteral("Ошибка при создании новой таблицы: "
                                                          "CREATE TABLE Taken (f_id INTEGER PRIMARY KEY AUTOINCREMENT)")});
    // Later was added to the schema file after Taken; the failed table must not end the loop over
    // the rest.
    QVERIFY(hasTable(d->adoConnection, QStringLiteral("Later")));
  }

  // SendTask has no key in the reference. If the upgrade made f_id a primary key or unique, the
  // second of the three inserts below would be refused.
  void sendTaskKeepsItsSharedTaskNumber() {
    ScriptedPrompter prompter;
    TestTree tree;
    open(tree.DatabasePath())->Exec(QStringLiteral("DROP TABLE SendTask"));
    auto d = start(tree);
    QVERIFY(!d->StartFailed);
    // Every recipient of one run carries the run's number.
    for (int row = 1; row <= 3; ++row)
      d->adoConnection.Exec(QStringLiteral("INSERT INTO SendTask (f_id, f_idst, f_email) VALUES (7, @0, 'a@b.c')"),
                            {row});
    // f_id is 7 in all three rows and only f_idst differs, so a count of 3 shows that the number
    // may repeat.
    QCOMPARE(d->adoConnection.Scalar(QStringLiteral("SELECT count(*) FROM SendTask WHERE f_id = 7")).toInt(), 3);
  }

  void missingColumnsAreAddedWithTheirTypes() {
    ScriptedPrompter prompter;
    TestTree tree;
    // Left is the column as the schema file declares it, right the type the database must end up
    // with. The last entry has blanks in its name, which is allowed as long as the name is quoted.
    const QList<QPair<QString, QString>> columns = {
        {QStringLiteral("f_NewFlag BOOLEAN NOT NULL DEFAULT 0"), QStringLiteral("BIT")},
        {QStringLiteral("f_NewText TEXT COLLATE UNOCASE"), QStringLiteral("TEXT")},
        {QStringLiteral("f_NewSum MONEY"), QStringLiteral("MONEY")},
        {QStringLiteral("f_NewDate DATETIME"), QStringLiteral("DATE")},
        {QStringLiteral("f_NewBlob BLOB"), QStringLiteral("OLEOBJECT")},
        {QStringLiteral("f_NewReal REAL"), QStringLiteral("FLOAT")},
        {QStringLiteral("f_NewInt INTEGER"), QStringLiteral("INTEGER")},
        {QStringLiteral("\"f New Blank\" TEXT"), QStringLiteral("TEXT")}};
    {
      auto scheme = open(tree.DatabasePath() + ".scheme");
      // The columns go into the schema file only, so the Clients table of the database lacks all
      // of them at start.
      for (const auto& c : columns) scheme->Exec(QStringLiteral("ALTER TABLE Clients ADD COLUMN ") + c.first);
      // A column the database has under another case is not added again.
      auto db = open(tree.DatabasePath());
      // A row that exists before the upgrade shows what the new NOT NULL column holds in old data:
      // its default, 0.
      db->Exec(QStringLiteral("INSERT INTO Clients (f_InternalId, f_Name) VALUES (42, 'Клиент')"));
    }
    auto d = start(tree);
    QVERIFY(!d->StartFailed);
    QVERIFY2(prompter.shown.isEmpty(), qPrintable(prompter.Texts().join('|')));
    for (const auto& c : columns) {
      // The name is the part up to the first blank, which gives f_NewFlag for the first entry. For
      // the quoted name this would yield only "f with its opening quote, so that one is set by
      // hand.
      QString name = c.first.section(QLatin1Char(' '), 0, 0);
      if (name.startsWith('"')) name = QStringLiteral("f New Blank");
      const ColumnInfo info = columnInfo(d->adoConnection, QStringLiteral("Clients"), name);
      QVERIFY2(info.found, qPrintable(name));
      QCOMPARE(info.type, c.second);
    }
    const ColumnInfo flag = columnInfo(d->adoConnection, QStringLiteral("Clients"), QStringLiteral("f_NewFlag"));
    // Besides the type, NOT NULL and the default must come along. SQLite refuses to add a NOT NULL
    // column without a default that is not null, so the two belong together.
    QVERIFY(flag.notNull);
    // SQLite reports a default as the SQL text of its expression, hence the string "0" and not a
    // number.
    QCOMPARE(flag.defaultValue, QStringLiteral("0"));
    QCOMPARE(d->adoConnection.Scalar(QStringLiteral("SELECT f_NewFlag FROM Clients WHERE f_InternalId = 42")).toInt(),
             0);
    // New text columns compare without regard to case, like every other one.
    d->adoConnection.Exec(QStringLiteral("UPDATE Clients SET f_NewText = 'Москва' WHERE f_InternalId = 42"));
    // The built-in NOCASE of SQLite folds only ASCII letters, so finding МОСКВА for Москва shows
    // that the column kept its UNOCASE collation.
    QCOMPARE(d->adoConnection.Scalar(QStringLiteral("SELECT count(*) FROM Clients WHERE f_NewText = 'МОСКВА'")).toInt(),
             1);
    // A second run finds nothing to add.
    prompter.Clear();
    // The types just added differ from those in the schema file, BIT against BOOLEAN for instance.
    // That difference must not make a later run take the columns for missing.
    QVERIFY(d->UpgradeSchema());
    QVERIFY(prompter.shown.isEmpty());
  }

  // A database of an earlier version has mail boxes with only the SSL flag:
  // the upgrade adds the encryption and sender name columns, and every box
  // keeps what it did.
  void mailBoxesOfAnEarlierVersionKeepTheirEncryption() {
    ScriptedPrompter prompter;
    TestTree tree;
    {
      auto db = open(tree.DatabasePath());
      // Removing both columns gives the older form of the table. The two boxes inserted next
      // differ in f_SSL, the only place where their encryption is still recorded.
      db->Exec(QStringLiteral("ALTER TABLE MailBox DROP COLUMN f_Encryption"));
      db->Exec(QStringLiteral("ALTER TABLE MailBox DROP COLUMN f_SenderName"));
      db->Exec(QStringLiteral("INSERT INTO MailBox (f_id, f_host, f_usename, f_password, f_port, f_SSL) VALUES "
                              "(1, 'smtp.x.ru', 'a@x.ru', '', 465, 1), (2, 'smtp.y.ru', 'b@y.ru', '', 25, 0)"));
    }
    auto d = start(tree);
    QVERIFY(!d->StartFailed);
    QVERIFY2(prompter.shown.isEmpty(), qPrintable(prompter.Texts().join('|')));
    TConnection& db = d->adoConnection;
    QVERIFY(columnInfo(db, QStringLiteral("MailBox"), QStringLiteral("f_Encryption")).found);
    QVERIFY(columnInfo(db, QStringLiteral("MailBox"), QStringLiteral("f_SenderName")).found);
    // Box 1 had f_SSL = 1 and must read as Ssl, box 2 had 0 and must read as None. A new column
    // that simply read as no encryption would silently change box 1.
    QCOMPARE(MailBook::ReadBox(db, 1).Security, TSmtpSecurity::Ssl);
    QCOMPARE(MailBook::ReadBox(db, 2).Security, TSmtpSecurity::None);
    QCOMPARE(MailBook::ReadBox(db, 2).SenderName, QString());
    // Saved with STARTTLS, the SSL flag an earlier version reads is off.
    TSession admin;
    // SaveBox takes the session of the user who saves, so one with the administrator role is
    // filled in by hand instead of logging in.
    admin.LoggedIn = true;
    admin.UserId = 1;
    admin.UserAccess = kRoleAdmin;
    MailBook::TMailBox b = MailBook::ReadBox(db, 1);
    b.Security = TSmtpSecurity::StartTls;
    b.Port = 587;
    QCOMPARE(MailBook::SaveBox(db, admin, b, {}), 1);
    // StartTls is stored as 2 in f_Encryption while f_SSL becomes 0, which gives "0|2". Joining
    // with || yields NULL if either side is NULL, so both columns must hold a value.
    QCOMPARE(db.Scalar(QStringLiteral("SELECT f_SSL || '|' || f_Encryption FROM MailBox WHERE f_id = 1")).toString(),
             QStringLiteral("0|2"));
    QCOMPARE(MailBook::ReadBox(db, 1).Security, TSmtpSecurity::StartTls);
  }

  // The two names are passed over silently, in contrast to names that are refused with a message.
  void oneTableAndPasteErrorsAreNeverCreated() {
    ScriptedPrompter prompter;
    TestTree tree;
    {
      auto scheme = open(tree.DatabasePath() + ".scheme");
      scheme->Exec(QStringLiteral("CREATE TABLE oneTable (f_id INTEGER PRIMARY KEY, f_x TEXT)"));
      scheme->Exec(QStringLiteral("CREATE TABLE \"Paste Errors\" (Field0 TEXT)"));
      // The counterpart: an ordinary table in the same schema file must still be created,
      // otherwise the two checks for absence would also pass if the upgrade had done nothing.
      scheme->Exec(QStringLiteral("CREATE TABLE NewOne (f_id INTEGER PRIMARY KEY AUTOINCREMENT, f_x TEXT)"));
    }
    auto d = start(tree);
    QVERIFY(!d->StartFailed);
    QVERIFY2(prompter.shown.isEmpty(), qPrintable(prompter.Texts().join('|')));
    QVERIFY(!hasTable(d->adoConnection, QStringLiteral("oneTable")));
    QVERIFY(!hasTable(d->adoConnection, QStringLiteral("Paste Errors")));
    QVERIFY(hasTable(d->adoConnection, QStringLiteral("NewOne")));
  }

  void badNamesInTheSchemaFileAreRefused() {
    ScriptedPrompter prompter;
    TestTree tree;
    {
      auto scheme = open(tree.DatabasePath() + ".scheme");
      // Doubled quotes in SQL stand for one quote in the name, so the table is really called Bad";
      // DROP TABLE Clients; --. Put into a statement unchanged, its quote would end the name and
      // the rest would run as SQL.
      scheme->Exec(QStringLiteral("CREATE TABLE \"Bad\"\"; DROP TABLE Clients; --\" (f_id INTEGER PRIMARY KEY)"));
      // SQLite accepts Cyrillic table names, but the upgrade does not: it reports this one and
      // does not create the table.
      scheme->Exec(QStringLiteral("CREATE TABLE \"Таблица\" (f_id INTEGER PRIMARY KEY)"));
      scheme->Exec(QStringLiteral("ALTER TABLE Clients ADD COLUMN \"f_x\"\" TEXT); DROP TABLE Users; --\" TEXT"));
      // The table name is fine here and only one column is not. The table is then left out as a
      // whole, not created without that column.
      scheme->Exec(QStringLiteral("CREATE TABLE NewBad (f_id INTEGER PRIMARY KEY, \"f-bad\" TEXT)"));
      scheme->Exec(QStringLiteral("CREATE TABLE NewGood (f_id INTEGER PRIMARY KEY, f_ok TEXT)"));
    }
    auto d = start(tree);
    QVERIFY(!d->StartFailed);
    QVERIFY(!prompter.Saw(kConnectionError));
    QVERIFY(prompter.Saw(QStringLiteral("Недопустимое имя таблицы в файле схемы: Bad\"; DROP TABLE Clients; --")));
    QVERIFY(prompter.Saw(QStringLiteral("Недопустимое имя таблицы в файле схемы: Таблица")));
    // The text looked for stops in the middle of the column name, which goes on with TABLE Users
    // and the comment dashes.
    QVERIFY(prompter.Saw(QStringLiteral("Недопустимое имя столбца в файле схемы: Clients.f_x\" TEXT); DROP")));
    QVERIFY(prompter.Saw(QStringLiteral("Недопустимое имя столбца в файле схемы: NewBad.f-bad")));
    // Clients and Users are the tables named in the DROP parts of the bad names; both must still
    // exist.
    QVERIFY(hasTable(d->adoConnection, QStringLiteral("Clients")));
    QVERIFY(hasTable(d->adoConnection, QStringLiteral("Users")));
    QVERIFY(!hasTable(d->adoConnection, QStringLiteral("Таблица")));
    QVERIFY(!hasTable(d->adoConnection, QStringLiteral("NewBad")));
    // Refusing names does not stop the upgrade: a proper table in the same file is still created.
    QVERIFY(hasTable(d->adoConnection, QStringLiteral("NewGood")));
    QCOMPARE(d->adoConnection.Scalar(QStringLiteral("SELECT count(*) FROM pragma_table_info('Clients') "
                                                    "WHERE name LIKE 'f_x%'"))
                 .toInt(),
             0);
  }

  // Sets up empty, NULL and filled values side by side. Only the empty ones may be changed by the
  // fixes, and a second start must leave the result as it is.
  void dataFixes() {
    ScriptedPrompter prompter;
    TestTree tree;
    {
      auto db = open(tree.DatabasePath());
      db->Exec(QStringLiteral("INSERT INTO OtherTypes (f_TypeName, f_TypeTip) VALUES ('пусто', ''), "
                              "('нет', NULL), ('продажа', '2')"));
      // The users already in the database get empty values; the user u, inserted afterwards, has
      // values of his own that must be kept.
      db->Exec(QStringLiteral("UPDATE Users SET f_SokrFioKont = '', f_clientDostup = ''"));
      db->Exec(QStringLiteral("INSERT INTO Users (f_Login, f_SokrFioKont, f_clientDostup) VALUES ('u', '0', '2')"));
      // Two of the three lists checked below are removed and the third stays. The upgrade must add
      // the missing ones without doubling the one that is there.
      db->Exec(QStringLiteral("DELETE FROM Collections WHERE f_Name IN ('Тип затрат', 'Состояние клиента')"));
    }
    // The data module is destroyed at the end of each pass, so the second pass is a complete new
    // start on the data fixed by the first.
    for (int run = 0; run < 2; ++run) {
      auto d = start(tree);
      QVERIFY(!d->StartFailed);
      QVERIFY2(prompter.shown.isEmpty(), qPrintable(prompter.Texts().join('|')));
      TConnection& c = d->adoConnection;
      // group_concat skips NULL, so ifnull makes it visible. The empty tip becomes 1, the NULL
      // stays NULL and the 2 stays 2, which gives "1,null,2".
      QCOMPARE(c.Scalar(QStringLiteral("SELECT group_concat(ifnull(f_TypeTip, 'null'), ',') FROM "
                                       "(SELECT f_TypeTip FROM OtherTypes ORDER BY f_Id)"))
                   .toString(),
               QStringLiteral("1,null,2"));
      // Both fields were empty and both become 1; joined they read "11".
      QCOMPARE(c.Scalar(QStringLiteral("SELECT f_SokrFioKont || f_clientDostup FROM Users WHERE f_Login = 'admin'"))
                   .toString(),
               QStringLiteral("11"));
      // The values 0 and 2 were set on purpose and stay. The 0 shows that the fix tests for an
      // empty value and not for a false one.
      QCOMPARE(c.Scalar(QStringLiteral("SELECT f_SokrFioKont || f_clientDostup FROM Users WHERE f_Login = 'u'"))
                   .toString(),
               QStringLiteral("02"));
      for (const char* name : {"Состояние клиента", "Основание контакта", "Тип затрат"})
        QCOMPARE(c.Scalar(QStringLiteral("SELECT count(*) FROM Collections WHERE f_Name = @0"),
                          {QString::fromUtf8(name)})
                     .toInt(),
                 1);
    }
  }

  // The lists the program reads as 22 and 23 get those numbers, also where an
  // earlier upgrade gave them the autonumber; the client state keeps its own.
  void fixedListNumbers_data() {
    // Each row holds the SQL that brings the database into its old state: in the first the two
    // lists are gone, in the second they exist as 122 and 123.
    QTest::addColumn<QString>("before");
    QTest::newRow("both missing") << "DELETE FROM Collections WHERE f_Id IN (22, 23)";
    QTest::newRow("numbered by the autonumber")
        << "UPDATE Collections SET f_Id = f_Id + 100 WHERE f_Id IN (22, 23)";
  }
  void fixedListNumbers() {
    QFETCH(QString, before);
    ScriptedPrompter prompter;
    TestTree tree;
    open(tree.DatabasePath())->Exec(before);
    auto d = start(tree);
    QVERIFY(!d->StartFailed);
    QVERIFY2(prompter.shown.isEmpty(), qPrintable(prompter.Texts().join('|')));
    TConnection& c = d->adoConnection;
    QCOMPARE(c.Scalar(QStringLiteral("SELECT f_Name FROM Collections WHERE f_Id = 22")).toString(),
             QStringLiteral("Основание контакта"));
    QCOMPARE(c.Scalar(QStringLiteral("SELECT f_Name FROM Collections WHERE f_Id = 23")).toString(),
             QStringLiteral("Тип затрат"));
    // In the second case a list must be renumbered and not added once more: a row left at 122
    // beside a new 22 would make the count 2.
    for (const char* name : {"Состояние клиента", "Основание контакта", "Тип затрат"})
      QCOMPARE(c.Scalar(QStringLiteral("SELECT count(*) FROM Collections WHERE f_Name = @0"), {QString::fromUtf8(name)})
                   .toInt(),
               1);
  }

  void failingFixIsAnUpgradeProblemNotAConnectionFailure() {
    ScriptedPrompter prompter;
    TestTree tree;
    // The table must be missing from the schema file too. Otherwise the upgrade would create it
    // again before the fix that needs it, and nothing would fail.
    open(tree.DatabasePath() + ".scheme")->Exec(QStringLiteral("DROP TABLE OtherTypes"));
    {
      auto db = open(tree.DatabasePath());
      db->Exec(QStringLiteral("DROP TABLE OtherTypes"));
      // An old version number makes the index step run, so that the version written at the end can
      // be checked below.
      db->Exec(QStringLiteral("UPDATE Reg SET f_version = 1"));
      db->Exec(QStringLiteral("UPDATE Users SET f_SokrFioKont = ''"));
    }
    auto d = start(tree);
    QVERIFY(!d->StartFailed);
    QVERIFY(d->adoConnection.Connected());
    QVERIFY(!prompter.Saw(kConnectionError));
    // One message in total, opening with the general text and naming the table that could not be
    // found.
    QCOMPARE(prompter.shown.size(), 1);
    QVERIFY(prompter.shown[0].text.startsWith(QStringLiteral("Ошибка при обновлении базы данных.")));
    QVERIFY(prompter.shown[0].text.contains(QStringLiteral("OtherTypes")));
    // The steps after it still ran.
    QCOMPARE(d->adoConnection.Scalar(QStringLiteral("SELECT f_SokrFioKont FROM Users")).toString(),
             QStringLiteral("1"));
    // The version is written although an earlier fix failed, so one broken fix does not make the
    // index step repeat at each start.
    QCOMPARE(d->adoConnection.Scalar(QStringLiteral("SELECT f_version FROM Reg")).toInt(), 100001);
    // The missing table is still missing, so a run on demand fails again and tells its caller so
    // by returning false.
    QVERIFY(!d->UpgradeSchema());
  }

  // Another workstation holds a write while an upgraded database starts: the
  // upgrade waits once, says so once, and is done at the next start.
  void lockedDatabaseIsWaitedForOnce() {
    ScriptedPrompter prompter;
    TestTree tree;
    {
      // Six new templates give the upgrade several writes to do. If each of them waited for the
      // lock by itself, the waits would add up and the message could appear more than once.
      auto sales = open(tree.Data() + "/sales.print");
      for (int i = 1; i <= 6; ++i)
        sales->Exec(QStringLiteral("INSERT INTO DocForms (DocFormIndex, DocFormName, DocFormSys, DocFormFile, DateEdit) "
                                   "VALUES (@0, @1, 0, @2, '2024-05-01 10:00:00')"),
                    {100 + i, QStringLiteral("Шаблон %1").arg(i), QByteArray("new")});
    }
    auto other = open(tree.DatabasePath());
    // BEGIN IMMEDIATE takes the write lock at once instead of at the first write. The transaction
    // stays open until the ROLLBACK below, so the start meets the lock for its whole length.
    other->Exec(QStringLiteral("BEGIN IMMEDIATE"));
    other->Exec(QStringLiteral("INSERT INTO HistoryJournal (f_type) VALUES ('other')"));
    {
      // Built here and not with start(), because the busy timeout has to be shortened to 300 ms
      // after construction but before DataModuleCreate runs.
      Tdata d(tree.Bin());
      d.ChooseDatabase = [] { return QString(); };
      d.adoConnection.BusyTimeoutMs = 300;
      d.DataModuleCreate();
      QVERIFY(!d.StartFailed);
      // A busy database is not a failed start: the program goes on, with this single message.
      QCOMPARE(prompter.Texts(), QStringList{Tdata::UpgradeBusyText()});
    }
    // Releases the lock. The first data module is already destroyed, so the next one starts afresh
    // and has to catch up on the work.
    other->Exec(QStringLiteral("ROLLBACK"));
    prompter.Clear();
    auto d = start(tree);
    QVERIFY(!d->StartFailed);
    QVERIFY2(prompter.shown.isEmpty(), qPrintable(prompter.Texts().join('|')));
    // The underscore stands for exactly one character, so the pattern matches the templates
    // numbered 1 to 6, and all six must have arrived.
    QCOMPARE(d->adoConnection.Scalar(QStringLiteral("SELECT count(*) FROM DocForms WHERE DocFormName LIKE 'Шаблон _'")).toInt(),
             6);
  }

  // Five templates, each for one case of comparing the dates in sales.print and in the database.
  // They are told apart by DocFormIndex, not by name.
  void templatesNewerInSalesPrintAreCopied() {
    ScriptedPrompter prompter;
    TestTree tree;
    const QString insert = QStringLiteral(
        "INSERT INTO DocForms (DocFormIndex, DocFormName, DocFormSys, DocFormFile, DateEdit) "
        "VALUES (@0, @1, @2, @3, @4)");
    // A default QVariant is bound as SQL NULL and stands for a missing edit date.
    const QVariant null;
    {
      auto sales = open(tree.Data() + "/sales.print");
      // index, name, file, date
      sales->Exec(insert, {1, QStringLiteral("Счёт"), 0, QByteArray("new 1"), QStringLiteral("2024-05-01 10:00:00")});
      sales->Exec(insert, {2, QStringLiteral("Акт"), 0, QByteArray("new 2"), QStringLiteral("2024-05-01 10:00:00")});
      // Exists only in sales.print, so it is added. Its name looks like a path and must be kept as
      // plain text.
      sales->Exec(insert, {3, QStringLiteral("../../etc/passwd"), 0, QByteArray("new 3"),
                           QStringLiteral("2024-05-01 10:00:00")});
      sales->Exec(insert, {4, QStringLiteral("Договор"), 0, QByteArray("new 4"), QStringLiteral("2020-01-01 00:00:00")});
      sales->Exec(insert, {5, QStringLiteral("Без даты"), 0, QByteArray("new 5"), null});
      auto db = open(tree.DatabasePath());
      // Older than its counterpart by ten hours and one second, so name, file and date are all
      // replaced.
      db->Exec(insert, {1, QStringLiteral("Счёт старый"), 0, QByteArray("old 1"), QStringLiteral("2024-04-30 23:59:59")});
      // Has the same date as its counterpart. Equal is not newer, so the user's own version stays.
      db->Exec(insert, {2, QStringLiteral("Акт свой"), 0, QByteArray("old 2"), QStringLiteral("2024-05-01 10:00:00")});
      // Has no date, so any dated template counts as newer, even the one from 2020.
      db->Exec(insert, {4, QStringLiteral("Договор"), 0, QByteArray("old 4"), null});
      // The reverse: here the template in sales.print has no date and therefore does not replace
      // the dated one.
      db->Exec(insert, {5, QStringLiteral("Без даты"), 0, QByteArray("old 5"), QStringLiteral("2019-01-01 00:00:00")});
    }
    auto d = start(tree);
    QVERIFY(!d->StartFailed);
    QVERIFY2(prompter.shown.isEmpty(), qPrintable(prompter.Texts().join('|')));

    // The row expected after the start. A copied template gets DocFormSys set although sales.print
    // holds 0 there; one that was kept stays at 0.
    struct Expect {
      int index;
      const char* name;
      const char* file;
      bool sys;
      const char* date;
    };
    const Expect expected[] = {{1, "Счёт", "new 1", true, "2024-05-01 10:00:00"},
                               {2, "Акт свой", "old 2", false, "2024-05-01 10:00:00"},
                               {3, "../../etc/passwd", "new 3", true, "2024-05-01 10:00:00"},
                               {4, "Договор", "new 4", true, "2020-01-01 00:00:00"},
                               {5, "Без даты", "old 5", false, "2019-01-01 00:00:00"}};
    for (const Expect& e : expected) {
      TSmartQuery q(&d->adoConnection);
      q.OpenWithParams(QStringLiteral("SELECT * FROM DocForms WHERE DocFormIndex = @0"), {e.index});
      // Exactly one row for an index: a newer template replaces the old row and is not added
      // beside it.
      QCOMPARE(q.RecordCount(), 1);
      QVERIFY(q.Next());
      QCOMPARE(q.GetValue(QStringLiteral("DocFormName")).toString(), QString::fromUtf8(e.name));
      QCOMPARE(q.GetValue(QStringLiteral("DocFormFile")).toByteArray(), QByteArray(e.file));
      QCOMPARE(q.GetValue(QStringLiteral("DocFormSys")).toBool(), e.sys);
      QCOMPARE(d->adoConnection
                   .Scalar(QStringLiteral("SELECT DateEdit FROM DocForms WHERE DocFormIndex = @0"), {e.index})
                   .toString(),
               QString::fromLatin1(e.date));
    }
    // Templates go into the database only; no file is written for them.
    QVERIFY(QDir(tree.Root() + "/Reports").isEmpty());
    // The name with ../ in it must not have led to a file or folder in the tree.
    QVERIFY(!QFileInfo::exists(tree.Root() + "/etc"));
  }

  void helpTextsAreCopiedAndMarkedInTheSchemaFile() {
    ScriptedPrompter prompter;
    TestTree tree;
    {
      auto scheme = open(tree.DatabasePath() + ".scheme");
      // Topic 10 also exists in the database, topic 11 does not, and the third text has no topic
      // number at all.
      scheme->Exec(QStringLiteral("INSERT INTO Help (f_id2, f_note) VALUES (10, 'образец 10'), (11, 'образец 11'), "
                                  "(NULL, 'без темы')"));
      auto db = open(tree.DatabasePath());
      db->Exec(QStringLiteral("INSERT INTO Help (f_id2, f_note, f_replacement) VALUES (10, 'свой 10', 1)"));
    }
    // The second start must not copy anything again. This matters most for the text without a
    // topic, since NULL never equals NULL and a lookup by number cannot find it.
    for (int run = 0; run < 2; ++run) {
      auto d = start(tree);
      QVERIFY(!d->StartFailed);
      QVERIFY2(prompter.shown.isEmpty(), qPrintable(prompter.Texts().join('|')));
      TConnection& c = d->adoConnection;
      // The schema file's reference texts come along with the three rows above.
      QCOMPARE(c.Scalar(QStringLiteral("SELECT count(*) FROM Help")).toInt(),
               d->adoConnection_scheme.Scalar(QStringLiteral("SELECT count(*) FROM Help")).toInt());
      // The note "свой 10" followed by the flag 1 reads "свой 101": a text the database already
      // has is kept, together with its flag.
      QCOMPARE(c.Scalar(QStringLiteral("SELECT f_note || f_replacement FROM Help WHERE f_id2 = 10")).toString(),
               QStringLiteral("свой 101"));
      // Topic 11 arrives with f_replacement 0 in the database, so "образец 11" and 0 read "образец
      // 110".
      QCOMPARE(c.Scalar(QStringLiteral("SELECT f_note || f_replacement FROM Help WHERE f_id2 = 11")).toString(),
               QStringLiteral("образец 110"));
      QCOMPARE(c.Scalar(QStringLiteral("SELECT f_note FROM Help WHERE f_id2 IS NULL")).toString(),
               QStringLiteral("без темы"));
      // In the schema file the flag is the mark for a text already dealt with. After a start no
      // text there may still carry another value, whether it was copied or passed over.
      QCOMPARE(d->adoConnection_scheme.Scalar(QStringLiteral("SELECT count(*) FROM Help WHERE f_replacement <> 1"))
                   .toInt(),
               0);
    }
  }

  // The step runs if the stored version is below 100001, NULL, or absent because Reg has no row;
  // only the current version skips it.
  void indexesOncePerSchemaVersion_data() {
    QTest::addColumn<QString>("version");  // SQL value of Reg.f_version; "none" = no Reg row
    QTest::addColumn<bool>("created");
    QTest::newRow("current version") << QStringLiteral("100001") << false;
    QTest::newRow("older version") << QStringLiteral("100000") << true;
    QTest::newRow("no version") << QStringLiteral("NULL") << true;
    QTest::newRow("no Reg row") << QStringLiteral("none") << true;
  }
  void indexesOncePerSchemaVersion() {
    QFETCH(QString, version);
    QFETCH(bool, created);
    ScriptedPrompter prompter;
    TestTree tree;
    {
      auto db = open(tree.DatabasePath());
      // Taken away in every case, so an index found after the start was made by this start.
      for (int i = 1; i <= 8; ++i) db->Exec(QStringLiteral("DROP INDEX NewIndex%1").arg(i));
      // "none" is no SQL value but a sign to empty the table. The other values are put into the
      // UPDATE as SQL text, which allows NULL as well as a number.
      if (version == QLatin1String("none"))
        db->Exec(QStringLiteral("DELETE FROM Reg"));
      else
        db->Exec(QStringLiteral("UPDATE Reg SET f_version = ") + version);
    }
    auto d = start(tree);
    QVERIFY(!d->StartFailed);
    QVERIFY2(prompter.shown.isEmpty(), qPrintable(prompter.Texts().join('|')));
    TConnection& c = d->adoConnection;
    for (int i = 1; i <= 8; ++i) QCOMPARE(hasIndex(c, QStringLiteral("NewIndex%1").arg(i)), created);
    // Numbers 9 to 11 must not exist in any of the cases, whether or not the step ran.
    for (int i = 9; i <= 11; ++i) QVERIFY(!hasIndex(c, QStringLiteral("NewIndex%1").arg(i)));
    // Searches by the indexed column and not by name, so a second index on f_Client under another
    // name would show as 2.
    QCOMPARE(c.Scalar(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'index' AND tbl_name = 'Sales' "
                                     "AND sql LIKE '%(f_Client)%'"))
                 .toInt(),
             created ? 1 : 0);
    // With Reg emptied there is no row to update, so the step has to insert one, and only one.
    if (version == QLatin1String("none"))
      QCOMPARE(c.Scalar(QStringLiteral("SELECT count(*) FROM Reg")).toInt(), created ? 1 : 0);
    if (created) QCOMPARE(c.Scalar(QStringLiteral("SELECT f_version FROM Reg")).toInt(), 100001);

    // A later run with the version written creates nothing again.
    c.Exec(QStringLiteral("DROP INDEX IF EXISTS NewIndex1"));
    // Version 100001 is stored by now, so the dropped index has to stay away: the step goes by the
    // version and does not check which indexes exist.
    prompter.Clear();
    QVERIFY(d->UpgradeSchema());
    QVERIFY(!hasIndex(c, QStringLiteral("NewIndex1")));
    QCOMPARE(c.Scalar(QStringLiteral("SELECT f_version FROM Reg")).toInt(), 100001);
  }

  // These two indexes and the column must come back with a current version number, so they cannot
  // depend on the step that runs once per version.
  void catalogueIndexesAndFolderOrderReachOlderDatabases() {
    ScriptedPrompter prompter;
    TestTree tree;
    {
      auto db = open(tree.DatabasePath());
      db->Exec(QStringLiteral("DROP INDEX ixProductsGroup"));
      db->Exec(QStringLiteral("DROP INDEX ixProductOperationsProd"));
      db->Exec(QStringLiteral("ALTER TABLE ProductTypes DROP COLUMN f_Order"));
    }
    auto d = start(tree);  // the schema version is current: the index step does not run
    QVERIFY(!d->StartFailed);
    TConnection& c = d->adoConnection;
    QVERIFY(hasIndex(c, QStringLiteral("ixProductsGroup")));
    QVERIFY(hasIndex(c, QStringLiteral("ixProductOperationsProd")));
    QVERIFY(columnInfo(c, QStringLiteral("ProductTypes"), QStringLiteral("f_Order")).found);
  }

  // Indexes that an older database gets at start: the product reports find
  // a sale line's product by its name, the relations reports a client's short
  // name by his number, a user's folder list a client's folder by his number.
  void indexesReachOlderDatabases_data() {
    // The second column is the statement exactly as SQLite keeps it, so column order and spacing
    // count in the comparison.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("sql");
    QTest::newRow("товары") << "ixProductsName" << "CREATE INDEX ixProductsName ON Products (f_Name)";
    QTest::newRow("отношения") << "ixClientsNumberShortName"
                               << "CREATE INDEX ixClientsNumberShortName ON Clients (f_InternalId, f_ShortName)";
    QTest::newRow("папки пользователя") << "ixClientsNumberFolder"
                                        << "CREATE INDEX ixClientsNumberFolder ON Clients (f_InternalId, f_folder)";
  }
  void indexesReachOlderDatabases() {
    QFETCH(QString, name);
    QFETCH(QString, sql);
    ScriptedPrompter prompter;
    TestTree tree;
    {
      auto db = open(tree.DatabasePath());
      // Makes sure that the new test database has the index under this name, so the check after
      // the start compares with a known state.
      QVERIFY(hasIndex(*db, name));
      db->Exec(QStringLiteral("DROP INDEX ") + name);
    }
    auto d = start(tree);
    QVERIFY(!d->StartFailed);
    TConnection& c = d->adoConnection;
    QVERIFY(hasIndex(c, name));
    // The name alone would not show whether the index covers the right columns in the right order,
    // so its definition is compared as well.
    QCOMPARE(c.Scalar(QStringLiteral("SELECT sql FROM sqlite_master WHERE name = @0"), {name}).toString(), sql);
  }

  // A database made before the list of the clients nobody is listed for
  // gets it at start, filled from its clients and openings, with the
  // triggers that keep it.
  void unlistedClientsReachOlderDatabases() {
    ScriptedPrompter prompter;
    TestTree tree;
    {
      auto db = open(tree.DatabasePath());
      // The triggers go first. Dropping a table removes only the triggers attached to it, and one
      // on another table that writes to UnlistedClients would make the inserts below fail.
      for (const char* t : {"Added", "Deleted", "Renumbered", "Opened", "Closed", "Moved"})
        db->Exec(QStringLiteral("DROP TRIGGER trUnlistedClient") + QLatin1String(t));
      db->Exec(QStringLiteral("DROP TABLE UnlistedClients"));
      db->Exec(QStringLiteral("INSERT INTO Clients (f_InternalId, f_Name) VALUES (11, 'А'), (12, 'Б'), (13, 'В')"));
      // Client 12 is opened for a user. Number 14 has an opening but no row in Clients, so it must
      // not get into the list.
      db->Exec(QStringLiteral("INSERT INTO ClientUsers (f_client, f_user) VALUES (12, 1), (14, 1)"));
    }
    auto d = start(tree);
    QVERIFY(!d->StartFailed);
    TConnection& c = d->adoConnection;
    // Of the clients 11, 12 and 13 only 12 has an opening, which leaves "11,13".
    QCOMPARE(c.Scalar(QStringLiteral("SELECT group_concat(f_client, ',') FROM UnlistedClients")).toString(),
             QStringLiteral("11,13"));
    // One trigger for each of the six names dropped above.
    QCOMPARE(c.Scalar(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'trigger' AND name LIKE "
                                     "'trUnlistedClient%'")).toInt(),
             6);
    // Takes away the only opening of client 12. The list has to take him in without another start,
    // which shows that the new triggers work and are not merely present.
    c.Exec(QStringLiteral("DELETE FROM ClientUsers WHERE f_client = 12"));
    QCOMPARE(c.Scalar(QStringLiteral("SELECT group_concat(f_client, ',') FROM UnlistedClients")).toString(),
             QStringLiteral("11,12,13"));
  }

  void upgradeOfASchemaFileChosenLater() {
    // The settings command points the schema connection at another file and
    // runs the same upgrade.
    ScriptedPrompter prompter;
    TestTree tree;
    auto d = start(tree);
    QVERIFY(!d->StartFailed);
    QTemporaryDir dir;
    const QString other = dir.filePath(QStringLiteral("other.scheme"));
    // A complete database of the usual form, so the table Extra added next is what this schema
    // file has beyond the first one.
    TestTree::MakeDatabase(other);
    open(other)->Exec(QStringLiteral("CREATE TABLE Extra (f_id INTEGER PRIMARY KEY AUTOINCREMENT, f_a BOOLEAN)"));
    // The upgrade reads from the schema connection as it stands at the call, so the new path must
    // be set and opened before UpgradeSchema runs.
    d->adoConnection_scheme.SetPath(other);
    d->adoConnection_scheme.Open();
    QVERIFY(d->UpgradeSchema());
    QVERIFY(hasTable(d->adoConnection, QStringLiteral("Extra")));
    QVERIFY(prompter.shown.isEmpty());
  }
};

// The class is declared in a .cpp file, so its meta-object code comes in through the .moc include
// at the end, which has to stand after the class.
ORVANTA_TEST_GUILESS_MAIN(TestUpgrade);

}  // namespace tst_upgrade
#include "tst_upgrade.moc"
