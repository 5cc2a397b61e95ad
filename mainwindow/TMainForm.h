#pragma once
#include <QMainWindow>

#include <QDate>
#include <QHash>
#include <QPointer>
#include <QSize>
#include <functional>
#include <memory>

#include "ReminderAccessList.h"
#include "TSession.h"
#include "TWindowHost.h"

class QLabel;
class QTabWidget;
class QToolButton;
class QWidget;
class QDialog;
class TenterForm;
class TGrid;
class TaboutForm;
class THelpWindow;
class THoverHelp;
class QMenu;
class TConnection;
class TclientListForm;
class QListWidget;
class TClientFolderTree;
class TClientGroupsBar;
class TclientEditorForm;
struct TClientCardHost;
class TfrmReqnBank;
class TmailerForm;
class TDataSet;
class TDateEdit;
class TReportChart;
class TStaticAnalisisForm;
class TfmText;
class QCheckBox;
class QRadioButton;
class QLineEdit;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTimer;
class QAction;
class TfmFreeReport;
class Tdata;
class TfmSaleEditor;
class TfmStageEditor;
class TReportForm;
class TPRINTFORM;
class THelpForm;
class TWaitForm;
class TChangeDBFrom;
class TfmRemembers;

// The main window of the program. Its first show performs the login; its pages
// host the windows of the registry, sales, catalogue, reports, calendar,
// mailing and settings.
class TfmProductTreeForm;
class TfmExcelExport;
class QTimer;
class TDataSet;
class TDateEdit;
class TRememberMini;
class TYearCalendar;
class TfrmProviders;
class TMainClientsPage;
class TMainCalendarPage;
class TMainReportsPage;
class TMainSettingsPage;
class TMainMailingPage;
class TMainProductsPage;
class TMainSalesPage;

class TMainForm : public QMainWindow, public TWindowHost {
  Q_OBJECT
public:
  // The session of the run is the application's; the window and its pages keep it.
  explicit TMainForm(TSession& session, QWidget* parent = nullptr);
  ~TMainForm() override;

  // Workstation switches read at start-up.
  bool NetworkClient = false;
  bool FirebirdStore = false;
  QString Version = QStringLiteral("8.0");
  int GotoClientId = 0;

  // The program's data module (owned by the application); the client
  // registry, the database location and the upgrade work on it.
  Tdata* DataModule = nullptr;
  // The login window shown by the first show (set by the start-up sequence).
  TenterForm* LoginWindow = nullptr;
  // True when the start-up found no database: the window closes at once.
  bool StartFailed = false;

  // The user logged in and his session code, as the main window keeps them.
  int UserId() const { return m_session.UserId; }
  int EnterCode() const { return m_session.EnterCode; }

  // Closes the window without the closing question (failed start, cancelled login).
  void CloseByCode();
  // Runs the steps of the first show; false when the program is to end.
  bool FormShow();
  // Applies the role table and the per-feature rights of the current user.
  void ApplyRights();
  // Busy window over the main window.
  void ShowWait(bool show, const QString& text) override;
  // What the lower windows ask of the main window (TWindowHost).
  void GotoClient(qint64 clientId) override;
  void OpenHelpKey(const QString& key) override;
  bool ShowHelpStart() override;
  void ReloadProductList() override;
  void ShowQuickHelp(int topic) override;
  // What the cards and card windows ask of this window (filled by the clients
  // page, handed to each card and card window made here, emptied when this
  // window goes).
  const std::shared_ptr<TClientCardHost>& CardHost() const { return m_cardHost; }
  // The quick help window (owned by the application; none: no quick help).
  THelpForm* QuickHelp = nullptr;
  // The sale editor, the stage editor, document printing, the client print
  // forms and the shared product picker (owned by the application; none:
  // the commands that need them do nothing).
  TfmSaleEditor* fmSaleEditor = nullptr;
  TfmStageEditor* fmStageEditor = nullptr;
  TReportForm* ReportForm = nullptr;
  TPRINTFORM* PRINTFORM = nullptr;
  TfmProductTreeForm* fmProductTreeForm = nullptr;

  // Pages and panels other windows are docked into.
  QTabWidget* pageControl;
  QWidget* clientTabSheet;
  QWidget* DocsTabSheet;
  QWidget* skladTabSheet;
  QWidget* ReportsTabSheet;
  QWidget* dateTabSheet;
  QWidget* TabSheet8;
  QWidget* configTabSheet;
  QLabel* textSize;

  // The page "Настройки" with its commands.
  TMainSettingsPage* SettingsPage() const { return m_settingsPage; }
  // Closes the window (with its question) and, when it closed, starts the
  // program again (tests replace RestartProgram).
  bool RestartAfterClose();
  std::function<void()> RestartProgram;
  // Opens the help at a topic key; false when it could not be shown.
  std::function<bool(const QString&)> OpenHelpTopic;

  // ---- Help and about, amounts in words, grid layout files ----------------
  // (implemented in TMainFormServices.cpp)

  // The folder of help.ini, the grid layout files and panel.ini; empty means
  // the folder of the running program. Help pages are in ../Reports/help.
  QString ProgramDir;
  QString ProgramFolderPath() const;

  // Opens the page that help.ini names for the key; "Данный раздел справки
  // не найден!" when it names none. False when nothing was shown.
  bool OpenHelpPage(const QString& key);
  // A help button's hint (tool tip) is its topic key.
  void ShowButtonHelp(QObject* sender);
  // Buttons "Справка" and F1: the help at its start page.
  void helpBtn1Click_();
  // The help window, made on first use; it goes with this window.
  THelpWindow* HelpWindow();
  // Buttons "О программе ": the about box, modal.
  void aboutButtonClick();
  TaboutForm* AboutForm();  // created on first use

