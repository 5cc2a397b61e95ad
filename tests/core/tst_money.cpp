// Money on whole ten-thousandths: the shown text, the words of the kopecks,
// the bound, the texts a number field passes, discounts.
#include <QtTest>
#include <cmath>
#include <limits>

#include "AmountWords.h"
#include "Money.h"
#include "SaleStore.h"
#include "TUtility.h"
#include "TestRegistry.h"

namespace tst_money {

// Checks money kept as whole ten-thousandths of a rouble, through TMoney, the Money helpers and
// the callers that turn amounts into text or words. Qt Test runs a slot once for each row of the
// slot with the same name plus _data, so the rows hold the rules and the slots only route values
// through the calls. Amounts enter as doubles or typed text, become integer units, and leave as
// kopecks, text or words. Values at or past the bound must raise TMoneyError instead of becoming
// units. The slots share no state and can run in any order.
class TestMoney : public QObject {
  Q_OBJECT
private slots:
  // Every text of one amount: the shown total rounds halves away from zero,
  // the words round the kopecks halves to the even neighbour.
  void textsOfOneAmount_data() {
    // Values in a row are streamed in the order of these addColumn calls, and QFETCH later finds
    // them by column name with exactly the declared type. A column added in the middle therefore
    // means changing every row below.
    QTest::addColumn<double>("amount");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("summText");
    QTest::addColumn<QString>("currencyWords");
    QTest::addColumn<QString>("bareWords");
    QTest::newRow("24.075") << 24.075 << "24.08" << "двадцать четыре  руб. восемь  коп."
                            << "двадцать четыре руб. 8 коп." << "двадцать четыре восемь ";
    QTest::newRow("2.675") << 2.675 << "2.68" << "два  руб. шестьдесят восемь  коп." << "два руб. 68 коп."
                           << "два шестьдесят восемь ";
    QTest::newRow("1.015") << 1.015 << "1.02" << "один  руб. два  коп." << "один руб. 2 коп." << "один два ";
    // Here the two roundings part: 12.5 kopecks become 13 in the shown total but 12, the even
    // neighbour, in words. With no whole roubles, currencyWords keeps its leading space before
    // "руб.", while summText has none.
    QTest::newRow("0.125") << 0.125 << "0.13" << " руб. двенадцать  коп." << "руб. 12 коп." << "двенадцать ";
    // Half a kopeck again: shown as 1 kopeck, but the words go to 0, the even side.
    QTest::newRow("100.005") << 100.005 << "100.01" << "сто  руб.  00  коп." << "сто руб. 0 коп." << "сто ";
    // 99.5 kopecks round to 100 both ways, so the carry must reach the roubles: one rouble and 00
    // kopecks, not zero roubles and 100 kopecks.
    QTest::newRow("0.995") << 0.995 << "1.00" << "один  руб.  00  коп." << "один руб. 0 коп." << "один ";
    QTest::newRow("1234.5") << 1234.5 << "1234.50" << "одна тысяча двести тридцать четыре  руб. пятьдесят  коп."
                            << "одна тысяча двести тридцать четыре руб. 50 коп."
                            << "одна тысяча двести тридцать четыре пятьдесят ";
    QTest::newRow("1234") << 1234.0 << "1234.00" << "одна тысяча двести тридцать четыре  руб.  00  коп."
                          << "одна тысяча двести тридцать четыре руб. 0 коп." << "одна тысяча двести тридцать четыре ";
    // Zero has no word in any of the texts, so the bare words come out as an empty string.
    QTest::newRow("0") << 0.0 << "0.00" << " руб.  00  коп." << "руб. 0 коп." << "";
    // The amount is inside the bound, yet its rounded text is the bound itself. Rounding for
    // display must not be refused as a new amount would be.
    QTest::newRow("the bound less a ten-thousandth")
        << 99999999999.9999 << "100000000000.00" << "сто миллиардов  руб.  00  коп."
        << "сто миллиардов руб. 0 коп." << "сто миллиардов ";
    QTest::newRow("99 999 999 999.99") << 99999999999.99 << "99999999999.99"
        << "девяносто девять миллиардов девятьсот девяносто девять миллионов девятьсот девяносто девять тысяч "
           "девятьсот девяносто девять  руб. девяносто девять  коп."
        << "девяносто девять миллиардов девятьсот девяносто девять миллионов девятьсот девяносто девять тысяч "
           "девятьсот девяносто девять руб. 99 коп."
        << "девяносто девять миллиардов девятьсот девяносто девять миллионов девятьсот девяносто девять тысяч "
           "девятьсот девяносто девять девяносто девять ";
  }
  void textsOfOneAmount() {
    QFETCH(double, amount);
    QFETCH(QString, shown);
    QFETCH(QString, summText);
    QFETCH(QString, currencyWords);
    QFETCH(QString, bareWords);
    // The first two calls must agree on the shown total; the three after them produce wordings
    // that differ in spacing, in "руб." and "коп.", and in whether kopecks are digits or words.
    QCOMPARE(TMoney::FromDouble(amount).Text2(), shown);
    QCOMPARE(SaleStore::SummToGrid(amount), shown);
    QCOMPARE(SaleStore::SummText(amount), summText);
    QCOMPARE(TUtility::MoneyToWords(amount), currencyWords);
    QCOMPARE(AmountWords::AmountToWords(amount), bareWords);
  }

