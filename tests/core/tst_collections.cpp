// Reference lists: value ids by text (case-insensitive, apostrophes), the
// rights to add, rename and delete.
#include <QtTest>

#include "Collections.h"
#include "DocNumbering.h"
#include "ScriptedPrompter.h"
#include "TConnection.h"
#include "TSession.h"
#include "Tdata.h"
#include "TestSession.h"
#include "TestTree.h"
#include "CollectionsFixture.h"
#include "TestRegistry.h"

namespace tst_collections {

using namespace CollectionsFixture;

// Some tests call Collections directly and others go through Tdata, which opens its own connection
// to the same database. Rights come from two places, the session and the user's row in the
// database, and the tests set them separately to show which one decides.
class TestCollections : public QObject {
  Q_OBJECT
  std::unique_ptr<TestTree> tree;
  // Destroyed before the tree because it is declared after it.
  std::unique_ptr<TConnection> db;

private slots:
  // Starts each run as administrator with the right flag off. Tests about other roles log in again
  // over this session.
  void init() {
    tree = std::make_unique<TestTree>();
    db = tree->Connect();
    logIn(1, QStringLiteral("admin"), kRoleAdmin, false);
  }
  // The session is shared by the whole program and not owned by this object, so it has to be
  // cleared here or the next test would begin logged in.
  void cleanup() {
    db.reset();
    tree.reset();
    Tests::Session().Clear();
  }

  void valueIdMatchesCaseInsensitively_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("typed");
    QTest::newRow("lower finds capital") << "Москва" << "москва";
    QTest::newRow("upper finds capital") << "Москва" << "МОСКВА";
    QTest::newRow("mixed Latin and Cyrillic") << "ООО Ромашка-Plus" << "ооо ромашка-plus";
    QTest::newRow("Ё in both cases") << "Ёлкино" << "ёлкино";
    QTest::newRow("apostrophe typed again") << "O'Brien" << "O'Brien";
    // An apostrophe is stored as a double quote, so O'Brien is kept as O"Brien and the typed
    // o"brien finds it, letter case aside.
    QTest::newRow("apostrophe finds stored quote") << "O'Brien" << "o\"brien";
  }
  void valueIdMatchesCaseInsensitively() {
    QFETCH(QString, stored);
    QFETCH(QString, typed);
    // The last argument permits adding a missing value. The result is an id as text, with "0" for
    // no value.
    const QString id = Collections::GetValueId(*db, QStringLiteral("6"), stored, true);
    QVERIFY(id != QLatin1String("0"));
    QCOMPARE(countValues(*db, 6), 1);
    // Adding is permitted again on purpose: had the typed form not matched, a second row would
    // appear and the count below would be 2.
    QCOMPARE(Collections::GetValueId(*db, QStringLiteral("6"), typed, true), id);
    QCOMPARE(countValues(*db, 6), 1);
    // The same text in another list is another value.
    QVERIFY(Collections::GetValueId(*db, QStringLiteral("4"), typed, true) != id);
  }

  void apostropheIsStoredAsDoubleQuote() {
    const QString id = Collections::GetValueId(*db, QStringLiteral("4"), QStringLiteral("Кот-д'Ивуар"), true);
    QCOMPARE(Collections::GetValue(*db, id), QStringLiteral("Кот-д\"Ивуар"));
  }

  void emptyTextAndEmptyIds() {
    // Empty text gives "0" and adds nothing, even with adding permitted. In the other direction an
    // empty, zero, unknown or non-numeric id gives empty text, not an error.
    QCOMPARE(Collections::GetValueId(*db, QStringLiteral("6"), QString(), true), QStringLiteral("0"));
    QCOMPARE(countValues(*db, 6), 0);
    QCOMPARE(Collections::GetValue(*db, QString()), QString());
    QCOMPARE(Collections::GetValue(*db, QStringLiteral("0")), QString());
    QCOMPARE(Collections::GetValue(*db, QStringLiteral("987654")), QString());
    QCOMPARE(Collections::GetValue(*db, QStringLiteral("не число")), QString());
  }

