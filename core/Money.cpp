/*
 * Holds amounts as whole ten-thousandths in a 64-bit integer and converts them from and to doubles
 * and text. Input and arithmetic go through 128-bit intermediates and then checked, which refuses
 * what is out of range with TMoneyError. The functions in namespace Money wrap this for callers
 * that hold plain doubles or typed text, some of them turning the exception into a message or a
 * fallback value.
 */
#include "Money.h"

#include <QRegularExpression>
#include <cmath>

#include "DecimalRound.h"

namespace {

using Wide = __int128;

// Exact for n up to 38, the limit of __int128; LessPercent passes 0 to 20.
Wide pow10(int n) {
  Wide p = 1;
  for (int i = 0; i < n; ++i) p *= 10;
  return p;
}

using DecimalRound::DivideHalfAway;

QString shownNumber(double value) {
  if (std::isnan(value)) return QStringLiteral("nan");
  if (std::isinf(value)) return value < 0 ? QStringLiteral("-inf") : QStringLiteral("inf");
  // As an amount is written everywhere (two decimals, thousands set apart),
  // not as the binary double: 123456788999.99998 is "123 456 789 000.00".
  if (std::fabs(value) < 1e18) return DecimalRound::MoneyText(value, QLatin1Char(' '));
  return QString::number(value, 'g', 15);
}

// The range is tested while the value is still 128 bits wide, so narrowing to qint64 cannot wrap.
// The shown text serves just the refusal message.
TMoney checked(Wide units, const QString& shown) {
  if (units > TMoney::kMaxUnits || units < -TMoney::kMaxUnits) throw TMoneyError(Money::RefusalText(shown));
  return TMoney::FromUnits(qint64(units));
}

}  // namespace

// NaN, infinities and huge values go before scaling; the range is tested again on the rounded
// units.
TMoney TMoney::FromDouble(double value) {
  if (!std::isfinite(value) || std::fabs(value) >= 1e12) throw TMoneyError(Money::RefusalText(shownNumber(value)));
  Wide units = 0;
  if (!DecimalRound::Scaled(value, 4, units)) throw TMoneyError(Money::RefusalText(shownNumber(value)));
  return checked(units, shownNumber(value));
}

TMoney TMoney::FromText(const QString& text) {
  QString t = text.trimmed();
  t.remove(QLatin1Char(' '));
  t.remove(QChar(0x00A0));
  t.replace(QLatin1Char(','), QLatin1Char('.'));
  // Blank text is a zero amount, not an error.
  if (t.isEmpty()) return TMoney();
  static const QRegularExpression re(QStringLiteral("^([-+]?)([0-9]*)(?:\\.([0-9]*))?$"));
  const QRegularExpressionMatch m = re.match(t);
  // The pattern lets "5." and ".5" through, but also a lone sign or point, which is refused here
  // for having no digits.
  if (!m.hasMatch() || (m.captured(2).isEmpty() && m.captured(3).isEmpty()))
    throw TMoneyError(Money::RefusalText(text.trimmed()));
  QString whole = m.captured(2);
  while (whole.size() > 1 && whole.startsWith(QLatin1Char('0'))) whole.remove(0, 1);
  // Leading zeros are already gone and do not count. Twelve digits fit toLongLong.
  if (whole.size() > 12) throw TMoneyError(Money::RefusalText(text.trimmed()));
  const QString fraction = m.captured(3);
  Wide units = Wide(whole.toLongLong()) * kScale;
  // Pads or cuts to four digits: "5" becomes "5000", and "23456" becomes "2345" with the 6 left
  // for the rounding below.
  const QString four = fraction.left(4).leftJustified(4, QLatin1Char('0'));
  units += four.toLongLong();
  // A fifth decimal of 5 or more rounds the amount away from zero.
  if (fraction.size() > 4 && fraction.at(4) >= QLatin1Char('5')) ++units;
  // The sign comes last, so rounding works on the magnitude: "-0.00005" gives 0, then 1, then -1
  // unit.
  if (m.captured(1) == QLatin1String("-")) units = -units;
  return checked(units, text.trimmed());
}

QString TMoney::Text2() const { return DecimalRound::UnitsText(DivideHalfAway(m_units, 100), 2); }

TMoney TMoney::RoundedToHundredths() const { return TMoney(qint64(DivideHalfAway(m_units, 100) * 100)); }

