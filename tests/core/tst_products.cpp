// The product catalogue's rules against a real database: folders (order,
// names, deletion with each answer, loops, rights), product lists and search,
// the card's save with its history lines, deletion, stock movements.
#include <QProcess>
#include <functional>
#include <QtTest>

#include "Errors.h"
#include "ExcelImport.h"
#include "ProductFolders.h"
#include "Products.h"
#include "TConnection.h"
#include "TDataSet.h"
#include "TSession.h"
#include "TestTree.h"
#include "TestRegistry.h"

namespace tst_products {

namespace {

// Exercises the catalogue's folder, product and movement stores on a database set up anew for
// every test row. Helpers fill tables, mostly by plain SQL, then a test calls a store and reads
// back rows, history lines or captions. The shared session holds full user rights, so preparation
// succeeds; tests about rights build a second session and pass that to the call under test.
// Product saves take the card as loaded and the card as edited, and much of what is checked
// follows from writing only the difference. Folder key 0 stands for the top level, or for the
// whole catalogue in lists and counts.
TSession keeper(bool sklad = true, const QString& role = kRoleUser, bool listRight = true) {
  TSession s;
  s.LoggedIn = true;
  s.UserId = 1;
  s.UserAccess = role;
  s.CanSklad = sklad;
  s.MayChangeCollections = listRight;
  return s;
}

}  // namespace

class TestProducts : public QObject {
  Q_OBJECT

  std::unique_ptr<TestTree> tree;
  // Declared after tree because members are destroyed in reverse order: the connection has to
  // close before the tree it came from goes away.
  std::unique_ptr<TConnection> db;
  TSession s = keeper();

  // Goes through the real store with the shared session, so a new folder gets its place after its
  // siblings just as it does in use.
  int folder(const QString& name, int parent = 0) { return ProductFolderStore::Create(*db, s, parent, name); }
  // Inserts directly instead of calling ProductStore::Save, so preparation leaves no history lines
  // and tests can compare the whole journal with what their own calls wrote.
  int product(const QString& name, int group = 0, double factq = 0) {
    db->Exec(QStringLiteral("INSERT INTO Products (f_Name, f_Group, f_factq, f_Units) VALUES (@0, @1, @2, 0)"),
             {name, group, factq});
    return int(db->LastInsertId());
  }
  // Returns the key to put in Products.f_Units; lists and cards then show the value's name instead
  // of the key.
  int unit(const QString& name) {
    db->Exec(QStringLiteral("INSERT INTO CollectionValue (f_Collection, f_Value) VALUES (18, @0)"), {name});
    return int(db->LastInsertId());
  }
  // The number and the returned key are different things: sale lines and movements refer to the
  // key, while messages to the user show the number. The shipment date is fixed so that
  // movementsTotalsAndStates can compare it.
  int sale(int number, int state) {
    db->Exec(QStringLiteral("INSERT INTO Sales (f_Number, f_CloseState, f_DateShipment) VALUES (@0, @1, '2026-03-01')"),
             {number, state});
    return int(db->LastInsertId());
  }
  // Takes the name separately from the product, because a sale line keeps its own copy, which may
  // differ from the catalogue.
  void line(int saleId, int productId, const QString& name) {
    db->Exec(QStringLiteral("INSERT INTO SaleProducts (f_Sale, f_Product, f_Name) VALUES (@0, @1, @2)"),
             {saleId, productId, name});
  }
  QStringList names(const QVector<TProductFolder>& fs) {
    QStringList out;
    for (const auto& f : fs) out << f.Name;
    return out;
  }
  // Sorting by key gives the lines in the order they were written, which the tests compare too.
  // Only lines of the product type are read, so other entries cannot disturb the comparison.
  QStringList history() {
    TDataSet q(db.get());
    q.SQL = QStringLiteral("SELECT f_Text FROM HistoryJournal WHERE f_type = 'Товар' ORDER BY f_id");
    q.Open();
    QStringList out;
    for (int r = 0; r < q.RecordCount(); ++r) out << q.ValueAt(r, 0).toString();
    return out;
  }
  // Despite its name it also reads single integer columns such as f_Group.
  int count(const QString& sql, const QVariantList& v = {}) { return db->Scalar(sql, v).toInt(); }

private slots:
  // Qt Test calls this before each test and each data row, so nothing one row writes is seen by
  // the next, and keys can be counted on to start afresh.
  void init() {
    tree = std::make_unique<TestTree>();
    db = tree->Connect();
    s = keeper();
  }
  void cleanup() {
    // Same order as destruction: first the connection, then the tree with the database.
    db.reset();
    tree.reset();
  }

