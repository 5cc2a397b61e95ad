#pragma once
#include <QList>
#include <QObject>
#include <QStringList>
#include <functional>

class QToolButton;
class QWidget;
class TConnection;
class TSession;
class TDataSet;
class TGrid;
class TfmSaleEditor;

// Files and links of a sale on the sale editor's page "Файлы"; files dropped
// anywhere on the editor come here too.
class TSaleFilesPage : public QObject {
public:
  TSaleFilesPage(TfmSaleEditor& editor, TConnection* db, TSession& session, QWidget* sheet);

  void OpenFiles();
  void btnFileAdd_Click();
  void RzToolButton21Click();
  // Asks and stores dropped files; the list of names is not kept.
  void AddDroppedFile(const QStringList& paths);
  void btnFileExec_Click();
  void btnFileSaveClick();
  void btnFileDelete_Click();

  // The link dialog: the link text, empty when cancelled; tests replace it.
  std::function<QString()> AskLink;
  TDataSet* Files() const { return fileQuery; }
  // What a user who may not change the sale may not touch.
  QList<QWidget*> Commands() const;

private:
  bool fileRow();

  TfmSaleEditor& m_editor;
  TConnection* m_db;
  TSession& m_session;
  TDataSet* fileQuery = nullptr;
  TGrid* cxGridDBTableView3 = nullptr;
  QWidget* RzToolbar4 = nullptr;
  QToolButton* btnFileAdd = nullptr;
  QToolButton* RzToolButton21 = nullptr;  // "Добавить ссылку"
  QToolButton* btnFileExec = nullptr;
  QToolButton* btnFileSave = nullptr;
  QToolButton* btnFileDelete = nullptr;
};
