#include "TaboutForm.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPushButton>

#include "ui_TaboutForm.h"

TaboutForm* aboutForm = nullptr;

// Placeholders until the business fills in its own contacts.
const char* const TaboutForm::ContactEMail = "support@orvanta.example";
const char* const TaboutForm::ContactWeb = "https://orvanta.example";
const char* const TaboutForm::ContactPhones = "+7 (000) 000-00-00";

namespace {

// The logo: the first letter of the product name on a rounded tile.
QPixmap logoPixmap() {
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
  _version = ui->_version;
  RzButton1 = ui->RzButton1;
  ui->logo->setPixmap(logoPixmap());
  ui->emailText->setText(QString::fromUtf8(ContactEMail));
  ui->webText->setText(QString::fromUtf8(ContactWeb));
  ui->phonesText->setText(QString::fromUtf8(ContactPhones));
  connect(RzButton1, &QPushButton::clicked, this, &TaboutForm::RzButton1Click);
}

TaboutForm::~TaboutForm() { delete ui; }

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
