// The client picker, the card's relations tab and the list of open reminders
// over a large database: 100,000 clients, 10,000 reminders with 20,000 grants,
// one client with 2,000 relations. Times are the best of five runs.
#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>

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

constexpr qint64 kBigClient = 1000;

void fill(const QString& path) {
  DatabaseFactory::CreateDatabase(path, QStringLiteral("admin"));
  TConnection c(path);
  c.Open();
  TTransaction t(c);
  for (int u = 0; u < 20; ++u)
    c.Exec(QStringLiteral("INSERT INTO Users (f_Login, f_Access) VALUES (@0, 'пользователь')"),
           {QStringLiteral("Сотрудник %1").arg(u)});
  for (int i = 0; i < 100000; ++i)
    c.Exec(QStringLiteral("INSERT INTO Clients (f_InternalId, f_Name, f_INN, f_CreateDate) VALUES (@0, @1, @2, "
                          "'2024-01-01 00:00:00')"),
           {kBigClient + i * 7, QStringLiteral("ООО «Клиент %1»").arg(i), QString::number(7700000000LL + i)});
  // A user's openings: a tenth of the clients, half of them with the edit right.
  c.Exec(QStringLiteral("INSERT INTO ClientUsers (f_client, f_user, f_allowEdit) SELECT f_InternalId, 2, f_Id % 20 = 0 "
                        "FROM Clients WHERE f_Id % 10 = 0"));
  for (int i = 0; i < 2000; ++i)
    c.Exec(QStringLiteral("INSERT INTO Contacts (f_Client, f_FullName, f_WorkPhone) VALUES (@0, @1, '111')"),
           {kBigClient, QStringLiteral("Контакт %1").arg(i % 40)});
  for (int i = 0; i < 2000; ++i)
    c.Exec(QStringLiteral("INSERT INTO Relations (f_Client, f_Type, f_Method, f_Date, f_contactName, f_Note, f_user, "
                          "f_GUID) VALUES (@0, 0, 0, @1, @2, 'Звонок по договору', 1, @3)"),
           {kBigClient, QDateTime(QDate(2020, 1, 1).addDays(i), QTime(10, 0)),
            QStringLiteral("Контакт %1").arg(i % 40), i + 1});
  const QDate today = Seams::Today();
  for (int i = 0; i < 10000; ++i) {
    c.Exec(QStringLiteral("INSERT INTO Remembers (f_Client, f_user, f_Date, f_Status, f_Note) VALUES "
                          "(@0, @1, @2, @3, 'Позвонить')"),
           {kBigClient + (i % 5000) * 7, i % 21, QDateTime(today.addDays(i % 61 - 30), QTime(i % 24, 0)),
            i % 7 == 0 ? QStringLiteral("Закрыто") : QStringLiteral("Открыто")});
    const qint64 rem = c.LastInsertId();
    for (int g = 0; g < 2; ++g)
      c.Exec(QStringLiteral("INSERT INTO RemUsersDostup (id_user, id_rem, id_client) VALUES (@0, @1, @2)"),
             {2 + (i + g) % 20, rem, kBigClient + (i % 5000) * 7});
  }
  t.Commit();
}

double best(const std::function<void()>& job) {
  double b = 1e9;
  for (int r = 0; r < 5; ++r) {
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
  TclientEditorForm::DefaultProgramDir = dir.path();

  for (const auto& [user, role] : {std::pair{1, kRoleAdmin}, std::pair{2, kRoleUser}}) {
    logIn(user, role);
    TfmFastClientList picker(&db);
    picker.filter->setText(QStringLiteral("Клиент 12"));
    const double ms = best([&] {
      QKeyEvent key(QEvent::KeyRelease, Qt::Key_2, Qt::NoModifier, QStringLiteral("2"));
      QCoreApplication::sendEvent(picker.filter, &key);
    });
    std::printf("client picker reload after a key (%s, %d rows): %.1f ms (goal 200)\n", qPrintable(role),
                picker.grid->RowCount(), ms);
    picker.filter->clear();
    const double all = best([&] { picker.LoadList(); });
    std::printf("client picker, empty filter (%s, %d rows): %.1f ms (goal 200)\n", qPrintable(role),
                picker.grid->RowCount(), all);
    // The statement alone, for comparison.
    TDataSet plain(&db);
    QVariantList params;
    plain.SQL = Pickers::ClientListSql(TSession::Current(), QString(), params);
    const double read = best([&] { plain.Open(); });
    std::printf("  its statement alone: %.1f ms\n", read);
  }

  logIn(1, kRoleAdmin);
  {
    TclientEditorForm card(&db);
    card.show();
    card.OpenClient(int(kBigClient));
    TClientRelationsTab* tab = TClientRelationsTab::Of(&card);
    const double ms = best([&] {
      tab->LoadRelations();
    });
    std::printf("relations tab of a client with %d relations: %.1f ms (goal 300)\n", tab->relGrid->RowCount(), ms);
  }

  for (const auto& [user, role] : {std::pair{1, kRoleAdmin}, std::pair{5, kRoleUser}}) {
    logIn(user, role);
    TfmRemembers list(&db);
    for (const bool today : {false, true}) {
      const double ms = best([&] { list.OpenList(today); });
      std::printf("reminders list \"%s\" (%s, %d rows of %d): %.1f ms (goal 200)\n",
                  today ? "На сегодня" : "Все напоминания", qPrintable(role), list.CalQuery->RecordCount(),
                  db.Scalar(QStringLiteral("SELECT COUNT(*) FROM Remembers")).toInt(), ms);
    }
  }
  return 0;
}
