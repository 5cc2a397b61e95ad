// The sale's row without the editor: the status table, the decimal text, the
// proposed number, the save with its history lines and the shipping
// deduction, the paid sum and debt, cancelling a new sale, names.
#include <QProcess>
#include <QtTest>
#include <csignal>
#include <limits>
#include <memory>

#include "Money.h"
#include "SaleLines.h"
#include "SalePays.h"
#include "SaleStore.h"
#include "Seams.h"
#include "TConnection.h"
#include "TDataSet.h"
#include "TSession.h"
#include "TestSession.h"
#include "TestTree.h"
#include "TestRegistry.h"

namespace tst_salestore {

namespace {

// The 1 handed to SessionAs is the user number that newSaleIsSavedAtOnce later expects in f_user.
// The list right is off unless a test asks for it, whatever the role.
TSession session(const QString& role, bool mayChangeLists = false) { return SessionAs(1, role, {}, mayChangeLists); }

}  // namespace

// Qt Test runs init and cleanup around each data row as well as each plain test, so a case starts
// with a fresh database holding one added client. That is why the tests may count whole tables,
// insert products under fixed ids and expect the first sale to be number 1. Most tests create a
// sale through SaleStore, change it through opened() and SaveSale, then read the columns, stock
// and journal back with plain SQL instead of relying on what the save returned.
class TestSaleStore : public QObject {
  Q_OBJECT
  std::unique_ptr<TestTree> tree;
  // Declared after the tree, so that it is destroyed before it even if cleanup does not run.
  std::unique_ptr<TConnection> db;
  // init inserts the client under this id; sales of other clients are made in the tests with other
  // ids.
  const qint64 client = 5001;

  // Returns the sale's journal texts in the order they were written, so comparing the list checks
  // wording, order and number of lines at once. Lines of another f_type are left out.
  QStringList history(qint64 sale) {
    QStringList out;
    TDataSet q(db.get());
    q.SQL = QStringLiteral("SELECT f_Text FROM HistoryJournal WHERE f_objectId = @0 AND f_type = 'Продажа' ORDER BY f_id");
    q.Params = {sale};
    q.Open();
    for (int r = 0; r < q.RecordCount(); ++r) out << q.ValueAt(r, 0).toString();
    return out;
  }
  // The column name is pasted into the SQL because a bound parameter can stand for a value but not
  // for an identifier. Pass literals of the test here; the sale's id is bound as usual.
  QVariant column(qint64 sale, const QString& name) {
    return db->Scalar(QStringLiteral("SELECT %1 FROM Sales WHERE f_Id = @0").arg(name), {sale});
  }
  // Reads the shelf quantity afresh on each call, so it also sees what another process has
  // committed.
  double stock(qint64 product) {
    return db->Scalar(QStringLiteral("SELECT f_FactQ FROM Products WHERE f_Id = @0"), {product}).toDouble();
  }
  // The input of a saved sale as its editor would show it after opening.
  SaleStore::TSaleInput opened(qint64 sale) {
    // Currency, note, shipment date, status comment and expenses are not read back and keep the
    // defaults of the struct. For a sale that already has them stored, saving this input unchanged
    // would not be a neutral save.
    SaleStore::TSaleInput in;
    in.ClientId = client;
    in.Number = column(sale, QStringLiteral("f_Number")).toString();
    // The column holds an ISO date with a time after it, while the input wants the typed form:
    // "2026-02-01 00:00:00" is cut to its first ten characters and becomes "01.02.2026".
    in.Date = QDate::fromString(column(sale, QStringLiteral("f_Date")).toString().left(10), Qt::ISODate)
                  .toString(QStringLiteral("dd.MM.yyyy"));
    in.Summ = column(sale, QStringLiteral("f_Summ")).toDouble();
    in.StatusCode = int(column(sale, QStringLiteral("f_CloseState")).toLongLong());
    in.CloseResult = int(column(sale, QStringLiteral("f_CloseResult")).toLongLong());
    return in;
  }

private slots:
  void init() {
    // The clock is fixed before anything else is built. The tests that leave the date empty count
    // on today being 14.03.2026.
    Seams::SetNow([] { return QDateTime(QDate(2026, 3, 14), QTime(10, 0)); });
    tree = std::make_unique<TestTree>();
    db = tree->Connect();
    db->Exec(QStringLiteral("INSERT INTO Clients (f_InternalId, f_Name) VALUES (@0, 'ООО «Клиент»')"), {client});
  }
  void cleanup() {
    // The connection goes first, since its database lives in the tree.
    db.reset();
    tree.reset();
    // An empty function takes the fixed clock away again, so that it does not outlast the test.
    Seams::SetNow({});
  }

