// The sales and documents registers (states, search modes, template flags,
// period bounds, sums for a restricted user, side card, document delete) and
// the monthly copy of template sales, against a real database.
#include <QtTest>
#include <memory>

#include "DocNumbering.h"
#include "Errors.h"
#include "SaleLines.h"
#include "SalePays.h"
#include "SaleStore.h"
#include "SalesRegister.h"
#include "TConnection.h"
#include "TDataSet.h"
#include "TSession.h"
#include "TestSession.h"
#include "TestTree.h"
#include "TestRegistry.h"

namespace tst_salesregister {

using namespace SalesRegister;

// init() writes four sales, s1 to s4, by plain SQL and logs the administrator in to the shared
// Tests::Session(). The tests build a statement for that session and a filter, run it through
// TDataSet and compare ids or sums; a test that needs another role logs in again halfway.
class TestSalesRegister : public QObject {
  Q_OBJECT
  std::unique_ptr<TestTree> m_tree;
  // Declared after the tree, so the connection is destroyed first, as in cleanup().
  std::unique_ptr<TConnection> m_db;
  int m_admin = 0, m_user = 0;
  // Ids rise in the order of insertion, s1 < s2 < s3 < s4. The sorted lists from sales() and the
  // trigger in the copy failure test depend on that.
  qint64 s1 = 0, s2 = 0, s3 = 0, s4 = 0;

  TConnection& db() { return *m_db; }
  int count(const QString& sql, const QVariantList& v = {}) { return db().Scalar(sql, v).toInt(); }
  qint64 addSale(qint64 client, const QString& date, int state, double total, double debt = 0, bool matr = false) {
    // The total goes in as text with three decimals, so 100.006 keeps its fraction, and the same
    // @3 fills both f_SummToGrid and f_Summ. matr sets f_docmatr, the mark of a template. m_admin
    // must already be known, as it becomes the sale's user.
    db().Exec(QStringLiteral("INSERT INTO Sales (f_Client, f_Number, f_Date, f_CloseState, f_SummToGrid, f_dept, f_payment, "
                             "f_SummExpenses, f_SummRetabl, f_docmatr, f_Note, f_Summ, f_user) "
                             "VALUES (@0, 1, @1, @2, @3, @4, 0, 1, 2, @5, 'note', @3, @6)"),
              {client, date, state, QString::number(total, 'f', 3), debt, matr, m_admin});
    return db().LastInsertId();
  }
  // The sale is not checked, which lets init() add a document to sale 999. The date is stored as
  // the text given, in whatever form, and the tests use that too.
  qint64 addDoc(qint64 sale, const QString& number, const QString& date, const QString& type = QStringLiteral("Счет")) {
    db().Exec(QStringLiteral("INSERT INTO Docs (f_Sale, f_DocNumber, f_DocDate, f_TypeName, f_ClientName) VALUES (@0, @1, @2, @3, 'К')"),
              {sale, number, date, type});
    return db().LastInsertId();
  }
  // Keeps the order of the statement, so document tests can check sorting with it. Values are read
  // as numbers: document number "15" becomes 15, and a text that is not a number would become 0.
  QList<qint64> ids(const TStatement& st, const QString& key = QStringLiteral("f_Id")) {
    TDataSet q(&db());
    q.SQL = st.Sql;
    // The text and its parameters belong together and must both be set before Open().
    q.Params = st.Params;
    q.Open();
    QList<qint64> out;
    for (int r = 0; r < q.RecordCount(); ++r) out << q.ValueAt(r, q.FieldIndex(key)).toLongLong();
    return out;
  }
  // Sorted by id, so a comparison says which sales are listed, not in which order. Expected lists
  // must therefore be written in rising order.
  QList<qint64> sales(const TFilter& f) {
    QList<qint64> out = ids(SalesStatement(Tests::Session(), f));
    std::sort(out.begin(), out.end());
    return out;
  }

private slots:
  void init() {
    m_tree = std::make_unique<TestTree>();
    m_db = m_tree->Connect();
    // The administrator comes with the test database, so his id is looked up rather than assumed.
    m_admin = db().Scalar(QStringLiteral("SELECT f_Id FROM Users WHERE f_Login = 'admin'")).toInt();
    db().Exec(QStringLiteral("INSERT INTO Users (f_Login, f_Access) VALUES ('ivanov', 'пользователь')"));
    m_user = int(db().LastInsertId());
    // Client 103 has no phone, e-mail or creation date, which the searches with an empty text
    // need. The doubled apostrophe is SQL for a single one: the stored name is O'Brien.
    db().Exec(QStringLiteral("INSERT INTO Clients (f_InternalId, f_Name, f_Phone, f_EMail, f_INN, f_CreateDate) VALUES "
                             "(101, 'ООО Ромашка', '111-22', 'a@romashka.ru', '7701', '2024-01-01 00:00:00'), "
                             "(102, 'ООО Лютик', '333-44', 'b@lutik.ru', '7702', '2024-02-01 00:00:00'), "
                             "(103, 'ИП O''Brien', NULL, NULL, '7703', NULL)"));
    db().Exec(QStringLiteral("INSERT INTO Contacts (f_Client, f_FullName) VALUES (102, 'Петров Пётр')"));
    // Client 102 is opened to another user only: ivanov does not see it.
    db().Exec(QStringLiteral("INSERT INTO ClientUsers (f_client, f_user, f_allowEdit) VALUES (102, @0, 1)"), {m_admin});
    // The totals add up to 1350.006 and the debts to 30. The stored states 2, 1, 9 and 0 are all
    // different, so a state filter picks out one sale at most, and s3 is the only template and the
    // only sale of 2025.
    s1 = addSale(101, QStringLiteral("2026-03-10 00:00:00"), 2, 100.006, 10);
    s2 = addSale(102, QStringLiteral("2026-03-20 00:00:00"), 1, 200, 20);
    s3 = addSale(101, QStringLiteral("2025-12-31 00:00:00"), 9, 50, 0, true);
    s4 = addSale(103, QStringLiteral("2026-04-02 00:00:00"), 0, 1000);
    addDoc(s1, QStringLiteral("15"), QStringLiteral("11.03.2026"));
    addDoc(s2, QStringLiteral("7"), QStringLiteral("21.03.2026"), QStringLiteral("Акт"));
    addDoc(999, QStringLiteral("3"), QStringLiteral("01.04.2026"));  // its sale is gone
    // The session lives outside this class and needs m_admin, so it is filled once the users
    // exist.
    LogInAs(m_admin, kRoleAdmin);
  }
  void cleanup() {
    // Some tests end logged in as ivanov; without clearing, the next user of the shared session
    // would inherit his role.
    Tests::Session().Clear();
    m_db.reset();
    m_tree.reset();
  }

