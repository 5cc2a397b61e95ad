#pragma once
#include <QString>
#include <functional>

// What a file chosen as the database is, found before the program opens it.
enum class TDatabaseFileState { Ok, Foreign, Damaged, Busy, NoAccess };

struct TDatabaseFileCheck {
  TDatabaseFileState State = TDatabaseFileState::Foreign;
  QString Message;  // the Russian message for the user; empty when Ok
  bool Ok() const { return State == TDatabaseFileState::Ok; }
};

namespace DatabaseCheck {

// Whether the file passed its whole-file check: waits for the check's end.
using TSoundFile = std::function<bool()>;

// Opens the file for writing (so that SQLite first rolls back a journal left by
// a workstation that died while writing), runs the cheap checks (the header,
// the schema, the file's length against the page count the header gives, and
// the signature only the program's database has: Reg with f_version, Clients
// with its key f_Id and its number f_InternalId, Users with f_Login) and checks
// the integrity of the whole file. When a journal was left or the length is
// wrong, the whole file is checked before anything else; otherwise that check
// runs in a thread of its own while `alongside` runs in the caller's thread
// (the start copy, which reads the same file meanwhile and asks the given
// TSoundFile before it keeps what it wrote), and the result waits for both.
// Another workstation's writing is waited for up to busyTimeoutMs. Nothing is
// written into a file that fails the check.
TDatabaseFileCheck Check(const QString& path, int busyTimeoutMs,
                         const std::function<void(const TSoundFile&)>& alongside = {});

// Whether a backup written to target would replace the database file, its
// start copy or its schema file (or their journals).
bool NamesDatabaseFile(const QString& database, const QString& target);
// The message that refuses such a backup.
QString BackupRefusedText();

}  // namespace DatabaseCheck
