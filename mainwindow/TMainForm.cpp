#include "TMainForm.h"
#include "ClientCardHost.h"

#include <QTableView>
#include <QCloseEvent>
#include <QGroupBox>
#include <QTableView>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QStatusBar>
#include <QTableView>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSaveFile>
#include <QKeyEvent>

#include "ApiKey.h"
#include "Errors.h"
#include "ProgramFolder.h"
#include "DatabaseCheck.h"
#include "HoverHelp.h"
#include "THoverHelp.h"
#include "TPrompter.h"
#include "Tdata.h"
#include "UsersAdmin.h"
#include "TGrid.h"
#include "THelpForm.h"
#include "ApplyRights.h"
#include "ServiceWindows.h"
#include "TUtility.h"
#include "TaboutForm.h"
#include "TenterForm.h"
#include "TmailerForm.h"

namespace {

QWidget* page(QTabWidget* tabs, const char* name, const QString& caption) {
  auto* w = new QWidget(tabs);
  w->setObjectName(QString::fromLatin1(name));
  tabs->addTab(w, caption);
  return w;
}

QWidget* panel(QWidget* parent, const char* name) {
  auto* w = new QWidget(parent);
  w->setObjectName(QString::fromLatin1(name));
  auto* layout = new QVBoxLayout(w);
  layout->setContentsMargins(0, 0, 0, 0);
  return w;
}
}  // namespace

TMainForm::TMainForm(QWidget* parent) : QMainWindow(parent) {
  setObjectName(QStringLiteral("MainForm"));
  setWindowTitle(QStringLiteral("Орванта"));
  resize(1200, 780);
  buildPages();
  BuildReportsPage();
  Mailer = new TmailerForm(mailerContainer);
  mailerContainer->layout()->addWidget(Mailer);
  Mailer->SetStatusText = [this](const QString& text) { textSize->setText(text); };
  Mailer->ShowWait = [this](bool show, const QString& text) { ShowWait(show, text); };
  Mailer->ShowButtonHelp = [this](const QString& key) { OpenHelpPage(key); };
  Mailer->ShowHelp = [this] { helpBtn1Click_(); };
  Mailer->ShowAbout = [this] { aboutButtonClick(); };
  BuildCalendarPage();
  connect(pageControl, &QTabWidget::currentChanged, this, &TMainForm::pageControlChange);
  BuildClientRegistry();
  BuildClientCard();
  BuildClientFilters();
  BuildSalesPage();
  m_hover = new THoverHelp(this);
  m_hover->ShowTopic = [this](int topic) { ShowQuickHelp(topic); };
  m_hover->Install(this, HoverHelp::MainWindowTopics());
  InstallHelp();
  DadataApiKey = ApiKey::ReadDadataKey();
  qApp->installEventFilter(this);
}

void TMainForm::ShowQuickHelp(int topic) {
  if (QuickHelp) QuickHelp->ShowQuickHelp(topic);
}

TMainForm::~TMainForm() {
  // The cards that outlive this window must not call into it.
  if (ClientCardHost().Owner == this) ClientCardHost() = TClientCardHost();
}

