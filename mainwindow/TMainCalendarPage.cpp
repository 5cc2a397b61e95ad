// The page "Календарь" of the main window: the year calendar, the reminders
// of a period and the commands on them.
#include <QBoxLayout>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QKeyEvent>
#include <QLabel>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QToolButton>

#include "Errors.h"
#include "Log.h"
#include "GridColumns.h"
#include "ProgramFolder.h"
#include "ReminderCalendar.h"
#include "Reminders.h"
#include "Seams.h"
#include "TClientFolderTree.h"
#include "TConnection.h"
#include "TDataSet.h"
#include "TDateEdit.h"
#include "TGrid.h"
#include "TMainCalendarPage.h"
#include "ReminderAccessList.h"
#include "TMainForm.h"
#include "TfmRemembers.h"
#include "TPrompter.h"
#include "TRememberMini.h"
#include "TSession.h"
#include "TUtility.h"
#include "TYearCalendar.h"
#include "Tdata.h"
#include "TclientEditorForm.h"
#include "TclientListForm.h"
#include "TfmRemind.h"
#include "TfrmReqnBank.h"
#include "UsersAdmin.h"
#include "HelpKey.h"

namespace {

// Pairs each field with its caption. The constructor uses the table for the captions and the first
// LoadCalendar for the choice of columns. The code also reads f_user and f_Client from the
// dataset, though they are not listed here.
const TGridColumns kCalendarColumns = {
    {"f_Date", "Дата"},
    {"f_Status", "Статус"},
    {"f_ClientName", "Клиент"},
    {"f_Note", "Содержание"},
    {"f_login", "Пользователь"},
};

const QString kReminderCount = QStringLiteral("Количество напоминаний: ");

}  // namespace

// ---------------------------------------------------------------- the page

