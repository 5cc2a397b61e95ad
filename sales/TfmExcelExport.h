#pragma once
#include <QDialog>
#include <functional>

#include "ExcelImport.h"

class TSession;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTabWidget;
class QTableView;
class QWidget;
class TConnection;
class TfmGroupTreeForm;
class TImportGridModel;

// "Загрузка данных из MS Excel": new clients read through links of client
// fields to the workbook's columns (pages "Импорт из Excel" and the hidden
// "Клиенты"), and products read in a fixed column order ("Товары (услуги)").
// The caller sets TargetFolderId for clients, selects the page and shows the
// window modally.
class TfmExcelExport : public QDialog {
  Q_OBJECT
public:
  TfmExcelExport(TConnection* db, TSession& session, QWidget* parent = nullptr);
  ~TfmExcelExport() override;

  int TargetFolderId = 0;
  int ProductGroupId = 0;

  QTabWidget* pageControl;
  QWidget* clientTabSheet;
  QWidget* ImportTabSheet;
  QWidget* DocsTabSheet;
  // Page 0.
  QTableView* sg;
  QWidget* panelGruz;
  QPushButton* btnExecLoad;
  QPushButton* cxButton3;
  // Page 1.
  QPushButton* btnGetFile;
  QLabel* ExFile;
  QListWidget* paramsProg;
  QListWidget* paramsRelations;
  QListWidget* paramsUser;
  QPushButton* btnAssociate;
  QPushButton* btnCanc;
  QPushButton* btnLoad;
  QPushButton* ExcelLoad;  // "Загрузка(новая)", hidden by the layout
  // Page 2.
  QLineEdit* _group;
  QPushButton* _groupButton;  // "Выбрать группу": the group chooser
  QPushButton* cxButton1;
  QPushButton* cxButton4;
  QTableView* sg2;

  // The grids' contents.
  const ExcelImport::TGrid& ClientRows() const { return m_clients; }
  const ExcelImport::TGrid& ProductRows() const { return m_products; }

  // Shows the group chooser modally; tests replace it.
  std::function<int(TfmGroupTreeForm&)> ExecGroupChooser;

  void FormShow();
  void btnGetFileClick();
  void btnAssociateClick();
  void paramsRelationsClick();
  void btnCancClick();
  void btnLoadClick();
  void cxButton3Click();
  void cxButton1Click();
  void cxButton4Click();
  void _groupPropertiesButtonClick();
  void ExcelLoadClick();

  static inline const QString kFilter = QStringLiteral(
      "Файл Excel 2007 (*.xlsx);;Файл Excel 2007 (*.xlsm);;Файл Excel 2003 (*.xls)");

protected:
  void showEvent(QShowEvent* event) override;

private:
  // Runs an import with a progress window; true when every row was written.
  bool run(const std::function<ExcelImport::TResult(const ExcelImport::TProgress&)>& import, int rows);
  void finish(ExcelImport::TGrid& grid, TImportGridModel* model);
  ExcelImport::TResult m_lastResult;  // of the last run, for its closing question

  TConnection* m_db;
  TSession& m_session;
  ExcelImport::TGrid m_clients;
  ExcelImport::TGrid m_products;
  TImportGridModel* m_clientModel;
  TImportGridModel* m_productModel;
  TfmGroupTreeForm* m_groups = nullptr;
};
