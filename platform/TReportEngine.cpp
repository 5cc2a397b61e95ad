/*
 * Turns an HTML template and named data sets into a paged document, then paints it or writes it as
 * PDF, ODT, XLSX or images. Prepare builds separate header, body and footer documents, fills their
 * placeholders and lays them out; painting, export and search read the result, so Prepare comes
 * first. Filling repeats table rows and paragraphs once per data row and tags the inserted text
 * with its typed value, which the workbook export reads back. Page numbers stay as marks in the
 * header and footer until a page is drawn or exported.
 */
#include "TReportEngine.h"

#include <QAbstractTextDocumentLayout>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextDocumentWriter>
#include <QTextFrame>
#include <QTextLayout>
#include <QTextTable>
#include <cmath>
#include <functional>
#include <QSet>

#include "DecimalRound.h"
#include "Errors.h"
#include "Seams.h"
#include "TDataSet.h"
#include "TXlsxWriter.h"

#include <unzip.h>
#include <zip.h>

namespace {
// Templates are laid out at 96 dots per inch, whatever the screen.
constexpr double kLayoutDpi = 96.0;
// Qt gives a block the user state -1 until one is set, so a fresh copy counts as not filled. The
// mark keeps the last pass of fill from going over a repeated row's block again with no row bound.
constexpr int kDoneState = 1;  // a block whose placeholders were filled
// Character properties of a filled placeholder's text: its value and format.
constexpr int kValueProperty = QTextFormat::UserProperty + 1;
constexpr int kFormatProperty = QTextFormat::UserProperty + 2;
constexpr int kFieldProperty = QTextFormat::UserProperty + 3;  // the field it names

// There are 25.4 mm in an inch: a width of 210 mm becomes 210 / 25.4 * 96, about 793.7 pixels.
double mmToPx(double mm) { return mm / 25.4 * kLayoutDpi; }

// A one-pixel image that serves only for its resolution: 96 / 0.0254 is 3779.5, rounded to 3780
// dots per metre. Documents given this device measure their fonts against it and not against the
// screen. It is static because the layouts keep the pointer.
QPaintDevice* layoutDevice() {
  static QImage image = [] {
    QImage i(1, 1, QImage::Format_ARGB32);
    const int dpm = qRound(kLayoutDpi / 0.0254);
    i.setDotsPerMeterX(dpm);
    i.setDotsPerMeterY(dpm);
    return i;
  }();
  return &image;
}

// Takes numeric types as they are and parses the rest from their text, dropping blanks and
// no-break spaces and reading a comma as the decimal point: "1 234,50" gives 1234.5. Returns false
// for a null value or a text that is no number; out may have been set to 0 by then, so the result
// has to be tested.
bool toNumber(const QVariant& value, double& out) {
  if (!value.isValid() || value.isNull()) return false;
  const int type = value.typeId();
  if (type == QMetaType::Double || type == QMetaType::Int || type == QMetaType::LongLong ||
      type == QMetaType::UInt || type == QMetaType::ULongLong || type == QMetaType::Float) {
    out = value.toDouble();
    return true;
  }
  QString text = value.toString().trimmed();
  text.remove(QLatin1Char(' ')).remove(QChar(0x00A0)).replace(QLatin1Char(','), QLatin1Char('.'));
  bool ok = false;
  out = text.toDouble(&ok);
  return ok;
}

// Takes the date part of a date-time, a date as it is, and otherwise the first ten characters of
// the text, tried as year-month-day and then as day.month.year. A time after the date is thus
// ignored: "2024-03-05 12:30" gives 5 March 2024. The result is invalid when neither form fits,
// and callers test for that.
QDate toDate(const QVariant& value) {
  if (value.typeId() == QMetaType::QDateTime) return value.toDateTime().date();
  if (value.typeId() == QMetaType::QDate) return value.toDate();
  const QString text = value.toString().trimmed();
  QDate d = QDate::fromString(text.left(10), QStringLiteral("yyyy-MM-dd"));
  if (!d.isValid()) d = QDate::fromString(text.left(10), QStringLiteral("dd.MM.yyyy"));
  return d;
}

// Prepare calls this before setHtml, so that the HTML is read with the default font in place and
// with the images already registered under the names it refers to.
void setDocumentDefaults(QTextDocument& doc, const TDocTemplate& tmpl) {
  doc.documentLayout()->setPaintDevice(layoutDevice());
  doc.setDefaultFont(QFont(QStringLiteral("DejaVu Sans"), 10));
  // The page margins come from the template and are applied by layout and paintPage; a margin of
  // the document's own would be added to them.
  doc.setDocumentMargin(0);
  // Only embedded images are shown: a template reads no file and no address.
  doc.setResourceProvider([](const QUrl&) { return QVariant(); });
  for (auto it = tmpl.Images.cbegin(); it != tmpl.Images.cend(); ++it)
    doc.addResource(QTextDocument::ImageResource, QUrl(it.key()), QImage::fromData(it.value()));
}

// The text of a cell with its paragraphs parted by line feeds; selectedText puts U+2029 there. For
// a merged cell, cellAt gives the same cell at every position it covers, so its text comes back
// for each of them.
QString cellText(QTextTable* table, int row, int column) {
  const QTextTableCell cell = table->cellAt(row, column);
  QTextCursor c = cell.firstCursorPosition();
  c.setPosition(cell.lastCursorPosition().position(), QTextCursor::KeepAnchor);
  return c.selectedText().replace(QChar(0x2029), QLatin1Char('\n'));
}

QTextDocumentFragment cellFragment(const QTextTableCell& cell) {
  QTextCursor c = cell.firstCursorPosition();
  c.setPosition(cell.lastCursorPosition().position(), QTextCursor::KeepAnchor);
  return c.selection();
}

// The first column whose name matches without regard to case, or -1.
int columnIndex(const QStringList& columns, const QString& name) {
  for (int i = 0; i < columns.size(); ++i)
    if (columns[i].compare(name, Qt::CaseInsensitive) == 0) return i;
  return -1;
}

// Always throws, and callers rely on that instead of returning after it. Whatever they hold open
// or have left on disk must be released before the call.
void fileError(const QString& path) {
  throw TFileError(QStringLiteral("Не удалось записать файл ") + QDir::toNativeSeparators(path));
}
}  // namespace

// ---- Data sets ---------------------------------------------------------------

namespace {
// HTML folds a run of blanks into one; names are compared so, trailing blanks kept.
QString foldBlanks(QString text) {
  while (text.contains(QLatin1String("  "))) text.replace(QLatin1String("  "), QLatin1String(" "));
  return text;
}
}  // namespace

// The name is tried as written first and with its runs of blanks folded only after that, so two
// aliases that differ just in blanks are still told apart when the template kept them.
int TReportDataset::ColumnOf(const QString& name) const {
  const int exact = columnOfExact(name);
  return exact >= 0 ? exact : columnOfExact(name, true);
}

// An alias line reads "field=shown name", with a "-" in front for a hidden one, and the part after
// "=" is what a template uses. With "inn=ИНН" the name "ИНН" finds the column inn, while "inn"
// gives -1, because an aliased column no longer answers to its own name. Aliases are compared with
// case, column names without. A matching alias whose field is not among Columns gives -1 too.
int TReportDataset::columnOfExact(const QString& name, bool folded) const {
  QSet<QString> aliased;
  for (const QString& line : Aliases) {
    const int eq = line.indexOf(QLatin1Char('='));
    if (eq < 0) continue;
    QString field = line.left(eq);
    if (field.startsWith(QLatin1Char('-'))) field.remove(0, 1);
    if ((folded ? foldBlanks(line.mid(eq + 1)) == foldBlanks(name) : line.mid(eq + 1) == name))
      return columnIndex(Columns, field);
    aliased.insert(field.toLower());
  }
  const int column = columnIndex(Columns, name);
  if (column >= 0 && !aliased.contains(name.toLower())) return column;
  return -1;
}

// Lists the aliases in their own order and then the columns that have none. A line starting with
// "-" hides both its alias and its column from this list, though ColumnOf still resolves the
// alias. An alias is listed even when Columns holds no such field.
QStringList TReportDataset::VisibleNames() const {
  QStringList names;
  QSet<QString> aliased;
  for (const QString& line : Aliases) {
    const int eq = line.indexOf(QLatin1Char('='));
    if (eq < 0) continue;
    const QString field = line.left(eq);
    aliased.insert(field.startsWith(QLatin1Char('-')) ? field.mid(1).toLower() : field.toLower());
    if (!field.startsWith(QLatin1Char('-'))) names << line.mid(eq + 1);
  }
  for (const QString& column : Columns)
    if (!aliased.contains(column.toLower())) names << column;
  return names;
}

