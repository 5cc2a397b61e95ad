// The payments page of the sale editor and the payment dialog through the
// offscreen platform against a real database: adding, changing and deleting
// payments with their history lines, the debt columns after each, the
// overpayment question, the status hints, the keys and a guest.
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QtTest>
#include <functional>
#include <memory>

#include "SaleLines.h"
#include "SalePays.h"
#include "SaleStore.h"
#include "ScriptedPrompter.h"
#include "Seams.h"
#include "TConnection.h"
#include "TDateEdit.h"
#include "TGrid.h"
#include "TNumberEdit.h"
#include "TSession.h"
#include "TestSession.h"
#include "TestTree.h"
#include "TfmPayEditor.h"
#include "TfmSaleEditor.h"
#include "TSalePaysPage.h"
#include "WindowControls.h"
#include "TestRegistry.h"

namespace tst_salepays {

// Plays a user on the payments page of the sale editor and checks the outcome in the database, the
// widgets and the recorded messages. The payment dialog is replaced by a hook that runs a lambda
// inside the button click, so the lambda and the answers to questions must be in place before the
// click. init() gives a test its own tree, connection, sale and editor, and cleanup() takes them
// down again. The session is handed to the editor once, and tests change the user by assigning to
// the same object, which the editor is expected to notice.
class TestSalePays : public QObject {
  Q_OBJECT
  std::unique_ptr<TestTree> tree;
  std::unique_ptr<TConnection> db;
  // Built from the raw pointer held by db, so it must be destroyed before the connection;
  // cleanup() resets the two in that order.
  std::unique_ptr<TfmSaleEditor> editor;
  TSession session;  // the editor's user
  const qint64 client = 7001;
  qint64 sale = 0;
  bool dialogShown = false;

