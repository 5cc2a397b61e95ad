// The data module at start-up on real files of a temporary install tree:
// finding the database through system.dll or the chooser, refusing files that
// are not the program's database, the schema file, the start copy while
// another workstation writes, the pending backup, the update script and the
// sale results.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <cerrno>
#include <cstring>
#include <memory>

#include "DatabaseCheck.h"

#include "DatabaseCopy.h"
#include "Errors.h"
#include "Log.h"
#include "ProgramFolder.h"
#include "ScriptedPrompter.h"
#include "TConnection.h"
#include "TSmartQuery.h"
#include "Tdata.h"
#include "TestTree.h"
#include "TestRegistry.h"
#include "TestFiles.h"

namespace tst_datamodule {

namespace {
// Later tests match only the start of a message against this text, because what follows it depends
// on the cause, for example a busy database.
const QString kConnectionError = QStringLiteral("Ошибка соединения с базой данных");

// Opens a connection of its own, so it judges the file as it stands on disk and not through the
// data module. SQLite answers "ok" for a whole database and a description of the first fault
// otherwise, which is why callers compare with "ok".
QString integrity(const QString& path) {
  TConnection c(path);
  c.Open();
  return c.Scalar(QStringLiteral("PRAGMA integrity_check")).toString();
}

// A data module on the tree whose location window answers from a list (an
// empty answer is a cancelled window) and counts how often it was shown.
struct Start {
  // The handler captures this, so a Start must stay where it was built: a copy or a move would
  // leave the counter of the wrong object being raised.
  explicit Start(const TestTree& tree, QStringList answers = {}) : module(tree.Bin()) {
    // The list is captured by value and the lambda is mutable, so it uses up its own answers. With
    // one path in the list, the first call returns that path and a second call returns an empty
    // string, which counts as cancelled.
    module.ChooseDatabase = [this, answers]() mutable {
      ++asked;
      return answers.isEmpty() ? QString() : answers.takeFirst();
    };
  }
  // Kept apart from the constructor so that a test can change the module first, such as shortening
  // BusyTimeoutMs or calling SetDatabasePath. The returned reference is valid only as long as this
  // Start.
  Tdata& run() {
    module.DataModuleCreate();
    return module;
  }
  Tdata module;
  // Zero shows that the path file was enough. One after a cancelled window shows that the start
  // gave up and did not ask again.
  int asked = 0;
};
}  // namespace

class TestDataModule : public QObject {
  Q_OBJECT

private slots:
  void opensTheDatabaseNamedInThePathFile() {
    ScriptedPrompter prompter;
    TestTree tree;
    Start start(tree);
    Tdata& d = start.run();
    QVERIFY(!d.StartFailed);
    QCOMPARE(start.asked, 0);
    QVERIFY2(prompter.shown.isEmpty(), qPrintable(prompter.Texts().join('|')));
    // Canonical paths are compared so that a different spelling of the same file, such as one
    // through a symbolic link, does not count as a difference.
    QCOMPARE(QFileInfo(d.DatabasePath).canonicalFilePath(), QFileInfo(tree.DatabasePath()).canonicalFilePath());
    QVERIFY(d.adoConnection.Connected());
    QVERIFY(d.adoConnection_scheme.Connected());
    QVERIFY(d.ConnectPrint.Connected());
    QVERIFY(d.SalesPrint.Connected());
    QVERIFY(d.SchemeAvailable);
    // The same number is read from Reg.f_version below, so the module's field and the table must
    // agree.
    QCOMPARE(d.SchemaVersion, 100001);
    QVERIFY(d.SmartQuery1 && d.SmartQuery2 && d.SmartQuery3);
    QCOMPARE(QFileInfo(d.ConnectPrint.Path()).fileName(), QStringLiteral("data.print"));
    QCOMPARE(QFileInfo(d.SalesPrint.Path()).fileName(), QStringLiteral("sales.print"));
    d.SmartQuery1->Open(QStringLiteral("SELECT * FROM Reg"));
    QCOMPARE(d.SmartQuery1->GetValue(QStringLiteral("f_version")).toInt(), 100001);
  }

  void pathFileSplitOverLines_data() {
    QTest::addColumn<QByteArray>("separator");
    // The last row puts an empty line between the two halves, so the reader has to drop a whole
    // run of line breaks and not just one.
    QTest::newRow("CR LF") << QByteArray("\r\n");
    QTest::newRow("LF") << QByteArray("\n");
    QTest::newRow("CR") << QByteArray("\r");
    QTest::newRow("LF CR LF") << QByteArray("\n\r\n");
  }
  void pathFileSplitOverLines() {
    QFETCH(QByteArray, separator);
    ScriptedPrompter prompter;
    TestTree tree;
    const QByteArray path = tree.DatabasePath().toUtf8();
    // The cut falls eight bytes before the end, inside the path itself. Neither half names the
    // database alone, so the start succeeds without asking only if the lines are joined again with
    // nothing between them.
    const int cut = int(path.size()) - 8;
    Tests::WriteFile(tree.Bin() + "/system.dll", path.left(cut) + separator + path.mid(cut) + separator);
    Start start(tree);
    QVERIFY(!start.run().StartFailed);
    QCOMPARE(start.asked, 0);
    QVERIFY(start.module.adoConnection.Connected());
  }

