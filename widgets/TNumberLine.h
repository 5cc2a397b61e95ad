#pragma once
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QValidator>

class QKeyEvent;

// What a user types into a number box, read alike by every money, quantity
// and number box of the program: "," and "." both set the decimals apart,
// blanks between digit groups (a space, a no-break space) are ignored, so
// "1 234,56", "1 234.56" and "1234.56" are one number.
namespace TypedNumber {

// What a box takes: decimals (-1: any number of them), the largest value
// by absolute size, and whether it takes a minus.
struct TRules {
  int Decimals = -1;
  double Bound = 0;
  bool Negative = true;
};

// Why a text was refused.
enum class TRefusal { None, NotNumber, Negative, Beyond };

struct TReading {
  QValidator::State State = QValidator::Invalid;  // Intermediate: "", "-", ","
  double Value = 0;                               // 0 unless Acceptable
  TRefusal Refusal = TRefusal::None;
};

TReading Read(const QString& text, const TRules& rules);

// The message for a typed character (or pasted text) a box refused.
QString RefusalText(const QString& typed, TRefusal why, bool pasted);

// Tells the user beside the box why what was typed was not taken.
void ShowRefusal(QWidget* box, const QString& message);

}  // namespace TypedNumber

// The validator of a number line: it takes the texts TypedNumber::Read takes
// and remembers why it refused the last one.
class TNumberValidator : public QValidator {
  Q_OBJECT
public:
  TNumberValidator(const TypedNumber::TRules& rules, QObject* parent);
  State validate(QString& input, int& pos) const override;
  const TypedNumber::TRules& Rules() const { return m_rules; }
  mutable TypedNumber::TRefusal LastRefusal = TypedNumber::TRefusal::None;

private:
  TypedNumber::TRules m_rules;
};

// A line that takes a number as the user types it; a character it cannot
// take is refused with a word beside the line (Refused), never dropped in
// silence. The text stays as typed.
class TNumberLine : public QLineEdit {
  Q_OBJECT
public:
  explicit TNumberLine(const TypedNumber::TRules& rules, QWidget* parent = nullptr);
  // The number of the text as typed; 0 while it is no number yet ("", "-").
  double TypedValue() const;

signals:
  void Refused(const QString& message);

protected:
  void keyPressEvent(QKeyEvent* event) override;

private:
  TNumberValidator* m_validator;
};

// A fractional spin field that reads typed text as TNumberLine does (both
// decimal separators, group blanks ignored, within its decimals and range)
// and refuses a character it cannot take with a word beside the field.
class TDecimalSpin : public QDoubleSpinBox {
  Q_OBJECT
public:
  explicit TDecimalSpin(QWidget* parent = nullptr);
  QValidator::State validate(QString& input, int& pos) const override;
  double valueFromText(const QString& text) const override;

signals:
  void Refused(const QString& message);

protected:
  void keyPressEvent(QKeyEvent* event) override;

private:
  TypedNumber::TRules rules() const;
  QString bare(const QString& text) const;
  mutable TypedNumber::TRefusal m_refusal = TypedNumber::TRefusal::None;
};
