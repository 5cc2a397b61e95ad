// The query object on a real database file: walking, null as 0, SetValue
// posting, Insert/Edit/Post, conversions by declared type, parameters,
// errors, and two processes writing one file.
#include <sqlite3.h>

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include "Errors.h"
#include "Log.h"
#include "TConnection.h"
#include "TDataSet.h"
#include "TSmartQuery.h"
#include "TestTree.h"
#include "TestRegistry.h"

namespace tst_smartquery {

// init() runs before each test and gives it a new file with an empty table T, so ids start at 1
// and a test may create further tables without clearing up. Results are mostly checked twice: in
// the query's own buffer, and through db->Scalar, which shows what really reached the file. The
// two tests with a second process use a full TestTree database in place of this one.
class TestSmartQuery : public QObject {
  Q_OBJECT
  QTemporaryDir dir;
  std::unique_ptr<TConnection> db;

  // Counts in the file, not in a query's buffer, so a row that is inserted but not yet posted is
  // not included.
  int count(const QString& table) {
    return db->Scalar(QStringLiteral("SELECT count(*) FROM ") + table).toInt();
  }

private slots:
  void init() {
    // The old connection goes first, as an open file may refuse to be removed. Before the first
    // test there is no file, and the failed removal does not matter.
    db.reset();
    QFile::remove(dir.filePath(QStringLiteral("q.ovdb")));
    db = std::make_unique<TConnection>(dir.filePath(QStringLiteral("q.ovdb")));
    db->Open(true);
    // The columns cover the declared types that values are converted by. UNOCASE is not one of
    // SQLite's own collations, so the connection has to supply it.
    db->Exec(QStringLiteral(
        "CREATE TABLE T (f_Id INTEGER PRIMARY KEY AUTOINCREMENT, f_Name TEXT COLLATE UNOCASE, "
        "f_Num INTEGER, f_Flag BOOLEAN NOT NULL DEFAULT 0, f_Date DATETIME, f_Summ MONEY, "
        "f_Real REAL, f_Blob BLOB, f_Def TEXT DEFAULT 'd')"));
  }

  // The rows' memory is reused by the next open: values of every storage
  // class and size read back as SQLite gives them after opens of different
  // sizes, rows wider than a chunk among them, and edits, inserts and deletes
  // on a reopened set leave the other rows intact.
  void rowsReadBackAfterReopens() {
    // Integers on both sides of the one-byte, two-byte and 32-bit limits, two fractions and a
    // null. There are eleven, so their pattern drifts against the nulls in each seventh name and
    // the blobs in each fifth row.
    const QList<QVariant> numbers{0, 127, -128, 128, -40000, 40000, qint64(3000000000LL), qint64(-3000000000LL),
                                  1.5, -0.25, QVariant()};
    {
      // One transaction for the whole fill, as 3000 separate commits would be slow.
      TTransaction t(*db);
      for (int i = 0; i < 3000; ++i)
        db->Exec(QStringLiteral("INSERT INTO T (f_Name, f_Num, f_Real, f_Blob) VALUES (@0, @1, @2, @3)"),
                 {i % 7 == 0 ? QVariant() : QVariant(QStringLiteral("имя %1 ").arg(i).repeated(1 + i % 60)),
                  numbers[i % numbers.size()], numbers[(i + 3) % numbers.size()],
                  i == 1500 ? QVariant(QByteArray(3 << 20, 'x')) : (i % 5 == 0 ? QVariant(QByteArray("\0\1\2", 3)) : QVariant())});
      t.Commit();
    }
    // Reads the same rows straight through SQLite, past the row buffer under test, to have
    // something independent to compare with.
    const auto expected = [&](const QString& sql) {
      QList<QVariantList> rows;
      sqlite3_stmt* stmt = db->Prepare(sql);
      while (sqlite3_step(stmt) == SQLITE_ROW) {
        QVariantList row;
        for (int c = 0; c < sqlite3_column_count(stmt); ++c) row << ColumnVariant(stmt, c);
        rows << row;
      }
      // Prepare hands the statement to the caller, who must finalize it; left open it could hold a
      // read lock on the file.
      sqlite3_finalize(stmt);
      return rows;
    };
    // A failed check inside a lambda returns from the lambda only: the test is marked as failed
    // but runs on.
    const auto same = [&](TDataSet& d, const QString& sql) {
      const QList<QVariantList> rows = expected(sql);
      QCOMPARE(d.RecordCount(), rows.size());
      for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < d.FieldCount(); ++c) {
          // Validity is compared besides the value, so a null read back as 0 or as an empty text
          // does not pass.
          const QVariant want = rows[r][c], got = d.RawAt(r, c);
          QVERIFY2(got == want && got.isValid() == want.isValid() && d.IsNullAt(r, c) == !want.isValid(),
                   qPrintable(QStringLiteral("row %1 column %2").arg(r).arg(c)));
        }
    };
    const QString all = QStringLiteral("SELECT f_Id, f_Name, f_Num, f_Real, f_Blob FROM T ORDER BY f_Id");
    // Takes 1000 of the 3000 rows. The row with the 3 MiB blob has id 1501, which 3 does not
    // divide, so it is missing here and the buffer shrinks and grows again between the opens.
    const QString some = QStringLiteral("SELECT f_Id, f_Name, f_Num, f_Real, f_Blob FROM T WHERE f_Id % 3 = 0 ORDER BY f_Id");
    TDataSet d(db.get());
    for (const QString& sql : {all, some, all}) {
      d.SQL = sql;
      d.Open();
      same(d, sql);
    }
    // Changes on the reopened set.
    d.MoveTo(10);
    // Row 10 is a good case for an edit: its name grows from 77 characters to 700, and its number
    // goes from null to a value beyond 32 bits.
    d.Edit();
    d.SetFieldValue(QStringLiteral("f_Name"), QStringLiteral("правка ").repeated(100));
    d.SetFieldValue(QStringLiteral("f_Num"), qint64(5000000000LL));
    d.Post();
    d.MoveTo(20);
    d.Delete();
    d.Insert();
    d.SetFieldValue(QStringLiteral("f_Name"), QStringLiteral("новая"));
    d.Post();
    // The added row has the highest id and so comes last in the file's order. The comparison holds
    // only if the data set put it last too, although the cursor stood in the middle when it was
    // inserted.
    same(d, all);
  }

