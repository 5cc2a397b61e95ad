/*
 * Shows the providers in one grid and the receipts from them in another, with commands to add,
 * edit and delete both. Each change first passes mayChange, then a dialog or a question, then
 * ProviderStore or Receipts, and after that the list is opened again, usually with the affected
 * row selected. The two data sets also remember the parameters of their last opening, which is how
 * a refresh repeats the same search or the same provider. EmbedIn turns the dialog into a part of
 * another window.
 */
#include "TfrmProviders.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include "CardToolButton.h"
#include "ClientRegistry.h"
#include "Errors.h"
#include "Providers.h"
#include "Receipts.h"
#include "TDataSet.h"
#include "TDateEdit.h"
#include "TGrid.h"
#include "TNumberEdit.h"
#include "TSession.h"
#include "TUtility.h"
#include "Tdata.h"
#include "TfmAddProvider.h"
#include "TfrmAddPrihod.h"
#include "TfrmSelectProv.h"

namespace {

// Makes a button and adds it to the parent's layout, so the parent must already have one.
// Auto-default is off so that Enter does not press it.
QPushButton* pushButton(QWidget* parent, const char* name, const QString& caption) {
  auto* b = new QPushButton(caption, parent);
  b->setObjectName(QString::fromLatin1(name));
  b->setAutoDefault(false);
  parent->layout()->addWidget(b);
  return b;
}

}  // namespace

