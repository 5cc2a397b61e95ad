// The page "Продажи/Документы" of the main window (registers, side card,
// following the client, deletes and their refusals, the sale editor's
// commands, exports and printing, the monthly copy), the products tool bar
// and the template menu, on the offscreen platform against a real database
// with the scripted prompter.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPageSize>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QUrl>
#include <QtTest>
#include <memory>

#include "FileOpener.h"
#include "ScriptedPrompter.h"
#include "Seams.h"
#include "TConnection.h"
#include "TDataSet.h"
#include "TDateEdit.h"
#include "TGrid.h"
#include "TMainClientsPage.h"
#include "TMainForm.h"
#include "MainFormControls.h"
#include "TMainSalesPage.h"
#include "TMainProductsPage.h"
#include "TSession.h"
#include "TestSession.h"
#include "TestTree.h"
#include "TclientListForm.h"
#include "TfmFastClientList.h"
#include "TfmProductTreeForm.h"
#include "TfmSaleEditor.h"
#include "TfrmProviders.h"
#include "TestRegistry.h"

namespace tst_salespage {

namespace {
// A control of the main window's sales page, found by its name.
template <typename T>
T* salesControl(TMainForm& f, const char* name) {
  // Looks below the sales tab alone, so a control of the same name on another page is not picked
  // up. A miss ends the program, and callers need no null check.
  T* c = f.DocsTabSheet->findChild<T*>(QString::fromLatin1(name));
  if (!c) qFatal("no control %s on the sales page", name);
  return c;
}
}  // namespace


// Each test gets its own directory tree, database, prompter and sale editor, built in init() and
// released in cleanup(). Tests therefore change rows, roles and session settings freely without
// affecting one another.
class TestSalesPage : public QObject {
  Q_OBJECT
  std::unique_ptr<TestTree> m_tree;
  // The editor and the main window work on this connection through plain pointers, so it has to
  // outlive both.
  std::unique_ptr<TConnection> m_db;
  std::unique_ptr<ScriptedPrompter> m_prompter;
  // One editor shared by the window under test and the checks, which read its Tag and ClientId
  // after a command.
  std::unique_ptr<TfmSaleEditor> m_editor;
  int m_admin = 0, m_user = 0;
  // Ids of the sales added in init(): s1 and s3 belong to client 101, s2 to client 102.
  qint64 s1 = 0, s2 = 0, s3 = 0;