  // The column name is spliced into the statement because an identifier cannot be bound, while the
  // sale's id is bound. The value comes back as text, so the tests compare the stored form of a
  // sum, such as "599.75" or "-500", with no tolerance.
  QString sales(const QString& column) {
    return db->Scalar(QStringLiteral("SELECT %1 FROM Sales WHERE f_Id = @0").arg(column), {sale}).toString();
  }
  // Converts the first value of whatever the statement selects, so it also serves for a plain
  // column. An invalid variant converts to 0, which makes a null read the same as a stored zero.
  int count(const QString& sql) { return db->Scalar(sql).toInt(); }
  // Collects the texts of the payment history in the order of their ids, which is the order they
  // were written in. The tests compare the complete list, so an extra, missing or swapped line
  // fails as well as a wrong text.
  QStringList lines() {
    QStringList out;
    TDataSet q(db.get());
    q.SQL = QStringLiteral("SELECT f_type, f_objectId, f_Text FROM HistoryJournal WHERE f_type = @0 ORDER BY f_id");
    q.Params = {SalePays::kHistoryKind};
    q.Open();
    for (q.First(); !q.Eof(); q.Next()) {
      // A line filed under another object adds an entry of its own, which makes the comparison
      // with the expected texts fail without a separate check in the tests.
      if (q.Value(QStringLiteral("f_objectId")).toLongLong() != sale) out << QStringLiteral("wrong object");
      out << q.Value(QStringLiteral("f_Text")).toString();
    }
    return out;
  }
  // Forces the sale's total, then shows the editor on the payments page. The total is written
  // first so that the page loads it, and Tag and ClientId are set before show() because they tell
  // the editor which sale and client to load. Payments inserted before this call are on the list
  // at once; later ones need OpenPays().
  void open(double total) {
    db->Exec(QStringLiteral("UPDATE Sales SET f_Summ = @0 WHERE f_Id = @1"), {total, sale});
    editor->Tag = int(sale);
    editor->ClientId = client;
    editor->show();
    Control<QTabWidget>(*editor, "PageControl")->setCurrentIndex(TfmSaleEditor::kPays);
  }
  // The payment dialog as the editor shows it: fill runs while it is open.
  void onDialog(const std::function<void(TfmPayEditor&)>& fill) {
    // Cleared here so that a later check of dialogShown speaks of the next click and not of a
    // dialog shown earlier in the same test.
    dialogShown = false;
    // The hook keeps its own copy of fill, since it runs after onDialog() has returned. It stays
    // installed until the next onDialog() call, so a lambda that captures test variables by
    // reference must be used within their scope. No event loop is started: fill has to press OK or
    // Cancel itself, and the click returns once the page has dealt with the result.
    editor->Pays().ExecPayDialog = [this, fill](TfmPayEditor& d) {
      dialogShown = true;
      d.show();
      fill(d);
      d.hide();
      return d.result();
    };
  }
  void pay(double amount, const QString& method = {}, const QString& note = {}) {
    // The amount, method and note are captured by value because the lambda runs at the later
    // button click, when the parameters of pay() no longer exist.
    onDialog([=](TfmPayEditor& d) {
      d.textSumm->SetValue(amount);
      d.cbMethod->setEditText(method);
      d.mmNote->setPlainText(note);
      d.btnOk->click();
    });
  }
  // Inserts a payment behind the page's back: no history line is written and the sale's debt
  // columns stay as they were until the page recalculates them. Returns the new row's id, which a
  // test can use to select it on the list.
  qint64 addPayment(double amount, const QString& date) {
    db->Exec(QStringLiteral("INSERT INTO Pays (f_Sale, f_Date, f_Summ, f_Method, f_Note) VALUES (@0, @1, @2, 0, '')"),
             {sale, QDate::fromString(date, QStringLiteral("dd.MM.yyyy")), amount});
    return db->LastInsertId();
  }
  bool r2() { return editor->findChild<QRadioButton*>(QStringLiteral("R2"))->isChecked(); }

private slots:
  void init() {
    // Fixes the current time, because the default date of a new payment and the date in its
    // history line both come from it; 03.06.2026 in the expected values is this day.
    Seams::SetNow([] { return QDateTime(QDate(2026, 6, 3), QTime(9, 0)); });
    tree = std::make_unique<TestTree>();
    db = tree->Connect();
    db->Exec(QStringLiteral("INSERT INTO Clients (f_InternalId, f_Name) VALUES (@0, 'ООО «Клиент»')"), {client});
    session = SessionAs(1, kRoleAdmin);
    sale = SaleStore::CreateSale(*db, session, client, QString()).SaleId;
    // Empties the journal after the sale has been created, so that lines() returns just what the
    // test itself causes.
    db->Exec(QStringLiteral("DELETE FROM HistoryJournal"));
    editor = std::make_unique<TfmSaleEditor>(db.get(), session);
  }
  // Qt Test runs this after a failed test function too, so the next one starts with its own
  // objects and without the fixed clock. The editor goes first because it uses the connection, and
  // the session is cleared once no editor is left to read it.
  void cleanup() {
    editor.reset();
    db.reset();
    tree.reset();
    session.Clear();
    Seams::SetNow({});
  }

