#pragma once
#include <QString>

#include "ClientRelations.h"

class TConnection;
struct TSession;

// Relations of a sale (the "Отношения" page of the sale editor): rows of
// Relations bound to the sale, saved with the reminder of a planned relation,
// and deleted. No widget here.
namespace SaleRelations {

using TRelation = ClientRelations::TRelation;

inline const QString kHistoryKind = QStringLiteral("Отношения продажи");

// The relations of a sale (@0 client number, @1 sale id) by date, with the
// same computed columns as the client's list.
QString ListSql();

// "№<number> от <date>".
QString SaleText(const QString& saleNumber, const QString& saleDate);
// "Для продажи  "<number>" изменено отношение №<relation number>" and the
// items that differ (an emptied date or number is left out).
QString ChangeHistoryText(const QString& saleNumber, const TRelation& stored, const TRelation& now);
// "Для продажи  "<number>" удалено отношение №<relation number>".
QString DeleteHistoryText(const QString& saleNumber, const QString& relationNumber);

// The work and mobile phones and the e-mail of the client's first contact of
// that name, into the relation; false (the relation unchanged) when the name
// is empty or no contact has it.
bool FindContact(TConnection& db, qint64 client, const QString& name, TRelation& relation);

// What the sale editor knows of its sale.
struct TSaleRef {
  qint64 Client = 0;
  qint64 Sale = 0;
  QString Number;  // the number field's text
  QString Date;    // the date field's text
};

// Saves the rows into the relation id when change is set and the sale has
// that relation (its history line is written after the store), else as a
// new relation with a new link number. A relation without a link number gets
// one first. Then the reminder of the link number is opened (made, dated
// 30.12.1899 when the relation has no date) for a planned relation and closed
// for an unplanned one. All in one transaction; id becomes the saved
// relation. Guests may save. Throws TDbError.
void Save(TConnection& db, const TSession& session, const TSaleRef& sale, qint64& id, const TRelation& now,
          bool change);
// Deletes the relation of the sale with its history line (its reminder stays
// as it is); false for a guest or when nothing was deleted.
bool Delete(TConnection& db, const TSession& session, const TSaleRef& sale, qint64 id);

}  // namespace SaleRelations
