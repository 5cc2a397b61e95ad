// The client list: who sees which clients, the access fragments and grants,
// the parameter columns, every search mode, row colours and deleting clients.
#include <QLabel>
#include <QTableView>
#include <QLineEdit>
#include <QtTest>
#include <algorithm>

#include "TestSession.h"
#include "ClientAccess.h"
#include "ClientRegistry.h"
#include "DatabaseFactory.h"
#include "Errors.h"
#include "RegistryFixture.h"
#include "ScriptedPrompter.h"
#include "Seams.h"
#include "SqlDialect.h"
#include "TDataSet.h"
#include "TGrid.h"
#include "TXlsxReader.h"
#include <QTemporaryDir>
#include "TMainClientsPage.h"
#include "TMainForm.h"
#include "MainFormControls.h"
#include "TclientListForm.h"
#include "TestRegistry.h"

namespace tst_clientlist {

using Ids = QList<qint64>;

namespace {

// The numbers come in ascending order, not in row order: with 105 the newest client, the first two
// rows still compare as {104, 105}. A test of the order itself has to read the data set, as
// wholeListAsItsFirstRows() does.
Ids shown(TclientListForm* list) { return RegistryFixture::Shown(list); }

}  // namespace

// Checks the client list on a registry of five clients whose openings differ, rebuilt by fill()
// before each test. A test logs in first, since the session decides what the list may show, then
// builds a main window or a bare list on the fixture's database and compares the rows, the counts
// and the stored data. Where FirstRows is set low, a load returns with a few rows and the rest is
// read by a thread; the test then waits for Complete() or calls WaitComplete(). The access
// conditions are also run directly as SQL, so that the list and the fragments it rests on are
// checked apart.
class TestClientList : public QObject {
  Q_OBJECT

  std::unique_ptr<RegistryFixture> fx;
  // User ids, given anew by each fill(); a value kept from before a second fill() belongs to the
  // old database.
  int ivan = 0, petr = 0, guest = 0;

  // Clients 101 (open to all), 102 (Иван may see), 103 (Иван may edit),
  // 104 (only Пётр), 105 (Иван, "no delete" lock only).
  void fill() {
    // Replaces the whole fixture, so it can also be called in the middle of a test to start over
    // with untouched data.
    fx = std::make_unique<RegistryFixture>();
    ivan = fx->AddUser(QStringLiteral("Иван"));
    petr = fx->AddUser(QStringLiteral("Пётр"));
    guest = fx->AddUser(QStringLiteral("Гость"), kRoleGuest);
    fx->AddClient(101, QStringLiteral("ООО «Ромашка»"));
    fx->AddClient(102, QStringLiteral("ЗАО «Василёк»"));
    fx->AddClient(103, QStringLiteral("ИП Сидоров"));
    fx->AddClient(104, QStringLiteral("ООО «Тайна»"));
    fx->AddClient(105, QStringLiteral("АО «Замок»"));
    // A client without any opening is open to everyone, which is why 101 gets none. The first
    // opening closes a client to the users not listed: 104, with Пётр's row alone, is hidden from
    // Иван and the guest.
    fx->Open(102, ivan);
    fx->Open(102, guest);
    fx->Open(103, ivan, true);
    fx->Open(104, petr, true);
    fx->Open(105, ivan, false, true);
  }

private slots:
  void init() {
    Tests::Session().Clear();
    fill();
  }
  // Runs after a failed test too, so the clock fixed by rowColours() does not reach the tests that
  // follow.
  void cleanup() {
    fx.reset();
    Seams::SetNow({});
  }

  void fragmentsForAnAdministrator() {
    RegistryFixture::LogIn(kRoleAdmin, 1);
    const TSession& s = Tests::Session();
    // The blanks belong to the fragment: callers append it directly to "WHERE" or "AND" without
    // one of their own.
    const QString t = QStringLiteral(" true ");
    QCOMPARE(ClientVisibility::ClientEditCondition(s), t);
    QCOMPARE(ClientVisibility::ClientAccessCondition(s), t);
    QCOMPARE(ClientVisibility::ClientAccessConditionOn(s, QStringLiteral("Relations")), t);
    QCOMPARE(ClientVisibility::SaleAccessCondition(s, 0), t);
    QCOMPARE(ClientVisibility::SaleAccessCondition(s, 104), t);
    QCOMPARE(ClientVisibility::ReminderOwnerCondition(s, kRoleAdmin), t);
    // The role passed in decides, not the one logged in: for the user role even an administrator
    // is held to his own reminders.
    QCOMPARE(ClientVisibility::ReminderOwnerCondition(s, kRoleUser), QStringLiteral(" ( f_user = 1 ) "));
    // The alias becomes part of the SQL text and cannot be bound as a parameter, so one that is
    // not a plain name has to throw.
    QVERIFY_THROWS_EXCEPTION(TAppError, ClientVisibility::ClientAccessConditionOn(s, QStringLiteral("x; DROP TABLE Clients")));
  }

  // "editable" is what the SQL condition lets through and "cardEditable" what the page's
  // CanEditClient() allows; the two differ for a client under the "no delete" lock.
  void visibilityByRole_data() {
    QTest::addColumn<QString>("who");
    QTest::addColumn<Ids>("visible");
    QTest::addColumn<Ids>("editable");
    QTest::addColumn<Ids>("cardEditable");
    QTest::newRow("администратор") << "admin" << Ids{101, 102, 103, 104, 105} << Ids{101, 102, 103, 104, 105}
                                   << Ids{101, 102, 103, 104, 105};
    // 104 is not seen and 102 is for viewing. 105 parts the two checks: its lock takes it out of
    // the SQL condition, yet its card may be edited.
    QTest::newRow("пользователь") << "ivan" << Ids{101, 102, 103, 105} << Ids{101, 103} << Ids{101, 103, 105};
    // The guest sees 102 through his own opening, which has no edit right, and 101 because nobody
    // is listed for it.
    QTest::newRow("гость") << "guest" << Ids{101, 102} << Ids{101} << Ids{101};
  }
  void visibilityByRole() {
    QFETCH(QString, who);
    QFETCH(Ids, visible);
    QFETCH(Ids, editable);
    QFETCH(Ids, cardEditable);
    if (who == QLatin1String("admin")) RegistryFixture::LogIn(kRoleAdmin, 1);
    else if (who == QLatin1String("ivan")) RegistryFixture::LogIn(kRoleUser, ivan);
    else RegistryFixture::LogIn(kRoleGuest, guest);
    // The session has to hold the login by now, because the window and the SQL fragment below are
    // both made from it.
    const TSession& s = Tests::Session();
    TMainForm f(Tests::Session());
    f.LoadClientRegistry(fx->db.get());
    QCOMPARE(shown(f.ClientsPage()->List()), visible);
    QCOMPARE(f.textSize->text(), QStringLiteral("Количество клиентов: %1").arg(visible.size()));
    Ids edit;
    // Runs the condition on one client at a time, so a wrong fragment shows up as the very client
    // it lets in or leaves out.
    for (qint64 c : {101, 102, 103, 104, 105})
      if (fx->Count(QStringLiteral("SELECT Count(*) FROM Clients WHERE f_InternalId = @0 AND") + ClientVisibility::ClientEditCondition(s), {c}))
        edit << c;
    QCOMPARE(edit, editable);
    Ids card;
    for (qint64 c : {101, 102, 103, 104, 105})
      if (f.ClientsPage()->CanEditClient(c)) card << c;
    QCOMPARE(card, cardEditable);
  }

