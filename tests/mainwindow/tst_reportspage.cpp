/*
 * Drives the reports page of the main window through its real controls and checks the table,
 * captions and charts that each chosen report leaves behind. A test builds a ReportsFixture
 * database, loads it into a TMainForm, and picks a report by category and row number through the
 * modal catalogue dialog. Because that dialog blocks its caller, the choices are queued as a zero
 * timer before it opens. Save dialogs, messages, the product picker and the opening of exported
 * files are replaced by a scripted prompter or by callbacks set on the page. Results are then read
 * from the grid, the labels and the chart's series.
 */
#include <QtTest>

#include <QBarCategoryAxis>
#include <QChart>
#include <QDateTimeAxis>
#include <QValueAxis>

#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QToolButton>

#include "../core/ReportsFixture.h"
#include "ScriptedPrompter.h"
#include "TDataSet.h"
#include "TDateEdit.h"
#include "TGrid.h"
#include "TMainForm.h"
#include "TMainReportsPage.h"
#include "TReportChart.h"
#include "TStaticAnalisisForm.h"
#include "TXlsxReader.h"
#include "TestSession.h"
#include "TfmText.h"
#include "TestRegistry.h"

namespace tst_reportspage {

namespace {

// A control of the reports page, found by its name.
template <typename T>
T* reportControl(TMainForm& f, const char* name) {
  // The search goes through nested children and needs both the type and the object name to match.
  // A miss ends the program at once, so callers use the result without a null check.
  T* c = f.ReportsTabSheet->findChild<T*>(QString::fromLatin1(name));
  if (!c) qFatal("no control %s on the reports page", name);
  return c;
}
// Chooses a report in the catalogue and runs it.
void Run(TMainForm& f, int category, int kind, const QDate& a = {}, const QDate& b = {}) {
  // The timer must be queued before BtnViewDetailsClick, since that call does not return until the
  // dialog is closed; the queued lambda runs inside the dialog's own event loop. The category is
  // set before the report because changing the category puts the report list back on its first
  // row. Dates left out arrive as null QDates, which stand for empty date edits.
  TStaticAnalisisForm* form = f.ReportsPage()->ReportCatalogue();
  QTimer::singleShot(0, form, [=] {
    form->categories->setCurrentRow(category);
    form->reports->setCurrentRow(kind);
    form->DateA->setValue(a);
    form->DateB->setValue(b);
    form->cxButton1->click();
  });
  f.ReportsPage()->BtnViewDetailsClick();
}
// Reduces the marks to their captions in drawing order, so that a whole series can be compared
// with one string list.
QStringList Labels(const QVector<TReportChart::TMark>& marks) {
  QStringList l;
  for (const auto& m : marks) l << m.Label;
  return l;
}
}  // namespace

class TestReportsPage : public QObject {
  Q_OBJECT
private slots:
  // Qt Test calls this before each test function, so a test starts with the admin role whatever
  // ran before it.
  void init() { LogInAs(1, kRoleAdmin, QStringLiteral("admin")); }
  void catalogue();
  void cancelChangesNothing();
  void clientDayReport();
  void monthlyAndPieCharts();
  void reportTable();
  void brokenStatement();
  void exportAndBitmap();
  void rowClickFollowsClient();
  void funnel();
  void statistics();
  void oneSaleDrawsAChart_data();
  void oneSaleDrawsAChart();
};

// Checks the catalogue dialog alone, with no client registry loaded: its lists, the description
// that follows the chosen report, and the choice kept between two openings.
void TestReportsPage::catalogue() {
  TMainForm f(Tests::Session());
  TStaticAnalisisForm* form = f.ReportsPage()->ReportCatalogue();
  QCOMPARE(form->windowTitle(), QStringLiteral("Стандартная аналитика"));
  QCOMPARE(form->categories->count(), 6);
  // Runs once exec() below has started its event loop. The first opening must show category 0 with
  // its first report already selected.
  QTimer::singleShot(0, form, [=] {
    QCOMPARE(form->categories->currentRow(), 0);
    QCOMPARE(form->reports->count(), 4);
    QCOMPARE(form->reports->currentRow(), 0);
    QCOMPARE(form->comments->toPlainText(), QStringLiteral("Формирует общий список клиентов за указанный период."));
    form->categories->setCurrentRow(3);
    form->reports->setCurrentRow(1);
    QCOMPARE(form->comments->toPlainText(), QStringLiteral("Формирует статистику по продажам на определенный населенный пункт."));
    // Another category starts at its first report.
    form->categories->setCurrentRow(4);
    QCOMPARE(form->reports->currentRow(), 0);
    QCOMPARE(form->reports->item(1)->text(), QStringLiteral("Подсчет количества"));
    // Escape has to end the dialog as a rejection, which the result of exec() confirms.
    QTest::keyClick(form, Qt::Key_Escape);
  });
  QCOMPARE(form->exec(), int(QDialog::Rejected));
  // The choice stays for the next opening.
  QTimer::singleShot(0, form, [=] {
    QCOMPARE(form->categories->currentRow(), 4);
    form->reject();
  });
  form->exec();
}

// Runs one report, then leaves the catalogue with another category selected. What the page shows
// must still belong to the first report.
void TestReportsPage::cancelChangesNothing() {
  ReportsFixture fx;
  TMainForm f(Tests::Session());
  f.LoadClientRegistry(fx.db.get());
  Run(f, 0, 0);
  // The caption and the row count are copied before the second opening, so the later comparison is
  // with the state left by the first run.
  const QString title = reportControl<QLabel>(f, "LabelAnalitics")->text();
  const int rows = f.ReportsPage()->ReportRows()->RecordCount();
  TStaticAnalisisForm* form = f.ReportsPage()->ReportCatalogue();
  QTimer::singleShot(0, form, [=] {
    form->categories->setCurrentRow(1);
    // In spite of its name, this button leaves the catalogue without running a report. The
    // caption, the row count and the page's category 0 stay, although row 1 was selected in the
    // dialog.
    form->btnDoReportClients->click();
  });
  f.ReportsPage()->BtnViewDetailsClick();
  QCOMPARE(reportControl<QLabel>(f, "LabelAnalitics")->text(), title);
  QCOMPARE(f.ReportsPage()->ReportRows()->RecordCount(), rows);
  // The page's category is the one of the last report run, not the row last highlighted in the
  // dialog.
  QCOMPARE(f.ReportsPage()->Category(), 0);
}

// Follows one report from empty dates to its caption, table and bars, then redraws it as a line,
// and ends with a report that finds nothing.
void TestReportsPage::clientDayReport() {
  ReportsFixture fx;
  TMainForm f(Tests::Session());
  f.LoadClientRegistry(fx.db.get());
  Run(f, 0, 1);
  // Both dates empty: from the first client to today.
  QCOMPARE(reportControl<TDateEdit>(f, "reportDateA")->value(), QDate(2024, 1, 15));
  QCOMPARE(reportControl<TDateEdit>(f, "reportDateB")->value(), QDate::currentDate());
  QCOMPARE(reportControl<QLabel>(f, "LabelAnalitics")->text(), QStringLiteral("Общий список клиентов.\nC 15.01.2024 по ") +
                                         QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")));
  // The key field names the column that identifies the client in a row; in this report it is the
  // client's own id, while sales reports use f_Client.
  QCOMPARE(f.ReportsPage()->KeyField(), QStringLiteral("f_internalId"));
  QCOMPARE(f.textSize->text(), QStringLiteral("Количество записей: 2"));
  // isHidden() is used instead of isVisible() because the window is not shown in this test, and a
  // child of an unshown window is never visible.
  QVERIFY(!reportControl<QWidget>(f, "chartPanel")->isHidden());
  QVERIFY(!reportControl<QRadioButton>(f, "rbGraf")->isHidden());
  QVERIFY(reportControl<TReportChart>(f, "chart")->SeriesVisible(TReportChart::Series1));
  QCOMPARE(reportControl<TReportChart>(f, "chart")->Marks(TReportChart::Series1).size(), 2);
  QCOMPARE(reportControl<TReportChart>(f, "chart")->Marks(TReportChart::Series1)[0].X, QStringLiteral("15.01.2024"));
  QVERIFY(reportControl<TReportChart>(f, "chart")->Title().startsWith(QStringLiteral("График группировки клиентов по датам за период с 15.01.2024 по ")));
  // "График" draws the same report as a line.
  reportControl<QRadioButton>(f, "rbGraf")->click();
  QVERIFY(!reportControl<TReportChart>(f, "chart")->SeriesVisible(TReportChart::Series1));
  QVERIFY(reportControl<TReportChart>(f, "chart")->SeriesVisible(TReportChart::Series7));
  QCOMPARE(reportControl<TReportChart>(f, "chart")->Marks(TReportChart::Series7).size(), 2);
  // Redrawing as a line must not add the period to the caption a second time, so its opening "C "
  // may occur once.
  QCOMPARE(reportControl<QLabel>(f, "LabelAnalitics")->text().count(QStringLiteral("C ")), 1);
  // A month chart of an empty period draws nothing and hides its panel.
  Run(f, 0, 3, QDate(2020, 1, 1), QDate(2020, 12, 31));
  QVERIFY(reportControl<QWidget>(f, "chartPanel")->isHidden());
  // The row set is closed here, which is different from an open one with zero rows.
  QCOMPARE(f.ReportsPage()->ReportRows()->Active(), false);
}

// Runs several sales reports on one window, so it also checks that series, legend and axes left by
// one report do not remain for the next.
void TestReportsPage::monthlyAndPieCharts() {
  ReportsFixture fx;
  TMainForm f(Tests::Session());
  f.LoadClientRegistry(fx.db.get());
  Run(f, 1, 12, QDate(2024, 1, 1), QDate(2024, 3, 31));
  QVERIFY(!reportControl<QWidget>(f, "LegendTb")->isHidden());
  // February has no sales and still gets a mark with 0. A month without rows must not drop out, or
  // the marks would no longer match the three months of the period.
  QCOMPARE(Labels(reportControl<TReportChart>(f, "chart")->Marks(TReportChart::Series3)),
           (QStringList{QStringLiteral("1 Янв 2024"), QStringLiteral("0 Фев 2024"), QStringLiteral("1 Мар 2024")}));
  QCOMPARE(Labels(reportControl<TReportChart>(f, "chart")->Marks(TReportChart::Series5)),
           (QStringList{QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("1")}));
  QVERIFY(reportControl<TReportChart>(f, "chart")->SeriesVisible(TReportChart::Series6));
  // This report is drawn without a scale, so the axes have to be off even though the earlier state
  // of the chart may have had them.
  QVERIFY(!reportControl<TReportChart>(f, "chart")->AxesVisible());
  // The sums as lines: one line per state.
  Run(f, 1, 13, QDate(2024, 1, 1), QDate(2024, 3, 31));
  reportControl<QRadioButton>(f, "rbGraf")->click();
  QCOMPARE(reportControl<TReportChart>(f, "chart")->Lines().size(), 3);
  // The first index picks the line and the second the month: point 2 of the first line is March,
  // the third month of the period.
  QCOMPARE(reportControl<TReportChart>(f, "chart")->Lines()[0][2].Y, 1000.0);
  // The bar or line choice outlives a run, so it is set back before the month report, whose marks
  // are read from the bar series.
  reportControl<QRadioButton>(f, "rbGist")->click();
  // Month bars with "Сетка".
  reportControl<QCheckBox>(f, "AxGrid")->setChecked(true);
  Run(f, 1, 11);
  QVERIFY(reportControl<QWidget>(f, "LegendTb")->isHidden());
  QVERIFY(reportControl<TReportChart>(f, "chart")->AxesVisible());
  // Mark 1 is the second month. With no dates given the period starts at the first sale, in
  // January 2024, and the empty February is again kept.
  QCOMPARE(reportControl<TReportChart>(f, "chart")->Marks(TReportChart::Series1)[1].Label, QStringLiteral("0 продаж(и), Фев 2024"));
  Run(f, 5, 0);
  QVERIFY(reportControl<TReportChart>(f, "chart")->SeriesVisible(TReportChart::Series2));
  // The one group holds all the rows, hence a share of 100%, and the table below has a single
  // record.
  QCOMPARE(Labels(reportControl<TReportChart>(f, "chart")->Marks(TReportChart::Series2)), QStringList{QStringLiteral("до 10 100%")});
  QCOMPARE(f.textSize->text(), QStringLiteral("Количество записей: 1"));
}

// Passes statements straight to the page, without the catalogue, to check how field names become
// headings and which columns are shown.
void TestReportsPage::reportTable() {
  ReportsFixture fx;
  TMainForm f(Tests::Session());
  f.LoadClientRegistry(fx.db.get());
  // The second argument maps a field to its heading. Fields missing from it get a heading made
  // from their own name.
  f.ReportsPage()->ShowReportTable(QStringLiteral("SELECT f_Client, f_Summ AS Сумма_9руб0, f_Date AS P7 FROM Sales"),
                    {{QStringLiteral("P7"), QStringLiteral("Дата \"сдачи\"")}});
  QCOMPARE(f.textSize->text(), QStringLiteral("Количество записей: 20"));
  // The client id stays in the row set so that a click can find the client, but it is not shown.
  QVERIFY(!reportControl<TGrid>(f, "chartGrid")->IsColumnVisible(QStringLiteral("f_Client")));
  QCOMPARE(reportControl<TGrid>(f, "chartGrid")->VisibleFields(), (QStringList{QStringLiteral("Сумма_9руб0"), QStringLiteral("P7")}));
  // The heading is decoded from the field name, where "_" gives a space, "9" an opening and "0" a
  // closing bracket: "Сумма_9руб0" becomes "Сумма (руб)". The hidden f_Client still takes section
  // 0, so the sum is section 1.
  QCOMPARE(reportControl<TGrid>(f, "chartGrid")->Model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Сумма (руб)"));
  QCOMPARE(reportControl<TGrid>(f, "chartGrid")->Model()->headerData(2, Qt::Horizontal).toString(), QStringLiteral("Дата \"сдачи\""));
  QCOMPARE(reportControl<TGrid>(f, "chartGrid")->ColumnWidth(QStringLiteral("P7")), 100);
  QCOMPARE(reportControl<TGrid>(f, "chartGrid")->Summary(QStringLiteral("Сумма_9руб0")), TGrid::TSummaryKind::Rows);
  QVERIFY(!reportControl<QToolButton>(f, "BtnChatrTableToExcel")->isHidden());
  // An empty statement clears the table: the export button goes and the record count text is
  // emptied.
  f.ReportsPage()->ShowReportTable({});
  QVERIFY(reportControl<QToolButton>(f, "BtnChatrTableToExcel")->isHidden());
  QVERIFY(f.textSize->text().isEmpty());
}

// A statement that fails must end in a message and an empty page, both for a catalogue report and
// for a statement passed directly.
void TestReportsPage::brokenStatement() {
  ReportsFixture fx;
  ScriptedPrompter prompter;
  TMainForm f(Tests::Session());
  f.LoadClientRegistry(fx.db.get());
  // The chosen sales report reads this table, so dropping it makes the statement fail inside the
  // database.
  fx.db->Exec(QStringLiteral("DROP TABLE CloseStates"));
  Run(f, 1, 0);
  QVERIFY(prompter.Saw(QStringLiteral("Отчет не сформирован: ")));
  QVERIFY(reportControl<QToolButton>(f, "BtnChatrTableToExcel")->isHidden());
  f.ReportsPage()->ShowReportTable(QStringLiteral("SELECT nothing FROM nowhere"));
  // Two failures give two messages in all, so neither of them is reported twice or passed over.
  QCOMPARE(prompter.Texts().size(), 2);
}

void TestReportsPage::exportAndBitmap() {
  ReportsFixture fx;
  ScriptedPrompter prompter;
  TMainForm f(Tests::Session());
  f.LoadClientRegistry(fx.db.get());
  QString opened;
  // Replaces the opening of the finished file, so no outside program starts and the path can be
  // compared.
  f.ReportsPage()->OpenExportedFile = [&](const QString& path) { opened = path; };
  Run(f, 4, 1, QDate(2024, 1, 1), QDate(2024, 12, 31));
  const QString xlsx = fx.tree.Root() + QStringLiteral("/Table.xlsx");
  // The answer is queued before the click, because the save dialog asks for it while the click is
  // still being handled.
  prompter.Answer(xlsx);
  reportControl<QToolButton>(f, "BtnChatrTableToExcel")->click();
  QCOMPARE(opened, xlsx);
  const TXlsxSheet sheet = TXlsxReader::ReadSheet(xlsx);
  // One heading row and two client rows. Sheet rows and columns count from 0, so Text(0, 1) is the
  // second heading.
  QCOMPARE(sheet.RowCount(), 3);
  QCOMPARE(sheet.Text(0, 1), QStringLiteral("Тип отношения"));
  QCOMPARE(sheet.Text(1, 0), QStringLiteral("Альфа"));
  QCOMPARE(sheet.Text(2, 2), QStringLiteral("10"));
  // The chart as a bitmap: ".bmp" is appended, also to a name with it.
  Run(f, 1, 10);
  const QString name = fx.tree.Root() + QStringLiteral("/chart.bmp");
  prompter.Answer(name);
  reportControl<QToolButton>(f, "btnChartToImage")->click();
  // The name already ends in ".bmp", so the file is "chart.bmp.bmp". QImage is null when a file is
  // missing or unreadable, so this checks a real picture.
  QVERIFY(!QImage(name + QStringLiteral(".bmp")).isNull());
}

// A click on a table row stores that row's client in GotoClientId; a report without a client
// column has to reset it.
void TestReportsPage::rowClickFollowsClient() {
  ReportsFixture fx;
  TMainForm f(Tests::Session());
  f.LoadClientRegistry(fx.db.get());
  Run(f, 1, 3);
  QCOMPARE(f.ReportsPage()->KeyField(), QStringLiteral("f_Client"));
  const int column = f.ReportsPage()->ReportRows()->FieldIndex(QStringLiteral("f_Client"));
  QVERIFY(reportControl<TGrid>(f, "chartGrid")->SetCurrentRow(1));
  f.ReportsPage()->ReportTableViewCellClick();
  // The expected id is read from the same row of the row set, so the test does not depend on how
  // the report sorts its clients.
  QCOMPARE(qint64(f.GotoClientId), f.ReportsPage()->ReportRows()->ValueAt(1, column).toLongLong());
  // Rules out a match of two zeros in the line above: the id has to be one of the fixture's
  // clients.
  QVERIFY(f.GotoClientId == 101 || f.GotoClientId == 202);
  // Rows without the key field leave no client.
  Run(f, 3, 0);
  QVERIFY(reportControl<TGrid>(f, "chartGrid")->SetCurrentRow(0));
  f.ReportsPage()->ReportTableViewCellClick();
  // The id from the first report must not survive a click on a row that names no client.
  QCOMPARE(f.GotoClientId, 0);
}

void TestReportsPage::funnel() {
  ReportsFixture fx;
  ScriptedPrompter prompter;
  TMainForm f(Tests::Session());
  f.LoadClientRegistry(fx.db.get());
  // With one end of the period set and the other empty the funnel is refused. With both empty it
  // covers all sales.
  reportControl<TDateEdit>(f, "cxDateEdit1")->setValue(QDate(2024, 1, 1));
  reportControl<QToolButton>(f, "RzToolButton40")->click();
  QVERIFY(prompter.Saw(QStringLiteral("Не выбран период отчета!")));
  reportControl<TDateEdit>(f, "cxDateEdit1")->clearValue();
  reportControl<QToolButton>(f, "RzToolButton40")->click();
  // The first mark is the whole, so its share is 100% by definition; the later stages are measured
  // against it.
  QCOMPARE(Labels(reportControl<TReportChart>(f, "Chart1")->Marks(TReportChart::Series8)).first(), QStringLiteral("Все (11000, 100%)"));
  QCOMPARE(reportControl<TReportChart>(f, "Chart1")->Title(), QStringLiteral("Воронка продаж"));
  // A product that sold nothing.
  f.ReportsPage()->PickFunnelProduct = [&] {
    // The product is added while the picker runs, so its id is known to be unused by any sale of
    // the fixture.
    fx.db->Exec(QStringLiteral("INSERT INTO Products (f_Name) VALUES ('Стул')"));
    return int(fx.db->LastInsertId());
  };
  f.ReportsPage()->textProductNamePropertiesButtonClick();
  QCOMPARE(reportControl<QLineEdit>(f, "textProductName")->text(), QStringLiteral("Стул"));
  reportControl<QToolButton>(f, "RzToolButton40")->click();
  // A total of zero still reads 100% for the first stage, so the share must not come from dividing
  // by that zero.
  QCOMPARE(Labels(reportControl<TReportChart>(f, "Chart1")->Marks(TReportChart::Series8)).first(), QStringLiteral("Все (0, 100%)"));
  // An emptied edit filters nothing.
  reportControl<QLineEdit>(f, "textProductName")->clear();
  reportControl<QToolButton>(f, "RzToolButton40")->click();
  // The share is taken from the whole: 7700 of 11000 is 70%.
  QCOMPARE(reportControl<TReportChart>(f, "Chart1")->Marks(TReportChart::Series8)[4].Label, QStringLiteral("Закрыта (7700, 70%)"));
  // A picker result of 0 means no product was chosen, and the filter stays empty.
  f.ReportsPage()->PickFunnelProduct = [] { return 0; };
  f.ReportsPage()->textProductNamePropertiesButtonClick();
  QCOMPARE(f.ReportsPage()->FunnelProductId(), 0);
  const QString name = fx.tree.Root() + QStringLiteral("/funnel");
  prompter.Answer(name);
  reportControl<QToolButton>(f, "RzToolButton41")->click();
  QVERIFY(!QImage(name + QStringLiteral(".bmp")).isNull());
}

void TestReportsPage::statistics() {
  ReportsFixture fx;
  TMainForm f(Tests::Session());
  f.LoadClientRegistry(fx.db.get());
  TfmText* window = f.TextWindow();
  QStringList lines;
  // The lines are copied while the window is open, then its button ends the modal call made below.
  // Capturing by reference works because the test waits in that call.
  QTimer::singleShot(0, window, [&] {
    lines = window->Lines();
    window->okBtn->click();
  });
  f.ReportsPage()->statBtnClick(QDate(2024, 3, 1), {});
  QCOMPARE(window->windowTitle(), QStringLiteral("Статистика"));
  // With no end date the heading names the start alone.
  QCOMPARE(lines.first(), QStringLiteral("Статистика за период с 01.03.2024"));
  QCOMPARE(lines.at(2), QStringLiteral("Всего продаж 10 на сумму 10000"));
  QCOMPARE(lines.size(), 13);
}

void TestReportsPage::oneSaleDrawsAChart_data() {
  QTest::addColumn<int>("kind");
  QTest::addColumn<bool>("line");
  QTest::addColumn<QString>("under");  // the day or month under the point
  QTest::newRow("days as bars") << 10 << false << QStringLiteral("10.01.2024");
  // No text is expected here: a line over days stands on a date axis, and the test checks that
  // axis by its range.
  QTest::newRow("days as a line") << 10 << true << QString();
  QTest::newRow("months as bars") << 11 << false << QStringLiteral("1 продаж(и), Янв 2024");
  QTest::newRow("months as a line") << 11 << true << QStringLiteral("Янв 2024");
}

// One sale in the period: one bar or one point on a scale from zero with room
// above it, the day or month written under it; not the whole plot filled.
void TestReportsPage::oneSaleDrawsAChart() {
  QFETCH(int, kind);
  QFETCH(bool, line);
  QFETCH(QString, under);
  // The window is sized and shown in this test, unlike the others, because the plot area and the
  // picture taken from it need a finished layout.
  ReportsFixture fx;
  TMainForm f(Tests::Session());
  f.LoadClientRegistry(fx.db.get());
  f.resize(1024, 768);
  f.show();
  f.pageControl->setCurrentWidget(f.ReportsTabSheet);
  reportControl<QRadioButton>(f, line ? "rbGraf" : "rbGist")->setChecked(true);
  // Leaves the sale with the lowest id, which is dated 10.01.2024 and so lies inside the January
  // period.
  fx.db->Exec(QStringLiteral("DELETE FROM Sales WHERE f_Id <> (SELECT min(f_Id) FROM Sales)"));
  Run(f, 1, kind, QDate(2024, 1, 1), QDate(2024, 1, 31));
  auto* view = reportControl<TReportChart>(f, "chart");
  QVERIFY(!reportControl<QWidget>(f, "chartPanel")->isHidden());
  const auto marks = view->Marks(line ? TReportChart::Series7 : TReportChart::Series1);
  QCOMPARE(marks.size(), 1);
  // The value is the number of sales, not their sum.
  QCOMPARE(marks[0].Y, 1.0);
  QChart* chart = view->chart();
  QCOMPARE(chart->series().size(), 1);
  // The value scale: from zero, above the one value.
  QValueAxis* values = nullptr;
  // The loop keeps the last vertical axis. If that is of another kind the cast gives null and the
  // check below stops the test.
  for (QAbstractAxis* a : chart->axes(Qt::Vertical)) values = qobject_cast<QValueAxis*>(a);
  QVERIFY(values);
  QCOMPARE(values->min(), 0.0);
  QVERIFY2(values->max() > 1.0, qPrintable(QString::number(values->max())));
  // Under it: the day or the month, shown although the grid is off.
  const auto bottom = chart->axes(Qt::Horizontal);
  QCOMPARE(bottom.size(), 1);
  QVERIFY(bottom[0]->isVisible());
  if (auto* days = qobject_cast<QDateTimeAxis*>(bottom[0])) {
    // Strict on both sides: a range that began or ended on 10 January would put the single point
    // on the edge of the plot.
    QVERIFY(days->min() < QDateTime(QDate(2024, 1, 10), QTime(0, 0)));
    QVERIFY(days->max() > QDateTime(QDate(2024, 1, 10), QTime(0, 0)));
  } else {
    auto* categories = qobject_cast<QBarCategoryAxis*>(bottom[0]);
    QVERIFY(categories);
    QCOMPARE(categories->categories(), QStringList{under});
  }
  // One narrow bar with white around it: the plot is not a grey block.
  if (!line) {
    const QImage image = view->grab().toImage();
    const QRectF plot = chart->plotArea();
    int grey = 0, all = 0;
    // Two pixels are left out on each side, so that the frame of the plot is not counted.
    for (int y = int(plot.top()) + 2; y < int(plot.bottom()) - 2; ++y)
      for (int x = int(plot.left()) + 2; x < int(plot.right()) - 2; ++x, ++all)
        if (image.pixelColor(x, y) == QColor(Qt::lightGray)) ++grey;
    QVERIFY(all > 0);
    // Grey must cover less than a quarter of the plot. Of 10000 pixels 2499 pass, while 2500 fail
    // because 2500 * 4 is not below 10000.
    QVERIFY2(grey * 4 < all, qPrintable(QStringLiteral("%1 of %2").arg(grey).arg(all)));
  }
}

ORVANTA_TEST_MAIN(TestReportsPage);

}  // namespace tst_reportspage
#include "tst_reportspage.moc"