  void states_data() {
    QTest::addColumn<int>("state");
    // Holds positions 1 to 4, not ids: the data function runs before init(), when no sale exists
    // yet.
    QTest::addColumn<QList<qint64>>("expected");
    QTest::newRow("Все") << 0 << QList<qint64>{1, 2, 3, 4};
    // The filter counts the items of the list, which are not the stored f_CloseState values: item
    // 1 finds stored state 2 (s1), item 2 finds 9 (s3), item 3 finds 0 (s4) and item 4 finds 1
    // (s2). Item 0 does not narrow the list.
    QTest::newRow("Заинтересованность") << 1 << QList<qint64>{1};
    QTest::newRow("Предзаказ") << 2 << QList<qint64>{3};
    QTest::newRow("Открыта") << 3 << QList<qint64>{4};
    QTest::newRow("Закрыта (оплата)") << 4 << QList<qint64>{2};
    QTest::newRow("Отгружено без оплаты") << 9 << QList<qint64>{};
  }
  void states() {
    QFETCH(int, state);
    QFETCH(QList<qint64>, expected);
    // Ten items make 9 the last valid state, the one tried in the last data row.
    QCOMPARE(StateItems().size(), 10);
    TFilter f;
    f.State = state;
    QList<qint64> want;
    const qint64 all[] = {s1, s2, s3, s4};
    for (qint64 i : expected) want << all[i - 1];
    QCOMPARE(sales(f), want);
  }

