#include "TXlsxReader.h"

#include <algorithm>

#include <freexl.h>
#include <unzip.h>

#include <QDateTime>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryFile>
#include <QXmlStreamReader>
#include <cmath>
#include <cstring>
#include <memory>

#include "DecimalRound.h"
#include "Errors.h"

namespace {

// No part of a workbook we read is allowed to unpack to more than this.
constexpr quint64 kMaxEntrySize = 512ull * 1024 * 1024;

[[noreturn]] void notAWorkbook(const QString&) {
  throw TFileError(QStringLiteral("файл повреждён или не является книгой Excel"));
}

// The XML of a part as it is unpacked, before the XML reader sees it. The
// reader keeps a whole token (a text, a comment, a tag) in memory, however
// long: here no token grows past a bound. Comments are left out (nothing of
// them is read); a run of text or CDATA between two tags is kept up to
// kMaxTextRun bytes and the rest left out, which still leaves more than a
// cell's kMaxXlsxCellText characters, so a cut cell still shows as cut; a
// tag or a processing instruction longer than kMaxTagBytes, or a document
// type declaration (no workbook holds one), makes the part unreadable.
class XmlGuard {
public:
  static constexpr qint64 kMaxTextRun = 1024 * 1024;
  static constexpr qint64 kMaxTagBytes = 1024 * 1024;
  static constexpr int kMaxEntity = 32;  // "&#x10FFFF;" with leading zeros

  // Appends what the reader may see of the next bytes; false when the part is refused.
  bool Feed(const char* in, qint64 n, QByteArray& out) {
    const qsizetype base = out.size();
    out.resize(base + n + 32);
    m_out = out.data() + base;
    m_used = 0;
    for (qint64 i = 0; i < n && !m_failed; ++i) step(in[i]);
    out.resize(base + m_used);
    return !m_failed;
  }
  // The end of the part: what was held back.
  void Finish(QByteArray& out) {
    if (m_state == State::Lt) out += m_pending;
    if (m_state == State::CData) out += QByteArray(m_brackets, ']');
  }

private:
  enum class State { Text, Lt, Tag, Comment, CData, PI };

  void put(char ch) { m_out[m_used++] = ch; }
  void putAll(const QByteArray& b) {
    for (const char ch : b) put(ch);
  }
  // A byte of a tag or an instruction; false (and the part refused) past the bound.
  bool tagByte(char ch) {
    if (++m_tagBytes > kMaxTagBytes) {
      m_failed = true;
      return false;
    }
    put(ch);
    return true;
  }
  // A byte of a text or of a CDATA section, kept while the run is short.
  void content(char ch, bool entities) {
    if (m_dropping) return;
    if (entities && m_entity >= 0) {  // an entity is never cut in two
      put(ch);
      ++m_run;
      if (ch == ';') m_entity = -1;
      else if (++m_entity > kMaxEntity) m_failed = true;
      return;
    }
    // Cut only before the first byte of a character.
    if (m_run >= kMaxTextRun && (quint8(ch) & 0xC0) != 0x80) {
      m_dropping = true;
      return;
    }
    if (entities && ch == '&') m_entity = 0;
    put(ch);
    ++m_run;
  }
  void step(char ch) {
    switch (m_state) {
      case State::Text:
        if (ch == '<') {
          m_state = State::Lt;
          m_pending = "<";
        } else {
          content(ch, true);
        }
        return;
      case State::Lt:
        m_pending += ch;
        if (m_pending.size() == 2 && ch == '?') {
          m_state = State::PI;
          m_tagBytes = 2;
          m_question = false;
          putAll(m_pending);
          return;
        }
        if (m_pending.size() == 2 && ch != '!') {  // a start or an end tag
          m_state = State::Tag;
          m_tagBytes = 1;
          m_run = 0;
          m_dropping = false;
          m_entity = -1;
          m_quote = 0;
          put('<');
          step(ch);
          return;
        }
        if (m_pending == "<!--") {
          m_state = State::Comment;
          m_dashes = 0;
          return;
        }
        if (m_pending == "<![CDATA[") {
          m_state = State::CData;
          m_brackets = 0;
          putAll(m_pending);
          return;
        }
        if (!QByteArray("<!--").startsWith(m_pending) && !QByteArray("<![CDATA[").startsWith(m_pending))
          m_failed = true;  // a declaration
        return;
      case State::Tag:
        if (!tagByte(ch)) return;
        if (m_quote) {
          if (ch == m_quote) m_quote = 0;
        } else if (ch == '"' || ch == '\'') {
          m_quote = ch;
        } else if (ch == '>') {
          m_state = State::Text;
        }
        return;
      case State::Comment:
        if (ch == '>' && m_dashes >= 2) m_state = State::Text;
        m_dashes = ch == '-' ? m_dashes + 1 : 0;
        return;
      case State::PI:
        if (!tagByte(ch)) return;
        if (ch == '>' && m_question) m_state = State::Text;
        m_question = ch == '?';
        return;
      case State::CData:
        if (ch == ']') {
          if (++m_brackets > 2) {
            content(']', false);
            m_brackets = 2;
          }
        } else if (ch == '>' && m_brackets == 2) {
          putAll("]]>");
          m_brackets = 0;
          m_state = State::Text;
        } else {
          for (; m_brackets > 0; --m_brackets) content(']', false);
          content(ch, false);
        }
        return;
    }
  }

  State m_state = State::Text;
  QByteArray m_pending;
  char* m_out = nullptr;
  qsizetype m_used = 0;
  qint64 m_run = 0;  // bytes of text and CDATA since the last tag
  qint64 m_tagBytes = 0;
  int m_entity = -1;  // bytes of the entity being read, -1 outside one
  int m_dashes = 0, m_brackets = 0;
  char m_quote = 0;
  bool m_question = false, m_dropping = false, m_failed = false;
};

// The entry of the package that minizip has open, unpacked a piece at a time
// as the XML reader asks for it and passed through XmlGuard: a part costs
// memory by what the reader keeps of it, not by its size. Failed() tells a
// broken, oversized or refused entry from XML that ends early.
class ZipEntryStream : public QIODevice {
public:
  explicit ZipEntryStream(unzFile zip) : m_zip(zip) { open(QIODevice::ReadOnly); }
  ~ZipEntryStream() override {
    if (!m_closed) unzCloseCurrentFile(m_zip);
  }
  bool isSequential() const override { return true; }
  bool Failed() const { return m_failed; }
  // The most bytes one read unpacks; the reader's own buffers follow it.
  static constexpr qint64 kPiece = 65536;

protected:
  qint64 readData(char* data, qint64 maxSize) override {
    if (m_failed) return -1;
    if (maxSize <= 0) return 0;  // minizip would take a read of nothing for the end
    while (m_ready.size() - m_readAt <= 0) {
      if (m_closed) return 0;
      m_ready.clear();
      m_readAt = 0;
      char piece[kPiece];
      const int n = unzReadCurrentFile(m_zip, piece, unsigned(kPiece));
      if (n < 0) return fail();
      if (n == 0) {  // the end: the entry's checksum is tested on closing
        m_closed = true;
        if (unzCloseCurrentFile(m_zip) != UNZ_OK) return fail();
        m_guard.Finish(m_ready);
        continue;
      }
      m_unpacked += quint64(n);
      if (m_unpacked > kMaxEntrySize) return fail();
      if (!m_guard.Feed(piece, n, m_ready)) return fail();
    }
    const qint64 n = std::min<qint64>(maxSize, m_ready.size() - m_readAt);
    std::memcpy(data, m_ready.constData() + m_readAt, size_t(n));
    m_readAt += n;
    return n;
  }
  qint64 writeData(const char*, qint64) override { return -1; }

private:
  qint64 fail() {
    m_failed = true;
    return -1;
  }
  unzFile m_zip;
  XmlGuard m_guard;
  QByteArray m_ready;  // guarded bytes not yet handed out
  qsizetype m_readAt = 0;
  quint64 m_unpacked = 0;
  bool m_closed = false;
  bool m_failed = false;
};

class Zip {
public:
  explicit Zip(const QString& path) : m_path(path) {
    if (!QFile::exists(path)) throw TFileError(QStringLiteral("файл не найден"));
    m_zip = unzOpen64(QFile::encodeName(path).constData());
    if (!m_zip) notAWorkbook(path);
  }
  ~Zip() {
    if (m_zip) unzClose(m_zip);
  }
  Zip(const Zip&) = delete;
  Zip& operator=(const Zip&) = delete;

