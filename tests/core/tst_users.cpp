// User accounts: the rules of UsersAdmin.
#include <QtTest>

#include "TestSession.h"
#include "LoginService.h"
#include "PasswordHash.h"
#include "ScriptedPrompter.h"
#include "TConnection.h"
#include "TSession.h"
#include "TestTree.h"
#include "UsersAdmin.h"
#include "UsersFixture.h"
#include "TestRegistry.h"

namespace tst_users {

// Saves accounts through UsersAdmin and then checks what reached the Users table, mostly by plain
// SQL or by logging in. Save answers with a text: empty means stored, anything else is the reason
// for refusal, so the tests compare that text first and the database after it. A new tree and
// connection are made before each test function and each data row, so the tests may change logins
// and passwords freely.
class TestUsers : public UsersFixture {
  Q_OBJECT

private slots:
  void init() {
    tree = std::make_unique<TestTree>();
    db = tree->Connect();
    Tests::Session() = as(kRoleAdmin);
  }
  void cleanup() {
    Tests::Session().Clear();
    // The connection came from the tree, so it is released while the tree still exists.
    db.reset();
    tree.reset();
  }

  void flagTable() {
    const auto& f = RightsFlags();
    QCOMPARE(int(f.size()), 17);
    QCOMPARE(int(std::count_if(f.begin(), f.end(), [](const TRightsFlag& x) { return x.Allow; })), 5);
    // Rows 0 and 15 name the same section with opposite verbs, «Разрешить» and «Запретить», so a
    // shifted or reordered table is noticed here.
    QCOMPARE(QString::fromUtf8(f[0].Caption), QStringLiteral("Разрешить \"Продажи/Документы\""));
    QCOMPARE(QString::fromLatin1(f[15].Box), QStringLiteral("can_DocsClient"));
    QCOMPARE(QString::fromUtf8(f[15].Caption), QStringLiteral("Запретить \"Продажи/Документы\""));
    QCOMPARE(QString::fromLatin1(f[16].Column), QStringLiteral("f_can_main_client"));
  }

  void passwordHashedAndKeptWhenEmpty() {
    const int id = addUser(QStringLiteral("Иван"));
    const QString first = storedHash(id);
    // Only the prefix is compared: the hash is salted, so its full text differs from run to run.
    QVERIFY(first.startsWith(QLatin1String("$argon2")));
    QVERIFY(!first.contains(QStringLiteral("пароль")));
    QVERIFY(PasswordHash::Verify(first, QStringLiteral("пароль")));

    TUserAccount a = UsersAdmin::Load(*db, id);
    // Flags go by position: index 1 has to land in f_can_sklad, which is read back below as 0.
    a.Flags[1] = false;
    QCOMPARE(UsersAdmin::Save(*db, as(kRoleAdmin), a), QString());  // empty password: unchanged
    QCOMPARE(storedHash(id), first);
    QCOMPARE(db->Scalar(QStringLiteral("SELECT f_can_sklad FROM Users WHERE f_Id = @0"), {id}).toInt(), 0);

    a.Password = QStringLiteral("новый");
    QCOMPARE(UsersAdmin::Save(*db, as(kRoleAdmin), a), QString());
    QVERIFY(PasswordHash::Verify(storedHash(id), QStringLiteral("новый")));
    TSession s;
    // The old password must stop working too, not just the new one start.
    QCOMPARE(LoginService::Login(*db, QStringLiteral("Иван"), QStringLiteral("пароль"), s),
             QStringLiteral("Неверный логин или пароль"));
    QCOMPARE(LoginService::Login(*db, QStringLiteral("Иван"), QStringLiteral("новый"), s), QString());

    // A new account needs both; an existing one only its login.
    TUserAccount n = TUserAccount::NewDefaults();
    n.Login = QStringLiteral("Без пароля");
    QCOMPARE(UsersAdmin::Save(*db, as(kRoleAdmin), n), UsersAdmin::NeedLoginAndPassword());
    a.Login.clear();
    QCOMPARE(UsersAdmin::Save(*db, as(kRoleAdmin), a), UsersAdmin::NeedLoginAndPassword());
  }

  void duplicateLogins_data() {
    QTest::addColumn<QString>("login");
    QTest::addColumn<bool>("ownAccount");
    QTest::addColumn<bool>("refused");
    QTest::newRow("same") << "Иван" << false << true;
    QTest::newRow("lower case") << "иван" << false << true;
    QTest::newRow("upper case") << "ИВАН" << false << true;
    // The test adds no such account itself; the clash is with the administrator already in the
    // tree's database.
    QTest::newRow("latin admin, other case") << "ADMIN" << false << true;
    QTest::newRow("other name") << "Иванов" << false << false;
    QTest::newRow("ё is not е") << "Пётр" << false << false;
    // An account is not compared with itself, so changing only the case of its own login is
    // allowed.
    QTest::newRow("own login in other case") << "иван" << true << false;
    QTest::newRow("blanks around") << " иван  " << false << true;
  }
  void duplicateLogins() {
    QFETCH(QString, login);
    QFETCH(bool, ownAccount);
    QFETCH(bool, refused);
    const int ivan = addUser(QStringLiteral("Иван"));
    addUser(QStringLiteral("Петр"));
    TUserAccount a = ownAccount ? UsersAdmin::Load(*db, ivan) : TUserAccount::NewDefaults();
    a.Login = login;
    // A password is always given, so a refusal can only come from the login.
    a.Password = QStringLiteral("x");
    const int before = count(QStringLiteral("SELECT count(*) FROM Users"));
    // The message quotes the login without its outer blanks but in the case typed: " иван  " is
    // reported as "иван".
    QCOMPARE(UsersAdmin::Save(*db, as(kRoleAdmin), a),
             refused ? UsersAdmin::DuplicateLoginText(login.trimmed()) : QString());
    // Only an accepted new account adds a row; a refused one or a changed old one leaves the count
    // as it was.
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM Users")), before + (refused || ownAccount ? 0 : 1));
  }

  void newAdministratorGetsBothPermissions() {
    TUserAccount a = TUserAccount::NewDefaults();
    a.Login = QStringLiteral("Глава");
    a.Password = QStringLiteral("x");
    a.Access = kRoleAdmin;
    // Both are switched off here, so the stored ones can only come from Save itself.
    a.MayChangeCollections = a.DelitShablon = false;
    QCOMPARE(UsersAdmin::Save(*db, as(kRoleAdmin), a), QString());
    // The sum is 2 only when both columns are 1. The row is found by a.Id, which Save fills in for
    // a new account.
    QCOMPARE(db->Scalar(QStringLiteral("SELECT f_mayChangeCollections + f_delitShablon FROM Users WHERE f_Id = @0"), {a.Id})
                 .toInt(),
             2);
  }
};

ORVANTA_TEST_MAIN(TestUsers);

}  // namespace tst_users
#include "tst_users.moc"