  void foldersKeepTheirOrderAndKeys() {
    // All three stand at the top level in the order of creation. "Внутри" and the product go into
    // "Бета", the folder that is moved first, to show whether its contents follow.
    const int a = folder(QStringLiteral("Альфа")), b = folder(QStringLiteral("Бета")), c = folder(QStringLiteral("Гамма"));
    const int sub = folder(QStringLiteral("Внутри"), b);
    const int p = product(QStringLiteral("Винт"), b);
    QCOMPARE(names(ProductFolderStore::Children(*db, 0)), (QStringList{"Альфа", "Бета", "Гамма"}));
    QVERIFY(ProductFolderStore::Children(*db, 0)[1].HasChildren);
    QVERIFY(!ProductFolderStore::Children(*db, 0)[0].HasChildren);

    // The last argument is true for up and false for down, and the result says whether anything
    // moved. From Альфа, Бета, Гамма this gives Бета, Альфа, Гамма; moving "Альфа" down then gives
    // Бета, Гамма, Альфа.
    QVERIFY(ProductFolderStore::Move(*db, s, b, true));
    QVERIFY(!ProductFolderStore::Move(*db, s, b, true));  // already first
    QVERIFY(ProductFolderStore::Move(*db, s, a, false));
    QVERIFY(!ProductFolderStore::Move(*db, s, a, false));  // already last
    QCOMPARE(names(ProductFolderStore::Children(*db, 0)), (QStringList{"Бета", "Гамма", "Альфа"}));
    // Keys did not change: the product and the sub-folder stay with "Бета".
    QCOMPARE(count(QStringLiteral("SELECT f_Group FROM Products WHERE f_Id = @0"), {p}), b);
    QCOMPARE(ProductFolderStore::Read(*db, sub).Parent, b);
    // A new folder goes last.
    folder(QStringLiteral("Дельта"));
    QCOMPARE(names(ProductFolderStore::Children(*db, 0)).last(), QStringLiteral("Дельта"));
    QVERIFY(ProductFolderStore::NameTaken(*db, 0, QStringLiteral("Гамма")));
    // A name has to be unique only among folders with the same parent.
    QVERIFY(!ProductFolderStore::NameTaken(*db, b, QStringLiteral("Гамма")));
    // The last argument leaves one folder out of the search, so that a folder does not clash with
    // its own name while being renamed.
    QVERIFY(!ProductFolderStore::NameTaken(*db, 0, QStringLiteral("Гамма"), c));
  }

