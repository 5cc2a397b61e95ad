/*
 * Lets the user tick the client card tabs to hide, then saves the ticks and applies them. An item
 * carries its page index in Qt::UserRole, and SetChecked and Checked translate between ticks and
 * such indexes. Card has to be set before the dialog is used, otherwise nothing is saved.
 */
#include "TfmTabSettings.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "ClientCardHost.h"
#include "ClientCardTabs.h"
#include "TclientEditorForm.h"

TfmTabSettings::TfmTabSettings(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("fmTabSettings"));
  setWindowTitle(QStringLiteral("Настройка вкладок"));
  auto* layout = new QVBoxLayout(this);
  auto* label = new QLabel(QStringLiteral("Скрыть вкладки"), this);
  layout->addWidget(label);
  checkList = new QListWidget(this);
  checkList->setObjectName(QStringLiteral("checkList"));
  for (const ClientCardTabs::TSettingsItem& item : ClientCardTabs::SettingsItems()) {
    auto* i = new QListWidgetItem(QString::fromUtf8(item.Text), checkList);
    i->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
    // Qt draws a check box only for an item that has a check state, so one is set even for
    // unchecked.
    i->setCheckState(Qt::Unchecked);
    i->setData(Qt::UserRole, item.Tag);
  }
  layout->addWidget(checkList);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  cxButton1 = new QPushButton(QStringLiteral("Сохранить"), this);
  cxButton1->setObjectName(QStringLiteral("cxButton1"));
  cxButton2 = new QPushButton(QStringLiteral("Отмена"), this);
  cxButton2->setObjectName(QStringLiteral("cxButton2"));
  buttons->addWidget(cxButton1);
  buttons->addWidget(cxButton2);
  layout->addLayout(buttons);
  setFixedSize(300, 330);
  connect(cxButton1, &QPushButton::clicked, this, &TfmTabSettings::cxButton1Click);
  connect(cxButton2, &QPushButton::clicked, this, &TfmTabSettings::cxButton2Click);
}

// An index with no item in the list is passed over, so Checked() will not return it.
void TfmTabSettings::SetChecked(const QList<int>& tabs) {
  for (int i = 0; i < checkList->count(); ++i) {
    QListWidgetItem* item = checkList->item(i);
    item->setCheckState(tabs.contains(item->data(Qt::UserRole).toInt()) ? Qt::Checked : Qt::Unchecked);
  }
}

QList<int> TfmTabSettings::Checked() const {
  QList<int> out;
  for (int i = 0; i < checkList->count(); ++i)
    if (checkList->item(i)->checkState() == Qt::Checked) out << checkList->item(i)->data(Qt::UserRole).toInt();
  return out;
}

void TfmTabSettings::cxButton1Click() {
  // ApplyTabSettings is given no list, so the choice has to be saved before it is called.
  if (Card) Card->SaveTabSettings(Checked());
  TclientEditorForm* permanent = Host().PermanentCard ? Host().PermanentCard() : nullptr;
  // Without a permanent card, the one that opened the dialog takes the change at once.
  if (!permanent) permanent = Card;
  if (permanent) permanent->ApplyTabSettings();
  accept();
}

// Ticks changed before a cancel stay in checkList, so SetChecked is needed before the next
// showing.
void TfmTabSettings::cxButton2Click() { reject(); }
