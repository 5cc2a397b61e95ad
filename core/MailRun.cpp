#include "MailRun.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <QVector>
#include <cerrno>

#include "Collections.h"
#include "Errors.h"
#include "Log.h"
#include "MailBook.h"
#include "Seams.h"
#include "TConnection.h"
#include "TDataSet.h"
#include "TSession.h"

namespace MailRun {
namespace {

QString today() { return Seams::Today().toString(Qt::ISODate); }

struct TRecipient {
  qint64 Id = 0;
  QString Address;
  qint64 Client = 0;
};

QVector<TRecipient> readRecipients(TConnection& db, const QString& sql, const QVariantList& params) {
  TDataSet q(&db);
  q.SQL = sql;
  q.Params = params;
  q.Open();
  QVector<TRecipient> out;
  out.reserve(q.RecordCount());
  for (int r = 0; r < q.RecordCount(); ++r)
    out.push_back({q.RawAt(r, 0).toLongLong(), q.RawAt(r, 1).toString(), q.RawAt(r, 2).toLongLong()});
  return out;
}

bool mayAct(const TSession& s) { return s.LoggedIn && !s.IsGuest(); }

// The run file: locked (flock) while its run sends, so another process, or
// another look from this one, finds it taken; the lock goes with the process.
class TRunFile {
public:
  TRunFile() = default;
  TRunFile(const TRunFile&) = delete;
  TRunFile& operator=(const TRunFile&) = delete;
  ~TRunFile() { Close(); }
  enum class TLock { Taken, Busy, Missing, Failed };
  // Opens (with create, makes) the file and locks it, trying for up to waitMs.
  TLock Lock(const QString& path, bool create, int waitMs) {
    Close();
    const QByteArray name = QFile::encodeName(path);
    m_fd = ::open(name.constData(), O_RDWR | O_APPEND | O_CLOEXEC | (create ? O_CREAT : 0), 0600);
    if (m_fd < 0) return errno == ENOENT ? TLock::Missing : TLock::Failed;
    QElapsedTimer waited;
    waited.start();
    while (::flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
      if (errno != EWOULDBLOCK && errno != EINTR) {
        Close();
        return TLock::Failed;
      }
      if (waited.elapsed() >= waitMs) {
        Close();
        return TLock::Busy;
      }
      QThread::msleep(10);
    }
    m_path = path;
    return TLock::Taken;
  }
  bool IsOpen() const { return m_fd >= 0; }
  // Written straight to the file: a process that dies leaves it there.
  void Append(const QByteArray& bytes) {
    qsizetype at = 0;
    while (m_fd >= 0 && at < bytes.size()) {
      const ssize_t n = ::write(m_fd, bytes.constData() + at, size_t(bytes.size() - at));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) throw TFileError(QStringLiteral("Не удалось записать файл ") + m_path);
      at += n;
    }
  }
  QByteArray ReadAll() const {
    QByteArray out;
    if (m_fd < 0) return out;
    char buffer[65536];
    off_t at = 0;
    for (;;) {
      const ssize_t n = ::pread(m_fd, buffer, sizeof buffer, at);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      out.append(buffer, n);
      at += n;
    }
    return out;
  }
  void Reset(const QByteArray& header) {
    if (m_fd < 0) return;
    if (::ftruncate(m_fd, 0) != 0) throw TFileError(QStringLiteral("Не удалось записать файл ") + m_path);
    Append(header);
  }
  // Removed while still locked; then closed.
  void Remove() {
    if (m_fd >= 0) ::unlink(QFile::encodeName(m_path).constData());
    Close();
  }
  void Close() {
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
  }

private:
  int m_fd = -1;
  QString m_path;
};

// Lines of the run file, fields apart by tabs, texts percent-encoded:
//   H mode user mayAdd date type method note   the relation values of the run
//   S eid idst client day address              before a letter
//   R eid state relate                         after it (relate: 1 when its client gets a relation)
QByteArray field(const QString& text) { return text.toUtf8().toPercentEncoding(); }
QString unfield(const QByteArray& bytes) { return QString::fromUtf8(QByteArray::fromPercentEncoding(bytes)); }

QByteArray headerLine(const TStartValues& v) {
  return "H\t" + QByteArray::number(v.RelationMode) + '\t' + QByteArray::number(v.UserId) + '\t' +
         (v.MayChangeCollections ? "1" : "0") + '\t' + field(v.Relation.Date.isValid() ? v.Relation.Date.toString(Qt::ISODate) : QString()) +
         '\t' + field(v.Relation.Type) + '\t' + field(v.Relation.Method) + '\t' + field(v.Relation.Note) + '\n';
}

struct TFileEntry {
  qint64 Eid = 0;
  int Idst = 0;
  qint64 Client = 0;
  QString Day;
  QString Address;
  QString State;  // empty: the letter was in flight
  bool Relate = false;
};

struct TFileContents {
  bool HasHeader = false;
  TStartValues Values;  // RelationMode, UserId, MayChangeCollections, Relation
  QVector<TFileEntry> Entries;
};

TFileContents parseRunFile(const QByteArray& bytes) {
  TFileContents c;
  QHash<qint64, int> at;
  for (const QByteArray& line : bytes.split('\n')) {
    const QList<QByteArray> f = line.split('\t');
    if (f.isEmpty()) continue;
    if (f[0] == "H" && f.size() >= 8) {
      c.HasHeader = true;
      c.Values.RelationMode = f[1].toInt();
      c.Values.UserId = f[2].toInt();
      c.Values.MayChangeCollections = f[3] == "1";
      c.Values.Relation.Date = QDate::fromString(unfield(f[4]), Qt::ISODate);
      c.Values.Relation.Type = unfield(f[5]);
      c.Values.Relation.Method = unfield(f[6]);
      c.Values.Relation.Note = unfield(f[7]);
    } else if (f[0] == "S" && f.size() >= 6) {
      TFileEntry e;
      e.Eid = f[1].toLongLong();
      e.Idst = f[2].toInt();
      e.Client = f[3].toLongLong();
      e.Day = unfield(f[4]);
      e.Address = unfield(f[5]);
      at.insert(e.Eid, int(c.Entries.size()));
      c.Entries << e;
    } else if (f[0] == "R" && f.size() >= 4) {
      const auto it = at.constFind(f[1].toLongLong());
      if (it == at.constEnd()) continue;
      c.Entries[*it].State = unfield(f[2]);
      c.Entries[*it].Relate = f[3] == "1";
    }
  }
  return c;
}

// A recipient's row; again: the row of a letter to send again (f_retry)
// is there already and now tells how the new try went.
void writeSendTask(TConnection& db, int task, int idst, const QString& address, const QString& state,
                   const QString& day, qint64 eid, bool again) {
  if (again)
    db.Exec(QStringLiteral("UPDATE SendTask SET f_idst = @1, f_email = @2, f_state = @3, f_date = @4, f_retry = 0 "
                           "WHERE f_id = @0 AND f_eid = @5 AND f_retry <> 0"),
            {task, idst, address, state, day, eid});
  else
    db.Exec(QStringLiteral("INSERT INTO SendTask (f_id, f_idst, f_email, f_state, f_date, f_eid) "
                           "VALUES (@0, @1, @2, @3, @4, @5)"),
            {task, idst, address, state, day, eid});
}

// The recipients a task has rows for: again false, those done with; true,
// those whose letters are to go again (the failures that paused the run itself).
QSet<qint64> taskRecipients(TConnection& db, int task, bool again) {
  TDataSet q(&db);
  q.SQL = again ? QStringLiteral("SELECT f_eid FROM SendTask WHERE f_id = @0 AND f_eid IS NOT NULL AND f_retry <> 0")
                : QStringLiteral("SELECT f_eid FROM SendTask WHERE f_id = @0 AND f_eid IS NOT NULL AND f_retry = 0");
  q.Params = {task};
  q.Open();
  QSet<qint64> out;
  for (int r = 0; r < q.RecordCount(); ++r) out.insert(q.RawAt(r, 0).toLongLong());
  return out;
}

// Writes the rows and relations a run file holds that the database lacks;
// the addresses of letters that were in flight.
QStringList writeRunFile(TConnection& db, int task, const QByteArray& bytes) {
  const TFileContents c = parseRunFile(bytes);
  QSet<qint64> have = taskRecipients(db, task, false);
  // A letter sent again has its row already.
  QSet<qint64> again = taskRecipients(db, task, true);
  QStringList uncertain;
  for (const TFileEntry& e : c.Entries) {
    if (have.contains(e.Eid)) continue;
    const QString state = e.State.isEmpty() ? kStateUncertain : e.State;
    if (e.State.isEmpty()) uncertain << e.Address;
    writeSendTask(db, task, e.Idst, e.Address, state, e.Day, e.Eid, again.remove(e.Eid));
    have.insert(e.Eid);
    if (e.Relate && c.HasHeader && e.Client != 0)
      NewRelation(db, e.Client, c.Values.Relation, c.Values.UserId, c.Values.MayChangeCollections);
  }
  return uncertain;
}

QString firstHistoryState(TConnection& db, int task) {
  return db.Scalar(QStringLiteral("SELECT f_state FROM MailHistory WHERE f_task = @0 ORDER BY f_id LIMIT 1"),
                   {QString::number(task)})
      .toString();
}

// Pause reasons of a run that pauses itself; empty for failures of single letters.
QString pauseReason(TSmtpFailure failure) {
  switch (failure) {
    case TSmtpFailure::Login: return QStringLiteral("почтовый сервер не принимает имя пользователя или пароль почтового ящика");
    case TSmtpFailure::Unreachable:
    case TSmtpFailure::Timeout: return QStringLiteral("почтовый сервер недоступен");
    case TSmtpFailure::Tls: return QStringLiteral("не удаётся установить защищённое соединение с почтовым сервером");
    case TSmtpFailure::TlsRequired: return QStringLiteral("почтовый сервер требует защищённое соединение");
    default: return {};
  }
}

}  // namespace