  void addPayment_data() {
    QTest::addColumn<double>("amount");
    QTest::addColumn<bool>("confirm");     // OK in the dialog
    QTest::addColumn<QVariant>("keep");    // the answer to the overpayment question; invalid: not asked
    QTest::addColumn<int>("payments");
    QTest::addColumn<QString>("dept");
    QTest::addColumn<QString>("paid");
    QTest::addColumn<QString>("paidLabel");  // the paid sum as the labels show it
    QTest::addColumn<QStringList>("history");
    // A new payment logs its method even when it is empty, but an empty note adds no line, hence
    // three texts here.
    const QStringList added = {
        QStringLiteral("Для продажи \"1\" изменена сумма оплаты на \"%1\""),
        QStringLiteral("Для продажи \"1\" изменена дата оплаты на \"03.06.2026\""),
        QStringLiteral("Для продажи \"1\" изменен способ оплаты на \"\""),
    };
    // Fills the amount into the one text that has a placeholder. The others are passed through
    // untouched, because QString::arg() on a string without a placeholder prints a warning.
    const auto lines = [&](const QString& amount) {
      QStringList out;
      for (const QString& l : added) out << (l.contains(QLatin1String("%1")) ? l.arg(amount) : l);
      return out;
    };
    QTest::newRow("equal to the debt") << 1000.0 << true << QVariant() << 1 << "0" << "1000" << "1000.00"
                                       << lines("1000");
    // 1000 - 400.25 leaves a debt of 599.75. The columns keep the short form of a number, while
    // the label shows two decimals, as the 1500 and "1500.00" of the next row show.
    QTest::newRow("below the debt") << 400.25 << true << QVariant() << 1 << "599.75" << "400.25" << "400.25"
                                    << lines("400.25");
    QTest::newRow("above the debt, kept") << 1500.0 << true << QVariant(true) << 1 << "-500" << "1500" << "1500.00"
                                          << lines("1500");
    // The payment is stored before the question is asked, so answering No deletes it again: the
    // three lines of the addition stay in the history, a deletion line follows, and the debt
    // returns from -500 to 1000.
    QTest::newRow("above the debt, taken back")
        << 1500.0 << true << QVariant(false) << 0 << "1000" << "0" << "0.00"
        << (lines("1500") << QStringLiteral("Для продажи \"1\" удалена оплата от 03.06.2026 на сумму 1500"));
    QTest::newRow("dialog cancelled") << 1500.0 << false << QVariant() << 0 << "1000" << "0" << "0.00" << QStringList();
  }
  void addPayment() {
    QFETCH(double, amount);
    QFETCH(bool, confirm);
    QFETCH(QVariant, keep);
    ScriptedPrompter prompter;
    open(1000);
    // An answer is queued just for the rows that expect the question. The checks of Saw() and
    // Pending() below then cover both directions: a question that should not appear, and an answer
    // that was never used.
    if (keep.isValid()) prompter.Answer(keep);
    onDialog([=](TfmPayEditor& d) {
      // A failed comparison in here returns from the lambda and not from the test function, so the
      // code after the click still runs, but Qt Test has already recorded the failure.
      QCOMPARE(d.textSumm->Value(), 1000.0);  // a new payment proposes the whole total
      QCOMPARE(d.cbDate->value(), QDate(2026, 6, 3));
      d.textSumm->SetValue(amount);
      (confirm ? d.btnOk : d.btnCancel)->click();
    });
    Control<QToolButton>(*editor, "btnPayAdd")->click();
    QVERIFY(dialogShown);
    QCOMPARE(prompter.Saw(QStringLiteral("Сумма оплат превысила задолженность!")), keep.isValid());
    QCOMPARE(prompter.Pending(), 0);
    QTEST(count(QStringLiteral("SELECT count(*) FROM Pays")), "payments");
    QTEST(Control<TGrid>(*editor, "otherGridDBTableView")->RowCount(), "payments");
    QTEST(sales(QStringLiteral("f_dept")), "dept");
    QTEST(sales(QStringLiteral("f_payment")), "paid");
    QFETCH(QString, paidLabel);
    QCOMPARE(Control<QLabel>(*editor, "PaySumLbl")->text(), QStringLiteral("Сумма оплаты: ") + paidLabel);
    QTEST(lines(), "history");
    // Every use of the button points the status at "Закрыта (оплата)", stored only with the sale.
    QVERIFY(r2());
    QCOMPARE(Control<QTabWidget>(*editor, "PageControl")->tabText(TfmSaleEditor::kStatus), QStringLiteral("Статус: Закрыта"));
    QCOMPARE(sales(QStringLiteral("f_CloseState")), QStringLiteral("2"));
  }

  // A sale of 24.075 (26.75 less 10 %) paid exactly: the payments grid shows
  // the amount's text, 24.08, not the binary neighbour's 24.07.
  void exactPaymentOfHalfKopecksShowsTheAmount() {
    ScriptedPrompter prompter;
    open(24.075);
    pay(24.075);
    Control<QToolButton>(*editor, "btnPayAdd")->click();
    QVERIFY(dialogShown);
    // Total and payment are the same number, so the debt must come out as a plain "0", with no
    // half kopeck left by rounding one side and not the other.
    QCOMPARE(sales(QStringLiteral("f_dept")), QStringLiteral("0"));
    TGrid* grid = Control<TGrid>(*editor, "otherGridDBTableView");
    QCOMPARE(grid->RowCount(), 1);
    QCOMPARE(grid->Model()->Text(0, grid->Model()->FieldColumn(QStringLiteral("f_Summ"))), QStringLiteral("24.08"));
    QCOMPARE(grid->Model()->Text(0, grid->Model()->FieldColumn(QStringLiteral("f_Date"))), QStringLiteral("03.06.2026"));
  }

