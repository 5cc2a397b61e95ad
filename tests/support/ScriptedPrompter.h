#pragma once
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include "TPrompter.h"

// A prompter for tests: it records every message and question, and answers
// from a queue that the test fills. With nothing queued a question is
// answered No (Cancel), an input box is cancelled and a file dialog gives "".
class ScriptedPrompter : public TPrompter {
public:
  struct Shown {
    QString kind;  // "info", "warning", "error", "yesno", "okcancel", "yesnocancel", "input", "open", "save", "dir"
    QString text;
    QString caption;  // the caption of a Yes/No question ("Орванта" unless one was given)
    QString owner;    // objectName of the window it belonged to (TPrompter::TOwner); empty: none
  };

  ScriptedPrompter();   // installs itself
  ~ScriptedPrompter() override;  // restores the default prompter

  void Answer(const QVariant& answer) { m_answers << answer; }
  QVector<Shown> shown;
  // The folder or file name each file dialog proposed, in order.
  QStringList proposed;
  QStringList Texts() const;
  bool Saw(const QString& text) const;  // some message contained text
  void Clear() { shown.clear(); }
  int Pending() const { return int(m_answers.size()); }

  void Info(const QString& text) override;
  void Warning(const QString& text) override;
  void Error(const QString& text) override;
  bool AskYesNo(const QString& text, const QString& caption = {}) override;
  bool AskOkCancel(const QString& text) override;
  int AskYesNoCancel(const QString& text) override;
  bool InputQuery(const QString& caption, const QString& prompt, QString& value) override;
  QString OpenFileName(const QString& caption, const QString& dir, const QString& filter) override;
  QString SaveFileName(const QString& caption, const QString& dir, const QString& filter) override;
  QString ExistingDirectory(const QString& caption, const QString& dir) override;

private:
  QVariant next();
  void add(const QString& kind, const QString& text, const QString& caption = {});
  QVariantList m_answers;
};