  TConnection& db() { return *m_db; }
  // The values bind to @0, @1 and so on by position. An empty result converts to 0.
  int count(const QString& sql, const QVariantList& v = {}) { return db().Scalar(sql, v).toInt(); }
  // Sales made here differ in client, date, state and total; the number, debt and payment are the
  // same for all. The total is passed as text and goes into f_SummToGrid, while f_Summ is left
  // unset. The new id must be read before another insert on this connection.
  qint64 addSale(qint64 client, const QString& date, int state, const QString& total) {
    db().Exec(QStringLiteral("INSERT INTO Sales (f_Client, f_Number, f_Date, f_CloseState, f_SummToGrid, f_dept, f_payment, f_user) "
                             "VALUES (@0, 1, @1, @2, @3, 1, 0, @4)"),
              {client, date, state, total, m_admin});
    return db().LastInsertId();
  }
  // The date is written as dd.MM.yyyy text, unlike the sale's date, and the type "Счет" later
  // appears in the question asked before a delete.
  qint64 addDoc(qint64 sale, const QString& number, const QString& date) {
    db().Exec(QStringLiteral("INSERT INTO Docs (f_Sale, f_DocNumber, f_DocDate, f_TypeName) VALUES (@0, @1, @2, 'Счет')"),
              {sale, number, date});
    return db().LastInsertId();
  }
  // Builds the main window on the test's database. The editor call is replaced by a rejection, so
  // a command that opens the editor cannot block a test that has not set its own handler.
  std::unique_ptr<TMainForm> window() {
    auto f = MainFormOn(Tests::Session(), m_tree->Bin(), m_db.get());
    f->SalesPage()->ExecSaleEditor = [](QDialog&) { return int(QDialog::Rejected); };
    // The window borrows the editor and the fixture keeps ownership. A test's window is a local,
    // so it is destroyed before cleanup() releases the editor.
    f->fmSaleEditor = m_editor.get();
    return f;
  }
  // Leaves the page and comes back, because setting a tab that is already current raises no change
  // and the registers would not be loaded again.
  static void showSales(TMainForm& f) {
    f.pageControl->setCurrentWidget(f.clientTabSheet);
    f.pageControl->setCurrentWidget(f.DocsTabSheet);
  }
  // The products page's own tool bar (the catalogue inside has a search box of its own).
  static QWidget* productsBar(TMainForm& f) { return f.skladTabSheet->findChild<QWidget*>(QStringLiteral("panelFindNOther")); }
  // Returns false when the sale is not in the register, for example when a filter hides it, so
  // callers wrap it in QVERIFY.
  static bool selectSale(TMainForm& f, qint64 id) { return salesControl<TGrid>(f, "DocGrid2DBTableView1")->LocateKey(id); }

private slots:
  // Builds the data the tests count on: two clients, three sales and two documents. The order
  // matters, since later rows need the ids of the users, the folder and the sales added before
  // them.
  void init() {
    m_tree = std::make_unique<TestTree>();
    m_db = m_tree->Connect();
    m_prompter = std::make_unique<ScriptedPrompter>();
    // Fixes the clock at 15 June 2026, so that results tied to the current month do not depend on
    // the day of the run.
    Seams::SetNow([] { return QDateTime(QDate(2026, 6, 15), QTime(10, 0)); });
    m_admin = db().Scalar(QStringLiteral("SELECT f_Id FROM Users WHERE f_Login = 'admin'")).toInt();
    db().Exec(QStringLiteral("INSERT INTO Users (f_Login, f_Access) VALUES ('ivanov', 'пользователь')"));
    m_user = int(db().LastInsertId());
    db().Exec(QStringLiteral("INSERT INTO Folders (f_name, f_parent, f_clientCount) VALUES ('Партнёры', 0, 0)"));
    const qint64 folder = db().LastInsertId();
    // Client 101 lies in the new folder and client 102 in none, which lets a test check that
    // following a client also opens the folder.
    db().Exec(QStringLiteral("INSERT INTO Clients (f_InternalId, f_Name, f_folder, f_Phone) VALUES (101, 'ООО Ромашка', @0, '111'), "
                             "(102, 'ООО Лютик', 0, '222')"),
              {folder});
    // Once a client has rows in this table, users who are not listed no longer see it. Client 102
    // is therefore hidden from ivanov, while 101, with no rows, is open to him.
    db().Exec(QStringLiteral("INSERT INTO ClientUsers (f_client, f_user, f_allowEdit) VALUES (102, @0, 1)"), {m_admin});
    // The totals add up to 600.50 for all three sales and to 400.50 for client 101 alone; several
    // checks below rest on these two sums.
    s1 = addSale(101, QStringLiteral("2026-03-10 00:00:00"), 2, QStringLiteral("100.50"));
    s2 = addSale(102, QStringLiteral("2026-04-10 00:00:00"), 1, QStringLiteral("200"));
    s3 = addSale(101, QStringLiteral("2026-05-10 00:00:00"), 0, QStringLiteral("300"));
    db().Exec(QStringLiteral("INSERT INTO SaleProducts (f_Sale, f_name, f_price, f_size, f_TotalSumm) VALUES (@0, 'Услуга', 10, 2, 20)"),
              {s1});
    addDoc(s1, QStringLiteral("5"), QStringLiteral("11.03.2026"));
    addDoc(s2, QStringLiteral("6"), QStringLiteral("12.04.2026"));
    m_editor = std::make_unique<TfmSaleEditor>(m_db.get(), Tests::Session());
    // The login comes last because it needs the admin's id read from the new database.
    LogInAs(m_admin, kRoleAdmin, QStringLiteral("admin"));
  }
  // Qt Test runs this after a failed test too. The opener, the clock and the session are shared by
  // the whole process and go back to their defaults first; then the objects are released with the
  // editor before the connection it uses, and the connection before the tree.
  void cleanup() {
    FileOpener::SetOpener({});
    Seams::SetNow({});
    Tests::Session().Clear();
    m_editor.reset();
    m_prompter.reset();
    m_db.reset();
    m_tree.reset();
  }

