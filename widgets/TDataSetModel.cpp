/*
 * Presents the rows of a TDataSet to Qt item views as a flat table that can be sorted, filtered by
 * text and summed while the data set keeps its own order. Sorting yields m_order, a permutation of
 * source rows; the filters thin it out into m_rows, which maps view rows to source rows, and
 * ViewRow builds the inverse map on demand. When identity() holds, these maps are bypassed and
 * both row numbers are equal. Data set signals patch or rebuild the maps, whereas sorting and
 * filtering go through relayout so that selections follow their records. The order must be
 * computed before the filters run, and a change to m_rows must clear m_inverseValid.
 */
#include "TDataSetModel.h"

#include <QDataStream>
#include <QIODevice>
#include <QDateTime>
#include <QIODevice>
#include <QMimeData>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <set>

#include "DecimalRound.h"
#include "SqlDialect.h"

namespace {

const QString kDefaultDateFormat = QStringLiteral("dd.MM.yyyy");
const QDate kTimeOnlyDay(1899, 12, 30);  // a time of day without a date is stored on this day

// Bool is not counted as a number: keyOf and DisplayText handle it before they ask here. An amount
// kept as text is not numeric either, which is why DisplayText treats it separately.
bool isNumericType(int typeId) {
  switch (typeId) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
      return true;
    default:
      return false;
  }
}

// A sort key of one cell: empty values first, then numbers and dates by
// value, then texts case-folded.
struct SortKey {
  // Compared before the value, so num and text matter only between keys of the same type. Dates
  // and booleans share type 1 with the numbers.
  quint8 type = 0;  // 0 empty, 1 number, 2 text
  double num = 0;
  QString text;
};

SortKey keyOf(const QVariant& v) {
  SortKey k;
  if (!v.isValid() || v.isNull()) return k;
  const int t = v.typeId();
  if (t == QMetaType::QDateTime) {
    const QDateTime dt = v.toDateTime();
    k.type = 1;
    // Seconds counted from Julian day 0, with the milliseconds as a fraction. 1970-01-01 00:01:30
    // is day 2440588, so its key is 210866803200 + 90; a double still holds milliseconds at that
    // size.
    k.num = double(dt.date().toJulianDay()) * 86400.0 + dt.time().msecsSinceStartOfDay() / 1000.0;
  } else if (t == QMetaType::Bool) {
    k.type = 1;
    k.num = v.toBool() ? 1 : 0;
  } else if (isNumericType(t)) {
    k.type = 1;
    k.num = v.toDouble();
  } else if (t == QMetaType::QByteArray) {
    k.type = 2;
    k.text = QString::fromUtf8(v.toByteArray()).toCaseFolded();
  } else {
    k.type = 2;
    k.text = v.toString().toCaseFolded();
  }
  return k;
}

// A date stored as "yyyy-MM-dd HH:mm:ss" sorts by its digits; anything else
// goes through the general key.
SortKey dateKeyOf(const QVariant& raw) {
  if (raw.typeId() == QMetaType::QString) {
    const QString s = raw.toString();
    // Only the two dashes are checked, which avoids parsing a date for each row of a long list.
    if (s.size() >= 10 && s.at(4) == u'-' && s.at(7) == u'-') {
      double n = 0;
      int digits = 0;
      for (QChar c : s) {
        if (c.isDigit()) {
          n = n * 10 + c.digitValue();
          ++digits;
        }
      }
      // Padding to 14 digits puts both forms on one scale: "2024-03-05" gives 20240305 and then
      // 20240305000000, the same key as "2024-03-05 00:00:00". Unpadded, a bare date would sort
      // before every date that has a time.
      while (digits < 14) {  // a date without its time
        n *= 10;
        ++digits;
      }
      SortKey k;
      k.type = 1;
      k.num = n;
      return k;
    }
  }
  return keyOf(raw);
}

// A strict ordering, as std::stable_sort requires: two empty keys are equal, so neither is less
// than the other.
bool keyLess(const SortKey& a, const SortKey& b) {
  if (a.type != b.type) return a.type < b.type;
  if (a.type == 1) return a.num < b.num;
  if (a.type == 2) return SqlDialect::CompareFolded(a.text, b.text) < 0;
  return false;
}

