#pragma once
#include <QDialog>

struct TSmtpAccount;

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
  // Connects to the account's server (5 s at most for each step) and tells
  // the user how it went; the mail-box window's "Проверить" uses it too.
  static bool TellConnection(const TSmtpAccount& account);

  QLineEdit *host, *usename, *password;
  QPushButton *RzButton1, *okBtn, *cancelBtn;
  int Port = 25;  // tests point it at their server
};
