// Addresses of the listed clients: mailing groups from the folder tree's
// menu, the address lists of a client and of a group; the folder's clients
// exported to a workbook.
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <QtTest>

#include "TestSession.h"
#include "FileOpener.h"
#include "FolderExport.h"
#include "RegistryFixture.h"
#include "ScriptedPrompter.h"
#include "ServiceWindows.h"
#include "TClientFolderTree.h"
#include "TMainClientsPage.h"
#include "TMainForm.h"
#include "TXlsxReader.h"
#include "TclientListForm.h"
#include "TfmText.h"
#include "TestRegistry.h"

namespace tst_clientmails {

// Drives the mailing groups, the address lists and the workbook export through a real main form
// over a registry that is rebuilt for every test. A test first adds its own clients, rights and
// contacts, then calls the helper that logs in and loads the form, since the form works on the
// fixture's database. A ScriptedPrompter queues the answers to message boxes and records what was
// shown, so it has to exist before the command runs. Results are read back from the tables, from
// the text window while it is open, or from the written xlsx file.
class TestClientMails : public QObject {
  Q_OBJECT

  std::unique_ptr<RegistryFixture> fx;
  // Declared after the fixture so that it is destroyed before it: LoadClientRegistry was handed a
  // plain pointer to the fixture's database.
  std::unique_ptr<TMainForm> form;
  // User ids given out by the fixture in init, used both to log in and to give a client to one
  // user.
  int ivan = 0, petr = 0;

  // The login comes before the form is built, so that ApplyRights and the first reading of the
  // clients run for the chosen role and user. Rows that the form should know from the start have
  // to be inserted before this call.
  void open(const QString& role, int user) {
    RegistryFixture::LogIn(role, user);
    form = std::make_unique<TMainForm>(Tests::Session());
    form->ApplyRights();
    form->LoadClientRegistry(fx->db.get());
  }
  // An empty mail or phone is passed on as it is, which gives the tests contacts that have a phone
  // but no address, or neither.
  void contact(qint64 client, const QString& mail, const QString& phone = {}) {
    fx->db->Exec(QStringLiteral("INSERT INTO Contacts (f_Client, f_EMail, f_WorkPhone) VALUES (@0, @1, @2)"),
                 {client, mail, phone});
  }
  // The lines the text window shows for a command.
  QStringList textOf(const std::function<void()>& command) {
    TfmText* window = form->TextWindow();
    QStringList lines;
    // Tells a window that opened with no lines from a window that did not open at all; both would
    // otherwise give an empty list.
    bool shown = false;
    // The command blocks inside a modal window, so the reading is queued first and runs in that
    // window's own event loop. The lines are taken before the click on OK, which ends the loop and
    // lets the command return.
    QTimer::singleShot(0, window, [&] {
      shown = true;
      lines = window->Lines();
      window->okBtn->click();
    });
    command();
    if (!shown) return {QStringLiteral("<not shown>")};
    return lines;
  }
  QString groupRows() {
    // By client (the list's own order decides which client comes first), each in its order.
    return fx->Column(QStringLiteral("SELECT f_client || ':' || f_address AS v FROM EMails ORDER BY f_client, f_id"));
  }

private slots:
  void init() {
    // The session is shared by the tests of the program, so the login left by the previous test is
    // dropped first.
    Tests::Session().Clear();
    fx = std::make_unique<RegistryFixture>();
    ivan = fx->AddUser(QStringLiteral("Иван"));
    petr = fx->AddUser(QStringLiteral("Пётр"));
    fx->AddClient(301, QStringLiteral("Альфа"));
    fx->AddClient(302, QStringLiteral("Бета"));
    fx->AddClient(303, QStringLiteral("Гамма"));
    fx->Set(301, QStringLiteral("f_EMail"), QStringLiteral("alfa@example.ru"));
    // 302 has no address of its own and can be reached only through its contacts; 303 is given no
    // address here at all.
    fx->Set(302, QStringLiteral("f_EMail"), QString());
    contact(301, QStringLiteral("ivanov@example.ru"));
    contact(302, QStringLiteral("beta@example.ru"));
    // A contact without an address: the expected groups hold no row for it.
    contact(302, QString());
  }
  void cleanup() {
    // The form goes first, while the database it reads still exists.
    form.reset();
    fx.reset();
  }

