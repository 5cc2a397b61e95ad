// The main window's reminders calendar, its periodic checks (session, due
// reminders, the count in the page caption) and the settings commands, on the
// offscreen platform against a real database with the scripted prompter.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QtTest>
#include <algorithm>
#include <functional>
#include <memory>

#include "TestSession.h"
#include "CrmRows.h"
#include "ProgramFolder.h"
#include "ReminderCalendar.h"
#include "ScriptedPrompter.h"
#include "Seams.h"
#include "ServiceWindows.h"
#include "TConnection.h"
#include "TDataSet.h"
#include "TDateEdit.h"
#include "TGrid.h"
#include "TMainCalendarPage.h"
#include "TMainClientsPage.h"
#include "TMainForm.h"
#include "TMainSettingsPage.h"
#include "TRememberMini.h"
#include "TSession.h"
#include "TYearCalendar.h"
#include "Tdata.h"
#include "TestTree.h"
#include "TclientEditorForm.h"
#include "TclientListForm.h"
#include "TfmRemind.h"
#include "TfrmReqnBank.h"
#include "TfrmSotrudnik.h"
#include "TcontactEditorForm.h"
#include "THelpWindow.h"
#include "MainFormControls.h"
#include "TestRegistry.h"

namespace tst_calendar {



namespace {

// Runs f on the modal window that the next exec() opens.
template <typename W>
void onModal(std::function<void(W*)> f) {
  // A zero delay makes the callback wait for the next event loop, which is the one that the
  // dialog's exec() starts. Call this before the command that opens the dialog: exec() blocks, so
  // nothing after it runs until the callback closes the window. The callback may capture the
  // test's locals by reference, because the test is still inside that command while it runs.
  QTimer::singleShot(0, [f] {
    // The cast gives null when no modal window is open or when it is of another class, so a wrong
    // dialog fails the check instead of being driven by mistake.
    auto* w = qobject_cast<W*>(QApplication::activeModalWidget());
    QVERIFY(w);
    if (w) f(w);
  });
}

// The fixed "now" of the tests. 17:50 is ten minutes before 18:00, so a lead time of 0:15 already
// covers a reminder due at 18:00.
const QDateTime kNow(QDate(2026, 6, 15), QTime(17, 50));

}  // namespace

// QtTest runs init() and cleanup() around each test function and each of its data rows, so every
// row starts with a new database and the same five reminders. Tests may change or delete rows
// freely.
class TestCalendar : public QObject {
  Q_OBJECT
  std::unique_ptr<TestTree> m_tree;
  // Declared after m_tree, so it is destroyed before it even when cleanup() does not run: the
  // connection goes before the folder it was opened from.
  std::unique_ptr<TConnection> m_db;
  // Answers the program's questions from a queue and records the texts shown, so a test queues its
  // answer before the command and checks the texts after it.
  std::unique_ptr<ScriptedPrompter> m_prompter;
  // Ids of the four accounts, one administrator, two users and a guest, set anew by init().
  int m_admin = 0, m_user = 0, m_other = 0, m_guest = 0;
  // The reminders that init() adds: r1 is m_user's own, r2 is m_other's and closed, r3 is for
  // everybody, r4 is m_other's but shared with m_user and the guest, r5 is the guest's own.
  qint64 r1 = 0, r2 = 0, r3 = 0, r4 = 0, r5 = 0;

  TConnection& db() { return *m_db; }
  // Reads the first value of the query as a number. It serves for COUNT(*) and also for a single
  // column such as f_onshow; a result with no value gives 0.
  int count(const QString& sql, const QVariantList& v = {}) { return db().Scalar(sql, v).toInt(); }

