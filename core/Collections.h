#pragma once
#include <QString>
#include <QVector>

class TConnection;
struct TSession;

// Reference lists: the list names in Collections, the values of every list in
// CollectionValue (tagged with the list number), and the extra-parameter
// types in OtherTypes whose values live there under a list number of their
// own. A field bound to a list stores the value's f_Id as text; "0" is no value.
// Text matching is case-insensitive for every alphabet (the column's collation).
namespace Collections {

// Pseudo-numbers of the editor's list chooser: the extra parameters of
// clients and of sales (documents). They are not lists.
inline constexpr int kClientParams = 100500;
inline constexpr int kSaleParams = 100600;

// Who may add values to reference lists: an administrator, or a user with the
// role "пользователь" whose own right is set. A guest never.
bool MayChangeCollections(const TSession& session);

// Who may rename and delete values in the editor: the same rule, with the
// user's right read from his Users row now (a right taken away after the login
// counts at once).
bool MayEditValues(TConnection& db, const TSession& session);

// The id (as text) of the value text of a list, looked up with every
// apostrophe replaced by a double quote. A value that is missing is added when
// mayAdd is true, otherwise the answer is "0". An empty text gives "0".
// Throws TConvertError when the list number is not an integer.
QString GetValueId(TConnection& db, const QString& list, const QString& text, bool mayAdd);

// The text of a value id; "" for "0", for an empty id and for an id that
// names no value.
QString GetValue(TConnection& db, const QString& id);

struct TItem {
  QString Name;
  qint64 Value = 0;  // list number, value id, or (for a parameter type) its list number
};

// The lists by name, then the two extra-parameter entries.
QVector<TItem> Lists(TConnection& db);
// The extra-parameter types of clients (tip "1") or sales (tip "2") by name;
// Value is the type's list number.
QVector<TItem> ParamTypes(TConnection& db, const QString& tip);
// The values of one list by text; Value is the value id.
QVector<TItem> Values(TConnection& db, qint64 list);

// The id of the list's value with this text, compared as the list compares
// (case folded, Cyrillic too); 0 when there is none other than except.
qint64 FindValue(TConnection& db, qint64 list, const QString& text, qint64 except = 0);
// "Значение "…" уже есть в справочнике." for a value found by FindValue.
QString DuplicateText(TConnection& db, qint64 id);

// Editor operations. Both check MayEditValues and return false (changing
// nothing) when the user may not edit. The new text is stored as typed.
bool RenameValue(TConnection& db, const TSession& session, qint64 id, const QString& text);
bool DeleteValue(TConnection& db, const TSession& session, qint64 id);

}  // namespace Collections
