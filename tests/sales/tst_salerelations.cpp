// Relations of a sale on the sale editor's page "Отношения", with the
// reminders of planned relations, through the offscreen platform against a
// real database.
#include <QCheckBox>
#include <QSpinBox>
#include <QTableView>
#include <QToolButton>
#include <QtTest>
#include <memory>

#include "SaleRelations.h"
#include "SaleStore.h"
#include "ScriptedPrompter.h"
#include "Seams.h"
#include "TConnection.h"
#include "TDataSet.h"
#include "TDateEdit.h"
#include "TGrid.h"
#include "TPropertyGrid.h"
#include "TSession.h"
#include "TestSession.h"
#include "TestTree.h"
#include "TfmSaleEditor.h"
#include "TSaleRelationsPage.h"
#include "WindowControls.h"
#include "TestRegistry.h"

namespace tst_salerelations {

// Drives the relations page of the sale editor through its property rows, grid and buttons, and
// checks the Relations, Remembers and HistoryJournal tables behind it. A test opens the editor on
// the sale, fills the rows with type() or loads a stored relation with pick(), then presses the
// add, change or delete button. A relation and its reminder are tied by a link number:
// Relations.f_GUID equals Remembers.f_RelGUID. init() and cleanup() surround a test with its own
// database, editor, user and fixed clock, and some tests put their own source of random numbers in
// place.
class TestSaleRelations : public QObject {
  Q_OBJECT
  std::unique_ptr<TestTree> tree;
  std::unique_ptr<TConnection> db;
  std::unique_ptr<TfmSaleEditor> editor;
  TSession session;  // the editor's user
  const qint64 client = 7001;
  qint64 sale = 0;

  // Hands back the variant unconverted, because some tests must tell a null from a zero: a null
  // column gives an invalid variant.
  QVariant value(const QString& sql, const QVariantList& params = {}) { return db->Scalar(sql, params); }
  int count(const QString& sql, const QVariantList& params = {}) { return value(sql, params).toInt(); }
  // Filters by the kind of relation history, so lines of other kinds, such as those about the sale
  // itself, do not disturb the comparison. The order of the ids is the order of writing, which
  // lets a test look at the newest line with last().
  QStringList lines() {
    QStringList out;
    TDataSet q(db.get());
    q.SQL = QStringLiteral("SELECT f_Text FROM HistoryJournal WHERE f_type = @0 ORDER BY f_id");
    q.Params = {SaleRelations::kHistoryKind};
    q.Open();
    for (q.First(); !q.Eof(); q.Next()) out << q.Value(0).toString();
    return out;
  }
  // Sets the sale and the client before show(), since they decide what the editor loads. The page
  // is not brought to the front: its controls are reached by name and work without that.
  void open() {
    editor->Tag = int(sale);
    editor->ClientId = client;
    editor->show();
  }
  void type(const QString& relationType, const QDate& date, const QString& note, bool plan) {
    Control<TPropertyRow>(*editor, "relTypeRow")->SetValue(relationType);
    // An invalid date is passed as an empty variant, so the row is really emptied and does not
    // hold a date value that is null.
    Control<TPropertyRow>(*editor, "relDateRow")->SetValue(date.isValid() ? QVariant(date) : QVariant());
    Control<TPropertyRow>(*editor, "relNoteRow")->SetValue(note);
    Control<QCheckBox>(*editor, "relPlanCheck")->setChecked(plan);
  }
  // Takes the highest id as the newest relation, so call it straight after the insert it is meant
  // to find. On an empty table the null maximum converts to 0.
  qint64 lastRelation() { return value(QStringLiteral("SELECT max(f_Id) FROM Relations")).toLongLong(); }
  // Selects the relation on the list, then calls the click handler, because moving the current row
  // alone is not the click that loads the rows. A failed QVERIFY leaves just this helper, so the
  // test goes on but is marked as failed.
  void pick(qint64 relation) {
    QVERIFY(Control<TGrid>(*editor, "relGrid")->LocateKey(relation));
    editor->Relations().cxGridDBTableView6CellClick();
  }

private slots:
  void init() {
    Seams::SetNow([] { return QDateTime(QDate(2026, 6, 3), QTime(9, 0)); });
    tree = std::make_unique<TestTree>();
    db = tree->Connect();
    db->Exec(QStringLiteral("INSERT INTO Clients (f_InternalId, f_Name) VALUES (@0, 'ООО «Клиент»')"), {client});
    // The one contact the tests know: its two phone numbers and its address are what the rows must
    // show once its name is entered.
    db->Exec(QStringLiteral("INSERT INTO Contacts (f_Client, f_FullName, f_WorkPhone, f_MobilePhone, f_EMail) "
                            "VALUES (@0, 'Иванов Иван', '111', '222', 'ivanov@example.ru')"),
             {client});
    session = SessionAs(1, kRoleAdmin, QStringLiteral("admin"), true);
    // The date given here and the sale's number 1 make up the text "№1 от 01.02.2026" that a
    // relation stores for its sale.
    sale = SaleStore::CreateSale(*db, session, client, QStringLiteral("01.02.2026")).SaleId;
    editor = std::make_unique<TfmSaleEditor>(db.get(), session);
  }
  void cleanup() {
    editor.reset();
    db.reset();
    tree.reset();
    session.Clear();
    Seams::SetNow({});
    // The function set by relationWithoutLinkNumber() refers to a local list of that test, so it
    // must be removed before another test draws a number.
    Seams::SetRandom({});
  }

