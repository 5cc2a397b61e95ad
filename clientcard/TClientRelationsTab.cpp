/*
 * Shows a client's relations in a grid, the current one in editor rows, and its attached files in
 * a second grid below. Data goes from relQuery through ShowRelationRow into the rows, and back
 * through Rows() and AddRelation into ClientRelations, after which the list is reopened. The data
 * set has its own position, so it is moved to the grid's row before fields are read. m_loading
 * mutes the change handlers while code fills the rows, which keeps RelationChanged for the user's
 * edits. The card reaches loading and saving through its hooks.
 */
#include "TClientRelationsTab.h"

#include <QAction>
#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QKeyEvent>
#include <QTableView>
#include "TToolBar.h"
#include <QToolButton>
#include <QVBoxLayout>

#include "ClientCardHost.h"
#include "CardToolButton.h"
#include "ClientCardTabs.h"
#include "ClientFiles.h"
#include "FileStore.h"
#include "ClientMainInfo.h"
#include "ClientRegistry.h"
#include "Errors.h"
#include "Log.h"
#include "GridColumns.h"
#include "TConnection.h"
#include "TDataSet.h"
#include "TGrid.h"
#include "TPrompter.h"
#include "TPropertyGrid.h"
#include "TSession.h"
#include "TUtility.h"
#include "TclientEditorForm.h"

namespace CR = ClientRelations;

namespace {

// Gives both the captions and the visible columns. f_Id and f_Sale are read by the code as well,
// so the query must return them although they are not listed here.
const TGridColumns kRelationsColumns = {
    {"f_RelationNumber", "Номер отношения"},
    {"f_TypeName", "Тип отношения"},
    {"f_MethodName", "Способ"},
    {"f_Date", "Дата"},
    {"f_Sale_Text", "Продажа"},
    {"f_plan", "Планируемое отношение"},
    {"f_contactName", "Контакт"},
    {"f_EMail_str", "E-Mail"},
    {"f_WorkPhone_str", "Рабочий тел."},
    {"f_MobilePhone_str", "Мобильный тел."},
    {"f_Note", "Описание"},
    {"f_userName", "Пользователь отношения"},
};

const TGridColumns kFileColumns = {{"f_Note", "Описание"}};

}  // namespace

