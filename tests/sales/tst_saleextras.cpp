// Expenses and persons of a sale in the sale editor, and the stage dialog,
// through the offscreen platform against a real database.
#include <QAction>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QtTest>
#include <memory>

#include "SaleExtras.h"
#include "SaleStore.h"
#include "ScriptedPrompter.h"
#include "Seams.h"
#include "TConnection.h"
#include "TDateEdit.h"
#include "TGrid.h"
#include "TPropertyGrid.h"
#include "TSession.h"
#include "TestSession.h"
#include "TestTree.h"
#include "TestWindowHost.h"
#include "TcontactEditorForm.h"
#include "TfmSaleEditor.h"
#include "TSaleExpensesPage.h"
#include "TSalePersonsPage.h"
#include "WindowControls.h"
#include "TfmStageEditor.h"
#include "TestRegistry.h"

namespace tst_saleextras {

// Tests the expense and person pages inside the sale editor, and the stage dialog on its own, by
// comparing grids, captions and messages with the stored rows. init makes a new database, a
// client, one sale and an editor on the session member; open() writes the sale's total and shows
// the editor on that sale. The tests then work through toolbar buttons, menus or handlers and read
// the tables with count() and the history with lines(). Assigning another role to session takes
// effect in the existing editor, so sales and links can be prepared as administrator first.
class TestSaleExtras : public QObject {
  Q_OBJECT
  std::unique_ptr<TestTree> tree;
  std::unique_ptr<TConnection> db;
  std::unique_ptr<TfmSaleEditor> editor;
  TSession session;  // the editor's user
  const qint64 client = 7001;
  // Set anew by init for each test. As the client's first sale it has the number 1, which the
  // expected history lines quote.
  qint64 sale = 0;

  int count(const QString& sql) { return db->Scalar(sql).toInt(); }
  // Returns the history texts of one kind, oldest first, so last() is the line written most
  // recently.
  QStringList lines(const QString& kind) {
    QStringList out;
    TDataSet q(db.get());
    q.SQL = QStringLiteral("SELECT f_Text FROM HistoryJournal WHERE f_type = @0 ORDER BY f_id");
    q.Params = {kind};
    q.Open();
    for (q.First(); !q.Eof(); q.Next()) out << q.Value(0).toString();
    return out;
  }
  void open(double total) {
    // The total goes straight into the row before the window is shown, because the editor reads it
    // from there when it opens.
    db->Exec(QStringLiteral("UPDATE Sales SET f_Summ = @0 WHERE f_Id = @1"), {total, sale});
    editor->Tag = int(sale);
    editor->ClientId = client;
    editor->show();
  }
  // Only fills the two rows of the property grid. Nothing is stored until one of the toolbar
  // buttons is clicked.
  void typeExpense(const QString& type, double summ) {
    Control<TPropertyGrid>(*editor, "expenseVerticalGrid")->Row(QStringLiteral("expenseType"))->SetValue(type);
    Control<TPropertyGrid>(*editor, "expenseVerticalGrid")->Row(QStringLiteral("expenseSumm"))->SetValue(summ);
  }
  qint64 contact(const QString& name, qint64 owner, bool our) {
    db->Exec(QStringLiteral("INSERT INTO Contacts (f_Client, f_isOur, f_FullName) VALUES (@0, @1, @2)"),
             {owner ? QVariant(owner) : QVariant(), our ? 1 : 0, name});
    return db->LastInsertId();
  }
  QStringList names(TGrid* grid) {
    QStringList out;
    for (int r = 0; r < grid->RowCount(); ++r)
      out << grid->Model()->index(r, grid->Model()->FieldColumn(QStringLiteral("f_name"))).data().toString();
    return out;
  }
  QStringList menu(QMenu* m) {
    QStringList out;
    for (QAction* a : m->actions()) out << a->text();
    return out;
  }

private slots:
  void init() {
    Seams::SetNow([] { return QDateTime(QDate(2026, 6, 3), QTime(9, 0)); });
    tree = std::make_unique<TestTree>();
    db = tree->Connect();
    db->Exec(QStringLiteral("INSERT INTO Clients (f_InternalId, f_Name) VALUES (@0, 'ООО «Клиент»')"), {client});
    session = SessionAs(1, kRoleAdmin);
    sale = SaleStore::CreateSale(*db, session, client, QString()).SaleId;
    editor = std::make_unique<TfmSaleEditor>(db.get(), session);
  }
  void cleanup() {
    // The editor uses the connection and the session, and the connection uses the tree's database,
    // so they are taken down in this order.
    editor.reset();
    db.reset();
    tree.reset();
    session.Clear();
    Seams::SetNow({});
  }

