// Who may change a sale: the role and the edit right on the sale's client,
// checked by every core routine that writes into a sale.
#include <QtTest>
#include <functional>
#include <memory>

#include "ClientRegistry.h"
#include "OtherParams.h"
#include "SaleDocs.h"
#include "SaleExtras.h"
#include "SaleFiles.h"
#include "SaleLines.h"
#include "SalePays.h"
#include "SaleRelations.h"
#include "SaleRights.h"
#include "SaleStore.h"
#include "Seams.h"
#include "TConnection.h"
#include "TSession.h"
#include "TestSession.h"
#include "TestTree.h"
#include "TestRegistry.h"

namespace tst_salerights {

namespace {

// SessionAs takes the user first; this wrapper turns the order round, so calls below read role,
// then user.
TSession session(const QString& role, int user) { return SessionAs(user, role); }

// Clients of the fixture: 101 the user may edit, 102 he may only view, 103 is
// open to another user only, 104 has no rows (open to everybody).
constexpr qint64 kEditable = 101, kViewOnly = 102, kHidden = 103, kOpen = 104;
// kUser is the acting user in the rows with a user or guest role. kOther never logs in: he exists
// only to own the ClientUsers row that closes client 103 to kUser.
constexpr int kUser = 2, kOther = 3;

}  // namespace

// init() runs anew for each data row, so a row never sees what an earlier one wrote. It gives each
// of the four clients one sale with the sum 10; a sale that still holds 10 after a call was not
// written, and the tests save 20 to make the difference visible.
class TestSaleRights : public QObject {
  Q_OBJECT
  std::unique_ptr<TestTree> tree;
  // Declared after the tree, so it is also destroyed before it, in the same order as in cleanup().
  std::unique_ptr<TConnection> db;
  // Filled by init() with the ids the database gave out. Ask only for fixture clients: operator[]
  // on another key would add it with sale 0.
  QHash<qint64, qint64> saleOf;  // client → its sale

  int count(const QString& sql) { return db->Scalar(sql).toInt(); }

private slots:
  void init() {
    // Code that takes the time through Seams sees 1 June 2026, 09:00, whatever day the tests run.
    Seams::SetNow([] { return QDateTime(QDate(2026, 6, 1), QTime(9, 0)); });
    tree = std::make_unique<TestTree>();
    db = tree->Connect();
    for (const qint64 c : {kEditable, kViewOnly, kHidden, kOpen}) {
      db->Exec(QStringLiteral("INSERT INTO Clients (f_InternalId, f_Name) VALUES (@0, 'Клиент')"), {c});
      db->Exec(QStringLiteral("INSERT INTO Sales (f_Client, f_Number, f_Date, f_Summ) VALUES (@0, 1, '2026-05-01', 10)"),
               {c});
      // Must directly follow the insert into Sales: one more insert in between would make this the
      // id of another row.
      saleOf[c] = db->LastInsertId();
    }
    // Three rows for four clients. 102 gets kUser with f_allowEdit 0, and 103 gets only kOther, so
    // it has rows but none for kUser. 104 is left out on purpose, because having no row is what
    // makes a client open.
    db->Exec(QStringLiteral("INSERT INTO ClientUsers (f_client, f_user, f_allowEdit) VALUES (@0, @1, 1), (@2, @1, 0), "
                            "(@3, @4, 1)"),
             {kEditable, kUser, kViewOnly, kHidden, kOther});
  }
  // The connection goes before the tree that made it, and the fixed clock is withdrawn so that it
  // does not reach the next test.
  void cleanup() {
    db.reset();
    tree.reset();
    Seams::SetNow({});
  }

