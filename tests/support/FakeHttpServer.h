#pragma once
#include <QByteArray>
#include <QMap>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <QVector>

// An HTTP server on a free port of 127.0.0.1, run as a separate process
// (tests/support/fake_http.py), so that it answers while the test's thread
// waits in a request. It records every request and answers from a table the
// test gives: per path, or a default.
class FakeHttpServer {
public:
  struct Answer {
    int Status = 200;
    QByteArray Body;
    double DelaySeconds = 0;
  };
  struct Request {
    QString Method, Path;
    QMap<QString, QString> Headers;  // names in lower case
    QByteArray Body;
  };

  FakeHttpServer();  // starts the server; Started() tells whether it runs
  ~FakeHttpServer();
  bool Started() const { return m_port != 0; }
  QString BaseUrl() const;  // http://127.0.0.1:<port>

  void SetAnswer(const QString& path, const Answer& answer);
  void SetDefault(const Answer& answer);
  // The requests so far, in order.
  QVector<Request> Requests() const;
  void ClearRequests();

  // A port of 127.0.0.1 that nothing listens on.
  static quint16 RefusedPort();

private:
  void writeAnswers() const;
  QTemporaryDir m_dir;
  QProcess m_process;
  quint16 m_port = 0;
  QMap<QString, Answer> m_paths;
  Answer m_default{404, QByteArray()};
};
