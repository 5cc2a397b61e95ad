#pragma once
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>

// How the connection to the server is protected.
enum class TSmtpSecurity {
  None = 0,      // plain TCP
  Ssl = 1,       // TLS from the first byte (smtps)
  StartTls = 2,  // plain, then STARTTLS, which the server must offer
};

// The account a letter goes out through.
struct TSmtpAccount {
  QString Host;
  int Port = 25;  // 0 or less: 25
  TSmtpSecurity Security = TSmtpSecurity::None;
  QString Login;     // also the sender address
  QString Password;  // clear; never logged or shown
  QString CaFile;    // certificates to trust with TLS; empty: the system's
  // Each step waits at most this long: the connection (TLS included), each
  // reply of the server, and the letter's data when it stops moving.
  int StepTimeoutMs = 30000;
};

// Why a letter did not go.
enum class TSmtpFailure {
  None,
  Address,      // the sender or recipient address cannot be used
  Login,        // the server refused the login, or wants one
  Unreachable,  // no connection, or it broke off
  Timeout,      // a step of the conversation outlasted its limit
  Tls,          // no protected connection could be made
  TlsRequired,  // the server wants a protected connection, the box asks for none
  Refused,      // the server refused the sender, the recipient or the letter
  Cancelled,    // stopped by the caller
  Other,
};

// One letter's outcome: the user's Russian text in Error; what the server and
// the library said in Detail, for the log only.
struct TSmtpResult {
  bool Ok = false;
  TSmtpFailure Failure = TSmtpFailure::None;
  QString Error;
  QString Detail;
  // The whole letter was handed to the server and no refusal came back (the
  // wait for its answer ended): it may have been delivered.
  bool MayHaveGone = false;

  static TSmtpResult Sent() {
    TSmtpResult r;
    r.Ok = true;
    return r;
  }
  // A failure with its Russian text (TSmtpSender::FailureText).
  static TSmtpResult Failed(TSmtpFailure failure, const QString& detail = {});
};

// What sends composed letters: the SMTP sender, or a scripted one in tests.
// One transport serves one run; it may keep its connection between letters.
class TMailTransport {
public:
  virtual ~TMailTransport() = default;
  virtual TSmtpResult Send(const TSmtpAccount& account, const QString& from, const QString& to,
                           const QByteArray& message) = 0;
  // Ends a kept connection (QUIT); the next letter connects anew.
  virtual void Close() {}
  // Set by the caller: a letter in progress ends as soon as it reads true.
  const std::atomic<bool>* Abort = nullptr;
};

// Letters over SMTP with libcurl: the connection is kept for the next letter
// through the same account, and made again when it broke; LOGIN
// authentication, no verbose output. A sender or recipient that is empty or
// holds CR, LF, "<" or ">" is refused before anything is sent.
class TSmtpSender : public TMailTransport {
public:
  TSmtpSender();
  ~TSmtpSender() override;
  TSmtpSender(const TSmtpSender&) = delete;
  TSmtpSender& operator=(const TSmtpSender&) = delete;
  TSmtpResult Send(const TSmtpAccount& account, const QString& from, const QString& to,
                   const QByteArray& message) override;
  void Close() override;
  // Connects (TLS and STARTTLS included) and leaves: nothing is sent, nobody logs in.
  // A set abort ends it at once, as Cancelled.
  static TSmtpResult TestConnect(const TSmtpAccount& account, const std::atomic<bool>* abort = nullptr);

  // The server's address, empty when the host text is not a host name or address.
  static QString Url(const TSmtpAccount& account);
  static bool AddressUsable(const QString& address);
  // The Russian text of a failure.
  static QString FailureText(TSmtpFailure failure);
  // Tests of the order of a cut and a close: called with the socket's number
  // just before a cut shuts it down. Set only while no sender works.
  static std::function<void(int fd)> BeforeCutForTests;

private:
  struct Session;
  std::unique_ptr<Session> m_session;
};

// Our MIME composer: headers are encoded here (libcurl encodes none).
namespace MailMime {

// A header's text as RFC 2047 "Q" words in windows-1251, folded so that no
// line, the header's name ("Subject: ", "From: ") included, is longer than 76
// characters; `used` is the length of what precedes the first word. Words of
// the text are split between encoded words only when one alone is too long.
// A character outside the code page becomes "?".
QByteArray EncodeWords(const QString& text, int used);
QByteArray EncodeSubject(const QString& subject);  // after "Subject: "
// The From header's value: the address alone, or the display name and the
// address in angle brackets.
QByteArray FromHeader(const QString& displayName, const QString& address);
// The text of an HTML letter for its text/plain part: tags, declarations,
// comments and what is never shown (the head, styles, scripts) left out, line
// breaks where blocks end, character references read.
QString HtmlToText(const QString& html);
// Quoted-printable whose decoding gives back exactly the bytes: CR LF pairs
// are line breaks, a lone CR or LF is encoded, lines are at most 76 characters.
QByteArray QuotedPrintable(const QByteArray& bytes);
QByteArray DecodeQuotedPrintable(const QByteArray& text);
// "Thu, 17 Dec 2026 07:15:00 +0300"
QByteArray DateHeader(const QDateTime& when);
// "<random@domain of the sender>"
QByteArray MessageId(const QString& from);

// The parts of a letter that are the same for every recipient, made once.
struct TLetterParts {
  QByteArray Subject;   // the encoded header value
  QByteArray TextPart;  // headers and body of the text/plain part (UTF-8)
  QByteArray HtmlPart;  // headers and body of the text/html part (windows-1251)
};
// html: the letter's stored bytes, read as Cp1251::DecodeHtml reads them; in
// windows-1251 they arrive as they are, in UTF-8 they are put into windows-1251.
TLetterParts PrepareLetter(const QString& subject, const QByteArray& html);
// A multipart/alternative letter: the text first, then the HTML.
QByteArray ComposeLetter(const QString& fromName, const QString& from, const QString& to, const TLetterParts& parts,
                         const QDateTime& when);
inline QByteArray Compose(const QString& fromName, const QString& from, const QString& to, const QString& subject,
                          const QByteArray& html, const QDateTime& when) {
  return ComposeLetter(fromName, from, to, PrepareLetter(subject, html), when);
}

}  // namespace MailMime
