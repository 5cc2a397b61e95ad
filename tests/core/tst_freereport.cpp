// The free report builder: statement texts for a table of compositions, each
// run against a real database, the stored form of saved compositions and
// the period and visibility of a run.
#include <QtTest>

#include "ClientRegistry.h"
#include "FreeReport.h"
#include "TConnection.h"
#include "TDataSet.h"
#include "TSession.h"
#include "TestSession.h"
#include "TestTree.h"
#include "TestRegistry.h"

// Builds statements from report compositions, compares their text with expected SQL and runs them
// on a real database, so both the wording and the clients found are checked. The rows seeded once
// in initTestCase, and the ids it leaves in the file-level variables, are shared by the later
// tests, and the expected client lists depend on them. LogInAs has to come before ResultSql,
// because the session decides which clients the statement may return. Other tests cover the stored
// JSON form, saved compositions and the sales statement.
Q_DECLARE_METATYPE(TFreeComposition)

namespace tst_freereport {

using Ids = QList<qint64>;

namespace {
// Visibility condition that lets every client through. Its spaces are part of the compared text:
// the leading one is the second space before "true" in kWhere.
const QString kAll = QStringLiteral(" true ");
// Opening of a filter-mode statement; the report-mode texts below open with "SELECT f_internalId,
// " instead.
const QString kFilterHead =
    QStringLiteral("SELECT *, (SELECT Max(f_date) FROM Relations WHERE f_client = Clients.f_internalId) AS f_relDate, ");
// date_place stays in the text BuildSql returns, and ResultSql puts the period condition in its
// place.
const QString kWhere = QStringLiteral(" WHERE  (date_place) AND  true ");
// Ids of the rows fixed by the data of init().
int tver = 0, moscow = 0, trade = 0, build = 0, site = 0, ivan = 0, petr = 0;
}  // namespace

class TestFreeReport : public QObject {
  Q_OBJECT

  TestTree tree;
  // Declared after tree, so it is destroyed first and the connection is gone before the tree is.
  std::unique_ptr<TConnection> db;

