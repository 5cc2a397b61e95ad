#pragma once
#include <QString>
#include <QTemporaryDir>

#include "FirebirdStore.h"

// A Firebird server of the test's own (scripts/firebird-server.sh): a free
// port of 127.0.0.1, its own folder and a random SYSDBA password; stopped
// when the fixture goes. Stop() and Start() again keep the folder and its
// databases (a server that goes away and comes back).
class FirebirdServer {
public:
  FirebirdServer();
  ~FirebirdServer();
  bool Start();
  void Stop();
  bool Started() const { return m_running; }
  quint16 Port() const { return m_port; }
  // "127.0.0.1/port": the fbserver of fboption.ini.
  QString Server() const;
  // A database file in the server's folder, created when createIt is set.
  QString Database(const QString& name, bool createIt = true);
  TFbCredentials Credentials() const { return {QStringLiteral("SYSDBA"), m_password}; }
  // Runs isql statements (each ended by ";") on a database of the server;
  // what they print goes to *output. False when one of them failed.
  bool Sql(const QString& database, const QString& statements, QString* output = nullptr);
  // Writes the credentials to a settings file (owner-only) and returns its path.
  QString WriteCredentialsFile(const QString& path) const;

private:
  bool run(const QStringList& args, const QByteArray& input = {}, QString* output = nullptr);
  QTemporaryDir m_dir;
  quint16 m_port = 0;
  QString m_password;
  bool m_running = false;
};
