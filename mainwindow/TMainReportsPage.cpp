// The reports page of the main window: the standard reports chosen in the
// report catalogue with their tables and charts, the sales funnel, and the
// sales statistics in the text window.
#include <QListWidget>
#include <QAction>
#include <QCheckBox>
#include <QListWidget>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QStyle>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>
#include <memory>

#include "CardToolButton.h"
#include "FileOpener.h"
#include "Log.h"
#include "Errors.h"
#include "StandardReports.h"
#include "TConnection.h"
#include "TDataSet.h"
#include "TDateEdit.h"
#include "TGrid.h"
#include "TMainClientsPage.h"
#include "TMainForm.h"
#include "TfmFreeReport.h"
#include "TMainReportsPage.h"
#include "TPrompter.h"
#include "TReportChart.h"
#include "TSession.h"
#include "TUtility.h"
#include "TStaticAnalisisForm.h"
#include "TfmProductTreeForm.h"
#include "TfmText.h"

namespace {

const QString kBusyText = QStringLiteral("Формирование отчета...");

// Adds a 12 by 12 square in the series colour and its text to the row. colour.name() gives the
// \"#rrggbb\" form that the style sheet takes.
QWidget* legendBox(QWidget* parent, const QColor& colour, const QString& text, QLayout* row) {
  auto* box = new QLabel(parent);
  box->setFixedSize(12, 12);
  box->setStyleSheet(QStringLiteral("background:%1; border:1px solid black;").arg(colour.name()));
  row->addWidget(box);
  auto* label = new QLabel(text, parent);
  row->addWidget(label);
  return label;
}

// Copies the report's month points into the chart's own mark type, in the same order.
QVector<TReportChart::TMark> marks(const QVector<StandardReports::TMonthPoint>& points) {
  QVector<TReportChart::TMark> out;
  out.reserve(points.size());
  for (const auto& p : points) out.append({p.Name, p.Value, p.Label});
  return out;
}

}  // namespace

