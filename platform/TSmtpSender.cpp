#include "TSmtpSender.h"
#include "CurlInit.h"

#include <QHash>
#include <QLocale>
#include <QRegularExpression>
#include <QTimeZone>
#include <curl/curl.h>
#include <linux/sockios.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "Cp1251.h"
#include "Seams.h"

// What a session keeps of a letter on its way: the bytes being uploaded and
// the server's replies.
struct TSmtpUpload {
  const QByteArray* bytes = nullptr;
  qsizetype at = 0;
};

// The server's replies of one letter come through here: whether there was
// any, and the last refusal (4xx, 5xx), the detail of a failure; the "221" of
// the QUIT after it must not hide it. What we send (the login among it) never
// passes here.
struct TSmtpReplies {
  bool any = false;
  QByteArray refusal;
  std::atomic<qint64>* moved = nullptr;  // set to the time of each reply, when given
  void clear() {
    any = false;
    refusal.clear();
  }
};

namespace {

size_t readMessage(char* buffer, size_t size, size_t count, void* user) {
  auto* u = static_cast<TSmtpUpload*>(user);
  const qsizetype n = qMin(qsizetype(size * count), u->bytes->size() - u->at);
  if (n <= 0) return 0;
  memcpy(buffer, u->bytes->constData() + u->at, size_t(n));
  u->at += n;
  return size_t(n);
}

// The steady clock in milliseconds.
qint64 steadyMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

size_t keepReply(char* data, size_t size, size_t count, void* user) {
  auto* r = static_cast<TSmtpReplies*>(user);
  if (r->moved) r->moved->store(steadyMs());
  QByteArray line(data, qsizetype(size * count));
  line = line.trimmed();
  if (!line.isEmpty()) {
    r->any = true;
    if (line.startsWith('4') || line.startsWith('5')) r->refusal = line;
  }
  return size * count;
}

size_t discard(char*, size_t size, size_t count, void*) { return size * count; }

TSmtpResult failure(TSmtpFailure kind, const QString& detail = {}) { return TSmtpResult::Failed(kind, detail); }

int replyCode(const QByteArray& reply) { return reply.size() >= 3 ? reply.left(3).toInt() : 0; }

TSmtpFailure classify(CURLcode code, const QByteArray& lastReply) {
  switch (code) {
    case CURLE_ABORTED_BY_CALLBACK: return TSmtpFailure::Cancelled;
    case CURLE_LOGIN_DENIED: return TSmtpFailure::Login;
    case CURLE_OPERATION_TIMEDOUT: return TSmtpFailure::Timeout;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_CONNECT: return TSmtpFailure::Unreachable;
    case CURLE_USE_SSL_FAILED:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS: return TSmtpFailure::Tls;
    default: break;
  }
  const int reply = replyCode(lastReply);
  // 530 "Must issue a STARTTLS command first", 523 and 538 "Encryption
  // required": the server wants a protected connection; no password went.
  if (reply == 523 || reply == 538 || (reply == 530 && lastReply.toUpper().contains("TLS")))
    return TSmtpFailure::TlsRequired;
  // 530: a login is wanted; 534, 535: the login was refused.
  if (reply == 530 || reply == 534 || reply == 535 || reply == 454) return TSmtpFailure::Login;
  if (reply != 0) return TSmtpFailure::Refused;
  switch (code) {
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_WEIRD_SERVER_REPLY: return TSmtpFailure::Unreachable;
    default: return TSmtpFailure::Other;
  }
}

QString detailOf(CURLcode code, const char* errorText, const QByteArray& lastReply) {
  QString d = QString::fromUtf8(errorText[0] ? errorText : curl_easy_strerror(code));
  if (!lastReply.isEmpty()) d += QStringLiteral("; server: ") + QString::fromUtf8(lastReply);
  return d;
}

bool connectionBroke(CURLcode code) {
  return code == CURLE_SEND_ERROR || code == CURLE_RECV_ERROR || code == CURLE_GOT_NOTHING;
}

}  // namespace

