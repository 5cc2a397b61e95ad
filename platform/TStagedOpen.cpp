#include "TStagedOpen.h"

#include <sqlite3.h>

#include <QRegularExpression>
#include <QThread>
#include <mutex>

#include "Errors.h"
#include "TConnection.h"
#include "TDataSet.h"

// One whole read: made in the window's thread, filled by the reader thread,
// taken back after the thread has finished.
struct TStagedOpen::Read {
  QString path;
  QString sql;
  QVariantList params;
  int busyTimeoutMs = 0;
  std::unique_ptr<TConnection> connection;
  std::unique_ptr<TDataSet> rows;
  QString error;
  QThread* thread = nullptr;
  bool taken = false;
  // A dropped read is interrupted while its connection is open.
  std::mutex lock;
  bool reading = false;
  bool dropped = false;

  void Drop() {
    std::lock_guard<std::mutex> g(lock);
    dropped = true;
    if (reading) sqlite3_interrupt(connection->Handle());
  }
};

TStagedOpen::TStagedOpen(TDataSet* target, QObject* parent) : QObject(parent), m_target(target) {}

TStagedOpen::~TStagedOpen() {
  if (m_pending) m_pending->Drop();
  for (QThread* t : m_threads) {
    t->wait();
    delete t;
  }
}

QString TStagedOpen::FirstRowsStatement(const QString& sql, int firstRows) {
  // A LIMIT of its own: the statement is read as a sub-select (whose result
  // columns SQLite may name in another letter case).
  static const QRegularExpression limit(QStringLiteral("\\bLIMIT\\b"), QRegularExpression::CaseInsensitiveOption);
  QString body = sql.trimmed();
  while (body.endsWith(QLatin1Char(';'))) body.chop(1);
  if (body.contains(limit))
    return QStringLiteral("SELECT * FROM (") + body + QStringLiteral(") LIMIT ") + QString::number(firstRows);
  return body + QStringLiteral(" LIMIT ") + QString::number(firstRows);
}

void TStagedOpen::Open(const QString& sql, const QVariantList& params, int firstRows) {
  if (m_pending) m_pending->Drop();
  m_pending.reset();
  m_error.clear();
  m_target->SQL = FirstRowsStatement(sql, firstRows);
  m_target->Params = params;
  m_target->Open();
  if (m_target->RecordCount() < firstRows) {
    // That was all of it: the data set reads as if opened with sql itself.
    m_target->SQL = sql;
    return;
  }
  // The whole result comes as new rows: the memory an earlier whole list
  // left behind in the data set goes now, not after both are held.
  m_target->ReleaseSpareMemory();
  auto read = std::make_shared<Read>();
  read->path = m_target->Connection()->Path();
  read->busyTimeoutMs = m_target->Connection()->BusyTimeoutMs;
  read->sql = sql;
  read->params = params;
  read->connection = std::make_unique<TConnection>(read->path);
  read->connection->BusyTimeoutMs = read->busyTimeoutMs;
  read->rows = std::make_unique<TDataSet>(read->connection.get());
  read->rows->SQL = sql;
  read->rows->Params = params;
  Read* r = read.get();
  QThread* thread = QThread::create([r] {
    try {
      r->connection->Open();
      {
        std::lock_guard<std::mutex> g(r->lock);
        r->reading = !r->dropped;
      }
      if (r->reading) r->rows->Open();
    } catch (const TAppError& e) {
      r->error = e.Text();
    } catch (const std::exception& e) {
      r->error = QString::fromLocal8Bit(e.what());
    }
    {
      std::lock_guard<std::mutex> g(r->lock);
      r->reading = false;
    }
    // The connection belongs to no thread once the read is done.
    r->connection->Close();
  });
  read->thread = thread;
  m_pending = read;
  m_threads << thread;
  connect(thread, &QThread::finished, this, [this, read] {
    m_threads.removeOne(read->thread);
    read->thread->deleteLater();
    finish(read);
  });
  thread->start();
}

void TStagedOpen::finish(const std::shared_ptr<Read>& read) {
  if (read->taken || read != m_pending) return;  // dropped by a later Open
  read->taken = true;
  m_pending.reset();
  if (!read->error.isEmpty()) {
    m_error = read->error;
    emit Failed(m_error);
    return;
  }
  emit AboutToComplete();
  m_target->TakeRows(*read->rows);
  emit Completed();
}

void TStagedOpen::WaitComplete() {
  if (!m_pending) return;
  const std::shared_ptr<Read> read = m_pending;
  read->thread->wait();
  finish(read);
}
