/*
 * Reads settings from a "name=value" text file in the user's configuration folder. Each read opens
 * the file afresh, so edits take effect without a restart. Only ReadDadataKey writes: it stores a
 * key taken from the environment when the file has none.
 */
#include "ApiKey.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace ApiKey {

QString FilePath() {
  return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) + QStringLiteral("/apidata.ini");
}

namespace {

// The lines of the file; none when it cannot be read.
QStringList readLines(const QString& filePath) {
  QFile file(filePath);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
}

// The value of "name=value" among the lines; empty when there is none.
QString valueOf(const QStringList& lines, const QString& name) {
  for (QString line : lines) {
    line.remove(QLatin1Char('\r'));
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    // Only the first "=" divides the line, so "A=b=c" gives "b=c" for A. An empty value is passed
    // over and a later line of the same name can still supply one.
    if (eq > 0 && line.left(eq).trimmed() == name) {
      const QString value = line.mid(eq + 1).trimmed();
      if (!value.isEmpty()) return value;
    }
  }
  return {};
}

}  // namespace

QString ReadDadataBaseUrl(const QString& filePath) {
  const QString url = valueOf(readLines(filePath), QStringLiteral("DadataBaseUrl"));
  return url.isEmpty() ? kDefaultBaseUrl : url;
}

QString ReadSetting(const QString& name, const QString& filePath) { return valueOf(readLines(filePath), name); }

QString ReadDadataKey(const QString& filePath) {
  QStringList lines = readLines(filePath);
  if (const QString key = valueOf(lines, QStringLiteral("DadataAPIKey")); !key.isEmpty()) return key;
  const QString key = qEnvironmentVariable("ORVANTA_DADATA_KEY").trimmed();
  if (key.isEmpty()) return {};
  // The file keeps its other lines; the key line is added.
  lines.removeIf([](const QString& l) { return l.trimmed().isEmpty() || l.startsWith(QLatin1String("DadataAPIKey")); });
  lines << QStringLiteral("DadataAPIKey=") + key;
  QDir().mkpath(QFileInfo(filePath).absolutePath());
  // QSaveFile replaces the old file only at commit, so a failed write leaves it whole.
  QSaveFile out(filePath);
  if (out.open(QIODevice::WriteOnly)) {
    // Set before the key is written, so that the temporary file is already closed to other users.
    out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    out.write((lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
    if (out.commit()) QFile::setPermissions(filePath, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  }
  // The key is returned even when it could not be stored.
  return key;
}

}  // namespace ApiKey