  void searchModes_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<int>>("expected");  // indexes of s1..s4
    // The text is in lower case and the stored name has a capital Р. SQLite's own LIKE ignores
    // case for Latin letters only by default, so this row fails if the search relies on it alone.
    QTest::newRow("name, part, any case") << 0 << QStringLiteral("ромаш") << QList<int>{1, 3};
    QTest::newRow("name, empty: every named client") << 0 << QString() << QList<int>{1, 2, 3, 4};
    QTest::newRow("name, pasted apostrophe literal") << 0 << QStringLiteral("O'Br") << QList<int>{4};
    QTest::newRow("doc number") << 1 << QStringLiteral("15") << QList<int>{1};
    // An empty text still asks for a document, so s3 and s4 drop out. The document of sale 999
    // adds nothing, as it has no sale to list.
    QTest::newRow("doc number, empty: sales with documents") << 1 << QString() << QList<int>{1, 2};
    QTest::newRow("phone") << 2 << QStringLiteral("333") << QList<int>{2};
    // s4 is missing because the phone of client 103 is NULL, and NULL matches no pattern, not even
    // one that accepts everything.
    QTest::newRow("phone, empty: not a null phone") << 2 << QString() << QList<int>{1, 2, 3};
    QTest::newRow("e-mail") << 3 << QStringLiteral("romashka") << QList<int>{1, 3};
    // The contact is stored as "Петров Пётр", so the text must be found inside the value and in
    // another case, with ё kept apart from е.
    QTest::newRow("contact") << 4 << QStringLiteral("пётр") << QList<int>{2};
    QTest::newRow("inn") << 5 << QStringLiteral("7703") << QList<int>{4};
  }
  void searchModes() {
    QFETCH(int, mode);
    QFETCH(QString, text);
    QFETCH(QList<int>, expected);
    TFilter f;
    f.Mode = mode;
    f.Text = text;
    const qint64 all[] = {s1, s2, s3, s4};
    QList<qint64> want;
    for (int i : expected) want << all[i - 1];
    QCOMPARE(sales(f), want);
  }

  void documentsSearchAndOrder() {
    TFilter f;
    // Newest first; the document without a sale is listed with empty sale columns.
    TDataSet q(&db());
    // The dates are 11.03, 21.03 and 01.04.2026. Sorted downwards as text they would begin with
    // 21.03, document 7; document 3 in the first row shows that they are ordered as dates.
    TStatement st = DocsStatement(Tests::Session(), f);
    q.SQL = st.Sql;
    q.Params = st.Params;
    q.Open();
    QCOMPARE(q.RecordCount(), 3);
    QCOMPARE(q.ValueAt(0, q.FieldIndex(QStringLiteral("f_DocNumber"))).toString(), QStringLiteral("3"));
    QVERIFY(q.IsNullAt(0, q.FieldIndex(QStringLiteral("f_Number_sales"))));
    QCOMPARE(q.ValueAt(2, q.FieldIndex(QStringLiteral("f_INNCLIENT"))).toString(), QStringLiteral("7701"));
    // An empty text of mode "Номер документа" does not narrow the documents.
    f.Mode = 1;
    // Differs from the sales register, where the same mode with an empty text leaves only sales
    // that have documents.
    QCOMPARE(ids(DocsStatement(Tests::Session(), f)).size(), 3);
    f.Text = QStringLiteral("7");
    QCOMPARE(ids(DocsStatement(Tests::Session(), f), QStringLiteral("f_DocNumber")), QList<qint64>{7});
    f.Mode = 0;
    f.Text = QStringLiteral("лютик");
    // addDoc() stores 'К' as the client name in the document, so this match can come only from the
    // client of the document's sale.
    QCOMPARE(ids(DocsStatement(Tests::Session(), f), QStringLiteral("f_DocNumber")), QList<qint64>{7});
    // The period is compared by date, not as text.
    f = TFilter();
    f.From = QDate(2026, 3, 15);
    f.To = QDate(2026, 3, 31);
    // Document 15 of 11 March lies before the period and document 3 of 1 April after it.
    QCOMPARE(ids(DocsStatement(Tests::Session(), f), QStringLiteral("f_DocNumber")), QList<qint64>{7});
    // A date stored in another form is read as CDate reads it.
    addDoc(s1, QStringLiteral("8"), QStringLiteral("2026-03-25"));
    // March has no day 32, so this date cannot be read and document 9 stays out of the period.
    // Document 8 of 25 March comes in ahead of 7 of 21 March.
    addDoc(s1, QStringLiteral("9"), QStringLiteral("32.03.2026"));
    QCOMPARE(ids(DocsStatement(Tests::Session(), f), QStringLiteral("f_DocNumber")), (QList<qint64>{8, 7}));
  }

