/*
 * Builds the form for one bank account and carries its values between the widgets and a TUserBank.
 * SetBank or ClearInputs prepares the fields, and Bank reads them into a new value, so the dialog
 * keeps no record of its own. OK and Cancel only close the window with their result; storing the
 * account is left to the code that shows it.
 */
#include "TfmUserBank.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfmUserBank::TfmUserBank(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("fmUserBank"));
  setWindowTitle(QStringLiteral("Банк организации"));
  auto* outer = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  outer->addLayout(form);
  const auto edit = [&](const char* name, const QString& caption) {
    auto* e = new QLineEdit(this);
    e->setObjectName(QString::fromLatin1(name));
    form->addRow(caption, e);
    return e;
  };
  _name = edit("_name", QStringLiteral("Наименование"));
  _filial = edit("_filial", QStringLiteral("Наименование филиала"));
  _city = edit("_city", QStringLiteral("Город"));
  _account = edit("_account", QStringLiteral("Расчетный счет"));
  _kor = edit("_kor", QStringLiteral("Кор. счет"));
  _bik = edit("_bik", QStringLiteral("БИК"));
  _useToDoc = new QCheckBox(QStringLiteral("Использовать в документах по умолчанию"), this);
  _useToDoc->setObjectName(QStringLiteral("_useToDoc"));
  // A new dialog starts with the box ticked, but ClearInputs unticks it, so the two ways to get an
  // empty form differ in this field.
  _useToDoc->setChecked(true);
  form->addRow(_useToDoc);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  okButton = new QPushButton(QStringLiteral("OK"), this);
  okButton->setObjectName(QStringLiteral("okButton"));
  cancelButton = new QPushButton(QStringLiteral("Отмена"), this);
  cancelButton->setObjectName(QStringLiteral("cancelButton"));
  buttons->addWidget(okButton);
  buttons->addWidget(cancelButton);
  outer->addLayout(buttons);
  connect(okButton, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

void TfmUserBank::ClearInputs() {
  for (QLineEdit* e : {_name, _account, _filial, _kor, _city, _bik}) e->clear();
  _useToDoc->setChecked(false);
}

// Texts are returned as typed, with no trimming or checking of their format.
OwnOrganisations::TUserBank TfmUserBank::Bank() const {
  OwnOrganisations::TUserBank b;
  b.Name = _name->text();
  b.Filial = _filial->text();
  b.City = _city->text();
  b.Account = _account->text();
  b.Kor = _kor->text();
  b.BIK = _bik->text();
  b.UseToDoc = _useToDoc->isChecked();
  return b;
}

// Every field that Bank reads is overwritten here, so ClearInputs is not needed first. A field
// added to TUserBank has to be added to both methods, or it is lost when an account is edited.
void TfmUserBank::SetBank(const OwnOrganisations::TUserBank& b) {
  _name->setText(b.Name);
  _filial->setText(b.Filial);
  _city->setText(b.City);
  _account->setText(b.Account);
  _kor->setText(b.Kor);
  _bik->setText(b.BIK);
  _useToDoc->setChecked(b.UseToDoc);
}