  // Without contacts only 301 has an address to give. With them 301 gives two and 302 gives one,
  // its blank contact adding nothing.
  void mailingGroup_data() {
    QTest::addColumn<bool>("withContacts");
    QTest::addColumn<QString>("rows");
    QTest::newRow("main address only") << false << QStringLiteral("301:alfa@example.ru");
    QTest::newRow("main and contacts")
        << true << QStringLiteral("301:alfa@example.ru,301:ivanov@example.ru,302:beta@example.ru");
  }
  void mailingGroup() {
    QFETCH(bool, withContacts);
    QFETCH(QString, rows);
    open(kRoleUser, ivan);
    ScriptedPrompter p;
    int reopened = 0;
    // Replaces the hook that refreshes open mailer windows with a counter; creating one group has
    // to call it exactly once.
    form->ClientsPage()->ReopenMailerLists = [&] { ++reopened; };
    // Queued before the menu item is triggered, because the name box is asked for inside the
    // trigger.
    p.Answer(QStringLiteral("Весна"));
    (withContacts ? form->ClientsPage()->Folders()->N19 : form->ClientsPage()->Folders()->N18)->trigger();
    // A text box is recorded as title / prompt and a message as its text alone, in the order they
    // were shown.
    QCOMPARE(p.Texts(), (QStringList{"Новая группа / Укажите название новой группы",
                                     "Создана группа рассылки \"Весна\"!"}));
    QCOMPARE(fx->Column(QStringLiteral("SELECT f_name AS v FROM EMailGroups")), QStringLiteral("Весна"));
    const qint64 group = fx->db->Scalar(QStringLiteral("SELECT f_id FROM EMailGroups")).toLongLong();
    // With a single group in the table, a count of zero for other group ids shows that each
    // address was written under the new one.
    QCOMPARE(fx->Count(QStringLiteral("SELECT count(*) FROM EMails WHERE f_group <> @0"), {group}), 0);
    QCOMPARE(groupRows(), rows);
    QCOMPARE(reopened, 1);
  }

  void mailingGroupFromAFilteredListOnly() {
    open(kRoleAdmin, 1);
    ScriptedPrompter p;
    // The search leaves 302 alone in the list, so 301's two addresses must stay out of the group
    // although the user may see that client.
    form->ClientsPage()->List()->Search(QStringLiteral("Бета"), 1);
    p.Answer(QStringLiteral("Бета"));
    form->ClientsPage()->N18Click(true);
    QCOMPARE(groupRows(), QStringLiteral("302:beta@example.ru"));
  }

  void mailingGroupCancelledOrEmpty() {
    open(kRoleAdmin, 1);
    ScriptedPrompter p;
    // No answer is queued, which the prompter treats as a cancelled box; no message follows it.
    form->ClientsPage()->N18Click(false);  // the name box cancelled
    QCOMPARE(p.Texts(), QStringList{"Новая группа / Укажите название новой группы"});
    const int folder = fx->AddFolder(QStringLiteral("Пустая"));
    // The folder was added after the form had loaded, so the tree is rebuilt before the folder can
    // be selected.
    form->ClientsPage()->Folders()->BuildFolderTree();
    form->ClientsPage()->Folders()->SelectFolder(folder, true);
    // Drops the record of the first attempt, so that the check below speaks of the empty list
    // alone.
    p.Clear();
    form->ClientsPage()->N18Click(false);  // an empty list asks nothing
    QVERIFY(p.shown.isEmpty());
    // Covers both attempts: neither the cancelled box nor the empty list left a group behind.
    QCOMPARE(fx->Count(QStringLiteral("SELECT count(*) FROM EMailGroups")), 0);
  }

