#pragma once
#include <QByteArray>
#include <QString>
#include <QVector>

#include "TReportEngine.h"

class TConnection;

// One row of the print-form tree: a folder or a form.
struct TPrintFormNode {
  int Id = 0;         // tree id: 10000/20000 for the folders, 10000 + ID or 20000 + ID for forms
  int Parent = 0;
  int Types = 0;      // 0 folder, 1 system form, 2 user form
  QString NameForm;
  int IdTrue = 0;     // PRINT_FORMS.ID or PRINT_FORMS_USER.ID
  int StaticKey = 0;
};

// Print forms of an object: the system forms of data.print and the user
// forms of the main database, their layouts and their data definitions.
namespace PrintForms {

// "Основные" with the system forms by STATICKEY, then "Пользовательские" with
// the user forms by ID.
QVector<TPrintFormNode> LoadTree(TConnection& print, TConnection& main, int typeId);
// The first form of a tree (a system one first); -1 when there is none.
int FirstForm(const QVector<TPrintFormNode>& tree);

// Opens a second connection to the main database that refuses every write.
void OpenReadOnly(TConnection& readOnly, const QString& databasePath);
// Whether a stored statement is one SELECT and nothing after it.
bool IsSingleSelect(TConnection& connection, const QString& sql);

// The data sets of the system form with the static key, each definition run
// on the read-only connection with the object's id as @0 (a statement without
// it runs unchanged), and, for clientId > 0, "КлиентДопПараметры" with typed
// columns. Throws TAppError with the reason; a refused statement gives
// "Печатная форма содержит недопустимый запрос.".
QVector<TReportDataset> BuildDatasets(TConnection& print, TConnection& readOnly, int staticKey, qint64 objectId,
                                      qint64 clientId);
// The typed client parameters: dates as dates, "Float" as CCur numbers.
TReportDataset ClientParams(TConnection& connection, qint64 clientId);

// The layout of a form (Types 1: data.print, 2: main database).
QByteArray Layout(TConnection& print, TConnection& main, int types, int id);
void StoreLayout(TConnection& print, TConnection& main, int types, int id, const QByteArray& bytes);
// A user form derived from a form; returns its new ID.
int CreateUserForm(TConnection& print, TConnection& main, const TPrintFormNode& from, int typeId, const QString& name);
void RenameUserForm(TConnection& main, int id, const QString& name);
void DeleteUserForm(TConnection& main, int id);

inline const QString kBadStatement = QStringLiteral("Печатная форма содержит недопустимый запрос.");

}  // namespace PrintForms