  void missingDatabaseFileAsksForAnotherAndOpensIt() {
    ScriptedPrompter prompter;
    TestTree tree;
    // Nothing creates this file. The message must repeat the path as the path file gives it.
    const QString missing = tree.Data() + QStringLiteral("/gone.ovdb");
    tree.WritePathFile(missing);
    Start start(tree, {tree.DatabasePath()});
    Tdata& d = start.run();
    QVERIFY(!d.StartFailed);
    QCOMPARE(start.asked, 1);
    // Exactly one message: the chosen database then opens without a further notice.
    QCOMPARE(prompter.shown.size(), 1);
    QCOMPARE(prompter.shown[0].kind, QStringLiteral("info"));
    QCOMPARE(prompter.shown[0].text, QStringLiteral("Не найден файл ") + missing);
    QVERIFY(d.adoConnection.Connected());
  }

  void missingPathFileShowsTheWindowAtOnce() {
    ScriptedPrompter prompter;
    TestTree tree;
    // Checked, because if the file stayed the start would simply succeed and the window would not
    // be needed.
    QVERIFY(QFile::remove(tree.Bin() + "/system.dll"));
    Start start(tree, {tree.DatabasePath()});
    QVERIFY(!start.run().StartFailed);
    QCOMPARE(start.asked, 1);
    // With no path there is no file to report as missing, so the window comes without the message
    // that a wrong path brings.
    QVERIFY(prompter.shown.isEmpty());
  }

  void cancelledWindowEndsTheStart_data() {
    QTest::addColumn<bool>("pathFile");
    QTest::newRow("no system.dll") << false;
    QTest::newRow("system.dll names a missing file") << true;
  }
  void cancelledWindowEndsTheStart() {
    QFETCH(bool, pathFile);
    ScriptedPrompter prompter;
    TestTree tree;
    if (pathFile)
      tree.WritePathFile(tree.Data() + QStringLiteral("/gone.ovdb"));
    else
      QFile::remove(tree.Bin() + "/system.dll");
    // No answers are given, so the first window already counts as cancelled.
    Start start(tree);
    Tdata& d = start.run();
    QVERIFY(d.StartFailed);
    QCOMPARE(start.asked, 1);
    QVERIFY(!d.adoConnection.Connected());
    // A start that gets as far as the script step creates update.sql when it is missing, so its
    // absence shows that the start ended earlier.
    QVERIFY(!QFileInfo::exists(tree.Root() + "/update.sql"));
  }

  void notADatabaseIsRefusedUntouched_data() {
    QTest::addColumn<int>("kind");
    QTest::newRow("text file") << 0;
    QTest::newRow("empty file") << 1;
    QTest::newRow("SQLite file of another program") << 2;
  }
  void notADatabaseIsRefusedUntouched() {
    QFETCH(int, kind);
    ScriptedPrompter prompter;
    TestTree tree;
    const QString bad = tree.Data() + QStringLiteral("/other.ovdb");
    if (kind == 0) Tests::WriteFile(bad, "это не база данных\n");
    // SQLite takes a file of zero bytes for a new, empty database, so merely opening it would not
    // reveal that it is the wrong file.
    if (kind == 1) Tests::WriteFile(bad, {});
    if (kind == 2) {
      // This is a sound database that lacks the program's tables, so it can be told apart only by
      // its contents. The connection closes at the end of the block, before the bytes are recorded
      // below.
      TConnection c(bad);
      c.Open(true);
      c.Exec(QStringLiteral("CREATE TABLE Notes (id INTEGER PRIMARY KEY, t TEXT)"));
    }
    // A date in the past makes a later write visible, since the file would then carry the current
    // time. It has to be set after the file is filled, because filling it changes the date.
    const QDateTime stamp(QDate(2021, 5, 6), QTime(7, 8, 9));
    Tests::SetModified(bad, stamp);
    const QByteArray before = Tests::ReadFile(bad);
    tree.WritePathFile(bad);

    // The good database is the one answer, so the refusal must lead to the window and the start
    // must then go on with the chosen file.
    Start start(tree, {tree.DatabasePath()});
    Tdata& d = start.run();
    QVERIFY(!d.StartFailed);
    QCOMPARE(start.asked, 1);
    QVERIFY(prompter.shown.size() >= 1);
    QVERIFY(prompter.shown[0].text.startsWith(kConnectionError));
    // Contents and date are both compared: a write that put back the same bytes would still show
    // in the date.
    QCOMPARE(Tests::ReadFile(bad), before);
    QCOMPARE(QFileInfo(bad).lastModified(), stamp);
    // The first two are files the start makes beside a database it accepts, and the third is
    // SQLite's rollback journal, which would be a trace of a write.
    for (const char* suffix : {".scheme", ".copy", "-journal"})
      QVERIFY2(!QFileInfo::exists(bad + QLatin1String(suffix)), suffix);
    QCOMPARE(QFileInfo(d.DatabasePath).canonicalFilePath(), QFileInfo(tree.DatabasePath()).canonicalFilePath());
  }

  // Another workstation in the middle of writing its file (an exclusive
  // lock): the start waits up to the busy timeout and then says the database
  // is busy; it never calls the file foreign, and writes nothing into it.
  void lockedDatabaseIsReportedAsBusyNotForeign() {
    ScriptedPrompter prompter;
    TestTree tree;
    // Read before the holder locks the file. On POSIX systems closing any descriptor of a file
    // drops the process's locks on it, so reading it here while the lock is held could release the
    // lock.
    const QByteArray before = Tests::ReadFile(tree.DatabasePath());
    TConnection holder(tree.DatabasePath());
    holder.Open();
    // An exclusive lock keeps readers out as well, so the start cannot even look at the tables to
    // tell whose database it is.
    holder.Exec(QStringLiteral("BEGIN EXCLUSIVE"));
    Start start(tree);
    // Must be set before run(), and is short because the lock outlasts the whole start: waiting
    // longer would only slow the test.
    start.module.adoConnection.BusyTimeoutMs = 50;
    Tdata& d = start.run();
    // Released before the checks, which read the file again and may leave the slot early.
    holder.Exec(QStringLiteral("ROLLBACK"));
    QVERIFY(d.StartFailed);
    QCOMPARE(start.asked, 1);
    QVERIFY(prompter.shown.size() >= 1);
    const QString text = prompter.shown[0].text;
    QVERIFY2(text.startsWith(kConnectionError), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("занята другим пользователем")), qPrintable(text));
    // Guards against taking a failed read for a foreign file, which could lead the user to give up
    // a good database.
    QVERIFY2(!text.contains(QStringLiteral("не является базой данных")), qPrintable(text));
    QCOMPARE(Tests::ReadFile(tree.DatabasePath()), before);
    QVERIFY(!QFileInfo::exists(tree.DatabasePath() + QStringLiteral(".copy")));
  }

