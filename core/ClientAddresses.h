#pragma once
#include <QString>
#include <QStringList>
#include <array>

class TConnection;
struct TSession;

// The three postal addresses of a client (legal, actual, correspondence),
// each kept as nine parts plus the full address composed from them.
namespace ClientAddresses {

enum TKind { kLegal = 0, kActual = 1, kCorrespondence = 2, kKindCount = 3 };

// The parts as texts (reference parts: the text of their value).
struct TAddress {
  QString Country, Index, Region, Area, City, Street, House, Housing, Office, FullAddress;
};
using TAddresses = std::array<TAddress, kKindCount>;

// Column prefix ("Ur", "Fact", "Corr") and row prefix ("ur", "fact", "corr").
QString ColumnPrefix(int kind);
QString RowPrefix(int kind);

// A part of an address: row name suffix, caption, column suffix, reference
// list (0: plain text), and the field.
struct TPart {
  const char* Row;  // without the prefix: "CountryRow", "IndexRow", …
  const char* Caption;
  const char* Column;  // without f_ and the prefix: "Country", "Index", …
  int List;
  QString TAddress::*Field;
};
// The ten rows in order, country to full address.
const std::array<TPart, 10>& Parts();

// The full address: index, region, city, "ул. " street, "дом " house with
// "/building" (only with a house), "кв/офис " office, joined by ", ".
// Apostrophes become double quotes; country and district are never part of it.
QString Compose(const QString& index, const QString& region, const QString& city, const QString& street,
                const QString& house, const QString& housing, const QString& office);

// Takes what the lookup by postal index found: every part and the full
// address, but a house, building or office only when the lookup has one.
void TakeLookup(TAddress& address, const TAddress& found);

// Reads the three addresses; false (all empty) when there is no such client.
bool Load(TConnection& db, qint64 client, TAddresses& addresses);

// "Для клиента "<name>" Изменен юридический адрес на "<full>"" for each
// address whose full address differs from the stored one.
QStringList HistoryTexts(const QString& clientName, const TAddresses& stored, const TAddresses& now);

// Saves the 27 parts (reference parts through their lists; a text that is
// not in its list is added when the user may change lists, else stored as
// "0") and the three full addresses, with the history lines, in one
// transaction. False (nothing stored) for a guest or a missing client.
// Throws TDbError.
bool Save(TConnection& db, const TSession& session, qint64 client, const TAddresses& addresses);

}  // namespace ClientAddresses
