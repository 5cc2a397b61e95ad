#pragma once
// Controls of a window that tests reach by their object names.
#include <QObject>
#include <QString>

// The window's control of that name and type; a missing one ends the test program.
template <class T>
T* Control(const QObject& window, const char* name) {
  T* control = window.findChild<T*>(QString::fromLatin1(name));
  if (!control) qFatal("no control %s in %s", name, qPrintable(window.objectName()));
  return control;
}
