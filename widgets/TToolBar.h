#pragma once
#include <QFrame>
#include <QToolButton>
#include <QWidget>

#include "TFlowLayout.h"

// A bar of commands that wraps them into further lines when it is narrow,
// instead of hiding them behind an overflow button: every command of a card
// stays on screen on a small display.
class TToolBar : public QWidget {
public:
  explicit TToolBar(QWidget* parent = nullptr) : QWidget(parent), m_flow(new TFlowLayout(this)) {}

  void addWidget(QWidget* w) {
    if (auto* b = qobject_cast<QToolButton*>(w)) b->setAutoRaise(true);
    m_flow->addWidget(w);
  }
  // A widget placed before the command at index.
  void insertWidget(int index, QWidget* w) {
    if (auto* b = qobject_cast<QToolButton*>(w)) b->setAutoRaise(true);
    m_flow->insertWidget(index, w);
  }
  // A thin upright line between groups of commands.
  void addSeparator() {
    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::VLine);
    line->setFrameShadow(QFrame::Sunken);
    m_flow->addWidget(line);
  }

private:
  TFlowLayout* m_flow;
};