TPrepared Prepare(TConnection& db, qint64 group, qint64 templ, TStartValues& v, QString& message) {
  message.clear();
  if (group == 0 || db.Scalar(QStringLiteral("SELECT count(*) FROM EMailGroups WHERE f_id = @0"), {group}).toInt() == 0)
    return TPrepared::NoGroup;
  TDataSet t(&db);
  t.SQL = QStringLiteral("SELECT f_name, f_theme, f_body, f_box FROM EMailTemplates WHERE f_id = @0");
  t.Params = {templ};
  t.Open();
  if (templ == 0 || t.IsEmpty()) return TPrepared::NoTemplate;
  if (db.Scalar(QStringLiteral("SELECT count(*) FROM MailBox")).toInt() == 0) {
    message = kNeedBoxText;
    return TPrepared::Refused;
  }
  const qint64 box = t.RawAt(0, 3).toLongLong();
  if (db.Scalar(QStringLiteral("SELECT count(*) FROM MailBox WHERE f_id = @0"), {box}).toInt() == 0) {
    message = kChooseBoxText;
    return TPrepared::Refused;
  }
  QString password;
  if (!MailBook::BoxPassword(db, box, password, message)) return TPrepared::Refused;
  const MailBook::TMailBox b = MailBook::ReadBox(db, box);
  v.DatabasePath = db.Path();
  v.Group = group;
  v.GroupName = db.Scalar(QStringLiteral("SELECT f_name FROM EMailGroups WHERE f_id = @0"), {group}).toString();
  v.TemplateName = t.RawAt(0, 0).toString();
  v.Theme = t.RawAt(0, 1).toString();
  const QVariant body = t.RawAt(0, 2);
  v.Body = body.typeId() == QMetaType::QByteArray ? body.toByteArray() : body.toString().toUtf8();
  v.Account.Host = b.Host;
  v.Account.Port = b.Port > 0 ? b.Port : 25;
  v.Account.Security = b.Security;
  v.SenderName = b.SenderName;
  v.Account.Login = b.Login;
  v.Account.Password = password;
  v.Box = box;
  return TPrepared::Ready;
}

