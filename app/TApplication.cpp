#include "TApplication.h"

#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include "Errors.h"
#include "QuitSignal.h"
#include "TPrompter.h"

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {
  // No display name: the desktop would append it to every window caption,
  // and captions are shown as they are given.
  setApplicationName(QStringLiteral("Орванта"));
  // A session that ends or a kill closes the program as its window would.
  QuitSignal::QuitOnTerminate();
}

bool TApplication::LoadTranslations() {
  // Qt's own Russian texts (standard buttons, input boxes, file dialogs);
  // kept for the whole run.
  static QTranslator* qtbase = nullptr;
  if (qtbase) return true;
  auto* translator = new QTranslator(QCoreApplication::instance());
  if (!translator->load(QLocale(QLocale::Russian, QLocale::Russia), QStringLiteral("qtbase"), QStringLiteral("_"),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    delete translator;
    return false;
  }
  QCoreApplication::installTranslator(translator);
  qtbase = translator;
  return true;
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
