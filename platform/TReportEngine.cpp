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

#include "Errors.h"
#include "Seams.h"
#include "TDataSet.h"
#include "TXlsxWriter.h"

namespace {
// Templates are laid out at 96 dots per inch, whatever the screen.
constexpr double kLayoutDpi = 96.0;
constexpr int kDoneState = 1;  // a block whose placeholders were filled

double mmToPx(double mm) { return mm / 25.4 * kLayoutDpi; }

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

QString groupThousands(const QString& digits) {
  QString out;
  const int n = digits.size();
  for (int i = 0; i < n; ++i) {
    if (i > 0 && (n - i) % 3 == 0) out += QLatin1Char(' ');
    out += digits[i];
  }
  return out;
}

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

QDate toDate(const QVariant& value) {
  if (value.typeId() == QMetaType::QDateTime) return value.toDateTime().date();
  if (value.typeId() == QMetaType::QDate) return value.toDate();
  const QString text = value.toString().trimmed();
  QDate d = QDate::fromString(text.left(10), QStringLiteral("yyyy-MM-dd"));
  if (!d.isValid()) d = QDate::fromString(text.left(10), QStringLiteral("dd.MM.yyyy"));
  return d;
}

void setDocumentDefaults(QTextDocument& doc, const TDocTemplate& tmpl) {
  doc.documentLayout()->setPaintDevice(layoutDevice());
  doc.setDefaultFont(QFont(QStringLiteral("DejaVu Sans"), 10));
  doc.setDocumentMargin(0);
  // Only embedded images are shown: a template reads no file and no address.
  doc.setResourceProvider([](const QUrl&) { return QVariant(); });
  for (auto it = tmpl.Images.cbegin(); it != tmpl.Images.cend(); ++it)
    doc.addResource(QTextDocument::ImageResource, QUrl(it.key()), QImage::fromData(it.value()));
}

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

int columnIndex(const QStringList& columns, const QString& name) {
  for (int i = 0; i < columns.size(); ++i)
    if (columns[i].compare(name, Qt::CaseInsensitive) == 0) return i;
  return -1;
}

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

int TReportDataset::ColumnOf(const QString& name) const {
  const int exact = columnOfExact(name);
  return exact >= 0 ? exact : columnOfExact(name, true);
}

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
        if (k + 1 < n && text[k + 1] == QLatin1Char('"')) { field += QLatin1Char('"'); k += 2; continue; }
        closed = true;
        ++k;
        break;
      }
      if (text[k] == QChar(0x2029) || text[k] == QLatin1Char('\n')) break;
      field += text[k++];
    }
    if (!closed) { ++i; continue; }
    QString format;
    if (k < n && text[k] == QLatin1Char(':')) {
      int m = k + 1;
      while (m < n && text[m] != QLatin1Char(']') && text[m] != QLatin1Char('[') && text[m] != QChar(0x2029)) ++m;
      format = text.mid(k + 1, m - k - 1).trimmed();
      k = m;
    }
    if (k >= n || text[k] != QLatin1Char(']')) { ++i; continue; }
    TPlaceholder p;
    p.Start = start;
    p.Length = k + 1 - start;
    p.Set = set;
    p.Field = field;
    p.Format = format;
    found << p;
    i = k + 1;
  }
  return found;
}

QString TPlaceholder::Make(const QString& set, const QString& field, const QString& format) {
  QString quoted = field;
  quoted.replace(QLatin1String("\""), QLatin1String("\"\""));
  return QLatin1Char('[') + set + QStringLiteral(".\"") + quoted + QLatin1Char('"') +
         (format.isEmpty() ? QString() : QLatin1Char(':') + format) + QLatin1Char(']');
}

QString TReportEngine::FormatValue(const QVariant& value, const QString& format) {
  if (!value.isValid() || value.isNull()) return {};
  double number = 0;
  if (format == QLatin1String("money")) {
    if (!toNumber(value, number)) return value.toString();
    const QString fixed = QString::number(std::fabs(number), 'f', 2);
    const int dot = int(fixed.indexOf(QLatin1Char('.')));
    const bool negative = std::round(number * 100) != 0 && number < 0;
    return (negative ? QStringLiteral("-") : QString()) + groupThousands(fixed.left(dot)) + fixed.mid(dot);
  }
  if (format.startsWith(QLatin1String("num:"))) {
    bool ok = false;
    const int decimals = format.mid(4).toInt(&ok);
    if (!ok || decimals < 0 || decimals > 10 || !toNumber(value, number)) return value.toString();
    return QString::number(number, 'f', decimals);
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
      return dt.time() == QTime(0, 0) ? dt.toString(QStringLiteral("dd.MM.yyyy"))
                                      : dt.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"));
    }
    case QMetaType::QDate: return value.toDate().toString(QStringLiteral("dd.MM.yyyy"));
    case QMetaType::Bool: return value.toBool() ? QStringLiteral("Да") : QStringLiteral("Нет");
    case QMetaType::Double: return QString::number(value.toDouble(), 'g', 15);
    default: return value.toString();
  }
}

