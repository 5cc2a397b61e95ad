// The login window, the main window's login, quick help and the small
// service windows, on the offscreen platform with the scripted prompter.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QTreeWidget>
#include <QtTest>

#include "TestSession.h"
#include "LoginService.h"
#include "PasswordHash.h"
#include "ScriptedPrompter.h"
#include "Seams.h"
#include "ServiceWindows.h"
#include "TConnection.h"
#include "THelpForm.h"
#include "TMainForm.h"
#include "TSession.h"
#include "TenterForm.h"
#include "TestTree.h"
#include "../core/LoginFixture.h"
#include "TestRegistry.h"

namespace tst_loginwindows {

// Drives the login window, the main window's start, quick help and the small service dialogs as a
// user would, by clicks and keys. Modal windows block in exec, so their steps are queued with a
// zero timer beforehand and run once the window's event loop turns. The scripted prompter records
// each message and supplies the answers, and the tests compare its record with the expected texts.
// The tree and the connection live in LoginFixture and are renewed by init, which also logs the
// shared session out.
class TestLoginWindows : public LoginFixture {
  Q_OBJECT

private slots:
  void init() {
    tree = std::make_unique<TestTree>();
    db = tree->Connect();
    Tests::Session().Clear();
    // The range is ignored and the same number returned each time, which lets
    // mainWindowLogsInAndCaptions compare the enter code exactly.
    Seams::SetRandom([](qint64, qint64) { return qint64(424242); });
  }
  void cleanup() { Seams::SetRandom({}); }

  // Just the http and https addresses make the link appear; an empty address and the other schemes
  // keep it hidden.
  void siteLink_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("shown");
    QTest::newRow("none") << QString() << false;
    QTest::newRow("https") << QStringLiteral("https://orvanta.example/news") << true;
    QTest::newRow("http") << QStringLiteral("http://orvanta.example") << true;
    QTest::newRow("file") << QStringLiteral("file:///etc/passwd") << false;
    QTest::newRow("script") << QStringLiteral("javascript:alert(1)") << false;
  }
  void siteLink() {
    QFETCH(QString, address);
    QFETCH(bool, shown);
    TenterForm form(db.get(), Tests::Session());
    form.SetSiteAddress(address);
    // The form is never shown, so isVisible would be false in every row; isHidden tells whether
    // the label itself was hidden.
    QCOMPARE(!form.siteLabel->isHidden(), shown);
    if (shown) {
      QVERIFY(form.siteLabel->text().contains(QStringLiteral("Обновления и новости на сайте")));
      QVERIFY(form.siteLabel->text().contains(address));
    }
  }

  void loginWindow() {
    ScriptedPrompter p;
    TSession session;  // the window's own: the login fills this one and no other
    TenterForm form(db.get(), session);
    // Has to be queued before exec, which does not return until the dialog closes. Tying the timer
    // to the form drops the steps if the form is destroyed first.
    QTimer::singleShot(0, &form, [&] {
      QCOMPARE(form.windowTitle(), QStringLiteral("Орванта: вход в систему"));
      // A fresh tree offers a single login.
      QCOMPARE(form.loginComboBox->count(), 1);
      form.cxButton1->click();  // nothing typed
      form.loginComboBox->setEditText(QStringLiteral("admin"));
      form.passwordEdit->setText(QStringLiteral("wrong"));
      form.cxButton1->click();
      QVERIFY(form.isVisible());
      // F1 is sent to the password box and still reaches the window's help, which adds the third
      // message expected below.
      QTest::keyClick(form.passwordEdit, Qt::Key_F1);
      form.passwordEdit->setText(QStringLiteral("admin"));
      QTest::keyClick(form.passwordEdit, Qt::Key_Return);  // Enter logs in like the button
    });
    QCOMPARE(form.exec(), int(QDialog::Accepted));
    // The three messages stand in the order of the steps: the empty click, the wrong password,
    // then F1. The successful login adds none.
    QCOMPARE(p.Texts(), (QStringList{"Не указан логин или пароль", "Неверный логин или пароль", "Файл справки не найден"}));
    QVERIFY(form.LoggedIn());
    QCOMPARE(form.UserLogin(), QStringLiteral("admin"));
    QCOMPARE(form.UserAccess(), kRoleAdmin);
    QVERIFY(session.LoggedIn);
    QCOMPARE(session.UserLogin, QStringLiteral("admin"));
    QCOMPARE(session.UserId, 1);
    // init logged the shared session out, so a login that wrote there instead of into the window's
    // own session would show here.
    QVERIFY(!Tests::Session().LoggedIn);
  }

