#include "DatabaseCopy.h"

#include <sqlite3.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <QFile>
#include <QFileInfo>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "Errors.h"
#include "TConnection.h"

namespace DatabaseCopy {

namespace {

constexpr sqlite3_int64 kChunk = 4 << 20;

[[noreturn]] void writeFailed(const QString& part, const QString& target) {
  QFile::remove(part);
  throw TFileError(QStringLiteral("Не удалось записать файл ") + target);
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
      if (n <= 0) return false;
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

bool KeepDateAndMode(const QString& source, const QString& target) {
  const QFileInfo info(source);
  if (!info.exists()) return false;
  bool ok = false;
  {
    QFile f(target);
    ok = f.open(QIODevice::ReadOnly) && f.setFileTime(info.lastModified(), QFileDevice::FileModificationTime);
  }
  return QFile::setPermissions(target, info.permissions()) && ok;
}

void CopyLive(const QString& database, const QString& target, int busyTimeoutMs, const std::function<bool()>& keep,
              const TChunkFeed& feed) {
  const QString part = target + QStringLiteral(".part");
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

  QFile out(part);
  if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) writeFailed(part, target);
  // The database's permissions before any byte is written: the copy is never
  // readable by more users than the database.
  out.setPermissions(QFile::permissions(database));
  TChunkWriter writer(out.handle(), sourceDescriptor(file, database), size_t(std::min(size, kChunk)) + 1);
  for (sqlite3_int64 offset = 0; offset < size; offset += kChunk) {
    const int amount = int(std::min(kChunk, size - offset));
    char* buffer = writer.Next();
    if (!buffer) break;  // a write failed: said below
    rc = file->pMethods->xRead(file, buffer, amount, offset);
    if (rc != SQLITE_OK) {
      writer.Finish();
      out.close();
      QFile::remove(part);
      source.Fail(QStringLiteral("copy"), rc);
    }
    if (feed) feed(buffer, offset, amount);
    writer.Write(offset, amount);
  }
  if (!writer.Finish()) {
    out.close();
    writeFailed(part, target);
  }
  out.close();
  // The bytes are out: other workstations may commit again.
  source.Exec(QStringLiteral("COMMIT"));
  source.Close();

  if (keep && !keep()) {
    QFile::remove(part);
    return;
  }
  if (!KeepDateAndMode(database, part)) writeFailed(part, target);
  // The copy that is replaced stays open here while its name is removed and
  // the new one takes it: its blocks and cached pages are given back when this
  // last descriptor closes, on a thread of its own (for a large file that takes
  // about as long as a second of copying). Renamed onto a free name, the new
  // copy is not written out first, as a rename over an existing file makes
  // the file system do; where the old name cannot be removed, the rename
  // replaces it.
  const QByteArray targetName = QFile::encodeName(target);
  const int previous = ::open(targetName.constData(), O_RDONLY | O_CLOEXEC);
  if (previous >= 0) ::unlink(targetName.constData());
  std::error_code ec;
  std::filesystem::rename(std::filesystem::path(part.toStdU16String()),
                          std::filesystem::path(target.toStdU16String()), ec);
  if (previous >= 0) {
    try {
      std::thread([previous] { ::close(previous); }).detach();
    } catch (const std::system_error&) {
      ::close(previous);
    }
  }
  if (ec) writeFailed(part, target);
}

}  // namespace DatabaseCopy
