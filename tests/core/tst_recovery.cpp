// Surviving crashes and bad files: a workstation killed with SIGKILL in the
// middle of a write (the start recovers the file; a new client and the folder
// access are all or nothing), damaged and foreign database files, copies that
// keep the database's permissions, a backup that would replace the database,
// and the update script that runs once even where it cannot be emptied; a
// mailing killed before its first letter, between letters or between a
// batch's commit and the emptying of its run file is found at the next start
// and resumed without a second letter to anyone or a second relation for any
// client.
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QtTest>

#include "Cp1251.h"
#include "DatabaseCheck.h"
#include "ExcelImport.h"
#include "FakeSmtpServer.h"
#include "MailBook.h"
#include "MailRun.h"
#include "ScriptedPrompter.h"
#include "TConnection.h"
#include "TDataSet.h"
#include "TSession.h"
#include "TestSession.h"
#include "Tdata.h"
#include "TestTree.h"
#include "TestRegistry.h"
#include "TestFiles.h"

namespace tst_recovery {

namespace {

QString integrity(const QString& path) {
  TConnection c(path);
  c.Open();
  return c.Scalar(QStringLiteral("PRAGMA integrity_check")).toString();
}

int modeOf(const QString& path) {
  struct stat st {};
  return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
}

ino_t inodeOf(const QString& path) {
  struct stat st {};
  return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

// A data module on the tree whose location window answers nothing and
// counts how often it was shown.
struct Start {
  explicit Start(const TestTree& tree) : module(tree.Bin()) {
    module.ChooseDatabase = [this] {
      ++asked;
      return QString();
    };
  }
  Tdata& run() {
    module.DataModuleCreate();
    return module;
  }
  Tdata module;
  int asked = 0;
};

// Runs the crash worker; true when it killed itself at row change k.
bool killedAt(const QString& db, int k, const QString& what, int n) {
  QProcess p;
  p.start(QCoreApplication::applicationDirPath() + QStringLiteral("/crashworker"),
          {db, QString::number(k), what, QString::number(n)});
  if (!p.waitForFinished(60000)) {
    p.kill();
    p.waitForFinished();
    return false;
  }
  if (p.exitStatus() == QProcess::CrashExit) return true;
  if (p.exitCode() != 0) qWarning() << "crash worker:" << p.readAllStandardError();
  return false;
}

TSession administrator() { return SessionAs(1, kRoleAdmin, QStringLiteral("admin")); }

}  // namespace

class TestRecovery : public QObject {
  Q_OBJECT

private slots:
  // A workstation dies inside a large write: the journal is left hot. The
  // next start rolls it back and opens the database without asking.
  void startRecoversTheDatabaseAfterACrash() {
    ScriptedPrompter prompter;
    TestTree tree;
    QVERIFY(killedAt(tree.DatabasePath(), 1500, QStringLiteral("bulk"), 3000));
    QVERIFY(QFileInfo(tree.DatabasePath() + QStringLiteral("-journal")).size() > 0);
    Start start(tree);
    Tdata& d = start.run();
    QVERIFY2(!d.StartFailed, qPrintable(prompter.Texts().join('|')));
    QCOMPARE(start.asked, 0);
    QVERIFY2(prompter.shown.isEmpty(), qPrintable(prompter.Texts().join('|')));
    QCOMPARE(d.adoConnection.Scalar(QStringLiteral("SELECT count(*) FROM HistoryJournal WHERE f_type = 'bulk'")).toInt(),
             0);
    d.DataModuleDestroy();
    QCOMPARE(integrity(tree.DatabasePath()), QStringLiteral("ok"));
  }

