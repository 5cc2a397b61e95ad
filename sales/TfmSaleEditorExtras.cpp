// Two satellites of a sale in the sale editor: its expenses on "Затраты" and
// the persons working on it on "Исполнители".
#include <QAction>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "Collections.h"
#include "CardToolButton.h"
#include "Errors.h"
#include "SaleExtras.h"
#include "SaleStore.h"
#include "TConnection.h"
#include "TDataSet.h"
#include "TDataSetModel.h"
#include "TGrid.h"
#include "TGridSetup.h"
#include "TKeyHook.h"
#include "TNumberEdit.h"
#include "TPrompter.h"
#include "TPropertyGrid.h"
#include "TSession.h"
#include "TcontactEditorForm.h"
#include "TfmSaleEditor.h"

namespace {

// The field names must match the result set of OpenExpenses; f_TypeStr is no column of
// SaleExpenses but the alias that query gives to the type's name.
const std::vector<TColumn> kExpenseColumns = {
    {"f_TypeStr", "Тип затрат", true},
    {"f_summ", "Сумма", true},
};
// Shared by both person grids, since OpenPersons gives the contact's full name the same alias,
// f_name, in both queries.
const std::vector<TColumn> kPersonColumns = {{"f_name", "Полное имя", true}};

// Only shows the message and returns, so a caller has to leave its own method afterwards. Deleting
// an expense reports through it too.
void saveFailed(const TAppError& e) { TPrompter::Instance().Error(QStringLiteral("Не удалось сохранить: ") + e.Message); }

}  // namespace

// ------------------------------------------------------------------ expenses

void TfmSaleEditor::buildExpensesPage(QWidget* page) {
  // Creates the widgets, the data set and the connections but reads no expenses. It has to run
  // before OpenExpenses and ExpensesTotal, which use the grid, the query and the amount field made
  // here.
  auto* col = new QVBoxLayout(page);
  RzLabel7 = new QLabel(page);
  RzLabel7->setObjectName(QStringLiteral("RzLabel7"));
  col->addWidget(RzLabel7);

  expenseVerticalGrid = new TPropertyGrid(page);
  expenseVerticalGrid->setObjectName(QStringLiteral("expenseVerticalGrid"));
  TPropertyRow* category =
      expenseVerticalGrid->AddCategory(QStringLiteral("expenseCategory"), QStringLiteral("Информация о затрате"));
  TPropertyRow* type = expenseVerticalGrid->AddRow(QStringLiteral("expenseType"), QStringLiteral("Тип затрат"),
                                                   TEditorKind::EditCombo, category);
  // The tooltip doubles as data: the items source below parses it as the id of the value
  // collection to list. Replacing it with descriptive text would make toLongLong return 0 and the
  // list would ask for collection 0.
  type->setToolTip(QStringLiteral("23"));
  // The list is read before it drops down.
  type->SetItemsSource([this, type] {
    QStringList items;
    for (const auto& v : Collections::Values(*m_db, type->toolTip().toLongLong())) items << v.Name;
    return items;
  });
  expenseVerticalGrid->AddRow(QStringLiteral("expenseSumm"), QStringLiteral("Сумма"), TEditorKind::Money, category);
  col->addWidget(expenseVerticalGrid);

  RzToolbar9 = new QWidget(page);
  RzToolbar9->setObjectName(QStringLiteral("RzToolbar9"));
  auto* bar = new QHBoxLayout(RzToolbar9);
  bar->setContentsMargins(0, 0, 0, 0);
  RzToolButton17 = MakeToolButton(RzToolbar9, "RzToolButton17", QStringLiteral("Добавить "));
  RzToolButton18 = MakeToolButton(RzToolbar9, "RzToolButton18", QStringLiteral("Сохранить изменения"));
  RzToolButton19 = MakeToolButton(RzToolbar9, "RzToolButton19", QStringLiteral("Удалить"));
  RzToolButton20 = MakeToolButton(RzToolbar9, "RzToolButton20", QStringLiteral("?"));
  RzToolButton20->setToolTip(QStringLiteral("SaleRelation"));
  RzToolButton20->hide();
  cxCurrencyEdit1 = new TMoneySpin(RzToolbar9);
  cxCurrencyEdit1->setObjectName(QStringLiteral("cxCurrencyEdit1"));
  // The lower bound is negative because expenses may exceed the sale's sum: a sum of 1000 with
  // expenses of 1200 has to show -200.
  cxCurrencyEdit1->setRange(-1e12, 1e12);
  cxCurrencyEdit1->setGroupSeparatorShown(true);
  cxCurrencyEdit1->setButtonSymbols(QAbstractSpinBox::NoButtons);
  for (QToolButton* b : {RzToolButton17, RzToolButton18, RzToolButton19, RzToolButton20}) bar->addWidget(b);
  bar->addWidget(new QLabel(QStringLiteral("Рентабельность = "), RzToolbar9));
  bar->addWidget(cxCurrencyEdit1);
  bar->addStretch();
  col->addWidget(RzToolbar9);

  expensesQuery = new TDataSet(m_db, this);
  cxGridDBTableView7 = new TGrid(page);
  cxGridDBTableView7->setObjectName(QStringLiteral("cxGridDBTableView7"));
  cxGridDBTableView7->SetDataSet(expensesQuery);
  // CurrentKey then yields the expense's f_Id, which saving, deleting and the click handler use to
  // identify the row.
  cxGridDBTableView7->SetKeyField(QStringLiteral("f_Id"));
  cxGridDBTableView7->SetFilterRowVisible(true);
  addEmptyText(cxGridDBTableView7);
  col->addWidget(cxGridDBTableView7, 1);

  connect(RzToolButton17, &QToolButton::clicked, this, &TfmSaleEditor::RzToolButton17Click);
  connect(RzToolButton18, &QToolButton::clicked, this, &TfmSaleEditor::RzToolButton18Click);
  connect(RzToolButton19, &QToolButton::clicked, this, &TfmSaleEditor::RzToolButton19Click);
  connect(cxGridDBTableView7->View(), &QAbstractItemView::clicked, this, &TfmSaleEditor::cxGridDBTableView7CellClick);
}