  void expenses() {
    ScriptedPrompter prompter;
    open(1000);
    QCOMPARE(Control<QTabWidget>(*editor, "PageControl")->tabText(TfmSaleEditor::kExpenses), QStringLiteral("Затраты (0.00)"));
    QCOMPARE(editor->ExpensesSum, 0.0);
    // "Сохранить изменения" on an empty list adds.
    typeExpense(QStringLiteral("Доставка"), 100);
    // RzToolButton18 saves changes to the current expense; with no expense there it adds one.
    // RzToolButton17 below adds in every case.
    Control<QToolButton>(*editor, "RzToolButton18")->click();
    typeExpense(QStringLiteral("Монтаж"), 250.5);
    Control<QToolButton>(*editor, "RzToolButton17")->click();
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM SaleExpenses WHERE f_Sale = %1 AND f_client = %2").arg(sale).arg(client)), 2);
    // 100 + 250.5 = 350.5, shown in the page's caption with two decimals.
    QCOMPARE(Control<QTabWidget>(*editor, "PageControl")->tabText(TfmSaleEditor::kExpenses), QStringLiteral("Затраты (350.50)"));
    // What is left of the sale: 1000 - 350.5 = 649.5. It changes with each expense, before the
    // sale itself is saved.
    QCOMPARE(Control<QDoubleSpinBox>(*editor, "cxCurrencyEdit1")->value(), 649.5);
    // Plain and non-breaking spaces are removed, as number formatting may put either between
    // groups of digits.
    QCOMPARE(Control<TGrid>(*editor, "cxGridDBTableView7")->FooterText(QStringLiteral("f_summ")).remove(QChar(' ')).remove(QChar(0xA0)),
             QStringLiteral("350.50"));
    QVERIFY(Control<TGrid>(*editor, "cxGridDBTableView7")->FilterRowVisible());
    // The editor is emptied after each save; the adding wrote no line, the change on the empty list did.
    QCOMPARE(Control<TPropertyGrid>(*editor, "expenseVerticalGrid")->Row(QStringLiteral("expenseType"))->Value().toString(), QString());
    QCOMPARE(lines(SaleExtras::kExpenseHistoryKind),
             QStringList({QStringLiteral("Для продажи  \"1\" изменен тип затраты на \"Доставка\""),
                          QStringLiteral("Для продажи  \"1\" изменена сумма затраты на \"100\"")}));

    // A click takes the expense into the editor; a change writes what differs.
    QVERIFY(Control<TGrid>(*editor, "cxGridDBTableView7")->SetCurrentRow(0));
    // Making a row current does not load it into the property grid; the click handler does, so it
    // is called by hand.
    editor->Expenses().cxGridDBTableView7CellClick();
    QCOMPARE(Control<TPropertyGrid>(*editor, "expenseVerticalGrid")->Row(QStringLiteral("expenseType"))->Value().toString(), QStringLiteral("Доставка"));
    QCOMPARE(Control<TPropertyGrid>(*editor, "expenseVerticalGrid")->Row(QStringLiteral("expenseSumm"))->Value().toDouble(), 100.0);
    Control<TPropertyGrid>(*editor, "expenseVerticalGrid")->Row(QStringLiteral("expenseSumm"))->SetValue(120.0);
    // The save works on the current row, so the row is chosen once more before the click.
    QVERIFY(Control<TGrid>(*editor, "cxGridDBTableView7")->SetCurrentRow(0));
    Control<QToolButton>(*editor, "RzToolButton18")->click();
    QCOMPARE(lines(SaleExtras::kExpenseHistoryKind).last(), QStringLiteral("Для продажи  \"1\" изменена сумма затраты на \"120\""));
    // Two lines from the first save and one now. The type stayed the same, so only the changed sum
    // gets a line.
    QCOMPARE(lines(SaleExtras::kExpenseHistoryKind).size(), 3);
    // 120 + 250.5 = 370.5: the old 100 is replaced, not added to.
    QCOMPARE(Control<QTabWidget>(*editor, "PageControl")->tabText(TfmSaleEditor::kExpenses), QStringLiteral("Затраты (370.50)"));

    // Deleting asks, writes its line and updates the caption.
    prompter.Answer(true);
    QVERIFY(Control<TGrid>(*editor, "cxGridDBTableView7")->SetCurrentRow(0));
    Control<QToolButton>(*editor, "RzToolButton19")->click();
    QCOMPARE(prompter.Texts(), QStringList{QStringLiteral("Удалить выбранную запись?")});
    QCOMPARE(lines(SaleExtras::kExpenseHistoryKind).last(), QStringLiteral("Для продажи  \"1\" удалена затарат на сумму 120"));
    QCOMPARE(Control<QTabWidget>(*editor, "PageControl")->tabText(TfmSaleEditor::kExpenses), QStringLiteral("Затраты (250.50)"));
    // With 120 gone, 250.5 is left as expense and 1000 - 250.5 = 749.5 remains.
    QCOMPARE(Control<QDoubleSpinBox>(*editor, "cxCurrencyEdit1")->value(), 749.5);

    // The sale's save stores the expenses and the profitability.
    Control<QPushButton>(*editor, "btnOk")->click();
    QCOMPARE(db->Scalar(QStringLiteral("SELECT f_SummExpenses FROM Sales WHERE f_Id = @0"), {sale}).toDouble(), 250.5);
    QCOMPARE(db->Scalar(QStringLiteral("SELECT f_SummRetabl FROM Sales WHERE f_Id = @0"), {sale}).toDouble(), 749.5);
  }