  void periodAndTemplateFlags() {
    TFilter f;
    f.From = QDate(2026, 1, 1);
    // With no end date the period is open to the right; s3 falls out by one day, being of 31
    // December 2025. The inner parentheses keep the commas of the list from splitting the macro's
    // arguments.
    QCOMPARE(sales(f), (QList<qint64>{s1, s2, s4}));
    f.To = QDate(2026, 3, 20);  // the end day is included
    QCOMPARE(sales(f), (QList<qint64>{s1, s2}));
    f = TFilter();
    f.Templates = true;
    // With the flag off, templates are not hidden: the lists in states() contain s3 too.
    QCOMPARE(sales(f), QList<qint64>{s3});
    f.Templates = false;
    f.AutoCopies = true;
    // The fixture has no sale made by the monthly copy, so the list is empty; monthlyCopy() checks
    // the filled one.
    QCOMPARE(sales(f), QList<qint64>{});
  }

  void sumsRespectVisibility() {
    TFilter f;
    TSums all = PeriodSums(db(), Tests::Session(), f);
    // 100.006 + 200 + 50 + 1000 = 1350.006, shown with two decimals as 1350.01. The debt is 10 +
    // 20.
    QCOMPARE(RoundedText(all.Summ), QStringLiteral("1350.01"));
    QCOMPARE(all.Dept, 30.0);
    QCOMPARE(RoundedText(AllSums(db(), Tests::Session()).Summ), QStringLiteral("1350.01"));
    // A restricted user never sees the totals of a client hidden from him.
    LogInAs(m_user, kRoleUser);
    // Client 102 has a ClientUsers row for the administrator only, so ivanov loses s2. Clients 101
    // and 103 have no rows and stay open to him.
    QCOMPARE(sales(f), (QList<qint64>{s1, s3, s4}));
    TSums mine = PeriodSums(db(), Tests::Session(), f);
    // Without s2 the sum falls by 200 and the debt by 20. Footers that ignored the session would
    // give away the hidden client's figures even though its row is not listed.
    QCOMPARE(RoundedText(mine.Summ), QStringLiteral("1150.01"));
    QCOMPARE(mine.Dept, 10.0);
    QCOMPARE(RoundedText(AllSums(db(), Tests::Session()).Summ), QStringLiteral("1150.01"));
    f.State = 1;
    // State item 1 leaves s1 alone, so the period sums follow the state filter as well as the
    // dates.
    QCOMPARE(RoundedText(PeriodSums(db(), Tests::Session(), f).Summ), QStringLiteral("100.01"));
    // Document 7 belongs to hidden client 102 and is gone. Document 3 has no sale, hence no client
    // that could hide it, and stays.
    QCOMPARE(ids(DocsStatement(Tests::Session(), TFilter()), QStringLiteral("f_DocNumber")), (QList<qint64>{3, 15}));
    // Zero is shown without decimals; the debt footer of the next test counts on this form.
    QCOMPARE(RoundedText(0), QStringLiteral("0"));
    QCOMPARE(RoundedText(2.344), QStringLiteral("2.34"));
  }

