#include "ParamValueFunction.h"

#include <sqlite3.h>

#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "SqlDialect.h"

// ParamValue(type, kind, owner): the value of one extra parameter of a client
// or a sale, as the lists show it. The result is that of
//   (SELECT (SELECT <kind's expression> FROM CollectionValue WHERE f_Id = OtherList.f_Value)
//      FROM OtherList WHERE f_Type = type AND f_Client = owner ORDER BY f_Value)
// where the kind's expression reads the list value as it is ('S'), as a date
// ('D') or as a number ('F').
//
// A list with ten parameter columns would look up the index ten times per
// row, and the reference list ten more. Here the first column of a row reads
// all of its owner's stored values in one look-up, the row's other columns
// take theirs from what was read, and each column turns a list value into
// what it shows once for all the rows.
namespace ParamValueFunction {
namespace {

// A stored value that compares with the list's numbers as that number: the
// digits of a number as SQLite writes it. Any other text keeps its own
// comparison, made by the database.
bool plainNumber(const unsigned char* text, int size, sqlite3_int64& number) {
  if (size <= 0 || size > 18 || (text[0] == '0' && size > 1)) return false;
  sqlite3_int64 n = 0;
  for (int i = 0; i < size; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    n = n * 10 + (text[i] - '0');
  }
  number = n;
  return true;
}

// The list value's number of a stored value, -1 when it is none of them.
sqlite3_int64 numberOf(sqlite3_value* v) {
  sqlite3_int64 n = -1;
  if (sqlite3_value_type(v) == SQLITE_INTEGER) n = sqlite3_value_int64(v);
  else if (sqlite3_value_type(v) == SQLITE_TEXT) plainNumber(sqlite3_value_text(v), sqlite3_value_bytes(v), n);
  return n;
}

// The stored values of the owner the connection's statements last asked for.
struct TOwnerValues {
  sqlite3* db = nullptr;
  sqlite3_stmt* read = nullptr;  // one owner's values by type, the first of each type first
  bool known = false;
  sqlite3_int64 owner = 0;
  sqlite3_int64 changes = 0;  // the connection's changes when they were read
  unsigned version = 0;       // and the file's version
  // A stored value: the list value's number, or the value itself when it
  // is no such number (neither for a null).
  struct TValue {
    sqlite3_int64 type;
    sqlite3_int64 number;
    sqlite3_value* odd;
  };
  std::vector<TValue> values;

  ~TOwnerValues() {
    clear();
    sqlite3_finalize(read);
  }

  void clear() {
    for (TValue& v : values) sqlite3_value_free(v.odd);
    values.clear();
    known = false;
  }

