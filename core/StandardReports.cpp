/*
 * Puts together the SQL, titles and chart settings of the standard reports and turns query results
 * into chart points. Build picks a builder by category, and the builder picks its statements by
 * the report's position in ReportNames. Most statements join a period condition that ends in " AND
 * " with the user's visibility condition, so the order of the pieces matters. DayPoints,
 * MonthPoints, MonthlySeries and PieSlices run such chart statements and rely on their column
 * names or order. Geography reports are counted while they are built, into a temporary table their
 * statement reads later. Funnel and Statistics query at once.
 */
#include "StandardReports.h"

#include <QMap>
#include <cmath>
#include <algorithm>
#include <functional>
#include <map>
#include <tuple>
#include <vector>

#include <sqlite3.h>

#include "ClientRegistry.h"
#include "DecimalRound.h"
#include "SaleStore.h"
#include "SqlDialect.h"
#include "TConnection.h"
#include "TDataSet.h"
#include "TSession.h"
#include "TUtility.h"

namespace StandardReports {

namespace {

// The day zero of OLE dates, treated here as "no date": DayPoints skips it, and EarliestDate
// answers with it when a table holds no date.
const QDate kZeroDate(1899, 12, 30);
// The lower bounds used when just the end of a period is given. Creation dates of clients reach
// back to the year 1000, the dates of sales, payments and relations to 1900.
const QDate kClientsFrom(1000, 1, 1);
const QDate kOthersFrom(1900, 1, 1);
const QDate kDefaultTo(2100, 1, 1);

QString S(const char* text) { return QString::fromUtf8(text); }

// Day first: 5 March 2024 becomes 05/03/2024, the form that between puts inside DateValue.
QString dateArg(const QDate& d) { return d.toString(QStringLiteral("dd/MM/yyyy")); }

// "(field >= A AND field up to the end of day B)": the last day is included
// whole, also for values that carry a time of day.
QString between(const QString& field, const QDate& a, const QDate& b) {
  // The upper bound is the following day, exclusive: b = 31.03.2024 gives "< 01/04/2024", so a
  // sale of 31 March at 18:00 is inside. After 31.12.9999 the next year has five digits and no
  // longer fits the date text, so the test falls back to "<=" with b itself. Statistics takes that
  // branch when it gets no end date.
  const QDate next = b.addDays(1);
  const QString upper = next.isValid() && next.year() <= 9999
                            ? field + QStringLiteral(" < DateValue('") + dateArg(next) + QStringLiteral("')")
                            : field + QStringLiteral(" <= DateValue('") + dateArg(b) + QStringLiteral("')");
  return QStringLiteral("(") + field + QStringLiteral(" >= DateValue('") + dateArg(a) + QStringLiteral("') AND ") +
         upper + QStringLiteral(")");
}

// The period condition of a report, ending in " AND "; empty when both
// edits are empty, unless always.
QString periodCondition(const QString& field, const TPeriod& p, const QDate& defaultFrom, bool always = false) {
  // With both edits empty there is no date test at all, so rows whose date is NULL stay in the
  // report. Once a bound is set, or always is true, the missing bound is filled in and a NULL date
  // fails the comparison. With just A = 05.03.2024 the period runs from that day through
  // 01.01.2100.
  if (p.BothEmpty() && !always) return {};
  // The trailing AND obliges the caller to append one more condition, or the statement does not
  // parse. The builders append the visibility condition or another test there.
  return between(field, p.A.isValid() ? p.A : defaultFrom, p.B.isValid() ? p.B : kDefaultTo) +
         QStringLiteral(" AND ");
}

// Names just the bounds the user gave: with B = 31.03.2024 alone the text is " по 31.03.2024", and
// the filled-in default dates do not appear in a title.
QString periodSuffix(const TPeriod& p) {
  QString text;
  if (p.A.isValid()) text += S(" за период с ") + p.A.toString(QStringLiteral("dd.MM.yyyy"));
  if (p.B.isValid()) text += S(" по ") + p.B.toString(QStringLiteral("dd.MM.yyyy"));
  return text;
}

QString statusTitle(const char* state) {
  return S("Список продаж со статусом \"") + S(state) + S("\".");
}

QString productTitle(const char* state) {
  return S("Cписок продаж со статусом \"") + S(state) + S("\", сгруппированных по товару (услуге).");
}

// The sale extra-parameter columns: one select item per sale parameter type,
// each followed by ", ", under a generated alias with the type's name as caption.
QString saleParamItems(TConnection& db, QHash<QString, QString>& captions) {
  // The types come in the order of their numbers, so the parameter columns keep their places from
  // one report to the next. Without any such type the result is empty, and the select list still
  // parses because the caller puts f_Client after it.
  TDataSet q(&db);
  q.SQL = QStringLiteral("SELECT f_Id, f_TypeName, f_ValueType FROM OtherTypes WHERE f_TypeTip = @0 ORDER BY f_Id");
  q.Params = {QStringLiteral("2")};
  q.Open();
  QString items;
  for (q.First(); !q.Eof(); q.Next()) {
    // Just the number of the type enters the statement. Its name, which may hold quotes or blanks,
    // goes into captions under the alias: type 7 named "Цвет" gives the column P7 and the caption
    // "Цвет".
    const QString id = QString::number(q.Value(QStringLiteral("f_Id")).toLongLong());
    const QString kind = q.Value(QStringLiteral("f_ValueType")).toString();
    QString value;
    // The stored values are converted by the kind of the type. A Date text that is no date becomes
    // NULL instead of failing, and a Float without a value counts as 0 and is rounded to four
    // places. Other kinds show the text as stored.
    if (kind.compare(QStringLiteral("Date"), Qt::CaseInsensitive) == 0)
      value = QStringLiteral("IIF(NOT isDate(f_Value), null, CDate(f_Value))");
    else if (kind.compare(QStringLiteral("Float"), Qt::CaseInsensitive) == 0)
      value = QStringLiteral("round(CAST(IIF(f_Value IS NULL, 0, f_Value) AS REAL), 4)");
    else
      value = QStringLiteral("f_Value");
    const QString alias = QStringLiteral("P") + id;
    // Two nested scalar selects: the outer one finds the parameter row of this sale in OtherList,
    // the inner one the value it points to in CollectionValue. OtherList.f_Client is compared with
    // the number of the sale here, not of a client. A sale without the parameter gets NULL and
    // stays in the list, which a join would not ensure.
    items += QStringLiteral(" (SELECT (SELECT ") + value +
             QStringLiteral(" FROM CollectionValue WHERE f_Id = OtherList.f_Value) FROM OtherList WHERE f_Type = ") + id +
             QStringLiteral(" AND f_Client = Sales.f_id) AS ") + alias + QStringLiteral(", ");
    captions.insert(alias, q.Value(QStringLiteral("f_TypeName")).toString());
  }
  return items;
}

// The period limits f_CreateDate. Kinds 0 and 2 are plain lists, kind 1 gives a table and a chart
// by day, and kind 3 a chart by month without a table. An unknown kind returns an empty report.
TReport clientReport(const TSession& s, int kind, const TPeriod& period) {
  TReport r;
  const QString P = periodCondition(QStringLiteral("f_CreateDate"), period, kClientsFrom);
  const QString V = ClientVisibility::ClientAccessCondition(s);
  const QString listTitle = S("Общий список клиентов.");
  switch (kind) {
    case 0:
      r.Title = listTitle;
      // f_internalId is selected as the row's key, and IsHiddenKey names it as a column not to be
      // shown. The type and activity are looked up by scalar selects, so a client without them is
      // still listed.
      r.TableSql = S("SELECT f_internalId,  f_INN as ИНН,  f_Name AS Наименование, f_Phone AS Телефон, f_Web AS "
                     "Веб_сайт, f_EMail AS E_Mail,  f_CreateDate AS Дата_создания,  (SELECT f_Value FROM "
                     "CollectionValue WHERE f_Id = f_Type) AS Тип,  (SELECT f_Value FROM CollectionValue WHERE f_Id = "
                     "f_Activity) AS Деятельность  FROM Clients  WHERE ") + P + V;
      break;
    case 1:
      r.Title = listTitle;
      r.TableSql = S("SELECT  f_CreateDate AS Дата, Count(f_Id) AS Количество_клиентов FROM Clients  WHERE ") + P + V +
                   S(" GROUP BY f_CreateDate");
      r.Chart = TChart::Day;
      // DayPoints finds its columns by the names f_D and f_Y, so these aliases must stay. The
      // order by date matters too, because the points are taken over in row order.
      r.ChartSql = S("SELECT  Count(f_Id) AS f_Y, f_CreateDate AS f_D  FROM Clients  WHERE ") + P + V +
                   S(" GROUP BY f_CreateDate ORDER BY f_CreateDate");
      r.ChartTitle = S("График группировки клиентов по датам") + periodSuffix(period);
      r.ChartButtons = true;
      r.GridFollowsBox = false;
      break;
    case 2:
      r.Title = S("Общий список клиентов с адресной информацией.");
      r.TableSql =
          S("SELECT f_internalId,  f_INN as ИНН,  (SELECT f_Value FROM CollectionValue WHERE f_Id = f_UrCountry) AS "
            "Страна,  (SELECT f_Value FROM CollectionValue WHERE f_Id = f_UrRegion) AS "
            "Область_9республика8_округ8_край0,  (SELECT f_Value FROM CollectionValue WHERE f_Id = f_UrArea) AS Район,  "
            "(SELECT f_Value FROM CollectionValue WHERE f_Id = f_UrCity) AS Населеный_пункт,  f_Name AS Наименование, "
            "f_Phone AS Телефон, f_Web AS Веб_сайт, f_EMail AS E_Mail,  f_CreateDate AS Дата_создания,  (SELECT f_Value "
            "FROM CollectionValue WHERE f_Id = f_Type) AS Тип,  (SELECT f_Value FROM CollectionValue WHERE f_Id = "
            "f_Activity) AS Деятельность  FROM Clients  WHERE ") + P + V;
      break;
    case 3:
      r.Chart = TChart::Month;
      // One row per stored creation date, not per month: MonthPoints adds the rows up into months
      // and fills the gaps. It needs the column names f_Date and f_Count.
      r.ChartSql = S("SELECT  Count(f_Id) AS f_Count, f_CreateDate AS f_Date  FROM Clients  WHERE ") + P + V +
                   S(" GROUP BY f_CreateDate ORDER BY f_CreateDate");
      r.Unit = S("клиент(ов)");
      r.ChartTitle = S("График группировки клиентов по месяцам") + periodSuffix(period);
      r.ChartButtons = true;
      break;
    default:
      break;
  }
  return r;
}

// Kinds 0 to 9 are lists that differ in their columns and state condition and come from one table.
// Kinds 10 to 15 are statistics with statements of their own. The kind is the position of the
// report in ReportNames, so a new report has to be placed alike in both and in ReportDescriptions.
TReport salesReport(TConnection& db, const TSession& s, int kind, const TPeriod& period) {
  TReport r;
  const QString P = periodCondition(QStringLiteral("f_Date"), period, kOthersFrom);
  const QString V = ClientVisibility::ClientAccessConditionOn(s, QStringLiteral("Sales"));
  // Each head ends in a comma, since the extra-parameter columns and then f_Client follow it. h1
  // shows status and result, h2 the status alone, h3 adds the sale's number, and h4 takes the
  // status text stored with the sale instead of looking it up.
  const QString h1 = S("SELECT  (SELECT f_Name FROM Clients WHERE f_InternalId = f_Client) AS Наименование_клиента,   "
                       "f_Date AS Дата, f_Summ AS Сумма,  (SELECT f_Name FROM CloseStates WHERE f_Index = "
                       "f_CloseState) AS Статус,  (SELECT f_Name FROM SaleResult WHERE f_Index = f_CloseResult) AS "
                       "Результат, ");
  const QString h2 = S("SELECT  (SELECT f_Name FROM Clients WHERE f_InternalId = f_Client) AS Наименование_клиента,   "
                       "f_Date AS Дата, f_Summ AS Сумма,  (SELECT f_Name FROM CloseStates WHERE f_Index = "
                       "f_CloseState) AS Статус, ");
  const QString h3 = S("SELECT  (SELECT f_Name FROM Clients WHERE f_InternalId = f_Client) AS Наименование_клиента,  "
                       "f_Number AS Номер_продажи, f_Date AS Дата, f_Summ AS Сумма,  (SELECT f_Name FROM CloseStates "
                       "WHERE f_Index = f_CloseState) AS Статус, ");
  const QString h4 = S("SELECT  (SELECT f_Name FROM Clients WHERE f_InternalId = f_Client) AS Наименование_клиента,   "
                       "f_Date AS Дата, f_Summ AS Сумма,  f_StatusText AS Статус, ");
  struct TList {
    const QString* head;
    const char* where;
    const char* title;
  };
  // Indexed directly by kind, so the order of the rows is part of the logic. Each condition ends
  // in WHERE or AND because the period and visibility conditions come right after it. A null title
  // marks the general list, which has a title without a status.
  const TList lists[] = {
      {&h1, " WHERE ", nullptr},
      {&h2, " WHERE (f_CloseState = 2) AND ", "Заинтересованность"},
      {&h2, " WHERE (f_CloseState = 9) AND ", "Предзаказ"},
      {&h3, " WHERE (f_CloseState = 0) AND ", "Открытые"},
      {&h1, " WHERE (f_CloseState = 1 AND f_CloseResult = 1) AND ", "Закрытые(оплата)"},
      {&h4, " WHERE f_CloseState = 4 AND ", "Оплачено без отгрузки"},
      {&h4, " WHERE f_CloseState = 5 AND ", "Оплачено частично без отгрузки"},
      {&h4, " WHERE f_CloseState = 6 AND ", "Оплачено с отгрузкой"},
      {&h4, " WHERE f_CloseState = 7 AND ", "Оплачено частично с отгрузкой"},
      {&h4, " WHERE f_CloseState = 8 AND ", "Отгружено без оплаты"},
  };
  if (kind >= 0 && kind <= 9) {
    const TList& l = lists[kind];
    r.Title = l.title ? statusTitle(l.title) : S("Общий список продаж.");
    // saleParamItems fills r.Captions while it returns the columns, so one call gives the select
    // items and the captions that belong to them. f_Client closes the list after the last comma
    // and is a key that IsHiddenKey recognises.
    r.TableSql = *l.head + saleParamItems(db, r.Captions) + QStringLiteral(" f_Client ") + QStringLiteral(" FROM Sales ") +
                 S(l.where) + P + V;
    return r;
  }
  // Needed because an empty period adds no date test: without it, the sales with no date would
  // form a group of their own that has no place on a time axis.
  const QString dated = QStringLiteral("(f_Date IS NOT NULL) AND ");
  const QString suffix = periodSuffix(period);
  switch (kind) {
    case 10:
      r.Title = S("Общий список продаж.");
      r.TableSql = S("SELECT  f_Date AS Дата, Count(f_Id) AS Количество_продаж  FROM Sales  WHERE ") + dated + P + V +
                   S(" GROUP BY f_Date");
      r.Chart = TChart::Day;
      r.ChartSql = S("SELECT  f_Date AS f_D, Count(f_Id) AS f_Y  FROM Sales  WHERE ") + dated + P + V +
                   S(" GROUP BY f_Date ORDER BY f_Date");
      r.ChartTitle = S("Группировка продаж по датам") + suffix;
      r.ChartButtons = true;
      break;
    case 11:
      r.Chart = TChart::Month;
      r.ChartSql = S("SELECT  f_Date AS f_Date, Count(f_Id) AS f_Count  FROM Sales  WHERE ") + dated + P + V +
                   S(" GROUP BY f_Date ORDER BY f_Date");
      r.Unit = S("продаж(и)");
      r.ChartTitle = S("Группировка продаж по месяцам") + suffix;
      r.ChartButtons = true;
      break;
    case 12:
    case 13: {
      // Both kinds share everything but the measure: 12 counts sales, 13 adds up their amounts.
      // The measure is named f_Count in both cases, because readMonthRows looks for that name.
      const QString value = kind == 12 ? QStringLiteral("Count(f_Id)") : QStringLiteral("Sum(f_Summ)");
      const char* states[] = {"(f_CloseState = 1 AND f_CloseResult = 1) AND ", "(f_CloseState = 0) AND ",
                              "(f_CloseState = 2) AND "};
      // One statement per state, in the fixed order paid, open, interested. Whoever draws the
      // series can tell them apart just by this order, as the statements carry no name.
      for (const char* state : states)
        r.SeriesSql << QStringLiteral("SELECT  f_Date AS f_Date, ") + value +
                           QStringLiteral(" AS f_Count  FROM Sales  WHERE ") + S(state) + dated + P + V +
                           QStringLiteral(" GROUP BY f_Date ORDER BY f_Date");
      // The range is taken over the sales of all states in the period. MonthlySeries widens each
      // series to it, so a state without sales in the first or last months still gets points of
      // value 0 there.
      r.RangeSql = QStringLiteral("SELECT Min(f_Date) AS f_MinDate, Max(f_Date) AS f_MaxDate FROM Sales WHERE ") + P + V;
      r.Chart = TChart::MonthlyStates;
      r.ChartTitle = (kind == 12 ? S("Детализация количества продаж по месяцам")
                                 : S("Детализация сумм продаж по месяцам")) + suffix;
      r.ChartButtons = kind == 13;
      break;
    }
    case 14:
      // Payments are seen through their sale.
      r.SeriesSql << QStringLiteral("SELECT  f_Date AS f_Date, Sum(f_Summ) AS f_Count  FROM Pays  WHERE ") + P + dated +
                         QStringLiteral("f_Sale IN (SELECT f_Id FROM Sales WHERE ") + V +
                         QStringLiteral(") GROUP BY f_Date ORDER BY f_Date");
      // The range comes from the dates of sales, while the income series is dated by payment. A
      // payment made after the last sale is not cut off, because Buckets takes the wider of the
      // range and the rows' own months.
      r.RangeSql = QStringLiteral("SELECT Min(f_Date) AS f_MinDate, Max(f_Date) AS f_MaxDate FROM Sales WHERE ") + P + V;
      r.Chart = TChart::MonthlyIncome;
      r.ChartTitle = S("Ежемесячные доходы") + suffix;
      r.ChartButtons = true;
      break;
    case 15: {
      // With an empty period just the visibility condition follows "where". Otherwise the date
      // test is put before it, with the missing bound filled in.
      const QString where = period.BothEmpty()
                                ? QStringLiteral(" where ")
                                : QStringLiteral(" where ") +
                                      between(QStringLiteral("f_Date"), period.A.isValid() ? period.A : kOthersFrom,
                                              period.B.isValid() ? period.B : kDefaultTo) +
                                      QStringLiteral(" AND ");
      r.Title = S("Количество и суммы продаж по месяцам.");
      // Each sale counts with its amounts in kopecks; the sums are amounts.
      r.TableSql = S("select year(f_date) as Год, month(f_date) as Месяц, Count(f_id) as [Кол-во продаж], Sum(") +
                   SaleStore::TotalSql(S("sales")) +
                   S(")  as[Сумма продаж], Sum(Kopecks(f_payment)) as [Оплачено на сумму], Sum(Kopecks(f_dept)) as "
                     "[Долг за месяц] from sales ") +
                   where + V + S(" group by month(f_date), year(f_date)");
      // These names have to match the bracketed aliases of the statement letter for letter, as
      // they are the link between a column and its treatment as money.
      r.MoneyColumns = {S("Сумма продаж"), S("Оплачено на сумму"), S("Долг за месяц")};
      break;
    }
    default:
      break;
  }
  return r;
}

// The sales of the state are read in stored order, each with its lines, and
// each line finds its product by name through the products' name index. Left
// to choose, SQLite could start from the products and read every line of the
// state once per product, which grows with products times lines.
QString grouped(const QString& stateName, const QString& condition) {
  // stateName has to bring the bracket that closes the scalar select opened here, and condition
  // has to end in AND, since period and visibility follow. Lines are matched to products by name,
  // so a line whose name is not in the catalogue drops out of the sums.
  return S("SELECT  Products.f_Name AS Наименование, Sum(SaleProducts.f_TotalSummFloat) AS Общая_сумма, "
           "Sum(SaleProducts.f_SizeInt) AS Общее_количество,  (SELECT f_Name FROM ") + stateName +
         S(" AS Состояние_продажи  FROM Sales CROSS JOIN SaleProducts CROSS JOIN Products  WHERE (SaleProducts.f_Name = "
           "Products.f_Name AND Sales.f_Id = SaleProducts.f_Sale) AND ") + condition;
}

// Kinds 1 to 4 and 6 to 10 add up the sale lines per product for one state or result, kind 0 lists
// the catalogue and kind 5 lists the single lines. Dates and visibility are tested on the sale,
// since the lines belong to it.
TReport productReport(const TSession& s, int kind, const TPeriod& period) {
  TReport r;
  const QString P = periodCondition(QStringLiteral("Sales.f_Date"), period, kOthersFrom);
  const QString V = ClientVisibility::ClientAccessConditionOn(s, QStringLiteral("Sales"));
  const QString byState = QStringLiteral(" GROUP BY Products.f_Name, Products.f_Units, Sales.f_CloseState");
  const QString byResult = QStringLiteral(" GROUP BY Products.f_Name, Products.f_Units, Sales.f_CloseResult");
  // Builds the whole statement for one state number. For state 9 the condition reads
  // "Sales.f_CloseState = 9 AND ", then come the period, the visibility and the grouping. The
  // units are part of the grouping, so equal names with different units stay apart.
  auto G = [&](int state) {
    return grouped(QStringLiteral("CloseStates WHERE CloseStates.f_Index = Sales.f_CloseState)"),
                   QStringLiteral("Sales.f_CloseState = %1 AND ").arg(state)) + P + V + byState;
  };
  struct TStateReport {
    int state;
    const char* title;
  };
  // From report position to state number and title. Positions 0, 3 and 5 are absent because the
  // switch below handles them: 3 depends on the close result as well as the state, the other two
  // are not grouped by state.
  const QHash<int, TStateReport> states = {
      {1, {9, "Предзаказ"}},
      {2, {0, "Открыта"}},
      {4, {2, "Заинтересованность"}},
      {6, {4, "Оплачено без отгрузки"}},
      {7, {5, "Оплачено частично без отгрузки"}},
      {8, {6, "Оплачено с отгрузкой"}},
      {9, {7, "Оплачено частично с отгрузкой"}},
      {10, {8, "Отгружено без оплаты"}},
  };
  if (states.contains(kind)) {
    r.TableSql = G(states[kind].state);
    r.Title = productTitle(states[kind].title);
    return r;
  }
  switch (kind) {
    case 0:
      // The catalogue has no date and no owner, so neither the period nor the visibility condition
      // is applied here.
      r.TableSql = S("SELECT  Products.f_Name AS Наименование,  (SELECT f_Name FROM ProductTypes WHERE ProductTypes.f_Id = "
                     "Products.f_Group) AS Группа_товаров,  (SELECT f_Value FROM CollectionValue WHERE "
                     "CollectionValue.f_Id = Products.f_Units) AS Ед_измерения,  f_Price AS Цена_за_единицу,  f_Note "
                     "AS Описание  FROM Products");
      r.Title = S("Общий справочник товаров");
      break;
    case 3:
      // Paid sales need state 1 together with result 1, since state 1 alone also covers refusals.
      // The status column and the grouping therefore use the result instead of the state.
      r.TableSql = grouped(QStringLiteral("SaleResult WHERE SaleResult.f_Index = Sales.f_CloseResult)"),
                           QStringLiteral("(Sales.f_CloseResult = 1 AND Sales.f_CloseState = 1) AND ")) +
                   P + V + byResult;
      r.Title = productTitle("Оплата");
      break;
    case 5:
      // Unlike the grouped reports, this one joins a line to its product by number, so a renamed
      // product is still found and shown under its present name. Cost and margin use the product's
      // present cost price: 3 pieces sold for 300 in total at a cost of 80 give 240 and a
      // difference of 60.
      r.TableSql =
          S("SELECT  (SELECT f_Name FROM Clients WHERE Clients.f_InternalId=Sales.f_Client) as Наименование_клиента,  "
            "(SELECT f_Login FROM Users WHERE Users.f_Id=Sales.f_user) as Менеджер_пользователь,  Sales.f_Date as "
            "Дата_продажи,  Sales.f_DateShipment as Дата_отгрузки,  Products.f_Name as Наименование_товара,  "
            "SaleProducts.f_TypePrice as Тип_цены,  SaleProducts.f_SizeInt as Количество,  SaleProducts.f_Discount as "
            "Процент_скидки,  SaleProducts.f_SummDiscount as Сумма_скидки,  SaleProducts.f_PriceNoDiscount as Цена,  "
            "SaleProducts.f_PriceFloat as Цена_со_скидкой,  Products.f_PriceStart as Текущая_себестоимость,  "
            "SaleProducts.f_TotalSummNoDiscount as Сумма,  SaleProducts.f_TotalSumm as Сумма_со_скидкой,  "
            "(Products.f_PriceStart*SaleProducts.f_SizeInt) as Сумма_текущей_себестоимости,  (SaleProducts.f_TotalSumm "
            "- (Products.f_PriceStart*SaleProducts.f_SizeInt)) as Разница_с_себестоимостью,  Sales.f_StatusText as "
            "Статус  FROM Products, SaleProducts, Sales  WHERE (SaleProducts.f_Product = Products.f_Id AND Sales.f_Id = "
            "SaleProducts.f_Sale) AND ") + P + V;
      r.Title = S("Клиенты / товары (услуги) / менеджеры");
      break;
    default:
      break;
  }
  return r;
}

// The joined sale lines of a geography report counted per group in memory.
// SQLite's GROUP BY sorted every line (three million at a million clients,
// spilled to disk, the product names compared by the collation) to make some
// thousands of groups; here each line finds its group in a hash. The groups
// go to a temporary table that the report's statement reads in the order the
// grouping gave, each key compared as its column compares. Values equal under
// a column's collation are one group and keep the value of the group's first
// line, as the sorted grouping did. A key in a collation other than the
// binary one and the program's own, or a value that is neither a whole
// number, a text nor NULL, is left to SQLite: false, nothing written.
constexpr int kGeoKeys = 5;  // region, area, city, state, product name

// Identifies one group. A place or product name is held as the number of its class, so comparing
// keys needs no text comparison.
struct TGeoKey {
  qint64 Value[kGeoKeys] = {};  // a number, or the class of equal texts
  // The type keeps apart values that share a number: a NULL state and state 0 both have Value 0
  // and differ just here. In the report by region the area and city keep type 0 and are written as
  // NULL.
  quint8 Type[kGeoKeys] = {};   // SQLITE_NULL, SQLITE_INTEGER or SQLITE_TEXT (0: no such key)
  bool operator==(const TGeoKey& o) const {
    return std::equal(Value, Value + kGeoKeys, o.Value) && std::equal(Type, Type + kGeoKeys, o.Type);
  }
};
// Must cover the same members as operator==, or equal keys could land in different places of the
// hash and split a group.
size_t qHash(const TGeoKey& k, size_t seed = 0) {
  return qHashMulti(seed, k.Value[0], k.Value[1], k.Value[2], k.Value[3], k.Value[4],
                    QByteArrayView(reinterpret_cast<const char*>(k.Type), kGeoKeys));
}

struct TGeoGroup {
  qint64 Count = 0;
  // Indexes into TGeoTexts::Texts, one per key column. They are needed because the key holds just
  // a class, while the report shows a real spelling. The state's entry stays -1, as its number is
  // in the key itself.
  int First[kGeoKeys] = {-1, -1, -1, -1, -1};  // the first line's exact texts
};

// The texts met in one key column: each exact text once, and its class of
// texts equal under the column's collation.
struct TGeoTexts {
  // The flag is captured by value, so the comparison stays valid when the vector of these objects
  // grows and moves them.
  explicit TGeoTexts(bool noCase)
      : Classes([noCase](const QByteArray& a, const QByteArray& b) {
          return noCase ? SqlDialect::CompareNoCase(QString::fromUtf8(a), QString::fromUtf8(b)) < 0 : a < b;
        }) {}
  QHash<QByteArray, int> Exact;
  QVector<QByteArray> Texts;
  QVector<int> ClassOf;
  std::map<QByteArray, int, std::function<bool(const QByteArray&, const QByteArray&)>> Classes;

