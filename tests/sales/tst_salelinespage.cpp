// The lines page of the sale editor and the line dialog through the offscreen
// platform against a real database: the line arithmetic of the eight price
// types, the dialog's rules, the grid's commands and questions, the discount,
// the totals, a guest, write-off and reservation on the hidden panel.
#include <QAction>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QtTest>
#include <functional>
#include <memory>

#include "SaleLines.h"
#include "SaleStore.h"
#include "ScriptedPrompter.h"
#include "Seams.h"
#include "TConnection.h"
#include "TDataSet.h"
#include "TGrid.h"
#include "TNumberEdit.h"
#include "TSession.h"
#include "TestSession.h"
#include "TestTree.h"
#include "TfmNewProduct.h"
#include "TfmSaleEditor.h"
#include "TSaleLinesPage.h"
#include "WindowControls.h"
#include "TfrmSpisanie.h"
#include "TestWindowHost.h"
#include "TestRegistry.h"

namespace tst_salelinespage {

// Checks the lines page of the sale editor, its line dialog and its stock operations by filling
// real widgets and reading the stored rows back. Modal dialogs are replaced by the hooks
// ExecLineDialog and ExecQuantityDialog, whose callbacks show the dialog, act in it and return its
// result; questions go to ScriptedPrompter. A callback must therefore be installed before the
// click that opens the dialog, and the click returns when the whole exchange is over. init gives
// each test a new database with one product whose eight prices all differ, and an empty sale.
class TestSaleLinesPage : public QObject {
  Q_OBJECT
  std::unique_ptr<TestTree> tree;
  // Handed to the editor as a raw pointer, so cleanup destroys the editor first.
  std::unique_ptr<TConnection> db;
  std::unique_ptr<TfmSaleEditor> editor;
  // Some tests assign another user to it after the editor was built, so it must outlive the
  // editor.
  TSession session;  // the editor's user
  const qint64 client = 7001;
  qint64 sale = 0;
  qint64 product = 0;

  // A column name cannot be a bound parameter, so it is pasted into the SQL text, while the id is
  // bound.
  QVariant line(qint64 id, const QString& column) {
    return db->Scalar(QStringLiteral("SELECT %1 FROM SaleProducts WHERE f_Id = @0").arg(column), {id});
  }
  // The newest line is the one with the highest id. With no lines max gives NULL, which converts
  // to 0.
  qint64 lastLine() { return db->Scalar(QStringLiteral("SELECT max(f_Id) FROM SaleProducts")).toLongLong(); }
  int count(const QString& sql) { return db->Scalar(sql).toInt(); }
  void open() {
    editor->Tag = int(sale);
    editor->ClientId = client;
    editor->show();
  }
  // The line dialog as the editor shows it: fill runs while it is open.
  void onDialog(const std::function<void(TfmNewProduct&)>& fill) {
    // The dialog is shown without a modal loop, so fill runs straight through and its clicks take
    // effect at once. fill is copied into the hook, which stays installed until the next call, so
    // whatever it captures by reference must still exist at the click. The returned result tells
    // the editor whether to store the line.
    editor->Lines().ExecLineDialog = [fill](TfmNewProduct& d) {
      d.show();
      fill(d);
      d.hide();
      return d.result();
    };
  }
  // A new line of the product: price type, VAT method and rate, quantity.
  static void fillNew(TfmNewProduct& d, qint64 product, int type, int method, double rate, double quantity) {
    // The price type is set before the product is picked, so the pick fills in the price of that
    // type.
    d.cbSelectTypePrice->setCurrentIndex(type);
    // Stands in for the product list: it returns the id chosen, or 0 for a cancelled choice.
    d.PickProduct = [product] { return int(product); };
    d.textProductNameButton->trigger();
    d.cbNDSMethod->setCurrentIndex(method);
    d.textNDS->SetValue(rate);
    d.spinSize->setValue(quantity);
  }
  // Takes the whole path of a user: add button, dialog, OK. A question about the discount is not
  // answered here, so a test that sets one queues its answer first.
  void addLine(int type, int method, double rate, double quantity) {
    onDialog([this, type, method, rate, quantity](TfmNewProduct& d) {
      fillNew(d, product, type, method, rate, quantity);
      d.btnOk->click();
    });
    Control<QToolButton>(*editor, "btnProdAdd")->click();
  }

private slots:
  void init() {
    Seams::SetNow([] { return QDateTime(QDate(2026, 6, 3), QTime(9, 0)); });
    tree = std::make_unique<TestTree>();
    db = tree->Connect();
    db->Exec(QStringLiteral("INSERT INTO Clients (f_InternalId, f_Name) VALUES (@0, 'ООО «Клиент»')"), {client});
    // The product refers to this unit by row id, while a sale line is expected to hold its text,
    // "шт".
    db->Exec(QStringLiteral("INSERT INTO CollectionValue (f_Collection, f_Value) VALUES (18, 'шт')"));
    const qint64 unit = db->LastInsertId();
    // Eight different prices, so a price read from the wrong column shows at once. In the order of
    // price types 0 to 7 they are 100, 200, 300, 400, 500, 600, 700 and 50; the stock is 9.
    db->Exec(QStringLiteral(
                 "INSERT INTO Products (f_Name, f_Units, f_Note, f_factq, f_Price, f_PriceOpt, f_PriceOpt1, f_PriceOpt2, "
                 "f_PriceSale, f_PriceOpt3, f_PriceMerc, f_PriceStart) "
                 "VALUES ('Стол', @0, 'Дубовый', 9, 100, 200, 300, 400, 500, 600, 700, 50)"),
             {unit});
    product = db->LastInsertId();
    session = SessionAs(1, kRoleAdmin);
    sale = SaleStore::CreateSale(*db, session, client, QString()).SaleId;
    editor = std::make_unique<TfmSaleEditor>(db.get(), session);
  }
  // Destroys in reverse order of dependence, editor, connection, tree, and gives back the clock,
  // which other tests in the process share.
  void cleanup() {
    editor.reset();
    db.reset();
    tree.reset();
    session.Clear();
    Seams::SetNow({});
  }

