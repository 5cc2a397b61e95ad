#pragma once
#include <QString>
#include <QVariantList>
#include <QVector>
#include <memory>

#include "TConnection.h"

struct TSession;

// The statements of the small selection windows: the quick client picker,
// the bank picker of one client and the address classifier.
namespace Pickers {

// Clients the user may edit, whose name contains filter (all for an empty
// filter; the text is a bound value): f_INN, f_Name, f_InternalId, f_Id,
// f_CreateDate. params gets the values.
QString ClientListSql(const TSession& session, const QString& filter, QVariantList& params);

// The bank accounts of a client with the city's text as f_CityName (@0 client).
QString BankListSql();

// The address classifier: a separate SQLite file with the tables KLADR and
// STREET (NAME, CODE, SOCR).
inline const QString kKladrFile = QStringLiteral("../data/KLADR.mdb");
inline const QString kKladrMissingText =
    QStringLiteral("Файл базы данных КЛАДР не найден. Обратитесь к разработчикам.");

struct TKladrEntry {
  QString Name, Code, Socr;
  QString Text() const { return Name + QStringLiteral(" | ") + Socr; }
};

class TKladr {
public:
  // Opens the file read-only; false when it is missing or is not a classifier.
  bool Open(const QString& path);
  QVector<TKladrEntry> Regions();
  QVector<TKladrEntry> Areas(const QString& regionCode);
  QVector<TKladrEntry> Cities(const QString& areaCode);
  QVector<TKladrEntry> Streets(const QString& cityCode);
  ~TKladr();

private:
  QVector<TKladrEntry> read(const QString& table, const QString& pattern);
  std::unique_ptr<TConnection> m_db;
};

}  // namespace Pickers