  // Texts that repeat down a column are kept once in the row buffer: every
  // row still reads its own text, whether repeated, distinct or null, on both
  // sides of the point where a column of distinct texts stops being looked
  // up; an edit of the row that holds a text others share changes that row
  // alone; the rows survive a hand-over (TakeRows), a smaller reopen with its
  // spare memory given back, and a larger one.
  void repeatedTextsReadBack() {
    // "abc" is the beginning of "abcd", so a lookup by prefix would mix them up. The last two take
    // 255 and 600 bytes in UTF-8, one that just fits a one-byte length and one far beyond it.
    const QStringList repeated{QStringLiteral("abc"), QStringLiteral("abcd"), QStringLiteral("г. Москва, ул. Тверская, д. 1"),
                               QString(255, QLatin1Char('x')), QString(300, QChar(0x0416))};
    {
      TTransaction t(*db);
      // Row i gets id i + 1. Names cycle through the five texts with a null in each eleventh row;
      // f_Def is distinct for the first 5000 rows and a single text after that.
      for (int i = 0; i < 10000; ++i)
        db->Exec(QStringLiteral("INSERT INTO T (f_Name, f_Def, f_Num) VALUES (@0, @1, @2)"),
                 {i % 11 == 0 ? QVariant() : QVariant(repeated[i % repeated.size()]),
                  i < 5000 ? QStringLiteral("имя %1").arg(i) : QStringLiteral("повтор"), i});
      t.Commit();
    }
    const QString all = QStringLiteral("SELECT f_Id, f_Name, f_Def, f_Num FROM T ORDER BY f_Id");
    // Works out each row's values from its position, so it fits only a set in id order that starts
    // at id 1, of whatever length.
    const auto check = [&](const TDataSet& d, int rows) {
      QCOMPARE(d.RecordCount(), rows);
      for (int r = 0; r < rows; ++r) {
        const QVariant name = d.RawAt(r, 1);
        if (r % 11 == 0) QVERIFY2(!name.isValid() && d.IsNullAt(r, 1), qPrintable(QString::number(r)));
        else QVERIFY2(name == repeated[r % repeated.size()], qPrintable(QString::number(r)));
        QVERIFY2(d.RawAt(r, 2) == (r < 5000 ? QStringLiteral("имя %1").arg(r) : QStringLiteral("повтор")), qPrintable(QString::number(r)));
        QVERIFY2(d.RawAt(r, 3).toInt() == r, qPrintable(QString::number(r)));
      }
    };
    TDataSet d(db.get());
    d.SQL = all;
    d.Open();
    check(d, 10000);
    // Row 2 holds the first "г. Москва…"; rows 7, 12, … share it.
    d.MoveTo(2);
    // The edited row is the one the shared text was first stored for, so writing over it in place
    // would change the others.
    d.Edit();
    d.SetFieldValue(QStringLiteral("f_Name"), QStringLiteral("правка"));
    d.Post();
    QCOMPARE(d.RawAt(2, 1).toString(), QStringLiteral("правка"));
    QCOMPARE(d.RawAt(7, 1).toString(), QStringLiteral("г. Москва, ул. Тверская, д. 1"));
    QCOMPARE(d.RawAt(9997, 1).toString(), QStringLiteral("г. Москва, ул. Тверская, д. 1"));
    // Of 10000 rows 2000 have i % 5 = 2. The 182 of them that 11 divides (22, 77, and so on by 55)
    // are null, and row 2 was just edited: 2000 - 182 - 1 = 1817.
    QCOMPARE(db->Scalar(QStringLiteral("SELECT count(*) FROM T WHERE f_Name = 'г. Москва, ул. Тверская, д. 1'")).toInt(), 1817);
    // A row that refers to a shared text changes alone too.
    d.MoveTo(12);
    // Here the edit touches f_Def, while f_Name of the same row still refers to the shared text
    // and must go on reading it.
    d.Edit();
    d.SetFieldValue(QStringLiteral("f_Def"), QStringLiteral("другое"));
    d.Post();
    QCOMPARE(d.RawAt(12, 1).toString(), QStringLiteral("г. Москва, ул. Тверская, д. 1"));
    QCOMPARE(d.RawAt(12, 2).toString(), QStringLiteral("другое"));
    QCOMPARE(d.RawAt(17, 1).toString(), QStringLiteral("г. Москва, ул. Тверская, д. 1"));

    // Back to the file's texts, read elsewhere and handed over.
    db->Exec(QStringLiteral("UPDATE T SET f_Name = 'г. Москва, ул. Тверская, д. 1' WHERE f_Id = 3"));
    db->Exec(QStringLiteral("UPDATE T SET f_Def = 'имя 12' WHERE f_Id = 13"));
    // A second connection to the same file, so the rows handed over below come from a data set
    // that d's own connection knows nothing about.
    TConnection other(db->Path());
    other.Open();
    TDataSet read(&other);
    read.SQL = all;
    read.Open();
    d.SQL = QStringLiteral("SELECT f_Id, f_Name, f_Def, f_Num FROM T WHERE f_Id <= 3 ORDER BY f_Id");
    d.Open();
    check(d, 3);
    // Three rows are left in memory that held 10000; giving the surplus back must not disturb
    // them.
    d.ReleaseSpareMemory();
    check(d, 3);
    // Replaces the three rows with the 10000 read on the other connection. The open after it shows
    // that the taken buffer can be filled again.
    d.TakeRows(read);
    check(d, 10000);
    d.SQL = all;
    d.Open();
    check(d, 10000);
  }

