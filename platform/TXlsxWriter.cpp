/*
 * Builds a workbook in libxlsxwriter's structures and turns it into the target file at the end.
 * The constructor makes the shared formats, AddSheet sets the one sheet that later writes go to,
 * and Close finishes the job. Text, plain values and strong cells pass through writeText,
 * writeDateTime and writeValue, which pick the cell kind and the format; cells with a number
 * format code of their own go straight to the library with a cached format. AddSheet must come
 * before the first write, and no write may follow Close, because closing frees the workbook
 * together with its sheets and formats.
 */
#include "TXlsxWriter.h"

#include <xlsxwriter.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "Errors.h"

namespace {
// Excel's limit of characters in one cell.
constexpr int kMaxCellText = 32767;

// The cut counts UTF-16 units and comes before the conversion: in UTF-8 a Cyrillic letter takes
// two bytes, so a cut by bytes would shorten such texts far below the limit.
QByteArray cellText(const QString& text) { return text.left(kMaxCellText).toUtf8(); }
}  // namespace

TXlsxWriter::TXlsxWriter(const QString& path) : m_path(path) {
  const QFileInfo info(path);
  // For "report.xlsx" the temporary file is ".~report.xlsx" in the same folder, so that the final
  // rename does not have to cross to another disk. One left there by an earlier run is removed
  // first.
  m_tempPath = info.absoluteDir().filePath(QStringLiteral(".~") + info.fileName());
  QFile::remove(m_tempPath);
  m_workbook = workbook_new(QFile::encodeName(m_tempPath).constData());
  if (!m_workbook) throw TFileError(QStringLiteral("Не удалось создать файл %1").arg(path));
  TCellFormat bold;
  bold.Bold = true;
  m_bold = makeFormat(bold);
  m_wrap = makeFormat({});
  format_set_text_wrap(m_wrap);
  // The plain style has no text format on purpose: writeText gives the wrapping format only to
  // cells that come without one.
  m_plain = {nullptr, makeFormat({}, "dd.mm.yyyy"), makeFormat({}, "dd.mm.yyyy hh:mm:ss")};
  TCellFormat strong = bold;
  strong.FontName = QStringLiteral("Times New Roman");
  strong.FontSize = 12;
  strong.Black = true;
  m_strong = {makeFormat(strong), makeFormat(strong, "dd.mm.yyyy"), makeFormat(strong, "dd.mm.yyyy hh:mm:ss")};
}

TXlsxWriter::~TXlsxWriter() {
  if (m_workbook) {
    // Closing is the only way to free the workbook; the half-written file goes.
    workbook_close(m_workbook);
    QFile::remove(m_tempPath);
  }
}

// Turns a libxlsxwriter error code into a TFileError; the word in what names the kind of write
// that failed and appears in the message.
void TXlsxWriter::check(int error, const char* what) const {
  if (error != LXW_NO_ERROR)
    throw TFileError(QStringLiteral("Ошибка записи файла Excel (%1): %2")
                         .arg(QString::fromLatin1(what), QString::fromUtf8(lxw_strerror(lxw_error(error)))));
}

void TXlsxWriter::AddSheet(const QString& name) {
  QString n = name;
  // Each forbidden character becomes one underscore, so the length stays the same and the cut to
  // 31 comes after: "План/факт" gives "План_факт". An empty name goes to the library as null,
  // which makes it number the sheet itself ("Sheet1").
  for (const QChar c : QStringLiteral("[]:*?/\\")) n.replace(c, QLatin1Char('_'));
  n = n.left(31);
  m_sheet = workbook_add_worksheet(m_workbook, n.isEmpty() ? nullptr : n.toUtf8().constData());
  if (!m_sheet) throw TFileError(QStringLiteral("Не удалось добавить лист \"%1\"").arg(name));
}

