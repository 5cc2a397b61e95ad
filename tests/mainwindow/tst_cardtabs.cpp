// Client cards in tabs of their own (open, reorder, close), new clients from
// every command with their openings, and files dropped on the main window.
#include <QApplication>
#include <QFile>
#include <QMimeData>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

#include "TestSession.h"
#include "ClientAccess.h"
#include "RegistryFixture.h"
#include "ScriptedPrompter.h"
#include "Suggestions.h"
#include "TClientFolderTree.h"
#include "TMainClientsPage.h"
#include "TMainForm.h"
#include "MainFormControls.h"
#include "TPropertyGrid.h"
#include "TclientEditorForm.h"
#include "TclientListForm.h"
#include "TestRegistry.h"

namespace tst_cardtabs {

// Exercises the clients page of the main window on a fresh registry of three clients and checks
// tab captions, prompts and stored rows. init() builds the database and its users; a test then
// calls open(), which logs in and builds the window on that database. The helpers read through
// form, so they need open() first. Prompts are taken by a ScriptedPrompter, whose answers are
// queued before the action that asks. Results are read both from the tabs and, by SQL, from the
// fixture's database, so that what is shown and what is stored are checked apart.
class TestCardTabs : public QObject {
  Q_OBJECT

  std::unique_ptr<RegistryFixture> fx;
  // Declared after fx so that it is destroyed first: the form holds a pointer to the fixture's
  // database.
  std::unique_ptr<TMainForm> form;
  // User ids given out by init(); they are 0 until then and serve as f_user in the access rows.
  int ivan = 0, petr = 0;

