/*
 * Picks the prompter that messages and questions go through, and keeps the window they belong to.
 * Instance() prefers the one given to SetInstance, then the one given to SetDefault, then a
 * console fallback created on first use. All slots are function-local statics shared by the whole
 * process, with no locking around them.
 */
#include "TPrompter.h"

#include <QObject>
#include <QPointer>
#include <cstdio>

namespace {

// Used where no window prompter is installed (tools and tests without a
// display): messages go to the error stream and every question is answered
// "no" or "cancel", so nothing is changed on a guess.
class TConsolePrompter final : public TPrompter {
public:
  void Info(const QString& text) override { print(text); }
  void Warning(const QString& text) override { print(text); }
  void Error(const QString& text) override { print(text); }
  bool AskYesNo(const QString& text, const QString& = {}) override { print(text); return false; }
  bool AskOkCancel(const QString& text) override { print(text); return false; }
  int AskYesNoCancel(const QString& text) override { print(text); return 0; }
  bool InputQuery(const QString&, const QString& prompt, QString&) override {
    print(prompt);
    return false;
  }
  QString OpenFileName(const QString&, const QString&, const QString&) override { return {}; }
  QString SaveFileName(const QString&, const QString&, const QString&) override { return {}; }
  QString ExistingDirectory(const QString&, const QString&) override { return {}; }

private:
  static void print(const QString& text) {
    std::fprintf(stderr, "%s: %s\n", qUtf8Printable(Caption()), qUtf8Printable(text));
  }
};

TPrompter*& current() {
  static TPrompter* prompter = nullptr;
  return prompter;
}

TPrompter*& standard() {
  static TPrompter* prompter = nullptr;
  return prompter;
}

// A QPointer reads null once the window is destroyed, where a raw pointer would dangle.
QPointer<QObject>& owner() {
  static QPointer<QObject> window;
  return window;
}

}  // namespace

// The old owner is saved before the slot is overwritten, so nested guards must end in reverse
// order to restore it.
TPrompter::TOwner::TOwner(QObject* window) : m_previous(owner()) { owner() = window; }

TPrompter::TOwner::~TOwner() { owner() = m_previous; }

QObject* TPrompter::Owner() { return owner().data(); }

TPrompter& TPrompter::Instance() {
  static TConsolePrompter console;
  // Not owned: whoever installed it must pass nullptr before destroying it.
  if (current()) return *current();
  return standard() ? *standard() : console;
}

void TPrompter::SetInstance(TPrompter* prompter) { current() = prompter; }

void TPrompter::SetDefault(TPrompter* prompter) { standard() = prompter; }

QString TPrompter::Caption() { return QStringLiteral("Орванта"); }