// The format belongs to the workbook and is freed with it, so nothing here deletes one. Properties
// left at their defaults are not set and keep the library's own.
lxw_format* TXlsxWriter::makeFormat(const TCellFormat& f, const char* numberFormat) {
  lxw_format* format = workbook_add_format(m_workbook);
  if (f.Bold) format_set_bold(format);
  if (!f.FontName.isEmpty()) format_set_font_name(format, f.FontName.toUtf8().constData());
  if (f.FontSize > 0) format_set_font_size(format, f.FontSize);
  if (f.Black) format_set_font_color(format, LXW_COLOR_BLACK);
  if (f.Centred) format_set_align(format, LXW_ALIGN_CENTER);
  if (f.ThinBorder) format_set_border(format, LXW_BORDER_THIN);
  if (numberFormat) format_set_num_format(format, numberFormat);
  return format;
}

lxw_format* TXlsxWriter::numberFormat(const QString& code) {
  if (code.isEmpty()) return nullptr;
  // The reference points into the hash: a code met for the first time gets a null entry, which the
  // next line fills. A thousand cells in "0.00" thus share one format instead of adding a thousand
  // to the workbook.
  lxw_format*& format = m_numberFormats[code];
  if (!format) format = makeFormat({}, code.toUtf8().constData());
  return format;
}

void TXlsxWriter::writeText(int row, int column, const QString& given, lxw_format* format) {
  // An empty text leaves the cell empty; with a format the cell still carries
  // it (its borders and font show).
  if (given.isEmpty()) {
    if (format) check(worksheet_write_blank(m_sheet, lxw_row_t(row), lxw_col_t(column), format), "blank");
    return;
  }
  // A text document's line and paragraph separators are line breaks in a cell.
  QString text = given;
  text.replace(QChar(0x2028), QLatin1Char('\n')).replace(QChar(0x2029), QLatin1Char('\n'));
  // Done before cellText cuts the text, so a Windows line break counts as one character against
  // the limit.
  text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  // Only a cell without a format gets the wrapping one. A cell can have a single format, so
  // replacing a given one would lose its bold, font or borders.
  if (!format && text.contains(QLatin1Char('\n'))) format = m_wrap;
  check(worksheet_write_string(m_sheet, lxw_row_t(row), lxw_col_t(column), cellText(text).constData(), format),
        "string");
}

void TXlsxWriter::writeDateTime(int row, int column, const QDateTime& value, bool withTime, const TStyle& style) {
  // An invalid date writes nothing at all, not even a blank cell with the style's format.
  if (!value.isValid()) return;
  // Without withTime the time is dropped from the stored value, not just hidden: 14:30 becomes
  // midnight. WriteDate differs in that it keeps the time.
  lxw_datetime dt{value.date().year(), value.date().month(), value.date().day(),
                  withTime ? value.time().hour() : 0, withTime ? value.time().minute() : 0,
                  withTime ? double(value.time().second()) : 0.0};
  check(worksheet_write_datetime(m_sheet, lxw_row_t(row), lxw_col_t(column), &dt,
                                 withTime ? style.DateTime : style.Date),
        "date");
}

void TXlsxWriter::writeValue(int row, int column, const QVariant& value, const TStyle& style) {
  if (!value.isValid() || value.isNull()) {
    writeText(row, column, {}, style.Text);
    return;
  }
  // Numbers share the style's text format, which is null in the plain style, so they show in
  // Excel's general format. A QDate is given midnight and goes the way of dates without a time.
  switch (value.typeId()) {
    case QMetaType::Bool:
      writeText(row, column, value.toBool() ? QStringLiteral("Да") : QStringLiteral("Нет"), style.Text);
      return;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
      check(worksheet_write_number(m_sheet, lxw_row_t(row), lxw_col_t(column), value.toDouble(), style.Text),
            "number");
      return;
    case QMetaType::QDate:
      writeDateTime(row, column, QDateTime(value.toDate(), QTime(0, 0)), false, style);
      return;
    case QMetaType::QDateTime:
      writeDateTime(row, column, value.toDateTime(), true, style);
      return;
    default:
      writeText(row, column, value.toString(), style.Text);
  }
}

