// Every place that shows an amount of a sale, read for a sale of 26.75 less
// 10 % kept by an earlier version as 24.075 (its line, its total and, when
// paid, its payment): the sale editor's lines grid and its paid sum and debt
// labels, the expenses page's caption, the earlier sales offered before a sale
// from a relation, the register's lines and side card, the client card's sales
// tab and the monthly report of the reports page. Each shows kopecks, on the
// offscreen platform against a real database.
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QtTest>
#include <functional>
#include <memory>

#include "ClientCardTabs.h"
#include "ScriptedPrompter.h"
#include "Seams.h"
#include "TClientSalesTab.h"
#include "TConnection.h"
#include "TDataSet.h"
#include "TDateEdit.h"
#include "TGrid.h"
#include "MainFormControls.h"
#include "TMainForm.h"
#include "TMainReportsPage.h"
#include "TMainSalesPage.h"
#include "TSaleInteresForm.h"
#include "TSession.h"
#include "TStaticAnalisisForm.h"
#include "TclientEditorForm.h"
#include "TestSession.h"
#include "TestTree.h"
#include "TfmSaleEditor.h"
#include "TfmStageEditor.h"
#include "WindowControls.h"
#include "TestRegistry.h"

namespace tst_amountplaces {

namespace {

// The text a grid shows in the first row of a column.
QString cell(TGrid* grid, const QString& field) {
  // Reads the model's text for row 0, the value as the grid displays it. Only the first row is
  // looked at, so a caller needs the planted record to be the first one.
  return grid->Model()->Text(0, grid->Model()->FieldColumn(field));
}
QString caption(TGrid* grid, const QString& field) {
  return grid->Model()->Caption(grid->Model()->FieldColumn(field));
}

}  // namespace

// Qt Test runs init() and cleanup() around each data row, so every place is read from its own new
// database holding a single client and a single sale. The test plants the sale first and opens a
// window afterwards, and read() turns the place's name into the text found there.
class TestAmountPlaces : public QObject {
  Q_OBJECT
  std::unique_ptr<TestTree> m_tree;
  std::unique_ptr<TConnection> m_db;
  std::unique_ptr<ScriptedPrompter> m_prompter;
  // The fixture owns both editors. The main window and the client card are only handed pointers to
  // them, so those windows have to be gone before cleanup() resets these members; read() ensures
  // this by keeping them as locals.
  std::unique_ptr<TfmSaleEditor> m_editor;
  std::unique_ptr<TfmStageEditor> m_stageEditor;
  // Written as f_InternalId by init() and as the client of the sale and its expense by
  // plantSale(); the windows are opened with the same number.
  const qint64 client = 101;
  // Row id of the planted sale, 0 until plantSale() has run. read() needs it to open the editor
  // and to find the sale in the register.
  qint64 sale = 0;

  TConnection& db() { return *m_db; }

  // The sale as an earlier version kept it: a line of 26.75 less 10 % at
  // 24.075, the total 24.075 shown as 24.08, an expense of 2.675; paid, its
  // payment of 24.075.
  void plantSale(bool paid) {
    // Debt and payment mirror each other: unpaid gives f_dept 24.075 and f_payment 0, paid gives 0
    // and 24.075. The discount is 26.75 * 0.10 = 2.675, which leaves 24.075. The f_SummToGrid text
    // already has two decimals while the numeric columns keep three, so a place shows a different
    // figure depending on which column it reads unrounded.
    db().Exec(QStringLiteral("INSERT INTO Sales (f_Client, f_Number, f_Date, f_CloseState, f_StatusText, f_Summ, "
                             "f_SummToGrid, f_SummNoDiscount, f_dept, f_payment, f_user) VALUES (@0, 1, "
                             "'2026-03-10 00:00:00', 0, 'Открыта', 24.075, '24.08', 26.75, @1, @2, 1)"),
              {client, paid ? 0.0 : 24.075, paid ? 24.075 : 0.0});
    // Taken straight after the insert into Sales, because the inserts below create rows of their
    // own and would change the last id.
    sale = db().LastInsertId();
    // One unit is sold, so price and total are the same 24.075. Both are stored twice, as text and
    // as a number, and the two forms have to agree.
    db().Exec(QStringLiteral("INSERT INTO SaleProducts (f_Sale, f_Name, f_Units, f_Size, f_SizeInt, f_Price, f_PriceFloat, "
                             "f_PriceNoDiscount, f_Discount, f_Summ, f_NDS, f_NDSSumm, f_NDSSummFloat, f_TotalSumm, "
                             "f_TotalSummFloat, f_TotalSummNoDiscount, f_SummDiscount, f_TypePrice, f_TypePriceId) VALUES "
                             "(@0, 'Скрепки', 'шт', '1', 1, '24.075', 24.075, 26.75, 10, '24.075', '0', '0', 0, '24.075', "
                             "24.075, 26.75, 2.675, 'Цена продажи', 0)"),
              {sale});
    db().Exec(QStringLiteral("INSERT INTO SaleExpenses (f_client, f_Sale, f_summ, f_type) VALUES (@0, @1, 2.675, 0)"),
              {client, sale});
    // An unpaid sale gets no row in Pays at all, rather than a row of zero. For a paid one the
    // amount must equal the f_payment written above, since places may take the paid sum from
    // either table.
    if (paid)
      db().Exec(QStringLiteral("INSERT INTO Pays (f_Sale, f_Date, f_Summ, f_Method, f_Note) VALUES (@0, "
                               "'2026-03-11 00:00:00', 24.075, 0, '')"),
                {sale});
  }

