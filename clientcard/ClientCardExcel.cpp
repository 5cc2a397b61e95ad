#include "ClientCardExcel.h"

#include <QFileInfo>
#include <QWidget>

#include "ClientCardWorkbook.h"
#include "ClientMainInfo.h"
#include "ClientSales.h"
#include "Errors.h"
#include "FileOpener.h"
#include "TClientSalesTab.h"
#include "TPrompter.h"
#include "TPropertyGrid.h"
#include "TUtility.h"
#include "TclientEditorForm.h"

namespace CW = ClientCardWorkbook;

namespace {

// The card that shows the client: the one the command came from (the card
// itself or a window inside it).
TclientEditorForm* cardOf(QWidget* parent, qint64 client) {
  for (QWidget* w = parent; w; w = w->parentWidget())
    if (auto* card = qobject_cast<TclientEditorForm*>(w)) return card->Tag == client ? card : nullptr;
  return nullptr;
}

// The thirteen main rows as the card holds them, unsaved edits included.
QVariantList mainValues(TclientEditorForm* card) {
  card->infoVerticalGrid->CommitEdit();
  QVariantList values;
  for (TPropertyRow* row : {card->MainINNRow, card->nameRow, card->shortNameRow, card->clientPhoneRow,
                            card->clientFaxRow, card->EMailRow, card->webRow, card->createDateRow, card->typeRow,
                            card->activityRow, card->numEmployeeRow, card->howKnowRow, card->dopInfoRow}) {
    const QVariant v = row->Value();
    values << (v.typeId() == QMetaType::QDate || v.typeId() == QMetaType::QDateTime ? v : QVariant(row->Text()));
  }
  return values;
}

// The file to write: asked until a new name is given or replacing is
// accepted; empty when the user cancelled.
QString askFile() {
  for (;;) {
    const QString chosen = TPrompter::Instance().SaveFileNameNoReplaceQuestion({}, {}, QStringLiteral("*.xlsx"));
    if (chosen.isEmpty()) return {};
    const QString path = CW::WorkbookName(chosen);
    if (!QFileInfo::exists(path) || TUtility::AskYesNo(CW::kReplaceQuestion)) return path;
  }
}

}  // namespace

namespace ClientCardExcel {

void Export(QWidget* parent, qint64 clientId) {
  TclientEditorForm* card = cardOf(parent, clientId);
  if (!card) return;
  TClientSalesTab* sales = TClientSalesTab::Of(card);
  CW::TCard workbook;
  try {
    // The exported table is read again first.
    if (sales) {
      sales->LoadSales();
      sales->FillWorkbook(workbook);
    }
  } catch (const TAppError& e) {
    TPrompter::Instance().Error(e.Text());
    return;
  }
  workbook.MainValues = mainValues(card);
  const QString path = askFile();
  if (path.isEmpty()) return;
  try {
    CW::Write(path, workbook);
  } catch (const TAppError& e) {
    TPrompter::Instance().Error(CW::kSaveFailed + QStringLiteral(": ") + e.Text());
    return;
  }
  if (TUtility::AskYesNo(CW::kOpenQuestion)) FileOpener::OpenWrittenFile(path);
}

}  // namespace ClientCardExcel
