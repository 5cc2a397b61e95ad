// The group mailing: 1,000 letters to an aiosmtpd server on 127.0.0.1 (plain,
// with a login), SendTask rows and the history row written as the run goes
// (goal 50 letters/s or more); the mailing history window over 2,000 runs and
// 200,000 SendTask rows, opened (goal 0.5 s).
#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>

#include "DatabaseFactory.h"
#include "FakeSmtpServer.h"
#include "MailBook.h"
#include "MailRun.h"
#include "TConnection.h"
#include "TDataSet.h"
#include "TGrid.h"
#include "TMailHistoryForm.h"
#include "TSession.h"

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QTemporaryDir dir;
  qputenv("XDG_CONFIG_HOME", dir.filePath(QStringLiteral("config")).toUtf8());
  const QString path = dir.filePath(QStringLiteral("bench.ovdb"));
  DatabaseFactory::CreateDatabase(path, QStringLiteral("admin"));
  TConnection c(path);
  c.Open();
  TSession& s = TSession::Current();
  s.LoggedIn = true;
  s.UserId = 1;
  s.UserAccess = kRoleAdmin;

  // ---- 1,000 letters -------------------------------------------------------------
  FakeSmtpServer server;
  if (!server.Started()) {
    std::printf("the SMTP server did not start\n");
    return 1;
  }
  const qint64 group = MailBook::AddGroup(c, s, QStringLiteral("Группа"));
  {
    TTransaction t(c);
    for (int i = 0; i < 1000; ++i)
      c.Exec(QStringLiteral("INSERT INTO EMails (f_group, f_address, f_client) VALUES (@0, @1, @2)"),
             {group, QStringLiteral("client%1@example.ru").arg(i), i % 5});
    t.Commit();
  }
  MailBook::TMailBox box;
  box.Host = QStringLiteral("127.0.0.1");
  box.Port = server.Port();
  box.Login = server.Settings().Login;
  const qint64 boxId = MailBook::SaveBox(c, s, box, server.Settings().Password);
  QByteArray body = "<html><body>";
  for (int i = 0; i < 200; ++i) body += "<p>Строка письма номер " + QByteArray::number(i) + "</p>\r\n";
  body += "</body></html>";
  const qint64 templ = MailBook::AddTemplate(c, s, QStringLiteral("Шаблон"), QStringLiteral("Тема письма"), boxId, body);
  MailRun::TStartValues v;
  QString message;
  if (MailRun::Prepare(c, group, templ, v, message) != MailRun::TPrepared::Ready) {
    std::printf("%s\n", qPrintable(message));
    return 1;
  }
  TSmtpSender sender;
  MailRun::TMailRun run(v, sender);
  int failed = 0;
  run.OnFailure = [&](const QString&) { ++failed; };
  QElapsedTimer t;
  t.start();
  run.Execute();
  const double seconds = double(t.nsecsElapsed()) / 1e9;
  const double rate = run.SentCount() / seconds;
  std::printf("%-44s %9.1f letters/s (goal 50)%s  [%d sent, %d failed, %.2f s]\n", "1,000 letters to aiosmtpd", rate,
              rate < 50 ? "   UNDER" : "", run.SentCount(), failed, seconds);

  // The letters alone, without the database.
  {
    const QByteArray letter = MailMime::ComposeHtml(v.Account.Login, QStringLiteral("x@example.ru"), v.Theme, v.Body,
                                                    QDateTime::currentDateTime());
    t.restart();
    for (int i = 0; i < 200; ++i) sender.Send(v.Account, v.Account.Login, QStringLiteral("x@example.ru"), letter);
    std::printf("%-44s %9.1f letters/s\n", "  of it: the letters alone", 200 / (double(t.nsecsElapsed()) / 1e9));
  }
  // The same run with letters that go nowhere: the database work alone.
  struct Instant : TMailTransport {
    TSmtpResult Send(const TSmtpAccount&, const QString&, const QString&, const QByteArray&) override { return {true, {}, {}}; }
  } instant;
  MailRun::TMailRun dry(v, instant);
  t.restart();
  dry.Execute();
  const double drySeconds = double(t.nsecsElapsed()) / 1e9;
  std::printf("%-44s %9.1f letters/s\n", "  of it: the run's database work alone", dry.SentCount() / drySeconds);

  // ---- the history window -------------------------------------------------------
  {
    TTransaction tr(c);
    for (int r = 0; r < 2000; ++r)
      MailRun::AddToHistory(c, QStringLiteral("Группа %1").arg(r), QStringLiteral("Шаблон"),
                            r % 10 == 0 ? MailRun::kStatePaused : MailRun::kStateSent, {}, 100 + r);
    for (int i = 0; i < 200000; ++i)
      c.Exec(QStringLiteral("INSERT INTO SendTask (f_id, f_idst, f_email, f_state, f_date, f_eid) VALUES (@0, @1, @2, @3, '17.12.2026', @4)"),
             {100 + i % 2000, i / 2000, QStringLiteral("a%1@example.ru").arg(i), i % 7 ? MailRun::kStateSent : MailRun::kStateNotSent, i});
    tr.Commit();
  }
  for (const auto& [name, sql] : {std::pair{"  of it: the list \"Все рассылки\"", MailRun::AllSql()},
                                  std::pair{"  of it: the list \"Завершённые рассылки\"", MailRun::CompletedSql()}}) {
    TDataSet q(&c);
    q.SQL = sql;
    t.restart();
    q.Open();
    std::printf("%-44s %9.1f ms\n", name, double(t.nsecsElapsed()) / 1e6);
  }
  TMailHistoryForm history(nullptr);
  history.SetConnection(&c);
  t.restart();
  history.show();
  QApplication::processEvents();
  const double ms = double(t.nsecsElapsed()) / 1e6;
  std::printf("%-44s %9.1f ms  (goal 500 ms)%s  [%d rows]\n", "open the history (2,000 runs, 200,000 rows)", ms,
              ms > 500 ? "   OVER" : "", history.view->RowCount());
  return 0;
}
