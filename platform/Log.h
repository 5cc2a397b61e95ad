#pragma once
#include <QString>

// The program's log of failures: what failed, the statement and SQLite's own
// text, which the user's messages leave out. One file in the user's
// configuration folder, readable by its owner only, kept small.
namespace Log {

QString FilePath();
// Tests point the log elsewhere; an empty path restores the default.
void SetFilePath(const QString& path);
// Appends a dated entry; a log that cannot be written is skipped silently.
void Write(const QString& what, const QString& detail = {});
inline void Write(const QString& what, const char* detail) {
  Write(what, detail ? QString::fromUtf8(detail) : QString());
}

}  // namespace Log
