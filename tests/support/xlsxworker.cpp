// Test helper: reads the first sheet of a workbook as the imports do, prints
// each cell as "row,column=text" (a cut one as "row,column cut=length:first
// character") and then the process's peak resident size
// as "peak=<KB>" (VmHWM), so a test measures the reader alone.
#include <QCoreApplication>
#include <QFile>
#include <cstdio>

#include "Errors.h"
#include "TXlsxReader.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc < 2) return 2;
  try {
    const TXlsxSheet sheet = TXlsxReader::ReadSheet(QString::fromLocal8Bit(argv[1]), 0);
    for (const TXlsxRow& row : sheet.Rows)
      for (const auto& [column, cell] : row.Cells) {
        if (cell.Cut)  // its length and its first character
          std::printf("%d,%d cut=%d:%s\n", row.Row, column, int(cell.Text.size()), cell.Text.left(1).toUtf8().constData());
        else
          std::printf("%d,%d=%s\n", row.Row, column, cell.Text.toUtf8().constData());
      }
  } catch (const TAppError& e) {
    std::printf("error=%s\n", e.Text().toUtf8().constData());
  }
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return 3;
  for (const QByteArray& line : status.readAll().split('\n'))
    if (line.startsWith("VmHWM:")) std::printf("peak=%s\n", line.mid(6).trimmed().split(' ').first().constData());
  return 0;
}
