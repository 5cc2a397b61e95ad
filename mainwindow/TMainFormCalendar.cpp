// The main window's page change, its reminders calendar, its periodic checks
// (the session, due reminders, the count of open reminders) and the settings
// commands that do more than open their window.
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
#include "TMainForm.h"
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

namespace {

// Pairs of field name and column caption, used to caption the grid and, after the first load, to
// choose its visible columns. Fields the code reads but the user does not need, such as f_id,
// f_Client and f_user, stay out of this list and are still read from CalQuery.
const TGridColumns kCalendarColumns = {
    {"f_Date", "Дата"},
    {"f_Status", "Статус"},
    {"f_ClientName", "Клиент"},
    {"f_Note", "Содержание"},
    {"f_login", "Пользователь"},
};

const QString kReminderCount = QStringLiteral("Количество напоминаний: ");

// Stops a timer for the length of a scope and starts it again afterwards.
class TTimerPause {
public:
  // Remembers whether the timer was running, so the destructor restarts only a timer this object
  // stopped. A null timer is accepted: m_wasActive is then false and the pointer is not used
  // again.
  explicit TTimerPause(QTimer* timer) : m_timer(timer), m_wasActive(timer && timer->isActive()) {
    if (m_wasActive) m_timer->stop();
  }
  ~TTimerPause() {
    // start() begins a full interval again, so a 20 s timer next fires 20 s after the scope ends,
    // not at the moment it was due before.
    if (m_wasActive && !m_cancelled) m_timer->start();
  }
  void Cancel() { m_cancelled = true; }

private:
  QTimer* m_timer;
  bool m_wasActive;
  bool m_cancelled = false;
};

}  // namespace

// ---------------------------------------------------------------- the page

void TMainForm::BuildCalendarPage() {
  auto* outer = new QVBoxLayout(dateTabSheet);
  auto* toolBar = new QWidget(dateTabSheet);
  toolBar->setObjectName(QStringLiteral("RzToolbar5"));
  auto* tools = new QHBoxLayout(toolBar);
  tools->setContentsMargins(0, 0, 0, 0);
  // Makes one text-only button, adds it to the tool bar in call order and returns it, so the order
  // of the calls below is the order on screen.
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
  // The hint here is a help topic key rather than text for the user: ShowButtonHelp takes the
  // topic from the button, so changing this string changes the page that opens.
  QToolButton* help = tool("RzToolButton40", QStringLiteral("?"), QStringLiteral("MainCalendar"));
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
  // Created without a connection, because the registry database is known only later; LoadCalendar
  // sets it before each opening.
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
    // Looked up on each call because the fields exist only once the query has been opened; until
    // then the index is negative and rows keep their default look.
    const int status = CalQuery->FieldIndex(QStringLiteral("f_Status"));
    if (row < 0 || status < 0) return {};
    // Only the exact closed status counts as closed; a row with any other status, even an empty
    // one, is drawn as open.
    const bool closed = CalQuery->ValueAt(row, status).toString() == Reminders::kClosed;
    if (role == Qt::ForegroundRole) return closed ? QColor(Qt::darkGreen) : QColor(0x00, 0x00, 0x80);
    if (role == Qt::FontRole && !closed) {
      QFont bold = cxGridDBTableView1->font();
      bold.setBold(true);
      return bold;
    }
    return {};
  };
  right->addWidget(cxGridDBTableView1, 1);
  body->addLayout(right, 4);
  outer->addLayout(body, 1);
  // The name is also the name of the grid's layout file, so changing it would make the program
  // ignore the column widths users have already saved.
  RegisterGridLayout(QStringLiteral("CalendarGrid"), cxGridDBTableView1);

  connect(btnCalNew, &QToolButton::clicked, this, &TMainForm::btnCalNew_Click);
  connect(btnCalEdit, &QToolButton::clicked, this, &TMainForm::btnCalEdit_Click);
  connect(btnCalDelete, &QToolButton::clicked, this, &TMainForm::btnCalDelete_Click);
  connect(btnCalClose, &QToolButton::clicked, this, &TMainForm::btnCalClose_Click);
  connect(btnCalOpen, &QToolButton::clicked, this, &TMainForm::btnCalOpen_Click);
  connect(gotoClientBtn, &QToolButton::clicked, this, &TMainForm::gotoClientBtn_Click);
  connect(help, &QToolButton::clicked, this, [this, help] { ShowButtonHelp(help); });
  connect(Calend, &TYearCalendar::DayClicked, this, &TMainForm::CalendDaySelect);
  // Either date reloads the list as soon as it changes. Code that sets both must block their
  // signals, or the list would load twice, the first time with a half-changed period.
  connect(RemDateA, &TDateEdit::valueChanged, this, [this] { LoadCalendar(); });
  connect(RemDateB, &TDateEdit::valueChanged, this, [this] { LoadCalendar(); });
  // Keeps the data set on the grid's row and the command buttons in step with the rights on that
  // reminder.
  connect(cxGridDBTableView1, &TGrid::CurrentRowChanged, this, [this] { CalQueryAfterScroll(); });
  // Enter and a double click edit.
  connect(cxGridDBTableView1, &TGrid::RowActivated, this, [this] {
    // Called for its side effect: it moves CalQuery to the activated row. CanEditReminder does not
    // rule out a guest, but btnCalEdit_Click checks the right again.
    CurrentReminderId();
    if (CanEditReminder) btnCalEdit_Click();
  });
  // A click on a row makes its client the one the clients page follows.
  connect(cxGridDBTableView1->View(), &QAbstractItemView::clicked, this, [this] {
    // Without a current reminder the value goes back to 0, which pageControlChange takes as no
    // client to follow.
    GotoClientId = CurrentReminderId() != 0 ? CalQuery->Value(QStringLiteral("f_Client")).toInt() : 0;
  });
  // The Delete key deletes.
  cxGridDBTableView1->View()->installEventFilter(this);

  // The timers are only set up here. TimerCalcCount is started by the first page change after the
  // login, so no counting query runs before that.
  EnterCodeTextTimer = new QTimer(this);
  EnterCodeTextTimer->setObjectName(QStringLiteral("EnterCodeTextTimer"));
  EnterCodeTextTimer->setInterval(20000);
  connect(EnterCodeTextTimer, &QTimer::timeout, this, &TMainForm::EnterCodeTextTimerTimer);
  TimerCalcCount = new QTimer(this);
  TimerCalcCount->setObjectName(QStringLiteral("TimerCalcCount"));
  TimerCalcCount->setInterval(2000);
  connect(TimerCalcCount, &QTimer::timeout, this, &TMainForm::TimerCalcCountTimer);
  // "OK" of a pop-up refreshes the calendar first.
  TRememberMini::ReloadCalendar = [self = QPointer<TMainForm>(this)] {
    // The hook belongs to the TRememberMini class, not to one window, so it can outlive this form;
    // the QPointer turns null when the form is destroyed and the call then does nothing.
    if (self && self->CalQuery->Active()) TUtility::Reopen(self->CalQuery);
  };
}

