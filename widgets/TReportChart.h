#pragma once
#include <QChartView>
#include <QColor>
#include <QDate>
#include <QHash>
#include <QVector>

class QAbstractAxis;

// The chart of the reports page and of the sales funnel: a view over Qt
// Charts with the fixed series of the reports (bars and a line by day or by
// month, three monthly bar series side by side, a pie) and the funnel's
// horizontal bars. Every draw replaces what was shown; what each series holds
// is kept as marks (category or day, value, mark text) for the callers and
// tests. No legend, no zoom, a white background.
class TReportChart : public QChartView {
  Q_OBJECT
public:
  // Series1 silver bars; Series2 red pie; Series3 green, Series5 blue and
  // Series6 silver monthly bars; Series7 blue line with circle points;
  // Series8 the funnel's blue horizontal bars. Series4 is never drawn.
  enum TSeriesId { Series1 = 1, Series2, Series3, Series4, Series5, Series6, Series7, Series8 };

  struct TMark {
    QString X;  // a month or category name; a day as dd.MM.yyyy
    double Y = 0;
    QString Label;  // the mark shown at the point (bars: also the category)
  };

  explicit TReportChart(QWidget* parent = nullptr);

  void SetTitle(const QString& title);
  QString Title() const;

  // Empties and hides every series.
  void ClearChartSeries();
  // Day charts: one point per day, the value an integer.
  void DrawDayBars(const QVector<QPair<QDate, qint64>>& points);
  void DrawDayLine(const QVector<QPair<QDate, qint64>>& points);
  // Month charts: one point per month, in order.
  void DrawMonthBars(const QVector<TMark>& points);
  void DrawMonthLine(const QVector<TMark>& points);
  // The monthly charts: each call adds one series (Series3, Series5 or
  // Series6) beside the ones already drawn since the last clear; X is the month.
  void AddMonthlyBars(TSeriesId id, const QVector<TMark>& points);
  // The same as a line (Series7) in the colour of the given bar series.
  void AddMonthlyLine(TSeriesId colourOf, const QVector<TMark>& points);
  // The pie (Series2): one slice per label, marks "label N%".
  void DrawPie(const QVector<QPair<QString, double>>& slices);
  // The funnel (Series8): one horizontal bar per stage, labelled.
  void DrawFunnel(const QVector<QPair<QString, double>>& bars);

  void SetAxesVisible(bool visible);
  bool AxesVisible() const { return m_axesVisible; }

  bool SeriesVisible(TSeriesId id) const { return m_visible.value(id, false); }
  QVector<TMark> Marks(TSeriesId id) const { return m_marks.value(id); }
  // Series7 may hold several lines: the marks of each, in drawing order.
  QVector<QVector<TMark>> Lines() const { return m_lines; }
  static QColor SeriesColor(TSeriesId id);

  // Writes the chart as a bitmap under name + ".bmp" (also when name ends in
  // ".bmp"); the written path, or an empty text when it could not be written.
  QString SaveBitmap(const QString& name);

private:
  void resetChart();
  void addValueAxis(QAbstractSeries* series, Qt::Alignment alignment = Qt::AlignLeft);
  // Shows an axis as the axes switch says; categories (the days or months)
  // keep their labels while the switch is off.
  void showAxis(QAbstractAxis* axis, bool categories);
  void fitValueAxes();
  void drawBars(TSeriesId id, const QVector<TMark>& points, bool useLabels);
  void drawLine(TSeriesId colourOf, const QVector<TMark>& points, const QVector<qint64>& days);

  QHash<int, QVector<TMark>> m_marks;
  QHash<int, bool> m_visible;
  QVector<QVector<TMark>> m_lines;
  bool m_axesVisible = false;
};