  void negativeAmounts_data() {
    QTest::addColumn<double>("amount");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("decimal");
    QTest::newRow("-2.675") << -2.675 << "-2.68" << "-2.675";
    // An amount that rounds to nothing loses its minus in the two-decimal text, while the decimal
    // text keeps both sign and digits.
    QTest::newRow("-0.004") << -0.004 << "0.00" << "-0.004";
    // Half a ten-thousandth also goes away from zero below zero: -100.00005 becomes -100.0001, of
    // which two decimals show only -100.00.
    QTest::newRow("-100.00005") << -100.00005 << "-100.00" << "-100.0001";
  }
  void negativeAmounts() {
    QFETCH(double, amount);
    QFETCH(QString, shown);
    QFETCH(QString, decimal);
    QCOMPARE(TMoney::FromDouble(amount).Text2(), shown);
    QCOMPARE(TMoney::FromDouble(amount).Decimal(), decimal);
  }

  // A double is read as the decimal it was written as.
  void fourDecimals_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<qint64>("units");
    QTest::addColumn<double>("stored");
    QTest::newRow("24.075") << 24.075 << qint64(240750) << 24.075;
    // 10000.5 units go up to 10001. The nearest double need not be exactly 1.00005, so the
    // expected result follows the written decimal and not the binary remainder.
    QTest::newRow("1.00005 rounds away from zero") << 1.00005 << qint64(10001) << 1.0001;
    // The sum is a little over 0.3 in binary; reading it as units drops that excess and gives
    // exactly 3000.
    QTest::newRow("0.1 + 0.2") << (0.1 + 0.2) << qint64(3000) << 0.3;
    QTest::newRow("tiny") << 1e-9 << qint64(0) << 0.0;
    QTest::newRow("bound") << 99999999999.9999 << qint64(999999999999999) << 99999999999.9999;
  }
  void fourDecimals() {
    QFETCH(double, value);
    QFETCH(qint64, units);
    QFETCH(double, stored);
    // The integer comparison is the strict one. QCOMPARE on doubles allows a small relative
    // difference, so the stored value alone would say little near the bound.
    QCOMPARE(TMoney::FromDouble(value).Units(), units);
    QCOMPARE(SaleStore::RoundMoney(value), stored);
  }

  void refused_data() {
    QTest::addColumn<double>("value");
    QTest::newRow("inf") << std::numeric_limits<double>::infinity();
    QTest::newRow("-inf") << -std::numeric_limits<double>::infinity();
    QTest::newRow("nan") << std::numeric_limits<double>::quiet_NaN();
    QTest::newRow("1e308") << 1e308;
    QTest::newRow("99999999999999.999") << 99999999999999.999;
    // The bound itself is outside the range on both sides; the largest amount let in is one
    // ten-thousandth less.
    QTest::newRow("10^11") << 1e11;
    QTest::newRow("-10^11") << -1e11;
  }
  void refused() {
    QFETCH(double, value);
    // Check reports a refusal as text, whereas FromDouble and Require throw. All three have to
    // refuse the same values.
    QVERIFY(Money::Check(value).startsWith(QStringLiteral("Недопустимая сумма")));
    QVERIFY_THROWS_EXCEPTION(TMoneyError, TMoney::FromDouble(value));
    QVERIFY_THROWS_EXCEPTION(TMoneyError, Money::Require(value));
  }

