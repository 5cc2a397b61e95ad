/*
 * Shows the about box from a generated form and draws its logo in code. The constructor hides all
 * contacts until SetContacts supplies them, and each showing sets the button's caption again
 * through FormShow.
 */
#include "TaboutForm.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPushButton>

#include "ui_TaboutForm.h"

namespace {

// The logo: the first letter of the product name on a rounded tile.
QPixmap logoPixmap() {
  // The tile runs from 4 to 92, so its centre is 48, the same as that of the full 96 pixel square
  // in which the letter is centred.
  QPixmap pixmap(96, 96);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setBrush(QColor(38, 102, 168));
  p.setPen(Qt::NoPen);
  p.drawRoundedRect(QRectF(4, 4, 88, 88), 18, 18);
  QFont font(QStringLiteral("DejaVu Sans"), 44, QFont::Bold);
  p.setFont(font);
  p.setPen(Qt::white);
  p.drawText(QRect(0, 0, 96, 96), Qt::AlignCenter, QStringLiteral("О"));
  return pixmap;
}

}  // namespace

TaboutForm::TaboutForm(QWidget* parent) : QDialog(parent), ui(new Ui::TaboutForm) {
  ui->setupUi(this);
  // These pointers exist only after setupUi; the generated form owns the widgets, and they are
  // mere shortcuts.
  _version = ui->_version;
  RzButton1 = ui->RzButton1;
  ui->logo->setPixmap(logoPixmap());
  SetContacts({}, {}, {});
  connect(RzButton1, &QPushButton::clicked, this, &TaboutForm::RzButton1Click);
}

TaboutForm::~TaboutForm() { delete ui; }

void TaboutForm::SetContacts(const QString& email, const QString& web, const QString& phones) {
  const std::pair<QLabel*, QString> rows[] = {{ui->emailText, email}, {ui->webText, web}, {ui->phonesText, phones}};
  bool any = false;
  // Hiding the row, not just the label, takes the caption in front of it away too. One filled text
  // is enough to keep the box visible.
  for (const auto& [label, text] : rows) {
    label->setText(text);
    ui->contactsLayout->setRowVisible(label, !text.isEmpty());
    any = any || !text.isEmpty();
  }
  ui->contactsBox->setVisible(any);
}

void TaboutForm::FormShow() { RzButton1->setText(QStringLiteral("Закрыть")); }

void TaboutForm::RzButton1Click() { close(); }

void TaboutForm::showEvent(QShowEvent* event) {
  FormShow();
  QDialog::showEvent(event);
}

void TaboutForm::keyReleaseEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    close();
    return;
  }
  QDialog::keyReleaseEvent(event);
}
