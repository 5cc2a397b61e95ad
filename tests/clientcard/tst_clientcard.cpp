// The client card window on the offscreen platform against a real database:
// opening, tabs loaded when shown, the leave question, read-only modes,
// creating and saving a client, tab settings, closing, hover topics.
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QTabWidget>
#include "TestSession.h"
#include "TToolBar.h"
#include <QToolButton>
#include <QtTest>
#include <memory>

#include "ClientCardHost.h"
#include "ClientCardTabs.h"
#include "ClientMainInfo.h"
#include "ClientRegistry.h"
#include "ScriptedPrompter.h"
#include "Seams.h"
#include "TConnection.h"
#include "TDataSet.h"
#include "THelpForm.h"
#include "TPropertyGrid.h"
#include "TSession.h"
#include "TclientEditorForm.h"
#include "TestTree.h"
#include "TfmTabSettings.h"
#include "TestRegistry.h"

namespace tst_clientcard {

namespace {

// Types into a row's editor the way a user does (the row notices the change).
void edit(TPropertyRow* row, const QString& text) {
  // The editor widget is told apart by its class: a memo takes plain text, a combo edit text, and
  // whatever remains is cast to QLineEdit without a check. The row must already have an editor.
  // Nothing is committed here, so a test that needs the row's commit effects calls Commit()
  // itself.
  if (auto* memo = qobject_cast<QPlainTextEdit*>(row->Editor())) memo->setPlainText(text);
  else if (auto* combo = qobject_cast<QComboBox*>(row->Editor())) combo->setEditText(text);
  else static_cast<QLineEdit*>(row->Editor())->setText(text);
}

// Reads what stands in the editor, committed or not, where Text() is the row's own view. After a
// cancelled question this shows that the typed text survived.
QString editorText(TPropertyRow* row) {
  if (auto* memo = qobject_cast<QPlainTextEdit*>(row->Editor())) return memo->toPlainText();
  if (auto* combo = qobject_cast<QComboBox*>(row->Editor())) return combo->currentText();
  return static_cast<QLineEdit*>(row->Editor())->text();
}

// Captions in tab order with the hidden ones left out. A tab that is visible but disabled is still
// listed, so rights have to be checked separately with isTabEnabled().
QStringList visibleTabs(TclientEditorForm& card) {
  QStringList out;
  for (int i = 0; i < card.pageControl->count(); ++i)
    if (card.pageControl->isTabVisible(i)) out << card.pageControl->tabText(i);
  return out;
}

}  // namespace

// Each test drives a real card against a fresh database and checks it from three sides: the rows
// and flags of the card, the stored records, and what the card asked of the prompter or the host.
// QtTest reuses one object for all the tests, so init() rebuilds the fixture and cleanup() takes
// it down around each test and each data row.
class TestClientCard : public QObject {
  Q_OBJECT

  std::unique_ptr<TestTree> m_tree;
  // Declared after the tree, so it is destroyed before it; cleanup() keeps the same order.
  std::unique_ptr<TConnection> m_db;
  // Tests queue replies with Answer() before the action that asks, because the questions come up
  // inside that call. Three-way questions take 1 for Yes, -1 for No and 0 for Cancel; yes/no
  // questions take true or false. What was asked is kept in shown.
  std::unique_ptr<ScriptedPrompter> m_prompter;
  // What the card asked of its host.
  QStringList m_clientInfo;
  // Client numbers in the order the card passed them on, so a test sees repeated calls as well as
  // missing ones.
  QList<qint64> m_shownInList;
  int m_listReloads = 0, m_quickViews = 0, m_waits = 0;
  TClientCardHostPtr m_host;  // the host of the cards the test builds

  TConnection& db() { return *m_db; }

  // Replaces the whole session with a new one, so rights set earlier in a test are lost. Set flags
  // such as CanRelations after this call, not before. The defaults log in user 1, "admin".
  void logIn(const QString& role, int userId = 1, const QString& login = QStringLiteral("admin")) {
    TSession s;
    s.LoggedIn = true;
    s.UserId = userId;
    s.UserLogin = login;
    s.UserAccess = role;
    s.MainMayChangeCollections = role == kRoleAdmin;
    Tests::Session() = s;
  }

  // The id has to be read directly after the insert on the same connection; another insert in
  // between would make it the id of that row.
  int addUser(const QString& login, const QString& role) {
    db().Exec(QStringLiteral("INSERT INTO Users (f_Login, f_Access) VALUES (@0, @1)"), {login, role});
    return int(db().LastInsertId());
  }

  // A stored client with a type from list 10.
  qint64 addClient(qint64 number, const QString& name) {
    // Every call adds its own list value, so two clients made here have two separate "Дилер"
    // entries. The id of the value, not its text, goes into f_Type, which lets the tests check
    // that the card turns the id back into the caption.
    db().Exec(QStringLiteral("INSERT INTO CollectionValue (f_Collection, f_Value) VALUES (10, 'Дилер')"));
    const qint64 type = db().LastInsertId();
    // The short name differs from the full one on purpose: "X" is stored with "X кратко", so a
    // mix-up of the two shows. Columns left out here, such as f_INN, stay at their defaults, and
    // tests that read them guard against NULL.
    db().Exec(QStringLiteral("INSERT INTO Clients (f_InternalId, f_Name, f_ShortName, f_Type, f_Phone, "
                             "f_createDate, f_vladelec, f_Note) VALUES (@0, @1, @2, @3, '+7 900', "
                             "'2023-04-01 00:00:00', 'admin', 'Звонить после обеда')"),
              {number, name, name + QStringLiteral(" кратко"), QString::number(type)});
    return number;
  }

  // Goes to the database, not to the card, so it tells a stored name from one that is merely
  // shown.
  QString storedName(qint64 client) { return ClientMainInfo::ClientName(db(), client); }

