// Rules of contacts and own organisations without a window: the two name
// rules, the history line of a saved contact, saving and deleting contacts
// and employees, own organisations with the current one, own banks with the
// default one, and the refusals by role.
#include <QtTest>
#include <memory>

#include "ClientContacts.h"
#include "CrmRows.h"
#include "OwnOrganisations.h"
#include "Seams.h"
#include "TConnection.h"
#include "TDataSet.h"
#include "TSession.h"
#include "TestTree.h"
#include "TestRegistry.h"

namespace tst_contactrules {

namespace CC = ClientContacts;
namespace OO = OwnOrganisations;

namespace {

// The user is always id 1 with the login "admin", whatever the role, so the role alone changes
// what is allowed. The second argument is the setting for short contact names, off by default.
TSession as(const QString& role, const QString& shortNames = QStringLiteral("0")) {
  TSession s;
  s.LoggedIn = true;
  s.UserId = 1;
  s.UserLogin = QStringLiteral("admin");
  s.UserAccess = role;
  s.SokrFioKont = shortNames;
  return s;
}

// Turns each row into one string with the cells joined by a vertical bar, so several columns are
// checked in a single comparison. An empty cell leaves two bars side by side.
QStringList texts(TConnection& db, const QString& sql, const QVariantList& params = {}) {
  return CrmRows::Rows(db, sql, params, CrmRows::Cells::Typed);
}

}  // namespace

// Each run gets its own tree and database, so the counts below cover whole tables. Contacts of
// clients and own employees share the Contacts table: a client's contact carries f_Client, an
// employee has f_isOur set. Several tests depend on that split.
class TestContactRules : public QObject {
  Q_OBJECT
  std::unique_ptr<TestTree> m_tree;
  // Must go before the tree, which its place after the tree ensures on destruction.
  std::unique_ptr<TConnection> m_db;
  TConnection& db() { return *m_db; }

  // Returns the number it was given, not the last insert id, because f_InternalId is what contacts
  // and user lists refer to.
  qint64 addClient(qint64 number, const QString& name) {
    db().Exec(QStringLiteral("INSERT INTO Clients (f_InternalId, f_Name) VALUES (@0, @1)"), {number, name});
    return number;
  }

private slots:
  void init() {
    m_tree = std::make_unique<TestTree>();
    m_db = m_tree->Connect();
    Seams::SetNow([] { return QDateTime(QDate(2024, 5, 6), QTime(10, 0)); });
  }
  // Releases the fixed clock, then the connection, then the tree it came from.
  void cleanup() {
    Seams::SetNow({});
    m_db.reset();
    m_tree.reset();
  }

  void nameRules_data() {
    QTest::addColumn<QString>("second");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("middle");
    QTest::addColumn<QString>("shortName");  // the card's short form and the contact card's rule
    QTest::addColumn<QString>("longName");
    QTest::newRow("full") << "Петров" << "Иван" << "Сергеевич" << "Петров И. С." << "Петров Иван Сергеевич";
    // Without a given name the short form drops the patronymic as well, while the long form keeps
    // it.
    QTest::newRow("no given name") << "Петров" << "" << "Сергеевич" << "Петров" << "Петров Сергеевич";
    QTest::newRow("no patronymic") << "Петров" << "Иван" << "" << "Петров И." << "Петров Иван";
    QTest::newRow("surname only") << "Петров" << "" << "" << "Петров" << "Петров";
    // The initial is taken as typed: "john" gives "j." and is not raised to a capital.
    QTest::newRow("latin") << "Smith" << "john" << "" << "Smith j." << "Smith john";
    QTest::newRow("Ёлкин") << "Ёлкин" << "Юрий" << "Ярославович" << "Ёлкин Ю. Я." << "Ёлкин Юрий Ярославович";
  }
  void nameRules() {
    QFETCH(QString, second);
    QFETCH(QString, first);
    QFETCH(QString, middle);
    QFETCH(QString, shortName);
    QFETCH(QString, longName);
    QCOMPARE(CC::ContactFullName(second, first, middle, true), shortName);
    QCOMPARE(CC::ContactFullName(second, first, middle, false), longName);
    // For names without quotes both rules must give the same short form; quotesInNames shows where
    // they part.
    QCOMPARE(CC::BuildFullName(second, first, middle), shortName);
    // The setting "1" asks for the short form; anything else for the long one.
    QVERIFY(CC::ShortForm(as(kRoleUser, QStringLiteral("1"))));
    QVERIFY(!CC::ShortForm(as(kRoleUser, QStringLiteral("0"))));
    QVERIFY(!CC::ShortForm(as(kRoleUser, QString())));
  }