  // Fills the session directly, without a password or the login window. Call it before window(),
  // which hands this session to the main form. enterCode matters only to the session check, which
  // compares it with Users.f_EnterCode.
  void logIn(int id, const QString& role, int enterCode = 0) {
    TSession s;
    s.LoggedIn = true;
    s.UserId = id;
    s.UserAccess = role;
    s.UserLogin = QStringLiteral("u%1").arg(id);
    s.EnterCode = enterCode;
    Tests::Session() = s;
  }
  // Gives a user access to a reminder that is not his own. The list and the pop-ups both depend on
  // these rows.
  void share(qint64 reminder, int user, qint64 client = 0) {
    db().Exec(QStringLiteral("INSERT INTO RemUsersDostup (id_user, id_rem, id_client) VALUES (@0, @1, @2)"),
              {user, reminder, client});
  }
  // A main window on the test database, its registry loaded.
  std::unique_ptr<TMainForm> window() { return MainFormOn(Tests::Session(), m_tree->Bin(), m_db.get()); }
  // A control of the calendar page, found by its name.
  template <typename T>
  static T* calendarControl(TMainForm& f, const char* name) {
    // The search goes through all levels below the calendar page, so a control may sit inside
    // panels, but one on another page is not found.
    T* c = f.dateTabSheet->findChild<T*>(QString::fromLatin1(name));
    // Stops the whole test program, so callers can use the result without a null check.
    if (!c) qFatal("no control %s on the calendar page", name);
    return c;
  }
  // Leaves the page first and then enters it. QTabWidget reports no change when the page is
  // already the current one, so a single call might not load the list, the marks and the timer
  // that depend on the change.
  static void showCalendar(TMainForm& f) {
    f.pageControl->setCurrentWidget(f.clientTabSheet);
    f.pageControl->setCurrentWidget(f.dateTabSheet);
  }
  // Counts visible pop-ups only, because a closed one can still be a child of the form.
  static int popups(TMainForm& f) {
    int n = 0;
    for (TRememberMini* p : f.findChildren<TRememberMini*>()) n += p->isVisible() ? 1 : 0;
    return n;
  }
  // The ids in the loaded list, sorted, so that comparisons do not depend on the display order.
  // Expected lists must be in ascending order too.
  static QList<qint64> shownIds(TMainForm& f) {
    QList<qint64> ids;
    const int c = f.CalendarPage()->Reminders()->FieldIndex(QStringLiteral("f_id"));
    for (int r = 0; r < f.CalendarPage()->Reminders()->RecordCount(); ++r) ids << f.CalendarPage()->Reminders()->ValueAt(r, c).toLongLong();
    std::sort(ids.begin(), ids.end());
    return ids;
  }
  // Makes the reminder current, as a user's click on its row would. The reminder must be in the
  // loaded list, so widen the period first if a day was chosen. A failed check returns only from
  // this helper; the calling test goes on, already marked as failed.
  static void selectReminder(TMainForm& f, qint64 id) {
    const int c = f.CalendarPage()->Reminders()->FieldIndex(QStringLiteral("f_id"));
    for (int r = 0; r < f.CalendarPage()->Reminders()->RecordCount(); ++r)
      if (f.CalendarPage()->Reminders()->ValueAt(r, c).toLongLong() == id) {
        QVERIFY(calendarControl<TGrid>(f, "cxGridDBTableView1")->SetCurrentRow(r));
        // Runs the scroll handler by hand, so that whatever depends on the current row is up to
        // date before the caller continues.
        f.CalendarPage()->CalQueryAfterScroll();
        return;
      }
    // Reached only when no row has the id, since a match returns from inside the loop.
    QFAIL("reminder not listed");
  }

private slots:
  // The order matters: the folder comes before the database opened from it, and the users and
  // clients before the reminders that refer to their ids.
  void init() {
    m_tree = std::make_unique<TestTree>();
    m_db = m_tree->Connect();
    m_prompter = std::make_unique<ScriptedPrompter>();
    // Set before any window exists, so the calendar's "today", the update stamps and the pop-up
    // check all see the same moment.
    Seams::SetNow([] { return kNow; });
    // The administrator is already in the test database; the other accounts are added here.
    m_admin = db().Scalar(QStringLiteral("SELECT f_Id FROM Users WHERE f_Login = 'admin'")).toInt();
    m_user = CrmRows::AddUser(db(), QStringLiteral("Иванов"), kRoleUser);
    m_other = CrmRows::AddUser(db(), QStringLiteral("Петров"), kRoleUser);
    m_guest = CrmRows::AddUser(db(), QStringLiteral("Гость"), kRoleGuest);
    CrmRows::AddClient(db(), 101, QStringLiteral("ООО Ромашка"));
    CrmRows::AddClient(db(), 102, QStringLiteral("ООО Лютик"));
    CrmRows::AddClient(db(), 103, QStringLiteral("ООО Василёк"));
    // r1 and r2 share 10 March but differ in owner and status, so that day's list and colour
    // depend on who is logged in.
    r1 = CrmRows::AddReminder(db(), 101, m_user, QStringLiteral("2026-03-10 10:00:00"), QStringLiteral("своё"));
    r2 = CrmRows::AddReminder(db(), 102, m_other, QStringLiteral("2026-03-10 12:00:00"), QStringLiteral("чужое"),
                              QStringLiteral("Закрыто"));
    // Client 0 and user 0 make a reminder that belongs to nobody and is listed for everybody. It
    // also serves as the reminder without a client in goToClient().
    r3 = CrmRows::AddReminder(db(), 0, 0, QStringLiteral("2026-04-01 09:00:00"), QStringLiteral("всем"));
    r4 = CrmRows::AddReminder(db(), 103, m_other, QStringLiteral("2026-05-05 09:00:00"), QStringLiteral("общее"));
    r5 = CrmRows::AddReminder(db(), 0, m_guest, QStringLiteral("2026-05-06 09:00:00"), QStringLiteral("гостя"));
    // These two rows are the only reason why m_user and the guest see r4, which m_other owns.
    share(r4, m_user, 103);
    share(r4, m_guest, 103);
  }
  // Undoes init() in reverse. The clock and the session are shared by all tests, so they must be
  // reset here; the connection is dropped before the folder that holds its database.
  void cleanup() {
    Seams::SetNow({});
    Tests::Session().Clear();
    m_prompter.reset();
    m_db.reset();
    m_tree.reset();
  }

  // ---------------------------------------------------------------- lists