  void decimalText_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << 0.0 << "0";
    QTest::newRow("whole") << 400.0 << "400";
    QTest::newRow("fraction") << 12.5 << "12.5";
    // In binary the sum is 0.30000000000000004; fifteen significant digits bring it back to 0.3.
    QTest::newRow("residue rounded away") << 0.1 + 0.2 << "0.3";
    QTest::newRow("negative") << -1250.75 << "-1250.75";
    // The value has eighteen digits, more than the fifteen kept, where a general number format
    // would switch to 1e+17.
    QTest::newRow("no exponent for large") << 1e17 << "100000000000000000";
    QTest::newRow("no exponent for small") << 0.00001 << "0.00001";
    // Seven digits stand before the point, which leaves eight after it: .123456789 is rounded to
    // .12345679.
    QTest::newRow("fifteen significant digits") << 1234567.123456789 << "1234567.12345679";
  }
  void decimalText() {
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(SaleStore::DecimalText(value), text);
  }

  void shortPersonName_data() {
    QTest::addColumn<QString>("full");
    QTest::addColumn<QString>("shortName");
    QTest::newRow("three words") << "Иванов Иван Петрович" << "Иванов И. П.";
    // The blank after the single initial is part of the expected text, unlike in the row above,
    // where the second initial ends it.
    QTest::newRow("two words") << "Иванов Иван" << "Иванов И. ";
    QTest::newRow("surname only") << "Иванов" << "Иванов";
    QTest::newRow("empty") << "" << "";
    // A run of blanks separates like one blank and must not produce an empty initial.
    QTest::newRow("two blanks after the surname") << "Петров  Иван Сидорович" << "Петров И. С.";
    // The point separates as well: the single word "И.П." yields two initials.
    QTest::newRow("initials given") << "Сидоров И.П." << "Сидоров И. П.";
  }
  void shortPersonName() {
    QFETCH(QString, full);
    QFETCH(QString, shortName);
    QCOMPARE(SaleStore::ShortPersonName(full), shortName);
  }

  void statusNames_data() {
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("closeResult");
    QTest::addColumn<double>("paid");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");
    QTest::newRow("interest") << 2 << 0 << 0.0 << "Заинтересованность" << "Статус: Заинтересованность";
    // The test sets each paid sum against a fixed total of 1000, so 600 paid leaves the 400 named
    // here.
    QTest::newRow("closed with a debt") << 1 << 1 << 600.0 << "Закрыта (оплата, долг: 400)" << "Статус: Закрыта";
    QTest::newRow("closed and paid") << 1 << 1 << 1000.0 << "Закрыта (оплата)" << "Статус: Закрыта";
    // Here the difference is 1000 - 1200 = -200; an overpaid sale reads as paid and shows no
    // negative debt.
    QTest::newRow("closed overpaid") << 1 << 1 << 1200.0 << "Закрыта (оплата)" << "Статус: Закрыта";
    QTest::newRow("closed, refusal") << 1 << 2 << 0.0 << "Закрыта (отказ)" << "Статус: Закрыта";
    // A close result outside the table gives an empty name, while the caption depends on the code
    // alone and still says closed.
    QTest::newRow("closed, unknown result") << 1 << 5 << 0.0 << "" << "Статус: Закрыта";
    QTest::newRow("pre-order") << 9 << 0 << 0.0 << "Предзаказ" << "Статус: Предзаказ";
  }
  void statusNames() {
    QFETCH(int, code);
    QFETCH(int, closeResult);
    QFETCH(double, paid);
    QFETCH(QString, name);
    QFETCH(QString, caption);
    QCOMPARE(SaleStatus::StoredName(code, closeResult, SaleStatus::DebtText(1000, paid)), name);
    QCOMPARE(SaleStatus::PageCaption(code), caption);
  }

  void closeResultFollowsTheRadios() {
    // An open sale drops the close result to 0. Closing with no result yet gives 1, the payment,
    // and a refusal already chosen, 2, survives under codes 1 and 6.
    QCOMPARE(SaleStatus::CloseResultAfter(0, 1), 0);
    QCOMPARE(SaleStatus::CloseResultAfter(1, 0), 1);
    QCOMPARE(SaleStatus::CloseResultAfter(1, 2), 2);
    QCOMPARE(SaleStatus::CloseResultAfter(6, 2), 2);
    // Code 3 has no radio button, hence -1. Its caption cannot come from the table either, so the
    // next check passes the stored status text as a second argument and expects that to be shown.
    QCOMPARE(SaleStatus::RadioOfCode(3), -1);
    QCOMPARE(SaleStatus::PageCaption(3, QStringLiteral("Старый")), QStringLiteral("Статус: Старый"));
  }

