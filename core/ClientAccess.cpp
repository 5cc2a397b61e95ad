/*
 * Maintains ClientUsers, the table of which user may open or edit which client, from folder rights
 * or from users picked for a list of clients. Bulk changes read the client numbers once; inChunks
 * then writes them group by group, each in its own transaction, and hands an error back in
 * TGrantResult. GrantAllClients and OpenClients keep the groups finished before an error, while
 * SaveFolderAccess puts all of them in one outer transaction and keeps all or nothing. The users
 * of a reminder are in a separate table, saved in a single transaction.
 */
#include "ClientAccess.h"

#include <QHash>
#include <algorithm>

#include "Errors.h"
#include "TConnection.h"
#include "TDataSet.h"
#include "TSmartQuery.h"

// Error goes in last: each arg call fills the lowest marker in the whole text, so a "%1" inside an
// error message inserted earlier would be overwritten.
QString TGrantResult::StoppedText() const {
  return QStringLiteral("Операция прервана ошибкой. Обработано клиентов: %1 из %2; изменения по ним сохранены, "
                        "остальные клиенты не изменены.\n%3")
      .arg(Done)
      .arg(Total)
      .arg(Error);
}

QString TGrantResult::NothingSavedText() const {
  return QStringLiteral("Операция прервана ошибкой. Права доступа не изменены.\n") + Error;
}

