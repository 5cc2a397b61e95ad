#include "TMainForm.h"
#include "PageWidgets.h"
#include "ClientCardHost.h"

#include <algorithm>

#include <QTableView>
#include <QCloseEvent>
#include <QGroupBox>
#include <QTableView>
#include <QHBoxLayout>
#include <QLabel>
#include <QScreen>
#include <QScrollArea>
#include <QStatusBar>
#include <QTableView>
#include <QTabBar>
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
#include <QMimeData>
#include <QMoveEvent>
#include <QUrl>

#include <QColor>
#include <QComboBox>
#include <QTabBar>

#include "ApiKey.h"
#include "Log.h"
#include "ReminderCalendar.h"
#include "Seams.h"
#include "TConnection.h"
#include "TMainCalendarPage.h"
#include "TMainClientsPage.h"
#include "TMainProductsPage.h"
#include "TMainSalesPage.h"
#include "TMainMailingPage.h"
#include "TMainReportsPage.h"
#include "TMainSettingsPage.h"
#include "TfmText.h"
#include "TRememberMini.h"
#include "TclientEditorForm.h"
#include "TclientListForm.h"
#include "TfrmReqnBank.h"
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
#include "THelpWindow.h"
#include "ApplyRights.h"
#include "ServiceWindows.h"
#include "TUtility.h"
#include "TaboutForm.h"
#include "TenterForm.h"
#include "TmailerForm.h"

TMainForm::TMainForm(TSession& session, QWidget* parent) : QMainWindow(parent), m_session(session), m_cardHost(std::make_shared<TClientCardHost>()) {
  setObjectName(QStringLiteral("MainForm"));
  setWindowTitle(QStringLiteral("Орванта"));
  // As large as a usual screen holds, but never larger than the screen itself
  // (its frame is taken off when the window is first shown).
  QSize size(1200, 780);
  if (const QScreen* s = screen()) size = size.boundedTo(s->availableGeometry().size());
  resize(size);
  m_ownSize = size;
  buildPages();
  m_reportsPage = new TMainReportsPage(*this, m_session, ReportsTabSheet);
  m_mailingPage = new TMainMailingPage(*this, m_session, TabSheet8);
  m_settingsPage = new TMainSettingsPage(*this, m_session, configTabSheet);
  m_calendarPage = new TMainCalendarPage(*this, m_session, dateTabSheet);
  buildTimers();
  connect(pageControl, &QTabWidget::currentChanged, this, &TMainForm::pageControlChange);
  m_clientsPage = new TMainClientsPage(*this, m_session, clientTabSheet);
  m_salesPage = new TMainSalesPage(*this, m_session, DocsTabSheet);
  buildSalesExtras();
  m_hover = new THoverHelp(this);
  m_hover->ShowTopic = [this](int topic, bool always) {
    if (QuickHelp && always) QuickHelp->ShowQuickHelp(topic);
    else ShowQuickHelp(topic);
  };
  m_hover->Install(this, HoverHelp::MainWindowTopics());
  InstallHelp();
  DadataApiKey = ApiKey::ReadDadataKey();
  qApp->installEventFilter(this);
}

TfmText* TMainForm::TextWindow() {
  if (!fmText) fmText = new TfmText(this);
  return fmText;
}

void TMainForm::ShowQuickHelp(int topic) {
  if (QuickHelp) QuickHelp->ShowNewTopic(topic);
}

TMainForm::~TMainForm() {
  // The cards that outlive this window must not call into it.
  *m_cardHost = TClientCardHost();
  delete m_helpWindow;
}