  // The stored value of the owner's parameter, nullptr for none; false when
  // the database failed.
  bool Find(sqlite3_int64 ownerId, sqlite3_int64 type, const TValue*& found) {
    const sqlite3_int64 nowChanges = sqlite3_total_changes64(db);
    unsigned nowVersion = 0;
    sqlite3_file_control(db, "main", SQLITE_FCNTL_DATA_VERSION, &nowVersion);
    if (!known || owner != ownerId || changes != nowChanges || version != nowVersion) {
      clear();
      if (!read &&
          sqlite3_prepare_v3(db, "SELECT f_Type, f_Value FROM OtherList WHERE f_Client = ?1 ORDER BY f_Type, f_Value", -1,
                             SQLITE_PREPARE_PERSISTENT, &read, nullptr) != SQLITE_OK)
        return false;
      sqlite3_bind_int64(read, 1, ownerId);
      int rc;
      while ((rc = sqlite3_step(read)) == SQLITE_ROW) {
        if (sqlite3_column_type(read, 0) != SQLITE_INTEGER) continue;  // equals no type
        const sqlite3_int64 t = sqlite3_column_int64(read, 0);
        if (!values.empty() && values.back().type == t) continue;  // the first of the type is its value
        sqlite3_value* stored = sqlite3_column_value(read, 1);
        const sqlite3_int64 number = numberOf(stored);
        values.push_back({t, number,
                          number < 0 && sqlite3_value_type(stored) != SQLITE_NULL ? sqlite3_value_dup(stored) : nullptr});
      }
      sqlite3_reset(read);
      if (rc != SQLITE_DONE) {
        clear();
        return false;
      }
      known = true;
      owner = ownerId;
      changes = nowChanges;
      version = nowVersion;
    }
    found = nullptr;
    for (const TValue& v : values)
      if (v.type == type) {
        found = &v;
        break;
      }
    return true;
  }
};

// One TOwnerValues for each connection, shared by the parameter columns of its
// statements while any of them runs.
std::mutex registryLock;
std::shared_ptr<TOwnerValues> ownerValuesOf(sqlite3* db) {
  static std::map<sqlite3*, std::weak_ptr<TOwnerValues>> shared;
  std::lock_guard<std::mutex> g(registryLock);
  for (auto it = shared.begin(); it != shared.end();) it = it->second.expired() ? shared.erase(it) : std::next(it);
  if (auto live = shared[db].lock()) return live;
  auto made = std::make_shared<TOwnerValues>();
  made->db = db;
  shared[db] = made;
  return made;
}

// The kinds of the second argument, by the letter that names them.
enum TKind { kText, kDate, kNumber, kKinds };

// The kind a value names: 'S', 'D' or 'F'; -1 for anything else.
int kindOf(sqlite3_value* v) {
  if (sqlite3_value_type(v) != SQLITE_TEXT || sqlite3_value_bytes(v) != 1) return -1;
  switch (*sqlite3_value_text(v)) {
    case 'S': return kText;
    case 'D': return kDate;
    case 'F': return kNumber;
    default: return -1;
  }
}

// One type's column of one statement. The statement keeps it for its next
// rows while the type is a constant; the results never point into it (SQLite
// drops it right after the call when the type is not a constant), they are
// copies.
struct TColumn {
  sqlite3* db = nullptr;
  sqlite3_int64 type = 0;
  sqlite3_stmt* seek = nullptr;  // the stored value of an owner given other than as a number
  std::shared_ptr<TOwnerValues> owners;
  // Each kind turns a list value into what it shows in its own way; a column
  // whose kind is no constant reads it on every row.
  struct TShown {
    sqlite3_stmt* convert = nullptr;                          // a stored value as the column shows it
    std::unordered_map<sqlite3_int64, sqlite3_value*> byNumber;  // by list value number
  };
  TShown shown[kKinds];

  ~TColumn() {
    sqlite3_finalize(seek);
    for (TShown& s : shown) {
      sqlite3_finalize(s.convert);
      for (auto& [number, v] : s.byNumber) sqlite3_value_free(v);
    }
  }

  bool Prepare(int kind) {
    TShown& s = shown[kind];
    if (s.convert) return true;
    const char* expression = kind == kDate     ? "IIF(NOT isDate(f_Value), NULL, CDate(f_Value))"
                             : kind == kNumber ? "CAST(REPLACE(IFNULL(f_Value, 0), ',', '.') AS REAL)"
                                               : "f_Value";
    const std::string convertSql = std::string("SELECT ") + expression + " FROM CollectionValue WHERE f_Id = ?1";
    return sqlite3_prepare_v3(db, convertSql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &s.convert, nullptr) == SQLITE_OK;
  }

  // A kept value as the result: SQLite takes a copy of it.
  static void result(sqlite3_context* ctx, sqlite3_value* v) {
    if (v) sqlite3_result_value(ctx, v);
    else sqlite3_result_null(ctx);
  }

  // The stored value as the column shows it; false when the database failed.
  bool Show(sqlite3_context* ctx, int kind, sqlite3_value* stored) {
    if (!stored || sqlite3_value_type(stored) == SQLITE_NULL) {
      sqlite3_result_null(ctx);
      return true;
    }
    return Show(ctx, kind, numberOf(stored), stored);
  }

