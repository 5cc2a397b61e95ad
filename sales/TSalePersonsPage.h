#pragma once
#include <QPointer>
#include <QList>
#include <QObject>
#include <functional>

class QMenu;
class QToolButton;
class QWidget;
class TConnection;
class TSession;
class TDataSet;
class TGrid;
class TcontactEditorForm;
class TfmSaleEditor;

// The persons working on a sale on the sale editor's page "Исполнители": the
// client's side and ours, each with its list and commands.
class TSalePersonsPage : public QObject {
public:
  TSalePersonsPage(TfmSaleEditor& editor, TConnection* db, TSession& session, QWidget* sheet);

  void OpenPersons();
  // The menu of contacts to add: the client's (clientId) or ours (0); no
  // client empties the client's menu.
  void BuildPersonMenus(qint64 clientId);
  void ClearClientMenu();
  void AddFace_Click(qint64 contactId);
  void AddOurFace_Click(qint64 contactId);
  void deleteUserBtnClick();
  void RzToolButton3Click();
  void BtnViewClick();
  void BtnView1Click();

  // Modal showing of the contact card; tests replace it.
  std::function<int(TcontactEditorForm&)> ExecContactCard;
  // What a user who may not change the sale may not touch.
  QList<QWidget*> Commands() const;

private:
  void deletePerson(TGrid* grid, TDataSet* query);
  void viewPerson(TGrid* grid, TDataSet* query, bool ourSide);

  TfmSaleEditor& m_editor;
  TConnection* m_db;
  TSession& m_session;
  TDataSet* facesQuery = nullptr;
  TDataSet* ourFaceQuery = nullptr;
  TGrid* cxGridDBTableView4 = nullptr;  // the client's side
  TGrid* cxGridDBTableView5 = nullptr;  // ours
  QWidget* facesPanel = nullptr;
  QWidget* RzToolbar5 = nullptr;
  QToolButton* RzToolButton1 = nullptr;  // "Добавить", client side
  QToolButton* deleteUserBtn = nullptr;
  QToolButton* BtnView = nullptr;
  QToolButton* RzToolButton2 = nullptr;  // "Добавить", our side
  QToolButton* RzToolButton3 = nullptr;
  QToolButton* BtnView1 = nullptr;
  // A guest's rights take the client side's menu away: it may be gone.
  QPointer<QMenu> facesMenu;
  QPointer<QMenu> ourFacesMenu;
};