// The connection's socket, for the watcher to cut. Taking its number and
// shutting it down, and clearing the number and closing it, each happen
// under the one lock: a cut never reaches a number the transfer has closed,
// which the system may meanwhile have given to another socket.
struct TSocketSlot {
  std::mutex lock;
  curl_socket_t fd = CURL_SOCKET_BAD;
  void Shutdown() {
    std::lock_guard<std::mutex> hold(lock);
    if (fd == CURL_SOCKET_BAD) return;
    if (TSmtpSender::BeforeCutForTests) TSmtpSender::BeforeCutForTests(int(fd));
    ::shutdown(fd, SHUT_RDWR);
  }
  // The bytes the system still keeps for the connection, sent or not, that
  // the server has not acknowledged; -1: no connection.
  int Unacknowledged() {
    std::lock_guard<std::mutex> hold(lock);
    if (fd == CURL_SOCKET_BAD) return -1;
    int n = 0;
    return ::ioctl(fd, SIOCOUTQ, &n) == 0 ? n : -1;
  }
};

namespace {

curl_socket_t openSocket(void* user, curlsocktype, struct curl_sockaddr* address) {
  auto* slot = static_cast<TSocketSlot*>(user);
  std::lock_guard<std::mutex> hold(slot->lock);
  slot->fd = ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
  return slot->fd;
}

int closeSocket(void* user, curl_socket_t fd) {
  auto* slot = static_cast<TSocketSlot*>(user);
  std::lock_guard<std::mutex> hold(slot->lock);
  if (slot->fd == fd) slot->fd = CURL_SOCKET_BAD;
  return ::close(fd);
}

}  // namespace

// One libcurl handle for the letters of one account: libcurl keeps the
// logged-in connection in the handle's cache between letters.
//
// libcurl waits for the reply to a letter's data without asking whether to
// stop, so while a letter is on its way a watcher thread reads the stop
// request every 100 ms and shuts the socket down, which ends that wait at
// once. The watcher lives as long as the session: a thread made and joined
// for every letter halved the letters per second on a busy machine (each
// join waits for the watcher to be scheduled).
//
// The watcher also keeps the step limit: when neither a reply nor a byte of
// the letter has moved for a whole step, it cuts the connection. A byte moves
// when libcurl hands it to the system and again when the server acknowledges
// it: the system's buffer holds megabytes of a letter, which a slow line
// carries for many seconds after libcurl has handed over the last of them.
// libcurl's own limits stand far behind, as a guard only: they count from
// that handover, and when they end a letter libcurl says goodbye with a QUIT
// on the dead connection and waits for its answer; on a cut connection that
// QUIT fails at once.
struct TSmtpSender::Session {
  CURL* h = nullptr;
  curl_slist* rcpt = nullptr;
  QByteArray key;  // the account the handle was set up for
  QByteArray url, login, password, caFile, from;
  TSmtpReplies replies;
  char errorText[CURL_ERROR_SIZE] = {0};
  TSmtpUpload upload;
  TSocketSlot socket;  // the connection's socket, for a stop to cut
  // The watcher: armed while a letter is on its way.
  std::atomic<const std::atomic<bool>*> abort{nullptr};  // the stop request to read
  std::atomic<qint64> stepMs{0};     // the step limit; 0: no letter on its way
  std::atomic<qint64> lastMove{0};   // when a reply or a byte of the letter last moved (SteadyMs)
  std::atomic<bool> stepPassed{false};  // the watcher cut the connection for the step limit
  curl_off_t uploaded = 0;           // the letter's bytes sent so far (perform's thread only)
  int goodbyeMs = 0;                 // the step limit of the goodbye at the end
  std::mutex watchLock;
  std::condition_variable watchWake;
  bool quit = false;  // under watchLock
  std::thread watcher;

