/*
 * Runs a query, copies its whole result into a packed store in memory, and lets the program walk,
 * sort, edit and write back those rows. Open steps the statement to its end and encodes a row as a
 * run of tagged cells; m_rows points to the start of each row, and a cell is decoded when it is
 * read. Edit or Insert starts a pending record, SetFieldValue fills it, and Post sends it as an
 * UPDATE or INSERT and then updates the local row. Writing relies on the base table and key found
 * by ensureWriteInfo, or on a rowid that Open selects in front of the columns. A changed row is
 * appended as new bytes rather than rewritten, so pointers into the store hold until the rows are
 * cleared.
 */
#include "TDataSet.h"

#include <sqlite3.h>
#include <sys/mman.h>

#include <QDate>
#include <QDateTime>
#include <QRegularExpression>
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <unordered_map>

#include "DecimalRound.h"
#include "SqlDialect.h"
#include "TConnection.h"
#include "Errors.h"

namespace {

// Doubles inner quotes so that a name from the schema stays one identifier in the SQL built here:
// a"b becomes "a""b".
QString quoteIdent(const QString& name) {
  QString q = name;
  q.replace(QLatin1Char('"'), QLatin1String("\"\""));
  return QLatin1Char('"') + q + QLatin1Char('"');
}

bool sameName(const QString& a, const QString& b) {
  return a.compare(b, Qt::CaseInsensitive) == 0;
}

// The three names under which SQLite reaches a table's built-in row number. A real column with
// such a name is treated the same way here.
bool isRowidName(const QString& n) {
  return sameName(n, QStringLiteral("rowid")) || sameName(n, QStringLiteral("oid")) ||
         sameName(n, QStringLiteral("_rowid_"));
}

// SQLite gives a null pointer for the table, origin or declared type of a computed column; those
// become an empty string, which later code tests with isEmpty.
QString fromUtf8OrEmpty(const char* s) { return s ? QString::fromUtf8(s) : QString(); }

// Finalizes the statement on every way out, exceptions included. Finalizing a null pointer does
// nothing, so the guard may be declared before the statement exists.
struct StmtGuard {
  sqlite3_stmt* stmt = nullptr;
  ~StmtGuard() { sqlite3_finalize(stmt); }
};

// Parses a number typed with "." or "," as the decimal separator.
bool parseNumber(QString text, double& out) {
  // Spaces, no-break ones too, count as digit grouping and go first: "1 250,40" becomes "1250.40".
  // A comma always means the decimal point, so "1,250" reads as 1.25, and "1.250,40" fails because
  // two points remain.
  text = text.trimmed();
  text.remove(QChar(0x00A0));
  text.remove(QLatin1Char(' '));
  text.replace(QLatin1Char(','), QLatin1Char('.'));
  bool ok = false;
  out = text.toDouble(&ok);
  return ok && std::isfinite(out);
}

[[noreturn]] void badValue(const QVariant& value, const QString& field) {
  throw TDbError(QStringLiteral("Значение \"%1\" не подходит для поля %2")
                     .arg(value.toString(), field));
}

// Tags of the encoded cells in the row store.
enum : quint8 {
  // The tag is the first byte of a cell and fixes the cell's length. skipCell, cellAt, putCell and
  // the header size in Open must all agree on these layouts.
  kNull = 0,
  kInt8,
  kInt16,
  kInt32,
  kInt64,
  kFloat,
  kShortText,  // length in one byte
  kText,       // length in four bytes
  kBlob,       // length in four bytes
  kShared,     // a text stored earlier: its number in the shared texts, four bytes
};

constexpr size_t kChunkBytes = size_t(1) << 20;

// Cells follow each other without padding, so a number may start at an odd address; memcpy reads
// it where a cast pointer would be undefined behaviour.
template <typename T>
T load(const char* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// The bytes after the cell at p.
inline const char* skipCell(const char* p) {
  switch (quint8(*p)) {
    case kNull: return p + 1;
    case kInt8: return p + 2;
    case kInt16: return p + 3;
    case kInt32: return p + 5;
    case kInt64:
    case kFloat: return p + 9;
    // One tag byte, one length byte, then the text: a text of 10 bytes takes 12.
    case kShortText: return p + 2 + quint8(p[1]);
    case kShared: return p + 5;
    default: return p + 5 + load<quint32>(p + 1);
  }
}

// The texts of one column seen so far while a result is read. A column whose
// texts hardly repeat (names, numbers) stops being looked up after a while.
struct TColumnTexts {
  // The keys are views, not copies, so they must point at bytes in the row store; SQLite's own
  // buffer is gone after the next step.
  std::unordered_map<std::string_view, quint32> Index;  // text bytes (in the row store) -> shared number
  quint32 Looked = 0;
  quint32 Found = 0;
  bool Off = false;
};

// Shorter texts cost no more than a reference to them.
constexpr quint32 kMinSharedBytes = 4;
// Every so many look-ups a column must have found at least a quarter of its texts.
constexpr quint32 kSharedTrial = 4096;
// Bounds the memory of the index. At 262144 different texts a column stops adding new ones, but
// those already known are still found and shared.
constexpr size_t kMaxSharedPerColumn = size_t(1) << 18;

}  // namespace

TDataSet::TDataSet(TConnection* connection, QObject* parent)
    : QObject(parent), m_connection(connection) {}

TDataSet::~TDataSet() = default;

// ---------------------------------------------------------------- row store

void TDataSet::clearRows() {
  // The chunks themselves are kept and writing starts again at the first one, so opening again
  // reuses the memory. m_shared must go together with the rows, as both point into bytes that will
  // now be overwritten.
  m_rows.clear();
  m_shared.clear();
  m_rowCount = 0;
  m_chunk = 0;
  m_chunkBase = m_chunks.empty() ? nullptr : m_chunks[0].get();
  m_chunkSize = m_chunks.empty() ? 0 : m_chunkSizes[0];
  m_pos = m_rowBegin = 0;
}

void TDataSet::TChunkFree::operator()(char* p) const {
#ifdef MADV_HUGEPAGE
  // Mapped holds the length of a mapping, or zero for memory from new[]; each kind must be given
  // back by its own call.
  if (Mapped) {
    ::munmap(p, Mapped);
    return;
  }
#endif
  delete[] p;
}

// Returns a chunk of at least the asked size and reports the real size, which reserve then uses in
// full. A large chunk is a mapping aligned to 2 MiB so that the kernel can back it with huge
// pages; if the mapping fails, or for a small chunk, plain new[] serves.
TDataSet::TChunk TDataSet::makeChunk(size_t bytes, bool large, size_t& size) {
#ifdef MADV_HUGEPAGE
  constexpr size_t kHuge = size_t(2) << 20;
  if (large) {
    // Rounded up to whole huge pages: a request of 1 MiB gives a chunk of 2 MiB.
    size = (bytes + kHuge - 1) / kHuge * kHuge;
    // Mapped one huge page longer, the part before the first boundary and
    // after the chunk given back.
    void* mapped = ::mmap(nullptr, size + kHuge, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped != MAP_FAILED) {
      char* begin = static_cast<char*>(mapped);
      // The next 2 MiB boundary at or after begin. If begin lies 1 MiB past a boundary and size is
      // 2 MiB, 4 MiB are mapped, 1 MiB is cut from the front and 1 MiB from the end.
      char* aligned = reinterpret_cast<char*>((reinterpret_cast<uintptr_t>(begin) + kHuge - 1) & ~uintptr_t(kHuge - 1));
      if (aligned > begin) ::munmap(begin, size_t(aligned - begin));
      const size_t tail = size_t(begin + size + kHuge - (aligned + size));
      if (tail) ::munmap(aligned + size, tail);
      ::madvise(aligned, size, MADV_HUGEPAGE);
      // The deleter carries only the trimmed size, because the front and the tail have been
      // unmapped already.
      return TChunk(aligned, TChunkFree{size});
    }
  }
#else
  Q_UNUSED(large);
#endif
  size = bytes;
  return TChunk(new char[bytes]);
}

// Returns room for the given bytes at m_pos without advancing it; the caller writes the cell and
// then adds its length to m_pos. A row must lie in one piece, since skipCell walks from cell to
// cell, so when the chunk is full the part of the row already written moves along to the next
// chunk.
char* TDataSet::reserve(size_t bytes) {
  if (m_pos + bytes <= m_chunkSize) return m_chunkBase + m_pos;
  // The row moves to the next chunk, made or grown as needed.
  const size_t written = m_pos - m_rowBegin;
  // With 70 bytes of the row written and 9 more wanted, the normal 1 MiB chunk is enough; a row
  // longer than that gets a chunk of its own full length.
  const size_t need = std::max(kChunkBytes, written + bytes);
  // Without a chunk in use writing starts at number 0. Chunks after the current one are left from
  // an earlier result and hold no row, so a too small one may be replaced.
  const size_t next = m_chunkBase ? m_chunk + 1 : 0;
  if (next >= m_chunks.size()) {
    size_t size = 0;
    // Only chunks after the first ask for huge pages, so a small result costs one ordinary
    // allocation.
    m_chunks.push_back(makeChunk(need, next > 0, size));
    m_chunkSizes.push_back(size);
  } else if (m_chunkSizes[next] < need) {
    size_t size = 0;
    m_chunks[next] = makeChunk(need, next > 0, size);
    m_chunkSizes[next] = size;
  }
  char* base = m_chunks[next].get();
  // The old copy is left where it is, because m_shared may already point to a text inside it.
  if (written) std::memcpy(base, m_chunkBase + m_rowBegin, written);
  m_chunk = next;
  m_chunkBase = base;
  m_chunkSize = m_chunkSizes[next];
  // The moved row now starts the chunk: with 70 bytes written, m_rowBegin is 0 and m_pos is 70.
  m_rowBegin = 0;
  m_pos = written;
  return m_chunkBase + m_pos;
}

// Appends one cell in the shortest form that holds it. An integer takes the narrowest of four
// widths: 100 takes 2 bytes, 200 takes 3, 70000 takes 5 and 5000000000 takes 9. cellAt widens them
// all back to 64 bits, so the width never shows outside.
void TDataSet::putCell(const Cell& cell) {
  switch (cell.type) {
    case SQLITE_INTEGER: {
      const qint64 v = cell.i;
      if (v >= INT8_MIN && v <= INT8_MAX) {
        char* p = reserve(2);
        p[0] = char(kInt8);
        p[1] = char(qint8(v));
        m_pos += 2;
      } else if (v >= INT16_MIN && v <= INT16_MAX) {
        char* p = reserve(3);
        p[0] = char(kInt16);
        const qint16 x = qint16(v);
        std::memcpy(p + 1, &x, 2);
        m_pos += 3;
      } else if (v >= INT32_MIN && v <= INT32_MAX) {
        char* p = reserve(5);
        p[0] = char(kInt32);
        const qint32 x = qint32(v);
        std::memcpy(p + 1, &x, 4);
        m_pos += 5;
      } else {
        char* p = reserve(9);
        p[0] = char(kInt64);
        std::memcpy(p + 1, &v, 8);
        m_pos += 9;
      }
      break;
    }
    case SQLITE_FLOAT: {
      char* p = reserve(9);
      p[0] = char(kFloat);
      // For a float the field i carries the bit pattern of the double, not its value rounded to an
      // integer.
      std::memcpy(p + 1, &cell.i, 8);
      m_pos += 9;
      break;
    }
    case SQLITE_TEXT:
    case SQLITE_BLOB: {
      // A text of 255 bytes still has the one-byte length; one of 256 takes the long form. Blobs
      // take the long form at any length.
      if (cell.type == SQLITE_TEXT && cell.len <= 0xFF) {
        char* p = reserve(2 + cell.len);
        p[0] = char(kShortText);
        p[1] = char(quint8(cell.len));
        // An empty value may come with a null pointer, which memcpy must not be given even for
        // zero bytes.
        if (cell.len) std::memcpy(p + 2, cell.p, cell.len);
        m_pos += 2 + cell.len;
      } else {
        char* p = reserve(5 + size_t(cell.len));
        p[0] = char(cell.type == SQLITE_TEXT ? kText : kBlob);
        std::memcpy(p + 1, &cell.len, 4);
        if (cell.len) std::memcpy(p + 5, cell.p, cell.len);
        m_pos += 5 + size_t(cell.len);
      }
      break;
    }
    default: {
      char* p = reserve(1);
      p[0] = char(kNull);
      m_pos += 1;
    }
  }
}

// Writes the number of an entry of m_shared in place of the text. The entry must exist already and
// stays until clearRows.
void TDataSet::putShared(quint32 index) {
  char* p = reserve(5);
  p[0] = char(kShared);
  std::memcpy(p + 1, &index, 4);
  m_pos += 5;
}

// Gives back what an earlier, larger result left behind. The rows held now and the chunk being
// written stay, so the data set remains usable; after a Close the first chunk is still kept.
void TDataSet::ReleaseSpareMemory() {
  // Chunks after the one being written hold no row.
  const size_t keep = m_chunkBase ? m_chunk + 1 : 0;
  if (m_chunks.size() > keep) {
    m_chunks.resize(keep);
    m_chunkSizes.resize(keep);
  }
  m_chunks.shrink_to_fit();
  m_chunkSizes.shrink_to_fit();
  m_rows.shrink_to_fit();
  m_shared.shrink_to_fit();
}

// The cells may point into the row store itself, as they do in replaceCells: the new row is
// appended and the old bytes are not touched.
const char* TDataSet::writeRow(const std::vector<Cell>& cells) {
  beginRow();
  for (const Cell& c : cells) putCell(c);
  return endRow();
}

// Cells have no offset table, so the cost grows with the column number: the walk skips all cells
// before the wanted one. The text or blob is not copied; the result points into the row store and
// must not outlive the rows.
TDataSet::Cell TDataSet::cellAt(int row, int column) const {
  const char* p = m_rows[size_t(row)];
  for (int k = 0; k < column; ++k) p = skipCell(p);
  // One step is enough: m_shared points to cells written by putCell, which hold the text itself
  // and never another reference.
  if (quint8(*p) == kShared) p = m_shared[load<quint32>(p + 1)];
  Cell cell;
  switch (quint8(*p)) {
    case kNull: break;
    case kInt8: cell.type = SQLITE_INTEGER; cell.i = qint8(p[1]); break;
    case kInt16: cell.type = SQLITE_INTEGER; cell.i = load<qint16>(p + 1); break;
    case kInt32: cell.type = SQLITE_INTEGER; cell.i = load<qint32>(p + 1); break;
    case kInt64: cell.type = SQLITE_INTEGER; cell.i = load<qint64>(p + 1); break;
    case kFloat: cell.type = SQLITE_FLOAT; cell.i = load<qint64>(p + 1); break;
    case kShortText:
      cell.type = SQLITE_TEXT;
      cell.len = quint8(p[1]);
      cell.p = p + 2;
      break;
    default:
      cell.type = quint8(*p) == kText ? SQLITE_TEXT : SQLITE_BLOB;
      cell.len = load<quint32>(p + 1);
      cell.p = p + 5;
  }
  return cell;
}

// Rebuilds the whole row with some columns replaced and points m_rows at the new copy. Cells that
// were shared texts are written out in full, and the bytes of the old row stay unused until the
// rows are cleared.
void TDataSet::replaceCells(int row, const QVector<int>& columns, const QVariantList& values) {
  std::vector<Cell> cells(m_fields.size());
  for (int c = 0; c < int(cells.size()); ++c) cells[size_t(c)] = cellAt(row, c);
  // Owns the bytes of the new texts and blobs, one holder per value; the cells only point to them,
  // so the holders must live until writeRow has copied them.
  std::vector<QByteArray> holders(size_t(columns.size()));
  for (int k = 0; k < columns.size(); ++k) cells[size_t(columns[k])] = cellOf(values[k], holders[size_t(k)]);
  m_rows[size_t(row)] = writeRow(cells);
}

void TDataSet::SetConnection(TConnection* connection) {
  Close();
  m_connection = connection;
}

// The tests look for parts of the name, so their order decides and a length in brackets does no
// harm: "DECIMAL(10,2)" is Money, "BIGINT" is Integer, "TIMESTAMP" is DateTime and "VARCHAR(50)"
// falls through to Text. BIT, YESNO and COUNTER must match in full.
TFieldKind TDataSet::KindOfDeclType(const QString& declType) {
  const QString t = declType.toUpper();
  // Computed columns have no declared type. Their values are then read by storage class alone.
  if (t.isEmpty()) return TFieldKind::Unknown;
  if (t.contains(QLatin1String("BOOL")) || t == QLatin1String("BIT") || t == QLatin1String("YESNO"))
    return TFieldKind::Boolean;
  if (t.contains(QLatin1String("DATE")) || t.contains(QLatin1String("TIME")))
    return TFieldKind::DateTime;
  if (t.contains(QLatin1String("INT")) || t == QLatin1String("COUNTER")) return TFieldKind::Integer;
  if (t.contains(QLatin1String("MONEY")) || t.contains(QLatin1String("CURRENCY")) ||
      t.contains(QLatin1String("DECIMAL")) || t.contains(QLatin1String("NUMERIC")))
    return TFieldKind::Money;
  if (t.contains(QLatin1String("REAL")) || t.contains(QLatin1String("FLOA")) ||
      t.contains(QLatin1String("DOUB")))
    return TFieldKind::Float;
  if (t.contains(QLatin1String("BLOB")) || t.contains(QLatin1String("OLE")) ||
      t.contains(QLatin1String("BINARY")))
    return TFieldKind::Blob;
  return TFieldKind::Text;
}

// Reads the complete result before it returns; no statement stays open on the file afterwards.
// When the data set was active, Close emits Reset first and a second Reset follows once the new
// rows are in place.
void TDataSet::Open() {
  Close();  // the memory of the rows is kept for these
  if (!m_connection || !m_connection->Connected())
    throw TDbError(QStringLiteral("Нет соединения с базой данных"), SQL);
  StmtGuard guard;
  guard.stmt = m_connection->Prepare(SQL);
  // If the result lacks the key of its table, the rowid is fetched as an extra first column so
  // that Post and Delete can still find the record. The caller never sees this column.
  if (wantsHiddenRowid(guard.stmt)) {
    // The statement with the table's rowid in front; kept only when it prepares.
    static const QRegularExpression head(QStringLiteral("^\\s*select\\s"), QRegularExpression::CaseInsensitiveOption);
    QString withRowid = SQL;
    const auto m = head.match(withRowid);
    // Goes right after the word SELECT: "SELECT Name FROM T" becomes "SELECT rowid AS "rowid",
    // Name FROM T". No parameter is added, so the order of Params is unchanged.
    withRowid.insert(m.capturedEnd(), QStringLiteral("rowid AS \"rowid\", "));
    const QByteArray utf8 = withRowid.toUtf8();
    sqlite3_stmt* other = nullptr;
    if (sqlite3_prepare_v2(m_connection->Handle(), utf8.constData(), int(utf8.size()), &other, nullptr) == SQLITE_OK &&
        other) {
      sqlite3_finalize(guard.stmt);
      guard.stmt = other;
      m_hiddenRowid = true;
    } else {
      // The changed statement does not prepare, for example because the table has no rowid. The
      // original statement is used and the result simply has no hidden key.
      sqlite3_finalize(other);
    }
  }
  TConnection::Bind(guard.stmt, Params, SQL);
  sqlite3_stmt* stmt = guard.stmt;

  // Shifts every SQLite column number past the hidden rowid; m_fields and the row store count from
  // the caller's first column.
  const int first = m_hiddenRowid ? 1 : 0;
  const int columns = sqlite3_column_count(stmt) - first;
  m_fields.resize(columns);
  for (int c = 0; c < columns; ++c) {
    TField& f = m_fields[c];
    f.Name = fromUtf8OrEmpty(sqlite3_column_name(stmt, c + first));
    f.DeclType = fromUtf8OrEmpty(sqlite3_column_decltype(stmt, c + first));
    f.Table = fromUtf8OrEmpty(sqlite3_column_table_name(stmt, c + first));
    f.Origin = fromUtf8OrEmpty(sqlite3_column_origin_name(stmt, c + first));
    f.Kind = KindOfDeclType(f.DeclType);
  }

  std::vector<TColumnTexts> texts(size_t(columns > 0 ? columns : 0));
  int rc;
  while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    // Kept beside the rows, one entry per row in the same order. Sorting, inserting and deleting
    // must change both lists alike.
    if (m_hiddenRowid) m_rowids.push_back(sqlite3_column_int64(stmt, 0));
    beginRow();
    for (int c = 0; c < columns; ++c) {
      sqlite3_value* v = sqlite3_column_value(stmt, c + first);
      Cell cell;
      cell.type = quint8(sqlite3_value_type(v));
      switch (cell.type) {
        case SQLITE_INTEGER:
          cell.i = sqlite3_value_int64(v);
          break;
        case SQLITE_FLOAT: {
          const double d = sqlite3_value_double(v);
          std::memcpy(&cell.i, &d, sizeof d);
          break;
        }
        case SQLITE_TEXT:
        case SQLITE_BLOB:
          // The blob accessor gives the UTF-8 bytes of a text without making
          // SQLite copy them to add a terminator.
          cell.p = static_cast<const char*>(sqlite3_value_blob(v));
          // Asked for after the pointer, since fetching the blob may convert the value and so
          // change its length.
          cell.len = quint32(sqlite3_value_bytes(v));
          break;
        default:
          // NULL becomes type 0, for which putCell writes a lone kNull byte.
          cell.type = 0;
      }
      TColumnTexts& seen = texts[size_t(c)];
      if (cell.type != SQLITE_TEXT || cell.len < kMinSharedBytes || seen.Off) {
        putCell(cell);
        continue;
      }
      ++seen.Looked;
      const auto it = seen.Index.find(std::string_view(cell.p, cell.len));
      if (it != seen.Index.end()) {
        ++seen.Found;
        // The index belongs to one column but the numbers run through m_shared, which all columns
        // use together. The same text in two columns is therefore stored once for each.
        putShared(it->second);
      } else {
        putCell(cell);
        // The text as stored: the cell just written ends at m_pos. Its bytes
        // stay where they are until the rows are cleared (a row that moves
        // to the next chunk leaves a copy behind).
        const size_t header = cell.len <= 0xFF ? 2 : 5;
        const char* stored = m_chunkBase + m_pos - header - cell.len;
        if (seen.Index.size() < kMaxSharedPerColumn) {
          // Each new text is entered at its first sight, as nobody knows yet whether it will
          // repeat. The number is taken before the push, so it is the index of the entry added
          // next.
          seen.Index.emplace(std::string_view(stored + header, cell.len), quint32(m_shared.size()));
          m_shared.push_back(stored);
        }
      }
      if (seen.Looked % kSharedTrial == 0 && seen.Found < seen.Looked / 4) {
        seen.Off = true;
        // Frees the index only. The entries in m_shared stay, because cells written earlier refer
        // to them.
        seen.Index = {};
      }
    }
    m_rows.push_back(endRow());
  }
  // The reading stopped on an error, such as a locked file. The rows read so far are dropped, so a
  // partial result is never shown, and the state is still Inactive from the Close above when Fail
  // throws.
  if (rc != SQLITE_DONE) {
    const QString sql = SQL;
    m_fields.clear();
    clearRows();
    m_rowids.clear();
    m_hiddenRowid = false;
    m_connection->Fail(sql, rc);
  }
  m_rowCount = int(m_rows.size());
  m_lastSql = SQL;
  m_state = TDataSetState::Browse;
  // Needs m_rowCount to be set, as the end flags follow from it. The signal comes last so that its
  // receivers find a complete data set.
  setPosition(0);
  emit Reset();
}