  // The method is 0 for no VAT, 1 for VAT included in the price and 2 for VAT added on top.
  // Expected amounts are texts, because the stored form matters as well as the value; noDiscount
  // is quantity times full price, without added VAT.
  void lineArithmetic_data() {
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("method");
    QTest::addColumn<double>("rate");
    QTest::addColumn<double>("quantity");
    QTest::addColumn<double>("discount");  // nDiscount
    QTest::addColumn<bool>("yes");         // the answer to the discount question
    QTest::addColumn<QString>("price");    // f_Price
    QTest::addColumn<QString>("nds");      // f_NDSSumm
    QTest::addColumn<QString>("total");    // f_TotalSumm
    QTest::addColumn<double>("noDiscount");
    // 2 × 100 = 200, and 18% on top is 36, together 236.
    QTest::newRow("Цена продажи, VAT added") << 0 << 2 << 18.0 << 2.0 << 0.0 << false << "100" << "36" << "236" << 200.0;
    // The VAT is taken out of the price: 200 × 18 / 118 = 30.508, rounded to 30.51, and the total
    // stays 200.
    QTest::newRow("Цена ОПТ, VAT included")
        << 1 << 1 << 18.0 << 1.0 << 0.0 << false << "200" << "30.51" << "200" << 200.0;
    // 300 less 10% is 270. The rate of 18 has no effect because the method is 0.
    QTest::newRow("Цена ОПТ1, no VAT, discount taken")
        << 2 << 0 << 18.0 << 1.0 << 10.0 << true << "270" << "0" << "270" << 300.0;
    // The discount of 10 is declined, so the full price counts: 2 × 400 = 800.
    QTest::newRow("Цена ОПТ2, discount declined") << 3 << 0 << 0.0 << 2.0 << 10.0 << false << "400" << "0" << "800" << 800.0;
    // 3 × 500 = 1500 plus 10%, 150, gives 1650.
    QTest::newRow("Цена РОЗНИЦА, VAT added 10%") << 4 << 2 << 10.0 << 3.0 << 0.0 << false << "500" << "150" << "1650" << 1500.0;
    // The price keeps its four decimals; the sums are kopecks.
    QTest::newRow("Цена ОПТ3, VAT included, discount taken")
        << 5 << 1 << 20.0 << 1.0 << 33.3333 << true << "400.0002" << "66.67" << "400" << 600.0;
    // No VAT and no discount, so price, total and total before discount are all 700.
    QTest::newRow("Цена Razodure") << 6 << 0 << 0.0 << 1.0 << 0.0 << false << "700" << "0" << "700" << 700.0;
    // 1.5 × 50 = 75, and 20% on top is 15, together 90.
    QTest::newRow("Цена себестоимость, fractional quantity")
        << 7 << 2 << 20.0 << 1.5 << 0.0 << false << "50" << "15" << "90" << 75.0;
  }
  void lineArithmetic() {
    QFETCH(int, type);
    QFETCH(int, method);
    QFETCH(double, rate);
    QFETCH(double, quantity);
    QFETCH(double, discount);
    QFETCH(bool, yes);
    QFETCH(QString, price);
    QFETCH(QString, nds);
    QFETCH(QString, total);
    QFETCH(double, noDiscount);
    ScriptedPrompter prompter;
    open();
    // The discount is set on the editor before the line is added, and a value other than 0 makes
    // the page ask whether to apply it.
    Control<QDoubleSpinBox>(*editor, "nDiscount")->setValue(discount);
    if (discount != 0) prompter.Answer(yes);
    addLine(type, method, rate, quantity);
    const qint64 id = lastLine();
    QVERIFY(id > 0);
    // Without a discount no question may appear at all.
    QCOMPARE(prompter.Texts(), discount != 0 ? QStringList{SaleLines::DiscountQuestion(discount)} : QStringList());
    QCOMPARE(line(id, QStringLiteral("f_TypePriceId")).toInt(), type);
    // The caption is stored beside the index, so both must point to the same price type.
    QCOMPARE(line(id, QStringLiteral("f_TypePrice")).toString(), SaleLines::PriceTypeCaptions()[type]);
    QCOMPARE(line(id, QStringLiteral("f_Price")).toString(), price);
    QCOMPARE(line(id, QStringLiteral("f_NDSSumm")).toString(), nds);
    QCOMPARE(line(id, QStringLiteral("f_TotalSumm")).toString(), total);
    QCOMPARE(line(id, QStringLiteral("f_TotalSummNoDiscount")).toDouble(), noDiscount);
    QCOMPARE(line(id, QStringLiteral("f_Size")).toString(), SaleStore::DecimalText(quantity));
    // Without VAT the stored rate is 0 even if the dialog held another, as in the row with method
    // 0 and rate 18.
    QCOMPARE(line(id, QStringLiteral("f_NDS")).toString(), method == 0 ? QStringLiteral("0") : SaleStore::DecimalText(rate));
    QCOMPARE(line(id, QStringLiteral("f_Units")).toString(), QStringLiteral("шт"));
    QCOMPARE(line(id, QStringLiteral("f_Note")).toString(), QStringLiteral("Дубовый"));
    QCOMPARE(Control<QDoubleSpinBox>(*editor, "textSumm")->value(), SaleStore::RoundMoney(total.toDouble()));
    QCOMPARE(Control<QDoubleSpinBox>(*editor, "textSummNoDiscount")->value(), noDiscount);
    // The totals keep money's four decimals, though they show two.
    QCOMPARE(Control<QDoubleSpinBox>(*editor, "textSummNDS")->value(), SaleStore::RoundMoney(nds.toDouble()));
    QCOMPARE(Control<TGrid>(*editor, "cxGridDBTableView2")->RowCount(), 1);
    // The sale's save keeps the total the line wrote, with no history line for it.
    Control<QPushButton>(*editor, "btnOk")->click();
    QCOMPARE(db->Scalar(QStringLiteral("SELECT f_Summ FROM Sales WHERE f_Id = @0"), {sale}).toDouble(),
             SaleStore::RoundMoney(total.toDouble()));
    // The total reached the sale when the line was stored, so saving must not log it as a change
    // of sum.
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM HistoryJournal WHERE f_Text LIKE '%Изменена сумма на%'")), 0);
  }

