// A live copy never loses the last good copy: a copy whose writing fails, is
// refused or cannot take the name leaves the old one as it was and no partial
// file; the partial file is as private as the database from its first byte;
// two workstations copying at once each write a file of their own, and the
// partial files of copies cut short are cleared without touching live ones.
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QtTest>
#include <cerrno>
#include <cstring>
#include <atomic>
#include <memory>
#include <stdexcept>
#include <thread>

#include "DatabaseCopy.h"
#include "Errors.h"
#include "TConnection.h"
#include "TestRegistry.h"
#include "TestFiles.h"

namespace tst_databasecopy {

namespace {

int modeOf(const QString& path) {
  struct stat st {};
  return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

// A copy worker of another workstation (a process of its own).
struct Worker {
  explicit Worker(const QStringList& args) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));  // the system's reasons in one language
    process.setProcessEnvironment(env);
    process.start(QCoreApplication::applicationDirPath() + QStringLiteral("/copyworker"), args);
  }
  // Waits for the worker to hold its copy in the middle.
  bool held() {
    while (!process.canReadLine())
      if (!process.waitForReadyRead(30000)) return false;
    return process.readLine().trimmed() == "held";
  }
  void goOn() { process.write("\n"); }
  // The worker's last line once it ended (its exit code into `code`).
  QString result(int* code) {
    if (!process.waitForFinished(60000)) return QStringLiteral("(still running)");
    *code = process.exitCode();
    const QList<QByteArray> lines = process.readAllStandardOutput().trimmed().split('\n');
    return QString::fromUtf8(lines.last());
  }
  QProcess process;
};

}  // namespace

class TestDatabaseCopy : public QObject {
  Q_OBJECT
  std::unique_ptr<QTemporaryDir> dir;
  QString db;
  QString copy;

  // The partial files beside the copy.
  QStringList partials() const {
    return QDir(dir->path()).entryList({QStringLiteral("live.copy*.part")}, QDir::Files | QDir::Hidden);
  }
  // Adds rows of random bytes to the database (about 250 KB a row).
  void grow(int rows) {
    TConnection c(db);
    c.Open();
    for (int i = 0; i < rows; ++i) c.Exec(QStringLiteral("INSERT INTO t VALUES (randomblob(250000))"));
  }

private slots:
  void init() {
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
    db = dir->filePath(QStringLiteral("live.ovdb"));
    copy = dir->filePath(QStringLiteral("live.copy"));
    {
      TConnection c(db);
      c.Open(true);
      c.Exec(QStringLiteral("CREATE TABLE t (b BLOB)"));
    }
    grow(4);
  }
  void cleanup() { dir.reset(); }

  // The disk fills up at the start or in the middle of the copy: the write
  // fails with the system's reason, said in the error, and the last good copy
  // stays byte for byte.
  void writeCutShortKeepsTheLastGoodCopy_data() {
    QTest::addColumn<int>("limit");
    QTest::newRow("с первого байта") << 0;
    QTest::newRow("в середине") << 1000000;
  }
  void writeCutShortKeepsTheLastGoodCopy() {
    QFETCH(int, limit);
    DatabaseCopy::CopyLive(db, copy, 15000);
    const QByteArray good = Tests::ReadFile(copy);
    QVERIFY(good.size() > 1000000);
    grow(8);
    Worker worker({db, copy, QStringLiteral("--limit"), QString::number(limit)});
    int code = -1;
    const QString said = worker.result(&code);
    QCOMPARE(code, 1);
    QCOMPARE(said, QStringLiteral("Не удалось записать файл ") + copy + QStringLiteral(": File too large"));
    QVERIFY(Tests::ReadFile(copy) == good);
    QCOMPARE(partials(), QStringList());
  }

