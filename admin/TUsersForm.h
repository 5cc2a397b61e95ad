#pragma once
#include <QDialog>
#include <functional>

#include "ClientAccess.h"

class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QTableView;
class TConnection;
struct TSession;
class TDataSet;
class TDataSetModel;
class TuserEditorForm;

// "Пользователи": the list of accounts with add, edit and delete, the switch
// of the login list and, for a new account, opening every client to it.
// Every command checks that the current user is an administrator.
class TUsersForm : public QDialog {
  Q_OBJECT
public:
  TUsersForm(TConnection* connection, TSession& session, QWidget* parent = nullptr);
  ~TUsersForm() override;

  // Opens the help at a topic; false when the help could not be shown.
  std::function<bool(const QString& topic)> OpenHelp;

  // Opens every client to the user (mode 1: view rows where missing; mode 2:
  // edit right on his rows), showing the progress; a failure is reported with
  // how far it got.
  TGrantResult GrantAllClients(int userId, int mode);

  // The account dialog; the window's own unless set to another one.
  TuserEditorForm* Editor;

  QPushButton* addButton;     // "Добавить ", Tag 1
  QPushButton* editButton;    // "Редактировать", Tag 2
  QPushButton* deleteButton;  // "Удалить "
  QPushButton* helpButton;    // hint "UserList"
  QCheckBox* showLogins;
  QTableView* grid;
  QLabel* statusLabel;
  QProgressBar* progressBar;

  int SelectedUserId() const;  // 0 when nothing is selected
  void SelectUser(int userId);
  int RowCount() const;

public slots:
  void Refresh();
  void addButtonClick();        // both "Добавить " and "Редактировать", by the sender's Tag
  void AddOrEdit(int tag);
  void deleteButtonClick();
  void showLoginsClick();
  void helpButtonClick();

protected:
  void showEvent(QShowEvent* event) override;

private:
  bool refuseUnlessAdmin();
  void addUser();
  void editUser();

  TConnection* m_connection;
  TSession& m_session;
  TDataSet* m_users;
  TDataSetModel* m_model;
};