  // Adding writes the relation with its sale text and a link number, no
  // history; a click takes it into the editor; a change writes its line.
  void addPickAndChange() {
    ScriptedPrompter prompter;
    open();
    QVERIFY(Control<TGrid>(*editor, "relGrid")->FilterRowVisible());
    QCOMPARE(Control<TPropertyGrid>(*editor, "relVerticalGrid")->Row(QStringLiteral("relNumberRelationRow"))->Caption(),
             QStringLiteral("Номер отношения"));
    // A known contact fills the three rows; another name leaves them.
    Control<TPropertyRow>(*editor, "relContactNameRow")->SetValue(QStringLiteral("Иванов Иван"));
    // The test raises the signal itself, as an edit by the user would, because the search for the
    // contact hangs on it.
    emit Control<TPropertyRow>(*editor, "relContactNameRow")->changed();
    QCOMPARE(Control<TPropertyRow>(*editor, "relWorkPhone")->Text(), QStringLiteral("111"));
    QCOMPARE(Control<TPropertyRow>(*editor, "relMobilePhone")->Text(), QStringLiteral("222"));
    QCOMPARE(Control<TPropertyRow>(*editor, "relEmail")->Text(), QStringLiteral("ivanov@example.ru"));
    QCOMPARE(Control<TPropertyRow>(*editor, "relEmail")->LinkUrl(), QUrl(QStringLiteral("mailto:ivanov@example.ru")));
    Control<TPropertyRow>(*editor, "relContactNameRow")->SetValue(QStringLiteral("Некто"));
    emit Control<TPropertyRow>(*editor, "relContactNameRow")->changed();
    // The name "Некто" belongs to no contact, so the phone found for the previous name must stay
    // instead of being blanked.
    QCOMPARE(Control<TPropertyRow>(*editor, "relWorkPhone")->Text(), QStringLiteral("111"));
    Control<TPropertyRow>(*editor, "relContactNameRow")->SetValue(QStringLiteral("Иванов Иван"));
    // The apostrophes in the note would break a statement put together from text; the same note is
    // expected unchanged in the column and, after pick(), in the row.
    type(QStringLiteral("Встреча"), QDate(2026, 5, 4), QStringLiteral("Обсудили 'цену'"), false);
    Control<TPropertyRow>(*editor, "relMethodRow")->SetValue(QStringLiteral("Телефон"));
    Control<QToolButton>(*editor, "relAddButton")->click();

    const qint64 id = lastRelation();
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM Relations")), 1);
    QCOMPARE(value(QStringLiteral("SELECT f_Sale_Text FROM Relations")).toString(), QStringLiteral("№1 от 01.02.2026"));
    QCOMPARE(value(QStringLiteral("SELECT f_Sale FROM Relations")).toLongLong(), sale);
    QCOMPARE(value(QStringLiteral("SELECT f_Client FROM Relations")).toLongLong(), client);
    // A number left empty is stored as null and not as 0, while the link number on the next line
    // is drawn even though no reminder is planned.
    QVERIFY(!value(QStringLiteral("SELECT f_RelationNumber FROM Relations")).isValid());
    QVERIFY(value(QStringLiteral("SELECT f_GUID FROM Relations")).toLongLong() != 0);
    QCOMPARE(value(QStringLiteral("SELECT f_Note FROM Relations")).toString(), QStringLiteral("Обсудили 'цену'"));
    QCOMPARE(value(QStringLiteral("SELECT f_user FROM Relations")).toInt(), 1);
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM Remembers")), 0);
    QVERIFY(lines().isEmpty());
    // The editor is emptied; the list shows the relation.
    QCOMPARE(Control<TPropertyRow>(*editor, "relTypeRow")->Text(), QString());
    QVERIFY(Control<TPropertyRow>(*editor, "relDateRow")->Value().toDate().isNull());
    QCOMPARE(Control<TGrid>(*editor, "relGrid")->RowCount(), 1);
    QCOMPARE(Control<TGrid>(*editor, "relGrid")->Model()->index(0, Control<TGrid>(*editor, "relGrid")->Model()->FieldColumn(QStringLiteral("f_TypeName")))
                 .data().toString(),
             QStringLiteral("Встреча"));

    // The rows were emptied by the addition, so what they show after this call can only have come
    // from the stored relation.
    pick(id);
    QCOMPARE(Control<TPropertyRow>(*editor, "relTypeRow")->Text(), QStringLiteral("Встреча"));
    QCOMPARE(Control<TPropertyRow>(*editor, "relMethodRow")->Text(), QStringLiteral("Телефон"));
    QCOMPARE(Control<TPropertyRow>(*editor, "relDateRow")->Value().toDate(), QDate(2026, 5, 4));
    QCOMPARE(Control<TPropertyRow>(*editor, "relWorkPhone")->Text(), QStringLiteral("111"));
    QCOMPARE(Control<TPropertyRow>(*editor, "relNoteRow")->Text(), QStringLiteral("Обсудили 'цену'"));

    // A change of the type only; the relation has no number.
    Control<TPropertyRow>(*editor, "relTypeRow")->SetValue(QStringLiteral("Звонок"));
    Control<QToolButton>(*editor, "relEditButton")->click();
    // The line names just the changed field, and the text after "№" follows at once because the
    // relation has no number yet.
    QCOMPARE(lines(), QStringList{QStringLiteral("Для продажи  \"1\" изменено отношение №Тип на \"Звонок\"; ")});
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM Relations")), 1);

    // A number is written; an emptied date is left out of the line; saving
    // with no number keeps the old one.
    pick(id);
    Control<TPropertyRow>(*editor, "relNumberRelationRow")->SetValue(3.0);
    Control<TPropertyRow>(*editor, "relDateRow")->SetValue(QVariant());
    Control<QToolButton>(*editor, "relEditButton")->click();
    // The line carries the number as it is after the change: "№3" followed by the changed field
    // "Номер". The date is set to null in the table without being mentioned.
    QCOMPARE(lines().last(), QStringLiteral("Для продажи  \"1\" изменено отношение №3Номер на \"3\"; "));
    QCOMPARE(value(QStringLiteral("SELECT f_RelationNumber FROM Relations")).toDouble(), 3.0);
    QVERIFY(!value(QStringLiteral("SELECT f_Date FROM Relations")).isValid());
    pick(id);
    Control<TPropertyRow>(*editor, "relNumberRelationRow")->SetValue(QVariant());
    Control<QToolButton>(*editor, "relEditButton")->click();
    // The line is built from the emptied row, so nothing follows "№", although the stored number
    // remains 3.
    QCOMPARE(lines().last(), QStringLiteral("Для продажи  \"1\" изменено отношение №"));
    QCOMPARE(value(QStringLiteral("SELECT f_RelationNumber FROM Relations")).toDouble(), 3.0);
    pick(id);
    // A zero is treated like an empty number and does not replace the stored 3 either.
    Control<TPropertyRow>(*editor, "relNumberRelationRow")->SetValue(0.0);
    Control<QToolButton>(*editor, "relEditButton")->click();
    QCOMPARE(value(QStringLiteral("SELECT f_RelationNumber FROM Relations")).toDouble(), 3.0);
    QVERIFY(prompter.shown.isEmpty());
  }

