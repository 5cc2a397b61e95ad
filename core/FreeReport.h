#pragma once
#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVector>
#include <optional>

class TConnection;
struct TSession;

// A column of the free report: a fixed client column by its caption, or a
// client extra parameter by its type id (with the type's name as caption).
struct TFreeColumn {
  int TypeId = 0;
  QString Name;
  bool operator==(const TFreeColumn&) const = default;
};

// A condition on a client field: the list number (or 16 for the creating
// user), the client column, and the value id (or the user's login).
struct TFreeCondition {
  int Code = 0;
  QString Field;
  QString Value;
  bool operator==(const TFreeCondition&) const = default;
};

// A value asked of a client or sale extra parameter.
struct TFreeParamValue {
  bool Sale = false;
  int TypeId = 0;
  QString Text;
  bool operator==(const TFreeParamValue&) const = default;
};

// What the user composed in the free report window.
struct TFreeComposition {
  bool ReportMode = true;
  QList<TFreeColumn> Columns;        // in the order the user added them
  bool WithContacts = false;
  QStringList ContactColumns;        // captions, in the order added
  QList<TFreeCondition> Conditions;  // in the order added
  QList<TFreeParamValue> Params;     // client parameters first, then sale ones
  QList<qint64> Products;
  bool AllProducts = true;           // one sale holds all of them
  int SaleState = 0;                 // row of the sale-state box
  bool operator==(const TFreeComposition&) const = default;

  // The stored form of a saved composition, and back; nothing when the text
  // is not such a document (an older or damaged row).
  QString ToJson() const;
  static std::optional<TFreeComposition> FromJson(const QString& text);
};

// A statement and the captions of its generated column aliases.
struct TFreeStatement {
  QString Sql;
  QHash<QString, QString> Captions;
};

namespace FreeReport {

struct TColumnDef {
  QString Caption;
  QString Expression;
};
// The fixed client and contact columns, in their order of insertion.
const QVector<TColumnDef>& ClientColumns();
const QVector<TColumnDef>& ContactColumns();
inline const QString kSeparator = QStringLiteral("----------Дополнительные параметры----------");

struct TConditionType {
  QString Caption;
  int Code;
  QString Field;
};
const QVector<TConditionType>& ConditionTypes();
inline constexpr int kUserCode = 16;

// The sale-state box: captions and the condition text of a row.
QStringList SaleStates();
QString SaleStateCondition(int row);

// The alias and the select expression of a client extra-parameter column.
QString ParamAlias(int typeId);
QString ParamColumnExpression(int typeId);

// A text as a single-quoted SQL literal, every quote doubled.
QString Literal(const QString& text);

// The statement of a composition with the period placeholder "(date_place)".
// access: the current user's visibility condition.
TFreeStatement BuildSql(const TFreeComposition& c, const QString& access);
// The period condition; an invalid start is 01.01.0100, an invalid end 31.12.9999.
QString PeriodCondition(const QDate& from, const QDate& to);
// The statement to run: the current user's visibility and the period filled in.
TFreeStatement ResultSql(const TFreeComposition& c, const TSession& s, const QDate& from, const QDate& to);

// The detailed sales filter: the sales of the listed clients (none: a number
// no client has).
QString SalesStatement(const QList<qint64>& clients);

inline const QString kBadSavedText = QStringLiteral(
    "Сохранённый фильтр не может быть выполнен: он создан другой версией программы или повреждён. Сформируйте его заново.");

}  // namespace FreeReport

// Compositions kept by name in SavedReports.
namespace SavedReports {
qint64 Add(TConnection& db, const QString& name, const QString& comment, const TFreeComposition& c);
void Rename(TConnection& db, qint64 id, const QString& name, const QString& comment);
void Remove(TConnection& db, qint64 id);
// The composition of a row; nothing when the row holds none that can be run.
std::optional<TFreeComposition> Load(TConnection& db, qint64 id);
}  // namespace SavedReports
