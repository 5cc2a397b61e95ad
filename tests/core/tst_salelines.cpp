// Sale lines and their stock movement rows without the windows, against a
// real database: the VAT and discount arithmetic, adding, editing and deleting
// lines with their history sentences and kind-1 rows, the discount walk, a
// failed add, the country rule, write-offs and reservations, the rounding of
// their sums.
#include <QtTest>
#include <memory>

#include "Errors.h"
#include "SaleLines.h"
#include "SaleStore.h"
#include "Seams.h"
#include "StockMoves.h"
#include "TConnection.h"
#include "TDataSet.h"
#include "TSession.h"
#include "TestSession.h"
#include "TestTree.h"
#include "TestRegistry.h"

namespace tst_salelines {

namespace {

// The list right is off by default; the country rule passes it on, and the other tests depend on
// the role alone.
TSession session(const QString& role, bool mayChangeLists = false) { return SessionAs(1, role, {}, mayChangeLists); }

// A line as the dialog gives it for quantity × price with a VAT method and rate.
SaleLines::TLineInput input(qint64 product, const QString& name, double quantity, double price, int method = 0,
                            double rate = 0) {
  // For 2 × 100 at rate 18, Summ is 200. Method 0 gives no VAT and total 200, method 1 takes 30.51
  // out of the 200 (200 × 18 / 118), and method 2 puts 36 on top for a total of 236. No discount
  // enters here; the tests hand it to AddLine or EditLine separately.
  SaleLines::TLineInput in;
  in.ProductId = product;
  in.Name = name;
  in.Units = QStringLiteral("шт");
  in.Size = quantity;
  in.SizeText = SaleStore::DecimalText(quantity);
  in.Price = price;
  // The product is left unrounded (2.5 × 10.33 = 25.825), so the rounding the tests look for has
  // to come from the code under test.
  in.Summ = quantity * price;
  // A rate given together with method 0 is dropped, which lets a data table use one rate for all
  // its rows and still expect f_NDS to be "0".
  in.Rate = method == 0 ? 0 : rate;
  const auto vat = SaleLines::ComputeVat(method, in.Summ, in.Rate);
  in.NdsSumm = vat.Amount;
  in.Total = vat.Total;
  in.TypePrice = QStringLiteral("Цена продажи");
  return in;
}

}  // namespace

class TestSaleLines : public QObject {
  Q_OBJECT
  std::unique_ptr<TestTree> tree;
  // Declared after the tree, so the connection is also destroyed before it if cleanup does not
  // run.
  std::unique_ptr<TConnection> db;
  // Two keys for one client: this is Clients.f_InternalId, which Sales.f_Client refers to, while
  // clientRow is the f_Id of the same row. Stock rows are expected to hold clientRow in f_contr.
  const qint64 client = 5001;
  qint64 clientRow = 0;
  qint64 sale = 0;
  qint64 product = 0;
  TSession admin = session(kRoleAdmin);

  // Returns the id of the new product. LastInsertId has to be read straight after the insert,
  // before another insert on the connection replaces it. Names may repeat; the write-off test
  // relies on that.
  qint64 addProduct(const QString& name, double stock, double reserv = 0) {
    db->Exec(QStringLiteral("INSERT INTO Products (f_Name, f_factq, f_reserv) VALUES (@0, @1, @2)"),
             {name, stock, reserv});
    return db->LastInsertId();
  }
  QVariant line(qint64 id, const QString& column) {
    return db->Scalar(QStringLiteral("SELECT %1 FROM SaleProducts WHERE f_Id = @0").arg(column), {id});
  }
  // Both arguments are SQL text, so a caller may pass an expression such as typeof(...) for the
  // column, or "1" as a condition that is true for every row. Only one value comes back, so the
  // condition should single out one row.
  QVariant move(const QString& column, const QString& where, const QVariantList& values = {}) {
    return db->Scalar(QStringLiteral("SELECT %1 FROM ProductOperations WHERE %2").arg(column, where), values);
  }
  int count(const QString& sql, const QVariantList& values = {}) { return db->Scalar(sql, values).toInt(); }
  // Sentences come back in the order they were written, so last() is the newest and mid(n) skips
  // the first n. Only entries filed under this sale's id and the sale lines type are read.
  QStringList history() {
    QStringList out;
    TDataSet q(db.get());
    q.SQL = QStringLiteral("SELECT f_Text FROM HistoryJournal WHERE f_type = 'Товары продажи' AND f_objectId = @0 "
                           "ORDER BY f_id");
    q.Params = {sale};
    q.Open();
    for (int r = 0; r < q.RecordCount(); ++r) out << q.ValueAt(r, 0).toString();
    return out;
  }

private slots:
  // The fixed clock says 20 May while the sale is dated 2 April. The gap is deliberate in effect:
  // a check on a stored date shows whether it was taken from the clock or from the sale.
  void init() {
    Seams::SetNow([] { return QDateTime(QDate(2026, 5, 20), QTime(11, 0)); });
    tree = std::make_unique<TestTree>();
    db = tree->Connect();
    db->Exec(QStringLiteral("INSERT INTO Clients (f_InternalId, f_Name) VALUES (@0, 'ООО «Клиент»')"), {client});
    clientRow = db->LastInsertId();
    // f_Summ is left out and so stays NULL, which the failed add test later uses as proof that the
    // sale was not touched.
    db->Exec(QStringLiteral("INSERT INTO Sales (f_Client, f_Number, f_Date) VALUES (@0, 5, '2026-04-02')"), {client});
    sale = db->LastInsertId();
    product = addProduct(QStringLiteral("Стол"), 7);
  }
  // The connection goes first, as its database belongs to the tree. The fixed clock is taken back
  // last, so it does not outlive the test.
  void cleanup() {
    db.reset();
    tree.reset();
    Seams::SetNow({});
  }

