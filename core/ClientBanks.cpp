/*
 * Keeps the bank accounts of a client in the table Bangs. Load turns the rows of ListSql into
 * TBank values, and the caller hands Save both the edited account and the one it showed, from
 * which the history line is made. Save and Delete ask mayEdit first, then do their work and the
 * client's change stamp in one transaction.
 */
#include "ClientBanks.h"

#include "ClientMainInfo.h"
#include "Collections.h"
#include "Errors.h"
#include "Journal.h"
#include "Seams.h"
#include "TConnection.h"
#include "TDataSet.h"
#include "TSession.h"

namespace ClientBanks {

using ClientMainInfo::FixQuotes;

namespace {

// A NULL in the row comes back as an empty string, so the fields of TBank need no separate null
// state.
QString text(const TDataSet& q, int row, const char* field) {
  const QVariant v = q.ValueAt(row, q.FieldIndexChecked(QString::fromLatin1(field)));
  return v.isValid() ? v.toString() : QString();
}

bool mayEdit(TConnection& db, const TSession& session, qint64 client) {
  return client != 0 && ClientMainInfo::MaySaveMainInfo(db, session, client);
}

}  // namespace

// Load reads the city from f_CityName, because f_City holds only the id of the list value.
QString ListSql() {
  return QStringLiteral(
      "SELECT *, (SELECT f_Value FROM CollectionValue WHERE f_Id = f_City) AS f_CityName FROM Bangs "
      "WHERE f_Client = @0 ORDER BY f_Id");
}

QVector<TBank> Load(TConnection& db, qint64 client) {
  TDataSet q(&db);
  q.SQL = ListSql();
  q.Params = {client};
  q.Open();
  QVector<TBank> out;
  for (int r = 0; r < q.RecordCount(); ++r) {
    TBank b;
    b.Id = q.ValueAt(r, q.FieldIndexChecked(QStringLiteral("f_Id"))).toLongLong();
    b.Name = text(q, r, "f_Name");
    b.City = text(q, r, "f_CityName");
    b.Branch = text(q, r, "f_Branch");
    b.GRKC = text(q, r, "f_GRKC");
    b.BIK = text(q, r, "f_BIK");
    b.Account = text(q, r, "f_Account");
    b.KorAccount = text(q, r, "f_KorAccount");
    b.FaceAccount = text(q, r, "f_FaceAccount");
    b.Note = text(q, r, "f_Note");
    b.UseForDoc = text(q, r, "f_UseForDoc");
    out << b;
  }
  return out;
}

// The new id has to be fetched right after the insert, before another insert on the connection
// replaces it.
qint64 Add(TConnection& db, qint64 client) {
  db.Exec(QStringLiteral("INSERT INTO Bangs (f_Client) VALUES (@0)"), {client});
  return db.LastInsertId();
}

QString HistoryText(const QString& clientName, const TBank& now, const TBank& shown) {
  struct TItem {
    const char* Label;
    QString TBank::*Field;
  };
  static const TItem items[] = {
      {"Наименование на", &TBank::Name},   {"Город на", &TBank::City},
      {"Филиал на", &TBank::Branch},       {"БИК на", &TBank::BIK},
      {"Расчетный счет на", &TBank::Account}, {"Кор. счет на", &TBank::KorAccount},
      {"Комментарий на", &TBank::Note},    {"Лицевой счет на", &TBank::FaceAccount},
  };
  QString out = QStringLiteral("Для клиента  \"") + clientName + QStringLiteral("\" изменен банк ") + now.Name +
                QStringLiteral(": ");
  // The new text is compared with its quotes replaced, as it would be stored, but printed as
  // entered. Changing only the BIK from 1 to 2 adds БИК на "2"; and a space.
  for (const TItem& item : items)
    if (FixQuotes(now.*(item.Field)) != shown.*(item.Field))
      out += QString::fromUtf8(item.Label) + QStringLiteral(" \"") + now.*(item.Field) + QStringLiteral("\"; ");
  return out;
}

qint64 Save(TConnection& db, const TSession& session, qint64 client, const TBank& now, const TBank& shown) {
  if (!mayEdit(db, session, client)) return 0;
  // The default name goes into a copy, so the history line still shows the name as entered, even
  // when it is empty.
  TBank b = now;
  if (b.Name.isEmpty()) b.Name = kNewBank;
  TTransaction transaction(db);
  Journal::TryAddEntry(db, session.UserId, kHistoryKind, int(client),
                       HistoryText(ClientMainInfo::ClientName(db, client), now, shown));
  qint64 id = b.Id;
  // An account whose row is gone by now is inserted again under a new id, so the returned id can
  // differ from now.Id.
  if (id == 0 || !db.Scalar(QStringLiteral("SELECT 1 FROM Bangs WHERE f_Id = @0"), {id}).isValid()) id = Add(db, client);
  // Needs the final id from the step above: the account being saved is the one left out of the
  // reset, which keeps at most one account of the client marked "Да" here.
  if (b.UseForDoc == kYes)
    db.Exec(QStringLiteral("UPDATE Bangs SET f_UseForDoc = @0 WHERE f_Client = @1 AND f_Id <> @2"), {kNo, client, id});
  const QString city = Collections::GetValueId(db, QString::number(kCityList), b.City,
                                               Collections::MayChangeCollections(session));
  db.Exec(QStringLiteral("UPDATE Bangs SET f_Client = @0, f_Name = @1, f_City = @2, f_Branch = @3, f_GRKC = @4, "
                         "f_FaceAccount = @5, f_BIK = @6, f_Account = @7, f_KorAccount = @8, f_Note = @9, "
                         "f_UseForDoc = @10 WHERE f_Id = @11"),
          {client, FixQuotes(b.Name), city, FixQuotes(b.Branch), FixQuotes(b.GRKC), FixQuotes(b.FaceAccount), FixQuotes(b.BIK),
           FixQuotes(b.Account), FixQuotes(b.KorAccount), FixQuotes(b.Note), FixQuotes(b.UseForDoc), id});
  ClientMainInfo::StampUpdateDate(db, client, Seams::Now());
  transaction.Commit();
  return id;
}

bool Delete(TConnection& db, const TSession& session, qint64 client, qint64 id) {
  if (!mayEdit(db, session, client)) return false;
  TTransaction transaction(db);
  // The client in the condition keeps an id of another client's account from being deleted. When
  // no row matches, the stamp is still set and the result is still true.
  db.Exec(QStringLiteral("DELETE FROM Bangs WHERE f_Id = @0 AND f_Client = @1"), {id, client});
  ClientMainInfo::StampUpdateDate(db, client, Seams::Now());
  transaction.Commit();
  return true;
}

}  // namespace ClientBanks
