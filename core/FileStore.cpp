/*
 * Keeps the contents of attached files in the f_blob column of three tables and moves them between
 * disk, storage and the copies that are opened. TDatabaseFileStore streams content in pieces
 * through SQLite's incremental blob calls, so its own buffer stays small. The StoredFiles
 * functions work on the FileStore interface only, so a factory set beforehand can put the content
 * elsewhere without changing them. Content belongs to a row: the row must exist before Write is
 * called, and Add keeps that order inside one transaction.
 */
#include "FileStore.h"

#include <sqlite3.h>

#include <QBuffer>
#include <QFile>
#include <QSaveFile>
#include <new>

#include "Errors.h"
#include "Log.h"
#include "FileOpener.h"
#include "TConnection.h"
#include "TDataSet.h"
#include "TUtility.h"

namespace {

constexpr qint64 kChunk = 1 << 20;

// Both names are joined into SQL text unescaped, so they must stay constants, as in placeOf.
struct TPlace {
  const char* Table;
  const char* Key;
};

TPlace placeOf(TFileKind kind) {
  switch (kind) {
    case TFileKind::Client:
      return {"Files", "f_id"};
    case TFileKind::Relation:
      return {"RelFiles", "f_Id"};
    case TFileKind::Sale:
      return {"SaleFiles", "f_id"};
  }
  // Reached by a kind the switch does not name, which is then treated as a client file.
  return {"Files", "f_id"};
}

// The id is bound as @0, so further parameters in tail start at @1. With " SET f_blob = NULL WHERE
// " and a client file it gives "UPDATE Files SET f_blob = NULL WHERE f_id = @0".
QString sqlOf(const TPlace& p, const char* head, const char* tail) {
  return QString::fromLatin1(head) + QString::fromLatin1(p.Table) + QString::fromLatin1(tail) +
         QString::fromLatin1(p.Key) + QStringLiteral(" = @0");
}

// An open blob handle, closed on every path.
class TBlob {
public:
  // SQLite takes id as the rowid here, while the SQL statements look it up by Key. Both reach the
  // same row only if the key column is an alias of the rowid.
  TBlob(TConnection& db, const TPlace& p, qint64 id, bool write) : m_db(db) {
    const int rc = sqlite3_blob_open(db.Handle(), "main", p.Table, "f_blob", id, write ? 1 : 0, &m_blob);
    if (rc != SQLITE_OK) {
      // A destructor does not run for an object whose constructor throws, so the handle is closed
      // before Fail is called. Closing a null handle does nothing.
      sqlite3_blob_close(m_blob);
      m_blob = nullptr;
      db.Fail(QStringLiteral("blob ") + QString::fromLatin1(p.Table), rc);
    }
  }
  ~TBlob() { sqlite3_blob_close(m_blob); }
  TBlob(const TBlob&) = delete;
  TBlob& operator=(const TBlob&) = delete;
  qint64 Size() const { return sqlite3_blob_bytes(m_blob); }
  void Read(char* to, int n, qint64 offset) {
    // The offset fits an int because SQLite reports a blob's size as an int.
    const int rc = sqlite3_blob_read(m_blob, to, n, int(offset));
    if (rc != SQLITE_OK) m_db.Fail(QStringLiteral("blob read"), rc);
  }
  // A blob handle cannot change the length of the value, so the range must lie within the size
  // reserved by zeroblob.
  void Write(const char* from, int n, qint64 offset) {
    const int rc = sqlite3_blob_write(m_blob, from, n, int(offset));
    if (rc != SQLITE_OK) m_db.Fail(QStringLiteral("blob write"), rc);
  }

private:
  TConnection& m_db;
  sqlite3_blob* m_blob = nullptr;
};

// The function-local static is built on first use, so a factory may be set even while other
// globals are being initialised.
std::function<std::unique_ptr<FileStore>(TConnection&)>& factory() {
  static std::function<std::unique_ptr<FileStore>(TConnection&)> f;
  return f;
}

}  // namespace

