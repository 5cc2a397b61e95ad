// The main window's reminders calendar and its periodic checks over a large
// database: 100,000 clients, 10,000 reminders over three years with 20,000
// grants. For an administrator and a user; each figure is the first of its
// kind in a fresh process working on its own copy of the filled file.
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTabWidget>
#include <QTimer>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>

#include "BenchSupport.h"
#include "DatabaseFactory.h"
#include "ReminderCalendar.h"
#include "Seams.h"
#include "TConnection.h"
#include "TDataSet.h"
#include "TMainCalendarPage.h"
#include "TMainForm.h"
#include "TRememberMini.h"
#include "TSession.h"

namespace {

constexpr qint64 kFirstClient = 1000;

void fill(const QString& path) {
  DatabaseFactory::CreateDatabase(path, QStringLiteral("admin"));
  TConnection c(path);
  c.Open();
  TTransaction t(c);
  for (int u = 0; u < 20; ++u)
    c.Exec(QStringLiteral("INSERT INTO Users (f_Login, f_Access, f_EnterCode, f_rememberTime) VALUES "
                          "(@0, 'пользователь', 1, '1899-12-30 00:15:00')"),
           {QStringLiteral("Сотрудник %1").arg(u)});
  Bench::TClients clients;
  clients.FirstNumber = kFirstClient;
  Bench::FillClients(c, clients);
  // A user's openings: a tenth of the clients.
  c.Exec(QStringLiteral("INSERT INTO ClientUsers (f_client, f_user, f_allowEdit) SELECT f_InternalId, 5, 1 "
                        "FROM Clients WHERE f_Id % 10 = 0"));
  const QDate first = Seams::Today().addYears(-2);
  for (int i = 0; i < 10000; ++i) {
    c.Exec(QStringLiteral("INSERT INTO Remembers (f_Client, f_user, f_Date, f_Status, f_Note) VALUES "
                          "(@0, @1, @2, @3, 'Позвонить по договору')"),
           {kFirstClient + (i % 5000) * 7, i % 21, QDateTime(first.addDays(i % 1095), QTime(i % 24, 0)),
            i % 3 == 0 ? QStringLiteral("Закрыто") : QStringLiteral("Открыто")});
    const qint64 rem = c.LastInsertId();
    for (int g = 0; g < 2; ++g)
      c.Exec(QStringLiteral("INSERT INTO RemUsersDostup (id_user, id_rem, id_client) VALUES (@0, @1, @2)"),
             {2 + (i + g) % 20, rem, kFirstClient + (i % 5000) * 7});
  }
  // Half of them were acknowledged already.
  c.Exec(QStringLiteral("UPDATE Remembers SET f_onshow = 1 WHERE f_id % 2 = 0"));
  t.Commit();
}

// One step, the first of its kind in this process: wall time in ms.
double best(const std::function<void()>& job, int = 1) { return Bench::TimeMs(job); }

void logIn(int user, const QString& role) {
  TSession s;
  s.LoggedIn = true;
  s.UserId = user;
  s.UserAccess = role;
  s.EnterCode = 1;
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
    return Bench::RunAndReport({base}, Bench::Runs());
  }
  // The run's own copy of the filled file: the pop-ups mark the reminders
  // they showed, and every run meets them all again.
  const QString path = dir.filePath(QStringLiteral("run.ovdb"));
  if (!QFile::copy(Bench::ChildArgs(argc, argv).value(0), path)) {
    std::fprintf(stderr, "the database could not be copied\n");
    return 3;
  }
  TConnection db(path);
  db.Open();
  db.Exec(QStringLiteral("UPDATE Users SET f_EnterCode = 1"));

  for (const auto& [user, role] : {std::pair{1, kRoleAdmin}, std::pair{5, kRoleUser}}) {
    logIn(user, role);
    TMainForm form(Bench::Session());
    form.ProgramDir = dir.path();
    form.LoadClientRegistry(&db);
    form.show();
    // The clients page loads first, as after a login (its pending window
    // events, the reminders at login among them, are left alone).
    form.pageControl->setCurrentWidget(form.clientTabSheet);
    // The first show of the calendar: the switch to its page, painted.
    const double calendar = best([&] {
      form.pageControl->setCurrentWidget(form.dateTabSheet);
      form.repaint();
    });
    const int listed = form.CalendarPage()->Reminders()->Active() ? form.CalendarPage()->Reminders()->RecordCount() : 0;
    if (form.pageControl->currentWidget() != form.dateTabSheet || listed == 0) {
      std::fprintf(stderr, "the calendar was not shown with its reminders (%s)\n", qPrintable(role));
      return 3;
    }
    Bench::Emit(QStringLiteral("first show of \"Календарь\" (%1, %2 reminders listed)").arg(role).arg(listed), calendar, 500);
    // A show again, for comparison.
    const double again = best([&] { form.CalendarPage()->ShowPage(); });
    Bench::Emit(QStringLiteral("  a show again (%1)").arg(role), again, 0);
    const QDate day = Seams::Today().addDays(-100);
    const double click = best([&] { form.CalendarPage()->CalendDaySelect(day); });
    Bench::Emit(QStringLiteral("a day click (%1, %2 reminders that day)").arg(role).arg(form.CalendarPage()->Reminders()->RecordCount()), click,
                200);
    const double count = best([&] { form.TimerCalcCountTimer(); }, 20);
    Bench::Emit(QStringLiteral("the 2-second count (%1, %2)")
                    .arg(role, form.pageControl->tabText(form.pageControl->indexOf(form.dateTabSheet))),
                count, 20);
    // The check with its due reminders looked at; none pops up twice, so the
    // pop-ups of the first tick are closed first and the others are timed.
    form.EnterCodeTextTimer->start();
    form.EnterCodeTextTimerTimer();
    const int shown = form.ReminderPopups.size();
    for (const auto& p : form.ReminderPopups)
      if (p) p->close();
    const double check = best([&] { form.EnterCodeTextTimerTimer(); }, 20);
    Bench::Emit(QStringLiteral("the 20-second check (%1, %2 pop-ups at the first tick)").arg(role).arg(shown), check, 20);
    const double checkAlone = best([&] {
      SessionCheck::Check(db, Bench::Session());
      ReminderCalendar::Due(db, Bench::Session(), Seams::Now(), ReminderCalendar::LeadTime(db, user));
    }, 20);
    Bench::Emit(QStringLiteral("  its statements alone (%1)").arg(role), checkAlone, 0);
  }
  return 0;
}