  // Each row must stream its values in the order and with the exact types of the columns above it;
  // that is why the zeros are written 0.0.
  void vatAndDiscountArithmetic_data() {
    QTest::addColumn<int>("method");
    QTest::addColumn<double>("discount");
    QTest::addColumn<QString>("vatText");
    QTest::addColumn<double>("vat");
    QTest::addColumn<double>("total");
    QTest::addColumn<QString>("totalText");
    QTest::addColumn<QString>("priceText");
    QTest::addColumn<double>("summDiscount");
    QTest::addColumn<QString>("sentenceTotal");
    // price 100, quantity 2, rate 18
    QTest::newRow("no VAT") << 0 << 0.0 << "0" << 0.0 << 200.0 << "200" << "100" << 0.0 << "200";
    // VAT inside the price: 200 × 18 / 118 = 30.508, stored as 30.51, and the total stays 200.
    QTest::newRow("VAT included") << 1 << 0.0 << "30.51" << 30.51 << 200.0 << "200" << "100" << 0.0 << "200";
    QTest::newRow("VAT added") << 2 << 0.0 << "36" << 36.0 << 236.0 << "236" << "100" << 0.0 << "236";
    // The discount takes 10 % off the price and the total: 100 becomes 90, 200 becomes 180, and
    // the 20 between the totals is f_SummDiscount.
    QTest::newRow("no VAT, 10%") << 0 << 10.0 << "0" << 0.0 << 180.0 << "180" << "90" << 20.0 << "200";
    // With VAT on top the discount also covers the VAT: 36 becomes 32.4 and 236 becomes 212.4, so
    // f_SummDiscount is 23.6 and not 20.
    QTest::newRow("VAT added, 10%") << 2 << 10.0 << "32.4" << 32.4 << 212.4 << "212.4" << "90" << 23.6 << "236";
    // A fractional percentage: 200 less 2.5 % is 195, and the VAT inside it is 195 × 18 / 118 =
    // 29.746, stored as 29.75.
    QTest::newRow("VAT included, 2.5%") << 1 << 2.5 << "29.75" << 29.75 << 195.0 << "195" << "97.5" << 5.0 << "200";
  }
  void vatAndDiscountArithmetic() {
    QFETCH(int, method);
    QFETCH(double, discount);
    QFETCH(QString, vatText);
    QFETCH(double, vat);
    QFETCH(double, total);
    QFETCH(QString, totalText);
    QFETCH(QString, priceText);
    QFETCH(double, summDiscount);
    QFETCH(QString, sentenceTotal);
    // Rate 18 is passed for every method; input() clears it for method 0, which the f_NDS check
    // below depends on.
    const auto in = input(product, QStringLiteral("Стол"), 2, 100, method, 18);
    const qint64 id = SaleLines::AddLine(*db, admin, sale, QStringLiteral("5"), in, discount);
    QVERIFY(id > 0);
    QCOMPARE(line(id, QStringLiteral("f_Price")).toString(), priceText);
    QCOMPARE(line(id, QStringLiteral("f_PriceNoDiscount")).toDouble(), 100.0);
    // This stays 200 in the VAT-added rows too: the column holds quantity × price before discount,
    // without the VAT put on top, although the history sentence there says 236.
    QCOMPARE(line(id, QStringLiteral("f_TotalSummNoDiscount")).toDouble(), 200.0);
    // The line's sums are whole kopecks in the text and the number columns alike.
    QCOMPARE(line(id, QStringLiteral("f_NDSSumm")).toString(), vatText);
    // QCOMPARE on doubles allows a tiny relative difference, so the number columns are held to the
    // kopeck, while the text columns must match character for character.
    QCOMPARE(line(id, QStringLiteral("f_NDSSummFloat")).toDouble(), vat);
    QCOMPARE(line(id, QStringLiteral("f_TotalSumm")).toString(), totalText);
    QCOMPARE(line(id, QStringLiteral("f_TotalSummFloat")).toDouble(), total);
    QCOMPARE(line(id, QStringLiteral("f_SummDiscount")).toDouble(), summDiscount);
    QCOMPARE(line(id, QStringLiteral("f_Discount")).toDouble(), discount);
    QCOMPARE(line(id, QStringLiteral("f_NDS")).toString(), method == 0 ? QStringLiteral("0") : QStringLiteral("18"));
    // Adding a line brings Sales.f_Summ up to date at once, unlike editing one.
    QCOMPARE(db->Scalar(QStringLiteral("SELECT f_Summ FROM Sales WHERE f_Id = @0"), {sale}).toDouble(), total);
    // Totals is checked beside the stored f_Summ, so both ways of getting the sale's total must
    // agree after an add.
    const auto t = SaleLines::Totals(*db, sale);
    QCOMPARE(t.Summ, total);
    QCOMPARE(t.SummNoDiscount, 200.0);
    // The sentence names the total before the discount.
    QCOMPARE(history(), QStringList{QStringLiteral("Для продажи  \"5\" добавлен товар \"Стол\" в кол-ве \"2\" на сумму \"") +
                                    sentenceTotal + QStringLiteral("\"")});
  }

