#include "TSmartQuery.h"

#include "TConnection.h"
#include "Errors.h"
#include "Log.h"

TSmartQuery::TSmartQuery(TConnection* connection)
    : Connection(connection), Query(std::make_unique<TDataSet>(connection)) {}

TSmartQuery::~TSmartQuery() = default;

void TSmartQuery::ensureConnected() {
  if (!Connection) throw TDbError(QStringLiteral("Нет соединения с базой данных"));
  if (!Connection->Connected()) {
    try {
      Connection->Open();
    } catch (const TDbError& e) {
      // Said to the caller just below; the reason goes to the log.
      Log::Write(QStringLiteral("Нет соединения с базой данных: ") + Connection->Path(), e.what());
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
  m_failedEdit = false;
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
  m_failedEdit = false;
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
  // A joined or computed column would be dropped silently by the post.
  if (!Query->CanWrite(Query->FieldIndexChecked(name)))
    throw TDbError(QStringLiteral("Поле %1 нельзя изменить").arg(name), LastSQL);
  const auto state = Query->State();
  const bool editing = state == TDataSetState::Edit || state == TDataSetState::Insert;
  // An edit left pending by a failed SetValue is still this object's to post.
  const bool started = !editing || m_failedEdit;
  if (!editing) Query->Edit();
  try {
    Query->SetFieldValue(name, value);
  } catch (...) {
    if (!editing) Query->Cancel();
    throw;
  }
  if (!started) return;
  // A failed post keeps the typed value pending, so that the caller can offer
  // to reload the row.
  m_failedEdit = true;
  Query->Post();
  m_failedEdit = false;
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

void TSmartQuery::Post() {
  Query->Post();
  m_failedEdit = false;
}

void TSmartQuery::Delete() {
  if (Query->Active() && !Query->IsEmpty()) Query->Delete();
}