// Builds both tabs once; later reports only refill the same chart, grid and dataset, so whatever
// one report sets there the next has to reset.
TMainReportsPage::TMainReportsPage(TMainForm& main, TSession& session, QWidget* sheet)
    : QObject(sheet), m_main(main), m_session(session), ReportsTabSheet(sheet) {
  auto* outer = new QVBoxLayout(ReportsTabSheet);
  outer->setContentsMargins(0, 0, 0, 0);
  reportPageControl = new QTabWidget(ReportsTabSheet);
  reportPageControl->setObjectName(QStringLiteral("reportPageControl"));
  outer->addWidget(reportPageControl);

  // ---- "Стандарные отчеты" ----
  TabSheetStandard = new QWidget(reportPageControl);
  TabSheetStandard->setObjectName(QStringLiteral("TabSheetStandard"));
  reportPageControl->addTab(TabSheetStandard, QStringLiteral("Стандарные отчеты"));
  auto* page = new QVBoxLayout(TabSheetStandard);
  auto* bar = new QWidget(TabSheetStandard);
  bar->setObjectName(QStringLiteral("reportToolBar"));
  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(0, 0, 0, 0);
  BtnViewDetails = AddToolButton(bar, row, "BtnViewDetails", QStringLiteral("Выбор отчёта (графика, диаграммы)"));
  btnChartToImage = AddToolButton(bar, row, "btnChartToImage", QStringLiteral("Сохранить график как изображение"));
  BtnChatrTableToExcel = AddToolButton(bar, row, "BtnChatrTableToExcel", QStringLiteral("Экспорт в MS Excel "));
  BtnReportPrint = AddToolButton(bar, row, "BtnReportPrint", QStringLiteral("Печать"));
  addAccessBtn2 = AddToolButton(bar, row, "addAccessBtn2", QStringLiteral("Дать доступ"));
  cbhChart3D = new QCheckBox(QStringLiteral("3D вид"), bar);
  cbhChart3D->setObjectName(QStringLiteral("cbhChart3D"));
  rbGraf = new QRadioButton(QStringLiteral("График"), bar);
  rbGraf->setObjectName(QStringLiteral("rbGraf"));
  rbGist = new QRadioButton(QStringLiteral("Гистограмма"), bar);
  rbGist->setObjectName(QStringLiteral("rbGist"));
  // Histogram is the starting choice, so RunReport draws bars until \"График\" is picked. The two
  // radio buttons share one parent, which makes them exclude each other.
  rbGist->setChecked(true);
  AxGrid = new QCheckBox(QStringLiteral("Сетка"), bar);
  AxGrid->setObjectName(QStringLiteral("AxGrid"));
  // These act only on a drawn chart, so they stay hidden until RunReport finds that there is one.
  for (QWidget* w : std::initializer_list<QWidget*>{cbhChart3D, rbGraf, rbGist, AxGrid}) {
    row->addWidget(w);
    w->hide();
  }
  row->addStretch();
  for (QWidget* w : std::initializer_list<QWidget*>{btnChartToImage, BtnChatrTableToExcel, BtnReportPrint, addAccessBtn2})
    w->hide();
  page->addWidget(bar);

  // The period of the report, kept where the report routines read it.
  reportDateA = new TDateEdit(TabSheetStandard);
  reportDateA->setObjectName(QStringLiteral("reportDateA"));
  reportDateB = new TDateEdit(TabSheetStandard);
  reportDateB->setObjectName(QStringLiteral("reportDateB"));
  reportDateA->hide();
  reportDateB->hide();

  LabelAnalitics = new QLabel(TabSheetStandard);
  LabelAnalitics->setObjectName(QStringLiteral("LabelAnalitics"));
  QFont titleFont = LabelAnalitics->font();
  titleFont.setBold(true);
  LabelAnalitics->setFont(titleFont);
  page->addWidget(LabelAnalitics);

  chartPanel = new QWidget(TabSheetStandard);
  chartPanel->setObjectName(QStringLiteral("chartPanel"));
  auto* chartLayout = new QVBoxLayout(chartPanel);
  chartLayout->setContentsMargins(0, 0, 0, 0);
  chart = new TReportChart(chartPanel);
  chart->setObjectName(QStringLiteral("chart"));
  chartLayout->addWidget(chart, 1);
  LegendTb = new QWidget(chartPanel);
  LegendTb->setObjectName(QStringLiteral("LegendTb"));
  auto* legendRow = new QHBoxLayout(LegendTb);
  legendRow->setContentsMargins(4, 0, 4, 0);
  // The colours come from the chart's series, so the legend matches what is drawn. The three
  // series are the ones RunReport fills for the monthly states, in the same order.
  legendBox(LegendTb, TReportChart::SeriesColor(TReportChart::Series3), QStringLiteral(" - Оплата     "), legendRow);
  legendBox(LegendTb, TReportChart::SeriesColor(TReportChart::Series5), QStringLiteral(" - Открыта     "), legendRow);
  legendBox(LegendTb, TReportChart::SeriesColor(TReportChart::Series6), QStringLiteral(" - Заинтересованность     "),
            legendRow);
  legendRow->addStretch();
  chartLayout->addWidget(LegendTb);
  LegendTb->hide();
  chartPanel->hide();
  page->addWidget(chartPanel, 1);

  // Made without a connection; ShowReportTable gives it the registry's one before each opening.
  reportQuery = new TDataSet(nullptr, this);
  reportQuery->setObjectName(QStringLiteral("reportQuery"));
  chartGrid = new TGrid(TabSheetStandard);
  chartGrid->setObjectName(QStringLiteral("chartGrid"));
  chartGrid->SetFilterRowVisible(true);
  // The grid stays tied to this dataset, and a new report only changes the statement in it.
  chartGrid->SetDataSet(reportQuery);
  page->addWidget(chartGrid, 1);

  connect(BtnViewDetails, &QToolButton::clicked, this, [this] { BtnViewDetailsClick(); });
  connect(btnChartToImage, &QToolButton::clicked, this, [this] { btnChartToImage_Click(); });
  connect(BtnChatrTableToExcel, &QToolButton::clicked, this, [this] { BtnChatrTableToExcel_Click(); });
  connect(BtnReportPrint, &QToolButton::clicked, this, [this] { BtnReportPrint_Click(); });
  connect(addAccessBtn2, &QToolButton::clicked, this, [this] { m_main.ClientsPage()->addAccessBtn2Click(); });
  // The chart is drawn flat: "3D вид" has no effect on it.
  connect(rbGraf, &QRadioButton::clicked, this, [this] { rbGrafClick(); });
  connect(rbGist, &QRadioButton::clicked, this, [this] { rbGrafClick(); });
  connect(AxGrid, &QCheckBox::clicked, this, [this] { rbGrafClick(); });
  connect(chartGrid->View(), &QTableView::clicked, this, [this] { ReportTableViewCellClick(); });

  // ---- "Воронка продаж" ----
  TabSheet10 = new QWidget(reportPageControl);
  TabSheet10->setObjectName(QStringLiteral("TabSheet10"));
  reportPageControl->addTab(TabSheet10, QStringLiteral("Воронка продаж"));
  auto* funnel = new QVBoxLayout(TabSheet10);
  auto* funnelBar = new QHBoxLayout;
  funnelBar->addWidget(new QLabel(QStringLiteral("Период (открытие продажи) с"), TabSheet10));
  cxDateEdit1 = new TDateEdit(TabSheet10);
  cxDateEdit1->setObjectName(QStringLiteral("cxDateEdit1"));
  funnelBar->addWidget(cxDateEdit1);
  funnelBar->addWidget(new QLabel(QStringLiteral("по"), TabSheet10));
  cxDateEdit2 = new TDateEdit(TabSheet10);
  cxDateEdit2->setObjectName(QStringLiteral("cxDateEdit2"));
  funnelBar->addWidget(cxDateEdit2);
  funnelBar->addWidget(new QLabel(QStringLiteral("Товар"), TabSheet10));
  textProductName = new QLineEdit(TabSheet10);
  textProductName->setObjectName(QStringLiteral("textProductName"));
  textProductName->setMinimumWidth(220);
  QAction* pick = textProductName->addAction(ReportsTabSheet->style()->standardIcon(QStyle::SP_FileDialogContentsView),
                                             QLineEdit::TrailingPosition);
  pick->setObjectName(QStringLiteral("textProductNameButton"));
  funnelBar->addWidget(textProductName);
  RzToolButton40 = AddToolButton(TabSheet10, funnelBar, "RzToolButton40", QStringLiteral("Сформировать"));
  RzToolButton41 = AddToolButton(TabSheet10, funnelBar, "RzToolButton41", QStringLiteral("Сохранить график как изображение"));
  funnelBar->addStretch();
  funnel->addLayout(funnelBar);
  Chart1 = new TReportChart(TabSheet10);
  Chart1->setObjectName(QStringLiteral("Chart1"));
  Chart1->SetTitle(QStringLiteral("Воронка продаж"));
  funnel->addWidget(Chart1, 1);
  connect(pick, &QAction::triggered, this, [this] { textProductNamePropertiesButtonClick(); });
  connect(RzToolButton40, &QToolButton::clicked, this, [this] { RzToolButton40Click(); });
  connect(RzToolButton41, &QToolButton::clicked, this, [this] { RzToolButton41Click(); });

  // Kept in a replaceable callback, which the export checks for being set before calling it.
  OpenExportedFile = [](const QString& path) { FileOpener::OpenWrittenFile(path); };
  PickFunnelProduct = [this] {
    // The main window's catalogue is used when there is one; otherwise a temporary picker is made,
    // and own destroys it when the lambda returns.
    TfmProductTreeForm* picker = m_main.fmProductTreeForm;
    std::unique_ptr<TfmProductTreeForm> own;
    if (!picker) {
      own = std::make_unique<TfmProductTreeForm>(m_main.RegistryConnection(), m_session, &m_main);
      picker = own.get();
    }
    picker->PickMode = 1;
    // Cleared before the dialog, so closing it without a choice gives 0 and not the product picked
    // last time.
    picker->PickedProductId = 0;
    picker->exec();
    const int id = picker->PickedProductId;
    // The picker may be the main window's shared form, so it has to leave pick mode. The id was
    // copied before that.
    picker->PickMode = 0;
    return id;
  };

  // "Формирование произвольного отчёта": the free report builder of the clients page, in report mode.
  auto* freeReportBtn = MakeToolButton(ReportsTabSheet, "FreeReportBtn", QStringLiteral("Формирование произвольного отчёта"));
  // Index 0 puts the button above the tabs, so it can be reached from both of them.
  outer->insertWidget(0, freeReportBtn, 0, Qt::AlignLeft);
  connect(freeReportBtn, &QToolButton::clicked, this, &TMainReportsPage::FreeReportBtnClick);
}

