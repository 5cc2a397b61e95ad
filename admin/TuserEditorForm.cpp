/*
 * Edits one user account in a modal dialog and leaves saving to its caller. SetAccount copies an
 * account into the controls, btnOkClick accepts the dialog only once its checks pass, and Account
 * reads the controls back. m_id carries the account's id between them; 0 stands for a new account,
 * which must be given a password.
 */
#include "TuserEditorForm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "TSession.h"
#include "TUtility.h"
#include "HelpKey.h"

TuserEditorForm::TuserEditorForm(TConnection* connection, QWidget* parent)
    : QDialog(parent), m_connection(connection) {
  setObjectName(QStringLiteral("userEditorForm"));
  setWindowTitle(QStringLiteral("Редактирование учетной записи"));
  setModal(true);

  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  Login = new QLineEdit(this);
  Login->setObjectName(QStringLiteral("Login"));
  form->addRow(QStringLiteral("Имя пользователя:"), Login);
  password = new QLineEdit(this);
  password->setObjectName(QStringLiteral("password"));
  password->setEchoMode(QLineEdit::Password);
  password->setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));  // "*"
  form->addRow(QStringLiteral("Пароль:"), password);
  access = new QComboBox(this);
  access->setObjectName(QStringLiteral("access"));
  access->setEditable(false);
  // SetAccount counts on exactly these two entries when it removes a role added for an earlier
  // account.
  access->addItems({kRoleAdmin, kRoleUser});
  form->addRow(QStringLiteral("Права доступа:"), access);
  layout->addLayout(form);

  passwordcontrol = new QCheckBox(QStringLiteral("Показывать пароль"), this);
  passwordcontrol->setObjectName(QStringLiteral("passwordcontrol"));
  layout->addWidget(passwordcontrol);

  mayChangeCollections = new QCheckBox(
      QStringLiteral("Может редактировать справочники (справочники данных клиента и справочник товаров и услуг)"), this);
  mayChangeCollections->setObjectName(QStringLiteral("mayChangeCollections"));
  layout->addWidget(mayChangeCollections);
  delitShablon = new QCheckBox(QStringLiteral("Может редактировать и удалять шаблоны документов"), this);
  delitShablon->setObjectName(QStringLiteral("delitShablon"));
  layout->addWidget(delitShablon);

  additional = new QGroupBox(QStringLiteral("Дополнительные настройки"), this);
  additional->setObjectName(QStringLiteral("additional"));
  auto* boxes = new QVBoxLayout(additional);
  boxes->addWidget(new QLabel(QStringLiteral("Доступ к вкладкам клиента"), additional));
  // The position in rightsBoxes ties a box to its flag: SetAccount and Account pair rightsBoxes[i]
  // with Flags[i] up to kRightsFlagCount, so RightsFlags must yield at least that many entries, in
  // the order of Flags.
  for (const TRightsFlag& f : RightsFlags()) {
    auto* box = new QCheckBox(QString::fromUtf8(f.Caption), additional);
    box->setObjectName(QString::fromLatin1(f.Box));
    boxes->addWidget(box);
    rightsBoxes << box;
  }
  layout->addWidget(additional);

  auto* row = new QHBoxLayout;
  btnHelp = new QPushButton(QStringLiteral("?"), this);
  btnHelp->setObjectName(QStringLiteral("btnHelp"));
  HelpKey::Set(btnHelp, QStringLiteral("UserEdit"));
  btnHelp->setAutoDefault(false);
  btnOk = new QPushButton(QStringLiteral("OK"), this);
  btnOk->setObjectName(QStringLiteral("btnOk"));
  btnCancel = new QPushButton(QStringLiteral("Отмена"), this);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  // With Help and Cancel not auto-default, Enter in a text field goes to OK.
  btnCancel->setAutoDefault(false);
  row->addWidget(btnHelp);
  row->addStretch();
  row->addWidget(btnOk);
  row->addWidget(btnCancel);
  layout->addLayout(row);

  connect(btnOk, &QPushButton::clicked, this, &TuserEditorForm::btnOkClick);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(btnHelp, &QPushButton::clicked, this, &TuserEditorForm::btnHelpClick);
  connect(passwordcontrol, &QCheckBox::toggled, this, &TuserEditorForm::passwordcontrolClick);
}

// Searches by objectName, so it also reaches the check boxes outside the rights group; null when
// no check box has that name.
QCheckBox* TuserEditorForm::Box(const QString& name) const { return findChild<QCheckBox*>(name); }

void TuserEditorForm::SetAccount(const TUserAccount& account, bool roleLocked) {
  m_id = account.Id;
  Login->setText(account.Login);
  // The stored password is never shown: only what is typed here is.
  password->clear();
  password->setPlaceholderText(account.Id ? QStringLiteral("пустое поле — пароль не меняется") : QString());
  passwordcontrol->setChecked(false);
  // toggled fires only when the box really changes, so the echo mode is set here too instead of
  // being left to passwordcontrolClick.
  password->setEchoMode(QLineEdit::Password);
  // A role the list does not offer (a guest account) stays selectable for this account.
  while (access->count() > 2) access->removeItem(2);
  // For a guest account the list grows to three entries; the next call first cuts it back to two,
  // so the extra role is not offered for another account.
  if (access->findText(account.Access) < 0 && !account.Access.isEmpty()) access->addItem(account.Access);
  // An account without a role is shown as kRoleUser, and Account then returns that role.
  access->setCurrentIndex(access->findText(account.Access.isEmpty() ? kRoleUser : account.Access));
  access->setEnabled(!roleLocked);
  mayChangeCollections->setChecked(account.MayChangeCollections);
  delitShablon->setChecked(account.DelitShablon);
  for (int i = 0; i < kRightsFlagCount; ++i) rightsBoxes[i]->setChecked(account.Flags[i]);
}

TUserAccount TuserEditorForm::Account() const {
  TUserAccount a;
  a.Id = m_id;
  a.Login = Login->text().trimmed();
  // Unlike the login, the password is not trimmed, so spaces at its ends count.
  a.Password = password->text();
  a.Access = access->currentText();
  a.MayChangeCollections = mayChangeCollections->isChecked();
  a.DelitShablon = delitShablon->isChecked();
  for (int i = 0; i < kRightsFlagCount; ++i) a.Flags[i] = rightsBoxes[i]->isChecked();
  return a;
}

void TuserEditorForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Each showing starts at the login, even if the dialog was last closed with the focus elsewhere.
  Login->setFocus();
}

void TuserEditorForm::btnOkClick() {
  const QString login = Login->text().trimmed();
  // With id 0 an empty password is refused; with id 5 it passes, as the old password is kept. A
  // login of spaces only is empty after trimming and is refused for both.
  if (login.isEmpty() || (m_id == 0 && password->text().isEmpty())) {
    TUtility::Info(UsersAdmin::NeedLoginAndPassword());
    return;
  }
  // Like the refusal above, this one returns before accept, so the dialog stays open with
  // everything typed still in place.
  if (m_connection && UsersAdmin::LoginTaken(*m_connection, login, m_id)) {
    TUtility::Warning(UsersAdmin::DuplicateLoginText(login));
    Login->setFocus();
    return;
  }
  accept();
}

void TuserEditorForm::passwordcontrolClick() {
  password->setEchoMode(passwordcontrol->isChecked() ? QLineEdit::Normal : QLineEdit::Password);
}

void TuserEditorForm::btnHelpClick() {
  if (OpenHelp) OpenHelp(HelpKey::Of(btnHelp));
}