  void mailingGroupFailingWritesNothing() {
    open(kRoleAdmin, 1);
    ScriptedPrompter p;
    // The trigger refuses the rows of 302 only, so rows of 301 and the group itself may already
    // have been inserted when the error comes. The zero counts below therefore need the whole
    // operation to be undone as one.
    fx->db->Exec(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON EMails WHEN NEW.f_client = 302 "
                                "BEGIN SELECT RAISE(ABORT, 'диск заполнен'); END"));
    p.Answer(QStringLiteral("Весна"));
    form->ClientsPage()->N18Click(true);
    // The name box, then the error; the message about a created group must not appear.
    QCOMPARE(p.shown.size(), 2);
    QCOMPARE(p.shown.at(1).kind, QStringLiteral("error"));
    QCOMPARE(fx->Count(QStringLiteral("SELECT count(*) FROM EMailGroups")), 0);
    QCOMPARE(fx->Count(QStringLiteral("SELECT count(*) FROM EMails")), 0);
    // The wait window may not have been created, but if it was, the failure must not leave it on
    // the screen.
    const auto* wait = form->findChild<QDialog*>(QStringLiteral("WaitForm"));
    QVERIFY(!wait || !wait->isVisible());
  }

  void addressListsOfARestrictedUser() {
    // Иван sees 301 (his) and 303 (open to all), not 302 (Пётр's).
    fx->Open(301, ivan);
    fx->Open(302, petr);
    fx->Set(303, QStringLiteral("f_EMail"), QStringLiteral("gamma@example.ru"));
    // The contact repeats the client's own address, yet both lists below expect it once.
    contact(303, QStringLiteral("gamma@example.ru"));
    contact(303, QStringLiteral("sales@gamma.ru"));
    open(kRoleUser, ivan);
    ScriptedPrompter p;
    // The addresses of one client come as a single line joined by a comma and a space, ready to be
    // pasted into a mail.
    QCOMPARE(textOf([&] { form->ClientsPage()->getMailBtnClick(301); }),
             QStringList{"alfa@example.ru, ivanov@example.ru"});
    // The window still opens for a client the user may not see, but holds no text: had it stayed
    // closed, textOf would have returned its marker and the comparison would fail.
    QCOMPARE(textOf([&] { form->ClientsPage()->getMailBtnClick(302); }).join(QString()), QString());
    // With 0 the list covers all the clients visible to the user, one address to a line; 302's is
    // missing.
    QCOMPARE(textOf([&] { form->ClientsPage()->GetEMailsItemClick(0); }),
             (QStringList{"alfa@example.ru", "ivanov@example.ru", "gamma@example.ru", "sales@gamma.ru"}));
    fx->db->Exec(QStringLiteral("INSERT INTO Samples (f_name) VALUES ('VIP')"));
    // Read straight after the insert, before the next statement can change the last id.
    const int group = int(fx->db->LastInsertId());
    fx->db->Exec(QStringLiteral("INSERT INTO ClientSample (f_client, f_sample) VALUES (302, @0), (303, @0)"), {group});
    // 302 belongs to the group as well, but membership does not open a hidden client, so only the
    // addresses of 303 appear.
    QCOMPARE(textOf([&] { form->ClientsPage()->GetEMailsItemClick(group); }), (QStringList{"gamma@example.ru", "sales@gamma.ru"}));
    QVERIFY(p.shown.isEmpty());
  }

  void clientAddressesWithoutOwnMail() {
    open(kRoleAdmin, 1);
    // The contact's address stands alone, with no leading comma for the missing own address and no
    // trailing one for the blank contact.
    QCOMPARE(textOf([&] { form->ClientsPage()->getMailBtnClick(302); }), QStringList{"beta@example.ru"});
  }

