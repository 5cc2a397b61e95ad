// The rules behind the client card's tabs, against a real database: extra
// parameter values and types, requisites, bank accounts, addresses.
#include <QtTest>
#include <memory>

#include "ClientAddresses.h"
#include "ClientBanks.h"
#include "ClientRegistry.h"
#include "ClientRequisites.h"
#include "Errors.h"
#include "OtherParams.h"
#include "Seams.h"
#include "TConnection.h"
#include "TDataSet.h"
#include "TSession.h"
#include "TestTree.h"
#include "TestRegistry.h"

namespace tst_clientcardrules {

namespace {

// Role and list right are separate arguments because the rules treat them apart: an administrator
// may lack the list right and a plain user may have it.
TSession session(const QString& role, bool listRight) {
  TSession s;
  s.LoggedIn = true;
  s.UserId = 1;
  s.UserLogin = QStringLiteral("admin");
  s.UserAccess = role;
  s.MayChangeCollections = listRight;
  return s;
}

}  // namespace

// Each test function and each data row runs on a database of its own with the clock stopped, so
// counts over whole tables and exact update times can be compared.
class TestClientCardRules : public QObject {
  Q_OBJECT

  std::unique_ptr<TestTree> m_tree;
  std::unique_ptr<TConnection> m_db;
  TConnection& db() { return *m_db; }

  void addClient(qint64 number, const QString& name) {
    db().Exec(QStringLiteral("INSERT INTO Clients (f_InternalId, f_Name) VALUES (@0, @1)"), {number, name});
  }
  // Sorting by key gives the lines in the order they were written, which the tests compare as a
  // whole list. Lines of other kinds are left out, so bank accounts have to be asked for by their
  // own kind.
  QStringList history(const QString& kind = QStringLiteral("Клиент")) {
    TDataSet q(&db());
    q.SQL = QStringLiteral("SELECT f_Text FROM HistoryJournal WHERE f_type = @0 ORDER BY f_id");
    q.Params = {kind};
    q.Open();
    QStringList out;
    for (int r = 0; r < q.RecordCount(); ++r) out << q.ValueAt(r, 0).toString();
    return out;
  }
  QVariant scalar(const QString& sql, const QVariantList& values = {}) { return db().Scalar(sql, values); }
  int count(const QString& sql, const QVariantList& values = {}) { return scalar(sql, values).toInt(); }

private slots:
  void init() {
    m_tree = std::make_unique<TestTree>();
    m_db = m_tree->Connect();
    // Update stamps are taken from this fixed moment; storesParameterValues compares one with it
    // exactly.
    Seams::SetNow([] { return QDateTime(QDate(2024, 5, 14), QTime(10, 30)); });
  }
  void cleanup() {
    // The connection is released before its tree. The clock and the random source are then given
    // back, since both outlive the test object's data and would otherwise carry over into the next
    // test.
    m_db.reset();
    m_tree.reset();
    Seams::SetRandom({});
    Seams::SetNow({});
  }

  void composesTheFullAddress_data() {
    QTest::addColumn<QStringList>("parts");  // index, region, city, street, house, building, office
    QTest::addColumn<QString>("full");
    const QString all = QStringLiteral("123456, Московская область, Химки, ул. Ленина, дом 5/2, кв/офис 17");
    QTest::newRow("every part") << QStringList{"123456", "Московская область", "Химки", "Ленина", "5", "2", "17"}
                                << all;
    QTest::newRow("no office") << QStringList{"123456", "Московская область", "Химки", "Ленина", "5", "2", ""}
                               << QStringLiteral("123456, Московская область, Химки, ул. Ленина, дом 5/2");
    QTest::newRow("no index") << QStringList{"", "Московская область", "Химки", "Ленина", "5", "2", "17"}
                              << QStringLiteral("Московская область, Химки, ул. Ленина, дом 5/2, кв/офис 17");
    QTest::newRow("no region") << QStringList{"123456", "", "Химки", "Ленина", "5", "2", "17"}
                               << QStringLiteral("123456, Химки, ул. Ленина, дом 5/2, кв/офис 17");
    QTest::newRow("no city") << QStringList{"123456", "Московская область", "", "Ленина", "5", "2", "17"}
                             << QStringLiteral("123456, Московская область, ул. Ленина, дом 5/2, кв/офис 17");
    QTest::newRow("no street") << QStringList{"123456", "Московская область", "Химки", "", "5", "2", "17"}
                               << QStringLiteral("123456, Московская область, Химки, дом 5/2, кв/офис 17");
    // The slash belongs to the building: without one the house stands alone as "дом 5".
    QTest::newRow("house without building") << QStringList{"", "", "", "Ленина", "5", "", ""}
                                            << QStringLiteral("ул. Ленина, дом 5");
    // A building is written only behind a house. Here "2" has no house to follow, so it is
    // dropped, while the office still appears.
    QTest::newRow("building without house") << QStringList{"", "", "Химки", "", "", "2", "17"}
                                            << QStringLiteral("Химки, кв/офис 17");
    QTest::newRow("only the office") << QStringList{"", "", "", "", "", "", "17"} << QStringLiteral("кв/офис 17");
    // The two lone index rows fix how the closing separator is treated by length: "1, " with three
    // characters keeps it, while "1234, " with six loses it.
    QTest::newRow("lone short index") << QStringList{"1", "", "", "", "", "", ""} << QStringLiteral("1, ");
    QTest::newRow("lone long index") << QStringList{"1234", "", "", "", "", "", ""} << QStringLiteral("1234");
    QTest::newRow("nothing") << QStringList{"", "", "", "", "", "", ""} << QString();
    // Commas typed inside a part are text and stay; only the separators between parts are the
    // composer's own.
    QTest::newRow("commas inside parts") << QStringList{"", "", "Химки, мкр. 1", "", "12,3", "", "12,3"}
                                         << QStringLiteral("Химки, мкр. 1, дом 12,3, кв/офис 12,3");
    // The end ",3" resembles a separator with one character after it, and cutting the tail by
    // position would damage the office number.
    QTest::newRow("office ends in a comma and a digit") << QStringList{"", "", "", "", "5", "", "12,3"}
                                                        << QStringLiteral("дом 5, кв/офис 12,3");
    // The apostrophe already becomes a double quote here, the same form in which the other texts
    // of the card are stored.
    QTest::newRow("apostrophe") << QStringList{"", "", "", "O'Hara", "", "", ""} << QStringLiteral("ул. O\"Hara");
  }
  void composesTheFullAddress() {
    QFETCH(QStringList, parts);
    QFETCH(QString, full);
    // Each row must give all seven parts, empty ones included, because they are taken by position
    // from 0 to 6.
    QCOMPARE(ClientAddresses::Compose(parts[0], parts[1], parts[2], parts[3], parts[4], parts[5], parts[6]), full);
  }

