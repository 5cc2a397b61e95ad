/*
 * Builds the program's database files out of SQL text and XML templates compiled into this
 * library, and adds the unlisted-clients list to a database that lacks it. Each Create function
 * hands a filling lambda to build, which runs it in one transaction on a temporary file and only
 * then gives that file its final name. The resources must be registered before the first read, so
 * both functions that read them do this themselves. The unlisted-clients part cuts its table and
 * triggers out of the same schema text, so a new database and an upgraded one get the same
 * definitions.
 */
#include "DatabaseFactory.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>

#include "Errors.h"
#include "PasswordHash.h"
#include "Settings.h"
#include "TConnection.h"

// The schema lives in a resource of this static library; it must be
// registered by hand, outside any namespace.
static void initSchemaResource() { Q_INIT_RESOURCE(schema); }

namespace {

QString resourceText(const QString& name) {
  // The comma expression registers the resources once, when this static is first initialised;
  // before that no ":/" path of this library can be opened.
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
  // A leftover of an interrupted run would already hold tables, and the plain CREATE TABLE
  // statements would fail on them.
  QFile::remove(temp);
  QDir().mkpath(QFileInfo(path).absolutePath());
  {
    // The block ends before the rename so that the transaction and then the connection are
    // destroyed first: Windows refuses to rename a file that is held open. If fill throws, path
    // has not been touched yet.
    TConnection c(temp);
    c.Open(true);
    TTransaction t(c);
    fill(c);
    t.Commit();
  }
  // QFile::rename does not overwrite an existing file, so the old one has to go first.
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

namespace {

// The list of the clients nobody is listed for as the schema defines it.
struct TUnlistedSchema {
  QString Table;        // its CREATE TABLE
  QStringList Names;    // its triggers' names
  QStringList Triggers;  // their CREATE TRIGGER statements
};

// Parsed out of the schema on the first call and kept for the life of the process. Names and
// Triggers are filled together, so the same index in both means the same trigger.
const TUnlistedSchema& unlistedSchema() {
  static const TUnlistedSchema made = [] {
    TUnlistedSchema u;
    const QString schema = SchemaSql();
    // The match runs to the first semicolon, so this table's definition in the schema may not
    // contain one earlier, not even inside a comment.
    static const QRegularExpression table(QStringLiteral("CREATE TABLE UnlistedClients \\([^;]*;"));
    // A trigger's body spans lines and holds semicolons of its own, hence the dot that matches
    // newlines and the shortest match up to "END;". A CASE closed by "END;" inside a body would
    // cut the statement short there.
    static const QRegularExpression trigger(QStringLiteral("CREATE TRIGGER (trUnlisted\\w+) .*?\\bEND;"),
                                            QRegularExpression::DotMatchesEverythingOption);
    for (auto it = trigger.globalMatch(schema); it.hasNext();) {
      const QRegularExpressionMatch m = it.next();
      u.Names << m.captured(1);
      u.Triggers << m.captured(0);
    }
    u.Table = table.match(schema).captured(0);
    return u;
  }();
  return made;
}

}  // namespace

bool UnlistedClientsKept(TConnection& c) {
  const TUnlistedSchema& u = unlistedSchema();
  // Without the test for an empty list, a schema text with no such triggers would compare 0 with 0
  // and count as complete.
  return !u.Names.isEmpty() && c.SchemaObjects(QStringLiteral("trigger"), u.Names) == u.Names.size();
}

void AddUnlistedClients(TConnection& c) {
  const TUnlistedSchema& u = unlistedSchema();
  if (u.Table.isEmpty() || u.Triggers.isEmpty()) throw TAppError(QStringLiteral("В схеме нет списка открытых клиентов"));
  // This first look spares a complete database the transaction. It is repeated inside because the
  // answer can change before the transaction begins.
  if (UnlistedClientsKept(c)) return;
  TTransaction t(c);
  if (UnlistedClientsKept(c)) return;  // another workstation was first
  // Some of the triggers may exist already, and CREATE TRIGGER fails on a name in use.
  for (const QString& name : u.Names) c.Exec(QStringLiteral("DROP TRIGGER IF EXISTS ") + name);
  // replace changes the string it is called on, so it works on a copy and the cached statement
  // stays as the schema has it.
  c.Exec(QString(u.Table).replace(QStringLiteral("CREATE TABLE "), QStringLiteral("CREATE TABLE IF NOT EXISTS ")));
  // Rows found here were kept without the full set of triggers, so the list is computed anew.
  c.Exec(QStringLiteral("DELETE FROM UnlistedClients"));
  // With clients 1, 2 and 3 and ClientUsers rows for 1 and 3, only 2 is inserted. EXCEPT also
  // drops duplicates.
  c.Exec(QStringLiteral("INSERT INTO UnlistedClients (f_client) SELECT f_InternalId FROM Clients WHERE f_InternalId IS NOT NULL "
                        "EXCEPT SELECT f_client FROM ClientUsers"));
  // The triggers are what UnlistedClientsKept looks for, so they are committed together with the
  // filled list, never ahead of it.
  for (const QString& sql : u.Triggers) c.Exec(sql);
  t.Commit();
}

QString DefaultAdminPassword() {
  // qgetenv gives an empty array for a variable that is unset as well as for an empty one, so both
  // lead to the default.
  const QByteArray env = qgetenv("ORVANTA_ADMIN_PASSWORD");
  return env.isEmpty() ? QStringLiteral("admin") : QString::fromUtf8(env);
}

void CreateDatabase(const QString& path, const QString& adminPassword) {
  // Hashed before build starts, so an exception here leaves no file behind.
  const QString hash = PasswordHash::Hash(adminPassword);
  build(path, [&](TConnection& c) {
    c.Exec(SchemaSql());
    c.Exec(SeedSql());
    c.Exec(QStringLiteral(
               "INSERT INTO Users (f_Login, f_Password, f_Access, f_mayChangeCollections, "
               "f_delitShablon, f_can_reestr, f_can_sklad, f_can_report, f_can_calendar, "
               "f_can_sender, f_SokrFioKont, f_clientDostup, f_rememberTime) "
               "VALUES (@0, @1, @2, 1, 1, 1, 1, 1, 1, 1, '1', '1', @3)"),
           {QStringLiteral("admin"), hash, QStringLiteral("администратор"), QVariant(Settings::kNewUserReminderLead)});
  });
}

void CreateSchemeFile(const QString& path) {
  build(path, [](TConnection& c) {
    c.Exec(SchemaSql());
    c.Exec(SeedSql());
    c.Exec(HelpSql());
  });
}

// Takes the bare name, without folder or extension. It registers the resources itself because
// CreateSalesPrint reaches it without going through resourceText.
QByteArray TemplateBytes(const QString& name) {
  static const bool ready = (initSchemaResource(), true);
  Q_UNUSED(ready);
  QFile f(QStringLiteral(":/templates/") + name + QStringLiteral(".xml"));
  if (!f.open(QIODevice::ReadOnly)) throw TAppError(QStringLiteral("Не найден ресурс ") + name);
  return f.readAll();
}

// Each name is both the stored DocFormName and the name of the XML resource, so changing one here
// requires renaming its file too.
const QVector<TShippedTemplate>& ShippedTemplates() {
  static const QVector<TShippedTemplate> list = {
      {1001, QStringLiteral("Счет")},
      {1002, QStringLiteral("Акт")},
      {1003, QStringLiteral("Договор")},
      {1004, QStringLiteral("Счет-фактура")},
      {1005, QStringLiteral("Товарная накладная")},
  };
  return list;
}

void CreateSalesPrint(const QString& path) {
  build(path, [](TConnection& c) {
    c.Exec(QStringLiteral(
        "CREATE TABLE DocForms (f_id INTEGER PRIMARY KEY AUTOINCREMENT, DocFormIndex INTEGER, "
        "DocFormName TEXT COLLATE UNOCASE, DocFormSys BOOLEAN NOT NULL DEFAULT 0, DocFormFile BLOB, "
        "DateEdit DATETIME)"));
    for (const auto& t : ShippedTemplates())
      c.Exec(QStringLiteral("INSERT INTO DocForms (DocFormIndex, DocFormName, DocFormSys, DocFormFile, DateEdit) "
                            "VALUES (@0, @1, 1, @2, @3)"),
             {t.Index, t.Name, TemplateBytes(t.Name), QStringLiteral("2026-12-01 00:00:00")});
  });
}

void CreateDataPrint(const QString& path) {
  QString columns;
  // One arg call fills every %1: k = 1 adds ", QUERY1 TEXT, NAMEPARAM1 TEXT, PARAM1 TEXT". The
  // leading comma continues the list after DATAFORM.
  for (int k = 1; k <= 12; ++k)
    columns += QStringLiteral(", QUERY%1 TEXT, NAMEPARAM%1 TEXT, PARAM%1 TEXT").arg(k);
  build(path, [&](TConnection& c) {
    c.Exec(QStringLiteral("CREATE TABLE PRINT_FORMS (ID INTEGER PRIMARY KEY AUTOINCREMENT, STATICKEY INTEGER, "
                          "TYPEID INTEGER, TYPESTR TEXT, USERFORM INTEGER, NAMEFORM TEXT COLLATE UNOCASE, "
                          "DATAFORM BLOB") +
           columns + QLatin1Char(')'));
    // The shipped client forms; their statements take the client's number as @0.
    const QString client = QStringLiteral(
        "SELECT f_InternalId, f_Name, f_ShortName, f_INN, f_KPP, f_OGNR, f_OKPO, f_UrFullAddress, "
        "f_FactFullAddress, f_CorrFullAddress, f_CorrIndex, f_Phone, f_Fax, f_EMail, f_Web, f_Note "
        "FROM Clients WHERE f_InternalId = @0");
    // One "column=caption" line for each column of the SELECT above, so the two have to change
    // together.
    const QString clientAliases = QStringLiteral(
        "f_InternalId=Номер\r\nf_Name=Наименование\r\nf_ShortName=Краткое наименование\r\nf_INN=ИНН\r\n"
        "f_KPP=КПП\r\nf_OGNR=ОГРН\r\nf_OKPO=ОКПО\r\nf_UrFullAddress=Юридический адрес\r\n"
        "f_FactFullAddress=Фактический адрес\r\nf_CorrFullAddress=Почтовый адрес\r\nf_CorrIndex=Индекс\r\n"
        "f_Phone=Телефон\r\nf_Fax=Факс\r\nf_EMail=E-mail\r\nf_Web=Сайт\r\nf_Note=Примечание");
    // The @0 inside the stored statements is bound as plain text here and is not a parameter of
    // this INSERT. Query slots 3 to 12 stay NULL.
    c.Exec(QStringLiteral("INSERT INTO PRINT_FORMS (ID, STATICKEY, TYPEID, TYPESTR, USERFORM, NAMEFORM, DATAFORM, "
                          "QUERY1, NAMEPARAM1, PARAM1, QUERY2, NAMEPARAM2, PARAM2) "
                          "VALUES (1, 1, 1, 'Клиент', 0, 'Карточка клиента', @0, @1, 'Клиент', @2, @3, 'Контакты', @4)"),
           {TemplateBytes(QStringLiteral("Карточка клиента")), client, clientAliases,
            QStringLiteral("SELECT f_FullName, coalesce(f_WorkPhone, f_MobilePhone) AS f_Phone, f_EMail "
                           "FROM Contacts WHERE f_Client = @0 ORDER BY f_FullName"),
            QStringLiteral("f_FullName=ФИО\r\nf_Phone=Телефон\r\nf_EMail=E-mail")});
    // The second statement has no @0, since the sender does not depend on the client. coalesce
    // passes over NULL only; an empty string is taken as a value.
    c.Exec(QStringLiteral("INSERT INTO PRINT_FORMS (ID, STATICKEY, TYPEID, TYPESTR, USERFORM, NAMEFORM, DATAFORM, "
                          "QUERY1, NAMEPARAM1, PARAM1, QUERY2, NAMEPARAM2, PARAM2) "
                          "VALUES (2, 2, 1, 'Клиент', 0, 'Конверт', @0, @1, 'Клиент', @2, @3, 'Отправитель', @4)"),
           {TemplateBytes(QStringLiteral("Конверт")),
            QStringLiteral("SELECT f_Name, coalesce(f_CorrFullAddress, f_FactFullAddress, f_UrFullAddress) AS f_Address, "
                           "coalesce(f_CorrIndex, f_FactIndex, f_UrIndex) AS f_Index FROM Clients WHERE f_InternalId = @0"),
            QStringLiteral("f_Name=Наименование\r\nf_Address=Адрес\r\nf_Index=Индекс"),
            QStringLiteral("SELECT coalesce(f_shortName, f_Name) AS f_Name, coalesce(f_AddressKor, f_Address) AS f_Address, "
                           "coalesce(f_AddressKorIndex, f_AddressIndex) AS f_Index FROM UserInfo WHERE f_current = 1"),
            QStringLiteral("f_Name=Наименование\r\nf_Address=Адрес\r\nf_Index=Индекс")});
  });
}

}  // namespace DatabaseFactory