  // The file name comes from the folder's name: a slash becomes an underscore, and leading dots do
  // not survive, so the file cannot land in a parent directory. In the name expected for the dots
  // row, two of the three dots belong to the folder's name and the third to the extension.
  void folderExport_data() {
    QTest::addColumn<QString>("folderName");
    QTest::addColumn<QString>("fileName");
    QTest::newRow("root") << QString() << QStringLiteral("Все клиенты (Общая папка).xlsx");
    QTest::newRow("plain") << QStringLiteral("Партнёры") << QStringLiteral("Партнёры.xlsx");
    QTest::newRow("slash") << QStringLiteral("Юг/Север") << QStringLiteral("Юг_Север.xlsx");
    QTest::newRow("dots") << QStringLiteral("../..") << QStringLiteral("_...xlsx");
    QTest::newRow("only dots") << QStringLiteral("..") << QStringLiteral("_.xlsx");
  }
  void folderExport() {
    QFETCH(QString, folderName);
    QFETCH(QString, fileName);
    // The client row stores the ids of these two values, while the sheet has to show their texts.
    const int activity = fx->AddValue(1, QStringLiteral("Торговля"));
    const int source = fx->AddValue(15, QStringLiteral("Реклама"));
    int folder = 0;
    if (!folderName.isEmpty()) folder = fx->AddFolder(folderName);
    // With the root case the folder id is 0 and this subfolder hangs directly under the root.
    const int sub = fx->AddFolder(QStringLiteral("Внутри"), folder);
    fx->AddClient(401, QStringLiteral("ООО Первый"), folder);
    fx->Set(401, QStringLiteral("f_Activity"), QString::number(activity));
    fx->Set(401, QStringLiteral("f_HowKnow"), QString::number(source));
    fx->Set(401, QStringLiteral("f_Web"), QStringLiteral("first.ru"));
    fx->Set(401, QStringLiteral("f_UrFullAddress"), QStringLiteral("Москва, ул. Льва Толстого, 16"));
    // Entered in descending order on purpose: the row checked below lists 111 before 222 and a@
    // before b@, so the order of insertion must not show through.
    contact(401, QStringLiteral("b@first.ru"), QStringLiteral("222"));
    contact(401, QStringLiteral("a@first.ru"), QStringLiteral("111"));
    fx->AddClient(402, QStringLiteral("ООО Второй"), folder);
    fx->Set(402, QStringLiteral("f_Phone"), QStringLiteral("111"));
    contact(402, QString(), QStringLiteral("111"));
    fx->AddClient(403, QStringLiteral("ООО В подпапке"), sub);

    QTemporaryDir dir;
    open(kRoleAdmin, 1);
    form->ProgramDir = dir.path();
    ScriptedPrompter p;
    QList<QUrl> opened;
    // Stops the export from starting a real spreadsheet program and records the link instead. The
    // lambda refers to a local list, so the opener is taken out again before the test returns.
    FileOpener::SetOpener([&](const QUrl& url) {
      opened << url;
      return true;
    });
    form->ClientsPage()->Folders()->BuildFolderTree();
    form->ClientsPage()->Folders()->SelectFolder(folder, true);
    // Taken from the tree so that FileName is also checked on the very text the menu command works
    // from.
    const QString nodeText = form->ClientsPage()->Folders()->tree->currentItem()->text(0);
    form->ClientsPage()->Folders()->Excel1->trigger();
    FileOpener::SetOpener({});
    QVERIFY2(p.shown.isEmpty(), qPrintable(p.Texts().join('|')));
    const QString path = QDir(dir.path()).filePath(fileName);
    QCOMPARE(FolderExport::FileName(nodeText), fileName);
    QCOMPARE(opened, QList<QUrl>{QUrl::fromLocalFile(path)});
    // Hidden files are listed too, so a temporary file left beside the workbook would be noticed.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{fileName});

    const TXlsxSheet sheet = TXlsxReader::ReadSheet(path);
    QStringList header;
    for (int c = 0; c < 7; ++c) header << sheet.Text(0, c);
    QCOMPARE(header, (QStringList{"Полное наименование", "Вид деятельности", "Телефон", "E-mail", "Web-сайт",
                                  "Адрес", "Откуда узнали"}));
    // The root lists every client, a folder only its own (not its subfolder's).
    QStringList names;
    for (int r = 1; r < sheet.RowCount(); ++r) names << sheet.Text(r, 0);
    if (folder == 0)
      QCOMPARE(names, (QStringList{"Альфа", "Бета", "Гамма", "ООО Первый", "ООО Второй", "ООО В подпапке"}));
    else
      QCOMPARE(names, (QStringList{"ООО Первый", "ООО Второй"}));
    // Names are collected from sheet row 1 on, so the row is the index plus one: row 4 in the root
    // case, row 1 in a folder.
    const int first = names.indexOf(QStringLiteral("ООО Первый")) + 1;
    QStringList row;
    for (int c = 0; c < 7; ++c) row << sheet.Text(first, c);
    QCOMPARE(row, (QStringList{"ООО Первый", "Торговля", "111, 222", "a@first.ru, b@first.ru", "first.ru",
                               "Москва, ул. Льва Толстого, 16", "Реклама"}));
    // A contact's phone equal to the client's own is not repeated.
    QCOMPARE(sheet.Text(first + 1, 2), QStringLiteral("111"));

    // Row 1: bold, black, 12 pt Times New Roman, centred; every used cell bordered.
    const QString styles = QString::fromUtf8(TXlsxReader::Part(path, QStringLiteral("xl/styles.xml")));
    QVERIFY(styles.contains(QStringLiteral("<name val=\"Times New Roman\"/>")));
    QVERIFY(styles.contains(QStringLiteral("<sz val=\"12\"/>")));
    QVERIFY(styles.contains(QStringLiteral("horizontal=\"center\"")));
    QVERIFY(styles.contains(QStringLiteral("<left style=\"thin\">")));
    const QString cells = QString::fromUtf8(TXlsxReader::Part(path, QStringLiteral("xl/worksheets/sheet1.xml")));
    // Blank values still need a cell, or the borders would have gaps: seven rows give 49 cells in
    // the root case, three rows give 21 in a folder.
    QCOMPARE(int(cells.count(QStringLiteral("<c r="))), 7 * sheet.RowCount());
    // A style index that begins with 1 to 9 excludes the default style 0, so no cell is left
    // unformatted.
    QCOMPARE(int(cells.count(QRegularExpression(QStringLiteral("<c r=\"[A-G][0-9]+\" s=\"[1-9]")))),
             7 * sheet.RowCount());
    QVERIFY(cells.contains(QStringLiteral("<col ")));
  }

