/*
 * Shows a modal grid of the user's reminders and lets them be added, edited, deleted and closed.
 * ShowAtLogin checks that something is open, OpenList puts the query text and parameters into
 * CalQuery, and the grid displays that data set. A command takes the reminder from the grid's
 * current row, changes the database through Reminders and ends in reopen(), which runs the same
 * query again and puts the selection back. CloseOnPaint is how an empty list asks the window to go
 * away.
 */
#include "TfmRemembers.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include "TToolBar.h"
#include <QToolButton>
#include <QVBoxLayout>

#include "CardToolButton.h"
#include "ClientCardHost.h"
#include "Errors.h"
#include "GridColumns.h"
#include "Reminders.h"
#include "Seams.h"
#include "TConnection.h"
#include "TDataSet.h"
#include "TGrid.h"
#include "ReminderAccessList.h"
#include "TPrompter.h"
#include "TSession.h"
#include "TUtility.h"
#include "Tdata.h"
#include "TfmRemind.h"

namespace {

// Used for the captions at construction and, after the query is opened, to choose the columns on
// display. Fields left out here, such as f_id and f_Client, can still be read from CalQuery by
// name.
const TGridColumns kRemembersColumns = {
    {"f_Date", "Дата"},
    {"f_ClientName", "Клиент"},
    {"f_Status", "Статус"},
    {"f_Note", "Содержание"},
};

}  // namespace

TfmRemembers::TfmRemembers(TConnection* connection, TSession& session, QWidget* parent) : QDialog(parent), m_connection(connection), m_session(session) {
  setObjectName(QStringLiteral("fmRemembers"));
  setWindowTitle(QStringLiteral("Орванта.Напоминания"));
  auto* layout = new QVBoxLayout(this);
  toolBar = new TToolBar(this);
  toolBar->setObjectName(QStringLiteral("RzToolbar1"));
  btnCalNew = AddToolButton(toolBar, "btnCalNew", QStringLiteral("Дoбавить"));
  btnCalEdit = AddToolButton(toolBar, "btnCalEdit", QStringLiteral("Редактировать "));
  btnCalDelete = AddToolButton(toolBar, "btnCalDelete", QStringLiteral("Удалить "));
  btnCalClose = AddToolButton(toolBar, "btnCalClose", QStringLiteral("Закрыть"));
  btnCalOpen = AddToolButton(toolBar, "btnCalOpen", QStringLiteral("Открыть"));
  btnCalOpen->setVisible(false);
  toolBar->addSeparator();
  allBtn = AddToolButton(toolBar, "allBtn", QStringLiteral("Все напоминания"));
  todayBtn = AddToolButton(toolBar, "todayBtn", QStringLiteral("На сегодня"));
  RzToolButton4 = AddToolButton(toolBar, "RzToolButton4", QStringLiteral("?"));
  RzToolButton4->setProperty("Hint", QStringLiteral("Remember"));
  layout->addWidget(toolBar);
  CalQuery = new TDataSet(&db(), this);
  CalQuery->setObjectName(QStringLiteral("CalQuery"));
  grid = new TGrid(this);
  grid->setObjectName(QStringLiteral("cxGrid1"));
  grid->SetDataSet(CalQuery);
  grid->SetKeyField(QStringLiteral("f_id"));
  grid->SetFilterRowVisible(true);
  SetGridCaptions(grid, kRemembersColumns);
  grid->SetSummary(QStringLiteral("f_Date"), TGrid::TSummaryKind::Rows);
  AddEmptyListLabel(grid);
  layout->addWidget(grid, 1);
  auto* bottom = new QHBoxLayout;
  btnOk = new QPushButton(QStringLiteral("Перейти в Орванта"), this);
  btnOk->setObjectName(QStringLiteral("btnOk"));
  // Qt makes push buttons in a dialog auto-default, so without this Enter in the grid could press
  // the button and close the window.
  btnOk->setAutoDefault(false);
  bottom->addStretch(1);
  bottom->addWidget(btnOk);
  layout->addLayout(bottom);
  resize(760, 420);

  connect(btnCalNew, &QToolButton::clicked, this, &TfmRemembers::btnCalNewClick);
  connect(btnCalEdit, &QToolButton::clicked, this, &TfmRemembers::btnCalEdit_Click);
  connect(btnCalDelete, &QToolButton::clicked, this, &TfmRemembers::btnCalDelete_Click);
  connect(btnCalClose, &QToolButton::clicked, this, &TfmRemembers::btnCalCloseClick);
  connect(btnCalOpen, &QToolButton::clicked, this, &TfmRemembers::btnCalOpenClick);
  connect(allBtn, &QToolButton::clicked, this, &TfmRemembers::allBtnClick);
  connect(todayBtn, &QToolButton::clicked, this, &TfmRemembers::todayBtnClick);
  connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
  connect(RzToolButton4, &QToolButton::clicked, this, [this] {
    if (Host().ShowButtonHelp) Host().ShowButtonHelp(QStringLiteral("Remember"));
  });
  connect(grid, &TGrid::RowActivated, this, [this] {
    if (!m_session.IsGuest()) btnCalEdit_Click();
  });
  // Key events go to the inner table view that has the focus, so the filter sits there and not on
  // the grid.
  grid->View()->installEventFilter(this);
}

TConnection& TfmRemembers::db() const { return *m_connection; }

