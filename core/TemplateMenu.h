#pragma once
#include <QString>
#include <QVector>

class TConnection;
struct TSession;

// The drop-down menu of document templates on the settings page: design or
// delete a template of DocForms, by its DocFormIndex.
namespace TemplateMenu {

struct TItem {
  QString Caption;  // DocFormName; a null name reads "0"
  int Index = 0;    // DocFormIndex
};
// Every template in table order.
QVector<TItem> Items(TConnection& db);

// Why the template may not be designed (a system one); empty when it may.
QString DesignRefusal(TConnection& db, int index);
// Why the user may not delete it (no right, a system template); empty when he may.
QString DeleteRefusal(TConnection& db, const TSession& s, int index);
// Deletes the first row of that index by its key; false when none is left.
bool DeleteFirst(TConnection& db, int index);

}  // namespace TemplateMenu
