/*
 * Turns typed text into numbers under the rules of a box, and tells the user when a key was
 * refused. Both the line and the spin field send their text through TypedNumber::Read, so they
 * agree on separators, blanks and limits. A key press clears the stored refusal, lets the Qt base
 * class run validation, which records a new reason, and then compares the text before and after.
 * An unchanged text together with a reason leads to a beep, a tool tip and the Refused signal.
 */
#include "TNumberLine.h"

#include <QApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLocale>
#include <QRegularExpression>
#include <QToolTip>
#include <algorithm>
#include <cmath>

namespace TypedNumber {

namespace {

// Blanks that set digit groups apart: a space, a no-break space, a narrow
// no-break space and a thin space.
bool isGroupBlank(QChar c) {
  return c == QLatin1Char(' ') || c == QChar(0x00A0) || c == QChar(0x202F) || c == QChar(0x2009);
}

TReading refused(TRefusal why) { return {QValidator::Invalid, 0, why}; }

}  // namespace

// "1 234,56" becomes "1234.56" and gives 1234.56. A comma always counts as a decimal separator, so
// "1,234.56" becomes "1.234.56", has two of them and is refused as no number.
TReading Read(const QString& text, const TRules& rules) {
  QString t;
  t.reserve(text.size());
  for (const QChar c : text) {
    if (isGroupBlank(c)) continue;
    t += c == QLatin1Char(',') ? QLatin1Char('.') : c;
  }
  // Every part may be empty, so beginnings of a number such as "" or "-" match too and are sorted
  // out below.
  static const QRegularExpression re(QStringLiteral("^(-?)([0-9]*)(?:\\.([0-9]*))?$"));
  const QRegularExpressionMatch m = re.match(t);
  if (!m.hasMatch()) return refused(TRefusal::NotNumber);
  if (m.capturedLength(1) > 0 && !rules.Negative) return refused(TRefusal::Negative);
  // Counts the digits typed, not their worth: with 2 decimals "1,500" is refused although it
  // equals 1.5.
  if (rules.Decimals >= 0 && m.capturedLength(3) > rules.Decimals) return refused(TRefusal::Beyond);
  // No digit yet, but one may follow, so the user must be allowed to go on typing.
  if (m.capturedLength(2) == 0 && m.capturedLength(3) == 0) return {QValidator::Intermediate, 0, TRefusal::None};
  // Leading zeros count towards the 18 digits as well.
  if (m.capturedLength(2) > 18) return refused(TRefusal::Beyond);
  // Fills in what the user may leave out: ",5" is read as "0.5" and "5," as "5".
  const QString whole = m.capturedLength(2) > 0 ? m.captured(2) : QStringLiteral("0");
  const QString fraction = m.capturedLength(3) > 0 ? QLatin1Char('.') + m.captured(3) : QString();
  bool ok = false;
  // The C locale always expects the point put in above, whatever the system's settings.
  double value = QLocale::c().toDouble(m.captured(1) + whole + fraction, &ok);
  if (!ok || !std::isfinite(value)) return refused(TRefusal::Beyond);
  // A Bound of 0 means no limit; otherwise it holds for both signs.
  if (rules.Bound > 0 && std::fabs(value) > rules.Bound) return refused(TRefusal::Beyond);
  if (value == 0) value = 0;  // no "-0"
  return {QValidator::Acceptable, value, TRefusal::None};
}

QString RefusalText(const QString& typed, TRefusal why, bool pasted) {
  const QString what = pasted ? QStringLiteral("Вставленный текст не принят: ")
                              : QStringLiteral("Символ «") + typed + QStringLiteral("» не принят: ");
  switch (why) {
    case TRefusal::Negative:
      return what + QStringLiteral("здесь не бывает отрицательных чисел.");
    case TRefusal::Beyond:
      return what + QStringLiteral("число вышло бы за пределы этого поля.");
    case TRefusal::NotNumber:
    case TRefusal::None:
      break;
  }
  // Shared by NotNumber and None, so a caller without a precise reason still gets a usable
  // sentence.
  return what + QStringLiteral("число пишется цифрами, дробная часть — после запятой или точки.");
}

void ShowRefusal(QWidget* box, const QString& message) {
  QApplication::beep();
  QToolTip::showText(box->mapToGlobal(QPoint(0, box->height())), message, box);
}

}  // namespace TypedNumber

namespace {

// The key a box saw: the text it would insert, and whether it pasted.
struct TTypedKey {
  QString Typed;
  bool Pasted = false;
  // Keys such as Backspace or Ctrl+C carry no text or a control character, so they are not taken
  // for refused input when they change nothing. Pasting is let through separately, because its key
  // has no printable text either.
  bool Inserts() const { return Pasted || (!Typed.isEmpty() && Typed.at(0).isPrint()); }
};

TTypedKey typedKeyOf(const QKeyEvent* event) { return {event->text(), event->matches(QKeySequence::Paste)}; }

}  // namespace