// Made at the first request and kept, with the main window as its owner; later calls get the same
// form.
TStaticAnalisisForm* TMainReportsPage::ReportCatalogue() {
  if (!StaticAnalisisForm) {
    StaticAnalisisForm = new TStaticAnalisisForm(&m_main);
  }
  return StaticAnalisisForm;
}

// Fills the one table of the page. An empty statement means a report without a table: the dataset
// is closed and the export and print buttons go. The method handles a failed opening itself, so
// its callers go on as usual after it.
void TMainReportsPage::ShowReportTable(const QString& statement, const QHash<QString, QString>& captions,
                                       const QStringList& moneyColumns) {
  if (statement.isEmpty()) {
    reportQuery->Close();
    BtnChatrTableToExcel->hide();
    BtnReportPrint->hide();
    m_main.textSize->clear();
    return;
  }
  BtnChatrTableToExcel->show();
  BtnReportPrint->show();
  reportQuery->Close();
  reportQuery->SetConnection(m_main.RegistryConnection());
  reportQuery->SQL = statement;
  // The dataset is reused, so values left from an earlier statement must not be bound to this one.
  reportQuery->Params.clear();
  try {
    reportQuery->Open();
  } catch (const TAppError& e) {
    // Brings the page to the same state as a report without a table, and takes the wait notice
    // down before the error window opens over it.
    Log::Write(QStringLiteral("Отчёт: таблица не сформирована"), e.what());
    m_main.ShowWait(false, {});
    reportQuery->Close();
    BtnChatrTableToExcel->hide();
    BtnReportPrint->hide();
    m_main.textSize->clear();
    TPrompter::Instance().Error(QStringLiteral("Отчет не сформирован: ") + e.Text());
    return;
  }
  m_main.textSize->setText(QStringLiteral("Количество записей: ") + QString::number(reportQuery->RecordCount()));
  for (int c = 0; c < reportQuery->FieldCount(); ++c) {
    const TField& f = reportQuery->Field(c);
    // Only the grid column is hidden. The field stays in reportQuery, where
    // ReportTableViewCellClick can still read a client's key from it.
    if (StandardReports::IsHiddenKey(f.Name)) {
      chartGrid->SetColumnVisible(f.Name, false);
      continue;
    }
    // Shown explicitly, because the grid is reused and an earlier report may have hidden a column
    // of the same name.
    chartGrid->SetColumnVisible(f.Name, true);
    // A caption supplied with the report wins; the rest are worked out from the field name.
    chartGrid->SetCaption(f.Name, captions.contains(f.Name) ? captions.value(f.Name)
                                                          : StandardReports::DecodeCaption(f.Name));
    // Text keeps 200; numbers, flags and money get 120 and dates 100.
    int width = 200;
    switch (f.Kind) {
      case TFieldKind::Integer:
      case TFieldKind::Boolean:
      case TFieldKind::Float:
      case TFieldKind::Money: width = 120; break;
      case TFieldKind::DateTime: width = 100; break;
      default: break;
    }
    chartGrid->SetColumnWidth(f.Name, width);
    // Removes the summary a previous report may have left on this column; the row count is placed
    // again after the loop.
    chartGrid->SetSummary(f.Name, TGrid::TSummaryKind::None);
    // A column counts as money if the report lists it or if its own type says so, which lets a
    // report mark plain numeric results.
    chartGrid->Model()->SetMoneyField(f.Name, moneyColumns.contains(f.Name) || f.Kind == TFieldKind::Money);
  }
  // The row count goes under the second field, index 1, so a table with a single column gets none.
  if (reportQuery->FieldCount() > 1)
    chartGrid->SetSummary(reportQuery->Field(1).Name, TGrid::TSummaryKind::Rows);
}

