/*
 * Edits one contact, chosen by Tag, where 0 stands for a new one. Each showing loads the fields
 * through LoadContact and keeps a snapshot of their texts; reject compares the fields with it to
 * decide whether closing needs a question. SaveContact gathers the fields into a card, hands it to
 * ClientContacts and, on success, takes a new snapshot. The full name is composed from its three
 * parts as the user types. Reference lists are read when their drop-downs open, not at loading.
 */
#include "TcontactEditorForm.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>
#include <functional>

#include "ClientContacts.h"
#include "ClientMainInfo.h"
#include "ClientRegistry.h"
#include "Errors.h"
#include "TConnection.h"
#include "TPrompter.h"
#include "TSession.h"
#include "TUtility.h"
#include "Tdata.h"
#include "HelpKey.h"

namespace CC = ClientContacts;

namespace {

// A reference-list drop-down that reads its list each time it opens.
class TCollectionCombo : public QComboBox {
public:
  using QComboBox::QComboBox;
  std::function<QStringList()> Source;
  // clear() also empties the edit line, so the text is saved first and put back last. A typed text
  // that the list does not contain gives index -1 and still survives through setEditText.
  void showPopup() override {
    if (Source) {
      const QString text = currentText();
      clear();
      addItems(Source());
      setCurrentIndex(findText(text));
      setEditText(text);
    }
    QComboBox::showPopup();
  }
};

// A maxLength of 0 keeps the default limit of QLineEdit.
QLineEdit* lineEdit(QWidget* parent, const char* name, int maxLength) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(QString::fromLatin1(name));
  if (maxLength > 0) e->setMaxLength(maxLength);
  return e;
}

// Sets the text without needing a matching item, since the list may not have been read yet. An
// empty id becomes Tag 0.
void setCombo(QComboBox* combo, const QString& text, const QString& id) {
  combo->setEditText(text);
  combo->setProperty("Tag", id.isEmpty() ? 0 : id.toLongLong());
}

}  // namespace

namespace {
// Shared by closeButtonClick and reject, which can both ask it.
const QString kCloseQuestion = QStringLiteral("Закрыть окно без сохранения изменений?");
}  // namespace