  void deleteFolder_data() {
    // The two answers are independent, so all four combinations are run.
    QTest::addColumn<bool>("subfolders");
    QTest::addColumn<bool>("products");
    QTest::newRow("keep both") << false << false;
    QTest::newRow("delete sub-folders") << true << false;
    QTest::newRow("delete products") << false << true;
    QTest::newRow("delete both") << true << true;
  }
  void deleteFolder() {
    QFETCH(bool, subfolders);
    QFETCH(bool, products);
    // A chain of three levels, Верх, Середина, Низ, with "Другая" beside it. Two levels under the
    // deleted folder are needed to tell a direct child from a deeper one.
    const int top = folder(QStringLiteral("Верх")), mid = folder(QStringLiteral("Середина"), top),
              low = folder(QStringLiteral("Низ"), mid), other = folder(QStringLiteral("Другая"));
    const int inTop = product(QStringLiteral("в верхней"), top), inLow = product(QStringLiteral("в нижней"), low);
    const int elsewhere = product(QStringLiteral("в другой"), other);
    line(sale(1, 0), inTop, QStringLiteral("в верхней"));  // no sale-line check here

    ProductFolderStore::DeleteTree(*db, s, top, subfolders, products);

    // Read reports a missing folder by an Id of 0 and does not throw, which the next checks rely
    // on.
    QCOMPARE(ProductFolderStore::Read(*db, top).Id, 0);
    QCOMPARE(ProductFolderStore::Read(*db, mid).Id == 0, subfolders);
    QCOMPARE(ProductFolderStore::Read(*db, low).Id == 0, subfolders);
    if (!subfolders) {
      QCOMPARE(ProductFolderStore::Read(*db, mid).Parent, 0);  // top-level now, after "Другая"
      QCOMPARE(names(ProductFolderStore::Children(*db, 0)), (QStringList{"Другая", "Середина"}));
      // Only the direct child is moved up to the top level; deeper folders keep their parent, so
      // the kept branch stays in one piece.
      QCOMPARE(ProductFolderStore::Read(*db, low).Parent, mid);
    }
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Products WHERE f_Id = @0"), {inTop}), products ? 0 : 1);
    // A kept product must not point to a folder that is gone, so its group becomes 0.
    if (!products) QCOMPARE(count(QStringLiteral("SELECT f_Group FROM Products WHERE f_Id = @0"), {inTop}), 0);
    // Products of deleted sub-folders go with them; of kept ones they stay.
    const int lowGroup = count(QStringLiteral("SELECT f_Group FROM Products WHERE f_Id = @0"), {inLow});
    // Existence is read separately from the group, since with sub-folders deleted the product's
    // fate depends on the other answer.
    const bool lowExists = count(QStringLiteral("SELECT COUNT(*) FROM Products WHERE f_Id = @0"), {inLow}) == 1;
    // With sub-folders kept, the product in "Низ" stays where it was even when products are to be
    // deleted: that answer covers only the folders that are actually removed.
    if (!subfolders) QCOMPARE(lowGroup, low);
    else QCOMPARE(lowExists, !products);
    // A product in a folder outside the deleted branch must keep its group in all four cases.
    QCOMPARE(count(QStringLiteral("SELECT f_Group FROM Products WHERE f_Id = @0"), {elsewhere}), other);
  }

  void walksStopOnALoop() {
    const int a = folder(QStringLiteral("А")), b = folder(QStringLiteral("Б"), a);
    // Written by SQL to close the circle: each folder is now the other's parent, and neither can
    // be reached from the top level.
    db->Exec(QStringLiteral("UPDATE ProductTypes SET f_Parent = @0 WHERE f_Id = @1"), {b, a});  // a ↔ b
    // A walk that did not remember visited folders would go from one to the other without end. Two
    // returned keys show that each folder was taken once.
    const QList<int> gone = ProductFolderStore::DeleteTree(*db, s, a, true, true);
    QCOMPARE(gone.size(), 2);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM ProductTypes")), 0);
  }

