#pragma once
#include <QPointer>
#include <QString>

// Every message box, question, input box and file dialog of the program goes
// through the current prompter. The program installs the one that shows Qt
// dialogs captioned "Орванта" as the default (TQtPrompter); tests install a
// scripted one. Without either, messages go to the error stream and every
// question is answered "no".
class TPrompter {
public:
  virtual ~TPrompter() = default;

  virtual void Info(const QString& text) = 0;
  virtual void Warning(const QString& text) = 0;
  virtual void Error(const QString& text) = 0;
  // A Yes/No question; an empty caption gives the program's own ("Орванта").
  virtual bool AskYesNo(const QString& text, const QString& caption = {}) = 0;
  virtual bool AskOkCancel(const QString& text) = 0;
  // 1 for Yes, -1 for No, 0 for Cancel or a closed box.
  virtual int AskYesNoCancel(const QString& text) = 0;
  // Input box: returns false when cancelled; value holds the initial and the typed text.
  virtual bool InputQuery(const QString& caption, const QString& prompt, QString& value) = 0;
  // File dialogs: an empty result means the user cancelled.
  virtual QString OpenFileName(const QString& caption, const QString& dir, const QString& filter) = 0;
  virtual QString SaveFileName(const QString& caption, const QString& dir, const QString& filter) = 0;
  // The same dialog for a caller that asks about replacing an existing file
  // itself: the dialog asks nothing about it.
  virtual QString SaveFileNameNoReplaceQuestion(const QString& caption, const QString& dir, const QString& filter) {
    return SaveFileName(caption, dir, filter);
  }
  virtual QString ExistingDirectory(const QString& caption, const QString& dir) = 0;

  // The window the messages and questions shown meanwhile belong to: they
  // open over it, in front of it, rather than over whichever window happens
  // to be active. Set for as long as the guard lives (a QWidget of the
  // windows layer; none: the active window).
  class TOwner {
  public:
    explicit TOwner(QObject* window);
    ~TOwner();
    TOwner(const TOwner&) = delete;
    TOwner& operator=(const TOwner&) = delete;

  private:
    QPointer<QObject> m_previous;
  };
  // The owner set now, or nullptr (also once that window is gone).
  static QObject* Owner();

  static TPrompter& Instance();
  // Installs a prompter (not owned); nullptr restores the default one.
  static void SetInstance(TPrompter* prompter);
  // Sets the default prompter (not owned); nullptr: the error-stream one.
  static void SetDefault(TPrompter* prompter);
  static QString Caption();
};
