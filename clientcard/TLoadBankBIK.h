#pragma once
#include "TLookupWindow.h"

struct TSession;

// "Загрузка банка по БИК": finds a bank by its BIK and writes it into a bank
// account: Mode 0 a new account of the client ClientId, 1 the client's account
// BankId; 2 a new own account, 3 the own account BankId. The window that uses
// it keeps one (made on first use); the search edit keeps its text between uses.
class TLoadBankBIK : public TLookupWindow {
  Q_OBJECT
public:
  explicit TLoadBankBIK(TSession& session, QWidget* parent = nullptr);

  qint64 BankId = 0;
  qint64 ClientId = 0;
  int Mode = 0;

  void loadClick() override;

  // Entry points: each sets the fields, shows the window modally and returns
  // when the user closed it; the caller then reloads its bank list. The
  // loads write to connection (none: the data module's database) as the
  // session's user.
  // A new bank account of the client; refuses with "Не указан ИНН!" (false)
  // when the client's taxpayer number is empty.
  bool AddClientBank(const QString& inn, qint64 client, TConnection* connection = nullptr);
  // A new bank account of the business (own banks).
  void AddOwnBank(TConnection* connection = nullptr);

private:
  TSession& m_session;
};

