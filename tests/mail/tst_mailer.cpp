// The mailer window, its mail-box window and template header dialog on the
// offscreen platform against a real database: groups and addresses, the
// templates with the "Сохранить изменения?" rule, the mail boxes and the
// guest's refusals.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>
#include <memory>

#include "Cp1251.h"
#include "MailBook.h"
#include "MailSecret.h"
#include "HelpKey.h"
#include "ScriptedPrompter.h"
#include "TConnection.h"
#include "TMainForm.h"
#include "TMainMailingPage.h"
#include "THtmlLetterEditor.h"
#include "TSession.h"
#include "TbaseHtmlEdotor.h"
#include "TestSession.h"
#include "TestTree.h"
#include "TmailBoxForm.h"
#include "TmailTempHeaderForm.h"
#include "TmailerForm.h"
#include "TestRegistry.h"

namespace tst_mailer {

namespace {

// Fills the header dialog when it opens and presses "ОК".
void answerHeader(TmailerForm& m, const QString& name, const QString& theme, qint64 box) {
  // The helper returns before the lambda runs, so name, theme and box are captured by copy. Call
  // it just before the action that opens the dialog: the queued shot then fires while that action
  // is still waiting for the dialog. With m as context object, the shot is dropped if the mailer
  // is destroyed first.
  QTimer::singleShot(0, &m, [&m, name, theme, box] {
    m.HeaderDialog->Name->setText(name);
    m.HeaderDialog->Theme->setText(theme);
    m.HeaderDialog->SelectBox(box);
    m.HeaderDialog->okBtn->click();
    // A refused "ОК" leaves the dialog on screen, as with box 0 in templates(). Rejecting it here
    // ends the dialog, so that the test waiting behind it can go on.
    if (m.HeaderDialog->isVisible()) m.HeaderDialog->reject();
  });
}

// Setting the current item does not emit itemClicked, so the signal is sent by hand. The order
// matters to the callers: the clicked row is already current when the mailer handles the click.
// The row must exist, since topLevelItem() gives null outside the list.
void clickTemplate(TmailerForm& m, int row) {
  QTreeWidgetItem* i = m.tempTableView->topLevelItem(row);
  m.tempTableView->setCurrentItem(i);
  emit m.tempTableView->itemClicked(i, 0);
}

// Editing is switched on first, as a user would do it. The text goes to the end, so it adds to the
// loaded letter and does not replace it.
void typeInLetter(TmailerForm& m, const QString& text) {
  m.Editor->BtnEditRecord->click();
  m.Editor->Letter->Editor->moveCursor(QTextCursor::End);
  m.Editor->Letter->Editor->insertPlainText(text);
}

}  // namespace

// Every test runs on its own tree, database and mailer, built by init() and taken down by
// cleanup(). Modal questions are answered by a ScriptedPrompter made inside the test, whose
// answers are queued before the click that needs them.
class TestMailer : public QObject {
  Q_OBJECT
  QTemporaryDir m_config;
  // Declared in order of dependence: the database is opened from the tree, and the mailer holds a
  // plain pointer to the database. Destruction in reverse order then matches the resets in
  // cleanup().
  std::unique_ptr<TestTree> m_tree;
  std::unique_ptr<TConnection> m_db;
  std::unique_ptr<TmailerForm> m_mailer;
  QString m_status;

  TmailerForm& mailer() { return *m_mailer; }
  TConnection& db() { return *m_db; }
  int rows(const char* sql) { return db().Scalar(QString::fromUtf8(sql)).toInt(); }

private slots:
  // Runs once before the first init(), so settings kept under XDG_CONFIG_HOME land in the
  // temporary directory and not in the profile of the person running the tests.
  void initTestCase() { qputenv("XDG_CONFIG_HOME", m_config.path().toUtf8()); }
  void init() {
    LogInAs(1, kRoleAdmin, QStringLiteral("admin"));
    m_tree = std::make_unique<TestTree>();
    m_db = m_tree->Connect();
    m_mailer = std::make_unique<TmailerForm>(Tests::Session());
    m_mailer->ProgramDir = m_tree->Bin();
    // Keeps the latest status line only. It is not emptied between tests, so compare it after an
    // action that reports a status.
    m_mailer->SetStatusText = [this](const QString& t) { m_status = t; };
    m_mailer->SetConnection(m_db.get());
  }
  void cleanup() {
    // The mailer goes first because it still points to the connection, and the connection goes
    // before the tree it was opened from.
    m_mailer.reset();
    m_db.reset();
    m_tree.reset();
    Tests::Session().Clear();
  }

