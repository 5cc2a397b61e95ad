// The lookups of the suggestions service: reading answers into values, a
// search against a real HTTP server on 127.0.0.1, and the loads into a new
// client, an existing client, an own organisation and bank accounts.
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include "ApiKey.h"
#include "Errors.h"
#include "FakeHttpServer.h"
#include "Seams.h"
#include "Log.h"
#include "Suggestions.h"
#include "TConnection.h"
#include "TLookupClient.h"
#include "TSession.h"
#include "TestSession.h"
#include "TestTree.h"
#include "TestRegistry.h"

using TSuggestionsExpect = QMap<QString, QString>;
// The macro must stand at global scope because it specialises a Qt template, and a type with a
// comma in it would be split into two macro arguments, hence the alias. TExpect inside the
// namespace is the same type under a second name, so this registration also serves the addColumn
// and QFETCH calls that use TExpect.
Q_DECLARE_METATYPE(TSuggestionsExpect)

namespace tst_suggestions {

using namespace Suggestions;
using TExpect = QMap<QString, QString>;

namespace {

// The search test sends this with each request and then looks for it in the log, the memo and the
// message. It is distinctive enough that no expected text contains it by chance, so a hit means
// the key leaked.
const QString kKey = QStringLiteral("s3cret-key-0123456789");

// One company as the service gives it.
const QByteArray kParty = R"({"suggestions": [{"value": "ПАО СБЕРБАНК", "data": {
  "name": {"full_with_opf": "ПУБЛИЧНОЕ АКЦИОНЕРНОЕ ОБЩЕСТВО 'СБЕРБАНК'", "short_with_opf": "ПАО СБЕРБАНК"},
  "inn": "7707083893", "kpp": "773601001", "ogrn": "1027700132195", "okato": "45293554000",
  "okpo": "00032537", "okfs": "41", "phones": "+7 495 500-55-50",
  "management": {"name": "Греф Герман Оскарович", "post": "ПРЕЗИДЕНТ, ПРЕДСЕДАТЕЛЬ ПРАВЛЕНИЯ"},
  "address": {"unrestricted_value": "117312, г Москва, ул Вавилова, д 19",
    "data": {"postal_code": "117312", "country": "Россия", "region": "Москва", "city": "Москва",
      "city_district": "Гагаринский", "street": "Вавилова", "house": "19", "block": "2", "flat": "7",
      "area": "Юго-Западный"}}}}]})";

// The member names differ from the row names they fill: payment_city goes to f_City, bic to f_BIK
// and correspondent_account to f_KorAccount.
const QByteArray kBank = R"({"suggestions": [{"data": {"name": {"payment": "ПАО СБЕРБАНК"},
  "payment_city": "г. Москва", "bic": "044525225", "correspondent_account": "30101810400000000225"}}]})";

// Here unrestricted_value stands beside data, while in a company answer it sits inside the address
// object within data. The null members are there to show that a null empties its row.
const QByteArray kAddress = R"({"suggestions": [{"unrestricted_value": "117312, г Москва, ул Вавилова",
  "data": {"country": "Россия", "region": "Москва", "city": "Москва", "city_district": null,
  "street": "Вавилова", "house": null, "block": null, "flat": null}}]})";

// One suggestion with the given data object.
QByteArray partyWith(const QByteArray& data) { return R"({"suggestions": [{"data": )" + data + "}]}"; }

// Builds a new map on each call, so a test may change rows before loading without touching other
// tests. The outcome of ReadAnswer is not checked here; the "company" row of readAnswer covers
// that for the same body.
TValues partyValues() {
  TValues v = EmptyValues(TLookup::Party);
  ReadAnswer(TLookup::Party, kParty, v);
  return v;
}

}  // namespace

// QtTest runs each private slot as a test and takes its rows from the slot of the same name ending
// in _data. init and cleanup surround every one of those rows, so each row starts with a new
// directory tree, a new database connection and an administrator logged in, and no test can rely
// on what another one stored.
class TestSuggestions : public QObject {
  Q_OBJECT
  std::unique_ptr<TestTree> tree;
  // Declared after the tree because members are destroyed in reverse order: the connection has to
  // close before the tree it was opened from goes away. cleanup resets the two in the same order.
  std::unique_ptr<TConnection> db;

