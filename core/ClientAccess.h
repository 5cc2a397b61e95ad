#pragma once
#include <QList>
#include <QSet>
#include <QString>
#include <QVector>
#include <functional>

class TConnection;

// Progress of a long write: clients done so far and clients in all.
using TAccessProgress = std::function<void(int done, int total)>;

// The outcome of a write over many clients. The clients are written in
// chunks, each in a transaction of its own: on a failure the chunks before it
// stay written and Done tells how many clients they held.
struct TGrantResult {
  int Total = 0;
  int Done = 0;
  QString Error;  // empty when every chunk was written
  bool Ok() const { return Error.isEmpty(); }
  // The message for the user after a failure.
  QString StoppedText() const;
  // The same where the write was all or nothing.
  QString NothingSavedText() const;
};

// Rights of one user on a folder, as the folder access window edits them.
struct TFolderRight {
  int User = 0;
  QString Login;
  bool Edit = false;
  bool View = false;
};

// Openings of clients to users (ClientUsers), folder rights (FoldersAccess)
// and users who share a reminder (RemUsersDostup).
namespace ClientAccess {

// Rows written per transaction (clients × users touched).
inline constexpr int kChunkRows = 5000;

// The folder and every folder below it, the folder first, each once. Parent
// links that form a loop end the walk instead of running it forever.
QList<int> FolderWithSubfolders(TConnection& db, int folder);
QString IdList(const QList<int>& ids);  // "3,7,12"
// Numbers from..to (to < 0: to the end) of a list of keys, comma-separated, for an IN (…) of SQL.
QString IdList(const QList<qint64>& ids, qsizetype from = 0, qsizetype to = -1);

// Opens every client to the user: mode 1 adds a view row where the user has
// none for the client; mode 2 lets the user edit every client he has a row for.
TGrantResult GrantAllClients(TConnection& db, int user, int mode, const TAccessProgress& progress = {},
                             int chunkRows = kChunkRows);

// Every user with his rights on the folder (false where no row is stored), in table order.
QVector<TFolderRight> ReadFolderRights(TConnection& db, int folder);
// Replaces the rights rows of the folders: one row per user and folder.
void SaveFolderRows(TConnection& db, const QList<int>& folders, const QVector<TFolderRight>& rights);
// Rebuilds the openings of every client filed in one of the folders: a user
// with "edit" gets an edit row, one with "view" only a view row, others none.
TGrantResult ApplyFolderRights(TConnection& db, const QList<int>& folders, const QVector<TFolderRight>& rights,
                               const TAccessProgress& progress = {}, int chunkRows = kChunkRows);
// Saving the folder access window: the rights rows and the rebuilt openings in
// one transaction. On a failure nothing is written (Done stays 0). progress is
// called first with (0, total) once the folder rows are written.
TGrantResult SaveFolderAccess(TConnection& db, const QList<int>& folders, const QVector<TFolderRight>& rights,
                              const TAccessProgress& progress = {}, int chunkRows = kChunkRows);
// The same for one client and the stored rights of one folder (not its subfolders).
void ApplyToClient(TConnection& db, int folder, qint64 client);

// Opens the clients of a statement (its f_InternalId column) to the checked
// users, where they have no row yet, and closes them to the unchecked users.
TGrantResult OpenClients(TConnection& db, const QString& clientSql, const QList<int>& checkedUsers,
                         const QList<int>& uncheckedUsers, const TAccessProgress& progress = {},
                         int chunkRows = kChunkRows);

// Users who share the reminder.
QSet<int> ReminderUsers(TConnection& db, int reminder);
// Adds a row for each checked user who has none, removes the rows of the unchecked ones.
void SaveReminderUsers(TConnection& db, int reminder, qint64 client, const QList<int>& checkedUsers,
                       const QList<int>& uncheckedUsers);

}  // namespace ClientAccess
