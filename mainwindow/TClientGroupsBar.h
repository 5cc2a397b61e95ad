#pragma once
#include <QToolButton>
#include <QWidget>
#include <functional>

#include "ClientFolders.h"

struct TSession;
class QAction;
class QMenu;
class QMimeData;
class TConnection;
class TMainForm;
class TclientListForm;

// A group's button: rows of the client list dropped on it join the group.
class TGroupButton : public QToolButton {
  Q_OBJECT
public:
  explicit TGroupButton(QWidget* parent = nullptr) : QToolButton(parent) { setAcceptDrops(true); }
  int Tag = 0;  // Samples.f_id
  QString GroupName;
  std::function<bool(TGroupButton*, const QMimeData*)> CanDrop;
  std::function<void(TGroupButton*, const QList<qint64>&)> Drop;

protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
};

// The groups bar (sampleBar) above the client list: quick-access groups of
// clients, one button each, in the order of the table.
class TClientGroupsBar : public QWidget {
  Q_OBJECT
public:
  TClientGroupsBar(TMainForm* main, TSession& session, TclientListForm* list, QWidget* parent = nullptr);
  void SetConnection(TConnection* connection) { m_db = connection; }

  int Tag = 0;  // the current group, 0 = none ("Все")
  QToolButton* addSampleBtn;
  QToolButton* removeFromGroupBtn;
  QToolButton* RzToolButton26;  // help, hint "FastPanel"
  QMenu* sampleMenu;
  QAction *clearSampleItem, *N4, *deleteSampleItem, *GetEMailsItem;

  // The search bar's key word is emptied when a group is shown.
  std::function<void()> ClearSearchText;
  // The folder tree loses its selection when a group is shown.
  std::function<void()> ClearTreeSelection;
  // "Список E-Mail'ов" of a group.
  std::function<void(int group)> GetGroupEMails;

  void LoadClientGroups();
  TGroupButton* AddGroupButton(const QString& name, int id);
  QList<TGroupButton*> GroupButtons() const;
  TGroupButton* GroupButton(int id) const;

  // Handlers.
  void addSampleBtnClick();
  void sampleClick(int group);
  bool sample_DragOver(TGroupButton* button, const QMimeData* mime) const;
  void sample_DragDrop(TGroupButton* button, const QList<qint64>& clients);
  void sample_ContextPopup(TGroupButton* button);
  void clearSampleItemClick();
  void N4Click();
  void deleteSampleItemClick();
  void removeFromGroupBtn_Click();

private:
  bool refuseGuest() const;
  TMainForm* m_main;
  TSession& m_session;
  TclientListForm* m_list;
  TConnection* m_db = nullptr;
  QLayout* m_flow;
};
