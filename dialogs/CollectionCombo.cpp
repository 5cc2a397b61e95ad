/*
 * Refills a drop-down from one reference list; clearing first keeps a repeated call from doubling
 * the entries.
 */
#include "CollectionCombo.h"

#include <QComboBox>

#include "Collections.h"
#include "TUtility.h"

namespace Collections {

void FillCollectionCombo(TConnection& db, const QString& list, QComboBox* combo) {
  combo->clear();
  const QString number = list.isEmpty() ? QStringLiteral("0") : list;
  for (const TItem& item : Values(db, TUtility::StrToInt(number))) combo->addItem(item.Name);
}

}  // namespace Collections