  // A long list shows its first rows and the whole count at once, then
  // takes the whole list read by a thread, keeping the current row; a new
  // load drops a read still under way.
  void firstRowsThenTheWholeList() {
    RegistryFixture::LogIn(kRoleAdmin, 1);
    // 101 gets 2024-01-01 and so on up to 2024-01-05 for 105, which makes 105 and 104 the two
    // newest.
    for (int n = 101; n <= 105; ++n)
      fx->Set(n, QStringLiteral("f_createDate"), QStringLiteral("2024-01-0%1 10:00:00").arg(n - 100));
    TclientListForm list(nullptr, Tests::Session());
    list.SetConnection(fx->db.get());
    // Must be set before the load. Being below the five clients, it makes LoadClients() return
    // with two rows and leave the rest to the thread.
    list.FirstRows = 2;
    list.LoadClients(0);
    QCOMPARE(shown(&list), (Ids{104, 105}));  // the newest first
    // The count is found apart from the rows: five, while two are loaded.
    QCOMPARE(list.ClientCount(), 5);
    QVERIFY(!list.Complete());
    // The first rows' fields are the whole list's: their kinds and origins show and save alike.
    const auto fields = [&] {
      // Puts the fields into comparable text, so that the sets before and after the swap can be
      // compared as a whole.
      QStringList f;
      for (int c = 0; c < list.clientListQuery->FieldCount(); ++c) {
        const TField& x = list.clientListQuery->Field(c);
        f << x.Name + '|' + x.DeclType + '|' + x.Table + '|' + x.Origin + '|' + QString::number(int(x.Kind));
      }
      return f;
    };
    const QStringList first = fields();
    // Makes sure the description is filled in: two equally empty descriptions would pass the
    // comparison below.
    QVERIFY(first.contains(QStringLiteral("f_createDate|DATETIME|Clients|f_createDate|%1").arg(int(TFieldKind::DateTime))));
    // Moves off the first row before the rest arrives, so that keeping the current client can be
    // told from starting at the top again.
    list.listGrid->LocateKey(104);
    // Keeps the event loop running while it waits, so that the thread's result can be taken over.
    QTRY_VERIFY(list.Complete());
    QCOMPARE(fields(), first);
    QCOMPARE(shown(&list), (Ids{101, 102, 103, 104, 105}));
    QCOMPARE(list.ClientCount(), 5);
    QCOMPARE(list.CurrentClientId(), 104);

    // A search while the whole list is read: the search's rows stay.
    list.LoadClients(0);
    // No events are processed since the load, so the second read is still under way when the
    // search begins.
    QVERIFY(!list.Complete());
    list.Search(QStringLiteral("ромашка"), 1);
    // The search drops that read and brings its whole result at once.
    QVERIFY(list.Complete());
    // Gives a late result of the dropped read time to arrive; without the wait the checks below
    // could pass too early.
    QTest::qWait(200);
    QCOMPARE(shown(&list), (Ids{101}));
    QCOMPARE(list.ClientCount(), 1);
  }

  // The number shown with the first rows, before the rest is read, is the
  // number of clients the whole list then holds: all of them for an
  // administrator (counted without a condition), only the visible ones for a
  // user and a guest, also in a group and in a folder.
  void countBeforeTheWholeList_data() {
    // The numbers follow from the openings in fill() and from the group and folder built in the
    // test, where 104 is the client Иван does not see.
    QTest::addColumn<QString>("who");
    QTest::addColumn<QString>("where");
    QTest::addColumn<int>("count");
    QTest::newRow("администратор, все клиенты") << "admin" << "all" << 5;
    // 101, 102, 103 and 105.
    QTest::newRow("пользователь, все клиенты") << "ivan" << "all" << 4;
    QTest::newRow("гость, все клиенты") << "guest" << "all" << 2;
    QTest::newRow("администратор, группа") << "admin" << "group" << 3;
    // Of the group's 101, 103 and 104 he does not see the last.
    QTest::newRow("пользователь, группа") << "ivan" << "group" << 2;
    QTest::newRow("администратор, папка") << "admin" << "folder" << 4;
    // The folder holds 101, 103, 104 and 105; without 104 three are left.
    QTest::newRow("пользователь, папка") << "ivan" << "folder" << 3;
  }
  void countBeforeTheWholeList() {
    QFETCH(QString, who);
    QFETCH(QString, where);
    QFETCH(int, count);
    if (who == QLatin1String("admin")) RegistryFixture::LogIn(kRoleAdmin, 1);
    else if (who == QLatin1String("ivan")) RegistryFixture::LogIn(kRoleUser, ivan);
    else RegistryFixture::LogIn(kRoleGuest, guest);
    // Group 5: 101, 103, 104; folder "Север": every client but 102.
    fx->db->Exec(QStringLiteral("INSERT INTO Samples (f_id, f_name) VALUES (5, 'Важные')"));
    fx->db->Exec(QStringLiteral("INSERT INTO ClientSample (f_client, f_sample) VALUES (101, 5), (103, 5), (104, 5)"));
    const int north = fx->AddFolder(QStringLiteral("Север"));
    // Writes the folder column alone and applies no folder rights, so who sees what still follows
    // the openings made by fill().
    for (int n : {101, 103, 104, 105}) fx->Set(n, QStringLiteral("f_folder"), north);
    TclientListForm list(nullptr, Tests::Session());
    list.SetConnection(fx->db.get());
    // Below the smallest expected count, 2, so that in each case a part of the list is still to be
    // read at the first checks.
    list.FirstRows = 1;
    if (where == QLatin1String("group")) list.LoadClients(5);
    else if (where == QLatin1String("folder")) list.LoadFolderClients(north);
    else list.LoadClients(0);
    QVERIFY(!list.Complete());
    QCOMPARE(list.RowCount(), 1);
    // The number is known although a single row is loaded, and it must already be the final one.
    QCOMPARE(list.ClientCount(), count);
    // Blocks until the thread's rows are taken over; from then on the rows and the count have to
    // agree.
    list.WaitComplete();
    QCOMPARE(list.RowCount(), count);
    QCOMPARE(list.ClientCount(), count);
  }

