/*
 * Joins two stores of print forms into one tree and produces what a chosen form needs: its data
 * sets and its layout bytes. The Types value of a node decides the store, 2 for PRINT_FORMS_USER
 * on the main connection and otherwise PRINT_FORMS on the print connection. Data definitions are
 * read from PRINT_FORMS alone, by static key, which is why a user form carries the key of the form
 * it came from. Stored statements pass IsSingleSelect before they run on the connection given as
 * read-only.
 */
#include "PrintForms.h"

#include <sqlite3.h>

#include "Errors.h"
#include "TConnection.h"
#include "TDataSet.h"

namespace PrintForms {

QVector<TPrintFormNode> LoadTree(TConnection& print, TConnection& main, int typeId) {
  QVector<TPrintFormNode> tree;
  // Columns are read by position, so both SELECTs below must keep the same order: 0 is ID, 1
  // STATICKEY, 5 NAMEFORM. The folder base keeps equal IDs of the two tables apart: ID 7 becomes
  // 10007 as a system form and 20007 as a user form.
  const auto add = [&](TConnection& c, const QString& sql, int folder, int types) {
    TDataSet q(&c);
    q.SQL = sql;
    q.Params = {typeId};
    q.Open();
    for (int r = 0; r < q.RecordCount(); ++r) {
      TPrintFormNode n;
      n.IdTrue = q.ValueAt(r, 0).toInt();
      n.StaticKey = q.ValueAt(r, 1).toInt();
      n.Id = folder + n.IdTrue;
      n.Parent = folder;
      n.Types = types;
      n.NameForm = q.ValueAt(r, 5).toString();
      tree << n;
    }
  };
  tree << TPrintFormNode{10000, 0, 0, QStringLiteral("Основные"), 0, 0};
  add(print, QStringLiteral("SELECT ID, STATICKEY, TYPEID, TYPESTR, USERFORM, NAMEFORM FROM  PRINT_FORMS "
                            "WHERE TYPEID=@0 ORDER BY STATICKEY"),
      10000, 1);
  tree << TPrintFormNode{20000, 0, 0, QStringLiteral("Пользовательские"), 0, 0};
  add(main, QStringLiteral("SELECT ID, STATICKEY, TYPEID, TYPESTR, USERFORM, NAMEFORM FROM PRINT_FORMS_USER "
                           "WHERE TYPEID=@0 ORDER BY ID "),
      20000, 2);
  return tree;
}

int FirstForm(const QVector<TPrintFormNode>& tree) {
  // Folders have Types 0 and match neither pass. The result is an index into the vector, not a
  // tree id: with no system forms and one user form the two folders take 0 and 1, so the answer is
  // 2.
  for (int types : {1, 2})
    for (int i = 0; i < tree.size(); ++i)
      if (tree[i].Types == types) return i;
  return -1;
}

void OpenReadOnly(TConnection& readOnly, const QString& databasePath) {
  readOnly.SetPath(databasePath);
  if (!readOnly.Connected()) readOnly.Open();
  readOnly.Exec(QStringLiteral("PRAGMA query_only = ON"));
}

bool IsSingleSelect(TConnection& connection, const QString& sql) {
  const QByteArray text = sql.toUtf8();
  sqlite3_stmt* stmt = nullptr;
  const char* tail = nullptr;
  // Preparing compiles the first statement without running it and leaves tail just behind it. Text
  // holding only blanks or comments succeeds with a null statement, hence the separate test.
  if (sqlite3_prepare_v2(connection.Handle(), text.constData(), int(text.size()), &stmt, &tail) != SQLITE_OK ||
      !stmt) {
    sqlite3_finalize(stmt);
    return false;
  }
  // SQLite also reports statements such as BEGIN and COMMIT as read-only; they return no columns,
  // so the column count rules them out.
  const bool readOnly = sqlite3_stmt_readonly(stmt) != 0 && sqlite3_column_count(stmt) > 0;
  sqlite3_finalize(stmt);
  // Nothing but blanks, semicolons and comments may follow the first statement.
  QString rest = QString::fromUtf8(tail);
  // Each pass strips blanks, semicolons and one comment, until something else or nothing is left.
  // For "; -- a\nSELECT 2" the remainder is "SELECT 2", so the text is refused; a comment without
  // an end swallows the rest and counts as empty.
  for (;;) {
    rest = rest.trimmed();
    while (rest.startsWith(QLatin1Char(';'))) rest = rest.mid(1).trimmed();
    if (rest.startsWith(QLatin1String("--"))) {
      const int eol = int(rest.indexOf(QLatin1Char('\n')));
      rest = eol < 0 ? QString() : rest.mid(eol + 1);
      continue;
    }
    if (rest.startsWith(QLatin1String("/*"))) {
      const int end = int(rest.indexOf(QLatin1String("*/")));
      rest = end < 0 ? QString() : rest.mid(end + 2);
      continue;
    }
    break;
  }
  return readOnly && rest.isEmpty();
}

TReportDataset ClientParams(TConnection& connection, qint64 clientId) {
  TDataSet types(&connection);
  types.SQL = QStringLiteral(
      "SELECT f_Id,f_TypeName,f_Collection,f_isCollection,f_TypeTip,f_ValueType FROM OtherTypes WHERE f_TypeTip = @0");
  types.Params = {QStringLiteral("1")};
  types.Open();
  QStringList aliases;
  // Starting with f_id keeps the SELECT valid when no parameter types exist, and lets each type
  // append its column with a leading comma.
  QString columns = QStringLiteral("f_id");
  for (int r = 0; r < types.RecordCount(); ++r) {
    const qint64 id = types.ValueAt(r, 0).toLongLong();
    const QString kind = types.ValueAt(r, 5).toString();
    // A date text that isDate rejects becomes NULL, and a NULL "Float" becomes 0. A client with no
    // OtherList row for the type still gets NULL in both cases, because the outer subquery finds
    // nothing. isDate, CDate and CCur are not built into SQLite, so the connection must provide
    // them.
    if (kind == QLatin1String("Date"))
      columns += QStringLiteral(", (SELECT (SELECT IIF(NOT isDate(f_Value), null , CDate(f_Value)) FROM CollectionValue "
                                "WHERE f_Id = OtherList.f_Value) FROM OtherList WHERE ");
    else if (kind == QLatin1String("Float"))
      columns += QStringLiteral(", (SELECT (SELECT CCur(IIF (f_Value is null, 0 , f_Value)) FROM CollectionValue "
                                "WHERE f_Id = OtherList.f_Value) FROM OtherList WHERE ");
    else
      columns += QStringLiteral(", (SELECT (SELECT f_Value FROM CollectionValue WHERE f_Id = OtherList.f_Value) "
                                "FROM OtherList WHERE ");
    // arg replaces both %1 markers, so id 5 filters on f_Type =5 and names the column Value5. The
    // alias on the next line must use the same name, here "Value5=" followed by the type's name.
    columns += QStringLiteral(" f_Type =%1 AND f_Client = Clients.f_InternalId) AS Value%1 ").arg(id);
    aliases << QStringLiteral("Value%1=").arg(id) + types.ValueAt(r, 1).toString();
  }
  TDataSet q(&connection);
  q.SQL = QStringLiteral("SELECT ") + columns + QStringLiteral(" FROM Clients WHERE Clients.f_InternalId=@0");
  q.Params = {clientId};
  q.Open();
  return TReportDataset::FromDataSet(QStringLiteral("КлиентДопПараметры"), q, aliases, true);
}

QVector<TReportDataset> BuildDatasets(TConnection& print, TConnection& readOnly, int staticKey, qint64 objectId,
                                      qint64 clientId) {
  QVector<TReportDataset> sets;
  TDataSet def(&print);
  def.SQL = QStringLiteral("select * FROM PRINT_FORMS WHERE STATICKEY=@0");
  def.Params = {staticKey};
  def.Open();
  if (!def.IsEmpty()) {
    for (int n = 1; n <= 12; ++n) {
      // The twelve slots are independent: an empty QUERY3 is skipped and QUERY4 still runs. A
      // refused statement throws and discards the sets built so far.
      const QString sql = def.Value(QStringLiteral("QUERY%1").arg(n)).toString();
      if (sql.trimmed().isEmpty()) continue;
      if (!IsSingleSelect(readOnly, sql)) throw TAppError(kBadStatement);
      TDataSet q(&readOnly);
      q.SQL = sql;
      q.Params = {objectId};
      q.Open();
      QStringList aliases;
      // PARAMn holds one alias per line; the carriage return of a CRLF ending is cut so that it
      // does not become part of the alias.
      for (QString line : def.Value(QStringLiteral("PARAM%1").arg(n)).toString().split(QLatin1Char('\n'))) {
        if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
        if (!line.isEmpty()) aliases << line;
      }
      sets << TReportDataset::FromDataSet(def.Value(QStringLiteral("NAMEPARAM%1").arg(n)).toString(), q, aliases);
    }
  }
  if (clientId > 0) sets << ClientParams(readOnly, clientId);
  return sets;
}

// The id is the table's own ID (IdTrue), not the tree id. Both tables can hold the same ID, so
// types has to come from the same node.
QByteArray Layout(TConnection& print, TConnection& main, int types, int id) {
  if (types == 2)
    return main.Scalar(QStringLiteral("select DATAFORM FROM PRINT_FORMS_USER WHERE ID =@0"), {id}).toByteArray();
  return print.Scalar(QStringLiteral("select DATAFORM FROM PRINT_FORMS WHERE ID =@0"), {id}).toByteArray();
}

void StoreLayout(TConnection& print, TConnection& main, int types, int id, const QByteArray& bytes) {
  if (types == 2)
    main.Exec(QStringLiteral("UPDATE PRINT_FORMS_USER SET DATAFORM = @0 WHERE ID = @1"), {bytes, id});
  else
    print.Exec(QStringLiteral("UPDATE PRINT_FORMS SET DATAFORM = @0 WHERE ID = @1"), {bytes, id});
}

int CreateUserForm(TConnection& print, TConnection& main, const TPrintFormNode& from, int typeId, const QString& name) {
  int staticKey = from.StaticKey;
  // The key is read again from the table, so from needs just a valid Types and IdTrue. Copying it
  // lets BuildDatasets find the data definition of the new form.
  if (from.Types == 2)
    staticKey = main.Scalar(QStringLiteral("SELECT STATICKEY FROM  PRINT_FORMS_USER WHERE ID=@0"), {from.IdTrue}).toInt();
  else
    staticKey = print.Scalar(QStringLiteral("SELECT STATICKEY FROM  PRINT_FORMS WHERE ID=@0"), {from.IdTrue}).toInt();
  const QByteArray layout = Layout(print, main, from.Types, from.IdTrue);
  main.Exec(QStringLiteral("INSERT INTO PRINT_FORMS_USER (STATICKEY, TYPEID, USERFORM, NAMEFORM, DATAFORM) "
                           "VALUES (@0, @1, 1, @2, @3)"),
            {staticKey, typeId, name, layout});
  // Must directly follow the INSERT on the same connection, before another insert replaces the
  // value.
  return int(main.LastInsertId());
}

void RenameUserForm(TConnection& main, int id, const QString& name) {
  main.Exec(QStringLiteral("UPDATE PRINT_FORMS_USER SET NAMEFORM = @0 WHERE ID = @1"), {name, id});
}

void DeleteUserForm(TConnection& main, int id) {
  main.Exec(QStringLiteral("DELETE FROM PRINT_FORMS_USER WHERE ID=@0"), {id});
}

}  // namespace PrintForms
