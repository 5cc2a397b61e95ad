#pragma once
#include <QChar>
#include <QString>
#include <QtGlobal>

// Rounding of a double as the decimal it was written as: its 15 significant
// digits, never its binary neighbour (24.075 is 24.075, not 24.07499…), with
// halves away from zero. Money (core/Money) and every text of an amount or a
// number with fixed decimals use it, so that a grid, a print and a stored
// total of one value agree to the last digit.
namespace DecimalRound {

// A finite value as its 15 significant digits: value = mantissa · 10^exponent
// with |mantissa| < 10^15.
void Digits(double value, qint64& mantissa, int& exponent);

// n / d rounded to the nearest whole number, halves away from zero (d > 0).
__int128 DivideHalfAway(__int128 n, __int128 d);

// value rounded to places decimals (0…18) as a whole number of 10^-places.
// False for a value that is no number or whose result does not fit.
bool Scaled(double value, int places, __int128& units);

// units of 10^-places written with exactly places decimals and a point;
// group (when not null) sets the thousands of the whole part apart:
// (-123456, 2, ' ') → "-1 234.56". A zero is never written with a minus.
QString UnitsText(__int128 units, int places, QChar group = QChar());

// value with places decimals (0…10), halves away from zero: 1.005 → "1.01",
// 2.675 → "2.68". A value that is no number gives the empty text.
QString Fixed(double value, int places, QChar group = QChar());

// value rounded to places decimals (0…10) as a number; a value that is no
// number or too large to have such decimals is returned unchanged.
double Rounded(double value, int places);

// The text of an amount of money: the value kept with four decimals (as an
// amount is stored), shown with two: 24.075 → "24.08", 100.005 → "100.01".
QString MoneyText(double value, QChar group = QChar());

// value kept with four decimals and then rounded to hundredths, as a number:
// what MoneyText shows (24.075 → 24.08). A value that is no number is
// returned unchanged.
double MoneyHundredths(double value);

}  // namespace DecimalRound
