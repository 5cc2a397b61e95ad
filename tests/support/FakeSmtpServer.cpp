/*
 * Runs a Python SMTP server as a child process, set up once through config.json and watched
 * through the files it leaves in the out folder. The constructor turns the options into that file,
 * makes a certificate if TLS is wanted, starts the child and waits for its port. Any step that
 * fails returns early with the port still 0, which Started() reports. Letters, LettersBegun and
 * WaitForLetters only read the folder, so they work the same while the server runs and after Stop.
 */
#include "FakeSmtpServer.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>

FakeSmtpServer::FakeSmtpServer(const Options& options) : m_options(options) {
  QDir(m_dir.path()).mkpath(QStringLiteral("out"));
  // The keys are the contract with fake_smtp.py. Options are read only here, so a change of
  // behaviour needs a new server.
  QJsonObject config{{QStringLiteral("login"), options.Login},
                     {QStringLiteral("password"), options.Password},
                     {QStringLiteral("refuse"), QJsonArray::fromStringList(options.Refuse)},
                     {QStringLiteral("refuse_data"), QJsonArray::fromStringList(options.RefuseData)},
                     {QStringLiteral("delay"), options.DelaySeconds},
                     {QStringLiteral("starttls"), options.StartTls},
                     {QStringLiteral("drop_every"), options.DropEvery},
                     {QStringLiteral("hang"), options.Hang},
                     {QStringLiteral("drop_after_data"), QJsonArray::fromStringList(options.DropAfterData)},
                     {QStringLiteral("port"), int(options.Port)},
                     {QStringLiteral("read_rate"), options.ReadRate}};
  if (options.Tls || options.StartTls) {
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"),
                  {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"),
                   QStringLiteral("-nodes"), QStringLiteral("-days"), QStringLiteral("1"), QStringLiteral("-subj"),
                   QStringLiteral("/CN=127.0.0.1"), QStringLiteral("-addext"), QStringLiteral("subjectAltName=IP:127.0.0.1"),
                   QStringLiteral("-keyout"), m_dir.filePath(QStringLiteral("key.pem")), QStringLiteral("-out"), CertFile()});
    if (!openssl.waitForFinished(30000) || openssl.exitCode() != 0) return;
    config.insert(QStringLiteral("cert"), CertFile());
    config.insert(QStringLiteral("key"), m_dir.filePath(QStringLiteral("key.pem")));
  }
  QFile f(m_dir.filePath(QStringLiteral("config.json")));
  if (!f.open(QIODevice::WriteOnly)) return;
  f.write(QJsonDocument(config).toJson());
  // Closed before the start, so that the buffered text is on disk when the child opens the file.
  f.close();
  m_process.setProgram(QStringLiteral("/usr/bin/python3"));
  m_process.setArguments({QStringLiteral(ORVANTA_TEST_SUPPORT_DIR "/fake_smtp.py"), m_dir.filePath(QStringLiteral("out")),
                          f.fileName()});
  m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  m_process.start();
  if (!m_process.waitForStarted(5000)) return;
  // Five seconds without new output and without a buffered line end the wait and leave m_port at
  // 0.
  while (m_process.waitForReadyRead(5000) || m_process.canReadLine()) {
    if (!m_process.canReadLine()) continue;
    const QByteArray line = m_process.readLine().trimmed();
    if (line.startsWith("PORT ")) {
      m_port = quint16(line.mid(5).toUInt());
      break;
    }
  }
}

FakeSmtpServer::~FakeSmtpServer() { Stop(); }

// Can be called twice, and the destructor calls it again: a process that is not running is left
// alone. m_port is kept, so Port() can still be passed as Options::Port to a server that is to
// take the same place.
void FakeSmtpServer::Stop() {
  if (m_process.state() == QProcess::NotRunning) return;
  m_process.kill();
  m_process.waitForFinished(5000);
}

QString FakeSmtpServer::CertFile() const { return m_dir.filePath(QStringLiteral("cert.pem")); }

QVector<FakeSmtpServer::Letter> FakeSmtpServer::Letters() const {
  QVector<Letter> out;
  QDir dir(m_dir.filePath(QStringLiteral("out")));
  // Letters come in the order of their file names. A file that can't be opened is skipped.
  for (const QString& name : dir.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name)) {
    QFile f(dir.filePath(name));
    if (!f.open(QIODevice::ReadOnly)) continue;
    const QJsonObject o = QJsonDocument::fromJson(f.readAll()).object();
    Letter l;
    l.From = o.value(QStringLiteral("from")).toString();
    for (const QJsonValue& v : o.value(QStringLiteral("to")).toArray()) l.To << v.toString();
    l.Login = o.value(QStringLiteral("login")).toString();
    l.Connection = o.value(QStringLiteral("connection")).toInt();
    l.Tls = o.value(QStringLiteral("tls")).toBool();
    l.Data = QByteArray::fromBase64(o.value(QStringLiteral("data")).toString().toLatin1());
    out << l;
  }
  return out;
}

// Counts the .begun marks, not the .json files that Letters reads, so it can run ahead of
// Letters().size().
int FakeSmtpServer::LettersBegun() const {
  return int(QDir(m_dir.filePath(QStringLiteral("out"))).entryList({QStringLiteral("*.begun")}, QDir::Files).size());
}

// Polls every 20 ms, reading all letters again each time. The count is checked before the
// deadline, so letters already there give true even with a timeout of 0, and more than count is
// also enough. Sleeping blocks the calling thread but not the server, which is another process.
bool FakeSmtpServer::WaitForLetters(int count, int timeoutMs) const {
  QDeadlineTimer deadline(timeoutMs);
  while (Letters().size() < count) {
    if (deadline.hasExpired()) return false;
    QThread::msleep(20);
  }
  return true;
}