TcontactEditorForm::TcontactEditorForm(TConnection* connection, TSession& session, QWidget* parent)
    : QDialog(parent), m_connection(connection), m_session(session) {
  setObjectName(QStringLiteral("contactEditorForm"));
  setWindowTitle(QStringLiteral("Редактор контактов"));
  auto* outer = new QVBoxLayout(this);
  menuBar = new QMenuBar(this);
  menuBar->setObjectName(QStringLiteral("mainMenu"));
  const auto action = [this](const char* name, const QString& caption, const QString& hint) {
    auto* a = menuBar->addAction(caption);
    a->setObjectName(QString::fromLatin1(name));
    a->setToolTip(hint);
    a->setStatusTip(hint);
    return a;
  };
  saveButton = action("saveButton", QStringLiteral("Сохранить"), QStringLiteral("Сохранить изменения"));
  saveAndCloseButton = action("saveAndCloseButton", QStringLiteral("Сохранить и закрыть"),
                              QStringLiteral("Сохранить изменения и закрыть страницу"));
  closeButton = action("closeButton", QStringLiteral("Закрыть без сохранения"),
                       QStringLiteral("Закрыть страницу без сохранения изменений"));
  menuBar->addSeparator();
  resetButton = action("resetButton", QStringLiteral("Сбросить"), QStringLiteral("Отменить внесенные изменения"));
  outer->setMenuBar(menuBar);

  auto* columns = new QHBoxLayout;
  auto* left = new QFormLayout;
  auto* right = new QFormLayout;
  columns->addLayout(left);
  columns->addLayout(right);
  outer->addLayout(columns);

  fullNameEdit = lineEdit(this, "fullNameEdit", 0);
  // The full name is composed from the fields below it and is not typed by hand.
  fullNameEdit->setReadOnly(true);
  fullNameEdit->setEnabled(false);
  secondNameEdit = lineEdit(this, "secondNameEdit", 80);
  firstNameEdit = lineEdit(this, "firstNameEdit", 100);
  patronymicEdit = lineEdit(this, "patronymicEdit", 100);
  postComboBox = collectionCombo("postComboBox", CC::kPostList);
  countryComboBox = collectionCombo("countryComboBox", CC::kCountryList);
  cityComboBox = collectionCombo("cityComboBox", CC::kCityList);
  left->addRow(QStringLiteral("ФИО"), fullNameEdit);
  left->addRow(QStringLiteral("Фамилия"), secondNameEdit);
  left->addRow(QStringLiteral("Имя"), firstNameEdit);
  left->addRow(QStringLiteral("Отчество"), patronymicEdit);
  left->addRow(QStringLiteral("Должность"), postComboBox);
  left->addRow(QStringLiteral("Страна"), countryComboBox);
  left->addRow(QStringLiteral("Город"), cityComboBox);

  emailEdit = lineEdit(this, "emailEdit", 100);
  faxEdit = lineEdit(this, "faxEdit", 100);
  mobilePhoneEdit = lineEdit(this, "mobilePhoneEdit", 100);
  homePhoneEdit = lineEdit(this, "homePhoneEdit", 100);
  workPhoneEdit = lineEdit(this, "workPhoneEdit", 100);
  streetComboBox = collectionCombo("streetComboBox", CC::kStreetList);
  houseEdit = lineEdit(this, "houseEdit", 120);
  right->addRow(QStringLiteral("Электронная почта"), emailEdit);
  right->addRow(QStringLiteral("Факс"), faxEdit);
  right->addRow(QStringLiteral("Мобильный телефон"), mobilePhoneEdit);
  right->addRow(QStringLiteral("Домашний телефон"), homePhoneEdit);
  right->addRow(QStringLiteral("Рабочий телефон"), workPhoneEdit);
  right->addRow(QStringLiteral("Улица"), streetComboBox);
  right->addRow(QStringLiteral("Дом"), houseEdit);
  noteLabel = new QLabel(QStringLiteral("Логины для доступа в программу назначаются на вкладке "
                                        "\"Пользователи программы\"."),
                         this);
  noteLabel->setObjectName(QStringLiteral("noteLabel"));
  noteLabel->setWordWrap(true);
  right->addRow(noteLabel);

  loginComboBox = new QComboBox(this);
  loginComboBox->setObjectName(QStringLiteral("loginComboBox"));
  loginComboBox->setEditable(true);
  auto* below = new QFormLayout;
  below->addRow(QStringLiteral("Логин доступа в программу"), loginComboBox);
  outer->addLayout(below);

  // textEdited fires for the user's typing but not for setText, so loading a card keeps its stored
  // full name even where that differs from the composed one.
  for (QLineEdit* e : {secondNameEdit, firstNameEdit, patronymicEdit})
    connect(e, &QLineEdit::textEdited, this, &TcontactEditorForm::BuildFullName);
  connect(saveButton, &QAction::triggered, this, &TcontactEditorForm::saveButtonClick);
  connect(saveAndCloseButton, &QAction::triggered, this, &TcontactEditorForm::saveAndCloseButtonClick);
  connect(closeButton, &QAction::triggered, this, &TcontactEditorForm::closeButtonClick);
  connect(resetButton, &QAction::triggered, this, &TcontactEditorForm::resetButtonClick);
}

TConnection& TcontactEditorForm::db() const { return *m_connection; }

// Makes an editable drop-down for one reference list. The box starts without items; its Source
// queries the list through the form's connection at each opening, so new values appear without
// reloading the contact.
QComboBox* TcontactEditorForm::collectionCombo(const char* name, int list) {
  auto* c = new TCollectionCombo(this);
  c->setObjectName(QString::fromLatin1(name));
  c->setEditable(true);
  HelpKey::Set(c, QString::number(list));
  c->setProperty("Tag", 0);
  c->Source = [this, list] { return CC::ListValuesInTableOrder(db(), list); };
  return c;
}

void TcontactEditorForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Spontaneous show events come from the window system, for example when a minimised window is
  // restored. Loading again then would wipe out what the user has typed.
  if (event->spontaneous()) return;
  LoadContact();
  secondNameEdit->setFocus();
}

void TcontactEditorForm::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_F1) {
    ProgramHelp::ShowStartPage(OpenHelpStart);
    return;
  }
  QDialog::keyPressEvent(event);
}

// Fills the fields from the database, or empties them for Tag 0. Each way out renews m_loadedTexts
// after the fields have their final texts; otherwise reject would take the loading itself for a
// change by the user.
void TcontactEditorForm::LoadContact() {
  if (Tag != 0) {
    CC::TCard card;
    if (!CC::LoadCard(db(), Tag, card)) {
      m_loadedTexts = fieldTexts();  // nothing typed yet: closing asks nothing more
      if (TUtility::AskYesNo(QStringLiteral("Данная запись не обнаружена в базе. Закрыть окно редактирования?")))
        QTimer::singleShot(0, this, &QDialog::reject);  // once the dialog runs
      return;
    }
    fullNameEdit->setText(card.FullName);
    secondNameEdit->setText(card.SecondName);
    firstNameEdit->setText(card.FirstName);
    patronymicEdit->setText(card.Patronymic);
    workPhoneEdit->setText(card.WorkPhone);
    homePhoneEdit->setText(card.HomePhone);
    mobilePhoneEdit->setText(card.MobilePhone);
    faxEdit->setText(card.Fax);
    emailEdit->setText(card.EMail);
    houseEdit->setText(card.House);
    setCombo(postComboBox, card.Post, card.PostId);
    setCombo(countryComboBox, card.Country, card.CountryId);
    setCombo(cityComboBox, card.City, card.CityId);
    setCombo(streetComboBox, card.Street, card.StreetId);
    loginComboBox->clear();
    loginComboBox->addItems(ClientMainInfo::UserLogins(db()));
    // Adding items to an empty box makes the first one current. The index is therefore set
    // explicitly, or a contact without a login would show the first user's login and be saved with
    // it.
    loginComboBox->setCurrentIndex(card.Login.isEmpty() ? -1 : loginComboBox->findText(card.Login));
    if (card.Login.isEmpty()) loginComboBox->setEditText(QString());
    m_loadedTexts = fieldTexts();
    return;
  }
  for (QLineEdit* e : {fullNameEdit, secondNameEdit, firstNameEdit, patronymicEdit, workPhoneEdit, homePhoneEdit,
                       mobilePhoneEdit, faxEdit, emailEdit, houseEdit})
    e->clear();
  for (QComboBox* c : {postComboBox, countryComboBox, cityComboBox, streetComboBox}) setCombo(c, QString(), QString());
  loginComboBox->setEditText(QString());
  m_loadedTexts = fieldTexts();
}

// Takes the texts in a fixed order, so two snapshots can be compared as plain lists. Only the
// texts count: a field changed and then typed back to its old content is no change.
QStringList TcontactEditorForm::fieldTexts() const {
  QStringList out;
  for (const QLineEdit* e : {fullNameEdit, secondNameEdit, firstNameEdit, patronymicEdit, workPhoneEdit, homePhoneEdit,
                             mobilePhoneEdit, faxEdit, emailEdit, houseEdit})
    out << e->text();
  for (const QComboBox* c : {postComboBox, countryComboBox, cityComboBox, streetComboBox, loginComboBox})
    out << c->currentText();
  return out;
}

// Runs at each keystroke in the surname, first name or patronymic, and replaces the whole full
// name.
void TcontactEditorForm::BuildFullName() {
  fullNameEdit->setText(CC::BuildFullName(secondNameEdit->text(), firstNameEdit->text(), patronymicEdit->text()));
}