  // The line is added with a 10 % discount so that the row shows which price it takes. It is the
  // one before the discount: price 100 and sum 3 × 100 = 300, not 90 and 270.
  void addWritesTheKindOneRowAndTouchesTheClient() {
    const auto id = SaleLines::AddLine(*db, admin, sale, QStringLiteral("5"), input(product, QStringLiteral("Стол"), 3, 100),
                                       10);
    const QString where = QStringLiteral("f_saleitem = @0");
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM ProductOperations")), 1);
    QCOMPARE(move(QStringLiteral("f_type"), where, {id}).toInt(), 1);
    QCOMPARE(move(QStringLiteral("f_sale"), where, {id}).toDouble(), 3.0);
    QCOMPARE(move(QStringLiteral("f_price"), where, {id}).toDouble(), 100.0);
    QCOMPARE(move(QStringLiteral("f_summ"), where, {id}).toDouble(), 300.0);
    QCOMPARE(move(QStringLiteral("f_contrType"), where, {id}).toString(), QStringLiteral("Клиент"));
    QCOMPARE(move(QStringLiteral("f_contrName"), where, {id}).toString(), QStringLiteral("ООО «Клиент»"));
    // The row points to the client by the f_Id of its Clients row, not by the 5001 that the sale
    // itself holds.
    QCOMPARE(move(QStringLiteral("f_contr"), where, {id}).toLongLong(), clientRow);
    // The storage type is read along with the value, because toString would make a number and a
    // text look the same. The sale id has to be stored as text here, while f_saleid also carries
    // it.
    QCOMPARE(move(QStringLiteral("typeof(f_syscomment) || ':' || f_syscomment"), where, {id}).toString(),
             QStringLiteral("text:") + QString::number(sale));
    QCOMPARE(move(QStringLiteral("f_saleid"), where, {id}).toLongLong(), sale);
    // f_shipping records the product's stock at the moment of the add. The stock itself must still
    // be 7 afterwards: a sale line alone moves nothing, a write-off does.
    QCOMPARE(move(QStringLiteral("f_shipping"), where, {id}).toDouble(), 7.0);
    // The movement carries the sale's date; the client's f_UpdateDate below carries the clock's.
    QVERIFY(move(QStringLiteral("f_date"), where, {id}).toString().startsWith(QStringLiteral("2026-04-02")));
    QCOMPARE(db->Scalar(QStringLiteral("SELECT f_factq FROM Products WHERE f_Id = @0"), {product}).toDouble(), 7.0);
    QVERIFY(db->Scalar(QStringLiteral("SELECT f_UpdateDate FROM Clients WHERE f_InternalId = @0"), {client})
                .toString()
                .startsWith(QStringLiteral("2026-05-20")));
  }

  // The edit is the same in all rows: quantity 1 to 2.5 and 10 % VAT added, so 250 + 25 = 275. A
  // price fragment appears only when the discounted price changes. Kept at 5 %, the price stays 95
  // and the sum is 275 × 0.95 = 261.25; with the discount removed, the price goes from 95 to 100
  // and is named.
  void editSentenceFragmentByFragment_data() {
    QTest::addColumn<double>("storedDiscount");
    QTest::addColumn<double>("discount");
    QTest::addColumn<QString>("fragments");
    QTest::newRow("quantity, country, rate; no discount")
        << 0.0 << 0.0
        << "Кол-во на \"2.5\"; Страна происхождения на \"Китай\"; %НДС на \"10\"; Сумма на \"275\"; ";
    QTest::newRow("discount kept from the line") << 5.0 << 5.0
                                                 << "Кол-во на \"2.5\"; Страна происхождения на \"Китай\"; %НДС на "
                                                    "\"10\"; Сумма на \"261.25\"; ";
    QTest::newRow("discount removed") << 5.0 << 0.0
                                      << "Кол-во на \"2.5\"; Страна происхождения на \"Китай\"; %НДС на \"10\"; Цена "
                                         "на \"100\"; Сумма на \"275\"; ";
  }
  void editSentenceFragmentByFragment() {
    QFETCH(double, storedDiscount);
    QFETCH(double, discount);
    QFETCH(QString, fragments);
    const auto id =
        SaleLines::AddLine(*db, admin, sale, QStringLiteral("5"), input(product, QStringLiteral("Стол"), 1, 100), storedDiscount);
    // The stored line has quantity 1, no country and no VAT, so each of these shows up as a
    // change. The name and the typed price are the same as before and must bring no fragment of
    // their own.
    auto in = input(product, QStringLiteral("Стол"), 2.5, 100, 2, 10);
    in.City = QStringLiteral("Китай");
    QVERIFY(SaleLines::EditLine(*db, admin, sale, id, QStringLiteral("5"), in, discount));
    // One sentence from the add and one from the edit: all changes of an edit share a single
    // history entry.
    QCOMPARE(history().size(), 2);
    QCOMPARE(history().last(), QStringLiteral("Для продажи  \"5\" изменен товар Стол: ") + fragments);
    QCOMPARE(line(id, QStringLiteral("f_Size")).toString(), QStringLiteral("2.5"));
    QCOMPARE(line(id, QStringLiteral("f_SizeInt")).toDouble(), 2.0);  // half to the even neighbour
    QCOMPARE(line(id, QStringLiteral("f_Discount")).toDouble(), discount);
    // Sales.f_Summ waits for the sale's save.
    QCOMPARE(db->Scalar(QStringLiteral("SELECT f_Summ FROM Sales WHERE f_Id = @0"), {sale}).toDouble(),
             storedDiscount ? 95.0 : 100.0);
  }

