/*
 * Fills a bank account from a lookup by BIK. The entry points set the target and Mode, then run
 * the window; loadClick passes those fields with the found values to LoadBank, and the base window
 * does the searching.
 */
#include "TLoadBankBIK.h"

#include <QPlainTextEdit>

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

bool TLoadBankBIK::AddClientBank(const QString& inn, qint64 client, TConnection* connection) {
  // The number is only checked, not searched for; a string of spaces counts as empty.
  if (inn.trimmed().isEmpty()) {
    TPrompter::Instance().Info(QStringLiteral("Не указан ИНН!"));
    return false;
  }
  Connection = connection;
  BankId = 0;
  ClientId = client;
  Mode = 0;
  exec();
  // True means the window was shown, even if the user closed it without loading a bank.
  return true;
}

void TLoadBankBIK::AddOwnBank(TConnection* connection) {
  Connection = connection;
  BankId = 0;
  ClientId = 0;
  Mode = 2;
  exec();
}
