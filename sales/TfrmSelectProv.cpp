/*
 * Lists providers in a modal dialog, narrows the list as the search text changes and remembers the
 * row last clicked. Typing leads through finderProvPropertiesChange to ProviderStore::OpenList,
 * which works on ProviderQuery, the data set the grid is bound to. A click copies the id and full
 * name out of that data set into SelectedId and SelectedName. Neither "Выбрать" nor "Отмена"
 * touches these two, so a caller must look at the dialog's result before using them.
 */
#include "TfrmSelectProv.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include "Providers.h"
#include "TDataSet.h"
#include "TGrid.h"
#include "Tdata.h"

TfrmSelectProv::TfrmSelectProv(TConnection* db, QWidget* parent) : QDialog(parent), m_db(db) {
  setObjectName(QStringLiteral("frmSelectProv"));
  setWindowTitle(QStringLiteral("Поставщики"));
  setModal(true);
  resize(900, 500);
  auto* col = new QVBoxLayout(this);
  auto* findRow = new QHBoxLayout;
  RzToolButton1 = new QToolButton(this);
  RzToolButton1->setObjectName(QStringLiteral("RzToolButton1"));
  RzToolButton1->setText(QStringLiteral("Поиск"));
  // Nothing is connected to this button: it only labels the box, and the search runs from the
  // box's textChanged.
  RzToolButton1->setEnabled(false);
  findRow->addWidget(RzToolButton1);
  finderProv = new QLineEdit(this);
  finderProv->setObjectName(QStringLiteral("finderProv"));
  findRow->addWidget(finderProv, 1);
  col->addLayout(findRow);
  // The constructor's parameter db hides the method of the same name, hence this->.
  ProviderQuery = new TDataSet(this->db(), this);
  provGrid = new TGrid(this);
  provGrid->setObjectName(QStringLiteral("provGrid"));
  provGrid->SetDataSet(ProviderQuery);
  SetUpProviderGrid(provGrid);
  col->addWidget(provGrid, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  btnOk = new QPushButton(QStringLiteral("Выбрать"), this);
  btnOk->setObjectName(QStringLiteral("btnOk"));
  btnCanc = new QPushButton(QStringLiteral("Отмена"), this);
  btnCanc->setObjectName(QStringLiteral("btnCanc"));
  for (QPushButton* b : {btnOk, btnCanc}) {
    // Push buttons in a QDialog are auto-default, so without this Enter in the search box could
    // press one and close the window.
    b->setAutoDefault(false);
    buttons->addWidget(b);
  }
  col->addLayout(buttons);
  connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnCanc, &QPushButton::clicked, this, &QDialog::reject);
  connect(finderProv, &QLineEdit::textChanged, this, [this] { finderProvPropertiesChange(); });
  connect(provGrid->View(), &QTableView::clicked, this, [this] { provGridTableViewCellClick(provGrid->CurrentRow()); });
  FormShow();
}

void TfrmSelectProv::SetUpProviderGrid(TGrid* grid) {
  static const char* const captions[][2] = {
      {"f_provId", "Идентификатор поставщика"}, {"f_FullName", "Полное наименование"},
      {"f_ShortName", "Краткое наименование"},  {"f_Urad", "Юридический адрес"},
      {"f_Factad", "Фактический адрес"},         {"f_Korad", "Адрес корреспонденции"},
      {"f_Phone", "Телефон"},                    {"f_Email", "E-mail"},
      {"f_Web", "Web-сайт"}};
  // Field names are plain ASCII, but the captions are Cyrillic and must be read as UTF-8.
  for (const auto& c : captions) grid->SetCaption(QString::fromLatin1(c[0]), QString::fromUtf8(c[1]));
  for (const char* hidden : {"f_id", "f_FIOC", "f_Other"}) grid->SetColumnVisible(QString::fromLatin1(hidden), false);
  // The key is the hidden f_id, the field a click stores in SelectedId, and not the visible
  // f_provId.
  grid->SetKeyField(QStringLiteral("f_id"));
  grid->SetFilterRowVisible(true);
  grid->View()->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid->View()->setSelectionBehavior(QAbstractItemView::SelectRows);
  grid->View()->setSelectionMode(QAbstractItemView::SingleSelection);
  grid->View()->horizontalHeader()->setStretchLastSection(true);
}

TConnection* TfrmSelectProv::db() const { return m_db; }

void TfrmSelectProv::FormShow() {
  // The search box keeps its text; the list shows every provider.
  ProviderStore::OpenList(*ProviderQuery);
}

void TfrmSelectProv::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  FormShow();
}

void TfrmSelectProv::finderProvPropertiesChange() { ProviderStore::OpenList(*ProviderQuery, finderProv->text()); }

void TfrmSelectProv::provGridTableViewCellClick(int row) {
  // With 3 records, rows 0 to 2 pass; -1 or 3 returns here and the earlier pick stays.
  if (row < 0 || row >= ProviderQuery->RecordCount()) return;
  SelectedId = ProviderQuery->ValueAt(row, ProviderQuery->FieldIndex(QStringLiteral("f_id"))).toInt();
  SelectedName = ProviderQuery->ValueAt(row, ProviderQuery->FieldIndex(QStringLiteral("f_FullName"))).toString();
}

// Acts on the release of Esc, while QDialog's own handling acts on the press; both end in
// reject().
void TfrmSelectProv::keyReleaseEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    reject();
    return;
  }
  QDialog::keyReleaseEvent(event);
}
