/*
 * Looks up an address by postal index in a modal window and hands its parts to the caller. Ask
 * stores the index and runs the window; showEvent then clears the previous outcome, searchClick
 * remembers the index searched, and loadClick records whether there is an address to take. Ask
 * reads the rows after the window has closed.
 */
#include "TLoadAdressToIndex.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QShowEvent>

namespace {
// These are both the row names and the keys Ask reads. The captions in the constructor pair with
// them by position, so the two lists must keep the same order and length.
const QStringList kParts = {QStringLiteral("country"), QStringLiteral("region"), QStringLiteral("city"),
                            QStringLiteral("city_district"), QStringLiteral("street"), QStringLiteral("house"),
                            QStringLiteral("block"), QStringLiteral("flat")};
}

TLoadAdressToIndex::TLoadAdressToIndex(QWidget* parent)
    : TLookupWindow(Suggestions::TLookup::Address, QStringLiteral("Загрузка адреса по индексу"),
                    QStringLiteral("Введите индекс"), parent) {
  setObjectName(QStringLiteral("LoadAdressToIndex"));
  const QStringList captions = {QStringLiteral("Страна"), QStringLiteral("Регион"), QStringLiteral("Населенный пункт"),
                                QStringLiteral("Район"),  QStringLiteral("Улица"),  QStringLiteral("Дом"),
                                QStringLiteral("Корпус"), QStringLiteral("Квартира (офис)")};
  addRow(QStringLiteral("f_UrFullAddress"), QStringLiteral("Адрес"), TEditorKind::Memo);
  for (int i = 0; i < kParts.size(); ++i) addRow(kParts[i], captions[i]);
  Memo1->setVisible(false);
  clearValues();
}

void TLoadAdressToIndex::showEvent(QShowEvent* event) {
  Loaded = 0;
  m_found = false;  // an address is taken only from a search of this showing
  INNSTR->setText(IndexText);
  TLookupWindow::showEvent(event);
}

void TLoadAdressToIndex::searchClick() {
  // Taken before the request, so text typed afterwards without a new search does not change the
  // index returned with the address.
  FoundIndex = INNSTR->text();
  TLookupWindow::searchClick();
}

void TLoadAdressToIndex::loadClick() {
  // The window closes either way; with nothing found Loaded is 0 and Ask returns false, leaving
  // found untouched.
  Loaded = m_found ? 1 : 0;
  if (m_found) cxVerticalGrid1->CommitEdit();
  accept();
}

void TLoadAdressToIndex::ResetParts() {
  FoundIndex = INNSTR->text();
  for (const QString& part : kParts) cxVerticalGrid1->Row(part)->SetValue(QString());
}

bool TLoadAdressToIndex::Ask(const QString& index, ClientAddresses::TAddress& found) {
  IndexText = index;
  exec();
  if (Loaded != 1) return false;
  const Suggestions::TValues v = rowValues();
  found.FullAddress = v.value(QStringLiteral("f_UrFullAddress"));
  found.Index = FoundIndex;
  found.Country = v.value(QStringLiteral("country"));
  found.Region = v.value(QStringLiteral("region"));
  found.City = v.value(QStringLiteral("city"));
  found.Area = v.value(QStringLiteral("city_district"));
  found.Street = v.value(QStringLiteral("street"));
  found.House = v.value(QStringLiteral("house"));
  found.Housing = v.value(QStringLiteral("block"));
  found.Office = v.value(QStringLiteral("flat"));
  // Must follow the copying above, since it overwrites FoundIndex and empties the part rows.
  ResetParts();
  return true;
}
