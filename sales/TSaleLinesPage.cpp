// The lines of a sale on the page "Основное" of the sale editor: the lines
// grid and its commands, the discount group, the three totals, and the hidden
// panel of write-offs and reservations.
#include <QComboBox>
#include <QAction>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include "Errors.h"
#include "CardToolButton.h"
#include "TWindowHost.h"
#include "SaleLines.h"
#include "Seams.h"
#include "StockMoves.h"
#include "TConnection.h"
#include "TDataSet.h"
#include "TGrid.h"
#include "TGridSetup.h"
#include "TKeyHook.h"
#include "TNumberEdit.h"
#include "TPrompter.h"
#include "TSession.h"
#include "TUtility.h"
#include "TfmNewProduct.h"
#include "TfmProductTreeForm.h"
#include "TfmSaleEditor.h"
#include "TSaleLinesPage.h"
#include "TSpecifImportExcel.h"
#include "ExcelImport.h"
#include "TfrmSpisanie.h"
#include "HelpKey.h"

namespace {

// The layout of the main lines grid. f_fact is not a column of SaleProducts but the alias of the
// stock subquery in OpenLines. The columns marked false stay in the data, where f_Id serves as the
// grid's key.
const std::vector<TColumn> kLineColumns = {
    {"f_Id", "f_id", false},
    {"f_Product", "f_product", false},
    {"f_Name", "Наименование", true},
    {"f_Note", "Описание", false},
    {"f_TypePrice", "Тип цены", true},
    {"f_Size", "Кол-во", true},
    {"f_Discount", "Скидка %", true},
    {"f_SummDiscount", "Сумма скидки", true},
    {"f_PriceNoDiscount", "Цена", true},
    {"f_Price", "Цена со скидкой", true},
    {"f_TotalSummNoDiscount", "Сумма", true},
    {"f_TotalSumm", "Сумма со скидкой", true},
    {"f_fact", "Текущий остаток", true},
};

// A second layout for the same dataset: spisGrid shows the lines of prodQuery too, but with the
// stock and the reserve beside the quantity.
const std::vector<TColumn> kStockLineColumns = {
    {"f_Name", "Наименование", true},       {"f_Note", "Описание", false},
    {"f_Price", "Цена продажи", true},      {"f_Size", "Кол-во", true},
    {"f_fact", "Наличие на складе", true},  {"f_reserv", "Резерв", true},
    {"f_TotalSumm", "Сумма продажи", true}, {"f_Id", "f_id", false},
};

const std::vector<TColumn> kWriteOffColumns = {
    {"f_date", "Дата списания", true},
    {"f_writeoff", "Кол-во", true},
    {"f_id", "f_id", false},
    {"f_prod", "f_prod", false},
};

// Copies the line dialog's fields into the plain structure that SaleLines takes, for adding and
// editing alike. The price type goes over both as its text and as its position in the combo box,
// which is -1 when nothing is selected; the position is not a database key.
SaleLines::TLineInput lineInput(const TfmNewProduct& d) {
  SaleLines::TLineInput in;
  in.ProductId = d.ProductId;
  in.Name = d.textProductName->text();
  in.Units = d.UnitsName;
  // Makes the spin box take over text that is still being typed; otherwise value() could return
  // the earlier quantity while text() already shows the new one.
  d.spinSize->interpretText();
  in.SizeText = d.spinSize->text();
  in.Size = d.spinSize->value();
  in.Price = d.textPrice->Value();
  in.Summ = d.textSumm->Value();
  in.Rate = d.textNDS->Value();
  in.NdsSumm = d.textNDSSumm->Value();
  in.Total = d.textTotalSumm->Value();
  in.Excise = d.textExcise->Value();
  in.OKDP = d.textOKDP->text();
  in.City = d.textCity->currentText();
  in.NTD = d.textNTD->text();
  in.Note = d.ProductNote;
  in.TypePriceId = d.cbSelectTypePrice->currentIndex();
  in.TypePrice = d.cbSelectTypePrice->currentText();
  return in;
}

void linesFailed(const TAppError& e) {
  TPrompter::Instance().Error(QStringLiteral("Не удалось изменить товары продажи: ") + e.Message);
}

}  // namespace