  void expensesOfAGuestAndAnEmptyList() {
    ScriptedPrompter prompter;
    open(1000);
    // With nothing to delete the user gets a message and no question, so no answer is queued.
    Control<QToolButton>(*editor, "RzToolButton19")->click();
    QCOMPARE(prompter.Texts(), QStringList{QStringLiteral("В списке нет записей.")});
    // hide() takes the window away without a close event, so the question about unsaved changes
    // cannot come up. The next open() shows the same editor again and loads it for the guest.
    editor->hide();
    session = SessionAs(3, kRoleGuest);
    prompter.Clear();
    open(1000);
    // A guest adds no expense.
    typeExpense(QString(), 40);
    Control<QToolButton>(*editor, "RzToolButton17")->click();
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM SaleExpenses")), 0);
  }

  // Follows contacts of both kinds from the menus into the lists, through the card and a deletion
  // elsewhere, to their removal.
  void persons() {
    ScriptedPrompter prompter;
    const qint64 ivanov = contact(QStringLiteral("Иванов Иван"), client, false);
    contact(QStringLiteral("Петров Пётр"), client, false);
    // Belongs to another client and must not turn up in either menu.
    contact(QStringLiteral("Чужой Клиент"), client + 1, false);
    const qint64 our = contact(QStringLiteral("Сидоров Сидор"), 0, true);
    open(1000);
    QCOMPARE(menu(Control<QMenu>(*editor, "facesMenu")), QStringList({QStringLiteral("Иванов Иван"), QStringLiteral("Петров Пётр")}));
    QCOMPARE(menu(Control<QMenu>(*editor, "ourFacesMenu")), QStringList{QStringLiteral("Сидоров Сидор")});
    // The same contact may be added twice.
    Control<QMenu>(*editor, "facesMenu")->actions().at(0)->trigger();
    Control<QMenu>(*editor, "facesMenu")->actions().at(0)->trigger();
    Control<QMenu>(*editor, "ourFacesMenu")->actions().at(0)->trigger();
    QCOMPARE(names(Control<TGrid>(*editor, "cxGridDBTableView4")), QStringList({QStringLiteral("Иванов Иван"), QStringLiteral("Иванов Иван")}));
    QCOMPARE(names(Control<TGrid>(*editor, "cxGridDBTableView5")), QStringList{QStringLiteral("Сидоров Сидор")});
    // The two lists share one table; f_isOur in the link row decides in which of them a person is
    // shown.
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM SaleContacts WHERE f_isOur = 1 AND f_contact = %1").arg(our)), 1);

    // Viewing opens the contact's card; the list shows the name it was saved
    // with. F1 in the card asks the main window for the help's start page.
    QVERIFY(Control<TGrid>(*editor, "cxGridDBTableView4")->SetCurrentRow(1));
    int shownTag = -1;
    TTestWindowHost host;
    editor->Host = &host;
    // Takes the place of the modal card. It notes which contact was opened, presses F1 and renames
    // the contact as a user would in the card; returning 1 reports it as saved.
    editor->Persons().ExecContactCard = [&](TcontactEditorForm& card) {
      shownTag = card.Tag;
      QTest::keyClick(&card, Qt::Key_F1);
      db->Exec(QStringLiteral("UPDATE Contacts SET f_FullName = 'Иванов Иван Иванович' WHERE f_Id = @0"), {ivanov});
      return 1;
    };
    Control<QToolButton>(*editor, "BtnView")->click();
    // The second row is a second link to the same contact. The card must get the contact's id, not
    // that of the link row.
    QCOMPARE(shownTag, int(ivanov));
    QCOMPARE(host.HelpStarts, 1);
    // The host is a local and ends before the editor does, so the pointer is taken back.
    editor->Host = nullptr;
    // The second row was viewed but the first is checked: both take the name from the contact
    // itself, so both show the new one.
    QCOMPARE(names(Control<TGrid>(*editor, "cxGridDBTableView4")).first(), QStringLiteral("Иванов Иван Иванович"));
    // A contact deleted elsewhere keeps its row with an empty name.
    db->Exec(QStringLiteral("DELETE FROM Contacts WHERE f_Id = @0"), {our});
    editor->Persons().OpenPersons();
    // One row with an empty name, not an empty list. The link survives its contact, so the user
    // can still see and delete it.
    QCOMPARE(names(Control<TGrid>(*editor, "cxGridDBTableView5")), QStringList{QString()});

    // Deleting asks; no history line.
    prompter.Answer(true);
    QVERIFY(Control<TGrid>(*editor, "cxGridDBTableView4")->SetCurrentRow(0));
    Control<QToolButton>(*editor, "deleteUserBtn")->click();
    // Two rows pointed at the same contact and only one is gone, so deletion goes by link row and
    // not by contact.
    QCOMPARE(Control<TGrid>(*editor, "cxGridDBTableView4")->RowCount(), 1);
    prompter.Answer(true);
    QVERIFY(Control<TGrid>(*editor, "cxGridDBTableView5")->SetCurrentRow(0));
    Control<QToolButton>(*editor, "RzToolButton3")->click();
    QCOMPARE(Control<TGrid>(*editor, "cxGridDBTableView5")->RowCount(), 0);
    prompter.Clear();
    Control<QToolButton>(*editor, "RzToolButton3")->click();
    QCOMPARE(prompter.Texts(), QStringList{QStringLiteral("В списке нет записей.")});
    // Viewing an empty list does nothing.
    shownTag = -1;
    Control<QToolButton>(*editor, "BtnView1")->click();
    QCOMPARE(shownTag, -1);
    // Lines of the kind "Продажа" are left out of the count; apart from them, adding, viewing and
    // deleting persons must have written nothing.
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM HistoryJournal WHERE f_type NOT IN ('Продажа')")), 0);
  }