// Shows a table only: no money columns are passed, so just the fields of the money type are
// treated as money.
void TMainReportsPage::ShowFreeReport(const QString& statement, const QHash<QString, QString>& captions) {
  LabelAnalitics->setText(QStringLiteral("Произвольная аналитика"));
  m_main.ShowWait(true, QStringLiteral("Формирование отчета"));
  try {
    DrawDayBars(QString());  // the chart is emptied and hidden
    ShowReportTable(statement, captions);
  } catch (const TAppError& e) {
    // Errors of the table's opening are already handled inside ShowReportTable; this catches what
    // is thrown elsewhere in the block and still takes the wait notice down.
    Log::Write(QStringLiteral("Произвольный отчёт не сформирован"), e.what());
    m_main.ShowWait(false, {});
    TUtility::Warning(e.Text());
    return;
  }
  m_main.ShowWait(false, {});
}

// Restores the record count in the status line when the page is shown again. False means no open
// table or no rows, and TMainForm::ShowPageExtras then leaves the quick help alone.
bool TMainReportsPage::ShowPage() {
  if (!reportQuery->Active() || reportQuery->IsEmpty()) return false;
  m_main.textSize->setText(QStringLiteral("Количество записей: ") + QString::number(reportQuery->RecordCount()));
  return true;
}