  // Checks the two registers and their sums under a state filter, a start date and a restricted
  // user. Each filter is cleared before the next is set, so the counts do not mix.
  void registersAndSums() {
    auto f = window();
    showSales(*f);
    QCOMPARE(f->SalesPage()->Sales()->RecordCount(), 3);
    // The third sale has no document, hence two documents for three sales.
    QCOMPARE(f->SalesPage()->Documents()->RecordCount(), 2);
    // Newest document first.
    QCOMPARE(f->SalesPage()->Documents()->ValueAt(0, f->SalesPage()->Documents()->FieldIndex(QStringLiteral("f_DocNumber"))).toString(),
             QStringLiteral("6"));
    // The heading of the sum column carries the total without a trailing zero, 600.5, while the
    // status text has two decimals, 600.50.
    QCOMPARE(salesControl<TGrid>(*f, "DocGrid2DBTableView1")->Model()->headerData(salesControl<TGrid>(*f, "DocGrid2DBTableView1")->Model()->FieldColumn(QStringLiteral("f_SummToGrid_cur")),
                                              Qt::Horizontal)
                 .toString(),
             QStringLiteral("Сумма продажи: 600.5"));
    QCOMPARE(f->textSize->text(), QStringLiteral("Количество продаж: 3 на сумму: 600.50"));
    QCOMPARE(salesControl<QToolButton>(*f, "btnDocCreate")->text(), QStringLiteral("Новая продажа"));
    salesControl<QTabWidget>(*f, "pageControlSalesDocs")->setCurrentWidget(salesControl<QWidget>(*f, "tabDocs"));
    // The same button creates a sale or a document, depending on the open register, and its
    // caption says which.
    QCOMPARE(salesControl<QToolButton>(*f, "btnDocCreate")->text(), QStringLiteral("Новый документ"));
    salesControl<QTabWidget>(*f, "pageControlSalesDocs")->setCurrentWidget(salesControl<QWidget>(*f, "tabSales"));

    // A state and a period narrow the sales; the documents keep their period only.
    salesControl<QComboBox>(*f, "cmbState")->setCurrentIndex(1);
    f->SalesPage()->cmbStateChange();
    QCOMPARE(f->SalesPage()->Sales()->RecordCount(), 1);
    QCOMPARE(f->SalesPage()->Documents()->RecordCount(), 2);
    QCOMPARE(f->SalesPage()->StateIndex(), 1);
    salesControl<QComboBox>(*f, "cmbState")->setCurrentIndex(0);
    f->SalesPage()->cmbStateChange();
    // From 1 April on, the sales of 10 April and 10 May remain, and of the documents the one of 12
    // April. Setting the date reloads both registers without a further call.
    salesControl<TDateEdit>(*f, "DocDateA")->setValue(QDate(2026, 4, 1));
    QCOMPARE(f->SalesPage()->Sales()->RecordCount(), 2);
    QCOMPARE(f->SalesPage()->Documents()->RecordCount(), 1);
    salesControl<TDateEdit>(*f, "DocDateA")->clearValue();

    // A restricted user: neither rows nor sums of the hidden client.
    LogInAs(m_user, kRoleUser, QStringLiteral("ivanov"));
    // A login does not reload the page by itself, so the rows are read again for the new user.
    f->SalesPage()->LoadSalesDocs();
    QCOMPARE(f->SalesPage()->Sales()->RecordCount(), 2);
    // Without the 200 of client 102 the sum is 100.50 + 300 = 400.50. A total over hidden sales
    // would give away their amounts.
    QCOMPARE(f->textSize->text(), QStringLiteral("Количество продаж: 2 на сумму: 400.50"));
    // The total in the heading is worked out separately from the rows, so it needs its own check
    // for the restricted user.
    f->SalesPage()->UpdateSaleColumnSums();
    QCOMPARE(salesControl<TGrid>(*f, "DocGrid2DBTableView1")->Model()->headerData(salesControl<TGrid>(*f, "DocGrid2DBTableView1")->Model()->FieldColumn(QStringLiteral("f_SummToGrid_cur")),
                                              Qt::Horizontal)
                 .toString(),
             QStringLiteral("Сумма продажи: 400.5"));
  }

  // A sale of 24.075 (26.75 less 10 %) paid exactly on 18.12.2026: its row
  // shows the paid sum as the sale's sum, 24.08, and the last payment's date
  // in the program's date form.
  void paidHalfKopecksAndLastPaymentDate() {
    // addSale() writes the rounded 24.08; the update below then puts the exact 24.075 into the sum
    // and the payment and clears the debt.
    const qint64 s4 = addSale(102, QStringLiteral("2026-06-01 00:00:00"), 1, QStringLiteral("24.08"));
    db().Exec(QStringLiteral("UPDATE Sales SET f_Summ = 24.075, f_payment = 24.075, f_dept = 0 WHERE f_Id = @0"), {s4});
    db().Exec(QStringLiteral("INSERT INTO Pays (f_Sale, f_Date, f_Summ, f_Method, f_Note) VALUES (@0, @1, 24.075, 0, '')"),
              {s4, QDate(2026, 12, 18)});
    auto f = window();
    showSales(*f);
    TGrid* grid = salesControl<TGrid>(*f, "DocGrid2DBTableView1");
    QVERIFY(grid->LocateKey(s4));
    // The row is taken from the grid after the sale is located by key, so the check does not
    // depend on the sort order.
    const int row = grid->CurrentRow();
    // Reads the text the grid displays, not the stored value, since rounding and date form are
    // what is tested.
    auto shown = [&](const char* field) {
      return grid->Model()->Text(row, grid->Model()->FieldColumn(QString::fromLatin1(field)));
    };
    // 24.075 lies halfway between two kopecks and has no exact binary form, so plain rounding of a
    // double could give 24.07. The sum and the payment must both read 24.08, or a paid sale would
    // seem to differ from its payment.
    QCOMPARE(shown("f_SummToGrid_cur"), QStringLiteral("24.08"));
    QCOMPARE(shown("f_Payment"), QStringLiteral("24.08"));
    QCOMPARE(shown("f_PayDate"), QStringLiteral("18.12.2026"));
    QCOMPARE(shown("f_Date"), QStringLiteral("01.06.2026"));
  }

