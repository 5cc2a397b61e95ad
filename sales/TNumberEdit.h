#pragma once
#include <QDoubleSpinBox>
#include <QLineEdit>

#include "TNumberLine.h"

// A number field of the sale dialogs: it holds the exact value (no rounding),
// shows it as "1 234.50" (with a suffix such as "%") while it has no focus and
// as plain decimal text while it is edited. It takes what TNumberLine takes,
// of either sign, below 100 000 000 000 by absolute size.
class TNumberEdit : public TNumberLine {
  Q_OBJECT
public:
  explicit TNumberEdit(QWidget* parent = nullptr, const QString& suffix = {});
  double Value() const { return m_value; }
  // Sets the value; ValueChanged is emitted when it differs.
  void SetValue(double value);
  // The value as decimal text ("30.5084745762712", "0").
  QString ValueText() const;

signals:
  void ValueChanged(double value);

protected:
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

private:
  void showValue();
  void edited(const QString& text);
  QString m_suffix;
  double m_value = 0;
};

// The quantity field: a fractional spin field without limits whose text is
// the plain decimal text of its value ("2.5", "3").
class TQuantitySpin : public TDecimalSpin {
  Q_OBJECT
public:
  explicit TQuantitySpin(QWidget* parent = nullptr);
  QString textFromValue(double value) const override;
};

// A money total of a window: it keeps four decimals, as money is stored, and
// shows two (",0.00"). It takes every amount money may hold, of either sign.
class TMoneySpin : public TDecimalSpin {
  Q_OBJECT
public:
  explicit TMoneySpin(QWidget* parent = nullptr);
  QString textFromValue(double value) const override;
};
