// The lookup windows on the offscreen platform, against a real HTTP server on
// 127.0.0.1 and a real database: the company window's three loads, the bank
// window's accounts, the address window's hand-back, unusable answers, and
// the card's "Загрузить по ИНН".
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardPaths>
#include <QTimer>
#include <QToolButton>
#include <type_traits>
#include <QtTest>

#include "ApiKey.h"
#include "ClientAddressesTab.h"
#include "ClientRequisitesTab.h"
#include "FakeHttpServer.h"
#include "ScriptedPrompter.h"
#include "Suggestions.h"
#include "TConnection.h"
#include "TLoadAdressToIndex.h"
#include "TLoadBankBIK.h"
#include "TLoadClientINN.h"
#include "TPropertyGrid.h"
#include "TSession.h"
#include "TclientEditorForm.h"
#include "TfrmReqnBank.h"
#include "TestSession.h"
#include "TestTree.h"
#include "TestRegistry.h"

namespace tst_lookupwindows {

using namespace Suggestions;

namespace {

// A text that turns up nowhere else in the test data, so finding it in a window or a message can
// only mean that the key leaked there.
const QString kKey = QStringLiteral("w1ndow-key-abcdef0123");

// A company as the service returns it. The null phone must become an empty row, and the manager's
// full name has to be split, with "Петров" expected in the row f_FirstName.
const QByteArray kParty = R"({"suggestions": [{"data": {
  "name": {"full_with_opf": "ОБЩЕСТВО С ОГРАНИЧЕННОЙ ОТВЕТСТВЕННОСТЬЮ 'РОМАШКА'", "short_with_opf": "ООО РОМАШКА"},
  "inn": "5001007322", "kpp": "500101001", "ogrn": "1025000000001", "okato": "1", "okpo": "2", "okfs": "16",
  "phones": null, "management": {"name": "Петров Петр Петрович", "post": "ДИРЕКТОР"},
  "address": {"unrestricted_value": "143900, Московская обл, г Балашиха",
    "data": {"postal_code": "143900", "country": "Россия", "region": "Московская", "city": "Балашиха",
      "city_district": null, "street": "Ленина", "house": "1", "block": null, "flat": null, "area": null}}}}]})";

// A bank with the four values the tests look for later: the name, the city, the BIK and the
// correspondent account.
const QByteArray kBank = R"({"suggestions": [{"data": {"name": {"payment": "АО БАНК"},
  "payment_city": "г. Тула", "bic": "047003608", "correspondent_account": "30101810300000000608"}}]})";

// The null house and the flat "5" are chosen on purpose: one shows what happens to a part the
// service does not know, the other that a known part arrives.
const QByteArray kAddress = R"({"suggestions": [{"unrestricted_value": "300000, г Тула, ул Советская",
  "data": {"country": "Россия", "region": "Тульская", "city": "Тула", "city_district": "Центральный",
  "street": "Советская", "house": null, "block": null, "flat": "5"}}]})";

// The row must exist in the window's grid, since the result of the lookup by name is used without
// a check.
QString rowText(TLookupWindow& w, const char* row) { return w.cxVerticalGrid1->Row(QString::fromLatin1(row))->Text(); }

// Category rows are headings without a value of their own, so they are skipped. One filled row is
// enough to give false.
bool rowsEmpty(TLookupWindow& w) {
  for (TPropertyRow* row : w.cxVerticalGrid1->Rows())
    if (!row->IsCategory() && !row->Text().isEmpty()) return false;
  return true;
}

}  // namespace

// Every test talks to its own local HTTP server, whose address reaches the windows through the
// settings file that init writes. A search sends a request and fills the grid rows from the
// answer, and a load then writes those rows to the database or hands them to the caller. Tests of
// modal windows queue a zero timer first, because the call that opens the window does not return
// until the window is closed.
class TestLookupWindows : public QObject {
  Q_OBJECT
  std::unique_ptr<TestTree> tree;
  // The windows get this as a raw pointer, so a window must be gone before cleanup resets it. The
  // tests keep their windows in local variables for that reason.
  std::unique_ptr<TConnection> db;
  // Answers by path with whatever the test has set, and keeps the requests it received so that
  // notFound can check them.
  std::unique_ptr<FakeHttpServer> server;
  std::unique_ptr<ScriptedPrompter> prompter;

