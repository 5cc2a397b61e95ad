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
#include "TMainForm.h"
#include "TSession.h"
#include "TestSession.h"
#include "TestTree.h"
#include "TclientListForm.h"
#include "TfmFastClientList.h"
#include "TfmProductTreeForm.h"
#include "TfmSaleEditor.h"
#include "TfrmProviders.h"

class TestSalesPage : public QObject {
  Q_OBJECT
  std::unique_ptr<TestTree> m_tree;
  std::unique_ptr<TConnection> m_db;
  std::unique_ptr<ScriptedPrompter> m_prompter;
  std::unique_ptr<TfmSaleEditor> m_editor;
  int m_admin = 0, m_user = 0;
  qint64 s1 = 0, s2 = 0, s3 = 0;

  TConnection& db() { return *m_db; }
  int count(const QString& sql, const QVariantList& v = {}) { return db().Scalar(sql, v).toInt(); }
  qint64 addSale(qint64 client, const QString& date, int state, const QString& total) {
    db().Exec(QStringLiteral("INSERT INTO Sales (f_Client, f_Number, f_Date, f_CloseState, f_SummToGrid, f_dept, f_payment, f_user) "
                             "VALUES (@0, 1, @1, @2, @3, 1, 0, @4)"),
              {client, date, state, total, m_admin});
    return db().LastInsertId();
  }
  qint64 addDoc(qint64 sale, const QString& number, const QString& date) {
    db().Exec(QStringLiteral("INSERT INTO Docs (f_Sale, f_DocNumber, f_DocDate, f_TypeName) VALUES (@0, @1, @2, 'Счет')"),
              {sale, number, date});
    return db().LastInsertId();
  }
  std::unique_ptr<TMainForm> window() {
    auto f = std::make_unique<TMainForm>();
    f->ProgramDir = m_tree->Bin();
    f->RestartProgram = [] {};
    f->LoadClientRegistry(m_db.get());
    f->ExecSaleEditor = [](QDialog&) { return int(QDialog::Rejected); };
    f->fmSaleEditor = m_editor.get();
    return f;
  }
  static void showSales(TMainForm& f) {
    f.pageControl->setCurrentWidget(f.clientTabSheet);
    f.pageControl->setCurrentWidget(f.DocsTabSheet);
  }
  static bool selectSale(TMainForm& f, qint64 id) { return f.DocGrid2->LocateKey(id); }

private slots:
  void init() {
    m_tree = std::make_unique<TestTree>();
    m_db = m_tree->Connect();
    m_prompter = std::make_unique<ScriptedPrompter>();
    Seams::SetNow([] { return QDateTime(QDate(2026, 6, 15), QTime(10, 0)); });
    m_admin = db().Scalar(QStringLiteral("SELECT f_Id FROM Users WHERE f_Login = 'admin'")).toInt();
    db().Exec(QStringLiteral("INSERT INTO Users (f_Login, f_Access) VALUES ('ivanov', 'пользователь')"));
    m_user = int(db().LastInsertId());
    db().Exec(QStringLiteral("INSERT INTO Folders (f_name, f_parent, f_clientCount) VALUES ('Партнёры', 0, 0)"));
    const qint64 folder = db().LastInsertId();
    db().Exec(QStringLiteral("INSERT INTO Clients (f_InternalId, f_Name, f_folder, f_Phone) VALUES (101, 'ООО Ромашка', @0, '111'), "
                             "(102, 'ООО Лютик', 0, '222')"),
              {folder});
    db().Exec(QStringLiteral("INSERT INTO ClientUsers (f_client, f_user, f_allowEdit) VALUES (102, @0, 1)"), {m_admin});
    s1 = addSale(101, QStringLiteral("2026-03-10 00:00:00"), 2, QStringLiteral("100.50"));
    s2 = addSale(102, QStringLiteral("2026-04-10 00:00:00"), 1, QStringLiteral("200"));
    s3 = addSale(101, QStringLiteral("2026-05-10 00:00:00"), 0, QStringLiteral("300"));
    db().Exec(QStringLiteral("INSERT INTO SaleProducts (f_Sale, f_name, f_price, f_size, f_TotalSumm) VALUES (@0, 'Услуга', 10, 2, 20)"),
              {s1});
    addDoc(s1, QStringLiteral("5"), QStringLiteral("11.03.2026"));
    addDoc(s2, QStringLiteral("6"), QStringLiteral("12.04.2026"));
    m_editor = std::make_unique<TfmSaleEditor>(m_db.get());
    LogInAs(m_admin, kRoleAdmin, QStringLiteral("admin"));
  }
  void cleanup() {
    FileOpener::SetOpener({});
    Seams::SetNow({});
    TSession::Current().Clear();
    m_editor.reset();
    m_prompter.reset();
    m_db.reset();
    m_tree.reset();
  }

