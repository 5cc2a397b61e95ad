/*
 * Reads and writes small text files in the program folder: the database path in system.dll and the
 * name=value lines of v.ini. Nothing is cached: a v.ini lookup opens and scans the file anew, so
 * an edit counts from the next call. An absent file or key gives defaults, while a failed write of
 * the path throws.
 */
#include "ProgramFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSaveFile>

#include "Errors.h"

namespace ProgramFolder {

QString DefaultDir() { return QCoreApplication::applicationDirPath(); }

QString ReadPathFile(const QString& programDir, bool* exists) {
  QFile f(QDir(programDir).filePath(QStringLiteral("system.dll")));
  // A file that is there but cannot be opened for reading also counts as absent.
  const bool there = f.open(QIODevice::ReadOnly);
  if (exists) *exists = there;
  if (!there) return {};
  // No path is longer than this; a larger file is not a path file at all.
  QString text = QString::fromUtf8(f.read(64 * 1024));
  // Undoes the line end that WritePathFile adds. Blanks are kept.
  text.remove(QLatin1Char('\r'));
  text.remove(QLatin1Char('\n'));
  return text;
}

QString ShownPath(const QString& path) {
  constexpr int kShown = 200;
  QString shown;
  for (const QChar c : path.left(kShown)) shown += c.isPrint() ? c : QLatin1Char('?');
  if (path.size() > kShown) shown += QStringLiteral("…");
  return shown;
}

void WritePathFile(const QString& programDir, const QString& path) {
  const QString name = QDir(programDir).filePath(QStringLiteral("system.dll"));
  // QSaveFile writes to a temporary file and replaces the real one only in commit, so a failure
  // leaves the old path file whole. commit also reports earlier write errors, so the write calls
  // need no check.
  QSaveFile f(name);
  if (!f.open(QIODevice::WriteOnly)) throw TFileError(QStringLiteral("Не удалось записать файл ") + name);
  f.write(path.toUtf8());
  f.write("\n");
  if (!f.commit()) throw TFileError(QStringLiteral("Не удалось записать файл ") + name);
}

namespace {
// The value of name in v.ini ("name=value" lines; names compared without
// regard to case; the first line with the name counts).
bool iniValue(const QString& programDir, const QString& name, QString* value) {
  QFile f(QDir(programDir).filePath(QStringLiteral("v.ini")));
  if (!f.open(QIODevice::ReadOnly)) return false;
  for (const QByteArray& raw : f.readAll().split('\n')) {
    const QString line = QString::fromUtf8(raw).remove(QLatin1Char('\r'));
    // Only the first "=" splits the line, so "web=a=b" gives the value "a=b".
    const int eq = line.indexOf(QLatin1Char('='));
    if (eq < 0) continue;
    if (line.left(eq).trimmed().compare(name, Qt::CaseInsensitive) != 0) continue;
    *value = line.mid(eq + 1).trimmed();
    return true;
  }
  return false;
}
}  // namespace

WorkstationSwitches ReadWorkstation(const QString& programDir) {
  WorkstationSwitches result;
  QString value;
  if (!iniValue(programDir, QStringLiteral("V"), &value)) return result;
  result.NetworkClient = value == QLatin1String("2") || value == QLatin1String("4");
  result.FirebirdStore = value == QLatin1String("3") || value == QLatin1String("4");
  return result;
}

QString SiteAddress(const QString& programDir) {
  const QByteArray env = qgetenv("ORVANTA_SITE_URL");
  if (!env.isEmpty()) return QString::fromUtf8(env).trimmed();
  QString value;
  return iniValue(programDir, QStringLiteral("site"), &value) ? value : QString();
}

Contacts ReadContacts(const QString& programDir) {
  Contacts c;
  // The results can be ignored: iniValue touches the text only when it finds the key.
  iniValue(programDir, QStringLiteral("email"), &c.EMail);
  iniValue(programDir, QStringLiteral("web"), &c.Web);
  iniValue(programDir, QStringLiteral("phones"), &c.Phones);
  return c;
}

}  // namespace ProgramFolder