  QVariant scalar(const QString& sql, const QVariantList& values = {}) { return db->Scalar(sql, values); }

  // Writes the key and the server address in the form the windows read. Calling it again replaces
  // the file, which is how the "refused" row points the window at another port.
  void writeSettings(const QString& baseUrl) {
    QDir().mkpath(QFileInfo(ApiKey::FilePath()).absolutePath());
    QFile f(ApiKey::FilePath());
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(("DadataAPIKey=" + kKey + "\nDadataBaseUrl=" + baseUrl + "\n").toUtf8());
  }

  // The lookup window shown modally now (by the window under test).
  template <typename W>
  static W* modal() {
    // Null when no modal window is open or when it is of another class, so callers check the
    // result before using it.
    return qobject_cast<W*>(QApplication::activeModalWidget());
  }

  template <typename W>
  std::unique_ptr<W> window() {
    // A window whose constructor takes the session gets it; the others are built without
    // arguments. The choice is made at compile time, so the branch that would not compile for W is
    // dropped.
    std::unique_ptr<W> w;
    if constexpr (std::is_constructible_v<W, TSession&>) w = std::make_unique<W>(Tests::Session());
    else w = std::make_unique<W>();
    w->Connection = db.get();
    // Half a second keeps the time-out row short: its answer is held back for 3 seconds, well past
    // this limit. A test that needs a longer wait sets its own value.
    w->TimeoutMs = 500;
    return w;
  }

  // What the user was told, and that the key was in none of it.
  void checkNoKey(TLookupWindow& w) {
    // Looks in the memo, in the prompter's texts and in every label of the window. It means most
    // after the "wrong key, echoed" answer, where the server itself sends the key back.
    QVERIFY(!w.Memo1->toPlainText().contains(kKey));
    for (const QString& t : prompter->Texts()) QVERIFY(!t.contains(kKey));
    for (QLabel* l : w.findChildren<QLabel*>()) QVERIFY(!l->text().contains(kKey));
  }

private slots:
  void initTestCase() {
    // apidata.ini in a configuration folder of this run alone.
    QStandardPaths::setTestModeEnabled(true);
    // The process id in the application name gives parallel runs separate folders, so one run
    // cannot overwrite or delete the settings of another. It has to be set before the first use of
    // ApiKey::FilePath.
    QCoreApplication::setApplicationName(QStringLiteral("tst_lookupwindows-%1").arg(QCoreApplication::applicationPid()));
  }
  // The folder was made for this process alone, so it can be removed whole.
  void cleanupTestCase() { QDir(QFileInfo(ApiKey::FilePath()).absolutePath()).removeRecursively(); }
  void init() {
    tree = std::make_unique<TestTree>();
    db = tree->Connect();
    server = std::make_unique<FakeHttpServer>();
    // Without a listening server the base URL below would be useless, so the test stops here.
    QVERIFY(server->Started());
    // The usual good answers for the three lookups. A test that wants another one calls SetAnswer
    // again for the same path, which replaces it.
    server->SetAnswer(kPartyPath, {200, kParty});
    server->SetAnswer(kBankPath, {200, kBank});
    server->SetAnswer(kAddressPath, {200, kAddress});
    // Comes after the server has started, because the address it writes belongs to that running
    // server.
    writeSettings(server->BaseUrl());
    prompter = std::make_unique<ScriptedPrompter>();
    LogInAs(1, kRoleAdmin, QStringLiteral("admin"));
  }
  void cleanup() {
    // The file names a server that is about to stop, so it goes first and the next init writes a
    // new one.
    QFile::remove(ApiKey::FilePath());
    prompter.reset();
    server.reset();
    db.reset();
    tree.reset();
    Tests::Session().Clear();
  }

