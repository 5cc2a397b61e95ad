// The mailer's address book, templates and mail boxes against a real database:
// groups and their counts, addresses typed, read from text files and built
// from clients, templates, sealed mail-box passwords and the guest's refusals.
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "ApiKey.h"
#include "Cp1251.h"
#include "MailBook.h"
#include "MailSecret.h"
#include "TConnection.h"
#include "TDataSet.h"
#include "TSession.h"
#include "TestTree.h"
#include "TestRegistry.h"

namespace tst_mailbook {

using namespace MailBook;

namespace {

// Fills in by hand what a login would set, without touching the database. Only these three fields
// are set and the rest keep their defaults, so the tests here depend on the role and the user
// number alone.
TSession session(const QString& role, int user = 1) {
  TSession s;
  s.LoggedIn = true;
  s.UserId = user;
  s.UserAccess = role;
  return s;
}

// Gives the group as "address|client" texts in the order the rows were added, so a test can
// compare addresses, owners, order and duplicates in one step. An address without a client ends in
// "|0".
QStringList addresses(TConnection& db, qint64 group) {
  TDataSet q(&db);
  q.SQL = QStringLiteral("SELECT f_address, f_client FROM EMails WHERE f_group = @0 ORDER BY f_id");
  q.Params = {group};
  q.Open();
  QStringList out;
  for (int r = 0; r < q.RecordCount(); ++r) out << q.ValueAt(r, 0).toString() + "|" + q.ValueAt(r, 1).toString();
  return out;
}

// The caller picks the number, so the expected lists can name clients such as 11 or 33 directly.
void addClient(TConnection& db, qint64 number, const QString& email) {
  db.Exec(QStringLiteral("INSERT INTO Clients (f_InternalId, f_Name, f_EMail) VALUES (@0, @1, @2)"),
          {number, QStringLiteral("Клиент %1").arg(number), email});
}

// The address is a QVariant so that a test can pass an empty one for a contact without an e-mail.
void addContact(TConnection& db, qint64 client, const QVariant& email) {
  db.Exec(QStringLiteral("INSERT INTO Contacts (f_Client, f_FullName, f_EMail) VALUES (@0, 'к', @1)"), {client, email});
}

// Reads the column as it is, past BoxPassword(), so a test can see whether the value is sealed or
// clear.
QString storedPassword(TConnection& db, qint64 box) {
  return db.Scalar(QStringLiteral("SELECT f_password FROM MailBox WHERE f_id = @0"), {box}).toString();
}

}  // namespace

// The configuration folder lives as long as the test object and so holds one key file for all
// tests, while the tree and the database are made anew for each.
class TestMailBook : public QObject {
  Q_OBJECT
  QTemporaryDir m_config;
  // Declared before the connection, so it is destroyed after it.
  std::unique_ptr<TestTree> m_tree;
  std::unique_ptr<TConnection> m_db;
  // Used to prepare data as well: a guest's session would be refused, as guestChangesNothing()
  // shows.
  const TSession m_admin = session(kRoleAdmin);

private slots:
  // Runs once, before the other tests, and must set the variable before anything asks for the key
  // file. If the check fails, Qt Test runs none of the tests, so the user's own key file is left
  // alone.
  void initTestCase() {
    // The key file goes to a configuration folder of this test alone.
    qputenv("XDG_CONFIG_HOME", m_config.path().toUtf8());
    QVERIFY(MailSecret::KeyFilePath().startsWith(m_config.path()));
  }
  void init() {
    m_tree = std::make_unique<TestTree>();
    m_db = m_tree->Connect();
  }
  // Closes the connection before the tree holding its database file goes.
  void cleanup() {
    m_db.reset();
    m_tree.reset();
  }

