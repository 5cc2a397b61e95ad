/*
 * Lists the document templates, words the refusals for designing or deleting one, and deletes a
 * row. The system check and DeleteFirst share one query, so the row tested is the row that goes.
 * DeleteFirst looks at neither rights nor the system flag, so DeleteRefusal has to be asked first.
 */
#include "TemplateMenu.h"

#include "ClientRegistry.h"
#include "TConnection.h"
#include "TDataSet.h"
#include "TSession.h"

namespace TemplateMenu {

namespace {
const QString kFirst = QStringLiteral("SELECT f_id, DocFormSys FROM DocForms WHERE DocFormIndex = @0 ORDER BY f_id LIMIT 1");

bool isSystem(TConnection& db, int index) {
  TDataSet q(&db);
  q.SQL = kFirst;
  q.Params = {index};
  q.Open();
  // An index without a row counts as not system.
  return !q.IsEmpty() && q.Value(1).toBool();
}
}  // namespace

QVector<TItem> Items(TConnection& db) {
  TDataSet q(&db);
  q.SQL = QStringLiteral("SELECT DocFormName, DocFormIndex FROM DocForms ORDER BY f_id");
  q.Open();
  QVector<TItem> items;
  for (int r = 0; r < q.RecordCount(); ++r) {
    const QVariant name = q.ValueAt(r, 0);
    items.push_back({name.isNull() || !name.isValid() ? QStringLiteral("0") : name.toString(), q.ValueAt(r, 1).toInt()});
  }
  return items;
}

QString DesignRefusal(TConnection& db, int index) {
  return isSystem(db, index) ? QStringLiteral("Данный шаблон является системным и его нельзя изменить!") : QString();
}

QString DeleteRefusal(TConnection& db, const TSession& s, int index) {
  // Rights are settled before the database is read; a guest is refused even with the flag set.
  if (!s.MayDeleteTemplates || s.IsGuest()) return kNoRightsText;
  return isSystem(db, index) ? QStringLiteral("Данный шаблон является системным и его нельзя удалить!") : QString();
}

bool DeleteFirst(TConnection& db, int index) {
  const QVariant key = db.Scalar(kFirst, {index});
  if (!key.isValid()) return false;
  db.Exec(QStringLiteral("DELETE FROM DocForms WHERE f_id = @0"), {key});
  return true;
}

}  // namespace TemplateMenu