TMainCalendarPage::TMainCalendarPage(TMainForm& main, TSession& session, QWidget* sheet)
    : QObject(sheet), m_main(main), m_session(session), dateTabSheet(sheet) {
  auto* outer = new QVBoxLayout(dateTabSheet);
  auto* toolBar = new QWidget(dateTabSheet);
  toolBar->setObjectName(QStringLiteral("RzToolbar5"));
  auto* tools = new QHBoxLayout(toolBar);
  tools->setContentsMargins(0, 0, 0, 0);
  // Captures by reference, which is fine because it is only called inside this constructor. The
  // order of the calls is the order of the buttons.
  const auto tool = [&](const char* name, const QString& caption, const QString& hint) {
    auto* b = new QToolButton(toolBar);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(caption);
    b->setToolTip(hint);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    tools->addWidget(b);
    return b;
  };
  btnCalDelete = tool("btnCalDelete", QStringLiteral("Удалить "), QStringLiteral("Удалить текущее выделенное напоминание"));
  btnCalNew = tool("btnCalNew", QStringLiteral("Добавить"), QStringLiteral("Добавить новое напоминание"));
  btnCalEdit = tool("btnCalEdit", QStringLiteral("Редактировать "),
                    QStringLiteral("Редактировать текущее выделенное напоминание"));
  btnCalClose = tool("btnCalClose", QStringLiteral("Закрыть "),
                     QStringLiteral("Закрыть текущее выделенное напоминание\n(больше не напоминать)"));
  btnCalOpen = tool("btnCalOpen", QStringLiteral("Открыть "),
                    QStringLiteral("Открыть текущее выделенное напоминание\n(напоминать при запуске)"));
  gotoClientBtn = tool("gotoClientBtn", QStringLiteral("Перейти к клиенту "), {});
  tools->addStretch(1);
  QToolButton* help = tool("RzToolButton40", QStringLiteral("?"), {});
  HelpKey::Set(help, QStringLiteral("MainCalendar"));
  outer->addWidget(toolBar);

  auto* period = new QHBoxLayout;
  period->addWidget(new QLabel(QStringLiteral("за период"), dateTabSheet));
  period->addWidget(new QLabel(QStringLiteral("с"), dateTabSheet));
  RemDateA = new TDateEdit(dateTabSheet);
  RemDateA->setObjectName(QStringLiteral("RemDateA"));
  period->addWidget(RemDateA);
  period->addWidget(new QLabel(QStringLiteral("по"), dateTabSheet));
  RemDateB = new TDateEdit(dateTabSheet);
  RemDateB->setObjectName(QStringLiteral("RemDateB"));
  period->addWidget(RemDateB);
  for (TDateEdit* e : {RemDateA, RemDateB}) e->setToolTip(QStringLiteral("поиск напоминаний за период"));
  period->addStretch(1);
  outer->addLayout(period);

  auto* body = new QHBoxLayout;
  Calend = new TYearCalendar(dateTabSheet);
  Calend->setObjectName(QStringLiteral("Calend"));
  Calend->SetLegend(QStringLiteral("Открытые напоминания"), QStringLiteral("Закрытые напоминания"));
  body->addWidget(Calend, 3);
  auto* right = new QVBoxLayout;
  auto* note = new QLabel(QStringLiteral("Для поиска по части текста в фильтре по столбцам, сначала введите знак процента %, "
                                         "далее без пробела укажите необходимый фрагмент для поиска."),
                          dateTabSheet);
  note->setWordWrap(true);
  note->setStyleSheet(QStringLiteral("color: green;"));
  right->addWidget(note);
  // Created without a connection. LoadCalendar supplies one, so the page can be built before
  // anybody has logged in.
  CalQuery = new TDataSet(nullptr, this);
  CalQuery->setObjectName(QStringLiteral("CalQuery"));
  cxGridDBTableView1 = new TGrid(dateTabSheet);
  cxGridDBTableView1->setObjectName(QStringLiteral("cxGridDBTableView1"));
  cxGridDBTableView1->SetDataSet(CalQuery);
  cxGridDBTableView1->SetKeyField(QStringLiteral("f_id"));
  cxGridDBTableView1->SetFilterRowVisible(true);
  SetGridCaptions(cxGridDBTableView1, kCalendarColumns);
  cxGridDBTableView1->Model()->SetDateFormat(QStringLiteral("f_Date"), QStringLiteral("dd.MM.yyyy HH:mm"));
  AddEmptyListLabel(cxGridDBTableView1);
  // Closed reminders in green, open ones in navy bold.
  cxGridDBTableView1->Model()->RowStyle = [this](int row, int role) -> QVariant {
    // The field is looked up for each cell because the dataset may be closed or reopened with
    // other fields. Without it the row keeps the default style.
    const int status = CalQuery->FieldIndex(QStringLiteral("f_Status"));
    if (row < 0 || status < 0) return {};
    // Any status other than kClosed counts as open.
    const bool closed = CalQuery->ValueAt(row, status).toString() == Reminders::kClosed;
    if (role == Qt::ForegroundRole) return closed ? QColor(Qt::darkGreen) : QColor(0x00, 0x00, 0x80);
    if (role == Qt::FontRole && !closed) {
      // Starts from the grid's own font, so that only the weight differs.
      QFont bold = cxGridDBTableView1->font();
      bold.setBold(true);
      return bold;
    }
    return {};
  };
  right->addWidget(cxGridDBTableView1, 1);
  body->addLayout(right, 4);
  outer->addLayout(body, 1);
  m_main.RegisterGridLayout(QStringLiteral("CalendarGrid"), cxGridDBTableView1);

  connect(btnCalNew, &QToolButton::clicked, this, &TMainCalendarPage::btnCalNew_Click);
  connect(btnCalEdit, &QToolButton::clicked, this, &TMainCalendarPage::btnCalEdit_Click);
  connect(btnCalDelete, &QToolButton::clicked, this, &TMainCalendarPage::btnCalDelete_Click);
  connect(btnCalClose, &QToolButton::clicked, this, &TMainCalendarPage::btnCalClose_Click);
  connect(btnCalOpen, &QToolButton::clicked, this, &TMainCalendarPage::btnCalOpen_Click);
  connect(gotoClientBtn, &QToolButton::clicked, this, &TMainCalendarPage::gotoClientBtn_Click);
  connect(help, &QToolButton::clicked, this, [this, help] { m_main.ShowButtonHelp(help); });
  connect(Calend, &TYearCalendar::DayClicked, this, &TMainCalendarPage::CalendDaySelect);
  // A change of either edit reads the list again. Code that sets the edits itself must block their
  // signals, as ShowPage and CalendDaySelect do, or each assignment causes its own reading.
  connect(RemDateA, &TDateEdit::valueChanged, this, [this] { LoadCalendar(); });
  connect(RemDateB, &TDateEdit::valueChanged, this, [this] { LoadCalendar(); });
  connect(cxGridDBTableView1, &TGrid::CurrentRowChanged, this, [this] { CalQueryAfterScroll(); });
  // Enter and a double click edit.
  connect(cxGridDBTableView1, &TGrid::RowActivated, this, [this] {
    CurrentReminderId();
    // Uses the right worked out by the last CalQueryAfterScroll. btnCalEdit_Click checks again,
    // against the owner stored in the database.
    if (m_canEditReminder) btnCalEdit_Click();
  });
  // A click on a row makes its client the one the clients page follows.
  connect(cxGridDBTableView1->View(), &QAbstractItemView::clicked, this, [this] {
    // Zero means there is no client to follow, and FollowClient on the clients page then does
    // nothing.
    m_main.GotoClientId = CurrentReminderId() != 0 ? CalQuery->Value(QStringLiteral("f_Client")).toInt() : 0;
  });
  // The Delete key deletes.
  cxGridDBTableView1->View()->installEventFilter(this);

}