// Returns true only when the card has been stored. On false the window stays as it is with the
// typed texts, and the old snapshot remains, so closing still asks about them.
bool TcontactEditorForm::SaveContact() {
  CC::TCard card;
  card.FullName = fullNameEdit->text();
  card.SecondName = secondNameEdit->text();
  card.FirstName = firstNameEdit->text();
  card.Patronymic = patronymicEdit->text();
  card.WorkPhone = workPhoneEdit->text();
  card.HomePhone = homePhoneEdit->text();
  card.MobilePhone = mobilePhoneEdit->text();
  card.Fax = faxEdit->text();
  card.EMail = emailEdit->text();
  card.House = houseEdit->text();
  card.Post = postComboBox->currentText();
  card.Country = countryComboBox->currentText();
  card.City = cityComboBox->currentText();
  card.Street = streetComboBox->currentText();
  card.Login = loginComboBox->currentText();
  // A new contact that the user saves with its surname only is named by it.
  if (card.FullName.isEmpty()) card.FullName = CC::BuildFullName(card.SecondName, card.FirstName, card.Patronymic);
  // A 64-bit copy goes to SaveCard and is read back into Tag after success, so Tag then names the
  // record the window works on.
  qint64 id = Tag;
  CC::TCardSaveResult result;
  // An application error is shown to the user here and becomes an ordinary false, so the callers
  // need no handler of their own for it.
  try {
    result = CC::SaveCard(db(), m_session, id, card);
  } catch (const TAppError& e) {
    TPrompter::Instance().Error(e.Text());
    return false;
  }
  switch (result) {
    case CC::TCardSaveResult::EmptySurname:
      TUtility::Warning(CC::kEmptySurnameText);
      return false;
    case CC::TCardSaveResult::Refused:
      TUtility::Warning(kNoRightsText);
      return false;
    case CC::TCardSaveResult::Missing:
      if (!TUtility::AskYesNo(QStringLiteral("Данная запись не обнаружена в базе. Создать новую запись?")))
        return false;
      // With Tag 0 the second pass saves the same texts as a new contact. Tag stays 0 if that pass
      // fails, so a later attempt also goes the way of a new contact.
      Tag = 0;
      return SaveContact();
    case CC::TCardSaveResult::Saved:
      break;
  }
  Tag = int(id);
  // The name may have been composed above rather than shown in the field. It has to be put there
  // before the snapshot is taken, or the next closing would see a difference and ask.
  fullNameEdit->setText(card.FullName);
  m_loadedTexts = fieldTexts();
  return true;
}

void TcontactEditorForm::saveButtonClick() { SaveContact(); }

// Closes only after a successful save; after a refusal or an error the user can correct the fields
// and try again.
void TcontactEditorForm::saveAndCloseButtonClick() {
  if (SaveContact()) accept();
}

void TcontactEditorForm::closeButtonClick() {
  if (!TUtility::AskYesNo(kCloseQuestion)) return;
  // Tells reject that the question has been answered; with changed fields it would otherwise ask
  // the same thing a second time.
  m_leaving = true;
  reject();
}

// Asks only when the texts differ from the last load or save, so an untouched window closes at
// once. Answering no returns before QDialog::reject and keeps the window open.
void TcontactEditorForm::reject() {
  // Esc, the title bar and "Закрыть без сохранения" all end here; what was
  // typed is not lost without the user's word.
  if (!m_leaving && fieldTexts() != m_loadedTexts && !TUtility::AskYesNo(kCloseQuestion)) return;
  // The form object can be shown again; a flag left set would let the next closing drop changes
  // without a question.
  m_leaving = false;
  QDialog::reject();
}

// Reads the contact from the database again instead of restoring the snapshot, so changes stored
// by others since the last load appear too. For a new contact it empties the fields.
void TcontactEditorForm::resetButtonClick() {
  if (TUtility::AskYesNo(QStringLiteral("Все несохраненные изменения будут потеряны. Продолжить?"))) LoadContact();
}
