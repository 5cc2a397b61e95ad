/*
 * Drives a private Firebird server through firebird-server.sh, with one run of the script for each
 * start, stop, create or sql command. All of them go through run, which passes the password in the
 * environment and the statements on standard input. The folder, port and password belong to the
 * object and outlast Stop, so a later Start brings back the same databases. Start has to succeed
 * before Sql can reach a database.
 */
#include "FirebirdServer.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRandomGenerator>
#include <QTcpServer>

namespace {

// The probe closes on return and frees the port, so another process may take it before the server
// does; Start retries for that case.
quint16 freePort() {
  QTcpServer probe;
  if (!probe.listen(QHostAddress::LocalHost, 0)) return 0;
  return probe.serverPort();
}

}  // namespace

FirebirdServer::FirebirdServer() {
  // 57 letters and digits, without the look-alikes l, I, O, 0 and 1. sizeof also counts the
  // closing zero, hence the - 1: bounded(57) gives 0 to 56.
  static const char letters[] = "abcdefghijkmnopqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789";
  for (int i = 0; i < 16; ++i)
    m_password += QLatin1Char(letters[QRandomGenerator::global()->bounded(int(sizeof letters) - 1)]);
}

FirebirdServer::~FirebirdServer() { Stop(); }

bool FirebirdServer::run(const QStringList& args, const QByteArray& input, QString* output) {
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("FB_PASSWORD"), m_password);
  p.setProcessEnvironment(env);
  p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  p.start(QStringLiteral("/bin/bash"),
          QStringList{QStringLiteral(ORVANTA_SCRIPTS_DIR "/firebird-server.sh")} + args);
  p.write(input);
  // Ends the script's standard input; a command that reads to the end of it would otherwise wait
  // until the timeout.
  p.closeWriteChannel();
  // Also false when bash could not be started. *output is left untouched here, while a script that
  // ends with an error still fills it.
  if (!p.waitForFinished(60000)) {
    p.kill();
    p.waitForFinished();
    return false;
  }
  const bool ok = p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
  const QByteArray printed = p.readAllStandardOutput();
  if (output) *output = QString::fromUtf8(printed);
  if (!ok)
    qWarning("firebird-server.sh %s: status %d, code %d: %s", qPrintable(args.value(0)), int(p.exitStatus()),
             p.exitCode(), printed.constData());
  return ok;
}

bool FirebirdServer::Start() {
  if (m_running) return true;
  if (!m_dir.isValid()) return false;
  for (int attempt = 0; attempt < 3 && !m_running; ++attempt) {
    // The first try after a Stop keeps the old port, so strings from Server() stay valid; a retry
    // takes a new one.
    if (m_port == 0 || attempt > 0) m_port = freePort();
    m_running = m_port != 0 &&
                run({QStringLiteral("start"), m_dir.path() + QStringLiteral("/server"), QString::number(m_port)});
    // A half-started server of a failed try is stopped before the next.
    if (!m_running) run({QStringLiteral("stop"), m_dir.path() + QStringLiteral("/server")});
  }
  return m_running;
}

void FirebirdServer::Stop() {
  if (!m_running) return;
  run({QStringLiteral("stop"), m_dir.path() + QStringLiteral("/server")});
  m_running = false;
}

QString FirebirdServer::Server() const { return QStringLiteral("127.0.0.1/") + QString::number(m_port); }

// An existing file is never created again, so its data stays. The path is returned even if the
// creation failed.
QString FirebirdServer::Database(const QString& name, bool createIt) {
  const QString path = m_dir.path() + QStringLiteral("/server/data/") + name;
  if (createIt && !QFileInfo::exists(path))
    run({QStringLiteral("create"), m_dir.path() + QStringLiteral("/server"), QString::number(m_port), path});
  return path;
}

bool FirebirdServer::Sql(const QString& database, const QString& statements, QString* output) {
  return run({QStringLiteral("sql"), m_dir.path() + QStringLiteral("/server"), QString::number(m_port), database},
             statements.toUtf8(), output);
}

QString FirebirdServer::WriteCredentialsFile(const QString& path) const {
  QFile f(path);
  if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
    // Rights are narrowed before the password is written.
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    f.write("user=SYSDBA\npassword=" + m_password.toUtf8() + "\n");
  }
  return path;
}