  // The two halves are both needed: 2.5 to 2 rules out rounding halves up, and 3.5 to 4 rules out
  // cutting the fraction off. 2.6 to 3 covers an ordinary fraction.
  void editRoundsTheQuantityAndRewritesOnlyItsRow_data() {
    QTest::addColumn<double>("quantity");
    QTest::addColumn<double>("whole");
    QTest::newRow("2.5") << 2.5 << 2.0;
    QTest::newRow("3.5") << 3.5 << 4.0;
    QTest::newRow("2.6") << 2.6 << 3.0;
  }
  // Three lines with the same product, name, quantity and price differ only by id. Editing the
  // middle one shows that its stock row is found by line id, since a match on product or name
  // would also change a neighbour.
  void editRoundsTheQuantityAndRewritesOnlyItsRow() {
    QFETCH(double, quantity);
    QFETCH(double, whole);
    qint64 ids[3];
    for (auto& id : ids)
      id = SaleLines::AddLine(*db, admin, sale, QStringLiteral("5"), input(product, QStringLiteral("Стол"), 1, 100), 0);
    // Stock drops from 7 to 4 between the adds and the edit, so a rewritten row is told by
    // f_shipping 4 and an untouched one by 7.
    db->Exec(QStringLiteral("UPDATE Products SET f_factq = 4 WHERE f_Id = @0"), {product});
    QVERIFY(SaleLines::EditLine(*db, admin, sale, ids[1], QStringLiteral("5"),
                                input(product, QStringLiteral("Стол"), quantity, 20), 0));
    QCOMPARE(line(ids[1], QStringLiteral("f_SizeInt")).toDouble(), whole);
    // The stock row keeps the exact quantity; only f_SizeInt is rounded. For 2.5 at price 20 the
    // row has f_sale 2.5 and f_summ 50.
    QCOMPARE(move(QStringLiteral("f_sale"), QStringLiteral("f_saleitem = @0"), {ids[1]}).toDouble(), quantity);
    QCOMPARE(move(QStringLiteral("f_summ"), QStringLiteral("f_saleitem = @0"), {ids[1]}).toDouble(), quantity * 20);
    QCOMPARE(move(QStringLiteral("f_shipping"), QStringLiteral("f_saleitem = @0"), {ids[1]}).toDouble(), 4.0);
    for (qint64 other : {ids[0], ids[2]}) {
      QCOMPARE(move(QStringLiteral("f_summ"), QStringLiteral("f_saleitem = @0"), {other}).toDouble(), 100.0);
      QCOMPARE(move(QStringLiteral("f_shipping"), QStringLiteral("f_saleitem = @0"), {other}).toDouble(), 7.0);
    }
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM ProductOperations")), 3);
  }

  // The line is inserted directly, without AddLine, and so has no stock row. Editing it must
  // succeed and must not make one up.
  void editOfAnImportedLineAddsNoRow() {
    db->Exec(QStringLiteral("INSERT INTO SaleProducts (f_Sale, f_Product, f_Name, f_Size, f_SizeInt) "
                            "VALUES (@0, @1, 'Стол', '1', 1)"),
             {sale, product});
    const qint64 id = db->LastInsertId();
    QVERIFY(SaleLines::EditLine(*db, admin, sale, id, QStringLiteral("5"), input(product, QStringLiteral("Стол"), 2, 10), 0));
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM ProductOperations")), 0);
    // An id that matches no line makes EditLine return false instead of throwing.
    QVERIFY(!SaleLines::EditLine(*db, admin, sale, id + 100, QStringLiteral("5"), input(product, QStringLiteral("Стол"), 2, 10), 0));
  }

  // Lines a and c share product and name, so the row that remains proves that stock rows are
  // removed by line id. The stock stays at 7, as the adds had not lowered it.
  void deleteLinesWithTheirRowsOnly() {
    const auto a = SaleLines::AddLine(*db, admin, sale, QStringLiteral("5"), input(product, QStringLiteral("Стол"), 1, 10), 0);
    const auto b = SaleLines::AddLine(*db, admin, sale, QStringLiteral("5"), input(product, QStringLiteral("Стул"), 1, 10), 0);
    const auto c = SaleLines::AddLine(*db, admin, sale, QStringLiteral("5"), input(product, QStringLiteral("Стол"), 1, 10), 0);
    // A guest's delete is refused quietly, with 0 as the count of deleted lines and no exception.
    QCOMPARE(SaleLines::DeleteLines(*db, session(kRoleGuest), sale, QStringLiteral("5"), {a, b}), 0);
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM SaleProducts")), 3);
    QCOMPARE(SaleLines::DeleteLines(*db, admin, sale, QStringLiteral("5"), {a, b}), 2);
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM SaleProducts")), 1);
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM ProductOperations")), 1);
    // The condition "1" matches every row, which gives a definite answer because the count above
    // left just one.
    QCOMPARE(move(QStringLiteral("f_saleitem"), QStringLiteral("1")).toLongLong(), c);
    const QStringList h = history();
    // The first three sentences belong to the adds. Deleting writes one sentence per line, in the
    // order of the ids given, and with "№5" where add and edit put the number in quotes.
    QCOMPARE(h.mid(3), (QStringList{QStringLiteral("Для продажи №5 удален товар \"Стол\""),
                                   QStringLiteral("Для продажи №5 удален товар \"Стул\"")}));
    QCOMPARE(db->Scalar(QStringLiteral("SELECT f_factq FROM Products WHERE f_Id = @0"), {product}).toDouble(), 7.0);
  }