  void mainWindowDocksTheMailer() {
    ScriptedPrompter p;
    const qint64 g = MailBook::AddGroup(db(), Tests::Session(), "г");
    // The address belongs to client 5, which is why the status below counts one client. An address
    // added without a client, as in groupsAndAddresses(), raises only the address count.
    MailBook::AddMail(db(), Tests::Session(), g, "a@x.ru", 5);
    // The main window brings a mailer of its own, so the checks go through MailingPage() and not
    // through mailer().
    TMainForm f(Tests::Session());
    f.ProgramDir = m_tree->Bin();
    QCOMPARE(f.MailingPage()->Mailer()->parentWidget(), f.TabSheet8->findChild<QWidget*>(QStringLiteral("mailerContainer")));
    f.LoadClientRegistry(m_db.get());
    f.pageControl->setCurrentWidget(f.TabSheet8);
    QCOMPARE(f.MailingPage()->Mailer()->Connection(), m_db.get());
    QCOMPARE(f.MailingPage()->Mailer()->groupsTableView->topLevelItemCount(), 1);
    QCOMPARE(f.textSize->text(), QStringLiteral(" Клиентов: 1  Адресов: 1"));
    QCOMPARE(f.MailingPage()->Mailer()->TemplateFile, m_tree->Bin() + "/mail.html");
  }

  void noGroup() {
    ScriptedPrompter p;
    mailer().FormShow();
    QVERIFY(!mailer().Editor->BtnEditRecord->isEnabled());
    QVERIFY(!mailer().sendToGroupItem->isVisible());
    QCOMPARE(m_status, QStringLiteral(" Клиентов: 0  Адресов: 0"));
    // No answer is queued here: the missing group must be reported before any input box opens, and
    // the comparison of the whole list proves that nothing else was shown.
    mailer().addMailItem->trigger();
    QCOMPARE(p.Texts(), QStringList{MailBook::kNeedGroupText});  // no input box
    p.Clear();
    p.Answer(true);
    mailer().clearGroupItem->trigger();
    QCOMPARE(p.Texts(), QStringList{QStringLiteral("Удалить все адреса из выбранной группы?")});
    // A file without a group: one message, nothing stored.
    const QString file = m_tree->Root() + "/a.txt";
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("a@x.ru\r\nb@x.ru\r\n");
    f.close();
    p.Clear();
    // The answer is the path for the file dialog. The file has two addresses, so a message given
    // per line would be counted twice instead of once.
    p.Answer(file);
    mailer().loadMailsFromFileItem->trigger();
    QCOMPARE(p.Texts().count(MailBook::kNeedGroupText), 1);
    QCOMPARE(rows("SELECT count(*) FROM EMails"), 0);
  }