  QString Path() const { return m_path; }
  bool Has(const QString& name) { return unzLocateFile(m_zip, name.toUtf8().constData(), 2) == UNZ_OK; }

  // The entry as a stream for the XML reader; null when there is none
  // (optional parts). One entry is open at a time.
  std::unique_ptr<ZipEntryStream> Open(const QString& name, bool required) {
    unz_file_info64 info;
    if (!openEntry(name, required, info)) return {};
    return std::make_unique<ZipEntryStream>(m_zip);
  }

  // The unpacked entry; an empty array when there is none (optional parts).
  QByteArray Read(const QString& name, bool required) {
    unz_file_info64 info;
    if (!openEntry(name, required, info)) return {};
    QByteArray out;
    out.reserve(qsizetype(info.uncompressed_size));
    char buffer[65536];
    int n;
    while ((n = unzReadCurrentFile(m_zip, buffer, sizeof buffer)) > 0) {
      out.append(buffer, n);
      if (quint64(out.size()) > kMaxEntrySize) break;
    }
    const int closed = unzCloseCurrentFile(m_zip);
    if (n < 0 || closed != UNZ_OK || quint64(out.size()) > kMaxEntrySize) notAWorkbook(m_path);
    return out;
  }

private:
  // Opens the entry for reading; false when there is none (optional parts).
  bool openEntry(const QString& name, bool required, unz_file_info64& info) {
    if (!Has(name)) {
      if (required) notAWorkbook(m_path);
      return false;
    }
    if (unzGetCurrentFileInfo64(m_zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK ||
        info.uncompressed_size > kMaxEntrySize || unzOpenCurrentFile(m_zip) != UNZ_OK)
      notAWorkbook(m_path);
    return true;
  }

  QString m_path;
  unzFile m_zip = nullptr;
};

struct SheetRef {
  QString name;
  QString part;  // path inside the package
};

struct Book {
  QVector<SheetRef> sheets;
  QStringList sharedStrings;  // each cut to a cell's length
  QSet<int> cutStrings;       // the shared strings that were longer
  QVector<QString> styleFormats;  // format code by cell style index ("" = General)
  QVector<bool> styleIsDate;
  bool date1904 = false;
};

QString resolvePart(const QString& target) {
  if (target.startsWith(QLatin1Char('/'))) return target.mid(1);
  QString t = target;
  while (t.startsWith(QLatin1String("./"))) t = t.mid(2);
  if (t.startsWith(QLatin1String("../"))) return t.mid(3);
  return QStringLiteral("xl/") + t;
}

// The text of all <t> elements inside the current element (rich text runs
// included, phonetic runs left out). The reader stands on the start element.
QString collectText(QXmlStreamReader& xml) {
  QString text;
  const QString end = xml.name().toString();
  int depth = 1;
  bool inPhonetic = false;
  while (!xml.atEnd() && depth > 0) {
    const auto token = xml.readNext();
    if (token == QXmlStreamReader::StartElement) {
      ++depth;
      if (xml.name() == QLatin1String("rPh")) inPhonetic = true;
      else if (xml.name() == QLatin1String("t") && !inPhonetic) {
        text += xml.readElementText();
        // Past a cell's length nothing more is kept: the caller cuts and says so.
        if (text.size() > kMaxXlsxCellText) text.truncate(kMaxXlsxCellText + 1);
        --depth;
      }
    } else if (token == QXmlStreamReader::EndElement) {
      --depth;
      if (xml.name() == QLatin1String("rPh")) inPhonetic = false;
    }
  }
  return text;
}

Book readBook(Zip& zip) {
  Book book;
  QHash<QString, QString> rels;  // id -> part
  {
    const auto part = zip.Open(QStringLiteral("xl/_rels/workbook.xml.rels"), true);
    QXmlStreamReader xml(part.get());
    while (!xml.atEnd()) {
      if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("Relationship"))
        rels.insert(xml.attributes().value(QLatin1String("Id")).toString(),
                    resolvePart(xml.attributes().value(QLatin1String("Target")).toString()));
    }
    if (part->Failed()) notAWorkbook(zip.Path());
  }
  {
    const auto part = zip.Open(QStringLiteral("xl/workbook.xml"), true);
    QXmlStreamReader xml(part.get());
    while (!xml.atEnd()) {
      if (xml.readNext() != QXmlStreamReader::StartElement) continue;
      if (xml.name() == QLatin1String("workbookPr")) {
        const QString v = xml.attributes().value(QLatin1String("date1904")).toString();
        book.date1904 = v == QLatin1String("1") || v == QLatin1String("true");
      } else if (xml.name() == QLatin1String("sheet")) {
        SheetRef s;
        s.name = xml.attributes().value(QLatin1String("name")).toString();
        for (const auto& a : xml.attributes())
          if (a.name() == QLatin1String("id")) s.part = rels.value(a.value().toString());
        book.sheets << s;
      }
    }
    if (xml.hasError() || part->Failed()) notAWorkbook(zip.Path());
  }
  {
    const auto part = zip.Open(QStringLiteral("xl/sharedStrings.xml"), false);
    QXmlStreamReader xml(part.get());
    while (!xml.atEnd()) {
      if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("si")) {
        TXlsxCell cell;
        cell.SetText(collectText(xml));
        if (cell.Cut) book.cutStrings.insert(int(book.sharedStrings.size()));
        book.sharedStrings << cell.Text;
      }
    }
    if (part && part->Failed()) notAWorkbook(zip.Path());
  }
  {
    QHash<int, QString> customFormats;
    const auto part = zip.Open(QStringLiteral("xl/styles.xml"), false);
    QXmlStreamReader xml(part.get());
    bool inCellXfs = false;
    while (!xml.atEnd()) {
      const auto token = xml.readNext();
      if (token == QXmlStreamReader::EndElement && xml.name() == QLatin1String("cellXfs")) inCellXfs = false;
      if (token != QXmlStreamReader::StartElement) continue;
      if (xml.name() == QLatin1String("numFmt")) {
        customFormats.insert(xml.attributes().value(QLatin1String("numFmtId")).toInt(),
                             xml.attributes().value(QLatin1String("formatCode")).toString());
      } else if (xml.name() == QLatin1String("cellXfs")) {
        inCellXfs = true;
      } else if (inCellXfs && xml.name() == QLatin1String("xf")) {
        const int id = xml.attributes().value(QLatin1String("numFmtId")).toInt();
        QString code = customFormats.value(id);
        if (code.isEmpty()) {
          switch (id) {
            case 1: code = QStringLiteral("0"); break;
            case 2: code = QStringLiteral("0.00"); break;
            case 3: code = QStringLiteral("#,##0"); break;
            case 4: code = QStringLiteral("#,##0.00"); break;
            case 9: code = QStringLiteral("0%"); break;
            case 10: code = QStringLiteral("0.00%"); break;
            case 14: code = QStringLiteral("dd.mm.yyyy"); break;
            case 20: code = QStringLiteral("h:mm"); break;
            case 21: code = QStringLiteral("h:mm:ss"); break;
            case 22: code = QStringLiteral("dd.mm.yyyy h:mm"); break;
            case 45: code = QStringLiteral("mm:ss"); break;
            case 46: code = QStringLiteral("[h]:mm:ss"); break;
            case 49: code = QStringLiteral("@"); break;
            default: break;
          }
        }
        book.styleFormats << code;
        book.styleIsDate << TXlsxReader::IsDateFormat(id, customFormats.value(id));
      }
    }
    if (part && part->Failed()) notAWorkbook(zip.Path());
  }
  return book;
}

