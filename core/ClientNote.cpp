/*
 * Replaces a client's note: the text is converted, the client and the user's rights are checked,
 * then the history line, note and update stamp are written in one transaction.
 */
#include "ClientNote.h"

#include "ClientMainInfo.h"
#include "Journal.h"
#include "Seams.h"
#include "TConnection.h"
#include "TSession.h"
#include "TUtility.h"

namespace ClientNote {

QString HistoryText(const QString& clientName, const QString& note) {
  return QStringLiteral("Для клиента \"") + clientName + QStringLiteral("\" Изменен примечание на \"") + note +
         QLatin1Char('"');
}

bool MayChange(TConnection& db, const TSession& session, qint64 client) {
  // A set CanComment or CanMainClient flag refuses the change before CanEditClient is asked.
  if (!session.LoggedIn || session.IsGuest() || session.CanComment || session.CanMainClient) return false;
  return ClientMainInfo::CanEditClient(db, session, client);
}

TSaveResult Save(TConnection& db, const TSession& session, qint64 client, QString& text) {
  // Comes first, so the caller's text is converted even on NoClient or Refused, and the comparison
  // below uses the stored form.
  text = ClientMainInfo::FixQuotes(text);
  if (client == 0 || !ClientMainInfo::ClientExists(db, client)) return TSaveResult::NoClient;
  if (!MayChange(db, session, client)) return TSaveResult::Refused;
  TTransaction transaction(db);
  const QString name =
      TUtility::VarToText(db.Scalar(QStringLiteral("SELECT f_Name FROM Clients WHERE f_InternalId = @0"), {client}));
  // Must be read before the UPDATE, or it would equal text and no history line would be written.
  const QString stored =
      TUtility::VarToText(db.Scalar(QStringLiteral("SELECT f_Note FROM Clients WHERE f_InternalId = @0"), {client}));
  if (stored != text) Journal::AddEntry(db, session.UserId, kHistoryKind, int(client), HistoryText(name, text));
  db.Exec(QStringLiteral("UPDATE Clients SET f_Note = @0 WHERE f_InternalId = @1"), {text, client});
  ClientMainInfo::StampUpdateDate(db, client, Seams::Now());
  transaction.Commit();
  return TSaveResult::Saved;
}

}  // namespace ClientNote