  // The three loads of the company window: each says so, empties the rows
  // and keeps the search text; a second click finds nothing to load.
  void companyLoads_data() {
    QTest::addColumn<int>("mode");
    QTest::newRow("new client") << 0;
    QTest::newRow("this client") << 1;
    QTest::newRow("own organisation") << 3;
  }
  // Runs one search and one load for each mode and checks where the data went: a new client for 0,
  // client 42 for 1 and the own organisation for 3.
  void companyLoads() {
    QFETCH(int, mode);
    // The e-mail is a value the service's answer does not contain, so it shows later whether
    // loading into an existing client leaves such fields alone.
    db->Exec(QStringLiteral("INSERT INTO Clients (f_InternalId, f_Name, f_EMail) VALUES (42, 'Старое', 'a@b.ru')"));
    db->Exec(QStringLiteral("INSERT INTO UserInfo (f_Name) VALUES ('Моя')"));
    const qint64 org = db->LastInsertId();
    auto w = window<TLoadClientINN>();
    w->Mode = mode;
    w->SearchText = QStringLiteral("5001007322");
    // Mode 0 starts without a target, and the window fills in the number of the client it creates.
    // Modes 1 and 3 name the row to be updated.
    w->TargetId = mode == 1 ? QStringLiteral("42") : mode == 3 ? QString::number(org) : QString();
    w->show();
    QCOMPARE(w->windowTitle(), QStringLiteral("Загрузка клиента по ИНН"));
    QCOMPARE(w->INNSTR->text(), QStringLiteral("5001007322"));
    QVERIFY(w->Memo1->isVisible());
    // The click returns when the search has ended, so the rows can be checked on the next lines
    // without waiting.
    w->search->click();
    QVERIFY(prompter->shown.isEmpty());
    QVERIFY(!w->Memo1->isVisible());
    QCOMPARE(rowText(*w, "f_ShortName"), QStringLiteral("ООО РОМАШКА"));
    QCOMPARE(rowText(*w, "f_FirstName"), QStringLiteral("Петров"));
    // The answer has null for the phones, which must show as an empty row and not as the word
    // "null".
    QCOMPARE(rowText(*w, "f_Phone"), QString());
    // The user corrects a row before loading.
    w->cxVerticalGrid1->Row(QStringLiteral("f_Post"))->SetValue(QStringLiteral("Генеральный директор"));
    // The load takes what stands in the rows now and not the answer itself. The service sent
    // "ДИРЕКТОР", and the checks below expect the corrected "Генеральный директор".
    w->load->click();
    QCOMPARE(prompter->Texts(), QStringList{QStringLiteral("Данные загружены!")});
    QVERIFY(rowsEmpty(*w));
    QCOMPARE(w->INNSTR->text(), QStringLiteral("5001007322"));
    // The rows are emptied, but the memo still holds the loaded data for the user to read.
    QVERIFY(w->Memo1->toPlainText().contains(QStringLiteral("РОМАШКА")));

    if (mode == 3) {
      QCOMPARE(scalar(QStringLiteral("SELECT f_RukPost FROM UserInfo WHERE f_Id = @0"), {org}).toString(),
               QStringLiteral("Генеральный директор"));
      // The count shows that the existing organisation was updated and no second one was added.
      QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM UserInfo")).toInt(), 1);
    } else {
      // For mode 0 this is the number of the client just created. For mode 1 it must still be 42.
      const qint64 client = w->TargetId.toLongLong();
      QVERIFY(mode == 1 ? client == 42 : client != 42 && client > 0);
      QCOMPARE(scalar(QStringLiteral("SELECT f_ShortName FROM Clients WHERE f_InternalId = @0"), {client}).toString(),
               QStringLiteral("ООО РОМАШКА"));
      // The manager becomes a contact of the same client, with the post in f_PostRod, while mode 3
      // keeps the post in the organisation's own row.
      QCOMPARE(scalar(QStringLiteral("SELECT f_PostRod FROM Contacts WHERE f_Client = @0"), {client}).toString(),
               QStringLiteral("Генеральный директор"));
      if (mode == 1)
        QCOMPARE(scalar(QStringLiteral("SELECT f_EMail FROM Clients WHERE f_InternalId = 42")).toString(),
                 QStringLiteral("a@b.ru"));
    }
    // Nothing found since the load: a second click writes nothing.
    const int clients = scalar(QStringLiteral("SELECT COUNT(*) FROM Clients")).toInt();
    // Contacts are counted as well as clients, because one load writes to both tables and a repeat
    // could double either.
    const int contacts = scalar(QStringLiteral("SELECT COUNT(*) FROM Contacts")).toInt();
    w->load->click();
    // Still the one "Данные загружены!" of the first click: the second click is silent as well as
    // harmless.
    QCOMPARE(prompter->shown.size(), 1);
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM Clients")).toInt(), clients);
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM Contacts")).toInt(), contacts);
    checkNoKey(*w);
  }