QDateTime fromSerial(double serial, bool date1904) {
  // Day 0 of the 1900 system is 1899-12-30 once Excel's missing 29.02.1900 is accounted for.
  const QDate base = date1904 ? QDate(1904, 1, 1) : QDate(1899, 12, 30);
  qint64 days = qint64(std::floor(serial));
  qint64 ms = qint64(std::llround((serial - double(days)) * 86400000.0));
  if (ms >= 86400000) {
    ++days;
    ms -= 86400000;
  }
  ms = (ms + 500) / 1000 * 1000;  // whole seconds, as Excel shows them
  if (ms >= 86400000) {
    ++days;
    ms -= 86400000;
  }
  return QDateTime(base.addDays(days), QTime::fromMSecsSinceStartOfDay(int(ms)));
}

// A date cell's text as Excel shows it: date, time, or both, by its format.
QString dateText(const QDateTime& dt, bool hasDate, bool hasTime) {
  if (hasDate && hasTime) return dt.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
  if (!hasDate && hasTime) return dt.time().toString(QStringLiteral("HH:mm:ss"));
  return dt.date().toString(QStringLiteral("dd.MM.yyyy"));
}

TFileError tooManyCells(const QString& sheet) {
  return TFileError(QStringLiteral("на листе \"%1\" больше %2 ячеек: такой лист не загружается")
                        .arg(sheet)
                        .arg(kMaxXlsxCells));
}

TXlsxSheet readSheet(Zip& zip, const Book& book, int index) {
  if (index < 0 || index >= book.sheets.size())
    throw TFileError(QStringLiteral("в книге нет листа с номером %1").arg(index + 1));
  TXlsxSheet sheet;
  sheet.Name = book.sheets[index].name;
  // Read as a stream: memory follows the cells kept, not the sheet's bytes.
  const auto part = zip.Open(book.sheets[index].part, true);
  QXmlStreamReader xml(part.get());
  int nextRow = 0;
  bool hasDimension = false;
  int boxTop = -1, boxLeft = -1, boxBottom = -1, boxRight = -1;  // every cell, styled empty ones too
  qsizetype cellCount = 0;
  while (!xml.atEnd()) {
    if (xml.readNext() != QXmlStreamReader::StartElement) continue;
    if (xml.name() == QLatin1String("dimension")) {
      const QStringList parts = xml.attributes().value(QLatin1String("ref")).toString().split(QLatin1Char(':'));
      int r1 = 0, c1 = 0, r2 = 0, c2 = 0;
      if (!parts.isEmpty() && parts.size() <= 2 && TXlsxReader::ParseCellRef(parts.first(), r1, c1) &&
          TXlsxReader::ParseCellRef(parts.last(), r2, c2)) {
        hasDimension = true;
        sheet.UsedFirstRow = std::min(r1, r2);
        sheet.UsedFirstColumn = std::min(c1, c2);
        sheet.UsedLastRow = std::max(r1, r2);
        sheet.UsedLastColumn = std::max(c1, c2);
      }
      continue;
    }
    if (xml.name() != QLatin1String("row")) continue;
    const QString r = xml.attributes().value(QLatin1String("r")).toString();
    int row = r.isEmpty() ? nextRow : r.toInt() - 1;
    if (row < 0 || row > 1048575) row = nextRow;
    nextRow = row + 1;
    int nextColumn = 0;
    // Cells of this row.
    while (!xml.atEnd()) {
      const auto token = xml.readNext();
      if (token == QXmlStreamReader::EndElement && xml.name() == QLatin1String("row")) break;
      if (token != QXmlStreamReader::StartElement || xml.name() != QLatin1String("c")) continue;
      const auto attrs = xml.attributes();
      int cellRow = row, column = nextColumn;
      const QString ref = attrs.value(QLatin1String("r")).toString();
      if (!ref.isEmpty() && !TXlsxReader::ParseCellRef(ref, cellRow, column)) column = nextColumn;
      if (column > 16383) column = nextColumn;
      nextColumn = column + 1;
      const QString type = attrs.value(QLatin1String("t")).toString();
      const int style = attrs.value(QLatin1String("s")).toInt();
      QString raw, inlineText;
      bool hasInline = false, hasValue = false;
      while (!xml.atEnd()) {
        const auto t = xml.readNext();
        if (t == QXmlStreamReader::EndElement && xml.name() == QLatin1String("c")) break;
        if (t != QXmlStreamReader::StartElement) continue;
        if (xml.name() == QLatin1String("v")) {
          raw = xml.readElementText();
          hasValue = true;
        } else if (xml.name() == QLatin1String("is")) {
          inlineText = collectText(xml);
          hasInline = true;
        }
      }
      if (boxTop < 0) {
        boxTop = boxBottom = cellRow;
        boxLeft = boxRight = column;
      } else {
        boxTop = std::min(boxTop, cellRow);
        boxBottom = std::max(boxBottom, cellRow);
        boxLeft = std::min(boxLeft, column);
        boxRight = std::max(boxRight, column);
      }
      TXlsxCell cell;
      if (type == QLatin1String("s")) {
        bool ok = false;
        const int k = raw.toInt(&ok);
        if (ok && k >= 0 && k < book.sharedStrings.size()) {
          cell.Text = book.sharedStrings[k];
          cell.Cut = book.cutStrings.contains(k);
        } else {
          cell.Unread = true;  // no such string
        }
        cell.Value = cell.Text;
      } else if (type == QLatin1String("inlineStr")) {
        cell.SetText(inlineText);
      } else if (type == QLatin1String("str") || type == QLatin1String("e")) {
        cell.SetText(hasInline ? inlineText : raw);
      } else if (type == QLatin1String("b")) {
        const bool b = raw.trimmed() == QLatin1String("1");
        cell.Text = b ? QStringLiteral("ИСТИНА") : QStringLiteral("ЛОЖЬ");
        cell.Value = b;
      } else if (hasValue) {
        bool ok = false;
        const double d = raw.trimmed().toDouble(&ok);
        if (!ok) {
          cell.Text = raw;
          cell.Value = raw;
        } else if (style >= 0 && style < book.styleIsDate.size() && book.styleIsDate[style]) {
          const QDateTime dt = fromSerial(d, book.date1904);
          cell.Value = dt;
          const QString code = book.styleFormats.value(style).toLower();
          const bool hasDate = code.contains(QLatin1Char('d')) || code.contains(QLatin1Char('y'));
          const bool hasTime = code.contains(QLatin1Char('h')) || code.contains(QLatin1Char('s'));
          cell.Text = dateText(dt, hasDate, hasTime);
        } else {
          cell.Value = d;
          cell.Text = TXlsxReader::FormatNumber(
              d, style >= 0 && style < book.styleFormats.size() ? book.styleFormats[style] : QString());
        }
      }
      if (!cell.Value.isValid()) continue;
      if (++cellCount > kMaxXlsxCells) throw tooManyCells(sheet.Name);
      sheet.SetCell(cellRow, column, cell);
    }
  }
  if (part->Failed()) notAWorkbook(zip.Path());
  if (xml.hasError())
    throw TFileError(QStringLiteral("лист \"%1\" повреждён").arg(sheet.Name));
  if (!hasDimension && boxTop >= 0) {
    sheet.UsedFirstRow = boxTop;
    sheet.UsedFirstColumn = boxLeft;
    sheet.UsedLastRow = boxBottom;
    sheet.UsedLastColumn = boxRight;
  }
  // A one-cell dimension over an empty sheet ("A1" with no cell) is no range.
  if (hasDimension && boxTop < 0 && sheet.UsedFirstRow == sheet.UsedLastRow &&
      sheet.UsedFirstColumn == sheet.UsedLastColumn) {
    sheet.UsedFirstRow = sheet.UsedFirstColumn = 0;
    sheet.UsedLastRow = sheet.UsedLastColumn = -1;
  }
  return sheet;
}

