/*
 * Draws the report charts on a QChartView and keeps the drawn values beside them. The Draw methods
 * clear first and then build their series and axes, while the AddMonthly methods add to what is
 * there, so their caller clears beforehand. drawBars() and drawLine() do the common work: they
 * build the series, attach axes, record the points in m_marks and m_visible, and then let
 * fitValueAxes() compute the scale from those marks. The pie has no axes, and the funnel sets up
 * its own.
 */
#include "TReportChart.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QDateTimeAxis>
#include <QHorizontalBarSeries>
#include <QLineSeries>
#include <QPieSeries>
#include <QPieSlice>
#include <QPixmap>
#include <QValueAxis>
#include <algorithm>

namespace {
const char* const kSeriesName = "series";
}

TReportChart::TReportChart(QWidget* parent) : QChartView(parent) {
  setObjectName(QStringLiteral("chart"));
  setRenderHint(QPainter::Antialiasing);
  chart()->legend()->hide();
  chart()->setBackgroundBrush(Qt::white);
  setRubberBand(QChartView::NoRubberBand);
  setMinimumHeight(200);
  resize(800, 400);
}

void TReportChart::SetTitle(const QString& title) { chart()->setTitle(title); }

QString TReportChart::Title() const { return chart()->title(); }

QColor TReportChart::SeriesColor(TSeriesId id) {
  switch (id) {
    case Series1:
    case Series6: return QColor(Qt::lightGray);
    case Series2:
    case Series4: return QColor(Qt::red);
    case Series3: return QColor(Qt::darkGreen);
    case Series5:
    case Series7:
    case Series8: return QColor(Qt::blue);
  }
  // Reached only by a value outside the enumeration, since the switch covers Series1 to Series8.
  return QColor(Qt::gray);
}

void TReportChart::resetChart() {
  chart()->removeAllSeries();
  // Removing the series leaves the axes in the chart, and old ones would be picked up again by
  // drawLine(). removeAxis() hands ownership back, hence the delete. axes() returns a list by
  // value, so the loop is not disturbed by the removal.
  for (QAbstractAxis* axis : chart()->axes()) {
    chart()->removeAxis(axis);
    delete axis;
  }
}

void TReportChart::ClearChartSeries() {
  resetChart();
  m_marks.clear();
  m_visible.clear();
  m_lines.clear();
}

// The series must already be in the chart, because Qt attaches an axis only when both belong to
// the same chart.
void TReportChart::addValueAxis(QAbstractSeries* series, Qt::Alignment alignment) {
  auto* axis = new QValueAxis(chart());
  axis->setLabelFormat(QStringLiteral("%g"));
  chart()->addAxis(axis, alignment);
  series->attachAxis(axis);
  showAxis(axis, false);
}

void TReportChart::showAxis(QAbstractAxis* axis, bool categories) {
  // The days or months under the points are always shown; the lines, the
  // grid and the value scale follow the axes switch.
  axis->setProperty("keepsLabels", categories);
  axis->setVisible(categories || m_axesVisible);
  axis->setLineVisible(m_axesVisible);
  axis->setGridLineVisible(m_axesVisible);
}

void TReportChart::fitValueAxes() {
  // Every value and zero lie inside the scale with room above the highest, so
  // that a single point or bar is drawn as one and not as the whole plot.
  double lo = 0, hi = 0;
  // Goes over the marks of all series drawn since the last clear, not just the newest, so a later
  // series cannot push an earlier one off the scale.
  for (const auto& marks : m_marks)
    for (const TMark& m : marks) lo = std::min(lo, m.Y), hi = std::max(hi, m.Y);
  // With no values, or with zeros alone, the range would have no width; it becomes 0 to 1, and 0
  // to 1.1 with the room added.
  if (hi <= lo) hi = lo + 1;
  const double room = (hi - lo) * 0.1;
  // Values from 0 to 50 give a scale of 0 to 55. Values from -20 to 80 give a room of 10 and a
  // scale of -30 to 90. Without negative values the scale starts exactly at zero.
  for (QAbstractAxis* a : chart()->axes(Qt::Vertical))
    if (auto* v = qobject_cast<QValueAxis*>(a)) v->setRange(lo < 0 ? lo - room : 0, hi + room);
}