  // Returns the id of the new list entry. Clients and parameters store this id as text, not the
  // entry's wording.
  int value(int collection, const QString& text) {
    db->Exec(QStringLiteral("INSERT INTO CollectionValue (f_Collection, f_Value) VALUES (@0, @1)"), {collection, text});
    return int(db->LastInsertId());
  }
  void client(qint64 id, const QString& created, const QString& column = {}, const QVariant& v = {}) {
    db->Exec(QStringLiteral("INSERT INTO Clients (f_InternalId, f_Name, f_createDate) VALUES (@0, @1, @2)"),
             {id, QStringLiteral("Клиент %1").arg(id), created});
    if (!column.isEmpty()) set(id, column, v);
  }
  // A column name cannot be a bound parameter, so it is spliced into the text, while the value is
  // bound. Pass only column names written in the test itself.
  void set(qint64 id, const QString& column, const QVariant& v) {
    db->Exec(QStringLiteral("UPDATE Clients SET %1 = @0 WHERE f_InternalId = @1").arg(column), {v, id});
  }
  // A sale with state 0 is the kind that SaleState 3 selects, through f_CloseState = 0.
  qint64 sale(qint64 client, int state, const QList<int>& products) {
    db->Exec(QStringLiteral("INSERT INTO Sales (f_Client, f_CloseState) VALUES (@0, @1)"), {client, state});
    // Read before the loop, because the inserts into SaleProducts would change the last inserted
    // id.
    const qint64 id = db->LastInsertId();
    for (int p : products) db->Exec(QStringLiteral("INSERT INTO SaleProducts (f_Sale, f_Product) VALUES (@0, @1)"), {id, p});
    return id;
  }
  // The first column of a statement's rows.
  QVariantList column(const QString& sql) {
    TDataSet q(db.get());
    q.SQL = sql;
    q.Open();
    QVariantList values;
    for (int r = 0; r < q.RecordCount(); ++r) values << q.ValueAt(r, 0);
    return values;
  }
  // Wraps the statement as a subquery, so it must expose f_internalId. DISTINCT folds a client
  // that is repeated by a join, and the ordering lets the result be compared with a plain
  // ascending list.
  Ids run(const QString& sql) {
    Ids ids;
    for (const QVariant& v : column(QStringLiteral("SELECT DISTINCT f_internalId FROM (") + sql +
                                        QStringLiteral(") ORDER BY f_internalId")))
      ids << v.toLongLong();
    return ids;
  }

private slots:
  void initTestCase() {
    db = tree.Connect();
    db->Exec(QStringLiteral("INSERT INTO Users (f_Login, f_Access) VALUES ('Иван', 'пользователь')"));
    ivan = int(db->LastInsertId());
    db->Exec(QStringLiteral("INSERT INTO Users (f_Login, f_Access) VALUES ('Пётр', 'пользователь')"));
    petr = int(db->LastInsertId());
    tver = value(6, QStringLiteral("Тверь"));
    moscow = value(6, QStringLiteral("Москва"));
    trade = value(1, QStringLiteral("Торговля"));
    // 101 has its city in f_FactCity and 102 in f_UrCity, so a city condition can reach either
    // client through a different column of the same list.
    client(101, QStringLiteral("2024-01-10 10:00:00"), QStringLiteral("f_FactCity"), QString::number(tver));
    set(101, QStringLiteral("f_Activity"), QString::number(trade));
    set(101, QStringLiteral("f_Phone"), QStringLiteral("111"));
    client(102, QStringLiteral("2024-02-10 10:00:00"), QStringLiteral("f_UrCity"), QString::number(moscow));
    set(102, QStringLiteral("f_Activity"), QString::number(trade));
    // Moscow is set here but no activity, so the grouped conditions must leave 103 out.
    client(103, QStringLiteral("2024-03-10 10:00:00"), QStringLiteral("f_FactCity"), QString::number(moscow));
    client(104, QStringLiteral("2024-04-10 10:00:00"), QStringLiteral("f_vladelec"), QStringLiteral("O'Brien"));
    // The value equals a column name. Without quotes the condition would compare f_vladelec with
    // the client's own name and miss this row.
    client(105, QStringLiteral("2024-05-10 10:00:00"), QStringLiteral("f_vladelec"), QStringLiteral("f_Name"));
    // Type 6 shares its number with the list of cities.
    db->Exec(QStringLiteral("INSERT INTO OtherTypes (f_Id, f_TypeName, f_TypeTip, f_ValueType) VALUES "
                            "(6, 'Отрасль', '1', 'String'), (8, 'Канал', '2', 'String')"));
    build = value(90, QStringLiteral("Стро'й"));
    site = value(91, QStringLiteral("Сайт"));
    // Both clients get the same parameter value, so only a further condition can tell them apart.
    db->Exec(QStringLiteral("INSERT INTO OtherList (f_Type, f_Client, f_Value) VALUES (6, 101, @0), (6, 102, @0)"),
             {QString::number(build)});
    // One closed sale holds both products, while 102 and 103 each have an open sale with just one
    // of them.
    sale(101, 2, {1, 2});
    const qint64 s2 = sale(102, 0, {1});
    sale(103, 0, {2});
    // For a sale parameter f_Client holds the sale's id, not the client's; the type number tells
    // the two uses apart.
    db->Exec(QStringLiteral("INSERT INTO OtherList (f_Type, f_Client, f_Value) VALUES (8, @0, @1)"), {s2, QString::number(site)});
    db->Exec(QStringLiteral("INSERT INTO Contacts (f_Client, f_FirstName) VALUES (101, 'Анна'), (101, 'Борис'), (103, 'Вера')"));
    // A row here limits 103 to the listed user. Clients without rows stay visible to everyone, and
    // f_allowEdit 0 still lets Пётр see the client.
    db->Exec(QStringLiteral("INSERT INTO ClientUsers (f_client, f_user, f_allowEdit) VALUES (103, @0, 0)"), {petr});
  }

