#include "TSmtpSender.h"

#include <QLocale>
#include <QRegularExpression>
#include <QTimeZone>
#include <curl/curl.h>
#include <mutex>

#include "Cp1251.h"
#include "Seams.h"

namespace {

void initCurl() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct Upload {
  const QByteArray* bytes;
  qsizetype at = 0;
};

size_t readMessage(char* buffer, size_t size, size_t count, void* user) {
  auto* u = static_cast<Upload*>(user);
  const qsizetype n = qMin(qsizetype(size * count), u->bytes->size() - u->at);
  if (n <= 0) return 0;
  memcpy(buffer, u->bytes->constData() + u->at, size_t(n));
  u->at += n;
  return size_t(n);
}

// The server's replies come through here; only the last one is kept, as the
// text of a failure. What we send (the login among it) never passes here.
size_t keepReply(char* data, size_t size, size_t count, void* user) {
  auto* last = static_cast<QByteArray*>(user);
  QByteArray line(data, qsizetype(size * count));
  line = line.trimmed();
  if (!line.isEmpty()) *last = line;
  return size * count;
}

size_t discard(char*, size_t size, size_t count, void*) { return size * count; }

struct CurlHandle {
  CURL* h = curl_easy_init();
  curl_slist* rcpt = nullptr;
  ~CurlHandle() {
    curl_slist_free_all(rcpt);
    if (h) curl_easy_cleanup(h);
  }
};

TSmtpResult failure(const QString& kind, const QString& text) { return {false, kind, text}; }

void commonOptions(CURL* h, const TSmtpAccount& account, const QByteArray& url, char* errorText, QByteArray* lastReply) {
  curl_easy_setopt(h, CURLOPT_URL, url.constData());
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
  curl_easy_setopt(h, CURLOPT_VERBOSE, 0L);
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorText);
  curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, keepReply);
  curl_easy_setopt(h, CURLOPT_HEADERDATA, lastReply);
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, discard);
  if (account.Ssl) {
    curl_easy_setopt(h, CURLOPT_SSLVERSION, long(CURL_SSLVERSION_TLSv1));
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!account.CaFile.isEmpty()) curl_easy_setopt(h, CURLOPT_CAINFO, account.CaFile.toLocal8Bit().constData());
  } else {
    curl_easy_setopt(h, CURLOPT_USE_SSL, long(CURLUSESSL_NONE));
  }
}

QString failureText(CURLcode code, const char* errorText, const QByteArray& lastReply) {
  // A reply of the server that is not a success tells best what went wrong.
  if (!lastReply.isEmpty() && (lastReply.startsWith('4') || lastReply.startsWith('5')))
    return QString::fromUtf8(lastReply);
  return QString::fromUtf8(errorText[0] ? errorText : curl_easy_strerror(code));
}

}  // namespace

bool TSmtpSender::AddressUsable(const QString& address) {
  if (address.trimmed().isEmpty()) return false;
  for (const QChar c : address)
    if (c == QLatin1Char('\r') || c == QLatin1Char('\n') || c == QLatin1Char('<') || c == QLatin1Char('>') ||
        c == QChar(0))
      return false;
  return true;
}

QString TSmtpSender::Url(const TSmtpAccount& account) {
  static const QRegularExpression name(QStringLiteral("^[A-Za-z0-9]([A-Za-z0-9._-]*[A-Za-z0-9])?$"));
  static const QRegularExpression v6(QStringLiteral("^\\[[0-9A-Fa-f:.]+\\]$"));
  const QString host = account.Host.trimmed();
  if (!name.match(host).hasMatch() && !v6.match(host).hasMatch()) return {};
  const int port = account.Port > 0 && account.Port < 65536 ? account.Port : 25;
  return (account.Ssl ? QStringLiteral("smtps://") : QStringLiteral("smtp://")) + host + QLatin1Char(':') +
         QString::number(port);
}

