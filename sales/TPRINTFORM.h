#pragma once
#include <QDialog>
#include <functional>

#include "PrintForms.h"
#include "TConnection.h"
#include "TReportEngine.h"

class TSession;
class QLabel;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class TReportPreviewWidget;

// "Печать": the print forms of one object in a tree ("Основные",
// "Пользовательские") beside the preview of the selected form with page
// thumbnails; print, export, derive, design, rename and delete.
class TPRINTFORM : public QDialog {
  Q_OBJECT
public:
  // printDb: data.print; db: the main database. programDir holds EXIST.fr3.
  TPRINTFORM(TConnection* printDb, TConnection* db, TSession& session, const QString& programDir, QWidget* parent = nullptr);

  int TypeId = 0;
  qint64 ObjectId = 0;
  qint64 ClientId = 0;

  void Prepare(int typeId, qint64 objectId);
  void LoadFormTree();
  void ShowPrintForm(int formId, int staticKey);

  // Tool bar commands.
  void newClientButtonClick();  // "Печать"
  void N1Click();               // "PDF"
  void M1Click();               // "MS Word"
  void M2Click();               // "MS Excel"
  void R1Click();               // "Картинка"
  void N2Click();               // "Создать на основании текущей"
  void N3Click();               // "Редактировать печатную форма"
  void G1Click();               // "Переименовать"
  void N4Click();               // "Удалить"
  void showFastEditClick();     // "Закрыть"
  void RzToolButton17Click();   // help

  QTreeWidget* cxDBTreeList1;
  TReportPreviewWidget* Preview;
  QLabel* LoadingPanel;
  QWidget* ToolBar;
  QToolButton *newClientButton, *exportButton, *actionsButton, *showFastEdit, *helpButton;
  TReportEngine Engine;
  QVector<TPrintFormNode> Tree;

  // The designer of a form on the working file (tests replace it).
  std::function<void(const QString& file, const QVector<TReportDataset>& sets)> ShowDesigner;
  std::function<void(const QString& topic)> ShowButtonHelp;
  // The form under the cursor (a tree row), or nullptr on a folder.
  const TPrintFormNode* CurrentNode() const;
  void SelectTreeId(int id);

protected:
  void closeEvent(QCloseEvent* event) override;

private:
  bool mayChange() const;
  QString existFile() const;
  void setBusy(bool busy);
  void showCurrent();
  TConnection* m_print;
  TConnection* m_db;
  TSession& m_session;
  TConnection m_readOnly;
  QString m_programDir;
};

