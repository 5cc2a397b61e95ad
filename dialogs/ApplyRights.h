#pragma once
#include <QString>

#include "RoleRights.h"

class QObject;
class QWidget;

// The role table of RoleRights applied to the controls of a window.
namespace RoleRights {

// Applies the window's rows to its children found by objectName; returns how
// many controls were changed. Nothing is ever re-enabled.
int Apply(QWidget* window, const QString& windowName, const TSession& session);
// Applies one effect to one object (a page of a tab widget is hidden as a tab).
void ApplyEffect(QObject* object, TRightEffect effect);
// Hides the feature tabs whose flag is off (for every role).
void ApplyFeatureTabs(QWidget* mainWindow, const TSession& session);

}  // namespace RoleRights
