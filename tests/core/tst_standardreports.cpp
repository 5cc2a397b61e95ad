/*
 * Checks the reports of StandardReports against a small database: what their statements return,
 * how chart points are labelled, and whose data a user gets to see. Build yields a TReport with
 * titles, a chart kind and SQL text; the tests then run that SQL through Rows, Fields and Count,
 * or through chart readers such as DayPoints and MonthPoints. The expected numbers rest on the
 * fixture: client 101 has ten sales of 100 in January 2024, client 202 ten of 1000 in March, and
 * ivan is given 101 but not 202. Tests change their data freely, because the fixture or tree is a
 * local of the test.
 */
#include <QtTest>

#include "CrmRows.h"
#include "ReportsFixture.h"
#include "StandardReports.h"
#include "Errors.h"
#include "TDataSet.h"
#include "TestRegistry.h"

namespace tst_standardreports {

using namespace StandardReports;

namespace {
// Every row of a statement, its cells joined by "|", rows by "\n".
QString Rows(TConnection& db, const QString& sql) {
  // The empty list means the statement gets no parameters: a report's SQL must already carry its
  // period and user. A NULL cell comes out as empty text, which is why expected rows hold runs
  // such as "||".
  return CrmRows::Rows(db, sql, {}, CrmRows::Cells::Typed).join(QLatin1Char('\n'));
}
// Column names in the order of the SELECT, read from the opened dataset. They are raw names such
// as "Номер_продажи", before DecodeCaption turns them into headings.
QStringList Fields(TConnection& db, const QString& sql) {
  TDataSet q(&db);
  q.SQL = sql;
  q.Open();
  QStringList names;
  for (int c = 0; c < q.FieldCount(); ++c) names << q.Field(c).Name;
  return names;
}
// Opening the statement is what runs it, so an SQL error surfaces here and not in Build;
// brokenStatementThrows relies on that.
int Count(TConnection& db, const QString& sql) {
  TDataSet q(&db);
  q.SQL = sql;
  q.Open();
  return q.RecordCount();
}
// Keeps the labels alone. For month points these already hold the value, the unit and the month,
// so comparing labels checks values and order together.
QStringList Labels(const QVector<TMonthPoint>& points) {
  QStringList l;
  for (const auto& p : points) l << p.Label;
  return l;
}
// The table and chart of a report as text.
QString Digest(TConnection& db, const TReport& r) {
  // Some reports have a chart and no table, such as the clients by month, and their TableSql is
  // empty; running it as a statement would make no sense.
  QString d = r.TableSql.isEmpty() ? QString() : Rows(db, r.TableSql);
  // Each chart kind has its own reader and its own statements: ChartSql for days, months and pies,
  // RangeSql with SeriesSql for the monthly series. A kind not handled here would add nothing to
  // the digest, and visibility would then compare less than the user sees.
  switch (r.Chart) {
    case TChart::Day:
      for (const auto& p : DayPoints(db, r.ChartSql)) d += p.Day.toString() + QString::number(p.Y);
      break;
    case TChart::Month:
      d += Labels(MonthPoints(db, r.ChartSql, r.Unit)).join(QLatin1Char(';'));
      break;
    case TChart::MonthlyStates:
    case TChart::MonthlyIncome:
      // RangeSql fixes the months once for the whole chart, and each series is laid over them, so
      // the series stay aligned even where one has no sale in a month.
      for (const QString& sql : r.SeriesSql) d += Labels(MonthlySeries(db, r.RangeSql, sql, true)).join(QLatin1Char(';'));
      break;
    case TChart::Pie:
      for (const auto& s : PieSlices(db, r.ChartSql)) d += s.Label + Shortest(s.Value);
      break;
    case TChart::None:
      break;
  }
  return d;
}
}  // namespace

// Qt Test runs each private slot as a test, except that a slot ending in _data supplies the rows
// for the slot of the same name without the suffix. A renamed test needs its _data slot renamed
// with it. The class is defined in a source file, so the moc output is included at the end.
class TestStandardReports : public QObject {
  Q_OBJECT
private slots:
  void catalogueLists();
  void earliestDates();
  void clientReports();
  void clientMonthChartZeroMonths();
  void dayPointsSkipZeroDate();
  void salesListsWithParameters();
  void salesMonthlyCharts();
  void salesPeriodReport();
  void productReports();
  void productGroupsFindLinesByName();
  void geographyRelationsDiagrams();
  void captions_data();
  void captions();
  void visibility_data();
  void visibility();
  void restrictedUserGroupedReports_data();
  void restrictedUserGroupedReports();
  void relationsOfMissingClientsLeftOut_data();
  void relationsOfMissingClientsLeftOut();
  void geographyGroupEdges_data();
  void geographyGroupEdges();
  void lastDayIncluded();
  void brokenStatementThrows();
  void funnel();
  void funnelEdges();
  void statistics();
};

void TestStandardReports::catalogueLists() {
  QCOMPARE(CategoryNames().size(), 6);
  QCOMPARE(CategoryNames().at(2), QStringLiteral("Товары (услуги) и продажи"));
  // Number of reports per category, by category index. Names and descriptions are parallel lists,
  // so both must have the same size; a new report needs its count raised here, while visibility
  // picks it up by itself.
  const int sizes[] = {4, 16, 11, 2, 2, 5};
  for (int c = 0; c < 6; ++c) {
    QCOMPARE(ReportNames(c).size(), sizes[c]);
    QCOMPARE(ReportDescriptions(c).size(), sizes[c]);
  }
  // The position in the list is the kind passed to Build: productReports builds Products with kind
  // 4 and gets this same state.
  QCOMPARE(ReportNames(2).at(4), QStringLiteral("По продажам со статусом \"Заинтересованность\""));
  QCOMPARE(ReportDescriptions(1).at(3),
           QStringLiteral("Формирует список продаж (с указанием суммы, со статусом \"Открыта\") за указанный период."));
  QCOMPARE(ReportDescriptions(5).at(1),
           QStringLiteral("Формирует диаграмму на основании сформированного справочника \"Откуда узнали\"."));
}

void TestStandardReports::earliestDates() {
  TestTree tree;
  auto db = tree.Connect();
  // With no rows to take a minimum from, the result is 30.12.1899, the zero day of TDateTime, and
  // not an invalid QDate.
  for (int c = 0; c < 6; ++c) QCOMPARE(EarliestDate(*db, c), QDate(1899, 12, 30));
  ReportsFixture f;
  // Clients and diagrams start at the first client's creation, 15.01. Sales, products and
  // relations start at 10.01, which is earlier than the client they belong to, so one common date
  // for the categories would be wrong.
  QCOMPARE(EarliestDate(*f.db, Clients), QDate(2024, 1, 15));
  QCOMPARE(EarliestDate(*f.db, Diagrams), QDate(2024, 1, 15));
  QCOMPARE(EarliestDate(*f.db, Sales), QDate(2024, 1, 10));
  QCOMPARE(EarliestDate(*f.db, Products), QDate(2024, 1, 10));
  QCOMPARE(EarliestDate(*f.db, Relations), QDate(2024, 1, 10));
}

void TestStandardReports::clientReports() {
  ReportsFixture f;
  // An empty period sets no limits, so both clients are listed.
  TReport r = Build(*f.db, f.Admin(), Clients, 0, {});
  QCOMPARE(r.Title, QStringLiteral("Общий список клиентов."));
  QCOMPARE(Fields(*f.db, r.TableSql).mid(0, 3),
           (QStringList{"f_InternalId", QStringLiteral("ИНН"), QStringLiteral("Наименование")}));
  QCOMPARE(Count(*f.db, r.TableSql), 2);
  // Only the start: the end defaults to 01.01.2100.
  r = Build(*f.db, f.Admin(), Clients, 0, {QDate(2024, 2, 1), {}});
  // The statement is wrapped as a subquery to pick one column, so TableSql must stay a plain
  // SELECT that can stand in brackets. The start of 01.02 drops Альфа, created on 15.01, and keeps
  // Бета, created in March.
  QCOMPARE(Rows(*f.db, QStringLiteral("SELECT Наименование FROM (") + r.TableSql + QStringLiteral(")")),
           QStringLiteral("Бета"));
  r = Build(*f.db, f.Admin(), Clients, 2, {});
  QCOMPARE(r.Title, QStringLiteral("Общий список клиентов с адресной информацией."));
  // The digits in this column name are part of an encoding that DecodeCaption undoes; see
  // captions_data.
  QVERIFY(Fields(*f.db, r.TableSql).contains(QStringLiteral("Область_9республика8_округ8_край0")));
  r = Build(*f.db, f.Admin(), Clients, 1, {QDate(2024, 1, 1), QDate(2024, 12, 31)});
  QCOMPARE(r.Chart, TChart::Day);
  QCOMPARE(r.ChartTitle, QStringLiteral("График группировки клиентов по датам за период с 01.01.2024 по 31.12.2024"));
  QCOMPARE(Fields(*f.db, r.TableSql), (QStringList{QStringLiteral("Дата"), QStringLiteral("Количество_клиентов")}));
  const auto days = DayPoints(*f.db, r.ChartSql);
  // One point per day that has clients, not one per day of the year: the two clients were created
  // on two different days.
  QCOMPARE(days.size(), 2);
  QCOMPARE(days[0].Day, QDate(2024, 1, 15));
  QCOMPARE(days[0].Y, 1);
}

void TestStandardReports::clientMonthChartZeroMonths() {
  ReportsFixture f;
  const TReport r = Build(*f.db, f.Admin(), Clients, 3, {});
  QVERIFY(r.TableSql.isEmpty());
  QCOMPARE(r.Chart, TChart::Month);
  // February has no client but still gets a point with 0, so the run from the first month to the
  // last has no gaps.
  QCOMPARE(Labels(MonthPoints(*f.db, r.ChartSql, r.Unit)),
           (QStringList{QStringLiteral("1 клиент(ов), Янв 2024"), QStringLiteral("0 клиент(ов), Фев 2024"),
                        QStringLiteral("1 клиент(ов), Мар 2024")}));
}

void TestStandardReports::dayPointsSkipZeroDate() {
  ReportsFixture f;
  // Two clients share the zero date, so grouping by day gives a group of 2 for 30.12.1899. That
  // group must not reach the chart, where it would stretch the axis back more than a century.
  f.AddClient(303, QStringLiteral("Без даты"), QStringLiteral("1899-12-30 00:00:00"));
  f.AddClient(304, QStringLiteral("Тоже"), QStringLiteral("1899-12-30 00:00:00"));
  const TReport day = Build(*f.db, f.Admin(), Clients, 1, {});
  QCOMPARE(DayPoints(*f.db, day.ChartSql).size(), 2);
  const TReport month = Build(*f.db, f.Admin(), Clients, 3, {});
  // Still January to March. If the zero date counted, the run of months would begin in December
  // 1899 and hold well over a thousand points.
  QCOMPARE(MonthPoints(*f.db, month.ChartSql, month.Unit).size(), 3);
  // Bucketing on its own: 1899 and empty dates are skipped; a range widens the run.
  const auto points = Buckets({{QDate(1899, 12, 30), 5}, {QDate(2023, 11, 2), 2}, {QDate(2023, 11, 20), 1.5}, {{}, 9}},
                              QDate(2023, 10, 1), QDate(2024, 1, 3));
  // October comes from the start of the range, November sums 2 + 1.5 = 3.5, December is an empty
  // month, and January comes from the end of the range: four points. The 5 of 1899 and the 9
  // without a date are in none of them.
  QCOMPARE(points.size(), 4);
  QCOMPARE(points[0].Name, QStringLiteral("Окт 2023"));
  QCOMPARE(points[1].Value, 3.5);
  QCOMPARE(points[3].Name, QStringLiteral("Янв 2024"));
  QCOMPARE(points[3].Value, 0.0);
}

void TestStandardReports::salesListsWithParameters() {
  ReportsFixture f;
  // The name holds quotation marks on purpose: it would be awkward as a column name, so the column
  // is called P and the type's id, and the readable name travels in Captions.
  f.db->Exec(QStringLiteral("INSERT INTO OtherTypes (f_TypeName, f_TypeTip, f_ValueType) VALUES ('Срок \"сдачи\"', '2', 'Date')"));
  const qint64 type = f.db->LastInsertId();
  const int value = f.AddValue(77, QStringLiteral("05.02.2024"));
  // Gives each sale one value of the new type. Here f_Client of OtherList takes the sale's f_Id,
  // not a client number, and f_Value holds the id of the value row as text.
  f.db->Exec(QStringLiteral("INSERT INTO OtherList (f_Type, f_Client, f_Value) SELECT @0, f_Id, @1 FROM Sales"),
             {type, QString::number(value)});
  TReport r = Build(*f.db, f.Admin(), Sales, 0, {});
  const QString alias = QStringLiteral("P%1").arg(type);
  QCOMPARE(r.Title, QStringLiteral("Общий список продаж."));
  QCOMPARE(r.Captions.value(alias), QStringLiteral("Срок \"сдачи\""));
  QCOMPARE(Fields(*f.db, r.TableSql),
           (QStringList{QStringLiteral("Наименование_клиента"), QStringLiteral("Дата"), QStringLiteral("Сумма"),
                        QStringLiteral("Статус"), QStringLiteral("Результат"), alias, QStringLiteral("f_Client")}));
  // Still one row per sale, ten for each client: joining the parameter values must not multiply or
  // drop sales.
  QCOMPARE(Count(*f.db, r.TableSql), 20);
  // The value was stored as the text 05.02.2024; as the type is a Date, the report gives it back
  // in ISO form.
  QVERIFY(Rows(*f.db, r.TableSql).contains(QStringLiteral("2024-02-05")));
  r = Build(*f.db, f.Admin(), Sales, 3, {});
  QCOMPARE(r.Title, QStringLiteral("Список продаж со статусом \"Открытые\"."));
  QCOMPARE(Fields(*f.db, r.TableSql).at(1), QStringLiteral("Номер_продажи"));
  // One open sale per client.
  QCOMPARE(Count(*f.db, r.TableSql), 2);
  r = Build(*f.db, f.Admin(), Sales, 4, {QDate(2024, 1, 1), QDate(2024, 1, 31)});
  // January leaves the sales of client 101 alone, and one of its ten has the wanted state.
  QCOMPARE(Count(*f.db, r.TableSql), 1);
  r = Build(*f.db, f.Admin(), Sales, 10, {});
  QCOMPARE(Fields(*f.db, r.TableSql), (QStringList{QStringLiteral("Дата"), QStringLiteral("Количество_продаж")}));
  QCOMPARE(DayPoints(*f.db, r.ChartSql).size(), 2);
  // Each client's ten sales fall on a single day, so the chart has two points, and the second
  // counts 10.
  QCOMPARE(DayPoints(*f.db, r.ChartSql)[1].Y, 10);
}

void TestStandardReports::salesMonthlyCharts() {
  ReportsFixture f;
  TReport r = Build(*f.db, f.Admin(), Sales, 11, {});
  QCOMPARE(Labels(MonthPoints(*f.db, r.ChartSql, r.Unit)),
           (QStringList{QStringLiteral("10 продаж(и), Янв 2024"), QStringLiteral("0 продаж(и), Фев 2024"),
                        QStringLiteral("10 продаж(и), Мар 2024")}));
  r = Build(*f.db, f.Admin(), Sales, 13, {});
  QCOMPARE(r.Chart, TChart::MonthlyStates);
  QCOMPARE(r.SeriesSql.size(), 3);
  QCOMPARE(r.ChartTitle, QStringLiteral("Детализация сумм продаж по месяцам"));
  // Payment with the month, the others without; the range is that of all sales.
  QCOMPARE(Labels(MonthlySeries(*f.db, r.RangeSql, r.SeriesSql[0], true)),
           (QStringList{QStringLiteral("100 Янв 2024"), QStringLiteral("0 Фев 2024"), QStringLiteral("1000 Мар 2024")}));
  // Removes the March sale that feeds the third series. The report is not rebuilt: its statements
  // run again on the changed data.
  f.db->Exec(QStringLiteral("DELETE FROM Sales WHERE f_CloseState = 2 AND f_Client = 202"));
  // The series keeps three points although its own sales now end in January, because the months
  // come from RangeSql over the sales of any state. The last argument, false, leaves the month out
  // of the labels.
  QCOMPARE(Labels(MonthlySeries(*f.db, r.RangeSql, r.SeriesSql[2], false)),
           (QStringList{QStringLiteral("100"), QStringLiteral("0"), QStringLiteral("0")}));
  r = Build(*f.db, f.Admin(), Sales, 14, {});
  QCOMPARE(r.Chart, TChart::MonthlyIncome);
  QCOMPARE(Labels(MonthlySeries(*f.db, r.RangeSql, r.SeriesSql[0], true)),
           (QStringList{QStringLiteral("100 Янв 2024"), QStringLiteral("0 Фев 2024"), QStringLiteral("1000 Мар 2024")}));
}

void TestStandardReports::salesPeriodReport() {
  ReportsFixture f;
  TReport r = Build(*f.db, f.Admin(), Sales, 15, {});
  QCOMPARE(r.Title, QStringLiteral("Количество и суммы продаж по месяцам."));
  QCOMPARE(Fields(*f.db, r.TableSql),
           (QStringList{QStringLiteral("Год"), QStringLiteral("Месяц"), QStringLiteral("Кол-во продаж"),
                        QStringLiteral("Сумма продаж"), QStringLiteral("Оплачено на сумму"), QStringLiteral("Долг за месяц")}));
  // One row per month with sales, oldest first; unlike the month charts, the table has no row for
  // the empty February. The last cell is the sum less what was paid: 1000 - 1000 = 0.
  QCOMPARE(Rows(*f.db, r.TableSql), QStringLiteral("2024|1|10|1000|1000|0\n2024|3|10|10000|10000|0"));
  r = Build(*f.db, f.Admin(), Sales, 15, {QDate(2024, 3, 1), {}});
  QCOMPARE(Count(*f.db, r.TableSql), 1);
}

void TestStandardReports::productReports() {
  ReportsFixture f;
  TReport r = Build(*f.db, f.Admin(), Products, 0, {});
  QCOMPARE(r.Title, QStringLiteral("Общий справочник товаров"));
  QCOMPARE(Count(*f.db, r.TableSql), 1);
  // The interest report shows the sales with the state "Заинтересованность".
  r = Build(*f.db, f.Admin(), Products, 4, {});
  QCOMPARE(r.Title, QStringLiteral("Cписок продаж со статусом \"Заинтересованность\", сгруппированных по товару (услуге)."));
  // The cells are product, sum, quantity and state: one sale of each client is in this state, so
  // 100 + 1000 = 1100 for 2 pieces.
  QCOMPARE(Rows(*f.db, r.TableSql), QStringLiteral("Стол|1100|2|Заинтересованность"));
  r = Build(*f.db, f.Admin(), Products, 3, {});
  QCOMPARE(Rows(*f.db, r.TableSql), QStringLiteral("Стол|1100|2|Закрыта: оплата"));
  r = Build(*f.db, f.Admin(), Products, 5, {QDate(2024, 3, 1), QDate(2024, 3, 31)});
  // This kind lists single sales instead of groups, hence ten rows for client 202 in March.
  QCOMPARE(Count(*f.db, r.TableSql), 10);
  QCOMPARE(Fields(*f.db, r.TableSql).at(1), QStringLiteral("Менеджер_пользователь"));
  r = Build(*f.db, f.Admin(), Products, 10, {});
  // Takes the second and third cells of the text. This works because the report has a single row
  // here; with more rows the cells of the next one would follow after the line break.
  QCOMPARE(Rows(*f.db, r.TableSql).section(QLatin1Char('|'), 1, 2), QStringLiteral("1100|2"));
}

// The grouped product reports join a sale line to its product by name,
// whatever the letter case; a line of no product is left out, lines of other
// states too.
void TestStandardReports::productGroupsFindLinesByName() {
  ReportsFixture f;
  // Cyrillic names matter here: SQLite's built-in NOCASE collation folds ASCII letters only, so it
  // could not match "шкаф" to "Шкаф".
  f.db->Exec(QStringLiteral("INSERT INTO Products (f_Name) VALUES ('Шкаф'), ('Ёлка')"));
  const qint64 sale = f.AddSale(101, QStringLiteral("2024-01-11 00:00:00"), 0, 0, 150);
  const qint64 other = f.AddSale(101, QStringLiteral("2024-01-12 00:00:00"), 2, 0, 40);
  const QList<QVariantList> lines = {{sale, QStringLiteral("шкаф"), 2, 30.25}, {sale, QStringLiteral("ШКАФ"), 1, 20},
                                     {sale, QStringLiteral("ёлка"), 1, 7.5},   {sale, QStringLiteral("Диван"), 1, 99},
                                     {other, QStringLiteral("Шкаф"), 4, 40}};
  // The lines set f_TotalSummFloat and leave f_TotalSumm out, so the sums expected below come from
  // the float column.
  for (const QVariantList& l : lines)
    f.db->Exec(QStringLiteral("INSERT INTO SaleProducts (f_Sale, f_Name, f_SizeInt, f_TotalSummFloat) VALUES (@0, @1, @2, @3)"),
               l);
  const TReport r = Build(*f.db, f.Admin(), Products, 2, {});
  // Шкаф joins two spellings: 30.25 + 20 = 50.25 and 2 + 1 = 3 pieces. Диван is no product and is
  // left out, and the line of 40 belongs to a sale in another state.
  QCOMPARE(Rows(*f.db, r.TableSql), QStringLiteral("Ёлка|7.5|1|Открыта\nСтол|1100|2|Открыта\nШкаф|50.25|3|Открыта"));
  // The same data for ivan in the other state: Стол shrinks to client 101's 100, and the line of
  // 40 now appears, as its sale is one of 101's.
  QCOMPARE(Rows(*f.db, Build(*f.db, f.Ivan(), Products, 4, {}).TableSql),
           QStringLiteral("Стол|100|1|Заинтересованность\nШкаф|40|4|Заинтересованность"));
}

void TestStandardReports::geographyRelationsDiagrams() {
  ReportsFixture f;
  TReport r = Build(*f.db, f.Admin(), Geography, 0, {});
  QCOMPARE(r.Title, QStringLiteral("Статистика по продажам на определенный регион."));
  QCOMPARE(Count(*f.db, r.TableSql), 9);  // ten sales per client, states 1 twice
  QVERIFY(Rows(*f.db, r.TableSql).startsWith(QStringLiteral("Московская|")));
  r = Build(*f.db, f.Admin(), Geography, 1, {});
  QCOMPARE(Fields(*f.db, r.TableSql).at(2), QStringLiteral("Населенный_пункт"));
  r = Build(*f.db, f.Admin(), Relations, 0, {QDate(2024, 1, 1), QDate(2024, 1, 31)});
  // The relations of client 101 alone, as those of 202 are dated in March.
  QCOMPARE(Count(*f.db, r.TableSql), 10);
  QCOMPARE(Fields(*f.db, r.TableSql).first(), QStringLiteral("f_Client"));
  r = Build(*f.db, f.Admin(), Relations, 1, {QDate(2024, 1, 1), {}});
  // An end left open reaches far enough to take in March as well, so both clients appear.
  QCOMPARE(Rows(*f.db, r.TableSql), QStringLiteral("Альфа||10|ivan\nБета||10|ivan"));
  r = Build(*f.db, f.Admin(), Diagrams, 0, {});
  QCOMPARE(r.Chart, TChart::Pie);
  QCOMPARE(r.ChartTitle, QStringLiteral("Вид диаграммы \"Численность сотрудников клиента\""));
  QCOMPARE(Fields(*f.db, r.TableSql), (QStringList{QStringLiteral("Численность_сотрудников"), QStringLiteral("Клиентов")}));
  const auto slices = PieSlices(*f.db, r.ChartSql);
  // Both clients have the same number of employees, so they make one slice with the value 2.
  QCOMPARE(slices.size(), 1);
  QCOMPARE(slices[0].Label, QStringLiteral("до 10"));
  QCOMPARE(slices[0].Value, 2.0);
  r = Build(*f.db, f.Admin(), Diagrams, 3, {QDate(2024, 3, 1), QDate(2024, 3, 31)});
  // Ten relations in March, none with a contact method: they are counted under an empty name, not
  // dropped.
  QCOMPARE(Rows(*f.db, r.TableSql), QStringLiteral("|10"));
}

void TestStandardReports::captions_data() {
  QTest::addColumn<QString>("field");
  QTest::addColumn<QString>("caption");
  // Column names carry punctuation as digits: 9 opens a bracket, 8 is a comma, 0 closes the
  // bracket, and an underscore is a space. So "_9республика8_округ8_край0" becomes " (республика,
  // округ, край)".
  QTest::newRow("region") << "Область_9республика8_округ8_край0" << "Область (республика, округ, край)";
  QTest::newRow("product") << "Товар_9услуга0" << "Товар (услуга)";
  QTest::newRow("plain") << "E_Mail" << "E Mail";
  // A name without underscores or code digits passes through unchanged, as the columns of the
  // sales period report do.
  QTest::newRow("bracketed") << "Кол-во продаж" << "Кол-во продаж";
}

void TestStandardReports::captions() {
  QFETCH(QString, field);
  QFETCH(QString, caption);
  QCOMPARE(DecodeCaption(field), caption);
}

void TestStandardReports::visibility_data() {
  QTest::addColumn<int>("category");
  QTest::addColumn<int>("kind");
  // Covers the catalogue by its own sizes: 4 + 16 + 11 + 2 + 2 + 5 = 40 reports, less the product
  // list, gives 39 rows. A report added to the catalogue is tested without a change here.
  for (int c = 0; c < 6; ++c)
    for (int k = 0; k < ReportNames(c).size(); ++k) {
      if (c == Products && k == 0) continue;  // the product list holds no client data
      // The row name is category and kind, so a failure in "1-13" points straight at Build(Sales,
      // 13).
      QTest::addRow("%d-%d", c, k) << c << k;
    }
}

// The restricted user sees his client's share only: the report equals the
// administrator's report over a database without the other client.
void TestStandardReports::visibility() {
  QFETCH(int, category);
  QFETCH(int, kind);
  ReportsFixture f;
  // The year holds the data of both clients, January for 101 and March for 202, so a report that
  // ignores the user cannot pass by chance.
  const TPeriod period{QDate(2024, 1, 1), QDate(2024, 12, 31)};
  const QString admin = Digest(*f.db, Build(*f.db, f.Admin(), category, kind, period));
  const QString ivan = Digest(*f.db, Build(*f.db, f.Ivan(), category, kind, period));
  // These two checks keep the final comparison meaningful: without them a report that came out
  // empty, or the same for everybody, would pass as well.
  QVERIFY(!ivan.isEmpty());
  QVERIFY(admin != ivan);
  // Without the other client's data the administrator sees what ivan saw.
  f.db->Exec(QStringLiteral("DELETE FROM Pays WHERE f_Sale IN (SELECT f_Id FROM Sales WHERE f_Client = 202)"));
  f.db->Exec(QStringLiteral("DELETE FROM SaleProducts WHERE f_Sale IN (SELECT f_Id FROM Sales WHERE f_Client = 202)"));
  // The sales go after their payments and lines, which are found through them; in the other order
  // the subqueries would find nothing and the rows would stay behind.
  f.db->Exec(QStringLiteral("DELETE FROM Sales WHERE f_Client = 202"));
  f.db->Exec(QStringLiteral("DELETE FROM Relations WHERE f_Client = 202"));
  f.db->Exec(QStringLiteral("DELETE FROM Clients WHERE f_InternalId = 202"));
  // Built anew for the administrator on the reduced data. The digest covers table and chart, so a
  // chart that counts the other client fails even when the table is right.
  QCOMPARE(Digest(*f.db, Build(*f.db, f.Admin(), category, kind, period)), ivan);
}

void TestStandardReports::restrictedUserGroupedReports_data() {
  QTest::addColumn<int>("category");
  QTest::addColumn<int>("kind");
  QTest::addColumn<QDate>("from");
  QTest::addColumn<QString>("rows");
  // Client 303 is listed for nobody, so every user sees it; ivan also sees
  // his 101 and never petr's 202. 101 was created on 15.01, 303 on 10.02.
  const QString ivan101 =
      "Московская|Закрыта (оплата)|Стол|2\nМосковская|Заинтересованность|Стол|1\nМосковская|Оплачено без отгрузки|Стол|1\n"
      "Московская|Оплачено частично без отгрузки|Стол|1\nМосковская|Оплачено с отгрузкой|Стол|1\n"
      "Московская|Оплачено частично с отгрузкой|Стол|1\nМосковская|Отгружено без оплаты|Стол|1\nМосковская|Предзаказ|Стол|1";
  // Client 303 has no region, so its row starts with an empty cell and sorts first. The rows of
  // 101 add up to its ten sales: 1 open, 2 closed and 7 in other states.
  QTest::newRow("region, the year") << int(Geography) << 0 << QDate(2024, 1, 1)
                                    << "|Открыта|Стул|1\nМосковская|Открыта|Стол|1\n" + ivan101;
  QTest::newRow("region, from February") << int(Geography) << 0 << QDate(2024, 2, 1) << "|Открыта|Стул|1";
  // Client 303 has no number of employees and forms a group with an empty name, ahead of the group
  // of client 101.
  QTest::newRow("employees, the year") << int(Diagrams) << 0 << QDate(2024, 1, 1) << "|1\nдо 10|1";
  QTest::newRow("employees, from February") << int(Diagrams) << 0 << QDate(2024, 2, 1) << "|1";
  // The relations' own dates: 101's of 10.01, 303's of 11.02.
  QTest::newRow("contact methods, the year") << int(Diagrams) << 3 << QDate(2024, 1, 1) << "|11";
  // For the year, 10 relations of client 101 and 1 of client 303 make 11, all without a method.
  // From February the single one of 303 remains.
  QTest::newRow("contact methods, from February") << int(Diagrams) << 3 << QDate(2024, 2, 1) << "|1";
}

// The reports that read the clients of the period once and group them: a
// restricted user gets the clients listed for him and those listed for
// nobody, within the period.
void TestStandardReports::restrictedUserGroupedReports() {
  QFETCH(int, category);
  QFETCH(int, kind);
  QFETCH(QDate, from);
  QFETCH(QString, rows);
  ReportsFixture f;
  // Added without a ClientUsers row, which is what makes the client listed for nobody.
  f.AddClient(303, QStringLiteral("Гамма"), QStringLiteral("2024-02-10 12:00:00"));
  f.db->Exec(QStringLiteral("INSERT INTO Products (f_Name, f_Price, f_PriceStart) VALUES ('Стул', 10, 5)"));
  const qint64 sale = f.AddSale(303, QStringLiteral("2024-02-11 00:00:00"), 0, 0, 10);
  f.db->Exec(QStringLiteral("INSERT INTO SaleProducts (f_Sale, f_Name, f_SizeInt, f_TotalSumm, f_TotalSummFloat) "
                            "VALUES (@0, 'Стул', 1, '10', 10)"),
             {sale});
  const TReport r = Build(*f.db, f.Ivan(), category, kind, {from, QDate(2024, 12, 31)});
  QCOMPARE(Rows(*f.db, r.TableSql), rows);
}

void TestStandardReports::relationsOfMissingClientsLeftOut_data() {
  QTest::addColumn<bool>("admin");
  QTest::addColumn<int>("category");
  QTest::addColumn<int>("kind");
  QTest::addColumn<QString>("rows");
  // The two stray relations use the method Звонок, which nothing else here does. If one slipped
  // in, a third group would appear, not just a higher count.
  QTest::newRow("contact methods") << true << int(Diagrams) << 3 << "|20\nПочта|1";
  // Альфа has its ten relations and the added one by mail.
  QTest::newRow("relations counted") << true << int(Relations) << 1 << "Альфа||11|ivan\nБета||10|ivan";
  QTest::newRow("contact methods, user") << false << int(Diagrams) << 3 << "|10\nПочта|1";
  QTest::newRow("relations counted, user") << false << int(Relations) << 1 << "Альфа||11|ivan";
}

// Relations whose client number no client has (deleted, or none at all) are
// in no report, also when that number is still opened to users; a user gets
// those of his clients and of the clients listed for nobody.
void TestStandardReports::relationsOfMissingClientsLeftOut() {
  QFETCH(bool, admin);
  QFETCH(int, category);
  QFETCH(int, kind);
  QFETCH(QString, rows);
  ReportsFixture f;
  const int call = f.AddValue(3, QStringLiteral("Звонок"));
  const int mail = f.AddValue(3, QStringLiteral("Почта"));
  // Three relations: one of client number 909, which no client has, one without a client, and one
  // of client 101 that must be counted.
  f.db->Exec(QStringLiteral("INSERT INTO Relations (f_Client, f_Type, f_Method, f_Date, f_user) VALUES "
                            "(909, 0, @0, '2024-01-12 00:00:00', @2), (NULL, 0, @0, '2024-01-12 00:00:00', @2), "
                            "(101, 0, @1, '2024-01-12 00:00:00', @2)"),
             {call, mail, f.ivan});
  // Opens the missing client to both users, so a check against ClientUsers alone would let its
  // relation through; the client itself has to exist too.
  f.db->Exec(QStringLiteral("INSERT INTO ClientUsers (f_client, f_user) VALUES (909, @0), (909, @1)"), {f.ivan, f.petr});
  const TReport r = Build(*f.db, admin ? f.Admin() : f.Ivan(), category, kind, {QDate(2024, 1, 1), QDate(2024, 12, 31)});
  QCOMPARE(Rows(*f.db, r.TableSql), rows);
  // Of the two reports tested, the contact methods have a pie. Its slices follow the table's
  // order, the empty method first, so Почта is the second.
  if (r.Chart == TChart::Pie) {
    const auto slices = PieSlices(*f.db, r.ChartSql);
    QCOMPARE(slices.size(), 2);
    QCOMPARE(slices[1].Label, QStringLiteral("Почта"));
    QCOMPARE(slices[1].Value, 1.0);
  }
}

void TestStandardReports::geographyGroupEdges_data() {
  QTest::addColumn<bool>("admin");
  QTest::addColumn<int>("kind");
  QTest::addColumn<bool>("textState");
  QTest::addColumn<QString>("rows");
  // Starts in the middle of a row: the cells for the place are put in front where byPlace is
  // assembled. The counts are those of both clients, hence 2 per state and 4 for the closed ones.
  const QString states =
      "Закрыта (оплата)|Стол|4\nМосковская|||Заинтересованность|Стол|2\nМосковская|||Оплачено без отгрузки|Стол|2\n"
      "Московская|||Оплачено частично без отгрузки|Стол|2\nМосковская|||Оплачено с отгрузкой|Стол|2\n"
      "Московская|||Оплачено частично с отгрузкой|Стол|2\nМосковская|||Отгружено без оплаты|Стол|2\n"
      "Московская|||Предзаказ|Стол|2\n";
  // The sales of client 303. Names sort by the alphabet, with "ё" right after "е" and before "с",
  // which plain code point order would not give. A missing state comes before the named ones, and
  // a missing product before the named products.
  const QString khimki = "Московская||Химки||Стол|1\nМосковская||Химки|Открыта||1\nМосковская||Химки|Открыта|елка|1\n"
                         "Московская||Химки|Открыта|Ёлка|1\nМосковская||Химки|Открыта|Стул|3";
  const QString byPlace = "|||Открыта|Стол|1\nМосковская|||Открыта|Стол|2\nМосковская|||" + states + khimki;
  QTest::newRow("by place") << true << 1 << false << byPlace;
  // SQLite sorts NULL before numbers and numbers before text, so the state 'нет' comes last. It
  // has no name to show and looks like the NULL state, yet stays a group of its own.
  QTest::newRow("by place, a state that is no number") << true << 1 << true << byPlace + "\nМосковская||Химки||Стол|1";
  // Without the city, client 303 falls together with the other clients of its region, so its rows
  // mix with theirs; the row of the missing state moves up to the head of the region.
  QTest::newRow("by region")
      << true << 0 << false
      << "|Открыта|Стол|1\nМосковская||Стол|1\nМосковская|Открыта||1\nМосковская|Открыта|елка|1\n"
         "Московская|Открыта|Ёлка|1\nМосковская|Открыта|Стол|2\nМосковская|Открыта|Стул|3\n"
         "Московская|Закрыта (оплата)|Стол|4\nМосковская|Заинтересованность|Стол|2\nМосковская|Оплачено без отгрузки|Стол|2\n"
         "Московская|Оплачено частично без отгрузки|Стол|2\nМосковская|Оплачено с отгрузкой|Стол|2\n"
         "Московская|Оплачено частично с отгрузкой|Стол|2\nМосковская|Отгружено без оплаты|Стол|2\n"
         "Московская|Предзаказ|Стол|2";
  // Without client 202 the counts of the fixture's sales are halved. Clients 303 and 404 are
  // listed for nobody, so their rows stay as the administrator sees them.
  QTest::newRow("by place, user")
      << false << 1 << false
      << "|||Открыта|Стол|1\nМосковская|||Открыта|Стол|1\nМосковская|||Закрыта (оплата)|Стол|2\n"
         "Московская|||Заинтересованность|Стол|1\nМосковская|||Оплачено без отгрузки|Стол|1\n"
         "Московская|||Оплачено частично без отгрузки|Стол|1\nМосковская|||Оплачено с отгрузкой|Стол|1\n"
         "Московская|||Оплачено частично с отгрузкой|Стол|1\nМосковская|||Отгружено без оплаты|Стол|1\n"
         "Московская|||Предзаказ|Стол|1\n" + khimki;
}

// The geography reports group as SQLite's GROUP BY did: places, state and
// product name, NULL first; names equal but for case are one group under the
// name of its first line ("ё" stays apart from "е"); lines of sales of a
// number no client has are left out.
void TestStandardReports::geographyGroupEdges() {
  QFETCH(bool, admin);
  QFETCH(int, kind);
  QFETCH(bool, textState);
  QFETCH(QString, rows);
  ReportsFixture f;
  const int khimki = f.AddValue(6, QStringLiteral("Химки"));
  f.AddClient(303, QStringLiteral("Гамма"), QStringLiteral("2024-02-10 12:00:00"));
  f.AddClient(404, QStringLiteral("Дельта"), QStringLiteral("2024-02-10 12:00:00"));
  f.db->Exec(QStringLiteral("UPDATE Clients SET f_UrRegion = @0, f_UrCity = @1 WHERE f_InternalId = 303"),
             {QString::number(f.region), QString::number(khimki)});
  const QString line = QStringLiteral("INSERT INTO SaleProducts (f_Sale, f_Name, f_SizeInt) VALUES (@0, @1, 1)");
  const qint64 open = f.AddSale(303, QStringLiteral("2024-02-11 00:00:00"), 0, 0, 10);
  // The order matters: "Стул" is inserted first and so names the group of three spellings. The
  // empty QVariant stores a NULL name, which is a group of its own.
  for (const QVariant& name : {QVariant(QStringLiteral("Стул")), QVariant(QStringLiteral("Ёлка")),
                               QVariant(QStringLiteral("стул")), QVariant(), QVariant(QStringLiteral("елка")),
                               QVariant(QStringLiteral("СТУЛ"))})
    f.db->Exec(line, {open, name});
  const qint64 noState = f.AddSale(303, QStringLiteral("2024-02-12 00:00:00"), 0, 0, 10);
  f.db->Exec(QStringLiteral("UPDATE Sales SET f_CloseState = NULL WHERE f_Id = @0"), {noState});
  f.db->Exec(line, {noState, QStringLiteral("Стол")});
  // A state that is text and not a number, added for one data row so that the others keep the
  // plain result.
  if (textState) {
    const qint64 odd = f.AddSale(303, QStringLiteral("2024-02-13 00:00:00"), 0, 0, 10);
    f.db->Exec(QStringLiteral("UPDATE Sales SET f_CloseState = 'нет' WHERE f_Id = @0"), {odd});
    f.db->Exec(line, {odd, QStringLiteral("Стол")});
  }
  // Client 404 has no region or city, which gives the row with empty places at the top.
  f.db->Exec(line, {f.AddSale(404, QStringLiteral("2024-02-11 00:00:00"), 0, 0, 10), QStringLiteral("Стол")});
  // No client has the number 909, so this line must show in no row; if it did, the count of the
  // row without a place would be 2.
  f.db->Exec(line, {f.AddSale(909, QStringLiteral("2024-02-11 00:00:00"), 0, 0, 10), QStringLiteral("Стол")});
  const TReport r = Build(*f.db, admin ? f.Admin() : f.Ivan(), Geography, kind, {});
  QCOMPARE(Rows(*f.db, r.TableSql), rows);
}

void TestStandardReports::lastDayIncluded() {
  ReportsFixture f;
  // Client 101 was created at 10:00 on 15.01.2024: a period ending that day holds it.
  const TReport r = Build(*f.db, f.Admin(), Clients, 0, {QDate(2024, 1, 15), QDate(2024, 1, 15)});
  // Comparing with the bare date would end the period at midnight and lose a client created at
  // 10:00, so the end has to reach through the whole day.
  QCOMPARE(Count(*f.db, r.TableSql), 1);
}

void TestStandardReports::brokenStatementThrows() {
  ReportsFixture f;
  f.db->Exec(QStringLiteral("DROP TABLE CloseStates"));
  // Built outside the check on purpose: Build must succeed without the table, and the error has to
  // come from running the statement.
  const TReport r = Build(*f.db, f.Admin(), Sales, 0, {});
  QVERIFY_THROWS_EXCEPTION(TDbError, Count(*f.db, r.TableSql));
}

void TestStandardReports::funnel() {
  ReportsFixture f;
  auto labels = [](const QVector<TFunnelBar>& bars) {
    QStringList l;
    for (const auto& b : bars) l << b.Label;
    return l;
  };
  // 20 lines of 100 and 1000: 11000 in all, 1100 per state.
  auto bars = Funnel(*f.db, f.Admin(), {}, {}, 0);
  // "Закрыта" gathers more than the closed state: of each client's ten sales, 2 are closed and 5
  // are paid or shipped in some way. That is 7 x 1100 = 7700, and the four parts add up to 100%.
  QCOMPARE(labels(bars), (QStringList{QStringLiteral("Все (11000, 100%)"), QStringLiteral("Заинтересованность (1100, 10%)"),
                                      QStringLiteral("Предзаказ (1100, 10%)"), QStringLiteral("Открыта (1100, 10%)"),
                                      QStringLiteral("Закрыта (7700, 70%)")}));
  QCOMPARE(bars[4].Value, 7700.0);
  bars = Funnel(*f.db, f.Admin(), QDate(2024, 1, 1), QDate(2024, 1, 10), 0);
  // The ten sales of client 101 are dated 10.01, the last day of the period, and count: 10 x 100 =
  // 1000.
  QCOMPARE(bars[0].Label, QStringLiteral("Все (1000, 100%)"));
  bars = Funnel(*f.db, f.Ivan(), {}, {}, 0);
  QCOMPARE(bars[0].Label, QStringLiteral("Все (1000, 100%)"));
  // The last argument picks a product by id, and 0 means no such filter. The id used here has no
  // sale lines.
  bars = Funnel(*f.db, f.Admin(), {}, {}, f.product + 1);
  // The first bar shows 100% even for a total of 0, while the others show 0%, so a zero total must
  // not be divided by.
  QCOMPARE(bars[0].Label, QStringLiteral("Все (0, 100%)"));
  QCOMPARE(bars[1].Label, QStringLiteral("Заинтересованность (0, 0%)"));
}

void TestStandardReports::funnelEdges() {
  TestTree tree;
  auto db = tree.Connect();
  // There is no fixture in this test, so the administrator's session is made directly.
  const TSession admin = ReportsFixture::As(1, kRoleAdmin);
  QStringList labels;
  for (const auto& b : Funnel(*db, admin, {}, {}, 0)) labels << b.Label;
  QCOMPARE(labels, (QStringList{QStringLiteral("Все (0, 100%)"), QStringLiteral("Заинтересованность (0, 0%)"),
                                QStringLiteral("Предзаказ (0, 0%)"), QStringLiteral("Открыта (0, 0%)"),
                                QStringLiteral("Закрыта (0, 0%)")}));
  // 2500.5 of 10001; a sale in state 3 counts in "Все" only.
  db->Exec(QStringLiteral("INSERT INTO Sales (f_Id, f_Client, f_Date, f_CloseState) VALUES (1, 5, '2024-01-01 00:00:00', 2)"));
  db->Exec(QStringLiteral("INSERT INTO Sales (f_Id, f_Client, f_Date, f_CloseState) VALUES (2, 5, '2024-01-01 00:00:00', 3)"));
  // The sums are given as text in f_TotalSumm and the float column is left out, so the funnel's
  // totals come from the text: 2500.5 + 7500.5 = 10001.
  db->Exec(QStringLiteral("INSERT INTO SaleProducts (f_Sale, f_TotalSumm) VALUES (1, '2500.5'), (2, '7500.5')"));
  const auto bars = Funnel(*db, admin, {}, {}, 0);
  QCOMPARE(bars[0].Label, QStringLiteral("Все (10001, 100%)"));
  // 2500.5 / 10001 is 25.0025%, shown as a whole 25. No client 5 is added in this test, yet its
  // sales count for the administrator.
  QCOMPARE(bars[1].Label, QStringLiteral("Заинтересованность (2500.5, 25%)"));
  QCOMPARE(bars[4].Label, QStringLiteral("Закрыта (0, 0%)"));
}

void TestStandardReports::statistics() {
  ReportsFixture f;
  QStringList lines = Statistics(*f.db, f.Admin(), QDate(2024, 1, 1), QDate(2024, 1, 31));
  // Spacer lines hold one space and are not empty. The parts need not add up to the total: 1
  // interested, 1 open and 2 closed of 10 sales, the closed ones being 1 paid and 1 refused.
  QCOMPARE(lines, (QStringList{QStringLiteral("Статистика за период с 01.01.2024 по 31.01.2024"),
                               QStringLiteral("-------------------------"),
                               QStringLiteral("Всего продаж 10 на сумму 1000"), QStringLiteral(" "),
                               QStringLiteral("из них:    заинтересовано 1 на сумму 100"), QStringLiteral(" "),
                               QStringLiteral("           открытых 1 на сумму 100"), QStringLiteral(" "),
                               QStringLiteral("           закрытых 2 на сумму 200"), QStringLiteral(" "),
                               QStringLiteral("           из них:    оплаченных 1 на сумму 100"), QStringLiteral(" "),
                               QStringLiteral("                      отказов 1 на сумму 100")}));
  // Only the end: no heading, counted from the earliest date; the restricted user sees his client's sales.
  lines = Statistics(*f.db, f.Ivan(), {}, QDate(2024, 12, 31));
  QCOMPARE(lines.first(), QStringLiteral("Всего продаж 10 на сумму 1000"));
  lines = Statistics(*f.db, f.Admin(), {}, {});
  // With no period the sales of both clients count: 1000 + 10000 = 11000.
  QCOMPARE(lines.first(), QStringLiteral("Всего продаж 20 на сумму 11000"));
  // No sale in the period: empty sums in the first lines, zeros in the closed ones.
  lines = Statistics(*f.db, f.Admin(), QDate(2020, 1, 1), {});
  QCOMPARE(lines.at(0), QStringLiteral("Статистика за период с 01.01.2020"));
  lines = Statistics(*f.db, f.Admin(), QDate(2020, 1, 1), QDate(2020, 1, 2));
  // An SQL SUM over no rows is NULL, which shows as empty text, so the expected line ends in a
  // space.
  QCOMPARE(lines.at(2), QStringLiteral("Всего продаж 0 на сумму "));
  QCOMPARE(lines.last(), QStringLiteral("                      отказов 0 на сумму 0"));
}

ORVANTA_TEST_GUILESS_MAIN(TestStandardReports);

}  // namespace tst_standardreports
#include "tst_standardreports.moc"
