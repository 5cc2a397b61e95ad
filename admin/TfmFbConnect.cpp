/*
 * Asks for the server and path of the file store and accepts them only after a real connection and
 * a successful write of the settings. Showing the window loads the stored location and clears
 * Confirmed; the connect button tests, saves and then confirms, in that order. Ask wraps one such
 * run and hands the location back through its reference parameter.
 */
#include "TfmFbConnect.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <memory>

#include "ProgramFolder.h"
#include "TPrompter.h"

TfmFbConnect::TfmFbConnect(const QString& programDir, QWidget* parent)
    : QDialog(parent), ProgramDir(programDir.isEmpty() ? ProgramFolder::DefaultDir() : programDir) {
  setObjectName(QStringLiteral("fmFbConnect"));
  setWindowTitle(QStringLiteral("Подключение к базе файлов"));
  setModal(true);

  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout();
  edServer = new QLineEdit(QStringLiteral("127.0.0.1"), this);
  edServer->setObjectName(QStringLiteral("edServer"));
  edPath = new QLineEdit(this);
  edPath->setObjectName(QStringLiteral("edPath"));
  form->addRow(new QLabel(QStringLiteral("IP-адрес сервера"), this), edServer);
  form->addRow(new QLabel(QStringLiteral("Путь к базе данных"), this), edPath);
  layout->addLayout(form);

  auto* buttons = new QHBoxLayout();
  buttons->addStretch();
  btnConnect = new QPushButton(QStringLiteral("Подключиться"), this);
  btnConnect->setObjectName(QStringLiteral("btnConnect"));
  // Makes Enter in either box start the connection attempt.
  btnConnect->setDefault(true);
  btnExit = new QPushButton(QStringLiteral("Выход"), this);
  btnExit->setObjectName(QStringLiteral("btnExit"));
  buttons->addWidget(btnConnect);
  buttons->addWidget(btnExit);
  layout->addLayout(buttons);

  connect(btnConnect, &QPushButton::clicked, this, &TfmFbConnect::btnConnectClick);
  connect(btnExit, &QPushButton::clicked, this, &TfmFbConnect::btnExitClick);
  resize(460, 130);
}

// Text typed during an earlier showing is replaced by what is stored in ProgramDir.
void TfmFbConnect::showEvent(QShowEvent* event) {
  Confirmed = false;
  const FbOptions::TLocation location = FbOptions::Read(ProgramDir);
  edServer->setText(location.Server);
  edPath->setText(location.Path);
  QDialog::showEvent(event);
}

void TfmFbConnect::btnConnectClick() {
  // Server and Path are set before the test, so after a failure they hold the values that did not
  // work; only Confirmed tells whether they are good.
  Server = edServer->text().trimmed();
  Path = edPath->text().trimmed();
  TFbConnection test;
  try {
    // This connection serves only as a test, logging in with Credentials, which must be set
    // beforehand. A failure keeps the window open for another try.
    test.Connect(FbOptions::DatabaseName({Server, Path}), Credentials);
  } catch (const TFbError&) {
    TPrompter::Instance().Info(QStringLiteral("Не удалось подключиться к базе данных! Проверть настройки!"));
    return;
  }
  test.Disconnect();
  try {
    // Reached only after the test succeeded, so a location that did not connect never overwrites
    // the stored one. If writing fails, Confirmed stays false and the window stays open.
    FbOptions::Write(ProgramDir, {Server, Path});
  } catch (const TAppError& e) {
    TPrompter::Instance().Warning(e.Text());
    return;
  }
  TPrompter::Instance().Info(QStringLiteral("Успешное соединение!"));
  Confirmed = true;
  accept();
}

void TfmFbConnect::btnExitClick() {
  Confirmed = false;
  reject();
}

bool TfmFbConnect::Ask(const QString& programDir, const TFbCredentials& credentials, FbOptions::TLocation& location) {
  auto own = std::make_unique<TfmFbConnect>(programDir);
  TfmFbConnect* window = own.get();
  window->ProgramDir = programDir.isEmpty() ? window->ProgramDir : programDir;
  window->Credentials = credentials;
  window->exec();
  // Closing the window by any route other than a successful connect leaves Confirmed false, and
  // then location is not changed.
  if (!window->Confirmed) return false;
  location = {window->Server, window->Path};
  return true;
}
