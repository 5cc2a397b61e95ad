/*
 * Does nothing: creating and editing answer false, and previewing simply returns.
 */
#include "SaleDocEntry.h"

namespace SaleDocEntry {
bool CreateDocument(QWidget*, qint64, qint64) { return false; }
bool EditDocument(QWidget*, qint64, qint64, qint64) { return false; }
void PreviewDocument(QWidget*, qint64, qint64, qint64) {}
}  // namespace SaleDocEntry