void TMainForm::buildPages() {
  auto* central = new QWidget(this);
  auto* layout = new QVBoxLayout(central);
  layout->setContentsMargins(2, 2, 2, 2);
  pageControl = new QTabWidget(central);
  pageControl->setObjectName(QStringLiteral("pageControl"));
  // Narrow margins beside the captions: the seven pages' tabs and the help
  // buttons share one line on a small screen.
  pageControl->tabBar()->setStyleSheet(QStringLiteral("QTabBar::tab { padding: 5px 8px; }"));
  layout->addWidget(pageControl);
  setCentralWidget(central);

  clientTabSheet = NamedPage(pageControl, "clientTabSheet", QStringLiteral("Реестр клиентов"));

  DocsTabSheet = NamedPage(pageControl, "DocsTabSheet", QStringLiteral("Продажи/Документы"));
  skladTabSheet = NamedPage(pageControl, "skladTabSheet", QStringLiteral("Товары/Услуги/Поставщики"));
  m_productsPage = new TMainProductsPage(*this, m_session, skladTabSheet);
  ReportsTabSheet = NamedPage(pageControl, "ReportsTabSheet", QStringLiteral("Отчёты"));
  dateTabSheet = NamedPage(pageControl, "dateTabSheet", QStringLiteral("Календарь"));
  TabSheet8 = NamedPage(pageControl, "TabSheet8", QStringLiteral("Рассылка"));
  configTabSheet = NamedPage(pageControl, "configTabSheet", QStringLiteral("Настройки"));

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

void TMainForm::CloseByCode() {
  m_closingByCode = true;
  close();
}

void TMainForm::ApplyRights() {
  const TSession& s = m_session;
  RoleRights::Apply(this, QStringLiteral("main"), s);
  RoleRights::ApplyFeatureTabs(this, s);
  m_settingsPage->ApplyRights(s);
}

bool TMainForm::FormShow() {
  if (StartFailed) return false;
  CaptionBase = QStringLiteral("Орванта 2024 ") + Version;
  AboutForm()->_version->setText(Version);
  AboutForm()->setWindowTitle(CaptionBase);
  if (LoginWindow) {
    LoginWindow->exec();
    if (!m_session.LoggedIn) return false;
  }
  if (NetworkClient) CaptionBase = QStringLiteral("Орванта 2024 ") + Version + QStringLiteral(" | Клиент");
  if (FirebirdStore) CaptionBase += QStringLiteral(". FireBird версия");
  setWindowTitle(CaptionBase + QStringLiteral(" | Пользователь: ") + m_session.UserLogin);
  ApplyRights();
  if (DataModule) DataModule->ShowUpdateScriptNotice(m_session);
  if (DataModule) DataModule->ShowInterruptedMailingsNotice(m_session);
  LoadClientRegistry();
  RestoreGridLayouts();          // the list's columns as the user left them
  pageControl->setCurrentIndex(0);
  m_clientsPage->CardPanel()->show();  // the card's place, so the list keeps its width
  m_productsPage->LoadProductPage();
  // The list's first rows are on screen before the card is made.
  m_clientsPage->List()->AfterNextPaint([this] {
    m_clientsPage->LoadClientCard();
    RestoreGridLayouts();        // and the grids the card and the products page brought
  });
  if (QuickHelp) QuickHelp->ShowQuickHelp(1);
  ShowRemembers();
  EnterCodeTextTimer->start();
  return true;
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
  if (!m_frameFitted) m_frameFitted = fitFrameToScreen();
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
  if (m_session.LoggedIn && !m_clientsPage->AskCardsBeforeClose()) {
    event->ignore();
    return;
  }
  if (m_session.LoggedIn) SaveGridLayouts();
  event->accept();
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event) {
  // F1 released anywhere in the program opens the help.
  if (event->type() == QEvent::KeyRelease && static_cast<QKeyEvent*>(event)->key() == Qt::Key_F1 &&
      !static_cast<QKeyEvent*>(event)->isAutoRepeat() && isVisible() && m_session.LoggedIn) {
    helpBtn1Click_();
    return true;
  }
  return QMainWindow::eventFilter(watched, event);
}

void TMainForm::keyPressEvent(QKeyEvent* event) {
  // The Delete key deletes on the page shown (sales, documents, products).
  if (event->key() == Qt::Key_Delete && m_session.LoggedIn && DeleteKeyOnPage()) return;
  QMainWindow::keyPressEvent(event);
}

// Some window systems tell the frame's size only once the window is on screen,
// where it arrives as a move of the window inside its frame.
void TMainForm::moveEvent(QMoveEvent* event) {
  QMainWindow::moveEvent(event);
  if (!m_frameFitted && isVisible()) m_frameFitted = fitFrameToScreen();
}

// The window in the size it gave itself lies with its frame (title bar,
// borders) on the screen's available area: the frame's own size is taken off
// the window where the screen is smaller, and a frame sticking out is moved
// in. A size its caller chose stays. False while the frame's size is not
// known yet.
bool TMainForm::fitFrameToScreen() {
  const QScreen* s = screen();
  if (!s || size() != m_ownSize || (windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))) return true;
  const QRect frame = frameGeometry();
  const QSize extra = frame.size() - size();
  if (extra.isNull()) return false;
  const QRect room = s->availableGeometry();
  const QSize fitted = size().boundedTo(room.size() - extra);
  if (fitted != size()) resize(fitted);
  const QSize whole = size() + extra;
  const QPoint at(std::max(room.left(), std::min(frame.left(), room.left() + room.width() - whole.width())),
                  std::max(room.top(), std::min(frame.top(), room.top() + room.height() - whole.height())));
  if (at != frame.topLeft()) move(at);
  return true;
}

