// Placeholder until the reports tab's table lands; replaced at merge.
#include "TMainForm.h"

void TMainForm::ShowReportTable(const QString&, const QHash<QString, QString>&) {}