  // The login comes before the form, which is constructed from the session. The registry is
  // connected before the card is loaded, since the card beside the list reads its client from
  // there.
  void open(const QString& role, int user) {
    RegistryFixture::LogIn(role, user);
    Tests::Session().UserLogin = QStringLiteral("login%1").arg(user);
    form = std::make_unique<TMainForm>(Tests::Session());
    form->ApplyRights();
    form->LoadClientRegistry(fx->db.get());
    form->ClientsPage()->LoadClientCard();
  }
  // Captions in tab order. Index 0 is the list's own tab "Все клиенты", so client cards start at
  // 1.
  QStringList captions() const {
    QStringList out;
    for (int i = 0; i < form->ClientsPage()->CardTabs()->count(); ++i) out << form->ClientsPage()->CardTabs()->tabText(i);
    return out;
  }
  // Searches the tab page's whole widget subtree for its card. The index must be below count():
  // QTabWidget::widget() gives null outside the range, and the call goes straight through it.
  TclientEditorForm* cardAt(int index) const {
    return form->ClientsPage()->CardTabs()->widget(index)->findChild<TclientEditorForm*>();
  }
  // Sends the event synchronously to the tab bar, so its effect can be checked on return without a
  // shown window or a real cursor. "button" is the one that caused the event and "buttons" those
  // held after it: a press is Left/Left, a move None/Left, a release Left/None.
  void mouse(QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons buttons, const QPoint& pos) {
    QTabBar* bar = form->ClientsPage()->CardTabs()->tabBar();
    QMouseEvent e(type, QPointF(pos), QPointF(bar->mapToGlobal(pos)), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(bar, &e);
  }
  // A negative tab takes the last pixel column of the bar, which has to lie past the last tab to
  // count as empty space. A press without a release is enough, because closing starts on the
  // press.
  void rightClick(int tab) {
    const QPoint pos = tab < 0 ? QPoint(form->ClientsPage()->CardTabs()->tabBar()->width() - 1, 1)
                               : form->ClientsPage()->CardTabs()->tabBar()->tabRect(tab).center();
    mouse(QEvent::MouseButtonPress, Qt::RightButton, Qt::RightButton, pos);
  }
  // Openings of a client as "user:edit" in user order.
  QString openings(qint64 client) {
    // Column() joins the rows with commas. With ids 2 and 3 for Иван and Пётр, an editor and a
    // viewer give "2:1,3:0". Without ORDER BY the row order, and so the text, would not be fixed.
    return fx->Column(QStringLiteral("SELECT f_user || ':' || f_allowEdit AS v FROM ClientUsers WHERE f_client = @0 "
                                     "ORDER BY f_user"),
                      {client});
  }
  // Sorts by f_Id, which grows with insertion, but returns f_InternalId, the number a card carries
  // in Tag and the access rows carry in f_client.
  qint64 newestClient() {
    return fx->db->Scalar(QStringLiteral("SELECT f_InternalId FROM Clients ORDER BY f_Id DESC LIMIT 1")).toLongLong();
  }

private slots:
  // QtTest runs this before each test and each data row. The session is shared by the whole
  // program, so it is cleared to drop the previous login.
  void init() {
    Tests::Session().Clear();
    fx = std::make_unique<RegistryFixture>();
    ivan = fx->AddUser(QStringLiteral("Иван"));
    petr = fx->AddUser(QStringLiteral("Пётр"));
    fx->AddClient(301, QStringLiteral("Альфа"));
    fx->AddClient(302, QStringLiteral("Бета"));
    fx->AddClient(303, QStringLiteral("Гамма"));
  }
  // The form goes before the database it is connected to.
  void cleanup() {
    form.reset();
    fx.reset();
  }

  // Each opened client is appended and becomes current. MainPageDragDrop() takes the index of the
  // tab dropped on and moves the current tab, so the steps below build on each other's order.
  void openAndReorder() {
    open(kRoleAdmin, 1);
    form->ClientsPage()->OpenClientInTab(301, QStringLiteral("Альфа"));
    form->ClientsPage()->OpenClientInTab(302, QStringLiteral("Бета"));
    form->ClientsPage()->OpenClientInTab(303, QStringLiteral("Гамма"));
    QCOMPARE(captions(), (QStringList{"Все клиенты", "Альфа", "Бета", "Гамма"}));
    QCOMPARE(form->ClientsPage()->CardTabs()->currentIndex(), 3);
    QCOMPARE(cardAt(3)->Tag, 303);
    QCOMPARE(cardAt(3)->nameRow->Text(), QStringLiteral("Гамма"));

    // Dropped on "Все клиенты": second.
    form->ClientsPage()->MainPageDragDrop(0);
    // Гамма goes from 3 to 1 and the other two shift right. It also stays current, which the next
    // drop relies on to move the same tab again.
    QCOMPARE(captions(), (QStringList{"Все клиенты", "Гамма", "Альфа", "Бета"}));
    // On no tab: last.
    form->ClientsPage()->MainPageDragDrop(-1);
    QCOMPARE(captions(), (QStringList{"Все клиенты", "Альфа", "Бета", "Гамма"}));
    // "Все клиенты" itself does not move.
    form->ClientsPage()->CardTabs()->setCurrentIndex(0);
    form->ClientsPage()->MainPageDragDrop(2);
    QCOMPARE(captions().first(), QStringLiteral("Все клиенты"));

    // With the mouse: "Бета" dragged onto the first tab goes second.
    QTabBar* bar = form->ClientsPage()->CardTabs()->tabBar();
    // The window is not shown in this test, so the bar gets a size by hand to give the tab
    // rectangles below room.
    bar->resize(600, 30);
    // Both points are taken before the drag, because the rectangles change places once a tab
    // moves.
    const QPoint from = bar->tabRect(2).center(), to = bar->tabRect(0).center();
    mouse(QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, from);
    // The press alone selects the tab, and the drag then moves the current one.
    QCOMPARE(form->ClientsPage()->CardTabs()->currentIndex(), 2);
    mouse(QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, (from + to) / 2);
    mouse(QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, to);
    mouse(QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, to);
    // Бета goes from 2 to 1, Альфа is pushed to 2 and Гамма keeps 3.
    QCOMPARE(captions(), (QStringList{"Все клиенты", "Бета", "Альфа", "Гамма"}));
    QCOMPARE(form->ClientsPage()->CardTabs()->currentIndex(), 1);
    // The card widget travels with its caption: index 1 now holds client 302.
    QCOMPARE(cardAt(1)->Tag, 302);
  }

  // A right press on a card's tab first makes it current, then asks. The answer must be queued
  // before the click, since the question is put while the event is handled.
  void closeByRightClick() {
    open(kRoleAdmin, 1);
    ScriptedPrompter p;
    form->ClientsPage()->OpenClientInTab(301, QStringLiteral("Альфа"));
    form->ClientsPage()->OpenClientInTab(302, QStringLiteral("Бета"));
    // "Все клиенты" and the space beside the tabs ask nothing.
    rightClick(0);
    rightClick(-1);
    QVERIFY(p.shown.isEmpty());
    QCOMPARE(form->ClientsPage()->CardTabs()->count(), 3);
    // No keeps the tab, made current by the click.
    p.Answer(false);
    rightClick(1);
    // Exactly one text, so the two clicks before it have asked nothing either.
    QCOMPARE(p.Texts(), QStringList{"Закрыть карточку клиента \"Альфа\"?"});
    QCOMPARE(form->ClientsPage()->CardTabs()->count(), 3);
    QCOMPARE(form->ClientsPage()->CardTabs()->currentIndex(), 1);
    p.Answer(true);
    rightClick(1);
    QCOMPARE(captions(), (QStringList{"Все клиенты", "Бета"}));
    // Бета has slid into index 1, but the page returns to the list at 0 rather than to that
    // neighbour.
    QCOMPARE(form->ClientsPage()->CardTabs()->currentIndex(), 0);
  }

  void closeWithUnsavedChanges_data() {
    QTest::addColumn<int>("answer");  // to "Сохранить изменения?": 1 Yes, -1 No, 0 Cancel
    QTest::addColumn<bool>("closed");
    QTest::addColumn<QString>("stored");
    QTest::newRow("yes saves") << 1 << true << QStringLiteral("Альфа плюс");
    QTest::newRow("no drops") << -1 << true << QStringLiteral("Альфа");
    QTest::newRow("cancel keeps the tab") << 0 << false << QStringLiteral("Альфа");
  }
  // Closing a changed card puts two questions: whether to close, then whether to save. Cancel at
  // the second one must undo the consent given at the first.
  void closeWithUnsavedChanges() {
    QFETCH(int, answer);
    QFETCH(bool, closed);
    QFETCH(QString, stored);
    open(kRoleAdmin, 1);
    ScriptedPrompter p;
    form->ClientsPage()->OpenClientInTab(301, QStringLiteral("Альфа"));
    TclientEditorForm* card = cardAt(1);
    card->nameRow->SetValue(QStringLiteral("Альфа плюс"));
    // Set by hand, so that the test does not depend on SetValue() marking the card as changed.
    card->InfoChanged = true;
    p.Answer(true);
    // Answers are used in the order they are queued: true goes to the closing question, this one
    // to the question about saving.
    p.Answer(answer);
    rightClick(1);
    QCOMPARE(p.shown.size(), 2);
    QCOMPARE(p.shown.at(1).kind, QStringLiteral("yesnocancel"));
    // The list's tab remains in either case, so a closed card leaves 1 tab and a kept one leaves
    // 2.
    QCOMPARE(form->ClientsPage()->CardTabs()->count(), closed ? 1 : 2);
    // Read from the database, not from the card, which was given the new name in all three cases.
    QCOMPARE(fx->db->Scalar(QStringLiteral("SELECT f_Name FROM Clients WHERE f_InternalId = 301")).toString(), stored);
  }

  // Five commands, each in the root and in a folder, give ten rows named like "toolbar root".
  void newClientFromEachCommand_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("inFolder");
    // "card": the new-client button of a card in a tab of its own, which is
    // the main window's command.
    for (const char* c : {"toolbar", "N5", "tree", "lookup", "card"}) {
      QTest::newRow(QByteArray(c).append(" root").constData()) << QString::fromLatin1(c) << false;
      QTest::newRow(QByteArray(c).append(" folder").constData()) << QString::fromLatin1(c) << true;
    }
  }
  void newClientFromEachCommand() {
    QFETCH(QString, command);
    QFETCH(bool, inFolder);
    // The folder and its access rows exist in the root cases too, which shows that its rights do
    // not leak to clients outside it. They are written before open(), so that the tree loads a
    // folder it can select.
    const int folder = fx->AddFolder(QStringLiteral("Партнёры"));
    // The folder opens its clients to Иван for editing and to Пётр for viewing.
    ClientAccess::SaveFolderRows(*fx->db, {folder},
                                 {{ivan, QStringLiteral("Иван"), true, true}, {petr, QStringLiteral("Пётр"), false, true}});
    open(kRoleUser, ivan);
    ScriptedPrompter p;
    // 0 selects the root. The selected folder decides where the new client is filed and whose
    // rights it takes.
    form->ClientsPage()->Folders()->SelectFolder(inFolder ? folder : 0, true);
    const int before = fx->Count(QStringLiteral("SELECT count(*) FROM Clients"));
    if (command == QLatin1String("toolbar")) {
      QVERIFY(form->ClientsPage()->newClientButtonClick());
      QCOMPARE(form->ClientsPage()->CardTabs()->count(), 2);
      QCOMPARE(form->ClientsPage()->CardTabs()->tabText(1), QStringLiteral("<Новый клиент 1>"));
    } else if (command == QLatin1String("N5")) {
      // This command fills the card beside the list and returns that same card, whereas the
      // toolbar opens a tab of its own.
      QCOMPARE(form->ClientsPage()->N5Click(), form->ClientsPage()->Card());
      QCOMPARE(form->ClientsPage()->Card()->Tag, int(newestClient()));
    } else if (command == QLatin1String("card")) {
      form->ClientsPage()->OpenClientInTab(301, QStringLiteral("Альфа"));
      cardAt(1)->RzToolButton15->click();
      QCOMPARE(captions(), (QStringList{"Все клиенты", "Альфа", "<Новый клиент 1>"}));
      QCOMPARE(cardAt(2)->Tag, int(newestClient()));
    } else if (command == QLatin1String("tree")) {
      form->ClientsPage()->Folders()->newClientItem_Click();
      QCOMPARE(form->ClientsPage()->Card()->Tag, int(newestClient()));
    } else {
      // Starts at -1 because 0 is a valid answer, the root; a callback that was not called is thus
      // told from one called with 0.
      int askedFolder = -1;
      // Puts fixed party values in place of the lookup, while the client is still written by the
      // real loader. The callback holds references to locals of this block, so it must not run
      // after it; trigger() below calls it before returning.
      form->ClientsPage()->LoadNewClientByInn = [&](int f) {
        askedFolder = f;
        Suggestions::TValues values = Suggestions::EmptyValues(Suggestions::TLookup::Party);
        values[QStringLiteral("f_Name")] = QStringLiteral("ООО Ромашка");
        values[QStringLiteral("f_ShortName")] = QStringLiteral("Ромашка");
        return Suggestions::LoadPartyToNewClient(*fx->db, Tests::Session(), values, f);
      };
      MainControl<QAction>(*form, "P1")->trigger();
      QCOMPARE(askedFolder, inFolder ? folder : 0);
      QCOMPARE(form->ClientsPage()->CardTabs()->count(), 2);
      QCOMPARE(cardAt(1)->Tag, int(newestClient()));
    }
    // Checked for all five commands: creating a client asks and warns about nothing. On failure
    // the texts shown are printed.
    QVERIFY2(p.shown.isEmpty(), qPrintable(p.Texts().join('|')));
    QCOMPARE(fx->Count(QStringLiteral("SELECT count(*) FROM Clients")), before + 1);
    const qint64 client = newestClient();
    QCOMPARE(fx->Count(QStringLiteral("SELECT f_folder FROM Clients WHERE f_InternalId = @0"), {client}),
             inFolder ? folder : 0);
    // Every user sees it and, as the creator's access setting is "Полные права для всех
    // пользователей", edits it; in a folder the folder's rights replace that.
    const QString expected = inFolder ? QStringLiteral("%1:1,%2:0").arg(ivan).arg(petr)
                                      : QStringLiteral("1:1,%1:1,%2:1").arg(ivan).arg(petr);
    QCOMPARE(openings(client), expected);
  }

