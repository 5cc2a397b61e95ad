#pragma once
#include <QString>
#include <QVariant>
#include <memory>

#include "TDataSet.h"

class TConnection;

// The small object through which routines read and write the database: open a
// statement (values bound to @0, @1, …), walk the rows with Next (the first Next
// after Open or First does not move), read fields by name (null reads as the
// integer 0), change rows with SetValue (posts at once unless Insert or Edit was
// called) or Insert/Edit … Post.
class TSmartQuery {
public:
  explicit TSmartQuery(TConnection* connection);
  ~TSmartQuery();
  TSmartQuery(const TSmartQuery&) = delete;
  TSmartQuery& operator=(const TSmartQuery&) = delete;

  TConnection* Connection;
  std::unique_ptr<TDataSet> Query;
  QString LastSQL;
  int Step = 0;

  void Open(const QString& sql);
  void OpenWithParams(const QString& sql, const QVariantList& values);
  void ExecSQL(const QString& sql);
  // A statement without a result whose typed values are bound to @0, @1, ….
  void ExecSQLWithParams(const QString& sql, const QVariantList& values);

  QVariant GetValue(const QString& name) const;
  void SetValue(const QString& name, const QVariant& value);

  void First();
  bool Next();
  bool HasRecords() const;
  int RecordCount() const;
  int RecNo() const;
  void Insert();
  void Edit();
  void Post();
  void Delete();

private:
  void ensureConnected();
  bool m_failedEdit = false;  // SetValue's own edit whose post failed, still pending
};