  // Goes through several dialogs on one sale, where later steps depend on the line stored by
  // earlier ones: cancel, add, check what carries over, edit an older line, and lose a line during
  // editing.
  void dialogRules() {
    ScriptedPrompter prompter;
    open();
    TfmNewProduct& d = *editor->Lines().LineDialog();
    onDialog([&](TfmNewProduct& dlg) {
      // OK without a product: the message, the dialog stays.
      dlg.btnOk->click();
      QVERIFY(dlg.isVisible());
      QCOMPARE(prompter.Texts(), QStringList{QStringLiteral("Необходимо выбрать товар(услугу)")});
      // A cancelled picker leaves it as it was.
      dlg.PickProduct = [] { return 0; };
      dlg.textProductNameButton->trigger();
      QCOMPARE(dlg.ProductId, 0);
      QVERIFY(dlg.textProductName->text().isEmpty());
      // Number fields take "," and "." alike and refuse a letter; sums
      // follow what is typed.
      dlg.PickProduct = [this] { return int(product); };
      dlg.textProductNameButton->trigger();
      // Price type 0 is selected, so the pick fills in 100; the stock of 9 comes from the product
      // as well.
      QCOMPARE(dlg.textPrice->Value(), 100.0);
      QCOMPARE(dlg.cxCalcEdit1->Value(), 9.0);
      dlg.textPrice->setFocus();
      // The selection makes the typed keys replace the old price, not add to it.
      dlg.textPrice->selectAll();
      QSignalSpy refused(dlg.textPrice, &TNumberEdit::Refused);
      // The comma is taken as the decimal sign, giving 12.5, and the "x" is dropped with one
      // Refused signal.
      QTest::keyClicks(dlg.textPrice, QStringLiteral("12,5x"));
      QCOMPARE(dlg.textPrice->Value(), 12.5);
      QCOMPARE(refused.size(), 1);
      dlg.textPrice->selectAll();
      QTest::keyClicks(dlg.textPrice, QStringLiteral("12.5"));
      QCOMPARE(dlg.textPrice->Value(), 12.5);
      // One piece at 12.5 gives the same sum, updated while the field still has the focus.
      QCOMPARE(dlg.textSumm->Value(), 12.5);
      // A price type change takes that price of the product.
      dlg.cbSelectTypePrice->setCurrentIndex(7);
      QCOMPARE(dlg.textPrice->Value(), 50.0);
      // Esc cancels.
      QTest::keyClick(dlg.textOKDP, Qt::Key_Escape);
      QVERIFY(!dlg.isVisible());
    });
    Control<QToolButton>(*editor, "btnProdAdd")->click();
    // A product was picked before Esc, so 0 shows that the choice does not stay for the next line.
    QCOMPARE(d.ProductId, 0);
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM SaleProducts")), 0);

    // Enter in a field confirms; the VAT method and rate carry over.
    onDialog([this](TfmNewProduct& dlg) {
      fillNew(dlg, product, 0, 2, 10, 1);
      QTest::keyClick(dlg.textNTD, Qt::Key_Return);
    });
    Control<QToolButton>(*editor, "btnProdAdd")->click();
    const qint64 first = lastLine();
    // 100 plus 10% VAT on top is 110.
    QCOMPARE(line(first, QStringLiteral("f_TotalSumm")).toString(), QStringLiteral("110"));
    onDialog([](TfmNewProduct& dlg) {
      // The method and rate of the last line are kept, while quantity returns to 1 and the product
      // field is empty.
      QCOMPARE(dlg.cbNDSMethod->currentIndex(), 2);
      QCOMPARE(dlg.textNDS->Value(), 10.0);
      QCOMPARE(dlg.spinSize->value(), 1.0);
      QVERIFY(dlg.textProductName->text().isEmpty());
      dlg.btnCancel->click();
    });
    Control<QToolButton>(*editor, "btnProdAdd")->click();

    // An older line opens with its price before discount, a broken quantity
    // text as 0 and, its product gone, stock 0; it stays editable.
    db->Exec(QStringLiteral("UPDATE SaleProducts SET f_Discount = 10, f_PriceFloat = 90, f_Size = 'два' WHERE f_Id = @0"),
             {first});
    // Moving the product to another id makes the line's reference point to nothing.
    db->Exec(QStringLiteral("UPDATE Products SET f_Id = 999 WHERE f_Id = @0"), {product});
    // The rows were changed by SQL, so the page has to read them again before the dialog opens.
    editor->Lines().OpenLines();
    Control<TGrid>(*editor, "cxGridDBTableView2")->SetCurrentRow(0);
    onDialog([](TfmNewProduct& dlg) {
      // The stored price is 90 after a discount of 10%; the field shows the 100 from before it.
      QCOMPARE(dlg.textPrice->Value(), 100.0);
      QCOMPARE(dlg.spinSize->value(), 0.0);
      QCOMPARE(dlg.cxCalcEdit1->Value(), 0.0);
      QCOMPARE(dlg.cbSelectTypePrice->currentIndex(), 0);
      dlg.cbSelectTypePrice->setCurrentIndex(3);  // no product read: the price stays
      QCOMPARE(dlg.textPrice->Value(), 100.0);
      dlg.spinSize->setValue(3);
      dlg.btnOk->click();
    });
    prompter.Clear();
    prompter.Answer(true);  // the line's own discount of 10
    // Enter in the grid opens the current line for editing.
    QTest::keyClick(Control<TGrid>(*editor, "cxGridDBTableView2")->View(), Qt::Key_Return);
    QCOMPARE(prompter.Texts(), QStringList{SaleLines::DiscountQuestion(10)});
    QCOMPARE(line(first, QStringLiteral("f_Size")).toString(), QStringLiteral("3"));
    // 3 × 100 = 300, less 10% is 270, plus 10% VAT is 297.
    QCOMPARE(line(first, QStringLiteral("f_TotalSumm")).toString(), QStringLiteral("297"));

    // A line deleted at another workstation while its dialog was open.
    onDialog([this, first](TfmNewProduct& dlg) {
      // Runs while the dialog is open, so the row is already gone when OK tries to store it.
      db->Exec(QStringLiteral("DELETE FROM SaleProducts WHERE f_Id = @0"), {first});
      dlg.btnOk->click();
    });
    prompter.Clear();
    // The line still carries its discount of 10, so that question comes first and the error
    // message is the last text.
    prompter.Answer(false);
    Control<QToolButton>(*editor, "btnProdEdit")->click();
    QCOMPARE(prompter.Texts().last(), QStringLiteral("Товар продажи не найден: он удален другим пользователем."));
    // The page drops the vanished line from the grid after the failure.
    QCOMPARE(Control<TGrid>(*editor, "cxGridDBTableView2")->RowCount(), 0);
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM SaleProducts")), 0);
  }

