// Helper routines: words for numbers and money, templates, text helpers,
// the standard questions through the prompter, data-set helpers, file copy.
#include <QTemporaryDir>
#include <QtTest>

#include "ApiKey.h"
#include "Errors.h"
#include "Guarded.h"
#include "ScriptedPrompter.h"
#include "TConnection.h"
#include "TDataSet.h"
#include "TUtility.h"
#include "TestRegistry.h"

namespace tst_utility {

// Pins down the exact results of the helper routines, chiefly those of TUtility, with the expected
// texts written out in full. Number, money and template routines run from data tables; questions
// and errors are caught by a ScriptedPrompter instead of a real box; data-set, key and file tests
// work in a temporary directory of their own. The class has no fields, so the tests do not depend
// on one another's order. The key test alone touches something shared by the whole process, the
// environment, and clears it when done.
class TestUtility : public QObject {
  Q_OBJECT
private slots:
  void numberToWords_data() {
    QTest::addColumn<int>("n");
    QTest::addColumn<bool>("masculine");
    QTest::addColumn<QString>("words");
    // Zero gives no word at all, and every other result ends in a blank, so a following word can
    // be joined on directly.
    QTest::newRow("0") << 0 << true << "";
    QTest::newRow("10") << 10 << true << "десять ";
    QTest::newRow("100") << 100 << true << "сто ";
    QTest::newRow("512") << 512 << true << "пятьсот двенадцать ";
    // Gender matters for a final 1 or 2: «одна», «две» against «один», «два». Thousands need the
    // feminine, as the 21 000 row of the money table shows.
    QTest::newRow("21 f") << 21 << false << "двадцать одна ";
    QTest::newRow("2 f") << 2 << false << "две ";
    QTest::newRow("2 m") << 2 << true << "два ";
    QTest::newRow("19") << 19 << true << "девятнадцать ";
    QTest::newRow("999") << 999 << true << "девятьсот девяносто девять ";
    QTest::newRow("40") << 40 << true << "сорок ";
    QTest::newRow("301") << 301 << true << "триста один ";
  }
  void numberToWords() {
    QFETCH(int, n);
    QFETCH(bool, masculine);
    QFETCH(QString, words);
    QCOMPARE(TUtility::NumberToWords(n, masculine), words);
  }

  void moneyToWords_data() {
    QTest::addColumn<double>("amount");
    QTest::addColumn<QString>("words");
    // With no whole roubles the amount starts at «руб.», without «ноль». Kopecks stay in digits
    // and get no leading zero: 2001.05 ends in "5 коп.".
    QTest::newRow("0") << 0.0 << "руб. 0 коп.";
    QTest::newRow("0.5") << 0.5 << "руб. 50 коп.";
    // The amount falls into groups of three, 1 | 234 | 567, and each group's noun takes its own
    // ending.
    QTest::newRow("1 234 567.89") << 1234567.89
                                  << "один миллион двести тридцать четыре тысячи пятьсот шестьдесят семь руб. 89 коп.";
    QTest::newRow("2 001.05") << 2001.05 << "две тысячи один руб. 5 коп.";
    // 11 ends in 1 but takes «тысяч», while 21 takes «тысяча»: the teens have to be tested before
    // the last digit.
    QTest::newRow("11 000") << 11000.0 << "одиннадцать тысяч руб. 0 коп.";
    QTest::newRow("21 000") << 21000.0 << "двадцать одна тысяча руб. 0 коп.";
    QTest::newRow("3 000 000") << 3000000.0 << "три миллиона руб. 0 коп.";
    QTest::newRow("5 000 000 000") << 5e9 << "пять миллиардов руб. 0 коп.";
    QTest::newRow("1 000 000 000") << 1e9 << "один миллиард руб. 0 коп.";
    QTest::newRow("12 000 000") << 12e6 << "двенадцать миллионов руб. 0 коп.";
    // 1.996 is 199.6 kopecks, rounded to 200, that is two roubles and 0 kopecks. Rounding the
    // kopecks apart from the roubles would give "один руб. 100 коп.".
    QTest::newRow("kopecks round up into roubles") << 1.996 << "два руб. 0 коп.";
    // In binary this sum is slightly more than 0.3; the surplus must not show.
    QTest::newRow("0.1 + 0.2") << (0.1 + 0.2) << "руб. 30 коп.";
    QTest::newRow("negative") << -5.0 << "минус пять руб. 0 коп.";
    // Words stop below 10^12; from there on the roubles are written in digits, with the sign still
    // as «минус».
    QTest::newRow("digits from 10^12") << 1e12 << "1000000000000 руб. 0 коп.";
    QTest::newRow("digits at 10^15") << 1e15 << "1000000000000000 руб. 0 коп.";
    // 10^20 does not fit a 64-bit integer, so the digits cannot be made by way of one.
    QTest::newRow("digits far beyond") << -1e20 << "минус 100000000000000000000 руб. 0 коп.";
  }
  void moneyToWords() {
    QFETCH(double, amount);
    QFETCH(QString, words);
    QCOMPARE(TUtility::MoneyToWords(amount), words);
  }

