/*
 * Loads clients or products from the first sheet of an Excel workbook into the database, in two
 * steps: rows are first read into a grid for the user to look over, then written on a second
 * click. For clients, btnGetFileClick lists the column numbers, btnAssociateClick pairs them with
 * fields, btnLoadClick reads m_clients and cxButton3Click writes them. For products,
 * cxButton1Click reads m_products and cxButton4Click writes them to the chosen group. Both writes
 * go through run, which leaves its outcome in m_lastResult, and then finish. FormShow clears the
 * grids at showing, so reading has to come after it.
 */
#include "TfmExcelExport.h"

#include <QAbstractTableModel>
#include <QAction>
#include <QHBoxLayout>
#include <QHeaderView>
#include <algorithm>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressDialog>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

#include "Errors.h"
#include "TConnection.h"
#include "TPrompter.h"
#include "TSession.h"
#include "TXlsxReader.h"
#include "TfmGroupTreeForm.h"

// The rows read from a workbook, shown as they are.
class TImportGridModel : public QAbstractTableModel {
public:
  // Keeps a pointer to the dialog's grid, not a copy. The grid must outlive the model's use, and
  // code that changes its rows or captions must call Reset afterwards.
  TImportGridModel(const ExcelImport::TGrid* grid, QObject* parent) : QAbstractTableModel(parent), m_grid(grid) {}
  // Called after the grid has already changed. The reset makes the view read everything again and
  // also triggers the column sizing set up in gridView.
  void Reset() {
    beginResetModel();
    endResetModel();
  }
  // A valid parent is a cell, and cells of a flat table have no children, hence 0 here and in
  // columnCount.
  int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(m_grid->Rows.size()); }
  int columnCount(const QModelIndex& parent = {}) const override {
    return parent.isValid() ? 0 : int(m_grid->Captions.size());
  }
  QVariant data(const QModelIndex& index, int role) const override {
    if (role != Qt::DisplayRole || !index.isValid()) return {};
    return m_grid->Cell(index.row(), index.column());
  }
  QVariant headerData(int section, Qt::Orientation o, int role) const override {
    if (role != Qt::DisplayRole) return {};
    // Rows are numbered from 1 for the user: section 0 shows as 1.
    if (o == Qt::Vertical) return section + 1;
    return section < m_grid->Captions.size() ? m_grid->Captions[section] : QVariant();
  }

private:
  const ExcelImport::TGrid* m_grid;
};

namespace {

const QString kTemplateNote =
    QStringLiteral("Шаблон Excel файла должен содержать информацию в последовательности, указанной ниже в столбцах таблицы");
const QString kChooseGroup = QStringLiteral("Выберите группу");

QPushButton* button(QWidget* parent, const char* name, const QString& text) {
  auto* b = new QPushButton(text, parent);
  b->setObjectName(QString::fromLatin1(name));
  // In a dialog push buttons are auto-default unless told otherwise, and Enter could then open a
  // file or start an import by accident.
  b->setAutoDefault(false);
  return b;
}

QTableView* gridView(QWidget* parent, const char* name, QAbstractItemModel* model) {
  auto* v = new QTableView(parent);
  v->setObjectName(QString::fromLatin1(name));
  v->setModel(model);
  v->setEditTriggers(QAbstractItemView::NoEditTriggers);
  v->horizontalHeader()->setDefaultSectionSize(120);
  // A caption is never cut: each column is at least as wide as its caption.
  QObject::connect(model, &QAbstractItemModel::modelReset, v, [v] {
    QHeaderView* h = v->horizontalHeader();
    // A caption that needs 90 pixels gets 120, one that needs 180 gets 180.
    for (int i = 0; i < h->count(); ++i) h->resizeSection(i, std::max(120, h->sectionSizeHint(i)));
  });
  return v;
}

QListWidget* namedList(QWidget* parent, const char* name) {
  auto* l = new QListWidget(parent);
  l->setObjectName(QString::fromLatin1(name));
  return l;
}

// The first sheet of the workbook; a failure is told to the user and gives false.
bool readFirstSheet(const QString& path, TXlsxSheet& sheet) {
  // When reading throws, the assignment does not happen and sheet keeps its former contents. Only
  // TAppError is handled here; other exceptions go on to the caller.
  try {
    sheet = TXlsxReader::ReadSheet(path, 0);
    return true;
  } catch (const TAppError& e) {
    TPrompter::Instance().Warning(ExcelImport::kReadFailed + e.Text());
    return false;
  }
}

}  // namespace