  // Adding a missing value through the data module: by role and right.
  void addingFollowsTheRight_data() {
    QTest::addColumn<QString>("role");
    QTest::addColumn<bool>("right");
    QTest::addColumn<bool>("adds");
    QTest::newRow("administrator without the flag") << kRoleAdmin << false << true;
    QTest::newRow("user with the right") << kRoleUser << true << true;
    QTest::newRow("user without the right") << kRoleUser << false << false;
    // The flag counts only for the user role: a guest is refused with it, and an administrator
    // needs none.
    QTest::newRow("guest with the flag") << kRoleGuest << true << false;
    QTest::newRow("guest without") << kRoleGuest << false << false;
  }
  void addingFollowsTheRight() {
    QFETCH(QString, role);
    QFETCH(bool, right);
    QFETCH(bool, adds);
    const int id = addUser(*db, QStringLiteral("Иванов"), role, right);
    const TSession session = SessionAs(id, role, QStringLiteral("Иванов"), right);

    // The module is pointed at the same database file, so what it adds can be counted through this
    // test's own connection.
    Tdata module(tree->Bin());
    module.adoConnection.SetPath(tree->DatabasePath());
    module.adoConnection.Open();
    const QString got = module.GetCollectionValueId(session, 15, QStringLiteral("Выставка"));
    QCOMPARE(got != QLatin1String("0"), adds);
    QCOMPARE(countValues(*db, 15), adds ? 1 : 0);
    if (adds) QCOMPARE(module.GetCollectionValue(got), QStringLiteral("Выставка"));

    // The forced form adds whatever the right, and finds the value afterwards.
    const QString forced = module.GetCollectionValueIdForced(15, QStringLiteral("выставка"));
    QVERIFY(forced != QLatin1String("0"));
    // If the first call added the value, the forced call must return the same id despite the
    // lower-case spelling. If it was refused, the forced call creates the row. Either way exactly
    // one row exists afterwards.
    if (adds) QCOMPARE(forced, got);
    QCOMPARE(countValues(*db, 15), 1);
    // Finding a value that is already there needs no right; this also holds for the guest and the
    // user who could not add it.
    QCOMPARE(module.GetCollectionValueId(session, 15, QStringLiteral("ВЫСТАВКА")), forced);
  }

  // Renaming and deleting: checked in the operation against the user's row.
  void editRights_data() {
    QTest::addColumn<QString>("role");
    QTest::addColumn<bool>("sessionRight");
    QTest::addColumn<bool>("storedRight");
    QTest::addColumn<bool>("mayEdit");
    QTest::newRow("administrator") << kRoleAdmin << false << false << true;
    QTest::newRow("user with the right") << kRoleUser << true << true << true;
    QTest::newRow("user without the right") << kRoleUser << false << false << false;
    // The session still holds the right but the database no longer does, and the database decides.
    // A right withdrawn during a session therefore stops edits without a new login.
    QTest::newRow("user whose right was taken away") << kRoleUser << true << false << false;
    QTest::newRow("guest with the flag") << kRoleGuest << true << true << false;
  }
  void editRights() {
    QFETCH(QString, role);
    QFETCH(bool, sessionRight);
    QFETCH(bool, storedRight);
    QFETCH(bool, mayEdit);
    const int user = addUser(*db, QStringLiteral("Петрова"), role, storedRight);
    logIn(user, QStringLiteral("Петрова"), role, sessionRight);
    // GetValueId takes no session, so the value can be set up here whatever the role being tested.
    const QString id = Collections::GetValueId(*db, QStringLiteral("1"), QStringLiteral("Торговля"), true);

    QCOMPARE(Collections::MayEditValues(*db, Tests::Session()), mayEdit);
    QCOMPARE(Collections::RenameValue(*db, Tests::Session(), id.toLongLong(), QStringLiteral("Опт")), mayEdit);
    QCOMPARE(Collections::GetValue(*db, id), mayEdit ? QStringLiteral("Опт") : QStringLiteral("Торговля"));
    QCOMPARE(Collections::DeleteValue(*db, Tests::Session(), id.toLongLong()), mayEdit);
    QCOMPARE(countValues(*db, 1), mayEdit ? 0 : 1);
  }

  void deletedUserHasNoRight() {
    // No Users row has this id. The flag in the session alone is not enough.
    logIn(4242, QStringLiteral("Удалённый"), kRoleUser, true);
    QVERIFY(!Collections::MayEditValues(*db, Tests::Session()));
  }

  void listsEndWithTheParameterEntries() {
    const auto lists = Collections::Lists(*db);
    QVERIFY(lists.size() > 2);
    QCOMPARE(lists[lists.size() - 2].Name, QStringLiteral("Доп.параметры клиента"));
    QCOMPARE(lists[lists.size() - 2].Value, qint64(Collections::kClientParams));
    QCOMPARE(lists.last().Name, QStringLiteral("Доп.параметры продажи(документа)"));
    QCOMPARE(lists.last().Value, qint64(Collections::kSaleParams));
    // The two parameter entries stay last whatever their names, so the loop stops before them and
    // checks only the ordinary lists for order, ignoring case. The size check above keeps the
    // indexes from the end in range.
    for (int i = 1; i < lists.size() - 2; ++i) QVERIFY(lists[i - 1].Name.toLower() <= lists[i].Name.toLower());
  }
};

ORVANTA_TEST_MAIN(TestCollections);

}  // namespace tst_collections
#include "tst_collections.moc"
