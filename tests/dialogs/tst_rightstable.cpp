// The role table names controls by objectName: a name that no built window
// has restricts nothing. Every row must find its control.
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
#include "TestTree.h"
#include "TfmNewProduct.h"
#include "TfmProductTreeForm.h"
#include "TfmSaleEditor.h"
#include "TfmStageEditor.h"
#include "TfrmReqnBank.h"
#include "TestRegistry.h"

namespace tst_rightstable {

class TestRightsTable : public QObject {
  Q_OBJECT

private slots:
  void everyNameIsAControl() {
    TestTree tree;
    auto db = tree.Connect();
    LogInAs(1, kRoleAdmin, QStringLiteral("admin"));
    ScriptedPrompter prompter;
    TclientEditorForm::DefaultProgramDir = tree.Bin();
    // The windows the rows name, as the program builds them; "main" is the
    // main window with the windows it owns.
    TMainForm mainForm(TSession::Current());
    TfrmReqnBank reqnBank(db.get());
    TclientEditorForm card(db.get());
    TfmSaleEditor saleEditor(db.get(), TSession::Current());
    TReportForm reportForm(db.get(), tree.Bin());
    TDocSH docTemplates(db.get(), TSession::Current(), tree.Bin(), &reportForm);
    TfmProductTreeForm productTree(db.get(), TSession::Current());
    TfmStageEditor stageEditor(db.get(), TSession::Current());
    TfmNewProduct newProduct(db.get(), TSession::Current());
    const QHash<QString, QList<QWidget*>> windows = {
        {QStringLiteral("main"), {&mainForm, &reqnBank}},
        {QStringLiteral("card"), {&card}},
        {QStringLiteral("saleEditor"), {&saleEditor}},
        {QStringLiteral("docTemplates"), {&docTemplates}},
        {QStringLiteral("productTree"), {&productTree}},
        {QStringLiteral("stageEditor"), {&stageEditor}},
        {QStringLiteral("newProduct"), {&newProduct}},
    };
    QStringList missing;
    for (const TRightRule& rule : RoleRights::Rules()) {
      const QString window = QString::fromLatin1(rule.Window);
      const QString name = QString::fromLatin1(rule.Control);
      QVERIFY2(windows.contains(window), qPrintable(window));
      bool found = false;
      for (QWidget* w : windows.value(window))
        found = found || w->objectName() == name || w->findChild<QObject*>(name) != nullptr;
      if (!found) missing << window + QLatin1Char('/') + name;
    }
    for (const RoleRights::TFeatureTab& tab : RoleRights::FeatureTabs())
      if (!mainForm.findChild<QWidget*>(QString::fromLatin1(tab.Tab))) missing << QStringLiteral("main/") + tab.Tab;
    // Rows whose controls belong to the reference lists window (its three
    // buttons) and the persons pop-up menu, which no window of the program
    // has: any other name that matches nothing fails at once.
    const QStringList elsewhere = {QStringLiteral("main/cxButton1"), QStringLiteral("main/cxButton2"),
                                   QStringLiteral("main/cxButton3"), QStringLiteral("main/facesMenu")};
    QStringList unexpected;
    for (const QString& name : missing)
      if (!elsewhere.contains(name)) unexpected << name;
    QVERIFY2(unexpected.isEmpty(), qPrintable(unexpected.join(QStringLiteral(", "))));
    QEXPECT_FAIL("", "the persons pop-up menu matches no control", Continue);
    QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QStringLiteral(", "))));
    TclientEditorForm::DefaultProgramDir.clear();
    TSession::Current().Clear();
  }

  // The names that once matched nothing now reach their controls.
  void formerlyDeadRowsTakeEffect() {
    TestTree tree;
    auto db = tree.Connect();
    LogInAs(2, kRoleGuest);
    ScriptedPrompter prompter;
    TclientEditorForm::DefaultProgramDir = tree.Bin();
    TclientEditorForm card(db.get());
    RoleRights::Apply(&card, QStringLiteral("card"), TSession::Current());
    for (const char* name : {"DocCreate", "DocDelete"}) {
      auto* w = card.findChild<QWidget*>(QString::fromLatin1(name));
      QVERIFY2(w && !w->isEnabled(), name);
    }
    TMainForm mainForm(TSession::Current());
    RoleRights::Apply(&mainForm, QStringLiteral("main"), TSession::Current());
    QVERIFY(!mainForm.findChild<QWidget*>(QStringLiteral("panelGroups"))->isEnabled());
    // The reference lists' editor is out of a guest's sight.
    QVERIFY(mainForm.findChild<QWidget*>(QStringLiteral("TabSheet5"))->isHidden());
    QVERIFY(!mainForm.findChild<QWidget*>(QStringLiteral("RzbtnProductWindowOpen"))->isVisibleTo(&mainForm));
    TfrmReqnBank reqnBank(db.get());
    reqnBank.show();
    QVERIFY(!reqnBank.findChild<QWidget*>(QStringLiteral("orgListPanel"))->isEnabled());
    // Every bank command is off, "Добавить банк по БИК" too.
    for (const char* name : {"btnAddUserBank", "btnEditUserBank", "btnDeleteUserBank", "RzToolButton19"}) {
      auto* w = reqnBank.findChild<QWidget*>(QString::fromLatin1(name));
      QVERIFY2(w && !w->isEnabled(), name);
    }
    reqnBank.hide();
    // The sale editor's lines bar: its commands off for a guest, the help beside it still on.
    TfmSaleEditor saleEditor(db.get(), TSession::Current());
    RoleRights::Apply(&saleEditor, QStringLiteral("saleEditor"), TSession::Current());
    QVERIFY(!saleEditor.findChild<QWidget*>(QStringLiteral("btnProdAdd"))->isEnabled());
    QVERIFY(saleEditor.findChild<QWidget*>(QStringLiteral("RzToolButton6"))->isEnabled());
    TclientEditorForm::DefaultProgramDir.clear();
    TSession::Current().Clear();
  }
};

ORVANTA_TEST_MAIN(TestRightsTable);

}  // namespace tst_rightstable
#include "tst_rightstable.moc"
