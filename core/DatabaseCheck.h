#pragma once
#include <QString>

// What a file chosen as the database is, found before the program opens it.
enum class TDatabaseFileState { Ok, Foreign, Damaged, Busy, NoAccess };

struct TDatabaseFileCheck {
  TDatabaseFileState State = TDatabaseFileState::Foreign;
  QString Message;  // the Russian message for the user; empty when Ok
  bool Ok() const { return State == TDatabaseFileState::Ok; }
};

namespace DatabaseCheck {

// Opens the file for writing (so that SQLite first rolls back a journal left by
// a workstation that died while writing), checks the file's integrity and then
// the signature only the program's database has: Reg with f_version, Clients
// with its key f_Id and its number f_InternalId, Users with f_Login. Another
// workstation's writing is waited for up to busyTimeoutMs. Nothing is written
// into a file that fails the check.
TDatabaseFileCheck Check(const QString& path, int busyTimeoutMs);

// Whether a backup written to target would replace the database file, its
// start copy or its schema file (or their journals).
bool NamesDatabaseFile(const QString& database, const QString& target);
// The message that refuses such a backup.
QString BackupRefusedText();
// The file a backup named so is written to: the extension ".ovdb" is added
// only when the name lacks it.
QString BackupName(const QString& target);

}  // namespace DatabaseCheck