  // The same of a list value's number (number >= 0), or of any other stored value.
  bool Show(sqlite3_context* ctx, int kind, sqlite3_int64 number, sqlite3_value* stored) {
    TShown& s = shown[kind];
    const auto it = number >= 0 ? s.byNumber.find(number) : s.byNumber.end();
    if (it != s.byNumber.end()) {
      result(ctx, it->second);
      return true;
    }
    if (!Prepare(kind)) return false;
    if (number >= 0) sqlite3_bind_int64(s.convert, 1, number);
    else sqlite3_bind_value(s.convert, 1, stored);
    const int rc = sqlite3_step(s.convert);
    bool ok = rc == SQLITE_ROW || rc == SQLITE_DONE;
    if (rc == SQLITE_DONE) {
      sqlite3_result_null(ctx);
      if (number >= 0) s.byNumber.emplace(number, nullptr);
    } else if (rc == SQLITE_ROW) {
      sqlite3_value* v = sqlite3_column_value(s.convert, 0);
      if (number >= 0) {
        // Kept for the rows to come that hold the same list value.
        v = sqlite3_value_dup(v);
        ok = v != nullptr;
        if (ok) {
          s.byNumber.emplace(number, v);
          result(ctx, v);
        }
      } else {
        sqlite3_result_value(ctx, v);
      }
    }
    sqlite3_reset(s.convert);
    return ok;
  }

  bool ShowOf(sqlite3_context* ctx, int kind, sqlite3_value* owner) {
    if (sqlite3_value_type(owner) == SQLITE_INTEGER) {
      const TOwnerValues::TValue* stored = nullptr;
      if (!owners->Find(sqlite3_value_int64(owner), type, stored)) return false;
      if (!stored || (stored->number < 0 && !stored->odd)) {
        sqlite3_result_null(ctx);
        return true;
      }
      return Show(ctx, kind, stored->number, stored->odd);
    }
    // A text or a real owner compares as the database compares it.
    if (!seek &&
        sqlite3_prepare_v3(db, "SELECT f_Value FROM OtherList WHERE f_Type = ?1 AND f_Client = ?2 ORDER BY f_Value", -1,
                           SQLITE_PREPARE_PERSISTENT, &seek, nullptr) != SQLITE_OK)
      return false;
    sqlite3_bind_int64(seek, 1, type);
    sqlite3_bind_value(seek, 2, owner);
    const int rc = sqlite3_step(seek);
    bool ok = rc == SQLITE_ROW || rc == SQLITE_DONE;
    if (rc == SQLITE_ROW) ok = Show(ctx, kind, sqlite3_column_value(seek, 0));
    else if (rc == SQLITE_DONE) sqlite3_result_null(ctx);
    sqlite3_reset(seek);
    return ok;
  }
};

void call(sqlite3_context* ctx, int, sqlite3_value** argv) {
  const int kind = kindOf(argv[1]);
  if (sqlite3_value_type(argv[0]) != SQLITE_INTEGER || kind < 0) {
    sqlite3_result_error(ctx, "ParamValue: the type is a number and the kind one of S, D, F", -1);
    return;
  }
  const sqlite3_int64 type = sqlite3_value_int64(argv[0]);
  // The column the statement kept from its last row, when it is of this type.
  auto* column = static_cast<TColumn*>(sqlite3_get_auxdata(ctx, 0));
  std::unique_ptr<TColumn> made;
  if (!column || column->type != type) {
    made = std::make_unique<TColumn>();
    made->db = sqlite3_context_db_handle(ctx);
    made->type = type;
    made->owners = ownerValuesOf(made->db);
    column = made.get();
  }
  if (sqlite3_value_type(argv[2]) == SQLITE_NULL) sqlite3_result_null(ctx);
  else if (!column->ShowOf(ctx, kind, argv[2])) sqlite3_result_error(ctx, sqlite3_errmsg(column->db), -1);
  // Handed to the statement last: it may delete it at once (a type that is
  // not a constant), and nothing here touches it afterwards.
  if (made) sqlite3_set_auxdata(ctx, 0, made.release(), [](void* p) { delete static_cast<TColumn*>(p); });
}

}  // namespace

void Add() {
  static std::once_flag once;
  std::call_once(once, [] { SqlDialect::AddFunction("ParamValue", 3, call); });
}

}  // namespace ParamValueFunction