// ---- Engine ------------------------------------------------------------------

TReportEngine::TReportEngine() = default;
TReportEngine::~TReportEngine() = default;

void TReportEngine::ClearDatasets() { m_sets.clear(); }

void TReportEngine::AddDataset(const TReportDataset& set) {
  for (auto& s : m_sets)
    if (s.Name == set.Name) { s = set; return; }
  m_sets << set;
}

const TReportDataset* TReportEngine::Dataset(const QString& name) const {
  for (const auto& s : m_sets)
    if (s.Name == name) return &s;
  return nullptr;
}

namespace {
struct Binding {
  const TReportDataset* set = nullptr;
  int row = 0;
};
}  // namespace

void TReportEngine::PrepareEmpty() {
  Prepare(TDocTemplate::Blank());
}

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
  if (!tmpl.HeaderHtml.trimmed().isEmpty()) m_header->setHtml(tmpl.HeaderHtml);
  m_body->setHtml(tmpl.BodyHtml);
  if (!tmpl.FooterHtml.trimmed().isEmpty()) m_footer->setHtml(tmpl.FooterHtml);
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
    QTextCursor cursor;
    explicit TEditBlock(QTextDocument* d) : cursor(d) { cursor.beginEditBlock(); }
    ~TEditBlock() { cursor.endEditBlock(); }
  } editBlock(&doc);
  const auto valueOf = [this](const TPlaceholder& p, const Binding& b, bool body) -> QString {
    if (p.Set.isEmpty()) {
      if (p.Field == QLatin1String("date")) return m_date;
      return body ? QString() : QStringLiteral("[#") + p.Field + QLatin1Char(']');
    }
    const TReportDataset* set = Dataset(p.Set);
    const int column = set ? set->ColumnOf(p.Field) : -1;
    if (column < 0) {
      const QString name = p.Set + QLatin1Char('.') + p.Field;
      if (!m_unknown.contains(name)) m_unknown << name;
      return {};
    }
    const int row = (b.set == set) ? b.row : 0;
    if (row >= set->Rows.size()) return {};
    return FormatValue(set->Rows[row].value(column), p.Format);
  };
  const auto substitute = [&](QTextBlock block, const Binding& b) {
    const QString text = block.text();
    const auto found = TPlaceholder::FindAll(text);
    for (int i = int(found.size()) - 1; i >= 0; --i) {
      const TPlaceholder& p = found[i];
      QTextCursor c(block);
      c.setPosition(block.position() + p.Start + 1);
      const QTextCharFormat format = c.charFormat();
      c.setPosition(block.position() + p.Start);
      c.setPosition(block.position() + p.Start + p.Length, QTextCursor::KeepAnchor);
      c.insertText(valueOf(p, b, allowRepeat), format);
    }
    block.setUserState(kDoneState);
  };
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
        for (int c = 0; c < table->columns(); ++c) text += cellText(table, r, c) + QLatin1Char('\n');
        const TReportDataset* set = repeatSet(text);
        if (!set) continue;
        const int n = int(set->Rows.size());
        if (n == 0) {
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
        QVector<QTextDocumentFragment> fragments;
        for (int c = 0; c < columns; ++c) fragments << cellFragment(table->cellAt(r, c));
        if (n > 1) {
          table->insertRows(r + 1, n - 1);
          for (int k = 1; k < n; ++k)
            for (int c = 0; c < columns; ++c) {
              const QTextTableCell cell = table->cellAt(r + k, c);
              if (cell.column() != c) continue;  // a spanned cell
              QTextCursor cursor = cell.firstCursorPosition();
              cursor.insertFragment(fragments[c]);
            }
        }
        for (int k = 0; k < n; ++k)
          for (int c = 0; c < columns; ++c) {
            const QTextTableCell cell = table->cellAt(r + k, c);
            if (cell.column() != c) continue;
            fillRange(cell.firstPosition(), cell.lastPosition(), Binding{set, k});
          }
      }
    }
    // Paragraphs outside tables.
    QTextBlock block = doc.begin();
    while (block.isValid()) {
      if (block.userState() == kDoneState || QTextCursor(block).currentTable()) { block = block.next(); continue; }
      const TReportDataset* set = repeatSet(block.text());
      if (!set) { block = block.next(); continue; }
      const int n = int(set->Rows.size());
      if (n == 0) {
        const QTextBlock next = block.next();
        QTextCursor c(block);
        if (block.previous().isValid()) {
          c.setPosition(block.position() - 1);
          c.setPosition(block.position() + block.length() - 1, QTextCursor::KeepAnchor);
        } else if (next.isValid()) {
          c.setPosition(block.position());
          c.setPosition(next.position(), QTextCursor::KeepAnchor);
        } else {
          c.select(QTextCursor::BlockUnderCursor);
        }
        c.removeSelectedText();
        block = block.previous().isValid() ? doc.findBlock(c.position()).next() : doc.findBlock(c.position());
        if (!next.isValid()) break;
        continue;
      }
      QTextCursor c(block);
      c.setPosition(block.position() + block.length() - 1, QTextCursor::KeepAnchor);
      const QTextDocumentFragment fragment = c.selection();
      const QTextBlockFormat blockFormat = block.blockFormat();
      const QTextCharFormat charFormat = block.charFormat();
      QTextCursor end(block);
      end.movePosition(QTextCursor::EndOfBlock);
      for (int k = 1; k < n; ++k) {
        end.insertBlock(blockFormat, charFormat);
        end.insertFragment(fragment);
      }
      QTextBlock copy = block;
      for (int k = 0; k < n && copy.isValid(); ++k) {
        const QTextBlock following = copy.next();
        substitute(copy, Binding{set, k});
        copy = following;
      }
      block = copy;
    }
  }
  for (QTextBlock block = doc.begin(); block.isValid(); block = block.next())
    if (block.userState() != kDoneState) substitute(block, Binding{});
}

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
    const double scale = (contentHeight * 2 / 3) / std::max(1.0, m_headerHeight + m_footerHeight);
    m_headerHeight *= scale;
    m_footerHeight *= scale;
  }
  m_bodyHeight = contentHeight - m_headerHeight - m_footerHeight;
  m_body->setPageSize(QSizeF(m_contentWidth, m_bodyHeight));
}