  void listsByRole_data() {
    // The id lists hold positions, not database ids: "1,3,4" stands for r1, r3 and r4.
    QTest::addColumn<QString>("role");
    QTest::addColumn<QString>("period");  // ids shown for the whole range
    QTest::addColumn<QString>("day");     // ids of 10.03.2026
    QTest::addColumn<bool>("closedDayMarked");
    // The administrator sees all five, including r2, which is closed and belongs to another user.
    QTest::newRow("administrator") << kRoleAdmin << "1,2,3,4,5" << "1,2" << true;
    // The user gets his own r1, r3 for everybody and the shared r4, but neither r2 nor the guest's
    // r5. On 10 March that leaves r1 alone.
    QTest::newRow("user") << kRoleUser << "1,3,4" << "1" << false;
    // The guest gets r3, the shared r4 and his own r5. None of them falls on 10 March, so the
    // day's list is empty.
    QTest::newRow("guest") << kRoleGuest << "3,4,5" << "" << false;
  }
  void listsByRole() {
    QFETCH(QString, role);
    QFETCH(QString, period);
    QFETCH(QString, day);
    QFETCH(bool, closedDayMarked);
    const int id = role == kRoleAdmin ? m_admin : role == kRoleUser ? m_user : m_guest;
    logIn(id, role);
    const QList<qint64> all{r1, r2, r3, r4, r5};
    const auto ids = [&](const QString& list) {
      QList<qint64> out;
      // Turns positions into ids: "1,3,4" gives all[0], all[2] and all[3]. Skipping empty parts is
      // what makes "" an empty list; otherwise it would yield one empty part, read as 0, and the
      // index -1.
      for (const QString& n : list.split(QLatin1Char(','), Qt::SkipEmptyParts)) out << all[n.toInt() - 1];
      return out;
    };
    auto f = window();
    showCalendar(*f);
    QCOMPARE(shownIds(*f), ids(period));
    QCOMPARE(f->textSize->text(), QStringLiteral("Количество напоминаний: %1").arg(ids(period).size()));
    // The year view starts in January although "now" is in June.
    QCOMPARE(calendarControl<TYearCalendar>(*f, "Calend")->StartMonth(), QDate(2026, 1, 1));
    QCOMPARE(calendarControl<TYearCalendar>(*f, "Calend")->Today(), kNow.date());
    // Open days yellow, days of closed ones lime.
    QCOMPARE(calendarControl<TYearCalendar>(*f, "Calend")->DayColor(QDate(2026, 4, 1)), QColor(0xFF, 0xFF, 0x00));
    // For the guest 10 March has no mark at all, because neither r1 nor r2 is visible to him:
    // marks follow the same rights as the list.
    QCOMPARE(calendarControl<TYearCalendar>(*f, "Calend")->DayColor(QDate(2026, 3, 10)).isValid(), id != m_guest);
    // The administrator has the open r1 and the closed r2 on this day, and the closed one decides
    // the colour.
    if (closedDayMarked) QCOMPARE(calendarControl<TYearCalendar>(*f, "Calend")->DayColor(QDate(2026, 3, 10)), QColor(0x00, 0xFF, 0x00));
    QVERIFY(!calendarControl<TYearCalendar>(*f, "Calend")->DayColor(QDate(2026, 3, 11)).isValid());

    // A click on a day lists that day.
    calendarControl<TYearCalendar>(*f, "Calend")->resize(900, 500);
    // The cell's place depends on the control's size, which is why it was given a fixed size
    // first. The cell is then checked in both directions, date to rectangle and point to date, so
    // a failed click below cannot be blamed on the geometry.
    const QRect cell = calendarControl<TYearCalendar>(*f, "Calend")->DayRect(QDate(2026, 3, 10));
    QVERIFY(!cell.isEmpty());
    QCOMPARE(calendarControl<TYearCalendar>(*f, "Calend")->DateAt(cell.center()), QDate(2026, 3, 10));
    QTest::mouseClick(calendarControl<TYearCalendar>(*f, "Calend"), Qt::LeftButton, {}, cell.center());
    QCOMPARE(f->CalendarPage()->ChosenDay(), QDate(2026, 3, 10));
    // A chosen day is kept as a period that starts and ends on that day, so both date fields show
    // it.
    QCOMPARE(calendarControl<TDateEdit>(*f, "RemDateA")->value(), QDate(2026, 3, 10));
    QCOMPARE(calendarControl<TDateEdit>(*f, "RemDateB")->value(), QDate(2026, 3, 10));
    QCOMPARE(shownIds(*f), ids(day));
    QCOMPARE(f->textSize->text(), QStringLiteral("Количество напоминаний: %1").arg(ids(day).size()));

    // A period that starts after the reminder for everybody leaves it out.
    calendarControl<TDateEdit>(*f, "RemDateB")->clearValue();
    // With the end cleared the period is open: from 2 April onwards. r3 is due on 1 April at 09:00
    // and so falls just before it.
    calendarControl<TDateEdit>(*f, "RemDateA")->setValue(QDate(2026, 4, 2));
    QVERIFY(!shownIds(*f).contains(r3));
  }

  // Run as administrator because his list has both kinds of row: r2 is closed, the other four are
  // open.
  void rowsShowTheirStatus() {
    logIn(m_admin, kRoleAdmin);
    auto f = window();
    showCalendar(*f);
    TDataSetModel* m = calendarControl<TGrid>(*f, "cxGridDBTableView1")->Model();
    // The field's index in the data set is also used as the column number of the grid's model.
    const int status = f->CalendarPage()->Reminders()->FieldIndex(QStringLiteral("f_Status"));
    for (int r = 0; r < m->rowCount(); ++r) {
      const bool closed = m->Value(r, status).toString() == QStringLiteral("Закрыто");
      const QModelIndex i = m->index(r, status);
      // The colour follows the status text of the row: dark green for a closed reminder, navy for
      // any other.
      QCOMPARE(i.data(Qt::ForegroundRole).value<QColor>(), closed ? QColor(Qt::darkGreen) : QColor(0, 0, 0x80));
      // Only rows that are not closed get a font of their own; closed ones keep the grid's
      // default.
      QCOMPARE(i.data(Qt::FontRole).isValid(), !closed);
    }
  }

  // ---------------------------------------------------------------- commands

  void buttonsFollowTheOwner_data() {
    // changeEnabled covers edit, delete, close and open together. A user may change his own
    // reminders only, an administrator anybody's, and a guest none, not even his own.
    QTest::addColumn<QString>("role");
    QTest::addColumn<bool>("own");
    QTest::addColumn<bool>("changeEnabled");
    QTest::newRow("user, own") << kRoleUser << true << true;
    QTest::newRow("user, another's") << kRoleUser << false << false;
    QTest::newRow("administrator, another's") << kRoleAdmin << false << true;
    QTest::newRow("guest, own") << kRoleGuest << true << false;
  }
  void buttonsFollowTheOwner() {
    QFETCH(QString, role);
    QFETCH(bool, own);
    QFETCH(bool, changeEnabled);
    const int id = role == kRoleAdmin ? m_admin : role == kRoleUser ? m_user : m_guest;
    logIn(id, role);
    auto f = window();
    f->ApplyRights();
    showCalendar(*f);
    // The reminder must be visible to the role under test. r4 suits as "another's" for a user
    // because it is shared with him, and for the administrator because he sees everything.
    selectReminder(*f, own ? (role == kRoleGuest ? r5 : r1) : r4);
    for (QToolButton* b : {calendarControl<QToolButton>(*f, "btnCalEdit"), calendarControl<QToolButton>(*f, "btnCalDelete"), calendarControl<QToolButton>(*f, "btnCalClose"), calendarControl<QToolButton>(*f, "btnCalOpen")})
      QCOMPARE(b->isEnabled(), changeEnabled);
    // Adding depends on the role alone, not on the selected row.
    QCOMPARE(calendarControl<QToolButton>(*f, "btnCalNew")->isEnabled(), role != kRoleGuest);
    // No editor for a refused user, by the handler, Enter or the Delete key.
    bool opened = false;
    // onModal() would fail here when no dialog opens, and that is the expected result for half of
    // the rows. This probe only notes whether an editor appeared, and closes it.
    QTimer probe;
    probe.setSingleShot(true);
    connect(&probe, &QTimer::timeout, [&] {
      if (auto* w = qobject_cast<TfmRemind*>(QApplication::activeModalWidget())) {
        opened = true;
        w->reject();
      }
    });
    // If the editor opens, its event loop fires the probe. If the command is refused, the timer
    // stays pending and can still catch an editor opened by the Enter key below.
    probe.start(0);
    f->CalendarPage()->btnCalEdit_Click();
    QCOMPARE(opened, changeEnabled);
    if (!changeEnabled) {
      QTest::keyClick(calendarControl<TGrid>(*f, "cxGridDBTableView1")->View(), Qt::Key_Return);
      QVERIFY(!opened);
      QTest::keyClick(calendarControl<TGrid>(*f, "cxGridDBTableView1")->View(), Qt::Key_Delete);
      // The handler is called directly as well, since a disabled button would hide a missing check
      // inside it. The question must not even be asked.
      f->CalendarPage()->btnCalDelete_Click();
      QVERIFY(!m_prompter->Saw(QStringLiteral("Удалить выбранную запись?")));
      f->CalendarPage()->btnCalClose_Click();
      // Nothing was deleted or closed: all five reminders are there, and r2 is still the only
      // closed one.
      QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Remembers")), 5);
      QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Remembers WHERE f_Status = 'Закрыто'")), 1);
    }
  }

