/*
 * Builds the reminders page of a client card and runs its cycle of load, select, edit, save and
 * delete. LoadReminders fills the data set behind the list, ShowReminderRow copies the current
 * record into the property grid, and AddRequerdos saves those values or adds a reminder, then
 * reopens the list. A user's edit raises RemindChanged on the card; showing a record clears it.
 * m_loading is true while code itself fills the list or the editor, so that change signals are not
 * taken for user input. rememberQueryAfterScroll sets the buttons by the rights on the current
 * record, so it has to run after the data set has moved.
 */
#include "TClientRemindersTab.h"

#include <QKeyEvent>
#include <QTableView>
#include "TToolBar.h"
#include <QToolButton>
#include <QVBoxLayout>

#include "CardToolButton.h"
#include "ClientCardTabs.h"
#include "ClientRegistry.h"
#include "Errors.h"
#include "GridColumns.h"
#include "TConnection.h"
#include "TDataSet.h"
#include "TGeneralAccessForm.h"
#include "TGrid.h"
#include "ClientCardHost.h"
#include "ReminderAccessList.h"
#include "TPrompter.h"
#include "TPropertyGrid.h"
#include "TSession.h"
#include "TUtility.h"
#include "TclientEditorForm.h"

namespace {

// Field names with their captions. The constructor takes the captions from here, and
// arrangeColumns passes the same table on after the list is opened.
const TGridColumns kRemindersColumns = {
    {"f_Date", "Дата / Время"},
    {"f_Status", "Статус"},
    {"f_Note", "Напоминание"},
    {"f_login", "Пользователь"},
};

}  // namespace