  // A card on the host of the test, which counts what the card asks of it.
  std::unique_ptr<TclientEditorForm> makeCard() {
    // The host is set before the card is shown or opened, since opening already reports the client
    // through it. The card is given a bare pointer to the connection, so it must be gone before
    // cleanup() closes that; tests hold it in a local variable for this.
    auto card = std::make_unique<TclientEditorForm>(m_db.get(), Tests::Session());
    card->SetHost(m_host);
    return card;
  }

private slots:
  // QtTest calls this before each test function and again for each row of a data-driven one, so no
  // client, user or history line carries over.
  void init() {
    m_tree = std::make_unique<TestTree>();
    m_db = m_tree->Connect();
    // The card looks for clietnPages.ini in this directory. It is static, so it has to be set
    // before a card is made and emptied again in cleanup().
    TclientEditorForm::DefaultProgramDir = m_tree->Bin();
    m_prompter = std::make_unique<ScriptedPrompter>();
    logIn(kRoleAdmin);
    // The test object lives through the whole run, so the records of the previous test would
    // otherwise be counted in this one.
    m_clientInfo.clear();
    m_shownInList.clear();
    m_listReloads = m_quickViews = m_waits = 0;
    m_host = std::make_shared<TClientCardHost>();
    TClientCardHost& host = *m_host;
    host.SetClientInfo = [this](const QString& t) { m_clientInfo << t; };
    host.ShowClientInList = [this](qint64 n) { m_shownInList << n; };
    host.ReloadClientList = [this] { ++m_listReloads; };
    host.ToggleQuickView = [this] { ++m_quickViews; };
    // The flag is ignored and each call is counted, so one save gives 2. QCOMPARE returns from the
    // lambda alone: a wrong text marks the test as failed and skips the count, but the save itself
    // goes on.
    host.ShowWait = [this](bool, const QString& t) {
      QCOMPARE(t, QStringLiteral("Сохранение..."));
      ++m_waits;
    };
    // A fixed clock makes dates predictable: a new client's creation date is expected to be 3 June
    // 2024.
    Seams::SetNow([] { return QDateTime(QDate(2024, 6, 3), QTime(9, 0)); });
  }
  void cleanup() {
    // The seams and the session are global and would leak into the next test. A random source set
    // by a test may refer to that test's local variables, which no longer exist here, so it must
    // be dropped. The connection is closed before the tree under it goes.
    m_host.reset();
    TclientEditorForm::DefaultProgramDir.clear();
    Seams::SetRandom({});
    Seams::SetNow({});
    Tests::Session().Clear();
    m_prompter.reset();
    m_db.reset();
    m_tree.reset();
  }

  void opensAClient() {
    const qint64 n = addClient(5101, QStringLiteral("ООО \"Береза\""));
    // Three open reminders of user 1, the one logged in by default, should give the caption
    // "Напоминания (3)" in red.
    for (int i = 0; i < 3; ++i)
      db().Exec(QStringLiteral("INSERT INTO Remembers (f_Client, f_user, f_Status) VALUES (@0, 1, 'Открыто')"), {n});
    auto card = makeCard();
    QVERIFY(card->OpenClient(int(n)));
    QCOMPARE(card->Tag, 5101);
    QCOMPARE(card->nameRow->Text(), QStringLiteral("ООО \"Береза\""));
    QCOMPARE(card->shortNameRow->Text(), QStringLiteral("ООО \"Береза\" кратко"));
    QCOMPARE(card->typeRow->Text(), QStringLiteral("Дилер"));
    QCOMPARE(card->clientPhoneRow->Text(), QStringLiteral("+7 900"));
    QCOMPARE(card->createDateRow->Text(), QStringLiteral("01.04.2023"));
    QCOMPARE(card->VladelecRow->Text(), QStringLiteral("admin"));
    QCOMPARE(m_clientInfo.last(), QStringLiteral("ООО \"Береза\""));
    QCOMPARE(card->pageControl->tabText(ClientCardTabs::kReminders), QStringLiteral("Напоминания (3)"));
    QCOMPARE(card->pageControl->tabBar()->tabTextColor(ClientCardTabs::kReminders), QColor(Qt::red));
    QVERIFY(card->isVisible());
    QVERIFY(card->saveInfoButton->isEnabled());
    // Filling the rows from the database must not count as an edit, or the card would ask to save
    // right after opening.
    QVERIFY(!card->InfoChanged);
    QVERIFY(m_prompter->shown.isEmpty());
    // Another client without reminders: the caption goes back.
    const qint64 m = 5102;
    // This client has no type and no reminders, so anything left over from the first one would
    // show: "Дилер" in the type row or "(3)" in the caption.
    db().Exec(QStringLiteral("INSERT INTO Clients (f_InternalId, f_Name) VALUES (@0, 'Второй')"), {m});
    QVERIFY(card->OpenClient(int(m)));
    QCOMPARE(card->pageControl->tabText(ClientCardTabs::kReminders), QStringLiteral("Напоминания"));
    QCOMPARE(card->typeRow->Text(), QString());
  }

  void tabsFromSettingsAndRights() {
    // The file holds the indexes of the hidden tabs, one to a line and counted from 0: 1 hides the
    // addresses and 7 the files.
    QFile ini(m_tree->Bin() + QStringLiteral("/clietnPages.ini"));
    QVERIFY(ini.open(QIODevice::WriteOnly));
    ini.write("1\n7\n");
    ini.close();
    // The session is replaced here, so the flags below must follow. They work as bars: with
    // CanRelations true the tab is disabled, and once it is false the tab can be chosen again.
    logIn(kRoleUser, addUser(QStringLiteral("иван"), kRoleUser), QStringLiteral("иван"));
    Tests::Session().CanRelations = true;
    Tests::Session().CanMainClient = true;
    Tests::Session().CanFiles = true;  // also hidden by the file: hidden wins
    auto card = makeCard();
    card->show();
    QCOMPARE(visibleTabs(*card),
             (QStringList{QStringLiteral("Основные"), QStringLiteral("Сотрудники и контакты"),
                          QStringLiteral("Отношения"), QStringLiteral("Продажи и документы"),
                          QStringLiteral("Реквизиты и банки(паспорт)"), QStringLiteral("Напоминания"),
                          QStringLiteral("Примечание"), QStringLiteral("Доступ")}));
    // Hidden although the file does not name it. The eight captions above are what remains of the
    // ten tabs shown with an empty file, less the two listed in it.
    QVERIFY(!card->pageControl->isTabVisible(ClientCardTabs::kOther));
    // A forbidden tab stays visible and cannot be chosen.
    QVERIFY(!card->pageControl->isTabEnabled(ClientCardTabs::kRelations));
    QVERIFY(card->pageControl->isTabEnabled(ClientCardTabs::kContacts));
    // Barred from "Основные": its toolbar and grid, not the tab.
    QVERIFY(card->pageControl->isTabEnabled(ClientCardTabs::kInfo));
    // This bar reaches the contents of the tab and not the tab itself, so the user can still stand
    // on it but change nothing there.
    QVERIFY(!card->infoToolbar->isEnabled());
    QVERIFY(!card->infoVerticalGrid->isEnabled());
    // A "пользователь" does not change the owner.
    QVERIFY(card->VladelecRow->IsReadOnly());

    // An empty file (or none) shows everything but "Прочее".
    QFile::remove(ini.fileName());
    Tests::Session().CanRelations = false;
    auto second = makeCard();
    second->show();
    QCOMPARE(visibleTabs(*second).size(), 10);
    // Showing the card creates the missing file again.
    QVERIFY(QFile::exists(ini.fileName()));
    QVERIFY(second->pageControl->isTabEnabled(ClientCardTabs::kRelations));
  }