  // "Сохранить изменения" on an empty list adds a relation.
  void changeOnEmptyListAdds() {
    open();
    type(QStringLiteral("Письмо"), QDate(2026, 5, 5), QString(), false);
    Control<QToolButton>(*editor, "relEditButton")->click();
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM Relations WHERE f_Sale = @0"), {sale}), 1);
    // The relation has to be complete although it came in through the change button, so it gets a
    // link number just as one from the add button does.
    QVERIFY(value(QStringLiteral("SELECT f_GUID FROM Relations")).toLongLong() != 0);
  }

  // The reminder of a relation in each state of the box, with and without a
  // reminder already linked.
  void reminder_data() {
    QTest::addColumn<bool>("plan");
    QTest::addColumn<QString>("existing");  // "" none, else its status
    QTest::addColumn<int>("reminders");
    QTest::addColumn<QString>("status");
    // With the box ticked the relation ends up with one open reminder, whether it is created or
    // reopened. Unticked, an open reminder is closed and a missing one is not created.
    QTest::newRow("planned, none") << true << QString() << 1 << QStringLiteral("Открыто");
    QTest::newRow("planned, closed one") << true << QStringLiteral("Закрыто") << 1 << QStringLiteral("Открыто");
    QTest::newRow("not planned, open one") << false << QStringLiteral("Открыто") << 1 << QStringLiteral("Закрыто");
    QTest::newRow("not planned, none") << false << QString() << 0 << QString();
  }
  void reminder() {
    QFETCH(bool, plan);
    QFETCH(QString, existing);
    // The fixed link number 4242 ties this relation to the reminder inserted below. It is not
    // zero, so saving must keep it and not draw a new one.
    db->Exec(QStringLiteral("INSERT INTO Relations (f_Client, f_Sale, f_Date, f_Note, f_GUID) "
                            "VALUES (@0, @1, '2026-05-04 00:00:00', 'Позвонить', 4242)"),
             {client, sale});
    const qint64 id = lastRelation();
    if (!existing.isEmpty())
      db->Exec(QStringLiteral("INSERT INTO Remembers (f_Client, f_user, f_RelGUID, f_Date, f_Note, f_Status) "
                              "VALUES (@0, 1, 4242, '2026-01-01 00:00:00', 'Старая', @1)"),
               {client, existing});
    open();
    pick(id);
    Control<TPropertyRow>(*editor, "relDateRow")->SetValue(QDate(2026, 7, 7));  // never moves an existing reminder
    Control<QCheckBox>(*editor, "relPlanCheck")->setChecked(plan);
    Control<QToolButton>(*editor, "relEditButton")->click();
    QTEST(count(QStringLiteral("SELECT count(*) FROM Remembers")), "reminders");
    QCOMPARE(value(QStringLiteral("SELECT f_GUID FROM Relations WHERE f_Id = @0"), {id}).toLongLong(), 4242);
    QFETCH(QString, status);
    // No reminder is expected in this row, so there is no status, date or note left to compare.
    if (status.isEmpty()) return;
    QCOMPARE(value(QStringLiteral("SELECT f_Status FROM Remembers WHERE f_RelGUID = 4242")).toString(), status);
    const QString date = value(QStringLiteral("SELECT f_Date FROM Remembers WHERE f_RelGUID = 4242")).toString();
    const QString note = value(QStringLiteral("SELECT f_Note FROM Remembers WHERE f_RelGUID = 4242")).toString();
    // A new reminder takes its date from the edited row, 2026-07-07, and not from the stored
    // 2026-05-04. A linked one changes its status and keeps its own date and note, as the other
    // branch checks.
    if (existing.isEmpty()) {
      QVERIFY2(date.startsWith(QStringLiteral("2026-07-07")), qPrintable(date));
      QCOMPARE(note, QStringLiteral("Позвонить"));
      QCOMPARE(value(QStringLiteral("SELECT f_Client FROM Remembers")).toLongLong(), client);
    } else {
      QVERIFY2(date.startsWith(QStringLiteral("2026-01-01")), qPrintable(date));
      QCOMPARE(note, QStringLiteral("Старая"));
    }
  }

