// E-mail addresses of the listed clients: mailing groups from the folder
// tree's menu, the address lists of a client and of a client group.
#include "Log.h"
#include "ClientMailLists.h"
#include "ClientRegistry.h"
#include "Errors.h"
#include "TConnection.h"
#include "TDataSet.h"
#include "TMainClientsPage.h"
#include "TMainForm.h"
#include "TPrompter.h"
#include "TSession.h"
#include "TUtility.h"
#include "TclientListForm.h"
#include "TfmText.h"

namespace {

// The window is a shared one, so the lines of its last use are cleared first. exec() is modal: the
// function returns when the user closes the window.
void showLines(TfmText* window, const QStringList& lines) {
  window->Clear();
  for (const QString& line : lines) window->AddLine(line);
  window->exec();
}

}  // namespace

// Every check and the question for the name come before the wait notice, so the early returns
// leave nothing to undo. From ShowWait(true) on, each path has to take the notice down again.
void TMainClientsPage::N18Click(bool withContacts) {
  TConnection* db = m_main.RegistryConnection();
  if (!db || !db->Connected()) return;
  ClientList->WaitComplete();
  // Checked after WaitComplete, so that a list still loading isn't taken for an empty one.
  if (ClientList->RowCount() == 0) return;
  QString name;
  if (!TPrompter::Instance().InputQuery(QStringLiteral("Новая группа"), QStringLiteral("Укажите название новой группы"),
                                        name))
    return;
  // The clients as the list shows them, in its order.
  QVector<ClientMailLists::TListedClient> clients;
  TDataSet* q = ClientList->clientListQuery;
  const int number = q->FieldIndex(QStringLiteral("f_internalId"));
  // The address column may be absent from the list's statement: the index is then negative and
  // every client goes in with an empty address, none is skipped.
  const int mail = q->FieldIndex(QStringLiteral("f_email"));
  clients.reserve(q->RecordCount());
  for (int r = 0; r < q->RecordCount(); ++r)
    clients.push_back({q->ValueAt(r, number).toLongLong(), mail < 0 ? QString() : TUtility::VarToText(q->ValueAt(r, mail))});
  m_main.ShowWait(true, QStringLiteral("Формирование группы рассылки"));
  qint64 group = 0;
  try {
    group = ClientMailLists::BuildGroup(*db, m_session, name, clients, withContacts);
  } catch (const TAppError& e) {
    Log::Write(QStringLiteral("Группа рассылки не создана"), e.what());
    m_main.ShowWait(false, {});
    TPrompter::Instance().Error(e.Text());
    return;
  }
  m_main.ShowWait(false, {});
  // Zero is a refusal for lack of rights and comes without an exception; failures of the database
  // arrive in the catch above.
  if (group == 0) {
    TUtility::Warning(kNoRightsText);
    return;
  }
  // The hook is optional. An error in it is only logged, so the user still gets the message that
  // the group was created.
  if (ReopenMailerLists) {
    try {
      ReopenMailerLists();
    } catch (const std::exception& e) {
      // The group is saved: the mailer shows it when it reads its lists next.
      Log::Write(QStringLiteral("Списки рассылки не перечитаны после новой группы"), e.what());
    }
  }
  TUtility::Info(QStringLiteral("Создана группа рассылки \"") + name + QStringLiteral("\"!"));
}

// The addresses come as one text, which is shown as a single entry of the window. No wait notice
// is used here, unlike for a whole group.
void TMainClientsPage::getMailBtnClick(qint64 clientId) {
  TConnection* db = m_main.RegistryConnection();
  if (!db || !db->Connected()) return;
  QString text;
  try {
    text = ClientMailLists::ClientAddresses(*db, m_session, clientId);
  } catch (const TAppError& e) {
    Log::Write(QStringLiteral("Адреса клиента не собраны"), e.what());
    TPrompter::Instance().Error(e.Text());
    return;
  }
  showLines(m_main.TextWindow(), {text});
}

void TMainClientsPage::GetEMailsItemClick(int group) {
  TConnection* db = m_main.RegistryConnection();
  if (!db || !db->Connected()) return;
  QStringList lines;
  m_main.ShowWait(true, QStringLiteral("Сбор адресов..."));
  try {
    lines = ClientMailLists::GroupAddresses(*db, m_session, group);
  } catch (const TAppError& e) {
    Log::Write(QStringLiteral("Адреса группы клиентов не собраны"), e.what());
    m_main.ShowWait(false, {});
    TPrompter::Instance().Error(e.Text());
    return;
  }
  // Must come before showLines: that call blocks until the window is closed, and the notice would
  // stay up all that time.
  m_main.ShowWait(false, {});
  showLines(m_main.TextWindow(), lines);
}