TfmExcelExport::TfmExcelExport(TConnection* db, TSession& session, QWidget* parent)
    : QDialog(parent), m_db(db), m_session(session) {
  setObjectName(QStringLiteral("fmExcelExport"));
  setWindowTitle(QStringLiteral("Загрузка данных из MS Excel"));
  resize(900, 600);
  m_products.Captions = ExcelImport::ProductCaptions();
  m_clientModel = new TImportGridModel(&m_clients, this);
  m_productModel = new TImportGridModel(&m_products, this);

  auto* col = new QVBoxLayout(this);
  pageControl = new QTabWidget(this);
  pageControl->setObjectName(QStringLiteral("pageControl"));
  col->addWidget(pageControl);

  // Page 0: the client rows read through the links.
  clientTabSheet = new QWidget(pageControl);
  clientTabSheet->setObjectName(QStringLiteral("clientTabSheet"));
  {
    auto* c = new QVBoxLayout(clientTabSheet);
    c->addWidget(new QLabel(kTemplateNote, clientTabSheet));
    sg = gridView(clientTabSheet, "sg", m_clientModel);
    c->addWidget(sg, 1);
    auto* row = new QHBoxLayout;
    cxButton3 = button(clientTabSheet, "cxButton3", QStringLiteral("Загрузить список клиентов"));
    cxButton3->hide();  // covered by panelGruz
    panelGruz = new QWidget(clientTabSheet);
    panelGruz->setObjectName(QStringLiteral("panelGruz"));
    auto* p = new QHBoxLayout(panelGruz);
    p->setContentsMargins(0, 0, 0, 0);
    btnExecLoad = button(panelGruz, "btnExecLoad", QStringLiteral("Загрузить список клиентов"));
    p->addWidget(btnExecLoad);
    row->addStretch();
    row->addWidget(cxButton3);
    row->addWidget(panelGruz);
    c->addLayout(row);
  }
  pageControl->addTab(clientTabSheet, QStringLiteral("Клиенты"));

  // Page 1: the workbook and the links.
  ImportTabSheet = new QWidget(pageControl);
  ImportTabSheet->setObjectName(QStringLiteral("ImportTabSheet"));
  {
    auto* c = new QVBoxLayout(ImportTabSheet);
    auto* fileRow = new QHBoxLayout;
    btnGetFile = button(ImportTabSheet, "btnGetFile", QStringLiteral("Выбрать файл Excel"));
    ExFile = new QLabel(ImportTabSheet);
    ExFile->setObjectName(QStringLiteral("ExFile"));
    fileRow->addWidget(btnGetFile);
    fileRow->addWidget(ExFile, 1);
    c->addLayout(fileRow);
    auto* lists = new QHBoxLayout;
    auto titled = [&](const QString& title, QListWidget* l) {
      auto* box = new QVBoxLayout;
      box->addWidget(new QLabel(title, ImportTabSheet));
      box->addWidget(l, 1);
      lists->addLayout(box, 1);
    };
    paramsProg = namedList(ImportTabSheet, "paramsProg");
    // These captions become part of the link texts made in btnAssociateClick, and those texts are
    // what ReadLinked receives.
    for (const ExcelImport::TClientField& f : ExcelImport::ClientFields()) paramsProg->addItem(f.Caption);
    paramsRelations = namedList(ImportTabSheet, "paramsRelations");
    // Lets several links be selected, so btnCancClick can remove them in one go.
    paramsRelations->setSelectionMode(QAbstractItemView::ExtendedSelection);
    paramsUser = namedList(ImportTabSheet, "paramsUser");
    titled(QStringLiteral("Параметры для загрузки"), paramsProg);
    auto* middle = new QVBoxLayout;
    btnAssociate = button(ImportTabSheet, "btnAssociate", QStringLiteral("Связать"));
    btnCanc = button(ImportTabSheet, "btnCanc", QStringLiteral("Отменить связь"));
    // There is nothing to remove at first; a click on a link enables it.
    btnCanc->setEnabled(false);
    middle->addStretch();
    middle->addWidget(btnAssociate);
    middle->addWidget(btnCanc);
    middle->addStretch();
    lists->addLayout(middle);
    titled(QStringLiteral("Связи параметров"), paramsRelations);
    titled(QStringLiteral("Столбцы Вашего файла Excel"), paramsUser);
    c->addLayout(lists, 1);
    auto* important = new QLabel(
        QStringLiteral("ВАЖНОЕ ПРИМЕЧАНИЕ: в первой колонке загружаемого файла MS Excel не должно быть пустых ячеек!!!"),
        ImportTabSheet);
    important->setStyleSheet(QStringLiteral("color: red; font-weight: bold;"));
    important->setWordWrap(true);
    c->addWidget(important);
    auto* note = new QLabel(
        QStringLiteral("Внимание! При вызове загрузки клиентов из excel из вкладки \"Настройки\", загрузка происходит в "
                       "папку \"Все клиенты\".\n\nЕсли Вам необходимо загрузить клиентов в определенную папку, "
                       "необходимо перейти на вкладку \"Реестр клиентов\", выбрать нужную папку, щелкнуть по ней "
                       "правой кнопкой мыши и выбрать \"Импорт из Excel\""),
        ImportTabSheet);
    note->setStyleSheet(QStringLiteral("color: red;"));
    note->setWordWrap(true);
    c->addWidget(note);
    auto* bottom = new QHBoxLayout;
    ExcelLoad = button(ImportTabSheet, "ExcelLoad", QStringLiteral("Загрузка(новая)"));
    ExcelLoad->hide();
    btnLoad = button(ImportTabSheet, "btnLoad", QStringLiteral("Импорт"));
    bottom->addWidget(ExcelLoad);
    bottom->addStretch();
    bottom->addWidget(btnLoad);
    c->addLayout(bottom);
  }
  pageControl->addTab(ImportTabSheet, QStringLiteral("Импорт из Excel"));

  // Page 2: products.
  DocsTabSheet = new QWidget(pageControl);
  DocsTabSheet->setObjectName(QStringLiteral("DocsTabSheet"));
  {
    auto* c = new QVBoxLayout(DocsTabSheet);
    auto* top = new QHBoxLayout;
    _group = new QLineEdit(DocsTabSheet);
    _group->setObjectName(QStringLiteral("_group"));
    _group->setReadOnly(true);
    _groupButton = button(DocsTabSheet, "_groupButton", QStringLiteral("Выбрать группу"));
    connect(_groupButton, &QPushButton::clicked, this, &TfmExcelExport::_groupPropertiesButtonClick);
    cxButton1 = button(DocsTabSheet, "cxButton1", QStringLiteral("Выбрать файл Excel"));
    cxButton4 = button(DocsTabSheet, "cxButton4", QStringLiteral("Загрузить список товаров (услуг)"));
    top->addWidget(_group, 1);
    top->addWidget(_groupButton);
    top->addWidget(cxButton1);
    top->addWidget(cxButton4);
    c->addLayout(top);
    c->addWidget(new QLabel(kTemplateNote, DocsTabSheet));
    sg2 = gridView(DocsTabSheet, "sg2", m_productModel);
    c->addWidget(sg2, 1);
  }
  pageControl->addTab(DocsTabSheet, QStringLiteral("Товары (услуги)"));
  // Hides the tab of the client page, which has nothing to show before a workbook is read. A
  // hidden tab still counts in the numbering, and btnLoadClick selects this page by index 0, so
  // the pages must keep their order.
  pageControl->setTabVisible(0, false);

  // Default way to run the group chooser: modally, returning the dialog's result code. It is a
  // replaceable function, which lets other code answer in place of the user.
  ExecGroupChooser = [](TfmGroupTreeForm& d) { return d.exec(); };

  connect(btnGetFile, &QPushButton::clicked, this, &TfmExcelExport::btnGetFileClick);
  connect(btnAssociate, &QPushButton::clicked, this, &TfmExcelExport::btnAssociateClick);
  connect(paramsRelations, &QListWidget::itemClicked, this, &TfmExcelExport::paramsRelationsClick);
  connect(btnCanc, &QPushButton::clicked, this, &TfmExcelExport::btnCancClick);
  connect(btnLoad, &QPushButton::clicked, this, &TfmExcelExport::btnLoadClick);
  connect(btnExecLoad, &QPushButton::clicked, this, &TfmExcelExport::cxButton3Click);
  connect(cxButton3, &QPushButton::clicked, this, &TfmExcelExport::cxButton3Click);
  connect(cxButton1, &QPushButton::clicked, this, &TfmExcelExport::cxButton1Click);
  connect(cxButton4, &QPushButton::clicked, this, &TfmExcelExport::cxButton4Click);
  connect(ExcelLoad, &QPushButton::clicked, this, &TfmExcelExport::ExcelLoadClick);
  // Comes last because it uses the widgets and models built above. Its model resets also reach the
  // handlers connected in gridView, which sets the first column widths.
  FormShow();
}