namespace ClientAccess {

namespace {

// Client numbers of a statement's rows, each once, in the statement's order.
QVector<qint64> clientNumbers(TConnection& db, const QString& sql) {
  TDataSet q(&db);
  q.SQL = sql;
  q.Open();
  const int column = q.FieldIndex(QStringLiteral("f_InternalId"));
  // Tested before the rows, so a statement lacking the column fails even when it finds no clients.
  if (column < 0) throw TAppError(QStringLiteral("Список клиентов не содержит номеров клиентов (f_InternalId)."));
  QVector<qint64> out;
  out.reserve(q.RecordCount());
  QSet<qint64> seen;
  for (int row = 0; row < q.RecordCount(); ++row) {
    const QVariant v = q.ValueAt(row, column);
    if (!v.isValid()) continue;
    const qint64 n = v.toLongLong();
    // A client repeated by the statement would otherwise count twice in Total and Done.
    if (!seen.contains(n)) {
      seen.insert(n);
      out << n;
    }
  }
  return out;
}

// Runs write once per chunk of clients, each chunk in its own transaction.
// The chunk reaches write as a list of client numbers for "IN (…)"; they are
// integers read from the database, never typed text.
TGrantResult inChunks(TConnection& db, const QVector<qint64>& clients, int perChunk, const TAccessProgress& progress,
                      const std::function<void(const QString& inList)>& write) {
  TGrantResult r;
  r.Total = int(clients.size());
  // A step below 1 would keep the loop from moving forward.
  perChunk = std::max(1, perChunk);
  if (progress) progress(0, r.Total);
  // With 5 clients and perChunk 2 the chunks hold 2, 2 and 1. An error in the second returns Done
  // 2 of Total 5, and the third is not tried.
  for (int from = 0; from < r.Total; from += perChunk) {
    const int to = std::min(r.Total, from + perChunk);
    QString list;
    list.reserve((to - from) * 9);
    for (int i = from; i < to; ++i) {
      if (i > from) list += QLatin1Char(',');
      list += QString::number(clients[i]);
    }
    try {
      TTransaction t(db);
      write(list);
      t.Commit();
    } catch (const TAppError& e) {
      r.Error = e.Message;
      return r;
    }
    // Moved only after Commit, so a failed chunk is not counted.
    r.Done = to;
    if (progress) progress(r.Done, r.Total);
  }
  return r;
}

// Keeps clients times users within chunkRows: 1000 rows and 3 users give 333 clients, 999 rows at
// most. The inner max avoids dividing by zero users; the outer one keeps a chunk from being empty
// when users outnumber rows.
int clientsPerChunk(int chunkRows, int usersTouched) { return std::max(1, chunkRows / std::max(1, usersTouched)); }

// The client list replaces %1 as text, while @0 stays a bound parameter. A row already present is
// left as it is, f_allowEdit included, so a repeated run adds nothing.
const QString kInsertMissing = QStringLiteral(
    "INSERT INTO ClientUsers (f_client, f_user) SELECT c.f_InternalId, @0 FROM Clients c "
    "WHERE c.f_InternalId IN (%1) AND NOT EXISTS "
    "(SELECT 1 FROM ClientUsers u WHERE u.f_client = c.f_InternalId AND u.f_user = @0)");

}  // namespace

// Goes down one level per query, the folder itself first: if 1 holds 2 and 3, and 2 holds 4, the
// result is 1, 2, 3, 4.
QList<int> FolderWithSubfolders(TConnection& db, int folder) {
  QList<int> result{folder};
  QSet<int> seen{folder};
  QList<int> level{folder};
  while (!level.isEmpty()) {
    TSmartQuery q(&db);
    q.Open(QStringLiteral("SELECT f_id FROM Folders WHERE f_parent IN (%1) ORDER BY f_id").arg(IdList(level)));
    // The old level is already part of the query text, so the list can now collect the next one.
    level.clear();
    while (q.Next()) {
      const int id = q.GetValue(QStringLiteral("f_id")).toInt();
      if (seen.contains(id)) continue;  // a loop in the parent links
      seen.insert(id);
      level << id;
      result << id;
    }
  }
  return result;
}

QString IdList(const QList<int>& ids) {
  QStringList parts;
  parts.reserve(ids.size());
  for (int id : ids) parts << QString::number(id);
  return parts.join(QLatin1Char(','));
}

// Covers from up to but not including to; a negative to means the end, so 4, 7, 9 with from 1
// gives "7,9".
QString IdList(const QList<qint64>& ids, qsizetype from, qsizetype to) {
  if (to < 0) to = ids.size();
  QStringList parts;
  parts.reserve(to - from);
  for (qsizetype i = from; i < to; ++i) parts << QString::number(ids[i]);
  return parts.join(QLatin1Char(','));
}

// Mode 2 turns on editing where the user already has a row and adds none, so other clients stay
// closed; any other mode adds the missing rows. An error while reading the client list is thrown,
// not returned in the result.
TGrantResult GrantAllClients(TConnection& db, int user, int mode, const TAccessProgress& progress, int chunkRows) {
  const QVector<qint64> clients = clientNumbers(db, QStringLiteral("SELECT f_InternalId FROM Clients ORDER BY f_Id"));
  return inChunks(db, clients, chunkRows, progress, [&](const QString& list) {
    if (mode == 2)
      db.Exec(QStringLiteral("UPDATE ClientUsers SET f_allowEdit = 1 WHERE f_user = @0 AND f_client IN (%1)").arg(list),
              {user});
    else
      db.Exec(kInsertMissing.arg(list), {user});
  });
}

// Gives one entry per user, with both rights false when the folder has no row for that user. If
// there are several, both subqueries take the lowest f_id, so the two rights come from the same
// row.
QVector<TFolderRight> ReadFolderRights(TConnection& db, int folder) {
  TSmartQuery q(&db);
  q.OpenWithParams(
      QStringLiteral("SELECT u.f_Id, u.f_Login, "
                     "(SELECT a.f_edit FROM FoldersAccess a WHERE a.f_folder = @0 AND a.f_user = u.f_Id "
                     "ORDER BY a.f_id LIMIT 1) AS f_edit, "
                     "(SELECT a.f_view FROM FoldersAccess a WHERE a.f_folder = @0 AND a.f_user = u.f_Id "
                     "ORDER BY a.f_id LIMIT 1) AS f_view "
                     "FROM Users u ORDER BY u.f_Id"),
      {folder});
  QVector<TFolderRight> rights;
  while (q.Next()) {
    TFolderRight r;
    r.User = q.GetValue(QStringLiteral("f_Id")).toInt();
    r.Login = q.Query->Value(QStringLiteral("f_Login")).toString();
    r.Edit = q.GetValue(QStringLiteral("f_edit")).toBool();
    r.View = q.GetValue(QStringLiteral("f_view")).toBool();
    rights << r;
  }
  return rights;
}

// Replaces the folders' rows as a whole: 2 folders and 3 users make 6 inserts, users with neither
// right included. A user left out of rights ends up with no row.
void SaveFolderRows(TConnection& db, const QList<int>& folders, const QVector<TFolderRight>& rights) {
  TTransaction t(db);
  db.Exec(QStringLiteral("DELETE FROM FoldersAccess WHERE f_folder IN (%1)").arg(IdList(folders)));
  for (const TFolderRight& r : rights)
    for (int folder : folders)
      db.Exec(QStringLiteral("INSERT INTO FoldersAccess (f_folder, f_user, f_edit, f_view) VALUES (@0, @1, @2, @3)"),
              {folder, r.User, r.Edit, r.View});
  t.Commit();
}

namespace {
// The openings of the listed clients rebuilt from rights.
void rebuildOpenings(TConnection& db, const QString& clientList, const QVector<TFolderRight>& rights) {
  db.Exec(QStringLiteral("DELETE FROM ClientUsers WHERE f_client IN (%1)").arg(clientList));
  for (const TFolderRight& r : rights) {
    // Either right opens the client, and View alone stores f_allowEdit as false. A user with
    // neither gets no row, and the DELETE above has already removed the old one.
    if (!r.Edit && !r.View) continue;
    db.Exec(QStringLiteral("INSERT INTO ClientUsers (f_client, f_user, f_allowEdit) "
                           "SELECT f_InternalId, @0, @1 FROM Clients WHERE f_InternalId IN (%1)")
                .arg(clientList),
            {r.User, r.Edit});
  }
}
}  // namespace

TGrantResult ApplyFolderRights(TConnection& db, const QList<int>& folders, const QVector<TFolderRight>& rights,
                               const TAccessProgress& progress, int chunkRows) {
  const QVector<qint64> clients = clientNumbers(
      db, QStringLiteral("SELECT f_InternalId FROM Clients WHERE f_folder IN (%1) ORDER BY f_Id").arg(IdList(folders)));
  // Users with neither right add no rows, so they do not make the chunks smaller.
  const int touched = int(std::count_if(rights.begin(), rights.end(), [](const TFolderRight& r) { return r.Edit || r.View; }));
  return inChunks(db, clients, clientsPerChunk(chunkRows, touched), progress,
                  [&](const QString& list) { rebuildOpenings(db, list, rights); });
}

TGrantResult SaveFolderAccess(TConnection& db, const QList<int>& folders, const QVector<TFolderRight>& rights,
                              const TAccessProgress& progress, int chunkRows) {
  TGrantResult r;
  try {
    // The transactions of SaveFolderRows and of the chunks run inside this one, so their work is
    // final only with the Commit below.
    TTransaction t(db);
    SaveFolderRows(db, folders, rights);
    r = ApplyFolderRights(db, folders, rights, progress, chunkRows);
    // A chunk's error is returned, not thrown, so the catch below would miss it. Leaving without
    // Commit gives up the finished chunks as well, hence Done goes back to 0.
    if (!r.Ok()) {
      r.Done = 0;
      return r;
    }
    t.Commit();
  } catch (const TAppError& e) {
    r.Done = 0;
    r.Error = e.Message;
  }
  return r;
}

// Replaces the client's openings with those its folder gives; database errors go to the caller.
void ApplyToClient(TConnection& db, int folder, qint64 client) {
  // The client row may not be stored yet (a new client gets its openings
  // before its row is posted), so the rows are written by number alone.
  const QVector<TFolderRight> rights = ReadFolderRights(db, folder);
  TTransaction t(db);
  db.Exec(QStringLiteral("DELETE FROM ClientUsers WHERE f_client = @0"), {client});
  for (const TFolderRight& r : rights)
    if (r.Edit || r.View)
      db.Exec(QStringLiteral("INSERT INTO ClientUsers (f_client, f_user, f_allowEdit) VALUES (@0, @1, @2)"),
              {client, r.User, r.Edit});
  t.Commit();
}

TGrantResult OpenClients(TConnection& db, const QString& clientSql, const QList<int>& checkedUsers,
                         const QList<int>& uncheckedUsers, const TAccessProgress& progress, int chunkRows) {
  QVector<qint64> clients;
  // A failed read becomes a result with Total 0, so callers find errors in one place.
  try {
    clients = clientNumbers(db, clientSql);
  } catch (const TAppError& e) {
    TGrantResult r;
    r.Error = e.Message;
    return r;
  }
  const int touched = int(checkedUsers.size() + uncheckedUsers.size());
  return inChunks(db, clients, clientsPerChunk(chunkRows, touched), progress, [&](const QString& list) {
    // Removal comes first, so a user in both lists ends up with access. Users in neither list keep
    // what they have.
    for (int user : uncheckedUsers)
      db.Exec(QStringLiteral("DELETE FROM ClientUsers WHERE f_user = @0 AND f_client IN (%1)").arg(list), {user});
    for (int user : checkedUsers) db.Exec(kInsertMissing.arg(list), {user});
  });
}

QSet<int> ReminderUsers(TConnection& db, int reminder) {
  TSmartQuery q(&db);
  q.OpenWithParams(QStringLiteral("SELECT id_user FROM RemUsersDostup WHERE id_rem = @0"), {reminder});
  QSet<int> users;
  while (q.Next()) users.insert(q.GetValue(QStringLiteral("id_user")).toInt());
  return users;
}

// Changes only the users listed. A checked user who already has a row keeps it, with its old
// id_client.
void SaveReminderUsers(TConnection& db, int reminder, qint64 client, const QList<int>& checkedUsers,
                       const QList<int>& uncheckedUsers) {
  TTransaction t(db);
  for (int user : uncheckedUsers)
    db.Exec(QStringLiteral("DELETE FROM RemUsersDostup WHERE id_user = @0 AND id_rem = @1"), {user, reminder});
  for (int user : checkedUsers)
    db.Exec(QStringLiteral("INSERT INTO RemUsersDostup (id_user, id_rem, id_client) SELECT @0, @1, @2 "
                           "WHERE NOT EXISTS (SELECT 1 FROM RemUsersDostup WHERE id_user = @0 AND id_rem = @1)"),
            {user, reminder, client});
  t.Commit();
}

}  // namespace ClientAccess
