#include "MailRun.h"

#include <QVector>

#include "Collections.h"
#include "Errors.h"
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
  v.Account.Ssl = b.Ssl;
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

int StartTask(TConnection& db, const QString& groupName, const QString& templ) {
  TTransaction t(db);
  const int task = db.Scalar(QStringLiteral("SELECT max(coalesce((SELECT max(f_id) FROM SendTask), 0), "
                                            "coalesce((SELECT max(CAST(f_task AS INTEGER)) FROM MailHistory), 0))"))
                       .toInt() +
                   1;
  AddToHistory(db, groupName, templ, kStateRunning, QString(), task);
  t.Commit();
  return task;
}

int ControlWord(TConnection& db, int task) {
  const QVariant v = db.Scalar(QStringLiteral("SELECT f_thread FROM MailHistory WHERE f_task = @0 ORDER BY f_id LIMIT 1"),
                               {QString::number(task)});
  return v.isValid() && !v.isNull() ? v.toString().trimmed().toInt() : 0;
}

QString FailureText(const TSmtpResult& result, const QString& address) {
  return result.Kind + QStringLiteral("При отправке на ") + address + QStringLiteral(" обнаружена ошибка: ") + result.Error;
}

// ---- The run -----------------------------------------------------------------------

TMailRun::TMailRun(TStartValues values, TMailTransport& transport) : m_v(std::move(values)), m_transport(transport) {}

void TMailRun::Execute() {
  try {
    TConnection db(m_v.DatabasePath);
    db.Open();
    run(db);
  } catch (const TAppError& e) {
    if (OnError) OnError(e.Text());
  } catch (const std::exception& e) {
    if (OnError) OnError(QString::fromLocal8Bit(e.what()));
  }
  if (OnFinished) OnFinished();
}

void TMailRun::run(TConnection& db) {
  const bool resumed = m_v.ResumeTaskId != 0;
  QVector<TRecipient> recipients;
  if (!resumed) {
    recipients = readRecipients(db,
                                QStringLiteral("SELECT f_id, f_address, f_client FROM EMails WHERE f_group = @0 "
                                               "ORDER BY f_client, f_id"),
                                {m_v.Group});
    m_task = StartTask(db, m_v.GroupName, m_v.TemplateName);
  } else {
    m_task = m_v.ResumeTaskId;
    // The task's group: that of any of its addresses that still exists.
    const QVariant group = db.Scalar(QStringLiteral("SELECT e.f_group FROM SendTask s JOIN EMails e ON e.f_id = s.f_eid "
                                                    "WHERE s.f_id = @0 ORDER BY s.f_idst LIMIT 1"),
                                     {m_task});
    if (group.isValid() && !group.isNull())
      recipients = readRecipients(db,
                                  QStringLiteral("SELECT f_id, f_address, f_client FROM EMails WHERE f_group = @0 AND "
                                                 "f_id NOT IN (SELECT f_eid FROM SendTask WHERE f_id = @1 AND f_eid IS NOT NULL) "
                                                 "ORDER BY f_client, f_id"),
                                  {group, m_task});
    UpdateHistory(db, kStateRunning, QString(), m_task, true);
  }
  if (OnStarted) OnStarted(int(recipients.size()));
  if (OnPauseCount) OnPauseCount();

  qint64 lastRelationClient = 0;
  int done = 0;
  // The row of the last letter sent, marked "Отправлено" together with the
  // next recipient's row (one commit per letter) or before the run stops.
  qint64 sentRow = 0;
  const auto markSent = [&] {
    if (sentRow != 0) db.Exec(QStringLiteral("UPDATE SendTask SET f_state = @0 WHERE rowid = @1"), {kStateSent, sentRow});
    sentRow = 0;
  };
  for (const TRecipient& r : recipients) {
    // The row is committed before the letter leaves: a letter is never sent twice.
    TTransaction write(db);
    markSent();
    const int idst = resumed ? db.Scalar(QStringLiteral("SELECT coalesce(max(f_idst), -1) FROM SendTask WHERE f_id = @0"),
                                         {m_task})
                                       .toInt() +
                                   1
                             : m_sent;
    db.Exec(QStringLiteral("INSERT INTO SendTask (f_id, f_idst, f_email, f_state, f_date, f_eid) "
                           "VALUES (@0, @1, @2, @3, @4, @5)"),
            {m_task, idst, r.Address, kStateNotSent, Seams::Today().toString(QStringLiteral("dd.MM.yyyy")), r.Id});
    const qint64 row = db.LastInsertId();
    write.Commit();
    ++done;
    if (OnProgress) OnProgress(done);
    if (OnPauseCount) OnPauseCount();

    const QByteArray message = MailMime::ComposeHtml(m_v.Account.Login, r.Address, m_v.Theme, m_v.Body, Seams::Now());
    const TSmtpResult result = m_transport.Send(m_v.Account, m_v.Account.Login, r.Address, message);
    if (!result.Ok) {
      if (OnFailure) OnFailure(FailureText(result, r.Address));
      m_failed << r.Address;
    } else if (m_v.RelationMode == kRelationOk && r.Client != 0 && r.Client != lastRelationClient) {
      NewRelation(db, r.Client, m_v.Relation, m_v.UserId, m_v.MayChangeCollections);
      lastRelationClient = r.Client;
    }

    const int word = ControlWord(db, m_task);
    if (result.Ok) {
      sentRow = row;
      if (PauseRequested || word == 1) {
        markSent();
        UpdateHistory(db, kStatePaused, kPausedText, m_task);
        m_paused = true;
      } else {
        ++m_sent;
      }
    }
    if (StopRequested || word == 0) {
      markSent();
      UpdateHistory(db, kStateSent, QString(), m_task);
      break;
    }
    if (m_paused) break;
  }
  markSent();
  if (!m_paused) UpdateHistory(db, kStateSent, m_failed.isEmpty() ? QString() : kSomeFailedText, m_task);
  if (m_sent > 0 || m_paused) MailBook::SealClearPassword(db, m_v.Box);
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