// ---- .xls (BIFF) through FreeXL ------------------------------------------

// What the program's own reading of an .xls file's records finds in one
// sheet, by row << 16 | column. FreeXL gives no cell for a formula or a
// Boolean, and a number under a date-only format as its day alone: the
// records keep a formula's last computed value, a Boolean, and the stored
// number with its time.
struct XlsSheetRecords {
  QHash<quint32, double> numbers;      // NUMBER, RK and MULRK
  QHash<quint32, TXlsxCell> computed;  // formula results and BOOLERR cells
  QSet<quint32> valued;                // every cell whose record holds a value
};

// The compound file's "Workbook" stream (in its sectors, or in its small
// blocks when it is short) and its records. A file whose stream or records
// cannot be read whole is refused as damaged: FreeXL reads on past damage,
// and would give a part of the file as if it were all of it.
class XlsRecords {
public:
  explicit XlsRecords(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) throw TFileError(QStringLiteral("нет доступа к файлу"));
    if (file.size() > qint64(kMaxEntrySize)) throw TFileError(QStringLiteral("файл слишком велик"));
    m_stream = workbookStream(file.readAll(), m_name, m_scattered);
    if (m_stream.isEmpty()) damaged();
    readGlobals();
  }

  // Whether the stream is short and its small blocks are not one after the
  // other in the file. FreeXL reads a short stream's blocks in a row, so it
  // is given PlainCopy() instead.
  bool Scattered() const { return m_scattered; }
  // A compound file holding the workbook stream alone, its small blocks in order.
  QByteArray PlainCopy() const {
    constexpr qint64 kSector = 512, kBlock = 64;
    constexpr quint32 kEnd = 0xFFFFFFFEu, kFree = 0xFFFFFFFFu, kFatSector = 0xFFFFFFFDu;
    const qint64 blocks = (m_stream.size() + kBlock - 1) / kBlock;  // at most 64: the stream is short
    const qint64 dataSectors = (blocks * kBlock + kSector - 1) / kSector;
    QByteArray out((4 + dataSectors) * kSector, '\0');  // header, FAT, directory, mini FAT, data
    const auto put32 = [&](qint64 at, quint32 v) {
      for (int i = 0; i < 4; ++i) out[at + i] = char((v >> (8 * i)) & 0xFF);
    };
    const auto put16 = [&](qint64 at, quint16 v) {
      out[at] = char(v & 0xFF);
      out[at + 1] = char(v >> 8);
    };
    out.replace(0, 8, QByteArray::fromHex("D0CF11E0A1B11AE1"));
    put16(0x18, 0x3E);
    put16(0x1A, 3);
    put16(0x1C, 0xFFFE);
    put16(0x1E, 9);
    put16(0x20, 6);
    put32(0x2C, 1);     // FAT sectors
    put32(0x30, 1);     // the directory
    put32(0x38, 4096);  // the short-stream cutoff
    put32(0x3C, 2);     // the mini FAT
    put32(0x40, 1);
    put32(0x44, kEnd);  // no DIFAT
    put32(0x4C, 0);     // the FAT is sector 0
    for (int i = 1; i < 109; ++i) put32(0x4C + 4 * i, kFree);
    const qint64 fat = kSector, dir = 2 * kSector, miniFat = 3 * kSector, data = 4 * kSector;
    for (qint64 i = 0; i < kSector / 4; ++i) put32(fat + 4 * i, kFree);
    put32(fat, kFatSector);
    put32(fat + 4, kEnd);
    put32(fat + 8, kEnd);
    for (qint64 s = 0; s < dataSectors; ++s) put32(fat + 4 * (3 + s), s + 1 < dataSectors ? quint32(4 + s) : kEnd);
    for (qint64 i = 0; i < kSector / 4; ++i) put32(miniFat + 4 * i, kFree);
    for (qint64 b = 0; b < blocks; ++b) put32(miniFat + 4 * b, b + 1 < blocks ? quint32(b + 1) : kEnd);
    const auto entry = [&](int index, const QString& name, char type, quint32 child, quint32 start, quint32 size) {
      const qint64 at = dir + 128 * index;
      for (int i = 0; i < name.size(); ++i) put16(at + 2 * i, name[i].unicode());
      put16(at + 0x40, quint16(2 * (name.size() + 1)));
      out[at + 0x42] = type;
      out[at + 0x43] = 1;  // black
      put32(at + 0x44, kFree);
      put32(at + 0x48, kFree);
      put32(at + 0x4C, child);
      put32(at + 0x74, start);
      put32(at + 0x78, size);
    };
    entry(0, QStringLiteral("Root Entry"), 5, 1, 3, quint32(blocks * kBlock));
    entry(1, m_name, 2, kFree, 0, quint32(m_stream.size()));
    for (int i = 2; i < 4; ++i) {
      put32(dir + 128 * i + 0x44, kFree);
      put32(dir + 128 * i + 0x48, kFree);
      put32(dir + 128 * i + 0x4C, kFree);
    }
    out.replace(data, m_stream.size(), m_stream);
    return out;
  }

  int SheetCount() const { return int(m_offsets.size()); }

  XlsSheetRecords Sheet(int index, bool date1904) const {
    XlsSheetRecords out;
    if (index < 0 || index >= m_offsets.size()) damaged();
    const QByteArray& w = m_stream;
    qint64 at = m_offsets[index];
    int depth = 0;  // BOF and EOF pairs: a sheet may hold a chart's records
    qint64 pending = -1;  // a formula whose text follows in a STRING record
    while (at + 4 <= w.size()) {
      const quint16 type = u16(w, at), length = u16(w, at + 2);
      const qint64 data = at + 4, next = data + length;
      if (next > w.size()) damaged();
      if (depth == 0 && type != 0x0809) damaged();  // the sheet's BOF
      const quint32 key = length >= 4 ? quint32(u16(w, data)) << 16 | u16(w, data + 2) : 0;
      switch (type) {
        case 0x0809: ++depth; break;
        case 0x000A: --depth; break;
        case 0x0203:  // NUMBER
          if (length >= 14) {
            out.numbers.insert(key, f64(w, data + 6));
            out.valued.insert(key);
          }
          break;
        case 0x027E:  // RK
          if (length >= 10) {
            out.numbers.insert(key, rk(u32(w, data + 6)));
            out.valued.insert(key);
          }
          break;
        case 0x00BD:  // MULRK
          if (length >= 6) {
            const quint32 row = u16(w, data);
            const quint16 firstColumn = u16(w, data + 2);
            const int count = (length - 6) / 6;
            for (int i = 0; i < count; ++i) {
              const quint32 k = row << 16 | quint16(firstColumn + i);
              out.numbers.insert(k, rk(u32(w, data + 4 + 6 * i + 2)));
              out.valued.insert(k);
            }
          }
          break;
        case 0x00FD:  // LABELSST
        case 0x0204:  // LABEL
        case 0x00D6:  // RSTRING
          if (length >= 6) out.valued.insert(key);
          break;
        case 0x0205:  // BOOLERR
          if (length >= 8) {
            out.valued.insert(key);
            out.computed.insert(key, quint8(w[data + 7]) ? errorCell(quint8(w[data + 6]))
                                                          : boolCell(quint8(w[data + 6]) != 0));
          }
          break;
        case 0x0006:  // FORMULA: its last computed value
          if (length >= 20) {
            out.valued.insert(key);
            pending = -1;
            if (u16(w, data + 12) != 0xFFFF) {
              out.computed.insert(key, numberCell(f64(w, data + 6), u16(w, data + 4), date1904));
            } else {
              switch (quint8(w[data + 6])) {
                case 0: pending = key; break;  // a text: the STRING record follows
                case 1: out.computed.insert(key, boolCell(quint8(w[data + 8]) != 0)); break;
                case 2: out.computed.insert(key, errorCell(quint8(w[data + 8]))); break;
                case 3: out.computed.insert(key, textCell(QString(QLatin1String("")))); break;
                default: break;  // unknown: the cell stays unread
              }
            }
          }
          break;
        case 0x0207:  // STRING: the text of the formula before it
          if (pending >= 0 && m_biff8) {
            QVector<QPair<qint64, qint64>> pieces{{data, next}};
            for (qint64 c = next; c + 4 <= w.size() && u16(w, c) == 0x003C; c += 4 + u16(w, c + 2)) {
              if (c + 4 + u16(w, c + 2) > w.size()) damaged();
              pieces.append({c + 4, c + 4 + u16(w, c + 2)});
            }
            bool ok = true;
            const QString text = length >= 3 ? chars(w, pieces, data + 2, u16(w, data), ok) : QString();
            if (ok && length >= 3) out.computed.insert(quint32(pending), textCell(text));
          }
          pending = -1;
          break;
        default:
          break;
      }
      at = next;
      if (depth == 0) return out;
    }
    damaged();
  }

