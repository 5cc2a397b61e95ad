// The SQL dialect on a real SQLite file: Cyrillic case folding in the
// collation and like(), and the Jet date functions.
#include <QTemporaryDir>
#include <QtTest>
#include <ctime>

#include "Seams.h"
#include "SqlDialect.h"
#include "TConnection.h"
#include "TestRegistry.h"

namespace tst_sqldialect {

// Runs SQL against a real database file and checks what the dialect adds to SQLite: a collation
// that ignores case in Cyrillic, LIKE, rounding to kopecks, and date parsing. Most checks pass an
// SQL expression through eval() and compare the returned QVariant. The comparison and LIKE tests
// also call SqlDialect directly, so the C++ functions and the SQL path must agree. A slot whose
// name ends in _data fills a table of cases, and Qt Test runs the slot of the same name once per
// row. One connection, opened in initTestCase(), serves the whole class, so a table created by one
// slot stays visible to later ones unless it is dropped.
class TestSqlDialect : public QObject {
  Q_OBJECT
  QTemporaryDir dir;
  // Declared after dir so that it is destroyed first: the connection goes away before the
  // temporary directory that holds its file is removed.
  std::unique_ptr<TConnection> db;

  // Puts SELECT in front of the text and returns the single value. The text may therefore carry
  // its own FROM clause, as the "sum of kopecks" row does. Bound values are numbered from @0 in
  // list order.
  QVariant eval(const QString& expr, const QVariantList& values = {}) {
    return db->Scalar(QStringLiteral("SELECT ") + expr, values);
  }

private slots:
  // Qt Test calls this once before the other slots, which rely on the open connection.
  void initTestCase() {
    db = std::make_unique<TConnection>(dir.filePath(QStringLiteral("d.ovdb")));
    db->Open(true);
    db->Exec(QStringLiteral("CREATE TABLE t (f_Id INTEGER PRIMARY KEY AUTOINCREMENT, f_Name TEXT COLLATE UNOCASE)"));
    // Nine rows but five names once case is ignored: москва three times, ёлки and apple twice
    // each, Берёза and Омск once.
    for (const char* n : {"москва", "Москва", "МОСКВА", "Ёлки", "ёлки", "Берёза", "apple", "Apple", "Омск"})
      db->Exec(QStringLiteral("INSERT INTO t (f_Name) VALUES (@0)"), {QString::fromUtf8(n)});
  }

  void collationFoldsCyrillic() {
    // The searched spelling matches none of the stored ones exactly, so a count of 3 can come only
    // from folding both sides.
    QCOMPARE(db->Scalar(QStringLiteral("SELECT count(*) FROM t WHERE f_Name = @0"), {QStringLiteral("мОсКвА")}).toInt(), 3);
    QCOMPARE(db->Scalar(QStringLiteral("SELECT count(DISTINCT f_Name) FROM t")).toInt(), 5);
    // Sorting ignores case (binary order would give "Б,В,а").
    db->Exec(QStringLiteral("CREATE TABLE o (v TEXT COLLATE UNOCASE)"));
    db->Exec(QStringLiteral("INSERT INTO o VALUES ('Б'), ('а'), ('В')"));
    // group_concat joins rows as they arrive, so the sorted inner query is what makes the
    // resulting text show the collation order.
    QCOMPARE(db->Scalar(QStringLiteral("SELECT group_concat(v, ',') FROM (SELECT v FROM o ORDER BY v)")).toString(),
             QStringLiteral("а,Б,В"));
    QVERIFY(SqlDialect::CompareNoCase(QStringLiteral("Ёж"), QStringLiteral("ёЖ")) == 0);
    QVERIFY(SqlDialect::CompareNoCase(QStringLiteral("а"), QStringLiteral("Б")) < 0);
    // "ё" stays its own letter but sorts right after "е", not after "я".
    db->Exec(QStringLiteral("CREATE TABLE yo (v TEXT COLLATE UNOCASE)"));
    // Еж comes before елово because the first letters fold to the same е and ж precedes л. By code
    // point ё (U+0451) would follow я (U+044F), which would put Ёлкино last.
    db->Exec(QStringLiteral("INSERT INTO yo VALUES ('Яблоново'), ('Ёлкино'), ('Жуково'), ('елово'), ('Еж')"));
    QCOMPARE(db->Scalar(QStringLiteral("SELECT group_concat(v, ',') FROM (SELECT v FROM yo ORDER BY v)")).toString(),
             QStringLiteral("Еж,елово,Ёлкино,Жуково,Яблоново"));
    // The column's collation applies to the comparison with the literal, so this shows that
    // sorting ё next to е does not make the two equal.
    QCOMPARE(db->Scalar(QStringLiteral("SELECT count(*) FROM yo WHERE v = 'Елкино'")).toInt(), 0);
    // The arguments to CompareFolded are already in lower case, unlike those given to
    // CompareNoCase above.
    QVERIFY(SqlDialect::CompareFolded(QStringLiteral("ёлкино"), QStringLiteral("яблоново")) < 0);
    QVERIFY(SqlDialect::CompareFolded(QStringLiteral("ёлкино"), QStringLiteral("ежи")) > 0);
    QVERIFY(SqlDialect::CompareFolded(QStringLiteral("ёлкино"), QStringLiteral("жук")) < 0);
    // A unique index over the collation refuses a value differing only in case.
    db->Exec(QStringLiteral("CREATE TABLE u (v TEXT COLLATE UNOCASE UNIQUE)"));
    db->Exec(QStringLiteral("INSERT INTO u VALUES ('Тверь')"));
    QVERIFY_THROWS_EXCEPTION(std::exception, db->Exec(QStringLiteral("INSERT INTO u VALUES ('тВЕРЬ')")));
  }

