#include "ClientUserChecks.h"

#include "ClientMainInfo.h"
#include "Settings.h"
#include "TConnection.h"
#include "TDataSet.h"
#include "TSession.h"
#include "TUtility.h"

namespace ClientUserChecks {

namespace {

bool locked(TConnection& db, qint64 client, int user) {
  return db.Scalar(QStringLiteral("SELECT 1 FROM ClientUsers WHERE f_client = @0 AND f_user = @1 AND f_noDel <> 0 "
                                  "LIMIT 1"),
                   {client, user})
      .isValid();
}

}  // namespace

QVector<TUserCheck> LoadUserChecks(TConnection& db, qint64 client) {
  TDataSet q(&db);
  q.SQL = QStringLiteral(
      "SELECT u.f_Id, u.f_Login, "
      "(SELECT 1 FROM ClientUsers c WHERE c.f_client = @0 AND c.f_user = u.f_Id LIMIT 1) AS f_view, "
      "(SELECT MAX(c.f_allowEdit <> 0) FROM ClientUsers c WHERE c.f_client = @0 AND c.f_user = u.f_Id) AS f_edit, "
      "(SELECT MAX(c.f_noDel <> 0) FROM ClientUsers c WHERE c.f_client = @0 AND c.f_user = u.f_Id) AS f_lock "
      "FROM Users u ORDER BY u.f_Id");
  q.Params = {client};
  q.Open();
  QVector<TUserCheck> checks;
  for (q.First(); !q.Eof(); q.Next()) {
    TUserCheck c;
    c.UserId = q.Value(0).toInt();
    c.Login = TUtility::VarToText(q.Value(1));
    c.View = q.Value(2).toInt() != 0;
    c.Edit = q.Value(3).toInt() != 0;
    c.NoDel = q.Value(4).toInt() != 0;
    checks << c;
  }
  return checks;
}

bool MayChange(TConnection& db, const TSession& session, qint64 client) {
  if (client == 0 || !session.LoggedIn || session.IsGuest() || session.CanAccess || session.CanMainClient)
    return false;
  return ClientMainInfo::CanEditClient(db, session, client);
}

bool userListChange(TConnection& db, qint64 client, int user, bool checked) {
  TTransaction transaction(db);
  if (locked(db, client, user)) return false;
  if (checked)
    db.Exec(QStringLiteral("INSERT INTO ClientUsers (f_client, f_user) SELECT @0, @1 WHERE NOT EXISTS "
                           "(SELECT 1 FROM ClientUsers WHERE f_client = @0 AND f_user = @1)"),
            {client, user});
  else
    db.Exec(QStringLiteral("DELETE FROM ClientUsers WHERE f_client = @0 AND f_user = @1"), {client, user});
  transaction.Commit();
  return true;
}

bool allowEditListChange(TConnection& db, qint64 client, int user, bool checked) {
  TTransaction transaction(db);
  if (locked(db, client, user)) return false;
  db.Exec(QStringLiteral("UPDATE ClientUsers SET f_allowEdit = @0 WHERE f_client = @1 AND f_user = @2"),
          {checked ? 1 : 0, client, user});
  transaction.Commit();
  return true;
}

void OpenNewClient(TConnection& db, qint64 client, int creator) {
  // The creator's setting "Настройка уровня доступа к клиенту для других
  // пользователей": "1" lets the other users edit, "2" lets them view.
  const bool othersEdit = Settings::LoadUser(db, creator).ClientDostup != QLatin1String("2");
  // What ticking every user in the card's access tab does, in two statements
  // (an import opens thousands of clients): every user sees the client, the
  // creator edits it and the others as his setting says; a user whose row is
  // locked keeps it as it is.
  TTransaction transaction(db);
  const QVariantList values{client, creator, othersEdit ? 1 : 0};
  db.Exec(QStringLiteral("INSERT INTO ClientUsers (f_client, f_user, f_allowEdit) SELECT @0, u.f_Id, "
                         "u.f_Id = @1 OR @2 FROM Users u WHERE NOT EXISTS "
                         "(SELECT 1 FROM ClientUsers c WHERE c.f_client = @0 AND c.f_user = u.f_Id) ORDER BY u.f_Id"),
          values);
  // Rows that were there before (left by an earlier client of this number).
  db.Exec(QStringLiteral("UPDATE ClientUsers SET f_allowEdit = 1 WHERE f_client = @0 AND f_allowEdit = 0 AND "
                         "(f_user = @1 OR @2) AND f_user IN (SELECT f_Id FROM Users) AND NOT EXISTS (SELECT 1 FROM "
                         "ClientUsers l WHERE l.f_client = @0 AND l.f_user = ClientUsers.f_user AND l.f_noDel <> 0)"),
          values);
  transaction.Commit();
}

}  // namespace ClientUserChecks