  void registersAndSums() {
    auto f = window();
    showSales(*f);
    QCOMPARE(f->SaleQuery->RecordCount(), 3);
    QCOMPARE(f->mainDocQuery->RecordCount(), 2);
    // Newest document first.
    QCOMPARE(f->mainDocQuery->ValueAt(0, f->mainDocQuery->FieldIndex(QStringLiteral("f_DocNumber"))).toString(),
             QStringLiteral("6"));
    QCOMPARE(f->DocGrid2->Model()->headerData(f->DocGrid2->Model()->FieldColumn(QStringLiteral("f_SummToGrid_cur")),
                                              Qt::Horizontal)
                 .toString(),
             QStringLiteral("Сумма продажи: 600.5"));
    QCOMPARE(f->textSize->text(), QStringLiteral("Количество продаж: 3 на сумму: 600.5"));
    QCOMPARE(f->btnDocCreate->text(), QStringLiteral("Новая продажа"));
    f->pageControlSalesDocs->setCurrentWidget(f->tabDocs);
    QCOMPARE(f->btnDocCreate->text(), QStringLiteral("Новый документ"));
    f->pageControlSalesDocs->setCurrentWidget(f->tabSales);

    // A state and a period narrow the sales; the documents keep their period only.
    f->cmbState->setCurrentIndex(1);
    f->cmbStateChange();
    QCOMPARE(f->SaleQuery->RecordCount(), 1);
    QCOMPARE(f->mainDocQuery->RecordCount(), 2);
    QCOMPARE(f->SaleStateIndex, 1);
    f->cmbState->setCurrentIndex(0);
    f->cmbStateChange();
    f->DocDateA->setValue(QDate(2026, 4, 1));
    QCOMPARE(f->SaleQuery->RecordCount(), 2);
    QCOMPARE(f->mainDocQuery->RecordCount(), 1);
    f->DocDateA->clearValue();

    // A restricted user: neither rows nor sums of the hidden client.
    LogInAs(m_user, kRoleUser, QStringLiteral("ivanov"));
    f->LoadSalesDocs();
    QCOMPARE(f->SaleQuery->RecordCount(), 2);
    QCOMPARE(f->textSize->text(), QStringLiteral("Количество продаж: 2 на сумму: 400.5"));
    f->UpdateSaleColumnSums();
    QCOMPARE(f->DocGrid2->Model()->headerData(f->DocGrid2->Model()->FieldColumn(QStringLiteral("f_SummToGrid_cur")),
                                              Qt::Horizontal)
                 .toString(),
             QStringLiteral("Сумма продажи: 400.5"));
  }

