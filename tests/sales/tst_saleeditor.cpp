// The sale editor through the offscreen platform against a real database:
// opening new and existing sales, the three ways out, Esc and the close
// question, the status page, a refused save, a guest.
#include <QCloseEvent>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTimer>
#include <QTabWidget>
#include <QtTest>
#include <memory>

#include "SaleStore.h"
#include "ScriptedPrompter.h"
#include "Seams.h"
#include "TConnection.h"
#include "TDateEdit.h"
#include "TSession.h"
#include "TestSession.h"
#include "TestTree.h"
#include "TSaleInteresForm.h"
#include "THelpForm.h"
#include "TestWindowHost.h"
#include "HoverHelp.h"
#include <QToolButton>
#include "TfmSaleEditor.h"
#include "TSaleDocsPage.h"
#include "TSalePaysPage.h"
#include "WindowControls.h"
#include "TfmDocEditor.h"
#include "TfmPayEditor.h"
#include "TDataSet.h"
#include "TestRegistry.h"

namespace tst_saleeditor {

// Drives one sale editor window through its controls and compares what it shows with what the
// database then holds. Before each test init fixes the clock, makes a fresh database with one
// client and builds an editor on the session member; open() passes the caller's inputs and shows
// the window, which loads the sale. The tests then click, type or call handlers and read the rows
// back through sales() and column(). The editor keeps looking at the session it was built on, so a
// later assignment to that member changes its rights. Questions and messages are answered and
// recorded by a local ScriptedPrompter.
class TestSaleEditor : public QObject {
  Q_OBJECT
  std::unique_ptr<TestTree> tree;
  std::unique_ptr<TConnection> db;
  std::unique_ptr<TfmSaleEditor> editor;
  // Declared after the editor, so it would be destroyed before it; cleanup resets the editor
  // explicitly and so keeps the session alive as long as the editor needs it.
  TSession session;  // the editor's user
  const qint64 client = 7001;

  // Counts the whole table, not one client's rows. That is enough because each test starts with a
  // new database.
  int sales() { return db->Scalar(QStringLiteral("SELECT count(*) FROM Sales")).toInt(); }
  QVariant column(qint64 sale, const QString& name) {
    // The column name is pasted into the text, since SQL cannot bind an identifier; the sale's id
    // is bound as @0.
    return db->Scalar(QStringLiteral("SELECT %1 FROM Sales WHERE f_Id = @0").arg(name), {sale});
  }
  // Opens the editor as a caller does (shown, not exec'd, so the test goes on).
  void open(int tag, const QString& date = {}, int page = 0) {
    // 0 asks for a new sale, anything else is the f_Id of an existing one. After a new sale is
    // opened, Tag holds the id of the row just made, so tests read it back from here.
    editor->Tag = tag;
    editor->ClientId = client;
    editor->DefaultDate = date;
    editor->StartPage = page;
    editor->setWindowTitle(QStringLiteral("Редактирование продажи для ООО «Клиент»"));
    // The inputs above must be set before this call: showing is what loads or creates the sale,
    // and the tests read the controls right after it returns.
    editor->show();
  }

private slots:
  void init() {
    // Every date the tests expect as "today" is this one, for example the default date of a new
    // sale and the client's f_UpdateDate.
    Seams::SetNow([] { return QDateTime(QDate(2026, 4, 1), QTime(9, 0)); });
    tree = std::make_unique<TestTree>();
    db = tree->Connect();
    db->Exec(QStringLiteral("INSERT INTO Clients (f_InternalId, f_Name) VALUES (@0, 'ООО «Клиент»')"), {client});
    session = SessionAs(1, kRoleAdmin);
    editor = std::make_unique<TfmSaleEditor>(db.get(), session);
  }
  void cleanup() {
    // The order matters: the editor works through the connection and the session, and the
    // connection has its file in the tree. Each goes before what it depends on.
    editor.reset();
    db.reset();
    tree.reset();
    session.Clear();
    // The program-wide session outlives a test, and some tests log in or change its flags; without
    // this the next test would inherit them.
    Tests::Session().Clear();
    Seams::SetNow({});
  }

