// The SMTP sender and our MIME composer: header words and quoted-printable
// bodies read back byte for byte; letters to an aiosmtpd server on 127.0.0.1
// with and without TLS, logins accepted and refused, refused recipients,
// addresses that never reach the server.
#include <QRegularExpression>
#include <QtTest>

#include "Cp1251.h"
#include "FakeHttpServer.h"
#include "FakeSmtpServer.h"
#include "TSmtpSender.h"

namespace {

// The decoded bytes of a header made of RFC 2047 "Q" words in windows-1251.
QByteArray decodeWords(const QByteArray& header, int* longestWord = nullptr) {
  QByteArray out;
  static const QRegularExpression word(QStringLiteral("=\\?windows-1251\\?Q\\?([^?]*)\\?="));
  auto it = word.globalMatch(QString::fromLatin1(header));
  while (it.hasNext()) {
    const auto m = it.next();
    if (longestWord) *longestWord = qMax(*longestWord, int(m.capturedLength(0)));
    QByteArray q = m.captured(1).toLatin1();
    q.replace('_', ' ');
    out += MailMime::DecodeQuotedPrintable(q);
  }
  return out;
}

QByteArray header(const QByteArray& message, const QByteArray& name) {
  const qsizetype end = message.indexOf("\r\n\r\n");
  const QList<QByteArray> lines = message.left(end).split('\n');
  QByteArray value;
  bool in = false;
  for (QByteArray line : lines) {
    line.replace("\r", "");
    if (line.startsWith(' ') || line.startsWith('\t')) {
      if (in) value += line;
      continue;
    }
    in = line.toLower().startsWith(name.toLower() + ":");
    if (in) value = line.mid(name.size() + 1).trimmed();
  }
  return value;
}

QByteArray body(const QByteArray& message) { return message.mid(message.indexOf("\r\n\r\n") + 4); }

TSmtpAccount accountOf(const FakeSmtpServer& server) {
  TSmtpAccount a;
  a.Host = QStringLiteral("127.0.0.1");
  a.Port = server.Port();
  a.Login = server.Settings().Login;
  a.Password = server.Settings().Password;
  a.ConnectTimeoutMs = 5000;
  a.TimeoutMs = 20000;
  return a;
}

const QString kSubject = QStringLiteral("Счёт №5 — скидки до 31.12 для «ООО Ромашка» и партнёров компании");

}  // namespace

class TestSmtpSender : public QObject {
  Q_OBJECT
private slots:
  void subjectWords_data() {
    QTest::addColumn<QString>("subject");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("latin") << QStringLiteral("Hello, world_1=2?") << QByteArray("Hello, world_1=2?");
    QTest::newRow("cyrillic") << QStringLiteral("Привет Ёж") << Cp1251::EncodeHtml(QStringLiteral("Привет Ёж"));
    QTest::newRow("long") << kSubject.repeated(3) << Cp1251::EncodeHtml(kSubject.repeated(3));
    QTest::newRow("outside the code page") << QStringLiteral("Цена 5€ ✓ 😀")
                                            << Cp1251::EncodeHtml(QStringLiteral("Цена 5€ ")) + "? ?";
  }
  void subjectWords() {
    QFETCH(QString, subject);
    QFETCH(QByteArray, bytes);
    const QByteArray encoded = MailMime::EncodeSubject(subject);
    int longest = 0;
    QCOMPARE(decodeWords(encoded, &longest), bytes);
    QVERIFY(longest <= 75);
    for (const QByteArray& line : encoded.split('\n')) QVERIFY(line.size() <= 77);
    for (const char c : encoded) QVERIFY(uchar(c) < 0x80);
  }

