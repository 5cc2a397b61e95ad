// The product catalogue windows on the offscreen platform against a real
// database: rights per role and instance, the folder tree, the product card,
// deletion, pick mode, the group chooser, the warehouse window and the stock
// movements pane with its export.
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QPushButton>
#include <QLabel>
#include <QMimeData>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

#include "ScriptedPrompter.h"
#include "TConnection.h"
#include "TDataSet.h"
#include "TDateEdit.h"
#include "TGrid.h"
#include "TMainForm.h"
#include "TMainProductsPage.h"
#include "TProductFolderView.h"
#include "TSession.h"
#include "TSklad.h"
#include "TXlsxReader.h"
#include "TestSession.h"
#include "TestTree.h"
#include "TfmGroupTreeForm.h"
#include "TfmProductEditor.h"
#include "TfmProductTreeForm.h"
#include "TfrmAddPrihod.h"
#include "TfrmSelectProv.h"
#include "TNumberEdit.h"
#include "TestRegistry.h"

namespace tst_productcatalogue {

namespace {

// Changes the shared session that the windows are built with. The warehouse right is set
// separately after the login, so a test can combine any role with either right; both rights
// default to granted.
void logIn(const QString& role, bool sklad = true, bool listRight = true) {
  LogInAs(1, role, QStringLiteral("test"), listRight);
  Tests::Session().CanSklad = sklad;
}

// Only direct children, in tree order. The placeholder of a folder not yet expanded would be
// listed too, so expand the node first.
QStringList childTexts(QTreeWidgetItem* node) {
  QStringList out;
  for (int i = 0; i < node->childCount(); ++i) out << node->child(i)->text(0);
  return out;
}

// Takes a plain int because the data table of pickMode stores its keys as int.
void key(QWidget* w, int k) {
  QTest::keyClick(w, Qt::Key(k));
}

}  // namespace

// Each test gets a new database with three folders and four products, then opens the catalogue
// through open(), which swaps the modal product card for a hook. Tests act through the window's
// own handlers, with answers queued in the prompter, and compare three things: the list the window
// shows, the rows in the database and the messages it gave. Modal windows are driven by zero
// timers that fire once their event loop runs. The windows share Tests::Session(), so logging in
// sets the rights they test.
class TestProductCatalogue : public QObject {
  Q_OBJECT

  std::unique_ptr<TestTree> tree;
  std::unique_ptr<TConnection> db;
  std::unique_ptr<ScriptedPrompter> prompter;
  std::unique_ptr<TfmProductTreeForm> form;
  int cards = 0;  // card openings
  // Ids of the folders made by init: "Инструмент" and "Краска" lie under the root, "Гвозди" inside
  // "Инструмент".
  int tools = 0, nails = 0, paint = 0;

  // Writes straight to the database, behind the window's back: a folder added after open() appears
  // only when the tree is read again. Parent 0 means the root.
  int folder(const QString& name, int parent = 0, int order = 0) {
    db->Exec(QStringLiteral("INSERT INTO ProductTypes (f_Parent, f_Name, f_Order) VALUES (@0, @1, @2)"), {parent, name, order});
    return int(db->LastInsertId());
  }
  // Every product starts with a stock of 5, the base for the receipt test. The database is new, so
  // the four products of init get the ids 1 to 4 in that order, and tests use these numbers
  // directly.
  int product(const QString& name, int group) {
    db->Exec(QStringLiteral("INSERT INTO Products (f_Name, f_Group, f_factq) VALUES (@0, @1, 5)"), {name, group});
    return int(db->LastInsertId());
  }
  // Returns the first cell of the query as an int, so it also serves for reading ids and group
  // numbers. A null value turns into 0, which is also the group number of the root.
  int count(const QString& sql, const QVariantList& v = {}) { return db->Scalar(sql, v).toInt(); }
  QTreeWidgetItem* root() { return form->folderTreeView->Root(); }
  // Finds only nodes already read into the tree. Folders load when their parent is expanded, so
  // callers expand down to the folder first; otherwise this is null.
  QTreeWidgetItem* node(int id) { return form->folderTreeView->FindFolder(id); }
  void select(QTreeWidgetItem* n) { form->folderTreeView->setCurrentItem(n); }
  // Reads the data set behind the grid in its current order, so filter, folder and sorting all
  // show in the result.
  QStringList shownNames() {
    QStringList out;
    TDataSet* q = form->productQuery;
    for (int r = 0; r < q->RecordCount(); ++r) out << q->ValueAt(r, q->FieldIndex(QStringLiteral("f_Name"))).toString();
    return out;
  }
  // The picker flag is set before show(), so the rights the window applies on opening already take
  // it into account.
  void open(bool picker = false) {
    form = std::make_unique<TfmProductTreeForm>(db.get(), Tests::Session());
    form->SharedPicker = picker;
    // Replaces the modal run of the card, which would wait for a user. FormShow loads the card as
    // a real opening would, and 0 ends it without saving.
    form->ExecCard = [this](TfmProductEditor& card) -> int {
      ++cards;
      card.FormShow();
      return 0;
    };
    form->show();
  }

private slots:
  // The login comes last but still before any window exists; tests that need other rights log in
  // again before calling open(). The order of the products fixes their ids and their rows in the
  // full list.
  void init() {
    tree = std::make_unique<TestTree>();
    db = tree->Connect();
    prompter = std::make_unique<ScriptedPrompter>();
    cards = 0;
    tools = folder(QStringLiteral("Инструмент"), 0, 1);
    nails = folder(QStringLiteral("Гвозди"), tools, 1);
    paint = folder(QStringLiteral("Краска"), 0, 2);
    product(QStringLiteral("Молоток"), tools);
    product(QStringLiteral("Гвоздь 50"), nails);
    product(QStringLiteral("Эмаль белая"), paint);
    // Group 0 belongs to no folder, so this product is seen only when the root is selected.
    product(QStringLiteral("Без папки"), 0);
    logIn(kRoleAdmin);
  }
  // The window works on the connection and may talk to the prompter, so it goes first; the
  // directory goes after the connection to the file in it.
  void cleanup() {
    form.reset();
    prompter.reset();
    db.reset();
    tree.reset();
  }

