// The program's SQL dialect (the UNOCASE collation, like(), upper()/lower()
// and the date functions) as a loadable SQLite extension, so that the
// sqlite3 shell can read, check and repair a database:
//   sqlite3 -cmd ".load ./orvantasql" ../data/TessalyDataBase.ovdb
// The same source as the program's own registration, compiled against the
// extension interface instead of the library.
#include <sqlite3ext.h>
SQLITE_EXTENSION_INIT1

#include "../SqlDialect.cpp"

extern "C" __attribute__((visibility("default"))) int sqlite3_orvantasql_init(
    sqlite3* db, char**, const sqlite3_api_routines* api) {
  SQLITE_EXTENSION_INIT2(api);
  SqlDialect::Register(db);
  return SQLITE_OK;
}