void TMainForm::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  // The quick-help area is shown while it fits beside the pages' tabs.
  const int margins = width() - centralWidget()->contentsRect().width() + 8;
  panelHelp->setVisible(pageControl->tabBar()->sizeHint().width() + panelHelp->sizeHint().width() + margins <= width());
}

TConnection* TMainForm::RegistryConnection() const {
  if (m_registryDb) return m_registryDb;
  return DataModule ? &DataModule->adoConnection : nullptr;
}

void TMainForm::LoadClientRegistry(TConnection* db) {
  if (db) m_registryDb = db;
  m_clientsPage->LoadClientRegistry(RegistryConnection());
}

void TMainForm::ReloadClientList() { m_clientsPage->ReloadClientList(); }

// ---------------------------------------------------------------- dropped files

void TMainForm::dragEnterEvent(QDragEnterEvent* event) {
  if (event->mimeData()->hasUrls()) event->acceptProposedAction();
  else QMainWindow::dragEnterEvent(event);
}

void TMainForm::dragMoveEvent(QDragMoveEvent* event) {
  if (event->mimeData()->hasUrls()) event->acceptProposedAction();
  else QMainWindow::dragMoveEvent(event);
}

void TMainForm::dropEvent(QDropEvent* event) {
  if (!event->mimeData()->hasUrls()) {
    QMainWindow::dropEvent(event);
    return;
  }
  QStringList paths;
  for (const QUrl& url : event->mimeData()->urls())
    if (url.isLocalFile()) paths << url.toLocalFile();
  event->acceptProposedAction();
  m_clientsPage->FilesDropped(paths);
}

bool TMainForm::RestartAfterClose() {
  // The program starts again only when this window really closed (the user
  // may answer No to the closing question).
  if (!close()) return false;
  if (RestartProgram) RestartProgram();
  else QProcess::startDetached(QCoreApplication::applicationFilePath(), {});
  return true;
}

// ---------------------------------------------------------------- timers

namespace {
// Stops a timer for the length of a scope and starts it again afterwards.
class TTimerPause {
public:
  explicit TTimerPause(QTimer* timer) : m_timer(timer), m_wasActive(timer && timer->isActive()) {
    if (m_wasActive) m_timer->stop();
  }
  ~TTimerPause() {
    if (m_wasActive) m_timer->start();
  }

private:
  QTimer* m_timer;
  bool m_wasActive;
};
}  // namespace

void TMainForm::buildTimers() {
  EnterCodeTextTimer = new QTimer(this);
  EnterCodeTextTimer->setObjectName(QStringLiteral("EnterCodeTextTimer"));
  EnterCodeTextTimer->setInterval(20000);
  connect(EnterCodeTextTimer, &QTimer::timeout, this, &TMainForm::EnterCodeTextTimerTimer);
  TimerCalcCount = new QTimer(this);
  TimerCalcCount->setObjectName(QStringLiteral("TimerCalcCount"));
  TimerCalcCount->setInterval(2000);
  connect(TimerCalcCount, &QTimer::timeout, this, &TMainForm::TimerCalcCountTimer);
}

