#pragma once
#include <QString>

#include "OtherParams.h"

class TConnection;
class TPropertyGrid;
class TPropertyRow;

// The editor rows of extra parameters, as the client card and the sale
// editor show them: one row per parameter under a category, its editor by
// the parameter's kind (a date or a number wins over the list flag), and the
// stored text kept with the row.
namespace ParamRows {

// The row's properties: the stored text, and whether the user changed it.
inline const char* const kStoredText = "storedText";
inline const char* const kTouched = "userChanged";

// Adds the row of one parameter: "otherParamRow" + type id, Tag = type id,
// Hint = its list number, the stored value shown (a number that does not read
// shows 0; a list row offers the list's values when it drops down).
TPropertyRow* AddRow(TPropertyGrid* grid, TPropertyRow* category, TConnection& db, const OtherParams::TParamRow& param);

}  // namespace ParamRows