  // "Загрузить" before any search does nothing and says nothing.
  void loadBeforeSearch() {
    auto w = window<TLoadClientINN>();
    w->Mode = 0;
    w->show();
    const int clients = scalar(QStringLiteral("SELECT COUNT(*) FROM Clients")).toInt();
    w->load->click();
    QVERIFY(prompter->shown.isEmpty());
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM Clients")).toInt(), clients);
    // A target number here would mean that a client had been created.
    QVERIFY(w->TargetId.isEmpty());
  }

  // An answer that cannot be used: the Russian reason told and in the memo
  // (never the raw answer), empty rows, and nothing to load afterwards.
  void unusableAnswers_data() {
    // The columns describe the HTTP answer: its status, its body, the delay before it in seconds
    // and whether the connection is refused instead. The last column is the reason the user must
    // be given.
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<double>("delay");
    QTest::addColumn<bool>("refused");
    QTest::addColumn<QString>("reason");
    const QString unavailable = QStringLiteral("Сервис подсказок недоступен. Попробуйте позже.");
    const QString key = QStringLiteral(
        "Ключ API сервиса подсказок неверен или не указан (параметр \"DadataAPIKey\" в файле \"apidata.ini\").");
    QTest::newRow("server error") << 500 << QByteArray("<html><body>Internal Server Error</body></html>") << 0.0
                                  << false << unavailable;
    // The body repeats the key, as a service might in its error text, so showing the raw answer
    // would fail checkNoKey.
    QTest::newRow("wrong key, echoed")
        << 403 << (R"({"detail": "token )" + kKey.toUtf8() + R"( refused"})") << 0.0 << false << key;
    QTest::newRow("limit") << 429 << QByteArray(R"({"detail": "Too many requests"})") << 0.0 << false
                           << "Исчерпан лимит запросов к сервису подсказок. Попробуйте позже.";
    QTest::newRow("not JSON") << 200 << QByteArray("Bad Gateway") << 0.0 << false
                              << "Ответ сервиса подсказок не удалось прочитать.";
    QTest::newRow("no suggestions") << 200 << QByteArray(R"({"detail": "x"})") << 0.0 << false
                                    << "Ответ сервиса подсказок не удалось прочитать.";
    // The body is a good answer. What makes it unusable is the delay of 3 seconds against the
    // window's limit of half a second.
    QTest::newRow("time-out") << 200 << kParty << 3.0 << false << "Сервис подсказок не ответил вовремя. Попробуйте позже.";
    // The status and body do not matter in this row, because the request goes to a port where
    // nothing listens. The reason is the same as for the server error.
    QTest::newRow("refused") << 200 << kParty << 0.0 << true << unavailable;
  }
  void unusableAnswers() {
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(double, delay);
    QFETCH(bool, refused);
    QFETCH(QString, reason);
    server->SetAnswer(kPartyPath, {status, body, delay});
    // Has to be done before the search, which is when the window needs the address. The server of
    // this test then gets no request.
    if (refused) writeSettings(QStringLiteral("http://127.0.0.1:%1").arg(FakeHttpServer::RefusedPort()));
    auto w = window<TLoadClientINN>();
    w->Mode = 0;
    w->SearchText = QStringLiteral("5001007322");
    w->show();
    w->search->click();
    // The message is a fixed first line with the reason on the next one, while the memo checked
    // below starts with the reason itself.
    QCOMPARE(prompter->Texts(), QStringList{QStringLiteral("Не удалось загрузить данные!\n") + reason});
    QVERIFY(w->Memo1->isVisible());
    QVERIFY2(w->Memo1->toPlainText().startsWith(reason), qPrintable(w->Memo1->toPlainText()));
    // The first 12 characters are enough to recognise the raw answer. For the company answer they
    // are {"suggestion, which has no place in a Russian explanation.
    if (!body.isEmpty()) QVERIFY(!w->Memo1->toPlainText().contains(QString::fromUtf8(body.left(12))));
    // Words from the bodies above and from typical network errors. One of them in the memo would
    // mean that a technical text got through untranslated.
    for (const char* english : {"Error", "error", "timed out", "Connection", "Gateway", "detail"})
      QVERIFY2(!w->Memo1->toPlainText().contains(QLatin1String(english)), english);
    QVERIFY(rowsEmpty(*w));
    checkNoKey(*w);
    const int clients = scalar(QStringLiteral("SELECT COUNT(*) FROM Clients")).toInt();
    w->load->click();
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM Clients")).toInt(), clients);
    // One message in all, the failure itself: the load after it neither wrote nor said anything.
    QCOMPARE(prompter->shown.size(), 1);
  }

