#pragma once
#include <QDate>
#include <QDateTime>
#include <QSet>
#include <QString>
#include <QTime>
#include <QVariant>
#include <QVector>

class TConnection;
class TDataSet;
struct TSession;

// The reminders calendar of the main window and the main window's periodic
// checks: which reminders a user sees for a period, the days to mark, the
// count of open reminders, the reminders that fell due, and whether the
// session is still the user's own. No widget here.
namespace ReminderCalendar {

// Period bounds when an edit is empty.
inline const QDate kFirstDay = QDate(1900, 1, 1);
inline const QDate kLastDay = QDate(2100, 1, 1);

// The reminders the user sees that are due from the first day 00:00:00 up to
// (not including) the day after the last day, by date: his own (every one for
// an administrator), those for every user and those shared with him. Extra
// columns f_CreateDate, f_ClientName and f_login. @0 user, @1 and @2 the bounds.
QString ListSql(const TSession& session);
QVariantList ListParams(const TSession& session, const QDate& first, const QDate& last);
// Null days stand for the widest period.
void OpenList(TDataSet& q, const TSession& session, QDate first, QDate last);

// Days of the rows of such a list: those with an open reminder, those with
// another.
struct TMarks {
  QSet<QDate> Open, Other;
};
TMarks MarksOf(const TDataSet& q);

// The open reminders with a date that the user sees (as the list does).
int OpenCount(TConnection& db, const TSession& session);

// The tab caption for a count.
QString TabCaption(int count);

// The user's lead time of the pop-ups; a null time when none is set
// (the pop-ups are off).
QTime LeadTime(TConnection& db, int userId);
// Open reminders not yet acknowledged that the user sees (their client
// visible to him, or meant for every user) and that are shared with him,
// dated today or earlier, whose time of day less the lead time has come,
// by date. Nothing with a zero lead time.
QVector<qint64> Due(TConnection& db, const TSession& session, const QDateTime& now, const QTime& lead);

// Who may do what with the calendar's reminders.
bool MayAdd(const TSession& session);
// Edit, delete, close or reopen a reminder of this owner.
bool MayChange(const TSession& session, qint64 owner);

enum class TChange { Done, Refused, Gone };
// Deletes a reminder (its grants stay) and stamps its client.
TChange Delete(TConnection& db, const TSession& session, qint64 id);
// Closes or reopens a reminder and stamps its client.
TChange SetStatus(TConnection& db, const TSession& session, qint64 id, const QString& status);

}  // namespace ReminderCalendar

// The single-session check of the main window.
namespace SessionCheck {

enum class TState { Valid, OtherLogin, Deleted };
inline const QString kOtherLoginText = QStringLiteral(
    "Ваше имя пользователя и пароль были использованы для подключения с другого компьютера. Программа будет закрыта.");
inline const QString kDeletedText = QStringLiteral("Ваша учетная запись была удалена. Программа будет закрыта.");

TState Check(TConnection& db, const TSession& session);
QString Text(TState state);

}  // namespace SessionCheck