  // A refused amount is named as amounts are written, not as a binary double.
  void refusalNamesTheAmount_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    const QString rule = QStringLiteral("\": сумма должна быть числом меньше 100 000 000 000 по модулю.");
    // The double product must be named as 123 456 789 000.00, with grouped digits and two
    // decimals. The text in rule begins with the quote that closes the amount.
    QTest::newRow("price x quantity") << 1234567.89 * 100000 << "Недопустимая сумма \"123 456 789 000.00" + rule;
    QTest::newRow("10^11") << 1e11 << "Недопустимая сумма \"100 000 000 000.00" + rule;
    QTest::newRow("-10^11") << -1e11 << "Недопустимая сумма \"-100 000 000 000.00" + rule;
    // So large a value is named with an exponent, since grouped digits would run to more than
    // three hundred.
    QTest::newRow("1e308") << 1e308 << "Недопустимая сумма \"1e+308" + rule;
  }
  void refusalNamesTheAmount() {
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(Money::Check(value), text);
  }

  void fieldTexts_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<qint64>("units");
    QTest::newRow("empty") << "" << true << qint64(0);
    // A field checks its text at each keystroke, so a lone sign or point has to pass or the user
    // could never type "-5" or ".5".
    QTest::newRow("minus while typing") << "-" << true << qint64(0);
    QTest::newRow("point while typing") << "." << true << qint64(0);
    // The space is skipped and the comma read as a decimal point: 1234.5 × 10000 = 12345000 units.
    QTest::newRow("grouped with comma") << "1 234,5" << true << qint64(12345000);
    QTest::newRow("fifth decimal rounds") << "0.00005" << true << qint64(1);
    QTest::newRow("eleven digits") << "99999999999.9999" << true << qint64(999999999999999);
    // One digit more than the row above is exactly the bound, hence refused.
    QTest::newRow("twelve digits") << "100000000000" << false << qint64(0);
    QTest::newRow("many digits") << "99999999999999.999" << false << qint64(0);
    QTest::newRow("letters") << "12abc" << false << qint64(0);
    QTest::newRow("exponent") << "1e308" << false << qint64(0);
    QTest::newRow("nan") << "nan" << false << qint64(0);
  }
  void fieldTexts() {
    QFETCH(QString, text);
    QFETCH(bool, accepted);
    QFETCH(qint64, units);
    // CheckText returns the reason for a refusal, so an empty string means accepted.
    QCOMPARE(Money::CheckText(text).isEmpty(), accepted);
    // The unfinished "-" and "." are left out of the conversion, so their units column is not
    // compared. Empty text does convert, to 0.
    if (accepted && text != QLatin1String("-") && text != QLatin1String("."))
      QCOMPARE(TMoney::FromText(text).Units(), units);
    if (!accepted) QVERIFY_THROWS_EXCEPTION(TMoneyError, TMoney::FromText(text));
  }

  void lessPercent_data() {
    QTest::addColumn<double>("amount");
    QTest::addColumn<double>("percent");
    QTest::addColumn<QString>("result");
    QTest::newRow("26.75 less 10 %") << 26.75 << 10.0 << "24.075";
    QTest::newRow("100 less 2.5 %") << 100.0 << 2.5 << "97.5";
    // Half of 0.0001 is 0.00005, which rounds back up to one ten-thousandth, so the discount
    // leaves the amount unchanged.
    QTest::newRow("half a ten-thousandth away from zero") << 0.0001 << 50.0 << "0.0001";
    QTest::newRow("0.0003 less 50 %") << 0.0003 << 50.0 << "0.0002";
    QTest::newRow("less 100 %") << 12.34 << 100.0 << "0";
    // 1 × 0.666667 is rounded to four decimals, giving 0.6667.
    QTest::newRow("1 less 33.3333 %") << 1.0 << 33.3333 << "0.6667";
  }
  void lessPercent() {
    QFETCH(double, amount);
    QFETCH(double, percent);
    QFETCH(QString, result);
    QCOMPARE(TMoney::FromDouble(amount).LessPercent(percent).Decimal(), result);
  }

  // An amount a customer owes or pays, in whole kopecks, and its text.
  void kopecksAndText_data() {
    QTest::addColumn<double>("amount");
    QTest::addColumn<double>("kopecks");
    QTest::addColumn<QString>("text");
    QTest::newRow("24.075") << 24.075 << 24.08 << "24.08";
    // 2.5 × 10.33 is 25.825, so the half kopeck goes up to 25.83 whatever the binary product
    // holds.
    QTest::newRow("2.5 × 10.33") << 2.5 * 10.33 << 25.83 << "25.83";
    QTest::newRow("100.005") << 100.005 << 100.01 << "100.01";
    QTest::newRow("-2.675") << -2.675 << -2.68 << "-2.68";
    QTest::newRow("0") << 0.0 << 0.0 << "0.00";
    QTest::newRow("1234567.5") << 1234567.5 << 1234567.5 << "1234567.50";
  }
  void kopecksAndText() {
    QFETCH(double, amount);
    // QTEST compares with the named column of the current row, so no QFETCH is needed for the
    // expected value.
    QTEST(Money::Kopecks(amount), "kopecks");
    QTEST(Money::Text(amount), "text");
  }

  void sumsStayInTheBound() {
    // Adding one unit makes 10^15, far from overflowing qint64. The exception therefore comes from
    // the money bound, which sums must obey just as conversions do.
    const TMoney top = TMoney::FromUnits(TMoney::kMaxUnits);
    QVERIFY_THROWS_EXCEPTION(TMoneyError, top + TMoney::FromUnits(1));
    QCOMPARE((top - TMoney::FromUnits(1)).Units(), qint64(999999999999998));
  }
};

// The class is defined in a .cpp file with Q_OBJECT, so the generated tst_money.moc has to be
// included after the full class definition, as the last line does.
ORVANTA_TEST_MAIN(TestMoney);

}  // namespace tst_money
#include "tst_money.moc"
