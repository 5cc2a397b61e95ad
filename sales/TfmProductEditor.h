#pragma once
#include <QComboBox>
#include <QDialog>
#include <functional>

#include "Products.h"
#include "TListCombo.h"

class TSession;
class QDoubleSpinBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class TConnection;

// The product card: one Products row, new or existing. The catalogue sets
// ProductId, GroupId and the caption, shows it modally and reads Saved.
class TfmProductEditor : public QDialog {
  Q_OBJECT
public:
  TfmProductEditor(TConnection* db, TSession& session, QWidget* parent = nullptr);
  ~TfmProductEditor() override;

  int ProductId = 0;
  int GroupId = 0;
  bool Saved = false;
  bool NameChanged = false;

  QLineEdit* textName;
  TListCombo* cbUnits;
  QLineEdit* textPrice;
  QLineEdit* textPriceStart;
  QLineEdit* textPriceOPT;
  QLineEdit* textPriceOPT1;
  QLineEdit* textPriceOPT2;
  QLineEdit* textPriceOPT3;
  QLineEdit* textPriceMerc;
  QLineEdit* textPriceSale;
  QLineEdit* txtProdId;
  QLineEdit* txtProdNom;
  QDoubleSpinBox* factCount;
  QDoubleSpinBox* reservCount;
  QLineEdit* kvant;
  QPlainTextEdit* mmNote;
  QPushButton* btnOk;
  QPushButton* btnCancel;

  void FormShow();
  void btnOk_Click();
  void btnCancel_Click();
  void InitPopup();
  // What the card holds now.
  TProductCard CardValues() const;

protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  TConnection* db() const;
  QLineEdit* amountEdit(const QString& name);
  QLineEdit* priceEdit(int index) const;

  TConnection* m_db;
  TSession& m_session;
  TProductCard m_loaded;
  // The user typed or picked in the unit field since the card was shown:
  // only then does its text become the product's unit (and a list value).
  bool m_unitEdited = false;
};

