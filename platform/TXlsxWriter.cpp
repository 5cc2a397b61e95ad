#include "TXlsxWriter.h"

#include <xlsxwriter.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "Errors.h"

namespace {
// Excel's limit of characters in one cell.
constexpr int kMaxCellText = 32767;

QByteArray cellText(const QString& text) { return text.left(kMaxCellText).toUtf8(); }
}  // namespace

TXlsxWriter::TXlsxWriter(const QString& path) : m_path(path) {
  const QFileInfo info(path);
  m_tempPath = info.absoluteDir().filePath(QStringLiteral(".~") + info.fileName());
  QFile::remove(m_tempPath);
  m_workbook = workbook_new(QFile::encodeName(m_tempPath).constData());
  if (!m_workbook) throw TFileError(QStringLiteral("Не удалось создать файл %1").arg(path));
  m_bold = workbook_add_format(m_workbook);
  format_set_bold(m_bold);
  m_date = workbook_add_format(m_workbook);
  format_set_num_format(m_date, "dd.mm.yyyy");
  m_dateTime = workbook_add_format(m_workbook);
  format_set_num_format(m_dateTime, "dd.mm.yyyy hh:mm:ss");
  lxw_format** strong[] = {&m_strong, &m_strongDate, &m_strongDateTime};
  for (lxw_format** f : strong) {
    *f = workbook_add_format(m_workbook);
    format_set_bold(*f);
    format_set_font_color(*f, LXW_COLOR_BLACK);
    format_set_font_size(*f, 12);
    format_set_font_name(*f, "Times New Roman");
  }
  format_set_num_format(m_strongDate, "dd.mm.yyyy");
  format_set_num_format(m_strongDateTime, "dd.mm.yyyy hh:mm:ss");
}

TXlsxWriter::~TXlsxWriter() {
  if (m_workbook) {
    // Closing is the only way to free the workbook; the half-written file goes.
    workbook_close(m_workbook);
    QFile::remove(m_tempPath);
  }
}

void TXlsxWriter::check(int error, const char* what) const {
  if (error != LXW_NO_ERROR)
    throw TFileError(QStringLiteral("Ошибка записи файла Excel (%1): %2")
                         .arg(QString::fromLatin1(what), QString::fromUtf8(lxw_strerror(lxw_error(error)))));
}

void TXlsxWriter::AddSheet(const QString& name) {
  QString n = name;
  for (const QChar c : QStringLiteral("[]:*?/\\")) n.replace(c, QLatin1Char('_'));
  n = n.left(31);
  m_sheet = workbook_add_worksheet(m_workbook, n.isEmpty() ? nullptr : n.toUtf8().constData());
  if (!m_sheet) throw TFileError(QStringLiteral("Не удалось добавить лист \"%1\"").arg(name));
}

void TXlsxWriter::WriteHeader(int row, int column, const QString& text) {
  check(worksheet_write_string(m_sheet, lxw_row_t(row), lxw_col_t(column), cellText(text).constData(), m_bold),
        "header");
}

void TXlsxWriter::WriteString(int row, int column, const QString& text) {
  if (text.isEmpty()) return;
  check(worksheet_write_string(m_sheet, lxw_row_t(row), lxw_col_t(column), cellText(text).constData(), nullptr),
        "string");
}

void TXlsxWriter::WriteNumber(int row, int column, double value) {
  check(worksheet_write_number(m_sheet, lxw_row_t(row), lxw_col_t(column), value, nullptr), "number");
}

void TXlsxWriter::WriteDateTime(int row, int column, const QDateTime& value, bool withTime) {
  if (!value.isValid()) return;
  lxw_datetime dt{value.date().year(), value.date().month(), value.date().day(),
                  withTime ? value.time().hour() : 0, withTime ? value.time().minute() : 0,
                  withTime ? double(value.time().second()) : 0.0};
  check(worksheet_write_datetime(m_sheet, lxw_row_t(row), lxw_col_t(column), &dt, withTime ? m_dateTime : m_date),
        "date");
}