  void tabsLoadWhenShown() {
    const qint64 n = addClient(7001, QStringLiteral("ИП Соколов"));
    auto card = makeCard();
    QMap<QString, int> loads;
    // Makes one counting hook per name. The name is kept as a pointer, which is fine for the
    // string literals passed here but would not be for a temporary string.
    const auto count = [&loads](const char* name) { return [&loads, name] { ++loads[QString::fromLatin1(name)]; }; };
    // The hooks are set before the client is opened, because opening already loads data and those
    // calls are counted too.
    TclientEditorForm::THooks& h = card->Hooks;
    h.LoadAddresses = count("addresses");
    h.LoadContacts = count("contacts");
    h.LoadRelations = count("relations");
    h.LoadSales = count("sales");
    h.LoadBanks = count("banks");
    h.LoadRequisites = count("requisites");
    h.LoadReminders = count("reminders");
    h.LoadFiles = count("files");
    h.LoadOtherParams = count("other");
    h.LoadAccess = count("access");
    QList<bool> saveShown;
    card->Host().ShowSaveChange = [&saveShown](bool shown) { saveShown << shown; };
    QVERIFY(card->OpenClient(int(n)));
    // Opening reads the banks and requisites whatever the tab, then the tab shown.
    QCOMPARE(loads, (QMap<QString, int>{{"banks", 1}, {"requisites", 1}, {"other", 1}}));
    // The save command is taken away first and offered again afterwards, so opening ends with it
    // shown.
    QCOMPARE(saveShown, (QList<bool>{false, true}));
    loads.clear();
    card->pageControl->setCurrentIndex(ClientCardTabs::kAddresses);
    card->pageControl->setCurrentIndex(ClientCardTabs::kContacts);
    card->pageControl->setCurrentIndex(ClientCardTabs::kAddresses);
    // Nothing is cached between visits: addresses, contacts and addresses again makes two loads of
    // the addresses and one of the contacts.
    QCOMPARE(loads, (QMap<QString, int>{{"addresses", 2}, {"contacts", 1}}));
    loads.clear();
    card->pageControl->setCurrentIndex(ClientCardTabs::kBanks);
    // One tab, two loads: the banks and the requisites share it.
    QCOMPARE(loads, (QMap<QString, int>{{"banks", 1}, {"requisites", 1}}));
    card->pageControl->setCurrentIndex(ClientCardTabs::kNote);
    QCOMPARE(card->noteMemo->toPlainText(), QStringLiteral("Звонить после обеда"));
    // Loading the memo changes its text too, yet must not raise the flag; the change made below
    // must.
    QVERIFY(!card->NoteChanged);
    card->noteMemo->setPlainText(QStringLiteral("правка"));
    QVERIFY(card->NoteChanged);
    loads.clear();
    m_prompter->Answer(-1);  // no save of the note
    // The question comes up inside setCurrentIndex(), so the reply has to be queued by now. After
    // No the switch goes on and the access tab is loaded once.
    card->pageControl->setCurrentIndex(ClientCardTabs::kAccess);
    QCOMPARE(loads, (QMap<QString, int>{{"access", 1}}));
    QVERIFY(m_prompter->Saw(QStringLiteral("Сохранить изменения?")));
    // Back on the note: read again from the database.
    card->pageControl->setCurrentIndex(ClientCardTabs::kNote);
    QCOMPARE(card->noteMemo->toPlainText(), QStringLiteral("Звонить после обеда"));
  }

  void leaveQuestion_data() {
    QTest::addColumn<int>("answer");  // 1 Yes, -1 No, 0 Cancel
    QTest::addColumn<int>("tabAfter");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("stillChanged");
    // Yes stores the new name and moves on to tab 1, No moves on with the old name stored, and
    // Cancel stays on tab 0 with the edit still pending.
    QTest::newRow("Да") << 1 << 1 << QStringLiteral("ООО Клён") << false;
    QTest::newRow("Нет") << -1 << 1 << QStringLiteral("ООО Дуб") << false;
    QTest::newRow("Отмена") << 0 << 0 << QStringLiteral("ООО Дуб") << true;
  }
  void leaveQuestion() {
    QFETCH(int, answer);
    QFETCH(int, tabAfter);
    QFETCH(QString, stored);
    QFETCH(bool, stillChanged);
    const qint64 n = addClient(3003, QStringLiteral("ООО Дуб"));
    auto card = makeCard();
    QVERIFY(card->OpenClient(int(n)));
    edit(card->nameRow, QStringLiteral("ООО Клён"));
    // Typing alone raises the flag, without a commit of the row, so text still in the editor is
    // not lost silently on leaving the tab.
    QVERIFY(card->InfoChanged);
    m_prompter->Answer(answer);
    card->pageControl->setCurrentIndex(ClientCardTabs::kAddresses);
    QCOMPARE(m_prompter->Texts(), QStringList{QStringLiteral("Сохранить изменения?")});
    QCOMPARE(m_prompter->shown.first().kind, QStringLiteral("yesnocancel"));
    // Checks where the card ends up, not how it got there: after Cancel the index must be 0 again
    // even if the tab widget moved for a moment.
    QCOMPARE(card->pageControl->currentIndex(), tabAfter);
    QCOMPARE(storedName(n), stored);
    QCOMPARE(card->InfoChanged, stillChanged);
    if (answer == 0) QCOMPARE(editorText(card->nameRow), QStringLiteral("ООО Клён"));  // the edit is kept
    // Going back to the tab reads the stored data.
    if (tabAfter == 1) {
      card->pageControl->setCurrentIndex(ClientCardTabs::kInfo);
      QCOMPARE(card->nameRow->Text(), stored);
    }
  }