  void quotedPrintable_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("crlf lines") << QByteArray("<p>one</p>\r\n<p>two</p>\r\n");
    QTest::newRow("lone lf and cr") << QByteArray("a\nb\rc\r\n\n");
    QTest::newRow("blanks at line ends") << QByteArray("end \r\ntab\t\r\nlast ");
    QTest::newRow("equals and dots") << QByteArray(".start\r\n.\r\na=b==c");
    QTest::newRow("cp1251") << Cp1251::EncodeHtml(QStringLiteral("<p>Здравствуйте, уважаемый клиент!</p>"));
    QByteArray all;
    for (int i = 0; i < 256; ++i) all += char(i);
    QTest::newRow("every byte") << all;
    QTest::newRow("long line") << QByteArray(1000, 'x') + QByteArray(300, ' ') + "y";
  }
  void quotedPrintable() {
    QFETCH(QByteArray, bytes);
    const QByteArray qp = MailMime::QuotedPrintable(bytes);
    QCOMPARE(MailMime::DecodeQuotedPrintable(qp), bytes);
    for (QByteArray line : qp.split('\n')) {
      if (line.endsWith('\r')) line.chop(1);
      QVERIFY2(line.size() <= 76, line.constData());
      QVERIFY(!line.endsWith(' ') && !line.endsWith('\t'));
    }
    for (const char c : qp) QVERIFY(uchar(c) < 0x80);
  }

  void composedLetter() {
    const QByteArray html = Cp1251::EncodeHtml(QStringLiteral("<html><body><p>Текст</p></body></html>\n"));
    const QDateTime when(QDate(2026, 12, 17), QTime(7, 5, 9), QTimeZone(3 * 3600));
    const QByteArray m = MailMime::ComposeHtml(QStringLiteral("a@b.ru"), QStringLiteral("c@d.ru"), QStringLiteral("Тема"), html, when);
    QCOMPARE(header(m, "From"), QByteArray("a@b.ru"));
    QCOMPARE(header(m, "To"), QByteArray("c@d.ru"));
    QCOMPARE(header(m, "Date"), QByteArray("Thu, 17 Dec 2026 07:05:09 +0300"));
    QCOMPARE(header(m, "MIME-Version"), QByteArray("1.0"));
    QVERIFY(header(m, "Message-ID").endsWith("@b.ru>"));
    QCOMPARE(header(m, "Content-Type"), QByteArray("text/html; charset=Windows-1251"));
    QCOMPARE(decodeWords(header(m, "Subject")), Cp1251::EncodeHtml(QStringLiteral("Тема")));
    QCOMPARE(MailMime::DecodeQuotedPrintable(body(m)).chopped(2), html);
    // A line break in an address cannot add a header.
    const QByteArray forged = MailMime::ComposeHtml(QStringLiteral("a@b.ru\r\nBcc: x@y.ru"), QStringLiteral("c@d.ru"), {}, {}, when);
    QVERIFY(!forged.contains("\r\nBcc:"));

    const QByteArray alt = MailMime::ComposeAlternate(QStringLiteral("a@b.ru"), QStringLiteral("c@d.ru"), QStringLiteral("Тема"), html, when);
    const QByteArray type = header(alt, "Content-Type");
    QVERIFY(type.startsWith("multipart/alternate; boundary=\""));
    const QByteArray boundary = type.mid(type.indexOf('"') + 1).chopped(1);
    const QByteArray all = body(alt);
    QCOMPARE(all.count("--" + boundary), 2);  // the HTML part and the closing line
    QVERIFY(all.startsWith("--" + boundary + "\r\n"));
    QVERIFY(all.endsWith("\r\n--" + boundary + "--\r\n"));
    const QByteArray part = all.mid(boundary.size() + 4).chopped(boundary.size() + 8);
    QCOMPARE(header(part, "Content-Type"), QByteArray("text/html; charset=Windows-1251"));
    QCOMPARE(MailMime::DecodeQuotedPrintable(body(part)), html);
  }

  void serverAddress_data() {
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::addColumn<bool>("ssl");
    QTest::addColumn<QString>("url");
    QTest::newRow("port 0") << "smtp.example.ru" << 0 << false << "smtp://smtp.example.ru:25";
    QTest::newRow("negative port") << "smtp.example.ru" << -4 << false << "smtp://smtp.example.ru:25";
    QTest::newRow("ssl") << " smtp.example.ru " << 465 << true << "smtps://smtp.example.ru:465";
    QTest::newRow("ipv6") << "[::1]" << 2525 << false << "smtp://[::1]:2525";
    QTest::newRow("path in the host") << "evil.ru/x?y" << 25 << false << "";
    QTest::newRow("user in the host") << "u:p@evil.ru" << 25 << false << "";
    QTest::newRow("empty") << "" << 25 << false << "";
  }
  void serverAddress() {
    QFETCH(QString, host);
    QFETCH(int, port);
    QFETCH(bool, ssl);
    QFETCH(QString, url);
    TSmtpAccount a;
    a.Host = host;
    a.Port = port;
    a.Ssl = ssl;
    QCOMPARE(TSmtpSender::Url(a), url);
  }

  void plainLetterWithLogin() {
    FakeSmtpServer server;
    QVERIFY(server.Started());
    const QByteArray html = Cp1251::EncodeHtml(QStringLiteral("<p>Добрый день!</p>\r\n.\r\n<p>Конец</p>"));
    const QByteArray m = MailMime::ComposeHtml(server.Settings().Login, QStringLiteral("client@example.ru"), kSubject, html,
                                               QDateTime::currentDateTime());
    TSmtpSender sender;
    const TSmtpResult r = sender.Send(accountOf(server), server.Settings().Login, QStringLiteral("client@example.ru"), m);
    QVERIFY2(r.Ok, qPrintable(r.Error));
    QVERIFY(server.WaitForLetters(1));
    const FakeSmtpServer::Letter l = server.Letters().at(0);
    QCOMPARE(l.Login, server.Settings().Login);
    QCOMPARE(l.From, server.Settings().Login);
    QCOMPARE(l.To, QStringList{QStringLiteral("client@example.ru")});
    QCOMPARE(decodeWords(header(l.Data, "Subject")), Cp1251::EncodeHtml(kSubject));
    QCOMPARE(header(l.Data, "Content-Type"), QByteArray("text/html; charset=Windows-1251"));
    QCOMPARE(MailMime::DecodeQuotedPrintable(body(l.Data)).chopped(2), html);
  }

  void failures_data() {
    QTest::addColumn<QString>("login");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("error");
    const QString good = FakeSmtpServer::Options().Login;
    QTest::newRow("wrong password") << good << "wrong-Пароль" << "a@x.ru" << kSmtpErrorKind << "535";
    QTest::newRow("login required") << "" << "" << "a@x.ru" << kSmtpErrorKind << "530";  // the sender stays good
    QTest::newRow("recipient refused") << good << FakeSmtpServer::Options().Password << "refused@x.ru" << kSmtpErrorKind << "550";
    QTest::newRow("line break in the recipient") << good << FakeSmtpServer::Options().Password << "a@x.ru\r\nRCPT TO:<b@x.ru>"
                                                 << kAddressErrorKind << "получателя";
    QTest::newRow("bracket in the recipient") << good << FakeSmtpServer::Options().Password << "a@x.ru>" << kAddressErrorKind
                                              << "получателя";
    QTest::newRow("empty recipient") << good << FakeSmtpServer::Options().Password << "" << kAddressErrorKind << "получателя";
    QTest::newRow("line feed in the sender") << good + "\n" << FakeSmtpServer::Options().Password << "a@x.ru"
                                             << kAddressErrorKind << "отправителя";
  }
  void failures() {
    QFETCH(QString, login);
    QFETCH(QString, password);
    QFETCH(QString, to);
    QFETCH(QString, kind);
    QFETCH(QString, error);
    FakeSmtpServer::Options o;
    o.Refuse = QStringList{QStringLiteral("refused@x.ru")};
    FakeSmtpServer server(o);
    QVERIFY(server.Started());
    TSmtpAccount a = accountOf(server);
    a.Login = login;
    a.Password = password;
    TSmtpSender sender;
    const QString from = login.isEmpty() ? FakeSmtpServer::Options().Login : login;
    const TSmtpResult r = sender.Send(a, from, to, MailMime::ComposeHtml(from, to, QStringLiteral("x"), "x", QDateTime::currentDateTime()));
    QVERIFY(!r.Ok);
    QCOMPARE(r.Kind, kind);
    QVERIFY2(r.Error.contains(error), qPrintable(r.Error));
    if (!password.isEmpty()) QVERIFY(!r.Error.contains(password));
    QVERIFY(!r.Error.contains(FakeSmtpServer::Options().Password));
    QTest::qWait(200);
    QVERIFY(server.Letters().isEmpty());
  }

  void implicitTls() {
    FakeSmtpServer::Options o;
    o.Tls = true;
    FakeSmtpServer server(o);
    QVERIFY(server.Started());
    TSmtpAccount a = accountOf(server);
    a.Ssl = true;
    const QByteArray m = MailMime::ComposeHtml(a.Login, QStringLiteral("c@x.ru"), QStringLiteral("TLS"), "<p>x</p>", QDateTime::currentDateTime());
    TSmtpSender sender;
    // The throw-away certificate is trusted by no one: the letter fails.
    TSmtpResult r = sender.Send(a, a.Login, QStringLiteral("c@x.ru"), m);
    QVERIFY(!r.Ok);
    QVERIFY(!r.Error.isEmpty());
    QVERIFY(!TSmtpSender::TestConnect(a).Ok);
    // Trusted through the CA file setting, it goes.
    a.CaFile = server.CertFile();
    r = sender.Send(a, a.Login, QStringLiteral("c@x.ru"), m);
    QVERIFY2(r.Ok, qPrintable(r.Error));
    QVERIFY(server.WaitForLetters(1));
    QCOMPARE(server.Letters().at(0).Login, a.Login);
    QVERIFY(TSmtpSender::TestConnect(a).Ok);
    // A plain connection to a TLS server does not get through.
    a.Ssl = false;
    a.TimeoutMs = 3000;
    QVERIFY(!sender.Send(a, a.Login, QStringLiteral("c@x.ru"), m).Ok);
  }

  void unreachable() {
    TSmtpAccount a;
    a.Host = QStringLiteral("127.0.0.1");
    a.Port = FakeHttpServer::RefusedPort();
    a.Login = QStringLiteral("a@x.ru");
    a.Password = QStringLiteral("hidden-password");
    TSmtpSender sender;
    const TSmtpResult r = sender.Send(a, a.Login, QStringLiteral("b@x.ru"), "x");
    QVERIFY(!r.Ok);
    QVERIFY(!r.Error.contains(a.Password));
    QVERIFY(!TSmtpSender::TestConnect(a).Ok);
    FakeSmtpServer server;
    QVERIFY(TSmtpSender::TestConnect(accountOf(server)).Ok);
  }
};

QTEST_GUILESS_MAIN(TestSmtpSender)
#include "tst_smtpsender.moc"
