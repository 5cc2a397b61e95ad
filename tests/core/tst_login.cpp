// Login against the users table, the login window, quick help and the small
// service windows, on the offscreen platform with the scripted prompter.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QTreeWidget>
#include <QtTest>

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

class TestLogin : public QObject {
  Q_OBJECT
  std::unique_ptr<TestTree> tree;
  std::unique_ptr<TConnection> db;

  void addUser(const QString& login, const QString& password, const QString& role, bool mayChange = false,
               bool plain = false) {
    db->Exec(QStringLiteral("INSERT INTO Users (f_Login, f_Password, f_Access, f_mayChangeCollections, f_can_report, "
                            "f_can_files) VALUES (@0, @1, @2, @3, 1, 1)"),
             {login, plain ? password : PasswordHash::Hash(password), role, mayChange});
  }

private slots:
  void init() {
    tree = std::make_unique<TestTree>();
    db = tree->Connect();
    TSession::Current().Clear();
    Seams::SetRandom([](qint64, qint64) { return qint64(424242); });
  }
  void cleanup() { Seams::SetRandom({}); }

  void loginOutcomes_data() {
    QTest::addColumn<QString>("login");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("message");
    QTest::newRow("empty login") << "" << "admin" << "Не указан логин или пароль";
    QTest::newRow("empty password") << "admin" << "" << "Не указан логин или пароль";
    QTest::newRow("wrong password") << "admin" << "Admin" << "Неверный логин или пароль";
    QTest::newRow("unknown login") << "nobody" << "admin" << "Неверный логин или пароль";
    QTest::newRow("right") << "admin" << "admin" << "";
    QTest::newRow("login in other case") << "ADMIN" << "admin" << "";
    QTest::newRow("cyrillic login, other case") << "иВАН" << "пароль1" << "";
    QTest::newRow("cyrillic password case matters") << "Иван" << "ПАРОЛЬ1" << "Неверный логин или пароль";
  }
  void loginOutcomes() {
    QFETCH(QString, login);
    QFETCH(QString, password);
    QFETCH(QString, message);
    addUser(QStringLiteral("Иван"), QStringLiteral("пароль1"), kRoleUser);
    TSession s;
    QCOMPARE(LoginService::Login(*db, login, password, s), message);
    QCOMPARE(s.LoggedIn, message.isEmpty());
    if (message.isEmpty()) {
      // The stored spelling of the login, whatever was typed.
      QVERIFY(s.UserLogin == QLatin1String("admin") || s.UserLogin == QStringLiteral("Иван"));
      QCOMPARE(db->Scalar(QStringLiteral("SELECT f_EnterCode FROM Users WHERE f_Id = @0"), {s.UserId}).toInt(), 424242);
      QCOMPARE(s.EnterCode, 424242);
    }
  }

  void sessionFieldsAndDerivedRights() {
    addUser(QStringLiteral("clerk"), QStringLiteral("x"), kRoleUser, true);
    addUser(QStringLiteral("plain"), QStringLiteral("y"), kRoleUser, false);
    db->Exec(QStringLiteral("UPDATE Users SET f_mayChangeCollections = 0, f_delitShablon = 0 WHERE f_Login = 'admin'"));
    db->Exec(QStringLiteral("UPDATE SysParam SET f_AvtonumDoc = 0, f_avtodoccreate = 1"));
    TSession s;
    QCOMPARE(LoginService::Login(*db, QStringLiteral("clerk"), QStringLiteral("x"), s), QString());
    QVERIFY(s.MainMayChangeCollections);
    QVERIFY(!s.MayDeleteTemplates);
    QVERIFY(s.CanReport && s.CanFiles && !s.CanSklad);
    QVERIFY(!s.AutoNumberDocs);
    QVERIFY(s.AutoCreateDocs);
    QCOMPARE(LoginService::Login(*db, QStringLiteral("plain"), QStringLiteral("y"), s), QString());
    QVERIFY(!s.MainMayChangeCollections);
    QCOMPARE(LoginService::Login(*db, QStringLiteral("admin"), QStringLiteral("admin"), s), QString());
    QVERIFY(s.MainMayChangeCollections);  // an administrator always may
    QVERIFY(s.MayDeleteTemplates);
    QVERIFY(!s.MayChangeCollections);      // while the own flag stays as stored
    QVERIFY(s.IsAdmin());
  }

