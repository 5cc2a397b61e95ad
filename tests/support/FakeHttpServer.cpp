/*
 * Runs a Python HTTP server as a child process and exchanges data with it through files in a
 * temporary folder. The constructor writes the answer table, starts the child and reads its output
 * until a line gives the port. Answers go out through answers.json, rewritten whole on each
 * change, and requests come back through log.jsonl, parsed afresh on each call to Requests. The
 * port stays 0 when the start fails, so a test checks Started() before it uses BaseUrl().
 */
#include "FakeHttpServer.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Body has to be UTF-8 text, because it travels as a JSON string; other bytes would arrive as
// replacement characters.
QJsonObject toJson(const FakeHttpServer::Answer& a) {
  return {{QStringLiteral("status"), a.Status},
          {QStringLiteral("body"), QString::fromUtf8(a.Body)},
          {QStringLiteral("delay"), a.DelaySeconds}};
}

}  // namespace

FakeHttpServer::FakeHttpServer() {
  // The table must exist before the child starts, since the child gets its path as an argument.
  writeAnswers();
  m_process.setProgram(QStringLiteral("/usr/bin/python3"));
  m_process.setArguments({QStringLiteral(ORVANTA_TEST_SUPPORT_DIR "/fake_http.py"), m_dir.filePath(QStringLiteral("answers.json")),
                          m_dir.filePath(QStringLiteral("log.jsonl"))});
  m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  m_process.start();
  if (!m_process.waitForStarted(5000)) return;
  // The canReadLine() half of the condition catches a line that is already buffered when no new
  // output comes. A partial line goes round again, and other lines are dropped: "PORT 40123" gives
  // 40123.
  while (m_process.waitForReadyRead(5000) || m_process.canReadLine()) {
    if (!m_process.canReadLine()) continue;
    const QByteArray line = m_process.readLine().trimmed();
    if (line.startsWith("PORT ")) {
      m_port = quint16(line.mid(5).toUInt());
      break;
    }
  }
}

FakeHttpServer::~FakeHttpServer() {
  m_process.kill();
  m_process.waitForFinished(5000);
}

QString FakeHttpServer::BaseUrl() const { return QStringLiteral("http://127.0.0.1:") + QString::number(m_port); }

void FakeHttpServer::SetAnswer(const QString& path, const Answer& answer) {
  m_paths[path] = answer;
  writeAnswers();
}

void FakeHttpServer::SetDefault(const Answer& answer) {
  m_default = answer;
  writeAnswers();
}

void FakeHttpServer::writeAnswers() const {
  QJsonObject paths;
  for (auto it = m_paths.cbegin(); it != m_paths.cend(); ++it) paths.insert(it.key(), toJson(it.value()));
  const QJsonObject table{{QStringLiteral("default"), toJson(m_default)}, {QStringLiteral("paths"), paths}};
  // Written aside and renamed, so that the server never reads half a file.
  const QString part = m_dir.filePath(QStringLiteral("answers.part"));
  QFile f(part);
  if (f.open(QIODevice::WriteOnly)) {
    f.write(QJsonDocument(table).toJson());
    f.close();
    // QFile::rename does not replace an existing file, so the old table has to go first.
    QFile::remove(m_dir.filePath(QStringLiteral("answers.json")));
    QFile::rename(part, m_dir.filePath(QStringLiteral("answers.json")));
  }
}

QVector<FakeHttpServer::Request> FakeHttpServer::Requests() const {
  QVector<Request> out;
  QFile f(m_dir.filePath(QStringLiteral("log.jsonl")));
  // No log file means no requests, as after ClearRequests, and gives an empty list.
  if (!f.open(QIODevice::ReadOnly)) return out;
  for (const QByteArray& line : f.readAll().split('\n')) {
    if (line.trimmed().isEmpty()) continue;
    const QJsonObject o = QJsonDocument::fromJson(line).object();
    Request r;
    r.Method = o.value(QStringLiteral("method")).toString();
    r.Path = o.value(QStringLiteral("path")).toString();
    const QJsonObject headers = o.value(QStringLiteral("headers")).toObject();
    for (auto it = headers.constBegin(); it != headers.constEnd(); ++it) r.Headers.insert(it.key(), it.value().toString());
    // The body is logged in base64, so binary data comes through the JSON text unchanged.
    r.Body = QByteArray::fromBase64(o.value(QStringLiteral("body")).toString().toLatin1());
    out << r;
  }
  return out;
}

void FakeHttpServer::ClearRequests() { QFile::remove(m_dir.filePath(QStringLiteral("log.jsonl"))); }

quint16 FakeHttpServer::RefusedPort() {
  // A port the system just gave out and took back: nothing listens on it.
  const int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the system choose; getsockname then reads the chosen number back into a. If a call
  // fails, the result is 0.
  a.sin_port = 0;
  socklen_t len = sizeof a;
  quint16 port = 0;
  if (s >= 0 && ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) == 0)
    port = ntohs(a.sin_port);
  if (s >= 0) ::close(s);
  return port;
}