  // Values are kept only for a user with his own list right; each text once
  // in the type's list; a history line per changed value.
  void storesParameterValues() {
    addClient(10, QStringLiteral("Альфа"));
    addClient(20, QStringLiteral("Бета"));
    const TSession writer = session(kRoleUser, true);
    // The type comes first, since a value has to name both the type's key and the number of the
    // list its texts are kept in.
    const int type = OtherParams::AddType(db(), writer, OtherParams::kClientTip, QStringLiteral("Регион"), false,
                                          OtherParams::kString);
    QVERIFY(type > 0);
    const qint64 list = OtherParams::Type(db(), type)->Collection;
    // Builds the one-row set that the parameters tab would hand over, with only the text varying
    // between the saves below.
    const auto value = [&](const QString& text) {
      return QVector<OtherParams::TParamValue>{{type, list, QStringLiteral("Регион"), text}};
    };

    // An administrator without the list right of his own keeps nothing.
    QVERIFY(!OtherParams::SaveClientValues(db(), session(kRoleAdmin, false), 10, value(QStringLiteral("Юг"))));
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM OtherList")), 0);

    // Staying empty with nothing stored writes nothing.
    QVERIFY(OtherParams::SaveClientValues(db(), writer, 10, value(QString())));
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM OtherList")), 0);
    QVERIFY(history().isEmpty());

    // The two spellings differ only in the quote. Both are stored as Ю"г, so the second client
    // must reuse the list entry of the first instead of adding another.
    QVERIFY(OtherParams::SaveClientValues(db(), writer, 10, value(QStringLiteral("Ю'г"))));
    QVERIFY(OtherParams::SaveClientValues(db(), writer, 20, value(QStringLiteral("Ю\"г"))));
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM CollectionValue WHERE f_Collection = @0"), {list}), 1);
    // OtherList keeps the key of the list entry as text, not the words themselves; ClientRows
    // turns it back into the text.
    const QString id = scalar(QStringLiteral("SELECT f_Id FROM CollectionValue WHERE f_Collection = @0"), {list}).toString();
    QCOMPARE(scalar(QStringLiteral("SELECT f_Value FROM OtherList WHERE f_Client = 20")).toString(), id);
    QCOMPARE(OtherParams::ClientRows(db(), 10).value(0).ValueText, QStringLiteral("Ю\"г"));
    // The same text again: no line.
    QVERIFY(OtherParams::SaveClientValues(db(), writer, 10, value(QStringLiteral("Ю'г"))));
    // Emptied: "0" and a line with an empty text.
    QVERIFY(OtherParams::SaveClientValues(db(), writer, 10, value(QString())));
    QCOMPARE(scalar(QStringLiteral("SELECT f_Value FROM OtherList WHERE f_Client = 10")).toString(), QStringLiteral("0"));
    // Five saves by the writer leave three lines: the empty value at the start and the repeated
    // text add none. The lines show the stored form with the double quote, not the apostrophe that
    // was typed.
    QCOMPARE(history(), (QStringList{
                            QStringLiteral("Для клиента \"Альфа\" Изменен параметр \"Регион\" на \"Ю\"г\""),
                            QStringLiteral("Для клиента \"Бета\" Изменен параметр \"Регион\" на \"Ю\"г\""),
                            QStringLiteral("Для клиента \"Альфа\" Изменен параметр \"Регион\" на \"\""),
                        }));
    QCOMPARE(scalar(QStringLiteral("SELECT f_UpdateDate FROM Clients WHERE f_InternalId = 10")).toDateTime(),
             QDateTime(QDate(2024, 5, 14), QTime(10, 30)));
  }