// The edit, delete and status commands all start here and do nothing when the answer is 0.
qint64 TMainCalendarPage::CurrentReminderId() const {
  return TfmRemembers::CurrentReminder(cxGridDBTableView1, CalQuery);
}

// Reads the reminders between the two edits and brings the count and the buttons into line. Errors
// are not caught here: ShowPage and CalendDaySelect catch TAppError and each logs it in its own
// words.
void TMainCalendarPage::LoadCalendar() {
  TConnection* db = m_main.RegistryConnection();
  // Without a connection or a logged-in user the list stays as it is, and no message is shown.
  if (!db || !db->Connected() || !m_session.LoggedIn) return;
  CalQuery->SetConnection(db);
  // Has to be read before OpenList, since opening the dataset gives the grid its columns and the
  // first opening could no longer be told from a later one.
  const bool firstOpening = cxGridDBTableView1->ColumnCount() == 0;
  ReminderCalendar::OpenList(*CalQuery, m_session, RemDateA->value(), RemDateB->value());
  // Done once only, so later readings do not undo changes made to the columns since.
  if (firstOpening) ShowOnlyColumns(cxGridDBTableView1, kCalendarColumns);
  if (!CalQuery->IsEmpty()) cxGridDBTableView1->SetCurrentRow(CalQuery->CurrentRow());
  showCount();
  // Called directly because an empty list or an unchanged row may signal no row change, and the
  // buttons would keep their old state.
  CalQueryAfterScroll();
}

