// The payments of a sale on the page "Оплаты" of the sale editor: the list,
// its three commands and the payment dialog.
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "Errors.h"
#include "CardToolButton.h"
#include "Money.h"
#include "SalePays.h"
#include "SaleStore.h"
#include "TConnection.h"
#include "TDataSet.h"
#include "TGrid.h"
#include "TGridSetup.h"
#include "TKeyHook.h"
#include "TNumberEdit.h"
#include "TPrompter.h"
#include "TSession.h"
#include "TfmPayEditor.h"
#include "TfmSaleEditor.h"
#include "TSalePaysPage.h"
#include "HelpKey.h"

namespace {

// Lists the payments of the editor's current sale and adds, edits and deletes them through one
// reused dialog and SalePays. Each command starts with RequireChange, reopens the query after a
// change, refreshes the editor's debt and ends by storing the debt. CurrentDebt reckons with the
// total shown in the editor, while storeSaleDebt works from what is stored, so the two can differ
// while the sale has unsaved changes.
const std::vector<TColumn> kPayColumns = {
    {"f_Date", "Дата оплаты", true}, {"f_MethodName", "Способ", true}, {"f_Summ", "Сумма", true},
    {"Hello", "Вид Валюты", false},  {"f_Note", "Комментарий", true},
};

}  // namespace

TSalePaysPage::TSalePaysPage(TfmSaleEditor& editor, TConnection* db, TSession& session, QWidget* page)
    : QObject(page), m_editor(editor), m_db(db), m_session(session) {
  auto* col = new QVBoxLayout(page);
  auto* toolbar = new QHBoxLayout;
  btnPayAdd = MakeToolButton(page, "btnPayAdd", QStringLiteral("Добавить"));
  btnPayEdit = MakeToolButton(page, "btnPayEdit", QStringLiteral("Редактировать"));
  btnPayDelete = MakeToolButton(page, "btnPayDelete", QStringLiteral("Удалить"));
  RzToolButton8 = MakeToolButton(page, "RzToolButton8", QStringLiteral("?"));
  HelpKey::Set(RzToolButton8, QStringLiteral("SalePayment"));
  for (QToolButton* b : {btnPayAdd, btnPayEdit, btnPayDelete}) toolbar->addWidget(b);
  toolbar->addStretch();
  toolbar->addWidget(RzToolButton8);
  col->addLayout(toolbar);

  payQuery = new TDataSet(m_db, this);
  otherGridDBTableView = new TGrid(page);
  otherGridDBTableView->setObjectName(QStringLiteral("otherGridDBTableView"));
  otherGridDBTableView->SetDataSet(payQuery);
  // Makes CurrentKey return the payment's id, which the edit and delete commands pass on.
  otherGridDBTableView->SetKeyField(QStringLiteral("f_Id"));
  addEmptyText(otherGridDBTableView);
  col->addWidget(otherGridDBTableView, 1);

  // The labels of the paid sum and the debt stay hidden.
  cxLabel_Dolg = new QLabel(page);
  cxLabel_Dolg->setObjectName(QStringLiteral("cxLabel_Dolg"));
  cxLabel_oplata = new QLabel(page);
  cxLabel_oplata->setObjectName(QStringLiteral("cxLabel_oplata"));
  totalSum2 = new QLabel(page);
  totalSum2->setObjectName(QStringLiteral("totalSum2"));
  for (QLabel* l : {cxLabel_Dolg, cxLabel_oplata, totalSum2}) {
    l->hide();
    col->addWidget(l);
  }

  // One dialog serves every payment, so PayDialog must refill its fields before each showing.
  fmPayEditor = new TfmPayEditor(m_db, m_session, &m_editor);
  // PayDialog ignores the result of exec() and goes by the dialog's Confirmed flag; a replacement
  // has to set that flag to count as accepted.
  ExecPayDialog = [](TfmPayEditor& d) { return d.exec(); };
  connect(btnPayAdd, &QToolButton::clicked, this, &TSalePaysPage::btnPayAddClick);
  connect(btnPayEdit, &QToolButton::clicked, this, &TSalePaysPage::btnPayEdit_Click);
  connect(btnPayDelete, &QToolButton::clicked, this, &TSalePaysPage::btnPayDelete_Click);
  // The Delete and Return keys in the list run the same handlers as the buttons, with the same
  // checks and questions.
  otherGridDBTableView->View()->installEventFilter(
      new TKeyHook(this, Qt::Key_Delete, [this] { btnPayDelete_Click(); }));
  otherGridDBTableView->View()->installEventFilter(
      new TKeyHook(this, Qt::Key_Return, [this] { btnPayEdit_Click(); }));
}