  // Texts just below, at and above the one-byte length of the row buffer
  // read back whole: from the file, and after an edit in the buffer.
  void textLengthsAroundTheShortBound_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("255 bytes") << QString(255, QLatin1Char('a'));
    QTest::newRow("256 bytes") << QString(256, QLatin1Char('b'));
    QTest::newRow("257 bytes") << QString(257, QLatin1Char('c'));
    // Each of these letters takes two bytes in UTF-8, so the limit is met at half the number of
    // characters: the length counts bytes.
    QTest::newRow("128 Cyrillic letters, 256 bytes") << QString(128, QChar(0x0416));
  }
  void textLengthsAroundTheShortBound() {
    QFETCH(QString, text);
    // The second row starts with a short text, so the edit below has to make it grow to the length
    // under test.
    db->Exec(QStringLiteral("INSERT INTO T (f_Name, f_Num) VALUES (@0, 1), ('x', 2)"), {text});
    TDataSet d(db.get());
    d.SQL = QStringLiteral("SELECT f_Id, f_Name, f_Num FROM T ORDER BY f_Id");
    d.Open();
    QCOMPARE(d.ValueAt(0, 1).toString(), text);
    // The number lies behind the text in the row, so a wrong length would show here even if the
    // text looked right.
    QCOMPARE(d.ValueAt(0, 2).toInt(), 1);
    d.MoveTo(1);
    d.Edit();
    d.SetFieldValue(QStringLiteral("f_Name"), text);
    // Read before Post, so this is the value still waiting in the edit.
    QCOMPARE(d.Value(QStringLiteral("f_Name")).toString(), text);
    d.Post();
    QCOMPARE(d.ValueAt(1, 1).toString(), text);
    QCOMPARE(d.ValueAt(1, 2).toInt(), 2);
    QCOMPARE(db->Scalar(QStringLiteral("SELECT f_Name FROM T WHERE f_Num = 2")).toString(), text);
  }

  // Where the cursor stands after a delete: on the row that took the deleted
  // one's place, on the new last row after deleting the last one, nowhere in
  // an emptied set.
  void cursorAfterDelete_data() {
    // deleted counts from 0, as MoveTo does, while recNo counts from 1 and is 0 when there is no
    // row.
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("deleted");
    QTest::addColumn<int>("recNo");
    QTest::addColumn<QString>("current");
    QTest::addColumn<bool>("eof");
    // Deleting r1 leaves r2 and r3; r2 has moved up into first place, so the record number is 1.
    QTest::newRow("first of three") << 3 << 0 << 1 << "r2" << false;
    QTest::newRow("middle of three") << 3 << 1 << 2 << "r3" << false;
    // Nothing follows r3, so the cursor steps back to r2, now the second and last row.
    QTest::newRow("last of three") << 3 << 2 << 2 << "r2" << false;
    QTest::newRow("the only row") << 1 << 0 << 0 << "" << true;
  }
  void cursorAfterDelete() {
    QFETCH(int, rows);
    QFETCH(int, deleted);
    QFETCH(int, recNo);
    QFETCH(QString, current);
    QFETCH(bool, eof);
    for (int i = 1; i <= rows; ++i) db->Exec(QStringLiteral("INSERT INTO T (f_Name) VALUES (@0)"), {QStringLiteral("r%1").arg(i)});
    TDataSet d(db.get());
    d.SQL = QStringLiteral("SELECT f_Id, f_Name FROM T ORDER BY f_Id");
    d.Open();
    d.MoveTo(deleted);
    d.Delete();
    QCOMPARE(d.RecordCount(), rows - 1);
    QCOMPARE(d.RecNo(), recNo);
    QCOMPARE(d.Eof(), eof);
    // An emptied set has no current row to read, so the data row leaves the name blank.
    if (!current.isEmpty()) QCOMPARE(d.Value(QStringLiteral("f_Name")).toString(), current);
    QCOMPARE(count(QStringLiteral("T")), rows - 1);
  }

  // Next is called before the first read, so the first call must land on row one instead of
  // stepping past it, and the call after the last row returns false.
  void walkVisitsEveryRowOnce() {
    TSmartQuery q(db.get());
    q.Open(QStringLiteral("SELECT * FROM T"));
    QVERIFY(!q.Next());  // empty: the first Next reports no row
    QVERIFY(!q.HasRecords());
    for (const char* n : {"один", "два", "три"})
      db->Exec(QStringLiteral("INSERT INTO T (f_Name) VALUES (@0)"), {QString::fromUtf8(n)});
    q.Open(QStringLiteral("SELECT * FROM T ORDER BY f_Id"));
    QStringList seen;
    while (q.Next()) seen << q.GetValue(QStringLiteral("f_Name")).toString();
    QCOMPARE(seen, (QStringList{"один", "два", "три"}));
    // The data set stays on the last row after the walk.
    QCOMPARE(q.GetValue(QStringLiteral("f_Name")).toString(), QStringLiteral("три"));
    // First also rewinds the walk: the Next that follows gives row one again and not row two.
    q.First();
    QVERIFY(q.Next());
    QCOMPARE(q.GetValue(QStringLiteral("f_Name")).toString(), QStringLiteral("один"));
    QCOMPARE(q.RecNo(), 1);
    QCOMPARE(q.RecordCount(), 3);
    QCOMPARE(q.LastSQL, QStringLiteral("SELECT * FROM T ORDER BY f_Id"));
  }

  // A null comes back as an Int 0 whatever the column's declared type, so its text is "0" and not
  // empty. Callers cannot tell it from a stored zero by the value alone.
  void nullReadsAsIntegerZero() {
    db->Exec(QStringLiteral("INSERT INTO T (f_Name) VALUES (NULL)"));
    TSmartQuery q(db.get());
    q.Open(QStringLiteral("SELECT * FROM T"));
    for (const char* f : {"f_Name", "f_Num", "f_Date", "f_Blob"}) {
      const QVariant v = q.GetValue(QString::fromLatin1(f));
      QCOMPARE(v.typeId(), int(QMetaType::Int));
      QCOMPARE(v.toInt(), 0);
      QCOMPARE(v.toString(), QStringLiteral("0"));
    }
    // A misspelt column must not pass for a null one.
    QVERIFY_THROWS_EXCEPTION(TDbError, q.GetValue(QStringLiteral("f_Missing")));
  }

  // Without Insert or Edit each SetValue is written to the file at once. After either of them the
  // values are collected until Post, which the counts and db->Scalar reads in between confirm.
  void setValuePostsAtOnceInsertWaitsForPost() {
    TSmartQuery q(db.get());
    q.Open(QStringLiteral("SELECT * FROM T"));
    q.SetValue(QStringLiteral("f_Name"), QStringLiteral("новый"));  // empty result: a new row
    QCOMPARE(count(QStringLiteral("T")), 1);
    QCOMPARE(q.GetValue(QStringLiteral("f_Def")).toString(), QStringLiteral("d"));  // defaults read back
    const int id = q.GetValue(QStringLiteral("f_Id")).toInt();
    QVERIFY(id > 0);
    q.SetValue(QStringLiteral("f_Num"), 7);  // non-empty: changes the current row
    QCOMPARE(count(QStringLiteral("T")), 1);
    QCOMPARE(db->Scalar(QStringLiteral("SELECT f_Num FROM T WHERE f_Id = @0"), {id}).toInt(), 7);

    q.Insert();
    q.SetValue(QStringLiteral("f_Name"), QStringLiteral("второй"));
    q.SetValue(QStringLiteral("f_Num"), 2);
    QCOMPARE(count(QStringLiteral("T")), 1);
    q.Post();
    QCOMPARE(count(QStringLiteral("T")), 2);
    // The id given by SQLite is read back into the row after Post, so the caller can use it
    // without another query.
    QVERIFY(q.GetValue(QStringLiteral("f_Id")).toInt() > id);

    q.Open(QStringLiteral("SELECT * FROM T WHERE f_Num = 2"));
    q.Edit();
    q.SetValue(QStringLiteral("f_Name"), QStringLiteral("изменён"));
    // The file still has the old name while the edit is open.
    QCOMPARE(db->Scalar(QStringLiteral("SELECT f_Name FROM T WHERE f_Num = 2")).toString(), QStringLiteral("второй"));
    q.Post();
    QCOMPARE(db->Scalar(QStringLiteral("SELECT f_Name FROM T WHERE f_Num = 2")).toString(), QStringLiteral("изменён"));
  }

  // With no row to change, Edit starts a new one, so callers can use it without asking first
  // whether the record exists.
  void editOnEmptyResultInserts() {
    TSmartQuery q(db.get());
    q.Open(QStringLiteral("SELECT * FROM T WHERE f_Id = -1"));
    q.Edit();
    q.SetValue(QStringLiteral("f_Name"), QStringLiteral("x"));
    q.Post();
    QCOMPARE(count(QStringLiteral("T")), 1);
  }

  void deleteRemovesCurrentRowAndIgnoresEmpty() {
    TSmartQuery q(db.get());
    q.Open(QStringLiteral("SELECT * FROM T"));
    q.Delete();  // empty: nothing
    db->Exec(QStringLiteral("INSERT INTO T (f_Name) VALUES ('a'), ('b')"));
    // Sorted by name, so the cursor stands on 'a' after the open and 'a' is what Delete removes.
    q.Open(QStringLiteral("SELECT * FROM T ORDER BY f_Name"));
    q.Delete();
    QCOMPARE(count(QStringLiteral("T")), 1);
    QCOMPARE(q.RecordCount(), 1);
    QCOMPARE(q.GetValue(QStringLiteral("f_Name")).toString(), QStringLiteral("b"));
  }

  // The first value goes to @0 and the second to @1. The three rows are chosen so that either
  // condition alone would match two of them.
  void parametersBindByPosition() {
    db->Exec(QStringLiteral("INSERT INTO T (f_Name, f_Num) VALUES ('abc', 5), ('abc', 6), ('x', 5)"));
    TSmartQuery q(db.get());
    q.OpenWithParams(QStringLiteral("SELECT * FROM T WHERE f_Num = @0 AND f_Name = @1"), {5, QStringLiteral("abc")});
    QCOMPARE(q.RecordCount(), 1);
    q.OpenWithParams(QStringLiteral("SELECT * FROM T"), {});
    QCOMPARE(q.RecordCount(), 3);
    // A marker without a value is an error, not a silent null.
    QVERIFY_THROWS_EXCEPTION(TDbError, q.OpenWithParams(QStringLiteral("SELECT * FROM T WHERE f_Num = @1"), {5}));
  }

  void textRoundTripsThroughParameters_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("quote") << "O'Neil \"и\" сыновья";
    // Text that looks like a marker must stay text: a substitution done in the SQL string would
    // replace the @1 inside it.
    QTest::newRow("at signs") << "a@0b @1 @";
    QTest::newRow("percent") << "100% скидка_";
    QTest::newRow("sql") << "'); DROP TABLE T; --";
    QTest::newRow("cyrillic") << "Ёжик в тумане";
  }
  void textRoundTripsThroughParameters() {
    QFETCH(QString, text);
    TSmartQuery q(db.get());
    q.ExecSQLWithParams(QStringLiteral("INSERT INTO T (f_Name) VALUES (@0)"), {text});
    q.OpenWithParams(QStringLiteral("SELECT * FROM T WHERE f_Name = @0"), {text});
    QCOMPARE(q.RecordCount(), 1);
    QCOMPARE(q.GetValue(QStringLiteral("f_Name")).toString(), text);
    // Still one row in T, so the text with DROP TABLE was stored and not run.
    QCOMPARE(count(QStringLiteral("T")), 1);
  }

  // Writes mostly texts as a user would type them and checks the stored form by reading the file,
  // then reopens the query to check the conversion back to Qt types.
  void valuesConvertByDeclaredType() {
    TSmartQuery q(db.get());
    q.Open(QStringLiteral("SELECT * FROM T"));
    q.Insert();
    // A day-first date is stored year first with a midnight time, so comparing such texts orders
    // them by time.
    q.SetValue(QStringLiteral("f_Date"), QStringLiteral("05.03.2024"));
    q.SetValue(QStringLiteral("f_Num"), QStringLiteral("42"));
    q.SetValue(QStringLiteral("f_Flag"), true);
    // MONEY keeps four decimals: 10.123456 is stored as 10.1235.
    q.SetValue(QStringLiteral("f_Summ"), 10.123456);
    // A decimal comma is accepted in a typed number.
    q.SetValue(QStringLiteral("f_Real"), QStringLiteral("2,5"));
    // The length is given because the data starts with a zero byte, at which a plain C string
    // would end.
    q.SetValue(QStringLiteral("f_Blob"), QByteArray("\x00\x01\x02", 3));
    q.Post();
    QCOMPARE(db->Scalar(QStringLiteral("SELECT f_Date FROM T")).toString(), QStringLiteral("2024-03-05 00:00:00"));
    QCOMPARE(db->Scalar(QStringLiteral("SELECT typeof(f_Num) FROM T")).toString(), QStringLiteral("integer"));
    QCOMPARE(db->Scalar(QStringLiteral("SELECT f_Flag FROM T")).toInt(), 1);
    QCOMPARE(db->Scalar(QStringLiteral("SELECT f_Summ FROM T")).toDouble(), 10.1235);
    QCOMPARE(db->Scalar(QStringLiteral("SELECT f_Real FROM T")).toDouble(), 2.5);

    q.Open(QStringLiteral("SELECT * FROM T"));
    QCOMPARE(q.GetValue(QStringLiteral("f_Date")).toDateTime(), QDateTime(QDate(2024, 3, 5), QTime(0, 0)));
    QCOMPARE(q.GetValue(QStringLiteral("f_Flag")).typeId(), int(QMetaType::Bool));
    QCOMPARE(q.GetValue(QStringLiteral("f_Blob")).toByteArray(), QByteArray("\x00\x01\x02", 3));
    q.SetValue(QStringLiteral("f_Date"), QDate(2025, 1, 2));
    QCOMPARE(db->Scalar(QStringLiteral("SELECT f_Date FROM T")).toString(), QStringLiteral("2025-01-02 00:00:00"));
    q.SetValue(QStringLiteral("f_Date"), QString());  // an empty text clears a date
    // An invalid QVariant is how a null arrives here, so the field was cleared and not set to an
    // empty text.
    QVERIFY(!db->Scalar(QStringLiteral("SELECT f_Date FROM T")).isValid());
  }

  void badValueIsAnErrorAndStoresNothing_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    // Well formed, but February has no 31st: it must be refused and not rolled over into March.
    QTest::newRow("date") << "f_Date" << "31.02.2024";
    QTest::newRow("date text") << "f_Date" << "вчера";
    // The leading 12 must not be taken as the number.
    QTest::newRow("integer") << "f_Num" << "12abc";
    QTest::newRow("money") << "f_Summ" << "сто";
    QTest::newRow("boolean") << "f_Flag" << "может быть";
  }
  // The value is refused before anything is written. The refused value must not stay pending
  // either, or the next SetValue would fail along with it.
  void badValueIsAnErrorAndStoresNothing() {
    QFETCH(QString, field);
    QFETCH(QString, value);
    db->Exec(QStringLiteral("INSERT INTO T (f_Name, f_Num) VALUES ('keep', 1)"));
    TSmartQuery q(db.get());
    q.Open(QStringLiteral("SELECT * FROM T"));
    QVERIFY_THROWS_EXCEPTION(TDbError, q.SetValue(field, value));
    QCOMPARE(db->Scalar(QStringLiteral("SELECT f_Num FROM T")).toInt(), 1);
    // The query is usable afterwards.
    q.SetValue(QStringLiteral("f_Num"), 2);
    QCOMPARE(db->Scalar(QStringLiteral("SELECT f_Num FROM T")).toInt(), 2);
  }

  // The user reads the reason in Russian; the statement and SQLite's own text
  // go to the log only.
  void statementErrorShowsTheReasonAndLogsTheStatement() {
    const QString log = dir.filePath(QStringLiteral("orvanta.log"));
    // The log goes to a file of this test's own, so its contents can be read back below.
    Log::SetFilePath(log);
    TSmartQuery q(db.get());
    try {
      q.Open(QStringLiteral("SELECT * FROM NoSuchTable"));
      QFAIL("no error");
    } catch (const TDbError& e) {
      // The statement travels in a field of its own, apart from the text shown to the user.
      QCOMPARE(e.Sql, QStringLiteral("SELECT * FROM NoSuchTable"));
      QCOMPARE(e.Text(), QStringLiteral("Ошибка выполнения запроса: нет таблицы NoSuchTable"));
    }
    db->Exec(QStringLiteral("INSERT INTO T (f_Name) VALUES ('a')"));
    TConnection reader(db->Path());
    reader.Open();
    // query_only makes SQLite refuse writes on this one connection, which gives a write error
    // without touching the file's permissions.
    reader.Exec(QStringLiteral("PRAGMA query_only = 1"));
    try {
      reader.Exec(QStringLiteral("UPDATE T SET f_Name = 'b'"));
      QFAIL("no error");
    } catch (const TDbError& e) {
      QVERIFY2(!e.Text().contains(QLatin1String("UPDATE")) && !e.Text().contains(QLatin1String("readonly")),
               qPrintable(e.Text()));
      QVERIFY2(e.Text().startsWith(QStringLiteral("Нет доступа на запись")), qPrintable(e.Text()));
    }
    Log::SetFilePath({});
    QFile f(log);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    for (const char* logged : {"SELECT * FROM NoSuchTable", "no such table", "UPDATE T SET f_Name = 'b'", "readonly"})
      QVERIFY2(text.contains(QLatin1String(logged)), logged);
    // Neither the group nor others may read the log, which holds whole statements with the values
    // written into them.
    QCOMPARE(f.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions());
  }

  // A row deleted by another workstation: the edit is an error, not a silent
  // loss, and the typed value stays in the buffer.
  void editOfARowDeletedElsewhereIsAnError_data() {
    QTest::addColumn<bool>("ownEdit");
    QTest::newRow("SetValue alone") << false;
    QTest::newRow("Edit, SetValue, Post") << true;
  }
  // q keeps the row in its buffer while another connection deletes it, so the UPDATE finds nothing
  // to change. That has to be noticed from the number of changed rows, since SQLite reports no
  // error for it.
  void editOfARowDeletedElsewhereIsAnError() {
    QFETCH(bool, ownEdit);
    db->Exec(QStringLiteral("INSERT INTO T (f_Name) VALUES ('a')"));
    TSmartQuery q(db.get());
    q.Open(QStringLiteral("SELECT * FROM T"));
    TConnection other(db->Path());
    other.Open();
    other.Exec(QStringLiteral("DELETE FROM T"));
    // Which call throws depends on the row: SetValue itself when it posts at once, or Post when
    // Edit was called before.
    try {
      if (ownEdit) q.Edit();
      q.SetValue(QStringLiteral("f_Name"), QStringLiteral("b"));
      if (ownEdit) q.Post();
      QFAIL("no error");
    } catch (const TDbError& e) {
      QCOMPARE(e.Message, QStringLiteral("Запись изменена или удалена другим пользователем"));
    }
    QCOMPARE(q.GetValue(QStringLiteral("f_Name")).toString(), QStringLiteral("b"));
    QCOMPARE(count(QStringLiteral("T")), 0);
    // A later SetValue of its own is still posted (and still fails), never kept silently.
    if (!ownEdit) QVERIFY_THROWS_EXCEPTION(TDbError, q.SetValue(QStringLiteral("f_Num"), 5));
  }

  void columnThatCannotBeWrittenIsAnError_data() {
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("field");
    QTest::newRow("joined column") << "SELECT T.*, U.f_Label FROM T JOIN U ON U.f_T = T.f_Id" << "f_Label";
    QTest::newRow("computed column") << "SELECT *, f_Num * 2 AS f_Double FROM T" << "f_Double";
    // The alias has the name of a real column of T, so matching by name alone would write the new
    // text over T's f_Name.
    QTest::newRow("renamed constant") << "SELECT f_Id, f_Num, 'x' AS f_Name FROM T" << "f_Name";
  }
  void columnThatCannotBeWrittenIsAnError() {
    QFETCH(QString, sql);
    QFETCH(QString, field);
    db->Exec(QStringLiteral("CREATE TABLE U (f_Id INTEGER PRIMARY KEY, f_T INTEGER, f_Label TEXT)"));
    // The new row gets id 1, which is what U.f_T refers to below.
    db->Exec(QStringLiteral("INSERT INTO T (f_Name, f_Num) VALUES ('a', 1)"));
    db->Exec(QStringLiteral("INSERT INTO U (f_T, f_Label) VALUES (1, 'метка')"));
    TSmartQuery q(db.get());
    q.Open(sql);
    QVERIFY_THROWS_EXCEPTION(TDbError, q.SetValue(field, QStringLiteral("новое")));
    // Name and number are joined into one value, so this shows that the whole row was left alone.
    QCOMPARE(db->Scalar(QStringLiteral("SELECT f_Name || '|' || f_Num FROM T")).toString(), QStringLiteral("a|1"));
    QCOMPARE(db->Scalar(QStringLiteral("SELECT f_Label FROM U")).toString(), QStringLiteral("метка"));
    // A column of the base table in the same result is written.
    q.SetValue(QStringLiteral("f_Num"), 7);
    QCOMPARE(db->Scalar(QStringLiteral("SELECT f_Num FROM T")).toInt(), 7);
  }

  // A result without its key column reads the rowid alongside, unseen.
  void resultWithoutKeyIsUpdatable_data() {
    QTest::addColumn<QString>("sql");
    QTest::addColumn<int>("fields");
    QTest::newRow("columns without the key") << "SELECT f_Name, f_Num FROM T WHERE f_Num >= @0 ORDER BY f_Num" << 2;
    // Written in lower case and with "*", so the added rowid has to cope with both forms.
    QTest::newRow("table without a key column") << "select * from K where f_Num >= @0 order by f_Num" << 2;
  }
  // Goes through change, insert, change of the inserted row and delete, each of which has to find
  // its row in the table by the rowid.
  void resultWithoutKeyIsUpdatable() {
    QFETCH(QString, sql);
    QFETCH(int, fields);
    db->Exec(QStringLiteral("CREATE TABLE K (f_Name TEXT, f_Num INTEGER)"));
    for (const char* table : {"T", "K"})
      db->Exec(QStringLiteral("INSERT INTO %1 (f_Name, f_Num) VALUES ('a', 1), ('b', 2), ('c', 3)")
                   .arg(QLatin1String(table)));
    // K stands between spaces in its statement, which is what tells the two data rows apart.
    const QString table = sql.contains(QLatin1String(" K ")) ? QStringLiteral("K") : QStringLiteral("T");
    const auto names = [&] {
      return db->Scalar(QStringLiteral("SELECT group_concat(f_Name, ',') FROM (SELECT f_Name FROM %1 ORDER BY f_Num)")
                            .arg(table))
          .toString();
    };
    TSmartQuery q(db.get());
    q.OpenWithParams(sql, {2});
    // The rowid is there for the updates but must not show up as a field.
    QCOMPARE(q.Query->FieldCount(), fields);
    // The condition lets through b and c, so two steps put the cursor on c.
    QVERIFY(q.Next() && q.Next());
    q.SetValue(QStringLiteral("f_Name"), QStringLiteral("C"));
    QCOMPARE(names(), QStringLiteral("a,b,C"));
    q.Insert();
    q.SetValue(QStringLiteral("f_Name"), QStringLiteral("d"));
    q.SetValue(QStringLiteral("f_Num"), 4);
    q.Post();
    // No reopen since Post, so the new row's rowid must already be known for this to change it.
    q.SetValue(QStringLiteral("f_Name"), QStringLiteral("D"));
    QCOMPARE(names(), QStringLiteral("a,b,C,D"));
    q.First();
    // The first row of the result is b, as a was filtered out; deleting by position in the table
    // would remove a.
    q.Delete();
    QCOMPARE(names(), QStringLiteral("a,C,D"));
  }

  // Where the rowid cannot be read alongside, the result stays read-only.
  void groupedResultStaysReadOnly() {
    db->Exec(QStringLiteral("INSERT INTO T (f_Name, f_Num) VALUES ('a', 1), ('a', 2)"));
    TSmartQuery q(db.get());
    q.Open(QStringLiteral("SELECT f_Name FROM T GROUP BY f_Name"));
    QCOMPARE(q.Query->FieldCount(), 1);
    QVERIFY_THROWS_EXCEPTION(TDbError, q.SetValue(QStringLiteral("f_Name"), QStringLiteral("b")));
    QCOMPARE(db->Scalar(QStringLiteral("SELECT count(*) FROM T WHERE f_Name = 'a'")).toInt(), 2);
  }

  void unreachableDatabaseRaises() {
    db->Exec(QStringLiteral("INSERT INTO T (f_Name) VALUES ('a')"));
    TSmartQuery q(db.get());
    q.Open(QStringLiteral("SELECT * FROM T"));
    db->Close();
    // The folder does not exist, so SQLite can neither open nor create the file.
    db->SetPath(dir.filePath(QStringLiteral("gone/nowhere.ovdb")));
    QVERIFY_THROWS_EXCEPTION(TDbError, q.Open(QStringLiteral("SELECT * FROM T")));
    // The earlier result had a row. A failed open must drop it, or the caller would go on working
    // with old data.
    QVERIFY(!q.HasRecords());
  }

  void closedConnectionReopensAndRunsAfterConnect() {
    int connects = 0;
    // Set after init() has already opened the database, so the count starts from the reconnect
    // alone.
    db->AfterConnect = [&](TConnection&) { ++connects; };
    db->Close();
    TSmartQuery q(db.get());
    // Opening a query is enough to bring a closed connection back; the caller does not call Open
    // on it.
    q.Open(QStringLiteral("SELECT * FROM T"));
    QCOMPARE(connects, 1);
    QVERIFY(db->Connected());
  }

  void aliasedAndComputedColumns() {
    db->Exec(QStringLiteral("CREATE TABLE L (f_Id INTEGER PRIMARY KEY AUTOINCREMENT, f_Value TEXT)"));
    db->Exec(QStringLiteral("INSERT INTO L (f_Value) VALUES ('Значение')"));
    db->Exec(QStringLiteral("INSERT INTO T (f_Name, f_Num) VALUES ('a', 1)"));
    TSmartQuery q(db.get());
    // f_Num is 1 and the only row of L has id 1, so the subquery finds its text. Its FROM names
    // another table, which must not be taken for the table to update.
    q.Open(QStringLiteral("SELECT T.*, (SELECT f_Value FROM L WHERE L.f_Id = T.f_Num) AS f_NumName FROM T"));
    QCOMPARE(q.GetValue(QStringLiteral("f_NumName")).toString(), QStringLiteral("Значение"));
    q.SetValue(QStringLiteral("f_Name"), QStringLiteral("b"));  // the base table is still T
    QCOMPARE(db->Scalar(QStringLiteral("SELECT f_Name FROM T")).toString(), QStringLiteral("b"));
  }

  void tableWithoutKeyUpdatesByRowid() {
    db->Exec(QStringLiteral("CREATE TABLE K (f_id INTEGER, f_state TEXT)"));
    // Both rows have the same f_id, so an update that went by that column would change the two of
    // them.
    db->Exec(QStringLiteral("INSERT INTO K VALUES (7, 'a'), (7, 'b')"));
    TSmartQuery q(db.get());
    q.Open(QStringLiteral("SELECT rowid, * FROM K WHERE f_state = 'b'"));
    q.SetValue(QStringLiteral("f_state"), QStringLiteral("c"));
    QCOMPARE(db->Scalar(QStringLiteral("SELECT group_concat(f_state) FROM (SELECT f_state FROM K ORDER BY rowid)")).toString(),
             QStringLiteral("a,c"));
    q.Open(QStringLiteral("SELECT * FROM K"));
    q.Insert();
    q.SetValue(QStringLiteral("f_id"), 7);  // the task number may repeat
    q.Post();
    QCOMPARE(count(QStringLiteral("K")), 3);
  }

  // Rows read on another connection and taken over (as a window's background
  // read hands them) change the rows they came from, by key or by rowid.
  void takenRowsChangeTheirOwnRows() {
    db->Exec(QStringLiteral("CREATE TABLE K (f_id INTEGER, f_state TEXT)"));
    db->Exec(QStringLiteral("INSERT INTO K VALUES (7, 'a'), (7, 'b')"));
    TConnection other(db->Path());
    other.Open();
    TDataSet read(&other);
    // Read in descending order, so the rows stand the other way round from the table and position
    // alone does not lead back to them.
    read.SQL = QStringLiteral("SELECT f_state FROM K ORDER BY f_state DESC");
    read.Open();
    TDataSet shown(db.get());
    QSignalSpy resets(&shown, &TDataSet::Reset);
    shown.TakeRows(read);
    // The rows are moved and not copied: the data set they came from is closed afterwards.
    QVERIFY(!read.Active());
    // One Reset for the whole exchange, so an attached view is rebuilt once.
    QCOMPARE(resets.count(), 1);
    QCOMPARE(shown.RecordCount(), 2);
    QCOMPARE(shown.SQL, QStringLiteral("SELECT f_state FROM K ORDER BY f_state DESC"));
    // The cursor stands on the first row after the hand-over, which is 'b'.
    shown.Edit();
    shown.SetFieldValue(QStringLiteral("f_state"), QStringLiteral("c"));
    shown.Post();
    shown.MoveTo(1);
    shown.Delete();
    QCOMPARE(db->Scalar(QStringLiteral("SELECT group_concat(f_state) FROM K")).toString(), QStringLiteral("c"));
  }

  // Rows read unsorted and put in order afterwards (as the client list reads
  // a large result) stand as ORDER BY would put them: nulls, numbers, texts
  // by their bytes, blobs, each key up or down; an edit then changes the row
  // it shows, found by the rowid that went with it.
  void sortedRowsKeepTheirOwnRows() {
    // Column a has no type, so SQLite keeps each value in the storage class it was given: '10'
    // stays a text beside the number 2.
    db->Exec(QStringLiteral("CREATE TABLE M (a, b TEXT)"));
    db->Exec(QStringLiteral("INSERT INTO M VALUES (NULL, 'x'), (2, 'b'), (1.5, 'c'), ('10', 'd'), ('9', 'e'), "
                            "(X'00', 'f'), (2, 'a'), ('Б', 'g'), ('а', 'h'), (2.5, 'i')"));
    TDataSet d(db.get());
    d.SQL = QStringLiteral("SELECT a, b FROM M");
    d.Open();
    QSignalSpy resets(&d, &TDataSet::Reset);
    // The flag means descending, and "A" finds column a whatever its case. Descending gives the
    // blob, the texts, the numbers and then the null; the two rows with 2 are ordered by b going
    // up.
    d.SortRows({{QStringLiteral("A"), true}, {QStringLiteral("b"), false}});
    QCOMPARE(resets.count(), 1);
    QStringList order;
    for (int r = 0; r < d.RecordCount(); ++r) order << d.RawAt(r, 1).toString();
    // Among the texts 'а' comes before 'Б' and '9' before '10', since bytes are compared from the
    // left and not as letters or numbers.
    QCOMPARE(order.join(QLatin1Char(',')), QStringLiteral("f,h,g,e,d,i,a,b,c,x"));
    QCOMPARE(d.RecNo(), 1);
    d.Edit();
    d.SetFieldValue(QStringLiteral("b"), QStringLiteral("blob"));
    d.Post();
    // Index 6 in the sorted set is the row (2, 'a'), the seventh one inserted. Only its rowid can
    // lead the delete to it.
    d.MoveTo(6);
    d.Delete();
    QCOMPARE(db->Scalar(QStringLiteral("SELECT group_concat(b) FROM (SELECT b FROM M ORDER BY rowid)")).toString(),
             QStringLiteral("x,b,c,d,e,blob,g,h,i"));
    QVERIFY_THROWS_EXCEPTION(TDbError, d.SortRows({{QStringLiteral("missing"), false}}));
  }

  // This process and the helper each add 200 rows to one file at the same time. A writer that
  // finds the file busy has to wait and go on, so any lost row or reported error fails the test.
  void twoProcessesWriteOneFile() {
    TestTree tree;
    auto c = tree.Connect();
    const QString writer = QCoreApplication::applicationDirPath() + QStringLiteral("/dbwriter");
    QVERIFY2(QFile::exists(writer), qPrintable(writer));
    QProcess second;
    second.start(writer, {tree.DatabasePath(), QStringLiteral("200")});
    // Waits until the helper has started, so that the two can overlap.
    QVERIFY(second.waitForStarted());
    TSmartQuery q(c.get());
    for (int i = 0; i < 200; ++i) {
      // A transaction for each row gives up the write lock 200 times and lets the other process in
      // between.
      TTransaction t(*c);
      q.ExecSQLWithParams(QStringLiteral("INSERT INTO HistoryJournal (f_type, f_Text) VALUES ('first', @0)"), {i});
      t.Commit();
    }
    QVERIFY(second.waitForFinished(60000));
    QCOMPARE(second.exitCode(), 0);
    q.Open(QStringLiteral("SELECT f_type, count(*) AS n FROM HistoryJournal GROUP BY f_type ORDER BY f_type"));
    // Two groups: 'first' from here and the helper's own. Each must have its full 200.
    QCOMPARE(q.RecordCount(), 2);
    while (q.Next()) QCOMPARE(q.GetValue(QStringLiteral("n")).toInt(), 200);
  }

  // The helper keeps a write open in another process while this one tries to write and then to
  // read.
  void lockedDatabaseIsReportedInRussian() {
    TestTree tree;
    QProcess holder;
    holder.start(QCoreApplication::applicationDirPath() + QStringLiteral("/dbwriter"),
                 {tree.DatabasePath(), QStringLiteral("1"), QStringLiteral("hold")});
    // The helper's first output is the sign that it holds the lock; trying earlier could succeed
    // by chance.
    QVERIFY(holder.waitForReadyRead(30000));
    auto c = tree.Connect();
    // A short wait, so the refusal comes after about 200 ms. It has to be set before the write is
    // tried.
    c->BusyTimeoutMs = 200;
    c->Open();
    try {
      c->Exec(QStringLiteral("INSERT INTO HistoryJournal (f_type) VALUES ('blocked')"));
      QFAIL("no error");
    } catch (const TDbError& e) {
      QVERIFY2(e.Message.contains(QStringLiteral("занята")), qPrintable(e.Message));
    }
    // Reading still works while the other side writes.
    TSmartQuery q(c.get());
    q.Open(QStringLiteral("SELECT * FROM Reg"));
    QCOMPARE(q.RecordCount(), 1);
    // End of input is the helper's signal to let go and finish.
    holder.closeWriteChannel();
    QVERIFY(holder.waitForFinished(30000));
  }
};

ORVANTA_TEST_GUILESS_MAIN(TestSmartQuery);

}  // namespace tst_smartquery
#include "tst_smartquery.moc"
