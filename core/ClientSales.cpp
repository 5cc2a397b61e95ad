/*
 * Supplies the sales pages of a client: the queries for sales, documents and stages, the totals
 * with their captions, and the deletion of a sale or document. The list queries and the totals
 * carry an access condition built from the session, so they cover what the user may see. A
 * deletion starts in AskAndDeleteSale or AskAndDeleteDoc, which read a header, check the right and
 * ask the user; DeleteSale and DeleteDoc then read and check again before writing the journal
 * entry and removing rows in one transaction.
 */
#include "ClientSales.h"

#include <QDate>
#include <QDateTime>

#include "ClientMainInfo.h"
#include "ClientRegistry.h"
#include "Journal.h"
#include "Money.h"
#include "OtherParams.h"
#include "SaleStore.h"
#include "Errors.h"
#include "Seams.h"
#include "TPrompter.h"
#include "TUtility.h"
#include "TConnection.h"
#include "TDataSet.h"
#include "TSession.h"

namespace ClientSales {

// paramColumns is placed directly before the star, so it must be empty or end with a comma. Sales
// without a date are left out, the newest come first, and f_PayDate is the date of the latest
// payment.
QString SalesListSql(const TSession& s, const QString& paramColumns) {
  return QStringLiteral("SELECT ") + paramColumns +
         QStringLiteral(
             " *, (SELECT f_ShortName FROM Clients WHERE Clients.f_InternalId = Sales.f_Client) AS f_ClientName, "
             "(SELECT f_Login FROM Users WHERE Users.f_id = Sales.f_user) AS f_user2, "
             "(SELECT f_Name FROM CloseStates WHERE CloseStates.f_Index = Sales.f_CloseState) AS f_StatusName, "
             "(SELECT MAX(f_Date) FROM Pays WHERE Pays.f_Sale = Sales.f_Id) AS f_PayDate, ") +
         SaleStore::TotalSql(QStringLiteral("Sales")) + QStringLiteral(" AS f_SummShown FROM Sales WHERE ") +
         ClientVisibility::ClientAccessConditionOn(s, QStringLiteral("Sales")) +
         QStringLiteral(" AND (f_Date IS NOT NULL AND f_Client = @0) ORDER BY f_Date DESC, f_Id DESC");
}

// Looks up the parameter types of sales in the database and turns them into the extra columns for
// the overload above.
QString SalesListSql(TConnection& db, const TSession& s) {
  return SalesListSql(s, ClientListSql::ParamColumns(ClientListSql::ParamTypes(db, OtherParams::kSaleTip),
                                                     ClientListSql::kSaleParamOwner));
}

// The client goes in twice, into the access condition here and as @0 when the query is opened. The
// inner join drops documents whose sale is gone. Number, date and note of the sale get the suffix
// _sales to keep them apart from the columns of Docs.
QString DocsListSql(const TSession& s, qint64 client) {
  return QStringLiteral(
             "SELECT Docs.*, (SELECT CollectionValue.f_Value FROM CollectionValue WHERE CollectionValue.f_Id = "
             "Docs.f_Status) AS f_StatusName, Sales.f_Client AS f_Client, Sales.f_Number AS f_Number_sales, "
             "Sales.f_Date AS f_Date_sales, Sales.f_Note AS f_Note_sales "
             "FROM Docs INNER JOIN Sales ON Sales.f_Id = Docs.f_Sale WHERE ") +
         ClientVisibility::SaleAccessCondition(s, client) +
         QStringLiteral(" AND Sales.f_Client = @0 ORDER BY CDate(Docs.f_DocDate) DESC, Docs.f_Id DESC");
}

// f_Sale is the same in all rows found, so the order is in effect by stage number, then by id.
QString StagesSql() {
  return QStringLiteral(
      "SELECT *,  (SELECT f_Value FROM CollectionValue WHERE f_Id = f_Stage) AS f_StageName  FROM Stages "
      "WHERE f_Sale = @0 ORDER BY f_Sale, f_Number, f_Id");
}

// With no matching sale, SQL still returns one row whose sums are null, not zero. The captions
// below then show no amount.
TSums Sums(TConnection& db, const TSession& s, qint64 client) {
  TDataSet q(&db);
  // Each sale counts with its amounts in kopecks, as its row shows them.
  q.SQL = QStringLiteral("SELECT SUM(") + SaleStore::GridTotalSql(QStringLiteral("Sales")) +
          QStringLiteral(
              ") AS SummAll, SUM(Kopecks(f_dept)) AS DeptAll, SUM(Kopecks(f_payment)) AS PaymentAll "
              "FROM Sales WHERE ") +
          ClientVisibility::ClientAccessConditionOn(s, QStringLiteral("Sales")) + QStringLiteral(" AND f_Client = @0");
  q.Params = {client};
  q.Open();
  TSums sums;
  if (q.IsEmpty()) return sums;
  sums.Summ = q.Value(0);
  sums.Debt = q.Value(1);
  sums.Payment = q.Value(2);
  return sums;
}

namespace {
// Null gives an empty text, which keeps "no amount" distinct from a real zero.
QString sumText(const QVariant& sum) {
  if (!sum.isValid() || sum.isNull()) return {};
  return Money::Text(sum.toDouble());
}
}  // namespace

QString SummCaption(const QVariant& sum) { return QStringLiteral("Сумма продажи: ") + sumText(sum); }
QString DebtCaption(const QVariant& sum) { return QStringLiteral("Долг: ") + sumText(sum); }
QString PaymentCaption(const QVariant& sum) { return QStringLiteral("Сумма Оплаты: ") + sumText(sum); }

// Accepts a date, a date with time or a text, as the column value may arrive in each form.
QString DateText(const QVariant& value) {
  if (!value.isValid() || value.isNull()) return {};
  if (value.typeId() == QMetaType::QDate) return value.toDate().toString(QStringLiteral("dd.MM.yyyy"));
  if (value.typeId() == QMetaType::QDateTime) return value.toDateTime().date().toString(QStringLiteral("dd.MM.yyyy"));
  const QString text = value.toString();
  // The first ten characters hold the date of an ISO text: "2024-03-05 10:00:00" becomes
  // "05.03.2024". A text such as "05.03.2024" is not ISO and is returned unchanged.
  const QDate iso = QDate::fromString(text.left(10), Qt::ISODate);
  return iso.isValid() ? iso.toString(QStringLiteral("dd.MM.yyyy")) : text;
}

// The session check comes first, so a user without the general right costs no query on the client.
bool MayChangeSales(TConnection& db, const TSession& s, qint64 client) {
  if (client == 0 || !ClientVisibility::MayChange(s)) return false;
  return ClientVisibility::CanEditClient(db, s, client);
}

// One query both tests the edit right on the client and fetches the name. The name is written only
// on success, and a null pointer is allowed.
bool MayCreateSale(TConnection& db, const TSession& s, qint64 client, QString* name) {
  if (client == 0 || !ClientVisibility::MayChange(s)) return false;
  TDataSet q(&db);
  q.SQL = QStringLiteral("SELECT f_Name, f_InternalId FROM Clients WHERE f_InternalId = @0 AND ") +
          ClientVisibility::ClientEditCondition(s);
  q.Params = {client};
  q.Open();
  if (q.IsEmpty()) return false;
  if (name) *name = q.Value(QStringLiteral("f_Name")).toString();
  return true;
}

// The client name comes from a subquery, so a sale whose client is gone is still found, with an
// empty name. Found must be tested before the other fields are used.
TSaleHeader SaleHeader(TConnection& db, qint64 sale) {
  TDataSet q(&db);
  q.SQL = QStringLiteral(
      "SELECT f_Client, f_Number, f_Date, (SELECT f_ShortName FROM Clients WHERE Clients.f_InternalId = "
      "Sales.f_Client) AS f_ClientName FROM Sales WHERE f_Id = @0");
  q.Params = {sale};
  q.Open();
  TSaleHeader h;
  if (q.IsEmpty()) return h;
  h.Found = true;
  h.Client = q.Value(QStringLiteral("f_Client")).toLongLong();
  h.Number = q.Value(QStringLiteral("f_Number")).toString();
  h.Date = DateText(q.Value(QStringLiteral("f_Date")));
  h.ClientName = q.Value(QStringLiteral("f_ClientName")).toString();
  return h;
}

QString SaleDeleteQuestion(const TSaleHeader& h) {
  return QStringLiteral("Удаляемая продажа №") + h.Number + QStringLiteral(" связана с клиентом ") + h.ClientName +
         QStringLiteral(". Продолжить?");
}

TDeleteResult DeleteSale(TConnection& db, const TSession& s, qint64 sale) {
  // Read before the deletion, because the journal entry needs the number, date and client name
  // that vanish with the row. The right is checked for the client stored with the sale, not for
  // one given by the caller.
  const TSaleHeader h = SaleHeader(db, sale);
  if (!h.Found) return TDeleteResult::Missing;
  if (!MayChangeSales(db, s, h.Client)) return TDeleteResult::Refused;
  TTransaction t(db);
  Journal::AddEntry(db, s.UserId, QStringLiteral("Продажа"), int(sale),
                    QStringLiteral("Удалена продажа №") + h.Number + QStringLiteral(" от ") + h.Date +
                        QStringLiteral(" связанная с клиентом ") + h.ClientName);
  db.Exec(QStringLiteral("DELETE FROM Sales WHERE f_Id = @0"), {sale});
  // The product operations of the sale go in the same transaction, so they do not outlive it.
  db.Exec(QStringLiteral("DELETE FROM ProductOperations WHERE f_saleid = @0"), {sale});
  ClientMainInfo::StampUpdateDate(db, h.Client, Seams::Now());
  t.Commit();
  return TDeleteResult::Deleted;
}

// The client is reached through the sale. When that sale is gone the client reads as 0, and
// MayChangeSales refuses 0.
TDocHeader DocHeader(TConnection& db, qint64 doc) {
  TDataSet q(&db);
  q.SQL = QStringLiteral(
      "SELECT f_Sale, f_TypeName, f_DocNumber, f_DocDate, (SELECT f_Client FROM Sales WHERE Sales.f_Id = "
      "Docs.f_Sale) AS f_SaleClient FROM Docs WHERE f_Id = @0");
  q.Params = {doc};
  q.Open();
  TDocHeader h;
  if (q.IsEmpty()) return h;
  h.Found = true;
  h.Sale = q.Value(QStringLiteral("f_Sale")).toLongLong();
  h.Client = q.Value(QStringLiteral("f_SaleClient")).toLongLong();
  h.TypeName = q.Value(QStringLiteral("f_TypeName")).toString();
  h.Number = q.Value(QStringLiteral("f_DocNumber")).toString();
  h.Date = q.Value(QStringLiteral("f_DocDate")).toString();
  return h;
}

QString DocDeleteQuestion(const TDocHeader& h) {
  return QStringLiteral("Удалить документ (") + h.TypeName + QStringLiteral(") №") + h.Number +
         QStringLiteral(" от ") + h.Date;
}

TDeleteResult DeleteDoc(TConnection& db, const TSession& s, qint64 doc) {
  const TDocHeader h = DocHeader(db, doc);
  if (!h.Found) return TDeleteResult::Missing;
  if (!MayChangeSales(db, s, h.Client)) return TDeleteResult::Refused;
  TTransaction t(db);
  // The entry is filed under the id of the sale, not of the document.
  Journal::AddEntry(db, s.UserId, QStringLiteral("Документ"), int(h.Sale),
                    QStringLiteral("Удален документ (") + h.TypeName + QStringLiteral(") №") + h.Number +
                        QStringLiteral(" от ") + h.Date);
  db.Exec(QStringLiteral("DELETE FROM Docs WHERE f_Id = @0"), {doc});
  t.Commit();
  return TDeleteResult::Deleted;
}

namespace {
// Shared course of both deletions; Header needs Found and Client. A missing row ends silently, a
// missing right shows a warning, and a "no" stops before anything is written. True comes back only
// when the row was really deleted, so the caller can tell whether to reload.
template <typename Header, typename Question, typename Delete>
bool askAndDelete(TConnection& db, const TSession& s, const Header& h, Question question, Delete remove) {
  if (!h.Found) return false;
  // Refused here too: a button left enabled is no right.
  if (!MayChangeSales(db, s, h.Client)) {
    TUtility::Warning(kNoRightsText);
    return false;
  }
  if (!TUtility::AskYesNo(question(h))) return false;
  try {
    // The delete function checks row and right again, since both may have changed while the
    // question was open.
    return remove() == TDeleteResult::Deleted;
  } catch (const TAppError& e) {
    TPrompter::Instance().Error(e.Text());
    return false;
  }
}
}  // namespace

// The header read here serves the right check and the question text. The lambda is run inside the
// call, so capturing by reference holds.
bool AskAndDeleteSale(TConnection& db, const TSession& s, qint64 sale) {
  return askAndDelete(db, s, SaleHeader(db, sale), SaleDeleteQuestion, [&] { return DeleteSale(db, s, sale); });
}

bool AskAndDeleteDoc(TConnection& db, const TSession& s, qint64 doc) {
  return askAndDelete(db, s, DocHeader(db, doc), DocDeleteQuestion, [&] { return DeleteDoc(db, s, doc); });
}

}  // namespace ClientSales
