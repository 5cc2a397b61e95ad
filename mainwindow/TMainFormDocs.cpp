// The documents register's commands and those both registers share (delete,
// print, export), the monthly documents, what a shown page loads, the
// document templates of the settings page and the client's print forms.
#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QPageSize>
#include <QTabWidget>
#include <QToolButton>
#include <QUrl>

#include "ClientRegistry.h"
#include "Errors.h"
#include "FileOpener.h"
#include "SaleDeletion.h"
#include "SaleDocEntry.h"
#include "SalesRegister.h"
#include "Seams.h"
#include "TConnection.h"
#include "TDataSet.h"
#include "TGrid.h"
#include "THelpForm.h"
#include "TMainForm.h"
#include "TPRINTFORM.h"
#include "TPrompter.h"
#include "TReportForm.h"
#include "TSession.h"
#include "TUtility.h"
#include "TemplateMenu.h"
#include "TclientListForm.h"
#include "TfmProductTreeForm.h"

namespace {

// Reads a field of the grid's current record. A closed or empty query, or a field the query lacks,
// gives an invalid QVariant, which callers turn into 0 or an empty string. When the grid reports
// no current row (below 0), row 0 is read, so a command on a non-empty list then works on its
// first record.
QVariant currentOf(TGrid* grid, TDataSet* query, const QString& field) {
  if (!query->Active() || query->IsEmpty()) return {};
  int row = grid->CurrentRow();
  if (row < 0) row = 0;
  const int column = query->FieldIndex(field);
  return column < 0 ? QVariant() : query->ValueAt(row, column);
}

// A null help form is allowed. The topic is compared with THelpForm's static CurrentHelpTopic, so
// coming back to a page whose topic is already current does not ask the form to show it again.
void showQuickHelp(THelpForm* help, int topic) {
  if (help && THelpForm::CurrentHelpTopic != topic) help->ShowQuickHelp(topic);
}

}  // namespace

// ---------------------------------------------------------------- delete

void TMainForm::btnDocDeleteClick() {
  // The command serves two registers. SalesOnDocsPage() picks the path: documents come from
  // mainDocQuery and DocsGrid, sales from SaleQuery and DocGrid2. In both, the refusal is checked
  // before the user is asked anything, and the list is read again only after a deletion went
  // through.
  TConnection* db = RegistryConnection();
  if (!db || !db->Connected()) return;
  const TSession& s = TSession::Current();
  if (SalesOnDocsPage()) {
    if (!mainDocQuery->Active() || mainDocQuery->IsEmpty()) return;
    const qint64 client = currentOf(DocsGrid, mainDocQuery, QStringLiteral("f_Client")).toLongLong();
    if (const QString refusal = SalesRegister::DeleteRefusal(*db, s, client); !refusal.isEmpty()) {
      TUtility::Warning(refusal);
      return;
    }
    // The question names the type, number and date of the current row, so the user sees which
    // document is about to go.
    const QString question = SalesRegister::DeleteDocumentQuestion(
        currentOf(DocsGrid, mainDocQuery, QStringLiteral("f_TypeName")).toString(),
        currentOf(DocsGrid, mainDocQuery, QStringLiteral("f_DocNumber")).toString(),
        currentOf(DocsGrid, mainDocQuery, QStringLiteral("f_DocDate")).toString());
    if (!TUtility::AskYesNo(question)) return;
    // On an error the method leaves before LoadSalesDocs, so the list and its current row stay as
    // they were.
    try {
      SalesRegister::DeleteDocument(*db, s, currentOf(DocsGrid, mainDocQuery, QStringLiteral("f_Id")).toLongLong());
    } catch (const TAppError& e) {
      TPrompter::Instance().Error(e.Text());
      return;
    }
    LoadSalesDocs();
    return;
  }
  if (!SaleQuery->Active() || SaleQuery->IsEmpty()) return;
  const qint64 client = currentOf(DocGrid2, SaleQuery, QStringLiteral("f_Client")).toLongLong();
  // The refusal stays in scope for the whole condition and the block under it. CanEditClient is
  // asked only when there is no refusal, because || stops at the first true part.
  if (const QString refusal = SalesRegister::DeleteRefusal(*db, s, client); !refusal.isEmpty() || !CanEditClient(client)) {
    // An empty refusal here means that CanEditClient said no, so the general no-rights text stands
    // in for it.
    TUtility::Warning(refusal.isEmpty() ? kNoRightsText : refusal);
    return;
  }
  // The question and the deletion are one call here; false means nothing needs reloading.
  if (!SaleDeletion::AskAndDelete(*db, currentOf(DocGrid2, SaleQuery, QStringLiteral("f_Id")).toLongLong())) return;
  LoadSalesDocs();
  // The column sums follow the reloaded rows, so they are worked out after LoadSalesDocs.
  UpdateSaleColumnSums();
}

