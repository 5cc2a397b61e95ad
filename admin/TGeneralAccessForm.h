#pragma once
#include <QDialog>
#include <QList>

class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;
class TConnection;
struct TSession;

// "Открытие доступа": a check list of users. Mode 1 opens the clients of
// ClientSql to the checked users and closes them to the others (an
// administrator's command); mode 2 shares the reminder ReminderId with the
// checked users.
class TGeneralAccessForm : public QDialog {
  Q_OBJECT
public:
  TGeneralAccessForm(TConnection* connection, TSession& session, QWidget* parent = nullptr);

  QString ClientSql;   // mode 1: the statement listing the clients (column f_InternalId)
  int Mode = 0;        // 1 clients, 2 reminder
  int ReminderId = 0;  // mode 2
  qint64 ClientId = 0; // mode 2: the reminder's client

  QListWidget* userList;  // logins, checkable
  QList<int> userIdes;    // the users' ids, in the order of userList
  QPushButton* btnOk;     // "ОК"
  QPushButton* btnCancel; // "Отмена"
  QProgressBar* progressBar;

  // The logins of the checked users.
  QStringList CheckedLogins() const;

public slots:
  void FormShow();
  void btnOkClick();

protected:
  void showEvent(QShowEvent* event) override;

private:
  void splitUsers(QList<int>& checked, QList<int>& unchecked) const;
  TConnection* m_connection;
  TSession& m_session;
};