  // Texts with a long common start compare from the first character that
  // differs, also when only a later byte of that character differs.
  void collationAfterCommonStart_data() {
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<int>("sign");
    QTest::newRow("same") << "Товар 12" << "Товар 12" << 0;
    // In UTF-8 Ж is D0 96 and ж is D0 B6. The lead byte is shared, so a comparison that skips
    // equal bytes stops in the middle of a letter and has to step back to its start before
    // folding.
    QTest::newRow("case in the last byte") << "Товар Ж" << "товар ж" << 0;
    QTest::newRow("digits") << "Товар 12" << "Товар 57" << -1;
    QTest::newRow("second byte differs") << "Товар б" << "Товар А" << 1;
    // The raw bytes say the opposite: ё starts with D1 and Ж with D0. The expected order comes
    // from the letters, not from the bytes.
    QTest::newRow("yo after ye") << "Товар ё" << "Товар Ж" << -1;
    QTest::newRow("ye before yo") << "Товар е" << "Товар Ё" << -1;
    QTest::newRow("shorter first") << "Товар" << "товар 1" << -1;
    QTest::newRow("longer") << "Товар 10" << "Товар 1" << 1;
    QTest::newRow("empty") << "" << "а" << -1;
  }
  void collationAfterCommonStart() {
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(int, sign);
    // Reduces a result to -1, 0 or 1, because the test relies on its sign and not on its size.
    auto signOf = [](int v) { return v < 0 ? -1 : v > 0 ? 1 : 0; };
    QCOMPARE(signOf(SqlDialect::CompareNoCase(a, b)), sign);
    // Swapping the arguments must flip the sign, which sorting and indexes depend on. Equal rows
    // pass too, since -0 is 0.
    QCOMPARE(signOf(SqlDialect::CompareNoCase(b, a)), -sign);
  }

