#pragma once
#include <QMainWindow>

// The main window of the program.
class TMainForm : public QMainWindow {
  Q_OBJECT
public:
  explicit TMainForm(QWidget* parent = nullptr);
};

extern TMainForm* MainForm;