  void opensWithAllProductsAndALazyTree() {
    open();
    QCOMPARE(form->windowTitle(), QStringLiteral("Справочник \"Товары / Услуги (Склад)\" "));
    QCOMPARE(root()->text(0), QStringLiteral("Все позиции"));
    // Before its first expansion the root holds one placeholder child, which only gives it an
    // expand arrow; the two real folders replace it afterwards.
    QCOMPARE(root()->childCount(), 1);
    QVERIFY(TProductFolderView::IsPlaceholder(root()->child(0)));
    // The root lists the products of all folders and those without one, hence 4.
    QCOMPARE(shownNames().size(), 4);
    QCOMPARE(form->productsGrid->FooterText(QStringLiteral("f_identnum")), QStringLiteral("4"));
    root()->setExpanded(true);
    QCOMPARE(childTexts(root()), (QStringList{"Инструмент", "Краска"}));
    QVERIFY(TProductFolderView::IsPlaceholder(node(tools)->child(0)));  // "Гвозди" not read yet
    // A folder without sub-folders gets no placeholder, so it shows no expand arrow.
    QCOMPARE(node(paint)->childCount(), 0);
    node(tools)->setExpanded(true);
    QCOMPARE(childTexts(node(tools)), QStringList{"Гвозди"});

    select(node(tools));
    // A folder lists only its own products: "Гвоздь 50" sits in the sub-folder and is left out,
    // which is why the status line counts 1.
    QCOMPARE(shownNames(), QStringList{"Молоток"});
    QCOMPARE(form->RzLabel1->text(), QStringLiteral("Комментарии к \"Инструмент\" :"));
    // The handler of the click writes the status line, so the test calls it after setting the
    // selection in code.
    form->folderTreeViewClick();
    QCOMPARE(form->textSize->text(), QStringLiteral("Выделена папка: \"Инструмент\" | Позиций в папке: 1"));
    select(root());
    form->folderTreeViewClick();
    QCOMPARE(form->textSize->text(), QStringLiteral("Выделена папка: \"Все позиции\" | Позиций в папке: 4"));

    // The search ignores case, Cyrillic included, within the selected folder.
    form->txtFinder->setText(QStringLiteral("МОЛОТ"));
    QCOMPARE(shownNames(), QStringList{"Молоток"});
    form->txtFinder->setText(QStringLiteral("нет такого"));
    QVERIFY(form->productsGrid->findChild<QLabel*>(QStringLiteral("emptyText"))->isVisibleTo(form->productsGrid));
    // Selecting a folder shows it whole while the box keeps its text.
    select(node(paint));
    QCOMPARE(shownNames(), QStringList{"Эмаль белая"});
    QCOMPARE(form->txtFinder->text(), QStringLiteral("нет такого"));
  }

  // An administrator needs no list right. A user needs the warehouse right for anything, and the
  // list right for products; in the picker the list right is needed for folders as well. A guest
  // may do nothing even with both rights. For example, a user with the warehouse right alone edits
  // folders in the catalogue, but nothing in the picker.
  void rights_data() {
    QTest::addColumn<QString>("role");
    QTest::addColumn<bool>("sklad");
    QTest::addColumn<bool>("listRight");
    QTest::addColumn<bool>("picker");
    QTest::addColumn<bool>("may");          // folders and the tool bar
    QTest::addColumn<bool>("mayProducts");  // products: the catalogue right besides
    QTest::newRow("administrator") << kRoleAdmin << true << false << false << true << true;
    QTest::newRow("user, catalogue") << kRoleUser << true << false << false << true << false;
    QTest::newRow("user with list right, catalogue") << kRoleUser << true << true << false << true << true;
    QTest::newRow("user without list right, picker") << kRoleUser << true << false << true << false << false;
    QTest::newRow("user with list right, picker") << kRoleUser << true << true << true << true << true;
    QTest::newRow("user without warehouse right") << kRoleUser << false << true << false << false << false;
    QTest::newRow("guest") << kRoleGuest << true << true << false << false << false;
  }
  void rights() {
    QFETCH(QString, role);
    QFETCH(bool, sklad);
    QFETCH(bool, listRight);
    QFETCH(bool, picker);
    QFETCH(bool, may);
    QFETCH(bool, mayProducts);
    logIn(role, sklad, listRight);
    open(picker);
    QCOMPARE(form->RzToolbar2->isVisibleTo(form.get()), may);
    QCOMPARE(form->folderTreeView->contextMenuPolicy(), may ? Qt::CustomContextMenu : Qt::NoContextMenu);
    if (picker && !may && sklad) QVERIFY(!form->btnProductEdit->isEnabled());  // the role table's row
    if (may) {
      QCOMPARE(form->btnProductAdd->isEnabled(), mayProducts);
      QCOMPARE(form->btnProductEdit->isEnabled(), mayProducts);
      QCOMPARE(form->btnProductDelete->isEnabled(), mayProducts);
    }

    // Double click, Enter, the buttons and a drop all test the same right.
    form->productsGrid->SetCurrentRow(0);
    form->PickCurrent();
    form->btnProductAdd_Click();
    // One card from the double click on a row and one from the add button, or none at all: a
    // refusal has to come before the card opens.
    QCOMPARE(cards, mayProducts ? 2 : 0);
    root()->setExpanded(true);
    // The handler takes product ids, here "Молоток", which starts in "Инструмент"; its group then
    // tells whether the move was carried out.
    form->DropOnFolder(node(paint), {QVariant(1)});
    QCOMPARE(count(QStringLiteral("SELECT f_Group FROM Products WHERE f_Id = 1")), mayProducts ? paint : tools);
    const int before = count(QStringLiteral("SELECT COUNT(*) FROM Products"));
    form->btnProductDelete_Click();
    // Only the refused case is checked. For a permitted user the outcome depends on the
    // confirmation, which has no answer queued here and is covered by deleteProduct.
    if (!mayProducts) QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Products")), before);
    // A name is waiting even for users without the right, so a missing row means that the command
    // stopped by itself.
    prompter->Answer(QStringLiteral("Новая"));
    form->btnAddGroup_Click();
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM ProductTypes WHERE f_Name = 'Новая'")), may ? 1 : 0);
    select(node(paint));
    // Changing the item's text is what an in-place edit ends in, so this tests that path without
    // opening an editor.
    node(paint)->setText(0, QStringLiteral("Лак"));
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM ProductTypes WHERE f_Name = 'Лак'")), may ? 1 : 0);
    if (!may) QCOMPARE(prompter->shown.size(), 0);  // refusals say nothing
    // Where the window's other commands work, a product command reached
    // anyway (the main window's tool bar calls them) says why it is refused.
    const QString refusal = QStringLiteral("Недостаточно прав для изменения данных.");
    if (may && !mayProducts) QCOMPARE(prompter->Texts().count(refusal), 4);  // edit, add, drop, delete
    if (mayProducts) QCOMPARE(prompter->Texts().count(refusal), 0);
  }