TSmtpResult TSmtpSender::Send(const TSmtpAccount& account, const QString& from, const QString& to,
                              const QByteArray& message) {
  if (!AddressUsable(from)) return failure(kAddressErrorKind, QStringLiteral("Неверный адрес отправителя"));
  if (!AddressUsable(to)) return failure(kAddressErrorKind, QStringLiteral("Неверный адрес получателя"));
  const QString url = Url(account);
  if (url.isEmpty()) return failure(kSmtpErrorKind, QStringLiteral("Неверный адрес почтового сервера"));
  initCurl();
  CurlHandle c;
  if (!c.h) return failure(kSmtpErrorKind, QStringLiteral("Не удалось подготовить отправку письма"));
  char errorText[CURL_ERROR_SIZE] = {0};
  QByteArray lastReply;
  const QByteArray urlBytes = url.toUtf8();
  const QByteArray fromBytes = "<" + from.trimmed().toUtf8() + ">";
  c.rcpt = curl_slist_append(nullptr, ("<" + to.trimmed().toUtf8() + ">").constData());
  const QByteArray login = account.Login.toUtf8();
  const QByteArray password = account.Password.toUtf8();
  Upload upload{&message};
  commonOptions(c.h, account, urlBytes, errorText, &lastReply);
  curl_easy_setopt(c.h, CURLOPT_CONNECTTIMEOUT_MS, long(account.ConnectTimeoutMs));
  curl_easy_setopt(c.h, CURLOPT_TIMEOUT_MS, long(account.TimeoutMs));
  // A box without a login sends without logging in.
  if (!login.isEmpty()) {
    curl_easy_setopt(c.h, CURLOPT_USERNAME, login.constData());
    curl_easy_setopt(c.h, CURLOPT_PASSWORD, password.constData());
    curl_easy_setopt(c.h, CURLOPT_LOGIN_OPTIONS, "AUTH=LOGIN");
  }
  curl_easy_setopt(c.h, CURLOPT_MAIL_FROM, fromBytes.constData());
  curl_easy_setopt(c.h, CURLOPT_MAIL_RCPT, c.rcpt);
  curl_easy_setopt(c.h, CURLOPT_UPLOAD, 1L);
  curl_easy_setopt(c.h, CURLOPT_READFUNCTION, readMessage);
  curl_easy_setopt(c.h, CURLOPT_READDATA, &upload);
  curl_easy_setopt(c.h, CURLOPT_INFILESIZE_LARGE, curl_off_t(message.size()));
  const CURLcode code = curl_easy_perform(c.h);
  if (code != CURLE_OK) return failure(kSmtpErrorKind, failureText(code, errorText, lastReply));
  return {true, {}, {}};
}

TSmtpResult TSmtpSender::TestConnect(const TSmtpAccount& account) {
  const QString url = Url(account);
  if (url.isEmpty()) return failure(kSmtpErrorKind, QStringLiteral("Неверный адрес почтового сервера"));
  initCurl();
  CurlHandle c;
  if (!c.h) return failure(kSmtpErrorKind, QStringLiteral("Не удалось подготовить соединение"));
  char errorText[CURL_ERROR_SIZE] = {0};
  QByteArray lastReply;
  const QByteArray urlBytes = url.toUtf8();
  commonOptions(c.h, account, urlBytes, errorText, &lastReply);
  curl_easy_setopt(c.h, CURLOPT_CONNECTTIMEOUT_MS, long(account.ConnectTimeoutMs));
  curl_easy_setopt(c.h, CURLOPT_TIMEOUT_MS, long(account.ConnectTimeoutMs));
  curl_easy_setopt(c.h, CURLOPT_CONNECT_ONLY, 1L);
  const CURLcode code = curl_easy_perform(c.h);
  if (code != CURLE_OK) return failure(kSmtpErrorKind, failureText(code, errorText, lastReply));
  return {true, {}, {}};
}

// ---- MIME ----------------------------------------------------------------------

namespace MailMime {
namespace {

// The windows-1251 bytes of a text; a character outside the code page is "?".
QByteArray cp1251(const QString& text) {
  QByteArray out;
  out.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text.at(i);
    if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
      out += '?';
      ++i;
      continue;
    }
    const QString one(c);
    if (c.unicode() < 0x80) out += char(c.unicode());
    else if (Cp1251::Encodable(one)) out += Cp1251::EncodeHtml(one);
    else out += '?';
  }
  return out;
}

const char kHex[] = "0123456789ABCDEF";

void hexByte(QByteArray& out, uchar b) {
  out += '=';
  out += kHex[b >> 4];
  out += kHex[b & 15];
}

// A header line's address: control characters cannot reach a header.
QByteArray headerText(const QString& text) {
  QByteArray out = text.toUtf8();
  out.removeIf([](char c) { return uchar(c) < 0x20 || c == 0x7f; });
  return out;
}

QByteArray headers(const QString& from, const QString& to, const QString& subject, const QDateTime& when) {
  QByteArray h;
  h += "From: " + headerText(from) + "\r\n";
  h += "To: " + headerText(to) + "\r\n";
  h += "Date: " + DateHeader(when) + "\r\n";
  h += "Message-ID: " + MessageId(from) + "\r\n";
  h += "Subject: " + EncodeSubject(subject) + "\r\n";
  h += "MIME-Version: 1.0\r\n";
  return h;
}

QByteArray htmlPartHeaders() {
  return "Content-Type: text/html; charset=Windows-1251\r\nContent-Transfer-Encoding: quoted-printable\r\n";
}

}  // namespace

