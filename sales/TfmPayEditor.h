#pragma once
#include <QDialog>

class TSession;
class QComboBox;
class QPlainTextEdit;
class QPushButton;
class TConnection;
class TDateEdit;
class TNumberEdit;

// "Редактирование платежа": one payment of a sale. The caller sets SaleId,
// PayId (0 for a new payment), SaleNumber and the proposed amount in
// textSumm, and shows it modally; afterwards Confirmed tells whether the
// payment was stored and PayId holds its id.
class TfmPayEditor : public QDialog {
  Q_OBJECT
public:
  TfmPayEditor(TConnection* db, TSession& session, QWidget* parent = nullptr);

  qint64 PayId = 0;
  qint64 SaleId = 0;
  QString SaleNumber;  // the sale's number as its field shows it, for the history
  bool Confirmed = false;

  TDateEdit* cbDate;
  QComboBox* cbMethod;
  TNumberEdit* textSumm;
  QPlainTextEdit* mmNote;
  QPushButton* btnOk;
  QPushButton* btnCancel;

  void FormShow();
  void InitPopup();

public slots:
  void btnOk_Click();
  void btnCancel_Click();

protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void reject() override;

private:
  TConnection* m_db;
  TSession& m_session;
};