  void groupsAndAddresses() {
    ScriptedPrompter p;
    mailer().FormShow();
    p.Answer(QStringLiteral("Партнёры"));
    mailer().addGroupItem->trigger();
    QCOMPARE(p.Texts(), QStringList{QStringLiteral("Новая группа / Укажите название новой группы")});
    // A group just added becomes the current one, and the "send to group" item appears with its
    // name.
    const qint64 g = mailer().CurrentGroup();
    QVERIFY(g > 0);
    QVERIFY(mailer().sendToGroupItem->isVisible());
    QCOMPARE(mailer().sendToGroupItem->text(), QStringLiteral("Группе \"Партнёры\""));

    p.Answer(QStringLiteral("a@x.ru"));
    mailer().addMailItem->trigger();
    p.Answer(QString());  // an empty address is not stored
    mailer().addMailItem->trigger();
    QCOMPARE(mailer().GroupAddresses(g), QStringList{"a@x.ru"});
    QCOMPARE(m_status, QStringLiteral(" Клиентов: 0  Адресов: 1"));

    // A text file with CRLF line ends and empty lines.
    const QString file = m_tree->Root() + "/list.txt";
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // Two addresses and one empty line: the group grows from one address to three, and neither the
    // empty line nor a trailing carriage return may end up in the list.
    f.write("b@x.ru\r\n\r\nc@x.ru\r\n");
    f.close();
    p.Answer(file);
    mailer().loadMailsFromFileItem->trigger();
    QCOMPARE(mailer().GroupAddresses(g), (QStringList{"a@x.ru", "b@x.ru", "c@x.ru"}));
    QCOMPARE(m_status, QStringLiteral(" Клиентов: 0  Адресов: 3"));
    QVERIFY(!p.Saw(QStringLiteral("Строки длиннее")));

    // Lines too long for an address are left out, and the message counts them.
    QFile junk(m_tree->Root() + "/junk.txt");
    QVERIFY(junk.open(QIODevice::WriteOnly));
    // The second line is 255 characters, one over the limit of 254, and the first is far over it.
    // Both are counted, hence 2 in the message, and the three stored addresses stay as they were.
    junk.write(QByteArray(100000, 'x') + "\r\n" + QByteArray(255, 'y') + "\r\n");
    junk.close();
    p.Clear();
    p.Answer(junk.fileName());
    mailer().loadMailsFromFileItem->trigger();
    QCOMPARE(p.Texts().count(QStringLiteral("Строки длиннее 254 знаков не загружены: 2.")), 1);
    QCOMPARE(mailer().GroupAddresses(g), (QStringList{"a@x.ru", "b@x.ru", "c@x.ru"}));
    p.Clear();

    p.Answer(QStringLiteral("Друзья"));
    mailer().renameGroupItem->trigger();
    QCOMPARE(mailer().sendToGroupItem->text(), QStringLiteral("Группе \"Друзья\""));

    // Deleting the address that is current.
    mailer().GroupAddresses(g);
    QTreeWidgetItem* group = mailer().groupsTableView->topLevelItem(0);
    QCOMPARE(group->childCount(), 3);
    mailer().groupsTableView->setCurrentItem(group->child(1));
    QVERIFY(mailer().CurrentAddress() > 0);
    p.Clear();
    p.Answer(true);
    mailer().deletemailItem->trigger();
    QCOMPARE(p.Texts(), QStringList{QStringLiteral("Удалить выбранный адрес?")});
    QCOMPARE(mailer().GroupAddresses(g), (QStringList{"a@x.ru", "c@x.ru"}));

    // "No" must leave the group in place; the "Yes" after it removes the group together with its
    // two remaining addresses.
    p.Answer(false);
    mailer().deleteGroupItem->trigger();
    QCOMPARE(rows("SELECT count(*) FROM EMailGroups"), 1);
    p.Answer(true);
    mailer().deleteGroupItem->trigger();
    QCOMPARE(rows("SELECT count(*) FROM EMailGroups"), 0);
    QCOMPARE(rows("SELECT count(*) FROM EMails"), 0);
    QVERIFY(!mailer().sendToGroupItem->isVisible());
  }

  void buildFromClients() {
    ScriptedPrompter p;
    // Client 11 has an address of its own and one through a contact, client 22 only its own. The
    // first build therefore gives one, c, two: each client's address followed by those of its
    // contacts, in the order of the chosen query.
    db().Exec("INSERT INTO Clients (f_InternalId, f_Name, f_EMail) VALUES (11, 'А', 'one@x.ru'), (22, 'Б', 'two@x.ru')");
    db().Exec("INSERT INTO Contacts (f_Client, f_EMail) VALUES (11, 'c@x.ru')");
    mailer().FormShow();
    QVERIFY(!mailer().buildMailListItem0->isEnabled());  // no free filter yet
    QStringList waits;
    mailer().ShowWait = [&](bool show, const QString& t) { waits << (show ? "+" : "-") + t; };
    mailer().ChooseClients = [](QString& sql) {
      sql = QStringLiteral("SELECT%sf_internalId FROM Clients ORDER BY f_internalId");
      return true;
    };
    // The callback was set after the first FormShow(), so the form is shown again before the build
    // items are expected to be enabled.
    mailer().FormShow();
    QVERIFY(mailer().buildMailListItem1->isEnabled());
    mailer().buildMailListItem1->trigger();
    QCOMPARE(p.Texts(), QStringList{MailBook::kNeedGroupText});
    p.Answer(QStringLiteral("Клиенты"));
    mailer().addGroupItem->trigger();
    mailer().buildMailListItem1->trigger();
    QCOMPARE(mailer().GroupAddresses(mailer().CurrentGroup()), (QStringList{"one@x.ru", "c@x.ru", "two@x.ru"}));
    QCOMPARE(m_status, QStringLiteral(" Клиентов: 2  Адресов: 3"));
    mailer().buildMailListItem0->trigger();
    // The second build adds two addresses to the three already in the group, giving 5. The clients
    // stay at 2, because a client with several addresses is counted once.
    QCOMPARE(m_status, QStringLiteral(" Клиентов: 2  Адресов: 5"));
    QCOMPARE(waits.first(), QStringLiteral("+Формирование группы рассылки"));
    // Three builds were triggered, counting the first one that had no group. The wait must be
    // taken down each time, also when a build ends early.
    QCOMPARE(waits.count(QStringLiteral("-Формирование группы рассылки")), 3);
  }

