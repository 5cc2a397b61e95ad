/*
 * Keeps the suppliers in table Providers and records changes in the journal. The array kColumns
 * drives Load, the comparison in Save and the text of its INSERT and UPDATE, so these agree on
 * columns and order. Save and Delete check the right, open a transaction, look at the stored row
 * and only then write; their early returns come before the first write. A deletion also depends on
 * ProductOperations, where movements refer to the provider by kind and id.
 */
#include "Providers.h"

#include "ClientRegistry.h"
#include "Errors.h"
#include "Journal.h"
#include "SqlDialect.h"
#include "TConnection.h"
#include "TDataSet.h"
#include "TSession.h"

namespace ProviderStore {

namespace {

// The card's columns in the order of the comparison, with their history phrase
// (the identifier comes last and is never compared).
struct TColumn {
  const char* Name;
  // A pointer to member: card.*col.Field is the card's text for this column, which lets one loop
  // serve all fields.
  QString TProviderCard::*Field;
  // Null keeps the column out of the comparison and the history; it is loaded and written all the
  // same.
  const char* Phrase;
};
// The order here is also the order of the history lines and of the placeholders. A new text field
// of the card needs one entry here for Load and Save to handle it.
const TColumn kColumns[] = {
    {"f_FullName", &TProviderCard::FullName, "изменено наименование на"},
    {"f_ShortName", &TProviderCard::ShortName, "изменено краткое наименование на"},
    {"f_Urad", &TProviderCard::Urad, "изменен юр. адрес на"},
    {"f_Factad", &TProviderCard::Factad, "изменен факт. адрес на"},
    {"f_Korad", &TProviderCard::Korad, "изменен кор. адрес на"},
    {"f_Phone", &TProviderCard::Phone, "изменен телефон на"},
    {"f_Email", &TProviderCard::Email, "изменен e-mail на"},
    {"f_Web", &TProviderCard::Web, "изменен сайт на"},
    {"f_FIOC", &TProviderCard::FIOC, "изменено контактное лицо на"},
    {"f_Other", &TProviderCard::Other, "изменено прочее на"},
    {"f_provId", &TProviderCard::ProvId, nullptr},
};

void requireChange(const TSession& s) {
  if (!MayChange(s)) throw TAppError(kNoRightsText);
}

// A history line that cannot be written is left out.
void history(TConnection& db, const TSession& s, qint64 id, const QString& text) {
  Journal::TryAddEntry(db, s.UserId, kHistoryKind, int(id), text);
}

}  // namespace

QString HasReceiptsText() {
  return QStringLiteral("По выбранному поставщику есть приходы.\r Для удаления поставщика необходимо удалить все "
                        "связанные с ним приходные операции.");
}

bool MayChange(const TSession& s) { return !s.IsGuest() && s.CanSklad; }

void OpenList(TDataSet& query, const QString& text) {
  if (text.isEmpty()) {
    query.SQL = QStringLiteral("SELECT * FROM Providers");
    query.Params = {};
  } else {
    // Both marks occur twice: arg puts the escape clause in both places, and the single bound
    // pattern serves both @0.
    query.SQL = QStringLiteral("SELECT * FROM Providers WHERE f_FullName LIKE @0%1 OR f_ShortName LIKE @0%1")
                    .arg(QLatin1String(SqlDialect::kLikeEscapeClause));
    query.Params = {SqlDialect::ContainsPattern(text)};
  }
  query.Open();
}

QString StatusText(int count, const QString& currentName) {
  return QStringLiteral("Всего поставщиков: %1 | Текущий поставщик: %2").arg(count).arg(currentName);
}

QString SearchStatusText(const QString& text, int count) {
  return (text.isEmpty() ? QStringLiteral("Всего поставщиков: ") : QStringLiteral("Найдено поставщиков: ")) +
         QString::number(count);
}

QString ReceiptsLabelText(const QString& name) { return QStringLiteral("Приходы от поставщика: ") + name; }

TProviderCard Load(TConnection& db, qint64 id, bool* found) {
  TDataSet q(&db);
  q.SQL = QStringLiteral("SELECT * FROM Providers WHERE f_id = @0");
  q.Params = {id};
  q.Open();
  TProviderCard c;
  if (found) *found = !q.IsEmpty();
  if (q.IsEmpty()) return c;
  // A NULL column becomes an empty text, so Save sees no difference between the two.
  for (const TColumn& col : kColumns) c.*col.Field = q.Value(QString::fromLatin1(col.Name)).toString();
  return c;
}

// The comparison only feeds the history. The row itself is written with all columns, changed or
// not, so a value stored by someone else while the card was open is replaced by the card's.
qint64 Save(TConnection& db, const TSession& s, qint64 id, const TProviderCard& card) {
  requireChange(s);
  TTransaction tr(db);
  TProviderCard stored;
  if (id != 0) {
    bool found = false;
    stored = Load(db, id, &found);
    // Without this exit the comparison would run against an empty card and the UPDATE would match
    // no row.
    if (!found) return 0;
  }
  for (const TColumn& col : kColumns) {
    if (!col.Phrase) continue;
    const QString& value = card.*col.Field;
    if (value == stored.*col.Field) continue;
    history(db, s, id,
            QStringLiteral("Для поставщика \"%1\" %2 \"%3\"; ")
                .arg(card.FullName, QString::fromUtf8(col.Phrase), value));
  }
  QVariantList values;
  QStringList names;
  for (const TColumn& col : kColumns) {
    names << QString::fromLatin1(col.Name);
    values << card.*col.Field;
  }
  if (id != 0) {
    QStringList sets;
    for (int i = 0; i < names.size(); ++i) sets << QStringLiteral("%1 = @%2").arg(names[i]).arg(i);
    // The eleven columns take @0 to @10, so the id appended here is @11, which is names.size().
    values << id;
    db.Exec(QStringLiteral("UPDATE Providers SET %1 WHERE f_id = @%2").arg(sets.join(QStringLiteral(", "))).arg(names.size()),
            values);
  } else {
    QStringList marks;
    for (int i = 0; i < names.size(); ++i) marks << QStringLiteral("@%1").arg(i);
    db.Exec(QStringLiteral("INSERT INTO Providers (%1) VALUES (%2)")
                .arg(names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
            values);
    id = db.LastInsertId();
  }
  tr.Commit();
  return id;
}

// Both conditions are needed: the id alone would also match a party of another kind that has the
// same number.
int MovementCount(TConnection& db, qint64 id) {
  return db
      .Scalar(QStringLiteral("SELECT count(*) FROM ProductOperations WHERE f_contrType = @0 AND f_contr = @1"),
              {kHistoryKind, id})
      .toInt();
}

TDeleteResult Delete(TConnection& db, const TSession& s, qint64 id) {
  requireChange(s);
  TTransaction tr(db);
  const QVariant name = db.Scalar(QStringLiteral("SELECT f_FullName FROM Providers WHERE f_id = @0"), {id});
  // Asked separately from the name, because an empty name does not tell whether the row exists.
  if (db.Scalar(QStringLiteral("SELECT count(*) FROM Providers WHERE f_id = @0"), {id}).toInt() == 0)
    return TDeleteResult::Missing;
  if (MovementCount(db, id) != 0) return TDeleteResult::HasMovements;
  // Written while the row is still there, with the name read above.
  history(db, s, id, QStringLiteral("Удален поставщик \"%1\"; ").arg(name.toString()));
  db.Exec(QStringLiteral("DELETE FROM Providers WHERE f_id = @0"), {id});
  tr.Commit();
  return TDeleteResult::Deleted;
}

}  // namespace ProviderStore