  void folderCommands() {
    open();
    root()->setExpanded(true);
    // New folder: the name must be free among the siblings.
    select(root());
    // "Краска" already lies under the root, so the first attempt is refused and the second name
    // goes through.
    prompter->Answer(QStringLiteral("Краска"));
    form->btnAddGroup_Click();
    QVERIFY(prompter->Saw(QStringLiteral("Папка с именем \"Краска\" уже существует!")));
    prompter->Answer(QStringLiteral("Клей"));
    form->btnAddGroup_Click();
    // A new folder goes to the end, after the existing siblings with orders 1 and 2.
    QCOMPARE(childTexts(root()), (QStringList{"Инструмент", "Краска", "Клей"}));
    // The new folder is selected and its (empty) list shown, so the next products land in it.
    QCOMPARE(form->folderTreeView->currentItem()->text(0), QStringLiteral("Клей"));
    QVERIFY(root()->isExpanded());
    QCOMPARE(shownNames(), QStringList{});
    // The root cannot be renamed, by the menu or in place, nor deleted.
    select(root());
    // Forgets the earlier messages, so the checks below cannot be met by an old one.
    prompter->Clear();
    form->RenameFClick();
    QVERIFY(prompter->Saw(QStringLiteral("Невозможно переименовать корневую папку!")));
    // Without this flag the tree opens no editor on the root, so the in-place way is closed before
    // any message is needed.
    QVERIFY(!(root()->flags() & Qt::ItemIsEditable));
    form->btnDeleteGruuop_Click();
    QVERIFY(prompter->Saw(QStringLiteral("Нельзя удалить корневую папку.")));
    // Menu rename, refused for a sibling's name.
    select(node(paint));
    prompter->Answer(QStringLiteral("Инструмент"));
    form->RenameFClick();
    QVERIFY(prompter->Saw(QStringLiteral("Папка с именем \"Инструмент\" уже существует!")));
    prompter->Answer(QStringLiteral("Лаки"));
    form->RenameFClick();
    QCOMPARE(node(paint)->text(0), QStringLiteral("Лаки"));
    // In place: an empty name puts the old one back.
    node(paint)->setText(0, QString());
    QCOMPARE(node(paint)->text(0), QStringLiteral("Лаки"));
    // The remembered name is the one a refused edit falls back to; it must follow the successful
    // menu rename and not keep "Краска".
    QCOMPARE(form->EditingFolderName, QStringLiteral("Лаки"));
    QCOMPARE(db->Scalar(QStringLiteral("SELECT f_Name FROM ProductTypes WHERE f_Id = @0"), {paint}).toString(), QStringLiteral("Лаки"));

    // Comments.
    prompter->Clear();
    // One character is too short here; the group chooser accepts the same comment.
    form->mmGroupNote->setPlainText(QStringLiteral("x"));
    form->BtnSaveGroupNote_Click();
    QVERIFY(prompter->Saw(QStringLiteral("Введите комментарий больше одного знака")));
    form->mmGroupNote->setPlainText(QStringLiteral("Для фасадов"));
    form->BtnSaveGroupNote_Click();
    QCOMPARE(db->Scalar(QStringLiteral("SELECT f_Note FROM ProductTypes WHERE f_Id = @0"), {paint}).toString(), QStringLiteral("Для фасадов"));

    // The order survives a reload.
    select(node(paint));
    // True moves the folder up, so "Лаки" passes "Инструмент" and becomes first.
    form->MoveFolder(true);
    QCOMPARE(childTexts(root()), (QStringList{"Лаки", "Инструмент", "Клей"}));
    // Showing the window again reads the tree from the database, so the order seen afterwards is
    // the stored one. The tree is lazy again, hence the second expansion.
    form->hide();
    form->show();
    root()->setExpanded(true);
    QCOMPARE(childTexts(root()), (QStringList{"Лаки", "Инструмент", "Клей"}));
  }

