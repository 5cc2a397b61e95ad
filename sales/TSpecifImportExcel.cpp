/*
 * Lets the user open a workbook, match its columns to six fields of goods and write the rows into
 * a sale. btnOkClick reads the first sheet into m_table and offers its column names in the six
 * lists; btnExitClick checks the match and passes the table on to ExcelImport. The grid shows
 * m_table through a model that only points at it, so each replacement of the table must be
 * followed by the model's Reset. SaleId has to be set before an import is started. Closing the
 * dialog drops the loaded table.
 */
#include "TSpecifImportExcel.h"
#include "TWindowHost.h"

#include <QAbstractTableModel>
#include <QCoreApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QProgressBar>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include "Errors.h"
#include "TPrompter.h"
#include "TSession.h"
#include "TXlsxReader.h"
#include "HelpKey.h"

// The sheet's rows under their column names.
class TSpecifTableModel : public QAbstractTableModel {
public:
  // Keeps a pointer, not a copy, so the table must outlive the model.
  TSpecifTableModel(const ExcelImport::TTable* table, QObject* parent) : QAbstractTableModel(parent), m_table(table) {}
  // Called after the table has been replaced. It changes no data and only makes the views ask
  // again for sizes and cells; without it they would keep indexes into the old rows.
  void Reset() {
    beginResetModel();
    endResetModel();
  }
  // Only the root has rows. A valid parent is a cell, and a cell has no children in a flat table.
  int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(m_table->Rows.size()); }
  int columnCount(const QModelIndex& parent = {}) const override {
    return parent.isValid() ? 0 : int(m_table->Columns.size());
  }
  QVariant data(const QModelIndex& index, int role) const override {
    if (role != Qt::DisplayRole || !index.isValid()) return {};
    // value() returns an empty cell for a row shorter than the header, where plain indexing would
    // run out of range.
    return TXlsxReader::ImportText(m_table->Rows[index.row()].value(index.column()));
  }
  QVariant headerData(int section, Qt::Orientation o, int role) const override {
    if (role != Qt::DisplayRole) return {};
    // Rows are counted from 1 for the user: section 0 shows 1.
    if (o == Qt::Vertical) return section + 1;
    return m_table->Columns.value(section);
  }

private:
  const ExcelImport::TTable* m_table;
};

TSpecifImportExcel::TSpecifImportExcel(TConnection* db, TSession& session, QWidget* parent)
    : QDialog(parent), m_db(db), m_session(session) {
  setObjectName(QStringLiteral("SpecifImportExcel"));
  setWindowTitle(QStringLiteral("Импорт спецификации из MS Excel"));
  resize(800, 600);
  auto* col = new QVBoxLayout(this);
  auto* bar = new QHBoxLayout;
  auto tool = [&](const char* name, const QString& text) {
    auto* b = new QToolButton(this);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(text);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    bar->addWidget(b);
    return b;
  };
  // The names mislead here: btnOk opens a file, and it is btnExit that runs the import without
  // closing the dialog.
  btnOk = tool("btnOk", QStringLiteral("Открыть файл"));
  btnExit = tool("btnExit", QStringLiteral("Импортировать данные"));
  btnCancel = tool("btnCancel", QStringLiteral("Отмена"));
  bar->addStretch();
  RzToolButton4 = tool("RzToolButton4", QStringLiteral("?"));
  HelpKey::Set(RzToolButton4, QStringLiteral("LoadSpecific"));
  col->addLayout(bar);

  auto* params = new QGroupBox(QStringLiteral("Параметры загрузки"), this);
  auto* form = new QFormLayout(params);
  auto row = [&](const char* name, const QString& caption) {
    auto* c = new QComboBox(params);
    c->setObjectName(QString::fromLatin1(name));
    c->setMinimumWidth(177);
    form->addRow(caption, c);
    return c;
  };
  CODE = row("CODE", QStringLiteral("*Код"));
  PRODUCT = row("PRODUCT", QStringLiteral("*Наименование"));
  PRICE = row("PRICE", QStringLiteral("Цена за единицу (0,00)"));
  AMOUNT = row("AMOUNT", QStringLiteral("Количество (0,00)"));
  SUMM = row("SUMM", QStringLiteral("Стоимость (0,00)"));
  AMOUNTNAME = row("AMOUNTNAME", QStringLiteral("Единица измерения"));
  col->addWidget(params);

  auto* dataBox = new QGroupBox(QStringLiteral("Данные загрузки"), this);
  auto* dataCol = new QVBoxLayout(dataBox);
  // The table is still empty, so the grid starts blank and fills at the first Reset.
  m_model = new TSpecifTableModel(&m_table, this);
  DBGrid1 = new QTableView(dataBox);
  DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
  DBGrid1->setModel(m_model);
  DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  DBGrid1->horizontalHeader()->setDefaultSectionSize(100);
  dataCol->addWidget(DBGrid1, 1);
  cxProgressBar1 = new QProgressBar(dataBox);
  cxProgressBar1->setObjectName(QStringLiteral("cxProgressBar1"));
  cxProgressBar1->setValue(0);
  dataCol->addWidget(cxProgressBar1);
  col->addWidget(dataBox, 1);

  connect(btnOk, &QToolButton::clicked, this, &TSpecifImportExcel::btnOkClick);
  connect(btnExit, &QToolButton::clicked, this, &TSpecifImportExcel::btnExitClick);
  connect(btnCancel, &QToolButton::clicked, this, &TSpecifImportExcel::btnCancelClick);
  connect(RzToolButton4, &QToolButton::clicked, this, [this] {
    if (Host) Host->OpenHelpKey(HelpKey::Of(RzToolButton4));
  });
}

