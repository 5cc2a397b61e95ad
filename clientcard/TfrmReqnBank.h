#pragma once
#include "ClientCardHost.h"
#include "TLookupWindows.h"
#include <QDialog>
#include <QHash>
#include <memory>

#include "OwnOrganisations.h"

struct TSession;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QToolButton;
class TConnection;
class TDataSet;
class TGrid;
class TUsersForm;
class TfmUserBank;
class TfrmSotrudnik;

// "Реквизиты и банки": the business's own organisations with the current one
// marked, the requisites of the organisation picked, the own bank accounts,
// the own employees and (for an administrator) the program's users. Every
// command that changes a row is an administrator's.
class TfrmReqnBank : public QDialog, public TClientCardHostHolder {
  Q_OBJECT
public:
  TfrmReqnBank(TConnection* connection, TSession& session, QWidget* parent = nullptr);
  ~TfrmReqnBank() override;
  // The host, for this window and its employees page.
  void SetHost(TClientCardHostPtr host);

  // Opens or re-reads the lists (the organisation list keeps its row) and
  // shows the requisites of the organisation picked.
  void FormShow();
  void LoadUserInfo();
  void SaveUserInfo();
  void newOrgBtnClick();
  void deleteOrgNameClick();
  void selectOrgBtnClick();
  void btnAddUserBankClick();
  void btnEditUserBankClick();
  void btnDeleteUserBankClick();
  void ReopenOrganisations();
  void ReopenBanks();
  // The organisation whose requisites the edits show; 0 when none.
  qint64 ShownOrganisation() const { return m_shownId; }

  // The edit of a column of UserInfo (f_usingName has usingNameCombo).
  QLineEdit* Edit(const QString& column) const { return m_edits.value(column); }

  TGrid* orgGrid;
  TDataSet* orgQuery;
  QToolButton *newOrgBtn, *deleteOrgName, *selectOrgBtn, *orgHelpButton;
  TGrid* userBankGrid;
  TDataSet* UserBankQuery;
  QToolButton *btnAddUserBank, *btnEditUserBank, *btnDeleteUserBank, *RzToolButton19;
  QTabWidget* Requisits;
  QWidget *MainR, *Recv, *Employee, *UsersPage;
  QComboBox* usingNameCombo;
  QList<QPushButton*> saveButtons;     // "Сохранить" of both pages
  QList<QPushButton*> innButtons;      // "Загрузить по ИНН" of both pages
  QList<QPushButton*> indexButtons;    // "Загрузить адрес по индексу" (cxButton1..3)
  TfmUserBank* UserBankDialog;
  TfrmSotrudnik* frmSotrudnik;
  TUsersForm* UsersForm;

protected:
  void showEvent(QShowEvent* event) override;
  // Esc in the embedded users list closes this window, not the list.
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void buildOrganisations(QWidget* parent);
  void buildBanks(QWidget* parent);
  void buildPages();
  void applyRights();
  bool refuseUnlessAdmin();
  qint64 currentOrg() const;
  qint64 currentBank() const;
  TConnection& db() const;

  TConnection* m_connection;
  TSession& m_session;
  QHash<QString, QLineEdit*> m_edits;
  qint64 m_shownId = 0;
  // The lookup windows of this window.
  TLookupWindows m_lookups{m_session};
};
