// The page "Настройки" of the main window and its commands.
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QSaveFile>
#include <QScrollArea>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "DatabaseCheck.h"
#include "CardToolButton.h"
#include "Errors.h"
#include "ExcelImport.h"
#include "Log.h"
#include "ProgramFolder.h"
#include "ServiceWindows.h"
#include "Synchronisation.h"
#include "TClientFolderTree.h"
#include "TClientGroupsBar.h"
#include "TGrid.h"
#include "TMainClientsPage.h"
#include "TMainForm.h"
#include "TMainSettingsPage.h"
#include "TPrompter.h"
#include "TReserveQuestionForm.h"
#include "TSession.h"
#include "TUtility.h"
#include "Tdata.h"
#include "TclientEditorForm.h"
#include "TfmExcelExport.h"
#include "TfrmReqnBank.h"
#include "TprogressForm.h"
#include "UsersAdmin.h"
#include "HelpKey.h"

// The group must already have a layout, because group->layout() is what AddToolButton is handed;
// the constructor's group helper installs one first. The common minimum width of 260 keeps short
// captions from giving narrow buttons.
QToolButton* TMainSettingsPage::settingsButton(QWidget* group, const char* name, const QString& caption,
                                       const QString& hint) {
  QToolButton* b = AddToolButton(group, group->layout(), name, caption, hint);
  b->setMinimumWidth(260);
  return b;
}

