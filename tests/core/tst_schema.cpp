// A fresh database: every table and the columns other parts rely on, the seed
// rows, the administrator with a hashed password, the indexes; the reference
// schema file matches it; the first-run tool lays out an install tree.
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include "ClientCardTabs.h"
#include "DatabaseFactory.h"
#include "Errors.h"
#include "PasswordHash.h"
#include "TConnection.h"
#include "TSmartQuery.h"
#include "TestTree.h"
#include "TestRegistry.h"

namespace tst_schema {

namespace {
QStringList columnsOf(TConnection& c, const QString& table) {
  TSmartQuery q(&c);
  q.Open(QStringLiteral("PRAGMA table_info(\"%1\")").arg(table));
  QStringList out;
  while (q.Next()) out << q.GetValue(QStringLiteral("name")).toString();
  return out;
}
// Lists the tables by name in byte order, so that two databases can be compared list against list
// whatever order their tables were created in.
QStringList tablesOf(TConnection& c) {
  TSmartQuery q(&c);
  // SQLite keeps its own tables, such as the sqlite_sequence that AUTOINCREMENT brings, in
  // sqlite_master too. The NOT LIKE drops them, or the count in everyTableIsThere would be too
  // high.
  q.Open(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite%' ORDER BY name"));
  QStringList out;
  while (q.Next()) out << q.GetValue(QStringLiteral("name")).toString();
  return out;
}
}  // namespace

// The tests share one database, made once in initTestCase, and run in the order they are declared.
// Most only read it; a test that adds rows must take them out again, as clientNumbersAreUnique
// does. The two first-run tests leave this database alone and start the tool as a separate process
// on temporary folders.
class TestSchema : public QObject {
  Q_OBJECT
  TestTree tree;
  // Declared after the tree, so it is destroyed first and the connection goes before the tree its
  // file lives in.
  std::unique_ptr<TConnection> db;

private slots:
  // Qt Test calls this by its name, once, before the first test.
  void initTestCase() { db = tree.Connect(); }

  // Compares both ways: each expected name must be present, and the equal sizes then leave no room
  // for a table that is not in the list. A new table therefore has to be added here as well.
  void everyTableIsThere() {
    // The order of the names does not matter, but their case does: contains() compares them
    // exactly.
    const QStringList expected{
        "Bangs", "ClientSample", "ClientUsers", "Clients", "CloseStates", "Collections", "CollectionValue",
        "Contacts", "DocForms", "DocProducts", "Docs", "DocTypes", "DocUserNomer", "EMailGroups", "EMails",
        "EMailTemplates", "MailBox", "MailHistory", "SendTask", "Files", "Folders", "FoldersAccess", "Help",
        "HistoryJournal", "ImportRuns", "NumFold", "OtherList", "OtherTypes", "Pays", "PRINT_FORMS_USER", "ProductOperations",
        "Products", "ProductTypes", "Providers", "Reg", "Relations", "RelFiles", "Remembers", "RemUsersDostup",
        "SaleContacts", "SaleExpenses", "SaleFiles", "SaleProducts", "Stages", "SaleResult", "Sales", "Samples",
        "SavedReports", "SysParam", "UnlistedClients", "UpdateScripts", "UserBanks", "UserInfo", "Users"};
    // Read once, so the loop and the size check look at the same list.
    QStringList have = tablesOf(*db);
    for (const QString& t : expected) QVERIFY2(have.contains(t), qPrintable(t));
    QCOMPARE(have.size(), expected.size());
  }