  // Two sales of 26.75 less 10 %, each paid what its invoice says (and one
  // paid the 24.075 its line once was): the footers read 48.16 sold, 48.16
  // paid, nothing owed, and sales less payments is the debt.
  void footersOfSalesPaidExactly_data() {
    QTest::addColumn<double>("secondPayment");
    QTest::newRow("paid 24.08 each") << 24.08;
    QTest::newRow("one paid 24.075") << 24.075;
  }
  void footersOfSalesPaidExactly() {
    QFETCH(double, secondPayment);
    const TSession& admin = Tests::Session();
    for (int i = 0; i < 2; ++i) {
      // No sale of init() falls in January 2027, so the period below contains just the two sales
      // made here.
      const qint64 sale = SaleStore::CreateSale(db(), admin, 101, QStringLiteral("10.01.2027")).SaleId;
      SaleLines::TLineInput line;
      line.Name = QStringLiteral("Скрепки");
      line.SizeText = QStringLiteral("1");
      line.Size = 1;
      line.Price = line.Summ = line.Total = 26.75;
      // 26.75 less 10 % is 24.075, which has to become 24.08 in the line itself. Left unrounded,
      // two such lines would give 48.15 in the footer instead of 48.16.
      QVERIFY(SaleLines::AddLine(db(), admin, sale, QStringLiteral("1"), line, 10) > 0);
      SaleStore::TSaleInput in;
      in.ClientId = 101;
      in.Number = QStringLiteral("1");
      in.Date = QStringLiteral("10.01.2027");
      // The sale is saved with the total its lines give, so it must come after AddLine; the
      // rounding of the line then carries through to the register.
      in.Summ = SaleLines::Totals(db(), sale).Summ;
      in.StatusCode = 1;
      QVERIFY(SaleStore::SaveSale(db(), admin, sale, in).Saved);
      SalePays::TPayInput pay;
      pay.Date = QStringLiteral("11.01.2027");
      // The first sale is always paid 24.08; the data column changes only the second.
      pay.Summ = i == 0 ? 24.08 : secondPayment;
      QVERIFY(SalePays::SavePay(db(), admin, sale, 0, QStringLiteral("1"), pay).Saved);
    }
    TFilter f;
    f.From = QDate(2027, 1, 1);
    f.To = QDate(2027, 1, 31);
    const TSums sums = PeriodSums(db(), admin, f);
    QCOMPARE(RoundedText(sums.Summ), QStringLiteral("48.16"));
    // Also 48.16 when one payment was entered as 24.075, so that amount has to count as 24.08.
    // Otherwise the debt below would not be zero.
    QCOMPARE(RoundedText(sums.Payment), QStringLiteral("48.16"));
    QCOMPARE(RoundedText(sums.Dept), QStringLiteral("0"));
    // Each row of the register agrees with the footers.
    TStatement st = SalesStatement(admin, f);
    TDataSet q(&db());
    q.SQL = st.Sql;
    q.Params = st.Params;
    q.Open();
    QCOMPARE(q.RecordCount(), 2);
    for (int r = 0; r < 2; ++r) {
      // Checked row by row because the footers could agree while two rows are wrong in opposite
      // directions.
      QCOMPARE(q.ValueAt(r, q.FieldIndex(QStringLiteral("f_SummToGrid_cur"))).toDouble(), 24.08);
      QCOMPARE(q.ValueAt(r, q.FieldIndex(QStringLiteral("f_payment"))).toDouble(), 24.08);
      QCOMPARE(q.ValueAt(r, q.FieldIndex(QStringLiteral("f_dept"))).toDouble(), 0.0);
    }
  }

