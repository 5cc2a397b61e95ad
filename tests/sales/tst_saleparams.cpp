// Extra parameters of a sale on the sale editor's page "Доп. параметры":
// kinds, saving with its history lines, the unsaved-changes question, the
// definitions and who may change them; offscreen against a real database.
#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>
#include <QtTest>
#include <memory>

#include "OtherParams.h"
#include "SaleStore.h"
#include "ScriptedPrompter.h"
#include "Seams.h"
#include "TConnection.h"
#include "TDataSet.h"
#include "TOtherParamForm.h"
#include "TPropertyGrid.h"
#include "TSession.h"
#include "TestSession.h"
#include "TestTree.h"
#include "TfmSaleEditor.h"
#include "TSaleParamsPage.h"
#include "WindowControls.h"
#include "TestRegistry.h"

namespace tst_saleparams {

// Each test runs on a fresh database with one client and one sale, built by init(). A test defines
// parameters with define() and gives them values with store(), then calls open() so that the
// editor's grid shows them. It edits rows, presses buttons or calls the page's handlers, and
// compares the grid, the tables and the history lines with what it expects. The parameter dialog
// never opens for real: a hook set in init() answers from typedName and the tick flags, so these
// must be set before the call that asks for the dialog.
class TestSaleParams : public QObject {
  Q_OBJECT
  std::unique_ptr<TestTree> tree;
  // Declared between the tree and the editor because the editor works on a raw pointer to this
  // connection; members are destroyed in reverse order, so the editor would go first here too.
  std::unique_ptr<TConnection> db;
  std::unique_ptr<TfmSaleEditor> editor;
  // Handed to the editor in init(), but some tests assign a new session afterwards and before
  // open(), and expect the page to follow the new user's rights.
  TSession session;  // the editor's user
  const qint64 client = 7001;
  qint64 sale = 0;
  // Counts each request for the parameter dialog, the cancelled ones included.
  int dialogs = 0;
  QString typedName;  // what the scripted dialog types; empty: it is cancelled
  bool tickList = false, tickDate = false, tickFloat = false;

