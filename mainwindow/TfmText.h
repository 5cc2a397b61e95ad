#pragma once
#include <QDialog>

class QPlainTextEdit;
class QPushButton;

// A small text window ("Статистика"): lines of text and "Готово".
class TfmText : public QDialog {
  Q_OBJECT
public:
  explicit TfmText(QWidget* parent = nullptr);

  QPlainTextEdit* content;
  QPushButton* okBtn;

  void Clear();
  void AddLine(const QString& text);
  QStringList Lines() const;
};