  void deleteFolderAsksWhatExists() {
    open();
    root()->setExpanded(true);
    node(tools)->setExpanded(true);
    // A folder with a sub-folder and a product: three questions; No, No.
    select(node(tools));
    // Yes to the folder itself, No to its sub-folders and No to its products. What is kept moves
    // to the root: "Гвозди" becomes a child of the root and "Молоток" gets group 0.
    prompter->Answer(true);
    prompter->Answer(false);
    prompter->Answer(false);
    form->btnDeleteGruuop_Click();
    QCOMPARE(prompter->Texts(), (QStringList{"Удалить выбранную папку?", "Удалить вложенные папки?",
                                             "Удалить внутренние товары / услуги?"}));
    QCOMPARE(childTexts(root()), (QStringList{"Краска", "Гвозди"}));
    QCOMPARE(count(QStringLiteral("SELECT f_Group FROM Products WHERE f_Name = 'Молоток'")), 0);
    // An empty folder asks only the first question; the Delete key works too.
    const int empty = folder(QStringLiteral("Пустая"));
    form->hide();
    form->show();
    root()->setExpanded(true);
    select(node(empty));
    prompter->Clear();
    prompter->Answer(true);
    // The tree handles Delete when the key is released, so only a release is sent.
    QTest::keyRelease(form->folderTreeView, Qt::Key_Delete);
    QCOMPARE(prompter->Texts(), QStringList{"Удалить выбранную папку?"});
    QVERIFY(!node(empty));
  }

  void productCard() {
    open();
    // No folder selected: the card does not open.
    form->folderTreeView->setCurrentItem(nullptr);
    form->btnProductAdd_Click();
    QVERIFY(prompter->Saw(QStringLiteral("Выберите группу.")));
    QCOMPARE(cards, 0);

    root()->setExpanded(true);
    select(node(paint));
    // Starts at a value the field cannot show, so 0 below proves that the card was opened and
    // turned the -4 into 0.
    double stockShown = -1;
    form->ExecCard = [&](TfmProductEditor& card) -> int {
      ++cards;
      card.FormShow();
      card.textName->setText(QStringLiteral("Грунт"));
      // The price is typed with a comma and comes back as "120.5" at the next opening.
      card.textPrice->setText(QStringLiteral("120,5"));
      card.factCount->setValue(-4);
      stockShown = card.factCount->value();
      card.mmNote->setPlainText(QStringLiteral("строка 1\nстрока 2"));
      // Enter in the memo saves and closes.
      QTest::keyClick(card.mmNote, Qt::Key_Return);
      return card.result();
    };
    form->btnProductAdd_Click();
    QCOMPARE(stockShown, 0.0);
    const int id = count(QStringLiteral("SELECT f_Id FROM Products WHERE f_Name = 'Грунт'"));
    QVERIFY(id > 0);
    QCOMPARE(count(QStringLiteral("SELECT f_Group FROM Products WHERE f_Id = @0"), {id}), paint);
    // The line break is dropped when saving, with no space in its place, so the two lines run
    // together.
    QCOMPARE(db->Scalar(QStringLiteral("SELECT f_Note FROM Products WHERE f_Id = @0"), {id}).toString(), QStringLiteral("строка 1строка 2"));
    QCOMPARE(shownNames(), (QStringList{"Эмаль белая", "Грунт"}));
    QCOMPARE(form->CurrentProductId(), id);  // the list stands on the new row

    // Editing the name asks about the sale lines.
    db->Exec(QStringLiteral("INSERT INTO SaleProducts (f_Sale, f_Product, f_Name) VALUES (1, @0, 'Грунт')"), {id});
    QStringList seen;
    form->ExecCard = [&](TfmProductEditor& card) -> int {
      ++cards;
      card.FormShow();
      seen << card.textName->text() << card.textPrice->text();
      card.textName->setFocus();
      // Real key presses at the end of the name, so the card notices an edit by the user and sets
      // NameChanged: "Грунт" becomes "Грунт GF".
      QTest::keyClick(card.textName, Qt::Key_End);
      QTest::keyClicks(card.textName, QStringLiteral(" GF"));
      seen << (card.NameChanged ? QStringLiteral("changed") : QString());
      // The Enter of the number pad is a key of its own in Qt, different from Return, and must
      // save as well.
      QTest::keyClick(card.textName, Qt::Key_Enter);
      return card.result();
    };
    prompter->Clear();
    prompter->Answer(true);
    form->btnProductEdit_Click();
    QCOMPARE(seen, (QStringList{"Грунт", "120.5", "changed"}));
    QCOMPARE(prompter->Texts(), QStringList{"Изменить наименование данного товара в тех продажах, где он фигурирует?"});
    QCOMPARE(db->Scalar(QStringLiteral("SELECT f_Name FROM SaleProducts")).toString(), QStringLiteral("Грунт GF"));
    // Creating and then editing the product leaves at least four journal entries under its id; the
    // test fixes a lower limit, not the exact number.
    QVERIFY(count(QStringLiteral("SELECT COUNT(*) FROM HistoryJournal WHERE f_type = 'Товар' AND f_objectId = @0"), {id}) >= 4);

    // Esc cancels.
    form->ExecCard = [this](TfmProductEditor& card) -> int {
      ++cards;
      card.FormShow();
      card.textName->setText(QStringLiteral("не сохранится"));
      QTest::keyClick(card.textName, Qt::Key_Escape);
      return card.result();
    };
    form->btnProductEdit_Click();
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Products WHERE f_Name = 'не сохранится'")), 0);
  }