  void quotesInNames() {
    // The card's rule stores apostrophes as double quotes; the contact card's keeps the text.
    QCOMPARE(CC::ContactFullName(QStringLiteral("О'Нил"), QString(), QString(), false), QStringLiteral("О\"Нил"));
    QCOMPARE(CC::BuildFullName(QStringLiteral("О'Нил"), QString(), QString()), QStringLiteral("О'Нил"));
  }

  void historyText_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("item");
    QTest::newRow("given name") << "FirstName" << "Имя на \"X\"; ";
    QTest::newRow("surname") << "SecondName" << "Фамилия на \"X\"; ";
    QTest::newRow("patronymic") << "Patronymic" << "Отчество на \"X\"; ";
    QTest::newRow("sex") << "Sex" << "Пол на \"X\"; ";
    QTest::newRow("post") << "Post" << "Должность на \"X\"; ";
    QTest::newRow("e-mail") << "EMail" << "E-mail на \"X\"; ";
    QTest::newRow("work phone") << "WorkPhone" << "Рабочий телефон на \"X\"; ";
    QTest::newRow("mobile") << "MobilePhone" << "Мобильный телефон на \"X\"; ";
    QTest::newRow("fax") << "Fax" << "Факс на \"X\"; ";
    QTest::newRow("name genitive") << "FIORod" << "ФИО род. падеж на \"X\"; ";
    QTest::newRow("post genitive") << "PostRod" << "Должность род. падеж на \"X\"; ";
    QTest::newRow("basis") << "Osnovanie" << "Основание на \"X\"; ";
    QTest::newRow("basis genitive") << "OsnovanieRod" << "Основание род. падеж на \"X\"; ";
    QTest::newRow("icq") << "ICQ" << "ICQ на \"X\"; ";
    QTest::newRow("skype") << "Skype" << "Skype на \"X\"; ";
    // Items end with a semicolon and a space, except this last one, which has no space after it.
    // The history text is compared exactly, so that matters.
    QTest::newRow("other, the last item") << "Other" << "Прочее на \"X\";";
    // The apostrophe after the field name is only a mark for the test. It is cut off before the
    // lookup and makes the value X' instead of X, which has to come out as X".
    QTest::newRow("quote stored as a double quote") << "Other'" << "Прочее на \"X\"\";";
    // A change of this field alone adds no item, so only the opening of the line remains.
    QTest::newRow("initials: no item") << "FamilyInic" << "";
  }
  void historyText() {
    QFETCH(QString, field);
    QFETCH(QString, item);
    // The two contacts start out equal and differ in one field only, so anything beyond the
    // expected item would show up in the comparison.
    CC::TContact stored;
    stored.FirstName = QStringLiteral("Иван");
    stored.SecondName = QStringLiteral("Петров");
    CC::TContact now = stored;
    const bool quote = field.endsWith(QLatin1Char('\''));
    const QString value = quote ? QStringLiteral("X'") : QStringLiteral("X");
    const QString name = quote ? field.chopped(1) : field;
    QString* target = nullptr;
    // Maps the field name of the data row to the member of the new contact it stands for. The
    // check after the loop stops the test on an unknown name before the pointer is used.
    for (auto [n, p] : std::initializer_list<std::pair<const char*, QString*>>{
             {"FirstName", &now.FirstName},   {"SecondName", &now.SecondName},     {"Patronymic", &now.Patronymic},
             {"Sex", &now.Sex},               {"Post", &now.Post},                 {"EMail", &now.EMail},
             {"WorkPhone", &now.WorkPhone},   {"MobilePhone", &now.MobilePhone},   {"Fax", &now.Fax},
             {"FIORod", &now.FIORod},         {"PostRod", &now.PostRod},           {"Osnovanie", &now.Osnovanie},
             {"OsnovanieRod", &now.OsnovanieRod}, {"ICQ", &now.ICQ},                {"Skype", &now.Skype},
             {"Other", &now.Other},           {"FamilyInic", &now.FamilyInic}})
      if (name == QLatin1String(n)) target = p;
    QVERIFY(target);
    *target = value;
    // Built after the change, because the line names the contact by its new values: when the given
    // name is changed, "X" appears here as well as in the item.
    const QString head = QStringLiteral("Для клиента  \"ООО Ромашка\" изменен контакт ") + now.FirstName +
                         QLatin1Char(' ') + now.SecondName + QLatin1Char(' ') + now.Patronymic + QStringLiteral(": ");
    QCOMPARE(CC::HistoryText(QStringLiteral("ООО Ромашка"), stored, now), head + item);
  }