  static qint64 SteadyMs() { return steadyMs(); }
  void Moved() { lastMove.store(SteadyMs()); }
  // The progress callback: a byte of the letter that went counts as
  // movement; a stop request ends the transfer.
  static int Progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t ulnow) {
    auto* s = static_cast<Session*>(user);
    if (ulnow != s->uploaded) {
      s->uploaded = ulnow;
      s->Moved();
    }
    const std::atomic<bool>* stop = s->abort.load();
    return stop && stop->load() ? 1 : 0;
  }

  // curl_easy_perform with the watcher armed.
  CURLcode Perform(const std::atomic<bool>* stop, int limitMs) {
    if (!watcher.joinable()) watcher = std::thread([this] { watch(); });
    goodbyeMs = limitMs;
    abort.store(stop);
    stepPassed.store(false);
    uploaded = 0;
    Moved();
    stepMs.store(qMax(1, limitMs));
    const CURLcode code = curl_easy_perform(h);
    stepMs.store(0);
    abort.store(nullptr);
    return code;
  }
  // Ends the connection at once: whatever waits on it, or would write to it, fails.
  void Cut() { socket.Shutdown(); }
  ~Session() {
    // The goodbye (QUIT) to a kept connection goes out here, under the watcher
    // too: a server that does not answer it costs one step.
    if (h) {
      if (watcher.joinable()) {
        Moved();
        stepMs.store(qMax(1, goodbyeMs));
      }
      curl_easy_cleanup(h);
      stepMs.store(0);
    }
    if (watcher.joinable()) {
      {
        std::lock_guard<std::mutex> lock(watchLock);
        quit = true;
      }
      watchWake.notify_one();
      watcher.join();
    }
    curl_slist_free_all(rcpt);
  }

private:
  void watch() {
    std::unique_lock<std::mutex> lock(watchLock);
    int unacknowledged = -1;  // at the last look
    while (!quit) {
      watchWake.wait_for(lock, std::chrono::milliseconds(100));
      if (quit) break;
      const std::atomic<bool>* stop = abort.load();
      const qint64 limit = stepMs.load();
      if (limit > 0) {
        const int now = socket.Unacknowledged();
        if (now >= 0 && unacknowledged >= 0 && now < unacknowledged) Moved();
        unacknowledged = now;
      } else {
        unacknowledged = -1;
      }
      if (stop && stop->load()) {
        Cut();
      } else if (limit > 0 && SteadyMs() - lastMove.load() >= limit && !stepPassed.load()) {
        stepPassed.store(true);
        Cut();
      }
    }
  }
};

namespace {

// watched: a session's watcher keeps the step limit, and libcurl's own limits
// stand far behind it.
void setUp(CURL* h, const TSmtpAccount& account, const QByteArray& url, const QByteArray& caFile, char* errorText,
           TSmtpReplies* replies, const std::atomic<bool>* abort, bool watched = false) {
  curl_easy_setopt(h, CURLOPT_URL, url.constData());
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
  curl_easy_setopt(h, CURLOPT_VERBOSE, 0L);
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorText);
  curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, keepReply);
  curl_easy_setopt(h, CURLOPT_HEADERDATA, replies);
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, discard);
  const long step = qMax(1, account.StepTimeoutMs);
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, step);
  // Each reply of the server; the option counts whole seconds. A watched
  // session's watcher keeps the step, and libcurl's limits are only a guard
  // behind it: libcurl counts the wait for the reply to a letter from the last
  // byte it handed to the system, which may carry the letter for a long while
  // after that.
  const long stepSeconds = qMax(1L, (step + 999) / 1000);
  const long seconds = watched ? qMax(60L, 10 * stepSeconds) : stepSeconds;
  curl_easy_setopt(h, CURLOPT_SERVER_RESPONSE_TIMEOUT, seconds);
  // Data that stops moving.
  curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, seconds);
  curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, CurlCheckAbort);
  curl_easy_setopt(h, CURLOPT_XFERINFODATA, abort);
  if (account.Security == TSmtpSecurity::None) {
    curl_easy_setopt(h, CURLOPT_USE_SSL, long(CURLUSESSL_NONE));
  } else {
    // STARTTLS is required: without it the letter fails before the login.
    if (account.Security == TSmtpSecurity::StartTls) curl_easy_setopt(h, CURLOPT_USE_SSL, long(CURLUSESSL_ALL));
    curl_easy_setopt(h, CURLOPT_SSLVERSION, long(CURL_SSLVERSION_TLSv1));
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!caFile.isEmpty()) curl_easy_setopt(h, CURLOPT_CAINFO, caFile.constData());
  }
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
  return (account.Security == TSmtpSecurity::Ssl ? QStringLiteral("smtps://") : QStringLiteral("smtp://")) + host +
         QLatin1Char(':') + QString::number(port);
}