  // One row per table, its columns as one text parted by single spaces. The lists need not be
  // complete: a column left out here is simply not checked. Where a text runs over several
  // literals, each but the last must end with a space, or two names would melt into one.
  void columnsOtherPartsUse_data() {
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("columns");
    QTest::newRow("Users") << "Users"
                           << "f_Id f_Login f_Password f_Access f_mayChangeCollections f_delitShablon f_can_reestr "
                              "f_can_sklad f_can_report f_can_calendar f_can_sender f_can_Adress f_can_contacts "
                              "f_can_relations f_can_recvizit f_can_remembers f_can_files f_can_comment f_can_access "
                              "f_can_dop_client f_can_dop_sale f_can_docs_client f_can_main_client f_SokrFioKont "
                              "f_clientDostup f_ShowRememberAllUsers f_ShowHelp f_rememberTime f_EnterCode";
    QTest::newRow("Clients") << "Clients"
                             << "f_Id f_InternalId f_Name f_ShortName f_NameUseForDoc f_INN f_KPP f_OGNR f_Type "
                                "f_Activity f_NumEmployee f_HowKnow f_vladelec f_folder f_createDate f_UpdateDate "
                                "f_UrCountry f_UrIndex f_UrRegion f_UrArea f_UrCity f_UrStreet f_UrHouse f_UrHousing "
                                "f_UrOffice f_UrFullAddress f_FactFullAddress f_CorrFullAddress f_EMail f_Phone";
    QTest::newRow("Sales") << "Sales"
                           << "f_Id f_Client f_Number f_Date f_Currency f_Summ f_CloseState f_CloseResult f_CloseDate "
                              "f_DateShipment f_user f_dept f_payment f_rel f_docmatr f_avtodoc f_docmatr_father";
    QTest::newRow("Docs") << "Docs" << "f_Id f_Sale f_DocNumber f_DocDate f_DocType f_TypeName f_Status f_ClientName";
    QTest::newRow("DocForms") << "DocForms" << "DocFormIndex DocFormName DocFormSys DocFormFile DateEdit";
    QTest::newRow("DocUserNomer") << "DocUserNomer" << "Doc Nomer";
    QTest::newRow("NumFold") << "NumFold" << "ID Number";
    QTest::newRow("RemUsersDostup") << "RemUsersDostup" << "id_user id_rem id_client";
    QTest::newRow("Reg") << "Reg" << "f_version f_ShowLogins";
    QTest::newRow("SysParam") << "SysParam" << "f_AvtonumDoc f_avtodoccreate";
    QTest::newRow("SendTask") << "SendTask" << "f_id f_idst f_email f_state f_date f_eid";
    QTest::newRow("PRINT_FORMS_USER") << "PRINT_FORMS_USER" << "ID STATICKEY TYPEID TYPESTR USERFORM NAMEFORM DATAFORM";
    QTest::newRow("Remembers") << "Remembers" << "f_id f_Client f_user f_Date f_Note f_Status f_onshow f_RelGUID";
    QTest::newRow("Relations") << "Relations" << "f_Id f_Client f_Sale f_Sale_Text f_Type f_Method f_Date f_plan f_GUID";
    QTest::newRow("OtherList") << "OtherList" << "f_Id f_Type f_Client f_Value";
    QTest::newRow("OtherTypes") << "OtherTypes" << "f_Id f_TypeName f_TypeTip f_Collection f_isCollection f_ValueType";
    QTest::newRow("MailBox") << "MailBox" << "f_id f_host f_usename f_password f_port f_SSL f_Encryption f_SenderName";
  }
  // Looks only for missing columns, so an extra one in the table passes. Case is ignored because
  // SQLite itself ignores it in column names.
  void columnsOtherPartsUse() {
    QFETCH(QString, table);
    QFETCH(QString, columns);
    const QStringList have = columnsOf(*db, table);
    // A doubled space in the data would give an empty name here, and the check would fail on it.
    for (const QString& c : columns.split(QLatin1Char(' ')))
      QVERIFY2(have.contains(c, Qt::CaseInsensitive), qPrintable(table + "." + c));
  }

  // Judges the keys by the CREATE TABLE text, which SQLite keeps in sqlite_master much as it was
  // written. The match is therefore on exact wording: a different spacing or case of PRIMARY KEY
  // AUTOINCREMENT would fail, though it means the same. With AUTOINCREMENT the id of a deleted row
  // is not given out again, so an old reference cannot come to point at a new row.
  void keysNeverReuseIdsButSendTaskHasNone() {
    for (const QString& t : tablesOf(*db)) {
      const QString sql = db->Scalar(QStringLiteral("SELECT sql FROM sqlite_master WHERE name = @0"), {t}).toString();
      // The number in SendTask may repeat between rows, so no column of it can serve as a primary
      // key.
      if (t == QLatin1String("SendTask"))
        QVERIFY2(!sql.contains(QStringLiteral("PRIMARY KEY")), qPrintable(sql));
      else if (t == QLatin1String("UnlistedClients"))  // client numbers only, no ids of its own
        QVERIFY2(sql.contains(QStringLiteral("f_client INTEGER NOT NULL PRIMARY KEY")), qPrintable(sql));
      else
        QVERIFY2(sql.contains(QStringLiteral("PRIMARY KEY AUTOINCREMENT")), qPrintable(t));
    }
  }

