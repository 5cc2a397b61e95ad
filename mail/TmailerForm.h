#pragma once
#include <QSemaphore>
#include <QString>
#include <QThread>
#include <QWidget>
#include <atomic>
#include <functional>
#include <memory>

#include "MailRun.h"

class QAction;
class QLabel;
class QMenu;
class QProgressBar;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class TConnection;
struct TSession;
class TMailHistoryForm;
class TaddRelationForm;
class TbaseHtmlEdotor;
class TmailBoxForm;
class TmailTempHeaderForm;
class TmailerForm;
class TsmtpSettingsForm;

// The thread of a group mailing: it runs its owner's SendMailing.
class tnew : public QThread {
public:
  explicit tnew(TmailerForm* owner) : Owner(owner) {}
  TmailerForm* Owner;

protected:
  void run() override;
};

// "Рассылка": mailing groups with their addresses, letter templates edited in
// the letter editor, and the mail boxes. One instance for the run, docked by
// the main window into its page. Rules are MailBook's; this window asks,
// shows and refreshes.
class TmailerForm : public QWidget {
  Q_OBJECT
public:
  explicit TmailerForm(TSession& session, QWidget* parent = nullptr);
  ~TmailerForm() override;

  // What the mailer needs of its host (the main window).
  std::function<void(const QString&)> SetStatusText;        // the status pane
  std::function<void(bool, const QString&)> ShowWait;       // the wait window
  std::function<void(const QString&)> ShowButtonHelp;       // help by topic key
  std::function<void()> ShowHelp, ShowAbout;               // "Справка", "О программе "
  // The free filter: true with the statement of the chosen clients (column
  // f_internalId). Without it the two build commands stay disabled.
  std::function<bool(QString& resultSql)> ChooseClients;

  QString ProgramDir;    // folder of mail.html
  QString TemplateFile;  // its full path
  bool FirstCellClick = false;
  // A mailing being resumed shows only its template (the history row's).
  int ResumeTaskId = 0;
  int ResumeHistoryId = 0;

  TbaseHtmlEdotor* Editor;
  TmailBoxForm* MailBoxWindow;
  TmailTempHeaderForm* HeaderDialog;
  TaddRelationForm* RelationDialog;
  TMailHistoryForm* MailHistoryWindow;
  TsmtpSettingsForm* SmtpSettings;

  // The run's values taken from the windows.
  QString LetterHtml;
  int RelationMode = MailRun::kRelationCancel;
  // What sends the letters; the SMTP sender unless a test sets another.
  std::function<std::unique_ptr<TMailTransport>()> MakeTransport;

  // Top bar.
  QToolButton *sendBtn, *stopBtn, *pauseBtn, *historyBtn;
  QLabel* SendMessageLbl;
  QLabel* TaskStateLabel;
  QMenu* sendMenu;
  QWidget* helpPanel;  // hidden: "О программе " and "Справка"
  QToolButton *aboutBtn, *helpBtn;
  QAction *sendToAddressItem, *sendToGroupItem;
  // Groups and addresses.
  QToolButton *GroupsBtn, *mailsBtn;
  QMenu *groupsMenu, *mailsMenu, *Psevdomenu;
  QAction *addGroupItem, *deleteGroupItem, *renameGroupItem, *clearGroupItem;
  QAction *addMailItem, *loadMailsFromFileItem, *buildMailListItem0, *buildMailListItem1, *deletemailItem;
  QTreeWidget* groupsTableView;  // groups, their addresses one level down
  // Templates.
  QToolButton *editTemplateBtn, *saveTemplateBtn, *newTempBtn, *mailBoxBtn;
  QMenu* tempsMenu;
  QAction *newTempItem, *deleteTempItem, *editTempItem;
  QTreeWidget* tempTableView;
  QWidget* templatePane;
  QProgressBar* sendStatus;

  void SetConnection(TConnection* db);
  TConnection* Connection() const { return m_db; }
  // On the first show after login: lists, send caption, the guest restriction.
  void FormShow();
  void OpenQueries();
  void PauseCount();
  void SetSendCaptions();
  void groupsAfterScroll();

  qint64 CurrentGroup() const;     // 0 when none
  QString CurrentGroupName() const;
  qint64 CurrentAddress() const;   // 0 when no address row is current
  qint64 CurrentTemplate() const;  // 0 when none
  qint64 LoadedTemplate() const { return m_loadedTemplate; }
  bool SelectTemplate(qint64 templ);
  // Addresses of a group as the list shows them (loads them when needed).
  QStringList GroupAddresses(qint64 group);

  void addGroupItem_Click();
  void deleteGroupItem_Click();
  void renameGroupItem_Click();
  void clearGroupItem_Click();
  void addMailItem_Click();
  void loadMailsFromFileItem_Click();
  void buildMailListItem_Click(int tag);
  void deletemailItem_Click();
  void newTempItem_Click();
  void deleteTempItem_Click();
  void editTemplateBtn_Click();
  void saveTemplateBtnClick();
  void tempTableViewCellClick();
  void LoadTemplate();
  void mailBoxBtn_Click();

  // Sending.
  void sendBtnClick();
  void sendToGroupItem_Click();
  void stopBtn_Click();
  void pauseBtnClick();
  void sendToAddressItem_Click();
  void historyBtnClick();
  // A group mailing is running (one at a time).
  bool Running() const { return m_run != nullptr; }
  // While held, this mailer's run of the task sends no further letter (a
  // question whether to pause it is open); other tasks are not held here.
  void HoldRun(int task, bool hold);
  // The run, on the mailing thread.
  void SendMailing();

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  bool startRun();
  void runEnded();
  // Runs f on the window thread; with wait, returns once it ran (or the window closes).
  void onWindowThread(std::function<void()> f, bool wait = false);
  std::unique_ptr<TMailTransport> transport();
  std::unique_ptr<MailRun::TMailRun> m_run;
  std::unique_ptr<TMailTransport> m_transport;
  tnew* m_thread = nullptr;
  int m_runTask = 0;  // the running task's number, once the run has one
  bool m_historyShown = false;
  std::atomic<bool> m_refreshQueued{false};
  QSemaphore m_answered;
  std::atomic<bool> m_closing{false};

  void reloadGroups(qint64 keepGroup, qint64 keepAddress = 0);
  void fillAddresses(QTreeWidgetItem* groupItem);
  void reloadTemplates(qint64 keep);
  bool mayAct() const;
  void storeLetterInto(qint64 templ);
  TConnection* m_db = nullptr;
  TSession& m_session;
  qint64 m_loadedTemplate = 0;
  bool m_shown = false;
};
