#pragma once
#include <QString>

// Amounts in Russian words for documents: the whole part in words
// (milliards, millions, thousands, units) followed by the hundredths in
// masculine words, without a currency and without a mark where the fraction
// starts. Every word is followed by one blank.
namespace AmountWords {

// n from 0 to 999 in words; 0 gives the empty string.
QString NumberToWords(int n, bool masculine);

// The amount is first rounded to whole hundredths (halves to the even
// neighbour), so 2.999 gives "три ", never a hundredth part of 100.
// Negative amounts get "минус " in front; a whole part of 10^12 or more is
// written in digits; an amount that is not a number gives the empty string.
QString AmountToWords(double amount);

}  // namespace AmountWords
