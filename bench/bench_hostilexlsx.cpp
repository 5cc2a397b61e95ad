// The workbook reader on hostile workbooks, each read in a fresh process:
// a 500 MB comment in a sheet and in the shared strings, a 500 MB CDATA
// section in a cell and in the shared strings, 500 MB of text between
// elements in a cell and in the shared strings, a 50 MB cell and a 50 MB
// shared string (cut to 32767 characters), a 50 MB attribute and a 50 MB
// processing instruction (the file refused). Each file is a few hundred KB
// on disk. Goals: the reading process peaks under 200 MB resident
// (getrusage of the child) and ends within 10 s, with the expected result.
#include <sys/resource.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>

#include "BenchSupport.h"
#include "Errors.h"
#include "HostileXlsx.h"
#include "TXlsxReader.h"

namespace {

using Kind = HostileXlsx::Kind;

struct TCase {
  Kind kind;
  int megabytes;
  enum { Plain, Cut, Refused } expected;
};

const TCase kCases[] = {
    {Kind::CommentInSheet, 500, TCase::Plain},   {Kind::CommentInStrings, 500, TCase::Plain},
    {Kind::CDataInCell, 500, TCase::Cut},        {Kind::CDataInStrings, 500, TCase::Cut},
    {Kind::TextInCell, 500, TCase::Plain},       {Kind::TextInStrings, 500, TCase::Plain},
    {Kind::LongCell, 50, TCase::Cut},            {Kind::LongString, 50, TCase::Cut},
    {Kind::LongAttribute, 50, TCase::Refused},   {Kind::LongInstruction, 50, TCase::Refused},
};

// Reads the file as the imports do; whether the result is the expected one.
bool readAsExpected(const QString& path, int expected) {
  try {
    const TXlsxSheet sheet = TXlsxReader::ReadSheet(path, 0);
    const TXlsxCell* first = sheet.Cell(0, 0);
    const bool rest = sheet.Text(1, 0) == QStringLiteral("Вторая") && sheet.Text(1, 1) == QStringLiteral("42");
    if (expected == TCase::Plain) return rest && first && !first->Cut && first->Text == QStringLiteral("Первая");
    if (expected == TCase::Cut) return rest && first && first->Cut && first->Text.size() == kMaxXlsxCellText;
    return false;
  } catch (const TAppError&) {
    return expected == TCase::Refused;
  }
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (Bench::IsChild(argc, argv)) {
    const QStringList args = Bench::ChildArgs(argc, argv);
    const int index = args.value(1).toInt();
    const TCase& c = kCases[index];
    QElapsedTimer timer;
    timer.start();
    const bool ok = readAsExpected(args.value(0), c.expected);
    const double seconds = timer.nsecsElapsed() / 1e9;
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const QString what = QStringLiteral("%1 (%2 MB)").arg(HostileXlsx::Name(c.kind)).arg(c.megabytes);
    Bench::Emit(what + QStringLiteral(": the expected result (1: yes)"), ok ? 1 : 0, 1, QString(), false);
    Bench::Emit(what + QStringLiteral(": reading"), seconds, 10, QStringLiteral("s"));
    Bench::Emit(what + QStringLiteral(": peak resident"), usage.ru_maxrss / 1024.0, 200, QStringLiteral("MB"));
    return 0;
  }
  QTemporaryDir dir;
  QList<QStringList> argSets;
  for (int i = 0; i < int(std::size(kCases)); ++i) {
    const QString path = dir.filePath(QStringLiteral("hostile%1.xlsx").arg(i));
    std::printf("writing %s, %d MB unpacked...\n", qPrintable(HostileXlsx::Name(kCases[i].kind)), kCases[i].megabytes);
    std::fflush(stdout);
    if (!HostileXlsx::Write(path, kCases[i].kind, kCases[i].megabytes)) {
      std::printf("could not write %s\n", qPrintable(path));
      return 2;
    }
    std::printf("  %lld KB on disk\n", QFileInfo(path).size() / 1024);
    argSets << QStringList{path, QString::number(i)};
  }
  bool failed = false;
  const Bench::TFigures figures = Bench::RunChildren(argSets, Bench::Runs(3), &failed);
  return Bench::Report(figures, failed);
}
