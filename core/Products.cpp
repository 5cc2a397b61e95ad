/*
 * Keeps the product catalogue in table Products and reads a product's stock movements from
 * ProductOperations. Save, Delete and MoveToFolder check the user's right before their first
 * statement. A card travels in a circle: Load fills it, the caller keeps that copy while the user
 * edits another, and Save takes both to find out what the user changed. Save and Delete write
 * their journal lines inside the same transaction as the row. The movement half only reads, and it
 * finds the sale behind a movement through the text in f_sysComment.
 */
#include "Products.h"

#include <cmath>

#include "ClientRegistry.h"
#include "Collections.h"
#include "Money.h"
#include "Errors.h"
#include "Journal.h"
#include "SqlDialect.h"
#include "TConnection.h"
#include "TDataSet.h"
#include "TSession.h"

namespace ProductStore {

// Index i stands for the same price here, in TProductCard::Prices and in kPricePhrases, so the
// three change together. Load and Save run over them with a fixed 8.
const char* const kPriceFields[8] = {"f_Price",     "f_PriceStart", "f_PriceOpt",  "f_PriceOpt1",
                                     "f_PriceOpt2", "f_PriceOpt3",  "f_PriceMerc", "f_PriceSale"};

bool MayChange(const TSession& s) {
  return !s.IsGuest() && s.CanSklad && Collections::MayChangeCollections(s);
}

namespace {

const char* const kPricePhrases[8] = {
    "изменена цена на",      "изменена себестоимость на", "изменена цена ОПТ на",         "изменена цена ОПТ1 на",
    "изменена цена ОПТ2 на", "изменена цена ОПТ3 на",     "изменена цена RAZODURE на", "изменена цена РОЗНИЦА на"};

// The bare f_Units comes from the outer row, so this text fits only into a SELECT that reads from
// Products. A unit id without a CollectionValue row gives NULL, which Load turns into an empty
// text.
const QString kUnitsSubquery =
    QStringLiteral("(SELECT f_Value FROM CollectionValue WHERE f_Id = f_Units) AS f_UnitsName");

void requireChange(const TSession& s) {
  if (!MayChange(s)) throw TAppError(kNoRightsText);
}


double money(double v) { return Money::Round4(v); }
// Both sides pass the same rounding before the exact ==, so a difference that the rounding removes
// counts as no change.
bool sameMoney(double a, double b) { return money(a) == money(b); }

// One history line; a line that cannot be written is left out.
void history(TConnection& db, const TSession& s, int id, const QString& name, const QString& phrase,
             const QString& value) {
  // The three-string form of arg fills all places in one pass. With chained calls, a "%2" typed
  // into a product name would itself be filled in.
  Journal::TryAddEntry(db, s.UserId, kHistoryKind, id,
                       QStringLiteral("Для товара \"%1\" %2 \"%3\"; ").arg(name, phrase, value));
}

}  // namespace

QString NumberText(double value) {
  // Negative zero also equals 0, so it comes out as "0" without a sign. For the rest, 15
  // significant digits drop binary noise: 0.1 + 0.2 gives "0.3".
  if (value == 0) return QStringLiteral("0");
  return QString::number(value, 'g', 15);
}

void OpenList(TDataSet& query, int folder, const QString& text) {
  // Conditions and values grow in step: a placeholder takes its number from params.size() before
  // its value is appended. Folder 5 with a text gives f_Group = @0 AND f_Name LIKE @1; the text
  // alone gives f_Name LIKE @0.
  QStringList where;
  QVariantList params;
  if (folder != 0) {
    where << QStringLiteral("f_Group = @%1").arg(params.size());
    params << folder;
  }
  // In the statement below + binds tighter than <<, so the condition and its escape clause become
  // one list item and the AND join cannot separate them.
  if (!text.isEmpty()) {
    where << QStringLiteral("f_Name LIKE @%1").arg(params.size()) + QLatin1String(SqlDialect::kLikeEscapeClause);
    params << SqlDialect::ContainsPattern(text);
  }
  QString sql = QStringLiteral("SELECT *, ") + kUnitsSubquery + QStringLiteral(" FROM Products");
  if (!where.isEmpty()) sql += QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
  sql += QStringLiteral(" ORDER BY f_Id");
  query.SQL = sql;
  query.Params = params;
  query.Open();
}

TProductCard Load(TConnection& db, int id, bool* found) {
  TDataSet q(&db);
  q.SQL = QStringLiteral("SELECT *, ") + kUnitsSubquery + QStringLiteral(" FROM Products WHERE f_Id = @0");
  q.Params = {id};
  q.Open();
  TProductCard c;
  if (found) *found = !q.IsEmpty();
  if (q.IsEmpty()) return c;
  c.Name = q.Value(QStringLiteral("f_Name")).toString();
  c.Units = q.Value(QStringLiteral("f_UnitsName")).toString();
  // Prices and f_Kvant are rounded on reading, while f_factq and f_reserv stay as stored. Save
  // compares them accordingly: the first group through sameMoney, the second exactly.
  for (int i = 0; i < 8; ++i) c.Prices[i] = money(q.Value(QString::fromLatin1(kPriceFields[i])).toDouble());
  c.IdentNum = q.Value(QStringLiteral("f_IdentNum")).toString();
  c.NomNum = q.Value(QStringLiteral("f_NomNum")).toString();
  c.Factq = q.Value(QStringLiteral("f_factq")).toDouble();
  c.Reserv = q.Value(QStringLiteral("f_reserv")).toDouble();
  c.Kvant = money(q.Value(QStringLiteral("f_Kvant")).toDouble());
  c.Note = q.Value(QStringLiteral("f_Note")).toString();
  return c;
}

// Two comparisons drive the save. loaded against card decides whether a column is written; stored
// against card decides whether a history line follows. Say a price opened as 10 and someone else
// has set 12 since: left at 10, it is not written and 12 stays; changed to 12 by this user too, it
// is written but gives no line.
int Save(TConnection& db, const TSession& s, int id, int group, const TProductCard& loaded, const TProductCard& input,
         bool renameInSales) {
  requireChange(s);
  TProductCard card = input;
  // Raised to 0 in the copy before the comparisons, so the column and its history line get the
  // same value. With 0.0 as the first argument, std::max also turns NaN into 0.
  card.Factq = std::max(0.0, card.Factq);
  card.Reserv = std::max(0.0, card.Reserv);
  TTransaction tr(db);  // joins a caller's transaction

  TDataSet q(&db);
  q.SQL = QStringLiteral("SELECT * FROM Products WHERE f_Id = @0");
  q.Params = {id};
  q.Open();
  // The row found, not the id, chooses between INSERT and UPDATE. A product deleted while its card
  // was open is therefore added again, and as f_Id is not among the columns it gets a new key.
  const bool exists = !q.IsEmpty();
  // What is stored now; a new product compares against an empty row.
  TProductCard stored;
  QString storedUnitId;
  if (exists) {
    stored = Load(db, id);
    // Load gives the unit as text, so its id is taken from the raw row for the comparison with
    // unitId below.
    storedUnitId = q.Value(QStringLiteral("f_Units")).toString();
    // Sale lines are found by the name text they carry, not by product id, so this needs the old
    // name, read before the product row is updated.
    if (renameInSales)
      db.Exec(QStringLiteral("UPDATE SaleProducts SET f_Name = @0 WHERE f_Name = @1"), {card.Name, stored.Name});
  }

  // Entry i of columns belongs to entry i of values and to placeholder @i in both statements
  // below, so the two lists are only appended to together.
  QStringList columns;
  QVariantList values;
  struct Line {
    QString phrase, value;
  };
  QList<Line> lines;
  // A field is written when the user changed it (every field of a new product).
  const auto field = [&](bool changed, bool differs, const QString& column, const QVariant& value,
                         const QString& phrase, const QString& shown) {
    if (exists && !changed) return;
    columns << column;
    values << value;
    // For a new product stored is an empty card, so fields left empty or at 0 are inserted without
    // a history line.
    if (differs && !phrase.isEmpty()) lines << Line{phrase, shown};
  };

  field(loaded.Name != card.Name, stored.Name != card.Name, QStringLiteral("f_Name"), card.Name,
        QStringLiteral("изменено наименование на"), card.Name);
  // The card holds the unit as text and f_Units holds an id, so the text has to be looked up
  // first. field gets true because the test for a change is already made here.
  if (!exists || loaded.Units != card.Units) {
    const QString unitId = Collections::GetValueId(db, QString::number(kUnitsList), card.Units,
                                                   Collections::MayChangeCollections(s));
    // toLongLong gives 0 for an id that is empty or not a number, and 0 is then what the column
    // stores.
    field(true, unitId != storedUnitId, QStringLiteral("f_Units"), unitId.toLongLong(),
          QStringLiteral("ед. измерения на"), unitId);
  }
  // The written value is rounded again because input comes from the caller, not from Load. Row and
  // history line thus carry the same number.
  for (int i = 0; i < 8; ++i)
    field(!sameMoney(loaded.Prices[i], card.Prices[i]), !sameMoney(stored.Prices[i], card.Prices[i]),
          QString::fromLatin1(kPriceFields[i]), money(card.Prices[i]), QString::fromUtf8(kPricePhrases[i]),
          NumberText(money(card.Prices[i])));
  field(loaded.Note != card.Note, stored.Note != card.Note, QStringLiteral("f_Note"), card.Note,
        QStringLiteral("изменен комментарий на"), card.Note);
  field(loaded.NomNum != card.NomNum, stored.NomNum != card.NomNum, QStringLiteral("f_NomNum"), card.NomNum,
        QStringLiteral("изменен номенклатурный номер на"), card.NomNum);
  field(loaded.IdentNum != card.IdentNum, stored.IdentNum != card.IdentNum, QStringLiteral("f_IdentNum"),
        card.IdentNum, QStringLiteral("изменен идентификатор на"), card.IdentNum);
  field(loaded.Factq != card.Factq, stored.Factq != card.Factq, QStringLiteral("f_factq"), card.Factq,
        QStringLiteral("изменен факт. остаток на"), NumberText(card.Factq));
  field(!sameMoney(loaded.Kvant, card.Kvant), !sameMoney(stored.Kvant, card.Kvant), QStringLiteral("f_Kvant"),
        money(card.Kvant), QStringLiteral("изменен квант на"), NumberText(money(card.Kvant)));
  field(loaded.Reserv != card.Reserv, false, QStringLiteral("f_reserv"), card.Reserv, {}, {});

  int productId = id;
  if (!exists) {
    // The folder is set on insert only. For an existing product group is ignored, and MoveToFolder
    // is the way to change it.
    columns << QStringLiteral("f_Group");
    values << group;
    QStringList marks;
    for (int i = 0; i < columns.size(); ++i) marks << QStringLiteral("@%1").arg(i);
    db.Exec(QStringLiteral("INSERT INTO Products (%1) VALUES (%2)").arg(columns.join(QLatin1Char(',')), marks.join(QLatin1Char(','))),
            values);
    // Taken straight after the INSERT, since rows inserted by the history lines could replace the
    // last id.
    productId = int(db.LastInsertId());
  } else if (!columns.isEmpty()) {
    // With f_Name and f_Note changed this gives SET f_Name = @0, f_Note = @1 WHERE f_Id = @2. The
    // id is appended last, so its number equals columns.size().
    QStringList sets;
    for (int i = 0; i < columns.size(); ++i) sets << QStringLiteral("%1 = @%2").arg(columns[i]).arg(i);
    values << id;
    db.Exec(QStringLiteral("UPDATE Products SET %1 WHERE f_Id = @%2").arg(sets.join(QStringLiteral(", "))).arg(columns.size()),
            values);
  }
  // Written after the row because a new product has no id before its INSERT.
  for (const Line& l : lines) history(db, s, productId, card.Name, l.phrase, l.value);
  tr.Commit();
  return productId;
}

// A sale that holds the product on two lines appears twice, as the join yields one row per sale
// line.
QList<qint64> SalesUsing(TConnection& db, int id) {
  TDataSet q(&db);
  q.SQL = QStringLiteral(
      "SELECT Sales.f_Number FROM Sales INNER JOIN SaleProducts ON Sales.f_Id = SaleProducts.f_Sale "
      "WHERE SaleProducts.f_Product = @0 ORDER BY SaleProducts.f_Id");
  q.Params = {id};
  q.Open();
  QList<qint64> out;
  for (int r = 0; r < q.RecordCount(); ++r) out << qint64(std::llround(q.ValueAt(r, 0).toDouble()));
  return out;
}

QString InUseText(const QList<qint64>& saleNumbers) {
  QString text = QStringLiteral("Выбранный для удаления товар добавлен в следующие продажи: \n");
  for (qint64 n : saleNumbers) text += QStringLiteral("\nПродажа № ") + QString::number(n);
  text += QStringLiteral("\n\nПеред удалением товара его необходимо удалить из продаж.");
  return text;
}

bool Delete(TConnection& db, const TSession& s, int id) {
  requireChange(s);
  TTransaction tr(db);  // joins a caller's transaction
  // Leaves without Commit; up to here the function has only read.
  if (!SalesUsing(db, id).isEmpty()) return false;
  // The name must be fetched before the DELETE, because the journal line needs it.
  const QString name = db.Scalar(QStringLiteral("SELECT f_Name FROM Products WHERE f_Id = @0"), {id}).toString();
  Journal::TryAddEntry(db, s.UserId, kHistoryKind, id, QStringLiteral("Удален товар \"%1\"").arg(name));
  db.Exec(QStringLiteral("DELETE FROM Products WHERE f_Id = @0"), {id});
  tr.Commit();
  return true;
}

// One statement, hence no transaction of its own. The move leaves no history line, and an id
// without a row changes nothing.
void MoveToFolder(TConnection& db, const TSession& s, int id, int folder) {
  requireChange(s);
  db.Exec(QStringLiteral("UPDATE Products SET f_Group = @0 WHERE f_Id = @1"), {folder, id});
}

}  // namespace ProductStore

