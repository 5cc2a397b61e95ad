#pragma once
#include <QList>
#include <QObject>
#include <functional>

class QMenu;
class QPlainTextEdit;
class QToolButton;
class QWidget;
class TConnection;
class TSession;
class TOtherParamForm;
class TPropertyGrid;
class TPropertyRow;
class TfmSaleEditor;
namespace OtherParams { struct TParamRow; }

// Extra parameters of a sale on the sale editor's page "Доп. параметры": one
// editor row per parameter the users defined for sales, their save, and the
// commands that add, delete and rename parameters.
class TSaleParamsPage : public QObject {
public:
  TSaleParamsPage(TfmSaleEditor& editor, TConnection* db, TSession& session, QWidget* sheet);

  void LoadSaleParams();
  TPropertyRow* BuildParamRow(const OtherParams::TParamRow& param);
  // Stores the values; false when a typed list value was refused (the rights
  // message shown, the typed text kept in its row). Throws TAppError.
  bool SaveSaleParams();
  void saveInfoButtonClick();
  void btnAddOtherTypeClick();
  void OthermenuPopup();
  void otherEditMenuPopup();
  void btnDeleteOtherTypeClick(int typeId);
  void editOtherBtnClick(int typeId);

  bool ParamsChanged = false;
  // Modal showing of the parameter dialog (true on OK); tests replace it.
  std::function<bool(TOtherParamForm&)> ExecParamDialog;
  // What a user who may not change the sale may not touch.
  QList<QWidget*> Fields() const;
  QList<QWidget*> Commands() const;

private:
  bool askSaveParams();
  bool mayManageParams();
  void BuildTypeMenu(QMenu* menu, bool deleting);

  TfmSaleEditor& m_editor;
  TConnection* m_db;
  TSession& m_session;
  QWidget* infoToolbar = nullptr;
  QToolButton* saveInfoButton = nullptr;
  QToolButton* resetInfoButton = nullptr;  // hidden
  QToolButton* btnAddOtherType = nullptr;
  QToolButton* btnDeleteOtherType = nullptr;
  QToolButton* editOtherBtn = nullptr;
  QMenu* Othermenu = nullptr;
  QMenu* otherEditMenu = nullptr;
  TPropertyGrid* infoGrid = nullptr;
  TPropertyRow* otherCategory = nullptr;
  QPlainTextEdit* cxMemo1 = nullptr;
};