  // "Добавление нового товара / услуги": the name has the focus at every
  // opening, an empty name is refused, and only what the user types or picks
  // in the unit field becomes a unit of the list.
  void productDialogNameUnitsAndFocus() {
    open();
    root()->setExpanded(true);
    select(node(paint));
    // Reads the stored units, which are the values of collection 18, in the order they were added.
    const auto units = [this] {
      TDataSet q(db.get());
      q.SQL = QStringLiteral("SELECT f_Value FROM CollectionValue WHERE f_Collection = 18 ORDER BY f_Id");
      q.Open();
      QStringList out;
      for (int r = 0; r < q.RecordCount(); ++r) out << q.ValueAt(r, 0).toString();
      return out;
    };
    QStringList focused;
    form->ExecCard = [&](TfmProductEditor& card) -> int {
      ++cards;
      // A real show() is used here instead of FormShow, because the focus is what the test looks
      // at.
      card.show();
      focused << (card.focusWidget() ? card.focusWidget()->objectName() : QString());
      // A failed QCOMPARE returns without a value, which a lambda returning int cannot do; the
      // inner lambda takes that return. The next check is wrapped for the same reason.
      [&] { QCOMPARE(card.windowTitle(), QStringLiteral("Добавление нового товара / услуги")); }();
      // An empty name: refused, the card stays open.
      card.btnOk_Click();
      [&] { QVERIFY(card.isVisible()); }();
      card.textName->setText(QStringLiteral("Бумага А4 500 л."));
      card.textPrice->setText(QStringLiteral("25.50"));
      card.cbUnits->setFocus();  // the focus left elsewhere at closing
      // Setting the text in code emits no textEdited, so "1000" must not count as the user's
      // choice: the product is saved with unit 0 and the list of units stays empty.
      card.cbUnits->setEditText(QStringLiteral("1000"));  // not typed there by the user
      card.btnOk_Click();
      card.hide();
      return card.result();
    };
    form->btnProductAdd_Click();
    QCOMPARE(prompter->Texts(), QStringList{QStringLiteral("Необходимо заполнить поле \"Наименование\".")});
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Products WHERE f_Name = ''")), 0);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Products WHERE f_Name = 'Бумага А4 500 л.' AND f_Units = 0")), 1);
    QCOMPARE(units(), QStringList());

    // The next opening: the name has the focus again; a unit typed in its field is kept.
    form->ExecCard = [&](TfmProductEditor& card) -> int {
      ++cards;
      card.show();
      focused << (card.focusWidget() ? card.focusWidget()->objectName() : QString());
      card.textName->setText(QStringLiteral("Скрепки"));
      // Setting the text and emitting textEdited by hand together stand for typing, the signal
      // being what tells the user's input from text set in code.
      card.cbUnits->lineEdit()->setText(QStringLiteral("пачка"));
      emit card.cbUnits->lineEdit()->textEdited(QStringLiteral("пачка"));
      card.btnOk_Click();
      card.hide();
      return card.result();
    };
    form->btnProductAdd_Click();
    QCOMPARE(focused, (QStringList{QStringLiteral("textName"), QStringLiteral("textName")}));
    QCOMPARE(units(), QStringList{QStringLiteral("пачка")});
    // f_Units keeps the id of the unit, so the inner query looks up its text.
    QCOMPARE(db->Scalar(QStringLiteral("SELECT (SELECT f_Value FROM CollectionValue WHERE f_Id = f_Units) FROM Products "
                                       "WHERE f_Name = 'Скрепки'"))
                 .toString(),
             QStringLiteral("пачка"));
  }

  void deleteProduct() {
    open();
    // The sale gets id 1 in the empty table and the number 12. The line refers to it by id, while
    // the refusal names the number.
    db->Exec(QStringLiteral("INSERT INTO Sales (f_Number) VALUES (12)"));
    db->Exec(QStringLiteral("INSERT INTO SaleProducts (f_Sale, f_Product) VALUES (1, 1)"));
    // "Редактировать" on an empty list, or Enter there, opens the card for a new product.
    form->txtFinder->setText(QStringLiteral("ничего"));
    // -1 tells a card that never opened from one opened for a new product, whose id is 0. It is
    // set again before the second way is tried.
    int cardProduct = -1;
    form->ExecCard = [&](TfmProductEditor& card) -> int {
      cardProduct = card.ProductId;
      return 0;
    };
    form->btnProductEdit_Click();
    QCOMPARE(cardProduct, 0);
    cardProduct = -1;
    // Sent to the view inside the grid, because that is the widget which has the focus in use.
    QTest::keyClick(form->productsGrid->View(), Qt::Key_Return);
    QCOMPARE(cardProduct, 0);
    form->txtFinder->clear();
    select(root());
    form->folderTreeViewClick();
    QCOMPARE(form->textSize->text(), QStringLiteral("Выделена папка: \"Все позиции\" | Позиций в папке: 4"));
    form->productsGrid->SetCurrentRow(0);  // "Молоток", used by sale 12
    form->btnProductDelete_Click();
    QVERIFY(prompter->Saw(QStringLiteral("Продажа № 12")));
    // A product used in a sale is refused and no row is lost; row 1, "Гвоздь 50", is in no sale
    // and needs only the confirmation.
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Products")), 4);
    form->productsGrid->SetCurrentRow(1);
    prompter->Answer(true);
    form->btnProductDelete_Click();
    QVERIFY(prompter->Saw(QStringLiteral("Удалить выбранный продукт?")));
    QCOMPARE(shownNames(), (QStringList{"Молоток", "Эмаль белая", "Без папки"}));
    // The count follows the list.
    QCOMPARE(form->textSize->text(), QStringLiteral("Выделена папка: \"Все позиции\" | Позиций в папке: 3"));
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM HistoryJournal WHERE f_Text = 'Удален товар \"Гвоздь 50\"'")), 1);
    form->txtFinder->setText(QStringLiteral("ничего"));
    prompter->Clear();
    form->btnProductDelete_Click();
    QCOMPARE(prompter->Texts(), QStringList{"Продукт не выбран"});
  }

  // The second row of the list is product 2, so Enter picks 2. An empty list or Esc leaves 0,
  // which stands for nothing picked.
  void pickMode_data() {
    QTest::addColumn<int>("keyPressed");
    QTest::addColumn<bool>("emptyList");
    QTest::addColumn<int>("picked");
    QTest::newRow("Enter") << int(Qt::Key_Return) << false << 2;
    QTest::newRow("Enter, empty list") << int(Qt::Key_Return) << true << 0;
    QTest::newRow("Esc") << int(Qt::Key_Escape) << false << 0;
  }
  void pickMode() {
    QFETCH(int, keyPressed);
    QFETCH(bool, emptyList);
    QFETCH(int, picked);
    open(true);
    // open() has shown the window already; it is hidden so that exec() opens it afresh, this time
    // in pick mode.
    form->hide();
    form->PickMode = 1;
    // exec() blocks until the window closes, so the input is queued first and runs inside its
    // event loop.
    QTimer::singleShot(0, form.get(), [&] {
      if (emptyList) form->txtFinder->setText(QStringLiteral("ничего"));
      form->productsGrid->SetCurrentRow(1);
      form->productsGrid->View()->setFocus();
      key(form->productsGrid->View(), keyPressed);
    });
    form->exec();
    QCOMPARE(form->PickedProductId, picked);
    // In pick mode Enter chooses the product and must not open its card, not even on an empty
    // list.
    QCOMPARE(cards, 0);
    // A double click picks as well.
    QTimer::singleShot(0, form.get(), [&] {
      form->productsGrid->SetCurrentRow(2);
      emit form->productsGrid->RowActivated(2);
    });
    // The same window is run again. Where the search box had emptied the list, this also shows
    // that a new opening lists all products, as row 2 must be product 3.
    form->exec();
    QCOMPARE(form->PickedProductId, 3);
  }

  void dropMovesProducts() {
    open();
    root()->setExpanded(true);
    // A row dragged from the grid onto a folder.
    form->productsGrid->SetCurrentRow(2);  // "Эмаль белая"
    const QModelIndex cell = form->productsGrid->Model()->index(2, 0);
    // The mime data comes from the grid's own model, so the test uses the same format as a real
    // drag.
    std::unique_ptr<QMimeData> mime(form->productsGrid->Model()->mimeData({cell}));
    // "Гвозди" is not in the tree while its parent is closed, so the drop lands on "Инструмент",
    // as the check below expects.
    const QPoint at = form->folderTreeView->visualItemRect(node(nails) ? node(nails) : node(tools)).center();
    QDropEvent drop(at, Qt::MoveAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QDragEnterEvent enter(at, Qt::MoveAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    // Sent in the order of a real drag: enter, move, drop. They go to the viewport, because that
    // is where an item view receives its drag events.
    QApplication::sendEvent(form->folderTreeView->viewport(), &enter);
    QDragMoveEvent move(at, Qt::MoveAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(form->folderTreeView->viewport(), &move);
    QVERIFY(move.isAccepted());
    QApplication::sendEvent(form->folderTreeView->viewport(), &drop);
    QCOMPARE(count(QStringLiteral("SELECT f_Group FROM Products WHERE f_Id = 3")), tools);
    // After the drop the list shows the target folder, although the root stays the selected node,
    // as the last check confirms.
    QCOMPARE(shownNames(), (QStringList{"Молоток", "Эмаль белая"}));
    form->DropOnFolder(root(), {QVariant(3)});
    // The root stands for no folder, so a product dropped on it gets group 0.
    QCOMPARE(count(QStringLiteral("SELECT f_Group FROM Products WHERE f_Id = 3")), 0);
    QCOMPARE(shownNames().size(), 4);  // the root lists all
    form->DropOnFolder(node(tools), {QVariant(3)});
    QCOMPARE(shownNames(), (QStringList{"Молоток", "Эмаль белая"}));
    // The movements pane opens to a width and closes again.
    form->resize(1200, 700);
    form->SetOperationsWidth(500);
    QCOMPARE(form->OperationsWidth(), 500);
    form->SetOperationsWidth(0);
    QCOMPARE(form->OperationsWidth(), 0);
    QCOMPARE(form->folderTreeView->currentItem(), root());  // the selection stays
  }

  void movementsPane() {
    db->Exec(QStringLiteral("INSERT INTO CollectionValue (f_Collection, f_Value) VALUES (18, 'шт')"));
    db->Exec(QStringLiteral("UPDATE Products SET f_Units = @0 WHERE f_Id = 1"), {db->LastInsertId()});
    // Two sales in different states. The first two movements below name them in f_syscomment and
    // take their status from them; "П-1" matches no sale and stays without a status.
    db->Exec(QStringLiteral("INSERT INTO Sales (f_Number, f_CloseState) VALUES (1, 0)"));
    db->Exec(QStringLiteral("INSERT INTO Sales (f_Number, f_CloseState) VALUES (2, 9)"));
    db->Exec(QStringLiteral("INSERT INTO ProductOperations (f_prod, f_syscomment, f_sale, f_writeoff, f_contrName) VALUES "
                            "(1, '1', 2, 2, 'ООО Ромашка'), (1, '2', 1.5, 1.5, 'ИП Петров'), (1, 'П-1', 0, 0, 'Поставщик')"));
    open();
    form->productsGrid->SetCurrentRow(0);
    form->ShowProductOperations();
    QCOMPARE(form->lblProdName->text(), QStringLiteral("Операции по товару (услуге): \"Молоток\""));
    QCOMPARE(form->qProdCard->RecordCount(), 3);
    // The caption adds up the column over the rows shown and appends the product's unit: 2 + 1.5 +
    // 0 gives "3.5 шт".
    QCOMPARE(form->prodsGrid->Model()->Caption(form->prodsGrid->Model()->FieldColumn(QStringLiteral("f_writeOff"))),
             QStringLiteral("Количество: 3.5 шт"));
    form->cmbFilter->setCurrentIndex(2);  // "Предзаказ"
    QCOMPARE(form->qProdCard->RecordCount(), 1);
    QCOMPARE(form->qProdCard->Value(QStringLiteral("f_StatusText")).toString(), QStringLiteral("Предзаказ"));
    // Another product lists all its movements while the combo keeps its text.
    form->productsGrid->SetCurrentRow(1);
    QCOMPARE(form->cmbFilter->currentText(), QStringLiteral("Предзаказ"));
    // "Гвоздь 50" has neither movements nor a unit, so the sum is 0 and the caption ends in a
    // space.
    QCOMPARE(form->prodsGrid->Model()->Caption(form->prodsGrid->Model()->FieldColumn(QStringLiteral("f_writeOff"))),
             QStringLiteral("Количество: 0 "));
    form->productsGrid->SetCurrentRow(0);
    // All three rows return although the combo still reads "Предзаказ": changing the product drops
    // the filter, and only a new choice in the combo sets it again.
    QCOMPARE(form->qProdCard->RecordCount(), 3);

    // Export of the visible columns and all rows.
    QTemporaryDir dir;
    // Given without an extension; the export adds .xlsx, as the path read below shows.
    const QString path = dir.filePath(QStringLiteral("movements"));
    prompter->Answer(path);
    form->btnToExcelClick();
    QCOMPARE(prompter->proposed, QStringList{QStringLiteral("Операции по товару.xlsx")});
    const TXlsxSheet sheet = TXlsxReader::ReadSheet(path + QStringLiteral(".xlsx"));
    // One heading row and three movements.
    QCOMPARE(sheet.RowCount(), 4);
    QStringList head;
    for (int c = 0; c < sheet.ColumnCount(); ++c) head << sheet.Text(0, c);
    QVERIFY(head.contains(QStringLiteral("Контрагент")));
    QVERIFY(head.contains(QStringLiteral("Статус")));
    // A column hidden in the grid is left out of the file.
    QVERIFY(!head.contains(QStringLiteral("Тип контрагента")));
    const int status = int(head.indexOf(QStringLiteral("Статус")));
    QCOMPARE(sheet.Text(1, status), QStringLiteral("Открыта"));
    // The third movement belongs to no sale, so its status cell is empty.
    QCOMPARE(sheet.Text(3, status), QString());
    // An empty file name is how the prompter reports Cancel.
    prompter->Answer(QString());
    form->btnToExcelClick();  // Cancel writes nothing
  }

  // "Добавить закупку" of the movements pane: a receipt of the current product
  // raises its stock and shows among its movements under "Приход".
  void receiptFromTheMovementsPane() {
    db->Exec(QStringLiteral("INSERT INTO Providers (f_FullName) VALUES ('ООО Поставка')"));
    const int provider = int(db->LastInsertId());
    open();
    QVERIFY(!form->btnAddZakupka->isHidden());
    QCOMPARE(form->btnAddZakupka->text(), QStringLiteral("Добавить закупку"));
    form->productsGrid->SetCurrentRow(0);  // "Молоток", 5 in stock
    QString caption, shownProduct;
    // Plays the user in the receipt dialog: notes what it shows, fills it in and accepts. The
    // supplier list opens from inside it, so it gets a hook of its own.
    form->ExecReceipt = [&](TfrmAddPrihod& d) {
      caption = d.windowTitle();
      shownProduct = d.Product->text();
      d.ExecProviders = [provider](TfrmSelectProv& p) {
        p.SelectedId = provider;
        p.SelectedName = QStringLiteral("ООО Поставка");
        return int(QDialog::Accepted);
      };
      // Opens the supplier list, so ExecProviders must be set by now; the dialog takes the
      // supplier from the result.
      d.PostavPropertiesButtonClick();
      d.NomerPrihoda->setText(QStringLiteral("П-9"));
      d.DatePrihod->setValue(QDate(2026, 2, 3));
      d.Kolvo->setValue(4);
      d.zCena->setValue(3);
      return int(QDialog::Accepted);
    };
    form->btnAddZakupka->click();
    QCOMPARE(caption, QStringLiteral("Добавление закупки"));
    QCOMPARE(shownProduct, QStringLiteral("Молоток"));
    // 5 in stock and 4 received give 9.
    QCOMPARE(db->Scalar(QStringLiteral("SELECT f_factq FROM Products WHERE f_Id = 1")).toDouble(), 9.0);
    // Joined into one string to check the whole movement at once: type 0, the supplier's id, the
    // receipt number and the sum 4 × 3 = 12.0. A second movement row is ruled out by the count of
    // 1 below.
    QCOMPARE(db->Scalar(QStringLiteral("SELECT f_type || '|' || f_contr || '|' || f_syscomment || '|' || f_summ "
                                       "FROM ProductOperations")).toString(),
             QStringLiteral("0|%1|П-9|12.0").arg(provider));
    // The list shows the new stock on the same product, the pane the receipt.
    QCOMPARE(form->productQuery->ValueAt(form->productsGrid->CurrentRow(), form->productQuery->FieldIndex("f_Name")).toString(),
             QStringLiteral("Молоток"));
    QCOMPARE(form->productQuery->ValueAt(form->productsGrid->CurrentRow(), form->productQuery->FieldIndex("f_factq")).toDouble(), 9.0);
    QCOMPARE(form->qProdCard->RecordCount(), 1);
    QCOMPARE(form->qProdCard->Value(QStringLiteral("f_contrName")).toString(), QStringLiteral("ООО Поставка"));
    QVERIFY(form->prodsGrid->VisibleFields().contains(QStringLiteral("f_debtor")));
    // "Молоток" has no unit in this test, so the caption ends in a space after the 4.
    QCOMPARE(form->prodsGrid->Model()->Caption(form->prodsGrid->Model()->FieldColumn(QStringLiteral("f_debtor"))),
             QStringLiteral("Приход (кол-во): 4 "));

    // Cancelled: nothing; a guest: nothing.
    form->ExecReceipt = [](TfrmAddPrihod&) { return int(QDialog::Rejected); };
    form->btnAddZakupka->click();
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM ProductOperations")), 1);
    // The catalogue as a picker offers no receipt.
    form->hide();
    // Set while the window is hidden; the button is hidden when the window is shown again.
    form->PickMode = 1;
    form->show();
    QVERIFY(form->btnAddZakupka->isHidden());
  }

  void groupChooser() {
    TfmGroupTreeForm chooser(db.get(), Tests::Session());
    QCOMPARE(chooser.windowTitle(), QStringLiteral("Справочник \"Товары / Услуги\""));
    // Queued before exec(), which returns only when the click closes the chooser. It returns 1 for
    // OK and 2 for Cancel.
    QTimer::singleShot(0, &chooser, [&] { chooser.btnOk->click(); });
    QCOMPARE(chooser.exec(), 1);
    // Tag carries the id of the chosen group; 0 is the root.
    QCOMPARE(chooser.Tag, 0);
    QCOMPARE(chooser.SelectedName, QStringLiteral("Товары / Услуги"));  // the show moved the selection
    QTimer::singleShot(0, &chooser, [&] { chooser.btnOk->click(); });
    chooser.exec();
    QCOMPARE(chooser.SelectedName, QStringLiteral("Торары / Услуги"));  // the root was already selected

    // One timer plays a whole visit inside a single exec(): add a sub-group under "Краска", save a
    // comment, delete the sub-group and accept "Краска" itself.
    QTimer::singleShot(0, &chooser, [&] {
      QTreeWidgetItem* r = chooser.folderTreeView->Root();
      r->setExpanded(true);
      chooser.folderTreeView->setCurrentItem(chooser.folderTreeView->FindFolder(paint));
      // A sibling's name is allowed here; a one-character comment too.
      prompter->Answer(QStringLiteral("Краска"));
      chooser.btnAddGroup_Click();
      chooser.mmGroupNote->setPlainText(QStringLiteral("x"));
      chooser.BtnSaveGroupNote_Click();
      // Deleting an empty group still asks all three questions.
      chooser.folderTreeView->FindFolder(paint)->setExpanded(true);
      // The new group is the only child of "Краска", so index 0 finds it without knowing its id.
      chooser.folderTreeView->setCurrentItem(chooser.folderTreeView->FindFolder(paint)->child(0));
      prompter->Answer(true);
      prompter->Answer(true);
      prompter->Answer(true);
      chooser.btnDeleteGruuop_Click();
      chooser.folderTreeView->setCurrentItem(chooser.folderTreeView->FindFolder(paint));
      chooser.btnOk->click();
    });
    QCOMPARE(chooser.exec(), 1);
    QCOMPARE(chooser.Tag, paint);
    QCOMPARE(chooser.SelectedName, QStringLiteral("Краска"));
    QCOMPARE(db->Scalar(QStringLiteral("SELECT f_Note FROM ProductTypes WHERE f_Id = @0"), {paint}).toString(), QStringLiteral("x"));
    // The first recorded text is the question for the new group's name, so the comparison starts
    // at the second.
    QCOMPARE(prompter->Texts().mid(1), (QStringList{"Удалить выбранную группу?", "Удалить вложенные группы?",
                                                     "Удалить внутренние товары / услуги?"}));
    // The sub-group had the same name, so one remaining row means that it was deleted and its
    // parent kept.
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM ProductTypes WHERE f_Name = 'Краска'")), 1);

    // Without the warehouse right nothing changes.
    logIn(kRoleUser, false);
    QTimer::singleShot(0, &chooser, [&] {
      chooser.folderTreeView->setCurrentItem(chooser.folderTreeView->Root());
      prompter->Answer(QStringLiteral("Чужая"));
      chooser.btnAddGroup_Click();
      chooser.btnCancel->click();
    });
    QCOMPARE(chooser.exec(), 2);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM ProductTypes WHERE f_Name = 'Чужая'")), 0);
  }

  void warehouseWindow() {
    TSklad sklad(db.get(), Tests::Session());
    QCOMPARE(sklad.pageControl->tabText(0), QStringLiteral("Товары/Услуги"));
    QCOMPARE(sklad.pageControl->tabText(1), QStringLiteral("Поставщики"));
    // The catalogue is placed inside the tab as a child of the panel and is no window of its own
    // here.
    QCOMPARE(sklad.ProductTree->parentWidget(), sklad.panelProducts);
    QTimer::singleShot(0, &sklad, [&] {
      QCOMPARE(sklad.ProductTree->productQuery->RecordCount(), 4);
      sklad.ProductTree->productsGrid->View()->setFocus();
      // Esc in the embedded grid must close the whole warehouse window. If it only hid the
      // catalogue inside, exec() would not return and the tab would be empty next time, which the
      // last check rules out.
      QTest::keyClick(sklad.ProductTree->productsGrid->View(), Qt::Key_Escape);
    });
    QCOMPARE(sklad.exec(), int(QDialog::Rejected));
    QVERIFY(sklad.ProductTree->isVisibleTo(&sklad));
  }

  void mainWindowProductsPage() {
    TMainForm main(Tests::Session());
    // Hands the database to the main window, so it must come before the products page is loaded.
    main.LoadClientRegistry(db.get());
    main.ProductsPage()->LoadProductPage();
    // Hides the member of the same name for the rest of this test; it is the catalogue embedded in
    // the main window.
    TfmProductTreeForm* tree = main.ProductsPage()->ProductTree();
    QVERIFY(tree);
    QCOMPARE(tree->parentWidget(), main.skladTabSheet->findChild<QWidget*>(QStringLiteral("panelProds")));
    QVERIFY(!tree->isWindow());
    tree->FormShow();
    // The catalogue's status line shows only while its page is shown.
    const QString clients = main.textSize->text();
    // The catalogue is loaded but its tab is not in front, so the click must leave the status text
    // of the current page alone. After the tab is switched, the same call writes it.
    tree->folderTreeViewClick();
    QCOMPARE(main.textSize->text(), clients);
    main.pageControl->setCurrentWidget(main.skladTabSheet);
    tree->folderTreeViewClick();
    QCOMPARE(main.textSize->text(), QStringLiteral("Выделена папка: \"Все позиции\" | Позиций в папке: 4"));
  }
};

ORVANTA_TEST_MAIN(TestProductCatalogue);

}  // namespace tst_productcatalogue
#include "tst_productcatalogue.moc"
