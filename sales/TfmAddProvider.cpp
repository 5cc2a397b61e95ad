/*
 * Shows a modal form for one provider and carries its text between the widgets and a
 * TProviderCard. The caller fills the widgets with SetCard, runs the dialog and, once it is
 * accepted, takes the result with Card. Nothing here checks or stores the text, so both are left
 * to the caller.
 */
#include "TfmAddProvider.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfmAddProvider::TfmAddProvider(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("fmAddProvider"));
  setModal(true);
  auto* col = new QVBoxLayout(this);
  // Adds a label and its edit to the column and returns the edit, so the order of the calls below
  // is the order on screen and the default Tab order.
  auto field = [&](const char* name, const QString& label) {
    col->addWidget(new QLabel(label, this));
    auto* e = new QLineEdit(this);
    e->setObjectName(QString::fromLatin1(name));
    e->setMinimumWidth(420);
    col->addWidget(e);
    return e;
  };
  provID = field("provID", QStringLiteral("Идентификатор поставщика"));
  provFullName = field("provFullName", QStringLiteral("Полное наименование"));
  provShortName = field("provShortName", QStringLiteral("Краткое наименование"));
  provUrAd = field("provUrAd", QStringLiteral("Юридический адрес"));
  provFacAd = field("provFacAd", QStringLiteral("Фактический адрес"));
  provKorAd = field("provKorAd", QStringLiteral("Адрес для корреспонденции"));
  provTelefon = field("provTelefon", QStringLiteral("Телефон"));
  provEMail = field("provEMail", QStringLiteral("E-mail"));
  provWeb = field("provWeb", QStringLiteral("Web-сайт"));
  provFIOC = field("provFIOC", QStringLiteral("ФИО контактных лиц"));
  col->addWidget(new QLabel(QStringLiteral("Прочее"), this));
  provOther = new QPlainTextEdit(this);
  provOther->setObjectName(QStringLiteral("provOther"));
  // Without this, Tab would type a tab character into the multi-line edit instead of moving on to
  // the buttons.
  provOther->setTabChangesFocus(true);
  provOther->setFixedHeight(70);
  col->addWidget(provOther);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  btnOK = new QPushButton(QStringLiteral("OK"), this);
  btnOK->setObjectName(QStringLiteral("btnOK"));
  btnOK->setDefault(true);
  btnCancel = new QPushButton(QStringLiteral("Отмена"), this);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  // Keeps Enter on the default button, OK, even while this button has the focus.
  btnCancel->setAutoDefault(false);
  buttons->addWidget(btnOK);
  buttons->addWidget(btnCancel);
  col->addLayout(buttons);
  connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Must cover the same pairs as Card: a member left out of either one would be lost between loading
// and reading back.
void TfmAddProvider::SetCard(const TProviderCard& c) {
  provID->setText(c.ProvId);
  provFullName->setText(c.FullName);
  provShortName->setText(c.ShortName);
  provUrAd->setText(c.Urad);
  provFacAd->setText(c.Factad);
  provKorAd->setText(c.Korad);
  provTelefon->setText(c.Phone);
  provEMail->setText(c.Email);
  provWeb->setText(c.Web);
  provFIOC->setText(c.FIOC);
  provOther->setPlainText(c.Other);
}

// The text is returned as typed, without trimming; an empty field gives an empty string.
TProviderCard TfmAddProvider::Card() const {
  TProviderCard c;
  c.ProvId = provID->text();
  c.FullName = provFullName->text();
  c.ShortName = provShortName->text();
  c.Urad = provUrAd->text();
  c.Factad = provFacAd->text();
  c.Korad = provKorAd->text();
  c.Phone = provTelefon->text();
  c.Email = provEMail->text();
  c.Web = provWeb->text();
  c.FIOC = provFIOC->text();
  c.Other = provOther->toPlainText();
  return c;
}

void TfmAddProvider::keyReleaseEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    reject();
    return;
  }
  QDialog::keyReleaseEvent(event);
}
