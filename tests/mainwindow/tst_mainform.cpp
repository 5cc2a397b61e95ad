// The main window frame: first show with the login, caption, roles and
// per-feature rights, the closing question, hover help.
#include <QComboBox>
#include <QHeaderView>
#include <QTableView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTextEdit>
#include <QToolButton>
#include <QtTest>
#include <memory>

#include "PasswordHash.h"
#include "ApplyRights.h"
#include "ScriptedPrompter.h"
#include "TClientFolderTree.h"
#include "TConnection.h"
#include "TGrid.h"
#include "TPropertyGrid.h"
#include "TaboutForm.h"
#include "THelpForm.h"
#include "TMainClientsPage.h"
#include "TMainForm.h"
#include "TMainSettingsPage.h"
#include "TSession.h"
#include "TclientEditorForm.h"
#include "TenterForm.h"
#include "TclientListForm.h"
#include "TestSession.h"
#include "TestTree.h"
#include "TfmRemembers.h"
#include "MainFormControls.h"
#include "TestRegistry.h"

namespace tst_mainform {



namespace {
bool tabVisible(TMainForm& f, QWidget* page) { return f.pageControl->isTabVisible(f.pageControl->indexOf(page)); }

// Logs admin in through the login window as soon as it is on screen.
void typeAdminWhenShown(QTimer& typist, TenterForm& login) {
  QObject::connect(&typist, &QTimer::timeout, &login, [&typist, &login] {
    if (!login.isVisible()) return;
    typist.stop();
    login.loginComboBox->setEditText(QStringLiteral("admin"));
    login.passwordEdit->setText(QStringLiteral("admin"));
    login.cxButton1->click();
  });
  typist.start(10);
}
}  // namespace

class TestMainForm : public QObject {
  Q_OBJECT

  void logIn(TSession s) {
    s.LoggedIn = true;
    Tests::Session() = s;
  }

private slots:
  void init() { Tests::Session().Clear(); }

  void rolesAndRights_data() {
    QTest::addColumn<QString>("role");
    QTest::addColumn<bool>("mayChangeLists");
    QTest::addColumn<bool>("usersEnabled");
    QTest::addColumn<bool>("listsEnabled");
    QTest::addColumn<bool>("mailingEnabled");
    QTest::newRow("administrator") << kRoleAdmin << false << true << true << true;
    QTest::newRow("user") << kRoleUser << true << false << false << true;
    QTest::newRow("guest") << kRoleGuest << false << false << false << false;
  }
  void rolesAndRights() {
    QFETCH(QString, role);
    QFETCH(bool, mayChangeLists);
    QFETCH(bool, usersEnabled);
    QFETCH(bool, listsEnabled);
    QFETCH(bool, mailingEnabled);
    TSession s;
    s.UserAccess = role;
    s.MayChangeCollections = mayChangeLists;
    s.CanReestr = s.CanSklad = s.CanCalendar = s.CanSender = true;
    s.CanReport = false;  // per-feature rights hold for every role
    logIn(s);
    TMainForm f(Tests::Session());
    f.ApplyRights();
    QCOMPARE(SettingsButton(f, "UsersButton")->isEnabled(), usersEnabled);
    QCOMPARE(SettingsButton(f, "RzbtnProductWindowOpen")->isEnabled(), listsEnabled);
    QCOMPARE(f.pageControl->isTabEnabled(f.pageControl->indexOf(f.TabSheet8)), mailingEnabled);
    QVERIFY(!tabVisible(f, f.ReportsTabSheet));
    QVERIFY(tabVisible(f, f.DocsTabSheet));
    QVERIFY(!SettingsButton(f, "RzToolButton8")->isEnabled());  // no right to delete templates
  }

  void featureTabsFollowFlags() {
    TSession s;
    s.UserAccess = kRoleAdmin;
    s.CanReport = s.CanCalendar = true;
    s.MayDeleteTemplates = true;
    logIn(s);
    TMainForm f(Tests::Session());
    f.ApplyRights();
    QVERIFY(!tabVisible(f, f.DocsTabSheet));
    QVERIFY(!tabVisible(f, f.skladTabSheet));
    QVERIFY(tabVisible(f, f.ReportsTabSheet));
    QVERIFY(tabVisible(f, f.dateTabSheet));
    QVERIFY(!tabVisible(f, f.TabSheet8));
    QVERIFY(tabVisible(f, f.clientTabSheet));
    QVERIFY(SettingsButton(f, "RzToolButton8")->isEnabled());
  }