  void requisitesTabAsksTwice_data() {
    QTest::addColumn<QVariantList>("answers");
    QTest::addColumn<int>("questions");
    QTest::addColumn<int>("requisitesSaved");
    QTest::addColumn<int>("bankSaved");
    QTest::addColumn<int>("tabAfter");
    // The first question is about the requisites, and its Yes or No settles the move with no
    // second one. Cancel keeps the user on the tab and leads to the question about the bank, whose
    // Yes saves the bank but still does not leave the tab.
    QTest::newRow("Да") << QVariantList{1} << 1 << 1 << 0 << int(ClientCardTabs::kInfo);
    QTest::newRow("Нет") << QVariantList{-1} << 1 << 0 << 0 << int(ClientCardTabs::kInfo);
    QTest::newRow("Отмена, Да") << QVariantList{0, 1} << 2 << 0 << 1 << int(ClientCardTabs::kBanks);
    QTest::newRow("Отмена, Нет") << QVariantList{0, -1} << 2 << 0 << 0 << int(ClientCardTabs::kBanks);
    QTest::newRow("Отмена, Отмена") << QVariantList{0, 0} << 2 << 0 << 0 << int(ClientCardTabs::kBanks);
  }
  void requisitesTabAsksTwice() {
    QFETCH(QVariantList, answers);
    QFETCH(int, questions);
    QFETCH(int, requisitesSaved);
    QFETCH(int, bankSaved);
    QFETCH(int, tabAfter);
    const qint64 n = addClient(3004, QStringLiteral("ООО Дуб"));
    auto card = makeCard();
    int requisites = 0, bank = 0;
    // The hooks only count calls, so a save in this test writes no requisites or bank data.
    card->Hooks.SaveRequisites = [&requisites] { ++requisites; };
    card->Hooks.SaveBank = [&bank] { ++bank; };
    QVERIFY(card->OpenClient(int(n)));
    card->pageControl->setCurrentIndex(ClientCardTabs::kBanks);
    // Both flags are raised by hand after the tab is shown, so neither opening nor loading can
    // affect them and both questions have a reason to come up.
    card->CodesChanged = card->BankChanged = true;
    for (const QVariant& a : answers) m_prompter->Answer(a);
    card->pageControl->setCurrentIndex(ClientCardTabs::kInfo);
    QCOMPARE(int(m_prompter->shown.size()), questions);
    QCOMPARE(requisites, requisitesSaved);
    QCOMPARE(bank, bankSaved);
    QCOMPARE(card->pageControl->currentIndex(), tabAfter);
  }

  // Unsaved sales do not hold the user back, so no question is asked on leaving them. The second
  // half switches away with a changed relation, which shows that the silence belongs to the sales
  // tab and not to a prompter that records nothing.
  void salesTabNeverAsks() {
    const qint64 n = addClient(3005, QStringLiteral("ООО Дуб"));
    auto card = makeCard();
    QVERIFY(card->OpenClient(int(n)));
    card->pageControl->setCurrentIndex(ClientCardTabs::kSales);
    card->SaleChanged = true;
    card->pageControl->setCurrentIndex(ClientCardTabs::kRelations);
    QVERIFY(m_prompter->shown.isEmpty());
    card->RelationChanged = true;
    m_prompter->Answer(-1);
    card->pageControl->setCurrentIndex(ClientCardTabs::kSales);
    QCOMPARE(m_prompter->Texts(), QStringList{QStringLiteral("Сохранить изменения?")});
  }

  // Whatever row of "Основные" was edited, showing another client asks first:
  // Yes stores the edit, No drops it.
  void everyChangedRowAsksBeforeAnotherClient_data() {
    // The row is given by its object name and the field by its column in Clients; both are used as
    // plain strings, so a renamed row or column breaks the test at run time and not at compile
    // time.
    QTest::addColumn<QString>("row");
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("answer");
    QTest::newRow("телефон, да") << "clientPhoneRow" << "f_Phone" << 1;
    QTest::newRow("ИНН, да") << "MainINNRow" << "f_INN" << 1;
    QTest::newRow("e-mail, да") << "EMailRow" << "f_EMail" << 1;
    QTest::newRow("web, да") << "webRow" << "f_Web" << 1;
    QTest::newRow("краткое наименование, да") << "shortNameRow" << "f_ShortName" << 1;
    QTest::newRow("Instagram, да") << "InstagramRow" << "f_Instagram" << 1;
    QTest::newRow("телефон, нет") << "clientPhoneRow" << "f_Phone" << -1;
  }
  void everyChangedRowAsksBeforeAnotherClient() {
    QFETCH(QString, row);
    QFETCH(QString, field);
    QFETCH(int, answer);
    const qint64 n = addClient(3101, QStringLiteral("ООО Дуб"));
    db().Exec(QStringLiteral("INSERT INTO Clients (f_InternalId, f_Name) VALUES (3102, 'Второй')"));
    // A column name cannot be a bound parameter, so it is put into the text, while the client
    // number is bound. ifnull makes an unset column compare as an empty string. For the phone the
    // value before is "+7 900", which the row with No expects to find again.
    const QString before = db().Scalar(QStringLiteral("SELECT ifnull(%1, '') FROM Clients WHERE f_InternalId = @0").arg(field), {n}).toString();
    auto card = makeCard();
    QVERIFY(card->OpenClient(int(n)));
    // One value serves all the rows, since each of them is taken as plain text here.
    edit(card->findChild<TPropertyRow*>(row), QStringLiteral("7700123456"));
    QVERIFY(card->HasUnsavedChanges());
    m_prompter->Answer(answer);
    // Both Yes and No let the other client open; it is Cancel that makes OpenClient() return
    // false, as cancelledOpeningKeepsTheClient shows.
    QVERIFY(card->OpenClient(3102));
    QCOMPARE(m_prompter->Texts(), QStringList{QStringLiteral("Сохранить изменения?")});
    QCOMPARE(m_prompter->shown.first().kind, QStringLiteral("yesnocancel"));
    QCOMPARE(card->Tag, 3102);
    QCOMPARE(db().Scalar(QStringLiteral("SELECT ifnull(%1, '') FROM Clients WHERE f_InternalId = @0").arg(field), {n}).toString(),
             answer > 0 ? QStringLiteral("7700123456") : before);
    // The card's "Закрыть" asks too.
    edit(card->EMailRow, QStringLiteral("a@b.ru"));
    // Drops the record of the earlier question, so that the texts compared below belong to the
    // closing alone. The replies are then used in the order queued: first the closing is
    // confirmed, then the save question is cancelled.
    m_prompter->Clear();
    m_prompter->Answer(true);  // "Закрыть карточку клиента?"
    m_prompter->Answer(0);     // cancel the save question: the card stays
    card->BtnClose->click();
    QCOMPARE(m_prompter->Texts(), (QStringList{QStringLiteral("Закрыть карточку клиента?"), QStringLiteral("Сохранить изменения?")}));
    QCOMPARE(m_quickViews, 0);
  }

