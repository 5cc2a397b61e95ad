#pragma once
#include <QString>
#include <QVector>

class TConnection;
struct TSession;

// Per-user openings of one client (ClientUsers), as the card's "Доступ" tab
// shows and changes them: "Просмотр" is a row for the user, "Редактирование"
// its f_allowEdit; a row with f_noDel is locked (seen and editable for good).
namespace ClientUserChecks {

struct TUserCheck {
  int UserId = 0;
  QString Login;
  bool View = false, Edit = false, NoDel = false;
};
// Every user in table order with his rights on the client.
QVector<TUserCheck> LoadUserChecks(TConnection& db, qint64 client);

// May the user change who sees the client: not a guest, not barred from the
// tab, allowed to edit the client.
bool MayChange(TConnection& db, const TSession& session, qint64 client);

// "Просмотр" ticked: a row for the user when he has none (checked and added
// in one write transaction); cleared: every row of the user for the client
// goes. A locked row is left alone (false).
bool userListChange(TConnection& db, qint64 client, int user, bool checked);
// "Редактирование": sets f_allowEdit to 1 or 0 on the user's rows; a locked
// row keeps its edit right (false).
bool allowEditListChange(TConnection& db, qint64 client, int user, bool checked);
// The openings of a client just created or imported: a row for every user,
// the edit right for its creator, and for the other users too unless the
// creator's setting ClientDostup is "2" (view only). Joins the caller's
// transaction.
void OpenNewClient(TConnection& db, qint64 client, int creator);

}  // namespace ClientUserChecks
