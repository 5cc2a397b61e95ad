/*
 * Builds the SQL and reads the figures behind lists of sales and documents, and makes monthly
 * copies of template sales. The list functions turn a filter into a statement with numbered
 * parameters: the period is bound as @0 and @1, the search patterns follow from @2, and access
 * conditions from ClientVisibility are added to the text. The sums reuse the same period and state
 * conditions, so they can be set beside a list. The monthly part copies a template sale with its
 * lines and documents, and recognises its own earlier copies by the marks it writes into Sales.
 */
#include "SalesRegister.h"

#include <QRegularExpression>
#include <QSet>
#include <cmath>
#include <iterator>

#include "ClientRegistry.h"
#include "DocNumbering.h"
#include "Money.h"
#include "Errors.h"
#include "Journal.h"
#include "SaleStore.h"
#include "SqlDialect.h"
#include "TConnection.h"
#include "TDataSet.h"
#include "TSession.h"

namespace SalesRegister {

namespace {

// A side of the period left unset falls back to one of these, so @0 and @1 are bound for every
// filter and the later pattern numbers never shift. Rows dated outside this span stay out even
// with an empty period.
const QDate kOpenStart(1900, 1, 1);
const QDate kOpenEnd(2100, 1, 1);

QString startOf(const TFilter& f) { return SqlDialect::IsoText(f.From.isValid() ? f.From : kOpenStart); }
QString endOf(const TFilter& f) { return SqlDialect::IsoText(f.To.isValid() ? f.To : kOpenEnd); }

// The code goes into the text as a number, not as a parameter, because a further parameter would
// collide with the patterns that start at @2. The item "Все" has code -1 and adds no condition;
// "Открыта" has code 0, hence the test for below zero rather than for zero.
QString stateCondition(const TFilter& f) {
  const int code = StateCode(f.State);
  return code < 0 ? QString() : QStringLiteral(" AND Sales.f_CloseState = %1").arg(code);
}

// The search's patterns are bound from @2 on (after the period's bounds).
constexpr int kFirstPattern = 2;

// A value matched literally against the typed text, as every search box does.
QString searchMatch(const QString& value, int patterns) {
  return ClientListSql::KeywordMatch(value, kFirstPattern, patterns);
}

// The search on the client of a sale (client: the column holding its number).
QString clientSearch(int mode, const QString& client, int patterns) {
  const auto like = [patterns](const char* value) { return searchMatch(QLatin1String(value), patterns); };
  // Filling %1 here leaves %2 as the lowest open place, so the later arg() in each case puts its
  // condition there.
  const QString onClient = QStringLiteral(" EXISTS (SELECT 1 FROM Clients sc WHERE sc.f_InternalId = %1 AND %2)").arg(client);
  switch (mode) {
    case 0: return onClient.arg(like("sc.f_Name"));
    case 2: return onClient.arg(QLatin1Char('(') + like("sc.f_Phone") + QStringLiteral(" OR ") + like("sc.f_Fax") + QLatin1Char(')'));
    case 3: return onClient.arg(like("sc.f_EMail"));
    case 4:
      return QStringLiteral(" EXISTS (SELECT 1 FROM Contacts sp WHERE sp.f_Client = %1 AND %2)")
          .arg(client, like("sp.f_FullName"));
    case 5: return onClient.arg(like("sc.f_INN"));
    default: return {};
  }
}

// The document's date as ISO text, as CDate gives it: the stored
// "dd.MM.yyyy" is rearranged in SQL, any other text goes through CDate.
QString docDate() {
  return QStringLiteral(
      "(CASE WHEN length(Docs.f_DocDate) = 10 AND substr(Docs.f_DocDate, 3, 1) = '.' AND substr(Docs.f_DocDate, 6, 1) = '.' "
      "THEN substr(Docs.f_DocDate, 7, 4) || '-' || substr(Docs.f_DocDate, 4, 2) || '-' || substr(Docs.f_DocDate, 1, 2) || "
      "' 00:00:00' ELSE CDate(Docs.f_DocDate) END)");
}

// The where text must number its parameters to match params, from @0 on.
TSums readSums(TConnection& db, const QString& where, const QVariantList& params) {
  TDataSet q(&db);
  // Each sale counts with its amounts in kopecks, as its row shows them.
  q.SQL = QStringLiteral("SELECT SUM(") + SaleStore::GridTotalSql(QStringLiteral("Sales")) +
          QStringLiteral("), SUM(Kopecks(f_dept)), SUM(Kopecks(f_payment)), SUM(f_SummExpenses), "
                         "SUM(f_SummRetabl) FROM Sales WHERE ") +
          where;
  q.Params = params;
  q.Open();
  TSums s;
  // An aggregate without GROUP BY yields one row even when no sale matches; its sums are then NULL
  // and read as 0.
  if (q.IsEmpty()) return s;
  s.Summ = q.Value(0).toDouble();
  s.Dept = q.Value(1).toDouble();
  s.Payment = q.Value(2).toDouble();
  s.Expenses = q.Value(3).toDouble();
  s.Retabl = q.Value(4).toDouble();
  return s;
}

}  // namespace

// The order is tied to the codes array in StateCode: an item's position is the index looked up
// there, so both must be changed together.
QStringList StateItems() {
  return {QStringLiteral("Все"),
          QStringLiteral("Заинтересованность"),
          QStringLiteral("Предзаказ"),
          QStringLiteral("Открыта"),
          QStringLiteral("Закрыта (оплата)"),
          QStringLiteral("Оплачено без отгрузки"),
          QStringLiteral("Оплачено частично без отгрузки"),
          QStringLiteral("Оплачено с отгрузкой"),
          QStringLiteral("Оплачено частично с отгрузкой"),
          QStringLiteral("Отгружено без оплаты")};
}

// Maps a position in StateItems to the f_CloseState code: index 3, "Открыта", gives 0 and index 2,
// "Предзаказ", gives 9. Index 0 and any index outside the list give -1, which stateCondition takes
// as no restriction.
int StateCode(int index) {
  static const int codes[] = {-1, 2, 9, 0, 1, 4, 5, 6, 7, 8};
  return index >= 0 && index < int(std::size(codes)) ? codes[index] : -1;
}

// Positions are the Mode values that clientSearch and the two list statements test, so a new mode
// belongs at the end, with its own case.
QStringList SearchModes() {
  return {QStringLiteral("Наименование"), QStringLiteral("Номер документа"), QStringLiteral("Телефон/Факс"),
          QStringLiteral("E-mail"),       QStringLiteral("ФИО контакта"),   QStringLiteral("ИНН")};
}

// paramColumns is pasted directly before "Sales.*", so it is either empty or ends with a comma. No
// ORDER BY is set here, so the row order is open unless the caller adds one.
TStatement SalesStatement(const TSession& s, const TFilter& f, const QString& paramColumns) {
  TStatement st;
  // The paid sum is read again where the debt needs it: an alias of the
  // select list cannot be used inside it.
  const QString total = SaleStore::GridTotalSql(QStringLiteral("Sales"));
  // f_PaySumm and the sum inside f_Dolg are NULL for a sale without payments, and so is the
  // difference taken from the total. f_PaySumm adds the payments as stored, while f_Dolg takes
  // each payment in kopecks first.
  st.Sql = QStringLiteral("SELECT ") + paramColumns + QStringLiteral(" Sales.*, ") + total +
           QStringLiteral(
               " AS f_SummToGrid_cur, CAST(f_SummNoDiscount AS REAL) AS f_SummNoDiscountShown, "
               " (SELECT f_Login FROM Users WHERE f_id = Sales.f_user) AS f_user2, "
               " (SELECT f_Name FROM CloseStates WHERE f_Index = Sales.f_CloseState) AS f_StatusName, "
               " (SELECT f_CreateDate FROM Clients WHERE f_InternalId = Sales.f_Client) AS f_CreateDate, "
               " (SELECT f_INN FROM Clients WHERE f_InternalId = Sales.f_Client) AS f_INN, "
               " (SELECT f_Name FROM Clients WHERE f_InternalId = Sales.f_Client) AS f_ClientName, "
               " (SELECT Sum(f_Summ) FROM Pays WHERE f_Sale = Sales.f_Id) AS f_PaySumm, "
               " (SELECT MAX(f_Date) FROM Pays WHERE f_Sale = Sales.f_Id) AS f_PayDate, "
               " Kopecks(") + total + QStringLiteral(" - (SELECT Sum(Kopecks(f_Summ)) FROM Pays WHERE f_Sale = Sales.f_Id)) AS f_Dolg "
               " FROM Sales WHERE (Sales.f_Date >= @0 AND Sales.f_Date <= @1) ");
  if (f.Templates) st.Sql += QStringLiteral(" AND Sales.f_docmatr <> 0 ");
  if (f.AutoCopies) st.Sql += QStringLiteral(" AND Sales.f_avtodoc <> 0 ");
  st.Sql += stateCondition(f);
  st.Sql += QStringLiteral(" AND ") + ClientVisibility::ClientAccessConditionOn(s, QStringLiteral("Sales"));
  // The search always applies: an empty text still asks for a non-empty field.
  const QVariantList patterns = ClientListSql::KeywordPatterns(f.Text);
  const int n = int(patterns.size());
  if (f.Mode == 1)
    st.Sql += QStringLiteral(" AND EXISTS (SELECT 1 FROM Docs sd WHERE sd.f_Sale = Sales.f_Id AND ") +
              searchMatch(QStringLiteral("sd.f_DocNumber"), n) + QLatin1Char(')');
  else if (const QString c = clientSearch(f.Mode, QStringLiteral("Sales.f_Client"), n); !c.isEmpty())
    st.Sql += QStringLiteral(" AND") + c;
  // The list order is the parameter numbering: start @0, end @1, then the patterns from
  // kFirstPattern on.
  st.Params = QVariantList{startOf(f), endOf(f)} + patterns;
  return st;
}

// Documents are selected by their own date, not by the date of their sale. Of the filter, the
// period, the text and its mode count here; the state, Templates and AutoCopies are not consulted.
TStatement DocsStatement(const TSession& s, const TFilter& f) {
  TStatement st;
  st.Sql = QStringLiteral(
               "SELECT Docs.*, "
               " (SELECT CollectionValue.f_Value FROM CollectionValue WHERE CollectionValue.f_Id = Docs.f_Status) AS f_StatusName, "
               " Sales.f_Client AS f_Client, Sales.f_Number AS f_Number_sales, Sales.f_Date AS f_Date_sales, "
               " (SELECT f_INN FROM Clients WHERE f_InternalId = Sales.f_Client) AS f_INNCLIENT, "
               " Sales.f_Note AS f_Note_sales "
               " FROM Docs LEFT JOIN Sales ON Sales.f_Id = Docs.f_Sale WHERE ") +
           ClientVisibility::SaleAccessCondition(s, 0) + QStringLiteral(" AND (") + docDate() + QStringLiteral(" >= @0 AND ") +
           docDate() + QStringLiteral(" <= @1) ");
  st.Params = {startOf(f), endOf(f)};
  // Unlike in SalesStatement, a blank text adds no search, so documents with an empty number or
  // client field stay in the list. The patterns are bound inside this branch because their
  // placeholders exist only here.
  if (!f.Text.trimmed().isEmpty()) {
    const QVariantList patterns = ClientListSql::KeywordPatterns(f.Text);
    const int n = int(patterns.size());
    if (f.Mode == 1)
      st.Sql += QStringLiteral(" AND ") + searchMatch(QStringLiteral("Docs.f_DocNumber"), n);
    else if (const QString c = clientSearch(f.Mode, QStringLiteral("Sales.f_Client"), n); !c.isEmpty())
      st.Sql += QStringLiteral(" AND") + c;
    st.Params << patterns;
  }
  st.Sql += QStringLiteral(" ORDER BY ") + docDate() + QStringLiteral(" DESC");
  return st;
}

// Follows the period and the state of the filter but not its search text, Templates or AutoCopies,
// so the sums can cover more sales than a searched list shows.
TSums PeriodSums(TConnection& db, const TSession& s, const TFilter& f) {
  return readSums(db,
                  QStringLiteral("(Sales.f_Date >= @0 AND Sales.f_Date <= @1)") + stateCondition(f) +
                      QStringLiteral(" AND ") + ClientVisibility::SaleAccessCondition(s, 0),
                  {startOf(f), endOf(f)});
}

TSums AllSums(TConnection& db, const TSession& s) {
  return readSums(db, ClientVisibility::SaleAccessCondition(s, 0), {});
}

// An amount for which Money::Check returns a text is rounded in plain double arithmetic instead of
// through TMoney. On that path 1.236 becomes 124.1, is cut to 124 and gives "1.24".
QString RoundedText(double value) {
  if (!Money::Check(value).isEmpty()) return SaleStore::DecimalText(std::trunc(value * 100 + 0.5) / 100);
  return TMoney::FromDouble(value).RoundedToHundredths().Decimal();
}

QString PlainText(double value) { return Money::Text(value); }

// f_Prod and f_Dolg add up all sales of the client, not just the one asked for. The LEFT JOIN
// keeps a sale whose client row is gone: Found is then true, with empty texts and a client number
// of 0.
TSaleCard ReadCard(TConnection& db, qint64 sale) {
  TSaleCard card;
  TDataSet q(&db);
  q.SQL = QStringLiteral(
              "SELECT c.f_Name, c.f_Id, c.f_InternalId, c.f_CreateDate, c.f_Phone, c.f_EMail, c.f_Web, "
              " (SELECT SUM(") +
          SaleStore::GridTotalSql(QStringLiteral("t")) +
          QStringLiteral(
              ") FROM Sales t WHERE t.f_Client = s.f_Client) AS f_Prod, "
              " (SELECT SUM(Kopecks(f_dept)) FROM Sales t WHERE t.f_Client = s.f_Client) AS f_Dolg "
              "FROM Sales s LEFT JOIN Clients c ON c.f_InternalId = s.f_Client WHERE s.f_Id = @0");
  q.Params = {sale};
  q.Open();
  if (q.IsEmpty()) return card;
  card.Found = true;
  card.Name = q.Value(0).toString();
  card.ClientRowId = q.Value(1).toLongLong();
  card.Client = q.Value(2).toLongLong();
  const QVariant created = q.Value(3);
  // The column may arrive as a date-time or as text; a date-time is formatted as day, month and
  // year, text is shown as stored.
  card.CreateDate = created.typeId() == QMetaType::QDateTime ? created.toDateTime().toString(QStringLiteral("dd.MM.yyyy"))
                                                                : created.toString();
  card.Phone = q.Value(4).toString();
  card.Email = q.Value(5).toString();
  card.Web = q.Value(6).toString();
  card.Sales = q.Value(7).toDouble();
  card.Debt = q.Value(8).toDouble();
  return card;
}

// The caller owns the dataset and gets it back open. Ordering by key keeps the lines in a stable
// order between readings.
void OpenSaleLines(TDataSet& query, qint64 sale) {
  query.SQL = QStringLiteral("SELECT * FROM SaleProducts WHERE f_Sale = @0 ORDER BY f_Id");
  query.Params = {sale};
  query.Open();
}

QString DeleteDocumentQuestion(const QString& type, const QString& number, const QString& date) {
  return QStringLiteral("Удалить документ (") + type + QStringLiteral(") №") + number + QStringLiteral(" от ") + date;
}

// An empty result means the deletion may go ahead. The general right is asked first; client 0
// stands for no client, and then the check on the particular client is skipped.
QString DeleteRefusal(TConnection& db, const TSession& s, qint64 client) {
  if (!ClientVisibility::MayChange(s)) return kNoRightsText;
  if (client != 0 && !ClientVisibility::CanEditClient(db, s, client)) return kNoRightsText;
  return {};
}

// Rights are not consulted here; DeleteRefusal answers that question beforehand. False means there
// was no such document, and then nothing is logged or deleted.
bool DeleteDocument(TConnection& db, const TSession& s, qint64 doc) {
  TTransaction tx(db);
  TDataSet q(&db);
  q.SQL = QStringLiteral("SELECT f_Sale, f_TypeName, f_DocNumber, f_DocDate FROM Docs WHERE f_Id = @0");
  q.Params = {doc};
  q.Open();
  if (q.IsEmpty()) return false;
  // The entry is built from the document's own fields, so they are read before the row goes. Entry
  // and deletion share one transaction: neither is kept without the other.
  Journal::AddEntry(db, s.UserId, QStringLiteral("Документ"), q.Value(0).toInt(),
                    QStringLiteral("Удален документ (") + q.Value(1).toString() + QStringLiteral(") №") +
                        q.Value(2).toString() + QStringLiteral(" от ") + q.Value(3).toString());
  db.Exec(QStringLiteral("DELETE FROM Docs WHERE f_Id = @0"), {doc});
  tx.Commit();
  return true;
}

}  // namespace SalesRegister