  void whoMayChange_data() {
    QTest::addColumn<QString>("role");
    QTest::addColumn<int>("user");
    QTest::addColumn<qint64>("client");
    QTest::addColumn<bool>("may");
    QTest::newRow("user, edit right") << kRoleUser << kUser << kEditable << true;
    QTest::newRow("user, view only") << kRoleUser << kUser << kViewOnly << false;
    QTest::newRow("user, hidden client") << kRoleUser << kUser << kHidden << false;
    QTest::newRow("user, client open to all") << kRoleUser << kUser << kOpen << true;
    // Same client and user as the row above, so the role alone turns the answer to no.
    QTest::newRow("guest, client open to all") << kRoleGuest << kUser << kOpen << false;
    // User 1 has no ClientUsers row for 103; the administrator passes by role, not by a right on
    // the client.
    QTest::newRow("administrator, hidden client") << kRoleAdmin << 1 << kHidden << true;
    QTest::newRow("unknown role") << QStringLiteral("") << kUser << kOpen << false;
  }
  void whoMayChange() {
    QFETCH(QString, role);
    QFETCH(int, user);
    QFETCH(qint64, client);
    QFETCH(bool, may);
    const TSession s = session(role, user);
    QCOMPARE(SaleRights::MayChangeClient(*db, s, client), may);
    // Asked through the sale, the answer must be the one given for its client; a difference would
    // let a routine that checks by sale disagree with one that checks by client.
    QCOMPARE(SaleRights::MayChangeSale(*db, s, saleOf[client]), may);
  }

  // Saving a sale under another client needs the edit right on both: the
  // client it is stored with and the one it moves to.
  void movingASaleToAnotherClient_data() {
    QTest::addColumn<qint64>("from");
    QTest::addColumn<qint64>("to");
    QTest::addColumn<bool>("allowed");
    // The first two rows fail at the client the sale leaves and the third at the client it goes
    // to. Only the last has the right on both sides: 101 by its row, 104 by having none.
    QTest::newRow("view only to editable") << kViewOnly << kEditable << false;
    QTest::newRow("hidden to editable") << kHidden << kEditable << false;
    QTest::newRow("editable to view only") << kEditable << kViewOnly << false;
    QTest::newRow("editable to open") << kEditable << kOpen << true;
  }
  void movingASaleToAnotherClient() {
    QFETCH(qint64, from);
    QFETCH(qint64, to);
    QFETCH(bool, allowed);
    const qint64 sale = saleOf[from];
    SaleStore::TSaleInput in;
    in.ClientId = to;
    in.Number = QStringLiteral("1");
    in.Date = QStringLiteral("01.05.2026");
    in.Summ = 20;
    const auto saved = SaleStore::SaveSale(*db, session(kRoleUser, kUser), sale, in);
    QCOMPARE(saved.Saved, allowed);
    QCOMPARE(saved.Error, allowed ? QString() : QStringLiteral("Недостаточно прав для изменения данных."));
    // The stored row is read back as well as the result: after a refusal both the client and the
    // sum must be the old ones, so a save that wrote one of them before checking would fail here.
    QCOMPARE(db->Scalar(QStringLiteral("SELECT f_Client FROM Sales WHERE f_Id = @0"), {sale}).toLongLong(),
             allowed ? to : from);
    QCOMPARE(db->Scalar(QStringLiteral("SELECT f_Summ FROM Sales WHERE f_Id = @0"), {sale}).toDouble(),
             allowed ? 20.0 : 10.0);
  }

  void aMissingSaleMayNotBeChanged() {
    QVERIFY(!SaleRights::MayChangeSale(*db, session(kRoleUser, kUser), 9999));
    // Client 0 has no ClientUsers rows either, which for 104 means open to everybody. The zero id
    // therefore needs a refusal of its own.
    QVERIFY(!SaleRights::MayChangeClient(*db, session(kRoleUser, kUser), 0));
  }

