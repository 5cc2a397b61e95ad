/*
 * Turns the rule table into changes on live widgets. Apply picks the rows for the window's name
 * and the session, finds each control by objectName and hands it to ApplyEffect, which
 * ApplyFeatureTabs also uses. Effects only take away, so a window keeps them until it is built
 * anew.
 */
#include "ApplyRights.h"

#include <QLineEdit>
#include <QMenu>
#include <QStackedWidget>
#include <QTabWidget>
#include <QWidget>

#include "TSession.h"

namespace RoleRights {

void ApplyEffect(QObject* object, TRightEffect effect) {
  if (effect == TRightEffect::NoContextMenu) {
    if (auto* menu = qobject_cast<QMenu*>(object)) {
      // Deletion waits for the event loop, so the menu still exists when this returns.
      menu->deleteLater();
    } else if (auto* w = qobject_cast<QWidget*>(object)) {
      w->setContextMenuPolicy(Qt::NoContextMenu);
    }
    return;
  }
  auto* widget = qobject_cast<QWidget*>(object);
  if (!widget) return;
  // A page of a tab widget: its tab is what the user sees.
  QTabWidget* tabs = nullptr;
  // QTabWidget keeps its pages in an inner QStackedWidget, so the tab widget is the page's
  // grandparent.
  if (auto* stack = qobject_cast<QStackedWidget*>(widget->parentWidget()))
    tabs = qobject_cast<QTabWidget*>(stack->parentWidget());
  const int tab = tabs ? tabs->indexOf(widget) : -1;
  switch (effect) {
    case TRightEffect::Disable:
      if (tab >= 0) tabs->setTabEnabled(tab, false);
      widget->setEnabled(false);
      break;
    case TRightEffect::Hide:
      if (tab >= 0) tabs->setTabVisible(tab, false);
      else widget->setVisible(false);
      break;
    case TRightEffect::ReadOnly:
      // Other editors are reached through their readOnly property; a widget without one is
      // disabled instead.
      if (auto* edit = qobject_cast<QLineEdit*>(widget)) edit->setReadOnly(true);
      else if (widget->property("readOnly").isValid()) widget->setProperty("readOnly", true);
      else widget->setEnabled(false);
      break;
    case TRightEffect::NoContextMenu:
      break;
  }
}

int Apply(QWidget* window, const QString& windowName, const TSession& session) {
  int changed = 0;
  for (const TRightRule& rule : Rules()) {
    if (windowName != QLatin1String(rule.Window) || !Holds(rule.When, session)) continue;
    const QString name = QString::fromLatin1(rule.Control);
    // findChild searches descendants only, so a rule naming the window itself needs its own test.
    QObject* target = window->objectName() == name ? window : window->findChild<QObject*>(name);
    if (!target) continue;
    ApplyEffect(target, rule.Effect);
    ++changed;
  }
  return changed;
}

void ApplyFeatureTabs(QWidget* mainWindow, const TSession& session) {
  for (const TFeatureTab& f : FeatureTabs()) {
    if (session.*(f.Flag)) continue;
    if (QWidget* page = mainWindow->findChild<QWidget*>(QString::fromLatin1(f.Tab)))
      ApplyEffect(page, TRightEffect::Hide);
  }
}

}  // namespace RoleRights
