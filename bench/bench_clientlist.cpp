// The client list over 100,000 clients filed in 1,000 folders, for an
// administrator and for a user with 10,000 clients opened to him: open the
// list, quick search by name, switch folder, move 1,000 clients to another
// folder. Goals: 0.5 s per step, 2 s for the move. Best of three runs.
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>

#include "ClientFolders.h"
#include "DatabaseFactory.h"
#include "TConnection.h"
#include "TDataSet.h"
#include "TSession.h"
#include "TclientListForm.h"

namespace {

constexpr int kClients = 100000;
constexpr int kGranted = 10000;

// 10 top folders, 9 below each, 10 below each of those: 1,000 folders.
void fill(const QString& path) {
  DatabaseFactory::CreateDatabase(path, QStringLiteral("admin"));
  TConnection c(path);
  c.Open();
  TTransaction t(c);
  c.Exec(QStringLiteral("INSERT INTO Users (f_Id, f_Login, f_Access) VALUES (2, 'Менеджер', 'пользователь'), "
                        "(3, 'Другой', 'пользователь')"));
  int id = 0;
  QList<int> top, middle;
  for (int i = 0; i < 10; ++i) {
    c.Exec(QStringLiteral("INSERT INTO Folders (f_id, f_name, f_parent) VALUES (@0, @1, 0)"), {++id, QStringLiteral("Регион %1").arg(i)});
    top << id;
  }
  for (int p : top)
    for (int i = 0; i < 9; ++i) {
      c.Exec(QStringLiteral("INSERT INTO Folders (f_id, f_name, f_parent) VALUES (@0, @1, @2)"), {++id, QStringLiteral("Город %1").arg(i), p});
      middle << id;
    }
  for (int p : middle)
    for (int i = 0; i < 10; ++i)
      c.Exec(QStringLiteral("INSERT INTO Folders (f_id, f_name, f_parent) VALUES (@0, @1, @2)"), {++id, QStringLiteral("Район %1").arg(i), p});
  c.Exec(QStringLiteral("INSERT INTO OtherTypes (f_Id, f_TypeName, f_TypeTip, f_ValueType) VALUES (1, 'Отрасль', '1', 'String'), "
                        "(2, 'Договор до', '1', 'Date'), (3, 'Оборот', '1', 'Float')"));
  for (int i = 0; i < 200; ++i)
    c.Exec(QStringLiteral("INSERT INTO CollectionValue (f_Collection, f_Value) VALUES (@0, @1)"), {i % 20, QStringLiteral("Значение %1").arg(i)});
  // The two folders the bench moves clients between keep them the users' own.
  c.Exec(QStringLiteral("INSERT INTO FoldersAccess (f_folder, f_user, f_edit, f_view) VALUES (998, 2, 1, 1), (998, 3, 1, 1), "
                        "(999, 2, 1, 1), (999, 3, 1, 1)"));
  for (int i = 0; i < kClients; ++i) {
    const qint64 n = 1000 + qint64(i) * 7;
    c.Exec(QStringLiteral("INSERT INTO Clients (f_InternalId, f_Name, f_ShortName, f_INN, f_Phone, f_EMail, f_folder, f_Type, "
                          "f_Activity, f_createDate, f_vladelec, f_UrFullAddress) VALUES (@0, @1, @2, @3, '+7 495 123-45-67', @4, "
                          "@5, @6, @7, @8, 'admin', 'г. Москва, ул. Тверская, д. 1')"),
           {n, QStringLiteral("ООО «Клиент %1»").arg(i), QStringLiteral("Клиент %1").arg(i), QStringLiteral("77%1").arg(i, 8, 10, QLatin1Char('0')),
            QStringLiteral("c%1@почта.рф").arg(i), 1 + i % 1000, QString::number(1 + i % 200), QString::number(1 + (i * 3) % 200),
            QStringLiteral("2023-%1-15 10:00:00").arg(1 + i % 12, 2, 10, QLatin1Char('0'))});
    if (i % 2 == 0)
      c.Exec(QStringLiteral("INSERT INTO OtherList (f_Type, f_Client, f_Value) VALUES (1, @0, @1)"), {n, QString::number(1 + i % 200)});
    if (i % 3 == 0) c.Exec(QStringLiteral("INSERT INTO Relations (f_Client, f_Date) VALUES (@0, '2024-01-01 00:00:00')"), {n});
    // Every client is someone's; one in ten is also the manager's.
    c.Exec(QStringLiteral("INSERT INTO ClientUsers (f_client, f_user, f_allowEdit) VALUES (@0, 3, 1)"), {n});
    if (i % (kClients / kGranted) == 0) c.Exec(QStringLiteral("INSERT INTO ClientUsers (f_client, f_user, f_allowEdit) VALUES (@0, 2, 1)"), {n});
  }
  t.Commit();
}

double best(const std::function<void()>& job, const std::function<void()>& before = {}) {
  double b = 1e9;
  for (int r = 0; r < 3; ++r) {
    if (before) before();
    QElapsedTimer t;
    t.start();
    job();
    b = std::min(b, t.nsecsElapsed() / 1e6);
  }
  return b;
}

void run(TConnection& c, const QString& who, const QString& role, int user) {
  TSession s;
  s.UserAccess = role;
  s.UserId = user;
  s.LoggedIn = true;
  TSession::Current() = s;
  TclientListForm list(nullptr);
  list.SetConnection(&c);
  const double open = best([&] { list.LoadClients(0); });
  const int all = list.RowCount();
  const double search = best([&] { list.Search(QStringLiteral("клиент 4242"), 1); });
  const int found = list.RowCount();
  const double region = best([&] { list.LoadFolderClients(1); });
  const int inRegion = list.RowCount();
  const double district = best([&] { list.LoadFolderClients(500); });
  // 1,000 clients of the list (the user's own) into one folder and back.
  list.LoadClients(0);
  QList<qint64> ids;
  TDataSet* q = list.clientListQuery;
  const int key = q->FieldIndex(QStringLiteral("f_InternalId"));
  for (int r = 0; r < q->RecordCount() && ids.size() < 1000; ++r) ids << q->ValueAt(r, key).toLongLong();
  int moved = 0;
  int target = 999;
  const double move = best([&] {
    moved = int(FolderStore::MoveClients(c, TSession::Current(), ids, target).Done.size());
  }, [&] { target = target == 999 ? 998 : 999; });
  std::printf("%s: open list %d rows %.0f ms; search by name %d rows %.0f ms; switch to a region (100 folders) %d rows "
              "%.0f ms; switch to a district %.0f ms; move %d clients %.0f ms\n",
              qPrintable(who), all, open, found, search, inRegion, region, district, moved, move);
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  // An argument names a database made by an earlier run, which is reused.
  QTemporaryDir dir;
  const QString path = argc > 1 ? QString::fromLocal8Bit(argv[1]) : dir.filePath(QStringLiteral("bench.ovdb"));
  if (!QFile::exists(path)) fill(path);
  TConnection c(path);
  c.Open();
  run(c, QStringLiteral("user with 10,000 clients"), kRoleUser, 2);
  run(c, QStringLiteral("administrator"), kRoleAdmin, 1);
  return 0;
}