// ---------------------------------------------------------------- monthly copies

namespace MonthlyDocs {

namespace {

// One list serves both the INSERT and the SELECT, which pairs the columns by position. A Sales
// column not named here gets the table's default in the copy. The date and the three template
// marks are set by copyTemplate and must not be added, or the INSERT would name them twice.
const QString kSaleColumns = QStringLiteral(
    "f_Client, f_rel, f_Number, f_Note, f_Currency, f_Summ, f_SummText, f_CloseState, f_CloseDate, f_CloseResult, "
    "f_SummNDS, f_SummToGrid, f_NumberToGrid, f_StatusText, f_user");
const QString kLineColumns = QStringLiteral(
    "f_Product, f_Name, f_Units, f_Size, f_SizeInt, f_Price, f_PriceFloat, f_Summ, f_NDS, f_NDSSumm, f_TotalSumm, "
    "f_Excise, f_OKDP, f_City, f_NTD, f_TotalSummFloat, f_NDSSummFloat, f_Note");

// Every column of Docs but the key and the three the copy sets, as the
// database declares them.
QStringList docColumns(TConnection& db) {
  static const QRegularExpression identifier(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
  TDataSet q(&db);
  q.SQL = QStringLiteral("SELECT name FROM pragma_table_info('Docs')");
  q.Open();
  QStringList columns;
  for (int r = 0; r < q.RecordCount(); ++r) {
    const QString name = q.ValueAt(r, 0).toString();
    const QString lower = name.toLower();
    if (lower == QLatin1String("f_id") || lower == QLatin1String("f_sale") || lower == QLatin1String("f_docdate") ||
        lower == QLatin1String("f_docnumber"))
      continue;
    // The names are joined into SQL text, where they cannot be bound as parameters, so a name that
    // is not a plain identifier stops the copy with an error.
    if (!identifier.match(name).hasMatch()) throw TAppError(QStringLiteral("Недопустимое имя поля: ") + name);
    columns << name;
  }
  return columns;
}

}  // namespace

namespace {

// The templates copied in today's month (by the copies' own dates).
QSet<qint64> copiedThisMonth(TConnection& db, const QDate& today) {
  const QDate first(today.year(), today.month(), 1);
  TDataSet q(&db);
  q.SQL = QStringLiteral("SELECT DISTINCT f_docmatr_father FROM Sales WHERE f_Date >= @0 AND f_Date < @1 AND f_avtodoc <> 0 "
                         "AND f_docmatr = 0 AND f_docmatr_father IS NOT NULL");
  q.Params = {SqlDialect::IsoText(first), SqlDialect::IsoText(first.addMonths(1))};
  q.Open();
  QSet<qint64> ids;
  for (int r = 0; r < q.RecordCount(); ++r) ids.insert(q.ValueAt(r, 0).toLongLong());
  return ids;
}

// One copy, without the month's check; columns: the Docs columns to copy.
void copyTemplate(TConnection& db, qint64 templateSale, const QDate& today, QString& columns) {
  TTransaction tx(db);
  // The copy gets today's date, f_docmatr 0 so that it is not taken for a template in turn,
  // f_avtodoc 1, and the template's key in f_docmatr_father. copiedThisMonth relies on these four
  // values to find it again.
  db.Exec(QStringLiteral("INSERT INTO Sales (") + kSaleColumns +
              QStringLiteral(", f_Date, f_docmatr, f_avtodoc, f_docmatr_father) SELECT ") + kSaleColumns +
              QStringLiteral(", @1, 0, 1, f_Id FROM Sales WHERE f_Id = @0"),
          {templateSale, SqlDialect::IsoText(today)});
  // Has to be read before the next INSERT, which would replace it; the lines and documents are
  // attached to this key.
  const qint64 sale = db.LastInsertId();
  db.Exec(QStringLiteral("INSERT INTO SaleProducts (") + kLineColumns + QStringLiteral(", f_Sale) SELECT ") + kLineColumns +
              QStringLiteral(", @1 FROM SaleProducts WHERE f_Sale = @0 ORDER BY f_Id"),
          {templateSale, sale});

  TDataSet docs(&db);
  docs.SQL = QStringLiteral("SELECT f_Id, f_TypeName FROM Docs WHERE f_Sale = @0 ORDER BY f_Id");
  docs.Params = {templateSale};
  docs.Open();
  if (!docs.IsEmpty()) {
    if (columns.isEmpty()) columns = docColumns(db).join(QStringLiteral(", "));
    const QString dateText = today.toString(QStringLiteral("dd.MM.yyyy"));
    for (int r = 0; r < docs.RecordCount(); ++r) {
      const QString type = docs.ValueAt(r, 1).toString();
      // A type without a counter gets the number 0 and no counter row.
      QString nomer;
      qint64 number = 0;
      if (DocNumbering::Find(db, type, &nomer)) {
        // The document takes the counter's present value and the counter moves on by one: at 15
        // the document is numbered 15 and the counter becomes 16. Being in the copy's transaction,
        // the step is undone if the copy fails, so no number is lost.
        number = DocNumbering::Value(db, type);
        DocNumbering::SetNomer(db, type, number + 1);
      }
      db.Exec(QStringLiteral("INSERT INTO Docs (") + columns + QStringLiteral(", f_Sale, f_DocDate, f_DocNumber) SELECT ") +
                  columns + QStringLiteral(", @1, @2, @3 FROM Docs WHERE f_Id = @0"),
              {docs.ValueAt(r, 0), sale, dateText, QString::number(number)});
    }
  }
  tx.Commit();
}

}  // namespace

// Can be run again in the same month: templates already copied are counted as Skipped, and those
// left over from an interrupted run get their turn.
TResult CreateMonthDocuments(TConnection& db, const QDate& today) {
  TResult result;
  TDataSet templates(&db);
  templates.SQL = QStringLiteral("SELECT f_Id FROM Sales WHERE f_docmatr <> 0 ORDER BY f_Id");
  templates.Open();
  // One transaction for the run, a savepoint per template: a failed copy
  // leaves nothing of itself, the copies before it stay.
  TTransaction run(db);
  const QSet<qint64> copied = copiedThisMonth(db, today);
  QString columns;
  for (int r = 0; r < templates.RecordCount(); ++r) {
    const qint64 id = templates.ValueAt(r, 0).toLongLong();
    if (copied.contains(id)) {
      ++result.Skipped;
      continue;
    }
    try {
      copyTemplate(db, id, today, columns);
      ++result.Copied;
    } catch (const TAppError& e) {
      // The first failure ends the loop, so Failed is at most 1 and the templates after it are not
      // tried. The commit below still keeps the copies made before it.
      ++result.Failed;
      result.Error = e.Text();
      break;
    }
  }
  run.Commit();
  return result;
}

}  // namespace MonthlyDocs