  void historyTextOfSeveralItems() {
    // The stored contact is empty, so each filled field counts as changed. The missing given name
    // still leaves its space, which gives two spaces before "Петров" and one after it.
    CC::TContact stored, now;
    now.SecondName = QStringLiteral("Петров");
    now.DataRozd = QDate(1980, 2, 3);
    now.Other = QStringLiteral("звонить");
    QCOMPARE(CC::HistoryText(QStringLiteral("К"), stored, now),
             QStringLiteral("Для клиента  \"К\" изменен контакт  Петров : Фамилия на \"Петров\"; "
                            "Дата рождения на \"03.02.1980\"; Прочее на \"звонить\";"));
    // An unchanged contact still names the client and the contact.
    QCOMPARE(CC::HistoryText(QStringLiteral("К"), now, now), QStringLiteral("Для клиента  \"К\" изменен контакт  Петров : "));
  }

  void saveAndDeleteContacts() {
    const qint64 client = addClient(501, QStringLiteral("ООО Ромашка"));
    // The post exists beforehand, so saving must find it and store its id instead of adding a
    // second value.
    db().Exec(QStringLiteral("INSERT INTO CollectionValue (f_Collection, f_Value) VALUES (3, 'Директор')"));
    const qint64 director = db().LastInsertId();
    const TSession admin = as(kRoleAdmin, QStringLiteral("1"));

    // The first contact of a client: a new row and a history line against nothing.
    CC::TContact c;
    c.SecondName = QStringLiteral("Петров");
    c.FirstName = QStringLiteral("Иван");
    c.Post = QStringLiteral("Директор");
    c.Osnovanie = QStringLiteral("Устав");  // added: an administrator may add reference values
    qint64 id = 0;
    // An id of 0 asks for a new row, and the id of that row comes back through the same variable
    // for the later saves.
    QCOMPARE(CC::Save(db(), admin, client, id, c, true), CC::TSaveResult::Saved);
    QVERIFY(id > 0);
    // Expected cells: client 501, the short name because the session's setting is "1", the id of
    // the post, 1 for no birth date, and 0 for not an own employee.
    QCOMPARE(texts(db(), QStringLiteral("SELECT f_Client, f_FullName, f_Post, f_DataRozd IS NULL, f_isOur + 0 FROM Contacts "
                                        "WHERE f_Id = @0"), {id}),
             QStringList{QStringLiteral("501|Петров И.|%1|1|0").arg(director)});
    // The line is filed under the client's number 501, not under the id of the contact.
    QCOMPARE(texts(db(), QStringLiteral("SELECT f_type, f_objectId, f_Text FROM HistoryJournal")),
             QStringList{QStringLiteral("Сотрудники и контакты клиента|501|Для клиента  \"ООО Ромашка\" изменен контакт "
                                        "Иван Петров : Имя на \"Иван\"; Фамилия на \"Петров\"; Должность на "
                                        "\"Директор\"; Основание на \"Устав\"; ")});

    // Saved into the contact: only the changed rows are named; a copy writes no line.
    CC::TContact stored;
    // Reading turns the stored reference id back into its text, so a contact that was read can be
    // compared with one that was typed.
    QVERIFY(CC::Read(db(), id, stored));
    QCOMPARE(stored.Osnovanie, QStringLiteral("Устав"));
    c.DataRozd = QDate(1975, 1, 2);
    QCOMPARE(CC::Save(db(), admin, client, id, c, true), CC::TSaveResult::Saved);
    // With the last argument false the save makes a new contact. The variable goes in with the id
    // of the existing contact and must come out with another one.
    qint64 copy = id;
    QCOMPARE(CC::Save(db(), admin, client, copy, c, false), CC::TSaveResult::Saved);
    QVERIFY(copy != id);
    // Three saves give two lines, since the copy writes none. The second names only the birth
    // date, as nothing else differed from the stored row.
    const QStringList lines = texts(db(), QStringLiteral("SELECT f_Text FROM HistoryJournal ORDER BY f_id"));
    QCOMPARE(lines.size(), 2);
    QVERIFY(lines[1].endsWith(QStringLiteral(": Дата рождения на \"02.01.1975\"; ")));
    QCOMPARE(db().Scalar(QStringLiteral("SELECT COUNT(*) FROM Contacts WHERE f_Client = 501 AND f_DataRozd IS NOT NULL")).toInt(), 2);

    // A contact deleted meanwhile is not written again unasked.
    db().Exec(QStringLiteral("DELETE FROM Contacts WHERE f_Id = @0"), {id});
    // A nonzero id with no row behind it gives Missing. It is not treated as a request for a new
    // contact, and the history stays at two lines.
    QCOMPARE(CC::Save(db(), admin, client, id, c, true), CC::TSaveResult::Missing);
    QCOMPARE(db().Scalar(QStringLiteral("SELECT COUNT(*) FROM HistoryJournal")).toInt(), 2);

    // A delete writes no line and touches only the client's own contact.
    QVERIFY(!CC::Delete(db(), admin, 999, copy));
    QVERIFY(CC::Delete(db(), admin, client, copy));
    QCOMPARE(db().Scalar(QStringLiteral("SELECT COUNT(*) FROM Contacts WHERE f_Client = 501")).toInt(), 0);
    QCOMPARE(db().Scalar(QStringLiteral("SELECT COUNT(*) FROM HistoryJournal")).toInt(), 2);
  }

