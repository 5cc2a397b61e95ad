#pragma once
#include <QString>
#include <QTemporaryDir>
#include <memory>

class TConnection;

// A temporary install tree (bin/, data/, Reports/) with a fresh database,
// its reference schema file and the print databases. The administrator is
// "admin" with the password "admin".
class TestTree {
public:
  TestTree();
  QString Root() const { return m_dir.path(); }
  QString Bin() const { return m_dir.filePath(QStringLiteral("bin")); }
  QString Data() const { return m_dir.filePath(QStringLiteral("data")); }
  QString DatabasePath() const { return m_dir.filePath(QStringLiteral("data/TessalyDataBase.ovdb")); }
  // Writes bin/system.dll with the database path.
  void WritePathFile(const QString& text) const;
  // A connection to the tree's database, opened.
  std::unique_ptr<TConnection> Connect() const;

  // A fresh database file at path (copied from one made once per test run).
  static void MakeDatabase(const QString& path);

private:
  QTemporaryDir m_dir;
};
