/*
 * Docks a single mailer form into the given sheet and routes its status text, wait notice, help
 * and about requests to the main window. ShowPage does nothing until the user is logged in and the
 * registry's database is open; then it hands over the program folder and the connection before the
 * form's own FormShow. ReopenLists passes straight to the mailer.
 */
#include "TMainMailingPage.h"

#include <QLabel>
#include <QVBoxLayout>

#include "TConnection.h"
#include "TMainForm.h"
#include "TSession.h"
#include "TmailerForm.h"

TMainMailingPage::TMainMailingPage(TMainForm& main, TSession& session, QWidget* sheet) : QObject(sheet), m_main(main), m_session(session) {
  mailerContainer = new QWidget(sheet);
  mailerContainer->setObjectName(QStringLiteral("mailerContainer"));
  (new QVBoxLayout(mailerContainer))->setContentsMargins(0, 0, 0, 0);
  (new QVBoxLayout(sheet))->addWidget(mailerContainer);
  m_mailer = new TmailerForm(m_session, mailerContainer);
  mailerContainer->layout()->addWidget(m_mailer);
  m_mailer->SetStatusText = [this](const QString& text) { m_main.textSize->setText(text); };
  m_mailer->ShowWait = [this](bool show, const QString& text) { m_main.ShowWait(show, text); };
  m_mailer->ShowButtonHelp = [this](const QString& key) { m_main.OpenHelpPage(key); };
  m_mailer->ShowHelp = [this] { m_main.helpBtn1Click_(); };
  m_mailer->ShowAbout = [this] { m_main.aboutButtonClick(); };
}

void TMainMailingPage::ShowPage() {
  if (!m_session.LoggedIn) return;
  TConnection* c = m_main.RegistryConnection();
  if (!c || !c->Connected()) return;
  m_mailer->ProgramDir = m_main.ProgramFolderPath();
  // Set only when the registry's connection is another object, so showing the page again keeps the
  // one in use.
  if (m_mailer->Connection() != c) m_mailer->SetConnection(c);
  m_mailer->FormShow();
}

void TMainMailingPage::ReopenLists() { m_mailer->OpenQueries(); }