// Returns the id of the highlighted reminder, or 0 when the list is closed or empty. Although
// const, it also moves CalQuery to the grid's row, and callers rely on this when they read other
// fields right after it.
qint64 TMainForm::CurrentReminderId() const {
  if (!CalQuery->Active() || CalQuery->IsEmpty()) return 0;
  const int row = cxGridDBTableView1->CurrentRow();
  // Grid and data set each have a current row. They are matched only in the Browse state, so a
  // record in another state is not left by moving away from it.
  if (row >= 0 && CalQuery->State() == TDataSetState::Browse) CalQuery->MoveTo(row);
  return CalQuery->Value(QStringLiteral("f_id")).toLongLong();
}

// Reopens the list for the period in RemDateA and RemDateB and refreshes the count and the
// buttons. Before the login or without a connection it leaves everything as it is.
void TMainForm::LoadCalendar() {
  TConnection* db = RegistryConnection();
  if (!db || !db->Connected() || !TSession::Current().LoggedIn) return;
  CalQuery->SetConnection(db);
  // Must be read before the query opens, since the opening creates the grid's columns. The columns
  // are then chosen once, and later reloads leave them as they are.
  const bool firstOpening = cxGridDBTableView1->ColumnCount() == 0;
  ReminderCalendar::OpenList(*CalQuery, TSession::Current(), RemDateA->value(), RemDateB->value());
  if (firstOpening) ShowOnlyColumns(cxGridDBTableView1, kCalendarColumns);
  if (!CalQuery->IsEmpty()) cxGridDBTableView1->SetCurrentRow(CalQuery->CurrentRow());
  textSize->setText(kReminderCount + QString::number(CalQuery->RecordCount()));
  // Called explicitly so the buttons are also right when the new list is empty and there is no row
  // to select.
  CalQueryAfterScroll();
}

