// Moving a client folder: the names that begin like the moved folder's are
// matched literally, "_", "%" and "\" included.
#include <QtTest>
#include <memory>

#include "ClientFolders.h"
#include "TConnection.h"
#include "TSession.h"
#include "TestSession.h"
#include "TestTree.h"
#include "TestRegistry.h"

namespace tst_clientfolders {

// QtTest runs init and cleanup around each data row, so a row gets its own tree and database. It
// moves one folder to a parent that already holds a single sibling.
class TestClientFolders : public QObject {
  Q_OBJECT
  std::unique_ptr<TestTree> tree;
  // Declared after the tree it comes from: members are destroyed in reverse order, so the
  // connection goes first even without cleanup.
  std::unique_ptr<TConnection> db;

private slots:
  void init() {
    tree = std::make_unique<TestTree>();
    db = tree->Connect();
  }
  void cleanup() {
    db.reset();
    tree.reset();
  }

  void moveCountsLiteralNames_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("sibling");
    QTest::addColumn<QString>("after");
    // Read as a LIKE pattern, "a_b" would also match "axb" and the folder would become "a_b(1)".
    QTest::newRow("underscore matches no other letter") << "a_b" << "axb" << "a_b";
    // The sibling need not be equal, only begin with the name: "a_b старая" counts as one, hence
    // "(1)".
    QTest::newRow("underscore itself") << "a_b" << "a_b старая" << "a_b(1)";
    QTest::newRow("percent matches no text") << "50%" << "50 штук" << "50%";
    QTest::newRow("percent itself") << "50%" << "50%ов" << "50%(1)";
    QTest::newRow("backslash itself") << "C:\\дела" << "C:\\дела 2" << "C:\\дела(1)";
    QTest::newRow("no such name") << "Склад" << "Офис" << "Склад";
  }
  void moveCountsLiteralNames() {
    QFETCH(QString, name);
    QFETCH(QString, sibling);
    QFETCH(QString, after);
    const TSession admin = SessionAs(1, kRoleAdmin);
    const int from = FolderStore::CreateFolder(*db, admin, 0, QStringLiteral("Откуда"));
    const int to = FolderStore::CreateFolder(*db, admin, 0, QStringLiteral("Куда"));
    const int moved = FolderStore::CreateFolder(*db, admin, from, name);
    FolderStore::CreateFolder(*db, admin, to, sibling);
    const FolderStore::TMoveResult r = FolderStore::MoveFolder(*db, admin, moved, to);
    QVERIFY(r.Moved);
    QCOMPARE(r.Name, after);
    // The name reported to the caller must be the one stored.
    QCOMPARE(db->Scalar(QStringLiteral("SELECT f_name FROM Folders WHERE f_id = @0"), {moved}).toString(), after);
  }
};

ORVANTA_TEST_MAIN(TestClientFolders);

}  // namespace tst_clientfolders
#include "tst_clientfolders.moc"