void AddToHistory(TConnection& db, const QString& address, const QString& templ, const QString& state,
                  const QString& descript, int task) {
  db.Exec(QStringLiteral("INSERT INTO MailHistory (f_date, f_address, f_template, f_state, f_descript, f_task, f_thread) "
                         "VALUES (@0, @1, @2, @3, @4, @5, '-1')"),
          {today(), address, templ, state, descript, QString::number(task)});
}

bool UpdateHistory(TConnection& db, const QString& state, const QString& descript, int task, bool resetThread) {
  const QVariant row = db.Scalar(QStringLiteral("SELECT f_id FROM MailHistory WHERE f_task = @0 ORDER BY f_id LIMIT 1"),
                                 {QString::number(task)});
  if (!row.isValid() || row.isNull()) return false;
  db.Exec(resetThread ? QStringLiteral("UPDATE MailHistory SET f_date = @0, f_state = @1, f_descript = @2, f_thread = '-1' "
                                       "WHERE f_id = @3")
                      : QStringLiteral("UPDATE MailHistory SET f_date = @0, f_state = @1, f_descript = @2 WHERE f_id = @3"),
          {today(), state, descript, row});
  return true;
}

void NewRelation(TConnection& db, qint64 client, const TRelationValues& v, int userId, bool mayAdd) {
  const QString type = Collections::GetValueId(db, QStringLiteral("11"), v.Type, mayAdd);
  const QString method = Collections::GetValueId(db, QStringLiteral("17"), v.Method, mayAdd);
  const QDate date = v.Date.isValid() ? v.Date : Seams::Today();
  db.Exec(QStringLiteral("INSERT INTO Relations (f_Client, f_Type, f_Method, f_Date, f_Note, f_user) "
                         "VALUES (@0, @1, @2, @3, @4, @5)"),
          {client, type.toLongLong(), method.toLongLong(), date.toString(Qt::ISODate), v.Note, userId});
}