// Prepares the year view, loads the list and marks its days. The marks are taken from the rows in
// CalQuery, so they have to come after the last load.
void TMainForm::ShowCalendarPage() {
  TConnection* db = RegistryConnection();
  if (!db || !db->Connected() || !TSession::Current().LoggedIn) return;
  const QDate today = Seams::Today();
  // The view starts in January of the current year: on 15 May it still begins with 1 January, so
  // past months are visible too.
  Calend->SetStartMonth(QDate(today.year(), 1, 1));
  Calend->SetToday(today);
  // Cleared before the load, so that a failed query leaves no marks from an earlier visit.
  Calend->ClearMarks();
  try {
    // The first load keeps the period the user set. If it finds a dated row, the period is dropped
    // and the list loaded again in full; if it finds none, the period and the empty list stay.
    LoadCalendar();
    // A list with dated rows is shown whole, with every day it has marked.
    if (!CalQuery->IsEmpty() && CalQuery->ValueAt(0, CalQuery->FieldIndex(QStringLiteral("f_Date"))).isValid() &&
        (!RemDateA->isNull() || !RemDateB->isNull())) {
      // With signals on, each clearValue could start its own load through valueChanged; blocked,
      // the single LoadCalendar below does the work for both dates.
      const QSignalBlocker a(RemDateA), b(RemDateB);
      RemDateA->clearValue();
      RemDateB->clearValue();
      LoadCalendar();
    }
  } catch (const TAppError& e) {
    TPrompter::Instance().Error(e.Text());
    return;
  }
  const ReminderCalendar::TMarks marks = ReminderCalendar::MarksOf(*CalQuery);
  Calend->SetMarkedDays(marks.Open, marks.Other);
  textSize->setText(kReminderCount + QString::number(CalQuery->RecordCount()));
}

void TMainForm::CalendDaySelect(const QDate& day) {
  if (!day.isValid()) return;
  // Kept beyond this call: btnCalNew_Click offers this day as the date of a new reminder.
  CalendarDate = day;
  {
    // Both ends of the period become the same day. The blockers end with this inner scope, so the
    // list loads once, below, with both dates in place.
    const QSignalBlocker a(RemDateA), b(RemDateB);
    RemDateA->setValue(day);
    RemDateB->setValue(day);
  }
  try {
    LoadCalendar();
  } catch (const TAppError&) {
    TPrompter::Instance().Error(CalQuery->SQL);
  }
}

// Decides what the user may do with the current reminder. It runs after row changes and after
// reloads, and sets CanEditReminder and the state of the five buttons.
void TMainForm::CalQueryAfterScroll() {
  const TSession& s = TSession::Current();
  const bool rows = CalQuery->Active() && !CalQuery->IsEmpty();
  if (rows) {
    const int row = cxGridDBTableView1->CurrentRow();
    if (row >= 0 && CalQuery->State() == TDataSetState::Browse) CalQuery->MoveTo(row);
  }
  // With no row there is no owner; -1 merely fills the variable, because the test of rows on the
  // next line already settles the answer.
  const qint64 owner = rows ? CalQuery->Value(QStringLiteral("f_user")).toLongLong() : -1;
  CanEditReminder = rows && Reminders::CanEditReminder(s, owner);
  // A guest changes nothing, whoever owns the reminder.
  const bool mayChange = CanEditReminder && ReminderCalendar::MayAdd(s);
  // These four commands need a row, so an empty list disables them all. Adding needs none and
  // depends on the user's right alone.
  for (QToolButton* b : {btnCalEdit, btnCalDelete, btnCalClose, btnCalOpen}) b->setEnabled(mayChange);
  btnCalNew->setEnabled(ReminderCalendar::MayAdd(s));
}

// ---------------------------------------------------------------- commands