  // A service that hangs: the window keeps answering while it waits, shows
  // the wait line, and «Отмена» or Esc ends the request at once; nothing is
  // told and nothing can be loaded.
  void searchRunsInTheBackground_data() {
    QTest::addColumn<bool>("byEscape");
    QTest::newRow("Отмена") << false;
    QTest::newRow("Esc") << true;
  }
  // Sets the answer 20 seconds away and the time limit at 60, so neither can end the search first
  // and what ends it is the cancel made by the timer.
  void searchRunsInTheBackground() {
    QFETCH(bool, byEscape);
    server->SetAnswer(kPartyPath, {200, kParty, 20.0});
    auto w = window<TLoadClientINN>();
    w->TimeoutMs = 60000;
    w->Mode = 0;
    w->SearchText = QStringLiteral("5001007322");
    w->show();
    // isHidden asks about the panel itself, whatever its parents do, so it can be used both here
    // and at the end, when Esc has closed the window.
    QVERIFY(w->waitPanel->isHidden());
    bool waitShown = false, searchLocked = false, asked = false;
    QString waitText;
    // Runs while the search is under way: the window answers events.
    QTimer::singleShot(0, w.get(), [&] {
      waitShown = w->waitPanel->isVisible() && w->cancelSearch->isVisible() && w->cancelSearch->isEnabled();
      waitText = w->waitLabel->text();
      searchLocked = !w->search->isEnabled() && !w->load->isEnabled();
      // Waits, still handling events, until the request has reached the server. Cancelling earlier
      // could test a search that had not really begun.
      QTRY_VERIFY(!server->Requests().isEmpty());
      asked = w->Searching();
      if (byEscape) QTest::keyClick(w.get(), Qt::Key_Escape);
      else w->cancelSearch->click();
    });
    // Comes back as soon as the timer's code has cancelled the request. The values noted there are
    // checked from here on.
    w->search->click();
    QVERIFY(waitShown);
    QCOMPARE(waitText, QStringLiteral("Идёт запрос к сервису подсказок..."));
    QVERIFY(searchLocked);
    QVERIFY(asked);
    QVERIFY(!w->Searching());
    QVERIFY(prompter->shown.isEmpty());
    QVERIFY(rowsEmpty(*w));
    QVERIFY(w->waitPanel->isHidden());
    // The one difference between the two ways: Esc ends the request and also closes the window,
    // while the cancel button leaves it open for another search.
    QCOMPARE(w->isVisible(), !byEscape);
    QVERIFY(w->search->isEnabled());
    const int clients = scalar(QStringLiteral("SELECT COUNT(*) FROM Clients")).toInt();
    w->load->click();
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM Clients")).toInt(), clients);
  }

  // Each window's own not-found text; Enter in the search edit searches.
  void notFound_data() {
    QTest::addColumn<int>("lookup");
    QTest::addColumn<QString>("message");
    QTest::newRow("company") << int(TLookup::Party) << "Данные не найдены! Возможно введен не корректный ИНН!";
    QTest::newRow("bank") << int(TLookup::Bank) << "Данные не найдены! Возможно введен не корректный БИК!";
    QTest::newRow("address") << int(TLookup::Address) << "Данные не найдены! Возможно введен не корректный индекс!";
  }
  // An empty list of suggestions is a valid answer, so the user gets the window's own not-found
  // text and the memo stays hidden, unlike after an unusable answer.
  void notFound() {
    QFETCH(int, lookup);
    QFETCH(QString, message);
    server->SetDefault({200, R"({"suggestions": []})"});
    // The three paths need this too, because init gave each of them a good answer of its own.
    for (const QString& path : {kPartyPath, kBankPath, kAddressPath}) server->SetAnswer(path, {200, R"({"suggestions": []})"});
    std::unique_ptr<TLookupWindow> w;
    if (lookup == int(TLookup::Party)) w = window<TLoadClientINN>();
    else if (lookup == int(TLookup::Bank)) w = window<TLoadBankBIK>();
    else w = window<TLoadAdressToIndex>();
    w->show();
    // The quotation mark and the backslash have a meaning in JSON, so the text shows whether the
    // query is escaped. What is typed as 12"3\4 must be sent as 12\"3\\4.
    w->INNSTR->setText(QStringLiteral("12\"3\\4"));
    QTest::keyClick(w->INNSTR, Qt::Key_Return);
    QCOMPARE(prompter->Texts(), QStringList{message});
    QVERIFY(!w->Memo1->isVisible());
    // value(0) gives an empty request when none arrived, so the comparisons fail in the ordinary
    // way and the test does not stop on an index error.
    const FakeHttpServer::Request r = server->Requests().value(0);
    QCOMPARE(r.Path, Path(TLookup(lookup)));
    QCOMPARE(r.Body, QByteArray("{\"query\":\"12\\\"3\\\\4\"}"));
  }

