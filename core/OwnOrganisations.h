#pragma once
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

class TConnection;
struct TSession;

// The business's own organisations (UserInfo: the seller's requisites of the
// documents, one of them current), its own bank accounts (UserBanks, one of
// them the default of the documents) and its own employees (Contacts rows
// with f_isOur set). Every change is an administrator's: anyone else gets
// Refused and nothing is written. No widget here.
namespace OwnOrganisations {

enum class TOutcome { Done, Refused, Missing, Nothing };

inline const QString kNewOrganisationName = QStringLiteral("Новая организация");

// The refusal text for anyone but an administrator; empty for an administrator.
QString CheckAdmin(const TSession& session);

// ---- Organisations ----------------------------------------------------------------

// The 36 columns the requisites pages edit, in table order (f_usingName an
// integer, the others texts).
const QStringList& EditedColumns();
using TValues = QHash<QString, QVariant>;  // by column name of EditedColumns()

QString ListSql();  // every organisation, in table order
// Reads the edited columns (nulls as empty texts, f_usingName as 0 or 1);
// false when the row is gone.
bool Load(TConnection& db, qint64 id, TValues& values);
// Writes every edited column of the row (a column missing from values is
// written empty). Missing when the row is gone.
TOutcome Save(TConnection& db, const TSession& session, qint64 id, const TValues& values);
// Appends "Новая организация"; id is set to the new row.
TOutcome Add(TConnection& db, const TSession& session, qint64& id);
// Deletes an organisation unless it is the only one (Nothing). Afterwards,
// when no organisation is current, the first one becomes current.
TOutcome Delete(TConnection& db, const TSession& session, qint64 id);
// Makes the organisation the only current one, in one transaction.
TOutcome SetCurrent(TConnection& db, const TSession& session, qint64 id);
// The current organisation's id; 0 when none.
qint64 CurrentId(TConnection& db);

// ---- Own bank accounts -------------------------------------------------------------

struct TUserBank {
  QString Name, Filial, City, Account, Kor, BIK;
  bool UseToDoc = false;
};
QString BankListSql();
bool LoadBank(TConnection& db, qint64 id, TUserBank& bank);
// With UseToDoc set the other accounts lose the default first (one transaction).
TOutcome AddBank(TConnection& db, const TSession& session, const TUserBank& bank, qint64& id);
TOutcome EditBank(TConnection& db, const TSession& session, qint64 id, const TUserBank& bank);
TOutcome DeleteBank(TConnection& db, const TSession& session, qint64 id);

// ---- Own employees ----------------------------------------------------------------

// The own employees with the post's text as f_ValueDol.
QString EmployeeListSql();
// Deletes an own employee (never a contact person of a client).
TOutcome DeleteEmployee(TConnection& db, const TSession& session, qint64 id);

}  // namespace OwnOrganisations
