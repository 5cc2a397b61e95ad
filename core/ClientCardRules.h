#pragma once
#include <sqlite3.h>

#include <QDateTime>
#include <optional>

#include "TConnection.h"

// Small services shared by the rules of the client card's tabs.
namespace ClientCardRules {

// A write transaction of its own, or the caller's when one is already open.
class TJoinedTransaction {
public:
  explicit TJoinedTransaction(TConnection& db) {
    if (sqlite3_get_autocommit(db.Handle())) m_own.emplace(db);
  }
  void Commit() {
    if (m_own) m_own->Commit();
  }

private:
  std::optional<TTransaction> m_own;
};

// Sets the client's last-change stamp (nothing for client 0).
inline void Stamp(TConnection& db, qint64 client, const QDateTime& when) {
  if (client == 0) return;
  db.Exec(QStringLiteral("UPDATE Clients SET f_UpdateDate = @0 WHERE f_InternalId = @1"), {when, client});
}

// Every single quote becomes a double quote (how typed texts are stored).
inline QString Stored(const QString& text) { return QString(text).replace(QLatin1Char('\''), QLatin1Char('"')); }

// "Для клиента "<name>" <phrase> "<value>"".
inline QString HistoryText(const QString& name, const QString& phrase, const QString& value) {
  return QStringLiteral("Для клиента \"") + name + QStringLiteral("\" ") + phrase + QStringLiteral(" \"") + value +
         QLatin1Char('"');
}

}  // namespace ClientCardRules