// The page object is a child of the sheet and goes with it, while m_main and m_session are plain
// references that must outlive it. The groups are built from top to bottom and most commands are
// connected at the end. Rights are not looked at here: ApplyRights handles the buttons, and
// several commands check the user again when they run.
TMainSettingsPage::TMainSettingsPage(TMainForm& main, TSession& session, QWidget* sheet)
    : QObject(sheet), m_main(main), m_session(session), configTabSheet(sheet) {
  auto* outer = new QVBoxLayout(configTabSheet);
  auto* scroll = new QScrollArea(configTabSheet);
  scroll->setWidgetResizable(true);
  outer->addWidget(scroll);
  auto* panelGroups = new QWidget(scroll);
  panelGroups->setObjectName(QStringLiteral("panelGroups"));
  auto* grid = new QVBoxLayout(panelGroups);
  scroll->setWidget(panelGroups);
  // Makes one titled group and returns it ready for settingsButton. The QVBoxLayout is created on
  // the box before anything is added, since the help button and the command buttons both go in
  // through g->layout(). Without a helpKey the group gets no "?" button.
  auto group = [&](const QString& caption, const char* helpKey = nullptr) {
    auto* g = new QGroupBox(caption, panelGroups);
    new QVBoxLayout(g);
    grid->addWidget(g);
    if (helpKey) {
      // A help button carries its topic key.
      auto* help = new QToolButton(g);
      help->setText(QStringLiteral("?"));
      HelpKey::Set(help, QString::fromLatin1(helpKey));
      g->layout()->addWidget(help);
      // The pointer is captured by value because the local variable is gone once the helper
      // returns, while the button lives on. ShowButtonHelp receives the button itself, which
      // carries the key set above.
      connect(help, &QToolButton::clicked, this, [this, help] { m_main.ShowButtonHelp(help); });
    }
    return g;
  };
  auto* org = group(QStringLiteral("Данные по нашей организации"), "DataOrg");
  RzbtnSotr = settingsButton(org, "RzbtnSotr", QStringLiteral("Сотрудники"), QStringLiteral("Настройки работы программы"));
  RzbtnRnB = settingsButton(org, "RzbtnRnB", QStringLiteral("Реквизиты и банки"), QStringLiteral("Настройки работы программы"));
  auto* lists = group(QStringLiteral("Справочники / Журнал изменений"), "MainSpr");
  // The reference lists' editor ("Прочие справочники") is reached by this
  // button alone; the rights table hides it for a guest by its holder's name.
  auto* otherLists = new QWidget(lists);
  otherLists->setObjectName(QStringLiteral("TabSheet5"));
  (new QVBoxLayout(otherLists))->setContentsMargins(0, 0, 0, 0);
  lists->layout()->addWidget(otherLists);
  // The button goes into the holder, not straight into the group, so hiding the holder takes this
  // button with it and leaves the journal button of the same group in place.
  RzbtnProductWindowOpen = settingsButton(otherLists, "RzbtnProductWindowOpen", QStringLiteral("Редактировать справочники"), {});
  RzToolButton39 = settingsButton(lists, "RzToolButton39", QStringLiteral("Журнал изменений"), {});
  auto* users = group(QStringLiteral("Пользователи"), "Users");
  UsersButton = settingsButton(users, "UsersButton", QStringLiteral("Пользователи "),
                               QStringLiteral("Настройка информации и прав пользователей"));
  RzToolButton14 = settingsButton(users, "RzToolButton14", QStringLiteral("Настройки текущего пользователя"),
                                  QStringLiteral("Настройка работы программы относительно текущего пользователя"));
  auto* common = group(QStringLiteral("Общие настройки"), "MainSettings");
  NastrSist = settingsButton(common, "NastrSist", QStringLiteral("Настройки системы"), QStringLiteral("Настройки работы программы"));
  auto* base = group(QStringLiteral("База данных"), "MainDataBase");
  SaveDBButton = settingsButton(base, "SaveDBButton", QStringLiteral("Резервировать базу данных "),
                 QStringLiteral("Создать резервную копию текущей базы данных"));
  DBPathButton = settingsButton(base, "DBPathButton", QStringLiteral("Путь к базе данных "),
                 QStringLiteral("Указать новое расположение базы данных"));
  SynchButton = settingsButton(base, "SynchButton", QStringLiteral("Синхронизация"),
                               QStringLiteral("Дополнить текущую базу данных сведениями из другой базы данных"));
  btnLoadFromExcel = settingsButton(base, "btnLoadFromExcel", QStringLiteral("Загрузка клиентов из MS Excel"), {});
  RzToolButton3 = settingsButton(base, "RzToolButton3", QStringLiteral("Загрузка справочника товаров(услуг) из MS Excel"), {});
  connect(btnLoadFromExcel, &QToolButton::clicked, this, [this] { btnLoadFromExcelClick(); });
  connect(RzToolButton3, &QToolButton::clicked, this, [this] { btnLoadTovarFromExcelClick(); });
  // Kept out of sight: the upgrade from a chosen schema file.
  updateBD = settingsButton(base, "updateBD", QStringLiteral("Обновить базу данных"), {});
  updateBD->hide();
  connect(updateBD, &QToolButton::clicked, this, [this] { updateBDClick(); });
  auto* templates = group(QStringLiteral("Шаблоны документов"), "TemplateDocs");
  RzToolButton8 = settingsButton(templates, "RzToolButton8", QStringLiteral("Редактировать шаблоны документов"), {});
  auto* note = new QLabel(QStringLiteral("В данном разделе Вы можете редактировать встроенные шаблоны документов.\n"
                                         "Так же Вы можете загрузить свои документы (например договоры и коммерческие предложения)."),
                          templates);
  templates->layout()->addWidget(note);
  // The stretch takes the spare height, so the groups stay together at the top of a tall window.
  grid->addStretch();

  // Wraps a hook for connect. The hook is captured by reference and tested at the moment of the
  // click: these members can be filled only after the constructor has run, and a copy taken now
  // would stay empty for good. Pass it a member of this page, never a temporary, which would be
  // gone by the time of the click.
  const auto call = [](const std::function<void()>& f) {
    return [&f] {
      if (f) f();
    };
  };
  connect(UsersButton, &QToolButton::clicked, this, [this] { UsersButtonClick(); });
  // The names do not match here: the button RzToolButton14 runs the handler RzToolButton6Click.
  connect(RzToolButton14, &QToolButton::clicked, this, [this] { RzToolButton6Click(); });
  connect(NastrSist, &QToolButton::clicked, this, call(OnSystemSettings));
  connect(RzbtnProductWindowOpen, &QToolButton::clicked, this, call(OnReferenceLists));
  connect(RzToolButton39, &QToolButton::clicked, this, call(OnJournal));
  connect(RzbtnRnB, &QToolButton::clicked, this, [this] { btnRnBClick(); });
  connect(RzbtnSotr, &QToolButton::clicked, this, [this] { btnSotrClick(); });
  connect(SaveDBButton, &QToolButton::clicked, this, [this] { SaveDBButtonClick(); });
  connect(DBPathButton, &QToolButton::clicked, this, [this] { DBPathButtonClick(); });
  connect(SynchButton, &QToolButton::clicked, this, [this] { SynchButtonClick(); });
}

