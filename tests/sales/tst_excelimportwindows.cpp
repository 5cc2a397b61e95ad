// The Excel import windows through the offscreen platform against a real
// database: links and client rows, products with their group, a broken file,
// the goods-list dialog from the sale editor, and who reaches each.
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QHeaderView>
#include <QtTest>
#include <memory>

#include "ExcelImport.h"
#include "HostileXlsx.h"
#include "SaleStore.h"
#include "ScriptedPrompter.h"
#include "Seams.h"
#include "TClientFolderTree.h"
#include "TConnection.h"
#include "TDataSet.h"
#include "TMainClientsPage.h"
#include "TMainForm.h"
#include "TMainSettingsPage.h"
#include "TNumberEdit.h"
#include "TSession.h"
#include "TSpecifImportExcel.h"
#include "TXlsxWriter.h"
#include "TestSession.h"
#include "TestTree.h"
#include "TfmExcelExport.h"
#include "TfmGroupTreeForm.h"
#include "TfmSaleEditor.h"
#include "TSaleLinesPage.h"
#include "WindowControls.h"
#include "TestRegistry.h"

namespace tst_excelimportwindows {

// Drives the Excel import windows by clicking their own buttons and then checks the messages
// shown, the window state and the rows in the database. Each test starts from a fresh file tree,
// connection and prompter and an administrator's login, which a test may replace with a narrower
// one. Answers, including the path for a file dialog, are queued in the prompter before the click
// that asks for them. Windows that would block in a modal loop are run through Exec hooks, where
// the test plays the user and returns the dialog's result.
class TestExcelImportWindows : public QObject {
  Q_OBJECT
  std::unique_ptr<TestTree> tree;
  std::unique_ptr<TConnection> db;
  std::unique_ptr<ScriptedPrompter> prompter;

  // A null result counts as 0, because QVariant::toInt gives 0 for it.
  int count(const QString& sql, const QVariantList& v = {}) { return db->Scalar(sql, v).toInt(); }
  // Rows may differ in length: a short row writes fewer cells and an empty one writes none, which
  // is how the tests make gaps in a sheet. Row and column indexes start at 0.
  QString workbook(const QString& name, const QVector<QVariantList>& rows) {
    const QString path = tree->Root() + QLatin1Char('/') + name;
    TXlsxWriter w(path);
    w.AddSheet(QStringLiteral("Лист1"));
    for (int r = 0; r < rows.size(); ++r)
      for (int c = 0; c < rows[r].size(); ++c) w.WriteValue(r, c, rows[r][c]);
    // The workbook is closed before its path is handed out, since the windows open the same file
    // for reading.
    w.Close();
    return path;
  }
  // What was said and asked, file dialogs left out.
  QStringList messages() const {
    // Texts keep the order in which they were shown, so a comparison with a list also checks the
    // sequence. They pile up over a test until the prompter is cleared.
    QStringList out;
    for (const auto& m : prompter->shown)
      if (m.kind != QLatin1String("open")) out << m.text;
    return out;
  }
  // A QVERIFY here returns only from this helper. The failure is recorded, but the calling test
  // goes on with whatever was selected before.
  static void select(QListWidget* list, const QString& text) {
    const auto items = list->findItems(text, Qt::MatchExactly);
    QVERIFY(!items.isEmpty());
    list->setCurrentItem(items.first());
  }

private slots:
  void init() {
    // The clock is fixed, so nothing the program takes from this seam depends on the day of the
    // run.
    Seams::SetNow([] { return QDateTime(QDate(2026, 6, 3), QTime(9, 0)); });
    tree = std::make_unique<TestTree>();
    db = tree->Connect();
    prompter = std::make_unique<ScriptedPrompter>();
    LogInAs(1, kRoleAdmin, QStringLiteral("admin"));
  }
  void cleanup() {
    // The connection came from the tree, so it is dropped before the tree is. The session and the
    // clock outlive the test object's members and must be put back by hand for the next test.
    prompter.reset();
    db.reset();
    tree.reset();
    Tests::Session().Clear();
    Seams::SetNow({});
  }

