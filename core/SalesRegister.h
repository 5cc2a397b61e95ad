#pragma once
#include <QDate>
#include <QString>
#include <QVariantList>

class TConnection;
class TDataSet;
struct TSession;

// The registers of the page "Продажи/Документы": the sales of a period and
// the documents of a period, their search, the sums shown in the captions
// and the side card of one sale. Every statement carries the user's
// visibility condition; typed texts and dates are bound parameters.
namespace SalesRegister {

// Items of the state combo ("Все" … "Отгружено без оплаты") in their order.
QStringList StateItems();
// The sale state code of a combo index; -1 for "Все" (no condition).
int StateCode(int index);
// Items of the search mode combo ("Наименование" … "ИНН").
QStringList SearchModes();

struct TFilter {
  QDate From;               // null: no bound (01.01.1900)
  QDate To;                 // null: no bound (01.01.2100)
  int State = 0;            // index of the state combo
  bool Templates = false;   // only template sales of the monthly copy
  bool AutoCopies = false;  // only sales the monthly copy made
  int Mode = 0;             // index of the search mode combo
  QString Text;             // the search text
};

struct TStatement {
  QString Sql;
  QVariantList Params;
};

// The sales of the period: every column of Sales and f_SummToGrid_cur,
// f_user2, f_StatusName, f_CreateDate, f_INN, f_ClientName, f_PaySumm,
// f_PayDate, f_Dolg. paramColumns: the sale extra-parameter select items.
TStatement SalesStatement(const TSession& s, const TFilter& f, const QString& paramColumns = {});
// The documents dated in the period, newest first, with f_StatusName,
// f_Client, f_Number_sales, f_Date_sales, f_INNCLIENT, f_Note_sales. A
// document whose sale is gone is listed with empty sale columns.
TStatement DocsStatement(const TSession& s, const TFilter& f);

// Sums over the sales the user may see.
struct TSums {
  double Summ = 0;      // f_SummToGrid
  double Dept = 0;      // f_dept
  double Payment = 0;   // f_payment
  double Expenses = 0;  // f_SummExpenses
  double Retabl = 0;    // f_SummRetabl
};
// Of the period and state of the filter (no template flags, no search).
TSums PeriodSums(TConnection& db, const TSession& s, const TFilter& f);
// Of every sale.
TSums AllSums(TConnection& db, const TSession& s);
// A caption's sum: trunc(x × 100 + 0.5) / 100 in the shortest text with ".".
QString RoundedText(double value);
// A sum as the status line and the side card show it: the money text.
QString PlainText(double value);

// The side card of a sale: its client's figures.
struct TSaleCard {
  bool Found = false;
  QString Name;
  qint64 ClientRowId = 0;  // Clients.f_Id
  qint64 Client = 0;       // Clients.f_InternalId
  QString CreateDate;
  QString Phone;
  QString Email;
  QString Web;
  double Sales = 0;  // the sums of all sales of the client
  double Debt = 0;
};
TSaleCard ReadCard(TConnection& db, qint64 sale);
// The product lines of a sale (f_name, f_price, f_size, f_TotalSumm …).
void OpenSaleLines(TDataSet& query, qint64 sale);

// "Удалить документ (" + type + ") №" + number + " от " + date.
QString DeleteDocumentQuestion(const QString& type, const QString& number, const QString& date);
// Why the user may not delete the document of the sale's client; empty when he may.
QString DeleteRefusal(TConnection& db, const TSession& s, qint64 client);
// Deletes a document: its history line (kind "Документ", the document's
// sale) and its row together. Its lines and the number counter stay. False
// when there is no such document.
bool DeleteDocument(TConnection& db, const TSession& s, qint64 doc);

}  // namespace SalesRegister

// The automatic monthly documents: every template sale (f_docmatr) copied
// once per calendar month with its lines and its documents, numbered from
// the counters of their types.
namespace MonthlyDocs {

struct TResult {
  int Copied = 0;   // templates copied now
  int Skipped = 0;  // templates already copied this month
  int Failed = 0;   // templates whose copy failed (nothing of it was written)
  QString Error;    // the first failure
};
// today: the date of the copies (the month checked is today's).
TResult CreateMonthDocuments(TConnection& db, const QDate& today);

}  // namespace MonthlyDocs