  // A sale an earlier version stored with fractions of a kopeck (lines 24.075,
  // 1.005, 2.675, total 27.755) is listed with the total its lines print,
  // 27.77, and is not rewritten by being listed.
  void earlierSaleIsListedAsItPrints() {
    // The stored 27.76 is the whole total rounded once, 27.755 up. The lines rounded singly give
    // 24.08 + 1.01 + 2.68 = 27.77, so the two ways differ by a kopeck and the test can tell which
    // one is used.
    db().Exec(QStringLiteral("UPDATE Sales SET f_Summ = 27.755, f_SummToGrid = '27.76', f_dept = 27.755, f_payment = 0 "
                             "WHERE f_Id = @0"),
              {s4});
    // Passed as text to keep the decimal digits: as a binary number 1.005 lies slightly below its
    // written value and could round down to 1.00.
    for (const char* amount : {"24.075", "1.005", "2.675"})
      db().Exec(QStringLiteral("INSERT INTO SaleProducts (f_Sale, f_TotalSumm, f_TotalSummFloat) VALUES (@0, @1, @1)"),
                {s4, QString::fromLatin1(amount)});
    TFilter f;
    // Of the fixture's sales only s4, dated 2 April, falls in this month, so the row and the
    // footer concern the same sale.
    f.From = QDate(2026, 4, 1);
    f.To = QDate(2026, 4, 30);
    TStatement st = SalesStatement(Tests::Session(), f);
    TDataSet q(&db());
    q.SQL = st.Sql;
    q.Params = st.Params;
    q.Open();
    QCOMPARE(q.RecordCount(), 1);
    QCOMPARE(q.ValueAt(0, q.FieldIndex(QStringLiteral("f_SummToGrid_cur"))).toDouble(), 27.77);
    QCOMPARE(RoundedText(PeriodSums(db(), Tests::Session(), f).Summ), QStringLiteral("27.77"));
    // Read after both the list and the sums, to show that neither wrote the newly worked out total
    // back.
    QCOMPARE(db().Scalar(QStringLiteral("SELECT f_Summ FROM Sales WHERE f_Id = @0"), {s4}).toDouble(), 27.755);
  }

  // "Сумма без скидки" shows the stored sum before the discount (it was bound to nothing).
  void sumBeforeDiscountIsShown() {
    db().Exec(QStringLiteral("UPDATE Sales SET f_SummNoDiscount = 111.12 WHERE f_Id = @0"), {s1});
    const TStatement st = SalesStatement(Tests::Session(), TFilter());
    TDataSet q(&db());
    q.SQL = st.Sql;
    q.Params = st.Params;
    q.Open();
    // A list rather than a single text, so the comparison also fails if s1 is missing from the
    // register or appears twice.
    QStringList shown;
    for (int r = 0; r < q.RecordCount(); ++r)
      if (q.ValueAt(r, q.FieldIndex(QStringLiteral("f_Id"))).toLongLong() == s1)
        shown << q.ValueAt(r, q.FieldIndex(QStringLiteral("f_SummNoDiscountShown"))).toString();
    QCOMPARE(shown, QStringList{QStringLiteral("111.12")});
  }
  void sideCard() {
    const TSaleCard card = ReadCard(db(), s1);
    QVERIFY(card.Found);
    QCOMPARE(card.Name, QStringLiteral("ООО Ромашка"));
    QCOMPARE(card.Client, qint64(101));
    QCOMPARE(card.Phone, QStringLiteral("111-22"));
    QCOMPARE(card.CreateDate, QStringLiteral("01.01.2024"));
    // Covers both sales of client 101, the template s3 included: 100.006 + 50 = 150.006, shown as
    // 150.01.
    QCOMPARE(RoundedText(card.Sales), QStringLiteral("150.01"));
    QCOMPARE(card.Debt, 10.0);
    // An unknown sale is reported through Found, so callers must look at it before using the other
    // fields.
    QVERIFY(!ReadCard(db(), 12345).Found);
  }