  void passwordStoredAsTypedIsHashedOnFirstLogin() {
    addUser(QStringLiteral("old"), QStringLiteral("secret"), kRoleUser, false, true);
    TSession s;
    QCOMPARE(LoginService::Login(*db, QStringLiteral("old"), QStringLiteral("SECRET"), s), QStringLiteral("Неверный логин или пароль"));
    QCOMPARE(LoginService::Login(*db, QStringLiteral("old"), QStringLiteral("secret"), s), QString());
    const QString stored = db->Scalar(QStringLiteral("SELECT f_Password FROM Users WHERE f_Login = 'old'")).toString();
    QVERIFY(stored.startsWith(QLatin1String("$argon2")));
    QCOMPARE(LoginService::Login(*db, QStringLiteral("old"), QStringLiteral("secret"), s), QString());
    // An account without a password cannot be entered with the hash text either.
    db->Exec(QStringLiteral("INSERT INTO Users (f_Login, f_Access) VALUES ('nopass', 'пользователь')"));
    QCOMPARE(LoginService::Login(*db, QStringLiteral("nopass"), QStringLiteral("0"), s), QStringLiteral("Неверный логин или пароль"));
  }

  void loginListFollowsShowLogins() {
    addUser(QStringLiteral("Иван"), QStringLiteral("p"), kRoleUser);
    QCOMPARE(LoginService::LoginNames(*db), (QStringList{"admin", "Иван"}));
    db->Exec(QStringLiteral("UPDATE Reg SET f_ShowLogins = 1"));
    QVERIFY(LoginService::LoginNames(*db).isEmpty());
    bool exist = false;
    db->Exec(QStringLiteral("UPDATE Reg SET f_ShowLogins = 0"));
    db->Exec(QStringLiteral("DELETE FROM Users"));
    QVERIFY(LoginService::LoginNames(*db, &exist).isEmpty());
    QVERIFY(!exist);
  }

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
    TenterForm form(db.get());
    form.SetSiteAddress(address);
    QCOMPARE(!form.siteLabel->isHidden(), shown);
    if (shown) {
      QVERIFY(form.siteLabel->text().contains(QStringLiteral("Обновления и новости на сайте")));
      QVERIFY(form.siteLabel->text().contains(address));
    }
  }

  void loginWindow() {
    ScriptedPrompter p;
    TenterForm form(db.get());
    QTimer::singleShot(0, &form, [&] {
      QCOMPARE(form.windowTitle(), QStringLiteral("Орванта: вход в систему"));
      QCOMPARE(form.loginComboBox->count(), 1);
      form.cxButton1->click();  // nothing typed
      form.loginComboBox->setEditText(QStringLiteral("admin"));
      form.passwordEdit->setText(QStringLiteral("wrong"));
      form.cxButton1->click();
      QVERIFY(form.isVisible());
      QTest::keyClick(form.passwordEdit, Qt::Key_F1);
      form.passwordEdit->setText(QStringLiteral("admin"));
      QTest::keyClick(form.passwordEdit, Qt::Key_Return);  // Enter logs in like the button
    });
    QCOMPARE(form.exec(), int(QDialog::Accepted));
    QCOMPARE(p.Texts(), (QStringList{"Не указан логин или пароль", "Неверный логин или пароль", "Файл справки не найден"}));
    QVERIFY(form.LoggedIn());
    QCOMPARE(form.UserLogin(), QStringLiteral("admin"));
    QCOMPARE(form.UserAccess(), kRoleAdmin);
  }

  void mainWindowLogsInAndCaptions() {
    ScriptedPrompter p;
    TenterForm login(db.get());
    TMainForm main;
    main.LoginWindow = &login;
    main.NetworkClient = true;
    main.FirebirdStore = true;
    QTimer::singleShot(0, &login, [&] {
      login.loginComboBox->setEditText(QStringLiteral("admin"));
      login.passwordEdit->setText(QStringLiteral("admin"));
      login.cxButton1->click();
    });
    QVERIFY(main.FormShow());
    QCOMPARE(main.windowTitle(), QStringLiteral("Орванта 2024 8.0 | Клиент. FireBird версия | Пользователь: admin"));
    QCOMPARE(main.UserId(), 1);
    QCOMPARE(main.EnterCode(), 424242);
    // Closing by the user asks first; No keeps the window.
    main.show();
    QVERIFY(!main.close());
    QVERIFY(p.Saw(QStringLiteral("Вы действительно хотите закрыть программу?")));
    p.Answer(true);
    QVERIFY(main.close());
  }

  void cancelledLoginEndsWithoutQuestion() {
    ScriptedPrompter p;
    TenterForm login(db.get());
    TMainForm main;
    main.LoginWindow = &login;
    QTimer::singleShot(0, &login, [&] { login.cxButton2->click(); });
    QVERIFY(!main.FormShow());
    main.show();
    main.CloseByCode();
    QVERIFY(!main.isVisible());
    QVERIFY(p.shown.isEmpty());
  }

  void quickHelp() {
    ScriptedPrompter p;
    TSession& s = TSession::Current();
    s.UserId = 1;
    s.ShowHelp = false;
    THelpForm help(db.get());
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
    QCOMPARE(help.Note->toPlainText(), QStringLiteral("  7"));
    QCOMPARE(db->Scalar(QStringLiteral("SELECT f_note FROM Help WHERE f_id2 = 7")).toString(), QStringLiteral("  7"));
    QCOMPARE(THelpForm::CurrentHelpTopic, 7);

    help.CloseHelp->click();  // declined: the box is unticked, the window stays
    QVERIFY(!help.CloseHelp->isChecked());
    QVERIFY(help.isVisible());
    p.Answer(true);
    help.CloseHelp->click();
    QVERIFY(!help.isVisible());
    QVERIFY(!s.ShowHelp);
    QCOMPARE(db->Scalar(QStringLiteral("SELECT f_ShowHelp FROM Users WHERE f_Id = 1")).toInt(), 0);
    help.ShowQuickHelp(8);
    QVERIFY(!help.isVisible());
  }

  void linkWindow() {
    TfmAddLink link;
    QTimer::singleShot(0, &link, [&] {
      link.btnOk->click();  // empty: nothing happens
      QVERIFY(link.isVisible());
      link.value->setText(QStringLiteral("https://пример.рф/страница"));
      link.btnOk->click();
    });
    link.exec();
    QCOMPARE(link.LinkText, QStringLiteral("https://пример.рф/страница"));
    QTimer::singleShot(0, &link, [&] { link.btnCancel->click(); });
    link.exec();
    QCOMPARE(link.LinkText, QString());  // cancelled after a previous entry
    QCOMPARE(link.value->text(), QStringLiteral("https://пример.рф/страница"));  // the edit keeps its text
  }

  void folderChooser() {
    db->Exec(QStringLiteral("INSERT INTO Folders (f_id, f_name, f_parent) VALUES (1, 'Москва', 0), (2, 'Пустая', 0), (3, 'Центр', 1)"));
    TclientFolderForm form(db.get());
    form.show();
    QCOMPARE(form.tree->topLevelItemCount(), 2);
    QVERIFY(!form.btnSelect->isEnabled());
    QTreeWidgetItem* empty = form.tree->topLevelItem(1);
    QCOMPARE(empty->childCount(), 1);  // the placeholder until expanded
    QCOMPARE(empty->child(0)->text(0), QStringLiteral("[пусто]"));
    empty->setExpanded(true);
    QCOMPARE(empty->childCount(), 0);
    QTreeWidgetItem* moscow = form.tree->topLevelItem(0);
    moscow->setExpanded(true);
    QCOMPARE(moscow->childCount(), 1);
    form.tree->setCurrentItem(moscow->child(0));
    QCOMPARE(form.Tag, 3);
    QVERIFY(form.btnSelect->isEnabled());
  }

  void waitAndRestartWindows() {
    TWaitForm wait;
    wait.setWindowTitle(QStringLiteral("Формирование группы рассылки"));
    wait.show();
    QCOMPARE(wait.label->text(), QStringLiteral("Формирование группы рассылки"));
    wait.close();
    TChangeDBFrom change;
    QCOMPARE(change.windowTitle(), QStringLiteral("Смена базы данных"));
    QTimer::singleShot(0, &change, [&] { QTest::keyClick(&change, Qt::Key_Escape); });
    QCOMPARE(change.exec(), int(QDialog::Rejected));
    QTimer::singleShot(0, &change, [&] { change.findChild<QPushButton*>(QStringLiteral("btnRestart"))->click(); });
    QCOMPARE(change.exec(), int(QDialog::Accepted));
  }
};

QTEST_MAIN(TestLogin)
#include "tst_login.moc"
