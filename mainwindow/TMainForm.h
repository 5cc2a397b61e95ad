#pragma once
#include <QMainWindow>

#include "TSession.h"

class QLabel;
class QTabWidget;
class QToolButton;
class QWidget;
class TenterForm;
class THoverHelp;

// The main window of the program. Its first show performs the login; its pages
// host the windows of the registry, sales, catalogue, reports, calendar,
// mailing and settings.
class TMainForm : public QMainWindow {
  Q_OBJECT
public:
  explicit TMainForm(QWidget* parent = nullptr);

  // Workstation switches read at start-up.
  bool NetworkClient = false;
  bool FirebirdStore = false;
  QString Version = QStringLiteral("8.0");
  QString CaptionBase;
  QString SortFieldName = QStringLiteral("f_internalId");
  int GotoClientId = 0;
  bool FilterOn = false;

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
  // Applies the role table and the per-feature rights of the current user.
  void ApplyRights();
  // Busy window over the main window.
  void ShowWait(bool show, const QString& text);

  // Pages and panels other windows are docked into.
  QTabWidget* pageControl;
  QWidget* clientTabSheet;
  QTabWidget* MainPage;
  QWidget* TabClientMain;
  QWidget* clientleftPanel;
  QWidget* clientWorkPanel;
  QWidget* DocsTabSheet;
  QWidget* skladTabSheet;
  QTabWidget* pcSklad;
  QWidget* panelProds;
  QWidget* panelProvs;
  QWidget* ReportsTabSheet;
  QWidget* dateTabSheet;
  QWidget* TabSheet8;
  QWidget* mailerContainer;
  QWidget* configTabSheet;
  QWidget* panelHelp;
  QLabel* textSize;

  // Settings page commands; each opens its window through the hook the
  // start-up sequence installs (windows of the lower layers).
  QToolButton* UsersButton;
  QToolButton* RzToolButton14;
  QToolButton* NastrSist;
  QToolButton* RzbtnProductWindowOpen;
  QToolButton* RzToolButton39;
  QToolButton* RzToolButton8;
  std::function<void()> OnUsers, OnUserSettings, OnSystemSettings, OnReferenceLists, OnJournal;
  // Opens the help at a topic key; false when it could not be shown.
  std::function<bool(const QString&)> OpenHelpTopic;

protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

private:
  void buildPages();
  void buildSettingsPage();
  QToolButton* settingsButton(QWidget* group, const char* name, const QString& caption, const QString& hint);
  bool m_shown = false;
  bool m_closingByCode = false;
  THoverHelp* m_hover = nullptr;
};

extern TMainForm* MainForm;
