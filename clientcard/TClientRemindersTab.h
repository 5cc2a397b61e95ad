#pragma once
#include <QWidget>

#include "Reminders.h"

struct TSession;
class TToolBar;
class QToolButton;
class TclientEditorForm;
class TConnection;
class TDataSet;
class TGrid;
class TPropertyGrid;
class TPropertyRow;

// The "Напоминания" tab of a client card: the client's reminders the user
// sees, the editor of the current one, its save and delete, and who else
// sees it.
class TClientRemindersTab : public QWidget {
  Q_OBJECT
public:
  TClientRemindersTab(TclientEditorForm* card, TSession& session);
  ~TClientRemindersTab() override;

  static TClientRemindersTab* Of(const TclientEditorForm* card);

  void LoadReminders();
  void ShowReminderRow();
  // mode 0: an empty reminder; 1: the editor into the current reminder.
  bool AddRequerdos(int mode);
  void rememberQueryAfterScroll();
  // The current reminder is the user's own, or the user is an administrator.
  bool CanEditReminder() const { return m_canEditReminder; }
  // "Добавить " (tag 1) and "Сохранить изменения" (tag 2).
  void remindSaveBtnClick(int tag);
  void btnDeleteRemindClick();
  void btnLoadRemind_Click();
  // The button of "Доступно пользователям: ".
  void DostupVizibleRowButtonClick();

  TToolBar* RzToolbar3;
  QToolButton *btnNewRemind, *btnSaveRemind, *btnLoadRemind, *btnDeleteRemind;
  TPropertyGrid* cxVerticalGrid1;
  TPropertyRow *rememberCategory, *rememberDateRow, *rememberTimeRow, *rememberStatusRow, *rememberNoteRow,
      *DostupVizibleRow;
  TGrid* cxGrid1;
  TDataSet* rememberQuery;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void arrangeColumns();
  qint64 currentId() const;
  QString layoutFile() const;
  TConnection& db() const;

  TclientEditorForm* m_card;
  TSession& m_session;
  bool m_loading = false;
  bool m_shown = false;
  bool m_canEditReminder = false;
};