  void mainWindowLogsInAndCaptions() {
    ScriptedPrompter p;
    TenterForm login(db.get(), Tests::Session());
    TMainForm main(Tests::Session());
    main.LoginWindow = &login;
    // This flag and the next show up in the caption, as "Клиент." and "FireBird версия".
    main.NetworkClient = true;
    main.FirebirdStore = true;
    QTimer::singleShot(0, &login, [&] {
      login.loginComboBox->setEditText(QStringLiteral("admin"));
      login.passwordEdit->setText(QStringLiteral("admin"));
      login.cxButton1->click();
    });
    // Runs the login window and returns true once the login succeeds; the queued steps above press
    // its button meanwhile.
    QVERIFY(main.FormShow());
    QCOMPARE(main.windowTitle(), QStringLiteral("Орванта 2024 8.0 | Клиент. FireBird версия | Пользователь: admin"));
    QCOMPARE(main.UserId(), 1);
    QCOMPARE(main.EnterCode(), 424242);
    // Closing by the user asks first; No keeps the window.
    main.show();
    // With no answer queued the question counts as declined, so close is refused and returns
    // false.
    QVERIFY(!main.close());
    QVERIFY(p.Saw(QStringLiteral("Вы действительно хотите закрыть программу?")));
    p.Answer(true);
    QVERIFY(main.close());
  }

  void cancelledLoginEndsWithoutQuestion() {
    ScriptedPrompter p;
    TenterForm login(db.get(), Tests::Session());
    TMainForm main(Tests::Session());
    main.LoginWindow = &login;
    QTimer::singleShot(0, &login, [&] { login.cxButton2->click(); });
    QVERIFY(!main.FormShow());
    // Shown although the login was cancelled, so that the closing below has a visible effect to
    // check.
    main.show();
    // Closing from code skips the question that close asks in the test above; the empty prompter
    // record proves it.
    main.CloseByCode();
    QVERIFY(!main.isVisible());
    QVERIFY(p.shown.isEmpty());
  }

  void quickHelp() {
    ScriptedPrompter p;
    TSession& s = Tests::Session();
    // Set by hand without a login, because switching the help off is saved to the Users row with
    // this id.
    s.UserId = 1;
    s.ShowHelp = false;
    THelpForm help(db.get(), Tests::Session());
    // With help switched off the call returns early: no window, and no row is made for topic 7.
    help.ShowQuickHelp(7);
    QVERIFY(!help.isVisible());
    QCOMPARE(db->Scalar(QStringLiteral("SELECT count(*) FROM Help")).toInt(), 0);

    s.ShowHelp = true;
    db->Exec(QStringLiteral("INSERT INTO Help (f_id2, f_note) VALUES (1, 'Добро пожаловать')"));
    help.ShowQuickHelp(1);  // the first call with topic 1: its text, both buttons hidden
    QVERIFY(help.isVisible());
    QVERIFY(help.Note->toPlainText().contains(QStringLiteral("Добро пожаловать")));
    QVERIFY(help.forward->isHidden() && help.Back->isHidden());
    help.ShowQuickHelp(7);  // a topic without a row gets one
    // The text of a new row is two spaces and the topic number, so topic 7 gives "  7", both on
    // screen and in the table.
    QCOMPARE(help.Note->toPlainText(), QStringLiteral("  7"));
    QCOMPARE(db->Scalar(QStringLiteral("SELECT f_note FROM Help WHERE f_id2 = 7")).toString(), QStringLiteral("  7"));
    QCOMPARE(help.CurrentHelpTopic(), 7);

    help.CloseHelp->click();  // declined: the box is unticked, the window stays
    QVERIFY(!help.CloseHelp->isChecked());
    QVERIFY(help.isVisible());
    // "Yes" has three effects to check: the window closes, the session flag drops and 0 is stored
    // for the user.
    p.Answer(true);
    help.CloseHelp->click();
    QVERIFY(!help.isVisible());
    QVERIFY(!s.ShowHelp);
    QCOMPARE(db->Scalar(QStringLiteral("SELECT f_ShowHelp FROM Users WHERE f_Id = 1")).toInt(), 0);
    // ShowHelp is false by now, so the window stays closed for a new topic too.
    help.ShowQuickHelp(8);
    QVERIFY(!help.isVisible());
  }

