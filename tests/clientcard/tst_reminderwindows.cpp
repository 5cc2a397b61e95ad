// The list of open reminders, the reminder editor, the pop-up and the client
// picker on the offscreen platform against a real database, with the
// scripted prompter.
#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QtTest>
#include <functional>
#include <memory>

#include "CrmRows.h"
#include "ScriptedPrompter.h"
#include "Seams.h"
#include "TConnection.h"
#include "TDateEdit.h"
#include "TDataSet.h"
#include "TGrid.h"
#include "ReminderAccessList.h"
#include "TMainForm.h"
#include "TRememberMini.h"
#include "TSession.h"
#include "TestSession.h"
#include "TestTree.h"
#include "TfmBankList.h"
#include "TfmFastClientList.h"
#include "TfmKLADR.h"
#include "TfmRemembers.h"
#include "TfmRemind.h"
#include "TestRegistry.h"

namespace tst_reminderwindows {

namespace {

// Runs f on the modal window that the next exec() opens.
template <typename W>
void onModal(std::function<void(W*)> f) {
  // A zero timer fires once an event loop runs, so the callback gets its turn inside the exec() of
  // the window under test. Queue it before the call that opens the window. Variables captured by
  // reference must live until that call returns.
  QTimer::singleShot(0, [f] {
    auto* w = qobject_cast<W*>(QApplication::activeModalWidget());
    QVERIFY(w);
    f(w);
  });
}

}  // namespace

// Tests of the reminder windows and pickers, each on its own database. Qt Test calls init before
// and cleanup after each test function and each data row, so rows, session and clock never carry
// over. Tests insert rows through the helpers, drive the real widgets, queue onModal for windows
// that block in exec(), then check both the widgets and the tables.
class TestReminderWindows : public QObject {
  Q_OBJECT
  std::unique_ptr<TestTree> m_tree;
  std::unique_ptr<TConnection> m_db;
  std::unique_ptr<ScriptedPrompter> m_prompter;
  // Ids of the users that init inserts; valid only within the running test.
  int m_user = 0, m_other = 0, m_guest = 0;
  TConnection& db() { return *m_db; }

  qint64 addClient(qint64 number, const QString& name) { return CrmRows::AddClient(db(), number, name); }
  int addUser(const QString& login, const QString& role) { return CrmRows::AddUser(db(), login, role); }
  // Client 0 means a reminder without a client, user 0 one meant for everybody. The date is text
  // in the form yyyy-MM-dd HH:mm:ss.
  qint64 addReminder(qint64 client, int user, const QString& date, const QString& note) {
    return CrmRows::AddReminder(db(), client, user, date, note);
  }
  int count(const QString& sql, const QVariantList& p = {}) { return db().Scalar(sql, p).toInt(); }

private slots:
  void init() {
    m_tree = std::make_unique<TestTree>();
    m_db = m_tree->Connect();
    m_prompter = std::make_unique<ScriptedPrompter>();
    m_user = addUser(QStringLiteral("Иванов"), kRoleUser);
    m_other = addUser(QStringLiteral("Петров"), kRoleUser);
    m_guest = addUser(QStringLiteral("Гость"), kRoleGuest);
    LogInAs(m_user, kRoleUser, QStringLiteral("Иванов"));
    // Fixes the clock at 3 June 2024, 09:30. The dates in the tests are chosen around it: what
    // counts as due today and the date a new reminder starts with both depend on it.
    Seams::SetNow([] { return QDateTime(QDate(2024, 6, 3), QTime(9, 30)); });
  }
  // Undoes init in reverse: the clock and session are global and would leak into the next test,
  // and the connection has to go before the tree that opened it.
  void cleanup() {
    Seams::SetNow({});
    Tests::Session().Clear();
    m_prompter.reset();
    m_db.reset();
    m_tree.reset();
  }