// ---------------------------------------------------------------- page change

void TMainForm::pageControlChange(int index) {
  QWidget* page = pageControl->widget(index);
  if (!m_session.LoggedIn || !page) return;
  if (!TimerCalcCount->isActive()) TimerCalcCount->start();
  textSize->clear();
  if (page == clientTabSheet) {
    if (GotoClientId != 0) m_clientsPage->FollowClient();
    textSize->setText(QStringLiteral("Количество клиентов: ") + QString::number(m_clientsPage->List()->ClientCount()));
  } else if (page == dateTabSheet) {
    m_calendarPage->ShowPage();
  } else if (page == TabSheet8) {
    m_mailingPage->ShowPage();
  }
  ShowPageExtras(page);
  LastPageIndex = index;
}


void TMainForm::EnterCodeTextTimerTimer() {
  const TSession& s = m_session;
  TConnection* db = RegistryConnection();
  if (m_sessionEnded || !s.LoggedIn || !db || !db->Connected()) return;
  SessionCheck::TState state;
  try {
    state = SessionCheck::Check(*db, s);
  } catch (const TAppError& e) {
    // A busy or lost database: the next tick tries again; no message every 20 s.
    Log::Write(QStringLiteral("Проверка сеанса не выполнена"), e.what());
    return;
  }
  if (state != SessionCheck::TState::Valid) {
    // Said once; the program then ends without its closing question.
    m_sessionEnded = true;
    EnterCodeTextTimer->stop();
    TimerCalcCount->stop();
    TPrompter::Instance().Info(SessionCheck::Text(state));
    CloseByCode();
    return;
  }
  ShowDueReminders();
}

void TMainForm::ShowDueReminders() {
  TConnection* db = RegistryConnection();
  if (!db || !db->Connected()) return;
  TTimerPause pause(EnterCodeTextTimer);
  QVector<qint64> due;
  try {
    const TSession& s = m_session;
    due = ReminderCalendar::Due(*db, s, Seams::Now(), ReminderCalendar::LeadTime(*db, s.UserId));
  } catch (const TAppError& e) {
    // The next tick asks again; a timer shows no message boxes.
    Log::Write(QStringLiteral("Не удалось прочитать наступившие напоминания"), e.what());
    return;
  }
  for (qint64 id : due) {
    // One pop-up per reminder: the one on the screen stays until closed.
    if (ReminderPopups.value(id)) continue;
    TRememberMini* popup = nullptr;
    try {
      popup = TRememberMini::ShowFor(id, db, m_session, this);
    } catch (const TAppError& e) {
      // This reminder pops up on a later tick; the others are shown now.
      Log::Write(QStringLiteral("Не удалось показать напоминание %1").arg(id), e.what());
    }
    if (!popup) continue;
    popup->Host = this;
    popup->ReloadCalendar = [this] { m_calendarPage->ReloadAfterPopup(); };
    popup->move(mapToGlobal(QPoint(7, height() - popup->height() - 20)));
    ReminderPopups.insert(id, popup);
  }
}

void TMainForm::TimerCalcCountTimer() {
  const TSession& s = m_session;
  TConnection* db = RegistryConnection();
  if (!s.LoggedIn || !db || !db->Connected()) return;
  int count = 0;
  try {
    count = ReminderCalendar::OpenCount(*db, s);
  } catch (const TAppError& e) {
    // The caption keeps its last count until the next tick reads it.
    Log::Write(QStringLiteral("Не удалось посчитать открытые напоминания"), e.what());
    return;
  }
  const int tab = pageControl->indexOf(dateTabSheet);
  pageControl->setTabText(tab, ReminderCalendar::TabCaption(count));
  pageControl->tabBar()->setTabTextColor(tab, count > 0 ? QColor(Qt::red) : QColor());
}


void TMainForm::pcSkladChange() {
  m_productsPage->pcSkladChange();
  if (m_salesPage) m_salesPage->InnerPageChanged();
}
