#pragma once
#include <QString>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QWidget>

// The main window's pages and their panels, named as the given controls.

// A page of tabs, added with its caption.
inline QWidget* NamedPage(QTabWidget* tabs, const char* name, const QString& caption) {
  auto* w = new QWidget(tabs);
  w->setObjectName(QString::fromLatin1(name));
  tabs->addTab(w, caption);
  return w;
}

// A panel of parent with a vertical layout without margins.
inline QWidget* NamedPanel(QWidget* parent, const char* name) {
  auto* w = new QWidget(parent);
  w->setObjectName(QString::fromLatin1(name));
  auto* layout = new QVBoxLayout(w);
  layout->setContentsMargins(0, 0, 0, 0);
  return w;
}