  void discountWalk() {
    // The name contains both kinds of quotes, so building it into the SQL text instead of binding
    // it would break the statement or match nothing.
    const QString odd = QStringLiteral("Шкаф \"Дуб\" 'угловой'");
    const auto a = SaleLines::AddLine(*db, admin, sale, QStringLiteral("5"), input(product, odd, 2, 100), 0);
    const auto b = SaleLines::AddLine(*db, admin, sale, QStringLiteral("5"), input(product, QStringLiteral("Стул"), 1, 50), 0);
    const auto c = SaleLines::AddLine(*db, admin, sale, QStringLiteral("5"), input(product, odd, 1, 100), 0);
    // Lines of one name change together; the name is bound as it is.
    QCOMPARE(SaleLines::ApplyDiscount(*db, admin, sale, 10, &odd), 2);
    // Line a is 2 × 100: at 10 % the price is 90, the total 180 and the discount 20. f_Summ
    // follows the discounted total as well.
    QCOMPARE(line(a, QStringLiteral("f_Price")).toString(), QStringLiteral("90"));
    QCOMPARE(line(a, QStringLiteral("f_TotalSumm")).toString(), QStringLiteral("180"));
    QCOMPARE(line(a, QStringLiteral("f_Summ")).toString(), QStringLiteral("180"));
    QCOMPARE(line(a, QStringLiteral("f_SummDiscount")).toDouble(), 20.0);
    QCOMPARE(line(c, QStringLiteral("f_TotalSummFloat")).toDouble(), 90.0);
    // The line with the other name keeps its discount of 0.
    QCOMPARE(line(b, QStringLiteral("f_Discount")).toDouble(), 0.0);
    // All lines, then 0 restores the prices before discount.
    QCOMPARE(SaleLines::ApplyDiscount(*db, admin, sale, 20), 3);
    // A new discount replaces the old one and is counted from the prices before discount: 200 less
    // 20 % is 160, not 180 less 20 % = 144.
    QCOMPARE(line(a, QStringLiteral("f_TotalSummFloat")).toDouble(), 160.0);
    QCOMPARE(line(b, QStringLiteral("f_Price")).toString(), QStringLiteral("40"));
    QCOMPARE(SaleLines::ApplyDiscount(*db, admin, sale, 0), 3);
    QCOMPARE(line(a, QStringLiteral("f_TotalSummFloat")).toDouble(), 200.0);
    QCOMPARE(line(a, QStringLiteral("f_Price")).toString(), QStringLiteral("100"));
    QCOMPARE(line(a, QStringLiteral("f_SummDiscount")).toDouble(), 0.0);
    // A line without a price before discount takes its own price and total.
    db->Exec(QStringLiteral("UPDATE SaleProducts SET f_PriceNoDiscount = 0, f_TotalSummNoDiscount = NULL WHERE f_Id = @0"), {b});
    // The walk to 0 above had put line b back to 50, so that is the price and total it now takes
    // as its base before halving them to 25. Run straight after the 20 % walk, the base would have
    // been 40.
    SaleLines::ApplyDiscount(*db, admin, sale, 50);
    QCOMPARE(line(b, QStringLiteral("f_PriceNoDiscount")).toDouble(), 50.0);
    QCOMPARE(line(b, QStringLiteral("f_TotalSummNoDiscount")).toDouble(), 50.0);
    QCOMPARE(line(b, QStringLiteral("f_TotalSummFloat")).toDouble(), 25.0);
    // No history line, VAT untouched, guests refused.
    QCOMPARE(history().size(), 3);
    // The refused walk reports 0 lines, and line b keeps its 50 % instead of 99.
    QCOMPARE(SaleLines::ApplyDiscount(*db, session(kRoleGuest), sale, 99), 0);
    QCOMPARE(line(b, QStringLiteral("f_Discount")).toDouble(), 50.0);
    // A guest's add is refused with the rights message, as a view-only user's is.
    QString refusal;
    // If nothing is thrown, refusal stays empty and the comparison below fails, so this checks
    // both that an exception comes and what it says.
    try {
      SaleLines::AddLine(*db, session(kRoleGuest), sale, QStringLiteral("5"), input(product, odd, 1, 1), 0);
    } catch (const TAppError& e) {
      refusal = e.Message;
    }
    QCOMPARE(refusal, QStringLiteral("Недостаточно прав для изменения данных."));
    // Editing refuses a guest by returning false, whereas adding throws; callers have to handle
    // both.
    QVERIFY(!SaleLines::EditLine(*db, session(kRoleGuest), sale, a, QStringLiteral("5"), input(product, odd, 1, 1), 0));
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM SaleProducts")), 3);
  }

