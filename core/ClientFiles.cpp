/*
 * Keeps the files and links of a client, and the files attached to a client's relations. Each
 * change first asks MayChange for the session and client, and a refusal comes back before anything
 * is written. Adding a file hands StoredFiles::Add two callbacks, one that inserts the row and one
 * that does the follow-up work; links and deletions run their own transaction here. Successful
 * changes stamp the client's update date, while only additions to the client's own list also write
 * a journal line.
 */
#include "ClientFiles.h"

#include "ClientMainInfo.h"
#include "ClientRelations.h"
#include "Journal.h"
#include "Seams.h"
#include "TConnection.h"
#include "TSession.h"
#include "TUtility.h"

namespace ClientFiles {

namespace {

// Quotes inside the name or value are not escaped, so the history line is text for reading, not
// for parsing back.
const QChar kQuote = QLatin1Char('"');

// The phrase brings its own spaces on both sides. With name Acme, the file phrase and value Price
// the result is: Для клиента  "Acme" добавлен файл "Price".
QString historyText(const QString& clientName, const QString& phrase, const QString& value) {
  return QStringLiteral("Для клиента  ") + kQuote + clientName + kQuote + phrase + kQuote + value + kQuote;
}

QString clientName(TConnection& db, qint64 client) {
  return TUtility::VarToText(db.Scalar(QStringLiteral("SELECT f_Name FROM Clients WHERE f_InternalId = @0"), {client}));
}

}  // namespace

QString ListSql() {
  return QStringLiteral(
      "SELECT f_id, f_Client, f_FileName, f_Note, f_isLink FROM Files WHERE f_Client = @0 ORDER BY f_id");
}

// CanFiles and CanMainClient bar the user when they are set, contrary to how they read. Client 0
// is refused at once, and the cheap session checks come before CanEditClient, which needs the
// database.
bool MayChange(TConnection& db, const TSession& session, qint64 client) {
  if (client == 0 || !session.LoggedIn || session.IsGuest() || session.CanFiles || session.CanMainClient) return false;
  return ClientMainInfo::CanEditClient(db, session, client);
}

QString FileHistoryText(const QString& name, const QString& description) {
  return historyText(name, QStringLiteral(" добавлен файл "), description);
}

QString LinkHistoryText(const QString& name, const QString& link) {
  return historyText(name, QStringLiteral(" добавлена ссылка "), link);
}

TResult AddFile(TConnection& db, FileStore& store, const TSession& session, qint64 client, const QString& path,
                const QString& description, qint64* id) {
  if (!MayChange(db, session, client)) return TResult::Refused;
  // The row of a file keeps only the extension of the path in f_FileName; the description goes to
  // f_Note. The returned id is that of the row just inserted, so no other insert may come between
  // Exec and LastInsertId.
  const auto insertRow = [&] {
    db.Exec(QStringLiteral("INSERT INTO Files (f_Client, f_Note, f_FileName, f_isLink) VALUES (@0, @1, @2, 0)"),
            {client, description, StoredFiles::ExtensionOf(path)});
    return db.LastInsertId();
  };
  // The new row's id is not needed here: the journal line and the date belong to the client, not
  // to the file.
  const auto then = [&](qint64) {
    Journal::AddEntry(db, session.UserId, kHistoryKind, int(client),
                      FileHistoryText(clientName(db, client), description));
    ClientMainInfo::StampUpdateDate(db, client, Seams::Now());
  };
  // Unreadable leaves the switch and shares the final return, so the function also returns a value
  // for a result without a case of its own.
  switch (StoredFiles::Add(db, store, TFileKind::Client, path, kMaxFileSize, insertRow, then, id)) {
    case StoredFiles::TAddResult::Added:
      return TResult::Done;
    case StoredFiles::TAddResult::TooLarge:
      return TResult::TooLarge;
    case StoredFiles::TAddResult::Unreadable:
      break;
  }
  return TResult::Unreadable;
}

TResult AddLink(TConnection& db, const TSession& session, qint64 client, const QString& link, qint64* id) {
  if (!MayChange(db, session, client)) return TResult::Refused;
  TTransaction transaction(db);
  // @1 is used twice, so the link's text is both its note and its file name. f_isLink 1 is what
  // later tells Delete that there is no stored content.
  db.Exec(QStringLiteral("INSERT INTO Files (f_Client, f_Note, f_FileName, f_isLink) VALUES (@0, @1, @1, 1)"),
          {client, link});
  // Read before the journal entry is added, since a later insert on the connection could change
  // the last id.
  const qint64 newId = db.LastInsertId();
  Journal::AddEntry(db, session.UserId, kHistoryKind, int(client), LinkHistoryText(clientName(db, client), link));
  ClientMainInfo::StampUpdateDate(db, client, Seams::Now());
  transaction.Commit();
  // The caller's id is set only after the commit, and a null pointer means the caller does not
  // want it.
  if (id) *id = newId;
  return TResult::Done;
}

TResult Delete(TConnection& db, FileStore& store, const TSession& session, qint64 client, qint64 id) {
  if (!MayChange(db, session, client)) return TResult::Refused;
  TTransaction transaction(db);
  // Asking for the id together with the client means that an id belonging to another client counts
  // as gone.
  const QVariant isLink =
      db.Scalar(QStringLiteral("SELECT f_isLink FROM Files WHERE f_id = @0 AND f_Client = @1"), {id, client});
  if (!isLink.isValid()) return TResult::Done;  // gone meanwhile
  // Only a file (f_isLink 0) reaches the store; for a link the left side is false and Remove is
  // not called.
  if (isLink.toInt() == 0 && !store.Remove(TFileKind::Client, id)) return TResult::Done;
  db.Exec(QStringLiteral("DELETE FROM Files WHERE f_id = @0 AND f_Client = @1"), {id, client});
  ClientMainInfo::StampUpdateDate(db, client, Seams::Now());
  transaction.Commit();
  return TResult::Done;
}

}  // namespace ClientFiles