// Copies the names and values out of the data set, so later moves or edits there do not reach the
// report. A data set that is not active gives no columns, and placeholders naming it then count as
// unknown.
TReportDataset TReportDataset::FromDataSet(const QString& name, const TDataSet& rows, const QStringList& aliases,
                                           bool single) {
  TReportDataset set;
  set.Name = name;
  set.Aliases = aliases;
  set.Single = single;
  if (!rows.Active()) return set;
  for (int c = 0; c < rows.FieldCount(); ++c) set.Columns << rows.Field(c).Name;
  set.Rows.reserve(rows.RecordCount());
  for (int r = 0; r < rows.RecordCount(); ++r) {
    QVariantList row;
    row.reserve(rows.FieldCount());
    for (int c = 0; c < rows.FieldCount(); ++c) row << rows.ValueAt(r, c);
    set.Rows << row;
  }
  return set;
}

// ---- Placeholders ------------------------------------------------------------

QVector<TPlaceholder> TPlaceholder::FindAll(const QString& text) {
  // Scans for [Set."Field"], with an optional :format before the closing bracket, and for the
  // built-ins [#page], [#pages] and [#date]. A failed candidate moves i on by one character only,
  // so a good placeholder that starts inside a broken one is still found. Matches come in text
  // order and do not overlap, which lets substitute replace them from the last one back.
  QVector<TPlaceholder> found;
  const int n = int(text.size());
  int i = 0;
  while (i < n) {
    if (text[i] != QLatin1Char('[')) { ++i; continue; }
    const int start = i;
    if (i + 1 < n && text[i + 1] == QLatin1Char('#')) {
      int j = i + 2;
      while (j < n && text[j].isLetter()) ++j;
      const QString name = text.mid(i + 2, j - i - 2);
      if (j < n && text[j] == QLatin1Char(']') &&
          (name == QLatin1String("page") || name == QLatin1String("pages") || name == QLatin1String("date"))) {
        // Set stays empty for a built-in, and valueOf and repeatSet recognise it by that. The
        // checks further down refuse an empty set name, so the two kinds cannot be mixed up.
        TPlaceholder p;
        p.Start = start;
        p.Length = j + 1 - start;
        p.Field = name;
        found << p;
        i = j + 1;
        continue;
      }
      ++i;
      continue;
    }
    // Set name up to ."; it holds no bracket, quote or line break.
    int j = i + 1;
    while (j < n && text[j] != QLatin1Char('"') && text[j] != QLatin1Char('[') && text[j] != QLatin1Char(']') &&
           text[j] != QChar(0x2029) && text[j] != QLatin1Char('\n'))
      ++j;
    // The quote has to follow a dot, with at least one character before that dot: [A."F"] passes
    // and [."F"] does not. The name runs up to the last dot before the quote, so it may hold dots
    // itself.
    if (j >= n || text[j] != QLatin1Char('"') || j - 1 <= i + 1 - 1 || text[j - 1] != QLatin1Char('.') ||
        j - 1 == i + 1) {
      ++i;
      continue;
    }
    const QString set = text.mid(i + 1, j - 1 - (i + 1));
    // Quoted field name, "" stands for a quote.
    QString field;
    int k = j + 1;
    bool closed = false;
    while (k < n) {
      if (text[k] == QLatin1Char('"')) {
        // A doubled quote is one quote of the name and does not close it: "a""b" reads as a"b.
        if (k + 1 < n && text[k + 1] == QLatin1Char('"')) { field += QLatin1Char('"'); k += 2; continue; }
        closed = true;
        ++k;
        break;
      }
      if (text[k] == QChar(0x2029) || text[k] == QLatin1Char('\n')) break;
      field += text[k++];
    }
    // A name cut off by the end of the text or of the paragraph is no placeholder and stays in the
    // document as written.
    if (!closed) { ++i; continue; }
    QString format;
    if (k < n && text[k] == QLatin1Char(':')) {
      // The format runs up to the next bracket or paragraph mark. If that is anything but "]", the
      // check below drops the whole candidate.
      int m = k + 1;
      while (m < n && text[m] != QLatin1Char(']') && text[m] != QLatin1Char('[') && text[m] != QChar(0x2029)) ++m;
      format = text.mid(k + 1, m - k - 1).trimmed();
      k = m;
    }
    if (k >= n || text[k] != QLatin1Char(']')) { ++i; continue; }
    TPlaceholder p;
    p.Start = start;
    // The length takes in both brackets, since substitute selects and replaces exactly this range:
    // [A."F"] at 0 gives 7.
    p.Length = k + 1 - start;
    p.Set = set;
    p.Field = field;
    p.Format = format;
    found << p;
    i = k + 1;
  }
  return found;
}

// Writes the form FindAll reads, doubling quotes in the field name, so that a"b becomes
// [S."a""b"]. Set and format are written as given: for the result to be read back, they must hold
// no brackets, and the set no quote or line break either.
QString TPlaceholder::Make(const QString& set, const QString& field, const QString& format) {
  QString quoted = field;
  quoted.replace(QLatin1String("\""), QLatin1String("\"\""));
  return QLatin1Char('[') + set + QStringLiteral(".\"") + quoted + QLatin1Char('"') +
         (format.isEmpty() ? QString() : QLatin1Char(':') + format) + QLatin1Char(']');
}

// A null value prints as an empty text, which makes an optional part around it drop out. Where a
// known format does not fit the value, such as "money" on words or "num:" with a count outside 0
// to 10, the value's own text is printed instead of failing. An empty or unknown format falls
// through to the rules by type.
QString TReportEngine::FormatValue(const QVariant& value, const QString& format) {
  if (!value.isValid() || value.isNull()) return {};
  double number = 0;
  if (format == QLatin1String("money")) {
    if (!toNumber(value, number)) return value.toString();
    return DecimalRound::MoneyText(number, QLatin1Char(' '));
  }
  if (format.startsWith(QLatin1String("num:"))) {
    bool ok = false;
    // The digits after "num:" are the decimals, so "num:3" asks for three.
    const int decimals = format.mid(4).toInt(&ok);
    if (!ok || decimals < 0 || decimals > 10 || !toNumber(value, number)) return value.toString();
    return DecimalRound::Fixed(number, decimals);
  }
  if (format == QLatin1String("int")) {
    if (!toNumber(value, number)) return value.toString();
    return QString::number(qRound64(number));
  }
  if (format == QLatin1String("date")) {
    const QDate d = toDate(value);
    return d.isValid() ? d.toString(QStringLiteral("dd.MM.yyyy")) : value.toString();
  }
  switch (value.typeId()) {
    case QMetaType::QDateTime: {
      const QDateTime dt = value.toDateTime();
      // A time of exactly midnight is taken as a bare date and left out.
      return dt.time() == QTime(0, 0) ? dt.toString(QStringLiteral("dd.MM.yyyy"))
                                      : dt.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"));
    }
    case QMetaType::QDate: return value.toDate().toString(QStringLiteral("dd.MM.yyyy"));
    case QMetaType::Bool: return value.toBool() ? QStringLiteral("Да") : QStringLiteral("Нет");
    // Fifteen significant digits hide binary rounding: the sum of 0.1 and 0.2 prints as 0.3. From
    // 1e15 on, this form switches to an exponent.
    case QMetaType::Double: return QString::number(value.toDouble(), 'g', 15);
    default: return value.toString();
  }
}

// ---- Engine ------------------------------------------------------------------

TReportEngine::TReportEngine() = default;
TReportEngine::~TReportEngine() = default;

void TReportEngine::ClearDatasets() { m_sets.clear(); }

// Replaces a set of the same name in place and appends otherwise, so names stay unique and Dataset
// has one match at the most. The set is stored as a copy.
void TReportEngine::AddDataset(const TReportDataset& set) {
  for (auto& s : m_sets)
    if (s.Name == set.Name) { s = set; return; }
  m_sets << set;
}

// Names are compared with case. The pointer leads into m_sets, so it must not be kept across
// AddDataset or ClearDatasets; nullptr when there is no such set.
const TReportDataset* TReportEngine::Dataset(const QString& name) const {
  for (const auto& s : m_sets)
    if (s.Name == name) return &s;
  return nullptr;
}

namespace {
// The data set and the row that a repeated table row or paragraph is being filled from. Without a
// set, as in the last pass of fill, placeholders read row 0 of the set they name.
struct Binding {
  const TReportDataset* set = nullptr;
  int row = 0;
};
}  // namespace

