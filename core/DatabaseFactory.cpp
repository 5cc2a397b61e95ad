#include "DatabaseFactory.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "Errors.h"
#include "PasswordHash.h"
#include "TConnection.h"

// The schema lives in a resource of this static library; it must be
// registered by hand, outside any namespace.
static void initSchemaResource() { Q_INIT_RESOURCE(schema); }

namespace {

QString resourceText(const QString& name) {
  static const bool ready = (initSchemaResource(), true);
  Q_UNUSED(ready);
  QFile f(name);
  if (!f.open(QIODevice::ReadOnly)) throw TAppError(QStringLiteral("Не найден ресурс ") + name);
  return QString::fromUtf8(f.readAll());
}

// Builds a database under a temporary name, then puts it in place.
template <typename Fill>
void build(const QString& path, Fill fill) {
  const QString temp = path + QStringLiteral(".new");
  QFile::remove(temp);
  QDir().mkpath(QFileInfo(path).absolutePath());
  {
    TConnection c(temp);
    c.Open(true);
    TTransaction t(c);
    fill(c);
    t.Commit();
  }
  QFile::remove(path);
  if (!QFile::rename(temp, path)) {
    QFile::remove(temp);
    throw TFileError(QStringLiteral("Не удалось записать файл ") + path);
  }
}

}  // namespace

namespace DatabaseFactory {

QString SchemaSql() { return resourceText(QStringLiteral(":/schema/schema.sql")); }

QString SeedSql() { return resourceText(QStringLiteral(":/schema/seed.sql")); }

QString HelpSql() { return resourceText(QStringLiteral(":/schema/help.sql")); }

QString DefaultAdminPassword() {
  const QByteArray env = qgetenv("ORVANTA_ADMIN_PASSWORD");
  return env.isEmpty() ? QStringLiteral("admin") : QString::fromUtf8(env);
}

void CreateDatabase(const QString& path, const QString& adminPassword) {
  const QString hash = PasswordHash::Hash(adminPassword);
  build(path, [&](TConnection& c) {
    c.Exec(SchemaSql());
    c.Exec(SeedSql());
    c.Exec(QStringLiteral(
               "INSERT INTO Users (f_Login, f_Password, f_Access, f_mayChangeCollections, "
               "f_delitShablon, f_can_reestr, f_can_sklad, f_can_report, f_can_calendar, "
               "f_can_sender, f_SokrFioKont, f_clientDostup) "
               "VALUES (@0, @1, @2, 1, 1, 1, 1, 1, 1, 1, '1', '1')"),
           {QStringLiteral("admin"), hash, QStringLiteral("администратор")});
  });
}

void CreateSchemeFile(const QString& path) {
  build(path, [](TConnection& c) {
    c.Exec(SchemaSql());
    c.Exec(SeedSql());
    c.Exec(HelpSql());
  });
}

void CreateSalesPrint(const QString& path) {
  build(path, [](TConnection& c) {
    c.Exec(QStringLiteral(
        "CREATE TABLE DocForms (f_id INTEGER PRIMARY KEY AUTOINCREMENT, DocFormIndex INTEGER, "
        "DocFormName TEXT COLLATE UNOCASE, DocFormSys BOOLEAN NOT NULL DEFAULT 0, DocFormFile BLOB, "
        "DateEdit DATETIME)"));
  });
}

void CreateDataPrint(const QString& path) {
  QString columns;
  for (int k = 1; k <= 12; ++k)
    columns += QStringLiteral(", QUERY%1 TEXT, NAMEPARAM%1 TEXT, PARAM%1 TEXT").arg(k);
  build(path, [&](TConnection& c) {
    c.Exec(QStringLiteral("CREATE TABLE PRINT_FORMS (ID INTEGER PRIMARY KEY AUTOINCREMENT, STATICKEY INTEGER, "
                          "TYPEID INTEGER, TYPESTR TEXT, USERFORM INTEGER, NAMEFORM TEXT COLLATE UNOCASE, "
                          "DATAFORM BLOB") +
           columns + QLatin1Char(')'));
  });
}

}  // namespace DatabaseFactory
