#pragma once
#include <QWidget>
#include <functional>

struct TSession;
class TWindowHost;
class QLineEdit;
class QPushButton;
class QTextEdit;
class QToolButton;
class TConnection;
class TfmFastClientList;

// The small pop-up of one reminder that fell due. Closing it, whichever way,
// stops the reminder from popping up again.
class TRememberMini : public QWidget {
  Q_OBJECT
public:
  TRememberMini(TConnection* connection, TSession& session, QWidget* parent = nullptr);

  // A pop-up for the reminder, filled from its row and shown; nullptr when
  // the reminder is gone.
  static TRememberMini* ShowFor(qint64 reminder, TConnection* connection, TSession& session, QWidget* owner);

  QString ReminderId;
  // The main window's services (wait window, help, lists); none: nothing happens.
  TWindowHost* Host = nullptr;
  qint64 ClientId = 0;
  QLineEdit *_date, *_time, *client;
  QToolButton* clientButton;
  QTextEdit* _note;
  QPushButton *gotoClientBtn, *btnOk;
  // What "OK" refreshes first (the main window's calendar).
  std::function<void()> ReloadCalendar;

  // Fills the controls from the reminder's row; false when it is gone.
  bool Fill(qint64 reminder);
  void btnOkClick();
  void gotoClientBtnClick();
  void clientPropertiesButtonClick();
  // The pop-up's own client picker, made at its first use.
  TfmFastClientList* ClientPicker();

protected:
  void closeEvent(QCloseEvent* event) override;

private:
  TConnection& db() const;
  TConnection* m_connection;
  TSession& m_session;
  TfmFastClientList* fmFastClientList = nullptr;
};
