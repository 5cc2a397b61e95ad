/*
 * Collects the e-mail addresses of clients and their contacts, either to store them as a mailing
 * group or to hand them back as text. BuildGroup gets its clients from the caller and writes the
 * rows through one TMailInserter; ClientAddresses and GroupAddresses query Clients themselves
 * under the user's access condition. For many clients, contactMails reads the contact addresses in
 * one query and they are then looked up by client number; for a single client, contactMailsOf asks
 * for that client alone.
 */
#include "ClientMailLists.h"

#include <QHash>
#include <sqlite3.h>

#include "ClientRegistry.h"
#include "Errors.h"
#include "TConnection.h"
#include "TDataSet.h"
#include "TSession.h"
#include "TUtility.h"

namespace ClientMailLists {

namespace {

// The contacts' non-empty addresses by client number, in table order.
QHash<qint64, QStringList> contactMails(TConnection& db) {
  TDataSet q(&db);
  q.SQL = QStringLiteral("SELECT f_client, f_email FROM Contacts WHERE f_email IS NOT NULL AND f_email <> '' "
                         "ORDER BY f_Id");
  q.Open();
  QHash<qint64, QStringList> out;
  out.reserve(q.RecordCount());
  for (int r = 0; r < q.RecordCount(); ++r) out[q.ValueAt(r, 0).toLongLong()] << q.ValueAt(r, 1).toString();
  return out;
}

QStringList contactMailsOf(TConnection& db, qint64 client) {
  TDataSet q(&db);
  q.SQL = QStringLiteral("SELECT f_email FROM Contacts WHERE f_client = @0 ORDER BY f_Id");
  q.Params = {client};
  q.Open();
  QStringList out;
  for (int r = 0; r < q.RecordCount(); ++r) out << TUtility::VarToText(q.ValueAt(r, 0));
  return out;
}

// One prepared insert for every address row, bound directly (the rows of a
// large list are many).
class TMailInserter {
public:
  // The group is bound once: sqlite3_reset keeps bindings, so parameter 1 holds for every later
  // row and Add sets only 2 and 3.
  TMailInserter(TConnection& db, qint64 group) : m_db(db), m_stmt(db.Prepare(kSql)) {
    sqlite3_bind_int64(m_stmt, 1, group);
  }
  ~TMailInserter() { sqlite3_finalize(m_stmt); }
  bool Add(const QString& address, qint64 client) {
    if (address.isEmpty()) return false;
    sqlite3_bind_text16(m_stmt, 2, address.utf16(), int(address.size() * sizeof(char16_t)), SQLITE_TRANSIENT);
    sqlite3_bind_int64(m_stmt, 3, client);
    const int rc = sqlite3_step(m_stmt);
    // A stepped statement cannot be bound again until it is reset, so this comes before the check;
    // rc keeps the result for Fail.
    sqlite3_reset(m_stmt);
    if (rc != SQLITE_DONE) m_db.Fail(kSql, rc);
    return true;
  }

private:
  static inline const QString kSql = QStringLiteral("INSERT INTO EMails (f_group, f_address, f_client) VALUES (?, ?, ?)");
  TConnection& m_db;
  sqlite3_stmt* m_stmt;
};

}  // namespace

qint64 BuildGroup(TConnection& db, const TSession& s, const QString& name, const QVector<TListedClient>& clients,
                  bool withContacts, int* stored) {
  if (stored) *stored = 0;
  if (!ClientVisibility::MayChange(s)) return 0;
  // Read before the write transaction starts: the contacts of every client at once.
  const QHash<qint64, QStringList> contacts = withContacts ? contactMails(db) : QHash<qint64, QStringList>();
  TTransaction transaction(db);
  db.Exec(QStringLiteral("INSERT INTO EMailGroups (f_name) VALUES (@0)"), {name});
  const qint64 group = db.LastInsertId();
  int count = 0;
  {
    // The inner block finalizes the insert statement before the commit.
    TMailInserter insert(db, group);
    for (const TListedClient& c : clients) {
      if (insert.Add(c.EMail, c.Number)) ++count;
      if (!withContacts) continue;
      const auto it = contacts.constFind(c.Number);
      if (it == contacts.constEnd()) continue;
      // Addresses are not compared here: a client with an e-mail and two contacts using that same
      // address gives three rows, and count grows by 3.
      for (const QString& address : *it)
        if (insert.Add(address, c.Number)) ++count;
    }
  }
  transaction.Commit();
  if (stored) *stored = count;
  return group;
}

QString ClientAddresses(TConnection& db, const TSession& s, qint64 client) {
  const QVariant own = db.Scalar(QStringLiteral("SELECT f_email FROM Clients WHERE f_internalId = @0 AND ") +
                                     ClientVisibility::ClientAccessCondition(s),
                                 {client});
  if (!own.isValid()) return {};
  QStringList parts;
  if (const QString mail = TUtility::VarToText(own); !mail.isEmpty()) parts << mail;
  // Unlike in GroupAddresses, a contact's address equal to the client's own is listed again.
  for (const QString& mail : contactMailsOf(db, client))
    if (!mail.isEmpty()) parts << mail;
  return parts.join(QStringLiteral(", "));
}

QStringList GroupAddresses(TConnection& db, const TSession& s, int group) {
  TDataSet q(&db);
  q.SQL = QStringLiteral("SELECT f_email, f_internalId FROM Clients WHERE ") +
          ClientVisibility::ClientAccessCondition(s);
  if (group != 0) {
    // With IN rather than a join, a client stored twice in the group still comes out once.
    q.SQL += QStringLiteral(" AND f_internalId IN (SELECT f_client FROM ClientSample WHERE f_sample = @0)");
    q.Params = {group};
  }
  q.SQL += QStringLiteral(" ORDER BY f_Id");
  q.Open();
  const QHash<qint64, QStringList> contacts = contactMails(db);
  QStringList lines;
  for (int r = 0; r < q.RecordCount(); ++r) {
    const QString own = TUtility::VarToText(q.ValueAt(r, 0));
    if (!own.isEmpty()) lines << own;
    // Empty addresses were already left out by contactMails. The comparison is exact, so a
    // different letter case counts as another address.
    for (const QString& mail : contacts.value(q.ValueAt(r, 1).toLongLong()))
      if (mail != own) lines << mail;
  }
  return lines;
}

}  // namespace ClientMailLists