  void templates() {
    ScriptedPrompter p;
    const qint64 box = MailBook::AddBox(db(), Tests::Session());
    mailer().FormShow();
    const QString file = m_tree->Bin() + "/mail.html";

    mailer().saveTemplateBtn->click();
    QCOMPARE(p.Texts(), QStringList{QStringLiteral("Сначала добавьте пожалуйста новый шаблон в меню шаблонов.")});

    // OK without a mail box keeps the dialog open.
    p.Clear();
    // Box 0 stands for no mail box chosen.
    answerHeader(mailer(), "первый", "тема", 0);
    mailer().newTempItem->trigger();
    QCOMPARE(p.Texts(), QStringList{QStringLiteral("Необходимо выбрать почтовый ящик")});
    QCOMPARE(rows("SELECT count(*) FROM EMailTemplates"), 0);

    answerHeader(mailer(), "первый", "тема", box);
    mailer().newTempItem->trigger();
    const qint64 first = mailer().CurrentTemplate();
    QVERIFY(first > 0);
    // A new template starts empty both in the working file mail.html and in the database. It can
    // be edited, but the letter's toolbar stays off until editing is switched on.
    QCOMPARE(QFileInfo(file).size(), 0);
    QCOMPARE(MailBook::TemplateBody(db(), first), QByteArray());
    QVERIFY(mailer().Editor->BtnEditRecord->isEnabled());
    QVERIFY(!mailer().Editor->Letter->ToolbarEnabled());

    typeInLetter(mailer(), QStringLiteral("Письмо первое"));
    QVERIFY(mailer().Editor->Letter->ToolbarEnabled());
    QVERIFY(mailer().Editor->Editing());
    mailer().saveTemplateBtn->click();
    QVERIFY(!mailer().Editor->Editing());
    QVERIFY(!mailer().Editor->Letter->ToolbarEnabled());
    // Kept as the reference for the later checks that a refused save and a changed header leave
    // the stored bytes alone.
    const QByteArray body = MailBook::TemplateBody(db(), first);
    QVERIFY(body.contains("charset=windows-1251"));
    QVERIFY(Cp1251::DecodeHtml(body).contains(QStringLiteral("Письмо первое")));

    answerHeader(mailer(), "второй", "тема 2", box);
    mailer().newTempItem->trigger();
    const qint64 second = mailer().CurrentTemplate();
    QVERIFY(second != first);

    // Edited letter, another template clicked, Yes: stored where it came from.
    typeInLetter(mailer(), QStringLiteral("Текст второго"));
    p.Clear();
    p.Answer(true);
    clickTemplate(mailer(), 0);
    QCOMPARE(p.Texts(), QStringList{QStringLiteral("Сохранить изменения?")});
    // clickTemplate() has already made the first template current when the question comes up. The
    // letter must be saved by the template it was loaded from, so the text is looked for in the
    // second and must be absent from the first.
    QVERIFY(Cp1251::DecodeHtml(MailBook::TemplateBody(db(), second)).contains(QStringLiteral("Текст второго")));
    QVERIFY(!Cp1251::DecodeHtml(MailBook::TemplateBody(db(), first)).contains(QStringLiteral("Текст второго")));
    QVERIFY(mailer().Editor->Letter->Editor->toPlainText().contains(QStringLiteral("Письмо первое")));
    QCOMPARE(mailer().LoadedTemplate(), first);

    // No: nothing stored; clicking without edits asks nothing.
    typeInLetter(mailer(), QStringLiteral(" лишнее"));
    p.Clear();
    p.Answer(false);
    clickTemplate(mailer(), 1);
    QCOMPARE(p.Texts(), QStringList{QStringLiteral("Сохранить изменения?")});
    QCOMPARE(MailBook::TemplateBody(db(), first), body);
    p.Clear();
    // The refused edit has been dropped by now, so going back to the first template finds nothing
    // changed and asks nothing.
    clickTemplate(mailer(), 0);
    QVERIFY(p.Texts().isEmpty());

    // The header never touches the body.
    answerHeader(mailer(), "первый+", "новая тема", box);
    mailer().editTemplateBtn->click();
    QCOMPARE(db().Scalar("SELECT f_name || '|' || f_theme FROM EMailTemplates WHERE f_id = @0", {first}).toString(),
             QStringLiteral("первый+|новая тема"));
    QCOMPARE(MailBook::TemplateBody(db(), first), body);

    // Deleting drops the unsaved letter without a question and loads the next.
    typeInLetter(mailer(), QStringLiteral(" не сохранено"));
    p.Clear();
    p.Answer(true);
    mailer().deleteTempItem->trigger();
    QCOMPARE(p.Texts(), QStringList{QStringLiteral("Удалить выбранный шаблон?")});
    QCOMPARE(mailer().CurrentTemplate(), second);
    QCOMPARE(mailer().LoadedTemplate(), second);
    QVERIFY(mailer().Editor->Letter->Editor->toPlainText().contains(QStringLiteral("Текст второго")));
    QVERIFY(!mailer().Editor->Editing());
  }

