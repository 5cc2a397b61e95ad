#pragma once
#include <QDate>
#include <QString>
#include <QVector>
#include <optional>

class TConnection;
struct TSession;

// Extra parameters of clients and sales: the types the users define
// (OtherTypes), the values stored per client or sale (OtherList, each value the
// id of its text in the type's own list of CollectionValue), and the rights to
// change them. The client card, the sale editor and the settings share these.
namespace OtherParams {

inline const QString kClientTip = QStringLiteral("1");
inline const QString kSaleTip = QStringLiteral("2");
inline const QString kString = QStringLiteral("String");
inline const QString kDate = QStringLiteral("Date");
inline const QString kFloat = QStringLiteral("Float");

struct TParamType {
  int Id = 0;
  QString TypeName;
  QString TypeTip;
  qint64 Collection = 0;  // the type's own list number
  bool IsCollection = false;
  QString ValueType;      // "String", "Date" or "Float"
};

// A type with the text of one owner's value (empty when none is stored).
struct TParamRow {
  TParamType Type;
  QString ValueText;
};

// The editor a value gets: a date or a number win over the list flag.
enum class TValueKind { Text, List, Date, Number };
TValueKind KindOf(const TParamType& type);
// "String", "Date" when isDate, else "Float" when isFloat.
QString ValueTypeOf(bool isDate, bool isFloat);

// How values are stored as text: dates "dd.MM.yyyy", numbers with ".".
QString DateText(const QDate& date);
QString NumberText(double value);
// A stored text read back; an invalid date or false when it is none.
QDate ReadDate(const QString& text);
bool ReadNumber(const QString& text, double& value);

// The types of one owner kind in table order.
QVector<TParamType> Types(TConnection& db, const QString& tip);
std::optional<TParamType> Type(TConnection& db, int id);
// Every client type with the client's value (the first stored one).
QVector<TParamRow> ClientRows(TConnection& db, qint64 client);
// Every sale type with the sale's value (the first stored one).
QVector<TParamRow> SaleRows(TConnection& db, qint64 sale);
// A number as a sale's value keeps it: its shortest decimal text with "."
// (0, 12.5).
QString DecimalText(double value);

// May the user keep values of parameters: his own list right (the
// administrator role alone does not count).
bool MayStoreValues(const TSession& session);
// May the user add, edit and delete types of the owner kind: an
// administrator or a user with the list right; never a guest, never a user
// barred from the extra parameters of that kind.
bool MayManageTypes(const TSession& session, const QString& tip);

// One value to keep: the type, its list number, its caption for the history
// line and the text ("" clears the value).
struct TParamValue {
  int TypeId = 0;
  qint64 Collection = 0;
  QString Caption;
  QString Text;
};
// Stores the values of a client with one history line per changed value,
// then stamps the client. Stores nothing and returns false when the user may
// not keep values. Throws TDbError.
bool SaveClientValues(TConnection& db, const TSession& session, qint64 client, const QVector<TParamValue>& values);
// Stores the values of a sale in one transaction, each value added to its
// type's list when missing, with one history line of kind "Продажа" per
// changed value (a line that cannot be written is skipped). Throws TDbError.
void SaveSaleValues(TConnection& db, const TSession& session, qint64 sale, const QString& saleNumber,
                    const QVector<TParamValue>& values);
// "Для продажи "<number>" Изменен параметр "<caption>" на "<text>"".
QString SaleValueHistoryText(const QString& saleNumber, const QString& caption, const QString& text);
// "Для клиента "<name>" Изменен параметр "<caption>" на "<text>"".
QString ValueHistoryText(const QString& clientName, const QString& caption, const QString& text);

// A list number no value of any list uses yet, drawn from 1 to 99,999,999.
qint64 DrawListNumber(TConnection& db);

// Type operations; each checks MayManageTypes first (0 / false: refused,
// nothing changed). The name is stored with apostrophes as double quotes.
int AddType(TConnection& db, const TSession& session, const QString& tip, const QString& name, bool isCollection,
            const QString& valueType);
bool EditType(TConnection& db, const TSession& session, int id, const QString& name, bool isCollection,
              const QString& valueType);
// Removes the type, every value stored for it and its list, in one transaction.
bool DeleteType(TConnection& db, const TSession& session, int id);

}  // namespace OtherParams
