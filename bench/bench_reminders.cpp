// The client picker, the card's relations tab and the list of open reminders
// over a large database: 100,000 clients, 10,000 reminders with 20,000 grants,
// one client with 2,000 relations. Each figure is the first of its kind in a
// fresh process.
#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>

#include "BenchSupport.h"
#include "ClientCardTabs.h"
#include "DatabaseFactory.h"
#include "Pickers.h"
#include "TDataSet.h"
#include "Seams.h"
#include "TClientRelationsTab.h"
#include "TConnection.h"
#include "TGrid.h"
#include "TSession.h"
#include "TclientEditorForm.h"
#include "TfmFastClientList.h"
#include "TfmRemembers.h"

namespace {

// Number of the first client, which also gets all the contacts and relations below, so it must
// stay equal to FirstNumber in fill().
constexpr qint64 kBigClient = 1000;

// Runs in the parent only. The connection is closed on return, before the children open the file.
void fill(const QString& path) {
  DatabaseFactory::CreateDatabase(path, QStringLiteral("admin"));
  TConnection c(path);
  c.Open();
  TTransaction t(c);
  // The grants and logins below count on ids 2 to 21 for these users, after the administrator's 1.
  for (int u = 0; u < 20; ++u)
    c.Exec(QStringLiteral("INSERT INTO Users (f_Login, f_Access) VALUES (@0, 'пользователь')"),
           {QStringLiteral("Сотрудник %1").arg(u)});
  Bench::TClients clients;
  clients.FirstNumber = kBigClient;
  Bench::FillClients(c, clients);
  // A user's openings: a tenth of the clients, half of them with the edit right.
  c.Exec(QStringLiteral("INSERT INTO ClientUsers (f_client, f_user, f_allowEdit) SELECT f_InternalId, 2, f_Id % 20 = 0 "
                        "FROM Clients WHERE f_Id % 10 = 0"));
  // Only 40 different names for 2,000 contacts, so a name occurs 50 times. The relations below use
  // the same 40 names, and a lookup by name meets those duplicates.
  for (int i = 0; i < 2000; ++i)
    c.Exec(QStringLiteral("INSERT INTO Contacts (f_Client, f_FullName, f_WorkPhone) VALUES (@0, @1, '111')"),
           {kBigClient, QStringLiteral("Контакт %1").arg(i % 40)});
  for (int i = 0; i < 2000; ++i)
    c.Exec(QStringLiteral("INSERT INTO Relations (f_Client, f_Type, f_Method, f_Date, f_contactName, f_Note, f_user, "
                          "f_GUID) VALUES (@0, 0, 0, @1, @2, 'Звонок по договору', 1, @3)"),
           {kBigClient, QDateTime(QDate(2020, 1, 1).addDays(i), QTime(10, 0)),
            QStringLiteral("Контакт %1").arg(i % 40), i + 1});
  // Dates are laid around the current day, from 30 days before to 30 days after, so that the list
  // for today has rows whenever the bench runs. With i = 30 the offset is 0.
  const QDate today = Seams::Today();
  for (int i = 0; i < 10000; ++i) {
    // Owners run from 0 to 20, clients from 1,000 to 35,993 in steps of 7, and every seventh
    // reminder is closed, 1,429 in all.
    c.Exec(QStringLiteral("INSERT INTO Remembers (f_Client, f_user, f_Date, f_Status, f_Note) VALUES "
                          "(@0, @1, @2, @3, 'Позвонить')"),
           {kBigClient + (i % 5000) * 7, i % 21, QDateTime(today.addDays(i % 61 - 30), QTime(i % 24, 0)),
            i % 7 == 0 ? QStringLiteral("Закрыто") : QStringLiteral("Открыто")});
    // Read before the grants are inserted, since their own inserts would change the last id.
    const qint64 rem = c.LastInsertId();
    // Two neighbouring users get a grant, wrapping at the end: i = 19 gives users 21 and 2. That
    // makes 1,000 grants per user.
    for (int g = 0; g < 2; ++g)
      c.Exec(QStringLiteral("INSERT INTO RemUsersDostup (id_user, id_rem, id_client) VALUES (@0, @1, @2)"),
             {2 + (i + g) % 20, rem, kBigClient + (i % 5000) * 7});
  }
  t.Commit();
}

// One step, the first of its kind in this process: wall time in ms.
double best(const std::function<void()>& job) { return Bench::TimeMs(job); }

// Replaces the whole session, so nothing of the previous role is left over. Call it before
// building the window that is to work under that role.
void logIn(int user, const QString& role) {
  TSession s;
  s.LoggedIn = true;
  s.UserId = user;
  s.UserAccess = role;
  Bench::Session() = s;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QTemporaryDir dir;
  if (!Bench::IsChild(argc, argv)) {
    const QString base = dir.filePath(QStringLiteral("bench.ovdb"));
    fill(base);
    // dir must outlive this call, as the children open the file inside it.
    return Bench::RunAndReport({base}, Bench::Runs());
  }
  const QString path = Bench::ChildArgs(argc, argv).value(0);
  TConnection db(path);
  db.Open();
  // Set before the card is built below; it points to this child's own temporary directory.
  TclientEditorForm::DefaultProgramDir = dir.path();

  // User 2 is the one who was given client openings in fill(), so the second pass measures the
  // restricted list. Both passes share the process, the administrator's going first.
  for (const auto& [user, role] : {std::pair{1, kRoleAdmin}, std::pair{2, kRoleUser}}) {
    logIn(user, role);
    TfmFastClientList picker(&db, Bench::Session());
    picker.filter->setText(QStringLiteral("Клиент 12"));
    // The text is already in the field. A key release types nothing; it only sets off the handler,
    // and sendEvent returns after that handler has run.
    const double ms = best([&] {
      QKeyEvent key(QEvent::KeyRelease, Qt::Key_2, Qt::NoModifier, QStringLiteral("2"));
      QCoreApplication::sendEvent(picker.filter, &key);
    });
    Bench::Emit(QStringLiteral("client picker reload after a key (%1, %2 rows)").arg(role).arg(picker.grid->RowCount()), ms,
                200);
    picker.filter->clear();
    // Clearing the field sends no key event, so the load is called directly.
    const double all = best([&] { picker.LoadList(); });
    Bench::Emit(QStringLiteral("client picker, empty filter (%1, %2 rows)").arg(role).arg(picker.grid->RowCount()), all, 200);
    // The statement alone, for comparison.
    TDataSet plain(&db);
    QVariantList params;
    // Built with an empty filter like the step above, so the gap between the two figures is the
    // picker's own work on top of the query.
    plain.SQL = Pickers::ClientListSql(Bench::Session(), QString(), params);
    const double read = best([&] { plain.Open(); });
    Bench::Emit(QStringLiteral("  its statement alone (%1)").arg(role), read, 0);
  }

  // The loop above ended as user 2; the card is opened as the administrator.
  logIn(1, kRoleAdmin);
  {
    TclientEditorForm card(&db, Bench::Session());
    card.show();
    card.OpenClient(int(kBigClient));
    TClientRelationsTab* tab = TClientRelationsTab::Of(&card);
    // Showing the card and opening the client are done by now, so only the loading of the
    // relations is timed.
    const double ms = best([&] {
      tab->LoadRelations();
    });
    Bench::Emit(QStringLiteral("relations tab of a client with %1 relations").arg(tab->relGrid->RowCount()), ms, 300);
  }

  // User 5 owns 476 reminders (i % 21 = 5) and holds 1,000 grants, while the administrator's id 1
  // has no grants.
  for (const auto& [user, role] : {std::pair{1, kRoleAdmin}, std::pair{5, kRoleUser}}) {
    logIn(user, role);
    TfmRemembers list(&db, Bench::Session());
    // The same window serves both lists, so the one for today is a reopening. The total in the
    // figure's name is counted after the timing.
    for (const bool today : {false, true}) {
      const double ms = best([&] { list.OpenList(today); });
      Bench::Emit(QStringLiteral("reminders list \"%1\" (%2, %3 rows of %4)")
                      .arg(today ? QStringLiteral("На сегодня") : QStringLiteral("Все напоминания"), role)
                      .arg(list.CalQuery->RecordCount())
                      .arg(db.Scalar(QStringLiteral("SELECT COUNT(*) FROM Remembers")).toInt()),
                  ms, 200);
    }
  }
  return 0;
}
