#pragma once
#include <QList>
#include <QObject>

class QCheckBox;
class QToolButton;
class QWidget;
class TConnection;
class TSession;
class TDataSet;
class TGrid;
class TPropertyGrid;
class TPropertyRow;
class TfmSaleEditor;
namespace ClientRelations { struct TRelation; }

// Relations of a sale on the sale editor's page "Отношения": the editor rows
// of a relation above the list of the sale's relations.
class TSaleRelationsPage : public QObject {
public:
  TSaleRelationsPage(TfmSaleEditor& editor, TConnection* db, TSession& session, QWidget* sheet);

  void OpenRelations();  // empties the editor rows and reads the list
  void ClearRelationRows();
  void cxGridDBTableView6CellClick();
  void relAddButtonClick();
  void relEditButtonClick();
  void relDeleteButtonClick();
  void SaveRelation(bool change);

  TDataSet* Relations() const { return relQuery; }
  // What a user who may not change the sale may not touch.
  QList<QWidget*> Fields() const;
  QList<QWidget*> Commands() const;

private:
  ClientRelations::TRelation relationRows() const;

  TfmSaleEditor& m_editor;
  TConnection* m_db;
  TSession& m_session;
  TPropertyGrid* relVerticalGrid = nullptr;
  TPropertyRow* relNumberRelationRow = nullptr;
  TPropertyRow* relTypeRow = nullptr;
  TPropertyRow* relMethodRow = nullptr;
  TPropertyRow* relDateRow = nullptr;
  TPropertyRow* relContactNameRow = nullptr;
  TPropertyRow* relNoteRow = nullptr;
  TPropertyRow* relWorkPhone = nullptr;
  TPropertyRow* relEmail = nullptr;
  TPropertyRow* relMobilePhone = nullptr;
  QWidget* RzToolbar7 = nullptr;
  QToolButton* relAddButton = nullptr;     // "Добавить "
  QToolButton* relEditButton = nullptr;    // "Сохранить изменения"
  QToolButton* relDeleteButton = nullptr;  // "Удалить отношение"
  QCheckBox* relPlanCheck = nullptr;
  TDataSet* relQuery = nullptr;
  TGrid* relGrid = nullptr;
};
