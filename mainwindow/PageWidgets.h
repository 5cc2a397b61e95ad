#pragma once
#include <QPushButton>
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

// The red colour of a detailed-filter button is the state of its filter.
inline void MarkFilterApplied(QPushButton* b, bool applied) {
  b->setProperty("applied", applied);
  b->setStyleSheet(applied ? QStringLiteral("QPushButton { color: white; background-color: red; }") : QString());
  b->setText(applied ? QStringLiteral("Сбросить фильтр") : QStringLiteral("Подробный фильтр"));
}
inline bool FilterApplied(const QPushButton* b) { return b->property("applied").toBool(); }
