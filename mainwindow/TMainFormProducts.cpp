// The products page: the product catalogue placed into panelProds; the
// providers page: the providers window in panelProvs under the page's tool bar
// (search, add, edit, delete, export), which drives the window.
#include "TMainForm.h"
#include "TConnection.h"
#include "TGrid.h"
#include "TPrompter.h"
#include "TUtility.h"
#include "TfmProductTreeForm.h"
#include "TfrmProviders.h"
#include "Errors.h"

#include <QTableView>
#include <QComboBox>
#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QToolButton>

// Builds both forms and their tool bar once; ProductTree doubles as the mark that this is done.
// Without an open connection nothing is built, so the call can be repeated later.
void TMainForm::LoadProductPage() {
  TConnection* c = RegistryConnection();
  if (!c || !c->Connected() || ProductTree) return;
  ProductTree = new TfmProductTreeForm(c);
  ProductTree->StatusText = [this](const QString& text) { textSize->setText(text); };
  ProductTree->ShowButtonHelp = [this](QObject* sender) { ShowButtonHelp(sender); };
  ProductTree->Host = this;
  ProductTree->EmbedIn(panelProds);

  // The parent of panelProvs is the tab page itself, which is what pcSklad->currentWidget() is
  // compared with here and in pcSkladChange.
  QWidget* tsProvs = panelProvs->parentWidget();
  Providers = new TfrmProviders(c);
  Providers->StatusText = [this, tsProvs](const QString& text) {
    // The products and the providers share one status label, so the providers write to it only
    // while their page is shown.
    if (pcSklad->currentWidget() == tsProvs) textSize->setText(text);
  };
  Providers->EmbedIn(panelProvs);

  // One tool bar above both pages acts on the page shown.
  panelFindNOther = new QWidget(skladTabSheet);
  panelFindNOther->setObjectName(QStringLiteral("panelFindNOther"));
  auto* row = new QHBoxLayout(panelFindNOther);
  row->setContentsMargins(0, 0, 0, 0);
  row->addWidget(new QLabel(QStringLiteral("Поиск"), panelFindNOther));
  txtFinder = new QLineEdit(panelFindNOther);
  txtFinder->setObjectName(QStringLiteral("txtFinder"));
  row->addWidget(txtFinder, 1);
  // Captures by reference, which is fine only because it is used within this method. The Latin-1
  // name becomes the object name by which findChild can find the button.
  auto button = [&](const char* name, const QString& caption) {
    auto* b = new QToolButton(panelFindNOther);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(caption);
    row->addWidget(b);
    return b;
  };
  btnProductAdd = button("btnProductAdd", QStringLiteral("Добавить "));
  btnProductEdit = button("btnProductEdit", QStringLiteral("Редактировать "));
  btnProductDelete = button("btnProductDelete", QStringLiteral("Удалить "));
  btnToExcel = button("btnToExcel", QStringLiteral("Выгрузить в Excel"));
  btnProdOper = button("btnProdOper", QStringLiteral("Операции по товару(услуге)"));
  btnProdOper->setFixedWidth(152);
  // The cast is unchecked and relies on skladTabSheet having a box layout. Index 0 puts the bar
  // above the pages.
  static_cast<QBoxLayout*>(skladTabSheet->layout())->insertWidget(0, panelFindNOther);
  connect(txtFinder, &QLineEdit::textChanged, this, [this] { txtFinderPropertiesChange(); });
  connect(btnProductAdd, &QToolButton::clicked, this, [this] { btnProductAddClick(); });
  connect(btnProductEdit, &QToolButton::clicked, this, [this] { btnProductEditClick(); });
  connect(btnProductDelete, &QToolButton::clicked, this, [this] { btnProductDeleteClick(); });
  connect(btnToExcel, &QToolButton::clicked, this, [this] { btnToExcelClick(); });
  connect(btnProdOper, &QToolButton::clicked, this, [this] { btnProdOperClick(); });
  connect(pcSklad, &QTabWidget::currentChanged, this, [this] { pcSkladChange(); });
}