TClientRelationsTab::TClientRelationsTab(TclientEditorForm* card, TSession& session)
    : QWidget(card->Page(ClientCardTabs::kRelations)), m_card(card), m_session(session) {
  // Of() finds the tab by this name.
  setObjectName(QStringLiteral("relationTab"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  RzToolbar1 = new TToolBar(this);
  RzToolbar1->setObjectName(QStringLiteral("RzToolbar1"));
  relAddButton = AddToolButton(RzToolbar1, "relAddButton", QStringLiteral("Добавить "));
  // The click handlers pass 1 and 2 as literals, so changing this property alone does not change
  // what the button does.
  relAddButton->setProperty("Tag", 1);
  relEditButton = AddToolButton(RzToolbar1, "relEditButton", QStringLiteral("Сохранить изменения"));
  relEditButton->setProperty("Tag", 2);
  btnLoadRel = AddToolButton(RzToolbar1, "btnLoadRel", QStringLiteral("Отменить "));
  BtnEdit = AddToolButton(RzToolbar1, "BtnEdit", QStringLiteral("Открыть продажу"));
  // Stays disabled until rowClicked finds a sale in the clicked relation.
  BtnEdit->setEnabled(false);
  relInsertFile = AddToolButton(RzToolbar1, "relInsertFile", QStringLiteral("Прикрепить файл"));
  relFileOpen = AddToolButton(RzToolbar1, "relFileOpen", QStringLiteral("Открыть файл"));
  relFileDelete = AddToolButton(RzToolbar1, "relFileDelete", QStringLiteral("Удалить файл"));
  relPlanCheck = new QCheckBox(QStringLiteral("Планируемое отношение"), RzToolbar1);
  relPlanCheck->setObjectName(QStringLiteral("relPlanCheck"));
  relPlanCheck->setToolTip(CR::kPlanHint);
  RzToolbar1->addWidget(relPlanCheck);
  relDeleteButton = AddToolButton(RzToolbar1, "relDeleteButton", QStringLiteral("Удалить отношение"));
  layout->addWidget(RzToolbar1);

  relVerticalGrid = new TPropertyGrid(this);
  relVerticalGrid->setObjectName(QStringLiteral("relVerticalGrid"));
  relVerticalGrid->SetHeaderWidth(200);
  TPropertyGrid* g = relVerticalGrid;
  using K = TEditorKind;
  relInfoCategory = g->AddCategory(QStringLiteral("relInfoCategory"), QStringLiteral("Информация об отношении"));
  const auto row = [&](const char* name, const QString& caption, K kind, TPropertyRow* category) {
    return g->AddRow(QString::fromLatin1(name), caption, kind, category);
  };
  relNumberRelationRow = row("relNumberRelationRow", QStringLiteral("Номер отношения"), K::Line, relInfoCategory);
  relTypeRow = row("relTypeRow", QStringLiteral("Тип"), K::EditCombo, relInfoCategory);
  // The hint carries the number of the value list as text; the items source below hands it to
  // ListValues.
  relTypeRow->Hint = QString::number(CR::kTypeList);
  relMethodRow = row("relMethodRow", QStringLiteral("Способ контакта"), K::EditCombo, relInfoCategory);
  relMethodRow->Hint = QString::number(CR::kMethodList);
  // The row pointer is captured by value, so each source keeps its own row after the loop ends.
  // The hint is read when the source runs, not here.
  for (TPropertyRow* r : {relTypeRow, relMethodRow})
    r->SetItemsSource([this, r] { return ClientMainInfo::ListValues(db(), r->Hint); });
  relDateRow = row("relDateRow", QStringLiteral("Дата"), K::Date, relInfoCategory);
  relContactNameRow = row("relContactNameRow", QStringLiteral("Контакт (ФИО) клиента"), K::EditCombo, relInfoCategory);
  // The card's Tag is read when the source runs, so the names follow the client the card holds at
  // that time.
  relContactNameRow->SetItemsSource([this] { return CR::ContactNames(db(), m_card->Tag); });
  relNoteRow = row("relNoteRow", QStringLiteral("Описание"), K::Memo, relInfoCategory);
  relContactCategory =
      g->AddCategory(QStringLiteral("relContactCategory"), QStringLiteral("Информация о контактном лице"));
  relWorkPhone = row("relWorkPhone", QStringLiteral("Рабочий тел."), K::Line, relContactCategory);
  relEmail = row("relEmail", QStringLiteral("E-Mail"), K::Link, relContactCategory);
  relEmail->LinkPrefix = QStringLiteral("mailto:");
  relMobilePhone = row("relMobilePhone", QStringLiteral("Мобильный тел."), K::Line, relContactCategory);
  layout->addWidget(relVerticalGrid);

  relQuery = new TDataSet(&db(), this);
  relQuery->setObjectName(QStringLiteral("relQuery"));
  relGrid = new TGrid(this);
  relGrid->setObjectName(QStringLiteral("relGrid"));
  relGrid->View()->setObjectName(QStringLiteral("cxGridDBTableView2"));
  relGrid->SetDataSet(relQuery);
  relGrid->SetKeyField(QStringLiteral("f_Id"));
  relGrid->SetFilterRowVisible(true);
  SetGridCaptions(relGrid, kRelationsColumns);
  relGrid->SetCaption(QStringLiteral("f_Id"), QStringLiteral("Id"));
  AddEmptyListLabel(relGrid);
  // The destructor writes the widths back to the same file, so both use layoutFile().
  relGrid->LoadColumnWidths(layoutFile());
  layout->addWidget(relGrid, 1);

  // The level "Файлы": the current relation's files.
  relFilesLevel = new QWidget(this);
  relFilesLevel->setObjectName(QStringLiteral("relFilesLevel"));
  auto* levelLayout = new QVBoxLayout(relFilesLevel);
  levelLayout->setContentsMargins(0, 0, 0, 0);
  levelLayout->setSpacing(0);
  auto* levelCaption = new QLabel(QStringLiteral("Файлы"), relFilesLevel);
  levelCaption->setObjectName(QStringLiteral("relFilesCaption"));
  levelLayout->addWidget(levelCaption);
  RelFilesQuery = new TDataSet(&db(), this);
  RelFilesQuery->setObjectName(QStringLiteral("RelFilesQuery"));
  relFilesGrid = new TGrid(relFilesLevel);
  relFilesGrid->setObjectName(QStringLiteral("relFilesGrid"));
  relFilesGrid->View()->setObjectName(QStringLiteral("relGridDBTableView2"));
  relFilesGrid->SetDataSet(RelFilesQuery);
  relFilesGrid->SetKeyField(QStringLiteral("f_Id"));
  SetGridCaptions(relFilesGrid, kFileColumns);
  // Caps the file list so that the relation grid, which has the stretch, keeps the remaining
  // height.
  relFilesGrid->setMaximumHeight(120);
  levelLayout->addWidget(relFilesGrid);
  // ShowRelationFiles shows the level once a relation with files is current.
  relFilesLevel->hide();
  layout->addWidget(relFilesLevel);
  card->Page(ClientCardTabs::kRelations)->layout()->addWidget(this);

  connect(relAddButton, &QToolButton::clicked, this, [this] { relAddButtonClick(1); });
  connect(relEditButton, &QToolButton::clicked, this, [this] { relAddButtonClick(2); });
  connect(btnLoadRel, &QToolButton::clicked, this, &TClientRelationsTab::btnLoadRel_Click);
  connect(relDeleteButton, &QToolButton::clicked, this, &TClientRelationsTab::relDeleteButtonClick);
  // The sale is checked again at the click because the arrow keys change the relation without
  // updating this button. OpenSale is a callback that may be unset.
  connect(BtnEdit, &QToolButton::clicked, this, [this] {
    if (!relQuery->Active() || relQuery->IsEmpty()) return;
    const qint64 sale = relQuery->Value(QStringLiteral("f_Sale")).toLongLong();
    if (sale > 0 && OpenSale) OpenSale(sale);
  });
  // A click does more than a change of row: it also updates the sale button and the toolbar, which
  // CurrentRowChanged leaves alone.
  connect(relGrid->View(), &QAbstractItemView::clicked, this, [this] { rowClicked(); });
  connect(relInsertFile, &QToolButton::clicked, this, &TClientRelationsTab::relInsertFileClick);
  connect(relFileOpen, &QToolButton::clicked, this, &TClientRelationsTab::relFileOpenClick);
  connect(relFileDelete, &QToolButton::clicked, this, &TClientRelationsTab::relFileDeleteClick);
  // A click on a file row shows the file buttons.
  connect(relFilesGrid->View(), &QAbstractItemView::clicked, this, [this] { ShowRelationTools(QStringLiteral("file")); });
  // LoadRelations and AddRelation move the current row while they load and then call
  // ShowRelationRow themselves, so the handler stays out of the way until they are done.
  connect(relGrid, &TGrid::CurrentRowChanged, this, [this] {
    if (!m_loading) ShowRelationRow();
  });
  // Type, method, date and contact name mark the relation as changed. The other rows do not set
  // the flag here.
  connect(g, &TPropertyGrid::changed, this, [this](TPropertyRow* r) {
    if (!m_loading && (r == relTypeRow || r == relMethodRow || r == relDateRow || r == relContactNameRow))
      m_card->RelationChanged = true;
  });
  // A contact picked or typed shows its phones and e-mail.
  connect(relContactNameRow, &TPropertyRow::valueChanged, this, [this] {
    // ShowRelationRow sets the name together with the phones and e-mail stored in the relation, so
    // no lookup in the contacts is wanted then.
    if (m_loading) return;
    // Only the name goes in; FillContact completes the rest. The three rows are then written
    // whatever it found, so a detail left empty clears its row.
    CR::TRelation r;
    r.ContactName = relContactNameRow->Text();
    CR::FillContact(db(), m_card->Tag, r);
    relWorkPhone->SetValue(r.WorkPhone);
    relMobilePhone->SetValue(r.MobilePhone);
    relEmail->SetValue(r.EMail);
  });
  relGrid->View()->installEventFilter(this);

  card->Hooks.LoadRelations = [this] { LoadRelations(); };
  // The card's save goes into the current relation, without drawing a link, and the result is
  // dropped; a refusal has already been shown by AddRelation.
  card->Hooks.SaveRelation = [this] { AddRelation(1, false); };
  card->InstallHoverHints();
}

TClientRelationsTab::~TClientRelationsTab() {
  // A list that was never loaded has no widths worth keeping, so the file is left as it is.
  if (!m_shown) return;
  try {
    // An exception that leaves a destructor ends the program, so a failed write is caught here.
    relGrid->SaveColumnWidths(layoutFile());
  } catch (const TFileError&) {
    // A folder we may not write to keeps the widths it had.
  }
}

TClientRelationsTab* TClientRelationsTab::Of(const TclientEditorForm* card) {
  return card ? card->findChild<TClientRelationsTab*>(QStringLiteral("relationTab")) : nullptr;
}

TConnection& TClientRelationsTab::db() const { return m_card->Db(); }

QString TClientRelationsTab::layoutFile() const { return TGrid::LayoutFile(m_card->ProgramDir, QStringLiteral("relGrid")); }

void TClientRelationsTab::arrangeColumns() { ShowOnlyColumns(relGrid, kRelationsColumns); }

// Gives 0 when there is no relation, which callers treat as "none". It reads the data set's
// position and not the grid's, so the data set must already be on the wanted row.
qint64 TClientRelationsTab::currentId() const {
  if (!relQuery->Active() || relQuery->IsEmpty()) return 0;
  return relQuery->Value(QStringLiteral("f_Id")).toLongLong();
}

// Reads the client's relations and makes the last record current: with five relations that is row
// 4. The handlers are muted until the row is chosen, and then the relation is shown once.
void TClientRelationsTab::LoadRelations() {
  if (m_card->Host().ShowQuickHelp) m_card->Host().ShowQuickHelp(CR::kRelationsTopic);
  m_shown = true;
  m_loading = true;
  relQuery->SQL = CR::ListSql();
  relQuery->Params = {m_card->Tag};
  relQuery->Open();
  arrangeColumns();
  // Blanked first because ShowRelationRow returns early on an empty list; otherwise a client
  // without relations would keep the previous client's values.
  for (TPropertyRow* r : {relNumberRelationRow, relTypeRow, relMethodRow, relDateRow, relContactNameRow, relNoteRow,
                          relWorkPhone, relEmail, relMobilePhone})
    r->SetValue(QVariant());
  relPlanCheck->setChecked(false);
  BtnEdit->setEnabled(false);
  // The latest relation is the current one.
  if (relGrid->RowCount() > 0) relGrid->SetCurrentRow(relQuery->RecordCount() - 1);
  m_loading = false;
  // An empty kind hides the two file buttons and leaves the delete button as it is.
  ShowRelationTools(QString());
  // Called by hand because the row change above was muted by m_loading.
  ShowRelationRow();
  // Needed for an empty list, where ShowRelationRow returns before it clears the flag.
  m_card->RelationChanged = false;
}

// Fills the editor rows from the grid's current relation. This discards what was typed in them,
// and so the change flag is cleared at the end.
void TClientRelationsTab::ShowRelationRow() {
  // Comes before the test for an empty list so that the file level is closed and hidden in that
  // case too.
  ShowRelationFiles();
  if (!relQuery->Active() || relQuery->IsEmpty()) return;
  const int row = relGrid->CurrentRow();
  // The data set is moved only in its Browse state; in another state it stays on its record.
  if (row >= 0 && relQuery->State() == TDataSetState::Browse) relQuery->MoveTo(row);
  const CR::TRelation r = CR::FromRow(*relQuery);
  // A plain flag and not a counter: it is false when this method ends, so callers must finish
  // their own muted part before calling.
  m_loading = true;
  relNumberRelationRow->SetValue(r.Number);
  relTypeRow->SetValue(r.Type);
  relMethodRow->SetValue(r.Method);
  // An invalid date becomes an empty value, which leaves the row blank.
  relDateRow->SetValue(r.Date.isValid() ? QVariant(r.Date) : QVariant());
  relContactNameRow->SetValue(r.ContactName);
  relNoteRow->SetValue(r.Note);
  relPlanCheck->setChecked(r.Plan);
  relWorkPhone->SetValue(r.WorkPhone);
  relMobilePhone->SetValue(r.MobilePhone);
  relEmail->SetValue(r.EMail);
  m_loading = false;
  m_card->RelationChanged = false;
}

// Takes "rel", "file" or an empty string. The file buttons are hidden first in all cases, so just
// "file" leaves them visible. "rel" shows the delete button, and nothing here hides it again.
void TClientRelationsTab::ShowRelationTools(const QString& kind) {
  // The file buttons of the toolbar come and go with the file rows; a
  // relation row shows the delete button.
  const auto show = [](QToolButton* button, bool visible) { button->setVisible(visible); };
  show(relFileOpen, false);
  show(relFileDelete, false);
  if (kind == QLatin1String("rel")) show(relDeleteButton, true);
  if (kind == QLatin1String("file")) {
    show(relFileOpen, true);
    show(relFileDelete, true);
  }
}

// Moves the data set itself because it also runs without ShowRelationRow, after a file is attached
// or deleted.
void TClientRelationsTab::ShowRelationFiles() {
  const int row = relGrid->CurrentRow();
  if (row >= 0 && relQuery->Active() && relQuery->State() == TDataSetState::Browse) relQuery->MoveTo(row);
  const qint64 relation = currentId();
  if (relation == 0) {
    // With the query closed hasFileRows answers false, so the file commands cannot act on files of
    // a relation shown earlier.
    RelFilesQuery->Close();
    relFilesLevel->hide();
    return;
  }
  RelFilesQuery->SQL = RelationFiles::ListSql();
  RelFilesQuery->Params = {relation};
  RelFilesQuery->Open();
  ShowOnlyColumns(relFilesGrid, kFileColumns);
  relFilesGrid->View()->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
  // A relation without files shows no empty grid: the whole level, caption included, goes away.
  relFilesLevel->setVisible(!RelFilesQuery->IsEmpty());
}

// Moves the file data set to the grid's row as well as testing it, so callers can read Value()
// next. With no current row (-1) it takes row 0.
bool TClientRelationsTab::hasFileRows() const {
  if (!RelFilesQuery->Active() || RelFilesQuery->IsEmpty()) return false;
  const int row = relFilesGrid->CurrentRow();
  return RelFilesQuery->MoveTo(row >= 0 ? row : 0);
}

// A file needs a stored relation to belong to, so the command ends when currentId() is 0. Relation
// and rights are checked before the user is asked for a path and a description.
void TClientRelationsTab::relInsertFileClick() {
  const qint64 relation = currentId();
  if (relation == 0) {
    TUtility::Info(QStringLiteral("Не выбрано отношение."));
    return;
  }
  const TSession& session = m_session;
  if (!CR::MayChange(db(), session, m_card->Tag)) {
    TUtility::Warning(kNoRightsText);
    return;
  }
  const QString path = TPrompter::Instance().OpenFileName(QString(), QString(), QString());
  if (path.isEmpty()) return;
  QString description;
  if (!TPrompter::Instance().InputQuery(TPrompter::Caption(), ClientFiles::kDescriptionPrompt, description)) return;
  // Attach fills this in; it is used at the end to select the new file.
  qint64 id = 0;
  // Any result but Done leaves this false, and so does a logged exception; both lead to the
  // general warning below.
  bool added = false;
  try {
    added = RelationFiles::Attach(db(), *OpenFileStore(db()), session, m_card->Tag, relation, path, description,
                                  &id) == ClientFiles::TResult::Done;
  } catch (const TFileStoreError& e) {
    // The file store refused the content: its row was taken back.
    TUtility::Warning(e.Text());
    // The store's message has been shown, so the general warning is skipped.
    return;
  } catch (const std::exception& e) {
    Log::Write(QStringLiteral("Файл отношения не загружен"), e.what());
    added = false;
  }
  if (!added) {
    TUtility::Warning(ClientFiles::kLoadFailedText);
    return;
  }
  // Has to come before LocateKey, because the new row is not in the grid until the query is
  // reopened. For a relation's first file it also makes the level visible.
  ShowRelationFiles();
  relFilesGrid->LocateKey(QVariant(id));
}

void TClientRelationsTab::relFileOpenClick() {
  if (!hasFileRows()) return;
  const qint64 id = RelFilesQuery->Value(QStringLiteral("f_Id")).toLongLong();
  // f_fileName is passed on as the extension of the file to open.
  const QString extension = TUtility::VarToText(RelFilesQuery->Value(QStringLiteral("f_fileName")));
  try {
    StoredFiles::Open(*OpenFileStore(db()), TFileKind::Relation, id, extension);
  } catch (const std::exception& e) {
    // Silent for the user, as this command always was (a file deleted
    // meanwhile too); the reason goes to the log.
    Log::Write(QStringLiteral("Файл отношения не открыт"), e.what());
  }
}

// Guests leave silently, then the list, the rights and the user's answer are checked in that
// order. The id is taken from the row hasFileRows moved to.
void TClientRelationsTab::relFileDeleteClick() {
  const TSession& session = m_session;
  if (session.IsGuest()) return;
  if (!hasFileRows()) {
    TUtility::Info(QStringLiteral("В списке нет записей."));
    return;
  }
  if (!CR::MayChange(db(), session, m_card->Tag)) {
    TUtility::Warning(kNoRightsText);
    return;
  }
  if (!TUtility::AskYesNo(QStringLiteral("Удалить выбранную запись?"))) return;
  const qint64 id = RelFilesQuery->Value(QStringLiteral("f_Id")).toLongLong();
  try {
    RelationFiles::Delete(db(), *OpenFileStore(db()), session, m_card->Tag, id);
  } catch (const TAppError& e) {
    TPrompter::Instance().Error(e.Text());
  }
  // Also runs after a reported failure, so the list matches the database; when the last file is
  // gone the level hides.
  ShowRelationFiles();
}

// ShowRelationRow comes first because it moves the data set to the clicked row, and f_Sale is read
// from there. A relation with f_Sale 0 leaves the sale button disabled.
void TClientRelationsTab::rowClicked() {
  ShowRelationRow();
  BtnEdit->setEnabled(relQuery->Active() && !relQuery->IsEmpty() &&
                      relQuery->Value(QStringLiteral("f_Sale")).toLongLong() > 0);
  ShowRelationTools(QStringLiteral("rel"));
}

// Collects what the editors hold now, saved or not. An empty date row gives an invalid QDate, the
// counterpart of the blank that ShowRelationRow sets.
CR::TRelation TClientRelationsTab::Rows() const {
  CR::TRelation r;
  r.Number = relNumberRelationRow->Text();
  r.Type = relTypeRow->Text();
  r.Method = relMethodRow->Text();
  r.Date = relDateRow->Value().toDate();
  r.ContactName = relContactNameRow->Text();
  r.Note = relNoteRow->Text();
  r.Plan = relPlanCheck->isChecked();
  r.WorkPhone = relWorkPhone->Text();
  r.MobilePhone = relMobilePhone->Text();
  r.EMail = relEmail->Text();
  return r;
}

// Saves the editor rows into the current relation when target is 1, or as a new one when it is 0;
// drawLink is passed on to Save. False means the save was refused and the user told. Other
// failures come out as exceptions, which relAddButtonClick handles for its buttons.
bool TClientRelationsTab::AddRelation(int target, bool drawLink) {
  // Takes over a value still being typed in an open editor; without it Rows() would miss that
  // text.
  relVerticalGrid->CommitEdit();
  m_card->setFocus();
  m_card->RelationChanged = false;
  // Starts at 0 for a new relation. LocateKey below looks for the same variable, so it relies on
  // the id Save leaves in it.
  qint64 id = target == 1 ? currentId() : 0;
  if (CR::Save(db(), m_session, m_card->Tag, id, Rows(), target == 1, drawLink) !=
      CR::TSaveResult::Saved) {
    TUtility::Warning(kNoRightsText);
    return false;
  }
  // Reopening the list and selecting the row would otherwise run the row handler in between; the
  // relation is shown once afterwards.
  m_loading = true;
  // Uses the SQL and parameters that LoadRelations set.
  relQuery->Open();
  arrangeColumns();
  relGrid->LocateKey(QVariant(id));
  m_loading = false;
  ShowRelationRow();
  m_card->ShowReminderCount();
  // The relation is already stored here, so a failing refresh of the client list must not make the
  // save look failed.
  try {
    if (m_card->Host().ReloadClientListCurrentMode) m_card->Host().ReloadClientListCurrentMode();
  } catch (...) {
    // The list shows the relation's date the next time it is read.
  }
  return true;
}

// Tag 2 saves the current relation. With tag 1 the user is first asked about the edits: above zero
// saves them and then adds a relation, below zero puts them into a new relation and leaves the
// current one alone, and zero does nothing.
void TClientRelationsTab::relAddButtonClick(int tag) {
  try {
    if (tag == 2) {
      AddRelation(1, false);
      return;
    }
    const int answer = TUtility::AskYesNoCancel(QStringLiteral("Сохранить изменения?"));
    if (answer > 0) {
      // The second call depends on the first having succeeded. By then the rows have been refilled
      // from the saved relation, so the new one starts with those values.
      if (AddRelation(1, false)) AddRelation(0, true);
    } else if (answer < 0) {
      AddRelation(0, true);
    }
  } catch (const TAppError& e) {
    TPrompter::Instance().Error(e.Text());
  }
}

void TClientRelationsTab::relDeleteButtonClick() {
  const TSession& session = m_session;
  if (session.IsGuest()) return;
  if (!relQuery->Active() || relQuery->IsEmpty()) {
    TUtility::Info(QStringLiteral("В списке нет записей."));
    return;
  }
  if (!CR::MayChange(db(), session, m_card->Tag)) {
    TUtility::Warning(kNoRightsText);
    return;
  }
  if (!TUtility::AskYesNo(QStringLiteral("Удалить выбранную запись?"))) return;
  try {
    // After the delete, LoadRelations makes the last remaining relation current. If the delete
    // throws a TAppError, the list and rows stay as they were.
    CR::Delete(db(), session, m_card->Tag, currentId());
    LoadRelations();
  } catch (const TAppError& e) {
    TPrompter::Instance().Error(e.Text());
  }
}

void TClientRelationsTab::btnLoadRel_Click() {
  m_card->setFocus();
  // ShowRelationRow does nothing to the rows when the list is empty, so this step is what resets
  // them then. The plan check box is not one of these rows and is restored by ShowRelationRow.
  for (TPropertyRow* r : relVerticalGrid->Rows()) r->Revert();
  ShowRelationRow();
}

bool TClientRelationsTab::eventFilter(QObject* watched, QEvent* event) {
  // The view moves its current row on the key press, so on release ShowRelationRow already finds
  // the new row. The Delete key works while the toolbar is enabled and the user is not a guest.
  if (watched == relGrid->View() && event->type() == QEvent::KeyRelease) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Delete && RzToolbar1->isEnabled() && !m_session.IsGuest()) relDeleteButtonClick();
    if (key == Qt::Key_Up || key == Qt::Key_Down) ShowRelationRow();
  }
  return QWidget::eventFilter(watched, event);
}
