/*
 * Reads, composes and saves the three postal addresses of a client, driven by one table of address
 * parts. Load and Save both walk the kinds and Parts() in the same nested order to build their
 * SQL, so a row added to that table reaches the query, the result and the update together. Save
 * checks the rights, loads the stored addresses, updates the client and then compares old and new
 * for the history, inside one transaction. Compose and TakeLookup work on texts alone and need no
 * connection.
 */
#include "ClientAddresses.h"

#include "ClientMainInfo.h"
#include "Collections.h"
#include "Errors.h"
#include "Journal.h"
#include "TConnection.h"
#include "TDataSet.h"
#include "TSession.h"

namespace ClientAddresses {

using ClientMainInfo::FixQuotes;

namespace {

const QString kSeparator = QStringLiteral(", ");

// Kind 0 with the part City gives f_UrCity, kind 2 gives f_CorrCity.
QString column(int kind, const TPart& part) {
  return QStringLiteral("f_") + ColumnPrefix(kind) + QString::fromLatin1(part.Column);
}

}  // namespace

// The kind indexes the array directly, so it must be 0 to 2; kKindCount itself is already out of
// range.
QString ColumnPrefix(int kind) {
  static const char* const prefixes[] = {"Ur", "Fact", "Corr"};
  return QString::fromLatin1(prefixes[kind]);
}

QString RowPrefix(int kind) {
  static const char* const prefixes[] = {"ur", "fact", "corr"};
  return QString::fromLatin1(prefixes[kind]);
}

// Load finds each value by its position in this order. A nonzero list number means that the column
// holds the id of a CollectionValue row and not the text itself.
const std::array<TPart, 10>& Parts() {
  static const std::array<TPart, 10> parts = {{
      {"CountryRow", "Страна", "Country", 4, &TAddress::Country},
      {"IndexRow", "Индекс", "Index", 0, &TAddress::Index},
      {"RegionRow", "Область (республика, округ, край)", "Region", 7, &TAddress::Region},
      {"AreaRow", "Район", "Area", 8, &TAddress::Area},
      {"CityRow", "Населенный пункт", "City", 6, &TAddress::City},
      {"StreetRow", "Улица", "Street", 5, &TAddress::Street},
      {"HouseRow", "Дом", "House", 0, &TAddress::House},
      {"HousingRow", "Корпус", "Housing", 0, &TAddress::Housing},
      {"OfficeRow", "Квартира/офис", "Office", 0, &TAddress::Office},
      {"FullAddressRow", "Полный адрес", "FullAddress", 0, &TAddress::FullAddress},
  }};
  return parts;
}

// Index 101000, city X, street Y, house 5 and building 2 give "101000, X, ул. Y, дом 5/2". An
// empty part adds neither its prefix nor a separator.
QString Compose(const QString& index, const QString& region, const QString& city, const QString& street,
                const QString& house, const QString& housing, const QString& office) {
  QString text;
  const auto add = [&text](const QString& prefix, const QString& part) {
    if (part.isEmpty()) return;
    text += prefix + FixQuotes(part) + kSeparator;
  };
  add(QString(), index);
  add(QString(), region);
  add(QString(), city);
  add(QStringLiteral("ул. "), street);
  if (!house.isEmpty())
    add(QStringLiteral("дом "), housing.isEmpty() ? house : house + QLatin1Char('/') + housing);
  // The office comes last and brings no separator of its own. Without it the text ends in one,
  // which is cut below; a single one-character part such as "7, " has just 3 characters and fails
  // that test.
  if (!office.isEmpty()) text += QStringLiteral("кв/офис ") + FixQuotes(office);
  // The separator after the last part goes; a lone short part keeps it.
  if (text.size() > 3 && text.endsWith(kSeparator)) text.chop(kSeparator.size());
  return text;
}

void TakeLookup(TAddress& address, const TAddress& found) {
  // Copied before the assignment below overwrites them, since an empty house, building or office
  // in the lookup must not erase what was entered.
  const QString house = address.House, housing = address.Housing, office = address.Office;
  address = found;
  if (found.House.isEmpty()) address.House = house;
  if (found.Housing.isEmpty()) address.Housing = housing;
  if (found.Office.isEmpty()) address.Office = office;
}

bool Load(TConnection& db, qint64 client, TAddresses& addresses) {
  addresses = TAddresses();
  QStringList columns;
  for (int kind = 0; kind < kKindCount; ++kind)
    for (const TPart& part : Parts()) {
      const QString c = column(kind, part);
      // A reference part is read as the text its stored id points to; where no such row exists the
      // subquery yields NULL, which becomes an empty string.
      columns << (part.List ? QStringLiteral("(SELECT f_Value FROM CollectionValue WHERE f_Id = ") + c +
                                  QStringLiteral(")")
                            : c);
    }
  TDataSet q(&db);
  q.SQL = QStringLiteral("SELECT ") + columns.join(QStringLiteral(", ")) +
          QStringLiteral(" FROM Clients WHERE f_InternalId = @0");
  q.Params = {client};
  q.Open();
  if (q.IsEmpty()) return false;
  // Runs on across the kinds: 10 parts each, so the second address starts at column 10.
  int i = 0;
  for (int kind = 0; kind < kKindCount; ++kind)
    for (const TPart& part : Parts()) {
      const QVariant v = q.Value(i++);
      addresses[kind].*(part.Field) = v.isValid() ? v.toString() : QString();
    }
  return true;
}

QStringList HistoryTexts(const QString& clientName, const TAddresses& stored, const TAddresses& now) {
  static const char* const phrases[] = {"Изменен юридический адрес на", "Изменен фактический адрес на",
                                        "Изменен кор. адрес на"};
  QStringList out;
  for (int kind = 0; kind < kKindCount; ++kind) {
    // The new text gets the same quote replacement as on saving; without it an address with an
    // apostrophe would count as changed on every save.
    const QString full = FixQuotes(now[kind].FullAddress);
    if (full != stored[kind].FullAddress)
      out << ClientMainInfo::HistoryText(clientName, QString::fromUtf8(phrases[kind]), full);
  }
  return out;
}

bool Save(TConnection& db, const TSession& session, qint64 client, const TAddresses& addresses) {
  if (client == 0 || !ClientMainInfo::MaySaveMainInfo(db, session, client)) return false;
  const bool mayAdd = Collections::MayChangeCollections(session);
  TTransaction transaction(db);
  // Has to be read before the update, or the history would compare the new addresses with
  // themselves.
  TAddresses stored;
  if (!Load(db, client, stored)) return false;
  QStringList sets;
  QVariantList params;
  for (int kind = 0; kind < kKindCount; ++kind)
    for (const TPart& part : Parts()) {
      const QString value = addresses[kind].*(part.Field);
      // The size before the append is the number of the placeholder: 30 parts take @0 to @29 and
      // the client becomes @30.
      sets << column(kind, part) + QStringLiteral(" = @") + QString::number(params.size());
      params << (part.List ? Collections::GetValueId(db, QString::number(part.List), value, mayAdd) : FixQuotes(value));
    }
  params << client;
  db.Exec(QStringLiteral("UPDATE Clients SET ") + sets.join(QStringLiteral(", ")) +
              QStringLiteral(" WHERE f_InternalId = @") + QString::number(params.size() - 1),
          params);
  // History after the update: a failed update writes no line.
  for (const QString& line : HistoryTexts(ClientMainInfo::ClientName(db, client), stored, addresses))
    Journal::TryAddEntry(db, session.UserId, QStringLiteral("Клиент"), int(client), line);
  transaction.Commit();
  return true;
}

}  // namespace ClientAddresses
