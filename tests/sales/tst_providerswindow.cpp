// The providers window and its dialogs on the offscreen platform against a
// real database: the list, search and status texts, the card, deletion, the
// picker, receipts through their dialog, rights, and the warehouse window's
// instance.
#include <QAbstractSpinBox>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTabWidget>
#include <QToolButton>
#include <QTimer>
#include <QtTest>

#include "ClientRegistry.h"
#include "ScriptedPrompter.h"
#include "TConnection.h"
#include "TDataSet.h"
#include "TDateEdit.h"
#include "TGrid.h"
#include "TNumberEdit.h"
#include "TSession.h"
#include "TMainForm.h"
#include "TMainProductsPage.h"
#include "TSklad.h"
#include "TestSession.h"
#include "TestTree.h"
#include "TfmAddProvider.h"
#include "TfmProductTreeForm.h"
#include "TfrmAddPrihod.h"
#include "TfrmProviders.h"
#include "TfrmSelectProv.h"
#include "TestRegistry.h"

namespace tst_providerswindow {

namespace {

// Shows a dialog modally and presses Esc in it.
int escape(QDialog& d) {
  // The key press has to be queued before exec(), because exec() does not return until the dialog
  // closes. The zero timer fires once the dialog's own event loop runs. The result is handed back,
  // so an ignored Esc would hang the test rather than fail it.
  QTimer::singleShot(0, &d, [&d] { QTest::keyClick(&d, Qt::Key_Escape); });
  return d.exec();
}

}  // namespace

// Each test slot runs on a fresh database made in init(). Rows are mostly planted by plain SQL,
// and the window's dialogs are answered through its Exec... hooks, which receive the real dialog
// object and return its result code. Checks read both the widgets and the tables, so a text that
// is right over a wrong row still fails.
class TestProvidersWindow : public QObject {
  Q_OBJECT

  std::unique_ptr<TestTree> tree;
  // The window is given this connection as a raw pointer, so the connection must outlive the form.
  // The declaration order gives that on destruction too, since members are destroyed in reverse.
  std::unique_ptr<TConnection> db;
  std::unique_ptr<ScriptedPrompter> prompter;
  std::unique_ptr<TfrmProviders> form;
  // Changed in place even while a window is open: changesRefusedWithoutTheRight() logs in anew
  // after open() and expects the open window to follow the new rights.
  TSession session;  // the windows' user

  // CanSklad is set after the assignment because assigning the session replaces the whole object.
  // The other rights stay as SessionAs() gives them for the role.
  void logIn(const QString& role, bool sklad = true) {
    session = SessionAs(1, role, QStringLiteral("test"));
    session.CanSklad = sklad;
  }
  // What the last card looked like when the window handed it over, and how many cards were asked
  // for. The hook set by answerCard() fills these, and init() resets only the count.
  QString cardCaption;
  TProviderCard cardShown;
  int cards = 0;

