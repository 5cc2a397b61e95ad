#pragma once
#include <QString>
#include <vector>

struct TSession;

// What the current user's role does to the controls of the windows, kept in
// one table. Every window applies its own rows when it is first shown
// (ApplyRights.h), so a window that comes later gets its rights without the
// main window knowing it.
enum class TRightWhen {
  User,                      // role "пользователь"
  UserWithoutListRight,      // "пользователь" who may not change reference lists
  Guest,                     // role "гость"
  UserWithoutTemplateRight,  // "пользователь" who may not change document templates
};
enum class TRightEffect { Disable, Hide, NoContextMenu, ReadOnly };

struct TRightRule {
  // "main" (with the windows it owns: "Реквизиты и банки" applies the main
  // rows of its own controls), "card", "saleEditor", "docTemplates",
  // "productTree", "stageEditor", "newProduct", "otherSpr" (the reference lists)
  const char* Window;
  const char* Control;  // objectName of the control, page or menu
  TRightWhen When;
  TRightEffect Effect;
};

namespace RoleRights {

const std::vector<TRightRule>& Rules();
bool Holds(TRightWhen when, const TSession& session);

// The main window's feature tabs and the rights flag that keeps each visible.
struct TFeatureTab {
  const char* Tab;
  bool TSession::*Flag;
};
const std::vector<TFeatureTab>& FeatureTabs();

}  // namespace RoleRights
