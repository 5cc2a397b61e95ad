/*
 * Defines the card export as an empty call that writes nothing.
 */
#include "ClientCardExcel.h"

namespace ClientCardExcel {
void Export(QWidget*, qint64) {}
}  // namespace ClientCardExcel
