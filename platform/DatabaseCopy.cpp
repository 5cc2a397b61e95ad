#include "DatabaseCopy.h"

#include <sqlite3.h>

#include <fcntl.h>
#include <unistd.h>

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

// The memory the system caches a file in is given back (the file stays as it
// is): the copy that replaces an earlier one is then written into that memory
// instead of taking more, and the database's own cached pages stay. Only for
// a file no connection of this process has open.
void releaseCachedPages(const QString& path) {
#ifdef POSIX_FADV_DONTNEED
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
  ::close(fd);
#else
  Q_UNUSED(path);
#endif
}

// Writes the chunks the copy reads on a thread of its own, so that the
// reading of a chunk and the writing of the one before it overlap. Two
// buffers: the reading fills one while the other is written.
class TChunkWriter {
public:
  TChunkWriter(QFile& out, size_t capacity) : m_out(out) {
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
  // Writes the first `size` bytes of the buffer Next() gave.
  void Write(qint64 size) {
    {
      std::lock_guard<std::mutex> g(m_lock);
      m_busy[m_next] = true;
      m_queue.push_back({m_next, size});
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
  void run() {
    for (;;) {
      std::pair<int, qint64> job;
      bool failed = false;
      {
        std::unique_lock<std::mutex> g(m_lock);
        m_work.wait(g, [&] { return !m_queue.empty() || m_closing; });
        if (m_queue.empty()) return;
        job = m_queue.front();
        m_queue.pop_front();
        failed = m_failed;
      }
      const bool ok = !failed && m_out.write(m_buffers[job.first].get(), job.second) == job.second;
      {
        std::lock_guard<std::mutex> g(m_lock);
        if (!ok) m_failed = true;
        m_busy[job.first] = false;
      }
      m_written.notify_one();
    }
  }

  QFile& m_out;
  std::unique_ptr<char[]> m_buffers[2];
  bool m_busy[2] = {false, false};
  int m_next = 0;
  std::deque<std::pair<int, qint64>> m_queue;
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

  releaseCachedPages(target);
  QFile out(part);
  if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) writeFailed(part, target);
  // The database's permissions before any byte is written: the copy is never
  // readable by more users than the database.
  out.setPermissions(QFile::permissions(database));
  TChunkWriter writer(out, size_t(std::min(size, kChunk)) + 1);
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
    writer.Write(amount);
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
  // The copy that is replaced stays open here while the new one is renamed
  // over it: the rename then only changes the name, and the blocks of the old
  // copy are given back when this last descriptor closes, on a thread of its
  // own (for a large file that takes about as long as a second of copying).
  const int previous = ::open(QFile::encodeName(target).constData(), O_RDONLY | O_CLOEXEC);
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
