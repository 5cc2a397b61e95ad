#pragma once
#include "TLookupWindow.h"

struct TSession;

// "Загрузка клиента по ИНН": finds a company by its taxpayer number and loads
// the requisites into a new client (Mode 0), the client TargetId (Mode 1) or
// the own organisation TargetId (Mode 3; every Mode of 2 or more).
// The window that uses it keeps one (made on first use); callers set every
// field before each showing.
class TLoadClientINN : public TLookupWindow {
  Q_OBJECT
public:
  explicit TLoadClientINN(TSession& session, QWidget* parent = nullptr);

  int FolderId = 0;    // folder of a new client, 0 for none
  QString SearchText;  // put into the search edit when the window is shown
  QString TargetId;    // client number or UserInfo.f_Id; a new client's number after Mode 0
  int Mode = 0;

  void loadClick() override;

  // Entry points: each sets the fields, shows the window modally and returns
  // when the user closed it. The loads write to connection (none: the data
  // module's database) as the session's user.
  // A new client in the folder (0: none): its number, or 0 when none was created.
  qint64 LoadNewClient(int folderId, TConnection* connection = nullptr);
  // Into the client with the number; the card opens the client again afterwards.
  void LoadClient(const QString& inn, qint64 client, TConnection* connection = nullptr);
  // Into the own organisation (UserInfo.f_Id; "" or an unknown id adds one).
  void LoadOwnOrganisation(const QString& inn, const QString& organisationId, TConnection* connection = nullptr);

protected:
  void showEvent(QShowEvent* event) override;

private:
  TSession& m_session;
};