  // A sale of 26.75 less 10 % shows and prints 24.08; a payment of 24.08
  // closes it with no question, whether its line was added now or kept by an
  // earlier version as 24.075 (which the payment does not rewrite).
  void paymentOfThePrintedTotalCloses_data() {
    QTest::addColumn<bool>("earlier");
    QTest::newRow("line added now") << false;
    QTest::newRow("line of an earlier version") << true;
  }
  void paymentOfThePrintedTotalCloses() {
    QFETCH(bool, earlier);
    ScriptedPrompter prompter;
    if (earlier) {
      // Writes the line directly, with its unrounded sum: 26.75 less 10 % (2.675) is 24.075. The
      // sale below gets the same raw total, with 24.08 as the text for the grid.
      db->Exec(QStringLiteral("INSERT INTO SaleProducts (f_Sale, f_Name, f_Size, f_SizeInt, f_Price, f_PriceFloat, "
                              "f_PriceNoDiscount, f_Discount, f_Summ, f_TotalSumm, f_TotalSummFloat, "
                              "f_TotalSummNoDiscount, f_SummDiscount) VALUES (@0, 'Скрепки', '1', 1, '24.075', 24.075, "
                              "26.75, 10, '24.075', '24.075', 24.075, 26.75, 2.675)"),
               {sale});
      db->Exec(QStringLiteral("UPDATE Sales SET f_Summ = 24.075, f_SummToGrid = '24.08' WHERE f_Id = @0"), {sale});
    } else {
      SaleLines::TLineInput line;
      line.Name = QStringLiteral("Скрепки");
      line.SizeText = QStringLiteral("1");
      line.Size = 1;
      // Price, sum and total are given before the discount; the 10 passed to AddLine() takes off
      // 2.675, and the resulting 24.075 has to show as 24.08.
      line.Price = line.Summ = line.Total = 26.75;
      QVERIFY(SaleLines::AddLine(*db, session, sale, QStringLiteral("1"), line, 10) > 0);
    }
    // These steps repeat open() without its UPDATE, which would replace the total that the sale
    // line has just produced.
    editor->Tag = int(sale);
    editor->ClientId = client;
    editor->show();
    Control<QTabWidget>(*editor, "PageControl")->setCurrentIndex(TfmSaleEditor::kPays);
    QCOMPARE(Control<QDoubleSpinBox>(*editor, "textSumm")->value(), 24.08);
    onDialog([](TfmPayEditor& d) {
      QCOMPARE(d.textSumm->Value(), 24.08);  // the total proposed is the one printed
      d.textSumm->SetValue(24.08);
      d.btnOk->click();
    });
    Control<QToolButton>(*editor, "btnPayAdd")->click();
    QVERIFY(dialogShown);
    // With the earlier line the payment exceeds the stored total by 24.08 - 24.075 = 0.005.
    // Comparing the raw numbers would raise the question, so the total has to be rounded to
    // kopecks before it is compared.
    QVERIFY(!prompter.Saw(QStringLiteral("Сумма оплат превысила задолженность!")));
    QCOMPARE(prompter.Pending(), 0);
    QCOMPARE(sales(QStringLiteral("f_dept")), QStringLiteral("0"));
    QCOMPARE(sales(QStringLiteral("f_payment")), QStringLiteral("24.08"));
    QCOMPARE(Control<QLabel>(*editor, "cxLabel_Dolg")->text(), QStringLiteral("Долг: 0.00"));
    QCOMPARE(Control<QLabel>(*editor, "cxLabel_oplata")->text(), QStringLiteral("Оплачено: 24.08"));
    QVERIFY(r2());
    if (earlier) QCOMPARE(sales(QStringLiteral("f_Summ")), QStringLiteral("24.075"));
  }

