// Rules of the card's relations, reminders, note and access tabs and of the
// pickers, without a window, against a real database: the relation save with
// its history line and the reminder of a planned relation, link numbers, the
// reminder lists by role, the note, the per-user openings with their locks,
// the client picker's statement and the address classifier file.
#include <QtTest>
#include <memory>

#include "ClientNote.h"
#include "CrmRows.h"
#include "ClientRelations.h"
#include "ClientUserChecks.h"
#include "Pickers.h"
#include "ReminderCalendar.h"
#include "Reminders.h"
#include "Seams.h"
#include "Settings.h"
#include "UsersAdmin.h"
#include "TConnection.h"
#include "TDataSet.h"
#include "TSession.h"
#include "TestSession.h"
#include "TestTree.h"
#include "TestRegistry.h"

namespace tst_relationrules {

namespace CR = ClientRelations;
namespace CU = ClientUserChecks;

using CrmRows::Rows;

namespace {

TSession as(int user, const QString& role) { return SessionAs(user, role, QStringLiteral("u%1").arg(user)); }
}  // namespace

class TestRelationRules : public QObject {
  Q_OBJECT
  std::unique_ptr<TestTree> m_tree;
  std::unique_ptr<TConnection> m_db;
  int m_user = 0, m_other = 0, m_guest = 0;
  TConnection& db() { return *m_db; }

  qint64 addClient(qint64 number, const QString& name) { return CrmRows::AddClient(db(), number, name); }
  int addUser(const QString& login, const QString& role) { return CrmRows::AddUser(db(), login, role); }
  qint64 addReminder(qint64 client, int user, const QString& date, const QString& status = Reminders::kOpen) {
    return CrmRows::AddReminder(db(), client, user, date, QStringLiteral("заметка"), status);
  }
  int count(const QString& sql, const QVariantList& p = {}) { return db().Scalar(sql, p).toInt(); }
  CR::TRelation relation(bool plan, const QString& note = QStringLiteral("Звонок")) {
    CR::TRelation r;
    r.Type = QStringLiteral("Звонок");
    r.Method = QStringLiteral("Телефон");
    r.Date = QDate(2024, 5, 7);
    r.Note = note;
    r.Plan = plan;
    return r;
  }

private slots:
  void init() {
    m_tree = std::make_unique<TestTree>();
    m_db = m_tree->Connect();
    m_user = addUser(QStringLiteral("Иванов"), kRoleUser);
    m_other = addUser(QStringLiteral("Петров"), kRoleUser);
    m_guest = addUser(QStringLiteral("Гость"), kRoleGuest);
    Seams::SetNow([] { return QDateTime(QDate(2024, 5, 6), QTime(10, 0)); });
  }
  void cleanup() {
    Seams::SetNow({});
    Seams::SetRandom({});
    m_db.reset();
    m_tree.reset();
  }

