/*
 * Answers false at once, so a caller sees no sale deleted.
 */
#include "SaleDeletion.h"

namespace SaleDeletion {
bool AskAndDelete(QWidget*, qint64) { return false; }
}  // namespace SaleDeletion