  void typeRights_data() {
    QTest::addColumn<QString>("role");
    QTest::addColumn<bool>("listRight");
    QTest::addColumn<bool>("barred");
    QTest::addColumn<bool>("allowed");
    // Managing types asks for less than storing values: the administrator passes here without the
    // list right, while SaveClientValues turns the same session down.
    QTest::newRow("administrator") << kRoleAdmin << false << false << true;
    QTest::newRow("user with the list right") << kRoleUser << true << false << true;
    QTest::newRow("user without it") << kRoleUser << false << false << false;
    // The list right alone is not enough; the role must be one that may write at all.
    QTest::newRow("guest") << QStringLiteral("гость") << true << false << false;
    // The bar outweighs both the role and the list right.
    QTest::newRow("barred administrator") << kRoleAdmin << true << true << false;
  }
  void typeRights() {
    QFETCH(QString, role);
    QFETCH(bool, listRight);
    QFETCH(bool, barred);
    QFETCH(bool, allowed);
    TSession s = session(role, listRight);
    // True in this field takes the right away, whatever its name suggests.
    s.CanDopClient = barred;
    const TSession admin = session(kRoleAdmin, true);
    // Made by a full administrator, so that editing and deleting have a real target even when the
    // tested session can add nothing.
    const int existing = OtherParams::AddType(db(), admin, OtherParams::kClientTip, QStringLiteral("Был"), false,
                                              OtherParams::kString);
    // A key above zero means the type was added; a refusal gives no such key.
    QCOMPARE(OtherParams::AddType(db(), s, OtherParams::kClientTip, QStringLiteral("Новый"), false,
                                  OtherParams::kString) > 0,
             allowed);
    // Editing has to be tried before deleting, because an allowed delete removes the type. The
    // last check then makes sure a refused delete really left it in place.
    QCOMPARE(OtherParams::EditType(db(), s, existing, QStringLiteral("Стал"), true, OtherParams::kDate), allowed);
    QCOMPARE(OtherParams::DeleteType(db(), s, existing), allowed);
    QCOMPARE(OtherParams::Type(db(), existing).has_value(), !allowed);
  }