namespace {

// A new task: its number, its history row (with its group, which a resume
// needs even when no letter went) and its locked run file, in one transaction.
int startTask(TConnection& db, qint64 group, const QString& groupName, const QString& templ, TRunFile* file) {
  TTransaction t(db);
  const int task = db.Scalar(QStringLiteral("SELECT max(coalesce((SELECT max(f_id) FROM SendTask), 0), "
                                            "coalesce((SELECT max(CAST(f_task AS INTEGER)) FROM MailHistory), 0))"))
                       .toInt() +
                   1;
  // The file is locked before the row says "Идёт рассылка", so nobody takes the run for a dead one.
  if (file) {
    const QString path = RunFilePath(db.Path(), task);
    if (file->Lock(path, true, 1000) != TRunFile::TLock::Taken)
      throw TFileError(QStringLiteral("Не удалось создать файл рассылки ") + path);
    file->Reset({});
  }
  AddToHistory(db, groupName, templ, kStateRunning, QString(), task);
  if (group != 0)
    db.Exec(QStringLiteral("UPDATE MailHistory SET f_group = @0 WHERE f_id = @1"), {group, db.LastInsertId()});
  t.Commit();
  return task;
}

}  // namespace

QString RunFilePath(const QString& databasePath, int task) {
  // One name for the file however the database was named (relative, through a link).
  const QFileInfo info(databasePath);
  const QString canonical = info.canonicalFilePath();
  return (canonical.isEmpty() ? info.absoluteFilePath() : canonical) + QStringLiteral(".mail") + QString::number(task);
}

int MarkInterrupted(TConnection& db, QStringList* names) {
  TDataSet q(&db);
  q.SQL = QStringLiteral("SELECT DISTINCT f_task FROM MailHistory WHERE f_state = @0 AND f_task <> '0'");
  q.Params = {kStateRunning};
  q.Open();
  int marked = 0;
  for (int r = 0; r < q.RecordCount(); ++r) {
    const int task = q.RawAt(r, 0).toString().trimmed().toInt();
    if (task <= 0) continue;
    TRunFile file;
    const TRunFile::TLock lock = file.Lock(RunFilePath(db.Path(), task), false, 0);
    // Taken by a run that is sending, here or on another workstation; or not to be looked at.
    if (lock == TRunFile::TLock::Busy || lock == TRunFile::TLock::Failed) continue;
    try {
      TTransaction t(db);
      // The run may have ended between the look and the lock.
      if (firstHistoryState(db, task) != kStateRunning) continue;
      const QStringList uncertain = file.IsOpen() ? writeRunFile(db, task, file.ReadAll()) : QStringList();
      QString text = kInterruptedText;
      if (!uncertain.isEmpty())
        text += QStringLiteral(". Неизвестно, ушло ли письмо на ") + uncertain.join(QStringLiteral(", "));
      UpdateHistory(db, kStatePaused, text, task, true);
      const QString group =
          db.Scalar(QStringLiteral("SELECT f_address FROM MailHistory WHERE f_task = @0 ORDER BY f_id LIMIT 1"),
                    {QString::number(task)})
              .toString();
      t.Commit();
      ++marked;
      if (names) *names << group;
    } catch (const TAppError& e) {
      Log::Write(QStringLiteral("Не удалось записать прерванную рассылку ") + QString::number(task), e.Text());
      continue;
    }
    file.Remove();
  }
  return marked;
}

