// Opening clients to users: all of 100,000 clients to one user, and a
// folder's rights for three users over the 10,000 clients of its subtree.
// Each run starts from a fresh copy of the filled database file.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>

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
  for (int i = 0; i < clients; ++i)
    c.Exec(QStringLiteral("INSERT INTO Clients (f_InternalId, f_Name, f_folder) VALUES (@0, @1, @2)"),
           {1000 + i * 7, QStringLiteral("ООО «Клиент %1»").arg(i), i < folderClients ? 1 + i % 3 : 4});
  // Some clients already have openings for other users.
  c.Exec(QStringLiteral("INSERT INTO ClientUsers (f_client, f_user) SELECT f_InternalId, 2 FROM Clients WHERE f_Id % 10 = 0"));
  t.Commit();
}

double run(const QString& base, const QString& work, const std::function<void(TConnection&)>& job) {
  double best = 1e9;
  for (int r = 0; r < 3; ++r) {
    QFile::remove(work);
    QFile::copy(base, work);
    TConnection c(work);
    c.Open();
    QElapsedTimer t;
    t.start();
    job(c);
    best = std::min(best, t.nsecsElapsed() / 1e6);
  }
  return best;
}
}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QTemporaryDir dir;
  const QString base = dir.filePath(QStringLiteral("base.ovdb"));
  const QString work = dir.filePath(QStringLiteral("work.ovdb"));
  fill(base, 100000, 10000);

  int rows = 0;
  const double all = run(base, work, [&](TConnection& c) {
    const TGrantResult r = ClientAccess::GrantAllClients(c, 3, 1);
    if (!r.Ok()) std::fprintf(stderr, "%s\n", qPrintable(r.Error));
    rows = c.Scalar(QStringLiteral("SELECT count(*) FROM ClientUsers WHERE f_user = 3")).toInt();
  });
  std::printf("grant all clients to one user: %d clients, %d rows, best of 3: %.0f ms\n", 100000, rows, all);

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
  std::printf("save folder rights, 3 users over %d clients: %d rows, best of 3: %.0f ms\n", 10000, rows, folder);
  return 0;
}
