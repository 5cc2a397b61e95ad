#pragma once
#include <QDate>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <functional>

struct TSession;
class QCheckBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QTabWidget;
class QToolButton;
class QWidget;
class TDataSet;
class TDateEdit;
class TGrid;
class TMainForm;
class TReportChart;
class TStaticAnalisisForm;

// The page "Отчёты" of the main window: "Стандарные отчеты", the report chosen
// in the report catalogue with its table and chart, and "Воронка продаж", the
// funnel of a period. It builds its controls into the tab sheet it is given.
class TMainReportsPage : public QObject {
public:
  TMainReportsPage(TMainForm& main, TSession& session, QWidget* sheet);

  TStaticAnalisisForm* ReportCatalogue();  // made on first use, kept for the run
  // "Выбор отчёта (графика, диаграммы)": the catalogue, then the chosen report.
  void BtnViewDetailsClick();
  // Runs the chosen report of a category over the period of the catalogue.
  void RunReport(int category);
  // The table of a statement (empty: the table is emptied); captions maps a
  // column alias to its caption, other columns are captioned from their names.
  void ShowReportTable(const QString& statement, const QHash<QString, QString>& captions = {},
                       const QStringList& moneyColumns = {});
  // The free report builder's statement as the report shown, without a chart.
  void ShowFreeReport(const QString& statement, const QHash<QString, QString>& captions);
  // "Формирование произвольного отчёта": the builder in report mode, then its statement shown.
  void FreeReportBtnClick();
  // The page shown again: the count of its rows in the status bar; false
  // when no report is shown.
  bool ShowPage();
  // A click on a report's row makes its client the one the clients page follows.
  void ReportTableViewCellClick();
  // The funnel's product chosen in the catalogue.
  void textProductNamePropertiesButtonClick();
  // The sales statistics of a period (invalid dates: open ends) in the text window.
  void statBtnClick(const QDate& from, const QDate& to);

  // Opens an exported file with the desktop's program (tests replace it).
  std::function<void(const QString&)> OpenExportedFile;
  // The product catalogue in pick mode: the picked id, 0 for none (tests replace it).
  std::function<int()> PickFunnelProduct;

  // The rows of the report shown, their client field, the category chosen
  // last (-1: none yet) and the funnel's product (Products.f_Id, 0: all).
  TDataSet* ReportRows() const { return reportQuery; }
  QString KeyField() const { return ReportKeyField; }
  int Category() const { return ReportCategory; }
  int FunnelProductId() const { return textProductNameTag; }

private:
  void ShowChartPanel(bool on);
  // The chart builders over a statement (f_D, f_Y by day; f_Date, f_Count by
  // month; f_n, f_v for the pie). An empty statement empties the chart and
  // hides its panel. A statement the database refuses throws TDbError.
  bool chartStatement(const QString& statement);
  void DrawDayBars(const QString& statement);
  void DrawDayLine(const QString& statement);
  void DrawMonthBars(const QString& statement, const QString& unit);
  void DrawMonthLine(const QString& statement, const QString& unit);
  void DrawPie(const QString& statement);
  void rbGrafClick();
  void btnChartToImage_Click();
  void BtnChatrTableToExcel_Click();
  void BtnReportPrint_Click();
  void RzToolButton40Click();
  void RzToolButton41Click();

  TMainForm& m_main;
  TSession& m_session;
  QWidget* ReportsTabSheet;
  int ReportKind = 0;                    // the report within its category
  int ReportCategory = -1;               // the category chosen last (-1: none yet)
  QString ReportKeyField = QStringLiteral("f_internalId");  // the rows' client field
  QTabWidget* reportPageControl = nullptr;
  QWidget* TabSheetStandard = nullptr;   // "Стандарные отчеты"
  QWidget* TabSheet10 = nullptr;         // "Воронка продаж"
  TDateEdit* reportDateA = nullptr;      // the period of the report (not shown)
  TDateEdit* reportDateB = nullptr;
  TDataSet* reportQuery = nullptr;
  QLabel* LabelAnalitics = nullptr;
  QWidget* chartPanel = nullptr;
  TReportChart* chart = nullptr;
  QWidget* LegendTb = nullptr;
  TGrid* chartGrid = nullptr;
  QToolButton* btnChartToImage = nullptr;
  QToolButton* BtnChatrTableToExcel = nullptr;
  QToolButton* BtnReportPrint = nullptr;
  QToolButton* BtnViewDetails = nullptr;
  QToolButton* addAccessBtn2 = nullptr;  // hidden
  QCheckBox* cbhChart3D = nullptr;
  QRadioButton* rbGraf = nullptr;
  QRadioButton* rbGist = nullptr;
  QCheckBox* AxGrid = nullptr;
  // The funnel page.
  TDateEdit* cxDateEdit1 = nullptr;
  TDateEdit* cxDateEdit2 = nullptr;
  QLineEdit* textProductName = nullptr;
  int textProductNameTag = 0;  // the chosen Products.f_Id
  QToolButton* RzToolButton40 = nullptr;  // "Сформировать"
  QToolButton* RzToolButton41 = nullptr;  // "Сохранить график как изображение"
  TReportChart* Chart1 = nullptr;
  QPointer<TStaticAnalisisForm> StaticAnalisisForm;
};
