#pragma once
#include <QDialog>
#include <functional>

#include "ProgramHelp.h"

class QComboBox;
class QPushButton;
class QToolButton;
class TConnection;
class TfmUserBank;

// "Выбор данных": which of our bank accounts, which of the client's bank
// accounts and which of the client's contact persons a new document copies.
// The accounts marked as default are chosen beforehand (the last one read
// wins); one of our accounts can be added on the spot, which starts the
// choices afresh. Each list's item carries its row id as its value.
class TfmPreReport : public QDialog {
  Q_OBJECT
public:
  explicit TfmPreReport(TConnection* db, QWidget* parent = nullptr);
  ~TfmPreReport() override;

  qint64 ClientId = 0;  // Clients.f_InternalId, set before showing
  bool OwnBankChosen = false;
  bool ClientBankChosen = false;
  bool SignerChosen = false;
  // F1 shows the help's start page this way (set by the window that opens this one).
  ProgramHelp::TStartPage OpenHelpStart;

  QComboBox* _userBank;
  QToolButton* addBankBtn;
  QComboBox* _clientBank;
  QComboBox* _clientContact;
  QPushButton *btnOk, *btnCancel;

  // The row id of a list's chosen item; 0 when none is chosen.
  static qint64 ChosenId(const QComboBox* list);

  void FillLists();
  void addBankBtnClick();

  // The own-bank dialog, made on first use; how it is shown (tests replace it).
  TfmUserBank* UserBankDialog();
  std::function<int(TfmUserBank&)> ExecUserBankDialog;
  // Run after an account was added: other lists of our accounts reread.
  std::function<void()> UserBanksChanged;

protected:
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

private:
  TConnection* m_db;
  TfmUserBank* m_userBank = nullptr;
};