// Reserves the full length with zeroblob, then overwrites it piece by piece; source must deliver
// at least size bytes. No transaction is opened here, so a caller needs one to undo a failure half
// way.
void TDatabaseFileStore::Write(TFileKind kind, qint64 id, QIODevice& source, qint64 size) {
  if (size < 0 || size > StoredFiles::kMaxValueSize)
    throw TFileError(QStringLiteral("Файл слишком велик для базы данных"));
  const TPlace p = placeOf(kind);
  m_db.Exec(sqlOf(p, "UPDATE ", " SET f_blob = zeroblob(@1) WHERE "), {id, size});
  // An UPDATE that matches no row is no SQL error; only the change count reveals it.
  if (m_db.Changes() != 1) throw TDbError(QStringLiteral("Запись файла не найдена"));
  if (size == 0) return;
  TBlob blob(m_db, p, id, true);
  // For 2,621,440 bytes the buffer is 1,048,576 and the offsets are 0, 1,048,576 and 2,097,152,
  // the last piece being 524,288. A source that returns less per read only causes more rounds.
  QByteArray chunk(int(qMin(kChunk, size)), Qt::Uninitialized);
  for (qint64 offset = 0; offset < size;) {
    const qint64 n = source.read(chunk.data(), qMin(qint64(chunk.size()), size - offset));
    if (n <= 0) throw TFileError(QStringLiteral("Не удалось прочитать файл"));
    blob.Write(chunk.constData(), int(n), offset);
    offset += n;
  }
}

// False means that the row is missing. A row with NULL or empty content gives true with nothing
// written to target, and read or write failures are thrown.
bool TDatabaseFileStore::Read(TFileKind kind, qint64 id, QIODevice& target) {
  const TPlace p = placeOf(kind);
  // typeof() does not load the content.
  const QVariant type = m_db.Scalar(sqlOf(p, "SELECT typeof(f_blob) FROM ", " WHERE "), {id});
  if (!type.isValid()) return false;
  if (type.toString() == QLatin1String("null")) return true;  // a file without content
  TBlob blob(m_db, p, id, false);
  const qint64 size = blob.Size();
  // The lower bound of 1 keeps the buffer from being empty for a zero-length blob, for which the
  // loop does not run.
  QByteArray chunk(int(qMin(kChunk, qMax<qint64>(size, 1))), Qt::Uninitialized);
  for (qint64 offset = 0; offset < size;) {
    const int n = int(qMin(qint64(chunk.size()), size - offset));
    blob.Read(chunk.data(), n, offset);
    if (target.write(chunk.constData(), n) != n) throw TFileError(QStringLiteral("Не удалось записать файл"));
    offset += n;
  }
  return true;
}

bool TDatabaseFileStore::Remove(TFileKind kind, qint64 id) {
  // The content is part of the row: emptying it is all there is to remove.
  m_db.Exec(sqlOf(placeOf(kind), "UPDATE ", " SET f_blob = NULL WHERE "), {id});
  // The change count is not checked, so a missing row gives true as well and a repeated call does
  // no harm.
  return true;
}

std::unique_ptr<FileStore> OpenFileStore(TConnection& db) {
  // The factory's result is passed on unchecked, and OpenListed dereferences it, so a factory must
  // not return null.
  if (const auto& f = factory()) return f(db);
  return std::make_unique<TDatabaseFileStore>(db);
}

// Setting an empty function brings the database store back.
void SetFileStoreFactory(std::function<std::unique_ptr<FileStore>(TConnection&)> f) { factory() = std::move(f); }

