/*
 * Maintains the tree of client folders (FolderStore) and the client groups with their members
 * (GroupStore). Folder 0 is the top of the tree and has no row, and group 0 stands for all clients
 * and cannot be changed. Changing functions check the session's right first; some throw TAppError
 * on refusal, others report it in their result. Moving and deleting split the clients into those
 * the user may edit, which are processed, and the rest, which stay. Work of several statements
 * runs in one transaction, and lists of ids are built by ClientAccess::IdList.
 */
#include "ClientFolders.h"

#include <QHash>
#include <QSet>

#include "ClientAccess.h"
#include "Errors.h"
#include "Journal.h"
#include "SqlDialect.h"
#include "TConnection.h"
#include "TSession.h"
#include "TSmartQuery.h"

namespace {

// For functions whose return type has no room for a refusal. Rename, MoveFolder,
// DeleteFolderRecursive and MoveClients test the right themselves and return the refusal instead.
void requireChange(const TSession& s) {
  if (!ClientVisibility::MayChange(s)) throw TAppError(kNoRightsText);
}

// A LIKE pattern that matches the text literally at its start (escape "\").
QString textValue(const TSmartQuery& q, const char* field) { return q.Query->Value(QLatin1String(field)).toString(); }

// Upper limit of ids in one IN list when clients are moved.
constexpr int kClientsPerStatement = 500;

}  // namespace

