#pragma once
#include <QString>
#include <functional>

// Copies of a live database file.
namespace DatabaseCopy {

// Copies the database file at `database` to `target` byte for byte while a read
// transaction holds the file: with the DELETE journal no other connection can
// commit meanwhile, so the bytes are one consistent state of the database.
// Other workstations' saves wait for the copy (they retry within their busy
// timeout). The bytes are read through SQLite's own file handle (and copied
// from its descriptor where the system copies file to file), so no second
// descriptor of the database file is opened or closed in this process (that
// would drop SQLite's POSIX locks). The copy is written to a partial file of
// its own beside target (target + "." + computer, process and a random part +
// ".part", with the database file's mode from its creation) and is renamed
// over target when complete, so that target always holds either the last good
// copy or the new whole one; it keeps the database file's date and mode.
// Partial files that earlier copies cut short left are removed first (see
// the source). Throws TDbError when the database cannot be read, TFileError
// (with the system's reason) when the copy cannot be written; target is left
// as it was then, and no partial file stays, also when `keep` or `feed`
// throws. When `keep` is given, it is asked after the read transaction ended
// and before the rename: false drops the written copy and leaves target as it
// was. `feed`, when given, is handed every chunk of bytes as it is read (whole
// pages, in file order), while the partial file exists.
using TChunkFeed = std::function<void(const char* bytes, qint64 offset, qint64 size)>;
void CopyLive(const QString& database, const QString& target, int busyTimeoutMs,
              const std::function<bool()>& keep = {}, const TChunkFeed& feed = {});

}  // namespace DatabaseCopy
