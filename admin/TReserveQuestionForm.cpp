/*
 * Asks what to do before a synchronisation and returns the answer as the dialog's result code. It
 * makes no backup itself: each button ends the dialog with a TAnswer value, and the caller acts on
 * it.
 */
#include "TReserveQuestionForm.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>

TReserveQuestionForm::TReserveQuestionForm(QWidget* parent) : QDialog(parent, Qt::Tool) {
  setObjectName(QStringLiteral("ReserveQuestionForm"));
  setWindowTitle(QStringLiteral("Синхронизация"));
  auto* layout = new QVBoxLayout(this);
  auto* first = new QLabel(QStringLiteral("Перед началом синхронизации Вам необходимо указать путь к внешней базе данных, "
                                          "с которой будет происходить синхронизация текущей базы."),
                           this);
  auto* second = new QLabel(QStringLiteral("Рекомендуем Вам зарезервировать текущую базу данных перед синхронизацией"), this);
  for (QLabel* l : {first, second}) {
    l->setWordWrap(true);
    layout->addWidget(l);
  }
  auto* buttons = new QHBoxLayout;
  btnReserve = new QPushButton(QStringLiteral("Резервировать"), this);
  btnContinue = new QPushButton(QStringLiteral("Продолжить без резервирования"), this);
  btnCancel = new QPushButton(QStringLiteral("Отмена"), this);
  btnReserve->setObjectName(QStringLiteral("btnReserve"));
  btnContinue->setObjectName(QStringLiteral("btnContinue"));
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  buttons->addStretch();
  for (QPushButton* b : {btnReserve, btnContinue, btnCancel}) buttons->addWidget(b);
  layout->addLayout(buttons);
  // The code given to done is what exec returns. Cancel is 0, the same as QDialog::Rejected, so
  // Escape or closing the window also counts as Cancel. Continue is 2, not QDialog::Accepted, so
  // callers must compare with the TAnswer values.
  connect(btnReserve, &QPushButton::clicked, this, [this] { done(Reserve); });
  connect(btnContinue, &QPushButton::clicked, this, [this] { done(Continue); });
  connect(btnCancel, &QPushButton::clicked, this, [this] { done(Cancel); });
  setMinimumWidth(460);
  if (parent) {
    // The size must be settled before the move, because rect() is used for centring. With the
    // parent's centre at 500, 400 and a dialog of 460 by 200, rect().center() is 229, 99 and the
    // window goes to 271, 301.
    adjustSize();
    move(parent->geometry().center() - rect().center());
  }
}