  std::unique_ptr<TMainForm> mainWindow() {
    auto f = MainFormOn(Tests::Session(), m_tree->Bin(), m_db.get());
    // Replaces the running of the sale editor with an immediate Rejected, so no modal dialog can
    // stop the test while the register is being used.
    f->SalesPage()->ExecSaleEditor = [](QDialog&) { return int(QDialog::Rejected); };
    f->fmSaleEditor = m_editor.get();
    return f;
  }

  // The text of one place.
  QString read(const QString& place) {
    // The prefix before the colon picks the window and the full name picks the value in it. A
    // misspelt name ends as empty text or "unknown place", which matches no expected value and so
    // fails the row.
    if (place.startsWith(QLatin1String("editor"))) {
      // The sale and its client are set before show(), so the editor already knows them when it
      // appears. The labels and the grid are read only after that.
      m_editor->Tag = int(sale);
      m_editor->ClientId = client;
      m_editor->show();
      TGrid* lines = Control<TGrid>(*m_editor, "cxGridDBTableView2");
      QString text;
      if (place == QStringLiteral("editor: Сумма со скидкой")) text = cell(lines, QStringLiteral("f_TotalSumm"));
      if (place == QStringLiteral("editor: Цена со скидкой")) text = cell(lines, QStringLiteral("f_Price"));
      if (place == QStringLiteral("editor: Сумма скидки")) text = cell(lines, QStringLiteral("f_SummDiscount"));
      if (place == QStringLiteral("editor: Сумма оплаты")) text = Control<QLabel>(*m_editor, "PaySumLbl")->text();
      if (place == QStringLiteral("editor: Оплачено")) text = Control<QLabel>(*m_editor, "cxLabel_oplata")->text();
      if (place == QStringLiteral("editor: Долг")) text = Control<QLabel>(*m_editor, "cxLabel_Dolg")->text();
      if (place == QStringLiteral("editor: Затраты"))
        text = Control<QTabWidget>(*m_editor, "PageControl")->tabText(TfmSaleEditor::kExpenses);
      m_editor->hide();
      return text;
    }
    if (place == QStringLiteral("earlier sales: Сумма")) {
      TSaleInteresForm form(m_db.get());
      QString text;
      // The timer is queued before ChooseSale() because that call holds control while the form is
      // open; the lambda then runs from the form's event loop, copies the text and presses the
      // button to let the call return. With the form as context object, a timer that has not fired
      // dies with it, so the reference to text cannot dangle.
      QTimer::singleShot(0, &form, [&] {
        // Without a listed sale the item is null, and the empty text makes the comparison fail
        // instead of crashing the test.
        text = form.tv->item(0, 2) ? form.tv->item(0, 2)->text() : QString();
        form.btnSkip->click();
      });
      // The date lies after the planted sale of 10 March 2026, so that sale counts as an earlier
      // one.
      form.ChooseSale(client, 5, QDate(2026, 6, 1));
      return text;
    }
    if (place.startsWith(QLatin1String("register"))) {
      auto f = mainWindow();
      // Visiting another page first makes the next call a real change of page. Selecting a page
      // that is already current sends no change signal, and anything done on entering the register
      // would be skipped.
      f->pageControl->setCurrentWidget(f->clientTabSheet);
      f->pageControl->setCurrentWidget(f->DocsTabSheet);
      auto* grid = f->DocsTabSheet->findChild<TGrid*>(QStringLiteral("DocGrid2DBTableView1"));
      // Moves the grid to the planted sale. On failure the returned words appear as the actual
      // value in the test's output.
      if (!grid->LocateKey(sale)) return QStringLiteral("sale not listed");
      // The click handler is called directly because LocateKey() is no mouse click; the sale's
      // lines and the side card are read after it.
      f->SalesPage()->DocGrid2DBTableView1CellClick();
      auto* lines = f->DocsTabSheet->findChild<TGrid*>(QStringLiteral("saleProd"));
      if (place == QStringLiteral("register: lines Всего")) return cell(lines, QStringLiteral("f_TotalSumm"));
      if (place == QStringLiteral("register: lines Цена")) return cell(lines, QStringLiteral("f_price"));
      if (place == QStringLiteral("register: Общий долг по клиенту"))
        return f->DocsTabSheet->findChild<QLineEdit*>(QStringLiteral("ClientDolg"))->text();
      if (place == QStringLiteral("register: Общая сумма продаж"))
        return f->DocsTabSheet->findChild<QLineEdit*>(QStringLiteral("ClientSales"))->text();
      return {};
    }
    if (place.startsWith(QLatin1String("card"))) {
      auto card = std::make_unique<TclientEditorForm>(m_db.get(), Tests::Session());
      // The card asks for its editors through these callbacks and gets the fixture's own, which
      // outlive the card.
      card->Host().SaleEditor = [this] { return m_editor.get(); };
      card->Host().StageEditor = [this] { return m_stageEditor.get(); };
      card->show();
      card->OpenClient(int(client));
      card->pageControl->setCurrentIndex(ClientCardTabs::kSales);
      // Lets events queued by opening the client and switching the tab run before the grid is
      // read.
      QCoreApplication::processEvents();
      TGrid* grid = TClientSalesTab::Of(card.get())->DocGrid;
      if (place == QStringLiteral("card: Сумма продажи")) return cell(grid, QStringLiteral("f_SummShown"));
      if (place == QStringLiteral("card: Сумма Оплаты")) return cell(grid, QStringLiteral("f_payment"));
      if (place == QStringLiteral("card: Долг")) return cell(grid, QStringLiteral("f_dept"));
      if (place == QStringLiteral("card: caption Долг")) return caption(grid, QStringLiteral("f_dept"));
      if (place == QStringLiteral("card: caption Сумма Оплаты")) return caption(grid, QStringLiteral("f_payment"));
      return {};
    }
    if (place.startsWith(QLatin1String("report"))) {
      auto f = mainWindow();
      TStaticAnalisisForm* form = f->ReportsPage()->ReportCatalogue();
      // Queued first for the same reason as with the earlier sales: BtnViewDetailsClick() is
      // expected to hold control while the catalogue is open, and the lambda fills it in from
      // there. The pointer is captured by value.
      QTimer::singleShot(0, form, [=] {
        // The report is chosen by position, category first and then the report, so reordering the
        // catalogue would make this pick a different one.
        form->categories->setCurrentRow(1);
        form->reports->setCurrentRow(15);
        // The range spans the whole of 2026 and so takes in both the sale of 10 March and its
        // payment of 11 March.
        form->DateA->setValue(QDate(2026, 1, 1));
        form->DateB->setValue(QDate(2026, 12, 31));
        form->cxButton1->click();
      });
      f->ReportsPage()->BtnViewDetailsClick();
      auto* grid = f->ReportsTabSheet->findChild<TGrid*>(QStringLiteral("chartGrid"));
      // One sale in one month must give exactly one row. Any other count is returned as text, such
      // as "rows: 0", because cell() would otherwise read a missing or unrelated row.
      if (grid->RowCount() != 1) return QStringLiteral("rows: %1").arg(grid->RowCount());
      if (place == QStringLiteral("report: Сумма продаж")) return cell(grid, QStringLiteral("Сумма продаж"));
      if (place == QStringLiteral("report: Оплачено на сумму")) return cell(grid, QStringLiteral("Оплачено на сумму"));
      if (place == QStringLiteral("report: Долг за месяц")) return cell(grid, QStringLiteral("Долг за месяц"));
      return {};
    }
    return QStringLiteral("unknown place");
  }

private slots:
  void init() {
    m_tree = std::make_unique<TestTree>();
    m_db = m_tree->Connect();
    TclientEditorForm::DefaultProgramDir = m_tree->Bin();
    m_prompter = std::make_unique<ScriptedPrompter>();
    // Fixes the clock at 15 June 2026, after the planted dates, so results do not depend on the
    // day the test runs.
    Seams::SetNow([] { return QDateTime(QDate(2026, 6, 15), QTime(10, 0)); });
    // User 1 is also the f_user of the planted sale. The login comes before the editors are built
    // on the session.
    LogInAs(1, kRoleAdmin, QStringLiteral("admin"));
    db().Exec(QStringLiteral("INSERT INTO Clients (f_InternalId, f_Name, f_ShortName) VALUES (@0, 'ООО Ромашка', 'Ромашка')"),
              {client});
    m_editor = std::make_unique<TfmSaleEditor>(m_db.get(), Tests::Session());
    m_stageEditor = std::make_unique<TfmStageEditor>(m_db.get(), Tests::Session());
  }
  void cleanup() {
    // The clock and the session are shared beyond this object, so they are put back by hand for
    // the tests that follow.
    Seams::SetNow({});
    Tests::Session().Clear();
    // The editors were built on the connection and go before it; the connection goes before the
    // tree it was opened from.
    m_stageEditor.reset();
    m_editor.reset();
    m_prompter.reset();
    m_db.reset();
    m_tree.reset();
  }