  // Writes past the window, so no journal row arises from it. The tests that count HistoryJournal
  // rows, or read its first one, depend on that.
  qint64 provider(const QString& full, const QString& shortName = {}) {
    db->Exec(QStringLiteral("INSERT INTO Providers (f_FullName, f_ShortName) VALUES (@0, @1)"), {full, shortName});
    return db->LastInsertId();
  }
  // The unit goes in first because the product stores the unit's row id, and that id must be read
  // before the next INSERT replaces it. Each call adds another unit row.
  qint64 product(const QString& name, double factq) {
    db->Exec(QStringLiteral("INSERT INTO CollectionValue (f_Collection, f_Value) VALUES (18, 'шт')"));
    const qint64 unit = db->LastInsertId();
    db->Exec(QStringLiteral("INSERT INTO Products (f_Name, f_factq, f_Units, f_Note) VALUES (@0, @1, @2, 'описание')"),
             {name, factq, unit});
    return db->LastInsertId();
  }
  double stock(qint64 id) {
    return db->Scalar(QStringLiteral("SELECT f_factq FROM Products WHERE f_Id = @0"), {id}).toDouble();
  }
  int count(const QString& sql) { return db->Scalar(sql).toInt(); }
  // The card answers with these fields (nothing: Esc).
  void answerCard(std::function<void(TfmAddProvider&)> fill) {
    // The hook outlives this call, so it keeps its own copy of fill. Caption and fields are read
    // before fill runs, so cardShown holds what the window put into the card and not what the test
    // typed. With a fill the card is never shown and counts as accepted; an empty fill shows it
    // for real and cancels it.
    form->ExecCard = [this, fill](TfmAddProvider& card) -> int {
      ++cards;
      cardCaption = card.windowTitle();
      cardShown = card.Card();
      if (!fill) return escape(card);
      fill(card);
      return QDialog::Accepted;
    };
  }
  void open() {
    // Tests plant their providers before calling open(), so the rows exist when the window is
    // built. A failing QVERIFY below leaves only this helper, and the calling test carries on.
    form = std::make_unique<TfrmProviders>(db.get(), session);
    form->resize(900, 400);
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
  }
  QStringList names(TDataSet* q) {
    QStringList out;
    for (int r = 0; r < q->RecordCount(); ++r) out << q->ValueAt(r, q->FieldIndex(QStringLiteral("f_FullName"))).toString();
    return out;
  }
  // visualRect() answers in viewport coordinates, so the click is sent to the viewport and not to
  // the view itself. The row counts within the list as currently filtered: after a search that
  // leaves one match, row 0 is that match.
  void clickRow(TGrid* grid, int row) {
    QTableView* v = grid->View();
    const QRect r = v->visualRect(v->model()->index(row, 2));
    QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, r.center());
  }

private slots:
  void init() {
    tree = std::make_unique<TestTree>();
    db = tree->Connect();
    prompter = std::make_unique<ScriptedPrompter>();
    cards = 0;
    logIn(kRoleUser);
  }
  // The order matters: the window goes while its connection is still alive, and the connection
  // goes before the tree that supplied it. Tests::Session() is no member of this class, so
  // resetting the pointers would not clear it for the next test.
  void cleanup() {
    form.reset();
    prompter.reset();
    db.reset();
    tree.reset();
    Tests::Session().Clear();
  }

  void listLayoutAndStatus() {
    provider(QStringLiteral("Альфа"));
    provider(QStringLiteral("Бета"));
    open();
    // An exact comparison, so a column added, hidden or moved in the grid fails here.
    QCOMPARE(form->provGrid->VisibleFields(),
             (QStringList{"f_provId", "f_FullName", "f_ShortName", "f_Urad", "f_Factad", "f_Korad", "f_Phone", "f_Email", "f_Web"}));
    QVERIFY(form->PanelButs->isHidden());
    // The receipts and their commands are on the window.
    QVERIFY(form->DvigPanel->isVisible());
    QVERIFY(form->prixodGrid->isVisible());
    QVERIFY(form->btnAddZakupka->isVisible());
    QVERIFY(form->btnRedZak->isVisible() && form->btnDelZak->isVisible());
    QCOMPARE(form->btnAddZakupka->text(), QStringLiteral("Добавить закупку"));
    QVERIFY(form->provGrid->FilterRowVisible());
    QCOMPARE(form->spInfo->text(), QStringLiteral("Всего поставщиков: 2"));
    QCOMPARE(form->prixodGrid->VisibleFields(),
             (QStringList{"f_prod", "f_contr", "f_debtor", "f_date", "f_price", "f_summ"}));
    // Before the click the status holds the total alone. Choosing a row appends the current
    // provider and also names it above the receipts.
    clickRow(form->provGrid, 1);
    QCOMPARE(form->spInfo->text(), QStringLiteral("Всего поставщиков: 2 | Текущий поставщик: Бета"));
    QCOMPARE(form->lblInfo->text(), QStringLiteral("Приходы от поставщика: Бета"));
  }