TfmExcelExport::~TfmExcelExport() = default;

void TfmExcelExport::showEvent(QShowEvent* event) {
  FormShow();
  QDialog::showEvent(event);
}

// Returns both imports to the state before reading: no rows, no group, load buttons off. The
// links, the file label and TargetFolderId are left alone, so a folder set before showing
// survives.
void TfmExcelExport::FormShow() {
  _group->setText(kChooseGroup);
  // Goes together with the prompt text in _group. If no group is picked, this 0 is what
  // ImportProducts receives.
  ProductGroupId = 0;
  m_clients.Rows.clear();
  m_clientModel->Reset();
  // Restored because cxButton1Click replaces the whole grid, captions included.
  m_products.Captions = ExcelImport::ProductCaptions();
  m_products.Rows.clear();
  m_productModel->Reset();
  cxButton3->setEnabled(false);
  cxButton4->setEnabled(false);
  panelGruz->hide();
}

void TfmExcelExport::btnGetFileClick() {
  paramsUser->clear();
  const QString path = TPrompter::Instance().OpenFileName(QStringLiteral("Выбрать файл Excel"), {}, kFilter);
  if (path.isEmpty()) return;
  // The label is also the storage for the path: btnLoadClick opens the workbook named in its text.
  ExFile->setText(path);
  TXlsxSheet sheet;
  // A failed read counts as no columns. For a count of 3 the list shows 1, 2 and 3, the numbers
  // used in the links.
  const int columns = readFirstSheet(path, sheet) ? sheet.LastColumnCount() : 0;
  for (int c = 1; c <= columns; ++c) paramsUser->addItem(QString::number(c));
}

