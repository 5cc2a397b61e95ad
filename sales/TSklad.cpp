/*
 * Hosts two separately built forms, the product tree and the providers, each embedded in its own
 * tab of one dialog. Both get the same connection and session.
 */
#include "TSklad.h"

#include <QKeyEvent>
#include <QTabWidget>
#include <QVBoxLayout>

#include "TfmProductTreeForm.h"
#include "TfrmProviders.h"

TSklad::TSklad(TConnection* db, TSession& session, QWidget* parent) : QDialog(parent), m_session(session) {
  setObjectName(QStringLiteral("Sklad"));
  setWindowTitle(QStringLiteral("Справочник \"Товары / Услуги (Склад)\" "));
  resize(1100, 650);
  auto* col = new QVBoxLayout(this);
  pageControl = new QTabWidget(this);
  pageControl->setObjectName(QStringLiteral("pageControl"));
  col->addWidget(pageControl);
  // Created without a parent: addTab below hands the panel to the tab widget, which then owns it.
  panelProducts = new QWidget;
  panelProducts->setObjectName(QStringLiteral("panelProducts"));
  panelProviders = new QWidget;
  panelProviders->setObjectName(QStringLiteral("panelProviders"));
  pageControl->addTab(panelProducts, QStringLiteral("Товары/Услуги"));
  pageControl->addTab(panelProviders, QStringLiteral("Поставщики"));
  pageControl->setCurrentIndex(0);
  ProductTree = new TfmProductTreeForm(db, m_session);
  ProductTree->EmbedIn(panelProducts);
  Providers = new TfrmProviders(db, m_session);
  Providers->EmbedIn(panelProviders);
}

TSklad::~TSklad() {
}

// Acts on the release of Esc, so the window closes even when a child widget has consumed the
// press.
void TSklad::keyReleaseEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    reject();
    return;
  }
  QDialog::keyReleaseEvent(event);
}