  void addEditCloseOpenDelete() {
    logIn(m_user, kRoleUser);
    auto f = window();
    f->ApplyRights();
    showCalendar(*f);
    // Reads the client's last update time, which changes to his reminders are expected to set.
    const auto stamp = [&](qint64 client) {
      return db().Scalar(QStringLiteral("SELECT f_UpdateDate FROM Clients WHERE f_InternalId = @0"), {client}).toString();
    };
    // kNow in the form in which the database stores it.
    const QString now = QStringLiteral("2026-06-15 17:50:00");

    // Add, on the day chosen, shared with Петров.
    f->CalendarPage()->CalendDaySelect(QDate(2026, 7, 1));
    // The editor must come up with the day chosen in the calendar, not with today.
    onModal<TfmRemind>([&](TfmRemind* e) {
      QCOMPARE(e->_date->value(), QDate(2026, 7, 1));
      e->ClientId = 101;
      e->_note->setPlainText(QStringLiteral("новое"));
      for (int i = 1; i < e->RzCheckList1->count(); ++i)
        if (e->RzCheckList1->item(i)->text() == QStringLiteral("Петров"))
          e->RzCheckList1->item(i)->setCheckState(Qt::Checked);
      // Clicking OK ends the editor's exec(), so btnCalNew_Click() continues and saves before it
      // returns.
      e->btnOk->click();
    });
    f->CalendarPage()->btnCalNew_Click();
    // Finds the new row by its note, which no reminder from init() has. No match would read as 0,
    // hence the check that follows.
    const qint64 added = db().Scalar(QStringLiteral("SELECT f_id FROM Remembers WHERE f_Note = 'новое'")).toLongLong();
    QVERIFY(added > 0);
    // Joins four columns so that one comparison covers them: status, the shown flag, owner and
    // client. A NULL in any of them makes the whole result NULL and fails the test.
    QCOMPARE(db().Scalar(QStringLiteral("SELECT f_Status || '|' || f_onshow || '|' || f_user || '|' || f_Client FROM "
                                        "Remembers WHERE f_id = @0"),
                         {added})
                 .toString(),
             QStringLiteral("Открыто|0|%1|101").arg(m_user));
    // The name ticked in the editor must have become exactly one access row for Петров.
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM RemUsersDostup WHERE id_rem = @0 AND id_user = @1"),
                   {added, m_other}),
             1);
    QCOMPARE(stamp(101), now);
    QVERIFY(shownIds(*f).contains(added));

    // Edit.
    calendarControl<TDateEdit>(*f, "RemDateA")->clearValue();
    // The list still shows only 1 July from the day chosen above. Both ends are cleared, or r1 of
    // 10 March would not be there to select.
    calendarControl<TDateEdit>(*f, "RemDateB")->clearValue();
    selectReminder(*f, r1);
    onModal<TfmRemind>([&](TfmRemind* e) {
      QCOMPARE(e->_note->toPlainText(), QStringLiteral("своё"));
      e->_note->setPlainText(QStringLiteral("изменено"));
      e->btnOk->click();
    });
    f->CalendarPage()->btnCalEdit_Click();
    QCOMPARE(db().Scalar(QStringLiteral("SELECT f_Note FROM Remembers WHERE f_id = @0"), {r1}).toString(),
             QStringLiteral("изменено"));

    // Close and reopen, each stamping the client.
    db().Exec(QStringLiteral("UPDATE Clients SET f_UpdateDate = NULL"));
    selectReminder(*f, r1);
    calendarControl<QToolButton>(*f, "btnCalClose")->click();
    QCOMPARE(db().Scalar(QStringLiteral("SELECT f_Status FROM Remembers WHERE f_id = @0"), {r1}).toString(),
             QStringLiteral("Закрыто"));
    // The clock stands still, so an earlier stamp would have the same text. Because the column was
    // set to NULL before closing, a match here shows that closing wrote it.
    QCOMPARE(stamp(101), now);
    QCOMPARE(f->CalendarPage()->CurrentReminderId(), r1);  // the row is kept
    calendarControl<QToolButton>(*f, "btnCalOpen")->click();
    QCOMPARE(db().Scalar(QStringLiteral("SELECT f_Status FROM Remembers WHERE f_id = @0"), {r1}).toString(),
             QStringLiteral("Открыто"));