  void formatTemplate_data() {
    QTest::addColumn<QString>("tmpl");
    QTest::addColumn<QString>("result");
    QTest::newRow("placeholder") << "SELECT * FROM ProductTypes WHERE f_Parent = @0"
                                 << "SELECT * FROM ProductTypes WHERE f_Parent = 12";
    QTest::newRow("unknown marker vanishes") << "a@5b" << "ab";
    QTest::newRow("trailing at") << "ab@" << "ab";
    // Markers may come in any order and repeat. @4 does have an argument, but a null one, which
    // prints as empty text, so the last dash stays.
    QTest::newRow("order and repeat") << "@1-@0-@1-@4" << "x-12-x-";
  }
  void formatTemplate() {
    QFETCH(QString, tmpl);
    QFETCH(QString, result);
    // There are five arguments, @0 to @4: 12, "x" and three nulls. @5 in the table is therefore
    // the first number with nothing behind it.
    QCOMPARE(TUtility::FormatTemplate(tmpl, 12, QStringLiteral("x"), QVariant(), QVariant(), QVariant()), result);
  }

  void textHelpers() {
    // SqlText changes the text, an apostrophe becoming a double quote; VarToText below leaves the
    // same name as it is.
    QCOMPARE(TUtility::SqlText(QStringLiteral("O'Neil")), QStringLiteral("O\"Neil"));
    QCOMPARE(TUtility::SqlText(QVariant()), QString());
    QCOMPARE(TUtility::VarToText(QVariant()), QString());
    QCOMPARE(TUtility::VarToText(QStringLiteral("O'Neil")), QStringLiteral("O'Neil"));
    QCOMPARE(TUtility::VarToText(QDate(2024, 3, 5)), QStringLiteral("05.03.2024"));
    QCOMPARE(TUtility::VarToText(2.5), QStringLiteral("2.5"));
    QCOMPARE(TUtility::ReplaceChar(QStringLiteral("01.02.2024"), QStringLiteral("."), QStringLiteral("/")),
             QStringLiteral("01/02/2024"));
    QCOMPARE(TUtility::FormatTemplate1(QStringLiteral("[@0]"), QVariant()), QStringLiteral("[]"));
    QCOMPARE(TUtility::IntToStr(-42), QStringLiteral("-42"));
    QCOMPARE(TUtility::StrToInt(QStringLiteral("17")), 17);
    // The whole text must be a number: "17a" throws rather than giving 17.
    QVERIFY_THROWS_EXCEPTION(TConvertError, TUtility::StrToInt(QStringLiteral("17a")));
    QCOMPARE(TUtility::IIF(true, 1, QStringLiteral("b")).toInt(), 1);
    QCOMPARE(TUtility::IIF(false, 1, QStringLiteral("b")).toString(), QStringLiteral("b"));
  }

  void monthShortName() {
    const QStringList expected{"Янв", "Фев", "Мар", "Апр", "Май", "Июнь", "Июль", "Авг", "Сен", "Окт", "Ноя", "Дек"};
    for (int m = 1; m <= 12; ++m) QCOMPARE(TUtility::MonthShortName(m), expected[m - 1]);
    // 0 and 13 lie just outside the valid months and give empty text, not an error.
    QCOMPARE(TUtility::MonthShortName(0), QString());
    QCOMPARE(TUtility::MonthShortName(13), QString());
  }