  // The trigger makes the stock row's insert fail within AddLine. The sale line, the history
  // sentence and the sale's sum must then be absent too, so the add has to work as one unit: all
  // of it or none.
  void failedAddLeavesNothing() {
    db->Exec(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON ProductOperations BEGIN "
                            "SELECT RAISE(ABORT, 'disk full'); END"));
    QVERIFY_THROWS_EXCEPTION(TAppError, SaleLines::AddLine(*db, admin, sale, QStringLiteral("5"),
                                                           input(product, QStringLiteral("Стол"), 1, 10), 0));
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM SaleProducts")), 0);
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM ProductOperations")), 0);
    QCOMPARE(history().size(), 0);
    // An invalid value means f_Summ is still NULL, as init left it; a 0 here would mean that the
    // sale had been written to.
    QVERIFY(!db->Scalar(QStringLiteral("SELECT f_Summ FROM Sales WHERE f_Id = @0"), {sale}).isValid());
  }

  // The role is weighed together with the list right: an administrator needs no right, a user
  // needs it, and a guest is refused even with it.
  void countryRule_data() {
    QTest::addColumn<QString>("role");
    QTest::addColumn<bool>("listRight");
    QTest::addColumn<int>("added");
    QTest::newRow("administrator") << kRoleAdmin << false << 1;
    QTest::newRow("user with the list right") << kRoleUser << true << 1;
    QTest::newRow("user without it") << kRoleUser << false << 0;
    QTest::newRow("guest") << kRoleGuest << true << 0;
  }
  void countryRule() {
    QFETCH(QString, role);
    QFETCH(bool, listRight);
    QFETCH(int, added);
    const QString sql = QStringLiteral("SELECT count(*) FROM CollectionValue WHERE f_Collection = 4 AND f_Value = @0");
    // Three calls in a row: a new name, the same name in lower case, and an empty one. The name
    // may be stored once at most, and the empty one must leave no entry.
    SaleLines::RememberCountry(*db, session(role, listRight), QStringLiteral("Вьетнам"));
    SaleLines::RememberCountry(*db, session(role, listRight), QStringLiteral("вьетнам"));
    SaleLines::RememberCountry(*db, session(role, listRight), QString());
    QCOMPARE(count(sql, {QStringLiteral("Вьетнам")}), added);
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM CollectionValue WHERE f_Collection = 4 AND f_Value = ''")), 0);
  }

