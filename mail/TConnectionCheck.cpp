#include "TConnectionCheck.h"

#include <QPushButton>

#include "Log.h"
#include "ServiceWindows.h"
#include "TPrompter.h"

TConnectionCheck::TConnectionCheck(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("connectionCheck"));
  const TWaitLine line = MakeWaitLine(this, QStringLiteral("Проверка соединения..."), "cancelCheck");
  waitLabel = line.Label;
  waitBar = line.Bar;
  cancelCheck = line.Cancel;
  hide();
  connect(cancelCheck, &QPushButton::clicked, this, [this] { cancelCheckClick(); });
}

TSmtpResult TConnectionCheck::Run(const TSmtpAccount& given) {
  if (m_checking) return TSmtpResult::Failed(TSmtpFailure::Cancelled);
  TSmtpAccount account = given;
  account.StepTimeoutMs = 5000;
  TSmtpResult result;
  // The test runs on its own thread; this one keeps drawing the windows and
  // answers «Отмена» until the test ends.
  m_abort = false;
  m_checking = true;
  show();
  RunWhileWindowsDraw([&] { result = TSmtpSender::TestConnect(account, &m_abort); });
  hide();
  m_checking = false;
  if (!result.Ok && result.Failure != TSmtpFailure::Cancelled)
    Log::Write(QStringLiteral("Проверка соединения с %1:%2 не удалась").arg(account.Host).arg(account.Port), result.Detail);
  return result;
}

void TConnectionCheck::cancelCheckClick() {
  if (m_checking) m_abort = true;
}

QString TConnectionCheck::Outcome(const TSmtpResult& result) {
  if (result.Ok) return QStringLiteral("Соединение прошло успешно");
  if (result.Failure == TSmtpFailure::Cancelled) return {};
  return QStringLiteral("Соединение не выполнено: ") + result.Error + QLatin1Char('.');
}

bool TConnectionCheck::Tell(const TSmtpAccount& account, QWidget* owner) {
  const TSmtpResult result = Run(account);
  const QString text = Outcome(result);
  if (text.isEmpty()) return false;
  // Over the window the test was asked from, in front of it, whatever is active now.
  const TPrompter::TOwner over(owner);
  TPrompter::Instance().Info(text);
  return result.Ok;
}