namespace FolderStore {

QVector<TFolder> Children(TConnection& db, int parent) {
  TSmartQuery q(&db);
  q.OpenWithParams(QStringLiteral("SELECT f_id, f_name, f_parent FROM Folders WHERE f_parent = @0 ORDER BY f_id"), {parent});
  QVector<TFolder> out;
  while (q.Next()) out << TFolder{q.GetValue(QStringLiteral("f_id")).toInt(), textValue(q, "f_name"), parent};
  return out;
}

// A missing folder comes back as a default TFolder, which callers recognise by Id 0. Id 0 itself
// therefore also reads as missing, and callers that accept the top must test for it first.
TFolder Read(TConnection& db, int id) {
  TSmartQuery q(&db);
  q.OpenWithParams(QStringLiteral("SELECT f_id, f_name, f_parent FROM Folders WHERE f_id = @0"), {id});
  if (!q.HasRecords()) return {};
  return TFolder{id, textValue(q, "f_name"), q.GetValue(QStringLiteral("f_parent")).toInt()};
}

// Climbs from the folder to the top and returns the ids from the top down, the folder itself last.
// If 7 lies in 3 and 3 lies at the top, the result is 3, 7. An empty list means the top itself, a
// broken chain or a loop.
QList<int> PathTo(TConnection& db, int folder) {
  QList<int> path;
  QSet<int> seen;
  int current = folder;
  while (current != 0) {
    if (seen.contains(current)) return {};  // a loop never reaches the top
    seen.insert(current);
    const TFolder f = Read(db, current);
    if (f.Id == 0) return {};  // a missing folder on the way: not in the tree
    path.prepend(current);
    current = f.Parent;
  }
  return path;
}

// A folder counts as inside itself, and everything is inside the top. MoveFolder relies on the
// first rule to refuse a move of a folder into itself.
bool IsInside(TConnection& db, int folder, int ancestor) {
  if (folder == ancestor) return true;
  if (ancestor == 0) return true;
  return ClientAccess::FolderWithSubfolders(db, ancestor).contains(folder);
}

// The count is only a first guess, and the loop then looks for a free number. With two matching
// folders it starts at 3 and goes on to 4 if the name with 3 exists. Names are compared across the
// whole tree, not just within one parent.
QString NewFolderName(TConnection& db) {
  int n = 1 + db.Scalar(QStringLiteral("SELECT Count(f_id) FROM Folders WHERE f_name LIKE '<Новая_папка%'")).toInt();
  const auto nameOf = [](int k) { return kNewFolderPrefix + QString::number(k) + QLatin1Char('>'); };
  while (db.Scalar(QStringLiteral("SELECT f_id FROM Folders WHERE f_name = @0"), {nameOf(n)}).isValid()) ++n;
  return nameOf(n);
}

int CreateFolder(TConnection& db, const TSession& s, int parent, const QString& name) {
  requireChange(s);
  // The top has no row to look up, so parent 0 skips the check. Equal names under one parent are
  // not tested here; that is what NameTaken is for.
  if (parent != 0 && Read(db, parent).Id == 0) throw TAppError(QStringLiteral("Папка не найдена."));
  db.Exec(QStringLiteral("INSERT INTO Folders (f_name, f_parent, f_clientCount) VALUES (@0, @1, 0)"), {name, parent});
  return int(db.LastInsertId());
}

// exceptId leaves out the folder being renamed, so that it does not clash with itself. The same
// name under another parent is allowed.
bool NameTaken(TConnection& db, int parent, const QString& name, int exceptId) {
  return db.Scalar(QStringLiteral("SELECT f_id FROM Folders WHERE f_name = @0 AND f_parent = @1 AND f_id <> @2"),
                   {name, parent, exceptId})
      .isValid();
}

// The order of the checks decides which answer the caller gets: the top gives Root even to a user
// without rights, and an unchanged name is reported before duplicates are looked for.
TRenameResult Rename(TConnection& db, const TSession& s, int id, const QString& newName) {
  if (id == 0) return TRenameResult::Root;
  if (!ClientVisibility::MayChange(s)) return TRenameResult::NotAllowed;
  const TFolder f = Read(db, id);
  if (f.Id == 0) return TRenameResult::Missing;
  if (f.Name == newName) return TRenameResult::Unchanged;
  if (NameTaken(db, f.Parent, newName, id)) return TRenameResult::Duplicate;
  db.Exec(QStringLiteral("UPDATE Folders SET f_name = @0 WHERE f_id = @1"), {newName, id});
  return TRenameResult::Renamed;
}

TMoveResult MoveFolder(TConnection& db, const TSession& s, int id, int newParent) {
  TMoveResult r;
  if (!ClientVisibility::MayChange(s)) {
    r.Refusal = kNoRightsText;
    return r;
  }
  const TFolder f = Read(db, id);
  // Read gives Id 0 for the top as well as for a missing folder, so both end in this refusal.
  if (id == 0 || f.Id == 0) {
    r.Refusal = QStringLiteral("Эту папку нельзя переместить.");
    return r;
  }
  r.Name = f.Name;
  // Moving a folder below itself would cut its branch off from the top and make a loop. A missing
  // target is refused with the same text, and target 0 needs neither check.
  if (newParent != 0 && (Read(db, newParent).Id == 0 || IsInside(db, newParent, id))) {
    r.Refusal = QStringLiteral("Папку нельзя переместить в неё саму или во вложенную в неё папку.");
    return r;
  }
  // Moved stays false and no Refusal is set, which is how the caller tells this case from a
  // refused move.
  if (newParent == f.Parent) return r;  // already there
  // Counts the target's folders whose names start with this name and adds the number as a suffix.
  // If the target holds "A" and "A(1)", the count is 2 and the moved folder becomes "A(2)". The
  // pattern is escaped, so "%" or "_" in a name is taken literally.
  const int cnt = db.Scalar(QStringLiteral("SELECT Count(f_id) FROM Folders WHERE f_parent = @0 AND f_id <> @1 AND "
                                           "f_name LIKE @2") + QLatin1String(SqlDialect::kLikeEscapeClause),
                            {newParent, id, SqlDialect::StartsWithPattern(f.Name)})
                      .toInt();
  if (cnt != 0) r.Name = f.Name + QLatin1Char('(') + QString::number(cnt) + QLatin1Char(')');
  db.Exec(QStringLiteral("UPDATE Folders SET f_parent = @0, f_name = @1 WHERE f_id = @2"), {newParent, r.Name, id});
  r.Moved = true;
  return r;
}

// Counts the clients of the folder and its subfolders, including those the user may not see.
// OwnClientCount leaves the subfolders out.
int FolderClientCount(TConnection& db, int folder) {
  return db
      .Scalar(QStringLiteral("SELECT Count(*) FROM Clients WHERE f_folder IN (%1)")
                  .arg(ClientAccess::IdList(ClientAccess::FolderWithSubfolders(db, folder))))
      .toInt();
}

bool FolderHasClients(TConnection& db, int folder) { return FolderClientCount(db, folder) > 0; }

int OwnClientCount(TConnection& db, int folder) {
  return db.Scalar(QStringLiteral("SELECT Count(f_id) FROM Clients WHERE f_folder = @0"), {folder}).toInt();
}

// Deletes the editable clients of the whole subtree, then the folders that hold no refused client
// at any depth. If 1 contains 2 and 4, and 2 contains 3, a refused client in 3 keeps 3, 2 and 1,
// while 4 goes and FolderDeleted is false. Editable clients are deleted even from folders that
// stay.
TFolderDeletion DeleteFolderRecursive(TConnection& db, const TSession& s, int folder) {
  TFolderDeletion r;
  if (!ClientVisibility::MayChange(s)) {
    r.Clients.NotAllowed = true;
    return r;
  }
  if (folder == 0) return r;
  const QList<int> subtree = ClientAccess::FolderWithSubfolders(db, folder);
  const QString ids = ClientAccess::IdList(subtree);

  // The parent of every folder of the subtree, to keep the way up to a refused client.
  QHash<int, int> parentOf;
  {
    TSmartQuery q(&db);
    q.Open(QStringLiteral("SELECT f_id, f_parent FROM Folders WHERE f_id IN (%1)").arg(ids));
    while (q.Next()) parentOf.insert(q.GetValue(QStringLiteral("f_id")).toInt(), q.GetValue(QStringLiteral("f_parent")).toInt());
  }
  QList<qint64> allowed;
  QSet<int> keep;
  {
    TSmartQuery q(&db);
    // Both rights are computed by the database for each client, so one pass sorts them into
    // deletable, refused by name and refused but hidden.
    q.Open(QStringLiteral("SELECT f_InternalId, f_Name, f_folder, (%1) AS may_edit, (%2) AS may_see FROM Clients "
                          "WHERE f_folder IN (%3) ORDER BY f_Id")
               .arg(ClientVisibility::ClientEditCondition(s), ClientVisibility::ClientAccessCondition(s), ids));
    while (q.Next()) {
      const qint64 client = q.GetValue(QStringLiteral("f_InternalId")).toLongLong();
      if (q.GetValue(QStringLiteral("may_edit")).toInt() != 0) {
        allowed << client;
        continue;
      }
      // A client the user may not see is only counted, so its name does not leak through the
      // result.
      if (q.GetValue(QStringLiteral("may_see")).toInt() != 0) r.Clients.RefusedNames << textValue(q, "f_Name");
      else ++r.Clients.RefusedHidden;
      // The folder of the refused client and those above it, up to the deleted one, stay.
      int f = q.GetValue(QStringLiteral("f_folder")).toInt();
      // Climbing stops at a folder already kept, because an earlier climb has kept those above it
      // too. It never goes past the deleted folder, whose parent is outside the subtree.
      while (parentOf.contains(f) && !keep.contains(f)) {
        keep.insert(f);
        if (f == folder) break;
        f = parentOf.value(f);
      }
    }
  }
  TTransaction t(db);
  for (qint64 client : allowed) {
    // The name is needed for the journal line and must be read before the client's row is deleted.
    const QVariant name = db.Scalar(QStringLiteral("SELECT f_Name FROM Clients WHERE f_InternalId = @0"), {client});
    for (const char* table : {"Remembers", "ClientSample", "ClientUsers"})
      db.Exec(QStringLiteral("DELETE FROM %1 WHERE f_Client = @0").arg(QLatin1String(table)), {client});
    Journal::AddEntry(db, s.UserId, QStringLiteral("Клиент"), int(client), QStringLiteral("Удален клиент ") + name.toString());
    db.Exec(QStringLiteral("DELETE FROM Clients WHERE f_InternalId = @0"), {client});
  }
  for (int f : subtree)
    if (!keep.contains(f)) {
      db.Exec(QStringLiteral("DELETE FROM Folders WHERE f_id = @0"), {f});
      r.DeletedFolders << f;
    }
  t.Commit();
  // Done is filled after the commit, so it lists only clients whose deletion was completed.
  r.Clients.Done = allowed;
  r.FolderDeleted = !keep.contains(folder);
  return r;
}

TClientChange MoveClients(TConnection& db, const TSession& s, const QList<qint64>& clients, int folder) {
  TClientChange change;
  if (!ClientVisibility::MayChange(s)) {
    change.NotAllowed = true;
    return change;
  }
  // Folder 0 is a valid target, so clients can be moved to the top.
  if (folder != 0 && Read(db, folder).Id == 0) throw TAppError(QStringLiteral("Папка не найдена."));
  const QList<qint64> allowed = ClientDeletion::Editable(db, s, clients, change);
  if (allowed.isEmpty()) return change;
  // Read once, as the same rights apply to each moved client.
  const QVector<TFolderRight> rights = ClientAccess::ReadFolderRights(db, folder);
  TTransaction t(db);
  // Takes the ids in slices: 1200 clients give 0 to 500, 500 to 1000 and 1000 to 1200, the end not
  // included. One transaction spans the slices, so the move is not committed in part.
  for (int from = 0; from < allowed.size(); from += kClientsPerStatement) {
    const QString list = ClientAccess::IdList(allowed, from, std::min(int(allowed.size()), from + kClientsPerStatement));
    db.Exec(QStringLiteral("UPDATE Clients SET f_folder = @0 WHERE f_InternalId IN (%1)").arg(list), {folder});
    // The client's openings become the folder's rights.
    db.Exec(QStringLiteral("DELETE FROM ClientUsers WHERE f_client IN (%1)").arg(list));
    // Runs after the old rows are deleted, otherwise the new ones would go with them. A user with
    // neither right gets no row; one who may only view gets a row with f_allowEdit false.
    for (const TFolderRight& right : rights)
      if (right.Edit || right.View)
        db.Exec(QStringLiteral("INSERT INTO ClientUsers (f_client, f_user, f_allowEdit) SELECT f_InternalId, @0, @1 FROM "
                               "Clients WHERE f_InternalId IN (%1)")
                    .arg(list),
                {right.User, right.Edit});
  }
  t.Commit();
  change.Done = allowed;
  return change;
}

// Splits at delimiters outside double quotes and keeps the quotes in the parts: a|"b|c"|d gives a,
// "b|c" and d. Empty text gives one empty part, and after an unclosed quote the rest stays in one
// part.
QStringList SplitQuoted(const QString& text, QChar delimiter) {
  QStringList parts;
  QString current;
  bool quoted = false;
  for (QChar ch : text) {
    if (ch == QLatin1Char('"')) quoted = !quoted;
    if (ch == delimiter && !quoted) {
      parts << current;
      current.clear();
    } else {
      current += ch;
    }
  }
  parts << current;
  return parts;
}

// Expects a leading bar: "|12|15" gives 12 and 15, but "12|15" would lose the 12. Parts that are
// not whole numbers, such as the empty one after a trailing bar, are skipped.
QList<qint64> IdsFromSelection(const QString& selectedIds) {
  QList<qint64> ids;
  const QStringList parts = SplitQuoted(selectedIds, QLatin1Char('|'));
  for (int i = 1; i < parts.size(); ++i) {  // the element before the leading bar is empty
    bool ok = false;
    const qint64 id = parts[i].trimmed().toLongLong(&ok);
    if (ok) ids << id;
  }
  return ids;
}

}  // namespace FolderStore

