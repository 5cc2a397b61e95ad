// The card's "Отношения", "Напоминания", "Примечание" and "Доступ" tabs on
// the offscreen platform against a real database, with the scripted
// prompter, for an administrator, a "пользователь" and a "гость".
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include "TToolBar.h"
#include <QToolButton>
#include <QtTest>
#include <memory>

#include "ClientCardTabs.h"
#include "Reminders.h"
#include "CrmRows.h"
#include "ScriptedPrompter.h"
#include "Seams.h"
#include "TClientAccessTab.h"
#include "TGeneralAccessForm.h"
#include "TClientNoteTab.h"
#include "TClientRelationsTab.h"
#include "TClientRemindersTab.h"
#include "TConnection.h"
#include "TDataSet.h"
#include "TGrid.h"
#include "TMainForm.h"
#include "TPropertyGrid.h"
#include "TSession.h"
#include "TclientEditorForm.h"
#include "TestSession.h"
#include "TestTree.h"
#include "TestRegistry.h"

namespace tst_relationstabs {

namespace CT = ClientCardTabs;

namespace {

// Fills a row as typing would: the kind of editor decides which setter is used, and Commit() then
// passes the text on to the row. For a combo box the text need not be in its list. Rows with
// dates, times and statuses are set through SetValue() instead.
void edit(TPropertyRow* row, const QString& text) {
  if (auto* memo = qobject_cast<QPlainTextEdit*>(row->Editor())) memo->setPlainText(text);
  else if (auto* combo = qobject_cast<QComboBox*>(row->Editor())) combo->setEditText(text);
  else if (auto* line = qobject_cast<QLineEdit*>(row->Editor())) line->setText(text);
  row->Commit();
}

// Sends the release without a press, which is enough for the grids' Delete handling. sendEvent()
// delivers at once and does not take ownership, so the event can live on the stack and the
// database can be checked on the next line.
void keyRelease(QWidget* w, Qt::Key key) {
  QKeyEvent e(QEvent::KeyRelease, key, Qt::NoModifier);
  QCoreApplication::sendEvent(w, &e);
}

}  // namespace

// The tests work on the real card: init() prepares three users and a fixed clock, openTab() shows
// a client on the wanted tab, and the results are read back by SQL. The prompter's answers have to
// be queued before the action that asks.
class TestRelationsTabs : public QObject {
  Q_OBJECT
  std::unique_ptr<TestTree> m_tree;
  std::unique_ptr<TConnection> m_db;
  std::unique_ptr<ScriptedPrompter> m_prompter;
  // Ids of the users that init() adds: the one who logs in, another one who owns or shares
  // records, and a guest.
  int m_user = 0, m_other = 0, m_guest = 0;
  TConnection& db() { return *m_db; }

  qint64 addClient(qint64 number, const QString& name) { return CrmRows::AddClient(db(), number, name); }
  int addUser(const QString& login, const QString& role) { return CrmRows::AddUser(db(), login, role); }
  int count(const QString& sql, const QVariantList& p = {}) { return db().Scalar(sql, p).toInt(); }
  // Switches the common session by role. The administrator has id 1; a guest gets the id of the
  // guest account but the same name as the user, so the rights under test depend on the id and
  // role, not on the name.
  void logIn(const QString& role) {
    const int id = role == kRoleAdmin ? 1 : role == kRoleGuest ? m_guest : m_user;
    LogInAs(id, role, role == kRoleAdmin ? QStringLiteral("admin") : QStringLiteral("Иванов"));
  }
  // The caller owns the card, and the tab found in it lives no longer than the card does. The
  // login has to be made before this call if the tab is to open with that user's rights. Client 0
  // opens a card for a client that is not saved yet.
  std::unique_ptr<TclientEditorForm> openTab(qint64 client, int tab) {
    auto card = std::make_unique<TclientEditorForm>(m_db.get(), Tests::Session());
    card->show();
    card->OpenClient(int(client));
    card->pageControl->setCurrentIndex(tab);
    return card;
  }

private slots:
  void init() {
    m_tree = std::make_unique<TestTree>();
    m_db = m_tree->Connect();
    // A static setting of the card class, so it has to be set before a card is made and cleared
    // again in cleanup().
    TclientEditorForm::DefaultProgramDir = m_tree->Bin();
    m_prompter = std::make_unique<ScriptedPrompter>();
    m_user = addUser(QStringLiteral("Иванов"), kRoleUser);
    m_other = addUser(QStringLiteral("Петров"), kRoleUser);
    m_guest = addUser(QStringLiteral("Гость"), kRoleGuest);
    LogInAs(1, kRoleAdmin, QStringLiteral("admin"));
    // The clock stands at 3 June 2024, 9:00, so the dates in the tests keep the same place before
    // or after now on whatever day they run.
    Seams::SetNow([] { return QDateTime(QDate(2024, 6, 3), QTime(9, 0)); });
  }
  void cleanup() {
    // The clock and the program folder are shared by the whole process and outlive the test
    // function, so they are reset before the members that belong to it.
    Seams::SetNow({});
    TclientEditorForm::DefaultProgramDir.clear();
    Tests::Session().Clear();
    m_prompter.reset();
    m_db.reset();
    m_tree.reset();
  }

