#include "SaleDocEntry.h"

#include "TDataSet.h"
#include "TSaleDocsPage.h"
#include "TfmSaleEditor.h"

// Each action loads the sale into the one sale editor without showing it and
// runs the page's own handler, so the rules and messages are the page's.
namespace SaleDocEntry {

bool CreateDocument(TfmSaleEditor* fmSaleEditor, qint64 saleId, qint64 clientId) {
  if (!fmSaleEditor || fmSaleEditor->isVisible() || !fmSaleEditor->PrepareHidden(saleId, clientId)) return false;
  fmSaleEditor->Docs().btnDocAddClick();
  return fmSaleEditor->Docs().DocSaved;
}

bool EditDocument(TfmSaleEditor* fmSaleEditor, qint64 saleId, qint64 clientId, qint64 docId) {
  if (!fmSaleEditor || fmSaleEditor->isVisible() || !fmSaleEditor->PrepareHidden(saleId, clientId)) return false;
  fmSaleEditor->Docs().OpenDocs(docId);
  if (fmSaleEditor->Docs().Documents()->IsEmpty()) return false;
  fmSaleEditor->Docs().btnDocEdit_Click();
  return fmSaleEditor->Docs().DocSaved;
}

void PreviewDocument(TfmSaleEditor* fmSaleEditor, qint64 saleId, qint64 clientId, qint64 docId) {
  if (!fmSaleEditor || fmSaleEditor->isVisible()) return;
  // The preview needs only the sale, the client and the document's row.
  fmSaleEditor->Tag = int(saleId);
  fmSaleEditor->ClientId = clientId;
  fmSaleEditor->Docs().OpenDocs(docId);
  fmSaleEditor->Docs().BtnPrintPreviewClick();
}

}  // namespace SaleDocEntry