  void failedOpeningIsRetriedWithTheChosenDatabase() {
    ScriptedPrompter prompter;
    TestTree broken, good;
    // Only a template is missing here and the main database is sound, so this covers a failure in
    // a later part of the opening.
    QVERIFY(QFile::remove(broken.Data() + "/data.print"));
    // The answer lies in another tree, with its own data.print beside it, so the second attempt
    // has to take the templates from the chosen database's folder and not from the first one's.
    Start start(broken, {good.DatabasePath()});
    Tdata& d = start.run();
    QVERIFY(!d.StartFailed);
    QCOMPARE(start.asked, 1);
    QVERIFY(prompter.Saw(kConnectionError));
    QCOMPARE(QFileInfo(d.adoConnection.Path()).canonicalFilePath(),
             QFileInfo(good.DatabasePath()).canonicalFilePath());
    QVERIFY(d.ConnectPrint.Connected());
  }

  void failedOpeningAndCancelledWindowEndsTheStart() {
    ScriptedPrompter prompter;
    TestTree tree;
    QVERIFY(QFile::remove(tree.Data() + "/sales.print"));
    Start start(tree);
    Tdata& d = start.run();
    QVERIFY(d.StartFailed);
    QVERIFY(prompter.Saw(kConnectionError));
    // The main database itself could be opened, yet it must not stay connected once sales.print
    // has failed: a failed start leaves none of these connections half done.
    QVERIFY(!d.adoConnection.Connected());
    QVERIFY(!d.adoConnection_scheme.Connected());
    // Neither the sale results nor the update script ran.
    QVERIFY(!QFileInfo::exists(tree.Root() + "/update.sql"));
  }

  void schemeFileIsMadeWhenMissing() {
    ScriptedPrompter prompter;
    TestTree tree;
    const QString scheme = tree.DatabasePath() + QStringLiteral(".scheme");
    // The tree comes with a schema file, so it has to be removed to reach the branch that makes
    // one.
    QVERIFY(QFile::remove(scheme));
    Start start(tree);
    Tdata& d = start.run();
    QVERIFY(!d.StartFailed);
    QVERIFY(d.SchemeAvailable);
    QVERIFY(QFileInfo::exists(scheme));
    QVERIFY(d.adoConnection_scheme.Connected());
    QCOMPARE(integrity(scheme), QStringLiteral("ok"));
    TConnection s(scheme);
    s.Open();
    // The schema file holds the row of Users as well, not just empty tables.
    QCOMPARE(s.Scalar(QStringLiteral("SELECT count(*) FROM Users")).toInt(), 1);
    QVERIFY(!QFileInfo::exists(scheme + ".part"));
  }

  void startCopyWhileAnotherWorkstationWrites() {
    ScriptedPrompter prompter;
    TestTree tree;
    const QDateTime stamp(QDate(2020, 3, 4), QTime(10, 11, 12));
    // Set before the writer starts, so this is the date the start finds and the copy must carry.
    Tests::SetModified(tree.DatabasePath(), stamp);
    QProcess holder;
    holder.start(QCoreApplication::applicationDirPath() + QStringLiteral("/dbwriter"),
                 {tree.DatabasePath(), QStringLiteral("3"), QStringLiteral("hold")});
    // Waits for the helper's first output, so that it is already at work when the start begins.
    // Without this the start could run first and the test would prove nothing.
    QVERIFY(holder.waitForReadyRead(30000));

    Start start(tree);
    // The writer is let go only after run() has returned, so the start cannot succeed by
    // outwaiting it. The limit only bounds how long a blocked step may take.
    start.module.adoConnection.BusyTimeoutMs = 1000;
    Tdata& d = start.run();
    QVERIFY(!d.StartFailed);
    QVERIFY2(!prompter.Saw(kConnectionError), qPrintable(prompter.Texts().join('|')));
    // The end of its input is what lets the helper finish. Waiting for it without closing the
    // channel would run into the timeout.
    holder.closeWriteChannel();
    QVERIFY(holder.waitForFinished(30000));

    const QString copy = tree.DatabasePath() + QStringLiteral(".copy");
    QVERIFY(QFileInfo::exists(copy));
    QCOMPARE(QFileInfo(copy).lastModified(), stamp);
    QCOMPARE(integrity(copy), QStringLiteral("ok"));
    TConnection c(copy);
    c.Open();
    // Rows the other process was still holding must not appear in the copy, while the data that
    // was there before, such as the user below, must.
    QCOMPARE(c.Scalar(QStringLiteral("SELECT count(*) FROM HistoryJournal WHERE f_type = 'held'")).toInt(), 0);
    QCOMPARE(c.Scalar(QStringLiteral("SELECT count(*) FROM Users")).toInt(), 1);
    QVERIFY(!QFileInfo::exists(copy + ".part"));
  }

