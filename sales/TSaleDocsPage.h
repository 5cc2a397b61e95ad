#pragma once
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
class TfmDocEditor;
class TfmPreReport;
class TfmSaleEditor;

// The documents of a sale on the sale editor's page "Документы и шаблоны":
// the list, creating a document through the document dialog and the data
// choice, editing its header, deleting it, its preview, the template manager
// and the hidden template menu. The document actions also serve the hidden
// editor (TfmSaleEditor::PrepareHidden) for the documents lists of other windows.
class TSaleDocsPage : public QObject {
public:
  TSaleDocsPage(TfmSaleEditor& editor, TConnection* db, TSession& session, QWidget* sheet);

  // Opens the sale's documents (docId: only that one) and rebuilds the template menu.
  void OpenDocs(qint64 docId = 0);
  void btnDocAddClick();
  void btnDocEdit_Click();
  void btnDocDelete_Click();
  void BtnPrintPreviewClick();
  void cxGridDBTableView1CellDblClick();
  void newTempBtnClick();
  void LoadTemplateMenu();
  void tempEditBtnMouseDown();
  void RzToolButton4MouseDown();
  void tempClick(int docFormIndex);
  void delClick(int docFormIndex);

  // Modal showing of the two dialogs and of the template manager; tests replace them.
  std::function<int(TfmDocEditor&)> ExecDocDialog;
  std::function<int(TfmPreReport&)> ExecPreReportDialog;
  std::function<void()> ShowTemplateManager;
  bool DocSaved = false;  // the last add or edit stored a document

  TDataSet* Documents() const { return docQuery; }
  // What a user who may not change the sale may not touch.
  QList<QWidget*> Commands() const;

private:
  TfmSaleEditor& m_editor;
  TConnection* m_db;
  TSession& m_session;
  TDataSet* docQuery = nullptr;
  TGrid* cxGridDBTableView1 = nullptr;
  QWidget* RzToolbar1 = nullptr;
  QToolButton* btnDocAdd = nullptr;
  QToolButton* BtnPrintPreview = nullptr;
  QToolButton* btnDocEdit = nullptr;
  QToolButton* btnDocDelete = nullptr;
  QToolButton* RzToolButton10 = nullptr;  // "Редактировать шаблоны документов"
  QToolButton* RzToolButton7 = nullptr;   // help
  QWidget* RzToolbar6 = nullptr;          // the template menu, hidden
  QToolButton* RzToolButton9 = nullptr;
  QToolButton* RzToolButton11 = nullptr;
  QMenu* tempEditMenu = nullptr;
  int TemplateMenuMode = 0;
  TfmDocEditor* DocEditor = nullptr;  // one document dialog, reused
  TfmPreReport* PreReport = nullptr;  // one data-choice dialog, reused
};
