#pragma once
#include <QString>
#include <QVector>

class TConnection;
struct TSession;

// Bank accounts of a client (table Bangs): the list the card shows, adding,
// saving with its history line, the default account, deleting.
namespace ClientBanks {

inline const QString kYes = QStringLiteral("Да");
inline const QString kNo = QStringLiteral("Нет");
inline const QString kNewBank = QStringLiteral("Новый банк");
inline const QString kHistoryKind = QStringLiteral("Банки клиента");
inline constexpr int kCityList = 6;

// One account as the card's rows show it (the city as its text).
struct TBank {
  qint64 Id = 0;
  QString Name, City, Branch, GRKC, BIK, Account, KorAccount, FaceAccount, Note, UseForDoc;
};

// "SELECT *, <city name> AS f_CityName FROM Bangs WHERE f_Client = @0",
// for the card's account list.
QString ListSql();
QVector<TBank> Load(TConnection& db, qint64 client);

// A new account of the client with only its owner set; its id.
qint64 Add(TConnection& db, qint64 client);

// "Для клиента  "<name>" изменен банк <new name>: " and one item per row that
// differs from the shown account ("<label> "<new>"; ").
QString HistoryText(const QString& clientName, const TBank& now, const TBank& shown);

// Saves the account now.Id (a new one when 0) of the client: the history
// line (written even when nothing differs from shown), an empty name stored
// as "Новый банк", the city through reference list 6, and, for an account
// marked "Да", every other account of the client set to "Нет", all in one
// transaction; then the client's last-change stamp. Returns the account's id,
// 0 when the user may not edit. Throws TDbError.
qint64 Save(TConnection& db, const TSession& session, qint64 client, const TBank& now, const TBank& shown);

// Deletes the account (nothing for a guest) and stamps the client.
bool Delete(TConnection& db, const TSession& session, qint64 client, qint64 id);

}  // namespace ClientBanks