  // Follows two groups through adding, counting, renaming, clearing and deleting. The second group
  // is there to show that work on the first leaves its addresses alone.
  void groupsAndCounts() {
    TConnection& db = *m_db;
    const qint64 g = AddGroup(db, m_admin, QStringLiteral("Партнёры"));
    const qint64 other = AddGroup(db, m_admin, QString());
    // Real groups have numbers above 0; 0 stands for "no group" in the calls below and for a
    // refused AddGroup().
    QVERIFY(g > 0 && other > g);
    QCOMPARE(db.Scalar("SELECT f_name FROM EMailGroups WHERE f_id = @0", {other}).toString(), QString());
    QCOMPARE(CountsCaption(CountGroup(db, g)), QStringLiteral(" Клиентов: 0  Адресов: 0"));

    QCOMPARE(AddMail(db, m_admin, g, QStringLiteral("a@x.ru"), 0), TAddResult::Stored);
    QCOMPARE(AddMail(db, m_admin, g, QStringLiteral("b@x.ru"), 7), TAddResult::Stored);
    QCOMPARE(AddMail(db, m_admin, g, QStringLiteral("c@x.ru"), 7), TAddResult::Stored);
    QCOMPARE(AddMail(db, m_admin, g, QStringLiteral("d@x.ru"), 9), TAddResult::Stored);
    QCOMPARE(AddMail(db, m_admin, other, QStringLiteral("e@x.ru"), 9), TAddResult::Stored);
    // An empty address is not an error but has its own result, as has a missing group, and neither
    // stores a row.
    QCOMPARE(AddMail(db, m_admin, g, QString(), 0), TAddResult::Empty);
    QCOMPARE(AddMail(db, m_admin, 0, QStringLiteral("f@x.ru"), 0), TAddResult::NoGroup);
    // Stored exactly as typed: blanks and duplicates too.
    QCOMPARE(AddMail(db, m_admin, g, QStringLiteral("  a@x.ru "), 0), TAddResult::Stored);
    // The group holds clients 0, 7, 7, 9 and 0. Each client is counted once and 0 means no client,
    // which makes 2 clients and 5 addresses.
    QCOMPARE(CountsCaption(CountGroup(db, g)), QStringLiteral(" Клиентов: 2  Адресов: 5"));
    QCOMPARE(addresses(db, g).last(), QStringLiteral("  a@x.ru |0"));
    QCOMPARE(SendCaption(QStringLiteral("Партнёры")), QStringLiteral("Группе \"Партнёры\""));

    QVERIFY(RenameGroup(db, m_admin, g, QStringLiteral("Друзья")));
    QCOMPARE(db.Scalar("SELECT f_name FROM EMailGroups WHERE f_id = @0", {g}).toString(), QStringLiteral("Друзья"));

    QVERIFY(ClearGroup(db, m_admin, 0));  // no group: nothing goes
    // The 5 addresses of the first group and the 1 of the second. Group 0 returns true although
    // there was nothing to delete.
    QCOMPARE(db.Scalar("SELECT count(*) FROM EMails").toInt(), 6);
    QVERIFY(DeleteGroup(db, m_admin, g));
    QCOMPARE(db.Scalar("SELECT count(*) FROM EMailGroups").toInt(), 1);
    QCOMPARE(addresses(db, g), QStringList());
    QCOMPARE(addresses(db, other), QStringList{QStringLiteral("e@x.ru|9")});
    QVERIFY(ClearGroup(db, m_admin, other));
    QCOMPARE(db.Scalar("SELECT count(*) FROM EMails").toInt(), 0);
  }

  // The trigger lets no address be deleted. The error must reach the caller as an exception, and
  // both the group row and its address must still be there afterwards.
  void deleteGroupIsOneTransaction() {
    TConnection& db = *m_db;
    const qint64 g = AddGroup(db, m_admin, QStringLiteral("г"));
    AddMail(db, m_admin, g, QStringLiteral("a@x.ru"));
    // The address delete fails: the group must stay as well.
    db.Exec("CREATE TRIGGER noDelete BEFORE DELETE ON EMails BEGIN SELECT RAISE(ABORT, 'нет'); END");
    QVERIFY_THROWS_EXCEPTION(std::exception, DeleteGroup(db, m_admin, g));
    QCOMPARE(db.Scalar("SELECT count(*) FROM EMailGroups WHERE f_id = @0", {g}).toInt(), 1);
    QCOMPARE(addresses(db, g).size(), 1);
  }