  // A reminder for every user (f_user 0) shows in the calendar, its day
  // marks, the open list and the pop-ups only when its client is one the
  // user sees.
  void reminderForEveryUserFollowsTheClient_data() {
    QTest::addColumn<bool>("hidden");
    QTest::addColumn<QString>("role");
    QTest::addColumn<int>("shown");
    QTest::newRow("client open to the user") << false << kRoleUser << 1;
    QTest::newRow("client hidden from the user") << true << kRoleUser << 0;
    QTest::newRow("administrator sees every client") << true << kRoleAdmin << 1;
  }
  void reminderForEveryUserFollowsTheClient() {
    QFETCH(bool, hidden);
    QFETCH(QString, role);
    QFETCH(int, shown);
    const qint64 c = addClient(701, QStringLiteral("ООО Тайна"));
    if (hidden)
      db().Exec(QStringLiteral("INSERT INTO ClientUsers (f_client, f_user, f_allowEdit) VALUES (@0, @1, 1)"),
                {c, m_other});
    const qint64 rem = addReminder(c, 0, QStringLiteral("2024-05-06 10:20:00"));
    db().Exec(QStringLiteral("INSERT INTO RemUsersDostup (id_user, id_rem, id_client) VALUES (@0, @1, @2)"),
              {m_user, rem, c});
    const TSession s = as(m_user, role);
    TDataSet q(&db());
    ReminderCalendar::OpenList(q, s, QDate(2024, 5, 1), QDate(2024, 5, 31));
    QCOMPARE(q.RecordCount(), shown);
    QCOMPARE(ReminderCalendar::MarksOf(q).Open.size(), shown);
    QCOMPARE(ReminderCalendar::OpenCount(db(), s), shown);
    TDataSet open(&db());
    open.SQL = Reminders::OpenListSql(s, false);
    open.Params = Reminders::OpenListParams(s, false);
    open.Open();
    QCOMPARE(open.RecordCount(), shown);
    QCOMPARE(Reminders::HasOpen(db(), s), shown == 1);
    QCOMPARE(ReminderCalendar::Due(db(), s, Seams::Now(), QTime(0, 30)).size(), shown);
  }

  // The author always receives his reminder: planned from a relation, added
  // in the calendar, and kept when the dialog's tick of his own is off.
  void authorReceivesHisReminder() {
    const qint64 c = addClient(702, QStringLiteral("ООО План"));
    const TSession s = as(m_user, kRoleUser);
    qint64 id = 0;
    QCOMPARE(CR::Save(db(), s, c, id, relation(true), false, true), CR::TSaveResult::Saved);
    const qint64 planned = db().Scalar(QStringLiteral("SELECT f_id FROM Remembers WHERE f_Client = @0"), {c}).toLongLong();
    QCOMPARE(Rows(db(), QStringLiteral("SELECT id_user, id_client FROM RemUsersDostup WHERE id_rem = @0"), {planned}),
             QStringList{QStringLiteral("%1|702").arg(m_user)});
    Reminders::TReminder r;
    r.Date = QDateTime(QDate(2024, 5, 6), QTime(10, 15));
    r.Status = Reminders::kOpen;
    r.Client = c;
    r.Note = QStringLiteral("Перезвонить");
    const qint64 added = Reminders::Insert(db(), s, r);
    QCOMPARE(Rows(db(), QStringLiteral("SELECT id_user FROM RemUsersDostup WHERE id_rem = @0"), {added}),
             QStringList{QString::number(m_user)});
    // The dialog's list with every tick off, the author's too.
    Reminders::SaveAccess(db(), added, c, {{m_user, QStringLiteral("Иванов"), false}, {m_other, QStringLiteral("Петров"), false}});
    QCOMPARE(Rows(db(), QStringLiteral("SELECT id_user FROM RemUsersDostup WHERE id_rem = @0"), {added}),
             QStringList{QString::number(m_user)});
    QCOMPARE(ReminderCalendar::Due(db(), s, Seams::Now(), QTime(0, 30)), (QVector<qint64>{added}));
  }

  // A new user, and the administrator of a new database, start with reminder
  // pop-ups half an hour ahead.
  void newUsersStartWithRemindersOn() {
    QCOMPARE(ReminderCalendar::LeadTime(db(), 1), QTime(0, 30));
    QVERIFY(!Settings::LoadUser(db(), 1).RemindersOff());
    TUserAccount account = TUserAccount::NewDefaults();
    account.Login = QStringLiteral("Сидоров");
    account.Password = QStringLiteral("пароль");
    QCOMPARE(UsersAdmin::Save(db(), as(1, kRoleAdmin), account), QString());
    const TUserSettings settings = Settings::LoadUser(db(), account.Id);
    QCOMPARE(settings.RemindHours, 0);
    QCOMPARE(settings.RemindMinutes, 30);
    QCOMPARE(ReminderCalendar::LeadTime(db(), account.Id), QTime(0, 30));
  }

