#pragma once
#include <QDialog>
#include <functional>

#include "TSession.h"

class QComboBox;
class QLineEdit;
class QPushButton;
class QLabel;
class TConnection;

// "Орванта: вход в систему": the login window. The identity it establishes
// is written into the session it was given; the fields below read from there.
class TenterForm : public QDialog {
  Q_OBJECT
public:
  TenterForm(TConnection* connection, TSession& session, QWidget* parent = nullptr);

  // F1 anywhere in the window: opens the help at the given topic; false when
  // the help could not be shown.
  std::function<bool(const QString& topic)> OpenHelp;
  // Address shown by the link "Обновления и новости на сайте" (empty hides it).
  void SetSiteAddress(const QString& address);

  bool LoggedIn() const { return m_session.LoggedIn; }
  int UserId() const { return m_session.UserId; }
  QString UserAccess() const { return m_session.UserAccess; }
  QString UserLogin() const { return m_session.UserLogin; }
  bool MayChangeCollections() const { return m_session.MayChangeCollections; }

  QComboBox* loginComboBox;
  QLineEdit* passwordEdit;
  QPushButton* cxButton1;  // "Вход"
  QPushButton* cxButton2;  // "Закрыть"
  QLabel* siteLabel;

public slots:
  void cxButton1Click();
  void cxButton2Click();

protected:
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void FormShow();
  void FormKeyDown();
  TConnection* m_connection;
  TSession& m_session;
};

