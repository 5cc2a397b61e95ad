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

// Whether the file passed the check of its pages: asked by the start copy
// after its last byte, before it keeps the copy.
using TSoundFile = std::function<bool()>;
// Takes every chunk of the file's bytes as the start copy reads them.
using TPageFeed = std::function<void(const char* bytes, qint64 offset, qint64 size)>;

// Opens the file for writing (so that SQLite first rolls back a journal left by
// a workstation that died while writing) and runs the cheap checks: the
// header, the schema, the file's length against the page count the header
// gives, the free-page list, a journal left beside the file, and the signature
// only the program's database has (Reg with f_version, Clients with its key
// f_Id and its number f_InternalId, Users with f_Login). `alongside` (the
// start copy) is then run while the file is held for reading, and is given a
// feed that looks at every page as the copy reads it (a b-tree page must have
// a sound header, any other page must name a page of the file or be on the
// free list). The whole file is checked (PRAGMA quick_check) only with cause:
// a journal was left, the length or the free list is wrong, or a page looked
// wrong; then the copy is dropped and made again only when the whole-file
// check finds nothing. Without `alongside` the whole file is always checked.
// Another workstation's writing is waited for up to busyTimeoutMs. Nothing is
// written into a file that fails the check.
TDatabaseFileCheck Check(const QString& path, int busyTimeoutMs,
                         const std::function<void(const TSoundFile&, const TPageFeed&)>& alongside = {});

// Whether a backup written to target would replace the database file, its
// start copy or its schema file (or their journals).
bool NamesDatabaseFile(const QString& database, const QString& target);
// The message that refuses such a backup.
QString BackupRefusedText();
// The file a backup named so is written to: the extension ".ovdb" is added
// only when the name lacks it.
QString BackupName(const QString& target);

}  // namespace DatabaseCheck