// The template button can only lose its enabled state here: the present state is ANDed with the
// right, so a button disabled earlier stays disabled even when the session has the right. Whatever
// else decides that state has to run before this call. The synchronisation button, in contrast, is
// shown or hidden afresh each time.
void TMainSettingsPage::ApplyRights(const TSession& s) {
  RzToolButton8->setEnabled(RzToolButton8->isEnabled() && s.MayDeleteTemplates);
  // The synchronisation rewrites clients: offered to the administrator only.
  SynchButton->setVisible(s.IsAdmin());
}

// ---------------------------------------------------------------- our organisation

TfrmReqnBank* TMainSettingsPage::ReqnBankForm() {
  // The window is made once and kept, so its grid is registered and its column widths are loaded
  // once too. It also keeps the connection it was given at that moment. Callers only choose a page
  // and run it.
  if (!frmReqnBank) {
    frmReqnBank = new TfrmReqnBank(m_main.RegistryConnection(), m_session, &m_main);
    frmReqnBank->SetHost(m_main.CardHost());
    // The window's organisation list keeps its column widths in "orgGrid".
    m_main.RegisterGridLayout(QStringLiteral("orgGrid"), frmReqnBank->orgGrid);
    m_main.LoadGridColumnWidths(frmReqnBank->orgGrid, QStringLiteral("orgGrid"));
  }
  return frmReqnBank;
}

void TMainSettingsPage::btnRnBClick() {
  TfrmReqnBank* form = ReqnBankForm();
  // The page is set before every exec because the kept window would otherwise open on the page the
  // previous command left.
  form->Requisits->setCurrentWidget(form->MainR);
  form->exec();
}

void TMainSettingsPage::btnSotrClick() {
  TfrmReqnBank* form = ReqnBankForm();
  form->Requisits->setCurrentWidget(form->Employee);
  form->exec();
}

// ---------------------------------------------------------------- database

void TMainSettingsPage::SaveDBButtonClick() {
  // CheckAdmin answers with the text of the refusal, and an empty text lets the user go on. No
  // copy is made in this method: it leaves the path of the wanted backup in reserve.path and asks
  // for a restart.
  if (const QString refusal = UsersAdmin::CheckAdmin(m_session); !refusal.isEmpty()) {
    TUtility::Warning(refusal);
    return;
  }
  if (!TUtility::AskYesNo(QStringLiteral("Резервирование базы данных потребует перезагрузки программы. Продолжить?")))
    return;
  const QString target = TPrompter::Instance().SaveFileName(
      QString(), QStringLiteral("TessalyDataBase копия.ovdb"), QStringLiteral("База данных \"Орванта\" (*.ovdb)"));
  if (target.isEmpty()) return;
  // The next start writes the backup named here (the extension added when missing).
  const QString backup = DatabaseCheck::BackupName(target);
  // A backup over the open database itself is refused. The comparison uses the name after
  // BackupName has completed it, so a name typed without its extension is caught as well.
  if (m_main.DataModule && DatabaseCheck::NamesDatabaseFile(m_main.DataModule->DatabasePath, backup)) {
    TUtility::Warning(DatabaseCheck::BackupRefusedText());
    return;
  }
  QSaveFile file(QDir(m_main.ProgramFolderPath()).filePath(QStringLiteral("reserve.path")));
  // QSaveFile writes to a temporary file and puts it in place of reserve.path only on commit, so a
  // failure in any of the three steps leaves no half-written path for the next start to follow. A
  // failed write returns -1, hence the test below zero.
  if (!file.open(QIODevice::WriteOnly) || file.write(backup.toUtf8()) < 0 || !file.commit()) {
    TUtility::Warning(QStringLiteral("Не удалось записать файл reserve.path"));
    return;
  }
  // The program stays: no backup is pending for its next start.
  if (!m_main.RestartAfterClose()) QFile::remove(QDir(m_main.ProgramFolderPath()).filePath(QStringLiteral("reserve.path")));
}

