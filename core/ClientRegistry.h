#pragma once
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include "ClientAccess.h"
#include "TStagedOpen.h"

class TConnection;
struct TSession;

// The text of a refusal: the user lacks the right for a change.
inline const QString kNoRightsText = QStringLiteral("Недостаточно прав для изменения данных.");

// Which clients, sales and reminders the user sees or may change, as SQL
// fragments that stand after WHERE or AND. A fragment holds no typed text:
// only the user's id, a client number or a fixed table prefix. For an
// administrator every fragment is " true ".
namespace ClientVisibility {

// The role may change data: "администратор" or "пользователь" (a guest, or
// a session without a known role, only reads).
bool MayChange(const TSession& s);

// Clients the user may edit: he is listed with the edit right, or nobody is listed.
QString ClientEditCondition(const TSession& s);
// Clients the user may see: he is listed, or nobody is listed.
QString ClientAccessCondition(const TSession& s);
// The same clients for a whole list: the set of them is read once, from the
// user's own openings and the clients nobody is listed for (table
// UnlistedClients, or a scan of every client in a database without its
// triggers), instead of two look-ups for every client of the file (a
// statement about one client is cheaper with the fragment above).
QString ClientListAccessCondition(TConnection& db, const TSession& s);
// The same for rows whose client number is prefix.f_client (a table name or
// alias; anything else throws TAppError).
QString ClientAccessConditionOn(const TSession& s, const QString& prefix);
// Sales: by the sale's client (client 0) or by one given client.
QString SaleAccessCondition(const TSession& s, qint64 client);
// Reminders of the user; every reminder for the role "администратор".
QString ReminderOwnerCondition(const TSession& s, const QString& role);
// The card may edit the client: edit right, or the "no delete" lock, or nobody listed.
bool CanEditClient(TConnection& db, const TSession& s, qint64 client);

// The client statement of a composed filter made ready for a grant: its
// column marker "%s" becomes one blank. Plain text replacement: nothing else
// in the statement (an "@" in a typed value, say) is touched.
QString GrantStatement(const QString& resultSql);
// Opens every client of the filter statement to the user (a row where he has
// none). Only an administrator may; anyone else gets an error result.
TGrantResult AddAccess(TConnection& db, const TSession& s, const QString& resultSql, int user);

}  // namespace ClientVisibility

// An extra condition of the client list with the values of its @0, @1 …
// markers. The text ends in " AND " unless it is empty.
struct TClientCondition {
  QString Sql;
  QVariantList Values;
  bool IsEmpty() const { return Sql.isEmpty(); }
};

// One extra client parameter shown as a column "Value<id>".
struct TParamColumn {
  int Id = 0;
  QString Name;       // the column's caption
  QString ValueType;  // "String", "Date" or "Float"
  QString Field() const { return QStringLiteral("Value") + QString::number(Id); }
};

// The statements of the client list.
namespace ClientListSql {

inline constexpr int kSearchModes = 10;

// The extra parameters of clients (tip "1") or of sales (tip "2") in table order.
QVector<TParamColumn> ParamTypes(TConnection& db, const QString& tip = QStringLiteral("1"));
// One column per parameter, ValueN for the parameter N, each followed by
// ", "; empty without parameters. owner: the column the values belong to, Clients.f_InternalId
// for client parameters, Sales.f_id for sale parameters.
inline const QString kClientParamOwner = QStringLiteral("Clients.f_InternalId");
inline const QString kSaleParamOwner = QStringLiteral("Sales.f_id");
QString ParamColumns(const QVector<TParamColumn>& params, const QString& owner = kClientParamOwner);
// The client columns the list reads.
QString ListColumns();
// Names of the reference values, and the date of the last relation.
QString NameSelects();
QString LastRelationSelect();

// All visible clients, or those of one group, with an extra condition: the
// whole result, newest first.
QString ClientsStatement(const QString& paramColumns, int group, const QString& condition, const QString& access);
// The same rows in the same order for the first screen of the whole list
// (group 0, no condition; empty otherwise: the statement above serves): it
// follows the index on the creation date, so that its first rows come without
// reading the rest. check: ClientVisibility::ClientAccessCondition, a test of
// each client met on the way (reading the whole set first would cost more than
// the first rows).
QString ClientsFirstRowsStatement(const QString& paramColumns, int group, const QString& condition, const QString& check);
// The visible clients filed in the folders of the id list ("3,7,12").
// fromAccess: found from the user's set of clients (access from
// ClientVisibility::ClientListAccessCondition), not from the folders; see
// CanListFromAccess.
QString FolderStatement(const QString& paramColumns, const QString& folderIds, const QString& access,
                        bool fromAccess = false);
// A user's folder list may start from his clients: the session is not an
// administrator's and the database has the index of the numbers with their
// folders.
bool CanListFromAccess(TConnection& db, const TSession& s);
// How a list's whole result (a statement made above) is read: without its
// order, the rows then put in it by the reader.
TStagedOpen::TWholeRead WholeRead(const QString& statement);

// The number of clients the two statements above list, counted without
// reading their columns.
QString ClientsCountStatement(int group, const QString& condition, const QString& access);
QString FolderCountStatement(const QString& folderIds, const QString& access);

// The folder and every folder below it, as "3,7,12"; a loop in the parent
// links ends the walk.
QString FolderWithSubfolderIds(TConnection& db, int folder);

// The key word as names are stored: apostrophes become double quotes.
QString CleanKeyword(const QString& keyword);
// The patterns that find the key word literally anywhere in a value, each for
// a LIKE with the dialect's escape clause: the word as the card stores names
// (CleanKeyword) and, when it has an apostrophe, the word as typed too (a name
// imported from a workbook keeps its apostrophes). Every search box that looks
// for a typed word in the client's data uses them (the client list, the
// picker, the sales and documents registers).
QVariantList KeywordPatterns(const QString& keyword);
// The match of a value against count such patterns bound from @first on:
// "value LIKE @first ESCAPE '\'", or one such LIKE per pattern joined by OR
// in brackets.
QString KeywordMatch(const QString& value, int first, int count);
// The condition of a search mode 0..9 (empty for any other mode). The key
// word travels as the bound values KeywordPatterns(word).
TClientCondition SearchCondition(const QString& keyword, int mode);

}  // namespace ClientListSql

// The outcome of deleting (or moving) clients: what was done and what the
// user's rights refused.
struct TClientChange {
  QList<qint64> Done;
  QStringList RefusedNames;  // refused clients the user can see
  int RefusedHidden = 0;     // refused clients he cannot see
  bool NotAllowed = false;   // the role may change nothing
  bool AnyRefused() const { return !RefusedNames.isEmpty() || RefusedHidden > 0; }
  // The message for the user about the refused clients, empty when none.
  QString RefusedText(const QString& heading) const;
};

namespace ClientDeletion {

inline const QString kRefusedHeading = QStringLiteral("Не удалены клиенты, которых Вы не можете изменять:");

// Splits client numbers into those the user may edit and the refused ones
// (named when he can see them). Numbers without a client are dropped.
QList<qint64> Editable(TConnection& db, const TSession& s, const QList<qint64>& clients, TClientChange& change);
// Deletes the clients the user may edit, all in one transaction, each with
// its reminders, group memberships, sales, relations and openings, and writes
// the history line "Удален клиент …" for each. Contacts, bank accounts, files,
// parameter values and documents stay. A guest deletes nothing.
TClientChange DeleteClients(TConnection& db, const TSession& s, const QList<qint64>& clients);

}  // namespace ClientDeletion