// Captions, date formats and money settings are stored and looked up under this form of the field
// name. A lookup that skipped it would miss settings made in another letter case.
QString lower(const QString& s) { return s.toLower(); }

}  // namespace

TDataSetModel::TDataSetModel(QObject* parent) : QAbstractTableModel(parent) {}

TDataSetModel::TDataSetModel(TDataSet* dataSet, QObject* parent) : QAbstractTableModel(parent) {
  SetDataSet(dataSet);
}

TDataSetModel::~TDataSetModel() = default;

void TDataSetModel::SetDataSet(TDataSet* dataSet) {
  if (m_dataSet == dataSet) return;
  // The old data set is disconnected first; otherwise its row signals would go on shifting maps
  // that now describe another one.
  if (m_dataSet) disconnect(m_dataSet, nullptr, this, nullptr);
  m_dataSet = dataSet;
  if (m_dataSet) {
    connect(m_dataSet, &TDataSet::Reset, this, &TDataSetModel::dataSetReset);
    connect(m_dataSet, &TDataSet::RowChanged, this, &TDataSetModel::dataSetRowChanged);
    connect(m_dataSet, &TDataSet::RowInserted, this, &TDataSetModel::dataSetRowInserted);
    connect(m_dataSet, &TDataSet::RowRemoved, this, &TDataSetModel::dataSetRowRemoved);
    connect(m_dataSet, &QObject::destroyed, this, [this] { dataSetReset(); });
  }
  // Also runs when the new data set is null, so that views drop the old rows and columns.
  dataSetReset();
}

// ---------------------------------------------------------------- fields

int TDataSetModel::FieldColumn(const QString& field) const {
  // With duplicate names the first column wins. The result is -1 for an unknown field, which the
  // setters below take as "not shown now".
  for (int c = 0; c < m_fields.size(); ++c)
    if (m_fields[c].Name.compare(field, Qt::CaseInsensitive) == 0) return c;
  return -1;
}

QString TDataSetModel::FieldName(int column) const {
  if (column < 0 || column >= m_fields.size()) return {};
  return m_fields[column].Name;
}

TFieldKind TDataSetModel::FieldKind(int column) const {
  if (column < 0 || column >= m_fields.size()) return TFieldKind::Unknown;
  return m_fields[column].Kind;
}

void TDataSetModel::SetCaption(const QString& field, const QString& caption) {
  // Kept by name, not by column, so a caption can be set before the data set is opened and
  // survives a reset.
  m_captions.insert(lower(field), caption);
  const int c = FieldColumn(field);
  if (c >= 0) emit headerDataChanged(Qt::Horizontal, c, c);
}

QString TDataSetModel::Caption(int column) const {
  const QString name = FieldName(column);
  const auto it = m_captions.constFind(lower(name));
  return it != m_captions.constEnd() ? *it : name;
}

void TDataSetModel::SetDateFormat(const QString& field, const QString& format) {
  m_dateFormats.insert(lower(field), format);
  const int c = FieldColumn(field);
  // Without rows there is no last index to name, and nothing to repaint.
  if (c >= 0 && m_rowCount > 0) emit dataChanged(index(0, c), index(m_rowCount - 1, c));
}

QString TDataSetModel::DateFormat(int column) const {
  return m_dateFormats.value(lower(FieldName(column)));
}

void TDataSetModel::SetMoneyField(const QString& field, bool money) {
  const int c = FieldColumn(field);
  // Has to be read before the insert, which changes the answer. A Money field set to true goes
  // from true to true and stays silent; set to false, it changes and its column is repainted.
  const bool was = c >= 0 && IsMoneyColumn(c);
  m_moneyFields.insert(lower(field), money);
  // Told only when the column's texts change: a list read again sets the same
  // kinds, and every change makes the footer count the rows again.
  if (c >= 0 && m_rowCount > 0 && was != IsMoneyColumn(c)) emit dataChanged(index(0, c), index(m_rowCount - 1, c));
}

bool TDataSetModel::IsMoneyColumn(int column) const {
  // An explicit setting wins over the field kind in both directions: it can make another field
  // show as money or stop a Money field from doing so.
  const auto it = m_moneyFields.constFind(lower(FieldName(column)));
  if (it != m_moneyFields.constEnd()) return *it;
  return FieldKind(column) == TFieldKind::Money;
}