QByteArray EncodeSubject(const QString& subject) {
  const QByteArray bytes = cp1251(subject);
  if (bytes.isEmpty()) return {};
  static const QByteArray head = "=?windows-1251?Q?";
  static const QByteArray tail = "?=";
  constexpr int kMaxWord = 75;
  QList<QByteArray> words;
  QByteArray word;
  for (const char ch : bytes) {
    const uchar b = uchar(ch);
    QByteArray piece;
    if (b == ' ') piece = "_";
    else if ((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || b == '!' || b == '*' ||
             b == '+' || b == '-' || b == '/')
      piece = QByteArray(1, char(b));
    else hexByte(piece, b);
    if (head.size() + word.size() + piece.size() + tail.size() > kMaxWord) {
      words << head + word + tail;
      word.clear();
    }
    word += piece;
  }
  words << head + word + tail;
  return words.join("\r\n ");
}

QByteArray QuotedPrintable(const QByteArray& bytes) {
  constexpr int kMaxLine = 76;
  QByteArray out;
  out.reserve(bytes.size() * 3 / 2 + 16);
  int lineLength = 0;
  const auto put = [&](const QByteArray& piece) {
    // Room for a soft break's "=" is kept on every line.
    if (lineLength + piece.size() > kMaxLine - 1) {
      out += "=\r\n";
      lineLength = 0;
    }
    out += piece;
    lineLength += int(piece.size());
  };
  const qsizetype n = bytes.size();
  for (qsizetype i = 0; i < n; ++i) {
    const uchar b = uchar(bytes.at(i));
    if (b == '\r' && i + 1 < n && bytes.at(i + 1) == '\n') {
      out += "\r\n";
      lineLength = 0;
      ++i;
      continue;
    }
    const bool lineEndsHere = i + 1 == n || (bytes.at(i + 1) == '\r' && i + 2 < n && bytes.at(i + 2) == '\n');
    const bool literal = (b >= 33 && b <= 126 && b != '=') || ((b == ' ' || b == '\t') && !lineEndsHere);
    // A dot at the start of a line is encoded, so no relay can take it for the end.
    if (literal && !(b == '.' && lineLength == 0)) {
      put(QByteArray(1, char(b)));
    } else {
      QByteArray piece;
      hexByte(piece, b);
      put(piece);
    }
  }
  return out;
}

QByteArray DecodeQuotedPrintable(const QByteArray& text) {
  QByteArray out;
  out.reserve(text.size());
  const qsizetype n = text.size();
  const auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  for (qsizetype i = 0; i < n; ++i) {
    const char c = text.at(i);
    if (c != '=') {
      out += c;
      continue;
    }
    if (i + 2 < n && text.at(i + 1) == '\r' && text.at(i + 2) == '\n') {
      i += 2;
      continue;
    }
    if (i + 1 < n && text.at(i + 1) == '\n') {
      i += 1;
      continue;
    }
    if (i + 2 < n && hex(text.at(i + 1)) >= 0 && hex(text.at(i + 2)) >= 0) {
      out += char(hex(text.at(i + 1)) * 16 + hex(text.at(i + 2)));
      i += 2;
      continue;
    }
    out += c;
  }
  return out;
}

QByteArray DateHeader(const QDateTime& when) {
  const QLocale c = QLocale::c();
  const int offset = when.offsetFromUtc();
  const int minutes = qAbs(offset) / 60;
  const QString zone = QStringLiteral("%1%2%3")
                           .arg(offset < 0 ? QLatin1Char('-') : QLatin1Char('+'))
                           .arg(minutes / 60, 2, 10, QLatin1Char('0'))
                           .arg(minutes % 60, 2, 10, QLatin1Char('0'));
  return (c.toString(when, QStringLiteral("ddd, d MMM yyyy HH:mm:ss ")) + zone).toLatin1();
}

QByteArray MessageId(const QString& from) {
  QString domain = from.section(QLatin1Char('@'), -1).trimmed();
  static const QRegularExpression ok(QStringLiteral("^[A-Za-z0-9.-]+$"));
  if (!from.contains(QLatin1Char('@')) || !ok.match(domain).hasMatch()) domain = QStringLiteral("localhost");
  const QString local = QStringLiteral("%1.%2")
                            .arg(Seams::Now().toMSecsSinceEpoch(), 0, 36)
                            .arg(Seams::RandomInt(0, std::numeric_limits<qint32>::max()), 0, 36);
  return "<" + local.toLatin1() + "@" + domain.toLatin1() + ">";
}

QByteArray ComposeHtml(const QString& from, const QString& to, const QString& subject, const QByteArray& html,
                       const QDateTime& when) {
  return headers(from, to, subject, when) + htmlPartHeaders() + "\r\n" + QuotedPrintable(html) + "\r\n";
}

QByteArray ComposeAlternate(const QString& from, const QString& to, const QString& subject,
                            const QByteArray& html, const QDateTime& when) {
  const QByteArray boundary = "=_ov_" + QByteArray::number(Seams::RandomInt(0, std::numeric_limits<qint32>::max()), 36);
  QByteArray m = headers(from, to, subject, when);
  m += "Content-Type: multipart/alternate; boundary=\"" + boundary + "\"\r\n\r\n";
  m += "--" + boundary + "\r\n" + htmlPartHeaders() + "\r\n" + QuotedPrintable(html) + "\r\n";
  m += "--" + boundary + "--\r\n";
  return m;
}

}  // namespace MailMime
