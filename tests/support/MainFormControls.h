#pragma once
// Controls of the main window that tests reach by their names (windows-layer
// tests only: it needs the windows library).
#include <QObject>
#include <QToolButton>
#include <memory>

#include "TMainForm.h"

// A main window on a test database, its registry loaded; a restart it asks
// for does nothing.
inline std::unique_ptr<TMainForm> MainFormOn(TSession& session, const QString& programDir, TConnection* db) {
  auto f = std::make_unique<TMainForm>(session);
  f->ProgramDir = programDir;
  f->RestartProgram = [] {};
  f->LoadClientRegistry(db);
  return f;
}

// A control (widget, action, timer) of the main window, found by its name.
template <class T>
T* MainControl(const QObject& f, const char* name) {
  auto* c = f.findChild<T*>(QString::fromLatin1(name));
  if (!c) qFatal("no %s on the main window", name);
  return c;
}

// A command of the main window's settings page, found by its name.
inline QToolButton* SettingsButton(TMainForm& f, const char* name) {
  auto* b = f.configTabSheet->findChild<QToolButton*>(QString::fromLatin1(name));
  if (!b) qFatal("no button %s on the settings page", name);
  return b;
}
