// The folder tree of clients: building and expanding, selection, new,
// rename, drag and drop, delete with the clients' history lines, moving
// clients between folders, rights of the three roles, walks over loops.
#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QtTest>
#include <algorithm>

#include "TestSession.h"
#include "ClientFolders.h"
#include "RegistryFixture.h"
#include "ApplyRights.h"
#include "ScriptedPrompter.h"
#include "TClientFolderTree.h"
#include "TDataSet.h"
#include "TGrid.h"
#include "TMainClientsPage.h"
#include "TMainForm.h"
#include "MainFormControls.h"
#include "TclientListForm.h"
#include "TestRegistry.h"

namespace tst_foldertree {

using Ids = QList<qint64>;

namespace {

// Drives the folder tree of the main form's clients page and checks each action in three places:
// the nodes, the client list and the database rows. Every test starts from the same five folders
// and four clients, adds what it needs, then logs in and opens the form for one role. Menu and
// drag handlers are called directly, with hooks and scripted answers in place of dialogs, while
// some checks go straight to the storage functions to show that rights and loops are handled there
// as well.
Ids shown(TclientListForm* list) { return RegistryFixture::Shown(list); }

// Reads the direct children as they stand, without expanding anything, so a folder whose
// subfolders are not loaded shows its placeholder.
QStringList childTexts(QTreeWidgetItem* node) {
  QStringList out;
  for (int i = 0; i < node->childCount(); ++i) out << node->child(i)->text(0);
  return out;
}

}  // namespace

class TestFolderTree : public QObject {
  Q_OBJECT

  std::unique_ptr<RegistryFixture> fx;
  // Placed after the fixture so that it is destroyed first, as it reads the fixture's database.
  std::unique_ptr<TMainForm> form;
  int ivan = 0;
  // Москва (Центр (Арбат), Север), Склад.
  int moscow = 0, centre = 0, arbat = 0, north = 0, store = 0;

  TClientFolderTree* tree() { return form->ClientsPage()->Folders(); }
  TclientListForm* list() { return form->ClientsPage()->List(); }
  // Finds the node by folder id each time it is called, so a test can compare where the folder
  // hangs now after a move.
  QTreeWidgetItem* node(int folder) { return tree()->RevealFolder(folder); }

  // The session has to hold the role before the form is built, because ApplyRights changes the
  // form's controls, menus included, for the user logged in at that moment.
  void open(const QString& role, int user) {
    RegistryFixture::LogIn(role, user);
    form = std::make_unique<TMainForm>(Tests::Session());
    form->ApplyRights();
    form->LoadClientRegistry(fx->db.get());
  }

private slots:
  void init() {
    Tests::Session().Clear();
    fx = std::make_unique<RegistryFixture>();
    ivan = fx->AddUser(QStringLiteral("Иван"));
    moscow = fx->AddFolder(QStringLiteral("Москва"));
    // A parent has to be created before its children, as its id is passed on. The ids also follow
    // this order, which the queries sorted by f_id rely on.
    centre = fx->AddFolder(QStringLiteral("Центр"), moscow);
    arbat = fx->AddFolder(QStringLiteral("Арбат"), centre);
    north = fx->AddFolder(QStringLiteral("Север"), moscow);
    store = fx->AddFolder(QStringLiteral("Склад"));
    // One client directly in Москва, one two levels below it, one in Склад and one in no folder.
    // The subtree of Москва therefore has two clients and the root four.
    fx->AddClient(201, QStringLiteral("Клиент в Москве"), moscow);
    fx->AddClient(202, QStringLiteral("Клиент на Арбате"), arbat);
    fx->AddClient(203, QStringLiteral("Клиент на складе"), store);
    fx->AddClient(204, QStringLiteral("Клиент без папки"), 0);
  }
  void cleanup() {
    form.reset();
    fx.reset();
  }

  // Checks where the panels were placed: some must be direct children of their container, while
  // the sample bar may sit at any depth inside the left panel.
  void dockedOnTheClientsPage() {
    open(kRoleAdmin, 1);
    QCOMPARE(form->findChild<QWidget*>(QStringLiteral("clientTreePanel"))->parentWidget(), MainControl<QWidget>(*form, "TabClientMain"));
    QVERIFY(MainControl<QWidget>(*form, "clientleftPanel")->isAncestorOf(form->findChild<QWidget*>(QStringLiteral("sampleBar"))));
    QCOMPARE(list()->parentWidget(), MainControl<QWidget>(*form, "clientleftPanel"));
    QCOMPARE(tree()->tree->property("helpTopic").toInt(), 7);  // the main window's hover topic of "tree"
  }

