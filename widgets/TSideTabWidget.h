#pragma once
#include <QTabWidget>

// Pages with their tabs down the right side, the captions written across as
// on tabs at the top, wrapped on short lines: a dozen tabs fit a small screen
// without scroll arrows, and the bar takes little of the width.
class TSideTabWidget : public QTabWidget {
public:
  explicit TSideTabWidget(QWidget* parent = nullptr);
};
