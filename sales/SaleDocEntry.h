#pragma once
#include <QtGlobal>
class TfmSaleEditor;

// Document actions of a sale run from outside the sale editor (client card, documents register):
// each opens the sale's editor without showing it and runs the editor's own action on the document.
namespace SaleDocEntry {
// New document of the sale; true when one was saved.
bool CreateDocument(TfmSaleEditor* editor, qint64 saleId, qint64 clientId);
// Header of an existing document in the document dialog; true when saved.
bool EditDocument(TfmSaleEditor* editor, qint64 saleId, qint64 clientId, qint64 docId);
// Preview of an existing document in the report window.
void PreviewDocument(TfmSaleEditor* editor, qint64 saleId, qint64 clientId, qint64 docId);
}  // namespace SaleDocEntry