  // Copy after copy over the last: a reader looking all the while always
  // finds a copy under the name.
  void copyNameNeverLacks() {
    {
      TConnection c(db);
      c.Open();
      c.Exec(QStringLiteral("DELETE FROM t"));
      c.Exec(QStringLiteral("VACUUM"));
    }
    DatabaseCopy::CopyLive(db, copy, 15000);
    const QByteArray name = QFile::encodeName(copy);
    std::atomic<bool> copying{true};
    std::atomic<int> missed{0};
    std::thread reader([&] {
      while (copying)
        if (::access(name.constData(), F_OK) != 0) ++missed;
    });
    for (int i = 0; i < 300; ++i) DatabaseCopy::CopyLive(db, copy, 15000);
    copying = false;
    reader.join();
    QCOMPARE(missed.load(), 0);
  }

  // The partial file cannot take the copy's name (another program removed
  // it meanwhile): the last good copy keeps the name, and the reason is said.
  void failedRenameKeepsTheLastGoodCopy() {
    Tests::WriteFile(copy, "old copy");
    bool thrown = false;
    try {
      DatabaseCopy::CopyLive(db, copy, 15000, [this] {
        for (const QString& name : partials()) QFile::remove(dir->filePath(name));
        return true;
      });
    } catch (const TFileError& e) {
      thrown = true;
      QCOMPARE(e.Text(), QStringLiteral("Не удалось записать файл ") + copy + QStringLiteral(": ") +
                             QString::fromLocal8Bit(strerror(ENOENT)));
    }
    QVERIFY(thrown);
    QCOMPARE(Tests::ReadFile(copy), QByteArray("old copy"));
    QCOMPARE(partials(), QStringList());
  }

  // Whoever may read the partial file while it is written may read the
  // database: it has the database's bits from the start, also bits wider
  // than the process's mask gives a new file.
  void partialFileHasTheDatabaseModeFromTheStart_data() {
    QTest::addColumn<int>("mode");
    QTest::newRow("только владелец") << 0600;
    QTest::newRow("группа пишет") << 0664;
  }
  void partialFileHasTheDatabaseModeFromTheStart() {
    QFETCH(int, mode);
    QVERIFY(::chmod(QFile::encodeName(db).constData(), mode_t(mode)) == 0);
    QList<int> seen;
    DatabaseCopy::CopyLive(db, copy, 15000, {}, [&](const char*, qint64, qint64) {
      for (const QString& name : partials()) seen << modeOf(dir->filePath(name));
    });
    QCOMPARE(seen, QList<int>{mode});
    QCOMPARE(modeOf(copy), mode);
  }

  // A callback that throws ends the copy: the old copy stays, no partial file.
  void throwingCallbackLeavesNoPartialFile_data() {
    QTest::addColumn<bool>("inFeed");
    QTest::newRow("при чтении") << true;
    QTest::newRow("перед заменой") << false;
  }
  void throwingCallbackLeavesNoPartialFile() {
    QFETCH(bool, inFeed);
    Tests::WriteFile(copy, "old copy");
    const auto fail = [] { throw std::runtime_error("stop"); };
    try {
      if (inFeed)
        DatabaseCopy::CopyLive(db, copy, 15000, {}, [&](const char*, qint64, qint64) { fail(); });
      else
        DatabaseCopy::CopyLive(db, copy, 15000, [&]() -> bool { fail(); return true; });
      QFAIL("the copy went on");
    } catch (const std::runtime_error& e) {
      QCOMPARE(QByteArray(e.what()), QByteArray("stop"));
    }
    QCOMPARE(Tests::ReadFile(copy), QByteArray("old copy"));
    QCOMPARE(partials(), QStringList());
  }

  // Two workstations start together: each writes a partial file of its own;
  // a third start meanwhile leaves both alone; every copy is made, and the
  // copy is the database's bytes.
  void workstationsStartingTogetherWriteFilesOfTheirOwn() {
    Tests::WriteFile(copy, "old copy");
    Worker first({db, copy, QStringLiteral("--hold")});
    QVERIFY(first.held());
    Worker second({db, copy, QStringLiteral("--hold")});
    QVERIFY(second.held());
    QCOMPARE(partials().size(), 2);
    const QStringList written = partials();
    DatabaseCopy::CopyLive(db, copy, 15000);
    QCOMPARE(partials(), written);
    first.goOn();
    second.goOn();
    int code = -1;
    QCOMPARE(first.result(&code), QStringLiteral("copied"));
    QCOMPARE(code, 0);
    QCOMPARE(second.result(&code), QStringLiteral("copied"));
    QCOMPARE(code, 0);
    QVERIFY(Tests::ReadFile(copy) == Tests::ReadFile(db));
    QCOMPARE(partials(), QStringList());
  }

