#include "TMainForm.h"

#include <QCloseEvent>
#include <QTimer>

#include "TUtility.h"
#include "TenterForm.h"

TMainForm* MainForm = nullptr;

TMainForm::TMainForm(QWidget* parent) : QMainWindow(parent) {
  setObjectName(QStringLiteral("MainForm"));
  setWindowTitle(QStringLiteral("Орванта"));
  resize(1024, 700);
}

void TMainForm::CloseByCode() {
  m_closingByCode = true;
  close();
}

bool TMainForm::FormShow() {
  if (StartFailed) return false;
  CaptionBase = QStringLiteral("Орванта 2024 ") + Version;
  if (LoginWindow) {
    LoginWindow->exec();
    if (!TSession::Current().LoggedIn) return false;
  }
  if (NetworkClient) CaptionBase = QStringLiteral("Орванта 2024 ") + Version + QStringLiteral(" | Клиент");
  if (FirebirdStore) CaptionBase += QStringLiteral(". FireBird версия");
  setWindowTitle(CaptionBase + QStringLiteral(" | Пользователь: ") + TSession::Current().UserLogin);
  return true;
}

void TMainForm::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  if (m_shown) return;
  m_shown = true;
  // The login runs once the window is on screen; a failed start or a
  // cancelled login ends the program without the closing question.
  QTimer::singleShot(0, this, [this] {
    if (!FormShow()) CloseByCode();
  });
}

void TMainForm::closeEvent(QCloseEvent* event) {
  if (!m_closingByCode && !TUtility::AskYesNo(QStringLiteral("Вы действительно хотите закрыть программу?"))) {
    event->ignore();
    return;
  }
  event->accept();
}
