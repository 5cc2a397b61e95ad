// The main information of a client without the card: client numbers, the
// save with its history lines, the default contact, rights, reminders count,
// the contact summary and the tab-settings file.
#include <QFile>
#include <QtTest>
#include <memory>

#include "ClientCardTabs.h"
#include "ClientMainInfo.h"
#include "ClientNumbers.h"
#include "Errors.h"
#include "Seams.h"
#include "TConnection.h"
#include "TDataSet.h"
#include "TSession.h"
#include "TestTree.h"
#include "TestRegistry.h"

namespace tst_clientmaininfo {

using namespace ClientMainInfo;

namespace {

// A session put together by hand, without a login. The id matters: the history check looks for
// f_user = 1, and the login is the one stored as the owner of clients created with this session.
TSession admin() {
  TSession s;
  s.LoggedIn = true;
  s.UserId = 1;
  s.UserLogin = QStringLiteral("admin");
  s.UserAccess = kRoleAdmin;
  return s;
}

// Returns the journal texts of one client in the order they were written, so a comparison checks
// the order as well. A row of another kind adds an extra string to the list, which makes the
// caller's comparison of texts or size fail without a separate check.
QStringList history(TConnection& db, qint64 client) {
  QStringList out;
  TDataSet q(&db);
  q.SQL = QStringLiteral("SELECT f_Text, f_type, f_user FROM HistoryJournal WHERE f_objectId = @0 ORDER BY f_id");
  q.Params = {client};
  q.Open();
  for (int r = 0; r < q.RecordCount(); ++r) {
    out << q.ValueAt(r, 0).toString();
    if (q.ValueAt(r, 1).toString() != kHistoryKind) out << QStringLiteral("не тот вид");
  }
  return out;
}

// A column name cannot be bound as a parameter, so it is joined into the SQL text; pass only fixed
// names from the tests. The client number is bound. A NULL column is told from a filled one by
// isValid().
QVariant column(TConnection& db, qint64 client, const QString& name) {
  return db.Scalar(QStringLiteral("SELECT ") + name + QStringLiteral(" FROM Clients WHERE f_InternalId = @0"),
                   {client});
}

// Draws the numbers given, then 1, 2, 3 …
void drawNumbers(QList<qint64> numbers) {
  // The function handed to Seams outlives this call, so it must own its state. Shared pointers
  // also keep one common position if the function is copied: a copied queue would hand out the
  // same number again.
  auto queue = std::make_shared<QList<qint64>>(numbers);
  auto next = std::make_shared<qint64>(1);
  Seams::SetRandom([queue, next](qint64 lo, qint64 hi) {
    // The range is part of what is tested: client numbers are drawn from 1 to 99999999. Q_ASSERT
    // checks it only in builds where assertions are on.
    Q_ASSERT(lo == 1 && hi == 99999999);
    return queue->isEmpty() ? (*next)++ : queue->takeFirst();
  });
}

}  // namespace

// Tests of the main information against a real database. The usual path is CreateClient, Load into
// a TMainInfo, a change to it, then SaveExisting; the result is read back with column() and
// history(), straight from the tables, so that a mistake in Load cannot hide one in the save.
// Random numbers and the clock are replaced through Seams for the time of a test, which makes
// client numbers and time stamps predictable.
class TestClientMainInfo : public QObject {
  Q_OBJECT

  std::unique_ptr<TestTree> m_tree;
  // Declared after m_tree so that it is destroyed before it, the same order that cleanup keeps.
  std::unique_ptr<TConnection> m_db;
  TConnection& db() { return *m_db; }

  // Returns the id of the new row, for use as TSession::UserId. The id is taken from the last
  // insert on this connection, so no other insert may come between the two statements.
  int addUser(const QString& login, const QString& role) {
    db().Exec(QStringLiteral("INSERT INTO Users (f_Login, f_Access) VALUES (@0, @1)"), {login, role});
    return int(db().LastInsertId());
  }

private slots:
  void init() {
    m_tree = std::make_unique<TestTree>();
    m_db = m_tree->Connect();
    // Without further setup clients get the numbers 1, 2, 3. A test that needs known numbers calls
    // drawNumbers again, which replaces this source.
    drawNumbers({});
    // The fixed clock is what lets the tests expect "2024-05-14 10:30:00" as a literal in
    // f_UpdateDate and in the journal.
    Seams::SetNow([] { return QDateTime(QDate(2024, 5, 14), QTime(10, 30)); });
  }
  void cleanup() {
    m_db.reset();
    m_tree.reset();
    // The replacements are kept in Seams, not in this object, so they would stay in force after
    // the test if they were not cleared here.
    Seams::SetRandom({});
    Seams::SetNow({});
  }