  void mailBoxes() {
    ScriptedPrompter p;
    mailer().FormShow();
    TmailBoxForm& w = *mailer().MailBoxWindow;
    mailer().mailBoxBtn->click();
    QVERIFY(w.isVisible());
    // The help button keeps its topic to itself: hovering shows no key.
    QCOMPARE(HelpKey::Of(w.RzToolButton4), QStringLiteral("MailSetting"));
    QVERIFY(w.RzToolButton4->toolTip().isEmpty());
    w.addBtn->click();
    QCOMPARE(w.tableView->topLevelItemCount(), 1);
    QCOMPARE(w.editPort->value(), 25);
    QCOMPARE(w.Tag, 0);  // "Новый" does not choose the box
    w.host->setText("smtp.x.ru");
    w.usename->setText("me@x.ru");
    w.editPort->setValue(587);
    w.Encryption->setCurrentIndex(2);  // STARTTLS
    w.senderName->setText(QStringLiteral("Отдел продаж"));
    w.password->setText("тайна");
    w.saveBtn->click();
    // The password edit is emptied as soon as the box is saved; the database holds the sealed form
    // only.
    QVERIFY(w.password->text().isEmpty());
    const qint64 box = w.CurrentBox();
    const QString sealed = db().Scalar("SELECT f_password FROM MailBox WHERE f_id = @0", {box}).toString();
    QVERIFY(MailSecret::IsSealed(sealed));
    QCOMPARE(w.tableView->topLevelItem(0)->text(0), QStringLiteral("me@x.ru"));

    // A click fills the edits but never the password; saving keeps it.
    emit w.tableView->itemClicked(w.tableView->topLevelItem(0), 0);
    QCOMPARE(w.Tag, int(box));
    QCOMPARE(w.host->text(), QStringLiteral("smtp.x.ru"));
    QCOMPARE(w.editPort->value(), 587);
    QCOMPARE(w.Encryption->currentText(), QStringLiteral("STARTTLS"));
    QCOMPARE(w.senderName->text(), QStringLiteral("Отдел продаж"));
    // Stored beside the SSL flag, which stays off for STARTTLS.
    QCOMPARE(db().Scalar("SELECT f_SSL || '|' || f_Encryption FROM MailBox WHERE f_id = @0", {box}).toString(),
             QStringLiteral("0|2"));
    QVERIFY(w.password->text().isEmpty());
    w.saveBtn->click();
    // An empty password edit means "keep the stored one". The sealed text is compared as a whole,
    // so it must not even be sealed anew.
    QCOMPARE(db().Scalar("SELECT f_password FROM MailBox WHERE f_id = @0", {box}).toString(), sealed);

    w.close();

    // The header dialog selects the box clicked in the window it opens; a box
    // just made with "Новый" only once it is clicked.
    TmailTempHeaderForm& h = *mailer().HeaderDialog;
    h.ClearFields();
    QCOMPARE(h.box->count(), 1);
    QCOMPARE(h.ChosenBox(), 0);
    qint64 made = 0;
    // The click on createBoxBtn returns only after the mail-box window has closed, so the steps
    // inside that window are queued beforehand. This is also why the lambda may capture the locals
    // by reference.
    QTimer::singleShot(0, &w, [&] {
      w.addBtn->click();
      made = w.CurrentBox();
      w.RzButton1->click();
    });
    h.createBoxBtn->click();
    QCOMPARE(h.box->count(), 2);
    QCOMPARE(h.ChosenBox(), box);  // the row current when the window opened
    QTimer::singleShot(0, &w, [&] {
      w.tableView->setCurrentItem(w.tableView->topLevelItem(1));
      emit w.tableView->itemClicked(w.tableView->topLevelItem(1), 0);
      w.RzButton1->click();
    });
    h.createBoxBtn->click();
    QVERIFY(made > box);
    QCOMPARE(h.ChosenBox(), made);
    QVERIFY(!w.isVisible());
    QCOMPARE(w.parentWidget(), static_cast<QWidget*>(&mailer()));
    // The extra box is deleted past the window, so the window has to reload its list. One box is
    // left for the delete question below.
    MailBook::DeleteBox(db(), Tests::Session(), made);
    w.Reload();

    p.Answer(false);
    w.deleteBtn->click();
    QCOMPARE(rows("SELECT count(*) FROM MailBox"), 1);
    p.Answer(true);
    w.deleteBtn->click();
    QCOMPARE(p.Texts(), QStringList(2, QStringLiteral("Удалить выбранный эл. ящик?")));
    QCOMPARE(rows("SELECT count(*) FROM MailBox"), 0);
    w.close();
  }