int TReportEngine::PageCount() const {
  return m_body ? std::max(1, m_body->pageCount()) : 0;
}

QSizeF TReportEngine::PageSizeMm() const { return m_page.SheetMm(); }

std::unique_ptr<QTextDocument> TReportEngine::pageDecoration(const QTextDocument* source, int page) const {
  std::unique_ptr<QTextDocument> doc(source->clone());
  doc->documentLayout()->setPaintDevice(layoutDevice());
  doc->setDocumentMargin(0);
  doc->setTextWidth(m_contentWidth);
  const QString numbers[2][2] = {{QStringLiteral("[#page]"), QString::number(page + 1)},
                                 {QStringLiteral("[#pages]"), QString::number(PageCount())}};
  for (const auto& pair : numbers) {
    QTextCursor c = doc->find(pair[0]);
    while (!c.isNull()) {
      c.insertText(pair[1]);
      c = doc->find(pair[0], c);
    }
  }
  return doc;
}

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
  painter.setClipRect(QRectF(0, 0, m_contentWidth, m_bodyHeight));
  painter.translate(0, -page * m_bodyHeight);
  QAbstractTextDocumentLayout::PaintContext context;
  context.clip = QRectF(0, page * m_bodyHeight, m_contentWidth, m_bodyHeight);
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

void TReportEngine::Render(QPagedPaintDevice* device, QPainter* painter, int from, int to) const {
  const int pages = PageCount();
  if (pages == 0) return;
  if (to < 0 || to >= pages) to = pages - 1;
  const double scale = device->logicalDpiX() / kLayoutDpi;
  for (int page = std::max(0, from); page <= to; ++page) {
    if (page > std::max(0, from)) device->newPage();
    paintPage(*painter, page, scale);
  }
}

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
  writer.setPageMargins(QMarginsF(0, 0, 0, 0));
  QPainter painter;
  if (!painter.begin(&writer)) fileError(path);
  Render(&writer, &painter);
  if (!painter.end()) fileError(path);
  if (!QFileInfo(path).isFile()) fileError(path);
}

