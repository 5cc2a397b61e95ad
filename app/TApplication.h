#pragma once
#include <QApplication>

// The application object: an exception that escapes an event handler is shown
// to the user instead of ending the program.
class TApplication : public QApplication {
public:
  TApplication(int& argc, char** argv);
  bool notify(QObject* receiver, QEvent* event) override;
  static void ShowException(const std::exception& e);
  // Loads Qt's Russian translation (qtbase_ru) into the running application;
  // false when it is not installed.
  static bool LoadTranslations();
};