  // Choose a workbook, link two fields, read and load: new clients in the folder.
  void clients() {
    // The four rows are a full one, one without the number, one without a name and one with a name
    // alone. The first row is already data, not headings.
    const QString path = workbook("clients.xlsx", {{"ООО Альфа", 7701234567.0, "Иванов"},
                                                   {"ООО Бета", QVariant(), "Петров"},
                                                   {QVariant(), 1.0},
                                                   {"ООО Гамма"}});
    TfmExcelExport w(db.get(), Tests::Session());
    w.TargetFolderId = 12;
    w.show();
    // Page 0, the preview, has its tab hidden until a workbook has been read with the links.
    QVERIFY(!w.pageControl->isTabVisible(0));
    QVERIFY(!w.btnCanc->isEnabled());
    prompter->Answer(path);
    w.btnGetFile->click();
    QCOMPARE(w.ExFile->text(), path);
    // One entry for each column of the widest row, here three. The entries are picked below by
    // their number, counted from 1.
    QCOMPARE(w.paramsUser->count(), 3);
    select(w.paramsProg, "Полное наименование");
    select(w.paramsUser, "1");
    w.btnAssociate->click();
    select(w.paramsProg, "ИНН");
    select(w.paramsUser, "2");
    w.btnAssociate->click();
    // No column is selected here: the third link takes the one the window itself has current.
    select(w.paramsProg, "Контактное лицо");
    w.btnAssociate->click();
    QCOMPARE(w.paramsRelations->count(), 3);
    // Undo the last link.
    w.paramsRelations->setCurrentRow(2);
    // setCurrentRow sends no click, so the click handler is called directly to let the undo button
    // wake up.
    w.paramsRelationsClick();
    QVERIFY(w.btnCanc->isEnabled());
    w.btnCanc->click();
    QCOMPARE(w.paramsRelations->count(), 2);
    // A link reads as the field, a colon and the column number. The two earlier links must survive
    // the undo in their order.
    QCOMPARE(w.paramsRelations->item(1)->text(), QStringLiteral("ИНН:2"));

    w.btnLoad->click();
    QCOMPARE(w.pageControl->currentIndex(), 0);
    QVERIFY(w.panelGruz->isVisible());
    // The preview holds all four rows, the nameless one too; rows are dropped only at the load
    // itself.
    QCOMPARE(w.sg->model()->rowCount(), 4);
    // The second column is headed by the field linked to it, not by its number.
    QCOMPARE(w.sg->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("ИНН"));
    // This yes goes to the kLoaded text, the only one shown, and the window then ends as accepted.
    prompter->Answer(true);
    w.btnExecLoad->click();
    QCOMPARE(messages(), QStringList{ExcelImport::kLoaded});
    QCOMPARE(w.result(), int(QDialog::Accepted));
    // Three rows carry a name, yet just two clients are expected in the folder.
    QCOMPARE(count("SELECT COUNT(*) FROM Clients WHERE f_folder = 12"), 2);
    // The cell was written as the number 7701234567.0, and must be stored as ten digits without a
    // fraction or an exponent.
    QCOMPARE(db->Scalar("SELECT f_INN FROM Clients WHERE f_Name = 'ООО Альфа'").toString(), QStringLiteral("7701234567"));
    QCOMPARE(w.ClientRows().Rows.size(), 0);
  }

  // A file that is no workbook, or a short .xls whose small-block table or
  // workbook start is damaged: the reason is told and nothing changes.
  void brokenFile_data() {
    // An empty path makes the test write its own file, as the test folder does not exist yet when
    // the rows are listed.
    QTest::addColumn<QString>("path");  // empty: a text file
    QTest::addColumn<QString>("reason");
    QTest::newRow("text") << QString() << "файл не является книгой Excel";
    QTest::newRow("small-block table") << QStringLiteral(ORVANTA_SOURCE_DIR "/tests/platform/data/short-badminifat.xls")
                                       << "файл повреждён";
    QTest::newRow("workbook start") << QStringLiteral(ORVANTA_SOURCE_DIR "/tests/platform/data/short-badstart.xls")
                                    << "файл повреждён";
  }
  void brokenFile() {
    QFETCH(QString, path);
    QFETCH(QString, reason);
    if (path.isEmpty()) {
      // The name ends in .xlsx while the content is plain text, so the refusal has to come from
      // the content.
      path = tree->Root() + QStringLiteral("/list.xlsx");
      QFile f(path);
      QVERIFY(f.open(QIODevice::WriteOnly));
      f.write("ИНН;Название\n");
      f.close();
    }
    TfmExcelExport w(db.get(), Tests::Session());
    w.show();
    prompter->Answer(path);
    w.btnGetFile->click();
    QCOMPARE(messages(), QStringList{QStringLiteral("Не удалось прочитать файл Excel: ") + reason});
    QCOMPARE(w.paramsUser->count(), 0);
    // Clearing drops the first message, so the size of 1 below counts only what the product page
    // says about the same file.
    prompter->Clear();
    prompter->Answer(path);
    w.cxButton1->click();
    QCOMPARE(messages().size(), 1);
    QVERIFY(!w.cxButton4->isEnabled());
    // Neither count can be negative, so a sum of 0 proves both tables empty.
    QCOMPARE(count("SELECT COUNT(*) FROM Products") + count("SELECT COUNT(*) FROM Clients"), 0);
  }