  // A relation written elsewhere without a link number gets one before its
  // reminder is looked up: another reminder stored with 0 is left alone.
  // Drawn numbers already held are drawn again.
  void relationWithoutLinkNumber_data() {
    // A zero and a null both count as a missing link number.
    QTest::addColumn<QVariant>("stored");
    QTest::newRow("0") << QVariant(0);
    QTest::newRow("empty") << QVariant();
  }
  void relationWithoutLinkNumber() {
    QFETCH(QVariant, stored);
    db->Exec(QStringLiteral("INSERT INTO Relations (f_Client, f_Sale, f_GUID) VALUES (@0, @1, @2)"),
             {client, sale, stored});
    const qint64 id = lastRelation();
    // This relation holds 77, and the second reminder below holds 88, so a drawn number has to be
    // checked against both tables.
    db->Exec(QStringLiteral("INSERT INTO Relations (f_Client, f_GUID) VALUES (@0, 77)"), {client});
    db->Exec(QStringLiteral("INSERT INTO Remembers (f_Client, f_RelGUID, f_Status, f_Note) VALUES (@0, 0, 'Открыто', 'Чужое')"),
             {client});
    db->Exec(QStringLiteral("INSERT INTO Remembers (f_Client, f_RelGUID, f_Status, f_Note) VALUES (@0, 88, 'Открыто', 'Другое')"),
             {client});
    // 0 is refused because it means no number, 77 is held by a relation and 88 by a reminder, so
    // 99 is the first one that can be used. A fifth draw would take from an empty list, and a
    // skipped check would leave numbers over.
    QList<qint64> draws = {0, 77, 88, 99};
    Seams::SetRandom([&draws](qint64, qint64) { return draws.takeFirst(); });
    open();
    pick(id);
    // Unticked is the telling case: looking for a reminder with link number 0 would find the
    // unrelated one and close it.
    Control<QCheckBox>(*editor, "relPlanCheck")->setChecked(false);
    Control<QToolButton>(*editor, "relEditButton")->click();
    QCOMPARE(value(QStringLiteral("SELECT f_GUID FROM Relations WHERE f_Id = @0"), {id}).toLongLong(), 99);
    QCOMPARE(value(QStringLiteral("SELECT f_Status FROM Remembers WHERE f_RelGUID = 0")).toString(),
             QStringLiteral("Открыто"));
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM Remembers")), 2);
    QVERIFY(draws.isEmpty());
  }

