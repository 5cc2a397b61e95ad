#pragma once
#include <QWidget>
#include <atomic>

#include "TSmtpSender.h"

class QLabel;
class QProgressBar;
class QPushButton;

// The wait line of a connection test: its text, a busy bar and «Отмена». The
// test runs on a thread of its own; the window that holds the line keeps
// drawing and taking keys meanwhile, and the line shows only while it runs.
class TConnectionCheck : public QWidget {
  Q_OBJECT
public:
  explicit TConnectionCheck(QWidget* parent = nullptr);

  QLabel* waitLabel;
  QProgressBar* waitBar;
  QPushButton* cancelCheck;

  // Connects to the account's server (each step at most 5 s) and tells the
  // user how it went, in one message over owner; returns when the test ended.
  // True when connected; a test ended with «Отмена» tells nothing.
  bool Tell(const TSmtpAccount& account, QWidget* owner);
  // The test itself, without a message.
  TSmtpResult Run(const TSmtpAccount& account);
  bool Checking() const { return m_checking; }
  // «Отмена»: the running test ends without an answer.
  void cancelCheckClick();

  // The message after a test; empty after «Отмена».
  static QString Outcome(const TSmtpResult& result);

private:
  std::atomic<bool> m_abort{false};
  bool m_checking = false;
};
