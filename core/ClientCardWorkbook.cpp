/*
 * Lays out the client card as one worksheet: captions and values on top, the sales table below.
 * Write puts the cells out row by row while tracking the widest text of each column, and sets the
 * widths only at the end, when every text has been measured.
 */
#include "ClientCardWorkbook.h"

#include <QDateTime>
#include <QFileInfo>
#include <algorithm>

#include "ClientSales.h"
#include "SaleStore.h"
#include "TXlsxWriter.h"

namespace ClientCardWorkbook {

// Write pairs these with TCard::MainValues by position, so a change of order here must be made
// where the values are gathered too.
const QStringList& MainCaptions() {
  static const QStringList captions = {
      QStringLiteral("ИНН"),         QStringLiteral("Полное наименование"), QStringLiteral("Краткое наименование"),
      QStringLiteral("Телефон"),     QStringLiteral("Факс"),                QStringLiteral("E-mail"),
      QStringLiteral("Web-сайт"),    QStringLiteral("Дата создания"),       QStringLiteral("Тип"),
      QStringLiteral("Вид деятельности"), QStringLiteral("Количество сотрудников"), QStringLiteral("Откуда узнали"),
      QStringLiteral("Дополнительная информация")};
  return captions;
}

// The name "card.XLSX" stays as it is, while "card.v2" becomes "card.v2.xlsx" because only the
// last suffix counts.
QString WorkbookName(const QString& chosen) {
  if (QFileInfo(chosen).suffix().compare(QLatin1String("xlsx"), Qt::CaseInsensitive) == 0) return chosen;
  return chosen + QStringLiteral(".xlsx");
}

namespace {

// A date without a time of day is written as a date.
QVariant cellValue(const QVariant& v) {
  if (v.typeId() == QMetaType::QDateTime && v.toDateTime().time() == QTime(0, 0)) return v.toDateTime().date();
  return v;
}

// The width of the text in the column's units: its longest line, a little
// wider for the bold 12 pt captions.
double textWidth(const QVariant& v, bool strong) {
  QString text;
  if (!v.isValid() || v.isNull()) return 0;
  switch (v.typeId()) {
    case QMetaType::QDate:
    case QMetaType::QDateTime:
      text = ClientSales::DateText(v);
      break;
    case QMetaType::Double:
    case QMetaType::Float:
      text = SaleStore::DecimalText(v.toDouble());
      break;
    default:
      text = v.toString();
  }
  int longest = 0;
  for (const QString& line : text.split(QLatin1Char('\n'))) longest = std::max(longest, int(line.size()));
  // A line of 20 characters gives 22 as plain text and 27 in bold.
  return longest * (strong ? 1.25 : 1.0) + 2;
}

constexpr double kMinWidth = 8.43;
constexpr double kMaxWidth = 100;

}  // namespace

void Write(const QString& path, const TCard& card) {
  const QStringList& captions = MainCaptions();
  // At least two columns, since the main block fills A and B even when there are no sale captions,
  // and fit indexes widths by column.
  const int columns = std::max<int>(2, int(card.SaleCaptions.size()));
  QVector<double> widths(columns, kMinWidth);
  const auto fit = [&](int column, const QVariant& v, bool strong) {
    widths[column] = std::min(kMaxWidth, std::max(widths[column], textWidth(v, strong)));
  };

  TXlsxWriter out(path);
  out.AddSheet(kSheetName);
  for (int i = 0; i < captions.size(); ++i) {
    out.WriteStrong(i, 0, captions[i]);
    fit(0, captions[i], true);
    // A list shorter than the captions yields an invalid value here, which leaves the width alone.
    const QVariant value = cellValue(card.MainValues.value(i));
    out.WriteValue(i, 1, value);
    fit(1, value, false);
  }
  // Zero-based, so row 15 of the sheet. The 13 main rows take 0 to 12 and row 13 stays empty; a
  // 14th caption would use up that gap.
  const int captionRow = 14;
  for (int c = 0; c < card.SaleCaptions.size(); ++c) {
    out.WriteStrong(captionRow, c, card.SaleCaptions[c]);
    fit(c, card.SaleCaptions[c], true);
  }
  for (int r = 0; r < card.SaleRows.size(); ++r) {
    const QVariantList& row = card.SaleRows[r];
    // The captions set the width of the table: surplus values in a row are dropped, absent ones
    // are passed on as invalid values.
    for (int c = 0; c < card.SaleCaptions.size(); ++c) {
      const QVariant value = cellValue(row.value(c));
      // Column A is bold Times New Roman as a whole.
      if (c == 0)
        out.WriteStrong(captionRow + 1 + r, c, value);
      else
        out.WriteValue(captionRow + 1 + r, c, value);
      fit(c, value, c == 0);
    }
  }
  out.SetStrongColumn(0, widths[0]);
  for (int c = 1; c < columns; ++c) out.SetColumnWidth(c, widths[c]);
  out.Close();
}

}  // namespace ClientCardWorkbook