void TDataSetModel::SetKeyField(const QString& field) { m_keyField = field; }

int TDataSetModel::KeyColumn() const {
  if (m_columnCount == 0) return -1;
  // With no key field named, the first column serves as the key. A named field that is absent
  // gives -1 and does not fall back to the first column.
  if (m_keyField.isEmpty()) return 0;
  return FieldColumn(m_keyField);
}

// ---------------------------------------------------------------- rows

int TDataSetModel::SourceRow(int viewRow) const {
  if (viewRow < 0 || viewRow >= m_rowCount) return -1;
  return identity() ? viewRow : m_rows[viewRow];
}

// Gives -1 for a record that the filters hide. The inverse map is filled on the first call after a
// change, so a run of lookups, as in relayout, costs one pass over the rows and not one search per
// row.
int TDataSetModel::ViewRow(int sourceRow) const {
  if (identity()) return sourceRow >= 0 && sourceRow < m_rowCount ? sourceRow : -1;
  if (!m_inverseValid) {
    const int total = m_dataSet ? m_dataSet->RecordCount() : 0;
    // With 5 records and m_rows {4, 0, 2} the result is {1, -1, 2, -1, 0}: record 4 is shown in
    // view row 0, and records 1 and 3 are hidden.
    m_viewOfSource.fill(-1, total);
    for (int v = 0; v < m_rows.size(); ++v)
      if (m_rows[v] >= 0 && m_rows[v] < total) m_viewOfSource[m_rows[v]] = v;
    m_inverseValid = true;
  }
  return sourceRow >= 0 && sourceRow < m_viewOfSource.size() ? m_viewOfSource[sourceRow] : -1;
}

QVariant TDataSetModel::Value(int viewRow, int column) const {
  const int src = SourceRow(viewRow);
  if (src < 0 || !m_dataSet) return {};
  return m_dataSet->ValueAt(src, column);
}

QVariant TDataSetModel::Key(int viewRow) const { return Value(viewRow, KeyColumn()); }

// Booleans become words here because DisplayText gives an empty string for them; in a view they
// appear through the check state instead. rowPasses uses the same two words, so a filter matches
// what this returns.
QString TDataSetModel::Text(int viewRow, int column) const {
  const QVariant v = Value(viewRow, column);
  if (FieldKind(column) == TFieldKind::Boolean && v.isValid())
    return v.toBool() ? QStringLiteral("Да") : QStringLiteral("Нет");
  return DisplayText(v, column);
}

// ---------------------------------------------------------------- texts

QString TDataSetModel::FormatMoney(double value) {
  return DecimalRound::MoneyText(value, QLatin1Char(' '));
}

QString TDataSetModel::FormatNumber(double value) {
  if (!std::isfinite(value)) return {};
  // The bound keeps the cast to qint64 within range. Larger whole numbers go to the general
  // format, where 1e15 comes out as "1e+15".
  if (value == std::trunc(value) && std::fabs(value) < 1e15) return QString::number(qint64(value));
  // Fifteen digits hide binary rounding noise: 0.1 + 0.2 shows as 0.3.
  return QString::number(value, 'g', 15);
}

// An invalid result means "not a date", and DisplayText then tries the other forms.
QDateTime TDataSetModel::DateValue(const QVariant& v, int column) const {
  if (!v.isValid() || v.isNull()) return {};
  const int t = v.typeId();
  if (t == QMetaType::QDate) return QDateTime(v.toDate(), QTime(0, 0));
  if (t == QMetaType::QDateTime) return v.toDateTime();
  // Text is examined only in a column of unknown kind, so a declared text field that happens to
  // look like a date is shown as it was written.
  if (t != QMetaType::QString || FieldKind(column) != TFieldKind::Unknown) return {};
  // An expression such as MAX(f_Date) gives the stored ISO text back.
  static const QRegularExpression iso(QStringLiteral(
      "^(\\d{4}-\\d{2}-\\d{2})(?:[ T](\\d{2}:\\d{2}(?::\\d{2}(?:\\.\\d{1,3})?)?))?$"));
  const QRegularExpressionMatch m = iso.match(v.toString());
  if (!m.hasMatch()) return {};
  const QDate date = QDate::fromString(m.captured(1), Qt::ISODate);
  // The pattern checks only the digits: "2024-02-30" matches it and is turned down here, so it is
  // shown as plain text.
  if (!date.isValid()) return {};
  if (m.captured(2).isEmpty()) return QDateTime(date, QTime(0, 0));
  const QTime time = QTime::fromString(m.captured(2), Qt::ISODateWithMs);
  // A bad time such as "25:10" rejects the whole value, so the text is shown unchanged and not as
  // a date with its time lost.
  return time.isValid() ? QDateTime(date, time) : QDateTime();
}

