#pragma once
#include <QDialog>
#include <QString>
#include <QVector>
#include <functional>

class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class QGroupBox;
class QToolButton;
class TDateEdit;
class TConnection;
class QAction;
class QFormLayout;
class QMenu;
class TDataSet;
class TGrid;
class TfmNewProduct;
class TfrmSpisanie;
class TSpecifImportExcel;

// "Редактирование продажи для …": one sale of a client, created, viewed and
// changed. One instance is reused for every sale. The caller sets Tag (the
// sale's id, 0 for a new one), ClientId, RelationId, optionally DefaultDate
// and StartPage, the caption, and shows it modally; afterwards Saved tells
// whether the sale was saved and Tag holds its id.
class TfmSaleEditor : public QDialog {
  Q_OBJECT
public:
  explicit TfmSaleEditor(TConnection* db, QWidget* parent = nullptr);
  ~TfmSaleEditor() override;

  int Tag = 0;
  qint64 ClientId = 0;
  qint64 RelationId = 0;
  QString DefaultDate;
  int StartPage = 0;
  bool IsNew = false;
  bool Saved = false;
  double ExpensesSum = 0;

  // Pages in their fixed order (StartPage indexes them).
  enum TPage { kMain, kDocs, kPays, kStatus, kFiles, kFaces, kRelations, kExpenses, kParams, kPageCount };

  QTabWidget* PageControl;
  QSpinBox* textNumber;
  TDateEdit* cbDate;
  QComboBox* cbCurrency;
  QDoubleSpinBox* textSumm;
  QDoubleSpinBox* textSummNDS;
  QDoubleSpinBox* textSummNoDiscount;
  QPlainTextEdit* mmNote;
  QGroupBox* rgCloseState1;
  QVector<QRadioButton*> Radios;  // R0 … R8
  TDateEdit* textDateShipment;
  TDateEdit* textCloseDate;       // hidden
  QComboBox* cbCloseResult;       // hidden: "", "Оплата", "Отказ"
  QPlainTextEdit* commentStatus;
  QLabel* PaySumLbl;
  QLabel* cxLabel_Dolg;    // hidden
  QLabel* cxLabel_oplata;  // hidden
  QLabel* totalSum2;       // hidden
  QPushButton* btnOk;
  QPushButton* btnExit;
  QPushButton* btnCancel;
  QToolButton* RzToolButton4;

  // ---- Lines of the sale on "Основное", the discount, and the hidden panel
  // of write-offs and reservations (TfmSaleEditorLines.cpp).
  TDataSet* prodQuery = nullptr;
  TGrid* cxGridDBTableView2 = nullptr;
  QToolButton* btnProdAdd = nullptr;
  QToolButton* btnProdEdit = nullptr;
  QToolButton* btnProdDelete = nullptr;
  QToolButton* RzToolButton6 = nullptr;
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
  // Modal showing of the two dialogs; tests replace them.
  std::function<int(TfmNewProduct&)> ExecLineDialog;
  std::function<int(TfrmSpisanie&)> ExecQuantityDialog;
  // Reopens the main window's sales list after a discount, when it has one.
  std::function<void()> ReopenSaleList;
  void OpenLines();
  void AddProduct_Click();
  void btnProdEdit_Click();
  void btnProdDeleteClick();
  void btnApplyDiscClick();
  void RecalcSaleTotals();
  // "Загрузить спецификацию из MS Excel": the import dialog for this sale,
  // then the lines reopened and the totals recomputed.
  QToolButton* btnLoadSpecif = nullptr;
  std::function<int(TSpecifImportExcel&)> ExecSpecifDialog;
  void btnLoadSpecifClick();
  void SpResProduct(int kind);  // 0 write-off, 1 reservation
  void btnSpisanieClick();
  void btnReservClick();
  void ShowOperations();

  // The opening sequence; showing the window runs it.
  void FormShow();
  // Writes the main fields; false when refused (the window says why).
  bool SaveSale();
  // The paid sum and the debt: labels and the sale's f_dept, f_payment.
  void RefreshDebt();
  double PaidSum();
  int NextSaleNumber();
  void TouchClient();

public slots:
  void btnOkClick();
  void btnExitClick();
  void btnCancelClick();

protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void reject() override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void done(int result) override;

private:
  void buildMainPage(QWidget* page);
  void buildStatusPage(QWidget* page);
  void buildLinesPage(QWidget* page, QFormLayout* form);
  void buildOperationsPanel(QWidget* page, QFormLayout* form);
  void reopenLinesAt(const QVariant& key);
  void loadRow();
  void prepareNew();
  void checkRadio(int code, const QString& storedName);
  int checkedCode() const;
  void updateStatusCaption();
  void fillCurrencies();
  void pageChanged(int index);
  void helpClicked();
  void finish();

  TConnection* m_db;
  bool m_leaving = false;  // closing through one of our own ways out
  bool m_rightsApplied = false;
  QString m_storedStatusName;
};

extern TfmSaleEditor* fmSaleEditor;