  QVariant value(const QString& sql, const QVariantList& params = {}) { return db->Scalar(sql, params); }
  int count(const QString& sql, const QVariantList& params = {}) { return value(sql, params).toInt(); }
  // Reads the history texts of parameter changes in the order they were written, since the rows
  // are sorted by id. Other history of the sale is filtered out, so an empty list means that no
  // parameter change was recorded.
  QStringList lines() {
    QStringList out;
    TDataSet q(db.get());
    q.SQL = QStringLiteral(
        "SELECT f_Text FROM HistoryJournal WHERE f_type = 'Продажа' AND f_Text LIKE '%Изменен параметр%' ORDER BY f_id");
    q.Open();
    for (q.First(); !q.Eof(); q.Next()) out << q.Value(0).toString();
    return out;
  }
  // Adds a definition directly to the table and returns its id, which the row names and the stored
  // values refer to. The type tip '2' is what makes it a parameter of sales here: kindsAndSave()
  // changes one to '1' and expects its row to vanish.
  int define(const QString& name, qint64 list, bool isList, const QString& kind) {
    db->Exec(QStringLiteral("INSERT INTO OtherTypes (f_TypeName, f_TypeTip, f_Collection, f_isCollection, f_ValueType) "
                            "VALUES (@0, '2', @1, @2, @3)"),
             {name, list, isList ? 1 : 0, kind});
    return int(db->LastInsertId());
  }
  // A value takes two rows: the text goes into the list's CollectionValue, and OtherList keeps
  // only the id of that row, as a string. The id must therefore be read right after the first
  // insert. The owner put into f_Client is a sale's id, not a client's.
  void store(int type, qint64 list, const QString& text, qint64 owner) {
    db->Exec(QStringLiteral("INSERT INTO CollectionValue (f_Collection, f_Value) VALUES (@0, @1)"), {list, text});
    db->Exec(QStringLiteral("INSERT INTO OtherList (f_Type, f_Client, f_Value) VALUES (@0, @1, @2)"),
             {type, owner, QString::number(db->LastInsertId())});
  }
  // Follows the id in OtherList back to its text for the current sale. The result is empty both
  // when the sale has no row for the parameter and when the row points to no text, such as the id
  // 0; a test that must tell these apart reads OtherList itself.
  QString stored(int type) {
    return value(QStringLiteral("SELECT (SELECT f_Value FROM CollectionValue WHERE f_Id = OtherList.f_Value) "
                                "FROM OtherList WHERE f_Type = @0 AND f_Client = @1"),
                 {type, sale})
        .toString();
  }
  // Looks the row up by name on each call, so a test gets the current row even after the page has
  // rebuilt its rows.
  TPropertyRow* row(int type) { return Control<TPropertyGrid>(*editor, "infoGrid")->Row(QStringLiteral("otherParamRow") + QString::number(type)); }
  // The sale to show travels in Tag and the client in ClientId, so both are set before show().
  // Calling it again after the editor was closed loads the sale anew.
  void open() {
    editor->Tag = int(sale);
    editor->ClientId = client;
    editor->show();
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
    session = SessionAs(1, kRoleAdmin, QStringLiteral("admin"), true);
    sale = SaleStore::CreateSale(*db, session, client, QString()).SaleId;
    editor = std::make_unique<TfmSaleEditor>(db.get(), session);
    dialogs = 0;
    typedName.clear();
    tickList = tickDate = tickFloat = false;
    // Stands in for running the dialog: true acts as its OK, false as Cancel. The fields are read
    // when the dialog is asked for, so a test may change them between two calls. A flag only ever
    // ticks a box and never clears one.
    editor->Params().ExecParamDialog = [this](TOtherParamForm& form) {
      ++dialogs;
      if (typedName.isEmpty()) return false;
      form.paramName->setText(typedName);
      if (tickList) form.isColl->setChecked(true);
      if (tickDate) form.isDate->setChecked(true);
      if (tickFloat) form.isFloat->setChecked(true);
      return true;
    };
  }
  void cleanup() {
    // The editor goes before the connection it points to, and the connection before the tree that
    // made it.
    editor.reset();
    db.reset();
    tree.reset();
    session.Clear();
    Seams::SetNow({});
    // Also drops the lambda from definitions(), which refers to a local list that no longer exists
    // once that test has returned.
    Seams::SetRandom({});
  }

