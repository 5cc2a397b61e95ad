#pragma once
#include <QDialog>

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
  // "Проверить": connects with a 5 s time-out and tells how it went.
  void RzButton1Click();

  QLineEdit *host, *usename, *password;
  QPushButton *RzButton1, *okBtn, *cancelBtn;
  int Port = 25;  // tests point it at their server
};