  void linkWindow() {
    TfmAddLink link;
    QTimer::singleShot(0, &link, [&] {
      link.btnOk->click();  // empty: nothing happens
      QVERIFY(link.isVisible());
      // A Cyrillic address has to come back as typed, with no encoding applied to it.
      link.value->setText(QStringLiteral("https://пример.рф/страница"));
      link.btnOk->click();
    });
    link.exec();
    QCOMPARE(link.LinkText, QStringLiteral("https://пример.рф/страница"));
    // The same dialog runs a second time to show that LinkText is emptied on cancel; otherwise a
    // caller would take the earlier link for a new one.
    QTimer::singleShot(0, &link, [&] { link.btnCancel->click(); });
    link.exec();
    QCOMPARE(link.LinkText, QString());  // cancelled after a previous entry
    QCOMPARE(link.value->text(), QStringLiteral("https://пример.рф/страница"));  // the edit keeps its text
  }

  void folderChooser() {
    // Folders 1 and 2 have parent 0 and so are the two top items; folder 3 lies inside folder 1.
    db->Exec(QStringLiteral("INSERT INTO Folders (f_id, f_name, f_parent) VALUES (1, 'Москва', 0), (2, 'Пустая', 0), (3, 'Центр', 1)"));
    TclientFolderForm form(db.get());
    form.show();
    QCOMPARE(form.tree->topLevelItemCount(), 2);
    QVERIFY(!form.btnSelect->isEnabled());
    QTreeWidgetItem* empty = form.tree->topLevelItem(1);
    QCOMPARE(empty->childCount(), 1);  // the placeholder until expanded
    QCOMPARE(empty->child(0)->text(0), QStringLiteral("[пусто]"));
    // Children are read on expanding: the placeholder gives way to the real subfolders, and this
    // folder has none.
    empty->setExpanded(true);
    QCOMPARE(empty->childCount(), 0);
    QTreeWidgetItem* moscow = form.tree->topLevelItem(0);
    moscow->setExpanded(true);
    // A count of 1 would fit the placeholder as well; the Tag of 3 below shows that this is the
    // real folder.
    QCOMPARE(moscow->childCount(), 1);
    form.tree->setCurrentItem(moscow->child(0));
    // Tag takes the f_id of the chosen folder, and choosing one is what enables the button.
    QCOMPARE(form.Tag, 3);
    QVERIFY(form.btnSelect->isEnabled());
  }

  void waitAndRestartWindows() {
    TWaitForm wait;
    wait.setWindowTitle(QStringLiteral("Формирование группы рассылки"));
    wait.show();
    // The caption was set before show, and the label repeats it.
    QCOMPARE(wait.label->text(), QStringLiteral("Формирование группы рассылки"));
    wait.close();
    TChangeDBFrom change;
    QCOMPARE(change.windowTitle(), QStringLiteral("Смена базы данных"));
    QTimer::singleShot(0, &change, [&] { QTest::keyClick(&change, Qt::Key_Escape); });
    QCOMPARE(change.exec(), int(QDialog::Rejected));
    // The button is found by its object name, which must stay "btnRestart": findChild returns null
    // for an unknown name.
    QTimer::singleShot(0, &change, [&] { change.findChild<QPushButton*>(QStringLiteral("btnRestart"))->click(); });
    QCOMPARE(change.exec(), int(QDialog::Accepted));
  }
};

ORVANTA_TEST_MAIN(TestLoginWindows);

}  // namespace tst_loginwindows
#include "tst_loginwindows.moc"
