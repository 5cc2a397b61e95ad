#pragma once
#include <QList>
#include <QString>
#include <QVector>

class TConnection;
struct TSession;

// One row of ProductTypes, with whether sub-folders exist.
struct TProductFolder {
  int Id = 0;
  int Parent = 0;
  QString Name;
  QString Note;
  bool HasChildren = false;
};

// The folder tree of the product catalogue (ProductTypes). Siblings are
// listed by f_Order, then by key; moving a folder swaps order values, so keys
// never change and products and sub-folders stay with their folder. Every
// walk of the parent links stops on a loop.
namespace ProductFolderStore {

// Who may change folders and products: the warehouse right, never a guest.
// The shared picker instance of the catalogue also needs the list right.
bool MayChange(const TSession& s, bool pickerInstance = false);

// The sub-folders of a folder (0: the top level) in their order, each with
// whether it has sub-folders of its own.
QVector<TProductFolder> Children(TConnection& db, int parent);
// The folder; Id 0 when there is none.
TProductFolder Read(TConnection& db, int id);
// A folder with this name under the parent exists (exceptId left out).
bool NameTaken(TConnection& db, int parent, const QString& name, int exceptId = 0);

// Every change throws TAppError for a user without the right.
// A new folder goes last among its siblings; returns its id.
int Create(TConnection& db, const TSession& s, int parent, const QString& name);
void Rename(TConnection& db, const TSession& s, int id, const QString& name);
void SetNote(TConnection& db, const TSession& s, int id, const QString& note);
// Swaps the folder with its previous (up) or next sibling; false when it has
// none. One transaction.
bool Move(TConnection& db, const TSession& s, int id, bool up);

bool HasSubfolders(TConnection& db, int id);
bool HasProducts(TConnection& db, int id);
// Products filed in the folder; 0 counts every product.
int ProductCount(TConnection& db, int folder);

// Deletes the folder. Sub-folders are deleted with it (depth first) or become
// top-level folders; its products are deleted (without the sale-line check)
// or leave every folder. One transaction. Returns the deleted folder ids.
QList<int> DeleteTree(TConnection& db, const TSession& s, int id, bool deleteSubfolders, bool deleteProducts);

}  // namespace ProductFolderStore
