#pragma once
#include <QString>
#include <QToolBar>
#include <QToolButton>

// A text button added to a tool bar, named as the given control.
inline QToolButton* AddToolButton(QToolBar* bar, const char* name, const QString& caption) {
  auto* b = new QToolButton(bar);
  b->setObjectName(QString::fromLatin1(name));
  b->setText(caption);
  b->setToolButtonStyle(Qt::ToolButtonTextOnly);
  bar->addWidget(b);
  return b;
}
