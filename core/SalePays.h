#pragma once
#include <QDate>
#include <QString>

class TConnection;
struct TSession;

// The payments of a sale (table Pays): one payment stored with its history
// lines, or deleted with its line, in one transaction each.
namespace SalePays {

inline const QString kHistoryKind = QStringLiteral("Оплаты для продажа");

// A stored payment as the payment dialog shows it.
struct TPay {
  bool Exists = false;
  QDate Date;
  QString MethodName;
  double Summ = 0;
  QString Note;
};
TPay Load(TConnection& db, qint64 payId);

// What the payment dialog holds on OK.
struct TPayInput {
  QString Date;    // the date field's text, "dd.MM.yyyy"
  QString Method;  // a value of list 20, or a new text
  double Summ = 0;
  QString Note;
};

struct TSaveResult {
  bool Saved = false;
  qint64 PayId = 0;  // the stored payment (new or changed)
  QString Error;     // why nothing was written
};

// Stores the payment payId (a new one when no row has that id) of the sale,
// writing one history line per changed field; saleNumber is the sale's
// number as its field shows it. The amount is kept in kopecks; the sale's
// f_payment and f_dept follow. A date that is no date writes nothing.
TSaveResult SavePay(TConnection& db, const TSession& session, qint64 saleId, qint64 payId,
                    const QString& saleNumber, const TPayInput& input);

// Deletes the payment with its history line; the sale's f_payment and f_dept
// follow. False when it was gone already.
bool DeletePay(TConnection& db, const TSession& session, qint64 saleId, qint64 payId, const QString& saleNumber);

}  // namespace SalePays