  // Amounts in words for documents: the whole part and then the hundredths,
  // no currency words.
  static QString NumberToWords(int n, bool masculine);
  static QString MoneyToWords(double amount);

  // Layout files of the grids, "<name>.ini" in the program folder. Reading
  // never fails visibly; writing throws TFileError.
  void LoadGridColumnWidths(TGrid* view, const QString& name) const;
  // The windows that own the main window's grids register them under their
  // file names ("DocGrid", "ClientListGrid", …); the first show restores and
  // the close saves them in the order of the main window. Saving goes on past
  // a failed file and shows one error at the end; false when one failed.
  void RegisterGridLayout(const QString& name, TGrid* view);
  void RestoreGridLayouts();
  bool SaveGridLayouts();

  // ---- Client registry -------------------------------------------------------
  // The page "Реестр клиентов": the client list, folders, groups, filters and cards.
  TMainClientsPage* ClientsPage() const { return m_clientsPage; }
  // Fills the clients page after the login. Without db the data module's
  // database is used; without either nothing happens.
  void LoadClientRegistry(TConnection* db = nullptr);
  TConnection* RegistryConnection() const;
  void ReloadClientList();  // all visible clients
  // The page "Товары/Услуги/Поставщики".
  TMainProductsPage* ProductsPage() const { return m_productsPage; }

  // ---- Mailing page ----------------------------------------------------------
  TMainMailingPage* MailingPage() const { return m_mailingPage; }

  // ---- Reports page ----------------------------------------------------------
  TMainReportsPage* ReportsPage() const { return m_reportsPage; }

  // The text window of the statistics and the address lists, made on first use.
  TfmText* TextWindow();

  // ---- Page change and timers ----------------------------------------------
  // The "Календарь" page.
  TMainCalendarPage* CalendarPage() const { return m_calendarPage; }

  // Every 20 s: the session is still this one, and due reminders pop up.
  QTimer* EnterCodeTextTimer = nullptr;
  // Every 2 s: the count of open reminders in the page's caption.
  QTimer* TimerCalcCount = nullptr;
  void EnterCodeTextTimerTimer();
  void TimerCalcCountTimer();
  // The pop-ups on screen by reminder id.
  QHash<qint64, QPointer<TRememberMini>> ReminderPopups;

  // ---- The page "Продажи/Документы" ------------------------------------------
  TMainSalesPage* SalesPage() const { return m_salesPage; }
  // An inner page of the products page or of the sales page was shown.
  void pcSkladChange();
  // Document templates of the settings page and the client's print forms.
  QMenu* tempEditMenu = nullptr;
  int TemplateMenuMode = 0;  // 1 the menu designs templates, 2 it deletes them
  QToolButton* RzToolButton15 = nullptr;  // hidden
  QToolButton* RzToolButton16 = nullptr;  // hidden
  void LoadTemplateMenu();
  void delClick(int docFormIndex);

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void moveEvent(QMoveEvent* event) override;

private:
  TSession& m_session;
  std::shared_ptr<TClientCardHost> m_cardHost;
  QString CaptionBase;
  // Key of the suggestions service (kept outside the program folder; never shown).
  QString DadataApiKey;
  QWidget* panelHelp;
  // The user's open reminders after the login (not shown when he has none).
  void ShowRemembers();
  // Points OpenHelpTopic at the help window (called by the constructor).
  void InstallHelp();
  void SaveGridColumnWidths(const TGrid* view, const QString& name) const;
  void SaveGridLayout(const TGrid* view, const QString& name) const;
  void LoadGridLayout(TGrid* view, const QString& name) const;
  void SavePanels() const;  // an empty panel.ini
  void LoadPanels() const;  // reads panel.ini and drops it
  // What a newly shown page loads; starts the reminder count.
  void pageControlChange(int index);
  int LastPageIndex = 0;
  void ShowDueReminders();
  void tempClick(int docFormIndex);
  // What the newly shown page loads beside the calendar and the mailer;
  // the Delete key of the window (true when a page took it).
  void ShowPageExtras(QWidget* page);
  bool DeleteKeyOnPage();
  void buildPages();
  bool m_shown = false;
  // The window with its frame was fitted into the screen (once the frame's
  // size was known).
  bool m_frameFitted = false;
  QSize m_ownSize;  // the size the window gave itself
  bool fitFrameToScreen();
  bool m_sessionEnded = false;
  bool m_closingByCode = false;
  THoverHelp* m_hover = nullptr;
  QHash<QString, QPointer<TGrid>> m_layoutGrids;  // by layout file name
  TConnection* m_registryDb = nullptr;  // the client registry's database
  TMainClientsPage* m_clientsPage = nullptr;
  TMainCalendarPage* m_calendarPage = nullptr;
  TMainReportsPage* m_reportsPage = nullptr;
  TMainSettingsPage* m_settingsPage = nullptr;
  TMainMailingPage* m_mailingPage = nullptr;
  TMainProductsPage* m_productsPage = nullptr;
  TMainSalesPage* m_salesPage = nullptr;
  void buildSalesExtras();  // the sales page's commands on the other pages
  void buildTimers();
  // Windows this one makes on first use; they go with it.
  QPointer<TWaitForm> WaitForm;
  QPointer<TfmRemembers> fmRemembers;
  QPointer<TaboutForm> aboutForm;
  QPointer<THelpWindow> m_helpWindow;  // a window of its own: deleted by the destructor
  QPointer<TfmText> fmText;
};

