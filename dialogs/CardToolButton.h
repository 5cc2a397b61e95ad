#pragma once
#include <QString>
#include "TToolBar.h"
#include <QToolButton>

// A text tool button of parent, named as the given control.
inline QToolButton* MakeToolButton(QWidget* parent, const char* name, const QString& caption) {
  auto* b = new QToolButton(parent);
  b->setObjectName(QString::fromLatin1(name));
  b->setText(caption);
  b->setToolButtonStyle(Qt::ToolButtonTextOnly);
  return b;
}

// The same, added to a tool bar.
inline QToolButton* AddToolButton(TToolBar* bar, const char* name, const QString& caption) {
  auto* b = MakeToolButton(bar, name, caption);
  bar->addWidget(b);
  return b;
}
