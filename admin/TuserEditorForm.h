#pragma once
#include <QDialog>
#include <QVector>
#include <functional>

#include "UsersAdmin.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class TConnection;

// "Редактирование учетной записи": login, password, role, the two permissions
// and the seventeen rights flags of one account. The password box starts
// empty: what is typed becomes the new password, an empty box keeps the old one.
class TuserEditorForm : public QDialog {
  Q_OBJECT
public:
  // With a connection, OK also refuses a login that another account has.
  explicit TuserEditorForm(TConnection* connection = nullptr, QWidget* parent = nullptr);

  void SetConnection(TConnection* connection) { m_connection = connection; }
  // Opens the help at a topic; false when the help could not be shown.
  std::function<bool(const QString& topic)> OpenHelp;

  // Fills the controls; the role drop-down is disabled when roleLocked (the
  // last administrator keeps his role).
  void SetAccount(const TUserAccount& account, bool roleLocked = false);
  // The account as the controls show it (Id as given to SetAccount).
  TUserAccount Account() const;

  QLineEdit* Login;
  QLineEdit* password;
  QComboBox* access;
  QCheckBox* mayChangeCollections;
  QCheckBox* delitShablon;
  QGroupBox* additional;  // "Дополнительные настройки"
  QVector<QCheckBox*> rightsBoxes;  // in RightsFlags() order, named after the flags
  QCheckBox* passwordcontrol;  // "Показывать пароль"
  QPushButton* btnOk;
  QPushButton* btnCancel;
  QPushButton* btnHelp;  // hint "UserEdit"

  QCheckBox* Box(const QString& name) const;

public slots:
  void btnOkClick();
  void passwordcontrolClick();
  void btnHelpClick();

protected:
  void showEvent(QShowEvent* event) override;

private:
  TConnection* m_connection;
  int m_id = 0;
};

