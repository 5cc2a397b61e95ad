// The free report window: the detailed filter of the client list, the free
// report, saved compositions, and the sales filter's statement.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QtTest>
#include <algorithm>

#include "TestSession.h"
#include "FreeReport.h"
#include "RegistryFixture.h"
#include "ScriptedPrompter.h"
#include "TDateEdit.h"
#include "TMainClientsPage.h"
#include "TMainForm.h"
#include "TMainReportsPage.h"
#include "TMainSalesPage.h"
#include "TDataSet.h"
#include "MainFormControls.h"
#include "TNameAndCommentForm.h"
#include "TclientListForm.h"
#include "TfmFreeReport.h"
#include "TestRegistry.h"

namespace tst_freereportwindow {

using Ids = QList<qint64>;

// Tests the window in which users compose a filter or a free report, as opened from the clients,
// reports and sales pages. The commands show it modally, so each test queues its steps before the
// command and the steps run inside the window, ending with a button that closes it. The composed
// statement then narrows the client or sales list, or is run against the fixture's database. Three
// clients created in different months, two of them tied to one city through different address
// fields, give the expected results.
class TestFreeReportWindow : public QObject {
  Q_OBJECT

  std::unique_ptr<RegistryFixture> fx;
  // Declared after the fixture so that the form is gone before the database it works on.
  std::unique_ptr<TMainForm> f;
  int tver = 0, ivan = 0;

  Ids shown() const { return RegistryFixture::Shown(f->ClientsPage()->List()); }
  // The pages show this one window again and again, so values such as ResultCaptions can be read
  // from it after it has closed.
  TfmFreeReport* w() { return f->ClientsPage()->FreeReportWindow(); }
  // Runs step inside the next modal show of the builder.
  void whenShown(std::function<void(TfmFreeReport*)> step) {
    TfmFreeReport* b = w();
    // A zero timer fires in the event loop of the modal window, so this has to be called before
    // the command that opens it. The step is copied into the lambda because it runs after this
    // function has returned. A step that does not close the window leaves the command waiting.
    QTimer::singleShot(0, b, [b, step] { step(b); });
  }
  // The type is set and its handler called first, since the handler fills the values that findText
  // then searches. A value that is not found leaves the add button disabled, and the check stops
  // this helper, not the test that called it.
  static void addCondition(TfmFreeReport* b, int type, const QString& value) {
    b->cbType->setCurrentIndex(type);
    b->cbTypeChange();
    b->cbValue->setCurrentIndex(b->cbValue->findText(value));
    b->cbValue_Change();
    QVERIFY(b->AddBtn->isEnabled());
    b->AddBtn->click();
  }
  // Several pages have a button with this caption, so it is searched for within one page; the
  // result is null when the page has none.
  static QPushButton* ok(QWidget* page) {
    for (auto* b : page->findChildren<QPushButton*>())
      if (b->text() == QStringLiteral("Готово")) return b;
    return nullptr;
  }
  // Takes the first exact match; when there is none the list is left without a current item.
  static void selectByText(QListWidget* l, const QString& text) { l->setCurrentItem(l->findItems(text, Qt::MatchExactly).value(0)); }

private slots:
  void init() {
    Tests::Session().Clear();
    fx = std::make_unique<RegistryFixture>();
    ivan = fx->AddUser(QStringLiteral("Иван"));
    // The clients store the id of this value, while the window offers its text.
    tver = fx->AddValue(6, QStringLiteral("Тверь"));
    fx->AddClient(101, QStringLiteral("Альфа"), 0, QStringLiteral("2024-01-10 10:00:00"));
    fx->AddClient(102, QStringLiteral("Бета"), 0, QStringLiteral("2024-03-10 10:00:00"));
    fx->AddClient(103, QStringLiteral("Гамма"), 0, QStringLiteral("2024-05-10 10:00:00"));
    // 101 has the city as its actual address and 103 as its legal one, so a condition on one field
    // finds one client and the two together find both. 102 matches neither.
    fx->Set(101, QStringLiteral("f_FactCity"), QString::number(tver));
    fx->Set(103, QStringLiteral("f_UrCity"), QString::number(tver));
    fx->Open(103, 1);  // only the administrator sees 103
    RegistryFixture::LogIn(kRoleAdmin, 1);
    f = std::make_unique<TMainForm>(Tests::Session());
    f->LoadClientRegistry(fx->db.get());
  }
  void cleanup() {
    f.reset();
    fx.reset();
  }