  void contactRefusals_data() {
    QTest::addColumn<QString>("role");
    QTest::addColumn<bool>("barred");  // the contacts tab is forbidden to the user
    QTest::addColumn<bool>("othersOnly");  // the client is opened for editing to another user only
    QTest::newRow("guest") << kRoleGuest << false << false;
    QTest::newRow("user barred from the tab") << kRoleUser << true << false;
    QTest::newRow("user who may not edit the client") << kRoleUser << false << true;
  }
  void contactRefusals() {
    QFETCH(QString, role);
    QFETCH(bool, barred);
    QFETCH(bool, othersOnly);
    const qint64 client = addClient(502, QStringLiteral("Клиент"));
    if (othersOnly) db().Exec(QStringLiteral("INSERT INTO ClientUsers (f_client, f_user, f_allowEdit) VALUES (502, 77, 1)"));
    TSession s = as(role);
    // Another id than the 77 listed for the client, so the last data row really leaves this user
    // without the right to edit.
    s.UserId = 5;
    // Setting CanContacts to true closes the contacts tab to the user, the reverse of what the
    // name suggests.
    s.CanContacts = barred;
    qint64 id = 0;
    CC::TContact c;
    c.SecondName = QStringLiteral("Петров");
    QCOMPARE(CC::Save(db(), s, client, id, c, true), CC::TSaveResult::Refused);
    // Inserted directly after the refused save. The single name found at the end therefore proves
    // two things: the save added nobody and the delete removed nobody.
    db().Exec(QStringLiteral("INSERT INTO Contacts (f_Client, f_SecondName) VALUES (502, 'Сидоров')"));
    QVERIFY(!CC::Delete(db(), s, client, db().LastInsertId()));
    QCOMPARE(texts(db(), QStringLiteral("SELECT f_SecondName FROM Contacts")), QStringList{QStringLiteral("Сидоров")});
    QCOMPARE(db().Scalar(QStringLiteral("SELECT COUNT(*) FROM HistoryJournal")).toInt(), 0);
  }

