#pragma once
#include <QByteArray>
#include <QDate>
#include <QString>
#include <QSet>
#include <QStringList>
#include <atomic>
#include <functional>
#include <vector>

#include "TSmtpSender.h"

class TConnection;
struct TSession;

// Sending letters: a group mailing run (every address of a group, one letter
// each over one SMTP connection kept for the run, recorded in SendTask and
// MailHistory, a relation per client reached), the single letter's records,
// runs cut short by a crash, and the mailing history's requests.
//
// While a run sends, it holds a lock on a file of its own beside the database
// ("<database>.mail<task>"), and writes there, before each letter, which
// recipient it goes to and, after it, how it went. The SendTask rows, the
// relations and that file's contents reach the database together, in batches.
// A run whose history row says "Идёт рассылка" while nobody holds its lock was
// cut short: MarkInterrupted writes what its file tells and sets it to "Пауза",
// so it can be resumed; a letter that was in flight is "Неизвестно".
//
// A resume sends to the group's addresses the task has no row for, and to
// those whose rows are marked to go again (SendTask.f_retry): a run that
// pauses itself after failures of one kind marks the letters of those
// failures that never reached a server. Their rows then tell the new try.
namespace MailRun {

inline const QString kStateRunning = QStringLiteral("Идёт рассылка");
inline const QString kStatePaused = QStringLiteral("Пауза");
inline const QString kStateSent = QStringLiteral("Отправлено");
inline const QString kStateNotSent = QStringLiteral("Не отправлено");
inline const QString kPausedText = QStringLiteral("Приостановлено пользователем");
inline const QString kSomeFailedText = QStringLiteral("Некоторые письма не были отправлены");
inline const QString kNeedBoxText = QStringLiteral("Необходимо создать почтовый ящик");
inline const QString kChooseBoxText = QStringLiteral("Необходимо выбрать почтовый ящик");
inline const QString kBusyText = QStringLiteral("Рассылка уже выполняется.");
// A SendTask row whose letter is in flight, or was when the run was cut short.
inline const QString kStateUncertain = QStringLiteral("Неизвестно");
inline const QString kNothingSentText = QStringLiteral("Ни одно письмо не было отправлено");
inline const QString kInterruptedText = QStringLiteral("Рассылка прервана");
// Consecutive failures of one kind (login, connection) that pause a run.
constexpr int kFailuresToPause = 3;

// The relation dialog's results.
enum { kRelationOk = 1, kRelationCancel = 2, kRelationNone = 5 };

struct TRelationValues {
  QString Type;    // text of list 11
  QString Method;  // text of list 17
  QString Note;
  QDate Date;      // empty: today
};

// What a run takes once, at its start.
struct TStartValues {
  QString DatabasePath;
  qint64 Group = 0;
  QString GroupName;
  QString TemplateName;
  QString Theme;
  QByteArray Body;
  TSmtpAccount Account;
  qint64 Box = 0;  // MailBox.f_id
  int RelationMode = kRelationNone;
  int ResumeTaskId = 0;
  TRelationValues Relation;
  int UserId = 0;
  bool MayChangeCollections = false;
  QString SenderName;  // the box's display name for From
  // A batch of rows reaches the database after this many letters, or this
  // long after its first letter, and always before the run pauses or ends.
  // (Until then the run file holds them; each commit stops the sending for
  // its syncs to the disk, up to a few hundred ms on a busy one.)
  int BatchLetters = 500;
  int BatchMs = 1000;
};

enum class TPrepared { Ready, NoGroup, NoTemplate, Refused };
// Reads the start values of a run (or of a single letter) for the group and
// template given. A missing group or template ends quietly; with no mail box
// at all, with the template's box gone, or with a password that cannot be
// opened, message holds what to show and nothing is written.
TPrepared Prepare(TConnection& db, qint64 group, qint64 templ, TStartValues& values, QString& message);

// One MailHistory row: today, f_thread "-1", the task as text.
void AddToHistory(TConnection& db, const QString& address, const QString& templ, const QString& state,
                  const QString& descript, int task);
// The first row of the task: today, state and description (and with
// resetThread the control word back to -1). False when the task has no row.
bool UpdateHistory(TConnection& db, const QString& state, const QString& descript, int task, bool resetThread = false);
// One relation of the client; the type and method texts become ids of lists
// 11 and 17 (added only when mayAdd). An empty date is today.
void NewRelation(TConnection& db, qint64 client, const TRelationValues& values, int userId, bool mayAdd);

// The run file of a task beside the database.
QString RunFilePath(const QString& databasePath, int task);
// Finds the runs that say "Идёт рассылка" with nobody sending (the program
// ended in the middle), writes what their run files tell and sets them to
// "Пауза" with kInterruptedText; returns how many, and adds their groups'
// names to names when given. Called at start and when the history is shown.
int MarkInterrupted(TConnection& db, QStringList* names = nullptr);
// The notice of runs found interrupted at start, for their groups' names.
QString InterruptedNotice(const QStringList& names);
// The control word of a task as a number: 0 (stop) when the task has no row.
int ControlWord(TConnection& db, int task);

// A group mailing run. Execute runs on the thread that calls it, with a
// connection of its own to the database; the hooks are called on that thread.
class TMailRun {
public:
  TMailRun(TStartValues values, TMailTransport& transport);

