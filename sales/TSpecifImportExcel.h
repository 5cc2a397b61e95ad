#pragma once
#include <QDialog>

#include "ExcelImport.h"

class TSession;
class TWindowHost;
class QComboBox;
class QProgressBar;
class QTableView;
class QToolButton;
class TConnection;
class TSpecifTableModel;

// "Импорт спецификации из MS Excel": adds one line per row of the first sheet
// of a workbook to the sale SaleId, the sheet's first row naming its columns.
// The caller sets SaleId, shows the dialog modally, then reopens the sale's
// lines and recomputes its totals.
class TSpecifImportExcel : public QDialog {
  Q_OBJECT
public:
  TSpecifImportExcel(TConnection* db, TSession& session, QWidget* parent = nullptr);
  ~TSpecifImportExcel() override;

  qint64 SaleId = 0;
  // The main window's services (wait window, help, lists); none: nothing happens.
  TWindowHost* Host = nullptr;
  QString SheetName;
  QString FileName;  // the workbook open now, "" when none

  QToolButton* btnOk;      // "Открыть файл"
  QToolButton* btnExit;    // "Импортировать данные"
  QToolButton* btnCancel;  // "Отмена"
  QToolButton* RzToolButton4;
  // The mapping rows: CODE, PRODUCT, PRICE, AMOUNT, SUMM, AMOUNTNAME.
  QComboBox* CODE;
  QComboBox* PRODUCT;
  QComboBox* PRICE;
  QComboBox* AMOUNT;
  QComboBox* SUMM;
  QComboBox* AMOUNTNAME;
  QTableView* DBGrid1;
  QProgressBar* cxProgressBar1;

  const ExcelImport::TTable& Table() const { return m_table; }
  ExcelImport::TSpecMap Map() const;

  void btnOkClick();
  void btnExitClick();
  void btnCancelClick();

protected:
  void done(int result) override;

private:
  void disconnectWorkbook();

  TConnection* m_db;
  TSession& m_session;
  ExcelImport::TTable m_table;
  TSpecifTableModel* m_model;
};

