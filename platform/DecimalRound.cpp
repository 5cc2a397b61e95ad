/*
 * Rounds in whole numbers: a double is printed to 15 significant digits, split into a mantissa and
 * a power of ten, and scaled to a 128-bit count of the smallest wanted decimal. Texts and numbers
 * are both made from that count. The money functions round twice, to four decimals and then to
 * two, so 1.00499996 becomes 1.0050 and then 1.01, where Fixed with two places gives 1.00.
 */
#include "DecimalRound.h"

#include <cmath>

namespace DecimalRound {

namespace {

__int128 pow10(int n) {
  __int128 p = 1;
  for (int i = 0; i < n; ++i) p *= 10;
  return p;
}

// Beyond this many units a double no longer has a decimal to round.
constexpr int kMaxDigits = 36;

}  // namespace

void Digits(double value, qint64& mantissa, int& exponent) {
  // "-d.dddddddddddddde±x": 15 significant digits, rounded by the C library
  // from the exact binary value.
  const QString s = QString::number(value, 'e', 14);
  const qsizetype e = s.indexOf(QLatin1Char('e'));
  QString digits = s.left(e);
  digits.remove(QLatin1Char('.'));
  mantissa = digits.toLongLong();
  // Dropping the point shifts the value by 14 places: 24.075 prints as 2.40750000000000e+01 and
  // gives 240750000000000 with exponent 1 - 14 = -13.
  exponent = s.mid(e + 1).toInt() - 14;
}

__int128 DivideHalfAway(__int128 n, __int128 d) {
  const bool negative = n < 0;
  const __int128 a = negative ? -n : n;
  __int128 q = a / d;
  // Works on the magnitude, so -5 / 2 gives 2 with remainder 1, and 1 * 2 >= 2 lifts it to 3,
  // hence -3.
  if ((a % d) * 2 >= d) ++q;
  return negative ? -q : q;
}

bool Scaled(double value, int places, __int128& units) {
  if (!std::isfinite(value) || places < 0 || places > 18) return false;
  units = 0;
  if (value == 0) return true;
  qint64 mantissa = 0;
  int exponent = 0;
  Digits(value, mantissa, exponent);
  const int shift = exponent + places;
  if (shift >= 0) {
    // The mantissa's 15 digits plus shift zeros must fit in __int128; the limit also keeps pow10
    // from overflowing.
    if (shift + 15 > kMaxDigits) return false;
    units = __int128(mantissa) * pow10(shift);
  } else if (shift >= -20) {
    // 24.075 at two places has shift -11: 2407.5 units, rounded to 2408. Below -20 the result is
    // far under half a unit, so units stays 0.
    units = DivideHalfAway(mantissa, pow10(-shift));
  }
  return true;
}

QString UnitsText(__int128 units, int places, QChar group) {
  const bool negative = units < 0;
  __int128 a = negative ? -units : units;
  const __int128 scale = pow10(places);
  __int128 whole = a / scale;
  __int128 fraction = a % scale;
  QString w;
  do {
    w.prepend(QLatin1Char(char('0' + int(whole % 10))));
    whole /= 10;
  } while (whole != 0);
  if (!group.isNull())
    for (qsizetype pos = w.size() - 3; pos > 0; pos -= 3) w.insert(pos, group);
  QString f;
  for (int i = 0; i < places; ++i) {
    f.prepend(QLatin1Char(char('0' + int(fraction % 10))));
    fraction /= 10;
  }
  QString s = places > 0 ? w + QLatin1Char('.') + f : w;
  return negative && a != 0 ? QLatin1Char('-') + s : s;
}

QString Fixed(double value, int places, QChar group) {
  if (!std::isfinite(value)) return {};
  __int128 units = 0;
  if (places < 0 || places > 10) return QString::number(value, 'f', qBound(0, places, 10));
  if (!Scaled(value, places, units)) {
    // So large that no decimal is left to round: the digits as they are.
    QString s = QString::number(value, 'f', places);
    if (!group.isNull()) {
      const qsizetype start = s.startsWith(QLatin1Char('-')) ? 1 : 0;
      qsizetype dot = s.indexOf(QLatin1Char('.'));
      if (dot < 0) dot = s.size();
      for (qsizetype pos = dot - 3; pos > start; pos -= 3) s.insert(pos, group);
    }
    return s;
  }
  return UnitsText(units, places, group);
}

double Rounded(double value, int places) {
  __int128 units = 0;
  if (places < 0 || places > 10 || !Scaled(value, places, units)) return value;
  return double(units) / double(pow10(places));
}

QString MoneyText(double value, QChar group) {
  if (!std::isfinite(value)) return {};
  __int128 units = 0;
  // Four decimals stop fitting at 10^32 but two only at 10^34, so Fixed may still scale the value.
  if (!Scaled(value, 4, units)) return Fixed(value, 2, group);
  return UnitsText(DivideHalfAway(units, 100), 2, group);
}

double MoneyHundredths(double value) {
  __int128 units = 0;
  if (!Scaled(value, 4, units)) return value;
  return double(DivideHalfAway(units, 100)) / 100.0;
}

}  // namespace DecimalRound