namespace {
// The order of two stored values as SQLite orders them (a text by its bytes).
template <typename Cell>
int compareCells(const Cell& a, const Cell& b) {
  // NULL comes before numbers, numbers before texts and texts before blobs; integers and floats
  // share a rank and compare by value.
  const auto rank = [](const Cell& c) {
    switch (c.type) {
      case SQLITE_INTEGER:
      case SQLITE_FLOAT: return 1;
      case SQLITE_TEXT: return 2;
      case SQLITE_BLOB: return 3;
      default: return 0;
    }
  };
  const int ra = rank(a), rb = rank(b);
  if (ra != rb) return ra < rb ? -1 : 1;
  if (ra == 0) return 0;
  if (ra == 1) {
    // Two integers are compared as such, since a double cannot tell 9007199254740993 from
    // 9007199254740992.
    if (a.type == SQLITE_INTEGER && b.type == SQLITE_INTEGER) return a.i < b.i ? -1 : a.i > b.i ? 1 : 0;
    const auto number = [](const Cell& c) {
      return c.type == SQLITE_INTEGER ? static_cast<long double>(c.i) : static_cast<long double>(std::bit_cast<double>(c.i));
    };
    const long double x = number(a), y = number(b);
    return x < y ? -1 : x > y ? 1 : 0;
  }
  // Bytes decide first, so "Z" (0x5A) comes before "a" (0x61). When one text begins with the
  // other, the shorter comes first: "ab" before "abc".
  const int c = std::memcmp(a.p, b.p, std::min(a.len, b.len));
  if (c != 0) return c < 0 ? -1 : 1;
  return a.len < b.len ? -1 : a.len > b.len ? 1 : 0;
}
}  // namespace