void TMainSettingsPage::DBPathButtonClick() {
  // The pointer is a QPointer: it turns null when the dialog is destroyed, and a new dialog is
  // then made here.
  if (!ChangeDBFrom) ChangeDBFrom = new TChangeDBFrom(&m_main);
  if (ChangeDBFrom->exec() != QDialog::Accepted) return;
  // A blank path: the next start finds no database and asks for one.
  const QString previous = m_main.DataModule ? ProgramFolder::ReadPathFile(m_main.DataModule->ProgramDir) : QString();
  // The old path had to be read before this step, since the blank one takes its place. An error
  // here ends the command before any restart is asked for.
  try {
    if (m_main.DataModule) m_main.DataModule->SetDatabasePath(QStringLiteral(" "));
  } catch (const TAppError& e) {
    Log::Write(QStringLiteral("Смена пути к базе данных: база не проверена"), e.what());
    TPrompter::Instance().Error(e.Text());
    return;
  }
  // The program stays: it keeps its database for the next start too.
  if (!m_main.RestartAfterClose() && m_main.DataModule) {
    // Putting the old path back can fail too. That is logged and shown like the first failure,
    // because the next start would then not find the path the user expects.
    try {
      m_main.DataModule->SetDatabasePath(previous);
    } catch (const TAppError& e) {
      Log::Write(QStringLiteral("Смена пути к базе данных не выполнена"), e.what());
      TPrompter::Instance().Error(e.Text());
    }
  }
}

void TMainSettingsPage::SynchButtonClick() {
  const TSession& session = m_session;
  if (const QString refusal = UsersAdmin::CheckAdmin(session); !refusal.isEmpty()) {
    TUtility::Warning(refusal);
    return;
  }
  TConnection* db = m_main.RegistryConnection();
  if (!db) return;
  // Reserve runs the backup command and ends here, so the user has to start the synchronisation
  // again afterwards. Continue goes on to the choice of a file, and every other answer leaves
  // without doing anything.
  TReserveQuestionForm question(&m_main);
  const int answer = question.exec();
  if (answer == TReserveQuestionForm::Reserve) {
    SaveDBButtonClick();
    return;
  }
  if (answer != TReserveQuestionForm::Continue) return;
  const QString path =
      TPrompter::Instance().OpenFileName(QString(), QString(), QStringLiteral("База данных \"Орванта\" (*.ovdb)"));
  if (path.isEmpty()) return;

  TprogressForm progress(&m_main);
  // Both callbacks hold a reference to the progress form on this method's stack. They are valid
  // only until the method returns, so steps must not be stored anywhere that outlives the call to
  // Run.
  Synchronisation::TProgress steps;
  steps.Start = [&progress](int total, const QString& text) { progress.Start(total, text); };
  steps.Step = [&progress] { progress.Step(); };
  const Synchronisation::TResult result = Synchronisation::Run(*db, session, path, steps);
  progress.close();
  // A refused file ends the command after its warning, with nothing reloaded. A run that failed in
  // another way is warned about too, but still goes on to the reload below, so that the client
  // list and the groups show what the database holds now. The closing message appears only after
  // success.
  if (!result.Ok) {
    TUtility::Warning(result.Message);
    if (result.FileRefused) return;
  }
  m_main.ReloadClientList();
  m_main.ClientsPage()->LoadClientGroups();
  if (result.Ok) TUtility::Info(QStringLiteral("Синхронизация завершена"));
}

// ---------------------------------------------------------------- Excel imports

int TMainSettingsPage::showImport(int page) {
  // The window is kept between imports, so the page is set each time: the callers pass 1 for
  // clients and 2 for products. They make the window themselves beforehand, because they need it
  // to set TargetFolderId; the check here covers a call that has not done so. The result comes
  // from the replacement hook when one is set, otherwise from exec.
  if (!ExcelExport) ExcelExport = new TfmExcelExport(m_main.RegistryConnection(), m_session, &m_main);
  ExcelExport->pageControl->setCurrentIndex(page);
  return ExecExcelExport ? ExecExcelExport(*ExcelExport) : ExcelExport->exec();
}

