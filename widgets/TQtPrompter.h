#pragma once
#include "TPrompter.h"

// The prompter of the program: Qt's message boxes, input boxes and file
// dialogs, captioned "Орванта", over the active window.
class TQtPrompter final : public TPrompter {
public:
  // Makes it the default prompter of the process.
  static void Install();

  void Info(const QString& text) override;
  void Warning(const QString& text) override;
  void Error(const QString& text) override;
  bool AskYesNo(const QString& text, const QString& caption = {}) override;
  bool AskOkCancel(const QString& text) override;
  int AskYesNoCancel(const QString& text) override;
  bool InputQuery(const QString& caption, const QString& prompt, QString& value) override;
  QString OpenFileName(const QString& caption, const QString& dir, const QString& filter) override;
  QString SaveFileName(const QString& caption, const QString& dir, const QString& filter) override;
  QString SaveFileNameNoReplaceQuestion(const QString& caption, const QString& dir, const QString& filter) override;
  QString ExistingDirectory(const QString& caption, const QString& dir) override;

  // Where a save dialog starts: a full path as it is; a bare or relative file
  // name, or nothing, in the user's documents folder.
  static QString SaveStart(const QString& proposed);
};