  // Each kind gets its editor and value; the sale's OK stores the values with
  // one history line per change.
  void kindsAndSave() {
    const int text = define(QStringLiteral("Комментарий"), 501, false, QStringLiteral("String"));
    const int list = define(QStringLiteral("Канал"), 502, true, QStringLiteral("String"));
    const int date = define(QStringLiteral("Срок"), 503, true, QStringLiteral("Date"));
    const int number = define(QStringLiteral("Вес"), 504, false, QStringLiteral("Float"));
    const int empty = define(QStringLiteral("Пусто"), 505, false, QStringLiteral("String"));
    const int odd = define(QStringLiteral("Объём"), 506, false, QStringLiteral("Float"));
    define(QStringLiteral("Клиентский"), 507, false, QStringLiteral("String"));
    const int late = define(QStringLiteral("Дедлайн"), 508, false, QStringLiteral("Date"));
    // With another type tip this definition isn't a sale parameter, so eight are defined but seven
    // rows are expected below.
    db->Exec(QStringLiteral("UPDATE OtherTypes SET f_TypeTip = '1' WHERE f_Collection = 507"));
    store(text, 501, QStringLiteral("Было"), sale);
    store(list, 502, QStringLiteral("Сайт"), sale);
    // A list entry that no sale uses; it must still be offered in the combo box.
    db->Exec(QStringLiteral("INSERT INTO CollectionValue (f_Collection, f_Value) VALUES (502, 'Выставка')"));
    store(date, 503, QStringLiteral("15.03.2026"), sale);
    store(odd, 506, QStringLiteral("много"), sale);  // no number: shows 0, the opening goes on
    store(late, 508, QStringLiteral("скоро"), sale);  // no date: kept as it is until a date is entered
    open();
    QCOMPARE(Control<TPropertyGrid>(*editor, "infoGrid")->RowsOf(Control<TPropertyRow>(*editor, "otherCategory")).size(), 7);
    QVERIFY(row(late)->Value().toDate().isNull());
    QCOMPARE(row(text)->Kind(), TEditorKind::Line);
    QCOMPARE(row(text)->Text(), QStringLiteral("Было"));
    QCOMPARE(row(list)->Kind(), TEditorKind::EditCombo);
    row(list)->RefreshItems();
    // The items come sorted by text: "Сайт" was inserted first but is listed second.
    QCOMPARE(row(list)->Items(), QStringList({QStringLiteral("Выставка"), QStringLiteral("Сайт")}));
    QCOMPARE(row(date)->Kind(), TEditorKind::Date);  // the date wins over the list flag
    QCOMPARE(row(date)->Value().toDate(), QDate(2026, 3, 15));
    QCOMPARE(row(number)->Kind(), TEditorKind::Money);
    QCOMPARE(row(number)->Value().toDouble(), 0.0);
    QCOMPARE(row(odd)->Value().toDouble(), 0.0);
    QCOMPARE(row(text)->Caption(), QStringLiteral("Комментарий"));
    QCOMPARE(row(list)->Hint, QStringLiteral("502"));
    QVERIFY(!editor->Params().ParamsChanged);

    // The test emits no grid signal after these changes, unlike saveButton(); OK is expected to
    // store them all the same.
    row(text)->SetValue(QString());  // cleared: stored as 0 with an empty value
    row(list)->SetValue(QStringLiteral("Реклама"));  // a typed value joins the list
    row(date)->SetValue(QDate(2026, 4, 1));
    Control<QPushButton>(*editor, "btnOk")->click();
    // Read directly, because stored() would return an empty text for the id 0 as well as for a
    // missing row.
    QCOMPARE(value(QStringLiteral("SELECT f_Value FROM OtherList WHERE f_Type = @0"), {text}).toString(),
             QStringLiteral("0"));
    QCOMPARE(stored(list), QStringLiteral("Реклама"));
    QCOMPARE(stored(date), QStringLiteral("01.04.2026"));
    // An untouched number is stored too: its row shows 0 while nothing, or a text that is no
    // number, was stored, and that difference counts as a change. An untouched empty text gets no
    // row at all.
    QCOMPARE(stored(number), QStringLiteral("0"));
    QCOMPARE(stored(odd), QStringLiteral("0"));
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM OtherList WHERE f_Type = @0"), {empty}), 0);
    QCOMPARE(stored(late), QStringLiteral("скоро"));
    // Five lines for seven rows, in the order of definition: the empty text and the unreadable
    // date were not changed, so they leave no line.
    QCOMPARE(lines(), QStringList({
                          QStringLiteral("Для продажи \"1\" Изменен параметр \"Комментарий\" на \"\""),
                          QStringLiteral("Для продажи \"1\" Изменен параметр \"Канал\" на \"Реклама\""),
                          QStringLiteral("Для продажи \"1\" Изменен параметр \"Срок\" на \"01.04.2026\""),
                          QStringLiteral("Для продажи \"1\" Изменен параметр \"Вес\" на \"0\""),
                          QStringLiteral("Для продажи \"1\" Изменен параметр \"Объём\" на \"0\""),
                      }));
    // A second save with nothing changed writes nothing more.
    open();
    Control<QPushButton>(*editor, "btnOk")->click();
    // The zeros written by the first save now equal what the rows show, so the count stays at
    // five.
    QCOMPARE(lines().size(), 5);
  }