  // Each tab follows its own right alone: one right given, the others not.
  void featureTabFollowsItsOwnFlag_data() {
    QTest::addColumn<QString>("flag");
    QTest::addColumn<QString>("tab");
    QTest::newRow("register") << "CanReestr" << "DocsTabSheet";
    QTest::newRow("warehouse") << "CanSklad" << "skladTabSheet";
    QTest::newRow("reports") << "CanReport" << "ReportsTabSheet";
    QTest::newRow("calendar") << "CanCalendar" << "dateTabSheet";
    QTest::newRow("mailing") << "CanSender" << "TabSheet8";
  }
  void featureTabFollowsItsOwnFlag() {
    QFETCH(QString, flag);
    QFETCH(QString, tab);
    TSession s;
    s.UserAccess = kRoleUser;
    s.CanReestr = flag == QLatin1String("CanReestr");
    s.CanSklad = flag == QLatin1String("CanSklad");
    s.CanReport = flag == QLatin1String("CanReport");
    s.CanCalendar = flag == QLatin1String("CanCalendar");
    s.CanSender = flag == QLatin1String("CanSender");
    logIn(s);
    TMainForm f(Tests::Session());
    f.ApplyRights();
    for (const char* name : {"DocsTabSheet", "skladTabSheet", "ReportsTabSheet", "dateTabSheet", "TabSheet8"}) {
      QWidget* page = f.pageControl->findChild<QWidget*>(QString::fromLatin1(name));
      QVERIFY2(page, name);
      QVERIFY2(tabVisible(f, page) == (tab == QLatin1String(name)), name);
    }
  }

  void everyRuleNamesAKnownWindow() {
    const QStringList windows{"main",        "card",        "saleEditor", "docTemplates",
                              "productTree", "stageEditor", "newProduct", "otherSpr"};
    for (const TRightRule& r : RoleRights::Rules()) QVERIFY2(windows.contains(QString::fromLatin1(r.Window)), r.Control);
  }

  void firstShowWithRealLogin() {
    TestTree tree;
    auto db = tree.Connect();
    ScriptedPrompter p;
    TenterForm login(db.get(), Tests::Session());
    TMainForm f(Tests::Session());
    f.LoginWindow = &login;
    // Types into the login window once the main window's first show opens it.
    QTimer typist;
    typeAdminWhenShown(typist, login);
    f.show();
    QTRY_COMPARE(f.windowTitle(), QStringLiteral("Орванта 2024 8.0 | Пользователь: admin"));
    QVERIFY(SettingsButton(f, "UsersButton")->isEnabled());
    QCOMPARE(f.pageControl->currentWidget(), f.clientTabSheet);
    // Closing asks; No keeps the window open.
    QVERIFY(!f.close());
    p.Answer(true);
    QVERIFY(f.close());
    QCOMPARE(p.Texts(), (QStringList{"Вы действительно хотите закрыть программу?", "Вы действительно хотите закрыть программу?"}));
  }

