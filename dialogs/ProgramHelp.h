#pragma once
#include <functional>

// F1 of the contact and document windows: the program's help at its start
// page. The window that opens one of them hands it the way to the help (the
// main window's, see TWindowHost::ShowHelpStart); without one, or when the
// start page cannot be shown, the user is told "Файл справки не найден".
namespace ProgramHelp {

// Shows the help's start page; false when it cannot be shown.
using TStartPage = std::function<bool()>;

bool ShowStartPage(const TStartPage& open);

}  // namespace ProgramHelp
