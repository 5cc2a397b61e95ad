/*
 * Builds the SQL of a client report or filter from chosen columns, conditions, parameters and
 * products, and stores such a composition as JSON. BuildSql leaves the mark date_place in the
 * WHERE clause; ResultSql calls it with the session's access condition and puts the period in
 * place of the mark. SalesStatement makes a separate query for the sales of given clients.
 * FromJson checks stored captions and fields against ClientColumns, ContactColumns and
 * ConditionTypes, because BuildSql puts them to use without a check. SavedReports keeps the JSON
 * in the database and reads it back through FromJson.
 */
#include "FreeReport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>

#include "ClientRegistry.h"
#include "TConnection.h"
#include "TSession.h"

namespace FreeReport {

// The caption is the key: compositions store it, FromJson looks it up and expressionOf turns it
// into SQL. Changing a caption makes FromJson refuse the saved compositions that use it. The
// aliases are unquoted, so they hold no spaces or brackets: an underscore stands for a space, 9
// for the opening bracket and 0 for the closing one, as in Индекс_9факт_адрес0.
const QVector<TColumnDef>& ClientColumns() {
  static const QVector<TColumnDef> columns{
      {QStringLiteral("Полное наименование"), QStringLiteral("Clients.f_name AS Полное_наименование")},
      {QStringLiteral("Краткое наименование"), QStringLiteral("Clients.f_shortname AS Краткое_наименование")},
      {QStringLiteral("Телефон"), QStringLiteral("Clients.f_Phone AS Телефон")},
      {QStringLiteral("Факс"), QStringLiteral("Clients.f_Fax AS Факс")},
      {QStringLiteral("Веб сайт"), QStringLiteral("Clients.f_Web AS Веб_сайт")},
      {QStringLiteral("E-Mail"), QStringLiteral("Clients.f_EMail AS E_Mail")},
      {QStringLiteral("Дата создания"), QStringLiteral("Clients.f_CreateDate AS Дата_создания")},
      {QStringLiteral("Тип"), QStringLiteral("(SELECT f_Value FROM CollectionValue WHERE f_Id = Clients.f_Type) AS Тип")},
      {QStringLiteral("Вид деятельности"),
       QStringLiteral("(SELECT f_Value FROM CollectionValue WHERE f_Id = Clients.f_Activity) AS Деятельность")},
      {QStringLiteral("Количество сотрудников"),
       QStringLiteral("(SELECT f_Value FROM CollectionValue WHERE f_Id = Clients.f_NumEmployee) AS Количество_сотрудников")},
      {QStringLiteral("Откуда узнали"),
       QStringLiteral("(SELECT f_Value FROM CollectionValue WHERE f_Id = Clients.f_HowKnow) AS Откуда_узнали")},
      {QStringLiteral("Примечание"), QStringLiteral("Clients.f_Note AS Примечание")},
      {QStringLiteral("Страна (факт. адр.)"),
       QStringLiteral("(SELECT f_Value FROM CollectionValue WHERE f_Id = Clients.f_FactCountry) AS Страна_9факт_адр0")},
      {QStringLiteral("Индекс (факт. адрес)"), QStringLiteral("Clients.f_FactIndex AS Индекс_9факт_адрес0")},
      {QStringLiteral("Область (факт. адрес)"),
       QStringLiteral("(SELECT f_Value FROM CollectionValue WHERE f_Id = Clients.f_FactRegion) AS Область_9факт_адрес0")},
      {QStringLiteral("Район (факт. адрес)"),
       QStringLiteral("(SELECT f_Value FROM CollectionValue WHERE f_Id = Clients.f_FactArea) AS Район_9факт_адрес0")},
      {QStringLiteral("Населенный пункт (факт. адрес)"),
       QStringLiteral("(SELECT f_Value FROM CollectionValue WHERE f_Id = Clients.f_FactCity) AS Населенный_пункт_9факт_адрес0")},
      {QStringLiteral("Улица (факт. адрес)"),
       QStringLiteral("(SELECT f_Value FROM CollectionValue WHERE f_Id = Clients.f_FactStreet) AS Улица_9факт_адрес0")},
      {QStringLiteral("Дом (факт. адрес)"), QStringLiteral("Clients.f_FactHouse AS Дом_9факт_адрес0")},
      {QStringLiteral("Корпус (факт. адрес)"), QStringLiteral("Clients.f_FactHousing AS Корпус_9факт_адрес0")},
      {QStringLiteral("Офис (факт. адрес)"), QStringLiteral("Clients.f_FactOffice AS Офис_9факт_адрес0")},
      {QStringLiteral("Полный адрес (факт. адрес)"), QStringLiteral("Clients.f_FactFullAddress AS Полный_адрес_9факт_адрес0")},
      {QStringLiteral("Дата последнего отношения"),
       QStringLiteral("(SELECT Max(f_date) FROM Relations WHERE f_client = Clients.f_internalId) AS Дата_последнего_отношения")},
  };
  return columns;
}

// Looked up by caption like ClientColumns, but as a separate list, since "Факс" and "E-Mail" occur
// in both. The ending _9контакт0 keeps the aliases of such columns apart when client and contact
// columns stand in one select list.
const QVector<TColumnDef>& ContactColumns() {
  static const QVector<TColumnDef> columns{
      {QStringLiteral("Должность"), QStringLiteral("(SELECT f_Value FROM CollectionValue WHERE f_Id = Contacts.f_Post) AS Должность")},
      {QStringLiteral("Скайп"), QStringLiteral("Contacts.f_Skype AS Скайп_9контакт0")},
      {QStringLiteral("Факс"), QStringLiteral("Contacts.f_Fax AS Факс_9контакт0")},
      {QStringLiteral("Рабочий телефон"), QStringLiteral("Contacts.f_WorkPhone AS Рабочий_телефон_9контакт0")},
      {QStringLiteral("Мобильный телефон"), QStringLiteral("Contacts.f_MobilePhone AS Мобильный_телефон_9контакт0")},
      {QStringLiteral("E-Mail"), QStringLiteral("Contacts.f_EMail AS E_Mail_9контакт0")},
      {QStringLiteral("Отчество"), QStringLiteral("Contacts.f_Patronymic AS Отчество")},
      {QStringLiteral("Имя"), QStringLiteral("Contacts.f_FirstName AS Имя")},
      {QStringLiteral("Фамилия"), QStringLiteral("Contacts.f_SecondName AS Фамилия")},
      {QStringLiteral("Фамилия И. О."), QStringLiteral("Contacts.f_FullName AS Фамилия_И_О")},
  };
  return columns;
}

// The code does not identify a row by itself: the actual and the legal address share codes, such
// as 6 for both cities. BuildSql groups by code, so conditions on f_FactCity and f_UrCity become
// alternatives to each other. Only the pair of code and field is unique.
const QVector<TConditionType>& ConditionTypes() {
  static const QVector<TConditionType> types{
      {QStringLiteral("Населенный пункт (факт. адрес)"), 6, QStringLiteral("f_FactCity")},
      {QStringLiteral("Район (факт. адрес)"), 8, QStringLiteral("f_FactArea")},
      {QStringLiteral("Область (факт. адрес)"), 7, QStringLiteral("f_FactRegion")},
      {QStringLiteral("Страна (факт. адрес)"), 4, QStringLiteral("f_FactCountry")},
      {QStringLiteral("Населенный пункт (юр. адрес)"), 6, QStringLiteral("f_UrCity")},
      {QStringLiteral("Район (юр. адрес)"), 8, QStringLiteral("f_UrArea")},
      {QStringLiteral("Область (юр. адрес)"), 7, QStringLiteral("f_UrRegion")},
      {QStringLiteral("Страна (юр. адрес)"), 4, QStringLiteral("f_UrCountry")},
      {QStringLiteral("Создан пользователем"), kUserCode, QStringLiteral("f_vladelec")},
      {QStringLiteral("Откуда узнали"), 15, QStringLiteral("f_HowKnow")},
      {QStringLiteral("Количество сотрудников"), 14, QStringLiteral("f_NumEmployee")},
      {QStringLiteral("Вид деятельности"), 1, QStringLiteral("f_Activity")},
      {QStringLiteral("Тип клиента"), 10, QStringLiteral("f_type")},
  };
  return types;
}

namespace {
struct TSaleState {
  const char* Caption;
  int Code;  // -1: any state
};
// A composition stores the position in this list, not the code, so reordering the rows or
// inserting one in the middle would change the meaning of saved compositions. "Все" has to stay
// first, because SaleStateCondition treats row 0 as no condition.
const TSaleState kSaleStates[] = {{"Все", -1},
                                  {"Заинтересованность", 2},
                                  {"Предзаказ", 9},
                                  {"Открыта", 0},
                                  {"Закрыта (оплата)", 1},
                                  {"Оплачено без отгрузки", 4},
                                  {"Оплачено частично без отгрузки", 5},
                                  {"Оплачено с отгрузкой", 6},
                                  {"Оплачено частично с отгрузкой", 7},
                                  {"Отгружено без оплаты", 8}};
constexpr int kSaleStateCount = int(std::size(kSaleStates));

bool knownColumn(const QString& caption, const QVector<TColumnDef>& columns) {
  return std::any_of(columns.begin(), columns.end(), [&](const TColumnDef& c) { return c.Caption == caption; });
}
// An unknown caption gives an empty text, which would leave a gap between two commas in the select
// list. Callers therefore need captions that knownColumn accepts.
QString expressionOf(const QString& caption, const QVector<TColumnDef>& columns) {
  for (const TColumnDef& c : columns)
    if (c.Caption == caption) return c.Expression;
  return {};
}
// Both parts must match one row, because the field name goes into the SQL as it is and the code
// decides the group and how the value is written.
bool knownCondition(int code, const QString& field) {
  const auto& types = ConditionTypes();
  return std::any_of(types.begin(), types.end(), [&](const TConditionType& t) { return t.Code == code && t.Field == field; });
}

// The value of an extra parameter of the row the owner column names.
QString paramValue(int typeId, const QString& owner) {
  // OtherList links an owner to a CollectionValue entry, and the outer SELECT turns that entry's
  // id into its text. The owner's id is in f_Client for sales as well, so the same query serves
  // both with owner set to Clients.f_internalId or Sales.f_id.
  return QStringLiteral("(SELECT (SELECT CollectionValue.f_Value FROM CollectionValue WHERE CollectionValue.f_Id = "
                        "OtherList.f_Value)  FROM OtherList WHERE OtherList.f_Type = %1 AND OtherList.f_Client = %2)")
      .arg(typeId)
      .arg(owner);
}

// One finished condition with the key of its group; equal keys are joined by OR, different ones by
// AND.
struct TConditionRow {
  QString Key;
  QString Expression;
};
}  // namespace

QStringList SaleStates() {
  QStringList s;
  for (const TSaleState& st : kSaleStates) s << QString::fromUtf8(st.Caption);
  return s;
}

// Turns a list position into a condition on the sale: row 3, "Открыта", gives " and f_CloseState =
// 0". Row 0 and rows outside the list give an empty text, so the -1 never reaches the SQL. The
// leading "and" means it can only follow another condition.
QString SaleStateCondition(int row) {
  if (row <= 0 || row >= kSaleStateCount) return {};
  return QStringLiteral(" and f_CloseState = ") + QString::number(kSaleStates[row].Code);
}

// The parameter's own name is free text, so the column gets an alias such as P17, and BuildSql
// records in Captions which name belongs to it.
QString ParamAlias(int typeId) { return QStringLiteral("P") + QString::number(typeId); }

QString ParamColumnExpression(int typeId) {
  return QStringLiteral(" (SELECT (SELECT f_Value FROM CollectionValue WHERE CollectionValue.f_Id = OtherList.f_Value) from "
                        "OtherList where OtherList.f_Client = Clients.f_InternalId and OtherList.f_Type = %1) as ")
             .arg(typeId) +
         ParamAlias(typeId);
}

// Doubling the quotes keeps the text inside one SQL string: O'Neil becomes 'O''Neil'. Free text
// from conditions and parameters must pass through here, as BuildSql binds no values.
QString Literal(const QString& text) {
  QString t = text;
  t.replace(QLatin1Char('\''), QStringLiteral("''"));
  return QLatin1Char('\'') + t + QLatin1Char('\'');
}

// Writes the select list and FROM, then joins the WHERE parts by AND: period mark, access, contact
// link, grouped conditions and products. The access text gets no brackets of its own, so one with
// a bare OR has to bring them. The statement can run only after the mark has been replaced, as
// ResultSql does.
TFreeStatement BuildSql(const TFreeComposition& c, const QString& access) {
  TFreeStatement out;
  // The conditions, kept sorted by their group key: extra parameters by
  // type ("t"), client fields by list number ("l").
  QList<TConditionRow> rows;
  for (const TFreeCondition& f : c.Conditions) {
    // A user condition compares a login, so it is quoted; the others compare an id. Going through
    // a number lets nothing but digits and a sign into the SQL, and text that is not a number
    // becomes 0.
    const QString value = f.Code == kUserCode ? Literal(f.Value) : QString::number(f.Value.toLongLong());
    rows << TConditionRow{QStringLiteral("l") + QString::number(f.Code), f.Field + QStringLiteral(" = ") + value};
  }
  for (const TFreeParamValue& p : c.Params) {
    // A parameter without text sets no condition, rather than asking for an empty value.
    if (p.Text.isEmpty()) continue;
    const QString key = QStringLiteral("t") + QString::number(p.TypeId);
    // A client parameter is compared directly. A sale parameter holds when at least one of the
    // client's sales has the value, hence the count above 0.
    if (!p.Sale)
      rows << TConditionRow{key, QStringLiteral(" ") + paramValue(p.TypeId, QStringLiteral("Clients.f_internalId")) +
                                     QStringLiteral("=") + Literal(p.Text) + QStringLiteral(" ")};
    else
      rows << TConditionRow{key, QStringLiteral(" (SELECT COUNT(Sales.f_id) FROM Sales WHERE ") +
                                     paramValue(p.TypeId, QStringLiteral("Sales.f_id")) + QStringLiteral("=") +
                                     Literal(p.Text) + QStringLiteral(" AND Sales.f_Client=Clients.f_internalId)>0 ")};
  }
  // Sorting only has to bring equal keys together, so it does not matter that "l10" comes before
  // "l4" as text. The stable sort keeps the given order within a group.
  std::stable_sort(rows.begin(), rows.end(), [](const TConditionRow& a, const TConditionRow& b) { return a.Key < b.Key; });

  // Report mode puts the client's number first, ahead of the chosen columns. Filter mode selects
  // whole rows and adds the date of the latest relation as f_relDate.
  QString sql = c.ReportMode ? QStringLiteral("SELECT f_internalId, ")
                             : QStringLiteral("SELECT *, (SELECT Max(f_date) FROM Relations WHERE f_client = "
                                              "Clients.f_internalId) AS f_relDate, ");
  QStringList columns;
  for (const TFreeColumn& col : c.Columns) {
    // A type id above 0 marks an extra parameter; any other column is looked up by its caption.
    if (col.TypeId > 0) {
      columns << ParamColumnExpression(col.TypeId);
      out.Captions.insert(ParamAlias(col.TypeId), col.Name);
    } else {
      columns << expressionOf(col.Name, ClientColumns());
    }
  }
  sql += columns.isEmpty() ? QStringLiteral(" f_name AS Наименование") : columns.join(QStringLiteral(", "));
  // Both tables stand in FROM and are linked in WHERE below, so a client appears once for each of
  // its contacts, and one without contacts drops out.
  if (c.WithContacts) {
    QStringList contacts;
    for (const QString& name : c.ContactColumns) contacts << expressionOf(name, ContactColumns());
    sql += QStringLiteral(", ") +
           (contacts.isEmpty() ? QStringLiteral("f_FullName AS Фамилия_И_О") : contacts.join(QStringLiteral(", "))) +
           QStringLiteral(" FROM Clients, Contacts ");
  } else {
    sql += QStringLiteral(" FROM Clients ");
  }
  // The brackets around date_place stay when ResultSql replaces the mark, so they enclose the
  // whole period condition.
  sql += QStringLiteral(" WHERE  ") + QStringLiteral("(date_place) AND ") + access;
  if (c.WithContacts) sql += QStringLiteral(" AND Contacts.f_Client = Clients.f_InternalId ");
  if (!rows.isEmpty()) {
    QString w = QStringLiteral(" ( ");
    for (int i = 0; i < rows.size(); ++i) {
      // Relies on the sorting above: a change of key closes one bracket and opens the next.
      // Conditions with codes 6, 1, 6 are sorted to 1, 6, 6 and give ( f_Activity = 3 ) AND (
      // f_FactCity = 12 OR f_UrCity = 15 ).
      if (i > 0) w += rows[i].Key == rows[i - 1].Key ? QStringLiteral(" OR ") : QStringLiteral(" ) AND ( ");
      w += QStringLiteral(" ") + rows[i].Expression + QStringLiteral(" ");
    }
    w += QStringLiteral(" )");
    sql += QStringLiteral(" AND ") + w;
  }
  if (!c.Products.isEmpty()) {
    // The sale state narrows the product search only; without products it adds nothing to the
    // statement.
    const QString state = SaleStateCondition(c.SaleState);
    QStringList items;
    if (!c.AllProducts) {
      for (qint64 id : c.Products) items << QStringLiteral(" f_Product = ") + QString::number(id);
      // Any one of the products is enough. The state stands outside the inner bracket, so it
      // applies to the sale that holds the product.
      sql += QStringLiteral(" AND f_InternalId IN ( SELECT f_Client FROM Sales WHERE f_id IN (SELECT f_Sale FROM SaleProducts WHERE ") +
             items.join(QStringLiteral(" OR ")) + QStringLiteral(") ") + state + QStringLiteral(")");
    } else {
      for (qint64 id : c.Products)
        items << QStringLiteral(" f_id IN (SELECT f_Sale FROM SaleProducts WHERE f_Product = ") + QString::number(id) +
                     QStringLiteral(")");
      // Each product adds a test on the same f_id, so a single sale must contain them all;
      // products spread over several sales of a client do not count.
      sql += QStringLiteral(" AND f_InternalId IN ( SELECT f_Client FROM Sales WHERE ") + items.join(QStringLiteral(" AND ")) +
             state + QStringLiteral(")");
    }
  }
  out.Sql = sql;
  return out;
}

QString PeriodCondition(const QDate& from, const QDate& to) {
  // A missing date is replaced by a very distant one, which leaves that side open while the
  // statement keeps its shape: without from the text is 01/01/0100. A client whose f_CreateDate is
  // NULL fails both comparisons and drops out even then.
  const QString f = (from.isValid() ? from : QDate(100, 1, 1)).toString(QStringLiteral("dd/MM/yyyy"));
  const QString t = (to.isValid() ? to : QDate(9999, 12, 31)).toString(QStringLiteral("dd/MM/yyyy"));
  return QStringLiteral("f_CreateDate >= DateValue('") + f + QStringLiteral("') AND f_CreateDate <= DateValue('") + t +
         QStringLiteral("') ");
}

// Takes the access condition from the session, so the result covers only clients that condition
// admits.
TFreeStatement ResultSql(const TFreeComposition& c, const TSession& s, const QDate& from, const QDate& to) {
  TFreeStatement st = BuildSql(c, ClientVisibility::ClientAccessCondition(s));
  st.Sql.replace(QStringLiteral("date_place"), PeriodCondition(from, to));
  return st;
}

// The ids are values of Clients.f_InternalId, the column a report selects first.
QString SalesStatement(const QList<qint64>& clients) {
  QStringList ids;
  for (qint64 id : clients) ids << QString::number(id);
  // An empty list still needs something inside IN(). The number is far beyond the 64-bit range of
  // the ids, so it matches no client and the result has no rows.
  const QString list =
      ids.isEmpty() ? QStringLiteral("33333333333333333333333333333333333333333333333333333333333") : ids.join(QLatin1Char(','));
  // The paid sum is read again where the debt needs it: an alias of the
  // select list cannot be used inside it.
  return QStringLiteral(
             "SELECT *, CAST(f_SummToGrid AS REAL) as f_SummToGrid_cur,  (SELECT f_Login FROM Users WHERE f_id = f_user) AS "
             "f_user2,  (SELECT f_Name FROM CloseStates WHERE f_Index = f_CloseState) AS f_StatusName,  (SELECT f_CreateDate "
             "FROM Clients WHERE f_InternalId = f_Client) AS f_CreateDate,  (SELECT f_Name FROM Clients WHERE f_InternalId = "
             "f_Client) AS f_ClientName, (SELECT Sum(f_Summ) From Pays WHERE f_Sale=Sales.f_Id) AS f_PaySumm, (SELECT "
             "MAX(f_Date )From Pays WHERE f_Sale=Sales.f_Id) AS f_PayDate, (f_SummToGrid - (SELECT Sum(f_Summ) From Pays "
             "WHERE f_Sale=Sales.f_Id)) AS f_Dolg  FROM Sales WHERE  f_Client IN(") +
         list + QStringLiteral(")");
}

}  // namespace FreeReport