  void addAndEditThroughTheCard() {
    open();
    answerCard([](TfmAddProvider& c) {
      c.provFullName->setText(QStringLiteral("ООО Ромашка"));
      c.provTelefon->setText(QStringLiteral("555"));
    });
    form->AddBtnClick();
    QCOMPARE(cardCaption, QStringLiteral("Добавление поставщика"));
    QCOMPARE(names(form->ProviderQuery), QStringList{QStringLiteral("ООО Ромашка")});
    // Adding with two fields filled leaves two journal rows. The edit of one field below brings
    // the count to 3, and the cancelled edit must leave it there.
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM HistoryJournal WHERE f_type = 'Поставщик'")), 2);
    QCOMPARE(form->spInfo->text(), QStringLiteral("Всего поставщиков: 1 | Текущий поставщик: ООО Ромашка"));
    QVERIFY(!form->EditMode);

    // Enter in the list edits; the card shows the stored row.
    answerCard([](TfmAddProvider& c) { c.provWeb->setText(QStringLiteral("r.ru")); });
    // The row is made current first because Enter acts on the current row. The key goes to the
    // inner view, which is the widget that has the focus in real use.
    form->provGrid->View()->setFocus();
    form->provGrid->SetCurrentRow(0);
    QTest::keyClick(form->provGrid->View(), Qt::Key_Return);
    QCOMPARE(cardCaption, QStringLiteral("Редактирование поставщика \"ООО Ромашка\""));
    QCOMPARE(cardShown.Phone, QStringLiteral("555"));
    QVERIFY(form->EditMode);
    QCOMPARE(db->Scalar(QStringLiteral("SELECT f_Web FROM Providers")).toString(), QStringLiteral("r.ru"));
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM HistoryJournal WHERE f_type = 'Поставщик'")), 3);

    // Esc cancels: nothing written.
    answerCard(nullptr);
    // The third card of this test, after the add and the edit by Enter, which shows that the card
    // did open and was cancelled, not that the command did nothing.
    form->btnRedClick();
    QCOMPARE(cards, 3);
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM HistoryJournal")), 3);
  }

  void deletionRefusedAndAllowed() {
    const qint64 a = provider(QStringLiteral("Альфа"));
    provider(QStringLiteral("Бета"));
    // This row ties a receipt to the first provider by id and type, which is what makes its
    // deletion refused. The second provider has none and can go.
    db->Exec(QStringLiteral("INSERT INTO ProductOperations (f_type, f_contr, f_contrType) VALUES (0, @0, 'Поставщик')"), {a});
    open();
    // The letter occurs in both names, so the search is active yet both rows stay: row 0 is
    // "Альфа" and row 1 is "Бета".
    form->finderProv->setText(QStringLiteral("а"));
    form->provGrid->SetCurrentRow(0);
    // One answer is enough for two texts: the question takes it, and the refusal that follows is
    // only a message. The order in Texts() shows that the receipts are checked after the user has
    // said yes.
    prompter->Answer(true);
    form->DelBtnClick();
    QCOMPARE(prompter->Texts(), (QStringList{QStringLiteral("Удалить выбранного поставщика?"),
                                             QStringLiteral("По выбранному поставщику есть приходы.\r Для удаления "
                                                            "поставщика необходимо удалить все связанные с ним приходные операции.")}));
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM Providers")), 2);
    // No: nothing.
    prompter->Clear();
    form->provGrid->SetCurrentRow(1);
    prompter->Answer(false);
    form->DelBtnClick();
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM Providers")), 2);
    // Yes through the Delete key: gone; the list shows all while the box keeps its text.
    form->finderProv->setText(QStringLiteral("бет"));
    // The narrowed list makes "Бета" row 0. After the deletion "Альфа" is listed although it does
    // not match "бет", so the list was reloaded without the filter.
    QCOMPARE(names(form->ProviderQuery), QStringList{QStringLiteral("Бета")});
    form->provGrid->SetCurrentRow(0);
    prompter->Answer(true);
    QTest::keyClick(form->provGrid->View(), Qt::Key_Delete);
    QCOMPARE(names(form->ProviderQuery), QStringList{QStringLiteral("Альфа")});
    QCOMPARE(form->finderProv->text(), QStringLiteral("бет"));
    QCOMPARE(form->spInfo->text(), QStringLiteral("Всего поставщиков: 1 | Текущий поставщик: Альфа"));
    // Reads the first journal row without a condition. That works because neither the planted rows
    // nor the refused and declined deletions wrote anything; if one had, its text would turn up
    // here instead.
    QCOMPARE(db->Scalar(QStringLiteral("SELECT f_Text FROM HistoryJournal")).toString(),
             QStringLiteral("Удален поставщик \"Бета\"; "));
  }