  // Folders: the warehouse right, never a guest; the shared picker also wants the list right.
  void rights_data() {
    QTest::addColumn<QString>("role");
    QTest::addColumn<bool>("sklad");
    QTest::addColumn<bool>("listRight");
    QTest::addColumn<bool>("mayInCatalogue");
    QTest::addColumn<bool>("mayInPicker");
    // The administrator role makes up for the missing list right, in the picker too.
    QTest::newRow("administrator") << kRoleAdmin << true << false << true << true;
    QTest::newRow("user") << kRoleUser << true << true << true << true;
    QTest::newRow("user without list right") << kRoleUser << true << false << true << false;
    QTest::newRow("user without warehouse right") << kRoleUser << false << true << false << false;
    // Both flags are set, so the role alone is what refuses the guest.
    QTest::newRow("guest") << kRoleGuest << true << true << false << false;
  }
  void rights() {
    QFETCH(QString, role);
    QFETCH(bool, sklad);
    QFETCH(bool, listRight);
    QFETCH(bool, mayInCatalogue);
    QFETCH(bool, mayInPicker);
    const TSession who = keeper(sklad, role, listRight);
    QCOMPARE(ProductFolderStore::MayChange(who), mayInCatalogue);
    // The second argument asks for the picker's stricter rule; without it the list right is not
    // considered.
    QCOMPARE(ProductFolderStore::MayChange(who, true), mayInPicker);
    // Created with the shared session and not with who, so the folder exists even in rows where
    // who may change nothing.
    const int f = folder(QStringLiteral("Папка"));
    bool refused = false;
    try {
      // Called without the picker flag, so the outcome has to follow the catalogue rule. A refusal
      // arrives as TAppError.
      ProductFolderStore::Rename(*db, who, f, QStringLiteral("Другая"));
    } catch (const TAppError&) {
      refused = true;
    }
    QCOMPARE(refused, !mayInCatalogue);
    // The table is read as well, since an exception thrown after the update would otherwise pass
    // as a proper refusal.
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM ProductTypes WHERE f_Name = 'Другая'")), mayInCatalogue ? 1 : 0);
  }

  // Products, by hand as by the catalogue import: a role that may change data,
  // the warehouse right and the right to change the catalogue. A refusal
  // changes nothing and says why in Russian.
  void productChangesNeedTheCatalogueRight_data() {
    QTest::addColumn<QString>("role");
    QTest::addColumn<bool>("sklad");
    QTest::addColumn<bool>("listRight");
    QTest::addColumn<bool>("may");
    QTest::newRow("administrator") << kRoleAdmin << true << false << true;
    // The role replaces only the catalogue right; without the warehouse right even an
    // administrator is refused.
    QTest::newRow("administrator without warehouse right") << kRoleAdmin << false << true << false;
    QTest::newRow("user with both rights") << kRoleUser << true << true << true;
    QTest::newRow("user without catalogue right") << kRoleUser << true << false << false;
    QTest::newRow("user without warehouse right") << kRoleUser << false << true << false;
    QTest::newRow("guest with both flags") << kRoleGuest << true << true << false;
  }
  void productChangesNeedTheCatalogueRight() {
    QFETCH(QString, role);
    QFETCH(bool, sklad);
    QFETCH(bool, listRight);
    QFETCH(bool, may);
    const TSession who = keeper(sklad, role, listRight);
    QCOMPARE(ProductStore::MayChange(who), may);
    QCOMPARE(ExcelImport::MayImportProducts(who), may);  // the import asks the same

    const int f = folder(QStringLiteral("Краски"));
    const int p = product(QStringLiteral("Эмаль"), f);
    db->Exec(QStringLiteral("UPDATE Products SET f_Price = 100 WHERE f_Id = @0"), {p});
    // A second product for the deletion, so that the price and folder of the first can still be
    // read afterwards.
    const int other = product(QStringLiteral("Грунт"), f);
    const TProductCard loaded = ProductStore::Load(*db, p);
    TProductCard dearer = loaded;
    dearer.Prices[0] = 250;
    TProductCard added;
    added.Name = QStringLiteral("Лак");

    QStringList refusals;
    // Catches the refusal of each change and keeps its text, so all four are tried even when the
    // first is refused.
    const auto attempt = [&](const std::function<void()>& change) {
      try {
        change();
      } catch (const TAppError& e) {
        refusals << e.Text();
      }
    };
    attempt([&] { ProductStore::Save(*db, who, p, f, loaded, dearer, false); });
    // Product key 0 means a new product, and the empty card stands for its state before editing.
    attempt([&] { ProductStore::Save(*db, who, 0, f, TProductCard(), added, false); });
    attempt([&] { ProductStore::MoveToFolder(*db, who, p, 0); });
    attempt([&] { ProductStore::Delete(*db, who, other); });

    const QString refusal = QStringLiteral("Недостаточно прав для изменения данных.");
    // Four equal texts also prove that none of the changes slipped through quietly; with the
    // right, the list must be empty.
    QCOMPARE(refusals, may ? QStringList() : (QStringList{refusal, refusal, refusal, refusal}));
    QCOMPARE(db->Scalar(QStringLiteral("SELECT f_Price FROM Products WHERE f_Id = @0"), {p}).toDouble(),
             may ? 250.0 : 100.0);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Products WHERE f_Name = 'Лак'")), may ? 1 : 0);
    QCOMPARE(count(QStringLiteral("SELECT f_Group FROM Products WHERE f_Id = @0"), {p}), may ? 0 : f);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Products WHERE f_Id = @0"), {other}), may ? 0 : 1);
    // A refusal must come before the journal is written, or the history would tell of changes that
    // never happened.
    if (!may) QCOMPARE(history(), QStringList());
  }

