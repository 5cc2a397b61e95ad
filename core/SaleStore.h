#pragma once
#include <QDate>
#include <QString>
#include <QVector>
#include <vector>

class TConnection;
struct TSession;

// The status of a sale (Sales.f_CloseState) with its radio on the status
// page, the name stored in Sales.f_StatusText and the page caption. Code 3 is
// not used; a new sale starts in code 2.
namespace SaleStatus {

struct TStatus {
  int Code;
  const char* Radio;    // objectName of the radio
  const char* Caption;  // the radio's text
  const char* Name;     // f_StatusText and the history text (code 1: see StoredName)
};
// In the radios' order, R0 to R8.
const std::vector<TStatus>& Table();
// The radio index (0..8) of a code, -1 for a code without a radio.
int RadioOfCode(int code);
// The code of radio index 0..8, -1 for none.
int CodeOfRadio(int radio);

// "Статус: " + the status name; code 1 reads "Статус: Закрыта". A code
// without a radio shows the stored name.
QString PageCaption(int code, const QString& storedName = {});

// ", долг: " + the debt in decimal text when the total less the paid sum is
// above 0, otherwise empty.
QString DebtText(double total, double paid);
// The name stored for a code; code 1 depends on the close result (0 and 1
// with nothing owed "Закрыта (оплата)", 1 with a debt "Закрыта (оплата, долг: N)",
// 2 "Закрыта (отказ)", any other empty).
QString StoredName(int code, int closeResult, const QString& debtText);
// The close result a save writes: "Открыта" clears it, "Закрыта (оплата)"
// turns 0 into 1, other codes keep it.
int CloseResultAfter(int code, int closeResult);
// Entering one of these codes takes the sale's goods off the shelf.
inline bool Ships(int code) { return code == 6 || code == 7; }

}  // namespace SaleStatus

// The plain routines of the sale editor: the Sales row, its history lines,
// the shipping deduction, the paid sum and debt.
namespace SaleStore {

// A number as the program writes decimal text: up to 15 significant digits,
// "." as separator, no trailing zeros, never an exponent.
QString DecimalText(double value);
// A money amount rounded to four decimals.
double RoundMoney(double value);
// The total as the registers read it: two decimals, ".", no thousands separator.
QString SummToGrid(double total);
// The total in words with " руб. " and " коп." (f_SummText): the words of the
// whole part, " руб. ", the words of the hundredths (" 00 " when none), " коп.".
QString SummText(double total);

// The proposed number of a new sale: one more than the client's greatest
// number (a sale without a number counts as 0), 1 for a client without sales.
int NextSaleNumber(TConnection& db, qint64 client);

// What the editor's fields hold when a sale is saved. Dates are the texts of
// the date fields ("dd.MM.yyyy", empty for none).
struct TSaleInput {
  qint64 ClientId = 0;
  QString Number;          // textNumber
  QString Date;            // cbDate
  QString Currency;        // cbCurrency: a value of list 16, or a new text
  double Summ = 0;         // textSumm
  double SummNDS = 0;      // textSummNDS
  double SummNoDiscount = 0;
  double ExpensesSum = 0;
  QString Note;            // mmNote
  int StatusCode = -1;     // the checked radio's code; -1: none (the stored code stays)
  int CloseResult = 0;     // cbCloseResult's item index
  QString CloseDate;       // the hidden textCloseDate
  QString DateShipment;    // textDateShipment
  QString StatusComment;   // commentStatus
  bool IsNew = false;      // this opening created the sale: f_user is written
  double Paid = 0;         // the paid sum, for the name of code 1
};

struct TSaveResult {
  bool Saved = false;
  qint64 SaleId = 0;     // the saved row
  int StatusCode = 0;    // the code stored
  int CloseResult = 0;   // the close result stored
  QString StatusName;    // f_StatusText stored
  QString Error;         // why nothing was written
};

// Writes the sale's row (inserting it when saleId names none), one history
// line per changed field, and, when the sale enters code 6 or 7 from another
// code, lowers the stock of its products by the lines' quantities. Everything
// stands or falls together; a refused date or number writes nothing. Joins a
// transaction the caller has open.
TSaveResult SaveSale(TConnection& db, const TSession& session, qint64 saleId, const TSaleInput& input);

// Opens a new sale of the client: the next number, the date given (today when
// empty), status "Заинтересованность", saved at once with its history lines;
// the number and the insert in one transaction. Returns the saved outcome.
TSaveResult CreateSale(TConnection& db, const TSession& session, qint64 client, const QString& date);

// The sale's total as it is owed, an SQL expression over the Sales row of
// the alias sales: f_Summ in kopecks; a total stored by an earlier version as
// the unrounded sum of lines with fractions of a kopeck reads as the sum of
// its lines' kopeck amounts (what its documents print). Null for no total.
QString TotalSql(const QString& sales);
// The total as the lists show it: f_SummToGrid, or for a total stored by an
// earlier version with fractions of a kopeck the sum of its lines' kopeck
// amounts (as TotalSql).
QString GridTotalSql(const QString& sales);
// The same for one sale (0 when it has none).
double StoredTotal(TConnection& db, qint64 sale);
// The total, the VAT total and the total before discount of the sale as the
// editor shows them, each read as TotalSql reads the total.
struct TStoredTotals {
  double Summ = 0;
  double SummNDS = 0;
  double SummNoDiscount = 0;
};
TStoredTotals StoredTotals(TConnection& db, qint64 sale);

// The sum of the sale's payments, each in kopecks (0 without payments).
double PaidSum(TConnection& db, qint64 sale);
struct TDebt {
  double Paid = 0;
  double Debt = 0;
};
// The paid sum and the debt of a total (the total in kopecks less paid);
// writes nothing.
TDebt Debt(TConnection& db, qint64 sale, double total);
// Keeps f_dept and f_payment of the sale in step with its stored total and
// its stored payments (decimal text); writes only when they differ. Returns
// what they hold.
TDebt StoreDebt(TConnection& db, qint64 sale);

// Removes a sale that its opening created, with the relation in its f_rel,
// in one transaction. Its lines, payments and other rows stay.
void CancelNewSale(TConnection& db, qint64 sale);

// Marks the client as changed now.
void TouchClient(TConnection& db, qint64 client);

// "Иванов Иван Петрович" → "Иванов И. П.".
QString ShortPersonName(const QString& fullName);

// The client's sales in status "Заинтересованность" or "Открыта".
struct TOpenSale {
  qint64 Id = 0;
  int Number = 0;
  QString Date;  // dd.MM.yyyy
  double Summ = 0;
  QString StatusText;
};
QVector<TOpenSale> OpenSales(TConnection& db, qint64 client);
// Binds an earlier sale to a relation: f_rel and the sale's date become the
// relation's (today when the date is not valid).
void BindToRelation(TConnection& db, qint64 sale, qint64 relation, const QDate& relationDate);

}  // namespace SaleStore
