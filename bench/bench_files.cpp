// The card's "Файлы" tab of a client with 500 files totalling 1 GB, and
// adding and then opening a 100,000,000-byte file, with the peak memory each
// of the two needs beyond what the program held before. The database and the
// file are made under /tmp and removed. Times of the tab are the best of five.
#include <QTabWidget>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>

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
  QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/bench_files-XXXXXX"));
  const QString dbPath = dir.filePath(QStringLiteral("files.ovdb"));
  std::printf("making a client with %d files, 1 GB in all...\n", kFiles);
  std::fflush(stdout);
  fill(dbPath);
  const QString big = dir.filePath(QStringLiteral("big.pdf"));
  writeBigFile(big);

  TConnection db(dbPath);
  db.Open();
  TSession s;
  s.LoggedIn = true;
  s.UserId = 1;
  s.UserLogin = QStringLiteral("admin");
  s.UserAccess = kRoleAdmin;
  TSession::Current() = s;
  QString openedPath;
  FileOpener::SetOpener([&openedPath](const QUrl& url) {
    openedPath = url.toLocalFile();
    return true;
  });

  TclientEditorForm card(&db);
  card.Tag = int(kClient);
  card.show();
  card.OpenClient(int(kClient));
  TClientFilesTab* tab = TClientFilesTab::Of(&card);
  double tabBest = 1e9;
  for (int r = 0; r < 5; ++r) {
    card.pageControl->setCurrentIndex(ClientCardTabs::kInfo);
    QElapsedTimer t;
    t.start();
    card.pageControl->setCurrentIndex(ClientCardTabs::kFiles);
    tabBest = std::min(tabBest, t.nsecsElapsed() / 1e9);
  }
  std::printf("the \"Файлы\" tab, %d rows:            %7.3f s  (goal < 0.2 s)\n", tab->cxGrid2->RowCount(),
              tabBest);

  double addSeconds = 0, addPeak = 0, openSeconds = 0, openPeak = 0;
  bool added = false;
  measure([&] { added = tab->AddFile(big, QStringLiteral("Большой файл")); }, addSeconds, addPeak);
  const double sizeMb = kBigFile / 1048576.0;
  std::printf("adding a 100,000,000-byte file:       %7.3f s  (goal < 3 s), peak +%.0f MB (goal < %.0f MB)%s\n",
              addSeconds, addPeak, 2 * sizeMb, added ? "" : "  FAILED");
  measure([&] { tab->fileOpenButtonClick(); }, openSeconds, openPeak);
  const bool same = QFileInfo(openedPath).size() == kBigFile;
  std::printf("opening it:                           %7.3f s  (goal < 3 s), peak +%.0f MB (goal < %.0f MB)%s\n",
              openSeconds, openPeak, 2 * sizeMb, same ? "" : "  FAILED");
  return added && same ? 0 : 1;
}