  void listAndSearch() {
    const int f = folder(QStringLiteral("Крепёж"));
    const int g = folder(QStringLiteral("Разное"));
    product(QStringLiteral("БОЛТ стальной"), f);
    product(QStringLiteral("Гайка"), f);
    product(QStringLiteral("болт 'медный'"), g);
    // "Гайка" is the second product inserted into a fresh database, hence key 2. Another product
    // added above it would break this.
    db->Exec(QStringLiteral("UPDATE Products SET f_Units = @0 WHERE f_Id = 2"), {unit(QStringLiteral("шт"))});
    TDataSet q(db.get());
    // Captures the data set by reference, so each call shows the rows of the latest OpenList.
    const auto shown = [&] {
      QStringList out;
      for (int r = 0; r < q.RecordCount(); ++r) out << q.ValueAt(r, q.FieldIndex(QStringLiteral("f_Name"))).toString();
      return out;
    };
    // Folder 0 with an empty search text lists the whole catalogue, not just products without a
    // folder.
    ProductStore::OpenList(q, 0, {});
    QCOMPARE(shown(), (QStringList{"БОЛТ стальной", "Гайка", "болт 'медный'"}));
    ProductStore::OpenList(q, f, {});
    QCOMPARE(shown(), (QStringList{"БОЛТ стальной", "Гайка"}));
    QCOMPARE(q.ValueAt(1, q.FieldIndex(QStringLiteral("f_UnitsName"))).toString(), QStringLiteral("шт"));
    // The text is found anywhere in the name, not only at its start.
    ProductStore::OpenList(q, 0, QStringLiteral("олт"));
    QCOMPARE(shown(), (QStringList{"БОЛТ стальной", "болт 'медный'"}));
    // Case is ignored for Cyrillic too: "Болт" finds both "БОЛТ стальной" and "болт 'медный'".
    ProductStore::OpenList(q, 0, QStringLiteral("Болт"));
    QCOMPARE(shown().size(), 2);
    // Folder and text narrow the list together, and a quote in the text is matched as an ordinary
    // character.
    ProductStore::OpenList(q, g, QStringLiteral("'МЕДН"));
    QCOMPARE(shown(), (QStringList{"болт 'медный'"}));
    // The whole text is looked for as a name. Were it pasted into the statement, the OR condition
    // would let rows through and the list would not be empty.
    ProductStore::OpenList(q, f, QStringLiteral("x') OR 1=1 --"));
    QCOMPARE(shown(), QStringList());
    // Counting follows the same rule as listing: 0 counts all three products, a folder key only
    // its own two.
    QCOMPARE(ProductFolderStore::ProductCount(*db, 0), 3);
    QCOMPARE(ProductFolderStore::ProductCount(*db, f), 2);
  }