private:
  [[noreturn]] static void damaged() { throw TFileError(QStringLiteral("файл повреждён")); }

  static quint16 u16(const QByteArray& b, qint64 at) {
    if (at < 0 || at + 2 > b.size()) return 0;
    return quint16(quint8(b[at])) | quint16(quint8(b[at + 1])) << 8;
  }
  static quint32 u32(const QByteArray& b, qint64 at) {
    if (at < 0 || at + 4 > b.size()) return 0;
    return quint32(u16(b, at)) | quint32(u16(b, at + 2)) << 16;
  }
  static double f64(const QByteArray& b, qint64 at) {
    double d = 0;
    if (at >= 0 && at + 8 <= b.size()) std::memcpy(&d, b.constData() + at, sizeof d);
    return d;
  }
  static double rk(quint32 v) {
    double d = 0;
    if (v & 0x02) {
      d = double(qint32(v) >> 2);
    } else {
      const quint64 bits = quint64(v & 0xFFFFFFFCu) << 32;
      std::memcpy(&d, &bits, sizeof d);
    }
    return (v & 0x01) ? d / 100.0 : d;
  }

  // count characters of a BIFF8 string whose flags byte is at `at` in the
  // first piece; a CONTINUE record (a further piece) starts with flags of its own.
  static QString chars(const QByteArray& w, const QVector<QPair<qint64, qint64>>& pieces, qint64 at, int count,
                       bool& ok) {
    QString text;
    text.reserve(count);
    qsizetype piece = 0;
    qint64 end = pieces[0].second;
    if (at >= end) {
      ok = false;
      return {};
    }
    bool wide = quint8(w[at++]) & 0x01;
    while (text.size() < count) {
      if (at >= end) {
        if (++piece >= pieces.size() || pieces[piece].first >= pieces[piece].second) {
          ok = false;
          return {};
        }
        at = pieces[piece].first;
        end = pieces[piece].second;
        wide = quint8(w[at++]) & 0x01;
        continue;
      }
      if (wide) {
        if (at + 2 > end) {
          ok = false;
          return {};
        }
        text += QChar(u16(w, at));
        at += 2;
      } else {
        text += QChar(quint8(w[at++]));
      }
    }
    return text;
  }

  static TXlsxCell textCell(const QString& text) {
    TXlsxCell cell;
    cell.SetText(text);
    return cell;
  }
  static TXlsxCell boolCell(bool b) {
    TXlsxCell cell;
    cell.Text = b ? QStringLiteral("ИСТИНА") : QStringLiteral("ЛОЖЬ");
    cell.Value = b;
    return cell;
  }
  static TXlsxCell errorCell(quint8 code) {
    switch (code) {
      case 0x00: return textCell(QStringLiteral("#NULL!"));
      case 0x07: return textCell(QStringLiteral("#DIV/0!"));
      case 0x0F: return textCell(QStringLiteral("#VALUE!"));
      case 0x17: return textCell(QStringLiteral("#REF!"));
      case 0x1D: return textCell(QStringLiteral("#NAME?"));
      case 0x24: return textCell(QStringLiteral("#NUM!"));
      case 0x2A: return textCell(QStringLiteral("#N/A"));
      default: return textCell(QStringLiteral("#ERR!"));
    }
  }
  // A number under its cell style's format: a date or a time by its format.
  TXlsxCell numberCell(double d, int xf, bool date1904) const {
    TXlsxCell cell;
    const int id = xf >= 0 && xf < m_xfFormat.size() ? m_xfFormat[xf] : 0;
    const QString code = m_formats.value(id);
    if (!std::isfinite(d)) return cell;
    if (!TXlsxReader::IsDateFormat(id, code)) {
      cell.Value = d;
      cell.Text = TXlsxReader::ImportText(cell.Value);
      return cell;
    }
    const QDateTime dt = fromSerial(d, date1904);
    cell.Value = dt;
    const QString c = code.toLower();
    bool hasDate = c.contains(QLatin1Char('d')) || c.contains(QLatin1Char('y'));
    bool hasTime = c.contains(QLatin1Char('h')) || c.contains(QLatin1Char('s'));
    if (code.isEmpty()) {  // a built-in format
      hasDate = (id >= 14 && id <= 17) || id == 22;
      hasTime = (id >= 18 && id <= 22) || (id >= 45 && id <= 47);
    }
    cell.Text = dateText(dt, hasDate, hasTime);
    return cell;
  }

  // The workbook globals: the sheets' BOF offsets, the number formats and
  // the cell styles' formats, up to their EOF.
  void readGlobals() {
    const QByteArray& w = m_stream;
    qint64 at = 0;
    bool first = true;
    while (at + 4 <= w.size()) {
      const quint16 type = u16(w, at), length = u16(w, at + 2);
      const qint64 data = at + 4, next = data + length;
      if (next > w.size()) damaged();
      if (first) {
        if (type != 0x0809 || length < 4) damaged();
        m_biff8 = u16(w, data) == 0x0600;
        first = false;
      } else if (type == 0x0085 && length >= 6) {
        const quint32 offset = u32(w, data);
        if (qint64(offset) + 4 > w.size()) damaged();
        m_offsets << offset;
      } else if (type == 0x041E && length >= 3) {
        const int id = u16(w, data);
        if (m_biff8 && length >= 5) {
          bool ok = true;
          const QString code = chars(w, {{data, next}}, data + 4, u16(w, data + 2), ok);
          if (ok) m_formats.insert(id, code);
        } else if (!m_biff8) {
          const int n = std::min<int>(quint8(w[data + 2]), length - 3);
          m_formats.insert(id, QString::fromLatin1(w.constData() + data + 3, n));
        }
      } else if (type == 0x00E0 && length >= 4) {
        m_xfFormat << u16(w, data + 2);
      } else if (type == 0x000A) {
        return;
      }
      at = next;
    }
    damaged();
  }

  // The workbook stream, its name, and whether it is short with its small
  // blocks out of their order; empty when the file cannot be read whole.
  static QByteArray workbookStream(const QByteArray& f, QString& streamName, bool& scattered) {
    static const QByteArray magic = QByteArray::fromHex("D0CF11E0A1B11AE1");
    if (!f.startsWith(magic)) return {};
    const int shift = u16(f, 0x1E);
    if (shift != 9 && shift != 12) return {};
    const qint64 size = qint64(1) << shift;
    const auto sectorAt = [&](quint32 n) { return (qint64(n) + 1) * size; };
    const qint64 sectors = f.size() / size;
    // The FAT: its sectors listed in the header, then in the DIFAT chain.
    QVector<quint32> fatSectors;
    for (int i = 0; i < 109; ++i) {
      const quint32 s = u32(f, 0x4C + 4 * i);
      if (s < 0xFFFFFFFAu) fatSectors << s;
    }
    quint32 difat = u32(f, 0x44);
    for (int guard = 0; difat < 0xFFFFFFFAu && guard < sectors; ++guard) {
      const qint64 at = sectorAt(difat);
      for (qint64 i = 0; i < size / 4 - 1; ++i) {
        const quint32 s = u32(f, at + 4 * i);
        if (s < 0xFFFFFFFAu) fatSectors << s;
      }
      difat = u32(f, at + size - 4);
    }
    QVector<quint32> fat;
    for (quint32 s : fatSectors) {
      if (qint64(s) >= sectors) return {};
      for (qint64 i = 0; i < size / 4; ++i) fat << u32(f, sectorAt(s) + 4 * i);
    }
    // A chain of sectors up to its end; empty when it leaves the file, loops
    // or ends before `limit` bytes.
    const auto chain = [&](quint32 start, qint64 limit) {
      QByteArray out;
      for (qint64 guard = 0; start < 0xFFFFFFFAu && guard < sectors && out.size() < limit; ++guard) {
        if (qint64(start) >= sectors || start >= quint32(fat.size()) || sectorAt(start) + size > f.size())
          return QByteArray();
        out += f.mid(sectorAt(start), size);
        start = fat[start];
      }
      if (out.size() < limit && limit != f.size()) return QByteArray();
      return out.left(limit);
    };
    const QByteArray directory = chain(u32(f, 0x30), f.size());
    for (qint64 at = 0; at + 128 <= directory.size(); at += 128) {
      const int nameBytes = std::min<int>(64, u16(directory, at + 0x40));
      const QString name =
          QString::fromUtf16(reinterpret_cast<const char16_t*>(directory.constData() + at), std::max(0, nameBytes / 2 - 1));
      if (directory[at + 0x42] != 2) continue;  // a stream
      if (name != QLatin1String("Workbook") && name != QLatin1String("Book")) continue;
      streamName = name;
      const qint64 length = u32(directory, at + 0x78);
      const quint32 cutoff = u32(f, 0x38);
      if (length >= (cutoff ? cutoff : 4096)) return chain(u32(directory, at + 0x74), length);
      // A short stream lives in the small blocks: the mini stream (the root
      // entry's stream) cut in blocks of 64 bytes, chained by the mini FAT.
      const int miniShift = u16(f, 0x20);
      if (miniShift != 6) return {};
      const qint64 miniSize = qint64(1) << miniShift;
      const QByteArray mini = chain(u32(directory, 0x74), u32(directory, 0x78));
      const QByteArray miniFatBytes = chain(u32(f, 0x3C), qint64(u32(f, 0x40)) * size);
      const qint64 blocks = miniFatBytes.size() / 4;
      QByteArray out;
      quint32 block = u32(directory, at + 0x74);
      for (qint64 guard = 0; block < 0xFFFFFFFAu && guard < blocks && out.size() < length; ++guard) {
        if (qint64(block) >= blocks || (qint64(block) + 1) * miniSize > mini.size()) return {};
        out += mini.mid(qint64(block) * miniSize, miniSize);
        const quint32 next = u32(miniFatBytes, 4 * qint64(block));
        if (out.size() < length && next != block + 1) scattered = true;
        block = next;
      }
      if (out.size() < length) return {};
      return out.left(length);
    }
    return {};
  }

  QByteArray m_stream;
  QString m_name;
  bool m_scattered = false;
  QVector<quint32> m_offsets;  // the sheets' BOF records
  QVector<int> m_xfFormat;     // number format by cell style
  QHash<int, QString> m_formats;
  bool m_biff8 = true;
};

