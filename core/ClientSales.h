#pragma once
#include <QString>
#include <QVariant>

class TConnection;
struct TSession;

// The sales and documents of one client as the client card lists them, the
// sums over the client's sales, and the deletes of a sale and of a document.
namespace ClientSales {

// Quick-help topic of the tab.
inline constexpr int kSalesTopic = 1443;

// The client's sales that the user sees and that have a date, newest first:
// the parameter sub-selects (ClientListSql::ParamColumns over the sale
// parameter types, may be empty), every column of Sales, and f_ClientName,
// f_user2, f_StatusName, f_PayDate. The client number is the bound @0.
QString SalesListSql(const TSession& s, const QString& paramColumns);
// The same with the current sale parameter types read from the database.
QString SalesListSql(TConnection& db, const TSession& s);
// The documents of the client's sales that the user sees, latest date first:
// every column of Docs with f_StatusName, f_Client, f_Number_sales,
// f_Date_sales, f_Note_sales. The client number is the bound @0.
QString DocsListSql(const TSession& s, qint64 client);
// The stages of one sale with the stage name f_StageName. The sale is @0.
QString StagesSql();

// The client's totals over the sales the user sees, dated or not; a null
// value when the client has none.
struct TSums {
  QVariant Summ, Debt, Payment;
};
TSums Sums(TConnection& db, const TSession& s, qint64 client);
// "Сумма продажи: ", "Долг: ", "Сумма Оплаты: " with the sum's money text
// (nothing after the caption for a null sum).
QString SummCaption(const QVariant& sum);
QString DebtCaption(const QVariant& sum);
QString PaymentCaption(const QVariant& sum);

// A date as the lists and history lines show it: "dd.MM.yyyy".
QString DateText(const QVariant& value);

enum class TDeleteResult { Deleted, Refused, Missing };

// What the delete question of a sale names; Found false when the sale is gone.
struct TSaleHeader {
  bool Found = false;
  qint64 Client = 0;
  QString Number, Date, ClientName;
};
TSaleHeader SaleHeader(TConnection& db, qint64 sale);
// "Удаляемая продажа №… связана с клиентом …. Продолжить?"
QString SaleDeleteQuestion(const TSaleHeader& h);
// Deletes a sale for the user: a guest, or a user who may not edit the
// sale's client, is refused. In one transaction (joining the caller's): the
// history line of kind "Продажа" keyed by the sale, the Sales row, its stock
// movements (ProductOperations by f_saleid) and the client's change stamp.
// Lines, payments, documents and the rest stay. Throws TDbError.
TDeleteResult DeleteSale(TConnection& db, const TSession& s, qint64 sale);
// The delete command of a sale: a refusal says "Недостаточно прав…", the
// question is asked, Yes deletes. A failure is shown. True when deleted.
bool AskAndDeleteSale(TConnection& db, const TSession& s, qint64 sale);

struct TDocHeader {
  bool Found = false;
  qint64 Sale = 0;
  qint64 Client = 0;  // the client of the document's sale, 0 when the sale is gone
  QString TypeName, Number, Date;
};
TDocHeader DocHeader(TConnection& db, qint64 doc);
// "Удалить документ (…) №… от …"
QString DocDeleteQuestion(const TDocHeader& h);
// Deletes a document for the user (same rights as a sale, by the client of
// its sale): the history line of kind "Документ" keyed by the document's sale
// and the Docs row; its lines and the number counter stay. Throws TDbError.
TDeleteResult DeleteDoc(TConnection& db, const TSession& s, qint64 doc);
// The delete command of a document, as AskAndDeleteSale.
bool AskAndDeleteDoc(TConnection& db, const TSession& s, qint64 doc);

// May the user change the client's sales (delete, stages): not a guest, and
// the card may edit the client (CanEditClient); never for client 0.
bool MayChangeSales(TConnection& db, const TSession& s, qint64 client);
// May the user open a new sale for the client: not a guest, and the client
// is among those he may edit (ClientEditCondition). name gets the client's
// f_Name. Never for client 0.
bool MayCreateSale(TConnection& db, const TSession& s, qint64 client, QString* name = nullptr);

}  // namespace ClientSales