  void nameSelects() {
    const QString s = NameSelects();
    // The fragment is joined into a longer column list: it opens with a space, separates its parts
    // with commas and must end without one.
    QVERIFY(s.startsWith(
        QStringLiteral(" (SELECT f_Value FROM CollectionValue WHERE f_Id = f_HowKnow) AS f_HowKnowName, ")));
    QCOMPARE(s.count(QStringLiteral("SELECT f_Value")), 20);
    // The exception among the aliases: f_sost keeps its own name, while the first and last
    // subselects add "Name" to theirs.
    QVERIFY(s.contains(QStringLiteral("f_Id = f_sost) AS f_sost,")));
    QVERIFY(s.endsWith(QStringLiteral("f_Id = f_UrStreet) AS f_UrStreetName")));
  }

  void numbersAreRedrawnWhenTaken() {
    // The first client takes 4242. The second draws 4242 twice, is refused both times, and gets 77
    // on its third draw, so the list is used up exactly.
    drawNumbers({4242, 4242, 4242, 77});
    const TSession s = admin();
    QCOMPARE(CreateClient(db(), s, QStringLiteral("Первый"), 0), 4242);
    QCOMPARE(CreateClient(db(), s, QStringLiteral("Второй"), 5), 77);  // 4242 twice refused by the index
    QCOMPARE(column(db(), 77, QStringLiteral("f_Name")).toString(), QStringLiteral("Второй"));
    QCOMPARE(column(db(), 77, QStringLiteral("f_folder")).toInt(), 5);
    QCOMPARE(column(db(), 77, QStringLiteral("f_vladelec")).toString(), QStringLiteral("admin"));
    QVERIFY(!column(db(), 4242, QStringLiteral("f_folder")).isValid());  // no folder: none stored
    QCOMPARE(db().Scalar(QStringLiteral("SELECT COUNT(*) FROM Clients")).toInt(), 2);
  }

  void numberRangeIsExhaustedLoudly() {
    drawNumbers({});
    // The first client takes 9 and later draws give 9 again, so no free number can turn up. The
    // second creation has to end with TDbError instead of drawing forever.
    Seams::SetRandom([](qint64, qint64) { return qint64(9); });
    ClientNumbers::CreateClient(db(), {});
    QVERIFY_THROWS_EXCEPTION(TDbError, ClientNumbers::CreateClient(db(), {}));
    QVERIFY_THROWS_EXCEPTION(TDbError,
                             ClientNumbers::CreateClient(db(), {{QStringLiteral("f_Name; DROP TABLE x"), 1}}));
  }

  // The info is filled by hand rather than loaded. The name, the owner and the empty fields agree
  // with the row that CreateClient made, so only the four watched fields that differ give lines.
  // The full-name choice and the creation date are saved without one.
  void newClientHistoryLeavesOutTheName() {
    const TSession s = admin();
    drawNumbers({1234});
    const qint64 n = CreateClient(db(), s, QStringLiteral("ООО \"Ромашка\""), 0);
    TMainInfo info;
    info.Name = QStringLiteral("ООО \"Ромашка\"");
    info.ShortName = QStringLiteral("Ромашка");
    info.INN = QStringLiteral("7701234567");
    info.Phone = QStringLiteral("+7 495 111-22-33");
    info.Type = QStringLiteral("Оптовик");
    info.Vladelec = QStringLiteral("admin");
    info.NameUseForDoc = kFullNameChoice;
    info.CreateDate = QDate(2024, 5, 14);
    QCOMPARE(SaveExisting(db(), s, n, info), TSaveResult::Saved);
    // The quotes inside the name are not escaped in the line, which is why two of them stand
    // together after "Ромашка".
    QCOMPARE(history(db(), n),
             (QStringList{
                 QStringLiteral("Для клиента \"ООО \"Ромашка\"\" Изменено краткое наименование на \"Ромашка\""),
                 QStringLiteral("Для клиента \"ООО \"Ромашка\"\" Изменено ИНН на \"7701234567\""),
                 QStringLiteral("Для клиента \"ООО \"Ромашка\"\" Изменен телефон на \"+7 495 111-22-33\""),
                 QStringLiteral("Для клиента \"ООО \"Ромашка\"\" Изменен тип на \"Оптовик\"")}));
    // The administrator may add list values: the type is stored as its id.
    const QVariant typeId = column(db(), n, QStringLiteral("f_Type"));
    // The id has to lead to the typed text within list 10, the one that holds client types.
    QCOMPARE(db().Scalar(QStringLiteral("SELECT f_Value FROM CollectionValue WHERE f_Id = @0 AND f_Collection = 10"),
                         {typeId})
                 .toString(),
             QStringLiteral("Оптовик"));
    // The creation date comes from the card and has no time of day, so it is stored as midnight;
    // the update date comes from the replaced clock.
    QCOMPARE(column(db(), n, QStringLiteral("f_createDate")).toString(), QStringLiteral("2024-05-14 00:00:00"));
    QCOMPARE(column(db(), n, QStringLiteral("f_UpdateDate")).toString(), QStringLiteral("2024-05-14 10:30:00"));
    QCOMPARE(column(db(), n, QStringLiteral("f_NameUseForDoc")).toString(), kFullNameChoice);
    // The history line carries the user and the time.
    QCOMPARE(db().Scalar(QStringLiteral("SELECT COUNT(*) FROM HistoryJournal WHERE f_user = 1 AND "
                                        "f_dateTime = '2024-05-14 10:30:00'"))
                 .toInt(),
             4);
    // Saved again unchanged: nothing more in the history.
    QCOMPARE(SaveExisting(db(), s, n, info), TSaveResult::Saved);
    // By now f_Type holds an id while info.Type still holds "Оптовик". The save must bring both to
    // the same form before comparing, or this second save would report a changed type.
    QCOMPARE(history(db(), n).size(), 4);
  }

