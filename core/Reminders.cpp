/*
 * Reads and writes the reminder rows for the client card, the list of open reminders and the
 * editor, together with the grants that share a reminder with users. The card functions check the
 * rights themselves and return a refusal; the plain insert, update, status and delete functions
 * check nothing, so their callers must do it first. Where a write also grants the author or stamps
 * the client, both happen in one transaction. The f_onshow mark ties the parts together: 0 lets a
 * reminder pop up, 1 keeps it quiet.
 */
#include "Reminders.h"

#include "ClientAccess.h"
#include "ClientRegistry.h"
#include "ClientMainInfo.h"
#include "Seams.h"
#include "TConnection.h"
#include "TDataSet.h"
#include "TSession.h"
#include "TUtility.h"

namespace Reminders {

namespace {

// An invalid date is stored as null, which keeps the reminder out of the calendar and the pop-ups.
QVariant dateValue(const QDateTime& d) { return d.isValid() ? QVariant(d) : QVariant(); }

}  // namespace

QString CardListSql(const TSession& session) {
  static const QString head =
      QStringLiteral("SELECT *, (SELECT f_login FROM Users WHERE Users.f_id = Remembers.f_user) AS f_login ");
  // The condition @1 = @1 filters nothing; it keeps the second parameter in the text, so both
  // forms are opened with the same two values.
  if (session.IsAdmin()) return head + QStringLiteral("FROM Remembers WHERE f_Client = @0 AND @1 = @1");
  return head + QStringLiteral(
                    "FROM Remembers WHERE f_Client = @0 AND (f_user = @1 OR EXISTS (SELECT 1 FROM RemUsersDostup "
                    "WHERE RemUsersDostup.id_user = @1 AND RemUsersDostup.id_rem = Remembers.f_id "
                    "AND RemUsersDostup.id_client = @0)) ORDER BY f_Date");
}

// An administrator passes with any owner, even the -1 of a missing reminder. Callers therefore
// test for a missing one first.
bool CanEditReminder(const TSession& session, qint64 owner) {
  return session.LoggedIn && (session.IsAdmin() || owner == session.UserId);
}

// Two cases stay apart: a row with a null owner gives 0, no row at all gives -1.
qint64 Owner(TConnection& db, qint64 id) {
  const QVariant v = db.Scalar(QStringLiteral("SELECT IFNULL(f_user, 0) FROM Remembers WHERE f_id = @0"), {id});
  return v.isValid() ? v.toLongLong() : -1;
}

bool MayChangeOnCard(TConnection& db, const TSession& session, qint64 client) {
  // A set CanRemembers or CanMainClient refuses here, it does not permit. The cheap tests on the
  // session run before the client is looked up in the database.
  if (client == 0 || !session.LoggedIn || session.IsGuest() || session.CanRemembers || session.CanMainClient)
    return false;
  return ClientMainInfo::CanEditClient(db, session, client);
}

// Either adds a blank reminder, or fills an existing or newly added one through the same UPDATE.
// In both cases id is set before the grant, which needs it.
TSaveResult SaveOnCard(TConnection& db, const TSession& session, qint64 client, qint64& id, const TCardRows& rows,
                       bool empty) {
  if (!MayChangeOnCard(db, session, client)) return TSaveResult::Refused;
  TTransaction transaction(db);
  if (empty) {
    // With f_onshow 1 and no date the blank reminder cannot pop up before its rows are filled in.
    db.Exec(QStringLiteral("INSERT INTO Remembers (f_Client, f_user, f_onshow) VALUES (@0, @1, 1)"),
            {client, session.UserId});
    id = db.LastInsertId();
  } else {
    // An id whose row has been deleted meanwhile gives -1 like id 0, so the entered text is saved
    // as a new reminder instead of being lost.
    const qint64 owner = id != 0 ? Owner(db, id) : -1;
    if (owner >= 0 && !CanEditReminder(session, owner)) return TSaveResult::Refused;
    if (owner < 0) {
      db.Exec(QStringLiteral("INSERT INTO Remembers (f_Client, f_user) VALUES (@0, @1)"), {client, session.UserId});
      id = db.LastInsertId();
    }
    // A date without a time gets 00:00:01, which tells it from a chosen midnight. A time without a
    // date is dropped and the date becomes null.
    const QTime time = rows.Time.isValid() ? rows.Time : kNoTime;
    const QVariant date = rows.Date.isValid() ? QVariant(QDateTime(rows.Date, time)) : QVariant();
    // Clearing f_onshow lets a reminder that was already acknowledged pop up again after an edit.
    db.Exec(QStringLiteral("UPDATE Remembers SET f_Date = @0, f_onshow = 0, f_Status = @1, f_Note = @2 "
                           "WHERE f_id = @3"),
            {date, TUtility::SqlText(rows.Status), rows.Note, id});
  }
  // The author receives his reminder, as from the calendar and a planned relation.
  GrantAuthor(db, id, client, int(Owner(db, id)));
  ClientMainInfo::StampUpdateDate(db, client, Seams::Now());
  transaction.Commit();
  return TSaveResult::Saved;
}

bool DeleteOnCard(TConnection& db, const TSession& session, qint64 client, qint64 id) {
  if (!MayChangeOnCard(db, session, client)) return false;
  const qint64 owner = Owner(db, id);
  if (owner < 0 || !CanEditReminder(session, owner)) return false;
  TTransaction transaction(db);
  // The client is part of the condition, so an id that belongs to another client's reminder
  // deletes no row.
  db.Exec(QStringLiteral("DELETE FROM Remembers WHERE f_id = @0 AND f_Client = @1"), {id, client});
  ClientMainInfo::StampUpdateDate(db, client, Seams::Now());
  transaction.Commit();
  return true;
}

// The client condition applies only to reminders for every user; the user's own appear whatever
// their client. Reminders merely shared with him are not in this list, unlike in the calendar.
QString OpenListSql(const TSession& session, bool today) {
  QString sql = QStringLiteral(
      "SELECT *, (SELECT f_Name FROM Clients WHERE Clients.f_InternalId = Remembers.f_Client) AS f_ClientName "
      "FROM Remembers WHERE f_Status = 'Открыто' AND ");
  if (today) sql += QStringLiteral("(f_Date >= @1 AND f_Date <= @2) AND ");
  sql += QStringLiteral("(f_user = @0 OR (f_user = 0 AND ") +
         ClientVisibility::ClientAccessConditionOn(session, QStringLiteral("Remembers")) +
         QStringLiteral(")) ORDER BY f_Date");
  return sql;
}

// Must get the same today value as OpenListSql: without it the text has no @1 and @2, and only the
// user id is bound.
QVariantList OpenListParams(const TSession& session, bool today) {
  QVariantList p = {session.UserId};
  if (today) {
    const QDate d = Seams::Today();
    p << QVariant(d.startOfDay()) << QVariant(d.addDays(1).startOfDay());
  }
  return p;
}

// Wraps the list's own statement in EXISTS, so the answer cannot drift from what the list shows.
bool HasOpen(TConnection& db, const TSession& session, bool today) {
  return db.Scalar(QStringLiteral("SELECT EXISTS (") + OpenListSql(session, today) + QLatin1Char(')'),
                   OpenListParams(session, today))
      .toInt() != 0;
}

qint64 Insert(TConnection& db, const TSession& session, const TReminder& r) {
  TTransaction transaction(db);
  db.Exec(QStringLiteral("INSERT INTO Remembers (f_Date, f_Status, f_Client, f_Note, f_user, f_onshow) "
                         "VALUES (@0, @1, @2, @3, @4, 0)"),
          {dateValue(r.Date), r.Status, r.Client, r.Note, session.UserId});
  // Read at once, before the grant can insert a row of its own.
  const qint64 id = db.LastInsertId();
  GrantAuthor(db, id, r.Client, session.UserId);
  transaction.Commit();
  return id;
}

void GrantAuthor(TConnection& db, qint64 reminder, qint64 client, int author) {
  // Owner 0 (every user) and -1 (gone) name no user who could be granted anything.
  if (author <= 0) return;
  ClientAccess::SaveReminderUsers(db, int(reminder), client, {author}, {});
}

// Neither stamps the client nor reports a missing row.
void Update(TConnection& db, qint64 id, const TReminder& r) {
  db.Exec(QStringLiteral("UPDATE Remembers SET f_Date = @0, f_Note = @1, f_Client = @2, f_Status = @3 WHERE f_id = @4"),
          {dateValue(r.Date), r.Note, r.Client, r.Status, id});
}

bool SetStatus(TConnection& db, qint64 id, const QString& status) {
  TTransaction transaction(db);
  db.Exec(QStringLiteral("UPDATE Remembers SET f_Status = @0 WHERE f_id = @1"), {status, id});
  // Asked directly after the UPDATE, since the stamp below changes rows too. No row means the
  // reminder is gone, and the function leaves before the commit.
  if (db.Changes() == 0) return false;
  TouchClient(db, ClientOf(db, id));
  transaction.Commit();
  return true;
}

void Delete(TConnection& db, qint64 id) { db.Exec(QStringLiteral("DELETE FROM Remembers WHERE f_id = @0"), {id}); }

// The mark belongs to the reminder, not to a user: once set, it stops the pop-up for everyone who
// shares it. The status stays open.
void MarkShown(TConnection& db, qint64 id) {
  db.Exec(QStringLiteral("UPDATE Remembers SET f_onshow = 1 WHERE f_id = @0"), {id});
}

qint64 ClientOf(TConnection& db, qint64 id) {
  // A null client and a missing row both end as 0, which TouchClient ignores.
  return db.Scalar(QStringLiteral("SELECT IFNULL(f_Client, 0) FROM Remembers WHERE f_id = @0"), {id}).toLongLong();
}

void TouchClient(TConnection& db, qint64 client) {
  if (client > 0) ClientMainInfo::StampUpdateDate(db, client, Seams::Now());
}

QVector<TAccessItem> AccessItems(TConnection& db, const TSession& session, int mode, qint64 reminder) {
  // Grants are read only in mode 1; otherwise reminder is not used and may be 0.
  const QSet<int> granted = mode == 1 ? ClientAccess::ReminderUsers(db, int(reminder)) : QSet<int>();
  TDataSet q(&db);
  q.SQL = QStringLiteral("SELECT f_Id, f_Login FROM Users ORDER BY f_Id");
  q.Open();
  QVector<TAccessItem> items;
  for (q.First(); !q.Eof(); q.Next()) {
    TAccessItem item;
    item.UserId = q.Value(0).toInt();
    item.Login = TUtility::VarToText(q.Value(1));
    item.Checked = mode == 1 ? granted.contains(item.UserId) : session.ShowRememberAllUsers;
    items << item;
  }
  return items;
}

void SaveAccess(TConnection& db, qint64 reminder, qint64 client, const QVector<TAccessItem>& items) {
  // The author keeps his reminder even when his own tick is off.
  const qint64 author = Owner(db, reminder);
  QList<int> checked, unchecked;
  // With author 5 and the ticks 5 off, 7 on, 9 off, the checked list is 5, 7 and the unchecked
  // list 9.
  for (const TAccessItem& i : items) (i.Checked || (author > 0 && i.UserId == author) ? checked : unchecked) << i.UserId;
  // Covers an author who is not among the items at all.
  if (author > 0 && !checked.contains(int(author))) checked << int(author);
  ClientAccess::SaveReminderUsers(db, int(reminder), client, checked, unchecked);
}

}  // namespace Reminders