  void like_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<bool>("match");
    QTest::newRow("prefix, other case") << "Москва" << "мос%" << true;
    QTest::newRow("contains") << "ООО Ромашка" << "%ромаш%" << true;
    // The underscore stands for one character, not one byte: о takes two bytes in UTF-8.
    QTest::newRow("underscore") << "кот" << "К_Т" << true;
    QTest::newRow("no match") << "Омск" << "мос%" << false;
    QTest::newRow("latin") << "Apple" << "a%E" << true;
    QTest::newRow("ё is its own letter") << "ёж" << "еж" << false;
    // Without a percent sign the pattern has to cover the whole text, so the unmatched b makes
    // this fail.
    QTest::newRow("exact length") << "ab" << "a" << false;
    QTest::newRow("quote and percent in text") << "50% O'Neil" << "50%o'n%" << true;
    // The text has enough characters for the underscores, but it ends in ы while the pattern
    // demands a final ф. The next row adds that ending and matches.
    QTest::newRow("underscores between percents") << "ООО Фрукты" << "%_%_%_%_%_%_%ф" << false;
    QTest::newRow("underscores between percents, match") << "ООО Фрукты ф" << "%_%_%_%_%_%_%ф" << true;
    QTest::newRow("percent needs a later piece") << "abcabd" << "%ab%d" << true;
    // The a at index 0 is followed by another a, so the search for "ab" must go on and find it at
    // index 1, flush with the end of the text.
    QTest::newRow("last piece at the very end") << "aab" << "%ab" << true;
    // Backtracking on every "%" made these take minutes.
    QTest::newRow("many percents, long text, no match") << QString(2000, u'a') << "%a%a%a%b%" << false;
    QTest::newRow("many percents, long text, match") << QString(2000, u'a') + u'b' << "%a%a%a%b%" << true;
    QTest::newRow("many underscores and percents") << QString(3000, u'ф') << "%_%_%_%_%_%_%_%_%я" << false;
  }
  void like() {
    QFETCH(QString, text);
    QFETCH(QString, pattern);
    QFETCH(bool, match);
    QCOMPARE(eval(QStringLiteral("@0 LIKE @1"), {text, pattern}).toInt(), match ? 1 : 0);
    // The direct call takes the pattern first, the reverse of the operator's order. SQLite itself
    // turns X LIKE Y into like(Y, X).
    QCOMPARE(SqlDialect::Like(pattern, text), match);
  }

  // One statement over many rows: a bound pattern (run again with another
  // one), a pattern that differs row by row, an escape that changes.
  void likeOverRows() {
    db->Exec(QStringLiteral("CREATE TEMP TABLE lk (n INTEGER, t TEXT, p TEXT, e TEXT)"));
    // Rows 3 and 4 hold the same text but use different escape characters, and rows 4 and 5 share
    // pattern and escape but differ in text. Anything kept from one row to the next must therefore
    // be checked against both the pattern and the escape.
    db->Exec(QStringLiteral("INSERT INTO lk VALUES (1, 'Москва', 'мос%', '!'), (2, 'Омск', '%ск', '#'), "
                            "(3, '100%', '100!%', '!'), (4, '100%', '100#%', '#'), (5, '1000', '100#%', '#'), "
                            "(6, 'кот', 'К_Т', '!')"));
    const QString bound = QStringLiteral("SELECT group_concat(n) FROM (SELECT n FROM lk WHERE t LIKE @0 ORDER BY n)");
    QCOMPARE(db->Scalar(bound, {QStringLiteral("%с%")}).toString(), QStringLiteral("1,2"));
    // Here the percent sign is a wildcard, so "1000" in row 5 matches along with the two "100%"
    // rows.
    QCOMPARE(db->Scalar(bound, {QStringLiteral("100%")}).toString(), QStringLiteral("3,4,5"));
    QCOMPARE(db->Scalar(bound, {QStringLiteral("__с%")}).toString(), QStringLiteral("1,2"));
    // With no ESCAPE clause, ! and # are ordinary characters that the texts lack, so rows 3 to 5
    // drop out.
    QCOMPARE(db->Scalar(QStringLiteral("SELECT group_concat(n) FROM (SELECT n FROM lk WHERE t LIKE p ORDER BY n)"))
                 .toString(),
             QStringLiteral("1,2,6"));
    // Each row now brings its own escape, so rows 3 and 4 match a literal percent sign. Row 5
    // still fails, because "1000" ends in 0 where the pattern wants that sign.
    QCOMPARE(db->Scalar(QStringLiteral("SELECT group_concat(n) FROM (SELECT n FROM lk WHERE t LIKE p ESCAPE e "
                                       "ORDER BY n)"))
                 .toString(),
             QStringLiteral("1,2,3,4,6"));
    db->Exec(QStringLiteral("DROP TABLE lk"));
  }

  void likeEscapeAndNull() {
    QCOMPARE(eval(QStringLiteral("'100%' LIKE '100!%' ESCAPE '!'")).toInt(), 1);
    QCOMPARE(eval(QStringLiteral("'1000' LIKE '100!%' ESCAPE '!'")).toInt(), 0);
    // An SQL NULL arrives as an invalid QVariant, which tells it apart from a plain 0 for "no
    // match".
    QVERIFY(!eval(QStringLiteral("NULL LIKE 'a'")).isValid());
  }

  void upperLower() {
    // SQLite's built-in upper() folds only ASCII letters, so this result needs the dialect's own
    // version.
    QCOMPARE(eval(QStringLiteral("upper('привет, мир')")).toString(), QStringLiteral("ПРИВЕТ, МИР"));
    QCOMPARE(eval(QStringLiteral("lcase('ЁЛКА')")).toString(), QStringLiteral("ёлка"));
  }