  // The owner changes only when an administrator's card says its owner row
  // was changed; an empty owner stays empty (no saving user's login, no false
  // history line), an empty row never empties it.
  void ownerChangesOnlyWhenTheRowWasChanged_data() {
    // The columns are the stored owner, the role of the saving user, the text in the owner row,
    // whether the card says that row was changed, and then the expected owner and history lines.
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("role");
    QTest::addColumn<QString>("row");
    QTest::addColumn<bool>("changed");
    QTest::addColumn<QString>("owner");
    QTest::addColumn<QStringList>("lines");
    const QStringList none;
    // The card may show "admin" although nothing is stored. Comparing texts alone would take that
    // for a change from "" to "admin"; the flag prevents it.
    QTest::newRow("empty owner, row shows a login, untouched") << "" << kRoleAdmin << "admin" << false << "" << none;
    QTest::newRow("empty owner, empty row") << "" << kRoleAdmin << "" << false << "" << none;
    // The flag is not enough by itself: with an empty row the stored "пётр" stays.
    QTest::newRow("owner kept by an empty row") << "пётр" << kRoleAdmin << "" << true << "пётр" << none;
    QTest::newRow("administrator changes the owner")
        << "пётр" << kRoleAdmin << "admin" << true << "admin"
        << QStringList{QStringLiteral("Для клиента \"Без владельца\" Изменен владелец на \"admin\"")};
    QTest::newRow("administrator, row untouched") << "пётр" << kRoleAdmin << "admin" << false << "пётр" << none;
    // The role is checked in the save, so a changed flag from an ordinary user's card has no
    // effect, and the save still succeeds.
    QTest::newRow("a user may not change it") << "пётр" << kRoleUser << "admin" << true << "пётр" << none;
  }
  void ownerChangesOnlyWhenTheRowWasChanged() {
    QFETCH(QString, stored);
    QFETCH(QString, role);
    QFETCH(QString, row);
    QFETCH(bool, changed);
    QFETCH(QString, owner);
    QFETCH(QStringList, lines);
    TSession s = admin();
    s.UserAccess = role;
    drawNumbers({4321});
    // Created by the administrator whatever the role under test. Creation stores the creator's
    // login as the owner, so the starting owner of the row is written afterwards by a direct
    // update.
    const qint64 n = CreateClient(db(), admin(), QStringLiteral("Без владельца"), 0);
    db().Exec(QStringLiteral("UPDATE Clients SET f_vladelec = @0 WHERE f_InternalId = @1"), {stored, n});
    TMainInfo info;
    // Loading first makes the other fields equal to the stored ones, so any history line can only
    // come from the owner.
    QVERIFY(Load(db(), n, info));
    info.Vladelec = row;
    info.VladelecChanged = changed;
    QCOMPARE(SaveExisting(db(), s, n, info), TSaveResult::Saved);
    QCOMPARE(column(db(), n, QStringLiteral("f_vladelec")).toString(), owner);
    QCOMPARE(history(db(), n), lines);
  }

  // A new client's first save writes its creation, not changes from the
  // placeholder row; its creator is its owner.
  void newClientWritesItsCreation() {
    const TSession s = admin();
    drawNumbers({2468});
    TMainInfo info;
    info.Name = QStringLiteral("<Новый клиент 1>");
    info.ShortName = QStringLiteral("<Новый клиент 1>");
    info.NameUseForDoc = kFullNameChoice;
    // Another owner is given on purpose: for a new client it is ignored and the saving user's
    // login, "admin", is stored.
    info.Vladelec = QStringLiteral("пётр");
    qint64 n = 0;
    // The number of the new client comes back through the last argument.
    QCOMPARE(SaveNew(db(), s, 0, info, nullptr, &n), TSaveResult::Saved);
    QCOMPARE(n, qint64(2468));
    // Exactly one line: the filled short name must not be reported as a change, although it is
    // stored.
    QCOMPARE(history(db(), n), QStringList{QStringLiteral("Создан клиент \"<Новый клиент 1>\"")});
    QCOMPARE(column(db(), n, QStringLiteral("f_vladelec")).toString(), QStringLiteral("admin"));
    QCOMPARE(column(db(), n, QStringLiteral("f_ShortName")).toString(), QStringLiteral("<Новый клиент 1>"));
  }

