#include "TXlsxReader.h"

#include <algorithm>

#include <freexl.h>
#include <unzip.h>

#include <QDateTime>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QXmlStreamReader>
#include <cmath>
#include <cstring>
#include <memory>

#include "DecimalRound.h"
#include "Errors.h"

namespace {

// No part of a workbook we read is allowed to unpack to more than this.
constexpr quint64 kMaxEntrySize = 512ull * 1024 * 1024;
// A run of blanks longer than this is no cell's text (a cell holds at most
// 32767 characters), and the XML reader would keep it whole as one token:
// the rest of such a run is left out as it is unpacked.
constexpr qint64 kMaxBlankRun = 65536;

[[noreturn]] void notAWorkbook(const QString&) {
  throw TFileError(QStringLiteral("файл повреждён или не является книгой Excel"));
}

// The entry of the package that minizip has open, unpacked a piece at a time
// as the XML reader asks for it: a part costs memory by what the reader keeps
// of it, not by its size. Failed() tells a broken or oversized entry from
// XML that ends early.
class ZipEntryStream : public QIODevice {
public:
  explicit ZipEntryStream(unzFile zip) : m_zip(zip) { open(QIODevice::ReadOnly); }
  ~ZipEntryStream() override {
    if (!m_closed) unzCloseCurrentFile(m_zip);
  }
  bool isSequential() const override { return true; }
  bool Failed() const { return m_failed; }
  // The most bytes one read hands out; the reader's own buffers follow it.
  static constexpr qint64 kPiece = 65536;

protected:
  qint64 readData(char* data, qint64 maxSize) override {
    if (m_closed || m_failed) return m_failed ? -1 : 0;
    if (maxSize <= 0) return 0;  // minizip would take a read of nothing for the end
    maxSize = std::min(maxSize, kPiece);
    for (;;) {
      const int n = unzReadCurrentFile(m_zip, data, unsigned(maxSize));
      if (n < 0) return fail();
      if (n == 0) {  // the end: the entry's checksum is tested on closing
        m_closed = true;
        if (unzCloseCurrentFile(m_zip) != UNZ_OK) return fail();
        return 0;
      }
      m_unpacked += quint64(n);
      if (m_unpacked > kMaxEntrySize) return fail();
      qint64 kept = 0;
      for (int i = 0; i < n; ++i) {
        const char ch = data[i];
        const bool blank = ch == ' ' || ch == '\n' || ch == '\r' || ch == '\t';
        m_blankRun = blank ? m_blankRun + 1 : 0;
        if (m_blankRun <= kMaxBlankRun) data[kept++] = ch;
      }
      if (kept > 0) return kept;
    }
  }
  qint64 writeData(const char*, qint64) override { return -1; }

private:
  qint64 fail() {
    m_failed = true;
    return -1;
  }
  unzFile m_zip;
  quint64 m_unpacked = 0;
  qint64 m_blankRun = 0;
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
  QStringList sharedStrings;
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
      if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("si"))
        book.sharedStrings << collectText(xml);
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
        if (ok && k >= 0 && k < book.sharedStrings.size()) cell.Text = book.sharedStrings[k];
        cell.Value = cell.Text;
      } else if (type == QLatin1String("inlineStr")) {
        cell.Text = inlineText;
        cell.Value = cell.Text;
      } else if (type == QLatin1String("str") || type == QLatin1String("e")) {
        cell.Text = hasInline ? inlineText : raw;
        cell.Value = cell.Text;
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
          if (hasDate && hasTime)
            cell.Text = dt.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
          else if (!hasDate && hasTime)
            cell.Text = dt.time().toString(QStringLiteral("HH:mm:ss"));
          else
            cell.Text = dt.date().toString(QStringLiteral("dd.MM.yyyy"));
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

// The stored numbers of one sheet of an .xls file, by row << 16 | column.
// FreeXL gives a number under a date-only format as its day alone; the
// stored number keeps the time. Read from the compound file's "Workbook"
// stream (in its sectors, or in its small blocks when it is short): NUMBER,
// RK and MULRK records. Anything unexpected gives what was
// read so far (the day FreeXL gave then stays).
class XlsNumbers {
public:
  static QHash<quint32, double> Read(const QString& path, int sheetIndex) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > qint64(kMaxEntrySize)) return {};
    const QByteArray bytes = file.readAll();
    const QByteArray stream = workbookStream(bytes);
    return sheetNumbers(stream, sheetIndex);
  }