  // Kopecks(): an amount in whole kopecks as the money texts show it; null
  // stays null, a text that is no number comes back as it is.
  void kopecks_data() {
    QTest::addColumn<QString>("expr");
    QTest::addColumn<QVariant>("result");
    QTest::newRow("24.075") << "Kopecks(24.075)" << QVariant(24.08);
    QTest::newRow("25.825") << "Kopecks(2.5 * 10.33)" << QVariant(25.83);
    // As a double 2.675 lies slightly below its decimal value, so rounding the binary value
    // directly would give 2.67. The half kopeck has to be judged on the decimal amount.
    QTest::newRow("2.675") << "Kopecks(2.675)" << QVariant(2.68);
    // Halves move away from zero, so the negative amount becomes -1.01 and not -1.00.
    QTest::newRow("-1.005") << "Kopecks(-1.005)" << QVariant(-1.01);
    QTest::newRow("text") << "Kopecks('100.005')" << QVariant(100.01);
    QTest::newRow("integer") << "Kopecks(400)" << QVariant(400.0);
    // Each amount is rounded before adding: 24.08 + 1.01 + 2.68 = 27.77. The unrounded sum is
    // 27.755, which would round to 27.76.
    QTest::newRow("sum of kopecks") << "total(Kopecks(v)) FROM (SELECT 24.075 AS v UNION ALL SELECT 1.005 UNION ALL "
                                       "SELECT 2.675)"
                                    << QVariant(27.77);
    QTest::newRow("empty text") << "Kopecks('')" << QVariant(QString());
    QTest::newRow("null") << "Kopecks(NULL) IS NULL" << QVariant(1);
    QTest::newRow("whole kopecks") << "Kopecks(24.08)" << QVariant(24.08);
    QTest::newRow("kopecks, large") << "Kopecks(9999999.99)" << QVariant(9999999.99);
    QTest::newRow("half kopeck, large") << "Kopecks(1234567.005)" << QVariant(1234567.01);
    QTest::newRow("beyond the quick path") << "Kopecks(123456789012.345)" << QVariant(123456789012.35);
    // Compared as text because -0.0 and 0.0 are equal as doubles, so a numeric comparison could
    // not show a leftover minus sign.
    QTest::newRow("negative zero") << "CAST(Kopecks(-0.0) AS TEXT)" << QVariant(QStringLiteral("0.0"));
  }
  void kopecks() {
    QFETCH(QString, expr);
    QFETCH(QVariant, result);
    const QVariant v = eval(expr);
    // The type of the expected value picks the comparison: doubles as numbers, the rest as text,
    // so that the integer 1 is compared as "1".
    if (result.typeId() == QMetaType::Double)
      QCOMPARE(v.toDouble(), result.toDouble());
    else
      QCOMPARE(v.toString(), result.toString());
  }

