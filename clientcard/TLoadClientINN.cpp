/*
 * Finds a company by taxpayer number and writes its requisites to one of three kinds of target.
 * Each entry point sets the connection, search text, target and Mode before exec, because
 * showEvent and loadClick read them while the window is open. TargetId carries data both ways: it
 * names the record to fill, or brings back the number of a client just created.
 */
#include "TLoadClientINN.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QShowEvent>

#include "TSession.h"

TLoadClientINN::TLoadClientINN(TSession& session, QWidget* parent)
    : TLookupWindow(Suggestions::TLookup::Party, QStringLiteral("Загрузка клиента по ИНН"),
                    QStringLiteral("Введите ИНН"), parent),
      m_session(session) {
  setObjectName(QStringLiteral("LoadClientINN"));
  using K = TEditorKind;
  addRow(QStringLiteral("f_Name"), QStringLiteral("Полное наименование"), K::Memo);
  addRow(QStringLiteral("f_ShortName"), QStringLiteral("Краткое наименование"), K::Memo);
  addRow(QStringLiteral("f_INN"), QStringLiteral("ИНН"));
  addRow(QStringLiteral("f_KPP"), QStringLiteral("КПП"));
  addRow(QStringLiteral("f_OGNR"), QStringLiteral("ОГРН"));
  addRow(QStringLiteral("f_OKATO"), QStringLiteral("ОКАТО"));
  addRow(QStringLiteral("f_OKPO"), QStringLiteral("ОКПО"));
  addRow(QStringLiteral("f_OKSF"), QStringLiteral("ОКФС"));
  addRow(QStringLiteral("f_Phone"), QStringLiteral("Телефон"));
  addRow(QStringLiteral("f_EMail"), QStringLiteral("MAIL"));
  addRow(QStringLiteral("f_UrFullAddress"), QStringLiteral("Адрес"), K::Memo);
  TPropertyRow* director = cxVerticalGrid1->AddCategory(QStringLiteral("director"), QStringLiteral("Руководитель:"));
  addRow(QStringLiteral("f_FirstName"), QStringLiteral("Фамилия"), K::Line, director);
  addRow(QStringLiteral("f_SecondName"), QStringLiteral("Имя"), K::Line, director);
  addRow(QStringLiteral("f_patronymic"), QStringLiteral("Отчество"), K::Line, director);
  addRow(QStringLiteral("f_Post"), QStringLiteral("Должность"), K::Line, director);
  // Has to come after the rows are added: showValues puts a value that has no row into Values
  // instead.
  clearValues();
}

void TLoadClientINN::showEvent(QShowEvent* event) {
  INNSTR->setText(SearchText);
  TLookupWindow::showEvent(event);
}

void TLoadClientINN::loadClick() {
  writeFound([this](const Suggestions::TValues& values) {
    const TSession& session = m_session;
    if (Mode == 0) {
      // If the load throws, the assignment does not happen and TargetId keeps its earlier text.
      TargetId = QString::number(Suggestions::LoadPartyToNewClient(db(), session, values, FolderId));
    } else if (Mode == 1) {
      Suggestions::LoadPartyToClient(db(), session, values, TargetId.toLongLong());
    } else {
      // An organisation without an id is passed on as "0".
      if (TargetId.isEmpty()) TargetId = QStringLiteral("0");
      Suggestions::LoadPartyToOwnOrganisation(db(), values, TargetId);
    }
  });
}

qint64 TLoadClientINN::LoadNewClient(int folderId, TConnection* connection) {
  Connection = connection;
  FolderId = folderId;
  SearchText.clear();
  // Without this, a window closed with no load would return the number left from the previous use;
  // the cleared text converts to 0.
  TargetId.clear();
  Mode = 0;
  exec();
  return TargetId.toLongLong();
}

void TLoadClientINN::LoadClient(const QString& inn, qint64 client, TConnection* connection) {
  Connection = connection;
  SearchText = inn;
  // TargetId is text in every mode: client 42 is stored as "42" and loadClick converts it back to
  // 42.
  TargetId = QString::number(client);
  Mode = 1;
  exec();
}

void TLoadClientINN::LoadOwnOrganisation(const QString& inn, const QString& organisationId, TConnection* connection) {
  Connection = connection;
  SearchText = inn;
  TargetId = organisationId;
  Mode = 3;
  exec();
}