QString TDataSetModel::DisplayText(const QVariant& v, int column) const {
  if (!v.isValid() || v.isNull()) return {};
  const int t = v.typeId();
  const QDateTime dt = DateValue(v, column);
  if (dt.isValid()) {
    const auto it = m_dateFormats.constFind(lower(FieldName(column)));
    // A format set for the field comes before the time-only rule, so it also applies to values
    // stored on kTimeOnlyDay.
    if (it != m_dateFormats.constEnd()) return dt.toString(*it);
    if (dt.date() == kTimeOnlyDay) return dt.time().toString(QStringLiteral("HH:mm"));
    return dt.date().toString(kDefaultDateFormat);
  }
  // Left blank because data() reports the value through Qt::CheckStateRole; a word here would
  // stand beside the check box.
  if (t == QMetaType::Bool) return {};
  if (isNumericType(t)) {
    if (IsMoneyColumn(column)) return FormatMoney(v.toDouble());
    // Only floating-point values are reformatted. Integers keep their own text, since a large
    // 64-bit value would lose digits on its way through a double.
    if (t == QMetaType::Double || t == QMetaType::Float) return FormatNumber(v.toDouble());
    return v.toString();
  }
  if (t == QMetaType::QByteArray) {
    if (FieldKind(column) == TFieldKind::Blob) return QStringLiteral("(двоичные данные)");
    return QString::fromUtf8(v.toByteArray());
  }
  if (t == QMetaType::QString && IsMoneyColumn(column)) {
    // An amount kept as decimal text ("24.075") shows as the amount it is.
    bool ok = false;
    const double number = v.toString().trimmed().toDouble(&ok);
    // Text that is not a finite number falls through and is shown as it is.
    if (ok && std::isfinite(number)) return FormatMoney(number);
  }
  return v.toString();
}

// ---------------------------------------------------------------- model

int TDataSetModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : m_rowCount;
}

int TDataSetModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : m_columnCount;
}

QVariant TDataSetModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || !m_dataSet) return {};
  const int column = index.column();
  switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole: {
      return DisplayText(Value(index.row(), column), column);
    }
    case Qt::EditRole:
      return Value(index.row(), column);
    case Qt::CheckStateRole: {
      if (FieldKind(column) != TFieldKind::Boolean) return {};
      // An empty value converts to false, so it shows as unchecked.
      return Value(index.row(), column).toBool() ? Qt::Checked : Qt::Unchecked;
    }
    case Qt::TextAlignmentRole: {
      const TFieldKind k = FieldKind(column);
      if (k == TFieldKind::Integer || k == TFieldKind::Float || k == TFieldKind::Money)
        return int(Qt::AlignRight | Qt::AlignVCenter);
      if (k == TFieldKind::Boolean) return int(Qt::AlignCenter);
      return int(Qt::AlignLeft | Qt::AlignVCenter);
    }
    case Qt::ForegroundRole:
    case Qt::FontRole:
    case Qt::BackgroundRole:
      // The callback is given the source row, so a style stays with its record however the view is
      // sorted or filtered.
      return RowStyle ? RowStyle(SourceRow(index.row()), role) : QVariant();
    default:
      return {};
  }
}

QVariant TDataSetModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal) return QAbstractTableModel::headerData(section, orientation, role);
  if (role == Qt::DisplayRole || role == Qt::ToolTipRole) return Caption(section);
  return {};
}

Qt::ItemFlags TDataSetModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  // Without Qt::ItemIsEditable views open no editor on a cell. The drag flag is what leads a view
  // to call mimeData.
  return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsDragEnabled | Qt::ItemNeverHasChildren;
}