  void questionsGoThroughThePrompter() {
    // The prompter is not handed to any call below; while it exists, it receives the questions and
    // messages in place of a real box.
    ScriptedPrompter p;
    // One queued answer serves one question, so each Answer stands right before the call it is
    // meant for.
    p.Answer(true);
    QVERIFY(TUtility::AskYesNo(QStringLiteral("Удалить?"), QStringLiteral("не показывается")));
    QVERIFY(!TUtility::Ask(QStringLiteral("Ещё?")));  // nothing queued: No
    p.Answer(1);
    QCOMPARE(TUtility::AskYesNoCancel(QStringLiteral("Сохранить изменения?")), 1);
    QCOMPARE(TUtility::AskYesNoCancel(QStringLiteral("Закрыто")), 0);  // a closed box is Cancel
    p.Answer(true);
    QVERIFY(TUtility::AskOkCancel(QStringLiteral("Продолжить?")));
    TUtility::Info(QStringLiteral("Готово"), QStringLiteral("второй текст"));
    TUtility::Warning(QStringLiteral("Внимание"));
    // Only the first text of each call is recorded; the second arguments of AskYesNo and Info do
    // not turn up.
    QCOMPARE(p.Texts(), (QStringList{"Удалить?", "Ещё?", "Сохранить изменения?", "Закрыто", "Продолжить?", "Готово", "Внимание"}));
    // Five questions come first, so the two messages sit at places 5 and 6.
    QCOMPARE(p.shown[5].kind, QStringLiteral("info"));
    QCOMPARE(p.shown[6].kind, QStringLiteral("warning"));
    QCOMPARE(TPrompter::Caption(), QStringLiteral("Орванта"));
  }

  // A window's action: a user's error is shown, after the prefix; any other
  // error is not caught here.
  void guardedShowsUserErrors() {
    ScriptedPrompter p;
    int steps = 0;
    QVERIFY(Guarded([&] { ++steps; }));
    QVERIFY(!Guarded([&] {
      ++steps;
      throw TDbError(QStringLiteral("Ошибка выполнения запроса."), QStringLiteral("SELECT 1"));
    }, QStringLiteral("Не удалось сохранить: ")));
    // The count of 2 proves that the second action ran up to its throw.
    QCOMPARE(steps, 2);
    // The statement given to TDbError, "SELECT 1", stays out of what the user sees.
    QCOMPARE(p.Texts(), QStringList{QStringLiteral("Не удалось сохранить: Ошибка выполнения запроса.")});
    QCOMPARE(p.shown[0].kind, QStringLiteral("error"));
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, Guarded([] { throw std::runtime_error("не для пользователя"); }));
  }

  void dataSetHelpers() {
    QTemporaryDir dir;
    TConnection c(dir.filePath(QStringLiteral("u.ovdb")));
    c.Open(true);
    TDataSet q(&c);
    TUtility::ExecQuery(q, QStringLiteral("CREATE TABLE T (f_Id INTEGER PRIMARY KEY AUTOINCREMENT, f_Name TEXT, f_D DATETIME)"));
    // Row 2 is null in both fields, for the check of empty text; row 3 is the one changed and
    // later deleted.
    TUtility::ExecQuery(q, QStringLiteral("INSERT INTO T (f_Name, f_D) VALUES ('a', '2024-01-02 00:00:00'), (NULL, NULL), ('c', NULL)"));
    TUtility::OpenQuery(q, QStringLiteral("SELECT * FROM T ORDER BY f_Id"));
    QVERIFY(TUtility::HasRecords(&q));
    QCOMPARE(TUtility::FieldText(q, QStringLiteral("f_D")), QStringLiteral("02.01.2024"));
    q.Next();
    QCOMPARE(TUtility::FieldText(q, QStringLiteral("f_Name")), QString());  // null is empty text here
    q.Next();
    // Reopen keeps the row, and shows what changed meanwhile.
    c.Exec(QStringLiteral("UPDATE T SET f_Name = 'cc' WHERE f_Id = 3"));
    c.Exec(QStringLiteral("DELETE FROM T WHERE f_Id = 1"));
    TUtility::Reopen(&q);
    // Rows 2 and 3 are left. The cursor stood at place 3 and now stands at place 2, so Reopen
    // finds the row itself and does not go back to its number.
    QCOMPARE(q.RecordCount(), 2);
    QCOMPARE(TUtility::FieldText(q, QStringLiteral("f_Name")), QStringLiteral("cc"));
    // A vanished row leaves the data set on its first row; a broken statement is swallowed.
    c.Exec(QStringLiteral("DELETE FROM T WHERE f_Id = 3"));
    TUtility::Reopen(&q);
    QCOMPARE(q.RecNo(), 1);
    q.SQL = QStringLiteral("SELECT * FROM Missing");
    TUtility::Reopen(&q);
    // A data set that was never opened can be passed to Reopen too, and still has no records
    // afterwards.
    TDataSet closed(&c);
    TUtility::Reopen(&closed);
    QVERIFY(!TUtility::HasRecords(&closed));
    QVERIFY(!TUtility::HasRecords(nullptr));
    // OpenQuery, unlike Reopen, reports a broken statement to its caller.
    QVERIFY_THROWS_EXCEPTION(TDbError, TUtility::OpenQuery(q, QStringLiteral("SELECT * FROM Missing")));
  }