  // Copies made one after another while a second workstation commits row
  // after row: each is a whole database, keeps the file's mode and date, and
  // the writer finishes every row.
  void copyWhileAnotherProcessWrites() {
    TestTree tree;
    const QString db = tree.DatabasePath();
    const auto mode = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup;
    QVERIFY(QFile::setPermissions(db, mode));
    QProcess writer;
    writer.start(QCoreApplication::applicationDirPath() + QStringLiteral("/dbwriter"), {db, QStringLiteral("400")});
    QVERIFY(writer.waitForStarted(30000));
    const QString copy = tree.Data() + QStringLiteral("/live.copy");
    QList<int> counts;
    // The second condition guarantees at least one copy even if the writer ends before the loop is
    // first tested.
    while (writer.state() != QProcess::NotRunning || counts.isEmpty()) {
      // The writer's own changes of the file's date make no difference: the copy has the date read before it.
      DatabaseCopy::CopyLive(db, copy, 15000);
      // Qt reports the owner's rights twice, as Owner bits and as bits for the current user
      // (0x0700). The mask 0x7077 drops the latter, so owner read and write with group read gives
      // 0x4000 + 0x2000 + 0x0040 = 0x6040, the same as the mode set above.
      QCOMPARE(QFileInfo(copy).permissions() & 0x7077, mode);
      QVERIFY(!QFileInfo::exists(copy + ".part"));
      QCOMPARE(integrity(copy), QStringLiteral("ok"));
      // A new connection for each round, closed at the end of the loop body, because the next
      // CopyLive puts a new file in this place.
      TConnection c(copy);
      c.Open();
      counts << c.Scalar(QStringLiteral("SELECT count(*) FROM HistoryJournal WHERE f_type = 'second'")).toInt();
      // Besides pacing the loop this lets QProcess notice that the writer has ended. No event loop
      // runs here, so without such a call state() would not change and the loop would not end.
      writer.waitForFinished(20);
    }
    QCOMPARE(writer.exitCode(), 0);
    // With a single count the comparison below would have no pair to check.
    QVERIFY2(counts.size() > 1, "the writer ended before a second copy");
    // Each copy holds whole transactions, and later copies hold no fewer.
    for (int k = 1; k < counts.size(); ++k) QVERIFY(counts[k] >= counts[k - 1]);
    // The writer has ended, so the date stands still and can be compared exactly, which was not
    // possible inside the loop.
    const QDateTime stamp(QDate(2021, 5, 6), QTime(7, 8, 9));
    Tests::SetModified(db, stamp);
    DatabaseCopy::CopyLive(db, copy, 15000);
    QCOMPARE(QFileInfo(copy).lastModified(), stamp);
  }

  // A copy is the database byte for byte, also when the file is read in
  // several chunks (the next one read while the last is written) and ends in
  // part of one, and on another file system (in memory), which the system
  // does not copy into from file to file; every chunk is handed to the feed
  // once, in file order; the copy it replaces is gone.
  void copyIsTheFileByteForByte_data() {
    QTest::addColumn<int>("blobs");
    QTest::addColumn<bool>("inMemory");
    QTest::newRow("одна часть") << 2 << false;
    QTest::newRow("несколько частей и остаток") << 40 << false;
    QTest::newRow("несколько частей, другая файловая система") << 40 << true;
  }
  void copyIsTheFileByteForByte() {
    QFETCH(int, blobs);
    QFETCH(bool, inMemory);
    TestTree tree;
    const QString db = tree.Data() + QStringLiteral("/chunks.ovdb");
    {
      TConnection c(db);
      c.Open(true);
      c.Exec(QStringLiteral("CREATE TABLE t (b BLOB)"));
      // Random contents make a swapped or repeated chunk visible, and the uneven sizes avoid a
      // regular layout. Two blobs come to 250000 + 251111 = 501111 bytes. Forty come to 10000000 +
      // 1111 * 780 = 10866580 bytes, which is above the 8 MiB (8388608) required below.
      for (int i = 0; i < blobs; ++i)
        c.Exec(QStringLiteral("INSERT INTO t VALUES (randomblob(250000 + @0))"), {i * 1111});
    }
    // Declared outside the if because QTemporaryDir deletes its folder when destroyed, and the
    // folder is needed until the end of the test.
    std::unique_ptr<QTemporaryDir> memory;
    if (inMemory) {
      // The folder exists only on some systems. Elsewhere this row is skipped and does not fail.
      if (!QFileInfo(QStringLiteral("/dev/shm")).isWritable()) QSKIP("no /dev/shm here");
      memory = std::make_unique<QTemporaryDir>(QStringLiteral("/dev/shm/orvanta-copy-XXXXXX"));
      QVERIFY(memory->isValid());
    }
    const QString copy = (inMemory ? memory->path() : tree.Data()) + QStringLiteral("/chunks.copy");
    Tests::WriteFile(copy, "old copy");
    QFile old(copy);
    QVERIFY(old.open(QIODevice::ReadOnly));  // a reader of the old copy keeps what it reads
    qint64 fed = 0;
    bool inOrder = true;
    // Each offset must equal the number of bytes fed so far: the first chunk comes at 0, and after
    // one of size n the next must come at n. A gap, a repeat or a swap clears inOrder for good,
    // and the total checked below catches a missing end.
    DatabaseCopy::CopyLive(db, copy, 15000, {}, [&](const char*, qint64 offset, qint64 size) {
      inOrder = inOrder && offset == fed;
      fed += size;
    });
    const QByteArray original = Tests::ReadFile(db);
    // Makes sure the test data is large enough for the row's purpose, so that a change to the
    // blobs cannot quietly turn the chunked rows into small ones.
    QVERIFY(original.size() > (blobs > 2 ? 8 << 20 : 0));
    QCOMPARE(fed, qint64(original.size()));
    QVERIFY(inOrder);
    QVERIFY(Tests::ReadFile(copy) == original);
    QVERIFY(!QFileInfo::exists(copy + ".part"));
    // The descriptor opened before the copy still yields the old bytes, so the new copy took over
    // the name as another file and the old one was not overwritten in place.
    QCOMPARE(old.readAll(), QByteArray("old copy"));
  }