class XlsBook {
public:
  explicit XlsBook(const QString& path) : m_path(path), m_records(path) {
    QString readPath = path;
    if (m_records.Scattered()) {
      m_plain = std::make_unique<QTemporaryFile>();
      if (!m_plain->open() || m_plain->write(m_records.PlainCopy()) < 0 || !m_plain->flush())
        throw TFileError(QStringLiteral("не удалось записать временный файл"));
      readPath = m_plain->fileName();
    }
    const int rc = freexl_open(QFile::encodeName(readPath).constData(), &m_handle);
    if (rc != FREEXL_OK) fail(rc);
    unsigned int info = 0;
    if (freexl_get_info(m_handle, FREEXL_BIFF_PASSWORD, &info) == FREEXL_OK && info == FREEXL_BIFF_OBFUSCATED)
      throw TFileError(QStringLiteral("книга защищена паролем"));
    if (freexl_get_info(m_handle, FREEXL_BIFF_DATEMODE, &info) == FREEXL_OK) m_date1904 = info == FREEXL_BIFF_DATEMODE_1904;
    if (freexl_get_info(m_handle, FREEXL_BIFF_SHEET_COUNT, &info) != FREEXL_OK) fail(FREEXL_BIFF_WORKBOOK_NOT_FOUND);
    m_sheetCount = int(info);
    // The library and the records must see the same sheets.
    if (m_sheetCount > m_records.SheetCount()) throw TFileError(QStringLiteral("файл повреждён"));
  }
  ~XlsBook() {
    if (m_handle) freexl_close(m_handle);
  }
  XlsBook(const XlsBook&) = delete;
  XlsBook& operator=(const XlsBook&) = delete;

  int SheetCount() const { return m_sheetCount; }
  QString SheetName(int index) const {
    const char* name = nullptr;
    if (freexl_get_worksheet_name(m_handle, (unsigned short)index, &name) != FREEXL_OK || !name) return {};
    return QString::fromUtf8(name);
  }

