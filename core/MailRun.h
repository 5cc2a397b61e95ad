#pragma once
#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>

#include "TSmtpSender.h"

class TConnection;
struct TSession;

// Sending letters: a group mailing run (every address of a group, one letter
// and one SMTP connection each, recorded in SendTask and MailHistory, a
// relation per client reached), the single letter's records, and the
// mailing history's requests.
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
// A new run's task number and its history row, in one transaction: one above
// the highest of SendTask.f_id and MailHistory.f_task.
int StartTask(TConnection& db, const QString& groupName, const QString& templ);
// The control word of a task as a number: 0 (stop) when the task has no row.
int ControlWord(TConnection& db, int task);

// A group mailing run. Execute runs on the thread that calls it, with a
// connection of its own to the database; the hooks are called on that thread
// (OnFailure must return only once the message was closed).
class TMailRun {
public:
  TMailRun(TStartValues values, TMailTransport& transport);

  // Requests of the mailer's "Стоп" and "Пауза", read after every letter.
  std::atomic<bool> StopRequested{false};
  std::atomic<bool> PauseRequested{false};

  std::function<void(int total)> OnStarted;      // after the recipients are known
  std::function<void(int done)> OnProgress;
  std::function<void()> OnPauseCount;
  std::function<void(const QString& text)> OnFailure;  // a letter failed
  std::function<void(const QString& text)> OnError;    // the run ended on an error
  std::function<void()> OnFinished;                    // always, last

  void Execute();

  int Task() const { return m_task; }
  int SentCount() const { return m_sent; }
  QStringList FailedAddresses() const { return m_failed; }
  bool WasPaused() const { return m_paused; }

private:
  void run(TConnection& db);
  TStartValues m_v;
  TMailTransport& m_transport;
  int m_task = 0;
  int m_sent = 0;
  QStringList m_failed;
  bool m_paused = false;
};

// The failure text of a letter.
QString FailureText(const TSmtpResult& result, const QString& address);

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
