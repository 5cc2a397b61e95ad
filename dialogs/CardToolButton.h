#pragma once
#include <QString>
#include "TToolBar.h"
#include <QLayout>
#include <QToolButton>

// A text tool button of parent, named as the given control, with its tool
// tip (none: empty).
inline QToolButton* MakeToolButton(QWidget* parent, const char* name, const QString& caption, const QString& hint = {}) {
  auto* b = new QToolButton(parent);
  b->setObjectName(QString::fromLatin1(name));
  b->setText(caption);
  b->setToolTip(hint);
  b->setToolButtonStyle(Qt::ToolButtonTextOnly);
  return b;
}

// The same, added to a layout.
inline QToolButton* AddToolButton(QWidget* parent, QLayout* layout, const char* name, const QString& caption,
                                  const QString& hint = {}) {
  auto* b = MakeToolButton(parent, name, caption, hint);
  layout->addWidget(b);
  return b;
}

// The same, added to a tool bar.
inline QToolButton* AddToolButton(TToolBar* bar, const char* name, const QString& caption) {
  auto* b = MakeToolButton(bar, name, caption);
  bar->addWidget(b);
  return b;
}
