/*
 * Asks for one quantity in a small modal window and reports how it was closed. The buttons, the
 * filtered keys and reject() all end in done() with 1 or 2, so a caller must compare with 1, as
 * cancelling is nonzero too. CountS is set to 0 on showing, so a value preset before exec() is
 * lost; the entered one can be read after it.
 */
#include "TfrmSpisanie.h"

#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "TNumberEdit.h"

TfrmSpisanie::TfrmSpisanie(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmSpisanie"));
  setModal(true);
  auto* layout = new QVBoxLayout(this);
  f_Name = new QLabel(QStringLiteral("Наименование:"), this);
  f_Name->setObjectName(QStringLiteral("f_Name"));
  layout->addWidget(f_Name);
  auto* row = new QHBoxLayout;
  row->addWidget(new QLabel(QStringLiteral("Количество:"), this));
  CountS = new TQuantitySpin(this);
  CountS->setObjectName(QStringLiteral("CountS"));
  CountS->setMinimum(0);  // a quantity below 0 goes back to 0
  row->addWidget(CountS);
  layout->addLayout(row);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  btnOK = new QPushButton(QStringLiteral("ОК"), this);
  btnOK->setObjectName(QStringLiteral("btnOK"));
  btnCancel = new QPushButton(QStringLiteral("Отменить"), this);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  for (QPushButton* b : {btnOK, btnCancel}) {
    b->setAutoDefault(false);
    buttons->addWidget(b);
  }
  layout->addLayout(buttons);
  // The window follows its size hint, so a long name widens it and the user cannot resize it.
  layout->setSizeConstraint(QLayout::SetFixedSize);
  connect(btnOK, &QPushButton::clicked, this, [this] { done(1); });
  connect(btnCancel, &QPushButton::clicked, this, [this] { done(2); });
  // Keys reach the focused child first, so each descendant gets the filter. Keep this loop last:
  // widgets created after it would be missed.
  for (QWidget* w : findChildren<QWidget*>()) w->installEventFilter(this);
}

void TfrmSpisanie::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  CountS->setValue(0);
}

bool TfrmSpisanie::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      // The key is consumed here, so the typed text is turned into the value before the window
      // closes.
      CountS->interpretText();
      done(1);
      return true;
    }
    if (key == Qt::Key_Escape) {
      done(2);
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

// Closing by the title bar arrives here; QDialog's own version would give 0 instead of 2.
void TfrmSpisanie::reject() { done(2); }
