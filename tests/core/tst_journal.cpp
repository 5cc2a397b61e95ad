// History journal: the period list, the newest-first list with logins, and a
// best-effort history line that fails inside a change.
#include <QtTest>

#include "Errors.h"
#include "Journal.h"
#include "Log.h"
#include "ScriptedPrompter.h"
#include "Seams.h"
#include "TConnection.h"
#include "TDataSet.h"
#include "TXlsxReader.h"
#include "TSession.h"
#include "TestSession.h"
#include "TestTree.h"
#include "UsersAdmin.h"
#include "TestRegistry.h"

namespace tst_journal {

namespace {
// A text that does not match the format exactly gives an invalid QDateTime and no error, so the
// day, month and seconds must be written in full.
QDateTime at(const QString& text) { return QDateTime::fromString(text, QStringLiteral("dd.MM.yyyy HH:mm:ss")); }

// Pins the clock to the given moment and then adds the line, which makes that moment the line's
// time. The clock stays pinned after the return, so a test that needs another "now" has to set it
// again. The lambda holds its own copy of the text because it outlives this call.
void addAt(TConnection& db, const QString& when, int user, const QString& kind, const QString& text) {
  Seams::SetNow([when] { return at(when); });
  Journal::AddEntry(db, user, kind, 77, text);
}
}  // namespace

// Works on a database and a log file of its own for each test. The moc output is included at the
// end of the file because the Q_OBJECT class is declared in a .cpp, and after the namespace closes
// because that output names the class with its namespace.
class TestJournal : public QObject {
  Q_OBJECT
  std::unique_ptr<TestTree> tree;
  // Declared after the tree, so even without cleanup() the connection would be destroyed before
  // the tree it came from.
  std::unique_ptr<TConnection> db;
  // Needs a live tree, so it may be called only between init() and the end of cleanup().
  QString logPath() const { return tree->Root() + QStringLiteral("/orvanta.log"); }

private slots:
  // Qt Test runs this before each test and before each data row. The tree comes first, since both
  // the connection and the log path are taken from it.
  void init() {
    tree = std::make_unique<TestTree>();
    db = tree->Connect();
    LogInAs(1, kRoleAdmin);
    Log::SetFilePath(logPath());
  }
  // Runs after a failed test too: a failing QCOMPARE leaves the test function early, so the global
  // log path, clock and session are reset here and not at the end of the tests.
  void cleanup() {
    Log::SetFilePath({});
    Seams::SetNow({});
    db.reset();
    tree.reset();
    Tests::Session().Clear();
  }

  // The rows stand around a period from 1 to 16 March. The end is the moment 16.03 00:00:00 and
  // belongs to the period, so a line of that second is listed and one a second later is not.
  void periodBounds_data() {
    QTest::addColumn<QString>("when");
    QTest::addColumn<bool>("listed");
    QTest::newRow("first moment of the start day") << "01.03.2024 00:00:00" << true;
    QTest::newRow("the day before") << "29.02.2024 23:59:59" << false;
    QTest::newRow("today") << "15.03.2024 18:45:00" << true;
    QTest::newRow("late today") << "15.03.2024 23:59:59" << true;
    QTest::newRow("midnight of the end day") << "16.03.2024 00:00:00" << true;
    QTest::newRow("after midnight of the end day") << "16.03.2024 00:00:01" << false;
  }
  // Sets the clock twice: first to the row's moment to stamp the line, then to noon of 15 March,
  // from which DefaultPeriod works out 1 March to 16 March, the day after the pinned today.
  void periodBounds() {
    QFETCH(QString, when);
    QFETCH(bool, listed);
    addAt(*db, when, 1, QStringLiteral("Продажа"), QStringLiteral("строка"));
    Seams::SetNow([] { return at(QStringLiteral("15.03.2024 12:00:00")); });
    QDate from, to;
    Journal::DefaultPeriod(from, to);
    QCOMPARE(from, QDate(2024, 3, 1));
    QCOMPARE(to, QDate(2024, 3, 16));
    TDataSet q(db.get());
    Journal::OpenPeriod(q, from, to);
    QCOMPARE(q.RecordCount(), listed ? 1 : 0);
  }

  // The lines are added for the 10th, 12th and 11th, so neither the order of insertion nor its
  // reverse gives the expected 12th, 11th, 10th. User 9999 has no row in Users: the line must
  // still be listed, with an empty login.
  void listIsNewestFirstWithLogins() {
    db->Exec(QStringLiteral("INSERT INTO Users (f_Login, f_Access) VALUES ('Сидоров', 'пользователь')"));
    // Read before the journal lines go in, because the next insert changes the last id.
    const int user = int(db->LastInsertId());
    addAt(*db, QStringLiteral("10.03.2024 09:00:00"), 1, QStringLiteral("Товар"), QStringLiteral("первая"));
    addAt(*db, QStringLiteral("12.03.2024 09:00:00"), user, QStringLiteral("Поставщик"), QStringLiteral("вторая"));
    addAt(*db, QStringLiteral("11.03.2024 09:00:00"), 9999, QStringLiteral("Документ"), QStringLiteral("удалённого"));
    TDataSet q(db.get());
    Journal::OpenPeriod(q, QDate(2024, 3, 1), QDate(2024, 3, 31));
    QCOMPARE(q.RecordCount(), 3);
    const int text = q.FieldIndex(QStringLiteral("f_Text"));
    const int login = q.FieldIndex(QStringLiteral("f_Login"));
    QCOMPARE(q.ValueAt(0, text).toString(), QStringLiteral("вторая"));
    QCOMPARE(q.ValueAt(0, login).toString(), QStringLiteral("Сидоров"));
    QCOMPARE(q.ValueAt(1, text).toString(), QStringLiteral("удалённого"));
    QVERIFY(q.ValueAt(1, login).toString().isEmpty());
    QCOMPARE(q.ValueAt(2, login).toString(), QStringLiteral("admin"));
  }