  void dates_data() {
    QTest::addColumn<QString>("expr");
    QTest::addColumn<QVariant>("expected");
    // The slash form puts the day first: 05/03 is 5 March, not 3 May.
    QTest::newRow("DateValue d/M/y") << "DateValue('05/03/2024')" << QVariant("2024-03-05 00:00:00");
    QTest::newRow("DateValue drops time") << "DateValue('2024-03-05 17:20:00')" << QVariant("2024-03-05 00:00:00");
    // A day that does not exist gives NULL. It does not roll over into March, as dateserial would.
    QTest::newRow("DateValue invalid") << "DateValue('31/02/2024')" << QVariant();
    QTest::newRow("CDate dotted") << "CDate('31.12.2023')" << QVariant("2023-12-31 00:00:00");
    QTest::newRow("CDate dotted with time") << "CDate('01.02.2023 9:05')" << QVariant("2023-02-01 09:05:00");
    QTest::newRow("CDate iso") << "CDate('2023-12-31 10:11:12')" << QVariant("2023-12-31 10:11:12");
    QTest::newRow("CDate garbage") << "CDate('завтра')" << QVariant();
    QTest::newRow("isDate yes") << "isDate('29.02.2024')" << QVariant(1);
    QTest::newRow("isDate leap no") << "isDate('29.02.2023')" << QVariant(0);
    QTest::newRow("isDate null") << "isDate(NULL)" << QVariant(0);
    QTest::newRow("dateserial plain") << "dateserial(2024, 2, 10)" << QVariant("2024-02-10 00:00:00");
    // dateserial carries parts that are out of range: month 13 of 2024 is January 2025, and in the
    // rows below day 0 of March is the last day of February and month 0 is December of the year
    // before.
    QTest::newRow("dateserial month 13") << "dateserial(2024, 13, 1)" << QVariant("2025-01-01 00:00:00");
    QTest::newRow("dateserial day 0") << "dateserial(2024, 3, 0)" << QVariant("2024-02-29 00:00:00");
    QTest::newRow("dateserial month 0") << "dateserial(2024, 0, 15)" << QVariant("2023-12-15 00:00:00");
    QTest::newRow("dateserial day 32") << "dateserial(2023, 12, 32)" << QVariant("2024-01-01 00:00:00");
    QTest::newRow("year iso") << "year('2021-07-04 00:00:00')" << QVariant(2021);
    QTest::newRow("month dotted") << "month('04.07.2021')" << QVariant(7);
    QTest::newRow("year null") << "year(NULL)" << QVariant();
    QTest::newRow("month iso day") << "month('2024-02-29')" << QVariant(2);
    QTest::newRow("day iso") << "day('2024-02-29 23:59:59')" << QVariant(29);
    // The year is readable in the text, yet the result is NULL: the whole date is validated before
    // a part is taken from it.
    QTest::newRow("year iso no such day") << "year('2023-02-29 00:00:00')" << QVariant();
    QTest::newRow("month iso no such time") << "month('2023-02-28 24:00:00')" << QVariant();
    QTest::newRow("year iso short time") << "year('2023-02-28 9:05')" << QVariant(2023);
    // Edges of the calendar and of the accepted forms.
    QTest::newRow("CDate leap day of 2000") << "CDate('29.02.2000')" << QVariant("2000-02-29 00:00:00");
    // A century year is a leap year only when 400 divides it, so 2000 has a 29 February and 1900
    // does not.
    QTest::newRow("isDate 1900 is no leap year") << "isDate('29.02.1900')" << QVariant(0);
    QTest::newRow("isDate iso 1900 no leap day") << "isDate('1900-02-29')" << QVariant(0);
    QTest::newRow("CDate last second of 9999") << "CDate('9999-12-31 23:59:59')" << QVariant("9999-12-31 23:59:59");
    QTest::newRow("CDate first day of year 1") << "CDate('0001-01-01')" << QVariant("0001-01-01 00:00:00");
    QTest::newRow("DateValue dotted month 13") << "DateValue('01.13.2024')" << QVariant();
    QTest::newRow("DateValue dotted day 00") << "DateValue('00.01.2024')" << QVariant();
    QTest::newRow("CDate iso hour 24") << "CDate('2024-01-01 24:00:00')" << QVariant();
    QTest::newRow("CDate iso minute 60") << "CDate('2024-01-01 10:60:00')" << QVariant();
    QTest::newRow("CDate T with fraction") << "CDate('2024-03-05T07:08:09.250')" << QVariant("2024-03-05 07:08:09");
    QTest::newRow("CDate one-digit day and month") << "CDate('5.3.2024')" << QVariant("2024-03-05 00:00:00");
    QTest::newRow("CDate blanks around") << "CDate(' 05.03.2024 ')" << QVariant("2024-03-05 00:00:00");
    // A time without a date falls on 1899-12-30, the zero day of Jet dates.
    QTest::newRow("CDate time alone") << "CDate('9:30')" << QVariant("1899-12-30 09:30:00");
    // This has the same length as the stored form, so length alone must not let the text through
    // unchanged: the T still has to become a space.
    QTest::newRow("CDate iso with T, 19 chars") << "CDate('2024-03-05T07:08:09')" << QVariant("2024-03-05 07:08:09");
    QTest::newRow("CDate cyrillic digits-like text") << "CDate('05.03.2О24')" << QVariant();
    QTest::newRow("isDate empty") << "isDate('')" << QVariant(0);
    QTest::newRow("day dotted") << "day('31.12.2023')" << QVariant(31);
    QTest::newRow("isDate then CDate of one value")
        << "IIF(NOT isDate('31.01.2024'), NULL, CDate('31.01.2024'))" << QVariant("2024-01-31 00:00:00");
    // isDate gives 0 and || joins it to the date text, hence the leading 0 in "02024". The
    // rejected first value must not affect the second.
    QTest::newRow("isDate no, then CDate of another value")
        << "isDate('32.01.2024') || CDate('30.01.2024')" << QVariant("02024-01-30 00:00:00");
  }
  void dates() {
    QFETCH(QString, expr);
    QFETCH(QVariant, expected);
    const QVariant got = eval(expr);
    // An invalid expected value stands for SQL NULL. Other results are compared as text, so the
    // numbers from year() or isDate() need no separate branch.
    if (!expected.isValid()) QVERIFY2(!got.isValid(), qPrintable(got.toString()));
    else QCOMPARE(got.toString(), expected.toString());
  }

