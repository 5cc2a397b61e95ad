// The role table names controls by objectName: a name that no built window
// has restricts nothing. Every row must find its control.
#include <QPushButton>
#include <QMenu>
#include <QtTest>
#include <memory>

#include "ApplyRights.h"
#include "RoleRights.h"
#include "ScriptedPrompter.h"
#include "TConnection.h"
#include "TDocSH.h"
#include "TMainForm.h"
#include "TReportForm.h"
#include "TSession.h"
#include "TclientEditorForm.h"
#include "TestSession.h"
#include "TSalePersonsPage.h"
#include "TestTree.h"
#include "TfmNewProduct.h"
#include "TfmProductTreeForm.h"
#include "TfmSaleEditor.h"
#include "TfmStageEditor.h"
#include "TfrmOtherSpr.h"
#include "TfrmReqnBank.h"
#include "TestRegistry.h"

namespace tst_rightstable {

// Holds the role table against the windows it speaks of. Controls are looked up by name at run
// time, so a renamed control still compiles and its restriction just stops working; the first test
// catches that by searching for every row. The second applies the table for a guest and looks at
// the controls' state, and the third checks a window that takes its rights from the session it is
// given. Each test prepares the tree, connection, session and prompter before it builds windows.
class TestRightsTable : public QObject {
  Q_OBJECT

private slots:
  void everyNameIsAControl() {
    TestTree tree;
    auto db = tree.Connect();
    LogInAs(1, kRoleAdmin, QStringLiteral("admin"));
    ScriptedPrompter prompter;
    // This is a static setting, so it outlives the test: it is set before the card is built and
    // cleared at the end.
    TclientEditorForm::DefaultProgramDir = tree.Bin();
    // The windows the rows name, as the program builds them; "main" is the
    // main window with the windows it owns.
    TMainForm mainForm(Tests::Session());
    TfrmReqnBank reqnBank(db.get(), Tests::Session());
    TclientEditorForm card(db.get(), Tests::Session());
    TfmSaleEditor saleEditor(db.get(), Tests::Session());
    TReportForm reportForm(db.get(), tree.Bin());
    TDocSH docTemplates(db.get(), Tests::Session(), tree.Bin(), &reportForm);
    TfmProductTreeForm productTree(db.get(), Tests::Session());
    TfmStageEditor stageEditor(db.get(), Tests::Session());
    TfmNewProduct newProduct(db.get(), Tests::Session());
    TfrmOtherSpr otherSpr(db.get(), Tests::Session());
    // A window name may stand for several windows. A "main" row is satisfied by a control in
    // either the main window or the bank window.
    const QHash<QString, QList<QWidget*>> windows = {
        {QStringLiteral("main"), {&mainForm, &reqnBank}},
        {QStringLiteral("card"), {&card}},
        {QStringLiteral("saleEditor"), {&saleEditor}},
        {QStringLiteral("docTemplates"), {&docTemplates}},
        {QStringLiteral("productTree"), {&productTree}},
        {QStringLiteral("stageEditor"), {&stageEditor}},
        {QStringLiteral("newProduct"), {&newProduct}},
        {QStringLiteral("otherSpr"), {&otherSpr}},
    };
    // Misses are collected, not failed one at a time, so a single run names them all, in the form
    // "card/DocCreate".
    QStringList missing;
    for (const TRightRule& rule : RoleRights::Rules()) {
      const QString window = QString::fromLatin1(rule.Window);
      const QString name = QString::fromLatin1(rule.Control);
      // An unknown window name fails by itself; otherwise it would have no windows to search and
      // look like a missing control.
      QVERIFY2(windows.contains(window), qPrintable(window));
      bool found = false;
      // findChild searches only below the window, so the window's own name is compared separately.
      for (QWidget* w : windows.value(window))
        found = found || w->objectName() == name || w->findChild<QObject*>(name) != nullptr;
      if (!found) missing << window + QLatin1Char('/') + name;
    }
    // Feature tabs carry no window name; they are sought in the main window alone.
    for (const RoleRights::TFeatureTab& tab : RoleRights::FeatureTabs())
      if (!mainForm.findChild<QWidget*>(QString::fromLatin1(tab.Tab))) missing << QStringLiteral("main/") + tab.Tab;
    QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QStringLiteral(", "))));
    TclientEditorForm::DefaultProgramDir.clear();
    Tests::Session().Clear();
  }

  // The names that once matched nothing now reach their controls.
  void formerlyDeadRowsTakeEffect() {
    TestTree tree;
    auto db = tree.Connect();
    LogInAs(2, kRoleGuest);
    ScriptedPrompter prompter;
    TclientEditorForm::DefaultProgramDir = tree.Bin();
    TclientEditorForm card(db.get(), Tests::Session());
    RoleRights::Apply(&card, QStringLiteral("card"), Tests::Session());
    for (const char* name : {"DocCreate", "DocDelete"}) {
      // The pointer is tested as well, so a control that has gone missing fails the test under its
      // name instead of crashing it.
      auto* w = card.findChild<QWidget*>(QString::fromLatin1(name));
      QVERIFY2(w && !w->isEnabled(), name);
    }
    TMainForm mainForm(Tests::Session());
    RoleRights::Apply(&mainForm, QStringLiteral("main"), Tests::Session());
    QVERIFY(!mainForm.findChild<QWidget*>(QStringLiteral("panelGroups"))->isEnabled());
    // The reference lists' editor is out of a guest's sight.
    QVERIFY(mainForm.findChild<QWidget*>(QStringLiteral("TabSheet5"))->isHidden());
    // The main window is never shown here, so isVisible would be false for any control;
    // isVisibleTo tells whether the button would appear along with the window.
    QVERIFY(!mainForm.findChild<QWidget*>(QStringLiteral("RzbtnProductWindowOpen"))->isVisibleTo(&mainForm));
    TfrmReqnBank reqnBank(db.get(), Tests::Session());
    // Apply is not called for this window by the test: the rights must be in force once it has
    // been built and shown.
    reqnBank.show();
    QVERIFY(!reqnBank.findChild<QWidget*>(QStringLiteral("orgListPanel"))->isEnabled());
    // Every bank command is off, "Добавить банк по БИК" too.
    for (const char* name : {"btnAddUserBank", "btnEditUserBank", "btnDeleteUserBank", "RzToolButton19"}) {
      auto* w = reqnBank.findChild<QWidget*>(QString::fromLatin1(name));
      QVERIFY2(w && !w->isEnabled(), name);
    }
    reqnBank.hide();
    // The sale editor's lines bar: its commands off for a guest, the help beside it still on.
    TfmSaleEditor saleEditor(db.get(), Tests::Session());
    RoleRights::Apply(&saleEditor, QStringLiteral("saleEditor"), Tests::Session());
    QVERIFY(!saleEditor.findChild<QWidget*>(QStringLiteral("btnProdAdd"))->isEnabled());
    QVERIFY(saleEditor.findChild<QWidget*>(QStringLiteral("RzToolButton6"))->isEnabled());
    // The client's persons drop-down is taken away; the page goes on without it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!saleEditor.findChild<QMenu*>(QStringLiteral("facesMenu")));
    QVERIFY(saleEditor.findChild<QMenu*>(QStringLiteral("ourFacesMenu")));
    // Client 77 gets one contact, so there is a person to put into the menu that was taken away.
    db->Exec(QStringLiteral("INSERT INTO Clients (f_InternalId, f_Name) VALUES (77, 'ООО «Лица»')"));
    db->Exec(QStringLiteral("INSERT INTO Contacts (f_Client, f_FullName) VALUES (77, 'Петров Пётр')"));
    // Nothing is compared after these two calls: the point is that both get through without the
    // client's menu.
    saleEditor.Persons().BuildPersonMenus(77);
    saleEditor.Persons().ClearClientMenu();
    TclientEditorForm::DefaultProgramDir.clear();
    Tests::Session().Clear();
  }

  // The reference lists window: a user who may not change lists finds its
  // three commands off; the others find them on.
  void referenceListCommands_data() {
    QTest::addColumn<QString>("role");
    QTest::addColumn<bool>("listRight");
    QTest::addColumn<bool>("enabled");
    // The administrator has no list right of his own, yet the commands are on: the role is enough.
    QTest::newRow("administrator") << kRoleAdmin << false << true;
    QTest::newRow("user with the list right") << kRoleUser << true << true;
    QTest::newRow("user without the list right") << kRoleUser << false << false;
  }
  void referenceListCommands() {
    QFETCH(QString, role);
    QFETCH(bool, listRight);
    QFETCH(bool, enabled);
    TestTree tree;
    auto db = tree.Connect();
    ScriptedPrompter prompter;
    // The session is a local one, not the shared one, so the window has to go by what it was
    // given.
    TSession session = SessionAs(2, role, QStringLiteral("Петрова"), listRight);
    TfrmOtherSpr lists(db.get(), session);
    lists.show();
    // The numbers in the names run against the order of the commands: cxButton3 adds and cxButton1
    // deletes.
    const QList<QPair<const char*, QString>> commands = {
        {"cxButton3", QStringLiteral("Добавить")},
        {"cxButton2", QStringLiteral("Редактировать")},
        {"cxButton1", QStringLiteral("Удалить")}};
    for (const auto& [name, caption] : commands) {
      auto* button = lists.findChild<QPushButton*>(QString::fromLatin1(name));
      QVERIFY2(button, name);
      // Comparing the caption makes sure that the name still belongs to this command, since the
      // names alone do not tell.
      QCOMPARE(button->text(), caption);
      QCOMPARE(button->isEnabled(), enabled);
    }
    lists.hide();
  }
};

ORVANTA_TEST_MAIN(TestRightsTable);

}  // namespace tst_rightstable
#include "tst_rightstable.moc"
