// The products page: the product catalogue placed into panelProds; the
// providers page: the providers window in panelProvs under the page's tool bar
// (search, add, edit, delete, export), which drives the window shown.
#include "PageWidgets.h"
#include "Log.h"
#include "TMainForm.h"
#include "TSession.h"
#include "TMainProductsPage.h"
#include "TConnection.h"
#include "TGrid.h"
#include "TPrompter.h"
#include "TUtility.h"
#include "TfmProductTreeForm.h"
#include "TfrmProviders.h"
#include "Errors.h"
#include "Providers.h"

#include <QTableView>
#include <QComboBox>
#include <QBoxLayout>
#include <QVBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QToolButton>

// Builds only the two tabs with their empty panels. The windows inside need an open database, so
// they wait for LoadProductPage, and until then m_productTree and m_providers are null.
TMainProductsPage::TMainProductsPage(TMainForm& main, TSession& session, QWidget* sheet)
    : QObject(sheet), m_main(main), m_session(session), skladTabSheet(sheet) {
  auto* skladLayout = new QVBoxLayout(skladTabSheet);
  pcSklad = new QTabWidget(skladTabSheet);
  pcSklad->setObjectName(QStringLiteral("pcSklad"));
  skladLayout->addWidget(pcSklad);
  QWidget* tsProds = NamedPage(pcSklad, "tsProds", QStringLiteral("Товары/Услуги"));
  QWidget* tsProvs = NamedPage(pcSklad, "tsProvs", QStringLiteral("Поставщики"));
  (new QVBoxLayout(tsProds))->addWidget(panelProds = NamedPanel(tsProds, "panelProds"));
  (new QVBoxLayout(tsProvs))->addWidget(panelProvs = NamedPanel(tsProvs, "panelProvs"));
}

void TMainProductsPage::LoadProductPage() {
  TConnection* c = m_main.RegistryConnection();
  // A catalogue that exists stops a second load. Without an open database nothing is made, so a
  // later call can still do the work.
  if (!c || !c->Connected() || m_productTree) return;
  m_productTree = new TfmProductTreeForm(c, m_session);
  // Each inner page writes the status line only while it is shown.
  QWidget* tsProds = panelProds->parentWidget();
  // tsProds is captured by value because the local is gone when the callback runs. Both levels are
  // checked, the main window's page and the inner tab, since the two windows share one status
  // line.
  m_productTree->StatusText = [this, tsProds](const QString& text) {
    if (m_main.pageControl->currentWidget() == skladTabSheet && pcSklad->currentWidget() == tsProds)
      m_main.textSize->setText(text);
  };
  m_productTree->ShowButtonHelp = [this](QObject* sender) { m_main.ShowButtonHelp(sender); };
  m_productTree->Host = &m_main;
  m_productTree->EmbedIn(panelProds);

  QWidget* tsProvs = panelProvs->parentWidget();
  m_providers = new TfrmProviders(c, m_session);
  m_providers->StatusText = [this, tsProvs](const QString& text) {
    if (m_main.pageControl->currentWidget() == skladTabSheet && pcSklad->currentWidget() == tsProvs)
      m_main.textSize->setText(text);
  };
  m_providers->EmbedIn(panelProvs);

  // One tool bar above both pages acts on the page shown.
  panelFindNOther = new QWidget(skladTabSheet);
  panelFindNOther->setObjectName(QStringLiteral("panelFindNOther"));
  auto* row = new QHBoxLayout(panelFindNOther);
  row->setContentsMargins(0, 0, 0, 0);
  row->addWidget(new QLabel(QStringLiteral("Поиск"), panelFindNOther));
  txtFinder = new QLineEdit(panelFindNOther);
  txtFinder->setObjectName(QStringLiteral("txtFinder"));
  row->addWidget(txtFinder, 1);
  // Appends to the row at each call, so the order of the calls below is the order of the buttons
  // on the bar. The lambda captures locals by reference and is used only inside this method.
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
  // The cast holds because the constructor gave the sheet a QVBoxLayout. Index 0 puts the bar
  // above the tabs, which were added earlier.
  static_cast<QBoxLayout*>(skladTabSheet->layout())->insertWidget(0, panelFindNOther);
  connect(txtFinder, &QLineEdit::textChanged, this, [this] { txtFinderPropertiesChange(); });
  connect(btnProductAdd, &QToolButton::clicked, this, [this] { btnProductAddClick(); });
  connect(btnProductEdit, &QToolButton::clicked, this, [this] { btnProductEditClick(); });
  connect(btnProductDelete, &QToolButton::clicked, this, [this] { btnProductDeleteClick(); });
  connect(btnToExcel, &QToolButton::clicked, this, [this] { btnToExcelClick(); });
  connect(btnProdOper, &QToolButton::clicked, this, [this] { btnProdOperClick(); });
  // The tab change goes through the main window's handler and not directly to this class's method
  // of the same name.
  connect(pcSklad, &QTabWidget::currentChanged, this, [this] { m_main.pcSkladChange(); });
  // Has to come last: it reads the catalogue's right and enables buttons that exist only from here
  // on.
  applyRights();
}

