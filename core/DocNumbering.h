#pragma once
#include <QByteArray>
#include <QString>
#include <QVector>

class TConnection;

// Document number counters: one row of DocUserNomer per template name (Doc)
// holding, as decimal text (Nomer), the number the next document of that
// template is proposed. Rows come into being only through Load.
namespace DocNumbering {

// A counter fits a 64-bit integer with room to advance.
inline constexpr int kMaxDigits = 18;

struct TCounter {
  QString Doc;
  QString Nomer;
  QString ItemText() const { return Doc + QStringLiteral(" (") + Nomer + QStringLiteral(")"); }
};

// Every template of DocForms with its counter, in the templates' order; a
// template without a counter gets one starting at "1".
QVector<TCounter> Load(TConnection& db);

// A template's counter starting at "1" unless it has one. Joins the caller's
// transaction.
void Ensure(TConnection& db, const QString& doc);
// Stores a new document template (created or copied) and its counter "1" at
// once, in one transaction, so that its first document is proposed number 1.
void AddTemplate(TConnection& db, qint64 index, const QString& name, const QByteArray& layout);

// The counter text of a template name; false when there is no row.
bool Find(TConnection& db, const QString& doc, QString* nomer);
// The counter as a number; 0 when there is no row or it is no number.
qint64 Value(TConnection& db, const QString& doc);

// Whether a typed counter is acceptable: digits only, 1 to kMaxDigits of them.
bool IsValidNumber(const QString& text);

// Sets the counter of an existing row to value, written as a decimal number.
// Returns false and writes nothing when the template has no row.
bool SetNomer(TConnection& db, const QString& doc, qint64 value);

// A new document of the template: its counter goes up by one. SetBack is the
// deletion's step down by one. Both change the row Find reads, with one
// statement, and write nothing (and create no row) when the template has
// none; a counter that is no number counts as 0. False when there is no row.
bool Advance(TConnection& db, const QString& doc);
bool SetBack(TConnection& db, const QString& doc);

}  // namespace DocNumbering