void TMainCalendarPage::ShowPage() {
  TConnection* db = m_main.RegistryConnection();
  if (!db || !db->Connected() || !m_session.LoggedIn) return;
  const QDate today = Seams::Today();
  // The calendar starts in January of the current year: on 14 May 2024 it starts at 1 January
  // 2024.
  Calend->SetStartMonth(QDate(today.year(), 1, 1));
  Calend->SetToday(today);
  // Marks are cleared before the reading, so if it fails the calendar shows none instead of
  // outdated ones.
  Calend->ClearMarks();
  try {
    LoadCalendar();
    // A list with dated rows is shown whole, with every day it has marked.
    if (!CalQuery->IsEmpty() && CalQuery->ValueAt(0, CalQuery->FieldIndex(QStringLiteral("f_Date"))).isValid() &&
        (!RemDateA->isNull() || !RemDateB->isNull())) {
      // The list has just been read with the period still in force. Both bounds are now dropped,
      // and the blockers keep each clearValue from starting a reading of its own; the one call
      // below reads the whole list.
      const QSignalBlocker a(RemDateA), b(RemDateB);
      RemDateA->clearValue();
      RemDateB->clearValue();
      LoadCalendar();
    }
  } catch (const TAppError& e) {
    Log::Write(QStringLiteral("Календарь: напоминания не прочитаны при показе страницы"), e.what());
    TPrompter::Instance().Error(e.Text());
    // Leaves before the marks are set, so after an error the calendar stays unmarked.
    return;
  }
  // Taken from the rows just read, which saves a second query. followChange cannot do this, since
  // its list may be narrowed to a period.
  const ReminderCalendar::TMarks marks = ReminderCalendar::MarksOf(*CalQuery);
  Calend->SetMarkedDays(marks.Open, marks.Other);
  showCount();
}

void TMainCalendarPage::CalendDaySelect(const QDate& day) {
  if (!day.isValid()) return;
  // Remembered beyond this call: btnCalNew_Click offers it as the date of a new reminder.
  CalendarDate = day;
  {
    // Both edits change before anything is read. With a period of 1 to 31 March and a click on 10
    // March, unblocked edits would first load 10 to 31 March and then 10 March alone. The blockers
    // end with this inner block, so later edits by the user load again.
    const QSignalBlocker a(RemDateA), b(RemDateB);
    RemDateA->setValue(day);
    RemDateB->setValue(day);
  }
  try {
    LoadCalendar();
  } catch (const TAppError& e) {
    // The statement goes to the log; the user reads what failed, in words.
    Log::Write(QStringLiteral("Календарь: список напоминаний за день"), e.what());
    TPrompter::Instance().Error(e.Text());
  }
}

void TMainCalendarPage::ReloadAfterPopup() {
  // A closed list is left closed; ShowPage opens it when the page is shown.
  if (!CalQuery->Active()) return;
  TUtility::Reopen(CalQuery);
  followChange();
}

// Works out what the user may do with the current row. It runs after each reading, after each
// change and on each move in the grid, so m_canEditReminder and the buttons belong to the same
// row.
void TMainCalendarPage::CalQueryAfterScroll() {
  const TSession& s = m_session;
  const bool rows = CalQuery->Active() && !CalQuery->IsEmpty();
  if (rows) {
    const int row = cxGridDBTableView1->CurrentRow();
    // The owner below is read from the dataset's current record, so the dataset must first stand
    // on the grid's row. It is moved only in Browse, so that a record being edited is not left.
    if (row >= 0 && CalQuery->State() == TDataSetState::Browse) CalQuery->MoveTo(row);
  }
  // With no rows there is no owner, and -1 takes its place; the rights below are then false
  // because rows is false.
  const qint64 owner = rows ? CalQuery->Value(QStringLiteral("f_user")).toLongLong() : -1;
  // Leaves the guest rule out, unlike mayChange. The Delete key and the double click test only
  // this flag, so the commands they call have to make their own check.
  m_canEditReminder = rows && Reminders::CanEditReminder(s, owner);
  // A guest changes nothing, whoever owns the reminder.
  const bool mayChange = m_canEditReminder && ReminderCalendar::MayAdd(s);
  for (QToolButton* b : {btnCalEdit, btnCalDelete, btnCalClose, btnCalOpen}) b->setEnabled(mayChange);
  // Adding needs no current row, so this button depends on the session alone.
  btnCalNew->setEnabled(ReminderCalendar::MayAdd(s));
}

// ---------------------------------------------------------------- commands

