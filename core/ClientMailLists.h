#pragma once
#include <QString>
#include <QStringList>
#include <QVector>

class TConnection;
struct TSession;

// E-mail addresses of clients: mailing groups made from a list of clients,
// and the address lists of one client and of a client group.
namespace ClientMailLists {

// A client as a list shows it: its number and its own e-mail.
struct TListedClient {
  qint64 Number = 0;
  QString EMail;
};

// A mailing group named name (stored as typed) holding, client by client in
// the given order, the client's e-mail and, with contacts, the e-mails of its
// contacts in table order, each with the client's number. An empty address
// adds no row. The group and its addresses are written in one transaction
// (joining the caller's): a failure leaves nothing. The new group's id, 0
// when the user may not change data. Throws TDbError.
qint64 BuildGroup(TConnection& db, const TSession& s, const QString& name, const QVector<TListedClient>& clients,
                  bool withContacts, int* stored = nullptr);

// The client's e-mail and its contacts' non-empty addresses, joined by ", ";
// empty for a client the user may not see.
QString ClientAddresses(TConnection& db, const TSession& s, qint64 client);

// The addresses of the clients of a group (0: every client) that the user
// may see, one per line in client order: the client's e-mail when not empty,
// then each contact's non-empty address that differs from it. Repeats across
// clients are kept.
QStringList GroupAddresses(TConnection& db, const TSession& s, int group);

}  // namespace ClientMailLists
