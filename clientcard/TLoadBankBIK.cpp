#include "TLoadBankBIK.h"

#include <QPlainTextEdit>
#include <QPointer>

#include "TPrompter.h"
#include "TSession.h"

TLoadBankBIK::TLoadBankBIK(TSession& session, QWidget* parent)
    : TLookupWindow(Suggestions::TLookup::Bank, QStringLiteral("Загрузка банка по БИК"), QStringLiteral("Введите БИК"),
                    parent),
      m_session(session) {
  setObjectName(QStringLiteral("LoadBankBIK"));
  addRow(QStringLiteral("f_Name"), QStringLiteral("Наименование"), TEditorKind::Memo);
  addRow(QStringLiteral("f_City"), QStringLiteral("Город"));
  addRow(QStringLiteral("f_BIK"), QStringLiteral("БИК"));
  addRow(QStringLiteral("f_KorAccount"), QStringLiteral("Кор. счет"));
  Memo1->setVisible(false);
  clearValues();
}

void TLoadBankBIK::loadClick() {
  writeFound([this](const Suggestions::TValues& values) {
    Suggestions::LoadBank(db(), m_session, values, Mode, BankId, ClientId);
  });
}

TLoadBankBIK& TLoadBankBIK::Instance(TSession& session) {
  // One window for the whole run: the search keeps its text between uses.
  static QPointer<TLoadBankBIK> window;
  if (window && &window->m_session != &session) delete window.data();
  if (!window) window = new TLoadBankBIK(session);
  return *window;
}

bool TLoadBankBIK::AddClientBank(const QString& inn, qint64 client, TSession& session, TConnection* connection) {
  if (inn.trimmed().isEmpty()) {
    TPrompter::Instance().Info(QStringLiteral("Не указан ИНН!"));
    return false;
  }
  TLoadBankBIK& w = Instance(session);
  w.Connection = connection;
  w.BankId = 0;
  w.ClientId = client;
  w.Mode = 0;
  w.exec();
  return true;
}

void TLoadBankBIK::AddOwnBank(TSession& session, TConnection* connection) {
  TLoadBankBIK& w = Instance(session);
  w.Connection = connection;
  w.BankId = 0;
  w.ClientId = 0;
  w.Mode = 2;
  w.exec();
}