  // The sum is the quantity really written off times 30.0015, rounded to kopecks: 3 gives 90.0045,
  // stored as 90, and 2 gives 60.003, stored as 60.
  void writeOffAndReservation_data() {
    QTest::addColumn<double>("stock");
    QTest::addColumn<double>("reserved");
    QTest::addColumn<bool>("reserve");
    QTest::addColumn<double>("quantity");
    QTest::addColumn<double>("newStock");
    QTest::addColumn<double>("newReserved");
    QTest::addColumn<double>("writtenOff");
    QTest::addColumn<double>("rowReserv");
    QTest::addColumn<double>("summ");
    // The line's price: 33.335 less 10 % = 30.0015.
    QTest::newRow("within the stock") << 5.0 << 0.0 << false << 3.0 << 2.0 << 0.0 << 3.0 << 0.0 << 90.0;
    // Only the 2 in stock are written off. The missing 3 go into the reserve, which rises from 1
    // to 4, and the row records that new reserve.
    QTest::newRow("beyond the stock") << 2.0 << 1.0 << false << 5.0 << 0.0 << 4.0 << 2.0 << 4.0 << 60.0;
    // Nothing is missing, so the product keeps its reserve of 2 and the row has 0: f_reserv is
    // filled only when the move itself reserves something.
    QTest::newRow("exactly the stock on hand") << 3.0 << 2.0 << false << 3.0 << 0.0 << 2.0 << 3.0 << 0.0 << 90.0;
    // A pure reservation leaves the stock at 6 and raises the reserve from 1 to 3. Nothing is
    // written off, so the sum is 0.
    QTest::newRow("reservation") << 6.0 << 1.0 << true << 2.0 << 6.0 << 3.0 << 0.0 << 3.0 << 0.0;
  }
  void writeOffAndReservation() {
    QFETCH(double, stock);
    QFETCH(double, reserved);
    QFETCH(bool, reserve);
    QFETCH(double, quantity);
    QFETCH(double, newStock);
    QFETCH(double, newReserved);
    QFETCH(double, writtenOff);
    QFETCH(double, rowReserv);
    QFETCH(double, summ);
    // Two products of one name: the line's own product is the one moved.
    const qint64 twin = addProduct(QStringLiteral("Стол"), 100);
    const qint64 mine = addProduct(QStringLiteral("Стол"), stock, reserved);
    // The twin has the lower id, so a lookup by name that took the first match would move its
    // stock of 100 instead.
    QVERIFY(twin < mine);
    // The line is for 1 piece while the moves are for 2, 3 or 5: the quantity moved comes from the
    // argument, not from the line.
    const auto id = SaleLines::AddLine(*db, admin, sale, QStringLiteral("5"), input(mine, QStringLiteral("Стол"), 1, 33.335), 10);
    // The date differs from both the clock and the sale, so the f_date check below shows that the
    // argument is used. The client is passed by its internal id, yet the row has to hold
    // clientRow.
    const auto r = StockMoves::WriteOffOrReserve(*db, sale, client, id, reserve, quantity, QDate(2026, 5, 21));
    QVERIFY(r.Done);
    QCOMPARE(db->Scalar(QStringLiteral("SELECT f_factq FROM Products WHERE f_Id = @0"), {mine}).toDouble(), newStock);
    QCOMPARE(db->Scalar(QStringLiteral("SELECT f_reserv FROM Products WHERE f_Id = @0"), {mine}).toDouble(), newReserved);
    QCOMPARE(db->Scalar(QStringLiteral("SELECT f_factq FROM Products WHERE f_Id = @0"), {twin}).toDouble(), 100.0);
    const QString where = QStringLiteral("f_id = @0");
    // Kind 3 is a reservation and kind 2 a write-off. A write-off that partly ends in the reserve
    // is still a single row of kind 2.
    QCOMPARE(move(QStringLiteral("f_type"), where, {r.RowId}).toInt(), reserve ? 3 : 2);
    QCOMPARE(move(QStringLiteral("f_prod"), where, {r.RowId}).toLongLong(), mine);
    QCOMPARE(move(QStringLiteral("f_writeoff"), where, {r.RowId}).toDouble(), writtenOff);
    // Here f_shipping is the stock after the move, so the write-off must be worked out before the
    // row is filled.
    QCOMPARE(move(QStringLiteral("f_shipping"), where, {r.RowId}).toDouble(), newStock);
    QCOMPARE(move(QStringLiteral("f_reserv"), where, {r.RowId}).toDouble(), rowReserv);
    // The price keeps its fractions of a kopeck; only the sum is rounded.
    QCOMPARE(move(QStringLiteral("f_price"), where, {r.RowId}).toDouble(), 30.0015);
    QCOMPARE(move(QStringLiteral("f_summ"), where, {r.RowId}).toDouble(), summ);
    QCOMPARE(move(QStringLiteral("f_contr"), where, {r.RowId}).toLongLong(), clientRow);
    QCOMPARE(move(QStringLiteral("f_contrName"), where, {r.RowId}).toString(), QStringLiteral("ООО «Клиент»"));
    QCOMPARE(move(QStringLiteral("f_contrType"), where, {r.RowId}).toString(), QStringLiteral("Клиент"));
    QCOMPARE(move(QStringLiteral("typeof(f_syscomment) || ':' || f_syscomment"), where, {r.RowId}).toString(),
             QStringLiteral("text:") + QString::number(sale));
    // Unlike the kind-1 row of the line, this one has no f_saleid; the sale is recorded only as
    // text in f_syscomment.
    QVERIFY(!move(QStringLiteral("f_saleid"), where, {r.RowId}).isValid());
    QVERIFY(move(QStringLiteral("f_date"), where, {r.RowId}).toString().startsWith(QStringLiteral("2026-05-21")));
    // The sale now has two stock rows, and the kind-1 row made by AddLine is not counted.
    QCOMPARE(StockMoves::CountWriteOffsAndReserves(*db, sale), 1);
    QCOMPARE(StockMoves::CountWriteOffsAndReserves(*db, sale + 1), 0);
  }

  // The product is deleted after the line was added, so the line still refers to it. The move must
  // report that it was not done and leave no row behind.
  void writeOffOfAGoneProductDoesNothing() {
    const auto id = SaleLines::AddLine(*db, admin, sale, QStringLiteral("5"), input(product, QStringLiteral("Стол"), 1, 10), 0);
    db->Exec(QStringLiteral("DELETE FROM Products WHERE f_Id = @0"), {product});
    QVERIFY(!StockMoves::WriteOffOrReserve(*db, sale, client, id, false, 1, QDate(2026, 5, 21)).Done);
    QCOMPARE(StockMoves::CountWriteOffsAndReserves(*db, sale), 0);
  }

  // A line's sums are the kopecks the customer pays, rounded once where the
  // line is computed (halves away from zero); the price keeps what was typed.
  void lineSumsAreKopecks_data() {
    QTest::addColumn<double>("quantity");
    QTest::addColumn<double>("price");
    QTest::addColumn<double>("discount");
    QTest::addColumn<QString>("priceText");
    QTest::addColumn<QString>("totalText");
    QTest::addColumn<double>("total");
    QTest::addColumn<double>("summDiscount");
    QTest::newRow("2.5 × 10.33") << 2.5 << 10.33 << 0.0 << "10.33" << "25.83" << 25.83 << 0.0;
    // The discount is what remains after the rounded total, 26.75 − 24.08 = 2.67. Rounding 2.675
    // by itself would give 2.68, and the two parts would no longer add up to 26.75.
    QTest::newRow("26.75 less 10 %") << 1.0 << 26.75 << 10.0 << "24.075" << "24.08" << 24.08 << 2.67;
    // 1.005 and 2.675 have no exact double and are stored slightly below the half, so a plain
    // multiply by 100 and round would give 1.00 for the first.
    QTest::newRow("1.005") << 1.0 << 1.005 << 0.0 << "1.005" << "1.01" << 1.01 << 0.0;
    QTest::newRow("2.675") << 1.0 << 2.675 << 0.0 << "2.675" << "2.68" << 2.68 << 0.0;
    QTest::newRow("100.005") << 1.0 << 100.005 << 0.0 << "100.005" << "100.01" << 100.01 << 0.0;
  }
  void lineSumsAreKopecks() {
    QFETCH(double, quantity);
    QFETCH(double, price);
    QFETCH(double, discount);
    const qint64 id =
        SaleLines::AddLine(*db, admin, sale, QStringLiteral("5"), input(product, QStringLiteral("Стол"), quantity, price), discount);
    QTEST(line(id, QStringLiteral("f_Price")).toString(), "priceText");
    QTEST(line(id, QStringLiteral("f_TotalSumm")).toString(), "totalText");
    QTEST(line(id, QStringLiteral("f_Summ")).toString(), "totalText");
    QTEST(line(id, QStringLiteral("f_TotalSummFloat")).toDouble(), "total");
    QTEST(line(id, QStringLiteral("f_SummDiscount")).toDouble(), "summDiscount");
    QTEST(db->Scalar(QStringLiteral("SELECT f_Summ FROM Sales WHERE f_Id = @0"), {sale}).toDouble(), "total");
    QTEST(SaleLines::Totals(*db, sale).Summ, "total");
  }

