// The sales and documents of a client as the card lists them, the sums, and
// the deletes of a sale and of a document, against a real database.
#include <QtTest>
#include <memory>

#include "ClientSales.h"
#include "ScriptedPrompter.h"
#include "Seams.h"
#include "TConnection.h"
#include "TDataSet.h"
#include "TSession.h"
#include "TestTree.h"
#include "TestRegistry.h"

namespace tst_clientsales {

namespace {

// Makes a logged-in session in memory only. No Users row is read or written, so a test that wants
// a user listed for a client must put the same id into ClientUsers itself. User 7 gets the login
// "u7".
TSession session(int user, const QString& role) {
  TSession s;
  s.LoggedIn = true;
  s.UserId = user;
  s.UserLogin = QStringLiteral("u%1").arg(user);
  s.UserAccess = role;
  return s;
}

// Roles are told apart by these Russian texts. The Users row made in init carries the same text as
// kUser, so a session for user 7 with kUser agrees with the database.
const QString kAdmin = QStringLiteral("администратор");
const QString kUser = QStringLiteral("пользователь");
const QString kGuest = QStringLiteral("гость");

}  // namespace

// Qt Test runs init and cleanup around each test function and around each row of a data-driven
// one, so every run starts with clients 501 and 502, user 7 and no sales. That is why the tests
// may compare whole-table counts. The helpers write with plain SQL instead of going through
// ClientSales, which keeps the starting rows independent of the code under test.
class TestClientSales : public QObject {
  Q_OBJECT

  std::unique_ptr<TestTree> m_tree;
  // Declared after the tree, so it is destroyed before it: members go in reverse order, and the
  // connection must not outlive the tree that gave it.
  std::unique_ptr<TConnection> m_db;
  TConnection& db() { return *m_db; }

  // Writes a sale whose debt and payment add up to its sum: 200.5 with 50 paid stores a debt of
  // 150.5 and the grid text "200.50". An empty QVariant as the date leaves the sale undated. The
  // id is read back at once, before another insert on this connection can replace it.
  qint64 addSale(qint64 client, int number, const QVariant& date, double summ, double paid) {
    db().Exec(QStringLiteral("INSERT INTO Sales (f_Client, f_Number, f_Date, f_Summ, f_SummToGrid, f_dept, f_payment) "
                             "VALUES (@0, @1, @2, @3, @4, @5, @6)"),
              {client, number, date, summ, QString::number(summ, 'f', 2), summ - paid, paid});
    return db().LastInsertId();
  }
  // The date is stored as day.month.year text, unlike the year-first dates of sales. The type is
  // fixed to "Счет", which the delete question and the history line later quote.
  qint64 addDoc(qint64 sale, const QString& number, const QString& date) {
    db().Exec(QStringLiteral("INSERT INTO Docs (f_Sale, f_DocNumber, f_DocDate, f_TypeName, f_Status) "
                             "VALUES (@0, @1, @2, 'Счет', '0')"),
              {sale, number, date});
    return db().LastInsertId();
  }
  // Runs the query and collects one field in row order, so a comparison with a list checks the
  // sorting as well as the values. No rows give an empty list.
  QVariantList column(const QString& sql, const QVariantList& params, const QString& field) {
    TDataSet q(&db());
    q.SQL = sql;
    q.Params = params;
    q.Open();
    QVariantList out;
    for (int r = 0; r < q.RecordCount(); ++r) out << q.ValueAt(r, q.FieldIndexChecked(field));
    return out;
  }
  int count(const QString& sql, const QVariantList& values = {}) { return db().Scalar(sql, values).toInt(); }

private slots:
  // The tree has to exist before it can be connected to. The rows are inserted with fixed client
  // numbers, so the tests can write 501 and 502 directly.
  void init() {
    m_tree = std::make_unique<TestTree>();
    m_db = m_tree->Connect();
    // A fixed clock makes the stamp that a delete puts on the client predictable; deletesASale
    // compares it to the minute.
    Seams::SetNow([] { return QDateTime(QDate(2024, 5, 14), QTime(10, 30)); });
    db().Exec(QStringLiteral("INSERT INTO Clients (f_InternalId, f_Name, f_ShortName) VALUES (501, 'ООО Ромашка', 'Ромашка')"));
    db().Exec(QStringLiteral("INSERT INTO Clients (f_InternalId, f_Name, f_ShortName) VALUES (502, 'ООО Другой', 'Другой')"));
    db().Exec(QStringLiteral("INSERT INTO Users (f_Id, f_Login, f_Access) VALUES (7, 'petrov', 'пользователь')"));
  }
  // The connection is closed before its tree is removed. The fixed clock lives outside this object
  // and would reach later tests if it were not taken back here.
  void cleanup() {
    m_db.reset();
    m_tree.reset();
    Seams::SetNow({});
  }