  void newClientFailingHalfWayLeavesNothing() {
    open(kRoleUser, ivan);
    ScriptedPrompter p;
    // RAISE(ABORT) undoes the refused statement alone; in SQLite, rows written earlier in the
    // transaction stay until it is rolled back. The unchanged counts below therefore show that the
    // command rolls back the client and the openings already written.
    fx->db->Exec(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON ClientUsers WHEN NEW.f_user = %1 "
                                "BEGIN SELECT RAISE(ABORT, 'диск заполнен'); END")
                     .arg(petr));
    // In the root a new client is opened to all users, Пётр included, so the trigger is sure to be
    // hit.
    form->ClientsPage()->Folders()->SelectFolder(0, true);
    form->ClientsPage()->newClientButtonClick();
    QCOMPARE(p.shown.size(), 1);
    QCOMPARE(p.shown.first().kind, QStringLiteral("error"));
    QCOMPARE(fx->Count(QStringLiteral("SELECT count(*) FROM Clients")), 3);
    // Nothing was opened before, as init() adds clients without access rows; one row left over
    // would show here.
    QCOMPARE(fx->Count(QStringLiteral("SELECT count(*) FROM ClientUsers")), 0);
    p.Clear();
    // The trigger is still in place, so the second command fails at the same point and must leave
    // as little behind.
    form->ClientsPage()->N5Click();
    QCOMPARE(fx->Count(QStringLiteral("SELECT count(*) FROM Clients")), 3);
    QCOMPARE(fx->Count(QStringLiteral("SELECT count(*) FROM ClientUsers")), 0);
  }

