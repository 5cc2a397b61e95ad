#pragma once
#include <QDialog>
#include <functional>

class TSession;
class TfmProductTreeForm;
class QAction;
class QComboBox;
class QLineEdit;
class QPushButton;
class TConnection;
class TDataSet;
class TNumberEdit;
class TQuantitySpin;

// "Товар (услуга) к продаже": the values of one sale line. The caller sets
// ProductId := 0 and SaleLineId (0 for a new line), shows the dialog modally
// and reads ProductId (0: cancelled) and the fields. The dialog stores
// nothing of the line; on OK a typed country may become a reference value.
// One instance is reused: the VAT method and rate carry over between uses.
class TfmNewProduct : public QDialog {
  Q_OBJECT
public:
  TfmNewProduct(TConnection* db, TSession& session, QWidget* parent = nullptr);
  // The shared product picker (none: a picker of its own).
  TfmProductTreeForm* ProductPicker = nullptr;
  ~TfmNewProduct() override;

  int ProductId = 0;
  int SaleLineId = 0;
  QString UnitsName;
  QString ProductNote;

  QLineEdit* textProductName;
  QAction* textProductNameButton;  // the ellipsis: pick a product
  QLineEdit* txtEI;
  QComboBox* cbSelectTypePrice;
  TNumberEdit* textPrice;
  TQuantitySpin* spinSize;
  TNumberEdit* textSumm;
  TNumberEdit* cxCalcEdit1;  // current stock, disabled
  QComboBox* cbNDSMethod;
  TNumberEdit* textNDS;
  TNumberEdit* textNDSSumm;
  TNumberEdit* textTotalSumm;
  TNumberEdit* textExcise;
  QLineEdit* textOKDP;
  QComboBox* textCity;
  QLineEdit* textNTD;
  QPushButton* btnOk;
  QPushButton* btnCancel;
  TDataSet* query;         // the edited line
  TDataSet* queryProduct;  // the product read last

  // The catalogue in pick mode; returns the picked product's id, 0 for none.
  // Tests replace it.
  std::function<int()> PickProduct;

  void FormShow();
  void cxButtonEdit1PropertiesButtonClick();
  void cxComboBox1PropertiesChange();
  void summChange();
  void Change();
  void btnOkClick();
  void btnCancelClick();

protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void reject() override;

private:
  void RecalcVat();
  void FillCountries();
  void readProduct(int id);
  // The current price type's price of the product read last.
  void takeProductPrice();
  void watchKeys();

  TConnection* m_db;
  TSession& m_session;
  bool m_rightsApplied = false;
};