TfrmProviders::TfrmProviders(TConnection* db, TSession& session, QWidget* parent)
    : QDialog(parent), m_db(db), m_session(session) {
  setObjectName(QStringLiteral("frmProviders"));
  setWindowFlags(Qt::FramelessWindowHint);
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(0, 0, 0, 0);

  PanelButs = new QWidget(this);
  PanelButs->setObjectName(QStringLiteral("PanelButs"));
  new QHBoxLayout(PanelButs);
  AddBtn = MakeToolButton(PanelButs, "AddBtn", QStringLiteral("Добавить"));
  btnRed = MakeToolButton(PanelButs, "btnRed", QStringLiteral("Редактировать"));
  DelBtn = MakeToolButton(PanelButs, "DelBtn", QStringLiteral("Удалить"));
  for (QToolButton* b : {AddBtn, btnRed, DelBtn}) PanelButs->layout()->addWidget(b);
  finderProv = new QLineEdit(PanelButs);
  finderProv->setObjectName(QStringLiteral("finderProv"));
  PanelButs->layout()->addWidget(finderProv);
  PanelButs->hide();
  col->addWidget(PanelButs);

  PanelGrid = new QWidget(this);
  PanelGrid->setObjectName(QStringLiteral("PanelGrid"));
  new QVBoxLayout(PanelGrid);
  PanelGrid->layout()->setContentsMargins(0, 0, 0, 0);
  // Written with this-> because the constructor's parameter db hides the method of the same name.
  ProviderQuery = new TDataSet(this->db(), this);
  provGrid = new TGrid(PanelGrid);
  provGrid->setObjectName(QStringLiteral("provGrid"));
  provGrid->SetDataSet(ProviderQuery);
  // The same grid setup as in the provider picker, so a change there shows in both places.
  TfrmSelectProv::SetUpProviderGrid(provGrid);
  // The keys go to the view inside the grid, so the filter has to sit on the view for eventFilter
  // to see them.
  provGrid->View()->installEventFilter(this);
  PanelGrid->layout()->addWidget(provGrid);
  col->addWidget(PanelGrid, 1);

  DvigPanel = new QWidget(this);
  DvigPanel->setObjectName(QStringLiteral("DvigPanel"));
  auto* dvig = new QVBoxLayout(DvigPanel);
  dvig->setContentsMargins(0, 0, 0, 0);
  panelPrixod = new QWidget(DvigPanel);
  panelPrixod->setObjectName(QStringLiteral("panelPrixod"));
  new QHBoxLayout(panelPrixod);
  panelPrixod->layout()->setContentsMargins(0, 0, 0, 0);
  lblInfo = new QLabel(QStringLiteral("Приходы от поставщика: "), panelPrixod);
  lblInfo->setObjectName(QStringLiteral("lblInfo"));
  panelPrixod->layout()->addWidget(lblInfo);
  btnAddZakupka = pushButton(panelPrixod, "btnAddZakupka", QStringLiteral("Добавить закупку"));
  btnRedZak = pushButton(panelPrixod, "btnRedZak", QStringLiteral("Редактировать закупку"));
  btnDelZak = pushButton(panelPrixod, "btnDelZak", QStringLiteral("Удалить закупку"));
  btnPrihod = pushButton(panelPrixod, "btnPrihod", QStringLiteral("Добавить"));
  btnPrihod->hide();
  // Index 1 is just behind the label, so the label stays at the left and the buttons move to the
  // right.
  qobject_cast<QHBoxLayout*>(panelPrixod->layout())->insertStretch(1);
  dvig->addWidget(panelPrixod);
  QPrixod = new TDataSet(this->db(), this);
  prixodGrid = new TGrid(DvigPanel);
  prixodGrid->setObjectName(QStringLiteral("prixodGrid"));
  prixodGrid->SetDataSet(QPrixod);
  static const char* const columns[][2] = {{"f_prod", "Наименование"}, {"f_contr", "Поставщик"},
                                           {"f_debtor", "Кол-во"},     {"f_date", "Дата"},
                                           {"f_price", "Учётная цена"}, {"f_summ", "Сумма"}};
  for (const auto& c : columns) prixodGrid->SetCaption(QString::fromLatin1(c[0]), QString::fromUtf8(c[1]));
  // Hidden from the user but still needed: Prihod reads the receipt id, the number, the product id
  // and the provider id from these columns.
  for (const char* hidden : {"f_id", "f_syscomment", "f_shipping", "f_tid", "f_pid", "f_contrtype", "f_type"})
    prixodGrid->SetColumnVisible(QString::fromLatin1(hidden), false);
  // openReceipts relies on this key to find a receipt again by its id.
  prixodGrid->SetKeyField(QStringLiteral("f_id"));
  prixodGrid->SetFilterRowVisible(true);
  prixodGrid->View()->setEditTriggers(QAbstractItemView::NoEditTriggers);
  prixodGrid->View()->setSelectionBehavior(QAbstractItemView::SelectRows);
  prixodGrid->View()->setSelectionMode(QAbstractItemView::SingleSelection);
  prixodGrid->View()->horizontalHeader()->setStretchLastSection(true);
  prixodGrid->View()->installEventFilter(this);
  dvig->addWidget(prixodGrid, 1);
  spInfo = new QLabel(DvigPanel);
  spInfo->setObjectName(QStringLiteral("spInfo"));
  dvig->addWidget(spInfo);
  col->addWidget(DvigPanel, 1);

  connect(AddBtn, &QToolButton::clicked, this, [this] { AddBtnClick(); });
  connect(btnRed, &QToolButton::clicked, this, [this] { btnRedClick(); });
  connect(DelBtn, &QToolButton::clicked, this, [this] { DelBtnClick(); });
  connect(finderProv, &QLineEdit::textChanged, this, [this] { cxTextEdit1PropertiesChange(); });
  connect(provGrid->View(), &QTableView::clicked, this, [this] { provGridTableViewCellClick(); });
  connect(provGrid, &TGrid::RowActivated, this, [this] { btnRedClick(); });
  connect(btnAddZakupka, &QPushButton::clicked, this, [this] { btnPrihodClick(); });
  // Does the same as btnAddZakupka, though this button itself starts hidden.
  connect(btnPrihod, &QPushButton::clicked, this, [this] { btnPrihodClick(); });
  connect(btnRedZak, &QPushButton::clicked, this, [this] { btnRedZakClick(); });
  connect(btnDelZak, &QPushButton::clicked, this, [this] { btnDelZakClick(); });
  connect(prixodGrid, &TGrid::RowActivated, this, [this] { btnRedZakClick(); });

  // Each instance has its own dialogs.
  fmAddProvider = new TfmAddProvider(this);
  frmAddPrihod = new TfrmAddPrihod(m_db, m_session, this);
  // Opened already here, without a search text, so that FormShow finds a data set with rows and a
  // current provider.
  ProviderStore::OpenList(*ProviderQuery);
}

TfrmProviders::~TfrmProviders() {
}

TConnection* TfrmProviders::db() const { return m_db; }

// Gate for every command that changes data. A signed-in user without the right gets a message.
// Commands test for a selected row before calling it where they need one, so an empty list brings
// up no message about rights.
bool TfrmProviders::mayChange() const {
  const TSession& s = m_session;
  if (s.IsGuest()) return false;  // a guest's changes do nothing and say nothing
  if (!ProviderStore::MayChange(s)) {
    TUtility::Warning(kNoRightsText);
    return false;
  }
  return true;
}

