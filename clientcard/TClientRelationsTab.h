#pragma once
#include <QWidget>
#include <functional>

#include "ClientRelations.h"

struct TSession;
class QCheckBox;
class TToolBar;
class QToolButton;
class TclientEditorForm;
class TConnection;
class TDataSet;
class TGrid;
class TPropertyGrid;
class TPropertyRow;

// The "Отношения" tab of a client card: the client's calls, meetings and
// letters in a list, the editor of the current one above it, its save with
// the reminder of a planned relation, and the delete.
class TClientRelationsTab : public QWidget {
  Q_OBJECT
public:
  TClientRelationsTab(TclientEditorForm* card, TSession& session);
  ~TClientRelationsTab() override;

  static TClientRelationsTab* Of(const TclientEditorForm* card);

  void LoadRelations();
  void ShowRelationRow();
  // target 0: a new relation; 1: into the current one. drawLink: a new link number.
  bool AddRelation(int target, bool drawLink);
  void ShowRelationTools(const QString& kind);
  // "Добавить " (tag 1) and "Сохранить изменения" (tag 2).
  void relAddButtonClick(int tag);
  void relDeleteButtonClick();
  void btnLoadRel_Click();
  ClientRelations::TRelation Rows() const;
  // The files of the current relation, in the level "Файлы" under the list
  // (shown only when the relation has files).
  void ShowRelationFiles();
  void relInsertFileClick();
  void relFileOpenClick();
  void relFileDeleteClick();

  // Opens the sale of the current relation ("Открыть продажу").
  std::function<void(qint64 sale)> OpenSale;

  TToolBar* RzToolbar1;
  QToolButton *relAddButton, *relEditButton, *btnLoadRel, *BtnEdit, *relDeleteButton;
  QToolButton *relInsertFile, *relFileOpen, *relFileDelete;
  QCheckBox* relPlanCheck;
  TPropertyGrid* relVerticalGrid;
  TPropertyRow *relInfoCategory, *relNumberRelationRow, *relTypeRow, *relMethodRow, *relDateRow,
      *relContactNameRow, *relNoteRow, *relContactCategory, *relWorkPhone, *relEmail, *relMobilePhone;
  TGrid* relGrid;
  TDataSet* relQuery;
  QWidget* relFilesLevel;
  TGrid* relFilesGrid;
  TDataSet* RelFilesQuery;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void rowClicked();
  void arrangeColumns();
  qint64 currentId() const;
  bool hasFileRows() const;
  QString layoutFile() const;
  TConnection& db() const;

  TclientEditorForm* m_card;
  TSession& m_session;
  bool m_loading = false;
  bool m_shown = false;
};