// Reads the expenses of the sale in Tag afresh, and is called again after each save or delete. The
// type's name comes from a subquery, so an expense whose type has no matching CollectionValue row
// is still listed, with an empty type.
void TfmSaleEditor::OpenExpenses() {
  expensesQuery->SQL = QStringLiteral(
      "SELECT *, (SELECT f_Value FROM CollectionValue WHERE f_Id = f_type) AS f_TypeStr FROM SaleExpenses "
      "WHERE f_Sale = @0");
  expensesQuery->Params = {Tag};
  expensesQuery->Open();
  layoutColumns(cxGridDBTableView7, kExpenseColumns);
  // The amounts and their footer sum read as money (",0.00").
  cxGridDBTableView7->Model()->SetMoneyField(QStringLiteral("f_summ"));
  cxGridDBTableView7->SetSummary(QStringLiteral("f_summ"), TGrid::TSummaryKind::Sum);
}

// Brings the tab caption, the amount field and ExpensesSum into line with the stored expenses. The
// total is asked for by sale id and not summed from the grid, so a filter set in the grid's filter
// row does not change it.
void TfmSaleEditor::ExpensesTotal() {
  const double total = SaleExtras::ExpensesTotal(*m_db, Tag);
  PageControl->setTabText(kExpenses, SaleExtras::ExpensesCaption(total));
  // The figure is an amount of money, not a percentage: a sale of 5000 with expenses of 1200 shows
  // 3800.
  cxCurrencyEdit1->setValue(textSumm->value() - total);
  ExpensesSum = total;
}