    // Delete by the Delete key, after the question; "No" keeps it.
    db().Exec(QStringLiteral("UPDATE Clients SET f_UpdateDate = NULL"));
    selectReminder(*f, r1);
    // The answer is queued before the key press, because the question is asked and answered inside
    // the key handler.
    m_prompter->Answer(false);
    // The key goes to the grid's inner view, the widget that has the focus when a user works in
    // the list.
    QTest::keyClick(calendarControl<TGrid>(*f, "cxGridDBTableView1")->View(), Qt::Key_Delete);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Remembers WHERE f_id = @0"), {r1}), 1);
    m_prompter->Answer(true);
    QTest::keyClick(calendarControl<TGrid>(*f, "cxGridDBTableView1")->View(), Qt::Key_Delete);
    QVERIFY(m_prompter->Saw(QStringLiteral("Удалить выбранную запись?")));
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Remembers WHERE f_id = @0"), {r1}), 0);
    QCOMPARE(stamp(101), now);
    // The list stays on the user's other reminder.
    QCOMPARE(f->CalendarPage()->CurrentReminderId(), added);
  }

  // The day marks and the count in the status line follow an add, an edit
  // and a close at once, without showing the page again.
  void marksAndCountFollowChanges() {
    // Unlike addEditCloseOpenDelete(), which checks the database, this test checks the screen, and
    // it calls showCalendar() only once.
    logIn(m_user, kRoleUser);
    auto f = window();
    f->ApplyRights();
    showCalendar(*f);
    auto* calendar = calendarControl<TYearCalendar>(*f, "Calend");
    const QDate day(2026, 7, 1), next(2026, 7, 2);
    // "other" is the lime of a day with a closed reminder; "open" is the yellow of a day with open
    // ones only.
    const QColor open(0xFF, 0xFF, 0x00), other(0x00, 0xFF, 0x00);
    QVERIFY(!calendar->DayColor(day).isValid());
    // Narrows the list to 1 July, which is empty, so the count can be followed from 0 to 1 and
    // back to 0.
    f->CalendarPage()->CalendDaySelect(day);
    QCOMPARE(f->textSize->text(), QStringLiteral("Количество напоминаний: 0"));

    onModal<TfmRemind>([&](TfmRemind* e) {
      e->ClientId = 101;
      e->_note->setPlainText(QStringLiteral("новое"));
      e->btnOk->click();
    });
    calendarControl<QToolButton>(*f, "btnCalNew")->click();
    QCOMPARE(f->textSize->text(), QStringLiteral("Количество напоминаний: 1"));
    QCOMPARE(calendar->DayColor(day), open);

    // No row is selected here: the reminder just added must already be the current one for the
    // button to act on it.
    calendarControl<QToolButton>(*f, "btnCalClose")->click();
    QCOMPARE(calendar->DayColor(day), other);
    // Closing changes the mark but not the count, since closed reminders stay in the list.
    QCOMPARE(f->textSize->text(), QStringLiteral("Количество напоминаний: 1"));
    calendarControl<QToolButton>(*f, "btnCalOpen")->click();
    QCOMPARE(calendar->DayColor(day), open);

    // Moved to the next day: it leaves the day's list and its mark moves.
    onModal<TfmRemind>([&](TfmRemind* e) {
      // The list still shows 1 July, so a reminder moved to 2 July must drop out of it.
      e->_date->setValue(next);
      e->btnOk->click();
    });
    calendarControl<QToolButton>(*f, "btnCalEdit")->click();
    QCOMPARE(f->textSize->text(), QStringLiteral("Количество напоминаний: 0"));
    QVERIFY(!calendar->DayColor(day).isValid());
    QCOMPARE(calendar->DayColor(next), open);
    // The other days keep their marks.
    QCOMPARE(calendar->DayColor(QDate(2026, 4, 1)), open);
  }

  void goToClient() {
    logIn(m_admin, kRoleAdmin);
    auto f = window();
    // Only the first row comes at once; the client is read in the background.
    f->ClientsPage()->List()->FirstRows = 1;
    // With one row loaded at first, client 103 is not expected among the rows at hand, so the jump
    // has to work for a client who has yet to be read.
    f->ReloadClientList();
    showCalendar(*f);
    selectReminder(*f, r4);
    calendarControl<QToolButton>(*f, "gotoClientBtn")->click();
    QCOMPARE(f->pageControl->currentWidget(), f->clientTabSheet);
    QCOMPARE(f->GotoClientId, 103);
    // Checked straight after the click, without waiting: the right client must be current by the
    // time the command returns.
    QCOMPARE(f->ClientsPage()->List()->CurrentClientId(), 103);
    // A reminder without a client only switches the page.
    showCalendar(*f);
    selectReminder(*f, r3);
    calendarControl<QToolButton>(*f, "gotoClientBtn")->click();
    // The 103 left by the first jump must be gone, or the page would go to the previous client
    // again.
    QCOMPARE(f->GotoClientId, 0);
    QCOMPARE(f->pageControl->currentWidget(), f->clientTabSheet);
  }

  // ---------------------------------------------------------------- timers

  void sessionEnds_data() {
    QTest::addColumn<bool>("deleted");
    QTest::newRow("login elsewhere") << false;
    QTest::newRow("account deleted") << true;
  }
  void sessionEnds() {
    QFETCH(bool, deleted);
    // The code in the database and the one in the session start out equal, at 7, which means that
    // this login is still the current one.
    db().Exec(QStringLiteral("UPDATE Users SET f_EnterCode = 7 WHERE f_Id = @0"), {m_user});
    logIn(m_user, kRoleUser, 7);
    auto f = window();
    f->show();
    // Started by hand so that the last check can tell that the check itself stopped it. The ticks
    // are called directly, without waiting for the interval.
    f->EnterCodeTextTimer->start();
    f->EnterCodeTextTimerTimer();
    QVERIFY(f->isVisible());
    QVERIFY(m_prompter->shown.isEmpty());
    // Two ways to lose the session: the account is gone, or its code is now 8 while the session
    // still holds 7, as after a login elsewhere.
    if (deleted) db().Exec(QStringLiteral("DELETE FROM Users WHERE f_Id = @0"), {m_user});
    else db().Exec(QStringLiteral("UPDATE Users SET f_EnterCode = 8 WHERE f_Id = @0"), {m_user});
    f->EnterCodeTextTimerTimer();
    f->EnterCodeTextTimerTimer();  // a late tick says nothing more
    // Exactly one text after two ticks. It also shows that no closing question was asked, since
    // that would be recorded here too.
    QCOMPARE(m_prompter->Texts(), QStringList{deleted ? SessionCheck::kDeletedText : SessionCheck::kOtherLoginText});
    QCOMPARE(m_prompter->shown.first().kind, QStringLiteral("info"));
    QVERIFY(!f->isVisible());  // without the closing question
    QVERIFY(!f->EnterCodeTextTimer->isActive());
  }

  void popUps_data() {
    QTest::addColumn<QString>("lead");
    QTest::addColumn<QString>("due");
    QTest::addColumn<QString>("status");
    QTest::addColumn<bool>("shared");
    QTest::addColumn<QTime>("now");
    QTest::addColumn<bool>("popsUp");
    const QString yesterday18 = QStringLiteral("2026-06-14 18:00:00");
    // The time of day decides, even for an overdue reminder: 18:00 less 0:15 is 17:45, so 17:50 is
    // late enough and 17:40 in the next row is not.
    QTest::newRow("lead 0:15, yesterday 18:00, now 17:50") << "00:15" << yesterday18 << "Открыто" << true << QTime(17, 50) << true;
    QTest::newRow("lead 0:15, yesterday 18:00, now 17:40") << "00:15" << yesterday18 << "Открыто" << true << QTime(17, 40) << false;
    QTest::newRow("lead 0:15, today 18:00, now 17:50") << "00:15" << "2026-06-15 18:00:00" << "Открыто" << true << QTime(17, 50) << true;
    // Only ten minutes are left, but the due time is past midnight, and a reminder dated tomorrow
    // does not pop up today.
    QTest::newRow("lead 0:15, tomorrow 00:05, now 23:55") << "00:15" << "2026-06-16 00:05:00" << "Открыто" << true << QTime(23, 55) << false;
    // A lead of zero turns pop-ups off: even at 23:59, long after 18:00, nothing appears.
    QTest::newRow("lead 0") << "00:00" << yesterday18 << "Открыто" << true << QTime(23, 59) << false;
    // With a lead of 2:00 the window opens at 16:00, so at 17:50 the time would allow a pop-up. In
    // this row only the status prevents it, in the next only the missing access row.
    QTest::newRow("closed") << "02:00" << yesterday18 << "Закрыто" << true << QTime(17, 50) << false;
    QTest::newRow("not shared") << "02:00" << yesterday18 << "Открыто" << false << QTime(17, 50) << false;
  }
  void popUps() {
    QFETCH(QString, lead);
    QFETCH(QString, due);
    QFETCH(QString, status);
    QFETCH(bool, shared);
    QFETCH(QTime, now);
    QFETCH(bool, popsUp);
    // Removes the reminders from init(), so that at most one pop-up can appear.
    db().Exec(QStringLiteral("DELETE FROM Remembers"));
    // The lead time is stored as a date and time on the base day 1899-12-30, of which only the
    // time counts: "00:15" becomes "1899-12-30 00:15:00".
    db().Exec(QStringLiteral("UPDATE Users SET f_rememberTime = @0 WHERE f_Id = @1"),
              {QStringLiteral("1899-12-30 %1:00").arg(lead), m_user});
    // The owner is 0, so the access row added below is what links the reminder to the user.
    const qint64 id = CrmRows::AddReminder(db(), 101, 0, due, QStringLiteral("позвонить"), status);
    if (shared) share(id, m_user, 101);
    // Keeps the day of kNow and replaces the time. "now" is captured by value because the clock
    // function stays in place until cleanup(), after this local variable is gone.
    Seams::SetNow([now] { return QDateTime(kNow.date(), now); });
    logIn(m_user, kRoleUser);
    auto f = window();
    f->show();
    f->EnterCodeTextTimer->start();
    f->EnterCodeTextTimerTimer();
    QCOMPARE(popups(*f), popsUp ? 1 : 0);
    QVERIFY(f->EnterCodeTextTimer->isActive());  // started again after the pop-ups
    // The rest concerns a pop-up on the screen, so rows that expect none end here.
    if (!popsUp) return;
    TRememberMini* popup = f->findChildren<TRememberMini*>().first();
    QCOMPARE(popup->ReminderId, QString::number(id));
    QCOMPARE(popup->_note->toPlainText(), QStringLiteral("позвонить"));
    // One pop-up per reminder while it is on the screen.
    f->EnterCodeTextTimerTimer();
    QCOMPARE(popups(*f), 1);
    // Closed, it does not come back.
    popup->close();
    // Closing the pop-up sets the shown flag in the database. That flag keeps the next tick from
    // showing it again.
    QCOMPARE(count(QStringLiteral("SELECT f_onshow FROM Remembers WHERE f_id = @0"), {id}), 1);
    f->EnterCodeTextTimerTimer();
    QCOMPARE(popups(*f), 0);
  }

  // "OK" of a pop-up reads the calendar's list again first.
  void popUpOkReloadsTheCalendar() {
    db().Exec(QStringLiteral("DELETE FROM Remembers"));
    db().Exec(QStringLiteral("UPDATE Users SET f_rememberTime = '1899-12-30 00:15:00' WHERE f_Id = @0"), {m_user});
    const qint64 id = CrmRows::AddReminder(db(), 101, 0, QStringLiteral("2026-06-15 18:00:00"), QStringLiteral("позвонить"),
                                           QStringLiteral("Открыто"));
    share(id, m_user, 101);
    Seams::SetNow([] { return QDateTime(kNow.date(), QTime(17, 50)); });
    logIn(m_user, kRoleUser);
    auto f = window();
    f->show();
    showCalendar(*f);
    // Taken after the page was shown, so it is the size of the list as loaded.
    const int before = f->CalendarPage()->Reminders()->RecordCount();
    f->EnterCodeTextTimerTimer();
    QCOMPARE(popups(*f), 1);
    CrmRows::AddReminder(db(), 101, m_user, QStringLiteral("2026-06-20 10:00:00"), QStringLiteral("новое"));
    // The row went straight into the database, past the window, so the loaded list must not know
    // of it yet. This makes the growth by one after "OK" proof of a reload.
    QCOMPARE(f->CalendarPage()->Reminders()->RecordCount(), before);
    f->findChildren<TRememberMini*>().first()->btnOk->click();
    QCOMPARE(f->CalendarPage()->Reminders()->RecordCount(), before + 1);
    QCOMPARE(popups(*f), 0);
  }

  void countInTheCaption() {
    logIn(m_user, kRoleUser);
    // Everything is closed first, so the count below comes only from the reminders that the test
    // opens itself.
    db().Exec(QStringLiteral("UPDATE Remembers SET f_Status = 'Закрыто'"));
    auto f = window();
    QVERIFY(!f->TimerCalcCount->isActive());
    showCalendar(*f);
    QVERIFY(f->TimerCalcCount->isActive());  // started by the page change
    const int tab = f->pageControl->indexOf(f->dateTabSheet);
    // Three that m_user may see for different reasons: his own, the one for everybody and the
    // shared one. They make the 3 in the caption.
    db().Exec(QStringLiteral("UPDATE Remembers SET f_Status = 'Открыто' WHERE f_id IN (@0, @1, @2)"), {r1, r3, r4});
    // An open reminder without a date, and another user's, do not count.
    CrmRows::AddReminder(db(), 101, m_user, QString(), QStringLiteral("без даты"));
    // The date is set to NULL in a separate step, so the row has no date whatever AddReminder()
    // stored for an empty string.
    db().Exec(QStringLiteral("UPDATE Remembers SET f_Date = NULL WHERE f_Note = 'без даты'"));
    CrmRows::AddReminder(db(), 101, m_other, QStringLiteral("2026-06-01 10:00:00"), QStringLiteral("чужое"));
    f->TimerCalcCountTimer();
    QCOMPARE(f->pageControl->tabText(tab), QStringLiteral("Календарь (3)"));
    QCOMPARE(f->pageControl->tabBar()->tabTextColor(tab), QColor(Qt::red));
    // The reminder without a date and the other user's one stay open. The caption must still lose
    // its number, which shows again that they are not counted.
    db().Exec(QStringLiteral("UPDATE Remembers SET f_Status = 'Закрыто' WHERE f_id IN (@0, @1, @2)"), {r1, r3, r4});
    f->TimerCalcCountTimer();
    // At zero the number disappears altogether; the caption does not become "(0)".
    QCOMPARE(f->pageControl->tabText(tab), QStringLiteral("Календарь"));
    QVERIFY(f->pageControl->tabBar()->tabTextColor(tab) != QColor(Qt::red));
  }

  // ---------------------------------------------------------------- settings

  void ownOrganisationPages() {
    logIn(m_admin, kRoleAdmin);
    auto f = window();
    // Filled while the dialog is open and compared after it has closed. Only the address of the
    // page is compared.
    QWidget* seen = nullptr;
    onModal<TfrmReqnBank>([&](TfrmReqnBank* w) {
      seen = w->Requisits->currentWidget();
      w->reject();
    });
    SettingsButton(*f, "RzbtnSotr")->click();
    // Both buttons open the same organisation window; what differs is the page it starts on,
    // employees here and the main details below.
    QCOMPARE(seen, f->SettingsPage()->ReqnBankForm()->Employee);
    onModal<TfrmReqnBank>([&](TfrmReqnBank* w) {
      seen = w->Requisits->currentWidget();
      w->reject();
    });
    SettingsButton(*f, "RzbtnRnB")->click();
    QCOMPARE(seen, f->SettingsPage()->ReqnBankForm()->MainR);
  }

  // The help buttons of the organisation window and of its employees page
  // open the main window's help; the program folder has no help index.
  void ownOrganisationHelpButtons() {
    logIn(m_admin, kRoleAdmin);
    auto f = window();
    // The window is used without being shown, so its buttons can be clicked outside any exec().
    TfrmReqnBank* w = f->SettingsPage()->ReqnBankForm();
    for (QToolButton* help : {w->orgHelpButton, w->frmSotrudnik->RzToolButton4}) {
      // Cleared for each button, so the single message counted below belongs to this click.
      m_prompter->Clear();
      help->click();
      QCOMPARE(m_prompter->Texts().size(), 1);
      QVERIFY2(m_prompter->Texts().first().startsWith(QStringLiteral("Не удалось открыть файл ")), qPrintable(m_prompter->Texts().first()));
      QVERIFY(m_prompter->Texts().first().endsWith(QStringLiteral("help.ini")));
    }
    // F1 in an employee's contact card: the help's start page in this main
    // window's help window.
    QVERIFY(QDir(m_tree->Bin()).mkpath(QStringLiteral("../Reports/help")));
    // Gives F1 a start page to open. It lies beside the program folder, in Reports/help, where the
    // help is looked for.
    QFile index(m_tree->Bin() + QStringLiteral("/../Reports/help/index.htm"));
    QVERIFY(index.open(QIODevice::WriteOnly));
    index.write("<html><head><title>Содержание</title></head><body></body></html>");
    index.close();
    m_prompter->Clear();
    QString shown;
    onModal<TcontactEditorForm>([&](TcontactEditorForm* card) {
      QTest::keyClick(card, Qt::Key_F1);
      // Read while the card is still open, to show that help works from inside a modal window.
      shown = QFileInfo(f->HelpWindow()->CurrentPage()).fileName();
      // reject() is virtual, so calling it through QDialog still runs the card's own version if it
      // has one.
      static_cast<QDialog*>(card)->reject();
    });
    w->frmSotrudnik->addOurFaceBtn->click();
    QCOMPARE(shown, QStringLiteral("index.htm"));
    QCOMPARE(m_prompter->Texts(), QStringList());
    QVERIFY(f->HelpWindow()->isVisible());
  }

  void usersPageAndOwnSettingsReloadTheCard() {
    logIn(m_admin, kRoleAdmin);
    auto f = window();
    // The card is loaded by hand because its hooks, replaced below, exist only with it.
    f->ClientsPage()->LoadClientCard();
    QVERIFY(f->ClientsPage()->Card());
    int access = 0, reminders = 0;
    // The original hooks are kept and called from the counting ones, so the card still loads its
    // data as usual.
    const auto oldAccess = f->ClientsPage()->Card()->Hooks.LoadAccess;
    const auto oldReminders = f->ClientsPage()->Card()->Hooks.LoadReminders;
    f->ClientsPage()->Card()->Hooks.LoadAccess = [&] {
      ++access;
      if (oldAccess) oldAccess();
    };
    f->ClientsPage()->Card()->Hooks.LoadReminders = [&] {
      ++reminders;
      if (oldReminders) oldReminders();
    };
    QWidget* seen = nullptr;
    onModal<TfrmReqnBank>([&](TfrmReqnBank* w) {
      seen = w->Requisits->currentWidget();
      // Still zero while the window is open: the access list is to be read again after it closes,
      // when changes to the users are complete.
      QCOMPARE(access, 0);
      w->reject();
    });
    SettingsButton(*f, "UsersButton")->click();
    QCOMPARE(seen, f->SettingsPage()->ReqnBankForm()->UsersPage);
    QCOMPARE(access, 1);
    int settingsShown = 0;
    // Replaces the user's settings window with a counter. The check inside shows the order:
    // settings first, then the reminders are reloaded.
    f->SettingsPage()->OnUserSettings = [&] {
      ++settingsShown;
      QCOMPARE(reminders, 0);
    };
    SettingsButton(*f, "RzToolButton14")->click();
    QCOMPARE(settingsShown, 1);
    QCOMPARE(reminders, 1);
  }

  void guestRefusals() {
    logIn(m_guest, kRoleGuest);
    auto f = window();
    f->ApplyRights();
    for (const char* name : {"NastrSist", "SaveDBButton", "btnLoadFromExcel", "RzbtnRnB", "RzbtnSotr",
                             "RzbtnProductWindowOpen", "UsersButton"}) {
      auto* b = f->findChild<QToolButton*>(QString::fromLatin1(name));
      QVERIFY2(b && !b->isEnabled(), name);
    }
    // The buttons are disabled, so the handlers are called directly. Each must refuse by itself,
    // with one message, which gives the list of two equal texts.
    f->SettingsPage()->UsersButtonClick();
    f->SettingsPage()->updateBDClick();
    QCOMPARE(m_prompter->Texts(), QStringList(2, QStringLiteral("Команда доступна только администратору.")));
    QCOMPARE(m_prompter->Pending(), 0);
  }

  // The settings tab's administration, "Сохранить базу" among it, is
  // disabled for a user as for a guest, and offered to an administrator.
  void administrationButtonsByRole_data() {
    QTest::addColumn<QString>("role");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("administrator") << kRoleAdmin << true;
    QTest::newRow("user") << kRoleUser << false;
    QTest::newRow("guest") << kRoleGuest << false;
  }
  void administrationButtonsByRole() {
    QFETCH(QString, role);
    QFETCH(bool, enabled);
    logIn(role == kRoleAdmin ? m_admin : role == kRoleUser ? m_user : m_guest, role);
    auto f = window();
    f->ApplyRights();
    // These are the administration buttons, looked up in the whole form. The result must be the
    // same for a user and a guest, so being logged in as a user is not enough.
    for (const char* name : {"UsersButton", "NastrSist", "SaveDBButton", "btnLoadFromExcel", "RzbtnRnB", "RzbtnSotr"}) {
      auto* b = f->findChild<QToolButton*>(QString::fromLatin1(name));
      QVERIFY2(b, name);
      QVERIFY2(b->isEnabled() == enabled, name);
    }
  }

  void databasePathAnsweredNoAndYes() {
    logIn(m_admin, kRoleAdmin);
    Tdata module(m_tree->Bin());
    m_tree->WritePathFile(m_tree->DatabasePath());
    // The first show lists open reminders in a window of their own: none here.
    db().Exec(QStringLiteral("UPDATE Remembers SET f_Status = 'Закрыто'"));
    auto f = window();
    // The form keeps the address of a local object. The module is declared before the form, so it
    // is destroyed after it.
    f->DataModule = &module;
    int restarts = 0;
    // Counts the restarts instead of starting the program again, which would end the test.
    f->RestartProgram = [&] { ++restarts; };
    f->show();
    onModal<TChangeDBFrom>([](TChangeDBFrom* w) { w->accept(); });
    // Queued before the command, since the question comes up inside it, once the dialog has been
    // accepted.
    m_prompter->Answer(false);  // "No" at the closing question
    f->SettingsPage()->DBPathButtonClick();
    QVERIFY(f->isVisible());
    QCOMPARE(restarts, 0);
    // A "No" leaves everything as it was: the window is open, nothing restarts and the path file
    // still names the database.
    QCOMPARE(ProgramFolder::ReadPathFile(m_tree->Bin()), m_tree->DatabasePath());
    onModal<TChangeDBFrom>([](TChangeDBFrom* w) { w->accept(); });
    m_prompter->Answer(true);
    f->SettingsPage()->DBPathButtonClick();
    QCOMPARE(restarts, 1);
    // After "Yes" the path file holds a single space instead of a path, so the old database is no
    // longer named there.
    QCOMPARE(ProgramFolder::ReadPathFile(m_tree->Bin()), QStringLiteral(" "));
  }

  void upgradeFromChosenSchema() {
    logIn(m_admin, kRoleAdmin);
    Tdata module(m_tree->Bin());
    // The module gets a connection of its own to the same database file, next to the one the test
    // uses through db().
    module.adoConnection.SetPath(m_tree->DatabasePath());
    module.adoConnection.Open();
    auto f = window();
    f->DataModule = &module;
    // A file that is no database.
    const QString bad = m_tree->Bin() + QStringLiteral("/bad.scheme");
    QFile file(bad);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // 4096 bytes of 'x' lack the header of an SQLite file, so the file exists and can be read but
    // cannot be used as a database.
    file.write(QByteArray(4096, 'x'));
    file.close();
    // Here the queued answer is a file path, given when the command asks for the schema file.
    m_prompter->Answer(bad);
    f->SettingsPage()->updateBDClick();
    QVERIFY2(m_prompter->Texts().endsWith(QStringLiteral("Ошибка при открытии базы данных")), qPrintable(m_prompter->Texts().join(QLatin1Char('|'))));
    // The reference schema: a table it has and the database lacks is added.
    db().Exec(QStringLiteral("DROP TABLE RemUsersDostup"));
    m_prompter->Clear();
    // The reference schema lies beside the database, under the same name with ".scheme" added.
    m_prompter->Answer(m_tree->DatabasePath() + QStringLiteral(".scheme"));
    f->SettingsPage()->updateBDClick();
    // (Steps that need the print databases, not open here, report their own problem.)
    QVERIFY(QStringList({QStringLiteral("Обновление завершено"), QStringLiteral("Ошибка при обновлении")})
                .contains(m_prompter->Texts().last()));
    // Whichever closing message appeared, the dropped table must be back, exactly once.
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE name = 'RemUsersDostup'")), 1);
    module.adoConnection.Close();
  }
};

ORVANTA_TEST_MAIN(TestCalendar);

}  // namespace tst_calendar
#include "tst_calendar.moc"