  void buildSql_data() {
    QTest::addColumn<TFreeComposition>("c");
    QTest::addColumn<QString>("sql");  // empty: not compared
    QTest::addColumn<Ids>("found");
    TFreeComposition filter;
    filter.ReportMode = false;
    QTest::newRow("фильтр без условий") << filter << kFilterHead + QStringLiteral(" f_name AS Наименование FROM Clients ") + kWhere
                                         << Ids{101, 102, 103, 104, 105};
    TFreeComposition columns;
    // Code 0 picks a built-in column, and another code picks the additional parameter of that
    // type, returned as P6 here. E-Mail gets the alias E_Mail because a bare hyphen would not
    // parse as part of a name.
    columns.Columns = {{0, QStringLiteral("Телефон")}, {0, QStringLiteral("E-Mail")}, {6, QStringLiteral("Отрасль")}};
    QTest::newRow("столбцы в порядке добавления")
        << columns
        << QStringLiteral("SELECT f_internalId, Clients.f_Phone AS Телефон, Clients.f_EMail AS E_Mail,  (SELECT (SELECT f_Value "
                          "FROM CollectionValue WHERE CollectionValue.f_Id = OtherList.f_Value) from OtherList where "
                          "OtherList.f_Client = Clients.f_InternalId and OtherList.f_Type = 6) as P6 FROM Clients ") + kWhere
        << Ids{101, 102, 103, 104, 105};
    TFreeComposition grouping = filter;
    // The city comes first here, yet the expected text puts list 1 before list 6 and joins both
    // city fields with OR. 101 passes by f_FactCity, 102 by f_UrCity, and 103 fails for lack of an
    // activity.
    grouping.Conditions = {{6, QStringLiteral("f_FactCity"), QString::number(tver)},
                           {1, QStringLiteral("f_Activity"), QString::number(trade)},
                           {6, QStringLiteral("f_UrCity"), QString::number(moscow)}};
    QTest::newRow("ИЛИ внутри списка, И между списками")
        << grouping
        << kFilterHead + QStringLiteral(" f_name AS Наименование FROM Clients ") + kWhere +
               QStringLiteral(" AND  (  f_Activity = %1  ) AND (  f_FactCity = %2  OR  f_UrCity = %3  )").arg(trade).arg(tver).arg(moscow)
        << Ids{101, 102};
    TFreeComposition login;
    // Code 16 compares text, so the value is quoted and its apostrophe doubled; list values are
    // written as bare numbers.
    login.Conditions = {{16, QStringLiteral("f_vladelec"), QStringLiteral("O'Brien")}};
    QTest::newRow("логин с кавычкой")
        << login << QStringLiteral("SELECT f_internalId,  f_name AS Наименование FROM Clients ") + kWhere +
                        QStringLiteral(" AND  (  f_vladelec = 'O''Brien'  )")
        << Ids{104};
    TFreeComposition columnName;
    columnName.Conditions = {{16, QStringLiteral("f_vladelec"), QStringLiteral("f_Name")}};
    QTest::newRow("логин, совпадающий с именем столбца") << columnName << QString() << Ids{105};
    TFreeComposition all;
    // Each product gets its own test on the sale id, so a single sale must hold both. Only the
    // sale of 101 does.
    all.Products = {1, 2};
    QTest::newRow("все товары в одной продаже")
        << all
        << QStringLiteral("SELECT f_internalId,  f_name AS Наименование FROM Clients ") + kWhere +
               QStringLiteral(" AND f_InternalId IN ( SELECT f_Client FROM Sales WHERE  f_id IN (SELECT f_Sale FROM SaleProducts "
                              "WHERE f_Product = 1) AND  f_id IN (SELECT f_Sale FROM SaleProducts WHERE f_Product = 2))")
        << Ids{101};
    TFreeComposition allOpen = all;
    // The one sale with both products has state 2, so requiring an open sale leaves nothing.
    allOpen.SaleState = 3;
    QTest::newRow("все товары, открытая продажа") << allOpen << QString() << Ids{};
    TFreeComposition any = all;
    // The products are joined with OR inside the subquery and the state test stands outside it, so
    // it applies to either product. 102 matches by product 1 and 103 by product 2.
    any.AllProducts = false;
    any.SaleState = 3;
    QTest::newRow("любой товар, открытая продажа")
        << any
        << QStringLiteral("SELECT f_internalId,  f_name AS Наименование FROM Clients ") + kWhere +
               QStringLiteral(" AND f_InternalId IN ( SELECT f_Client FROM Sales WHERE f_id IN (SELECT f_Sale FROM SaleProducts "
                              "WHERE  f_Product = 1 OR  f_Product = 2)  and f_CloseState = 0)")
        << Ids{102, 103};
    TFreeComposition params;
    // Parameter type 6 and the city list share a number but must form separate groups joined by
    // AND; joined by OR they would also bring in 101. The sale parameter without a text adds
    // nothing to the statement.
    params.Params = {{false, 6, QStringLiteral("Стро'й")}, {true, 8, QString()}};
    params.Conditions = {{6, QStringLiteral("f_UrCity"), QString::number(moscow)}};
    QTest::newRow("доп. параметр клиента с кавычкой и город: И")
        << params
        << QStringLiteral("SELECT f_internalId,  f_name AS Наименование FROM Clients ") + kWhere +
               QStringLiteral(" AND  (  f_UrCity = %1  ) AND (   (SELECT (SELECT CollectionValue.f_Value FROM CollectionValue "
                              "WHERE CollectionValue.f_Id = OtherList.f_Value)  FROM OtherList WHERE OtherList.f_Type = 6 AND "
                              "OtherList.f_Client = Clients.f_internalId)='Стро''й'   )")
                   .arg(moscow)
        << Ids{102};
    TFreeComposition saleParam;
    // Counts the client's sales that carry the value and requires more than zero, so one matching
    // sale is enough.
    saleParam.Params = {{true, 8, QStringLiteral("Сайт")}};
    QTest::newRow("доп. параметр продажи")
        << saleParam
        << QStringLiteral("SELECT f_internalId,  f_name AS Наименование FROM Clients ") + kWhere +
               QStringLiteral(" AND  (   (SELECT COUNT(Sales.f_id) FROM Sales WHERE (SELECT (SELECT CollectionValue.f_Value FROM "
                              "CollectionValue WHERE CollectionValue.f_Id = OtherList.f_Value)  FROM OtherList WHERE "
                              "OtherList.f_Type = 8 AND OtherList.f_Client = Sales.f_id)='Сайт' AND "
                              "Sales.f_Client=Clients.f_internalId)>0   )")
        << Ids{102};
    TFreeComposition contacts;
    // Contacts are joined by a condition in WHERE, so clients without contacts drop out and 101
    // comes back once per contact; run() folds the repeats.
    contacts.WithContacts = true;
    contacts.ContactColumns = {QStringLiteral("Имя")};
    QTest::newRow("контакты")
        << contacts
        << QStringLiteral("SELECT f_internalId,  f_name AS Наименование, Contacts.f_FirstName AS Имя FROM Clients, Contacts ") +
               kWhere + QStringLiteral(" AND Contacts.f_Client = Clients.f_InternalId ")
        << Ids{101, 103};
  }
  // Checks the text with its placeholder first, then the resolved statement, its rows and the JSON
  // round trip.
  void buildSql() {
    QFETCH(TFreeComposition, c);
    QFETCH(QString, sql);
    QFETCH(Ids, found);
    const TFreeStatement st = FreeReport::BuildSql(c, kAll);
    if (!sql.isEmpty()) QCOMPARE(st.Sql, sql);
    // For the administrator ResultSql must use the same visibility text as kAll, which is what
    // makes the next comparison possible.
    LogInAs(1, kRoleAdmin);
    const TFreeStatement result = FreeReport::ResultSql(c, Tests::Session(), {}, {});
    // The copy is needed because replace() edits the string in place and st is const.
    QCOMPARE(result.Sql, QString(st.Sql).replace(QStringLiteral("date_place"), FreeReport::PeriodCondition({}, {})));
    // Missing dates become the widest bounds instead of dropping the condition.
    QVERIFY(result.Sql.contains(QStringLiteral("(f_CreateDate >= DateValue('01/01/0100') AND f_CreateDate <= DateValue('31/12/9999') )")));
    QCOMPARE(run(result.Sql), found);
    // The stored form gives the same statement back.
    QCOMPARE(TFreeComposition::FromJson(c.ToJson()).value(), c);
  }