// Takes texts that are already formatted; nothing is calculated here.
void TSalePaysPage::ShowDebt(const QString& debt, const QString& paid) {
  cxLabel_Dolg->setText(debt);
  cxLabel_oplata->setText(paid);
}

void TSalePaysPage::ShowTotal(const QString& total) { totalSum2->setText(total); }

// Needs the editor's Tag to hold the sale's id. The currency belongs to the sale and not to a
// payment, so it is read once and returned with each row as the constant column Hello.
void TSalePaysPage::OpenPays() {
  const QString currency =
      m_db->Scalar(QStringLiteral("SELECT f_Value FROM CollectionValue WHERE f_Id = "
                                  "(SELECT f_Currency FROM Sales WHERE f_Id = @0)"),
                   {m_editor.Tag})
          .toString();
  payQuery->SQL = QStringLiteral(
      "SELECT *, (SELECT f_Value FROM CollectionValue WHERE f_Id = f_Method) AS f_MethodName, @1 AS Hello "
      "FROM Pays WHERE f_Sale = @0");
  // The order matters: the sale fills @0 and the currency name @1.
  payQuery->Params = {m_editor.Tag, currency};
  payQuery->Open();
  layoutColumns(otherGridDBTableView, kPayColumns);
}

// Below zero means overpaid, zero means settled.
double TSalePaysPage::CurrentDebt() {
  try {
    return SaleStore::Debt(*m_db, m_editor.Tag, m_editor.Total()).Debt;
  } catch (const TMoneyError&) {
    // When the stored amounts cannot be reckoned, the editor's own figures serve: a total of 100
    // with 120 paid gives -20.
    return SaleStore::RoundMoney(m_editor.Total() - m_editor.PaidSum());
  }
}

// The stored paid sum and debt are brought in step with the stored total
// and payments after every payment command (the total as typed does not count).
namespace {
// Catches the error because the payment change is already made by now; a debt that could not be
// stored is reported and does not break off the command.
void storeSaleDebt(TConnection& db, qint64 sale) {
  try {
    SaleStore::StoreDebt(db, sale);
  } catch (const TAppError& e) {
    TPrompter::Instance().Error(QStringLiteral("Не удалось сохранить долг по продаже: ") + e.Message);
  }
}
}  // namespace

// A payId of 0 asks for a new payment. Returns true only after a confirmed dialog; on a cancelled
// one the list is not reopened.
bool TSalePaysPage::PayDialog(qint64 payId) {
  fmPayEditor->SaleId = m_editor.Tag;
  fmPayEditor->PayId = payId;
  fmPayEditor->SaleNumber = m_editor.SaleNumberText();
  fmPayEditor->textSumm->SetValue(Money::Kopecks(m_editor.Total()));  // a new payment proposes the whole total
  ExecPayDialog(*fmPayEditor);
  if (!fmPayEditor->Confirmed) return false;
  // Has to be read before OpenPays, which loads the list anew and may lose the current row.
  const QVariant current = otherGridDBTableView->CurrentKey();
  OpenPays();
  // After an edit the cursor returns to the same payment; after an addition it goes to the id the
  // dialog left in PayId.
  otherGridDBTableView->LocateKey(payId ? current : QVariant(fmPayEditor->PayId));
  m_editor.TouchClient();
  return true;
}

