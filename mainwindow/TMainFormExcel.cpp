// The main window's Excel imports: clients into a folder, products.
#include "ExcelImport.h"
#include "TClientFolderTree.h"
#include "TMainForm.h"
#include "TPrompter.h"
#include "TSession.h"
#include "TfmExcelExport.h"

namespace {

int showImport(TMainForm* main, int page) {
  if (!main->ExcelExport) main->ExcelExport = new TfmExcelExport(main->RegistryConnection(), main);
  main->ExcelExport->pageControl->setCurrentIndex(page);
  return main->ExecExcelExport ? main->ExecExcelExport(*main->ExcelExport) : main->ExcelExport->exec();
}

}  // namespace

void TMainForm::ImportClientsFromExcel(int folder) {
  // Every path to the client import checks the role, not only the button.
  if (!ExcelImport::MayImportClients(TSession::Current())) {
    TPrompter::Instance().Warning(QStringLiteral("Загружать клиентов может только администратор."));
    return;
  }
  if (!RegistryConnection()) return;
  if (!ExcelExport) ExcelExport = new TfmExcelExport(RegistryConnection(), this);
  ExcelExport->TargetFolderId = folder;
  showImport(this, 1);
  ReloadClientList();
}

void TMainForm::btnLoadFromExcelClick() { ImportClientsFromExcel(FolderTree ? FolderTree->SelectedFolderId() : 0); }

void TMainForm::btnLoadTovarFromExcelClick() {
  if (!ExcelImport::MayImportProducts(TSession::Current())) {
    TPrompter::Instance().Warning(QStringLiteral("Нет права на загрузку товаров (услуг)."));
    return;
  }
  if (!RegistryConnection()) return;
  // Products belong to no folder: a folder left from a client import is not passed on.
  if (!ExcelExport) ExcelExport = new TfmExcelExport(RegistryConnection(), this);
  ExcelExport->TargetFolderId = 0;
  showImport(this, 2);
  ReloadClientList();
}
