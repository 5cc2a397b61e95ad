/*
 * Paints a year of months and turns clicks back into dates, with no child widgets and no stored
 * layout. The setters keep the start month, today, the marked sets and the legend captions, then
 * ask for a repaint. Cell geometry is worked out afresh from the current size, font and legend
 * through monthRect, so a resize needs no handling here. DayRect maps a date to its cell for
 * painting and DateAt maps a point to a date for the mouse; the two repeat the same cell
 * arithmetic and must change together.
 */
#include "TYearCalendar.h"

#include <QLocale>
#include <QMouseEvent>
#include <QPainter>

namespace {
constexpr int kMonths = 12;
constexpr int kMonthRows = 8;  // the month's name, the weekdays, six weeks
constexpr int kMargin = 4;

// The position of a day in its month: week row (0..5) and weekday (0 Monday .. 6).
int weekRow(const QDate& day) {
  // A month starting on a Sunday gives the largest row: its 31st is (6 + 30) / 7 = 5, hence six
  // week rows.
  const QDate first(day.year(), day.month(), 1);
  return (first.dayOfWeek() - 1 + day.day() - 1) / 7;
}
}  // namespace

// Today stays a null date until SetToday is called, so no day is framed before that.
TYearCalendar::TYearCalendar(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("Calend"));
  const QDate today = QDate::currentDate();
  m_start = QDate(today.year(), 1, 1);
  setMouseTracking(false);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void TYearCalendar::SetStartMonth(const QDate& month) {
  if (!month.isValid()) return;
  // The day is forced to 1 because painting and DateAt take addMonths on this date as the first of
  // each month.
  m_start = QDate(month.year(), month.month(), 1);
  update();
}

void TYearCalendar::SetToday(const QDate& today) {
  m_today = today;
  update();
}

void TYearCalendar::SetMarkedDays(const QSet<QDate>& first, const QSet<QDate>& second) {
  m_first = first;
  m_second = second;
  update();
}

QColor TYearCalendar::DayColor(const QDate& day) const {
  // The second set is tested first, so a day in both sets gets its colour.
  if (m_second.contains(day)) return m_secondColor;
  if (m_first.contains(day)) return m_firstColor;
  return {};
}

void TYearCalendar::SetLegend(const QString& first, const QString& second) {
  m_firstLegend = first;
  m_secondLegend = second;
  // The size hints include the legend's height, so the layout has to ask for them again.
  updateGeometry();
  update();
}

int TYearCalendar::legendHeight() const {
  return (m_firstLegend.isEmpty() && m_secondLegend.isEmpty()) ? 0 : fontMetrics().height() + 2 * kMargin;
}

QRect TYearCalendar::legendRect() const {
  const int h = legendHeight();
  return QRect(0, height() - h, width(), h);
}

int TYearCalendar::dayWidth() const { return fontMetrics().horizontalAdvance(QStringLiteral("00")) + kMargin; }

// With a dayWidth of 20, four columns need a width of 580: (576 / 4 - 4) / 7 = 20. Three need 436.
// Each result must divide kMonths evenly, since monthRect derives its rows from it.
int TYearCalendar::columns() const {
  // Four months across while a day's number has room beside its neighbours,
  // then three, then two (on a narrow window the months go down instead).
  for (int columns : {4, 3})
    if (((width() - kMargin) / columns - kMargin) / 7 >= dayWidth()) return columns;
  return 2;
}

QRect TYearCalendar::monthRect(int index) const {
  const int cols = columns(), rows = kMonths / cols;
  const int w = (width() - kMargin) / cols;
  const int h = (height() - legendHeight() - kMargin) / rows;
  return QRect(kMargin + (index % cols) * w, kMargin + (index / cols) * h, w - kMargin, h - kMargin);
}

QRect TYearCalendar::DayRect(const QDate& day) const {
  if (!day.isValid()) return {};
  // Counts months across year ends: from September 2024, February 2025 is 12 + 2 - 9 = 5.
  const int index = (day.year() - m_start.year()) * 12 + day.month() - m_start.month();
  if (index < 0 || index >= kMonths) return {};
  const QRect m = monthRect(index);
  const int cw = m.width() / 7, ch = m.height() / kMonthRows;
  if (cw <= 0 || ch <= 0) return {};
  return QRect(m.left() + (day.dayOfWeek() - 1) * cw, m.top() + (2 + weekRow(day)) * ch, cw, ch);
}

