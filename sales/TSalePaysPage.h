#pragma once
#include <QList>
#include <QObject>
#include <QString>
#include <functional>

class QLabel;
class QToolButton;
class QWidget;
class TConnection;
class TSession;
class TDataSet;
class TGrid;
class TfmPayEditor;
class TfmSaleEditor;

// The page "Оплаты" of the sale editor: the sale's payments, their three
// commands and the payment dialog, and the hidden labels of the debt.
class TSalePaysPage : public QObject {
public:
  TSalePaysPage(TfmSaleEditor& editor, TConnection* db, TSession& session, QWidget* sheet);

  void OpenPays();
  // Shows the payment dialog for a payment (0: a new one); true when stored.
  bool PayDialog(qint64 payId);
  void btnPayAddClick();
  void btnPayEdit_Click();
  void btnPayDelete_Click();
  // The debt now: the total field less the paid sum read from the database.
  double CurrentDebt();
  // The hidden labels of the debt, the paid sum and the sale's total.
  void ShowDebt(const QString& debt, const QString& paid);
  void ShowTotal(const QString& total);

  // Modal showing of the payment dialog; tests replace it.
  std::function<int(TfmPayEditor&)> ExecPayDialog;
  TDataSet* Payments() const { return payQuery; }
  TfmPayEditor* PayEditor() const { return fmPayEditor; }
  // What a user who may not change the sale may not touch.
  QList<QWidget*> Commands() const;

private:
  TfmSaleEditor& m_editor;
  TConnection* m_db;
  TSession& m_session;
  TDataSet* payQuery = nullptr;
  TGrid* otherGridDBTableView = nullptr;
  QToolButton* btnPayAdd = nullptr;
  QToolButton* btnPayEdit = nullptr;
  QToolButton* btnPayDelete = nullptr;
  QToolButton* RzToolButton8 = nullptr;
  QLabel* cxLabel_Dolg = nullptr;    // hidden
  QLabel* cxLabel_oplata = nullptr;  // hidden
  QLabel* totalSum2 = nullptr;       // hidden
  TfmPayEditor* fmPayEditor = nullptr;  // one payment dialog, reused
};