  void copyOfAMissingDatabaseLeavesTheTarget() {
    TestTree tree;
    const QString copy = tree.Data() + QStringLiteral("/kept.copy");
    Tests::WriteFile(copy, "old copy");
    // The failure must come out as an exception and leave the previous copy as it was, so a failed
    // attempt does not cost the user the last good copy.
    QVERIFY_THROWS_EXCEPTION(TDbError, DatabaseCopy::CopyLive(tree.Data() + "/missing.ovdb", copy, 1000));
    QCOMPARE(Tests::ReadFile(copy), QByteArray("old copy"));
    QVERIFY(!QFileInfo::exists(copy + ".part"));
  }

  void startCopyReplacesTheOldOne() {
    ScriptedPrompter prompter;
    TestTree tree;
    const QString copy = tree.DatabasePath() + QStringLiteral(".copy");
    // This text is no database, so the "ok" below can only come from a file that replaced it.
    Tests::WriteFile(copy, "old copy");
    Start start(tree);
    QVERIFY(!start.run().StartFailed);
    QCOMPARE(integrity(copy), QStringLiteral("ok"));
  }

  // A start copy that cannot be written stops nothing; its reason goes to the log.
  void failedStartCopyIsLogged() {
    ScriptedPrompter prompter;
    TestTree tree;
    const QString log = tree.Root() + QStringLiteral("/orvanta.log");
    // The log path is shared by the whole process. It is set back right after the start and before
    // the first check on the result, since a failing check would leave the slot with the path
    // still pointing into this tree.
    Log::SetFilePath(log);
    const QString copy = tree.DatabasePath() + QStringLiteral(".copy");
    // The folder is not empty, so it cannot be removed as an empty one to make room, and a file
    // cannot be renamed over it.
    QVERIFY(QDir().mkpath(copy + QStringLiteral("/inside")));  // a folder where the copy would go
    Start start(tree);
    const bool failed = start.run().StartFailed;
    Log::SetFilePath({});
    QVERIFY(!failed);
    // The folder in the way is left alone and not cleared to make the copy fit.
    QVERIFY(QFileInfo(copy).isDir());
    QVERIFY2(Tests::ReadFile(log).contains(QStringLiteral("Не удалось создать копию базы данных ").toUtf8()),
             Tests::ReadFile(log).constData());
    // With the system's reason, and no partial file is left beside it.
    QVERIFY2(Tests::ReadFile(log).contains((QStringLiteral("Не удалось записать файл ") + copy + QStringLiteral(": ") +
                                    QString::fromLocal8Bit(strerror(EISDIR)))
                                       .toUtf8()),
             Tests::ReadFile(log).constData());
    // Looks for leftovers under any name, not only the one expected from the copy's path.
    QCOMPARE(QDir(tree.Data()).entryList({QStringLiteral("*.part")}, QDir::Files), QStringList());
  }

  void pendingBackup_data() {
    QTest::addColumn<QString>("content");  // %1 = the tree's root
    QTest::addColumn<bool>("done");
    QTest::newRow("empty text") << QString() << false;
    // Only the first line names the target; the word after the line break must not become part of
    // the name. The name ends in .ovdb already, so nothing is added to it.
    QTest::newRow("target") << QStringLiteral("%1/backup/copy1.ovdb.ovdb\r\nmore") << true;
    QTest::newRow("target folder missing") << QStringLiteral("%1/nowhere/copy1.ovdb") << false;
  }
  void pendingBackup() {
    QFETCH(QString, content);
    QFETCH(bool, done);
    ScriptedPrompter prompter;
    TestTree tree;
    // Only "backup" is created, which leaves "nowhere" missing for the last row.
    QDir(tree.Root()).mkpath(QStringLiteral("backup"));
    const QDateTime stamp(QDate(2022, 1, 2), QTime(3, 4, 5));
    Tests::SetModified(tree.DatabasePath(), stamp);
    const QString reserve = tree.Bin() + QStringLiteral("/reserve.path");
    // The replacement works in place, so it is done on a copy of the row's text. The result is
    // kept to compare the file with after the start.
    const QByteArray text = QString(content).replace(QStringLiteral("%1"), tree.Root()).toUtf8();
    Tests::WriteFile(reserve, text);

    Start start(tree);
    QVERIFY(!start.run().StartFailed);
    const QString target = tree.Root() + QStringLiteral("/backup/copy1.ovdb.ovdb");
    QCOMPARE(prompter.Saw(QStringLiteral("Выполнено резервирование базы данных")), done);
    QCOMPARE(QFileInfo::exists(target), done);
    if (done) {
      QCOMPARE(integrity(target), QStringLiteral("ok"));
      QCOMPARE(QFileInfo(target).lastModified(), stamp);
      // A finished request is cleared but its file stays, so the next start finds nothing to do
      // and does not repeat the backup.
      QCOMPARE(Tests::ReadFile(reserve), QByteArray());
      QVERIFY(QFileInfo::exists(reserve));
    } else {
      // Nothing to do, or a failure: the file keeps what it said.
      QCOMPARE(Tests::ReadFile(reserve), text);
      // A missing target folder neither stops the start nor shows a message. The request stays in
      // the file for a later start.
      QVERIFY(prompter.shown.isEmpty());
    }
  }

