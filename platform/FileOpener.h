#pragma once
#include <QString>
#include <QUrl>
#include <functional>

class QIODevice;

// Opening stored files and links with the desktop's program for them.
//
// Stored content is never opened where it lies: it is written as a copy into
// a private folder of the running program (owner-only, removed at exit),
// named "tempfile." + extension and made unique within that folder; the
// extension is kept only when it is safe (1 to 16 letters and digits), so no
// stored text can turn the copy into another path. An address is handed on
// only with a scheme of one list: http, https, mailto and tel; a stored link
// only as an http, https or mailto address.
//
// Nothing is launched directly: every address goes through the opener, which
// tests replace.
namespace FileOpener {

// True for 1 to 16 letters and digits.
bool IsSafeExtension(const QString& extension);

// The private folder of this run, made on first use; empty when it cannot be
// made.
QString PrivateFolder();

// Writes a copy into the private folder: writer fills the new file and
// returns false when there is no content to write (the copy is then removed
// and an empty path returned). Throws TFileError when the copy cannot be
// written.
QString WriteCopy(const QString& extension, const std::function<bool(QIODevice&)>& writer);

enum class TOpenResult { Opened, NoContent, Failed };
// Writes a copy (as WriteCopy) and opens it.
TOpenResult OpenCopy(const QString& extension, const std::function<bool(QIODevice&)>& writer);
// Writes the bytes as a copy and opens it; false on any failure.
bool OpenContent(const QByteArray& content, const QString& extension);

// The address a stored link stands for: http, https (with a host) or mailto;
// a text without a scheme ("www.example.ru") is read as http. Any other text
// gives an invalid address.
QUrl LinkUrl(const QString& text);
// Opens the link; false when it is refused or the opener fails.
bool OpenLink(const QString& text);

// The one list of schemes an address may have to be opened: http, https,
// mailto and tel (in any case).
bool IsAllowedScheme(const QString& scheme);
// Opens an address a window shows (a help page's link, a card's web, mail or
// phone row); false when it is refused (not absolute, or of a scheme not in
// the list: file, javascript, data …) or the opener fails.
bool OpenUrl(const QUrl& url);

// Opens a file the program has just written (an export) with the desktop's
// program for it; false when the opener fails.
bool OpenWrittenFile(const QString& path);

// The opener every address goes through; empty restores the desktop's.
using TOpener = std::function<bool(const QUrl&)>;
void SetOpener(TOpener opener);

}  // namespace FileOpener
