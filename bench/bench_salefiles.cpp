// The sale editor's "Файлы" page: attaching a 50,000,000-byte file to a sale
// and opening it again, each with the peak memory it needs beyond what the
// program held before. The database and the file are made under /tmp and
// removed. Each run is a fresh process.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QSpinBox>
#include <cstdio>
#include <functional>

#include "BenchSupport.h"
#include "DatabaseFactory.h"
#include "FileOpener.h"
#include "FileStore.h"
#include "SaleFiles.h"
#include "SaleStore.h"
#include "TConnection.h"
#include "TGrid.h"
#include "TSession.h"
#include "TfmSaleEditor.h"
#include "TSaleFilesPage.h"

namespace {

// A child process makes a database and a 50,000,000-byte file, opens the sale editor and runs two
// jobs through measure(). The first attaches the file with SaleFiles::AddFile and reloads the
// page's list; the second opens the first row of that list, so it depends on the first. The opener
// given to FileOpener only records the path, so no outside program starts, and the size of the
// file at that path decides success. Memory is read from /proc, which ties these figures to Linux.
constexpr qint64 kClient = 1000;
constexpr qint64 kFileSize = 50000000;

void writeFile(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly)) qFatal("cannot write %s", qPrintable(path));
  // Writing in pieces of 1 MiB keeps the test file from being held in memory whole.
  QByteArray chunk(1 << 20, Qt::Uninitialized);
  for (int i = 0; i < chunk.size(); ++i) chunk[i] = char(i * 31 + 7);
  // The last piece is shorter: 47 full chunks make 49,283,072 bytes and the 48th write adds the
  // remaining 716,928. After it left is negative, which ends the loop.
  for (qint64 left = kFileSize; left > 0; left -= chunk.size()) f.write(chunk.constData(), qMin<qint64>(left, chunk.size()));
}

// Kilobytes of a line of /proc/self/status.
qint64 statusKb(const char* key) {
  QFile f(QStringLiteral("/proc/self/status"));
  if (!f.open(QIODevice::ReadOnly)) return -1;
  // The key is given with its colon: from "VmRSS:   1234 kB" the rest is trimmed, split at the
  // space and read as 1234. An unreadable file or an absent key gives -1.
  for (const QByteArray& line : f.readAll().split('\n'))
    if (line.startsWith(key)) return line.mid(qstrlen(key)).trimmed().split(' ').value(0).toLongLong();
  return -1;
}

// Runs the job; gives its time in seconds and its peak memory in MB over the
// memory held when it began.
void measure(const std::function<void()>& job, double& seconds, double& peakMb) {
  QFile reset(QStringLiteral("/proc/self/clear_refs"));
  if (reset.open(QIODevice::WriteOnly)) reset.write("5");  // restarts the high-water mark
  // QFile buffers the write, so closing is what surely sends it to the kernel. It has to happen
  // before the starting memory is read and the job runs.
  reset.close();
  const qint64 before = statusKb("VmRSS:");
  QElapsedTimer t;
  t.start();
  job();
  seconds = t.nsecsElapsed() / 1e9;
  // The peak after the job less the resident memory before it, in KB: a difference of 102,400
  // gives 100 MB.
  peakMb = (statusKb("VmHWM:") - before) / 1024.0;
}

}  // namespace

int main(int argc, char** argv) {
  // A platform already set in the environment is kept; the default has to be set before
  // QApplication is made.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  if (!Bench::IsChild(argc, argv)) return Bench::RunAndReport({}, Bench::Runs(3));
  QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/bench_salefiles-XXXXXX"));
  const QString dbPath = dir.filePath(QStringLiteral("sale.ovdb"));
  DatabaseFactory::CreateDatabase(dbPath, QStringLiteral("admin"));
  const QString path = dir.filePath(QStringLiteral("scan.pdf"));
  writeFile(path);

  TConnection db(dbPath);
  db.Open();
  TSession s;
  s.LoggedIn = true;
  s.UserId = 1;
  s.UserLogin = QStringLiteral("admin");
  s.UserAccess = kRoleAdmin;
  // The editor works with the shared session while CreateSale and AddFile are given s, so both
  // must hold the same login.
  Bench::Session() = s;
  db.Exec(QStringLiteral("INSERT INTO Clients (f_InternalId, f_Name) VALUES (@0, 'ООО «Архив»')"), {kClient});
  const qint64 sale = SaleStore::CreateSale(db, s, kClient, QString()).SaleId;
  QString openedPath;
  // Captures openedPath by reference. If the opener is never called the path stays empty, its size
  // is 0 and the check below fails.
  FileOpener::SetOpener([&openedPath](const QUrl& url) {
    openedPath = url.toLocalFile();
    return true;
  });

  TfmSaleEditor editor(&db, Bench::Session());
  editor.Tag = int(sale);
  editor.ClientId = kClient;
  editor.show();

  double addSeconds = 0, addPeak = 0, openSeconds = 0, openPeak = 0;
  bool added = false;
  measure(
      [&] {
        added = SaleFiles::AddFile(db, *OpenFileStore(db), s, {kClient, sale, editor.SaleNumberText()}, path,
                                   QStringLiteral("Скан договора")) == SaleFiles::TResult::Done;
        // Reloads the page's list, so that the new file has a row to open later; this is part of
        // the attaching time.
        editor.Files().OpenFiles();
      },
      addSeconds, addPeak);
  // About 47.7 MB, so the memory limit of three times the size is about 143 MB.
  const double sizeMb = kFileSize / 1048576.0;
  if (!added) std::printf("attaching the 50,000,000-byte file FAILED\n");
  // A failed job reports 1e9 seconds, far over the limit of 1, so that a quick failure cannot pass
  // for a good time.
  Bench::Emit(QStringLiteral("attaching a 50,000,000-byte file"), added ? addSeconds : 1e9, 1, QStringLiteral("s"));
  Bench::Emit(QStringLiteral("attaching it, peak memory beyond the start"), addPeak, 3 * sizeMb, QStringLiteral("MB"));
  // The database is new and one file was attached, so row 0 is that file. It is selected before
  // the measurement begins.
  editor.findChild<TGrid*>(QStringLiteral("cxGridDBTableView3"))->SetCurrentRow(0);
  measure([&] { editor.Files().btnFileExec_Click(); }, openSeconds, openPeak);
  const bool same = QFileInfo(openedPath).size() == kFileSize;
  if (!same) std::printf("opening the 50,000,000-byte file again FAILED\n");
  Bench::Emit(QStringLiteral("opening it again"), same ? openSeconds : 1e9, 1, QStringLiteral("s"));
  Bench::Emit(QStringLiteral("opening it again, peak memory beyond the start"), openPeak, 3 * sizeMb, QStringLiteral("MB"));
  return added && same ? 0 : 1;
}