  // Not shown at all without open reminders; shown with them; a filter that
  // finds nothing closes it.
  void listAfterLogin() {
    TfmRemembers list(m_db.get(), Tests::Session());
    QVERIFY(!list.ShowAtLogin());
    QVERIFY(!list.isVisible());
    addReminder(0, m_user, QStringLiteral("2024-06-10 10:00:00"), QStringLiteral("потом"));
    addReminder(0, 0, QStringLiteral("2024-06-11 10:00:00"), QStringLiteral("всем"));
    // Due on the fixed today but owned by another user. If it leaked in, the list would have three
    // rows and the filter for today would not come up empty.
    addReminder(0, m_other, QStringLiteral("2024-06-03 10:00:00"), QStringLiteral("чужое"));
    // Starts at -1 so that the comparison with 2 also fails when the callback never ran.
    int shownRows = -1;
    onModal<TfmRemembers>([&](TfmRemembers* w) {
      shownRows = w->grid->RowCount();
      QCOMPARE(w->windowTitle(), QStringLiteral("Орванта.Напоминания"));
      QCOMPARE(w->btnCalNew->text(), QStringLiteral("Дoбавить"));
      w->todayBtn->click();  // nothing due today: the window goes
    });
    // Should it stay, it is closed here and the test fails.
    auto stuck = std::make_shared<bool>(false);
    // A window that stayed open would block ShowAtLogin for good, so after three seconds it is
    // rejected and the flag set. With list as the timer's context, the timer dies together with
    // it.
    QTimer::singleShot(3000, &list, [&list, stuck] {
      if (!list.isVisible()) return;
      *stuck = true;
      list.reject();
    });
    // True although the window closed itself: the result tells that there was something to show,
    // not how it ended.
    QVERIFY(list.ShowAtLogin());
    QCOMPARE(shownRows, 2);
    QVERIFY(!*stuck);
    QVERIFY(!list.isVisible());
    QCOMPARE(list.CloseOnPaint, quint8(1));
  }