  void contactCard() {
    const TSession admin = as(kRoleAdmin);
    CC::TCard card;
    qint64 id = 0;
    // The surname is required even of an administrator, and nothing is written without it.
    QCOMPARE(CC::SaveCard(db(), admin, id, card), CC::TCardSaveResult::EmptySurname);
    QCOMPARE(db().Scalar(QStringLiteral("SELECT COUNT(*) FROM Contacts")).toInt(), 0);
    // A new contact with its surname only: an own employee, no client, the
    // other columns empty texts, reference columns "0".
    card.SecondName = QStringLiteral("Кузнецова");
    // The full name is built by the caller and put into the card before saving.
    card.FullName = CC::BuildFullName(card.SecondName, QString(), QString());
    QCOMPARE(CC::SaveCard(db(), admin, id, card), CC::TCardSaveResult::Saved);
    QVERIFY(id > 0);
    // The comparisons in the query yield 1 when they hold, so empty text can be told from null:
    // f_FirstName = '' would be null for a null column. The four zeros are post, country, city and
    // street.
    QCOMPARE(texts(db(), QStringLiteral("SELECT f_isOur + 0, f_Client IS NULL, f_FullName, f_SecondName, f_FirstName = '', "
                                        "f_HomePhone = '', f_Post, f_Country, f_City, f_Street, f_Login = '' FROM Contacts")),
             QStringList{QStringLiteral("1|1|Кузнецова|Кузнецова|1|1|0|0|0|0|1")});
    // A second save updates the same row; reference texts become ids and come back as texts.
    card.FirstName = QStringLiteral("Анна");
    card.City = QStringLiteral("Тверь");
    card.Login = QStringLiteral("admin");
    // The id is no longer 0, so this save updates the row and the count stays 1.
    QCOMPARE(CC::SaveCard(db(), admin, id, card), CC::TCardSaveResult::Saved);
    QCOMPARE(db().Scalar(QStringLiteral("SELECT COUNT(*) FROM Contacts")).toInt(), 1);
    CC::TCard read;
    QVERIFY(CC::LoadCard(db(), id, read));
    QCOMPARE(read.City, QStringLiteral("Тверь"));
    // The city was typed as text and now has an id of its own. No post was given, so its id is
    // still "0".
    QVERIFY(read.CityId.toInt() > 0);
    QCOMPARE(read.PostId, QStringLiteral("0"));
    QCOMPARE(read.Login, QStringLiteral("admin"));
    // A missing row is reported; a guest writes nothing.
    qint64 gone = id + 100;
    // A card with an unknown id is reported missing and not inserted; the final count of 1 covers
    // this and the guest's attempt.
    QCOMPARE(CC::SaveCard(db(), admin, gone, card), CC::TCardSaveResult::Missing);
    QVERIFY(!CC::LoadCard(db(), gone, read));
    qint64 fresh = 0;
    QCOMPARE(CC::SaveCard(db(), as(kRoleGuest), fresh, card), CC::TCardSaveResult::Refused);
    QCOMPARE(db().Scalar(QStringLiteral("SELECT COUNT(*) FROM Contacts")).toInt(), 1);
    // Reference values in table order, logins in the order of the users table.
    db().Exec(QStringLiteral("INSERT INTO CollectionValue (f_Collection, f_Value) VALUES (6, 'Абакан')"));
    // The card's city was added to list 6 when it was saved, before "Абакан". Sorting by name
    // would reverse the two.
    QCOMPARE(CC::ListValuesInTableOrder(db(), 6), (QStringList{QStringLiteral("Тверь"), QStringLiteral("Абакан")}));
      }