  void newSaleOpensSavedAndLeavesWithOk() {
    ScriptedPrompter prompter;
    open(0, QStringLiteral("15.03.2026"), TfmSaleEditor::kRelations);
    QVERIFY(editor->IsNew);
    // The row is inserted at opening, not at OK: Tag already has its id and the table one row
    // while Saved is still false. The ways out differ in what they do with this row.
    QVERIFY(editor->Tag > 0);
    QVERIFY(!editor->Saved);
    QCOMPARE(sales(), 1);
    QCOMPARE(Control<QSpinBox>(*editor, "textNumber")->value(), 1);
    QCOMPARE(Control<TDateEdit>(*editor, "cbDate")->value(), QDate(2026, 3, 15));
    QVERIFY(Control<QRadioButton>(*editor, "R0")->isChecked());
    QCOMPARE(Control<QTabWidget>(*editor, "PageControl")->tabText(TfmSaleEditor::kStatus), QStringLiteral("Статус: Заинтересованность"));
    QCOMPARE(Control<QTabWidget>(*editor, "PageControl")->currentIndex(), int(TfmSaleEditor::kRelations));
    QCOMPARE(Control<QLabel>(*editor, "PaySumLbl")->text(), QStringLiteral("Сумма оплаты: 0.00"));

    Control<QDoubleSpinBox>(*editor, "textSumm")->setValue(1000);
    // click() runs the handler as a user's click would, so the tab caption changes at once, before
    // anything is saved.
    Control<QRadioButton>(*editor, "R5")->click();  // "Оплачено с отгрузкой"
    QCOMPARE(Control<QTabWidget>(*editor, "PageControl")->tabText(TfmSaleEditor::kStatus), QStringLiteral("Статус: Оплачено с отгрузкой"));
    Control<QPushButton>(*editor, "btnOk")->click();
    QVERIFY(editor->Saved);
    QVERIFY(!editor->isVisible());
    // The button R5 is stored as 6, so the number in a button's name is not the stored state and
    // the two must not be mixed up.
    QCOMPARE(column(editor->Tag, QStringLiteral("f_CloseState")).toInt(), 6);
    // Nothing has been paid, so the debt is the whole total: 1000 - 0 = 1000.
    QCOMPARE(column(editor->Tag, QStringLiteral("f_dept")).toDouble(), 1000.0);
    // Saving a sale also stamps its client. Only the date part is compared, as the stored text may
    // go on with a time.
    QVERIFY(db->Scalar(QStringLiteral("SELECT f_UpdateDate FROM Clients WHERE f_InternalId = @0"), {client})
                .toString()
                .startsWith(QStringLiteral("2026-04-01")));
    // What the caller passed holds for one opening only.
    QCOMPARE(editor->StartPage, 0);
    QVERIFY(editor->DefaultDate.isEmpty());
    QCOMPARE(Control<QTabWidget>(*editor, "PageControl")->currentIndex(), 0);

    // Opened again: the row is read back; a new sale of the same client gets today.
    const int first = editor->Tag;
    open(first);
    QVERIFY(!editor->IsNew);
    QVERIFY(Control<QRadioButton>(*editor, "R5")->isChecked());
    QCOMPARE(Control<QDoubleSpinBox>(*editor, "textSumm")->value(), 1000.0);
    Control<QPushButton>(*editor, "btnExit")->click();
    // DefaultDate is empty now, so the date comes from the fixed clock, 1 April, and not from the
    // 15 March of the first opening. The number goes on from the client's first sale: 1, then 2.
    open(0);
    QCOMPARE(Control<TDateEdit>(*editor, "cbDate")->value(), QDate(2026, 4, 1));
    QCOMPARE(Control<QSpinBox>(*editor, "textNumber")->value(), 2);
    Control<QPushButton>(*editor, "btnExit")->click();
    QCOMPARE(sales(), 2);  // "Закрыть без сохранения" keeps the new row
    QVERIFY(!editor->Saved);
    // Neither OK nor the exit button asks anything, even with a new sale on screen; a question
    // here would have been recorded.
    QVERIFY(prompter.shown.isEmpty());
  }

  // The editor acts for the session it was given, whoever the program's
  // current user is: a guest creates no sale, an administrator does.
  void theGivenSessionDecides_data() {
    QTest::addColumn<QString>("given");
    QTest::addColumn<QString>("current");
    QTest::addColumn<int>("created");
    // Both sessions carry user id 1 and differ in role only, so the result can come from nothing
    // but the role of the session the editor looked at. The two rows swap the roles to catch a use
    // of the wrong one in either direction.
    QTest::newRow("given a guest, current an administrator") << kRoleGuest << kRoleAdmin << 0;
    QTest::newRow("given an administrator, current a guest") << kRoleAdmin << kRoleGuest << 1;
  }
  void theGivenSessionDecides() {
    QFETCH(QString, given);
    QFETCH(QString, current);
    QFETCH(int, created);
    ScriptedPrompter prompter;
    TSession own = SessionAs(1, given);
    LogInAs(1, current);
    // Replaces the editor from init, which was built on the member session, by one built on the
    // local session.
    editor = std::make_unique<TfmSaleEditor>(db.get(), own);
    open(0);
    // A refused new sale does not have to be gone when show() returns; the pending events are run
    // first so that the visibility check sees the final state.
    QCoreApplication::processEvents();
    QCOMPARE(sales(), created);
    QCOMPARE(editor->isVisible(), created == 1);
    // Leaves by the exit button, which asks nothing, so no answer has to be queued.
    if (editor->isVisible()) Control<QPushButton>(*editor, "btnExit")->click();
    QVERIFY(!editor->Saved);
    editor.reset();  // before the session it holds
  }