// ------------------------------------------------------------------ layout

TSaleLinesPage::TSaleLinesPage(TfmSaleEditor& editor, TConnection* db, TSession& session, QWidget* page, QFormLayout* form)
    : QObject(page), m_editor(editor), m_db(db), m_session(session) {
  // The bar, the grid and the discount group sit on one widget, because the form takes them as a
  // single row.
  auto* box = new QWidget(page);
  auto* col = new QVBoxLayout(box);
  col->setContentsMargins(0, 0, 0, 0);

  // The lines' commands on a bar of their own (the rights table names it);
  // the help button stays beside it.
  auto* bar = new QWidget(box);
  bar->setObjectName(QStringLiteral("RzToolbar2"));
  auto* toolbar = new QHBoxLayout(bar);
  toolbar->setContentsMargins(0, 0, 0, 0);
  btnProdAdd = MakeToolButton(bar, "btnProdAdd", QStringLiteral("Добавить товар (услугу)"));
  btnProdEdit = MakeToolButton(bar, "btnProdEdit", QStringLiteral("Редактировать"));
  btnProdDelete = MakeToolButton(bar, "btnProdDelete", QStringLiteral("Удалить"));
  for (QToolButton* b : {btnProdAdd, btnProdEdit, btnProdDelete}) toolbar->addWidget(b);
  btnLoadSpecif = MakeToolButton(bar, "btnLoadSpecif", QStringLiteral("Загрузить спецификацию из MS Excel"));
  toolbar->addWidget(btnLoadSpecif);
  RzToolButton6 = MakeToolButton(box, "RzToolButton6", QStringLiteral("?"));
  HelpKey::Set(RzToolButton6, QStringLiteral("SaleProduct"));
  auto* barRow = new QHBoxLayout;
  barRow->addWidget(bar);
  barRow->addStretch();
  barRow->addWidget(RzToolButton6);
  col->addLayout(barRow);

  prodQuery = new TDataSet(m_db, this);
  cxGridDBTableView2 = new TGrid(box);
  cxGridDBTableView2->setObjectName(QStringLiteral("cxGridDBTableView2"));
  cxGridDBTableView2->SetDataSet(prodQuery);
  cxGridDBTableView2->SetKeyField(QStringLiteral("f_Id"));
  // Several lines can be selected for deleting; editing and the discount for one position use just
  // the current line.
  cxGridDBTableView2->SetMultiSelect(true);
  // Prices and sums show as amounts, also those kept as decimal text.
  for (const char* money : {"f_SummDiscount", "f_PriceNoDiscount", "f_Price", "f_TotalSummNoDiscount", "f_TotalSumm"})
    cxGridDBTableView2->Model()->SetMoneyField(QString::fromLatin1(money));
  addEmptyText(cxGridDBTableView2);
  col->addWidget(cxGridDBTableView2, 1);

  auto* discount = new QGroupBox(QStringLiteral("Скидка"), box);
  discount->setObjectName(QStringLiteral("discountGroup"));
  auto* row = new QHBoxLayout(discount);
  rbAll = new QRadioButton(QStringLiteral("Для всех позиций"), discount);
  rbAll->setObjectName(QStringLiteral("rbAll"));
  rbAll->setChecked(true);
  rbCurrent = new QRadioButton(QStringLiteral("Для выделенной позиции"), discount);
  rbCurrent->setObjectName(QStringLiteral("rbCurrent"));
  rbCurrent->setToolTip(QStringLiteral("Выделите позицию в списке товаров и укажите скидку"));
  nDiscount = new TDecimalSpin(discount);
  nDiscount->setObjectName(QStringLiteral("nDiscount"));
  // The C locale keeps the decimal point as separator whatever the regional settings are.
  nDiscount->setLocale(QLocale::c());
  nDiscount->setDecimals(4);
  // Negative percentages can be entered too. Zero is the value with a special meaning: adding or
  // editing a line then asks no question about this discount.
  nDiscount->setRange(-1e9, 1e9);
  btnApplyDisc = new QPushButton(QStringLiteral("Применить скидку (%)"), discount);
  btnApplyDisc->setObjectName(QStringLiteral("btnApplyDisc"));
  // A push button in a dialog is otherwise an auto-default one, and Enter in a field could apply
  // the discount.
  btnApplyDisc->setAutoDefault(false);
  row->addWidget(rbAll);
  row->addWidget(rbCurrent);
  row->addWidget(nDiscount);
  row->addWidget(btnApplyDisc);
  row->addStretch();
  col->addWidget(discount);
  form->addRow(box);
  buildOperationsPanel(page, form);

  // Both dialogs are created once and shown again for each line, so they keep the state of their
  // last use. That is why the commands reset ProductId and set SaleLineId before each showing.
  fmNewProduct = new TfmNewProduct(m_db, m_session, &m_editor);
  fmNewProduct->ProductPicker = m_editor.ProductPicker;
  frmSpisanie = new TfrmSpisanie(&m_editor);
  // The modal calls go through replaceable functions, so the commands can run without a window
  // waiting for the user. Their default is a plain exec().
  ExecLineDialog = [](TfmNewProduct& d) { return d.exec(); };
  ExecQuantityDialog = [](TfrmSpisanie& d) { return d.exec(); };

  connect(btnProdAdd, &QToolButton::clicked, this, &TSaleLinesPage::AddProduct_Click);
  connect(btnProdEdit, &QToolButton::clicked, this, &TSaleLinesPage::btnProdEdit_Click);
  connect(btnProdDelete, &QToolButton::clicked, this, &TSaleLinesPage::btnProdDeleteClick);
  connect(btnApplyDisc, &QPushButton::clicked, this, &TSaleLinesPage::btnApplyDiscClick);
  connect(btnLoadSpecif, &QToolButton::clicked, this, &TSaleLinesPage::btnLoadSpecifClick);
  // Enter and a double click edit the line; Delete deletes the selected ones.
  connect(cxGridDBTableView2, &TGrid::RowActivated, this, [this] { btnProdEdit->click(); });
  // Row activation above goes through the button's click(), which does nothing while the button is
  // disabled. Delete calls the handler directly, so there the RequireChange check in
  // btnProdDeleteClick decides.
  cxGridDBTableView2->View()->installEventFilter(
      new TKeyHook(this, Qt::Key_Delete, [this] { btnProdDeleteClick(); }));
}