  void oneLinePerChangedWatchedField_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("phrase");  // empty: no history line
    // The field name serves twice: as the name of the data row and as the key that the test looks
    // up among the members.
    const auto row = [](const char* field, const char* phrase) {
      QTest::newRow(field) << QString::fromLatin1(field) << QString::fromUtf8(phrase);
    };
    row("Name", "Изменено наименование на");
    row("ShortName", "Изменено краткое наименование на");
    row("INN", "Изменено ИНН на");
    row("Phone", "Изменен телефон на");
    row("Fax", "Изменен факс на");
    row("Web", "Изменен web-адрес на");
    row("EMail", "Изменен e-mail на");
    row("Type", "Изменен тип на");
    row("Activity", "Изменен вид деятельности на");
    row("NumEmployee", "Изменено кол-во сотрудников на");
    row("HowKnow", "Изменено откуда узнали на");
    row("DopInfo", "Изменена доп. информация на");
    row("Vladelec", "Изменен владелец на");
    // From here on the fields are saved like the others but are not watched, so a change leaves no
    // trace in the history.
    row("Instagram", "");
    row("Filial", "");
    row("NameUseForDoc", "");
    row("CreateDate", "");
  }
  void oneLinePerChangedWatchedField() {
    QFETCH(QString, field);
    QFETCH(QString, phrase);
    const TSession s = admin();
    const qint64 n = CreateClient(db(), s, QStringLiteral("Иванов И.И."), 0);
    TMainInfo info;
    QVERIFY(Load(db(), n, info));
    // Saving what was just loaded must write no line. This also settles the starting point:
    // whatever the history holds after the next save comes from the one changed field.
    QCOMPARE(SaveExisting(db(), s, n, info), TSaveResult::Saved);
    QCOMPARE(history(db(), n), QStringList());
    const QString value = QStringLiteral("новое значение");
    // Pointers to members let one test body set and compare any text field by its name. CreateDate
    // is a QDate and does not fit the map, so it is handled apart; a new text field needs an entry
    // here besides its data row.
    static const QHash<QString, QString TMainInfo::*> members = {
        {"Name", &TMainInfo::Name},         {"ShortName", &TMainInfo::ShortName}, {"INN", &TMainInfo::INN},
        {"Phone", &TMainInfo::Phone},       {"Fax", &TMainInfo::Fax},             {"Web", &TMainInfo::Web},
        {"EMail", &TMainInfo::EMail},       {"Type", &TMainInfo::Type},           {"Activity", &TMainInfo::Activity},
        {"NumEmployee", &TMainInfo::NumEmployee}, {"HowKnow", &TMainInfo::HowKnow},
        {"DopInfo", &TMainInfo::DopInfo},   {"Vladelec", &TMainInfo::Vladelec},   {"Instagram", &TMainInfo::Instagram},
        {"Filial", &TMainInfo::Filial},     {"NameUseForDoc", &TMainInfo::NameUseForDoc}};
    if (field == QLatin1String("CreateDate")) info.CreateDate = QDate(2001, 1, 1);
    else info.*members.value(field) = value;
    // Without the flag the Vladelec row would fail, as the save then keeps the stored owner.
    info.VladelecChanged = field == QLatin1String("Vladelec");  // the card says its owner row was changed
    QCOMPARE(SaveExisting(db(), s, n, info), TSaveResult::Saved);
    const QStringList lines = history(db(), n);
    if (phrase.isEmpty()) {
      QCOMPARE(lines, QStringList());
    } else {
      // The name in the line is the one stored before the save.
      QCOMPARE(lines, QStringList{QStringLiteral("Для клиента \"Иванов И.И.\" ") + phrase + QStringLiteral(" \"") +
                                  value + QStringLiteral("\"")});
    }
    // The update writes the field whether it is watched or not.
    TMainInfo back;
    // Checked through Load and not column(): list fields such as Type are stored as ids, and Load
    // turns them back into the text that was set.
    QVERIFY(Load(db(), n, back));
    if (field == QLatin1String("CreateDate")) QCOMPARE(back.CreateDate, QDate(2001, 1, 1));
    else QCOMPARE(back.*members.value(field), value);
  }