  void newPaymentStoresItsFields() {
    ScriptedPrompter prompter;
    // The fourth argument is switched on for this user, because the test expects the unknown
    // method "Наличные" to be added to the list of methods.
    session = SessionAs(1, kRoleAdmin, {}, true);
    open(1000);
    onDialog([](TfmPayEditor& d) {
      d.cbDate->setValue(QDate(2026, 5, 30));
      d.textSumm->SetValue(250.5);
      d.cbMethod->setEditText(QStringLiteral("Наличные"));
      d.mmNote->setPlainText(QStringLiteral("аванс"));
      d.btnOk->click();
    });
    Control<QToolButton>(*editor, "btnPayAdd")->click();
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM CollectionValue WHERE f_Collection = 20 AND f_Value = 'Наличные'")), 1);
    TDataSet q(db.get());
    // The payment holds the id of the method, not its text, so the join shows that the id points
    // to the value just added to the list.
    q.SQL = QStringLiteral("SELECT p.*, c.f_Value AS m FROM Pays p LEFT JOIN CollectionValue c ON c.f_Id = p.f_Method");
    q.Open();
    QCOMPARE(q.Value(QStringLiteral("f_Sale")).toLongLong(), sale);
    QCOMPARE(q.Value(QStringLiteral("f_Date")).toString().left(10), QStringLiteral("2026-05-30"));
    QCOMPARE(q.Value(QStringLiteral("f_Summ")).toDouble(), 250.5);
    QCOMPARE(q.Value(QStringLiteral("m")).toString(), QStringLiteral("Наличные"));
    QCOMPARE(q.Value(QStringLiteral("f_Note")).toString(), QStringLiteral("аванс"));
    // The order of the lines is fixed: sum, date, note, method. The note has its line here because
    // it is not empty.
    QCOMPARE(lines(), QStringList({QStringLiteral("Для продажи \"1\" изменена сумма оплаты на \"250.5\""),
                                   QStringLiteral("Для продажи \"1\" изменена дата оплаты на \"30.05.2026\""),
                                   QStringLiteral("Для продажи \"1\" изменен комметарий оплаты на \"аванс\""),
                                   QStringLiteral("Для продажи \"1\" изменен способ оплаты на \"Наличные\"")}));
    // The list shows the method's text and keeps the currency hidden.
    QCOMPARE(Control<TGrid>(*editor, "otherGridDBTableView")->RowCount(), 1);
    QVERIFY(!Control<TGrid>(*editor, "otherGridDBTableView")->IsColumnVisible(QStringLiteral("Hello")));
    QCOMPARE(Control<TGrid>(*editor, "otherGridDBTableView")->VisibleFields(),
             QStringList({QStringLiteral("f_Date"), QStringLiteral("f_MethodName"), QStringLiteral("f_Summ"),
                          QStringLiteral("f_Note")}));
    // A user who may not change lists stores an unknown method as none.
    session = SessionAs(2, kRoleUser);
    // 10 on top of the 250.5 already paid stays far below 1000, so no overpayment question comes
    // up and no answer is queued.
    pay(10, QStringLiteral("Бартер"));
    Control<QToolButton>(*editor, "btnPayAdd")->click();
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM CollectionValue WHERE f_Value = 'Бартер'")), 0);
    QCOMPARE(count(QStringLiteral("SELECT f_Method FROM Pays WHERE f_Summ = 10")), 0);
  }