  void summText_data() {
    QTest::addColumn<double>("total");
    QTest::addColumn<QString>("text");
    // The doubled blanks around the currency words belong to the text and are compared exactly.
    // Kopecks are spelled out when there are some, but the next row shows that none at all are
    // written as the digits 00.
    QTest::newRow("1234.5") << 1234.5 << "одна тысяча двести тридцать четыре  руб. пятьдесят  коп.";
    QTest::newRow("1234") << 1234.0 << "одна тысяча двести тридцать четыре  руб.  00  коп.";
    // Zero roubles have no word, so the text begins with the blank that would follow it.
    QTest::newRow("0") << 0.0 << " руб.  00  коп.";
    // Half a kopeck goes up: 24.075 is read as 24.08, eight kopecks and not seven.
    QTest::newRow("24.075") << 24.075 << "двадцать четыре  руб. восемь  коп.";
    QTest::newRow("-1234.5") << -1234.5 << "минус одна тысяча двести тридцать четыре  руб. пятьдесят  коп.";
    // The sign is kept even though the rouble part is zero and has no word of its own.
    QTest::newRow("-0.3") << -0.3 << "минус  руб. тридцать  коп.";
  }
  void summText() {
    QFETCH(double, total);
    QFETCH(QString, text);
    QCOMPARE(SaleStore::SummText(total), text);
  }

  // 26.75 less 10 % is 24.075, kept as the 24.08 the customer pays, and
  // every text of it agrees: eight kopecks in both word columns.
  void discountedLineIsExactEverywhere() {
    const TSession admin = session(kRoleAdmin);
    const qint64 sale = SaleStore::CreateSale(*db, admin, client, QStringLiteral("01.02.2026")).SaleId;
    SaleLines::TLineInput line;
    line.Name = QStringLiteral("Скрепки");
    line.SizeText = QStringLiteral("1");
    line.Size = 1;
    line.Price = line.Summ = line.Total = 26.75;
    // The last argument is the discount in percent. The line is entered with its full 26.75 in all
    // three amounts, and AddLine has to work out the reduced total itself.
    const qint64 id = SaleLines::AddLine(*db, admin, sale, QStringLiteral("1"), line, 10);
    QVERIFY(id > 0);
    // The line keeps its total twice, as text and as a number. Both are checked, because rounding
    // just one of them would let the two drift apart by half a kopeck.
    QCOMPARE(db->Scalar(QStringLiteral("SELECT f_TotalSumm FROM SaleProducts WHERE f_Id = @0"), {id}).toString(),
             QStringLiteral("24.08"));
    QCOMPARE(db->Scalar(QStringLiteral("SELECT f_TotalSummFloat FROM SaleProducts WHERE f_Id = @0"), {id}).toDouble(),
             24.08);
    SaleStore::TSaleInput in = opened(sale);
    // The sale's sum is taken from the totals of its lines, so the amount rounded in the line is
    // what travels on into the sale's own columns.
    in.Summ = SaleLines::Totals(*db, sale).Summ;
    QVERIFY(SaleStore::SaveSale(*db, admin, sale, in).Saved);
    QCOMPARE(column(sale, QStringLiteral("f_Summ")).toDouble(), 24.08);
    QCOMPARE(column(sale, QStringLiteral("f_SummToGrid")).toString(), QStringLiteral("24.08"));
    QCOMPARE(column(sale, QStringLiteral("f_SummText")).toString(), QStringLiteral("двадцать четыре  руб. восемь  коп."));
    // This column differs from f_SummText in form: single blanks, and the kopecks as a digit. Both
    // must start from the same rounded 24.08.
    QCOMPARE(column(sale, QStringLiteral("f_SummTextStr")).toString(), QStringLiteral("двадцать четыре руб. 8 коп."));
  }

