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
// lives in TSession::Current(); the fields below read from there.
class TenterForm : public QDialog {
  Q_OBJECT
public:
  explicit TenterForm(TConnection* connection, QWidget* parent = nullptr);

  // F1 anywhere in the window: opens the help at the given topic; false when
  // the help could not be shown.
  std::function<bool(const QString& topic)> OpenHelp;
  // Address shown by the link "Обновления и новости на сайте" (empty hides it).
  void SetSiteAddress(const QString& address);

  bool LoggedIn() const { return TSession::Current().LoggedIn; }
  int UserId() const { return TSession::Current().UserId; }
  QString UserAccess() const { return TSession::Current().UserAccess; }
  QString UserLogin() const { return TSession::Current().UserLogin; }
  bool MayChangeCollections() const { return TSession::Current().MayChangeCollections; }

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
};