  // Close, delete and edit by role: a guest may add and close only.
  void listCommandsByRole_data() {
    QTest::addColumn<QString>("role");
    QTest::addColumn<bool>("mayEdit");
    QTest::newRow("user") << kRoleUser << true;
    QTest::newRow("guest") << kRoleGuest << false;
  }
  void listCommandsByRole() {
    QFETCH(QString, role);
    QFETCH(bool, mayEdit);
    const int me = role == kRoleGuest ? m_guest : m_user;
    // Replaces the login made by init, so that the reminders below belong to the user whose role
    // is tested.
    LogInAs(me, role);
    const qint64 first = addReminder(0, me, QStringLiteral("2024-06-03 10:00:00"), QStringLiteral("первое"));
    addReminder(0, me, QStringLiteral("2024-06-04 10:00:00"), QStringLiteral("второе"));
    TfmRemembers list(m_db.get(), Tests::Session());
    QVERIFY(list.OpenList(false));
    list.show();
    // Close: the reminder leaves the list.
    list.grid->SetCurrentRow(0);
    // Row 0 has to be the reminder of 3 June, the earlier of the two; the check by its id relies
    // on that order.
    list.btnCalClose->click();
    QCOMPARE(db().Scalar(QStringLiteral("SELECT f_Status FROM Remembers WHERE f_id = @0"), {first}).toString(),
             QStringLiteral("Закрыто"));
    QCOMPARE(list.grid->RowCount(), 1);
    // Edit: the editor opens only for a user; its save keeps owner and f_onshow.
    db().Exec(QStringLiteral("UPDATE Remembers SET f_onshow = 1"));
    bool opened = false;
    // For a guest nothing is queued, as no editor may open; opened then stays false.
    if (mayEdit)
      onModal<TfmRemind>([&](TfmRemind* e) {
        opened = true;
        QCOMPARE(e->_note->toPlainText(), QStringLiteral("второе"));
        QVERIFY(e->rbOpened->isChecked());
        e->_note->setPlainText(QStringLiteral("изменено"));
        e->btnOk->click();
      });
    // Calls the handler itself, because click() on a disabled button does nothing and would hide a
    // missing role check in the handler.
    list.btnCalEdit_Click();
    QCOMPARE(opened, mayEdit);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Remembers WHERE f_Note = 'изменено' AND f_user = @0 "
                                  "AND f_onshow = 1"),
                   {me}),
             mayEdit ? 1 : 0);
    // Delete: asked for a user only.
    m_prompter->Answer(true);
    list.btnCalDelete_Click();
    // The closed reminder is still in the table. A user's delete takes the second one and leaves
    // 1; a guest's leaves both, 2.
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Remembers")), mayEdit ? 1 : 2);
  }

  // A new reminder from the list: open, not shown yet, shared with the ticked users.
  void newFromList() {
    const qint64 c = addClient(901, QStringLiteral("ООО Ромашка"));
    addReminder(0, m_user, QStringLiteral("2024-06-10 10:00:00"), QStringLiteral("есть"));
    TfmRemembers list(m_db.get(), Tests::Session());
    QVERIFY(list.OpenList(false));
    onModal<TfmRemind>([&](TfmRemind* e) {
      QCOMPARE(e->_date->value(), QDate(2024, 6, 3));
      QVERIFY(e->rbOpened->isChecked());
      QCOMPARE(e->RzCheckList1->item(0)->text(), QStringLiteral("Выделить всех"));
      // Item 0 ticks everybody, the entries for users start at index 1, and Петров is at index 3.
      QCOMPARE(e->RzCheckList1->count(), 5);
      // Sets the client directly instead of going through the picker.
      e->ClientId = c;
      e->_note->setPlainText(QStringLiteral("новое"));
      e->RzCheckList1->item(3)->setCheckState(Qt::Checked);  // Петров
      e->btnOk->click();
    });
    list.btnCalNewClick();
    // Joins four columns into one string to check them at once. A NULL in any of them makes the
    // whole result NULL, so that fails as well.
    QCOMPARE(db().Scalar(QStringLiteral("SELECT f_Status || '|' || f_onshow || '|' || f_Client || '|' || f_user FROM "
                                        "Remembers WHERE f_Note = 'новое'"))
                 .toString(),
             QStringLiteral("Открыто|0|901|%1").arg(m_user));
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM RemUsersDostup WHERE id_user = @0 AND id_client = @1"),
                   {m_other, c}),
             1);
    // The author always receives his own reminder.
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM RemUsersDostup WHERE id_user = @0"), {m_user}), 1);
    // One row for Петров and one for the author, who was not ticked here; a total of 2 shows that
    // nobody else got access.
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM RemUsersDostup")), 2);
    QVERIFY(db().Scalar(QStringLiteral("SELECT f_UpdateDate FROM Clients")).isValid());
    // The list has reloaded after the editor closed: the reminder from before plus the new one.
    QCOMPARE(list.grid->RowCount(), 2);
  }

  // The editor's user list and its leave question.
  void editorUserListAndCancel() {
    TfmRemind e(m_db.get(), Tests::Session());
    ReminderAccessList::Fill(e.RzCheckList1, 0, 0, *m_db, Tests::Session());
    QListWidget* l = e.RzCheckList1;
    // Ticking one user must leave the others alone; only item 0 spreads its state to the whole
    // list, in both directions.
    l->item(2)->setCheckState(Qt::Checked);
    QCOMPARE(l->item(1)->checkState(), Qt::Unchecked);
    l->item(0)->setCheckState(Qt::Checked);
    for (int i = 1; i < l->count(); ++i) QCOMPARE(l->item(i)->checkState(), Qt::Checked);
    l->item(0)->setCheckState(Qt::Unchecked);
    for (int i = 1; i < l->count(); ++i) QCOMPARE(l->item(i)->checkState(), Qt::Unchecked);

    e.show();
    // The answer has to be in place before the click, since the question is asked and answered
    // inside it. No keeps the editor open, yes rejects it.
    m_prompter->Answer(false);
    e.btnCancel->click();
    QVERIFY(m_prompter->Saw(QStringLiteral("Внесённые изменения будут потеряны. Продолжить?")));
    QVERIFY(e.isVisible());
    m_prompter->Answer(true);
    e.btnCancel->click();
    QVERIFY(!e.isVisible());
    QCOMPARE(e.result(), int(QDialog::Rejected));
  }

  // The pop-up: closed any way, the reminder no longer pops up; one without
  // client says so.
  void popup_data() {
    QTest::addColumn<bool>("byOk");
    QTest::newRow("OK") << true;
    QTest::newRow("title bar") << false;
  }
  void popup() {
    QFETCH(bool, byOk);
    const qint64 rem = addReminder(0, m_user, QStringLiteral("2024-06-03 09:00:00"), QStringLiteral("<b>Позвонить</b>"));
    // A QPointer turns null if the pop-up deletes itself on closing; p is not used after that
    // point.
    QPointer<TRememberMini> p = TRememberMini::ShowFor(rem, m_db.get(), Tests::Session(), nullptr);
    QVERIFY(p);
    QCOMPARE(p->_date->text(), QStringLiteral("03.06.2024"));
    // The note is stored with markup, but the pop-up shows it rendered, so the tags are absent
    // from the plain text.
    QCOMPARE(p->_note->toPlainText(), QStringLiteral("Позвонить"));
    p->gotoClientBtn->click();
    QVERIFY(m_prompter->Saw(QStringLiteral("В данном напоминании клиент не указан.")));
    QVERIFY(p->isVisible());
    if (byOk) p->btnOk->click();
    else p->close();
    // f_onshow is 0 for a new reminder and 1 once its pop-up has been closed.
    QCOMPARE(db().Scalar(QStringLiteral("SELECT f_onshow FROM Remembers")).toInt(), 1);
    // Only one reminder exists, so this id matches no row and no window is made.
    QVERIFY(!TRememberMini::ShowFor(rem + 100, m_db.get(), Tests::Session(), nullptr));
  }

  // The client picker: every load clears the pick; an empty list gives none;
  // a double click picks and closes.
  void picker() {
    addClient(911, QStringLiteral("ООО Ромашка"));
    addClient(912, QStringLiteral("ИП Розов"));
    LogInAs(1, kRoleAdmin, QStringLiteral("admin"));
    TfmRemind editor(m_db.get(), Tests::Session());
    TfmFastClientList* p = editor.ClientPicker();
    p->show();
    QCOMPARE(p->grid->RowCount(), 2);
    QVERIFY(p->Tag != 0);
    p->filter->setText(QStringLiteral("розов"));
    // setText sends no key event, so the release is sent by hand to make the picker apply the
    // filter. Lower-case "розов" has to find "ИП Розов".
    QTest::keyRelease(p->filter, Qt::Key_V);
    QCOMPARE(p->grid->RowCount(), 1);
    QCOMPARE(p->Tag, 912);
    QCOMPARE(p->SelectedName, QStringLiteral("ИП Розов"));
    p->filter->setText(QStringLiteral("нет такого"));
    QTest::keyRelease(p->filter, Qt::Key_V);
    // The earlier pick, 912, must not survive an empty result, or OK would hand over a client that
    // is no longer listed.
    QCOMPARE(p->Tag, 0);
    QVERIFY(p->SelectedName.isEmpty());
    QVERIFY(!p->btnOk->isEnabled());
    p->filter->clear();
    QTest::keyRelease(p->filter, Qt::Key_Backspace);
    // Turns the second visible row into its row in the query. SetCurrentRow and ValueAt both take
    // that source row, so the final check holds whatever the sorting.
    const int row = p->grid->Model()->SourceRow(1);
    p->grid->SetCurrentRow(row);
    const QModelIndex index = p->grid->View()->currentIndex();
    emit p->grid->View()->doubleClicked(index);
    QCOMPARE(p->result(), int(QDialog::Accepted));
    QCOMPARE(p->Tag, p->Query->ValueAt(row, p->Query->FieldIndex(QStringLiteral("f_InternalId"))).toLongLong());
  }

  // Each reminder window owns its picker: asking in one leaves the other's
  // where it was.
  void eachReminderWindowHasItsOwnPicker() {
    TfmRemind first(m_db.get(), Tests::Session());
    TfmRemind second(m_db.get(), Tests::Session());
    TRememberMini popup(m_db.get(), Tests::Session());
    TfmFastClientList* a = first.ClientPicker();
    TfmFastClientList* b = second.ClientPicker();
    TfmFastClientList* c = popup.ClientPicker();
    QVERIFY(a && b && c);
    QVERIFY(a != b && a != c && b != c);
    // A repeated call returns the same picker, not a new one.
    QCOMPARE(first.ClientPicker(), a);
    QCOMPARE(a->parentWidget(), &first);
    QCOMPARE(b->parentWidget(), &second);
    QCOMPARE(c->parentWidget(), &popup);
    // Despite its parent, the picker is a window of its own and not a widget embedded in the
    // editor.
    QVERIFY(a->isWindow());
  }

  // The bank picker gives the chosen account of its client, 0 without one;
  // the classifier picker without its file says so.
  void bankAndAddressPickers() {
    const qint64 c = addClient(921, QStringLiteral("ООО Ромашка"));
    TfmBankList banks(m_db.get());
    banks.ClientId = c;
    banks.show();
    banks.btnOk->click();
    // The client has no accounts yet, so OK leaves the id at 0.
    QCOMPARE(banks.BankId, 0);
    db().Exec(QStringLiteral("INSERT INTO Bangs (f_Client, f_Name, f_BIK) VALUES (@0, 'Банк', '044525225')"), {c});
    const qint64 bank = db().LastInsertId();
    // OK hid the window, so showing it again reloads the accounts and finds the new row.
    banks.show();
    QCOMPARE(banks.grid->RowCount(), 1);
    banks.btnOk->click();
    QCOMPARE(banks.BankId, bank);

    TfmKLADR kladr;
    // The Bin folder of the test tree holds no classifier file, so FormShow returns false and
    // reports it through the prompter.
    kladr.ProgramDir = m_tree->Bin();
    QVERIFY(!kladr.FormShow());
    QVERIFY(m_prompter->Saw(QStringLiteral("Файл базы данных КЛАДР не найден. Обратитесь к разработчикам.")));
  }
};

ORVANTA_TEST_MAIN(TestReminderWindows);

}  // namespace tst_reminderwindows
#include "tst_reminderwindows.moc"
