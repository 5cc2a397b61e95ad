/*
 * Writes, changes and deletes a sale's documents, and adds the bank accounts they can name. Create
 * opens one row per party, runs the column table over those rows to fill a growing INSERT, then
 * copies the sale's lines with a single INSERT … SELECT. Edit and Delete first read the stored
 * row, because the history text and the counter step need the old type and number. Rights and
 * input checks come before the transaction is opened, and every write, including history, counter
 * and client stamp, comes before its Commit. Apart from the session's warning flag, all lasting
 * state is in the database.
 */
#include "SaleDocs.h"

#include <QRegularExpression>
#include <QStringList>
#include <QVariantList>
#include <cmath>

#include "AmountWords.h"
#include "Collections.h"
#include "DocNumbering.h"
#include "Errors.h"
#include "Journal.h"
#include "Money.h"
#include "SaleRights.h"
#include "SaleStore.h"
#include "TConnection.h"
#include "TDataSet.h"
#include "TSession.h"
#include "TUtility.h"

namespace SaleDocs {

// The status text comes from a scalar subquery, not a join, so a document whose status id matches
// no CollectionValue row is still listed, with a NULL f_StatusName.
QString ListSql() {
  return QStringLiteral(
      "SELECT *, (SELECT CollectionValue.f_Value FROM CollectionValue WHERE CollectionValue.f_Id = f_Status) "
      "AS f_StatusName FROM Docs WHERE f_Sale = @0");
}

// Accepts "", "12", "12.", "12.5" and ".5"; rejects ".", "12,5", "-3" and "1 000". The pattern is
// compiled once and reused by later calls.
bool IsExtraNumber(const QString& text) {
  static const QRegularExpression re(QStringLiteral("^([0-9]+\\.?[0-9]*|\\.[0-9]+)$"));
  return text.isEmpty() || re.match(text).hasMatch();
}

QString ExtraNumberWords(const QString& text) {
  if (text.isEmpty()) return {};
  return AmountWords::AmountToWords(text.toDouble());
}

QString TotalInWords(double total) { return SaleStore::SummText(total); }

// The setting is taken from the SysParam row with the lowest f_id; further rows are ignored. A
// value that does not convert to a number gives 0 and so counts as off.
bool AutoNumberingOn(TConnection& db) {
  return db.Scalar(QStringLiteral("SELECT f_AvtonumDoc FROM SysParam ORDER BY f_id LIMIT 1")).toInt() != 0;
}

// This only asks for the counter's value; the step to the next number is made by
// DocNumbering::Advance in Create. Two dialogs open at once can therefore show the same proposal,
// which is why Create asks again inside its transaction.
QString Proposal(TConnection& db, const QString& typeName) {
  return QString::number(DocNumbering::Value(db, typeName));
}

// Built on the first call and then shared, so the returned reference stays valid. Several Field
// names are not table columns but aliases made by the queries in Create: f_UrCityName,
// f_UrRegion2, f_UrArea2, f_UrStreetName, f_CityName, f_PostName and f_osnovanie2. Renaming an
// alias there without changing it here raises no error: TSourceRow::Text finds no such column and
// the document gets empty text.
const std::vector<TSnapshotColumn>& SnapshotColumns() {
  using S = TSource;
  using F = TForm;
  // Placeholders are plain C strings so that nullptr can mean "none"; Create converts them with
  // fromUtf8. Their texts repeat kNoBank and kNoSigner from the header, so a change to one needs
  // the same change to the other.
  static const char* const kBank = "___________";
  static const char* const kDash = "-";
  static const std::vector<TSnapshotColumn> columns = {
      {"f_UserName", S::Organisation, "f_Name", F::OrgName, nullptr, nullptr},
      {"f_UserShortName", S::Organisation, "f_shortName", F::Plain, nullptr, nullptr},
      {"f_UserINN", S::Organisation, "f_INN", F::Plain, nullptr, nullptr},
      {"f_UserKPP", S::Organisation, "f_KPP", F::Plain, nullptr, nullptr},
      {"f_UserPhone", S::Organisation, "f_Phone", F::Plain, nullptr, nullptr},
      {"f_UserFax", S::Organisation, "f_Fax", F::Plain, nullptr, nullptr},
      {"f_UserEmail", S::Organisation, "f_email", F::Plain, nullptr, nullptr},
      {"f_UserAddress", S::Organisation, "f_Address", F::Plain, nullptr, nullptr},
      {"f_UserAddressYr", S::Organisation, "f_AddressYr", F::Plain, nullptr, nullptr},
      {"f_UserAddressKor", S::Organisation, "f_AddressKor", F::Plain, nullptr, nullptr},
      {"f_UserRukPost", S::Organisation, "f_RukPost", F::Plain, nullptr, nullptr},
      {"f_UserRukFIO", S::Organisation, "f_RukFIO", F::Plain, nullptr, nullptr},
      {"f_UserRukFIORod", S::Organisation, "f_RukFIORod", F::Plain, nullptr, nullptr},
      {"f_UserRukFIOShort", S::Organisation, "f_RukFIO", F::Short, nullptr, nullptr},
      {"f_UserRukFIORodShort", S::Organisation, "f_RukFIORod", F::Short, nullptr, nullptr},
      {"f_UserBuhPost", S::Organisation, "f_BuhPost", F::Plain, nullptr, nullptr},
      {"f_UserBuhFIO", S::Organisation, "f_BuhFIO", F::Plain, nullptr, nullptr},
      {"f_UserBuhFIORod", S::Organisation, "f_BuhFIORod", F::Plain, nullptr, nullptr},
      {"f_UserBuhFIOShort", S::Organisation, "f_BuhFIO", F::Short, nullptr, nullptr},
      {"f_UserBuhFIORodShort", S::Organisation, "f_BuhFIORod", F::Short, nullptr, nullptr},
      {"f_UserPodpisPost", S::Organisation, "f_PodpisPost", F::Plain, nullptr, nullptr},
      {"f_UserPodpisFIO", S::Organisation, "f_PodpisFIO", F::Plain, nullptr, nullptr},
      {"f_UserPodpisFIORod", S::Organisation, "f_PodpisFIORod", F::Plain, nullptr, nullptr},
      {"f_UserPodpisFIOShort", S::Organisation, "f_PodpisFIO", F::Short, nullptr, nullptr},
      {"f_UserPodpisFIORodShort", S::Organisation, "f_PodpisFIORod", F::Short, nullptr, nullptr},
      {"f_UserOsnovanie", S::Organisation, "f_osnovanie", F::Plain, nullptr, nullptr},

      {"f_UserBankName", S::OwnBank, "f_Name", F::Plain, nullptr, kBank},
      {"f_UserFilial", S::OwnBank, "f_Filial", F::Plain, nullptr, kBank},
      {"f_UserBankCity", S::OwnBank, "f_City", F::Plain, nullptr, kBank},
      {"f_UserBankAccount", S::OwnBank, "f_Account", F::Plain, nullptr, kBank},
      {"f_UserBankKor", S::OwnBank, "f_Kor", F::Plain, nullptr, kBank},
      {"f_UserBankBIK", S::OwnBank, "f_BIK", F::Plain, nullptr, kBank},

      {"f_ClientName", S::Client, "f_Name", F::ClientName, nullptr, nullptr},
      {"f_ClientShortName", S::Client, "f_ShortName", F::Plain, nullptr, nullptr},
      {"f_ClientINN", S::Client, "f_INN", F::Plain, nullptr, nullptr},
      {"f_ClientKPP", S::Client, "f_KPP", F::Plain, nullptr, nullptr},
      {"f_ClientOGRN", S::Client, "f_OGNR", F::Plain, nullptr, nullptr},
      {"f_ClientPhone", S::Client, "f_Phone", F::Plain, nullptr, nullptr},
      {"f_ClientFax", S::Client, "f_Fax", F::Plain, nullptr, nullptr},
      {"f_ClientMail", S::Client, "f_EMail", F::Plain, nullptr, nullptr},
      {"f_ClientIndex", S::Client, "f_UrIndex", F::Plain, nullptr, nullptr},
      {"f_ClientOblast", S::Client, "f_UrRegion2", F::Plain, nullptr, nullptr},
      {"f_ClientRayon", S::Client, "f_UrArea2", F::Plain, nullptr, nullptr},
      {"f_ClientCity", S::Client, "f_UrCityName", F::Plain, nullptr, nullptr},
      {"f_ClientStreet", S::Client, "f_UrStreetName", F::Plain, nullptr, nullptr},
      {"f_ClientHouse", S::Client, "f_UrHouse", F::Plain, nullptr, nullptr},
      {"f_ClientOffice", S::Client, "f_UrOffice", F::Plain, nullptr, nullptr},
      {"f_ClientFullAddress", S::Client, "f_UrFullAddress", F::Plain, nullptr, nullptr},
      {"f_ClientFulCorAdr", S::Client, "f_CorrFullAddress", F::Plain, nullptr, nullptr},
      {"f_ClientFulFakAdr", S::Client, "f_FactFullAddress", F::Plain, nullptr, nullptr},
      {"f_ClientRegOrg", S::Client, "f_RegOrg", F::Plain, nullptr, nullptr},
      {"f_ClientSerialNumber", S::Client, "f_SerialNumber", F::Plain, nullptr, nullptr},
      {"f_ClientIssueDate", S::Client, "f_IssueDate", F::Plain, nullptr, nullptr},

      {"f_ClientBankName", S::ClientBank, "f_Name", F::Plain, nullptr, kBank},
      {"f_ClientBankCity", S::ClientBank, "f_CityName", F::Plain, nullptr, kBank},
      {"f_ClientBankBIK", S::ClientBank, "f_BIK", F::Plain, nullptr, kBank},
      {"f_ClientBankKor", S::ClientBank, "f_KorAccount", F::Plain, nullptr, kBank},
      {"f_ClientBankRas", S::ClientBank, "f_Account", F::Plain, nullptr, nullptr},
      {"f_ClientBankAccount", S::ClientBank, "f_FaceAccount", F::Plain, nullptr, kBank},
      {"f_ClientBranch", S::ClientBank, "f_Branch", F::Plain, nullptr, kBank},

      {"f_ClientRukFIO", S::Signer, "f_FullName", F::Plain, nullptr, kDash},
      {"f_ClientRukPost", S::Signer, "f_PostName", F::Plain, nullptr, kDash},
      {"f_ClientRukFIORod", S::Signer, "f_FIORod", F::Fallback, "f_FullName", kDash},
      {"f_ClientRukPostRod", S::Signer, "f_PostRod", F::Fallback, "f_PostName", kDash},
      {"f_clientOsnovanie", S::Signer, "f_osnovanie2", F::Plain, nullptr, nullptr},
      {"f_clientOsnovanieRod", S::Signer, "f_osnovanieRod", F::Plain, nullptr, nullptr},
      {"f_ClientFamily_inic", S::Signer, "f_Family_inic", F::Plain, nullptr, nullptr},
  };
  return columns;
}

namespace {

QString quoted(const QString& s) { return QLatin1Char('"') + s + QLatin1Char('"'); }

// One source row read into a data set; empty when there is none.
struct TSourceRow {
  TDataSet Row;
  explicit TSourceRow(TConnection& db) : Row(&db) {}
  // A data set that was never opened counts as absent, just like a query that found nothing.
  // Create relies on this: it skips the query for a choice of 0 and still tests every source the
  // same way.
  bool Present() const { return Row.Active() && !Row.IsEmpty(); }
  // A column missing from the result gives empty text instead of an error, so a misspelt field
  // name shows up only as a blank in the document.
  QString Text(const char* field) const {
    const int column = Row.FieldIndex(QString::fromLatin1(field));
    if (column < 0) return {};
    return TUtility::VarToText(Row.Value(column));
  }
};

// May be called again on the same row object: the new SQL and parameters replace the old ones, as
// Create does when no organisation is marked current.
void openRow(TSourceRow& r, const QString& sql, const QVariantList& params) {
  r.Row.SQL = sql;
  r.Row.Params = params;
  r.Row.Open();
}

// Expects a row that is present; both uses in Create test Present() first.
QString valueOf(const TSnapshotColumn& c, const TSourceRow& r) {
  switch (c.Form) {
    case TForm::Plain:
      return r.Text(c.Field);
    case TForm::Short:
      return SaleStore::ShortPersonName(r.Text(c.Field));
    case TForm::Fallback: {
      const QString v = r.Text(c.Field);
      // A signer with an empty f_FIORod gets the text of f_FullName. If both are empty the result
      // is empty too; the "-" placeholder is for a missing signer row, not for blank fields.
      return v.isEmpty() ? r.Text(c.Alt) : v;
    }
    // The two name forms read fixed fields and ignore c.Field, so changing Field in the table has
    // no effect on them.
    case TForm::OrgName:
      return r.Row.Value(QStringLiteral("f_usingName")).toInt() == 1 ? r.Text("f_shortName") : r.Text("f_Name");
    case TForm::ClientName:
      return r.Text("f_NameUseForDoc") == QStringLiteral("Полное наименование") ? r.Text("f_Name")
                                                                                 : r.Text("f_ShortName");
  }
  return {};
}

// The status id as Docs.f_Status keeps it.
QString statusId(TConnection& db, const TSession& session, const THeader& h) {
  return Collections::GetValueId(db, h.StatusList.isEmpty() ? QStringLiteral("0") : h.StatusList, h.StatusText,
                                 Collections::MayChangeCollections(session));
}

// Called before the transaction opens, so a bad extra number stops the work with nothing written
// and no counter moved.
void checkNumbers(const THeader& h) {
  if (!IsExtraNumber(h.Number1) || !IsExtraNumber(h.Number2)) throw TAppError(kBadExtraNumber);
}

// An invalid date becomes a null QVariant, bound as SQL NULL, which the CASE expressions in Edit's
// UPDATE take to mean "keep the stored date".
QVariant dateOrNull(const QDate& d) { return d.isValid() ? QVariant(d) : QVariant(); }

// Columns and values of one INSERT, bound in order.
struct TInsert {
  QStringList Columns;
  QVariantList Values;
  // Adds to both lists together, so a column and its value share one index. Column names go into
  // the SQL text as they are and must come from constants in the code; only the values are bound.
  void Add(const char* column, const QVariant& value) {
    Columns << QString::fromLatin1(column);
    Values << value;
  }
  // Numbers the placeholders by position: columns a, b, c give "(a, b, c) VALUES (@0, @1, @2)".
  // Values must be passed to Exec in the same, unchanged order.
  QString Sql(const QString& table) const {
    QStringList marks;
    for (int i = 0; i < Values.size(); ++i) marks << QLatin1Char('@') + QString::number(i);
    return QStringLiteral("INSERT INTO ") + table + QStringLiteral(" (") + Columns.join(QStringLiteral(", ")) +
           QStringLiteral(") VALUES (") + marks.join(QStringLiteral(", ")) + QLatin1Char(')');
  }
};

// Serves both as the target list for DocProducts and, through lineValues, as the source list from
// SaleProducts, so each name must exist in both tables. lineValues splits it at commas, so it can
// hold plain column names only, not expressions.
const char* const kLineColumns =
    "f_Name, f_Price, f_PriceFloat, f_Size, f_SizeInt, f_Units, f_Summ, f_NDS, f_NDSSumm, f_TotalSumm, f_Excise, "
    "f_OKDP, f_City, f_NTD, f_TotalSummFloat, f_NDSSummFloat, f_TypePrice, f_TypePriceId, f_Discount, "
    "f_PriceNoDiscount, f_TotalSummNoDiscount, f_SummDiscount";

// The lines' columns as a document keeps them: value for value, but a sum
// that an earlier version kept with fractions of a kopeck is copied in
// kopecks, so that the lines add up to the document's total.
QString lineValues() {
  static const QStringList texts = {QStringLiteral("f_Summ"), QStringLiteral("f_NDSSumm"),
                                    QStringLiteral("f_TotalSumm")};
  static const QStringList numbers = {QStringLiteral("f_TotalSummFloat"), QStringLiteral("f_NDSSummFloat"),
                                      QStringLiteral("f_TotalSummNoDiscount"), QStringLiteral("f_SummDiscount")};
  QStringList out;
  for (const QString& c : QString::fromLatin1(kLineColumns).split(QLatin1Char(','))) {
    const QString column = c.trimmed();
    // Text sums are replaced only if they really carry fractions of a kopeck. For "12.34" the
    // difference is 0 and the stored text is copied with its formatting intact; for "12.345" it is
    // about 0.005, above the 0.00005 tolerance for floating-point noise, so the rounded value is
    // written. Where Kopecks does not return a real number, the text is copied unchanged.
    // QString::arg fills every %1 with the same column name.
    if (texts.contains(column))
      out << QStringLiteral("(CASE WHEN typeof(Kopecks(%1)) = 'real' AND abs(CAST(%1 AS REAL) - Kopecks(%1)) > 0.00005 "
                            "THEN CAST(Kopecks(%1) AS TEXT) ELSE %1 END)")
                 .arg(column);
    else if (numbers.contains(column))
      out << QStringLiteral("Kopecks(%1)").arg(column);
    else
      out << column;
  }
  return out.join(QStringLiteral(", "));
}

}  // namespace

TCreated Create(TConnection& db, const TSession& session, qint64 sale, qint64 client, const THeader& h,
                const TChoice& choice, const TFigures& f, bool numberIsProposal) {
  TCreated out;
  SaleRights::RequireSale(db, session, sale);
  checkNumbers(h);
  // The difference between total and expenses is checked as well, because it is stored as
  // f_SummRetabl and two acceptable amounts do not by themselves guarantee an acceptable
  // difference.
  for (const double amount : {f.Total, f.Nds, f.NoDiscount, f.Expenses, f.Total - f.Expenses}) Money::Require(amount);
  TTransaction tr(db);
  // A proposal is read afresh here, so the number stored can differ from h.Number that the dialog
  // showed. The caller should use out.Number afterwards; the history line does too.
  out.Number = numberIsProposal ? Proposal(db, h.TypeName) : h.Number;

  TInsert ins;
  ins.Add("f_Sale", sale);
  ins.Add("f_DocNumber", out.Number);
  ins.Add("f_DocDate", h.Date);
  ins.Add("f_DocType", h.DocType);
  ins.Add("f_TypeName", h.TypeName);
  ins.Add("f_Status", statusId(db, session, h));
  ins.Add("f_dopparam1", h.Param1);
  ins.Add("f_dopparam2", h.Param2);
  ins.Add("f_dopparam3", h.Param3);
  ins.Add("f_dopparamprop4islo1", h.Number1);
  ins.Add("f_dopparamprop4islo2", h.Number2);
  ins.Add("f_dopparamprop1", ExtraNumberWords(h.Number1));
  ins.Add("f_dopparamprop2", ExtraNumberWords(h.Number2));
  // For an invalid date the column is left out of the INSERT, so it takes the table's default.
  if (h.Data1.isValid()) ins.Add("f_dopparamData1", h.Data1);
  if (h.Data2.isValid()) ins.Add("f_dopparamData2", h.Data2);

  // The parties, read once each.
  TSourceRow org(db), ownBank(db), clientRow(db), clientBank(db), signer(db);
  openRow(org, QStringLiteral("SELECT * FROM UserInfo WHERE f_current = 1 ORDER BY f_Id LIMIT 1"), {});
  // With no row marked f_current = 1, the organisation with the lowest f_Id is used. If UserInfo
  // is empty, org stays absent and its columns, which have no placeholder, are left out of the
  // INSERT.
  if (!org.Present()) openRow(org, QStringLiteral("SELECT * FROM UserInfo ORDER BY f_Id LIMIT 1"), {});
  if (choice.OwnBank) openRow(ownBank, QStringLiteral("SELECT * FROM UserBanks WHERE f_Id = @0"), {choice.OwnBank});
  // The client is looked up by f_InternalId, not f_Id; if several rows share that id, the one with
  // the lowest f_Id is taken. The subqueries turn the address ids into the text that the column
  // table reads.
  openRow(clientRow,
          QStringLiteral("SELECT *, (SELECT f_Value FROM CollectionValue WHERE f_Id = f_UrCity) AS f_UrCityName, "
                         "(SELECT f_Value FROM CollectionValue WHERE f_Id = f_UrRegion) AS f_UrRegion2, "
                         "(SELECT f_Value FROM CollectionValue WHERE f_Id = f_UrArea) AS f_UrArea2, "
                         "(SELECT f_Value FROM CollectionValue WHERE f_Id = f_UrStreet) AS f_UrStreetName "
                         "FROM Clients WHERE f_InternalId = @0 ORDER BY f_Id LIMIT 1"),
          {client});
  if (choice.ClientBank)
    openRow(clientBank,
            QStringLiteral("SELECT *, (SELECT f_Value FROM CollectionValue WHERE f_Id = f_City) AS f_CityName "
                           "FROM Bangs WHERE f_Id = @0"),
            {choice.ClientBank});
  if (choice.Signer)
    openRow(signer,
            QStringLiteral("SELECT *, (SELECT f_Value FROM CollectionValue WHERE f_Id = f_Post) AS f_PostName, "
                           "(SELECT f_Value FROM CollectionValue WHERE f_Id = f_osnovanie) AS f_osnovanie2 "
                           "FROM Contacts WHERE f_Id = @0"),
            {choice.Signer});
  for (const TSnapshotColumn& c : SnapshotColumns()) {
    const TSourceRow* r = nullptr;
    switch (c.Source) {
      case TSource::Organisation: r = &org; break;
      case TSource::OwnBank: r = &ownBank; break;
      case TSource::Client: r = &clientRow; break;
      case TSource::ClientBank: r = &clientBank; break;
      case TSource::Signer: r = &signer; break;
    }
    // There are three outcomes. A present row writes its value, even an empty one; an absent row
    // writes the placeholder if there is one; otherwise the column is skipped. So with no client
    // bank chosen, f_ClientBankName gets the underscores while f_ClientBankRas is not set at all.
    // A chosen id whose row no longer exists is treated the same way as no choice.
    if (r->Present())
      ins.Add(c.Column, valueOf(c, *r));
    else if (c.Placeholder)
      ins.Add(c.Column, QString::fromUtf8(c.Placeholder));
  }

  // What remains of the total after expenses: a total of 1000 with expenses of 250 stores 750, as
  // a figure and in words.
  const double retabl = f.Total - f.Expenses;
  ins.Add("f_TotalSumm", f.TotalText);
  // The words spell the total as it prints: in kopecks.
  ins.Add("f_SummText", TotalInWords(Money::Kopecks(f.Total)));
  ins.Add("f_TotalNDS", f.NdsText);
  ins.Add("f_SummNDS", SaleStore::RoundMoney(f.Nds));
  ins.Add("f_SummNDSText", TUtility::MoneyToWords(Money::Kopecks(f.Nds)));
  ins.Add("f_SummNoDiscount", SaleStore::RoundMoney(f.NoDiscount));
  ins.Add("f_SummNoDiscountText", TUtility::MoneyToWords(f.NoDiscount));
  ins.Add("f_SummExpenses", SaleStore::RoundMoney(f.Expenses));
  ins.Add("f_SummExpensesText", TUtility::MoneyToWords(f.Expenses));
  ins.Add("f_SummRetabl", SaleStore::RoundMoney(retabl));
  ins.Add("f_SummRetablText", TUtility::MoneyToWords(retabl));
  ins.Add("f_Currency", f.Currency);

  db.Exec(ins.Sql(QStringLiteral("Docs")), ins.Values);
  // Must be read before the lines are inserted, because those inserts would replace the last id
  // and the lines need the id of the Docs row.
  out.DocId = db.LastInsertId();
  const QString lines = QString::fromLatin1(kLineColumns);
  // Lines are numbered afresh from 1 by f_Id: sale lines with ids 7, 9 and 12 get f_Index 1, 2 and
  // 3. A sale without lines inserts nothing here and the document is still created.
  db.Exec(QStringLiteral("INSERT INTO DocProducts (f_Doc, f_Index, ") + lines +
              QStringLiteral(") SELECT @0, ROW_NUMBER() OVER (ORDER BY f_Id), ") + lineValues() +
              QStringLiteral(" FROM SaleProducts WHERE f_Sale = @1 ORDER BY f_Id"),
          {out.DocId, sale});
  // The counter moves whether the number was proposed or typed by the user; Delete likewise steps
  // it back without looking at the number.
  DocNumbering::Advance(db, h.TypeName);
  Journal::AddEntry(db, session.UserId, kCreateKind, int(sale),
                    QStringLiteral("Для продажи ") + quoted(f.SaleNumber) + QStringLiteral(" Добавлен документ (") +
                        h.TypeName + QStringLiteral(") № ") + out.Number + QStringLiteral(" от ") + h.Date);
  SaleStore::TouchClient(db, client);
  tr.Commit();
  // Builds a throwaway table entry so that the name is chosen exactly as for f_UserName. If
  // f_usingName is 1 and f_shortName is blank, the name counts as missing even though f_Name is
  // filled.
  const bool noName = !org.Present() || valueOf(TSnapshotColumn{"", TSource::Organisation, "", TForm::OrgName, nullptr, nullptr}, org).trimmed().isEmpty();
  // Runs after Commit, so a creation that fails does not use up the session's one warning. The
  // flag is set through a const session, so the field has to stay mutable.
  if ((noName || org.Text("f_INN").trimmed().isEmpty()) && !session.OwnRequisitesWarned) {
    session.OwnRequisitesWarned = true;
    out.Warning = kNoOwnRequisites;
  }
  return out;
}

bool Edit(TConnection& db, const TSession& session, qint64 sale, qint64 client, qint64 doc, const THeader& h) {
  if (session.IsGuest()) return false;
  SaleRights::RequireSale(db, session, sale);
  checkNumbers(h);
  TTransaction tr(db);
  TDataSet row(&db);
  // Matching the sale as well as the id makes a document of another sale look like one that is
  // gone. The rights check above covers only the sale passed in, and the UPDATE below filters by
  // f_Id alone, so this query ties the two together.
  row.SQL = QStringLiteral("SELECT f_TypeName, f_DocNumber, f_DocDate FROM Docs WHERE f_Id = @0 AND f_Sale = @1");
  row.Params = {doc, sale};
  row.Open();
  if (row.IsEmpty()) return false;
  const QString storedType = TUtility::VarToText(row.Value(0));
  const QString storedNumber = TUtility::VarToText(row.Value(1));
  const QString storedDate = TUtility::VarToText(row.Value(2));
  const QString head = QStringLiteral("Для документа (") + storedType + QStringLiteral(") №") + storedNumber;
  // Each history line opens with the stored type and number, so after a change from 5 to 6 it
  // still names document 5 and then gives 6 as the new number. Changes to the status, parameters
  // or extra numbers write no line.
  const auto line = [&](const QString& text) { Journal::AddEntry(db, session.UserId, kDocKind, int(sale), head + text); };
  if (h.Number != storedNumber) line(QStringLiteral(" изменен номер на ") + quoted(h.Number));
  // Dates are compared as text, so the same day written in another format would be recorded as a
  // change.
  if (h.Date != storedDate) line(QStringLiteral(" изменена дата на ") + quoted(h.Date));
  if (h.TypeName != storedType) line(QStringLiteral(" изменен тип на ") + quoted(h.TypeName));

  // The words of the extra numbers are rewritten with the numbers so the pairs stay in step. A
  // NULL in @12 or @13 keeps the stored date, which means a date once set cannot be cleared
  // through Edit. The requisites, sums and lines are not touched, and changing the type moves no
  // counter.
  QString sql = QStringLiteral(
      "UPDATE Docs SET f_DocNumber = @0, f_DocDate = @1, f_DocType = @2, f_Status = @3, f_TypeName = @4, "
      "f_dopparam1 = @5, f_dopparam2 = @6, f_dopparam3 = @7, f_dopparamprop4islo1 = @8, f_dopparamprop4islo2 = @9, "
      "f_dopparamprop1 = @10, f_dopparamprop2 = @11, "
      "f_dopparamData1 = CASE WHEN @12 IS NULL THEN f_dopparamData1 ELSE @12 END, "
      "f_dopparamData2 = CASE WHEN @13 IS NULL THEN f_dopparamData2 ELSE @13 END WHERE f_Id = @14");
  db.Exec(sql, {h.Number, h.Date, h.DocType, statusId(db, session, h), h.TypeName, h.Param1, h.Param2, h.Param3,
                h.Number1, h.Number2, ExtraNumberWords(h.Number1), ExtraNumberWords(h.Number2), dateOrNull(h.Data1),
                dateOrNull(h.Data2), doc});
  SaleStore::TouchClient(db, client);
  tr.Commit();
  return true;
}

bool Delete(TConnection& db, const TSession& session, qint64 sale, qint64 client, qint64 doc) {
  if (session.IsGuest()) return false;
  SaleRights::RequireSale(db, session, sale);
  TTransaction tr(db);
  TDataSet row(&db);
  row.SQL = QStringLiteral("SELECT f_TypeName, f_DocNumber FROM Docs WHERE f_Id = @0 AND f_Sale = @1");
  row.Params = {doc, sale};
  row.Open();
  // Leaving here ends the transaction without Commit; nothing has been written yet, and the
  // counter is not set back for a document that is gone.
  if (row.IsEmpty()) return false;
  const QString type = TUtility::VarToText(row.Value(0));
  const QString number = TUtility::VarToText(row.Value(1));
  // Uses the type read from the stored row, so the counter stepped back is that of the document's
  // current type, which Edit may have changed since creation.
  DocNumbering::SetBack(db, type);
  Journal::AddEntry(db, session.UserId, kDocKind, int(sale),
                    QStringLiteral("Удален документ (") + type + QStringLiteral(") №") + number);
  db.Exec(QStringLiteral("DELETE FROM Docs WHERE f_Id = @0"), {doc});
  SaleStore::TouchClient(db, client);
  tr.Commit();
  return true;
}

qint64 AddOwnBank(TConnection& db, const QString& name, const QString& filial, const QString& city,
                  const QString& account, const QString& kor, const QString& bik, bool useToDoc) {
  TTransaction tr(db);
  // The marks are cleared before the insert; in the reverse order the new account would lose its
  // own mark. When useToDoc is false, the existing default stays as it is.
  if (useToDoc) db.Exec(QStringLiteral("UPDATE UserBanks SET f_UseToDoc = 0"));
  db.Exec(QStringLiteral("INSERT INTO UserBanks (f_Name, f_Filial, f_City, f_Account, f_Kor, f_BIK, f_UseToDoc) "
                         "VALUES (@0, @1, @2, @3, @4, @5, @6)"),
          {name, filial, city, account, kor, bik, useToDoc ? 1 : 0});
  const qint64 id = db.LastInsertId();
  tr.Commit();
  return id;
}

}  // namespace SaleDocs