  // A long list in the main window: the status pane gets the number when it
  // is counted, after the first rows, and a search's own text written
  // meanwhile is not overwritten by it.
  void statusPaneCountOfALongList_data() {
    QTest::addColumn<QString>("who");
    QTest::addColumn<int>("count");
    QTest::newRow("администратор") << "admin" << 5;
    QTest::newRow("пользователь") << "ivan" << 4;
  }
  void statusPaneCountOfALongList() {
    QFETCH(QString, who);
    QFETCH(int, count);
    if (who == QLatin1String("admin")) RegistryFixture::LogIn(kRoleAdmin, 1);
    else RegistryFixture::LogIn(kRoleUser, ivan);
    TMainForm f(Tests::Session());
    TclientListForm* list = f.ClientsPage()->List();
    // Set on the window's list before LoadClientRegistry(), which does the first load.
    list->FirstRows = 1;
    f.LoadClientRegistry(fx->db.get());
    QCOMPARE(list->RowCount(), 1);
    // The count reaches the status pane through the event loop after the load has returned, so it
    // is polled rather than compared once.
    QTRY_COMPARE(f.textSize->text(), QStringLiteral("Количество клиентов: %1").arg(count));
    QTRY_VERIFY(list->Complete());
    QCOMPARE(list->RowCount(), count);

    // The key word typed, the list read again: its count arrives after the search.
    MainControl<QLineEdit>(f, "edtClientFilter")->setText(QStringLiteral("ромашка"));
    // Reload and search follow each other without processing events, so the reload's count is
    // still outstanding when the search writes its text.
    list->LoadClients(0);
    list->Search(QStringLiteral("ромашка"), 1);
    // Lets the late count arrive before the text is checked.
    QTest::qWait(100);
    // Both numbers are needed: the total from the reload and the one client, 101, whose name
    // matches.
    QCOMPARE(f.textSize->text(), QStringLiteral("Количество клиентов: %1 / По фильтру: 1").arg(count));
  }

  // The clients nobody is listed for are kept by the database as clients and
  // openings change, and a user's list is his own clients and those. A
  // database made before that table and its triggers shows the same list
  // (reading every client), and gets them, filled, from the start.
  void openClientsFollowEveryChange_data() {
    // "unlisted" is the expected content of UnlistedClients as comma-separated numbers, and
    // "visible" is what Иван's list then shows.
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("unlisted");
    QTest::addColumn<Ids>("visible");
    // Looked up by login inside the SQL, because QtTest calls the data function before init(),
    // when there is neither a database nor a user id.
    const QString petr = QStringLiteral("(SELECT f_Id FROM Users WHERE f_Login = 'Пётр')");
    const QString guest = QStringLiteral("(SELECT f_Id FROM Users WHERE f_Login = 'Гость')");
    QTest::newRow("как есть") << "" << "101" << Ids{101, 102, 103, 105};
    // Пётр's was the one opening of 104. Without it nobody is listed, so the client becomes open
    // to everyone, Иван included.
    QTest::newRow("доступ снят") << "DELETE FROM ClientUsers WHERE f_client = 104" << "101,104" << Ids{101, 102, 103, 104, 105};
    QTest::newRow("снят один доступ из двух")
        << "DELETE FROM ClientUsers WHERE f_client = 102 AND f_user = " + guest << "101" << Ids{101, 102, 103, 105};
    // The first opening of 101 goes to Пётр, which takes it out of the table and hides it from
    // Иван.
    QTest::newRow("доступ открыт") << "INSERT INTO ClientUsers (f_client, f_user) VALUES (101, " + petr + ")" << ""
                                   << Ids{102, 103, 105};
    // Both ends of the move count: 101 gains an opening and is hidden from Иван, 104 loses its
    // last one and appears.
    QTest::newRow("доступ перенесен") << "UPDATE ClientUsers SET f_client = 101 WHERE f_client = 104" << "104"
                                      << Ids{102, 103, 104, 105};
    // The row in the table must go with the client, or a number without a client would stay
    // behind.
    QTest::newRow("клиент удален") << "DELETE FROM Clients WHERE f_InternalId = 101" << "" << Ids{102, 103, 105};
    // A new client starts without openings, so it is unlisted at once.
    QTest::newRow("новый клиент") << "INSERT INTO Clients (f_InternalId, f_Name, f_ShortName) VALUES (106, 'Н', 'Н')"
                                  << "101,106" << Ids{101, 102, 103, 105, 106};
    // The number of a deleted client drawn again: its openings left behind count.
    QTest::newRow("номер удаленного клиента снова")
        << "DELETE FROM Clients WHERE f_InternalId = 104; INSERT INTO Clients (f_InternalId, f_Name, f_ShortName) VALUES "
           "(104, 'Н', 'Н')"
        << "101" << Ids{101, 102, 103, 105};
    // The table has to follow the number: 101 is replaced by 107 and the client stays open.
    QTest::newRow("открытый клиент с новым номером") << "UPDATE Clients SET f_InternalId = 107 WHERE f_InternalId = 101"
                                                     << "107" << Ids{102, 103, 105, 107};
    // The openings stay behind under 104, so the client, now 108, has none and becomes open to
    // everyone.
    QTest::newRow("закрытый клиент с новым номером") << "UPDATE Clients SET f_InternalId = 108 WHERE f_InternalId = 104"
                                                     << "101,108" << Ids{101, 102, 103, 105, 108};
    // Removing the last opening of a number without a client must not enter that number: 999 stays
    // out of the table.
    QTest::newRow("доступ к несуществующему клиенту")
        << "INSERT INTO ClientUsers (f_client, f_user) VALUES (999, " + petr + "); DELETE FROM ClientUsers WHERE f_client = 999"
        << "101" << Ids{101, 102, 103, 105};
  }
  // Runs the same change twice: with the triggers in place, then on a database stripped of them
  // and of the table. Both ways have to end with the same table and the same list.
  void openClientsFollowEveryChange() {
    QFETCH(QString, change);
    QFETCH(QString, unlisted);
    QFETCH(Ids, visible);
    // Logs in and builds a new list on each call, and reads ivan and fx through the test object,
    // so after the second fill() it works on the new database.
    const auto listOfIvan = [&] {
      RegistryFixture::LogIn(kRoleUser, ivan);
      TclientListForm list(nullptr, Tests::Session());
      list.SetConnection(fx->db.get());
      list.LoadClients(0);
      list.WaitComplete();
      return shown(&list);
    };
    const QString table = QStringLiteral("SELECT f_client AS v FROM UnlistedClients ORDER BY f_client");
    // Kept by the triggers of a new database.
    if (!change.isEmpty()) fx->db->Exec(change);
    // Compared directly as well as through the list, since the list can show the right clients
    // without the table.
    QCOMPARE(fx->Column(table), unlisted);
    QCOMPARE(listOfIvan(), visible);
    // A database without them, changed, then brought up to date.
    fill();
    // Drops the six triggers before the change is run: they write to the table dropped next and
    // would fail without it.
    for (const char* t : {"Added", "Deleted", "Renumbered", "Opened", "Closed", "Moved"})
      fx->db->Exec(QStringLiteral("DROP TRIGGER trUnlistedClient") + QLatin1String(t));
    fx->db->Exec(QStringLiteral("DROP TABLE UnlistedClients"));
    if (!change.isEmpty()) fx->db->Exec(change);
    // The list must be right before the table is back, by way of the openings alone.
    QCOMPARE(listOfIvan(), visible);
    // Creates the table and fills it from the data as changed, not from how it stood before the
    // change.
    DatabaseFactory::AddUnlistedClients(*fx->db);
    QCOMPARE(fx->Column(table), unlisted);
    QCOMPARE(listOfIvan(), visible);
    DatabaseFactory::AddUnlistedClients(*fx->db);  // once is enough: nothing changes
    QCOMPARE(fx->Column(table), unlisted);
  }