// Row of the current provider, or -1 if the list is closed or empty. When the grid has no current
// row, the data set's own position is used.
int TfrmProviders::currentRow() const {
  if (!ProviderQuery->Active() || ProviderQuery->IsEmpty()) return -1;
  const int row = provGrid->CurrentRow();
  return row >= 0 ? row : ProviderQuery->CurrentRow();
}

// Returns 0 when there is no current provider, which callers treat as "none".
int TfrmProviders::CurrentProviderId() const {
  const int row = currentRow();
  return row < 0 ? 0 : ProviderQuery->ValueAt(row, ProviderQuery->FieldIndex(QStringLiteral("f_id"))).toInt();
}

QString TfrmProviders::CurrentProviderName() const {
  const int row = currentRow();
  return row < 0 ? QString()
                 : ProviderQuery->ValueAt(row, ProviderQuery->FieldIndex(QStringLiteral("f_FullName"))).toString();
}

// Shows a status text under the receipts and passes it to the host as well, if one has set
// StatusText.
void TfrmProviders::setInfo(const QString& text) {
  spInfo->setText(text);
  if (StatusText) StatusText(text);
}

// Names the current provider above the receipts and in the status line, so it has to run after a
// list has been reopened and its row selected.
void TfrmProviders::setProviderStatus() {
  const QString name = CurrentProviderName();
  lblInfo->setText(ProviderStore::ReceiptsLabelText(name));
  setInfo(ProviderStore::StatusText(ProviderQuery->RecordCount(), name));
}

// Opens the provider list and tries to select the row with the given key. If the key is not in the
// list, for example because the search text filters it out, the first row is selected; an invalid
// key leaves the selection alone.
void TfrmProviders::openProviders(const QString& text, const QVariant& keepKey) {
  ProviderStore::OpenList(*ProviderQuery, text);
  if (keepKey.isValid() && !provGrid->LocateKey(keepKey) && !ProviderQuery->IsEmpty()) provGrid->SetCurrentRow(0);
}

// Opens the receipts of one provider, or of all providers for -1, and selects the given receipt if
// a key was passed.
void TfrmProviders::openReceipts(qint64 provider, const QVariant& keepKey) {
  Receipts::OpenList(*QPrixod, provider);
  // The product's name leads, as laid out.
  if (prixodGrid->ColumnPosition(QStringLiteral("f_prod")) != 0) prixodGrid->SetColumnPosition(QStringLiteral("f_prod"), 0);
  if (keepKey.isValid()) prixodGrid->LocateKey(keepKey);
}

void TfrmProviders::FormShow() {
  // Taken before the list is opened again, since reopening can lose the current row.
  const int id = CurrentProviderId();
  // The data set's parameters, not the search box, tell whether the list is filtered: after a
  // deletion the box keeps its text although the list shows everyone. Without parameters the whole
  // list is read again.
  ProviderStore::OpenList(*ProviderQuery, ProviderQuery->Params.isEmpty() ? QString() : finderProv->text());
  if (id) provGrid->LocateKey(id);
  setInfo(ProviderStore::SearchStatusText({}, ProviderQuery->RecordCount()));
  openReceipts(-1, {});
}

void TfrmProviders::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  FormShow();
}

void TfrmProviders::AddBtnClick() {
  if (!mayChange()) return;
  // ProvWork chooses between a new and an existing card by this flag, so it must be set first.
  EditMode = false;
  ProvWork();
  setProviderStatus();
}

void TfrmProviders::btnRedClick() {
  if (currentRow() < 0 || !mayChange()) return;
  EditMode = true;
  ProvWork();
  setProviderStatus();
}

