// Opens stored content the way the program does (with an opener that
// launches nothing), prints the private folder and whether the copy was
// there, and ends: the test then looks whether the folder went with it.
#include <QCoreApplication>
#include <QDir>
#include <QTextStream>

#include "FileOpener.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QString opened;
  FileOpener::SetOpener([&opened](const QUrl& url) {
    opened = url.toLocalFile();
    return true;
  });
  const bool ok = FileOpener::OpenContent(QByteArrayLiteral("content"), QStringLiteral("txt"));
  QTextStream out(stdout);
  out << FileOpener::PrivateFolder() << '\n' << opened << '\n' << (QFile::exists(opened) ? "exists" : "missing") << '\n';
  return ok ? 0 : 1;
}