  // A line whose sum money cannot hold is refused by the dialog, which stays
  // open with everything typed; the message names the sum as amounts are
  // written, and nothing is stored.
  void lineBeyondMoneyStaysInTheDialog() {
    ScriptedPrompter prompter;
    open();
    // The state is copied out and checked after the click, because a failed check inside the
    // callback would leave just the callback.
    bool openAfterOk = false;
    double price = 0, quantity = 0;
    QString name;
    onDialog([&](TfmNewProduct& d) {
      // 100 000 × 1 234 567.89 = 123 456 789 000, above the limit of 100 000 000 000. The method
      // is 0, so the rate of 18 adds nothing.
      fillNew(d, product, 0, 0, 18, 100000);
      d.textPrice->setFocus();
      d.textPrice->selectAll();
      QTest::keyClicks(d.textPrice, QStringLiteral("1234567,89"));
      d.btnOk->click();
      // Read right after OK and before Cancel, which would close the dialog in any case.
      openAfterOk = d.isVisible() && d.result() != QDialog::Accepted;
      price = d.textPrice->Value();
      quantity = d.spinSize->value();
      name = d.textProductName->text();
      d.btnCancel->click();
    });
    Control<QToolButton>(*editor, "btnProdAdd")->click();
    QVERIFY(openAfterOk);
    QCOMPARE(price, 1234567.89);
    QCOMPARE(quantity, 100000.0);
    QCOMPARE(name, QStringLiteral("Стол"));
    QCOMPARE(prompter.Texts(), QStringList{QStringLiteral(
                                   "Недопустимая сумма \"123 456 789 000.00\": сумма должна быть числом меньше "
                                   "100 000 000 000 по модулю.")});
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM SaleProducts")), 0);
  }