// The link exists only as text in paramsRelations. A list with no current item contributes an
// empty string, and adding the same pair twice gives two entries.
void TfmExcelExport::btnAssociateClick() {
  const QString caption = paramsProg->currentItem() ? paramsProg->currentItem()->text() : QString();
  const QString column = paramsUser->currentItem() ? paramsUser->currentItem()->text() : QString();
  paramsRelations->addItem(ExcelImport::LinkText(caption, column));
}

void TfmExcelExport::paramsRelationsClick() { btnCanc->setEnabled(true); }

void TfmExcelExport::btnCancClick() {
  // Deleting an item also takes it out of the widget. selectedItems returns a separate list, so
  // the loop is not disturbed by the removals.
  for (QListWidgetItem* item : paramsRelations->selectedItems()) delete item;
}

void TfmExcelExport::btnLoadClick() {
  QStringList links;
  for (int i = 0; i < paramsRelations->count(); ++i) links << paramsRelations->item(i)->text();
  TXlsxSheet sheet;
  // The workbook is read again here, not kept from btnGetFileClick. With no links it is not opened
  // at all, and ReadLinked is given an empty sheet.
  if (!links.isEmpty() && !readFirstSheet(ExFile->text(), sheet)) return;
  try {
    // If ReadLinked throws, the assignment is skipped, so the rows read earlier stay in the grid
    // and the page does not change.
    m_clients = ExcelImport::ReadLinked(sheet, links);
  } catch (const TAppError& e) {
    TPrompter::Instance().Warning(e.Text());
    return;
  }
  m_clientModel->Reset();
  pageControl->setCurrentIndex(0);
  panelGruz->show();
}

// Runs an import under a progress window and returns true only when it reports no error. A thrown
// TAppError is turned into result.Error, so thrown and returned errors take the same path to the
// user.
bool TfmExcelExport::run(const std::function<ExcelImport::TResult(const ExcelImport::TProgress&)>& import, int rows) {
  // The null button text means no cancel button. The maximum is at least 1 because a range of 0 to
  // 0 would show an endless busy bar: 0 rows give 0 to 1, 250 rows give 0 to 250.
  QProgressDialog progress(QStringLiteral("Загрузка данных…"), QString(), 0, std::max(rows, 1), this);
  // setValue on a modal progress dialog processes pending events, so the window modality is what
  // keeps the user from clicking this dialog's buttons during the import.
  progress.setWindowModality(Qt::WindowModal);
  progress.setMinimumDuration(500);
  ExcelImport::TResult result;
  try {
    result = import([&](int done, int) { progress.setValue(done); });
  } catch (const TAppError& e) {
    result.Error = e.Text();
  }
  // Closes the progress window before a warning can appear.
  progress.reset();
  // Stored on failure too; finish builds its message from it after a success.
  m_lastResult = result;
  if (!result.Error.isEmpty()) {
    TPrompter::Instance().Warning(result.Error);
    return false;
  }
  return true;
}