  void searchAndStatusTexts() {
    provider(QStringLiteral("ООО Ромашка"), QStringLiteral("Ромашка"));
    provider(QStringLiteral("Лютик"));
    open();
    // Capitals against "Ромашка" check that the search ignores case for Cyrillic letters too.
    // While a search is active the status counts the matches, 1, and not the total of 2.
    form->finderProv->setText(QStringLiteral("РОМ"));
    QCOMPARE(names(form->ProviderQuery), QStringList{QStringLiteral("ООО Ромашка")});
    QCOMPARE(form->spInfo->text(), QStringLiteral("Найдено поставщиков: 1"));
    // A lone quote must be searched for as text. It matches no name and gives a count of 0 instead
    // of a broken query.
    form->finderProv->setText(QStringLiteral("'"));
    QCOMPARE(form->spInfo->text(), QStringLiteral("Найдено поставщиков: 0"));
    form->finderProv->clear();
    QCOMPARE(form->spInfo->text(), QStringLiteral("Всего поставщиков: 2"));
  }

  void pickerKeepsItsPick() {
    provider(QStringLiteral("Альфа"));
    provider(QStringLiteral("Бета"));
    // One picker object is shown four times in this test, since the point is what survives from
    // one showing to the next: the pick and the search text stay, the filter does not.
    TfrmSelectProv picker(db.get());
    QCOMPARE(picker.windowTitle(), QStringLiteral("Поставщики"));
    // OK without a click before any pick: 0 and an empty name.
    QTimer::singleShot(0, &picker, [&] { picker.btnOk->click(); });
    QCOMPARE(picker.exec(), int(QDialog::Accepted));
    QCOMPARE(picker.SelectedId, 0);
    QCOMPARE(picker.SelectedName, QString());
    // A click picks; a search narrows the list.
    int narrowed = 0;
    // The steps run inside exec(), so they only record values, and the comparisons follow after it
    // returns. A QCOMPARE in the lambda would leave just the lambda on failure, with the dialog
    // still open.
    QTimer::singleShot(0, &picker, [&] {
      picker.finderProv->setText(QStringLiteral("бет"));
      narrowed = picker.ProviderQuery->RecordCount();
      clickRow(picker.provGrid, 0);
      picker.btnOk->click();
    });
    QCOMPARE(picker.exec(), int(QDialog::Accepted));
    QCOMPARE(narrowed, 1);
    QCOMPARE(picker.SelectedName, QStringLiteral("Бета"));
    // The next showing lists all again while the box keeps its text; OK
    // without a click keeps the pick; Esc cancels and keeps it too.
    int shown = 0;
    // Counted before OK is pressed: 2 rows although the box still says "бет", so it is the new
    // showing that drops the filter.
    QTimer::singleShot(0, &picker, [&] {
      shown = picker.ProviderQuery->RecordCount();
      picker.btnOk->click();
    });
    QCOMPARE(picker.exec(), int(QDialog::Accepted));
    QCOMPARE(shown, 2);
    QCOMPARE(picker.finderProv->text(), QStringLiteral("бет"));
    QCOMPARE(picker.SelectedName, QStringLiteral("Бета"));
    QCOMPARE(escape(picker), int(QDialog::Rejected));
    QCOMPARE(picker.SelectedName, QStringLiteral("Бета"));
  }

