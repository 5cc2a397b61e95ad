#pragma once
#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>

class TConnection;
class TDataSet;
struct TSession;

// Relations with a client (calls, meetings, letters: the "Отношения" tab of
// the client card): the list, the history line of a changed relation, the
// save with the reminder of a planned relation, the delete. No widget here.
namespace ClientRelations {

inline const QString kHistoryKind = QStringLiteral("Отношения с клиентом");
inline constexpr int kTypeList = 11;
inline constexpr int kMethodList = 17;
inline constexpr int kRelationsTopic = 3889;
inline const QString kPlanHint = QStringLiteral(
    "Данный параметр фиксирует текущее отношение как \"планируемое\" и отражается в разделе Напоминания");

// The editor rows of a relation, as the list shows them.
struct TRelation {
  QString Number, Type, Method;
  QDate Date;  // null: none
  QString ContactName, Note;
  bool Plan = false;
  QString WorkPhone, MobilePhone, EMail;  // of the contact; shown, never written
};

// The client's relations (@0: client number) by date, with the user's login,
// the type and method texts and the e-mail and phones of the named contact.
QString ListSql();
// The relation of the current row of a data set opened with ListSql.
TRelation FromRow(const TDataSet& query);

// "Для клиента  "<name>" изменено отношение №<number>" and one item per row
// that differs from the stored relation.
QString HistoryText(const QString& clientName, const TRelation& stored, const TRelation& now);
// The items of a change: label, the new value in double quotes and "; " for
// every row that differs, in the rows' order. skipNoValue leaves out a row
// whose new value is none at all (an emptied date or number).
QString ChangedItems(const TRelation& stored, const TRelation& now, bool skipNoValue = false);

// Keeps the reminder of a link number (never 0) in step with the plan flag:
// planned and none yet: a new open reminder of the user for the client with
// the date and note given; planned: the first one opened; not planned: the
// first one closed. Its date and note are never changed afterwards.
void KeepReminder(TConnection& db, const TSession& session, qint64 client, qint64 link, bool plan,
                  const QVariant& date, const QString& note);

// Full names of the client's contacts, in table order.
QStringList ContactNames(TConnection& db, qint64 client);
// The work and mobile phones and the e-mail of the client's first contact of
// that name (any case), into the relation; empty when there is none.
void FillContact(TConnection& db, qint64 client, TRelation& relation);

// May the user change the relations of a client: not a guest, not barred from
// the tab, allowed to edit the client.
bool MayChange(TConnection& db, const TSession& session, qint64 client);

// A link number no relation and no reminder holds yet (never 0).
qint64 DrawLinkNumber(TConnection& db);

enum class TSaveResult { Saved, Refused };
// Saves the rows. intoCurrent: into the relation id (a history line is
// written first; id 0 or a relation gone meanwhile makes a new one), else a
// new relation. drawLink gives the relation a new link number; a planned
// relation without one gets one too. Then the reminder of the link number is
// opened (made when there is none) for a planned relation and closed for an
// unplanned one, and the client's change date is stamped: all in one
// transaction. id becomes the saved relation. Throws TDbError.
TSaveResult Save(TConnection& db, const TSession& session, qint64 client, qint64& id, const TRelation& now,
                 bool intoCurrent, bool drawLink);
// Deletes the relation of the client (its reminder and files stay) and stamps
// the client's change date; false when refused or nothing was deleted.
bool Delete(TConnection& db, const TSession& session, qint64 client, qint64 id, bool stamp = true);

}  // namespace ClientRelations
