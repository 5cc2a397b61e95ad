/*
 * Edits two things that are saved by separate routes. A document counter is written at once by
 * btnSaveNomerClick, while the automatic numbering switch is written by ShowFor after the window
 * is accepted. Closing the window without saving therefore does not take back a counter already
 * stored. The combo box carries each document's key as item data, and the number shown beside it
 * is read from the database whenever the selection changes.
 */
#include "TSysParamForm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "DocNumbering.h"
#include "Settings.h"
#include "TSession.h"
#include "TUtility.h"
#include "UsersAdmin.h"

TSysParamForm::TSysParamForm(TConnection* connection, TSession& session, QWidget* parent)
    : QDialog(parent), m_connection(connection), m_session(session) {
  setObjectName(QStringLiteral("SysParamForm"));
  setWindowTitle(QStringLiteral("Настройки системы"));

  lblNumbering = new QLabel(
      QStringLiteral("Установка номера при автонумерации для \nкаждого типа документа:"), this);
  lblNumbering->setObjectName(QStringLiteral("lblNumbering"));
  RzComboBox1 = new QComboBox(this);
  RzComboBox1->setObjectName(QStringLiteral("RzComboBox1"));
  RzComboBox1->setMinimumWidth(280);
  RzNumericEdit3 = new QLineEdit(this);
  RzNumericEdit3->setObjectName(QStringLiteral("RzNumericEdit3"));
  // The pattern admits digits alone and also an empty text, which btnSaveNomerClick treats as 0.
  RzNumericEdit3->setValidator(new QRegularExpressionValidator(
      QRegularExpression(QStringLiteral("[0-9]{0,%1}").arg(DocNumbering::kMaxDigits)), RzNumericEdit3));
  RzNumericEdit3->setMaxLength(DocNumbering::kMaxDigits);
  RzNumericEdit3->setAlignment(Qt::AlignRight);
  btnSaveNomer = new QPushButton(QStringLiteral("Сохранить номер"), this);
  btnSaveNomer->setObjectName(QStringLiteral("btnSaveNomer"));
  btnSaveNomer->setAutoDefault(false);
  CheckBoxNunDoc = new QCheckBox(QStringLiteral("Автонумерация документов"), this);
  CheckBoxNunDoc->setObjectName(QStringLiteral("CheckBoxNunDoc"));
  RzCheckBox1 = new QCheckBox(QStringLiteral("Автоматическое создание документов"), this);
  RzCheckBox1->setObjectName(QStringLiteral("RzCheckBox1"));
  // The box is hidden but still filled by ShowFor. Its state is not read back, so the stored value
  // of that switch is left alone.
  RzCheckBox1->setVisible(false);
  btnSave = new QPushButton(QStringLiteral("Сохранить"), this);
  btnSave->setObjectName(QStringLiteral("btnSave"));
  btnSave->setDefault(true);
  btnCancel = new QPushButton(QStringLiteral("Отмена"), this);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  // With this button hidden, the user leaves without saving by Escape or by closing the window.
  btnCancel->setVisible(false);

  auto* numbering = new QGridLayout;
  numbering->addWidget(lblNumbering, 0, 0, 1, 3);
  numbering->addWidget(new QLabel(QStringLiteral("Наименование документа:"), this), 1, 0);
  numbering->addWidget(RzComboBox1, 1, 1, 1, 2);
  numbering->addWidget(new QLabel(QStringLiteral("номер:"), this), 2, 0);
  numbering->addWidget(RzNumericEdit3, 2, 1);
  numbering->addWidget(btnSaveNomer, 2, 2);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btnSave);
  buttons->addWidget(btnCancel);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(CheckBoxNunDoc);
  layout->addWidget(RzCheckBox1);
  layout->addLayout(numbering);
  layout->addStretch();
  layout->addLayout(buttons);

  connect(RzComboBox1, qOverload<int>(&QComboBox::currentIndexChanged), this, &TSysParamForm::RzComboBox1Change);
  connect(btnSaveNomer, &QPushButton::clicked, this, &TSysParamForm::btnSaveNomerClick);
  connect(btnSave, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TSysParamForm::LoadDocNumbering() {
  // The first item added to an empty combo box becomes current and would emit currentIndexChanged.
  // Without the blocker, RzComboBox1Change would put a number in the edit for a document nobody
  // chose.
  const QSignalBlocker block(RzComboBox1);
  RzNumericEdit3->clear();
  RzComboBox1->clear();
  for (const auto& counter : DocNumbering::Load(*m_connection)) RzComboBox1->addItem(counter.ItemText(), counter.Doc);
  // Undoes that automatic choice, so the user has to pick a document before a number can be saved.
  RzComboBox1->setCurrentIndex(-1);
}

// An index of -1 means no selection and leaves the edit untouched. Otherwise the number is looked
// up afresh by the document key, and a key without a counter empties the edit.
void TSysParamForm::RzComboBox1Change(int index) {
  if (index < 0) return;
  QString nomer;
  if (DocNumbering::Find(*m_connection, RzComboBox1->itemData(index).toString(), &nomer))
    RzNumericEdit3->setText(nomer);
  else
    RzNumericEdit3->clear();
}

void TSysParamForm::btnSaveNomerClick() {
  if (const QString refusal = UsersAdmin::CheckAdmin(m_session); !refusal.isEmpty()) {
    TUtility::Warning(refusal);
    return;
  }
  const int index = RzComboBox1->currentIndex();
  if (index < 0) return;
  // The key and the text are copied now because LoadDocNumbering below clears both controls.
  const QString doc = RzComboBox1->itemData(index).toString();
  const QString text = RzNumericEdit3->text().trimmed();
  // An empty edit stands for 0, as a number edit reads it.
  if (!text.isEmpty() && !DocNumbering::IsValidNumber(text)) return;
  // An empty text converts to 0 here. If the counter is not stored, the list and the typed number
  // stay as they are.
  if (!DocNumbering::SetNomer(*m_connection, doc, text.toLongLong())) return;
  LoadDocNumbering();
  // The list was rebuilt, so the document is found again by its key and not by its old row.
  // Selecting it moves the index from -1, which runs RzComboBox1Change and shows the stored
  // number.
  const int again = RzComboBox1->findData(doc);
  if (again >= 0) RzComboBox1->setCurrentIndex(again);
}

bool TSysParamForm::ShowFor() {
  const TSystemSettings s = Settings::LoadSystem(*m_connection);
  CheckBoxNunDoc->setChecked(s.AvtonumDoc);
  RzCheckBox1->setChecked(s.AvtoDocCreate);
  LoadDocNumbering();
  if (exec() != QDialog::Accepted) return false;
  // Starting from the loaded settings keeps the values that this window does not change.
  TSystemSettings changed = s;
  changed.AvtonumDoc = CheckBoxNunDoc->isChecked();
  if (!Settings::SaveSystem(*m_connection, m_session, changed)) {
    TUtility::Warning(UsersAdmin::AdminOnlyText());
    return false;
  }
  // The session follows the database: it takes the new value once the save has succeeded, and a
  // refused save leaves it as it was.
  m_session.AutoNumberDocs = changed.AvtonumDoc;
  return true;
}