  // Rows that other code finds by fixed numbers are checked by those numbers, the rest by name or
  // count.
  void seedRows() {
    QCOMPARE(db->Scalar(QStringLiteral("SELECT f_version FROM Reg")).toInt(), 100001);
    // The query above reads just one value, so a second row in Reg would go unnoticed without this
    // count.
    QCOMPARE(db->Scalar(QStringLiteral("SELECT count(*) FROM Reg")).toInt(), 1);
    QCOMPARE(db->Scalar(QStringLiteral("SELECT count(*) FROM SysParam")).toInt(), 1);
    QCOMPARE(db->Scalar(QStringLiteral("SELECT f_Name FROM Collections WHERE f_Id = 22")).toString(),
             QStringLiteral("Основание контакта"));
    QCOMPARE(db->Scalar(QStringLiteral("SELECT f_Name FROM Collections WHERE f_Id = 23")).toString(),
             QStringLiteral("Тип затрат"));
    // Looked up by name, since this list has no fixed number the test relies on. The count also
    // catches a list seeded twice.
    QCOMPARE(db->Scalar(QStringLiteral("SELECT count(*) FROM Collections WHERE f_Name = 'Состояние клиента'")).toInt(), 1);
    // The numbers have gaps: 2, 9, 12 and 21 are not checked here, while 22 and 23 are checked
    // above together with their names.
    for (int list : {1, 3, 4, 5, 6, 7, 8, 10, 11, 13, 14, 15, 16, 17, 18, 19, 20})
      QVERIFY2(db->Scalar(QStringLiteral("SELECT count(*) FROM Collections WHERE f_Id = @0"), {list}).toInt() == 1,
               qPrintable(QString::number(list)));
    // Joining the names in id order lets one comparison cover the number of rows, their texts and
    // their sequence. The inner SELECT does the ordering, as group_concat takes rows in the order
    // they reach it.
    QCOMPARE(db->Scalar(QStringLiteral("SELECT group_concat(f_Name, '|') FROM (SELECT f_Name FROM SaleResult ORDER BY f_Id)")).toString(),
             QStringLiteral("Открыта / заинтересованность|Закрыта: оплата|Закрыта: отказ"));
    // Index 3 is left out of the sequence, so a row with that index would fail here. The comma is
    // group_concat's default separator.
    QCOMPARE(db->Scalar(QStringLiteral("SELECT group_concat(f_Index) FROM (SELECT f_Index FROM CloseStates ORDER BY f_Index)")).toString(),
             QStringLiteral("0,1,2,4,5,6,7,8,9"));
  }

  // Covers both the stored value and the way PasswordHash::Verify judges it, including input that
  // is not a hash at all.
  void administratorHasAHashedPassword() {
    TSmartQuery q(db.get());
    q.Open(QStringLiteral("SELECT * FROM Users"));
    // The seed must leave exactly one user; the reads below then take their values from that row.
    QCOMPARE(q.RecordCount(), 1);
    QCOMPARE(q.GetValue(QStringLiteral("f_Login")).toString(), QStringLiteral("admin"));
    QCOMPARE(q.GetValue(QStringLiteral("f_Access")).toString(), QStringLiteral("администратор"));
    const QString hash = q.GetValue(QStringLiteral("f_Password")).toString();
    QVERIFY(hash != QLatin1String("admin"));
    QVERIFY(PasswordHash::Verify(hash, QStringLiteral("admin")));
    // Only the first letter differs in case, so the comparison must not fold case.
    QVERIFY(!PasswordHash::Verify(hash, QStringLiteral("Admin")));
    // An account with an empty password column must not open to an empty password.
    QVERIFY(!PasswordHash::Verify(QString(), QString()));
    // A plain text in the place of the hash does not match itself, so a password written to the
    // column unhashed lets nobody in.
    QVERIFY(!PasswordHash::Verify(QStringLiteral("admin"), QStringLiteral("admin")));
  }

  // The two names differ, so the shared number 123 is the only thing that can make the second
  // insert fail.
  void clientNumbersAreUnique() {
    db->Exec(QStringLiteral("INSERT INTO Clients (f_InternalId, f_Name) VALUES (123, 'А')"));
    QVERIFY_THROWS_EXCEPTION(TDbError, db->Exec(QStringLiteral("INSERT INTO Clients (f_InternalId, f_Name) VALUES (123, 'Б')")));
    // The database is shared with the other tests, so the row is taken out again. This empties the
    // whole table, which is fine only while no other test keeps clients in it.
    db->Exec(QStringLiteral("DELETE FROM Clients"));
  }

