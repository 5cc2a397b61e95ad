#pragma once
#include <QList>
#include <QObject>
#include <QPointer>
#include <QVariant>
#include <functional>

class QAction;
class QDoubleSpinBox;
class QFormLayout;
class QMenu;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QToolButton;
class QWidget;
class TConnection;
class TSession;
class TDataSet;
class TGrid;
class TSpecifImportExcel;
class TfmNewProduct;
class TfmSaleEditor;
class TfrmSpisanie;

// The lines of a sale on the sale editor's page "Основное": the lines grid
// and its commands, the discount group, the goods-list import, and the hidden
// panel of write-offs and reservations. Built into the page's form below the
// editor's own fields.
class TSaleLinesPage : public QObject {
public:
  TSaleLinesPage(TfmSaleEditor& editor, TConnection* db, TSession& session, QWidget* page, QFormLayout* form);

  void OpenLines();
  void AddProduct_Click();
  void btnProdEdit_Click();
  void btnProdDeleteClick();
  void btnApplyDiscClick();
  void RecalcSaleTotals();
  // "Загрузить спецификацию из MS Excel": the import dialog for this sale,
  // then the lines reopened and the totals recomputed.
  void btnLoadSpecifClick();
  void SpResProduct(int kind);  // 0 write-off, 1 reservation
  void btnSpisanieClick();
  void btnReservClick();
  void ShowOperations();
  // The discount of a new sale starts at nought.
  void ResetDiscount();

  // Modal showing of the dialogs; tests replace them.
  std::function<int(TfmNewProduct&)> ExecLineDialog;
  std::function<int(TfrmSpisanie&)> ExecQuantityDialog;
  std::function<int(TSpecifImportExcel&)> ExecSpecifDialog;
  // Reopens the main window's sales list after a discount, when it has one.
  std::function<void()> ReopenSaleList;

  TDataSet* Lines() const { return prodQuery; }
  TDataSet* Operations() const { return OperQ; }
  TfmNewProduct* LineDialog() const { return fmNewProduct; }
  // What a user who may not change the sale may not touch.
  QList<QWidget*> Fields() const;
  QList<QWidget*> Commands() const;

private:
  void buildOperationsPanel(QWidget* page, QFormLayout* form);
  void reopenLinesAt(const QVariant& key);

  TfmSaleEditor& m_editor;
  TConnection* m_db;
  TSession& m_session;
  TDataSet* prodQuery = nullptr;
  TGrid* cxGridDBTableView2 = nullptr;
  QToolButton* btnProdAdd = nullptr;
  QToolButton* btnProdEdit = nullptr;
  QToolButton* btnProdDelete = nullptr;
  QToolButton* RzToolButton6 = nullptr;
  QToolButton* btnLoadSpecif = nullptr;
  QRadioButton* rbAll = nullptr;
  QRadioButton* rbCurrent = nullptr;
  QDoubleSpinBox* nDiscount = nullptr;
  QPushButton* btnApplyDisc = nullptr;
  QWidget* PanelSpisanie = nullptr;
  QPushButton* btnSpisanie = nullptr;
  QPushButton* btnReserv = nullptr;
  QTabWidget* pcOperation = nullptr;
  QWidget* tsProds = nullptr;
  QWidget* tsDetail = nullptr;
  TGrid* spisGrid = nullptr;  // the lines on "Товар/Услуга"
  TGrid* operGrid = nullptr;  // "История списаний"
  QMenu* spisMenu = nullptr;
  QAction* cmShowS = nullptr;
  QAction* cmShowR = nullptr;
  TDataSet* OperQ = nullptr;
  TfmNewProduct* fmNewProduct = nullptr;  // one line dialog, reused
  TfrmSpisanie* frmSpisanie = nullptr;
  // The goods-list import, made on first use.
  QPointer<TSpecifImportExcel> SpecifImportExcel;
};
