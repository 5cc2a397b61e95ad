/*
 * Searches clients by the text in the filter box and keeps the current choice in Tag and
 * SelectedName. Each show and nearly every key released in the box runs LoadList, which clears the
 * pick, queries again and takes the first row shown. Clicks, double clicks, Enter and OK all go
 * through takeCurrent, which copies the grid's current row into the result. An event filter on the
 * box and the grid view steers the keyboard.
 */
#include "TfmFastClientList.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTableView>
#include <QVBoxLayout>

#include "GridColumns.h"
#include "Pickers.h"
#include "TConnection.h"
#include "TDataSet.h"
#include "TGrid.h"
#include "TSession.h"
#include "TUtility.h"
#include "Tdata.h"

namespace {
const TGridColumns kFastListColumns = {
    {"f_INN", "ИНН"},
    {"f_Name", "Наименование"},
    {"f_CreateDate", "Дата создания"},
};
}  // namespace

TfmFastClientList::TfmFastClientList(TConnection* connection, TSession& session, QWidget* parent)
    : QDialog(parent), m_connection(connection), m_session(session) {
  setObjectName(QStringLiteral("fmFastClientList"));
  setWindowTitle(QStringLiteral("Список клиентов"));
  auto* layout = new QVBoxLayout(this);
  filter = new QLineEdit(this);
  filter->setObjectName(QStringLiteral("filter"));
  layout->addWidget(filter);
  Query = new TDataSet(&db(), this);
  Query->setObjectName(QStringLiteral("Query"));
  grid = new TGrid(this);
  grid->setObjectName(QStringLiteral("cxGrid1"));
  grid->View()->setObjectName(QStringLiteral("cxGridDBTableView1"));
  grid->SetDataSet(Query);
  grid->SetKeyField(QStringLiteral("f_InternalId"));
  grid->SetFilterRowVisible(true);
  SetGridCaptions(grid, kFastListColumns);
  layout->addWidget(grid, 1);
  auto* buttons = new QHBoxLayout;
  btnOk = new QPushButton(QStringLiteral("OK"), this);
  btnOk->setObjectName(QStringLiteral("btnOk"));
  btnCancel = new QPushButton(QStringLiteral("Отмена"), this);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  // Neither button may act as the dialog's default, since Enter is handled in eventFilter.
  btnOk->setAutoDefault(false);
  btnCancel->setAutoDefault(false);
  buttons->addStretch(1);
  buttons->addWidget(btnOk);
  buttons->addWidget(btnCancel);
  layout->addLayout(buttons);
  // The row is read again before accepting, because moving through the grid with the arrow keys
  // changes the current row without a click to update Tag.
  connect(btnOk, &QPushButton::clicked, this, [this] {
    takeCurrent();
    accept();
  });
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(grid->View(), &QAbstractItemView::clicked, this, [this] { cxGridDBTableView1CellClick(); });
  connect(grid->View(), &QAbstractItemView::doubleClicked, this, [this] { cxGridDBTableView1CellDblClick(); });
  filter->installEventFilter(this);
  grid->View()->installEventFilter(this);
  // Room for a name and its taxpayer number.
  resize(640, 420);
}

// Repoints the existing data set as well, since it was built on the old connection. The rows are
// not read again until the next LoadList.
void TfmFastClientList::SetConnection(TConnection* connection) {
  m_connection = connection;
  Query->SetConnection(&db());
}

TConnection& TfmFastClientList::db() const { return *m_connection; }

void TfmFastClientList::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Spontaneous shows, such as a restore after minimising, are skipped so that they don't reset
  // the pick. Text still in the filter box from an earlier show applies to the new load.
  if (!event->spontaneous()) FormShow();
}

void TfmFastClientList::FormShow() { LoadList(); }

void TfmFastClientList::LoadList() {
  // A load never leaves an earlier pick behind.
  Tag = 0;
  SelectedName.clear();
  QVariantList params;
  // This call also fills params, so it has to run before they are handed to the query.
  Query->SQL = Pickers::ClientListSql(m_session, filter->text(), params);
  Query->Params = params;
  Query->Open();
  ShowOnlyColumns(grid, kFastListColumns);
  // The name takes the room the number and the date leave.
  QHeaderView* header = grid->View()->horizontalHeader();
  for (const auto& [field, mode] : {std::pair{"f_INN", QHeaderView::ResizeToContents},
                                    std::pair{"f_Name", QHeaderView::Stretch},
                                    std::pair{"f_CreateDate", QHeaderView::ResizeToContents}}) {
    const int column = grid->Model()->FieldColumn(QString::fromLatin1(field));
    // A field missing from the result gives a negative column, which must not reach the header.
    if (column >= 0) header->setSectionResizeMode(column, mode);
  }
  const bool rows = grid->RowCount() > 0;
  if (rows) {
    // Row 0 of the grid is the first one displayed; SourceRow turns it into the data set's row,
    // which differs once the grid filters or sorts.
    grid->SetCurrentRow(grid->Model()->SourceRow(0));
    takeCurrent();
  }
  // The disabled button also blocks Enter, as both Enter branches in eventFilter check it first.
  btnOk->setEnabled(rows);
}

void TfmFastClientList::takeCurrent() {
  // Leaves Tag and SelectedName as they are; after LoadList found nothing they are 0 and empty.
  if (!Query->Active() || Query->IsEmpty()) return;
  const int row = grid->CurrentRow();
  if (row >= 0) Query->MoveTo(row);
  Tag = Query->Value(QStringLiteral("f_InternalId")).toLongLong();
  SelectedName = TUtility::VarToText(Query->Value(QStringLiteral("f_Name")));
}

void TfmFastClientList::cxGridDBTableView1CellClick() { takeCurrent(); }

void TfmFastClientList::cxGridDBTableView1CellDblClick() {
  takeCurrent();
  // Without a picked client a double click leaves the dialog open.
  if (Tag != 0) accept();
}

bool TfmFastClientList::eventFilter(QObject* watched, QEvent* event) {
  if (watched == filter && event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Tab)
    return true;  // the Tab key is swallowed
  // Enter in the filter takes the first client found, as OK does.
  if (watched == filter && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      if (btnOk->isEnabled()) btnOk->click();
      return true;
    }
  }
  if (watched == filter && event->type() == QEvent::KeyRelease) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    // The list reloads on release because by then the box holds the typed character; at the press
    // it would not. Typing a, then b, one after the other, queries for "a" and then for "ab".
    if (key != Qt::Key_Return && key != Qt::Key_Enter) LoadList();
  }
  if (watched == grid->View() && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && btnOk->isEnabled()) {
      takeCurrent();
      btnOk->click();
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}