void TMainForm::btnCalNew_Click() {
  const TSession& s = TSession::Current();
  TConnection* db = RegistryConnection();
  // The right is checked here as well as through the button's state, so the command is refused
  // however it was called.
  if (!db || !ReminderCalendar::MayAdd(s)) return;
  TfmRemind editor(db, this);
  editor.EditMode = false;
  // Mode 0 with id 0 stands for a reminder not yet stored; editing passes 1 and the real id.
  // SaveReminderAccess below must get the same mode.
  FillReminderAccessList(editor.RzCheckList1, 0, 0, db);
  // If the user clicked 12 March in the year view, the editor proposes 12 March; if no day was
  // clicked, it proposes today.
  editor.DefaultDate = CalendarDate.isValid() ? CalendarDate : Seams::Today();
  if (editor.exec() != QDialog::Accepted) return;
  try {
    Reminders::TReminder r = editor.Reminder();
    // A new reminder is stored as open whatever status the editor returned.
    r.Status = Reminders::kOpen;
    // The reminder, its access list and the client's update belong together and are committed as
    // one. The insert comes first because the access list needs the new id.
    TTransaction transaction(*db);
    const qint64 id = Reminders::Insert(*db, s, r);
    SaveReminderAccess(editor.RzCheckList1, 0, id, r.Client, db);
    Reminders::TouchClient(*db, r.Client);
    transaction.Commit();
    // A list that was never opened has no connection or query yet, so it takes the full
    // LoadCalendar instead of a reopening.
    if (CalQuery->Active()) TUtility::Reopen(CalQuery);
    else LoadCalendar();
    cxGridDBTableView1->SetCurrentRow(CalQuery->CurrentRow());
  } catch (const TAppError& e) {
    TPrompter::Instance().Error(e.Text());
  }
}

void TMainForm::btnCalEdit_Click() {
  const TSession& s = TSession::Current();
  TConnection* db = RegistryConnection();
  // Also places CalQuery on the highlighted row, so the fields read below belong to this id.
  const qint64 id = CurrentReminderId();
  if (!db || id == 0) return;
  // The owner is asked from the database, not from the list, which may be older than the latest
  // change.
  if (!ReminderCalendar::MayChange(s, Reminders::Owner(*db, id))) return;
  TfmRemind editor(db, this);
  editor.EditMode = true;
  // Holds the values before editing. They fill the editor, and r.Client is needed again after the
  // dialog to see whether the client changed.
  Reminders::TReminder r;
  const QVariant d = CalQuery->Value(QStringLiteral("f_Date"));
  r.Date = d.isValid() ? d.toDateTime() : QDateTime();
  r.Note = TUtility::VarToText(CalQuery->Value(QStringLiteral("f_Note")));
  r.Client = CalQuery->Value(QStringLiteral("f_Client")).toLongLong();
  r.Status = TUtility::VarToText(CalQuery->Value(QStringLiteral("f_Status")));
  editor.FillFrom(r, TUtility::VarToText(CalQuery->Value(QStringLiteral("f_ClientName"))));
  FillReminderAccessList(editor.RzCheckList1, 1, id, db);
  if (editor.exec() != QDialog::Accepted) return;
  try {
    const Reminders::TReminder now = editor.Reminder();
    TTransaction transaction(*db);
    Reminders::Update(*db, id, now);
    SaveReminderAccess(editor.RzCheckList1, 1, id, now.Client, db);
    Reminders::TouchClient(*db, now.Client);
    // When a reminder moves from client 5 to client 8, both are touched: 8 above and 5 here. With
    // the client unchanged, one call is enough.
    if (now.Client != r.Client) Reminders::TouchClient(*db, r.Client);
    transaction.Commit();
    TUtility::Reopen(CalQuery);
    cxGridDBTableView1->SetCurrentRow(CalQuery->CurrentRow());
  } catch (const TAppError& e) {
    TPrompter::Instance().Error(e.Text());
  }
}

void TMainForm::btnCalDelete_Click() {
  TConnection* db = RegistryConnection();
  const qint64 id = CurrentReminderId();
  // The button's state carries the decision of CalQueryAfterScroll; testing it applies the same
  // rule to a call that did not come from a click.
  if (!db || id == 0 || !btnCalDelete->isEnabled()) return;
  if (!TUtility::AskYesNo(QStringLiteral("Удалить выбранную запись?"))) return;
  // Read before the deletion, because the row is gone once the list is reopened.
  const qint64 owner = CalQuery->Value(QStringLiteral("f_user")).toLongLong();
  try {
    if (ReminderCalendar::Delete(*db, TSession::Current(), id) == ReminderCalendar::TChange::Refused) return;
    TUtility::Reopen(CalQuery);
  } catch (const TAppError& e) {
    TPrompter::Instance().Error(e.Text());
    return;
  }
  // The list stays on the first reminder of the same owner, when there is one.
  const int user = CalQuery->FieldIndex(QStringLiteral("f_user"));
  // With owners 3, 7, 7 left and a deleted reminder of owner 7, the loop stops at row 1. If the
  // owner has no other reminder, or the field is missing, the data set stays where the reopening
  // put it.
  for (int row = 0; user >= 0 && row < CalQuery->RecordCount(); ++row)
    if (CalQuery->ValueAt(row, user).toLongLong() == owner) {
      CalQuery->MoveTo(row);
      break;
    }
  if (!CalQuery->IsEmpty()) cxGridDBTableView1->SetCurrentRow(CalQuery->CurrentRow());
  textSize->setText(kReminderCount + QString::number(CalQuery->RecordCount()));
  CalQueryAfterScroll();
}

