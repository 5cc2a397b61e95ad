/*
 * Shows one client's bank rows in a grid and hands back the key of the chosen one. The caller sets
 * ClientId before showing the dialog, because each show requested by the program resets BankId and
 * runs the query with that id. The button then copies f_Id of the current row into BankId and
 * accepts.
 */
#include "TfmBankList.h"

#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include "GridColumns.h"
#include "Pickers.h"
#include "TConnection.h"
#include "TDataSet.h"
#include "TGrid.h"
#include "Tdata.h"

namespace {
const TGridColumns kBankColumns = {
    {"f_Name", "Название"},
    {"f_CityName", "Город"},
    {"f_Branch", "Филиал"},
    {"f_BIK", "БИК"},
};
}  // namespace

TfmBankList::TfmBankList(TConnection* connection, QWidget* parent) : QDialog(parent), m_connection(connection) {
  setObjectName(QStringLiteral("fmBankList"));
  setWindowTitle(QStringLiteral("Список банков"));
  auto* layout = new QVBoxLayout(this);
  query = new TDataSet(&db(), this);
  grid = new TGrid(this);
  grid->setObjectName(QStringLiteral("cxGrid1"));
  grid->SetDataSet(query);
  SetGridCaptions(grid, kBankColumns);
  layout->addWidget(grid, 1);
  btnOk = new QPushButton(QStringLiteral("Выбрать"), this);
  btnOk->setObjectName(QStringLiteral("btnOk"));
  layout->addWidget(btnOk, 0, Qt::AlignRight);
  connect(btnOk, &QPushButton::clicked, this, &TfmBankList::btnOkClick);
}

TConnection& TfmBankList::db() const { return *m_connection; }

void TfmBankList::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (!event->spontaneous()) FormShow();
}

void TfmBankList::FormShow() {
  BankId = 0;
  query->SQL = Pickers::BankListSql();
  query->Params = {ClientId};
  query->Open();
  ShowOnlyColumns(grid, kBankColumns);
}

void TfmBankList::btnOkClick() {
  // With no rows BankId keeps the 0 set in FormShow, yet the dialog is still accepted, so callers
  // must test BankId and not just the dialog result.
  if (query->Active() && !query->IsEmpty()) {
    const int row = grid->CurrentRow();
    // Value reads at the data set's own position, so that position is first brought to the grid's
    // row.
    if (row >= 0) query->MoveTo(row);
    BankId = query->Value(QStringLiteral("f_Id")).toLongLong();
  }
  accept();
}