  // A history line that fails inside a change: the change is committed, the
  // line is undone whole (also what a failing statement had already written)
  // and its reason is in the log.
  void failedLineKeepsChange_data() {
    QTest::addColumn<QString>("failure");
    QTest::newRow("statement refused") << "SELECT RAISE(ABORT, 'строка отклонена');";
    // In SQLite RAISE(FAIL) stops the statement but keeps what it has already written, while
    // RAISE(ABORT) takes that back by itself. Here the row in Side goes only if TryAddEntry undoes
    // it.
    QTest::newRow("statement fails after a write") << "INSERT INTO Side VALUES (1); SELECT RAISE(FAIL, 'строка отклонена');";
  }
  // Writes 5, tries the history line and writes 6 in one transaction. "5,6" at the end shows that
  // the failure came back as false and left the caller's transaction open for more work.
  void failedLineKeepsChange() {
    QFETCH(QString, failure);
    db->Exec(QStringLiteral("CREATE TABLE Change (v INTEGER)"));
    db->Exec(QStringLiteral("CREATE TABLE Side (v INTEGER)"));
    // The trigger body comes from the data row, which has to end with its own semicolon for END to
    // follow.
    db->Exec(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON HistoryJournal BEGIN ") + failure +
             QStringLiteral(" END"));
    {
      TTransaction change(*db);
      db->Exec(QStringLiteral("INSERT INTO Change VALUES (5)"));
      QVERIFY(!Journal::TryAddEntry(*db, 1, QStringLiteral("Товар"), 7, QStringLiteral("Изменена цена")));
      db->Exec(QStringLiteral("INSERT INTO Change VALUES (6)"));
      change.Commit();
    }
    QCOMPARE(db->Scalar(QStringLiteral("SELECT group_concat(v) FROM Change")).toString(), QStringLiteral("5,6"));
    QCOMPARE(db->Scalar(QStringLiteral("SELECT count(*) FROM Side")).toInt(), 0);
    QCOMPARE(db->Scalar(QStringLiteral("SELECT count(*) FROM HistoryJournal")).toInt(), 0);
    QFile file(logPath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    // The log keeps the kind, the number and the text passed in, enough to tell which line was
    // lost.
    QVERIFY2(text.contains(QStringLiteral("Строка истории не записана (Товар, 7): Изменена цена")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("строка отклонена")), qPrintable(text));
  }

  // A line that is written stands in the change and outside one.
  void lineIsWritten() {
    db->Exec(QStringLiteral("CREATE TABLE Change (v INTEGER)"));
    {
      TTransaction change(*db);
      db->Exec(QStringLiteral("INSERT INTO Change VALUES (5)"));
      QVERIFY(Journal::TryAddEntry(*db, 1, QStringLiteral("Товар"), 7, QStringLiteral("в изменении")));
      change.Commit();
    }
    QVERIFY(Journal::TryAddEntry(*db, 1, QStringLiteral("Товар"), 7, QStringLiteral("сама по себе")));
    // With no change around it, TryAddEntry must close whatever it opened itself.
    QVERIFY(!InTransaction(*db));
    // The inner query sorts by f_id so that the texts are joined in the order they were written.
    QCOMPARE(db->Scalar(QStringLiteral("SELECT group_concat(f_Text, '|') FROM (SELECT f_Text FROM HistoryJournal ORDER BY f_id)")).toString(),
             QStringLiteral("в изменении|сама по себе"));
  }

  // A failure that ended the caller's whole transaction is not passed over:
  // the rest of the change would otherwise be written outside it.
  void lineThatEndsTheTransactionStopsTheChange() {
    db->Exec(QStringLiteral("CREATE TABLE Change (v INTEGER)"));
    // RAISE(ROLLBACK) ends the whole transaction and not just the statement, so the 5 written
    // before is lost as well.
    db->Exec(QStringLiteral(
        "CREATE TRIGGER refuse BEFORE INSERT ON HistoryJournal BEGIN SELECT RAISE(ROLLBACK, 'всё отменено'); END"));
    {
      // The block is left without a Commit, and the destructor runs when SQLite has already ended
      // the transaction.
      TTransaction change(*db);
      db->Exec(QStringLiteral("INSERT INTO Change VALUES (5)"));
      QVERIFY_THROWS_EXCEPTION(TDbError, Journal::TryAddEntry(*db, 1, QStringLiteral("Товар"), 7, QStringLiteral("x")));
    }
    QVERIFY(!InTransaction(*db));
    QCOMPARE(db->Scalar(QStringLiteral("SELECT count(*) FROM Change")).toInt(), 0);
  }
};

ORVANTA_TEST_MAIN(TestJournal);

}  // namespace tst_journal
#include "tst_journal.moc"
