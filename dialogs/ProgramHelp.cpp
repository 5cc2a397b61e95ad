#include "ProgramHelp.h"

#include <QDir>

#include "ProgramFolder.h"
#include "THelpWindow.h"
#include "TUtility.h"

namespace ProgramHelp {

bool ShowStartPage() {
  const QDir dir(ProgramDir.isEmpty() ? ProgramFolder::DefaultDir() : ProgramDir);
  const THelpBook book(dir.filePath(QStringLiteral("help.ini")),
                       QDir::cleanPath(dir.filePath(QStringLiteral("../Reports/help"))));
  const QString start = book.StartPage();
  if (start.isEmpty() || !THelpWindow::Instance()->ShowPage(start)) {
    TUtility::Warning(QStringLiteral("Файл справки не найден"));
    return false;
  }
  return true;
}

}  // namespace ProgramHelp
