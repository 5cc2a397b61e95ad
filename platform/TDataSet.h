#pragma once
#include <QObject>
#include <QString>
#include <QVariant>
#include <QVector>
#include <memory>
#include <vector>

class TConnection;
struct sqlite3_stmt;

// How a column's values are converted, from its declared type.
enum class TFieldKind { Unknown, Integer, Boolean, Float, Money, DateTime, Text, Blob };

struct TField {
  QString Name;      // the result column's name (alias)
  QString DeclType;  // declared type of the origin column, empty for expressions
  QString Table;     // origin table, empty for expressions
  QString Origin;    // origin column
  TFieldKind Kind = TFieldKind::Unknown;
};

enum class TDataSetState { Inactive, Browse, Edit, Insert };

// A buffered, updatable row set over one statement. Open reads the whole result
// and finishes the statement, so no read lock is held while the rows are shown.
// Edit/Insert/Post/Delete become UPDATE/INSERT/DELETE on the statement's base
// table (the table of its first column that comes from a table) by its key.
// Values are kept compactly (the text bytes as SQLite gives them) and converted
// to QVariant by the field's kind only when they are read; a text that repeats
// in a column (a type name, an address, a date) is stored once and referred to
// by the later rows. The memory of the rows is kept by Close and reused by the
// next Open.
class TDataSet : public QObject {
  Q_OBJECT
public:
  explicit TDataSet(TConnection* connection, QObject* parent = nullptr);
  ~TDataSet() override;

  TConnection* Connection() const { return m_connection; }
  void SetConnection(TConnection* connection);

  // Statement text and its values for @0, @1, … (or ?).
  QString SQL;
  QVariantList Params;

  void Open();     // throws TDbError; the previous rows are dropped first
  void Close();
  void ExecSQL();  // runs SQL as a statement without a result; the data set stays closed
  bool Active() const { return m_state != TDataSetState::Inactive; }
  // Takes over the statement, fields and rows of another open data set (one
  // read on another connection, by a reader thread say) as if this one had
  // opened them; other is left closed. Emits Reset.
  void TakeRows(TDataSet& other);
  TDataSetState State() const { return m_state; }
  // Puts the rows in the order of the given columns (each ascending or
  // descending), as ORDER BY puts them: nulls first, then numbers, texts by
  // their bytes (no collation), blobs. Rows equal in every key keep their order.
  struct TSortKey {
    QString Field;
    bool Descending = false;
  };
  void SortRows(const std::vector<TSortKey>& keys);  // throws when a field is missing
  // Gives back the memory kept for rows beyond those now held (a large
  // earlier result's), as when the rows are about to be replaced by a set
  // read elsewhere (TakeRows).
  void ReleaseSpareMemory();

  int RecordCount() const { return m_rowCount; }
  bool IsEmpty() const { return m_rowCount == 0; }
  int RecNo() const { return m_rowCount ? m_row + 1 : 0; }  // 1-based; 0 when empty
  int CurrentRow() const { return m_row; }                  // 0-based
  bool Eof() const { return m_eof; }
  bool Bof() const { return m_bof; }
  void First();
  void Last();
  void Next();   // on the last row it sets Eof and stays there
  bool MoveTo(int row);  // 0-based; false when out of range

  int FieldCount() const { return int(m_fields.size()); }
  const TField& Field(int column) const { return m_fields[column]; }
  int FieldIndex(const QString& name) const;  // case-insensitive; -1 when missing
  int FieldIndexChecked(const QString& name) const;  // throws when missing

  // The current row's value (a pending edit or insert included); a null field
  // gives an invalid QVariant.
  QVariant Value(int column) const;
  QVariant Value(const QString& name) const { return Value(FieldIndexChecked(name)); }
  bool IsNull(const QString& name) const { return !Value(name).isValid(); }
  // Any buffered row, for views; not affected by a pending edit.
  QVariant ValueAt(int row, int column) const;
  // The cell as stored, without conversion by the field's kind (a date is its
  // ISO text): cheap, for sorting and searching many rows.
  QVariant RawAt(int row, int column) const;
  // Whether a buffered cell is null, without converting it.
  bool IsNullAt(int row, int column) const;

  // Whether SetFieldValue on the column reaches the database when posted: a
  // column of the base table, not a joined or computed one.
  bool CanWrite(int column);