  void readOnlyModes_data() {
    QTest::addColumn<QString>("role");
    QTest::addColumn<bool>("mayEdit");  // the user's ClientUsers row allows editing
    // Either reason is enough by itself: a guest may not edit even with f_allowEdit = 1, and an
    // ordinary user may not with 0.
    QTest::newRow("гость") << kRoleGuest << true;
    QTest::newRow("без права правки") << kRoleUser << false;
  }
  void readOnlyModes() {
    QFETCH(QString, role);
    QFETCH(bool, mayEdit);
    const qint64 n = addClient(4004, QStringLiteral("ЗАО Сосна"));
    const int user = addUser(QStringLiteral("гриша"), role);
    db().Exec(QStringLiteral("INSERT INTO ClientUsers (f_client, f_user, f_allowEdit) VALUES (@0, @1, @2)"),
              {n, user, mayEdit ? 1 : 0});
    logIn(role, user, QStringLiteral("гриша"));
    QList<bool> editCommands;
    m_host->EnableEditCommands = [&editCommands](bool on) { editCommands << on; };
    auto card = makeCard();
    // Opens the client by the other way in: the number is put into Tag and showing the card does
    // the rest, without OpenClient(). The read-only state must hold on this path too.
    card->Tag = int(n);
    card->show();
    QVERIFY(!card->IsEditable());
    QVERIFY(!card->saveInfoButton->isEnabled());
    QVERIFY(!card->infoToolbar->isEnabled());
    QVERIFY(card->nameRow->IsEffectivelyReadOnly());
    QVERIFY(card->noteMemo->isReadOnly());
    QCOMPARE(editCommands.last(), false);
    // Never asked, whatever was typed; every tab can still be viewed.
    card->InfoChanged = true;
    card->pageControl->setCurrentIndex(ClientCardTabs::kContacts);
    QCOMPARE(card->pageControl->currentIndex(), int(ClientCardTabs::kContacts));
    QVERIFY(m_prompter->shown.isEmpty());
    // The save checks the rights itself.
    card->pageControl->setCurrentIndex(ClientCardTabs::kInfo);
    // SetValue() gets past the read-only editor, so the save has a changed name to refuse. The
    // refusal must show the text about missing rights, leave the stored name alone and write no
    // history line.
    card->nameRow->SetValue(QStringLiteral("Взлом"));
    QVERIFY(!card->SaveInfo(0));
    QCOMPARE(m_prompter->Texts(), QStringList{kNoRightsText});
    QCOMPARE(storedName(n), QStringLiteral("ЗАО Сосна"));
    QCOMPARE(db().Scalar(QStringLiteral("SELECT COUNT(*) FROM HistoryJournal")).toInt(), 0);
  }

  void newClientIsEditableAndAsksAnyoneWhoTyped() {
    const int user = addUser(QStringLiteral("лена"), kRoleUser);
    logIn(kRoleUser, user, QStringLiteral("лена"));
    auto card = makeCard();
    // Number 0 stands for a client not stored yet. It has no ClientUsers row to grant the right,
    // and still an ordinary user may edit it.
    QVERIFY(card->OpenClient(0));
    QVERIFY(card->IsEditable());
    QVERIFY(card->saveInfoButton->isEnabled());
    QCOMPARE(card->NameUseForDocRow->Text(), ClientMainInfo::kFullNameChoice);
    QCOMPARE(card->createDateRow->Value().toDate(), QDate(2024, 6, 3));
    edit(card->nameRow, QStringLiteral("Новое имя"));
    m_prompter->Answer(-1);
    card->pageControl->setCurrentIndex(ClientCardTabs::kNote);
    // A user typed into a new client's card: asked like an administrator.
    QCOMPARE(m_prompter->Texts(), QStringList{QStringLiteral("Сохранить изменения?")});
    // Leaving with No must not create the record. The count of 0 relies on the test database
    // starting without clients, as does the count of 2 in createsAClient.
    QCOMPARE(db().Scalar(QStringLiteral("SELECT count(*) FROM Clients")).toInt(), 0);
  }

  void createsAClient() {
    db().Exec(QStringLiteral("INSERT INTO Clients (f_InternalId, f_Name) VALUES (31337, 'Занят')"));
    // The first number drawn is already taken by the client inserted above, so the card has to
    // draw again and settle on 8080. A third draw would find the list empty, so more draws than
    // needed do not go unnoticed in a debug build.
    QList<qint64> draws{31337, 8080};
    Seams::SetRandom([&draws](qint64 lo, qint64 hi) {
      Q_ASSERT(lo == 1 && hi == 99999999);
      return draws.takeFirst();
    });
    db().Exec(QStringLiteral("INSERT INTO CollectionValue (f_Collection, f_Value) VALUES (15, 'Реклама')"));
    auto card = makeCard();
    QVERIFY(card->OpenClient(0));
    card->SetNewClientRows(QStringLiteral("<Новый клиент 1>"), QStringLiteral("admin"));
    // The short name follows the full name while it is the placeholder.
    edit(card->nameRow, QStringLiteral("ООО 'Ромашка'"));
    // The short name follows on commit. Typing by itself changes only the editor, so without this
    // call the check below would come too early.
    QVERIFY(card->nameRow->Commit());
    QCOMPARE(card->shortNameRow->Text(), QStringLiteral("ООО 'Ромашка'"));
    edit(card->MainINNRow, QStringLiteral("7701234567"));
    edit(card->clientPhoneRow, QStringLiteral("+7 495 000"));
    edit(card->howKnowRow, QStringLiteral("Реклама"));
    card->saveInfoButtonClick();
    QCOMPARE(card->Tag, 8080);
    QCOMPARE(card->nameRow->Text(), QStringLiteral("ООО \"Ромашка\""));  // the rows show what is stored
    QCOMPARE(card->shortNameRow->Text(), QStringLiteral("ООО \"Ромашка\""));
    QCOMPARE(storedName(8080), QStringLiteral("ООО \"Ромашка\""));
    QCOMPARE(db().Scalar(QStringLiteral("SELECT f_vladelec FROM Clients WHERE f_InternalId = 8080")).toString(),
             QStringLiteral("admin"));
    // Ordered by id, the lines come in the order they were written, and comparing the whole list
    // also catches an extra one.
    TDataSet h(&db());
    h.SQL = QStringLiteral("SELECT f_Text FROM HistoryJournal WHERE f_objectId = 8080 ORDER BY f_id");
    h.Open();
    QStringList lines;
    for (int r = 0; r < h.RecordCount(); ++r) lines << h.ValueAt(r, 0).toString();
    // The first save of a new client writes its creation, not changes from the placeholder.
    QCOMPARE(lines, QStringList{QStringLiteral("Создан клиент \"ООО \"Ромашка\"\"")});
    // Saving a new client also makes a contact for it, with the client's name and phone. The
    // quotes are already double here, so the contact gets the corrected name and not the typed
    // one.
    QCOMPARE(db().Scalar(QStringLiteral("SELECT f_FullName || '|' || f_WorkPhone FROM Contacts WHERE f_Client = 8080"))
                 .toString(),
             QStringLiteral("ООО \"Ромашка\"|+7 495 000"));
    QCOMPARE(m_shownInList, QList<qint64>{8080});
    QCOMPARE(m_clientInfo.last(), QStringLiteral("ООО \"Ромашка\""));
    // One save calls ShowWait twice.
    QCOMPARE(m_waits, 2);
    QVERIFY(!card->InfoChanged);
    // No folder: no folder, and every user sees the client, its creator editing it.
    QVERIFY(!db().Scalar(QStringLiteral("SELECT f_folder FROM Clients WHERE f_InternalId = 8080")).isValid());
    QCOMPARE(db().Scalar(QStringLiteral("SELECT COUNT(*) FROM ClientUsers WHERE f_client = 8080")).toInt(),
             db().Scalar(QStringLiteral("SELECT COUNT(*) FROM Users")).toInt());
    // The joined ids convert to a number only when there is a single one: "1" gives 1, while "1,2"
    // gives 0 and fails. The check thus proves that nobody but the creator may edit.
    QCOMPARE(db().Scalar(QStringLiteral("SELECT group_concat(f_user) FROM ClientUsers WHERE f_client = 8080 AND "
                                        "f_allowEdit <> 0"))
                 .toInt(),
             Tests::Session().UserId);
    // Saved again: now an update of client 8080.
    edit(card->clientFaxRow, QStringLiteral("999"));
    // Tag now holds 8080, so the same call updates that record. The total stays at 2: the client
    // that occupied 31337 and this one.
    QVERIFY(card->SaveInfo(0));
    QCOMPARE(db().Scalar(QStringLiteral("SELECT COUNT(*) FROM Clients")).toInt(), 2);
  }

