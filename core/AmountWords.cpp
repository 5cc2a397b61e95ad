/*
 * Puts an amount into Russian words by joining an optional minus, the whole part and the
 * hundredths, which TUtility splits off.
 */
#include "AmountWords.h"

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
  int k = 0;
  out += TUtility::WholeAmountText(amount, k);
  if (k != 0) out += NumberToWords(k, true);
  // An amount such as -0.001 leaves no words after the minus, so nothing is returned.
  return out == QStringLiteral("минус ") ? QString() : out;
}

}  // namespace AmountWords
