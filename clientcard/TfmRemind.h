#pragma once
#include <QDate>
#include <QDialog>

#include "Reminders.h"

struct TSession;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTimeEdit;
class QToolButton;
class TConnection;
class TDateEdit;
class TfmFastClientList;

// The reminder editor: due date and time, client, the users who see it, the
// note and the status. The caller fills it, shows it modally and on OK
// stores the reminder and its users.
class TDataSet;

class TfmRemind : public QDialog {
  Q_OBJECT
public:
  TfmRemind(TConnection* connection, TSession& session, QWidget* parent = nullptr);

  bool EditMode = false;
  qint64 ClientId = 0;
  QDate DefaultDate;

  TDateEdit* _date;
  QTimeEdit* _time;
  QLineEdit* client;
  QToolButton* clientButton;
  QListWidget* RzCheckList1;
  QPlainTextEdit* _note;
  QRadioButton *rbOpened, *rbClosed;
  QPushButton *btnOk, *btnCancel;

  // The reminder as the editor holds it.
  Reminders::TReminder Reminder() const;
  // Fills the editor from a stored reminder (an edit).
  void FillFrom(const Reminders::TReminder& r, const QString& clientName);
  // The same from the current row of a reminders list (f_Date, f_Note,
  // f_Client, f_Status, f_ClientName); returns the reminder as it was read.
  Reminders::TReminder FillFromRow(const TDataSet& row);

  void FormShow();
  void clientNamePropertiesButtonClick();
  // The editor's own client picker, made at its first use.
  TfmFastClientList* ClientPicker();
  void btnOkClick();
  void btnCancelClick();

protected:
  void showEvent(QShowEvent* event) override;

private:
  void RzCheckList1Change(QListWidgetItem* item);
  TConnection& db() const;
  TConnection* m_connection;
  TSession& m_session;
  bool m_ticking = false;
  TfmFastClientList* fmFastClientList = nullptr;
};