  void buildAndExpand() {
    open(kRoleAdmin, 1);
    QTreeWidgetItem* root = tree()->RootNode();
    QCOMPARE(root->text(0), QStringLiteral("Все клиенты (Общая папка)"));
    QCOMPARE(childTexts(root), (QStringList{"Москва", "Склад"}));
    QTreeWidgetItem* storeNode = root->child(1);
    // Subfolders are loaded on expanding. Until then a placeholder child gives the node its expand
    // arrow, even when there is nothing below.
    QCOMPARE(childTexts(storeNode), QStringList{"[пусто]"});
    storeNode->setExpanded(true);  // no subfolders: the placeholder goes
    QCOMPARE(storeNode->childCount(), 0);
    root->child(0)->setExpanded(true);
    // Only the next level appears; Арбат waits below Центр until that is expanded.
    QCOMPARE(childTexts(root->child(0)), (QStringList{"Центр", "Север"}));
    // The node carries the id of its database row, which the handlers use instead of the text.
    QCOMPARE(TClientFolderTree::NodeData(root->child(0)->child(0)).Id, centre);
    // The root lists every client.
    QCOMPARE(shown(list()), (Ids{201, 202, 203, 204}));
  }

  void selectingAFolderListsItsSubtree() {
    open(kRoleAdmin, 1);
    // Changing the current item is enough to read the list again; no click is needed. 202 is
    // listed although its folder is a grandchild of Москва.
    tree()->tree->setCurrentItem(node(moscow));
    QCOMPARE(shown(list()), (Ids{201, 202}));
    QCOMPARE(list()->CurrentFolder, moscow);
    QCOMPARE(form->textSize->text(), QStringLiteral("Количество клиентов: 2 | С учетом подкаталогов: 2"));
    tree()->tree->setCurrentItem(node(arbat));
    QCOMPARE(shown(list()), Ids{202});
    // A click on an empty folder prepares the card for a new client.
    int prepared = 0;
    // Of the two folders clicked below only Север has no clients, so the hook has to be called
    // once, not twice.
    tree()->PrepareNewClientCard = [&] { ++prepared; };
    tree()->treeClick(node(north));
    tree()->treeClick(node(arbat));
    QCOMPARE(prepared, 1);
    // The tree follows a client found elsewhere without reading the list again.
    list()->LoadClients(0);
    tree()->FollowClient(203);
    // 203 lies in Склад, so its folder becomes current. An ordinary selection would have cut the
    // list down to that one client; the four rows below show it was not read again.
    QCOMPARE(TClientFolderTree::NodeData(tree()->tree->currentItem()).Id, store);
    QCOMPARE(shown(list()).size(), 4);
  }

  void newFolderNames_data() {
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<QString>("expected");
    QTest::newRow("first") << QStringList{} << "<Новая_папка_1>";
    QTest::newRow("after two") << QStringList{"<Новая_папка_1>", "<Новая_папка_2>"} << "<Новая_папка_3>";
    // Two such folders exist, but the number after that count, 3, is already taken, so 4 is
    // expected. The free number 2 is not used.
    QTest::newRow("gap does not collide") << QStringList{"<Новая_папка_1>", "<Новая_папка_3>"} << "<Новая_папка_4>";
  }
  void newFolderNames() {
    QFETCH(QStringList, existing);
    QFETCH(QString, expected);
    // The existing folders go into Склад while the new one is made in Центр, so the numbering has
    // to look at the whole tree and not just at the siblings.
    for (const QString& name : existing) fx->AddFolder(name, store);
    open(kRoleAdmin, 1);
    tree()->tree->setCurrentItem(node(centre));
    tree()->newFolderItem_Click();
    // The new folder becomes the current item, ready for further commands.
    QTreeWidgetItem* created = tree()->tree->currentItem();
    QCOMPARE(created->text(0), expected);
    QCOMPARE(created->parent(), node(centre));
    const tnd d = TClientFolderTree::NodeData(created);
    // The row is looked up by the id held in the node, which proves that the node and the stored
    // folder belong together.
    QCOMPARE(fx->Column(QStringLiteral("SELECT f_name || ':' || f_parent AS v FROM Folders WHERE f_id = @0"), {d.Id}),
             expected + QStringLiteral(":") + QString::number(centre));
  }

