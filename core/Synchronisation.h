#pragma once
#include <QString>
#include <functional>

#include "TSession.h"

class TConnection;

// Merges another database file of the program into the current one: client
// groups and memberships, access rows, reference values, parameter types, and
// every client that is new there or was changed there later than here, with
// its parameters, contacts, bank accounts, files, reminders, relations and
// sales (documents, document lines, payments, stages, lines and files).
// The other file is attached read-only and never written.
namespace Synchronisation {

// What the progress window shows: each step starts with its text and the
// number of its rows, then advances row by row.
struct TProgress {
  std::function<void(int total, const QString& text)> Start;
  std::function<void()> Step;
};

struct TResult {
  bool Ok = false;
  QString Message;  // the Russian reason when not Ok
  int ClientsDone = 0;
  int ClientsTotal = 0;
  int ClientsCopied = 0;  // new or replaced clients
  bool FileRefused = false;  // the file was refused before anything was merged
};

// The message for a file that cannot be merged; a refusal adds its reason on
// a line of its own.
QString WrongFileText();
// The reasons: a damaged file, a file that is no database of the program, a
// database of a newer version of the program.
QString DamagedFileText();
QString ForeignFileText();
QString NewerFileText();
// A file SQLite does not take for a database at all: its header is damaged or
// it is some other file, which SQLite cannot tell apart.
QString DamagedOrForeignFileText();
// A file that does not exist.
QString MissingFileText(const QString& path);

// Runs the merge as the given administrator (his id takes the place of users
// the other file names and this one does not know). A failure ends the run
// with its reason and the count of clients processed; the client it happened
// in is left as it was, the clients before it stay merged.
TResult Run(TConnection& db, const TSession& session, const QString& sourcePath, const TProgress& progress = {});

}  // namespace Synchronisation
