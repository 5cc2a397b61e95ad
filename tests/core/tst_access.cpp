// Openings of clients to users: the folder walk, folder rights, grants in
// chunks.
#include <QtTest>

#include "TestSession.h"
#include "ClientAccess.h"
#include "ClientUserChecks.h"
#include "PasswordHash.h"
#include "ScriptedPrompter.h"
#include "TConnection.h"
#include "TSession.h"
#include "TestTree.h"
#include "UsersAdmin.h"
#include "AccessFixture.h"
#include "TestRegistry.h"

namespace tst_access {

// Every test function, and every data row, gets its own tree with Иван and Пётр added, so rows
// written by one case never reach the next.
class TestAccess : public AccessFixture {
  Q_OBJECT

private slots:
  void init() {
    tree = std::make_unique<TestTree>();
    db = tree->Connect();
    // The order of these two calls matters: the keys come out as 2 and 3, and the expected rows of
    // newClientOpenings spell them out.
    ivan = addUser(QStringLiteral("Иван"));
    petr = addUser(QStringLiteral("Пётр"));
    // The session is shared by the whole program, which is why cleanup clears it again.
    Tests::Session() = as(kRoleAdmin);
  }
  void cleanup() {
    Tests::Session().Clear();
    // The connection goes before the tree it was opened from.
    db.reset();
    tree.reset();
  }

  // A new client is opened as ticking every user in the access tab: every
  // user sees it, the creator (Иван, 2) edits it, the others as his setting
  // says; rows left under the number by an earlier client are kept, a locked
  // one (Пётр's, 3) as it is.
  void newClientOpenings_data() {
    QTest::addColumn<QString>("dostup");
    QTest::addColumn<bool>("leftRows");
    QTest::addColumn<Rows>("expected");
    // Each text reads client, user, edit flag. The setting "1" lets the others edit and "2" lets
    // them only view, while user 2 edits in both.
    QTest::newRow("others edit") << "1" << false << Rows{"50:1:1", "50:2:1", "50:3:1"};
    QTest::newRow("others view") << "2" << false << Rows{"50:1:0", "50:2:1", "50:3:0"};
    // The row left for user 1 is not locked, so its flag goes from 0 to 1. The locked one of user
    // 3 keeps 0 where a new row would have had 1.
    QTest::newRow("others edit, rows left") << "1" << true << Rows{"50:1:1", "50:2:1", "50:3:0"};
    QTest::newRow("others view, rows left") << "2" << true << Rows{"50:1:0", "50:2:1", "50:3:0"};
  }
  void newClientOpenings() {
    QFETCH(QString, dostup);
    QFETCH(bool, leftRows);
    QFETCH(Rows, expected);
    QCOMPARE(ivan, 2);
    QCOMPARE(petr, 3);
    db->Exec(QStringLiteral("UPDATE Users SET f_clientDostup = @0 WHERE f_Id = 2"), {dostup});
    addClient(50, 0);
    // Client 51 is the control: its single opening must come through unchanged and gain no others.
    addClient(51, 0);
    db->Exec(QStringLiteral("INSERT INTO ClientUsers (f_client, f_user, f_allowEdit) VALUES (51, 3, 0)"));
    if (leftRows)
      db->Exec(QStringLiteral("INSERT INTO ClientUsers (f_client, f_user, f_allowEdit, f_noDel) VALUES "
                              "(50, 1, 0, 0), (50, 3, 0, 1)"));
    ClientUserChecks::OpenNewClient(*db, 50, ivan);
    QCOMPARE(openings(QStringLiteral("f_client = 50")), expected);
    QCOMPARE(openings(QStringLiteral("f_client = 51")), Rows{"51:3:0"});
  }