// Runs the full preparation on a blank template, so that painting and exports have documents to
// work on.
void TReportEngine::PrepareEmpty() {
  Prepare(TDocTemplate::Blank());
}

// Starts afresh each time, dropping the documents and the unknown names of the last run. The order
// counts: the defaults go in before the HTML, m_date is set before filling prints it, and layout
// comes last because repeated rows change the heights.
void TReportEngine::Prepare(const TDocTemplate& tmpl) {
  m_unknown.clear();
  m_page = tmpl.Page;
  m_date = Seams::Today().toString(QStringLiteral("dd.MM.yyyy"));
  m_header = std::make_unique<QTextDocument>();
  m_body = std::make_unique<QTextDocument>();
  m_footer = std::make_unique<QTextDocument>();
  setDocumentDefaults(*m_header, tmpl);
  setDocumentDefaults(*m_body, tmpl);
  setDocumentDefaults(*m_footer, tmpl);
  // A blank header is left as an empty document, which layout gives no height and the exports pass
  // over.
  if (!tmpl.HeaderHtml.trimmed().isEmpty()) m_header->setHtml(tmpl.HeaderHtml);
  m_body->setHtml(tmpl.BodyHtml);
  if (!tmpl.FooterHtml.trimmed().isEmpty()) m_footer->setHtml(tmpl.FooterHtml);
  // Just the body may repeat rows. In the header and the footer a placeholder reads the first row
  // of its set, and page marks are kept for pageDecoration.
  fill(*m_header, false);
  fill(*m_body, true);
  fill(*m_footer, false);
  layout();
}

// Fills the placeholders of a document. With allowRepeat, a table row or a
// paragraph that names a repeating data set is repeated once per its row.
void TReportEngine::fill(QTextDocument& doc, bool allowRepeat) {
  // One edit block for the whole fill: the document is laid out once at its
  // end, not after every inserted row.
  struct TEditBlock {
    // Closing the edit block in the destructor ends it also when filling throws.
    QTextCursor cursor;
    explicit TEditBlock(QTextDocument* d) : cursor(d) { cursor.beginEditBlock(); }
    ~TEditBlock() { cursor.endEditBlock(); }
  } editBlock(&doc);
  // The value of a placeholder: the data set's own value (invalid for a
  // built-in), the text is what it prints.
  const auto valueOf = [this](const TPlaceholder& p, const Binding& b, bool body, QVariant& raw) -> QString {
    if (p.Set.isEmpty()) {
      if (p.Field == QLatin1String("date")) {
        raw = Seams::Today();
        return m_date;
      }
      // The number of pages is not known until layout has run. The header and the footer therefore
      // get their page mark back unchanged, to be replaced page by page later; in the body such a
      // mark prints nothing.
      return body ? QString() : QStringLiteral("[#") + p.Field + QLatin1Char(']');
    }
    const TReportDataset* set = Dataset(p.Set);
    const int column = set ? set->ColumnOf(p.Field) : -1;
    // An unknown set or column prints as nothing and is noted once in m_unknown, however many rows
    // repeat it.
    if (column < 0) {
      const QString name = p.Set + QLatin1Char('.') + p.Field;
      if (!m_unknown.contains(name)) m_unknown << name;
      return {};
    }
    // Within a repeated row, placeholders of the bound set read that row and those of other sets
    // read their first one. A set without rows prints nothing here but is not counted as unknown.
    const int row = (b.set == set) ? b.row : 0;
    if (row >= set->Rows.size()) return {};
    // value() gives an invalid variant past the end of a short row, which then prints as empty.
    raw = set->Rows[row].value(column);
    return FormatValue(raw, p.Format);
  };
  // An optional part "[?…?]" of a paragraph (a separator and its field,
  // ", ИНН [Документ.\"Польз. ИНН\"]") is printed without its marks when every
  // placeholder in it gives a text, and left out when one gives none.
  const auto optionalParts = [&](QTextBlock block, const Binding& b) {
    const QString text = block.text();
    QVector<QPair<int, int>> parts;  // the opening mark, the closing mark
    // The first closing mark after an opening one ends the part, so parts do not nest. An opening
    // mark without a closing one ends the search and is printed as it stands.
    for (qsizetype open = text.indexOf(QLatin1String("[?")); open >= 0;) {
      const qsizetype close = text.indexOf(QLatin1String("?]"), open + 2);
      if (close < 0) break;
      parts << qMakePair(int(open), int(close));
      open = text.indexOf(QLatin1String("[?"), close + 2);
    }
    // Worked from the last part back, because each removal shifts the text behind it while the
    // stored offsets of earlier parts stay right.
    for (int k = int(parts.size()) - 1; k >= 0; --k) {
      const auto [open, close] = parts[k];
      // Stays true for a part that holds no placeholder: such a part keeps its text and loses its
      // marks.
      bool filled = true;
      for (const TPlaceholder& p : TPlaceholder::FindAll(text.mid(open + 2, close - open - 2))) {
        QVariant raw;
        if (valueOf(p, b, allowRepeat, raw).isEmpty()) filled = false;
      }
      QTextCursor c(block);
      const auto remove = [&](int from, int to) {
        c.setPosition(block.position() + from);
        c.setPosition(block.position() + to, QTextCursor::KeepAnchor);
        c.removeSelectedText();
      };
      if (!filled) {
        remove(open, close + 2);
      } else {
        // The closing mark goes first; removing the opening one before it would shift the closing
        // mark by two characters.
        remove(close, close + 2);
        remove(open, open + 2);
      }
    }
  };
  // Settles the optional parts of one block, replaces its placeholders with values read through b,
  // and marks the block as filled. The replacing runs from the last placeholder back, so that the
  // offsets FindAll gave for the earlier ones still hold.
  const auto substitute = [&](QTextBlock block, const Binding& b) {
    optionalParts(block, b);
    // The text has to be read anew here, since removing optional parts has moved what follows
    // them.
    const QString text = block.text();
    const auto found = TPlaceholder::FindAll(text);
    for (int i = int(found.size()) - 1; i >= 0; --i) {
      const TPlaceholder& p = found[i];
      QTextCursor c(block);
      // charFormat describes the character before the cursor, so one past the start gives the
      // format of the opening bracket. The value takes that format, whatever formatting the rest
      // of the placeholder has.
      c.setPosition(block.position() + p.Start + 1);
      QTextCharFormat format = c.charFormat();
      c.setPosition(block.position() + p.Start);
      c.setPosition(block.position() + p.Start + p.Length, QTextCursor::KeepAnchor);
      QVariant raw;
      const QString value = valueOf(p, b, allowRepeat, raw);
      // The typed value travels with its text, for the exports that keep types.
      if (raw.isValid() && !raw.isNull() && !value.isEmpty()) {
        // An empty text inserts no character that could carry these properties, hence the test for
        // it above. The value goes in unrounded, as the data set holds it.
        format.setProperty(kValueProperty, raw);
        format.setProperty(kFormatProperty, p.Format);
        format.setProperty(kFieldProperty, p.Field);
      }
      // The insert replaces the selected placeholder. A line feed in the value starts a new
      // paragraph, which is why a fill can add blocks to the document.
      c.insertText(value, format);
    }
    block.setUserState(kDoneState);
  };
  // Decides whether a text repeats, and over which set: the first placeholder that names a known
  // column of a set not marked Single wins. If the same text also names a second repeating set,
  // that one prints its first row in every copy.
  const auto repeatSet = [this](const QString& text) -> const TReportDataset* {
    for (const auto& p : TPlaceholder::FindAll(text)) {
      if (p.Set.isEmpty()) continue;
      const TReportDataset* set = Dataset(p.Set);
      if (set && !set->Single && set->ColumnOf(p.Field) >= 0) return set;
    }
    return nullptr;
  };
  // The blocks are taken first: filling moves the positions after them.
  const auto fillRange = [&](int from, int to, const Binding& b) {
    QVector<QTextBlock> blocks;
    for (QTextBlock block = doc.findBlock(from); block.isValid() && block.position() <= to; block = block.next())
      blocks << block;
    for (const QTextBlock& block : blocks) substitute(block, b);
  };

  if (allowRepeat) {
    // Tables: rows from the last one, so that inserted rows are not met again.
    QList<QTextTable*> tables;
    // Walks the frames to any depth, so tables within cells are collected too, each after the
    // table that holds it.
    std::function<void(QTextFrame*)> collect = [&](QTextFrame* frame) {
      for (QTextFrame* child : frame->childFrames()) {
        if (auto* t = qobject_cast<QTextTable*>(child)) tables << t;
        collect(child);
      }
    };
    collect(doc.rootFrame());
    for (QTextTable* table : tables) {
      for (int r = table->rows() - 1; r >= 0; --r) {
        QString text;
        // The cells of the row are joined, so that a placeholder in any one of them repeats the
        // whole row. The line feed keeps a set or field name from running on into the next cell.
        for (int c = 0; c < table->columns(); ++c) text += cellText(table, r, c) + QLatin1Char('\n');
        const TReportDataset* set = repeatSet(text);
        if (!set) continue;
        const int n = int(set->Rows.size());
        if (n == 0) {
          // This is the table's last remaining row. The selection reaches one position beyond the
          // table's contents on either side, which takes in the marks of its frame, so the table
          // goes as a whole. It must not be touched after that, hence the break.
          if (table->rows() == 1) {
            QTextCursor c = table->firstCursorPosition();
            c.setPosition(table->firstPosition() - 1);
            c.setPosition(table->lastPosition() + 1, QTextCursor::KeepAnchor);
            c.removeSelectedText();
            break;
          }
          table->removeRows(r, 1);
          continue;
        }
        const int columns = table->columns();
        // A repeated row takes its template row's cell formats: the cell's
        // own (padding, background) and its first paragraph's (alignment),
        // which a pasted fragment does not carry.
        QVector<QTextDocumentFragment> fragments;
        QVector<QTextCharFormat> cellFormats;
        QVector<QTextBlockFormat> blockFormats;
        QVector<QTextCharFormat> blockCharFormats;
        // Taken before any row is inserted or filled: the copies need the placeholders, not the
        // values of the first data row.
        for (int c = 0; c < columns; ++c) {
          const QTextTableCell cell = table->cellAt(r, c);
          fragments << cellFragment(cell);
          cellFormats << cell.format();
          const QTextBlock first = doc.findBlock(cell.firstPosition());
          blockFormats << first.blockFormat();
          blockCharFormats << first.charFormat();
        }
        if (n > 1) {
          // The template row itself serves the first data row. With three data rows and the
          // template at row 4, two rows are inserted at 5 and 6.
          table->insertRows(r + 1, n - 1);
          for (int k = 1; k < n; ++k)
            for (int c = 0; c < columns; ++c) {
              QTextTableCell cell = table->cellAt(r + k, c);
              if (cell.column() != c) continue;  // a spanned cell
              cell.setFormat(cellFormats[c]);
              QTextCursor cursor = cell.firstCursorPosition();
              cursor.setBlockFormat(blockFormats[c]);
              cursor.setBlockCharFormat(blockCharFormats[c]);
              cursor.insertFragment(fragments[c]);
              // The pasted fragment can bring a paragraph format of its own, so the template's is
              // set once more. The cell is looked up again because the other cursor now stands at
              // the end of the pasted text.
              QTextCursor first = table->cellAt(r + k, c).firstCursorPosition();
              first.setBlockFormat(blockFormats[c]);
            }
        }
        for (int k = 0; k < n; ++k)
          for (int c = 0; c < columns; ++c) {
            const QTextTableCell cell = table->cellAt(r + k, c);
            // Where a cell spans several columns, cellAt returns it for each of them; this test
            // lets it be filled once, at its first column.
            if (cell.column() != c) continue;
            fillRange(cell.firstPosition(), cell.lastPosition(), Binding{set, k});
          }
      }
    }
    // Paragraphs outside tables.
    QTextBlock block = doc.begin();
    while (block.isValid()) {
      // Text in tables is left to the loop above for rows that repeat and to the last pass of this
      // method for the others.
      if (block.userState() == kDoneState || QTextCursor(block).currentTable()) { block = block.next(); continue; }
      const TReportDataset* set = repeatSet(block.text());
      if (!set) { block = block.next(); continue; }
      const int n = int(set->Rows.size());
      if (n == 0) {
        const QTextBlock next = block.next();
        QTextCursor c(block);
        if (block.previous().isValid()) {
          // The paragraph separator counts as one position. Selecting from the one before this
          // block up to the end of its text removes the paragraph with a single separator, so no
          // blank line is left in its place.
          c.setPosition(block.position() - 1);
          c.setPosition(block.position() + block.length() - 1, QTextCursor::KeepAnchor);
        } else if (next.isValid()) {
          // The first paragraph has no separator before it, so the one behind it goes and the next
          // paragraph moves up.
          c.setPosition(block.position());
          c.setPosition(next.position(), QTextCursor::KeepAnchor);
        } else {
          // A document keeps at least one block, so for its only paragraph just the text can go.
          c.select(QTextCursor::BlockUnderCursor);
        }
        c.removeSelectedText();
        block = block.previous().isValid() ? doc.findBlock(c.position()).next() : doc.findBlock(c.position());
        if (!next.isValid()) break;
        continue;
      }
      QTextCursor c(block);
      // The block's length includes its separator; leaving that out copies the text alone, and
      // insertBlock adds the separators for the copies.
      c.setPosition(block.position() + block.length() - 1, QTextCursor::KeepAnchor);
      const QTextDocumentFragment fragment = c.selection();
      const QTextBlockFormat blockFormat = block.blockFormat();
      const QTextCharFormat charFormat = block.charFormat();
      QTextCursor end(block);
      end.movePosition(QTextCursor::EndOfBlock);
      // All copies are made before any is filled, so each still has its placeholders. For three
      // rows this adds two paragraphs behind the original, with end moving along after each one.
      for (int k = 1; k < n; ++k) {
        end.insertBlock(blockFormat, charFormat);
        end.insertFragment(fragment);
      }
      QTextBlock copy = block;
      for (int k = 0; k < n && copy.isValid(); ++k) {
        // Taken before filling, since a value with line feeds adds paragraphs right behind this
        // one. Going on from the saved block passes over them and reaches the next copy.
        const QTextBlock following = copy.next();
        substitute(copy, Binding{set, k});
        copy = following;
      }
      block = copy;
    }
  }
  // Fills what no repeat has touched: plain paragraphs, cells of rows that do not repeat, and the
  // whole of a header or footer. With an empty binding, each placeholder reads row 0 of its set.
  for (QTextBlock block = doc.begin(); block.isValid(); block = block.next())
    if (block.userState() != kDoneState) substitute(block, Binding{});
}