// Switching on also shows the Excel button, but switching off does not hide it, because a table
// without a chart still needs it. ShowReportTable decides about that button for the table.
void TMainReportsPage::ShowChartPanel(bool on) {
  chartPanel->setVisible(on);
  btnChartToImage->setVisible(on);
  if (on) BtnChatrTableToExcel->show();
  else cbhChart3D->hide();
}

// Hides the chart of an empty statement; false when there is none.
bool TMainReportsPage::chartStatement(const QString& statement) {
  if (statement.isEmpty()) {
    // Hides the same controls that the branch for a filled statement shows; the table's buttons
    // are not touched here.
    chartPanel->hide();
    btnChartToImage->hide();
    cbhChart3D->hide();
    return false;
  }
  chartPanel->show();
  btnChartToImage->show();
  cbhChart3D->show();
  return true;
}

namespace {

QVector<QPair<QDate, qint64>> dayPoints(TConnection* db, const QString& statement) {
  // Without a connection the list stays empty and the chart is drawn with no points.
  QVector<QPair<QDate, qint64>> points;
  if (db)
    for (const auto& p : StandardReports::DayPoints(*db, statement)) points.append({p.Day, p.Y});
  return points;
}
}  // namespace

void TMainReportsPage::DrawDayBars(const QString& statement) {
  // Cleared before the statement is checked, so an empty statement also removes the previous
  // drawing. ShowFreeReport relies on this.
  chart->ClearChartSeries();
  if (!chartStatement(statement)) return;
  chart->DrawDayBars(dayPoints(m_main.RegistryConnection(), statement));
  chart->SetAxesVisible(true);
}

// Differs from DrawDayBars only in the series drawn; the points are read the same way.
void TMainReportsPage::DrawDayLine(const QString& statement) {
  chart->ClearChartSeries();
  if (!chartStatement(statement)) return;
  chart->DrawDayLine(dayPoints(m_main.RegistryConnection(), statement));
  chart->SetAxesVisible(true);
}

// Unlike the day charts, the axes follow the \"Сетка\" box here. The unit is handed to MonthPoints
// together with the statement.
void TMainReportsPage::DrawMonthBars(const QString& statement, const QString& unit) {
  chart->ClearChartSeries();
  if (!chartStatement(statement) || !m_main.RegistryConnection()) return;
  chart->DrawMonthBars(marks(StandardReports::MonthPoints(*m_main.RegistryConnection(), statement, unit)));
  chart->SetAxesVisible(AxGrid->isChecked());
  cbhChart3D->setChecked(false);
}

// The line counterpart of DrawMonthBars, with the same points and the same rule for the axes.
void TMainReportsPage::DrawMonthLine(const QString& statement, const QString& unit) {
  chart->ClearChartSeries();
  if (!chartStatement(statement) || !m_main.RegistryConnection()) return;
  chart->DrawMonthLine(marks(StandardReports::MonthPoints(*m_main.RegistryConnection(), statement, unit)));
  chart->SetAxesVisible(AxGrid->isChecked());
  cbhChart3D->setChecked(false);
}

// Leaves the panel and the buttons alone, unlike the day and month charts. RunReport shows or
// hides them afterwards according to whether anything was drawn.
void TMainReportsPage::DrawPie(const QString& statement) {
  chart->ClearChartSeries();
  if (statement.isEmpty() || !m_main.RegistryConnection()) return;
  QVector<QPair<QString, double>> slices;
  for (const auto& s : StandardReports::PieSlices(*m_main.RegistryConnection(), statement)) slices.append({s.Label, s.Value});
  chart->DrawPie(slices);
}

// Takes the choice from the catalogue dialog, settles the period, clears what the last report left
// in the headings and starts the run. A cancelled dialog or no chosen category keeps the present
// report on screen.
void TMainReportsPage::BtnViewDetailsClick() {
  TStaticAnalisisForm* form = ReportCatalogue();
  if (form->exec() != QDialog::Accepted) return;
  const int category = form->categories->currentRow();
  if (category < 0) return;
  // With no report marked the row is -1, and max(0, -1) picks the first report of the category.
  ReportKind = std::max(0, form->reports->currentRow());
  // The period is filled in only when both dates are blank: from the earliest date found for the
  // category to today. If just one is given, both are taken as they stand, the blank one included.
  if (form->DateA->isNull() && form->DateB->isNull()) {
    TConnection* db = m_main.RegistryConnection();
    if (!db || !db->Connected()) return;
    try {
      reportDateA->setValue(StandardReports::EarliestDate(*db, category));
    } catch (const TAppError& e) {
      Log::Write(QStringLiteral("Отчёт: выбор отчёта не выполнен"), e.what());
      TPrompter::Instance().Error(e.Text());
      return;
    }
    reportDateB->setValue(QDate::currentDate());
  } else {
    reportDateA->setValue(form->DateA->value());
    reportDateB->setValue(form->DateB->value());
  }
  LabelAnalitics->clear();
  chart->SetTitle({});
  LegendTb->hide();
  // The field a click on the table reads the client from: f_internalId for the first category,
  // f_Client for the others.
  ReportKeyField = category == 0 ? QStringLiteral("f_internalId") : QStringLiteral("f_Client");
  // Remembered so that rbGrafClick can run the same report again when the kind of chart or the
  // grid is switched.
  ReportCategory = category;
  RunReport(category);
}

