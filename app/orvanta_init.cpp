// Lays out the data of an install tree on its first run: the database with its
// reference schema file, the template and print-form databases, and the path
// file bin/system.dll. Existing data is never overwritten; the reference schema
// file is rewritten, because it belongs to the program, not to the user.
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <cstdio>

#include "DatabaseFactory.h"
#include "Errors.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QString root = argc > 1 ? QString::fromLocal8Bit(argv[1])
                                : QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(QStringLiteral(".."));
  const QDir tree(root);
  try {
    tree.mkpath(QStringLiteral("data"));
    tree.mkpath(QStringLiteral("Reports"));
    tree.mkpath(QStringLiteral("bin"));
    const QString db = QFileInfo(tree.filePath(QStringLiteral("data/TessalyDataBase.ovdb"))).absoluteFilePath();
    if (!QFileInfo::exists(db)) {
      DatabaseFactory::CreateDatabase(db, DatabaseFactory::DefaultAdminPassword());
      std::printf("created %s\n", qPrintable(db));
    }
    DatabaseFactory::CreateSchemeFile(db + QStringLiteral(".scheme"));
    const QString sales = tree.filePath(QStringLiteral("data/sales.print"));
    if (!QFileInfo::exists(sales)) DatabaseFactory::CreateSalesPrint(sales);
    const QString print = tree.filePath(QStringLiteral("data/data.print"));
    if (!QFileInfo::exists(print)) DatabaseFactory::CreateDataPrint(print);
    const QString pathFile = tree.filePath(QStringLiteral("bin/system.dll"));
    if (!QFileInfo::exists(pathFile)) {
      QSaveFile f(pathFile);
      if (!f.open(QIODevice::WriteOnly)) throw TFileError(QStringLiteral("Не удалось записать файл ") + pathFile);
      f.write(db.toUtf8());
      if (!f.commit()) throw TFileError(QStringLiteral("Не удалось записать файл ") + pathFile);
    }
  } catch (const TAppError& e) {
    std::fprintf(stderr, "%s\n", qPrintable(e.Text()));
    return 1;
  }
  return 0;
}
