/*
 * Gives each TestTree its own copy of a database and its companion files, taken from a template
 * folder that is filled on first use. The constructor makes the folders before it copies, because
 * QFile::copy creates none, and ends by writing the database path into bin/system.dll.
 */
#include "TestTree.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include "DatabaseFactory.h"
#include "TConnection.h"

namespace {
// Hashing the administrator's password is slow on purpose; one template
// database per test process is enough.
const QString& templateDir() {
  static QTemporaryDir dir;
  static bool made = false;
  // The flag is set after the last file, so an exception on the way leaves it false and the next
  // call starts over.
  if (!made) {
    DatabaseFactory::CreateDatabase(dir.filePath(QStringLiteral("t.ovdb")), QStringLiteral("admin"));
    DatabaseFactory::CreateSchemeFile(dir.filePath(QStringLiteral("t.ovdb.scheme")));
    DatabaseFactory::CreateSalesPrint(dir.filePath(QStringLiteral("sales.print")));
    DatabaseFactory::CreateDataPrint(dir.filePath(QStringLiteral("data.print")));
    made = true;
  }
  static const QString path = dir.path();
  return path;
}

void copyOver(const QString& from, const QString& to) {
  // QFile::copy refuses to overwrite, so an existing target has to go first.
  QFile::remove(to);
  QFile::copy(from, to);
  QFile(to).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}
}  // namespace

TestTree::TestTree() {
  QDir root(m_dir.path());
  root.mkpath(QStringLiteral("bin"));
  root.mkpath(QStringLiteral("data"));
  root.mkpath(QStringLiteral("Reports"));
  const QString t = templateDir();
  copyOver(t + QStringLiteral("/t.ovdb"), DatabasePath());
  copyOver(t + QStringLiteral("/t.ovdb.scheme"), DatabasePath() + QStringLiteral(".scheme"));
  copyOver(t + QStringLiteral("/sales.print"), Data() + QStringLiteral("/sales.print"));
  copyOver(t + QStringLiteral("/data.print"), Data() + QStringLiteral("/data.print"));
  WritePathFile(DatabasePath());
}

void TestTree::WritePathFile(const QString& text) const {
  QFile f(Bin() + QStringLiteral("/system.dll"));
  f.open(QIODevice::WriteOnly | QIODevice::Truncate);
  f.write(text.toUtf8());
}

std::unique_ptr<TConnection> TestTree::Connect() const {
  // Opens DatabasePath() whatever text WritePathFile last wrote.
  auto c = std::make_unique<TConnection>(DatabasePath());
  c->Open();
  return c;
}

// Copies the database alone, without its .scheme file, and replaces a file already at path; the
// folder must exist.
void TestTree::MakeDatabase(const QString& path) {
  copyOver(templateDir() + QStringLiteral("/t.ovdb"), path);
}