// Builds the report's description, draws its chart, then fills its table. The period comes from
// the two hidden date fields and the report from ReportKind, so both have to be set before the
// call. It also serves the redraw after a change of chart options, and each such redraw reads the
// data again.
void TMainReportsPage::RunReport(int category) {
  TConnection* db = m_main.RegistryConnection();
  if (!db || !db->Connected() || category < 0) return;
  using namespace StandardReports;
  const TPeriod period{reportDateA->value(), reportDateB->value()};
  m_main.ShowWait(true, kBusyText);
  try {
    const TReport r = Build(*db, m_session, category, ReportKind, period);
    // An empty title leaves the label as it is; the callers clear it beforehand so that no old
    // title remains.
    if (!r.Title.isEmpty()) LabelAnalitics->setText(r.Title);
    chart->ClearChartSeries();
    chart->SetTitle(r.ChartTitle);
    LegendTb->setVisible(r.Chart == TChart::MonthlyStates);
    const bool line = rbGraf->isChecked();
    // True when the pie and the table come from the same statement. The table is then opened early
    // and the pie is made from its rows.
    const bool pieOfTable = r.Chart == TChart::Pie && !r.TableSql.isEmpty() && r.ChartSql == r.TableSql;
    bool drawn = false;
    // Reports that do not follow the \"Сетка\" box have their axes on; the monthly kinds replace
    // this value below.
    bool axes = r.GridFollowsBox ? AxGrid->isChecked() : true;
    switch (r.Chart) {
      case TChart::Day:
        if (line) DrawDayLine(r.ChartSql);
        else DrawDayBars(r.ChartSql);
        // The chart counts as drawn only if its series received marks: Series7 holds the line,
        // Series1 the bars. A statement without rows thus hides the panel again.
        drawn = !chart->Marks(line ? TReportChart::Series7 : TReportChart::Series1).isEmpty();
        break;
      case TChart::Month:
        if (line) DrawMonthLine(r.ChartSql, r.Unit);
        else DrawMonthBars(r.ChartSql, r.Unit);
        drawn = !chart->Marks(line ? TReportChart::Series7 : TReportChart::Series1).isEmpty();
        break;
      case TChart::MonthlyStates:
      case TChart::MonthlyIncome: {
        // The position in SeriesSql selects the series, so index 0 is drawn as Series3, 1 as
        // Series5 and 2 as Series6. SeriesSql must hold no more than three statements, or ids is
        // read past its end.
        const TReportChart::TSeriesId ids[] = {TReportChart::Series3, TReportChart::Series5, TReportChart::Series6};
        for (int i = 0; i < r.SeriesSql.size(); ++i) {
          const auto points = marks(MonthlySeries(*db, r.RangeSql, r.SeriesSql[i], i == 0));
          // The line needs both the user's choice and a report that offers it. \"График\" may
          // still be ticked from an earlier report, and one without chart buttons has to stay with
          // bars. Income is drawn as a line in Series7, states in their own legend colours.
          if (line && r.ChartButtons)
            chart->AddMonthlyLine(r.Chart == TChart::MonthlyIncome ? TReportChart::Series7 : ids[i], points);
          else chart->AddMonthlyBars(ids[i], points);
          // One series with points is enough to show the chart, even if the others are empty.
          drawn = drawn || !points.isEmpty();
        }
        // Only the income chart follows the \"Сетка\" box; the monthly states are drawn without
        // axes.
        axes = r.Chart == TChart::MonthlyIncome ? AxGrid->isChecked() : false;
        break;
      }
      case TChart::Pie:
        if (pieOfTable) {
          // The table's rows are the pie's: the statement runs once.
          ShowReportTable(r.TableSql, r.Captions, r.MoneyColumns);
          QVector<QPair<QString, double>> slices;
          // ShowReportTable closes the dataset when its statement fails, and the pie then gets no
          // slices.
          if (reportQuery->Active())
            for (const auto& s : PieSlices(*reportQuery)) slices.append({s.Label, s.Value});
          chart->DrawPie(slices);
        } else {
          DrawPie(r.ChartSql);
        }
        // For a pie the chart itself is asked whether its series is visible.
        drawn = chart->SeriesVisible(TReportChart::Series2);
        break;
      case TChart::None:
        break;
    }
    // Comes after the drawing because the Draw methods set the axes by their own rules, and this
    // value has to win.
    chart->SetAxesVisible(axes);
    // 3D is not drawn: the box stays unticked after a chart is drawn.
    cbhChart3D->setChecked(false);
    // Goes before the table is filled. For a chart without a table this call shows the Excel
    // button and ShowReportTable, called with an empty statement, hides it again; in the reverse
    // order the button would remain with nothing to export.
    ShowChartPanel(drawn);
    cbhChart3D->setVisible(drawn);
    // The choice between line and histogram appears only for reports that support both.
    rbGraf->setVisible(drawn && r.ChartButtons);
    rbGist->setVisible(drawn && r.ChartButtons);
    AxGrid->setVisible(drawn);
    // Reports without a table empty it.
    if (!pieOfTable) ShowReportTable(r.TableSql, r.Captions, r.MoneyColumns);
  } catch (const TAppError& e) {
    Log::Write(QStringLiteral("Отчёт не сформирован"), e.what());
    m_main.ShowWait(false, {});
    TPrompter::Instance().Error(QStringLiteral("Отчет не сформирован: ") + e.Text());
    return;
  }
  // The period goes on a second line, which lets BtnReportPrint_Click cut it off. It is appended
  // to the label's present text, so a rerun that did not clear the label first could pile up
  // several periods when the report brings no title.
  LabelAnalitics->setText(LabelAnalitics->text() + QStringLiteral("\n") + QStringLiteral("C ") +
                          reportDateA->text() + QStringLiteral(" по ") + reportDateB->text());
  m_main.ShowWait(false, {});
}