// Returns true when the page has a delete command for the key, even if that command was then
// refused or declined. The providers page gives false, as do all pages other than the sales and
// products pages, so the caller can tell that the key was not used here.
bool TMainForm::DeleteKeyOnPage() {
  QWidget* page = pageControl->currentWidget();
  if (page == DocsTabSheet) {
    btnDocDeleteClick();
    return true;
  }
  if (page == skladTabSheet && !ProvidersMode) {
    btnProductDeleteClick();
    return true;
  }
  return false;
}

// ---------------------------------------------------------------- print, export, preview

void TMainForm::BtnDocPrintClick() {
  // PreviewRegister is a replaceable callback; while it is unset the print command does nothing.
  if (!PreviewRegister) return;
  if (SalesOnDocsPage()) PreviewRegister(DocsGrid, QPageSize::Letter);
  else PreviewRegister(DocGrid, QPageSize::A4);
}

void TMainForm::BtnMonthViewClick() {
  QString path = TPrompter::Instance().SaveFileName(QStringLiteral("Экспорт в MS Excel"), QStringLiteral("Table.xlsx"),
                                                    QStringLiteral("Excel (*.xlsx)"));
  if (path.isEmpty()) return;
  // The extension is added only when missing, whatever its case: "Table" becomes "Table.xlsx",
  // while "Table.XLSX" stays as typed.
  if (!path.endsWith(QStringLiteral(".xlsx"), Qt::CaseInsensitive)) path += QStringLiteral(".xlsx");
  try {
    (SalesOnDocsPage() ? DocsGrid : DocGrid2)->ExportToExcel(path);
    // The throw is caught just below, so a file that was written but could not be opened gives the
    // same warning as a failed export.
    if (!FileOpener::OpenWrittenFile(path)) throw TFileError(path);
  } catch (const std::exception&) {
    TUtility::Warning(QStringLiteral("Неизвестная ошибка"));
  }
}

void TMainForm::cxGridDBTableView5CellDblClick() {
  // The preview needs three keys from one row: the sale, the client and the document itself.
  if (!mainDocQuery->Active() || mainDocQuery->IsEmpty()) return;
  SaleDocEntry::PreviewDocument(fmSaleEditor, currentOf(DocsGrid, mainDocQuery, QStringLiteral("f_Sale")).toLongLong(),
                                currentOf(DocsGrid, mainDocQuery, QStringLiteral("f_Client")).toLongLong(),
                                currentOf(DocsGrid, mainDocQuery, QStringLiteral("f_Id")).toLongLong());
}

void TMainForm::btnDocShowClick() {
  if (!ReportForm || !mainDocQuery->Active() || mainDocQuery->IsEmpty()) return;
  // Printing a document needs its sale and client beside its id.
  ReportForm->Tag = currentOf(DocsGrid, mainDocQuery, QStringLiteral("f_Id")).toInt();
  ReportForm->SaleId = currentOf(DocsGrid, mainDocQuery, QStringLiteral("f_Sale")).toInt();
  ReportForm->ClientId = currentOf(DocsGrid, mainDocQuery, QStringLiteral("f_Client")).toLongLong();
  ReportForm->PrintDocument();
}

// ---------------------------------------------------------------- monthly documents

void TMainForm::CreateMonthDocuments() {
  TConnection* db = RegistryConnection();
  if (!db || !db->Connected()) return;
  // The right to change data is checked here, before any document is created, so each caller of
  // this method gets the same check.
  if (!ClientVisibility::MayChange(TSession::Current())) {
    TUtility::Warning(kNoRightsText);
    return;
  }
  MonthlyDocs::TResult r;
  try {
    // Failure comes back in two ways: a TAppError ends the method in the catch, while a result
    // with a filled Error is reported after the call returns. The date is taken from
    // Seams::Today(), not straight from the clock.
    r = MonthlyDocs::CreateMonthDocuments(*db, Seams::Today());
  } catch (const TAppError& e) {
    TPrompter::Instance().Error(e.Text());
    return;
  }
  if (!r.Error.isEmpty()) TPrompter::Instance().Error(r.Error);
}

void TMainForm::AvtoDocClick() {
  // CreateMonthDocuments returns nothing, so the click that follows happens after a refusal or an
  // error as well.
  CreateMonthDocuments();
  RzToolButton13->click();
}

void TMainForm::DocMatrcomClick() {
  // The two boxes exclude each other: each handler clears the other one before the click, so
  // whatever the button starts sees the final state. setChecked emits toggled but not clicked.
  avtodoccom->setChecked(false);
  RzToolButton13->click();
}