  // Cancel undoes what opening a new sale did: it removes the row made then, and the relation tied
  // to it, after the user has agreed.
  void cancelOfANewSale() {
    ScriptedPrompter prompter;
    db->Exec(QStringLiteral("INSERT INTO Relations (f_Client) VALUES (@0)"), {client});
    const qint64 relation = db->LastInsertId();
    open(0);
    // The link can be made only now, because the sale has no id before it is opened. It is written
    // straight to the table, so the editor is not told of it through any control.
    db->Exec(QStringLiteral("UPDATE Sales SET f_rel = @0 WHERE f_Id = @1"), {relation, editor->Tag});
    // Answers are queued ahead: the question comes up inside the click below and takes the answer
    // there. A queued answer serves one question, hence the second call before Esc.
    prompter.Answer(false);
    Control<QPushButton>(*editor, "btnCancel")->click();  // No: the window stays
    QVERIFY(editor->isVisible());
    QCOMPARE(sales(), 1);
    prompter.Answer(true);
    QTest::keyClick(editor.get(), Qt::Key_Escape);  // Esc is Cancel
    QVERIFY(!editor->isVisible());
    QCOMPARE(sales(), 0);
    QCOMPARE(db->Scalar(QStringLiteral("SELECT count(*) FROM Relations")).toInt(), 0);
    // Two questions, one for the button and one for Esc: both ways lead through the same
    // confirmation.
    QCOMPARE(prompter.shown.size(), 2);
    QCOMPARE(prompter.shown[0].text, QStringLiteral("При отмене все изменения будут потеряны. Продолжить?"));
  }

  // Closing the window of an existing sale has three outcomes, given to the prompter as 1, -1 and
  // 0 and not as true or false. They are tried in the order in which each leaves a state the next
  // can start from.
  void closeQuestionOfAnExistingSale() {
    ScriptedPrompter prompter;
    const qint64 sale = SaleStore::CreateSale(*db, session, client, QString()).SaleId;
    // Ids are 64-bit in the database but Tag is an int, hence the cast.
    open(int(sale));
    Control<QPlainTextEdit>(*editor, "mmNote")->setPlainText(QStringLiteral("изменено"));
    prompter.Answer(0);  // Cancel keeps the window
    QVERIFY(!editor->close());
    QVERIFY(editor->isVisible());
    prompter.Answer(-1);  // No closes without saving
    editor->close();
    QVERIFY(!editor->isVisible());
    // The typed text was only in the control. The stored note is still empty, so the next opening
    // starts from the row and the text has to be typed again.
    QVERIFY(column(sale, QStringLiteral("f_Note")).toString().isEmpty());
    QCOMPARE(sales(), 1);
    open(int(sale));
    Control<QPlainTextEdit>(*editor, "mmNote")->setPlainText(QStringLiteral("изменено"));
    prompter.Answer(1);  // Yes saves
    editor->close();
    QVERIFY(editor->Saved);
    QCOMPARE(column(sale, QStringLiteral("f_Note")).toString(), QStringLiteral("изменено"));
    QCOMPARE(prompter.shown.size(), 3);
    QCOMPARE(prompter.shown[0].text, QStringLiteral("Сохранить изменения?"));
  }

  // A save is all or nothing: with a bad shipment date the window stays and the stock is not
  // touched, although the chosen status ships goods.
  void refusedDateKeepsTheWindowOpen() {
    ScriptedPrompter prompter;
    db->Exec(QStringLiteral("INSERT INTO Products (f_Id, f_Name, f_FactQ) VALUES (1, 'Кирпич', 10)"));
    const qint64 sale = SaleStore::CreateSale(*db, session, client, QString()).SaleId;
    // Four pieces of a product with 10 in stock. If the shipment were booked before the date is
    // checked, f_FactQ would no longer be 10 at the end.
    db->Exec(QStringLiteral("INSERT INTO SaleProducts (f_Sale, f_Product, f_SizeInt) VALUES (@0, 1, 4)"), {sale});
    open(int(sale));
    Control<QRadioButton>(*editor, "R5")->click();
    // Neither day 32 nor month 13 exists, so the text cannot be read as a date in any way; setText
    // puts it in as typed.
    Control<TDateEdit>(*editor, "textDateShipment")->setText(QStringLiteral("32.13.2026"));
    Control<QPushButton>(*editor, "btnOk")->click();
    QVERIFY(editor->isVisible());
    QVERIFY(!editor->Saved);
    // Only the constant beginning of the message is looked for, without the date that follows it.
    QVERIFY(prompter.Saw(QStringLiteral("Неверно указана дата: ")));
    QCOMPARE(db->Scalar(QStringLiteral("SELECT f_FactQ FROM Products WHERE f_Id = 1")).toDouble(), 10.0);
    Control<QPushButton>(*editor, "btnExit")->click();
  }

