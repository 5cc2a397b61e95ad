/*
 * Asks which bank accounts and which client contact a new document takes its details from, and
 * lets the user add one of our own accounts on the way. Each showing runs FillLists, which queries
 * the three lists, preselects the accounts marked as default and resets the three Chosen flags.
 * The user's own choices then raise the flags, so the result is read from them together with
 * ChosenId. ClientId has to be set before the dialog is shown, because the two client lists are
 * filtered by it.
 */
#include "TfmPreReport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include "Errors.h"
#include "SaleDocs.h"
#include "TConnection.h"
#include "TDataSet.h"
#include "TPrompter.h"
#include "TfmUserBank.h"

namespace {

QComboBox* list(QWidget* parent, const char* name) {
  auto* c = new QComboBox(parent);
  c->setObjectName(QString::fromLatin1(name));
  c->setEditable(false);
  c->setMinimumWidth(280);
  return c;
}

QLabel* section(QWidget* parent, const QString& text) {
  auto* l = new QLabel(text, parent);
  l->setStyleSheet(QStringLiteral("color: grey;"));
  return l;
}

}  // namespace

TfmPreReport::TfmPreReport(TConnection* db, QWidget* parent) : QDialog(parent), m_db(db) {
  setObjectName(QStringLiteral("fmPreReport"));
  setWindowTitle(QStringLiteral("Выбор данных"));
  // CustomizeWindowHint with only the title leaves out the close button, so the dialog is ended
  // through its two buttons or the keyboard.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint);
  setModal(true);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(section(this, QStringLiteral("Реквизиты нашей организации")));
  auto* own = new QFormLayout;
  auto* bankRow = new QHBoxLayout;
  _userBank = list(this, "_userBank");
  addBankBtn = new QToolButton(this);
  addBankBtn->setObjectName(QStringLiteral("addBankBtn"));
  addBankBtn->setIcon(style()->standardIcon(QStyle::SP_FileDialogNewFolder));
  bankRow->addWidget(_userBank, 1);
  bankRow->addWidget(addBankBtn);
  own->addRow(QStringLiteral("Банк"), bankRow);
  layout->addLayout(own);
  layout->addWidget(section(this, QStringLiteral("Реквизиты клиента")));
  auto* theirs = new QFormLayout;
  _clientBank = list(this, "_clientBank");
  _clientContact = list(this, "_clientContact");
  theirs->addRow(QStringLiteral("Банк"), _clientBank);
  theirs->addRow(QStringLiteral("Подписант"), _clientContact);
  layout->addLayout(theirs);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  btnOk = new QPushButton(QStringLiteral("Далее"), this);
  btnOk->setObjectName(QStringLiteral("btnOk"));
  btnOk->setDefault(true);
  btnCancel = new QPushButton(QStringLiteral("Отмена"), this);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  buttons->addWidget(btnOk);
  buttons->addWidget(btnCancel);
  layout->addLayout(buttons);
  layout->setSizeConstraint(QLayout::SetFixedSize);

  ExecUserBankDialog = [](TfmUserBank& d) { return d.exec(); };
  // Accepts without checking the flags: a list may be left with nothing chosen, for which ChosenId
  // gives 0.
  connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(addBankBtn, &QToolButton::clicked, this, &TfmPreReport::addBankBtnClick);
  // Choosing an item sets its flag; nothing but FillLists clears one.
  connect(_userBank, &QComboBox::activated, this, [this] { OwnBankChosen = true; });
  // activated comes only from the user's choice, not from setCurrentIndex, so filling the lists
  // raises no flag by this route.
  connect(_clientBank, &QComboBox::activated, this, [this] { ClientBankChosen = true; });
  connect(_clientContact, &QComboBox::activated, this, [this] { SignerChosen = true; });
}

TfmPreReport::~TfmPreReport() {
}

qint64 TfmPreReport::ChosenId(const QComboBox* list) {
  return list->currentIndex() >= 0 ? list->currentData().toLongLong() : 0;
}

void TfmPreReport::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  FillLists();
}

void TfmPreReport::FillLists() {
  // Cleared first, because the fill calls below may raise the two bank flags again.
  OwnBankChosen = ClientBankChosen = SignerChosen = false;
  for (QComboBox* c : {_userBank, _clientBank, _clientContact}) c->clear();
  // Each query gives the item's text in column 0, the row id in column 1 and, where isDefault is
  // passed, the default mark in column 2.
  const auto fill = [this](QComboBox* c, const QString& sql, const QVariantList& params, bool* flag,
                           const std::function<bool(const QVariant&)>& isDefault) {
    TDataSet q(m_db);
    q.SQL = sql;
    q.Params = params;
    q.Open();
    int chosen = -1;
    for (int row = 0; row < q.RecordCount(); ++row) {
      c->addItem(q.ValueAt(row, 0).toString(), q.ValueAt(row, 1));
      if (isDefault && isDefault(q.ValueAt(row, 2))) chosen = row;
    }
    // Needed also when chosen is -1: Qt makes the first item added to an empty list current, which
    // would look like a choice. With marks on rows 0 and 2 of three, chosen ends as 2.
    c->setCurrentIndex(chosen);
    if (flag && chosen >= 0) *flag = true;
  };
  // The two bank tables mark a default differently: a nonzero number here, the text "Да" for the
  // client's accounts.
  fill(_userBank, QStringLiteral("SELECT f_Name, f_Id, f_UseToDoc FROM UserBanks ORDER BY f_Id"), {}, &OwnBankChosen,
       [](const QVariant& v) { return v.toInt() != 0; });
  fill(_clientBank, QStringLiteral("SELECT f_Name, f_Id, f_UseForDoc FROM Bangs WHERE f_Client = @0 ORDER BY f_Id"),
       {ClientId}, &ClientBankChosen, [](const QVariant& v) { return v.toString() == QStringLiteral("Да"); });
  // This query has no third column, so no isDefault is passed and the signer starts unchosen.
  fill(_clientContact, QStringLiteral("SELECT f_FullName, f_Id FROM Contacts WHERE f_Client = @0 ORDER BY f_Id"),
       {ClientId}, nullptr, {});
}

TfmUserBank* TfmPreReport::UserBankDialog() {
  if (!m_userBank) m_userBank = new TfmUserBank(this);
  return m_userBank;
}

void TfmPreReport::addBankBtnClick() {
  TfmUserBank& d = *UserBankDialog();
  // UserBankDialog gives the same dialog each time, so the last account's text must go before it
  // is shown again.
  d.ClearInputs();
  if (ExecUserBankDialog(d) != QDialog::Accepted) return;
  try {
    SaleDocs::AddOwnBank(*m_db, d._name->text(), d._filial->text(), d._city->text(), d._account->text(),
                         d._kor->text(), d._bik->text(), d._useToDoc->isChecked());
  } catch (const TAppError& e) {
    TPrompter::Instance().Error(QStringLiteral("Не удалось сохранить банк: ") + e.Message);
    return;
  }
  if (UserBanksChanged) UserBanksChanged();
  FillLists();
}

void TfmPreReport::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_F1) {
    ProgramHelp::ShowStartPage(OpenHelpStart);
    return;
  }
  QDialog::keyPressEvent(event);
}
