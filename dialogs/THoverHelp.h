#pragma once
#include <QObject>
#include <functional>
#include <vector>

#include "HoverHelp.h"

class QWidget;

// Shows a control's quick-help topic while the mouse is over it.
class THoverHelp : public QObject {
  Q_OBJECT
public:
  explicit THoverHelp(QObject* parent = nullptr) : QObject(parent) {}
  // Binds every control of the table found under root; returns how many.
  int Install(QWidget* root, const std::vector<THoverTopic>& topics);
  void Bind(QWidget* control, int topic, bool always = false);
  // Shows a topic in the quick help window (set by the window that owns this
  // one), asked at every move over a bound control: the quick help's owner
  // shows nothing when the topic is shown already, unless always is set.
  std::function<void(int topic, bool always)> ShowTopic;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
};
