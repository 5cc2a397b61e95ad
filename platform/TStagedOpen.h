#pragma once
#include <QObject>
#include <QString>
#include <QVariant>
#include <memory>
#include <vector>

#include "TDataSet.h"

class QThread;

// Opens a data set over a large result in two steps, so that a window shows
// its first screen at once and stays responsive while the rest is read:
// first the first rows of the statement (given a LIMIT) on the data
// set's own connection; then, when there are more, the whole result read by a
// thread on a connection of its own to the same file, handed over to the data
// set (TDataSet::TakeRows, one Reset) when it is in. A statement whose order
// follows an index gives its first rows without reading the rest. The number
// of rows, when a statement to count them is given, is counted by the same
// thread in the same read as the whole result, before it: the first rows do
// not wait for it, and it is the number of rows the data set then holds.
class TStagedOpen : public QObject {
  Q_OBJECT
public:
  explicit TStagedOpen(TDataSet* target, QObject* parent = nullptr);
  ~TStagedOpen() override;  // waits for a read in progress

  // Opens the target with sql and params: throws TDbError like
  // TDataSet::Open when the first step fails. A read still in progress for an
  // earlier statement is dropped. countSql (with the same params), when
  // given, counts the rows of sql. firstSql, when given, is read for the
  // first rows instead of sql: the same rows in the same order, by a plan
  // that gives its first rows sooner (an index) where sql reads the whole
  // result faster (a sort).
  // whole, when given, is how the whole result is read instead: sql without
  // its ORDER BY, and that order's keys, in which the rows are then put
  // (TDataSet::SortRows): a large result is sorted faster so than by SQLite,
  // which copies every row into its sorter and out again.
  struct TWholeRead {
    QString Sql;
    std::vector<TDataSet::TSortKey> Order;
  };
  void Open(const QString& sql, const QVariantList& params, int firstRows, const QString& countSql = {},
            const QString& firstSql = {}, const TWholeRead& whole = {});
  // The whole result is in the data set (or its read failed).
  bool Complete() const { return !m_pending; }
  // The number of rows of the statement: the data set's when it is complete,
  // else the count of the read under way (blocks until it is counted; without
  // a count statement, or when the count failed, until the whole result is in).
  qint64 Count();
  // Whether Count() answers without waiting.
  bool Counted() const;
  // Blocks until the whole result is in the data set.
  void WaitComplete();
  // The error of the last whole read, empty when it succeeded.
  QString LastError() const { return m_error; }

  // The statement of the first rows.
  static QString FirstRowsStatement(const QString& sql, int firstRows);

signals:
  void CountReady(qint64 count);  // the rows of the read under way are counted
  void AboutToComplete();  // the first rows are still in the data set
  void Completed();  // the whole result is in the data set
  void Failed(const QString& message);  // the whole read failed; the first rows stay

private:
  struct Read;
  void finish(const std::shared_ptr<Read>& read);

  TDataSet* m_target;
  std::shared_ptr<Read> m_pending;  // the read whose result the data set waits for
  QList<QThread*> m_threads;        // reads still running, the dropped ones included
  QString m_error;
};