  void personsOfAGuest() {
    ScriptedPrompter prompter;
    const qint64 ivanov = contact(QStringLiteral("Иванов Иван"), client, false);
    // Linked while the session is still an administrator's, so that the guest has a row he could
    // try to view or delete.
    SaleExtras::AddPerson(*db, session, sale, ivanov, false);
    session = SessionAs(3, kRoleGuest);
    open(1000);
    QVERIFY(!Control<QWidget>(*editor, "facesPanel")->isEnabled());
    QVERIFY(!Control<QWidget>(*editor, "RzToolbar5")->isEnabled());
    int shown = 0;
    editor->Persons().ExecContactCard = [&](TcontactEditorForm&) { return ++shown; };
    QVERIFY(Control<TGrid>(*editor, "cxGridDBTableView4")->SetCurrentRow(0));
    // Neither handler nor double click works for a guest, and nothing is said.
    Control<QMenu>(*editor, "facesMenu")->actions().at(0)->trigger();
    editor->Persons().deleteUserBtnClick();
    editor->Persons().BtnViewClick();
    // The rectangle is in the viewport's coordinates, which is why the double click is sent to the
    // viewport and not to the view.
    const QRect cell = Control<TGrid>(*editor, "cxGridDBTableView4")->View()->visualRect(Control<TGrid>(*editor, "cxGridDBTableView4")->Model()->index(0, 0));
    QTest::mouseDClick(Control<TGrid>(*editor, "cxGridDBTableView4")->View()->viewport(), Qt::LeftButton, {}, cell.center());
    QCOMPARE(shown, 0);
    // The add and the delete say why; viewing stays silent.
    QCOMPARE(prompter.Texts(), QStringList(2, QStringLiteral("Недостаточно прав для изменения данных.")));
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM SaleContacts")), 1);
  }