  void receiptsThroughTheDialog() {
    const qint64 alpha = provider(QStringLiteral("Альфа"));
    const qint64 beta = provider(QStringLiteral("Бета"));
    const qint64 nail = product(QStringLiteral("Гвоздь"), 10);
    open();
    // Making a row current is followed by a direct call of the cell click handler, which stands in
    // for the mouse and makes this provider the one whose receipts are shown.
    form->provGrid->SetCurrentRow(1);
    form->provGridTableViewCellClick();
    // The window keeps one receipt dialog and uses it for both adding and editing, so hooks set on
    // it here stay in force for the later steps.
    TfrmAddPrihod* d = form->frmAddPrihod;
    d->ExecProducts = [nail](TfmProductTreeForm& tree) {
      tree.PickedProductId = int(nail);
      return int(QDialog::Accepted);
    };
    QString caption;
    QString startProvider;
    // Runs in place of showing the dialog. Caption and provider are read before anything is filled
    // in, so they show what the window prepared. The product button goes through ExecProducts
    // above, and the unit and description checked afterwards come from that choice.
    form->ExecReceipt = [&](TfrmAddPrihod& dlg) {
      caption = dlg.windowTitle();
      startProvider = dlg.Postav->text();
      dlg.ProductPropertiesButtonClick();
      dlg.NomerPrihoda->setText(QStringLiteral("П-7"));
      dlg.DatePrihod->setValue(QDate(2026, 2, 3));
      dlg.Kolvo->setValue(5);
      dlg.zCena->setValue(2);
      return int(QDialog::Accepted);
    };
    form->btnAddZakupka->click();
    QCOMPARE(caption, QStringLiteral("Добавление закупки"));
    QCOMPARE(startProvider, QStringLiteral("Бета"));
    QCOMPARE(d->Munit->text(), QStringLiteral("шт"));
    QCOMPARE(d->Descript->toPlainText(), QStringLiteral("описание"));
    // The receipt of 5 is added to the 10 in stock. Below, the query gives the provider's name in
    // f_contr while the table column of that name holds the id.
    QCOMPARE(stock(nail), 15.0);
    QCOMPARE(form->QPrixod->RecordCount(), 1);
    QCOMPARE(form->QPrixod->Value(QStringLiteral("f_contr")).toString(), QStringLiteral("Бета"));
    QCOMPARE(db->Scalar(QStringLiteral("SELECT f_contr FROM ProductOperations")).toLongLong(), beta);

    // Edit: the dialog shows the stored receipt; a provider picked replaces it.
    d->ExecProviders = [alpha](TfrmSelectProv& p) {
      p.SelectedId = int(alpha);
      p.SelectedName = QStringLiteral("Альфа");
      return int(QDialog::Accepted);
    };
    double shownQuantity = 0;
    // The stored quantity and provider are read before the hook changes them; otherwise the checks
    // below would see 8 and "Альфа" instead of 5 and "Бета".
    form->ExecReceipt = [&](TfrmAddPrihod& dlg) {
      caption = dlg.windowTitle();
      shownQuantity = dlg.Kolvo->value();
      startProvider = dlg.Postav->text();
      dlg.PostavPropertiesButtonClick();
      dlg.Kolvo->setValue(8);
      return int(QDialog::Accepted);
    };
    form->prixodGrid->SetCurrentRow(0);
    form->btnRedZakClick();
    QCOMPARE(caption, QStringLiteral("Редактирование закупки"));
    QCOMPARE(shownQuantity, 5.0);
    QCOMPARE(startProvider, QStringLiteral("Бета"));
    // Only the difference reaches the stock: 15 - 5 + 8 = 18. The sum is worked out again from the
    // new quantity and the untouched price, 8 * 2 = 16.
    QCOMPARE(stock(nail), 18.0);
    QCOMPARE(db->Scalar(QStringLiteral("SELECT f_contrName FROM ProductOperations")).toString(), QStringLiteral("Альфа"));
    QCOMPARE(db->Scalar(QStringLiteral("SELECT f_summ FROM ProductOperations")).toDouble(), 16.0);
    // The receipt now belongs to the first provider.
    QCOMPARE(form->QPrixod->RecordCount(), 0);
    form->provGrid->SetCurrentRow(0);
    form->provGridTableViewCellClick();
    QCOMPARE(form->QPrixod->RecordCount(), 1);

    // Cancelled: nothing.
    form->ExecReceipt = [](TfrmAddPrihod& dlg) { return escape(dlg); };
    form->btnRedZakClick();
    QCOMPARE(stock(nail), 18.0);

    // Delete, keeping the stock on No to the second question.
    prompter->Answer(true);
    prompter->Answer(false);
    form->btnDelZakClick();
    QCOMPARE(prompter->Texts(), (QStringList{QStringLiteral("Удалить выбранную закупку?"),
                                             QStringLiteral("Изменить текущий остаток после удаления закупки?")}));
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM ProductOperations")), 0);
    QCOMPARE(stock(nail), 18.0);
    QCOMPARE(form->lblInfo->text(), QStringLiteral("Приходы от поставщика: Альфа"));
  }