  // Products into the chosen group; the group resets at the next showing.
  void products() {
    // The rights are set after the login, so that they apply to the newly logged in user.
    LogInAs(2, kRoleUser, QStringLiteral("sklad"));
    Tests::Session().CanSklad = true;
    Tests::Session().MayChangeCollections = true;  // a product import changes the catalogue
    db->Exec("INSERT INTO ProductTypes (f_Parent, f_Name) VALUES (0, 'Крепёж')");
    const int group = int(db->LastInsertId());
    // The file is written by the same TXlsxWriter as the others although its name ends in .xls, so
    // reading must not depend on the ending.
    const QString path = workbook("products.xls",
                                  {{"Болт", "B-1", QVariant(), 12.5}, {"Гайка", "G-1", QVariant(), "дорого"}, {}, {"Винт"}});
    TfmExcelExport w(db.get(), Tests::Session());
    w.pageControl->setCurrentIndex(2);
    w.show();
    QCOMPARE(w._group->text(), QStringLiteral("Выберите группу"));
    QVERIFY(!w.cxButton4->isEnabled());
    // Stands in for running the chooser: the choice is left in Tag and SelectedName, and 1 is the
    // value of QDialog::Accepted.
    w.ExecGroupChooser = [group](TfmGroupTreeForm& d) {
      d.Tag = group;
      d.SelectedName = QStringLiteral("Крепёж");
      return 1;
    };
    QVERIFY(w._groupButton->isVisible());
    QCOMPARE(w._groupButton->text(), QStringLiteral("Выбрать группу"));
    w._groupButton->click();
    QCOMPARE(w.ProductGroupId, group);
    QCOMPARE(w._group->text(), QStringLiteral("Крепёж"));
    prompter->Answer(path);
    w.cxButton1->click();
    QVERIFY(w.cxButton4->isEnabled());
    // The preview has 14 columns though the widest row of the workbook has four, so the last
    // caption is at index 13.
    QCOMPARE(w.sg2->model()->columnCount(), 14);
    QCOMPARE(w.sg2->model()->headerData(13, Qt::Horizontal).toString(), QStringLiteral("Остаток"));
    // No caption is cut: each column is as wide as its caption needs.
    for (int c = 0; c < w.sg2->model()->columnCount(); ++c) {
      const QString caption = w.sg2->model()->headerData(c, Qt::Horizontal).toString();
      QVERIFY2(w.sg2->columnWidth(c) >= w.sg2->horizontalHeader()->fontMetrics().horizontalAdvance(caption),
               qPrintable(caption));
    }
    // "No" to the question writes nothing.
    prompter->Answer(false);
    w.cxButton4->click();
    QCOMPARE(count("SELECT COUNT(*) FROM Products"), 0);
    // Answers are used in the order queued: yes to the load, then no to closing the window.
    prompter->Answer(true);
    prompter->Answer(false);  // stay in the window
    w.cxButton4->click();
    // The price "дорого" is left unread, and the closing question says so.
    QCOMPARE(messages(), (QStringList{ExcelImport::kProductQuestion, ExcelImport::kProductQuestion,
                                      QStringLiteral("Данные загружены. Не удалось прочитать числа в ячейках: 1, "
                                                     "эти значения не изменены. Закрыть окно загрузки?")}));
    // Three rows hold something, but only two products are expected in the group; "Винт" stands
    // after an empty row and has no code.
    QCOMPARE(count("SELECT COUNT(*) FROM Products WHERE f_Group = @0", {group}), 2);
    QCOMPARE(db->Scalar("SELECT f_Price FROM Products WHERE f_IdentNum = 'B-1'").toDouble(), 12.5);
    QVERIFY(db->Scalar("SELECT f_Price FROM Products WHERE f_IdentNum = 'G-1'").isNull());
    QVERIFY(w.isVisible());
    // Hiding and showing the same window object must forget the group, or the next import would
    // land in the former one.
    w.hide();
    w.show();
    QCOMPARE(w.ProductGroupId, 0);
    QCOMPARE(w._group->text(), QStringLiteral("Выберите группу"));
  }

