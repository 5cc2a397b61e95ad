// The main window's reminders calendar and its periodic checks over a large
// database: 100,000 clients, 10,000 reminders over three years with 20,000
// grants. Times are the best of five runs, for an administrator and a user.
#include <QApplication>
#include <QElapsedTimer>
#include <QTabWidget>
#include <QTimer>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>

#include "DatabaseFactory.h"
#include "ReminderCalendar.h"
#include "Seams.h"
#include "TConnection.h"
#include "TDataSet.h"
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
  for (int i = 0; i < 100000; ++i)
    c.Exec(QStringLiteral("INSERT INTO Clients (f_InternalId, f_Name, f_CreateDate) VALUES (@0, @1, "
                          "'2024-01-01 00:00:00')"),
           {kFirstClient + i * 7, QStringLiteral("ООО «Клиент %1»").arg(i)});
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

double best(const std::function<void()>& job, int runs = 5) {
  double b = 1e9;
  for (int r = 0; r < runs; ++r) {
    QElapsedTimer t;
    t.start();
    job();
    b = std::min(b, t.nsecsElapsed() / 1e6);
  }
  return b;
}

void logIn(int user, const QString& role) {
  TSession s;
  s.LoggedIn = true;
  s.UserId = user;
  s.UserAccess = role;
  s.EnterCode = 1;
  TSession::Current() = s;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("bench.ovdb"));
  fill(path);
  TConnection db(path);
  db.Open();
  db.Exec(QStringLiteral("UPDATE Users SET f_EnterCode = 1"));

  for (const auto& [user, role] : {std::pair{1, kRoleAdmin}, std::pair{5, kRoleUser}}) {
    logIn(user, role);
    TMainForm form;
    form.ProgramDir = dir.path();
    form.LoadClientRegistry(&db);
    form.show();
    const double show = best([&] {
      form.pageControl->setCurrentWidget(form.clientTabSheet);
      form.pageControl->setCurrentWidget(form.dateTabSheet);
    });
    // The client page's own load is in the figure above; the calendar alone:
    const double calendar = best([&] { form.ShowCalendarPage(); });
    std::printf("first show of \"Календарь\" (%s, %d reminders listed): %.1f ms (goal 500)\n", qPrintable(role),
                form.CalQuery->RecordCount(), calendar);
    std::printf("  with the switch from the clients page: %.1f ms\n", show);
    const QDate day = Seams::Today().addDays(-100);
    const double click = best([&] { form.CalendDaySelect(day); });
    std::printf("a day click (%s, %d reminders that day): %.1f ms (goal 200)\n", qPrintable(role),
                form.CalQuery->RecordCount(), click);
    const double count = best([&] { form.TimerCalcCountTimer(); }, 20);
    std::printf("the 2-second count (%s, %s): %.2f ms (goal 20)\n", qPrintable(role),
                qPrintable(form.pageControl->tabText(form.pageControl->indexOf(form.dateTabSheet))), count);
    // The check with its due reminders looked at; none pops up twice, so the
    // pop-ups of the first tick are closed first and the others are timed.
    form.EnterCodeTextTimer->start();
    form.EnterCodeTextTimerTimer();
    const int shown = form.ReminderPopups.size();
    for (const auto& p : form.ReminderPopups)
      if (p) p->close();
    const double check = best([&] { form.EnterCodeTextTimerTimer(); }, 20);
    std::printf("the 20-second check (%s, %d pop-ups at the first tick): %.2f ms (goal 20)\n", qPrintable(role),
                shown, check);
    const double checkAlone = best([&] {
      SessionCheck::Check(db, TSession::Current());
      ReminderCalendar::Due(db, TSession::Current(), Seams::Now(), ReminderCalendar::LeadTime(db, user));
    }, 20);
    std::printf("  its statements alone: %.2f ms\n", checkAlone);
  }
  return 0;
}
