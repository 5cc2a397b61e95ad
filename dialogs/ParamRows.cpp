#include "ParamRows.h"

#include "ClientMainInfo.h"
#include "TConnection.h"
#include "TPropertyGrid.h"

namespace ParamRows {

using namespace OtherParams;

TPropertyRow* AddRow(TPropertyGrid* grid, TPropertyRow* category, TConnection& db, const TParamRow& param) {
  const TParamType& type = param.Type;
  const TValueKind kind = KindOf(type);
  TEditorKind editor = TEditorKind::Line;
  if (kind == TValueKind::Date) editor = TEditorKind::Date;
  else if (kind == TValueKind::Number) editor = TEditorKind::Money;
  else if (kind == TValueKind::List) editor = TEditorKind::EditCombo;
  TPropertyRow* row = grid->AddRow(QStringLiteral("otherParamRow") + QString::number(type.Id), type.TypeName, editor, category);
  row->Hint = QString::number(type.Collection);
  row->setProperty("Tag", type.Id);
  row->setProperty(kStoredText, param.ValueText);
  row->setProperty(kTouched, false);
  switch (kind) {
    case TValueKind::Date:
      row->SetValue(ReadDate(param.ValueText));
      break;
    case TValueKind::Number: {
      // No value, or a text that is no number, shows 0.
      double value = 0;
      row->SetValue(ReadNumber(param.ValueText, value) ? value : 0.0);
      break;
    }
    case TValueKind::List: {
      TConnection* connection = &db;
      const QString list = row->Hint;
      row->SetItemsSource([connection, list] { return ClientMainInfo::ListValues(*connection, list); });
      row->SetValue(param.ValueText);
      break;
    }
    case TValueKind::Text:
      row->SetValue(param.ValueText);
      break;
  }
  return row;
}

}  // namespace ParamRows
