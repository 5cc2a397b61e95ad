#pragma once
#include "ClientCardHost.h"
#include <QDialog>

struct TSession;
class QPushButton;
class TToolBar;
class QToolButton;
class TConnection;
class TDataSet;
class TGrid;

// The list of the user's open reminders, shown after the login: add, edit,
// delete and close them, all of them or today's.
class TfmRemembers : public QDialog, public TClientCardHostHolder {
  Q_OBJECT
public:
  TfmRemembers(TConnection* connection, TSession& session, QWidget* parent = nullptr);

  // The reminder of a reminders grid's current row (0: none); the grid's data
  // set is moved to that row, so its other columns read the same reminder.
  static qint64 CurrentReminder(const TGrid* grid, TDataSet* reminders);

  TToolBar* toolBar;
  QToolButton *btnCalNew, *btnCalEdit, *btnCalDelete, *btnCalClose, *btnCalOpen, *allBtn, *todayBtn, *RzToolButton4;
  QPushButton* btnOk;
  TGrid* grid;
  TDataSet* CalQuery;
  // Set when a filter found nothing: the window closes.
  quint8 CloseOnPaint = 0;

  // The showing after the login: not shown at all when the user has no open
  // reminder. Returns whether it was shown.
  bool ShowAtLogin();
  // Opens the list; false when it found nothing.
  bool OpenList(bool today);
  void allBtnClick();
  void todayBtnClick();
  void btnCalNewClick();
  void btnCalEdit_Click();
  void btnCalDelete_Click();
  void btnCalCloseClick();
  void btnCalOpenClick();

protected:
  void paintEvent(QPaintEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void setStatus(const QString& status);
  void reopen();
  qint64 currentId() const;
  TConnection& db() const;
  TConnection* m_connection;
  TSession& m_session;
  bool m_today = false;
};

