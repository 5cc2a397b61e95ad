#include "AmountWords.h"

#include <cfenv>
#include <cmath>

#include "TUtility.h"

namespace AmountWords {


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
    out += TUtility::IntegerToWords(whole);
  }
  if (k != 0) out += NumberToWords(k, true);
  return out == QStringLiteral("минус ") ? QString() : out;
}

}  // namespace AmountWords