  void renameFolder() {
    open(kRoleAdmin, 1);
    ScriptedPrompter p;
    // The root is refused before the name box is shown, so the refusal is the only text recorded.
    tree()->tree->setCurrentItem(tree()->RootNode());
    tree()->renameClick();
    QCOMPARE(p.Texts(), QStringList{"Нельзя переименовать корневую папку!"});
    p.Clear();
    tree()->tree->setCurrentItem(node(centre));
    p.Answer(QStringLiteral("Север"));  // a sibling has the name
    tree()->renameClick();
    // The name is checked after the box is closed: the box comes first, then the refusal, and the
    // folder keeps its name.
    QCOMPARE(p.Texts(), (QStringList{"Переименование папки / Введите новое имя папки", "Папка с именем \"Север\" уже существует!"}));
    p.Answer(QStringLiteral("Склад"));  // a folder elsewhere may have it
    tree()->renameClick();
    QCOMPARE(node(centre)->text(0), QStringLiteral("Склад"));
    QCOMPARE(fx->Column(QStringLiteral("SELECT f_name AS v FROM Folders WHERE f_id = @0"), {centre}), QStringLiteral("Склад"));
    // Editing in place follows the same rule.
    node(north)->setText(0, QStringLiteral("Склад"));
    // Центр is called Склад by now, so its sibling may not take that name, and the tree puts the
    // old text back into the node.
    QCOMPARE(node(north)->text(0), QStringLiteral("Север"));
    node(north)->setText(0, QStringLiteral("Северо-Восток"));
    // An accepted edit in place is written to the database at once.
    QCOMPARE(fx->Column(QStringLiteral("SELECT f_name AS v FROM Folders WHERE f_id = @0"), {north}), QStringLiteral("Северо-Восток"));
  }

  void dropFolders() {
    // Neither name equals Склад, but both begin with it, which is what matters for the number
    // given to the dropped folder.
    fx->AddFolder(QStringLiteral("Склад запчастей"), moscow);
    fx->AddFolder(QStringLiteral("Складской учёт"), moscow);
    open(kRoleAdmin, 1);
    ScriptedPrompter p;
    tree()->tree->setCurrentItem(node(centre));
    // Onto its own grandchild: refused, nothing changes.
    QVERIFY(!tree()->tree2DragOver(node(moscow), node(arbat)));
    // The drop is sent although the drag was refused, since the handler has to check the target
    // itself.
    tree()->tree_DragDrop(node(moscow), node(arbat));
    // Count is used here to read one number; a parent of 0 means the folder still lies at the
    // root.
    QCOMPARE(fx->Count(QStringLiteral("SELECT f_parent FROM Folders WHERE f_id = @0"), {moscow}), 0);
    QVERIFY(p.Saw(QStringLiteral("Папку нельзя переместить")));
    // Склад onto Москва, which holds two folders beginning with Склад.
    QVERIFY(tree()->tree2DragOver(node(store), node(moscow)));
    // Two names in the target begin with Склад, so the moved folder becomes Склад(2), in the table
    // as well as in the tree.
    tree()->tree_DragDrop(node(store), node(moscow));
    QCOMPARE(fx->Column(QStringLiteral("SELECT f_name || ':' || f_parent AS v FROM Folders WHERE f_id = @0"), {store}),
             QStringLiteral("Склад(2):") + QString::number(moscow));
    QCOMPARE(node(store)->text(0), QStringLiteral("Склад(2)"));
    QCOMPARE(node(store)->parent(), node(moscow));
    // The list, shown for Центр, is read again.
    QCOMPARE(shown(list()), Ids{202});
    // A folder dropped into a never expanded folder is found there on expanding.
    QTreeWidgetItem* northNode = node(north);
    tree()->tree_DragDrop(node(arbat), northNode);
    northNode->setExpanded(true);
    // Just one Арбат and no placeholder: the drop did not leave a second node next to the one
    // loaded on expanding.
    QCOMPARE(childTexts(northNode), QStringList{"Арбат"});
  }

