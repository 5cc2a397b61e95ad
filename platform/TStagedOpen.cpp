#include "TStagedOpen.h"

#include <sqlite3.h>

#include <QRegularExpression>
#include <QThread>
#include <condition_variable>
#include <mutex>

#include "Errors.h"
#include "TConnection.h"
#include "TDataSet.h"

// One whole read: made in the window's thread, filled by the reader thread,
// taken back after the thread has finished.
struct TStagedOpen::Read {
  QString path;
  QString sql;
  QString countSql;
  std::vector<TDataSet::TSortKey> order;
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
  // The count, -1 when there is none; countDone once it is known or will not come.
  std::condition_variable counted;
  qint64 count = -1;
  bool countDone = false;

  void SetCount(qint64 n) {
    {
      std::lock_guard<std::mutex> g(lock);
      if (countDone) return;
      count = n;
      countDone = true;
    }
    counted.notify_all();
  }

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

void TStagedOpen::Open(const QString& sql, const QVariantList& params, int firstRows, const QString& countSql,
                       const QString& firstSql, const TWholeRead& whole) {
  if (m_pending) m_pending->Drop();
  m_pending.reset();
  m_error.clear();
  m_target->SQL = FirstRowsStatement(firstSql.isEmpty() ? sql : firstSql, firstRows);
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
  read->countSql = countSql;
  read->params = params;
  read->connection = std::make_unique<TConnection>(read->path);
  read->connection->BusyTimeoutMs = read->busyTimeoutMs;
  read->rows = std::make_unique<TDataSet>(read->connection.get());
  read->rows->SQL = whole.Sql.isEmpty() ? sql : whole.Sql;
  read->rows->Params = params;
  if (!whole.Sql.isEmpty()) read->order = whole.Order;
  Read* r = read.get();
  QThread* thread = QThread::create([this, r] {
    const auto reading = [r] {
      std::lock_guard<std::mutex> g(r->lock);
      return r->reading = !r->dropped;
    };
    try {
      r->connection->Open();
      if (reading() && !r->countSql.isEmpty()) {
        // The count and the rows in one read: no other connection commits between them.
        r->connection->Exec(QStringLiteral("BEGIN"));
        qint64 n = -1;
        try {
          n = r->connection->Scalar(r->countSql, r->params).toLongLong();
        } catch (const TAppError&) {
          // Without the count the number is the rows' once they are in.
        }
        r->SetCount(n);
        if (n >= 0)
          QMetaObject::invokeMethod(
              this, [this, r, n] {
                if (m_pending.get() == r) emit CountReady(n);
              },
              Qt::QueuedConnection);
      }
      if (reading()) {
        r->rows->Open();
        if (!r->order.empty()) {
          r->rows->SortRows(r->order);
          r->rows->SQL = r->sql;  // the data set reads as if opened with sql
        }
      }
      if (!r->countSql.isEmpty() && r->connection->Connected() && !sqlite3_get_autocommit(r->connection->Handle()))
        r->connection->Exec(QStringLiteral("COMMIT"));
    } catch (const TAppError& e) {
      r->error = e.Text();
    } catch (const std::exception& e) {
      r->error = QString::fromLocal8Bit(e.what());
    }
    {
      std::lock_guard<std::mutex> g(r->lock);
      r->reading = false;
    }
    r->SetCount(-1);  // no count comes any more
    // The connection belongs to no thread once the read is done (an open
    // read transaction ends with it).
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

qint64 TStagedOpen::Count() {
  if (m_pending) {
    const std::shared_ptr<Read> read = m_pending;
    {
      std::unique_lock<std::mutex> g(read->lock);
      read->counted.wait(g, [&] { return read->countDone; });
      if (read->count >= 0) return read->count;
    }
    WaitComplete();
  }
  return m_target->Active() ? m_target->RecordCount() : 0;
}

bool TStagedOpen::Counted() const {
  if (!m_pending) return true;
  std::lock_guard<std::mutex> g(m_pending->lock);
  return m_pending->countDone && m_pending->count >= 0;
}

void TStagedOpen::WaitComplete() {
  if (!m_pending) return;
  const std::shared_ptr<Read> read = m_pending;
  read->thread->wait();
  finish(read);
}