// Measures the header and the footer at the content width and leaves the rest of the page to the
// body, all in pixels of the 96 dpi layout. The lower limits of 20 and 40 pixels keep the sizes
// positive when the margins take up the whole sheet.
void TReportEngine::layout() {
  const QSizeF sheet = m_page.SheetMm();
  m_contentWidth = std::max(20.0, mmToPx(sheet.width() - m_page.LeftMm - m_page.RightMm));
  const double contentHeight = std::max(40.0, mmToPx(sheet.height() - m_page.TopMm - m_page.BottomMm));
  const auto height = [&](QTextDocument& doc) {
    doc.setTextWidth(m_contentWidth);
    return doc.isEmpty() ? 0.0 : doc.documentLayout()->documentSize().height();
  };
  m_headerHeight = height(*m_header);
  m_footerHeight = height(*m_footer);
  // The body keeps at least a third of the page.
  const double room = contentHeight - m_headerHeight - m_footerHeight;
  if (room < contentHeight / 3) {
    // With 900 pixels of content, a header of 500 and a footer of 300, only 100 are left, less
    // than 300. The scale is 600 / 800 = 0.75, which gives 375, 225 and 300 for the body. The text
    // is not made smaller: paintPage cuts it off at the reduced height.
    const double scale = (contentHeight * 2 / 3) / std::max(1.0, m_headerHeight + m_footerHeight);
    m_headerHeight *= scale;
    m_footerHeight *= scale;
  }
  m_bodyHeight = contentHeight - m_headerHeight - m_footerHeight;
  // Splits the body into pages of this height within one tall document, so page n starts at n *
  // m_bodyHeight. paintPage and FindPage both count on that.
  m_body->setPageSize(QSizeF(m_contentWidth, m_bodyHeight));
}

// Gives 0 before the first Prepare, and at least 1 afterwards, even for an empty body.
int TReportEngine::PageCount() const {
  return m_body ? std::max(1, m_body->pageCount()) : 0;
}

QSizeF TReportEngine::PageSizeMm() const { return m_page.SheetMm(); }