  // The extension is added to a backup's name only when it lacks it.
  void backupName_data() {
    QTest::addColumn<QString>("given");
    QTest::addColumn<QString>("written");
    QTest::newRow("no extension") << "/b/backup1" << "/b/backup1.ovdb";
    QTest::newRow("with extension") << "/b/backup1.ovdb" << "/b/backup1.ovdb";
    // The extension is recognised in any case and the name keeps its spelling.
    QTest::newRow("capitals") << "/b/BACKUP1.OVDB" << "/b/BACKUP1.OVDB";
    // Only the very end of the name counts, so an .ovdb further in does not prevent the addition.
    QTest::newRow("another extension") << "/b/backup1.ovdb.bak" << "/b/backup1.ovdb.bak.ovdb";
  }
  void backupName() {
    QFETCH(QString, given);
    QFETCH(QString, written);
    QCOMPARE(DatabaseCheck::BackupName(given), written);
  }

  // A backup in a folder of its own carries the template files, the message
  // names it, and it opens as the database of the next start.
  void backupOpensOnItsOwn() {
    ScriptedPrompter prompter;
    TestTree tree;
    QDir(tree.Root()).mkpath(QStringLiteral("backup"));
    const QString target = tree.Root() + QStringLiteral("/backup/backup1.ovdb");
    Tests::WriteFile(tree.Bin() + QStringLiteral("/reserve.path"), target.toUtf8());
    {
      // The block destroys this module and its connections before the second start opens the
      // backup as its own database.
      Start start(tree);
      QVERIFY(!start.run().StartFailed);
    }
    QVERIFY(prompter.Saw(QStringLiteral("Выполнено резервирование базы данных: ") + target));
    // The templates have to be beside the backup, because a start looks for them in the folder of
    // the database it opens.
    for (const char* name : {"backup1.ovdb", "data.print", "sales.print"})
      QCOMPARE(integrity(tree.Root() + QStringLiteral("/backup/") + QLatin1String(name)), QStringLiteral("ok"));
    QVERIFY(!QFileInfo::exists(target + QStringLiteral(".ovdb")));

    // Drops the backup message of the first start, so that the last check sees the second start
    // alone.
    prompter.Clear();
    tree.WritePathFile(target);
    Start restored(tree);
    QVERIFY(!restored.run().StartFailed);
    QCOMPARE(restored.asked, 0);
    QCOMPARE(restored.module.DatabasePath, target);
    // Silence shows two things: the backup request was not carried out again, and the templates
    // did not have to be made anew.
    QVERIFY2(prompter.shown.isEmpty(), qPrintable(prompter.Texts().join('|')));
  }

  // A database opened without its template files gets them from the
  // program's own, with a notice naming each; no "Не найден файл".
  void templateFilesMadeWhenMissing() {
    ScriptedPrompter prompter;
    TestTree tree;
    QDir(tree.Root()).mkpath(QStringLiteral("alone"));
    const QString alone = tree.Root() + QStringLiteral("/alone/base.ovdb");
    // Copies the database alone into an empty folder, while the tree keeps its own templates as
    // the source for new ones.
    QVERIFY(QFile::copy(tree.DatabasePath(), alone));
    tree.WritePathFile(alone);
    Start start(tree);
    QVERIFY(!start.run().StartFailed);
    QCOMPARE(start.module.DatabasePath, alone);
    for (const char* name : {"data.print", "sales.print"}) {
      const QString made = tree.Root() + QStringLiteral("/alone/") + QLatin1String(name);
      QCOMPARE(integrity(made), QStringLiteral("ok"));
      QVERIFY2(prompter.Saw(QStringLiteral("Рядом с базой данных не было файла ") + made),
               qPrintable(prompter.Texts().join('|')));
    }
    QVERIFY(!prompter.Saw(QStringLiteral("Не найден файл")));
  }

  void updateScriptMissingIsCreatedEmpty() {
    ScriptedPrompter prompter;
    TestTree tree;
    const QString script = tree.Root() + QStringLiteral("/update.sql");
    // Makes sure the tree does not bring the script along, so that the file found afterwards was
    // made by the start.
    QVERIFY(!QFileInfo::exists(script));
    Start start(tree);
    QVERIFY(!start.run().StartFailed);
    QVERIFY(QFileInfo::exists(script));
    QCOMPARE(Tests::ReadFile(script), QByteArray());
  }

  void updateScriptRunsOnceAndReportsFailedLines() {
    ScriptedPrompter prompter;
    TestTree tree;
    const QString script = tree.Root() + QStringLiteral("/update.sql");
    // The lines cover both kinds of line break, a line with and without a closing semicolon, an
    // empty line, and a last line without a break. The bad line comes second, so the later ones
    // show that a failure does not stop the rest.
    Tests::WriteFile(script,
              "INSERT INTO HistoryJournal (f_type) VALUES ('first')\r\n"
              "THIS IS NOT SQL\r\n"
              "\r\n"
              "INSERT INTO HistoryJournal (f_type) VALUES ('second');\n"
              "UPDATE Reg SET f_ShowLogins = 1");
    Start start(tree);
    Tdata& d = start.run();
    QVERIFY(!d.StartFailed);
    // The whole list is compared, so the empty line must not cause a message of its own.
    QCOMPARE(prompter.Texts(), QStringList{QStringLiteral("Не удалось выполнить запрос: THIS IS NOT SQL")});
    QCOMPARE(d.adoConnection
                 .Scalar(QStringLiteral("SELECT count(*) FROM HistoryJournal WHERE f_type IN ('first', 'second')"))
                 .toInt(),
             2);
    QCOMPARE(d.adoConnection.Scalar(QStringLiteral("SELECT f_ShowLogins FROM Reg")).toInt(), 1);
    // The script is emptied even though one line failed. The failed statement is reported once and
    // is not tried again at the next start.
    QCOMPARE(Tests::ReadFile(script), QByteArray());

    // The next start finds the script empty.
    Start again(tree);
    QVERIFY(!again.run().StartFailed);
    // Still one row: a second run of the script would have made it two.
    QCOMPARE(again.module.adoConnection
                 .Scalar(QStringLiteral("SELECT count(*) FROM HistoryJournal WHERE f_type = 'first'"))
                 .toInt(),
             1);
  }