  void detailedFilterNarrowsTheListAndCancels() {
    // The main form is not shown by these tests, so isVisible would be false for every control;
    // isHidden reads the control's own state.
    QVERIFY(MainControl<QPushButton>(*f, "ComplexFilter")->isHidden());
    whenShown([](TfmFreeReport* b) {
      // Used as a filter the window offers conditions only: the pages for choosing fields and
      // contacts are hidden.
      QVERIFY(!b->pages->isTabVisible(b->pages->indexOf(b->pageFields)));
      QVERIFY(!b->pages->isTabVisible(b->pages->indexOf(b->pageContacts)));
      QVERIFY(b->panelMain->isHidden());
      QCOMPARE(b->width(), 730);
      QCOMPARE(b->pages->currentWidget(), b->pageFilter);
      addCondition(b, 0, QStringLiteral("Тверь"));  // "Населенный пункт (факт. адрес)"
      addCondition(b, 4, QStringLiteral("Тверь"));  // "Населенный пункт (юр. адрес)": OR
      // Joined by OR the two conditions find 101 and 103; joined by AND they would find nobody.
      QCOMPARE(b->whereList->count(), 2);
      QCOMPARE(b->whereList->item(0)->text(), QStringLiteral("Населенный пункт (факт. адрес) = 'Тверь'"));
      ok(b->pageFilter)->click();
    });
    // Returns only after the queued step has pressed the button, so the list can be checked on the
    // next line.
    f->ClientsPage()->ComplexFilterClick();
    QCOMPARE(shown(), (Ids{101, 103}));
    QVERIFY(f->ClientsPage()->IsFiltered());
    QCOMPARE(f->textSize->text(), QStringLiteral("Количество клиентов: 3 / По фильтру: 2"));
    QCOMPARE(MainControl<QPushButton>(*f, "ComplexFilter")->text(), QStringLiteral("Сбросить фильтр"));
    QVERIFY(MainControl<QToolButton>(*f, "noFilterBtn2")->isVisibleTo(f.get()));
    // The filtered list holds the client columns and the last relation.
    QVERIFY(f->ClientsPage()->List()->clientListQuery->FieldIndex(QStringLiteral("f_relDate")) >= 0);
    QVERIFY(f->ClientsPage()->List()->clientListQuery->FieldIndex(QStringLiteral("f_ShortName")) >= 0);
    // No step is queued for this click: the button only drops the filter and must not open the
    // window.
    f->ClientsPage()->ComplexFilterClick();  // red: a cancel
    QCOMPARE(shown(), (Ids{101, 102, 103}));
    QVERIFY(!f->ClientsPage()->IsFiltered());
    QCOMPARE(MainControl<QPushButton>(*f, "ComplexFilter")->text(), QStringLiteral("Подробный фильтр"));
    // Cancelled in the builder: nothing changes.
    whenShown([](TfmFreeReport* b) { QTest::keyClick(b, Qt::Key_Escape); });
    f->ClientsPage()->ComplexFilterClick();
    QCOMPARE(shown(), (Ids{101, 102, 103}));
    QVERIFY(!f->ClientsPage()->IsFiltered());
  }

  // A statement the database refuses leaves the list and the buttons as they were.
  void refusedStatementKeepsTheList() {
    ScriptedPrompter p;
    // Gives the product grid a row to select.
    fx->db->Exec(QStringLiteral("INSERT INTO Products (f_Id, f_Name) VALUES (1, 'Кирпич')"));
    whenShown([this](TfmFreeReport* b) {
      b->otherGrid->setCurrentCell(0, 0);
      b->addProdBtn->click();
      // The table is dropped while the window is open, so the composition is still accepted and
      // only running its statement fails.
      fx->db->Exec(QStringLiteral("DROP TABLE SaleProducts"));
      ok(b->pageSales)->click();
    });
    f->ClientsPage()->ComplexFilterClick();
    // One message about the failure, and the filter is not marked as active.
    QCOMPARE(p.Texts().size(), 1);
    QCOMPARE(shown(), (Ids{101, 102, 103}));
    QVERIFY(!f->ClientsPage()->IsFiltered());
    QCOMPARE(MainControl<QPushButton>(*f, "ComplexFilter")->text(), QStringLiteral("Подробный фильтр"));
  }