  void serviceKeyIsKeptForItsOwnerOnly() {
    QTemporaryDir dir;
    // The cfg folder does not exist yet; storing the key has to create it.
    const QString file = dir.filePath(QStringLiteral("cfg/apidata.ini"));
    // The machine running the test may have a key of its own set, which would spoil the empty
    // case.
    qunsetenv("ORVANTA_DADATA_KEY");
    QCOMPARE(ApiKey::ReadDadataKey(file), QString());  // no key anywhere: nothing written
    QVERIFY(!QFile::exists(file));
    qputenv("ORVANTA_DADATA_KEY", "0123456789abcdef0123456789abcdef01234567");
    // This first read also copies the key from the environment into the file, which the checks
    // below rely on.
    QCOMPARE(ApiKey::ReadDadataKey(file), QStringLiteral("0123456789abcdef0123456789abcdef01234567"));
    QCOMPARE(QFile::permissions(file) & (QFileDevice::ReadOther | QFileDevice::ReadGroup), QFileDevice::Permissions());
    qputenv("ORVANTA_DADATA_KEY", "другой");
    QCOMPARE(ApiKey::ReadDadataKey(file), QStringLiteral("0123456789abcdef0123456789abcdef01234567"));  // the file wins
    qunsetenv("ORVANTA_DADATA_KEY");
  }

  void copyFileKeepsDate() {
    QTemporaryDir dir;
    const QString src = dir.filePath(QStringLiteral("src.bin"));
    const QString dst = dir.filePath(QStringLiteral("dst.bin"));
    QFile f(src);
    QVERIFY(f.open(QIODevice::WriteOnly));
    const QByteArray data(200000, 'z');
    f.write(data);
    f.close();
    // A date long past cannot be confused with the time of the copying itself.
    const QDateTime stamp(QDate(2020, 5, 6), QTime(7, 8, 9));
    // The date is set in a second opening, after the data is written and closed, because a later
    // write would replace it with the current time.
    QVERIFY(f.open(QIODevice::ReadWrite));
    QVERIFY(f.setFileTime(stamp, QFileDevice::FileModificationTime));
    f.close();
    QFile old(dst);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write(QByteArray(500000, 'x'));  // a longer target is emptied first
    old.close();
    TUtility::CopyFileKeepDate(src, dst);
    QFile back(dst);
    QVERIFY(back.open(QIODevice::ReadOnly));
    // The old target was 300000 bytes longer than the source; if it were not emptied, those bytes
    // would remain at the end.
    QCOMPARE(back.readAll(), data);
    QCOMPARE(QFileInfo(dst).lastModified(), stamp);
    QVERIFY_THROWS_EXCEPTION(TFileError, TUtility::CopyFileKeepDate(dir.filePath(QStringLiteral("none")), dst));
  }
};

ORVANTA_TEST_MAIN(TestUtility);

}  // namespace tst_utility
#include "tst_utility.moc"