  void searchReloadsOnKey() {
    auto f = window();
    showSales(*f);
    f->docFilter->setFocus();
    f->docFilter->setText(QStringLiteral("лютик"));
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_K, Qt::NoModifier, QStringLiteral("k"));
    QApplication::sendEvent(f->docFilter, &release);
    QCOMPARE(f->SaleQuery->RecordCount(), 1);
    QCOMPARE(f->mainDocQuery->RecordCount(), 1);
    // The apostrophe is not typed.
    QKeyEvent apostrophe(QEvent::KeyPress, Qt::Key_Apostrophe, Qt::NoModifier, QStringLiteral("'"));
    QApplication::sendEvent(f->docFilter, &apostrophe);
    QCOMPARE(f->docFilter->text(), QStringLiteral("лютик"));
  }

  void rowClickFillsSideCardAndFollowsClient() {
    auto f = window();
    showSales(*f);
    QVERIFY(selectSale(*f, s1));
    f->DocGrid2DBTableView1CellClick();
    QCOMPARE(f->GotoClientId, 101);
    QCOMPARE(f->FullNameClient->text(), QStringLiteral("ООО Ромашка"));
    QCOMPARE(f->Telefon->text(), QStringLiteral("111"));
    QCOMPARE(f->ClientSales->text(), QStringLiteral("400.5"));
    QCOMPARE(f->saleProdQuery->RecordCount(), 1);
    f->bHideSaleCardClick();
    QCOMPARE(f->bHideSaleCard->text(), QStringLiteral("Скрыть подробности"));
    // The clients page follows the client, into its folder.
    f->pageControl->setCurrentWidget(f->clientTabSheet);
    QCOMPARE(f->ClientList->CurrentClientId(), 101);
    // An empty register: a click only resets the client to follow.
    showSales(*f);
    f->docFilter->setText(QStringLiteral("нет такого"));
    f->LoadSalesDocs();
    QCOMPARE(f->SaleQuery->RecordCount(), 0);
    QVERIFY(!f->btnDocEdit->isEnabled());
    QVERIFY(f->btnDocCreate->isEnabled());
    f->DocGrid2DBTableView1CellClick();
    QCOMPARE(f->GotoClientId, 0);
  }

  void deleteDocumentByKeyWithRefusals() {
    auto f = window();
    showSales(*f);
    f->pageControlSalesDocs->setCurrentWidget(f->tabDocs);
    QVERIFY(f->DocsGrid->SetCurrentRow(f->DocsGrid->Model()->ViewRow(1)));  // No 5 of Ромашка
    // A guest is refused before any question.
    LogInAs(m_user, kRoleGuest);
    QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QApplication::sendEvent(f.get(), &del);
    QVERIFY(m_prompter->Saw(QStringLiteral("Недостаточно прав")));
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM Docs")), 2);
    // No: nothing changes.
    LogInAs(m_admin, kRoleAdmin);
    m_prompter->Clear();
    m_prompter->Answer(false);
    f->btnDocDeleteClick();
    QCOMPARE(m_prompter->shown.last().text, QStringLiteral("Удалить документ (Счет) №5 от 11.03.2026"));
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM Docs")), 2);
    m_prompter->Answer(true);
    QKeyEvent del2(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QApplication::sendEvent(f.get(), &del2);
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM Docs WHERE f_DocNumber = '5'")), 0);
    QCOMPARE(f->mainDocQuery->RecordCount(), 1);
  }

  void deleteSaleRefusedWithoutEditRight() {
    auto f = window();
    LogInAs(m_user, kRoleUser);
    db().Exec(QStringLiteral("INSERT INTO ClientUsers (f_client, f_user, f_allowEdit) VALUES (101, @0, 0)"), {m_user});
    showSales(*f);
    QVERIFY(selectSale(*f, s1));
    f->btnDocDeleteClick();
    QVERIFY(m_prompter->Saw(QStringLiteral("Недостаточно прав")));
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM Sales WHERE f_Id = @0"), {s1}), 1);
  }

  void editAndCreateThroughTheEditor() {
    auto f = window();
    showSales(*f);
    QVERIFY(selectSale(*f, s3));
    int shown = 0;
    f->ExecSaleEditor = [&](QDialog& d) {
      ++shown;
      auto& e = static_cast<TfmSaleEditor&>(d);
      if (e.Tag == 0) {  // a new sale of the picked client
        db().Exec(QStringLiteral("INSERT INTO Sales (f_Client, f_Date, f_SummToGrid) VALUES (@0, '2026-06-15 00:00:00', '5')"),
                  {e.ClientId});
        e.Tag = int(db().LastInsertId());
      }
      return int(QDialog::Accepted);
    };
    f->btnDocEdit_Click();
    QCOMPARE(shown, 1);
    QCOMPARE(m_editor->Tag, int(s3));
    QCOMPARE(m_editor->ClientId, qint64(101));
    QCOMPARE(m_editor->windowTitle(), QStringLiteral("Редактирование продажи для ООО Ромашка"));

    // A cancelled picker: nothing is opened.
    f->ExecClientPicker = [](QDialog&) { return int(QDialog::Rejected); };
    f->btnDocCreate_Click();
    QCOMPARE(shown, 1);
    f->ExecClientPicker = [](QDialog& d) {
      auto& p = static_cast<TfmFastClientList&>(d);
      p.Tag = 102;
      p.SelectedName = QStringLiteral("ООО Лютик");
      return int(QDialog::Accepted);
    };
    f->btnDocCreate_Click();
    QCOMPARE(shown, 2);
    QCOMPARE(f->SaleQuery->RecordCount(), 4);
    QCOMPARE(f->DocGrid2->CurrentKey().toInt(), m_editor->Tag);
    QCOMPARE(f->GotoClientId, 102);

    // "Новый документ" on a document whose sale is gone asks first.
    db().Exec(QStringLiteral("DELETE FROM Sales WHERE f_Id = @0"), {s2});
    f->LoadSalesDocs();
    f->pageControlSalesDocs->setCurrentWidget(f->tabDocs);
    QVERIFY(f->DocsGrid->SetCurrentRow(f->DocsGrid->Model()->ViewRow(0)));
    m_prompter->Answer(false);
    f->btnDocCreate_Click();
    QVERIFY(m_prompter->Saw(QStringLiteral("Не обнаружена связанная продажа")));
    QCOMPARE(shown, 2);
  }

  void exportsAndPrinting() {
    auto f = window();
    showSales(*f);
    QList<QUrl> opened;
    FileOpener::SetOpener([&](const QUrl& u) {
      opened << u;
      return true;
    });
    const QString path = m_tree->Root() + QStringLiteral("/sales");
    m_prompter->Answer(path);
    f->BtnMonthViewClick();
    QVERIFY(QFile::exists(path + QStringLiteral(".xlsx")));
    QCOMPARE(opened.size(), 1);
    QCOMPARE(opened.first().toLocalFile(), path + QStringLiteral(".xlsx"));
    // A failure says only "Неизвестная ошибка".
    m_prompter->Answer(m_tree->Root() + QStringLiteral("/no/such/folder/x.xlsx"));
    f->BtnMonthViewClick();
    QCOMPARE(m_prompter->shown.last().text, QStringLiteral("Неизвестная ошибка"));
    // Cancelled: nothing written.
    f->BtnMonthViewClick();
    QCOMPARE(opened.size(), 1);

    TGrid* printed = nullptr;
    int size = -2;
    f->PreviewRegister = [&](TGrid* g, int s) {
      printed = g;
      size = s;
    };
    f->BtnDocPrintClick();
    QCOMPARE(printed, f->DocGrid);
    QCOMPARE(size, int(QPageSize::A4));
    QCOMPARE(f->DocGrid->VisibleFields().size(), 8);
    f->pageControlSalesDocs->setCurrentWidget(f->tabDocs);
    f->BtnDocPrintClick();
    QCOMPARE(printed, f->DocsGrid);
    QCOMPARE(size, int(QPageSize::Letter));
  }

  void monthlyCopyFromThePage() {
    TSession::Current().AutoCreateDocs = true;
    db().Exec(QStringLiteral("UPDATE Sales SET f_docmatr = 1 WHERE f_Id = @0"), {s1});
    auto f = window();
    showSales(*f);
    QVERIFY(!f->AvtoDoc->isHidden());
    f->AvtoDoc->click();
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM Sales WHERE f_avtodoc = 1 AND f_docmatr_father = @0"), {s1}), 1);
    QCOMPARE(f->mainDocQuery->RecordCount(), 3);
    f->AvtoDoc->click();  // twice in a month: no second copy
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM Sales WHERE f_avtodoc = 1")), 1);
    f->DocMatrcom->click();
    QVERIFY(f->DocMatrcom->isChecked());
    QCOMPARE(f->SaleQuery->RecordCount(), 1);
    f->avtodoccom->click();
    QVERIFY(!f->DocMatrcom->isChecked());
    QCOMPARE(f->SaleQuery->RecordCount(), 1);
    QVERIFY(f->SaleQuery->Value(QStringLiteral("f_avtodoc")).toBool());
    // Without the setting the command is not offered.
    TSession::Current().AutoCreateDocs = false;
    showSales(*f);
    QVERIFY(f->AvtoDoc->isHidden());
  }

  void productsToolBar() {
    db().Exec(QStringLiteral("INSERT INTO Products (f_Name, f_Group) VALUES ('Болт', 0), ('Гайка', 0)"));
    db().Exec(QStringLiteral("INSERT INTO Providers (f_FullName, f_ShortName) VALUES ('Поставщик Альфа', 'Альфа'), ('Бета', 'Бета')"));
    auto f = window();
    f->LoadProductPage();
    f->pageControl->setCurrentWidget(f->skladTabSheet);
    QVERIFY(!f->ProvidersMode);
    f->txtFinder->setText(QStringLiteral("болт"));
    QCOMPARE(f->ProductTree->productQuery->RecordCount(), 1);
    f->pcSklad->setCurrentIndex(1);
    QVERIFY(f->ProvidersMode);
    QVERIFY(f->btnProdOper->isHidden());
    f->txtFinder->setText(QStringLiteral("альфа"));
    QCOMPARE(f->Providers->finderProv->text(), QStringLiteral("альфа"));
    QCOMPARE(f->ProductTree->productQuery->RecordCount(), 1);  // the catalogue's search untouched
    f->pcSklad->setCurrentIndex(0);
    QVERIFY(!f->btnProdOper->isHidden());
    f->btnProdOperClick();
    QCOMPARE(f->btnProdOper->text(), QStringLiteral("Скрыть операции по товару(услуге)"));
    f->btnProdOperClick();
    QCOMPARE(f->btnProdOper->text(), QStringLiteral("Операции по товару(услуге)"));
    // A cancelled save dialog writes nothing.
    f->btnToExcelClick();
    QCOMPARE(m_prompter->shown.last().kind, QStringLiteral("save"));
    const QString path = m_tree->Root() + QStringLiteral("/prods.xlsx");
    m_prompter->Answer(path);
    f->btnToExcelClick();
    QVERIFY(QFile::exists(path));
    // A guest's Delete key deletes no product.
    LogInAs(m_user, kRoleGuest);
    QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QApplication::sendEvent(f.get(), &del);
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM Products")), 2);
  }

  void templateMenu() {
    db().Exec(QStringLiteral("DELETE FROM DocForms"));
    db().Exec(QStringLiteral("INSERT INTO DocForms (DocFormIndex, DocFormName, DocFormSys) VALUES (7, 'Счёт', 1), "
                             "(8, 'Договор', 0), (8, 'Договор 2', 0), (9, NULL, 0)"));
    auto f = window();
    f->TemplateMenuMode = 2;
    f->LoadTemplateMenu();
    QStringList captions;
    for (QAction* a : f->tempEditMenu->actions()) captions << a->text();
    QCOMPARE(captions, (QStringList{"Счёт", "Договор", "Договор 2", "0"}));
    QVERIFY(f->RzToolButton15->isHidden() && f->RzToolButton16->isHidden());
    // Without the right nothing is deleted; a system template neither.
    LogInAs(m_user, kRoleUser);
    f->tempEditMenu->actions().at(1)->trigger();
    QVERIFY(m_prompter->Saw(QStringLiteral("Недостаточно прав")));
    TSession::Current().MayDeleteTemplates = true;
    f->tempEditMenu->actions().at(0)->trigger();
    QVERIFY(m_prompter->Saw(QStringLiteral("Данный шаблон является системным и его нельзя удалить!")));
    m_prompter->Answer(true);
    f->tempEditMenu->actions().at(2)->trigger();  // index 8: the first row goes
    QCOMPARE(m_prompter->shown.last().text, QStringLiteral("Удалить выбранный шаблон ?"));
    QCOMPARE(db().Scalar(QStringLiteral("SELECT group_concat(DocFormName) FROM DocForms WHERE DocFormIndex = 8")).toString(),
             QStringLiteral("Договор 2"));
    QCOMPARE(f->tempEditMenu->actions().size(), 3);
    // Designing a system template is refused.
    f->TemplateMenuMode = 1;
    f->LoadTemplateMenu();
    f->tempEditMenu->actions().at(0)->trigger();
    QVERIFY(m_prompter->Saw(QStringLiteral("Данный шаблон является системным и его нельзя изменить!")));
    // The client list's menu prints the client's card.
    bool found = false;
    for (QAction* a : f->ClientFormPopupMenu->actions()) found |= a->text() == QStringLiteral("Печать карточки и конверта");
    QVERIFY(found);
  }
};

QTEST_MAIN(TestSalesPage)
#include "tst_salespage.moc"