  // Checks that the search reloads on a key release, matches Cyrillic text without regard to case,
  // and covers both registers.
  void searchReloadsOnKey() {
    auto f = window();
    showSales(*f);
    salesControl<QLineEdit>(*f, "docFilter")->setFocus();
    salesControl<QLineEdit>(*f, "docFilter")->setText(QStringLiteral("лютик"));
    // setText() produces no key events, so a release is sent to start the reload. The letter
    // itself does not matter, as the filter is read from the edit.
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_K, Qt::NoModifier, QStringLiteral("k"));
    QApplication::sendEvent(salesControl<QLineEdit>(*f, "docFilter"), &release);
    QCOMPARE(f->SalesPage()->Sales()->RecordCount(), 1);
    QCOMPARE(f->SalesPage()->Documents()->RecordCount(), 1);
    // The apostrophe is not typed.
    QKeyEvent apostrophe(QEvent::KeyPress, Qt::Key_Apostrophe, Qt::NoModifier, QStringLiteral("'"));
    // The key press is swallowed before the edit inserts it, so the text stays as it was.
    QApplication::sendEvent(salesControl<QLineEdit>(*f, "docFilter"), &apostrophe);
    QCOMPARE(salesControl<QLineEdit>(*f, "docFilter")->text(), QStringLiteral("лютик"));
  }

  // Follows a click on a sale into the side card and on to the clients page, then repeats the
  // click on an empty register.
  void rowClickFillsSideCardAndFollowsClient() {
    auto f = window();
    showSales(*f);
    QVERIFY(selectSale(*f, s1));
    // The handler is called directly, after the row was made current, because it works on the
    // current row.
    f->SalesPage()->DocGrid2DBTableView1CellClick();
    QCOMPARE(f->GotoClientId, 101);
    QCOMPARE(salesControl<QLineEdit>(*f, "FullNameClient")->text(), QStringLiteral("ООО Ромашка"));
    QCOMPARE(salesControl<QLineEdit>(*f, "Telefon")->text(), QStringLiteral("111"));
    // The sum covers all sales of the client, 100.50 + 300, not just the clicked one.
    QCOMPARE(salesControl<QLineEdit>(*f, "ClientSales")->text(), QStringLiteral("400.50"));
    QCOMPARE(f->SalesPage()->SaleLines()->RecordCount(), 1);
    f->SalesPage()->bHideSaleCardClick();
    // The caption names the next action, so "Скрыть" here means that the details are now open.
    QCOMPARE(salesControl<QToolButton>(*f, "bHideSaleCard")->text(), QStringLiteral("Скрыть подробности"));
    // The clients page follows the client, into its folder.
    f->pageControl->setCurrentWidget(f->clientTabSheet);
    // Switching the tab is what applies GotoClientId; the click itself just stored it.
    QCOMPARE(f->ClientsPage()->List()->CurrentClientId(), 101);
    // An empty register: a click only resets the client to follow.
    showSales(*f);
    salesControl<QLineEdit>(*f, "docFilter")->setText(QStringLiteral("нет такого"));
    // Text set from code does not reload the register, so the load is called by hand.
    f->SalesPage()->LoadSalesDocs();
    QCOMPARE(f->SalesPage()->Sales()->RecordCount(), 0);
    // Editing needs a current sale and is off in an empty register, while creating one stays
    // possible.
    QVERIFY(!salesControl<QToolButton>(*f, "btnDocEdit")->isEnabled());
    QVERIFY(salesControl<QToolButton>(*f, "btnDocCreate")->isEnabled());
    f->SalesPage()->DocGrid2DBTableView1CellClick();
    // The 101 of the earlier click must be gone, or the clients page would jump to a client no
    // longer on the screen.
    QCOMPARE(f->GotoClientId, 0);
  }

