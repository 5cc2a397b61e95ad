// The card's "Файлы" tab of a client with 500 files totalling 1 GB, and
// adding and then opening a 100,000,000-byte file, with the peak memory each
// of the two needs beyond what the program held before. The database and the
// file are made under /tmp and removed. Each figure is the first of its kind in
// a fresh process; a run removes the file it added.
#include <QTabWidget>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>

#include "BenchSupport.h"
#include "ClientCardTabs.h"
#include "DatabaseFactory.h"
#include "FileOpener.h"
#include "TClientFilesTab.h"
#include "TConnection.h"
#include "TGrid.h"
#include "TSession.h"
#include "TclientEditorForm.h"

namespace {

constexpr qint64 kClient = 1000;
constexpr int kFiles = 500;
constexpr qint64 kFileSize = 2000000;  // 500 of them: 1 GB
constexpr qint64 kBigFile = 100000000;

void fill(const QString& path) {
  DatabaseFactory::CreateDatabase(path, QStringLiteral("admin"));
  TConnection c(path);
  c.Open();
  TTransaction t(c);
  c.Exec(QStringLiteral("INSERT INTO Clients (f_InternalId, f_Name) VALUES (@0, 'ООО «Архив»')"), {kClient});
  for (int i = 0; i < kFiles; ++i)
    c.Exec(QStringLiteral("INSERT INTO Files (f_Client, f_Note, f_FileName, f_isLink, f_blob) VALUES "
                          "(@0, @1, 'pdf', 0, zeroblob(@2))"),
           {kClient, QStringLiteral("Документ %1").arg(i), kFileSize});
  t.Commit();
}

void writeBigFile(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly)) qFatal("cannot write %s", qPrintable(path));
  QByteArray chunk(1 << 20, Qt::Uninitialized);
  for (int i = 0; i < chunk.size(); ++i) chunk[i] = char(i * 31 + 7);
  for (qint64 left = kBigFile; left > 0; left -= chunk.size())
    f.write(chunk.constData(), qMin<qint64>(left, chunk.size()));
}

// Kilobytes of a line of /proc/self/status.
qint64 statusKb(const char* key) {
  QFile f(QStringLiteral("/proc/self/status"));
  if (!f.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : f.readAll().split('\n'))
    if (line.startsWith(key)) return line.mid(qstrlen(key)).trimmed().split(' ').value(0).toLongLong();
  return -1;
}

// Runs the job; gives its time in seconds and its peak memory in MB over the
// memory held when it began.
void measure(const std::function<void()>& job, double& seconds, double& peakMb) {
  QFile reset(QStringLiteral("/proc/self/clear_refs"));
  if (reset.open(QIODevice::WriteOnly)) reset.write("5");  // restarts the high-water mark
  reset.close();
  const qint64 before = statusKb("VmRSS:");
  QElapsedTimer t;
  t.start();
  job();
  seconds = t.nsecsElapsed() / 1e9;
  peakMb = (statusKb("VmHWM:") - before) / 1024.0;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QTemporaryDir tempDir(QDir::tempPath() + QStringLiteral("/bench_files-XXXXXX"));
  const bool child = Bench::IsChild(argc, argv);
  const QDir dir(child ? Bench::ChildArgs(argc, argv).value(0) : tempDir.path());
  const QString dbPath = dir.filePath(QStringLiteral("files.ovdb"));
  const QString big = dir.filePath(QStringLiteral("big.pdf"));
  if (!child) {
    std::printf("making a client with %d files, 1 GB in all...\n", kFiles);
    std::fflush(stdout);
    fill(dbPath);
    writeBigFile(big);
    return Bench::RunAndReport({dir.path()}, Bench::Runs(3));
  }

  TConnection db(dbPath);
  db.Open();
  TSession s;
  s.LoggedIn = true;
  s.UserId = 1;
  s.UserLogin = QStringLiteral("admin");
  s.UserAccess = kRoleAdmin;
  Bench::Session() = s;
  QString openedPath;
  FileOpener::SetOpener([&openedPath](const QUrl& url) {
    openedPath = url.toLocalFile();
    return true;
  });

  TclientEditorForm card(&db, Bench::Session());
  card.Tag = int(kClient);
  card.show();
  card.OpenClient(int(kClient));
  TClientFilesTab* tab = TClientFilesTab::Of(&card);
  card.pageControl->setCurrentIndex(ClientCardTabs::kInfo);
  const double tabFirst = Bench::TimeMs([&] { card.pageControl->setCurrentIndex(ClientCardTabs::kFiles); }) / 1000.0;
  Bench::Emit(QStringLiteral("the \"Файлы\" tab, %1 rows").arg(tab->cxGrid2->RowCount()), tabFirst, 0.2,
              QStringLiteral("s"));
  const qint64 lastFile = db.Scalar(QStringLiteral("SELECT IFNULL(MAX(f_Id), 0) FROM Files")).toLongLong();

  double addSeconds = 0, addPeak = 0, openSeconds = 0, openPeak = 0;
  bool added = false;
  measure([&] { added = tab->AddFile(big, QStringLiteral("Большой файл")); }, addSeconds, addPeak);
  const double sizeMb = kBigFile / 1048576.0;
  if (!added) std::printf("adding the 100,000,000-byte file FAILED\n");
  Bench::Emit(QStringLiteral("adding a 100,000,000-byte file"), added ? addSeconds : 1e9, 3, QStringLiteral("s"));
  Bench::Emit(QStringLiteral("adding it, peak memory beyond the start"), addPeak, 2 * sizeMb, QStringLiteral("MB"));
  measure([&] { tab->fileOpenButtonClick(); }, openSeconds, openPeak);
  const bool same = QFileInfo(openedPath).size() == kBigFile;
  if (!same) std::printf("opening the 100,000,000-byte file FAILED\n");
  Bench::Emit(QStringLiteral("opening it"), same ? openSeconds : 1e9, 3, QStringLiteral("s"));
  Bench::Emit(QStringLiteral("opening it, peak memory beyond the start"), openPeak, 2 * sizeMb, QStringLiteral("MB"));
  // The next run finds the client as this one did.
  db.Exec(QStringLiteral("DELETE FROM Files WHERE f_Id > @0"), {lastFile});
  return added && same ? 0 : 1;
}