// Builds the panel with the stock commands, its own view of the lines and the write-off history.
// Its widgets are created even though the panel is hidden, because OpenLines, reopenLinesAt and
// Commands use them without checking for null.
void TSaleLinesPage::buildOperationsPanel(QWidget* page, QFormLayout* form) {
  // Kept hidden by the layout: no command of the program shows it.
  PanelSpisanie = new QWidget(page);
  PanelSpisanie->setObjectName(QStringLiteral("PanelSpisanie"));
  PanelSpisanie->setMaximumHeight(0);
  PanelSpisanie->hide();
  auto* col = new QVBoxLayout(PanelSpisanie);
  auto* buttons = new QHBoxLayout;
  btnSpisanie = new QPushButton(QStringLiteral("Списать"), PanelSpisanie);
  btnSpisanie->setObjectName(QStringLiteral("btnSpisanie"));
  btnReserv = new QPushButton(QStringLiteral("Резервировать"), PanelSpisanie);
  btnReserv->setObjectName(QStringLiteral("btnReserv"));
  for (QPushButton* b : {btnSpisanie, btnReserv}) {
    b->setAutoDefault(false);
    buttons->addWidget(b);
  }
  buttons->addStretch();
  col->addLayout(buttons);
  pcOperation = new QTabWidget(PanelSpisanie);
  pcOperation->setObjectName(QStringLiteral("pcOperation"));
  tsProds = new QWidget(pcOperation);
  tsProds->setObjectName(QStringLiteral("tsProds"));
  tsDetail = new QWidget(pcOperation);
  tsDetail->setObjectName(QStringLiteral("tsDetail"));
  pcOperation->addTab(tsProds, QStringLiteral("Товар/Услуга"));
  pcOperation->addTab(tsDetail, QStringLiteral("История списаний"));
  col->addWidget(pcOperation);

  spisGrid = new TGrid(tsProds);
  spisGrid->setObjectName(QStringLiteral("spisGrid"));
  // The same dataset as in the main grid: one OpenLines refreshes both. The current row is
  // separate, so reopenLinesAt positions each grid by itself.
  spisGrid->SetDataSet(prodQuery);
  spisGrid->SetKeyField(QStringLiteral("f_Id"));
  for (const char* money : {"f_Price", "f_TotalSumm"}) spisGrid->Model()->SetMoneyField(QString::fromLatin1(money));
  (new QVBoxLayout(tsProds))->addWidget(spisGrid);
  spisMenu = new QMenu(spisGrid);
  cmShowS = spisMenu->addAction(QStringLiteral("Показать историю списаний"));
  cmShowS->setObjectName(QStringLiteral("cmShowS"));
  cmShowR = spisMenu->addAction(QStringLiteral("Показать резервирования"));
  cmShowR->setObjectName(QStringLiteral("cmShowR"));
  cmShowR->setVisible(false);
  // Without this policy the view does not send customContextMenuRequested. The position in the
  // signal is relative to the viewport of a scroll area, hence the mapping through viewport() and
  // not through the view.
  spisGrid->View()->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(spisGrid->View(), &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { spisMenu->popup(spisGrid->View()->viewport()->mapToGlobal(at)); });

  OperQ = new TDataSet(m_db, this);
  operGrid = new TGrid(tsDetail);
  operGrid->setObjectName(QStringLiteral("operGrid"));
  operGrid->SetDataSet(OperQ);
  (new QVBoxLayout(tsDetail))->addWidget(operGrid);
  form->addRow(PanelSpisanie);

  connect(btnSpisanie, &QPushButton::clicked, this, &TSaleLinesPage::btnSpisanieClick);
  connect(btnReserv, &QPushButton::clicked, this, &TSaleLinesPage::btnReservClick);
  connect(cmShowS, &QAction::triggered, this, &TSaleLinesPage::ShowOperations);
  connect(spisGrid, &TGrid::RowActivated, this, &TSaleLinesPage::ShowOperations);
  // ShowOperations itself switches to tsDetail, so when it is started from the menu or by a double
  // click this signal runs it a second time. That run finds the tab already current, no further
  // signal follows and the chain ends.
  connect(pcOperation, &QTabWidget::currentChanged, this, [this](int index) {
    if (pcOperation->widget(index) == tsDetail) ShowOperations();
  });
}

