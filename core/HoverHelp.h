#pragma once
#include <QObject>
#include <QString>
#include <vector>

class QWidget;

// Shows a quick-help topic while the mouse is over a control. The topic is
// shown again only when it differs from the one on screen, unless the binding
// says "always".
struct THoverTopic {
  const char* Control;  // objectName
  int Topic;
  bool Always = false;
};

class THoverHelp : public QObject {
  Q_OBJECT
public:
  explicit THoverHelp(QObject* parent = nullptr) : QObject(parent) {}
  // Binds every control of the table found under root; returns how many.
  int Install(QWidget* root, const std::vector<THoverTopic>& topics);
  void Bind(QWidget* control, int topic, bool always = false);

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
};
