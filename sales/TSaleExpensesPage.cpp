// The expenses of a sale on the sale editor's page "Затраты".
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
#include "TfmSaleEditor.h"
#include "TSaleExpensesPage.h"
#include "HelpKey.h"

namespace {

// f_TypeStr is no stored column of SaleExpenses: the query in OpenExpenses makes it from the
// collection value's name, so the alias there and the name here must stay the same.
const std::vector<TColumn> kExpenseColumns = {
    {"f_TypeStr", "Тип затрат", true},
    {"f_summ", "Сумма", true},
};

void saveFailed(const TAppError& e) { TPrompter::Instance().Error(QStringLiteral("Не удалось сохранить: ") + e.Message); }

}  // namespace

// Builds the page from top to bottom: the editor rows of one expense, the command bar with the
// profitability, and the list. No data is read here; the list stays closed until OpenExpenses
// runs, and the caption and profitability are not set until ExpensesTotal does.
TSaleExpensesPage::TSaleExpensesPage(TfmSaleEditor& editor, TConnection* db, TSession& session, QWidget* page)
    : QObject(page), m_editor(editor), m_db(db), m_session(session) {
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
  // The row's help key doubles as the number of the value collection: the items source below reads
  // it back and passes it to Collections::Values. Changing it changes which types drop down.
  HelpKey::Set(type, QStringLiteral("23"));
  // The list is read before it drops down.
  type->SetItemsSource([this, type] {
    QStringList items;
    // Only the names reach the list, so SaveExpense also hands the type over as text and not as a
    // key.
    for (const auto& v : Collections::Values(*m_db, HelpKey::Of(type).toLongLong())) items << v.Name;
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
  HelpKey::Set(RzToolButton20, QStringLiteral("SaleRelation"));
  // The button is still added to the bar below, where a hidden widget takes no space.
  RzToolButton20->hide();
  cxCurrencyEdit1 = new TMoneySpin(RzToolbar9);
  cxCurrencyEdit1->setObjectName(QStringLiteral("cxCurrencyEdit1"));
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
  cxGridDBTableView7->SetKeyField(QStringLiteral("f_Id"));
  cxGridDBTableView7->SetFilterRowVisible(true);
  addEmptyText(cxGridDBTableView7);
  col->addWidget(cxGridDBTableView7, 1);

  connect(RzToolButton17, &QToolButton::clicked, this, &TSaleExpensesPage::RzToolButton17Click);
  connect(RzToolButton18, &QToolButton::clicked, this, &TSaleExpensesPage::RzToolButton18Click);
  connect(RzToolButton19, &QToolButton::clicked, this, &TSaleExpensesPage::RzToolButton19Click);
  connect(cxGridDBTableView7->View(), &QAbstractItemView::clicked, this, &TSaleExpensesPage::cxGridDBTableView7CellClick);
}

// Reads the expenses of the sale in the editor's Tag. The type's name comes from a subquery and
// not a join, so an expense whose type has no collection value still appears, with an empty name.
// SaveExpense and the delete command call this after each successful change.
void TSaleExpensesPage::OpenExpenses() {
  expensesQuery->SQL = QStringLiteral(
      "SELECT *, (SELECT f_Value FROM CollectionValue WHERE f_Id = f_type) AS f_TypeStr FROM SaleExpenses "
      "WHERE f_Sale = @0");
  expensesQuery->Params = {m_editor.Tag};
  expensesQuery->Open();
  layoutColumns(cxGridDBTableView7, kExpenseColumns);
  // The amounts and their footer sum read as money (",0.00").
  cxGridDBTableView7->Model()->SetMoneyField(QStringLiteral("f_summ"));
  cxGridDBTableView7->SetSummary(QStringLiteral("f_summ"), TGrid::TSummaryKind::Sum);
}

// Sums the expenses in the database and not in the grid, so the filter row does not affect the
// result. The profitability is an amount and not a percentage: with a sale total of 1000 and
// expenses of 250 the field shows 750, while the caption and ExpensesSum are given 250. It uses
// the editor's Total() as it is at the moment of the call.
void TSaleExpensesPage::ExpensesTotal() {
  const double total = SaleExtras::ExpensesTotal(*m_db, m_editor.Tag);
  m_editor.SetPageCaption(TfmSaleEditor::kExpenses, SaleExtras::ExpensesCaption(total));
  cxCurrencyEdit1->setValue(m_editor.Total() - total);
  m_editor.ExpensesSum = total;
}

// Stores the editor rows as a new expense (change false) or over the list's current one (change
// true). The right to change the sale is checked before anything else, and the edits are committed
// before the rows are read.
void TSaleExpensesPage::SaveExpense(bool change) {
  if (!m_editor.RequireChange()) return;
  m_editor.setFocus();  // a value still being typed in the editor grid is taken
  expenseVerticalGrid->CommitEdit();
  TPropertyRow* type = expenseVerticalGrid->Row(QStringLiteral("expenseType"));
  TPropertyRow* summ = expenseVerticalGrid->Row(QStringLiteral("expenseSumm"));
  const QVariant current = cxGridDBTableView7->CurrentKey();
  // Adding gives id 0 even while a row is selected in the list. Changing gives the current key,
  // say 42, but also 0 when no row is current, which is why the change flag is passed on together
  // with the id.
  const qint64 id = change && current.isValid() ? current.toLongLong() : 0;
  try {
    SaleExtras::SaveExpense(*m_db, m_session, m_editor.Tag, m_editor.ClientId, id, change, m_editor.SaleNumberText(),
                            type->Value().toString(), summ->Value().toDouble());
  } catch (const TAppError& e) {
    saveFailed(e);
    return;
  }
  cxCurrencyEdit1->setFocus();
  // The rows are cleared only after a successful save; a failure has returned above and leaves the
  // typed values in place for another try.
  type->SetValue(QString());
  summ->SetValue(0.0);
  // The list is reread first, then the sum, so the caption and the profitability match the rows
  // now shown.
  OpenExpenses();
  ExpensesTotal();
}

void TSaleExpensesPage::RzToolButton17Click() { SaveExpense(false); }

void TSaleExpensesPage::RzToolButton18Click() { SaveExpense(true); }

// Deletes the expense whose key is current in the list, whatever the editor rows hold. The right
// is checked first and the question comes last, so the user is asked only when there is a row to
// delete.
void TSaleExpensesPage::RzToolButton19Click() {
  const TSession& session = m_session;
  if (!m_editor.RequireChange()) return;
  TPrompter& ask = TPrompter::Instance();
  const QVariant current = cxGridDBTableView7->CurrentKey();
  // An open list can have rows and still no current one; both cases end here with the same
  // message, before the key is converted to a number.
  if (expensesQuery->IsEmpty() || !current.isValid()) {
    ask.Info(QStringLiteral("В списке нет записей."));
    return;
  }
  if (!ask.AskYesNo(QStringLiteral("Удалить выбранную запись?"))) return;
  try {
    SaleExtras::DeleteExpense(*m_db, session, m_editor.Tag, current.toLongLong(), m_editor.SaleNumberText());
  } catch (const TAppError& e) {
    saveFailed(e);
    return;
  }
  OpenExpenses();
  ExpensesTotal();
}

// Copies the clicked expense into the editor rows, so that "Сохранить изменения" starts from its
// stored values. The grid supplies only the key; the type and the sum are looked up in the dataset
// by that key. Without rows or a current key the editor rows keep what they have.
void TSaleExpensesPage::cxGridDBTableView7CellClick() {
  if (expensesQuery->IsEmpty()) return;
  const QVariant current = cxGridDBTableView7->CurrentKey();
  if (!current.isValid()) return;
  const int column = expensesQuery->FieldIndex(QStringLiteral("f_Id"));
  for (int row = 0; row < expensesQuery->RecordCount(); ++row) {
    // Rows are matched by key and not by the grid's row number, so the lookup does not depend on
    // how the grid shows them.
    if (expensesQuery->ValueAt(row, column) != current) continue;
    expenseVerticalGrid->Row(QStringLiteral("expenseType"))
        ->SetValue(expensesQuery->ValueAt(row, expensesQuery->FieldIndex(QStringLiteral("f_TypeStr"))).toString());
    expenseVerticalGrid->Row(QStringLiteral("expenseSumm"))
        ->SetValue(expensesQuery->ValueAt(row, expensesQuery->FieldIndex(QStringLiteral("f_summ"))).toDouble());
    return;
  }
}

QList<QWidget*> TSaleExpensesPage::Fields() const { return {expenseVerticalGrid}; }

// The hidden help button is left out, since it changes nothing in the sale.
QList<QWidget*> TSaleExpensesPage::Commands() const { return {RzToolButton17, RzToolButton18, RzToolButton19}; }
