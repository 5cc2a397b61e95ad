// The products page: the product catalogue placed into panelProds.
#include "TMainForm.h"
#include "TConnection.h"
#include "TfmProductTreeForm.h"

void TMainForm::LoadProductPage() {
  TConnection* c = RegistryConnection();
  if (!c || !c->Connected() || ProductTree) return;
  ProductTree = new TfmProductTreeForm(c);
  ProductTree->StatusText = [this](const QString& text) { textSize->setText(text); };
  ProductTree->ShowButtonHelp = [this](QObject* sender) { ShowButtonHelp(sender); };
  ProductTree->EmbedIn(panelProds);
}
