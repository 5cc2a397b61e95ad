#pragma once
#include <QDate>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>

class TConnection;
class TDataSet;
struct TSession;

// The standard reports of the reports page, the report catalogue's lists,
// the sales funnel and the sales statistics: statements, titles and the
// points of their charts. The windows only show what is built here.
namespace StandardReports {

// Categories of the catalogue (indexes of CategoryNames()).
enum TCategory { Clients = 0, Sales = 1, Products = 2, Geography = 3, Relations = 4, Diagrams = 5 };

// The period of a report: an invalid date stands for an empty edit.
struct TPeriod {
  QDate A;
  QDate B;
  bool BothEmpty() const { return !A.isValid() && !B.isValid(); }
};

enum class TChart { None, Day, Month, MonthlyStates, MonthlyIncome, Pie };

// One report ready to run.
struct TReport {
  QString Title;                   // the title above the table
  QString TableSql;                // empty: no table (the table is emptied)
  QHash<QString, QString> Captions;  // column alias -> caption, for generated aliases
  QStringList MoneyColumns;          // columns shown as amounts
  TChart Chart = TChart::None;
  QString ChartSql;    // day chart (f_D, f_Y), month chart (f_Date, f_Count), pie (f_n, f_v)
  QStringList SeriesSql;  // monthly charts: payment, open, interest; or the income alone
  QString RangeSql;       // monthly charts: f_MinDate, f_MaxDate of the sales of the period
  QString ChartTitle;
  QString Unit;           // month charts: the unit word of the marks
  bool ChartButtons = false;  // "График"/"Гистограмма" (and "Сетка") are offered
  bool GridFollowsBox = true; // the axes follow "Сетка" (otherwise they are shown)
};

// The catalogue's lists.
QStringList CategoryNames();
QStringList ReportNames(int category);
QStringList ReportDescriptions(int category);

// The earliest date of a category's data (the zero date 30.12.1899 when
// there is none); without the visibility condition.
QDate EarliestDate(TConnection& db, int category);

// The report of a category and kind for the session's user; an unknown
// kind gives a report with no table and no chart.
TReport Build(TConnection& db, const TSession& s, int category, int kind, const TPeriod& period);

// Column caption of a report field: "_" is a blank, "9" "(", "8" "," and
// "0" ")".
QString DecodeCaption(const QString& field);
// Fields kept in the rows but never shown.
bool IsHiddenKey(const QString& field);

// Day chart points: rows of f_D, f_Y; rows on the zero date are skipped.
struct TDayPoint {
  QDate Day;
  qint64 Y = 0;
};
QVector<TDayPoint> DayPoints(TConnection& db, const QString& sql);

// Month points.
struct TMonthPoint {
  int Year = 0;
  int Month = 0;
  double Value = 0;
  QString Name;   // "Янв 2024"
  QString Label;  // the mark shown at the point
};
// Rows of (date, value) bucketed into months from the first to the last
// month (rangeFrom/rangeTo widen the run when valid); months without rows
// are 0, rows without a date or in the year 1899 are skipped.
QVector<TMonthPoint> Buckets(const QVector<QPair<QDate, double>>& rows, const QDate& rangeFrom = {},
                             const QDate& rangeTo = {});
// The month chart of a statement with f_Date and f_Count; marks
// "<value> <unit>, <month>".
QVector<TMonthPoint> MonthPoints(TConnection& db, const QString& sql, const QString& unit);
// One series of a monthly chart over the months of the range statement;
// marks "<value> <month>" when withMonth, else the value alone.
QVector<TMonthPoint> MonthlySeries(TConnection& db, const QString& rangeSql, const QString& sql, bool withMonth);

// Pie slices: rows of f_n, f_v, or without those names of the label in the
// first column and the value in the second (a diagram's table rows: a pie
// whose ChartSql is its TableSql is drawn from the rows of the table).
struct TSlice {
  QString Label;
  double Value = 0;
};
QVector<TSlice> PieSlices(TConnection& db, const QString& sql);
QVector<TSlice> PieSlices(const TDataSet& rows);

// A number in its shortest form ("2500.5", "3").
QString Shortest(double value);

// The sales funnel: five bars (all, interest, pre-order, open, closed) of the
// sums of sale lines. product 0: every product. Both dates or none.
struct TFunnelBar {
  QString Label;
  double Value = 0;
};
QVector<TFunnelBar> Funnel(TConnection& db, const TSession& s, const QDate& from, const QDate& to, int product);

// The lines of the sales statistics of a period (invalid dates: open ends).
QStringList Statistics(TConnection& db, const TSession& s, const QDate& from, const QDate& to);

}  // namespace StandardReports
