// Quick-access groups of clients: the bar's buttons, showing a group, adding
// members by dropping rows, removing members, clear, rename and delete.
#include <QLabel>
#include <QMimeData>
#include <QtTest>
#include <algorithm>

#include "TestSession.h"
#include "ClientFolders.h"
#include "Errors.h"
#include "RegistryFixture.h"
#include "ScriptedPrompter.h"
#include "TClientGroupsBar.h"
#include "TDataSet.h"
#include "TDataSetModel.h"
#include "TGrid.h"
#include "TMainClientsPage.h"
#include "TMainForm.h"
#include "TclientListForm.h"
#include "TestRegistry.h"

namespace tst_groups {

using Ids = QList<qint64>;

namespace {

Ids shown(TclientListForm* list) { return RegistryFixture::Shown(list); }

// Button texts in bar order, with the padding intact: one leading space and two trailing ones, so
// expected captions must carry them too.
QStringList captions(TClientGroupsBar* bar) {
  QStringList out;
  for (TGroupButton* b : bar->GroupButtons()) out << b->text();
  return out;
}

}  // namespace

// Every test gets its own database and builds the window itself through open(), so rows can be
// inserted before the window loads and each test picks its role.
class TestGroups : public QObject {
  Q_OBJECT

  std::unique_ptr<RegistryFixture> fx;
  // Declared after fx so that it is destroyed first: the window is loaded with a raw pointer to
  // the fixture's database.
  std::unique_ptr<TMainForm> form;
  int ivan = 0, vip = 0, partners = 0;

  TClientGroupsBar* bar() { return form->ClientsPage()->Groups(); }
  TclientListForm* list() { return form->ClientsPage()->List(); }
  // The login comes first because ApplyRights and the loading work for the user in the shared
  // session. The assignment builds the new window before the old one is destroyed, so a test that
  // opens twice resets form in between.
  void open(const QString& role, int user) {
    RegistryFixture::LogIn(role, user);
    form = std::make_unique<TMainForm>(Tests::Session());
    form->ApplyRights();
    form->LoadClientRegistry(fx->db.get());
  }
  // Counts membership rows, not distinct clients: a client added twice counts as 2.
  int members(int group) { return fx->Count(QStringLiteral("SELECT Count(*) FROM ClientSample WHERE f_sample = @0"), {group}); }

private slots:
  // The session is shared by all tests and is emptied here, so no login carries over.
  void init() {
    Tests::Session().Clear();
    fx = std::make_unique<RegistryFixture>();
    ivan = fx->AddUser(QStringLiteral("Иван"));
    for (int c = 301; c <= 304; ++c) fx->AddClient(c, QStringLiteral("Клиент №%1").arg(c));
    // LastInsertId has to be read before the next insert, or vip would hold another group's id.
    fx->db->Exec(QStringLiteral("INSERT INTO Samples (f_name) VALUES ('VIP-клиенты')"));
    vip = int(fx->db->LastInsertId());
    fx->db->Exec(QStringLiteral("INSERT INTO Samples (f_name) VALUES ('Партнёры')"));
    partners = int(fx->db->LastInsertId());
    fx->db->Exec(QStringLiteral("INSERT INTO Samples (f_name) VALUES ('Все группы')"));
  }
  // The window goes before the database it points to.
  void cleanup() {
    form.reset();
    fx.reset();
  }

  void buttons() {
    open(kRoleAdmin, 1);
    QCOMPARE(captions(bar()), (QStringList{" VIP-клиенты  ", " Партнёры  ", " Все группы  "}));
    QCOMPARE(bar()->GroupButtons()[0]->contextMenuPolicy(), Qt::CustomContextMenu);
    QCOMPARE(bar()->GroupButtons()[2]->contextMenuPolicy(), Qt::DefaultContextMenu);  // no menu for "Все группы"
    QVERIFY(!bar()->removeFromGroupBtn->isEnabled());
    ScriptedPrompter p;
    p.Answer(QStringLiteral("Новые"));
    bar()->addSampleBtnClick();
    QCOMPARE(captions(bar()).last(), QStringLiteral(" Новые  "));
    QCOMPARE(fx->Column(QStringLiteral("SELECT f_name AS v FROM Samples ORDER BY f_id")),
             QStringLiteral("VIP-клиенты,Партнёры,Все группы,Новые"));
    QVERIFY(p.Texts().first().startsWith(QStringLiteral("Новая группа / Созданная группа позволяет")));
  }

  void dropRowsAndShowTheGroup() {
    open(kRoleAdmin, 1);
    TGroupButton* vipButton = bar()->GroupButton(vip);
    // The caller owns the returned mime data, hence the unique_ptr.
    std::unique_ptr<QMimeData> rows(list()->listGrid->Model()->KeysMime({301, 302}));
    QVERIFY(bar()->sample_DragOver(vipButton, rows.get()));
    // GroupButton takes a group id, while GroupButtons() is indexed by position; id 0 stands for
    // no group and takes no drop.
    QVERIFY(!bar()->sample_DragOver(bar()->GroupButton(0), rows.get()));
    QMimeData text;
    text.setText(QStringLiteral("301"));
    // A valid client number as plain text is refused: the drop needs the grid's own row format.
    QVERIFY(!bar()->sample_DragOver(vipButton, &text));
    bar()->sample_DragDrop(vipButton, {301, 302});
    bar()->sample_DragDrop(vipButton, {301});  // twice: two rows, one line in the list
    QCOMPARE(members(vip), 3);
    bar()->sampleClick(vip);
    QCOMPARE(shown(list()), (Ids{301, 302}));
    QCOMPARE(bar()->Tag, vip);
    QVERIFY(bar()->removeFromGroupBtn->isEnabled());
    QCOMPARE(list()->CurrentGroup, vip);
    // The label counts clients, not membership rows: 2 here, although the group has 3 rows.
    QCOMPARE(form->textSize->text(), QStringLiteral("Количество клиентов: 2"));
    // A search inside the group stays inside it.
    list()->Search(QStringLiteral("№302"), 1);
    QCOMPARE(shown(list()), Ids{302});
  }