// Makes the header or footer of one page, counted from 0, with its page marks replaced. It works
// on a clone because the source has to keep its marks for the other pages. The device, margin and
// width are set on the clone as they were when layout measured the source, so that its lines break
// alike.
std::unique_ptr<QTextDocument> TReportEngine::pageDecoration(const QTextDocument* source, int page) const {
  std::unique_ptr<QTextDocument> doc(source->clone());
  doc->documentLayout()->setPaintDevice(layoutDevice());
  doc->setDocumentMargin(0);
  doc->setTextWidth(m_contentWidth);
  // The closing bracket belongs to the search text, so "[#page]" does not match within "[#pages]".
  // Page 0 prints as 1.
  const QString numbers[2][2] = {{QStringLiteral("[#page]"), QString::number(page + 1)},
                                 {QStringLiteral("[#pages]"), QString::number(PageCount())}};
  for (const auto& pair : numbers) {
    QTextCursor c = doc->find(pair[0]);
    while (!c.isNull()) {
      c.insertText(pair[1]);
      // The search goes on from the cursor, which stands behind the number just inserted.
      c = doc->find(pair[0], c);
    }
  }
  return doc;
}

// Draws one page in layout pixels, with scale turning them into those of the device: 300 dpi gives
// 300 / 96 = 3.125. The body is a single tall strip, moved up by the pages before this one and
// clipped to one page. With a body height of 800, page 2 shows the part from 1600 to 2400.
void TReportEngine::paintPage(QPainter& painter, int page, double scale) const {
  painter.save();
  painter.scale(scale, scale);
  painter.translate(mmToPx(m_page.LeftMm), mmToPx(m_page.TopMm));
  if (m_headerHeight > 0) {
    auto header = pageDecoration(m_header.get(), page);
    header->drawContents(&painter, QRectF(0, 0, m_contentWidth, m_headerHeight));
  }
  painter.save();
  painter.translate(0, m_headerHeight);
  // Set before the strip is moved, so the clip stays on the page area while the body shifts
  // beneath it.
  painter.setClipRect(QRectF(0, 0, m_contentWidth, m_bodyHeight));
  painter.translate(0, -page * m_bodyHeight);
  QAbstractTextDocumentLayout::PaintContext context;
  // This clip is in the document's own coordinates, so it has to carry the offset of the page.
  context.clip = QRectF(0, page * m_bodyHeight, m_contentWidth, m_bodyHeight);
  // Text without a colour of its own is drawn in the palette's, which might otherwise follow the
  // colours of the desktop.
  context.palette.setColor(QPalette::Text, Qt::black);
  m_body->documentLayout()->draw(&painter, context);
  painter.restore();
  if (m_footerHeight > 0) {
    auto footer = pageDecoration(m_footer.get(), page);
    painter.translate(0, m_headerHeight + m_bodyHeight);
    footer->drawContents(&painter, QRectF(0, 0, m_contentWidth, m_footerHeight));
  }
  painter.restore();
}

// Draws the pages from "from" to "to", both counted from 0 and included; a negative or too large
// "to" means the last page. The painter must already be active on the device. One scale, taken
// from the horizontal resolution, serves both directions.
void TReportEngine::Render(QPagedPaintDevice* device, QPainter* painter, int from, int to) const {
  const int pages = PageCount();
  if (pages == 0) return;
  if (to < 0 || to >= pages) to = pages - 1;
  const double scale = device->logicalDpiX() / kLayoutDpi;
  for (int page = std::max(0, from); page <= to; ++page) {
    // The device starts out with a page open, so a new one is asked for only before the second
    // page and those after it.
    if (page > std::max(0, from)) device->newPage();
    paintPage(*painter, page, scale);
  }
}

// Renders one page at the given resolution; an A4 sheet, 210 mm wide, is 794 pixels across at 96
// dpi. A page number out of range gives a blank white sheet of the same size, not a null image.
QImage TReportEngine::PageImage(int page, double dpi) const {
  const QSizeF sheet = m_page.SheetMm();
  QImage image(qRound(sheet.width() / 25.4 * dpi), qRound(sheet.height() / 25.4 * dpi), QImage::Format_RGB32);
  image.setDotsPerMeterX(qRound(dpi / 0.0254));
  image.setDotsPerMeterY(qRound(dpi / 0.0254));
  image.fill(Qt::white);
  if (page < 0 || page >= PageCount()) return image;
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::TextAntialiasing);
  paintPage(painter, page, dpi / kLayoutDpi);
  return image;
}

void TReportEngine::ExportPdf(const QString& path) const {
  QPdfWriter writer(path);
  writer.setCreator(QStringLiteral("Орванта"));
  writer.setResolution(300);
  writer.setPageSize(QPageSize(m_page.SheetMm(), QPageSize::Millimeter));
  // paintPage already shifts by the template's margins; margins of the writer would come on top of
  // them.
  writer.setPageMargins(QMarginsF(0, 0, 0, 0));
  QPainter painter;
  if (!painter.begin(&writer)) fileError(path);
  Render(&writer, &painter);
  // Some write errors come to light only when the painter finishes, so its result is tested as
  // well, and then that there is a file at all.
  if (!painter.end()) fileError(path);
  if (!QFileInfo(path).isFile()) fileError(path);
}