  void freeReportGivesItsStatement() {
    // The id 7 returns below as the column name P7 in the statement.
    fx->db->Exec(QStringLiteral("INSERT INTO OtherTypes (f_Id, f_TypeName, f_TypeTip, f_ValueType) VALUES (7, 'Отрасль', '1', 'String')"));
    whenShown([](TfmFreeReport* b) {
      QVERIFY(b->pages->isTabVisible(b->pages->indexOf(b->pageFields)));
      QCOMPARE(b->pages->currentWidget(), b->pageFields);
      // The user-defined fields come first, followed by the separator and then the built-in ones.
      QCOMPARE(b->availableFields->item(0)->text(), QStringLiteral("Отрасль"));
      QCOMPARE(b->availableFields->item(1)->text(), FreeReport::kSeparator);
      b->availableFields->setCurrentRow(1);
      b->addFieldBtn->click();  // the separator stays
      QCOMPARE(b->chosenFields->count(), 0);
      for (const QString& c : {QStringLiteral("Телефон"), QStringLiteral("E-Mail"), QStringLiteral("Отрасль")}) {
        selectByText(b->availableFields, c);
        b->addFieldBtn->click();
      }
      QCOMPARE(b->chosenFields->item(0)->text(), QStringLiteral("Отрасль"));  // newest on top
      selectByText(b->availableContacts, QStringLiteral("Имя"));
      b->btnContactAdd->click();
      // The check box follows the list of chosen contact fields: on with the first one, off again
      // once the last is removed.
      QVERIFY(b->cbContacts->isChecked());
      b->chosenContacts->setCurrentRow(0);
      b->btnContactRemove->click();
      QVERIFY(!b->cbContacts->isChecked());
      // Enter goes to the contacts page.
      QTest::keyClick(b, Qt::Key_Return);
      QCOMPARE(b->pages->currentWidget(), b->pageContacts);
      b->dateFrom->setValue(QDate(2024, 2, 1));
      ok(b->pageContacts)->click();
    });
    f->ReportsPage()->FreeReportBtnClick();
    const QString sql = f->ClientsPage()->FreeReportResultSql();
    // The columns stand in the order they were added, although the window lists the newest on top.
    // The hyphen of E-Mail becomes an underscore, as a bare SQL name cannot hold one.
    QVERIFY(sql.startsWith(QStringLiteral("SELECT f_internalId, Clients.f_Phone AS Телефон, Clients.f_EMail AS E_Mail,  (SELECT")));
    // Dates are written day first: 01/02/2024 is the first of February.
    QVERIFY(sql.contains(QStringLiteral("as P7 FROM Clients  WHERE  (f_CreateDate >= DateValue('01/02/2024')")));
    // Leads from the technical column name back to the caption the user chose.
    QCOMPARE(w()->ResultCaptions.value(QStringLiteral("P7")), QStringLiteral("Отрасль"));
    // The statement is really run, as a subquery: 101 was created in January, before the period,
    // while 102 and 103 came later.
    QCOMPARE(fx->Column(QStringLiteral("SELECT f_internalId AS v FROM (") + sql + QStringLiteral(")")), QStringLiteral("102,103"));
    // The next show starts from an empty composition.
    whenShown([](TfmFreeReport* b) {
      QCOMPARE(b->chosenFields->count(), 0);
      b->reject();
    });
    f->ReportsPage()->FreeReportBtnClick();
  }

  void savedCompositions() {
    ScriptedPrompter p;
    TfmFreeReport* b = w();
    b->SetReportMode(false);
    b->dateFrom->clearValue();
    b->dateTo->clearValue();
    // Shown without blocking, so the test can press buttons directly; only the name dialog below
    // needs a queued step.
    b->show();
    // Nothing is saved yet, so there is nothing to run.
    QVERIFY(!b->savedReportOkBtn->isEnabled());
    addCondition(b, 0, QStringLiteral("Тверь"));
    QTimer::singleShot(0, b, [b] {
      QVERIFY(b->NameAndCommentForm->Name->text().isEmpty());
      b->NameAndCommentForm->Name->setText(QStringLiteral("Тверь"));
      b->NameAndCommentForm->Comment->setPlainText(QStringLiteral("Фактический адрес"));
      b->NameAndCommentForm->OkBtn->click();
    });
    b->saveReportBtnClick();
    QCOMPARE(b->savedGrid->rowCount(), 1);
    QVERIFY(b->savedReportOkBtn->isEnabled());
    // The dialog has to come up with the stored name. The comment is left alone here and must
    // survive the change.
    QTimer::singleShot(0, b, [b] {
      QCOMPARE(b->NameAndCommentForm->Name->text(), QStringLiteral("Тверь"));
      b->NameAndCommentForm->Name->setText(QStringLiteral("Тверские"));
      b->NameAndCommentForm->OkBtn->click();
    });
    b->editReportBtnClick();
    QCOMPARE(b->savedGrid->item(0, 0)->text(), QStringLiteral("Тверские"));
    QCOMPARE(b->savedGrid->item(0, 1)->text(), QStringLiteral("Фактический адрес"));
    // What is saved is the composition, not a finished statement; the SQL is built again at each
    // run.
    QVERIFY(!fx->db->Scalar(QStringLiteral("SELECT f_sql FROM SavedReports")).toString().contains(QStringLiteral("SELECT")));
    b->close();

    // Run later by another user, with the period of that moment.
    RegistryFixture::LogIn(kRoleUser, ivan);
    whenShown([](TfmFreeReport* b) {
      // The conditions of the previous use are gone; the saved ones come from the chosen row.
      QCOMPARE(b->whereList->count(), 0);
      b->dateFrom->setValue(QDate(2024, 1, 1));
      b->dateTo->setValue(QDate(2024, 6, 1));
      b->pages->setCurrentWidget(b->pageSaved);
      b->savedGrid->setCurrentCell(0, 0);
      b->savedReportOkBtn->click();
    });
    f->ClientsPage()->ComplexFilterClick();
    QCOMPARE(shown(), Ids{101});  // 103 is hidden from Иван
    // The end date was entered for this run, after the saving, and still reaches the statement.
    QVERIFY(f->ClientsPage()->FreeReportResultSql().contains(QStringLiteral("DateValue('01/06/2024')")));
    f->ClientsPage()->noFilterBtnClick();

    // A row from elsewhere holding a statement is listed but never run.
    fx->db->Exec(QStringLiteral("INSERT INTO SavedReports (f_name, f_sql) VALUES ('Старый', "
                                "'SELECT * FROM Clients WHERE (date_place)')"));
    // Showing the window again reads the saved rows anew, so the one just inserted appears as the
    // second.
    b->show();
    QCOMPARE(b->savedGrid->rowCount(), 2);
    b->savedGrid->setCurrentCell(1, 0);
    // Cleared so that the result of the earlier run cannot be mistaken for one of this row.
    b->ResultSql.clear();
    b->savedReportOkBtn->click();
    QCOMPARE(p.Texts(), QStringList{FreeReport::kBadSavedText});
    // The refusal leaves the window open for another choice.
    QVERIFY(b->isVisible());
    QVERIFY(b->ResultSql.isEmpty());
    // Deleting asks first.
    p.Answer(false);
    // Answered with no: both rows are still there.
    b->deleteReportBtn->click();
    QCOMPARE(b->savedGrid->rowCount(), 2);
    p.Answer(true);
    b->deleteReportBtn->click();
    QCOMPARE(b->savedGrid->rowCount(), 1);
    QVERIFY(p.Saw(QStringLiteral("Удалить выбранный отчет?")));
    b->close();
  }

