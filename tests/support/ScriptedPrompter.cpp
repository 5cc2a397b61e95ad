/*
 * Takes the place of the program's dialogs while a test runs: construction makes the object the
 * TPrompter instance, destruction sets that back to null. Each dialog call first records itself
 * through add(); a question then takes one answer from the front of a queue that all kinds of
 * question share. Answers must therefore be queued before the call, in the order the questions
 * will come.
 */
#include "ScriptedPrompter.h"

#include <QObject>

ScriptedPrompter::ScriptedPrompter() { TPrompter::SetInstance(this); }

ScriptedPrompter::~ScriptedPrompter() { TPrompter::SetInstance(nullptr); }

QStringList ScriptedPrompter::Texts() const {
  QStringList out;
  for (const auto& s : shown) out << s.text;
  return out;
}

bool ScriptedPrompter::Saw(const QString& text) const {
  for (const auto& s : shown)
    if (s.text.contains(text)) return true;
  return false;
}

void ScriptedPrompter::add(const QString& kind, const QString& text, const QString& caption) {
  // The owner's name is copied at the moment of the call, so the record stays readable after that
  // window is gone.
  const QObject* owner = TPrompter::Owner();
  shown.push_back({kind, text, caption, owner ? owner->objectName() : QString()});
}

// An empty queue gives an invalid QVariant, which the callers' conversions turn into false, 0 or
// an empty string.
QVariant ScriptedPrompter::next() { return m_answers.isEmpty() ? QVariant() : m_answers.takeFirst(); }

void ScriptedPrompter::Info(const QString& text) { add(QStringLiteral("info"), text); }
void ScriptedPrompter::Warning(const QString& text) { add(QStringLiteral("warning"), text); }
void ScriptedPrompter::Error(const QString& text) { add(QStringLiteral("error"), text); }

bool ScriptedPrompter::AskYesNo(const QString& text, const QString& caption) {
  add(QStringLiteral("yesno"), text, caption.isEmpty() ? Caption() : caption);
  return next().toBool();
}

bool ScriptedPrompter::AskOkCancel(const QString& text) {
  add(QStringLiteral("okcancel"), text);
  return next().toBool();
}

int ScriptedPrompter::AskYesNoCancel(const QString& text) {
  add(QStringLiteral("yesnocancel"), text);
  return next().toInt();
}

bool ScriptedPrompter::InputQuery(const QString& caption, const QString& prompt, QString& value) {
  add(QStringLiteral("input"), caption + QStringLiteral(" / ") + prompt);
  const QVariant a = next();
  // Only an invalid answer cancels, and value then keeps its old text; a queued "" counts as input
  // and empties value.
  if (!a.isValid()) return false;
  value = a.toString();
  return true;
}

QString ScriptedPrompter::OpenFileName(const QString& caption, const QString& dir, const QString& filter) {
  proposed << dir;
  add(QStringLiteral("open"), caption + QStringLiteral(" | ") + filter);
  return next().toString();
}

QString ScriptedPrompter::SaveFileName(const QString& caption, const QString& dir, const QString& filter) {
  proposed << dir;
  add(QStringLiteral("save"), caption + QStringLiteral(" | ") + filter);
  return next().toString();
}

QString ScriptedPrompter::ExistingDirectory(const QString& caption, const QString&) {
  add(QStringLiteral("dir"), caption);
  return next().toString();
}