namespace {
// One file of a zip package.
struct TZipEntry {
  QString Name;
  QByteArray Data;
};

// Reads the whole package into memory, in the order its files are stored, which keeps "mimetype"
// first for writeZip. The archive is closed before each fileError, because that call throws.
QVector<TZipEntry> readZip(const QString& path) {
  QVector<TZipEntry> entries;
  unzFile zip = unzOpen64(QFile::encodeName(path).constData());
  if (!zip) fileError(path);
  for (int rc = unzGoToFirstFile(zip); rc == UNZ_OK; rc = unzGoToNextFile(zip)) {
    char name[512];
    unz_file_info64 info;
    if (unzGetCurrentFileInfo64(zip, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK ||
        unzOpenCurrentFile(zip) != UNZ_OK) {
      unzClose(zip);
      fileError(path);
    }
    TZipEntry e;
    e.Name = QString::fromUtf8(name);
    char buffer[65536];
    int n = 0;
    while ((n = unzReadCurrentFile(zip, buffer, sizeof buffer)) > 0) e.Data.append(buffer, n);
    unzCloseCurrentFile(zip);
    // Zero ends the file normally, while a negative count is a read error, and what was read so
    // far must not pass for the whole.
    if (n < 0) {
      unzClose(zip);
      fileError(path);
    }
    entries << e;
  }
  unzClose(zip);
  return entries;
}

// Writes a package: "mimetype" first and stored, as ODF asks, the rest deflated.
void writeZip(const QString& path, const QVector<TZipEntry>& entries) {
  zipFile zip = zipOpen64(QFile::encodeName(path).constData(), APPEND_STATUS_CREATE);
  if (!zip) fileError(path);
  // Once a step fails, ok stays false and the steps after it are skipped, but the archive still
  // gets closed below.
  bool ok = true;
  for (const TZipEntry& e : entries) {
    zip_fileinfo info{};
    const bool stored = e.Name == QLatin1String("mimetype");
    ok = ok && zipOpenNewFileInZip(zip, e.Name.toUtf8().constData(), &info, nullptr, 0, nullptr, 0, nullptr,
                                   stored ? 0 : Z_DEFLATED, stored ? 0 : Z_DEFAULT_COMPRESSION) == ZIP_OK;
    ok = ok && zipWriteInFileInZip(zip, e.Data.constData(), unsigned(e.Data.size())) == ZIP_OK;
    ok = ok && zipCloseFileInZip(zip) == ZIP_OK;
  }
  // zipClose stands first in the condition so that it runs whether or not an entry failed.
  if (zipClose(zip, nullptr) != ZIP_OK || !ok) fileError(path);
}

// Every table of a document gets the widths its columns are laid out with,
// as lengths (points): a writer of open documents keeps those, where it
// drops shares of the width and columns sized by their content.
void fixColumnWidths(QTextDocument& doc) {
  // Finds where each column starts from the leftmost text of the cells that begin in it; the width
  // is the distance to the next column's start or, for the last, to the table's right edge. Starts
  // at 0 and 96 with an edge at 288 give 96 and 192 pixels, which are 72 and 144 points. The
  // document must already have its final text width, since the positions are read from its layout.
  QAbstractTextDocumentLayout* layout = doc.documentLayout();
  std::function<void(QTextFrame*)> walk = [&](QTextFrame* frame) {
    for (QTextFrame* child : frame->childFrames()) {
      walk(child);
      auto* table = qobject_cast<QTextTable*>(child);
      if (!table || table->columns() == 0) continue;
      const int columns = table->columns();
      // -1 marks a column in which no cell begins, as happens under cells that span several
      // columns.
      QVector<double> left(columns, -1);
      for (int r = 0; r < table->rows(); ++r)
        for (int c = 0; c < columns; ++c) {
          const QTextTableCell cell = table->cellAt(r, c);
          if (cell.row() != r || cell.column() != c) continue;
          const double x = layout->blockBoundingRect(doc.findBlock(cell.firstPosition())).left();
          if (left[c] < 0 || x < left[c]) left[c] = x;
        }
      const QRectF box = layout->frameBoundingRect(table);
      QVector<QTextLength> widths;
      for (int c = 0; c < columns; ++c) {
        const double from = left[c] < 0 ? box.left() : left[c];
        double to = box.right();
        // Columns without a start of their own are passed over, so the width reaches to the next
        // one that has one.
        for (int k = c + 1; k < columns; ++k)
          if (left[k] >= 0) { to = left[k]; break; }
        widths << QTextLength(QTextLength::FixedLength, std::max(1.0, (to - from)) * 72.0 / kLayoutDpi);
      }
      QTextTableFormat format = table->format();
      format.setColumnWidthConstraints(widths);
      table->setFormat(format);
    }
  };
  walk(doc.rootFrame());
}

// A writer of open documents makes a table cell of every paragraph of a
// cell: a value of two lines would push the rest of its row one column on.
// The paragraphs of each cell become the lines of one paragraph.
void joinCellParagraphs(QTextDocument& doc) {
  // Goes through the inner frames first, so a table within a cell has its own cells joined even
  // though the cell around it is then left alone.
  std::function<void(QTextFrame*)> walk = [&](QTextFrame* frame) {
    for (QTextFrame* child : frame->childFrames()) {
      walk(child);
      auto* table = qobject_cast<QTextTable*>(child);
      if (!table) continue;
      for (int r = 0; r < table->rows(); ++r)
        for (int c = 0; c < table->columns(); ++c) {
          const QTextTableCell cell = table->cellAt(r, c);
          if (cell.row() != r || cell.column() != c) continue;
          bool nested = false;
          for (auto it = cell.begin(); !it.atEnd() && !nested; ++it) nested = it.currentFrame() != nullptr;
          if (nested) continue;  // a table inside the cell keeps its own rows
          // From the last paragraph back, so that the positions before stay.
          QVector<int> starts;
          for (auto it = cell.begin(); !it.atEnd(); ++it) starts << it.currentBlock().position();
          QTextCursor cursor(&doc);
          for (int k = int(starts.size()) - 1; k > 0; --k) {
            // The character before a paragraph's start is the separator ending the paragraph
            // before it. Swapping it for a line separator joins the two and keeps the length, and
            // k stops at 1 because the first paragraph has none before it inside the cell.
            cursor.setPosition(starts[k] - 1);
            cursor.setPosition(starts[k], QTextCursor::KeepAnchor);
            cursor.insertText(QString(QChar::LineSeparator));
          }
        }
    }
  };
  walk(doc.rootFrame());
}

// The open document of a text document: content.xml and the other files.
QVector<TZipEntry> odfPackage(const QTextDocument& source, const QString& temp, const QString& path,
                              double width) {
  // Works on a clone, as the steps below change tables and paragraphs that the engine's own
  // document must keep. Qt writes the clone to temp, which is read back into memory and removed;
  // path is used only to name the file in the error. The text width comes before fixColumnWidths,
  // which reads positions from the layout.
  std::unique_ptr<QTextDocument> doc(source.clone());
  doc->documentLayout()->setPaintDevice(layoutDevice());
  doc->setDocumentMargin(0);
  doc->setTextWidth(width);
  // Widths as laid out, taken before the page size splits the document.
  fixColumnWidths(*doc);
  joinCellParagraphs(*doc);
  QTextDocumentWriter writer(temp, "odf");
  const bool written = writer.write(doc.get());
  if (!written) {
    QFile::remove(temp);
    fileError(path);
  }
  QVector<TZipEntry> entries = readZip(temp);
  QFile::remove(temp);
  return entries;
}

// The contents of the first entry with this name, or an empty array when there is none.
QByteArray entryData(const QVector<TZipEntry>& entries, const QString& name) {
  for (const TZipEntry& e : entries)
    if (e.Name == name) return e.Data;
  return {};
}

// The text between the first open and the first close after it, taken as plain text without
// parsing the XML. Empty when either is missing.
QString between(const QString& xml, const QString& open, const QString& close) {
  const qsizetype from = xml.indexOf(open);
  if (from < 0) return {};
  const qsizetype to = xml.indexOf(close, from + open.size());
  return to < 0 ? QString() : xml.mid(from + open.size(), to - from - open.size());
}

// The styles and the text of a header or a footer, its style names given a
// prefix so that they do not meet the body's; page numbers become fields.
void decorationXml(const QVector<TZipEntry>& package, const QString& prefix, QString& styles, QString& text,
                   QString& namespaces) {
  // Adds to styles, replaces text, and fills namespaces only if it is still empty, so a header's
  // declarations serve the footer too. The prefix goes on the styles and on the references to them
  // alike, so they still agree: with "H", text:style-name="P1" becomes text:style-name="HP1".
  const QString content = QString::fromUtf8(entryData(package, QStringLiteral("content.xml")));
  static const QRegularExpression names(QStringLiteral(
      "((?:style|text|table|draw):(?:name|style-name|parent-style-name|list-style-name))=\"([^\"]+)\""));
  const auto renamed = [&](QString xml) {
    return xml.replace(names, QStringLiteral("\\1=\"") + prefix + QStringLiteral("\\2\""));
  };
  styles += renamed(between(content, QStringLiteral("<office:automatic-styles>"),
                            QStringLiteral("</office:automatic-styles>")));
  text = renamed(between(content, QStringLiteral("<office:text>"), QStringLiteral("</office:text>")));
  // The 1 inside each field is just a stored text; the program that opens the document works out
  // the real number.
  text.replace(QStringLiteral("[#pages]"), QStringLiteral("<text:page-count>1</text:page-count>"));
  text.replace(QStringLiteral("[#page]"), QStringLiteral("<text:page-number text:select-page=\"current\">1</text:page-number>"));
  if (namespaces.isEmpty()) {
    static const QRegularExpression ns(QStringLiteral("xmlns:[A-Za-z0-9]+=\"[^\"]*\""));
    const QString root = between(content, QStringLiteral("<office:document-content"), QStringLiteral(">"));
    for (auto it = ns.globalMatch(root); it.hasNext();) namespaces += QLatin1Char(' ') + it.next().captured(0);
  }
}

// Two decimals with the unit, as the page layout attributes want it: 297 gives "297.00mm".
QString mm(double value) { return QString::number(value, 'f', 2) + QStringLiteral("mm"); }
}  // namespace

// Qt writes the body as a package, and a styles.xml built here adds the page size, the margins and
// the header and footer. The new package is put together in a temporary file beside the target and
// takes its place only when complete, so a failure up to then leaves an existing document as it
// was.
void TReportEngine::ExportOdt(const QString& path) const {
  if (!m_body) fileError(path);
  const QFileInfo info(path);
  // In the same folder as the target, so that the final rename does not have to move data to
  // another disk. The name is used in turn for each package Qt writes and then for the finished
  // one.
  const QString temp = info.absoluteDir().filePath(QStringLiteral(".~") + info.fileName());
  QVector<TZipEntry> entries = odfPackage(*m_body, temp, path, m_contentWidth);
  // The header and the footer go on the page style, where every page shows them.
  QString namespaces, styles, header, footer;
  if (m_header && !m_header->isEmpty())
    decorationXml(odfPackage(*m_header, temp, path, m_contentWidth), QStringLiteral("H"), styles, header, namespaces);
  if (m_footer && !m_footer->isEmpty())
    decorationXml(odfPackage(*m_footer, temp, path, m_contentWidth), QStringLiteral("F"), styles, footer, namespaces);
  // With neither header nor footer there are no declarations yet, so they come from the body's own
  // content.xml; the prefixes used in the XML below have to be declared.
  if (namespaces.isEmpty()) {
    static const QRegularExpression ns(QStringLiteral("xmlns:[A-Za-z0-9]+=\"[^\"]*\""));
    const QString content = QString::fromUtf8(entryData(entries, QStringLiteral("content.xml")));
    const QString root = between(content, QStringLiteral("<office:document-content"), QStringLiteral(">"));
    for (auto it = ns.globalMatch(root); it.hasNext();) namespaces += QLatin1Char(' ') + it.next().captured(0);
  }
  const QSizeF sheet = m_page.SheetMm();
  QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:document-styles") + namespaces +
                QStringLiteral(" office:version=\"1.2\"><office:automatic-styles>") +
                QStringLiteral("<style:page-layout style:name=\"OrvantaPage\"><style:page-layout-properties "
                               "fo:page-width=\"%1\" fo:page-height=\"%2\" style:print-orientation=\"%3\" "
                               "fo:margin-left=\"%4\" fo:margin-top=\"%5\" fo:margin-right=\"%6\" "
                               "fo:margin-bottom=\"%7\"/>")
                    .arg(mm(sheet.width()), mm(sheet.height()),
                         sheet.width() > sheet.height() ? QStringLiteral("landscape") : QStringLiteral("portrait"),
                         mm(m_page.LeftMm), mm(m_page.TopMm), mm(m_page.RightMm), mm(m_page.BottomMm)) +
                QStringLiteral("<style:header-style><style:header-footer-properties fo:min-height=\"0mm\" "
                               "fo:margin-bottom=\"2mm\"/></style:header-style><style:footer-style>"
                               "<style:header-footer-properties fo:min-height=\"0mm\" fo:margin-top=\"2mm\"/>"
                               "</style:footer-style></style:page-layout>") +
                styles +
                QStringLiteral("</office:automatic-styles><office:master-styles><style:master-page "
                               "style:name=\"Standard\" style:page-layout-name=\"OrvantaPage\">");
  if (!header.isEmpty()) xml += QStringLiteral("<style:header>") + header + QStringLiteral("</style:header>");
  if (!footer.isEmpty()) xml += QStringLiteral("<style:footer>") + footer + QStringLiteral("</style:footer>");
  xml += QStringLiteral("</style:master-page></office:master-styles></office:document-styles>\n");
  QVector<TZipEntry> out;
  for (const TZipEntry& e : entries) {
    // A styles.xml from Qt's writer is dropped, as two entries of one name would clash with the
    // one built here.
    if (e.Name == QLatin1String("styles.xml")) continue;
    if (e.Name == QLatin1String("META-INF/manifest.xml")) {
      // A package lists its files in the manifest, so the added styles.xml has to be entered
      // there.
      QString manifest = QString::fromUtf8(e.Data);
      manifest.replace(QStringLiteral("</manifest:manifest>"),
                       QStringLiteral("<manifest:file-entry manifest:media-type=\"text/xml\" "
                                      "manifest:full-path=\"styles.xml\"/></manifest:manifest>"));
      out << TZipEntry{e.Name, manifest.toUtf8()};
      continue;
    }
    out << e;
    // Placed right behind "mimetype", which thereby stays the first entry.
    if (e.Name == QLatin1String("mimetype")) out << TZipEntry{QStringLiteral("styles.xml"), xml.toUtf8()};
  }
  QFile::remove(temp);
  try {
    writeZip(temp, out);
  } catch (...) {
    QFile::remove(temp);
    throw;
  }
  // QFile::rename does not overwrite, so the old file has to go first. By now the new one is
  // complete under its temporary name.
  if (QFile::exists(path) && !QFile::remove(path)) {
    QFile::remove(temp);
    fileError(path);
  }
  if (!QFile::rename(temp, path)) {
    QFile::remove(temp);
    fileError(path);
  }
}

namespace {
// What one cell of a workbook holds: the text, and the typed value when the
// text is one placeholder's value alone.
struct TTypedText {
  QString Text;
  QVariant Value;
  QString Format;
  QString Field;  // the placeholder's field when the text is its value alone
};

// Goes through the text fragments between from and to and counts those tagged by substitute. The
// value is handed on only when there is exactly one, nothing visible stands beside it and it makes
// up the whole text: a cell with just "1 200.00" is typed, while "1 200.00 руб." stays a text. A
// value broken over two paragraphs gives two tagged fragments and stays a text as well.
TTypedText typedText(const QTextDocument* doc, const QString& text, int from, int to) {
  TTypedText out;
  out.Text = text;
  int typed = 0;
  bool other = false;
  QString typedPart;
  QVariant value;
  QString format, field;
  for (QTextBlock block = doc->findBlock(from); block.isValid() && block.position() <= to; block = block.next()) {
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextFragment fragment = it.fragment();
      if (!fragment.isValid() || fragment.position() < from || fragment.position() > to) continue;
      const QTextCharFormat f = fragment.charFormat();
      if (f.hasProperty(kValueProperty)) {
        ++typed;
        typedPart = fragment.text();
        value = f.property(kValueProperty);
        format = f.stringProperty(kFormatProperty);
        field = f.stringProperty(kFieldProperty);
      } else if (!fragment.text().trimmed().isEmpty()) {
        other = true;
      }
    }
  }
  if (typed == 1 && !other && typedPart.trimmed() == text.trimmed()) {
    out.Value = value;
    out.Format = format;
    out.Field = field;
  }
  return out;
}

// A field that holds a code made of digits (a taxpayer or bank number, an
// account, a postal index, a telephone, an article): its value stays text,
// as it is written, whatever digits it has.
bool isCodeField(const QString& field) {
  // The words are looked for anywhere in the field name and without regard to case, so "Расчётный
  // счёт" matches through "счёт". An empty name matches none of them, so text that came from no
  // single placeholder is never held for a code here.
  static const QRegularExpression code(
      QStringLiteral("инн|кпп|бик|огрн|окпо|окато|оквэд|окдп|окопф|оксф|фосм|пфр|фсс|нтд|сч[её]т|индекс|телефон|факс|"
                     "паспорт|серия|идентификатор|код|артикул|"
                     "inn|kpp|bik|ogrn|okpo|okato|okved|okdp|okopf|oksf|fosm|pfr|fss|ntd|account|bankkor|bankras|"
                     "index|phone|fax|serial|identnum|code"),
      QRegularExpression::CaseInsensitiveOption);
  return code.match(field).hasMatch();
}

// A cell text that is a number in the form the program writes numbers
// ("3", "2.5", "-0.125", "1 234.50"): the number and the cell format that
// shows it with its decimals. A text with a leading zero ("007701"), or a
// whole number of nine digits and more written without groups (taxpayer,
// bank and account numbers), is a code and stays text.
bool numberText(const QString& given, double& number, QString& format) {
  // "1 234.50" fails this pattern and fits the grouped one, giving "1 234" and "50"; without the
  // blank that is 1234.5 with the format "#,##0.00". Written as "1234.50" it fits here and gets
  // "0.00". The outputs are set only when the result is true.
  static const QRegularExpression plain(QStringLiteral("^-?(\\d+)(?:\\.(\\d+))?$"));
  static const QRegularExpression grouped(
      QStringLiteral("^-?(\\d{1,3}(?:[ \\x{00A0}\\x{202F}]\\d{3})+)(?:\\.(\\d+))?$"));
  static const QRegularExpression blanks(QStringLiteral("\\D"));
  const QString text = given.trimmed();
  bool isGrouped = false;
  QRegularExpressionMatch m = plain.match(text);
  if (!m.hasMatch()) {
    m = grouped.match(text);
    if (!m.hasMatch()) return false;
    isGrouped = true;
  }
  QString whole = m.captured(1);
  whole.remove(blanks);
  const QString fraction = m.captured(2);
  // A single zero before the point is fine, so "0.5" passes where "007" does not.
  if (whole.size() > 1 && whole.startsWith(QLatin1Char('0'))) return false;
  // "123456789" is refused here, while "123 456 789" passes, because the groups show it was
  // written as an amount.
  if (!isGrouped && fraction.isEmpty() && whole.size() >= 9) return false;
  // A double keeps fifteen significant decimal digits; a longer text could come back changed, so
  // it stays a text.
  if (whole.size() + fraction.size() > 15 || fraction.size() > 10) return false;
  bool ok = false;
  const double d = (QString(text.startsWith(QLatin1Char('-')) ? QStringLiteral("-") : QString()) + whole +
                    (fraction.isEmpty() ? QString() : QLatin1Char('.') + fraction))
                       .toDouble(&ok);
  if (!ok || !std::isfinite(d)) return false;
  number = d;
  format = (isGrouped ? QStringLiteral("#,##0") : QStringLiteral("0")) +
           (fraction.isEmpty() ? QString() : QLatin1Char('.') + QString(fraction.size(), QLatin1Char('0')));
  return true;
}

// Bool is not among these, so a yes/no value reaches the workbook as the word the document prints.
bool isNumberType(int type) {
  return type == QMetaType::Double || type == QMetaType::Int || type == QMetaType::LongLong ||
         type == QMetaType::UInt || type == QMetaType::ULongLong || type == QMetaType::Float;
}

// A cell as its value's type says: numbers as numbers in the form the
// document prints them, dates as dates, everything else as its text.
void writeTyped(TXlsxWriter& xlsx, int row, int column, const TTypedText& cell) {
  // The placeholder's format decides first and the value's own type only when there is no format.
  // A value that fits no branch goes on to the text rules at the end, and a cell with an empty
  // text is not written at all.
  const QVariant& v = cell.Value;
  const QString& f = cell.Format;
  if (v.isValid() && !v.isNull()) {
    double number = 0;
    if (f == QLatin1String("money") && toNumber(v, number)) {
      // The amount the document prints, so that a column adds up to its total.
      xlsx.WriteNumber(row, column, DecimalRound::MoneyHundredths(number), QStringLiteral("#,##0.00"));
      return;
    }
    if (f == QLatin1String("int") && toNumber(v, number)) {
      xlsx.WriteNumber(row, column, double(qRound64(number)), QStringLiteral("0"));
      return;
    }
    if (f.startsWith(QLatin1String("num:"))) {
      bool ok = false;
      const int decimals = f.mid(4).toInt(&ok);
      if (ok && decimals >= 0 && decimals <= 10 && toNumber(v, number)) {
        // Unlike an amount of money, the number is stored unrounded and only shown rounded:
        // "num:2" on 2.345 keeps 2.345 in the cell.
        xlsx.WriteNumber(row, column, number,
                         decimals > 0 ? QStringLiteral("0.") + QString(decimals, QLatin1Char('0')) : QStringLiteral("0"));
        return;
      }
    }
    if (f.isEmpty() && isNumberType(v.typeId())) {
      xlsx.WriteNumber(row, column, v.toDouble(), QString());
      return;
    }
    if (f.isEmpty() && v.typeId() == QMetaType::QDateTime && v.toDateTime().isValid()) {
      const QDateTime dt = v.toDateTime();
      xlsx.WriteDate(row, column, dt,
                     dt.time() == QTime(0, 0) ? QStringLiteral("dd.mm.yyyy") : QStringLiteral("dd.mm.yyyy hh:mm:ss"));
      return;
    }
    // With the format "date", a text that toDate can read also becomes a real date; without a
    // format, only a value of the date type does.
    if ((f == QLatin1String("date") || (f.isEmpty() && v.typeId() == QMetaType::QDate)) && toDate(v).isValid()) {
      xlsx.WriteDate(row, column, QDateTime(toDate(v), QTime(0, 0)), QStringLiteral("dd.mm.yyyy"));
      return;
    }
  }
  // A text that is a number (a quantity, a rate kept as text) is a number
  // a spreadsheet can add up; a code stays the text it is.
  double number = 0;
  QString format;
  // Field is empty unless the cell is one placeholder's value alone, so a plain number typed into
  // the template becomes a number as well.
  if (!isCodeField(cell.Field) && numberText(cell.Text, number, format)) {
    xlsx.WriteNumber(row, column, number, format);
    return;
  }
  if (!cell.Text.isEmpty()) xlsx.WriteString(row, column, cell.Text);
}
}  // namespace