  // The bank window: a new client account (mode 0) or own account (mode 2);
  // the BIK stays in the search edit between uses.
  void bankLoads_data() {
    QTest::addColumn<int>("mode");
    QTest::newRow("client") << 0;
    QTest::newRow("own") << 2;
  }
  // Both modes add an account from the same answer, but to different tables: Bangs with the
  // client's number for mode 0, UserBanks for mode 2.
  void bankLoads() {
    QFETCH(int, mode);
    auto w = window<TLoadBankBIK>();
    QCOMPARE(w->windowTitle(), QStringLiteral("Загрузка банка по БИК"));
    w->Mode = mode;
    w->BankId = 0;
    w->ClientId = mode == 0 ? 42 : 0;
    w->show();
    QVERIFY(!w->Memo1->isVisible());
    w->INNSTR->setText(QStringLiteral("047003608"));
    w->search->click();
    QCOMPARE(rowText(*w, "f_KorAccount"), QStringLiteral("30101810300000000608"));
    w->load->click();
    QCOMPARE(prompter->Texts(), QStringList{QStringLiteral("Данные загружены!")});
    // The rows are emptied after a load, as in the company window, so the same account cannot be
    // added twice by a second click.
    QVERIFY(rowsEmpty(*w));
    if (mode == 0)
      QCOMPARE(scalar(QStringLiteral("SELECT f_Name || '|' || f_BIK FROM Bangs WHERE f_Client = 42")).toString(),
               QStringLiteral("АО БАНК|047003608"));
    else
      QCOMPARE(scalar(QStringLiteral("SELECT f_City || '|' || f_Kor FROM UserBanks")).toString(),
               QStringLiteral("г. Тула|30101810300000000608"));
    // Hiding and showing the same object is how the card uses its bank window again.
    w->hide();
    w->show();
    QCOMPARE(w->INNSTR->text(), QStringLiteral("047003608"));
  }

  // The client card's bank command refuses a client without a taxpayer number.
  void bankNeedsInn() {
    auto w = window<TLoadBankBIK>();
    QVERIFY(!w->AddClientBank(QString(), 42, db.get()));
    QCOMPARE(prompter->Texts(), QStringList{QStringLiteral("Не указан ИНН!")});
  }

  // The address window hands a found address back only through "Загрузить".
  void addressHandBack_data() {
    QTest::addColumn<QString>("clicks");  // s: search, l: load, c: close
    QTest::addColumn<bool>("loaded");
    QTest::newRow("search and load") << "sl" << true;
    QTest::newRow("search and close") << "sc" << false;
    QTest::newRow("load without a search") << "l" << false;
  }
  void addressHandBack() {
    QFETCH(QString, clicks);
    QFETCH(bool, loaded);
    TLoadAdressToIndex w;
    w.TimeoutMs = 500;
    // Queued first, because Ask does not return until its window closes. The clicks therefore run
    // inside Ask.
    QTimer::singleShot(0, &w, [&] {
      QCOMPARE(w.INNSTR->text(), QStringLiteral("300000"));
      // The letters are pressed in order: "sl" searches and loads, "sc" searches and closes with
      // RzToolButton1.
      for (const QChar c : clicks) (c == 's' ? w.search : c == 'l' ? w.load : w.RzToolButton1)->click();
      // After "l" alone the window is still open, since there was nothing to load. Without this
      // Ask would wait for good.
      if (w.isVisible()) w.reject();
    });
    ClientAddresses::TAddress found;
    // A mark in the result that shows whether Ask wrote to it: it must survive when nothing is
    // loaded and be replaced when something is.
    found.House = QStringLiteral("kept");
    QCOMPARE(w.Ask(QStringLiteral("300000"), found), loaded);
    QCOMPARE(w.Loaded, loaded ? 1 : 0);
    if (loaded) {
      QCOMPARE(found.FullAddress, QStringLiteral("300000, г Тула, ул Советская"));
      // The answer has no separate postal code field, yet the index is filled, and it equals the
      // one that was searched for.
      QCOMPARE(found.Index, QStringLiteral("300000"));
      QCOMPARE(found.Area, QStringLiteral("Центральный"));
      // The service has no house for this address, so the mark is replaced by an empty text.
      // Keeping the old house is left to the caller, as cardLookups shows.
      QCOMPARE(found.House, QString());
      QCOMPARE(found.Office, QStringLiteral("5"));
      // The parts were reset, the full address stays.
      QCOMPARE(rowText(w, "city"), QString());
      QCOMPARE(rowText(w, "f_UrFullAddress"), QStringLiteral("300000, г Тула, ул Советская"));
    } else {
      // Without a load the caller's address is left as it was, even when a search had found one.
      QCOMPARE(found.House, QStringLiteral("kept"));
    }
  }

