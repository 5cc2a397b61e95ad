/*
 * Runs a callback when the watched object gets a press of the chosen key, and swallows that press.
 */
#pragma once
#include <QEvent>
#include <QKeyEvent>
#include <QObject>
#include <functional>

// A key of a list's view handed to a routine of the window.
class TKeyHook : public QObject {
public:
  TKeyHook(QObject* parent, int key, std::function<void()> action)
      : QObject(parent), m_key(key), m_action(std::move(action)) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::KeyPress) {
      const int key = static_cast<QKeyEvent*>(event)->key();
      // Qt reports the keypad's Enter as a key of its own, so a hook for Key_Return takes both.
      if (key == m_key || (m_key == Qt::Key_Return && key == Qt::Key_Enter)) {
        m_action();
        return true;
      }
    }
    return QObject::eventFilter(watched, event);
  }

private:
  int m_key;
  std::function<void()> m_action;
};