  void deleteDocument() {
    const qint64 doc = addDoc(s4, QStringLiteral("44"), QStringLiteral("05.04.2026"));
    db().Exec(QStringLiteral("INSERT INTO DocProducts (f_Doc) VALUES (@0)"), {doc});
    // The counter holds the number after the one being deleted, which lets the test see whether 44
    // is given back.
    db().Exec(QStringLiteral("INSERT INTO DocUserNomer (Doc, Nomer) VALUES ('Счет', '45')"));
    QCOMPARE(DeleteDocumentQuestion(QStringLiteral("Счет"), QStringLiteral("44"), QStringLiteral("05.04.2026")),
             QStringLiteral("Удалить документ (Счет) №44 от 05.04.2026"));
    QVERIFY(DeleteDocument(db(), Tests::Session(), doc));
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM Docs WHERE f_Id = @0"), {doc}), 0);
    // Deleting removes the row in Docs only: the product rows of the document stay, and the
    // counter checked next stays at 45, so the number is not used again.
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM DocProducts WHERE f_Doc = @0"), {doc}), 1);
    QCOMPARE(db().Scalar(QStringLiteral("SELECT Nomer FROM DocUserNomer WHERE Doc = 'Счет'")).toString(), QStringLiteral("45"));
    // The journal entry is filed under the sale, not under the document, whose id no longer leads
    // anywhere.
    QCOMPARE(db().Scalar(QStringLiteral("SELECT f_Text FROM HistoryJournal WHERE f_type = 'Документ' AND f_objectId = @0"), {s4})
                 .toString(),
             QStringLiteral("Удален документ (Счет) №44 от 05.04.2026"));
    // The second call finds no row and returns false.
    QVERIFY(!DeleteDocument(db(), Tests::Session(), doc));
    // Refusals: a guest, and a user without the edit right on the client.
    LogInAs(m_user, kRoleGuest);
    // Client 101 is open to everybody, so the guest is refused by role; the ordinary user passes
    // on the same client two lines below.
    QVERIFY(!DeleteRefusal(db(), Tests::Session(), 101).isEmpty());
    LogInAs(m_user, kRoleUser);
    QVERIFY(DeleteRefusal(db(), Tests::Session(), 101).isEmpty());
    QVERIFY(!DeleteRefusal(db(), Tests::Session(), 102).isEmpty());
  }