  TXlsxSheet Sheet(int index) const {
    if (index < 0 || index >= m_sheetCount)
      throw TFileError(QStringLiteral("в книге нет листа с номером %1").arg(index + 1));
    TXlsxSheet sheet;
    sheet.Name = SheetName(index);
    int rc = freexl_select_active_worksheet(m_handle, (unsigned short)index);
    if (rc != FREEXL_OK) fail(rc);
    unsigned int rows = 0;
    unsigned short columns = 0;
    rc = freexl_worksheet_dimensions(m_handle, &rows, &columns);
    if (rc != FREEXL_OK) fail(rc);
    const XlsSheetRecords records = m_records.Sheet(index, m_date1904);
    qsizetype cellCount = 0;
    const auto put = [&](int r, int c, const TXlsxCell& cell) {
      if (++cellCount > kMaxXlsxCells) throw tooManyCells(sheet.Name);
      sheet.SetCell(r, c, cell);
    };
    for (unsigned int r = 0; r < rows; ++r) {
      for (unsigned short c = 0; c < columns; ++c) {
        const quint32 key = quint32(r) << 16 | c;
        // A formula's result and a Boolean (the library gives it as 0 or 1)
        // come from the records.
        const auto computed = records.computed.constFind(key);
        if (computed != records.computed.cend() && computed->Value.isValid()) {
          put(int(r), c, *computed);
          continue;
        }
        FreeXL_CellValue v;
        rc = freexl_get_cell_value(m_handle, r, c, &v);
        if (rc != FREEXL_OK) fail(rc);
        TXlsxCell cell;
        bool dayOnly = false;
        switch (v.type) {
          case FREEXL_CELL_INT:
            cell.Value = double(v.value.int_value);
            break;
          case FREEXL_CELL_DOUBLE:
            cell.Value = v.value.double_value;
            break;
          case FREEXL_CELL_TEXT:
          case FREEXL_CELL_SST_TEXT:
            cell.SetText(QString::fromUtf8(v.value.text_value));
            put(int(r), c, cell);
            continue;
          case FREEXL_CELL_DATE: {
            // The stored number keeps a time a date-only format does not show.
            const auto stored = records.numbers.constFind(key);
            const QDate day = QDate::fromString(QString::fromLatin1(v.value.text_value), Qt::ISODate);
            const QDateTime whole = stored != records.numbers.cend() ? fromSerial(*stored, m_date1904) : QDateTime();
            cell.Value = whole.isValid() && whole.date() == day ? whole : QDateTime(day, QTime(0, 0));
            dayOnly = true;  // shown as its format shows it
            break;
          }
          case FREEXL_CELL_DATETIME:
            cell.Value = QDateTime::fromString(QString::fromLatin1(v.value.text_value),
                                               QStringLiteral("yyyy-MM-dd HH:mm:ss"));
            break;
          case FREEXL_CELL_TIME:
            cell.Value = QDateTime(m_date1904 ? QDate(1904, 1, 1) : QDate(1899, 12, 30),
                                   QTime::fromString(QString::fromLatin1(v.value.text_value), QStringLiteral("HH:mm:ss")));
            break;
          default:
            // No value from the library where the records hold one.
            if (records.valued.contains(key)) {
              cell.Unread = true;
              put(int(r), c, cell);
            }
            continue;
        }
        if (cell.Value.typeId() == QMetaType::QDateTime && !cell.Value.toDateTime().isValid()) {
          cell = TXlsxCell();
          cell.Unread = true;
          put(int(r), c, cell);
          continue;
        }
        cell.Text = dayOnly ? cell.Value.toDateTime().date().toString(QStringLiteral("dd.MM.yyyy"))
                            : TXlsxReader::ImportText(cell.Value);
        put(int(r), c, cell);
      }
    }
    // Cells the records hold beyond the range the library read.
    QVector<quint32> outside;
    for (const quint32 key : records.valued)
      if ((key >> 16) >= rows || (key & 0xFFFF) >= columns) outside << key;
    std::sort(outside.begin(), outside.end());
    for (const quint32 key : outside) {
      const auto computed = records.computed.constFind(key);
      TXlsxCell cell;
      if (computed != records.computed.cend() && computed->Value.isValid())
        cell = *computed;
      else
        cell.Unread = true;
      put(int(key >> 16), int(key & 0xFFFF), cell);
    }
    if (rows > 0 && columns > 0) {
      sheet.UsedFirstRow = 0;
      sheet.UsedFirstColumn = 0;
      sheet.UsedLastRow = int(rows) - 1;
      sheet.UsedLastColumn = int(columns) - 1;
    }
    return sheet;
  }

private:
  [[noreturn]] static void fail(int rc) {
    switch (rc) {
      case FREEXL_FILE_NOT_FOUND: throw TFileError(QStringLiteral("файл не найден"));
      case FREEXL_INSUFFICIENT_MEMORY: throw TFileError(QStringLiteral("недостаточно памяти"));
      case FREEXL_BIFF_WORKBOOK_NOT_FOUND: throw TFileError(QStringLiteral("в файле нет книги Excel"));
      case FREEXL_UNSUPPORTED_CHARSET:
      case FREEXL_INVALID_CHARACTER: throw TFileError(QStringLiteral("кодировка книги не поддерживается"));
      default: throw TFileError(QStringLiteral("файл повреждён"));
    }
  }
  QString m_path;
  XlsRecords m_records;
  std::unique_ptr<QTemporaryFile> m_plain;  // what FreeXL reads of a scattered short stream
  const void* m_handle = nullptr;
  int m_sheetCount = 0;
  bool m_date1904 = false;
};

enum class Format { Missing, Xlsx, Xls, Unknown };

// What the file holds, by its first bytes (never by its extension).
Format formatOf(const QString& path) {
  QFile f(path);
  if (!f.exists()) return Format::Missing;
  if (!f.open(QIODevice::ReadOnly)) throw TFileError(QStringLiteral("нет доступа к файлу"));
  const QByteArray head = f.read(8);
  if (head.startsWith("PK\x03\x04")) return Format::Xlsx;
  if (head == QByteArray::fromHex("D0CF11E0A1B11AE1")) return Format::Xls;
  return Format::Unknown;
}

Format checkedFormat(const QString& path) {
  const Format f = formatOf(path);
  if (f == Format::Missing) throw TFileError(QStringLiteral("файл не найден"));
  if (f == Format::Unknown) throw TFileError(QStringLiteral("файл не является книгой Excel"));
  return f;
}

}  // namespace

void TXlsxCell::SetText(const QString& text) {
  Cut = text.size() > kMaxXlsxCellText;
  qsizetype keep = Cut ? kMaxXlsxCellText : text.size();
  if (Cut && text[keep - 1].isHighSurrogate()) --keep;  // no half of a character
  Text = Cut ? text.left(keep) : text;
  Value = Text;
}

void TXlsxSheet::SetCell(int row, int column, const TXlsxCell& cell) {
  // Rows and cells come in order as a rule: the end is tried first.
  auto r = Rows.end();
  if (Rows.isEmpty() || Rows.last().Row < row) {
    Rows.append(TXlsxRow{row, {}});
    r = Rows.end() - 1;
  } else {
    r = std::lower_bound(Rows.begin(), Rows.end(), row, [](const TXlsxRow& x, int y) { return x.Row < y; });
    if (r == Rows.end() || r->Row != row) r = Rows.insert(r, TXlsxRow{row, {}});
  }
  auto& cells = r->Cells;
  if (cells.isEmpty() || cells.last().first < column) {
    cells.append({column, cell});
    return;
  }
  auto c = std::lower_bound(cells.begin(), cells.end(), column,
                            [](const QPair<int, TXlsxCell>& x, int y) { return x.first < y; });
  if (c != cells.end() && c->first == column)
    c->second = cell;
  else
    cells.insert(c, {column, cell});
}

