// The client list over many clients (100,000 unless a number is given, say
// 1000000) filed in 1,000 folders, for an administrator and for a user with
// 10,000 clients opened to him. Every figure is taken in a fresh process, the
// way a user meets the list after login: the first painted rows (at any size
// within 0.3 s: the first screen does not wait for the rest), the whole list
// ready for sort and filter, quick search, folder switches, a move of 1,000
// clients with the list's reload, the peak memory of the process (at a
// million within 500 MB), and login to a ready main window: its list painted,
// the client card loaded after it.
//
// Every figure with a goal at 100,000 clients has one at every size: what
// reads the whole file (the administrator's whole list, search, a region, a
// move with the reload) in proportion to the clients, what reads only the
// rows shown or a user's own clients (first rows, a district, all of the
// user's figures) the same at every size.
//
// bench_clientlist [clients] [database]: the database of a size is filled
// once and kept beside the program (data/clientlist-<clients>.ovdb) unless
// one is named; a million clients take a few minutes to fill.
#include <sys/resource.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTableView>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>

#include "BenchSupport.h"
#include "ClientFolders.h"
#include "DatabaseFactory.h"
#include "TConnection.h"
#include "TDataSet.h"
#include "TGrid.h"
#include "TMainClientsPage.h"
#include "TMainForm.h"
#include "TSession.h"
#include "TclientEditorForm.h"
#include "TclientListForm.h"

namespace {

constexpr int kDefaultClients = 100000;
constexpr int kGranted = 10000;  // clients opened to the user, at any size
constexpr int kFolders = 1000;

// 10 top folders, 9 below each, 10 below each of those: 1,000 folders. The
// clients come from the benches' shared filler; client i (number 1000 + 7 i)
// has a type and an activity, one in two a parameter value, one in three a
// relation; every client is the other user's, one in (clients / 10,000) the
// manager's too. Written under a temporary name and renamed when complete.
void fill(const QString& path, int clients) {
  const QString part = path + QStringLiteral(".part");
  QFile::remove(part);
  DatabaseFactory::CreateDatabase(part, QStringLiteral("admin"));
  {
    TConnection c(part);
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
    Bench::TClients how;
    how.Count = clients;
    how.CreateDate.clear();  // spread over five years
    how.Folders = kFolders;
    how.Owner = QStringLiteral("admin");
    Bench::FillClients(c, how);
    // i of a client from its number.
    const QString i = QStringLiteral("((f_InternalId - 1000) / 7)");
    c.Exec(QStringLiteral("UPDATE Clients SET f_Type = CAST(1 + %1 % 200 AS TEXT), f_Activity = CAST(1 + (%1 * 3) % 200 AS TEXT)").arg(i));
    c.Exec(QStringLiteral("INSERT INTO OtherList (f_Type, f_Client, f_Value) SELECT 1, f_InternalId, CAST(1 + %1 % 200 AS TEXT) "
                          "FROM Clients WHERE %1 % 2 = 0").arg(i));
    c.Exec(QStringLiteral("INSERT INTO Relations (f_Client, f_Date) SELECT f_InternalId, '2024-01-01 00:00:00' FROM Clients "
                          "WHERE %1 % 3 = 0").arg(i));
    c.Exec(QStringLiteral("INSERT INTO ClientUsers (f_client, f_user, f_allowEdit) SELECT f_InternalId, 3, 1 FROM Clients"));
    c.Exec(QStringLiteral("INSERT INTO ClientUsers (f_client, f_user, f_allowEdit) SELECT f_InternalId, 2, 1 FROM Clients "
                          "WHERE %1 % @0 = 0").arg(i),
           {std::max(1, clients / kGranted)});
    t.Commit();
  }
  QFile::remove(path);
  QFile::rename(part, path);
}

double ms(const QElapsedTimer& t) { return t.nsecsElapsed() / 1e6; }

void login(const QString& role, int user) {
  TSession s;
  s.UserAccess = role;
  s.UserId = user;
  s.UserLogin = user == 1 ? QStringLiteral("admin") : QStringLiteral("Менеджер");
  s.LoggedIn = true;
  Bench::Session() = s;
}

// Paints the list's visible rows now, as the window system would.
void paint(TclientListForm& list) { list.listGrid->View()->viewport()->repaint(); }

double peakMb() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss / 1024.0;
}

