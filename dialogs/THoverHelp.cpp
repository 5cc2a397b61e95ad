/*
 * Binds controls to help topics by leaving the topic and the always flag as properties on the
 * control; one shared event filter reads them back and calls ShowTopic.
 */
#include "THoverHelp.h"

#include <QEvent>
#include <QWidget>


int THoverHelp::Install(QWidget* root, const std::vector<THoverTopic>& topics) {
  int bound = 0;
  for (const THoverTopic& t : topics) {
    const QString name = QString::fromLatin1(t.Control);
    // One name may match several controls, and each is bound and counted; root itself is not
    // searched.
    for (QWidget* w : root->findChildren<QWidget*>(name)) {
      Bind(w, t.Topic, t.Always);
      ++bound;
    }
  }
  return bound;
}

void THoverHelp::Bind(QWidget* control, int topic, bool always) {
  control->setProperty("helpTopic", topic);
  control->setProperty("helpAlways", always);
  // Without tracking, a widget reports mouse moves only while a button is held.
  control->setMouseTracking(true);
  control->installEventFilter(this);
}

bool THoverHelp::eventFilter(QObject* watched, QEvent* event) {
  if ((event->type() == QEvent::MouseMove || event->type() == QEvent::Enter) && ShowTopic) {
    ShowTopic(watched->property("helpTopic").toInt(), watched->property("helpAlways").toBool());
  }
  return QObject::eventFilter(watched, event);
}
