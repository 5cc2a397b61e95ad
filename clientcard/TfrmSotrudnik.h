#pragma once
#include "ClientCardHost.h"
#include <QWidget>

struct TSession;
class QToolButton;
class TConnection;
class TDataSet;
class TGrid;

// "Сотрудники": the business's own employees (Contacts rows with f_isOur
// set). Adding and editing go through the contact card; every change is an
// administrator's.
class TfrmSotrudnik : public QWidget, public TClientCardHostHolder {
  Q_OBJECT
public:
  TfrmSotrudnik(TConnection* connection, TSession& session, QWidget* parent = nullptr);

  // Opens or re-reads the list, keeping the current row.
  void Reopen();
  void addOurFaceBtnClick();
  void editOutFaceBtnClick();
  void deleteOurFaceBtnClick();
  // Enables the changing commands for an administrator only.
  void ApplyRights();

  TDataSet* ourFaceQuery;
  TGrid* grid;
  QToolButton *addOurFaceBtn, *editOutFaceBtn, *deleteOurFaceBtn, *RzToolButton4;

private:
  bool refuseUnlessAdmin();
  void openCard(int id);
  TConnection& db() const;
  TConnection* m_connection;
  TSession& m_session;
};
