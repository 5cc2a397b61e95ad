#pragma once
#include <QList>
#include <QString>
#include <QStringList>
#include <QVector>

#include "ClientRegistry.h"

class TConnection;
struct TSession;

// One row of Folders.
struct TFolder {
  int Id = 0;
  QString Name;
  int Parent = 0;
};

// The folder tree of clients as stored in Folders. Folders are always
// addressed by their id; every walk of the parent links stops on a loop.
namespace FolderStore {

inline const QString kNewFolderPrefix = QStringLiteral("<Новая_папка_");

// The subfolders of a folder (0: the top-level folders), in table order.
QVector<TFolder> Children(TConnection& db, int parent);
// The folder; Id 0 when there is none.
TFolder Read(TConnection& db, int id);
// The folders from the top down to the folder itself (without the root);
// empty when the folder does not exist.
QList<int> PathTo(TConnection& db, int folder);
// True when folder is ancestor or lies anywhere below it.
bool IsInside(TConnection& db, int folder, int ancestor);

// The name of a new folder: "<Новая_папка_N>", N one more than the number
// of folders whose name begins so, raised past the names already taken.
QString NewFolderName(TConnection& db);
// Appends a folder under parent; returns its id. Throws TAppError for a role
// that may not change data.
int CreateFolder(TConnection& db, const TSession& s, int parent, const QString& name);

// Another folder of the same parent has the name.
bool NameTaken(TConnection& db, int parent, const QString& name, int exceptId);
enum class TRenameResult { Renamed, Unchanged, Root, Duplicate, NotAllowed, Missing };
TRenameResult Rename(TConnection& db, const TSession& s, int id, const QString& newName);

// Moving a folder below another one (0: the top level).
struct TMoveResult {
  bool Moved = false;
  QString Name;  // the folder's name afterwards
  QString Refusal;
};
// Refused for the root, for a target that is the folder or lies below it,
// and for a role that may not change data. When folders under the target
// already have names that begin with the folder's name, the moved folder is
// renamed name + "(" + their number + ")".
TMoveResult MoveFolder(TConnection& db, const TSession& s, int id, int newParent);

// Clients filed in the folder and the folders below it (whoever may see them).
int FolderClientCount(TConnection& db, int folder);
bool FolderHasClients(TConnection& db, int folder);
// Clients filed in this one folder.
int OwnClientCount(TConnection& db, int folder);

// Deleting a folder with everything below it.
struct TFolderDeletion {
  TClientChange Clients;   // deleted and refused clients
  QList<int> DeletedFolders;
  bool FolderDeleted = false;  // the folder itself is gone
};
// Deletes the clients of the subtree that the user may edit (each with the
// history line of a deleted client, its reminders, group memberships and
// openings; its sales and contacts stay), then every folder of the subtree
// that no longer holds a refused client below it. One transaction.
TFolderDeletion DeleteFolderRecursive(TConnection& db, const TSession& s, int folder);

// Files the clients in the folder and gives each the folder's stored rights
// (as a client moved into a folder gets them). A user who is not an
// administrator moves only the clients he may edit. One transaction.
TClientChange MoveClients(TConnection& db, const TSession& s, const QList<qint64>& clients, int folder);

// Splits the text at every delimiter outside double quotes.
QStringList SplitQuoted(const QString& text, QChar delimiter);
// Client numbers of a "|12|40|7" text.
QList<qint64> IdsFromSelection(const QString& selectedIds);

}  // namespace FolderStore

// Quick-access groups of clients (Samples, ClientSample).
struct TClientGroup {
  int Id = 0;
  QString Name;
};

namespace GroupStore {

QVector<TClientGroup> List(TConnection& db);
// Every change below throws TAppError for a role that may not change data
// and for the group 0 ("Все").
int Add(TConnection& db, const TSession& s, const QString& name);
void Rename(TConnection& db, const TSession& s, int group, const QString& name);
void Clear(TConnection& db, const TSession& s, int group);
void Delete(TConnection& db, const TSession& s, int group);
// Adds the clients the user can see to the group (a pair may be stored
// twice); returns the rows added.
int AddMembers(TConnection& db, const TSession& s, const QList<qint64>& clients, int group);
// Removes the clients' rows of this group only; returns the rows removed.
int RemoveMembers(TConnection& db, const TSession& s, const QList<qint64>& clients, int group);

}  // namespace GroupStore
