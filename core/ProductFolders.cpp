/*
 * Keeps the folder tree of ProductTypes and the link from Products to it through f_Group. Parent 0
 * means the top level and group 0 means no folder. The reading functions ask for no right, while
 * the changing ones check the session before touching the database. Changes that take several
 * statements run in a TTransaction and commit at the end.
 */
#include "ProductFolders.h"

#include <QSet>

#include "ClientRegistry.h"
#include "Errors.h"
#include "RoleRights.h"
#include "TConnection.h"
#include "TDataSet.h"
#include "TSession.h"

namespace ProductFolderStore {

namespace {

void requireChange(const TSession& s) {
  if (!MayChange(s)) throw TAppError(kNoRightsText);
}


// Uses the same ordering as Children, so Move exchanges the neighbours a list shows. The ids are
// collected completely before the caller starts changing or deleting the rows.
QList<int> childIds(TConnection& db, int parent) {
  TDataSet q(&db);
  q.SQL = QStringLiteral("SELECT f_Id FROM ProductTypes WHERE f_Parent = @0 ORDER BY f_Order, f_Id");
  q.Params = {parent};
  q.Open();
  QList<int> ids;
  for (int r = 0; r < q.RecordCount(); ++r) ids << q.ValueAt(r, 0).toInt();
  return ids;
}

// Works on the children before the folder itself, so deleted lists the deepest folders first and
// the starting one last. With parent links A to B to A, deleting A visits B, skips A as already
// seen, then removes B and A.
void deleteOne(TConnection& db, int id, bool deleteSubfolders, bool deleteProducts, QSet<int>& seen,
               QList<int>& deleted) {
  if (seen.contains(id)) return;  // a loop of parent links
  seen.insert(id);
  if (deleteSubfolders) {
    // The recursion passes true, so the branch that keeps sub-folders can run for the starting
    // folder only.
    for (int child : childIds(db, id)) deleteOne(db, child, true, deleteProducts, seen, deleted);
  } else {
    // Kept sub-folders go to the end of the top level, in their order.
    const int base = db.Scalar(QStringLiteral("SELECT COALESCE(MAX(f_Order), 0) FROM ProductTypes WHERE f_Parent = 0")).toInt();
    // The base is read before the update, since the moved rows would raise the maximum. With a
    // base of 5, children ordered 1 and 2 become 6 and 7; a NULL order becomes 5.
    db.Exec(QStringLiteral("UPDATE ProductTypes SET f_Parent = 0, f_Order = @1 + COALESCE(f_Order, 0) WHERE f_Parent = @0"),
            {id, base});
  }
  if (deleteProducts)
    db.Exec(QStringLiteral("DELETE FROM Products WHERE f_Group = @0"), {id});
  else
    db.Exec(QStringLiteral("UPDATE Products SET f_Group = 0 WHERE f_Group = @0"), {id});
  db.Exec(QStringLiteral("DELETE FROM ProductTypes WHERE f_Id = @0"), {id});
  deleted << id;
}

}  // namespace

bool MayChange(const TSession& s, bool pickerInstance) {
  if (s.IsGuest() || !s.CanSklad) return false;
  if (pickerInstance && RoleRights::Holds(TRightWhen::UserWithoutListRight, s)) return false;
  return true;
}

QVector<TProductFolder> Children(TConnection& db, int parent) {
  TDataSet q(&db);
  // The EXISTS column answers HasChildren for all rows in one query, where calling HasSubfolders
  // would cost one query per folder.
  q.SQL = QStringLiteral(
      "SELECT t.f_Id, t.f_Parent, t.f_Name, t.f_Note, "
      "EXISTS (SELECT 1 FROM ProductTypes c WHERE c.f_Parent = t.f_Id) AS f_HasChildren "
      "FROM ProductTypes t WHERE t.f_Parent = @0 ORDER BY t.f_Order, t.f_Id");
  q.Params = {parent};
  q.Open();
  QVector<TProductFolder> out;
  out.reserve(q.RecordCount());
  for (int r = 0; r < q.RecordCount(); ++r) {
    TProductFolder f;
    f.Id = q.ValueAt(r, 0).toInt();
    f.Parent = q.ValueAt(r, 1).toInt();
    f.Name = q.ValueAt(r, 2).toString();
    f.Note = q.ValueAt(r, 3).toString();
    f.HasChildren = q.ValueAt(r, 4).toInt() != 0;
    out << f;
  }
  return out;
}

TProductFolder Read(TConnection& db, int id) {
  TDataSet q(&db);
  q.SQL = QStringLiteral("SELECT f_Id, f_Parent, f_Name, f_Note FROM ProductTypes WHERE f_Id = @0");
  q.Params = {id};
  q.Open();
  TProductFolder f;
  if (q.IsEmpty()) return f;
  f.Id = q.Value(0).toInt();
  f.Parent = q.Value(1).toInt();
  f.Name = q.Value(2).toString();
  f.Note = q.Value(3).toString();
  f.HasChildren = HasSubfolders(db, id);
  return f;
}

// When renaming, pass the folder's own id as exceptId, or its present name counts as taken.
bool NameTaken(TConnection& db, int parent, const QString& name, int exceptId) {
  return db.Scalar(QStringLiteral("SELECT COUNT(*) FROM ProductTypes WHERE f_Parent = @0 AND f_Name = @1 AND f_Id <> @2"),
                   {parent, name, exceptId})
             .toInt() > 0;
}

int Create(TConnection& db, const TSession& s, int parent, const QString& name) {
  requireChange(s);
  TTransaction tr(db);  // joins a caller's transaction
  // The first folder under a parent gets 0 + 1 = 1. Names are not compared here; NameTaken is the
  // separate test for duplicates.
  const int order =
      db.Scalar(QStringLiteral("SELECT COALESCE(MAX(f_Order), 0) + 1 FROM ProductTypes WHERE f_Parent = @0"), {parent})
          .toInt();
  db.Exec(QStringLiteral("INSERT INTO ProductTypes (f_Parent, f_Name, f_Order) VALUES (@0, @1, @2)"),
          {parent, name, order});
  const int id = int(db.LastInsertId());
  tr.Commit();
  return id;
}

void Rename(TConnection& db, const TSession& s, int id, const QString& name) {
  requireChange(s);
  db.Exec(QStringLiteral("UPDATE ProductTypes SET f_Name = @0 WHERE f_Id = @1"), {name, id});
}

void SetNote(TConnection& db, const TSession& s, int id, const QString& note) {
  requireChange(s);
  db.Exec(QStringLiteral("UPDATE ProductTypes SET f_Note = @0 WHERE f_Id = @1"), {note, id});
}

bool Move(TConnection& db, const TSession& s, int id, bool up) {
  requireChange(s);
  TTransaction tr(db);  // joins a caller's transaction
  const TProductFolder f = Read(db, id);
  if (f.Id == 0) return false;
  QList<int> siblings = childIds(db, f.Parent);
  const int at = int(siblings.indexOf(id));
  const int other = up ? at - 1 : at + 1;
  // at needs its own test: for an id not found it is -1, and moving down would give other = 0,
  // which looks valid. Nothing has been written yet when this returns.
  if (at < 0 || other < 0 || other >= siblings.size()) return false;
  // The new order is taken from list positions, not from stored values. Folders 10, 11, 12 with
  // orders 1, 1, 4 become 10, 12, 11 with orders 1, 2, 3 when 12 moves up.
  siblings.swapItemsAt(at, other);
  // Older rows may share an order value: number the siblings afresh.
  for (int i = 0; i < siblings.size(); ++i)
    db.Exec(QStringLiteral("UPDATE ProductTypes SET f_Order = @0 WHERE f_Id = @1"), {i + 1, siblings[i]});
  tr.Commit();
  return true;
}

bool HasSubfolders(TConnection& db, int id) {
  return db.Scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM ProductTypes WHERE f_Parent = @0)"), {id}).toInt() != 0;
}

bool HasProducts(TConnection& db, int id) {
  return db.Scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM Products WHERE f_Group = @0)"), {id}).toInt() != 0;
}

// Products in sub-folders are not included in the count of a folder.
int ProductCount(TConnection& db, int folder) {
  if (folder == 0) return db.Scalar(QStringLiteral("SELECT COUNT(*) FROM Products")).toInt();
  return db.Scalar(QStringLiteral("SELECT COUNT(*) FROM Products WHERE f_Group = @0"), {folder}).toInt();
}

QList<int> DeleteTree(TConnection& db, const TSession& s, int id, bool deleteSubfolders, bool deleteProducts) {
  requireChange(s);
  TTransaction tr(db);  // joins a caller's transaction
  // One set serves the whole recursion, which is what ends a loop of parent links.
  QSet<int> seen;
  QList<int> deleted;
  deleteOne(db, id, deleteSubfolders, deleteProducts, seen, deleted);
  tr.Commit();
  return deleted;
}

}  // namespace ProductFolderStore