  // The debt appears in three forms: the label with two decimals, the short tab caption without
  // it, and the stored status text with the bare number.
  void closedSaleStatusNameCarriesTheDebt() {
    ScriptedPrompter prompter;
    const qint64 sale = SaleStore::CreateSale(*db, session, client, QString()).SaleId;
    db->Exec(QStringLiteral("INSERT INTO Pays (f_Sale, f_Summ) VALUES (@0, 600)"), {sale});
    open(int(sale));
    Control<QDoubleSpinBox>(*editor, "textSumm")->setValue(1000);
    // 1000 typed less 600 paid gives 400. The label follows the typing, before any save.
    QCOMPARE(Control<QLabel>(*editor, "cxLabel_Dolg")->text(), QStringLiteral("Долг: 400.00"));
    Control<QRadioButton>(*editor, "R2")->click();  // "Закрыта (оплата)"
    QCOMPARE(Control<QTabWidget>(*editor, "PageControl")->tabText(TfmSaleEditor::kStatus), QStringLiteral("Статус: Закрыта"));
    Control<QPushButton>(*editor, "btnOk")->click();
    // The stored text is longer than the tab caption, which says only that the sale is closed;
    // lists that read f_StatusText get the debt with it.
    QCOMPARE(column(sale, QStringLiteral("f_StatusText")).toString(), QStringLiteral("Закрыта (оплата, долг: 400)"));
    QCOMPARE(column(sale, QStringLiteral("f_CloseResult")).toInt(), 1);
  }

  // A paid, closed sale of 24.075: typing 100 as its total moves the labels
  // only; leaving without saving keeps the stored total, debt and paid sum.
  void typedTotalLeavesTheStoredDebt() {
    ScriptedPrompter prompter;
    const qint64 sale = SaleStore::CreateSale(*db, session, client, QString()).SaleId;
    db->Exec(QStringLiteral("UPDATE Sales SET f_Summ = 24.075, f_SummToGrid = '24.08', f_CloseState = 1, "
                            "f_CloseResult = 1, f_StatusText = 'Закрыта (оплата)', f_dept = 0, f_payment = 24.075 "
                            "WHERE f_Id = @0"),
             {sale});
    db->Exec(QStringLiteral("INSERT INTO Pays (f_Sale, f_Date, f_Summ) VALUES (@0, '2026-03-20 00:00:00', 24.075)"), {sale});
    open(int(sale));
    QCOMPARE(Control<QLabel>(*editor, "cxLabel_Dolg")->text(), QStringLiteral("Долг: 0.00"));
    Control<QDoubleSpinBox>(*editor, "textSumm")->setValue(100);
    // 100 - 24.08 = 75.92. With the unrounded payment of 24.075 the difference would be 75.925, so
    // the expected text fits a paid sum rounded to two decimals.
    QCOMPARE(Control<QLabel>(*editor, "cxLabel_Dolg")->text(), QStringLiteral("Долг: 75.92"));
    Control<QPushButton>(*editor, "btnExit")->click();
    QVERIFY(!editor->isVisible());
    QCOMPARE(column(sale, QStringLiteral("f_Summ")).toDouble(), 24.075);
    QCOMPARE(column(sale, QStringLiteral("f_dept")).toDouble(), 0.0);
    // Set to 24.075 above and read as 24.08: the paid sum ends up rounded to two decimals, while
    // f_Summ keeps its third. A change in rounding would show here first.
    QCOMPARE(column(sale, QStringLiteral("f_payment")).toDouble(), 24.08);
    QVERIFY(prompter.shown.isEmpty());
  }

