#pragma once
#include <QString>
#include <memory>

#include "Errors.h"
#include "FileStore.h"

class TConnection;

// The file store on a Firebird server, for offices that share one: the
// contents of attached files live in the server's tables FILES_CLIENT,
// FILES_REL and FILES_SALE (ID, FILE_ID, FILEDATA), keyed by the id of the
// file's row in the database. Spoken to through the Firebird client library.

// Where the store is: fboption.ini in the program's folder, keys fbserver
// (the server, "host" or "host/port") and fbpathbd (the database file on it).
namespace FbOptions {

struct TLocation {
  QString Server;
  QString Path;
};

QString FilePath(const QString& programDir);
bool Exists(const QString& programDir);
// "127.0.0.1" and the program's folder + "BASEFILE.fdb".
TLocation Defaults(const QString& programDir);
// The file's values; a missing key gives its default.
TLocation Read(const QString& programDir);
// Writes fbserver and fbpathbd, keeping the file's other lines. Throws TFileError.
void Write(const QString& programDir, const TLocation& location);
// The name the client library attaches to: server + ":" + path.
QString DatabaseName(const TLocation& location);

}  // namespace FbOptions

// The account the program logs in to the store with. It is kept in
// fbstore.ini beside apidata.ini in the user's configuration folder
// (keys "user" and "password"), readable by its owner only; it is never shown
// or logged. Without a user the account is "SYSDBA".
struct TFbCredentials {
  QString User = QStringLiteral("SYSDBA");
  QString Password;
};

namespace FbCredentials {
QString FilePath();
// Reads the account; a file that others may read is made owner-only first.
TFbCredentials Read(const QString& filePath = FilePath());
}  // namespace FbCredentials

// A failure of the store, in Russian (the server's own words go to the log);
// Lost is set when the connection to the server broke or could not be made
// (the next use connects again).
class TFbError : public TAppError {
public:
  explicit TFbError(const QString& message, bool lost = false) : TAppError(message), Lost(lost) {}
  bool Lost;
};

// One attachment to a store database ("lc_ctype=WIN1251"); every write runs
// in a transaction of its own (read committed, record version, no wait) and
// is committed at once.
class TFbConnection {
public:
  TFbConnection();
  ~TFbConnection();
  TFbConnection(const TFbConnection&) = delete;
  TFbConnection& operator=(const TFbConnection&) = delete;

  // Attaches to database (server + ":" + path). Throws TFbError.
  void Connect(const QString& database, const TFbCredentials& credentials);
  void Disconnect();
  bool Connected() const;
  QString Database() const { return m_database; }

  // Probes FILES_CLIENT, FILES_REL and FILES_SALE and creates each one that
  // is missing with its primary key, generator and before-insert trigger;
  // a table of an older store gets the columns BASE_ID and PENDING, and a
  // generator behind the table's keys is moved past them. The table
  // FILES_BASES (the numbers given to databases) is made too. Returns the
  // file tables created. Throws TFbError.
  QStringList EnsureTables();

  // The store's table of a kind of file.
  static QString TableOf(TFileKind kind);

  struct TImpl;
  TImpl& Impl() { return *m_impl; }

private:
  std::unique_ptr<TImpl> m_impl;
  QString m_database;
};

// The FileStore on a connection. A content's key on the server (ID) is drawn
// from the table's generator and kept in the file's row (f_StoreId), so that
// keys never collide between databases, restored copies or a row id drawn
// again after a crash; FILE_ID keeps the row's id and BASE_ID this database's
// number (Reg.f_StoreBase). A content is written PENDING and becomes final
// once its row is seen committed; a pending content of this database whose
// row never committed is removed at start (Tidy) and before every write,
// while the database's write lock is held. A number is recorded on the
// server (FILES_BASES) before it is used, so that the start-up tidy also
// settles the contents of a number whose giving was taken back. A database
// file removes only contents it wrote itself: a copy of a database (another
// file, with a number of its own) reads what it inherited but leaves it on
// the server for the file that still lists it. Rows without f_StoreId are
// read and removed the old way (ID = FILE_ID = the row id). A broken
// connection is attached again at the next use. Write throws
// TFileStoreError; Read and Remove throw TFbError.
class TFirebirdFileStore : public FileStore {
public:
  TFirebirdFileStore(TFbConnection& connection, TConnection& db) : m_fb(connection), m_db(db) {}
  void Write(TFileKind kind, qint64 id, QIODevice& source, qint64 size) override;
  bool Read(TFileKind kind, qint64 id, QIODevice& target) override;
  bool Remove(TFileKind kind, qint64 id) override;

  // At start: gives the database its number in the store and settles the
  // pending contents of every kind. A database busy for longer than waitMs
  // is left for the next write. Returns the contents removed; never throws
  // (failures go to the log).
  static int Tidy(TFbConnection& connection, TConnection& db, int waitMs = 2000);

private:
  TFbConnection& m_fb;
  TConnection& m_db;
};
