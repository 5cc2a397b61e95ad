/*
 * Lets a user log in and passes the outcome to the caller through the session object it was given.
 * Every show clears the logged-in flag and refills the list of logins; an attempt then goes to
 * LoginService with a local session, which replaces the shared one only on success. The session is
 * held by reference, so it must outlive the window. F1 reaches the same help call either through
 * the event filter or through the window's own key handler.
 */
#include "TenterForm.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "Errors.h"
#include "LoginService.h"
#include "TPrompter.h"
#include "TUtility.h"

TenterForm::TenterForm(TConnection* connection, TSession& session, QWidget* parent)
    : QDialog(parent), m_connection(connection), m_session(session) {
  setObjectName(QStringLiteral("enterForm"));
  setWindowTitle(QStringLiteral("Орванта: вход в систему"));
  setModal(true);

  auto* grid = new QGridLayout(this);
  grid->addWidget(new QLabel(QStringLiteral("Логин"), this), 0, 0);
  loginComboBox = new QComboBox(this);
  loginComboBox->setObjectName(QStringLiteral("loginComboBox"));
  loginComboBox->setEditable(true);
  loginComboBox->setInsertPolicy(QComboBox::NoInsert);
  loginComboBox->setMinimumWidth(220);
  grid->addWidget(loginComboBox, 0, 1);
  grid->addWidget(new QLabel(QStringLiteral("Пароль"), this), 1, 0);
  passwordEdit = new QLineEdit(this);
  passwordEdit->setObjectName(QStringLiteral("passwordEdit"));
  passwordEdit->setEchoMode(QLineEdit::Password);
  grid->addWidget(passwordEdit, 1, 1);

  auto* buttons = new QHBoxLayout;
  cxButton1 = new QPushButton(QStringLiteral("Вход"), this);
  cxButton1->setObjectName(QStringLiteral("cxButton1"));
  cxButton2 = new QPushButton(QStringLiteral("Закрыть"), this);
  cxButton2->setObjectName(QStringLiteral("cxButton2"));
  // Push buttons in a dialog are auto-default, so Enter would also click one of them. With that
  // off, Enter acts only through the returnPressed connections below and logs in once.
  cxButton1->setAutoDefault(false);
  cxButton2->setAutoDefault(false);
  buttons->addStretch();
  buttons->addWidget(cxButton1);
  buttons->addWidget(cxButton2);
  grid->addLayout(buttons, 2, 0, 1, 2);

  siteLabel = new QLabel(this);
  siteLabel->setObjectName(QStringLiteral("siteLabel"));
  siteLabel->setOpenExternalLinks(true);
  siteLabel->hide();
  grid->addWidget(siteLabel, 3, 0, 1, 2);

  connect(cxButton1, &QPushButton::clicked, this, &TenterForm::cxButton1Click);
  connect(cxButton2, &QPushButton::clicked, this, &TenterForm::cxButton2Click);
  // Enter in the login or the password box logs in like the button.
  connect(passwordEdit, &QLineEdit::returnPressed, this, &TenterForm::cxButton1Click);
  // lineEdit() exists only because the combo box was made editable above; otherwise it would be
  // null.
  connect(loginComboBox->lineEdit(), &QLineEdit::returnPressed, this, &TenterForm::cxButton1Click);
  // The window sees F1 before its controls do.
  loginComboBox->installEventFilter(this);
  loginComboBox->lineEdit()->installEventFilter(this);
  passwordEdit->installEventFilter(this);
}

// The prefix test is case-sensitive, and anything that fails it, an empty address included, hides
// the link.
void TenterForm::SetSiteAddress(const QString& address) {
  const bool safe = address.startsWith(QLatin1String("https://")) || address.startsWith(QLatin1String("http://"));
  if (!safe) {
    siteLabel->hide();
    return;
  }
  // Escaping keeps a quote or an ampersand in the address from ending or altering the href
  // attribute.
  siteLabel->setText(QStringLiteral("<a href=\"%1\">Обновления и новости на сайте</a>").arg(address.toHtmlEscaped()));
  siteLabel->show();
}

void TenterForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  FormShow();
}

void TenterForm::FormShow() {
  m_session.LoggedIn = false;
  loginComboBox->clear();
  passwordEdit->clear();
  // Tells "no accounts at all" from an empty list of names: in the second case the window stays
  // usable and the login can be typed.
  bool usersExist = false;
  const QStringList names = LoginService::LoginNames(*m_connection, &usersExist);
  if (!usersExist) {
    TUtility::Info(QStringLiteral("Не зарегистрирован ни один пользователь"));
    return;
  }
  loginComboBox->addItems(names);
  // Filling an empty combo box selects its first entry, so the selection and the text are cleared
  // to suggest nobody's login.
  loginComboBox->setCurrentIndex(-1);
  loginComboBox->setEditText(QString());
  loginComboBox->setFocus();
}

void TenterForm::cxButton1Click() {
  // A refused attempt leaves m_session untouched and the window open with both boxes as typed.
  TSession session;
  const QString error = LoginService::Login(*m_connection, loginComboBox->currentText(), passwordEdit->text(), session);
  if (!error.isEmpty()) {
    TUtility::Info(error);
    return;
  }
  m_session = session;
  accept();
}

void TenterForm::cxButton2Click() {
  // Leaving with Esc skips this slot, but the flag is still false then, since FormShow cleared it.
  m_session.LoggedIn = false;
  reject();
}

void TenterForm::FormKeyDown() {
  // An unset OpenHelp is tested first because calling an empty std::function throws; unset and
  // failed help give the same warning.
  if (!OpenHelp || !OpenHelp(QStringLiteral("Enter"))) TUtility::Warning(QStringLiteral("Файл справки не найден"));
}

void TenterForm::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_F1) {
    FormKeyDown();
    return;
  }
  QDialog::keyPressEvent(event);
}

bool TenterForm::eventFilter(QObject* watched, QEvent* event) {
  // The type is checked before the cast, as only key events may be read as QKeyEvent. Returning
  // true ends the handling of F1 here, so keyPressEvent does not open the help a second time.
  if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_F1) {
    FormKeyDown();
    return true;
  }
  return QDialog::eventFilter(watched, event);
}