  void stageNumbers_data() {
    QTest::addColumn<QList<int>>("numbers");
    QTest::addColumn<int>("next");
    QTest::newRow("no stage") << QList<int>{} << 1;
    // The next number is the highest plus one: 5 + 1 = 6. Counting the stages would give 4, and
    // filling the gap would give 3; the numbers are unsorted so that order plays no part.
    QTest::newRow("1, 2 and 5") << QList<int>{2, 5, 1} << 6;
  }
  void stageNumbers() {
    QFETCH(QList<int>, numbers);
    for (int n : numbers) db->Exec(QStringLiteral("INSERT INTO Stages (f_Sale, f_Number) VALUES (@0, @1)"), {sale, n});
    // A stage of another sale. If the search for the highest number were not limited to this sale,
    // the dialog would offer 41.
    db->Exec(QStringLiteral("INSERT INTO Stages (f_Sale, f_Number) VALUES (@0, 40)"), {sale + 1});
    TfmStageEditor dialog(db.get(), session);
    dialog.SaleId = sale;
    dialog.StageId = 0;
    dialog.show();
    QTEST(dialog.spNumber->value(), "next");
    QVERIFY(dialog.cbDate->isNull());
    QVERIFY(!dialog.Saved);
  }

  void stageDialog() {
    ScriptedPrompter prompter;
    // The last argument grants the right to change lists; the stage name typed below is not in the
    // list yet and has to be added to it.
    session = SessionAs(1, kRoleAdmin, {}, true);
    TfmStageEditor dialog(db.get(), session);
    dialog.SaleId = sale;
    // An id with no row behind it is treated like 0: the dialog offers a new stage with number 1
    // and saves it as one.
    dialog.StageId = 999;  // gone: a new stage
    dialog.show();
    QCOMPARE(dialog.spNumber->value(), 1);
    dialog.cbDate->setValue(QDate(2026, 6, 10));
    dialog.cbStage->setEditText(QStringLiteral("Договор"));
    dialog.mmNote->setPlainText(QStringLiteral("подписан"));
    dialog.btnOk->click();
    QVERIFY(dialog.Saved);
    QVERIFY(!dialog.isVisible());
    const qint64 id = db->Scalar(QStringLiteral("SELECT max(f_Id) FROM Stages")).toLongLong();
    QCOMPARE(db->Scalar(QStringLiteral("SELECT f_Number FROM Stages WHERE f_Id = @0"), {id}).toInt(), 1);
    // The join shows that f_Stage holds the id of an entry in collection 19 and that the typed
    // name was added there, not written into the stage as text.
    QCOMPARE(db->Scalar(QStringLiteral("SELECT c.f_Value FROM Stages s JOIN CollectionValue c ON c.f_Id = s.f_Stage "
                                       "AND c.f_Collection = 19 WHERE s.f_Id = @0"), {id}).toString(),
             QStringLiteral("Договор"));

    // Opening it again shows it; a changed number is stored; no history.
    dialog.StageId = id;
    dialog.show();
    QCOMPARE(dialog.cbStage->currentText(), QStringLiteral("Договор"));
    QCOMPARE(dialog.cbDate->value(), QDate(2026, 6, 10));
    QCOMPARE(dialog.mmNote->toPlainText(), QStringLiteral("подписан"));
    // The flag was true after the first save. Each showing sets it back, so a caller never sees
    // the result of an earlier one.
    QVERIFY(!dialog.Saved);
    dialog.spNumber->setValue(3);
    dialog.btnOk->click();
    QCOMPARE(db->Scalar(QStringLiteral("SELECT f_Number FROM Stages WHERE f_Id = @0"), {id}).toInt(), 3);
    // Still one stage: the second save updated the row and did not insert another.
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM Stages")), 1);
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM HistoryJournal WHERE f_type <> 'Продажа'")), 0);

    // A date that is no date keeps the dialog open and writes nothing.
    dialog.StageId = 0;
    dialog.show();
    // The only stage now has number 3, so a new one is offered 4.
    QCOMPARE(dialog.spNumber->value(), 4);
    // 31 February looks like a date but is none. The message repeats the text as it was typed.
    dialog.cbDate->setText(QStringLiteral("31.02.2026"));
    dialog.btnOkClick();
    QVERIFY(prompter.Saw(QStringLiteral("Неверно указана дата: 31.02.2026")));
    QVERIFY(dialog.isVisible());
    QVERIFY(!dialog.Saved);
    dialog.btnCancel->click();
    QVERIFY(!dialog.Saved);
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM Stages")), 1);
  }

  void stageDialogOfAGuest() {
    ScriptedPrompter prompter;
    session = SessionAs(3, kRoleGuest);
    TfmStageEditor dialog(db.get(), session);
    dialog.SaleId = sale;
    dialog.show();
    QVERIFY(!dialog.btnOk->isEnabled());
    // The button is disabled, so the handler is called directly to show that it refuses by itself.
    dialog.btnOkClick();
    QVERIFY(!dialog.Saved);
    QVERIFY(dialog.isVisible());
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM Stages")), 0);
    // Unlike adding or deleting a person, this refusal is silent; the dialog just stays open.
    QCOMPARE(prompter.shown.size(), 0);
  }
};

ORVANTA_TEST_MAIN(TestSaleExtras);

}  // namespace tst_saleextras
#include "tst_saleextras.moc"
