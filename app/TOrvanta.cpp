#include "TOrvanta.h"

#include <QToolButton>

#include "ProgramFolder.h"
#include "TApplication.h"
#include "TClientFolderTree.h"
#include "TDocSH.h"
#include "THelpForm.h"
#include "THistoryJournal.h"
#include "TMainClientsPage.h"
#include "TMainForm.h"
#include "TMainSettingsPage.h"
#include "TPRINTFORM.h"
#include "TReportForm.h"
#include "TSession.h"
#include "TSysParamForm.h"
#include "TUserParamForm.h"
#include "TUsersForm.h"
#include "Tdata.h"
#include "TenterForm.h"
#include "TfmFbConnect.h"
#include "TfmLanConnect.h"
#include "TfmProductTreeForm.h"
#include "TfmSaleEditor.h"
#include "TfmStageEditor.h"
#include "TfrmOtherSpr.h"

TOrvanta::TOrvanta() = default;
TOrvanta::~TOrvanta() = default;

int TOrvanta::Run(TApplication& app) {
  // The start, in this order: the main window, the database location window
  // (asked by the data module), then the data module, which chooses and opens
  // the database; the main window's first show performs the login.
  m_data = std::make_unique<Tdata>();
  m_main = std::make_unique<TMainForm>(m_session);
  m_main->DataModule = m_data.get();
  const auto workstation = ProgramFolder::ReadWorkstation(ProgramFolder::DefaultDir());
  m_main->NetworkClient = workstation.NetworkClient;
  m_main->FirebirdStore = workstation.FirebirdStore;
  Tdata* data = m_data.get();
  data->ChooseDatabase = [data] { return TfmLanConnect::Choose(data->ProgramDir); };
  data->ConnectFileStore = [data](FbOptions::TLocation& location) {
    return TfmFbConnect::Ask(data->ProgramDir, data->FileStoreCredentials, location);
  };
  data->DataModuleCreate();
  if (data->StartFailed) return 0;  // no database chosen: end without the window

  makeWindows();
  wireSettings();
  m_main->show();
  const int rc = app.exec();
  m_owned.clear();
  m_main.reset();
  m_data.reset();
  return rc;
}

void TOrvanta::makeWindows() {
  TConnection* db = &m_data->adoConnection;
  TMainForm* main = m_main.get();
  m_journal = keep(new THistoryJournal(db, m_session));
  m_lists = keep(new TfrmOtherSpr(db, m_session));
  m_quickHelp = keep(new THelpForm(db, m_session));
  main->QuickHelp = m_quickHelp;
  m_sysParams = keep(new TSysParamForm(db, m_session));
  m_lists->SysParams = m_sysParams;
  m_userParams = keep(new TUserParamForm());
  m_login = keep(new TenterForm(db, m_session));
  m_users = keep(new TUsersForm(db, m_session));
  auto* saleEditor = keep(new TfmSaleEditor(db, m_session));
  saleEditor->Host = main;
  main->fmSaleEditor = saleEditor;
  main->fmStageEditor = keep(new TfmStageEditor(db, m_session));
  auto* picker = keep(new TfmProductTreeForm(db, m_session));
  picker->SharedPicker = true;
  picker->Host = main;
  main->fmProductTreeForm = picker;
  saleEditor->ProductPicker = picker;
  // Document printing, the template manager and the client print forms.
  auto* report = keep(new TReportForm(db, m_data->ProgramDir));
  main->ReportForm = report;
  saleEditor->ReportForm = report;
  m_templates = keep(new TDocSH(db, m_session, m_data->ProgramDir, report));
  m_templates->ShowButtonHelp = [main](const QString& key) { main->OpenHelpPage(key); };
  saleEditor->DocSH = m_templates;
  auto* printForms = keep(new TPRINTFORM(&m_data->ConnectPrint, db, m_session, m_data->ProgramDir));
  printForms->ShowButtonHelp = [main](const QString& key) { main->OpenHelpPage(key); };
  main->PRINTFORM = printForms;
  QObject::connect(main->SettingsPage()->TemplatesButton(), &QToolButton::clicked, [templates = m_templates] { templates->exec(); });

  // The introduction of the quick help points at the folder tree with a red frame.
  m_quickHelp->FolderTreeFrame = [main](bool on) {
    if (main->ClientsPage()->Folders())
      main->ClientsPage()->Folders()->tree->setStyleSheet(on ? QStringLiteral("QTreeWidget { border: 3px solid red; }") : QString());
  };
  m_login->OpenHelp = [main](const QString& key) { return main->OpenHelpPage(key); };
  m_login->SetSiteAddress(ProgramFolder::SiteAddress(ProgramFolder::DefaultDir()));
  main->LoginWindow = m_login;
}

// The settings page's commands open the administration windows.
void TOrvanta::wireSettings() {
  TMainForm* form = m_main.get();
  const auto help = [form](const QString& key) { return form->OpenHelpPage(key); };
  m_users->OpenHelp = help;
  m_lists->OpenHelp = help;
  TMainSettingsPage* settings = form->SettingsPage();
  settings->OnUsers = [users = m_users] { users->exec(); };
  settings->OnUserSettings = [this] {
    // Opening the settings makes a counter for every template that has none.
    m_sysParams->LoadDocNumbering();
    m_userParams->ShowFor(m_data->adoConnection, m_session);
    // Switching the quick help on again brings it back with its first topic.
    if (m_session.ShowHelp) m_quickHelp->ShowQuickHelp(1);
  };
  settings->OnSystemSettings = [this] { m_sysParams->ShowFor(); };
  settings->OnReferenceLists = [lists = m_lists] { lists->exec(); };
  settings->OnJournal = [journal = m_journal] { journal->exec(); };
}
