#pragma once
#include <QString>
#include <QStringList>
#include <QVariantList>

#include "TConnection.h"
#include "TDataSet.h"

// Rows the tests start from, written straight into a test database, and a
// reader of what a statement returns.
namespace CrmRows {

inline qint64 AddClient(TConnection& db, qint64 number, const QString& name) {
  db.Exec(QStringLiteral("INSERT INTO Clients (f_InternalId, f_Name) VALUES (@0, @1)"), {number, name});
  return number;
}

inline int AddUser(TConnection& db, const QString& login, const QString& role) {
  db.Exec(QStringLiteral("INSERT INTO Users (f_Login, f_Access) VALUES (@0, @1)"), {login, role});
  return int(db.LastInsertId());
}

// An open reminder (or one of the given status) with its note.
inline qint64 AddReminder(TConnection& db, qint64 client, int user, const QString& date, const QString& note,
                          const QString& status = QStringLiteral("Открыто")) {
  db.Exec(QStringLiteral("INSERT INTO Remembers (f_Client, f_user, f_Date, f_Status, f_Note) VALUES (@0, @1, @2, @3, @4)"),
          {client, user, date, status, note});
  return db.LastInsertId();
}

// How Rows reads a cell: as stored (RawAt), or converted by its column's
// declared type (ValueAt: dates as dates, Booleans as Booleans).
enum class Cells { Raw, Typed };

// Every row a statement returns, its cells' texts joined with "|".
inline QStringList Rows(TConnection& db, const QString& sql, const QVariantList& params = {},
                        Cells cells = Cells::Raw) {
  TDataSet q(&db);
  q.SQL = sql;
  q.Params = params;
  q.Open();
  QStringList out;
  for (int r = 0; r < q.RecordCount(); ++r) {
    QStringList texts;
    for (int c = 0; c < q.FieldCount(); ++c)
      texts << (cells == Cells::Raw ? q.RawAt(r, c) : q.ValueAt(r, c)).toString();
    out << texts.join(QLatin1Char('|'));
  }
  return out;
}

}  // namespace CrmRows