  void captionsOfParameterColumns() {
    TFreeComposition c;
    c.Columns = {{6, QStringLiteral("Отрасль")}, {0, QStringLiteral("Тип")}};
    const TFreeStatement st = FreeReport::BuildSql(c, kAll);
    // Only the parameter column needs a caption, since P6 says nothing to a reader; the built-in
    // one has no entry.
    QCOMPARE(st.Captions, (QHash<QString, QString>{{QStringLiteral("P6"), QStringLiteral("Отрасль")}}));
    const QVariantList values = column(QStringLiteral("SELECT P6 FROM (") +
                                           QString(st.Sql).replace(QStringLiteral("date_place"), FreeReport::PeriodCondition({}, {})) +
                                           QStringLiteral(") ORDER BY f_internalId"));
    // Rows are ordered by client, so index 0 is 101, which has the parameter, and index 2 is 103,
    // which has none.
    QCOMPARE(values.value(0).toString(), QStringLiteral("Стро'й"));
    QVERIFY(values.value(2).isNull());
  }

  void periodAndVisibility() {
    TFreeComposition c;
    LogInAs(1, kRoleAdmin);
    // 102 was created on 10 February and 103 on 10 March; 104, created on 10 April, falls after
    // the end date.
    QCOMPARE(run(FreeReport::ResultSql(c, Tests::Session(), QDate(2024, 2, 1), QDate(2024, 4, 1)).Sql), (Ids{102, 103}));
    // With no end date the period stays open, so 105 from May is included.
    QCOMPARE(run(FreeReport::ResultSql(c, Tests::Session(), QDate(2024, 4, 1), {}).Sql), (Ids{104, 105}));
    LogInAs(ivan, kRoleUser);  // 103 is open to Пётр only
    QCOMPARE(run(FreeReport::ResultSql(c, Tests::Session(), {}, {}).Sql), (Ids{101, 102, 104, 105}));
  }

