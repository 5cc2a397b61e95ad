#include <QtTest>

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
#include "TReportChart.h"
#include "TStaticAnalisisForm.h"
#include "TXlsxReader.h"
#include "TestSession.h"
#include "TfmText.h"

namespace {
// Chooses a report in the catalogue and runs it.
void Run(TMainForm& f, int category, int kind, const QDate& a = {}, const QDate& b = {}) {
  TStaticAnalisisForm* form = f.ReportCatalogue();
  QTimer::singleShot(0, form, [=] {
    form->categories->setCurrentRow(category);
    form->reports->setCurrentRow(kind);
    form->DateA->setValue(a);
    form->DateB->setValue(b);
    form->cxButton1->click();
  });
  f.BtnViewDetailsClick();
}
QStringList Labels(const QVector<TReportChart::TMark>& marks) {
  QStringList l;
  for (const auto& m : marks) l << m.Label;
  return l;
}
}  // namespace

class TestReportsPage : public QObject {
  Q_OBJECT
private slots:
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
};

void TestReportsPage::catalogue() {
  TMainForm f;
  TStaticAnalisisForm* form = f.ReportCatalogue();
  QCOMPARE(form->windowTitle(), QStringLiteral("Стандартная аналитика"));
  QCOMPARE(form->categories->count(), 6);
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

void TestReportsPage::cancelChangesNothing() {
  ReportsFixture fx;
  TMainForm f;
  f.LoadClientRegistry(fx.db.get());
  Run(f, 0, 0);
  const QString title = f.LabelAnalitics->text();
  const int rows = f.reportQuery->RecordCount();
  TStaticAnalisisForm* form = f.ReportCatalogue();
  QTimer::singleShot(0, form, [=] {
    form->categories->setCurrentRow(1);
    form->btnDoReportClients->click();
  });
  f.BtnViewDetailsClick();
  QCOMPARE(f.LabelAnalitics->text(), title);
  QCOMPARE(f.reportQuery->RecordCount(), rows);
  QCOMPARE(f.ReportCategory, 0);
}

void TestReportsPage::clientDayReport() {
  ReportsFixture fx;
  TMainForm f;
  f.LoadClientRegistry(fx.db.get());
  Run(f, 0, 1);
  // Both dates empty: from the first client to today.
  QCOMPARE(f.reportDateA->value(), QDate(2024, 1, 15));
  QCOMPARE(f.reportDateB->value(), QDate::currentDate());
  QCOMPARE(f.LabelAnalitics->text(), QStringLiteral("Общий список клиентов.\nC 15.01.2024 по ") +
                                         QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")));
  QCOMPARE(f.ReportKeyField, QStringLiteral("f_internalId"));
  QCOMPARE(f.textSize->text(), QStringLiteral("Количество записей: 2"));
  QVERIFY(!f.chartPanel->isHidden());
  QVERIFY(!f.rbGraf->isHidden());
  QVERIFY(f.chart->SeriesVisible(TReportChart::Series1));
  QCOMPARE(f.chart->Marks(TReportChart::Series1).size(), 2);
  QCOMPARE(f.chart->Marks(TReportChart::Series1)[0].X, QStringLiteral("15.01.2024"));
  QVERIFY(f.chart->Title().startsWith(QStringLiteral("График группировки клиентов по датам за период с 15.01.2024 по ")));
  // "График" draws the same report as a line.
  f.rbGraf->click();
  QVERIFY(!f.chart->SeriesVisible(TReportChart::Series1));
  QVERIFY(f.chart->SeriesVisible(TReportChart::Series7));
  QCOMPARE(f.chart->Marks(TReportChart::Series7).size(), 2);
  QCOMPARE(f.LabelAnalitics->text().count(QStringLiteral("C ")), 1);
  // A month chart of an empty period draws nothing and hides its panel.
  Run(f, 0, 3, QDate(2020, 1, 1), QDate(2020, 12, 31));
  QVERIFY(f.chartPanel->isHidden());
  QCOMPARE(f.reportQuery->Active(), false);
}

void TestReportsPage::monthlyAndPieCharts() {
  ReportsFixture fx;
  TMainForm f;
  f.LoadClientRegistry(fx.db.get());
  Run(f, 1, 12, QDate(2024, 1, 1), QDate(2024, 3, 31));
  QVERIFY(!f.LegendTb->isHidden());
  QCOMPARE(Labels(f.chart->Marks(TReportChart::Series3)),
           (QStringList{QStringLiteral("1 Янв 2024"), QStringLiteral("0 Фев 2024"), QStringLiteral("1 Мар 2024")}));
  QCOMPARE(Labels(f.chart->Marks(TReportChart::Series5)),
           (QStringList{QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("1")}));
  QVERIFY(f.chart->SeriesVisible(TReportChart::Series6));
  QVERIFY(!f.chart->AxesVisible());
  // The sums as lines: one line per state.
  Run(f, 1, 13, QDate(2024, 1, 1), QDate(2024, 3, 31));
  f.rbGraf->click();
  QCOMPARE(f.chart->Lines().size(), 3);
  QCOMPARE(f.chart->Lines()[0][2].Y, 1000.0);
  f.rbGist->click();
  // Month bars with "Сетка".
  f.AxGrid->setChecked(true);
  Run(f, 1, 11);
  QVERIFY(f.LegendTb->isHidden());
  QVERIFY(f.chart->AxesVisible());
  QCOMPARE(f.chart->Marks(TReportChart::Series1)[1].Label, QStringLiteral("0 продаж(и), Фев 2024"));
  Run(f, 5, 0);
  QVERIFY(f.chart->SeriesVisible(TReportChart::Series2));
  QCOMPARE(Labels(f.chart->Marks(TReportChart::Series2)), QStringList{QStringLiteral("до 10 100%")});
  QCOMPARE(f.textSize->text(), QStringLiteral("Количество записей: 1"));
}

void TestReportsPage::reportTable() {
  ReportsFixture fx;
  TMainForm f;
  f.LoadClientRegistry(fx.db.get());
  f.ShowReportTable(QStringLiteral("SELECT f_Client, f_Summ AS Сумма_9руб0, f_Date AS P7 FROM Sales"),
                    {{QStringLiteral("P7"), QStringLiteral("Дата \"сдачи\"")}});
  QCOMPARE(f.textSize->text(), QStringLiteral("Количество записей: 20"));
  QVERIFY(!f.chartGrid->IsColumnVisible(QStringLiteral("f_Client")));
  QCOMPARE(f.chartGrid->VisibleFields(), (QStringList{QStringLiteral("Сумма_9руб0"), QStringLiteral("P7")}));
  QCOMPARE(f.chartGrid->Model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Сумма (руб)"));
  QCOMPARE(f.chartGrid->Model()->headerData(2, Qt::Horizontal).toString(), QStringLiteral("Дата \"сдачи\""));
  QCOMPARE(f.chartGrid->ColumnWidth(QStringLiteral("P7")), 100);
  QCOMPARE(f.chartGrid->Summary(QStringLiteral("Сумма_9руб0")), TGrid::TSummaryKind::Rows);
  QVERIFY(!f.BtnChatrTableToExcel->isHidden());
  f.ShowReportTable({});
  QVERIFY(f.BtnChatrTableToExcel->isHidden());
  QVERIFY(f.textSize->text().isEmpty());
}

void TestReportsPage::brokenStatement() {
  ReportsFixture fx;
  ScriptedPrompter prompter;
  TMainForm f;
  f.LoadClientRegistry(fx.db.get());
  fx.db->Exec(QStringLiteral("DROP TABLE CloseStates"));
  Run(f, 1, 0);
  QVERIFY(prompter.Saw(QStringLiteral("Отчет не сформирован: ")));
  QVERIFY(f.BtnChatrTableToExcel->isHidden());
  f.ShowReportTable(QStringLiteral("SELECT nothing FROM nowhere"));
  QCOMPARE(prompter.Texts().size(), 2);
}

void TestReportsPage::exportAndBitmap() {
  ReportsFixture fx;
  ScriptedPrompter prompter;
  TMainForm f;
  f.LoadClientRegistry(fx.db.get());
  QString opened;
  f.OpenExportedFile = [&](const QString& path) { opened = path; };
  Run(f, 4, 1, QDate(2024, 1, 1), QDate(2024, 12, 31));
  const QString xlsx = fx.tree.Root() + QStringLiteral("/Table.xlsx");
  prompter.Answer(xlsx);
  f.BtnChatrTableToExcel->click();
  QCOMPARE(opened, xlsx);
  const TXlsxSheet sheet = TXlsxReader::ReadSheet(xlsx);
  QCOMPARE(sheet.RowCount(), 3);
  QCOMPARE(sheet.Text(0, 1), QStringLiteral("Тип отношения"));
  QCOMPARE(sheet.Text(1, 0), QStringLiteral("Альфа"));
  QCOMPARE(sheet.Text(2, 2), QStringLiteral("10"));
  // The chart as a bitmap: ".bmp" is appended, also to a name with it.
  Run(f, 1, 10);
  const QString name = fx.tree.Root() + QStringLiteral("/chart.bmp");
  prompter.Answer(name);
  f.btnChartToImage->click();
  QVERIFY(!QImage(name + QStringLiteral(".bmp")).isNull());
}

void TestReportsPage::rowClickFollowsClient() {
  ReportsFixture fx;
  TMainForm f;
  f.LoadClientRegistry(fx.db.get());
  Run(f, 1, 3);
  QCOMPARE(f.ReportKeyField, QStringLiteral("f_Client"));
  const int column = f.reportQuery->FieldIndex(QStringLiteral("f_Client"));
  QVERIFY(f.chartGrid->SetCurrentRow(1));
  f.ReportTableViewCellClick();
  QCOMPARE(qint64(f.GotoClientId), f.reportQuery->ValueAt(1, column).toLongLong());
  QVERIFY(f.GotoClientId == 101 || f.GotoClientId == 202);
  // Rows without the key field leave no client.
  Run(f, 3, 0);
  QVERIFY(f.chartGrid->SetCurrentRow(0));
  f.ReportTableViewCellClick();
  QCOMPARE(f.GotoClientId, 0);
}

void TestReportsPage::funnel() {
  ReportsFixture fx;
  ScriptedPrompter prompter;
  TMainForm f;
  f.LoadClientRegistry(fx.db.get());
  f.cxDateEdit1->setValue(QDate(2024, 1, 1));
  f.RzToolButton40->click();
  QVERIFY(prompter.Saw(QStringLiteral("Не выбран период отчета!")));
  f.cxDateEdit1->clearValue();
  f.RzToolButton40->click();
  QCOMPARE(Labels(f.Chart1->Marks(TReportChart::Series8)).first(), QStringLiteral("Все (11000, 100%)"));
  QCOMPARE(f.Chart1->Title(), QStringLiteral("Воронка продаж"));
  // A product that sold nothing.
  f.PickFunnelProduct = [&] {
    fx.db->Exec(QStringLiteral("INSERT INTO Products (f_Name) VALUES ('Стул')"));
    return int(fx.db->LastInsertId());
  };
  f.textProductNamePropertiesButtonClick();
  QCOMPARE(f.textProductName->text(), QStringLiteral("Стул"));
  f.RzToolButton40->click();
  QCOMPARE(Labels(f.Chart1->Marks(TReportChart::Series8)).first(), QStringLiteral("Все (0, 100%)"));
  // An emptied edit filters nothing.
  f.textProductName->clear();
  f.RzToolButton40->click();
  QCOMPARE(f.Chart1->Marks(TReportChart::Series8)[4].Label, QStringLiteral("Закрыта (7700, 70%)"));
  f.PickFunnelProduct = [] { return 0; };
  f.textProductNamePropertiesButtonClick();
  QCOMPARE(f.textProductNameTag, 0);
  const QString name = fx.tree.Root() + QStringLiteral("/funnel");
  prompter.Answer(name);
  f.RzToolButton41->click();
  QVERIFY(!QImage(name + QStringLiteral(".bmp")).isNull());
}

void TestReportsPage::statistics() {
  ReportsFixture fx;
  TMainForm f;
  f.LoadClientRegistry(fx.db.get());
  TfmText* window = f.TextWindow();
  QStringList lines;
  QTimer::singleShot(0, window, [&] {
    lines = window->Lines();
    window->okBtn->click();
  });
  f.statBtnClick(QDate(2024, 3, 1), {});
  QCOMPARE(window->windowTitle(), QStringLiteral("Статистика"));
  QCOMPARE(lines.first(), QStringLiteral("Статистика за период с 01.03.2024"));
  QCOMPARE(lines.at(2), QStringLiteral("Всего продаж 10 на сумму 10000"));
  QCOMPARE(lines.size(), 13);
}

QTEST_MAIN(TestReportsPage)
#include "tst_reportspage.moc"