  // Both users may add the line; they differ in whether a new country also enters the shared list.
  void countryOfALine_data() {
    QTest::addColumn<bool>("listRight");
    QTest::newRow("user with the list right") << true;
    QTest::newRow("user without it") << false;
  }
  void countryOfALine() {
    QFETCH(bool, listRight);
    ScriptedPrompter prompter;
    session = SessionAs(3, kRoleUser, QStringLiteral("user"), listRight);
    open();
    onDialog([this](TfmNewProduct& dlg) {
      fillNew(dlg, product, 0, 0, 0, 1);
      // The text is typed, not picked from the list, so it is a value the list may lack.
      dlg.textCity->setEditText(QStringLiteral("Вьетнам"));
      dlg.btnOk->click();
    });
    Control<QToolButton>(*editor, "btnProdAdd")->click();
    QCOMPARE(line(lastLine(), QStringLiteral("f_City")).toString(), QStringLiteral("Вьетнам"));
    // The line keeps the typed country for both users, but the list of countries grows just for
    // the one with the list right.
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM CollectionValue WHERE f_Collection = 4 AND f_Value = 'Вьетнам'")),
             listRight ? 1 : 0);
  }

  // The product is picked with the line's own "…" button, then Enter: the
  // line is stored and the dialog closes; no help is asked for on the way.
  void enterAfterPickingAccepts() {
    ScriptedPrompter prompter;
    // Records the help topics asked for. It is local, so the editor's pointer to it is cleared at
    // the end, before cleanup destroys the editor.
    TTestWindowHost host;
    editor->Host = &host;
    open();
    int result = -1;
    // Set directly instead of through onDialog, to pick with the real button and to keep the
    // dialog's result.
    editor->Lines().ExecLineDialog = [&](TfmNewProduct& d) {
      d.show();
      d.PickProduct = [this] { return int(product); };
      QToolButton* pick = nullptr;
      // The button inside the field has no name to search for, so it is found by the action it
      // triggers.
      for (QToolButton* b : d.textProductName->findChildren<QToolButton*>())
        if (b->defaultAction() == d.textProductNameButton) pick = b;
      if (!pick) qFatal("the product field has no pick button");
      pick->click();
      d.spinSize->setValue(2);
      // Enter is pressed in the quantity field, and it must reach OK rather than the button
      // clicked before.
      QTest::keyClick(d.spinSize, Qt::Key_Return);
      result = d.result();
      d.hide();
      return result;
    };
    const qint64 before = lastLine();
    Control<QToolButton>(*editor, "btnProdAdd")->click();
    QCOMPARE(result, int(QDialog::Accepted));
    QVERIFY(lastLine() > before);
    QCOMPARE(line(lastLine(), QStringLiteral("f_Product")).toLongLong(), product);
    QCOMPARE(host.HelpKeys, QStringList());
    QCOMPARE(prompter.Texts(), QStringList());
    // The help button of the lines still opens its topic.
    Control<QToolButton>(*editor, "RzToolButton6")->click();
    // The list holds this one topic, so the steps before it asked for no help.
    QCOMPARE(host.HelpKeys, QStringList{QStringLiteral("SaleProduct")});
    editor->Host = nullptr;
  }