// Call only after run has returned true. Answering no keeps the dialog open with its rows;
// answering yes empties the grid, resets the model that reads it and closes the dialog as
// accepted.
void TfmExcelExport::finish(ExcelImport::TGrid& grid, TImportGridModel* model) {
  if (!TPrompter::Instance().AskYesNo(ExcelImport::LoadedMessage(m_lastResult))) return;
  grid.Rows.clear();
  model->Reset();
  accept();
}

// The right is checked at the click, before anything is written. After a failed run the rows stay
// in the grid, as only finish clears them.
void TfmExcelExport::cxButton3Click() {
  const TSession& s = m_session;
  if (!ExcelImport::MayImportClients(s)) {
    TPrompter::Instance().Warning(QStringLiteral("Загружать клиентов может только администратор."));
    return;
  }
  const int folder = TargetFolderId;
  if (!run([&](const ExcelImport::TProgress& p) { return ExcelImport::ImportClients(*m_db, s, folder, m_clients, p); }, int(m_clients.Rows.size())))
    return;
  finish(m_clients, m_clientModel);
}

void TfmExcelExport::cxButton1Click() {
  const QString path = TPrompter::Instance().OpenFileName(QStringLiteral("Выбрать файл Excel"), {}, kFilter);
  TXlsxSheet sheet;
  // A cancelled choice or a failed read turns loading off, so rows left from an earlier workbook
  // cannot be loaded by mistake.
  if (path.isEmpty() || !readFirstSheet(path, sheet)) {
    cxButton4->setEnabled(false);
    return;
  }
  try {
    // m_products changes only if ReadProducts returns normally. Loading is enabled after that,
    // once the grid shows the new rows.
    m_products = ExcelImport::ReadProducts(sheet);
  } catch (const TAppError& e) {
    TPrompter::Instance().Warning(e.Text());
    cxButton4->setEnabled(false);
    return;
  }
  m_productModel->Reset();
  cxButton4->setEnabled(true);
}

// Right first, then the confirmation, then the import: a user without the right is never asked,
// and answering no leaves the database and the grid untouched.
void TfmExcelExport::cxButton4Click() {
  const TSession& s = m_session;
  if (!ExcelImport::MayImportProducts(s)) {
    TPrompter::Instance().Warning(QStringLiteral("Нет права на загрузку товаров (услуг)."));
    return;
  }
  if (!TPrompter::Instance().AskYesNo(ExcelImport::kProductQuestion)) return;
  const int group = ProductGroupId;
  if (!run([&](const ExcelImport::TProgress& p) { return ExcelImport::ImportProducts(*m_db, s, group, m_products, p); },
           int(m_products.Rows.size())))
    return;
  finish(m_products, m_productModel);
}

void TfmExcelExport::_groupPropertiesButtonClick() {
  // Created on first use and owned by this dialog, then reused for later choices.
  if (!m_groups) m_groups = new TfmGroupTreeForm(m_db, m_session, this);
  // 1 is QDialog::Accepted. On any other result the former group and its name stay, so the id and
  // the text shown keep matching.
  if (ExecGroupChooser(*m_groups) != 1) return;
  ProductGroupId = m_groups->Tag;
  _group->setText(m_groups->SelectedName);
}

// Only reports what ReadTable finds; it changes neither the grids nor the database. For 12 rows
// and 3 columns the messages are 12, 3 and then the three cells of the first row.
void TfmExcelExport::ExcelLoadClick() {
  const QString path = TPrompter::Instance().OpenFileName(QStringLiteral("Выбрать файл Excel"), {}, kFilter);
  if (path.isEmpty()) return;
  TXlsxSheet sheet;
  if (!readFirstSheet(path, sheet)) return;
  ExcelImport::TTable table;
  try {
    table = ExcelImport::ReadTable(sheet);
  } catch (const TAppError& e) {
    TPrompter::Instance().Warning(e.Text());
    return;
  }
  TPrompter& p = TPrompter::Instance();
  p.Info(QString::number(table.Rows.size()));
  p.Info(QString::number(table.Columns.size()));
  // Stops at five cells or at the last column, whichever comes first; a table without rows shows
  // just the two counts.
  for (int c = 0; c < 5 && !table.Rows.isEmpty() && c < table.Columns.size(); ++c)
    p.Info(TXlsxReader::ImportText(table.Rows.first().value(c)));
}