  // The main window's buttons and the folder menu reach the window by the role.
  void paths_data() {
    QTest::addColumn<QString>("role");
    QTest::addColumn<bool>("sklad");
    QTest::addColumn<bool>("lists");
    QTest::addColumn<bool>("clients");
    QTest::addColumn<bool>("products");
    // The administrator needs no right to the lists for products, while the guest row has both
    // rights set and still reaches nothing. A plain user needs both for products and never gets
    // clients.
    QTest::newRow("administrator") << kRoleAdmin << true << false << true << true;
    QTest::newRow("user with the warehouse and the lists") << kRoleUser << true << true << false << true;
    QTest::newRow("user with the warehouse, no lists") << kRoleUser << true << false << false << false;
    QTest::newRow("user") << kRoleUser << false << true << false << false;
    QTest::newRow("guest") << kRoleGuest << true << true << false << false;
  }
  void paths() {
    QFETCH(QString, role);
    QFETCH(bool, sklad);
    QFETCH(bool, lists);
    QFETCH(bool, clients);
    QFETCH(bool, products);
    db->Exec("INSERT INTO Folders (f_Name, f_parent) VALUES ('Импорт', 0)");
    const int folder = int(db->LastInsertId());
    LogInAs(1, role);
    Tests::Session().CanSklad = sklad;
    Tests::Session().MayChangeCollections = lists;
    TMainForm main(Tests::Session());
    main.LoadClientRegistry(db.get());
    QVector<QPair<int, int>> shown;  // page, folder
    // Records what the window was prepared with instead of running it; 0 is the value of
    // QDialog::Rejected, so nothing is taken as loaded.
    main.SettingsPage()->ExecExcelExport = [&](TfmExcelExport& w) {
      shown << qMakePair(w.pageControl->currentIndex(), w.TargetFolderId);
      return 0;
    };
    main.ClientsPage()->Folders()->SelectFolder(folder, true);
    // The settings button has no folder argument and must take the one selected in the tree, while
    // the folder menu passes its own. Both are expected to give page 1 with the same folder.
    main.SettingsPage()->btnLoadFromExcelClick();
    main.ClientsPage()->Folders()->ImportFromExcel(folder);
    main.SettingsPage()->btnLoadTovarFromExcelClick();
    QVector<QPair<int, int>> expected;
    if (clients) expected << qMakePair(1, folder) << qMakePair(1, folder);
    // Products go into no folder, whatever an earlier client import chose.
    if (products) expected << qMakePair(2, 0);
    QCOMPARE(shown, expected);
    // Each refused way gives one message: a guest, refused twice for clients and once for
    // products, sees three.
    QCOMPARE(messages().size(), (clients ? 0 : 2) + (products ? 0 : 1));
  }