void TMainForm::avtodoccomClick() {
  DocMatrcom->setChecked(false);
  RzToolButton13->click();
}

// ---------------------------------------------------------------- page change

void TMainForm::ShowPageExtras(QWidget* page) {
  // The sales row to come back to.
  if (page != DocsTabSheet && SaleQuery->Active() && !SaleQuery->IsEmpty()) DocRowIndex = qMax(0, DocGrid2->CurrentRow());
  // A page that matches no branch leaves the status text and the quick help untouched.
  if (page == clientTabSheet) {
    showQuickHelp(QuickHelp, 678);
  } else if (page == DocsTabSheet) {
    ShowSalesPage();
    showQuickHelp(QuickHelp, 8222);
  } else if (page == skladTabSheet) {
    textSize->clear();
    // Comes after the clear, because pcSkladChange may put the providers' own text into textSize.
    pcSkladChange();
    showQuickHelp(QuickHelp, 9674);
  } else if (page == ReportsTabSheet) {
    // The record count and the help topic appear only for a report that has rows; otherwise the
    // previous status text stays.
    if (reportQuery && reportQuery->Active() && !reportQuery->IsEmpty()) {
      textSize->setText(QStringLiteral("Количество записей: ") + QString::number(reportQuery->RecordCount()));
      showQuickHelp(QuickHelp, 6789);
    }
  } else if (page == TabSheet8) {
    // The menu is read from the database each time this page is shown, so templates changed since
    // then are picked up.
    LoadTemplateMenu();
    showQuickHelp(QuickHelp, 2378);
  } else if (page == configTabSheet) {
    showQuickHelp(QuickHelp, 5897);
  }
}

// ---------------------------------------------------------------- templates

void TMainForm::LoadTemplateMenu() {
  // The menu may be rebuilt from one of its own items: they go once it returns.
  for (QAction* a : tempEditMenu->actions()) {
    // actions() returns a list of its own, so removing entries does not disturb the loop. The
    // action leaves the menu at once, while the object lives on until control is back in the event
    // loop.
    tempEditMenu->removeAction(a);
    a->deleteLater();
  }
  TConnection* db = RegistryConnection();
  // The old items are already gone at this point, so without a connection, or after an error in
  // reading, the menu stays empty.
  if (!db || !db->Connected()) return;
  QVector<TemplateMenu::TItem> items;
  try {
    items = TemplateMenu::Items(*db);
  } catch (const TAppError&) {
    return;
  }
  for (const TemplateMenu::TItem& item : items) {
    QAction* a = tempEditMenu->addAction(item.Caption);
    a->setData(item.Index);
    // A copy for the lambda, which outlives both the loop variable and the items vector.
    const int index = item.Index;
    // The mode is read while the menu is built: 1 makes the items open the template designer,
    // other values make them delete. A change of TemplateMenuMode therefore takes effect only at
    // the next LoadTemplateMenu.
    if (TemplateMenuMode == 1) connect(a, &QAction::triggered, this, [this, index] { tempClick(index); });
    else connect(a, &QAction::triggered, this, [this, index] { delClick(index); });
  }
}

void TMainForm::tempClick(int docFormIndex) {
  TConnection* db = RegistryConnection();
  if (!db || !db->Connected()) return;
  if (const QString refusal = TemplateMenu::DesignRefusal(*db, docFormIndex); !refusal.isEmpty()) {
    TUtility::Info(refusal);
    return;
  }
  if (ReportForm) ReportForm->DesignDocTemplate(docFormIndex);
}

void TMainForm::delClick(int docFormIndex) {
  TConnection* db = RegistryConnection();
  if (!db || !db->Connected()) return;
  // Rights and other grounds for refusal come first, so the user is not asked to confirm something
  // that would then be refused.
  if (const QString refusal = TemplateMenu::DeleteRefusal(*db, TSession::Current(), docFormIndex); !refusal.isEmpty()) {
    TUtility::Warning(refusal);
    return;
  }
  if (!TUtility::AskYesNo(QStringLiteral("Удалить выбранный шаблон ?"))) return;
  try {
    TemplateMenu::DeleteFirst(*db, docFormIndex);
  } catch (const TAppError& e) {
    TPrompter::Instance().Error(e.Text());
  }
  // The menu is rebuilt after a failed deletion too, so it shows what the database really holds.
  // This runs inside the triggered signal of an item that is being removed.
  LoadTemplateMenu();
}

void TMainForm::N20Click() {
  if (!PRINTFORM || !ClientList || ClientList->RowCount() == 0) return;
  const int client = ClientList->CurrentClientId();
  // Client 0 stands for no current client, so nothing is printed for it.
  if (client == 0) return;
  PRINTFORM->ClientId = client;
  PRINTFORM->Prepare(1, client);
  PRINTFORM->exec();
}
