/*
 * Asks for the name of a parameter and its kind through three check boxes, and leaves the answer
 * in the controls for the caller to read. Date and number exclude each other through their click
 * handlers, while the list box is independent of both. OK passes through accept, which keeps the
 * window open until a name is given.
 */
#include "TOtherParamForm.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "TUtility.h"

TOtherParamForm::TOtherParamForm(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("OtherParamForm"));
  setWindowTitle(QStringLiteral("Дополнительный параметр"));
  // This replaces the whole set of window flags. It is done before the window is shown, because
  // changing the flags of a visible widget hides it.
  setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

  paramName = new QLineEdit(this);
  paramName->setObjectName(QStringLiteral("paramName"));
  paramName->setMinimumWidth(300);
  // The first letter of this caption is a Latin "C", as the window has always shown it.
  isColl = new QCheckBox(QStringLiteral("Cправочник"), this);
  isColl->setObjectName(QStringLiteral("isColl"));
  isDate = new QCheckBox(QStringLiteral("Дата"), this);
  isDate->setObjectName(QStringLiteral("isDate"));
  isFloat = new QCheckBox(QStringLiteral("Число"), this);
  isFloat->setObjectName(QStringLiteral("isFloat"));
  btnOk = new QPushButton(QStringLiteral("OK"), this);
  btnOk->setObjectName(QStringLiteral("btnOk"));
  btnOk->setDefault(true);
  btnCancel = new QPushButton(QStringLiteral("Отмена"), this);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));

  auto* nameLabel = new QLabel(QStringLiteral("Наименование параметра"), this);
  nameLabel->setBuddy(paramName);
  auto* boxes = new QHBoxLayout;
  boxes->addWidget(isColl);
  boxes->addWidget(isDate);
  boxes->addWidget(isFloat);
  boxes->addStretch();
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btnOk);
  buttons->addWidget(btnCancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(nameLabel);
  layout->addWidget(paramName);
  layout->addLayout(boxes);
  layout->addLayout(buttons);

  // The clicked signal fires for the user's clicks and not for setChecked. The two handlers
  // therefore cannot set each other off, and Reset does not run them.
  connect(isDate, &QCheckBox::clicked, this, &TOtherParamForm::isDateClick);
  connect(isFloat, &QCheckBox::clicked, this, &TOtherParamForm::isFloatClick);
  connect(btnOk, &QPushButton::clicked, this, &TOtherParamForm::accept);
  connect(btnCancel, &QPushButton::clicked, this, &TOtherParamForm::reject);
}

void TOtherParamForm::Reset() {
  paramName->clear();
  isColl->setChecked(false);
  isDate->setChecked(false);
  isFloat->setChecked(false);
}

// A parameter is a date or a number, never both.
void TOtherParamForm::isDateClick() { isFloat->setChecked(false); }
// With the date ticked, a click on the number leaves just the number ticked. A second click on the
// number unticks it too, so a parameter with neither is possible.
void TOtherParamForm::isFloatClick() { isDate->setChecked(false); }

// A name made of spaces counts as empty. The trimmed text is used just for this test: the edit
// keeps what was typed, so spaces around the name reach the caller.
void TOtherParamForm::accept() {
  if (paramName->text().trimmed().isEmpty()) {
    TUtility::Warning(QStringLiteral("Необходимо указать наименование параметра."));
    paramName->setFocus();
    return;
  }
  QDialog::accept();
}