  // An amount that is no number or beyond the bound is refused with a Russian
  // message; nothing of the sale or its payments changes.
  void amountsBeyondTheBoundAreRefused_data() {
    QTest::addColumn<double>("amount");
    QTest::newRow("inf") << std::numeric_limits<double>::infinity();
    QTest::newRow("nan") << std::numeric_limits<double>::quiet_NaN();
    QTest::newRow("1e308") << 1e308;
    // At this size neighbouring doubles are 1/64 apart, so the literal is stored as exactly 1e14
    // and kopecks can no longer be told apart.
    QTest::newRow("99999999999999.999") << 99999999999999.999;
    // The bound holds for the size of the amount, so a large negative one is refused too.
    QTest::newRow("-1e11") << -1e11;
  }
  void amountsBeyondTheBoundAreRefused() {
    QFETCH(double, amount);
    const TSession admin = session(kRoleAdmin);
    const qint64 sale = SaleStore::CreateSale(*db, admin, client, QStringLiteral("01.02.2026")).SaleId;
    // Creating the sale has already written lines, so the refusals are checked against this
    // snapshot and not against an empty list.
    const QStringList before = history(sale);
    SaleStore::TSaleInput in = opened(sale);
    in.Summ = amount;
    const auto saved = SaleStore::SaveSale(*db, admin, sale, in);
    QVERIFY(!saved.Saved);
    QVERIFY2(saved.Error.startsWith(QStringLiteral("Недопустимая сумма")), qPrintable(saved.Error));
    // The sum is made valid again so that the second refusal can come from the expenses alone. The
    // stored sum must still be 0 afterwards, not this 5.
    in.Summ = 5;
    in.ExpensesSum = amount;
    QVERIFY(!SaleStore::SaveSale(*db, admin, sale, in).Saved);
    QCOMPARE(column(sale, QStringLiteral("f_Summ")).toDouble(), 0.0);
    QCOMPARE(history(sale), before);
    SalePays::TPayInput pay;
    pay.Date = QStringLiteral("02.02.2026");
    pay.Summ = amount;
    // The 0 in place of a payment id asks for a new payment, so a refusal must leave the Pays
    // table empty.
    const auto paid = SalePays::SavePay(*db, admin, sale, 0, QStringLiteral("1"), pay);
    QVERIFY(!paid.Saved);
    QVERIFY(paid.Error.startsWith(QStringLiteral("Недопустимая сумма")));
    QCOMPARE(db->Scalar(QStringLiteral("SELECT count(*) FROM Pays")).toInt(), 0);
    // The two saves report a bad amount in their result, but Debt has no error field to fill and
    // throws instead.
    QVERIFY_THROWS_EXCEPTION(TMoneyError, SaleStore::Debt(*db, sale, amount));
    QCOMPARE(column(sale, QStringLiteral("f_dept")).toString(), QStringLiteral("0"));
  }

  // A payment stored without a method and saved again without touching the
  // method writes no line about the method: NULL and 0 are the same.
  void paymentWithoutMethodKeepsItsHistoryQuiet() {
    const TSession admin = session(kRoleAdmin);
    const qint64 sale = SaleStore::CreateSale(*db, admin, client, QStringLiteral("01.02.2026")).SaleId;
    // Inserted by plain SQL to get a true NULL in f_Method, which is the state this test is about.
    db->Exec(QStringLiteral("INSERT INTO Pays (f_Sale, f_Date, f_Summ, f_Note, f_Method) "
                            "VALUES (@0, '2026-02-02 00:00:00', 100, 'аванс', NULL)"),
             {sale});
    const qint64 pay = db->LastInsertId();
    // The whole journal is counted, because history() would see just the lines of the sale's own
    // type and could miss one written for the payment.
    const int lines = db->Scalar(QStringLiteral("SELECT count(*) FROM HistoryJournal")).toInt();
    // Date, sum and note repeat the stored row and the method is left at its default, so any new
    // line would have to come from comparing NULL with that default.
    SalePays::TPayInput in;
    in.Date = QStringLiteral("02.02.2026");
    in.Summ = 100;
    in.Note = QStringLiteral("аванс");
    QVERIFY(SalePays::SavePay(*db, admin, sale, pay, QStringLiteral("1"), in).Saved);
    QCOMPARE(db->Scalar(QStringLiteral("SELECT count(*) FROM HistoryJournal")).toInt(), lines);
  }

  void nextNumber() {
    QCOMPARE(SaleStore::NextSaleNumber(*db, client), 1);
    // The next number is the client's highest plus one, 7 + 1 = 8. The gap between 2 and 7 is not
    // filled, the NULL is passed over, and the 40 belongs to client 9.
    db->Exec(QStringLiteral("INSERT INTO Sales (f_Client, f_Number) VALUES (@0, 2), (@0, 7), (@0, NULL), (9, 40)"),
             {client});
    QCOMPARE(SaleStore::NextSaleNumber(*db, client), 8);
  }