QDate TYearCalendar::DateAt(const QPoint& point) const {
  for (int i = 0; i < kMonths; ++i) {
    const QRect m = monthRect(i);
    if (!m.contains(point)) continue;
    const int cw = m.width() / 7, ch = m.height() / kMonthRows;
    if (cw <= 0 || ch <= 0) return {};
    const int col = (point.x() - m.left()) / cw;
    const int row = (point.y() - m.top()) / ch - 2;
    // Integer division leaves spare pixels at the right and bottom of a month, where col can reach
    // 7 or row 6. Negative rows are the title and weekday lines.
    if (col > 6 || row < 0 || row > 5) return {};
    const QDate first = m_start.addMonths(i);
    // Inverts weekRow. If the 1st is a Wednesday, row 0 and column 2 give 0 + 2 - 2 + 1 = 1, while
    // column 0 gives -1 and is rejected.
    const int day = row * 7 + col - (first.dayOfWeek() - 1) + 1;
    if (day < 1 || day > first.daysInMonth()) return {};
    return QDate(first.year(), first.month(), day);
  }
  return {};
}

QSize TYearCalendar::sizeHint() const { return QSize(4 * 7 * 28, 3 * kMonthRows * 20 + legendHeight()); }

QSize TYearCalendar::minimumSizeHint() const {
  // Three months across, four down.
  const int row = fontMetrics().height();
  // At this width columns() returns 3, which makes the four rows counted in the height.
  return QSize(3 * (7 * dayWidth() + kMargin) + kMargin, 4 * (kMonthRows * row + kMargin) + kMargin + legendHeight());
}

void TYearCalendar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), palette().base());
  const QLocale locale;
  const QColor text = palette().color(QPalette::Text);
  for (int i = 0; i < kMonths; ++i) {
    const QDate first = m_start.addMonths(i);
    const QRect m = monthRect(i);
    const int cw = m.width() / 7, ch = m.height() / kMonthRows;
    if (cw <= 0 || ch <= 0) continue;
    p.setPen(text);
    QFont bold = font();
    bold.setBold(true);
    p.setFont(bold);
    const QString title = locale.standaloneMonthName(first.month()) + QLatin1Char(' ') + QString::number(first.year());
    p.drawText(QRect(m.left(), m.top(), m.width(), ch), Qt::AlignCenter, title);
    p.setFont(font());
    for (int d = 1; d <= 7; ++d) {
      QString name = locale.dayName(d, QLocale::ShortFormat);
      if (fontMetrics().horizontalAdvance(name) >= cw) name = locale.dayName(d, QLocale::NarrowFormat);
      p.drawText(QRect(m.left() + (d - 1) * cw, m.top() + ch, cw, ch), Qt::AlignCenter, name);
    }
    for (int day = 1; day <= first.daysInMonth(); ++day) {
      const QDate date(first.year(), first.month(), day);
      const QRect r = DayRect(date);
      const QColor fill = DayColor(date);
      if (fill.isValid()) p.fillRect(r.adjusted(1, 1, -1, -1), fill);
      // Black keeps the number readable on the bright fills even under a dark palette.
      p.setPen(fill.isValid() ? QColor(Qt::black) : text);
      p.drawText(r, Qt::AlignCenter, QString::number(day));
      if (date == m_today) {
        p.setPen(QPen(Qt::red, 1));
        // A one-pixel outline extends a pixel past the rectangle's width and height, so it is
        // shrunk to stay inside the cell.
        p.drawRect(r.adjusted(0, 0, -1, -1));
      }
    }
  }
  const int lh = legendHeight();
  if (lh == 0) return;
  const QRect legend = legendRect();
  const int box = fontMetrics().height() - 2;
  int x = legend.left() + kMargin;
  const int y = legend.top() + kMargin;
  // Draws one swatch with its caption and moves x past them; an empty caption takes no room, so
  // the next entry starts in its place.
  const auto entry = [&](const QColor& color, const QString& caption) {
    if (caption.isEmpty()) return;
    p.fillRect(QRect(x, y + 1, box, box), color);
    p.setPen(text);
    p.drawRect(QRect(x, y + 1, box, box));
    x += box + kMargin;
    p.drawText(QRect(x, y, fontMetrics().horizontalAdvance(caption) + 1, fontMetrics().height()), Qt::AlignLeft,
               caption);
    x += fontMetrics().horizontalAdvance(caption) + 4 * kMargin;
  };
  entry(m_secondColor, m_secondLegend);
  entry(m_firstColor, m_firstLegend);
}

void TYearCalendar::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    const QDate day = DateAt(event->position().toPoint());
    if (day.isValid()) {
      event->accept();
      emit DayClicked(day);
      return;
    }
  }
  // Other buttons and clicks off the days get the default handling, which lets the press go on to
  // the parent.
  QWidget::mousePressEvent(event);
}
