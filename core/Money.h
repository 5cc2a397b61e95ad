#pragma once
#include <QString>
#include <QtGlobal>

#include "Errors.h"

// Money as the program keeps it: a whole number of ten-thousandths, so that
// sums, discounts and texts of one amount agree to the last digit. A double
// coming from a field or a REAL column is read as the decimal it was written
// as (its 15 significant digits), never by its binary neighbour: 24.075 is
// 24.075, not 24.07499….
//
// Amounts are bounded: below 10^11 in absolute value. With four decimals that
// is at most 15 significant digits, which a REAL column gives back exactly,
// and it leaves the words (written up to 10^12) room for a sum of amounts.

// An amount that is no number or beyond the bound; its text is for the user.
class TMoneyError : public TAppError {
public:
  using TAppError::TAppError;
};

class TMoney {
public:
  static constexpr qint64 kScale = 10000;
  // The largest amount in ten-thousandths: 99 999 999 999.9999.
  static constexpr qint64 kMaxUnits = 999999999999999LL;

  TMoney() = default;
  static TMoney FromUnits(qint64 units) { return TMoney(units); }
  // The amount nearest to value with four decimals (halves away from zero).
  // Throws TMoneyError for a non-number and an amount beyond the bound.
  static TMoney FromDouble(double value);
  // Reads "1234.5", "1 234,50", "-0.125"; throws TMoneyError for a text that
  // is no number (an empty text is 0) or beyond the bound.
  static TMoney FromText(const QString& text);

  qint64 Units() const { return m_units; }
  double ToDouble() const { return double(m_units) / double(kScale); }
  bool IsZero() const { return m_units == 0; }

  // Two decimals, halves away from zero: 24.075 → "24.08", -2.675 → "-2.68".
  QString Text2() const;
  // Up to four decimals without trailing zeros: "24.075", "400", "-0.5".
  QString Decimal() const;
  // The amount rounded to hundredths, halves away from zero (24.075 → 24.08).
  TMoney RoundedToHundredths() const;
  // The amount in whole hundredths, halves to the even neighbour
  // (24.075 → 2408, 0.125 → 12, 100.005 → 10000): what the words spell.
  qint64 HundredthsHalfEven() const;

  // The amount less percent % of it, rounded to four decimals (halves away
  // from zero): 26.75 less 10 % is 24.075. Throws TMoneyError when percent
  // is no number or the result leaves the bound.
  TMoney LessPercent(double percent) const;

  TMoney operator-() const { return TMoney(-m_units); }
  // Sum and difference; throw TMoneyError when the result leaves the bound.
  TMoney operator+(TMoney other) const;
  TMoney operator-(TMoney other) const;
  bool operator==(const TMoney& other) const = default;
  auto operator<=>(const TMoney& other) const = default;

private:
  explicit TMoney(qint64 units) : m_units(units) {}
  qint64 m_units = 0;
};

namespace Money {

// The message for an amount that cannot be kept.
QString RefusalText(const QString& shown);

// Empty when value may be kept as an amount; otherwise the Russian message.
QString Check(double value);
// The same for a text typed into a number field (empty text: 0). The number
// fields call it before they take a value.
QString CheckText(const QString& text);
// Throws TMoneyError with the message when value may not be kept.
void Require(double value);

// value rounded to four decimals as TMoney::FromDouble does; a value that
// cannot be kept is returned unchanged (callers check with Check/Require).
double Round4(double value);

// An amount a customer owes or pays in whole kopecks: value kept with four
// decimals, then rounded to hundredths, halves away from zero (24.075 →
// 24.08, 25.825 → 25.83); what Text shows. A value that is no number is
// returned unchanged.
double Kopecks(double value);
// The text of an amount as every list and caption shows it: two decimals,
// "." as separator, no thousands separator (24.075 → "24.08", 0 → "0.00").
QString Text(double value);

}  // namespace Money