  // A statement of the script that would end, open or mark a transaction,
  // compact the file or reach another file is reported and not run; the
  // script's other statements are written together.
  void updateScriptRefusesTransactionControl_data() {
    QTest::addColumn<QString>("statement");
    // The last statement begins with a comment and is in small letters, so looking at the first
    // characters of the line is not enough to recognise it. The statement also serves as the name
    // of its row.
    for (const char* s : {"COMMIT", "BEGIN IMMEDIATE", "ROLLBACK", "SAVEPOINT s1", "RELEASE s1", "END TRANSACTION",
                          "VACUUM", "ATTACH DATABASE ':memory:' AS other", "DETACH DATABASE other",
                          "/* note */ commit"})
      QTest::newRow(s) << QString::fromUtf8(s);
  }
  void updateScriptRefusesTransactionControl() {
    QFETCH(QString, statement);
    ScriptedPrompter prompter;
    TestTree tree;
    const QString script = tree.Root() + QStringLiteral("/update.sql");
    // The statement stands between two inserts. Had a ROLLBACK been carried out, for example, the
    // row before it would be lost.
    Tests::WriteFile(script, "INSERT INTO HistoryJournal (f_type) VALUES ('before');\n" + statement.toUtf8() +
                          ";\nINSERT INTO HistoryJournal (f_type) VALUES ('after')\n");
    Start start(tree);
    Tdata& d = start.run();
    QVERIFY(!d.StartFailed);
    // The message gives the statement without the semicolon that ended it in the script.
    QCOMPARE(prompter.Texts(),
             QStringList{QStringLiteral("Не удалось выполнить запрос: ") + statement});
    // The inner query sorts by f_id first, so the joined text shows the order in which the rows
    // were written.
    QCOMPARE(d.adoConnection
                 .Scalar(QStringLiteral("SELECT group_concat(f_type, ' ') FROM (SELECT f_type FROM HistoryJournal "
                                        "WHERE f_type IN ('before', 'after') ORDER BY f_id)"))
                 .toString(),
             QStringLiteral("before after"));
    QCOMPARE(Tests::ReadFile(script), QByteArray());
  }

  void networkWorkstationLeavesTheScript_data() {
    QTest::addColumn<QByteArray>("vini");
    QTest::addColumn<bool>("network");
    QTest::newRow("V=1") << QByteArray("V=1\n") << false;
    QTest::newRow("V=2") << QByteArray("V=2\n") << true;
    // The key is found on a later line too, and the CR before the line break does not become part
    // of its value.
    QTest::newRow("V=2 among other keys") << QByteArray("X=1\r\nV=2\r\n") << true;
  }
  void networkWorkstationLeavesTheScript() {
    QFETCH(QByteArray, vini);
    QFETCH(bool, network);
    ScriptedPrompter prompter;
    TestTree tree;
    Tests::WriteFile(tree.Bin() + "/v.ini", vini);
    const QString script = tree.Root() + QStringLiteral("/update.sql");
    const QByteArray text("INSERT INTO HistoryJournal (f_type) VALUES ('script')\n");
    Tests::WriteFile(script, text);
    Start start(tree);
    Tdata& d = start.run();
    QVERIFY(!d.StartFailed);
    QCOMPARE(d.NetworkClient, network);
    // On a network workstation the script must keep its exact bytes, so that it is still there for
    // the computer that does run it. Otherwise it is emptied after running.
    QCOMPARE(Tests::ReadFile(script), network ? text : QByteArray());
    QCOMPARE(d.adoConnection.Scalar(QStringLiteral("SELECT count(*) FROM HistoryJournal WHERE f_type = 'script'"))
                 .toInt(),
             network ? 0 : 1);
  }

  void workstationSwitches_data() {
    QTest::addColumn<QByteArray>("vini");  // "-" = no file
    QTest::addColumn<bool>("network");
    QTest::addColumn<bool>("firebird");
    QTest::newRow("no file") << QByteArray("-") << false << false;
    QTest::newRow("no key") << QByteArray("W=2\n") << false << false;
    QTest::newRow("1") << QByteArray("V=1") << false << false;
    QTest::newRow("2") << QByteArray("V=2") << true << false;
    QTest::newRow("3") << QByteArray("V=3\r\n") << false << true;
    QTest::newRow("4") << QByteArray("V=4\r\n") << true << true;
    // The two switches come from one number: 2 and 4 set the network client, 3 and 4 the Firebird
    // store. Any other value in these rows, a missing key or a missing file leaves both off.
    QTest::newRow("other") << QByteArray("V=5") << false << false;
  }
  void workstationSwitches() {
    QFETCH(QByteArray, vini);
    QFETCH(bool, network);
    QFETCH(bool, firebird);
    QTemporaryDir dir;
    // For "-" nothing is written, so the reader meets a folder without the file.
    if (vini != "-") Tests::WriteFile(dir.filePath(QStringLiteral("v.ini")), vini);
    const auto s = ProgramFolder::ReadWorkstation(dir.path());
    QCOMPARE(s.NetworkClient, network);
    QCOMPARE(s.FirebirdStore, firebird);
  }

