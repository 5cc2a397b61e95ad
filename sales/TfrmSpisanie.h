#pragma once
#include <QDialog>

class QDoubleSpinBox;
class QLabel;
class QPushButton;

// The quantity of a write-off or a reservation. The caller sets the caption
// ("Списание" or "Резервирование") and the name label; the result is 1 for
// "ОК" (or Enter) and 2 for "Отменить" (or Esc).
class TfrmSpisanie : public QDialog {
  Q_OBJECT
public:
  explicit TfrmSpisanie(QWidget* parent = nullptr);

  QLabel* f_Name;
  QDoubleSpinBox* CountS;
  QPushButton* btnOK;
  QPushButton* btnCancel;

protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void reject() override;
};
