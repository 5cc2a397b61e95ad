/*
 * Builds a small dialog that asks for a name and a description. The texts stay in the public
 * fields, where the caller can fill and read them; the buttons only set the dialog's result, and
 * an empty name is accepted too.
 */
#include "TNameAndCommentForm.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

TNameAndCommentForm::TNameAndCommentForm(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("NameAndCommentForm"));
  setWindowTitle(QStringLiteral("Орванта"));
  auto* form = new QFormLayout(this);
  Name = new QLineEdit(this);
  Name->setObjectName(QStringLiteral("Name"));
  Comment = new QPlainTextEdit(this);
  Comment->setObjectName(QStringLiteral("Comment"));
  form->addRow(QStringLiteral("Наименование"), Name);
  form->addRow(QStringLiteral("Описание"), Comment);
  auto* buttons = new QHBoxLayout;
  OkBtn = new QPushButton(QStringLiteral("Готово"), this);
  OkBtn->setObjectName(QStringLiteral("OkBtn"));
  // Enter in the Name line presses this button, while in Comment it starts a new line.
  OkBtn->setDefault(true);
  CancelBtn = new QPushButton(QStringLiteral("Отмена"), this);
  CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
  buttons->addStretch();
  buttons->addWidget(OkBtn);
  buttons->addWidget(CancelBtn);
  form->addRow(buttons);
  connect(OkBtn, &QPushButton::clicked, this, &QDialog::accept);
  connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}