// Sorts the rows in memory without running the query again. It sorts row numbers and then
// rearranges the pointers, so no row bytes move. Rows equal in all keys keep their order, and row
// numbers remembered from before are no longer valid.
void TDataSet::SortRows(const std::vector<TSortKey>& keys) {
  if (m_state != TDataSetState::Browse) throw TDbError(QStringLiteral("Набор данных не в режиме просмотра"), m_lastSql);
  std::vector<int> columns;
  // An unknown field throws here, before anything has been changed.
  for (const TSortKey& k : keys) columns.push_back(FieldIndexChecked(k.Field));
  if (columns.empty() || m_rowCount < 2) return;
  const size_t n = size_t(m_rowCount);
  const size_t width = columns.size();
  // The key cells of every row decoded once; their bytes stay in the row store.
  std::vector<Cell> cells(n * width);
  for (size_t r = 0; r < n; ++r)
    for (size_t k = 0; k < width; ++k) cells[r * width + k] = cellAt(int(r), columns[k]);
  std::vector<int> order(n);
  for (size_t r = 0; r < n; ++r) order[r] = int(r);
  std::stable_sort(order.begin(), order.end(), [&](int x, int y) {
    for (size_t k = 0; k < width; ++k) {
      const int c = compareCells(cells[size_t(x) * width + k], cells[size_t(y) * width + k]);
      // Descending turns the whole comparison round, so NULL values come last then.
      if (c != 0) return keys[k].Descending ? c > 0 : c < 0;
    }
    return false;
  });
  std::vector<const char*> rows(n);
  // order lists old row numbers by new place: with order 2, 0, 1 the old row 2 becomes row 0.
  for (size_t r = 0; r < n; ++r) rows[r] = m_rows[size_t(order[r])];
  m_rows.swap(rows);
  // The hidden rowids must follow their rows. keyAt finds them by row number, and otherwise Post
  // or Delete would reach a different record.
  if (m_hiddenRowid && m_rowids.size() == n) {
    std::vector<qint64> rowids(n);
    for (size_t r = 0; r < n; ++r) rowids[r] = m_rowids[size_t(order[r])];
    m_rowids.swap(rowids);
  }
  setPosition(0);
  emit Reset();
}