// Shows the provider card, saves it and reopens the list. When the save fails with an error, the
// list is left as it was.
void TfrmProviders::ProvWork() {
  // Fixed before the dialog opens, so the save goes to the provider whose card was loaded; 0
  // stands for a new one.
  const int id = EditMode ? CurrentProviderId() : 0;
  if (EditMode) {
    // The card is read from the database rather than from the grid row, which may be out of date.
    const TProviderCard stored = ProviderStore::Load(*db(), id);
    fmAddProvider->setWindowTitle(QStringLiteral("Редактирование поставщика \"%1\"").arg(stored.FullName));
    fmAddProvider->SetCard(stored);
  } else {
    fmAddProvider->setWindowTitle(QStringLiteral("Добавление поставщика"));
    fmAddProvider->SetCard({});
  }
  const int rc = ExecCard ? ExecCard(*fmAddProvider) : fmAddProvider->exec();
  if (rc != QDialog::Accepted) return;
  qint64 saved = 0;
  try {
    saved = ProviderStore::Save(*db(), m_session, id, fmAddProvider->Card());
  } catch (const TAppError& e) {
    TUtility::Warning(e.Text());
    return;
  }
  if (saved == 0) TUtility::Warning(QStringLiteral("Поставщик не найден: его удалил другой пользователь."));
  // A saved card is selected by the id Save returned, which for a new provider is known only now.
  // If provider 7 was deleted meanwhile, saved is 0, the search is for 7, and openProviders ends
  // on the first row.
  openProviders(ProviderQuery->Params.isEmpty() ? QString() : finderProv->text(), saved ? QVariant(saved) : QVariant(id));
}

void TfrmProviders::DelBtnClick() {
  if (currentRow() < 0 || !mayChange()) return;
  if (TUtility::Ask(ProviderStore::kDeleteQuestion)) {
    const int id = CurrentProviderId();
    try {
      switch (ProviderStore::Delete(*db(), m_session, id)) {
        // A provider with receipts is kept; the user is told and the list is not reopened.
        case ProviderStore::TDeleteResult::HasMovements:
          TUtility::Warning(ProviderStore::HasReceiptsText());
          break;
        case ProviderStore::TDeleteResult::Deleted:
        // A provider someone else already deleted is handled like one deleted here: either way the
        // list has to be read again.
        case ProviderStore::TDeleteResult::Missing: {
          // The list shows every provider again; the search box keeps its text.
          const int row = currentRow();
          ProviderStore::OpenList(*ProviderQuery);
          // Keeps the selection near the old place. After deleting row 4 of rows 0 to 4, four rows
          // remain and qMin(4, 3) selects row 3, the new last one.
          if (!ProviderQuery->IsEmpty()) provGrid->SetCurrentRow(qMin(row, ProviderQuery->RecordCount() - 1));
          break;
        }
      }
    } catch (const TAppError& e) {
      TUtility::Warning(e.Text());
    }
  }
  // Runs after every outcome, including a refusal and an error, so the texts match the provider
  // now selected.
  setProviderStatus();
}

// Runs on each change of the search text and reads the list from the database each time. The
// receipts below are not touched.
void TfrmProviders::cxTextEdit1PropertiesChange() {
  const QString text = finderProv->text();
  ProviderStore::OpenList(*ProviderQuery, text);
  setInfo(ProviderStore::SearchStatusText(text, ProviderQuery->RecordCount()));
}

// Shows the receipts of the provider just selected. The arrow keys come here too, through
// eventFilter.
void TfrmProviders::provGridTableViewCellClick() {
  if (currentRow() < 0) return;
  openReceipts(CurrentProviderId(), {});
  setProviderStatus();
}

// ------------------------------------------------------------------ receipts

void TfrmProviders::btnPrihodClick() { Prihod(false); }

void TfrmProviders::btnRedZakClick() {
  if (!QPrixod->Active() || QPrixod->IsEmpty()) return;
  Prihod(true);
}

