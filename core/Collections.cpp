/*
 * Turns the text of reference-list values into ids and back, and serves the editor that shows,
 * renames and deletes those values. GetValueId is the path for typed text: it looks the value up
 * and, if the caller allows, inserts it, while GetValue goes from id to text. The listing
 * functions share readItems, which depends on the column order of their queries. RenameValue and
 * DeleteValue ask MayEditValues before they write; GetValueId leaves that decision to its mayAdd
 * argument.
 */
#include "Collections.h"

#include <sqlite3.h>

#include <memory>

#include "TConnection.h"
#include "TDataSet.h"
#include "TSession.h"
#include "TUtility.h"

namespace Collections {

// Judges by the session alone, without a query, so a right changed in the database after login is
// not noticed here.
bool MayChangeCollections(const TSession& session) {
  if (session.IsAdmin()) return true;
  return session.IsUser() && session.MayChangeCollections;
}

bool MayEditValues(TConnection& db, const TSession& session) {
  if (session.IsAdmin()) return true;
  if (!session.IsUser()) return false;
  // The role is part of the condition: a user whose f_Access has changed since login finds no row
  // and is refused, just like a deleted one.
  const QVariant right =
      db.Scalar(QStringLiteral("SELECT f_mayChangeCollections FROM Users WHERE f_Id = @0 AND f_Access = @1"),
                {session.UserId, kRoleUser});
  // A user whose row is gone has no right left.
  return right.isValid() && right.toInt() != 0;
}

QString GetValueId(TConnection& db, const QString& list, const QString& text, bool mayAdd) {
  if (text.isEmpty()) return QStringLiteral("0");
  // The replaced text is both searched for and stored: O'Neil becomes O"Neil in the list.
  const QString value = QString(text).replace(QLatin1Char('\''), QLatin1Char('"'));
  const int number = TUtility::StrToInt(list);
  static const QString lookup = QStringLiteral(
      "SELECT f_Id FROM CollectionValue WHERE f_Collection = @0 AND f_Value = @1 ORDER BY f_Id LIMIT 1");

  QVariant id = db.Scalar(lookup, {number, value});
  if (id.isValid()) return id.toString();
  if (!mayAdd) return QStringLiteral("0");

  // Look again inside a write transaction, so that two workstations typing the
  // same new value at once add it only once. A caller already inside a
  // transaction keeps its own.
  std::unique_ptr<TTransaction> tr;
  // Non-zero autocommit means no transaction is open. If the second lookup finds the value, the
  // return drops tr uncommitted, with nothing written.
  if (sqlite3_get_autocommit(db.Handle())) {
    tr = std::make_unique<TTransaction>(db);
    id = db.Scalar(lookup, {number, value});
    if (id.isValid()) return id.toString();
  }
  db.Exec(QStringLiteral("INSERT INTO CollectionValue (f_Collection, f_Value) VALUES (@0, @1)"), {number, value});
  // Must be read before any other insert on this connection, which would replace the id.
  const qint64 newId = db.LastInsertId();
  if (tr) tr->Commit();
  return QString::number(newId);
}

QString GetValue(TConnection& db, const QString& id) {
  const QString key = id.isEmpty() ? QStringLiteral("0") : id;
  if (key == QLatin1String("0")) return {};
  const QVariant v = db.Scalar(QStringLiteral("SELECT f_Value FROM CollectionValue WHERE f_Id = @0"), {key});
  return v.isValid() ? v.toString() : QString();
}

namespace {
// Column 0 must be the text and column 1 the number; a NULL number becomes 0.
QVector<TItem> readItems(TConnection& db, const QString& sql, const QVariantList& params) {
  TDataSet q(&db);
  q.SQL = sql;
  q.Params = params;
  q.Open();
  QVector<TItem> out;
  out.reserve(q.RecordCount());
  for (int row = 0; row < q.RecordCount(); ++row)
    out.push_back({q.ValueAt(row, 0).toString(), q.ValueAt(row, 1).toLongLong()});
  return out;
}
}  // namespace

QVector<TItem> Lists(TConnection& db) {
  QVector<TItem> out = readItems(db, QStringLiteral("SELECT f_Name, f_Id FROM Collections ORDER BY f_Name"), {});
  // Appended after the query, so these two stay last whatever the alphabet says.
  out.push_back({QStringLiteral("Доп.параметры клиента"), kClientParams});
  out.push_back({QStringLiteral("Доп.параметры продажи(документа)"), kSaleParams});
  return out;
}

QVector<TItem> ParamTypes(TConnection& db, const QString& tip) {
  return readItems(db,
                   QStringLiteral("SELECT f_TypeName, f_Collection FROM OtherTypes WHERE f_TypeTip = @0 "
                                  "ORDER BY f_TypeName"),
                   {tip});
}

QVector<TItem> Values(TConnection& db, qint64 list) {
  return readItems(
      db, QStringLiteral("SELECT f_Value, f_Id FROM CollectionValue WHERE f_Collection = @0 ORDER BY f_Value"),
      {list});
}

// Unlike GetValueId, searches for the text as given, apostrophes included. With except = 7, row 7
// cannot match itself.
qint64 FindValue(TConnection& db, qint64 list, const QString& text, qint64 except) {
  const QVariant id = db.Scalar(QStringLiteral("SELECT f_Id FROM CollectionValue WHERE f_Collection = @0 AND "
                                               "f_Value = @1 AND f_Id <> @2 ORDER BY f_Id LIMIT 1"),
                                {list, text, except});
  return id.isValid() ? id.toLongLong() : 0;
}

QString DuplicateText(TConnection& db, qint64 id) {
  return QStringLiteral("Значение \"%1\" уже есть в справочнике.").arg(GetValue(db, QString::number(id)));
}

// False also means that no row has this id. Duplicates are not looked for here; FindValue does
// that.
bool RenameValue(TConnection& db, const TSession& session, qint64 id, const QString& text) {
  if (!MayEditValues(db, session)) return false;
  db.Exec(QStringLiteral("UPDATE CollectionValue SET f_Value = @0 WHERE f_Id = @1"), {text, id});
  return db.Changes() > 0;
}

// Ids already stored in other tables are not touched; GetValue then returns an empty text for
// them.
bool DeleteValue(TConnection& db, const TSession& session, qint64 id) {
  if (!MayEditValues(db, session)) return false;
  db.Exec(QStringLiteral("DELETE FROM CollectionValue WHERE f_Id = @0"), {id});
  return db.Changes() > 0;
}

}  // namespace Collections