  // Partial files that copies cut short left: one of this computer goes when
  // its process is gone, any when nobody wrote it for an hour; live ones of
  // other processes and files of other names stay.
  void leftoversOfCopiesCutShortAreRemoved_data() {
    QTest::addColumn<QString>("name");  // %host: this computer, %parent: a live process of it
    QTest::addColumn<int>("ageMinutes");
    QTest::addColumn<bool>("removed");
    QTest::newRow("этого компьютера, процесса нет") << "live.copy.%host-4194305-1f.part" << 0 << true;
    QTest::newRow("этого компьютера, процесс жив") << "live.copy.%host-%parent-1f.part" << 50 << false;
    QTest::newRow("этого компьютера, процесс жив, брошен") << "live.copy.%host-%parent-1f.part" << 70 << true;
    QTest::newRow("другого компьютера, пишется") << "live.copy.another_pc-12-1f.part" << 50 << false;
    QTest::newRow("другого компьютера, брошен") << "live.copy.another_pc-12-1f.part" << 70 << true;
    QTest::newRow("прежней версии, пишется") << "live.copy.part" << 50 << false;
    QTest::newRow("прежней версии, брошен") << "live.copy.part" << 70 << true;
    QTest::newRow("другое имя") << "live.copy.notes" << 70 << false;
    QTest::newRow("другое имя с .part") << "live.copyx.part" << 70 << false;
  }
  void leftoversOfCopiesCutShortAreRemoved() {
    QFETCH(QString, name);
    QFETCH(int, ageMinutes);
    QFETCH(bool, removed);
    // This computer's part of the names, as the copy writes it.
    QString own;
    DatabaseCopy::CopyLive(db, copy, 15000, {}, [&](const char*, qint64, qint64) { own = partials().value(0); });
    const QString pid = QStringLiteral("-%1-").arg(::getpid());
    QVERIFY2(own.startsWith(QStringLiteral("live.copy.")) && own.contains(pid), qPrintable(own));
    const QString host = own.mid(10, own.indexOf(pid) - 10);
    name.replace(QStringLiteral("%host"), host).replace(QStringLiteral("%parent"), QString::number(::getppid()));
    const QString leftover = dir->filePath(name);
    Tests::WriteFile(leftover, "cut short");
    Tests::SetModified(leftover, QDateTime::currentDateTime().addSecs(-60 * ageMinutes));
    DatabaseCopy::CopyLive(db, copy, 15000);
    QCOMPARE(QFileInfo::exists(leftover), !removed);
    QVERIFY(Tests::ReadFile(copy) == Tests::ReadFile(db));
  }

  // An earlier version of the program removed the old copy before its whole
  // partial file took the name: killed in between, the whole file is the
  // last good copy and takes the name back (a copy it cut short does not),
  // also when the new copy is refused.
  void wholeCopyOfAnEarlierVersionTakesTheNameBack_data() {
    QTest::addColumn<bool>("whole");
    QTest::newRow("целая") << true;
    QTest::newRow("прерванная") << false;
  }
  void wholeCopyOfAnEarlierVersionTakesTheNameBack() {
    QFETCH(bool, whole);
    DatabaseCopy::CopyLive(db, copy, 15000);
    QByteArray good = Tests::ReadFile(copy);
    if (!whole) good.chop(4096);
    QVERIFY(QFile::remove(copy));
    Tests::WriteFile(copy + QStringLiteral(".part"), good);
    grow(1);
    DatabaseCopy::CopyLive(db, copy, 15000, [] { return false; });
    QCOMPARE(QFileInfo::exists(copy), whole);
    if (whole) QVERIFY(Tests::ReadFile(copy) == good);
  }
};

ORVANTA_TEST_GUILESS_MAIN(TestDatabaseCopy);

}  // namespace tst_databasecopy
#include "tst_databasecopy.moc"