  // A user who may only view the sale writes nothing by opening it, not even
  // a debt that is out of step; the labels show the sale's figures.
  void viewingWritesNothing_data() {
    QTest::addColumn<QString>("role");
    QTest::addColumn<int>("allowEdit");  // -1: nobody listed
    // The two rows lack the right for different reasons: the user because his entry for this
    // client says 0, the guest because of his role, with no entry at all.
    QTest::newRow("user, view only") << kRoleUser << 0;
    QTest::newRow("guest") << kRoleGuest << -1;
  }
  void viewingWritesNothing() {
    QFETCH(QString, role);
    QFETCH(int, allowEdit);
    ScriptedPrompter prompter;
    const qint64 sale = SaleStore::CreateSale(*db, session, client, QString()).SaleId;
    // The figures contradict each other on purpose. With 500 as total and 100 paid the debt is
    // 400, yet 7 is stored and the paid sum is NULL. An opening that put them right would change
    // the row.
    db->Exec(QStringLiteral("UPDATE Sales SET f_Summ = 500, f_SummToGrid = '500.00', f_dept = 7, f_payment = NULL "
                            "WHERE f_Id = @0"),
             {sale});
    db->Exec(QStringLiteral("INSERT INTO Pays (f_Sale, f_Date, f_Summ) VALUES (@0, '2026-03-20 00:00:00', 100)"), {sale});
    // The user id 2 written in the statement is the one given to SessionAs below; the two must
    // stay equal or the entry would concern somebody else.
    if (allowEdit >= 0)
      db->Exec(QStringLiteral("INSERT INTO ClientUsers (f_client, f_user, f_allowEdit) VALUES (@0, 2, @1)"),
               {client, allowEdit});
    // quote() keeps NULL, numbers and text apart in the result. Without it a single NULL column
    // would turn the whole joined string into NULL, and the comparison before and after would
    // prove nothing.
    const auto row = [&] {
      return db->Scalar(QStringLiteral("SELECT quote(f_Summ) || '|' || quote(f_dept) || '|' || quote(f_payment) || '|' || "
                                       "quote(f_SummToGrid) || '|' || quote(f_CloseState) FROM Sales WHERE f_Id = @0"),
                        {sale})
          .toString();
    };
    const QString before = row();
    // The guest or user takes over only after the rows are prepared under the administrator's
    // session, and a new editor is built for him.
    session = SessionAs(2, role);
    editor = std::make_unique<TfmSaleEditor>(db.get(), session);
    open(int(sale));
    // The label shows 500 - 100 = 400, worked out from the payments and not taken from the stored
    // 7.
    QCOMPARE(Control<QLabel>(*editor, "cxLabel_Dolg")->text(), QStringLiteral("Долг: 400.00"));
    QCOMPARE(Control<QLabel>(*editor, "PaySumLbl")->text(), QStringLiteral("Сумма оплаты: 100.00"));
    editor->close();
    QCOMPARE(row(), before);
    QCOMPARE(column(sale, QStringLiteral("f_dept")).toDouble(), 7.0);
  }