void TXlsxSheet::SetRow(int row, const QVector<TXlsxCell>& cells) {
  for (int c = 0; c < cells.size(); ++c) SetCell(row, c, cells[c]);
}

qsizetype TXlsxSheet::CellCount() const {
  qsizetype n = 0;
  for (const TXlsxRow& r : Rows) n += r.Cells.size();
  return n;
}

int TXlsxSheet::ColumnCount() const {
  int n = 0;
  for (const TXlsxRow& r : Rows)
    if (!r.Cells.isEmpty()) n = std::max(n, r.Cells.last().first + 1);
  return n;
}

const TXlsxCell* TXlsxSheet::find(int row, int column) const {
  const auto r = std::lower_bound(Rows.begin(), Rows.end(), row, [](const TXlsxRow& x, int y) { return x.Row < y; });
  if (r == Rows.end() || r->Row != row) return nullptr;
  const auto c = std::lower_bound(r->Cells.begin(), r->Cells.end(), column,
                                  [](const QPair<int, TXlsxCell>& x, int y) { return x.first < y; });
  if (c == r->Cells.end() || c->first != column) return nullptr;
  return &c->second;
}

QString TXlsxSheet::Text(int row, int column) const {
  const TXlsxCell* cell = find(row, column);
  return cell ? cell->Text : QString();
}

QVariant TXlsxSheet::Value(int row, int column) const {
  const TXlsxCell* cell = find(row, column);
  return cell ? cell->Value : QVariant();
}

bool TXlsxReader::ParseCellRef(const QString& ref, int& row, int& column) {
  int i = 0, col = 0;
  while (i < ref.size() && ref[i].isLetter() && ref[i].unicode() < 128) {
    col = col * 26 + (ref[i].toUpper().unicode() - 'A' + 1);
    if (col > 16384) return false;
    ++i;
  }
  if (i == 0 || i == ref.size()) return false;
  bool ok = false;
  const int r = ref.mid(i).toInt(&ok);
  if (!ok || r < 1 || r > 1048576) return false;
  row = r - 1;
  column = col - 1;
  return true;
}

bool TXlsxReader::IsDateFormat(int numFmtId, const QString& formatCode) {
  if ((numFmtId >= 14 && numFmtId <= 22) || (numFmtId >= 45 && numFmtId <= 47)) return true;
  if (formatCode.isEmpty()) return false;
  // Letters of dates and times outside quoted text, escapes and [colour] parts.
  bool inQuote = false;
  for (qsizetype i = 0; i < formatCode.size(); ++i) {
    const QChar c = formatCode[i];
    if (c == QLatin1Char('"')) inQuote = !inQuote;
    else if (inQuote) continue;
    else if (c == QLatin1Char('\\')) ++i;
    else if (c == QLatin1Char('[')) {
      const qsizetype close = formatCode.indexOf(QLatin1Char(']'), i);
      if (close < 0) break;
      i = close;
    } else {
      const QChar l = c.toLower();
      if (l == QLatin1Char('d') || l == QLatin1Char('m') || l == QLatin1Char('y') || l == QLatin1Char('h') ||
          l == QLatin1Char('s'))
        return true;
    }
  }
  return false;
}

QString TXlsxReader::FormatNumber(double value, const QString& formatCode) {
  if (!std::isfinite(value)) return {};
  QString code = formatCode.section(QLatin1Char(';'), 0, 0).trimmed();
  if (code.isEmpty() || code.compare(QLatin1String("General"), Qt::CaseInsensitive) == 0 ||
      code == QLatin1String("@")) {
    if (value == std::trunc(value) && std::fabs(value) < 1e15) return QString::number(qint64(value));
    return QString::number(value, 'G', 15);
  }
  const bool percent = code.contains(QLatin1Char('%'));
  if (percent) value *= 100;
  const qsizetype dot = code.indexOf(QLatin1Char('.'));
  int decimals = 0;
  if (dot >= 0)
    for (qsizetype i = dot + 1; i < code.size() && (code[i] == QLatin1Char('0') || code[i] == QLatin1Char('#')); ++i)
      ++decimals;
  const bool grouped = code.contains(QLatin1Char(','));
  QString digits = DecimalRound::Fixed(std::fabs(value), decimals);
  const bool negative = value < 0 && digits.contains(QRegularExpression(QStringLiteral("[1-9]")));
  if (grouped) {
    qsizetype end = digits.indexOf(QLatin1Char('.'));
    if (end < 0) end = digits.size();
    for (qsizetype pos = end - 3; pos > 0; pos -= 3) digits.insert(pos, QLatin1Char(' '));
  }
  return (negative ? QStringLiteral("-") : QString()) + digits + (percent ? QStringLiteral("%") : QString());
}

QByteArray TXlsxReader::Part(const QString& path, const QString& name) {
  Zip zip(path);
  return zip.Read(name, false);
}

QStringList TXlsxReader::SheetNames(const QString& path) {
  if (checkedFormat(path) == Format::Xls) {
    XlsBook book(path);
    QStringList names;
    for (int i = 0; i < book.SheetCount(); ++i) names << book.SheetName(i);
    return names;
  }
  Zip zip(path);
  const Book book = readBook(zip);
  QStringList names;
  for (const auto& s : book.sheets) names << s.name;
  return names;
}

QVector<TXlsxSheet> TXlsxReader::Read(const QString& path) {
  if (checkedFormat(path) == Format::Xls) {
    XlsBook book(path);
    QVector<TXlsxSheet> sheets;
    for (int i = 0; i < book.SheetCount(); ++i) sheets << book.Sheet(i);
    return sheets;
  }
  Zip zip(path);
  const Book book = readBook(zip);
  QVector<TXlsxSheet> sheets;
  for (int i = 0; i < book.sheets.size(); ++i) sheets << readSheet(zip, book, i);
  return sheets;
}

TXlsxSheet TXlsxReader::ReadSheet(const QString& path, int index) {
  if (checkedFormat(path) == Format::Xls) return XlsBook(path).Sheet(index);
  Zip zip(path);
  const Book book = readBook(zip);
  return readSheet(zip, book, index);
}

QString TXlsxReader::ImportText(const QVariant& value) {
  switch (value.typeId()) {
    case QMetaType::Double: {
      const double d = value.toDouble();
      if (!std::isfinite(d)) return {};
      if (d == std::trunc(d) && std::fabs(d) < 1e15) return QString::number(qint64(d));
      return QString::number(d, 'G', 15);
    }
    case QMetaType::Bool:
      return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::QDateTime: {
      const QDateTime dt = value.toDateTime();
      const bool noDate = dt.date() == QDate(1899, 12, 30) || dt.date() == QDate(1904, 1, 1);
      const bool noTime = dt.time() == QTime(0, 0);
      if (noDate && !noTime) return dt.time().toString(QStringLiteral("HH:mm:ss"));
      if (noTime) return dt.date().toString(QStringLiteral("dd.MM.yyyy"));
      return dt.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
    }
    default:
      return value.isValid() && !value.isNull() ? value.toString() : QString();
  }
}

QString TXlsxSheet::ImportText(int row, int column) const { return TXlsxReader::ImportText(Value(row, column)); }