  // The list fills the placeholders by position: its first element is @0, the second @1.
  QVariant scalar(const QString& sql, const QVariantList& values = {}) { return db->Scalar(sql, values); }
  // SQL cannot bind a table name as a parameter, so it is joined into the text. Pass literal names
  // only.
  int count(const QString& table) { return scalar(QStringLiteral("SELECT COUNT(*) FROM ") + table).toInt(); }
  // List columns such as f_UrCountry or f_City of Bangs store the f_Id of a CollectionValue row
  // and not the text itself. Comparing through this lookup proves both that the reference was
  // stored and that it points at the right text.
  QString valueText(const QVariant& id) {
    return scalar(QStringLiteral("SELECT f_Value FROM CollectionValue WHERE f_Id = @0"), {id}).toString();
  }
  // Returns the raw variant so that the caller can read it as text or number, or pass it on to
  // valueText when the column holds a list reference.
  QVariant client(qint64 number, const QString& column) {
    return scalar(QStringLiteral("SELECT %1 FROM Clients WHERE f_InternalId = @0").arg(column), {number});
  }

private slots:
  // Runs once before the first test. From then on Qt's standard locations point to separate test
  // directories, so the settings and data of the person running the tests are left alone.
  void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
  void init() {
    tree = std::make_unique<TestTree>();
    db = tree->Connect();
    LogInAs(1, kRoleAdmin, QStringLiteral("admin"));
  }
  // Runs after a failed check too, since QCOMPARE and QVERIFY merely return from the test
  // function. Resetting the random source matters most: newClient installs a lambda that refers to
  // a local list, which must not be called once that function has ended.
  void cleanup() {
    db.reset();
    tree.reset();
    Seams::SetRandom({});
    Tests::Session().Clear();
  }