  // The owner changes only when the user changes its row: an empty owner
  // stays empty on a save without a history line, and an administrator
  // gives the client another owner from the card.
  void ownerChangesOnlyWhenTheUserChangesIt() {
    addUser(QStringLiteral("пётр"), kRoleUser);
    db().Exec(QStringLiteral("INSERT INTO Clients (f_InternalId, f_Name, f_ShortName) VALUES (5301, 'Ничей', 'Ничей')"));
    const auto owner = [this] {
      return db().Scalar(QStringLiteral("SELECT IFNULL(f_vladelec, '') FROM Clients WHERE f_InternalId = 5301")).toString();
    };
    // group_concat over no rows gives NULL, which reads as an empty string, so an empty result
    // means that no owner change was recorded. Two changes would appear joined by "|".
    const auto ownerLines = [this] {
      return db().Scalar(QStringLiteral("SELECT group_concat(f_Text, '|') FROM HistoryJournal WHERE f_objectId = 5301 "
                                        "AND f_Text LIKE '%Изменен владелец%'"))
          .toString();
    };
    auto card = makeCard();
    QVERIFY(card->OpenClient(5301));
    QCOMPARE(card->VladelecRow->Text(), QString());
    card->VladelecRow->RefreshItems();  // the list offers logins; none is taken
    // An unrelated field is changed so that there is something to save while the owner row stays
    // untouched.
    edit(card->clientFaxRow, QStringLiteral("111"));
    QVERIFY(card->clientFaxRow->Commit());
    QVERIFY(card->SaveInfo(0));
    QCOMPARE(owner(), QString());
    QCOMPARE(ownerLines(), QString());

    edit(card->VladelecRow, QStringLiteral("пётр"));
    QVERIFY(card->VladelecRow->Commit());
    QVERIFY(card->SaveInfo(0));
    QCOMPARE(owner(), QStringLiteral("пётр"));
    // The whole text is compared, so this also proves that there is one line: the first save added
    // none.
    QCOMPARE(ownerLines(), QStringLiteral("Для клиента \"Ничей\" Изменен владелец на \"пётр\""));
  }

  void newClientInAFolderGetsItsRights() {
    // Ivan may edit in folder 12 and Anna may only view. These rights should be copied to a client
    // created in that folder.
    const int ivan = addUser(QStringLiteral("иван"), kRoleUser);
    const int anna = addUser(QStringLiteral("анна"), kRoleUser);
    db().Exec(QStringLiteral("INSERT INTO FoldersAccess (f_folder, f_user, f_edit, f_view) VALUES "
                             "(12, @0, 1, 1), (12, @1, 0, 1)"),
              {ivan, anna});
    Seams::SetRandom([](qint64, qint64) { return qint64(424242); });
    // Created by a user the folder does not list: his data is written all the same.
    logIn(kRoleUser, addUser(QStringLiteral("олег"), kRoleUser), QStringLiteral("олег"));
    auto card = makeCard();
    QVERIFY(card->OpenClient(0));
    card->SetNewClientRows(QStringLiteral("ИП Орлов"), QStringLiteral("олег"));
    card->MainINNRow->SetValue(QStringLiteral("500100732259"));
    // The argument is the folder of the new client; 0, used in the other tests, means none.
    QVERIFY(card->SaveInfo(12));
    QCOMPARE(db().Scalar(QStringLiteral("SELECT f_folder FROM Clients WHERE f_InternalId = 424242")).toInt(), 12);
    QCOMPARE(db().Scalar(QStringLiteral("SELECT f_INN FROM Clients WHERE f_InternalId = 424242")).toString(),
             QStringLiteral("500100732259"));
    // The inner query sorts by user, so the text is predictable: Ivan was added first and has the
    // lower id. Oleg, who created the client, must not appear, because the folder does not list
    // him.
    QCOMPARE(db().Scalar(QStringLiteral("SELECT group_concat(f_user || ':' || f_allowEdit) FROM "
                                        "(SELECT * FROM ClientUsers WHERE f_client = 424242 ORDER BY f_user)"))
                 .toString(),
             QStringLiteral("%1:1,%2:0").arg(ivan).arg(anna));
  }

