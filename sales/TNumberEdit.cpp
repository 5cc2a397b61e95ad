#include "TNumberEdit.h"

#include <QLocale>

#include "DecimalRound.h"
#include "Money.h"
#include "SaleStore.h"

namespace {

// Every amount an amount column keeps and the words spell, either sign:
// up to 99 999 999 999.9999.
double moneyBound() { return double(TMoney::kMaxUnits) / double(TMoney::kScale); }

}  // namespace

// ------------------------------------------------------------------ number edit

TNumberEdit::TNumberEdit(QWidget* parent, const QString& suffix)
    : TNumberLine({-1, moneyBound(), true}, parent), m_suffix(suffix) {
  setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  connect(this, &QLineEdit::textEdited, this, &TNumberEdit::edited);
  showValue();
}

QString TNumberEdit::ValueText() const { return SaleStore::DecimalText(m_value); }

void TNumberEdit::SetValue(double value) {
  const bool differs = value != m_value;
  m_value = value;
  showValue();
  if (differs) emit ValueChanged(m_value);
}

void TNumberEdit::showValue() {
  if (hasFocus()) {
    setText(ValueText());
    return;
  }
  // ",0.00": the money type's text, thousands set apart by a space.
  setText(DecimalRound::MoneyText(m_value, QLatin1Char(' ')) + m_suffix);
}

void TNumberEdit::edited(const QString&) {
  const double value = TypedValue();  // "", "-" and "," read as 0
  if (value == m_value) return;
  m_value = value;
  emit ValueChanged(m_value);
}

void TNumberEdit::focusInEvent(QFocusEvent* event) {
  QLineEdit::focusInEvent(event);
  if (!isReadOnly()) setText(ValueText());
}

void TNumberEdit::focusOutEvent(QFocusEvent* event) {
  QLineEdit::focusOutEvent(event);
  showValue();
}

TQuantitySpin::TQuantitySpin(QWidget* parent) : TDecimalSpin(parent) {
  QLocale c = QLocale::c();
  c.setNumberOptions(QLocale::OmitGroupSeparator | QLocale::RejectGroupSeparator);
  setLocale(c);
  setDecimals(6);
  setRange(-1e12, 1e12);
  setValue(1);
}

QString TQuantitySpin::textFromValue(double value) const { return SaleStore::DecimalText(value); }

TMoneySpin::TMoneySpin(QWidget* parent) : TDecimalSpin(parent) {
  setDecimals(4);
  const double bound = moneyBound();
  setRange(-bound, bound);
}

QString TMoneySpin::textFromValue(double value) const {
  // The money type's text, in the box's own number form: its group
  // separator when shown, its decimal point (two decimals end the text).
  const QString group = locale().groupSeparator();
  QString s = DecimalRound::MoneyText(value, isGroupSeparatorShown() && group.size() == 1 ? group.at(0) : QChar());
  if (s.size() >= 3) s.replace(s.size() - 3, 1, locale().decimalPoint());
  return s;
}