  // On screen, the list's first rows are painted before the card beside it
  // is made; the card then shows the list's current client.
  void cardIsMadeAfterTheListIsPainted() {
    TestTree tree;
    auto db = tree.Connect();
    db->Exec(QStringLiteral("INSERT INTO Clients (f_InternalId, f_Name, f_folder) VALUES (555, 'ООО «Ромашка»', 0)"));
    ScriptedPrompter p;
    TMainForm f(Tests::Session());
    f.ProgramDir = tree.Bin();
    TclientEditorForm::DefaultProgramDir = tree.Bin();
    f.LoadClientRegistry(db.get());
    // The list's paints once it has its row: whether the card was there.
    QList<bool> cardAtPaint;
    struct TPaints : QObject {
      std::function<void()> Seen;
      bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) Seen();
        return false;
      }
    } paints;
    paints.Seen = [&] {
      if (f.ClientsPage()->List()->RowCount() > 0 && Tests::Session().LoggedIn) cardAtPaint << (f.ClientsPage()->Card() != nullptr);
    };
    f.ClientsPage()->List()->listGrid->View()->viewport()->installEventFilter(&paints);
    LogInAs(1, kRoleAdmin, QStringLiteral("admin"));
    f.show();
    QTRY_VERIFY(f.ClientsPage()->Card());
    QCOMPARE(f.ClientsPage()->Card()->Tag, 555);
    QVERIFY(!cardAtPaint.isEmpty());
    QCOMPARE(cardAtPaint.first(), false);
    f.ClientsPage()->List()->listGrid->View()->viewport()->removeEventFilter(&paints);
    p.Answer(true);
    QVERIFY(f.close());
  }

  void firstShowDocksListAndCardAndKeepsLayouts() {
    TestTree tree;
    auto db = tree.Connect();
    db->Exec(QStringLiteral("INSERT INTO Clients (f_InternalId, f_Name, f_folder) VALUES (555, 'ООО «Ромашка»', 0)"));
    ScriptedPrompter p;
    TenterForm login(db.get(), Tests::Session());
    TMainForm f(Tests::Session());
    f.ProgramDir = tree.Bin();
    f.LoginWindow = &login;
    f.LoadClientRegistry(db.get());
    QTimer typist;
    typeAdminWhenShown(typist, login);
    QVERIFY(f.FormShow());
    QVERIFY(f.ClientsPage()->Card());
    QCOMPARE(f.ClientsPage()->Card()->Tag, 555);
    QVERIFY(f.ClientsPage()->CardPanel()->isVisibleTo(&f));
    // No stored layout: the list's captions are not cut off, and the list is
    // not squeezed by the card beside it.
    f.LoginWindow = nullptr;  // on screen without a second login
    f.resize(1600, 900);
    f.show();
    QTest::qWait(20);
    QHeaderView* header = f.ClientsPage()->List()->listGrid->View()->horizontalHeader();
    for (int c = 0; c < header->count(); ++c)
      if (!header->isSectionHidden(c))
        QVERIFY2(header->sectionSize(c) >= header->sectionSizeHint(c),
                 qPrintable(header->model()->headerData(c, Qt::Horizontal).toString()));
    QVERIFY(MainControl<QWidget>(f, "clientleftPanel")->width() * 10 >= f.ClientsPage()->CardPanel()->width() * 8);
    // The help area's buttons and the settings groups' help buttons are there.
    QVERIFY(f.findChild<QToolButton*>(QStringLiteral("helpBtn1")));
    QVERIFY(f.findChild<QToolButton*>(QStringLiteral("aboutButton")));
    p.Answer(true);
    f.show();
    QVERIFY(f.close());
    // Closing saved the client list's layout beside the program.
    QVERIFY(QFile::exists(tree.Bin() + QStringLiteral("/ClientListGrid.ini")));
  }

  void newClientCommandSavesIntoSelectedFolder_data() {
    QTest::addColumn<bool>("inFolder");
    QTest::newRow("root") << false;
    QTest::newRow("folder") << true;
  }
  void newClientCommandSavesIntoSelectedFolder() {
    QFETCH(bool, inFolder);
    TestTree tree;
    auto db = tree.Connect();
    db->Exec(QStringLiteral("INSERT INTO Folders (f_name, f_parent, f_clientCount) VALUES ('Опт', 0, 0)"));
    const int folder = inFolder ? int(db->LastInsertId()) : 0;
    db->Exec(QStringLiteral("INSERT INTO Clients (f_InternalId, f_Name, f_folder) VALUES (7, '<Новый клиент 1>', 0)"));
    LogInAs(1, kRoleAdmin, QStringLiteral("admin"));
    ScriptedPrompter p;
    TMainForm f(Tests::Session());
    f.LoadClientRegistry(db.get());
    f.ClientsPage()->Folders()->SelectFolder(folder, true);
    // The card's own command is the same command.
    TclientEditorForm::DefaultProgramDir = tree.Bin();
    MainControl<QToolButton>(f, "newClientButton")->click();
    QCOMPARE(f.ClientsPage()->CardTabs()->count(), 2);
    QCOMPARE(f.ClientsPage()->CardTabs()->tabText(1), QStringLiteral("<Новый клиент 2>"));
    auto* card = f.ClientsPage()->CardTabs()->widget(1)->findChild<TclientEditorForm*>();
    QVERIFY(card && card->Tag != 0);
    QCOMPARE(db->Scalar(QStringLiteral("SELECT f_Name || '|' || ifnull(f_folder, 0) || '|' || f_vladelec FROM Clients WHERE f_InternalId = @0"),
                        {card->Tag}).toString(),
             QStringLiteral("<Новый клиент 2>|%1|admin").arg(folder));
    card->RzToolButton15->click();
    QCOMPARE(f.ClientsPage()->CardTabs()->count(), 3);
    QCOMPARE(f.ClientsPage()->CardTabs()->tabText(2), QStringLiteral("<Новый клиент 3>"));
    QCOMPARE(p.shown.size(), 0);
    QCOMPARE(f.textSize->text(), QStringLiteral("Количество клиентов: %1").arg(inFolder ? 2 : 3));
  }

  void newClientCommandRefusals() {
    TestTree tree;
    auto db = tree.Connect();
    TSession s;
    s.UserAccess = kRoleAdmin;
    s.UserId = 1;
    logIn(s);
    ScriptedPrompter p;
    TMainForm f(Tests::Session());
    f.LoadClientRegistry(db.get());
    f.ClientsPage()->Folders()->tree->setCurrentItem(nullptr);
    QVERIFY(!f.ClientsPage()->newClientButtonClick());
    QVERIFY(p.Saw(QStringLiteral("Необходимо выбрать папку")));
    s.UserAccess = kRoleGuest;
    logIn(s);
    f.ApplyRights();
    QVERIFY(!MainControl<QToolButton>(f, "newClientButton")->isEnabled());
    QVERIFY(!MainControl<QToolButton>(f, "deleteClientButton")->isEnabled());
    f.ClientsPage()->Folders()->SelectFolder(0, false);
    QVERIFY(!f.ClientsPage()->newClientButtonClick());  // the command checks the right itself
    QVERIFY(p.Saw(QStringLiteral("Недостаточно прав для изменения данных.")));
    QCOMPARE(db->Scalar(QStringLiteral("SELECT count(*) FROM Clients")).toInt(), 0);
    QCOMPARE(f.ClientsPage()->CardTabs()->count(), 1);
  }

  // "Удалить" of the client list follows the right on the client shown: a
  // client the user may only view offers no deletion.
  void deleteFollowsTheClientsRight_data() {
    QTest::addColumn<int>("allowEdit");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("view only") << 0 << false;
    QTest::newRow("edit") << 1 << true;
  }
  void deleteFollowsTheClientsRight() {
    QFETCH(int, allowEdit);
    QFETCH(bool, enabled);
    TestTree tree;
    auto db = tree.Connect();
    db->Exec(QStringLiteral("INSERT INTO Users (f_Id, f_Login, f_Access) VALUES (2, 'ivanov', 'пользователь')"));
    db->Exec(QStringLiteral("INSERT INTO Clients (f_InternalId, f_Name, f_ShortName, f_folder) VALUES (31, 'Клиент', 'Клиент', 0)"));
    db->Exec(QStringLiteral("INSERT INTO ClientUsers (f_client, f_user, f_allowEdit) VALUES (31, 2, @0)"), {allowEdit});
    LogInAs(2, kRoleUser, QStringLiteral("ivanov"));
    ScriptedPrompter p;
    TMainForm f(Tests::Session());
    f.ProgramDir = tree.Bin();
    TclientEditorForm::DefaultProgramDir = tree.Bin();
    f.LoadClientRegistry(db.get());
    QVERIFY(f.FormShow());
    QCOMPARE(f.ClientsPage()->Card()->Tag, 31);
    QCOMPARE(MainControl<QToolButton>(f, "deleteClientButton")->isEnabled(), enabled);
  }

  void closingAsksEachChangedCard_data() {
    QTest::addColumn<int>("answer");  // to "Сохранить изменения?"
    QTest::addColumn<bool>("closed");
    QTest::addColumn<QString>("stored");
    QTest::newRow("yes saves") << 1 << true << QStringLiteral("Новое имя");
    QTest::newRow("no drops") << -1 << true << QStringLiteral("Старое имя");
    QTest::newRow("cancel stays") << 0 << false << QStringLiteral("Старое имя");
  }
  void closingAsksEachChangedCard() {
    QFETCH(int, answer);
    QFETCH(bool, closed);
    QFETCH(QString, stored);
    TestTree tree;
    auto db = tree.Connect();
    db->Exec(QStringLiteral("INSERT INTO Clients (f_InternalId, f_Name, f_ShortName, f_folder) VALUES (31, 'Старое имя', 'Старое', 0)"));
    LogInAs(1, kRoleAdmin, QStringLiteral("admin"));
    ScriptedPrompter p;
    TMainForm f(Tests::Session());
    f.ProgramDir = tree.Bin();
    TclientEditorForm::DefaultProgramDir = tree.Bin();
    f.LoadClientRegistry(db.get());
    QVERIFY(f.FormShow());
    QCOMPARE(f.ClientsPage()->Card()->Tag, 31);
    // A card in a tab of its own stays unchanged and asks nothing.
    f.ClientsPage()->List()->OpenClient();
    QCOMPARE(f.ClientsPage()->CardTabs()->count(), 2);
    f.ClientsPage()->Card()->nameRow->SetValue(QStringLiteral("Новое имя"));
    emit f.ClientsPage()->Card()->infoVerticalGrid->changed(f.ClientsPage()->Card()->nameRow);
    QVERIFY(f.ClientsPage()->Card()->HasUnsavedChanges());
    p.Answer(true);    // close the program
    p.Answer(answer);  // the card's own question
    QCOMPARE(f.close(), closed);
    QCOMPARE(p.Texts(), (QStringList{"Вы действительно хотите закрыть программу?", "Сохранить изменения?"}));
    QCOMPARE(db->Scalar(QStringLiteral("SELECT f_Name FROM Clients WHERE f_InternalId = 31")).toString(), stored);
    QCOMPARE(QFile::exists(tree.Bin() + QStringLiteral("/ClientListGrid.ini")), closed);
  }

  // After the login the open reminders of the user are listed; without any
  // the list is not shown.
  void firstShowListsOpenReminders_data() {
    QTest::addColumn<QString>("status");
    QTest::addColumn<int>("listed");  // -1: the list is not shown
    QTest::newRow("open reminder") << QStringLiteral("Открыто") << 1;
    QTest::newRow("closed reminder") << QStringLiteral("Закрыто") << -1;
  }
  void firstShowListsOpenReminders() {
    QFETCH(QString, status);
    QFETCH(int, listed);
    TestTree tree;
    auto db = tree.Connect();
    db->Exec(QStringLiteral("INSERT INTO Remembers (f_Client, f_user, f_Date, f_Status, f_Note) VALUES "
                            "(0, 1, '2024-06-03 10:00:00', @0, 'Позвонить')"),
             {status});
    LogInAs(1, kRoleAdmin, QStringLiteral("admin"));
    ScriptedPrompter p;
    TMainForm f(Tests::Session());
    f.ProgramDir = tree.Bin();
    TclientEditorForm::DefaultProgramDir = tree.Bin();
    f.LoadClientRegistry(db.get());
    int seen = -1;
    QTimer watcher;
    watcher.setInterval(20);
    QObject::connect(&watcher, &QTimer::timeout, [&seen] {
      if (auto* list = qobject_cast<TfmRemembers*>(QApplication::activeModalWidget())) {
        seen = list->grid->RowCount();
        list->btnOk->click();
      }
    });
    watcher.start();
    QVERIFY(f.FormShow());
    watcher.stop();
    QCOMPARE(seen, listed);
    p.Answer(true);
    f.close();
  }

  // The card beside the list names the list's current client: after a new
  // client's tab is closed, after a folder without clients (made ready for a
  // new client) and after a search that finds nothing (empty, read-only).
  void cardFollowsTheList() {
    TestTree tree;
    auto db = tree.Connect();
    db->Exec(QStringLiteral("INSERT INTO Folders (f_name, f_parent, f_clientCount) VALUES ('Пустая', 0, 0)"));
    const int empty = int(db->LastInsertId());
    db->Exec(QStringLiteral("INSERT INTO Clients (f_InternalId, f_Name, f_ShortName, f_folder) VALUES (31, 'Первый', 'Первый', 0)"));
    LogInAs(1, kRoleAdmin, QStringLiteral("admin"));
    ScriptedPrompter p;
    TMainForm f(Tests::Session());
    f.ProgramDir = tree.Bin();
    TclientEditorForm::DefaultProgramDir = tree.Bin();
    f.LoadClientRegistry(db.get());
    QVERIFY(f.FormShow());
    QCOMPARE(f.ClientsPage()->Card()->Tag, 31);
    const auto same = [&f] { return f.ClientsPage()->Card()->Tag == f.ClientsPage()->List()->CurrentClientId(); };

    MainControl<QToolButton>(f, "newClientButton")->click();
    auto* tabCard = f.ClientsPage()->CardTabs()->widget(1)->findChild<TclientEditorForm*>();
    QVERIFY(tabCard && tabCard->Tag != 0);
    p.Answer(true);  // "Закрыть карточку клиента?"
    tabCard->BtnClose->click();
    QTRY_COMPARE(f.ClientsPage()->CardTabs()->count(), 1);
    QTRY_VERIFY(same());

    // A folder without clients: the card is ready for a new client.
    f.ClientsPage()->Folders()->SelectFolder(empty, true);
    f.ClientsPage()->Folders()->treeClick(f.ClientsPage()->Folders()->tree->currentItem());
    QCoreApplication::processEvents();
    QCOMPARE(f.ClientsPage()->List()->RowCount(), 0);
    QCOMPARE(f.ClientsPage()->Card()->Tag, 0);
    QVERIFY(f.ClientsPage()->Card()->IsEditable());
    QCOMPARE(f.ClientsPage()->Card()->pageControl->currentIndex(), 0);
    QVERIFY(f.ClientsPage()->Card()->nameRow->Text().isEmpty());

    // Back to all clients: the card follows the list's row again.
    f.ClientsPage()->Folders()->SelectFolder(0, true);
    QTRY_VERIFY(same());
    QVERIFY(f.ClientsPage()->Card()->Tag != 0);

    // A search that finds nothing: an empty card that takes no input.
    f.ClientsPage()->List()->Search(QStringLiteral("нет такого"), 0);
    QTRY_COMPARE(f.ClientsPage()->Card()->Tag, 0);
    QVERIFY(!f.ClientsPage()->Card()->IsEditable());
    QVERIFY(f.ClientsPage()->Card()->nameRow->Text().isEmpty());
    QCOMPARE(p.Texts(), QStringList{QStringLiteral("Закрыть карточку клиента?")});
  }

  // A main window hands its cards what they ask of it; a card that outlives
  // the window must neither reach it nor crash when it is used again, and a
  // second main window serves its cards again.
  void cardOutlivesMainWindow() {
    TestTree tree;
    auto db = tree.Connect();
    db->Exec(QStringLiteral("INSERT INTO Clients (f_InternalId, f_Name, f_ShortName, f_folder) VALUES (31, 'Первый', 'Первый', 0)"));
    LogInAs(1, kRoleAdmin, QStringLiteral("admin"));
    ScriptedPrompter p;
    TclientEditorForm::DefaultProgramDir = tree.Bin();
    for (int round = 0; round < 2; ++round) {
      QString caption;
      TclientEditorForm card(db.get(), Tests::Session());
      {
        auto f = std::make_unique<TMainForm>(Tests::Session());
        f->ProgramDir = tree.Bin();
        f->LoadClientRegistry(db.get());
        card.SetHost(f->CardHost());
        // While the window lives, a card's client name goes to its label.
        QVERIFY(card.OpenClient(31));
        caption = MainControl<QLabel>(*f, "clientInfo")->text();
      }
      QCOMPARE(caption, QStringLiteral("Первый"));
      card.show();
      QVERIFY(card.OpenClient(31));
      QCOMPARE(card.nameRow->Text(), QStringLiteral("Первый"));
      card.close();
    }
    TclientEditorForm::DefaultProgramDir.clear();
  }

  void firstShowWritesVersionIntoAboutBox() {
    TSession s;
    s.UserAccess = kRoleAdmin;
    logIn(s);
    TMainForm f(Tests::Session());
    QVERIFY(f.FormShow());
    QCOMPARE(f.AboutForm()->_version->text(), QStringLiteral("8.0"));
    QCOMPARE(f.AboutForm()->windowTitle(), QStringLiteral("Орванта 2024 8.0"));
  }

  void backupCommandNamesTheBackupAndRestarts() {
    TestTree tree;
    ScriptedPrompter p;
    TSession s;
    s.UserAccess = kRoleAdmin;
    logIn(s);
    TMainForm f(Tests::Session());
    f.ProgramDir = tree.Bin();
    int restarts = 0;
    f.RestartProgram = [&] { ++restarts; };
    f.show();
    const QString reserve = tree.Bin() + QStringLiteral("/reserve.path");
    f.SettingsPage()->SaveDBButtonClick();  // "No" to the first question: nothing
    QVERIFY(!QFile::exists(reserve));
    p.Answer(true);
    p.Answer(QStringLiteral("/backups/copy1.ovdb"));
    p.Answer(false);  // "No" to the closing question: the program is not started, no backup is pending
    f.SettingsPage()->SaveDBButtonClick();
    QVERIFY(!QFile::exists(reserve));
    QCOMPARE(restarts, 0);
    QVERIFY(f.isVisible());
    p.Answer(true);
    p.Answer(QStringLiteral("/backups/copy1.ovdb"));
    p.Answer(true);
    f.SettingsPage()->SaveDBButtonClick();
    QFile file(reserve);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The extension is added only when the name lacks it.
    QCOMPARE(QString::fromUtf8(file.readAll()), QStringLiteral("/backups/copy1.ovdb"));
    QCOMPARE(restarts, 1);
    QVERIFY(p.Saw(QStringLiteral("Резервирование базы данных потребует перезагрузки программы. Продолжить?")));

    // Only an administrator names a backup, whatever the button shows.
    s.UserAccess = kRoleUser;
    logIn(s);
    TMainForm g(Tests::Session());
    g.ProgramDir = tree.Bin();
    g.RestartProgram = [&] { ++restarts; };
    QFile::remove(reserve);
    p.Clear();
    g.SettingsPage()->SaveDBButtonClick();
    QCOMPARE(p.Texts(), QStringList{QStringLiteral("Команда доступна только администратору.")});
    QVERIFY(!QFile::exists(reserve));
  }

  void hoverShowsTopicOnce() {
    TestTree tree;
    auto db = tree.Connect();
    TSession s;
    s.UserAccess = kRoleAdmin;
    s.ShowHelp = true;
    s.UserId = 1;
    logIn(s);
    db->Exec(QStringLiteral("INSERT INTO Help (f_id2, f_note) VALUES (1, 'Введение'), (10060, 'Пользователи программы'), (47278, 'Ваши настройки'), (6, 'Рассылка')"));
    THelpForm help(db.get(), Tests::Session());
    help.ShowQuickHelp(1);  // the introduction ends with the first topic
    TMainForm f(Tests::Session());
    f.QuickHelp = &help;
    f.show();
    QEvent first(QEvent::Enter);
    QCoreApplication::sendEvent(SettingsButton(f, "UsersButton"), &first);
    QCOMPARE(help.CurrentHelpTopic(), 10060);
    QCOMPARE(help.Note->toPlainText(), QStringLiteral("Пользователи программы"));
    help.Note->setPlainText(QStringLiteral("не перечитано"));
    QEvent enter(QEvent::Enter);
    QCoreApplication::sendEvent(SettingsButton(f, "UsersButton"), &enter);
    QCOMPARE(help.Note->toPlainText(), QStringLiteral("не перечитано"));  // the same topic is not reloaded
    QCoreApplication::sendEvent(SettingsButton(f, "RzToolButton14"), &enter);
    QCOMPARE(help.Note->toPlainText(), QStringLiteral("Ваши настройки"));
    QCoreApplication::sendEvent(f.TabSheet8, &enter);
    help.Note->setPlainText(QStringLiteral("x"));
    QCoreApplication::sendEvent(f.TabSheet8, &enter);
    QCOMPARE(help.Note->toPlainText(), QStringLiteral("Рассылка"));  // the mailing tab always reloads
  }
};

ORVANTA_TEST_MAIN(TestMainForm);

}  // namespace tst_mainform
#include "tst_mainform.moc"
