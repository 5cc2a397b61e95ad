/*
 * Keeps a typed text and a stored date in step inside a line edit. Typing changes only the text;
 * when editing finishes, commitText() parses it and hands a good date to setValue(), which
 * rewrites the text, stores the date and emits valueChanged. The calendar and the clear button end
 * in setValue() too, so the signal has a single source. The button visibility follows the text and
 * the read-only state through updateActions().
 */
#include "TDateEdit.h"

#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QKeyEvent>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QStyle>

#include "Seams.h"

TDateEdit::TDateEdit(QWidget* parent) : QLineEdit(parent) {
  // Each text of up to ten digits and dots is acceptable to the validator, so an unfinished "12.3"
  // still lets editingFinished fire and reach commitText().
  setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9.]{0,10}")), this));
  setPlaceholderText(QStringLiteral("дд.мм.гггг"));

  m_calendarAction = addAction(style()->standardIcon(QStyle::SP_ArrowDown), QLineEdit::TrailingPosition);
  m_calendarAction->setObjectName(QStringLiteral("calendarAction"));
  m_calendarAction->setToolTip(QStringLiteral("Календарь"));
  connect(m_calendarAction, &QAction::triggered, this, &TDateEdit::showCalendar);

  m_clearAction = addAction(style()->standardIcon(QStyle::SP_LineEditClearButton), QLineEdit::TrailingPosition);
  m_clearAction->setObjectName(QStringLiteral("clearAction"));
  m_clearAction->setToolTip(QStringLiteral("Очистить"));
  connect(m_clearAction, &QAction::triggered, this, &TDateEdit::clearValue);

  connect(this, &QLineEdit::editingFinished, this, &TDateEdit::commitText);
  connect(this, &QLineEdit::textChanged, this, &TDateEdit::updateActions);
  // No textChanged has come yet, so the clear button of the empty edit is hidden by this call.
  updateActions();
}

// The year needs two or four digits. Two-digit years pivot at 50: "1.2.49" gives 2049, "1.2.50"
// gives 1950. An impossible day such as "31.02.2024" matches the pattern but comes back null.
QDate TDateEdit::parse(const QString& text) {
  const QString t = text.trimmed();
  if (t.isEmpty()) return {};
  static const QRegularExpression re(QStringLiteral("^(\\d{1,2})\\.(\\d{1,2})\\.(\\d{2}|\\d{4})$"));
  const auto m = re.match(t);
  if (!m.hasMatch()) return {};
  int year = m.captured(3).toInt();
  if (m.captured(3).size() == 2) year += year < 50 ? 2000 : 1900;
  const QDate d(year, m.captured(2).toInt(), m.captured(1).toInt());
  return d.isValid() ? d : QDate();
}

QDate TDateEdit::value() const {
  const QString t = text();
  if (t.trimmed().isEmpty()) return {};
  const QDate typed = parse(t);
  return typed.isNull() ? m_value : typed;
}

// Rewrites the text even when the date stays the same, so "1.2.2024" becomes "01.02.2024" without
// a signal. The member is set before the emit, so a handler already reads the new value.
void TDateEdit::setValue(const QDate& date) {
  const QDate v = date.isValid() ? date : QDate();
  const QString shown = v.isNull() ? QString() : v.toString(displayFormat());
  if (text() != shown) setText(shown);
  if (v == m_value) return;
  m_value = v;
  emit valueChanged(m_value);
}

void TDateEdit::commitText() {
  if (text().trimmed().isEmpty()) {
    setValue(QDate());
    return;
  }
  const QDate d = parse(text());
  if (d.isNull()) {
    // Not a date: show the last good value again.
    setText(m_value.isNull() ? QString() : m_value.toString(displayFormat()));
    return;
  }
  setValue(d);
}

void TDateEdit::updateActions() {
  m_clearAction->setVisible(!text().isEmpty() && !isReadOnly());
  m_calendarAction->setVisible(!isReadOnly());
}

QCalendarWidget* TDateEdit::calendarPopup() {
  if (!m_calendar) {
    m_calendar = new QCalendarWidget(this);
    m_calendar->setObjectName(QStringLiteral("calendarPopup"));
    m_calendar->setWindowFlags(Qt::Popup);
    m_calendar->setGridVisible(true);
    m_calendar->setFirstDayOfWeek(Qt::Monday);
    connect(m_calendar, &QCalendarWidget::clicked, this, [this](const QDate& d) {
      m_calendar->hide();
      setValue(d);
      setFocus();
    });
    // A double click can raise both signals; the second setValue() then finds the same date and
    // emits nothing.
    connect(m_calendar, &QCalendarWidget::activated, this, [this](const QDate& d) {
      m_calendar->hide();
      setValue(d);
      setFocus();
    });
  }
  return m_calendar;
}

void TDateEdit::showCalendar() {
  if (isReadOnly()) return;
  // Commits first, so that the calendar opens on the date just typed.
  commitText();
  QCalendarWidget* cal = calendarPopup();
  const QDate start = m_value.isNull() ? Seams::Today() : m_value;
  cal->setSelectedDate(start);
  cal->setCurrentPage(start.year(), start.month());
  // The height and width used below need the final size. If the pop-up would pass the bottom of
  // the screen, it goes above the edit instead; past the right edge it is shifted left.
  cal->adjustSize();
  QPoint pos = mapToGlobal(QPoint(0, height()));
  if (const QScreen* screen = this->screen()) {
    const QRect avail = screen->availableGeometry();
    if (pos.y() + cal->height() > avail.bottom()) pos.setY(mapToGlobal(QPoint(0, 0)).y() - cal->height());
    if (pos.x() + cal->width() > avail.right()) pos.setX(avail.right() - cal->width());
  }
  cal->move(pos);
  cal->show();
  cal->setFocus();
}

void TDateEdit::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_F4 ||
      (event->key() == Qt::Key_Down && (event->modifiers() & Qt::AltModifier))) {
    showCalendar();
    return;
  }
  QLineEdit::keyPressEvent(event);
}

void TDateEdit::changeEvent(QEvent* event) {
  QLineEdit::changeEvent(event);
  if (event->type() == QEvent::ReadOnlyChange) updateActions();
}
