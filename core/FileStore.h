#pragma once
#include <QString>
#include <functional>
#include <memory>

#include "Errors.h"

class QIODevice;
class TConnection;
class TDataSet;

// Where the contents of attached files live. A file's row (its description,
// extension, owner) is always in the database; its content goes to a store.
// The windows talk to FileStore only and never know which store it is.
enum class TFileKind { Client, Relation, Sale };

class FileStore {
public:
  virtual ~FileStore() = default;
  // Stores size bytes read from source as the content of file id of the
  // kind (its row exists). Joins the caller's transaction where the store
  // can. Throws TAppError when the content cannot be stored.
  virtual void Write(TFileKind kind, qint64 id, QIODevice& source, qint64 size) = 0;
  // Writes the content into target; false when the store has no such file.
  // Throws TAppError when the content cannot be read or written on.
  virtual bool Read(TFileKind kind, qint64 id, QIODevice& target) = 0;
  // Removes the content; false when the store holds none for the file (the
  // caller then keeps the file's row).
  virtual bool Remove(TFileKind kind, qint64 id) = 0;
};

// A content that a store outside the database could not keep: "Не удалось
// сохранить файл в базе файлов: " and the reason. The file's row has been
// taken back; the window shows the text.
class TFileStoreError : public TAppError {
public:
  using TAppError::TAppError;
};
inline const QString kStoreWriteFailedText = QStringLiteral("Не удалось сохранить файл в базе файлов: ");

// The database's own store: the content is the row's f_blob, written and
// read in pieces through SQLite's incremental blob I/O, so that no copy of
// a large file is held in memory.
class TDatabaseFileStore : public FileStore {
public:
  explicit TDatabaseFileStore(TConnection& db) : m_db(db) {}
  void Write(TFileKind kind, qint64 id, QIODevice& source, qint64 size) override;
  bool Read(TFileKind kind, qint64 id, QIODevice& target) override;
  bool Remove(TFileKind kind, qint64 id) override;

private:
  TConnection& m_db;
};

// The store of the program's files on a connection: the database's own
// unless another store has been installed.
std::unique_ptr<FileStore> OpenFileStore(TConnection& db);
// Installs the maker of the store; empty restores the database's own.
void SetFileStoreFactory(std::function<std::unique_ptr<FileStore>(TConnection&)> factory);

// Adding and opening stored files, shared by every list of files.
namespace StoredFiles {

// The largest content a database value can hold (SQLite's default limit).
inline constexpr qint64 kMaxValueSize = 1000000000;

// The extension stored for a chosen file: the text after the last "." of the
// file's name (never of its folders); a name without a dot gives the whole
// name. "archive.tar.gz" gives "gz".
QString ExtensionOf(const QString& path);
// The name "Сохранить на диск " proposes: "file." + the extension when it is
// safe, else "file".
QString SaveName(const QString& extension);

enum class TAddResult { Added, TooLarge, Unreadable };
// Adds a file: one larger than limit (or than a database value can hold) is
// refused before it is read (TooLarge); then the whole file is read
// (Unreadable when it cannot be), and in one transaction (joining the
// caller's) insertRow makes the file's row and gives its id, the content is
// stored, and then runs (history lines, stamps). A failure leaves no row:
// Unreadable for a file that could not be read, TAppError thrown for a
// failed write.
TAddResult Add(TConnection& db, FileStore& store, TFileKind kind, const QString& path, qint64 limit,
               const std::function<qint64()>& insertRow, const std::function<void(qint64)>& then = {},
               qint64* id = nullptr);

// Writes the content of the file into a private copy and opens it.
enum class TOpenResult { Opened, Gone, Failed };
TOpenResult Open(FileStore& store, TFileKind kind, qint64 id, const QString& extension);
// Opens the current row of a list of files (f_id, f_FileName, f_isLink,
// f_Note): a link in the program the system gives it, a stored file as Open
// does; false when it could not be opened (the reason goes to the log).
bool OpenListed(TConnection& db, TFileKind kind, const TDataSet& files);
// Writes the content to path (replaced only when the whole content was
// written); false when the file is gone or the path cannot be written.
bool SaveTo(FileStore& store, TFileKind kind, qint64 id, const QString& path);

}  // namespace StoredFiles