  void newClientNeedsAFolder() {
    open(kRoleUser, ivan);
    ScriptedPrompter p;
    // With no current item there is no folder to file the client in, so the command warns, returns
    // null and writes nothing.
    form->ClientsPage()->Folders()->tree->setCurrentItem(nullptr);
    QVERIFY(!form->ClientsPage()->N5Click());
    QCOMPARE(p.Texts(), QStringList{"Необходимо выбрать папку"});
    QCOMPARE(fx->Count(QStringLiteral("SELECT count(*) FROM Clients")), 3);
  }

  void listMenuOpensInANewTab() {
    open(kRoleAdmin, 1);
    // The menu command acts on the list's current row, so the client is located first.
    form->ClientsPage()->List()->LocateClient(302);
    MainControl<QAction>(*form, "N15")->trigger();
    QCOMPARE(captions(), (QStringList{"Все клиенты", "Бета"}));
    QCOMPARE(cardAt(1)->Tag, 302);
  }

  void droppedFiles_data() {
    QTest::addColumn<QString>("role");
    QTest::addColumn<bool>("editRight");
    QTest::addColumn<bool>("added");
    QTest::newRow("user with the edit right") << kRoleUser << true << true;
    QTest::newRow("read-only user") << kRoleUser << false << false;
    // The guest has the edit right on the client, yet the role outweighs it.
    QTest::newRow("guest") << kRoleGuest << true << false;
  }
  void droppedFiles() {
    QFETCH(QString, role);
    QFETCH(bool, editRight);
    QFETCH(bool, added);
    fx->Open(302, ivan, editRight);
    QTemporaryDir dir;
    const QString offer = dir.filePath(QStringLiteral("offer.final.pdf"));
    const QString readme = dir.filePath(QStringLiteral("README"));
    for (const QString& path : {offer, readme}) {
      // The file object ends with each round, which flushes and closes it before the drop reads
      // the file. The path is part of the content, so the two files differ in length.
      QFile f(path);
      QVERIFY(f.open(QIODevice::WriteOnly));
      f.write("content of " + path.toUtf8());
    }
    // Not created, so loading it fails. It stands between two good files to show that one failure
    // does not stop the rest.
    const QString gone = dir.filePath(QStringLiteral("gone.doc"));
    open(role, ivan);
    ScriptedPrompter p;
    form->ClientsPage()->OpenClientInTab(302, QStringLiteral("Бета"));
    p.Answer(true);
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(offer), QUrl::fromLocalFile(gone), QUrl::fromLocalFile(readme)});
    // The event keeps just a pointer to the mime data, so "mime" has to outlive it.
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    // Straight to the window's handler, as the drop under the mouse would arrive.
    static_cast<QObject*>(form.get())->event(&drop);
    // A refused drop does not even ask; the queued answer stays unused.
    if (!added) {
      QVERIFY(p.shown.isEmpty());
      QCOMPARE(fx->Count(QStringLiteral("SELECT count(*) FROM Files")), 0);
      return;
    }
    QCOMPARE(p.Texts(), (QStringList{"Добавить файлы для клиента?",
                                     "Не удалось загрузить файл. Возможно он занят другим приложением."}));
    // f_FileName holds what follows the last dot: "offer.final.pdf" gives "pdf", and "README",
    // having no dot, gives the whole name. f_Note keeps the full name.
    QCOMPARE(fx->Column(QStringLiteral("SELECT f_Client || '|' || f_Note || '|' || f_FileName || '|' || length(f_blob) AS v "
                                       "FROM Files ORDER BY f_id")),
             QStringLiteral("302|offer.final.pdf|pdf|%1,302|README|README|%2")
                 .arg(QString("content of " + offer).toUtf8().size())
                 .arg(QString("content of " + readme).toUtf8().size()));
    // The list of pending files is emptied, so the next drop does not add these again.
    QVERIFY(form->ClientsPage()->DroppedFiles().isEmpty());
  }

  void droppedFilesElsewhereAreIgnored() {
    open(kRoleAdmin, 1);
    ScriptedPrompter p;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.txt"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("a");
    // Closed by hand because f lives to the end of the test, and the buffered byte might otherwise
    // not be on disk yet.
    f.close();
    form->ClientsPage()->List()->LocateClient(301);
    form->ClientsPage()->SyncCardWithList();
    form->pageControl->setCurrentWidget(form->ReportsTabSheet);
    // One answer for two drops: the first, on the reports page, must not use it up, and the second
    // takes it.
    p.Answer(true);
    form->ClientsPage()->FilesDropped({path});
    QVERIFY(p.shown.isEmpty());
    // On the clients page the card beside the list takes them.
    form->pageControl->setCurrentWidget(form->clientTabSheet);
    form->ClientsPage()->FilesDropped({path});
    QCOMPARE(p.Texts(), QStringList{"Добавить файлы для клиента?"});
    // One row after two drops, so the drop on the reports page has stored nothing.
    QCOMPARE(fx->Count(QStringLiteral("SELECT count(*) FROM Files WHERE f_Client = 301")), 1);
  }
};

ORVANTA_TEST_MAIN(TestCardTabs);

}  // namespace tst_cardtabs
#include "tst_cardtabs.moc"
