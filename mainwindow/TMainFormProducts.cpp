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

#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QToolButton>

void TMainForm::LoadProductPage() {
  TConnection* c = RegistryConnection();
  if (!c || !c->Connected() || ProductTree) return;
  ProductTree = new TfmProductTreeForm(c);
  ProductTree->StatusText = [this](const QString& text) { textSize->setText(text); };
  ProductTree->ShowButtonHelp = [this](QObject* sender) { ShowButtonHelp(sender); };
  ProductTree->EmbedIn(panelProds);

  QWidget* tsProvs = panelProvs->parentWidget();
  Providers = new TfrmProviders(c);
  Providers->StatusText = [this, tsProvs](const QString& text) {
    if (pcSklad->currentWidget() == tsProvs) textSize->setText(text);
  };
  Providers->EmbedIn(panelProvs);
  connect(pcSklad, &QTabWidget::currentChanged, this, [this, tsProvs] {
    if (Providers && pcSklad->currentWidget() == tsProvs) textSize->setText(Providers->spInfo->text());
  });

  auto* bar = new QWidget(tsProvs);
  bar->setObjectName(QStringLiteral("panelFindNOther"));
  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(0, 0, 0, 0);
  row->addWidget(new QLabel(QStringLiteral("Поиск"), bar));
  auto* finder = new QLineEdit(bar);
  finder->setObjectName(QStringLiteral("txtFinder"));
  row->addWidget(finder, 1);
  auto button = [&](const char* name, const QString& caption) {
    auto* b = new QToolButton(bar);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(caption);
    row->addWidget(b);
    return b;
  };
  QToolButton* add = button("btnProductAdd", QStringLiteral("Добавить "));
  QToolButton* edit = button("btnProductEdit", QStringLiteral("Редактировать "));
  QToolButton* del = button("btnProductDelete", QStringLiteral("Удалить "));
  QToolButton* excel = button("btnToExcel", QStringLiteral("Выгрузить в Excel"));
  static_cast<QBoxLayout*>(tsProvs->layout())->insertWidget(0, bar);
  connect(finder, &QLineEdit::textChanged, this, [this](const QString& text) { Providers->finderProv->setText(text); });
  connect(add, &QToolButton::clicked, this, [this] { Providers->AddBtnClick(); });
  connect(edit, &QToolButton::clicked, this, [this] { Providers->btnRed->click(); });
  connect(del, &QToolButton::clicked, this, [this] { Providers->DelBtnClick(); });
  connect(excel, &QToolButton::clicked, this, [this] {
    QString path = TPrompter::Instance().SaveFileName(QStringLiteral("Выгрузить в Excel"), {}, QStringLiteral("Excel (*.xlsx)"));
    if (path.isEmpty()) return;
    if (!path.endsWith(QStringLiteral(".xlsx"), Qt::CaseInsensitive)) path += QStringLiteral(".xlsx");
    try {
      Providers->provGrid->ExportToExcel(path);
    } catch (const TAppError& e) {
      TUtility::Warning(e.Text());
    }
  });
}