// ---------------------------------------------------------------- stored form

namespace {
// FromJson accepts this value alone; raising it makes every composition saved before unreadable
// unless FromJson learns to read the older form.
constexpr int kFormat = 1;
}

QString TFreeComposition::ToJson() const {
  QJsonObject o;
  o.insert(QStringLiteral("format"), kFormat);
  o.insert(QStringLiteral("mode"), ReportMode ? QStringLiteral("report") : QStringLiteral("filter"));
  QJsonArray cols;
  for (const TFreeColumn& c : Columns) {
    QJsonObject col{{QStringLiteral("name"), c.Name}};
    // The presence of "type" tells FromJson that the name is a parameter's free text and not a
    // caption from ClientColumns.
    if (c.TypeId > 0) col.insert(QStringLiteral("type"), c.TypeId);
    cols.append(col);
  }
  o.insert(QStringLiteral("columns"), cols);
  o.insert(QStringLiteral("contacts"), WithContacts);
  o.insert(QStringLiteral("contactColumns"), QJsonArray::fromStringList(ContactColumns));
  QJsonArray conds;
  for (const TFreeCondition& c : Conditions) {
    QJsonObject cond{{QStringLiteral("kind"), QStringLiteral("field")},
                     {QStringLiteral("code"), c.Code},
                     {QStringLiteral("field"), c.Field}};
    // The two kinds of value have keys of their own, so FromJson can insist on text for a login
    // and on a positive number for an id. Text that is no number is written as 0, which FromJson
    // refuses.
    if (c.Code == FreeReport::kUserCode) cond.insert(QStringLiteral("login"), c.Value);
    else cond.insert(QStringLiteral("value"), c.Value.toLongLong());
    conds.append(cond);
  }
  o.insert(QStringLiteral("conditions"), conds);
  QJsonArray params;
  for (const TFreeParamValue& p : Params)
    params.append(QJsonObject{{QStringLiteral("owner"), p.Sale ? QStringLiteral("sale") : QStringLiteral("client")},
                              {QStringLiteral("type"), p.TypeId},
                              {QStringLiteral("text"), p.Text}});
  o.insert(QStringLiteral("params"), params);
  QJsonArray products;
  for (qint64 id : Products) products.append(id);
  o.insert(QStringLiteral("products"), products);
  o.insert(QStringLiteral("allProducts"), AllProducts);
  o.insert(QStringLiteral("saleState"), SaleState);
  return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

// Rebuilds a composition or gives nothing at all: one unknown caption, field or bad number rejects
// the whole text, so no report runs with part of its conditions lost. Absent lists are taken as
// empty.
std::optional<TFreeComposition> TFreeComposition::FromJson(const QString& text) {
  QJsonParseError error;
  const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
  if (error.error != QJsonParseError::NoError || !doc.isObject()) return std::nullopt;
  const QJsonObject o = doc.object();
  // An absent format reads as 0 and is refused as well.
  if (o.value(QStringLiteral("format")).toInt() != kFormat) return std::nullopt;
  // Accepts whole numbers from 1 up: 3 passes, while 0, 2.5 and the text "3" fail. Values are read
  // as doubles, which hold whole numbers exactly up to 2^53.
  const auto positive = [](const QJsonValue& v) { return v.isDouble() && v.toDouble() >= 1 && v.toDouble() == qint64(v.toDouble()); };
  TFreeComposition c;
  const QString mode = o.value(QStringLiteral("mode")).toString();
  if (mode != QLatin1String("report") && mode != QLatin1String("filter")) return std::nullopt;
  c.ReportMode = mode == QLatin1String("report");
  for (const QJsonValue& v : o.value(QStringLiteral("columns")).toArray()) {
    const QJsonObject col = v.toObject();
    TFreeColumn fc;
    fc.Name = col.value(QStringLiteral("name")).toString();
    // A parameter's name may be any text, since it ends up in Captions and not in the SQL. A name
    // without a type must be a known caption, or expressionOf would find no expression for it.
    if (col.contains(QStringLiteral("type"))) {
      if (!positive(col.value(QStringLiteral("type")))) return std::nullopt;
      fc.TypeId = col.value(QStringLiteral("type")).toInt();
    } else if (!FreeReport::knownColumn(fc.Name, FreeReport::ClientColumns())) {
      return std::nullopt;
    }
    c.Columns << fc;
  }
  c.WithContacts = o.value(QStringLiteral("contacts")).toBool();
  for (const QJsonValue& v : o.value(QStringLiteral("contactColumns")).toArray()) {
    if (!FreeReport::knownColumn(v.toString(), FreeReport::ContactColumns())) return std::nullopt;
    c.ContactColumns << v.toString();
  }
  for (const QJsonValue& v : o.value(QStringLiteral("conditions")).toArray()) {
    const QJsonObject cond = v.toObject();
    TFreeCondition fc;
    fc.Code = cond.value(QStringLiteral("code")).toInt();
    fc.Field = cond.value(QStringLiteral("field")).toString();
    if (cond.value(QStringLiteral("kind")).toString() != QLatin1String("field") || !FreeReport::knownCondition(fc.Code, fc.Field))
      return std::nullopt;
    if (fc.Code == FreeReport::kUserCode) {
      // Without this test an absent login would read as empty text and turn into a search for a
      // client without an owner's name.
      if (!cond.value(QStringLiteral("login")).isString()) return std::nullopt;
      fc.Value = cond.value(QStringLiteral("login")).toString();
    } else {
      if (!positive(cond.value(QStringLiteral("value")))) return std::nullopt;
      fc.Value = QString::number(qint64(cond.value(QStringLiteral("value")).toDouble()));
    }
    c.Conditions << fc;
  }
  for (const QJsonValue& v : o.value(QStringLiteral("params")).toArray()) {
    const QJsonObject p = v.toObject();
    const QString owner = p.value(QStringLiteral("owner")).toString();
    // The type must be a positive number, as it becomes part of the SQL and of the group key. The
    // text needs no test: BuildSql skips it when empty and quotes it otherwise.
    if ((owner != QLatin1String("client") && owner != QLatin1String("sale")) || !positive(p.value(QStringLiteral("type"))))
      return std::nullopt;
    c.Params << TFreeParamValue{owner == QLatin1String("sale"), p.value(QStringLiteral("type")).toInt(),
                                p.value(QStringLiteral("text")).toString()};
  }
  for (const QJsonValue& v : o.value(QStringLiteral("products")).toArray()) {
    if (!positive(v)) return std::nullopt;
    c.Products << qint64(v.toDouble());
  }
  // When the key is absent, all products are required in one sale; an absent saleState below means
  // row 0, any state.
  c.AllProducts = o.value(QStringLiteral("allProducts")).toBool(true);
  c.SaleState = o.value(QStringLiteral("saleState")).toInt();
  // The upper limit follows the list of states, so positions 0 to 9 are accepted at present.
  if (c.SaleState < 0 || c.SaleState >= FreeReport::SaleStates().size()) return std::nullopt;
  return c;
}

// ---------------------------------------------------------------- saved compositions

namespace SavedReports {

// The column f_sql holds the JSON of the composition, not a statement; the SQL is built anew from
// it. The new id has to be read on the same connection before another insert.
qint64 Add(TConnection& db, const QString& name, const QString& comment, const TFreeComposition& c) {
  db.Exec(QStringLiteral("INSERT INTO SavedReports (f_name, f_comment, f_sql) VALUES (@0, @1, @2)"), {name, comment, c.ToJson()});
  return db.LastInsertId();
}

// Leaves f_sql alone, so the composition itself stays as it was saved.
void Rename(TConnection& db, qint64 id, const QString& name, const QString& comment) {
  db.Exec(QStringLiteral("UPDATE SavedReports SET f_name = @0, f_comment = @1 WHERE f_Id = @2"), {name, comment, id});
}

void Remove(TConnection& db, qint64 id) { db.Exec(QStringLiteral("DELETE FROM SavedReports WHERE f_Id = @0"), {id}); }

// An empty text or one that FromJson refuses gives no composition, so the caller has to test the
// result before using it.
std::optional<TFreeComposition> Load(TConnection& db, qint64 id) {
  return TFreeComposition::FromJson(db.Scalar(QStringLiteral("SELECT f_sql FROM SavedReports WHERE f_Id = @0"), {id}).toString());
}

}  // namespace SavedReports