void TMainForm::buildPages() {
  auto* central = new QWidget(this);
  auto* layout = new QVBoxLayout(central);
  layout->setContentsMargins(2, 2, 2, 2);
  pageControl = new QTabWidget(central);
  pageControl->setObjectName(QStringLiteral("pageControl"));
  layout->addWidget(pageControl);
  setCentralWidget(central);

  clientTabSheet = page(pageControl, "clientTabSheet", QStringLiteral("Реестр клиентов"));
  auto* clientLayout = new QVBoxLayout(clientTabSheet);
  MainPage = new QTabWidget(clientTabSheet);
  MainPage->setObjectName(QStringLiteral("MainPage"));
  clientLayout->addWidget(MainPage);
  TabClientMain = page(MainPage, "TabClientMain", QStringLiteral("Все клиенты"));
  auto* mainRow = new QHBoxLayout(TabClientMain);
  clientleftPanel = panel(TabClientMain, "clientleftPanel");
  clientWorkPanel = panel(TabClientMain, "clientWorkPanel");
  clientWorkPanel->hide();
  // The list and the card beside it share the width evenly at first.
  mainRow->addWidget(clientleftPanel, 1);
  mainRow->addWidget(clientWorkPanel, 1);

  DocsTabSheet = page(pageControl, "DocsTabSheet", QStringLiteral("Продажи/Документы"));
  skladTabSheet = page(pageControl, "skladTabSheet", QStringLiteral("Товары/Услуги/Поставщики"));
  auto* skladLayout = new QVBoxLayout(skladTabSheet);
  pcSklad = new QTabWidget(skladTabSheet);
  pcSklad->setObjectName(QStringLiteral("pcSklad"));
  skladLayout->addWidget(pcSklad);
  QWidget* tsProds = page(pcSklad, "tsProds", QStringLiteral("Товары/Услуги"));
  QWidget* tsProvs = page(pcSklad, "tsProvs", QStringLiteral("Поставщики"));
  (new QVBoxLayout(tsProds))->addWidget(panelProds = panel(tsProds, "panelProds"));
  (new QVBoxLayout(tsProvs))->addWidget(panelProvs = panel(tsProvs, "panelProvs"));
  ReportsTabSheet = page(pageControl, "ReportsTabSheet", QStringLiteral("Отчёты"));
  dateTabSheet = page(pageControl, "dateTabSheet", QStringLiteral("Календарь"));
  TabSheet8 = page(pageControl, "TabSheet8", QStringLiteral("Рассылка"));
  (new QVBoxLayout(TabSheet8))->addWidget(mailerContainer = panel(TabSheet8, "mailerContainer"));
  configTabSheet = page(pageControl, "configTabSheet", QStringLiteral("Настройки"));
  buildSettingsPage();

  // The help area at the top right: "Справка" and "О программе ".
  panelHelp = new QWidget(pageControl);
  panelHelp->setObjectName(QStringLiteral("panelHelp"));
  auto* helpRow = new QHBoxLayout(panelHelp);
  helpRow->setContentsMargins(0, 0, 4, 0);
  auto* helpBtn1 = new QToolButton(panelHelp);
  helpBtn1->setObjectName(QStringLiteral("helpBtn1"));
  helpBtn1->setText(QStringLiteral("Справка"));
  auto* aboutButton = new QToolButton(panelHelp);
  aboutButton->setObjectName(QStringLiteral("aboutButton"));
  aboutButton->setText(QStringLiteral("О программе "));
  helpRow->addWidget(helpBtn1);
  helpRow->addWidget(aboutButton);
  pageControl->setCornerWidget(panelHelp, Qt::TopRightCorner);
  connect(helpBtn1, &QToolButton::clicked, this, [this] { helpBtn1Click_(); });
  connect(aboutButton, &QToolButton::clicked, this, [this] { aboutButtonClick(); });
  textSize = new QLabel(this);
  textSize->setObjectName(QStringLiteral("textSize"));
  statusBar()->addWidget(textSize, 1);
}

QToolButton* TMainForm::settingsButton(QWidget* group, const char* name, const QString& caption,
                                       const QString& hint) {
  auto* b = new QToolButton(group);
  b->setObjectName(QString::fromLatin1(name));
  b->setText(caption);
  b->setToolTip(hint);
  b->setToolButtonStyle(Qt::ToolButtonTextOnly);
  b->setMinimumWidth(260);
  group->layout()->addWidget(b);
  return b;
}