void TXlsxWriter::WriteValue(int row, int column, const QVariant& value) {
  if (!value.isValid() || value.isNull()) return;
  switch (value.typeId()) {
    case QMetaType::Bool:
      WriteString(row, column, value.toBool() ? QStringLiteral("Да") : QStringLiteral("Нет"));
      return;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
      WriteNumber(row, column, value.toDouble());
      return;
    case QMetaType::QDate:
      WriteDateTime(row, column, QDateTime(value.toDate(), QTime(0, 0)), false);
      return;
    case QMetaType::QDateTime:
      WriteDateTime(row, column, value.toDateTime(), true);
      return;
    default:
      WriteString(row, column, value.toString());
  }
}

void TXlsxWriter::SetColumnWidth(int column, double width) {
  check(worksheet_set_column(m_sheet, lxw_col_t(column), lxw_col_t(column), width, nullptr), "width");
}

void TXlsxWriter::WriteStrong(int row, int column, const QVariant& value) {
  const lxw_row_t r = lxw_row_t(row);
  const lxw_col_t c = lxw_col_t(column);
  if (!value.isValid() || value.isNull()) {
    check(worksheet_write_blank(m_sheet, r, c, m_strong), "blank");
    return;
  }
  switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
      check(worksheet_write_number(m_sheet, r, c, value.toDouble(), m_strong), "number");
      return;
    case QMetaType::QDate:
    case QMetaType::QDateTime: {
      const bool withTime = value.typeId() == QMetaType::QDateTime;
      const QDateTime v = withTime ? value.toDateTime() : QDateTime(value.toDate(), QTime(0, 0));
      if (!v.isValid()) return;
      lxw_datetime dt{v.date().year(), v.date().month(), v.date().day(), withTime ? v.time().hour() : 0,
                      withTime ? v.time().minute() : 0, withTime ? double(v.time().second()) : 0.0};
      check(worksheet_write_datetime(m_sheet, r, c, &dt, withTime ? m_strongDateTime : m_strongDate), "date");
      return;
    }
    default: {
      const QString text = value.typeId() == QMetaType::Bool ? (value.toBool() ? QStringLiteral("Да") : QStringLiteral("Нет"))
                                                               : value.toString();
      check(worksheet_write_string(m_sheet, r, c, cellText(text).constData(), m_strong), "string");
    }
  }
}

void TXlsxWriter::SetStrongColumn(int column, double width) {
  check(worksheet_set_column(m_sheet, lxw_col_t(column), lxw_col_t(column), width, m_strong), "column");
}

int TXlsxWriter::AddFormat(const TCellFormat& f) {
  lxw_format* format = workbook_add_format(m_workbook);
  if (f.Bold) format_set_bold(format);
  if (!f.FontName.isEmpty()) format_set_font_name(format, f.FontName.toUtf8().constData());
  if (f.FontSize > 0) format_set_font_size(format, f.FontSize);
  if (f.Black) format_set_font_color(format, LXW_COLOR_BLACK);
  if (f.Centred) format_set_align(format, LXW_ALIGN_CENTER);
  if (f.ThinBorder) format_set_border(format, LXW_BORDER_THIN);
  m_formats << format;
  return int(m_formats.size()) - 1;
}

void TXlsxWriter::WriteFormatted(int row, int column, const QString& text, int format) {
  lxw_format* f = m_formats.value(format, nullptr);
  if (text.isEmpty())
    check(worksheet_write_blank(m_sheet, lxw_row_t(row), lxw_col_t(column), f), "blank");
  else
    check(worksheet_write_string(m_sheet, lxw_row_t(row), lxw_col_t(column), cellText(text).constData(), f),
          "string");
}

void TXlsxWriter::Close() {
  if (!m_workbook) return;
  const lxw_error error = workbook_close(m_workbook);
  m_workbook = nullptr;
  if (error != LXW_NO_ERROR) {
    QFile::remove(m_tempPath);
    throw TFileError(QStringLiteral("Не удалось записать файл %1: %2")
                         .arg(m_path, QString::fromUtf8(lxw_strerror(error))));
  }
  if (QFile::exists(m_path) && !QFile::remove(m_path)) {
    QFile::remove(m_tempPath);
    throw TFileError(QStringLiteral("Файл %1 занят другой программой").arg(m_path));
  }
  if (!QFile::rename(m_tempPath, m_path)) {
    QFile::remove(m_tempPath);
    throw TFileError(QStringLiteral("Не удалось записать файл %1").arg(m_path));
  }
}
