#pragma once
#include <QDate>
#include <QString>
#include <vector>

class TConnection;
struct TSession;

// The printed documents of a sale (Docs with their lines in DocProducts).
// A document is a snapshot: the header typed in the document dialog, our
// organisation and the chosen bank accounts and signer, the client, the
// sale's totals with their words and the sale's lines are copied when it is
// created; editing changes the header only. The column names are read by the
// stored templates and stay as they are. Each change is one transaction with
// its history line, its counter step and the client's change stamp; a guest
// changes nothing.
namespace SaleDocs {

inline const QString kCreateKind = QStringLiteral("Документы продажи");
inline const QString kDocKind = QStringLiteral("Документ");
// What a document holds where no bank account, or no signer, was chosen.
inline const QString kNoBank = QStringLiteral("___________");
inline const QString kNoSigner = QStringLiteral("-");
inline const QString kBadExtraNumber = QStringLiteral("Дополнительное число прописью указано неверно.");

// The documents of a sale with the status text as f_StatusName (@0: the sale).
QString ListSql();

// The header as the document dialog holds it.
struct THeader {
  QString Number;
  QString Date;      // as shown, dd.MM.yyyy
  QString TypeName;  // the template's name, the key of its counter
  QString DocType;   // the template's DocFormIndex as decimal text
  QString StatusText;
  QString StatusList = QStringLiteral("101");
  QString Param1, Param2, Param3;
  QString Number1, Number2;  // the extra numbers as typed
  QDate Data1, Data2;        // invalid: the field is empty
};

// The rows the data-choice dialog chose; 0 where nothing was chosen.
struct TChoice {
  qint64 OwnBank = 0;
  qint64 ClientBank = 0;
  qint64 Signer = 0;
};

// The sale's figures as the sale editor shows them.
struct TFigures {
  QString SaleNumber;  // the sale's number as shown, for the history line
  QString TotalText;   // the total as shown
  double Total = 0;
  QString NdsText;  // the VAT total as shown
  double Nds = 0;
  double NoDiscount = 0;
  double Expenses = 0;
  QString Currency;
};

// An extra number may be empty or a decimal number typed with digits and at
// most one "." (a lone "." is none).
bool IsExtraNumber(const QString& text);
// The words of an extra number; empty for an empty text.
QString ExtraNumberWords(const QString& text);
// The total in words: whole roubles in words, " руб. ", the kopecks in words
// or " 00 ", " коп.".
QString TotalInWords(double total);

// Whether SysParam has automatic numbering switched on now.
bool AutoNumberingOn(TConnection& db);
// The number proposed for a new document of the template: its counter, "0"
// when it has none.
QString Proposal(TConnection& db, const QString& typeName);

// Where a requisite column of a new document takes its value from.
enum class TSource { Organisation, OwnBank, Client, ClientBank, Signer };
enum class TForm {
  Plain,          // the field's text
  Short,          // surname and initials of the field's full name
  Fallback,       // the field's text, or Alt's when it is empty
  OrgName,        // f_shortName when f_usingName is 1, else f_Name
  ClientName,     // f_Name when f_NameUseForDoc is "Полное наименование", else f_ShortName
};
struct TSnapshotColumn {
  const char* Column;
  TSource Source;
  const char* Field;
  TForm Form;
  const char* Alt;          // Fallback only
  const char* Placeholder;  // written when the source has no row; nullptr: left empty
};
// Every requisite column of Docs with its source, in the order of the table.
const std::vector<TSnapshotColumn>& SnapshotColumns();

struct TCreated {
  qint64 DocId = 0;
  QString Number;    // the number stored
  QString Warning;   // kNoOwnRequisites, to be shown, or ""
};
// Said once a session, at the first document created while our
// organisation's name or taxpayer number is empty.
inline const QString kNoOwnRequisites = QStringLiteral(
    "Не заполнены реквизиты вашей организации (наименование, ИНН): в документах они будут пустыми. "
    "Заполните их на странице «Реквизиты организации и банки».");
// Creates a document of the sale in one transaction: the Docs row, its lines
// (f_Index 1, 2, 3 … in the lines' order), the template's counter advanced,
// the history line and the client's change stamp. With numberIsProposal the
// number stored is the counter read inside the transaction. Throws TAppError
// on a database failure (nothing is written then) and on an extra number that
// is no number, and TRightsError when the user may not change the sale (a
// guest, a view-only client). Warning is kNoOwnRequisites the first time in a session that
// a document is created while our organisation's name or taxpayer number is
// empty.
TCreated Create(TConnection& db, const TSession& session, qint64 sale, qint64 client, const THeader& header,
                const TChoice& choice, const TFigures& figures, bool numberIsProposal);

// Changes the header of a document of the sale with up to three history
// lines (number, date, template); an invalid date leaves its column. False
// for a guest and for a document that is gone. Throws as Create.
bool Edit(TConnection& db, const TSession& session, qint64 sale, qint64 client, qint64 doc,
          const THeader& header);

// Deletes a document of the sale, sets its template's counter back by one
// and writes the history line. Its lines stay. False for a guest and for a
// document that is gone. Throws TAppError on a database failure.
bool Delete(TConnection& db, const TSession& session, qint64 sale, qint64 client, qint64 doc);

// Adds one of our bank accounts from the data-choice dialog (no right is
// needed); with useToDoc the other accounts lose their default mark in the
// same transaction. Returns the new id.
qint64 AddOwnBank(TConnection& db, const QString& name, const QString& filial, const QString& city,
                  const QString& account, const QString& kor, const QString& bik, bool useToDoc);

}  // namespace SaleDocs