// ---------------------------------------------------------------- drag

QString TDataSetModel::KeysMimeType() { return QStringLiteral("application/x-orvanta-keys"); }

QStringList TDataSetModel::mimeTypes() const { return {KeysMimeType()}; }

QMimeData* TDataSetModel::KeysMime(const QVariantList& keys) const {
  QByteArray bytes;
  QDataStream out(&bytes, QIODevice::WriteOnly);
  // The stream version is fixed on both sides; KeysFromMime has to use the same one to read these
  // bytes back.
  out.setVersion(QDataStream::Qt_6_4);
  out << keys;
  auto* mime = new QMimeData;
  mime->setData(KeysMimeType(), bytes);
  return mime;
}

QVariantList TDataSetModel::KeysFromMime(const QMimeData* mime) {
  if (!mime || !mime->hasFormat(KeysMimeType())) return {};
  QDataStream in(mime->data(KeysMimeType()));
  in.setVersion(QDataStream::Qt_6_4);
  QVariantList keys;
  in >> keys;
  // A damaged or cut-off stream yields no keys at all, not the part that was read before the
  // error.
  if (in.status() != QDataStream::Ok) return {};
  return keys;
}

QMimeData* TDataSetModel::mimeData(const QModelIndexList& indexes) const {
  // A selection lists every cell, so rows are collected in a set: two rows selected across three
  // columns give six indexes but two keys. The set also puts the keys in view order.
  std::set<int> rows;
  for (const QModelIndex& i : indexes)
    if (i.isValid()) rows.insert(i.row());
  QVariantList keys;
  for (int r : rows) keys << Key(r);
  return KeysMime(keys);
}

// ---------------------------------------------------------------- sorting and filters

void TDataSetModel::computeOrder() {
  // An empty m_order stands for the data set's own order; applyFilters relies on that.
  m_order.clear();
  if (m_sortColumn < 0 || !m_dataSet || m_sortColumn >= m_columnCount) return;
  const int total = m_dataSet->RecordCount();
  // Keys are made once per record, so the many comparisons of the sort neither fetch nor convert
  // cell values again.
  std::vector<SortKey> keys(static_cast<size_t>(total));
  if (m_dataSet->Field(m_sortColumn).Kind == TFieldKind::DateTime) {
    // Dates are read raw so that dateKeyOf can use the digits of stored text directly.
    for (int r = 0; r < total; ++r) keys[size_t(r)] = dateKeyOf(m_dataSet->RawAt(r, m_sortColumn));
  } else {
    for (int r = 0; r < total; ++r) keys[size_t(r)] = keyOf(m_dataSet->ValueAt(r, m_sortColumn));
  }
  m_order.resize(total);
  for (int r = 0; r < total; ++r) m_order[r] = r;
  // Descending order swaps the operands and does not reverse the result, so records with equal
  // keys keep the data set's order in both directions. Empty values come first when ascending and
  // last when descending.
  if (m_sortOrder == Qt::AscendingOrder)
    std::stable_sort(m_order.begin(), m_order.end(),
                     [&](int a, int b) { return keyLess(keys[size_t(a)], keys[size_t(b)]); });
  else
    std::stable_sort(m_order.begin(), m_order.end(),
                     [&](int a, int b) { return keyLess(keys[size_t(b)], keys[size_t(a)]); });
}

bool TDataSetModel::FilterMatches(const QString& filter, const QString& text) {
  if (filter.isEmpty()) return true;
  // The added '%' makes the filter match from the start of the text: "12" becomes "12%" and finds
  // "125" but not "312".
  return SqlDialect::Like(filter + QLatin1Char('%'), text);
}

// A row has to satisfy every filter. The data set is used unchecked here, so callers must have
// one.
bool TDataSetModel::rowPasses(int sourceRow) const {
  for (auto it = m_filters.constBegin(); it != m_filters.constEnd(); ++it) {
    const int column = it.key();
    const QVariant v = m_dataSet->ValueAt(sourceRow, column);
    QString text;
    if (FieldKind(column) == TFieldKind::Boolean && v.isValid())
      text = v.toBool() ? QStringLiteral("Да") : QStringLiteral("Нет");
    else
      text = DisplayText(v, column);
    // The shown text is tried first. An amount of 1234567 is grouped on screen, yet "12345" finds
    // it through the second test.
    if (FilterMatches(it.value(), text)) continue;
    // A number also matches as typed without the thousands groups.
    if (isNumericType(v.typeId()) && FilterMatches(it.value(), FormatNumber(v.toDouble()))) continue;
    return false;
  }
  return true;
}