  // Hovering shows a text for the user or nothing, never a help key or the
  // number of a reference list: the sale editor, its line and payment dialogs.
  void toolTipsAreTexts() {
    open();
    QStringList keys;
    // Matches a text made up entirely of Latin letters, digits, underscores and spaces, the look
    // of a key or a list number. One Cyrillic letter or a punctuation mark is enough to pass as
    // text for the user.
    static const QRegularExpression key(QStringLiteral("^[A-Za-z0-9_ ]+$"));
    // Offenders are collected first, so a failure names them together with their tips.
    for (QWidget* w : editor->findChildren<QWidget*>())
      if (!w->toolTip().isEmpty() && key.match(w->toolTip()).hasMatch())
        keys << w->objectName() + QStringLiteral(" «") + w->toolTip() + QStringLiteral("»");
    QVERIFY2(keys.isEmpty(), qPrintable(keys.join(QStringLiteral(", "))));
    QVERIFY(editor->Lines().LineDialog()->textCity->toolTip().isEmpty());
    QVERIFY(editor->findChild<QComboBox*>(QStringLiteral("cbCurrency"))->toolTip().isEmpty());
  }

  void gridCommandsAndQuestions() {
    ScriptedPrompter prompter;
    open();
    TGrid* grid = Control<TGrid>(*editor, "cxGridDBTableView2");
    // The label is visible while the list is empty; isVisibleTo asks about its state relative to
    // the grid alone.
    QVERIFY(grid->View()->viewport()->findChild<QLabel*>(QStringLiteral("emptyLabel"))->isVisibleTo(grid));
    // Quantities 1, 2 and 3 at 100 each make the total of 600 below.
    for (int i = 0; i < 3; ++i) addLine(0, 0, 0, i + 1);
    QCOMPARE(grid->VisibleFields(),
             (QStringList{QStringLiteral("f_Name"), QStringLiteral("f_TypePrice"), QStringLiteral("f_Size"),
                          QStringLiteral("f_Discount"), QStringLiteral("f_SummDiscount"),
                          QStringLiteral("f_PriceNoDiscount"), QStringLiteral("f_Price"),
                          QStringLiteral("f_TotalSummNoDiscount"), QStringLiteral("f_TotalSumm"),
                          QStringLiteral("f_fact")}));
    QCOMPARE(grid->Model()->headerData(grid->Model()->FieldColumn(QStringLiteral("f_fact")), Qt::Horizontal).toString(),
             QStringLiteral("Текущий остаток"));
    QCOMPARE(Control<QDoubleSpinBox>(*editor, "textSumm")->value(), 600.0);

    // Two selected lines; No keeps them, Yes deletes both.
    grid->SelectRows({0, 2});
    prompter.Answer(false);
    // The key and the button must ask the same question, so one is answered with No and the other
    // with Yes.
    QTest::keyClick(grid->View(), Qt::Key_Delete);
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM SaleProducts")), 3);
    prompter.Answer(true);
    Control<QToolButton>(*editor, "btnProdDelete")->click();
    QCOMPARE(prompter.Texts(), (QStringList{QStringLiteral("Удалить выбранные записи?"),
                                            QStringLiteral("Удалить выбранные записи?")}));
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM SaleProducts")), 1);
    QCOMPARE(line(lastLine(), QStringLiteral("f_Size")).toString(), QStringLiteral("2"));
    QCOMPARE(Control<QDoubleSpinBox>(*editor, "textSumm")->value(), 200.0);
    // Adding a line writes one operation record; one left means that the two deleted lines took
    // theirs along.
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM ProductOperations")), 1);

    // With a write-off recorded the first question names it; No ends there.
    db->Exec(QStringLiteral("INSERT INTO ProductOperations (f_type, f_syscomment) VALUES (2, @0)"), {QString::number(sale)});
    prompter.Clear();
    prompter.Answer(false);
    Control<QToolButton>(*editor, "btnProdDelete")->click();
    QCOMPARE(prompter.Texts(), QStringList{QStringLiteral("По данной продаже есть списания и резервы. Удалить продажу?")});
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM SaleProducts")), 1);

    // The discount: the selected line's name, then all lines; the sales list is told.
    addLine(1, 0, 0, 1);
    int reopened = 0;
    editor->Lines().ReopenSaleList = [&reopened] { ++reopened; };
    Control<QDoubleSpinBox>(*editor, "nDiscount")->setValue(25);
    // The current line is matched by product name, so 25% reaches both lines and leaves 300 of
    // 400.
    Control<QRadioButton>(*editor, "rbCurrent")->setChecked(true);
    grid->SetCurrentRow(0);
    Control<QPushButton>(*editor, "btnApplyDisc")->click();
    QCOMPARE(Control<QDoubleSpinBox>(*editor, "textSumm")->value(), 300.0);  // both lines are named "Стол"
    QCOMPARE(Control<QDoubleSpinBox>(*editor, "textSummNoDiscount")->value(), 400.0);
    Control<QRadioButton>(*editor, "rbAll")->setChecked(true);
    // A discount of 0 applied to all lines brings the full sum back.
    Control<QDoubleSpinBox>(*editor, "nDiscount")->setValue(0);
    Control<QPushButton>(*editor, "btnApplyDisc")->click();
    QCOMPARE(Control<QDoubleSpinBox>(*editor, "textSumm")->value(), 400.0);
    // The sales list is reopened once for each of the two applied discounts.
    QCOMPARE(reopened, 2);
  }