  void levelUpWritesTheParent() {
    open(kRoleAdmin, 1);
    tree()->tree->setCurrentItem(node(arbat));
    // Арбат leaves Центр and takes over Центр's own parent, Москва.
    tree()->levelUpClick();
    QCOMPARE(fx->Count(QStringLiteral("SELECT f_parent FROM Folders WHERE f_id = @0"), {arbat}), moscow);
    QCOMPARE(node(arbat)->parent(), node(moscow));
  }

  void deleteFolderWithClients() {
    // 201 and 202 lie in the branch to be deleted and 203 outside it, so exactly one of these rows
    // should remain.
    fx->db->Exec(QStringLiteral("INSERT INTO Remembers (f_Client) VALUES (201), (202), (203)"));
    fx->db->Exec(QStringLiteral("INSERT INTO Sales (f_Client) VALUES (202)"));
    fx->db->Exec(QStringLiteral("INSERT INTO Contacts (f_Client) VALUES (202)"));
    open(kRoleAdmin, 1);
    ScriptedPrompter p;
    tree()->tree->setCurrentItem(tree()->RootNode());
    tree()->deleteFolderItem_Click();
    QCOMPARE(p.Texts(), QStringList{"Нельзя удалить корневую папку!"});
    p.Clear();
    tree()->tree->setCurrentItem(node(moscow));
    // Answers are used in the order they are queued: yes to deleting the folder, then no to losing
    // its clients.
    p.Answer(true);
    p.Answer(false);  // the second question: clients would be lost
    tree()->deleteFolderItem_Click();
    QCOMPARE(p.Texts(), (QStringList{"Удалить папку?", "В одной из удаляемых папок имеются клиенты.\nПри удалении данные о этих "
                                                         "клиентах будут потеряны.\nУдалить выбранную папку?"}));
    // Refusing the second question leaves all five folders, so nothing may be deleted before both
    // answers are in.
    QCOMPARE(fx->Count(QStringLiteral("SELECT Count(*) FROM Folders")), 5);
    p.Answer(true);
    p.Answer(true);
    tree()->deleteFolderItem_Click();
    // Москва goes together with its three descendants.
    QCOMPARE(fx->Column(QStringLiteral("SELECT f_name AS v FROM Folders ORDER BY f_id")), QStringLiteral("Склад"));
    QCOMPARE(fx->Column(QStringLiteral("SELECT f_InternalId AS v FROM Clients ORDER BY 1")), QStringLiteral("203,204"));
    QCOMPARE(fx->Column(QStringLiteral("SELECT f_Client AS v FROM Remembers")), QStringLiteral("203"));
    // The sale and the contact of the deleted 202 stay in their tables; of the rows inserted above
    // only those in Remembers are removed.
    QCOMPARE(fx->Count(QStringLiteral("SELECT Count(*) FROM Sales")), 1);
    QCOMPARE(fx->Count(QStringLiteral("SELECT Count(*) FROM Contacts")), 1);
    // One journal line for each deleted client, sorted by client id: 201, then 202.
    QCOMPARE(fx->Column(QStringLiteral("SELECT f_Text AS v FROM HistoryJournal WHERE f_type = 'Клиент' ORDER BY f_objectId")),
             QStringLiteral("Удален клиент Клиент в Москве,Удален клиент Клиент на Арбате"));
    QCOMPARE(childTexts(tree()->RootNode()), QStringList{"Склад"});
    // The selected folder is gone, so the selection falls back to the root and the list shows the
    // clients that remain.
    QCOMPARE(tree()->tree->currentItem(), tree()->RootNode());
    QCOMPARE(shown(list()), (Ids{203, 204}));
  }

  // A user deletes what he may edit; folders that keep a refused client stay.
  void userDeletesFolderPartly() {
    const int petr = fx->AddUser(QStringLiteral("Пётр"));
    fx->Open(202, petr, true);  // on Арбат, only Пётр's
    open(kRoleUser, ivan);
    ScriptedPrompter p;
    tree()->tree->setCurrentItem(node(moscow));
    p.Answer(true);
    p.Answer(true);
    tree()->deleteFolderItem_Click();
    // Север is empty and goes. Арбат stays because it keeps 202, and Центр and Москва stay because
    // they lead to it; Склад was not part of the deletion.
    QCOMPARE(fx->Column(QStringLiteral("SELECT f_name AS v FROM Folders ORDER BY f_id")), QStringLiteral("Москва,Центр,Арбат,Склад"));
    QCOMPARE(fx->Column(QStringLiteral("SELECT f_InternalId AS v FROM Clients ORDER BY 1")), QStringLiteral("202,203,204"));
    QCOMPARE(p.shown.last().kind, QStringLiteral("warning"));
    // The client that was refused is counted but not named, as the user has no right to know of
    // it.
    QVERIFY(p.shown.last().text.contains(QStringLiteral("недоступные Вам клиенты: 1")));
    QVERIFY(!p.Saw(QStringLiteral("Клиент на Арбате")));
  }

