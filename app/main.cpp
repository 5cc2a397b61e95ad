#include <QDir>
#include <QLocale>
#include <memory>

#include "ProgramFolder.h"
#include "ServiceWindows.h"
#include "TApplication.h"
#include "TClientFolderTree.h"
#include "THelpForm.h"
#include "THistoryJournal.h"
#include "TMainForm.h"
#include <QToolButton>
#include "TSession.h"
#include "TSysParamForm.h"
#include "TUserParamForm.h"
#include "TSklad.h"
#include "TUsersForm.h"
#include "Tdata.h"
#include "TenterForm.h"
#include "TfmLanConnect.h"
#include "TfmFbConnect.h"
#include "TQtPrompter.h"
#include "TSaleInteresForm.h"
#include "TfmSaleEditor.h"
#include "TfmStageEditor.h"
#include "TDocSH.h"
#include "TPRINTFORM.h"
#include "TReportForm.h"
#include "TfmGroupTreeForm.h"
#include "TfmProductEditor.h"
#include "TfmProductTreeForm.h"
#include "TfrmProviders.h"
#include "TfrmFolderTree.h"
#include "TfrmOtherSpr.h"

namespace {

// Windows created by the start-up live until the program ends.
template <typename T>
T* keep(std::vector<std::unique_ptr<QWidget>>& owned, T* window) {
  owned.emplace_back(window);
  return window;
}

// The settings page's commands open the administration windows.
void wireSettings(TMainForm* form) {
  const auto help = [form](const QString& key) { return form->OpenHelpPage(key); };
  UsersForm->OpenHelp = help;
  frmOtherSpr->OpenHelp = help;
  form->OnUsers = [] { UsersForm->exec(); };
  form->OnUserSettings = [] {
    // Opening the settings makes a counter for every template that has none.
    SysParamForm->LoadDocNumbering();
    UserParamForm->ShowFor(data->adoConnection, TSession::Current());
    // Switching the quick help on again brings it back with its first topic.
    if (TSession::Current().ShowHelp && HelpForm) HelpForm->ShowQuickHelp(1);
  };
  form->OnSystemSettings = [] { SysParamForm->ShowFor(TSession::Current()); };
  form->OnReferenceLists = [] { frmOtherSpr->exec(); };
  form->OnJournal = [] { HistoryJournal->exec(); };
}

}  // namespace

int main(int argc, char** argv) {
  TApplication app(argc, argv);
  TQtPrompter::Install();
  QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
  TApplication::LoadTranslations();
  QDir::setCurrent(QCoreApplication::applicationDirPath());

  // The windows the start needs, in this order: the main window, the database
  // location window, then the data module, which chooses and opens the database.
  auto mainForm = std::make_unique<TMainForm>();
  MainForm = mainForm.get();
  const auto workstation = ProgramFolder::ReadWorkstation(ProgramFolder::DefaultDir());
  MainForm->NetworkClient = workstation.NetworkClient;
  MainForm->FirebirdStore = workstation.FirebirdStore;
  auto lanConnect = std::make_unique<TfmLanConnect>();
  fmLanConnect = lanConnect.get();
  auto fbConnect = std::make_unique<TfmFbConnect>();
  fmFbConnect = fbConnect.get();
  auto dataModule = std::make_unique<Tdata>();
  data = dataModule.get();
  data->ChooseDatabase = [] { return TfmLanConnect::Choose(data->ProgramDir); };
  data->ConnectFileStore = [](FbOptions::TLocation& location) {
    return TfmFbConnect::Ask(data->ProgramDir, data->FileStoreCredentials, location);
  };
  data->DataModuleCreate();
  if (data->StartFailed) return 0;  // no database chosen: end without the window

  TConnection* db = &data->adoConnection;
  std::vector<std::unique_ptr<QWidget>> owned;
  HistoryJournal = keep(owned, new THistoryJournal(db));
  fmAddLink = keep(owned, new TfmAddLink());
  frmOtherSpr = keep(owned, new TfrmOtherSpr(db));
  HelpForm = keep(owned, new THelpForm(db));
  clientFolderForm = keep(owned, new TclientFolderForm(db));
  WaitForm = keep(owned, new TWaitForm(MainForm));
  ChangeDBFrom = keep(owned, new TChangeDBFrom());
  SysParamForm = keep(owned, new TSysParamForm(db));
  UserParamForm = keep(owned, new TUserParamForm());
  enterForm = keep(owned, new TenterForm(db));
  fmLoadPanel = keep(owned, new TfmLoadPanel());
  UsersForm = keep(owned, new TUsersForm(db));
  fmSaleEditor = keep(owned, new TfmSaleEditor(db));
  SaleInteresForm = keep(owned, new TSaleInteresForm(db));
  fmStageEditor = keep(owned, new TfmStageEditor(db));
  fmProductEditor = keep(owned, new TfmProductEditor(db));
  fmProductTreeForm = keep(owned, new TfmProductTreeForm(db));
  fmProductTreeForm->SharedPicker = true;
  fmGroupTreeForm = keep(owned, new TfmGroupTreeForm(db));
  frmProviders = keep(owned, new TfrmProviders(db));  // made and never shown
  Sklad = keep(owned, new TSklad(db));
  frmFolderTree = keep(owned, new TfrmFolderTree());
  // Document printing, the template manager and the client print forms.
  ReportForm = keep(owned, new TReportForm(db, data->ProgramDir));
  DocSH = keep(owned, new TDocSH(db, data->ProgramDir, ReportForm));
  DocSH->ShowButtonHelp = [](const QString& key) { MainForm->OpenHelpPage(key); };
  PRINTFORM = keep(owned, new TPRINTFORM(&data->ConnectPrint, db, data->ProgramDir));
  PRINTFORM->ShowButtonHelp = [](const QString& key) { MainForm->OpenHelpPage(key); };
  QObject::connect(MainForm->RzToolButton8, &QToolButton::clicked, [] { DocSH->exec(); });

  // The introduction of the quick help points at the folder tree with a red frame.
  HelpForm->FolderTreeFrame = [](bool on) {
    if (MainForm->FolderTree)
      MainForm->FolderTree->tree->setStyleSheet(on ? QStringLiteral("QTreeWidget { border: 3px solid red; }") : QString());
  };
  enterForm->OpenHelp = [](const QString& key) { return MainForm->OpenHelpPage(key); };
  enterForm->SetSiteAddress(ProgramFolder::SiteAddress(ProgramFolder::DefaultDir()));
  MainForm->LoginWindow = enterForm;
  wireSettings(MainForm);

  // The main window's first show performs the login.
  MainForm->show();
  const int rc = app.exec();
  owned.clear();
  data = nullptr;
  fmLanConnect = nullptr;
  fmFbConnect = nullptr;
  MainForm = nullptr;
  return rc;
}