  void removeMembers() {
    // Client 301 is in both groups, so a removal that ignored the group would also delete its row
    // in the second one.
    fx->db->Exec(QStringLiteral("INSERT INTO ClientSample (f_client, f_sample) VALUES (301, @0), (302, @0), (303, @0), (301, @1)"),
                 {vip, partners});
    open(kRoleAdmin, 1);
    ScriptedPrompter p;
    bar()->sampleClick(vip);
    TGrid* g = list()->listGrid;
    // LocateKey moves the current row, so the row numbers are gathered first and then selected
    // together.
    QVector<int> rows;
    for (int c : {301, 302}) {
      QVERIFY(g->LocateKey(c));
      rows << g->CurrentRow();
    }
    g->SelectRows(rows);
    p.Answer(true);
    bar()->removeFromGroupBtn_Click();
    QCOMPARE(p.Texts(), QStringList{"Удалить выбранных клиентов из группы?"});
    // Of four rows two remain: 303 in the shown group and 301 in the other one.
    QCOMPARE(fx->Column(QStringLiteral("SELECT f_client || ':' || f_sample AS v FROM ClientSample ORDER BY f_id")),
             QStringLiteral("303:%1,301:%2").arg(vip).arg(partners));
    QCOMPARE(shown(list()), Ids{303});
  }

  void theWholeListIsNoGroup() {
    open(kRoleAdmin, 1);
    ScriptedPrompter p;
    // A Tag of 0 means the whole list. Each of the three commands answers with a message and asks
    // nothing, so no answers are queued.
    bar()->Tag = 0;
    bar()->clearSampleItemClick();
    bar()->N4Click();
    bar()->deleteSampleItemClick();
    QCOMPARE(p.Texts(), (QStringList{"Невозможно очистить это", "Группу \"Все\" переименовать невозможно.",
                                     "Группу \"Все\" удалить невозможно."}));
    QCOMPARE(p.shown[0].kind, QStringLiteral("info"));
  }

  void clearRenameDelete() {
    fx->db->Exec(QStringLiteral("INSERT INTO ClientSample (f_client, f_sample) VALUES (301, @0), (302, @0), (301, @1)"),
                 {vip, partners});
    open(kRoleAdmin, 1);
    ScriptedPrompter p;
    // The menu commands act on Tag, which the popup sets to the group under the button.
    bar()->sample_ContextPopup(bar()->GroupButton(vip));
    QCOMPARE(bar()->Tag, vip);
    bar()->clearSampleItemClick();
    QCOMPARE(members(vip), 0);
    QCOMPARE(members(partners), 1);
    // The list shows the emptied group, though its button was never clicked.
    QCOMPARE(shown(list()), Ids{});
    p.Answer(QStringLiteral("Особые клиенты"));
    bar()->N4Click();
    QCOMPARE(captions(bar()).first(), QStringLiteral(" Особые клиенты  "));
    bar()->sample_ContextPopup(bar()->GroupButton(partners));
    p.Answer(false);
    bar()->deleteSampleItemClick();
    QCOMPARE(captions(bar()).size(), 3);
    p.Answer(true);
    // The refused deletion left Tag on the group, so no second popup is needed.
    bar()->deleteSampleItemClick();
    QCOMPARE(captions(bar()), (QStringList{" Особые клиенты  ", " Все группы  "}));
    // Deleting a group takes its membership rows along, then falls back to Tag 0 and the full list
    // of four clients.
    QCOMPARE(members(partners), 0);
    QCOMPARE(bar()->Tag, 0);
    QCOMPARE(shown(list()), (Ids{301, 302, 303, 304}));
    QVERIFY(p.Saw(QStringLiteral("Удалить данную группу?")));
  }

  void aGuestChangesNoGroup() {
    open(kRoleGuest, ivan);
    QVERIFY(!bar()->isEnabled());  // the role table disables the bar
    ScriptedPrompter p;
    // Direct calls get past the disabled bar, so this shows that the handlers check the right
    // themselves.
    bar()->sample_DragDrop(bar()->GroupButton(vip), {301});
    bar()->Tag = vip;
    bar()->clearSampleItemClick();
    QCOMPARE(members(vip), 0);
    QCOMPARE(p.Texts(), (QStringList{kNoRightsText, kNoRightsText}));
    // Below the window, the refusal is an exception instead of a message.
    QVERIFY_THROWS_EXCEPTION(TAppError, GroupStore::Add(*fx->db, Tests::Session(), QStringLiteral("Х")));
    // A user adds only the clients he can see.
    form.reset();
    const int petr = fx->AddUser(QStringLiteral("Пётр"));
    // Opening 304 to the second user hides it from the first; 303 has no such entry and stays
    // visible. Of the two ids passed below, one is added, and AddMembers returns 1.
    fx->Open(304, petr);
    open(kRoleUser, ivan);
    QCOMPARE(GroupStore::AddMembers(*fx->db, Tests::Session(), {303, 304}, vip), 1);
  }
};

ORVANTA_TEST_MAIN(TestGroups);

}  // namespace tst_groups
#include "tst_groups.moc"