  // Save into an empty list, a copy by "Добавить ", the plan box and the delete.
  void relationSaveCopyDelete() {
    const qint64 c = addClient(801, QStringLiteral("ООО Ромашка"));
    db().Exec(QStringLiteral("INSERT INTO Contacts (f_Client, f_FullName, f_WorkPhone) VALUES (@0, 'Петров И.', '222')"),
              {c});
    auto card = openTab(c, CT::kRelations);
    TClientRelationsTab* tab = TClientRelationsTab::Of(card.get());
    QVERIFY(tab);
    QCOMPARE(tab->relPlanCheck->toolTip(),
             QStringLiteral("Данный параметр фиксирует текущее отношение как \"планируемое\" и отражается в разделе "
                            "Напоминания"));
    // With no relation in the list the button reports that and has nothing to confirm, so no
    // answer is queued.
    tab->relDeleteButton->click();
    QVERIFY(m_prompter->Saw(QStringLiteral("В списке нет записей.")));
    QCOMPARE(tab->relContactNameRow->Items(), QStringList());  // filled when the list opens
    // Stands for opening the drop-down list, which is when the client's contacts are read.
    tab->relContactNameRow->RefreshItems();
    QCOMPARE(tab->relContactNameRow->Items(), QStringList{QStringLiteral("Петров И.")});

    edit(tab->relTypeRow, QStringLiteral("Звонок"));
    // An edit by itself only marks the relation as changed; the flag falls again after the save
    // below.
    QVERIFY(card->RelationChanged);
    edit(tab->relMethodRow, QStringLiteral("Телефон"));
    tab->relDateRow->SetValue(QDate(2024, 6, 4));
    // Typed in lower case to check that the contact is found regardless of case, for Cyrillic
    // letters too. The phone comes from the matched contact before anything is saved.
    edit(tab->relContactNameRow, QStringLiteral("петров и."));
    QCOMPARE(tab->relWorkPhone->Text(), QStringLiteral("222"));  // shown as soon as it is picked
    edit(tab->relNoteRow, QStringLiteral("Обсудить договор"));
    tab->relPlanCheck->setChecked(true);
    // There is no relation to update yet, so the save adds the first one. The ticked plan box also
    // creates an open reminder for the client, and the caption of the reminders tab counts it
    // without reopening the card.
    tab->relEditButton->click();
    QVERIFY(!card->RelationChanged);
    QCOMPARE(tab->relGrid->RowCount(), 1);
    QCOMPARE(tab->relWorkPhone->Text(), QStringLiteral("222"));
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM HistoryJournal WHERE f_type = 'Отношения с клиентом'")), 1);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Remembers WHERE f_Status = 'Открыто' AND f_Client = @0"), {c}),
             1);
    QVERIFY(card->pageControl->tabText(CT::kReminders).contains(QStringLiteral("(1)")));

    // "Добавить " with Cancel writes nothing; with Yes the current one is
    // saved and a copy with a link number of its own is added.
    m_prompter->Answer(0);
    tab->relAddButton->click();
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Relations")), 1);
    m_prompter->Answer(1);
    tab->relAddButton->click();
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Relations")), 2);
    // Two different link numbers but one distinct combination of note, type, method and date: the
    // copy repeats the content and not the identity. The plan box is copied with it, so there are
    // two reminders as well.
    QCOMPARE(count(QStringLiteral("SELECT COUNT(DISTINCT f_GUID) FROM Relations")), 2);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(DISTINCT f_Note || f_Type || f_Method || f_Date) FROM Relations")), 1);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Remembers")), 2);

    // Unticked and saved: its reminder closes.
    tab->relPlanCheck->setChecked(false);
    tab->relEditButton->click();
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Remembers WHERE f_Status = 'Закрыто'")), 1);

    // Deleted with Yes: one relation left, both reminders stay.
    m_prompter->Answer(true);
    // Removing a relation does not cascade to reminders: the relations drop from 2 to 1 and the
    // reminders stay at 2.
    tab->relDeleteButton->click();
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Relations")), 1);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Remembers")), 2);
    QCOMPARE(tab->relGrid->RowCount(), 1);
  }

  // Who may delete relations with the button or the Delete key.
  void relationDeleteByRole_data() {
    QTest::addColumn<QString>("role");
    QTest::addColumn<bool>("editRight");
    // The number of relations expected after the attempts, out of the single one the test adds: 0
    // where deletion is allowed, 1 where it is refused.
    QTest::addColumn<int>("left");
    QTest::newRow("administrator") << kRoleAdmin << false << 0;
    QTest::newRow("user with edit right") << kRoleUser << true << 0;
    QTest::newRow("user who may only see") << kRoleUser << false << 1;
    // The guest is given the edit right on purpose: the role has to outweigh the right stored for
    // the client.
    QTest::newRow("guest") << kRoleGuest << true << 1;
  }
  void relationDeleteByRole() {
    QFETCH(QString, role);
    QFETCH(bool, editRight);
    QFETCH(int, left);
    const qint64 c = addClient(802, QStringLiteral("Б"));
    db().Exec(QStringLiteral("INSERT INTO Relations (f_Client, f_Note) VALUES (@0, 'первое')"), {c});
    // For the administrator the row goes to the ordinary user with no edit right, so his deletion
    // succeeds by role alone.
    db().Exec(QStringLiteral("INSERT INTO ClientUsers (f_client, f_user, f_allowEdit) VALUES (@0, @1, @2)"),
              {c, role == kRoleGuest ? m_guest : m_user, editRight ? 1 : 0});
    logIn(role);
    auto card = openTab(c, CT::kRelations);
    TClientRelationsTab* tab = TClientRelationsTab::Of(card.get());
    // The relation is readable for each of the four cases; what differs is the right to delete it.
    QCOMPARE(tab->relNoteRow->Text(), QStringLiteral("первое"));
    // A Yes is ready even where a refusal is expected. If the question did come up, the relation
    // would be deleted and the count would show it.
    m_prompter->Answer(true);
    keyRelease(tab->relGrid->View(), Qt::Key_Delete);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Relations")), left);
    // The handler refuses too, not only the disabled bar.
    m_prompter->Answer(true);
    // Called directly because a disabled button ignores click(). Where the key has already deleted
    // the relation, this runs on an empty list and the count stays 0.
    tab->relDeleteButtonClick();
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Relations")), left);
  }

  // The reminder tab: an empty new reminder, a save with no time, the owner's
  // rights, and the count on the tab.
  void reminders() {
    const qint64 c = addClient(803, QStringLiteral("В"));
    db().Exec(QStringLiteral("INSERT INTO Remembers (f_Client, f_user, f_Date, f_Status, f_Note) VALUES "
                             "(@0, @1, '2024-06-01 10:00:00', 'Открыто', 'чужое')"),
              {c, m_other});
    // The grant is what lets the user see a reminder that belongs to someone else. LastInsertId()
    // is read while the arguments are built, before this second insert can change it.
    db().Exec(QStringLiteral("INSERT INTO RemUsersDostup (id_user, id_rem, id_client) VALUES (@0, @1, @2)"),
              {m_user, db().LastInsertId(), c});
    logIn(kRoleUser);
    auto card = openTab(c, CT::kReminders);
    TClientRemindersTab* tab = TClientRemindersTab::Of(card.get());
    QVERIFY(tab);
    QCOMPARE(tab->cxGrid1->RowCount(), 1);
    QCOMPARE(tab->rememberNoteRow->Text(), QStringLiteral("чужое"));
    // A grant gives sight of the reminder and no more: saving, deleting and the sharing row stay
    // closed to anyone but its owner here, while the note can be read.
    QVERIFY(!tab->CanEditReminder());
    QVERIFY(!tab->btnSaveRemind->isEnabled());
    QVERIFY(!tab->btnDeleteRemind->isEnabled());
    QVERIFY(!tab->DostupVizibleRow->IsRowVisible());
    keyRelease(tab->cxGrid1->View(), Qt::Key_Delete);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Remembers")), 1);
    // The handler refuses a save into another's reminder.
    edit(tab->rememberNoteRow, QStringLiteral("моё"));
    // The row holds the changed text, so the handler has something to write and must refuse by
    // ownership; the stored note shows that it did.
    tab->AddRequerdos(1);
    QCOMPARE(db().Scalar(QStringLiteral("SELECT f_Note FROM Remembers")).toString(), QStringLiteral("чужое"));

    // "Добавить " answered No: an empty reminder of the user.
    m_prompter->Answer(-1);
    // The reminder is written right away, before it is filled in: status and date are NULL and
    // f_onshow is 1. The save further down fills them and sets f_onshow to 0.
    tab->btnNewRemind->click();
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Remembers WHERE f_user = @0 AND f_Status IS NULL "
                                  "AND f_Date IS NULL AND f_onshow = 1"),
                   {m_user}),
             1);
    QVERIFY(tab->CanEditReminder());
    QVERIFY(tab->btnSaveRemind->isEnabled());
    QVERIFY(tab->DostupVizibleRow->IsRowVisible());
    // No time is given, and the save stores the date with one second past midnight: 2024-06-05
    // becomes "2024-06-05 00:00:01".
    tab->rememberDateRow->SetValue(QDate(2024, 6, 5));
    tab->rememberStatusRow->SetValue(QStringLiteral("Открыто"));
    edit(tab->rememberNoteRow, QStringLiteral("Позвонить"));
    tab->btnSaveRemind->click();
    QCOMPARE(db().Scalar(QStringLiteral("SELECT f_Date || '|' || f_Status || '|' || f_onshow FROM Remembers "
                                        "WHERE f_user = @0"),
                         {m_user})
                 .toString(),
             QStringLiteral("2024-06-05 00:00:01|Открыто|0"));
    // The user's own reminder and the shared one both count, hence 2.
    QVERIFY(card->pageControl->tabText(CT::kReminders).contains(QStringLiteral("(2)")));
    // "Доступно пользователям: " shares the reminder and names who sees it.
    QTimer::singleShot(0, [this] {
      auto* form = qobject_cast<TGeneralAccessForm*>(QApplication::activeModalWidget());
      QVERIFY(form);
      QCOMPARE(form->Mode, 2);
      // userIdes runs parallel to the rows of userList, so the position of an id is the row to
      // tick.
      form->userList->item(form->userIdes.indexOf(m_other))->setCheckState(Qt::Checked);
      form->btnOk->click();
    });
    tab->findChild<QToolButton*>(QStringLiteral("DostupVizibleRowButton"))->click();
    // One box was ticked here, but both names appear because the author had his grant since the
    // reminder was made.
    QCOMPARE(tab->DostupVizibleRow->Text(), QStringLiteral("Иванов, Петров"));
    // The count is 1 because the filter takes the other user's grant for the new reminder; the
    // grant inserted at the start belongs to the logged-in user.
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM RemUsersDostup WHERE id_user = @0 AND id_client = @1"),
                   {m_other, c}),
             1);
    m_prompter->Answer(true);
    tab->btnDeleteRemind->click();
    // The user's own reminder is gone, and the other user's, which he could only see, is the one
    // left.
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Remembers")), 1);
  }

  // A reminder a user makes for a client reaches him by every route: the
  // calendar, a planned relation, the card's tab, and the card's tab shared
  // through "Доступно пользователям: " with another user only.
  void authorReceivesHisReminder_data() {
    QTest::addColumn<QString>("route");
    // Logins expected among the grants of the new reminder, in the order the users were added.
    QTest::addColumn<QStringList>("receivers");
    QTest::newRow("calendar") << "calendar" << QStringList{"Иванов"};
    QTest::newRow("planned relation") << "relation" << QStringList{"Иванов"};
    QTest::newRow("card tab") << "card" << QStringList{"Иванов"};
    // The author is expected here as well, although the test removes his tick in the dialog:
    // sharing with others must not take the reminder away from him.
    QTest::newRow("card tab, shared with another only") << "shared" << QStringList{"Иванов", "Петров"};
  }
  void authorReceivesHisReminder() {
    QFETCH(QString, route);
    QFETCH(QStringList, receivers);
    const qint64 c = addClient(806, QStringLiteral("Е"));
    logIn(kRoleUser);
    // This route inserts the reminder without a card, so the author's grant has to come from
    // Reminders::Insert() itself and not from the tab.
    if (route == QLatin1String("calendar")) {
      Reminders::TReminder r;
      r.Date = QDateTime(QDate(2024, 6, 3), QTime(9, 10));
      r.Status = QStringLiteral("Открыто");
      r.Client = c;
      r.Note = QStringLiteral("Позвонить");
      Reminders::Insert(db(), Tests::Session(), r);
    } else if (route == QLatin1String("relation")) {
      auto card = openTab(c, CT::kRelations);
      TClientRelationsTab* tab = TClientRelationsTab::Of(card.get());
      edit(tab->relTypeRow, QStringLiteral("Звонок"));
      tab->relDateRow->SetValue(QDate(2024, 6, 3));
      edit(tab->relNoteRow, QStringLiteral("Позвонить"));
      // The ticked box makes the save create the reminder, which takes over the note of the
      // relation; the search by note below depends on this.
      tab->relPlanCheck->setChecked(true);
      tab->relEditButton->click();
    } else {
      auto card = openTab(c, CT::kReminders);
      TClientRemindersTab* tab = TClientRemindersTab::Of(card.get());
      // The -1 declines the offer made before a new reminder is added, so an empty one is created
      // and then filled in.
      m_prompter->Answer(-1);
      tab->btnNewRemind->click();
      tab->rememberDateRow->SetValue(QDate(2024, 6, 3));
      tab->rememberTimeRow->SetValue(QTime(9, 10));
      tab->rememberStatusRow->SetValue(QStringLiteral("Открыто"));
      edit(tab->rememberNoteRow, QStringLiteral("Позвонить"));
      tab->btnSaveRemind->click();
      if (route == QLatin1String("shared")) {
        // Filled inside the dialog and compared after it has closed. If the dialog does not open,
        // the list stays empty and the comparison fails too.
        QStringList ticked;
        QTimer::singleShot(0, [this, &ticked] {
          auto* form = qobject_cast<TGeneralAccessForm*>(QApplication::activeModalWidget());
          QVERIFY(form);
          // The ticks are read before they are changed, because the author's grant must already
          // exist from the save made a moment ago.
          for (int i = 0; i < form->userList->count(); ++i)
            if (form->userList->item(i)->checkState() == Qt::Checked) ticked << form->userList->item(i)->text();
          // Only the other user ticked: the author's own tick off.
          for (int i = 0; i < form->userList->count(); ++i)
            form->userList->item(i)->setCheckState(form->userIdes[i] == m_other ? Qt::Checked : Qt::Unchecked);
          form->btnOk->click();
        });
        tab->findChild<QToolButton*>(QStringLiteral("DostupVizibleRowButton"))->click();
        QCOMPARE(ticked, QStringList{QStringLiteral("Иванов")});  // the dialog opens with the grants ticked
      }
    }
    // The three ways of creating a reminder do not hand back its id, so it is found by client and
    // note. A reminder that was not created gives 0 and stops the test on the next check.
    const qint64 reminder =
        db().Scalar(QStringLiteral("SELECT f_id FROM Remembers WHERE f_Client = @0 AND f_Note = 'Позвонить'"), {c}).toLongLong();
    QVERIFY(reminder > 0);
    QCOMPARE(db().Scalar(QStringLiteral("SELECT f_user FROM Remembers WHERE f_id = @0"), {reminder}).toInt(), m_user);
    // The whole list is compared, so a missing, extra or repeated grant fails. Ordering by user id
    // puts "Иванов" before "Петров", as init() adds them in that order.
    QCOMPARE(CrmRows::Rows(db(), QStringLiteral("SELECT u.f_Login FROM RemUsersDostup d JOIN Users u ON u.f_Id = d.id_user "
                                                "WHERE d.id_rem = @0 AND d.id_client = @1 ORDER BY u.f_Id"),
                           {reminder, c}),
             receivers);
  }

  // The note: stored form, the client not saved yet, a guest refused.
  void note_data() {
    QTest::addColumn<QString>("role");
    QTest::addColumn<bool>("newClient");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("message");
    // The apostrophe is stored as a double quote: "It's" becomes "It\"s", and after the save the
    // memo shows the stored form as well.
    QTest::newRow("saved") << kRoleAdmin << false << "It\"s" << "";
    QTest::newRow("client not saved") << kRoleAdmin << true << "-" << "Сначала необходимо сохранить сведения о клиенте";
    QTest::newRow("guest") << kRoleGuest << false << "-" << "Недостаточно прав";
  }
  void note() {
    QFETCH(QString, role);
    QFETCH(bool, newClient);
    QFETCH(QString, stored);
    QFETCH(QString, message);
    const qint64 c = addClient(804, QStringLiteral("Г"));
    // A known note to compare with, so a refused save is told apart from one that wrote something.
    // The statement and the later SELECT name no client because the test adds just one.
    db().Exec(QStringLiteral("UPDATE Clients SET f_Note = '-'"));
    logIn(role);
    // For the case with an unsaved client the card opens with id 0 while the client added above
    // stays in the table; its note must remain "-".
    auto card = openTab(newClient ? 0 : c, CT::kNote);
    TClientNoteTab* tab = TClientNoteTab::Of(card.get());
    QVERIFY(tab);
    card->noteMemo->setPlainText(QStringLiteral("It's"));
    // The handler is called directly so that the refusals inside it are reached whatever the state
    // of the button.
    tab->saveNoteClick();
    QCOMPARE(db().Scalar(QStringLiteral("SELECT f_Note FROM Clients")).toString(), stored);
    if (message.isEmpty()) {
      QCOMPARE(card->noteMemo->toPlainText(), stored);
      // The change mark is expected to be dropped after a save that succeeded.
      QVERIFY(!card->NoteChanged);
    } else {
      QVERIFY(m_prompter->Saw(message));
    }
  }

  // The access clicks: written at once, locks kept, refused for a guest.
  void access() {
    const qint64 c = addClient(805, QStringLiteral("Д"));
    // f_noDel locks this user's access: his box is shown disabled, while his edit right is still
    // displayed as ticked.
    db().Exec(QStringLiteral("INSERT INTO ClientUsers (f_client, f_user, f_noDel, f_allowEdit) VALUES (@0, @1, 1, 1)"),
              {c, m_other});
    auto card = openTab(c, CT::kAccess);
    TClientAccessTab* tab = TClientAccessTab::Of(card.get());
    QVERIFY(tab);
    // Three users come from init(); the fourth is already in the new database.
    QCOMPARE(tab->namesList->count(), 4);
    // In this tab userIdes holds ids as strings, unlike the list of numbers in the access dialog,
    // so the id is converted before the search. The position found serves both userList and
    // allowEditList.
    const int other = tab->userIdes.indexOf(QString::number(m_other));
    const int user = tab->userIdes.indexOf(QString::number(m_user));
    QVERIFY(!(tab->userList->item(other)->flags() & Qt::ItemIsEnabled));
    QCOMPARE(tab->allowEditList->item(other)->checkState(), Qt::Checked);
    // Without access to the client there is nothing to attach an edit right to, so the second box
    // stays disabled until the first is ticked.
    QVERIFY(!(tab->allowEditList->item(user)->flags() & Qt::ItemIsEnabled));

    // Setting the state in code raises the same change signal as a click, and the row is written
    // then, with no save button in between.
    tab->userList->item(user)->setCheckState(Qt::Checked);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM ClientUsers WHERE f_user = @0"), {m_user}), 1);
    QVERIFY(tab->allowEditList->item(user)->flags() & Qt::ItemIsEnabled);
    tab->allowEditList->item(user)->setCheckState(Qt::Checked);
    // Here count() returns the value of f_allowEdit itself, not a number of rows.
    QCOMPARE(count(QStringLiteral("SELECT f_allowEdit FROM ClientUsers WHERE f_user = @0"), {m_user}), 1);
    // Taking away the access deletes the row, and the edit right goes with it, so its tick has to
    // clear as well.
    tab->userList->item(user)->setCheckState(Qt::Unchecked);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM ClientUsers WHERE f_user = @0"), {m_user}), 0);
    QCOMPARE(tab->allowEditList->item(user)->checkState(), Qt::Unchecked);
    // A locked row is not cleared, even by a call around the disabled item.
    tab->userListChange(other, false);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM ClientUsers WHERE f_user = @0"), {m_other}), 1);

    // A guest's click is refused and the list shows the stored state again.
    logIn(kRoleGuest);
    // Earlier messages are dropped, so the refusal found below can only come from this click.
    m_prompter->Clear();
    tab->userListChange(user, true);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM ClientUsers WHERE f_user = @0"), {m_user}), 0);
    QVERIFY(m_prompter->Saw(QStringLiteral("Недостаточно прав")));
    // The list is put back to what the table holds, so a refused tick does not stay on the screen
    // as if it had been stored.
    QCOMPARE(tab->userList->item(user)->checkState(), Qt::Unchecked);
  }
};

ORVANTA_TEST_MAIN(TestRelationsTabs);

}  // namespace tst_relationstabs
#include "tst_relationstabs.moc"