  // The list number is drawn again while a list or a type uses it; the new
  // type is read back by its key; deleting takes its values and its list.
  void addsEditsAndDeletesTypes() {
    const TSession admin = session(kRoleAdmin, true);
    // The number 500 is taken by a list value that no type owns, and 600 by a type whose list is
    // still empty. Each of the two places has to be looked at before a number is free.
    db().Exec(QStringLiteral("INSERT INTO CollectionValue (f_Collection, f_Value) VALUES (500, 'занято')"));
    db().Exec(QStringLiteral("INSERT INTO OtherTypes (f_TypeName, f_TypeTip, f_Collection, f_ValueType) "
                             "VALUES ('Продажный', '2', 600, 'String')"));
    // The first type draws 500 and 600, both taken, and settles on 700; the second gets 800 at
    // once. The queue is held by a shared pointer so that every copy of the function draws from
    // the same one, and it holds no spare number for an extra draw.
    auto numbers = std::make_shared<QList<qint64>>(QList<qint64>{500, 600, 700, 800});
    Seams::SetRandom([numbers](qint64 lo, qint64 hi) {
      // The bounds asked for are part of what is tested: list numbers run from 1 to 99999999.
      Q_ASSERT(lo == 1 && hi == 99999999);
      return numbers->takeFirst();
    });
    const int a = OtherParams::AddType(db(), admin, OtherParams::kClientTip, QStringLiteral("Д'ата"), false,
                                       OtherParams::kDate);
    const int b = OtherParams::AddType(db(), admin, OtherParams::kClientTip, QStringLiteral("Сумма"), true,
                                       OtherParams::kFloat);
    QCOMPARE(OtherParams::Type(db(), a)->Collection, 700);
    QCOMPARE(OtherParams::Type(db(), a)->TypeName, QStringLiteral("Д\"ата"));
    QCOMPARE(OtherParams::Type(db(), b)->Collection, 800);
    // The type inserted by hand has another tip and is not counted.
    QCOMPARE(OtherParams::Types(db(), OtherParams::kClientTip).size(), 2);

    QVERIFY(OtherParams::EditType(db(), admin, b, QStringLiteral("Итог"), false, OtherParams::kString));
    const OtherParams::TParamType edited = *OtherParams::Type(db(), b);
    QCOMPARE(edited.TypeName, QStringLiteral("Итог"));
    QCOMPARE(edited.ValueType, OtherParams::kString);
    QVERIFY(!edited.IsCollection);
    QCOMPARE(edited.Collection, 800);  // the list stays

    addClient(1, QStringLiteral("Один"));
    addClient(2, QStringLiteral("Два"));
    // Two clients with two values each make four rows in OtherList. The dates 01.02.2024 and
    // 02.02.2024 become two entries of list 700, while the shared "x" is a single entry of list
    // 800.
    for (qint64 c : {1, 2})
      OtherParams::SaveClientValues(db(), admin, c,
                                    {{a, 700, QStringLiteral("Дата"), QStringLiteral("0%1.02.2024").arg(c)},
                                     {b, 800, QStringLiteral("Итог"), QStringLiteral("x")}});
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM OtherList")), 4);
    QVERIFY(OtherParams::DeleteType(db(), admin, a));
    // Deleting takes the two values of this type and both entries of its list. What stays is two
    // values of the other type and two list entries: the "x" in 800 and the one in 500 that
    // belongs to no type.
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM OtherList WHERE f_Type = @0"), {a}), 0);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM CollectionValue WHERE f_Collection = 700")), 0);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM OtherList WHERE f_Type = @0"), {b}), 2);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM CollectionValue WHERE f_Collection IN (500, 800)")), 2);
    QVERIFY(!OtherParams::Type(db(), a));
  }

  // The list's column generator serves sale parameters too: Value<id> by
  // the type's key, bound to the sale.
  void saleParameterColumns() {
    const TSession admin = session(kRoleAdmin, true);
    // Present only to be filtered out: the query for sale types below must return one column, not
    // two.
    OtherParams::AddType(db(), admin, OtherParams::kClientTip, QStringLiteral("Клиентский"), false, OtherParams::kString);
    const int sale = OtherParams::AddType(db(), admin, OtherParams::kSaleTip, QStringLiteral("Скидка"), false,
                                          OtherParams::kFloat);
    const QVector<TParamColumn> params = ClientListSql::ParamTypes(db(), OtherParams::kSaleTip);
    QCOMPARE(params.size(), 1);
    QCOMPARE(params[0].Field(), QStringLiteral("Value%1").arg(sale));
    // The sale is 77 and its client 1. For sale parameters f_Client in OtherList holds the sale's
    // key, so a column bound to the client by mistake would find nothing.
    db().Exec(QStringLiteral("INSERT INTO Sales (f_Id, f_Client) VALUES (77, 1)"));
    db().Exec(QStringLiteral("INSERT INTO CollectionValue (f_Id, f_Collection, f_Value) VALUES (9001, 1, '2,5')"));
    db().Exec(QStringLiteral("INSERT INTO OtherList (f_Type, f_Client, f_Value) VALUES (@0, 77, '9001')"), {sale});
    TDataSet q(&db());
    // The generated columns end with their own comma, which is why f_Id follows directly.
    q.SQL = QStringLiteral("SELECT ") + ClientListSql::ParamColumns(params, ClientListSql::kSaleParamOwner) +
            QStringLiteral("f_Id FROM Sales");
    q.Open();
    // The entry is the text "2,5" with a decimal comma, and a Float column must deliver it as the
    // number 2.5.
    QCOMPARE(q.Value(QStringLiteral("Value%1").arg(sale)).toDouble(), 2.5);
  }

  // The parameter columns show what one sub-select per value showed: the
  // first stored row of the owner and type (by its text), its list value read
  // as text, date or number, nothing for a row whose value is no list value's
  // number, and the database's own comparison for a stored text with blanks,
  // a decimal point or an owner given as text. A value changed between two
  // reads, by this connection or another, shows at once.
  void parameterColumnsShowTheFirstStoredValue() {
    // List 1 holds texts, list 2 dates and list 3 numbers. One date entry is no date and one
    // number entry is NULL, to show what unreadable values turn into.
    db().Exec(QStringLiteral(
        "INSERT INTO CollectionValue (f_Id, f_Collection, f_Value) VALUES (9001, 1, 'Первое'), (9002, 1, 'Второе'), "
        "(9003, 1, 'Третье'), (9101, 2, '03.02.2024'), (9102, 2, 'не дата'), (9201, 3, '2,5'), (9202, 3, NULL)"));
    // Sale 2 has two rows of type 901, with '9003' inserted before '9002'; by text '9002' is
    // first, so "Второе" must win. Sale 3 has a blank before the key, a zero and a NULL. Sale 5
    // has a word, a key with a decimal point and a key stored as an integer. Sale 4 has no rows at
    // all.
    db().Exec(QStringLiteral(
        "INSERT INTO OtherList (f_Type, f_Client, f_Value) VALUES (901, 1, '9001'), (902, 1, '9101'), (903, 1, '9201'), "
        "(901, 2, '9003'), (901, 2, '9002'), (902, 2, '9102'), (903, 2, '9202'), "
        "(901, 3, ' 9001'), (902, 3, '0'), (903, 3, NULL), (901, 5, 'abc'), (903, 5, '9201.0'), (902, 5, 9101)"));
    for (qint64 sale : {1, 2, 3, 4, 5})
      db().Exec(QStringLiteral("INSERT INTO Sales (f_Id, f_Client) VALUES (@0, 1)"), {sale});
    // The columns are described by hand, without rows in OtherTypes: the key and the value type
    // are all this query needs.
    QVector<TParamColumn> params(3);
    params[0].Id = 901;
    params[0].ValueType = QStringLiteral("String");
    params[1].Id = 902;
    params[1].ValueType = QStringLiteral("Date");
    params[2].Id = 903;
    params[2].ValueType = QStringLiteral("Float");
    const QString sql = QStringLiteral("SELECT ") + ClientListSql::ParamColumns(params, ClientListSql::kSaleParamOwner) +
                        QStringLiteral("f_Id FROM Sales ORDER BY f_Id");
    // Cells are read raw and a NULL is spelled out, so that it cannot be mistaken for an empty
    // text or a zero.
    const auto read = [&] {
      TDataSet q(&db());
      q.SQL = sql;
      q.Open();
      QStringList rows;
      for (int r = 0; r < q.RecordCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < 3; ++c)
          cells << (q.IsNullAt(r, c) ? QStringLiteral("null") : q.RawAt(r, c).toString());
        rows << cells.join(QLatin1Char('|'));
      }
      return rows;
    };
    // In the second row the text that is no date gives NULL, but the NULL list entry read as a
    // number gives 0. A missing number, as in the third and fourth rows, stays NULL. The fifth
    // shows '9201.0' and the integer 9101 finding their entries.
    QCOMPARE(read(), (QStringList{QStringLiteral("Первое|2024-02-03 00:00:00|2.5"), QStringLiteral("Второе|null|0"),
                                  QStringLiteral("Первое|null|null"), QStringLiteral("null|null|null"),
                                  QStringLiteral("null|2024-02-03 00:00:00|2.5")}));

    // Owners in any order, one after another, and given as text or null.
    TDataSet direct(&db());
    // Owner 2 comes back after owner 1, then repeats, then appears as the text '2' and as 2.0. All
    // of them must find "Второе", so neither the order of rows nor the type of the owner may
    // change the answer; a NULL owner gives NULL.
    direct.SQL = QStringLiteral(
        "SELECT ParamValue(901, 'S', column1) FROM (VALUES (2), (1), (2), (2), ('2'), (NULL), (3), (2.0))");
    direct.Open();
    QStringList shown;
    for (int r = 0; r < direct.RecordCount(); ++r)
      shown << (direct.IsNullAt(r, 0) ? QStringLiteral("null") : direct.RawAt(r, 0).toString());
    QCOMPARE(shown, (QStringList{QStringLiteral("Второе"), QStringLiteral("Первое"), QStringLiteral("Второе"),
                                 QStringLiteral("Второе"), QStringLiteral("Второе"), QStringLiteral("null"),
                                 QStringLiteral("Первое"), QStringLiteral("Второе")}));

    // The same query text is run again after the change, so anything remembered from the first
    // read would show here as "Первое".
    db().Exec(QStringLiteral("UPDATE OtherList SET f_Value = '9003' WHERE f_Client = 1 AND f_Type = 901"));
    QCOMPARE(read().value(0), QStringLiteral("Третье|2024-02-03 00:00:00|2.5"));
    {
      // A second connection to the same database makes the change, which the first one cannot
      // learn from its own writes. The block ends it before the next read.
      TConnection other(db().Path());
      other.Open();
      other.Exec(QStringLiteral("UPDATE OtherList SET f_Value = '9002' WHERE f_Client = 1 AND f_Type = 901"));
    }
    QCOMPARE(read().value(0), QStringLiteral("Второе|2024-02-03 00:00:00|2.5"));
  }

  // The parameter function gives the same whatever its arguments are: a type
  // or a kind read from a column, row by row (a value of an earlier row stays
  // what it was), and a kind that names no kind is refused.
  void parameterFunctionTakesColumnArguments_data() {
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QStringList>("shown");
    // The type repeats and then changes, so a value found for 7 may serve the second row but not
    // the third.
    QTest::newRow("type from a column")
        << "SELECT ParamValue(t, 'S', 1) FROM (SELECT 7 AS t UNION ALL SELECT 7 UNION ALL SELECT 8)"
        << QStringList{"Первое", "Первое", "03.02.2024"};
    // One stored date is asked for as text, as a date and as text again. The third row must not
    // keep the form of the second.
    QTest::newRow("kind from a column")
        << "SELECT ParamValue(8, k, 1) FROM (SELECT 'S' AS k UNION ALL SELECT 'D' UNION ALL SELECT 'S')"
        << QStringList{"03.02.2024", "2024-02-03 00:00:00", "03.02.2024"};
    // Type 9 of owner 1 is 2.5 as a number and "2,5" as text, and owner 2 has a different value
    // under the same type. Every argument therefore has to count when a row is matched with an
    // earlier one.
    QTest::newRow("both from columns")
        << "SELECT ParamValue(column1, column2, column3) FROM (VALUES (9, 'F', 1), (7, 'S', 1), (9, 'S', 1), "
           "(9, 'S', 2), (7, 'S', NULL))"
        << QStringList{"2.5", "Первое", "2,5", "Второе", "null"};
    // The rows are made in the order 8, 7, 9 and shown as 8, 9, 7. Sorting holds all the values at
    // once, so each must still be intact after the later ones were computed.
    QTest::newRow("sorted by the values")
        << "SELECT ParamValue(t, 'S', 1) AS v FROM (SELECT 8 AS t UNION ALL SELECT 7 UNION ALL SELECT 9) ORDER BY v"
        << QStringList{"03.02.2024", "2,5", "Первое"};
    // The largest value comes from the middle row, and the aggregate has to keep it while the
    // third is being read.
    QTest::newRow("largest of the values")
        << "SELECT max(ParamValue(t, 'S', 1)) FROM (SELECT 8 AS t UNION ALL SELECT 7 UNION ALL SELECT 9)"
        << QStringList{"Первое"};
  }
  void parameterFunctionTakesColumnArguments() {
    QFETCH(QString, sql);
    QFETCH(QStringList, shown);
    // Types 7, 8 and 9 of owner 1 hold a word, a date and a number, all in one list. The function
    // goes by the kind it is asked for and not by the list.
    db().Exec(QStringLiteral(
        "INSERT INTO CollectionValue (f_Id, f_Collection, f_Value) VALUES (9001, 1, 'Первое'), (9002, 1, '03.02.2024'), "
        "(9003, 1, '2,5'), (9004, 1, 'Второе')"));
    db().Exec(QStringLiteral("INSERT INTO OtherList (f_Type, f_Client, f_Value) VALUES (7, 1, '9001'), (8, 1, '9002'), "
                             "(9, 1, '9003'), (9, 2, '9004')"));
    TDataSet q(&db());
    q.SQL = sql;
    q.Open();
    QStringList read;
    for (int r = 0; r < q.RecordCount(); ++r) read << (q.IsNullAt(r, 0) ? QStringLiteral("null") : q.RawAt(r, 0).toString());
    QCOMPARE(read, shown);
  }
  void parameterFunctionRefusesAnUnknownKind() {
    // A kind is exactly one capital letter: an unknown letter, two known ones together and a small
    // "s" read from a column are all errors. The type must be a number, so '7' is refused too,
    // although an owner may be given as text.
    for (const char* sql : {"SELECT ParamValue(7, 'X', 1)", "SELECT ParamValue(7, 'SD', 1)",
                            "SELECT ParamValue(7, k, 1) FROM (SELECT 's' AS k)",
                            "SELECT ParamValue('7', 'S', 1)"})
      QVERIFY_THROWS_EXCEPTION(TDbError, db().Scalar(QString::fromLatin1(sql)));
  }

  void readsStoredValueTexts_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDate>("date");
    QTest::addColumn<bool>("isNumber");
    QTest::addColumn<double>("number");
    // A date with points must not pass for a number, or a date parameter could be read as a sum.
    QTest::newRow("date") << "03.02.2024" << QDate(2024, 2, 3) << false << 0.0;
    QTest::newRow("iso date") << "2024-02-03" << QDate(2024, 2, 3) << false << 0.0;
    QTest::newRow("number") << "1234.5" << QDate() << true << 1234.5;
    // Blanks between digits are dropped and the comma counts as the decimal point, giving 1234.5.
    QTest::newRow("comma and blanks") << "1 234,5" << QDate() << true << 1234.5;
    QTest::newRow("text") << "много" << QDate() << false << 0.0;
    QTest::newRow("empty") << "" << QDate() << false << 0.0;
  }
  void readsStoredValueTexts() {
    QFETCH(QString, text);
    QFETCH(QDate, date);
    QFETCH(bool, isNumber);
    QFETCH(double, number);
    QCOMPARE(OtherParams::ReadDate(text), date);
    double value = 0;
    QCOMPARE(OtherParams::ReadNumber(text, value), isNumber);
    // The number is compared only after a successful reading; on failure nothing is claimed about
    // the variable.
    if (isNumber) QCOMPARE(value, number);
    // Written back, a number has a point and two decimals, so 1234.5 becomes "1234.50".
    QCOMPARE(OtherParams::NumberText(1234.5), QStringLiteral("1234.50"));
  }

  // One line per changed field with its own label; quotes and dates compared
  // in their stored form; nothing changed still stamps.
  void savesRequisites() {
    addClient(7, QStringLiteral("Гамма"));
    // The date is put in year first, while the card shows it day first. The update stamp is
    // emptied so that any value found later must come from the save.
    db().Exec(QStringLiteral("UPDATE Clients SET f_KPP = 'К\"1', f_IssueDate = '2020-03-01', f_UpdateDate = NULL"));
    const TSession s = session(kRoleUser, false);
    ClientRequisites::TRequisiteValues v;
    QVERIFY(ClientRequisites::Load(db(), 7, v));
    QCOMPARE(v.IssueDate, QStringLiteral("01.03.2020"));
    v.KPP = QStringLiteral("К'1");  // the same in its stored form
    // The card sends 01.03.2020 against the stored 2020-03-01 and an apostrophe against a double
    // quote. Comparing the raw texts would report two changes where the user made none.
    QCOMPARE(ClientRequisites::Save(db(), s, 7, v), ClientRequisites::TSaveResult::Saved);
    QVERIFY(history().isEmpty());
    QVERIFY(scalar(QStringLiteral("SELECT f_UpdateDate FROM Clients")).isValid());

    // The fields are set in another order than the lines expected below: the history follows the
    // order of fields in Save, not the order of editing.
    v.RegOrg = QStringLiteral("ОВД 'Центр'");
    v.IssueDate = QStringLiteral("02.03.2020");
    v.OGNR = QStringLiteral("1");
    v.FOSM6 = QStringLiteral("2");
    v.Comment = QStringLiteral("3");
    QCOMPARE(ClientRequisites::Save(db(), s, 7, v), ClientRequisites::TSaveResult::Saved);
    // These lines quote the text as it was typed, with apostrophes, whereas the column checked
    // next holds double quotes. Parameter lines differ here and show the stored form.
    QCOMPARE(history(), (QStringList{
                            QStringLiteral("Для клиента \"Гамма\" Изменен ОГНР на \"1\""),
                            QStringLiteral("Для клиента \"Гамма\" Изменен ФОМС6 на \"2\""),
                            QStringLiteral("Для клиента \"Гамма\" Изменен рег. орган на \"ОВД 'Центр'\""),
                            QStringLiteral("Для клиента \"Гамма\" Изменена дата выдачи на \"02.03.2020\""),
                            QStringLiteral("Для клиента \"Гамма\" Изменен комментарий на \"3\""),
                        }));
    QCOMPARE(scalar(QStringLiteral("SELECT f_RegOrg FROM Clients")).toString(), QStringLiteral("ОВД \"Центр\""));
    // A changed date is stored day first, as the card sends it, so both forms may be found in the
    // column and Load has to read either.
    QCOMPARE(scalar(QStringLiteral("SELECT f_IssueDate FROM Clients")).toString(), QStringLiteral("02.03.2020"));

    // Client 8 has no row, which is reported apart from a refusal for lack of rights.
    QCOMPARE(ClientRequisites::Save(db(), s, 8, v), ClientRequisites::TSaveResult::Missing);
    QCOMPARE(ClientRequisites::Save(db(), session(QStringLiteral("гость"), false), 7, v),
             ClientRequisites::TSaveResult::Refused);
  }

  // One default account per client; an empty name becomes "Новый банк"; the
  // history line lists what differs and is written even when nothing does.
  void savesBankAccounts() {
    addClient(5, QStringLiteral("Дельта"));
    addClient(6, QStringLiteral("Чужой"));
    const TSession s = session(kRoleAdmin, true);
    // The account of another client is made a default one first, to prove that clearing the old
    // default stays within one client.
    const qint64 other = ClientBanks::Add(db(), 6);
    db().Exec(QStringLiteral("UPDATE Bangs SET f_UseForDoc = 'Да' WHERE f_Id = @0"), {other});
    QList<qint64> ids;
    // An account without a key is added and its new key returned. Each of the three asks to be the
    // default, so every save has to take the mark from the one before and only the last keeps it.
    for (int i = 0; i < 3; ++i) {
      ClientBanks::TBank b;
      b.Name = QStringLiteral("Банк %1").arg(i);
      b.UseForDoc = QStringLiteral("Да");
      ids << ClientBanks::Save(db(), s, 5, b, ClientBanks::TBank());
    }
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Bangs WHERE f_Client = 5 AND f_UseForDoc = 'Да'")), 1);
    QCOMPARE(scalar(QStringLiteral("SELECT f_Id FROM Bangs WHERE f_Client = 5 AND f_UseForDoc = 'Да'")).toLongLong(),
             ids.last());
    QCOMPARE(scalar(QStringLiteral("SELECT f_UseForDoc FROM Bangs WHERE f_Id = @0"), {other}).toString(),
             QStringLiteral("Да"));

    const ClientBanks::TBank shown = ClientBanks::Load(db(), 5).first();
    ClientBanks::TBank now = shown;
    // The emptied name is stored as the standard one, but the history line still says what was
    // typed, an empty name.
    now.Name.clear();
    now.City = QStringLiteral("Тверь");
    now.BIK = QStringLiteral("04'45");
    ClientBanks::Save(db(), s, 5, now, shown);
    // Nothing differs between the two copies, yet the save must write a line, only with an empty
    // list of changes.
    ClientBanks::Save(db(), s, 5, ClientBanks::Load(db(), 5).first(), ClientBanks::Load(db(), 5).first());
    const ClientBanks::TBank saved = ClientBanks::Load(db(), 5).first();
    QCOMPARE(saved.Name, ClientBanks::kNewBank);
    QCOMPARE(saved.City, QStringLiteral("Тверь"));
    QCOMPARE(saved.BIK, QStringLiteral("04\"45"));
    const QStringList lines = history(ClientBanks::kHistoryKind);
    // Three added accounts and two edits make five lines, so the edits are at indexes 3 and 4.
    QCOMPARE(lines.size(), 5);
    // The name after "банк" is the one sent with the save, empty here and "Новый банк" in the next
    // line. The BIK is quoted with its apostrophe although a double quote is stored.
    QCOMPARE(lines[3], QStringLiteral("Для клиента  \"Дельта\" изменен банк : Наименование на \"\"; Город на \"Тверь\"; "
                                      "БИК на \"04'45\"; "));
    QCOMPARE(lines[4], QStringLiteral("Для клиента  \"Дельта\" изменен банк Новый банк: "));

    // One of three accounts goes; the guest's attempt on another returns false and leaves two.
    QVERIFY(ClientBanks::Delete(db(), s, 5, saved.Id));
    QVERIFY(!ClientBanks::Delete(db(), session(QStringLiteral("гость"), false), 5, ids[1]));
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Bangs WHERE f_Client = 5")), 2);
  }

  // Parts and full addresses in one statement, a line per changed full
  // address; a text not in its list is added only with the list right.
  void savesAddresses() {
    addClient(3, QStringLiteral("Эпсилон"));
    ClientAddresses::TAddresses a;
    // The full address is given as its own text, not composed from the parts, so parts and full
    // text are seen to be saved independently.
    a[ClientAddresses::kLegal] = {QStringLiteral("Россия"), QStringLiteral("123456"), QStringLiteral("Московская"),
                                  QStringLiteral("Центр"),   QStringLiteral("Химки"),  QStringLiteral("Ленина"),
                                  QStringLiteral("5"),       QStringLiteral("2"),      QStringLiteral("1'7"),
                                  QStringLiteral("полный'")};
    // Only the city is set here. The full address of this kind stays empty, so it adds no history
    // line.
    a[ClientAddresses::kCorrespondence].City = QStringLiteral("Тула");
    QVERIFY(ClientAddresses::Save(db(), session(kRoleUser, false), 3, a));
    QCOMPARE(history(), QStringList{QStringLiteral("Для клиента \"Эпсилон\" Изменен юридический адрес на \"полный\"\"")});
    // The user lacks the list right and "Химки" is in no list yet, so "0" is stored in place of a
    // key. The save itself still succeeds, and the office, being plain text and no list value, is
    // kept.
    QCOMPARE(scalar(QStringLiteral("SELECT f_UrCity FROM Clients")).toString(), QStringLiteral("0"));
    QCOMPARE(scalar(QStringLiteral("SELECT f_UrOffice FROM Clients")).toString(), QStringLiteral("1\"7"));

    // The same addresses saved with the list right: now the missing texts enter their lists, and
    // the names read back below are found through their keys.
    QVERIFY(ClientAddresses::Save(db(), session(kRoleAdmin, true), 3, a));
    QCOMPARE(history().size(), 1);  // unchanged full addresses: no line
    ClientAddresses::TAddresses back;
    QVERIFY(ClientAddresses::Load(db(), 3, back));
    QCOMPARE(back[ClientAddresses::kLegal].City, QStringLiteral("Химки"));
    QCOMPARE(back[ClientAddresses::kLegal].Country, QStringLiteral("Россия"));
    QCOMPARE(back[ClientAddresses::kCorrespondence].City, QStringLiteral("Тула"));
    QCOMPARE(back[ClientAddresses::kLegal].FullAddress, QStringLiteral("полный\""));
    // A guest and a client number without a row both end in false.
    QVERIFY(!ClientAddresses::Save(db(), session(QStringLiteral("гость"), false), 3, a));
    QVERIFY(!ClientAddresses::Save(db(), session(kRoleAdmin, true), 4, a));
  }

  // An empty field of the lookup leaves the card's own text alone: house and office survive, while
  // index, city, building and full address are taken over. No field is filled on both sides here,
  // so the test does not settle which would win.
  void takesWhatTheIndexLookupFound() {
    ClientAddresses::TAddress card;
    card.House = QStringLiteral("1");
    card.Office = QStringLiteral("2");
    ClientAddresses::TAddress found;
    found.Index = QStringLiteral("101000");
    found.City = QStringLiteral("Москва");
    found.Housing = QStringLiteral("3");
    found.FullAddress = QStringLiteral("101000, Москва");
    ClientAddresses::TakeLookup(card, found);
    QCOMPARE(card.Index, QStringLiteral("101000"));
    QCOMPARE(card.City, QStringLiteral("Москва"));
    QCOMPARE(card.House, QStringLiteral("1"));
    QCOMPARE(card.Housing, QStringLiteral("3"));
    QCOMPARE(card.Office, QStringLiteral("2"));
    QCOMPARE(card.FullAddress, QStringLiteral("101000, Москва"));
  }
};

ORVANTA_TEST_GUILESS_MAIN(TestClientCardRules);

}  // namespace tst_clientcardrules
#include "tst_clientcardrules.moc"
