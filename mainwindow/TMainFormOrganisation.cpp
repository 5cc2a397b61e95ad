/*
 * Keeps one TfrmReqnBank for the main window, made at its first use, and opens it modally on the
 * MainR or the Employee page. Both commands get it from ReqnBankForm, so they share its state.
 */
#include <QTabWidget>

#include "TGrid.h"
#include "TMainForm.h"
#include "TfrmReqnBank.h"

TfrmReqnBank* TMainForm::ReqnBankForm() {
  if (!frmReqnBank) {
    frmReqnBank = new TfrmReqnBank(RegistryConnection(), this);
    // The window's organisation list keeps its column widths in "orgGrid".
    RegisterGridLayout(QStringLiteral("orgGrid"), frmReqnBank->orgGrid);
    // Loaded here because this grid does not exist until the form is first asked for.
    LoadGridColumnWidths(frmReqnBank->orgGrid, QStringLiteral("orgGrid"));
  }
  return frmReqnBank;
}

void TMainForm::btnRnBClick() {
  TfrmReqnBank* form = ReqnBankForm();
  form->Requisits->setCurrentWidget(form->MainR);
  form->exec();
}

void TMainForm::btnSotrClick() {
  TfrmReqnBank* form = ReqnBankForm();
  form->Requisits->setCurrentWidget(form->Employee);
  form->exec();
}