  void mailingCutShortIsResumedWithoutDoubles_data() {
    QTest::addColumn<QString>("mode");
    QTest::addColumn<int>("killAfter");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QString>("descript");
    QTest::addColumn<int>("relations");  // at the next start, before the resume
    QStringList sent;
    for (int i = 0; i < 8; ++i) sent << QStringLiteral("%1|m%1@x.ru|Отправлено").arg(i);
    const QString unknown = QStringLiteral("Рассылка прервана. Неизвестно, ушло ли письмо на m%1@x.ru");
    QTest::newRow("started, before the first letter") << "mail" << 0 << QStringList{} << "Рассылка прервана" << 0;
    QTest::newRow("first letter in flight") << "mail" << 1 << QStringList{"0|m0@x.ru|Неизвестно"} << unknown.arg(0) << 0;
    QTest::newRow("second in flight, the first only in the run file")
        << "mail" << 2 << QStringList{sent[0], "1|m1@x.ru|Неизвестно"} << unknown.arg(1) << 1;
    QTest::newRow("a batch written, one in the run file, one in flight")
        << "mail" << 5 << sent.mid(0, 4) + QStringList{"4|m4@x.ru|Неизвестно"} << unknown.arg(4) << 2;
    QTest::newRow("the last letter in flight")
        << "mail" << 8 << sent.mid(0, 7) + QStringList{"7|m7@x.ru|Неизвестно"} << unknown.arg(7) << 3;
    // The start's commit is the first, the first batch's the second: the run
    // file still holds that batch when the workstation dies.
    QTest::newRow("a batch committed, the run file not yet emptied")
        << "mailcommit" << 2 << sent.mid(0, 3) << "Рассылка прервана" << 1;
  }
  void mailingCutShortIsResumedWithoutDoubles() {
    QFETCH(QString, mode);
    QFETCH(int, killAfter);
    QFETCH(QStringList, rows);
    QFETCH(QString, descript);
    QFETCH(int, relations);
    ScriptedPrompter prompter;
    TestTree tree;
    FakeSmtpServer server;
    QVERIFY(server.Started());
    qint64 group = 0, templ = 0;
    {
      auto c = tree.Connect();
      const TSession admin = administrator();
      group = MailBook::AddGroup(*c, admin, QStringLiteral("Клиенты"));
      // Three clients; the first two have three addresses each.
      const int clients[] = {1, 1, 1, 2, 2, 2, 3, 3};
      for (int i = 0; i < 8; ++i) MailBook::AddMail(*c, admin, group, QStringLiteral("m%1@x.ru").arg(i), clients[i]);
      MailBook::TMailBox b;
      b.Host = QStringLiteral("127.0.0.1");
      b.Port = server.Port();
      b.Login = server.Settings().Login;
      const qint64 box = MailBook::SaveBox(*c, admin, b, {});
      // The worker's key file is in a configuration folder of its own: the
      // password is kept as an earlier version kept it, which both can read.
      c->Exec(QStringLiteral("UPDATE MailBox SET f_password = @0"), {server.Settings().Password});
      templ = MailBook::AddTemplate(*c, admin, QStringLiteral("Акция"), QStringLiteral("Скидки"), box,
                                    Cp1251::EncodeHtml(QStringLiteral("<p>Скидки!</p>")));
    }
    // Rows reach the database three letters at a time.
    QVERIFY(killedAt(tree.DatabasePath(), killAfter, mode, 3));
    QVERIFY(server.WaitForLetters(rows.size()));

    // The next start finds the run nobody sends: interrupted, to be resumed.
    Start start(tree);
    Tdata& d = start.run();
    QVERIFY(!d.StartFailed);
    TConnection& c = d.adoConnection;
    const auto column = [&](const QString& sql) {
      TDataSet q(&c);
      q.SQL = sql;
      q.Open();
      QStringList out;
      for (int r = 0; r < q.RecordCount(); ++r) {
        QStringList cells;
        for (int f = 0; f < q.FieldCount(); ++f) cells << q.RawAt(r, f).toString();
        out << cells.join(QLatin1Char('|'));
      }
      return out;
    };
    QCOMPARE(column(QStringLiteral("SELECT f_state, f_descript, f_thread FROM MailHistory")),
             QStringList{QStringLiteral("Пауза|%1|-1").arg(descript)});
    QCOMPARE(column(QStringLiteral("SELECT f_idst, f_email, f_state FROM SendTask ORDER BY f_idst, rowid")), rows);
    // What the database held before the start is not written a second time.
    QCOMPARE(column(QStringLiteral("SELECT count(*) FROM Relations")), QStringList{QString::number(relations)});
    QVERIFY(!QFile::exists(MailRun::RunFilePath(c.Path(), 1)));
    // The start tells the first user who may resume it, once; a guest is told nothing.
    QVERIFY(prompter.shown.isEmpty());
    TSession guest = administrator();
    guest.UserAccess = QStringLiteral("гость");
    d.ShowInterruptedMailingsNotice(guest);
    QVERIFY(prompter.shown.isEmpty());
    d.ShowInterruptedMailingsNotice(administrator());
    QCOMPARE(prompter.Texts(),
             QStringList{"Рассылка «Клиенты» была прервана. Её можно возобновить в окне «Статус рассылок»."});
    d.ShowInterruptedMailingsNotice(administrator());
    QCOMPARE(prompter.shown.size(), 1);

    // Resumed: every address not reached gets its letter; none gets a second.
    MailRun::TStartValues v;
    QString message;
    QCOMPARE(MailRun::Prepare(c, group, templ, v, message), MailRun::TPrepared::Ready);
    v.ResumeTaskId = 1;
    v.RelationMode = MailRun::kRelationOk;
    v.Relation = {QStringLiteral("Рассылка"), QStringLiteral("E-mail"), QStringLiteral("Письмо"), QDate()};
    v.UserId = 1;
    v.MayChangeCollections = true;
    TSmtpSender sender;
    MailRun::TMailRun run(v, sender);
    run.Execute();
    QVERIFY(!run.EndedOnError());
    QVERIFY(server.WaitForLetters(8));
    QTest::qWait(300);
    QStringList to;
    for (const FakeSmtpServer::Letter& l : server.Letters()) to += l.To;
    to.sort();
    QCOMPARE(to, (QStringList{"m0@x.ru", "m1@x.ru", "m2@x.ru", "m3@x.ru", "m4@x.ru", "m5@x.ru", "m6@x.ru", "m7@x.ru"}));
    // One relation for each client, whichever side of the crash it was reached on.
    QCOMPARE(column(QStringLiteral("SELECT f_Client, count(*) FROM Relations GROUP BY f_Client ORDER BY f_Client")),
             (QStringList{"1|1", "2|1", "3|1"}));
    QCOMPARE(column(QStringLiteral("SELECT count(*) FROM SendTask")), QStringList{"8"});
    QCOMPARE(column(QStringLiteral("SELECT f_state FROM MailHistory")), QStringList{"Отправлено"});
    d.DataModuleDestroy();
    QCOMPARE(integrity(tree.DatabasePath()), QStringLiteral("ok"));
  }