// Takes over the result of another data set without copying its rows: the chunks change owner, and
// the row pointers stay valid because the bytes do not move. The other set ends closed, and a
// record it was editing is dropped. The connection is not taken over, so later writes go through
// this data set's own one.
void TDataSet::TakeRows(TDataSet& other) {
  if (&other == this) return;
  const QString sql = other.SQL;
  const QVariantList params = other.Params;
  const QString lastSql = other.m_lastSql;
  const bool active = other.Active();
  std::vector<TField> fields = std::move(other.m_fields);
  std::vector<const char*> rows;
  rows.swap(other.m_rows);
  std::vector<const char*> shared;
  shared.swap(other.m_shared);
  std::vector<TChunk> chunks;
  chunks.swap(other.m_chunks);
  std::vector<size_t> chunkSizes;
  chunkSizes.swap(other.m_chunkSizes);
  const size_t chunk = other.m_chunk, chunkSize = other.m_chunkSize, pos = other.m_pos;
  char* chunkBase = other.m_chunkBase;
  const bool hiddenRowid = other.m_hiddenRowid;
  std::vector<qint64> rowids;
  rowids.swap(other.m_rowids);
  // Only after all its buffers have been moved out: Close then resets the write position of the
  // other set, which must not go on writing into chunks it no longer owns. It also emits Reset, so
  // the receivers of that signal see an empty set.
  other.Close();

  // This data set's state as after Close, without the signal.
  m_pending.clear();
  m_assigned.clear();
  m_writeInfoReady = false;
  m_baseTable.clear();
  m_keyColumn.clear();
  m_keyField = -1;
  m_fields = std::move(fields);
  m_rows.swap(rows);
  m_shared.swap(shared);
  m_chunks.swap(chunks);
  m_chunkSizes.swap(chunkSizes);
  m_chunk = chunk;
  m_chunkBase = chunkBase;
  m_chunkSize = chunkSize;
  // The next row written here starts right after the last one taken over.
  m_pos = m_rowBegin = pos;
  m_rowCount = int(m_rows.size());
  m_hiddenRowid = hiddenRowid;
  m_rowids.swap(rowids);
  SQL = sql;
  Params = params;
  m_lastSql = lastSql;
  m_state = active ? TDataSetState::Browse : TDataSetState::Inactive;
  setPosition(0);
  emit Reset();
}