  void folderExportEmptyFolderAndFailure() {
    const int folder = fx->AddFolder(QStringLiteral("Пустая"));
    QTemporaryDir dir;
    open(kRoleAdmin, 1);
    ScriptedPrompter p;
    FileOpener::SetOpener([](const QUrl&) { return true; });
    form->ProgramDir = dir.path();
    form->ClientsPage()->Excel1Click(folder, QStringLiteral("Пустая"));
    const QString path = dir.filePath(QStringLiteral("Пустая.xlsx"));
    const TXlsxSheet sheet = TXlsxReader::ReadSheet(path);
    // An empty folder still produces a workbook, holding the heading row alone.
    QCOMPARE(sheet.RowCount(), 1);
    // A file of that name is replaced.
    fx->AddClient(501, QStringLiteral("Новый"), folder);
    form->ClientsPage()->Excel1Click(folder, QStringLiteral("Пустая"));
    // The heading and the new client: the second export took the place of the first one without
    // asking.
    QCOMPARE(TXlsxReader::ReadSheet(path).RowCount(), 2);
    QVERIFY(p.shown.isEmpty());
    // A folder that cannot be written: the reason, and no file.
    form->ProgramDir = dir.filePath(QStringLiteral("нет такой папки"));
    form->ClientsPage()->Excel1Click(folder, QStringLiteral("Пустая"));
    FileOpener::SetOpener({});
    QCOMPARE(p.shown.size(), 1);
    // Only the opening is compared, as the reason on the following line depends on the system.
    QVERIFY(p.shown.first().text.startsWith(QStringLiteral("Не удалось сохранить файл\n")));
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("нет такой папки/Пустая.xlsx"))));
  }

  void folderExportOfARestrictedUser() {
    const int folder = fx->AddFolder(QStringLiteral("Папка"));
    fx->AddClient(601, QStringLiteral("Свой"), folder);
    fx->AddClient(602, QStringLiteral("Чужой"), folder);
    fx->Open(601, ivan);
    fx->Open(602, petr);
    QTemporaryDir dir;
    open(kRoleUser, ivan);
    FileOpener::SetOpener([](const QUrl&) { return true; });
    form->ProgramDir = dir.path();
    form->ClientsPage()->Excel1Click(folder, QStringLiteral("Папка"));
    FileOpener::SetOpener({});
    const TXlsxSheet sheet = TXlsxReader::ReadSheet(dir.filePath(QStringLiteral("Папка.xlsx")));
    // The heading and one client; the other user's client is left out without a trace.
    QCOMPARE(sheet.RowCount(), 2);
    QCOMPARE(sheet.Text(1, 0), QStringLiteral("Свой"));
  }
};

ORVANTA_TEST_MAIN(TestClientMails);

}  // namespace tst_clientmails
#include "tst_clientmails.moc"