  // 1 ─ 2 ─ 4, 1 ─ 3; 5 alone; 6 ⇄ 7 a loop; 8 its own parent; 9 under the loop.
  void folderWalk_data() {
    QTest::addColumn<int>("folder");
    QTest::addColumn<IdList>("expected");
    // The order is part of the result: the walk goes level by level, so 2 and 3 come before 4, the
    // child of 2.
    QTest::newRow("folder with subfolders") << 1 << IdList{1, 2, 3, 4};
    QTest::newRow("inner folder") << 2 << IdList{2, 4};
    QTest::newRow("leaf") << 5 << IdList{5};
    // From 6 the walk finds 7, then 9 and again 6 under 7. A folder already met must not be walked
    // twice, or the loop would never end.
    QTest::newRow("two folders parent of each other") << 6 << IdList{6, 7, 9};
    QTest::newRow("folder its own parent") << 8 << IdList{8};
    // The starting folder is returned even when the table has no such row.
    QTest::newRow("missing folder") << 99 << IdList{99};
    // The loop and folder 8 are absent, because no chain of parents leads from them to 0.
    QTest::newRow("root") << 0 << IdList{0, 1, 5, 2, 3, 4};
  }
  void folderWalk() {
    QFETCH(int, folder);
    QFETCH(IdList, expected);
    addFolders(QStringLiteral("(1, 'Москва', 0), (2, 'Центр', 1), (3, 'Север', 1), (4, 'Арбат', 2), (5, 'Склад', 0), "
                              "(6, 'Петля', 7), (7, 'Петля 2', 6), (8, 'Сам себе', 8), (9, 'Под петлёй', 7)"));
    QCOMPARE(ClientAccess::FolderWithSubfolders(*db, folder), expected);
  }

  void folderRightsApplyToTheSubtreeOnly() {
    addFolders(QStringLiteral("(1, 'Москва', 0), (2, 'Центр', 1), (3, 'Север', 1), (4, 'Арбат', 2), (5, 'Склад', 0)"));
    addClient(101, 1);
    addClient(102, 2);
    addClient(104, 4);
    addClient(105, 5);
    addClient(100, 0);
    // Openings before: one of the subtree (to be replaced), two outside (to stay).
    db->Exec(QStringLiteral("INSERT INTO ClientUsers (f_client, f_user, f_allowEdit, f_noDel) VALUES "
                            "(102, 1, 1, 1), (105, @0, 0, 0), (100, @1, 1, 0)"),
             {ivan, petr});
    QVector<TFolderRight> rights = ClientAccess::ReadFolderRights(*db, 1);
    // One entry per user in key order: index 0 is user 1, index 1 Иван, index 2 Пётр. The lines
    // below rely on this.
    QCOMPARE(rights.size(), 3);
    QCOMPARE(rights[1].Login, QStringLiteral("Иван"));
    rights[1].Edit = rights[1].View = true;  // Иван edits
    rights[2].View = true;                   // Пётр sees
    const QList<int> folders = ClientAccess::FolderWithSubfolders(*db, 1);
    ClientAccess::SaveFolderRows(*db, folders, rights);
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM FoldersAccess")), 12);  // 3 users × 4 folders
    // The last argument limits openings, not clients: 2 divided by the two users touched gives one
    // client per chunk. Progress is reported once at the start and after each chunk.
    QList<int> progress;
    const TGrantResult r =
        ClientAccess::ApplyFolderRights(*db, folders, rights, [&](int done, int) { progress << done; }, 2);
    QVERIFY(r.Ok());
    QCOMPARE(r.Total, 3);
    QCOMPARE(progress, (QList<int>{0, 1, 2, 3}));  // two users touched: one client per chunk
    const QString i = QString::number(ivan), p = QString::number(petr);
    // The earlier row of user 1 for client 102 is gone although its f_noDel was 1: applying folder
    // rights replaces locked openings too. Clients 100 and 105 lie outside the subtree and keep
    // theirs.
    QCOMPARE(openings(), (Rows{"100:" + p + ":1", "101:" + i + ":1", "101:" + p + ":0", "102:" + i + ":1",
                               "102:" + p + ":0", "104:" + i + ":1", "104:" + p + ":0", "105:" + i + ":0"}));
    // Read back for a subfolder: the same rights.
    const QVector<TFolderRight> back = ClientAccess::ReadFolderRights(*db, 4);
    QVERIFY(!back[0].Edit && !back[0].View && back[1].Edit && back[2].View && !back[2].Edit);
  }

