// The lookup client against a real HTTP server on 127.0.0.1: the request as
// the service expects it, the answer and status handed back as they came,
// time-outs, a refused connection and addresses that are not allowed.
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include "FakeHttpServer.h"
#include "TLookupClient.h"
#include "TestRegistry.h"

namespace tst_lookupclient {

namespace {
// The key each client sends unless a test gives another. transportFailures searches the error
// texts for it, so it must be a string that could not turn up there by chance.
const QString kKey = QStringLiteral("k3y-0123456789abcdef");
// Post joins this to BaseUrl. The refused addresses in transportFailures are expected with
// "/suggestions" behind them, so a new beginning here changes those texts too.
const QString kPath = QStringLiteral("/suggestions/api/4_1/rs/findById/party");
}  // namespace

// Qt Test runs init and cleanup around every data row, so each row has a server of its own and the
// requests counted in it are that row's alone.
class TestLookupClient : public QObject {
  Q_OBJECT
  std::unique_ptr<FakeHttpServer> server;

  // Points a fresh client at the running server, so it can be called only between init and
  // cleanup. The client comes back by value, and a test may change its address, time-out or abort
  // flag before Post.
  TLookupClient client(const QString& key = kKey) const {
    TLookupClient c;
    c.BaseUrl = server->BaseUrl();
    c.Key = key;
    return c;
  }

private slots:
  void init() {
    server = std::make_unique<FakeHttpServer>();
    QVERIFY(server->Started());
  }
  void cleanup() { server.reset(); }

  // The request: POST to base + path, JSON content type, the token, and the
  // query as a JSON string whatever characters it holds.
  void requestCarriesQueryAsJson_data() {
    QTest::addColumn<QString>("query");
    QTest::newRow("digits") << QStringLiteral("7707083893");
    QTest::newRow("quotes and backslashes") << QStringLiteral("77\"07\\08'3893");
    // JSON forbids raw characters below U+0020 inside a string. A query pasted in unescaped would
    // make the body fail to parse.
    QTest::newRow("control characters") << QStringLiteral("77\n07\t08\x01");
    QTest::newRow("cyrillic") << QStringLiteral("Сбербанк «России»");
    // A missing key would read back as an empty string too; the check of the body's keys is what
    // tells the two apart.
    QTest::newRow("empty") << QString();
  }
  void requestCarriesQueryAsJson() {
    QFETCH(QString, query);
    server->SetAnswer(kPath, {200, R"({"suggestions": []})"});
    const TLookupReply reply = client().Post(kPath, query);
    QVERIFY2(reply.Success(), qPrintable(reply.Error));
    QCOMPARE(reply.Body, QByteArray(R"({"suggestions": []})"));
    const QVector<FakeHttpServer::Request> requests = server->Requests();
    // Exactly one request: a client that silently tried again would show up here.
    QCOMPARE(requests.size(), 1);
    const FakeHttpServer::Request& r = requests[0];
    QCOMPARE(r.Method, QStringLiteral("POST"));
    QCOMPARE(r.Path, kPath);
    // Header names are looked up in lower case, so the test does not depend on how the client
    // spells them.
    QCOMPARE(r.Headers.value(QStringLiteral("content-type")), QStringLiteral("application/json"));
    QCOMPARE(r.Headers.value(QStringLiteral("authorization")), QStringLiteral("Token ") + kKey);
    QJsonParseError error;
    // The body is parsed, not compared byte by byte, which leaves the client free to escape
    // characters in any valid way.
    const QJsonDocument body = QJsonDocument::fromJson(r.Body, &error);
    QCOMPARE(error.error, QJsonParseError::NoError);
    QCOMPARE(body.object().keys(), QStringList{QStringLiteral("query")});
    QCOMPARE(body.object().value(QStringLiteral("query")).toString(), query);
  }

  void emptyKeySendsBareToken() {
    server->SetDefault({401, R"({"detail": "no key"})"});
    const TLookupReply reply = client(QString()).Post(kPath, QStringLiteral("1"));
    // value(0) gives an empty request if none came, so the comparison fails without reading past
    // the list. Trimming accepts "Token" with or without the blank that would precede a key.
    QCOMPARE(server->Requests().value(0).Headers.value(QStringLiteral("authorization")).trimmed(),
             QStringLiteral("Token"));
    // A refusal is an answer, but no success.
    QVERIFY(reply.Answered());
    QVERIFY(!reply.Success());
    QCOMPARE(reply.Status, 401L);
    QCOMPARE(reply.Body, QByteArray(R"({"detail": "no key"})"));
  }

  // A key with a line break cannot add a header of its own.
  void keyCannotBreakTheHeader() {
    server->SetDefault({200, "{}"});
    client(QStringLiteral("abc\r\nX-Injected: 1")).Post(kPath, QStringLiteral("1"));
    const FakeHttpServer::Request r = server->Requests().value(0);
    QVERIFY(!r.Headers.contains(QStringLiteral("x-injected")));
    // Only the line break is dropped: "abc\r\nX-Injected: 1" arrives as the single value
    // "abcX-Injected: 1".
    QCOMPARE(r.Headers.value(QStringLiteral("authorization")), QStringLiteral("Token abcX-Injected: 1"));
  }

