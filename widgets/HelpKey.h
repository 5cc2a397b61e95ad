#pragma once
#include <QObject>
#include <QString>
#include <QVariant>

// The help topic key of a help button, or the number of the reference list a
// combo box draws its values from, kept on the control itself. It is never its
// tool tip: a user who hovers over the control sees the tool tip.
namespace HelpKey {

inline constexpr const char* kProperty = "helpKey";

inline void Set(QObject* control, const QString& key) { control->setProperty(kProperty, key); }
inline QString Of(const QObject* control) { return control ? control->property(kProperty).toString() : QString(); }

}  // namespace HelpKey
