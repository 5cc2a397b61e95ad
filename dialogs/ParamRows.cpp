/*
 * Turns one extra parameter into a property-grid row. The parameter's kind is worked out once and
 * decides both the editor and the way the stored text is converted for showing. Text and list
 * values are shown as stored, while dates and numbers go through the OtherParams readers.
 */
#include "ParamRows.h"

#include "ClientMainInfo.h"
#include "TConnection.h"
#include "TPropertyGrid.h"

namespace ParamRows {

TPropertyRow* AddRow(TPropertyGrid* grid, TPropertyRow* category, TConnection& db, const OtherParams::TParamRow& param) {
  const OtherParams::TParamType& type = param.Type;
  const OtherParams::TValueKind kind = OtherParams::KindOf(type);
  TEditorKind editor = TEditorKind::Line;
  if (kind == OtherParams::TValueKind::Date) editor = TEditorKind::Date;
  else if (kind == OtherParams::TValueKind::Number) editor = TEditorKind::Money;
  else if (kind == OtherParams::TValueKind::List) editor = TEditorKind::EditCombo;
  TPropertyRow* row = grid->AddRow(QStringLiteral("otherParamRow") + QString::number(type.Id), type.TypeName, editor, category);
  row->Hint = QString::number(type.Collection);
  row->setProperty("Tag", type.Id);
  // The text is kept as stored because the shown value can differ: a number parameter holding
  // "abc" shows 0, yet this property still says "abc".
  row->setProperty(kStoredText, param.ValueText);
  row->setProperty(kTouched, false);
  switch (kind) {
    case OtherParams::TValueKind::Date:
      row->SetValue(OtherParams::ReadDate(param.ValueText));
      break;
    case OtherParams::TValueKind::Number: {
      // No value, or a text that is no number, shows 0.
      double value = 0;
      row->SetValue(OtherParams::ReadNumber(param.ValueText, value) ? value : 0.0);
      break;
    }
    case OtherParams::TValueKind::List: {
      // The item source runs later, at drop-down, so it holds a pointer to the connection, which
      // must outlive the row.
      TConnection* connection = &db;
      const QString list = row->Hint;
      row->SetItemsSource([connection, list] { return ClientMainInfo::ListValues(*connection, list); });
      row->SetValue(param.ValueText);
      break;
    }
    case OtherParams::TValueKind::Text:
      row->SetValue(param.ValueText);
      break;
  }
  return row;
}

}  // namespace ParamRows