namespace {
// Shared by the close and open commands. The session goes to SetStatus, and the list is reopened
// only when the result is Done; any other result returns without a message.
void setCurrentStatus(TMainForm* form, const QString& status) {
  TConnection* db = form->RegistryConnection();
  const qint64 id = form->CurrentReminderId();
  if (!db || id == 0) return;
  try {
    if (ReminderCalendar::SetStatus(*db, TSession::Current(), id, status) != ReminderCalendar::TChange::Done) return;
    TUtility::Reopen(form->CalQuery);
    form->cxGridDBTableView1->SetCurrentRow(form->CalQuery->CurrentRow());
    form->CalQueryAfterScroll();
  } catch (const TAppError& e) {
    TPrompter::Instance().Error(e.Text());
  }
}
}  // namespace

void TMainForm::btnCalClose_Click() { setCurrentStatus(this, Reminders::kClosed); }

void TMainForm::btnCalOpen_Click() { setCurrentStatus(this, Reminders::kOpen); }

void TMainForm::gotoClientBtn_Click() {
  // Reset first, so that without a selected reminder an earlier client is not followed. The value
  // must be set before the page is switched, because pageControlChange reads it for the clients
  // page.
  GotoClientId = 0;
  if (CurrentReminderId() != 0) GotoClientId = CalQuery->Value(QStringLiteral("f_Client")).toInt();
  pageControl->setCurrentWidget(clientTabSheet);
}

// ---------------------------------------------------------------- page change

void TMainForm::pageControlChange(int index) {
  // widget() returns null for an index outside the tabs, such as -1 when no page is left, and the
  // next line then returns.
  QWidget* page = pageControl->widget(index);
  if (!TSession::Current().LoggedIn || !page) return;
  if (!TimerCalcCount->isActive()) TimerCalcCount->start();
  // Cleared first so that a page without a count of its own does not keep showing the number of
  // the page before it.
  textSize->clear();
  if (page == clientTabSheet) {
    if (GotoClientId != 0) FollowClient();
    textSize->setText(QStringLiteral("Количество клиентов: ") + QString::number(ClientList->ClientCount()));
  } else if (page == dateTabSheet) {
    ShowCalendarPage();
  } else if (page == TabSheet8) {
    ShowMailer();
  }
  ShowPageExtras(page);
  // Set last: while the new page loads its data, LastPageIndex still holds the page that was left.
  LastPageIndex = index;
}

// ---------------------------------------------------------------- timers

void TMainForm::EnterCodeTextTimerTimer() {
  const TSession& s = TSession::Current();
  TConnection* db = RegistryConnection();
  // m_sessionEnded keeps later ticks from repeating the message once the session has been found
  // invalid.
  if (m_sessionEnded || !s.LoggedIn || !db || !db->Connected()) return;
  SessionCheck::TState state;
  try {
    state = SessionCheck::Check(*db, s);
  } catch (const TAppError&) {
    return;  // a busy or lost database: the next tick tries again
  }
  if (state != SessionCheck::TState::Valid) {
    // Said once; the program then ends without its closing question.
    m_sessionEnded = true;
    // Both timers stop before the message appears, so neither queries the database while the user
    // is reading it.
    EnterCodeTextTimer->stop();
    TimerCalcCount->stop();
    TPrompter::Instance().Info(SessionCheck::Text(state));
    CloseByCode();
    return;
  }
  ShowDueReminders();
}