  // The replacement is made both on creation and on saving, and the history shows the text as
  // stored: "O'Brien" becomes O"Brien in the row and in the lines.
  void apostrophesAreStoredAsDoubleQuotes() {
    const TSession s = admin();
    const qint64 n = CreateClient(db(), s, QStringLiteral("O'Brien"), 0);
    QCOMPARE(column(db(), n, QStringLiteral("f_Name")).toString(), QStringLiteral("O\"Brien"));
    TMainInfo info;
    QVERIFY(Load(db(), n, info));
    info.ShortName = QStringLiteral("O'Brien J.");
    info.Activity = QStringLiteral("Bar 'n' grill");
    QCOMPARE(SaveExisting(db(), s, n, info), TSaveResult::Saved);
    QCOMPARE(column(db(), n, QStringLiteral("f_ShortName")).toString(), QStringLiteral("O\"Brien J."));
    QCOMPARE(history(db(), n),
             (QStringList{QStringLiteral("Для клиента \"O\"Brien\" Изменено краткое наименование на \"O\"Brien J.\""),
                          QStringLiteral("Для клиента \"O\"Brien\" Изменен вид деятельности на \"Bar \"n\" grill\"")}));
    // Typed again with the apostrophe: the stored text is the same, no line.
    QCOMPARE(SaveExisting(db(), s, n, info), TSaveResult::Saved);
    QCOMPARE(history(db(), n).size(), 2);
  }

  // A text missing from the list is saved differently by role. An administrator's new value is
  // added to the list; for an ordinary user the list stays as it was and the field gets "0".
  void listValueWithoutTheRightToAdd() {
    const int ivan = addUser(QStringLiteral("иван"), kRoleUser);
    TSession s = admin();
    s.UserId = ivan;
    s.UserLogin = QStringLiteral("иван");
    s.UserAccess = kRoleUser;
    const qint64 n = CreateClient(db(), s, QStringLiteral("ИП Петров"), 0);
    TMainInfo info;
    QVERIFY(Load(db(), n, info));
    info.Type = QStringLiteral("Новый тип");
    QCOMPARE(SaveExisting(db(), s, n, info), TSaveResult::Saved);
    QCOMPARE(column(db(), n, QStringLiteral("f_Type")).toString(), QStringLiteral("0"));
    QCOMPARE(db().Scalar(QStringLiteral("SELECT COUNT(*) FROM CollectionValue")).toInt(), 0);
    // The history keeps the typed text even though the row holds only "0", so the line is the one
    // place where "Новый тип" can still be found.
    QCOMPARE(history(db(), n), QStringList{QStringLiteral("Для клиента \"ИП Петров\" Изменен тип на \"Новый тип\"")});
    // A "пользователь" does not choose the owner: the stored one stays.
    info.Vladelec = QStringLiteral("admin");
    QCOMPARE(SaveExisting(db(), s, n, info), TSaveResult::Saved);
    // The client was created in ivan's session, so "иван" is the owner from the start.
    QCOMPARE(column(db(), n, QStringLiteral("f_vladelec")).toString(), QStringLiteral("иван"));
  }

  void requisitesAreWrittenOnlyWhenGiven() {
    const TSession s = admin();
    const qint64 n = CreateClient(db(), s, QStringLiteral("АО Вектор"), 0);
    // Written past the save, so that the next check can tell an untouched column from one
    // overwritten with an empty value.
    db().Exec(QStringLiteral("UPDATE Clients SET f_KPP = '770101001' WHERE f_InternalId = @0"), {n});
    TMainInfo info;
    QVERIFY(Load(db(), n, info));
    QCOMPARE(SaveExisting(db(), s, n, info), TSaveResult::Saved);
    QCOMPARE(column(db(), n, QStringLiteral("f_KPP")).toString(), QStringLiteral("770101001"));
    // With requisites given, their columns are written too, with the same replacement of
    // apostrophes: 7701'02 is stored as 7701"02.
    TRequisites r;
    r.KPP = QStringLiteral("7701'02");
    r.SerialNumber = QStringLiteral("4510 123456");
    QCOMPARE(SaveExisting(db(), s, n, info, &r), TSaveResult::Saved);
    QCOMPARE(column(db(), n, QStringLiteral("f_KPP")).toString(), QStringLiteral("7701\"02"));
    QCOMPARE(column(db(), n, QStringLiteral("f_SerialNumber")).toString(), QStringLiteral("4510 123456"));
    QCOMPARE(column(db(), n, QStringLiteral("f_OKPO")).toString(), QString());
  }