  void salesAndRelationsFollowTheirClient() {
    RegistryFixture::LogIn(kRoleUser, ivan);
    const TSession& s = Tests::Session();
    // One sale and one relation belong to 104, which Иван does not see, so each query below has a
    // row to hold back.
    for (int c : {101, 104}) fx->db->Exec(QStringLiteral("INSERT INTO Sales (f_Client) VALUES (@0)"), {c});
    for (int c : {102, 104}) fx->db->Exec(QStringLiteral("INSERT INTO Relations (f_Client) VALUES (@0)"), {c});
    QCOMPARE(fx->Column(QStringLiteral("SELECT f_Client AS v FROM Sales WHERE") + ClientVisibility::SaleAccessCondition(s, 0)),
             QStringLiteral("101"));
    // The fragment is written for the alias used in the statement, here "r", which has to match
    // the FROM clause.
    QCOMPARE(fx->Column(QStringLiteral("SELECT f_Client AS v FROM Relations r WHERE") +
                        ClientVisibility::ClientAccessConditionOn(s, QStringLiteral("r"))),
             QStringLiteral("102"));
    QCOMPARE(fx->Count(QStringLiteral("SELECT Count(*) FROM Sales WHERE") + ClientVisibility::SaleAccessCondition(s, 104)), 0);
    // Gives 2 although one sale belongs to 101: with a client number the condition tests the
    // access to that client and does not pick out its sales. Callers have to filter by client
    // themselves.
    QCOMPARE(fx->Count(QStringLiteral("SELECT Count(*) FROM Sales WHERE") + ClientVisibility::SaleAccessCondition(s, 101)), 2);
  }

  // A value with "@" in a composed statement reaches the database as it is.
  void grantKeepsTheStatementIntact() {
    fx->Set(101, QStringLiteral("f_EMail"), QStringLiteral("info@romashka.ru"));
    fx->Set(104, QStringLiteral("f_EMail"), QStringLiteral("@1@0 тайна"));
    // "%s" marks the place that GrantStatement() fills with a single blank, which together with
    // the blanks around it makes the three in the expected text.
    const QString sql = QStringLiteral("SELECT %s f_InternalId FROM Clients WHERE f_EMail IN ('info@romashka.ru', '@1@0 тайна')");
    QCOMPARE(ClientVisibility::GrantStatement(sql),
             QStringLiteral("SELECT   f_InternalId FROM Clients WHERE f_EMail IN ('info@romashka.ru', '@1@0 тайна')"));
    RegistryFixture::LogIn(kRoleUser, ivan);
    // A user may not grant access, not even to himself.
    QVERIFY(!ClientVisibility::AddAccess(*fx->db, Tests::Session(), sql, ivan).Ok());
    RegistryFixture::LogIn(kRoleAdmin, 1);
    ScriptedPrompter p;
    TMainForm f(Tests::Session());
    f.LoadClientRegistry(fx->db.get());
    // Stands in for the free report: the access command takes the statement whose clients are to
    // be opened from here.
    f.ClientsPage()->FreeReportResultSql = [sql] { return sql; };
    f.ClientsPage()->AddAccess_Click(ivan);
    QCOMPARE(p.Texts(), QStringList{"Пользователь получил права доступа"});
    // The statement finds 101 and 104, which join the 102, 103 and 105 Иван had from the start.
    QCOMPARE(fx->Column(QStringLiteral("SELECT f_client AS v FROM ClientUsers WHERE f_user = @0 ORDER BY f_client"), {ivan}),
             QStringLiteral("101,102,103,104,105"));
  }

  void parameterColumns() {
    RegistryFixture::LogIn(kRoleAdmin, 1);
    {  // no parameters: the columns of the list alone
      // In a block of its own, so that this window is gone before the parameter types are added
      // and the next one starts afresh.
      TMainForm f(Tests::Session());
      f.LoadClientRegistry(fx->db.get());
      QVERIFY(f.ClientsPage()->List()->clientListQuery->SQL.startsWith(QStringLiteral("SELECT  Clients.f_Id")));
    }
    // f_TypeTip tells client parameters, '1', from sale parameters, '2'. Type 10 has an empty name
    // and type 11 belongs to sales, so neither may give a visible column.
    fx->db->Exec(QStringLiteral("INSERT INTO OtherTypes (f_Id, f_TypeName, f_TypeTip, f_ValueType) VALUES "
                                "(7, 'Отрасль', '1', 'String'), (8, 'Договор до', '1', 'Date'), (9, 'Оборот', '1', 'Float'), "
                                "(10, '', '1', 'String'), (11, 'Скидка продажи', '2', 'Float')"));
    // AddValue() returns the id of the reference value. OtherList stores that id as text, so the
    // list has to look up the value behind it.
    const int branch = fx->AddValue(7, QStringLiteral("Строительство"));
    const int until = fx->AddValue(8, QStringLiteral("31.12.2024"));
    const int turnover = fx->AddValue(9, QStringLiteral("1234,5"));
    for (auto [type, value] : {std::pair{7, branch}, {8, until}, {9, turnover}})
      fx->db->Exec(QStringLiteral("INSERT INTO OtherList (f_Type, f_Client, f_Value) VALUES (@0, 101, @1)"), {type, QString::number(value)});
    // A new window, because the columns are settled when the registry is loaded.
    TMainForm f(Tests::Session());
    f.LoadClientRegistry(fx->db.get());
    TGrid* g = f.ClientsPage()->List()->listGrid;
    TDataSet* q = f.ClientsPage()->List()->clientListQuery;
    // Value() reads the current row, so the client with the parameters has to be current first.
    f.ClientsPage()->List()->LocateClient(101);
    QCOMPARE(q->Value(QStringLiteral("f_InternalId")).toInt(), 101);
    QCOMPARE(q->Value(QStringLiteral("Value7")).toString(), QStringLiteral("Строительство"));
    // Typed with a decimal comma, "1234,5", and delivered as a number.
    QCOMPARE(q->Value(QStringLiteral("Value9")).toDouble(), 1234.5);
    QCOMPARE(g->Model()->Caption(g->Model()->FieldColumn(QStringLiteral("Value8"))), QStringLiteral("Договор до"));
    QVERIFY(g->IsColumnVisible(QStringLiteral("Value7")));
    QVERIFY(!g->IsColumnVisible(QStringLiteral("Value10")));  // no name, no column
    QCOMPARE(q->FieldIndex(QStringLiteral("Value11")), -1);    // a sale parameter
    // The number is in the data, where the list needs it as key, but it is not shown as a column.
    QVERIFY(!g->IsColumnVisible(QStringLiteral("f_InternalId")));
    QVERIFY(g->IsColumnVisible(QStringLiteral("f_Name")));
    // The text "31.12.2024" comes out of the statement in a form that ParseDateTime() reads, which
    // a sort by date needs too.
    QCOMPARE(SqlDialect::ParseDateTime(q->Value(QStringLiteral("Value8")).toString()).date(), QDate(2024, 12, 31));
  }