  void newSaleIsSavedAtOnce() {
    const TSession admin = session(kRoleAdmin);
    // An empty date is accepted when a sale is created and means today by the fixed clock.
    // SaveSale refuses the same empty date, as refusedInputWritesNothing shows.
    const auto saved = SaleStore::CreateSale(*db, admin, client, QString());
    QVERIFY(saved.Saved);
    QCOMPARE(column(saved.SaleId, QStringLiteral("f_Number")).toInt(), 1);
    QCOMPARE(column(saved.SaleId, QStringLiteral("f_CloseState")).toInt(), 2);
    QCOMPARE(column(saved.SaleId, QStringLiteral("f_StatusText")).toString(), QStringLiteral("Заинтересованность"));
    QCOMPARE(column(saved.SaleId, QStringLiteral("f_user")).toInt(), 1);
    QVERIFY(column(saved.SaleId, QStringLiteral("f_Date")).toString().startsWith(QStringLiteral("2026-03-14")));
    // The quoted number is the one before the save, which is empty for a new sale. The currency
    // gets its line although none was chosen.
    QCOMPARE(history(saved.SaleId), QStringList({
                                        "Для продажи \"\" Изменен номер на \"1\"",
                                        "Для продажи \"\" Изменена дата на \"14.03.2026\"",
                                        "Для продажи \"\" Изменена валюта на \"\"",
                                        "Для продажи \"\" Изменен статус на \"Заинтересованность\"",
                                    }));
    // A second new sale of the client takes the next number.
    QCOMPARE(column(SaleStore::CreateSale(*db, admin, client, QStringLiteral("01.02.2026")).SaleId,
                    QStringLiteral("f_Number"))
                 .toInt(),
             2);
  }

  void changedFieldsWriteOneLineEach() {
    const TSession admin = session(kRoleAdmin);
    const qint64 sale = SaleStore::CreateSale(*db, admin, client, QStringLiteral("01.02.2026")).SaleId;
    // The lines from creating the sale are removed, so that each later comparison covers the saves
    // of this test alone.
    db->Exec(QStringLiteral("DELETE FROM HistoryJournal"));
    // A creator other than the session's user 1, so that a save which overwrote the column would
    // be noticed.
    db->Exec(QStringLiteral("UPDATE Sales SET f_user = 77 WHERE f_Id = @0"), {sale});

    SaleStore::TSaleInput in = opened(sale);
    QVERIFY(SaleStore::SaveSale(*db, admin, sale, in).Saved);
    QCOMPARE(history(sale), QStringList());  // nothing changed, nothing written

    in.Number = QStringLiteral("12");
    in.Date = QStringLiteral("03.02.2026");
    in.Currency = QStringLiteral("Евро");
    in.Summ = 1500.5;
    in.Note = QStringLiteral("Срочно");
    in.StatusCode = 0;
    in.DateShipment = QStringLiteral("10.02.2026");
    in.StatusComment = QStringLiteral("ждём счёт");
    const auto saved = SaleStore::SaveSale(*db, admin, sale, in);
    QVERIFY(saved.Saved);
    // Each of the eight changed fields gives one line in a fixed order. All of them quote the old
    // number "1", even those after the change to "12", so the old number has to be kept until the
    // last line is made. The sum is written with two decimals, 1500.50, although 1500.5 was given.
    QCOMPARE(history(sale), QStringList({
                                "Для продажи \"1\" Изменен номер на \"12\"",
                                "Для продажи \"1\" Изменена дата на \"03.02.2026\"",
                                "Для продажи \"1\" Изменена валюта на \"Евро\"",
                                "Для продажи \"1\" Изменена сумма на \"1500.50\"",
                                "Для продажи \"1\" Изменен комментарий на \"Срочно\"",
                                "Для продажи \"1\" Изменен статус на \"Открыта\"",
                                "Для продажи \"1\" Изменена дата отгрузки на \"10.02.2026\"",
                                "Для продажи \"1\" Изменен комментарий статуса на \"ждём счёт\"",
                            }));
    QCOMPARE(column(sale, QStringLiteral("f_SummToGrid")).toString(), QStringLiteral("1500.50"));
    QCOMPARE(column(sale, QStringLiteral("f_NumberToGrid")).toString(), QStringLiteral("12"));
    QCOMPARE(column(sale, QStringLiteral("f_user")).toInt(), 77);  // an existing sale keeps its creator
    // The administrator may add to the list: the currency is a value of list 16.
    QCOMPARE(db->Scalar(QStringLiteral("SELECT f_Value FROM CollectionValue WHERE f_Id = @0"),
                        {column(sale, QStringLiteral("f_Currency"))})
                 .toString(),
             QStringLiteral("Евро"));
  }