void TMainForm::pcSkladChange() {
  if (ProductTree && Providers) {
    // ProvidersMode is set here from the visible page, and the search, add, edit, delete and
    // export commands below choose their target by it. It has to be current before any of them
    // runs.
    ProvidersMode = pcSklad->currentWidget() == panelProvs->parentWidget();
    btnProdOper->setVisible(!ProvidersMode);
    if (ProvidersMode) {
      // The providers' messages were held back while their page was hidden, so the latest one is
      // taken from their own label.
      textSize->setText(Providers->spInfo->text());
    } else if (pageControl->currentWidget() == skladTabSheet) {
      // The product list is read again, on the row it stood on.
      const QVariant key = ProductTree->productsGrid->CurrentKey();
      // The search comes from the stored property, not from the box, which may still hold text
      // typed for the providers. The row's key is taken before this call because the search reads
      // the list again.
      ProductTree->txtFind(txtFinder->property("productSearch").toString());
      if (key.isValid()) ProductTree->productsGrid->LocateKey(key);
      // Follows the return to the old row, so that the operations shown belong to it.
      ProductTree->ShowProductOperations();
    }
  }
  // This part does not depend on the product forms being built, so it stands outside the first
  // check.
  if (pageControlSalesDocs) {
    btnDocCreate->setText(SalesOnDocsPage() ? QStringLiteral("Новый документ") : QStringLiteral("Новая продажа"));
    cmbState->setEnabled(true);
  }
}

void TMainForm::txtFinderPropertiesChange() {
  if (!ProductTree || !Providers) return;
  // The text goes into the providers' own search box and is not stored, which leaves the
  // catalogue's last search as it was.
  if (ProvidersMode) Providers->finderProv->setText(txtFinder->text());
  else {
    // The catalogue's search is kept for the way back from the providers.
    txtFinder->setProperty("productSearch", txtFinder->text());
    ProductTree->txtFind(txtFinder->text());
  }
}

void TMainForm::btnProductAddClick() {
  if (!ProductTree || !Providers) return;
  if (ProvidersMode) Providers->AddBtnClick();
  else ProductTree->btnProductAdd_Click();
}

void TMainForm::btnProductEditClick() {
  if (!ProductTree || !Providers) return;
  // Goes through the button, so a disabled Qt button ignores the command; the add and delete
  // commands call their handlers directly.
  if (ProvidersMode) Providers->btnRed->click();
  else ProductTree->btnProductEdit_Click();
}

void TMainForm::btnProductDeleteClick() {
  if (!ProductTree || !Providers) return;
  if (ProvidersMode) Providers->DelBtnClick();
  else ProductTree->btnProductDelete_Click();
}

void TMainForm::btnToExcelClick() {
  if (!ProductTree || !Providers) return;
  // The dialog is opened without a suggested name, and an empty answer means the user cancelled.
  QString path = TPrompter::Instance().SaveFileName(QStringLiteral("Выгрузить в Excel"), {}, QStringLiteral("Excel (*.xlsx)"));
  if (path.isEmpty()) return;
  // "goods" becomes "goods.xlsx"; a name that already ends in .XLSX is kept.
  if (!path.endsWith(QStringLiteral(".xlsx"), Qt::CaseInsensitive)) path += QStringLiteral(".xlsx");
  try {
    (ProvidersMode ? Providers->provGrid : ProductTree->productsGrid)->ExportToExcel(path);
  } catch (const TAppError& e) {
    TUtility::Warning(e.Text());
  }
}

void TMainForm::btnProdOperClick() {
  if (!ProductTree) return;
  // The button's caption tells whether the operations are open.
  if (btnProdOper->text() == QStringLiteral("Операции по товару(услуге)")) {
    // The caption is the only record of the state, so the text set in LoadProductPage, the one
    // compared above and the one restored below must stay identical. The first click opens the
    // operations at 500 and widens the button from 152 to 202 for the longer caption; the second
    // sets 0 and 152 again.
    ProductTree->SetOperationsWidth(500);
    btnProdOper->setText(QStringLiteral("Скрыть операции по товару(услуге)"));
    btnProdOper->setFixedWidth(202);
  } else {
    ProductTree->SetOperationsWidth(0);
    btnProdOper->setText(QStringLiteral("Операции по товару(услуге)"));
    btnProdOper->setFixedWidth(152);
  }
}