namespace RelationFiles {

using ClientFiles::TResult;

QString ListSql() {
  return QStringLiteral("SELECT f_Id, f_Rel, f_Note, f_fileName FROM RelFiles WHERE f_Rel = @0 ORDER BY f_Id");
}

TResult Attach(TConnection& db, FileStore& store, const TSession& session, qint64 client, qint64 relation,
               const QString& path, const QString& description, qint64* id) {
  if (!ClientRelations::MayChange(db, session, client)) return TResult::Refused;
  // MayChange covers only the client, so the relation needs its own check. Without it a file could
  // be attached to another client's relation.
  const QVariant ours =
      db.Scalar(QStringLiteral("SELECT 1 FROM Relations WHERE f_Id = @0 AND f_Client = @1"), {relation, client});
  if (!ours.isValid()) return TResult::Refused;
  const auto insertRow = [&] {
    db.Exec(QStringLiteral("INSERT INTO RelFiles (f_Rel, f_Note, f_fileName) VALUES (@0, @1, @2)"),
            {relation, description, StoredFiles::ExtensionOf(path)});
    return db.LastInsertId();
  };
  // Only the date is stamped; relation files get no journal line.
  const auto then = [&](qint64) { ClientMainInfo::StampUpdateDate(db, client, Seams::Now()); };
  // The limit here is StoredFiles::kMaxValueSize, not the kMaxFileSize used for the client's own
  // files.
  switch (StoredFiles::Add(db, store, TFileKind::Relation, path, StoredFiles::kMaxValueSize, insertRow, then, id)) {
    case StoredFiles::TAddResult::Added:
      return TResult::Done;
    case StoredFiles::TAddResult::TooLarge:
      return TResult::TooLarge;
    case StoredFiles::TAddResult::Unreadable:
      break;
  }
  return TResult::Unreadable;
}

TResult Delete(TConnection& db, FileStore& store, const TSession& session, qint64 client, qint64 id) {
  if (!ClientRelations::MayChange(db, session, client)) return TResult::Refused;
  TTransaction transaction(db);
  // RelFiles has no client column in these statements, so ownership goes through Relations. The
  // SELECT and the DELETE share this condition so that they cannot drift apart.
  const QString ofClient =
      QStringLiteral(" WHERE f_Id = @0 AND f_Rel IN (SELECT f_Id FROM Relations WHERE f_Client = @1)");
  if (!db.Scalar(QStringLiteral("SELECT 1 FROM RelFiles") + ofClient, {id, client}).isValid()) return TResult::Done;
  if (!store.Remove(TFileKind::Relation, id)) return TResult::Done;
  db.Exec(QStringLiteral("DELETE FROM RelFiles") + ofClient, {id, client});
  ClientMainInfo::StampUpdateDate(db, client, Seams::Now());
  transaction.Commit();
  return TResult::Done;
}

}  // namespace RelationFiles