  // Compares table names, column names and the order of the columns. Types, defaults and indexes
  // are not compared, so a difference there passes.
  void schemeFileMatchesTheDatabase() {
    TConnection scheme(tree.DatabasePath() + QStringLiteral(".scheme"));
    scheme.Open();
    QCOMPARE(tablesOf(scheme), tablesOf(*db));
    // The lists are compared as they stand, so a column added in the middle of one schema and at
    // the end of the other is a mismatch.
    for (const QString& t : tablesOf(*db)) QCOMPARE(columnsOf(scheme, t), columnsOf(*db, t));
    // The administrator is seeded into the working database only; the reference file holds no
    // user.
    QCOMPARE(scheme.Scalar(QStringLiteral("SELECT count(*) FROM Users")).toInt(), 0);
  }

  // Every topic the main window and the card show has a text in the scheme
  // file, so the upgrade gives each database the whole set.
  void schemeFileHasAHelpTextForEveryTopic() {
    TConnection scheme(tree.DatabasePath() + QStringLiteral(".scheme"));
    scheme.Open();
    // The main window's table has no public accessor: its topics, plus the
    // two pages of the introduction.
    QList<int> topics{1,    2,     4,     6,     7,     5445,  1408,  3642,  5577,  9395,  2026,  6590,
                      8908, 5316,  71789, 33715, 4505,  118,   7387,  232,   6783,  8035,  9374,  7555,
                      7060, 8813,  33335, 20337, 5295,  1607,  2117,  68866, 68867, 68868, 3291,  1116,
                      1639, 7189,  4661,  25664, 44904, 10060, 41587, 47278, 47993, 50104, 70021};
    // The card's topics are taken from its own table, so a topic added there is checked without a
    // change here. The main window's list above has to be kept by hand.
    for (const THoverTopic& t : ClientCardTabs::HoverTopics()) topics << t.Topic;
    topics << ClientCardTabs::kMainInfoTopic << ClientCardTabs::kNoteTopic << ClientCardTabs::kAccessTopic;
    for (int topic : topics) {
      // Trimmed, so a text of nothing but spaces or line breaks counts as empty.
      const QString text =
          scheme.Scalar(QStringLiteral("SELECT f_note FROM Help WHERE f_id2 = @0"), {topic}).toString().trimmed();
      QVERIFY2(!text.isEmpty(), qPrintable(QStringLiteral("topic %1").arg(topic)));
      // A text that only repeats its number, such as "5445" for topic 5445, is a placeholder and
      // not help.
      QVERIFY2(text != QString::number(topic), qPrintable(QStringLiteral("topic %1").arg(topic)));
    }
    // Goes over the whole table, so rows for topics outside the list above must have a text too.
    // Without coalesce a null text would slip through, as comparing null with '' is not true.
    QCOMPARE(scheme.Scalar(QStringLiteral("SELECT count(*) FROM Help WHERE trim(coalesce(f_note, '')) = ''")).toInt(), 0);
    QCOMPARE(scheme.Scalar(QStringLiteral("SELECT count(*) FROM Help WHERE f_replacement <> 0")).toInt(), 0);
    // Zero means that no topic number repeats: rows with 4, 4 and 6 would give 3 - 2 = 1. A null
    // number would show up as well, since count(DISTINCT) skips it.
    QCOMPARE(scheme.Scalar(QStringLiteral("SELECT count(*) - count(DISTINCT f_id2) FROM Help")).toInt(), 0);
    // A new database gets its texts from the upgrade, not at creation.
    QCOMPARE(db->Scalar(QStringLiteral("SELECT count(*) FROM Help")).toInt(), 0);
  }