// Writes one sheet with the header as on the first page, then the body, then the footer as on the
// last page. The variable row runs on through all three, so each part starts below the one before
// it.
void TReportEngine::ExportXlsx(const QString& path) const {
  TXlsxWriter xlsx(path);
  xlsx.AddSheet(QStringLiteral("Документ"));
  int row = 0;
  const auto writeFrame = [&](const QTextDocument* doc) {
    if (!doc) return;
    // The root frame yields its direct children in document order, either a table or other frame,
    // or a single paragraph.
    for (auto it = doc->rootFrame()->begin(); !it.atEnd(); ++it) {
      if (QTextFrame* frame = it.currentFrame()) {
        if (auto* table = qobject_cast<QTextTable*>(frame)) {
          for (int r = 0; r < table->rows(); ++r) {
            for (int c = 0; c < table->columns(); ++c) {
              const QTextTableCell cell = table->cellAt(r, c);
              // A merged cell is written once, at its top left position; the other positions it
              // covers stay empty.
              if (cell.row() != r || cell.column() != c) continue;
              writeTyped(xlsx, row, c,
                         typedText(doc, cellText(table, r, c), cell.firstPosition(), cell.lastPosition()));
            }
            ++row;
          }
        } else {
          QTextCursor c(frame->firstCursorPosition());
          c.setPosition(frame->lastPosition(), QTextCursor::KeepAnchor);
          xlsx.WriteString(row++, 0, c.selectedText());
        }
      } else {
        const QTextBlock block = it.currentBlock();
        writeTyped(xlsx, row, 0,
                   typedText(doc, block.text(), block.position(), block.position() + block.length() - 1));
        // An empty paragraph takes up a row too, which keeps the spacing of the document.
        ++row;
      }
    }
  };
  // The temporary copy lives until the end of the statement, so the pointer stays good throughout
  // the call.
  if (m_header && !m_header->isEmpty()) writeFrame(pageDecoration(m_header.get(), 0).get());
  writeFrame(m_body.get());
  if (m_footer && !m_footer->isEmpty()) writeFrame(pageDecoration(m_footer.get(), PageCount() - 1).get());
  xlsx.SetColumnWidth(0, 40);
  xlsx.Close();
}