  // One Enter in a fresh "Добавление закупки" stores nothing: the message
  // names what is missing and the dialog stays open with what was typed.
  // Then a price typed as 550 is stored as 550, not cut to the box's default
  // range; the choose buttons show their "…".
  void receiptDialogRefusesAnEmptyFormAndTakesThePrice() {
    provider(QStringLiteral("Альфа"));
    const qint64 nail = product(QStringLiteral("Гвоздь"), 10);
    open();
    TfrmAddPrihod* d = form->frmAddPrihod;
    d->ExecProducts = [nail](TfmProductTreeForm& tree) {
      tree.PickedProductId = int(nail);
      return int(QDialog::Accepted);
    };
    int pickers = 0;
    d->ExecProviders = [&](TfrmSelectProv&) {
      ++pickers;
      return int(QDialog::Rejected);
    };
    bool openAfterEnter = false;
    QString typedPrice;
    QStringList buttons;  // per choose button: its text, whether it is seen whole
    // Shows the dialog itself instead of calling exec(), so the steps can run straight through,
    // with real focus and key presses, and look at the dialog between them. An early Rejected
    // leaves the lists short, and the comparisons after the click then fail.
    form->ExecReceipt = [&](TfrmAddPrihod& dlg) {
      dlg.show();
      if (!QTest::qWaitForWindowExposed(&dlg)) return int(QDialog::Rejected);
      for (TButtonEdit* edit : {dlg.Postav, dlg.Product}) {
        QToolButton* choose = edit->findChild<QToolButton*>(QStringLiteral("ChooseButton"));
        if (!choose) return int(QDialog::Rejected);
        // "Seen" takes three things: the button is visible, it lies wholly inside its edit, and it
        // is wide enough for its text. Checking visibility alone would miss a button that is
        // clipped or squeezed.
        const bool seen = choose->isVisible() && edit->rect().contains(choose->geometry()) &&
                          choose->width() >= choose->fontMetrics().horizontalAdvance(choose->text());
        buttons << choose->text() + (seen ? QStringLiteral(" seen") : QStringLiteral(" hidden"));
      }
      // Real clicks on both buttons show that they are wired to their pickers. The provider hook
      // counts one call and cancels; the product hook picks the nail, which is why the product has
      // to be emptied again.
      dlg.Postav->findChild<QToolButton*>(QStringLiteral("ChooseButton"))->click();
      dlg.Product->findChild<QToolButton*>(QStringLiteral("ChooseButton"))->click();
      // Back to an empty product, as a fresh dialog has it.
      dlg.Product->Tag = 0;
      dlg.Product->clear();
      dlg.Kolvo->setFocus();
      // The key is sent to whichever widget holds the focus, as a keyboard would do, so the test
      // also covers how Enter travels from the quantity box to the dialog.
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
      openAfterEnter = dlg.isVisible() && dlg.result() != QDialog::Accepted;
      dlg.Product->findChild<QToolButton*>(QStringLiteral("ChooseButton"))->click();
      dlg.DatePrihod->setValue(QDate(2026, 2, 3));
      // Types into the inner line edit because setValue() would go round the checks made on each
      // key, and the test is about a typed price. Selecting all replaces the old text, and
      // interpretText() turns the new text into a value without waiting for the focus to leave.
      auto type = [](QAbstractSpinBox* box, const QString& text) {
        QLineEdit* line = box->findChild<QLineEdit*>();
        line->selectAll();
        QTest::keyClicks(line, text);
        box->interpretText();
      };
      type(dlg.Kolvo, QStringLiteral("2"));
      type(dlg.zCena, QStringLiteral("550"));
      typedPrice = dlg.zCena->text();
      // The dialog was not started with exec(), so its outcome is taken from result() after the
      // click. hide() does not depend on whether OK was accepted.
      dlg.btnOk->click();
      dlg.hide();
      return dlg.result();
    };
    form->btnAddZakupka->click();
    QCOMPARE(buttons, (QStringList{QStringLiteral("… seen"), QStringLiteral("… seen")}));
    QCOMPARE(pickers, 1);
    QVERIFY(openAfterEnter);
    QCOMPARE(prompter->Texts(), QStringList{QStringLiteral(
                                    "Закупка не сохранена: не выбран товар, не указана дата прихода, не указано количество.")});
    // Group spaces are dropped and a decimal comma becomes a point, so the check holds for either
    // way of writing the number.
    QCOMPARE(typedPrice.remove(QLatin1Char(' ')).replace(QLatin1Char(','), QLatin1Char('.')), QStringLiteral("550.00"));
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM ProductOperations")), 1);
    QCOMPARE(db->Scalar(QStringLiteral("SELECT f_price FROM ProductOperations")).toDouble(), 550.0);
    // The sum is 2 * 550 = 1100 and the stock 10 + 2 = 12. Together with the single stored row
    // this shows that the refused Enter left nothing behind.
    QCOMPARE(db->Scalar(QStringLiteral("SELECT f_summ FROM ProductOperations")).toDouble(), 1100.0);
    QCOMPARE(db->Scalar(QStringLiteral("SELECT f_prod FROM ProductOperations")).toLongLong(), nail);
    QCOMPARE(stock(nail), 12.0);
  }