// Serves both buttons: change is false for adding and true for rewriting the current row. The
// values come from the property grid, not from the expense list, so a selected row supplies only
// its id.
void TfmSaleEditor::SaveExpense(bool change) {
  if (!RequireChange()) return;
  setFocus();  // a value still being typed in the editor grid is taken
  // Has to come before the two values are read further down, or the text still in the cell editor
  // would be missed.
  expenseVerticalGrid->CommitEdit();
  TPropertyRow* type = expenseVerticalGrid->Row(QStringLiteral("expenseType"));
  TPropertyRow* summ = expenseVerticalGrid->Row(QStringLiteral("expenseSumm"));
  const QVariant current = cxGridDBTableView7->CurrentKey();
  // With row 42 current, saving changes passes 42, while adding passes 0 even though a row is
  // selected. Saving changes with no current row also passes 0, but with change still true, so the
  // callee receives both facts.
  const qint64 id = change && current.isValid() ? current.toLongLong() : 0;
  try {
    SaleExtras::SaveExpense(*m_db, TSession::Current(), Tag, ClientId, id, change, textNumber->text(),
                            type->Value().toString(), summ->Value().toDouble());
  } catch (const TAppError& e) {
    // Leaving here keeps the typed type and sum in place and the list as it was, so the user can
    // correct the entry and try again.
    saveFailed(e);
    return;
  }
  cxCurrencyEdit1->setFocus();
  // Reached only after a successful save, so the next expense starts from blank fields instead of
  // repeating this one.
  type->SetValue(QString());
  summ->SetValue(0.0);
  OpenExpenses();
  ExpensesTotal();
}

void TfmSaleEditor::RzToolButton17Click() { SaveExpense(false); }

void TfmSaleEditor::RzToolButton18Click() { SaveExpense(true); }

// Rights are checked first, then that a row is there to delete, then the user confirms; nothing is
// written before all three have passed.
void TfmSaleEditor::RzToolButton19Click() {
  const TSession& session = TSession::Current();
  if (!RequireChange()) return;
  TPrompter& ask = TPrompter::Instance();
  const QVariant current = cxGridDBTableView7->CurrentKey();
  // Both tests are needed: the query can hold rows while the grid has no current one.
  if (expensesQuery->IsEmpty() || !current.isValid()) {
    ask.Info(QStringLiteral("В списке нет записей."));
    return;
  }
  if (!ask.AskYesNo(QStringLiteral("Удалить выбранную запись?"))) return;
  try {
    SaleExtras::DeleteExpense(*m_db, session, Tag, current.toLongLong(), textNumber->text());
  } catch (const TAppError& e) {
    saveFailed(e);
    return;
  }
  OpenExpenses();
  ExpensesTotal();
}

// Copies the clicked expense into the property grid, where it can be edited and written back with
// change set to true.
void TfmSaleEditor::cxGridDBTableView7CellClick() {
  if (expensesQuery->IsEmpty()) return;
  const QVariant current = cxGridDBTableView7->CurrentKey();
  if (!current.isValid()) return;
  const int column = expensesQuery->FieldIndex(QStringLiteral("f_Id"));
  // The record is searched for by key because the grid has a filter row, so a row's position on
  // screen need not be its position in the data set.
  for (int row = 0; row < expensesQuery->RecordCount(); ++row) {
    if (expensesQuery->ValueAt(row, column) != current) continue;
    // The type is carried as its name, not its id, because the row's list offers names and
    // SaveExpense passes that text on.
    expenseVerticalGrid->Row(QStringLiteral("expenseType"))
        ->SetValue(expensesQuery->ValueAt(row, expensesQuery->FieldIndex(QStringLiteral("f_TypeStr"))).toString());
    expenseVerticalGrid->Row(QStringLiteral("expenseSumm"))
        ->SetValue(expensesQuery->ValueAt(row, expensesQuery->FieldIndex(QStringLiteral("f_summ"))).toDouble());
    return;
  }
}

// ------------------------------------------------------------------ persons