  // Dated sales of the client only, newest first, with the parameter column.
  void listsDatedSalesNewestFirst() {
    // Added oldest first, so the expected order 2, 1 can't come from the order of insertion.
    addSale(501, 1, QStringLiteral("2024-01-10"), 100, 0);
    addSale(501, 2, QStringLiteral("2024-03-01"), 200, 50);
    addSale(501, 3, QVariant(), 400, 0);  // no date: not listed
    addSale(502, 9, QStringLiteral("2024-02-01"), 900, 0);
    db().Exec(QStringLiteral("INSERT INTO OtherTypes (f_TypeName, f_TypeTip, f_ValueType) VALUES ('Регион', '2', 'String')"));
    const qint64 type = db().LastInsertId();
    // The parameter's text is kept as a reference value, and the sale's parameter row holds only
    // the id of that value, written as text. The list has to turn the id back into "Север".
    db().Exec(QStringLiteral("INSERT INTO CollectionValue (f_Collection, f_Value) VALUES (100600, 'Север')"));
    const qint64 value = db().LastInsertId();
    const qint64 sale2 = db().Scalar(QStringLiteral("SELECT f_Id FROM Sales WHERE f_Number = 2")).toLongLong();
    // Here f_Client takes the id of the sale, not of client 501: the parameter belongs to sale 2.
    db().Exec(QStringLiteral("INSERT INTO OtherList (f_Type, f_Client, f_Value) VALUES (@0, @1, @2)"),
              {type, sale2, QString::number(value)});

    // The SQL is asked for only after the type row exists, because the list has a column named
    // after that row, "Value" followed by its id.
    const QString sql = ClientSales::SalesListSql(db(), session(1, kAdmin));
    QCOMPARE(column(sql, {501}, QStringLiteral("f_Number")), (QVariantList{2, 1}));
    // Sale 2 comes first and shows its text. Sale 1 has no parameter row, yet it stays in the list
    // with an empty cell.
    QCOMPARE(column(sql, {501}, QStringLiteral("Value%1").arg(type)), (QVariantList{QStringLiteral("Север"), QVariant()}));
    QCOMPARE(column(sql, {501}, QStringLiteral("f_ClientName")).value(0).toString(), QStringLiteral("Ромашка"));
  }

