/*
 * Loads and stores user-defined parameters of clients and sales. Reads go through ownerRows, which
 * pairs each type of one owner kind with that owner's text. Writes go through saveValues, which
 * turns a text into the id of a list value, logs a change and updates or inserts the owner's row.
 * The public save functions check rights first and wrap saveValues in a transaction. The type
 * operations check MayManageTypes instead and keep a type tied to its own list number, which
 * AddType draws and DeleteType clears.
 */
#include "OtherParams.h"

#include <QLocale>
#include <functional>

#include "ClientMainInfo.h"
#include "DecimalRound.h"
#include "Collections.h"
#include "Errors.h"
#include "Journal.h"
#include "Seams.h"
#include "SaleRights.h"
#include "TConnection.h"
#include "TDataSet.h"
#include "TSession.h"

namespace OtherParams {

using ClientMainInfo::FixQuotes;

namespace {

// The order matters: readType takes these columns by position 0 to 5, and ownerRows expects its
// added text at position 6. A column added here shifts both.
const QString kTypeColumns =
    QStringLiteral("OtherTypes.f_Id, f_TypeName, f_TypeTip, f_Collection, f_isCollection, f_ValueType");

TParamType readType(const TDataSet& q, int row) {
  TParamType t;
  t.Id = q.ValueAt(row, 0).toInt();
  t.TypeName = q.ValueAt(row, 1).toString();
  t.TypeTip = q.ValueAt(row, 2).toString();
  t.Collection = q.ValueAt(row, 3).toLongLong();
  t.IsCollection = q.ValueAt(row, 4).toInt() != 0;
  t.ValueType = q.ValueAt(row, 5).toString();
  return t;
}

}  // namespace

// The value type is tested before the list flag, so a type with ValueType "Date" and IsCollection
// set still gives Date. The flag decides only between List and Text.
TValueKind KindOf(const TParamType& type) {
  if (type.ValueType == kDate) return TValueKind::Date;
  if (type.ValueType == kFloat) return TValueKind::Number;
  return type.IsCollection ? TValueKind::List : TValueKind::Text;
}

QString ValueTypeOf(bool isDate, bool isFloat) {
  if (isDate) return kDate;
  if (isFloat) return kFloat;
  return kString;
}

QString DateText(const QDate& date) { return date.isValid() ? date.toString(QStringLiteral("dd.MM.yyyy")) : QString(); }

QString NumberText(double value) { return DecimalRound::Fixed(value, 2); }

// Falls back to an ISO date when the dotted form does not fit. Only the first ten characters go to
// that second attempt, so a time after the date does no harm: "2024-03-05 00:00:00" is read as 5
// March 2024.
QDate ReadDate(const QString& text) {
  const QString t = text.trimmed();
  QDate d = QDate::fromString(t, QStringLiteral("dd.MM.yyyy"));
  if (!d.isValid()) d = QDate::fromString(t.left(10), Qt::ISODate);
  return d;
}

// Spaces are dropped and a comma becomes the decimal point, so "1 234,50" is parsed as "1234.50".
// A text with both separators, such as "1,234.5", turns into "1.234.5" and fails. The output is
// overwritten even on failure, so callers must look at the returned flag first.
bool ReadNumber(const QString& text, double& value) {
  QString t = text.trimmed();
  t.remove(QLatin1Char(' '));
  t.replace(QLatin1Char(','), QLatin1Char('.'));
  bool ok = false;
  value = QLocale::c().toDouble(t, &ok);
  return ok && !t.isEmpty();
}

QVector<TParamType> Types(TConnection& db, const QString& tip) {
  TDataSet q(&db);
  q.SQL = QStringLiteral("SELECT ") + kTypeColumns + QStringLiteral(" FROM OtherTypes WHERE f_TypeTip = @0 ORDER BY f_Id");
  q.Params = {tip};
  q.Open();
  QVector<TParamType> out;
  out.reserve(q.RecordCount());
  for (int r = 0; r < q.RecordCount(); ++r) out << readType(q, r);
  return out;
}

std::optional<TParamType> Type(TConnection& db, int id) {
  TDataSet q(&db);
  q.SQL = QStringLiteral("SELECT ") + kTypeColumns + QStringLiteral(" FROM OtherTypes WHERE f_Id = @0");
  q.Params = {id};
  q.Open();
  if (q.IsEmpty()) return std::nullopt;
  return readType(q, 0);
}

namespace {

// The value is fetched by a subselect per type rather than by a join, so a type without a stored
// value still yields a row, and several stored rows for one type do not repeat it. The lowest
// OtherList.f_Id wins, the same row saveValues compares with.
QVector<TParamRow> ownerRows(TConnection& db, qint64 owner, const QString& tip) {
  TDataSet q(&db);
  q.SQL = QStringLiteral("SELECT ") + kTypeColumns +
          QStringLiteral(", (SELECT CollectionValue.f_Value FROM OtherList LEFT JOIN CollectionValue "
                         "ON CollectionValue.f_Id = OtherList.f_Value WHERE OtherList.f_Client = @0 "
                         "AND OtherList.f_Type = OtherTypes.f_Id ORDER BY OtherList.f_Id LIMIT 1) AS f_ValueText "
                         "FROM OtherTypes WHERE f_TypeTip = @1 ORDER BY OtherTypes.f_Id");
  q.Params = {owner, tip};
  q.Open();
  QVector<TParamRow> out;
  out.reserve(q.RecordCount());
  for (int r = 0; r < q.RecordCount(); ++r) {
    // Position 6 is the subselect's text, right after the six type columns.
    const QVariant text = q.ValueAt(r, 6);
    out.push_back({readType(q, r), text.isValid() ? text.toString() : QString()});
  }
  return out;
}

// Stores the values of one owner, each changed one with its history line.
void saveValues(TConnection& db, const TSession& session, qint64 owner, const QVector<TParamValue>& values,
                const QString& historyKind, const std::function<QString(const TParamValue&)>& historyText) {
  // Runs inside the caller's transaction, so the list values, history lines and stored rows of one
  // save belong together.
  for (const TParamValue& v : values) {
    const QString id = Collections::GetValueId(db, QString::number(v.Collection), v.Text, true);
    // A stored row with no value counts as "0", like a type with no row.
    const QVariant stored = db.Scalar(
        QStringLiteral("SELECT IFNULL(NULLIF(f_Value, ''), '0') FROM OtherList WHERE f_Type = @0 AND f_Client = @1 "
                       "ORDER BY f_Id LIMIT 1"),
        {v.TypeId, owner});
    // Ids are compared, not texts. With "15" stored and "15" found again no line is written; an
    // owner without a row counts as "0", so a first value with id "15" is logged as a change.
    if ((stored.isValid() ? stored.toString() : QStringLiteral("0")) != id)
      Journal::TryAddEntry(db, session.UserId, historyKind, int(owner), historyText(v));
    // The update has no limit: if an owner has several rows for one type, all of them get the new
    // id, and it runs even when nothing changed. Without a row, an empty text inserts nothing, so
    // untouched parameters leave no rows behind.
    if (stored.isValid())
      db.Exec(QStringLiteral("UPDATE OtherList SET f_Value = @0 WHERE f_Type = @1 AND f_Client = @2"),
              {id, v.TypeId, owner});
    else if (!v.Text.isEmpty())
      db.Exec(QStringLiteral("INSERT INTO OtherList (f_Type, f_Client, f_Value) VALUES (@0, @1, @2)"),
              {v.TypeId, owner, id});
  }
}

}  // namespace

QVector<TParamRow> SaleRows(TConnection& db, qint64 sale) { return ownerRows(db, sale, kSaleTip); }

// The fixed notation avoids an exponent, so 0.0000001 does not become "1e-07", and the shortest
// precision adds no padding: 12.5 stays "12.5".
QString DecimalText(double value) { return QLocale::c().toString(value, 'f', QLocale::FloatingPointShortest); }

QString SaleValueHistoryText(const QString& saleNumber, const QString& caption, const QString& text) {
  return QStringLiteral("Для продажи \"") + saleNumber + QStringLiteral("\" Изменен параметр \"") + caption +
         QStringLiteral("\" на \"") + text + QLatin1Char('"');
}

void SaveSaleValues(TConnection& db, const TSession& session, qint64 sale, const QString& saleNumber,
                    const QVector<TParamValue>& values) {
  // The right is checked before the transaction opens. Nothing is returned here to test, so only
  // an exception can stop the save.
  SaleRights::RequireSale(db, session, sale);
  TTransaction transaction(db);
  saveValues(db, session, sale, values, QStringLiteral("Продажа"),
             [&](const TParamValue& v) { return SaleValueHistoryText(saleNumber, v.Caption, v.Text); });
  transaction.Commit();
}

QVector<TParamRow> ClientRows(TConnection& db, qint64 client) { return ownerRows(db, client, kClientTip); }

bool MayStoreValues(const TSession& session) { return session.LoggedIn && session.MayChangeCollections; }

// CanDopClient and CanDopSale work as bars here: a set flag refuses, even for an administrator.
// Any tip other than kClientTip is judged by the sale flag.
bool MayManageTypes(const TSession& session, const QString& tip) {
  if (!session.LoggedIn || session.IsGuest()) return false;
  if (tip == kClientTip ? session.CanDopClient : session.CanDopSale) return false;
  return session.IsAdmin() || (session.IsUser() && session.MayChangeCollections);
}

QString ValueHistoryText(const QString& clientName, const QString& caption, const QString& text) {
  return QStringLiteral("Для клиента \"") + clientName + QStringLiteral("\" Изменен параметр \"") + caption +
         QStringLiteral("\" на \"") + text + QLatin1Char('"');
}

bool SaveClientValues(TConnection& db, const TSession& session, qint64 client, const QVector<TParamValue>& values) {
  if (!MayStoreValues(session)) return false;
  TTransaction transaction(db);
  const QString clientName = ClientMainInfo::ClientName(db, client);
  // The client name is read once before the loop and reused for each history line. FixQuotes is
  // applied to the text of the history line only; saveValues receives the text as it was typed.
  saveValues(db, session, client, values, QStringLiteral("Клиент"),
             [&](const TParamValue& v) { return ValueHistoryText(clientName, v.Caption, FixQuotes(v.Text)); });
  ClientMainInfo::StampUpdateDate(db, client, Seams::Now());
  transaction.Commit();
  return true;
}

// Draws at random and repeats until neither table uses the number. Looking at CollectionValue
// alone would miss a type whose list is still empty, and two types could then share one list.
qint64 DrawListNumber(TConnection& db) {
  // A type without values yet keeps its number too.
  static const QString used = QStringLiteral(
      "SELECT 1 WHERE EXISTS (SELECT 1 FROM CollectionValue WHERE f_Collection = @0) "
      "OR EXISTS (SELECT 1 FROM OtherTypes WHERE f_Collection = @0)");
  for (;;) {
    const qint64 n = Seams::RandomInt(1, 99999999);
    if (!db.Scalar(used, {n}).isValid()) return n;
  }
}

int AddType(TConnection& db, const TSession& session, const QString& tip, const QString& name, bool isCollection,
            const QString& valueType) {
  if (!MayManageTypes(session, tip)) return 0;
  TTransaction transaction(db);
  // Drawn inside the transaction that inserts the type, since the number counts as used only once
  // the OtherTypes row holds it.
  const qint64 list = DrawListNumber(db);
  db.Exec(QStringLiteral("INSERT INTO OtherTypes (f_TypeName, f_TypeTip, f_Collection, f_isCollection, f_ValueType) "
                         "VALUES (@0, @1, @2, @3, @4)"),
          {FixQuotes(name), tip, list, isCollection ? 1 : 0, valueType});
  const int id = int(db.LastInsertId());
  transaction.Commit();
  return id;
}

bool EditType(TConnection& db, const TSession& session, int id, const QString& name, bool isCollection,
              const QString& valueType) {
  // The type is read first because the right depends on its stored TypeTip, not on anything the
  // caller passes. The tip and the list number are left out of the update, and texts already
  // stored are not converted when the value type changes.
  const std::optional<TParamType> type = Type(db, id);
  if (!type || !MayManageTypes(session, type->TypeTip)) return false;
  db.Exec(QStringLiteral("UPDATE OtherTypes SET f_TypeName = @0, f_isCollection = @1, f_ValueType = @2 WHERE f_Id = @3"),
          {name, isCollection ? 1 : 0, valueType, id});
  return true;
}

bool DeleteType(TConnection& db, const TSession& session, int id) {
  const std::optional<TParamType> type = Type(db, id);
  if (!type || !MayManageTypes(session, type->TypeTip)) return false;
  TTransaction transaction(db);
  db.Exec(QStringLiteral("DELETE FROM OtherList WHERE f_Type = @0"), {id});
  // A type without a list number of its own has no list to delete; running this with 0 would
  // remove whatever values carry that number. The number comes from the row read above, since the
  // type's row goes last.
  if (type->Collection > 0)
    db.Exec(QStringLiteral("DELETE FROM CollectionValue WHERE f_Collection = @0"), {type->Collection});
  db.Exec(QStringLiteral("DELETE FROM OtherTypes WHERE f_Id = @0"), {id});
  transaction.Commit();
  return true;
}

}  // namespace OtherParams