void TMainForm::buildSettingsPage() {
  auto* outer = new QVBoxLayout(configTabSheet);
  auto* scroll = new QScrollArea(configTabSheet);
  scroll->setWidgetResizable(true);
  outer->addWidget(scroll);
  auto* panelGroups = new QWidget(scroll);
  panelGroups->setObjectName(QStringLiteral("panelGroups"));
  auto* grid = new QVBoxLayout(panelGroups);
  scroll->setWidget(panelGroups);
  auto group = [&](const QString& caption, const char* helpKey = nullptr) {
    auto* g = new QGroupBox(caption, panelGroups);
    new QVBoxLayout(g);
    grid->addWidget(g);
    if (helpKey) {
      // A help button carries its topic key in its hint.
      auto* help = new QToolButton(g);
      help->setText(QStringLiteral("?"));
      help->setToolTip(QString::fromLatin1(helpKey));
      g->layout()->addWidget(help);
      connect(help, &QToolButton::clicked, this, [this, help] { ShowButtonHelp(help); });
    }
    return g;
  };
  auto* org = group(QStringLiteral("Данные по нашей организации"), "DataOrg");
  RzbtnSotr = settingsButton(org, "RzbtnSotr", QStringLiteral("Сотрудники"), QStringLiteral("Настройки работы программы"));
  RzbtnRnB = settingsButton(org, "RzbtnRnB", QStringLiteral("Реквизиты и банки"), QStringLiteral("Настройки работы программы"));
  auto* lists = group(QStringLiteral("Справочники / Журнал изменений"), "MainSpr");
  RzbtnProductWindowOpen = settingsButton(lists, "RzbtnProductWindowOpen", QStringLiteral("Редактировать справочники"), {});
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
  connect(updateBD, &QToolButton::clicked, this, &TMainForm::updateBDClick);
  auto* templates = group(QStringLiteral("Шаблоны документов"), "TemplateDocs");
  RzToolButton8 = settingsButton(templates, "RzToolButton8", QStringLiteral("Редактировать шаблоны документов"), {});
  auto* note = new QLabel(QStringLiteral("В данном разделе Вы можете редактировать встроенные шаблоны документов.\n"
                                         "Так же Вы можете загрузить свои документы (например договоры и коммерческие предложения)."),
                          templates);
  templates->layout()->addWidget(note);
  grid->addStretch();

  const auto call = [](const std::function<void()>& f) {
    return [&f] {
      if (f) f();
    };
  };
  connect(UsersButton, &QToolButton::clicked, this, &TMainForm::UsersButtonClick);
  connect(RzToolButton14, &QToolButton::clicked, this, &TMainForm::RzToolButton6Click);
  connect(NastrSist, &QToolButton::clicked, this, call(OnSystemSettings));
  connect(RzbtnProductWindowOpen, &QToolButton::clicked, this, call(OnReferenceLists));
  connect(RzToolButton39, &QToolButton::clicked, this, call(OnJournal));
  connect(RzbtnRnB, &QToolButton::clicked, this, [this] { btnRnBClick(); });
  connect(RzbtnSotr, &QToolButton::clicked, this, [this] { btnSotrClick(); });
  connect(SaveDBButton, &QToolButton::clicked, this, [this] { SaveDBButtonClick(); });
  connect(DBPathButton, &QToolButton::clicked, this, [this] { DBPathButtonClick(); });
  connect(SynchButton, &QToolButton::clicked, this, [this] { SynchButtonClick(); });
}

void TMainForm::CloseByCode() {
  m_closingByCode = true;
  close();
}

void TMainForm::ApplyRights() {
  const TSession& s = TSession::Current();
  RoleRights::Apply(this, QStringLiteral("main"), s);
  RoleRights::ApplyFeatureTabs(this, s);
  RzToolButton8->setEnabled(RzToolButton8->isEnabled() && s.MayDeleteTemplates);
  // The synchronisation rewrites clients: offered to the administrator only.
  SynchButton->setVisible(s.IsAdmin());
}

bool TMainForm::FormShow() {
  if (StartFailed) return false;
  CaptionBase = QStringLiteral("Орванта 2024 ") + Version;
  AboutForm()->_version->setText(Version);
  AboutForm()->setWindowTitle(CaptionBase);
  if (LoginWindow) {
    LoginWindow->exec();
    if (!TSession::Current().LoggedIn) return false;
  }
  if (NetworkClient) CaptionBase = QStringLiteral("Орванта 2024 ") + Version + QStringLiteral(" | Клиент");
  if (FirebirdStore) CaptionBase += QStringLiteral(". FireBird версия");
  setWindowTitle(CaptionBase + QStringLiteral(" | Пользователь: ") + TSession::Current().UserLogin);
  ApplyRights();
  if (DataModule) DataModule->ShowUpdateScriptNotice(TSession::Current());
  LoadClientRegistry();
  LoadProductPage();
  LoadClientCard();
  RestoreGridLayouts();
  pageControl->setCurrentIndex(0);
  if (QuickHelp) QuickHelp->ShowQuickHelp(1);
  ShowRemembers();
  EnterCodeTextTimer->start();
  return true;
}

void TMainForm::ShowMailer() {
  if (!TSession::Current().LoggedIn) return;
  TConnection* c = RegistryConnection();
  if (!c || !c->Connected()) return;
  Mailer->ProgramDir = ProgramFolderPath();
  if (Mailer->Connection() != c) Mailer->SetConnection(c);
  Mailer->FormShow();
}

void TMainForm::ShowWait(bool show, const QString& text) {
  if (!WaitForm) {
    WaitForm = new TWaitForm(this);
  }
  WaitForm->setWindowTitle(text);
  if (show) {
    WaitForm->move(x() + width() / 2 - WaitForm->width() / 2, y() + height() / 2 - WaitForm->height() / 2);
    WaitForm->show();
  } else {
    WaitForm->close();
  }
  WaitForm->repaint();
}