// One fresh process: the list's first open and the steps after it.
int childList(const QString& path, bool admin, int clients) {
  TConnection c(path);
  c.Open();
  login(admin ? kRoleAdmin : kRoleUser, admin ? 1 : 2);
  const bool base = clients == kDefaultClients;
  const QString who = admin ? QStringLiteral("administrator: ") : QStringLiteral("user with 10,000 clients: ");
  const auto figure = [&](const QString& what, double value, double goal, const QString& unit = QStringLiteral("ms")) {
    Bench::Emit(who + what, value, goal, unit);
  };
  // The goal at 100,000 clients of a figure that reads the whole file, for
  // this size; a user's figures read his own clients only.
  const auto whole = [&](double goal) { return admin ? goal * clients / kDefaultClients : goal; };
  TclientListForm list(nullptr, Bench::Session());
  list.resize(1200, 800);
  list.SetConnection(&c);
  list.show();
  QApplication::processEvents();

  QElapsedTimer t;
  t.start();
  list.LoadClients(0);
  paint(list);
  figure(QStringLiteral("open to the first painted rows"), ms(t), 300);
  const int countShown = list.ClientCount();
  list.WaitComplete();
  QApplication::processEvents();
  paint(list);
  figure(QStringLiteral("open to the whole list (sort, filter ready)"), ms(t), admin ? whole(800) : 1000);
  figure(QStringLiteral("rows of the list"), list.RowCount(), 0, QStringLiteral("rows"));
  if (countShown != list.RowCount()) {
    std::fprintf(stderr, "the count shown with the first rows (%d) is not the list's (%d)\n", countShown, list.RowCount());
    return 3;
  }

  figure(QStringLiteral("quick search by name"), Bench::TimeMs([&] {
         list.Search(QStringLiteral("клиент 4242"), 1);
         list.WaitComplete();
       }),
       whole(500));
  figure(QStringLiteral("switch to a region (100 folders)"), Bench::TimeMs([&] {
         list.LoadFolderClients(1);
         list.WaitComplete();
         paint(list);
       }),
       whole(500));
  figure(QStringLiteral("switch to a district"), Bench::TimeMs([&] {
         list.LoadFolderClients(500);
         list.WaitComplete();
         paint(list);
       }),
       500);

  // 1,000 clients of the list (the user's own) into one folder, then the list read again.
  list.LoadClients(0);
  list.WaitComplete();
  QList<qint64> ids;
  TDataSet* q = list.clientListQuery;
  const int key = q->FieldIndex(QStringLiteral("f_InternalId"));
  for (int r = 0; r < q->RecordCount() && ids.size() < 1000; ++r) ids << q->ValueAt(r, key).toLongLong();
  const int target = c.Scalar(QStringLiteral("SELECT f_folder FROM Clients WHERE f_InternalId = @0"), {ids.first()}).toInt() == 999 ? 998 : 999;
  t.restart();
  const int moved = int(FolderStore::MoveClients(c, Bench::Session(), ids, target).Done.size());
  list.Reload();
  paint(list);
  figure(QStringLiteral("move of %1 clients, to the first painted rows").arg(moved), ms(t), 0);
  list.WaitComplete();
  paint(list);
  figure(QStringLiteral("move of %1 clients, to the whole list").arg(moved), ms(t), whole(2000));
  figure(QStringLiteral("peak memory of the process"), peakMb(), base ? 300 : 500, QStringLiteral("MB"));
  return 0;
}

// Catches the first painting of the list's rows: the painting is done within
// the event, and its end is the moment the window is ready.
class TFirstRowsPaint : public QObject {
public:
  TFirstRowsPaint(TclientListForm* list, const QElapsedTimer& timer, std::function<bool()> cardLoaded)
      : m_list(list), m_timer(timer), m_cardLoaded(std::move(cardLoaded)) {
    m_list->listGrid->View()->viewport()->installEventFilter(this);
  }
  double ReadyMs = -1;
  bool CardBefore = false;  // the card was loaded before the list was painted

protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::Paint || m_inside || ReadyMs >= 0 || m_list->RowCount() == 0) return false;
    CardBefore = m_cardLoaded();
    m_inside = true;
    QCoreApplication::sendEvent(watched, event);
    m_inside = false;
    ReadyMs = m_timer.nsecsElapsed() / 1e6;
    return true;
  }