  void editPayment_data() {
    QTest::addColumn<double>("stored");  // the payment on the list
    QTest::addColumn<bool>("emptyList");
    QTest::addColumn<double>("amount");  // typed in the dialog; negative: the dialog is cancelled
    QTest::addColumn<bool>("yes");       // the answer to the status question
    QTest::addColumn<QStringList>("kinds");  // what the editor showed after the dialog
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("dept");
    QTest::addColumn<int>("history");
    // Page 2 is the payments page that open() selects, and page 3 is where Yes leads. The debt is
    // 1000 less the amount, here 600, and confirming unchanged values logs nothing.
    QTest::newRow("unchanged, debt left") << 400.0 << false << 400.0 << true << QStringList() << 2 << "600" << 0;
    QTest::newRow("nothing owed, Yes") << 400.0 << false << 1000.0 << true << QStringList{"yesno"} << 3 << "0" << 1;
    QTest::newRow("nothing owed, No") << 400.0 << false << 1000.0 << false << QStringList{"yesno"} << 2 << "0" << 1;
    // A debt of 1000 - 1200 = -200 counts as nothing owed as well, so the notice about the
    // overpayment comes first and the status question follows it.
    QTest::newRow("overpaid") << 400.0 << false << 1200.0 << false << QStringList{"info", "yesno"} << 2 << "-200" << 1;
    QTest::newRow("dialog cancelled") << 400.0 << false << -1.0 << false << QStringList() << 2 << "600" << 0;
    // The question depends on the debt and not on the dialog's result: the stored payment already
    // covers the total, so it is asked after Cancel too, with no history line written.
    QTest::newRow("dialog cancelled, nothing owed")
        << 1000.0 << false << -1.0 << true << QStringList{"yesno"} << 3 << "0" << 0;
    QTest::newRow("empty list opens a new payment")
        << 0.0 << true << 1000.0 << true << QStringList{"yesno"} << 3 << "0" << 3;
  }
  void editPayment() {
    QFETCH(double, stored);
    QFETCH(bool, emptyList);
    QFETCH(double, amount);
    QFETCH(bool, yes);
    QFETCH(QStringList, kinds);
    ScriptedPrompter prompter;
    if (!emptyList) addPayment(stored, QStringLiteral("01.06.2026"));
    open(1000);
    if (!emptyList) QVERIFY(Control<TGrid>(*editor, "otherGridDBTableView")->SetCurrentRow(0));
    if (kinds.contains(QStringLiteral("yesno"))) prompter.Answer(yes);
    // Starts at -1 so that a dialog that never opened cannot be mistaken for one opened with id 0,
    // which stands for a new payment.
    qint64 shownId = -1;
    onDialog([&](TfmPayEditor& d) {
      shownId = d.PayId;
      QCOMPARE(d.cbDate->value(), emptyList ? QDate(2026, 6, 3) : QDate(2026, 6, 1));
      if (amount < 0) {
        d.btnCancel->click();
        return;
      }
      d.textSumm->SetValue(amount);
      d.btnOk->click();
    });
    // Enter on the list runs "Редактировать".
    Control<TGrid>(*editor, "otherGridDBTableView")->View()->setFocus();
    QTest::keyClick(Control<TGrid>(*editor, "otherGridDBTableView")->View(), Qt::Key_Return);
    QVERIFY(dialogShown);
    QCOMPARE(shownId == 0, emptyList);
    QStringList seen;
    for (const auto& s : prompter.shown) seen << s.kind;
    QCOMPARE(seen, kinds);
    if (kinds.contains(QStringLiteral("info")))
      QCOMPARE(prompter.shown.first().text, QStringLiteral("По этой продаже будет переплата."));
    if (kinds.contains(QStringLiteral("yesno"))) {
      QCOMPARE(prompter.shown.last().text,
               QStringLiteral("Долг по этой продаже равен нулю, теперь статус этой продаже можно выставить "
                              "\"Закрыта\". Перейти на вкладку статуса продажи?"));
      QCOMPARE(prompter.shown.last().caption, QStringLiteral("Статус"));
    }
    QTEST(Control<QTabWidget>(*editor, "PageControl")->currentIndex(), "page");
    QTEST(sales(QStringLiteral("f_dept")), "dept");
    QTEST(int(lines().size()), "history");
    QVERIFY(!r2());  // changing a payment leaves the status alone
    QCOMPARE(sales(QStringLiteral("f_CloseState")), QStringLiteral("2"));
  }

  void emptyMethodOfAnExistingPaymentWritesNoLine() {
    ScriptedPrompter prompter;
    addPayment(400, QStringLiteral("01.06.2026"));
    open(1000);
    QVERIFY(Control<TGrid>(*editor, "otherGridDBTableView")->SetCurrentRow(0));
    // Sum, date and the empty method stay as they are, and an existing payment logs just the
    // fields that differ, so the note's line is the single one expected. A new payment would log
    // the empty method too.
    onDialog([](TfmPayEditor& d) {
      d.mmNote->setPlainText(QStringLiteral("второй платёж"));
      d.btnOk->click();
    });
    Control<QToolButton>(*editor, "btnPayEdit")->click();
    QCOMPARE(lines(), QStringList{QStringLiteral("Для продажи \"1\" изменен комметарий оплаты на \"второй платёж\"")});
  }

  void enterInTheMemoStores() {
    ScriptedPrompter prompter;
    open(1000);
    onDialog([](TfmPayEditor& d) {
      d.mmNote->setFocus();
      // Return must confirm the dialog instead of starting a new line in the memo. The sum was not
      // touched, so the payment takes the proposed 1000 and exactly covers the debt.
      QTest::keyClick(d.mmNote, Qt::Key_Return);
    });
    Control<QToolButton>(*editor, "btnPayAdd")->click();
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM Pays")), 1);
    QVERIFY(editor->Pays().PayEditor()->Confirmed);
    // Esc leaves the dialog without storing.
    onDialog([](TfmPayEditor& d) { QTest::keyClick(d.mmNote, Qt::Key_Escape); });
    Control<QToolButton>(*editor, "btnPayAdd")->click();
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM Pays")), 1);
    // The flag was true after the first dialog, so this also shows that a confirmation does not
    // carry over to the next use.
    QVERIFY(!editor->Pays().PayEditor()->Confirmed);
  }