  void newProductWritesEveryChangedField() {
    const int f = folder(QStringLiteral("Услуги"));
    TProductCard card;
    card.Name = QStringLiteral("Монтаж");
    card.Prices[0] = 1500.5;
    card.Prices[7] = 1000;
    card.IdentNum = QStringLiteral("M-1");
    // The negative stock is stored as 0, which equals the empty card's stock, so the history below
    // has no line for it.
    card.Factq = -3;  // becomes 0
    card.Kvant = 2;
    // The comparison with an empty card decides what gets a history line: whatever was filled in
    // differs from it. The returned key is that of the new row.
    const int id = ProductStore::Save(*db, s, 0, f, TProductCard(), card, false);
    bool found = false;
    const TProductCard back = ProductStore::Load(*db, id, &found);
    QVERIFY(found);
    QCOMPARE(back.Name, card.Name);
    QCOMPARE(back.Prices[0], 1500.5);
    QCOMPARE(back.Factq, 0.0);
    QCOMPARE(count(QStringLiteral("SELECT f_Group FROM Products WHERE f_Id = @0"), {id}), f);
    // Six lines in a fixed order. The unit has one though the card sets none, with "0" as its
    // value. Prices[0] is the plain price, and Prices[7] is named РОЗНИЦА.
    QCOMPARE(history(), (QStringList{
                            "Для товара \"Монтаж\" изменено наименование на \"Монтаж\"; ",
                            "Для товара \"Монтаж\" ед. измерения на \"0\"; ",
                            "Для товара \"Монтаж\" изменена цена на \"1500.5\"; ",
                            "Для товара \"Монтаж\" изменена цена РОЗНИЦА на \"1000\"; ",
                            "Для товара \"Монтаж\" изменен идентификатор на \"M-1\"; ",
                            "Для товара \"Монтаж\" изменен квант на \"2\"; ",
                        }));
    // The lines carry the new product's key, which is known only once the row has been inserted.
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM HistoryJournal WHERE f_objectId = @0"), {id}), 6);
  }

  void existingProductWritesOnlyItsChanges() {
    const int f = folder(QStringLiteral("Склад"));
    const int p = product(QStringLiteral("Кабель"), f, 10);
    db->Exec(QStringLiteral("UPDATE Products SET f_Units = @0, f_Price = 12.5 WHERE f_Id = @1"), {unit(QStringLiteral("м")), p});
    const TProductCard loaded = ProductStore::Load(*db, p);
    // The card holds the unit's name, while the table holds its key.
    QCOMPARE(loaded.Units, QStringLiteral("м"));
    // The same card is given as old and new, so there is no difference to write.
    ProductStore::Save(*db, s, p, 0, loaded, loaded, false);
    QCOMPARE(history(), QStringList());  // unchanged: no line

    TProductCard card = loaded;
    card.Prices[2] = 11;
    card.Note = QStringLiteral("медный");
    // Folder 0 is passed on purpose although the product lies in another one; the last check shows
    // that it is ignored. Two fields differ, so exactly two lines follow.
    ProductStore::Save(*db, s, p, 0, loaded, card, false);
    QCOMPARE(history(), (QStringList{"Для товара \"Кабель\" изменена цена ОПТ на \"11\"; ",
                                     "Для товара \"Кабель\" изменен комментарий на \"медный\"; "}));
    // An existing product keeps its folder whatever the caller passes.
    QCOMPARE(count(QStringLiteral("SELECT f_Group FROM Products WHERE f_Id = @0"), {p}), f);
  }