  void guestCreatesAndSavesNothing() {
    ScriptedPrompter prompter;
    const qint64 sale = SaleStore::CreateSale(*db, session, client, QString()).SaleId;
    session = SessionAs(2, kRoleGuest);
    editor = std::make_unique<TfmSaleEditor>(db.get(), session);
    open(0);
    // The window of a refused new sale closes by itself, possibly only once events run, so the
    // check waits and retries.
    QTRY_VERIFY(!editor->isVisible());
    QCOMPARE(sales(), 1);
    open(int(sale));
    QVERIFY(!Control<QPushButton>(*editor, "btnOk")->isEnabled());
    QVERIFY(!editor->findChild<QWidget*>(QStringLiteral("rgCloseState1"))->isEnabled());
    // A program can set the text even where the user cannot type. This leaves an unsaved change in
    // the window, so a save that got through would be seen in f_Note.
    Control<QPlainTextEdit>(*editor, "mmNote")->setPlainText(QStringLiteral("гость"));
    // Called directly because click() on a disabled button does nothing and would not reach the
    // handler's own check.
    editor->btnOkClick();  // refused in the handler too, saying why
    QVERIFY(editor->isVisible());
    QCOMPARE(prompter.shown.size(), 1);
    // value(0) gives an empty entry if nothing was shown, so the test fails with a readable
    // difference.
    QCOMPARE(prompter.shown.value(0).text, QStringLiteral("Недостаточно прав для изменения данных."));
    editor->close();  // no question for a guest
    QVERIFY(!editor->isVisible());
    QCOMPARE(prompter.shown.size(), 1);
    QVERIFY(column(sale, QStringLiteral("f_Note")).toString().isEmpty());
  }
  // Who may change an existing sale: the role and the edit right on its
  // client. Otherwise the editor shows the sale read-only, its change commands
  // are disabled, and a command reached anyway says why and writes nothing.
  void changeRightsOfTheEditor_data() {
    QTest::addColumn<QString>("role");
    QTest::addColumn<int>("allowEdit");  // the user's ClientUsers.f_allowEdit; -1: nobody listed
    QTest::addColumn<bool>("may");
    QTest::newRow("user, edit right") << kRoleUser << 1 << true;
    // A client with no entry in ClientUsers is open to every user with this role; only an entry of
    // 0 takes the right away, as the next row shows.
    QTest::newRow("user, nobody listed") << kRoleUser << -1 << true;
    QTest::newRow("user, view only") << kRoleUser << 0 << false;
    QTest::newRow("guest") << kRoleGuest << -1 << false;
  }
  void changeRightsOfTheEditor() {
    QFETCH(QString, role);
    QFETCH(int, allowEdit);
    QFETCH(bool, may);
    ScriptedPrompter prompter;
    const qint64 sale = SaleStore::CreateSale(*db, session, client, QString()).SaleId;
    db->Exec(QStringLiteral("INSERT INTO Docs (f_Sale, f_DocNumber, f_DocDate, f_TypeName) VALUES (@0, '5', "
                            "'01.03.2026', 'Счет')"),
             {sale});
    if (allowEdit >= 0)
      db->Exec(QStringLiteral("INSERT INTO ClientUsers (f_client, f_user, f_allowEdit) VALUES (@0, 2, @1)"),
               {client, allowEdit});
    session = SessionAs(2, role);
    editor = std::make_unique<TfmSaleEditor>(db.get(), session);
    int payDialogs = 0;
    // Stands in for the modal dialog, which would block the test. It counts the attempts and
    // returns 0, as a cancelled dialog does.
    editor->Pays().ExecPayDialog = [&](TfmPayEditor&) {
      ++payDialogs;
      return 0;
    };
    bool docNumberReadOnly = false, docOkEnabled = false;
    // The document dialog is shown briefly so that it sets up its controls, then its state is
    // noted and it is turned down. Both flags start as false and stay so if the dialog is never
    // opened.
    editor->Docs().ExecDocDialog = [&](TfmDocEditor& d) {
      d.show();
      docNumberReadOnly = d._number->isReadOnly();
      docOkEnabled = d.btnOk->isEnabled();
      d.hide();
      return int(QDialog::Rejected);
    };
    open(int(sale));
    // All these commands hang on the same right, so they are checked in one loop; the message
    // names the control that disagrees.
    for (QWidget* w : std::initializer_list<QWidget*>{Control<QPushButton>(*editor, "btnOk"), Control<QGroupBox>(*editor, "rgCloseState1"), Control<QToolButton>(*editor, "btnPayAdd"),
                                                      Control<QToolButton>(*editor, "btnPayEdit"), Control<QToolButton>(*editor, "btnPayDelete"), Control<QToolButton>(*editor, "btnDocAdd"), Control<QToolButton>(*editor, "btnDocDelete"),
                                                      Control<QToolButton>(*editor, "btnProdAdd"), Control<QToolButton>(*editor, "btnFileAdd"), Control<QToolButton>(*editor, "relAddButton"),
                                                      Control<QToolButton>(*editor, "RzToolButton17")})
      QVERIFY2(w->isEnabled() == may, qPrintable(w->objectName()));
    // Fields are made read-only and not disabled, so their text can still be selected and copied.
    QCOMPARE(Control<QPlainTextEdit>(*editor, "mmNote")->isReadOnly(), !may);
    QCOMPARE(Control<QDoubleSpinBox>(*editor, "textSumm")->isReadOnly(), !may);
    QVERIFY(Control<QPushButton>(*editor, "btnExit")->isEnabled());  // viewing and leaving stay
    // The list needs its one document, or the edit command below would have nothing to open and
    // the flags would say nothing.
    QVERIFY(editor->Docs().Documents()->RecordCount() == 1);
    editor->Docs().btnDocEdit_Click();  // a guest's is disabled by his role and opens nothing
    // True only for the user who may view: the dialog opened with the number locked. For the guest
    // it is false because the dialog was never opened, not because the number could be edited.
    QCOMPARE(docNumberReadOnly, !may && role != kRoleGuest);
    QCOMPARE(docOkEnabled, may);
    if (may) {
      QVERIFY(prompter.shown.isEmpty());
      return;
    }
    Control<QPlainTextEdit>(*editor, "mmNote")->setPlainText(QStringLiteral("чужая правка"));
    editor->btnOkClick();
    editor->Pays().btnPayAddClick();
    editor->Docs().btnDocDelete_Click();
    QCOMPARE(payDialogs, 0);
    // One refusal for each of the three commands called above. The payment dialog was not even
    // opened, so the right is checked before it.
    QCOMPARE(prompter.shown.size(), 3);
    for (const auto& shown : prompter.shown) QCOMPARE(shown.text, QStringLiteral("Недостаточно прав для изменения данных."));
    QVERIFY(editor->isVisible());
    editor->close();  // nothing to save: no question
    QVERIFY(!editor->isVisible());
    QCOMPARE(prompter.shown.size(), 3);
    QVERIFY(column(sale, QStringLiteral("f_Note")).toString().isEmpty());
    QCOMPARE(db->Scalar(QStringLiteral("SELECT count(*) FROM Docs")).toInt(), 1);
    // Only the row "user, view only" goes on from here; it alone has an entry in ClientUsers that
    // can be raised to 1.
    if (role != kRoleUser) return;
    // The same editor on a sale he may change gives the commands back.
    db->Exec(QStringLiteral("UPDATE ClientUsers SET f_allowEdit = 1"));
    // The right is read at each opening and not once in the constructor, so the same editor must
    // also release what it had locked.
    open(int(sale));
    QVERIFY(Control<QPushButton>(*editor, "btnOk")->isEnabled());
    QVERIFY(Control<QToolButton>(*editor, "btnPayAdd")->isEnabled());
    QVERIFY(Control<QToolButton>(*editor, "btnPayEdit")->isEnabled());
    QVERIFY(!Control<QPlainTextEdit>(*editor, "mmNote")->isReadOnly());
    QVERIFY(!Control<QDoubleSpinBox>(*editor, "textSumm")->isReadOnly());
  }

