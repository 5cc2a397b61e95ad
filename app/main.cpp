/*
 * Prepares the application object, the prompter and the Russian locale, then runs TOrvanta and
 * returns its exit code.
 */
#include <QDir>
#include <QLocale>

#include "TApplication.h"
#include "TOrvanta.h"
#include "TQtPrompter.h"

int main(int argc, char** argv) {
  TApplication app(argc, argv);
  TQtPrompter::Install();
  QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
  TApplication::LoadTranslations();
  // Relative paths now resolve against the program's folder, wherever it was started from.
  QDir::setCurrent(QCoreApplication::applicationDirPath());
  TOrvanta program;
  return program.Run(app);
}
