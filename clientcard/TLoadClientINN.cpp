#include "TLoadClientINN.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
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
      TargetId = QString::number(Suggestions::LoadPartyToNewClient(db(), session, values, FolderId));
    } else if (Mode == 1) {
      Suggestions::LoadPartyToClient(db(), session, values, TargetId.toLongLong());
    } else {
      if (TargetId.isEmpty()) TargetId = QStringLiteral("0");
      Suggestions::LoadPartyToOwnOrganisation(db(), values, TargetId);
    }
  });
}

TLoadClientINN& TLoadClientINN::Instance(TSession& session) {
  // One window for the whole run: the search keeps its text between uses.
  static QPointer<TLoadClientINN> window;
  if (window && &window->m_session != &session) delete window.data();
  if (!window) window = new TLoadClientINN(session);
  return *window;
}

qint64 TLoadClientINN::LoadNewClient(int folderId, TSession& session, TConnection* connection) {
  TLoadClientINN& w = Instance(session);
  w.Connection = connection;
  w.FolderId = folderId;
  w.SearchText.clear();
  w.TargetId.clear();
  w.Mode = 0;
  w.exec();
  return w.TargetId.toLongLong();
}

void TLoadClientINN::LoadClient(const QString& inn, qint64 client, TSession& session, TConnection* connection) {
  TLoadClientINN& w = Instance(session);
  w.Connection = connection;
  w.SearchText = inn;
  w.TargetId = QString::number(client);
  w.Mode = 1;
  w.exec();
}

void TLoadClientINN::LoadOwnOrganisation(const QString& inn, const QString& organisationId, TSession& session,
                                         TConnection* connection) {
  TLoadClientINN& w = Instance(session);
  w.Connection = connection;
  w.SearchText = inn;
  w.TargetId = organisationId;
  w.Mode = 3;
  w.exec();
}
