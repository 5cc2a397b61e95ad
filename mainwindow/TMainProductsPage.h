#pragma once
#include <QObject>

struct TSession;
class QLineEdit;
class QTabWidget;
class QToolButton;
class QWidget;
class TMainForm;
class TfmProductTreeForm;
class TfrmProviders;

// The page "Товары/Услуги/Поставщики" of the main window: the product
// catalogue on "Товары/Услуги", the providers window on "Поставщики", and one
// tool bar above both (search, add, edit, delete, export) that drives the page
// shown. The windows are made at the first load after the login.
class TMainProductsPage : public QObject {
public:
  TMainProductsPage(TMainForm& main, TSession& session, QWidget* sheet);

  // Makes the catalogue and the providers window (once, on the registry's database).
  void LoadProductPage();
  // The inner page shown changed (or the page was shown again).
  void pcSkladChange();
  void btnProductAddClick();
  void btnProductEditClick();
  void btnProductDeleteClick();
  void btnToExcelClick();
  void btnProdOperClick();

  TfmProductTreeForm* ProductTree() const { return m_productTree; }
  TfrmProviders* Providers() const { return m_providers; }
  // The tool bar acts on the providers ("Поставщики" shown).
  bool ProvidersMode() const { return m_providersMode; }
  // "Товары/Услуги" and "Поставщики".
  QTabWidget* SubPages() const { return pcSklad; }

private:
  void txtFinderPropertiesChange();
  // Enables the bar's add, edit and delete by the right of the page shown.
  void applyRights();

  TMainForm& m_main;
  TSession& m_session;
  QWidget* skladTabSheet;
  QTabWidget* pcSklad = nullptr;
  QWidget* panelProds = nullptr;
  QWidget* panelProvs = nullptr;
  TfmProductTreeForm* m_productTree = nullptr;
  TfrmProviders* m_providers = nullptr;
  bool m_providersMode = false;
  QWidget* panelFindNOther = nullptr;
  QLineEdit* txtFinder = nullptr;
  QToolButton *btnProductAdd = nullptr, *btnProductEdit = nullptr, *btnProductDelete = nullptr, *btnToExcel = nullptr,
              *btnProdOper = nullptr;
};
