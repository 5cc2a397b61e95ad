#include "TsmtpSettingsForm.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "ApiKey.h"
#include "TConnectionCheck.h"
#include "TSmtpSender.h"

TsmtpSettingsForm::TsmtpSettingsForm(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("smtpSettingsForm"));
  setWindowTitle(QStringLiteral("Настройки почты"));
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  layout->addLayout(form);
  const auto edit = [this, form](const char* name, const QString& caption) {
    auto* e = new QLineEdit(this);
    e->setObjectName(QString::fromLatin1(name));
    form->addRow(caption, e);
    return e;
  };
  host = edit("host", QStringLiteral("Сервер"));
  usename = edit("usename", QStringLiteral("Логин"));
  password = edit("password", QStringLiteral("Пароль"));
  password->setEchoMode(QLineEdit::Password);
  checkWait = new TConnectionCheck(this);
  layout->addWidget(checkWait);
  auto* buttons = new QHBoxLayout;
  layout->addLayout(buttons);
  RzButton1 = new QPushButton(QStringLiteral("Проверить"), this);
  RzButton1->setObjectName(QStringLiteral("RzButton1"));
  RzButton1->hide();
  buttons->addWidget(RzButton1);
  buttons->addStretch();
  okBtn = new QPushButton(QStringLiteral("ОК"), this);
  cancelBtn = new QPushButton(QStringLiteral("Отмена"), this);
  buttons->addWidget(okBtn);
  buttons->addWidget(cancelBtn);
  connect(okBtn, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancelBtn, &QPushButton::clicked, this, &QDialog::reject);
  connect(RzButton1, &QPushButton::clicked, this, [this] { RzButton1Click(); });
  LoadSettings();
}

void TsmtpSettingsForm::LoadSettings() {
  host->setText(ApiKey::ReadSetting(QStringLiteral("SmtpTestHost")));
  usename->setText(ApiKey::ReadSetting(QStringLiteral("SmtpTestLogin")));
  password->clear();
}

void TsmtpSettingsForm::RzButton1Click() {
  if (checkWait->Checking()) return;
  TSmtpAccount account;
  account.Host = host->text();
  account.Port = Port;
  account.Login = usename->text();
  account.Password = password->text();
  RzButton1->setEnabled(false);
  checkWait->Tell(account, this);
  RzButton1->setEnabled(true);
}
