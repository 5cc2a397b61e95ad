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
  return QColor(Qt::gray);
}

void TReportChart::resetChart() {
  chart()->removeAllSeries();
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

void TReportChart::addValueAxis(QAbstractSeries* series, Qt::Alignment alignment) {
  auto* axis = new QValueAxis(chart());
  axis->setLabelFormat(QStringLiteral("%g"));
  chart()->addAxis(axis, alignment);
  series->attachAxis(axis);
  axis->setVisible(m_axesVisible);
}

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
  series->setLabelsVisible(!useLabels);
  chart()->addSeries(series);
  auto* axis = new QBarCategoryAxis(chart());
  axis->append(categories);
  chart()->addAxis(axis, Qt::AlignBottom);
  series->attachAxis(axis);
  axis->setVisible(m_axesVisible);
  addValueAxis(series);
  m_marks[id] = points;
  m_visible[id] = true;
}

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
    axis->setVisible(m_axesVisible);
  } else {
    QAbstractAxis* bottom = nullptr;
    for (QAbstractAxis* a : chart()->axes(Qt::Horizontal)) bottom = a;
    if (!bottom) {
      auto* axis = new QBarCategoryAxis(chart());
      QStringList categories;
      for (const auto& p : points) categories << p.X;
      axis->append(categories);
      chart()->addAxis(axis, Qt::AlignBottom);
      bottom = axis;
      axis->setVisible(m_axesVisible);
    }
    series->attachAxis(bottom);
  }
  QAbstractAxis* left = nullptr;
  for (QAbstractAxis* a : chart()->axes(Qt::Vertical)) left = a;
  if (left) {
    series->attachAxis(left);
    // The left axis takes every line's values.
    if (auto* v = qobject_cast<QValueAxis*>(left)) {
      double lo = v->min(), hi = v->max();
      for (const auto& p : points) lo = std::min(lo, p.Y), hi = std::max(hi, p.Y);
      v->setRange(lo, hi);
    }
  } else {
    addValueAxis(series);
  }
  m_lines << points;
  m_marks[Series7] += points;
  m_visible[Series7] = true;
}

namespace {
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
  for (QAbstractAxis* a : chart()->axes(Qt::Vertical))
    if (auto* v = qobject_cast<QValueAxis*>(a))
      for (const auto& p : points) v->setRange(std::min(v->min(), p.Y), std::max(v->max(), p.Y));
  m_marks[id] = points;
  m_visible[id] = true;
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
  auto* values = new QValueAxis(chart());
  chart()->addAxis(values, Qt::AlignBottom);
  series->attachAxis(values);
  m_marks[Series8] = marks;
  m_visible[Series8] = true;
}

void TReportChart::SetAxesVisible(bool visible) {
  m_axesVisible = visible;
  for (QAbstractAxis* axis : chart()->axes())
    if (!m_visible.value(Series8, false)) axis->setVisible(visible);
}

QString TReportChart::SaveBitmap(const QString& name) {
  const QString path = name + QStringLiteral(".bmp");
  if (!grab().save(path, "BMP")) return {};
  return path;
}
