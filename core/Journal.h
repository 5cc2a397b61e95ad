#pragma once
#include <QDate>
#include <QString>

class TConnection;
class TDataSet;
struct TSession;

// The history journal: one line per change a user makes (kind of object, its
// id, local time, user, sentence). Lines are only appended, and cleared all at
// once by an administrator.
namespace Journal {

// Appends one line stamped with the current time (Seams::Now()).
// Errors are not caught: they reach the routine that made the change.
void AddEntry(TConnection& db, int userId, const QString& kind, int objectId, const QString& text);

// Appends one line that goes with a change the caller is writing, best
// effort: the line is written under a savepoint of its own inside the
// caller's transaction (or in a transaction of its own outside one), so a
// line that fails is undone whole, written to the program's log, and the
// change goes on. Returns whether the line was written. A failure that ended
// the caller's whole transaction (SQLite rolls everything back on a full disk
// or an I/O error) is thrown: the change cannot go on then.
bool TryAddEntry(TConnection& db, int userId, const QString& kind, int objectId, const QString& text);

// The period of the list: an empty start becomes today − 14 days, an empty
// end today + 1 day.
void DefaultPeriod(QDate& from, QDate& to);

// Opens the lines whose time lies between from and to (each at 00:00, both
// ends included), newest first, with the login of their user (empty when the
// user no longer exists). Columns: f_id, f_Login, f_dateTime, f_type, f_Text.
void OpenPeriod(TDataSet& query, const QDate& from, const QDate& to);

// Deletes every line; only an administrator may. Returns false (deleting
// nothing) for anyone else.
bool Clear(TConnection& db, const TSession& session);

}  // namespace Journal
