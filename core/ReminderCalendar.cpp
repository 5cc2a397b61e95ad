/*
 * Decides which reminders a session may see, and builds the calendar list, the open count and the
 * pop-up candidates on that decision as SQL text with numbered parameters. The list and the count
 * share one visibility condition, so a row counted is judged as a row listed; the pop-ups use a
 * narrower condition that demands a grant. Changes first read the reminder's owner, then check the
 * rights, then leave the writing to Reminders. The session check at the end compares the stored
 * login code with the one the session holds.
 */
#include "ReminderCalendar.h"

#include "ClientMainInfo.h"
#include "ClientRegistry.h"
#include "Reminders.h"
#include "Seams.h"
#include "TConnection.h"
#include "TDataSet.h"
#include "TSession.h"

namespace ReminderCalendar {

namespace {

// Own reminders (all for an administrator), those for every user, those
// shared with the user @0 (the grants are read once, not per reminder); of
// them only those of clients the user sees.
QString visibility(const TSession& session) {
  // The inner parentheses join the three OR alternatives before the client condition is ANDed to
  // them; the outer ones let a caller append the whole text after its own AND. Every statement
  // using it must bind the user id as @0.
  return QStringLiteral("((") + ClientVisibility::ReminderOwnerCondition(session, session.UserAccess) +
         QStringLiteral(" OR ( f_user = 0 ) OR Remembers.f_id IN (SELECT id_rem FROM RemUsersDostup WHERE "
                        "RemUsersDostup.id_user = @0)) AND ") +
         ClientVisibility::ClientAccessConditionOn(session, QStringLiteral("Remembers")) + QStringLiteral(")");
}

}  // namespace

// The client and login columns are scalar subqueries, so a reminder without a client still yields
// its one row, with nulls there.
QString ListSql(const TSession& session) {
  return QStringLiteral(
             "SELECT *, (SELECT f_CreateDate FROM Clients WHERE Clients.f_InternalId = Remembers.f_Client) AS "
             "f_CreateDate, (SELECT f_Name FROM Clients WHERE Clients.f_InternalId = Remembers.f_Client) AS "
             "f_ClientName, (SELECT f_login FROM Users WHERE Users.f_id = Remembers.f_user) AS f_login "
             "FROM Remembers WHERE (f_Date >= @1 AND f_Date < @2) AND ") +
         visibility(session) + QStringLiteral(" ORDER BY f_Date");
}

// Listed by parameter number, not by place in the text. The upper bound is exclusive: 5 March to 5
// March gives 5 March 00:00 and 6 March 00:00, which covers the whole day.
QVariantList ListParams(const TSession& session, const QDate& first, const QDate& last) {
  return {session.UserId, QVariant(first.startOfDay()), QVariant(last.addDays(1).startOfDay())};
}

void OpenList(TDataSet& q, const TSession& session, QDate first, QDate last) {
  if (!first.isValid()) first = kFirstDay;
  if (!last.isValid()) last = kLastDay;
  q.SQL = ListSql(session);
  q.Params = ListParams(session, first, last);
  q.Open();
}

// Finds its columns by name and gives empty marks when either is absent. A day with both an open
// and a closed reminder lands in both sets.
TMarks MarksOf(const TDataSet& q) {
  TMarks marks;
  const int date = q.FieldIndex(QStringLiteral("f_Date"));
  const int status = q.FieldIndex(QStringLiteral("f_Status"));
  if (date < 0 || status < 0) return marks;
  for (int r = 0; r < q.RecordCount(); ++r) {
    const QDate day = q.ValueAt(r, date).toDateTime().date();
    if (!day.isValid()) continue;
    (q.ValueAt(r, status).toString() == Reminders::kOpen ? marks.Open : marks.Other).insert(day);
  }
  return marks;
}

// Has no period, so @0 is the only parameter. Reminders without a date are left out, as the list's
// date bounds leave them out too.
int OpenCount(TConnection& db, const TSession& session) {
  return db
      .Scalar(QStringLiteral("SELECT COUNT(*) FROM Remembers WHERE f_Date IS NOT NULL AND f_Status = 'Открыто' AND ") +
                  visibility(session),
              {session.UserId})
      .toInt();
}

QString TabCaption(int count) {
  return count > 0 ? QStringLiteral("Календарь (%1)").arg(count) : QStringLiteral("Календарь");
}

// Only the time of day of the stored value counts, its date is dropped. The value is tried as a
// date and time, then as text of that form, then as a bare time such as "0:15:00". Midnight means
// the same as no value.
QTime LeadTime(TConnection& db, int userId) {
  const QVariant v = db.Scalar(QStringLiteral("SELECT f_rememberTime FROM Users WHERE f_Id = @0"), {userId});
  if (!v.isValid()) return {};
  QDateTime d = v.toDateTime();
  if (!d.isValid()) d = QDateTime::fromString(v.toString(), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
  QTime t = d.isValid() ? d.time() : QTime::fromString(v.toString(), QStringLiteral("H:mm:ss"));
  if (!t.isValid() || t == QTime(0, 0)) return {};
  return t;
}

// SQL narrows the rows by day, status and grant; the time is compared here in whole seconds. At
// 09:50 with a lead of 00:15 the sum is 35400 + 900 = 36300: a reminder for 10:00 (36000) is due,
// one for 10:05 (36300) not yet, as the comparison is strict.
QVector<qint64> Due(TConnection& db, const TSession& session, const QDateTime& now, const QTime& lead) {
  QVector<qint64> due;
  if (!lead.isValid() || lead == QTime(0, 0)) return due;
  TDataSet q(&db);
  // Only reminders of clients the user sees, a reminder for every user too.
  q.SQL = QStringLiteral("SELECT f_id, f_Date FROM Remembers WHERE (") +
          ClientVisibility::ClientAccessConditionOn(session, QStringLiteral("Remembers")) +
          QStringLiteral(") AND f_Status = 'Открыто' AND f_onshow = 0 AND f_Date IS NOT NULL "
                         "AND f_Date < @1 AND Remembers.f_id IN (SELECT id_rem FROM RemUsersDostup WHERE "
                         "RemUsersDostup.id_user = @0) ORDER BY f_Date");
  q.Params = {session.UserId, QVariant(now.date().addDays(1).startOfDay())};
  q.Open();
  // The time of day alone counts, also for reminders of earlier days.
  const int ahead = now.time().msecsSinceStartOfDay() / 1000 + lead.msecsSinceStartOfDay() / 1000;
  for (int r = 0; r < q.RecordCount(); ++r) {
    const QDateTime when = q.ValueAt(r, 1).toDateTime();
    if (!when.isValid()) continue;
    if (ahead > when.time().msecsSinceStartOfDay() / 1000) due << q.ValueAt(r, 0).toLongLong();
  }
  return due;
}

bool MayAdd(const TSession& session) { return session.LoggedIn && ClientVisibility::MayChange(session); }

// A reminder for every user has owner 0, which matches no ordinary user's id, so changing it is
// left to an administrator.
bool MayChange(const TSession& session, qint64 owner) {
  return MayAdd(session) && Reminders::CanEditReminder(session, owner);
}

TChange Delete(TConnection& db, const TSession& session, qint64 id) {
  const qint64 owner = Reminders::Owner(db, id);
  // Must come before the rights check, which would let an administrator pass with owner -1.
  if (owner < 0) return TChange::Gone;
  if (!MayChange(session, owner)) return TChange::Refused;
  TTransaction transaction(db);
  // Read before the deletion, because the client is looked up in the row about to go.
  const qint64 client = Reminders::ClientOf(db, id);
  Reminders::Delete(db, id);
  Reminders::TouchClient(db, client);
  transaction.Commit();
  return TChange::Done;
}

TChange SetStatus(TConnection& db, const TSession& session, qint64 id, const QString& status) {
  const qint64 owner = Reminders::Owner(db, id);
  if (owner < 0) return TChange::Gone;
  if (!MayChange(session, owner)) return TChange::Refused;
  // The row can vanish between the owner check and the update; that also counts as gone. The
  // transaction is opened inside Reminders::SetStatus.
  return Reminders::SetStatus(db, id, status) ? TChange::Done : TChange::Gone;
}

}  // namespace ReminderCalendar

namespace SessionCheck {

TState Check(TConnection& db, const TSession& session) {
  // IFNULL turns an empty code into 0, so that an invalid result is left to mean that the user's
  // row no longer exists.
  const QVariant code = db.Scalar(QStringLiteral("SELECT IFNULL(f_EnterCode, 0) FROM Users WHERE f_Id = @0"),
                                  {session.UserId});
  if (!code.isValid()) return TState::Deleted;
  return code.toInt() == session.EnterCode ? TState::Valid : TState::OtherLogin;
}

QString Text(TState state) {
  switch (state) {
    case TState::OtherLogin:
      return kOtherLoginText;
    case TState::Deleted:
      return kDeletedText;
    // A valid session has no message, so the text is empty.
    default:
      return {};
  }
}

}  // namespace SessionCheck