  // Every text here must be refused as a whole. Column names, field names, numeric values and
  // product ids end up unquoted in the SQL, so they have to be checked while the JSON is read.
  void storedForm_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("SQL старой версии") << QStringLiteral("SELECT f_internalId FROM Clients WHERE (date_place)");
    QTest::newRow("пусто") << QString();
    QTest::newRow("другая версия") << QStringLiteral("{\"format\":2,\"mode\":\"report\"}");
    QTest::newRow("чужой столбец") << QStringLiteral("{\"format\":1,\"mode\":\"report\",\"columns\":[{\"name\":\"f_Id; DROP\"}]}");
    QTest::newRow("чужое поле условия")
        << QStringLiteral("{\"format\":1,\"mode\":\"filter\",\"conditions\":[{\"kind\":\"field\",\"code\":6,\"field\":\"1=1 OR f_Name\",\"value\":3}]}");
    // A city value is written into the statement without quotes, so text in place of a number must
    // not load.
    QTest::newRow("текст вместо числа")
        << QStringLiteral("{\"format\":1,\"mode\":\"filter\",\"conditions\":[{\"kind\":\"field\",\"code\":6,\"field\":\"f_UrCity\",\"value\":\"3 OR 1\"}]}");
    QTest::newRow("товар не числом") << QStringLiteral("{\"format\":1,\"mode\":\"report\",\"products\":[\"1) OR (1\"]}");
  }
  void storedForm() {
    QFETCH(QString, text);
    QVERIFY(!TFreeComposition::FromJson(text).has_value());
  }