void TReportEngine::ExportOdt(const QString& path) const {
  if (!m_body) fileError(path);
  std::unique_ptr<QTextDocument> doc(m_body->clone());
  QTextCursor start(doc.get());
  if (m_header && !m_header->isEmpty()) {
    auto header = pageDecoration(m_header.get(), 0);
    start.insertFragment(QTextDocumentFragment(header.get()));
    start.insertBlock();
  }
  if (m_footer && !m_footer->isEmpty()) {
    QTextCursor end(doc.get());
    end.movePosition(QTextCursor::End);
    end.insertBlock();
    auto footer = pageDecoration(m_footer.get(), PageCount() - 1);
    end.insertFragment(QTextDocumentFragment(footer.get()));
  }
  QTextDocumentWriter writer(path, "odf");
  if (!writer.write(doc.get())) fileError(path);
}

void TReportEngine::ExportXlsx(const QString& path) const {
  TXlsxWriter xlsx(path);
  xlsx.AddSheet(QStringLiteral("Документ"));
  int row = 0;
  const auto writeFrame = [&](const QTextDocument* doc) {
    if (!doc) return;
    for (auto it = doc->rootFrame()->begin(); !it.atEnd(); ++it) {
      if (QTextFrame* frame = it.currentFrame()) {
        if (auto* table = qobject_cast<QTextTable*>(frame)) {
          for (int r = 0; r < table->rows(); ++r) {
            for (int c = 0; c < table->columns(); ++c) {
              const QTextTableCell cell = table->cellAt(r, c);
              if (cell.row() != r || cell.column() != c) continue;
              const QString text = cellText(table, r, c);
              if (!text.isEmpty()) xlsx.WriteString(row, c, text);
            }
            ++row;
          }
        } else {
          QTextCursor c(frame->firstCursorPosition());
          c.setPosition(frame->lastPosition(), QTextCursor::KeepAnchor);
          xlsx.WriteString(row++, 0, c.selectedText().replace(QChar(0x2029), QLatin1Char('\n')));
        }
      } else {
        const QString text = it.currentBlock().text();
        if (!text.isEmpty()) xlsx.WriteString(row, 0, text);
        ++row;
      }
    }
  };
  if (m_header && !m_header->isEmpty()) writeFrame(pageDecoration(m_header.get(), 0).get());
  writeFrame(m_body.get());
  if (m_footer && !m_footer->isEmpty()) writeFrame(pageDecoration(m_footer.get(), PageCount() - 1).get());
  xlsx.SetColumnWidth(0, 40);
  xlsx.Close();
}

QStringList TReportEngine::ExportImages(const QString& path, double dpi) const {
  const QFileInfo info(path);
  QString suffix = info.suffix().toLower();
  QByteArray format = suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg") ? "JPEG"
                      : suffix == QLatin1String("tif") || suffix == QLatin1String("tiff") ? "TIFF"
                                                                                            : "PNG";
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

int TReportEngine::FindPage(const QString& text, int from) const {
  if (!m_body || text.isEmpty()) return -1;
  QTextCursor c = m_body->find(text);
  while (!c.isNull()) {
    const QTextBlock block = c.block();
    const QRectF rect = m_body->documentLayout()->blockBoundingRect(block);
    const QTextLine line = block.layout()->lineForTextPosition(c.selectionStart() - block.position());
    const double y = rect.top() + (line.isValid() ? line.y() : 0);
    const int page = std::min(PageCount() - 1, int(y / m_bodyHeight));
    if (page >= from) return page;
    c = m_body->find(text, c);
  }
  return -1;
}

QString TReportEngine::PlainText() const {
  if (!m_body) return {};
  QString text;
  for (int page = 0; page < PageCount(); ++page) {
    if (m_header && !m_header->isEmpty()) text += pageDecoration(m_header.get(), page)->toPlainText() + QLatin1Char('\n');
    if (m_footer && !m_footer->isEmpty()) text += pageDecoration(m_footer.get(), page)->toPlainText() + QLatin1Char('\n');
  }
  return m_body->toPlainText() + QLatin1Char('\n') + text;
}
