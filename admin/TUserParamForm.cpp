/*
 * Edits the personal settings of the session's user: reminder lead time, access to clients and a
 * few switches. ShowFor drives the whole path, from the stored settings through LoadSettings into
 * the controls, then after "Сохранить" through ReadSettings back to the database and last to the
 * session. The hour and minute edits correct themselves on every text change, and ReadSettings
 * bounds them once more. The constructor ends with FormCreate, so the controls hold usable values
 * before any settings are loaded.
 */
#include "TUserParamForm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "TSession.h"
#include "TUtility.h"

namespace {
// Builds an edit for up to three digits. The validator restricts typing but not setText, and it
// knows nothing of the upper limit; that is the work of clampEdit.
QLineEdit* numberEdit(QWidget* parent, const char* name) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(QString::fromLatin1(name));
  e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,3}")), e));
  e->setAlignment(Qt::AlignRight);
  e->setMaximumWidth(60);
  return e;
}

// An empty edit reads 0, a value above max becomes max; leading zeros go.
void clampEdit(QLineEdit* edit, int max) {
  // With max 23, "25" becomes "23", "07" becomes "7" and an empty text becomes "0". There is no
  // lower limit here, as a minus sign cannot be typed; ReadSettings adds one.
  const int value = qMin(edit->text().toInt(), max);
  const QString text = QString::number(value);
  if (edit->text() != text) {
    // Keeps the corrected text from emitting textChanged and entering this function again.
    const QSignalBlocker block(edit);
    edit->setText(text);
  }
}
}  // namespace

TUserParamForm::TUserParamForm(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("UserParamForm"));
  setWindowTitle(QStringLiteral("Настройки текущего пользователя"));

  sokrInic = new QCheckBox(QStringLiteral("Сокращение инициалов в полном имени контакта клиента"), this);
  sokrInic->setObjectName(QStringLiteral("sokrInic"));
  RzNumericEdit1 = numberEdit(this, "RzNumericEdit1");
  RzNumericEdit2 = numberEdit(this, "RzNumericEdit2");
  off_remind = new QCheckBox(QStringLiteral("Отключить напоминания"), this);
  off_remind->setObjectName(QStringLiteral("off_remind"));
  ClientDostup = new QComboBox(this);
  ClientDostup->setObjectName(QStringLiteral("ClientDostup"));
  AllRemShow = new QCheckBox(
      QStringLiteral("При создании напоминания доступ к напоминанию указан сразу для всех пользователей"), this);
  AllRemShow->setObjectName(QStringLiteral("AllRemShow"));
  ShowHelp = new QCheckBox(QStringLiteral("Показывать окно помощи по программе"), this);
  ShowHelp->setObjectName(QStringLiteral("ShowHelp"));
  // The hidden box still carries its setting from LoadSettings to ReadSettings, so saving does not
  // lose the stored value.
  ShowHelp->setVisible(false);
  btnSave = new QPushButton(QStringLiteral("Сохранить"), this);
  btnSave->setObjectName(QStringLiteral("btnSave"));
  btnSave->setDefault(true);
  btnCancel = new QPushButton(QStringLiteral("Отмена"), this);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));

  auto* remind = new QGridLayout;
  remind->addWidget(new QLabel(QStringLiteral("За сколько часов или минут выводить напоминания:"), this), 0, 0, 1, 5);
  remind->addWidget(new QLabel(QStringLiteral("Часов:"), this), 1, 0);
  remind->addWidget(RzNumericEdit1, 1, 1);
  remind->addWidget(new QLabel(QStringLiteral("Минут:"), this), 1, 2);
  remind->addWidget(RzNumericEdit2, 1, 3);
  remind->addWidget(off_remind, 1, 4);
  remind->setColumnStretch(5, 1);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btnSave);
  buttons->addWidget(btnCancel);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(sokrInic);
  layout->addLayout(remind);
  layout->addWidget(new QLabel(QStringLiteral("Настройка уровня доступа к клиенту для других пользователей:"), this));
  layout->addWidget(ClientDostup);
  layout->addWidget(AllRemShow);
  layout->addWidget(ShowHelp);
  layout->addStretch();
  layout->addLayout(buttons);

  connect(RzNumericEdit1, &QLineEdit::textChanged, this, &TUserParamForm::RzNumericEdit1Change);
  connect(RzNumericEdit2, &QLineEdit::textChanged, this, &TUserParamForm::RzNumericEdit2Change);
  // The clicked signal is used because LoadSettings ticks the box from code. A signal that also
  // fired then would run off_remindClick and overwrite the hours and minutes just loaded.
  connect(off_remind, &QCheckBox::clicked, this, &TUserParamForm::off_remindClick);
  connect(btnSave, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  FormCreate();
}