  // Pieces are counted from 1 and empty ones count as well: with two blanks between two words,
  // piece 2 is empty and piece 3 is the second word. A number past the last piece gives an empty
  // string. The splitting of a director's name depends on pieces like these.
  void tokenAt_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("n");
    QTest::addColumn<QString>("piece");
    QTest::newRow("first") << "Греф Герман Оскарович" << 1 << "Греф";
    QTest::newRow("third") << "Греф Герман Оскарович" << 3 << "Оскарович";
    QTest::newRow("past the end") << "Греф Герман" << 3 << "";
    QTest::newRow("double blank gives an empty piece") << "Греф  Герман" << 2 << "";
    QTest::newRow("after the empty piece") << "Греф  Герман" << 3 << "Герман";
    QTest::newRow("empty text") << "" << 1 << "";
  }
  void tokenAt() {
    QFETCH(QString, text);
    QFETCH(int, n);
    QFETCH(QString, piece);
    QCOMPARE(TokenAt(text, QStringLiteral(" "), n), piece);
  }

  // Every value starts as "old": the expected map names what changes, every
  // other value must still be "old".
  void readAnswer_data() {
    QTest::addColumn<int>("lookup");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("answer");
    QTest::addColumn<TExpect>("changed");
    // The enums travel as int, which QtTest can store and print without further registration;
    // readAnswer casts them back.
    const int party = int(TLookup::Party), bank = int(TLookup::Bank), address = int(TLookup::Address);
    const int unusable = int(TAnswer::Unusable), notFound = int(TAnswer::NotFound), found = int(TAnswer::Found);
    // The four unusable rows fail at successive depths: no JSON at all, a root that is no object,
    // an object without suggestions, and suggestions that is no array. In each case the values
    // must be left untouched.
    QTest::newRow("not JSON") << party << QByteArray("<html>502</html>") << unusable << TExpect{};
    QTest::newRow("JSON array") << party << QByteArray("[]") << unusable << TExpect{};
    QTest::newRow("no suggestions") << party << QByteArray(R"({"family": "CLIENT_ERROR", "reason": "Forbidden"})")
                                    << unusable << TExpect{};
    QTest::newRow("suggestions no array") << party << QByteArray(R"({"suggestions": {}})") << unusable << TExpect{};
    // An empty array is a proper answer, so this is NotFound and not Unusable. ReadAnswer leaves
    // the rows as they were; that they end up empty after a search is the work of Search.
    QTest::newRow("empty suggestions") << bank << QByteArray(R"({"suggestions": []})") << notFound << TExpect{};
    // The director's name is cut by position: the first word, here the family name, lands in
    // f_FirstName and the second in f_SecondName. newClient checks that the two are exchanged on
    // the way into the contact.
    QTest::newRow("company") << party << kParty << found
                             << TExpect{{"f_Name", "ПУБЛИЧНОЕ АКЦИОНЕРНОЕ ОБЩЕСТВО 'СБЕРБАНК'"},
                                        {"f_ShortName", "ПАО СБЕРБАНК"}, {"f_INN", "7707083893"},
                                        {"f_KPP", "773601001"}, {"f_OGNR", "1027700132195"},
                                        {"f_OKATO", "45293554000"}, {"f_OKPO", "00032537"}, {"f_OKSF", "41"},
                                        {"f_Phone", "+7 495 500-55-50"},
                                        {"f_UrFullAddress", "117312, г Москва, ул Вавилова, д 19"},
                                        {"f_FirstName", "Греф"}, {"f_SecondName", "Герман"},
                                        {"f_patronymic", "Оскарович"},
                                        {"f_Post", "ПРЕЗИДЕНТ, ПРЕДСЕДАТЕЛЬ ПРАВЛЕНИЯ"},
                                        {"PostalCode", "117312"}, {"Country", "Россия"}, {"Region", "Москва"},
                                        {"City", "Москва"}, {"CityDistrict", "Гагаринский"}, {"Street", "Вавилова"},
                                        {"House", "19"}, {"Block", "2"}, {"Flat", "7"}, {"Area", "Юго-Западный"}};
    // Suggestions are written one over the other in order. f_INN becomes "1" and then "3", while
    // f_KPP keeps "2" because the second element has no kpp. The three name rows are emptied
    // although neither element has a management member: a data object without one clears them.
    QTest::newRow("second suggestion wins, absent members keep the first's")
        << party
        << QByteArray(R"({"suggestions": [{"data": {"inn": "1", "kpp": "2"}}, {"data": {"inn": "3"}}]})") << found
        << TExpect{{"f_INN", "3"}, {"f_KPP", "2"}, {"f_FirstName", ""}, {"f_SecondName", ""}, {"f_patronymic", ""}};
    // A null in place of a whole object empties every row fed from it: name clears two rows,
    // address clears the full address and its ten parts. Rows whose member is absent, such as
    // f_INN or f_Post, keep "old".
    QTest::newRow("null members empty their rows")
        << party << partyWith(R"({"kpp": null, "name": null, "address": null, "management": {"name": null}})")
        << found
        << TExpect{{"f_KPP", ""}, {"f_Name", ""}, {"f_ShortName", ""}, {"f_UrFullAddress", ""},
                   {"PostalCode", ""}, {"Country", ""}, {"Region", ""}, {"City", ""}, {"CityDistrict", ""},
                   {"Street", ""}, {"House", ""}, {"Block", ""}, {"Flat", ""}, {"Area", ""},
                   {"f_FirstName", ""}, {"f_SecondName", ""}, {"f_patronymic", ""}};
    // The number 7707083893 does not fit in 32 bits and must still come out as plain digits,
    // without an exponent; 1.5 keeps its fraction and true becomes a word. Arrays and objects have
    // no single text, so they empty their rows.
    QTest::newRow("numbers, Booleans, arrays")
        << party << partyWith(R"({"inn": 7707083893, "kpp": true, "okpo": 1.5, "phones": ["1", "2"], "okfs": {}})")
        << found
        << TExpect{{"f_INN", "7707083893"}, {"f_KPP", "true"}, {"f_OKPO", "1.5"}, {"f_Phone", ""}, {"f_OKSF", ""},
                   {"f_FirstName", ""}, {"f_SecondName", ""}, {"f_patronymic", ""}};
    // Found depends on the array having elements, not on their content: an object without data and
    // a bare number 5 both pass without writing. The name rows stay "old" too, since clearing them
    // takes a data object.
    QTest::newRow("element without data") << party << QByteArray(R"({"suggestions": [{"value": "x"}, 5]})")
                                          << found << TExpect{};
    QTest::newRow("one-word director")
        << party << partyWith(R"({"management": {"name": "Греф"}})") << found
        << TExpect{{"f_FirstName", "Греф"}, {"f_SecondName", ""}, {"f_patronymic", ""}};
    // The third and fourth words are joined with a blank into f_patronymic, so that a two-word
    // patronymic is kept whole. With three words or fewer no trailing blank may remain.
    QTest::newRow("four-word director")
        << party << partyWith(R"({"management": {"name": "Мамедов Рашид Ильхам Оглы"}})") << found
        << TExpect{{"f_FirstName", "Мамедов"}, {"f_SecondName", "Рашид"}, {"f_patronymic", "Ильхам Оглы"}};
    QTest::newRow("five-word director drops the fifth")
        << party << partyWith(R"({"management": {"name": "А Б В Г Д"}})") << found
        << TExpect{{"f_FirstName", "А"}, {"f_SecondName", "Б"}, {"f_patronymic", "В Г"}};
    // Contrast with a missing management object, which clears the name rows: here the object
    // exists but has no name, so they keep "old" and only f_Post is written.
    QTest::newRow("management without a name keeps the name rows")
        << party << partyWith(R"({"management": {"post": "ДИРЕКТОР"}})") << found << TExpect{{"f_Post", "ДИРЕКТОР"}};
    QTest::newRow("bank") << bank << kBank << found
                          << TExpect{{"f_Name", "ПАО СБЕРБАНК"}, {"f_City", "г. Москва"}, {"f_BIK", "044525225"},
                                     {"f_KorAccount", "30101810400000000225"}};
    QTest::newRow("bank: two suggestions")
        << bank << QByteArray(R"({"suggestions": [{"data": {"bic": "1", "payment_city": "A"}}, {"data": {"bic": "2"}}]})")
        << found << TExpect{{"f_BIK", "2"}, {"f_City", "A"}};
    // Address rows carry the service's own lower-case member names, such as city_district, where
    // company rows use City or CityDistrict. The two sets of keys are not interchangeable.
    QTest::newRow("address") << address << kAddress << found
                             << TExpect{{"f_UrFullAddress", "117312, г Москва, ул Вавилова"}, {"country", "Россия"},
                                        {"region", "Москва"}, {"city", "Москва"}, {"city_district", ""},
                                        {"street", "Вавилова"}, {"house", ""}, {"block", ""}, {"flat", ""}};
    // The full address is read from the suggestion itself, so it is filled even when data is
    // missing, and the other rows stay as they were.
    QTest::newRow("address: value outside data, no data")
        << address << QByteArray(R"({"suggestions": [{"unrestricted_value": "г Тула"}]})") << found
        << TExpect{{"f_UrFullAddress", "г Тула"}};
  }
  void readAnswer() {
    QFETCH(int, lookup);
    QFETCH(QByteArray, body);
    QFETCH(int, answer);
    QFETCH(TExpect, changed);
    TValues values = EmptyValues(TLookup(lookup));
    // Starting from "old" instead of an empty string separates a row that was emptied on purpose
    // from one that was never written.
    for (QString& v : values) v = QStringLiteral("old");
    QCOMPARE(int(ReadAnswer(TLookup(lookup), body, values)), answer);
    for (auto it = values.cbegin(); it != values.cend(); ++it)
      QVERIFY2(it.value() == changed.value(it.key(), QStringLiteral("old")),
               qPrintable(it.key() + QStringLiteral(": ") + it.value()));
    // Reading an answer may change values but not add or drop rows. A misspelt key inside
    // ReadAnswer would insert a new row and show up here.
    QCOMPARE(values.keys(), EmptyValues(TLookup(lookup)).keys());
  }

  // A search: the right path, and what the user is told for each kind of answer.
  void search_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<double>("delay");
    QTest::addColumn<bool>("refused");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("memo");  // a part of the memo
    const int unusable = int(TAnswer::Unusable);
    const int notFound = int(TAnswer::NotFound);
    // For an unusable answer the message is this line followed by the reason, and the memo is the
    // reason without this line. When the service replied with an error status, the memo also gets
    // a second line with the code, for example 403.
    const QString failed = QStringLiteral("Не удалось загрузить данные!\n");
    QTest::newRow("found") << 200 << kBank << 0.0 << false << int(TAnswer::Found) << "" << "044525225";
    QTest::newRow("not found") << 200 << QByteArray(R"({"suggestions": []})") << 0.0 << false << notFound
                               << "Данные не найдены! Возможно введен не корректный БИК!" << "suggestions";
    // A body of nothing but white space is taken as "not found", although ReadAnswer alone would
    // call it unusable for not being JSON. The expected memo part is empty, and since any text
    // contains the empty string, the memo is in effect not compared in this row.
    QTest::newRow("empty answer") << 200 << QByteArray("  \n") << 0.0 << false << notFound
                                  << "Данные не найдены! Возможно введен не корректный БИК!" << "";
    QTest::newRow("malformed") << 200 << QByteArray("{\"suggestions\": [") << 0.0 << false << unusable
                               << failed + "Ответ сервиса подсказок не удалось прочитать."
                               << "Ответ сервиса подсказок не удалось прочитать.";
    QTest::newRow("an HTML page") << 200 << QByteArray("<html><body>Bad Gateway</body></html>") << 0.0 << false
                                  << unusable << failed + "Ответ сервиса подсказок не удалось прочитать."
                                  << "Ответ сервиса подсказок не удалось прочитать.";
    // Shared by the 401 and 403 rows: a missing and a wrong key give the same advice, and only the
    // code in the memo tells them apart.
    const QString key = QStringLiteral(
        "Ключ API сервиса подсказок неверен или не указан (параметр \"DadataAPIKey\" в файле \"apidata.ini\").");
    QTest::newRow("wrong key") << 403 << QByteArray(R"({"family": "CLIENT_ERROR"})") << 0.0 << false << unusable
                               << failed + key << key + "\nКод ответа сервиса: 403";
    QTest::newRow("no key") << 401 << QByteArray() << 0.0 << false << unusable << failed + key
                            << key + "\nКод ответа сервиса: 401";
    // The status is judged before the body. This body would fill the rows with status 200, but
    // with 500 it must be ignored and f_BIK must end up empty.
    QTest::newRow("server error with a usable body")
        << 500 << kBank << 0.0 << false << unusable << failed + "Сервис подсказок недоступен. Попробуйте позже."
        << "Сервис подсказок недоступен. Попробуйте позже.\nКод ответа сервиса: 500";
    QTest::newRow("limit") << 429 << QByteArray("Too Many Requests") << 0.0 << false << unusable
                           << failed + "Исчерпан лимит запросов к сервису подсказок. Попробуйте позже."
                           << "Исчерпан лимит запросов к сервису подсказок. Попробуйте позже.\nКод ответа сервиса: 429";
    // The delay of 3.0 outlasts the client's limit of 500 ms, so the good answer never counts. No
    // status was received, hence no code line in the memo.
    QTest::newRow("time-out") << 200 << kBank << 3.0 << false << unusable
                              << failed + "Сервис подсказок не ответил вовремя. Попробуйте позже."
                              << "Сервис подсказок не ответил вовремя. Попробуйте позже.";
    // The client is pointed at a port that refuses connections, so the status and body given here
    // are never sent. The reason reads the same as for a server error, but the memo has no code.
    QTest::newRow("refused") << 200 << kBank << 0.0 << true << unusable
                             << failed + "Сервис подсказок недоступен. Попробуйте позже."
                             << "Сервис подсказок недоступен. Попробуйте позже.";
    // A service may echo the key in its error text. The body must therefore not reach the memo,
    // the message or the log as it came.
    QTest::newRow("answer repeating the key")
        << 401 << (R"({"detail": "bad token )" + kKey.toUtf8() + R"("})") << 0.0 << false << unusable << failed + key
        << key + "\nКод ответа сервиса: 401";
  }
  void search() {
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(double, delay);
    QFETCH(bool, refused);
    QFETCH(int, answer);
    QFETCH(QString, message);
    QFETCH(QString, memo);
    FakeHttpServer server;
    QVERIFY(server.Started());
    server.SetAnswer(kBankPath, {status, body, delay});
    TLookupClient client;
    // The fake server runs in both cases; for a refusal the client is simply given another port.
    client.BaseUrl = refused ? QStringLiteral("http://127.0.0.1:%1").arg(FakeHttpServer::RefusedPort())
                             : server.BaseUrl();
    client.Key = kKey;
    // Short, so that the time-out row ends quickly, yet ample for a local answer without delay.
    client.TimeoutMs = 500;
    // One stale row only. Search has to turn this into the full set of bank rows, with f_BIK
    // either filled from the answer or emptied, so that data from an earlier search cannot be
    // mistaken for the result.
    TValues values = {{QStringLiteral("f_BIK"), QStringLiteral("old")}};
    QTemporaryDir logDir;
    Log::SetFilePath(logDir.filePath(QStringLiteral("log.txt")));
    const TSearchResult result = Search(client, TLookup::Bank, QStringLiteral("044525225"), values);
    // Set back before the first check on the result: a failing check returns at once, and the log
    // would otherwise still point into the temporary directory after its removal.
    Log::SetFilePath({});
    QFile logFile(logDir.filePath(QStringLiteral("log.txt")));
    // If no log file was written, the text is empty and the key check below holds trivially; the
    // rows that need a log entry test for its status code.
    const QString log = logFile.open(QIODevice::ReadOnly) ? QString::fromUtf8(logFile.readAll()) : QString();
    // The technical detail of a refusal is in the log, without the key.
    if (answer == int(TAnswer::Unusable) && !refused && delay == 0)
      QVERIFY2(log.contains(QStringLiteral("HTTP %1").arg(status)), qPrintable(log));
    QVERIFY(!log.contains(kKey));
    QCOMPARE(int(result.Answer), answer);
    QCOMPARE(result.Message, message);
    // A found or empty answer is shown as it came; a failure only by its reason, never by the body.
    if (answer == int(TAnswer::Unusable)) QCOMPARE(result.Memo, memo);
    else QVERIFY2(result.Memo.contains(memo), qPrintable(result.Memo));
    QVERIFY(!result.Cancelled);
    QVERIFY(!result.Memo.contains(kKey));
    QVERIFY(!result.Message.contains(kKey));
    QCOMPARE(values.value(QStringLiteral("f_BIK")),
             answer == int(TAnswer::Found) ? QStringLiteral("044525225") : QString());
    QCOMPARE(values.keys(), EmptyValues(TLookup::Bank).keys());
    // value(0) yields a default entry when no request arrived, so the comparison fails with a
    // message instead of reading past the end. A refused client never talks to this server.
    if (!refused) QCOMPARE(server.Requests().value(0).Path, kBankPath);
  }

  // The base address and the key come from apidata.ini.
  void settingsFile() {
    const QString file = tree->Root() + QStringLiteral("/apidata.ini");
    // Read before the file exists: without a setting the built-in address applies.
    QCOMPARE(ApiKey::ReadDadataBaseUrl(file), QStringLiteral("https://suggestions.dadata.ru"));
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // One entry has blanks around the equals sign and the other has none, and there is no section
    // header; both must be read without stray blanks.
    f.write("DadataAPIKey=abc\nDadataBaseUrl = http://127.0.0.1:9\n");
    f.close();
    QCOMPARE(ApiKey::ReadDadataBaseUrl(file), QStringLiteral("http://127.0.0.1:9"));
    QCOMPARE(ApiKey::ReadDadataKey(file), QStringLiteral("abc"));
  }

  // Mode 0: one new client with the three addresses, the director and the
  // folder's rights; a number that is taken is drawn again.
  void newClient() {
    db->Exec(QStringLiteral("INSERT INTO Users (f_Login, f_Access) VALUES ('ivan', 'пользователь')"));
    const qint64 ivan = db->LastInsertId();
    db->Exec(QStringLiteral("INSERT INTO Folders (f_name, f_parent) VALUES ('Банки', 0)"));
    const int folder = int(db->LastInsertId());
    // The new client must inherit this: f_edit = 1 for the user in the folder is expected as
    // f_allowEdit = 1 for the same user in ClientUsers.
    db->Exec(QStringLiteral("INSERT INTO FoldersAccess (f_folder, f_user, f_edit, f_view) VALUES (@0, @1, 1, 1)"),
             {folder, ivan});
    db->Exec(QStringLiteral("INSERT INTO Clients (f_InternalId, f_Name) VALUES (555, 'taken')"));
    // The first draw meets the stored client 555 and must be rejected, the second gives 777. There
    // is no third number, and takeFirst needs a non-empty list, so the load may draw at most
    // twice.
    QList<qint64> draws = {555, 777};
    Seams::SetRandom([&](qint64, qint64) { return draws.takeFirst(); });
    Seams::SetNow([] { return QDateTime(QDate(2026, 3, 4), QTime(10, 0)); });

    const qint64 number = LoadPartyToNewClient(*db, Tests::Session(), partyValues(), folder);
    // Restored before any comparison, since cleanup does not reset the clock and a failed check
    // would carry the fixed date into the following tests.
    Seams::SetNow({});
    QCOMPARE(number, 777);
    QCOMPARE(client(555, QStringLiteral("f_Name")).toString(), QStringLiteral("taken"));
    // The answer has single quotes around the company's name; they are stored as double quotes.
    QCOMPARE(client(number, QStringLiteral("f_Name")).toString(),
             QStringLiteral("ПУБЛИЧНОЕ АКЦИОНЕРНОЕ ОБЩЕСТВО \"СБЕРБАНК\""));
    QCOMPARE(client(number, QStringLiteral("f_INN")).toString(), QStringLiteral("7707083893"));
    QCOMPARE(client(number, QStringLiteral("f_OKSF")).toString(), QStringLiteral("41"));
    QCOMPARE(client(number, QStringLiteral("f_Phone")).toString(), QStringLiteral("+7 495 500-55-50"));
    QCOMPARE(client(number, QStringLiteral("f_vladelec")).toString(), QStringLiteral("admin"));
    QCOMPARE(client(number, QStringLiteral("f_folder")).toInt(), folder);
    QCOMPARE(client(number, QStringLiteral("f_createDate")).toString().left(10), QStringLiteral("2026-03-04"));
    // The answer has one address, which is copied into all three column groups. Country, Area and
    // Street are list references, while Index, Housing and Office are plain text. Area takes the
    // CityDistrict row, not the row named Area, which holds a different text in the sample.
    for (const QString& group : {QStringLiteral("f_Ur"), QStringLiteral("f_Fact"), QStringLiteral("f_Corr")}) {
      QCOMPARE(valueText(client(number, group + QStringLiteral("Country"))), QStringLiteral("Россия"));
      QCOMPARE(valueText(client(number, group + QStringLiteral("Area"))), QStringLiteral("Гагаринский"));
      QCOMPARE(valueText(client(number, group + QStringLiteral("Street"))), QStringLiteral("Вавилова"));
      QCOMPARE(client(number, group + QStringLiteral("Index")).toString(), QStringLiteral("117312"));
      QCOMPARE(client(number, group + QStringLiteral("Housing")).toString(), QStringLiteral("2"));
      QCOMPARE(client(number, group + QStringLiteral("Office")).toString(), QStringLiteral("7"));
    }
    QCOMPARE(scalar(QStringLiteral("SELECT f_allowEdit FROM ClientUsers WHERE f_client = @0 AND f_user = @1"),
                    {number, ivan}).toInt(), 1);
    // The director: the grid's rows swapped back into the contact's columns.
    QCOMPARE(scalar(QStringLiteral("SELECT f_FullName || '|' || f_SecondName || '|' || f_FirstName || '|' || "
                                   "f_Patronymic || '|' || f_osnovanieRod || '|' || f_PostRod FROM Contacts "
                                   "WHERE f_Client = @0"), {number}).toString(),
             QStringLiteral("Греф Герман Оскарович|Греф|Герман|Оскарович|устава|ПРЕЗИДЕНТ, ПРЕДСЕДАТЕЛЬ ПРАВЛЕНИЯ"));
    // The post is stored twice: f_PostRod has the text itself and f_Post a reference to a list
    // value. The basis works the same way, with f_osnovanieRod as text and f_Osnovanie as a
    // reference; it comes from the load, as the answer has no such member.
    QCOMPARE(valueText(scalar(QStringLiteral("SELECT f_Post FROM Contacts WHERE f_Client = @0"), {number})),
             QStringLiteral("ПРЕЗИДЕНТ, ПРЕДСЕДАТЕЛЬ ПРАВЛЕНИЯ"));
    QCOMPARE(valueText(scalar(QStringLiteral("SELECT f_Osnovanie FROM Contacts WHERE f_Client = @0"), {number})),
             QStringLiteral("устав"));
  }

  // A failure midway leaves no half client: no row, no openings, no new values.
  void newClientFailsWhole() {
    db->Exec(QStringLiteral("INSERT INTO Folders (f_name, f_parent) VALUES ('Банки', 0)"));
    const int folder = int(db->LastInsertId());
    // Gives user 1 a right on the folder, so that a successful load would have a ClientUsers row
    // to write and the count of 0 below means something.
    db->Exec(QStringLiteral("INSERT INTO FoldersAccess (f_folder, f_user, f_edit, f_view) VALUES (@0, 1, 1, 1)"),
             {folder});
    // RAISE(ABORT) undoes just the failing INSERT and leaves the surrounding transaction open in
    // SQLite. The earlier writes vanish only if the load rolls back itself. Being TEMP, the
    // trigger belongs to this connection and disappears with it.
    db->Exec(QStringLiteral("CREATE TEMP TRIGGER failContact BEFORE INSERT ON Contacts "
                            "BEGIN SELECT RAISE(ABORT, 'disk full'); END"));
    // Counted beforehand because a new database may already hold rows; the test compares with this
    // state and not with zero.
    const int clients = count(QStringLiteral("Clients")), values = count(QStringLiteral("CollectionValue"));
    QVERIFY_THROWS_EXCEPTION(TDbError, LoadPartyToNewClient(*db, Tests::Session(), partyValues(), folder));
    QCOMPARE(count(QStringLiteral("Clients")), clients);
    QCOMPARE(count(QStringLiteral("ClientUsers")), 0);
    QCOMPARE(count(QStringLiteral("CollectionValue")), values);
    QVERIFY(scalar(QStringLiteral("SELECT 1")).isValid());  // no transaction left open: the next write works
    db->Exec(QStringLiteral("INSERT INTO Folders (f_name) VALUES ('x')"));
  }

  // Mode 1: the client's columns are overwritten, except an empty e-mail or
  // phone, which keeps the stored one.
  void existingClient_data() {
    QTest::addColumn<QString>("phone");
    QTest::addColumn<QString>("mail");
    QTest::addColumn<QString>("storedPhone");
    QTest::addColumn<QString>("storedMail");
    QTest::newRow("empty rows keep") << "" << "" << "+7 111" << "a@b.ru";
    QTest::newRow("filled rows write") << "+7 222" << "c@d.ru" << "+7 222" << "c@d.ru";
  }
  void existingClient() {
    QFETCH(QString, phone);
    QFETCH(QString, mail);
    QFETCH(QString, storedPhone);
    QFETCH(QString, storedMail);
    // Each stored column has a purpose: f_Note has no row in the lookup and must survive, f_KPP
    // must be overwritten even by an empty row, and the phone and e-mail follow their own rule.
    db->Exec(QStringLiteral("INSERT INTO Clients (f_InternalId, f_Name, f_Phone, f_EMail, f_Note, f_KPP) "
                            "VALUES (42, 'Старое', '+7 111', 'a@b.ru', 'заметка', '999')"));
    TValues v = partyValues();
    v[QStringLiteral("f_Phone")] = phone;
    v[QStringLiteral("f_EMail")] = mail;
    v[QStringLiteral("f_KPP")] = QString();
    LoadPartyToClient(*db, Tests::Session(), v, 42);
    QCOMPARE(client(42, QStringLiteral("f_ShortName")).toString(), QStringLiteral("ПАО СБЕРБАНК"));
    QCOMPARE(client(42, QStringLiteral("f_KPP")).toString(), QString());  // other empty rows are written
    QCOMPARE(client(42, QStringLiteral("f_Note")).toString(), QStringLiteral("заметка"));
    QCOMPARE(client(42, QStringLiteral("f_Phone")).toString(), storedPhone);
    QCOMPARE(client(42, QStringLiteral("f_EMail")).toString(), storedMail);
    QCOMPARE(valueText(client(42, QStringLiteral("f_CorrCity"))), QStringLiteral("Москва"));
    // The client had no contact, so the load must add exactly one for the director. Loading writes
    // nothing to the history journal.
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM Contacts WHERE f_Client = 42")).toInt(), 1);
    QCOMPARE(count(QStringLiteral("HistoryJournal")), 0);
  }

  // An UPDATE that matches no row is no error in SQL, so the load has to notice the missing client
  // itself and throw. Otherwise a contact could be stored for a client that does not exist.
  void existingClientGone() {
    const int contacts = count(QStringLiteral("Contacts"));
    QVERIFY_THROWS_EXCEPTION(TDbError, LoadPartyToClient(*db, Tests::Session(), partyValues(), 4242));
    QCOMPARE(count(QStringLiteral("Contacts")), contacts);
  }

  // Reference values are added only for a user who may change the lists.
  void valuesAddedOnlyWithTheRight() {
    db->Exec(QStringLiteral("INSERT INTO Clients (f_InternalId, f_Name) VALUES (42, 'x')"));
    // From here on the session is an ordinary user without the right to change lists. The load
    // still succeeds: a street that is not in the list is stored as reference 0 and no list value
    // is created.
    LogInAs(2, kRoleUser, QStringLiteral("petr"), false);
    const int values = count(QStringLiteral("CollectionValue"));
    LoadPartyToClient(*db, Tests::Session(), partyValues(), 42);
    QCOMPARE(count(QStringLiteral("CollectionValue")), values);
    QCOMPARE(client(42, QStringLiteral("f_UrStreet")).toString(), QStringLiteral("0"));
  }

  // Mode 3: the organisation's own columns; OKATO, OKPO and the rest stay.
  void ownOrganisation() {
    // The stored values differ from those in the answer, so a column overwritten by mistake is
    // noticed. OKATO and OKPO are the telling ones, as the answer does contain them.
    db->Exec(QStringLiteral("INSERT INTO UserInfo (f_Name, f_OKATO, f_OKPO, f_Fax, f_usingName, f_email) "
                            "VALUES ('Моя', '1', '2', '3', 1, 'me@x.ru')"));
    const qint64 id = db->LastInsertId();
    // The id is passed as text and comes back as a number. The same id together with a count still
    // at 1 proves that the row was updated, not replaced by a new one.
    QCOMPARE(LoadPartyToOwnOrganisation(*db, partyValues(), QString::number(id)), id);
    QCOMPARE(count(QStringLiteral("UserInfo")), 1);
    const auto col = [&](const char* c) {
      return scalar(QStringLiteral("SELECT %1 FROM UserInfo WHERE f_Id = @0").arg(QLatin1String(c)), {id}).toString();
    };
    QCOMPARE(col("f_shortName"), QStringLiteral("ПАО СБЕРБАНК"));
    QCOMPARE(col("f_usingName"), QStringLiteral("0"));
    QCOMPARE(col("f_AddressKor"), QStringLiteral("117312, г Москва, ул Вавилова, д 19"));
    QCOMPARE(col("f_AddressYrIndex"), QStringLiteral("117312"));
    QCOMPARE(col("f_RukFIORod"), QStringLiteral("Греф Герман Оскарович"));
    QCOMPARE(col("f_osnovanie"), QStringLiteral("устав"));
    QCOMPARE(col("f_OGNR"), QStringLiteral("1027700132195"));
    // Unlike a client's e-mail, the organisation's is overwritten even when the lookup has none.
    QCOMPARE(col("f_email"), QString());
    // The three columns were stored as 1, 2 and 3, so the joined text is "123" only if none of
    // them changed.
    QCOMPARE(col("f_OKATO") + col("f_OKPO") + col("f_Fax"), QStringLiteral("123"));
    // No row with the id (an empty id counts as 0): a new organisation.
    const qint64 added = LoadPartyToOwnOrganisation(*db, partyValues(), QString());
    QVERIFY(added != id);
    QCOMPARE(count(QStringLiteral("UserInfo")), 2);
  }

  // Bank accounts: a client's stores the city as a list value, an own one as text.
  void bank_data() {
    QTest::addColumn<int>("mode");
    QTest::newRow("new client account") << 0;
    QTest::newRow("client account") << 1;
    QTest::newRow("new own account") << 2;
    QTest::newRow("own account") << 3;
  }
  void bank() {
    QFETCH(int, mode);
    // Both tables begin with one row. Afterwards a count of 2 means that an account was added and
    // a count of 1 that the stored one was overwritten.
    db->Exec(QStringLiteral("INSERT INTO Bangs (f_Client, f_Name, f_Account) VALUES (42, 'old', '407')"));
    const qint64 clientBank = db->LastInsertId();
    db->Exec(QStringLiteral("INSERT INTO UserBanks (f_Name, f_Account) VALUES ('old', '407')"));
    const qint64 ownBank = db->LastInsertId();
    TValues v = EmptyValues(TLookup::Bank);
    QCOMPARE(ReadAnswer(TLookup::Bank, kBank, v), TAnswer::Found);
    // Replaced after reading, to check that single quotes in a bank's name are turned into double
    // quotes in all four modes.
    v[QStringLiteral("f_Name")] = QStringLiteral("Банк 'Восток'");
    // Only modes 1 and 3 name a stored account; the two that add one pass 0.
    const qint64 bankId = mode == 1 ? clientBank : mode == 3 ? ownBank : 0;
    const qint64 row = LoadBank(*db, Tests::Session(), v, mode, bankId, 42);
    const QString table = mode < 2 ? QStringLiteral("Bangs") : QStringLiteral("UserBanks");
    QCOMPARE(count(table), mode == 0 || mode == 2 ? 2 : 1);
    const auto col = [&](const QString& c) {
      return scalar(QStringLiteral("SELECT %1 FROM %2 WHERE f_Id = @0").arg(c, table), {row});
    };
    QCOMPARE(col(QStringLiteral("f_Name")).toString(), QStringLiteral("Банк \"Восток\""));
    QCOMPARE(col(QStringLiteral("f_BIK")).toString(), QStringLiteral("044525225"));
    // The account number is not part of the answer. Overwriting an account keeps its "407", and a
    // new one starts with an empty number.
    QCOMPARE(col(QStringLiteral("f_Account")).toString(), mode == 1 || mode == 3 ? QStringLiteral("407") : QString());
    if (mode < 2) {
      QCOMPARE(col(QStringLiteral("f_Client")).toInt(), 42);
      QCOMPARE(valueText(col(QStringLiteral("f_City"))), QStringLiteral("г. Москва"));
      QCOMPARE(col(QStringLiteral("f_KorAccount")).toString(), QStringLiteral("30101810400000000225"));
    } else {
      // Own accounts keep the city as text and name the correspondent account f_Kor, where client
      // accounts use a list reference and f_KorAccount.
      QCOMPARE(col(QStringLiteral("f_City")).toString(), QStringLiteral("г. Москва"));
      QCOMPARE(col(QStringLiteral("f_Kor")).toString(), QStringLiteral("30101810400000000225"));
      QCOMPARE(col(QStringLiteral("f_UseToDoc")).toInt(), 0);
    }
  }
};

ORVANTA_TEST_GUILESS_MAIN(TestSuggestions);

}  // namespace tst_suggestions
#include "tst_suggestions.moc"
