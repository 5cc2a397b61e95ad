#pragma once
#include <QColor>
#include <QDate>
#include <QSet>
#include <QWidget>

// Twelve months on one painted surface, four columns by three rows, from a
// start month on. Days of two sets are filled in their colours (the second
// set is painted over the first), today is framed, and a legend under the
// months names both colours. A click on a day reports that day.
class TYearCalendar : public QWidget {
  Q_OBJECT
public:
  explicit TYearCalendar(QWidget* parent = nullptr);

  // The first month shown (its day is ignored).
  void SetStartMonth(const QDate& month);
  QDate StartMonth() const { return m_start; }
  void SetToday(const QDate& today);
  QDate Today() const { return m_today; }

  // The marked days: the first set yellow, the second lime.
  void SetMarkedDays(const QSet<QDate>& first, const QSet<QDate>& second);
  void ClearMarks() { SetMarkedDays({}, {}); }
  const QSet<QDate>& FirstDays() const { return m_first; }
  const QSet<QDate>& SecondDays() const { return m_second; }
  // The fill of a day: a set's colour, or an invalid colour when unmarked.
  QColor DayColor(const QDate& day) const;
  void SetLegend(const QString& first, const QString& second);

  // Where a day is drawn (an empty rectangle when it is not shown), and the
  // day at a point (a null date off the days).
  QRect DayRect(const QDate& day) const;
  QDate DateAt(const QPoint& point) const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

signals:
  void DayClicked(const QDate& day);

protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

private:
  QRect monthRect(int index) const;
  int columns() const;   // months side by side at the present width
  int dayWidth() const;  // the narrowest a day's cell may be
  QRect legendRect() const;
  int legendHeight() const;

  QDate m_start;
  QDate m_today;
  QSet<QDate> m_first, m_second;
  const QColor m_firstColor = QColor(0xFF, 0xFF, 0x00);
  const QColor m_secondColor = QColor(0x00, 0xFF, 0x00);
  QString m_firstLegend, m_secondLegend;
};