  void everyPlaceShowsKopecks_data() {
    QTest::addColumn<QString>("place");
    QTest::addColumn<bool>("paid");
    QTest::addColumn<QString>("shown");
    // Adds two rows for a place, one for each state of payment. The texts pass through fromUtf8
    // because the names and captions are Cyrillic.
    const auto both = [](const char* place, const char* unpaid, const char* paid) {
      QTest::newRow((QByteArray(place) + ", unpaid").constData())
          << QString::fromUtf8(place) << false << QString::fromUtf8(unpaid);
      QTest::newRow((QByteArray(place) + ", paid").constData()) << QString::fromUtf8(place) << true << QString::fromUtf8(paid);
    };
    both("editor: Сумма со скидкой", "24.08", "24.08");
    both("editor: Цена со скидкой", "24.08", "24.08");
    // 2.675 has no exact binary form and its nearest double lies slightly below it, so plain
    // two-decimal formatting would print 2.67. Expecting 2.68 therefore checks that the half
    // kopeck is rounded up in decimal terms.
    both("editor: Сумма скидки", "2.68", "2.68");
    both("editor: Сумма оплаты", "Сумма оплаты: 0.00", "Сумма оплаты: 24.08");
    both("editor: Оплачено", "Оплачено: 0.00", "Оплачено: 24.08");
    both("editor: Долг", "Долг: 24.08", "Долг: 0.00");
    both("editor: Затраты", "Затраты (2.68)", "Затраты (2.68)");
    both("earlier sales: Сумма", "24.08", "24.08");
    both("register: lines Всего", "24.08", "24.08");
    both("register: lines Цена", "24.08", "24.08");
    // The client has no other sale, so the client's totals equal the amounts of this one. Payment
    // clears the debt but leaves the sum of sales unchanged.
    both("register: Общий долг по клиенту", "24.08", "0.00");
    both("register: Общая сумма продаж", "24.08", "24.08");
    both("card: Сумма продажи", "24.08", "24.08");
    both("card: Сумма Оплаты", "0.00", "24.08");
    both("card: Долг", "24.08", "0.00");
    // The caption carries the column's total after its title, here the total of a single sale.
    both("card: caption Долг", "Долг: 24.08", "Долг: 0.00");
    both("card: caption Сумма Оплаты", "Сумма Оплаты: 0.00", "Сумма Оплаты: 24.08");
    both("report: Сумма продаж", "24.08", "24.08");
    both("report: Оплачено на сумму", "0.00", "24.08");
    both("report: Долг за месяц", "24.08", "0.00");
  }
  void everyPlaceShowsKopecks() {
    QFETCH(QString, place);
    QFETCH(bool, paid);
    // Must come before read(), whose windows load from the database and which needs the id stored
    // here.
    plantSale(paid);
    QTEST(read(place), "shown");
  }
};

ORVANTA_TEST_MAIN(TestAmountPlaces);

}  // namespace tst_amountplaces
#include "tst_amountplaces.moc"
