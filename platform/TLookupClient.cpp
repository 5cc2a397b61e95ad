/*
 * Sends a query as a JSON POST through libcurl and returns the outcome in a TLookupReply. Post
 * joins and checks the address, looks at the abort flag, then sets up a handle of its own and
 * blocks until the transfer ends. Failures are reported in the reply's Failure and Error, with
 * libcurl's own text in Detail. An HTTP error status is not such a failure: it comes back in
 * Status with its body.
 */
#include "TLookupClient.h"
#include "CurlInit.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>
#include <curl/curl.h>
#include <mutex>

namespace {

// An answer larger than this is cut off as a failure (the service sends a few kilobytes).
constexpr size_t kMaxBody = 8 * 1024 * 1024;

// Returning a count other than n makes libcurl stop with a write error, which describeFailure
// reports as Other. The limit is on the total: with 8388000 bytes held, 608 more still fit and 609
// do not.
size_t writeBody(char* data, size_t size, size_t count, void* user) {
  auto* body = static_cast<QByteArray*>(user);
  const size_t n = size * count;
  if (size_t(body->size()) + n > kMaxBody) return 0;  // aborts the transfer
  body->append(data, qsizetype(n));
  return n;
}

// A header value cannot carry line breaks or other control characters.
QByteArray headerSafe(const QString& text) {
  // Filtering bytes keeps UTF-8 intact, as multi-byte characters use only bytes from 0x80 up.
  // Without the unsigned cast those could be negative where char is signed, and would be dropped.
  QByteArray out = text.toUtf8();
  out.removeIf([](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; });
  return out;
}

// The user's text of a failed request; the library's own words go to Detail.
void describeFailure(CURLcode code, TLookupReply& reply) {
  switch (code) {
    case CURLE_ABORTED_BY_CALLBACK:
      reply.Failure = TLookupFailure::Cancelled;
      reply.Error = QStringLiteral("Запрос отменён");
      break;
    case CURLE_OPERATION_TIMEDOUT:
      reply.Failure = TLookupFailure::Timeout;
      reply.Error = QStringLiteral("Сервис подсказок не ответил вовремя");
      break;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_CONNECT:
    case CURLE_GOT_NOTHING:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_PARTIAL_FILE:
      reply.Failure = TLookupFailure::Unreachable;
      reply.Error = QStringLiteral("Не удалось соединиться с сервисом подсказок");
      break;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
      reply.Failure = TLookupFailure::Tls;
      reply.Error = QStringLiteral("Не удалось установить защищённое соединение с сервисом подсказок");
      break;
    default:
      reply.Failure = TLookupFailure::Other;
      reply.Error = QStringLiteral("Ошибка запроса к сервису подсказок");
      break;
  }
}

// Frees the list and the handle on every return from Post. libcurl does not copy the header list,
// so it has to live until the transfer is over.
struct CurlHandle {
  CURL* h = curl_easy_init();
  curl_slist* headers = nullptr;
  ~CurlHandle() {
    curl_slist_free_all(headers);
    if (h) curl_easy_cleanup(h);
  }
};

}  // namespace

QByteArray TLookupClient::RequestBody(const QString& query) {
  return QJsonDocument(QJsonObject{{QStringLiteral("query"), query}}).toJson(QJsonDocument::Compact);
}

// An empty result means the address is accepted; otherwise it is the message for the user.
QString TLookupClient::CheckAddress(const QString& text) {
  const QUrl url(text, QUrl::StrictMode);
  // The user name and password are left out, so they do not end up in the error message.
  const QString shown = url.isValid() ? url.toDisplayString(QUrl::RemoveUserInfo) : QString();
  if (!url.isValid() || url.host().isEmpty())
    return QStringLiteral("Неверный адрес сервиса подсказок");
  const QString scheme = url.scheme().toLower();
  if (scheme == QLatin1String("https")) return {};
  const QString host = url.host().toLower();
  if (scheme == QLatin1String("http") &&
      (host == QLatin1String("127.0.0.1") || host == QLatin1String("::1") || host == QLatin1String("localhost")))
    return {};
  return QStringLiteral("Адрес сервиса подсказок должен начинаться с https://: ") + shown;
}