private:
  TclientListForm* m_list;
  const QElapsedTimer& m_timer;
  std::function<bool()> m_cardLoaded;
  bool m_inside = false;
};

// One fresh process: from a confirmed login to the main window with the
// list's first rows painted, as the program starts: the window is made and
// given its database before the login, its first show does the rest.
int childMain(const QString& path) {
  TConnection c(path);
  c.Open();
  QTemporaryDir programDir;
  Bench::Session().Clear();
  TMainForm f(Bench::Session());
  f.ProgramDir = programDir.path();
  f.LoadClientRegistry(&c);  // nobody logged in yet: no client is listed
  login(kRoleAdmin, 1);
  QElapsedTimer t;
  t.start();
  const auto cardLoaded = [&] {
    return f.ClientsPage()->Card() && f.ClientsPage()->List()->RowCount() > 0 && f.ClientsPage()->Card()->Tag == f.ClientsPage()->List()->CurrentClientId();
  };
  TFirstRowsPaint probe(f.ClientsPage()->List(), t, cardLoaded);
  f.show();
  double cardMs = -1;
  while ((probe.ReadyMs < 0 || cardMs < 0) && t.elapsed() < 120000) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    if (cardMs < 0 && cardLoaded()) cardMs = ms(t);
  }
  if (probe.ReadyMs < 0 || cardMs < 0) {
    std::fprintf(stderr, "the main window was not ready in 120 s\n");
    return 1;
  }
  Bench::Emit(QStringLiteral("main window: login confirmed to its list painted"), probe.ReadyMs, 500);
  Bench::Emit(QStringLiteral("main window: login confirmed to the client card loaded"), cardMs, 0);
  Bench::Emit(QStringLiteral("main window: the client card loaded after the list was painted (1 yes, 0 no)"),
              probe.CardBefore ? 0 : 1, 1, QStringLiteral("yes"), false);
  f.ClientsPage()->List()->WaitComplete();
  Bench::Emit(QStringLiteral("main window: login confirmed to the whole list"), ms(t), 0);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const QStringList args = Bench::ChildArgs(argc, argv);
  if (Bench::IsChild(argc, argv)) {
    const QString path = args.value(1);
    const int clients = args.value(2).toInt();
    if (args.value(0) == QLatin1String("main")) return childMain(path);
    return childList(path, args.value(0) == QLatin1String("admin"), clients);
  }
  const int clients = args.value(0, QString::number(kDefaultClients)).toInt();
  if (clients < kGranted) {
    std::fprintf(stderr, "usage: bench_clientlist [clients, at least %d] [database]\n", kGranted);
    return 2;
  }
  QString path = args.value(1);
  if (path.isEmpty()) {
    const QString data = QCoreApplication::applicationDirPath() + QStringLiteral("/data");
    QDir().mkpath(data);
    path = data + QStringLiteral("/clientlist-%1.ovdb").arg(clients);
  }
  if (!QFile::exists(path)) {
    std::printf("filling %d clients into %s\n", clients, qPrintable(path));
    std::fflush(stdout);
    const double fillMs = Bench::TimeMs([&] { fill(path, clients); });
    std::printf("filled in %.0f s\n", fillMs / 1000);
  }
  {
    // The index the program adds to a file it opens, for a file filled before it.
    TConnection c(path);
    c.Open();
    c.Exec(QStringLiteral("CREATE INDEX IF NOT EXISTS ixClientUsersUser ON ClientUsers (f_user, f_client)"));
    c.Exec(QStringLiteral("CREATE INDEX IF NOT EXISTS ixClientsNumberFolder ON Clients (f_InternalId, f_folder)"));
    DatabaseFactory::AddUnlistedClients(c);
  }
  const int runs = Bench::Runs(5);
  std::printf("%d clients in %d folders (%s); %d fresh processes for each figure\n", clients, kFolders, qPrintable(path), runs);
  const QString size = QString::number(clients);
  bool failed = false;
  const Bench::TFigures figures = Bench::RunChildren(
      {{QStringLiteral("admin"), path, size}, {QStringLiteral("user"), path, size}, {QStringLiteral("main"), path, size}}, runs,
      &failed);
  std::printf("\nfigures of %d fresh processes (wall time; the first open in each):\n", runs);
  return Bench::Report(figures, failed);
}