QString InterruptedNotice(const QStringList& names) {
  if (names.isEmpty()) return {};
  QStringList quoted;
  for (const QString& name : names) quoted << QStringLiteral("«") + name + QStringLiteral("»");
  if (names.size() == 1)
    return QStringLiteral("Рассылка ") + quoted.first() +
           QStringLiteral(" была прервана. Её можно возобновить в окне «Статус рассылок».");
  return QStringLiteral("Рассылки были прерваны: ") + quoted.join(QStringLiteral(", ")) +
         QStringLiteral(". Их можно возобновить в окне «Статус рассылок».");
}

int ControlWord(TConnection& db, int task) {
  const QVariant v = db.Scalar(QStringLiteral("SELECT f_thread FROM MailHistory WHERE f_task = @0 ORDER BY f_id LIMIT 1"),
                               {QString::number(task)});
  return v.isValid() && !v.isNull() ? v.toString().trimmed().toInt() : 0;
}

QString FailureText(const TSmtpResult& result, const QString& address) {
  return QStringLiteral("При отправке на ") + address + QStringLiteral(" обнаружена ошибка: ") + result.Error;
}

QString RefusalText(const TSmtpResult& result, const QString& address) {
  QString type;
  switch (result.Failure) {
    case TSmtpFailure::Refused: type = QStringLiteral("Отказ почтового сервера"); break;
    case TSmtpFailure::Address: type = QStringLiteral("Неверный адрес"); break;
    default: return {};
  }
  return type + QStringLiteral(". ") + FailureText(result, address);
}

// ---- The run -----------------------------------------------------------------------

TMailRun::TMailRun(TStartValues values, TMailTransport& transport) : m_v(std::move(values)), m_transport(transport) {}

void TMailRun::Execute() {
  try {
    TConnection db(m_v.DatabasePath);
    db.Open();
    run(db);
  } catch (const TAppError& e) {
    m_endedOnError = true;
    Log::Write(QStringLiteral("Рассылка ") + QString::number(m_task), e.Text());
    if (OnError) OnError(e.Text());
  } catch (const std::exception& e) {
    m_endedOnError = true;
    Log::Write(QStringLiteral("Рассылка ") + QString::number(m_task), e.what());
    if (OnError) OnError(QStringLiteral("Рассылка остановлена из-за ошибки."));
  }
  m_transport.Close();
  m_transport.Abort = nullptr;
  if (OnFinished) OnFinished();
}

QString TMailRun::Summary() const {
  const QString counts = QStringLiteral("Отправлено писем: %1 из %2.").arg(m_sent).arg(m_total);
  if (m_paused && !m_pauseReason.isEmpty())
    return QStringLiteral("Рассылка приостановлена: ") + m_pauseReason +
           QStringLiteral(". Проверьте настройки почтового ящика и возобновите рассылку. ") + counts;
  if (m_paused) return QStringLiteral("Рассылка приостановлена. ") + counts;
  if (m_stopped) return QStringLiteral("Рассылка остановлена. ") + counts;
  if (m_total == 0)
    return m_resumed ? QStringLiteral("Рассылка завершена: все письма этой рассылки уже отправлены.")
                     : QStringLiteral("Рассылка завершена: в группе нет адресов.");
  // Asked for a pause or a stop when the last letter was already done.
  const QString finished = m_tooLate.isEmpty() ? QStringLiteral("Рассылка завершена.")
                                               : QStringLiteral("Рассылка завершена раньше, чем её успели ") + m_tooLate +
                                                     QStringLiteral(": писем не осталось.");
  if (m_sent == 0)
    return finished + QStringLiteral(" Ни одно письмо не было отправлено") +
           (m_pauseReason.isEmpty() ? QString() : QStringLiteral(": ") + m_pauseReason) + QLatin1Char('.');
  QString text = finished + QLatin1Char(' ') + counts;
  if (!m_failed.isEmpty()) text += QStringLiteral(" Не отправлено: %1.").arg(m_failed.size());
  if (!m_pauseReason.isEmpty()) text += QStringLiteral(" Последние письма не ушли: ") + m_pauseReason + QLatin1Char('.');
  return text;
}