void TDataSetModel::applyFilters() {
  m_rows.clear();
  m_inverseValid = false;
  const int total = m_dataSet ? m_dataSet->RecordCount() : 0;
  if (identity()) {
    // m_rows stays empty in this case; only the row count is needed.
    m_rowCount = total;
    return;
  }
  m_rows.reserve(total);
  for (int i = 0; i < total; ++i) {
    // Walking m_order keeps the sorting among the rows that pass: with order {2, 0, 1} and record
    // 0 filtered out, m_rows becomes {2, 1}.
    const int src = m_order.isEmpty() ? i : m_order[i];
    if (m_filters.isEmpty() || rowPasses(src)) m_rows << src;
  }
  m_rowCount = int(m_rows.size());
}

void TDataSetModel::rebuild() {
  computeOrder();
  applyFilters();
}

void TDataSetModel::relayout(const std::function<void()>& change) {
  // Sent before the persistent indexes are listed, because views and selection models save their
  // state as persistent indexes in answer to this signal.
  emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
  // Persistent indexes (the current row, the selection) follow their rows;
  // those of rows that are no longer shown become invalid.
  const QModelIndexList before = persistentIndexList();
  QVector<int> sources;
  sources.reserve(before.size());
  // Source rows are noted before the change, since a view row number means another record
  // afterwards. The change itself must leave the data set's rows alone, or these numbers would no
  // longer fit.
  for (const QModelIndex& i : before) sources << SourceRow(i.row());
  change();
  QModelIndexList after;
  after.reserve(before.size());
  for (int k = 0; k < before.size(); ++k) {
    // A current cell on record 4 in view row 0 moves to view row 3 if the new order puts record 4
    // there.
    const int v = ViewRow(sources[k]);
    after << (v >= 0 ? index(v, before[k].column()) : QModelIndex());
  }
  changePersistentIndexList(before, after);
  emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
  emit RowsRearranged();
}

void TDataSetModel::sort(int column, Qt::SortOrder order) {
  // A column past the end counts as no sorting, like a negative one, and brings back the data
  // set's own order.
  if (column >= m_columnCount) column = -1;
  relayout([&] {
    m_sortColumn = column;
    m_sortOrder = order;
    rebuild();
  });
}

void TDataSetModel::SetFilter(int column, const QString& text) {
  if (column < 0 || column >= m_columnCount) return;
  // A column without a filter reads as empty text, so clearing it again causes no relayout.
  if (m_filters.value(column) == text) return;
  relayout([&] {
    // Empty filters are removed, not stored, so that an empty m_filters reliably means that
    // nothing is filtered.
    if (text.isEmpty()) m_filters.remove(column);
    else m_filters.insert(column, text);
    // The sort order does not depend on the filters, so it is not computed again.
    applyFilters();
  });
}

void TDataSetModel::ClearFilters() {
  if (m_filters.isEmpty()) return;
  relayout([&] {
    m_filters.clear();
    applyFilters();
  });
}

// ---------------------------------------------------------------- summaries

double TDataSetModel::Sum(int column) const {
  // Only the rows now shown are added up, so the total follows the filters. Text that is not a
  // number counts as 0.
  if (!m_dataSet || column < 0 || column >= m_columnCount) return 0;
  double sum = 0;
  for (int v = 0; v < m_rowCount; ++v) {
    const QVariant value = m_dataSet->ValueAt(SourceRow(v), column);
    if (value.isValid()) sum += value.toDouble();
  }
  return sum;
}

// Counts the shown rows whose cell in this column is not null, so the result can be lower than the
// row count.
int TDataSetModel::Count(int column) const {
  if (!m_dataSet || column < 0 || column >= m_columnCount) return 0;
  int count = 0;
  for (int v = 0; v < m_rowCount; ++v)
    if (!m_dataSet->IsNullAt(SourceRow(v), column)) ++count;
  return count;
}