  // A planned relation without a date gets a reminder on 30.12.1899.
  void plannedWithoutDate() {
    open();
    type(QStringLiteral("Звонок"), QDate(), QStringLiteral("Перезвонить"), true);
    Control<QToolButton>(*editor, "relAddButton")->click();
    const QString date = value(QStringLiteral("SELECT f_Date FROM Remembers")).toString();
    QVERIFY2(date.startsWith(QStringLiteral("1899-12-30")), qPrintable(date));
    QCOMPARE(value(QStringLiteral("SELECT f_Status FROM Remembers")).toString(), QStringLiteral("Открыто"));
    // The two numbers are compared with each other because the value is drawn at random here and
    // cannot be written down in advance.
    QCOMPARE(value(QStringLiteral("SELECT f_RelGUID FROM Remembers")), value(QStringLiteral("SELECT f_GUID FROM Relations")));
    // Unticked it is closed, ticked again the same one is reopened.
    pick(lastRelation());
    Control<QCheckBox>(*editor, "relPlanCheck")->setChecked(false);
    Control<QToolButton>(*editor, "relEditButton")->click();
    QCOMPARE(value(QStringLiteral("SELECT f_Status FROM Remembers")).toString(), QStringLiteral("Закрыто"));
    pick(lastRelation());
    Control<QCheckBox>(*editor, "relPlanCheck")->setChecked(true);
    Control<QToolButton>(*editor, "relEditButton")->click();
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM Remembers")), 1);
    QCOMPARE(value(QStringLiteral("SELECT f_Status FROM Remembers")).toString(), QStringLiteral("Открыто"));
  }

