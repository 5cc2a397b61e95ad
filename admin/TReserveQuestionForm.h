#pragma once
#include <QDialog>

class QPushButton;

// The question before a synchronisation: back the database up first, go on
// without a backup, or cancel.
class TReserveQuestionForm : public QDialog {
  Q_OBJECT
public:
  enum TAnswer { Cancel = 0, Reserve = 1, Continue = 2 };
  explicit TReserveQuestionForm(QWidget* parent = nullptr);
  QPushButton* btnReserve;
  QPushButton* btnContinue;
  QPushButton* btnCancel;
};