void TMainCalendarPage::btnCalNew_Click() {
  const TSession& s = m_session;
  TConnection* db = m_main.RegistryConnection();
  if (!db || !ReminderCalendar::MayAdd(s)) return;
  TfmRemind editor(db, m_session, &m_main);
  editor.EditMode = false;
  ReminderAccessList::Fill(editor.RzCheckList1, 0, 0, *db, m_session);
  // The day last clicked in the calendar, or today if none has been clicked yet.
  editor.DefaultDate = CalendarDate.isValid() ? CalendarDate : Seams::Today();
  if (editor.exec() != QDialog::Accepted) return;
  try {
    Reminders::TReminder r = editor.Reminder();
    // A new reminder starts open, whatever status the editor returned.
    r.Status = Reminders::kOpen;
    // The reminder, its access list and the touch on the client are committed together. Insert
    // goes first because Save needs the new id. The transaction is local to the try block, so it
    // is destroyed before the handler shows an error.
    TTransaction transaction(*db);
    const qint64 id = Reminders::Insert(*db, s, r);
    ReminderAccessList::Save(editor.RzCheckList1, id, r.Client, *db);
    Reminders::TouchClient(*db, r.Client);
    transaction.Commit();
    // A list that is already open is read again; a closed one is opened through LoadCalendar,
    // which also applies the period.
    if (CalQuery->Active()) TUtility::Reopen(CalQuery);
    else LoadCalendar();
    cxGridDBTableView1->SetCurrentRow(CalQuery->CurrentRow());
    followChange();
  } catch (const TAppError& e) {
    Log::Write(QStringLiteral("Календарь: новое напоминание не сохранено"), e.what());
    TPrompter::Instance().Error(e.Text());
  }
}

void TMainCalendarPage::btnCalEdit_Click() {
  const TSession& s = m_session;
  TConnection* db = m_main.RegistryConnection();
  const qint64 id = CurrentReminderId();
  if (!db || id == 0) return;
  // The owner is read from the database, not from the row, because the list may be older than the
  // last change made elsewhere.
  if (!ReminderCalendar::MayChange(s, Reminders::Owner(*db, id))) return;
  TfmRemind editor(db, m_session, &m_main);
  editor.EditMode = true;
  // Keeps the values from before the edit. They are needed after saving, to tell whether the
  // reminder moved to another client.
  const Reminders::TReminder r = editor.FillFromRow(*CalQuery);
  ReminderAccessList::Fill(editor.RzCheckList1, 1, id, *db, m_session);
  if (editor.exec() != QDialog::Accepted) return;
  try {
    const Reminders::TReminder now = editor.Reminder();
    TTransaction transaction(*db);
    Reminders::Update(*db, id, now);
    ReminderAccessList::Save(editor.RzCheckList1, id, now.Client, *db);
    Reminders::TouchClient(*db, now.Client);
    // When a reminder moves from client 5 to client 8, both are touched, because both lists of
    // reminders changed. With the client unchanged one touch is enough.
    if (now.Client != r.Client) Reminders::TouchClient(*db, r.Client);
    transaction.Commit();
    TUtility::Reopen(CalQuery);
    cxGridDBTableView1->SetCurrentRow(CalQuery->CurrentRow());
    followChange();
  } catch (const TAppError& e) {
    Log::Write(QStringLiteral("Календарь: изменение напоминания не сохранено"), e.what());
    TPrompter::Instance().Error(e.Text());
  }
}

void TMainCalendarPage::btnCalDelete_Click() {
  TConnection* db = m_main.RegistryConnection();
  const qint64 id = CurrentReminderId();
  // The Delete key comes here without passing through the button, so the button's state is tested
  // too. That is what stops a guest, for whom m_canEditReminder may still be true.
  if (!db || id == 0 || !btnCalDelete->isEnabled()) return;
  if (!TUtility::AskYesNo(QStringLiteral("Удалить выбранную запись?"))) return;
  // Read while the record still exists; after the deletion the dataset stands on another one.
  const qint64 owner = CalQuery->Value(QStringLiteral("f_user")).toLongLong();
  try {
    // Only a refusal stops here. Any other result reads the list again, so that it shows what the
    // table now holds.
    if (ReminderCalendar::Delete(*db, m_session, id) == ReminderCalendar::TChange::Refused) return;
    TUtility::Reopen(CalQuery);
  } catch (const TAppError& e) {
    Log::Write(QStringLiteral("Календарь: напоминание не удалено"), e.what());
    TPrompter::Instance().Error(e.Text());
    return;
  }
  // The list stays on the first reminder of the same owner, when there is one.
  const int user = CalQuery->FieldIndex(QStringLiteral("f_user"));
  // If the deleted reminder belonged to user 7 and the rows left belong to 3, 7 and 7, the list
  // moves to row 1. With no match, or without the field, the position after the reopening stays.
  for (int row = 0; user >= 0 && row < CalQuery->RecordCount(); ++row)
    if (CalQuery->ValueAt(row, user).toLongLong() == owner) {
      CalQuery->MoveTo(row);
      break;
    }
  if (!CalQuery->IsEmpty()) cxGridDBTableView1->SetCurrentRow(CalQuery->CurrentRow());
  followChange();
}

