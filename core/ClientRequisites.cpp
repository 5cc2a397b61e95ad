/*
 * Reads and saves the requisites and passport data of a client, driven by the one table in Fields.
 * Load builds its column list from the table, HistoryTexts compares two sets of values through it,
 * and Save builds its update from it, so the three stay in step. Save needs the stored values
 * before it overwrites them, as the history lines come from the difference.
 */
#include "ClientRequisites.h"

#include "ClientMainInfo.h"
#include "Errors.h"
#include "Journal.h"
#include "OtherParams.h"
#include "Seams.h"
#include "TConnection.h"
#include "TDataSet.h"
#include "TSession.h"

namespace ClientRequisites {

using ClientMainInfo::FixQuotes;
using V = TRequisiteValues;

// A new row here joins the reading, the history and the update at once, but its column must exist
// in Clients. Column names go straight into the SQL text, so they must stay fixed identifiers.
const std::vector<TRequisiteField>& Fields() {
  static const std::vector<TRequisiteField> fields = {
      {"INNRow", "ИНН", "f_INN", "Изменен ИНН на", &V::INN},
      {"KPPRow", "КПП", "f_KPP", "Изменен КПП на", &V::KPP},
      {"OKPORow", "ОКПО", "f_OKPO", "Изменен ОКПО на", &V::OKPO},
      {"PFRRow", "ПФР", "f_PFR", "Изменен ПФР на", &V::PFR},
      {"OKOPFRow", "ОКОПФ", "f_OKOPF", "Изменен ОКОПФ на", &V::OKOPF},
      {"OGNRRow", "ОГРН", "f_OGNR", "Изменен ОГНР на", &V::OGNR},
      {"OKATORow", "ОКАТО", "f_OKATO", "Изменен ОКАТО на", &V::OKATO},
      {"FSSRow", "ФСС", "f_FSS", "Изменен ФСС на", &V::FSS},
      {"OKSFRow", "ОКСФ", "f_OKSF", "Изменен ОКСФ на", &V::OKSF},
      {"FOSM6Row", "ФОСМ6", "f_FOSM6", "Изменен ФОМС6 на", &V::FOSM6},
      {"OKVEDRow", "ОКВЭД", "f_OKVED", "Изменен ОКВЭД на", &V::OKVED},
      {"regOrgRow", "Рег. орган (Кем выдан паспорт)", "f_RegOrg", "Изменен рег. орган на", &V::RegOrg},
      {"issueDateRow", "Дата выдачи (паспорт)", "f_IssueDate", "Изменена дата выдачи на", &V::IssueDate},
      {"serialNumberRow", "Серия, номер (паспорт)", "f_SerialNumber", "Изменен серия, номер на", &V::SerialNumber},
      {"codesNoteRow", "Комментарий", "f_Comment", "Изменен комментарий на", &V::Comment},
  };
  return fields;
}

bool Load(TConnection& db, qint64 client, TRequisiteValues& values) {
  QStringList columns;
  for (const TRequisiteField& f : Fields()) columns << QString::fromLatin1(f.Column);
  TDataSet q(&db);
  q.SQL = QStringLiteral("SELECT ") + columns.join(QStringLiteral(", ")) +
          QStringLiteral(" FROM Clients WHERE f_InternalId = @0");
  q.Params = {client};
  q.Open();
  if (q.IsEmpty()) return false;
  int column = 0;
  for (const TRequisiteField& f : Fields()) {
    // Values are taken by position, which works because the SELECT list was built from the same
    // table in the same order.
    const QVariant v = q.Value(column++);
    values.*(f.Field) = v.isValid() ? v.toString() : QString();
  }
  // A date stored in another form is shown as the program writes dates.
  const QDate issued = OtherParams::ReadDate(values.IssueDate);
  if (issued.isValid()) values.IssueDate = OtherParams::DateText(issued);
  return true;
}

QStringList HistoryTexts(const QString& clientName, const TRequisiteValues& stored, const TRequisiteValues& now) {
  QStringList out;
  for (const TRequisiteField& f : Fields()) {
    const QString before = stored.*(f.Field);
    // Compared in the form Save writes. Without this, a value that FixQuotes alters would be
    // reported as changed on every save. The history line itself gets the text as entered.
    const QString after = FixQuotes(now.*(f.Field));
    bool same = before == after;
    if (f.Field == &V::IssueDate) {
      const QDate a = OtherParams::ReadDate(before), b = OtherParams::ReadDate(after);
      // Two spellings of the same day are no change. If either side is not a date, for instance
      // when it was emptied, the text comparison stands.
      if (a.isValid() && b.isValid()) same = a == b;
    }
    if (!same) out << ClientMainInfo::HistoryText(clientName, QString::fromUtf8(f.Label), now.*(f.Field));
  }
  return out;
}

TSaveResult Save(TConnection& db, const TSession& session, qint64 client, const TRequisiteValues& values) {
  if (client == 0 || !ClientMainInfo::ClientExists(db, client)) return TSaveResult::Missing;
  if (!ClientMainInfo::MaySaveMainInfo(db, session, client)) return TSaveResult::Refused;
  TTransaction transaction(db);
  TRequisiteValues stored;
  // The client may have been deleted since the check above, so this read decides again.
  if (!Load(db, client, stored)) return TSaveResult::Missing;
  for (const QString& line : HistoryTexts(ClientMainInfo::ClientName(db, client), stored, values))
    Journal::TryAddEntry(db, session.UserId, QStringLiteral("Клиент"), int(client), line);
  QStringList sets;
  QVariantList params;
  for (const TRequisiteField& f : Fields()) {
    // The placeholder number is the count of parameters so far: the first field gets @0 and the
    // fifteenth @14. The client is then added as the sixteenth, so size() - 1 gives @15 for the
    // condition.
    sets << QString::fromLatin1(f.Column) + QStringLiteral(" = @") + QString::number(params.size());
    params << FixQuotes(values.*(f.Field));
  }
  params << client;
  db.Exec(QStringLiteral("UPDATE Clients SET ") + sets.join(QStringLiteral(", ")) +
              QStringLiteral(" WHERE f_InternalId = @") + QString::number(params.size() - 1),
          params);
  ClientMainInfo::StampUpdateDate(db, client, Seams::Now());
  transaction.Commit();
  return TSaveResult::Saved;
}

}  // namespace ClientRequisites