// Dereferences m_productTree and the three buttons without a check, so it may be called only after
// LoadProductPage has made them. Export and the operations button do not depend on the right.
void TMainProductsPage::applyRights() {
  // The bar's change commands act on the page shown: the catalogue's right
  // for products, the providers' for providers.
  const bool may = m_providersMode ? ProviderStore::MayChange(m_session) : m_productTree->MayChangeProducts();
  for (QToolButton* b : {btnProductAdd, btnProductEdit, btnProductDelete}) b->setEnabled(may);
}

void TMainProductsPage::pcSkladChange() {
  if (m_productTree && m_providers) {
    // The mode is brought up to date even when another page of the main window is in front, since
    // the bar's handlers and the Delete key rely on it. The status line and the list are touched
    // only while this page is shown.
    m_providersMode = pcSklad->currentWidget() == panelProvs->parentWidget();
    btnProdOper->setVisible(!m_providersMode);
    applyRights();
    if (m_providersMode) {
      if (m_main.pageControl->currentWidget() == skladTabSheet) m_main.textSize->setText(m_providers->spInfo->text());
    } else if (m_main.pageControl->currentWidget() == skladTabSheet) {
      // The catalogue's own status line, then its list read again on the row
      // it stood on.
      m_main.textSize->setText(m_productTree->textSize->text());
      // The key is taken before txtFind reads the list again, because the current row may be lost
      // there. With no current row the key is invalid and nothing is looked up.
      const QVariant key = m_productTree->productsGrid->CurrentKey();
      // Uses the search kept for products, not the text now in the box. Typing \"стол\" for
      // products and \"Орион\" for providers brings the catalogue back with \"стол\"; if nothing
      // was typed yet, the unset property gives an empty string.
      m_productTree->txtFind(txtFinder->property("productSearch").toString());
      if (key.isValid()) m_productTree->productsGrid->LocateKey(key);
      m_productTree->ShowProductOperations();
    }
  }
}

void TMainProductsPage::txtFinderPropertiesChange() {
  if (!m_productTree || !m_providers) return;
  // Passed on through the providers window's own search field; the products' kept search is left
  // alone.
  if (m_providersMode) m_providers->finderProv->setText(txtFinder->text());
  else {
    // The catalogue's search is kept for the way back from the providers.
    txtFinder->setProperty("productSearch", txtFinder->text());
    m_productTree->txtFind(txtFinder->text());
  }
}

// Like the other bar commands, does nothing before both windows exist and then follows
// m_providersMode.
void TMainProductsPage::btnProductAddClick() {
  if (!m_productTree || !m_providers) return;
  if (m_providersMode) m_providers->AddBtnClick();
  else m_productTree->btnProductAdd_Click();
}

void TMainProductsPage::btnProductEditClick() {
  if (!m_productTree || !m_providers) return;
  if (m_providersMode) m_providers->btnRed->click();
  else m_productTree->btnProductEdit_Click();
}

// Reached from the bar and, in catalogue mode, from the Delete key through
// TMainForm::DeleteKeyOnPage.
void TMainProductsPage::btnProductDeleteClick() {
  if (!m_productTree || !m_providers) return;
  if (m_providersMode) m_providers->DelBtnClick();
  else m_productTree->btnProductDelete_Click();
}

void TMainProductsPage::btnToExcelClick() {
  if (!m_productTree || !m_providers) return;
  QString path = TPrompter::Instance().SaveFileName(QStringLiteral("Выгрузить в Excel"),
                                                    ProvidersMode() ? QStringLiteral("Поставщики.xlsx") : QStringLiteral("Товары.xlsx"),
                                                    QStringLiteral("Excel (*.xlsx)"));
  if (path.isEmpty()) return;
  // The ending is added only when it is missing, in whatever case: \"Товары\" becomes
  // \"Товары.xlsx\", while \"Список.XLSX\" stays as typed.
  if (!path.endsWith(QStringLiteral(".xlsx"), Qt::CaseInsensitive)) path += QStringLiteral(".xlsx");
  // A failed export is logged and shown as a warning; the page goes on working.
  try {
    (m_providersMode ? m_providers->provGrid : m_productTree->productsGrid)->ExportToExcel(path);
  } catch (const TAppError& e) {
    Log::Write(QStringLiteral("Экспорт товаров в MS Excel не выполнен"), e.what());
    TUtility::Warning(e.Text());
  }
}

void TMainProductsPage::btnProdOperClick() {
  if (!m_productTree) return;
  // The button's caption tells whether the operations are open; the button
  // takes the width of its caption, whichever font the screen has.
  if (btnProdOper->text() == QStringLiteral("Операции по товару(услуге)")) {
    // The width is the switch: 500 opens the operations beside the catalogue, 0 folds them away.
    m_productTree->SetOperationsWidth(500);
    btnProdOper->setText(QStringLiteral("Скрыть операции по товару(услуге)"));
  } else {
    m_productTree->SetOperationsWidth(0);
    btnProdOper->setText(QStringLiteral("Операции по товару(услуге)"));
  }
}
