#pragma once
#include <QByteArray>
#include <QDateTime>
#include <QString>

// The account a letter goes out through.
struct TSmtpAccount {
  QString Host;
  int Port = 25;       // 0 or less: 25
  bool Ssl = false;    // TLS from the first byte (smtps); otherwise plain
  QString Login;       // also the sender address
  QString Password;    // clear; never logged or shown
  QString CaFile;      // certificates to trust with Ssl; empty: the system's
  int ConnectTimeoutMs = 30000;
  int TimeoutMs = 120000;  // the whole letter
};

// One letter's outcome. Kind names the failure's type, Error is its text
// (the server's last reply when there was one).
struct TSmtpResult {
  bool Ok = false;
  QString Kind;
  QString Error;
};

// What sends one composed letter: the SMTP sender, or a scripted one in tests.
class TMailTransport {
public:
  virtual ~TMailTransport() = default;
  virtual TSmtpResult Send(const TSmtpAccount& account, const QString& from, const QString& to,
                           const QByteArray& message) = 0;
};

// Letters over SMTP with libcurl: one connection per letter, LOGIN
// authentication, no verbose output. A sender or recipient that is empty or
// holds CR, LF, "<" or ">" is refused before anything is sent.
class TSmtpSender : public TMailTransport {
public:
  TSmtpResult Send(const TSmtpAccount& account, const QString& from, const QString& to,
                   const QByteArray& message) override;
  // Connects (TLS included) and leaves: nothing is sent, nobody logs in.
  static TSmtpResult TestConnect(const TSmtpAccount& account);

  // The server's address, empty when the host text is not a host name or address.
  static QString Url(const TSmtpAccount& account);
  static bool AddressUsable(const QString& address);
};

inline const QString kSmtpErrorKind = QStringLiteral("ESmtpError");
inline const QString kAddressErrorKind = QStringLiteral("EAddressError");

// Our MIME composer: headers are encoded here (libcurl encodes none).
namespace MailMime {

// The subject as RFC 2047 "Q" words in windows-1251, each at most 75
// characters, folded onto continuation lines; a character outside the code
// page becomes "?".
QByteArray EncodeSubject(const QString& subject);
// Quoted-printable whose decoding gives back exactly the bytes: CR LF pairs
// are line breaks, a lone CR or LF is encoded, lines are at most 76 characters.
QByteArray QuotedPrintable(const QByteArray& bytes);
QByteArray DecodeQuotedPrintable(const QByteArray& text);
// "Thu, 17 Dec 2026 07:15:00 +0300"
QByteArray DateHeader(const QDateTime& when);
// "<random@domain of the sender>"
QByteArray MessageId(const QString& from);

// A letter of one HTML part in windows-1251; html is the part's bytes as they
// are to arrive.
QByteArray ComposeHtml(const QString& from, const QString& to, const QString& subject, const QByteArray& html,
                       const QDateTime& when);
// The same part inside a multipart/alternate container.
QByteArray ComposeAlternate(const QString& from, const QString& to, const QString& subject,
                            const QByteArray& html, const QDateTime& when);

}  // namespace MailMime
