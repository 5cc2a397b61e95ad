#include "AmountWords.h"

#include <cfenv>
#include <cmath>

#include "TUtility.h"

namespace AmountWords {

namespace {

// Ending of "миллиард" and "миллион" by their count.
QString bigEnding(qint64 n) {
  if (n % 100 >= 11 && n % 100 <= 19) return QStringLiteral("ов ");
  const int d = int(n % 10);
  if (d == 1) return QStringLiteral(" ");
  if (d >= 2 && d <= 4) return QStringLiteral("а ");
  return QStringLiteral("ов ");
}

// Ending of "тысяч" by the count.
QString thousandEnding(qint64 n) {
  if (n % 100 >= 11 && n % 100 <= 19) return QStringLiteral(" ");
  const int d = int(n % 10);
  if (d == 1) return QStringLiteral("а ");
  if (d >= 2 && d <= 4) return QStringLiteral("и ");
  return QStringLiteral(" ");
}

}  // namespace

QString NumberToWords(int n, bool masculine) { return TUtility::NumberToWords(n, masculine); }

QString AmountToWords(double amount) {
  if (!std::isfinite(amount)) return {};
  QString out;
  if (amount < 0) {
    amount = -amount;
    out = QStringLiteral("минус ");
  }
  // Whole hundredths first; nearbyint rounds halves to the even neighbour.
  const int mode = std::fegetround();
  std::fesetround(FE_TONEAREST);
  const double hundredths = std::nearbyint(amount * 100.0);
  std::fesetround(mode);
  if (hundredths >= 9.0e15) return {};  // beyond what a double holds in whole hundredths
  const qint64 total = qint64(hundredths);
  const qint64 whole = total / 100;
  const int k = int(total % 100);
  if (whole >= 1000000000000LL) {
    out += QString::number(whole) + QLatin1Char(' ');
  } else {
    const qint64 b = whole / 1000000000LL;
    const qint64 r = whole % 1000000000LL;
    if (b != 0) out += NumberToWords(int(b), true) + QStringLiteral("миллиард") + bigEnding(b);
    const qint64 m = r / 1000000;
    if (m != 0) out += NumberToWords(int(m), true) + QStringLiteral("миллион") + bigEnding(m);
    const qint64 t = (r % 1000000) / 1000;
    if (t != 0) out += NumberToWords(int(t), false) + QStringLiteral("тысяч") + thousandEnding(t);
    const qint64 u = r % 1000;
    if (u != 0) out += NumberToWords(int(u), true);
  }
  if (k != 0) out += NumberToWords(k, true);
  return out == QStringLiteral("минус ") ? QString() : out;
}

}  // namespace AmountWords