void TfmSaleEditor::buildFacesPage(QWidget* page) {
  // Builds two like halves, the client's people and our own, through one local function so that
  // both keep the same layout and behaviour.
  auto* col = new QVBoxLayout(page);
  // The pointer parameters are references to the editor's members, so each call fills in its own
  // side's fields. Both calls must therefore come before the connections at the end, which use
  // those members.
  const auto side = [&](const char* label, const char* labelName, const char* toolbarName, QWidget*& toolbar,
                        QToolButton*& add, const char* addName, QToolButton*& del, const char* delName,
                        QToolButton*& view, const char* viewName, const char* helpName, QMenu*& menu,
                        const char* menuName, TDataSet*& query, TGrid*& grid, const char* gridName) {
    auto* caption = new QLabel(QString::fromUtf8(label), page);
    caption->setObjectName(QString::fromLatin1(labelName));
    col->addWidget(caption);
    toolbar = new QWidget(page);
    toolbar->setObjectName(QString::fromLatin1(toolbarName));
    auto* bar = new QHBoxLayout(toolbar);
    bar->setContentsMargins(0, 0, 0, 0);
    add = MakeToolButton(toolbar, addName, QStringLiteral("Добавить"));
    menu = new QMenu(add);
    menu->setObjectName(QString::fromLatin1(menuName));
    add->setMenu(menu);
    // A press opens the menu at once, which is why the add buttons get no click handler below: a
    // person is added by choosing a menu entry, and BuildPersonMenus supplies the entries.
    add->setPopupMode(QToolButton::InstantPopup);
    del = MakeToolButton(toolbar, delName, QStringLiteral("Удалить"));
    view = MakeToolButton(toolbar, viewName, QStringLiteral("Просмотр"));
    QToolButton* help = MakeToolButton(toolbar, helpName, QStringLiteral("?"));
    help->setToolTip(QStringLiteral("SaleExecute"));
    for (QToolButton* b : {add, del, view}) bar->addWidget(b);
    bar->addStretch();
    bar->addWidget(help);
    col->addWidget(toolbar);
    query = new TDataSet(m_db, this);
    grid = new TGrid(page);
    grid->setObjectName(QString::fromLatin1(gridName));
    grid->SetDataSet(query);
    // The key is the f_id of the SaleContacts row that ties a person to the sale, not the
    // contact's own id; viewPerson has to translate it.
    grid->SetKeyField(QStringLiteral("f_id"));
    addEmptyText(grid);
    col->addWidget(grid, 1);
  };
  side("   Со стороны клиента", "RzLabel1", "facesPanel", facesPanel, RzToolButton1, "RzToolButton1", deleteUserBtn,
       "deleteUserBtn", BtnView, "BtnView", "RzToolButton12", facesMenu, "facesMenu", facesQuery, cxGridDBTableView4,
       "cxGridDBTableView4");
  side("   С нашей стороны", "RzLabel3", "RzToolbar5", RzToolbar5, RzToolButton2, "RzToolButton2", RzToolButton3,
       "RzToolButton3", BtnView1, "BtnView1", "RzToolButton13", ourFacesMenu, "ourFacesMenu", ourFaceQuery,
       cxGridDBTableView5, "cxGridDBTableView5");

  // viewPerson opens the card through this member, so assigning another function changes how the
  // card is run. The default shows it modally.
  ExecContactCard = [](TcontactEditorForm& card) { return card.exec(); };
  connect(deleteUserBtn, &QToolButton::clicked, this, &TfmSaleEditor::deleteUserBtnClick);
  connect(RzToolButton3, &QToolButton::clicked, this, &TfmSaleEditor::RzToolButton3Click);
  connect(BtnView, &QToolButton::clicked, this, &TfmSaleEditor::BtnViewClick);
  connect(BtnView1, &QToolButton::clicked, this, &TfmSaleEditor::BtnView1Click);
  // A double click views the person.
  connect(cxGridDBTableView4->View(), &QAbstractItemView::doubleClicked, this, &TfmSaleEditor::BtnViewClick);
  // The signal's index argument is dropped; the handler works from the grid's current key, as the
  // button does.
  connect(cxGridDBTableView5->View(), &QAbstractItemView::doubleClicked, this, &TfmSaleEditor::BtnView1Click);
}

void TfmSaleEditor::OpenPersons() {
  // One statement serves both sides: %1 takes the comparison that splits them, while @0 stays a
  // bound parameter. A row whose f_isOur is NULL satisfies neither comparison and appears in
  // neither grid.
  const QString sql = QStringLiteral(
      "SELECT *, (SELECT f_FullName FROM Contacts WHERE Contacts.f_Id = SaleContacts.f_contact) AS f_name "
      "FROM SaleContacts WHERE f_sale = @0 AND f_isOur %1 ORDER BY f_id");
  facesQuery->SQL = sql.arg(QStringLiteral("<> 1"));
  facesQuery->Params = {Tag};
  facesQuery->Open();
  ourFaceQuery->SQL = sql.arg(QStringLiteral("= 1"));
  ourFaceQuery->Params = {Tag};
  ourFaceQuery->Open();
  layoutColumns(cxGridDBTableView4, kPersonColumns);
  layoutColumns(cxGridDBTableView5, kPersonColumns);
}