void TMainReportsPage::rbGrafClick() {
  // A negative category means no report was chosen yet, so there is nothing to draw again.
  if (ReportCategory < 0) return;
  // The title is built again by the run.
  LabelAnalitics->clear();
  RunReport(ReportCategory);
}

void TMainReportsPage::btnChartToImage_Click() {
  const QString name = TPrompter::Instance().SaveFileName(QStringLiteral("Сохранить график как изображение"), QStringLiteral("График.bmp"),
                                                          QStringLiteral("Точечный рисунок (*.bmp)"));
  if (name.isEmpty()) return;
  // SaveBitmap answers with an empty string when the file was not written.
  if (chart->SaveBitmap(name).isEmpty())
    TPrompter::Instance().Error(QStringLiteral("Не удалось сохранить файл ") + name + QStringLiteral(".bmp"));
}

void TMainReportsPage::BtnChatrTableToExcel_Click() {
  const QString path =
      TPrompter::Instance().SaveFileName(QStringLiteral("Экспорт в MS Excel"), QStringLiteral("Table.xlsx"),
                                         QStringLiteral("Excel (*.xlsx)"));
  if (path.isEmpty()) return;
  try {
    chartGrid->ExportToExcel(path);
  } catch (const TAppError& e) {
    Log::Write(QStringLiteral("Отчёт: экспорт таблицы в MS Excel не выполнен"), e.what());
    TPrompter::Instance().Error(e.Text());
    // Leaves before the opening below, so a file whose export failed is not opened.
    return;
  }
  if (OpenExportedFile) OpenExportedFile(path);
}

void TMainReportsPage::BtnReportPrint_Click() {
  // Only the first line of the label becomes the print title: from \"Продажи\" with the period on
  // the line beneath, \"Продажи\" remains.
  chartGrid->PrintPreview(LabelAnalitics->text().section(QLatin1Char('\n'), 0, 0));
}

// Turns a click on the table into a jump to the client of that row.
void TMainReportsPage::ReportTableViewCellClick() {
  int& GotoClientId = m_main.GotoClientId;
  // Reset at once, so a click on a row without a usable key cannot follow the client of an earlier
  // click.
  GotoClientId = 0;
  const int row = chartGrid->CurrentRow();
  // A closed dataset or a table without the key field gives a column below zero, and the lookup is
  // skipped.
  const int column = reportQuery->Active() ? reportQuery->FieldIndex(ReportKeyField) : -1;
  if (row >= 0 && column >= 0) {
    bool ok = false;
    // Read through text, so an empty or non-numeric value sets ok to false and ends as 0, which
    // means no client to go to.
    const int id = reportQuery->ValueAt(row, column).toString().toInt(&ok);
    GotoClientId = ok ? id : 0;
  }
  if (GotoClientId != 0) m_main.ClientsPage()->FollowClient();
}