TClientRemindersTab::TClientRemindersTab(TclientEditorForm* card, TSession& session)
    : QWidget(card->Page(ClientCardTabs::kReminders)), m_card(card), m_session(session) {
  // Of looks the tab up by this object name, so the two strings must stay equal.
  setObjectName(QStringLiteral("reminderTab"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  RzToolbar3 = new TToolBar(this);
  RzToolbar3->setObjectName(QStringLiteral("RzToolbar3"));
  btnNewRemind = AddToolButton(RzToolbar3, "btnNewRemind", QStringLiteral("Добавить "));
  // The click handlers below pass 1 and 2 themselves and do not read this property.
  btnNewRemind->setProperty("Tag", 1);
  btnSaveRemind = AddToolButton(RzToolbar3, "btnSaveRemind", QStringLiteral("Сохранить изменения"));
  btnSaveRemind->setProperty("Tag", 2);
  btnLoadRemind = AddToolButton(RzToolbar3, "btnLoadRemind", QStringLiteral("Отменить "));
  btnDeleteRemind = AddToolButton(RzToolbar3, "btnDeleteRemind", QStringLiteral("Удалить "));
  layout->addWidget(RzToolbar3);

  cxVerticalGrid1 = new TPropertyGrid(this);
  cxVerticalGrid1->setObjectName(QStringLiteral("cxVerticalGrid1"));
  cxVerticalGrid1->SetHeaderWidth(180);
  TPropertyGrid* g = cxVerticalGrid1;
  using K = TEditorKind;
  rememberCategory = g->AddCategory(QStringLiteral("rememberCategory"), QStringLiteral("Напоминание"));
  rememberDateRow = g->AddRow(QStringLiteral("rememberDateRow"), QStringLiteral("Дата"), K::Date, rememberCategory);
  rememberTimeRow = g->AddRow(QStringLiteral("rememberTimeRow"), QStringLiteral("Время"), K::Time, rememberCategory);
  rememberStatusRow =
      g->AddRow(QStringLiteral("rememberStatusRow"), QStringLiteral("Статус"), K::FixedCombo, rememberCategory);
  rememberStatusRow->SetItems({Reminders::kOpen, Reminders::kClosed});
  rememberNoteRow = g->AddRow(QStringLiteral("rememberNoteRow"), QStringLiteral("Содержание"), K::Memo, rememberCategory);
  // Nothing is typed here: the text comes from the access form behind the button, and it is
  // emptied whenever a reminder is shown.
  DostupVizibleRow = g->AddRow(QStringLiteral("DostupVizibleRow"), QStringLiteral("Доступно пользователям: "), K::Line);
  DostupVizibleRow->SetReadOnly(true);
  QToolButton* access = DostupVizibleRow->AddButton(QStringLiteral("..."));
  access->setObjectName(QStringLiteral("DostupVizibleRowButton"));
  connect(access, &QToolButton::clicked, this, &TClientRemindersTab::DostupVizibleRowButtonClick);
  layout->addWidget(cxVerticalGrid1);

  rememberQuery = new TDataSet(&db(), this);
  rememberQuery->setObjectName(QStringLiteral("rememberQuery"));
  cxGrid1 = new TGrid(this);
  cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
  cxGrid1->View()->setObjectName(QStringLiteral("cxGridDBTableView4"));
  cxGrid1->SetDataSet(rememberQuery);
  cxGrid1->SetKeyField(QStringLiteral("f_id"));
  cxGrid1->SetFilterRowVisible(true);
  SetGridCaptions(cxGrid1, kRemindersColumns);
  AddEmptyListLabel(cxGrid1);
  cxGrid1->LoadColumnWidths(layoutFile());
  layout->addWidget(cxGrid1, 1);
  card->Page(ClientCardTabs::kReminders)->layout()->addWidget(this);

  connect(btnNewRemind, &QToolButton::clicked, this, [this] { remindSaveBtnClick(1); });
  connect(btnSaveRemind, &QToolButton::clicked, this, [this] { remindSaveBtnClick(2); });
  connect(btnLoadRemind, &QToolButton::clicked, this, &TClientRemindersTab::btnLoadRemind_Click);
  connect(btnDeleteRemind, &QToolButton::clicked, this, &TClientRemindersTab::btnDeleteRemindClick);
  // A click also counts on the row that is already current, where it puts the stored values back
  // into the editor.
  connect(cxGrid1->View(), &QAbstractItemView::clicked, this, [this] { ShowReminderRow(); });
  // The order matters: ShowReminderRow moves the data set to the new row, and only then can
  // rememberQueryAfterScroll read that record's owner. Code that moves rows under m_loading calls
  // both itself afterwards.
  connect(cxGrid1, &TGrid::CurrentRowChanged, this, [this] {
    if (m_loading) return;
    ShowReminderRow();
    rememberQueryAfterScroll();
  });
  // The access row is left out because AddRequerdos does not save its text.
  connect(g, &TPropertyGrid::changed, this, [this](TPropertyRow* r) {
    if (!m_loading && r != DostupVizibleRow) m_card->RemindChanged = true;
  });
  cxGrid1->View()->installEventFilter(this);

  card->Hooks.LoadReminders = [this] { LoadReminders(); };
  card->Hooks.SaveReminder = [this] { AddRequerdos(1); };
  card->InstallHoverHints();
}

// Widths are written only if the list was loaded at least once; a tab that was never opened leaves
// the file alone.
TClientRemindersTab::~TClientRemindersTab() {
  if (!m_shown) return;
  try {
    cxGrid1->SaveColumnWidths(layoutFile());
  } catch (const TFileError&) {
    // A folder we may not write to keeps the widths it had.
  }
}

TClientRemindersTab* TClientRemindersTab::Of(const TclientEditorForm* card) {
  return card ? card->findChild<TClientRemindersTab*>(QStringLiteral("reminderTab")) : nullptr;
}

TConnection& TClientRemindersTab::db() const { return m_card->Db(); }

QString TClientRemindersTab::layoutFile() const { return TGrid::LayoutFile(m_card->ProgramDir, QStringLiteral("cxGrid1")); }

void TClientRemindersTab::arrangeColumns() { ShowOnlyColumns(cxGrid1, kRemindersColumns); }

// Returns 0 when there is no current reminder. The id comes from the data set's own position, not
// from the grid, so it is right only after ShowReminderRow has moved the data set.
qint64 TClientRemindersTab::currentId() const {
  if (!rememberQuery->Active() || rememberQuery->IsEmpty()) return 0;
  return rememberQuery->Value(QStringLiteral("f_id")).toLongLong();
}

void TClientRemindersTab::LoadReminders() {
  // The host may leave this callback unset.
  if (m_card->Host().ShowQuickHelp)
    m_card->Host().ShowQuickHelp(Reminders::kRemindersTopic);
  m_shown = true;
  m_loading = true;
  const TSession& session = m_session;
  rememberQuery->SQL = Reminders::CardListSql(session);
  rememberQuery->Params = {m_card->Tag, session.UserId};
  rememberQuery->Open();
  arrangeColumns();
  // Emptied before the first row is shown, so that a client without reminders does not keep the
  // values of the previous load.
  for (TPropertyRow* r : {rememberDateRow, rememberTimeRow, rememberStatusRow, rememberNoteRow, DostupVizibleRow})
    r->SetValue(QVariant());
  const bool rows = cxGrid1->RowCount() > 0;
  if (rows) cxGrid1->SetCurrentRow(cxGrid1->Model()->SourceRow(0));
  m_loading = false;
  if (rows) ShowReminderRow();
  // Needed for an empty list too: it is what turns the buttons off when there is no record.
  rememberQueryAfterScroll();
  m_card->RemindChanged = false;
  m_card->ShowReminderCount();
}

// With an empty list and an ordinary user, rows is false and owner is -1, so save, cancel and
// delete are disabled and the access row is hidden, while adding stays open to anyone but a guest.
// An administrator keeps the buttons even then, which is why the handlers test for an empty list
// themselves.
void TClientRemindersTab::rememberQueryAfterScroll() {
  const TSession& session = m_session;
  const bool rows = rememberQuery->Active() && !rememberQuery->IsEmpty();
  const qint64 owner = rows ? rememberQuery->Value(QStringLiteral("f_user")).toLongLong() : -1;
  m_canEditReminder = session.IsAdmin() || (rows && Reminders::CanEditReminder(session, owner));
  const bool may = m_canEditReminder;
  for (QToolButton* b : {btnSaveRemind, btnLoadRemind, btnDeleteRemind}) b->setEnabled(may);
  DostupVizibleRow->SetRowVisible(may);
  btnNewRemind->setEnabled(!session.IsGuest());
}

void TClientRemindersTab::ShowReminderRow() {
  if (!rememberQuery->Active() || rememberQuery->IsEmpty()) return;
  const int row = cxGrid1->CurrentRow();
  // The data set follows the grid only in the Browse state; with no current grid row it stays
  // where it is.
  if (row >= 0 && rememberQuery->State() == TDataSetState::Browse) rememberQuery->MoveTo(row);
  const QVariant d = rememberQuery->Value(QStringLiteral("f_Date"));
  const QDateTime when = d.isValid() ? d.toDateTime() : QDateTime();
  // The flag is cleared unconditionally at the end, so a caller must not rely on m_loading staying
  // true across this call.
  m_loading = true;
  // One stored moment fills two rows: its day goes here and its time, say 14:30, into the next. An
  // invalid moment empties both.
  rememberDateRow->SetValue(when.isValid() ? QVariant(when.date()) : QVariant());
  rememberTimeRow->SetValue(when.isValid() ? QVariant(when.time()) : QVariant());
  rememberNoteRow->SetValue(TUtility::VarToText(rememberQuery->Value(QStringLiteral("f_Note"))));
  rememberStatusRow->SetValue(TUtility::VarToText(rememberQuery->Value(QStringLiteral("f_Status"))));
  DostupVizibleRow->SetValue(QVariant());
  m_loading = false;
  m_card->RemindChanged = false;
}

// Returns true only after the save has succeeded and the list has been reopened. A refusal or a
// TAppError shows a message and returns false, which stops remindSaveBtnClick from adding a new
// reminder.
bool TClientRemindersTab::AddRequerdos(int mode) {
  // A value still being typed must reach its row before the rows are read below.
  cxVerticalGrid1->CommitEdit();
  m_card->setFocus();
  m_card->RemindChanged = false;
  Reminders::TCardRows rows;
  rows.Date = rememberDateRow->Value().toDate();
  rows.Time = rememberTimeRow->Value().toTime();
  rows.Status = rememberStatusRow->Text();
  rows.Note = rememberNoteRow->Text();
  // The time editor shows an empty time as 00:00.
  if (mode == 1 && (!rows.Time.isValid() || rows.Time == QTime(0, 0))) {
    // Put into the row as well as into the saved values, so that the editor and the record agree.
    rememberTimeRow->SetValue(Reminders::kNoTime);
    rows.Time = Reminders::kNoTime;
  }
  // The id is 0 for a new reminder, and also in mode 1 when the list is empty. LocateKey uses the
  // same variable after the save.
  qint64 id = mode == 1 ? currentId() : 0;
  try {
    if (Reminders::SaveOnCard(db(), m_session, m_card->Tag, id, rows, mode == 0) !=
        Reminders::TSaveResult::Saved) {
      TUtility::Warning(kNoRightsText);
      return false;
    }
  } catch (const TAppError&) {
    TUtility::Warning(Reminders::kSaveFailedText);
    return false;
  }
  // Reopens with the SQL and parameters left by LoadReminders. The flag keeps the row changes of
  // the reopening from filling the editor before the saved record is found.
  m_loading = true;
  rememberQuery->Open();
  arrangeColumns();
  cxGrid1->LocateKey(QVariant(id));
  m_loading = false;
  ShowReminderRow();
  rememberQueryAfterScroll();
  m_card->ShowReminderCount();
  return true;
}

void TClientRemindersTab::remindSaveBtnClick(int tag) {
  if (tag == 2) {
    AddRequerdos(1);
    return;
  }
  // A positive answer saves the current reminder and adds a new one only if that worked; a
  // negative one adds without saving; zero cancels both.
  const int answer = TUtility::AskYesNoCancel(QStringLiteral("Сохранить изменения?"));
  if (answer > 0) {
    if (AddRequerdos(1)) AddRequerdos(0);
  } else if (answer < 0) {
    AddRequerdos(0);
  }
}

void TClientRemindersTab::btnDeleteRemindClick() {
  if (!rememberQuery->Active() || rememberQuery->IsEmpty()) {
    TUtility::Info(QStringLiteral("В списке нет записей."));
    return;
  }
  const TSession& session = m_session;
  // Both rights are needed, the one on the client and the one on the reminder. The owner is read
  // from the database here instead of trusting m_canEditReminder.
  if (!Reminders::MayChangeOnCard(db(), session, m_card->Tag) ||
      !Reminders::CanEditReminder(session, Reminders::Owner(db(), currentId()))) {
    TUtility::Warning(kNoRightsText);
    return;
  }
  if (!TUtility::AskYesNo(QStringLiteral("Удалить выбранную запись?"))) return;
  try {
    Reminders::DeleteOnCard(db(), session, m_card->Tag, currentId());
    LoadReminders();
  } catch (const TAppError& e) {
    TPrompter::Instance().Error(e.Text());
  }
}

void TClientRemindersTab::btnLoadRemind_Click() {
  m_card->setFocus();
  // Drops the edits, then refills the rows from the open data set; no query is run.
  for (TPropertyRow* r : cxVerticalGrid1->Rows()) r->Revert();
  ShowReminderRow();
}

void TClientRemindersTab::DostupVizibleRowButtonClick() {
  const qint64 id = currentId();
  // Without a current reminder there is nothing to share, and the right is the one worked out at
  // the last row change.
  if (id == 0 || !m_canEditReminder) return;
  TGeneralAccessForm form(&db(), m_session, this);
  form.Mode = 2;
  form.ReminderId = int(id);
  form.ClientId = m_card->Tag;
  form.exec();
  DostupVizibleRow->SetValue(form.CheckedLogins().join(QStringLiteral(", ")));
}

bool TClientRemindersTab::eventFilter(QObject* watched, QEvent* event) {
  // On release the view has already handled the press, so the arrow keys show the row just
  // reached. Delete obeys the button's state, and the event still goes on to the base class.
  if (watched == cxGrid1->View() && event->type() == QEvent::KeyRelease) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Delete && RzToolbar3->isEnabled() && btnDeleteRemind->isEnabled()) btnDeleteRemindClick();
    if (key == Qt::Key_Up || key == Qt::Key_Down) ShowReminderRow();
  }
  return QWidget::eventFilter(watched, event);
}
