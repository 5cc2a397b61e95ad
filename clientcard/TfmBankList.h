#pragma once
#include <QDialog>

class QPushButton;
class TConnection;
class TDataSet;
class TGrid;

// The bank accounts of one client to pick one from.
class TfmBankList : public QDialog {
  Q_OBJECT
public:
  explicit TfmBankList(TConnection* connection = nullptr, QWidget* parent = nullptr);

  qint64 ClientId = 0;  // input
  qint64 BankId = 0;    // result; 0 for none

  TGrid* grid;
  TDataSet* query;
  QPushButton* btnOk;

  void FormShow();
  void btnOkClick();

protected:
  void showEvent(QShowEvent* event) override;

private:
  TConnection& db() const;
  TConnection* m_connection;
};
