#pragma once
#include <QDialog>
#include <QString>

#include "FirebirdStore.h"

class QLineEdit;
class QPushButton;

// "Подключение к базе файлов": the server and the database path of the file
// store. "Подключиться" tries them and, when they answer, writes them to
// fboption.ini; "Выход" (or closing the window) gives up, and the program
// then ends.
class TfmFbConnect : public QDialog {
  Q_OBJECT
public:
  // programDir: the folder whose fboption.ini is read and written; empty
  // means the folder of the running program.
  explicit TfmFbConnect(const QString& programDir = {}, QWidget* parent = nullptr);

  QLineEdit* edServer;  // "IP-адрес сервера"
  QLineEdit* edPath;    // "Путь к базе данных"
  QPushButton* btnConnect;  // "Подключиться"
  QPushButton* btnExit;     // "Выход"

  bool Confirmed = false;  // a connection succeeded and was written to fboption.ini
  QString Server, Path;    // what was last tried
  QString ProgramDir;
  TFbCredentials Credentials;  // the account the test connection logs in with

  // Shows a window of its own modally:
  // true with the location connected to, false when the user left.
  static bool Ask(const QString& programDir, const TFbCredentials& credentials, FbOptions::TLocation& location);

public slots:
  void btnConnectClick();
  void btnExitClick();

protected:
  void showEvent(QShowEvent* event) override;
};