// The common part of closing and opening, which differ only in the status passed in. Any result
// but Done ends quietly, with the list and the marks untouched.
void TMainCalendarPage::setCurrentStatus(const QString& status) {
  TConnection* db = m_main.RegistryConnection();
  const qint64 id = CurrentReminderId();
  if (!db || id == 0) return;
  try {
    if (ReminderCalendar::SetStatus(*db, m_session, id, status) != ReminderCalendar::TChange::Done) return;
    TUtility::Reopen(CalQuery);
    cxGridDBTableView1->SetCurrentRow(CalQuery->CurrentRow());
    followChange();
  } catch (const TAppError& e) {
    Log::Write(QStringLiteral("Календарь: состояние напоминания не изменено"), e.what());
    TPrompter::Instance().Error(e.Text());
  }
}

void TMainCalendarPage::btnCalClose_Click() { setCurrentStatus(Reminders::kClosed); }

void TMainCalendarPage::btnCalOpen_Click() { setCurrentStatus(Reminders::kOpen); }

void TMainCalendarPage::gotoClientBtn_Click() {
  // Reset first, so a client chosen earlier is not followed when there is no current reminder. The
  // page changes in either case.
  m_main.GotoClientId = 0;
  if (CurrentReminderId() != 0) m_main.GotoClientId = CalQuery->Value(QStringLiteral("f_Client")).toInt();
  m_main.pageControl->setCurrentWidget(m_main.clientTabSheet);
}

void TMainCalendarPage::showCount() {
  // The clients page writes its client count into the same label, so the text has to be set again
  // whenever this page's list is read.
  m_main.textSize->setText(kReminderCount + QString::number(CalQuery->RecordCount()));
}

void TMainCalendarPage::followChange() {
  // A reminder was added, changed, closed, opened or deleted: the count, the
  // commands and the day marks follow at once. The marks stand for every
  // reminder the user sees, whatever period the list shows now.
  showCount();
  CalQueryAfterScroll();
  TConnection* db = m_main.RegistryConnection();
  if (!db || !db->Connected()) return;
  try {
    // A separate dataset without bounds, so the visible list keeps its period and its place. With
    // the list narrowed to one day, CalQuery could mark only that day.
    TDataSet all(db);
    ReminderCalendar::OpenList(all, m_session, {}, {});
    const ReminderCalendar::TMarks marks = ReminderCalendar::MarksOf(all);
    Calend->SetMarkedDays(marks.Open, marks.Other);
  } catch (const TAppError& e) {
    // The marks stay as they were; the list itself is current.
    Log::Write(QStringLiteral("Календарь: отметки дней не обновлены"), e.what());
  }
}

bool TMainCalendarPage::eventFilter(QObject* watched, QEvent* event) {
  // The Delete key on the list deletes the current reminder.
  if (watched == cxGridDBTableView1->View() && event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
    CurrentReminderId();
    if (m_canEditReminder) btnCalDelete_Click();
    // Delete is consumed even when nothing was removed, so the view does not act on the key
    // itself. All other events go on to the base class.
    return true;
  }
  return QObject::eventFilter(watched, event);
}