void TMailRun::run(TConnection& db) {
  const bool resumed = m_v.ResumeTaskId != 0;
  m_resumed = resumed;
  TRunFile file;
  QVector<TRecipient> recipients;
  int nextIdst = 0;
  QSet<qint64> related;
  QSet<qint64> again;  // recipients whose letters go again, with rows of their own already
  if (!resumed) {
    recipients = readRecipients(db,
                                QStringLiteral("SELECT f_id, f_address, f_client FROM EMails WHERE f_group = @0 "
                                               "ORDER BY f_client, f_id"),
                                {m_v.Group});
    m_task = startTask(db, m_v.Group, m_v.GroupName, m_v.TemplateName, &file);
  } else {
    m_task = m_v.ResumeTaskId;
    const QString path = RunFilePath(db.Path(), m_task);
    const TRunFile::TLock lock = file.Lock(path, true, 1000);
    if (lock == TRunFile::TLock::Busy) throw TAppError(kBusyText);
    if (lock != TRunFile::TLock::Taken) throw TFileError(QStringLiteral("Не удалось создать файл рассылки ") + path);
    TTransaction t(db);
    // What a run cut short left in the file comes first.
    writeRunFile(db, m_task, file.ReadAll());
    // The task's group, kept by its history row from the start (a run cut
    // before its first letter has no other trace of it); in rows of earlier
    // versions, that of any of the task's addresses that still exists.
    QVariant group = db.Scalar(QStringLiteral("SELECT f_group FROM MailHistory WHERE f_task = @0 AND f_group IS NOT NULL "
                                              "ORDER BY f_id LIMIT 1"),
                               {QString::number(m_task)});
    if (!group.isValid() || group.isNull())
      group = db.Scalar(QStringLiteral("SELECT e.f_group FROM SendTask s JOIN EMails e ON e.f_id = s.f_eid "
                                       "WHERE s.f_id = @0 ORDER BY s.f_idst LIMIT 1"),
                        {m_task});
    // Every address not tried yet, and those of the failures that paused the
    // run itself (they never reached a server); not those sent, uncertain or
    // refused by the server.
    if (group.isValid() && !group.isNull())
      recipients = readRecipients(db,
                                  QStringLiteral("SELECT f_id, f_address, f_client FROM EMails WHERE f_group = @0 AND "
                                                 "f_id NOT IN (SELECT f_eid FROM SendTask WHERE f_id = @1 AND f_eid IS NOT NULL "
                                                 "AND f_retry = 0) "
                                                 "ORDER BY f_client, f_id"),
                                  {group, m_task});
    again = taskRecipients(db, m_task, true);
    nextIdst = db.Scalar(QStringLiteral("SELECT coalesce(max(f_idst), -1) FROM SendTask WHERE f_id = @0"), {m_task}).toInt() + 1;
    // A client reached earlier in this task has had its relation.
    TDataSet reached(&db);
    reached.SQL = QStringLiteral("SELECT DISTINCT e.f_client FROM SendTask s JOIN EMails e ON e.f_id = s.f_eid "
                                 "WHERE s.f_id = @0 AND s.f_state = @1");
    reached.Params = {m_task, kStateSent};
    reached.Open();
    for (int r = 0; r < reached.RecordCount(); ++r) related.insert(reached.RawAt(r, 0).toLongLong());
    UpdateHistory(db, kStateRunning, QString(), m_task, true);
    t.Commit();
  }
  const QByteArray header = headerLine(m_v);
  file.Reset(header);
  m_total = int(recipients.size());
  if (OnStarted) OnStarted(m_total);
  if (OnPauseCount) OnPauseCount();

  struct TDone {
    qint64 Eid;
    int Idst;
    QString Address;
    QString State;
    qint64 RelateClient;
    bool Again;
  };
  std::vector<TDone> pending;
  pending.reserve(size_t(qMax(1, m_v.BatchLetters)));
  QElapsedTimer batchAge;
  const QString day = Seams::Today().toString(QStringLiteral("dd.MM.yyyy"));
  // The batch's rows and relations in one transaction, with what also
  // writes; then the run file is emptied.
  const auto flush = [&](const std::function<void()>& also = {}) {
    if (pending.empty() && !also) return;
    TTransaction t(db);
    for (const TDone& d : pending) {
      writeSendTask(db, m_task, d.Idst, d.Address, d.State, day, d.Eid, d.Again);
      if (d.RelateClient != 0) NewRelation(db, d.RelateClient, m_v.Relation, m_v.UserId, m_v.MayChangeCollections);
    }
    if (also) also();
    t.Commit();
    pending.clear();
    file.Reset(header);
    if (OnWritten) OnWritten();
  };

  const MailMime::TLetterParts parts = MailMime::PrepareLetter(m_v.Theme, m_v.Body);
  m_transport.Abort = &StopRequested;
  TSmtpFailure lastKind = TSmtpFailure::None;
  int sameKind = 0;
  // The letters of those failures in a row that never reached a server.
  QVector<qint64> streak;
  int done = 0;
  for (const TRecipient& r : recipients) {
    const bool last = done + 1 == int(recipients.size());
    const int idst = resumed ? nextIdst++ : m_sent;
    file.Append("S\t" + QByteArray::number(r.Id) + '\t' + QByteArray::number(idst) + '\t' + QByteArray::number(r.Client) +
                '\t' + field(day) + '\t' + field(r.Address) + '\n');
    if (pending.empty()) batchAge.start();
    const QByteArray message = MailMime::ComposeLetter(m_v.SenderName, m_v.Account.Login, r.Address, parts, Seams::Now());
    const TSmtpResult result = m_transport.Send(m_v.Account, m_v.Account.Login, r.Address, message);
    // A letter handed over whole whose answer never came may have gone: left to the user.
    const QString state = result.Ok ? kStateSent : result.MayHaveGone ? kStateUncertain : kStateNotSent;
    qint64 relate = 0;
    if (result.Ok) {
      ++m_sent;
      sameKind = 0;
      lastKind = TSmtpFailure::None;
      streak.clear();
      if (m_v.RelationMode == kRelationOk && r.Client != 0 && !related.contains(r.Client)) {
        relate = r.Client;
        related.insert(r.Client);
      }
    } else {
      const QString text = FailureText(result, r.Address);
      Log::Write(text, result.Detail);
      if (OnFailure) OnFailure(text);
      // A letter refused on its own is told at once, and the run waits for the user.
      const QString refusal = RefusalText(result, r.Address);
      if (!refusal.isEmpty() && OnRefused && !StopRequested) OnRefused(refusal);
      m_failed << r.Address;
      if (pauseReason(result.Failure).isEmpty()) {
        sameKind = 0;
        streak.clear();
      } else {
        // Unreachable and timed out are one kind: the server cannot be reached.
        const TSmtpFailure kind = result.Failure == TSmtpFailure::Timeout ? TSmtpFailure::Unreachable : result.Failure;
        sameKind = kind == lastKind ? sameKind + 1 : 1;
        if (sameKind == 1) streak.clear();
        if (state == kStateNotSent) streak << r.Id;
        lastKind = kind;
      }
    }
    file.Append("R\t" + QByteArray::number(r.Id) + '\t' + field(state) + '\t' + (relate ? "1" : "0") + '\n');
    pending.push_back({r.Id, idst, r.Address, state, relate, again.contains(r.Id)});
    ++done;
    if (OnProgress) OnProgress(done);
    if (int(pending.size()) >= m_v.BatchLetters || batchAge.elapsed() >= m_v.BatchMs || Watched) flush();
    // While the user is asked whether to pause, no letter starts.
    if (HoldRequested && !StopRequested) {
      flush();
      while (HoldRequested && !StopRequested) QThread::msleep(20);
    }

    // With no letter left, a pause or a stop comes too late: the run is finished.
    const int word = ControlWord(db, m_task);
    if (StopRequested || word == 0) {
      flush();
      if (last) m_tooLate = QStringLiteral("остановить");
      else m_stopped = true;
      break;
    }
    if (PauseRequested || word == 1) {
      flush();
      if (last) {
        m_tooLate = QStringLiteral("приостановить");
        break;
      }
      UpdateHistory(db, kStatePaused, kPausedText, m_task);
      m_paused = true;
      break;
    }
    if (sameKind >= kFailuresToPause) {
      m_pauseReason = pauseReason(lastKind);
      if (last) {
        flush();
        break;
      }
      // The run pauses for the user to mend the box: the letters that failed
      // for that reason never reached a server, and a resume sends them.
      // Marked with the rows and the pause, so that nothing is lost between.
      flush([&] {
        for (const qint64 eid : streak)
          db.Exec(QStringLiteral("UPDATE SendTask SET f_retry = 1 WHERE f_id = @0 AND f_eid = @1 AND f_state = @2"),
                  {m_task, eid, kStateNotSent});
        UpdateHistory(db, kStatePaused, QStringLiteral("Приостановлено: ") + m_pauseReason, m_task);
      });
      m_paused = true;
      break;
    }
  }
  flush();
  if (!m_paused) {
    // Nothing went out: "Не отправлено"; an empty group, or every letter sent: no description.
    if (m_sent == 0 && !m_failed.isEmpty()) UpdateHistory(db, kStateNotSent, kNothingSentText, m_task);
    else UpdateHistory(db, kStateSent, m_failed.isEmpty() ? QString() : kSomeFailedText, m_task);
  }
  if (m_sent > 0) MailBook::SealClearPassword(db, m_v.Box);
  m_transport.Close();
  file.Remove();
  if (OnPauseCount) OnPauseCount();
}

