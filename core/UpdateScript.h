#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>

class TConnection;

// The one-time update script (../update.sql): one or more statements per line,
// run once and then emptied. A script is known by the hash of its bytes in the
// table UpdateScripts, so that it never runs twice, not even where the file
// cannot be emptied.
namespace UpdateScript {

enum State { Ran = 1, NotText = 2, CannotEmpty = 3 };

struct TOutcome {
  QStringList FailedStatements;  // each statement that failed, in order
  QString Notice;                // for an administrator: why the script was not run
  QByteArray Hash;               // of the script the notice is about
  State NoticeState = Ran;
};

// Whether a statement begins, ends or marks a transaction, compacts the file
// or attaches or detaches another (BEGIN, COMMIT, ROLLBACK, SAVEPOINT,
// RELEASE, END, VACUUM, ATTACH, DETACH): such a statement of a script is
// reported as failed and not run.
bool ControlsTransaction(const QString& statement);

// The statements of one line, split where SQLite sees a statement end.
QStringList SplitStatements(const QString& line);

// Runs the script at path once. A missing file is created empty. A script
// that is not UTF-8 text, or whose file cannot be emptied afterwards, is not
// run and yields a notice. The statements and the record of the run are
// written in one transaction, on a connection of the script's own: db's
// connection settings (and SQLite's settings for the whole process) are as
// before once it has run. Throws TDbError when the database refuses the
// transaction (busy): the script then stays for the next start.
TOutcome Run(TConnection& db, const QString& path);

// Records that the notice about the script was given, so that it is not
// given again for the same script.
void RecordNotice(TConnection& db, const QByteArray& hash, State state);

}  // namespace UpdateScript