// Writes one file per page, the first under the given name and the rest with their number added:
// "out.png" with three pages gives out.png, out_2.png and out_3.png. A suffix other than those of
// JPEG and TIFF means PNG. If a page fails, the call throws and the files already written stay.
QStringList TReportEngine::ExportImages(const QString& path, double dpi) const {
  const QFileInfo info(path);
  QString suffix = info.suffix().toLower();
  QByteArray format = suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg") ? "JPEG"
                      : suffix == QLatin1String("tif") || suffix == QLatin1String("tiff") ? "TIFF"
                                                                                            : "PNG";
  // Tested before the first page is rendered, so an unsupported format leaves no files behind.
  if (!QImageWriter::supportedImageFormats().contains(format.toLower()))
    throw TFileError(QStringLiteral("Формат изображения не поддерживается: ") + QString::fromLatin1(format));
  QStringList written;
  const QString base = info.path() + QLatin1Char('/') + info.completeBaseName();
  for (int page = 0; page < PageCount(); ++page) {
    const QString name = page == 0 ? path : base + QStringLiteral("_%1.").arg(page + 1) + info.suffix();
    QImageWriter writer(name, format);
    if (!writer.write(PageImage(page, dpi))) fileError(name);
    written << name;
  }
  return written;
}

// Returns the first page, counted from 0 and not before "from", on which a match starts, or -1.
// The page is the height of the match divided by that of a page: 1700 with pages of 800 gives page
// 2.
int TReportEngine::FindPage(const QString& text, int from) const {
  if (!m_body || text.isEmpty()) return -1;
  QTextCursor c = m_body->find(text);
  while (!c.isNull()) {
    const QTextBlock block = c.block();
    const QRectF rect = m_body->documentLayout()->blockBoundingRect(block);
    // A paragraph can run across a page break, so the line holding the match counts, not the top
    // of its block.
    const QTextLine line = block.layout()->lineForTextPosition(c.selectionStart() - block.position());
    const double y = rect.top() + (line.isValid() ? line.y() : 0);
    // The limit keeps a position at the very end of the body from giving a page that does not
    // exist.
    const int page = std::min(PageCount() - 1, int(y / m_bodyHeight));
    if (page >= from) return page;
    c = m_body->find(text, c);
  }
  return -1;
}

// Gives the whole body first and then the header and footer text of each page with its numbers
// filled in, not the order of the printed pages. Empty before the first Prepare.
QString TReportEngine::PlainText() const {
  if (!m_body) return {};
  QString text;
  for (int page = 0; page < PageCount(); ++page) {
    if (m_header && !m_header->isEmpty()) text += pageDecoration(m_header.get(), page)->toPlainText() + QLatin1Char('\n');
    if (m_footer && !m_footer->isEmpty()) text += pageDecoration(m_footer.get(), page)->toPlainText() + QLatin1Char('\n');
  }
  return m_body->toPlainText() + QLatin1Char('\n') + text;
}