  // The last column is the number of lines left out for their length. Empty lines are dropped
  // without being counted there.
  void addressFile_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("stored");
    QTest::addColumn<int>("tooLong");
    QTest::newRow("crlf and empty lines") << QByteArray("a@x.ru\r\n\r\nb@x.ru\r\n\r\n")
                                          << QStringList{"a@x.ru|0", "b@x.ru|0"} << 0;
    QTest::newRow("lf, no last line end") << QByteArray("a@x.ru\n\nb@x.ru") << QStringList{"a@x.ru|0", "b@x.ru|0"} << 0;
    // Only a line with no characters at all is dropped. Lines are not trimmed, so three blanks are
    // stored as an address.
    QTest::newRow("line of blanks kept") << QByteArray("b@x.ru\n   \na@x.ru\n")
                                         << QStringList{"b@x.ru|0", "   |0", "a@x.ru|0"} << 0;
    // Nothing tells the reader which encoding a file has. This row and the next hold the same
    // address in two encodings and must give the same text.
    QTest::newRow("windows-1251") << Cp1251::EncodeHtml(QStringLiteral("почта@пример.рф\r\n"))
                                  << QStringList{QStringLiteral("почта@пример.рф|0")} << 0;
    QTest::newRow("utf-8") << QStringLiteral("почта@пример.рф\n").toUtf8() << QStringList{QStringLiteral("почта@пример.рф|0")} << 0;
    QTest::newRow("empty file") << QByteArray() << QStringList() << 0;
    // An address has at most 254 characters: a longer line is left out and counted.
    const QByteArray a254 = QByteArray(249, 'a') + "@x.ru\n";
    // 249 letters and the 5 characters of "@x.ru" make 254, which is kept. The "b" put before the
    // same line makes it 255, so it is left out, and reading goes on with the line after it.
    // chopped(1) takes off the line end.
    QTest::newRow("254 characters kept, 255 left out")
        << (a254 + "b" + a254 + "c@x.ru\r\n") << QStringList{QString::fromLatin1(a254.chopped(1)) + "|0", "c@x.ru|0"}
        << 1;
    // The limit is in characters and not in bytes: 249 letters and "@я.рф" are 254 characters but
    // 506 bytes in UTF-8. The second line has one letter more and is left out.
    QTest::newRow("254 cyrillic characters in utf-8")
        << (QString(249, QChar(0x44F)) + QStringLiteral("@я.рф\n") + QString(250, QChar(0x44F)) + QStringLiteral("@я.рф"))
               .toUtf8()
        << QStringList{QString(249, QChar(0x44F)) + QStringLiteral("@я.рф|0")} << 1;
    // Too long a line has to be skipped up to its end, or its remains would be taken for further
    // addresses. The 5000 characters at the end have no line end and still count, which makes 2.
    QTest::newRow("a line of 3 MB among addresses")
        << (QByteArray("a@x.ru\n") + QByteArray(3 << 20, 'z') + "\r\nb@x.ru\n" + QByteArray(5000, 'y'))
        << QStringList{"a@x.ru|0", "b@x.ru|0"} << 2;
  }
  // Writes the bytes to a file, reads them back through ReadAddressFile() and stores the result in
  // a group. The number returned by AddMails() must equal the number of rows stored.
  void addressFile() {
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, stored);
    QFETCH(int, tooLong);
    const QString path = m_tree->Root() + "/list.txt";
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    // Closed before it is read, so that no bytes are still waiting in the buffer.
    f.close();
    const qint64 g = AddGroup(*m_db, m_admin, QStringLiteral("г"));
    // Starts at -1, a value no count can have, so a row expecting 0 fails if the function never
    // sets it.
    int skipped = -1;
    QCOMPARE(AddMails(*m_db, m_admin, g, ReadAddressFile(path, &skipped)), int(stored.size()));
    QCOMPARE(addresses(*m_db, g), stored);
    QCOMPARE(skipped, tooLong);
    QCOMPARE(AddMails(*m_db, m_admin, 0, ReadAddressFile(path)), 0);
    // A missing file throws, which tells it from an empty file, whose list is simply empty.
    QVERIFY_THROWS_EXCEPTION(std::exception, ReadAddressFile(m_tree->Root() + "/missing.txt"));
  }

  // The addresses come in the order of the filter, and for each client the main address stands
  // before those of the contacts. Client 22 has no main address and so appears only where contacts
  // are asked for.
  void buildFromClients_data() {
    QTest::addColumn<QString>("role");
    QTest::addColumn<bool>("withContacts");
    QTest::addColumn<QStringList>("stored");
    QTest::newRow("main address") << kRoleAdmin << false << QStringList{"one@x.ru|11", "three@x.ru|33"};
    QTest::newRow("with contacts") << kRoleAdmin << true
                                   << QStringList{"one@x.ru|11", "c1@x.ru|11", "c2@x.ru|11", "cc@x.ru|22",
                                                  "three@x.ru|33"};
    // Client 33 is opened to another user only.
    QTest::newRow("user sees fewer") << kRoleUser << true
                                     << QStringList{"one@x.ru|11", "c1@x.ru|11", "c2@x.ru|11", "cc@x.ru|22"};
  }
  // Each role builds a group from the same clients. AddClientMails() returns the number of
  // addresses stored and marks each with its client's number, also when the address is a
  // contact's.
  void buildFromClients() {
    QFETCH(QString, role);
    QFETCH(bool, withContacts);
    QFETCH(QStringList, stored);
    TConnection& db = *m_db;
    addClient(db, 11, QStringLiteral("one@x.ru"));
    addClient(db, 22, QString());  // no e-mail: only its contacts
    addClient(db, 33, QStringLiteral("three@x.ru"));
    addClient(db, 44, QStringLiteral("four@x.ru"));  // not chosen by the filter
    addContact(db, 11, QStringLiteral("c1@x.ru"));
    addContact(db, 11, QStringLiteral("c2@x.ru"));
    addContact(db, 11, QVariant());  // a contact without an e-mail adds nothing
    addContact(db, 22, QStringLiteral("cc@x.ru"));
    // This row opens client 33 to user 99 alone. User 5 no longer gets its address, while an
    // administrator still does.
    db.Exec("INSERT INTO ClientUsers (f_client, f_user) VALUES (33, 99)");
    // Both roles run as user 5, so a difference in the result comes from the role.
    const TSession s = session(role, 5);
    const qint64 g = AddGroup(db, s, QStringLiteral("из фильтра"));
    // Not valid SQL as it stands: AddClientMails() has to replace the %s, and with something that
    // keeps SELECT apart from the column name. The ORDER BY fixes the order in which the clients
    // are expected.
    const QString filter =
        QStringLiteral("SELECT%sf_internalId FROM Clients WHERE f_internalId IN (11, 22, 33) ORDER BY f_internalId");
    QCOMPARE(AddClientMails(db, s, g, filter, withContacts), int(stored.size()));
    QCOMPARE(addresses(db, g), stored);
    // A second build doubles the rows.
    AddClientMails(db, s, g, filter, withContacts);
    QCOMPARE(addresses(db, g), stored + stored);
    QCOMPARE(AddClientMails(db, s, 0, filter, withContacts), 0);
  }

  // The header and the body are saved by separate calls, and each must leave the other as it was.
  // The body is compared byte by byte.
  void templates() {
    TConnection& db = *m_db;
    // The test makes no mail box 3 or 4: the number is stored as given, without a check that such
    // a box exists. The body left out here is read back as empty.
    const qint64 t = AddTemplate(db, m_admin, QStringLiteral("Акция"), QStringLiteral("Скидки"), 3);
    QVERIFY(t > 0);
    QCOMPARE(TemplateBody(db, t), QByteArray());
    QCOMPARE(db.Scalar("SELECT f_box FROM EMailTemplates WHERE f_id = @0", {t}).toInt(), 3);
    // Encoded in windows-1251, so a body treated as UTF-8 text on its way through the database or
    // the file would not come back equal.
    const QByteArray body = Cp1251::EncodeHtml(QStringLiteral("<html><body>Привет</body></html>"));
    QVERIFY(SaveTemplateBody(db, m_admin, t, body));
    QCOMPARE(TemplateBody(db, t), body);
    QVERIFY(SaveTemplateHeader(db, m_admin, t, QStringLiteral("Акция 2"), QStringLiteral("Тема"), 4));
    QCOMPARE(TemplateBody(db, t), body);  // the header never touches the body
    QCOMPARE(db.Scalar("SELECT f_name || '/' || f_theme || '/' || f_box FROM EMailTemplates WHERE f_id = @0", {t})
                 .toString(),
             QStringLiteral("Акция 2/Тема/4"));

    const QString file = WorkingFilePath(m_tree->Bin());
    QCOMPARE(file, m_tree->Bin() + "/mail.html");
    WriteWorkingFile(file, {});
    QCOMPARE(QFileInfo(file).size(), 0);
    // The second write goes to the same path and has to replace what is there.
    WriteWorkingFile(file, body);
    QCOMPARE(ReadWorkingFile(file), body);

    QVERIFY(DeleteTemplate(db, m_admin, t));
    QCOMPARE(db.Scalar("SELECT count(*) FROM EMailTemplates").toInt(), 0);
  }

  // Takes one box through the life of its password: saved and sealed, kept, found in clear text
  // and sealed later, and finally damaged. At the end a second box is added and deleted to show
  // that the first stays.
  void mailBoxPasswords() {
    TConnection& db = *m_db;
    // A new box starts with port 25 and no encryption, the defaults checked below.
    const qint64 fresh = AddBox(db, m_admin);
    QCOMPARE(ReadBox(db, fresh).Port, 25);
    QCOMPARE(ReadBox(db, fresh).Security, TSmtpSecurity::None);

    TMailBox b;
    b.Id = fresh;
    b.Host = QStringLiteral("smtp.x.ru");
    b.Login = QStringLiteral("me@x.ru");
    b.Port = 465;
    b.Security = TSmtpSecurity::Ssl;
    // With the number of an existing box SaveBox() updates that row and returns the same number. A
    // password that is not empty replaces the stored one and is sealed on the way.
    QCOMPARE(SaveBox(db, m_admin, b, QStringLiteral("секрет-1")), fresh);
    const QString sealed = storedPassword(db, fresh);
    QVERIFY(MailSecret::IsSealed(sealed));
    QVERIFY(!sealed.contains(QStringLiteral("секрет")));
    // Searches the raw bytes of the database file, because clear text can remain in places that a
    // SELECT does not show.
    QFile file(m_tree->DatabasePath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(!file.readAll().contains(QStringLiteral("секрет-1").toUtf8()));
    QString password, error;
    QVERIFY(BoxPassword(db, fresh, password, error));
    QCOMPARE(password, QStringLiteral("секрет-1"));

    // Clicking the box and saving with the password edit left empty keeps it.
    b.Host = QStringLiteral("smtp2.x.ru");
    SaveBox(db, m_admin, b, QString());
    // Sealing the same password again would give another text, as keyFile() shows, so equality
    // proves that the value was left alone and not sealed anew.
    QCOMPARE(storedPassword(db, fresh), sealed);
    QCOMPARE(ReadBox(db, fresh).Host, QStringLiteral("smtp2.x.ru"));
    QCOMPARE(ReadBox(db, fresh).Port, 465);
    QCOMPARE(ReadBox(db, fresh).Security, TSmtpSecurity::Ssl);
    // Encryption and the sender's name are read back as saved.
    b.Security = TSmtpSecurity::StartTls;
    b.SenderName = QStringLiteral("Отдел продаж «Ромашка»");
    // The password stays empty in these saves, so they change only the other fields.
    SaveBox(db, m_admin, b, QString());
    QCOMPARE(ReadBox(db, fresh).Security, TSmtpSecurity::StartTls);
    QCOMPARE(ReadBox(db, fresh).SenderName, QStringLiteral("Отдел продаж «Ромашка»"));
    b.Security = TSmtpSecurity::Ssl;
    SaveBox(db, m_admin, b, QString());

    // A clear value of an earlier version: accepted, sealed at the next save.
    db.Exec("UPDATE MailBox SET f_password = 'old-clear' WHERE f_id = @0", {fresh});
    // A value without the marker is taken as the password itself.
    QVERIFY(BoxPassword(db, fresh, password, error));
    QCOMPARE(password, QStringLiteral("old-clear"));
    // An empty password keeps the stored one here as well, but a clear value is sealed in the same
    // step. The password read afterwards must be unchanged.
    SaveBox(db, m_admin, b, QString());
    QVERIFY(MailSecret::IsSealed(storedPassword(db, fresh)));
    QVERIFY(BoxPassword(db, fresh, password, error));
    QCOMPARE(password, QStringLiteral("old-clear"));
    // … or after its next successful use.
    db.Exec("UPDATE MailBox SET f_password = 'used-clear' WHERE f_id = @0", {fresh});
    // Needs no new password: it reads the clear value from the row and writes it back sealed.
    SealClearPassword(db, fresh);
    QVERIFY(MailSecret::IsSealed(storedPassword(db, fresh)));
    QCOMPARE(*MailSecret::Unseal(storedPassword(db, fresh)), QStringLiteral("used-clear"));

    // Sealed under another key, or damaged: never given out.
    QTemporaryDir otherHome;
    // Sealed with a key file in another folder, so the marker is right but the usual key does not
    // open it.
    const QString foreign = MailSecret::Seal(QStringLiteral("чужой"), otherHome.filePath("other.key"));
    // Three ways to fail: another key, text after the marker that is not base64, and valid base64
    // that decodes to only three bytes.
    for (const QString& bad : {foreign, MailSecret::kMarker + "@@not base64", MailSecret::kMarker + "AAAA"}) {
      db.Exec("UPDATE MailBox SET f_password = @0 WHERE f_id = @1", {bad, fresh});
      QVERIFY(!BoxPassword(db, fresh, password, error));
      // The variable still holds "old-clear" from the last successful call, so a failing
      // BoxPassword() has to empty it, or the caller could go on with a wrong password.
      QCOMPARE(password, QString());
      QCOMPARE(error, MailSecret::kCannotUnsealText);
    }

    // A new box written without a row (an empty list).
    TMailBox n;
    n.Login = QStringLiteral("new@x.ru");
    // The number was never set in this box, so SaveBox() adds a row and returns its new number.
    const qint64 id = SaveBox(db, m_admin, n, QStringLiteral("p"));
    QVERIFY(id > fresh);
    QVERIFY(DeleteBox(db, m_admin, id));
    QCOMPARE(db.Scalar("SELECT count(*) FROM MailBox").toInt(), 1);
  }

  // Seals first, so that the key file exists before its permissions and size are looked at, even
  // when this test is run alone.
  void keyFile() {
    const QString a = MailSecret::Seal(QStringLiteral("x"));
    const QString b = MailSecret::Seal(QStringLiteral("x"));
    QVERIFY(a != b);  // a fresh nonce per value
    const auto perms = QFile(MailSecret::KeyFilePath()).permissions();
    QVERIFY(perms.testFlags(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    // Picks out the group's and others' bits and expects none of them: only the owner may read or
    // write the key.
    QCOMPARE(perms & (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther |
                      QFileDevice::WriteOther | QFileDevice::ExeOther),
             QFileDevice::Permissions());
    // The file holds 32 bytes of key and nothing more, not even a line end.
    QCOMPARE(QFileInfo(MailSecret::KeyFilePath()).size(), 32);
    QCOMPARE(QFileInfo(MailSecret::KeyFilePath()).absolutePath(), QFileInfo(ApiKey::FilePath()).absolutePath());
    // An empty password stays empty and gets no marker, so "no password" can still be told from a
    // sealed one.
    QCOMPARE(MailSecret::Seal(QString()), QString());
    // Without a key file nothing sealed opens, and none is made by reading.
    QTemporaryDir empty;
    QVERIFY(!MailSecret::Unseal(a, empty.filePath("none.key")));
    QVERIFY(!QFile::exists(empty.filePath("none.key")));
  }

  // The administrator prepares one row of each sort, then the guest tries each change. A refusal
  // comes back as 0, false or TAddResult::Refused and not as an exception. The snapshots around
  // the calls show that nothing was written all the same.
  void guestChangesNothing() {
    TConnection& db = *m_db;
    const TSession guest = session(kRoleGuest, 2);
    const qint64 g = AddGroup(db, m_admin, QStringLiteral("г"));
    AddMail(db, m_admin, g, QStringLiteral("a@x.ru"));
    const qint64 t = AddTemplate(db, m_admin, QStringLiteral("т"), QStringLiteral("т"), 0, "body");
    const qint64 box = AddBox(db, m_admin);
    // Joins the contents of four tables into one text. In SQL a NULL part makes the whole result
    // NULL, and group_concat over an empty table is NULL, so each table needs a row before the
    // first snapshot.
    const auto snapshot = [&] {
      return db.Scalar("SELECT (SELECT group_concat(f_id || f_name) FROM EMailGroups) || '/' || "
                       "(SELECT group_concat(f_id || f_address) FROM EMails) || '/' || "
                       "(SELECT group_concat(f_id || f_name || f_body) FROM EMailTemplates) || '/' || "
                       "(SELECT group_concat(f_id || f_host || f_password) FROM MailBox)")
          .toString();
    };
    const QString before = snapshot();
    QCOMPARE(AddGroup(db, guest, "x"), 0);
    QVERIFY(!RenameGroup(db, guest, g, "x"));
    QVERIFY(!ClearGroup(db, guest, g));
    QVERIFY(!DeleteGroup(db, guest, g));
    QCOMPARE(AddMail(db, guest, g, "x@x.ru"), TAddResult::Refused);
    QCOMPARE(AddMails(db, guest, g, {"x@x.ru"}), 0);
    QCOMPARE(AddClientMails(db, guest, g, "SELECT f_internalId FROM Clients", false), 0);
    QVERIFY(!DeleteMail(db, guest, 1));
    QCOMPARE(AddTemplate(db, guest, "x", "x", 0), 0);
    QVERIFY(!SaveTemplateHeader(db, guest, t, "x", "x", 0));
    QVERIFY(!SaveTemplateBody(db, guest, t, "x"));
    QVERIFY(!DeleteTemplate(db, guest, t));
    QCOMPARE(AddBox(db, guest), 0);
    // Aims at the box that exists. A refused save returns 0, and not the number of the box as a
    // successful one would.
    TMailBox b;
    b.Id = box;
    b.Host = "x";
    QCOMPARE(SaveBox(db, guest, b, "x"), 0);
    QVERIFY(!DeleteBox(db, guest, box));
    QCOMPARE(snapshot(), before);
  }

  // Counts the mailings that are paused or under way. The one marked "Отправлено" is finished and
  // does not count, so the three rows give 2, and an empty history gives 0.
  void runningOrPaused() {
    TConnection& db = *m_db;
    QCOMPARE(RunningOrPaused(db), 0);
    db.Exec("INSERT INTO MailHistory (f_state) VALUES ('Отправлено')");
    QCOMPARE(RunningOrPaused(db), 0);
    db.Exec("INSERT INTO MailHistory (f_state) VALUES ('Пауза')");
    db.Exec("INSERT INTO MailHistory (f_state) VALUES ('Идёт рассылка')");
    QCOMPARE(RunningOrPaused(db), 2);
  }
};

ORVANTA_TEST_GUILESS_MAIN(TestMailBook);

}  // namespace tst_mailbook
#include "tst_mailbook.moc"
