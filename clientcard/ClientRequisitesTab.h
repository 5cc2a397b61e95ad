#pragma once
#include <QObject>
#include <QVector>
#include <functional>

#include "ClientBanks.h"
#include "ClientRequisites.h"

struct TSession;
class QSplitter;
class QTabWidget;
class TToolBar;
class QToolButton;
class QWidget;
class TDataSet;
class TGrid;
class TPropertyGrid;
class TPropertyRow;
class TclientEditorForm;

// The card's "Реквизиты и банки(паспорт)" tab: the requisites page and the
// bank accounts page, each with its own tool bar.
class TClientRequisites : public QObject {
  Q_OBJECT
public:
  TClientRequisites(TclientEditorForm* card, TSession& session);
  ~TClientRequisites() override;

  // The bank lookup by identification code for the client (a found bank is
  // added as an account); the card sets it.
  std::function<void(qint64 client)> BankLookup;

  void LoadRequisites();
  ClientRequisites::TRequisiteValues RequisiteValues() const;
  void LoadBanks();
  void ShowCurrentBank();
  ClientBanks::TBank BankRows() const;

  TToolBar* RzToolbar6;
  QToolButton *btnSaveCodes, *btnResetCodes;
  QSplitter* RzSizePanel1;
  QTabWidget* pcReqv;
  QWidget *tReq, *tBank;
  TPropertyGrid* cxVerticalGrid2;
  QVector<TPropertyRow*> RequisiteRows;  // in the order of ClientRequisites::Fields()
  TPropertyGrid* bangVerticalGrid;
  TPropertyRow *bangNameRow, *bangCityRow, *bangBranchRow, *bangBIKRow, *bangAccountRow, *bangFaceAccountRow,
      *bangKorAccountRow, *bangNoteRow, *bangUseForDoc, *bangGRKCRow;
  QWidget* RzPanel2;
  TGrid* bangGrid;
  TDataSet* bangQuery;
  TToolBar* bangToolbar;
  QToolButton *newBangButton, *editBangButton, *LoadBangButton, *deleteBangButton, *RzToolButton19;

public slots:
  void btnSaveCodesClick();
  void btnResetCodesClick();
  void pcReqvChange();
  // "Добавить " (tag 1) and "Сохранить изменения" (tag 2).
  void newBangButtonClick(int tag);
  void deleteBangButtonClick();
  void RzToolButton19Click();

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void buildRequisites();
  void buildBanks();
  void reopenBanks(qint64 current);
  QString layoutFile() const;

  TclientEditorForm* m_card;
  TSession& m_session;
  ClientBanks::TBank m_shown;
  bool m_showing = false;
};