  // The list and the sums follow who may see the client; the sums count the
  // sale without a date.
  void listAndSumsFollowVisibility_data() {
    QTest::addColumn<QString>("role");
    // The session is always user 7, so 99 means the client is reserved for somebody else.
    QTest::addColumn<int>("listedUser");  // 0: nobody listed for the client
    QTest::addColumn<int>("rows");
    QTest::addColumn<QString>("summ");
    // Two rows are listed but three sales are summed: 100 + 200.5 + 399.5 = 700.00, where 399.5 is
    // the sale without a date. The administrator gets this although only user 99 is listed.
    QTest::newRow("administrator") << kAdmin << 99 << 2 << QStringLiteral("Сумма продажи: 700.00");
    QTest::newRow("nobody listed") << kUser << 0 << 2 << QStringLiteral("Сумма продажи: 700.00");
    QTest::newRow("user listed") << kUser << 7 << 2 << QStringLiteral("Сумма продажи: 700.00");
    // A hidden client gives a caption with no number after the colon, not "0.00", so a sum that
    // may not be seen differs from a sum of zero.
    QTest::newRow("another listed") << kUser << 99 << 0 << QStringLiteral("Сумма продажи: ");
  }
  void listAndSumsFollowVisibility() {
    QFETCH(QString, role);
    QFETCH(int, listedUser);
    QFETCH(int, rows);
    QFETCH(QString, summ);
    addSale(501, 1, QStringLiteral("2024-01-10"), 100, 100);
    addSale(501, 2, QStringLiteral("2024-03-01"), 200.5, 50);
    addSale(501, 3, QVariant(), 399.5, 0);
    // With 0 the table stays empty for this client, and a client with nobody listed is open to
    // ordinary users too.
    if (listedUser)
      db().Exec(QStringLiteral("INSERT INTO ClientUsers (f_client, f_user) VALUES (501, @0)"), {listedUser});
    const TSession s = session(7, role);
    QCOMPARE(column(ClientSales::SalesListSql(db(), s), {501}, QStringLiteral("f_Id")).size(), rows);
    const ClientSales::TSums sums = ClientSales::Sums(db(), s, 501);
    QCOMPARE(ClientSales::SummCaption(sums.Summ), summ);
    if (rows) {
      // Debts are 0 + 150.5 + 399.5 = 550.00 and payments 100 + 50 + 0 = 150.00, so together they
      // make up the 700.00 above.
      QCOMPARE(ClientSales::DebtCaption(sums.Debt), QStringLiteral("Долг: 550.00"));
      QCOMPARE(ClientSales::PaymentCaption(sums.Payment), QStringLiteral("Сумма Оплаты: 150.00"));
    } else {
      QCOMPARE(ClientSales::DebtCaption(sums.Debt), QStringLiteral("Долг: "));
      QCOMPARE(ClientSales::PaymentCaption(sums.Payment), QStringLiteral("Сумма Оплаты: "));
    }
  }

  // Documents of the client's sales by their date, latest first, with the sale's columns.
  void listsDocumentsByDate() {
    const qint64 a = addSale(501, 1, QStringLiteral("2024-01-10"), 100, 0);
    // This sale has no date and would be missing from the sales list, but its document must still
    // be listed.
    const qint64 b = addSale(501, 2, QVariant(), 100, 0);
    const qint64 other = addSale(502, 1, QStringLiteral("2024-01-10"), 100, 0);
    // The dates are chosen so that sorting them as text would fail: descending text order gives
    // documents 2, 1, 3, while order by real date gives 3, 1, 2.
    addDoc(a, QStringLiteral("1"), QStringLiteral("05.02.2024"));
    addDoc(b, QStringLiteral("2"), QStringLiteral("20.12.2023"));
    addDoc(a, QStringLiteral("3"), QStringLiteral("01.03.2024"));
    addDoc(other, QStringLiteral("4"), QStringLiteral("01.04.2024"));
    const QString sql = ClientSales::DocsListSql(session(1, kAdmin), 501);
    QCOMPARE(column(sql, {501}, QStringLiteral("f_DocNumber")),
             (QVariantList{QStringLiteral("3"), QStringLiteral("1"), QStringLiteral("2")}));
    QCOMPARE(column(sql, {501}, QStringLiteral("f_Number_sales")), (QVariantList{1, 1, 2}));
    // Once only user 99 is listed for the client, the documents disappear for user 7 just as the
    // sales do.
    db().Exec(QStringLiteral("INSERT INTO ClientUsers (f_client, f_user) VALUES (501, 99)"));
    QVERIFY(column(ClientSales::DocsListSql(session(7, kUser), 501), {501}, QStringLiteral("f_Id")).isEmpty());
  }