private:
  static quint16 u16(const QByteArray& b, qint64 at) {
    if (at < 0 || at + 2 > b.size()) return 0;
    return quint16(quint8(b[at])) | quint16(quint8(b[at + 1])) << 8;
  }
  static quint32 u32(const QByteArray& b, qint64 at) {
    if (at < 0 || at + 4 > b.size()) return 0;
    return quint32(u16(b, at)) | quint32(u16(b, at + 2)) << 16;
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

  static QByteArray workbookStream(const QByteArray& f) {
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
    const auto chain = [&](quint32 start, qint64 limit) {
      QByteArray out;
      for (qint64 guard = 0; start < 0xFFFFFFFAu && guard < sectors && out.size() < limit; ++guard) {
        if (qint64(start) >= sectors || start >= quint32(fat.size())) return QByteArray();
        out += f.mid(sectorAt(start), size);
        start = fat[start];
      }
      return out.left(limit);
    };
    const QByteArray directory = chain(u32(f, 0x30), f.size());
    for (qint64 at = 0; at + 128 <= directory.size(); at += 128) {
      const int nameBytes = std::min<int>(64, u16(directory, at + 0x40));
      const QString name =
          QString::fromUtf16(reinterpret_cast<const char16_t*>(directory.constData() + at), std::max(0, nameBytes / 2 - 1));
      if (directory[at + 0x42] != 2) continue;  // a stream
      if (name != QLatin1String("Workbook") && name != QLatin1String("Book")) continue;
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
        block = u32(miniFatBytes, 4 * qint64(block));
      }
      if (out.size() < length) return {};
      return out.left(length);
    }
    return {};
  }

  static QHash<quint32, double> sheetNumbers(const QByteArray& w, int sheetIndex) {
    QHash<quint32, double> out;
    // The workbook globals name the sheets with their BOF offsets.
    QVector<quint32> offsets;
    qint64 at = 0;
    while (at + 4 <= w.size()) {
      const quint16 type = u16(w, at), length = u16(w, at + 2);
      if (type == 0x0085) offsets << u32(w, at + 4);
      at += 4 + length;
      if (type == 0x000A) break;  // EOF of the globals
    }
    if (sheetIndex < 0 || sheetIndex >= offsets.size()) return out;
    at = offsets[sheetIndex];
    bool first = true;
    while (at + 4 <= w.size()) {
      const quint16 type = u16(w, at), length = u16(w, at + 2);
      const qint64 data = at + 4;
      if (data + length > w.size()) break;
      if (first && type != 0x0809) break;  // the sheet's BOF
      first = false;
      if (type == 0x0203 && length >= 14) {
        double d = 0;
        std::memcpy(&d, w.constData() + data + 6, sizeof d);
        out.insert(quint32(u16(w, data)) << 16 | u16(w, data + 2), d);
      } else if (type == 0x027E && length >= 10) {
        out.insert(quint32(u16(w, data)) << 16 | u16(w, data + 2), rk(u32(w, data + 6)));
      } else if (type == 0x00BD && length >= 6) {
        const quint32 row = u16(w, data);
        const quint16 firstColumn = u16(w, data + 2);
        const int count = (length - 6) / 6;
        for (int i = 0; i < count; ++i)
          out.insert(row << 16 | quint16(firstColumn + i), rk(u32(w, data + 4 + 6 * i + 2)));
      } else if (type == 0x000A) {
        break;
      }
      at = data + length;
    }
    return out;
  }
};

class XlsBook {
public:
  explicit XlsBook(const QString& path) : m_path(path) {
    const int rc = freexl_open(QFile::encodeName(path).constData(), &m_handle);
    if (rc != FREEXL_OK) fail(rc);
    unsigned int info = 0;
    if (freexl_get_info(m_handle, FREEXL_BIFF_PASSWORD, &info) == FREEXL_OK && info == FREEXL_BIFF_OBFUSCATED)
      throw TFileError(QStringLiteral("книга защищена паролем"));
    if (freexl_get_info(m_handle, FREEXL_BIFF_DATEMODE, &info) == FREEXL_OK) m_date1904 = info == FREEXL_BIFF_DATEMODE_1904;
    if (freexl_get_info(m_handle, FREEXL_BIFF_SHEET_COUNT, &info) != FREEXL_OK) fail(FREEXL_BIFF_WORKBOOK_NOT_FOUND);
    m_sheetCount = int(info);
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
    qsizetype cellCount = 0;
    QHash<quint32, double> numbers;
    bool numbersRead = false;
    for (unsigned int r = 0; r < rows; ++r) {
      for (unsigned short c = 0; c < columns; ++c) {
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
            cell.Value = QString::fromUtf8(v.value.text_value);
            break;
          case FREEXL_CELL_DATE: {
            // The stored number keeps a time a date-only format does not show.
            if (!numbersRead) {
              numbers = XlsNumbers::Read(m_path, index);
              numbersRead = true;
            }
            const auto stored = numbers.constFind(quint32(r) << 16 | c);
            const QDate day = QDate::fromString(QString::fromLatin1(v.value.text_value), Qt::ISODate);
            const QDateTime whole = stored != numbers.cend() ? fromSerial(*stored, m_date1904) : QDateTime();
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
            continue;
        }
        if (cell.Value.typeId() == QMetaType::QDateTime && !cell.Value.toDateTime().isValid()) continue;
        cell.Text = dayOnly ? cell.Value.toDateTime().date().toString(QStringLiteral("dd.MM.yyyy"))
                            : TXlsxReader::ImportText(cell.Value);
        if (++cellCount > kMaxXlsxCells) throw tooManyCells(sheet.Name);
        sheet.SetCell(int(r), c, cell);
      }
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
