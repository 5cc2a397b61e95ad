#include "DatabaseCopy.h"

#include <sqlite3.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStringList>
#include <QSysInfo>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "Errors.h"
#include "TConnection.h"

namespace DatabaseCopy {

namespace {

constexpr sqlite3_int64 kChunk = 4 << 20;
// A partial copy that no live process of this computer writes, untouched this
// long, is a leftover of a copy that was cut short.
constexpr qint64 kLeftoverSeconds = 3600;

[[noreturn]] void writeFailed(const QString& target, int error) {
  QString text = QStringLiteral("Не удалось записать файл ") + target;
  if (error) text += QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(error));
  throw TFileError(text);
}

// This computer's name as it stands in the names of partial copies.
QString hostTag() {
  QString host = QSysInfo::machineHostName().left(32);
  for (QChar& c : host)
    if (!(c.isLetterOrNumber() && c.unicode() < 128)) c = QLatin1Char('_');
  return host.isEmpty() ? QStringLiteral("host") : host;
}

// The file the copy is written to until it is whole: a name of its own for
// every copy (this computer, this process and a random part), so that two
// workstations copying at once never write into one file. It is made with the
// database's permission bits and removed unless the copy took its place.
class TPartial {
public:
  TPartial(const QString& target, mode_t mode) {
    const QString stem = target + QLatin1Char('.') + hostTag() + QLatin1Char('-') +
                         QString::number(qint64(::getpid())) + QLatin1Char('-');
    for (int attempt = 0; attempt < 100 && m_fd < 0; ++attempt) {
      m_path = stem + QString::number(QRandomGenerator::global()->generate(), 16) + QStringLiteral(".part");
      m_fd = ::open(QFile::encodeName(m_path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
      if (m_fd < 0 && errno != EEXIST) break;
    }
    if (m_fd < 0) writeFailed(target, errno);
    // The mask of the process may have narrowed the bits: the file gets the
    // database's own before its first byte, never more than those.
    if (::fchmod(m_fd, mode) != 0) {
      const int error = errno;
      discard();
      writeFailed(target, error);
    }
  }
  ~TPartial() { discard(); }
  TPartial(const TPartial&) = delete;
  TPartial& operator=(const TPartial&) = delete;

  int Descriptor() const { return m_fd; }
  const QString& Path() const { return m_path; }
  // Closes the file; the error of the last writes when the system reports it only now.
  int Close() {
    const int fd = m_fd;
    m_fd = -1;
    return fd >= 0 && ::close(fd) != 0 ? errno : 0;
  }
  // The copy took the target's name: nothing is left to remove.
  void Keep() { m_path.clear(); }

private:
  void discard() {
    Close();
    if (!m_path.isEmpty()) ::unlink(QFile::encodeName(m_path).constData());
    m_path.clear();
  }

  int m_fd = -1;
  QString m_path;
};

// Whether an SQLite file is whole: as long as its header says (the header's
// page count is valid when its two change counters agree).
bool wholeDatabaseFile(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return false;
  const QByteArray head = f.read(100);
  if (head.size() < 100 || !head.startsWith(QByteArrayLiteral("SQLite format 3\0"))) return false;
  const auto u32 = [&head](int at) {
    return quint32(quint8(head[at])) << 24 | quint32(quint8(head[at + 1])) << 16 |
           quint32(quint8(head[at + 2])) << 8 | quint32(quint8(head[at + 3]));
  };
  qint64 pageSize = quint16(quint8(head[16]) << 8 | quint8(head[17]));
  if (pageSize == 1) pageSize = 65536;
  if (u32(24) != u32(92) || u32(28) == 0) return false;
  return f.size() == pageSize * u32(28);
}

// Partial copies of `target` that copies cut short left behind. One of this
// computer goes once the process that wrote it is gone; any (one of another
// workstation, which may still be writing it, or of an earlier version of the
// program, named target + ".part") once nobody has written it for an hour.
// An earlier version removed the old copy before its whole partial copy took
// the name: such a whole copy where target is missing takes target's name.
void tidyLeftovers(const QString& target) {
  const QFileInfo info(target);
  const QDir folder = info.absoluteDir();
  const QString name = info.fileName();
  const QString own = hostTag();
  const QString legacy = name + QStringLiteral(".part");
  const QString prefix = name + QLatin1Char('.');
  for (const QString& leftover : folder.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
    if (!leftover.startsWith(prefix) || !leftover.endsWith(QStringLiteral(".part"))) continue;
    const QString path = folder.filePath(leftover);
    if (leftover == legacy && !QFileInfo::exists(target) && wholeDatabaseFile(path) &&
        ::rename(QFile::encodeName(path).constData(), QFile::encodeName(target).constData()) == 0)
      continue;
    const QDateTime changed = QFileInfo(path).lastModified();
    bool stale = changed.isValid() && changed.secsTo(QDateTime::currentDateTime()) > kLeftoverSeconds;
    if (!stale && leftover != legacy) {
      // name.<computer>-<process>-<random>.part
      const QStringList parts = leftover.mid(prefix.size()).chopped(5).split(QLatin1Char('-'));
      bool isNumber = false;
      const qint64 pid = parts.value(1).toLongLong(&isNumber);
      if (parts.size() == 3 && parts[0] == own && isNumber && pid > 0)
        stale = pid != qint64(::getpid()) && ::kill(pid_t(pid), 0) != 0 && errno == ESRCH;
    }
    if (stale) ::unlink(QFile::encodeName(path).constData());
  }
}

// The descriptor the database's own connection reads the file by, or -1.
// SQLite's unix files begin with their methods, their VFS, their lock record
// and the descriptor; the descriptor is taken only when the VFS is the one the
// connection was opened with and the descriptor is open on that very file.
int sourceDescriptor(sqlite3_file* file, const QString& path) {
  struct TUnixFileHead {
    const sqlite3_io_methods* methods;
    sqlite3_vfs* vfs;
    void* inode;
    int h;
  };
  sqlite3_vfs* vfs = sqlite3_vfs_find(nullptr);
  if (!vfs || !vfs->zName || std::strncmp(vfs->zName, "unix", 4) != 0) return -1;
  const auto* head = reinterpret_cast<const TUnixFileHead*>(file);
  if (head->vfs != vfs || head->h < 0) return -1;
  struct stat opened {};
  struct stat named {};
  if (::fstat(head->h, &opened) != 0 || ::stat(QFile::encodeName(path).constData(), &named) != 0 ||
      opened.st_dev != named.st_dev || opened.st_ino != named.st_ino)
    return -1;
  const int flags = ::fcntl(head->h, F_GETFL);
  if (flags < 0 || (flags & O_ACCMODE) == O_WRONLY) return -1;
  return head->h;
}

// Writes the chunks the copy reads on a thread of its own, so that the
// reading of a chunk and the writing of the one before it overlap. Two
// buffers: the reading fills one while the other is written. Given the
// source's descriptor, a chunk goes from file to file in the system
// (copy_file_range): writing the buffer into the pages of a new file costs
// several times more. Where the system does not copy so, the buffer is written.
class TChunkWriter {
public:
  TChunkWriter(int out, int source, size_t capacity) : m_out(out), m_source(source) {
    for (auto& b : m_buffers) b.reset(new char[capacity]);
    m_thread = std::thread([this] { run(); });
  }
  ~TChunkWriter() { Finish(); }
  TChunkWriter(const TChunkWriter&) = delete;
  TChunkWriter& operator=(const TChunkWriter&) = delete;

  // The buffer to read the next chunk into, once its last write is done;
  // null when a write failed.
  char* Next() {
    std::unique_lock<std::mutex> g(m_lock);
    m_written.wait(g, [&] { return !m_busy[m_next] || m_failed; });
    return m_failed ? nullptr : m_buffers[m_next].get();
  }
  // Writes at `offset` the first `size` bytes of the buffer Next() gave,
  // read from the source at the same offset.
  void Write(qint64 offset, qint64 size) {
    {
      std::lock_guard<std::mutex> g(m_lock);
      m_busy[m_next] = true;
      m_queue.push_back({m_next, offset, size});
      m_next ^= 1;
    }
    m_work.notify_one();
  }
  // Waits until every chunk is written; false when one was not.
  bool Finish() {
    if (m_thread.joinable()) {
      {
        std::lock_guard<std::mutex> g(m_lock);
        m_closing = true;
      }
      m_work.notify_one();
      m_thread.join();
    }
    std::lock_guard<std::mutex> g(m_lock);
    return !m_failed;
  }
  // The system's reason of the failed write (after Finish).
  int Error() const { return m_error; }

private:
  struct TJob {
    int buffer;
    qint64 offset;
    qint64 size;
  };

  bool write(const TJob& job) {
    qint64 done = 0;
    while (m_source >= 0 && done < job.size) {
      loff_t in = job.offset + done;
      loff_t at = in;
      const ssize_t n = ::copy_file_range(m_source, &in, m_out, &at, size_t(job.size - done), 0);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        m_source = -1;  // the buffer holds the same bytes: they are written instead
        break;
      }
      done += n;
    }
    const char* bytes = m_buffers[job.buffer].get();
    while (done < job.size) {
      const ssize_t n = ::pwrite(m_out, bytes + done, size_t(job.size - done), job.offset + done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        m_error = n < 0 ? errno : EIO;
        return false;
      }
      done += n;
    }
    return true;
  }

  void run() {
    for (;;) {
      TJob job{};
      bool failed = false;
      {
        std::unique_lock<std::mutex> g(m_lock);
        m_work.wait(g, [&] { return !m_queue.empty() || m_closing; });
        if (m_queue.empty()) return;
        job = m_queue.front();
        m_queue.pop_front();
        failed = m_failed;
      }
      const bool ok = !failed && write(job);
      {
        std::lock_guard<std::mutex> g(m_lock);
        if (!ok) m_failed = true;
        m_busy[job.buffer] = false;
      }
      m_written.notify_one();
    }
  }

  const int m_out;
  int m_source;  // -1 once the system does not copy (used by the writing thread only)
  int m_error = 0;  // written by the writing thread before it ends
  std::unique_ptr<char[]> m_buffers[2];
  bool m_busy[2] = {false, false};
  int m_next = 0;
  std::deque<TJob> m_queue;
  bool m_closing = false;
  bool m_failed = false;
  std::mutex m_lock;
  std::condition_variable m_work;     // a chunk to write, or the end
  std::condition_variable m_written;  // a buffer is free again
  std::thread m_thread;
};

}  // namespace

void CopyLive(const QString& database, const QString& target, int busyTimeoutMs, const std::function<bool()>& keep,
              const TChunkFeed& feed) {
  tidyLeftovers(target);
  TConnection source(database);
  source.BusyTimeoutMs = busyTimeoutMs;
  source.Open();
  // The read transaction: a writer of another connection can prepare its
  // change but not commit it until this one ends.
  source.Exec(QStringLiteral("BEGIN"));
  source.Scalar(QStringLiteral("SELECT count(*) FROM sqlite_master"));
  sqlite3_file* file = nullptr;
  if (sqlite3_file_control(source.Handle(), "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file ||
      !file->pMethods)
    throw TDbError(QStringLiteral("Не удалось прочитать файл базы данных ") + database);
  sqlite3_int64 size = 0;
  int rc = file->pMethods->xFileSize(file, &size);
  if (rc != SQLITE_OK) source.Fail(QStringLiteral("copy"), rc);

  // The database's permissions before any byte is written: the copy is never
  // readable by more users than the database.
  struct stat named {};
  if (::stat(QFile::encodeName(database).constData(), &named) != 0)
    throw TDbError(QStringLiteral("Не удалось прочитать файл базы данных ") + database);
  TPartial part(target, named.st_mode & 07777);
  {
    TChunkWriter writer(part.Descriptor(), sourceDescriptor(file, database), size_t(std::min(size, kChunk)) + 1);
    for (sqlite3_int64 offset = 0; offset < size; offset += kChunk) {
      const int amount = int(std::min(kChunk, size - offset));
      char* buffer = writer.Next();
      if (!buffer) break;  // a write failed: said below
      rc = file->pMethods->xRead(file, buffer, amount, offset);
      if (rc != SQLITE_OK) {
        writer.Finish();
        source.Fail(QStringLiteral("copy"), rc);
      }
      if (feed) feed(buffer, offset, amount);
      writer.Write(offset, amount);
    }
    if (!writer.Finish()) writeFailed(target, writer.Error());
  }
  // The database's date as it was while the bytes were read (no commit could change it).
  const timespec times[2] = {{0, UTIME_OMIT}, named.st_mtim};
  if (::futimens(part.Descriptor(), times) != 0) writeFailed(target, errno);
  if (const int error = part.Close()) writeFailed(target, error);
  // The bytes are out: other workstations may commit again.
  source.Exec(QStringLiteral("COMMIT"));
  source.Close();

  if (keep && !keep()) return;
  // The new copy is renamed over the old one, which the name therefore never
  // lacks. The copy that is replaced stays open here meanwhile: its blocks
  // and cached pages are given back when this last descriptor closes, on a
  // thread of its own (for a large file that takes about as long as a second
  // of copying).
  const QByteArray targetName = QFile::encodeName(target);
  const int previous = ::open(targetName.constData(), O_RDONLY | O_CLOEXEC);
  const bool renamed = ::rename(QFile::encodeName(part.Path()).constData(), targetName.constData()) == 0;
  const int error = renamed ? 0 : errno;
  if (renamed) part.Keep();
  if (previous >= 0) {
    try {
      std::thread([previous] { ::close(previous); }).detach();
    } catch (const std::system_error&) {
      ::close(previous);
    }
  }
  if (!renamed) writeFailed(target, error);
}

}  // namespace DatabaseCopy
