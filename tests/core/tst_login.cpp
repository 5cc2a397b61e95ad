// Login against the users table: outcomes, the session's fields and rights,
// passwords hashed on first login, the login list.
#include <QtTest>

#include "TestSession.h"
#include "LoginService.h"
#include "PasswordHash.h"
#include "ScriptedPrompter.h"
#include "Seams.h"
#include "TConnection.h"
#include "TSession.h"
#include "TestTree.h"
#include "LoginFixture.h"
#include "TestRegistry.h"

namespace tst_login {

// The database, its tree and addUser() come from the fixture. Each test logs in with a TSession of
// its own and looks at the returned message, the session and the stored row.
class TestLogin : public LoginFixture {
  Q_OBJECT

private slots:
  // Gives each test and each data row a new database, so a password hashed or a flag changed by
  // one is not seen by the next.
  void init() {
    tree = std::make_unique<TestTree>();
    db = tree->Connect();
    Tests::Session().Clear();
    // Ignores the asked range and always returns 424242, which lets loginOutcomes() compare the
    // enter code with a known number.
    Seams::SetRandom([](qint64, qint64) { return qint64(424242); });
  }
  // The random source is global, so the fixed one must not stay behind for other tests.
  void cleanup() { Seams::SetRandom({}); }

  // An empty message means success. A wrong password and an unknown login get the same text, so
  // the answer does not tell which logins exist.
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
    QTest::newRow("blanks around the login") << " admin\t " << "admin" << "";
    // The blanks are cut off before the check for emptiness, so this counts as no login given and
    // not as an unknown one.
    QTest::newRow("blanks only") << "   " << "admin" << "Не указан логин или пароль";
    // SQLite's own lower() and NOCASE fold only ASCII letters, so matching "иВАН" with "Иван"
    // takes a comparison that knows Cyrillic.
    QTest::newRow("cyrillic login, other case") << "иВАН" << "пароль1" << "";
    QTest::newRow("cyrillic password case matters") << "Иван" << "ПАРОЛЬ1" << "Неверный логин или пароль";
  }
  // The admin account is already in the new database and only Иван is added. Login reports failure
  // by its text, and LoggedIn has to agree with it in each row.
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
      // The same enter code must stand in the user's row and in the session.
      QCOMPARE(db->Scalar(QStringLiteral("SELECT f_EnterCode FROM Users WHERE f_Id = @0"), {s.UserId}).toInt(), 424242);
      QCOMPARE(s.EnterCode, 424242);
    }
  }

  // Logs three users in one after another with the same session, so each login has to overwrite
  // the rights left by the one before: the right clerk had must be gone for plain.
  void sessionFieldsAndDerivedRights() {
    addUser(QStringLiteral("clerk"), QStringLiteral("x"), kRoleUser, true);
    addUser(QStringLiteral("plain"), QStringLiteral("y"), kRoleUser, false);
    // With both flags at 0, the rights checked for admin below can come only from his role.
    db->Exec(QStringLiteral("UPDATE Users SET f_mayChangeCollections = 0, f_delitShablon = 0 WHERE f_Login = 'admin'"));
    // The two switches get opposite values, so fields read the wrong way round would show.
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

  // A guest may change nothing, whatever the flags of his row say.
  void guestGetsNoRightsFromHisFlags() {
    addUser(QStringLiteral("гость1"), QStringLiteral("g"), QStringLiteral("гость"), true);
    // Together with the true passed to addUser() both flags are now set, so only the role can turn
    // the rights off.
    db->Exec(QStringLiteral("UPDATE Users SET f_delitShablon = 1 WHERE f_Login = 'гость1'"));
    TSession s;
    QCOMPARE(LoginService::Login(*db, QStringLiteral("гость1"), QStringLiteral("g"), s), QString());
    QVERIFY(s.IsGuest());
    QVERIFY(!s.MainMayChangeCollections);
    QVERIFY(!s.MayDeleteTemplates);
  }

  // The last argument of addUser() stores the password as plain text. "SECRET" is refused first,
  // as case matters before hashing too. The right password then logs in and leaves a hash in the
  // row, and the last login proves that this hash opens with the same password.
  void passwordStoredAsTypedIsHashedOnFirstLogin() {
    addUser(QStringLiteral("old"), QStringLiteral("secret"), kRoleUser, false, true);
    TSession s;
    QCOMPARE(LoginService::Login(*db, QStringLiteral("old"), QStringLiteral("SECRET"), s), QStringLiteral("Неверный логин или пароль"));
    QCOMPARE(LoginService::Login(*db, QStringLiteral("old"), QStringLiteral("secret"), s), QString());
    const QString stored = db->Scalar(QStringLiteral("SELECT f_Password FROM Users WHERE f_Login = 'old'")).toString();
    // An encoded Argon2 hash starts with its algorithm's name, which tells it from a password
    // stored as typed.
    QVERIFY(stored.startsWith(QLatin1String("$argon2")));
    QCOMPARE(LoginService::Login(*db, QStringLiteral("old"), QStringLiteral("secret"), s), QString());
    // An account without a password cannot be entered with the hash text either.
    db->Exec(QStringLiteral("INSERT INTO Users (f_Login, f_Access) VALUES ('nopass', 'пользователь')"));
    QCOMPARE(LoginService::Login(*db, QStringLiteral("nopass"), QStringLiteral("0"), s), QStringLiteral("Неверный логин или пароль"));
  }

  // Despite the name of the column, a value of 1 empties the list and 0 fills it.
  void loginListFollowsShowLogins() {
    addUser(QStringLiteral("Иван"), QStringLiteral("p"), kRoleUser);
    QCOMPARE(LoginService::LoginNames(*db), (QStringList{"admin", "Иван"}));
    db->Exec(QStringLiteral("UPDATE Reg SET f_ShowLogins = 1"));
    QVERIFY(LoginService::LoginNames(*db).isEmpty());
    bool exist = false;
    // Goes back to 0 before the users are deleted, so that the empty list which follows comes from
    // the empty table and not from the setting.
    db->Exec(QStringLiteral("UPDATE Reg SET f_ShowLogins = 0"));
    db->Exec(QStringLiteral("DELETE FROM Users"));
    QVERIFY(LoginService::LoginNames(*db, &exist).isEmpty());
    QVERIFY(!exist);
  }
};

ORVANTA_TEST_MAIN(TestLogin);

}  // namespace tst_login
#include "tst_login.moc"
