#pragma once
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <vector>

class TConnection;
struct TSession;

// The lines of a sale (SaleProducts): their arithmetic, adding, editing,
// deleting, the discount walk and the sale's totals. Each change is one
// transaction with its history line, its stock movement row and the client's
// change stamp. A line's sums (before and after the discount, its VAT, its
// discount) are whole kopecks, rounded once where they are computed; prices
// keep what was typed. Text columns hold the decimal text of
// SaleStore::DecimalText, number columns money with four decimals.
namespace SaleLines {

inline const QString kHistoryKind = QStringLiteral("Товары продажи");

// The eight price types: caption and the Products column that gives the price.
struct TPriceType {
  const char* Caption;
  const char* Column;
};
const std::vector<TPriceType>& PriceTypes();
QStringList PriceTypeCaptions();

// VAT methods, in the order of the dialog's list.
enum TVatMethod { kNoVat = 0, kVatIncluded = 1, kVatAdded = 2 };
QStringList VatMethods();
struct TVat {
  double Amount = 0;
  double Total = 0;
};
// The VAT amount and total of a sum without VAT at a rate in percent.
TVat ComputeVat(int method, double sum, double rate);
// An amount less a percentage of it.
inline double Discounted(double amount, double percent) { return amount - amount * percent / 100; }
// Nearest whole number, halves to the even neighbour.
double RoundHalfEven(double value);

// What the line dialog holds when it is confirmed.
struct TLineInput {
  qint64 ProductId = 0;
  QString Name;
  QString Units;
  QString SizeText;  // the quantity as the field shows it
  double Size = 0;
  double Price = 0;    // p: unit price before discount
  double Summ = 0;     // s: sum without VAT
  double Rate = 0;     // VAT rate in percent
  double NdsSumm = 0;  // v
  double Total = 0;    // t: "Всего к оплате:"
  double Excise = 0;
  QString OKDP, City, NTD, Note;
  int TypePriceId = 0;
  QString TypePrice;
};

// The amount columns of a line at a discount percent (0: none).
struct TLineAmounts {
  double Discount = 0;
  double PriceNoDiscount = 0;
  double TotalNoDiscount = 0;
  double Price = 0;
  double Summ = 0;
  double NdsSumm = 0;
  double Total = 0;
  double SummDiscount = 0;
};
TLineAmounts Amounts(const TLineInput& in, double discount);

// The question before a discount is applied to a line.
QString DiscountQuestion(double discount);

// Adds a line (discount: the percent to apply, 0 when none or declined) with
// its history line, writes the sale's new total into Sales.f_Summ, adds the
// line's kind-1 movement row and touches the client. Returns the new line's
// id. saleNumber: the editor's number text. Throws TRightsError when the
// user may not change the sale (a guest, a view-only client).
qint64 AddLine(TConnection& db, const TSession& session, qint64 sale, const QString& saleNumber,
               const TLineInput& in, double discount);
// Rewrites a line (the quantity rounded to a whole number) with the history
// line of what changed, rewrites its kind-1 row when there is one and touches
// the client. Sales.f_Summ is left to the next save of the sale. False for a
// guest and for a line that is gone.
bool EditLine(TConnection& db, const TSession& session, qint64 sale, qint64 line, const QString& saleNumber,
              const TLineInput& in, double discount);
// Deletes the lines with a history line each and their movement rows, in one
// transaction; touches the client. Returns how many were deleted (0 for a guest).
int DeleteLines(TConnection& db, const TSession& session, qint64 sale, const QString& saleNumber,
                const QVariantList& lines);
// Sets the discount percent of all lines of the sale, or (name not null) of
// its lines of that name, recomputing their price and total from the stored
// undiscounted ones. VAT columns stay; no history line. Returns the lines
// changed (0 for a guest).
int ApplyDiscount(TConnection& db, const TSession& session, qint64 sale, double percent,
                  const QString* name = nullptr);

// The sale's totals: the sums of its lines' amounts, each line's amount in
// kopecks (a line stored with fractions of a kopeck counts as it prints).
struct TTotals {
  double Summ = 0;            // sum of f_TotalSummFloat
  double SummNDS = 0;         // sum of f_NDSSummFloat
  double SummNoDiscount = 0;  // sum of f_TotalSummNoDiscount
};
TTotals Totals(TConnection& db, qint64 sale);
// sum with one more line's amount added as that line counts in the totals.
double LinesTotal(double sum, double lineAmount);

// A country typed into a line becomes a value of list 4 when the user may
// change reference lists (an empty text or a known value adds nothing).
void RememberCountry(TConnection& db, const TSession& session, const QString& country);

}  // namespace SaleLines