  void siteAddressSetting_data() {
    QTest::addColumn<QByteArray>("vini");  // "-" = no file
    QTest::addColumn<QByteArray>("env");
    QTest::addColumn<QString>("address");
    QTest::newRow("nothing") << QByteArray("-") << QByteArray() << QString();
    // The key is found whatever its case, and the spaces around the equals sign do not become part
    // of the address.
    QTest::newRow("v.ini") << QByteArray("V=2\r\nSite = https://orvanta.example/news\r\n") << QByteArray()
                           << QStringLiteral("https://orvanta.example/news");
    QTest::newRow("environment first") << QByteArray("site=https://a.example\n")
                                       << QByteArray("https://b.example") << QStringLiteral("https://b.example");
  }
  void siteAddressSetting() {
    QFETCH(QByteArray, vini);
    QFETCH(QByteArray, env);
    QFETCH(QString, address);
    QTemporaryDir dir;
    if (vini != "-") Tests::WriteFile(dir.filePath(QStringLiteral("v.ini")), vini);
    // Each row sets or removes the variable itself, so neither a value from the shell nor one from
    // the row before can decide the result.
    if (env.isEmpty())
      qunsetenv("ORVANTA_SITE_URL");
    else
      qputenv("ORVANTA_SITE_URL", env);
    QCOMPARE(ProgramFolder::SiteAddress(dir.path()), address);
    qunsetenv("ORVANTA_SITE_URL");
  }

  void saleResultsAreNamed_data() {
    QTest::addColumn<int>("rows");
    // The counts run from an empty table, past the three names the start provides, to one row more
    // than those.
    for (int n = 0; n <= 4; ++n) QTest::newRow(qPrintable(QString::number(n))) << n;
  }
  void saleResultsAreNamed() {
    QFETCH(int, rows);
    ScriptedPrompter prompter;
    TestTree tree;
    {
      // This connection closes with the block, so the old rows are in place and the file is free
      // before the start.
      auto c = tree.Connect();
      c->Exec(QStringLiteral("DELETE FROM SaleResult"));
      for (int i = 0; i < rows; ++i)
        c->Exec(QStringLiteral("INSERT INTO SaleResult (f_Index, f_Name) VALUES (@0, @1)"),
                {i, QStringLiteral("старое %1").arg(i)});
    }
    Start start(tree);
    Tdata& d = start.run();
    QVERIFY(!d.StartFailed);
    QVERIFY2(prompter.shown.isEmpty(), qPrintable(prompter.Texts().join('|')));
    TSmartQuery q(&d.adoConnection);
    q.Open(QStringLiteral("SELECT * FROM SaleResult ORDER BY f_Id"));
    QStringList names;
    while (q.Next()) names << q.GetValue(QStringLiteral("f_Name")).toString();
    // The first three results get these names, whether their rows were there or not. With 2 old
    // rows, 0 and 1 are renamed and 2 is added. With 4 old rows, 0 to 2 are renamed and the last
    // keeps "старое 3".
    QStringList expected{QStringLiteral("Открыта / заинтересованность"), QStringLiteral("Закрыта: оплата"),
                         QStringLiteral("Закрыта: отказ")};
    if (rows > 3) expected << QStringLiteral("старое 3");
    QCOMPARE(names, expected);
    QCOMPARE(d.adoConnection.Scalar(QStringLiteral("SELECT group_concat(f_Index) FROM SaleResult")).toString(),
             rows > 3 ? QStringLiteral("0,1,2,3") : QStringLiteral("0,1,2"));
  }

  void setDatabasePathMakesTheNextStartAsk() {
    ScriptedPrompter prompter;
    TestTree tree;
    {
      Start first(tree);
      QVERIFY(!first.run().StartFailed);
      // A single space stands for "no database": it is written to the path file and names nothing
      // that could be opened.
      first.module.SetDatabasePath(QStringLiteral(" "));
    }
    QCOMPARE(Tests::ReadFile(tree.Bin() + "/system.dll"), QByteArray(" \n"));
    prompter.Clear();
    Start second(tree);
    QVERIFY(second.run().StartFailed);
    QCOMPARE(second.asked, 1);
    // The message ends in two spaces, one from its own text and one that is the path. The line
    // break from the file is gone, but the space is kept.
    QCOMPARE(prompter.Texts(), QStringList{QStringLiteral("Не найден файл  ")});

    Start third(tree);
    // Called before run(), which reads the path file only then, so the new path already counts for
    // this start.
    third.module.SetDatabasePath(tree.DatabasePath());
    QVERIFY(!third.run().StartFailed);
    QCOMPARE(third.asked, 0);
  }

  void sharedQueriesSurviveAReconnect() {
    ScriptedPrompter prompter;
    TestTree tree;
    Start start(tree);
    Tdata& d = start.run();
    // The module owns the query and this is only a second pointer to it, as other code may hold
    // one. If a reconnect replaced the object, such pointers would be left dangling.
    TSmartQuery* q = d.SmartQuery1.get();
    d.adoConnection.Close();
    // The query reopens the connection; the connect handler keeps the queries.
    q->Open(QStringLiteral("SELECT * FROM Reg"));
    QCOMPARE(d.SmartQuery1.get(), q);
    QCOMPARE(q->GetValue(QStringLiteral("f_version")).toInt(), 100001);
    QVERIFY(prompter.shown.isEmpty());
  }
};

ORVANTA_TEST_MAIN(TestDataModule);

}  // namespace tst_datamodule
#include "tst_datamodule.moc"