  void changesRefusedWithoutTheRight_data() {
    QTest::addColumn<QString>("role");
    QTest::addColumn<bool>("sklad");
    QTest::addColumn<QStringList>("messages");
    // The guest is refused without a word, even with the warehouse flag set. The user lacking the
    // flag gets one message for each of the six commands called in the test.
    QTest::newRow("guest") << kRoleGuest << true << QStringList{};
    QTest::newRow("no warehouse right") << kRoleUser << false
                                        << QStringList(6, kNoRightsText);
  }
  void changesRefusedWithoutTheRight() {
    QFETCH(QString, role);
    QFETCH(bool, sklad);
    QFETCH(QStringList, messages);
    provider(QStringLiteral("Альфа"));
    db->Exec(QStringLiteral("INSERT INTO ProductOperations (f_type, f_contrType, f_debtor) VALUES (0, 'Поставщик', 1)"));
    open();
    // Logging in after open() makes the commands themselves check the rights at the moment they
    // run. The hooks below would accept and store, so a command that slipped through would show in
    // the counts.
    logIn(role, sklad);
    answerCard([](TfmAddProvider& c) { c.provFullName->setText(QStringLiteral("Новый")); });
    form->ExecReceipt = [](TfrmAddPrihod&) { return int(QDialog::Accepted); };
    form->AddBtnClick();
    form->btnRedClick();
    form->DelBtnClick();
    form->btnPrihodClick();
    form->btnRedZakClick();
    form->btnDelZakClick();
    QCOMPARE(cards, 0);
    // No answers are scripted, and the texts must match exactly, so neither deletion may ask its
    // question before the refusal.
    QCOMPARE(prompter->Texts(), messages);
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM Providers")), 1);
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM ProductOperations")), 1);
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM HistoryJournal")), 0);
  }

  void warehouseWindowHasItsOwnInstance() {
    provider(QStringLiteral("Альфа"));
    TSklad sklad(db.get(), session);
    QCOMPARE(sklad.pageControl->tabText(1), QStringLiteral("Поставщики"));
    // Looked up among the panel's children, so the window found is the one embedded in this
    // warehouse window. It must bring its own card, since form is never created in this test.
    auto* providers = sklad.panelProviders->findChild<TfrmProviders*>();
    QVERIFY(providers);
    QVERIFY(providers->fmAddProvider != nullptr);
    sklad.show();
    sklad.pageControl->setCurrentIndex(1);
    QCOMPARE(names(providers->ProviderQuery), QStringList{QStringLiteral("Альфа")});
  }