// Drops the rows and a pending record without posting it. SQL, Params and m_lastSql stay, and so
// do the chunks for the next Open; ReleaseSpareMemory gives memory back. Closing a closed data set
// emits nothing.
void TDataSet::Close() {
  const bool wasActive = Active();
  m_fields.clear();
  clearRows();
  m_row = 0;
  m_eof = m_bof = true;
  m_state = TDataSetState::Inactive;
  m_pending.clear();
  m_assigned.clear();
  // The base table and key belong to the result just dropped; the next write works them out again.
  m_writeInfoReady = false;
  m_baseTable.clear();
  m_keyColumn.clear();
  m_keyField = -1;
  m_hiddenRowid = false;
  m_rowids.clear();
  m_rowids.shrink_to_fit();
  if (wasActive) emit Reset();
}

// For statements without a result. The rows held before are closed first, even if the statement
// then fails.
void TDataSet::ExecSQL() {
  Close();
  if (!m_connection || !m_connection->Connected())
    throw TDbError(QStringLiteral("Нет соединения с базой данных"), SQL);
  m_connection->Exec(SQL, Params);
}

// Row 0 after Open has both flags false unless the result is empty; m_bof becomes true on a
// non-empty result only through First.
void TDataSet::setPosition(int row) {
  m_row = row;
  m_eof = m_bof = (m_rowCount == 0);
}

void TDataSet::First() {
  // A pending record is saved before the cursor moves. If Post throws, the position stays and the
  // record is still being edited.
  if (m_state == TDataSetState::Edit || m_state == TDataSetState::Insert) Post();
  m_row = 0;
  m_bof = true;
  m_eof = (m_rowCount == 0);
}

void TDataSet::Last() {
  if (m_state == TDataSetState::Edit || m_state == TDataSetState::Insert) Post();
  m_row = m_rowCount > 0 ? m_rowCount - 1 : 0;
  m_eof = true;
  m_bof = (m_rowCount == 0);
}

// On the last row only m_eof changes and m_row stays. With 3 rows the calls give row 1, row 2,
// then row 2 with m_eof set, so a loop that tests the end flag visits each row once.
void TDataSet::Next() {
  if (m_state == TDataSetState::Edit || m_state == TDataSetState::Insert) Post();
  if (m_row < m_rowCount - 1) {
    ++m_row;
    m_bof = m_eof = false;
  } else {
    m_eof = true;
  }
}

bool TDataSet::MoveTo(int row) {
  // Checked against the rows present before the Post below, and a refused number leaves a pending
  // record open.
  if (row < 0 || row >= m_rowCount) return false;
  if (m_state == TDataSetState::Edit || m_state == TDataSetState::Insert) Post();
  m_row = row;
  m_bof = m_eof = false;
  return true;
}

// The first match wins when a join returns two columns of the same name; the others are reached
// only by number.
int TDataSet::FieldIndex(const QString& name) const {
  for (int c = 0; c < int(m_fields.size()); ++c)
    if (sameName(m_fields[c].Name, name)) return c;
  return -1;
}

int TDataSet::FieldIndexChecked(const QString& name) const {
  const int c = FieldIndex(name);
  if (c < 0) throw TDbError(QStringLiteral("Поле %1 не найдено").arg(name), m_lastSql);
  return c;
}

QVariant TDataSet::cellVariant(const Cell& cell, const TField& field) const {
  switch (cell.type) {
    case SQLITE_INTEGER: {
      if (field.Kind == TFieldKind::Boolean) return QVariant(cell.i != 0);
      // SQLite stores 5.0 in a NUMERIC column as the integer 5. Turning it into a double here
      // gives such a column one type for all its rows.
      if (field.Kind == TFieldKind::Float || field.Kind == TFieldKind::Money)
        return QVariant(double(cell.i));
      // Small integers come out as int and larger ones as qint64: 2147483647 is an int, 2147483648
      // is not. Callers should not rely on one fixed type.
      if (cell.i >= INT_MIN && cell.i <= INT_MAX) return QVariant(int(cell.i));
      return QVariant(cell.i);
    }
    case SQLITE_FLOAT: {
      double d;
      std::memcpy(&d, &cell.i, sizeof d);
      if (field.Kind == TFieldKind::Boolean) return QVariant(d != 0.0);
      return QVariant(d);
    }
    case SQLITE_TEXT: {
      const QString text = QString::fromUtf8(cell.p, qsizetype(cell.len));
      if (field.Kind == TFieldKind::DateTime) {
        const QDateTime dt = SqlDialect::ParseDateTime(text);
        // A text that does not parse as a date is returned as plain text, so the user still sees
        // what is stored.
        if (dt.isValid()) return QVariant(dt);
      } else if (field.Kind == TFieldKind::Blob) {
        return QVariant(QByteArray(cell.p, qsizetype(cell.len)));
      }
      return QVariant(text);
    }
    case SQLITE_BLOB:
      return QVariant(QByteArray(cell.p, qsizetype(cell.len)));
    default:
      return {};
  }
}

// Reads the current record with the pending changes on top. During an insert a column not yet set
// gives an invalid value; during an edit it gives the stored one. A wrong column number throws
// here, while ValueAt answers it with an invalid value.
QVariant TDataSet::Value(int column) const {
  if (column < 0 || column >= int(m_fields.size()))
    throw TDbError(QStringLiteral("Неверный номер поля"), m_lastSql);
  if (m_state == TDataSetState::Insert) {
    return m_assigned.value(column) ? m_pending.at(column) : QVariant();
  }
  if (m_state == TDataSetState::Edit && m_assigned.value(column)) return m_pending.at(column);
  if (m_rowCount == 0) return {};
  return ValueAt(m_row, column);
}

// Reads the row as stored: changes not yet posted are not seen here, not even for the current row.
// keyAt depends on that.
QVariant TDataSet::ValueAt(int row, int column) const {
  if (row < 0 || row >= m_rowCount || column < 0 || column >= int(m_fields.size())) return {};
  return cellVariant(cellAt(row, column), m_fields[column]);
}

QVariant TDataSet::RawAt(int row, int column) const {
  if (row < 0 || row >= m_rowCount || column < 0 || column >= int(m_fields.size())) return {};
  static const TField raw;  // Unknown kind: by storage class
  return cellVariant(cellAt(row, column), raw);
}