// Always creates a new bar series with its own pair of axes, so it expects a chart without axes.
// The bar width grows with the number of points: 0.2 for one, 0.4 for two, 0.5 from three on.
void TReportChart::drawBars(TSeriesId id, const QVector<TMark>& points, bool useLabels) {
  auto* series = new QBarSeries(chart());
  series->setObjectName(QString::fromLatin1(kSeriesName));
  auto* set = new QBarSet(QStringLiteral("Series%1").arg(int(id)));
  set->setColor(SeriesColor(id));
  QStringList categories;
  for (const auto& p : points) {
    *set << p.Y;
    categories << (useLabels && !p.Label.isEmpty() ? p.Label : p.X);
  }
  series->append(set);
  // A bar or two stay narrow: one bar is not a block across the plot.
  series->setBarWidth(std::min(0.5, 0.2 * double(points.size())));
  // The values stand over the bars.
  series->setLabelsVisible(true);
  series->setLabelsPosition(QAbstractBarSeries::LabelsOutsideEnd);
  chart()->addSeries(series);
  auto* axis = new QBarCategoryAxis(chart());
  axis->append(categories);
  chart()->addAxis(axis, Qt::AlignBottom);
  series->attachAxis(axis);
  showAxis(axis, true);
  addValueAxis(series);
  // The marks must be stored before fitValueAxes() runs, since it reads the values from there.
  m_marks[id] = points;
  m_visible[id] = true;
  fitValueAxes();
}

// Filled days select a time axis and must hold one entry per point; empty days place the points by
// index on a category axis. colourOf sets the colour alone: the marks are kept under Series7
// whatever it is.
void TReportChart::drawLine(TSeriesId colourOf, const QVector<TMark>& points, const QVector<qint64>& days) {
  const bool dated = !days.isEmpty();
  auto* series = new QLineSeries(chart());
  series->setObjectName(QString::fromLatin1(kSeriesName));
  series->setColor(SeriesColor(colourOf));
  series->setPointsVisible(true);
  series->setMarkerSize(7);
  for (int i = 0; i < points.size(); ++i) series->append(dated ? qreal(days[i]) : qreal(i), points[i].Y);
  series->setPointLabelsVisible(!dated);
  if (!dated) {
    // The marks of the points: their texts in order.
    series->setPointLabelsFormat(QStringLiteral("@yPoint"));
  }
  chart()->addSeries(series);
  if (dated) {
    auto* axis = new QDateTimeAxis(chart());
    axis->setFormat(QStringLiteral("dd.MM.yyyy"));
    chart()->addAxis(axis, Qt::AlignBottom);
    series->attachAxis(axis);
    // A day before the first point and after the last: one day is a point
    // in the middle, not a scale of no width.
    constexpr qint64 kDay = 24 * 3600 * 1000LL;
    // The points need not be in date order for the range to be right. days is not empty here, as
    // minmax_element's results are dereferenced.
    const auto [first, last] = std::minmax_element(days.begin(), days.end());
    axis->setRange(QDateTime::fromMSecsSinceEpoch(*first - kDay), QDateTime::fromMSecsSinceEpoch(*last + kDay));
    axis->setTickCount(std::min<int>(int(*last - *first) / int(kDay) + 3, 8));
    showAxis(axis, true);
  } else {
    QAbstractAxis* bottom = nullptr;
    // A line added over bars shares their category axis, where category i lies at position i, so
    // point i stands over the bars of month i. A new axis is made only when the chart has none.
    for (QAbstractAxis* a : chart()->axes(Qt::Horizontal)) bottom = a;
    if (!bottom) {
      auto* axis = new QBarCategoryAxis(chart());
      QStringList categories;
      for (const auto& p : points) categories << p.X;
      axis->append(categories);
      chart()->addAxis(axis, Qt::AlignBottom);
      bottom = axis;
      showAxis(axis, true);
    }
    series->attachAxis(bottom);
  }
  QAbstractAxis* left = nullptr;
  for (QAbstractAxis* a : chart()->axes(Qt::Vertical)) left = a;
  if (left) series->attachAxis(left);
  else addValueAxis(series);
  // m_lines gets the line as one entry, while m_marks joins the points of successive lines into
  // one flat list.
  m_lines << points;
  m_marks[Series7] += points;
  m_visible[Series7] = true;
  // The left axis takes every line's values.
  fitValueAxes();
}

namespace {
// Each day becomes a mark without a label and, if asked for, the milliseconds of its local
// midnight, so marks and days stay in step by index.
QVector<TReportChart::TMark> dayMarks(const QVector<QPair<QDate, qint64>>& points, QVector<qint64>* days = nullptr) {
  QVector<TReportChart::TMark> marks;
  for (const auto& p : points) {
    marks.append({p.first.toString(QStringLiteral("dd.MM.yyyy")), double(p.second), {}});
    if (days) days->append(QDateTime(p.first, QTime(0, 0)).toMSecsSinceEpoch());
  }
  return marks;
}
}  // namespace

void TReportChart::DrawDayBars(const QVector<QPair<QDate, qint64>>& points) {
  ClearChartSeries();
  drawBars(Series1, dayMarks(points), false);
}