void TMainForm::ShowDueReminders() {
  TConnection* db = RegistryConnection();
  if (!db || !db->Connected()) return;
  // Holds back the periodic check while pop-ups are being made. Every way out of the method,
  // including the return on an error, restarts the timer if it was running.
  TTimerPause pause(EnterCodeTextTimer);
  QVector<qint64> due;
  try {
    const TSession& s = TSession::Current();
    // A reminder becomes due relative to the current time and the lead time stored for this user,
    // so both are read afresh at each check.
    due = ReminderCalendar::Due(*db, s, Seams::Now(), ReminderCalendar::LeadTime(*db, s.UserId));
  } catch (const TAppError&) {
    return;
  }
  for (qint64 id : due) {
    // One pop-up per reminder: the one on the screen stays until closed.
    if (ReminderPopups.value(id)) continue;
    // The test above sees a null pointer both for an id that was never shown and for a pop-up
    // already destroyed, so a reminder that is still due can appear again.
    TRememberMini* popup = nullptr;
    // Caught for each reminder separately, so one that cannot be shown does not hold back the
    // rest.
    try {
      popup = TRememberMini::ShowFor(id, db, this);
    } catch (const TAppError&) {
    }
    if (!popup) continue;
    popup->Host = this;
    // Places the pop-up 7 pixels from the left edge and 20 above the bottom: with a window height
    // of 800 and a pop-up height of 150, y is 630. Pop-ups of equal height land on the same spot.
    popup->move(mapToGlobal(QPoint(7, height() - popup->height() - 20)));
    ReminderPopups.insert(id, popup);
  }
}

void TMainForm::TimerCalcCountTimer() {
  const TSession& s = TSession::Current();
  TConnection* db = RegistryConnection();
  if (!s.LoggedIn || !db || !db->Connected()) return;
  int count = 0;
  try {
    // On a failure the caption keeps its last count until a later tick succeeds.
    count = ReminderCalendar::OpenCount(*db, s);
  } catch (const TAppError&) {
    return;
  }
  const int tab = pageControl->indexOf(dateTabSheet);
  pageControl->setTabText(tab, ReminderCalendar::TabCaption(count));
  // An invalid QColor gives the tab its default text colour back, so the red disappears when the
  // count falls to 0.
  pageControl->tabBar()->setTabTextColor(tab, count > 0 ? QColor(Qt::red) : QColor());
}

// ---------------------------------------------------------------- settings commands

void TMainForm::UsersButtonClick() {
  // CheckAdmin returns the reason for a refusal; an empty text means the user may go on.
  if (const QString refusal = UsersAdmin::CheckAdmin(TSession::Current()); !refusal.isEmpty()) {
    TUtility::Warning(refusal);
    return;
  }
  TfrmReqnBank* form = ReqnBankForm();
  // The page is chosen before exec(), which returns only when the dialog is closed; the refresh
  // below therefore sees the changes made in it.
  form->Requisits->setCurrentWidget(form->UsersPage);
  form->exec();
  // New or deleted users show on the card's access tab.
  if (ClientEditor && ClientEditor->Hooks.LoadAccess) ClientEditor->Hooks.LoadAccess();
}

void TMainForm::RzToolButton6Click() {
  if (OnUserSettings) OnUserSettings();
  // The hook is optional, and both the editor and the hook are tested, so the command also works
  // when no client card exists.
  if (ClientEditor && ClientEditor->Hooks.LoadReminders) ClientEditor->Hooks.LoadReminders();
}

void TMainForm::updateBDClick() {
  if (const QString refusal = UsersAdmin::CheckAdmin(TSession::Current()); !refusal.isEmpty()) {
    TUtility::Warning(refusal);
    return;
  }
  if (!DataModule) return;
  // An empty name means the user cancelled the choice; nothing has been opened at that point.
  const QString file = TPrompter::Instance().OpenFileName(QString(), ProgramFolderPath(),
                                                          QStringLiteral("Схема базы данных \"Орванта\" (*.scheme)"));
  if (file.isEmpty()) return;
  try {
    DataModule->adoConnection_scheme.SetPath(file);
    // SQLite can open a file without reading its contents, so a successful opening does not yet
    // prove it is a database; the query below makes it read the schema.
    DataModule->adoConnection_scheme.Open(false);
    // A file that is no database fails here, not halfway through the upgrade.
    DataModule->adoConnection_scheme.Scalar(QStringLiteral("SELECT count(*) FROM sqlite_master"));
  } catch (const TAppError&) {
    TPrompter::Instance().Error(QStringLiteral("Ошибка при открытии базы данных"));
    return;
  }
  // UpgradeSchema gets no file name, so adoConnection_scheme has to be open on the chosen file
  // before this call.
  if (DataModule->UpgradeSchema()) TPrompter::Instance().Info(QStringLiteral("Обновление завершено"));
  else TPrompter::Instance().Error(QStringLiteral("Ошибка при обновлении"));
}