  void stockMovedMeanwhileIsKept() {
    const int p = product(QStringLiteral("Лампа"), 0, 10);
    const TProductCard loaded = ProductStore::Load(*db, p);
    // Another workstation sells two while the card is open.
    const int rc = QProcess::execute(QCoreApplication::applicationDirPath() + QStringLiteral("/dbwriter"),
                                     {tree->DatabasePath(), QStringLiteral("exec"),
                                      QStringLiteral("UPDATE Products SET f_factq = 8, f_reserv = 1 WHERE f_Id = %1").arg(p)});
    QCOMPARE(rc, 0);
    TProductCard card = loaded;
    card.Prices[0] = 99;
    // Both cards still say 10 for the stock, so it counts as untouched and is not written: the
    // table keeps 8 and the reserve 1, and only the price changes. Saving the whole card would
    // bring the two sold items back.
    ProductStore::Save(*db, s, p, 0, loaded, card, false);
    const TProductCard back = ProductStore::Load(*db, p);
    QCOMPARE(back.Factq, 8.0);
    QCOMPARE(back.Reserv, 1.0);
    QCOMPARE(back.Prices[0], 99.0);
    // A stock the user typed is written, with its line.
    card = back;
    card.Factq = 5;
    // The freshly read card is now the old state, so going from 8 to 5 is a real change and is
    // written.
    ProductStore::Save(*db, s, p, 0, back, card, false);
    QCOMPARE(ProductStore::Load(*db, p).Factq, 5.0);
    QCOMPARE(history().last(), QStringLiteral("Для товара \"Лампа\" изменен факт. остаток на \"5\"; "));
  }