// Looks only at the tag and builds no value, which is cheaper than ValueAt. A shared cell need not
// be followed, as only texts are shared. Anything out of range counts as null.
bool TDataSet::IsNullAt(int row, int column) const {
  if (row < 0 || row >= m_rowCount || column < 0 || column >= int(m_fields.size())) return true;
  const char* p = m_rows[size_t(row)];
  for (int k = 0; k < column; ++k) p = skipCell(p);
  return quint8(*p) == kNull;
}

// Turns a value from the program or typed by the user into the form stored in the file: booleans
// as 0 or 1, dates as the text of IsoText. An invalid result stands for NULL; blank text gives it
// for numbers, booleans and dates, while a Text field keeps the blank. What does not fit throws a
// TDbError naming the field.
QVariant TDataSet::ConvertForKind(TFieldKind kind, const QVariant& value, const QString& fieldName) {
  if (!value.isValid() || value.isNull()) return {};
  const int type = value.typeId();
  const bool isText = type == QMetaType::QString || type == QMetaType::QByteArray;
  switch (kind) {
    case TFieldKind::Integer: {
      if (type == QMetaType::Bool) return QVariant(qint64(value.toBool() ? 1 : 0));
      if (isText) {
        const QString text = value.toString().trimmed();
        if (text.isEmpty()) return {};
        bool ok = false;
        // Tried before the way through a double, which would lose digits of integers beyond 2^53.
        const qint64 v = text.toLongLong(&ok);
        if (ok) return QVariant(v);
        double d;
        // Fractions round to the nearest integer, halves away from zero: "2,5" is stored as 3 and
        // "-2,5" as -3.
        if (parseNumber(text, d)) return QVariant(qint64(std::llround(d)));
        badValue(value, fieldName);
      }
      if (type == QMetaType::Double || type == QMetaType::Float)
        return QVariant(qint64(std::llround(value.toDouble())));
      bool ok = false;
      const qint64 v = value.toLongLong(&ok);
      if (!ok) badValue(value, fieldName);
      return QVariant(v);
    }
    case TFieldKind::Boolean: {
      if (type == QMetaType::Bool) return QVariant(qint64(value.toBool() ? 1 : 0));
      if (isText) {
        const QString t = value.toString().trimmed().toLower();
        if (t.isEmpty()) return {};
        if (t == QLatin1String("true") || t == QLatin1String("1") || t == QLatin1String("-1") ||
            t == QStringLiteral("да"))
          return QVariant(qint64(1));
        if (t == QLatin1String("false") || t == QLatin1String("0") || t == QStringLiteral("нет"))
          return QVariant(qint64(0));
        badValue(value, fieldName);
      }
      bool ok = false;
      const double d = value.toDouble(&ok);
      if (!ok) badValue(value, fieldName);
      // Any number other than zero counts as true and is stored as 1, so -1 and 1 end up the same.
      return QVariant(qint64(d != 0.0 ? 1 : 0));
    }
    case TFieldKind::Float:
    case TFieldKind::Money: {
      double d = 0;
      if (type == QMetaType::Bool) {
        d = value.toBool() ? 1 : 0;
      } else if (isText) {
        if (value.toString().trimmed().isEmpty()) return {};
        if (!parseNumber(value.toString(), d)) badValue(value, fieldName);
      } else {
        bool ok = false;
        d = value.toDouble(&ok);
        if (!ok || !std::isfinite(d)) badValue(value, fieldName);
      }
      if (kind == TFieldKind::Money) d = DecimalRound::Rounded(d, 4);
      return QVariant(d);
    }
    case TFieldKind::DateTime: {
      QDateTime dt;
      if (type == QMetaType::QDateTime) dt = value.toDateTime();
      else if (type == QMetaType::QDate) dt = QDateTime(value.toDate(), QTime(0, 0));
      else if (type == QMetaType::QTime) dt = QDateTime(QDate(1899, 12, 30), value.toTime());
      else if (isText) {
        if (value.toString().trimmed().isEmpty()) return {};
        dt = SqlDialect::ParseDateTime(value.toString());
      }
      // Also reached by types with no date in them, such as a number, since dt is still invalid
      // then.
      if (!dt.isValid()) badValue(value, fieldName);
      return QVariant(SqlDialect::IsoText(dt));
    }
    case TFieldKind::Text: {
      // In a text column a date is stored the way a user reads it, not in the form used for date
      // columns.
      if (type == QMetaType::QDate) return QVariant(value.toDate().toString(QStringLiteral("dd.MM.yyyy")));
      if (type == QMetaType::QDateTime)
        return QVariant(value.toDateTime().toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")));
      if (type == QMetaType::Double || type == QMetaType::Float)
        return QVariant(QString::number(value.toDouble(), 'g', 15));
      if (type == QMetaType::Bool) return QVariant(QString(value.toBool() ? QStringLiteral("True") : QStringLiteral("False")));
      if (type == QMetaType::QByteArray) return QVariant(QString::fromUtf8(value.toByteArray()));
      return QVariant(value.toString());
    }
    case TFieldKind::Blob:
      if (type == QMetaType::QString) return QVariant(value.toString().toUtf8());
      return QVariant(value.toByteArray());
    case TFieldKind::Unknown:
      if (type == QMetaType::QDate || type == QMetaType::QDateTime)
        return ConvertForKind(TFieldKind::DateTime, value, fieldName);
      if (type == QMetaType::Bool) return QVariant(qint64(value.toBool() ? 1 : 0));
      return value;
  }
  return value;
}

// Tells whether a rowid put in front would leave the result unchanged and is needed at all. Every
// column must come straight from one and the same table, and neither the rowid nor the table's
// integer key may be among them. A no is harmless for reading; it only means that the rows may
// have no key for writing.
bool TDataSet::wantsHiddenRowid(sqlite3_stmt* stmt) const {
  // Only a plain SELECT of columns of one table: no DISTINCT, grouping,
  // compound or nested select, and no ORDER BY by column number.
  static const QRegularExpression plain(QStringLiteral("^\\s*select\\s+(?!distinct\\b|all\\b)"),
                                        QRegularExpression::CaseInsensitiveOption);
  // These words are found anywhere in the text, even inside a string, and then refuse as well. A
  // sort by number is refused because the numbers would shift: in ORDER BY 1 the first column
  // would now be the rowid.
  static const QRegularExpression refused(
      QStringLiteral("\\b(group\\s+by|union|intersect|except|values|window)\\b|order\\s+by\\s+\\d|\\bselect\\b[\\s\\S]*\\bselect\\b"),
      QRegularExpression::CaseInsensitiveOption);
  const int columns = sqlite3_column_count(stmt);
  if (columns == 0) return false;
  const char* table = nullptr;
  for (int c = 0; c < columns; ++c) {
    const char* t = sqlite3_column_table_name(stmt, c);
    const char* origin = sqlite3_column_origin_name(stmt, c);
    if (!t || !origin) return false;  // a computed column: perhaps an aggregate
    if (table && sqlite3_stricmp(t, table) != 0) return false;
    table = t;
    if (isRowidName(QString::fromUtf8(origin))) return false;
    const char* type = nullptr;
    int primaryKey = 0;
    if (sqlite3_table_column_metadata(m_connection->Handle(), sqlite3_column_database_name(stmt, c), t, origin,
                                      &type, nullptr, nullptr, &primaryKey, nullptr) != SQLITE_OK)
      return false;
    // Only a key declared exactly INTEGER is another name for the rowid in SQLite. With any other
    // type the column does not replace the rowid, and the search goes on.
    if (primaryKey && type && sqlite3_stricmp(type, "INTEGER") == 0) return false;  // the key is selected
  }
  return plain.match(SQL).hasMatch() && !refused.match(SQL).hasMatch();
}

// The key of a stored row, from a column of the result if it has one, else from the hidden rowids.
// An invalid value means there is none; Post and Delete check for a key beforehand.
QVariant TDataSet::keyAt(int row) const {
  if (m_keyField >= 0) return ValueAt(row, m_keyField);
  if (m_hiddenRowid && row >= 0 && row < int(m_rowids.size())) return QVariant(m_rowids[size_t(row)]);
  return {};
}

QString TDataSet::keyColumnSql() const {
  // With a hidden rowid the condition must name rowid too, so that name and value belong together.
  return (m_keyField < 0 || isRowidName(m_keyColumn)) ? QStringLiteral("rowid") : quoteIdent(m_keyColumn);
}

// Only columns of the base table can be written; in a join the columns of the other tables are
// read-only. A result with no base table at all makes ensureWriteInfo throw instead of giving
// false.
bool TDataSet::CanWrite(int column) {
  if (column < 0 || column >= int(m_fields.size())) return false;
  ensureWriteInfo();
  const TField& f = m_fields[column];
  return sameName(f.Table, m_baseTable) && !f.Origin.isEmpty() && !isRowidName(f.Origin);
}

// Finds the table to write to and the column that identifies a row. It runs once per result, on
// the first write or CanWrite. The base table is that of the first column that has one, so in a
// join the order of the selected columns decides.
void TDataSet::ensureWriteInfo() {
  if (m_writeInfoReady) return;
  if (!Active()) throw TDbError(QStringLiteral("Набор данных закрыт"), m_lastSql);
  for (const TField& f : m_fields)
    if (!f.Table.isEmpty()) {
      m_baseTable = f.Table;
      break;
    }
  if (m_baseTable.isEmpty())
    throw TDbError(QStringLiteral("Набор данных нельзя изменить: нет базовой таблицы"), m_lastSql);

  StmtGuard guard;
  guard.stmt = m_connection->Prepare(QStringLiteral("PRAGMA table_info(") + quoteIdent(m_baseTable) +
                                     QLatin1Char(')'));
  QStringList pk;
  QString pkType;
  while (sqlite3_step(guard.stmt) == SQLITE_ROW) {
    // Columns of table_info: 1 is the name, 2 the declared type, and 5 the place in the primary
    // key, zero for columns outside it.
    if (sqlite3_column_int(guard.stmt, 5) > 0) {
      pk << fromUtf8OrEmpty(reinterpret_cast<const char*>(sqlite3_column_text(guard.stmt, 1)));
      pkType = fromUtf8OrEmpty(reinterpret_cast<const char*>(sqlite3_column_text(guard.stmt, 2)));
    }
  }
  // A key of several columns or of another type is not used; the rowid identifies the row instead.
  m_keyColumn = (pk.size() == 1 && pkType.compare(QLatin1String("INTEGER"), Qt::CaseInsensitive) == 0)
                    ? pk.first()
                    : QStringLiteral("rowid");
  m_keyField = -1;
  for (int c = 0; c < int(m_fields.size()); ++c) {
    const TField& f = m_fields[c];
    if (!sameName(f.Table, m_baseTable)) continue;
    if (sameName(f.Origin, m_keyColumn) ||
        (isRowidName(m_keyColumn) && (isRowidName(f.Origin) || isRowidName(f.Name)))) {
      m_keyField = c;
      break;
    }
  }
  if (m_keyField < 0 && isRowidName(m_keyColumn)) {
    for (int c = 0; c < int(m_fields.size()); ++c)
      if (isRowidName(m_fields[c].Name)) m_keyField = c;
  }
  // Set last, so a throw above lets the next call try again.
  m_writeInfoReady = true;
}

// Starts a change of the current row; an empty result goes to Insert instead. A record already
// being edited goes on with its values kept. Nothing reaches the file before Post.
void TDataSet::Edit() {
  if (!Active()) throw TDbError(QStringLiteral("Набор данных закрыт"), SQL);
  if (m_state == TDataSetState::Edit || m_state == TDataSetState::Insert) return;
  if (m_rowCount == 0) {
    Insert();
    return;
  }
  m_pending = QVector<QVariant>(int(m_fields.size()));
  // Tells a column set to NULL from one not touched: both have an invalid pending value, but only
  // the first is written.
  m_assigned = QVector<bool>(int(m_fields.size()), false);
  m_state = TDataSetState::Edit;
}

void TDataSet::Insert() {
  if (!Active()) throw TDbError(QStringLiteral("Набор данных закрыт"), SQL);
  if (m_state == TDataSetState::Edit || m_state == TDataSetState::Insert) Post();
  // m_row keeps its value until Post, so after Cancel the data set stands on the same row as
  // before.
  m_pending = QVector<QVariant>(int(m_fields.size()));
  m_assigned = QVector<bool>(int(m_fields.size()), false);
  m_state = TDataSetState::Insert;
}

void TDataSet::SetFieldValue(const QString& name, const QVariant& value) {
  const int c = FieldIndexChecked(name);
  if (m_state != TDataSetState::Edit && m_state != TDataSetState::Insert)
    throw TDbError(QStringLiteral("Набор данных не в режиме редактирования"), m_lastSql);
  const TField& f = m_fields[c];
  const QVariant stored = ConvertForKind(f.Kind, value, f.Name);
  // Read back the way a posted row reads.
  QByteArray holder;
  // The value takes the way to storage and back, so Value shows at once what it will show after
  // Post: "1 250,40" set to a Float field reads as 1250.4. Post converts this form once more for
  // the file.
  m_pending[c] = cellVariant(cellOf(stored, holder), f);
  m_assigned[c] = true;
}

// The returned cell points into holder for texts and blobs, so holder must outlive it and must not
// change meanwhile. Integers, floats and nulls leave it untouched.
TDataSet::Cell TDataSet::cellOf(const QVariant& value, QByteArray& holder) {
  Cell cell;
  if (!value.isValid() || value.isNull()) return cell;
  switch (value.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULongLong:
    case QMetaType::Bool:
      cell.type = SQLITE_INTEGER;
      cell.i = value.toLongLong();
      return cell;
    case QMetaType::Double:
    case QMetaType::Float: {
      cell.type = SQLITE_FLOAT;
      const double d = value.toDouble();
      std::memcpy(&cell.i, &d, sizeof d);
      return cell;
    }
    case QMetaType::QByteArray:
      holder = value.toByteArray();
      cell.type = SQLITE_BLOB;
      break;
    case QMetaType::QDateTime:
    case QMetaType::QDate:
      holder = SqlDialect::IsoText(value.toDateTime()).toUtf8();
      cell.type = SQLITE_TEXT;
      break;
    default:
      holder = value.toString().toUtf8();
      cell.type = SQLITE_TEXT;
  }
  cell.p = holder.constData();
  cell.len = quint32(holder.size());
  return cell;
}

// Reads the row again from the file after an insert, so that defaults, the new key and the work of
// triggers show up. Columns of other tables keep what they had. If the row cannot be read, the
// values as entered stay.
void TDataSet::reloadRow(int row, qint64 rowid) {
  QStringList cols;
  QVector<int> fieldOf;
  for (int c = 0; c < int(m_fields.size()); ++c) {
    const TField& f = m_fields[c];
    if (!sameName(f.Table, m_baseTable) || f.Origin.isEmpty()) continue;
    cols << (isRowidName(f.Origin) ? QStringLiteral("rowid") : quoteIdent(f.Origin));
    fieldOf << c;
  }
  if (cols.isEmpty()) return;
  const QString sql = QStringLiteral("SELECT ") + cols.join(QLatin1Char(',')) +
                      QStringLiteral(" FROM ") + quoteIdent(m_baseTable) +
                      QStringLiteral(" WHERE rowid = ?");
  StmtGuard guard;
  guard.stmt = m_connection->Prepare(sql);
  sqlite3_bind_int64(guard.stmt, 1, rowid);
  if (sqlite3_step(guard.stmt) != SQLITE_ROW) return;
  QVariantList values;
  for (int k = 0; k < fieldOf.size(); ++k) values << ColumnVariant(guard.stmt, k);
  replaceCells(row, fieldOf, values);
}

// Writes the pending record and returns to Browse; without one it does nothing. The local row
// changes only after the statement has succeeded, so a throw leaves the record pending, to be
// posted again or cancelled.
void TDataSet::Post() {
  if (m_state != TDataSetState::Edit && m_state != TDataSetState::Insert) return;
  ensureWriteInfo();
  const size_t width = m_fields.size();

  // Values to write: the assigned columns of the base table.
  QStringList names;
  QVariantList values;
  for (int c = 0; c < int(width); ++c) {
    if (!m_assigned[c]) continue;
    const TField& f = m_fields[c];
    // Values for columns outside the base table are left out of the statement, though they still
    // enter the local row below.
    if (!sameName(f.Table, m_baseTable) || f.Origin.isEmpty() || isRowidName(f.Origin)) continue;
    names << quoteIdent(f.Origin);
    values << ConvertForKind(f.Kind, m_pending[c], f.Name);
  }

  if (m_state == TDataSetState::Edit) {
    if (m_keyField < 0 && !m_hiddenRowid)
      throw TDbError(QStringLiteral("Набор данных нельзя изменить: нет ключевого поля"), m_lastSql);
    // With nothing to write no UPDATE is sent, as a SET without columns would not be valid SQL.
    if (!names.isEmpty()) {
      QStringList sets;
      for (const QString& n : names) sets << n + QStringLiteral(" = ?");
      const QString sql = QStringLiteral("UPDATE ") + quoteIdent(m_baseTable) + QStringLiteral(" SET ") +
                          sets.join(QStringLiteral(", ")) + QStringLiteral(" WHERE ") + keyColumnSql() +
                          QStringLiteral(" = ?");
      QVariantList all = values;
      // The key comes from the stored row and not from the pending values, so a changed key column
      // still finds the record under its old key. It is bound last because its mark stands after
      // those of SET.
      all << keyAt(m_row);
      m_connection->Exec(sql, all);
      // The row is gone: another user deleted it (or changed its key).
      if (m_connection->Changes() != 1)
        throw TDbError(QStringLiteral("Запись изменена или удалена другим пользователем"), sql);
    }
    QVector<int> changed;
    QVariantList stored;
    for (int c = 0; c < int(width); ++c)
      if (m_assigned[c]) {
        changed << c;
        stored << ConvertForKind(m_fields[c].Kind, m_pending[c], m_fields[c].Name);
      }
    replaceCells(m_row, changed, stored);
    // The state is settled before the signal, so a receiver may read the row or start another
    // edit.
    m_state = TDataSetState::Browse;
    m_pending.clear();
    m_assigned.clear();
    emit RowChanged(m_row);
    return;
  }

  // Insert.
  QString sql = QStringLiteral("INSERT INTO ") + quoteIdent(m_baseTable);
  // SQL does not allow empty column brackets, so a record with nothing set needs this form.
  if (names.isEmpty()) {
    sql += QStringLiteral(" DEFAULT VALUES");
  } else {
    QStringList marks;
    for (int k = 0; k < names.size(); ++k) marks << QStringLiteral("?");
    sql += QStringLiteral(" (") + names.join(QLatin1Char(',')) + QStringLiteral(") VALUES (") +
           marks.join(QLatin1Char(',')) + QLatin1Char(')');
  }
  m_connection->Exec(sql, values);
  // Must be read before another insert on this connection replaces it.
  const qint64 rowid = m_connection->LastInsertId();
  // The new row goes to the end of the list, whatever the order of the query.
  const int row = m_rowCount;
  std::vector<Cell> cells(width);
  std::vector<QByteArray> holders(width);
  for (size_t c = 0; c < width; ++c)
    if (m_assigned[int(c)])
      cells[c] = cellOf(ConvertForKind(m_fields[c].Kind, m_pending[int(c)], m_fields[c].Name), holders[c]);
  m_rows.push_back(writeRow(cells));
  ++m_rowCount;
  // Before reloadRow and the signal, so that the rows and their rowids have equal length again.
  if (m_hiddenRowid) m_rowids.push_back(rowid);
  reloadRow(row, rowid);
  m_state = TDataSetState::Browse;
  m_pending.clear();
  m_assigned.clear();
  m_row = row;
  m_bof = m_eof = false;
  emit RowInserted(row);
}

void TDataSet::Cancel() {
  if (m_state != TDataSetState::Edit && m_state != TDataSetState::Insert) return;
  m_state = TDataSetState::Browse;
  m_pending.clear();
  m_assigned.clear();
}

void TDataSet::Delete() {
  if (!Active()) return;
  // A record not yet posted exists only in memory; dropping it is all there is to do, and the row
  // under the cursor stays.
  if (m_state == TDataSetState::Insert) {
    Cancel();
    return;
  }
  Cancel();
  if (m_rowCount == 0) return;
  ensureWriteInfo();
  if (m_keyField < 0 && !m_hiddenRowid)
    throw TDbError(QStringLiteral("Запись нельзя удалить: нет ключевого поля"), m_lastSql);
  const QString sql = QStringLiteral("DELETE FROM ") + quoteIdent(m_baseTable) + QStringLiteral(" WHERE ") +
                      keyColumnSql() + QStringLiteral(" = ?");
  m_connection->Exec(sql, {keyAt(m_row)});
  // The local lists shrink only after the DELETE has run without an error, and both lose the same
  // place.
  if (m_hiddenRowid) m_rowids.erase(m_rowids.begin() + qsizetype(m_row));
  const int removed = m_row;
  m_rows.erase(m_rows.begin() + m_row);
  --m_rowCount;
  // The cursor then stands on the row that followed. Deleting row 2 of 3 leaves it on row 1, the
  // new last one, with both flags false; they turn true when no row is left.
  if (m_row >= m_rowCount) m_row = m_rowCount > 0 ? m_rowCount - 1 : 0;
  m_eof = m_bof = (m_rowCount == 0);
  emit RowRemoved(removed);
}