  void Edit();    // on an empty result it starts an insert
  void Insert();  // a new row in insert state
  void SetFieldValue(const QString& name, const QVariant& value);  // throws on a bad value
  // Throws; the row stays pending on failure. An edit whose row is gone from
  // the table (deleted by another user) fails and keeps the typed values.
  void Post();
  void Cancel();
  void Delete();  // deletes the current row; nothing on an empty result

  // Converts a value for a column of the given kind the way Post stores it.
  // Throws TDbError when it does not convert.
  static QVariant ConvertForKind(TFieldKind kind, const QVariant& value, const QString& fieldName);
  static TFieldKind KindOfDeclType(const QString& declType);

signals:
  void Reset();                 // opened, closed or re-read
  void RowChanged(int row);     // a posted edit
  void RowInserted(int row);    // a posted insert
  void RowRemoved(int row);     // a delete

private:
  // One decoded cell. Text and blob bytes point into the row store (or into a
  // caller's buffer while a row is written).
  struct Cell {
    qint64 i = 0;              // integer value or double bits
    const char* p = nullptr;   // text or blob bytes
    quint32 len = 0;           // text or blob length
    quint8 type = 0;           // SQLite storage class; 0 = null
  };

  QVariant cellVariant(const Cell& cell, const TField& field) const;
  // The cell a stored value makes; its bytes are kept in holder.
  static Cell cellOf(const QVariant& value, QByteArray& holder);
  Cell cellAt(int row, int column) const;
  void ensureWriteInfo();
  bool wantsHiddenRowid(sqlite3_stmt* stmt) const;
  QVariant keyAt(int row) const;
  QString keyColumnSql() const;
  void reloadRow(int row, qint64 rowid);
  void setPosition(int row);

  // ---- Row store ------------------------------------------------------------
  // Rows are kept encoded one after another in chunks: a null takes one byte,
  // a number a tag and its bytes, a text a tag, its length and its bytes. The
  // chunks are kept by Close and reused by the next Open of this data set (they
  // go with the data set). A changed row is written anew at the end and its old
  // bytes are left unused.
  void clearRows();     // drops the rows, keeps the chunks
  char* reserve(size_t bytes);  // room for the row being written
  void beginRow() { m_rowBegin = m_pos; }
  const char* endRow() { return m_chunkBase + m_rowBegin; }
  void putCell(const Cell& cell);
  const char* writeRow(const std::vector<Cell>& cells);
  // A reference to the text kept in m_shared[index].
  void putShared(quint32 index);
  // Rewrites a row with new values of some columns (values as ConvertForKind gives them).
  void replaceCells(int row, const QVector<int>& columns, const QVariantList& values);

  TConnection* m_connection;
  std::vector<TField> m_fields;
  std::vector<const char*> m_rows;  // the start of each row's bytes
  // Text cells (their tags) that later equal texts of the same column refer to.
  std::vector<const char*> m_shared;
  // A chunk after the first is taken from the system in whole huge pages
  // where it gives them: a large result then costs a page fault per 2 MB, not
  // one per 4 KB.
  struct TChunkFree {
    size_t Mapped = 0;  // the length of a chunk mapped so, 0 for one of new[]
    void operator()(char* p) const;
  };
  using TChunk = std::unique_ptr<char[], TChunkFree>;
  static TChunk makeChunk(size_t bytes, bool large, size_t& size);
  std::vector<TChunk> m_chunks;
  std::vector<size_t> m_chunkSizes;
  size_t m_chunk = 0;         // chunk being written
  char* m_chunkBase = nullptr;
  size_t m_chunkSize = 0;
  size_t m_pos = 0;           // write position in the chunk
  size_t m_rowBegin = 0;      // start of the row being written
  int m_rowCount = 0;
  int m_row = 0;
  bool m_eof = true;
  bool m_bof = true;
  TDataSetState m_state = TDataSetState::Inactive;

  // Pending values of an edit or insert, by column.
  QVector<QVariant> m_pending;
  QVector<bool> m_assigned;

  // Write support, worked out at the first change.
  bool m_writeInfoReady = false;
  QString m_baseTable;
  QString m_keyColumn;   // the table's key column, or "rowid"
  int m_keyField = -1;   // the result column holding the key
  // A statement over one table that selects no key column reads the table's
  // rowid alongside, kept here (one per row) and not shown as a field.
  bool m_hiddenRowid = false;
  std::vector<qint64> m_rowids;
  QString m_lastSql;     // statement of the current rows
};