void TMainForm::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  if (m_shown) return;
  m_shown = true;
  // The login runs once the window is on screen; a failed start or a
  // cancelled login ends the program without the closing question.
  QTimer::singleShot(0, this, [this] {
    if (!FormShow()) CloseByCode();
  });
}

void TMainForm::closeEvent(QCloseEvent* event) {
  if (!m_closingByCode && !TUtility::AskYesNo(QStringLiteral("Вы действительно хотите закрыть программу?"))) {
    event->ignore();
    return;
  }
  // Cards with unsaved edits ask their own question; Cancel keeps the program open.
  if (TSession::Current().LoggedIn && !AskCardsBeforeClose()) {
    event->ignore();
    return;
  }
  if (TSession::Current().LoggedIn) SaveGridLayouts();
  event->accept();
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event) {
  // The Delete key on the calendar's list deletes the current reminder.
  if (cxGridDBTableView1 && watched == cxGridDBTableView1->View() && event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
    CurrentReminderId();
    if (CanEditReminder) btnCalDelete_Click();
    return true;
  }
  // F1 released anywhere in the program opens the help.
  if (event->type() == QEvent::KeyRelease && static_cast<QKeyEvent*>(event)->key() == Qt::Key_F1 &&
      !static_cast<QKeyEvent*>(event)->isAutoRepeat() && isVisible() && TSession::Current().LoggedIn) {
    helpBtn1Click_();
    return true;
  }
  return QMainWindow::eventFilter(watched, event);
}

void TMainForm::keyPressEvent(QKeyEvent* event) {
  // The Delete key deletes on the page shown (sales, documents, products).
  if (event->key() == Qt::Key_Delete && TSession::Current().LoggedIn && DeleteKeyOnPage()) return;
  QMainWindow::keyPressEvent(event);
}

void TMainForm::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  // The quick-help area is shown only while the window is wide enough.
  panelHelp->setVisible(width() > 968 + panelHelp->width());
}

void TMainForm::SaveDBButtonClick() {
  if (const QString refusal = UsersAdmin::CheckAdmin(TSession::Current()); !refusal.isEmpty()) {
    TUtility::Warning(refusal);
    return;
  }
  if (!TUtility::AskYesNo(QStringLiteral("Резервирование базы данных потребует перезагрузки программы. Продолжить?")))
    return;
  const QString target = TPrompter::Instance().SaveFileName(
      QString(), QString(), QStringLiteral("База данных \"Орванта\" (*.ovdb)"));
  if (target.isEmpty()) return;
  // The next start writes the backup named here (the extension added when missing).
  const QString backup = DatabaseCheck::BackupName(target);
  if (DataModule && DatabaseCheck::NamesDatabaseFile(DataModule->DatabasePath, backup)) {
    TUtility::Warning(DatabaseCheck::BackupRefusedText());
    return;
  }
  QSaveFile file(QDir(ProgramFolderPath()).filePath(QStringLiteral("reserve.path")));
  if (!file.open(QIODevice::WriteOnly) || file.write(backup.toUtf8()) < 0 || !file.commit()) {
    TUtility::Warning(QStringLiteral("Не удалось записать файл reserve.path"));
    return;
  }
  // The program stays: no backup is pending for its next start.
  if (!RestartAfterClose()) QFile::remove(QDir(ProgramFolderPath()).filePath(QStringLiteral("reserve.path")));
}

void TMainForm::DBPathButtonClick() {
  if (!ChangeDBFrom) ChangeDBFrom = new TChangeDBFrom(this);
  if (ChangeDBFrom->exec() != QDialog::Accepted) return;
  // A blank path: the next start finds no database and asks for one.
  const QString previous = DataModule ? ProgramFolder::ReadPathFile(DataModule->ProgramDir) : QString();
  try {
    if (DataModule) DataModule->SetDatabasePath(QStringLiteral(" "));
  } catch (const TAppError& e) {
    TPrompter::Instance().Error(e.Text());
    return;
  }
  // The program stays: it keeps its database for the next start too.
  if (!RestartAfterClose() && DataModule) {
    try {
      DataModule->SetDatabasePath(previous);
    } catch (const TAppError& e) {
      TPrompter::Instance().Error(e.Text());
    }
  }
}

bool TMainForm::RestartAfterClose() {
  // The program starts again only when this window really closed (the user
  // may answer No to the closing question).
  if (!close()) return false;
  if (RestartProgram) RestartProgram();
  else QProcess::startDetached(QCoreApplication::applicationFilePath(), {});
  return true;
}
