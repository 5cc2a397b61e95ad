#include "SaleDocEntry.h"

#include "TDataSet.h"
#include "TfmSaleEditor.h"

// Each action loads the sale into the one sale editor without showing it and
// runs the page's own handler, so the rules and messages are the page's.
namespace SaleDocEntry {

bool CreateDocument(TfmSaleEditor* fmSaleEditor, qint64 saleId, qint64 clientId) {
  if (!fmSaleEditor || fmSaleEditor->isVisible() || !fmSaleEditor->PrepareHidden(saleId, clientId)) return false;
  fmSaleEditor->btnDocAddClick();
  return fmSaleEditor->DocSaved;
}

bool EditDocument(TfmSaleEditor* fmSaleEditor, qint64 saleId, qint64 clientId, qint64 docId) {
  if (!fmSaleEditor || fmSaleEditor->isVisible() || !fmSaleEditor->PrepareHidden(saleId, clientId)) return false;
  fmSaleEditor->OpenDocs(docId);
  if (fmSaleEditor->docQuery->IsEmpty()) return false;
  fmSaleEditor->btnDocEdit_Click();
  return fmSaleEditor->DocSaved;
}

void PreviewDocument(TfmSaleEditor* fmSaleEditor, qint64 saleId, qint64 clientId, qint64 docId) {
  if (!fmSaleEditor || fmSaleEditor->isVisible()) return;
  // The preview needs only the sale, the client and the document's row.
  fmSaleEditor->Tag = int(saleId);
  fmSaleEditor->ClientId = clientId;
  fmSaleEditor->OpenDocs(docId);
  fmSaleEditor->BtnPrintPreviewClick();
}

}  // namespace SaleDocEntry