void TMainReportsPage::RzToolButton40Click() {
  const QDate from = cxDateEdit1->value();
  const QDate to = cxDateEdit2->value();
  // Both dates or neither: with one filled the period is refused, with both blank the invalid
  // dates are passed on to Funnel.
  if (from.isValid() != to.isValid()) {
    TPrompter::Instance().Info(QStringLiteral("Не выбран период отчета!"));
    return;
  }
  TConnection* db = m_main.RegistryConnection();
  if (!db || !db->Connected()) return;
  // The remembered id counts only while the field has text. If 17 was picked and the user then
  // empties the field, the funnel is asked for with product 0.
  const int product = textProductName->text().isEmpty() ? 0 : textProductNameTag;
  try {
    // Collected in full before drawing, so when the query fails Chart1 keeps its previous picture.
    QVector<QPair<QString, double>> bars;
    for (const auto& b : StandardReports::Funnel(*db, m_session, from, to, product))
      bars.append({b.Label, b.Value});
    Chart1->DrawFunnel(bars);
  } catch (const TAppError& e) {
    Log::Write(QStringLiteral("Отчёт «воронка продаж» не сформирован"), e.what());
    TPrompter::Instance().Error(QStringLiteral("Отчет не сформирован: ") + e.Text());
  }
}

// Saves the funnel's own chart; the standard reports' chart has a separate command.
void TMainReportsPage::RzToolButton41Click() {
  const QString name = TPrompter::Instance().SaveFileName(QStringLiteral("Сохранить график как изображение"), QStringLiteral("График.bmp"),
                                                          QStringLiteral("Точечный рисунок (*.bmp)"));
  if (name.isEmpty()) return;
  if (Chart1->SaveBitmap(name).isEmpty())
    TPrompter::Instance().Error(QStringLiteral("Не удалось сохранить файл ") + name + QStringLiteral(".bmp"));
}

void TMainReportsPage::textProductNamePropertiesButtonClick() {
  // 0 stands for no choice, whether the picker was closed without one or no callback is set.
  const int id = PickFunnelProduct ? PickFunnelProduct() : 0;
  TConnection* db = m_main.RegistryConnection();
  if (id > 0 && db && db->Connected()) {
    TDataSet q(db);
    // The name is read from the database by the picked id, which is bound as parameter @0; the id
    // and the text shown therefore come from the same row.
    q.SQL = QStringLiteral("SELECT f_Id, f_Name FROM Products WHERE f_Id = @0");
    q.Params = {id};
    q.Open();
    if (!q.IsEmpty()) {
      textProductNameTag = q.Value(QStringLiteral("f_Id")).toInt();
      textProductName->setText(q.Value(QStringLiteral("f_Name")).toString());
      return;
    }
  }
  // Reached when nothing was picked, the database is closed or the row no longer exists. The id
  // and the text are cleared together, so the funnel goes back to no product filter.
  textProductNameTag = 0;
  textProductName->clear();
}

// Gathers the statistics into the main window's text window and opens it only when all lines are
// there. On an error the message appears instead and the window stays closed.
void TMainReportsPage::statBtnClick(const QDate& from, const QDate& to) {
  TConnection* db = m_main.RegistryConnection();
  if (!db || !db->Connected()) return;
  TfmText* window = m_main.TextWindow();
  // The window is obtained from the main window and may still hold the lines of an earlier run.
  window->Clear();
  try {
    for (const QString& line : StandardReports::Statistics(*db, m_session, from, to)) window->AddLine(line);
  } catch (const TAppError& e) {
    Log::Write(QStringLiteral("Статистика не собрана"), e.what());
    TPrompter::Instance().Error(e.Text());
    return;
  }
  window->exec();
}

void TMainReportsPage::FreeReportBtnClick() {
  TfmFreeReport* builder = m_main.ClientsPage()->FreeReportWindow();
  // Set before the dialog opens, because the builder belongs to the clients page and has to be
  // told that it is used for a report here.
  builder->SetReportMode(true);
  if (builder->exec() != QDialog::Accepted) return;
  // The statement and captions are read from the builder after it was accepted; a cancelled dialog
  // leaves the table and the chart as they were.
  ShowFreeReport(builder->ResultSql, builder->ResultCaptions);
}