namespace GroupStore {

namespace {
// Group 0 is the built-in "Все", so there is nothing to rename, empty or delete. Callers check the
// right first, so a user without rights gets that message instead.
void requireGroup(int group) {
  if (group == 0) throw TAppError(QStringLiteral("Группу \"Все\" изменить невозможно."));
}
}  // namespace

QVector<TClientGroup> List(TConnection& db) {
  TSmartQuery q(&db);
  q.Open(QStringLiteral("SELECT f_id, f_name FROM Samples ORDER BY f_id"));
  QVector<TClientGroup> out;
  while (q.Next()) out << TClientGroup{q.GetValue(QStringLiteral("f_id")).toInt(), textValue(q, "f_name")};
  return out;
}

int Add(TConnection& db, const TSession& s, const QString& name) {
  requireChange(s);
  db.Exec(QStringLiteral("INSERT INTO Samples (f_name) VALUES (@0)"), {name});
  return int(db.LastInsertId());
}

void Rename(TConnection& db, const TSession& s, int group, const QString& name) {
  requireChange(s);
  requireGroup(group);
  db.Exec(QStringLiteral("UPDATE Samples SET f_name = @0 WHERE f_id = @1"), {name, group});
}

// Removes the memberships only; the group and the clients themselves stay.
void Clear(TConnection& db, const TSession& s, int group) {
  requireChange(s);
  requireGroup(group);
  db.Exec(QStringLiteral("DELETE FROM ClientSample WHERE f_sample = @0"), {group});
}

void Delete(TConnection& db, const TSession& s, int group) {
  requireChange(s);
  requireGroup(group);
  // Memberships and group go together, so no membership is left pointing to a deleted group.
  TTransaction t(db);
  db.Exec(QStringLiteral("DELETE FROM ClientSample WHERE f_sample = @0"), {group});
  db.Exec(QStringLiteral("DELETE FROM Samples WHERE f_id = @0"), {group});
  t.Commit();
}

// Returns the number of rows added, which can be less than the number of clients passed. A group
// that no longer exists gives 0 and no error.
int AddMembers(TConnection& db, const TSession& s, const QList<qint64>& clients, int group) {
  requireChange(s);
  requireGroup(group);
  if (!db.Scalar(QStringLiteral("SELECT f_id FROM Samples WHERE f_id = @0"), {group}).isValid()) return 0;
  int added = 0;
  TTransaction t(db);
  for (qint64 client : clients) {
    // Selecting from Clients makes the insert do nothing for a client that is gone or that the
    // user may not access.
    db.Exec(QStringLiteral("INSERT INTO ClientSample (f_client, f_sample) SELECT f_InternalId, @0 FROM Clients "
                           "WHERE f_InternalId = @1 AND") + ClientVisibility::ClientAccessCondition(s),
            {group, client});
    // Changes refers to the last statement, so it must be read before the next Exec.
    added += db.Changes();
  }
  t.Commit();
  return added;
}

// Unlike AddMembers, this does not test access to the individual client; the general right to
// change is enough. A client that is not in the group adds nothing to the count.
int RemoveMembers(TConnection& db, const TSession& s, const QList<qint64>& clients, int group) {
  requireChange(s);
  requireGroup(group);
  int removed = 0;
  TTransaction t(db);
  for (qint64 client : clients) {
    db.Exec(QStringLiteral("DELETE FROM ClientSample WHERE f_client = @0 AND f_sample = @1"), {client, group});
    removed += db.Changes();
  }
  t.Commit();
  return removed;
}

}  // namespace GroupStore
