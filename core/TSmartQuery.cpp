#include "TSmartQuery.h"

#include "TConnection.h"
#include "Errors.h"

TSmartQuery::TSmartQuery(TConnection* connection)
    : Connection(connection), Query(std::make_unique<TDataSet>(connection)) {}

TSmartQuery::~TSmartQuery() = default;

void TSmartQuery::ensureConnected() {
  if (!Connection) throw TDbError(QStringLiteral("Нет соединения с базой данных"));
  if (!Connection->Connected()) {
    try {
      Connection->Open();
    } catch (const TDbError&) {
    }
  }
  // A connection that cannot be opened is an error, never a silent keep of
  // the previous rows.
  if (!Connection->Connected())
    throw TDbError(QStringLiteral("Нет соединения с базой данных"));
}

void TSmartQuery::Open(const QString& sql) { OpenWithParams(sql, {}); }

void TSmartQuery::OpenWithParams(const QString& sql, const QVariantList& values) {
  Query->Close();
  ensureConnected();
  LastSQL = sql;
  Query->SQL = sql;
  Query->Params = values;
  Query->Open();
  Step = 0;
}

void TSmartQuery::ExecSQL(const QString& sql) { ExecSQLWithParams(sql, {}); }

void TSmartQuery::ExecSQLWithParams(const QString& sql, const QVariantList& values) {
  Query->Close();
  Query->SQL = sql;
  Query->Params = values;
  Step = 0;
  Query->ExecSQL();
}

QVariant TSmartQuery::GetValue(const QString& name) const {
  const QVariant v = Query->Value(name);
  return v.isValid() ? v : QVariant(0);
}

void TSmartQuery::SetValue(const QString& name, const QVariant& value) {
  const auto state = Query->State();
  const bool started = state != TDataSetState::Edit && state != TDataSetState::Insert;
  if (started) Query->Edit();
  try {
    Query->SetFieldValue(name, value);
    if (started) Query->Post();
  } catch (...) {
    if (started) Query->Cancel();
    throw;
  }
}

void TSmartQuery::First() {
  Query->First();
  Step = 0;
}

bool TSmartQuery::Next() {
  if (Step > 0) Query->Next();
  ++Step;
  return Query->Active() && !Query->Eof();
}

bool TSmartQuery::HasRecords() const { return Query && Query->Active() && Query->RecordCount() != 0; }

int TSmartQuery::RecordCount() const { return Query->RecordCount(); }

int TSmartQuery::RecNo() const { return Query->RecNo(); }

void TSmartQuery::Insert() { Query->Insert(); }

void TSmartQuery::Edit() { Query->Edit(); }

void TSmartQuery::Post() { Query->Post(); }

void TSmartQuery::Delete() {
  if (Query->Active() && !Query->IsEmpty()) Query->Delete();
}