  void mainWindowProvidersPage() {
    provider(QStringLiteral("Альфа"));
    provider(QStringLiteral("Бета"));
    // A local object, so it is gone before cleanup() releases the connection it is given. The
    // providers window is asked for only after the registry and the products page have been
    // loaded.
    TMainForm main(session);
    main.LoadClientRegistry(db.get());
    main.ProductsPage()->LoadProductPage();
    TfrmProviders* window = main.ProductsPage()->Providers();
    QVERIFY(window);
    QCOMPARE(window->parentWidget(), main.skladTabSheet->findChild<QWidget*>(QStringLiteral("panelProvs")));
    // The window must sit inside the page's panel as an ordinary child and not open as a separate
    // top-level window.
    QVERIFY(!window->isWindow());
    main.pageControl->setCurrentWidget(main.skladTabSheet);
    // The providers page has to be the one shown before the bar is used, because the same bar
    // serves both pages.
    main.ProductsPage()->SubPages()->setCurrentIndex(1);
    // The page's search box drives the window's; its buttons the window's commands.
    QWidget* bar = main.findChild<QWidget*>(QStringLiteral("panelFindNOther"));
    QVERIFY(bar);
    // One bar above both pages of the products tab.
    QCOMPARE(bar->parentWidget(), main.skladTabSheet);
    auto* finder = bar->findChild<QLineEdit*>(QStringLiteral("txtFinder"));
    QVERIFY(finder);
    // The text travels from the bar to the window's own search box, filters its list, and the
    // resulting count comes back to the main window's status.
    finder->setText(QStringLiteral("АЛЬ"));
    QCOMPARE(window->finderProv->text(), QStringLiteral("АЛЬ"));
    QCOMPARE(names(window->ProviderQuery), QStringList{QStringLiteral("Альфа")});
    QCOMPARE(main.textSize->text(), QStringLiteral("Найдено поставщиков: 1"));
    // answerCard() sets its hook on form, which is null here, so the embedded window gets its own.
    // Both cards are cancelled; the edit finds "Альфа" because the search has left it as the only
    // row.
    window->ExecCard = [this](TfmAddProvider& card) {
      ++cards;
      cardCaption = card.windowTitle();
      return escape(card);
    };
    bar->findChild<QToolButton*>(QStringLiteral("btnProductAdd"))->click();
    QCOMPARE(cardCaption, QStringLiteral("Добавление поставщика"));
    bar->findChild<QToolButton*>(QStringLiteral("btnProductEdit"))->click();
    QCOMPARE(cardCaption, QStringLiteral("Редактирование поставщика \"Альфа\""));
    QCOMPARE(cards, 2);
  }

  // The page's add, edit and delete follow the right of the page shown: the
  // catalogue's (the warehouse and the list right) or the providers'.
  void mainWindowBarFollowsRights_data() {
    QTest::addColumn<QString>("role");
    QTest::addColumn<bool>("listRight");
    QTest::addColumn<bool>("products");
    QTest::addColumn<bool>("providers");
    // The list right matters for the ordinary user only: the administrator has the catalogue
    // buttons without it, and the guest has none in spite of it. The warehouse flag is true in
    // every row, as logIn() sets it by default.
    QTest::newRow("administrator") << kRoleAdmin << false << true << true;
    QTest::newRow("user with the list right") << kRoleUser << true << true << true;
    QTest::newRow("user without the list right") << kRoleUser << false << false << true;
    QTest::newRow("guest") << kRoleGuest << true << false << false;
  }
  void mainWindowBarFollowsRights() {
    QFETCH(QString, role);
    QFETCH(bool, listRight);
    QFETCH(bool, products);
    QFETCH(bool, providers);
    logIn(role);
    session.MayChangeCollections = listRight;
    TMainForm main(session);
    main.LoadClientRegistry(db.get());
    main.ProductsPage()->LoadProductPage();
    main.pageControl->setCurrentWidget(main.skladTabSheet);
    QWidget* bar = main.findChild<QWidget*>(QStringLiteral("panelFindNOther"));
    QVERIFY(bar);
    // A button that cannot be found reads as disabled, so the rows that expect true are the ones
    // proving that the names exist.
    auto enabled = [&](const char* name) {
      auto* b = bar->findChild<QToolButton*>(QString::fromLatin1(name));
      return b && b->isEnabled();
    };
    for (const char* name : {"btnProductAdd", "btnProductEdit", "btnProductDelete"}) QCOMPARE(enabled(name), products);
    main.ProductsPage()->SubPages()->setCurrentIndex(1);
    for (const char* name : {"btnProductAdd", "btnProductEdit", "btnProductDelete"}) QCOMPARE(enabled(name), providers);
    // Going back to the first page checks that the buttons are set again on each switch. For the
    // user without the list right they must go off, on and off again.
    main.ProductsPage()->SubPages()->setCurrentIndex(0);
    for (const char* name : {"btnProductAdd", "btnProductEdit", "btnProductDelete"}) QCOMPARE(enabled(name), products);
  }
};

// The test class has Q_OBJECT inside a .cpp file, so the .moc include below is needed and must
// stay after the class, whose full definition the generated code uses.
ORVANTA_TEST_MAIN(TestProvidersWindow);

}  // namespace tst_providerswindow
#include "tst_providerswindow.moc"