  void organisations() {
    const TSession admin = as(kRoleAdmin);
    qint64 a = 0, b = 0, c = 0;
    QCOMPARE(OO::Add(db(), admin, a), OO::TOutcome::Done);
    QCOMPARE(OO::Add(db(), admin, b), OO::TOutcome::Done);
    QCOMPARE(OO::Add(db(), admin, c), OO::TOutcome::Done);
    QVERIFY(a < b && b < c);
    // Three organisations yield one distinct name, so each new one starts with the same default.
    QCOMPARE(texts(db(), QStringLiteral("SELECT DISTINCT f_Name FROM UserInfo")), QStringList{OO::kNewOrganisationName});

    // Current: one at a time.
    QCOMPARE(OO::SetCurrent(db(), admin, b), OO::TOutcome::Done);
    // Making c current has to clear the mark on b, or the count below would be 2.
    QCOMPARE(OO::SetCurrent(db(), admin, c), OO::TOutcome::Done);
    QCOMPARE(db().Scalar(QStringLiteral("SELECT COUNT(*) FROM UserInfo WHERE f_current <> 0")).toInt(), 1);
    QCOMPARE(OO::CurrentId(db()), c);
    // An unknown id must leave the current organisation as it was; clearing the old mark before
    // finding the new row would break the next check.
    QCOMPARE(OO::SetCurrent(db(), admin, c + 10), OO::TOutcome::Missing);
    QCOMPARE(OO::CurrentId(db()), c);

    // Deleting the current one of three makes the first current.
    QCOMPARE(OO::Delete(db(), admin, c), OO::TOutcome::Done);
    QCOMPARE(OO::CurrentId(db()), a);
    // Deleting down to one leaves that one current; the last one stays.
    QCOMPARE(OO::Delete(db(), admin, a), OO::TOutcome::Done);
    QCOMPARE(OO::CurrentId(db()), b);
    // The last organisation can't be deleted. The outcome is Nothing, which is neither a refusal
    // by role nor a missing row.
    QCOMPARE(OO::Delete(db(), admin, b), OO::TOutcome::Nothing);
    QCOMPARE(db().Scalar(QStringLiteral("SELECT COUNT(*) FROM UserInfo")).toInt(), 1);

    // Saving writes every edited column, also those left out.
    db().Exec(QStringLiteral("UPDATE UserInfo SET f_OKVED = '62.01', f_Phone = '111'"));
    OO::TValues v;
    QVERIFY(OO::Load(db(), b, v));
    QCOMPARE(v.size(), 36);
    QCOMPARE(OO::EditedColumns().size(), 36);
    QCOMPARE(v.value(QStringLiteral("f_OKVED")).toString(), QStringLiteral("62.01"));
    v.insert(QStringLiteral("f_Name"), QStringLiteral("ООО Орванта"));
    v.insert(QStringLiteral("f_usingName"), 1);
    // A column missing from the values is written as empty and not skipped: the phone was "111"
    // and ends up blank. A caller should therefore load all the values, change some and save the
    // whole set. The current mark survives the save.
    v.remove(QStringLiteral("f_Phone"));
    QCOMPARE(OO::Save(db(), admin, b, v), OO::TOutcome::Done);
    QCOMPARE(texts(db(), QStringLiteral("SELECT f_Name, f_usingName, f_OKVED, f_Phone, f_current + 0 FROM UserInfo")),
             QStringList{QStringLiteral("ООО Орванта|1|62.01||1")});
    QCOMPARE(OO::Save(db(), admin, b + 50, v), OO::TOutcome::Missing);
  }

  void banks() {
    const TSession admin = as(kRoleAdmin);
    // The members are filled in order: name, branch text, city, two account numbers, the BIK, and
    // last the tick that makes the bank the default.
    OO::TUserBank first{QStringLiteral("Сбербанк"), QStringLiteral("Тверское"), QStringLiteral("Тверь"),
                        QStringLiteral("40702"), QStringLiteral("30101"), QStringLiteral("042809679"), true};
    qint64 a = 0, b = 0;
    QCOMPARE(OO::AddBank(db(), admin, first, a), OO::TOutcome::Done);
    OO::TUserBank second = first;
    second.Name = QStringLiteral("ВТБ");
    // The second bank is a copy with the tick still set, so adding it takes the default away from
    // the first.
    QCOMPARE(OO::AddBank(db(), admin, second, b), OO::TOutcome::Done);
    QCOMPARE(texts(db(), QStringLiteral("SELECT f_Name FROM UserBanks WHERE f_UseToDoc <> 0")), QStringList{QStringLiteral("ВТБ")});
    // Editing the first with the tick moves the default to it.
    QCOMPARE(OO::EditBank(db(), admin, a, first), OO::TOutcome::Done);
    QCOMPARE(texts(db(), QStringLiteral("SELECT f_Name FROM UserBanks WHERE f_UseToDoc <> 0")), QStringList{QStringLiteral("Сбербанк")});
    OO::TUserBank read;
    QVERIFY(OO::LoadBank(db(), a, read));
    QCOMPARE(read.BIK, QStringLiteral("042809679"));
    QVERIFY(read.UseToDoc);
    // Clearing the tick of the default leaves no default.
    first.UseToDoc = false;
    // No other bank steps in when the default is cleared, unlike organisations, where deleting the
    // current one passes the mark on.
    QCOMPARE(OO::EditBank(db(), admin, a, first), OO::TOutcome::Done);
    QCOMPARE(db().Scalar(QStringLiteral("SELECT COUNT(*) FROM UserBanks WHERE f_UseToDoc <> 0")).toInt(), 0);
    QCOMPARE(OO::EditBank(db(), admin, b + 9, first), OO::TOutcome::Missing);
    QCOMPARE(OO::DeleteBank(db(), admin, b), OO::TOutcome::Done);
    QCOMPARE(OO::DeleteBank(db(), admin, b), OO::TOutcome::Missing);
  }