  // A user who may not add to the lists types a value that is not in one:
  // the save says why, stores nothing for it and keeps his text; a value of
  // the list is stored.
  void typedListValueWithoutTheListRight() {
    const int list = define(QStringLiteral("Канал"), 502, true, QStringLiteral("String"));
    store(list, 502, QStringLiteral("Сайт"), sale);
    db->Exec(QStringLiteral("INSERT INTO CollectionValue (f_Collection, f_Value) VALUES (502, 'Выставка')"));
    // The last argument is the right to change the lists. The session is replaced before open() so
    // that the editor opens for this user.
    session = SessionAs(2, kRoleUser, QStringLiteral("пётр"), false);
    ScriptedPrompter prompter;
    open();
    row(list)->SetValue(QStringLiteral("Реклама"));
    // The signal is emitted by hand to report the edit as the grid would after a user's input.
    emit Control<TPropertyGrid>(*editor, "infoGrid")->changed(row(list));
    Control<QPushButton>(*editor, "btnOk")->click();
    QCOMPARE(prompter.Texts(), QStringList{QStringLiteral("Недостаточно прав для изменения данных.")});
    // A refused save leaves the editor open, so the typed text isn't lost and the same window can
    // be used for the second attempt.
    QVERIFY(editor->isVisible());
    QCOMPARE(row(list)->Text(), QStringLiteral("Реклама"));
    QCOMPARE(stored(list), QStringLiteral("Сайт"));
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM CollectionValue WHERE f_Value = 'Реклама'")), 0);
    QCOMPARE(lines(), QStringList());

    row(list)->SetValue(QStringLiteral("Выставка"));
    emit Control<TPropertyGrid>(*editor, "infoGrid")->changed(row(list));
    Control<QPushButton>(*editor, "btnOk")->click();
    QVERIFY(!editor->isVisible());
    QCOMPARE(stored(list), QStringLiteral("Выставка"));
    // Still the one message from the first attempt: the second save had nothing to complain about.
    QCOMPARE(prompter.Texts().size(), 1);
  }

  // "Сохранить" stores at once; the stored number keeps its decimal text.
  void saveButton() {
    const int number = define(QStringLiteral("Вес"), 504, false, QStringLiteral("Float"));
    open();
    row(number)->SetValue(12.5);
    emit Control<TPropertyGrid>(*editor, "infoGrid")->valueChanged(row(number));
    QVERIFY(editor->Params().ParamsChanged);
    Control<QToolButton>(*editor, "saveInfoButton")->click();
    // The decimal separator in the stored text is a point, and the history line repeats the same
    // text.
    QCOMPARE(stored(number), QStringLiteral("12.5"));
    QVERIFY(!editor->Params().ParamsChanged);
    QCOMPARE(lines(), QStringList{QStringLiteral("Для продажи \"1\" Изменен параметр \"Вес\" на \"12.5\"")});
    // Closing without saving keeps what "Сохранить" stored.
    editor->btnExitClick();
    // Opening again reads the value from the database, so 12.5 here shows that closing did not
    // undo the save.
    open();
    QCOMPARE(row(number)->Value().toDouble(), 12.5);
  }

  // The question about unsaved values before adding a parameter: Yes saves
  // and goes on, No goes on, Cancel stops.
  void unsavedQuestion_data() {
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("dialogs");
    // The answer is 1 for Yes, -1 for No and 0 for Cancel. typedName stays empty, so a dialog that
    // is reached is counted and then cancelled, and no definition is added.
    QTest::newRow("yes") << 1 << QStringLiteral("Новое") << 1;
    QTest::newRow("no") << -1 << QString() << 1;
    QTest::newRow("cancel") << 0 << QString() << 0;
  }
  void unsavedQuestion() {
    QFETCH(int, answer);
    ScriptedPrompter prompter;
    const int text = define(QStringLiteral("Комментарий"), 501, false, QStringLiteral("String"));
    open();
    row(text)->SetValue(QStringLiteral("Новое"));
    emit Control<TPropertyGrid>(*editor, "infoGrid")->changed(row(text));
    // Queued beforehand, because the question is asked and answered inside the click handler.
    prompter.Answer(answer);
    editor->Params().btnAddOtherTypeClick();
    QCOMPARE(prompter.Texts(), QStringList{QStringLiteral(
                                   "При редактировании доп. параметра текущие изменения доп. параметров пропадут. "
                                   "Сохранить изменения?")});
    QTEST(stored(text), "stored");
    QTEST(dialogs, "dialogs");
    // The lists ask too, while values are unsaved.
    prompter.Clear();
    editor->Params().OthermenuPopup();
    // After Yes nothing is unsaved, so opening the menu asks nothing. After No and Cancel the
    // edited value is still unsaved and the question comes once more.
    QCOMPARE(prompter.shown.size(), answer == 1 ? 0 : 1);
  }

