#pragma once
#include <QDialog>

class TConnectionCheck;

class QLineEdit;
class QPushButton;

// "Настройки почты": a connection test against a mail server (port 25). The
// host and login start from the settings file; no account is built in.
class TsmtpSettingsForm : public QDialog {
  Q_OBJECT
public:
  explicit TsmtpSettingsForm(QWidget* parent = nullptr);
  // The edits' values from the settings (SmtpTestHost, SmtpTestLogin).
  void LoadSettings();
  // "Проверить": connects in the background with a 5 s time-out and tells
  // how it went in one message.
  void RzButton1Click();

  QLineEdit *host, *usename, *password;
  QPushButton *RzButton1, *okBtn, *cancelBtn;
  TConnectionCheck* checkWait;  // the wait line of a running test, with «Отмена»
  int Port = 25;  // tests point it at their server
};