  void earlierOpenSaleOffered() {
    ScriptedPrompter prompter;
    TSaleInteresForm form(db.get());
    // No click is queued for this call. If the form were shown with an empty list, it would wait
    // for ever.
    QVERIFY(!form.ChooseSale(client, 5, QDate(2026, 2, 2)));  // no sales: nothing shown
    const qint64 a = SaleStore::CreateSale(*db, session, client, QString()).SaleId;
    const qint64 b = SaleStore::CreateSale(*db, session, client, QString()).SaleId;
    // ChooseSale blocks while its form is open, so the click is queued first and runs in the
    // form's own event loop.
    QTimer::singleShot(0, &form, [&form] { form.btnSkip->click(); });
    QVERIFY(!form.ChooseSale(client, 5, QDate(2026, 2, 2)));
    QCOMPARE(form.tv->rowCount(), 2);
    QTimer::singleShot(0, &form, [&form] {
      form.tv->selectRow(1);
      form.btnContinue->click();
    });
    QVERIFY(form.ChooseSale(client, 5, QDate(2026, 2, 2)));
    // The second row is the sale created second. The choice comes back in Tag, and the sale gets
    // the relation and date passed in, while the other sale is left alone.
    QCOMPARE(qint64(form.Tag), b);
    QCOMPARE(column(b, QStringLiteral("f_rel")).toInt(), 5);
    QVERIFY(column(b, QStringLiteral("f_Date")).toString().startsWith(QStringLiteral("2026-02-02")));
    QVERIFY(column(a, QStringLiteral("f_rel")).isNull());
  }
  // The texts live in the reference schema file, from which the upgrade copies them.
  void quickHelpOfTheEditorAndItsPages() {
    // The reference schema lies next to the test's database, under the same name with ".scheme"
    // added.
    TConnection scheme(tree->DatabasePath() + QStringLiteral(".scheme"));
    scheme.Open();
    for (int topic : {96473, 20738, 20339, 20340, 20341, 20342})
      QVERIFY2(!scheme.Scalar(QStringLiteral("SELECT f_note FROM Help WHERE f_id2 = @0"), {topic}).toString().isEmpty(),
               qPrintable(QString::number(topic)));
  }

  // Moving over a control shows its topic once; controls of one topic share it.
  void hoverTopics() {
    TSession s = Tests::Session();
    s.ShowHelp = true;
    // The copy is changed and written back before the help form is made, since that form is given
    // the program-wide session.
    Tests::Session() = s;
    THelpForm help(db.get(), Tests::Session());
    help.ShowQuickHelp(1);  // the introduction ends with the first topic
    // The quick help comes through the main window's services.
    TTestWindowHost host;
    host.QuickHelp = [&help](int topic) { help.ShowNewTopic(topic); };
    editor->Host = &host;
    open(0);
    // sendEvent delivers the event at once, so the topic can be read in the next line. A missing
    // control gives -1 and fails the comparison instead of crashing.
    const auto hover = [&](const char* name) {
      QWidget* w = editor->findChild<QWidget*>(QString::fromLatin1(name));
      if (!w) return -1;
      QEvent move(QEvent::Enter);
      QCoreApplication::sendEvent(w, &move);
      return help.CurrentHelpTopic();
    };
    QCOMPARE(hover("textNumber"), 21340);
    // Marks the text on screen. If moving to the label of the same topic read the help again, this
    // mark would be overwritten.
    help.Note->setPlainText(QStringLiteral("не перечитано"));
    QCOMPARE(hover("cxLabel1"), 21340);
    QCOMPARE(help.Note->toPlainText(), QStringLiteral("не перечитано"));
    QCOMPARE(hover("cbDate"), 21341);
    QCOMPARE(hover("commentStatus"), 21339);
    QCOMPARE(hover("cxLabel7"), 21337);
    QCOMPARE(hover("rgCloseState1"), 71554);
    QCOMPARE(hover("otherGridDBTableView"), 71557);
    QCOMPARE(hover("cxGridDBTableView5"), 71568);
    QCOMPARE(hover("RzLabel7"), 71568);
    QCOMPARE(hover("cxGridDBTableView4"), 71567);
    QCOMPARE(hover("cxLabel_Dolg"), 97201);
    // Every topic the editor names has its text in the reference schema.
    TConnection scheme(tree->DatabasePath() + QStringLiteral(".scheme"));
    scheme.Open();
    for (const THoverTopic& t : HoverHelp::SaleEditorTopics())
      QVERIFY2(!scheme.Scalar(QStringLiteral("SELECT f_note FROM Help WHERE f_id2 = @0"), {t.Topic}).toString().isEmpty(),
               t.Control);
    // The host and the help form are locals and die at the end of this test, but the editor lives
    // until cleanup; it must not keep a pointer to them.
    editor->Host = nullptr;
  }

