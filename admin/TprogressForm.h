#pragma once
#include <QWidget>

class QLabel;
class QProgressBar;

// A borderless panel over the main window with a text and a bar, for long
// operations run on the window's thread.
class TprogressForm : public QWidget {
  Q_OBJECT
public:
  explicit TprogressForm(QWidget* parent = nullptr);
  QLabel* words;
  QProgressBar* bar;
  // Resets the bar to a new total and text, shows the panel and paints it.
  void Start(int total, const QString& text);
  // Advances the bar by one (painted at most every 100 ms).
  void Step();
  void Reset();
  void SetTotal(int total);

private:
  void paintNow();
  qint64 m_lastPaint = 0;
};
