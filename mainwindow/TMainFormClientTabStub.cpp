/*
 * Opens a client's card in a new MainPage tab through TclientEditorForm::CreateInTab.
 */
#include "TMainForm.h"
#include "TclientEditorForm.h"

void TMainForm::OpenClientInTab(qint64 clientId, const QString& caption) {
  TclientEditorForm::CreateInTab(MainPage, int(clientId), caption, RegistryConnection());
}