  void grantAllClientsAddsNoSecondRow() {
    for (int n = 1; n <= 7; ++n) addClient(n, 0);
    db->Exec(QStringLiteral("INSERT INTO ClientUsers (f_client, f_user, f_allowEdit) VALUES (3, @0, 0), (3, @1, 0)"),
             {ivan, petr});
    // The second run finds every opening in place and still reports 7, so Done counts clients
    // handled and not rows added. With a limit of 3 the chunks are 3, 3 and 1.
    for (int run = 0; run < 2; ++run) {
      const TGrantResult r = ClientAccess::GrantAllClients(*db, ivan, 1, {}, 3);
      QVERIFY(r.Ok());
      QCOMPARE(r.Done, 7);
    }
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM ClientUsers WHERE f_user = %1").arg(ivan)), 7);
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM (SELECT 1 FROM ClientUsers GROUP BY f_client, f_user HAVING count(*) > 1)")), 0);
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM ClientUsers WHERE f_allowEdit = 1")), 0);
    // Access 2 turns the seven existing rows from viewing to editing instead of adding new ones.
    QVERIFY(ClientAccess::GrantAllClients(*db, ivan, 2, {}, 3).Ok());
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM ClientUsers WHERE f_allowEdit = 1 AND f_user = %1").arg(ivan)), 7);
    QCOMPARE(count(QStringLiteral("SELECT f_allowEdit FROM ClientUsers WHERE f_user = %1").arg(petr)), 0);
  }

  // A failure in the third chunk: the first two stay written and the message says so.
  void failureMidwayKeepsCommittedChunks_data() {
    QTest::addColumn<QString>("what");
    QTest::newRow("grant all clients") << "all";
    QTest::newRow("folder rights") << "folder";
    QTest::newRow("selection of clients") << "selection";
  }
  void failureMidwayKeepsCommittedChunks() {
    QFETCH(QString, what);
    addFolders(QStringLiteral("(1, 'Москва', 0)"));
    for (int n = 1; n <= 10; ++n) addClient(n, 1);
    // The trigger stops the chunk of clients 7 to 9 at its second client. Client 7 must vanish
    // with it, as the final list ends at 6.
    db->Exec(QStringLiteral("CREATE TRIGGER failOnEight BEFORE INSERT ON ClientUsers WHEN NEW.f_client = 8 "
                            "BEGIN SELECT RAISE(ABORT, 'диск переполнен'); END"));
    QList<QPair<int, int>> progress;
    const auto record = [&](int done, int total) { progress << qMakePair(done, total); };
    TGrantResult r;
    if (what == QLatin1String("all")) {
      r = ClientAccess::GrantAllClients(*db, ivan, 1, record, 3);
    } else if (what == QLatin1String("folder")) {
      QVector<TFolderRight> rights = ClientAccess::ReadFolderRights(*db, 1);
      // Only one user gets a right, so the limit of 3 means three clients per chunk.
      rights[1].View = true;
      r = ClientAccess::ApplyFolderRights(*db, {1}, rights, record, 3);
    } else {
      r = ClientAccess::OpenClients(*db, QStringLiteral("SELECT * FROM Clients ORDER BY f_InternalId"), {ivan}, {petr},
                                    record, 6);  // two users touched: 3 clients per chunk
    }
    QVERIFY(!r.Ok());
    QCOMPARE(r.Total, 10);
    QCOMPARE(r.Done, 6);
    QVERIFY(r.Error.contains(QStringLiteral("диск переполнен")));
    QVERIFY(r.StoppedText().contains(QStringLiteral("Обработано клиентов: 6 из 10")));
    // No report follows the failed chunk: the last one is 6 of 10, the same number as in Done.
    QCOMPARE(progress, (QList<QPair<int, int>>{{0, 10}, {3, 10}, {6, 10}}));
    // One row per client holds for the selection as well, though it names two users: only one of
    // its two lists adds openings. The inner query sorts because group_concat itself promises no
    // order.
    QCOMPARE(db->Scalar(QStringLiteral("SELECT group_concat(f_client) FROM (SELECT f_client FROM ClientUsers ORDER BY f_client)"))
                 .toString(),
             QStringLiteral("1,2,3,4,5,6"));
  }
};

ORVANTA_TEST_MAIN(TestAccess);

}  // namespace tst_access
#include "tst_access.moc"