  // One routine deletes the sale with its stock rows, writes the history line
  // keyed by the sale and stamps the client; lines, payments and documents stay.
  void deletesASale() {
    const qint64 sale = addSale(501, 4, QStringLiteral("2024-03-01"), 200, 0);
    const qint64 kept = addSale(501, 5, QStringLiteral("2024-03-02"), 300, 0);
    db().Exec(QStringLiteral("INSERT INTO SaleProducts (f_Sale, f_Name) VALUES (@0, 'Стол')"), {sale});
    db().Exec(QStringLiteral("INSERT INTO Pays (f_Sale, f_Summ) VALUES (@0, 10)"), {sale});
    const qint64 doc = addDoc(sale, QStringLiteral("1"), QStringLiteral("01.03.2024"));
    // Two stock rows for the deleted sale show that more than one is removed, and the row of the
    // kept sale shows that the delete is limited by f_saleid. The column f_sale is 1 in all three
    // rows, so it can't be what tells them apart.
    for (qint64 s : {sale, sale, kept})
      db().Exec(QStringLiteral("INSERT INTO ProductOperations (f_type, f_saleid, f_sale) VALUES (1, @0, 1)"), {s});

    // The header is read while the sale still exists, since the question needs its number and the
    // client's short name.
    ClientSales::TSaleHeader h = ClientSales::SaleHeader(db(), sale);
    QCOMPARE(ClientSales::SaleDeleteQuestion(h),
             QStringLiteral("Удаляемая продажа №4 связана с клиентом Ромашка. Продолжить?"));
    QCOMPARE(ClientSales::DeleteSale(db(), session(1, kAdmin), sale), ClientSales::TDeleteResult::Deleted);

    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Sales WHERE f_Id = @0"), {sale}), 0);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM ProductOperations WHERE f_saleid = @0"), {sale}), 0);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM ProductOperations WHERE f_saleid = @0"), {kept}), 1);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM SaleProducts WHERE f_Sale = @0"), {sale}), 1);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Pays WHERE f_Sale = @0"), {sale}), 1);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Docs WHERE f_Id = @0"), {doc}), 1);
    QCOMPARE(column(QStringLiteral("SELECT * FROM HistoryJournal WHERE f_type = 'Продажа'"), {}, QStringLiteral("f_objectId")),
             (QVariantList{sale}));
    QCOMPARE(column(QStringLiteral("SELECT * FROM HistoryJournal WHERE f_type = 'Продажа'"), {}, QStringLiteral("f_Text")),
             (QVariantList{QStringLiteral("Удалена продажа №4 от 01.03.2024 связанная с клиентом Ромашка")}));
    // Only the first 16 characters are compared, which is the date with hours and minutes from the
    // fixed clock; seconds are left out.
    QCOMPARE(db().Scalar(QStringLiteral("SELECT f_UpdateDate FROM Clients WHERE f_InternalId = 501")).toString().left(16),
             QStringLiteral("2024-05-14 10:30"));
    // Deleting the same sale again reports Missing, which callers can tell apart from a refusal.
    QCOMPARE(ClientSales::DeleteSale(db(), session(1, kAdmin), sale), ClientSales::TDeleteResult::Missing);
  }

  // Deleting is refused to a guest and to a user who may not edit the client.
  void refusesDeletes_data() {
    QTest::addColumn<QString>("role");
    QTest::addColumn<int>("edit");  // -1: not listed; 0: view only; 1: edit
    QTest::addColumn<bool>("deleted");
    QTest::newRow("guest") << kGuest << -1 << false;
    QTest::newRow("user, view only") << kUser << 0 << false;
    QTest::newRow("user, edit") << kUser << 1 << true;
    // Without any row in ClientUsers the client is open for editing, so an ordinary user may
    // delete. A row with f_allowEdit 0 takes that away.
    QTest::newRow("user, nobody listed") << kUser << -1 << true;
  }
  void refusesDeletes() {
    QFETCH(QString, role);
    QFETCH(int, edit);
    QFETCH(bool, deleted);
    if (edit >= 0)
      db().Exec(QStringLiteral("INSERT INTO ClientUsers (f_client, f_user, f_allowEdit) VALUES (501, 7, @0)"), {edit});
    const qint64 sale = addSale(501, 1, QStringLiteral("2024-03-01"), 10, 0);
    // The document hangs on a second sale, so the sale deleted first has no part in the outcome of
    // deleting the document.
    const qint64 doc = addDoc(addSale(501, 2, QStringLiteral("2024-03-01"), 10, 0), QStringLiteral("1"), QStringLiteral("01.03.2024"));
    const auto expected = deleted ? ClientSales::TDeleteResult::Deleted : ClientSales::TDeleteResult::Refused;
    QCOMPARE(ClientSales::DeleteSale(db(), session(7, role), sale), expected);
    QCOMPARE(ClientSales::DeleteDoc(db(), session(7, role), doc), expected);
    // When allowed, one of the two sales goes and the document's own sale stays, hence 1. The two
    // deletes write one history line each, hence 2 below; a refusal writes none.
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Sales")), deleted ? 1 : 2);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM HistoryJournal WHERE f_type IN ('Продажа', 'Документ')")),
             deleted ? 2 : 0);
  }

  // The document goes with a history line keyed by its sale; lines stay.
  void deletesADocumentAfterTheQuestion() {
    const qint64 sale = addSale(501, 1, QStringLiteral("2024-03-01"), 10, 0);
    const qint64 doc = addDoc(sale, QStringLiteral("17"), QStringLiteral("01.03.2024"));
    db().Exec(QStringLiteral("INSERT INTO DocProducts (f_Doc, f_Index) VALUES (@0, 1)"), {doc});
    // The prompter is not passed to AskAndDeleteDoc, so it has to be created before the call and
    // stay alive through it.
    ScriptedPrompter prompter;
    prompter.Answer(false);
    // Answering no must leave the document in place; the second call below can succeed only
    // because of that.
    QVERIFY(!ClientSales::AskAndDeleteDoc(db(), session(1, kAdmin), doc));
    QCOMPARE(prompter.shown.value(0).text, QStringLiteral("Удалить документ (Счет) №17 от 01.03.2024"));
    prompter.Answer(true);
    QVERIFY(ClientSales::AskAndDeleteDoc(db(), session(1, kAdmin), doc));
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Docs")), 0);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM DocProducts WHERE f_Doc = @0"), {doc}), 1);
    QCOMPARE(column(QStringLiteral("SELECT * FROM HistoryJournal WHERE f_type = 'Документ'"), {}, QStringLiteral("f_objectId")),
             (QVariantList{sale}));
    QCOMPARE(column(QStringLiteral("SELECT * FROM HistoryJournal WHERE f_type = 'Документ'"), {}, QStringLiteral("f_Text")),
             (QVariantList{QStringLiteral("Удален документ (Счет) №17 от 01.03.2024")}));
  }

  // A refused delete says so and asks nothing.
  void refusedDeleteAsksNothing() {
    const qint64 sale = addSale(501, 1, QStringLiteral("2024-03-01"), 10, 0);
    ScriptedPrompter prompter;
    // No answer is scripted here. The single thing shown must be the warning, so the right is
    // checked before any question is put.
    QVERIFY(!ClientSales::AskAndDeleteSale(db(), session(7, kGuest), sale));
    QCOMPARE(prompter.shown.size(), 1);
    QCOMPARE(prompter.shown[0].kind, QStringLiteral("warning"));
  }

  // A new sale needs a client the user may edit; client 0 never.
  void newSaleNeedsAnEditableClient_data() {
    QTest::addColumn<QString>("role");
    QTest::addColumn<qint64>("client");
    QTest::addColumn<int>("edit");
    QTest::addColumn<bool>("allowed");
    QTest::newRow("admin") << kAdmin << qint64(501) << -1 << true;
    // Even an administrator is refused for client 0.
    QTest::newRow("admin, client 0") << kAdmin << qint64(0) << -1 << false;
    QTest::newRow("guest") << kGuest << qint64(501) << -1 << false;
    QTest::newRow("view only") << kUser << qint64(501) << 0 << false;
    QTest::newRow("edit") << kUser << qint64(501) << 1 << true;
  }
  void newSaleNeedsAnEditableClient() {
    QFETCH(QString, role);
    QFETCH(qint64, client);
    QFETCH(int, edit);
    QFETCH(bool, allowed);
    if (edit >= 0)
      db().Exec(QStringLiteral("INSERT INTO ClientUsers (f_client, f_user, f_allowEdit) VALUES (501, 7, @0)"), {edit});
    QString name;
    // The name handed back is the full f_Name, not the short name used in the sales list. On
    // refusal it stays empty.
    QCOMPARE(ClientSales::MayCreateSale(db(), session(7, role), client, &name), allowed);
    QCOMPARE(name, allowed ? QStringLiteral("ООО Ромашка") : QString());
  }
};

ORVANTA_TEST_MAIN(TestClientSales);

}  // namespace tst_clientsales
#include "tst_clientsales.moc"
