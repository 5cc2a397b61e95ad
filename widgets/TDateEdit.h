#pragma once
#include <QDate>
#include <QLineEdit>

class QAction;
class QCalendarWidget;

// A date edit that may be empty. It shows and accepts "dd.MM.yyyy" (also
// "d.M.yyyy" and a two-digit year while typing), opens a calendar from its
// calendar button and empties itself from its clear button. value() is a null
// QDate while the edit is empty; a text that is not a date is put back to the
// last good value when editing finishes.
class TDateEdit : public QLineEdit {
  Q_OBJECT
public:
  explicit TDateEdit(QWidget* parent = nullptr);

  // The date the edit shows, also while a typed text is not yet committed
  // (a handler may run before the edit loses the focus): an empty text reads
  // as no date, a text that is no date as the last good value.
  QDate value() const;
  bool isNull() const { return value().isNull(); }
  void setValue(const QDate& date);  // a null or invalid date empties the edit
  void clearValue() { setValue(QDate()); }

  static QString displayFormat() { return QStringLiteral("dd.MM.yyyy"); }
  // The date that a typed text stands for; null when it is empty or no date.
  static QDate parse(const QString& text);

  // The calendar pop-up (created on first use) and the two buttons.
  QCalendarWidget* calendarPopup();
  void showCalendar();
  QAction* calendarAction() const { return m_calendarAction; }
  QAction* clearAction() const { return m_clearAction; }

signals:
  void valueChanged(const QDate& date);

protected:
  void keyPressEvent(QKeyEvent* event) override;
  void changeEvent(QEvent* event) override;

private:
  void commitText();
  void updateActions();

  QDate m_value;
  QCalendarWidget* m_calendar = nullptr;
  QAction* m_calendarAction = nullptr;
  QAction* m_clearAction = nullptr;
};
