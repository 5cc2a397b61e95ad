// Opening clients to users: all of 100,000 clients to one user, and a
// folder's rights for three users over the 10,000 clients of its subtree.
// Each run is a fresh process working on a fresh copy of the filled database
// file. Goal: 1 s each (a bulk change the administrator waits for, as the
// delete of a parameter type with 100,000 values).
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>

#include "BenchSupport.h"
#include "ClientAccess.h"
#include "DatabaseFactory.h"
#include "TConnection.h"

namespace {
void fill(const QString& path, int clients, int folderClients) {
  DatabaseFactory::CreateDatabase(path, QStringLiteral("admin"));
  TConnection c(path);
  c.Open();
  TTransaction t(c);
  for (int u = 0; u < 3; ++u)
    c.Exec(QStringLiteral("INSERT INTO Users (f_Login, f_Access) VALUES (@0, 'пользователь')"),
           {QStringLiteral("Сотрудник %1").arg(u)});
  // Folder 1 with two subfolders holds the first folderClients clients; the rest are elsewhere.
  c.Exec(QStringLiteral("INSERT INTO Folders (f_id, f_name, f_parent) VALUES (1, 'Москва', 0), (2, 'Центр', 1), "
                        "(3, 'Север', 1), (4, 'Склад', 0)"));
  Bench::TClients all;
  all.Count = clients;
  Bench::FillClients(c, all);
  c.Exec(QStringLiteral("UPDATE Clients SET f_folder = CASE WHEN f_Id <= @0 THEN 1 + (f_Id - 1) % 3 ELSE 4 END"),
         {folderClients});
  // Some clients already have openings for other users.
  c.Exec(QStringLiteral("INSERT INTO ClientUsers (f_client, f_user) SELECT f_InternalId, 2 FROM Clients WHERE f_Id % 10 = 0"));
  t.Commit();
}

// One run: a fresh copy of the filled file, then the job timed once.
double run(const QString& base, const QString& work, const std::function<void(TConnection&)>& job) {
  QFile::remove(work);
  QFile::copy(base, work);
  TConnection c(work);
  c.Open();
  return Bench::TimeMs([&] { job(c); });
}
}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QTemporaryDir dir;
  if (!Bench::IsChild(argc, argv)) {
    const QString base = dir.filePath(QStringLiteral("base.ovdb"));
    fill(base, 100000, 10000);
    return Bench::RunAndReport({base}, Bench::Runs());
  }
  const QString base = Bench::ChildArgs(argc, argv).value(0);
  const QString work = dir.filePath(QStringLiteral("work.ovdb"));

  int rows = 0;
  const double all = run(base, work, [&](TConnection& c) {
    const TGrantResult r = ClientAccess::GrantAllClients(c, 3, 1);
    if (!r.Ok()) std::fprintf(stderr, "%s\n", qPrintable(r.Error));
    rows = c.Scalar(QStringLiteral("SELECT count(*) FROM ClientUsers WHERE f_user = 3")).toInt();
  });
  Bench::Emit(QStringLiteral("grant all clients to one user: %1 clients, %2 rows").arg(100000).arg(rows), all, 1000);

  const double folder = run(base, work, [&](TConnection& c) {
    QVector<TFolderRight> rights = ClientAccess::ReadFolderRights(c, 1);
    for (TFolderRight& r : rights) {
      r.View = r.User >= 2;
      r.Edit = r.User == 2;
    }
    const QList<int> folders = ClientAccess::FolderWithSubfolders(c, 1);
    ClientAccess::SaveFolderRows(c, folders, rights);
    const TGrantResult r = ClientAccess::ApplyFolderRights(c, folders, rights);
    if (!r.Ok()) std::fprintf(stderr, "%s\n", qPrintable(r.Error));
    rows = c.Scalar(QStringLiteral("SELECT count(*) FROM ClientUsers c JOIN Clients k ON k.f_InternalId = c.f_client "
                                   "WHERE k.f_folder <> 4")).toInt();
  });
  Bench::Emit(QStringLiteral("save folder rights, 3 users over %1 clients: %2 rows").arg(10000).arg(rows), folder, 1000);
  return 0;
}
