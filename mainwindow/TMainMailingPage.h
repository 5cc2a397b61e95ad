#pragma once
#include <QObject>

struct TSession;
class QWidget;
class TMainForm;
class TmailerForm;

// The page "Рассылка" of the main window: the one mailer, docked into the
// page; its lists open each time the page is shown (after the login).
class TMainMailingPage : public QObject {
public:
  TMainMailingPage(TMainForm& main, TSession& session, QWidget* sheet);

  void ShowPage();
  // The mailer's group and address lists read again.
  void ReopenLists();
  TmailerForm* Mailer() const { return m_mailer; }

private:
  TMainForm& m_main;
  TSession& m_session;
  QWidget* mailerContainer;
  TmailerForm* m_mailer;
};