  // The card's commands: "Загрузить по ИНН" into the open client, which the
  // card then shows again; the bank by BIK; the address by index.
  void cardLookups() {
    db->Exec(QStringLiteral("INSERT INTO Clients (f_InternalId, f_Name, f_INN) VALUES (42, 'Старое', '5001007322')"));
    // The cleanup of this class does not reset the folder, so the test sets it here and clears it
    // on its last line.
    TclientEditorForm::DefaultProgramDir = tree->Bin();
    auto card = std::make_unique<TclientEditorForm>(db.get(), Tests::Session());
    QVERIFY(card->OpenClient(42));
    QVERIFY(card->RzToolButton18->isEnabled());
    // The button's click opens a modal window and returns when that closes, so the work inside the
    // window has to be queued beforehand. The lambda ends by closing the window; otherwise the
    // click would not return.
    QTimer::singleShot(0, [] {
      auto* w = modal<TLoadClientINN>();
      QVERIFY(w && w->isVisible());
      QCOMPARE(w->INNSTR->text(), QStringLiteral("5001007322"));
      // Mode 1 means loading into the client that is open, and the search text has already been
      // taken from its f_INN.
      QCOMPARE(w->Mode, 1);
      w->search->click();
      w->load->click();
      w->RzToolButton1->click();
    });
    card->findChild<QToolButton*>(QStringLiteral("MainINNRowButton"))->click();
    QCOMPARE(prompter->Texts(), QStringList{QStringLiteral("Данные загружены!")});
    // Read from the card's own row and not from the database: the card has to show the client
    // again after the window has written to it.
    QCOMPARE(card->shortNameRow->Text(), QStringLiteral("ООО РОМАШКА"));

    // "Добавить банк по БИК" of the bank accounts: a new account of this client.
    QTimer::singleShot(0, [] {
      auto* w = modal<TLoadBankBIK>();
      QVERIFY(w && w->isVisible());
      QCOMPARE(w->Mode, 0);
      w->INNSTR->setText(QStringLiteral("047003608"));
      w->search->click();
      w->load->click();
      w->RzToolButton1->click();
    });
    card->findChild<TClientRequisites*>()->RzToolButton19->click();
    QCOMPARE(scalar(QStringLiteral("SELECT f_Name FROM Bangs WHERE f_Client = 42")).toString(),
             QStringLiteral("АО БАНК"));
    // The card keeps its bank window: the next use finds the BIK still in the search edit.
    QTimer::singleShot(0, [] {
      auto* w = modal<TLoadBankBIK>();
      QVERIFY(w && w->isVisible());
      QCOMPARE(w->INNSTR->text(), QStringLiteral("047003608"));
      w->RzToolButton1->click();
    });
    card->findChild<TClientRequisites*>()->RzToolButton19->click();
    // The window was opened and closed without a search, so the account added before is still the
    // only one.
    QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM Bangs WHERE f_Client = 42")).toInt(), 1);

    // The index button of an address: the found parts, but the card's house
    // stays where the lookup has none.
    auto* addresses = card->findChild<TClientAddressesTab*>();
    // The rows are addressed by number within the legal address. The checks below show which is
    // which here: 1 is the index, 4 the city, 6 the house and 8 the flat.
    addresses->Row(ClientAddresses::kLegal, 1)->SetValue(QStringLiteral("300000"));
    addresses->Row(ClientAddresses::kLegal, 6)->SetValue(QStringLiteral("9"));
    QTimer::singleShot(0, [] {
      auto* w = modal<TLoadAdressToIndex>();
      QVERIFY(w && w->isVisible());
      w->search->click();
      // No close button is pressed after this, because a successful load closes the address window
      // by itself.
      w->load->click();
    });
    addresses->IndexButtonClick(ClientAddresses::kLegal);
    QCOMPARE(addresses->Row(ClientAddresses::kLegal, 4)->Text(), QStringLiteral("Тула"));
    // The lookup came back with an empty house, and the card kept its own "9". The flat, which the
    // lookup does have, was taken over as "5".
    QCOMPARE(addresses->Row(ClientAddresses::kLegal, 6)->Text(), QStringLiteral("9"));
    QCOMPARE(addresses->Row(ClientAddresses::kLegal, 8)->Text(), QStringLiteral("5"));
    TclientEditorForm::DefaultProgramDir.clear();
  }