QString TSmtpSender::FailureText(TSmtpFailure failure) {
  switch (failure) {
    case TSmtpFailure::None: return {};
    case TSmtpFailure::Address: return QStringLiteral("неверный адрес");
    case TSmtpFailure::Login: return QStringLiteral("почтовый сервер не принял имя пользователя или пароль");
    case TSmtpFailure::Unreachable: return QStringLiteral("не удалось соединиться с почтовым сервером");
    case TSmtpFailure::Timeout: return QStringLiteral("почтовый сервер не ответил вовремя");
    case TSmtpFailure::Tls:
      return QStringLiteral("не удалось установить защищённое соединение с почтовым сервером "
                            "(проверьте настройку «Шифрование» почтового ящика)");
    case TSmtpFailure::TlsRequired:
      return QStringLiteral("почтовый сервер требует защищённое соединение "
                            "(выберите «STARTTLS» или «SSL» в настройке «Шифрование» почтового ящика)");
    case TSmtpFailure::Refused: return QStringLiteral("почтовый сервер отказался принять письмо");
    case TSmtpFailure::Cancelled: return QStringLiteral("отправка прервана");
    case TSmtpFailure::Other: break;
  }
  return QStringLiteral("не удалось отправить письмо");
}

TSmtpResult TSmtpResult::Failed(TSmtpFailure failure, const QString& detail) {
  TSmtpResult r;
  r.Failure = failure;
  r.Error = TSmtpSender::FailureText(failure);
  r.Detail = detail;
  return r;
}

std::function<void(int)> TSmtpSender::BeforeCutForTests;

TSmtpSender::TSmtpSender() = default;
TSmtpSender::~TSmtpSender() { Close(); }

void TSmtpSender::Close() { m_session.reset(); }

