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

namespace {

const char kUsage[] =
    "Использование: orvanta-init [ПАПКА]\n"
    "Готовит папку установки программы (по умолчанию папку над bin/ этой программы):\n"
    "создаёт в ней папки data/, Reports/ и bin/, базу данных data/TessalyDataBase.ovdb\n"
    "с администратором admin (пароль из переменной ORVANTA_ADMIN_PASSWORD, иначе admin),\n"
    "файл эталонной схемы, файлы data/sales.print и data/data.print и файл bin/system.dll\n"
    "с путём к базе. Существующие данные не перезаписываются.\n"
    "\n"
    "  -h, --help  показать эту справку\n";

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  // One folder at most; an option is a request for the usage, never a folder.
  QString root;
  for (int i = 1; i < argc; ++i) {
    const QString arg = QString::fromLocal8Bit(argv[i]);
    if (arg == QLatin1String("-h") || arg == QLatin1String("--help")) {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (arg.startsWith(QLatin1Char('-'))) {
      std::fprintf(stderr, "orvanta-init: неизвестный параметр %s\n\n%s", argv[i], kUsage);
      return 2;
    }
    if (!root.isEmpty()) {
      std::fprintf(stderr, "orvanta-init: лишний параметр %s (папка установки уже задана)\n\n%s", argv[i], kUsage);
      return 2;
    }
    if (arg.isEmpty()) {
      std::fprintf(stderr, "orvanta-init: пустое имя папки установки\n\n%s", kUsage);
      return 2;
    }
    root = arg;
  }
  if (root.isEmpty()) root = QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(QStringLiteral(".."));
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