  // A new definition is the row just inserted, with a free list number; a
  // rename keeps the kind and the apostrophes; a delete takes the values of
  // every sale and the list with it.
  void definitions() {
    ScriptedPrompter prompter;
    // Occupies list number 11111, so that the first number drawn below is already taken.
    db->Exec(QStringLiteral("INSERT INTO CollectionValue (f_Collection, f_Value) VALUES (11111, 'занято')"));
    open();
    editor->Params().OthermenuPopup();
    QCOMPARE(menu(Control<QMenu>(*editor, "Othermenu")), QStringList{QStringLiteral("Нет параметров для удаления")});
    editor->Params().otherEditMenuPopup();
    QCOMPARE(menu(Control<QMenu>(*editor, "otherEditMenu")), QStringList{QStringLiteral("Нет параметров для редактирования")});
    Control<QMenu>(*editor, "otherEditMenu")->actions().first()->trigger();  // does nothing

    // The first draw collides with the occupied list and is rejected, the second is free, so the
    // definition must get 22222. A third draw would find the list empty.
    QList<qint64> draws = {11111, 22222};
    Seams::SetRandom([&draws](qint64 lo, qint64 hi) {
      Q_ASSERT(lo == 1 && hi == 99999999);
      return draws.takeFirst();
    });
    typedName = QStringLiteral("Дата 'сдачи'");
    tickDate = true;
    editor->Params().btnAddOtherTypeClick();
    // The table was empty before, so the type tip alone finds the new row.
    const int id = value(QStringLiteral("SELECT f_Id FROM OtherTypes WHERE f_TypeTip = '2'")).toInt();
    // Adding turns the apostrophes of the name into double quotes, while the rename further down
    // keeps them as typed.
    QCOMPARE(value(QStringLiteral("SELECT f_TypeName FROM OtherTypes WHERE f_Id = @0"), {id}).toString(),
             QStringLiteral("Дата \"сдачи\""));
    QCOMPARE(value(QStringLiteral("SELECT f_Collection FROM OtherTypes WHERE f_Id = @0"), {id}).toLongLong(), 22222);
    QCOMPARE(value(QStringLiteral("SELECT f_ValueType FROM OtherTypes WHERE f_Id = @0"), {id}).toString(),
             QStringLiteral("Date"));
    QVERIFY(row(id));
    QCOMPARE(row(id)->Kind(), TEditorKind::Date);
    QVERIFY(row(id)->Value().toDate().isNull());

    // Cancelling the dialog adds nothing.
    typedName.clear();
    editor->Params().btnAddOtherTypeClick();
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM OtherTypes")), 1);

    // Renaming: the name as typed, the list flag; the kind stays.
    editor->Params().otherEditMenuPopup();
    QCOMPARE(menu(Control<QMenu>(*editor, "otherEditMenu")), QStringList{QStringLiteral("Дата \"сдачи\"")});
    typedName = QStringLiteral("Срок 'сдачи'");
    // Only the list box is ticked this time. The kind must remain Date although the date box
    // isn't, which shows that a rename doesn't take the kind from the dialog.
    tickList = true;
    tickDate = false;
    Control<QMenu>(*editor, "otherEditMenu")->actions().first()->trigger();
    QCOMPARE(value(QStringLiteral("SELECT f_TypeName FROM OtherTypes WHERE f_Id = @0"), {id}).toString(),
             QStringLiteral("Срок 'сдачи'"));
    QCOMPARE(value(QStringLiteral("SELECT f_isCollection FROM OtherTypes WHERE f_Id = @0"), {id}).toInt(), 1);
    QCOMPARE(value(QStringLiteral("SELECT f_ValueType FROM OtherTypes WHERE f_Id = @0"), {id}).toString(),
             QStringLiteral("Date"));
    QCOMPARE(row(id)->Caption(), QStringLiteral("Срок 'сдачи'"));
    QVERIFY(prompter.shown.isEmpty());

    // Deleting: the values of every sale and the list go too.
    store(id, 22222, QStringLiteral("01.01.2026"), sale);
    // The same parameter on another sale, to show that a delete isn't limited to the sale being
    // edited.
    store(id, 22222, QStringLiteral("02.01.2026"), sale + 1000);
    editor->Params().OthermenuPopup();
    // Refused first: the definition must survive, and the menu filled above can be triggered again
    // without another popup.
    prompter.Answer(false);
    Control<QMenu>(*editor, "Othermenu")->actions().first()->trigger();
    QCOMPARE(prompter.Texts(), QStringList{QStringLiteral("Удалить выбранный параметр?")});
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM OtherTypes")), 1);
    prompter.Answer(true);
    Control<QMenu>(*editor, "Othermenu")->actions().first()->trigger();
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM OtherTypes")), 0);
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM OtherList")), 0);
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM CollectionValue WHERE f_Collection = 22222")), 0);
    // The list of another number is left alone.
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM CollectionValue WHERE f_Collection = 11111")), 1);
    QCOMPARE(Control<TPropertyGrid>(*editor, "infoGrid")->RowsOf(Control<TPropertyRow>(*editor, "otherCategory")).size(), 0);
    QVERIFY(lines().isEmpty());
  }

