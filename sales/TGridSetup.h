#pragma once
#include <QAbstractItemModel>
#include <QLabel>
#include <QTableView>
#include <vector>

#include "TDataSet.h"
#include "TGrid.h"

// Columns of a list of the sale windows, left to right.
struct TColumn {
  const char* Field;
  const char* Caption;
  bool Visible;
};

// Shows the listed columns of the grid's data set in their order; the others are hidden.
inline void layoutColumns(TGrid* grid, const std::vector<TColumn>& columns) {
  TDataSet* ds = grid->DataSet();
  if (!ds || !ds->Active()) return;
  for (int i = 0; i < ds->FieldCount(); ++i) grid->SetColumnVisible(ds->Field(i).Name, false);
  int position = 0;
  for (const TColumn& c : columns) {
    const QString field = QString::fromLatin1(c.Field);
    if (ds->FieldIndex(field) < 0) continue;
    grid->SetCaption(field, QString::fromUtf8(c.Caption));
    grid->SetColumnVisible(field, c.Visible);
    grid->SetColumnPosition(field, position++);
  }
}

// The "<Нет данных для отображения>" text over an empty grid.
inline void addEmptyText(TGrid* grid) {
  auto* label = new QLabel(QStringLiteral("<Нет данных для отображения>"), grid->View()->viewport());
  label->setObjectName(QStringLiteral("emptyLabel"));
  label->setAttribute(Qt::WA_TransparentForMouseEvents);
  label->move(8, 8);
  const auto update = [grid, label] { label->setVisible(grid->RowCount() == 0); };
  QObject::connect(grid->Model(), &QAbstractItemModel::modelReset, label, update);
  QObject::connect(grid->Model(), &QAbstractItemModel::rowsRemoved, label, update);
  QObject::connect(grid->Model(), &QAbstractItemModel::rowsInserted, label, update);
}