  void monthlyCopy() {
    db().Exec(QStringLiteral("INSERT INTO SaleProducts (f_Sale, f_Name, f_Size, f_Price, f_TotalSumm) VALUES (@0, 'Услуга', 2, 5, 10)"),
              {s3});
    // Two document types, of which only the first has a counter in DocUserNomer, to cover both
    // ways of numbering a copy.
    addDoc(s3, QStringLiteral("1"), QStringLiteral("31.12.2025"), QStringLiteral("Счет"));
    addDoc(s3, QStringLiteral("2"), QStringLiteral("31.12.2025"), QStringLiteral("Без счётчика"));
    db().Exec(QStringLiteral("INSERT INTO DocUserNomer (Doc, Nomer) VALUES ('Счет', '12')"));
    // A second template without documents.
    db().Exec(QStringLiteral("UPDATE Sales SET f_docmatr = 1 WHERE f_Id = @0"), {s4});

    const QDate jan31(2026, 1, 31);
    MonthlyDocs::TResult r = MonthlyDocs::CreateMonthDocuments(db(), jan31);
    // s3 was a template from the start and s4 became one above, so two copies are made.
    QCOMPARE(r.Copied, 2);
    QVERIFY(r.Error.isEmpty());
    // f_docmatr_father leads from a copy to its template; it is the way to find the copy here.
    const qint64 copy = db().Scalar(QStringLiteral("SELECT f_Id FROM Sales WHERE f_docmatr_father = @0"), {s3}).toLongLong();
    QVERIFY(copy > 0);
    QCOMPARE(db().Scalar(QStringLiteral("SELECT f_Date FROM Sales WHERE f_Id = @0"), {copy}).toDateTime(),
             QDateTime(jan31, QTime(0, 0)));
    // The copy keeps state 9 and the note of s3 but has f_docmatr 0: it is not a template itself,
    // or the next month would copy the copies too.
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM Sales WHERE f_Id = @0 AND f_avtodoc = 1 AND f_docmatr = 0 "
                                  "AND f_CloseState = 9 AND f_Note = 'note'"),
                   {copy}),
             1);
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM SaleProducts WHERE f_Sale = @0 AND f_Name = 'Услуга'"), {copy}), 1);
    // The first document takes 12 from the counter instead of the template's own number 1; the
    // type without a counter gets 0. Both carry the day of the run in place of 31.12.2025. The
    // inner ORDER BY fixes the order in which the numbers are joined.
    QCOMPARE(db().Scalar(QStringLiteral("SELECT group_concat(f_DocNumber || '/' || f_DocDate || '/' || f_TypeName, ';') "
                                        "FROM (SELECT * FROM Docs WHERE f_Sale = @0 ORDER BY f_Id)"),
                         {copy})
                 .toString(),
             QStringLiteral("12/31.01.2026/Счет;0/31.01.2026/Без счётчика"));
    QCOMPARE(db().Scalar(QStringLiteral("SELECT Nomer FROM DocUserNomer WHERE Doc = 'Счет'")).toString(), QStringLiteral("13"));
    // Copying a document type that has no counter must not create one.
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM DocUserNomer WHERE Doc = 'Без счётчика'")), 0);
    const qint64 copy4 = db().Scalar(QStringLiteral("SELECT f_Id FROM Sales WHERE f_docmatr_father = @0"), {s4}).toLongLong();
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM Docs WHERE f_Sale = @0"), {copy4}), 0);

    // Twice in a month: nothing more; the next month: once more.
    r = MonthlyDocs::CreateMonthDocuments(db(), QDate(2026, 1, 2));
    // 2 January is earlier than the first run on the 31st, so what counts is the month, not the
    // days passed or their order.
    QCOMPARE(r.Copied, 0);
    QCOMPARE(r.Skipped, 2);
    r = MonthlyDocs::CreateMonthDocuments(db(), QDate(2026, 2, 1));
    // Only one day after 31 January, yet a new month, so both templates are copied again.
    QCOMPARE(r.Copied, 2);
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM Sales WHERE f_avtodoc = 1")), 4);

    // The register lists the copies or the templates.
    TFilter f;
    f.AutoCopies = true;
    QCOMPARE(sales(f).size(), 4);
  }

  void monthlyCopyFailureLeavesNoHalfCopy() {
    db().Exec(QStringLiteral("INSERT INTO SaleProducts (f_Sale, f_Name) VALUES (@0, 'Строка')"), {s3});
    addDoc(s3, QStringLiteral("1"), QStringLiteral("31.12.2025"), QStringLiteral("Сбой"));
    // Together with s3 there are now three templates, taken in the order s1, s3, s4.
    db().Exec(QStringLiteral("UPDATE Sales SET f_docmatr = 1 WHERE f_Id IN (@0, @1)"), {s1, s4});
    // The copy of the second template (s3) fails at its document.
    db().Exec(QStringLiteral("CREATE TRIGGER failDocs BEFORE INSERT ON Docs WHEN NEW.f_TypeName = 'Сбой' AND NEW.f_Sale > @0 "
                             "BEGIN SELECT RAISE(ABORT, 'отказ'); END").replace(QStringLiteral("@0"), QString::number(s4)));
    // s1 has no product lines, so its successful copy adds none. A higher count afterwards could
    // come only from the line of s3, left behind by the failed copy.
    const int linesBefore = count(QStringLiteral("SELECT count(*) FROM SaleProducts"));
    MonthlyDocs::TResult r = MonthlyDocs::CreateMonthDocuments(db(), QDate(2026, 5, 5));
    // Only s1 was copied. s4 counts neither as copied nor as failed, so the run ends at the first
    // failure.
    QCOMPARE(r.Copied, 1);
    QCOMPARE(r.Failed, 1);
    QVERIFY(!r.Error.isEmpty());
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM Sales WHERE f_avtodoc = 1")), 1);
    // The sale row of the failed copy must go together with its lines; if it stayed, the month
    // would look done for s3 and the next run would skip it.
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM Sales WHERE f_docmatr_father = @0"), {s3}), 0);
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM SaleProducts")), linesBefore);
    // Once the cause is gone the month can still be completed.
    db().Exec(QStringLiteral("DROP TRIGGER failDocs"));
    r = MonthlyDocs::CreateMonthDocuments(db(), QDate(2026, 5, 6));
    // s1 already has its copy for May and is skipped; s3 and s4 are made now, so a repeated run
    // completes the month without doubles.
    QCOMPARE(r.Copied, 2);
    QCOMPARE(r.Skipped, 1);
  }
};

ORVANTA_TEST_MAIN(TestSalesRegister);

}  // namespace tst_salesregister
#include "tst_salesregister.moc"
