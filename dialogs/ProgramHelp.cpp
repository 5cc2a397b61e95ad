/*
 * Tries the given way to the help and warns when it is empty or fails.
 */
#include "ProgramHelp.h"

#include "TUtility.h"

namespace ProgramHelp {

bool ShowStartPage(const TStartPage& open) {
  if (open && open()) return true;
  TUtility::Warning(QStringLiteral("Файл справки не найден"));
  return false;
}

}  // namespace ProgramHelp
