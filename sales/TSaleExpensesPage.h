#pragma once
#include <QList>
#include <QObject>

class QDoubleSpinBox;
class QLabel;
class QToolButton;
class QWidget;
class TConnection;
class TSession;
class TDataSet;
class TGrid;
class TPropertyGrid;
class TfmSaleEditor;

// The expenses of a sale on the sale editor's page "Затраты": the editor rows
// of an expense, its commands, the profitability and the list.
class TSaleExpensesPage : public QObject {
public:
  TSaleExpensesPage(TfmSaleEditor& editor, TConnection* db, TSession& session, QWidget* sheet);

  void OpenExpenses();
  void SaveExpense(bool change);
  // The sum of the expenses: the page's caption, the profitability and the
  // editor's ExpensesSum.
  void ExpensesTotal();
  void RzToolButton17Click();
  void RzToolButton18Click();
  void RzToolButton19Click();
  void cxGridDBTableView7CellClick();

  TDataSet* Expenses() const { return expensesQuery; }
  // What a user who may not change the sale may not touch.
  QList<QWidget*> Fields() const;
  QList<QWidget*> Commands() const;

private:
  TfmSaleEditor& m_editor;
  TConnection* m_db;
  TSession& m_session;
  QLabel* RzLabel7 = nullptr;
  TPropertyGrid* expenseVerticalGrid = nullptr;
  QWidget* RzToolbar9 = nullptr;
  QToolButton* RzToolButton17 = nullptr;  // "Добавить "
  QToolButton* RzToolButton18 = nullptr;  // "Сохранить изменения"
  QToolButton* RzToolButton19 = nullptr;  // "Удалить"
  QToolButton* RzToolButton20 = nullptr;  // help, hidden
  QDoubleSpinBox* cxCurrencyEdit1 = nullptr;  // the profitability, shown only
  TDataSet* expensesQuery = nullptr;
  TGrid* cxGridDBTableView7 = nullptr;
};
