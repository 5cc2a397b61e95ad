/*
 * Reads and changes the per-template document counters kept as text in DocUserNomer. Where a name
 * has several rows, reading, setting and stepping all use the one with the lowest f_id, so they
 * agree on the counter. Load, Ensure and AddTemplate can create a row; the other functions leave a
 * missing one missing.
 */
#include "DocNumbering.h"

#include <QRegularExpression>

#include "TConnection.h"
#include "TDataSet.h"

namespace DocNumbering {

QVector<TCounter> Load(TConnection& db) {
  TDataSet forms(&db);
  forms.SQL = QStringLiteral("SELECT DocFormName FROM DocForms ORDER BY f_id");
  forms.Open();
  QVector<TCounter> out;
  out.reserve(forms.RecordCount());
  for (int row = 0; row < forms.RecordCount(); ++row) {
    const QVariant name = forms.ValueAt(row, 0);
    const QString doc = name.toString();
    QString nomer;
    // Two templates of the same name share a counter: the first inserts it and the second finds
    // it.
    if (!Find(db, doc, &nomer)) {
      db.Exec(QStringLiteral("INSERT INTO DocUserNomer (Doc, Nomer) VALUES (@0, '1')"), {doc});
      nomer = QStringLiteral("1");
    }
    out.push_back({doc, nomer});
  }
  return out;
}

void Ensure(TConnection& db, const QString& doc) {
  // The test and the insert are one statement, so no other writer can add the row between them.
  db.Exec(QStringLiteral("INSERT INTO DocUserNomer (Doc, Nomer) SELECT @0, '1' "
                         "WHERE NOT EXISTS (SELECT 1 FROM DocUserNomer WHERE Doc = @0)"),
          {doc});
}

void AddTemplate(TConnection& db, qint64 index, const QString& name, const QByteArray& layout) {
  TTransaction tr(db);
  db.Exec(QStringLiteral("INSERT INTO DocForms (DocFormIndex, DocFormName, DocFormSys, DocFormFile) "
                         "VALUES (@0, @1, 0, @2)"),
          {index, name, layout});
  // A counter already stored under this name keeps its number.
  Ensure(db, name);
  tr.Commit();
}

bool Find(TConnection& db, const QString& doc, QString* nomer) {
  TDataSet q(&db);
  q.SQL = QStringLiteral("SELECT Nomer FROM DocUserNomer WHERE Doc = @0 ORDER BY f_id LIMIT 1");
  q.Params = {doc};
  q.Open();
  if (q.IsEmpty()) return false;
  if (nomer) *nomer = q.Value(0).toString();
  return true;
}

qint64 Value(TConnection& db, const QString& doc) {
  QString nomer;
  if (!Find(db, doc, &nomer)) return 0;
  bool ok = false;
  // Spaces around the number are allowed; text that does not parse or overflows 64 bits gives 0.
  const qint64 v = nomer.trimmed().toLongLong(&ok);
  return ok ? v : 0;
}

bool IsValidNumber(const QString& text) {
  static const QRegularExpression re(QStringLiteral("^[0-9]{1,%1}$").arg(kMaxDigits));
  return re.match(text).hasMatch();
}

bool SetNomer(TConnection& db, const QString& doc, qint64 value) {
  const QVariant id =
      db.Scalar(QStringLiteral("SELECT f_id FROM DocUserNomer WHERE Doc = @0 ORDER BY f_id LIMIT 1"), {doc});
  if (!id.isValid()) return false;
  // Updated by id, not by Doc, so further rows of the same name stay as they are.
  db.Exec(QStringLiteral("UPDATE DocUserNomer SET Nomer = @0 WHERE f_id = @1"), {QString::number(value), id});
  return true;
}

namespace {

// The counter as Value reads it, changed by step, in one UPDATE on the first
// row of the name.
bool step(TConnection& db, const QString& doc, int step) {
  // A decimal integer (an optional minus, 1 to 18 digits) is taken as it is,
  // anything else as 0.
  const QString number = QStringLiteral(
      "(CASE WHEN ltrim(trim(Nomer), '-') <> '' AND NOT ltrim(trim(Nomer), '-') GLOB '*[^0-9]*' "
      "AND length(ltrim(trim(Nomer), '-')) <= 18 AND length(trim(Nomer)) - length(ltrim(trim(Nomer), '-')) <= 1 "
      "THEN CAST(trim(Nomer) AS INTEGER) ELSE 0 END)");
  // With step 1, " 41 " becomes "42", while "12a", "--5" and an empty text count as 0 and become
  // "1". With step -1, "-3" becomes "-4".
  db.Exec(QStringLiteral("UPDATE DocUserNomer SET Nomer = CAST(") + number +
              QStringLiteral(" + @1 AS TEXT) WHERE f_id = "
                             "(SELECT f_id FROM DocUserNomer WHERE Doc = @0 ORDER BY f_id LIMIT 1)"),
          {doc, step});
  // Without a row the subquery gives NULL, which equals no f_id, so nothing is changed.
  return db.Changes() > 0;
}

}  // namespace

bool Advance(TConnection& db, const QString& doc) { return step(db, doc, 1); }

bool SetBack(TConnection& db, const QString& doc) { return step(db, doc, -1); }

}  // namespace DocNumbering