  void guestChangesNothing() {
    ScriptedPrompter prompter;
    open();
    // The line is added with full rights, so the guest has something to try to change.
    addLine(0, 0, 0, 2);
    Control<QPushButton>(*editor, "btnExit")->click();
    session = SessionAs(2, kRoleGuest);
    editor = std::make_unique<TfmSaleEditor>(db.get(), session);
    // Together with the record written by the added line this makes the two operations counted at
    // the end.
    db->Exec(QStringLiteral("INSERT INTO ProductOperations (f_type, f_syscomment) VALUES (3, @0)"), {QString::number(sale)});
    open();
    QVERIFY(!Control<QToolButton>(*editor, "btnProdAdd")->isEnabled());
    QVERIFY(!Control<QToolButton>(*editor, "btnProdDelete")->isEnabled());
    bool dialogShown = false;
    // Both dialog hooks just raise a flag, so a dialog opened by any of the commands below is
    // noticed.
    editor->Lines().ExecLineDialog = [&dialogShown](TfmNewProduct&) {
      dialogShown = true;
      return 0;
    };
    editor->Lines().ExecQuantityDialog = [&dialogShown](TfrmSpisanie&) {
      dialogShown = true;
      return 1;
    };
    Control<TGrid>(*editor, "cxGridDBTableView2")->SetCurrentRow(0);
    Control<TGrid>(*editor, "spisGrid")->SetCurrentRow(0);
    // The buttons are disabled, so the handlers are called directly and the keys are sent to the
    // grid to reach the checks behind them.
    editor->Lines().AddProduct_Click();
    QTest::keyClick(Control<TGrid>(*editor, "cxGridDBTableView2")->View(), Qt::Key_Return);
    QTest::keyClick(Control<TGrid>(*editor, "cxGridDBTableView2")->View(), Qt::Key_Delete);
    editor->Lines().btnProdDeleteClick();
    editor->Lines().btnApplyDiscClick();
    editor->Lines().SpResProduct(0);
    QVERIFY(!dialogShown);
    // Each command reached says why it does nothing.
    QVERIFY(!prompter.shown.isEmpty());
    for (const QString& text : prompter.Texts()) QCOMPARE(text, QStringLiteral("Недостаточно прав для изменения данных."));
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM SaleProducts")), 1);
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM ProductOperations")), 2);
    // The dialog's Enter path does nothing for a guest either.
    TfmNewProduct& d = *editor->Lines().LineDialog();
    // The dialog is shown without the page, on an existing line, to test its own protection.
    d.SaleLineId = int(lastLine());
    d.show();
    QVERIFY(!d.btnOk->isEnabled());
    QVERIFY(!d.textProductName->isEnabled());
    // Enter must not get round the disabled OK, so the dialog stays open.
    QTest::keyClick(d.textOKDP, Qt::Key_Return);
    QVERIFY(d.isVisible());
    d.hide();
  }