  // The toolbar's buttons for the three roles and both flags, and the
  // handlers' own refusal.
  void rights_data() {
    QTest::addColumn<QString>("role");
    QTest::addColumn<bool>("mayChangeLists");
    QTest::addColumn<bool>("canDopSale");
    QTest::addColumn<bool>("definitions");  // "Добавить", "Удалить", "Редактировать" usable
    QTest::addColumn<bool>("save");         // "Сохранить" usable
    // Definitions need the list right, which an administrator has without the flag, and canDopSale
    // set to true takes them away. Saving ignores canDopSale. A guest gets neither, even with the
    // list right. The save column is about "Сохранить" only: the sale's OK still stores a list
    // value for a user without the list right.
    QTest::newRow("administrator") << kRoleAdmin << false << false << true << true;
    QTest::newRow("administrator, prohibited") << kRoleAdmin << false << true << false << true;
    QTest::newRow("user with the list right") << kRoleUser << true << false << true << true;
    QTest::newRow("user with the list right, prohibited") << kRoleUser << true << true << false << true;
    QTest::newRow("user without the list right") << kRoleUser << false << false << false << false;
    QTest::newRow("guest") << kRoleGuest << true << false << false << false;
  }
  void rights() {
    QFETCH(QString, role);
    QFETCH(bool, mayChangeLists);
    QFETCH(bool, canDopSale);
    QFETCH(bool, definitions);
    QFETCH(bool, save);
    const int text = define(QStringLiteral("Комментарий"), 501, false, QStringLiteral("String"));
    session = SessionAs(3, role, {}, mayChangeLists);
    // Set after SessionAs(), whose result replaces the whole session.
    session.CanDopSale = canDopSale;
    open();
    for (QToolButton* b : {Control<QToolButton>(*editor, "btnAddOtherType"), Control<QToolButton>(*editor, "btnDeleteOtherType"), Control<QToolButton>(*editor, "editOtherBtn")})
      QCOMPARE(b->isEnabled(), definitions);
    QCOMPARE(Control<QToolButton>(*editor, "saveInfoButton")->isEnabled(), save);
    QCOMPARE(Control<QWidget>(*editor, "infoToolbar")->isEnabled(), role != kRoleGuest);
    QVERIFY(Control<QToolButton>(*editor, "resetInfoButton")->isHidden());

    // The handlers check again.
    ScriptedPrompter prompter;
    typedName = QStringLiteral("Новый");
    // Called directly, since a click on a disabled button would never reach the handler.
    editor->Params().btnAddOtherTypeClick();
    // One definition exists already, so a permitted call makes two and a refused one leaves one.
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM OtherTypes")), definitions ? 2 : 1);
    editor->Params().OthermenuPopup();
    // A refused popup leaves the menu without entries, not even the "nothing to delete" one.
    QCOMPARE(menu(Control<QMenu>(*editor, "Othermenu")).isEmpty(), !definitions);
    // Set only after the add and the popup, so that no unsaved value is present while they run;
    // the prompter must stay unused to the end.
    row(text)->SetValue(QStringLiteral("Значение"));
    editor->Params().saveInfoButtonClick();
    QCOMPARE(stored(text), save ? QStringLiteral("Значение") : QString());
    QVERIFY(prompter.shown.isEmpty());
  }
};

ORVANTA_TEST_MAIN(TestSaleParams);

}  // namespace tst_saleparams
#include "tst_saleparams.moc"
