// The client list over 100,000 clients filed in 1,000 folders, for an
// administrator and for a user with 10,000 clients opened to him. Every figure
// is taken in a fresh process (this program started again with --child), the
// way a user meets the list after login, and the median of the runs is shown
// beside its goal: the first painted rows, the whole list ready for sort and
// filter, login to a ready main window, quick search, folder switches, a move
// of 1,000 clients with the list's reload, and the memory of the process.
#include <sys/resource.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <QTableView>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

#include "ClientFolders.h"
#include "DatabaseFactory.h"
#include "TConnection.h"
#include "TDataSet.h"
#include "TGrid.h"
#include "TMainForm.h"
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

double ms(const QElapsedTimer& t) { return t.nsecsElapsed() / 1e6; }

void report(const char* key, double value) { std::printf("%s %.1f\n", key, value); }

void login(const QString& role, int user) {
  TSession s;
  s.UserAccess = role;
  s.UserId = user;
  s.UserLogin = user == 1 ? QStringLiteral("admin") : QStringLiteral("Менеджер");
  s.LoggedIn = true;
  TSession::Current() = s;
}

// Paints the list's visible rows now, as the window system would.
void paint(TclientListForm& list) {
  list.listGrid->View()->viewport()->repaint();
}

// One fresh process: the list's first open and the steps after it.
int childList(const QString& path, const QString& role, int user) {
  TConnection c(path);
  c.Open();
  login(role, user);
  TclientListForm list(nullptr);
  list.resize(1200, 800);
  list.SetConnection(&c);
  list.show();
  QApplication::processEvents();

  QElapsedTimer t;
  t.start();
  list.LoadClients(0);
  paint(list);
  report("first_paint", ms(t));
  report("count_shown", list.ClientCount());
  list.WaitComplete();
  QApplication::processEvents();
  paint(list);
  report("whole_list", ms(t));
  report("rows", list.RowCount());

  t.restart();
  list.Search(QStringLiteral("клиент 4242"), 1);
  list.WaitComplete();
  report("search", ms(t));
  t.restart();
  list.LoadFolderClients(1);
  list.WaitComplete();
  paint(list);
  report("region", ms(t));
  t.restart();
  list.LoadFolderClients(500);
  list.WaitComplete();
  paint(list);
  report("district", ms(t));

  // 1,000 clients of the list (the user's own) into one folder, then the list read again.
  list.LoadClients(0);
  list.WaitComplete();
  QList<qint64> ids;
  TDataSet* q = list.clientListQuery;
  const int key = q->FieldIndex(QStringLiteral("f_InternalId"));
  for (int r = 0; r < q->RecordCount() && ids.size() < 1000; ++r) ids << q->ValueAt(r, key).toLongLong();
  const int target = c.Scalar(QStringLiteral("SELECT f_folder FROM Clients WHERE f_InternalId = @0"), {ids.first()}).toInt() == 999 ? 998 : 999;
  t.restart();
  const int moved = int(FolderStore::MoveClients(c, TSession::Current(), ids, target).Done.size());
  list.Reload();
  paint(list);
  report("move_first_paint", ms(t));
  list.WaitComplete();
  paint(list);
  report("move_whole", ms(t));
  report("moved", moved);
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  report("peak_mb", u.ru_maxrss / 1024.0);
  return 0;
}

// One fresh process: from a confirmed login to the main window with its list painted.
int childMain(const QString& path) {
  TConnection c(path);
  c.Open();
  login(kRoleAdmin, 1);
  QTemporaryDir programDir;
  QElapsedTimer t;
  t.start();
  TMainForm f;
  f.ProgramDir = programDir.path();
  f.LoadClientRegistry(&c);
  if (!f.FormShow()) return 1;
  f.show();
  QApplication::processEvents();
  f.ClientList->listGrid->View()->viewport()->repaint();
  report("main_ready", ms(t));
  f.ClientList->WaitComplete();
  report("main_whole_list", ms(t));
  return 0;
}

double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Runs this program with args `runs` times; the median of each reported figure.
QMap<QString, double> medians(const QStringList& args, int runs) {
  QMap<QString, std::vector<double>> all;
  for (int r = 0; r < runs; ++r) {
    QProcess p;
    p.start(QCoreApplication::applicationFilePath(), QStringList{QStringLiteral("--child")} + args);
    p.waitForFinished(-1);
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    if (p.exitCode() != 0) std::fprintf(stderr, "run failed: %s\n", qPrintable(QString::fromUtf8(p.readAllStandardError())));
    for (const QString& line : out.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
      const QStringList kv = line.split(QLatin1Char(' '));
      if (kv.size() == 2) all[kv[0]].push_back(kv[1].toDouble());
    }
  }
  QMap<QString, double> m;
  for (auto it = all.cbegin(); it != all.cend(); ++it) m[it.key()] = median(it.value());
  return m;
}

void line(const char* what, double value, const char* unit, double goal) {
  if (goal > 0)
    std::printf("  %-44s %8.0f %s   goal <= %.0f %s  %s\n", what, value, unit, goal, unit, value <= goal ? "met" : "MISSED");
  else
    std::printf("  %-44s %8.0f %s\n", what, value, unit);
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const QStringList args = app.arguments().mid(1);
  if (args.value(0) == QLatin1String("--child")) {
    if (args.value(1) == QLatin1String("main")) return childMain(args.value(2));
    const bool admin = args.value(1) == QLatin1String("admin");
    return childList(args.value(2), admin ? kRoleAdmin : kRoleUser, admin ? 1 : 2);
  }
  // Arguments: a database made by an earlier run (reused when it exists), the number of runs.
  QTemporaryDir dir;
  const QString path = args.size() > 0 ? args[0] : dir.filePath(QStringLiteral("bench.ovdb"));
  const int runs = std::max(3, args.value(1, QStringLiteral("3")).toInt());
  if (!QFile::exists(path)) fill(path);
  std::printf("%d clients in 1,000 folders; medians of %d runs, each in a fresh process\n", kClients, runs);

  for (const QString& who : {QStringLiteral("admin"), QStringLiteral("user")}) {
    const QMap<QString, double> m = medians({who, path}, runs);
    const bool admin = who == QLatin1String("admin");
    std::printf("%s: %.0f rows, count shown with the first rows %.0f\n",
                admin ? "administrator" : "user with 10,000 clients", m.value("rows"), m.value("count_shown"));
    line("open to the first painted rows", m.value("first_paint"), "ms", admin ? 300 : 0);
    line("open to the whole list (sort, filter ready)", m.value("whole_list"), "ms", admin ? 800 : 0);
    line("quick search by name", m.value("search"), "ms", 500);
    line("switch to a region (100 folders)", m.value("region"), "ms", 500);
    line("switch to a district", m.value("district"), "ms", 500);
    std::printf("  move %.0f clients with the list's reload:\n", m.value("moved"));
    line("  to the first painted rows", m.value("move_first_paint"), "ms", 0);
    line("  to the whole list", m.value("move_whole"), "ms", 2000);
    line("peak memory of the process", m.value("peak_mb"), "MB", 300);
  }
  const QMap<QString, double> m = medians({QStringLiteral("main"), path}, runs);
  std::printf("main window (administrator):\n");
  line("login confirmed to a ready main window", m.value("main_ready"), "ms", 1000);
  line("login confirmed to the whole list", m.value("main_whole_list"), "ms", 0);
  return 0;
}