// Adds or edits a receipt with the one reused dialog, so every input field is set or cleared
// before it is shown.
void TfrmProviders::Prihod(bool edit) {
  if (!mayChange()) return;
  TfrmAddPrihod* d = frmAddPrihod;
  qint64 id = 0;
  if (edit) {
    // Falls back to the data set's position when the grid has no current row.
    const int row = prixodGrid->CurrentRow() >= 0 ? prixodGrid->CurrentRow() : QPrixod->CurrentRow();
    auto value = [&](const char* name) { return QPrixod->ValueAt(row, QPrixod->FieldIndex(QString::fromLatin1(name))); };
    id = value("f_id").toLongLong();
    d->setWindowTitle(QStringLiteral("Редактирование закупки"));
    // Tag is what Input() sends as the product, the text only what the user sees, so both are set;
    // the same goes for the provider.
    d->Product->Tag = value("f_tid").toInt();
    d->Postav->Tag = value("f_pid").toInt();
    d->DatePrihod->setValue(value("f_date").toDate());
    // The field names differ from what they hold here: f_debtor fills the quantity and
    // f_syscomment, below, the receipt number.
    d->Kolvo->setValue(value("f_debtor").toDouble());
    d->NomerPrihoda->setText(value("f_syscomment").toString());
    d->zCena->setValue(value("f_price").toDouble());
    d->Postav->setText(value("f_contr").toString());
    d->Product->setText(value("f_prod").toString());
  } else {
    d->setWindowTitle(QStringLiteral("Добавление закупки"));
    d->Product->Tag = 0;
    d->Product->clear();
    // A new receipt starts with the provider selected in the list; the user can pick another one
    // in the dialog.
    d->Postav->Tag = CurrentProviderId();
    d->Postav->setText(CurrentProviderName());
    d->DatePrihod->clearValue();
    d->NomerPrihoda->clear();
    d->Kolvo->setValue(0);
    d->zCena->setValue(0);
  }
  const int rc = ExecReceipt ? ExecReceipt(*d) : d->exec();
  if (rc != QDialog::Accepted) return;
  try {
    if (edit) {
      // False means the receipt is gone. The code then goes on to reopen the list, so the vanished
      // row disappears.
      if (!Receipts::Edit(*db(), m_session, id, d->Input()))
        TUtility::Warning(QStringLiteral("Закупка не найдена: её удалил другой пользователь."));
    } else {
      // The new id replaces 0 so that the reopened list can select the added receipt.
      id = Receipts::Add(*db(), m_session, d->Input());
    }
  } catch (const TAppError& e) {
    TUtility::Warning(e.Text());
    return;
  }
  // Repeats the last opening: the second parameter is the provider the list was opened for. With
  // fewer than two parameters the list covered all providers, and -1 opens it that way again.
  openReceipts(QPrixod->Params.size() > 1 ? QPrixod->Params.at(1).toLongLong() : -1, id);
}

void TfrmProviders::btnDelZakClick() {
  if (!QPrixod->Active() || QPrixod->IsEmpty() || !mayChange()) return;
  if (!TUtility::Ask(Receipts::kDeleteQuestion)) return;
  const int row = prixodGrid->CurrentRow() >= 0 ? prixodGrid->CurrentRow() : QPrixod->CurrentRow();
  // The id is read before the second question and the deletion, while the row is still the one the
  // user confirmed.
  const qint64 id = QPrixod->ValueAt(row, QPrixod->FieldIndex(QStringLiteral("f_id"))).toLongLong();
  // This question does not cancel anything: "no" still deletes the receipt and only passes false
  // for the stock.
  const bool takeFromStock = TUtility::Ask(Receipts::kStockQuestion);
  try {
    Receipts::Delete(*db(), m_session, id, takeFromStock);
  } catch (const TAppError& e) {
    TUtility::Warning(e.Text());
  }
  // The receipts of all providers; the label keeps the provider it named.
  openReceipts(-1, {});
}

// ------------------------------------------------------------------ keys

bool TfrmProviders::eventFilter(QObject* watched, QEvent* event) {
  if (watched == provGrid->View()) {
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
      DelBtnClick();
      // The key is used up here, so the view does not handle it as well.
      return true;
    }
    // Handled on release because the view moves its current row on the press; at the press the old
    // provider would still be current.
    if (event->type() == QEvent::KeyRelease) {
      const int key = static_cast<QKeyEvent*>(event)->key();
      if (key == Qt::Key_Up || key == Qt::Key_Down) provGridTableViewCellClick();
    }
  }
  if (watched == prixodGrid->View() && event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
    btnDelZakClick();
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

void TfrmProviders::keyPressEvent(QKeyEvent* event) {
  // An embedded instance leaves Esc and Enter to its host.
  if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    // An ignored key event travels on to the parent widget. Passed to QDialog instead, Esc would
    // close this list inside its host.
    event->ignore();
    return;
  }
  QDialog::keyPressEvent(event);
}

// Places the list in a panel, which becomes its parent and owner. Qt::Widget drops the window
// flags, so it is drawn as a child. A layout the panel already has is reused.
void TfrmProviders::EmbedIn(QWidget* panel) {
  setParent(panel, Qt::Widget);
  if (!panel->layout()) new QVBoxLayout(panel);
  panel->layout()->setContentsMargins(0, 0, 0, 0);
  panel->layout()->addWidget(this);
  // Changing the parent hides a widget, so it must be shown again; that also triggers showEvent
  // and with it FormShow.
  show();
}