TSmtpResult TSmtpSender::Send(const TSmtpAccount& account, const QString& from, const QString& to,
                              const QByteArray& message) {
  if (!AddressUsable(from)) {
    TSmtpResult r = failure(TSmtpFailure::Address, QStringLiteral("bad sender address"));
    r.Error = QStringLiteral("неверный адрес отправителя");
    return r;
  }
  if (!AddressUsable(to)) {
    TSmtpResult r = failure(TSmtpFailure::Address, QStringLiteral("bad recipient address"));
    r.Error = QStringLiteral("неверный адрес получателя");
    return r;
  }
  const QString url = Url(account);
  if (url.isEmpty()) {
    TSmtpResult r = failure(TSmtpFailure::Address, QStringLiteral("bad host name"));
    r.Error = QStringLiteral("неверный адрес почтового сервера");
    return r;
  }
  CurlGlobalInit();
  const QByteArray key = url.toUtf8() + '\n' + account.Login.toUtf8() + '\n' + account.Password.toUtf8() + '\n' +
                         QByteArray::number(int(account.Security)) + '\n' + account.CaFile.toLocal8Bit() + '\n' +
                         QByteArray::number(account.StepTimeoutMs);
  if (m_session && m_session->key != key) m_session.reset();
  bool fresh = false;
  if (!m_session) {
    auto s = std::make_unique<Session>();
    s->h = curl_easy_init();
    if (!s->h) return failure(TSmtpFailure::Other, QStringLiteral("curl_easy_init failed"));
    s->key = key;
    s->url = url.toUtf8();
    s->login = account.Login.toUtf8();
    s->password = account.Password.toUtf8();
    s->caFile = account.CaFile.toLocal8Bit();
    setUp(s->h, account, s->url, s->caFile, s->errorText, &s->replies, nullptr, true);
    s->replies.moved = &s->lastMove;
    curl_easy_setopt(s->h, CURLOPT_XFERINFOFUNCTION, &Session::Progress);
    curl_easy_setopt(s->h, CURLOPT_XFERINFODATA, s.get());
    // The socket is known, so that a stop can end a wait that libcurl does not interrupt.
    curl_easy_setopt(s->h, CURLOPT_OPENSOCKETFUNCTION, openSocket);
    curl_easy_setopt(s->h, CURLOPT_OPENSOCKETDATA, &s->socket);
    curl_easy_setopt(s->h, CURLOPT_CLOSESOCKETFUNCTION, closeSocket);
    curl_easy_setopt(s->h, CURLOPT_CLOSESOCKETDATA, &s->socket);
    // A box without a login sends without logging in.
    if (!s->login.isEmpty()) {
      curl_easy_setopt(s->h, CURLOPT_USERNAME, s->login.constData());
      curl_easy_setopt(s->h, CURLOPT_PASSWORD, s->password.constData());
      curl_easy_setopt(s->h, CURLOPT_LOGIN_OPTIONS, "AUTH=LOGIN");
    }
    curl_easy_setopt(s->h, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(s->h, CURLOPT_READFUNCTION, readMessage);
    curl_easy_setopt(s->h, CURLOPT_READDATA, &s->upload);
    m_session = std::move(s);
    fresh = true;
  }
  Session& s = *m_session;
  s.from = "<" + from.trimmed().toUtf8() + ">";
  curl_slist_free_all(s.rcpt);
  s.rcpt = curl_slist_append(nullptr, ("<" + to.trimmed().toUtf8() + ">").constData());
  curl_easy_setopt(s.h, CURLOPT_MAIL_FROM, s.from.constData());
  curl_easy_setopt(s.h, CURLOPT_MAIL_RCPT, s.rcpt);
  curl_easy_setopt(s.h, CURLOPT_INFILESIZE_LARGE, curl_off_t(message.size()));
  for (int attempt = 0;; ++attempt) {
    s.upload = TSmtpUpload{&message, 0};
    s.replies.clear();
    s.errorText[0] = 0;
    const CURLcode code = s.Perform(Abort, account.StepTimeoutMs);
    const bool stepPassed = s.stepPassed.load();
    if (attempt > 0) curl_easy_setopt(s.h, CURLOPT_FRESH_CONNECT, 0L);
    if (code == CURLE_OK) return TSmtpResult::Sent();
    long connects = 0;
    curl_easy_getinfo(s.h, CURLINFO_NUM_CONNECTS, &connects);
    // A kept connection the server has closed meanwhile: once more on a new
    // one, when the server said nothing and no byte of the letter left.
    if (attempt == 0 && !fresh && !stepPassed && connects == 0 && connectionBroke(code) && !s.replies.any &&
        s.upload.at == 0) {
      curl_easy_setopt(s.h, CURLOPT_FRESH_CONNECT, 1L);
      continue;
    }
    const bool stopped = Abort && Abort->load();
    TSmtpResult r = failure(stopped       ? TSmtpFailure::Cancelled
                            : stepPassed  ? TSmtpFailure::Timeout
                                          : classify(code, s.replies.refusal),
                            (stepPassed ? QStringLiteral("no answer within the step limit; ") : QString()) +
                                detailOf(code, s.errorText, s.replies.refusal));
    // The whole letter was handed over and no refusal came: the server may have taken it.
    r.MayHaveGone = s.upload.at == message.size() && s.replies.refusal.isEmpty();
    // After a failure the next letter starts on a clean connection. The old
    // one is cut, not closed with a QUIT: a server that stopped answering
    // would keep that goodbye waiting for another whole step.
    if (r.Failure != TSmtpFailure::Refused) {
      s.Cut();
      m_session.reset();
    }
    return r;
  }
}

TSmtpResult TSmtpSender::TestConnect(const TSmtpAccount& account, const std::atomic<bool>* abort) {
  const QString url = Url(account);
  if (url.isEmpty()) {
    TSmtpResult r = failure(TSmtpFailure::Address, QStringLiteral("bad host name"));
    r.Error = QStringLiteral("неверный адрес почтового сервера");
    return r;
  }
  CurlGlobalInit();
  // A session of its own, for its socket: a stop ends the wait for the greeting at once.
  Session s;
  s.h = curl_easy_init();
  if (!s.h) return failure(TSmtpFailure::Other, QStringLiteral("curl_easy_init failed"));
  s.url = url.toUtf8();
  s.caFile = account.CaFile.toLocal8Bit();
  setUp(s.h, account, s.url, s.caFile, s.errorText, &s.replies, abort);
  curl_easy_setopt(s.h, CURLOPT_OPENSOCKETFUNCTION, openSocket);
  curl_easy_setopt(s.h, CURLOPT_OPENSOCKETDATA, &s.socket);
  curl_easy_setopt(s.h, CURLOPT_CLOSESOCKETFUNCTION, closeSocket);
  curl_easy_setopt(s.h, CURLOPT_CLOSESOCKETDATA, &s.socket);
  // No login: connected after the greeting (and STARTTLS), then left.
  curl_easy_setopt(s.h, CURLOPT_CONNECT_ONLY, 1L);
  const CURLcode code = s.Perform(abort, account.StepTimeoutMs);
  if (abort && abort->load()) return failure(TSmtpFailure::Cancelled, QStringLiteral("stopped by the user"));
  if (code != CURLE_OK) return failure(classify(code, s.replies.refusal), detailOf(code, s.errorText, s.replies.refusal));
  return TSmtpResult::Sent();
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

}  // namespace

QByteArray EncodeWords(const QString& text, int used) {
  const QByteArray bytes = cp1251(text);
  if (bytes.isEmpty()) return {};
  static const QByteArray head = "=?windows-1251?Q?";
  static const QByteArray tail = "?=";
  constexpr int kMaxLine = 76;
  const auto encoded = [](uchar b) {
    if (b == ' ') return QByteArray("_");
    if ((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || b == '!' || b == '*' ||
        b == '+' || b == '-' || b == '/')
      return QByteArray(1, char(b));
    QByteArray piece;
    hexByte(piece, b);
    return piece;
  };
  // The text in pieces that end after a blank: a word is split between
  // encoded words only when it is too long for one. The blank stays inside
  // the encoded word before the break, since the folding between two encoded
  // words is no blank to a reader. (One byte is one character here.)
  QList<QByteArray> words;
  QByteArray word;
  // Room on the first line after what precedes it, on the others after the blank.
  int room = kMaxLine - used;
  const auto close = [&] {
    words << head + word + tail;
    word.clear();
    room = kMaxLine - 1;
  };
  qsizetype at = 0;
  while (at < bytes.size()) {
    qsizetype end = bytes.indexOf(' ', at);
    end = end < 0 ? bytes.size() : end + 1;
    QByteArray piece;
    for (qsizetype i = at; i < end; ++i) piece += encoded(uchar(bytes.at(i)));
    at = end;
    if (head.size() + word.size() + piece.size() + tail.size() <= room) {
      word += piece;
      continue;
    }
    if (!word.isEmpty()) close();
    // Longer than a whole encoded word: split at whole characters.
    for (qsizetype i = 0; i < piece.size();) {
      const qsizetype n = piece.at(i) == '=' ? 3 : 1;
      if (head.size() + word.size() + n + tail.size() > room && !word.isEmpty()) close();
      word += piece.mid(i, n);
      i += n;
    }
  }
  words << head + word + tail;
  return words.join("\r\n ");
}

QByteArray EncodeSubject(const QString& subject) { return EncodeWords(subject, int(sizeof("Subject: ")) - 1); }

QByteArray FromHeader(const QString& displayName, const QString& address) {
  const QByteArray addr = headerText(address.trimmed());
  const QString name = displayName.simplified();
  if (name.isEmpty()) return addr;
  const QByteArray words = EncodeWords(name, int(sizeof("From: ")) - 1);
  // The address on a line of its own when the last word leaves no room for it.
  const qsizetype lastLine = words.size() - (words.lastIndexOf('\n') + 1) + (words.contains('\n') ? 0 : 6);
  const bool fits = lastLine + 2 + addr.size() + 1 <= 76;
  return words + (fits ? " <" : "\r\n <") + addr + ">";
}

QString HtmlToText(const QString& html) {
  constexpr auto kDotAll = QRegularExpression::DotMatchesEverythingOption;
  constexpr auto kAnyCase = QRegularExpression::CaseInsensitiveOption;
  // A comment that is not closed runs to the end, as a browser reads it.
  static const QRegularExpression comment(QStringLiteral("<!--.*?(-->|\\z)"), kDotAll);
  // Declarations (<!DOCTYPE …>, <![if …]>, <![endif]>) and processing instructions (<?xml …?>).
  static const QRegularExpression declaration(QStringLiteral("<[!?][^>]*>"));
  // What is not shown: the head, and the contents of style, script, title and
  // template. A style or a script that is not closed runs to the end.
  static const QRegularExpression head(QStringLiteral("<head\\b[^>]*>.*?</head\\s*>"), kAnyCase | kDotAll);
  static const QRegularExpression hidden(QStringLiteral("<(style|script|title|template)\\b[^>]*>.*?(</\\1\\s*>|\\z)"),
                                         kAnyCase | kDotAll);
  static const QRegularExpression blank(QStringLiteral("\\s+"));
  // A tag; a quoted attribute value may hold ">". Names of other vocabularies (<o:p>) too.
  static const QRegularExpression tag(
      QStringLiteral("<\\s*(/?)\\s*([A-Za-z][A-Za-z0-9:._-]*)(?:\"[^\"]*\"|'[^']*'|[^'\">])*>"));
  static const QRegularExpression entity(QStringLiteral("&(#[0-9]{1,7}|#[xX][0-9A-Fa-f]{1,6}|[A-Za-z]+);"));
  QString t = html;
  t.remove(comment);
  t.remove(declaration);
  t.remove(head);
  t.remove(hidden);
  t.replace(blank, QStringLiteral(" "));
  // Tags: line breaks where blocks end, a dash before a list item, nothing else.
  QString out;
  out.reserve(t.size());
  qsizetype at = 0;
  auto it = tag.globalMatch(t);
  while (it.hasNext()) {
    const auto m = it.next();
    out += t.mid(at, m.capturedStart() - at);
    at = m.capturedEnd();
    const QString name = m.captured(2).toLower();
    const bool closing = !m.captured(1).isEmpty();
    if (name == QLatin1String("br")) out += QLatin1Char('\n');
    else if (name == QLatin1String("li") && !closing) out += QStringLiteral("\n- ");
    else if (name == QLatin1String("td") || name == QLatin1String("th")) out += closing ? QString() : QStringLiteral("\t");
    else if (name == QLatin1String("p") || name == QLatin1String("div") || name == QLatin1String("tr") ||
             name == QLatin1String("table") || name == QLatin1String("ul") || name == QLatin1String("ol") ||
             name == QLatin1String("blockquote") || name == QLatin1String("pre") || name == QLatin1String("hr") ||
             (name.size() == 2 && name.at(0) == QLatin1Char('h') && name.at(1).isDigit()))
      out += QLatin1Char('\n');
  }
  out += t.mid(at);
  // Character references.
  QString text;
  text.reserve(out.size());
  at = 0;
  auto e = entity.globalMatch(out);
  static const QHash<QString, QString> named{{QStringLiteral("nbsp"), QStringLiteral(" ")},
                                              {QStringLiteral("amp"), QStringLiteral("&")},
                                              {QStringLiteral("lt"), QStringLiteral("<")},
                                              {QStringLiteral("gt"), QStringLiteral(">")},
                                              {QStringLiteral("quot"), QStringLiteral("\"")},
                                              {QStringLiteral("apos"), QStringLiteral("'")},
                                              {QStringLiteral("laquo"), QStringLiteral("«")},
                                              {QStringLiteral("raquo"), QStringLiteral("»")},
                                              {QStringLiteral("mdash"), QStringLiteral("—")},
                                              {QStringLiteral("ndash"), QStringLiteral("–")},
                                              {QStringLiteral("hellip"), QStringLiteral("…")},
                                              {QStringLiteral("copy"), QStringLiteral("©")},
                                              {QStringLiteral("euro"), QStringLiteral("€")},
                                              {QStringLiteral("numero"), QStringLiteral("№")}};
  while (e.hasNext()) {
    const auto m = e.next();
    text += out.mid(at, m.capturedStart() - at);
    at = m.capturedEnd();
    const QString ref = m.captured(1);
    QString c;
    if (ref.startsWith(QLatin1Char('#'))) {
      bool ok = false;
      const uint code = ref.at(1).toLower() == QLatin1Char('x') ? ref.mid(2).toUInt(&ok, 16) : ref.mid(1).toUInt(&ok, 10);
      if (ok && code > 0 && code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF)) {
        const char32_t one = char32_t(code);
        c = QString::fromUcs4(&one, 1);
      }
    } else {
      c = named.value(ref.toLower());
    }
    text += c.isNull() ? m.captured(0) : c;
  }
  text += out.mid(at);
  // Each line trimmed, no more than one empty line in a row.
  QStringList lines;
  bool lastEmpty = true;
  for (const QString& line : text.split(QLatin1Char('\n'))) {
    const QString l = line.trimmed();
    if (l.isEmpty() && lastEmpty) continue;
    lines << l;
    lastEmpty = l.isEmpty();
  }
  while (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
  return lines.join(QStringLiteral("\r\n"));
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

namespace {

// The HTML in windows-1251 names that character set in its <meta> (as
// charset="…" or in the http-equiv Content-Type), whatever it named before:
// a reader takes the document's own word over the part's header. Only the
// head is changed, where Cp1251::HtmlCharset looks.
QByteArray namingCp1251(const QByteArray& html) {
  qsizetype end = html.indexOf("<body");
  if (end < 0) end = html.indexOf("<BODY");
  if (end < 0) end = qMin<qsizetype>(html.size(), 4096);
  static const QRegularExpression meta(QStringLiteral("(<meta[^>]*charset\\s*=\\s*[\"']?)([A-Za-z0-9_.:-]+)"),
                                       QRegularExpression::CaseInsensitiveOption);
  // Byte for byte: Latin-1 maps each byte to one character and back.
  const QString head = QString::fromLatin1(html.left(end));
  QString named;
  qsizetype at = 0;
  auto it = meta.globalMatch(head);
  while (it.hasNext()) {
    const auto m = it.next();
    const QString charset = m.captured(2).toLower();
    if (charset == QLatin1String("windows-1251") || charset == QLatin1String("cp1251")) continue;
    named += head.mid(at, m.capturedStart(2) - at) + QStringLiteral("windows-1251");
    at = m.capturedEnd(2);
  }
  if (at == 0) return html;
  named += head.mid(at);
  return named.toLatin1() + html.mid(end);
}

}  // namespace

TLetterParts PrepareLetter(const QString& subject, const QByteArray& html) {
  TLetterParts p;
  p.Subject = EncodeSubject(subject);
  // The letter reads as the editor shows it; a body that is not in windows-1251
  // is put into it, so that the HTML part is what its header says.
  const QString text = Cp1251::DecodeHtml(html);
  p.TextPart = "Content-Type: text/plain; charset=UTF-8\r\nContent-Transfer-Encoding: quoted-printable\r\n\r\n" +
               QuotedPrintable(HtmlToText(text).toUtf8()) + "\r\n";
  p.HtmlPart = "Content-Type: text/html; charset=Windows-1251\r\nContent-Transfer-Encoding: quoted-printable\r\n\r\n" +
               QuotedPrintable(namingCp1251(Cp1251::HtmlIsUtf8(html) ? Cp1251::EncodeHtml(text) : html)) + "\r\n";
  return p;
}

QByteArray ComposeLetter(const QString& fromName, const QString& from, const QString& to, const TLetterParts& parts,
                         const QDateTime& when) {
  const QByteArray boundary = "=_ov_" + QByteArray::number(Seams::RandomInt(0, std::numeric_limits<qint32>::max()), 36);
  QByteArray m;
  m.reserve(parts.TextPart.size() + parts.HtmlPart.size() + 512);
  m += "From: " + FromHeader(fromName, from) + "\r\n";
  m += "To: " + headerText(to) + "\r\n";
  m += "Date: " + DateHeader(when) + "\r\n";
  m += "Message-ID: " + MessageId(from) + "\r\n";
  m += "Subject: " + parts.Subject + "\r\n";
  m += "MIME-Version: 1.0\r\n";
  m += "Content-Type: multipart/alternative; boundary=\"" + boundary + "\"\r\n\r\n";
  m += "--" + boundary + "\r\n" + parts.TextPart;
  m += "--" + boundary + "\r\n" + parts.HtmlPart;
  m += "--" + boundary + "--\r\n";
  return m;
}

}  // namespace MailMime
