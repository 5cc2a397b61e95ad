#pragma once
#include <QByteArray>
#include <QString>
#include <atomic>

// Why a request to the suggestions service brought no answer.
enum class TLookupFailure {
  None,
  BadAddress,   // the service's address is not one we may ask
  Unreachable,  // no connection could be made, or it broke off
  Timeout,      // the service did not answer in time
  Tls,          // no protected connection could be made
  Cancelled,    // the caller stopped the request
  Other,
};

// What one request to the suggestions service brought back.
struct TLookupReply {
  long Status = 0;  // HTTP status; 0 when no answer came
  QByteArray Body;  // the raw answer
  QString Error;    // why no answer came (Russian); empty when one came
  QString Detail;   // what the library said, for the log only
  TLookupFailure Failure = TLookupFailure::None;
  bool Answered() const { return Error.isEmpty(); }
  bool Success() const { return Answered() && Status >= 200 && Status < 300; }
};

// The client of the company, bank and address suggestions service: a POST of
// {"query": <text>} as JSON to the base address followed by a path, with the
// service key as the token. The request blocks the calling thread at most for
// the time-outs. TLS is verified against the system certificates; plain http
// is allowed only to this machine (loopback), for a local test server. The key
// is sent in the Authorization header only: it is never logged or reported.
class TLookupClient {
public:
  QString BaseUrl;  // scheme and host, e.g. https://suggestions.dadata.ru
  QString Key;
  int ConnectTimeoutMs = 10000;
  int TimeoutMs = 30000;
  // Set by the caller (another thread): a request in progress ends soon after
  // it reads true, as cancelled.
  const std::atomic<bool>* Abort = nullptr;

  TLookupReply Post(const QString& path, const QString& query) const;

  // The JSON body of a request: {"query": "<text>"} as UTF-8.
  static QByteArray RequestBody(const QString& query);
  // Empty when the address may be asked; else why not (Russian).
  static QString CheckAddress(const QString& url);
};