  // The first-run tool prints its usage for -h and --help and refuses any
  // other option, a second folder and an empty one, touching nothing: no
  // folder named after the option, no database.
  void firstRunToolTakesNoOptionForAFolder_data() {
    // out and err hold the expected first line of each stream, without its line break. An empty
    // one means that the stream must stay empty.
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("err");
    QTest::newRow("--help") << QStringList{"--help"} << 0 << "Использование: orvanta-init [ПАПКА]" << "";
    QTest::newRow("-h") << QStringList{"-h"} << 0 << "Использование: orvanta-init [ПАПКА]" << "";
    QTest::newRow("unknown option") << QStringList{"--tree"} << 2 << ""
                                    << "orvanta-init: неизвестный параметр --tree";
    // The option comes second here, so the arguments have to be checked to the end before the
    // folder "tree" is made.
    QTest::newRow("option after the folder") << QStringList{"tree", "-x"} << 2 << ""
                                             << "orvanta-init: неизвестный параметр -x";
    QTest::newRow("two folders") << QStringList{"tree", "other"} << 2 << ""
                                 << "orvanta-init: лишний параметр other (папка установки уже задана)";
    // QProcess passes the empty string on as a real argument, so this differs from starting the
    // tool with no folder.
    QTest::newRow("empty folder") << QStringList{""} << 2 << "" << "orvanta-init: пустое имя папки установки";
  }
  void firstRunToolTakesNoOptionForAFolder() {
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QFETCH(QString, out);
    QFETCH(QString, err);
    // A fresh folder as the working directory: whatever the tool wrongly creates under a relative
    // name such as "tree" lands here and is found at the end.
    QTemporaryDir cwd;
    QProcess p;
    p.setWorkingDirectory(cwd.path());
    // The tool is looked for relative to the test program, so the test does not depend on the
    // folder it is started from.
    p.start(QCoreApplication::applicationDirPath() + QStringLiteral("/../tree/bin/orvanta-init"), args);
    // Also false when the tool could not be started, so a missing program fails here and not on
    // the exit code.
    QVERIFY(p.waitForFinished(60000));
    // The exit code means something only after a normal exit, hence this check before it.
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.exitCode(), exitCode);
    const QString stdOut = QString::fromUtf8(p.readAllStandardOutput());
    const QString stdErr = QString::fromUtf8(p.readAllStandardError());
    // The line break is part of the comparison, so the first line must match to its end: an added
    // word after "[ПАПКА]" would fail.
    if (out.isEmpty()) QCOMPARE(stdOut, QString());
    else QVERIFY2(stdOut.startsWith(out + QLatin1Char('\n')), qPrintable(stdOut));
    if (err.isEmpty()) QCOMPARE(stdErr, QString());
    else {
      QVERIFY2(stdErr.startsWith(err + QLatin1Char('\n')), qPrintable(stdErr));
      // A refusal prints the usage as well, on the error stream after the reason.
      QVERIFY2(stdErr.contains(QStringLiteral("Использование: orvanta-init [ПАПКА]")), qPrintable(stdErr));
    }
    // Nothing was made where it was started.
    QCOMPARE(QDir(cwd.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
  }

  // Runs the tool twice on one folder. The first run is checked for its files, the recorded
  // database path and the password; the second must leave a client added in between.
  void firstRunToolLaysOutTheTree() {
    QTemporaryDir root;
    const QString tool = QCoreApplication::applicationDirPath() + QStringLiteral("/../tree/bin/orvanta-init");
    QVERIFY2(QFile::exists(tool), qPrintable(tool));
    QProcess p;
    // setProcessEnvironment replaces the whole environment, so the variable is added to a copy of
    // the current one and the tool keeps the rest.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The tool takes the administrator's password from this variable; the check against the stored
    // hash below proves that it was used.
    env.insert(QStringLiteral("ORVANTA_ADMIN_PASSWORD"), QStringLiteral("секрет"));
    p.setProcessEnvironment(env);
    p.start(tool, {root.path()});
    QVERIFY(p.waitForFinished(60000));
    QCOMPARE(p.exitCode(), 0);
    const QString dbPath = root.filePath(QStringLiteral("data/TessalyDataBase.ovdb"));
    for (const QString& f : {dbPath, dbPath + ".scheme", root.filePath("data/sales.print"), root.filePath("data/data.print")})
      QVERIFY2(QFile::exists(f), qPrintable(f));
    QVERIFY(QDir(root.filePath(QStringLiteral("Reports"))).exists());
    // Despite its name this is a text file that holds the absolute path of the database. It is
    // compared whole, so a line break at its end would be a failure.
    QFile path(root.filePath(QStringLiteral("bin/system.dll")));
    QVERIFY(path.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(path.readAll()), QFileInfo(dbPath).absoluteFilePath());
    {
      // Lives in a block of its own, so this connection is gone before the tool opens the same
      // file again.
      TConnection c(dbPath);
      c.Open();
      QVERIFY(PasswordHash::Verify(c.Scalar(QStringLiteral("SELECT f_Password FROM Users")).toString(), QStringLiteral("секрет")));
      // The row that must outlast the second run; a database created anew would have no clients.
      c.Exec(QStringLiteral("INSERT INTO Clients (f_InternalId, f_Name) VALUES (1, 'сохранить')"));
    }
    // A second run keeps the user's data.
    p.start(tool, {root.path()});
    QVERIFY(p.waitForFinished(60000));
    QCOMPARE(p.exitCode(), 0);
    // A new connection, so the count comes from the file as the second run left it.
    TConnection c(dbPath);
    c.Open();
    QCOMPARE(c.Scalar(QStringLiteral("SELECT count(*) FROM Clients")).toInt(), 1);
  }
};

ORVANTA_TEST_GUILESS_MAIN(TestSchema);

}  // namespace tst_schema
#include "tst_schema.moc"
