/*
 * Appends dated entries to a text file that is opened anew for each one. One mutex guards the
 * custom path and the whole write, so that entries and the size check of different threads do not
 * mix.
 */
#include "Log.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QStandardPaths>

namespace Log {

namespace {
QMutex mutex;
QString customPath;
constexpr qint64 kMaxSize = 1024 * 1024;  // then the log starts again, the old one kept as .old
}  // namespace

QString FilePath() {
  QMutexLocker lock(&mutex);
  if (!customPath.isEmpty()) return customPath;
  return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) + QStringLiteral("/orvanta.log");
}

void SetFilePath(const QString& path) {
  QMutexLocker lock(&mutex);
  customPath = path;
}

void Write(const QString& what, const QString& detail) {
  // Must come before the lock: FilePath takes the same mutex, which is not recursive, so calling
  // it afterwards would deadlock.
  const QString path = FilePath();
  QMutexLocker lock(&mutex);
  QDir().mkpath(QFileInfo(path).absolutePath());
  if (QFileInfo(path).size() > kMaxSize) {
    // QFile::rename does not replace an existing file, so the previous .old has to go first.
    QFile::remove(path + QStringLiteral(".old"));
    QFile::rename(path, path + QStringLiteral(".old"));
  }
  QFile f(path);
  const bool created = !f.exists();
  if (!f.open(QIODevice::WriteOnly | QIODevice::Append)) return;
  if (created) f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  QString entry = QDateTime::currentDateTime().toString(Qt::ISODate) + QLatin1Char(' ') + what;
  if (!detail.isEmpty()) entry += QLatin1Char('\n') + detail;
  f.write(entry.toUtf8() + '\n');
}

}  // namespace Log
