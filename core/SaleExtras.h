#pragma once
#include <QDate>
#include <QString>
#include <QVector>

class TConnection;
struct TSession;

// The small satellites of a sale stored at once: its expenses
// (SaleExpenses), the persons working on it (SaleContacts) and its stages
// (Stages).
namespace SaleExtras {

inline const QString kExpenseHistoryKind = QStringLiteral("Затраты продажи");

// ---- expenses

// Stores an expense of the sale. With change false a new row is added and no
// history line written; with change true the expense expenseId is changed (a
// new row when there is none) with a line for its type and one for its
// amount when they differ. The type text becomes a value of list 23.
// Returns the row's id.
qint64 SaveExpense(TConnection& db, const TSession& session, qint64 saleId, qint64 clientId, qint64 expenseId,
                   bool change, const QString& saleNumber, const QString& typeText, double summ);
// Deletes the expense with its history line; false when it was gone.
bool DeleteExpense(TConnection& db, const TSession& session, qint64 saleId, qint64 expenseId,
                   const QString& saleNumber);
// The sum of the sale's expenses (0 without any).
double ExpensesTotal(TConnection& db, qint64 saleId);
// "Затраты (" + total + ")".
QString ExpensesCaption(double total);

// ---- persons

struct TPerson {
  QString Name;  // the contact's full name
  qint64 ContactId = 0;
};
// The contacts a menu offers: those of the client, or (client 0) our own
// employees, in the order they were stored.
QVector<TPerson> PersonChoices(TConnection& db, qint64 clientId);
// Adding and deleting a person need the right to change the sale
// (TRightsError otherwise).
qint64 AddPerson(TConnection& db, const TSession& session, qint64 saleId, qint64 contactId, bool isOur);
void DeletePerson(TConnection& db, const TSession& session, qint64 rowId);

// ---- stages

// One more than the sale's greatest stage number, 1 for a sale without stages.
int NextStageNumber(TConnection& db, qint64 saleId);
struct TStage {
  bool Exists = false;
  int Number = 0;
  QDate Date;
  QString StageName;
  QString Note;
};
TStage LoadStage(TConnection& db, qint64 stageId);
struct TStageResult {
  bool Saved = false;
  qint64 StageId = 0;
  QString Error;  // why nothing was written
};
// Stores the stage stageId (a new one when no row has that id). The date text
// may be empty; a text that is no date writes nothing. The stage text becomes
// a value of list 19.
TStageResult SaveStage(TConnection& db, const TSession& session, qint64 stageId, qint64 saleId, int number,
                       const QString& dateText, const QString& stageText, const QString& note);

}  // namespace SaleExtras