// ------------------------------------------------------------------ validator

TNumberValidator::TNumberValidator(const TypedNumber::TRules& rules, QObject* parent)
    : QValidator(parent), m_rules(rules) {}

QValidator::State TNumberValidator::validate(QString& input, int&) const {
  const TypedNumber::TReading r = TypedNumber::Read(input, m_rules);
  // Written only on refusal and not cleared by a later accepted text, so whoever reads it must
  // reset it before the key is handled.
  if (r.State == Invalid) LastRefusal = r.Refusal;
  return r.State;
}

// ------------------------------------------------------------------ number line

TNumberLine::TNumberLine(const TypedNumber::TRules& rules, QWidget* parent)
    : QLineEdit(parent), m_validator(new TNumberValidator(rules, this)) {
  // The line does not take ownership of a validator set on it; this one is deleted with the line
  // because it was made as its child.
  setValidator(m_validator);
}

double TNumberLine::TypedValue() const {
  const TypedNumber::TReading r = TypedNumber::Read(text(), m_validator->Rules());
  return r.State == QValidator::Acceptable ? r.Value : 0;
}

void TNumberLine::keyPressEvent(QKeyEvent* event) {
  // Text and selection have to be noted before the base class handles the key, as it changes both.
  const QString before = text();
  const bool selected = hasSelectedText();
  m_validator->LastRefusal = TypedNumber::TRefusal::None;
  const TTypedKey key = typedKeyOf(event);
  QLineEdit::keyPressEvent(event);
  if (!key.Inserts() || text() != before) return;
  TypedNumber::TRefusal why = m_validator->LastRefusal;
  if (why == TypedNumber::TRefusal::None) {
    // Nothing refused by the rules: the line may be full.
    if (key.Pasted || selected || before.size() < maxLength()) return;
    why = TypedNumber::TRefusal::Beyond;
  }
  const QString message = TypedNumber::RefusalText(key.Typed, why, key.Pasted);
  TypedNumber::ShowRefusal(this, message);
  emit Refused(message);
}

// ------------------------------------------------------------------ spin fields

TDecimalSpin::TDecimalSpin(QWidget* parent) : QDoubleSpinBox(parent) {}

TypedNumber::TRules TDecimalSpin::rules() const {
  // Takes the larger end of the range by size: -5 to 100 gives a Bound of 100 with minus allowed.
  // It is worked out on each call, so later changes of range or decimals count at once.
  return {decimals(), std::max(std::fabs(minimum()), std::fabs(maximum())), minimum() < 0};
}

// The field's text includes its prefix and suffix, which Read would refuse as no number.
QString TDecimalSpin::bare(const QString& text) const {
  QString t = text;
  if (!prefix().isEmpty() && t.startsWith(prefix())) t.remove(0, prefix().size());
  if (!suffix().isEmpty() && t.endsWith(suffix())) t.chop(suffix().size());
  return t;
}

QValidator::State TDecimalSpin::validate(QString& input, int&) const {
  const TypedNumber::TReading r = TypedNumber::Read(bare(input), rules());
  // Bound is the same for both signs, so with -5 to 100 Read accepts "-50"; the real ends of the
  // range are checked here.
  if (r.State == QValidator::Acceptable && (r.Value < minimum() || r.Value > maximum())) {
    m_refusal = TypedNumber::TRefusal::Beyond;
    return QValidator::Invalid;
  }
  if (r.State == QValidator::Invalid) m_refusal = r.Refusal;
  return r.State;
}

double TDecimalSpin::valueFromText(const QString& text) const {
  // Uses the same reading as validate, so the value matches the text that was accepted; a text
  // without digits gives 0.
  return TypedNumber::Read(bare(text), rules()).Value;
}

void TDecimalSpin::keyPressEvent(QKeyEvent* event) {
  const QString before = lineEdit()->text();
  m_refusal = TypedNumber::TRefusal::None;
  const TTypedKey key = typedKeyOf(event);
  QDoubleSpinBox::keyPressEvent(event);
  // Unlike in TNumberLine, a key that changed nothing without a recorded reason is passed over
  // silently.
  if (!key.Inserts() || lineEdit()->text() != before || m_refusal == TypedNumber::TRefusal::None) return;
  const QString message = TypedNumber::RefusalText(key.Typed, m_refusal, key.Pasted);
  TypedNumber::ShowRefusal(this, message);
  emit Refused(message);
}

