/*
 * Builds a modest dialog around a read-only, unwrapped text box whose button accepts it; callers
 * empty the box, append lines and read them back, and the box itself is the only store of the
 * text.
 */
#include "TfmText.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfmText::TfmText(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("fmText"));
  setWindowTitle(QStringLiteral("Статистика"));
  resize(480, 360);
  auto* layout = new QVBoxLayout(this);
  content = new QPlainTextEdit(this);
  content->setObjectName(QStringLiteral("content"));
  content->setReadOnly(true);
  content->setLineWrapMode(QPlainTextEdit::NoWrap);
  layout->addWidget(content);
  auto* row = new QHBoxLayout;
  row->addStretch();
  okBtn = new QPushButton(QStringLiteral("Готово"), this);
  okBtn->setObjectName(QStringLiteral("okBtn"));
  row->addWidget(okBtn);
  layout->addLayout(row);
  connect(okBtn, &QPushButton::clicked, this, &QDialog::accept);
}

void TfmText::Clear() { content->clear(); }

void TfmText::AddLine(const QString& text) { content->appendPlainText(text); }

QStringList TfmText::Lines() const {
  const QString text = content->toPlainText();
  // Splitting an empty string would give one empty line, so an empty box is answered with an empty
  // list.
  return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
}