  // Takes one document through a refusal by role, a "No" and a "Yes", and counts the rows in the
  // database after each step.
  void deleteDocumentByKeyWithRefusals() {
    auto f = window();
    showSales(*f);
    salesControl<QTabWidget>(*f, "pageControlSalesDocs")->setCurrentWidget(salesControl<QWidget>(*f, "tabDocs"));
    QVERIFY(salesControl<TGrid>(*f, "cxGridDBTableView5")->SetCurrentRow(salesControl<TGrid>(*f, "cxGridDBTableView5")->Model()->ViewRow(1)));  // No 5 of Ромашка
    // A guest is refused before any question.
    LogInAs(m_user, kRoleGuest);
    // The key goes to the main window, not to the grid: the window passes Delete on to the page
    // that is open.
    QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QApplication::sendEvent(f.get(), &del);
    QVERIFY(m_prompter->Saw(QStringLiteral("Недостаточно прав")));
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM Docs")), 2);
    // No: nothing changes.
    LogInAs(m_admin, kRoleAdmin);
    // Clearing the earlier messages makes sure that the question found below was asked by this
    // attempt.
    m_prompter->Clear();
    m_prompter->Answer(false);
    // This attempt uses the button's handler and the next one the key, so both ways to the delete
    // are covered.
    f->SalesPage()->btnDocDeleteClick();
    QCOMPARE(m_prompter->shown.last().text, QStringLiteral("Удалить документ (Счет) №5 от 11.03.2026"));
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM Docs")), 2);
    m_prompter->Answer(true);
    QKeyEvent del2(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QApplication::sendEvent(f.get(), &del2);
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM Docs WHERE f_DocNumber = '5'")), 0);
    QCOMPARE(f->SalesPage()->Documents()->RecordCount(), 1);
  }

  // The right to see a client does not include the right to change its sales.
  void deleteSaleRefusedWithoutEditRight() {
    auto f = window();
    LogInAs(m_user, kRoleUser);
    // The row with f_allowEdit = 0 makes the client visible to this user for viewing alone. It is
    // added before the page loads, so the sale can be selected.
    db().Exec(QStringLiteral("INSERT INTO ClientUsers (f_client, f_user, f_allowEdit) VALUES (101, @0, 0)"), {m_user});
    showSales(*f);
    QVERIFY(selectSale(*f, s1));
    f->SalesPage()->btnDocDeleteClick();
    QVERIFY(m_prompter->Saw(QStringLiteral("Недостаточно прав")));
    // The message alone would not prove the refusal; the sale must still be in the table.
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM Sales WHERE f_Id = @0"), {s1}), 1);
  }

  // The commands that change a sale or a document follow the role and the edit
  // right on the client of the current row, on both registers.
  void changeCommandsFollowTheEditRight_data() {
    QTest::addColumn<QString>("role");
    QTest::addColumn<int>("allowEdit");
    QTest::addColumn<bool>("mayChange");
    // Both conditions have to hold: the role must allow changes and the client must be marked for
    // editing. The guest row shows that an edit right does not outweigh the role.
    QTest::newRow("user, view only") << kRoleUser << 0 << false;
    QTest::newRow("user, edit") << kRoleUser << 1 << true;
    QTest::newRow("guest, edit") << kRoleGuest << 1 << false;
  }
  void changeCommandsFollowTheEditRight() {
    QFETCH(QString, role);
    QFETCH(int, allowEdit);
    QFETCH(bool, mayChange);
    auto f = window();
    LogInAs(m_user, role);
    // Client 101 owns both the sale and the document used here, so this one row decides on both
    // registers.
    db().Exec(QStringLiteral("INSERT INTO ClientUsers (f_client, f_user, f_allowEdit) VALUES (101, @0, @1)"),
              {m_user, allowEdit});
    showSales(*f);
    QVERIFY(selectSale(*f, s1));
    auto* remove = salesControl<QToolButton>(*f, "btnDocDelete");
    auto* create = salesControl<QToolButton>(*f, "btnDocCreate");
    QCOMPARE(remove->isEnabled(), mayChange);
    QVERIFY(salesControl<QToolButton>(*f, "btnDocEdit")->isEnabled());  // viewing stays
    QCOMPARE(create->isEnabled(), role != kRoleGuest);  // a new sale is for a client chosen then
    // The documents register: the document of that client's sale.
    salesControl<QTabWidget>(*f, "pageControlSalesDocs")->setCurrentWidget(salesControl<QWidget>(*f, "tabDocs"));
    const qint64 doc = db().Scalar(QStringLiteral("SELECT f_Id FROM Docs WHERE f_Sale = @0"), {s1}).toLongLong();
    QVERIFY(salesControl<TGrid>(*f, "cxGridDBTableView5")->LocateKey(doc));
    QCOMPARE(remove->isEnabled(), mayChange);
    // A new document belongs to the current sale, so the right on that sale's client is known at
    // once, unlike for a new sale.
    QCOMPARE(create->isEnabled(), mayChange);  // a new document of that sale

    // A new sale: its client is checked once chosen in the picker.
    salesControl<QTabWidget>(*f, "pageControlSalesDocs")->setCurrentWidget(salesControl<QWidget>(*f, "tabSales"));
    // Counts the openings of the editor. The rejection returned by the handler keeps the database
    // unchanged.
    int shown = 0;
    f->SalesPage()->ExecSaleEditor = [&](QDialog&) {
      ++shown;
      return int(QDialog::Rejected);
    };
    // Stands in for the user's choice: the page reads the client's id from Tag and the name from
    // SelectedName after an accepted dialog.
    f->SalesPage()->ExecClientPicker = [](QDialog& d) {
      auto& p = static_cast<TfmFastClientList&>(d);
      p.Tag = 101;
      p.SelectedName = QStringLiteral("ООО Ромашка");
      return int(QDialog::Accepted);
    };
    f->SalesPage()->btnDocCreate_Click();
    // For the user who may only view, the button is enabled and the picker runs, but the command
    // stops with a message before the editor. The guest never gets that far.
    QCOMPARE(shown, mayChange ? 1 : 0);
    QCOMPARE(m_prompter->Saw(QStringLiteral("Недостаточно прав для изменения данных.")), !mayChange);
  }

  // Runs edit, cancelled create and accepted create on one editor. The counter tells whether the
  // editor was opened at each step.
  void editAndCreateThroughTheEditor() {
    auto f = window();
    showSales(*f);
    QVERIFY(selectSale(*f, s3));
    int shown = 0;
    f->SalesPage()->ExecSaleEditor = [&](QDialog& d) {
      ++shown;
      auto& e = static_cast<TfmSaleEditor&>(d);
      // Tag carries the sale's id both ways. It is 0 for a new sale, so the handler inserts a row
      // and writes the new id back, as the page needs it to find that row after reloading. For an
      // existing sale it is left alone.
      if (e.Tag == 0) {  // a new sale of the picked client
        db().Exec(QStringLiteral("INSERT INTO Sales (f_Client, f_Date, f_SummToGrid) VALUES (@0, '2026-06-15 00:00:00', '5')"),
                  {e.ClientId});
        e.Tag = int(db().LastInsertId());
      }
      return int(QDialog::Accepted);
    };
    f->SalesPage()->btnDocEdit_Click();
    QCOMPARE(shown, 1);
    // The page has to fill the id, the client and the title before it opens the editor.
    QCOMPARE(m_editor->Tag, int(s3));
    QCOMPARE(m_editor->ClientId, qint64(101));
    QCOMPARE(m_editor->windowTitle(), QStringLiteral("Редактирование продажи для ООО Ромашка"));

    // A cancelled picker: nothing is opened.
    f->SalesPage()->ExecClientPicker = [](QDialog&) { return int(QDialog::Rejected); };
    f->SalesPage()->btnDocCreate_Click();
    // The count stays at 1: without a client the command ends before the editor.
    QCOMPARE(shown, 1);
    f->SalesPage()->ExecClientPicker = [](QDialog& d) {
      auto& p = static_cast<TfmFastClientList&>(d);
      p.Tag = 102;
      p.SelectedName = QStringLiteral("ООО Лютик");
      return int(QDialog::Accepted);
    };
    f->SalesPage()->btnDocCreate_Click();
    QCOMPARE(shown, 2);
    QCOMPARE(f->SalesPage()->Sales()->RecordCount(), 4);
    // After the reload the new sale is the current row, found through the id the editor left in
    // Tag.
    QCOMPARE(salesControl<TGrid>(*f, "DocGrid2DBTableView1")->CurrentKey().toInt(), m_editor->Tag);
    QCOMPARE(f->GotoClientId, 102);

    // "Новый документ" on a document whose sale is gone asks first.
    db().Exec(QStringLiteral("DELETE FROM Sales WHERE f_Id = @0"), {s2});
    f->SalesPage()->LoadSalesDocs();
    salesControl<QTabWidget>(*f, "pageControlSalesDocs")->setCurrentWidget(salesControl<QWidget>(*f, "tabDocs"));
    // Row 0 of the data is the newest document, No 6 of the deleted sale; ViewRow() turns the data
    // row into the row on the screen.
    QVERIFY(salesControl<TGrid>(*f, "cxGridDBTableView5")->SetCurrentRow(salesControl<TGrid>(*f, "cxGridDBTableView5")->Model()->ViewRow(0)));
    m_prompter->Answer(false);
    f->SalesPage()->btnDocCreate_Click();
    QVERIFY(m_prompter->Saw(QStringLiteral("Не обнаружена связанная продажа")));
    // After "No" the editor stays closed, so the count remains 2.
    QCOMPARE(shown, 2);
  }

  // Covers the export with a good path, a bad path and a cancelled dialog, and then the printing
  // of both registers.
  void exportsAndPrinting() {
    auto f = window();
    showSales(*f);
    QList<QUrl> opened;
    // Records the address and reports success, so that no outside program is started.
    FileOpener::SetOpener([&](const QUrl& u) {
      opened << u;
      return true;
    });
    const QString path = m_tree->Root() + QStringLiteral("/sales");
    m_prompter->Answer(path);
    f->SalesPage()->BtnMonthViewClick();
    // The name was given without an extension, and the export adds ".xlsx" itself.
    QVERIFY(QFile::exists(path + QStringLiteral(".xlsx")));
    QCOMPARE(opened.size(), 1);
    QCOMPARE(opened.first().toLocalFile(), path + QStringLiteral(".xlsx"));
    // A failure says only "Неизвестная ошибка".
    m_prompter->Answer(m_tree->Root() + QStringLiteral("/no/such/folder/x.xlsx"));
    f->SalesPage()->BtnMonthViewClick();
    QCOMPARE(m_prompter->shown.last().text, QStringLiteral("Неизвестная ошибка"));
    // Cancelled: nothing written.
    f->SalesPage()->BtnMonthViewClick();
    QCOMPARE(opened.size(), 1);

    TGrid* printed = nullptr;
    // Starts with a value that differs from both sizes checked below, so a preview that was not
    // called would be noticed.
    int size = -2;
    f->SalesPage()->PreviewRegister = [&](TGrid* g, int s) {
      printed = g;
      size = s;
    };
    f->SalesPage()->BtnDocPrintClick();
    // Sales are printed from a separate grid with eight visible columns, not from the one on the
    // screen. Documents are printed from their own register grid.
    QCOMPARE(printed, salesControl<TGrid>(*f, "DocGridDBTableView1"));
    QCOMPARE(size, int(QPageSize::A4));
    QCOMPARE(salesControl<TGrid>(*f, "DocGridDBTableView1")->VisibleFields().size(), 8);
    salesControl<QTabWidget>(*f, "pageControlSalesDocs")->setCurrentWidget(salesControl<QWidget>(*f, "tabDocs"));
    f->SalesPage()->BtnDocPrintClick();
    QCOMPARE(printed, salesControl<TGrid>(*f, "cxGridDBTableView5"));
    QCOMPARE(size, int(QPageSize::Letter));
  }

  // Marks s1 as a pattern sale, makes the monthly copy from it and checks the two filters that
  // show patterns and copies.
  void monthlyCopyFromThePage() {
    // The setting is read when the page is shown, so it has to be on before showSales().
    Tests::Session().AutoCreateDocs = true;
    db().Exec(QStringLiteral("UPDATE Sales SET f_docmatr = 1 WHERE f_Id = @0"), {s1});
    auto f = window();
    showSales(*f);
    QVERIFY(!salesControl<QToolButton>(*f, "AvtoDoc")->isHidden());
    salesControl<QToolButton>(*f, "AvtoDoc")->click();
    // The copy keeps the id of its pattern in f_docmatr_father, which links it to s1.
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM Sales WHERE f_avtodoc = 1 AND f_docmatr_father = @0"), {s1}), 1);
    // The copy brings a document of its own: two before, three now.
    QCOMPARE(f->SalesPage()->Documents()->RecordCount(), 3);
    salesControl<QToolButton>(*f, "AvtoDoc")->click();  // twice in a month: no second copy
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM Sales WHERE f_avtodoc = 1")), 1);
    salesControl<QCheckBox>(*f, "DocMatrcom")->click();
    QVERIFY(salesControl<QCheckBox>(*f, "DocMatrcom")->isChecked());
    // Of the four sales, s1 alone is marked as a pattern.
    QCOMPARE(f->SalesPage()->Sales()->RecordCount(), 1);
    salesControl<QCheckBox>(*f, "avtodoccom")->click();
    // The two filters exclude each other, so ticking one clears the other. With both on, no sale
    // here would remain.
    QVERIFY(!salesControl<QCheckBox>(*f, "DocMatrcom")->isChecked());
    QCOMPARE(f->SalesPage()->Sales()->RecordCount(), 1);
    QVERIFY(f->SalesPage()->Sales()->Value(QStringLiteral("f_avtodoc")).toBool());
    // Without the setting the command is not offered.
    Tests::Session().AutoCreateDocs = false;
    showSales(*f);
    // Showing the page again is enough to apply the changed setting; the window is not rebuilt.
    QVERIFY(salesControl<QToolButton>(*f, "AvtoDoc")->isHidden());
  }

  // One tool bar serves both the catalogue and the providers, so the test checks that search text
  // and buttons act on the open sub-page.
  void productsToolBar() {
    db().Exec(QStringLiteral("INSERT INTO Products (f_Name, f_Group) VALUES ('Болт', 0), ('Гайка', 0)"));
    db().Exec(QStringLiteral("INSERT INTO Providers (f_FullName, f_ShortName) VALUES ('Поставщик Альфа', 'Альфа'), ('Бета', 'Бета')"));
    auto f = window();
    f->ProductsPage()->LoadProductPage();
    f->pageControl->setCurrentWidget(f->skladTabSheet);
    QVERIFY(!f->ProductsPage()->ProvidersMode());
    // Here changing the text is enough to filter, without the key release that the sales search
    // needs.
    productsBar(*f)->findChild<QLineEdit*>(QStringLiteral("txtFinder"))->setText(QStringLiteral("болт"));
    QCOMPARE(f->ProductsPage()->ProductTree()->productQuery->RecordCount(), 1);
    f->ProductsPage()->SubPages()->setCurrentIndex(1);
    QVERIFY(f->ProductsPage()->ProvidersMode());
    QVERIFY(productsBar(*f)->findChild<QToolButton*>(QStringLiteral("btnProdOper"))->isHidden());
    productsBar(*f)->findChild<QLineEdit*>(QStringLiteral("txtFinder"))->setText(QStringLiteral("альфа"));
    // The text is handed on to the providers' own search box, since they are the open sub-page.
    QCOMPARE(f->ProductsPage()->Providers()->finderProv->text(), QStringLiteral("альфа"));
    QCOMPARE(f->ProductsPage()->ProductTree()->productQuery->RecordCount(), 1);  // the catalogue's search untouched
    f->ProductsPage()->SubPages()->setCurrentIndex(0);
    QVERIFY(!productsBar(*f)->findChild<QToolButton*>(QStringLiteral("btnProdOper"))->isHidden());
    f->ProductsPage()->btnProdOperClick();
    QCOMPARE(productsBar(*f)->findChild<QToolButton*>(QStringLiteral("btnProdOper"))->text(), QStringLiteral("Скрыть операции по товару(услуге)"));
    f->ProductsPage()->btnProdOperClick();
    // A second click restores the first caption, so the button works as a switch.
    QCOMPARE(productsBar(*f)->findChild<QToolButton*>(QStringLiteral("btnProdOper"))->text(), QStringLiteral("Операции по товару(услуге)"));
    // A cancelled save dialog writes nothing.
    f->ProductsPage()->btnToExcelClick();
    // The last prompt was the save dialog. With no answer queued it counts as cancelled.
    QCOMPARE(m_prompter->shown.last().kind, QStringLiteral("save"));
    const QString path = m_tree->Root() + QStringLiteral("/prods.xlsx");
    m_prompter->Answer(path);
    f->ProductsPage()->btnToExcelClick();
    QVERIFY(QFile::exists(path));
    // A guest's Delete key deletes no product.
    LogInAs(m_user, kRoleGuest);
    QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QApplication::sendEvent(f.get(), &del);
    // The window hands the Delete key to the open page here too, and the role has to stop it
    // before a row is lost.
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM Products")), 2);
  }

  // Checks the template menu in two modes: in mode 2 a chosen entry is deleted, in mode 1 it is
  // opened for design.
  void templateMenu() {
    // The new database already has templates, and they would shift the positions used below.
    db().Exec(QStringLiteral("DELETE FROM DocForms"));
    // The rows cover a system template, two templates sharing index 8, and one without a name.
    db().Exec(QStringLiteral("INSERT INTO DocForms (DocFormIndex, DocFormName, DocFormSys) VALUES (7, 'Счёт', 1), "
                             "(8, 'Договор', 0), (8, 'Договор 2', 0), (9, NULL, 0)"));
    auto f = window();
    f->TemplateMenuMode = 2;
    // The menu is filled for the mode set at that moment, so the mode has to be assigned before
    // loading.
    f->LoadTemplateMenu();
    QStringList captions;
    for (QAction* a : f->tempEditMenu->actions()) captions << a->text();
    // A missing name is shown as "0", so the entry can still be seen and chosen.
    QCOMPARE(captions, (QStringList{"Счёт", "Договор", "Договор 2", "0"}));
    QVERIFY(f->RzToolButton15->isHidden() && f->RzToolButton16->isHidden());
    // Without the right nothing is deleted; a system template neither.
    LogInAs(m_user, kRoleUser);
    f->tempEditMenu->actions().at(1)->trigger();
    QVERIFY(m_prompter->Saw(QStringLiteral("Недостаточно прав")));
    // The right is held in the session and is checked when an entry is chosen, so the menu need
    // not be loaded again.
    Tests::Session().MayDeleteTemplates = true;
    // The right to delete does not extend to system templates, and these are refused before any
    // question is asked.
    f->tempEditMenu->actions().at(0)->trigger();
    QVERIFY(m_prompter->Saw(QStringLiteral("Данный шаблон является системным и его нельзя удалить!")));
    m_prompter->Answer(true);
    // The delete goes by index, not by name: "Договор 2" was chosen, and of the two rows with
    // index 8 the earlier "Договор" is removed.
    f->tempEditMenu->actions().at(2)->trigger();  // index 8: the first row goes
    QCOMPARE(m_prompter->shown.last().text, QStringLiteral("Удалить выбранный шаблон?"));
    QCOMPARE(db().Scalar(QStringLiteral("SELECT group_concat(DocFormName) FROM DocForms WHERE DocFormIndex = 8")).toString(),
             QStringLiteral("Договор 2"));
    // The menu is filled again after a delete, from four entries to three.
    QCOMPARE(f->tempEditMenu->actions().size(), 3);
    // Designing a system template is refused.
    f->TemplateMenuMode = 1;
    f->LoadTemplateMenu();
    f->tempEditMenu->actions().at(0)->trigger();
    QVERIFY(m_prompter->Saw(QStringLiteral("Данный шаблон является системным и его нельзя изменить!")));
    // The client list's menu prints the client's card.
    bool found = false;
    // Goes through all entries and remembers a match, so the position of the command in the menu
    // does not matter.
    for (QAction* a : MainControl<QMenu>(*f, "ClientFormPopupMenu")->actions()) found |= a->text() == QStringLiteral("Печать карточки и конверта");
    QVERIFY(found);
  }
};

ORVANTA_TEST_MAIN(TestSalesPage);

}  // namespace tst_salespage
#include "tst_salespage.moc"
