#pragma once
#include <QStringList>
#include <QWidget>

struct TSession;
class QListWidget;
class QListWidgetItem;
class TclientEditorForm;
class TConnection;

// The "Доступ" tab of a client card: for every user whether he sees
// ("Просмотр") and whether he may edit ("Редактирование") the client; each
// click is written at once.
class TClientAccessTab : public QWidget {
  Q_OBJECT
public:
  TClientAccessTab(TclientEditorForm* card, TSession& session);
  static TClientAccessTab* Of(const TclientEditorForm* card);

  void LoadAccess();
  void LoadUserChecks();
  // The change events of the two check lists.
  void userListChange(int index, bool checked);
  void allowEditListChange(int index, bool checked);

  QListWidget *namesList, *userList, *allowEditList;
  QStringList userIdes;

private:
  void itemChanged(QListWidget* list, QListWidgetItem* item);
  void setCheck(QListWidget* list, int index, bool checked, bool enabled);
  // Writes one click of a user's row after the rights check; false (the lists
  // read again) when it was refused or failed.
  bool writeChange(int index, bool (*change)(TConnection&, qint64, int, bool), bool checked);
  TclientEditorForm* m_card;
  TSession& m_session;
  bool m_filling = false;
};
