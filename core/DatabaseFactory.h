#pragma once
#include <QString>
#include <QVector>
#include <QByteArray>

class TConnection;

// Makes the program's database files from the schema shipped with it.
namespace DatabaseFactory {

QString SchemaSql();  // every table and index of the data file
QString SeedSql();    // the rows a new database needs
QString HelpSql();    // the reference quick-help texts, one row per topic

// A new data file with its seed rows and one administrator "admin" with the
// given password. Written under a temporary name and renamed, so a failure
// leaves no half-made database. Throws TAppError.
void CreateDatabase(const QString& path, const QString& adminPassword);
// The reference schema file: the same tables and seed rows, no users, and the
// quick-help texts (a database gets them from the upgrade at its first start).
void CreateSchemeFile(const QString& path);
// The template database sales.print and the print-form database data.print.
// The reference document templates that sales.print ships (system templates).
struct TShippedTemplate {
  int Index;     // DocFormIndex
  QString Name;  // DocFormName
};
const QVector<TShippedTemplate>& ShippedTemplates();
// The bytes of a shipped template or print form by its name.
QByteArray TemplateBytes(const QString& name);
void CreateSalesPrint(const QString& path);
void CreateDataPrint(const QString& path);

// The list of the clients nobody is listed for (table UnlistedClients and
// the triggers that keep it) in a database made before it had them: made,
// filled from the clients and their openings, all in one transaction. Does
// nothing when every trigger is there. Throws TAppError.
void AddUnlistedClients(TConnection& c);
// Whether the database has every trigger that keeps that list.
bool UnlistedClientsKept(TConnection& c);

// The administrator's first password: the environment variable
// ORVANTA_ADMIN_PASSWORD, or "admin".
QString DefaultAdminPassword();

}  // namespace DatabaseFactory