  // The exact text's index; its class in cls.
  int Find(const char* text, int size, qint64& cls) {
    // The lookup wraps the caller's bytes without copying them. SQLite's text buffer lasts until
    // the next step, so a copy is made below for a new text, and repeated texts cost no
    // allocation.
    const auto found = Exact.constFind(QByteArray::fromRawData(text, size));
    if (found != Exact.constEnd()) {
      cls = ClassOf[found.value()];
      return found.value();
    }
    const int index = int(Texts.size());
    Texts.append(QByteArray(text, size));
    Exact.insert(Texts.last(), index);
    // emplace adds a class just when no equal text is there, and otherwise returns the existing
    // one. Without regard to case, "Москва", "МОСКВА" and "Тверь" get the indexes 0, 1 and 2 but
    // the classes 0, 0 and 1. The number is the count of classes before the insertion, so classes
    // run without gaps.
    ClassOf.append(Classes.emplace(Texts.last(), int(Classes.size())).first->second);
    cls = ClassOf.last();
    return index;
  }
};

const QString kGeoGroups = QStringLiteral("temp.ReportGeographyGroups");

// The collation of a table's column ("BINARY" or "UNOCASE"), empty for any
// other or when the column is not found.
QString keyCollation(TConnection& db, const char* table, const char* column) {
  // The type is asked for but not used; the answer depends on the collation alone.
  const char* type = nullptr;
  const char* collation = nullptr;
  if (sqlite3_table_column_metadata(db.Handle(), "main", table, column, &type, &collation, nullptr, nullptr, nullptr) !=
          SQLITE_OK ||
      !collation)
    return {};
  // Put in upper case so that the comparison here and the one in groupGeography do not depend on
  // how the table was declared. An empty answer makes groupGeography give up before it reads a
  // row.
  const QString c = QString::fromUtf8(collation).toUpper();
  return c == QLatin1String("BINARY") || c == QLatin1String("UNOCASE") ? c : QString();
}

// Finalizes the statement on every way out of its scope. groupGeography needs this, as it returns
// in the middle of reading and can also leave by an exception.
struct TFinalizer {
  sqlite3_stmt* Stmt;
  ~TFinalizer() { sqlite3_finalize(Stmt); }
};

// A client of the report: his number and the exact texts of his places
// (-1: NULL).
struct TGeoClient {
  qint64 Number = 0;
  int Place[3] = {-1, -1, -1};
  // Just the number is compared, so a probe that has a number and no places finds its range of
  // clients.
  bool operator<(const TGeoClient& o) const { return Number < o.Number; }
};

// clients: the number and the places (1 or 3) of the clients of the report;
// lines: the client number, the state and the product name of every sale
// line. Each line is joined to its clients in memory: SQLite looked every
// sale up in an index it built over the clients, spilled to a temporary file.
bool groupGeography(TConnection& db, const QString& clientsSql, const QString& linesSql, int places) {
  // The order matches the key positions: 0 to 2 are the places, 3 the state, 4 the product name.
  // All five collations are checked even for the report by region, because the temporary table is
  // created with all five columns.
  const char* const columns[kGeoKeys][2] = {{"Clients", "f_UrRegion"},
                                            {"Clients", "f_UrArea"},
                                            {"Clients", "f_UrCity"},
                                            {"Sales", "f_CloseState"},
                                            {"SaleProducts", "f_Name"}};
  QString collations[kGeoKeys];
  std::vector<TGeoTexts> texts;
  for (int k = 0; k < kGeoKeys; ++k) {
    collations[k] = keyCollation(db, columns[k][0], columns[k][1]);
    if (collations[k].isEmpty()) return false;
    texts.emplace_back(collations[k] == QLatin1String("UNOCASE"));
  }

  // The clients, by number. Numbers that are not whole numbers are left to
  // SQLite; a client without a number has no sales in the report.
  std::vector<TGeoClient> clients;
  {
    TFinalizer read{db.Prepare(clientsSql)};
    int rc;
    while ((rc = sqlite3_step(read.Stmt)) == SQLITE_ROW) {
      const int numberType = sqlite3_column_type(read.Stmt, 0);
      // A client without a number cannot equal any sale's client, so leaving him out changes no
      // count. A number of another type ends the attempt instead, because this comparison of whole
      // numbers would not follow SQLite's rules for it.
      if (numberType == SQLITE_NULL) continue;
      if (numberType != SQLITE_INTEGER) return false;
      TGeoClient c;
      c.Number = sqlite3_column_int64(read.Stmt, 0);
      for (int p = 0; p < places; ++p) {
        // The places follow the number, so place p is column p + 1. The clients' statement has to
        // select them in the order region, area, city.
        const int type = sqlite3_column_type(read.Stmt, p + 1);
        if (type == SQLITE_NULL) continue;
        if (type != SQLITE_TEXT) return false;
        qint64 cls = 0;
        c.Place[p] = texts[size_t(p)].Find(reinterpret_cast<const char*>(sqlite3_column_text(read.Stmt, p + 1)),
                                           sqlite3_column_bytes(read.Stmt, p + 1), cls);
      }
      clients.push_back(c);
    }
    // The loop also ends on an error. Without this check an interrupted read would pass for a
    // complete but shorter list of clients.
    if (rc != SQLITE_DONE) db.Fail(clientsSql, rc);
  }
  // Binary search below needs the order. Rows often come sorted already, in which case the sort is
  // saved; the stable sort keeps clients with equal numbers in the order they were read, which
  // decides whose spelling a group shows.
  if (!std::is_sorted(clients.begin(), clients.end())) std::stable_sort(clients.begin(), clients.end());

  TFinalizer read{db.Prepare(linesSql)};
  QHash<TGeoKey, TGeoGroup> groups;
  // The lines of a sale come together: their clients are found once.
  TGeoClient number;
  auto from = clients.cend();
  auto to = clients.cend();
  bool found = false;
  int rc;
  while ((rc = sqlite3_step(read.Stmt)) == SQLITE_ROW) {
    // Only a whole number can equal a client's number.
    if (sqlite3_column_type(read.Stmt, 0) != SQLITE_INTEGER) continue;
    const qint64 client = sqlite3_column_int64(read.Stmt, 0);
    // The range of the last client is kept while the number repeats. The found flag is needed for
    // the first line: the probe starts with number 0, and a sale of client 0 would otherwise pass
    // for already looked up.
    if (!found || client != number.Number) {
      number.Number = client;
      std::tie(from, to) = std::equal_range(clients.cbegin(), clients.cend(), number);
      found = true;
    }
    // No client of the report has this number: he is outside the period, hidden from the user or
    // gone. The line is skipped as an inner join would skip it.
    if (from == to) continue;
    TGeoKey key;
    int exact[kGeoKeys] = {-1, -1, -1, -1, -1};
    const int stateType = sqlite3_column_type(read.Stmt, 1);
    // The type is stored before it is checked, and an unsuitable one leaves the function with
    // false two lines on. Nothing has been written by then, so the half-filled groups are simply
    // dropped.
    key.Type[3] = quint8(stateType);
    if (stateType == SQLITE_INTEGER) key.Value[3] = sqlite3_column_int64(read.Stmt, 1);
    else if (stateType != SQLITE_NULL) return false;
    const int nameType = sqlite3_column_type(read.Stmt, 2);
    key.Type[4] = quint8(nameType);
    if (nameType == SQLITE_TEXT)
      exact[4] = texts[4].Find(reinterpret_cast<const char*>(sqlite3_column_text(read.Stmt, 2)),
                               sqlite3_column_bytes(read.Stmt, 2), key.Value[4]);
    else if (nameType != SQLITE_NULL) return false;
    // Usually one pass. Should several clients share a number, the line counts once for each of
    // them, which is what the join in SQL gives.
    for (auto c = from; c != to; ++c) {
      for (int p = 0; p < places; ++p) {
        exact[p] = c->Place[p];
        key.Type[p] = quint8(exact[p] < 0 ? SQLITE_NULL : SQLITE_TEXT);
        // The client carries exact text indexes, the key needs classes. Two clients in "Москва"
        // and "МОСКВА" therefore reach the same key when the column ignores case.
        key.Value[p] = exact[p] < 0 ? 0 : texts[size_t(p)].ClassOf[exact[p]];
      }
      TGeoGroup& g = groups[key];
      // The count is 0 just for a group made by the line above, so the spellings of its first line
      // are kept and later ones are ignored.
      if (g.Count++ == 0) std::copy(exact, exact + kGeoKeys, g.First);
    }
  }
  if (rc != SQLITE_DONE) db.Fail(linesSql, rc);

  // From here on the function writes. Everything that can return false lies above, so a refusal
  // leaves no new table behind. The old table of an earlier report is dropped first, as its
  // columns may have been created with other collations.
  db.Exec(QStringLiteral("DROP TABLE IF EXISTS ") + kGeoGroups);
  db.Exec(QStringLiteral("CREATE TEMP TABLE ReportGeographyGroups (f_UrRegion COLLATE %1, f_UrArea COLLATE %2, "
                         "f_UrCity COLLATE %3, f_CloseState COLLATE %4, f_Name TEXT COLLATE %5, f_Count)")
              .arg(collations[0], collations[1], collations[2], collations[3], collations[4]));
  // Puts all inserts into one transaction, which avoids a commit per group. A savepoint also works
  // when the caller already has a transaction open.
  db.Exec(QStringLiteral("SAVEPOINT ReportGeographyGroups"));
  try {
    const QString insert = QStringLiteral("INSERT INTO ") + kGeoGroups +
                           QStringLiteral(" (f_UrRegion, f_UrArea, f_UrCity, f_CloseState, f_Name, f_Count) "
                                          "VALUES (?, ?, ?, ?, ?, ?)");
    // Declared inside the try block, so the insert statement is finalized before the handler rolls
    // back.
    TFinalizer add{db.Prepare(insert)};
    for (auto g = groups.cbegin(); g != groups.cend(); ++g) {
      const TGeoKey& key = g.key();
      // All parameters are set anew for each group, NULLs included, because sqlite3_reset keeps
      // the old bindings and a value of the previous group would otherwise remain.
      for (int k = 0; k < kGeoKeys; ++k) {
        if (key.Type[k] == SQLITE_INTEGER) {
          sqlite3_bind_int64(add.Stmt, k + 1, key.Value[k]);
        } else if (key.Type[k] == SQLITE_TEXT) {
          const QByteArray& t = texts[size_t(k)].Texts[g->First[k]];
          // SQLITE_STATIC lets SQLite read the bytes in place. That holds because texts is not
          // changed any more and outlives the statement.
          sqlite3_bind_text(add.Stmt, k + 1, t.constData(), int(t.size()), SQLITE_STATIC);
        } else {
          sqlite3_bind_null(add.Stmt, k + 1);
        }
      }
      sqlite3_bind_int64(add.Stmt, kGeoKeys + 1, g->Count);
      if ((rc = sqlite3_step(add.Stmt)) != SQLITE_DONE) db.Fail(insert, rc);
      sqlite3_reset(add.Stmt);
    }
    db.Exec(QStringLiteral("RELEASE ReportGeographyGroups"));
  } catch (...) {
    // ROLLBACK TO undoes the rows but leaves the savepoint open, so RELEASE has to follow. Then
    // the error goes on to the caller; it does not fall back to SQLite's grouping.
    db.Exec(QStringLiteral("ROLLBACK TO ReportGeographyGroups"));
    db.Exec(QStringLiteral("RELEASE ReportGeographyGroups"));
    throw;
  }
  return true;
}

// Counts sale lines by place, state and product. The work is done here, not when the statement is
// run: the table shows the data as of this call. Both kinds share one temporary table per
// connection, so building another geography report replaces the rows an earlier statement would
// read.
TReport geographyReport(TConnection& db, const TSession& s, int kind, const TPeriod& period) {
  TReport r;
  if (kind != 0 && kind != 1) return r;
  // The period applies to the creation date of the client, not to the date of the sale: all sales
  // of a client created in the period count, whenever they were made.
  const QString P = periodCondition(QStringLiteral("f_CreateDate"), period, kClientsFrom);
  const QString V = ClientVisibility::ClientAccessCondition(s);
  // The clients of the period that the user may see are taken once, and the
  // sales are read in their stored order with their lines beside them: driven
  // from the clients, every client's sales and lines were fetched from all over
  // the file, which grew far faster than the data.
  const QString columns = kind == 1 ? QStringLiteral("f_InternalId, f_UrRegion, f_UrArea, f_UrCity")
                                    : QStringLiteral("f_InternalId, f_UrRegion");
  // The clients are read in their stored order, not through the period's
  // index: through the index each client's row was fetched from elsewhere in
  // the file, and the look-ups of the sales in vc came in random order (at a
  // million clients over twice the time for the whole period). The rows
  // are grouped, so the order they are read in changes nothing shown.
  const QString clients = QStringLiteral("WITH vc AS MATERIALIZED (SELECT ") + columns +
                          QStringLiteral(" FROM Clients NOT INDEXED WHERE ") + P + V + QStringLiteral(") ");
  // SQLite does not reorder the tables of a CROSS JOIN, so they are read in the order written
  // here. This text is used just when the grouping in memory was refused.
  const QString joined = S(" FROM Sales CROSS JOIN vc CROSS JOIN SaleProducts WHERE (vc.f_InternalId = Sales.f_Client "
                           "AND SaleProducts.f_Sale = Sales.f_Id)");
  const QString places = kind == 1 ? QStringLiteral("f_UrRegion, f_UrArea, f_UrCity") : QStringLiteral("f_UrRegion");
  // The client statement repeats the select of the WITH clause with the same conditions, so both
  // ways count the same clients. The lines are read without conditions, since groupGeography drops
  // those whose client is not among them.
  const bool grouped = groupGeography(
      db, QStringLiteral("SELECT ") + columns + QStringLiteral(" FROM Clients NOT INDEXED WHERE ") + P + V,
      QStringLiteral("SELECT Sales.f_Client, Sales.f_CloseState, SaleProducts.f_Name FROM Sales CROSS JOIN SaleProducts "
                     "WHERE SaleProducts.f_Sale = Sales.f_Id"),
      kind == 1 ? 3 : 1);

  // The same columns over the groups in memory, or SQLite's own grouping.
  const QString from = grouped ? QStringLiteral("g.") : QStringLiteral("vc.");
  // The place columns hold numbers of list entries, and the select shows their names. An unknown
  // or empty place gives an empty cell but keeps its group.
  QString select = S("SELECT  (SELECT f_Value FROM CollectionValue WHERE f_Id = ") + from +
                   S("f_UrRegion) AS Область_9республика8_округ8_край0, ");
  if (kind == 1)
    select += S(" (SELECT f_Value FROM CollectionValue WHERE f_Id = ") + from +
              S("f_UrArea) AS Район,  (SELECT f_Value FROM CollectionValue WHERE f_Id = ") + from +
              S("f_UrCity) AS Населенный_пункт, ");
  const QString state = grouped ? QStringLiteral("g.f_CloseState") : QStringLiteral("Sales.f_CloseState");
  select += S(" (SELECT f_Name FROM CloseStates WHERE CloseStates.f_Index = ") + state + S(") AS Статус_продажи, ");
  QString keys;
  // Puts the table prefix before every place column: for the second kind "g.f_UrRegion,
  // g.f_UrArea, g.f_UrCity, ". The trailing comma is wanted, since the state and the product name
  // follow.
  for (const QString& place : places.split(QStringLiteral(", "))) keys += from + place + QStringLiteral(", ");
  if (grouped) {
    // The order has to be asked for, because the groups come out of a hash in no useful order.
    // Without the temporary table, GROUP BY takes its place.
    r.TableSql = select + S(" g.f_Name AS Товар_9услуга0,  g.f_Count AS Количество_продаж  FROM ") + kGeoGroups +
                 S(" AS g ORDER BY ") + keys + S("g.f_CloseState, g.f_Name");
  } else {
    r.TableSql = clients + select + S(" SaleProducts.f_Name AS Товар_9услуга0,  Count(SaleProducts.f_Id) AS "
                                      "Количество_продаж ") +
                 joined + S(" GROUP BY  ") + keys + S("Sales.f_CloseState, SaleProducts.f_Name ");
  }
  r.Title = kind == 0 ? S("Статистика по продажам на определенный регион.")
                      : S("Статистика по продажам на определенный населенный пункт.");
  return r;
}

// The relations are read in their stored order and each finds its client's
// short name in the index of the numbers with the names (small enough to stay
// in the cache), not in the clients' rows all over the file.
QString relationsFrom(TConnection& db) {
  // INDEXED BY makes the statement fail when the index does not exist, so its presence is asked
  // for first. Without it, SQLite chooses how to find the client. The text ends in WHERE, and the
  // caller has to begin with the join condition.
  const bool narrow = db.SchemaObjects(QStringLiteral("index"), {QStringLiteral("ixClientsNumberShortName")}) > 0;
  return narrow ? QStringLiteral(" FROM Relations NOT INDEXED CROSS JOIN Clients INDEXED BY ixClientsNumberShortName WHERE ")
                : QStringLiteral(" FROM Relations NOT INDEXED CROSS JOIN Clients WHERE ");
}

TReport relationsReport(TConnection& db, const TSession& s, int kind, const TPeriod& period) {
  TReport r;
  // Here the date test is always present, so a relation without a date is left out even when both
  // edits are empty.
  const QString P = periodCondition(QStringLiteral("Relations.f_date"), period, kOthersFrom, true);
  const QString V = ClientVisibility::ClientAccessCondition(s);
  if (kind == 0) {
    // Relations of one client, date and type keep the order they were made in.
    r.TableSql = S("SELECT Relations.f_Client, Clients.f_shortName AS Клиент, Relations.f_date AS Дата,   (SELECT f_value "
                   "FROM CollectionValue WHERE f_id = Relations.f_type) AS Тип_отношения,  (SELECT f_value FROM "
                   "CollectionValue WHERE f_id = Relations.f_method) AS Способ_контакта,  Relations.f_Note as "
                   "Описание,  (SELECT f_Login FROM Users WHERE f_id = Relations.f_user) AS Пользователь     ") +
                 relationsFrom(db) + S("(Clients.f_InternalId = Relations.f_Client) AND ") + P + V +
                 S(" ORDER BY  f_InternalId, Relations.f_date, Relations.f_type, Relations.f_id ");
    r.Title = S("Oтчет по отношениям между клиентами и пользователями программы.");
  } else if (kind == 1) {
    // One row per type of relation, short name and user. The type and the user are shown by name
    // but grouped by number, so two types with the same name stay separate rows.
    r.TableSql = S("SELECT Clients.f_shortName AS Клиент,  (SELECT f_value FROM CollectionValue WHERE f_id = "
                   "Relations.f_type) AS Тип_отношения,   Count(Relations.f_id) AS Количество,   (SELECT f_Login FROM "
                   "Users WHERE f_id = Relations.f_user) AS Пользователь  ") +
                 relationsFrom(db) + S("(Clients.f_InternalId = Relations.f_Client) AND ") + P + V +
                 S(" GROUP BY  Relations.f_type, f_shortName, Relations.f_user ");
    r.Title = S("Cтатистикa по количеству отношений между клиентами и пользователями программы.");
  }
  return r;
}

// Counts clients by one of their list columns, or relations by their method for kind 3. The index
// check comes first because kind is used directly as an index into the table below.
TReport diagramReport(const TSession& s, int kind, const TPeriod& period) {
  TReport r;
  if (kind < 0 || kind > 4) return r;
  const QString V = ClientVisibility::ClientAccessCondition(s);
  struct TDiagram {
    const char* column;
    const char* alias;
    const char* item;
    const char* title;
  };
  const TDiagram diagrams[] = {
      {"f_NumEmployee", "Численность_сотрудников", "Численность сотрудников клиента", "Численность сотрудников клиента."},
      {"f_HowKnow", "Откуда_узнали", "Откуда узнали", "Источник информации."},
      {"f_Type", "Тип_клиента", "Тип клиента", "Тип клиента."},
      {"f_Method", "Способ_контакта", "Способ контакта", "Способ контакта."},
      {"f_Activity", "Вид_деятельности", "Вид деятельности", "Вид деятельности."},
  };
  const TDiagram& d = diagrams[kind];
  const QString column = QString::fromLatin1(d.column);
  auto statement = [&](const QString& name, const QString& count) {
    const QString head = QStringLiteral("SELECT (SELECT f_Value FROM CollectionValue WHERE f_Id = ") + column +
                         QStringLiteral(") AS ") + name + QStringLiteral(", Count(f_id) AS ") + count;
    if (kind == 3) {
      // Every relation of an existing client: all relations counted in their
      // stored order, less those of numbers no client has and, for a user,
      // less those of the clients listed for others but not for him (each set
      // found by merging number indexes, not by a look-up per relation).
      const QString P = periodCondition(QStringLiteral("f_Date"), period, kOthersFrom);
      // For a user who is not an administrator, the clients that have entries in ClientUsers but
      // none for him are taken off. SQLite works through EXCEPT and INTERSECT from left to right:
      // listed clients, less his own, of those the existing ones. The last step keeps relations of
      // missing clients from being taken off twice, as the main statement already does that.
      QString hidden;
      if (!s.IsAdmin())
        hidden = QStringLiteral(" UNION ALL SELECT f_Method, -Count(f_id) FROM Relations NOT INDEXED WHERE ") + P +
                 QStringLiteral("f_client IN (SELECT f_client FROM ClientUsers WHERE f_client IS NOT NULL EXCEPT SELECT "
                                "f_client FROM ClientUsers WHERE f_user = %1 INTERSECT SELECT f_InternalId FROM Clients "
                                "ORDER BY 1) GROUP BY f_Method")
                     .arg(s.UserId);
      // Each part gives counts per method, negative for what is taken off, and the outer sum joins
      // them. A method with 10 relations, 2 of them with missing clients and 3 with hidden ones,
      // gives 10, -2 and -3, so 5 is shown. HAVING drops a method of which nothing remains.
      return QStringLiteral("SELECT (SELECT f_Value FROM CollectionValue WHERE f_Id = f_Method) AS ") + name +
             QStringLiteral(", Sum(n) AS ") + count +
             QStringLiteral(" FROM (SELECT f_Method, Count(f_id) AS n FROM Relations NOT INDEXED WHERE ") + P +
             QStringLiteral("f_client IS NOT NULL GROUP BY f_Method UNION ALL SELECT f_Method, -Count(f_id) FROM "
                            "Relations WHERE ") +
             P +
             QStringLiteral("f_client IN (SELECT f_client FROM Relations WHERE f_client IS NOT NULL EXCEPT SELECT "
                            "f_InternalId FROM Clients ORDER BY 1) GROUP BY f_Method") +
             hidden + QStringLiteral(") GROUP BY f_Method HAVING Sum(n) > 0");
    }
    // Read in stored order, as the geography's clients (the rows are grouped).
    return head + QStringLiteral("  FROM Clients NOT INDEXED  WHERE ") +
           periodCondition(QStringLiteral("f_CreateDate"), period, kClientsFrom) + V + QStringLiteral(" GROUP BY ") +
           column;
  };
  // One grouping serves the table and the pie (its name first, its count second).
  r.TableSql = statement(S(d.alias), kind == 3 ? S("Отношений") : S("Клиентов"));
  // The statement names its columns for the table, so PieSlices does not find f_n and takes the
  // first two columns by position.
  r.ChartSql = r.TableSql;
  r.Chart = TChart::Pie;
  r.ChartTitle = S("Вид диаграммы \"") + S(d.item) + S("\"") + periodSuffix(period);
  r.Title = S(d.title);
  return r;
}

// Accepts a date in each form a query may deliver it: as date, as date with time, or as text. NULL
// gives an invalid date, which the callers test for; the time of day is dropped.
QDate dateOf(const QVariant& v) {
  if (!v.isValid() || v.isNull()) return {};
  if (v.typeId() == QMetaType::QDateTime) return v.toDateTime().date();
  if (v.typeId() == QMetaType::QDate) return v.toDate();
  return SqlDialect::ParseDateTime(v.toString()).date();
}

// The year is padded to four digits, so a mistyped year 205 appears as 0205.
QString monthName(int year, int month) {
  return TUtility::MonthShortName(month) + QStringLiteral(" ") + QStringLiteral("%1").arg(year, 4, 10, QLatin1Char('0'));
}

// The rows come one per stored date value and are not yet months. A date that cannot be read stays
// in the result as an invalid one, and Buckets skips it.
QVector<QPair<QDate, double>> readMonthRows(TConnection& db, const QString& sql) {
  TDataSet q(&db);
  q.SQL = sql;
  q.Open();
  const int d = q.FieldIndexChecked(QStringLiteral("f_Date"));
  const int c = q.FieldIndexChecked(QStringLiteral("f_Count"));
  QVector<QPair<QDate, double>> rows;
  rows.reserve(q.RecordCount());
  for (int i = 0; i < q.RecordCount(); ++i) rows.append({dateOf(q.ValueAt(i, d)), q.ValueAt(i, c).toDouble()});
  return rows;
}

double roundTo2(double v) { return DecimalRound::Rounded(v, 2); }

}  // namespace

QStringList CategoryNames() {
  return {S("Клиенты"), S("Продажи"), S("Товары (услуги) и продажи"), S("География продаж"), S("Отношения"),
          S("Диаграммы")};
}

// The position in the list is the kind that Build receives. Moving or inserting a name therefore
// changes which statement runs, and ReportDescriptions and the builders have to change with it.
QStringList ReportNames(int category) {
  switch (category) {
    case Clients:
      return {S("Общий список"), S("Группировать по датам (график)"), S("С адресами"),
              S("Группировать по месяцам (график)")};
    case Sales:
      return {S("Общий список"),
              S("Заинтересованность"),
              S("Предзаказ"),
              S("Открытые"),
              S("Закрытые (Оплата)"),
              S("Оплачено без отгрузки"),
              S("Оплачено частично без отгрузки"),
              S("Оплачено с отгрузкой"),
              S("Оплачено частично с отгрузкой"),
              S("Отгружено без оплаты"),
              S("Группировать по датам (график)"),
              S("Группировать по месяцам (график)"),
              S("Детализация количества по месяцам (график)"),
              S("Детализация сумм по месяцам (график)"),
              S("Ежемесячные доходы (график)"),
              S("Отчёт по продажам за период")};
    case Products: {
      QStringList names{S("Общий список товаров (услуг)")};
      for (const char* state : {"Предзаказ", "Открыта", "Оплата", "Заинтересованность"})
        names << S("По продажам со статусом \"") + S(state) + S("\"");
      names << S("Клиенты / товары (услуги) / менеджеры");
      for (const char* state : {"Оплачено без отгрузки", "Оплачено частично без отгрузки", "Оплачено с отгрузкой",
                                "Оплачено частично с отгрузкой", "Отгружено без оплаты"})
        names << S("По продажам со статусом \"") + S(state) + S("\"");
      return names;
    }
    case Geography:
      return {S("Группировать по области (краю)"), S("Группировать по населенному пункту")};
    case Relations:
      return {S("Сортировать по клиенту"), S("Подсчет количества")};
    case Diagrams:
      return {S("Численность сотрудников клиента"), S("Откуда узнали"), S("Тип клиента"), S("Способ контакта"),
              S("Вид деятельности")};
    default:
      return {};
  }
}

// Has one text per entry of ReportNames, in the same order. The local helpers just put a state or
// list name into a common sentence.
QStringList ReportDescriptions(int category) {
  auto list = [](const char* what) {
    return S("Формирует список продаж (с указанием суммы, со статусом \"") + S(what) + S("\") за указанный период.");
  };
  auto grouped = [](const char* what) {
    return S("Формирует список продаж со статусом \"") + S(what) +
           S("\", сгруппированных по товару (услуге), за определенный период.");
  };
  auto diagram = [](const char* what) {
    return S("Формирует диаграмму на основании сформированного справочника \"") + S(what) + S("\".");
  };
  switch (category) {
    case Clients:
      return {S("Формирует общий список клиентов за указанный период."),
              S("Формирует ежедневную статистику по количеству клиентов за указанный период (включает график)."),
              S("Формирует общий список клиентов с адресной информацией за указанный период."),
              S("Формирует ежемесячную статистику по количеству клиентов за указанный период (включает график).")};
    case Sales:
      return {S("Формирует общий список продаж (с указанием суммы) за указанный период."),
              list("Заинтересованность"),
              list("Предзаказ"),
              list("Открыта"),
              list("Закрыта (оплата)"),
              list("Оплачено без отгрузки"),
              list("Оплачено частично без отгрузки"),
              list("Оплачено с отгрузкой"),
              list("Оплачено частично с отгрузкой"),
              list("Отгружено без оплаты"),
              S("Формирует ежедневную статистику по количеству продаж за указанный период (включает график)."),
              S("Формирует ежемесячную статистику по количеству продаж за указанный период (включает график)."),
              S("Формирует ежемесячную детализированную статистику по количеству за указанный период (включает "
                "график). Данная аналитика разделяет продажи по статусам: \"Открыта\", \"Оплата\" и "
                "\"Заинтересованность\"."),
              S("Формирует ежемесячную детализированную статистику по суммам продаж за указанный период (включает "
                "график)."),
              S("Показывает ежемесячный доход."),
              S("Формирует статистику по количеству и суммам продаж за указанный период.")};
    case Products:
      return {S("Формирует общий справочник товаров (услуг)."),
              grouped("Предзаказ"),
              grouped("Открыта"),
              grouped("Оплата"),
              grouped("Заинтересованность"),
              S("Формирует список реализации товаров по клиентам и менеджерам за определенный период."),
              grouped("Оплачено без отгрузки"),
              grouped("Оплачено частично без отгрузки"),
              grouped("Оплачено с отгрузкой"),
              grouped("Оплачено частично с отгрузкой"),
              grouped("Отгружено без оплаты")};
    case Geography:
      return {S("Формирует статистику по продажам на определенный регион."),
              S("Формирует статистику по продажам на определенный населенный пункт.")};
    case Relations:
      return {S("Формирует отчет по отношениям между клиентами и пользователями программы."),
              S("Формирует статистику по количеству отношений между клиентами и пользователями программы.")};
    case Diagrams:
      return {diagram("Численность сотрудников клиента"), diagram("Откуда узнали"), diagram("Тип клиента"),
              diagram("Способ контакта"), diagram("Вид деятельности")};
    default:
      return {};
  }
}

// The earliest date of the table whose date the category's period limits. Geography falls under
// the default because its period applies to the clients' creation dates. All rows count, without
// the visibility condition.
QDate EarliestDate(TConnection& db, int category) {
  QString sql;
  switch (category) {
    case Sales:
    case Products:
      sql = QStringLiteral("select min(f_Date) as md from Sales");
      break;
    case Relations:
      sql = QStringLiteral("select min(f_Date) as md from Relations");
      break;
    default:
      sql = QStringLiteral("select min(f_CreateDate) as md from Clients");
      break;
  }
  // min gives NULL for an empty table or one without dates, and the caller then gets 30.12.1899
  // instead of an invalid date.
  const QDate d = dateOf(db.Scalar(sql));
  return d.isValid() ? d : kZeroDate;
}

// Most reports are just described here and run later through their SQL. Three categories touch the
// database already: sales read the parameter types, relations look for an index, and geography
// counts its groups. An unknown category gives an empty report.
TReport Build(TConnection& db, const TSession& s, int category, int kind, const TPeriod& period) {
  switch (category) {
    case Clients: return clientReport(s, kind, period);
    case Sales: return salesReport(db, s, kind, period);
    case Products: return productReport(s, kind, period);
    case Geography: return geographyReport(db, s, kind, period);
    case Relations: return relationsReport(db, s, kind, period);
    case Diagrams: return diagramReport(s, kind, period);
    default: return {};
  }
}

QString DecodeCaption(const QString& field) {
  // Aliases in the statements avoid characters that would need quoting, and this turns the
  // substitutes back: "Область_9республика8_округ8_край0" becomes "Область (республика, округ,
  // край)". An alias therefore cannot hold the digits 8, 9 or 0 as such: P10 would become "P1)",
  // and the parameter columns need their entry in Captions instead.
  QString caption = field;
  for (QChar& c : caption) {
    if (c == QLatin1Char('_')) c = QLatin1Char(' ');
    else if (c == QLatin1Char('9')) c = QLatin1Char('(');
    else if (c == QLatin1Char('8')) c = QLatin1Char(',');
    else if (c == QLatin1Char('0')) c = QLatin1Char(')');
  }
  return caption;
}

// The columns that lists select as keys to the client. The case is ignored because the statements
// and the tables write these names differently.
bool IsHiddenKey(const QString& field) {
  return field.compare(QStringLiteral("f_internalId"), Qt::CaseInsensitive) == 0 ||
         field.compare(QStringLiteral("f_Client"), Qt::CaseInsensitive) == 0;
}

// One point per row, in the order of the statement. Days without rows get no point, unlike the
// months in Buckets, which are filled up with 0.
QVector<TDayPoint> DayPoints(TConnection& db, const QString& sql) {
  TDataSet q(&db);
  q.SQL = sql;
  q.Open();
  const int d = q.FieldIndexChecked(QStringLiteral("f_D"));
  const int y = q.FieldIndexChecked(QStringLiteral("f_Y"));
  QVector<TDayPoint> points;
  points.reserve(q.RecordCount());
  for (int i = 0; i < q.RecordCount(); ++i) {
    const QDate day = dateOf(q.ValueAt(i, d));
    if (!day.isValid() || day == kZeroDate) continue;
    points.append({day, q.ValueAt(i, y).toLongLong()});
  }
  return points;
}

// Turns dated values into an unbroken run of months. For 10 on 5 March, 5 on 20 March and 7 on 2
// May the points are 15, 0 and 7. The range can widen the run but not narrow it, and unusable
// range dates are ignored.
QVector<TMonthPoint> Buckets(const QVector<QPair<QDate, double>>& rows, const QDate& rangeFrom, const QDate& rangeTo) {
  // Numbers the months without gaps, so the next month is always one more, also over the end of a
  // year. March 2024 is 2024 × 12 + 2 = 24290; dividing by 12 gives back 2024, and the remainder 2
  // plus 1 is month 3.
  auto key = [](const QDate& d) { return d.year() * 12 + d.month() - 1; };
  // Excludes the zero date of 1899. One such row would otherwise stretch the axis over more than a
  // century of empty months.
  auto usable = [](const QDate& d) { return d.isValid() && d.year() != 1899; };
  QMap<int, double> values;
  for (const auto& row : rows)
    if (usable(row.first)) values[key(row.first)] += row.second;
  // Without rows the limits start crossed, so each bound of the range can replace its own. If just
  // one of them or none is usable, first stays above last and the result is empty.
  int first = values.isEmpty() ? INT_MAX : values.firstKey();
  int last = values.isEmpty() ? INT_MIN : values.lastKey();
  if (usable(rangeFrom)) first = std::min(first, key(rangeFrom));
  if (usable(rangeTo)) last = std::max(last, key(rangeTo));
  QVector<TMonthPoint> points;
  if (first > last) return points;
  for (int k = first; k <= last; ++k) {
    TMonthPoint p;
    p.Year = k / 12;
    p.Month = k % 12 + 1;
    p.Value = values.value(k, 0.0);
    p.Name = monthName(p.Year, p.Month);
    points.append(p);
  }
  return points;
}

QVector<TMonthPoint> MonthPoints(TConnection& db, const QString& sql, const QString& unit) {
  QVector<TMonthPoint> points = Buckets(readMonthRows(db, sql));
  for (auto& p : points) p.Label = Shortest(p.Value) + QStringLiteral(" ") + unit + QStringLiteral(", ") + p.Name;
  return points;
}

// rangeSql has to name its columns f_MinDate and f_MaxDate. Over no sales both are NULL, which
// become invalid dates, and the series then covers just the months of its own rows.
QVector<TMonthPoint> MonthlySeries(TConnection& db, const QString& rangeSql, const QString& sql, bool withMonth) {
  TDataSet range(&db);
  range.SQL = rangeSql;
  range.Open();
  const QDate from = range.IsEmpty() ? QDate() : dateOf(range.Value(QStringLiteral("f_MinDate")));
  const QDate to = range.IsEmpty() ? QDate() : dateOf(range.Value(QStringLiteral("f_MaxDate")));
  QVector<TMonthPoint> points = Buckets(readMonthRows(db, sql), from, to);
  for (auto& p : points) p.Label = withMonth ? Shortest(p.Value) + QStringLiteral(" ") + p.Name : Shortest(p.Value);
  return points;
}

QVector<TSlice> PieSlices(TConnection& db, const QString& sql) {
  TDataSet q(&db);
  q.SQL = sql;
  q.Open();
  return PieSlices(q);
}

QVector<TSlice> PieSlices(const TDataSet& rows) {
  // Two forms of result are accepted: columns named f_n and f_v in any place, or else the first
  // column as name and the second as value. When f_n is there, f_v is required.
  const int named = rows.FieldIndex(QStringLiteral("f_n"));
  const int n = named >= 0 ? named : 0;
  const int v = named >= 0 ? rows.FieldIndexChecked(QStringLiteral("f_v")) : 1;
  QVector<TSlice> slices;
  // A result with a single column has no values to draw, and reading the second column would go
  // past its end.
  if (rows.FieldCount() < 2) return slices;
  for (int i = 0; i < rows.RecordCount(); ++i) slices.append({rows.ValueAt(i, n).toString(), rows.ValueAt(i, v).toDouble()});
  return slices;
}

QString Shortest(double value) {
  // Negative zero compares equal to 0 as well, so it is shown without a sign.
  if (value == 0) return QStringLiteral("0");
  // Fifteen digits hide the binary remainder of sums: 0.1 + 0.2 appears as 0.3. From 1e15 on, this
  // format switches to exponent notation.
  return QString::number(value, 'g', 15);
}

// Sums the sale lines by stage of the sale and returns five bars, the first being the total. A
// product of 0 or less means all products.
QVector<TFunnelBar> Funnel(TConnection& db, const TSession& s, const QDate& from, const QDate& to, int product) {
  struct TStage {
    const char* condition;
    const char* name;
  };
  const TStage stages[] = {
      {"", "Все"},
      {"f_CloseState=2", "Заинтересованность"},
      {"f_CloseState=9", "Предзаказ"},
      {"f_CloseState=0", "Открыта"},
      {"f_CloseState in (1,4,5,6,7,8)", "Закрыта"},
  };
  const QString V = ClientVisibility::ClientAccessConditionOn(s, QStringLiteral("Sales"));
  // The period applies just when both dates are given; with one of them alone, the sums cover all
  // dates.
  const bool dated = from.isValid() && to.isValid();
  // The five sums in one pass over the lines: each stage sums the lines of
  // its sales, as five statements would.
  QString sql = QStringLiteral("SELECT Sum(SaleProducts.f_TotalSumm)");
  // Column i of the result belongs to stage i. The loop starts at 1 because the first stage has no
  // condition and is the plain sum already written.
  for (int i = 1; i < 5; ++i)
    sql += QStringLiteral(", Sum(CASE WHEN ") + QString::fromLatin1(stages[i].condition) +
           QStringLiteral(" THEN SaleProducts.f_TotalSumm END)");
  sql += QStringLiteral(" FROM SaleProducts, Sales WHERE SaleProducts.f_Sale=Sales.f_id ");
  QVariantList values;
  if (product > 0) {
    // The parameter's number is the count of values so far. With a product it becomes @0 and the
    // dates @1 and @2; without one the dates are @0 and @1. Each value has to be appended right
    // after its place is written.
    sql += QStringLiteral("\nAND f_Product=@%1").arg(values.size());
    values << product;
  }
  if (dated) {
    // The whole last day counts, also for sales opened at a time of day.
    sql += QStringLiteral("\nAND CDate(Sales.f_Date) >= @%1 AND CDate(Sales.f_Date) < @%2")
               .arg(values.size())
               .arg(values.size() + 1);
    values << SqlDialect::IsoText(from) << SqlDialect::IsoText(to.addDays(1));
  }
  sql += QStringLiteral("\nAND") + V;
  TDataSet q(&db);
  q.SQL = sql;
  q.Params = values;
  q.Open();
  QVector<TFunnelBar> bars;
  double total = 0;
  for (int i = 0; i < 5; ++i) {
    // A stage without lines gives NULL, which reads as 0.
    const double sum = q.IsEmpty() ? 0 : q.ValueAt(0, i).toDouble();
    if (i == 0) {
      total = sum;
      bars.append({S("Все (") + Shortest(roundTo2(sum)) + S(", 100%)"), roundTo2(sum)});
    } else if (sum > 0) {
      // The share is taken from the unrounded sums, and just the shown numbers are rounded to two
      // places: 500 of 2000 gives "(500, 25%)". A stage whose sum is 0 or negative goes to the
      // other branch and is shown as 0.
      const double share = total != 0 ? sum * 100.0 / total : 0;
      bars.append({S(stages[i].name) + S(" (") + Shortest(roundTo2(sum)) + S(", ") + Shortest(roundTo2(share)) + S("%)"),
                   roundTo2(sum)});
    } else {
      bars.append({S(stages[i].name) + S(" (0, 0%)"), 0});
    }
  }
  return bars;
}

// Returns the figures as lines of text, ready to show. The heading appears when there is a start
// date; an end date alone still limits the figures but is not named.
QStringList Statistics(TConnection& db, const TSession& s, const QDate& from, const QDate& to) {
  const QString V = QStringLiteral(" AND") + ClientVisibility::ClientAccessConditionOn(s, QStringLiteral("Sales"));
  // P is put after a state condition that ends in AND, or after WHERE when there is none, and
  // already contains the visibility condition. The missing bounds are wider here than in the
  // reports: the years 100 to 9999.
  const QString P = QStringLiteral(" ") + between(QStringLiteral("f_Date"), from.isValid() ? from : QDate(100, 1, 1),
                                                  to.isValid() ? to : QDate(9999, 12, 31)) +
                    QStringLiteral(" ") + V;
  QStringList lines;
  if (from.isValid()) {
    QString head = S("Статистика за период с ") + from.toString(QStringLiteral("dd.MM.yyyy"));
    if (to.isValid()) head += S(" по ") + to.toString(QStringLiteral("dd.MM.yyyy"));
    lines << head << QStringLiteral("-------------------------");
  }
  // The query has no grouping, so it returns exactly one row even without sales: a count of 0 and
  // a NULL sum. That is why the fields are read without asking whether the result is empty.
  auto countAndSum = [&](const QString& where, qint64& count, QVariant& sum) {
    TDataSet q(&db);
    q.SQL = QStringLiteral("SELECT Count(f_id) AS f_num, Sum(f_Summ) AS f_sum FROM Sales WHERE ") + where + P;
    q.Open();
    count = q.Value(QStringLiteral("f_num")).toLongLong();
    sum = q.Value(QStringLiteral("f_sum"));
  };
  auto text = [](const QVariant& v) { return v.isValid() && !v.isNull() ? Shortest(v.toDouble()) : QString(); };
  qint64 n = 0;
  QVariant sum;
  countAndSum({}, n, sum);
  lines << S("Всего продаж ") + QString::number(n) + S(" на сумму ") + text(sum) << QStringLiteral(" ");
  countAndSum(QStringLiteral("(f_CloseState = 2) AND "), n, sum);
  lines << S("из них:    заинтересовано ") + QString::number(n) + S(" на сумму ") + text(sum) << QStringLiteral(" ");
  countAndSum(QStringLiteral("(f_CloseState = 0) AND "), n, sum);
  lines << S("           открытых ") + QString::number(n) + S(" на сумму ") + text(sum) << QStringLiteral(" ");
  // The paid amount is the sum of the payments, not of the sales' amounts. The period still
  // applies to the date of the sale, because f_Date inside the inner select belongs to Sales: a
  // payment made after the period counts if its sale lies within it.
  const double paid = db.Scalar(QStringLiteral("SELECT Sum(f_Summ) AS f_sum FROM Pays WHERE f_Sale IN (SELECT f_id FROM "
                                               "Sales WHERE (f_CloseState = 1 AND f_CloseResult = 1) AND ") +
                                P + QStringLiteral(")"))
                          .toDouble();
  qint64 nPaid = 0;
  QVariant paidSales;
  countAndSum(QStringLiteral("(f_CloseState = 1 AND f_CloseResult = 1) AND "), nPaid, paidSales);
  qint64 nRefused = 0;
  QVariant refused;
  countAndSum(QStringLiteral("(f_CloseState = 1 AND f_CloseResult = 2) AND "), nRefused, refused);
  const double sumRefused = refused.toDouble();
  // Closed sales are the paid and the refused ones together. With 3 paid sales bringing 900 and 1
  // refusal of 200, the line shows 4 sales for 1100, and the two lines after it split the figures
  // up.
  lines << S("           закрытых ") + QString::number(nPaid + nRefused) + S(" на сумму ") + Shortest(paid + sumRefused)
        << QStringLiteral(" ") << S("           из них:    оплаченных ") + QString::number(nPaid) + S(" на сумму ") + Shortest(paid)
        << QStringLiteral(" ") << S("                      отказов ") + QString::number(nRefused) + S(" на сумму ") + Shortest(sumRefused);
  return lines;
}

}  // namespace StandardReports