// ------------------------------------------------------------------ lines

void TSaleLinesPage::OpenLines() {
  // The stock is read by a subquery, so a line whose product no longer exists stays in the list
  // with an empty f_fact. Both grids get their columns laid out again after every opening.
  prodQuery->SQL = QStringLiteral(
      "SELECT *, (SELECT f_factq FROM Products p WHERE p.f_Id = sp.f_Product) AS f_fact FROM SaleProducts sp "
      "WHERE f_Sale = @0");
  prodQuery->Params = {m_editor.Tag};
  prodQuery->Open();
  layoutColumns(cxGridDBTableView2, kLineColumns);
  layoutColumns(spisGrid, kStockLineColumns);
}

// Rereads the lines and puts both grids back on the given line, since reopening replaces the rows.
// An invalid key, such as that of a grid without a current line, only rereads.
void TSaleLinesPage::reopenLinesAt(const QVariant& key) {
  OpenLines();
  if (key.isValid()) {
    cxGridDBTableView2->LocateKey(key);
    spisGrid->LocateKey(key);
  }
}

// Adds up the lines that are loaded in prodQuery, not those in the database, so OpenLines has to
// run first after a change. A closed or empty list gives the editor three zeros, which also clears
// the totals when the last line is deleted.
void TSaleLinesPage::RecalcSaleTotals() {
  double summ = 0, nds = 0, noDiscount = 0;
  if (prodQuery->Active() && !prodQuery->IsEmpty()) {
    // The sale's sum comes from f_TotalSummFloat and not from the f_TotalSumm column that the
    // grids show. The positions are looked up once, before the loop.
    const int s = prodQuery->FieldIndex(QStringLiteral("f_TotalSummFloat"));
    const int n = prodQuery->FieldIndex(QStringLiteral("f_NDSSummFloat"));
    const int d = prodQuery->FieldIndex(QStringLiteral("f_TotalSummNoDiscount"));
    // Each line counts with its amounts in kopecks, as it prints.
    for (int row = 0; row < prodQuery->RecordCount(); ++row) {
      // LinesTotal takes the sum so far and returns the new one: lines of 100.10 and 50.25 go from
      // 0 to 100.10 and then to 150.35.
      summ = SaleLines::LinesTotal(summ, prodQuery->ValueAt(row, s).toDouble());
      nds = SaleLines::LinesTotal(nds, prodQuery->ValueAt(row, n).toDouble());
      noDiscount = SaleLines::LinesTotal(noDiscount, prodQuery->ValueAt(row, d).toDouble());
    }
  }
  m_editor.SetTotals(summ, nds, noDiscount);
}

