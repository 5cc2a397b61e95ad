// The SMTP sender and our MIME composer: header words folded within 76
// characters, the From name, the text part beside the HTML, quoted-printable
// bodies read back byte for byte; letters to an aiosmtpd server on 127.0.0.1
// plain, over TLS and over required STARTTLS, one connection for many
// letters and a new one after the server hung up, logins accepted and
// refused, refused recipients, a server that hangs, a stop in the middle of
// a letter, addresses that never reach the server; every error text Russian;
// a sent letter as a strict MIME reader (Python's email package) reads it.
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryFile>
#include <QTimer>
#include <QThread>
#include <atomic>
#include <thread>
#include <QtTest>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include "Cp1251.h"
#include "FakeHttpServer.h"
#include "FakeSmtpServer.h"
#include "TSmtpSender.h"
#include "TestRegistry.h"

namespace tst_smtpsender {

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
  a.StepTimeoutMs = 20000;
  return a;
}

// The parts of a multipart letter: each part's headers and body.
QList<QByteArray> partsOf(const QByteArray& message) {
  const QByteArray type = header(message, "Content-Type");
  const qsizetype at = type.indexOf("boundary=\"");
  if (at < 0) return {};
  const QByteArray boundary = type.mid(at + 10).chopped(1);
  QList<QByteArray> parts = body(message).split('\n');
  QList<QByteArray> out;
  QByteArray current;
  bool in = false;
  for (QByteArray line : parts) {
    line += '\n';
    if (line.startsWith("--" + boundary)) {
      if (in) out << current.chopped(2);  // the CR LF before the boundary line belongs to it
      current.clear();
      in = !line.startsWith("--" + boundary + "--");
      continue;
    }
    if (in) current += line;
  }
  return out;
}

// True when a user's text carries no Latin letter (no class names, no library English).
bool russianOnly(const QString& text) {
  static const QRegularExpression latin(QStringLiteral("[A-Za-z]"));
  return !text.isEmpty() && !latin.match(text).hasMatch();
}

const QString kSubject = QStringLiteral("Счёт №5 — скидки до 31.12 для «ООО Ромашка» и партнёров компании");

