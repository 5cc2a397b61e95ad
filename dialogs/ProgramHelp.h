#pragma once
#include <QString>

// F1 of the contact windows: the program's help at its start page, or the
// warning "Файл справки не найден" when it cannot be shown. The help lies
// beside the program folder (help.ini in it, the pages in ../Reports/help).
namespace ProgramHelp {

// The program folder the help is looked for from; empty: the folder of the
// running program.
inline QString ProgramDir;

bool ShowStartPage();

}  // namespace ProgramHelp
