/*
 * Asks for the values of a new relation and closes with one of three MailRun results. The two
 * combos start without items and load their list from the database each time they are opened, so
 * SetConnection has to come before that. Values reads the fields as they stand, whichever button
 * closed the window.
 */
#include "TaddRelationForm.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "CollectionCombo.h"
#include "TConnection.h"
#include "TDateEdit.h"
#include "TListCombo.h"
#include "HelpKey.h"

TaddRelationForm::TaddRelationForm(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("addRelationForm"));
  setWindowTitle(QStringLiteral("Новое отношение"));
  setWindowFlags(windowFlags() | Qt::Tool);
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  layout->addLayout(form);
  auto* interval = new QHBoxLayout;
  timeout = new QSpinBox(this);
  timeout->setObjectName(QStringLiteral("timeout"));
  timeout->setRange(0, 3600);
  interval->addWidget(timeout);
  interval->addWidget(new QLabel(QStringLiteral("секунд"), this));
  interval->addStretch();
  form->addRow(QStringLiteral("Интервал отправки:"), interval);
  const auto listCombo = [this](const char* name, const char* list) {
    auto* c = new TListCombo(this);
    c->setObjectName(QString::fromLatin1(name));
    c->setEditable(true);
    // The help key doubles as the number of the combo's list: PropertiesInitPopup reads it back to
    // choose what to load. Changing "11" or "17" here therefore changes the offered values.
    HelpKey::Set(c, QString::fromLatin1(list));
    c->BeforePopup = [this, c] { PropertiesInitPopup(c); };
    return c;
  };
  _type = listCombo("_type", "11");
  form->addRow(QStringLiteral("Тип"), _type);
  _method = listCombo("_method", "17");
  form->addRow(QStringLiteral("Способ контакта"), _method);
  _data = new TDateEdit(this);
  _data->setObjectName(QStringLiteral("_data"));
  form->addRow(QStringLiteral("Дата"), _data);
  _desc = new QPlainTextEdit(this);
  _desc->setObjectName(QStringLiteral("_desc"));
  form->addRow(QStringLiteral("Описание"), _desc);
  auto* buttons = new QHBoxLayout;
  layout->addLayout(buttons);
  buttons->addStretch();
  const auto button = [this, buttons](const char* name, const QString& text, int result) {
    auto* b = new QPushButton(text, this);
    b->setObjectName(QString::fromLatin1(name));
    // Otherwise a push button in a QDialog can react to Enter, and the key pressed in a field
    // would close the window.
    b->setAutoDefault(false);
    buttons->addWidget(b);
    connect(b, &QPushButton::clicked, this, [this, result] { done(result); });
    return b;
  };
  noBtn = button("noBtn", QStringLiteral("Не создавать"), MailRun::kRelationNone);
  okBtn = button("okBtn", QStringLiteral("ОК"), MailRun::kRelationOk);
  cancelBtn = button("cancelBtn", QStringLiteral("Отмена"), MailRun::kRelationCancel);
}

void TaddRelationForm::ClearFields() {
  _type->clear();
  // Typed text need not match an item, so it is emptied separately from the list.
  _type->setEditText({});
  _method->clear();
  _method->setEditText({});
  _desc->clear();
  _data->clearValue();
}

// Filling the combo can change its edit text, so what the user typed is saved and put back, even
// when it is not in the list. Without a connection the combo stays as it was.
void TaddRelationForm::PropertiesInitPopup(QComboBox* combo) {
  if (!m_db) return;
  const QString text = combo->currentText();
  Collections::FillCollectionCombo(*m_db, HelpKey::Of(combo), combo);
  combo->setEditText(text);
}

MailRun::TRelationValues TaddRelationForm::Values() const {
  // The values are matched to the structure by position. The first three are all strings, so
  // swapping them would still compile.
  return {_type->currentText(), _method->currentText(), _desc->toPlainText(), _data->value()};
}