// ---------------------------------------------------------------- data set signals

void TDataSetModel::dataSetReset() {
  // Has to come before the columns, fields or rows change: views must not see new counts while
  // they still hold old indexes.
  beginResetModel();
  const bool active = m_dataSet && m_dataSet->Active();
  m_columnCount = active ? m_dataSet->FieldCount() : 0;
  // The fields are kept here: views and listeners may ask for the old ones
  // while the data set has already dropped them.
  m_fields.clear();
  for (int c = 0; c < m_columnCount; ++c) m_fields << m_dataSet->Field(c);
  if (active) {
    // A re-read of the same fields keeps the sorting and the filters; other
    // fields drop them. A closed data set keeps them for its next opening.
    QStringList fields;
    for (int c = 0; c < m_columnCount; ++c) fields << m_dataSet->Field(c).Name.toLower();
    // Names are compared in order and without regard to case. Filters and sorting are held by
    // column number, so after a change from (id, name) to (name, id) they would apply to the wrong
    // fields.
    if (fields != m_lastFields) {
      m_sortColumn = -1;
      m_filters.clear();
      m_lastFields = fields;
    }
  }
  if (active) {
    rebuild();
  } else {
    // Only the row maps are emptied. The sort column, the filters and m_lastFields stay, so
    // opening the same fields again restores the view.
    m_rows.clear();
    m_order.clear();
    m_inverseValid = false;
    m_rowCount = 0;
  }
  endResetModel();
  emit RowsRearranged();
}

// The row is repainted where it stands; its place in the sorting and its match with the filters
// are worked out again only at the next sort, filter change or reset. A hidden row needs no
// signal.
void TDataSetModel::dataSetRowChanged(int row) {
  const int v = ViewRow(row);
  if (v < 0 || m_columnCount == 0) return;
  emit dataChanged(index(v, 0), index(v, m_columnCount - 1));
}

void TDataSetModel::dataSetRowInserted(int row) {
  if (identity()) {
    beginInsertRows({}, row, row);
    // Qt expects the count to change between the begin and end calls. The data set must already
    // contain the new row when it sends its signal.
    m_rowCount = m_dataSet->RecordCount();
    endInsertRows();
    emit RowsRearranged();
    return;
  }
  // Later rows of the data set moved down by one; the new row is shown last
  // (where the user added it) when it passes the filters.
  for (int& r : m_order)
    if (r >= row) ++r;
  for (int& r : m_rows)
    if (r >= row) ++r;
  // Recorded even if the filters hide the row, so that a later filter change can find it.
  // Inserting at 1 turns {2, 0, 1} into {3, 0, 2} and then {3, 0, 2, 1}.
  if (!m_order.isEmpty()) m_order << row;
  m_inverseValid = false;
  // Checked only after the renumbering, because a hidden new row still shifts the records behind
  // it.
  if (!rowPasses(row)) return;
  beginInsertRows({}, m_rowCount, m_rowCount);
  m_rows << row;
  m_rowCount = int(m_rows.size());
  endInsertRows();
  emit RowsRearranged();
}

void TDataSetModel::dataSetRowRemoved(int row) {
  if (identity()) {
    beginRemoveRows({}, row, row);
    m_rowCount = m_dataSet->RecordCount();
    endRemoveRows();
    emit RowsRearranged();
    return;
  }
  // The record leaves the order before the later ones are renumbered; the other way round, its old
  // neighbour would have taken the same number.
  m_order.removeOne(row);
  for (int& r : m_order)
    if (r > row) --r;
  const int v = int(m_rows.indexOf(row));
  // Announced while m_rows still holds the row, as Qt requires. A row the filters hide has no view
  // row, so nothing is announced for it.
  if (v >= 0) beginRemoveRows({}, v, v);
  if (v >= 0) m_rows.remove(v);
  // Needed for hidden rows as well, and before endRemoveRows, when views start reading again.
  // Removing record 1 from {2, 0, 1} takes out view row 2 and leaves {1, 0}.
  for (int& r : m_rows)
    if (r > row) --r;
  m_rowCount = int(m_rows.size());
  m_inverseValid = false;
  if (v >= 0) {
    endRemoveRows();
    emit RowsRearranged();
  }
}