  // The planned-relation reminder through a relation's life: one reminder per
  // link number, reopened and closed with the box, never another client's.
  void plannedRelationKeepsOneReminder() {
    const qint64 c = addClient(700, QStringLiteral("ООО Ромашка"));
    const TSession admin = as(1, kRoleAdmin);
    qint64 id = 0;
    QCOMPARE(CR::Save(db(), admin, c, id, relation(true), false, true), CR::TSaveResult::Saved);
    const qint64 link = db().Scalar(QStringLiteral("SELECT f_GUID FROM Relations WHERE f_Id = @0"), {id}).toLongLong();
    QVERIFY(link != 0);
    QCOMPARE(Rows(db(), QStringLiteral("SELECT f_Client, f_user, f_Status, f_Date, f_Note, f_onshow FROM Remembers "
                                       "WHERE f_RelGUID = @0"),
                  {link}),
             QStringList{QStringLiteral("700|1|Открыто|2024-05-07 00:00:00|Звонок|0")});
    // Saved again: the same reminder, still open; unticked: closed; ticked: reopened.
    for (const bool plan : {true, false, true}) {
      QCOMPARE(CR::Save(db(), admin, c, id, relation(plan), true, false), CR::TSaveResult::Saved);
      QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Remembers")), 1);
      QCOMPARE(db().Scalar(QStringLiteral("SELECT f_Status FROM Remembers")).toString(),
               plan ? Reminders::kOpen : Reminders::kClosed);
    }
    QCOMPARE(db().Scalar(QStringLiteral("SELECT f_GUID FROM Relations WHERE f_Id = @0"), {id}).toLongLong(), link);
    // The relation goes, its reminder stays for the user to close.
    QVERIFY(CR::Delete(db(), admin, c, id));
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Relations")), 0);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Remembers")), 1);
  }

  // Relations without a link number (the mailing's, the import's, a save into
  // an empty list) never touch the reminders of link number 0 or empty.
  void missingLinkNumber_data() {
    QTest::addColumn<QVariant>("storedLink");
    QTest::newRow("empty") << QVariant();
    QTest::newRow("zero") << QVariant(0);
  }
  void missingLinkNumber() {
    QFETCH(QVariant, storedLink);
    const qint64 a = addClient(701, QStringLiteral("А")), b = addClient(702, QStringLiteral("Б"));
    const TSession admin = as(1, kRoleAdmin);
    // Another client's reminder without a link number.
    db().Exec(QStringLiteral("INSERT INTO Remembers (f_Client, f_user, f_Status, f_RelGUID) VALUES (@0, 1, 'Закрыто', @1)"),
              {b, storedLink});
    db().Exec(QStringLiteral("INSERT INTO Relations (f_Client, f_GUID) VALUES (@0, @1)"), {a, storedLink});
    qint64 id = db().LastInsertId();
    // Unplanned: nothing is drawn and no reminder changes.
    QCOMPARE(CR::Save(db(), admin, a, id, relation(false), true, false), CR::TSaveResult::Saved);
    QCOMPARE(db().Scalar(QStringLiteral("SELECT IFNULL(f_GUID, 0) FROM Relations")).toLongLong(), 0);
    QCOMPARE(Rows(db(), QStringLiteral("SELECT f_Client, f_Status FROM Remembers")), QStringList{QStringLiteral("702|Закрыто")});
    // Planned: a number of its own and a reminder of its own.
    QCOMPARE(CR::Save(db(), admin, a, id, relation(true), true, false), CR::TSaveResult::Saved);
    const qint64 link = db().Scalar(QStringLiteral("SELECT f_GUID FROM Relations")).toLongLong();
    QVERIFY(link != 0);
    QCOMPARE(Rows(db(), QStringLiteral("SELECT f_Client, f_Status FROM Remembers ORDER BY f_id")),
             (QStringList{QStringLiteral("702|Закрыто"), QStringLiteral("701|Открыто")}));
    QCOMPARE(db().Scalar(QStringLiteral("SELECT f_RelGUID FROM Remembers WHERE f_Client = 701")).toLongLong(), link);
  }

  // A drawn number already held by a relation or a reminder is drawn again.
  void linkNumbersAreNotReused() {
    const qint64 c = addClient(703, QStringLiteral("В"));
    db().Exec(QStringLiteral("INSERT INTO Relations (f_Client, f_GUID) VALUES (1, 11)"));
    db().Exec(QStringLiteral("INSERT INTO Remembers (f_Client, f_RelGUID) VALUES (1, 22)"));
    QList<qint64> draws = {11, 0, 22, 33};
    Seams::SetRandom([&draws](qint64, qint64) { return draws.takeFirst(); });
    qint64 id = 0;
    QCOMPARE(CR::Save(db(), as(1, kRoleAdmin), c, id, relation(true), false, true), CR::TSaveResult::Saved);
    QCOMPARE(db().Scalar(QStringLiteral("SELECT f_GUID FROM Relations WHERE f_Id = @0"), {id}).toLongLong(), 33);
    QVERIFY(draws.isEmpty());
  }

  // The edit's history line names what changed; a new copy writes none; an
  // empty or zero number keeps the stored one.
  void historyAndNumber() {
    const qint64 c = addClient(704, QStringLiteral("ООО Ромашка"));
    db().Exec(QStringLiteral("INSERT INTO Contacts (f_Client, f_FullName, f_WorkPhone, f_EMail) VALUES "
                             "(@0, 'Петров Иван', '111', 'p@r.ru')"),
              {c});
    const TSession admin = as(1, kRoleAdmin);
    qint64 id = 0;
    CR::TRelation r = relation(false);
    r.Number = QStringLiteral("5");
    QCOMPARE(CR::Save(db(), admin, c, id, r, false, true), CR::TSaveResult::Saved);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM HistoryJournal")), 0);
    r.Number = QStringLiteral("0");
    r.Note = QStringLiteral("Встреча");
    r.ContactName = QStringLiteral("ПЕТРОВ ИВАН");  // a contact named in other case
    QCOMPARE(CR::Save(db(), admin, c, id, r, true, false), CR::TSaveResult::Saved);
    QCOMPARE(db().Scalar(QStringLiteral("SELECT f_RelationNumber FROM Relations")).toDouble(), 5.0);
    QCOMPARE(db().Scalar(QStringLiteral("SELECT f_Text FROM HistoryJournal")).toString(),
             QStringLiteral("Для клиента  \"ООО Ромашка\" изменено отношение №0Номер на \"0\"; ФИО контакта на \"ПЕТРОВ ИВАН\"; "
                            "Описание на \"Встреча\"; "));
    QCOMPARE(db().Scalar(QStringLiteral("SELECT f_type FROM HistoryJournal")).toString(), CR::kHistoryKind);
    // The list finds the contact whatever the case of its name.
    TDataSet q(&db());
    q.SQL = CR::ListSql();
    q.Params = {c};
    q.Open();
    const CR::TRelation shown = CR::FromRow(q);
    QCOMPARE(shown.WorkPhone, QStringLiteral("111"));
    QCOMPARE(shown.EMail, QStringLiteral("p@r.ru"));
    QCOMPARE(shown.Number, QStringLiteral("5"));
  }

  // Who may change a client's relations, reminders, note and openings.
  void refusals_data() {
    QTest::addColumn<QString>("role");
    QTest::addColumn<bool>("editRight");  // the user's opening of the client allows editing
    QTest::addColumn<bool>("allowed");
    QTest::newRow("administrator") << kRoleAdmin << false << true;
    QTest::newRow("user with edit right") << kRoleUser << true << true;
    QTest::newRow("user who may only see") << kRoleUser << false << false;
    QTest::newRow("guest") << kRoleGuest << true << false;
  }
  void refusals() {
    QFETCH(QString, role);
    QFETCH(bool, editRight);
    QFETCH(bool, allowed);
    const qint64 c = addClient(705, QStringLiteral("Г"));
    const int user = role == kRoleGuest ? m_guest : m_user;
    db().Exec(QStringLiteral("INSERT INTO ClientUsers (f_client, f_user, f_allowEdit) VALUES (@0, @1, @2)"),
              {c, user, editRight ? 1 : 0});
    const TSession s = as(role == kRoleAdmin ? 1 : user, role);
    qint64 id = 0;
    QCOMPARE(CR::Save(db(), s, c, id, relation(true), false, true) == CR::TSaveResult::Saved, allowed);
    qint64 rem = 0;
    QCOMPARE(Reminders::SaveOnCard(db(), s, c, rem, {}, true) == Reminders::TSaveResult::Saved, allowed);
    QString note = QStringLiteral("x");
    QCOMPARE(ClientNote::Save(db(), s, c, note) == ClientNote::TSaveResult::Saved, allowed);
    QCOMPARE(CU::MayChange(db(), s, c), allowed);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Relations")), allowed ? 1 : 0);
  }

  // The card's reminder list by role: a user sees his own and those granted
  // to him for the client; not another's, not those for every user.
  void cardListByRole_data() {
    QTest::addColumn<QString>("role");
    QTest::addColumn<QStringList>("notes");
    QTest::newRow("administrator") << kRoleAdmin << QStringList{"own", "other", "shared", "all"};
    QTest::newRow("user") << kRoleUser << QStringList{"own", "shared"};
  }
  void cardListByRole() {
    QFETCH(QString, role);
    QFETCH(QStringList, notes);
    const qint64 c = addClient(706, QStringLiteral("Д"));
    const auto add = [&](int user, const char* note, const char* date) {
      db().Exec(QStringLiteral("INSERT INTO Remembers (f_Client, f_user, f_Note, f_Date) VALUES (@0, @1, @2, @3)"),
                {c, user, QString::fromLatin1(note), QString::fromLatin1(date)});
      return db().LastInsertId();
    };
    add(m_user, "own", "2024-01-01 00:00:00");
    add(m_other, "other", "2024-01-02 00:00:00");
    const qint64 shared = add(m_other, "shared", "2024-01-03 00:00:00");
    add(0, "all", "2024-01-04 00:00:00");
    db().Exec(QStringLiteral("INSERT INTO RemUsersDostup (id_user, id_rem, id_client) VALUES (@0, @1, @2)"),
              {m_user, shared, c});
    const TSession s = as(role == kRoleAdmin ? 1 : m_user, role);
    TDataSet q(&db());
    q.SQL = Reminders::CardListSql(s);
    q.Params = {c, s.UserId};
    q.Open();
    QStringList got;
    for (int r = 0; r < q.RecordCount(); ++r) got << q.ValueAt(r, q.FieldIndex(QStringLiteral("f_Note"))).toString();
    QCOMPARE(got, notes);
  }

  // The card's save: an empty reminder first, then the rows (no time: 00:00:01);
  // the owner stays and nobody else may save or delete it.
  void cardSave() {
    const qint64 c = addClient(707, QStringLiteral("Е"));
    const TSession user = as(m_user, kRoleUser), admin = as(1, kRoleAdmin), other = as(m_other, kRoleUser);
    qint64 id = 0;
    QCOMPARE(Reminders::SaveOnCard(db(), user, c, id, {}, true), Reminders::TSaveResult::Saved);
    QCOMPARE(Rows(db(), QStringLiteral("SELECT f_user, IFNULL(f_Status, '-'), f_onshow FROM Remembers")),
             QStringList{QStringLiteral("%1|-|1").arg(m_user)});
    Reminders::TCardRows rows1{QDate(2024, 5, 8), QTime(), QStringLiteral("Открыто"), QStringLiteral("Позвонить")};
    QCOMPARE(Reminders::SaveOnCard(db(), other, c, id, rows1, false), Reminders::TSaveResult::Refused);
    QVERIFY(!Reminders::DeleteOnCard(db(), other, c, id));
    QCOMPARE(Reminders::SaveOnCard(db(), admin, c, id, rows1, false), Reminders::TSaveResult::Saved);
    QCOMPARE(Rows(db(), QStringLiteral("SELECT f_user, f_Date, f_Status, f_Note, f_onshow FROM Remembers")),
             QStringList{QStringLiteral("%1|2024-05-08 00:00:01|Открыто|Позвонить|0").arg(m_user)});
    QVERIFY(Reminders::DeleteOnCard(db(), user, c, id));
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Remembers")), 0);
  }

  // "На сегодня": from today 00:00:00 to tomorrow 00:00:00, both included;
  // open reminders of the user and those for every user.
  void openList_data() {
    QTest::addColumn<bool>("today");
    QTest::addColumn<QStringList>("dates");
    QTest::newRow("all") << false
                         << QStringList{"2024-05-01 09:00:00", "2024-05-06 00:00:00", "2024-05-06 23:59:59",
                                        "2024-05-07 00:00:00", "2024-05-07 00:00:01"};
    QTest::newRow("today") << true
                           << QStringList{"2024-05-06 00:00:00", "2024-05-06 23:59:59", "2024-05-07 00:00:00"};
  }
  void openList() {
    QFETCH(bool, today);
    QFETCH(QStringList, dates);
    for (const char* d : {"2024-05-01 09:00:00", "2024-05-06 00:00:00", "2024-05-06 23:59:59", "2024-05-07 00:00:00",
                          "2024-05-07 00:00:01"})
      addReminder(0, m_user, QString::fromLatin1(d));
    addReminder(0, 0, QStringLiteral("2024-05-06 23:59:59"));  // for every user: shown too
    addReminder(0, m_other, QStringLiteral("2024-05-06 10:00:00"));
    addReminder(0, m_user, QStringLiteral("2024-05-06 10:00:00"), Reminders::kClosed);
    const TSession s = as(m_user, kRoleUser);
    TDataSet q(&db());
    q.SQL = Reminders::OpenListSql(s, today);
    q.Params = Reminders::OpenListParams(s, today);
    q.Open();
    QStringList got;
    for (int r = 0; r < q.RecordCount(); ++r)
      if (q.ValueAt(r, q.FieldIndex(QStringLiteral("f_user"))).toInt() == m_user)
        got << q.RawAt(r, q.FieldIndex(QStringLiteral("f_Date"))).toString();
    QCOMPARE(got, dates);
    QCOMPARE(q.RecordCount(), dates.size() + 1);
    QVERIFY(Reminders::HasOpen(db(), s, today));
    db().Exec(QStringLiteral("UPDATE Remembers SET f_Status = 'Закрыто' WHERE f_user <> @0"), {m_other});
    QVERIFY(Reminders::HasOpen(db(), as(m_other, kRoleUser), today));
    QVERIFY(!Reminders::HasOpen(db(), s, today));
  }

  // The editor's user list and its save: grants follow the ticks, once each.
  void reminderAccess() {
    const qint64 c = addClient(708, QStringLiteral("Ж"));
    const qint64 rem = addReminder(c, m_user, QStringLiteral("2024-05-06 10:00:00"));
    TSession s = as(m_user, kRoleUser);
    s.ShowRememberAllUsers = true;
    QVector<Reminders::TAccessItem> items = Reminders::AccessItems(db(), s, 0, rem);
    QCOMPARE(items.size(), 4);
    for (const auto& i : items) QVERIFY(i.Checked);
    for (auto& i : items) i.Checked = i.UserId == m_other || i.UserId == m_guest;
    Reminders::SaveAccess(db(), rem, c, items);
    Reminders::SaveAccess(db(), rem, c, items);
    items = Reminders::AccessItems(db(), s, 1, rem);
    QStringList ticked;
    for (const auto& i : items)
      if (i.Checked) ticked << i.Login;
    // The author's own tick cannot take the reminder from him.
    QCOMPARE(ticked, (QStringList{QStringLiteral("Иванов"), QStringLiteral("Петров"), QStringLiteral("Гость")}));
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM RemUsersDostup WHERE id_client = @0"), {c}), 3);
  }

  // The note: stored form, a history line only when it changed, a client not
  // saved yet refused.
  void note() {
    const qint64 c = addClient(709, QStringLiteral("З"));
    const TSession admin = as(1, kRoleAdmin);
    QString text = QStringLiteral("It's new");
    QCOMPARE(ClientNote::Save(db(), admin, c, text), ClientNote::TSaveResult::Saved);
    QCOMPARE(text, QStringLiteral("It\"s new"));
    QCOMPARE(db().Scalar(QStringLiteral("SELECT f_Note FROM Clients WHERE f_InternalId = @0"), {c}).toString(), text);
    QCOMPARE(db().Scalar(QStringLiteral("SELECT f_Text FROM HistoryJournal")).toString(),
             QStringLiteral("Для клиента \"З\" Изменен примечание на \"It\"s new\""));
    db().Exec(QStringLiteral("UPDATE Clients SET f_UpdateDate = NULL"));
    QCOMPARE(ClientNote::Save(db(), admin, c, text), ClientNote::TSaveResult::Saved);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM HistoryJournal")), 1);
    QVERIFY(db().Scalar(QStringLiteral("SELECT f_UpdateDate FROM Clients")).isValid());
    QString lost = QStringLiteral("текст");
    QCOMPARE(ClientNote::Save(db(), admin, 0, lost), ClientNote::TSaveResult::NoClient);
  }

  // Openings: one row per user however often "Просмотр" is ticked, every row
  // gone when it is cleared, locked rows left alone.
  void openings() {
    const qint64 c = addClient(710, QStringLiteral("И"));
    db().Exec(QStringLiteral("INSERT INTO ClientUsers (f_client, f_user, f_noDel, f_allowEdit) VALUES (@0, @1, 1, 1)"),
              {c, m_other});
    db().Exec(QStringLiteral("INSERT INTO ClientUsers (f_client, f_user) VALUES (@0, @1)"), {c, m_user});
    QVERIFY(CU::userListChange(db(), c, m_user, true));
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM ClientUsers WHERE f_user = @0"), {m_user}), 1);
    QVERIFY(CU::allowEditListChange(db(), c, m_user, true));
    QCOMPARE(db().Scalar(QStringLiteral("SELECT f_allowEdit FROM ClientUsers WHERE f_user = @0"), {m_user}).toInt(), 1);
    db().Exec(QStringLiteral("INSERT INTO ClientUsers (f_client, f_user) VALUES (@0, @1)"), {c, m_user});
    QVERIFY(CU::userListChange(db(), c, m_user, false));
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM ClientUsers WHERE f_user = @0"), {m_user}), 0);
    QVERIFY(!CU::userListChange(db(), c, m_other, false));
    QVERIFY(!CU::allowEditListChange(db(), c, m_other, false));
    QCOMPARE(Rows(db(), QStringLiteral("SELECT f_allowEdit, f_noDel FROM ClientUsers")), QStringList{"1|1"});
    QStringList shown;
    for (const CU::TUserCheck& u : CU::LoadUserChecks(db(), c))
      shown << QStringLiteral("%1 %2%3%4").arg(u.Login).arg(u.View).arg(u.Edit).arg(u.NoDel);
    QCOMPARE(shown, (QStringList{"admin 000", "Иванов 000", "Петров 111", "Гость 000"}));
  }

  // The picker: part of the name, a quote in it, only clients the user may edit.
  void clientPicker_data() {
    QTest::addColumn<QString>("role");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QStringList>("names");
    QTest::newRow("admin, all") << kRoleAdmin << "" << QStringList{"ООО \"Ромашка\"", "Роза", "Закрытый"};
    QTest::newRow("admin, part in other case") << kRoleAdmin << "РОМ" << QStringList{"ООО \"Ромашка\""};
    QTest::newRow("quote") << kRoleAdmin << "'Р" << QStringList{"ООО \"Ромашка\""};
    QTest::newRow("user sees what he may edit") << kRoleUser << "" << QStringList{"ООО \"Ромашка\"", "Роза"};
  }
  void clientPicker() {
    QFETCH(QString, role);
    QFETCH(QString, filter);
    QFETCH(QStringList, names);
    // Stored as the card stores a name: an apostrophe becomes '"'.
    addClient(711, QStringLiteral("ООО \"Ромашка\""));
    addClient(712, QStringLiteral("Роза"));
    const qint64 closed = addClient(713, QStringLiteral("Закрытый"));
    db().Exec(QStringLiteral("INSERT INTO ClientUsers (f_client, f_user) VALUES (@0, @1)"), {closed, m_user});
    QVariantList params;
    TDataSet q(&db());
    q.SQL = Pickers::ClientListSql(as(role == kRoleAdmin ? 1 : m_user, role), filter, params);
    q.Params = params;
    q.Open();
    QStringList got;
    for (int r = 0; r < q.RecordCount(); ++r) got << q.ValueAt(r, q.FieldIndex(QStringLiteral("f_Name"))).toString();
    got.sort();
    names.sort();
    QCOMPARE(got, names);
  }

  // The classifier: a real file narrowed region by region; a missing or
  // foreign file is refused.
  void kladr() {
    const QString path = m_tree->Data() + QStringLiteral("/KLADR.mdb");
    Pickers::TKladr k;
    QVERIFY(!k.Open(path));
    {
      TConnection f(path);
      f.Open(true);
      f.Exec(QStringLiteral("CREATE TABLE KLADR (NAME TEXT, CODE TEXT, SOCR TEXT)"));
      f.Exec(QStringLiteral("CREATE TABLE STREET (NAME TEXT, CODE TEXT, SOCR TEXT)"));
      f.Exec(QStringLiteral("INSERT INTO KLADR VALUES ('Москва', '7700000000000', 'г'), "
                            "('Калужская', '4000000000000', 'обл'), ('Боровский', '4000200000000', 'р-н'), "
                            "('Боровск', '4000200100000', 'г'), ('Балабаново', '4000200200000', 'г')"));
      f.Exec(QStringLiteral("INSERT INTO STREET VALUES ('Ленина', '40002001000000100', 'ул'), "
                            "('Мира', '40002002000000200', 'ул')"));
    }
    QVERIFY(k.Open(path));
    QStringList regions;
    for (const auto& e : k.Regions()) regions << e.Text();
    QCOMPARE(regions, (QStringList{"Калужская | обл", "Москва | г"}));
    // The district pattern of a region takes the region's own row too.
    QStringList areas;
    for (const auto& e : k.Areas(QStringLiteral("4000000000000"))) areas << e.Name;
    QCOMPARE(areas, (QStringList{"Боровский", "Калужская"}));
    QStringList cities;
    for (const auto& e : k.Cities(QStringLiteral("4000200000000"))) cities << e.Name;
    QCOMPARE(cities, (QStringList{"Балабаново", "Боровск", "Боровский"}));
    QCOMPARE(k.Streets(QStringLiteral("4000200100000")).value(0).Name, QStringLiteral("Ленина"));
    QFile foreign(m_tree->Data() + QStringLiteral("/other.mdb"));
    QVERIFY(foreign.open(QIODevice::WriteOnly));
    foreign.write("not a database");
    foreign.close();
    QVERIFY(!k.Open(foreign.fileName()));
  }
};

ORVANTA_TEST_GUILESS_MAIN(TestRelationRules);

}  // namespace tst_relationrules
#include "tst_relationrules.moc"