QString TMoney::Decimal() const {
  const qint64 a = m_units < 0 ? -m_units : m_units;
  QString s = QString::number(a / kScale);
  const qint64 f = a % kScale;
  if (f != 0) {
    // Zero-padding keeps the place value: 10050 units leave 50, written "0050", trimmed to "005",
    // giving "1.005".
    QString frac = QStringLiteral("%1").arg(f, 4, 10, QLatin1Char('0'));
    while (frac.endsWith(QLatin1Char('0'))) frac.chop(1);
    s += QLatin1Char('.') + frac;
  }
  return m_units < 0 ? QLatin1Char('-') + s : s;
}

// Ties go to the even hundredth: 12350 units give 123 remainder 50 and become 124, while 12450
// stay 124. The work is done on the magnitude, so negative amounts mirror positive ones.
qint64 TMoney::HundredthsHalfEven() const {
  const qint64 a = m_units < 0 ? -m_units : m_units;
  qint64 q = a / 100;
  const qint64 r = a % 100;
  if (r > 50 || (r == 50 && q % 2 != 0)) ++q;
  return m_units < 0 ? -q : q;
}

// For 100.00 less 7.5%, with 7.5 as 75 · 10^-1: k is 3, exact is 1000000 · 1000 − 1000000 · 75 =
// 925000000, and dividing by 1000 gives 925000 units, 92.50. The one rounding is that last
// division. A negative percent raises the amount.
TMoney TMoney::LessPercent(double percent) const {
  if (!std::isfinite(percent)) throw TMoneyError(Money::RefusalText(shownNumber(percent)));
  if (percent == 0 || m_units == 0) return *this;
  qint64 mantissa = 0;
  int exponent = 0;
  DecimalRound::Digits(percent, mantissa, exponent);
  // amount · (1 − p/100) with p = mantissa · 10^exponent, in ten-thousandths:
  // (units · 10^k − units · mantissa) / 10^k with 10^k = 100 / 10^exponent.
  const int k = 2 - exponent;
  // This also caps the scale at 10^20, which keeps the products below within 128 bits.
  if (k > 20) return *this;  // a percent too small to move a ten-thousandth
  if (k < 0) throw TMoneyError(Money::RefusalText(shownNumber(percent)));
  const Wide scale = pow10(k);
  const Wide exact = Wide(m_units) * scale - Wide(m_units) * mantissa;
  return checked(DivideHalfAway(exact, scale), Decimal());
}

// Added in 128 bits, so the sum cannot overflow before the check. The empty text selects the
// refusal without a quoted amount.
TMoney TMoney::operator+(TMoney other) const {
  return checked(Wide(m_units) + other.m_units, QString());
}

TMoney TMoney::operator-(TMoney other) const {
  return checked(Wide(m_units) - other.m_units, QString());
}

namespace Money {

QString RefusalText(const QString& shown) {
  const QString rule = QStringLiteral(
      "сумма должна быть числом меньше 100 000 000 000 по модулю");
  if (shown.isEmpty()) return QStringLiteral("Недопустимая сумма: ") + rule + QLatin1Char('.');
  return QStringLiteral("Недопустимая сумма \"") + shown + QStringLiteral("\": ") + rule + QLatin1Char('.');
}

// An empty result means the value is accepted.
QString Check(double value) {
  try {
    TMoney::FromDouble(value);
    return {};
  } catch (const TMoneyError& e) {
    return e.Text();
  }
}

QString CheckText(const QString& text) {
  // What a field shows while a number is being typed reads as 0.
  const QString t = text.trimmed();
  if (t.isEmpty() || t == QLatin1String("-") || t == QLatin1String(".") || t == QLatin1String("-.")) return {};
  try {
    TMoney::FromText(t);
    return {};
  } catch (const TMoneyError& e) {
    return e.Text();
  }
}

// The amount is discarded; the call matters for the TMoneyError it throws on a refused value.
void Require(double value) { TMoney::FromDouble(value); }

// A refused value, NaN included, comes back unchanged instead of throwing.
double Round4(double value) {
  try {
    return TMoney::FromDouble(value).ToDouble();
  } catch (const TMoneyError&) {
    return value;
  }
}

double Kopecks(double value) { return DecimalRound::MoneyHundredths(value); }

// Values that TMoney refuses are still formatted, straight from the double, so the FromDouble
// below does not throw.
QString Text(double value) {
  if (!Check(value).isEmpty()) return DecimalRound::MoneyText(value);
  return TMoney::FromDouble(value).Text2();
}

}  // namespace Money