// Adds one line: dialog, question about the discount, insert, then the list and the totals. The
// order at the end matters, as the totals are taken from the reread list.
void TSaleLinesPage::AddProduct_Click() {
  const TSession& session = m_session;
  if (!m_editor.RequireChange()) return;
  // Zero is the sign that no product was chosen. The result of the dialog is not looked at, so
  // without this reset the product of the previous use would pass the check below after a cancel.
  // SaleLineId 0 stands for a new line.
  fmNewProduct->ProductId = 0;
  fmNewProduct->SaleLineId = 0;
  ExecLineDialog(*fmNewProduct);
  if (fmNewProduct->ProductId == 0) return;
  const SaleLines::TLineInput in = lineInput(*fmNewProduct);
  const double d = nDiscount->value();
  // The discount is used only when it is not zero and the user agrees: 5 with "yes" gives 5, 5
  // with "no" gives 0, and 0 gives 0 without a question.
  const double apply = d != 0 && TPrompter::Instance().AskYesNo(SaleLines::DiscountQuestion(d)) ? d : 0;
  qint64 line = 0;
  try {
    line = SaleLines::AddLine(*m_db, session, m_editor.Tag, m_editor.SaleNumberText(), in, apply);
  } catch (const TAppError& e) {
    linesFailed(e);
    return;
  }
  reopenLinesAt(line);
  RecalcSaleTotals();
}

// Edits the current line through the same dialog as adding. The line's key is taken before the
// dialog opens and is used for the whole command, including the return to the line after
// rereading.
void TSaleLinesPage::btnProdEdit_Click() {
  const TSession& session = m_session;
  if (!m_editor.RequireChange()) return;
  if (!prodQuery->Active() || prodQuery->IsEmpty()) return;
  const QVariant line = cxGridDBTableView2->CurrentKey();
  if (!line.isValid()) return;
  // Reset even though the line has a product: the dialog must set ProductId again, and a value
  // still at 0 afterwards means that nothing is to be saved.
  fmNewProduct->ProductId = 0;
  fmNewProduct->SaleLineId = line.toInt();
  ExecLineDialog(*fmNewProduct);
  if (fmNewProduct->ProductId == 0) return;
  const SaleLines::TLineInput in = lineInput(*fmNewProduct);
  const double stored =
      m_db->Scalar(QStringLiteral("SELECT f_Discount FROM SaleProducts WHERE f_Id = @0"), {line}).toDouble();
  // A discount already stored on the line goes before the one in the field. With 10 stored and 5
  // in the field the question is about 10; with 0 stored it is about 5. The answer "no" passes 0
  // in both cases.
  const double d = stored != 0 ? stored : nDiscount->value();
  const double apply = d != 0 && TPrompter::Instance().AskYesNo(SaleLines::DiscountQuestion(d)) ? d : 0;
  bool edited = false;
  try {
    edited = SaleLines::EditLine(*m_db, session, m_editor.Tag, line.toLongLong(), m_editor.SaleNumberText(), in, apply);
  } catch (const TAppError& e) {
    linesFailed(e);
    return;
  }
  // The line may have disappeared while the dialog was open. That is no exception but a false
  // result; the list is still reread below, so the vanished line leaves the screen.
  if (!edited) TPrompter::Instance().Warning(QStringLiteral("Товар продажи не найден: он удален другим пользователем."));
  reopenLinesAt(line);
  RecalcSaleTotals();
}

