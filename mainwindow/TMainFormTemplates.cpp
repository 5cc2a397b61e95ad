// What a shown page loads and the Delete key of the window, the document
// templates of the settings page, the client's print forms and the client
// list's export.
#include <QAction>
#include <QBoxLayout>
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
#include "Log.h"
#include "FileOpener.h"
#include "SaleDeletion.h"
#include "SaleDocEntry.h"
#include "SalesRegister.h"
#include "Seams.h"
#include "TConnection.h"
#include "TDataSet.h"
#include "TGrid.h"
#include "TMainForm.h"
#include "TMainSalesPage.h"
#include "TMainSettingsPage.h"
#include "TMainProductsPage.h"
#include "TMainReportsPage.h"
#include "TPRINTFORM.h"
#include "TPrompter.h"
#include "TReportForm.h"
#include "TSession.h"
#include "TUtility.h"
#include "TemplateMenu.h"
#include "TclientListForm.h"
#include "TfmProductTreeForm.h"
#include "TFlowLayout.h"

namespace {


}  // namespace

// Returns true when the page shown took the key. The providers list is left out: in that mode the
// products page falls through to false, like the pages that have no deletion here.
bool TMainForm::DeleteKeyOnPage() {
  QWidget* page = pageControl->currentWidget();
  if (page == DocsTabSheet) {
    m_salesPage->btnDocDeleteClick();
    return true;
  }
  if (page == skladTabSheet && !m_productsPage->ProvidersMode()) {
    m_productsPage->btnProductDeleteClick();
    return true;
  }
  return false;
}

// ---------------------------------------------------------------- page change

void TMainForm::ShowPageExtras(QWidget* page) {
  // The sales row to come back to.
  if (page != DocsTabSheet) m_salesPage->RememberRow();
  // Every branch compares against the page just shown, and a page that is not listed gets neither
  // a load nor quick help.
  if (page == clientTabSheet) {
    ShowQuickHelp(678);
  } else if (page == DocsTabSheet) {
    m_salesPage->ShowSalesPage();
    ShowQuickHelp(8222);
  } else if (page == skladTabSheet) {
    // Emptied first, so the previous page's text does not linger if the inner page has nothing to
    // write.
    textSize->clear();
    pcSkladChange();
    ShowQuickHelp(9674);
  } else if (page == ReportsTabSheet) {
    // ShowPage returns false while no report table with rows is open; the quick help is then left
    // as it was.
    if (m_reportsPage->ShowPage()) ShowQuickHelp(6789);
  } else if (page == TabSheet8) {
    // The items are bound to whatever TemplateMenuMode holds at this moment; a press on either
    // template button rebuilds them for its own mode.
    LoadTemplateMenu();
    ShowQuickHelp(2378);
  } else if (page == configTabSheet) {
    ShowQuickHelp(5897);
  }
}

// ---------------------------------------------------------------- templates

void TMainForm::LoadTemplateMenu() {
  // The menu may be rebuilt from one of its own items: they go once it returns.
  for (QAction* a : tempEditMenu->actions()) {
    // Taken out of the menu at once, so the new items do not mix with the old, while deleteLater
    // keeps the object alive until control is back in the event loop. A direct delete could
    // destroy the action whose triggered signal is still being handled.
    tempEditMenu->removeAction(a);
    a->deleteLater();
  }
  TConnection* db = RegistryConnection();
  if (!db || !db->Connected()) return;
  QVector<TemplateMenu::TItem> items;
  try {
    items = TemplateMenu::Items(*db);
  } catch (const TAppError& e) {
    // The menu stays empty; it is built again the next time it is needed.
    Log::Write(QStringLiteral("Меню шаблонов документов не построено"), e.what());
    return;
  }
  for (const TemplateMenu::TItem& item : items) {
    QAction* a = tempEditMenu->addAction(item.Caption);
    a->setData(item.Index);
    // The lambdas keep this copy, because item is a reference into a list that is gone when the
    // user clicks.
    const int index = item.Index;
    // The mode is read while the menu is built, not at the click: 1 binds the items to editing,
    // any other value to deletion. Whoever changes TemplateMenuMode has to call LoadTemplateMenu
    // afterwards.
    if (TemplateMenuMode == 1) connect(a, &QAction::triggered, this, [this, index] { tempClick(index); });
    else connect(a, &QAction::triggered, this, [this, index] { delClick(index); });
  }
}

// The connection is asked for again, since it may have closed between building the menu and the
// click. A non-empty refusal is the reason shown to the user, and the designer is not opened.
void TMainForm::tempClick(int docFormIndex) {
  TConnection* db = RegistryConnection();
  if (!db || !db->Connected()) return;
  if (const QString refusal = TemplateMenu::DesignRefusal(*db, docFormIndex); !refusal.isEmpty()) {
    TUtility::Info(refusal);
    return;
  }
  if (ReportForm) ReportForm->DesignDocTemplate(docFormIndex);
}

// The refusal is checked before the question, so the user is not asked to confirm a deletion that
// would be turned down.
void TMainForm::delClick(int docFormIndex) {
  TConnection* db = RegistryConnection();
  if (!db || !db->Connected()) return;
  if (const QString refusal = TemplateMenu::DeleteRefusal(*db, m_session, docFormIndex); !refusal.isEmpty()) {
    TUtility::Warning(refusal);
    return;
  }
  if (!TUtility::AskYesNo(QStringLiteral("Удалить выбранный шаблон?"))) return;
  try {
    TemplateMenu::DeleteFirst(*db, docFormIndex);
  } catch (const TAppError& e) {
    Log::Write(QStringLiteral("Шаблон документа не удалён"), e.what());
    TPrompter::Instance().Error(e.Text());
  }
  // Runs after a failed deletion as well, so the menu shows what the database holds now. It is
  // called from one of the menu's own items, the case the delayed deletion in LoadTemplateMenu is
  // there for.
  LoadTemplateMenu();
}

// One menu serves both buttons; they differ only in the TemplateMenuMode they set before it is
// filled.
void TMainForm::buildSalesExtras() {
  // Templates of the settings page: the two drop-down buttons stay hidden.
  tempEditMenu = new QMenu(this);
  tempEditMenu->setObjectName(QStringLiteral("tempEditMenu"));
  // The buttons join the group that already holds the settings page's templates button. Without a
  // parent widget there they are not made, while tempEditMenu exists either way.
  if (QWidget* group = m_settingsPage->TemplatesButton()->parentWidget()) {
    RzToolButton15 = new QToolButton(group);
    RzToolButton15->setObjectName(QStringLiteral("RzToolButton15"));
    RzToolButton15->setText(QStringLiteral("Редакт. шаблоны документов"));
    RzToolButton16 = new QToolButton(group);
    RzToolButton16->setObjectName(QStringLiteral("RzToolButton16"));
    RzToolButton16->setText(QStringLiteral("Удалить шаблоны документов"));
    for (QToolButton* b : {RzToolButton15, RzToolButton16}) {
      b->setPopupMode(QToolButton::InstantPopup);
      b->setMenu(tempEditMenu);
      b->hide();
      group->layout()->addWidget(b);
    }
    connect(RzToolButton15, &QToolButton::pressed, this, [this] {
      // Set before the rebuild, because LoadTemplateMenu picks the handler of each item from it.
      TemplateMenuMode = 1;
      LoadTemplateMenu();
    });
    connect(RzToolButton16, &QToolButton::pressed, this, [this] {
      TemplateMenuMode = 2;
      LoadTemplateMenu();
    });
  }
}