  // Requests of the mailer's "Стоп" and "Пауза", read after every letter,
  // sent or failed. A stop also ends the letter in progress.
  std::atomic<bool> StopRequested{false};
  std::atomic<bool> PauseRequested{false};
  // While set (the question whether to pause is open), no further letter
  // starts: the run waits after the letter in progress.
  std::atomic<bool> HoldRequested{false};
  // While set (somebody watches the history), every letter's row reaches the
  // database as soon as the letter is done, not with its batch.
  std::atomic<bool> Watched{false};

  std::function<void(int total)> OnStarted;      // after the recipients are known
  std::function<void(int done)> OnProgress;      // after each letter
  std::function<void()> OnPauseCount;
  std::function<void(const QString& text)> OnFailure;  // a letter failed (also in the log); shows nothing
  // A letter refused on its own (its recipient or the letter itself): the
  // message for the user; the run goes on once this returns.
  std::function<void(const QString& text)> OnRefused;
  std::function<void()> OnWritten;  // rows of letters reached the database
  std::function<void(const QString& text)> OnError;    // the run ended on an error
  std::function<void()> OnFinished;                    // always, last

  void Execute();

  int Task() const { return m_task; }
  int SentCount() const { return m_sent; }
  QStringList FailedAddresses() const { return m_failed; }
  bool WasPaused() const { return m_paused; }
  int Total() const { return m_total; }
  // Set when the run paused itself after failures of one kind: why, in Russian.
  QString PauseReason() const { return m_pauseReason; }
  // What the run did, for the notice at its end.
  QString Summary() const;
  bool EndedOnError() const { return m_endedOnError; }

private:
  void run(TConnection& db);
  TStartValues m_v;
  TMailTransport& m_transport;
  int m_task = 0;
  int m_sent = 0;
  int m_total = 0;
  QStringList m_failed;
  bool m_paused = false;
  bool m_stopped = false;
  bool m_endedOnError = false;
  bool m_resumed = false;
  // A pause ("приостановить") or stop ("остановить") asked when no letter
  // was left: the run finished instead.
  QString m_tooLate;
  QString m_pauseReason;
};

// The failure text of a letter: Russian; the detail goes to the log.
QString FailureText(const TSmtpResult& result, const QString& address);
// What the user is told of a letter refused on its own: the failure's type
// name, then its failure text. Empty for failures that are not the letter's
// own (connection, login), which pause the run instead.
QString RefusalText(const TSmtpResult& result, const QString& address);

// ---- The history window's requests ------------------------------------------
// f_thread 1 (pause) or 0 (stop) of a history row; the guest changes nothing.
bool RequestPause(TConnection& db, const TSession& s, qint64 historyId);
bool RequestStop(TConnection& db, const TSession& s, qint64 historyId);
bool DeleteHistory(TConnection& db, const TSession& s, qint64 historyId);

// The history lists.
QString AllSql();
QString CompletedSql();
QString ActiveSql();
QString PausedSql();

}  // namespace MailRun