void TXlsxWriter::WriteHeader(int row, int column, const QString& text) { writeText(row, column, text, m_bold); }

void TXlsxWriter::WriteString(int row, int column, const QString& text) { writeText(row, column, text, nullptr); }

void TXlsxWriter::WriteNumber(int row, int column, double value) { writeValue(row, column, value, m_plain); }

void TXlsxWriter::WriteNumber(int row, int column, double value, const QString& code) {
  check(worksheet_write_number(m_sheet, lxw_row_t(row), lxw_col_t(column), value, numberFormat(code)), "number");
}

void TXlsxWriter::WriteDate(int row, int column, const QDateTime& value, const QString& code) {
  if (!value.isValid()) return;
  const QTime t = value.time();
  // Milliseconds go in as a fraction of the seconds: 30 s and 250 ms give 30.25.
  lxw_datetime dt{value.date().year(), value.date().month(), value.date().day(), t.hour(), t.minute(),
                  t.second() + t.msec() / 1000.0};
  check(worksheet_write_datetime(m_sheet, lxw_row_t(row), lxw_col_t(column), &dt,
                                 numberFormat(code.isEmpty() ? QStringLiteral("dd.mm.yyyy") : code)),
        "date");
}

void TXlsxWriter::WriteDateTime(int row, int column, const QDateTime& value, bool withTime) {
  writeDateTime(row, column, value, withTime, m_plain);
}

void TXlsxWriter::WriteValue(int row, int column, const QVariant& value) { writeValue(row, column, value, m_plain); }

void TXlsxWriter::SetColumnWidth(int column, double width) {
  check(worksheet_set_column(m_sheet, lxw_col_t(column), lxw_col_t(column), width, nullptr), "width");
}

void TXlsxWriter::WriteStrong(int row, int column, const QVariant& value) {
  writeValue(row, column, value, m_strong);
}

void TXlsxWriter::SetStrongColumn(int column, double width) {
  check(worksheet_set_column(m_sheet, lxw_col_t(column), lxw_col_t(column), width, m_strong.Text), "column");
}

int TXlsxWriter::AddFormat(const TCellFormat& f) {
  // The number returned is the position in m_formats, from 0; formats are only appended, so a
  // number stays good for the life of the writer.
  m_formats << makeFormat(f);
  return int(m_formats.size()) - 1;
}

void TXlsxWriter::WriteFormatted(int row, int column, const QString& text, int format) {
  // A number that AddFormat never returned gives a null format, and the text is then written as a
  // plain cell.
  writeText(row, column, text, m_formats.value(format, nullptr));
}

void TXlsxWriter::Close() {
  if (!m_workbook) return;
  const lxw_error error = workbook_close(m_workbook);
  // workbook_close frees the workbook even when it reports an error. Cleared here, before any
  // throw, the pointer keeps the destructor from closing it again and makes a second Close do
  // nothing.
  m_workbook = nullptr;
  if (error != LXW_NO_ERROR) {
    QFile::remove(m_tempPath);
    throw TFileError(QStringLiteral("Не удалось записать файл %1: %2")
                         .arg(m_path, QString::fromUtf8(lxw_strerror(error))));
  }
  // QFile::rename does not overwrite an existing file, so the target has to be gone before the
  // temporary one can take its name.
  if (QFile::exists(m_path) && !QFile::remove(m_path)) {
    QFile::remove(m_tempPath);
    throw TFileError(QStringLiteral("Файл %1 занят другой программой").arg(m_path));
  }
  if (!QFile::rename(m_tempPath, m_path)) {
    QFile::remove(m_tempPath);
    throw TFileError(QStringLiteral("Не удалось записать файл %1").arg(m_path));
  }
}
