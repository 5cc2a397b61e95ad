#pragma once
#include <QString>

class QComboBox;
class TConnection;

namespace Collections {

// Fills a drop-down with the values of a list in alphabetical order (an empty
// number is taken as "0").
void FillCollectionCombo(TConnection& db, const QString& list, QComboBox* combo);

}  // namespace Collections