  // The discount walk gives the same kopecks.
  void discountWalkKeepsKopecks() {
    // The same figures as the "26.75 less 10 %" row by another route: the line is stored without a
    // discount first and discounted afterwards.
    const qint64 id =
        SaleLines::AddLine(*db, admin, sale, QStringLiteral("5"), input(product, QStringLiteral("Стол"), 1, 26.75), 0);
    QCOMPARE(SaleLines::ApplyDiscount(*db, admin, sale, 10), 1);
    QCOMPARE(line(id, QStringLiteral("f_TotalSumm")).toString(), QStringLiteral("24.08"));
    QCOMPARE(line(id, QStringLiteral("f_TotalSummFloat")).toDouble(), 24.08);
    QCOMPARE(line(id, QStringLiteral("f_SummDiscount")).toDouble(), 2.67);
    QCOMPARE(line(id, QStringLiteral("f_PriceFloat")).toDouble(), 24.075);
  }

  // Lines stored by an earlier version with fractions of a kopeck count in
  // the totals as they print: 24.08 + 1.01 + 2.68 = 27.77, not 27.755.
  void earlierLinesCountAsTheyPrint() {
    for (const char* amount : {"24.075", "1.005", "2.675"})
      db->Exec(QStringLiteral("INSERT INTO SaleProducts (f_Sale, f_TotalSumm, f_TotalSummFloat, f_NDSSummFloat, "
                              "f_TotalSummNoDiscount) VALUES (@0, @1, @1, @1, @1)"),
               {sale, QString::fromLatin1(amount)});
    // 27.755 is the unrounded sum of the three lines, so the stored total counts as the sum of its
    // lines and reads as 27.77. Rounding it alone would give 27.76.
    db->Exec(QStringLiteral("UPDATE Sales SET f_Summ = 27.755, f_SummNDS = 27.755, f_SummNoDiscount = 27.755, "
                            "f_SummToGrid = '27.76' WHERE f_Id = @0"),
             {sale});
    const SaleLines::TTotals t = SaleLines::Totals(*db, sale);
    QCOMPARE(t.Summ, 27.77);
    QCOMPARE(t.SummNDS, 27.77);
    QCOMPARE(t.SummNoDiscount, 27.77);
    // The stored total reads the same way, and nothing is rewritten by reading it.
    QCOMPARE(SaleStore::StoredTotal(*db, sale), 27.77);
    const SaleStore::TStoredTotals stored = SaleStore::StoredTotals(*db, sale);
    QCOMPARE(stored.Summ, 27.77);
    QCOMPARE(stored.SummNDS, 27.77);
    QCOMPARE(stored.SummNoDiscount, 27.77);
    // The column still holds 27.755: the kopecks are worked out on reading and not saved.
    QCOMPARE(db->Scalar(QStringLiteral("SELECT f_Summ FROM Sales WHERE f_Id = @0"), {sale}).toDouble(), 27.755);
    // A total that is not the sum of its lines is the one stored, in kopecks.
    db->Exec(QStringLiteral("UPDATE Sales SET f_Summ = 30.005 WHERE f_Id = @0"), {sale});
    // 30.005 does not match the lines, so their 27.77 is not used and the stored figure itself is
    // rounded.
    QCOMPARE(SaleStore::StoredTotal(*db, sale), 30.01);
  }

  void roundHalfUp2_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<double>("rounded");
    QTest::newRow("1.005") << 1.005 << 1.01;
    QTest::newRow("2.675") << 2.675 << 2.68;
    // 0.125 is exact in binary, a true half: rounding to even would give 0.12.
    QTest::newRow("0.125") << 0.125 << 0.13;
    // Guards the other side: whatever lifts 1.005 over the half must not also lift 1.0049.
    QTest::newRow("1.0049") << 1.0049 << 1.0;
    // Halves go away from zero for negative values as well, so the sign does not change the size
    // of the result.
    QTest::newRow("-1.005") << -1.005 << -1.01;
    QTest::newRow("300") << 300.0 << 300.0;
  }
  void roundHalfUp2() {
    QFETCH(double, value);
    QFETCH(double, rounded);
    QCOMPARE(StockMoves::RoundHalfUp2(value), rounded);
  }
};

ORVANTA_TEST_GUILESS_MAIN(TestSaleLines);

}  // namespace tst_salelines
#include "tst_salelines.moc"
