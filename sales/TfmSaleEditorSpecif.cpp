// The sale editor's import of a goods list from Excel.
#include "ExcelImport.h"
#include "TSession.h"
#include "TSpecifImportExcel.h"
#include "TfmSaleEditor.h"

void TfmSaleEditor::btnLoadSpecifClick() {
  if (!RequireChange()) return;
  // A guest adds no lines; the button then does nothing.
  if (!ExcelImport::MayImportGoodsList(TSession::Current())) return;
  if (!SpecifImportExcel) SpecifImportExcel = new TSpecifImportExcel(m_db, this);
  SpecifImportExcel->Host = Host;
  SpecifImportExcel->SaleId = Tag;
  if (ExecSpecifDialog) ExecSpecifDialog(*SpecifImportExcel);
  else SpecifImportExcel->exec();
  OpenLines();
  RecalcSaleTotals();
}
