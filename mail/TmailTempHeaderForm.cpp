/*
 * Asks for a template's name, subject and mail box and hands them back through its public widgets;
 * nothing is saved here. The caller runs ClearFields, which also rereads the boxes, sets any
 * starting values and then calls exec. OK, like Enter, ends in done, which refuses to close while
 * no box is chosen.
 */
#include "TmailTempHeaderForm.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "TConnection.h"
#include "TDataSet.h"
#include "TPrompter.h"
#include "TmailBoxForm.h"

TmailTempHeaderForm::TmailTempHeaderForm(TmailBoxForm* boxes, QWidget* parent) : QDialog(parent), m_boxes(boxes) {
  setObjectName(QStringLiteral("mailTempHeaderForm"));
  setWindowTitle(QStringLiteral("Шаблон письма"));
  setWindowFlags(windowFlags() | Qt::Tool);
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  Name = new QLineEdit(this);
  Name->setObjectName(QStringLiteral("Name"));
  Theme = new QLineEdit(this);
  Theme->setObjectName(QStringLiteral("Theme"));
  box = new QComboBox(this);
  box->setObjectName(QStringLiteral("box"));
  box->setEditable(false);
  createBoxBtn = new QToolButton(this);
  createBoxBtn->setObjectName(QStringLiteral("createBoxBtn"));
  createBoxBtn->setText(QStringLiteral("..."));
  auto* boxRow = new QHBoxLayout;
  boxRow->addWidget(box, 1);
  boxRow->addWidget(createBoxBtn);
  form->addRow(QStringLiteral("Название шаблона"), Name);
  form->addRow(QStringLiteral("Тема письма"), Theme);
  form->addRow(QStringLiteral("Эл. ящик"), boxRow);
  layout->addLayout(form);
  auto* buttons = new QHBoxLayout;
  okBtn = new QPushButton(QStringLiteral("ОК"), this);
  okBtn->setObjectName(QStringLiteral("okBtn"));
  cancelBtn = new QPushButton(QStringLiteral("Отмена"), this);
  cancelBtn->setObjectName(QStringLiteral("cancelBtn"));
  buttons->addStretch();
  buttons->addWidget(okBtn);
  buttons->addWidget(cancelBtn);
  layout->addLayout(buttons);
  connect(okBtn, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancelBtn, &QPushButton::clicked, this, &QDialog::reject);
  connect(createBoxBtn, &QToolButton::clicked, this, [this] { createBoxBtn_Click(); });
}

void TmailTempHeaderForm::ClearFields() {
  Name->clear();
  Theme->clear();
  FillBoxes();
}

// Adding to an empty combo box makes its first item current, so the index is put back to -1 at the
// end; otherwise done would accept a box nobody chose. Any earlier choice is lost, so SelectBox
// must come after.
void TmailTempHeaderForm::FillBoxes() {
  box->clear();
  if (!m_db) return;
  TDataSet q(m_db);
  q.SQL = QStringLiteral("SELECT f_id, f_usename FROM MailBox");
  q.Open();
  for (int r = 0; r < q.RecordCount(); ++r) box->addItem(q.ValueAt(r, 1).toString(), q.ValueAt(r, 0));
  box->setCurrentIndex(-1);
}

// findData gives -1 for an id not in the list, which leaves no box chosen.
void TmailTempHeaderForm::SelectBox(qint64 id) { box->setCurrentIndex(box->findData(id)); }

qint64 TmailTempHeaderForm::ChosenBox() const {
  return box->currentIndex() < 0 ? 0 : box->currentData().toLongLong();
}

// setParent without flags would turn the window into a plain child widget, so its flags are passed
// both ways. The list is read again afterwards, since boxes may have been added or removed, and
// the box left in Tag is then selected.
void TmailTempHeaderForm::createBoxBtn_Click() {
  if (m_boxes) {
    // Shown modally over this dialog, then given back to the mailer.
    QWidget* owner = m_boxes->parentWidget();
    m_boxes->setParent(this, m_boxes->windowFlags());
    m_boxes->exec();
    m_boxes->setParent(owner, m_boxes->windowFlags());
  }
  FillBoxes();
  if (m_boxes) SelectBox(m_boxes->Tag);
}

// Returning without calling QDialog::done keeps the dialog open with what was typed; cancelling
// skips the check.
void TmailTempHeaderForm::done(int result) {
  if (result == QDialog::Accepted && box->currentIndex() < 0) {
    TPrompter::Instance().Info(QStringLiteral("Необходимо выбрать почтовый ящик"));
    return;
  }
  QDialog::done(result);
}

void TmailTempHeaderForm::keyReleaseEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) accept();
  QDialog::keyReleaseEvent(event);
}