  void shortNameTypedByTheUserStays() {
    const qint64 n = addClient(6006, QStringLiteral("Старое"));
    auto card = makeCard();
    QVERIFY(card->OpenClient(int(n)));
    edit(card->nameRow, QStringLiteral("Новое"));
    card->nameRow->Commit();
    // The short name was stored as the user's own text, so a new full name leaves it alone. Once
    // it is emptied below, it follows the full name again.
    QCOMPARE(card->shortNameRow->Text(), QStringLiteral("Старое кратко"));
    card->shortNameRow->SetValue(QString());
    edit(card->nameRow, QStringLiteral("Новейшее"));
    card->nameRow->Commit();
    QCOMPARE(card->shortNameRow->Text(), QStringLiteral("Новейшее"));
  }

  void cancelledOpeningKeepsTheClient() {
    const qint64 a = addClient(1111, QStringLiteral("Первый"));
    const qint64 b = 2222;
    db().Exec(QStringLiteral("INSERT INTO Clients (f_InternalId, f_Name) VALUES (@0, 'Второй')"), {b});
    auto card = makeCard();
    QVERIFY(card->OpenClient(int(a)));
    edit(card->nameRow, QStringLiteral("Первый исправленный"));
    m_prompter->Answer(0);
    // false tells the caller that the card still holds the first client; its Tag and the unsaved
    // text must be as they were.
    QVERIFY(!card->OpenClient(int(b)));
    QCOMPARE(card->Tag, int(a));
    QCOMPARE(editorText(card->nameRow), QStringLiteral("Первый исправленный"));
    m_prompter->Answer(1);  // the cancel button: the question comes first, Yes saves
    card->resetInfoButtonClick();
    // Yes stores the edit before the rows are read again, so cancelling the changes ends up
    // showing the new name and not the old one.
    QCOMPARE(storedName(a), QStringLiteral("Первый исправленный"));
    QCOMPARE(card->nameRow->Text(), QStringLiteral("Первый исправленный"));
  }

  void missingClient() {
    auto card = makeCard();
    m_prompter->Answer(false);
    card->OpenClient(9999);
    QCOMPARE(m_prompter->Texts(),
             QStringList{QStringLiteral("Данный клиент не обнаружен в базе. Закрыть окно редактирования?")});
    // After No the card stays open but unusable, with the label over it, and the list is not
    // reloaded. isHidden() asks about the label's own state, so the result does not depend on
    // whether the card itself is on screen.
    QVERIFY(!card->pageControl->isEnabled());
    QVERIFY(!card->plLoadLabel->isHidden());
    QCOMPARE(m_listReloads, 0);
    m_prompter->Answer(true);
    card->OpenClient(9999);
    QVERIFY(card->pageControl->isEnabled());
    QVERIFY(card->plLoadLabel->isHidden());
    // Yes is the answer that reloads the list, once, and gives the card its normal look back.
    QCOMPARE(m_listReloads, 1);

    // A client deleted elsewhere while its card was open: saved anew.
    const qint64 n = addClient(7777, QStringLiteral("Удалённый"));
    Seams::SetRandom([](qint64, qint64) { return qint64(8888); });
    QVERIFY(card->OpenClient(int(n)));
    // The row disappears behind the card's back, so the card still has Tag 7777 and the data in
    // its rows. Saving finds no record to update, asks, and stores the rows under a newly drawn
    // number, 8888, not under the old one.
    db().Exec(QStringLiteral("DELETE FROM Clients WHERE f_InternalId = 7777"));
    m_prompter->Clear();
    m_prompter->Answer(true);
    QVERIFY(card->SaveInfo(0));
    QCOMPARE(m_prompter->Texts(),
             QStringList{QStringLiteral("Данная запись не обнаружена в базе. Создать новую запись?")});
    QCOMPARE(card->Tag, 8888);
    QCOMPARE(storedName(8888), QStringLiteral("Удалённый"));
  }

  void comboStyleFollowsTheListRight() {
    const int user = addUser(QStringLiteral("пётр"), kRoleUser);
    logIn(kRoleUser, user, QStringLiteral("пётр"));
    db().Exec(QStringLiteral("INSERT INTO CollectionValue (f_Collection, f_Value) VALUES (1, 'Торговля'), "
                             "(1, 'Производство')"));
    auto card = makeCard();
    QVERIFY(card->OpenClient(0));
    QCOMPARE(card->typeRow->Kind(), TEditorKind::FixedCombo);
    // The choices are read when the list is refreshed. They come out sorted and not in the order
    // of insertion: "Торговля" was inserted first and is expected second.
    card->activityRow->RefreshItems();
    QCOMPARE(card->activityRow->Items(), (QStringList{QStringLiteral("Производство"), QStringLiteral("Торговля")}));
    // The right is changed on the shared session after the card was made, and the card has to see
    // it. Opening again is what applies it and turns the fixed list into one that accepts typed
    // values.
    Tests::Session().MayChangeCollections = true;
    QVERIFY(card->OpenClient(0));
    QCOMPARE(card->typeRow->Kind(), TEditorKind::EditCombo);
    card->VladelecRow->RefreshItems();
    QCOMPARE(card->VladelecRow->Items(), (QStringList{QStringLiteral("admin"), QStringLiteral("пётр")}));
  }

