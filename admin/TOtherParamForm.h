#pragma once
#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;

// "Дополнительный параметр": the name of a new extra parameter and whether it
// is a list, a date or a number. The caller calls Reset, shows the dialog and
// on OK reads paramName and the three boxes.
class TOtherParamForm : public QDialog {
  Q_OBJECT
public:
  explicit TOtherParamForm(QWidget* parent = nullptr);

  // Empties the name and unticks all three boxes.
  void Reset();

  QLineEdit* paramName;   // "Наименование параметра"
  QCheckBox* isColl;      // "Cправочник"
  QCheckBox* isDate;      // "Дата"
  QCheckBox* isFloat;     // "Число"
  QPushButton* btnOk;     // "OK"
  QPushButton* btnCancel; // "Отмена"

public slots:
  void isDateClick();
  void isFloatClick();
  void accept() override;
};

