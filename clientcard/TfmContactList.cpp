/*
 * Lets the user pick one contact of the client in ClientId and leaves its f_Id in
 * SelectedContactId. Each show requested by the program drops the previous pick and reloads the
 * rows, so ClientId has to be set first. The button takes the key from the grid and closes the
 * dialog as accepted.
 */
#include "TfmContactList.h"

#include <QKeyEvent>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include "GridColumns.h"
#include "TDataSet.h"
#include "TGrid.h"
#include "Tdata.h"

namespace {
const TGridColumns kContactListColumns = {{"f_FullName", "Полное имя"}, {"f_PostName", "Должность"}, {"f_EMail", "E-Mail"}};
}

TfmContactList::TfmContactList(TConnection* connection, QWidget* parent) : QDialog(parent), m_connection(connection) {
  setObjectName(QStringLiteral("fmContactList"));
  setWindowTitle(QStringLiteral("Список контактов"));
  auto* layout = new QVBoxLayout(this);
  query = new TDataSet(m_connection, this);
  grid = new TGrid(this);
  grid->setObjectName(QStringLiteral("contactGrid"));
  grid->SetDataSet(query);
  grid->SetKeyField(QStringLiteral("f_Id"));
  grid->SetFilterRowVisible(true);
  SetGridCaptions(grid, kContactListColumns);
  layout->addWidget(grid, 1);
  btnOk = new QPushButton(QStringLiteral("Выбрать"), this);
  btnOk->setObjectName(QStringLiteral("btnOk"));
  // Keeps Enter, for instance in the filter row, from pressing this button by default.
  btnOk->setAutoDefault(false);
  layout->addWidget(btnOk, 0, Qt::AlignRight);
  connect(btnOk, &QPushButton::clicked, this, &TfmContactList::btnOkClick);
}

void TfmContactList::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (!event->spontaneous()) LoadContacts();
}

void TfmContactList::LoadContacts() {
  SelectedContactId = 0;
  // The post name comes from a subquery, so a contact whose f_Post matches no CollectionValue row
  // is still listed, with a null name.
  query->SQL = QStringLiteral(
      "SELECT *,  (SELECT f_Value FROM CollectionValue WHERE f_Id = f_Post) AS f_PostName  FROM Contacts "
      "WHERE f_Client = @0");
  query->Params = {ClientId};
  query->Open();
  ShowOnlyColumns(grid, kContactListColumns);
  if (grid->RowCount() > 0) grid->SetCurrentRow(grid->Model()->SourceRow(0));
}

void TfmContactList::btnOkClick() {
  // With no row shown, as when the filter row hides them all, the result stays 0 although the
  // dialog is accepted.
  if (grid->RowCount() > 0 && grid->CurrentKey().isValid()) SelectedContactId = grid->CurrentKey().toLongLong();
  accept();
}

void TfmContactList::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_F1) {
    ProgramHelp::ShowStartPage(OpenHelpStart);
    return;
  }
  QDialog::keyPressEvent(event);
}