  void moveClientsBetweenFolders() {
    const int petr = fx->AddUser(QStringLiteral("Пётр"));
    // The folder gives Иван editing and Пётр viewing only; @0 is used twice, for both rows.
    fx->db->Exec(QStringLiteral("INSERT INTO FoldersAccess (f_folder, f_user, f_edit, f_view) VALUES (@0, @1, 1, 1), (@0, @2, 0, 1)"),
                 {store, ivan, petr});
    fx->Open(204, petr);  // Иван may not edit it
    open(kRoleUser, ivan);
    ScriptedPrompter p;
    // The selection is a text of ids, each with a bar before it. 999 belongs to no client.
    list()->SelectedIds = QStringLiteral("|201|204|999");
    // Stands in for the folder dialog: the choice is returned through the reference, and true
    // means it was confirmed.
    tree()->ChooseFolder = [&](int& folder) {
      folder = store;
      return true;
    };
    tree()->MoveToFolderClick();
    QCOMPARE(fx->Count(QStringLiteral("SELECT f_folder FROM Clients WHERE f_InternalId = 201")), store);
    QCOMPARE(fx->Count(QStringLiteral("SELECT f_folder FROM Clients WHERE f_InternalId = 204")), 0);
    // A moved client takes over the rights of its new folder, the edit flag included: 1 for Иван,
    // 0 for Пётр.
    QCOMPARE(fx->Column(QStringLiteral("SELECT f_user || ':' || f_allowEdit AS v FROM ClientUsers WHERE f_client = 201 ORDER BY f_user")),
             QStringLiteral("%1:1,%2:0").arg(ivan).arg(petr));
    // 204 is not Иван's to see: refused without its name.
    QCOMPARE(p.Texts(), QStringList{"Не перемещены клиенты, которых Вы не можете изменять:\nи недоступные Вам клиенты: 1"});
    // The same rights as the folder gives one client.
    ClientAccess::ApplyToClient(*fx->db, store, 203);
    // 203 lay in this folder from the start; it gets the rows only through the call above, not by
    // being there.
    QCOMPARE(fx->Column(QStringLiteral("SELECT f_user || ':' || f_allowEdit AS v FROM ClientUsers WHERE f_client = 203 ORDER BY f_user")),
             QStringLiteral("%1:1,%2:0").arg(ivan).arg(petr));
    // Dropping rows of the list on a folder moves them too.
    tree()->ClientsDropped(node(north), {201});
    QCOMPARE(fx->Count(QStringLiteral("SELECT f_folder FROM Clients WHERE f_InternalId = 201")), north);
    // Север has no rights of its own, so the rows brought from Склад are removed: a move replaces
    // the rights and does not add to them.
    QCOMPARE(fx->Count(QStringLiteral("SELECT Count(*) FROM ClientUsers WHERE f_client = 201")), 0);
    // The leading bar does not produce an empty first id, and the order of the selection is kept.
    QCOMPARE(FolderStore::IdsFromSelection(QStringLiteral("|12|40|7")), (Ids{12, 40, 7}));
    // A bar between quotes does not split the text, and the quotes stay in the part.
    QCOMPARE(FolderStore::SplitQuoted(QStringLiteral("a|\"b|c\"|d"), QLatin1Char('|')), (QStringList{"a", "\"b|c\"", "d"}));
  }