  void savedCompositions() {
    TFreeComposition c;
    c.ReportMode = false;
    c.Conditions = {{6, QStringLiteral("f_FactCity"), QString::number(moscow)}};
    const qint64 id = SavedReports::Add(*db, QString(), QStringLiteral("Клиенты из Москвы"), c);
    QCOMPARE(db->Scalar(QStringLiteral("SELECT f_name FROM SavedReports WHERE f_Id = @0"), {id}).toString(), QString());
    // The row keeps the composition, not a finished statement. The SQL is built again for each
    // run, so it follows the visibility of whoever runs it.
    QVERIFY(!db->Scalar(QStringLiteral("SELECT f_sql FROM SavedReports WHERE f_Id = @0"), {id}).toString().contains(QStringLiteral("SELECT")));
    SavedReports::Rename(*db, id, QStringLiteral("Москва"), QStringLiteral("Все из Москвы"));
    // Joins both columns so that one query checks the name and the comment.
    QCOMPARE(db->Scalar(QStringLiteral("SELECT f_name || '|' || f_comment FROM SavedReports WHERE f_Id = @0"), {id}).toString(),
             QStringLiteral("Москва|Все из Москвы"));
    QCOMPARE(SavedReports::Load(*db, id).value(), c);
    // Another user runs it with his own visibility.
    LogInAs(ivan, kRoleUser);
    // Only 103 has Moscow in f_FactCity, and it is hidden from Иван, so his result is empty; Пётр
    // gets it from the same saved row.
    QCOMPARE(run(FreeReport::ResultSql(*SavedReports::Load(*db, id), Tests::Session(), {}, {}).Sql), Ids{});
    LogInAs(petr, kRoleUser);
    QCOMPARE(run(FreeReport::ResultSql(*SavedReports::Load(*db, id), Tests::Session(), {}, {}).Sql), Ids{103});
    SavedReports::Remove(*db, id);
    QVERIFY(!SavedReports::Load(*db, id).has_value());
  }

  void salesStatement() {
    // 101 has a single sale, so it gets one payment of 10. With the sum 25.5 set next, the debt
    // f_Dolg must be 25.5 - 10 = 15.5.
    db->Exec(QStringLiteral("INSERT INTO Pays (f_Sale, f_Summ) SELECT f_Id, 10 FROM Sales WHERE f_Client = 101"));
    db->Exec(QStringLiteral("UPDATE Sales SET f_SummToGrid = '25.5' WHERE f_Client = 101"));
    QCOMPARE(db->Scalar(QStringLiteral("SELECT f_Dolg FROM (") + FreeReport::SalesStatement({101, 102}) +
                        QStringLiteral(") WHERE f_Client = 101")).toDouble(),
             15.5);
    QCOMPARE(column(QStringLiteral("SELECT f_Id FROM (") + FreeReport::SalesStatement({101, 102}) + QStringLiteral(")")).size(), 2);
    // An empty client list still has to give a statement that runs, so IN receives one number that
    // matches no client and no rows come back.
    const QString none = FreeReport::SalesStatement({});
    QVERIFY(none.endsWith(QStringLiteral("f_Client IN(33333333333333333333333333333333333333333333333333333333333)")));
    QCOMPARE(column(none).size(), 0);
  }
};

ORVANTA_TEST_MAIN(TestFreeReport);

}  // namespace tst_freereport
#include "tst_freereport.moc"
