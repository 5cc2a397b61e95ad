#pragma once
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QTime>
#include <QVariant>
#include <QVector>

class TConnection;
struct TSession;

// Reminders (Remembers): dated notes of a user, optionally about a client,
// optionally shared with further users (RemUsersDostup). The statements of
// the card's reminder tab, of the list of open reminders and of the reminder
// editor, and who may change which reminder. No widget here.
namespace Reminders {

inline const QString kOpen = QStringLiteral("Открыто");
inline const QString kClosed = QStringLiteral("Закрыто");
inline constexpr int kRemindersTopic = 8050;
inline const QString kSaveFailedText = QStringLiteral("Не удалось сохранить напоминание.");
// A reminder saved on the card without a time.
inline const QTime kNoTime = QTime(0, 0, 1);

// The reminders of a client the user sees on the card, with the owner's login
// as f_login: every one for an administrator (table order), else his own and
// those granted to him for this client, by date. @0 client, @1 user.
QString CardListSql(const TSession& session);

// May the user change the reminder of this owner: his own, or an administrator.
bool CanEditReminder(const TSession& session, qint64 owner);
// The owner of a reminder; -1 when it is gone.
qint64 Owner(TConnection& db, qint64 id);

// What the reminder rows of the card hold.
struct TCardRows {
  QDate Date;  // null: none
  QTime Time;  // null: none (saved as 00:00:01)
  QString Status, Note;
};

enum class TSaveResult { Saved, Refused };
// The card's save. empty: a new reminder of the user for the client with
// nothing but f_onshow set. Otherwise the rows go into reminder id (id 0: a
// new one of the user), f_onshow cleared; the owner stays. The author is
// granted the reminder (GrantAuthor). Stamps the client.
// Refused for a user who may not change the client's reminders or this
// reminder. id becomes the saved reminder. Throws TDbError.
TSaveResult SaveOnCard(TConnection& db, const TSession& session, qint64 client, qint64& id, const TCardRows& rows,
                       bool empty);
// May the user change the reminders of the client on the card.
bool MayChangeOnCard(TConnection& db, const TSession& session, qint64 client);
// Deletes the reminder (its grants stay) and stamps the client; false when refused.
bool DeleteOnCard(TConnection& db, const TSession& session, qint64 client, qint64 id);

// ---- The list of open reminders ---------------------------------------------

// Open reminders of the user and those for every user, by date, with the
// client's name as f_ClientName. today: only those due from today 00:00:00
// to tomorrow 00:00:00, both included. @0 user, @1 and @2 the bounds. A
// reminder for every user shows only when its client is one the user sees.
QString OpenListSql(const TSession& session, bool today);
QVariantList OpenListParams(const TSession& session, bool today);
// Whether the list has anything to show.
bool HasOpen(TConnection& db, const TSession& session, bool today = false);

// A reminder as the editor edits it.
struct TReminder {
  QDateTime Date;
  QString Note, Status;
  qint64 Client = 0;
};
// A new reminder of the user, not shown yet (f_onshow 0); returns its id.
qint64 Insert(TConnection& db, const TSession& session, const TReminder& r);
// Writes date, note, client and status; owner and f_onshow stay.
void Update(TConnection& db, qint64 id, const TReminder& r);
// Sets the status; false when the reminder is gone. Stamps its client.
bool SetStatus(TConnection& db, qint64 id, const QString& status);
// Deletes the reminder (its grants stay).
void Delete(TConnection& db, qint64 id);
// The pop-up was closed: the reminder no longer pops up.
void MarkShown(TConnection& db, qint64 id);
// The client of a reminder; 0 for none or when it is gone.
qint64 ClientOf(TConnection& db, qint64 id);
// Stamps f_UpdateDate of a client that exists.
void TouchClient(TConnection& db, qint64 client);

// ---- Users who share a reminder -----------------------------------------------

struct TAccessItem {
  int UserId = 0;
  QString Login;
  bool Checked = false;
};
// Every user in table order. mode 0 (new reminder): all ticked when the
// user's setting to show reminders to all users is on; mode 1: ticked where a
// grant of the reminder exists.
// Grants the reminder to its author (RemUsersDostup), so that it pops up for
// him whatever the ticks of the dialog were. Joins the caller's transaction.
void GrantAuthor(TConnection& db, qint64 reminder, qint64 client, int author);

QVector<TAccessItem> AccessItems(TConnection& db, const TSession& session, int mode, qint64 reminder);
// Grants the ticked users the reminder, where they have none, and removes
// the grants of the others.
void SaveAccess(TConnection& db, qint64 reminder, qint64 client, const QVector<TAccessItem>& items);

}  // namespace Reminders