  void badDateKeepsTheDialogOpen() {
    ScriptedPrompter prompter;
    open(1000);
    onDialog([&](TfmPayEditor& d) {
      d.cbDate->setText(QStringLiteral("32.13.2026"));
      // The handler is called directly so that its effect can be checked while the dialog is still
      // open. Cancel then ends the dialog, because the rejected date leaves it without a result.
      d.btnOk_Click();
      QVERIFY(d.isVisible());
      QVERIFY(!d.Confirmed);
      d.btnCancel->click();
    });
    Control<QToolButton>(*editor, "btnPayAdd")->click();
    QVERIFY(prompter.Saw(QStringLiteral("Неверно указана дата: 32.13.2026")));
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM Pays")), 0);
    QCOMPARE(lines(), QStringList());
  }

  void deletePayment() {
    ScriptedPrompter prompter;
    open(1000);
    // The empty list says so, and the debt is refreshed all the same.
    db->Exec(QStringLiteral("UPDATE Sales SET f_dept = 'stale' WHERE f_Id = @0"), {sale});
    Control<QToolButton>(*editor, "btnPayDelete")->click();
    QCOMPARE(prompter.Texts(), QStringList{QStringLiteral("Список пуст.")});
    QCOMPARE(sales(QStringLiteral("f_dept")), QStringLiteral("1000"));

    addPayment(400.5, QStringLiteral("01.06.2026"));
    const qint64 second = addPayment(100, QStringLiteral("02.06.2026"));
    // The two payments were inserted after the page had loaded, so the list has to be read again
    // before LocateKey() can find the second one.
    editor->Pays().OpenPays();
    QVERIFY(Control<TGrid>(*editor, "otherGridDBTableView")->LocateKey(second));
    prompter.Clear();
    prompter.Answer(false);  // No keeps it
    QTest::keyClick(Control<TGrid>(*editor, "otherGridDBTableView")->View(), Qt::Key_Delete);
    QCOMPARE(prompter.Texts(), QStringList{QStringLiteral("Удалить выбранную запись?")});
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM Pays")), 2);
    // The refused deletion still recalculates the debt: 1000 - 400.5 - 100 = 499.5. After the real
    // one below, 1000 - 400.5 = 599.5 remains.
    QCOMPARE(sales(QStringLiteral("f_dept")), QStringLiteral("499.5"));
    prompter.Answer(true);
    Control<QToolButton>(*editor, "btnPayDelete")->click();
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM Pays")), 1);
    QCOMPARE(sales(QStringLiteral("f_dept")), QStringLiteral("599.5"));
    QCOMPARE(sales(QStringLiteral("f_payment")), QStringLiteral("400.5"));
    QCOMPARE(lines(), QStringList{QStringLiteral("Для продажи \"1\" удалена оплата от 02.06.2026 на сумму 100")});
  }

  void guest() {
    ScriptedPrompter prompter;
    addPayment(400, QStringLiteral("01.06.2026"));
    session = SessionAs(3, kRoleGuest);
    open(1000);
    QVERIFY(Control<TGrid>(*editor, "otherGridDBTableView")->SetCurrentRow(0));
    // Deleting is refused with the rights message, by the button and by the key.
    editor->Pays().btnPayDelete_Click();
    QTest::keyClick(Control<TGrid>(*editor, "otherGridDBTableView")->View(), Qt::Key_Delete);
    // Two attempts must give exactly two refusals and no question about deleting; an unexpected
    // question would show up as an additional text.
    QCOMPARE(prompter.Texts(), QStringList(2, QStringLiteral("Недостаточно прав для изменения данных.")));
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM Pays")), 1);
    // A guest adds no payment either.
    pay(100);
    Control<QToolButton>(*editor, "btnPayAdd")->click();
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM Pays")), 1);
  }
};

ORVANTA_TEST_MAIN(TestSalePays);

}  // namespace tst_salepays
#include "tst_salepays.moc"