// ---- The history window ------------------------------------------------------------

bool RequestPause(TConnection& db, const TSession& s, qint64 historyId) {
  if (!mayAct(s) || historyId == 0) return false;
  db.Exec(QStringLiteral("UPDATE MailHistory SET f_thread = '1' WHERE f_id = @0"), {historyId});
  return true;
}

bool RequestStop(TConnection& db, const TSession& s, qint64 historyId) {
  if (!mayAct(s) || historyId == 0) return false;
  db.Exec(QStringLiteral("UPDATE MailHistory SET f_thread = '0' WHERE f_id = @0"), {historyId});
  return true;
}

bool DeleteHistory(TConnection& db, const TSession& s, qint64 historyId) {
  if (!mayAct(s) || historyId == 0) return false;
  db.Exec(QStringLiteral("DELETE FROM MailHistory WHERE f_id = @0"), {historyId});
  return true;
}

namespace {
const char* const kCounts =
    "(SELECT count(f_eid) FROM SendTask s WHERE s.f_id = m.f_task) AS AKolvo, "
    "(SELECT count(f_eid) FROM SendTask s WHERE s.f_state = 'Не отправлено' AND s.f_id = m.f_task) AS NKolvo";
}

QString AllSql() {
  return QStringLiteral("SELECT f_id, f_date, f_address, f_template, f_state, f_descript, f_task, %1, f_thread "
                        "FROM MailHistory m")
      .arg(QString::fromUtf8(kCounts));
}

QString CompletedSql() {
  return QStringLiteral("SELECT m.*, %1 FROM MailHistory m WHERE m.f_state = 'Отправлено'").arg(QString::fromUtf8(kCounts));
}

QString ActiveSql() { return QStringLiteral("SELECT * FROM MailHistory WHERE f_state = 'Идёт рассылка'"); }

QString PausedSql() { return QStringLiteral("SELECT * FROM MailHistory WHERE f_state = 'Пауза'"); }

}  // namespace MailRun
