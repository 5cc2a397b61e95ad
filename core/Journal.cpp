/*
 * Writes history lines, lists them by period and clears them. AddEntry does the insert, and
 * TryAddEntry wraps it in a transaction so that a failed line need not stop the caller's change.
 * For the list, DefaultPeriod fills in missing dates before OpenPeriod uses them.
 */
#include "Journal.h"

#include "Log.h"
#include "Seams.h"
#include "TConnection.h"
#include "TDataSet.h"
#include "TSession.h"

namespace Journal {

void AddEntry(TConnection& db, int userId, const QString& kind, int objectId, const QString& text) {
  db.Exec(QStringLiteral("INSERT INTO HistoryJournal (f_type, f_objectId, f_dateTime, f_user, f_Text) "
                         "VALUES (@0, @1, @2, @3, @4)"),
          {kind, objectId, Seams::Now(), userId, text});
}

bool TryAddEntry(TConnection& db, int userId, const QString& kind, int objectId, const QString& text) {
  // Taken before the TTransaction below exists, since that would make the answer true in either
  // case.
  const bool inCaller = InTransaction(db);
  try {
    TTransaction line(db);
    AddEntry(db, userId, kind, objectId, text);
    line.Commit();
    return true;
  } catch (const std::exception& e) {
    Log::Write(QStringLiteral("Строка истории не записана (%1, %2): %3").arg(kind).arg(objectId).arg(text), e.what());
    // The local transaction is already unwound here, so this sees only whether the caller's one
    // survived.
    if (inCaller && !InTransaction(db)) throw;
    return false;
  }
}

void DefaultPeriod(QDate& from, QDate& to) {
  const QDate today = Seams::Today();
  // With today 15 March, two empty dates become 1 March and 16 March; the end counts from 00:00,
  // so the extra day brings in today's lines.
  if (from.isNull()) from = today.addDays(-14);
  if (to.isNull()) to = today.addDays(1);
}

void OpenPeriod(TDataSet& query, const QDate& from, const QDate& to) {
  query.Close();
  query.SQL = QStringLiteral(
      "SELECT HistoryJournal.f_id, Users.f_Login, HistoryJournal.f_dateTime, HistoryJournal.f_type, "
      "HistoryJournal.f_Text FROM HistoryJournal LEFT JOIN Users ON Users.f_Id = HistoryJournal.f_user "
      "WHERE HistoryJournal.f_dateTime >= @0 AND HistoryJournal.f_dateTime <= @1 "
      "ORDER BY HistoryJournal.f_dateTime DESC, HistoryJournal.f_id DESC");
  // Dates bind as "yyyy-MM-dd 00:00:00", the form the times are stored in.
  query.Params = {from, to};
  query.Open();
}

bool Clear(TConnection& db, const TSession& session) {
  if (!session.IsAdmin()) return false;
  db.Exec(QStringLiteral("DELETE FROM HistoryJournal"));
  return true;
}

}  // namespace Journal