void TSalePaysPage::btnPayAddClick() {
  if (!m_editor.RequireChange()) return;
  // The debt is looked at only after a confirmed dialog, when the payment is already stored. With
  // a total of 1000 and 800 paid, adding 300 gives -200 + 100 = -100 and the question appears;
  // adding 200 gives 0 and passes silently.
  if (PayDialog(0) && CurrentDebt() < 0 &&
      !TPrompter::Instance().AskOkCancel(QStringLiteral("Сумма оплат превысила задолженность!"))) {
    // Cancel takes back the payment just added, with its deletion line.
    try {
      SalePays::DeletePay(*m_db, m_session, m_editor.Tag, fmPayEditor->PayId, m_editor.SaleNumberText());
    } catch (const TAppError& e) {
      TPrompter::Instance().Error(QStringLiteral("Не удалось удалить оплату: ") + e.Message);
    }
    // Runs after a failed deletion too, so the list shows what is really stored.
    OpenPays();
    m_editor.TouchClient();
  }
  // From here on the steps run even when the dialog was cancelled.
  m_editor.RefreshDebt();
  // Paying points the sale towards "Закрыта (оплата)"; it is stored with the sale.
  m_editor.CheckStatus(1);
  storeSaleDebt(*m_db, m_editor.Tag);
}

void TSalePaysPage::btnPayEdit_Click() {
  if (!m_editor.RequireChange()) return;
  // With an empty list or no current row there is nothing to edit, so the command adds a payment
  // instead.
  if (!payQuery->Active() || payQuery->IsEmpty() || !otherGridDBTableView->CurrentKey().isValid())
    PayDialog(0);
  else
    PayDialog(otherGridDBTableView->CurrentKey().toLongLong());
  m_editor.RefreshDebt();
  const double debt = CurrentDebt();
  // An overpaid sale gets both this message and the question below: a debt of -50 shows the two, a
  // debt of 0 only the question.
  if (debt < 0) TPrompter::Instance().Info(QStringLiteral("По этой продаже будет переплата."));
  if (debt <= 0 &&
      TPrompter::Instance().AskYesNo(
          QStringLiteral("Долг по этой продаже равен нулю, теперь статус этой продаже можно выставить \"Закрыта\". "
                         "Перейти на вкладку статуса продажи?"),
          QStringLiteral("Статус")))
    m_editor.ShowPage(TfmSaleEditor::kStatus);
  storeSaleDebt(*m_db, m_editor.Tag);
}

void TSalePaysPage::btnPayDelete_Click() {
  const TSession& session = m_session;
  if (!m_editor.RequireChange()) return;
  TPrompter& ask = TPrompter::Instance();
  // Can be invalid when no row is selected; the deletion is then skipped without a message.
  const QVariant current = otherGridDBTableView->CurrentKey();
  if (!payQuery->Active() || payQuery->IsEmpty()) {
    ask.Info(QStringLiteral("Список пуст."));
  } else if (current.isValid() && ask.AskYesNo(QStringLiteral("Удалить выбранную запись?"))) {
    try {
      SalePays::DeletePay(*m_db, session, m_editor.Tag, current.toLongLong(), m_editor.SaleNumberText());
    } catch (const TAppError& e) {
      ask.Error(QStringLiteral("Не удалось удалить оплату: ") + e.Message);
    }
    // Reopened whether or not the deletion succeeded, so that the list matches the database.
    OpenPays();
    m_editor.TouchClient();
  }
  // Runs for an empty list and a declined question as well, which brings the shown and stored debt
  // up to date in any case.
  m_editor.RefreshDebt();
  storeSaleDebt(*m_db, m_editor.Tag);
}

// The help button is left out because it changes nothing in the sale.
QList<QWidget*> TSalePaysPage::Commands() const { return {btnPayAdd, btnPayEdit, btnPayDelete}; }
