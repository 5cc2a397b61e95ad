#pragma once
#include <QDate>
#include <QObject>

struct TSession;
class QToolButton;
class QWidget;
class TDataSet;
class TDateEdit;
class TGrid;
class TMainForm;
class TYearCalendar;

// The page "Календарь" of the main window: the year calendar with its marked
// days, the reminders of a period and the commands on them. It builds its
// controls into the tab sheet the main window gives it.
class TMainCalendarPage : public QObject {
public:
  TMainCalendarPage(TMainForm& main, TSession& session, QWidget* sheet);

  // The first show of the page (and every later one): the whole list and its marked days.
  void ShowPage();
  // The reminders of the period in the edits (an empty edit: no bound).
  void LoadCalendar();
  void CalendDaySelect(const QDate& day);
  void btnCalNew_Click();
  void btnCalEdit_Click();
  void btnCalDelete_Click();
  void btnCalClose_Click();
  void btnCalOpen_Click();
  void gotoClientBtn_Click();
  // The commands follow the current row; the current reminder's id (0: none).
  void CalQueryAfterScroll();
  qint64 CurrentReminderId() const;
  // The current reminder is the user's own, or the user is an administrator.
  bool CanEditReminder() const { return m_canEditReminder; }
  // "OK" of a reminder's pop-up: the list read again when it is open.
  void ReloadAfterPopup();

  // The reminders listed and the day chosen last in the calendar (null until one is).
  TDataSet* Reminders() const { return CalQuery; }
  QDate ChosenDay() const { return CalendarDate; }

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void setCurrentStatus(const QString& status);
  void showCount();
  void followChange();

  TMainForm& m_main;
  TSession& m_session;
  QWidget* dateTabSheet;
  QToolButton *btnCalNew = nullptr, *btnCalEdit = nullptr, *btnCalDelete = nullptr, *btnCalClose = nullptr,
              *btnCalOpen = nullptr, *gotoClientBtn = nullptr;
  TDateEdit *RemDateA = nullptr, *RemDateB = nullptr;
  TYearCalendar* Calend = nullptr;
  TGrid* cxGridDBTableView1 = nullptr;  // the reminders, layout "CalendarGrid"
  TDataSet* CalQuery = nullptr;
  QDate CalendarDate;
  bool m_canEditReminder = false;
};