  // The sales page's detailed filter lists the sales of the clients it
  // finds, whatever the period; pressed again (red) it gives the period's
  // sales back.
  void salesFilterShowsTheClientsSales() {
    // One sale for each of two clients on the same day, so only the client can tell them apart.
    for (int c : {101, 102})
      fx->db->Exec(QStringLiteral("INSERT INTO Sales (f_Client, f_Date) VALUES (@0, '2024-06-01 10:00:00')"), {c});
    // The ids are sorted, so the checks do not depend on the order in which the page lists its
    // sales.
    const auto saleClients = [this] {
      TDataSet* q = f->SalesPage()->Sales();
      Ids ids;
      for (int r = 0; r < q->RecordCount(); ++r) ids << q->ValueAt(r, q->FieldIndex(QStringLiteral("f_Client"))).toLongLong();
      std::sort(ids.begin(), ids.end());
      return ids;
    };
    auto* button = MainControl<QPushButton>(*f, "filterBtn");
    QVERIFY(f->DocsTabSheet->isAncestorOf(button));
    whenShown([](TfmFreeReport* b) {
      addCondition(b, 0, QStringLiteral("Тверь"));
      ok(b->pageFilter)->click();
    });
    button->click();
    // Only 101 has the city as its actual address, so the sale of 102 disappears.
    QCOMPARE(saleClients(), Ids{101});
    QCOMPARE(button->text(), QStringLiteral("Сбросить фильтр"));
    button->click();  // red: a cancel
    QCOMPARE(saleClients(), (Ids{101, 102}));
    QCOMPARE(button->text(), QStringLiteral("Подробный фильтр"));
    // "Отменить поиск" ends it too.
    whenShown([](TfmFreeReport* b) {
      addCondition(b, 0, QStringLiteral("Тверь"));
      ok(b->pageFilter)->click();
    });
    button->click();
    // Another button of the page also has to drop the filter and give the filter button its first
    // caption back.
    MainControl<QToolButton>(*f, "RzToolButton1")->click();
    QCOMPARE(saleClients(), (Ids{101, 102}));
    QCOMPARE(button->text(), QStringLiteral("Подробный фильтр"));
    // No client found: no sale.
    fx->db->Exec(QStringLiteral("UPDATE Clients SET f_FactCity = '0', f_UrCity = '0'"));
    // The city can still be chosen although no client uses it any more.
    whenShown([](TfmFreeReport* b) {
      addCondition(b, 0, QStringLiteral("Тверь"));
      ok(b->pageFilter)->click();
    });
    button->click();
    // A filter that finds no client has to empty the list, not fall back to all the sales of the
    // period.
    QCOMPARE(saleClients(), Ids{});
  }
};

ORVANTA_TEST_MAIN(TestFreeReportWindow);

}  // namespace tst_freereportwindow
#include "tst_freereportwindow.moc"