namespace ProductMovements {

namespace {

// Follows FROM inside a subquery, with ProductOperations as the outer table. Where a cast reads
// only the leading digits, as in SQLite, "12abc" becomes 12 and would hit sale 12; the second
// condition casts the key back and rejects it, since "12" is not "12abc".
const QString kSaleOfMovement = QStringLiteral(
    "FROM Sales WHERE Sales.f_Id = CAST(ProductOperations.f_sysComment AS INTEGER) "
    "AND CAST(Sales.f_Id AS TEXT) = ProductOperations.f_sysComment");

QString caption(const QString& head, double total, const QString& unit) {
  // floor(x + 0.5) rounds halves up, and 1e-9 lifts values that binary arithmetic leaves just
  // below the half: 1000.4999999999999 still becomes 1001 and shows as 1.001. Halves go up below
  // zero too, so -1.0005 becomes -1.
  const double rounded = std::floor(total * 1000.0 + 0.5 + 1e-9) / 1000.0;
  return head + ProductStore::NumberText(rounded) + QStringLiteral(" ") + unit;
}

struct TState {
  int code;
  const char* text;
};
// The position is the item number that FilterState receives, and code is the value in
// Sales.f_CloseState: item 1 means state 2, item 3 means state 0. FilterItems reads the same
// table, so texts and codes move together. The wording is separate from StateText, which calls
// state 1 just "Закрыта".
const TState kFilter[] = {{-1, "Все"},
                          {2, "Заинтересованность"},
                          {9, "Предзаказ"},
                          {0, "Открыта"},
                          {1, "Закрыта (оплата)"},
                          {4, "Оплачено без отгрузки"},
                          {5, "Оплачено частично без отгрузки"},
                          {6, "Оплачено с отгрузкой"},
                          {7, "Оплачено частично с отгрузкой"},
                          {8, "Отгружено без оплаты"}};

}  // namespace

TTotals Totals(TConnection& db, int product) {
  TTotals t;
  TDataSet q(&db);
  q.SQL = QStringLiteral(
      "SELECT SUM(f_sale), SUM(f_debtor), SUM(f_writeoff) FROM ProductOperations WHERE f_prod = @0");
  q.Params = {product};
  q.Open();
  // SUM without GROUP BY returns one row even when there are no movements. Its values are then
  // NULL and become 0, so no test for an empty result is needed.
  t.Sale = q.Value(0).toDouble();
  t.Debtor = q.Value(1).toDouble();
  t.WriteOff = q.Value(2).toDouble();
  t.Unit = db.Scalar(QStringLiteral("SELECT cv.f_Value FROM CollectionValue cv, Products p WHERE cv.f_Id = p.f_Units "
                                    "AND cv.f_Collection = @0 AND p.f_Id = @1"),
                     {ProductStore::kUnitsList, product})
               .toString();
  return t;
}

QString SaleCaption(const TTotals& t) { return caption(QStringLiteral("Продажа (кол-во): "), t.Sale, t.Unit); }
QString DebtorCaption(const TTotals& t) { return caption(QStringLiteral("Приход (кол-во): "), t.Debtor, t.Unit); }
QString WriteOffCaption(const TTotals& t) { return caption(QStringLiteral("Количество: "), t.WriteOff, t.Unit); }

QStringList FilterItems() {
  QStringList out;
  for (const TState& s : kFilter) out << QString::fromUtf8(s.text);
  return out;
}

int FilterState(int item) {
  // An item outside the table, such as -1 for no selection, acts like item 0.
  if (item < 0 || item >= int(std::size(kFilter))) return -1;
  return kFilter[item].code;
}

void Open(TDataSet& query, int product, int state) {
  // The state's text; a code without one shows as it is.
  QString states = QStringLiteral("CASE code");
  for (int c = 0; c <= 9; ++c) {
    const QString text = StateText(c);
    // Code 3 has no text: StateText returns "3", equal to the number, so no WHEN is built for it.
    // The texts go into the SQL unbound between apostrophes, so none of them may contain one.
    if (text != QString::number(c)) states += QStringLiteral(" WHEN %1 THEN '%2'").arg(c).arg(text);
  }
  states += QStringLiteral(" ELSE code END");
  // The inner SELECT names the state code, so the CASE can test it without repeating the subquery
  // per branch. A movement without a sale gets NULL in both added columns.
  QString sql = QStringLiteral("SELECT *, (SELECT ") + states + QStringLiteral(" FROM (SELECT f_CloseState AS code ") +
                kSaleOfMovement + QStringLiteral(")) AS f_StatusText, (SELECT f_DateShipment ") + kSaleOfMovement +
                QStringLiteral(") AS f_DateShipment FROM ProductOperations WHERE f_prod = @0");
  QVariantList params{product};
  // For a movement without a sale the subquery gives NULL, which equals no state, so a chosen
  // state also hides such movements.
  if (state >= 0) {
    sql += QStringLiteral(" AND (SELECT f_CloseState ") + kSaleOfMovement + QStringLiteral(") = @1");
    params << state;
  }
  sql += QStringLiteral(" ORDER BY f_id");
  query.SQL = sql;
  query.Params = params;
  query.Open();
}

QString StateText(const QVariant& code) {
  // A null of an integer type converts to 0 with ok set, so without this test a movement without a
  // sale could read "Открыта".
  if (!code.isValid() || code.isNull()) return {};
  bool ok = false;
  const int c = code.toInt(&ok);
  // The index is the state code; nullptr holds the place of 3 so that the later texts keep theirs.
  static const char* const texts[] = {"Открыта",
                                      "Закрыта",
                                      "Заинтересованность",
                                      nullptr,
                                      "Оплачено без отгрузки",
                                      "Оплачено частично без отгрузки",
                                      "Оплачено с отгрузкой",
                                      "Оплачено частично с отгрузкой",
                                      "Отгружено без оплаты",
                                      "Предзаказ"};
  if (ok && c >= 0 && c <= 9 && texts[c]) return QString::fromUtf8(texts[c]);
  return code.toString();
}

}  // namespace ProductMovements