  void tabSettingsDialog() {
    auto permanent = makeCard();
    auto other = makeCard();
    // Both cards are shown while no tab is set to be hidden, so each starts with the contacts
    // visible and the later change can be told apart on each.
    permanent->show();
    other->show();
    auto settings = std::make_unique<TfmTabSettings>();
    // The dialog asks for this card when it saves, so the function refers to the pointer held by
    // the test, which has to outlive the dialog.
    settings->Host().PermanentCard = [&permanent] { return permanent.get(); };
    TfmTabSettings* dialog = settings.get();
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Настройка вкладок"));
    QCOMPARE(dialog->checkList->count(), 9);
    QCOMPARE(dialog->checkList->item(4)->text(), QStringLiteral("Реквизиты и банки"));
    dialog->Card = other.get();
    // The numbers are tab indexes, not positions in the list: the list has 9 entries, yet 10 is
    // valid and means the access tab.
    dialog->SetChecked({2, 10});
    dialog->cxButton1Click();
    QFile f(m_tree->Bin() + QStringLiteral("/clietnPages.ini"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("2\n10\n"));
    // The card beside the list changes at once, others when shown again.
    QVERIFY(!permanent->pageControl->isTabVisible(ClientCardTabs::kContacts));
    QVERIFY(!permanent->pageControl->isTabVisible(ClientCardTabs::kAccess));
    QVERIFY(other->pageControl->isTabVisible(ClientCardTabs::kContacts));
    // Showing a card reads the file again, so hiding and showing is enough for it to take up the
    // new settings.
    other->hide();
    other->show();
    QVERIFY(!other->pageControl->isTabVisible(ClientCardTabs::kContacts));
    QCOMPARE(dialog->Checked(), (QList<int>{2, 10}));
    // "Отмена" writes nothing.
    dialog->SetChecked({});
    dialog->cxButton2Click();
    // The file was read to its end above; without going back to the start the second read would
    // return nothing.
    QVERIFY(f.seek(0));
    QCOMPARE(f.readAll(), QByteArray("2\n10\n"));
  }

  void cardInItsOwnTab() {
    const qint64 n = addClient(2468, QStringLiteral("ООО Полное"));
    QTabWidget mainPage;
    auto* first = new QWidget;
    first->setObjectName(QStringLiteral("TabClientMain"));
    mainPage.addTab(first, QStringLiteral("Все клиенты"));
    mainPage.show();
    TclientEditorForm* card =
        TclientEditorForm::CreateInTab(&mainPage, n, QStringLiteral("ООО Полное кратко"), Tests::Session(), m_db.get(), m_host);
    QCOMPARE(mainPage.count(), 2);
    QCOMPARE(mainPage.currentIndex(), 1);
    QCOMPARE(card->Tag, int(n));
    QCOMPARE(card->nameRow->Text(), QStringLiteral("ООО Полное"));
    // After a save the tab shows the short name, or the full name without one.
    card->shortNameRow->SetValue(QString());
    // With an empty short name the caption falls back to the full one, and the next save with
    // "Полное" must replace it again.
    card->saveInfoButtonClick();
    QCOMPARE(mainPage.tabText(1), QStringLiteral("ООО Полное"));
    card->shortNameRow->SetValue(QStringLiteral("Полное"));
    card->saveInfoButtonClick();
    QCOMPARE(mainPage.tabText(1), QStringLiteral("Полное"));
    // "Закрыть": No keeps it; Yes removes the tab.
    m_prompter->Answer(false);
    card->BtnCloseClick();
    QCOMPARE(mainPage.count(), 2);
    m_prompter->Answer(true);
    card->BtnCloseClick();
    // Polls through the event loop, so the page may be removed after the click handler has
    // returned. The card must not be used from here on.
    QTRY_COMPARE(mainPage.count(), 1);
    QCOMPARE(m_quickViews, 0);
    QVERIFY(m_prompter->Saw(QStringLiteral("Закрыть карточку клиента?")));

    // The card beside the list only hides through the quick view.
    auto permanent = makeCard();
    m_prompter->Answer(true);
    // This card sits in no tab, so a confirmed closing is passed to the host as one call of the
    // quick view, where the card in a tab made none.
    permanent->BtnCloseClick();
    QCOMPARE(m_quickViews, 1);
  }

  void hoverTopics_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<int>("topic");
    QTest::newRow("сохранить") << QStringLiteral("saveInfoButton") << 18412;
    QTest::newRow("таблица") << QStringLiteral("infoVerticalGrid") << 7739;
    QTest::newRow("отменить") << QStringLiteral("resetInfoButton") << 18433;
    QTest::newRow("примечание") << QStringLiteral("noteMemo") << 10015;
  }
  void hoverTopics() {
    QFETCH(QString, control);
    QFETCH(int, topic);
    // Has to be on before the help window and the card are made, or no topic would be shown to
    // compare.
    Tests::Session().ShowHelp = true;
    THelpForm help(m_db.get(), Tests::Session());
    m_host->ShowQuickHelp = [&help](int t) { help.ShowNewTopic(t); };
    help.ShowQuickHelp(1);  // past the introduction
    auto card = makeCard();
    QVERIFY(card->OpenClient(0));
    QCOMPARE(help.CurrentHelpTopic(), 7739);  // the main tab's loader
    QWidget* w = card->findChild<QWidget*>(control);
    QVERIFY(w);
    // Picks a control other than the one tested, so that the pointer really arrives from somewhere
    // else. For the save button that is the reset button, for the rest the save button.
    QWidget* elsewhere = card->findChild<QWidget*>(control == QLatin1String("saveInfoButton")
                                                       ? QStringLiteral("resetInfoButton")
                                                       : QStringLiteral("saveInfoButton"));
    // sendEvent() delivers at once, so the topic can be checked on the next line without waiting
    // for the event loop.
    QEvent enter(QEvent::Enter);
    QCoreApplication::sendEvent(elsewhere, &enter);
    QCoreApplication::sendEvent(w, &enter);
    QCOMPARE(help.CurrentHelpTopic(), topic);
    // Moving within the control shows nothing more: the topic row that the
    // first call made is not made again.
    db().Exec(QStringLiteral("DELETE FROM Help WHERE f_id2 = @0"), {topic});
    // The topic's row was just deleted, and showing the topic would make it again. A count of 0
    // therefore means that a move within the same control was ignored.
    QMouseEvent move(QEvent::MouseMove, QPointF(2, 2), QPointF(2, 2), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &move);
    QCOMPARE(db().Scalar(QStringLiteral("SELECT COUNT(*) FROM Help WHERE f_id2 = @0"), {topic}).toInt(), 0);
    // A move over another control counts as leaving this one, so the next move back shows the
    // topic again and its row returns.
    QCoreApplication::sendEvent(elsewhere, &move);
    QCoreApplication::sendEvent(w, &move);
    QCOMPARE(db().Scalar(QStringLiteral("SELECT COUNT(*) FROM Help WHERE f_id2 = @0"), {topic}).toInt(), 1);
    // The note and access tabs show their topics when loaded.
    card->pageControl->setCurrentIndex(ClientCardTabs::kNote);
    QCOMPARE(help.CurrentHelpTopic(), 5511);
    card->pageControl->setCurrentIndex(ClientCardTabs::kAccess);
    QCOMPARE(help.CurrentHelpTopic(), 8958);
  }

  void everyHoverTopicIsTheCardsOwn() {
    QCOMPARE(int(ClientCardTabs::HoverTopics().size()), 57);
    QSet<QString> names;
    for (const THoverTopic& t : ClientCardTabs::HoverTopics()) names.insert(QString::fromLatin1(t.Control));
    // As many different names as entries means that no control is listed twice, so a control leads
    // to a single topic.
    QCOMPARE(int(names.size()), 57);
    // The bank grid and the documents grid share one topic.
    int shared = 0;
    // The comparison adds 1 for each match. Exactly two entries may share this topic.
    for (const THoverTopic& t : ClientCardTabs::HoverTopics()) shared += t.Topic == 97059;
    QCOMPARE(shared, 2);
  }
};

ORVANTA_TEST_MAIN(TestClientCard);

}  // namespace tst_clientcard
#include "tst_clientcard.moc"
