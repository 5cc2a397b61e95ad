#include "TApplication.h"

#include "Errors.h"
#include "TPrompter.h"

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {
  setApplicationName(QStringLiteral("Орванта"));
  setApplicationDisplayName(QStringLiteral("Орванта"));
}

void TApplication::ShowException(const std::exception& e) {
  if (const auto* app = dynamic_cast<const TAppError*>(&e))
    TPrompter::Instance().Error(app->Text());
  else
    TPrompter::Instance().Error(QStringLiteral("Непредвиденная ошибка: ") + QString::fromUtf8(e.what()));
}

bool TApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::exception& e) {
    ShowException(e);
  } catch (...) {
    TPrompter::Instance().Error(QStringLiteral("Непредвиденная ошибка"));
  }
  return false;
}