TSpecifImportExcel::~TSpecifImportExcel() {
  // The view goes before the table its model reads (the children would
  // otherwise go after the members).
  delete DBGrid1;
  DBGrid1 = nullptr;
  delete m_model;
  m_model = nullptr;
}

// The values go in by position, so their order must follow the fields of TSpecMap. A list with
// nothing chosen gives an empty name.
ExcelImport::TSpecMap TSpecifImportExcel::Map() const {
  return {CODE->currentText(), PRODUCT->currentText(), PRICE->currentText(),
          AMOUNT->currentText(), SUMM->currentText(),  AMOUNTNAME->currentText()};
}

// Reads into local variables first. A cancelled choice, an unreadable file or an unsuitable sheet
// leaves the earlier file, table and column choices as they were.
void TSpecifImportExcel::btnOkClick() {
  const QString path = TPrompter::Instance().OpenFileName(QStringLiteral("Открыть файл"), {},
                                                          QStringLiteral("MS Excel (*.xlsx *.xlsm *.xls)"));
  if (path.isEmpty()) return;
  TXlsxSheet sheet;
  try {
    sheet = TXlsxReader::ReadSheet(path, 0);
  } catch (const TAppError& e) {
    TPrompter::Instance().Warning(ExcelImport::kReadFailed + e.Text());
    return;
  }
  ExcelImport::TTable table;
  try {
    table = ExcelImport::ReadTable(sheet);
  } catch (const TAppError& e) {
    TPrompter::Instance().Warning(e.Text());
    return;
  }
  // A non-empty name also marks that a file is loaded; btnExitClick tests it.
  FileName = QFileInfo(path).absoluteFilePath();
  SheetName = sheet.Name;
  m_table = std::move(table);
  m_model->Reset();
  // The lists offer the sheet's columns; a choice made before stays.
  for (QComboBox* c : {CODE, PRODUCT, PRICE, AMOUNT, SUMM, AMOUNTNAME}) {
    // Taken before clear(), which would wipe the text along with the items.
    const QString chosen = c->currentText();
    c->clear();
    c->addItems(m_table.Columns);
    // Adding items to an empty list selects the first one by itself. Setting -1 undoes that, so a
    // field the user never matched is not tied to the sheet's first column.
    if (chosen.isEmpty()) c->setCurrentIndex(-1);
    else if (m_table.Columns.contains(chosen)) c->setCurrentText(chosen);
    else {
      c->addItem(chosen);  // kept, though this sheet lacks it
      c->setCurrentText(chosen);
    }
  }
}

// Checks the right to change the sale, then the column match, and only then writes. The dialog
// stays open after success and failure alike, with the file still loaded.
void TSpecifImportExcel::btnExitClick() {
  DBGrid1->setFocus();
  TPrompter& p = TPrompter::Instance();
  const TSession& s = m_session;
  if (!ExcelImport::MayImportGoodsList(s)) {
    p.Warning(QStringLiteral("Нет права на изменение продажи."));
    return;
  }
  const ExcelImport::TTable empty;
  const QString problem = ExcelImport::CheckGoodsList(FileName.isEmpty() ? empty : m_table, Map());
  if (!problem.isEmpty()) {
    p.Info(problem);
    return;
  }
  cxProgressBar1->setRange(0, int(m_table.Rows.size()));
  cxProgressBar1->setValue(0);
  ExcelImport::TResult result;
  try {
    // The callback gets the number of rows done. The bar moves at each call, but events are
    // handled only at multiples of 50: for 120 rows, at 50 and 100.
    result = ExcelImport::ImportGoodsList(*m_db, s, SaleId, m_table, Map(), [this](int done, int) {
      cxProgressBar1->setValue(done);
      // The bar repaints during a long sheet; no input reaches the window meanwhile.
      if (done % 50 == 0) QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    });
  } catch (const TAppError& e) {
    // A thrown error is put where the import reports its own, so the single test below covers
    // both. The rest of the result is still at its defaults, as the assignment never took place.
    result.Error = e.Text();
  }
  cxProgressBar1->setValue(0);
  if (!result.Error.isEmpty()) p.Warning(result.Error);
  else p.Info(QStringLiteral("Загрузка завершена!") + ReadNotes(result));
}

void TSpecifImportExcel::btnCancelClick() { reject(); }

// Forgets the file and its rows, then resets the model so that the grid empties too. The lists
// keep their choices, which btnOkClick carries over to the next file.
void TSpecifImportExcel::disconnectWorkbook() {
  FileName.clear();
  SheetName.clear();
  m_table = {};
  m_model->Reset();
}

// Accepting, rejecting and closing a QDialog all pass through here, so the table is dropped
// however the dialog ends. FileName and SheetName are therefore empty once it has closed.
void TSpecifImportExcel::done(int result) {
  disconnectWorkbook();
  QDialog::done(result);
}