  void employees() {
    const TSession admin = as(kRoleAdmin);
    db().Exec(QStringLiteral("INSERT INTO Contacts (f_Client, f_FullName) VALUES (7, 'Контакт клиента')"));
    const qint64 clientContact = db().LastInsertId();
    db().Exec(QStringLiteral("INSERT INTO Contacts (f_FullName, f_isOur) VALUES ('Свой', 1)"));
    const qint64 own = db().LastInsertId();
    // Both rows are in Contacts, but the employee list must show only the one marked as own.
    QCOMPARE(texts(db(), OO::EmployeeListSql()).size(), 1);
    // A client's contact is reported as Missing although the row exists, so this delete can't
    // reach contacts that are not employees.
    QCOMPARE(OO::DeleteEmployee(db(), admin, clientContact), OO::TOutcome::Missing);
    QCOMPARE(OO::DeleteEmployee(db(), admin, own), OO::TOutcome::Done);
    QCOMPARE(texts(db(), QStringLiteral("SELECT f_FullName FROM Contacts")), QStringList{QStringLiteral("Контакт клиента")});
  }

  void organisationRefusals_data() {
    QTest::addColumn<QString>("role");
    QTest::newRow("user") << kRoleUser;
    QTest::newRow("guest") << kRoleGuest;
  }
  void organisationRefusals() {
    QFETCH(QString, role);
    const TSession admin = as(kRoleAdmin);
    const TSession s = as(role);
    qint64 a = 0, b = 0, bank = 0;
    // The rows are made by the administrator, so each refused call below has an existing target
    // and can't fail merely because nothing is there.
    OO::Add(db(), admin, a);
    OO::Add(db(), admin, b);
    OO::AddBank(db(), admin, OO::TUserBank{QStringLiteral("Банк"), {}, {}, {}, {}, {}, true}, bank);
    db().Exec(QStringLiteral("INSERT INTO Contacts (f_FullName, f_isOur) VALUES ('Свой', 1)"));
    const qint64 own = db().LastInsertId();
    // All columns of the three tables are taken before and after the refused calls. Comparing them
    // catches a partial write that a row count would miss.
    const QStringList before = texts(db(), QStringLiteral("SELECT * FROM UserInfo")) +
                               texts(db(), QStringLiteral("SELECT * FROM UserBanks")) +
                               texts(db(), QStringLiteral("SELECT * FROM Contacts"));
    qint64 id = 0;
    // The check returns a message; an empty one would mean that the session may go on.
    QVERIFY(!OO::CheckAdmin(s).isEmpty());
    QCOMPARE(OO::Add(db(), s, id), OO::TOutcome::Refused);
    QCOMPARE(OO::Delete(db(), s, a), OO::TOutcome::Refused);
    QCOMPARE(OO::SetCurrent(db(), s, b), OO::TOutcome::Refused);
    // The empty values would blank the edited columns of a if the role were checked too late.
    QCOMPARE(OO::Save(db(), s, a, OO::TValues{}), OO::TOutcome::Refused);
    QCOMPARE(OO::AddBank(db(), s, OO::TUserBank{}, id), OO::TOutcome::Refused);
    QCOMPARE(OO::EditBank(db(), s, bank, OO::TUserBank{}), OO::TOutcome::Refused);
    QCOMPARE(OO::DeleteBank(db(), s, bank), OO::TOutcome::Refused);
    QCOMPARE(OO::DeleteEmployee(db(), s, own), OO::TOutcome::Refused);
    const QStringList after = texts(db(), QStringLiteral("SELECT * FROM UserInfo")) +
                              texts(db(), QStringLiteral("SELECT * FROM UserBanks")) +
                              texts(db(), QStringLiteral("SELECT * FROM Contacts"));
    QCOMPARE(after, before);
  }
};

ORVANTA_TEST_GUILESS_MAIN(TestContactRules);

}  // namespace tst_contactrules
#include "tst_contactrules.moc"
