#pragma once
#include <QString>
#include <vector>

class QObject;
class QWidget;
struct TSession;

// What the current user's role does to the controls of the windows, kept in
// one table. Every window applies its own rows when it is first shown, so a
// window that comes later gets its rights without the main window knowing it.
enum class TRightWhen {
  User,                      // role "пользователь"
  UserWithoutListRight,      // "пользователь" who may not change reference lists
  Guest,                     // role "гость"
};
enum class TRightEffect { Disable, Hide, NoContextMenu, ReadOnly };

struct TRightRule {
  const char* Window;   // "main", "card", "saleEditor", "docTemplates", "productTree", "stageEditor", "newProduct"
  const char* Control;  // objectName of the control, page or menu
  TRightWhen When;
  TRightEffect Effect;
};

namespace RoleRights {

const std::vector<TRightRule>& Rules();
bool Holds(TRightWhen when, const TSession& session);
// Applies the window's rows to its children found by objectName; returns how
// many controls were changed. Nothing is ever re-enabled.
int Apply(QWidget* window, const QString& windowName, const TSession& session);
// Applies one effect to one object (a page of a tab widget is hidden as a tab).
void ApplyEffect(QObject* object, TRightEffect effect);

// The main window's feature tabs and the rights flag that keeps each visible.
struct TFeatureTab {
  const char* Tab;
  bool TSession::*Flag;
};
const std::vector<TFeatureTab>& FeatureTabs();
// Hides the feature tabs whose flag is off (for every role).
void ApplyFeatureTabs(QWidget* mainWindow, const TSession& session);

}  // namespace RoleRights