  void writeOffAndReservation() {
    ScriptedPrompter prompter;
    open();
    addLine(0, 0, 0, 1);
    // The panel stays hidden, yet its buttons still react to click and carry the two stock
    // operations.
    QVERIFY(!Control<QWidget>(*editor, "PanelSpisanie")->isVisible());
    QCOMPARE(Control<QTabWidget>(*editor, "pcOperation")->tabText(0), QStringLiteral("Товар/Услуга"));
    QCOMPARE(Control<QTabWidget>(*editor, "pcOperation")->tabText(1), QStringLiteral("История списаний"));
    Control<TGrid>(*editor, "spisGrid")->SetCurrentRow(0);
    QString caption, name;
    double quantity = 3;
    int answer = 1;
    QList<double> shownCounts;
    // Captures by reference, so changing quantity or answer between clicks steers the next dialog.
    editor->Lines().ExecQuantityDialog = [&](TfrmSpisanie& d) -> int {
      d.show();
      caption = d.windowTitle();
      name = d.f_Name->text();
      shownCounts << d.CountS->value();
      // A negative count is entered to show that the field stops at 0, then the real quantity
      // replaces it.
      d.CountS->setValue(-2);
      shownCounts << d.CountS->value();  // below 0 goes back to 0
      d.CountS->setValue(quantity);
      if (answer == 1)
        QTest::keyClick(d.CountS, Qt::Key_Return);
      else
        QTest::keyClick(d.CountS, Qt::Key_Escape);
      return d.result();
    };
    Control<QPushButton>(*editor, "btnSpisanie")->click();
    QCOMPARE(caption, QStringLiteral("Списание"));
    QCOMPARE(name, QStringLiteral("Стол"));
    QCOMPARE(shownCounts, (QList<double>{0, 0}));
    // The write-off takes 3 from the stock of 9.
    QCOMPARE(db->Scalar(QStringLiteral("SELECT f_factq FROM Products WHERE f_Id = @0"), {product}).toDouble(), 6.0);
    answer = 2;  // Esc changes nothing
    Control<QPushButton>(*editor, "btnReserv")->click();
    QCOMPARE(caption, QStringLiteral("Резервирование"));
    // The cancelled reservation adds no record, so the write-off is the one found.
    QCOMPARE(db->Scalar(QStringLiteral("SELECT count(*) FROM ProductOperations WHERE f_type IN (2, 3)")).toInt(), 1);
    answer = 1;
    quantity = 2;
    Control<QPushButton>(*editor, "btnReserv")->click();
    // A reservation is counted in a field of its own, and the stock shown below stays at 6.
    QCOMPARE(db->Scalar(QStringLiteral("SELECT f_reserv FROM Products WHERE f_Id = @0"), {product}).toDouble(), 2.0);
    // The grid shows the new stock; the history shows the write-off only.
    QCOMPARE(editor->Lines().Lines()->Value(QStringLiteral("f_fact")).toDouble(), 6.0);
    // The action brings the history tab to the front.
    Control<QAction>(*editor, "cmShowS")->trigger();
    QCOMPARE(Control<QTabWidget>(*editor, "pcOperation")->currentWidget(), Control<QWidget>(*editor, "tsDetail"));
    // The reservation and the line's own record exist too, but the history lists just the
    // write-off of 3.
    QCOMPARE(editor->Lines().Operations()->RecordCount(), 1);
    QCOMPARE(editor->Lines().Operations()->Value(QStringLiteral("f_writeoff")).toDouble(), 3.0);
    QCOMPARE(Control<TGrid>(*editor, "operGrid")->VisibleFields(), (QStringList{QStringLiteral("f_date"), QStringLiteral("f_writeoff")}));
    QVERIFY(prompter.shown.isEmpty());
  }
};

ORVANTA_TEST_MAIN(TestSaleLinesPage);

}  // namespace tst_salelinespage
#include "tst_salelinespage.moc"