  // The extra-parameter commands and the template button at each opening.
  void openingRights_data() {
    QTest::addColumn<QString>("role");
    QTest::addColumn<bool>("mayChangeLists");
    QTest::addColumn<bool>("canDopSale");  // the prohibition flag
    QTest::addColumn<bool>("mayDeleteTemplates");
    QTest::addColumn<bool>("params");      // the three extra-parameter commands enabled
    QTest::addColumn<bool>("templates");   // RzToolButton10 enabled
    // In these rows the parameter commands need an administrator or the list right, and canDopSale
    // set to true takes them from either. The template button needs an administrator or the right
    // to delete templates and ignores that flag.
    QTest::newRow("administrator") << kRoleAdmin << false << false << false << true << true;
    QTest::newRow("administrator, prohibited") << kRoleAdmin << false << true << false << false << true;
    QTest::newRow("user with the list right") << kRoleUser << true << false << true << true << true;
    QTest::newRow("user without the list right") << kRoleUser << false << false << false << false << false;
    QTest::newRow("user, prohibited") << kRoleUser << true << true << true << false << true;
  }
  void openingRights() {
    QFETCH(QString, role);
    QFETCH(bool, mayChangeLists);
    QFETCH(bool, canDopSale);
    QFETCH(bool, mayDeleteTemplates);
    // The editor from init is used on purpose: it was built before these rights were set and must
    // take them from the session when it opens.
    session = SessionAs(1, role, {}, mayChangeLists);
    session.CanDopSale = canDopSale;
    session.MayDeleteTemplates = mayDeleteTemplates;
    // The extra-parameter commands, and the button the document page puts on the window.
    const QList<QToolButton*> params = {Control<QToolButton>(*editor, "btnAddOtherType"), Control<QToolButton>(*editor, "btnDeleteOtherType"), Control<QToolButton>(*editor, "editOtherBtn")};
    QToolButton* templates = Control<QToolButton>(*editor, "RzToolButton10");
    QCOMPARE(templates->objectName(), QStringLiteral("RzToolButton10"));
    open(0);
    for (QToolButton* b : params) QTEST(b->isEnabled(), "params");
    QTEST(templates->isEnabled(), "templates");
    // A second opening keeps what the role's rows took away.
    editor->btnExitClick();
    // Tag now holds the id of the sale just made, so this opening is of an existing sale and takes
    // the other path.
    open(editor->Tag);
    for (QToolButton* b : params) QTEST(b->isEnabled(), "params");
  }

  void currencyListFilledForTheKeyboard() {
    db->Exec(QStringLiteral("INSERT INTO CollectionValue (f_Collection, f_Value) VALUES (16, 'Рубль'), (16, 'Евро')"));
    open(0);
    // The list is empty after opening and is filled only when it is about to drop down, which F4
    // must cause just as the mouse does.
    QCOMPARE(Control<QComboBox>(*editor, "cbCurrency")->count(), 0);
    Control<QComboBox>(*editor, "cbCurrency")->setFocus();
    QTest::keyClick(Control<QComboBox>(*editor, "cbCurrency"), Qt::Key_F4);
    QCOMPARE(Control<QComboBox>(*editor, "cbCurrency")->count(), 2);
    Control<QComboBox>(*editor, "cbCurrency")->hidePopup();
    // A combo box that gets its first entries selects the first one by itself. The sale has no
    // currency, so filling the list must not choose one for it.
    QCOMPARE(Control<QComboBox>(*editor, "cbCurrency")->currentText(), QString());
  }
};

ORVANTA_TEST_MAIN(TestSaleEditor);

}  // namespace tst_saleeditor
#include "tst_saleeditor.moc"
