#include "Pickers.h"

#include <QFileInfo>

#include "ClientRegistry.h"
#include "Errors.h"
#include "Log.h"
#include "TConnection.h"
#include "TDataSet.h"
#include "TSession.h"
#include "TUtility.h"

namespace Pickers {

QString ClientListSql(const TSession& session, const QString& filter, QVariantList& params) {
  QString sql = QStringLiteral("SELECT f_INN, f_Name, f_InternalId, f_Id, f_CreateDate FROM Clients WHERE ");
  params.clear();
  if (!filter.isEmpty()) {
    // The same text as the client list's search finds.
    params = ClientListSql::KeywordPatterns(filter);
    sql += ClientListSql::KeywordMatch(QStringLiteral("f_Name"), 0, int(params.size())) + QStringLiteral(" AND ");
  }
  return sql + ClientVisibility::ClientEditCondition(session);
}

QString BankListSql() {
  return QStringLiteral(
      "SELECT *, (SELECT f_Value FROM CollectionValue WHERE CollectionValue.f_Id = Bangs.f_City) AS f_CityName "
      "FROM Bangs WHERE f_Client = @0");
}

TKladr::~TKladr() = default;

bool TKladr::Open(const QString& path) {
  m_db.reset();
  if (!QFileInfo(path).isFile()) return false;
  auto db = std::make_unique<TConnection>(path);
  try {
    db->Open(false);
    db->Exec(QStringLiteral("PRAGMA query_only = 1"));
    db->Scalar(QStringLiteral("SELECT NAME, CODE, SOCR FROM KLADR LIMIT 1"));
    db->Scalar(QStringLiteral("SELECT NAME, CODE, SOCR FROM STREET LIMIT 1"));
  } catch (const TAppError& e) {
    // Not an address file the pickers can read: they go without it, and the reason goes to the log.
    Log::Write(QStringLiteral("Файл адресов не открыт: ") + path, e.what());
    return false;
  }
  m_db = std::move(db);
  return true;
}

QVector<TKladrEntry> TKladr::read(const QString& table, const QString& pattern) {
  QVector<TKladrEntry> out;
  if (!m_db) return out;
  TDataSet q(m_db.get());
  // Codes are digits; "_" stands for any one of them. GLOB would do the same
  // but LIKE keeps the classifier's own patterns readable.
  q.SQL = QStringLiteral("SELECT NAME, CODE, SOCR FROM ") + table +
          QStringLiteral(" WHERE CODE LIKE @0 ORDER BY NAME");
  q.Params = {pattern};
  q.Open();
  for (q.First(); !q.Eof(); q.Next())
    out << TKladrEntry{TUtility::VarToText(q.Value(0)), TUtility::VarToText(q.Value(1)),
                       TUtility::VarToText(q.Value(2))};
  return out;
}

QVector<TKladrEntry> TKladr::Regions() { return read(QStringLiteral("KLADR"), QStringLiteral("__00000000000")); }
QVector<TKladrEntry> TKladr::Areas(const QString& regionCode) {
  return read(QStringLiteral("KLADR"), regionCode.left(2) + QStringLiteral("___00000000"));
}
QVector<TKladrEntry> TKladr::Cities(const QString& areaCode) {
  return read(QStringLiteral("KLADR"), areaCode.left(5) + QStringLiteral("___00000"));
}
QVector<TKladrEntry> TKladr::Streets(const QString& cityCode) {
  return read(QStringLiteral("STREET"), cityCode.left(8) + QStringLiteral("_________"));
}

}  // namespace Pickers