  // Deleting asks, writes its line and leaves the reminder open; a guest adds
  // and changes relations but deletes none.
  void deleteAndGuest() {
    ScriptedPrompter prompter;
    open();
    Control<QToolButton>(*editor, "relDeleteButton")->click();
    QCOMPARE(prompter.Texts(), QStringList{QStringLiteral("В списке нет записей.")});
    // Set before type(), which leaves the number row alone; the 5 comes back in the line about the
    // deletion.
    Control<TPropertyRow>(*editor, "relNumberRelationRow")->SetValue(5.0);
    type(QStringLiteral("Звонок"), QDate(2026, 5, 4), QString(), true);
    Control<QToolButton>(*editor, "relAddButton")->click();
    // Drops the message about the empty list, so that the next comparison sees the question alone.
    prompter.Clear();
    prompter.Answer(false);
    // The button works on the current row of the list, so no pick() is needed after the addition.
    Control<QToolButton>(*editor, "relDeleteButton")->click();
    QCOMPARE(prompter.Texts(), QStringList{QStringLiteral("Удалить выбранную запись?")});
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM Relations")), 1);
    prompter.Answer(true);
    Control<QToolButton>(*editor, "relDeleteButton")->click();
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM Relations")), 0);
    QCOMPARE(lines(), QStringList{QStringLiteral("Для продажи  \"1\" удалено отношение №5")});
    // Deleting the relation does not touch its reminder, which was created by the ticked box and
    // stays open without a relation.
    QCOMPARE(value(QStringLiteral("SELECT f_Status FROM Remembers")).toString(), QStringLiteral("Открыто"));
    QCOMPARE(Control<TGrid>(*editor, "relGrid")->RowCount(), 0);

    // Closes the editor before the user changes, and open() then loads the same sale again with
    // the guest's rights.
    editor->btnExitClick();
    session = SessionAs(5, kRoleGuest);
    prompter.Clear();
    open();
    // A guest changes no relation of a sale: nothing is written.
    type(QStringLiteral("Звонок"), QDate(2026, 5, 6), QStringLiteral("Гость"), false);
    Control<QToolButton>(*editor, "relAddButton")->click();
    // The user id 5 picks out rows written by the guest, and the count of the whole table then
    // shows that no relation was stored under another user either.
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM Relations WHERE f_user = 5")), 0);
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM Relations")), 0);
  }
};

ORVANTA_TEST_MAIN(TestSaleRelations);

}  // namespace tst_salerelations
#include "tst_salerelations.moc"
