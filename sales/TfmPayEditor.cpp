/*
 * Edits one payment of a sale and, on OK, stores it itself through SalePays::SavePay. PayId,
 * SaleId and SaleNumber must be set before the dialog is shown, since FormShow loads by PayId and
 * saving uses all three. Afterwards Confirmed tells whether a payment was stored, and PayId holds
 * the id returned by the save. The list of payment methods stays empty until the user goes to open
 * it, when InitPopup reads it.
 */
#include "TfmPayEditor.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "Collections.h"
#include "Errors.h"
#include "TConnection.h"
#include "SalePays.h"
#include "Seams.h"
#include "TDateEdit.h"
#include "TNumberEdit.h"
#include "TPrompter.h"
#include "TSession.h"
#include "HelpKey.h"

TfmPayEditor::TfmPayEditor(TConnection* db, TSession& session, QWidget* parent)
    : QDialog(parent), m_db(db), m_session(session) {
  setObjectName(QStringLiteral("fmPayEditor"));
  setWindowTitle(QStringLiteral("Редактирование платежа"));
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint);
  setModal(true);
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  cbDate = new TDateEdit(this);
  cbDate->setObjectName(QStringLiteral("cbDate"));
  cbMethod = new QComboBox(this);
  cbMethod->setObjectName(QStringLiteral("cbMethod"));
  cbMethod->setEditable(true);
  // Typed text is used as it stands and is not added to the list.
  cbMethod->setInsertPolicy(QComboBox::NoInsert);
  // InitPopup reads this key back as the number of the collection to list.
  HelpKey::Set(cbMethod, QStringLiteral("20"));
  textSumm = new TNumberEdit(this);
  textSumm->setObjectName(QStringLiteral("textSumm"));
  mmNote = new QPlainTextEdit(this);
  mmNote->setObjectName(QStringLiteral("mmNote"));
  mmNote->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  form->addRow(QStringLiteral("Дата:"), cbDate);
  form->addRow(QStringLiteral("Способ:"), cbMethod);
  form->addRow(QStringLiteral("Сумма:"), textSumm);
  form->addRow(QStringLiteral("Комментарий:"), mmNote);
  layout->addLayout(form);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  btnOk = new QPushButton(QStringLiteral("OK"), this);
  btnOk->setObjectName(QStringLiteral("btnOk"));
  btnCancel = new QPushButton(QStringLiteral("Отмена"), this);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  for (QPushButton* b : {btnOk, btnCancel}) {
    b->setAutoDefault(false);
    buttons->addWidget(b);
  }
  layout->addLayout(buttons);
  connect(btnOk, &QPushButton::clicked, this, &TfmPayEditor::btnOk_Click);
  connect(btnCancel, &QPushButton::clicked, this, &TfmPayEditor::btnCancel_Click);
  // Enter anywhere, the comment included, stores the payment; the method
  // list is read before it drops down, by the mouse or by the keyboard.
  for (QWidget* w : findChildren<QWidget*>()) w->installEventFilter(this);
}

void TfmPayEditor::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  FormShow();
}

void TfmPayEditor::FormShow() {
  const SalePays::TPay pay = SalePays::Load(*m_db, PayId);
  if (!pay.Exists) {
    cbDate->setValue(Seams::Today());
    mmNote->clear();
    cbMethod->clear();
    cbMethod->setEditText(QString());
  } else {
    cbDate->setValue(pay.Date);
    mmNote->setPlainText(pay.Note);
    // Drops the list of the previous use. The text is set after clear(), which would wipe it.
    cbMethod->clear();
    cbMethod->setEditText(pay.MethodName);
    textSumm->SetValue(pay.Summ);
  }
  // Reset on every show, so a reused dialog does not report the confirmation of an earlier
  // payment.
  Confirmed = false;
}

// Refills the list while keeping the typed text, which clear() would wipe and which need not match
// an entry. The signals are blocked so that the refill does not look like a choice by the user. A
// key that is not a number asks for collection 0.
void TfmPayEditor::InitPopup() {
  const QString typed = cbMethod->currentText();
  bool ok = false;
  const qint64 list = HelpKey::Of(cbMethod).toLongLong(&ok);
  cbMethod->blockSignals(true);
  cbMethod->clear();
  for (const auto& item : Collections::Values(*m_db, ok ? list : 0)) cbMethod->addItem(item.Name);
  cbMethod->setEditText(typed);
  cbMethod->blockSignals(false);
}

void TfmPayEditor::btnOk_Click() {
  setFocus();  // a value still being typed is taken
  SalePays::TPayInput in;
  in.Date = cbDate->text();
  in.Method = cbMethod->currentText();
  in.Summ = textSumm->Value();
  in.Note = mmNote->toPlainText();
  SalePays::TSaveResult r;
  try {
    // Saving can fail in two ways, by an exception or by a result with Saved false. Both leave the
    // dialog open with the input intact and PayId and Confirmed unchanged.
    r = SalePays::SavePay(*m_db, m_session, SaleId, PayId, SaleNumber, in);
  } catch (const TAppError& e) {
    TPrompter::Instance().Error(QStringLiteral("Не удалось сохранить оплату: ") + e.Message);
    return;
  }
  if (!r.Saved) {
    TPrompter::Instance().Warning(r.Error);
    return;
  }
  // Set before accept(), so the caller finds the stored payment's id as soon as the dialog
  // returns.
  PayId = r.PayId;
  Confirmed = true;
  accept();
}

void TfmPayEditor::btnCancel_Click() {
  Confirmed = false;
  // Qualified because reject() is overridden to call this method; a plain reject() would recurse
  // without end.
  QDialog::reject();
}

// Escape and the title bar's close button arrive here through QDialog and so clear Confirmed too.
void TfmPayEditor::reject() { btnCancel_Click(); }

bool TfmPayEditor::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      btnOk_Click();
      return true;
    }
    // An editable combo box has a line edit inside that receives keys and clicks itself, so both
    // widgets are checked. The event is not consumed: the list is filled first, and then the combo
    // box handles the key as usual.
    if ((watched == cbMethod || watched == cbMethod->lineEdit()) && (key == Qt::Key_F4 || key == Qt::Key_Down || key == Qt::Key_Up)) InitPopup();
  } else if (event->type() == QEvent::MouseButtonPress && (watched == cbMethod || watched == cbMethod->lineEdit())) {
    InitPopup();
  }
  return QDialog::eventFilter(watched, event);
}