  // The whole list is read by other statements than its first rows: it holds
  // the same clients in the same order (newest first, the clients of one day
  // by number downwards, those without a date last) with the same parameter
  // values (a missing one, an empty one, one whose reference value is gone, a
  // date that is none), for an administrator and for a user: he sees his
  // openings, the clients of a folder opened to him and the clients nobody
  // is listed for, and nothing else.
  void wholeListAsItsFirstRows_data() {
    // A row is the client's number and its three parameter values joined with "|", so "107|||" is
    // a client with no values.
    QTest::addColumn<QString>("who");
    QTest::addColumn<QString>("where");
    QTest::addColumn<QStringList>("rows");
    const QString p101 = QStringLiteral("Строительство|2024-12-31 00:00:00|1234.5");
    // 107 and 106 share the newest day, so the higher number comes first; 105 to 101 follow by the
    // same rule, then 109 from 2023 and last 108 without a date.
    QTest::newRow("администратор, все клиенты")
        << "admin" << "all"
        << QStringList{"107|||", "106|||", "105|||", "104|||", "103|||", "102|||", "101|" + p101, "109|||", "108|||"};
    // The administrator's list without 104, opened to Пётр alone, and 107, filed in Пётр's folder.
    QTest::newRow("пользователь, все клиенты")
        << "ivan" << "all" << QStringList{"106|||", "105|||", "103|||", "102|||", "101|" + p101, "109|||", "108|||"};
    // The clients lie in the three subfolders, none in "Регион" itself, so the load has to go down
    // the tree.
    QTest::newRow("администратор, папка") << "admin" << "folder" << QStringList{"107|||", "106|||", "109|||"};
    // 109 stays because its folder has no access rows, which leaves the client open to everyone.
    QTest::newRow("пользователь, папка") << "ivan" << "folder" << QStringList{"106|||", "109|||"};
  }
  void wholeListAsItsFirstRows() {
    QFETCH(QString, who);
    QFETCH(QString, where);
    QFETCH(QStringList, rows);
    if (who == QLatin1String("admin")) RegistryFixture::LogIn(kRoleAdmin, 1);
    else RegistryFixture::LogIn(kRoleUser, ivan);
    // Folder "Регион" holds three folders: one opened to Иван, one to Пётр,
    // one to nobody; a client filed in each takes its folder's rights.
    const int region = fx->AddFolder(QStringLiteral("Регион"));
    const int forIvan = fx->AddFolder(QStringLiteral("Иванова"), region);
    const int forPetr = fx->AddFolder(QStringLiteral("Петрова"), region);
    const int open = fx->AddFolder(QStringLiteral("Общая"), region);
    // In f_edit and f_view order, Иван gets viewing and Пётр gets both. The third folder gets no
    // row on purpose.
    fx->db->Exec(QStringLiteral("INSERT INTO FoldersAccess (f_folder, f_user, f_edit, f_view) VALUES (@0, @1, 0, 1), (@2, @3, 1, 1)"),
                 {forIvan, ivan, forPetr, petr});
    // The same time as 107 below, so that the order of these two rests on the number alone.
    fx->AddClient(106, QStringLiteral("ООО «Иванова папка»"), forIvan, QStringLiteral("2024-03-01 09:00:00"));
    fx->AddClient(107, QStringLiteral("ООО «Петрова папка»"), forPetr, QStringLiteral("2024-03-01 09:00:00"));
    fx->AddClient(108, QStringLiteral("ООО «Без даты»"));
    // Overwrites the creation date with NULL; such a client has to sort last.
    fx->Set(108, QStringLiteral("f_createDate"), QVariant());
    fx->AddClient(109, QStringLiteral("ООО «Общая папка»"), open, QStringLiteral("2023-06-01 09:00:00"));
    // Gives each client the rights of its folder. 107 is listed for Пётр by this step and so
    // hidden from Иван.
    for (auto [folder, client] : {std::pair{forIvan, 106}, {forPetr, 107}, {open, 109}})
      ClientAccess::ApplyToClient(*fx->db, folder, client);
    fx->db->Exec(QStringLiteral("INSERT INTO OtherTypes (f_Id, f_TypeName, f_TypeTip, f_ValueType) VALUES "
                                "(7, 'Отрасль', '1', 'String'), (8, 'Договор до', '1', 'Date'), (9, 'Оборот', '1', 'Float')"));
    const int branch = fx->AddValue(7, QStringLiteral("Строительство"));
    const int until = fx->AddValue(8, QStringLiteral("31.12.2024"));
    const int turnover = fx->AddValue(9, QStringLiteral("1234,5"));
    // A value of the date type that cannot be read as a date; the list must show an empty cell for
    // it.
    const int notADate = fx->AddValue(8, QStringLiteral("скоро"));
    const auto value = [&](int type, qint64 client, const QString& v) {
      fx->db->Exec(QStringLiteral("INSERT INTO OtherList (f_Type, f_Client, f_Value) VALUES (@0, @1, @2)"), {type, client, v});
    };
    value(7, 101, QString::number(branch));
    value(8, 101, QString::number(until));
    value(9, 101, QString::number(turnover));
    value(7, 102, QStringLiteral("0"));         // empty
    value(8, 102, QString::number(notADate));  // not a date
    value(9, 103, QStringLiteral("999999"));    // its reference value is gone
    value(7, 106, QStringLiteral("0"));

    // With 1 the rest of the list comes from the thread, with 200 all nine clients fit into the
    // first rows. Both ways have to give the same rows.
    for (int firstRows : {1, 200}) {
      TclientListForm list(nullptr, Tests::Session());
      list.SetConnection(fx->db.get());
      list.FirstRows = firstRows;
      if (where == QLatin1String("all")) list.LoadClients(0);
      else list.LoadFolderClients(region);
      // Compared before the wait, so the number has to be right while rows may still be missing.
      QCOMPARE(list.ClientCount(), rows.size());
      list.WaitComplete();
      TDataSet* q = list.clientListQuery;
      QStringList got;
      for (int r = 0; r < q->RecordCount(); ++r) {
        // Reads by row position instead of using shown(), because here the order of the rows is
        // part of what is checked.
        QStringList cells{q->ValueAt(r, q->FieldIndex(QStringLiteral("f_InternalId"))).toString()};
        for (const char* f : {"Value7", "Value8", "Value9"}) cells << q->ValueAt(r, q->FieldIndex(QString::fromLatin1(f))).toString();
        got << cells.join(QLatin1Char('|'));
      }
      QCOMPARE(got, rows);
    }
  }

