/*
 * Shows a text and a progress bar while a long operation runs on the same thread: Start sizes and
 * shows the panel, Step advances it, and both paint through paintNow, whose timestamp limits how
 * often Step does so.
 */
#include "TprogressForm.h"

#include <QBoxLayout>
#include <QCoreApplication>
#include <QDateTime>
#include <QLabel>
#include <QProgressBar>

TprogressForm::TprogressForm(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
  setObjectName(QStringLiteral("progressForm"));
  setWindowTitle(QStringLiteral("Прогресс"));
  auto* layout = new QVBoxLayout(this);
  words = new QLabel(QStringLiteral("Ожидание завершения операции..."), this);
  words->setObjectName(QStringLiteral("words"));
  bar = new QProgressBar(this);
  bar->setObjectName(QStringLiteral("bar"));
  layout->addWidget(words);
  layout->addWidget(bar);
  setMinimumWidth(400);
}

void TprogressForm::Start(int total, const QString& text) {
  Reset();
  SetTotal(total);
  words->setText(text);
  if (parentWidget()) {
    adjustSize();
    move(parentWidget()->geometry().center() - rect().center());
  }
  show();
  raise();
  m_lastPaint = 0;
  paintNow();
}

void TprogressForm::Step() {
  bar->setValue(qMin(bar->value() + 1, bar->maximum()));
  const qint64 now = QDateTime::currentMSecsSinceEpoch();
  // After a paint at 1000 ms, a step at 1050 skips paintNow and one at 1100 calls it.
  if (now - m_lastPaint >= 100) paintNow();
}

void TprogressForm::Reset() { bar->setValue(0); }

void TprogressForm::SetTotal(int total) {
  // A range of 0 to 0 would turn the bar into Qt's busy indicator, so a total below 1 becomes 1.
  bar->setRange(0, qMax(total, 1));
  bar->setValue(0);
}

void TprogressForm::paintNow() {
  m_lastPaint = QDateTime::currentMSecsSinceEpoch();
  repaint();
  // The window stays painted while the work runs on its thread; what the user
  // types meanwhile waits.
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}
