#pragma once
#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVector>

// An SMTP server on a free port of 127.0.0.1 (tests/support/fake_smtp.py over
// aiosmtpd, run with /usr/bin/python3). It requires a login with the given
// account, refuses chosen recipients, may wait before accepting each letter,
// and with Tls speaks TLS from the first byte, or with StartTls offers and
// requires STARTTLS, with a throw-away certificate for 127.0.0.1 made by
// openssl. It can hang up after every n-th letter, stop answering at RCPT,
// at DATA (no 354) or after a letter's data (a long delay), and take the
// letters to chosen recipients and then hang up without an answer, and read
// slowly. Every
// accepted letter is kept, with the number of the connection it came over.
// Stop ends it (as the destructor does); its letters stay readable.
class FakeSmtpServer {
public:
  struct Options {
    QString Login = QStringLiteral("sender@example.ru");
    QString Password = QStringLiteral("s3cret-Пароль");
    QStringList Refuse;
    QStringList RefuseData;  // letters to these are refused after their data (554)
    double DelaySeconds = 0;
    bool Tls = false;
    bool StartTls = false;
    int DropEvery = 0;
    QString Hang;                // "rcpt", "data" or "quit": that command gets no answer
    QStringList DropAfterData;  // letters to these are kept, then the connection is cut unanswered
    quint16 Port = 0;           // 0: a free one (a server started again takes its old port)
    int ReadRate = 0;           // bytes a second it reads, with a small receive buffer; 0: as fast as it can
  };
  struct Letter {
    QString From;
    QStringList To;
    QString Login;    // who logged in
    int Connection = 0;  // the connection it came over, counted from 1
    bool Tls = false;    // the connection was protected when it came
    QByteArray Data;  // the message as received
  };
  explicit FakeSmtpServer(const Options& options);
  FakeSmtpServer() : FakeSmtpServer(Options()) {}
  ~FakeSmtpServer();
  bool Started() const { return m_port != 0; }
  quint16 Port() const { return m_port; }
  QString CertFile() const;  // the certificate to trust (Tls)
  const Options& Settings() const { return m_options; }
  QVector<Letter> Letters() const;
  // The letters whose data has come, answered or not (a delayed answer is still to come).
  int LettersBegun() const;
  bool WaitForLetters(int count, int timeoutMs = 10000) const;
  void Stop();

private:
  Options m_options;
  QTemporaryDir m_dir;
  QProcess m_process;
  quint16 m_port = 0;
};