// A message as Python's email package reads it: the sender's name strictly
// (email.policy.default) and as email.header joins encoded words, the
// subject, and the text of the text and HTML parts.
QJsonObject readByPython(const QByteArray& message) {
  QTemporaryFile file;
  if (!file.open()) return {};
  file.write(message);
  file.flush();
  static const char* const script = R"(
import email, email.policy, json, sys
from email.header import decode_header, make_header
data = open(sys.argv[1], "rb").read()
strict = email.message_from_bytes(data, policy=email.policy.default)
legacy = email.message_from_bytes(data)
raw = " ".join(legacy["From"].split())
print(json.dumps({
    "name": strict["From"].addresses[0].display_name,
    "joined": str(make_header(decode_header(raw[:raw.rfind("<")].strip()))),
    "subject": str(strict["Subject"]),
    "text": strict.get_body(("plain",)).get_content(),
    "html": strict.get_body(("html",)).get_content(),
}))
)";
  QProcess p;
  p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromLatin1(script), file.fileName()});
  if (!p.waitForFinished(30000) || p.exitCode() != 0) {
    qWarning() << p.readAllStandardError();
    return {};
  }
  return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
}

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
    // Every line of the header, its name included, within 76 characters.
    const QList<QByteArray> lines = ("Subject: " + encoded).split('\n');
    for (QByteArray line : lines) {
      if (line.endsWith('\r')) line.chop(1);
      QVERIFY2(line.size() <= 76, line.constData());
    }
    for (int i = 1; i < lines.size(); ++i) QVERIFY(lines[i].startsWith(' '));
    for (const char c : encoded) QVERIFY(uchar(c) < 0x80);
  }

  void fromHeader_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("nameBytes");
    QTest::addColumn<QByteArray>("tail");
    QTest::newRow("no name") << QString() << QByteArray() << QByteArray("a@b.ru");
    QTest::newRow("blank name") << QStringLiteral("  ") << QByteArray() << QByteArray("a@b.ru");
    QTest::newRow("cyrillic") << QStringLiteral("Отдел продаж") << Cp1251::EncodeHtml(QStringLiteral("Отдел продаж"))
                              << QByteArray(" <a@b.ru>");
    QTest::newRow("quotes and brackets") << QStringLiteral("\"Шеф\" <x@y.ru>, Bcc")
                                         << Cp1251::EncodeHtml(QStringLiteral("\"Шеф\" <x@y.ru>, Bcc")) << QByteArray(" <a@b.ru>");
    QTest::newRow("long") << QStringLiteral("Общество с ограниченной ответственностью «Ромашка и партнёры»")
                          << Cp1251::EncodeHtml(QStringLiteral("Общество с ограниченной ответственностью «Ромашка и партнёры»"))
                          << QByteArray(" <a@b.ru>");
  }
  void fromHeader() {
    QFETCH(QString, name);
    QFETCH(QByteArray, nameBytes);
    QFETCH(QByteArray, tail);
    const QByteArray m = MailMime::Compose(name, QStringLiteral("a@b.ru"), QStringLiteral("c@d.ru"), QStringLiteral("x"), "x",
                                           QDateTime::currentDateTime());
    const QByteArray from = header(m, "From");
    QVERIFY2(from.endsWith(tail), from.constData());
    QCOMPARE(decodeWords(from), nameBytes);
    // Nothing of the name outside its encoded words: no second address, no header.
    QCOMPARE(from.count('<'), tail.count('<'));
    const qsizetype start = m.indexOf("From: ");
    for (QByteArray line : m.mid(start, m.indexOf("\r\nTo: ") - start).split('\n')) {
      if (line.endsWith('\r')) line.chop(1);
      QVERIFY2(line.size() <= 76, line.constData());
    }
  }

  void textOfHtml_data() {
    QTest::addColumn<QString>("html");
    QTest::addColumn<QString>("text");
    QTest::newRow("paragraphs") << QStringLiteral("<html><head><title>T</title><style>p{color:red}</style></head><body>"
                                                  "<p>Добрый день!</p><p>Скидки  до <b>10%</b>.</p></body></html>")
                                << QStringLiteral("Добрый день!\r\n\r\nСкидки до 10%.");
    QTest::newRow("breaks and lists") << QStringLiteral("Строка<br>вторая<ul><li>один</li><li>два</li></ul>")
                                      << QStringLiteral("Строка\r\nвторая\r\n\r\n- один\r\n- два");
    QTest::newRow("references") << QStringLiteral("&laquo;Ромашка&raquo; &amp; Co &#8470;5 &#x20AC; &lt;b&gt; &bogus;")
                                << QStringLiteral("«Ромашка» & Co №5 € <b> &bogus;");
    QTest::newRow("comment and script") << QStringLiteral("<!-- <p>скрыто</p> -->a<script>alert(1)</script>b")
                                        << QStringLiteral("ab");
    QTest::newRow("declaration and the editor's head")
        << QStringLiteral("<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.0//EN\" \"http://www.w3.org/TR/REC-html40/strict.dtd\">\n"
                          "<html><head><meta name=\"qrichtext\" content=\"1\" /><style type=\"text/css\">\n"
                          "p, li { white-space: pre-wrap; }\n</style></head><body style=\" font-size:9pt;\">\n"
                          "<p style=\" margin-top:0px;\">Текст</p></body></html>")
        << QStringLiteral("Текст");
    QTest::newRow("processing instruction and office markup")
        << QStringLiteral("<?xml version=\"1.0\"?><!--[if gte mso 9]><xml><o:x/></xml><![endif]-->"
                          "<![if !supportLists]>-<![endif]><p class=MsoNormal>Один<o:p></o:p></p>")
        << QStringLiteral("-\r\nОдин");
    QTest::newRow("style and script in the body, one left open")
        << QStringLiteral("<p>Да</p><style>p { color: red }</style><script>var s = '<p>нет</p>';</script>"
                          "<p>Тоже</p><style>b { }")
        << QStringLiteral("Да\r\n\r\nТоже");
    QTest::newRow("comment left open") << QStringLiteral("a<!-- b <p>c</p>") << QStringLiteral("a");
    QTest::newRow("\">\" in a quoted attribute") << QStringLiteral("<p title=\"a > b\" class='c>d'>Текст</p>")
                                                << QStringLiteral("Текст");
  }
  void textOfHtml() {
    QFETCH(QString, html);
    QFETCH(QString, text);
    QCOMPARE(MailMime::HtmlToText(html), text);
  }

  // A letter read by a strict reader: the sender's name is split between
  // encoded words only between its words, and the text part holds the
  // letter's text and nothing of its markup.
  void strictReaderReadsTheLetter() {
    FakeSmtpServer server;
    QVERIFY(server.Started());
    const QString html = QStringLiteral(
        "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.0//EN\" \"http://www.w3.org/TR/REC-html40/strict.dtd\">\n"
        "<html><head><meta name=\"qrichtext\" content=\"1\" /><meta http-equiv=\"Content-Type\" "
        "content=\"text/html; charset=windows-1251\" /><style type=\"text/css\">\np, li { white-space: pre-wrap; }\n"
        "</style></head><body style=\" font-family:'Sans'; font-size:9pt;\">\n"
        "<!-- примечание --><p>Добрый день!</p><p>Скидки до <b>10%</b>.</p>"
        "<script>var a = '<p>не текст</p>';</script><p title=\"a > b\">Ждём вас.</p></body></html>");
    const QString name = QStringLiteral("Отдел продаж «Орванта»");
    const QString to = QStringLiteral("client@example.ru");
    const TSmtpAccount a = accountOf(server);
    const QByteArray m = MailMime::Compose(name, a.Login, to, kSubject, Cp1251::EncodeHtml(html), QDateTime::currentDateTime());
    TSmtpSender sender;
    const TSmtpResult r = sender.Send(a, a.Login, to, m);
    QVERIFY2(r.Ok, qPrintable(r.Detail));
    QVERIFY(server.WaitForLetters(1));
    const QJsonObject read = readByPython(server.Letters().at(0).Data);
    QVERIFY(!read.isEmpty());
    // The strict reader puts a blank between any two encoded words, as the
    // RFC does not: no word of the name may be cut in two.
    QCOMPARE(read.value("name").toString().simplified(), name);
    QCOMPARE(read.value("joined").toString(), name);
    QCOMPARE(read.value("subject").toString(), kSubject);
    QCOMPARE(read.value("text").toString(), QStringLiteral("Добрый день!\r\n\r\nСкидки до 10%.\r\n\r\nЖдём вас."));
    QCOMPARE(read.value("html").toString(), html);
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
    const QByteArray html = Cp1251::EncodeHtml(QStringLiteral("<html><body><p>Текст &#8364;</p></body></html>\n"));
    const QDateTime when(QDate(2026, 12, 17), QTime(7, 5, 9), QTimeZone(3 * 3600));
    const QByteArray m = MailMime::Compose({}, QStringLiteral("a@b.ru"), QStringLiteral("c@d.ru"), QStringLiteral("Тема"), html, when);
    QCOMPARE(header(m, "From"), QByteArray("a@b.ru"));
    QCOMPARE(header(m, "To"), QByteArray("c@d.ru"));
    QCOMPARE(header(m, "Date"), QByteArray("Thu, 17 Dec 2026 07:05:09 +0300"));
    QCOMPARE(header(m, "MIME-Version"), QByteArray("1.0"));
    QVERIFY(header(m, "Message-ID").endsWith("@b.ru>"));
    QCOMPARE(decodeWords(header(m, "Subject")), Cp1251::EncodeHtml(QStringLiteral("Тема")));
    QVERIFY(header(m, "Content-Type").startsWith("multipart/alternative; boundary=\""));
    // The text first, the HTML last: a reader shows the last part it can.
    const QList<QByteArray> parts = partsOf(m);
    QCOMPARE(parts.size(), 2);
    QCOMPARE(header(parts[0], "Content-Type"), QByteArray("text/plain; charset=UTF-8"));
    QCOMPARE(header(parts[0], "Content-Transfer-Encoding"), QByteArray("quoted-printable"));
    QCOMPARE(QString::fromUtf8(MailMime::DecodeQuotedPrintable(body(parts[0]))), QStringLiteral("Текст €"));
    QCOMPARE(header(parts[1], "Content-Type"), QByteArray("text/html; charset=Windows-1251"));
    QCOMPARE(MailMime::DecodeQuotedPrintable(body(parts[1])), html);
    // A line break in an address cannot add a header.
    const QByteArray forged = MailMime::Compose({}, QStringLiteral("a@b.ru\r\nBcc: x@y.ru"), QStringLiteral("c@d.ru"), {}, {}, when);
    QVERIFY(!forged.contains("\r\nBcc:"));
  }

  // The stored body is read as the letter editor reads it: windows-1251
  // unless it names UTF-8 or is valid UTF-8; the HTML part, labelled
  // windows-1251, is in windows-1251 (a windows-1251 body unchanged), and
  // the character set its own <meta> names is windows-1251 too.
  void bodyReadAsTheEditorReadsIt_data() {
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QByteArray>("htmlPart");
    const QByteArray cp = "<p>\xb8\xeb\xea\xe0 \xe8 \xb8\xe6</p>";  // "ёлка и ёж" in windows-1251
    const QByteArray meta1251 = "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1251\">"
                                "</head><body>";
    QTest::newRow("windows-1251, no charset named") << cp << cp;
    QTest::newRow("windows-1251, named") << meta1251 + cp + "</body></html>" << meta1251 + cp + "</body></html>";
    QTest::newRow("UTF-8, no charset named") << QStringLiteral("<p>ёлка и ёж</p>").toUtf8() << cp;
    QTest::newRow("UTF-8, named") << QStringLiteral("<meta charset=\"utf-8\"><p>ёлка и ёж</p>").toUtf8()
                                  << QByteArray("<meta charset=\"windows-1251\">") + cp;
    QTest::newRow("UTF-8, named by http-equiv")
        << QStringLiteral("<html><head><META HTTP-EQUIV='Content-Type' CONTENT='text/html; charset=UTF-8'></head>"
                          "<body><p>ёлка и ёж</p></body></html>")
               .toUtf8()
        << QByteArray("<html><head><META HTTP-EQUIV='Content-Type' CONTENT='text/html; charset=windows-1251'></head>"
                      "<body>") +
               cp + "</body></html>";
    QTest::newRow("windows-1251, named otherwise") << QByteArray("<meta charset=koi8-r>") + cp
                                                   << QByteArray("<meta charset=windows-1251>") + cp;
  }
  void bodyReadAsTheEditorReadsIt() {
    QFETCH(QByteArray, stored);
    QFETCH(QByteArray, htmlPart);
    const QByteArray m = MailMime::Compose({}, QStringLiteral("a@b.ru"), QStringLiteral("c@d.ru"), QStringLiteral("x"), stored,
                                           QDateTime::currentDateTime());
    const QList<QByteArray> parts = partsOf(m);
    QCOMPARE(parts.size(), 2);
    QCOMPARE(QString::fromUtf8(MailMime::DecodeQuotedPrintable(body(parts[0]))), QStringLiteral("ёлка и ёж"));
    QCOMPARE(MailMime::DecodeQuotedPrintable(body(parts[1])), htmlPart);
  }

  void serverAddress_data() {
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::addColumn<int>("security");
    QTest::addColumn<QString>("url");
    QTest::newRow("port 0") << "smtp.example.ru" << 0 << 0 << "smtp://smtp.example.ru:25";
    QTest::newRow("negative port") << "smtp.example.ru" << -4 << 0 << "smtp://smtp.example.ru:25";
    QTest::newRow("ssl") << " smtp.example.ru " << 465 << 1 << "smtps://smtp.example.ru:465";
    QTest::newRow("starttls") << "smtp.example.ru" << 587 << 2 << "smtp://smtp.example.ru:587";
    QTest::newRow("ipv6") << "[::1]" << 2525 << 0 << "smtp://[::1]:2525";
    QTest::newRow("path in the host") << "evil.ru/x?y" << 25 << 0 << "";
    QTest::newRow("user in the host") << "u:p@evil.ru" << 25 << 0 << "";
    QTest::newRow("empty") << "" << 25 << 0 << "";
  }
  void serverAddress() {
    QFETCH(QString, host);
    QFETCH(int, port);
    QFETCH(int, security);
    QFETCH(QString, url);
    TSmtpAccount a;
    a.Host = host;
    a.Port = port;
    a.Security = TSmtpSecurity(security);
    QCOMPARE(TSmtpSender::Url(a), url);
  }

  void plainLetterWithLogin() {
    FakeSmtpServer server;
    QVERIFY(server.Started());
    const QByteArray html = Cp1251::EncodeHtml(QStringLiteral("<p>Добрый день!</p>\r\n.\r\n<p>Конец</p>"));
    const QByteArray m = MailMime::Compose(QStringLiteral("Отдел продаж"), server.Settings().Login,
                                           QStringLiteral("client@example.ru"), kSubject, html, QDateTime::currentDateTime());
    TSmtpSender sender;
    const TSmtpResult r = sender.Send(accountOf(server), server.Settings().Login, QStringLiteral("client@example.ru"), m);
    QVERIFY2(r.Ok, qPrintable(r.Error));
    QVERIFY(server.WaitForLetters(1));
    const FakeSmtpServer::Letter l = server.Letters().at(0);
    QCOMPARE(l.Login, server.Settings().Login);
    QCOMPARE(l.From, server.Settings().Login);
    QCOMPARE(l.To, QStringList{QStringLiteral("client@example.ru")});
    QCOMPARE(decodeWords(header(l.Data, "Subject")), Cp1251::EncodeHtml(kSubject));
    QCOMPARE(decodeWords(header(l.Data, "From")), Cp1251::EncodeHtml(QStringLiteral("Отдел продаж")));
    const QList<QByteArray> parts = partsOf(l.Data);
    QCOMPARE(parts.size(), 2);
    QCOMPARE(MailMime::DecodeQuotedPrintable(body(parts[1])), html);
    QCOMPARE(QString::fromUtf8(MailMime::DecodeQuotedPrintable(body(parts[0]))),
             QStringLiteral("Добрый день!\r\n.\r\nКонец"));
  }

  void oneConnectionForTheLetters_data() {
    QTest::addColumn<int>("dropEvery");
    QTest::addColumn<int>("connections");
    QTest::newRow("kept") << 0 << 1;
    QTest::newRow("server hangs up after every second letter") << 2 << 3;
  }
  void oneConnectionForTheLetters() {
    QFETCH(int, dropEvery);
    QFETCH(int, connections);
    FakeSmtpServer::Options o;
    o.DropEvery = dropEvery;
    FakeSmtpServer server(o);
    QVERIFY(server.Started());
    TSmtpSender sender;
    const TSmtpAccount a = accountOf(server);
    for (int i = 0; i < 5; ++i) {
      const QString to = QStringLiteral("c%1@x.ru").arg(i);
      const TSmtpResult r = sender.Send(a, a.Login, to, MailMime::Compose({}, a.Login, to, QStringLiteral("x"), "x", QDateTime::currentDateTime()));
      QVERIFY2(r.Ok, qPrintable(r.Detail));
      if (dropEvery) QTest::qWait(200);  // the server has hung up meanwhile
    }
    QVERIFY(server.WaitForLetters(5));
    QSet<int> used;
    for (const FakeSmtpServer::Letter& l : server.Letters()) {
      QCOMPARE(l.Login, a.Login);
      used.insert(l.Connection);
    }
    QCOMPARE(used.size(), connections);
  }

  void failures_data() {
    QTest::addColumn<QString>("login");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("to");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("detail");
    QTest::addColumn<QString>("error");
    const QString good = FakeSmtpServer::Options().Login;
    const int login = int(TSmtpFailure::Login), address = int(TSmtpFailure::Address);
    QTest::newRow("wrong password") << good << "wrong-Пароль" << "a@x.ru" << login << "535" << "пароль";
    QTest::newRow("login required") << "" << "" << "a@x.ru" << login << "530" << "пароль";  // the sender stays good
    QTest::newRow("recipient refused") << good << FakeSmtpServer::Options().Password << "refused@x.ru"
                                       << int(TSmtpFailure::Refused) << "550" << "отказался";
    QTest::newRow("line break in the recipient") << good << FakeSmtpServer::Options().Password << "a@x.ru\r\nRCPT TO:<b@x.ru>"
                                                 << address << "" << "получателя";
    QTest::newRow("bracket in the recipient") << good << FakeSmtpServer::Options().Password << "a@x.ru>" << address << ""
                                              << "получателя";
    QTest::newRow("empty recipient") << good << FakeSmtpServer::Options().Password << "" << address << "" << "получателя";
    QTest::newRow("line feed in the sender") << good + "\n" << FakeSmtpServer::Options().Password << "a@x.ru" << address << ""
                                             << "отправителя";
  }
  void failures() {
    QFETCH(QString, login);
    QFETCH(QString, password);
    QFETCH(QString, to);
    QFETCH(int, kind);
    QFETCH(QString, detail);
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
    const TSmtpResult r = sender.Send(a, from, to, MailMime::Compose({}, from, to, QStringLiteral("x"), "x", QDateTime::currentDateTime()));
    QVERIFY(!r.Ok);
    QCOMPARE(int(r.Failure), kind);
    QVERIFY2(r.Error.contains(error), qPrintable(r.Error));
    QVERIFY2(russianOnly(r.Error), qPrintable(r.Error));
    QVERIFY2(r.Detail.contains(detail), qPrintable(r.Detail));
    for (const QString& text : {r.Error, r.Detail}) {
      if (!password.isEmpty()) QVERIFY(!text.contains(password));
      QVERIFY(!text.contains(FakeSmtpServer::Options().Password));
    }
    QTest::qWait(200);
    QVERIFY(server.Letters().isEmpty());
  }

  void implicitTls() {
    FakeSmtpServer::Options o;
    o.Tls = true;
    FakeSmtpServer server(o);
    QVERIFY(server.Started());
    TSmtpAccount a = accountOf(server);
    a.Security = TSmtpSecurity::Ssl;
    const QByteArray m = MailMime::Compose({}, a.Login, QStringLiteral("c@x.ru"), QStringLiteral("TLS"), "<p>x</p>", QDateTime::currentDateTime());
    TSmtpSender sender;
    // The throw-away certificate is trusted by no one: the letter fails.
    TSmtpResult r = sender.Send(a, a.Login, QStringLiteral("c@x.ru"), m);
    QVERIFY(!r.Ok);
    QCOMPARE(r.Failure, TSmtpFailure::Tls);
    QVERIFY2(russianOnly(r.Error.remove(QStringLiteral("«Шифрование»"))), qPrintable(r.Error));
    QVERIFY(!TSmtpSender::TestConnect(a).Ok);
    // Trusted through the CA file setting, it goes.
    a.CaFile = server.CertFile();
    r = sender.Send(a, a.Login, QStringLiteral("c@x.ru"), m);
    QVERIFY2(r.Ok, qPrintable(r.Error));
    QVERIFY(server.WaitForLetters(1));
    QCOMPARE(server.Letters().at(0).Login, a.Login);
    QVERIFY(TSmtpSender::TestConnect(a).Ok);
    // A plain connection to a TLS server does not get through.
    a.Security = TSmtpSecurity::None;
    a.StepTimeoutMs = 3000;
    QVERIFY(!sender.Send(a, a.Login, QStringLiteral("c@x.ru"), m).Ok);
  }

  void startTls_data() {
    QTest::addColumn<bool>("serverOffers");
    QTest::addColumn<int>("security");
    QTest::addColumn<int>("failure");
    QTest::newRow("STARTTLS to a server that offers it") << true << int(TSmtpSecurity::StartTls) << int(TSmtpFailure::None);
    QTest::newRow("STARTTLS required, the server lacks it") << false << int(TSmtpSecurity::StartTls) << int(TSmtpFailure::Tls);
    QTest::newRow("plain box, the server wants STARTTLS") << true << int(TSmtpSecurity::None)
                                                          << int(TSmtpFailure::TlsRequired);
  }
  void startTls() {
    QFETCH(bool, serverOffers);
    QFETCH(int, security);
    QFETCH(int, failure);
    FakeSmtpServer::Options o;
    o.StartTls = serverOffers;
    FakeSmtpServer server(o);
    QVERIFY(server.Started());
    // The certificate is made by the server fixture; a plain server gets one of its own to trust.
    FakeSmtpServer::Options withCert;
    withCert.StartTls = true;
    FakeSmtpServer certSource(withCert);
    TSmtpAccount a = accountOf(server);
    a.Security = TSmtpSecurity(security);
    a.CaFile = serverOffers ? server.CertFile() : certSource.CertFile();
    const QString to = QStringLiteral("c@x.ru");
    TSmtpSender sender;
    const TSmtpResult r = sender.Send(a, a.Login, to, MailMime::Compose({}, a.Login, to, QStringLiteral("x"), "x", QDateTime::currentDateTime()));
    QCOMPARE(int(r.Failure), failure);
    QCOMPARE(TSmtpSender::TestConnect(a).Ok, failure != int(TSmtpFailure::Tls));
    if (failure != int(TSmtpFailure::None)) {
      QVERIFY(!r.Ok);
      QTest::qWait(200);
      QVERIFY(server.Letters().isEmpty());
      return;
    }
    QVERIFY2(r.Ok, qPrintable(r.Detail));
    QVERIFY(server.WaitForLetters(1));
    // Logged in and sent over the protected connection.
    QCOMPARE(server.Letters().at(0).Login, a.Login);
    QVERIFY(server.Letters().at(0).Tls);
  }

  void hungServerAndStop() {
    FakeSmtpServer::Options o;
    o.DelaySeconds = 60;  // the reply to the letter's data takes a minute
    FakeSmtpServer server(o);
    QVERIFY(server.Started());
    TSmtpAccount a = accountOf(server);
    const QString to = QStringLiteral("c@x.ru");
    const QByteArray m = MailMime::Compose({}, a.Login, to, QStringLiteral("x"), "x", QDateTime::currentDateTime());
    TSmtpSender sender;
    // A step that outlasts its limit ends the letter.
    a.StepTimeoutMs = 1000;
    TSmtpResult r = sender.Send(a, a.Login, to, m);
    QCOMPARE(r.Failure, TSmtpFailure::Timeout);
    QVERIFY2(russianOnly(r.Error), qPrintable(r.Error));
    // A stop ends the letter in progress, long before the server would answer.
    a.StepTimeoutMs = 120000;
    std::atomic<bool> stop{false};
    sender.Abort = &stop;
    std::thread stopper([&] {
      QThread::msleep(300);
      stop = true;
    });
    r = sender.Send(a, a.Login, to, m);
    stopper.join();
    QCOMPARE(r.Failure, TSmtpFailure::Cancelled);
    QVERIFY(server.Letters().isEmpty());
  }

  // A server that stops answering costs a letter one step limit, not a second
  // one on the way out (no QUIT waits on a dead connection); the next letter
  // goes out on a new connection.
  void hungServerCostsOneStepLimit_data() {
    QTest::addColumn<QString>("hang");
    QTest::addColumn<double>("delay");
    QTest::addColumn<bool>("mayHaveGone");
    QTest::newRow("after RCPT") << "rcpt" << 0.0 << false;
    QTest::newRow("before the 354") << "data" << 0.0 << false;
    QTest::newRow("after the data") << "" << 3600.0 << true;
  }
  void hungServerCostsOneStepLimit() {
    QFETCH(QString, hang);
    QFETCH(double, delay);
    QFETCH(bool, mayHaveGone);
    FakeSmtpServer::Options o;
    o.Hang = hang;
    o.DelaySeconds = delay;
    FakeSmtpServer server(o);
    QVERIFY(server.Started());
    TSmtpAccount a = accountOf(server);
    a.StepTimeoutMs = 2000;
    TSmtpSender sender;
    for (int i = 0; i < 2; ++i) {
      const QString to = QStringLiteral("c%1@x.ru").arg(i);
      const QByteArray m = MailMime::Compose({}, a.Login, to, QStringLiteral("x"), "x", QDateTime::currentDateTime());
      QElapsedTimer took;
      took.start();
      const TSmtpResult r = sender.Send(a, a.Login, to, m);
      const qint64 ms = took.elapsed();
      QCOMPARE(r.Failure, TSmtpFailure::Timeout);
      QCOMPARE(r.MayHaveGone, mayHaveGone);
      // One limit, with room for a slow machine; two would be 4000.
      QVERIFY2(ms >= 1900 && ms < 3300, qPrintable(QString::number(ms)));
    }
    QElapsedTimer took;
    took.start();
    sender.Close();
    QVERIFY2(took.elapsed() < 1000, qPrintable(QString::number(took.elapsed())));
  }

  // A word too long for one encoded word (no blank to break at), in the
  // subject and in the sender's name: as the server received them, it is
  // split between whole characters, never inside an "=XX", and every encoded
  // word decodes on its own.
  void longWordSplitBetweenCharacters() {
    FakeSmtpServer server;
    QVERIFY(server.Started());
    const QString word = QStringLiteral("Высококачественнейшихпереосвидетельствах");  // 40 letters
    QCOMPARE(word.size(), 40);
    const QString subject = QStringLiteral("Тема ") + word + QStringLiteral(" конец");
    const TSmtpAccount a = accountOf(server);
    const QString to = QStringLiteral("c@x.ru");
    TSmtpSender sender;
    const TSmtpResult r =
        sender.Send(a, a.Login, to, MailMime::Compose(word, a.Login, to, subject, "x", QDateTime::currentDateTime()));
    QVERIFY2(r.Ok, qPrintable(r.Detail));
    QVERIFY(server.WaitForLetters(1));
    const QByteArray data = server.Letters().at(0).Data;
    static const QRegularExpression encodedWord(QStringLiteral("=\\?windows-1251\\?Q\\?([^?]*)\\?="));
    // Whole characters only: letters, "_" and the like, or "=" with two hex digits.
    static const QRegularExpression whole(QStringLiteral("^(?:[A-Za-z0-9!*+/_-]|=[0-9A-F]{2})*$"));
    const QList<QPair<QByteArray, QString>> headers{{"Subject", subject}, {"From", word}};
    for (const auto& [name, text] : headers) {
      const QByteArray value = header(data, name);
      QByteArray joined;
      int words = 0;
      auto it = encodedWord.globalMatch(QString::fromLatin1(value));
      while (it.hasNext()) {
        const auto m = it.next();
        ++words;
        QVERIFY2(m.capturedLength(0) <= 75, qPrintable(m.captured(0)));
        QVERIFY2(whole.match(m.captured(1)).hasMatch(), qPrintable(m.captured(0)));
        QByteArray q = m.captured(1).toLatin1();
        q.replace('_', ' ');
        const QByteArray bytes = MailMime::DecodeQuotedPrintable(q);
        // On its own: whole windows-1251 characters, none of the escape left over.
        QVERIFY2(!bytes.contains('='), qPrintable(m.captured(0)));
        joined += bytes;
      }
      QVERIFY2(words >= 2, value.constData());
      QCOMPARE(joined, Cp1251::EncodeHtml(text));
    }
  }

  // A long letter that goes out steadily for longer than a step is not cut:
  // the bytes going out count as movement, as replies do.
  void steadyLongUploadIsNotCut() {
    FakeSmtpServer::Options o;
    o.ReadRate = 512 * 1024;
    FakeSmtpServer server(o);
    QVERIFY(server.Started());
    TSmtpAccount a = accountOf(server);
    a.StepTimeoutMs = 2000;
    const QString to = QStringLiteral("c@x.ru");
    // 2 MB at 512 KB a second: twice the step. The system takes the whole
    // letter at once, and carries it for four seconds after libcurl has
    // handed over the last byte.
    const QByteArray line = QByteArray(998, 'x') + "\r\n";
    const QByteArray m = "From: " + a.Login.toLatin1() + "\r\nTo: c@x.ru\r\nSubject: x\r\n\r\n" + line.repeated(2 * 1024);
    TSmtpSender sender;
    QElapsedTimer took;
    took.start();
    const TSmtpResult r = sender.Send(a, a.Login, to, m);
    const qint64 ms = took.elapsed();
    QVERIFY2(r.Ok, qPrintable(r.Detail + QStringLiteral(" after %1 ms").arg(ms)));
    QVERIFY2(ms > a.StepTimeoutMs, qPrintable(QString::number(ms)));
    QVERIFY(server.WaitForLetters(1));
    QCOMPARE(server.Letters().at(0).Data.size(), m.size());
  }

  // The goodbye at the end waits one step for a server that does not answer
  // it, not libcurl's own, far longer, limit.
  void hungGoodbyeCostsOneStep() {
    FakeSmtpServer::Options o;
    o.Hang = QStringLiteral("quit");
    FakeSmtpServer server(o);
    QVERIFY(server.Started());
    TSmtpAccount a = accountOf(server);
    a.StepTimeoutMs = 1000;
    const QString to = QStringLiteral("c@x.ru");
    TSmtpSender sender;
    QVERIFY(sender.Send(a, a.Login, to, MailMime::Compose({}, a.Login, to, QStringLiteral("x"), "x", QDateTime::currentDateTime())).Ok);
    QElapsedTimer took;
    took.start();
    sender.Close();
    // One step, with room for a slow machine; libcurl's limit would be a minute.
    QVERIFY2(took.elapsed() < 5000, qPrintable(QString::number(took.elapsed())));
    QCOMPARE(server.Letters().size(), 1);
  }

  // The watcher's cut and the transfer's close of the socket are ordered: a
  // number the transfer has closed, and the system has given to another
  // socket meanwhile, is never shut down by the cut.
  void cutNeverReachesAClosedSocket() {
    FakeSmtpServer::Options o;
    o.Hang = QStringLiteral("rcpt");
    FakeSmtpServer server(o);
    QVERIFY(server.Started());
    TSmtpAccount a = accountOf(server);
    a.StepTimeoutMs = 1000;  // the watcher cuts after a second; libcurl's own limit ends the letter later
    std::atomic<bool> cutSeen{false};
    int other[2] = {-1, -1};  // another part of the program's sockets
    // The cut has the number: the transfer gets time to close it, and the
    // number goes to another socket if it was closed.
    TSmtpSender::BeforeCutForTests = [&](int fd) {
      if (cutSeen.exchange(true)) return;
      for (int i = 0; i < 500 && ::fcntl(fd, F_GETFD) != -1; ++i) QThread::msleep(10);
      if (::fcntl(fd, F_GETFD) != -1) return;
      if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, other) != 0) return;
      if (other[1] == fd) std::swap(other[0], other[1]);
      if (other[0] != fd) {
        ::dup2(other[0], fd);
        ::close(other[0]);
        other[0] = fd;
      }
    };
    TSmtpSender sender;
    const QString to = QStringLiteral("c@x.ru");
    const TSmtpResult r =
        sender.Send(a, a.Login, to, MailMime::Compose({}, a.Login, to, QStringLiteral("x"), "x", QDateTime::currentDateTime()));
    sender.Close();
    TSmtpSender::BeforeCutForTests = {};
    QCOMPARE(r.Failure, TSmtpFailure::Timeout);
    QVERIFY(cutSeen.load());
    if (other[0] < 0) return;  // the close waited for the cut: nobody else got the number
    // The other socket still carries bytes both ways.
    const ssize_t wrote = ::send(other[0], "x", 1, MSG_NOSIGNAL);
    const ssize_t back = ::send(other[1], "y", 1, MSG_NOSIGNAL);
    ::close(other[0]);
    ::close(other[1]);
    QCOMPARE(wrote, ssize_t(1));
    QCOMPARE(back, ssize_t(1));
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
    QCOMPARE(r.Failure, TSmtpFailure::Unreachable);
    QVERIFY2(russianOnly(r.Error), qPrintable(r.Error));
    QVERIFY(!r.Error.contains(a.Password));
    QVERIFY(!r.Detail.contains(a.Password));
    QVERIFY(!TSmtpSender::TestConnect(a).Ok);
    FakeSmtpServer server;
    QVERIFY(TSmtpSender::TestConnect(accountOf(server)).Ok);
  }
};

ORVANTA_TEST_GUILESS_MAIN(TestSmtpSender);

}  // namespace tst_smtpsender
#include "tst_smtpsender.moc"
