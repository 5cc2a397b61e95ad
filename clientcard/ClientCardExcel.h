#pragma once
#include <QtGlobal>
class QWidget;

namespace ClientCardExcel {
// "Карточка клиента (Excel)": writes the client's card and its sales to a workbook, asks before
// replacing a file and offers to open it.
void Export(QWidget* parent, qint64 clientId);
}  // namespace ClientCardExcel