// Deletes the selected lines. Up to two questions are asked: the first when the sale has
// write-offs or reserves, the second always before deleting; "no" to either leaves everything as
// it was.
void TSaleLinesPage::btnProdDeleteClick() {
  const TSession& session = m_session;
  if (!m_editor.RequireChange()) return;
  TPrompter& ask = TPrompter::Instance();
  try {
    // The count is for the whole sale and not for the selected lines, so the question also appears
    // when none of them was written off. It reads the database, which is why it already stands
    // inside the try block.
    if (StockMoves::CountWriteOffsAndReserves(*m_db, m_editor.Tag) > 0 &&
        !ask.AskYesNo(QStringLiteral("По данной продаже есть списания и резервы. Удалить продажу?")))
      return;
    if (!prodQuery->Active() || prodQuery->IsEmpty()) return;
    QVariantList lines = cxGridDBTableView2->SelectedKeys();
    // Without a selection the current line is deleted; with one, only the selected lines count,
    // even if the current line is not among them.
    if (lines.isEmpty() && cxGridDBTableView2->CurrentKey().isValid()) lines << cxGridDBTableView2->CurrentKey();
    if (lines.isEmpty()) return;
    if (!ask.AskYesNo(QStringLiteral("Удалить выбранные записи?"))) return;
    SaleLines::DeleteLines(*m_db, session, m_editor.Tag, m_editor.SaleNumberText(), lines);
  } catch (const TAppError& e) {
    linesFailed(e);
    return;
  }
  OpenLines();
  RecalcSaleTotals();
}

// Applies the percentage in the field to all lines or to the current position. Unlike adding and
// editing, it asks no question and passes zero on as well.
void TSaleLinesPage::btnApplyDiscClick() {
  const TSession& session = m_session;
  if (!m_editor.RequireChange()) return;
  const double d = nDiscount->value();
  // Taken before the change, because the list is reopened afterwards and both grids return to this
  // line, also when the discount was for all positions.
  const QVariant current = cxGridDBTableView2->CurrentKey();
  try {
    if (rbAll->isChecked()) {
      SaleLines::ApplyDiscount(*m_db, session, m_editor.Tag, d);
    } else {
      if (!current.isValid()) return;
      // The position is handed over by its name and not by its key. ApplyDiscount gets a pointer
      // to this local text, while the call for all lines leaves that argument out.
      const QString name =
          m_db->Scalar(QStringLiteral("SELECT f_Name FROM SaleProducts WHERE f_Id = @0"), {current}).toString();
      SaleLines::ApplyDiscount(*m_db, session, m_editor.Tag, d, &name);
    }
  } catch (const TAppError& e) {
    linesFailed(e);
    return;
  }
  reopenLinesAt(current);
  RecalcSaleTotals();
  // Runs only after a successful change; the callback is optional and may be unset.
  if (ReopenSaleList) ReopenSaleList();
}