  // The own-organisation window: "Загрузить по ИНН" into the organisation
  // shown, "Добавить банк по БИК", and the index of an address.
  void ownOrganisationLookups() {
    // The organisation has 77 in f_OKPO while the service's answer says 2, so the check after the
    // load shows which of the two is kept.
    db->Exec(QStringLiteral("INSERT INTO UserInfo (f_Name, f_INN, f_OKPO) VALUES ('Моя', '5001007322', '77')"));
    const qint64 org = db->LastInsertId();
    TfrmReqnBank form(db.get(), Tests::Session());
    form.show();
    // The window must open on this organisation, since the load that follows goes into the one
    // shown.
    QCOMPARE(form.ShownOrganisation(), org);
    QTimer::singleShot(0, [] {
      auto* w = modal<TLoadClientINN>();
      QVERIFY(w);
      // Mode 3 is the own organisation. The same company window serves the client card with mode
      // 1.
      QCOMPARE(w->Mode, 3);
      w->search->click();
      w->load->click();
      w->RzToolButton1->click();
    });
    form.innButtons[0]->click();
    // The short name comes from the service, but 77 is still there: the load does not overwrite
    // this number.
    QCOMPARE(scalar(QStringLiteral("SELECT f_shortName || '|' || f_OKPO FROM UserInfo WHERE f_Id = @0"), {org})
                 .toString(),
             QStringLiteral("ООО РОМАШКА|77"));
    // The edit has to show the new name too. If it kept the old one, the window would disagree
    // with the row just written.
    QCOMPARE(form.Edit(QStringLiteral("f_shortName"))->text(), QStringLiteral("ООО РОМАШКА"));

    QTimer::singleShot(0, [] {
      auto* w = modal<TLoadBankBIK>();
      QVERIFY(w);
      // Mode 2 sends the account to UserBanks, where the check after the click looks for it.
      QCOMPARE(w->Mode, 2);
      w->INNSTR->setText(QStringLiteral("047003608"));
      w->search->click();
      w->load->click();
      w->RzToolButton1->click();
    });
    form.RzToolButton19->click();
    QCOMPARE(scalar(QStringLiteral("SELECT f_BIK FROM UserBanks")).toString(), QStringLiteral("047003608"));

    form.Edit(QStringLiteral("f_AddressKorIndex"))->setText(QStringLiteral("300000"));
    QTimer::singleShot(0, [] {
      auto* w = modal<TLoadAdressToIndex>();
      QVERIFY(w);
      w->search->click();
      w->load->click();
    });
    // The third index button belongs to the address whose fields start with f_AddressKor. It takes
    // the index from that edit and puts the full address in the field beside it.
    form.indexButtons[2]->click();
    QCOMPARE(form.Edit(QStringLiteral("f_AddressKor"))->text(), QStringLiteral("300000, г Тула, ул Советская"));
    QCOMPARE(form.Edit(QStringLiteral("f_AddressKorIndex"))->text(), QStringLiteral("300000"));
  }
};

// As the class is declared in this .cpp file, the moc include has to stay below it at the end.
ORVANTA_TEST_MAIN(TestLookupWindows);

}  // namespace tst_lookupwindows
#include "tst_lookupwindows.moc"