  void damagedAndForeignFilesAreToldApart_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("message");
    const QString damaged = QStringLiteral("Файл базы данных повреждён");
    const QString foreign = QStringLiteral("Файл не является базой данных программы");
    QTest::newRow("truncated") << 0 << damaged;
    QTest::newRow("page overwritten") << 1 << damaged;
    QTest::newRow("header damaged") << 2 << damaged;
    // A whole page in the middle of the file (its own page boundaries), and
    // the first bytes of a page: both are seen while the start copy reads them.
    QTest::newRow("whole page overwritten") << 5 << damaged;
    QTest::newRow("start of a page overwritten") << 6 << damaged;
    QTest::newRow("another program's Clients and Users") << 3 << foreign;
    QTest::newRow("text") << 4 << foreign;
  }
  void damagedAndForeignFilesAreToldApart() {
    QFETCH(int, kind);
    QFETCH(QString, message);
    ScriptedPrompter prompter;
    TestTree tree;
    const QString db = tree.DatabasePath();
    QByteArray bytes = Tests::ReadFile(db);
    QVERIFY(bytes.size() > 64 * 1024);
    if (kind == 0) bytes.truncate(bytes.size() / 2);
    if (kind == 1) bytes.replace(bytes.size() / 2, 4096, QByteArray(4096, '\x5a'));
    if (kind == 2) bytes.replace(16, 8, QByteArray(8, '\xff'));
    const int pageSize = 4096;
    const int middlePage = int(bytes.size() / pageSize / 2);
    if (kind == 5) bytes.replace(middlePage * pageSize, pageSize, QByteArray(pageSize, '\x5a'));
    if (kind == 6) bytes.replace(middlePage * pageSize, 16, QByteArray(16, '\xa5'));
    if (kind == 4) bytes = "Клиенты и пользователи\n";
    if (kind == 3) {
      QFile::remove(db);
      TConnection other(db);
      other.Open(true);
      other.Exec(QStringLiteral("CREATE TABLE Clients (id INTEGER PRIMARY KEY, name TEXT); "
                                "CREATE TABLE Users (id INTEGER PRIMARY KEY, login TEXT)"));
      other.Close();
      bytes = Tests::ReadFile(db);
    } else {
      Tests::WriteFile(db, bytes);
    }
    Start start(tree);
    Tdata& d = start.run();
    QVERIFY(d.StartFailed);
    QCOMPARE(start.asked, 1);
    QVERIFY(!prompter.shown.isEmpty());
    const QString text = prompter.shown[0].text;
    QVERIFY2(text.contains(message), qPrintable(text));
    QVERIFY2(!text.contains(QLatin1String("SQL")) && !text.contains(QLatin1String("malformed")), qPrintable(text));
    // Nothing was written into it: no upgrade, no copy.
    QCOMPARE(Tests::ReadFile(db), bytes);
    QVERIFY(!QFileInfo::exists(db + QStringLiteral(".copy")));
  }