  // From the sale editor: open, map, import; the editor shows the new lines and total.
  void goodsList() {
    // The codes are new to the catalogue: making their products needs its right.
    Tests::Session().CanSklad = true;
    db->Exec("INSERT INTO Clients (f_InternalId, f_Name) VALUES (7001, 'Клиент')");
    const qint64 sale = SaleStore::CreateSale(*db, Tests::Session(), 7001, QString()).SaleId;
    const QString path = workbook("spec.xlsx", {{"Артикул", "Товар", "Цена", "Кол"},
                                                {"A1", "Стол", 100.0, 2.0},
                                                {"A2", "Стул", 50.0, "x"},
                                                {"A3", "Шкаф", 10.0, 1.0}});
    TfmSaleEditor editor(db.get(), Tests::Session());
    editor.Tag = int(sale);
    editor.ClientId = 7001;
    editor.show();
    QStringList columns;
    // Runs inside the button's click below, so the local variables captured by reference are still
    // alive and are filled when click() returns.
    editor.Lines().ExecSpecifDialog = [&](TSpecifImportExcel& d) {
      d.show();
      d.btnExit->click();  // no workbook yet
      prompter->Answer(path);
      d.btnOk->click();
      // The column names come from the first row of the sheet, so data begins at row 2.
      columns = d.Table().Columns;
      d.btnExit->click();  // no code column chosen
      d.CODE->setCurrentText("Артикул");
      d.btnExit->click();  // no name column
      d.PRODUCT->setCurrentText("Товар");
      d.PRICE->setCurrentText("Цена");
      d.AMOUNT->setCurrentText("Кол");
      // With code and name chosen the import starts. It meets "x" in the quantity of sheet row 3,
      // the second goods row, and reports that row by its sheet number.
      d.btnExit->click();
      d.btnCancel->click();
      return d.result();
    };
    Control<QToolButton>(editor, "btnLoadSpecif")->click();
    QCOMPARE(columns, (QStringList{"Артикул", "Товар", "Цена", "Кол"}));
    QCOMPARE(messages(),
             (QStringList{"Не выбран файл для загрузки или же файл не содержит данных!",
                          "Не выбрано поле для загрузки кода товара! Поле код является обязательным!",
                          "Не выбрано поле для загрузки наименования товара! Поле наименование является обязательным!",
                          "Строка 3: значение \"x\" не является числом."}));
    // The line before the bad row stays and the one after it is not added: the total is 100 × 2 =
    // 200, where "Шкаф" would have made it 210. The editor shows this although the dialog was left
    // by its cancel button.
    QCOMPARE(count("SELECT COUNT(*) FROM SaleProducts WHERE f_Sale = @0", {sale}), 1);
    QCOMPARE(Control<QDoubleSpinBox>(editor, "textSumm")->value(), 200.0);
    // A guest's button does nothing.
    LogInAs(3, kRoleGuest);
    // The same editor is kept open: it was given the shared session, so the new role must count at
    // the next click.
    bool opened = false;
    editor.Lines().ExecSpecifDialog = [&](TSpecifImportExcel&) {
      opened = true;
      return 0;
    };
    Control<QToolButton>(editor, "btnLoadSpecif")->click();
    QVERIFY(!opened);
  }

  // A goods list whose first cell unpacks to a megabyte of text: the
  // column's name is cut to 32767 characters, and the closing message says so.
  void goodsListSaysCutCells() {
    Tests::Session().CanSklad = true;
    db->Exec("INSERT INTO Clients (f_InternalId, f_Name) VALUES (7001, 'Клиент')");
    const qint64 sale = SaleStore::CreateSale(*db, Tests::Session(), 7001, QString()).SaleId;
    const QString path = tree->Root() + QStringLiteral("/long.xlsx");
    QVERIFY(HostileXlsx::Write(path, HostileXlsx::Kind::LongString, 1));
    TfmSaleEditor editor(db.get(), Tests::Session());
    editor.Tag = int(sale);
    editor.ClientId = 7001;
    editor.show();
    editor.Lines().ExecSpecifDialog = [&](TSpecifImportExcel& d) {
      d.show();
      prompter->Answer(path);
      d.btnOk->click();
      // The name must match the cut heading in full, exactly 32767 letters, for the code column to
      // be found.
      d.CODE->setCurrentText(QString(32767, QChar(u'Я')));
      d.PRODUCT->setCurrentText("F2");
      d.btnExit->click();
      d.btnCancel->click();
      return d.result();
    };
    Control<QToolButton>(editor, "btnLoadSpecif")->click();
    // One cut cell is counted, and no complaint about the code column comes before it, so the
    // shortened name was accepted as the choice.
    QCOMPARE(messages(), QStringList{"Загрузка завершена! Текст длиннее 32767 символов обрезан в ячейках: 1."});
    QCOMPARE(count("SELECT COUNT(*) FROM SaleProducts WHERE f_Sale = @0 AND f_Name = '42'", {sale}), 1);
  }
};

ORVANTA_TEST_MAIN(TestExcelImportWindows);

}  // namespace tst_excelimportwindows
#include "tst_excelimportwindows.moc"