  // The list's export holds what the list shows: the last relation, kept as
  // text by the statement and shown as a day, goes out as a date.
  void exportWritesWhatTheListShows() {
    RegistryFixture::LogIn(kRoleAdmin, 1);
    // Stored as text with a time of day, so that the shown day and the exported value can be told
    // apart.
    fx->db->Exec(QStringLiteral("INSERT INTO Relations (f_Client, f_Date) VALUES (101, '2024-03-05 14:30:00')"));
    TMainForm f(Tests::Session());
    f.LoadClientRegistry(fx->db.get());
    TGrid* g = f.ClientsPage()->List()->listGrid;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("clients.xlsx"));
    g->ExportToExcel(path);
    const TXlsxSheet sheet = TXlsxReader::ReadSheet(path);
    // -1 stands for "not found". The columns are looked up by caption, so the test does not depend
    // on their order.
    int column = -1, nameColumn = -1;
    for (int c = 0; c < sheet.ColumnCount(); ++c) {
      if (sheet.Text(0, c) == QStringLiteral("Посл. отношение")) column = c;
      if (sheet.Text(0, c) == QStringLiteral("Краткое наименование (фамилия инициалы)")) nameColumn = c;
    }
    QVERIFY(column >= 0);
    QVERIFY(nameColumn >= 0);
    int row = -1;
    // Row 0 holds the captions, so the clients start at 1.
    for (int r = 1; r < sheet.RowCount(); ++r)
      if (sheet.Text(r, nameColumn) == QStringLiteral("ООО «Ромашка»")) row = r;
    QVERIFY(row > 0);
    QCOMPARE(sheet.Text(row, column), QStringLiteral("05.03.2024"));
    // The cell shows the day alone, but its value keeps the 14:30: the format shortens it, not the
    // data.
    QCOMPARE(sheet.Value(row, column), QVariant(QDateTime(QDate(2024, 3, 5), QTime(14, 30))));
  }

