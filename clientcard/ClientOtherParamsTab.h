#pragma once
#include <QObject>
#include <QPointer>
#include <functional>

#include "OtherParams.h"

struct TSession;
class QMenu;
class QToolButton;
class TOtherParamForm;
class TPropertyRow;
class TclientEditorForm;

// The extra parameters of a client on the card's "Основные" tab: one row per
// parameter type under "Дополнительные параметры", saved with the main
// information, and the three commands that add, delete and edit types.
class TClientOtherParams : public QObject {
  Q_OBJECT
public:
  TClientOtherParams(TclientEditorForm* card, TSession& session);

  // Shows the dialog modally; true on OK. Tests replace it.
  std::function<bool(TOtherParamForm&)> RunDialog;

  void LoadOtherParams();
  TPropertyRow* AddParamRow(const OtherParams::TParamRow& param);
  void SaveOtherParams();
  // The values the rows hold, as they would be stored.
  QVector<OtherParams::TParamValue> Values() const;

  QToolButton* btnAddOtherType;
  QToolButton* btnDeleteOtherType;
  QToolButton* editOtherBtn;
  QMenu* Othermenu;
  QMenu* otherEditMenu;

public slots:
  void btnAddOtherTypeClick();
  void OthermenuPopup();
  void otherEditMenuPopup();
  void btnDeleteOtherTypeClick(int typeId);
  void editOtherBtnClick(int typeId);

private:
  // The question about unsaved rows; false when the user cancelled.
  bool askSaveRows();
  bool mayManage();
  void BuildParamTypeMenu(QMenu* menu, const QString& emptyText, void (TClientOtherParams::*action)(int));
  TOtherParamForm& dialog();
  QPointer<TOtherParamForm> m_paramForm;  // made on first use
  void typesChanged();

  TclientEditorForm* m_card;
  TSession& m_session;
};
