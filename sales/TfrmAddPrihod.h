#pragma once
#include <QDialog>
#include <QLineEdit>
#include <functional>

#include "Receipts.h"

class TSession;
class QPlainTextEdit;
class QPushButton;
class TConnection;
class TDateEdit;
class TMoneySpin;
class TQuantitySpin;
class TfmProductTreeForm;
class TfrmSelectProv;
class QToolButton;

// A read-only text with an ellipsis button ("…", named "ChooseButton") at its
// right end; a double click acts as the button. Tag holds the id of what it
// names.
class TButtonEdit : public QLineEdit {
  Q_OBJECT
public:
  explicit TButtonEdit(QWidget* parent = nullptr);
  int Tag = 0;
  QToolButton* Button() const { return m_button; }

signals:
  void ButtonClicked();

protected:
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

private:
  QToolButton* m_button;
};

// The goods receipt dialog: number, date, provider and product (chosen
// through the dialog's own pickers), the product's unit and description,
// quantity and unit price. The caller sets the caption; Esc cancels.
class TfrmAddPrihod : public QDialog {
  Q_OBJECT
public:
  TfrmAddPrihod(TConnection* db, TSession& session, QWidget* parent = nullptr);

  QLineEdit* NomerPrihoda;
  TDateEdit* DatePrihod;
  TButtonEdit* Postav;
  TButtonEdit* Product;
  QLineEdit* Munit;
  TQuantitySpin* Kolvo;
  TMoneySpin* zCena;
  QPlainTextEdit* Descript;
  QPushButton* btnOk;
  QPushButton* btnCancel;

  // The dialog's own pickers, made with it.
  TfrmSelectProv* SelectProv;
  TfmProductTreeForm* ProductTree;

  void PostavPropertiesButtonClick();
  void ProductPropertiesButtonClick();
  // Shows the product (name, unit, description) and keeps its id in Product.Tag.
  void SetProduct(int id);
  // What the dialog holds, as a receipt.
  Receipts::TReceiptInput Input() const;

  // Show the pickers modally; tests replace them.
  std::function<int(TfrmSelectProv&)> ExecProviders;
  std::function<int(TfmProductTreeForm&)> ExecProducts;

protected:
  void keyReleaseEvent(QKeyEvent* event) override;

private:
  TConnection* db() const;
  TConnection* m_db;
  TSession& m_session;
};
