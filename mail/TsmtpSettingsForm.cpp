#include "TsmtpSettingsForm.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "ApiKey.h"
#include "Log.h"
#include "TPrompter.h"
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
  TSmtpAccount account;
  account.Host = host->text();
  account.Port = Port;
  account.Login = usename->text();
  account.Password = password->text();
  TellConnection(account);
}

bool TsmtpSettingsForm::TellConnection(const TSmtpAccount& given) {
  TSmtpAccount account = given;
  account.StepTimeoutMs = 5000;
  const TSmtpResult result = TSmtpSender::TestConnect(account);
  const bool connected = result.Ok;
  if (!connected) {
    Log::Write(QStringLiteral("Проверка соединения с %1:%2 не удалась").arg(account.Host).arg(account.Port), result.Detail);
    TPrompter::Instance().Info(QStringLiteral("Ошибка при соединении. Возможно Вы указали неправильные данные."));
  }
  TPrompter::Instance().Info(QStringLiteral("Соединение ") +
                             (connected ? QStringLiteral("прошло успешно") : QStringLiteral("не выполнено")));
  return connected;
}
