#pragma once
#include <vector>

// Quick-help topics of controls: while the mouse is over a control, the
// quick-help window shows its topic. The topic is shown again only when it
// differs from the one on screen, unless the binding says "always".
struct THoverTopic {
  const char* Control;  // objectName
  int Topic;
  bool Always = false;
};

namespace HoverHelp {

// The controls of the main window and the topics they show.
const std::vector<THoverTopic>& MainWindowTopics();
// The controls of the sale editor's pages and the topics they show.
const std::vector<THoverTopic>& SaleEditorTopics();

}  // namespace HoverHelp