  // A save makes a contact from the client's name only if there is a name and no contact yet. A
  // lone placeholder contact is renamed to the client; once there is a second contact, or a real
  // one, the list is left alone.
  void defaultContact_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("before");  // contact names before the save
    QTest::addColumn<QStringList>("after");
    QTest::newRow("без имени") << QString() << QStringList() << QStringList();
    QTest::newRow("новый") << QStringLiteral("ООО Луч") << QStringList() << QStringList{QStringLiteral("ООО Луч")};
    QTest::newRow("заглушка") << QStringLiteral("ООО Луч") << QStringList{kNewClientContact}
                              << QStringList{QStringLiteral("ООО Луч")};
    QTest::newRow("заглушка и другой") << QStringLiteral("ООО Луч")
                                       << QStringList{kNewClientContact, QStringLiteral("Сидоров")}
                                       << QStringList{kNewClientContact, QStringLiteral("Сидоров")};
    QTest::newRow("есть контакт") << QStringLiteral("ООО Луч") << QStringList{QStringLiteral("Сидоров")}
                                  << QStringList{QStringLiteral("Сидоров")};
  }
  void defaultContact() {
    QFETCH(QString, name);
    QFETCH(QStringList, before);
    QFETCH(QStringList, after);
    const TSession s = admin();
    const qint64 n = CreateClient(db(), s, name, 0);
    // The contacts get a full name only and are inserted directly, so the list before the save is
    // exactly that of the data row.
    for (const QString& c : before)
      db().Exec(QStringLiteral("INSERT INTO Contacts (f_Client, f_FullName) VALUES (@0, @1)"), {n, c});
    TMainInfo info;
    QVERIFY(Load(db(), n, info));
    info.Phone = QStringLiteral("111");
    info.Fax = QStringLiteral("222");
    info.EMail = QStringLiteral("o'k@луч.рф");
    QCOMPARE(SaveExisting(db(), s, n, info), TSaveResult::Saved);
    TDataSet q(&db());
    // Ordering by id keeps the contacts in the order of insertion, which the expected lists rely
    // on.
    q.SQL = QStringLiteral("SELECT f_FullName, f_SecondName, f_FirstName, f_WorkPhone, f_Fax, f_EMail, f_Post "
                           "FROM Contacts WHERE f_Client = @0 ORDER BY f_Id");
    q.Params = {n};
    q.Open();
    QStringList names;
    for (int r = 0; r < q.RecordCount(); ++r) names << q.ValueAt(r, 0).toString();
    QCOMPARE(names, after);
    // The remaining columns are compared only where the save itself made the contact, not where it
    // renamed a placeholder.
    if (before.isEmpty() && !after.isEmpty()) {
      // ValueAt names its row, but Value reads the current one, so the set is put on its first row
      // before the reads by column name.
      q.First();
      // The client's name is not split into parts: all of it goes into the second name and the
      // first name stays empty.
      QCOMPARE(q.Value(QStringLiteral("f_SecondName")).toString(), name);
      QCOMPARE(q.Value(QStringLiteral("f_FirstName")).toString(), QString());
      QCOMPARE(q.Value(QStringLiteral("f_WorkPhone")).toString(), QStringLiteral("111"));
      QCOMPARE(q.Value(QStringLiteral("f_Fax")).toString(), QStringLiteral("222"));
      QCOMPARE(q.Value(QStringLiteral("f_EMail")).toString(), QStringLiteral("o\"k@луч.рф"));
      QCOMPARE(q.Value(QStringLiteral("f_Post")).toString(), QStringLiteral("0"));
    }
  }

  // Saving an existing client and creating a new one are separate rights. The rows in ClientUsers
  // limit only the first, so a user who may just view this client, or who has no row for it, may
  // still create another.
  void rightsAreCheckedInTheSave_data() {
    QTest::addColumn<QString>("role");
    QTest::addColumn<QString>("access");  // ClientUsers rows of the client: "", "view", "edit", "lock", "other"
    QTest::addColumn<bool>("barredFromMain");
    QTest::addColumn<bool>("saved");
    QTest::addColumn<bool>("mayCreate");
    QTest::newRow("администратор, чужой клиент") << kRoleAdmin << "other" << false << true << true;
    // A client without rows in ClientUsers is open to ordinary users; as soon as it has some, a
    // user who is not among them is refused.
    QTest::newRow("пользователь, клиент для всех") << kRoleUser << "" << false << true << true;
    QTest::newRow("пользователь, только просмотр") << kRoleUser << "view" << false << false << true;
    QTest::newRow("пользователь, правка") << kRoleUser << "edit" << false << true << true;
    // f_noDel set to 1 is enough for saving, even with f_allowEdit at 0.
    QTest::newRow("пользователь, запрет удаления") << kRoleUser << "lock" << false << true << true;
    QTest::newRow("пользователь, клиент другого") << kRoleUser << "other" << false << false << true;
    QTest::newRow("пользователь без вкладки Основные") << kRoleUser << "" << true << false << false;
    QTest::newRow("гость") << kRoleGuest << "" << false << false << false;
  }
  void rightsAreCheckedInTheSave() {
    QFETCH(QString, role);
    QFETCH(QString, access);
    QFETCH(bool, barredFromMain);
    QFETCH(bool, saved);
    QFETCH(bool, mayCreate);
    const int user = addUser(QStringLiteral("пётр"), role);
    const int other = addUser(QStringLiteral("анна"), kRoleUser);
    // Created by the administrator, so that a guest's or barred user's row also has a client to
    // try the save on.
    const qint64 n = CreateClient(db(), admin(), QStringLiteral("Клиент"), 0);
    const QString insert = QStringLiteral("INSERT INTO ClientUsers (f_client, f_user, f_allowEdit, f_noDel) VALUES (@0, @1, @2, @3)");
    if (access == QLatin1String("view")) db().Exec(insert, {n, user, 0, 0});
    if (access == QLatin1String("edit")) db().Exec(insert, {n, user, 1, 0});
    if (access == QLatin1String("lock")) db().Exec(insert, {n, user, 0, 1});
    if (access == QLatin1String("other")) db().Exec(insert, {n, other, 1, 0});
    TSession s;
    s.LoggedIn = true;
    s.UserId = user;
    s.UserLogin = QStringLiteral("пётр");
    s.UserAccess = role;
    // Mind the sense of this field: true bars the user from the main tab, it does not admit him.
    s.CanMainClient = barredFromMain;
    TMainInfo info;
    // Load takes no session and succeeds for all the roles here; the refusal comes from the save.
    QVERIFY(Load(db(), n, info));
    info.INN = QStringLiteral("500100732259");
    QCOMPARE(SaveExisting(db(), s, n, info) == TSaveResult::Saved, saved);
    // A refused save must leave nothing behind, neither the changed field nor a history line.
    QCOMPARE(column(db(), n, QStringLiteral("f_INN")).toString(), saved ? info.INN : QString());
    QCOMPARE(history(db(), n).size(), saved ? 1 : 0);
    QCOMPARE(MaySaveMainInfo(db(), s, 0), mayCreate);
    // Client 0 (not saved yet) counts as editable for an administrator only.
    QCOMPARE(CanEditClient(db(), s, 0), role == kRoleAdmin);
  }

  void missingClient() {
    TMainInfo info;
    QVERIFY(!Load(db(), 555, info));
    // Missing is told apart from a refusal, and the save must stop before its default-contact
    // step, or a contact of a client that does not exist would remain.
    QCOMPARE(SaveExisting(db(), admin(), 555, info), TSaveResult::Missing);
    QCOMPARE(ClientName(db(), 555), QString());
    QCOMPARE(db().Scalar(QStringLiteral("SELECT COUNT(*) FROM Contacts")).toInt(), 0);
  }

  void openReminders() {
    const int ivan = addUser(QStringLiteral("иван"), kRoleUser);
    const int anna = addUser(QStringLiteral("анна"), kRoleUser);
    const qint64 n = CreateClient(db(), admin(), QStringLiteral("Клиент"), 0);
    // Returns the id of the reminder, which is needed to share one of them with another user.
    const auto remind = [&](int user, const char* status) {
      db().Exec(QStringLiteral("INSERT INTO Remembers (f_Client, f_user, f_Status) VALUES (@0, @1, @2)"),
                {n, user, QString::fromUtf8(status)});
      return db().LastInsertId();
    };
    remind(ivan, "Открыто");
    remind(ivan, "Закрыто");
    const qint64 shared = remind(anna, "Открыто");
    remind(anna, "Открыто");
    db().Exec(QStringLiteral("INSERT INTO RemUsersDostup (id_user, id_rem, id_client) VALUES (@0, @1, @2)"),
              {ivan, shared, n});
    // Of the four reminders three are open, and an administrator counts all of those. Ivan has one
    // open of his own and one shared by Anna, which makes 2; Anna has her own two, and sharing one
    // does not take it from her.
    QCOMPARE(OpenReminderCount(db(), admin(), n), 3);
    TSession s;
    s.UserId = ivan;
    s.UserAccess = kRoleUser;
    QCOMPARE(OpenReminderCount(db(), s, n), 2);
    s.UserId = anna;
    QCOMPARE(OpenReminderCount(db(), s, n), 2);
    // Client 0 is one not saved yet, so even an administrator gets 0.
    QCOMPARE(OpenReminderCount(db(), admin(), 0), 0);
  }

  // Of several contacts the one added last is returned, and a client without contacts gives Found
  // = false. f_Post holds the id of a value from list 3 as text, and the summary shows the value
  // itself.
  void lastContact() {
    const qint64 n = CreateClient(db(), admin(), QStringLiteral("Клиент"), 0);
    QVERIFY(!LastContact(db(), n).Found);
    db().Exec(QStringLiteral("INSERT INTO CollectionValue (f_Collection, f_Value) VALUES (3, 'Директор')"));
    const qint64 post = db().LastInsertId();
    db().Exec(QStringLiteral("INSERT INTO Contacts (f_Client, f_SecondName) VALUES (@0, 'Первый')"), {n});
    db().Exec(QStringLiteral("INSERT INTO Contacts (f_Client, f_SecondName, f_FirstName, f_Post, f_ICQ) "
                             "VALUES (@0, 'Смирнова', 'Ольга', @1, '123')"),
              {n, QString::number(post)});
    const TContactSummary c = LastContact(db(), n);
    QVERIFY(c.Found);
    QCOMPARE(c.SecondName, QStringLiteral("Смирнова"));
    QCOMPARE(c.FirstName, QStringLiteral("Ольга"));
    QCOMPARE(c.Post, QStringLiteral("Директор"));
    QCOMPARE(c.ICQ, QStringLiteral("123"));
  }

  void usersAndListValues() {
    addUser(QStringLiteral("яна"), kRoleUser);
    addUser(QStringLiteral("борис"), kRoleUser);
    // Logins come in the order they were added, not by alphabet: "яна" stands before "борис". The
    // first one, "admin", is in the database of the test tree from the start.
    QCOMPARE(UserLogins(db()), (QStringList{QStringLiteral("admin"), QStringLiteral("яна"), QStringLiteral("борис")}));
    db().Exec(QStringLiteral("INSERT INTO CollectionValue (f_Collection, f_Value) VALUES (15, 'Реклама'), "
                             "(15, 'Выставка'), (14, 'До 10')"));
    // List values are sorted by text, unlike the logins: "Реклама" was inserted first but comes
    // second. The value of list 14 must not appear.
    QCOMPARE(ListValues(db(), QStringLiteral("15")), (QStringList{QStringLiteral("Выставка"), QStringLiteral("Реклама")}));
    // A list number that is empty or not a number gives an empty list, not an error.
    QCOMPARE(ListValues(db(), QString()), QStringList());
    QCOMPARE(ListValues(db(), QStringLiteral("не число")), QStringList());
  }

  void stamp() {
    const qint64 n = CreateClient(db(), admin(), QStringLiteral("Клиент"), 0);
    // The date differs from the replaced clock on purpose, which shows that the argument is stored
    // and not the current time.
    StampUpdateDate(db(), n, QDateTime(QDate(2020, 2, 29), QTime(8, 0)));
    QCOMPARE(column(db(), n, QStringLiteral("f_UpdateDate")).toString(), QStringLiteral("2020-02-29 08:00:00"));
    StampUpdateDate(db(), 0, QDateTime::currentDateTime());  // nothing for a client not saved
  }

  // The whole text has to match, angle brackets included. Text after the closing bracket, as in
  // "<Новый клиент 12> ООО", makes it an ordinary name.
  void placeholder_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("placeholder");
    QTest::newRow("без номера") << QStringLiteral("<Новый клиент>") << true;
    QTest::newRow("с номером") << QStringLiteral("<Новый клиент 12>") << true;
    QTest::newRow("имя") << QStringLiteral("Новый клиент") << false;
    QTest::newRow("приставка") << QStringLiteral("<Новый клиент 12> ООО") << false;
  }
  void placeholder() {
    QFETCH(QString, text);
    QFETCH(bool, placeholder);
    QCOMPARE(IsNewClientPlaceholder(text), placeholder);
  }

  void tabSettingsFile() {
    const QString path = m_tree->Bin() + QStringLiteral("/clietnPages.ini");
    QVERIFY(!QFile::exists(path));
    // Reading a missing file gives an empty list and creates the file, so the checks before and
    // after this call depend on their order.
    QCOMPARE(ClientCardTabs::ReadHiddenTabs(path), QList<int>());
    QVERIFY(QFile::exists(path));  // made empty
    QCOMPARE(QFile(path).size(), 0);
    ClientCardTabs::WriteHiddenTabs(path, {1, 7, 10});
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // One number per line, each ended by a single "\n". The file is opened without the Text flag,
    // so the bytes are compared as they are on disk.
    QCOMPARE(f.readAll(), QByteArray("1\n7\n10\n"));
    f.close();
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // Reading drops bad lines one by one instead of giving up. The 3 is taken despite its "\r",
    // then 0, 9, the letters, 11 and -1 are skipped, 8 is taken, and the second 3 is dropped as a
    // repeat, which leaves 3 and 8.
    f.write("3\r\n0\n9\nабв\n11\n-1\n8\n3\n");
    // Closing writes out the buffered bytes; without it the read below could find an empty file.
    f.close();
    QCOMPARE(ClientCardTabs::ReadHiddenTabs(path), (QList<int>{3, 8}));
  }
};

ORVANTA_TEST_MAIN(TestClientMainInfo);

}  // namespace tst_clientmaininfo
#include "tst_clientmaininfo.moc"
