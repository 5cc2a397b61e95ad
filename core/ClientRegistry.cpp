#include "ClientRegistry.h"

#include <QRegularExpression>
#include <QSet>

#include "ClientAccess.h"
#include "DatabaseFactory.h"
#include "Errors.h"
#include "Journal.h"
#include "ParamValueFunction.h"
#include "SqlDialect.h"
#include "TConnection.h"
#include "TSession.h"
#include "TSmartQuery.h"

namespace {

const QString kTrue = QStringLiteral(" true ");

// "(listed for the user [with a right] OR nobody listed)" for the client number column.
QString listedOrOpen(int user, const QString& clientColumn, const QString& right = {}) {
  return QStringLiteral(" (EXISTS (SELECT 1 FROM ClientUsers WHERE ClientUsers.f_client = %1 AND ClientUsers.f_user = %2%3)"
                        " OR NOT EXISTS (SELECT 1 FROM ClientUsers WHERE ClientUsers.f_client = %1))")
      .arg(clientColumn)
      .arg(user)
      .arg(right);
}

const QString kClientsColumn = QStringLiteral("Clients.f_internalId");

}  // namespace

// ---------------------------------------------------------------- visibility

namespace ClientVisibility {

bool MayChange(const TSession& s) { return s.IsAdmin() || s.IsUser(); }

QString ClientEditCondition(const TSession& s) {
  if (s.IsAdmin()) return kTrue;
  return listedOrOpen(s.UserId, kClientsColumn, QStringLiteral(" AND ClientUsers.f_allowEdit <> 0"));
}

QString ClientAccessCondition(const TSession& s) {
  if (s.IsAdmin()) return kTrue;
  return listedOrOpen(s.UserId, kClientsColumn);
}

namespace {
// His openings by the index on the user, and the clients nobody is listed for
// from their own table (kept by the database's triggers): both grow with what
// he sees, not with the file.
QString visibleSet(const TSession& s, const QString& column) {
  return QStringLiteral(" %1 IN (SELECT ClientUsers.f_client FROM ClientUsers WHERE ClientUsers.f_user = %2"
                        " UNION ALL SELECT UnlistedClients.f_client FROM UnlistedClients) ")
      .arg(column)
      .arg(s.UserId);
}

// The same set in a database without that table's triggers (one the start
// could not bring up to date): the clients nobody is listed for as the
// difference of two index scans merged in the number order.
QString visibleSetByScan(const TSession& s, const QString& column) {
  return QStringLiteral(" %1 IN (SELECT ClientUsers.f_client FROM ClientUsers WHERE ClientUsers.f_user = %2"
                        " UNION ALL SELECT f_InternalId FROM (SELECT AnyClient.f_InternalId FROM Clients AS AnyClient"
                        " EXCEPT SELECT Listed.f_client FROM ClientUsers AS Listed ORDER BY 1)) ")
      .arg(column)
      .arg(s.UserId);
}
}  // namespace

QString ClientListAccessCondition(TConnection& db, const TSession& s) {
  if (s.IsAdmin()) return kTrue;
  return DatabaseFactory::UnlistedClientsKept(db) ? visibleSet(s, kClientsColumn) : visibleSetByScan(s, kClientsColumn);
}

QString ClientAccessConditionOn(const TSession& s, const QString& prefix) {
  static const QRegularExpression identifier(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
  if (!identifier.match(prefix).hasMatch())
    throw TAppError(QStringLiteral("Недопустимое имя таблицы в условии доступа: ") + prefix);
  if (s.IsAdmin()) return kTrue;
  return listedOrOpen(s.UserId, prefix + QStringLiteral(".f_client"));
}

QString SaleAccessCondition(const TSession& s, qint64 client) {
  if (s.IsAdmin()) return kTrue;
  return listedOrOpen(s.UserId, client == 0 ? QStringLiteral("Sales.f_Client") : QString::number(client));
}

QString ReminderOwnerCondition(const TSession& s, const QString& role) {
  if (role == kRoleAdmin) return kTrue;
  return QStringLiteral(" ( f_user = %1 ) ").arg(s.UserId);
}

bool CanEditClient(TConnection& db, const TSession& s, qint64 client) {
  if (s.IsAdmin()) return true;
  const QString editOrLocked =
      listedOrOpen(s.UserId, kClientsColumn, QStringLiteral(" AND (ClientUsers.f_allowEdit <> 0 OR ClientUsers.f_noDel <> 0)"));
  return db.Scalar(QStringLiteral("SELECT f_internalId FROM Clients WHERE f_internalId = @0 AND") + editOrLocked, {client})
      .isValid();
}

QString GrantStatement(const QString& resultSql) {
  QString sql = resultSql;
  sql.replace(QStringLiteral("%s"), QStringLiteral(" "));
  return sql;
}

TGrantResult AddAccess(TConnection& db, const TSession& s, const QString& resultSql, int user) {
  if (!s.IsAdmin()) {
    TGrantResult r;
    r.Error = kNoRightsText;
    return r;
  }
  return ClientAccess::OpenClients(db, GrantStatement(resultSql), {user}, {});
}

}  // namespace ClientVisibility

// ---------------------------------------------------------------- list statements

namespace ClientListSql {

namespace {
// Every connection opened in the process can read the parameter columns.
[[maybe_unused]] const bool kParamValueAdded = (ParamValueFunction::Add(), true);
}  // namespace

QVector<TParamColumn> ParamTypes(TConnection& db, const QString& tip) {
  TSmartQuery q(&db);
  q.OpenWithParams(QStringLiteral("SELECT f_Id, f_TypeName, f_ValueType FROM OtherTypes WHERE f_TypeTip = @0 ORDER BY f_Id"),
                   {tip});
  QVector<TParamColumn> params;
  while (q.Next()) {
    TParamColumn p;
    p.Id = q.GetValue(QStringLiteral("f_Id")).toInt();
    p.Name = q.Query->Value(QStringLiteral("f_TypeName")).toString();
    p.ValueType = q.GetValue(QStringLiteral("f_ValueType")).toString();
    params << p;
  }
  return params;
}

QString ParamColumns(const QVector<TParamColumn>& params, const QString& owner) {
  // The owner is one of the two columns above, never a typed text.
  Q_ASSERT(owner == kClientParamOwner || owner == kSaleParamOwner);
  QString sql;
  for (const TParamColumn& p : params) {
    const char kind = p.ValueType == QLatin1String("Date") ? 'D' : p.ValueType == QLatin1String("Float") ? 'F' : 'S';
    sql += QStringLiteral(" ParamValue(%1, '%2', %3) AS Value%1, ").arg(p.Id).arg(QLatin1Char(kind)).arg(owner);
  }
  return sql;
}

QString ListColumns() {
  return QStringLiteral(
      " Clients.f_Id, Clients.f_InternalId, f_Name, f_ShortName, f_INN, f_CreateDate, f_vladelec, f_Phone, f_Fax, f_Web, "
      "f_EMail, f_dopInfo, f_UrFullAddress, f_FactFullAddress, f_CorrFullAddress, f_KPP, f_OKPO, f_PFR, f_OKOPF, f_OGNR, "
      "f_OKATO, f_FSS, f_OKSF, f_FOSM6, f_OKVED, f_RegOrg, f_IssueDate, f_SerialNumber, f_Comment, f_Instagram, "
      "f_VKontakte, f_Facebook, f_odnoklassniki, f_folder, ");
}

QString NameSelects() {
  return QStringLiteral(
      " (SELECT f_Value FROM CollectionValue WHERE f_Id = f_HowKnow) AS f_HowKnowName, "
      " (SELECT f_Value FROM CollectionValue WHERE f_Id = f_NumEmployee) AS f_NumEmployeeName, "
      " (SELECT f_Value FROM CollectionValue WHERE f_Id = f_Activity) AS f_ActivityName, "
      " (SELECT f_Value FROM CollectionValue WHERE f_Id = f_sost) AS f_sost, "
      " (SELECT f_Value FROM CollectionValue WHERE f_Id = f_Type) AS f_TypeName ");
}

QString LastRelationSelect() {
  return QStringLiteral("(SELECT Max(f_date) FROM Relations WHERE f_client = Clients.f_internalId) AS f_relDate");
}

namespace {
QString head(const QString& paramColumns, const QString& from = QStringLiteral(" FROM Clients WHERE  ")) {
  return QStringLiteral("SELECT ") + paramColumns + ListColumns() + NameSelects() + QStringLiteral(" , ") +
         LastRelationSelect() + from;
}
}  // namespace

namespace {
QString clientsWhere(int group, const QString& condition, const QString& access) {
  const QString groupPart =
      group == 0 ? QString()
                 : QStringLiteral(" f_internalId IN (SELECT f_client FROM ClientSample WHERE f_sample = %1) AND ").arg(group);
  return groupPart + condition + access;
}

QString folderWhere(const QString& folderIds, const QString& access) {
  return QStringLiteral("f_folder IN (") + folderIds + QStringLiteral(") AND ") + access;
}

const QString kCountHead = QStringLiteral("SELECT count(*) FROM Clients WHERE ");
}  // namespace

// Newest first; clients of one date by number, then by key, both downwards:
// the order of the index on the date and the number, which gives the first
// rows of the whole list without reading the rest. Every whole result is
// sorted instead ("+" keeps the indexes out of it): a walk of the index looks
// up the table for every row in the order of the dates, a sort reads it once
// in its own order. The list reads its whole result unsorted and sorts the
// rows it holds (WholeRead), which costs less than SQLite's sorter.
const QString kByIndex = QStringLiteral(" ORDER BY f_CreateDate DESC, Clients.f_InternalId DESC, Clients.f_Id DESC");
const QString kSorted = QStringLiteral(" ORDER BY +f_CreateDate DESC, +Clients.f_InternalId DESC, +Clients.f_Id DESC");

QString ClientsStatement(const QString& paramColumns, int group, const QString& condition, const QString& access) {
  return head(paramColumns) + clientsWhere(group, condition, access) + kSorted;
}

QString ClientsFirstRowsStatement(const QString& paramColumns, int group, const QString& condition, const QString& check) {
  // A group or a search is found by its condition and its few rows sorted.
  if (group != 0 || !condition.isEmpty()) return {};
  return head(paramColumns) + clientsWhere(group, condition, check) + kByIndex;
}

QString FolderStatement(const QString& paramColumns, const QString& folderIds, const QString& access, bool fromAccess) {
  if (!fromAccess) return head(paramColumns) + folderWhere(folderIds, access) + kSorted;
  // The user's clients are taken from his set, each one's folder read in the
  // index of the numbers with their folders ("+": the folders' own index is
  // not walked), and only the rows of the folders read from the table.
  return head(paramColumns, QStringLiteral(" FROM Clients INDEXED BY ixClientsNumberFolder WHERE  +")) +
         folderWhere(folderIds, access) + kSorted;
}

bool CanListFromAccess(TConnection& db, const TSession& s) {
  return !s.IsAdmin() && db.SchemaObjects(QStringLiteral("index"), {QStringLiteral("ixClientsNumberFolder")}) > 0;
}

TStagedOpen::TWholeRead WholeRead(const QString& statement) {
  if (!statement.endsWith(kSorted)) return {};
  return {statement.chopped(kSorted.size()),
          {{QStringLiteral("f_CreateDate"), true}, {QStringLiteral("f_InternalId"), true}, {QStringLiteral("f_Id"), true}}};
}

QString ClientsCountStatement(int group, const QString& condition, const QString& access) {
  // Every client, with no condition at all: SQLite counts the entries of its
  // smallest index without looking at a row.
  if (group == 0 && condition.isEmpty() && access == kTrue) return QStringLiteral("SELECT count(*) FROM Clients");
  return kCountHead + clientsWhere(group, condition, access);
}

QString FolderCountStatement(const QString& folderIds, const QString& access) {
  return kCountHead + folderWhere(folderIds, access);
}

QString FolderWithSubfolderIds(TConnection& db, int folder) {
  return ClientAccess::IdList(ClientAccess::FolderWithSubfolders(db, folder));
}

QString CleanKeyword(const QString& keyword) {
  // Names are stored with '"' for "'" (the card writes them so).
  QString k = keyword;
  k.replace(QLatin1Char('\''), QLatin1Char('"'));
  return k;
}

QVariantList KeywordPatterns(const QString& keyword) {
  const QString stored = CleanKeyword(keyword);
  QVariantList patterns{SqlDialect::ContainsPattern(stored)};
  if (stored != keyword) patterns << SqlDialect::ContainsPattern(keyword);
  return patterns;
}

QString KeywordMatch(const QString& value, int first, int count) {
  QStringList each;
  for (int i = 0; i < count; ++i)
    each << value + QStringLiteral(" LIKE @") + QString::number(first + i) + QLatin1String(SqlDialect::kLikeEscapeClause);
  return each.size() == 1 ? each.first() : QLatin1Char('(') + each.join(QStringLiteral(" OR ")) + QLatin1Char(')');
}

TClientCondition SearchCondition(const QString& keyword, int mode) {
  TClientCondition condition;
  condition.Values = KeywordPatterns(keyword);
  // Every value below is matched literally against the key word.
  const auto like = [n = int(condition.Values.size())](const char* value) {
    return KeywordMatch(QLatin1String(value), 0, n);
  };
  // Values of a reference list whose text matches.
  const auto listIds = [&like](int collection) {
    return QStringLiteral("(SELECT f_Id FROM CollectionValue WHERE f_Collection = %1 AND ").arg(collection) +
           like("f_Value") + QLatin1Char(')');
  };
  const QString kOr = QStringLiteral(" OR ");
  QString c;
  switch (mode) {
    case 0: c = like("f_INN"); break;
    case 1: c = like("f_Name") + kOr + like("f_ShortName"); break;
    case 2: c = QStringLiteral("f_Type IN ") + listIds(10); break;
    case 3:
      c = QStringLiteral("f_InternalId IN (SELECT f_Client FROM Contacts WHERE ") + like("Contacts.f_FirstName") + kOr +
          like("Contacts.f_SecondName") + kOr + like("Contacts.f_Patronymic") + QLatin1Char(')');
      break;
    case 4:
      c = like("f_EMail") + QStringLiteral(" OR f_InternalId IN (SELECT f_Client FROM Contacts WHERE ") +
          like("Contacts.f_EMail") + QLatin1Char(')');
      break;
    case 5:
      c = like("f_Phone") + kOr + like("f_Fax") +
          QStringLiteral(" OR EXISTS (SELECT 1 FROM Contacts WHERE Contacts.f_Client = Clients.f_InternalId AND (") +
          like("Contacts.f_WorkPhone") + kOr + like("Contacts.f_MobilePhone") + QStringLiteral("))");
      break;
    case 6: c = QStringLiteral("f_UrRegion IN ") + listIds(7); break;
    case 7: c = QStringLiteral("f_UrCity IN ") + listIds(6); break;
    case 8: c = QStringLiteral("f_Activity IN ") + listIds(1); break;
    case 9:
      c = QStringLiteral("f_InternalId IN (SELECT f_Client FROM Relations WHERE Relations.f_user IN "
                         "(SELECT f_Id FROM Users WHERE ") +
          like("f_Login") + QStringLiteral("))");
      break;
    default: return {};
  }
  condition.Sql = QStringLiteral(" (") + c + QStringLiteral(") AND ");
  return condition;
}

}  // namespace ClientListSql

// ---------------------------------------------------------------- deleting clients

QString TClientChange::RefusedText(const QString& heading) const {
  if (!AnyRefused()) return {};
  QStringList lines{heading};
  for (const QString& name : RefusedNames) lines << QStringLiteral("\"") + name + QStringLiteral("\"");
  if (RefusedHidden > 0) lines << QStringLiteral("и недоступные Вам клиенты: %1").arg(RefusedHidden);
  return lines.join(QLatin1Char('\n'));
}

namespace ClientDeletion {

QList<qint64> Editable(TConnection& db, const TSession& s, const QList<qint64>& clients, TClientChange& change) {
  QList<qint64> unique;
  QSet<qint64> seen;
  for (qint64 c : clients)
    if (!seen.contains(c)) {
      seen.insert(c);
      unique << c;
    }
  if (unique.isEmpty()) return {};
  // One statement: every existing client with his edit and view flags.
  TSmartQuery q(&db);
  q.Open(QStringLiteral("SELECT f_InternalId, f_Name, (%1) AS may_edit, (%2) AS may_see FROM Clients WHERE f_InternalId IN (%3)")
             .arg(ClientVisibility::ClientEditCondition(s), ClientVisibility::ClientAccessCondition(s), ClientAccess::IdList(unique)));
  QSet<qint64> editable;
  QHash<qint64, QString> refusedSeen;
  QSet<qint64> refusedHidden;
  while (q.Next()) {
    const qint64 n = q.GetValue(QStringLiteral("f_InternalId")).toLongLong();
    if (q.GetValue(QStringLiteral("may_edit")).toInt() != 0) editable.insert(n);
    else if (q.GetValue(QStringLiteral("may_see")).toInt() != 0) refusedSeen.insert(n, q.Query->Value(QStringLiteral("f_Name")).toString());
    else refusedHidden.insert(n);
  }
  QList<qint64> out;
  for (qint64 c : unique) {
    if (editable.contains(c)) out << c;
    else if (refusedSeen.contains(c)) change.RefusedNames << refusedSeen.value(c);
  }
  change.RefusedHidden += int(refusedHidden.size());
  return out;
}

namespace {
// One client, without a right check: only DeleteClients below calls it,
// after its check.
void DeleteOne(TConnection& db, int userId, qint64 client) {
  const QVariant name = db.Scalar(QStringLiteral("SELECT f_Name FROM Clients WHERE f_InternalId = @0"), {client});
  for (const char* table : {"Remembers", "ClientSample", "Sales", "Relations", "ClientUsers"})
    db.Exec(QStringLiteral("DELETE FROM %1 WHERE f_Client = @0").arg(QLatin1String(table)), {client});
  Journal::AddEntry(db, userId, QStringLiteral("Клиент"), int(client), QStringLiteral("Удален клиент ") + name.toString());
  db.Exec(QStringLiteral("DELETE FROM Clients WHERE f_InternalId = @0"), {client});
}
}  // namespace

TClientChange DeleteClients(TConnection& db, const TSession& s, const QList<qint64>& clients) {
  TClientChange change;
  if (!ClientVisibility::MayChange(s)) {
    change.NotAllowed = true;
    return change;
  }
  const QList<qint64> allowed = Editable(db, s, clients, change);
  if (allowed.isEmpty()) return change;
  TTransaction t(db);
  for (qint64 c : allowed) DeleteOne(db, s.UserId, c);
  t.Commit();
  change.Done = allowed;
  return change;
}

}  // namespace ClientDeletion