  // Every writing routine refuses a view-only user, a hidden client and a
  // guest, and writes nothing; the same call passes on the editable client.
  void writesAreRefused_data() {
    QTest::addColumn<QString>("role");
    QTest::addColumn<qint64>("client");
    QTest::addColumn<bool>("allowed");
    // The three refusals have different causes: a row without the edit right, rows for somebody
    // else only, and a role that may not write even to an open client.
    QTest::newRow("view only") << kRoleUser << kViewOnly << false;
    QTest::newRow("hidden") << kRoleUser << kHidden << false;
    QTest::newRow("guest") << kRoleGuest << kOpen << false;
    QTest::newRow("edit right") << kRoleUser << kEditable << true;
  }
  void writesAreRefused() {
    QFETCH(QString, role);
    QFETCH(qint64, client);
    QFETCH(bool, allowed);
    const TSession s = session(role, kUser);
    const qint64 sale = saleOf[client];
    const QString rights = QStringLiteral("Недостаточно прав для изменения данных.");
    // Adds the row counts of ten tables into one number. HistoryJournal is among them, so a
    // refused call may not leave a journal entry either. An update does not change the number,
    // which is why the sale's sum is compared separately at the end.
    const auto before = [&] {
      return count(QStringLiteral("SELECT (SELECT count(*) FROM Pays) + (SELECT count(*) FROM SaleProducts) + "
                                  "(SELECT count(*) FROM SaleExpenses) + (SELECT count(*) FROM SaleContacts) + "
                                  "(SELECT count(*) FROM Stages) + (SELECT count(*) FROM Docs) + "
                                  "(SELECT count(*) FROM SaleFiles) + (SELECT count(*) FROM Relations) + "
                                  "(SELECT count(*) FROM Sales) + (SELECT count(*) FROM HistoryJournal)"));
    };
    // Rows of the sale made by the administrator, to be deleted by the session.
    const TSession admin = session(kRoleAdmin, 1);
    // Plain SQL passes no rights check, so the refused sessions also have real rows to aim their
    // deletes at. Each id is read before the next insert replaces it.
    db->Exec(QStringLiteral("INSERT INTO Pays (f_Sale, f_Summ) VALUES (@0, 5)"), {sale});
    const qint64 pay = db->LastInsertId();
    db->Exec(QStringLiteral("INSERT INTO SaleExpenses (f_Sale, f_summ) VALUES (@0, 1)"), {sale});
    const qint64 expense = db->LastInsertId();
    db->Exec(QStringLiteral("INSERT INTO SaleContacts (f_sale, f_contact, f_isOur) VALUES (@0, 1, 0)"), {sale});
    const qint64 person = db->LastInsertId();
    db->Exec(QStringLiteral("INSERT INTO Docs (f_Sale, f_TypeName, f_DocNumber) VALUES (@0, 'Счет', '1')"), {sale});
    const qint64 doc = db->LastInsertId();
    db->Exec(QStringLiteral("INSERT INTO SaleProducts (f_Sale, f_Name) VALUES (@0, 'Стол')"), {sale});
    const qint64 line = db->LastInsertId();
    db->Exec(QStringLiteral("INSERT INTO Relations (f_Client, f_Sale) VALUES (@0, @1)"), {client, sale});
    const qint64 relation = db->LastInsertId();
    // Taken after the seeding, so the rows above are already in the number.
    const int start = before();

    // Results: true written, false refused (by its return or TRightsError).
    const auto refusedBy = [&](const std::function<bool()>& call) {
      try {
        return !call();
      } catch (const TRightsError& e) {
        // Only the exact rights text counts as a refusal; in the refused rows an error with
        // another text gives false and fails the comparison below.
        return e.Text() == rights;
      }
    };
    SaleStore::TSaleInput in;
    // The client stays the same, so only the right on the sale's own client is tried here.
    in.ClientId = client;
    in.Number = QStringLiteral("1");
    in.Date = QStringLiteral("01.05.2026");
    in.Summ = 20;
    const auto saved = SaleStore::SaveSale(*db, s, sale, in);
    QCOMPARE(saved.Saved, allowed);
    if (!allowed) QCOMPARE(saved.Error, rights);
    const auto created = SaleStore::CreateSale(*db, s, client, QString());
    QCOMPARE(created.Saved, allowed);
    if (!allowed) QCOMPARE(created.Error, rights);
    SalePays::TPayInput pin;
    pin.Date = QStringLiteral("02.05.2026");
    pin.Summ = 3;
    const auto paid = SalePays::SavePay(*db, s, sale, 0, QStringLiteral("1"), pin);
    QCOMPARE(paid.Saved, allowed);
    if (!allowed) QCOMPARE(paid.Error, rights);
    const auto stage = SaleExtras::SaveStage(*db, s, 0, sale, 1, QString(), QStringLiteral("Этап"), QString());
    QCOMPARE(stage.Saved, allowed);

    SaleLines::TLineInput lin;
    lin.Name = QStringLiteral("Стул");
    lin.SizeText = QStringLiteral("1");
    lin.Size = 1;
    lin.Price = lin.Summ = lin.Total = 2;
    // The elements of a braced list are evaluated from left to right, and the order matters: the
    // line is edited before the last call deletes it, and the expense and the payment are also
    // deleted after the calls that add.
    const bool refusals[] = {
        refusedBy([&] { return SaleLines::AddLine(*db, s, sale, QStringLiteral("1"), lin, 0) > 0; }),
        refusedBy([&] { return SaleLines::EditLine(*db, s, sale, line, QStringLiteral("1"), lin, 0); }),
        refusedBy([&] { return SaleLines::ApplyDiscount(*db, s, sale, 5) > 0; }),
        refusedBy([&] { return SaleExtras::SaveExpense(*db, s, sale, client, 0, false, QStringLiteral("1"),
                                                       QStringLiteral("Доставка"), 4) > 0; }),
        refusedBy([&] { return SaleExtras::AddPerson(*db, s, sale, 1, true) > 0; }),
        refusedBy([&] {
          // No result is looked at here, so a refusal can show itself only as a TRightsError;
          // reaching the return means the call went through. SaveSaleValues below is handled in
          // the same way.
          SaleExtras::DeletePerson(*db, s, person);
          return true;
        }),
        refusedBy([&] {
          OtherParams::SaveSaleValues(*db, s, sale, QStringLiteral("1"), {});
          return true;
        }),
        refusedBy([&] {
          qint64 id = 0;
          return SaleFiles::AddLink(*db, s, {client, sale, QStringLiteral("1")}, QStringLiteral("http://x.test"),
                                    &id) == SaleFiles::TResult::Done;
        }),
        refusedBy([&] { return SaleRelations::Delete(*db, s, {client, sale, QStringLiteral("1"), {}}, relation); }),
        refusedBy([&] { return SaleDocs::Delete(*db, s, sale, client, doc); }),
        refusedBy([&] { return SaleExtras::DeleteExpense(*db, s, sale, expense, QStringLiteral("1")); }),
        refusedBy([&] { return SalePays::DeletePay(*db, s, sale, pay, QStringLiteral("1")); }),
        refusedBy([&] {
          return SaleLines::DeleteLines(*db, s, sale, QStringLiteral("1"), {line}) > 0;
        }),
    };
    // The message is the position in the list counted from 0, so a failure printing 5 points to
    // DeletePerson.
    for (int i = 0; i < int(std::size(refusals)); ++i) QVERIFY2(refusals[i] == !allowed, qPrintable(QString::number(i)));
    if (!allowed) {
      QCOMPARE(before(), start);
      QCOMPARE(db->Scalar(QStringLiteral("SELECT f_Summ FROM Sales WHERE f_Id = @0"), {sale}).toDouble(), 10.0);
    }
    Q_UNUSED(admin);
  }
};

ORVANTA_TEST_MAIN(TestSaleRights);

}  // namespace tst_salerights
#include "tst_salerights.moc"
