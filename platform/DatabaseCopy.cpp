#include "DatabaseCopy.h"

#include <sqlite3.h>

#include <QFile>
#include <QFileInfo>
#include <filesystem>
#include <memory>

#include "Errors.h"
#include "TConnection.h"

namespace DatabaseCopy {

namespace {

constexpr sqlite3_int64 kChunk = 4 << 20;

[[noreturn]] void writeFailed(const QString& part, const QString& target) {
  QFile::remove(part);
  throw TFileError(QStringLiteral("Не удалось записать файл ") + target);
}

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
  const std::unique_ptr<char[]> buffer(new char[size_t(std::min(size, kChunk)) + 1]);
  for (sqlite3_int64 offset = 0; offset < size; offset += kChunk) {
    const int amount = int(std::min(kChunk, size - offset));
    rc = file->pMethods->xRead(file, buffer.get(), amount, offset);
    if (rc != SQLITE_OK) {
      out.close();
      QFile::remove(part);
      source.Fail(QStringLiteral("copy"), rc);
    }
    if (feed) feed(buffer.get(), offset, amount);
    if (out.write(buffer.get(), amount) != amount) {
      out.close();
      writeFailed(part, target);
    }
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
  std::error_code ec;
  std::filesystem::rename(std::filesystem::path(part.toStdU16String()),
                          std::filesystem::path(target.toStdU16String()), ec);
  if (ec) writeFailed(part, target);
}

}  // namespace DatabaseCopy