void TMainSettingsPage::ImportClientsFromExcel(int folder) {
  // Every path to the client import checks the role, not only the button.
  if (!ExcelImport::MayImportClients(m_session)) {
    TPrompter::Instance().Warning(QStringLiteral("Загружать клиентов может только администратор."));
    return;
  }
  if (!m_main.RegistryConnection()) return;
  if (!ExcelExport) ExcelExport = new TfmExcelExport(m_main.RegistryConnection(), m_session, &m_main);
  // The folder has to be in place before showImport, which runs the window modally and comes back
  // only when it is closed.
  ExcelExport->TargetFolderId = folder;
  showImport(1);
  // The list is read again whatever showImport returned, so a cancelled import reloads it as well.
  m_main.ReloadClientList();
}

// The folder is the one selected in the tree at the moment of the click; the role check is left to
// ImportClientsFromExcel.
void TMainSettingsPage::btnLoadFromExcelClick() { ImportClientsFromExcel(m_main.ClientsPage()->Folders()->SelectedFolderId()); }

void TMainSettingsPage::btnLoadTovarFromExcelClick() {
  // Products have a right of their own, separate from the one that guards the client import.
  if (!ExcelImport::MayImportProducts(m_session)) {
    TPrompter::Instance().Warning(QStringLiteral("Нет права на загрузку товаров (услуг)."));
    return;
  }
  if (!m_main.RegistryConnection()) return;
  // Products belong to no folder: a folder left from a client import is not passed on.
  if (!ExcelExport) ExcelExport = new TfmExcelExport(m_main.RegistryConnection(), m_session, &m_main);
  ExcelExport->TargetFolderId = 0;
  showImport(2);
  m_main.ReloadClientList();
}

// ---------------------------------------------------------------- settings commands

void TMainSettingsPage::UsersButtonClick() {
  if (const QString refusal = UsersAdmin::CheckAdmin(m_session); !refusal.isEmpty()) {
    TUtility::Warning(refusal);
    return;
  }
  // The users are a page of the own-organisation window, so this command shares one kept instance
  // with btnRnBClick and btnSotrClick.
  TfrmReqnBank* form = ReqnBankForm();
  form->Requisits->setCurrentWidget(form->UsersPage);
  form->exec();
  // New or deleted users show on the card's access tab.
  if (TclientEditorForm* card = m_main.ClientsPage()->Card(); card && card->Hooks.LoadAccess) card->Hooks.LoadAccess();
}

// The two steps do not depend on each other: without a settings hook no window opens, yet the
// reminders are still read again. Both the card and its hook may be missing, and each is tested
// before use.
void TMainSettingsPage::RzToolButton6Click() {
  if (OnUserSettings) OnUserSettings();
  if (TclientEditorForm* card = m_main.ClientsPage()->Card(); card && card->Hooks.LoadReminders) card->Hooks.LoadReminders();
}

// The chosen file becomes the scheme connection of the data module, and UpgradeSchema then works
// with it. Any TAppError while the file is opened or probed is logged and ends the command, so
// UpgradeSchema is reached only with a file that could be read as a database.
void TMainSettingsPage::updateBDClick() {
  if (const QString refusal = UsersAdmin::CheckAdmin(m_session); !refusal.isEmpty()) {
    TUtility::Warning(refusal);
    return;
  }
  if (!m_main.DataModule) return;
  const QString file = TPrompter::Instance().OpenFileName(QString(), m_main.ProgramFolderPath(),
                                                          QStringLiteral("Схема базы данных \"Орванта\" (*.scheme)"));
  if (file.isEmpty()) return;
  try {
    // SQLite can open a file without reading its contents, so a successful Open alone proves
    // little; the query that follows forces the first read.
    m_main.DataModule->adoConnection_scheme.SetPath(file);
    m_main.DataModule->adoConnection_scheme.Open(false);
    // A file that is no database fails here, not halfway through the upgrade.
    m_main.DataModule->adoConnection_scheme.Scalar(QStringLiteral("SELECT count(*) FROM sqlite_master"));
  } catch (const TAppError& e) {
    Log::Write(QStringLiteral("Схема базы данных не открыта: ") + file, e.what());
    TPrompter::Instance().Error(QStringLiteral("Ошибка при открытии базы данных"));
    return;
  }
  if (m_main.DataModule->UpgradeSchema()) TPrompter::Instance().Info(QStringLiteral("Обновление завершено"));
  else TPrompter::Instance().Error(QStringLiteral("Ошибка при обновлении"));
}