  void statusIsHandedBack_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("success");
    QTest::newRow("200") << 200 << true;
    QTest::newRow("403") << 403 << false;
    QTest::newRow("429") << 429 << false;
    QTest::newRow("500") << 500 << false;
  }
  void statusIsHandedBack() {
    QFETCH(int, status);
    QFETCH(bool, success);
    // Every row gets the same well-formed body, so Success() can differ by the status alone.
    server->SetDefault({status, R"({"suggestions": []})"});
    const TLookupReply reply = client().Post(kPath, QStringLiteral("1"));
    QCOMPARE(reply.Status, long(status));
    QCOMPARE(reply.Success(), success);
  }

  // Failures of the request itself: an error text, no body, never the key.
  void transportFailures_data() {
    // An empty base means the running fake server; any other text replaces its address.
    QTest::addColumn<QString>("base");
    QTest::addColumn<int>("timeoutMs");
    QTest::addColumn<bool>("cancelled");
    QTest::addColumn<int>("failure");
    QTest::addColumn<QString>("error");
    QTest::newRow("refused") << QStringLiteral("http://127.0.0.1:%1").arg(FakeHttpServer::RefusedPort()) << 5000 << false
                             << int(TLookupFailure::Unreachable) << "Не удалось соединиться с сервисом подсказок";
    QTest::newRow("time-out") << QString() << 300 << false << int(TLookupFailure::Timeout)
                              << "Сервис подсказок не ответил вовремя";
    // The flag is already set when Post starts, so the request must end without reaching the
    // server and without waiting out its 5000 ms.
    QTest::newRow("cancelled") << QString() << 5000 << true << int(TLookupFailure::Cancelled) << "Запрос отменён";
    QTest::newRow("plain http elsewhere") << QStringLiteral("http://example.com") << 5000 << false
                                          << int(TLookupFailure::BadAddress)
                                          << "Адрес сервиса подсказок должен начинаться с https://: http://example.com/suggestions";
    QTest::newRow("other scheme") << QStringLiteral("ftp://127.0.0.1") << 5000 << false << int(TLookupFailure::BadAddress)
                                  << "Адрес сервиса подсказок должен начинаться с https://: ftp://127.0.0.1/suggestions";
    QTest::newRow("no address") << QStringLiteral("not a url") << 5000 << false << int(TLookupFailure::BadAddress)
                                << "Неверный адрес сервиса подсказок";
  }
  void transportFailures() {
    QFETCH(QString, base);
    QFETCH(int, timeoutMs);
    QFETCH(bool, cancelled);
    QFETCH(int, failure);
    QFETCH(QString, error);
    // The client holds a pointer to this flag, so it is declared first and outlives the client.
    std::atomic<bool> abort{cancelled};
    server->SetDefault({200, R"({"suggestions": []})", 3});
    TLookupClient c = client();
    if (!base.isEmpty()) c.BaseUrl = base;
    c.TimeoutMs = timeoutMs;
    c.Abort = &abort;
    QElapsedTimer timer;
    timer.start();
    const TLookupReply reply = c.Post(kPath, QStringLiteral("1"));
    // The bound lies between the two time-outs used: the 300 ms row has ample room, while a
    // request that waits out 5000 ms fails.
    QVERIFY(timer.elapsed() < 2500);
    QVERIFY(!reply.Answered());
    QVERIFY(!reply.Success());
    QVERIFY(reply.Body.isEmpty());
    // The user's words are Russian; the library's own are kept apart for the log.
    QCOMPARE(int(reply.Failure), failure);
    // Only the beginning is compared: for a refused address the message goes on with the rest of
    // the path after "/suggestions".
    QVERIFY2(reply.Error.startsWith(error), qPrintable(reply.Error));
    QVERIFY(!reply.Error.contains(kKey));
    QVERIFY(!reply.Detail.contains(kKey));
    if (cancelled) QVERIFY(server->Requests().isEmpty());
    if (base.isEmpty() || base.contains(QLatin1String("127.0.0.1:"))) return;
    QVERIFY(server->Requests().isEmpty());  // nothing was sent
  }

  void loopbackNamesAreAllowed_data() {
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("allowed");
    QTest::newRow("https anywhere") << "https://suggestions.dadata.ru/x" << true;
    QTest::newRow("http 127.0.0.1") << "http://127.0.0.1:8080/x" << true;
    QTest::newRow("http localhost") << "http://localhost/x" << true;
    QTest::newRow("http ::1") << "http://[::1]:80/x" << true;
    QTest::newRow("http other host") << "http://suggestions.dadata.ru/x" << false;
    // The whole 127.x.x.x range is loopback, yet plain http is allowed just for the names in the
    // rows above, not for the range.
    QTest::newRow("http 127.0.0.2") << "http://127.0.0.2/x" << false;
    QTest::newRow("file") << "file:///etc/passwd" << false;
  }
  // CheckAddress returns an empty text for an allowed address and a message otherwise. It is
  // called without a client or a request, so the hosts in the rows need not exist.
  void loopbackNamesAreAllowed() {
    QFETCH(QString, url);
    QFETCH(bool, allowed);
    QCOMPARE(TLookupClient::CheckAddress(url).isEmpty(), allowed);
  }
};

ORVANTA_TEST_GUILESS_MAIN(TestLookupClient);

}  // namespace tst_lookupclient
#include "tst_lookupclient.moc"
