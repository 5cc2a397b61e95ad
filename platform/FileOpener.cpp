/*
 * Hands local files and addresses to the desktop through one replaceable function. Stored content
 * goes from OpenContent or OpenCopy to WriteCopy, which fills a new file in the run's temporary
 * folder, and then on as a local file address. A link's text is turned into an address by LinkUrl
 * and passes the scheme check of OpenUrl. The folder and the opener are shared by all calls and
 * set without a lock.
 */
#include "FileOpener.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

#include "Errors.h"
#include "Log.h"

namespace FileOpener {

namespace {

constexpr int kMaxExtension = 16;
constexpr int kMaxNameTries = 10000;

FileOpener::TOpener& opener() {
  static TOpener o;
  return o;
}

// Checks no scheme: copies and written files go out as file addresses, which the list in
// IsAllowedScheme refuses. An address from anywhere else has to come through OpenUrl.
bool openUrl(const QUrl& url) {
  if (const TOpener& o = opener()) return o(url);
  return QDesktopServices::openUrl(url);
}

// Lives until the program ends; its destructor removes the folder with
// every copy in it.
std::unique_ptr<QTemporaryDir>& folder() {
  static std::unique_ptr<QTemporaryDir> dir;
  return dir;
}

const QFile::Permissions kOwnerOnlyFolder = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
const QFile::Permissions kOwnerOnlyFile = QFile::ReadOwner | QFile::WriteOwner;

}  // namespace

bool IsSafeExtension(const QString& extension) {
  if (extension.isEmpty() || extension.size() > kMaxExtension) return false;
  // The extension comes without its dot: "pdf" passes, while ".pdf", "tar.gz" and "../x" fail.
  // Letters and digits are Unicode's, so Cyrillic ones pass too.
  for (const QChar c : extension)
    if (!c.isLetter() && !c.isDigit()) return false;
  return true;
}

QString PrivateFolder() {
  std::unique_ptr<QTemporaryDir>& dir = folder();
  if (!dir) {
    // The folder is kept in a local until both checks pass; on failure it is dropped again, dir
    // stays null and the next call makes a new attempt.
    auto made = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/orvanta-XXXXXX"));
    if (!made->isValid()) return {};
    if (!QFile::setPermissions(made->path(), kOwnerOnlyFolder)) return {};
    dir = std::move(made);
  }
  return dir->path();
}

QString WriteCopy(const QString& extension, const std::function<bool(QIODevice&)>& writer) {
  const QString dir = PrivateFolder();
  if (dir.isEmpty()) throw TFileError(QStringLiteral("Не удалось создать временную папку"));
  // An extension that fails the check is left out, and the copy is still written, as plain
  // "tempfile".
  const QString suffix = IsSafeExtension(extension) ? QLatin1Char('.') + extension : QString();
  // The name is new: an existing file (a copy still open in another
  // program) is never written over.
  QFile file;
  for (int n = 0;; ++n) {
    if (n == kMaxNameTries) throw TFileError(QStringLiteral("Не удалось создать временный файл"));
    const QString name = QStringLiteral("tempfile") + (n == 0 ? QString() : QString::number(n)) + suffix;
    file.setFileName(QDir(dir).filePath(name));
    // NewOnly makes the test for an existing file and the creation one step. The names tried are
    // tempfile.pdf, tempfile1.pdf, tempfile2.pdf and so on.
    if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) break;
    // A failure with the file present means the name is taken, so the next one is tried; without
    // it the folder itself cannot be written and more names would not help.
    if (!file.exists()) throw TFileError(QStringLiteral("Не удалось создать временный файл"));
  }
  // Set before the writer runs, so that the content arrives in a file already limited to its
  // owner.
  file.setPermissions(kOwnerOnlyFile);
  bool written = false;
  try {
    written = writer(file);
  } catch (...) {
    file.remove();
    throw;
  }
  if (!written) {
    file.remove();
    return {};
  }
  // Buffered bytes may reach the disk only here, so a full disk can show up this late; error()
  // also catches a failed write that the writer did not report.
  if (!file.flush() || file.error() != QFileDevice::NoError) {
    file.remove();
    throw TFileError(QStringLiteral("Не удалось записать временный файл"));
  }
  file.close();
  return file.fileName();
}

TOpenResult OpenCopy(const QString& extension, const std::function<bool(QIODevice&)>& writer) {
  QString path;
  try {
    path = WriteCopy(extension, writer);
  } catch (const std::exception& e) {
    // The caller says the copy could not be opened; the reason goes to the log.
    Log::Write(QStringLiteral("Не удалось записать копию файла для открытия"), e.what());
    return TOpenResult::Failed;
  }
  if (path.isEmpty()) return TOpenResult::NoContent;
  return openUrl(QUrl::fromLocalFile(path)) ? TOpenResult::Opened : TOpenResult::Failed;
}

bool OpenContent(const QByteArray& content, const QString& extension) {
  return OpenCopy(extension, [&content](QIODevice& out) {
           // The throw makes WriteCopy remove the partial file and OpenCopy return Failed. Empty
           // content is still written and opened as an empty file, as the writer never returns
           // false.
           if (out.write(content) != content.size()) throw TFileError(QStringLiteral("Не удалось записать файл"));
           return true;
         }) == TOpenResult::Opened;
}

bool IsAllowedScheme(const QString& scheme) {
  static const QStringList allowed = {QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("mailto"),
                                      QStringLiteral("tel")};
  return allowed.contains(scheme.toLower());
}

bool OpenUrl(const QUrl& url) {
  if (!url.isValid() || url.isRelative() || !IsAllowedScheme(url.scheme())) {
    // Only the scheme is logged, not the whole address; an empty address is refused without an
    // entry.
    if (!url.isEmpty()) Log::Write(QStringLiteral("Адрес не открыт: схема не разрешена"), url.scheme());
    return false;
  }
  return openUrl(url);
}

QUrl LinkUrl(const QString& text) {
  const QString link = text.trimmed();
  if (link.isEmpty()) return {};
  // A scheme is a word before ":" (no dot: "www.example.ru:8080" has none).
  static const QRegularExpression scheme(QStringLiteral("^([A-Za-z][A-Za-z0-9+-]*):"));
  // "localhost:8080" matches as a scheme named localhost and is refused by the list below.
  const QRegularExpressionMatch m = scheme.match(link);
  const QString withScheme = m.hasMatch() ? link : QStringLiteral("http://") + link;
  const QUrl url(withScheme, QUrl::TolerantMode);
  if (!url.isValid() || !IsAllowedScheme(url.scheme())) return {};
  const QString s = url.scheme().toLower();
  if (s == QLatin1String("http") || s == QLatin1String("https")) {
    if (url.host().isEmpty()) return {};
    return url;
  }
  if (s == QLatin1String("mailto")) {
    if (url.path().isEmpty()) return {};
    return url;
  }
  // Reached by tel, which OpenUrl accepts but a stored link may not use.
  return {};
}

bool OpenLink(const QString& text) {
  const QUrl url = LinkUrl(text);
  if (!url.isValid()) return false;
  return OpenUrl(url);
}

bool OpenWrittenFile(const QString& path) { return !path.isEmpty() && openUrl(QUrl::fromLocalFile(path)); }

void SetOpener(TOpener o) { opener() = std::move(o); }

}  // namespace FileOpener
