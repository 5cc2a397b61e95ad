#pragma once
#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// "Подключение к базе": tells how to reach the database of a full
// installation over the network and lets the user pick the database file.
// A chosen file is written to system.dll in the program folder.
class TfmLanConnect : public QDialog {
  Q_OBJECT
public:
  // programDir: the folder whose system.dll is written; empty means the
  // folder of the running program.
  explicit TfmLanConnect(const QString& programDir = {}, QWidget* parent = nullptr);

  QLabel* lblShare;           // step 1, naming the data folder of this installation
  QPlainTextEdit* m;          // the chosen path as text
  QLineEdit* Path;            // the chosen path (hidden)
  QPushButton* btnChoosePath;  // "Указать путь к базе данных"
  bool Confirmed = false;     // a file was chosen and written to system.dll

  QString ProgramDir;

  // Shows a window of its own modally:
  // the chosen database path, or an empty text when the user gave up.
  static QString Choose(const QString& programDir);
  // The data folder beside the program folder, as this system writes paths.
  static QString DataFolder(const QString& programDir);

public slots:
  void ChoosePathClick();

protected:
  void showEvent(QShowEvent* event) override;
  void done(int result) override;
};