// Returns 0 before the query is opened and for an empty list; the callers take 0 as nothing to act
// on. The move is skipped without a current row or outside the Browse state, and the id then comes
// from the row where the data set stands.
qint64 TfmRemembers::CurrentReminder(const TGrid* grid, TDataSet* reminders) {
  if (!reminders->Active() || reminders->IsEmpty()) return 0;
  const int row = grid->CurrentRow();
  if (row >= 0 && reminders->State() == TDataSetState::Browse) reminders->MoveTo(row);
  return reminders->Value(QStringLiteral("f_id")).toLongLong();
}

qint64 TfmRemembers::currentId() const { return CurrentReminder(grid, CalQuery); }

bool TfmRemembers::ShowAtLogin() {
  // An earlier empty list leaves the flag at 1, and the first paint would then close the window.
  CloseOnPaint = 0;
  if (!Reminders::HasOpen(db(), m_session)) return false;
  if (!OpenList(false)) return false;
  exec();
  return true;
}

bool TfmRemembers::OpenList(bool today) {
  m_today = today;
  CalQuery->SQL = Reminders::OpenListSql(m_session, today);
  CalQuery->Params = Reminders::OpenListParams(m_session, today);
  CalQuery->Open();
  ShowOnlyColumns(grid, kRemembersColumns);
  if (CalQuery->IsEmpty()) {
    CloseOnPaint = 1;
    // The window goes as soon as it is drawn again.
    update();
    // The zero timer closes the window after the current click handler has returned. Before the
    // window is on screen there is nothing to close: ShowAtLogin just skips exec().
    if (isVisible()) QTimer::singleShot(0, this, [this] { close(); });
    return false;
  }
  return true;
}

void TfmRemembers::paintEvent(QPaintEvent* event) {
  QDialog::paintEvent(event);
  if (CloseOnPaint) QTimer::singleShot(0, this, [this] { close(); });
}

void TfmRemembers::allBtnClick() { OpenList(false); }
void TfmRemembers::todayBtnClick() { OpenList(true); }

// CalQuery keeps its SQL and parameters, so the list stays on all reminders or today's, as last
// chosen. The id and the row are read first because opening the query can move the position.
// CloseOnPaint is not touched, so a list that runs empty here stays on screen.
void TfmRemembers::reopen() {
  const qint64 id = currentId();
  const int row = grid->CurrentRow();
  CalQuery->Open();
  ShowOnlyColumns(grid, kRemembersColumns);
  // The id is no longer found after a delete. The old row number then serves, held within the
  // list: after deleting row 4 of rows 0 to 4, min(4, 3) selects row 3, and a row of -1 becomes 0.
  if (!grid->LocateKey(QVariant(id)) && grid->RowCount() > 0)
    grid->SetCurrentRow(grid->Model()->SourceRow(qMin(qMax(row, 0), grid->RowCount() - 1)));
}

void TfmRemembers::btnCalNewClick() {
  TfmRemind editor(&db(), m_session, this);
  editor.EditMode = false;
  // A reminder not yet stored has no id, hence the zeros; an edit passes 1 and its id.
  ReminderAccessList::Fill(editor.RzCheckList1, 0, 0, db(), m_session);
  editor.DefaultDate = Seams::Today();
  if (editor.exec() != QDialog::Accepted) return;
  try {
    const Reminders::TReminder r = editor.Reminder();
    // Insert comes first because it yields the id under which the users are saved.
    const qint64 id = Reminders::Insert(db(), m_session, r);
    ReminderAccessList::Save(editor.RzCheckList1, id, r.Client, db());
    reopen();
  } catch (const TAppError&) {
    TUtility::Warning(Reminders::kSaveFailedText);
  }
}

void TfmRemembers::btnCalEdit_Click() {
  if (m_session.IsGuest()) return;
  const qint64 id = currentId();
  if (id == 0) return;
  TfmRemind editor(&db(), m_session, this);
  // Must be set before exec(): otherwise FormShow would clear the fields filled below.
  editor.EditMode = true;
  // currentId() above has moved CalQuery to the grid's row, so this reads the reminder the user
  // selected.
  editor.FillFromRow(*CalQuery);
  ReminderAccessList::Fill(editor.RzCheckList1, 1, id, db(), m_session);
  if (editor.exec() != QDialog::Accepted) return;
  try {
    const Reminders::TReminder now = editor.Reminder();
    Reminders::Update(db(), id, now);
    ReminderAccessList::Save(editor.RzCheckList1, id, now.Client, db());
    reopen();
  } catch (const TAppError&) {
    TUtility::Warning(Reminders::kSaveFailedText);
  }
}

// Reached from the button and from the Delete key, so the guest check is made here for both.
void TfmRemembers::btnCalDelete_Click() {
  if (m_session.IsGuest()) return;
  const qint64 id = currentId();
  if (id == 0) return;
  if (!TUtility::AskYesNo(QStringLiteral("Удалить выбранную запись?"))) return;
  try {
    Reminders::Delete(db(), id);
    reopen();
  } catch (const TAppError& e) {
    TPrompter::Instance().Error(e.Text());
  }
}

void TfmRemembers::setStatus(const QString& status) {
  const qint64 id = currentId();
  if (id == 0) return;
  try {
    Reminders::SetStatus(db(), id, status);
    reopen();
  } catch (const TAppError& e) {
    TPrompter::Instance().Error(e.Text());
  }
}

void TfmRemembers::btnCalCloseClick() { setStatus(Reminders::kClosed); }
void TfmRemembers::btnCalOpenClick() { setStatus(Reminders::kOpen); }

bool TfmRemembers::eventFilter(QObject* watched, QEvent* event) {
  if (watched == grid->View() && event->type() == QEvent::KeyRelease &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete)
    btnCalDelete_Click();
  return QDialog::eventFilter(watched, event);
}