  void rightsOfTheRoles() {
    open(kRoleGuest, ivan);
    ScriptedPrompter p;
    // Objects given to deleteLater go away only when their event is delivered. No event loop runs
    // here, so the events are sent by hand before the menu pointer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!tree()->folderMenu);  // destroyed by the role table
    QVERIFY(!tree()->tree2NodeContextMenu(tree()->tree->visualItemRect(tree()->RootNode()).center(), false));
    tree()->tree->setCurrentItem(node(moscow));
    tree()->newFolderItem_Click();
    tree()->MoveToFolderClick();
    QVERIFY(!tree()->tree2DragOver(node(store), node(moscow)));
    // The storage functions look at the session themselves, so a guest is refused even when the
    // tree is bypassed, and without a message box.
    QCOMPARE(FolderStore::Rename(*fx->db, Tests::Session(), store, QStringLiteral("Х")), FolderStore::TRenameResult::NotAllowed);
    QVERIFY(!FolderStore::MoveFolder(*fx->db, Tests::Session(), store, moscow).Moved);
    QVERIFY(FolderStore::DeleteFolderRecursive(*fx->db, Tests::Session(), store).Clients.NotAllowed);
    QCOMPARE(fx->Count(QStringLiteral("SELECT Count(*) FROM Folders")), 5);
    // The two menu commands explain the refusal; the drag and the storage functions stay silent.
    QCOMPARE(p.Texts(), (QStringList{kNoRightsText, kNoRightsText}));
    // Without this, open would build the next form while the old one still exists, since the
    // assignment destroys the old one only afterwards.
    form.reset();

    // Folder rights are an administrator's.
    open(kRoleUser, ivan);
    // No folder has the id -1, so an unchanged value shows that the hook was not called.
    int shownFor = -1;
    tree()->ShowFolderAccess = [&](int folder) { shownFor = folder; };
    tree()->tree->setCurrentItem(node(moscow));
    // The position is taken from the node's own rectangle, the way a right click on it would give
    // it.
    QMenu* menu = tree()->tree2NodeContextMenu(tree()->tree->visualItemRect(node(moscow)).center(), false);
    QCOMPARE(menu, tree()->folderMenu.data());
    QVERIFY(!tree()->btnFolderAccess->isVisible());
    // The handler is called although its menu item is hidden; it has to refuse a plain user by
    // itself.
    tree()->btnFolderAccessClick();
    QCOMPARE(shownFor, -1);
    form.reset();
    open(kRoleAdmin, 1);
    tree()->ShowFolderAccess = [&](int folder) { shownFor = folder; };
    tree()->tree->setCurrentItem(node(centre));
    // The popup decides for the current node which items apply. Центр is the first child of Москва
    // with Север after it, so it can go down and one level up, but not up.
    tree()->folderMenuPopup();
    QVERIFY(tree()->btnFolderAccess->isVisible());
    QVERIFY(!tree()->moveup->isVisible());    // the first child
    QVERIFY(tree()->movedown->isVisible());
    QVERIFY(tree()->levelUp->isVisible());
    tree()->btnFolderAccessClick();
    QCOMPARE(shownFor, centre);
    tree()->tree->setCurrentItem(tree()->RootNode());
    tree()->folderMenuPopup();
    QVERIFY(!tree()->deleteFolderItem->isVisible());
    QVERIFY(!tree()->rename->isVisible());
  }

  void walksStopOnLoops() {
    // Damaged data: Москва hangs below Арбат, its own grandchild.
    fx->db->Exec(QStringLiteral("UPDATE Folders SET f_parent = @0 WHERE f_id = @1"), {arbat, moscow});
    // No form is opened: the walks are tested on the storage functions alone, with an
    // administrator in the session.
    RegistryFixture::LogIn(kRoleAdmin, 1);
    // The walk runs from Центр to Арбат, Москва and back to Центр. Each folder counts once, so 201
    // and 202 give 2.
    QCOMPARE(FolderStore::FolderClientCount(*fx->db, centre), 2);
    // A path that runs into the loop never reaches the root, so an empty one is returned.
    QVERIFY(FolderStore::PathTo(*fx->db, arbat).isEmpty());
    QVERIFY(FolderStore::IsInside(*fx->db, moscow, arbat));
    const FolderStore::TFolderDeletion r = FolderStore::DeleteFolderRecursive(*fx->db, Tests::Session(), centre);
    QVERIFY(r.FolderDeleted);
    // Deleting Центр takes the whole ring and Север, which hangs on it; Склад lies outside the
    // loop and stays.
    QCOMPARE(fx->Column(QStringLiteral("SELECT f_name AS v FROM Folders ORDER BY f_id")), QStringLiteral("Склад"));
  }
};

ORVANTA_TEST_MAIN(TestFolderTree);

}  // namespace tst_foldertree
#include "tst_foldertree.moc"
