// A folder of 10,000 clients with 20,000 contacts exported to a workbook, and
// a mailing group "основной и контакты" built from a list of 100,000 clients
// with 100,000 contacts (goal 2 s each).
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>

#include "BenchSupport.h"
#include "ClientMailLists.h"
#include "DatabaseFactory.h"
#include "FolderExport.h"
#include "TConnection.h"
#include "TDataSet.h"
#include "TSession.h"

namespace {

// The goal is in milliseconds. The name passes through fromUtf8 because it arrives as a plain char
// string.
void step(const char* name, double goalMs, const std::function<void()>& work) {
  Bench::Measure(QString::fromUtf8(name), goalMs, work);
}

// Clients get f_InternalId from 1 to the given count, and contacts point back through f_Client
// with the same number. One transaction spans the inserts of both tables, so nothing is committed
// until the last line.
void fill(TConnection& c, int clients, int contactsPerClient, int folder) {
  TTransaction t(c);
  for (int i = 1; i <= clients; ++i) {
    // Every fifth client is stored with a null e-mail: of 10,000 clients, 2,000 have no address.
    c.Exec(QStringLiteral("INSERT INTO Clients (f_InternalId, f_Name, f_Phone, f_EMail, f_Web, f_UrFullAddress, "
                          "f_folder) VALUES (@0, @1, @2, @3, @4, @5, @6)"),
           {i, QStringLiteral("ООО Клиент номер %1").arg(i), QStringLiteral("+7 495 %1").arg(1000000 + i),
            i % 5 == 0 ? QString() : QStringLiteral("client%1@example.ru").arg(i), QStringLiteral("client%1.ru").arg(i),
            QStringLiteral("Москва, ул. Тверская, д. %1").arg(i % 300), folder});
    // The phone term i * 2 + k stays distinct for up to two contacts per client: client 1 gets
    // 2000002 and 2000003, client 2 starts at 2000004. The second contact of every third client
    // has no e-mail; with one contact per client k is only 0, so there each contact has an
    // address.
    for (int k = 0; k < contactsPerClient; ++k)
      c.Exec(QStringLiteral("INSERT INTO Contacts (f_Client, f_WorkPhone, f_EMail) VALUES (@0, @1, @2)"),
             {i, QStringLiteral("+7 495 %1").arg(2000000 + i * 2 + k),
              k == 1 && i % 3 == 0 ? QString() : QStringLiteral("person%1.%2@example.ru").arg(i).arg(k)});
  }
  t.Commit();
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  // Each run is a fresh process with a database of its own.
  if (!Bench::IsChild(argc, argv)) return Bench::RunAndReport({}, Bench::Runs());
  // Declared outside the two blocks below, so the connections they open are destroyed before the
  // folder is removed.
  QTemporaryDir dir;
  // Taken by reference, so the rights set here are also seen by code that asks Bench::Session()
  // itself.
  TSession& s = Bench::Session();
  s.LoggedIn = true;
  s.UserId = 1;
  s.UserAccess = kRoleAdmin;
  {
    const QString path = dir.filePath(QStringLiteral("export.ovdb"));
    DatabaseFactory::CreateDatabase(path, QStringLiteral("admin"));
    TConnection c(path);
    c.Open();
    c.Exec(QStringLiteral("INSERT INTO Folders (f_name, f_parent, f_clientCount) VALUES ('Москва', 0, 0)"));
    // Must be read before fill() inserts further rows, as it is the id of the latest insert.
    const int folder = int(c.LastInsertId());
    fill(c, 10000, 2, folder);
    int rows = 0;
    step("folder export: 10,000 clients, 20,000 contacts", 2000, [&] {
      // Reading the rows and writing the workbook are both inside the measured work; filling the
      // database is not.
      const QVector<FolderExport::TRow> r = FolderExport::Rows(c, s, folder);
      FolderExport::Write(dir.filePath(QStringLiteral("Москва.xlsx")), r);
      rows = int(r.size());
    });
    std::printf("  rows written: %d\n", rows);
  }
  {
    const QString path = dir.filePath(QStringLiteral("mails.ovdb"));
    DatabaseFactory::CreateDatabase(path, QStringLiteral("admin"));
    TConnection c(path);
    c.Open();
    // Folder 0 and one contact per client: 80,000 client addresses and 100,000 contact addresses
    // go in.
    fill(c, 100000, 1, 0);
    // The list as the client list holds it.
    TDataSet list(&c);
    list.SQL = QStringLiteral("SELECT f_InternalId, f_EMail FROM Clients ORDER BY f_Id");
    list.Open();
    QVector<ClientMailLists::TListedClient> clients;
    // The list is copied into memory before the timing starts, so the figure covers BuildGroup
    // alone.
    for (int r = 0; r < list.RecordCount(); ++r)
      clients.push_back({list.ValueAt(r, 0).toLongLong(), list.ValueAt(r, 1).toString()});
    int stored = 0;
    step("mailing group from 100,000 clients, 100,000 contacts", 2000, [&] {
      ClientMailLists::BuildGroup(c, s, QStringLiteral("Все"), clients, true, &stored);
    });
    std::printf("  addresses stored: %d\n", stored);
  }
  return 0;
}