TLookupReply TLookupClient::Post(const QString& path, const QString& query) const {
  TLookupReply reply;
  // Trailing slashes go so that a path with its own leading slash does not double them; a path
  // without one is joined as it is.
  QString base = BaseUrl.trimmed();
  while (base.endsWith(QLatin1Char('/'))) base.chop(1);
  const QString url = base + path;
  // The joined address is checked, not just the base, because it is the one handed to libcurl.
  reply.Error = CheckAddress(url);
  if (!reply.Error.isEmpty()) {
    reply.Failure = TLookupFailure::BadAddress;
    return reply;
  }
  if (Abort && Abort->load()) {
    describeFailure(CURLE_ABORTED_BY_CALLBACK, reply);
    return reply;
  }

  // Has to come before CurlHandle, whose initialiser already calls curl_easy_init.
  CurlGlobalInit();
  CurlHandle c;
  if (!c.h) {
    reply.Error = QStringLiteral("Не удалось подготовить запрос к сервису подсказок");
    reply.Failure = TLookupFailure::Other;
    return reply;
  }
  const QByteArray urlBytes = url.toUtf8();
  const QByteArray body = RequestBody(query);
  c.headers = curl_slist_append(c.headers, "Content-Type: application/json");
  c.headers = curl_slist_append(c.headers, ("Authorization: Token " + headerSafe(Key)).constData());
  // An empty value removes the header libcurl may add itself, and with it the wait for a 100
  // Continue answer.
  c.headers = curl_slist_append(c.headers, "Expect:");
  char errorText[CURL_ERROR_SIZE] = {0};

  curl_easy_setopt(c.h, CURLOPT_URL, urlBytes.constData());
  curl_easy_setopt(c.h, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c.h, CURLOPT_VERBOSE, 0L);  // verbose output would print the key
  // Keeps libcurl from using signals for timeouts, which is unsuitable in a program with several
  // threads.
  curl_easy_setopt(c.h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c.h, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(c.h, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(c.h, CURLOPT_CONNECTTIMEOUT_MS, long(ConnectTimeoutMs));
  // Covers the whole request, the connection phase included.
  curl_easy_setopt(c.h, CURLOPT_TIMEOUT_MS, long(TimeoutMs));
  curl_easy_setopt(c.h, CURLOPT_HTTPHEADER, c.headers);
  curl_easy_setopt(c.h, CURLOPT_POST, 1L);
  // libcurl keeps this pointer without copying the bytes, so body must outlive curl_easy_perform.
  curl_easy_setopt(c.h, CURLOPT_POSTFIELDS, body.constData());
  curl_easy_setopt(c.h, CURLOPT_POSTFIELDSIZE, long(body.size()));
  curl_easy_setopt(c.h, CURLOPT_WRITEFUNCTION, writeBody);
  curl_easy_setopt(c.h, CURLOPT_WRITEDATA, &reply.Body);
  curl_easy_setopt(c.h, CURLOPT_ERRORBUFFER, errorText);
  // Progress is off by default, and the abort callback below would then not be called during the
  // transfer.
  curl_easy_setopt(c.h, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(c.h, CURLOPT_XFERINFOFUNCTION, CurlCheckAbort);
  curl_easy_setopt(c.h, CURLOPT_XFERINFODATA, const_cast<std::atomic<bool>*>(Abort));

  const CURLcode code = curl_easy_perform(c.h);
  if (code != CURLE_OK) {
    // The buffer stays empty when libcurl has no details; the general text for the code is used
    // then.
    reply.Detail = QString::fromUtf8(errorText[0] ? errorText : curl_easy_strerror(code));
    describeFailure(code, reply);
    // Part of an answer may have arrived before the failure; the caller must not take it for a
    // whole one.
    reply.Body.clear();
    return reply;
  }
  curl_easy_getinfo(c.h, CURLINFO_RESPONSE_CODE, &reply.Status);
  return reply;
}
