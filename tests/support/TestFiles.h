#pragma once
// Files a test writes and reads back.
#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QString>
#include <QtTest>

namespace Tests {

// The bytes of a file; empty when it cannot be read.
inline QByteArray ReadFile(const QString& name) {
  QFile f(name);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Makes the file hold exactly these bytes; the test fails when it cannot.
inline void WriteFile(const QString& name, const QByteArray& bytes) {
  QFile f(name);
  QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  QCOMPARE(f.write(bytes), qint64(bytes.size()));
}

// Gives the file this modification time.
inline void SetModified(const QString& name, const QDateTime& stamp) {
  QFile f(name);
  QVERIFY(f.open(QIODevice::ReadWrite));
  QVERIFY(f.setFileTime(stamp, QFileDevice::FileModificationTime));
}

}  // namespace Tests