  void guest() {
    ScriptedPrompter p;
    // The group, address and template are stored while the admin is still logged in; after the
    // change to guest such writes are refused.
    const qint64 g = MailBook::AddGroup(db(), Tests::Session(), "г");
    MailBook::AddMail(db(), Tests::Session(), g, "a@x.ru");
    const qint64 t = MailBook::AddTemplate(db(), Tests::Session(), "т", "т", 0, "<p>тело</p>");
    LogInAs(2, kRoleGuest, "guest");
    // With a client filter supplied, the build item is not held back merely for want of one, and
    // the refusal has to come from the role.
    mailer().ChooseClients = [](QString& sql) {
      sql = "SELECT f_internalId FROM Clients";
      return true;
    };
    mailer().FormShow();
    QVERIFY(!mailer().findChild<QWidget*>("sendPanel")->isEnabled());
    QVERIFY(mailer().GroupsBtn->isEnabled() && mailer().mailsBtn->isEnabled() && mailer().newTempBtn->isEnabled());
    // The menu buttons stay enabled for a guest, so each action has to refuse by itself. It does
    // so silently: no prompt is shown and the row counts below stay the same.
    for (QAction* a : {mailer().addGroupItem, mailer().deleteGroupItem, mailer().renameGroupItem,
                       mailer().clearGroupItem, mailer().addMailItem, mailer().loadMailsFromFileItem,
                       mailer().buildMailListItem0, mailer().deletemailItem, mailer().newTempItem,
                       mailer().deleteTempItem, mailer().editTempItem})
      a->trigger();
    clickTemplate(mailer(), 0);
    typeInLetter(mailer(), "x");
    mailer().saveTemplateBtn->click();
    mailer().MailBoxWindow->addBtn->click();
    QCOMPARE(p.shown.size(), 0);
    QCOMPARE(rows("SELECT count(*) FROM EMailGroups"), 1);
    QCOMPARE(rows("SELECT count(*) FROM EMails"), 1);
    QCOMPARE(rows("SELECT count(*) FROM MailBox"), 0);
    QCOMPARE(MailBook::TemplateBody(db(), t), QByteArray("<p>тело</p>"));
  }
};

ORVANTA_TEST_MAIN(TestMailer);

}  // namespace tst_mailer
#include "tst_mailer.moc"