void TReportChart::DrawDayLine(const QVector<QPair<QDate, qint64>>& points) {
  ClearChartSeries();
  QVector<qint64> days;
  const auto marks = dayMarks(points, &days);
  // Empty days would send drawLine() down its undated branch. No series is created, yet Series7
  // still counts as visible.
  if (marks.isEmpty()) {
    m_visible[Series7] = true;
    return;
  }
  drawLine(Series7, marks, days);
}

void TReportChart::DrawMonthBars(const QVector<TMark>& points) {
  ClearChartSeries();
  drawBars(Series1, points, true);
}

void TReportChart::DrawMonthLine(const QVector<TMark>& points) {
  ClearChartSeries();
  if (points.isEmpty()) {
    m_visible[Series7] = true;
    return;
  }
  drawLine(Series7, points, {});
}

// Later calls add a set to the existing bar series, and Qt puts the sets side by side by position.
// The category names come from the first call, so later points must list the same months in the
// same order. Bars go before lines, because drawLine() reuses axes and drawBars() does not.
void TReportChart::AddMonthlyBars(TSeriesId id, const QVector<TMark>& points) {
  QBarSeries* series = nullptr;
  for (QAbstractSeries* s : chart()->series())
    if (auto* b = qobject_cast<QBarSeries*>(s)) series = b;
  if (!series) {
    drawBars(id, points, false);
    return;
  }
  auto* set = new QBarSet(QStringLiteral("Series%1").arg(int(id)));
  set->setColor(SeriesColor(id));
  for (const auto& p : points) *set << p.Y;
  series->append(set);
  m_marks[id] = points;
  m_visible[id] = true;
  fitValueAxes();
}

void TReportChart::AddMonthlyLine(TSeriesId colourOf, const QVector<TMark>& points) {
  if (points.isEmpty()) return;
  drawLine(colourOf, points, {});
}

void TReportChart::DrawPie(const QVector<QPair<QString, double>>& slices) {
  ClearChartSeries();
  auto* series = new QPieSeries(chart());
  series->setObjectName(QString::fromLatin1(kSeriesName));
  for (const auto& s : slices) series->append(s.first, s.second);
  QVector<TMark> marks;
  // Percentages depend on the sum, so labels are made once the slices are in: values 1 and 3 give
  // 25% and 75%.
  const auto all = series->slices();
  for (int i = 0; i < all.size(); ++i) {
    QPieSlice* slice = all[i];
    const QString label =
        slices[i].first + QStringLiteral(" ") + QString::number(slice->percentage() * 100, 'f', 0) + QStringLiteral("%");
    slice->setLabel(label);
    slice->setLabelVisible(true);
    marks.append({slices[i].first, slices[i].second, label});
  }
  chart()->addSeries(series);
  m_marks[Series2] = marks;
  m_visible[Series2] = !slices.isEmpty();
}

void TReportChart::DrawFunnel(const QVector<QPair<QString, double>>& bars) {
  ClearChartSeries();
  auto* series = new QHorizontalBarSeries(chart());
  series->setObjectName(QString::fromLatin1(kSeriesName));
  auto* set = new QBarSet(QStringLiteral("Series8"));
  set->setColor(SeriesColor(Series8));
  QStringList categories;
  QVector<TMark> marks;
  for (const auto& b : bars) {
    *set << b.second;
    categories << b.first;
    marks.append({b.first, b.second, b.first});
  }
  series->append(set);
  series->setLabelsVisible(true);
  chart()->addSeries(series);
  auto* axis = new QBarCategoryAxis(chart());
  axis->append(categories);
  chart()->addAxis(axis, Qt::AlignLeft);
  series->attachAxis(axis);
  // These axes bypass showAxis() and carry no "keepsLabels" property.
  auto* values = new QValueAxis(chart());
  chart()->addAxis(values, Qt::AlignBottom);
  series->attachAxis(values);
  m_marks[Series8] = marks;
  m_visible[Series8] = true;
}

void TReportChart::SetAxesVisible(bool visible) {
  m_axesVisible = visible;
  // The funnel's axes stay as they are, but the switch is already stored and applies to the next
  // chart drawn.
  if (m_visible.value(Series8, false)) return;
  for (QAbstractAxis* axis : chart()->axes()) showAxis(axis, axis->property("keepsLabels").toBool());
}

QString TReportChart::SaveBitmap(const QString& name) {
  const QString path = name + QStringLiteral(".bmp");
  // grab() renders the widget at its current size, so resizing it beforehand changes the bitmap's
  // dimensions.
  if (!grab().save(path, "BMP")) return {};
  return path;
}