  // Pages on the free list (emptied by the delete) are no damage: the start
  // opens the file without asking and keeps a copy equal to it.
  void fileWithFreePagesStarts() {
    ScriptedPrompter prompter;
    TestTree tree;
    const QString db = tree.DatabasePath();
    {
      TConnection c(db);
      c.Open();
      c.Exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) "
                            "INSERT INTO HistoryJournal (f_type, f_Text) SELECT 'fill', hex(randomblob(900)) FROM n"));
      c.Exec(QStringLiteral("DELETE FROM HistoryJournal WHERE f_type = 'fill'"));
      QVERIFY(c.Scalar(QStringLiteral("PRAGMA freelist_count")).toInt() > 100);
    }
    Start start(tree);
    Tdata& d = start.run();
    QVERIFY2(!d.StartFailed, qPrintable(prompter.Texts().join('|')));
    QCOMPARE(start.asked, 0);
    d.DataModuleDestroy();
    QVERIFY(QFileInfo::exists(db + QStringLiteral(".copy")));
    QCOMPARE(integrity(db + QStringLiteral(".copy")), QStringLiteral("ok"));
  }

  // A new client in a restricted folder, the workstation killed at every row
  // change in turn: afterwards the client is either missing or complete.
  // An import cut by a crash keeps the batches it committed; run again, it
  // goes on after them and writes no row twice.
  void cutImportResumesWithoutDoubles() {
    TestTree tree;
    QVERIFY(killedAt(tree.DatabasePath(), 1100, QStringLiteral("products"), 1500));
    TConnection c(tree.DatabasePath());
    c.Open();
    const QString ours = QStringLiteral("SELECT count(*) FROM Products WHERE f_IdentNum LIKE 'ID-%'");
    const int before = c.Scalar(ours).toInt();
    QVERIFY2(before > 0 && before < 1100, qPrintable(QString::number(before)));
    ExcelImport::TGrid grid;
    grid.Captions = ExcelImport::ProductCaptions();
    for (int i = 1; i <= 1500; ++i)
      grid.Rows << QStringList{QStringLiteral("Товар %1").arg(i), QStringLiteral("ID-%1").arg(i), QStringLiteral("шт"),
                               QStringLiteral("10,50")};
    TSession s = administrator();
    s.CanSklad = true;
    s.MayChangeCollections = true;
    const ExcelImport::TResult r = ExcelImport::ImportProducts(c, s, 0, grid);
    QCOMPARE(r.Error, QString());
    QCOMPARE(r.Resumed, before);
    QCOMPARE(r.Done, 1500);
    QCOMPARE(c.Scalar(ours).toInt(), 1500);
    QCOMPARE(c.Scalar(QStringLiteral("SELECT count(DISTINCT f_IdentNum) FROM Products WHERE f_IdentNum LIKE 'ID-%'"))
                 .toInt(),
             1500);
    QCOMPARE(c.Scalar(QStringLiteral("SELECT sum(f_Price) FROM Products WHERE f_IdentNum LIKE 'ID-%'")).toDouble(),
             15750.0);
    QCOMPARE(c.Scalar(QStringLiteral("SELECT count(*) FROM ImportRuns")).toInt(), 0);
  }

  void newClientIsAllOrNothing() {
    QTemporaryDir dir;
    const QString db = dir.filePath(QStringLiteral("k.ovdb"));
    bool finished = false;
    int kills = 0;
    for (int k = 1; !finished && k < 200; ++k) {
      QFile::remove(db);
      TestTree::MakeDatabase(db);
      {
        TConnection c(db);
        c.Open();
        c.Exec(QStringLiteral("INSERT INTO Users (f_Id, f_Login, f_Access) VALUES (2, 'petr', 'пользователь')"));
        c.Exec(QStringLiteral("INSERT INTO Folders (f_id, f_name, f_parent) VALUES (7, 'Закрытая', 0)"));
        c.Exec(QStringLiteral("INSERT INTO FoldersAccess (f_folder, f_user, f_edit, f_view) VALUES (7, 2, 0, 1)"));
      }
      finished = !killedAt(db, k, QStringLiteral("newclient"), 7);
      if (!finished) ++kills;
      QCOMPARE(integrity(db), QStringLiteral("ok"));
      TConnection c(db);
      c.Open();
      const QVariant number = c.Scalar(QStringLiteral("SELECT f_InternalId FROM Clients WHERE f_Name = 'Убитый'"));
      const auto count = [&](const char* sql) { return c.Scalar(QString::fromUtf8(sql), {number}).toInt(); };
      if (!number.isValid()) {
        QVERIFY2(!finished, "the save ended without its client");
        QCOMPARE(c.Scalar(QStringLiteral("SELECT count(*) FROM Clients")).toInt(), 0);
        QCOMPARE(c.Scalar(QStringLiteral("SELECT count(*) FROM ClientUsers")).toInt(), 0);
        QCOMPARE(c.Scalar(QStringLiteral("SELECT count(*) FROM Contacts")).toInt(), 0);
        continue;
      }
      QCOMPARE(c.Scalar(QStringLiteral("SELECT f_Phone FROM Clients WHERE f_InternalId = @0"), {number}).toString(),
               QStringLiteral("123-45-67"));
      QCOMPARE(count("SELECT count(*) FROM Contacts WHERE f_Client = @0"), 1);
      QCOMPARE(count("SELECT count(*) FROM ClientUsers WHERE f_client = @0 AND f_user = 2"), 1);
      QVERIFY(count("SELECT count(*) FROM HistoryJournal WHERE f_objectId = @0") > 0);
    }
    QVERIFY(finished);
    QVERIFY(kills >= 3);
  }

  // The folder access window's save killed at every row change: the folder
  // rows and the clients' openings are both old or both new.
  void folderAccessIsAllOrNothing() {
    QTemporaryDir dir;
    const QString db = dir.filePath(QStringLiteral("f.ovdb"));
    bool finished = false;
    for (int k = 1; !finished && k < 200; ++k) {
      QFile::remove(db);
      TestTree::MakeDatabase(db);
      {
        TConnection c(db);
        c.Open();
        c.Exec(QStringLiteral("INSERT INTO Users (f_Id, f_Login, f_Access) VALUES (2, 'petr', 'пользователь'), "
                              "(3, 'anna', 'пользователь')"));
        c.Exec(QStringLiteral("INSERT INTO Folders (f_id, f_name, f_parent) VALUES (1, 'Москва', 0), (2, 'Центр', 1)"));
        c.Exec(QStringLiteral("INSERT INTO FoldersAccess (f_folder, f_user, f_edit, f_view) VALUES (1, 3, 1, 1), "
                              "(2, 3, 1, 1)"));
        for (int i = 1; i <= 5; ++i) {
          c.Exec(QStringLiteral("INSERT INTO Clients (f_InternalId, f_Name, f_folder) VALUES (@0, 'к', @1)"),
                 {100 + i, i % 2 + 1});
          c.Exec(QStringLiteral("INSERT INTO ClientUsers (f_client, f_user, f_allowEdit) VALUES (@0, 3, 1)"), {100 + i});
        }
      }
      finished = !killedAt(db, k, QStringLiteral("folderaccess"), 1);
      QCOMPARE(integrity(db), QStringLiteral("ok"));
      TConnection c(db);
      c.Open();
      const QString rows =
          c.Scalar(QStringLiteral("SELECT group_concat(f_user || ':' || f_edit, ',') FROM "
                                  "(SELECT f_user, f_edit FROM FoldersAccess WHERE f_edit <> 0 OR f_view <> 0 "
                                  "ORDER BY f_folder, f_user)"))
              .toString();
      const QString openings = c.Scalar(QStringLiteral("SELECT group_concat(f_user, ',') FROM "
                                                       "(SELECT DISTINCT f_user FROM ClientUsers ORDER BY f_user)"))
                                   .toString();
      const int opened = c.Scalar(QStringLiteral("SELECT count(*) FROM ClientUsers")).toInt();
      const bool old = rows == QStringLiteral("3:1,3:1") && openings == QStringLiteral("3") && opened == 5;
      const bool now = rows == QStringLiteral("2:1,2:1") && openings == QStringLiteral("2") && opened == 5;
      QVERIFY2(old != now, qPrintable(QStringLiteral("k=%1 rows %2 openings %3 (%4)").arg(k).arg(rows, openings).arg(opened)));
      QCOMPARE(now, finished);
    }
    QVERIFY(finished);
  }

  // Copies of the database are readable by whom the database is, no one else.
  void copiesKeepTheDatabasePermissions() {
    ScriptedPrompter prompter;
    TestTree tree;
    QVERIFY(QFile::setPermissions(tree.DatabasePath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    QFile::remove(tree.DatabasePath() + QStringLiteral(".scheme"));
    const QString backup = tree.Root() + QStringLiteral("/backup.ovdb");
    Tests::WriteFile(tree.Bin() + QStringLiteral("/reserve.path"), backup.toUtf8());
    Start start(tree);
    QVERIFY(!start.run().StartFailed);
    for (const QString& copy : {tree.DatabasePath() + QStringLiteral(".copy"), tree.DatabasePath() + QStringLiteral(".scheme"), backup})
      QCOMPARE(modeOf(copy), 0600);
  }

  void backupNamingTheDatabaseIsRefused_data() {
    QTest::addColumn<QString>("target");  // relative to the data folder
    QTest::addColumn<bool>("refused");
    QTest::newRow("the database") << "TessalyDataBase.ovdb" << true;
    QTest::newRow("through another path") << "../data/./TessalyDataBase.ovdb" << true;
    QTest::newRow("its start copy") << "TessalyDataBase.ovdb.copy" << true;
    QTest::newRow("its schema file") << "TessalyDataBase.ovdb.scheme" << true;
    QTest::newRow("a partial start copy") << "TessalyDataBase.ovdb.copy.pc-12-1f.part" << true;
    QTest::newRow("its journal") << "TessalyDataBase.ovdb-journal" << true;
    QTest::newRow("another name") << "TessalyDataBase.ovdb.ovdb" << false;
  }
  void backupNamingTheDatabaseIsRefused() {
    QFETCH(QString, target);
    QFETCH(bool, refused);
    ScriptedPrompter prompter;
    TestTree tree;
    const QString path = tree.Data() + QLatin1Char('/') + target;
    QCOMPARE(DatabaseCheck::NamesDatabaseFile(tree.DatabasePath(), path), refused);
    if (!refused) return;
    // Written by hand (or by an older program): the start refuses it too.
    const QString reserve = tree.Bin() + QStringLiteral("/reserve.path");
    Tests::WriteFile(reserve, path.toUtf8());
    const ino_t before = inodeOf(tree.DatabasePath());
    Start start(tree);
    Tdata& d = start.run();
    QVERIFY(!d.StartFailed);
    QCOMPARE(prompter.Texts(), QStringList{DatabaseCheck::BackupRefusedText()});
    QVERIFY(!prompter.Saw(QStringLiteral("Выполнено резервирование базы данных")));
    QCOMPARE(Tests::ReadFile(reserve), QByteArray());
    QCOMPARE(inodeOf(tree.DatabasePath()), before);  // the live file was not replaced
    d.adoConnection.Exec(QStringLiteral("INSERT INTO HistoryJournal (f_type) VALUES ('после')"));
  }

  // Statements of one line run one by one; the failed one is named.
  void updateScriptStatementsRunOneByOne() {
    ScriptedPrompter prompter;
    TestTree tree;
    const QString script = tree.Root() + QStringLiteral("/update.sql");
    Tests::WriteFile(script,
              "INSERT INTO HistoryJournal (f_type) VALUES ('one'); INSERT INTO NoSuchTable VALUES (1); "
              "INSERT INTO HistoryJournal (f_type, f_Text) VALUES ('three', 'a;b')\n");
    Start start(tree);
    Tdata& d = start.run();
    QVERIFY(!d.StartFailed);
    QCOMPARE(prompter.Texts(), QStringList{QStringLiteral("Не удалось выполнить запрос: INSERT INTO NoSuchTable VALUES (1)")});
    QCOMPARE(d.adoConnection.Scalar(QStringLiteral("SELECT group_concat(f_type, ',') FROM HistoryJournal "
                                                   "WHERE f_type IN ('one', 'three')"))
                 .toString(),
             QStringLiteral("one,three"));
    QCOMPARE(Tests::ReadFile(script), QByteArray());
  }

  // Whatever a script sets for its connection, or for SQLite as a whole, the
  // program's connection is as before once the script has run.
  void updateScriptLeavesTheConnectionAsItWas_data() {
    QTest::addColumn<QByteArray>("setting");  // the script's line that changes it
    QTest::addColumn<QString>("probe");       // what reads it on the program's connection
    QTest::addColumn<QString>("expected");
    QTest::newRow("writable schema") << QByteArray("PRAGMA writable_schema = 1") << "PRAGMA writable_schema" << "0";
    QTest::newRow("foreign keys") << QByteArray("PRAGMA foreign_keys = 1") << "PRAGMA foreign_keys" << "0";
    QTest::newRow("recursive triggers") << QByteArray("PRAGMA recursive_triggers = 1") << "PRAGMA recursive_triggers"
                                        << "0";
    QTest::newRow("journal") << QByteArray("PRAGMA journal_mode = MEMORY") << "PRAGMA journal_mode" << "delete";
    QTest::newRow("synchronous") << QByteArray("PRAGMA synchronous = OFF") << "PRAGMA synchronous" << "2";
    // The program waits with a handler of its own, which SQLite reads as 0.
    QTest::newRow("busy wait") << QByteArray("PRAGMA busy_timeout = 5") << "PRAGMA busy_timeout" << "0";
    QTest::newRow("read only") << QByteArray("PRAGMA query_only = 1") << "PRAGMA query_only" << "0";
    QTest::newRow("trusted schema") << QByteArray("PRAGMA trusted_schema = 0") << "PRAGMA trusted_schema" << "1";
    // SQLite's own LIKE folds Latin letters only; the dialect's folds every alphabet.
    QTest::newRow("LIKE of the dialect") << QByteArray("PRAGMA case_sensitive_like = 1")
                                         << "SELECT 'ЁЛКА' LIKE 'ёлка'" << "1";
    QTest::newRow("page cache") << QByteArray("PRAGMA cache_size = 10") << "PRAGMA cache_size" << "-65536";
    QTest::newRow("locking") << QByteArray("PRAGMA locking_mode = EXCLUSIVE") << "PRAGMA locking_mode" << "normal";
    QTest::newRow("temporary store") << QByteArray("PRAGMA temp_store = MEMORY") << "PRAGMA temp_store" << "0";
    QTest::newRow("check constraints") << QByteArray("PRAGMA ignore_check_constraints = 1")
                                       << "PRAGMA ignore_check_constraints" << "0";
    QTest::newRow("uncommitted reads") << QByteArray("PRAGMA read_uncommitted = 1") << "PRAGMA read_uncommitted"
                                       << "0";
    QTest::newRow("unordered selects") << QByteArray("PRAGMA reverse_unordered_selects = 1")
                                       << "PRAGMA reverse_unordered_selects" << "0";
    QTest::newRow("counted changes") << QByteArray("PRAGMA count_changes = 1") << "PRAGMA count_changes" << "0";
    QTest::newRow("automatic indexes") << QByteArray("PRAGMA automatic_index = 0") << "PRAGMA automatic_index"
                                       << "1";
    QTest::newRow("temporary trigger")
        << QByteArray("CREATE TEMP TRIGGER trEat AFTER INSERT ON HistoryJournal BEGIN DELETE FROM HistoryJournal "
                      "WHERE rowid = new.rowid; END;")
        << "SELECT count(*) FROM sqlite_temp_master" << "0";
    QTest::newRow("memory limit of the process") << QByteArray("PRAGMA hard_heap_limit = 100000000")
                                                 << "PRAGMA hard_heap_limit" << "0";
    QTest::newRow("soft memory limit of the process") << QByteArray("PRAGMA soft_heap_limit = 50000000")
                                                      << "PRAGMA soft_heap_limit" << "0";
    QTest::newRow("folder of temporary files") << QByteArray("PRAGMA temp_store_directory = '/tmp'")
                                               << "PRAGMA temp_store_directory" << "";
  }
  void updateScriptLeavesTheConnectionAsItWas() {
    QFETCH(QByteArray, setting);
    QFETCH(QString, probe);
    QFETCH(QString, expected);
    ScriptedPrompter prompter;
    TestTree tree;
    const QString script = tree.Root() + QStringLiteral("/update.sql");
    // The setting first: a journal can change only before the transaction writes.
    Tests::WriteFile(script, setting + "\nINSERT INTO HistoryJournal (f_type) VALUES ('script')\n");
    Start start(tree);
    Tdata& d = start.run();
    QVERIFY(!d.StartFailed);
    QCOMPARE(d.adoConnection.Scalar(probe).toString(), expected);
    // The script ran (and is known as run).
    QCOMPARE(d.adoConnection.Scalar(QStringLiteral("SELECT count(*) FROM UpdateScripts WHERE f_state = 1")).toInt(), 1);
    // The program's connection writes as before.
    d.adoConnection.Exec(QStringLiteral("INSERT INTO HistoryJournal (f_type) VALUES ('later')"));
    QCOMPARE(d.adoConnection.Scalar(QStringLiteral("SELECT count(*) FROM HistoryJournal WHERE f_type = 'later'")).toInt(), 1);
    QCOMPARE(Tests::ReadFile(script), QByteArray());
  }

  // A script whose file cannot be emptied runs nowhere and is said once to an
  // administrator; a script that ran once never runs again, even when its
  // file comes back unchanged.
  void updateScriptRunsOnce() {
    ScriptedPrompter prompter;
    TestTree tree;
    const QString script = tree.Root() + QStringLiteral("/update.sql");
    const QByteArray text("INSERT INTO HistoryJournal (f_type) VALUES ('script')\n");
    Tests::WriteFile(script, text);
    QVERIFY(QFile::setPermissions(script, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));
    const auto ran = [](Tdata& d) {
      return d.adoConnection.Scalar(QStringLiteral("SELECT count(*) FROM HistoryJournal WHERE f_type = 'script'")).toInt();
    };
    TSession user = administrator();
    user.UserAccess = kRoleUser;
    for (int run = 0; run < 2; ++run) {
      prompter.Clear();
      Start start(tree);
      Tdata& d = start.run();
      QVERIFY(!d.StartFailed);
      QCOMPARE(ran(d), 0);
      QVERIFY(prompter.shown.isEmpty());
      d.ShowUpdateScriptNotice(user);  // not to a user
      QVERIFY(prompter.shown.isEmpty());
      d.ShowUpdateScriptNotice(administrator());
      QCOMPARE(prompter.shown.size(), run == 0 ? 1 : 0);  // said once
      if (run == 0) QVERIFY(prompter.shown[0].text.contains(QStringLiteral("не выполнен")));
      QCOMPARE(Tests::ReadFile(script), text);
    }
    // Writable again: it runs, once.
    QVERIFY(QFile::setPermissions(script, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    for (int run = 0; run < 2; ++run) {
      Start start(tree);
      Tdata& d = start.run();
      QCOMPARE(ran(d), 1);
      QCOMPARE(Tests::ReadFile(script), QByteArray());
      // The same script put back (a copy restored from elsewhere) is not run again.
      Tests::WriteFile(script, text);
    }
  }

  void updateScriptThatIsNotTextIsRefusedOnce_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("binary") << QByteArray("INSERT\0\x01\x02\nINSERT INTO HistoryJournal (f_type) VALUES ('x')\n", 60);
    QTest::newRow("not UTF-8") << QByteArray("INSERT INTO HistoryJournal (f_type) VALUES ('\xcf\xf0\xe8')\n"
                                             "INSERT INTO HistoryJournal (f_type) VALUES ('x')\n");
  }
  void updateScriptThatIsNotTextIsRefusedOnce() {
    QFETCH(QByteArray, bytes);
    ScriptedPrompter prompter;
    TestTree tree;
    const QString script = tree.Root() + QStringLiteral("/update.sql");
    Tests::WriteFile(script, bytes);
    Start start(tree);
    Tdata& d = start.run();
    QVERIFY(!d.StartFailed);
    QVERIFY(prompter.shown.isEmpty());  // not one box per line
    d.ShowUpdateScriptNotice(administrator());
    QCOMPARE(prompter.shown.size(), 1);
    QVERIFY(prompter.shown[0].text.contains(QStringLiteral("не является текстом")));
    QCOMPARE(d.adoConnection.Scalar(QStringLiteral("SELECT count(*) FROM HistoryJournal WHERE f_type = 'x'")).toInt(), 0);
  }

  // A path file that is very long or binary is shown cut and printable.
  void longBinaryPathFileIsShownCut() {
    ScriptedPrompter prompter;
    TestTree tree;
    QByteArray junk(100000, '\x01');
    junk.prepend("/нет/такого/файла");
    Tests::WriteFile(tree.Bin() + QStringLiteral("/system.dll"), junk);
    Start start(tree);
    QVERIFY(start.run().StartFailed);
    QVERIFY(!prompter.shown.isEmpty());
    const QString text = prompter.shown[0].text;
    QVERIFY2(text.size() < 300, qPrintable(QString::number(text.size())));
    QVERIFY(text.startsWith(QStringLiteral("Не найден файл /нет/такого/файла")));
    for (const QChar c : text) QVERIFY(c.isPrint());
  }
};

ORVANTA_TEST_MAIN(TestRecovery);

}  // namespace tst_recovery
#include "tst_recovery.moc"