  void periodConditionOnStoredDates() {
    db->Exec(QStringLiteral("CREATE TABLE s (f_Date DATETIME)"));
    for (const char* d : {"2024-01-31 00:00:00", "2024-02-01 00:00:00", "2024-02-29 23:59:00", "2024-03-01 00:00:00"})
      db->Exec(QStringLiteral("INSERT INTO s VALUES (@0)"), {QString::fromLatin1(d)});
    // The range includes its start and excludes its end, so 29 February 23:59 counts and 1 March
    // does not. Stored dates compare as text, which follows time order only because DateValue
    // returns the same fixed-width form.
    QCOMPARE(db->Scalar(QStringLiteral("SELECT count(*) FROM s WHERE f_Date >= DateValue('01/02/2024') "
                                       "AND f_Date < DateValue('01/03/2024')")).toInt(), 2);
  }

  // A stored date is its text in any time zone: a midnight that the local
  // zone skipped (Moscow moved its clocks at midnight of 1 April 1981) is
  // neither moved nor lost.
  void datesIgnoreTheLocalZone_data() {
    QTest::addColumn<QString>("expr");
    QTest::addColumn<QVariant>("expected");
    QTest::newRow("CDate dotted") << "CDate('01.04.1981')" << QVariant("1981-04-01 00:00:00");
    QTest::newRow("DateValue iso") << "DateValue('1981-04-01 00:30:00')" << QVariant("1981-04-01 00:00:00");
    // This local time did not exist in Moscow, so a conversion through local time could shift it.
    // The text must come back unchanged.
    QTest::newRow("CDate iso time in the gap") << "CDate('1981-04-01 00:30:00')" << QVariant("1981-04-01 00:30:00");
    QTest::newRow("isDate") << "isDate('01.04.1981')" << QVariant(1);
    QTest::newRow("day") << "day('01.04.1981')" << QVariant(1);
    QTest::newRow("dateserial") << "dateserial(1981, 4, 1)" << QVariant("1981-04-01 00:00:00");
  }
  void datesIgnoreTheLocalZone() {
    QFETCH(QString, expr);
    QFETCH(QVariant, expected);
    const QByteArray zone = qgetenv("TZ");
    // Remembered separately because qgetenv returns an empty array both for an unset variable and
    // for an empty one, and the two are restored differently.
    const bool hadZone = qEnvironmentVariableIsSet("TZ");
    qputenv("TZ", "Europe/Moscow");
    // Makes the C library read TZ again; changing the variable alone may leave the old zone in
    // use.
    tzset();
    const QVariant got = eval(expr);
    if (hadZone) qputenv("TZ", zone);
    else qunsetenv("TZ");
    tzset();
    // Checked only after the zone is restored: a failing QCOMPARE returns from the slot at once
    // and would leave Moscow time set for the tests that follow.
    QCOMPARE(got.toString(), expected.toString());
  }

  void localDateFollowsClock() {
    // A fixed time late in the day separates the two functions: date() must drop 23:30 and now()
    // must keep it.
    Seams::SetNow([] { return QDateTime(QDate(2026, 12, 17), QTime(23, 30)); });
    QCOMPARE(eval(QStringLiteral("date()")).toString(), QStringLiteral("2026-12-17 00:00:00"));
    QCOMPARE(eval(QStringLiteral("now()")).toString(), QStringLiteral("2026-12-17 23:30:00"));
    Seams::SetNow({});
    // SQLite's own date('now') keeps working.
    QVERIFY(!eval(QStringLiteral("date('now')")).toString().isEmpty());
  }
};

ORVANTA_TEST_GUILESS_MAIN(TestSqlDialect);

}  // namespace tst_sqldialect
#include "tst_sqldialect.moc"