namespace StoredFiles {

// Takes the text after the last dot of the name, so "a.tar.gz" gives "gz". A name without a dot
// comes back whole: "docs.old/README" gives "README", as dots in folders are cut off first.
QString ExtensionOf(const QString& path) {
  const qsizetype slash = qMax(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
  const QString name = path.mid(slash + 1);
  const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  return dot < 0 ? name : name.mid(dot + 1);
}

QString SaveName(const QString& extension) {
  return FileOpener::IsSafeExtension(extension) ? QStringLiteral("file.") + extension : QStringLiteral("file");
}

// Problems with the source file are returned as results, while failures of the store, the database
// or the callbacks are thrown. insertRow must return the id of a row it has just inserted, since
// Write fills that row. then may be empty; it runs before the commit, so its failure prevents the
// commit.
TAddResult Add(TConnection& db, FileStore& store, TFileKind kind, const QString& path, qint64 limit,
               const std::function<qint64()>& insertRow, const std::function<void(qint64)>& then, qint64* id) {
  QFile file(path);
  // A file that cannot be opened has no size here: it fails as unreadable.
  if (!file.open(QIODevice::ReadOnly)) return TAddResult::Unreadable;
  const qint64 size = file.size();
  if (size > limit || size > kMaxValueSize) return TAddResult::TooLarge;
  // The whole file is read before anything is written.
  QByteArray content;
  try {
    content.resize(size);
  } catch (const std::bad_alloc&) {
    // No memory for the whole file: the caller says it cannot be read.
    Log::Write(QStringLiteral("Нет памяти для чтения файла ") + path);
    return TAddResult::Unreadable;
  }
  qint64 got = 0;
  while (got < size) {
    // One read may return less than asked, so it is repeated until size bytes are in. A file that
    // has shrunk since its size was taken ends short and counts as unreadable.
    const qint64 n = file.read(content.data() + got, size - got);
    if (n <= 0) break;
    got += n;
  }
  if (got != size || file.error() != QFileDevice::NoError) return TAddResult::Unreadable;
  file.close();

  TTransaction transaction(db);
  const qint64 newId = insertRow();
  QBuffer source(&content);
  source.open(QIODevice::ReadOnly);
  store.Write(kind, newId, source, size);
  try {
    if (then) then(newId);
    transaction.Commit();
  } catch (...) {
    // A store outside the database has kept the content already: take it
    // back, so that no content outlives its row.
    try {
      store.Remove(kind, newId);
    } catch (const std::exception& e) {
      // The first failure is the one thrown on; the content left in the store goes to the log.
      Log::Write(QStringLiteral("Не удалось удалить содержимое файла %1 из хранилища").arg(newId), e.what());
    }
    throw;
  }
  // Set only after the commit, so the caller's variable stays untouched on any failure.
  if (id) *id = newId;
  return TAddResult::Added;
}

TOpenResult Open(FileStore& store, TFileKind kind, qint64 id, const QString& extension) {
  switch (FileOpener::OpenCopy(extension, [&](QIODevice& out) { return store.Read(kind, id, out); })) {
    case FileOpener::TOpenResult::Opened:
      return TOpenResult::Opened;
    case FileOpener::TOpenResult::NoContent:
      return TOpenResult::Gone;
    case FileOpener::TOpenResult::Failed:
      break;
  }
  return TOpenResult::Failed;
}

// For a link, f_Note holds the target and the store is not used. For other files a vanished row
// and a failed opening both give false.
bool OpenListed(TConnection& db, TFileKind kind, const TDataSet& files) {
  const QString note = TUtility::VarToText(files.Value(QStringLiteral("f_Note")));
  if (files.Value(QStringLiteral("f_isLink")).toBool()) return FileOpener::OpenLink(note);
  const qint64 id = files.Value(QStringLiteral("f_id")).toLongLong();
  const QString extension = TUtility::VarToText(files.Value(QStringLiteral("f_FileName")));
  try {
    return Open(*OpenFileStore(db), kind, id, extension) == TOpenResult::Opened;
  } catch (const std::exception& e) {
    Log::Write(QStringLiteral("Файл из списка не открыт"), e.what());
    return false;
  }
}

// QSaveFile writes to a temporary file and replaces path only on commit, so a failed or cancelled
// save leaves an existing file as it was. A row without content produces an empty file and counts
// as saved.
bool SaveTo(FileStore& store, TFileKind kind, qint64 id, const QString& path) {
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return false;
  try {
    if (!store.Read(kind, id, file)) {
      file.cancelWriting();
      return false;
    }
  } catch (const std::exception& e) {
    // The caller is told by the result; the reason goes to the log.
    Log::Write(QStringLiteral("Не удалось сохранить файл ") + path, e.what());
    file.cancelWriting();
    return false;
  }
  return file.commit();
}

}  // namespace StoredFiles
