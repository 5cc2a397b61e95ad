#pragma once
#include <QLabel>
#include <QString>
#include <QTableView>
#include <utility>
#include <vector>

#include "TDataSetModel.h"
#include "TGrid.h"

// The columns a list shows, left to right: field and caption (UTF-8). Every
// other field of the statement stays hidden.
using TGridColumns = std::vector<std::pair<const char*, const char*>>;

inline void SetGridCaptions(TGrid* grid, const TGridColumns& columns) {
  for (const auto& [field, caption] : columns) grid->SetCaption(QString::fromLatin1(field), QString::fromUtf8(caption));
}

// Run after each opening of the grid's data set.
inline void ShowOnlyColumns(TGrid* grid, const TGridColumns& columns) {
  QStringList shown;
  for (const auto& c : columns) shown << QString::fromLatin1(c.first).toLower();
  for (int c = 0; c < grid->ColumnCount(); ++c) {
    const QString field = grid->ColumnField(c);
    grid->SetColumnVisible(field, shown.contains(field.toLower()));
  }
  int position = 0;
  for (const auto& c : columns) grid->SetColumnPosition(QString::fromLatin1(c.first), position++);
}

// "<Нет данных для отображения>" over an empty list.
inline QLabel* AddEmptyListLabel(TGrid* grid) {
  auto* label = new QLabel(QStringLiteral("<Нет данных для отображения>"), grid->View()->viewport());
  label->setAttribute(Qt::WA_TransparentForMouseEvents);
  label->move(8, 8);
  const auto update = [grid, label] { label->setVisible(grid->RowCount() == 0); };
  QObject::connect(grid->Model(), &QAbstractItemModel::modelReset, label, update);
  QObject::connect(grid->Model(), &TDataSetModel::RowsRearranged, label, update);
  return label;
}