// The argument also selects the side: a nonzero id fills the client's menu, 0 fills ours. Filling
// both takes two calls.
void TfmSaleEditor::BuildPersonMenus(qint64 clientId) {
  QMenu* menu = clientId ? facesMenu : ourFacesMenu;
  // The old entries belong to the menu, so clearing deletes them together with their connections,
  // and repeated calls do not pile up duplicates.
  menu->clear();
  for (const SaleExtras::TPerson& p : SaleExtras::PersonChoices(*m_db, clientId)) {
    QAction* item = menu->addAction(p.Name);
    item->setData(p.ContactId);
    // Copied by value for the lambdas, because the loop's reference is gone by the time the user
    // picks an entry.
    const qint64 contact = p.ContactId;
    if (clientId)
      connect(item, &QAction::triggered, this, [this, contact] { AddFace_Click(contact); });
    else
      connect(item, &QAction::triggered, this, [this, contact] { AddOurFace_Click(contact); });
  }
}

void TfmSaleEditor::AddFace_Click(qint64 contactId) {
  if (!RequireChange()) return;
  const qint64 row = SaleExtras::AddPerson(*m_db, TSession::Current(), Tag, contactId, false);
  OpenPersons();
  // Selects the person just added. This must follow OpenPersons, since the new row is not in the
  // list before the reload.
  cxGridDBTableView4->LocateKey(row);
}

void TfmSaleEditor::AddOurFace_Click(qint64 contactId) {
  if (!RequireChange()) return;
  const qint64 row = SaleExtras::AddPerson(*m_db, TSession::Current(), Tag, contactId, true);
  OpenPersons();
  cxGridDBTableView5->LocateKey(row);
}

// Works for either side; the caller must pass a grid together with its own query, because the key
// comes from one and the emptiness test from the other.
void TfmSaleEditor::deletePerson(TGrid* grid, TDataSet* query) {
  if (!RequireChange()) return;
  TPrompter& ask = TPrompter::Instance();
  const QVariant current = grid->CurrentKey();
  if (query->IsEmpty() || !current.isValid()) {
    ask.Info(QStringLiteral("В списке нет записей."));
    return;
  }
  if (!ask.AskYesNo(QStringLiteral("Удалить выбранную запись?"))) return;
  SaleExtras::DeletePerson(*m_db, TSession::Current(), current.toLongLong());
  OpenPersons();
}

void TfmSaleEditor::deleteUserBtnClick() { deletePerson(cxGridDBTableView4, facesQuery); }

void TfmSaleEditor::RzToolButton3Click() { deletePerson(cxGridDBTableView5, ourFaceQuery); }

// Opens the contact card behind the current row. Guests are turned away without a message, and no
// right to change the sale is asked for.
void TfmSaleEditor::viewPerson(TGrid* grid, TDataSet* query, bool ourSide) {
  if (TSession::Current().IsGuest()) return;
  const QVariant current = grid->CurrentKey();
  if (query->IsEmpty() || !current.isValid()) return;
  // The grid's key is a link row, while the card needs the contact: for row 15 with f_contact 204,
  // the card's Tag becomes 204. A missing row or a NULL contact converts to 0 and ends the method
  // below.
  const qint64 contact =
      m_db->Scalar(QStringLiteral("SELECT f_contact FROM SaleContacts WHERE f_id = @0"), {current}).toLongLong();
  if (!contact) return;
  TcontactEditorForm card(m_db, TSession::Current(), this);
  card.Tag = int(contact);
  // The result is ignored, so the lists are reloaded however the card was closed. The key read
  // before it opened then puts the selection back on the side it came from.
  ExecContactCard(card);
  // The name may have changed.
  OpenPersons();
  (ourSide ? cxGridDBTableView5 : cxGridDBTableView4)->LocateKey(current);
}

void TfmSaleEditor::BtnViewClick() { viewPerson(cxGridDBTableView4, facesQuery, false); }

void TfmSaleEditor::BtnView1Click() { viewPerson(cxGridDBTableView5, ourFaceQuery, true); }