  void currencyOfAUserWithoutTheListRightIsNone() {
    const qint64 sale = SaleStore::CreateSale(*db, session(kRoleAdmin), client, QString()).SaleId;
    SaleStore::TSaleInput in = opened(sale);
    in.Currency = QStringLiteral("Юань");
    // The save as a whole succeeds; the unknown currency alone is dropped. The next check reads
    // the column with toInt(), which gives 0 for NULL as well, so it accepts either.
    QVERIFY(SaleStore::SaveSale(*db, session(kRoleUser, false), sale, in).Saved);
    QCOMPARE(column(sale, QStringLiteral("f_Currency")).toInt(), 0);
    QCOMPARE(db->Scalar(QStringLiteral("SELECT count(*) FROM CollectionValue WHERE f_Value = 'Юань'")).toInt(), 0);
  }

  void refusedInputWritesNothing_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("message");
    // Well formed, but February has no such day, so checking the pattern alone would let it
    // through.
    QTest::newRow("date") << "date" << "31.02.2026" << "Неверно указана дата: 31.02.2026";
    QTest::newRow("empty date") << "date" << "" << "Неверно указана дата: ";
    QTest::newRow("shipment date") << "shipment" << "завтра" << "Неверно указана дата: завтра";
    QTest::newRow("number") << "number" << "12а" << "Неверно указан номер: 12а";
  }
  void refusedInputWritesNothing() {
    QFETCH(QString, field);
    QFETCH(QString, value);
    QFETCH(QString, message);
    const TSession admin = session(kRoleAdmin);
    const qint64 sale = SaleStore::CreateSale(*db, admin, client, QString()).SaleId;
    // With this product and line the save would take ten bricks if it went through, leaving 90. A
    // stock still at 100 therefore shows that the refusal also covers the deduction.
    db->Exec(QStringLiteral("INSERT INTO Products (f_Id, f_Name, f_FactQ) VALUES (1, 'Кирпич', 100)"));
    db->Exec(QStringLiteral("INSERT INTO SaleProducts (f_Sale, f_Product, f_SizeInt) VALUES (@0, 1, 10)"), {sale});
    const int lines = history(sale).size();
    SaleStore::TSaleInput in = opened(sale);
    // Every row asks for a shipped status as well, so that there is something to be wrongly
    // written when the date or number is bad.
    in.StatusCode = 6;
    if (field == QLatin1String("date")) in.Date = value;
    if (field == QLatin1String("shipment")) in.DateShipment = value;
    if (field == QLatin1String("number")) in.Number = value;
    const auto result = SaleStore::SaveSale(*db, admin, sale, in);
    QVERIFY(!result.Saved);
    QCOMPARE(result.Error, message);
    QCOMPARE(stock(1), 100.0);
    QCOMPARE(history(sale).size(), lines);
    // 2 is the status the sale was created with.
    QCOMPARE(column(sale, QStringLiteral("f_CloseState")).toInt(), 2);
  }

  // The goods leave the shelf once per entry into code 6 or 7.
  void shippingDeduction_data() {
    QTest::addColumn<QList<int>>("codes");
    QTest::addColumn<double>("left");
    // One entry takes both lines of product 1 together: 100 - (20 + 10) = 70.
    QTest::newRow("open to shipped") << QList<int>{0, 6} << 70.0;
    // Going between 6 and 7 stays inside the shipped codes and is no new entry.
    QTest::newRow("shipped, partly shipped, shipped") << QList<int>{6, 7, 6} << 70.0;
    // Leaving for code 0 does not put the goods back, and coming in again takes another 30: 100 -
    // 2 * 30 = 40.
    QTest::newRow("away and back") << QList<int>{6, 0, 6} << 40.0;
    // None of these three codes touches the stock, though the date of the first movement is still
    // brought up to the sale's.
    QTest::newRow("shipped without payment") << QList<int>{8, 1, 4} << 100.0;
    QTest::newRow("saved twice in 7") << QList<int>{7, 7} << 70.0;
  }
  void shippingDeduction() {
    QFETCH(QList<int>, codes);
    QFETCH(double, left);
    const TSession admin = session(kRoleAdmin);
    const qint64 sale = SaleStore::CreateSale(*db, admin, client, QString()).SaleId;
    db->Exec(QStringLiteral("INSERT INTO Products (f_Id, f_Name, f_FactQ) VALUES (1, 'Кирпич', 100), (2, 'Цемент', 5)"));
    // Product 1 stands in two lines, which must be added up and not replace each other. Product 2
    // has a fraction and more than the shelf holds, and product 99 does not exist, which must not
    // make the save fail.
    db->Exec(QStringLiteral("INSERT INTO SaleProducts (f_Sale, f_Product, f_SizeInt) VALUES (@0, 1, 20), (@0, 1, 10), "
                            "(@0, 2, 7.5), (@0, 99, 1)"),
             {sale});
    db->Exec(QStringLiteral("INSERT INTO ProductOperations (f_saleid, f_date) VALUES (@0, '2020-01-01'), (@0, '2020-01-01')"),
             {sale});
    for (int code : codes) {
      // The input is read anew for each code, so every save starts from the status the one before
      // it stored.
      SaleStore::TSaleInput in = opened(sale);
      in.StatusCode = code;
      QVERIFY(SaleStore::SaveSale(*db, admin, sale, in).Saved);
    }
    QCOMPARE(stock(1), left);
    // Works back from the expected stock to the number of entries: 70 gives 1, 40 gives 2, 100
    // gives 0. The added half guards the cut to int against a quotient just below a whole number.
    const int entries = int((100.0 - left) / 30.0 + 0.5);
    // One entry leaves 5 - 7.5 = -2.5, two leave -10.
    QCOMPARE(stock(2), 5 - 7.5 * entries);  // stock may go below zero
    // The first movement of the sale follows the sale's date; the others keep theirs.
    QCOMPARE(db->Scalar(QStringLiteral("SELECT group_concat(substr(f_date, 1, 10)) FROM ProductOperations "
                                       "WHERE f_saleid = @0 ORDER BY f_Id"),
                        {sale})
                 .toString(),
             QStringLiteral("2026-03-14,2020-01-01"));
  }

  void paidSumAndDebt() {
    const qint64 sale = SaleStore::CreateSale(*db, session(kRoleAdmin), client, QString()).SaleId;
    db->Exec(QStringLiteral("UPDATE Sales SET f_Summ = 1000 WHERE f_Id = @0"), {sale});
    // Without any payment the paid sum must come out as 0 and the debt as the full total.
    auto d = SaleStore::StoreDebt(*db, sale);
    QCOMPARE(d.Paid, 0.0);
    QCOMPARE(d.Debt, 1000.0);
    // 600.1 + 500 = 1100.1 paid against 1000, so the debt turns negative and is stored that way,
    // not cut off at zero.
    db->Exec(QStringLiteral("INSERT INTO Pays (f_Sale, f_Summ) VALUES (@0, 600.1), (@0, 500)"), {sale});
    d = SaleStore::StoreDebt(*db, sale);
    QCOMPARE(d.Debt, -100.1);
    QCOMPARE(column(sale, QStringLiteral("f_payment")).toDouble(), 1100.1);
    QCOMPARE(column(sale, QStringLiteral("f_dept")).toDouble(), -100.1);
    // The debt of a total as typed is only worked out, never stored.
    d = SaleStore::Debt(*db, sale, 2000);
    // 2000 - 1100.1 = 899.9, worked out from the total passed in and not from the stored 1000.
    QCOMPARE(d.Debt, 899.9);
    QCOMPARE(column(sale, QStringLiteral("f_dept")).toDouble(), -100.1);
  }

  void cancelRemovesTheSaleAndItsRelation() {
    const qint64 sale = SaleStore::CreateSale(*db, session(kRoleAdmin), client, QString()).SaleId;
    db->Exec(QStringLiteral("INSERT INTO Relations (f_Client) VALUES (@0)"), {client});
    // Taken before the second insert, which would replace it. Both relations belong to the same
    // client, so the cancel has to go by the sale's f_rel and not by the client.
    const qint64 relation = db->LastInsertId();
    db->Exec(QStringLiteral("INSERT INTO Relations (f_Client) VALUES (@0)"), {client});
    db->Exec(QStringLiteral("UPDATE Sales SET f_rel = @0 WHERE f_Id = @1"), {relation, sale});
    db->Exec(QStringLiteral("INSERT INTO Pays (f_Sale, f_Summ) VALUES (@0, 5)"), {sale});
    SaleStore::CancelNewSale(*db, sale);
    QCOMPARE(db->Scalar(QStringLiteral("SELECT count(*) FROM Sales")).toInt(), 0);
    QCOMPARE(db->Scalar(QStringLiteral("SELECT count(*) FROM Relations")).toInt(), 1);
    QCOMPARE(db->Scalar(QStringLiteral("SELECT count(*) FROM Pays")).toInt(), 1);  // entered meanwhile: stays
  }

  void openSalesAndBindingToARelation() {
    const TSession admin = session(kRoleAdmin);
    const qint64 a = SaleStore::CreateSale(*db, admin, client, QString()).SaleId;
    const qint64 b = SaleStore::CreateSale(*db, admin, client, QString()).SaleId;
    SaleStore::TSaleInput in = opened(b);
    // Closing the second sale takes it off the open list, which leaves the first with its initial
    // status 2.
    in.StatusCode = 1;
    QVERIFY(SaleStore::SaveSale(*db, admin, b, in).Saved);
    const auto open = SaleStore::OpenSales(*db, client);
    QCOMPARE(open.size(), 1);
    QCOMPARE(open[0].Id, a);
    // Binding sets the relation and moves the sale's date to the one given, here in place of the
    // creation day.
    SaleStore::BindToRelation(*db, a, 33, QDate(2026, 1, 5));
    QCOMPARE(column(a, QStringLiteral("f_rel")).toInt(), 33);
    QVERIFY(column(a, QStringLiteral("f_Date")).toString().startsWith(QStringLiteral("2026-01-05")));
    SaleStore::BindToRelation(*db, a, 34, QDate(100, 1, 1));  // no date: today
    QVERIFY(column(a, QStringLiteral("f_Date")).toString().startsWith(QStringLiteral("2026-03-14")));
    QVERIFY(SaleStore::OpenSales(*db, 424242).isEmpty());
  }
  // A sale with one line of one piece of product 1 (1,000 on the shelf).
  qint64 shippingSale() {
    // The caller inserts product 1 itself. This helper and the two below stand among the slots,
    // but Qt Test runs only those that return void, so they are not taken for tests.
    const qint64 sale = SaleStore::CreateSale(*db, session(kRoleAdmin), client, QString()).SaleId;
    db->Exec(QStringLiteral("INSERT INTO SaleProducts (f_Sale, f_Product, f_SizeInt) VALUES (@0, 1, 1)"), {sale});
    return sale;
  }
  int shipLines() {
    // Counts over all sales, whatever number the line quotes. The pattern has no wildcard at its
    // end, so the line must finish with this status.
    return db->Scalar(QStringLiteral("SELECT count(*) FROM HistoryJournal WHERE f_Text LIKE "
                                     "'%Изменен статус на \"Оплачено с отгрузкой\"'"))
        .toInt();
  }
  // The worker program has to be built into the same directory as the test program.
  static QString worker() { return QCoreApplication::applicationDirPath() + QStringLiteral("/saleworker"); }

  void twoWorkstationsShippingOneProductBothCount() {
    db->Exec(QStringLiteral("INSERT INTO Products (f_Id, f_Name, f_FactQ) VALUES (1, 'Кирпич', 1000)"));
    const qint64 a = shippingSale(), b = shippingSale();
    QProcess first, second;
    // The worker gets the database file, the sale and the number of times to ship it. The two run
    // at once on different sales, so what they compete for is the one stock row.
    first.start(worker(), {tree->DatabasePath(), QString::number(a), QStringLiteral("25")});
    second.start(worker(), {tree->DatabasePath(), QString::number(b), QStringLiteral("25")});
    QVERIFY(first.waitForFinished(60000));
    QVERIFY(second.waitForFinished(60000));
    QCOMPARE(first.exitCode(), 0);
    QCOMPARE(second.exitCode(), 0);
    // Each shipping takes one piece: 1000 - 2 * 25 = 950. If one process wrote back a quantity it
    // had read before the other's change, more would be left here.
    QCOMPARE(stock(1), 950.0);
    QCOMPARE(shipLines(), 50);
  }

  // A save killed at any moment leaves the stock and the history in step.
  void killedSaveIsAllOrNothing() {
    db->Exec(QStringLiteral("INSERT INTO Products (f_Id, f_Name, f_FactQ) VALUES (1, 'Кирпич', 1000)"));
    const qint64 sale = shippingSale();
    // Different delays make the kill land at different points of the work. Sale and database stay
    // the same throughout, so stock and lines add up over the rounds.
    for (int delay : {40, 90, 150, 230}) {
      QProcess w;
      // So many rounds that the worker is still busy when it is killed.
      w.start(worker(), {tree->DatabasePath(), QString::number(sale), QStringLiteral("100000")});
      // The delay is counted from the worker's first output, so a slow program start does not use
      // it up.
      QVERIFY(w.waitForReadyRead(20000));
      QTest::qWait(delay);
      ::kill(pid_t(w.processId()), SIGKILL);
      // The process must be gone before the database is examined, or it could still hold its
      // locks.
      QVERIFY(w.waitForFinished(20000));
      TConnection check(tree->DatabasePath());
      check.Open();  // rolls a hot journal back
      QCOMPARE(check.Scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
      // One piece per shipping makes the missing stock equal the number of status lines. A
      // deduction without its line, or a line without its deduction, breaks the equality.
      QCOMPARE(1000.0 - stock(1), double(shipLines()));
    }
    // Without this the test would also pass if no save had ever been completed, with 0 equal to 0
    // in every round.
    QVERIFY(shipLines() > 0);
  }
};

ORVANTA_TEST_MAIN(TestSaleStore);

}  // namespace tst_salestore
#include "tst_salestore.moc"