  void renameInSales_data() {
    QTest::addColumn<bool>("yes");
    QTest::newRow("yes") << true;
    QTest::newRow("no") << false;
  }
  void renameInSales() {
    QFETCH(bool, yes);
    // Two products share one name, so the test can tell whether sale lines are matched by product
    // or by name.
    const int p = product(QStringLiteral("Стол")), twin = product(QStringLiteral("Стол"));
    const int sl = sale(5, 0);
    line(sl, p, QStringLiteral("Стол"));
    line(sl, twin, QStringLiteral("Стол"));
    // This line belongs to the renamed product but carries another name, so it must stay as it is.
    line(sl, p, QStringLiteral("Стул"));
    const TProductCard loaded = ProductStore::Load(*db, p);
    TProductCard card = loaded;
    card.Name = QStringLiteral("Стол письменный");
    // The last argument is the user's answer on whether to rename sale lines as well.
    ProductStore::Save(*db, s, p, 0, loaded, card, yes);
    // Two lines change, including the twin's: lines are matched by the old name and not by the
    // product key. The catalogue name changes with either answer.
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM SaleProducts WHERE f_Name = 'Стол письменный'")), yes ? 2 : 0);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM SaleProducts WHERE f_Name = 'Стул'")), 1);
    QCOMPARE(ProductStore::Load(*db, p).Name, card.Name);
  }

  void deleteRefusedWhileSaleLinesUseIt() {
    const int p = product(QStringLiteral("Шкаф"));
    const int s7 = sale(7, 0);
    line(s7, p, QStringLiteral("Шкаф"));
    line(s7, p, QStringLiteral("Шкаф"));
    // A stock movement, unlike a sale line, does not stand in the way of deletion.
    db->Exec(QStringLiteral("INSERT INTO ProductOperations (f_prod, f_debtor) VALUES (@0, 3)"), {p});
    // Gives sale numbers, one for each line, so a sale with two lines of the product appears
    // twice, and InUseText repeats it in the message.
    QCOMPARE(ProductStore::SalesUsing(*db, p), (QList<qint64>{7, 7}));
    QCOMPARE(ProductStore::InUseText({7, 7}),
             QStringLiteral("Выбранный для удаления товар добавлен в следующие продажи: \n\nПродажа № 7\nПродажа № 7"
                            "\n\nПеред удалением товара его необходимо удалить из продаж."));
    // Here the refusal is a false result and not an exception. The single history line found at
    // the end shows that this attempt wrote none.
    QVERIFY(!ProductStore::Delete(*db, s, p));
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Products")), 1);
    db->Exec(QStringLiteral("DELETE FROM SaleProducts"));
    QVERIFY(ProductStore::Delete(*db, s, p));
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Products")), 0);
    QCOMPARE(history(), QStringList{QStringLiteral("Удален товар \"Шкаф\"")});
    // The movement outlives its product, so code that reads movements may meet a product key with
    // no row behind it.
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM ProductOperations")), 1);
  }

  void movementsTotalsAndStates() {
    const int p = product(QStringLiteral("Кирпич")), bare = product(QStringLiteral("Песок"));
    db->Exec(QStringLiteral("UPDATE Products SET f_Units = @0 WHERE f_Id = @1"), {unit(QStringLiteral("шт")), p});
    // Close state 0 is shown further down as "Открыта" and 9 as "Предзаказ".
    const int open = sale(1, 0), pre = sale(2, 9);
    const auto move = [&](int prod, const QString& sys, double sold, double received, double written) {
      db->Exec(QStringLiteral("INSERT INTO ProductOperations (f_prod, f_syscomment, f_sale, f_debtor, f_writeoff) "
                              "VALUES (@0, @1, @2, @3, @4)"),
               {prod, sys, sold, received, written});
    };
    // A movement refers to its sale through the comment field, which holds the sale's key as text.
    move(p, QString::number(open), 1.0005, 0, 1.0005);
    move(p, QString::number(pre), 2, 0, 2);
    move(p, QStringLiteral("П-17"), 0, 10.25, 0);  // a receipt: no sale
    move(bare, {}, 1, 0, 0);
    const auto t = ProductMovements::Totals(*db, p);
    // 1.0005 + 2 = 3.0005, shown with at most three decimals as 3.001; trailing zeros are dropped,
    // as 10.25 shows.
    QCOMPARE(ProductMovements::SaleCaption(t), QStringLiteral("Продажа (кол-во): 3.001 шт"));
    QCOMPARE(ProductMovements::DebtorCaption(t), QStringLiteral("Приход (кол-во): 10.25 шт"));
    QCOMPARE(ProductMovements::WriteOffCaption(t), QStringLiteral("Количество: 3.001 шт"));
    // Without a unit the caption still ends with the space that would come before it.
    QCOMPARE(ProductMovements::SaleCaption(ProductMovements::Totals(*db, bare)), QStringLiteral("Продажа (кол-во): 1 "));
    QCOMPARE(ProductMovements::DebtorCaption(ProductMovements::Totals(*db, bare)), QStringLiteral("Приход (кол-во): 0 "));

    TDataSet q(db.get());
    ProductMovements::Open(q, p);
    // The three movements of this product; the one of the other product is left out.
    QCOMPARE(q.RecordCount(), 3);
    const int st = q.FieldIndex(QStringLiteral("f_StatusText"));
    QCOMPARE(q.ValueAt(0, st).toString(), QStringLiteral("Открыта"));
    QCOMPARE(q.ValueAt(1, st).toString(), QStringLiteral("Предзаказ"));
    // "П-17" matches no sale, so the receipt stays in the list with an empty status. Dropping
    // movements without a sale would lose receipts.
    QCOMPARE(q.ValueAt(2, st).toString(), QString());
    QCOMPARE(q.ValueAt(1, q.FieldIndex(QStringLiteral("f_DateShipment"))).toDate(), QDate(2026, 3, 1));
    QCOMPARE(ProductMovements::FilterItems().value(3), QStringLiteral("Открыта"));
    // FilterState turns the position in the filter list into the state Open expects. Position 3 is
    // "Открыта", which leaves one of the three rows.
    ProductMovements::Open(q, p, ProductMovements::FilterState(3));
    QCOMPARE(q.RecordCount(), 1);
    ProductMovements::Open(q, p, ProductMovements::FilterState(2));
    QCOMPARE(q.RecordCount(), 1);
    // A state with no name of its own is shown as its number, so the cell does not stay blank.
    QCOMPARE(ProductMovements::StateText(QVariant(42)), QStringLiteral("42"));
  }
};

// An application object must exist before the tests run: stockMovedMeanwhileIsKept takes the path
// of its helper program from applicationDirPath(), which needs one.
ORVANTA_TEST_GUILESS_MAIN(TestProducts);

}  // namespace tst_products
#include "tst_products.moc"
