#pragma once
#include <QDialog>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// The name and description of a saved composition.
class TNameAndCommentForm : public QDialog {
  Q_OBJECT
public:
  explicit TNameAndCommentForm(QWidget* parent = nullptr);
  QLineEdit* Name;
  QPlainTextEdit* Comment;
  QPushButton* OkBtn;
  QPushButton* CancelBtn;
};