  // "mode" is the number of the search mode and "found" the clients expected among the five; the
  // matching values are written by the test itself.
  void searchModes_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("word");
    QTest::addColumn<Ids>("found");
    QTest::newRow("ИНН") << 0 << "7701" << Ids{101};
    // Mixed case in Cyrillic on purpose: SQLite's own LIKE folds case for ASCII letters only, so
    // the search has to do more than that.
    QTest::newRow("Наименование, другой регистр") << 1 << "ромаШКА" << Ids{101};
    QTest::newRow("Краткое наименование") << 1 << "сидор" << Ids{103};
    QTest::newRow("Тип") << 2 << "поставщ" << Ids{102};
    QTest::newRow("ФИО контакта") << 3 << "ПЕТРОВИЧ" << Ids{103};
    QTest::newRow("E-mail клиента") << 4 << "ROMASHKA" << Ids{101};
    // The same mode as the row above: it looks at the client's own address and at those of its
    // contacts.
    QTest::newRow("E-mail контакта") << 4 << "сидоров@" << Ids{103};
    QTest::newRow("Телефон контакта") << 5 << "777" << Ids{104};
    // The phone mode covers the client's fax as well as the contacts' phones.
    QTest::newRow("Факс") << 5 << "123-45" << Ids{102};
    QTest::newRow("Область") << 6 << "московская" << Ids{101, 105};
    QTest::newRow("Населенный пункт") << 7 << "тверь" << Ids{102};
    QTest::newRow("Вид деятельности") << 8 << "ТОРГОВЛЯ" << Ids{103};
    QTest::newRow("Пользователь отношения") << 9 << "пётр" << Ids{105};
    // Matches the name ООО "Тайна" set in the test: an apostrophe typed in the word also stands
    // for a double quote.
    QTest::newRow("Апостроф как кавычка") << 1 << "'Тайна'" << Ids{104};
    // Brackets are searched as typed, not as blanks.
    QTest::newRow("Скобки как есть") << 1 << "ИП[Сидоров" << Ids{};
  }
  void searchModes() {
    QFETCH(int, mode);
    QFETCH(QString, word);
    QFETCH(Ids, found);
    fx->Set(101, QStringLiteral("f_INN"), QStringLiteral("770112345"));
    fx->Set(101, QStringLiteral("f_EMail"), QStringLiteral("info@romashka.ru"));
    fx->Set(102, QStringLiteral("f_Fax"), QStringLiteral("8 (495) 123-45-67"));
    fx->Set(103, QStringLiteral("f_ShortName"), QStringLiteral("Сидоров И. П."));
    // Type, region, city and activity are stored as ids of reference values, so these modes have
    // to search the text behind the id.
    fx->Set(102, QStringLiteral("f_Type"), QString::number(fx->AddValue(10, QStringLiteral("Поставщик"))));
    const QString moscow = QString::number(fx->AddValue(7, QStringLiteral("Московская обл.")));
    fx->Set(101, QStringLiteral("f_UrRegion"), moscow);
    // The same region for two clients, so that the search has to return both.
    fx->Set(105, QStringLiteral("f_UrRegion"), moscow);
    fx->Set(102, QStringLiteral("f_UrCity"), QString::number(fx->AddValue(6, QStringLiteral("Тверь"))));
    fx->Set(103, QStringLiteral("f_Activity"), QString::number(fx->AddValue(1, QStringLiteral("Оптовая торговля"))));
    fx->db->Exec(QStringLiteral("INSERT INTO Contacts (f_Client, f_FirstName, f_Patronymic, f_EMail) VALUES "
                                "(103, 'Иван', 'Петрович', 'сидоров@почта.рф')"));
    fx->db->Exec(QStringLiteral("INSERT INTO Contacts (f_Client, f_MobilePhone) VALUES (104, '+7 777 000')"));
    fx->db->Exec(QStringLiteral("INSERT INTO Relations (f_Client, f_user) VALUES (105, @0)"), {petr});
    // Replaces the angle quotes given by fill() with straight ones for the apostrophe case.
    fx->Set(104, QStringLiteral("f_Name"), QStringLiteral("ООО \"Тайна\""));
    // An administrator, so that a client missing from the result is due to the search and not to
    // access.
    RegistryFixture::LogIn(kRoleAdmin, 1);
    TMainForm f(Tests::Session());
    f.LoadClientRegistry(fx->db.get());
    f.ClientsPage()->List()->Search(word, mode);
    QCOMPARE(shown(f.ClientsPage()->List()), found);
  }

  void searchKeepsTheGroupAndTheUsersView() {
    fx->Set(102, QStringLiteral("f_EMail"), QStringLiteral("vasilek@mail.ru"));
    // 104 matches by its own address and by a contact's, so either way of finding it could break
    // the access rule.
    fx->Set(104, QStringLiteral("f_EMail"), QStringLiteral("secret@mail.ru"));
    fx->db->Exec(QStringLiteral("INSERT INTO Contacts (f_Client, f_EMail) VALUES (104, 'other@mail.ru'), (101, 'boss@mail.ru')"));
    RegistryFixture::LogIn(kRoleUser, ivan);
    TMainForm f(Tests::Session());
    f.LoadClientRegistry(fx->db.get());
    int followed = 0;
    // Starts from 0, so that any other number shows that the list has told which folder to follow.
    f.ClientsPage()->List()->FolderFollows = [&](int id) { followed = id; };
    f.ClientsPage()->List()->Search(QStringLiteral("MAIL.RU"), 4);
    QCOMPARE(shown(f.ClientsPage()->List()), (Ids{101, 102}));  // 104 only through Пётр
    QVERIFY(followed != 0);
    fx->db->Exec(QStringLiteral("INSERT INTO Samples (f_id, f_name) VALUES (5, 'Важные')"));
    // Leaves 101 out of the group although its contact matches "mail"; the search in the group
    // must therefore find 102 alone.
    fx->db->Exec(QStringLiteral("INSERT INTO ClientSample (f_client, f_sample) VALUES (102, 5)"));
    f.ClientsPage()->List()->LoadClients(5);
    f.ClientsPage()->List()->Search(QStringLiteral("mail"), 4);
    QCOMPARE(shown(f.ClientsPage()->List()), Ids{102});
    // The key word typed over Иван's 4 clients: the count keeps them beside the rows found in the group.
    f.ClientsPage()->List()->LoadClients(0, {});
    // The total has to be settled before the word is typed, because that is the number the filter
    // text keeps.
    f.ClientsPage()->List()->WaitComplete();
    MainControl<QLineEdit>(f, "edtClientFilter")->setText(QStringLiteral("mail"));
    f.ClientsPage()->List()->LoadClients(5);
    f.ClientsPage()->List()->Search(QStringLiteral("mail"), 4);
    // The 4 is from before the word was typed, not the size of the group loaded since.
    QCOMPARE(f.textSize->text(), QStringLiteral("Количество клиентов: 4 / По фильтру: 1"));
  }

  void folderWalkStopsOnLoops() {
    int parent = 0;
    QList<int> chain;
    // Each new folder becomes the parent of the next, which gives six levels below the root,
    // numbered from the top down.
    for (int level = 0; level < 6; ++level) chain << (parent = fx->AddFolder(QStringLiteral("Уровень %1").arg(level), parent));
    // A folder beside the chain, which must not turn up in the result.
    fx->AddFolder(QStringLiteral("Сбоку"));
    QStringList expected;
    for (int id : chain) expected << QString::number(id);
    // The folder itself comes first, then its descendants level by level.
    QCOMPARE(ClientListSql::FolderWithSubfolderIds(*fx->db, chain.first()), expected.join(QLatin1Char(',')));
    // Damaged data: the top folder hangs below its own grandchild.
    fx->db->Exec(QStringLiteral("UPDATE Folders SET f_parent = @0 WHERE f_id = @1"), {chain[2], chain[0]});
    // The loop runs 0, 1, 2 and back to 0, with 3 to 5 hanging below 2. From 1 the walk reaches
    // all six, each counted once; without a memory of visited folders it would not end.
    QCOMPARE(ClientListSql::FolderWithSubfolderIds(*fx->db, chain[1]).split(QLatin1Char(',')).size(), 6);
  }

  // The limits are tested from both sides: 14 days is still the first colour, 15 to 30 the second
  // and 31 the third.
  void rowColours_data() {
    QTest::addColumn<int>("daysAgo");
    QTest::addColumn<QString>("colour");
    QTest::newRow("14") << 14 << "#e7fae8";
    QTest::newRow("15") << 15 << "#fefde2";
    QTest::newRow("30") << 30 << "#fefde2";
    QTest::newRow("31") << 31 << "#ffeaea";
    // The distance counts, not the direction: 20 days ahead is coloured like 20 days ago.
    QTest::newRow("future 20") << -20 << "#fefde2";
    QTest::newRow("today") << 0 << "#e7fae8";
  }
  void rowColours() {
    QFETCH(int, daysAgo);
    QFETCH(QString, colour);
    // Fixes the clock so that the day counts do not depend on when the test runs; cleanup()
    // releases it.
    Seams::SetNow([] { return QDateTime(QDate(2024, 3, 31), QTime(12, 0)); });
    // 14 gives 2024-03-17 09:00, which is 14 days and 3 hours before the fixed noon and must still
    // count as 14. For -20 the date is 2024-04-20.
    const QString date = QDate(2024, 3, 31).addDays(-daysAgo).toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 09:00:00");
    QCOMPARE(TclientListForm::RelationColour(date).name(), colour);
    // Without a relation the colour is invalid, which tells the grid's code that there is none to
    // apply.
    QVERIFY(!TclientListForm::RelationColour(QVariant()).isValid());
  }

  void deleteSelectedClients() {
    RegistryFixture::LogIn(kRoleAdmin, 1);
    // Gives each client to be deleted a reminder, a sale and a contact, to see which of them go
    // with it.
    for (int c : {101, 102, 103}) {
      fx->db->Exec(QStringLiteral("INSERT INTO Remembers (f_Client) VALUES (@0)"), {c});
      fx->db->Exec(QStringLiteral("INSERT INTO Sales (f_Client) VALUES (@0)"), {c});
      fx->db->Exec(QStringLiteral("INSERT INTO Contacts (f_Client) VALUES (@0)"), {c});
    }
    ScriptedPrompter p;
    TMainForm f(Tests::Session());
    f.LoadClientRegistry(fx->db.get());
    TclientListForm* list = f.ClientsPage()->List();
    int cardShown = 0;
    // Takes the place of the real card and records which client the list asks to show once the
    // deletion is done.
    list->ShowClientCard = [&](int id) {
      cardShown = id;
      return true;
    };
    TGrid* g = list->listGrid;
    QVector<int> rows;
    // 102 comes first on purpose: it becomes the current row, and its name is the one in the
    // question.
    for (int c : {102, 101, 103}) {
      QVERIFY(g->LocateKey(c));
      rows << g->CurrentRow();
    }
    g->SelectRows(rows);  // the first one becomes the current row
    // Refusing first shows that nothing is deleted before the answer; the selection stays and
    // serves the second attempt.
    p.Answer(false);
    list->DeleteSelectedClients();
    QCOMPARE(fx->Count(QStringLiteral("SELECT Count(*) FROM Clients")), 5);
    p.Answer(true);
    list->DeleteSelectedClients();
    // One question per attempt, naming the current client, although three are selected.
    QCOMPARE(p.Texts(), (QStringList{"Удалить клиента ЗАО «Василёк» ?", "Удалить клиента ЗАО «Василёк» ?"}));
    QCOMPARE(shown(list), (Ids{104, 105}));
    QCOMPARE(fx->Column(QStringLiteral("SELECT f_InternalId AS v FROM Clients ORDER BY 1")), QStringLiteral("104,105"));
    QCOMPARE(fx->Count(QStringLiteral("SELECT Count(*) FROM Remembers")), 0);
    QCOMPARE(fx->Count(QStringLiteral("SELECT Count(*) FROM Sales")), 0);
    // Reminders and sales go with their client, while the contact rows stay.
    QCOMPARE(fx->Count(QStringLiteral("SELECT Count(*) FROM Contacts")), 3);
    // The journal gets an entry for each client; sorted by number they come as 101, 102, 103, not
    // in the order of selection.
    QCOMPARE(fx->Column(QStringLiteral("SELECT f_Text AS v FROM HistoryJournal WHERE f_type = 'Клиент' ORDER BY f_objectId")),
             QStringLiteral("Удален клиент ООО «Ромашка»,Удален клиент ЗАО «Василёк»,Удален клиент ИП Сидоров"));
    QCOMPARE(f.textSize->text(), QStringLiteral("Количество клиентов: 2"));
    // The card moves on to a remaining client; which of the two is left open here.
    QVERIFY(cardShown == 104 || cardShown == 105);
  }

  // A user deletes only the clients he may edit, and learns which he may not.
  void userDeletesOnlyWhatHeMayEdit() {
    RegistryFixture::LogIn(kRoleUser, ivan);
    ScriptedPrompter p;
    TMainForm f(Tests::Session());
    f.LoadClientRegistry(fx->db.get());
    TGrid* g = f.ClientsPage()->List()->listGrid;
    QVector<int> rows;
    // One client of each kind: 102 for viewing, 103 for editing and 105 with the "no delete" lock.
    for (int c : {102, 103, 105}) {
      QVERIFY(g->LocateKey(c));
      rows << g->CurrentRow();
    }
    g->SelectRows(rows);
    p.Answer(true);
    f.ClientsPage()->List()->DeleteSelectedClients();
    // Of the three selected, 103 alone is gone; the refused ones do not hold up the permitted one.
    QCOMPARE(fx->Column(QStringLiteral("SELECT f_InternalId AS v FROM Clients ORDER BY 1")), QStringLiteral("101,102,104,105"));
    QCOMPARE(p.shown.last().kind, QStringLiteral("warning"));
    QVERIFY(p.shown.last().text.startsWith(ClientDeletion::kRefusedHeading));
    // The warning names both refused clients, which Иван may see and so may read by name.
    QVERIFY(p.Saw(QStringLiteral("\"ЗАО «Василёк»\"")));
    QVERIFY(p.Saw(QStringLiteral("\"АО «Замок»\"")));
    // Only clients he may not change: refused before any question.
    p.Clear();
    rows.clear();
    for (int c : {102, 105}) {
      QVERIFY(g->LocateKey(c));
      rows << g->CurrentRow();
    }
    g->SelectRows(rows);
    f.ClientsPage()->List()->DeleteSelectedClients();
    // A single warning and no question, since there is nothing to confirm when each selected
    // client is refused.
    QCOMPARE(p.shown.size(), 1);
    QCOMPARE(p.shown.first().kind, QStringLiteral("warning"));
    QVERIFY(p.shown.first().text.startsWith(ClientDeletion::kRefusedHeading));
    // A client he cannot see is refused without its name.
    const TClientChange hidden = ClientDeletion::DeleteClients(*fx->db, Tests::Session(), {104});
    // The result only counts such a client, so the refusal does not give away the name of one the
    // user cannot see.
    QCOMPARE(hidden.RefusedHidden, 1);
    QVERIFY(hidden.RefusedNames.isEmpty());
    QCOMPARE(fx->Count(QStringLiteral("SELECT Count(*) FROM Clients WHERE f_InternalId = 104")), 1);
    // A guest deletes nothing and is not even asked.
    RegistryFixture::LogIn(kRoleGuest, guest);
    // The window is still the one built for Иван, so the deletion has to look at the session as it
    // is now.
    p.Clear();
    f.ClientsPage()->List()->DeleteSelectedClients();
    QVERIFY(p.shown.isEmpty());
    QVERIFY(ClientDeletion::DeleteClients(*fx->db, Tests::Session(), {101}).NotAllowed);
    // Four, because 103 was deleted earlier in this test.
    QCOMPARE(fx->Count(QStringLiteral("SELECT Count(*) FROM Clients")), 4);
  }

  void refusedCardKeepsTheRow() {
    RegistryFixture::LogIn(kRoleAdmin, 1);
    TMainForm f(Tests::Session());
    f.LoadClientRegistry(fx->db.get());
    TclientListForm* list = f.ClientsPage()->List();
    bool accept = true;
    // Reads "accept" by reference, so the test can switch from an accepting card to a refusing one
    // without a new callback.
    list->ShowClientCard = [&](int) { return accept; };
    list->listGrid->LocateKey(103);
    list->ShowClient(103);
    // An accepted client is remembered in Bookmark, and that is the row to go back to.
    QCOMPARE(list->Bookmark.toInt(), 103);
    list->listGrid->LocateKey(101);
    accept = false;
    list->ShowClient(101);
    // The grid stood on 101 when the card refused it; the list returns to 103, so the row and the
    // card keep showing the same client.
    QCOMPARE(list->CurrentClientId(), 103);
    QString caption;
    list->OpenClientCard = [&](int id, const QString& c) { caption = QString::number(id) + c; };
    // Opens the current row, so the number and name passed on confirm that the return to 103 was
    // complete.
    list->OpenClient();
    QCOMPARE(caption, QStringLiteral("103ИП Сидоров"));
    // isVisibleTo() is used because the window is not shown, and isVisible() would be false in any
    // case.
    QVERIFY(!list->emptyLabel->isVisibleTo(list));
  }
};

ORVANTA_TEST_MAIN(TestClientList);

}  // namespace tst_clientlist
#include "tst_clientlist.moc"
