#pragma once
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

// The workbook "Карточка клиента (Excel)" writes: the thirteen main rows of
// the card as captions (column A) and values (column B), an empty row, then
// the client's sales list with its captions in row 15 and one row per sale.
namespace ClientCardWorkbook {

inline const QString kSheetName = QStringLiteral("Карточка клиента");
inline const QString kReplaceQuestion = QStringLiteral("Файл с таким именем уже существует. Заменить файл?");
inline const QString kOpenQuestion = QStringLiteral("Карточка клиента сохранена. Открыть карточку для просмотра?");
inline const QString kSaveFailed = QStringLiteral("Не удалось сохранить файл");

// The captions of column A, in order.
const QStringList& MainCaptions();

struct TCard {
  QVariantList MainValues;  // one per caption of MainCaptions: texts, dates
  QStringList SaleCaptions;
  QVector<QVariantList> SaleRows;  // one value per caption
};

// The name the workbook is saved under: ".xlsx" is added unless the name
// ends in it already.
QString WorkbookName(const QString& chosen);

// Writes the workbook (under a temporary name first: a failure leaves no
// partial file and an earlier file as it was). Column A and the caption row
// are bold black 12 pt "Times New Roman"; column widths follow the longest
// text. Throws TFileError.
void Write(const QString& path, const TCard& card);

}  // namespace ClientCardWorkbook
