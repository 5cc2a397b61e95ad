// The connection keeps the statements with parameters that run again and
// again: a kept statement must hold no lock between calls, follow each call's
// values, survive schema changes and a reopened file, and stay usable after a
// failure.
#include <QTemporaryDir>
#include <QtTest>

#include "Errors.h"
#include "TConnection.h"
#include "TestRegistry.h"

namespace tst_connection {

class TestConnection : public QObject {
  Q_OBJECT
  std::unique_ptr<QTemporaryDir> dir;
  std::unique_ptr<TConnection> db;
  QString path() const { return dir->filePath(QStringLiteral("c.db")); }

private slots:
  void init() {
    dir = std::make_unique<QTemporaryDir>();
    db = std::make_unique<TConnection>(path());
    db->Open(true);
    db->Exec(QStringLiteral("CREATE TABLE t (a INTEGER PRIMARY KEY, b TEXT)"));
  }
  void cleanup() {
    db.reset();
    dir.reset();
  }

  // After reads and writes through kept statements (a read stopped at its
  // first row among them), another connection takes the file for writing at once.
  void keptStatementsHoldNoLock() {
    for (int i = 1; i <= 3; ++i) db->Exec(QStringLiteral("INSERT INTO t (a, b) VALUES (@0, @1)"), {i, QStringLiteral("x")});
    QCOMPARE(db->Scalar(QStringLiteral("SELECT a FROM t WHERE a >= @0 ORDER BY a"), {2}).toInt(), 2);
    QCOMPARE(db->Scalar(QStringLiteral("SELECT a FROM t WHERE a >= @0 ORDER BY a"), {1}).toInt(), 1);
    db->Exec(QStringLiteral("SELECT a FROM t WHERE b = @0"), {QStringLiteral("x")});

    TConnection other(path());
    other.BusyTimeoutMs = 100;
    other.Open();
    other.Exec(QStringLiteral("BEGIN EXCLUSIVE"));
    other.Exec(QStringLiteral("INSERT INTO t (a, b) VALUES (10, 'другой')"));
    other.Exec(QStringLiteral("COMMIT"));
    QCOMPARE(db->Scalar(QStringLiteral("SELECT b FROM t WHERE a = @0"), {10}).toString(), QStringLiteral("другой"));
  }

  // Each call binds its own values: a NULL, a text after a number, a call
  // without the value it needs is refused and writes nothing.
  void eachCallBindsItsOwnValues() {
    const QString insert = QStringLiteral("INSERT INTO t (a, b) VALUES (@0, @1)");
    db->Exec(insert, {1, QStringLiteral("первый")});
    db->Exec(insert, {2, QVariant()});
    QVERIFY_THROWS_EXCEPTION(TDbError, db->Exec(insert, {3}));
    QCOMPARE(db->Scalar(QStringLiteral("SELECT count(*) FROM t WHERE a = @0"), {3}).toInt(), 0);
    QVERIFY(db->Scalar(QStringLiteral("SELECT b FROM t WHERE a = @0"), {2}).isNull());
    QCOMPARE(db->Scalar(QStringLiteral("SELECT b FROM t WHERE a = @0"), {1}).toString(), QStringLiteral("первый"));
    QVERIFY(!db->Scalar(QStringLiteral("SELECT b FROM t WHERE a = @0"), {4}).isValid());
  }

  // A failed write (a key taken) leaves the statement usable and the file free.
  void failureLeavesTheStatementUsable() {
    const QString insert = QStringLiteral("INSERT INTO t (a, b) VALUES (@0, @1)");
    db->Exec(insert, {1, QStringLiteral("x")});
    QVERIFY_THROWS_EXCEPTION(TDbError, db->Exec(insert, {1, QStringLiteral("y")}));
    db->Exec(insert, {2, QStringLiteral("z")});
    TConnection other(path());
    other.BusyTimeoutMs = 100;
    other.Open();
    other.Exec(QStringLiteral("DELETE FROM t WHERE a = 1"));
    QCOMPARE(db->Scalar(QStringLiteral("SELECT group_concat(b) FROM t WHERE a > @0"), {0}).toString(),
             QStringLiteral("z"));
  }

  // The table changed or made anew between two calls of the same text, here
  // and by another connection; the file closed and opened again, another file opened.
  void schemaChangesAndReopen() {
    const QString insert = QStringLiteral("INSERT INTO t (a, b) VALUES (@0, @1)");
    db->Exec(insert, {1, QStringLiteral("x")});
    db->Exec(QStringLiteral("ALTER TABLE t ADD COLUMN c INTEGER DEFAULT 5"));
    db->Exec(insert, {2, QStringLiteral("y")});
    QCOMPARE(db->Scalar(QStringLiteral("SELECT c FROM t WHERE a = @0"), {2}).toInt(), 5);
    {
      TConnection other(path());
      other.Open();
      other.Exec(QStringLiteral("DROP TABLE t; CREATE TABLE t (b TEXT, a INTEGER PRIMARY KEY)"));
    }
    db->Exec(insert, {3, QStringLiteral("z")});
    QCOMPARE(db->Scalar(QStringLiteral("SELECT b FROM t WHERE a = @0"), {3}).toString(), QStringLiteral("z"));
    db->Close();
    db->Open();
    db->Exec(insert, {4, QStringLiteral("w")});
    QCOMPARE(db->Scalar(QStringLiteral("SELECT count(*) FROM t WHERE a >= @0"), {3}).toInt(), 2);

    // Another file: the same text writes into it, not into the first.
    const QString second = dir->filePath(QStringLiteral("second.db"));
    db->SetPath(second);
    db->Open(true);
    db->Exec(QStringLiteral("CREATE TABLE t (a INTEGER PRIMARY KEY, b TEXT)"));
    db->Exec(insert, {5, QStringLiteral("v")});
    TConnection reader(second);
    reader.Open();
    QCOMPARE(reader.Scalar(QStringLiteral("SELECT group_concat(a) FROM t")).toString(), QStringLiteral("5"));
  }

  // More texts than the connection keeps, each run twice in turn.
  void manyTexts() {
    for (int round = 0; round < 2; ++round)
      for (int i = 0; i < 100; ++i)
        QCOMPARE(db->Scalar(QStringLiteral("SELECT @0 + %1").arg(i), {round * 1000}).toInt(), round * 1000 + i);
  }
};

ORVANTA_TEST_GUILESS_MAIN(TestConnection);

}  // namespace tst_connection
#include "tst_connection.moc"