void TSaleLinesPage::btnLoadSpecifClick() {
  if (!m_editor.RequireChange()) return;
  // A guest adds no lines; the button then does nothing.
  if (!ExcelImport::MayImportGoodsList(m_session)) return;
  // Created at the first use and kept for the next ones. The host and the sale are therefore set
  // before every showing, so the dialog works with the editor's present Tag and not with that of
  // an earlier import.
  if (!SpecifImportExcel) SpecifImportExcel = new TSpecifImportExcel(m_db, m_session, &m_editor);
  SpecifImportExcel->Host = m_editor.Host;
  SpecifImportExcel->SaleId = m_editor.Tag;
  if (ExecSpecifDialog) ExecSpecifDialog(*SpecifImportExcel);
  else SpecifImportExcel->exec();
  // The dialog's result is not examined: the lines and totals are reread in any case, which does
  // no harm after a cancel.
  OpenLines();
  RecalcSaleTotals();
}

// ------------------------------------------------------------------ write-off and reservation

void TSaleLinesPage::SpResProduct(int kind) {
  // Serves both stock commands: kind 0 writes off, kind 1 reserves. It works on the current line
  // of spisGrid, not on that of the main grid, and each of the early returns leaves the stock
  // untouched.
  if (!m_editor.RequireChange()) return;
  const QVariant line = spisGrid->CurrentKey();
  if (!line.isValid()) return;
  // The product of the line; a line whose product is gone does nothing.
  const QVariant name = m_db->Scalar(
      QStringLiteral("SELECT sp.f_Name FROM SaleProducts sp JOIN Products p ON p.f_Id = sp.f_Product "
                     "WHERE sp.f_Id = @0"),
      {line});
  if (!name.isValid()) return;
  frmSpisanie->setWindowTitle(kind == 0 ? QStringLiteral("Списание") : QStringLiteral("Резервирование"));
  frmSpisanie->f_Name->setText(name.toString());
  // 1 is the value of QDialog::Accepted; a cancelled dialog gives 0.
  if (ExecQuantityDialog(*frmSpisanie) != 1) return;
  try {
    StockMoves::WriteOffOrReserve(*m_db, m_editor.Tag, m_editor.ClientId, line.toLongLong(), kind == 1, frmSpisanie->CountS->value(),
                                  Seams::Today());
  } catch (const TAppError& e) {
    linesFailed(e);
    return;
  }
  reopenLinesAt(line);
  // Reloads the host's product list, as the stock operation may have changed what it shows. An
  // editor without a host skips this.
  if (m_editor.Host) m_editor.Host->ReloadProductList();
}

void TSaleLinesPage::btnSpisanieClick() { SpResProduct(0); }

void TSaleLinesPage::btnReservClick() { SpResProduct(1); }

// Shows the write-offs of the current line's product. The query filters by product and not by
// sale, so operations recorded for the same product through other sales can appear too. Without a
// current line the product stays an unset value, and a comparison with NULL matches no row.
void TSaleLinesPage::ShowOperations() {
  const QVariant line = spisGrid->CurrentKey();
  const QVariant product =
      line.isValid()
          ? m_db->Scalar(QStringLiteral("SELECT f_Product FROM SaleProducts WHERE f_Id = @0"), {line})
          : QVariant();
  OperQ->SQL = QStringLiteral("SELECT * FROM ProductOperations WHERE f_type = 2 AND f_prod = @0 ORDER BY f_prod");
  OperQ->Params = {product};
  try {
    OperQ->Open();
  } catch (const TAppError& e) {
    linesFailed(e);
    return;
  }
  layoutColumns(operGrid, kWriteOffColumns);
  // Reached only after a successful read; on an error the method has returned and does not switch
  // the tab.
  pcOperation->setCurrentWidget(tsDetail);
}

void TSaleLinesPage::ResetDiscount() { nDiscount->setValue(0); }

QList<QWidget*> TSaleLinesPage::Fields() const { return {nDiscount}; }

// The buttons of the hidden panel are included, so they follow the same right as the visible ones.
QList<QWidget*> TSaleLinesPage::Commands() const {
  return {btnProdAdd, btnProdEdit, btnProdDelete, RzToolButton6, btnApplyDisc, btnSpisanie, btnReserv, btnLoadSpecif};
}