// The item data "1" and "2" are the codes that LoadSettings searches for and ReadSettings returns,
// so they must stay in step with the stored values. The list is cleared first, so a repeated call
// does not double the items.
void TUserParamForm::FormCreate() {
  ClientDostup->clear();
  ClientDostup->addItem(QStringLiteral("Полные права для всех пользователей"), QStringLiteral("1"));
  ClientDostup->addItem(QStringLiteral("Для всех пользователей только просмотр"), QStringLiteral("2"));
  RzNumericEdit1->setText(QStringLiteral("0"));
  RzNumericEdit2->setText(QStringLiteral("0"));
  RzNumericEdit1->setEnabled(true);
  RzNumericEdit2->setEnabled(true);
  off_remind->setChecked(false);
}

// The limits are the last hour and minute of a clock, so the longest lead time is 23 hours 59
// minutes.
void TUserParamForm::RzNumericEdit1Change() { clampEdit(RzNumericEdit1, 23); }
void TUserParamForm::RzNumericEdit2Change() { clampEdit(RzNumericEdit2, 59); }

// Turning reminders off sets the lead time to 0:00 and locks both edits. Turning them on again
// starts from 0:30, not from the time entered before.
void TUserParamForm::off_remindClick() {
  const bool off = off_remind->isChecked();
  RzNumericEdit1->setText(QStringLiteral("0"));
  RzNumericEdit2->setText(off ? QStringLiteral("0") : QStringLiteral("30"));
  RzNumericEdit1->setEnabled(!off);
  RzNumericEdit2->setEnabled(!off);
}

void TUserParamForm::LoadSettings(const TUserSettings& s) {
  sokrInic->setChecked(s.SokrFioKont);
  // These calls pass through the change handlers, so a stored value of 30 hours shows as 23.
  RzNumericEdit1->setText(QString::number(s.RemindHours));
  RzNumericEdit2->setText(QString::number(s.RemindMinutes));
  // Reminders that are off show as such.
  off_remind->setChecked(s.RemindersOff());
  RzNumericEdit1->setEnabled(!s.RemindersOff());
  RzNumericEdit2->setEnabled(!s.RemindersOff());
  const int index = ClientDostup->findData(s.ClientDostup);
  // A code that is not in the list selects the first item, full rights for all users, and saving
  // then stores "1".
  ClientDostup->setCurrentIndex(index < 0 ? 0 : index);
  AllRemShow->setChecked(s.ShowRememberAllUsers);
  ShowHelp->setChecked(s.ShowHelp);
}

TUserSettings TUserParamForm::ReadSettings() const {
  TUserSettings s;
  s.SokrFioKont = sokrInic->isChecked();
  // The lower bound matters for text set from code: a negative number passes clampEdit but is read
  // here as 0.
  s.RemindHours = qBound(0, RzNumericEdit1->text().toInt(), 23);
  s.RemindMinutes = qBound(0, RzNumericEdit2->text().toInt(), 59);
  s.ClientDostup = ClientDostup->currentData().toString();
  // A combo box without a selection has no data, so the code falls back to "1", the first item.
  if (s.ClientDostup.isEmpty()) s.ClientDostup = QStringLiteral("1");
  s.ShowRememberAllUsers = AllRemShow->isChecked();
  s.ShowHelp = ShowHelp->isChecked();
  return s;
}

// The session is changed last and after a successful save, so it does not run ahead of the user's
// stored settings. Leaving the window in another way than "Сохранить" writes nothing.
bool TUserParamForm::ShowFor(TConnection& db, TSession& session) {
  LoadSettings(Settings::LoadUser(db, session.UserId));
  if (exec() != QDialog::Accepted) return false;
  const TUserSettings s = ReadSettings();
  if (!Settings::SaveUser(db, session, s)) {
    // A guest's settings are read-only.
    if (session.IsGuest()) TUtility::Warning(QStringLiteral("Недостаточно прав для изменения данных."));
    return false;
  }
  Settings::ApplyToSession(s, session);
  return true;
}
