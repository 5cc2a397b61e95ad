// The Firebird file store against a local server of its own: storing and
// reading back 200 files of 1 MB, and one of 100 MB each way with the peak
// memory it needs beyond what the program held before. Files go in as the
// card adds them (row in the database, content on the server) and come out as
// "Сохранить на диск " writes them. Everything is made under /tmp and removed.
// bench_fbstore async: the same with the store's forced writes off.
// Each run is a fresh process with a server of its own.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>

#include "BenchSupport.h"
#include "DatabaseFactory.h"
#include "FileStore.h"
#include "FirebirdServer.h"
#include "FirebirdStore.h"
#include "TConnection.h"

namespace {

constexpr int kSmallFiles = 200;
constexpr qint64 kSmall = 1 << 20;
constexpr qint64 kBig = 100 << 20;

void writeFile(const QString& path, qint64 size, int seed) {
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly)) qFatal("cannot write %s", qPrintable(path));
  QByteArray chunk(1 << 20, Qt::Uninitialized);
  for (int i = 0; i < chunk.size(); ++i) chunk[i] = char(i * 31 + seed);
  for (qint64 left = size; left > 0; left -= chunk.size()) f.write(chunk.constData(), qMin<qint64>(left, chunk.size()));
}

qint64 statusKb(const char* key) {
  QFile f(QStringLiteral("/proc/self/status"));
  if (!f.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : f.readAll().split('\n'))
    if (line.startsWith(key)) return line.mid(qstrlen(key)).trimmed().split(' ').value(0).toLongLong();
  return -1;
}

// Seconds of the job and its peak memory in MB over what was held before.
void measure(const std::function<void()>& job, double& seconds, double& peakMb) {
  QFile reset(QStringLiteral("/proc/self/clear_refs"));
  if (reset.open(QIODevice::WriteOnly)) reset.write("5");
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
  QCoreApplication app(argc, argv);
  if (!Bench::IsChild(argc, argv)) return Bench::RunAndReport(Bench::ChildArgs(argc, argv), Bench::Runs(3));
  QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/bench_fbstore-XXXXXX"));
  FirebirdServer server;
  if (!server.Start()) {
    std::printf("the Firebird server did not start\n");
    return 1;
  }
  TFbConnection fb;
  const QString storePath = server.Database(QStringLiteral("bench.fdb"));
  // "async": the store database without forced writes (gfix -write async),
  // as an administrator may run it; by default every page goes to disk at once.
  const bool async = app.arguments().contains(QStringLiteral("async"));
  if (async) {
    QProcess gfix;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ISC_USER"), QStringLiteral("SYSDBA"));
    env.insert(QStringLiteral("ISC_PASSWORD"), server.Credentials().Password);
    gfix.setProcessEnvironment(env);
    gfix.start(QStringLiteral("gfix"), {QStringLiteral("-write"), QStringLiteral("async"), server.Server() + QLatin1Char(':') + storePath});
    gfix.waitForFinished();
    if (gfix.exitCode() != 0) std::printf("gfix -write async failed: %s\n", gfix.readAllStandardError().constData());
  }
  fb.Connect(FbOptions::DatabaseName({server.Server(), storePath}), server.Credentials());
  fb.EnsureTables();
  const QString dbPath = dir.filePath(QStringLiteral("files.ovdb"));
  DatabaseFactory::CreateDatabase(dbPath, QStringLiteral("admin"));
  TConnection db(dbPath);
  db.Open();
  TFirebirdFileStore store(fb, db);
  const auto add = [&](const QString& path) {
    qint64 id = 0;
    const auto insertRow = [&] {
      db.Exec(QStringLiteral("INSERT INTO Files (f_Client, f_Note, f_FileName, f_isLink) VALUES (1, 'Файл', 'bin', 0)"));
      return db.LastInsertId();
    };
    if (StoredFiles::Add(db, store, TFileKind::Client, path, StoredFiles::kMaxValueSize, insertRow, {}, &id) !=
        StoredFiles::TAddResult::Added)
      qFatal("cannot add %s", qPrintable(path));
    return id;
  };

  const QString small = dir.filePath(QStringLiteral("small.bin"));
  writeFile(small, kSmall, 7);
  QList<qint64> ids;
  QElapsedTimer t;
  t.start();
  for (int i = 0; i < kSmallFiles; ++i) ids << add(small);
  const double storeRate = kSmallFiles / (t.nsecsElapsed() / 1e9);
  const QString out = dir.filePath(QStringLiteral("out.bin"));
  bool same = true;
  t.restart();
  for (const qint64 id : ids) same = StoredFiles::SaveTo(store, TFileKind::Client, id, out) && same;
  const double readRate = kSmallFiles / (t.nsecsElapsed() / 1e9);
  same = same && QFileInfo(out).size() == kSmall;
  if (!same) std::printf("reading back the files of 1 MB FAILED\n");
  Bench::Emit(QStringLiteral("storing %1 files of 1 MB").arg(kSmallFiles), storeRate, 50, QStringLiteral("files/s"), false);
  Bench::Emit(QStringLiteral("reading them back"), same ? readRate : 0, 50, QStringLiteral("files/s"), false);

  const QString big = dir.filePath(QStringLiteral("big.bin"));
  writeFile(big, kBig, 11);
  double addSeconds = 0, addPeak = 0, readSeconds = 0, readPeak = 0;
  qint64 bigId = 0;
  measure([&] { bigId = add(big); }, addSeconds, addPeak);
  const double sizeMb = kBig / 1048576.0;
  Bench::Emit(QStringLiteral("storing one file of 100 MB"), addSeconds, 3, QStringLiteral("s"));
  Bench::Emit(QStringLiteral("storing one file of 100 MB, peak memory beyond the start"), addPeak, 2 * sizeMb,
              QStringLiteral("MB"));
  bool bigSame = false;
  measure([&] { bigSame = StoredFiles::SaveTo(store, TFileKind::Client, bigId, out); }, readSeconds, readPeak);
  bigSame = bigSame && QFileInfo(out).size() == kBig;
  if (!bigSame) std::printf("reading back the file of 100 MB FAILED\n");
  Bench::Emit(QStringLiteral("reading it back"), bigSame ? readSeconds : 1e9, 3, QStringLiteral("s"));
  Bench::Emit(QStringLiteral("reading it back, peak memory beyond the start"), readPeak, 2 * sizeMb, QStringLiteral("MB"));
  return same && bigSame ? 0 : 1;
}
