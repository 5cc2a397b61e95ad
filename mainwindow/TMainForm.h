#pragma once
#include <QMainWindow>

#include "TSession.h"

class TenterForm;

// The main window of the program. Its first show performs the login.
class TMainForm : public QMainWindow {
  Q_OBJECT
public:
  explicit TMainForm(QWidget* parent = nullptr);

  // Workstation switches read at start-up.
  bool NetworkClient = false;
  bool FirebirdStore = false;
  QString Version = QStringLiteral("8.0");
  QString CaptionBase;

  // The login window shown by the first show (set by the start-up sequence).
  TenterForm* LoginWindow = nullptr;
  // True when the start-up found no database: the window closes at once.
  bool StartFailed = false;

  // The current user as the main window keeps it (one copy, in the session).
  int UserId() const { return TSession::Current().UserId; }
  QString UserAccess() const { return TSession::Current().UserAccess; }
  int EnterCode() const { return TSession::Current().EnterCode; }
  bool MayChangeCollections() const { return TSession::Current().MainMayChangeCollections; }
  bool MayDeleteTemplates() const { return TSession::Current().MayDeleteTemplates; }

  // Closes the window without the closing question (failed start, cancelled login).
  void CloseByCode();
  // Runs the steps of the first show; false when the program is to end.
  bool FormShow();

protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

private:
  bool m_shown = false;
  bool m_closingByCode = false;
};

extern TMainForm* MainForm;
