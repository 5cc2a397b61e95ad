// The group mailing: 1,000 letters to an aiosmtpd server on 127.0.0.1 (plain,
// with a login), the SendTask rows, relations and the history row written as
// the run goes, each run in a fresh process, judged against Python's smtplib
// sending the same letters to the same server over one connection in the
// same run (goal: at least 0.9x its letters/s; a rate of its own depends on
// the server); what
// the letters alone and the database work alone allow; the mailing history
// window over 2,000 runs and 200,000 SendTask rows, opened (goal 0.5 s).
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <atomic>
#include <cstdio>

#include "BenchSupport.h"
#include "Cp1251.h"
#include "DatabaseFactory.h"
#include "FakeSmtpServer.h"
#include "MailBook.h"
#include "MailRun.h"
#include "TConnection.h"
#include "TDataSet.h"
#include "TGrid.h"
#include "TMailHistoryForm.h"
#include "TSession.h"

namespace {

// At least 0.9x of a plain sender of the same letters to the same server.
constexpr double kGoalShare = 0.9;
constexpr int kLetters = 1000;
constexpr int kRuns = 5;

// A database with a group of 1,000 addresses (200 clients), a box for the
// server and a template of about 6 KB (a letter of about 36 KB); the run's
// start values.
bool prepare(TConnection& c, const FakeSmtpServer& server, MailRun::TStartValues& v) {
  const TSession s = Bench::Administrator();
  const qint64 group = MailBook::AddGroup(c, s, QStringLiteral("Группа"));
  {
    TTransaction t(c);
    for (int i = 0; i < kLetters; ++i)
      c.Exec(QStringLiteral("INSERT INTO EMails (f_group, f_address, f_client) VALUES (@0, @1, @2)"),
             {group, QStringLiteral("client%1@example.ru").arg(i), 1 + i / 5});
    t.Commit();
  }
  MailBook::TMailBox box;
  box.Host = QStringLiteral("127.0.0.1");
  box.Port = server.Port();
  box.Login = server.Settings().Login;
  box.SenderName = QStringLiteral("Отдел продаж");
  const qint64 boxId = MailBook::SaveBox(c, s, box, server.Settings().Password);
  // Stored as the letter editor stores a template: windows-1251.
  QString html = QStringLiteral("<html><body>");
  for (int i = 0; i < 200; ++i) html += QStringLiteral("<p>Строка письма номер %1</p>\r\n").arg(i);
  html += QStringLiteral("</body></html>");
  const QByteArray body = Cp1251::EncodeHtml(html);
  const qint64 templ = MailBook::AddTemplate(c, s, QStringLiteral("Шаблон"), QStringLiteral("Тема письма"), boxId, body);
  QString message;
  if (MailRun::Prepare(c, group, templ, v, message) != MailRun::TPrepared::Ready) {
    std::printf("%s\n", qPrintable(message));
    return false;
  }
  v.RelationMode = MailRun::kRelationOk;
  v.Relation = {QStringLiteral("Рассылка"), QStringLiteral("E-mail"), QStringLiteral("Письмо"), QDate()};
  v.UserId = 1;
  v.MayChangeCollections = true;
  return true;
}

// A plain sender of the same letters: Python's smtplib over one connection,
// with the same login, timed from its connection to its QUIT. Reads the
// letters from a file of records (recipient, message; each length first, 4
// bytes big-endian) and prints its letters per second.
const char* const kPlainSender = R"(
import smtplib, struct, sys, time
host, port, login, password, sender, path = sys.argv[1:7]
data = open(path, 'rb').read()
letters, i = [], 0
while i < len(data):
    n = struct.unpack('>I', data[i:i + 4])[0]; to = data[i + 4:i + 4 + n].decode(); i += 4 + n
    n = struct.unpack('>I', data[i:i + 4])[0]; letters.append((to, data[i + 4:i + 4 + n])); i += 4 + n
t = time.perf_counter()
s = smtplib.SMTP(host, int(port))
s.login(login, password)
for to, message in letters:
    s.sendmail(sender, [to], message)
s.quit()
print('%.3f %d' % (len(letters) / (time.perf_counter() - t), len(letters)))
)";

// The letters the server took, sent again by the plain sender to the same
// server; its letters per second (0 when it failed).
double plainSenderRate(const FakeSmtpServer& server, const QString& folder) {
  const QVector<FakeSmtpServer::Letter> letters = server.Letters();
  QFile file(folder + QStringLiteral("/letters.bin"));
  if (!file.open(QIODevice::WriteOnly)) return 0;
  QString sender;
  for (const FakeSmtpServer::Letter& l : letters) {
    const QByteArray to = l.To.value(0).toUtf8();
    for (const QByteArray& part : {to, l.Data}) {
      const quint32 n = quint32(part.size());
      const char size[4] = {char(n >> 24), char(n >> 16), char(n >> 8), char(n)};
      file.write(size, 4);
      file.write(part);
    }
    sender = l.From;
  }
  file.close();
  QProcess python;
  python.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  python.start(QStringLiteral("/usr/bin/python3"),
               {QStringLiteral("-c"), QString::fromLatin1(kPlainSender), QStringLiteral("127.0.0.1"),
                QString::number(server.Port()), server.Settings().Login, server.Settings().Password, sender,
                file.fileName()});
  if (!python.waitForFinished(300000) || python.exitCode() != 0) return 0;
  const QList<QByteArray> out = python.readAllStandardOutput().trimmed().split(' ');
  if (out.size() != 2 || out[1].toInt() != letters.size() || !server.WaitForLetters(2 * kLetters, 30000)) return 0;
  return out[0].toDouble();
}

// One run in this child: the 1,000 letters with the run's database work,
// then the same letters through the plain sender to the same server.
int lettersRun() {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("bench.ovdb"));
  DatabaseFactory::CreateDatabase(path, QStringLiteral("admin"));
  TConnection c(path);
  c.Open();
  FakeSmtpServer::Options options;
  options.Password = QStringLiteral("s3cret-password");  // smtplib logs in with ASCII only
  FakeSmtpServer server(options);
  if (!server.Started()) {
    std::printf("the SMTP server did not start\n");
    return 1;
  }
  MailRun::TStartValues v;
  if (!prepare(c, server, v)) return 1;
  TSmtpSender sender;
  MailRun::TMailRun run(v, sender);
  int failed = 0;
  run.OnFailure = [&](const QString&) { ++failed; };
  QElapsedTimer t;
  t.start();
  run.Execute();
  const double seconds = double(t.nsecsElapsed()) / 1e9;
  if (run.SentCount() != kLetters || !server.WaitForLetters(kLetters, 30000) || server.Letters().size() != kLetters) {
    std::printf("%d letters sent, %d failed, %lld received\n", run.SentCount(), failed,
                static_cast<long long>(server.Letters().size()));
    return 1;
  }
  const double rate = run.SentCount() / seconds;
  const double plain = plainSenderRate(server, dir.path());
  if (plain <= 0) {
    std::printf("the plain sender did not send the letters\n");
    return 1;
  }
  Bench::Emit(QStringLiteral("1,000 letters to aiosmtpd, run and database"), rate, 0, QStringLiteral("letters/s"));
  Bench::Emit(QStringLiteral("the same letters from Python's smtplib, one connection"), plain, 0,
              QStringLiteral("letters/s"));
  Bench::Emit(QStringLiteral("the run's letters/s against smtplib's in the same run"), rate / plain, kGoalShare,
              QStringLiteral("x"), false);
  return 0;
}

// One first open of the mailing history in this child.
int historyRun(const QString& path) {
  TConnection c(path);
  c.Open();
  TSession& s = Bench::Session();
  s = Bench::Administrator();
  TMailHistoryForm history(nullptr, s);
  history.SetConnection(&c);
  QElapsedTimer t;
  t.start();
  history.show();
  QApplication::processEvents();
  Bench::Emit(QStringLiteral("open the history (2,000 runs, 200,000 rows, %1 listed)").arg(history.view->RowCount()),
              double(t.nsecsElapsed()) / 1e6, 500);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  if (Bench::IsChild(argc, argv)) {
    const QStringList args = Bench::ChildArgs(argc, argv);
    return args.value(0) == QLatin1String("letters") ? lettersRun() : historyRun(args.value(1));
  }
  QTemporaryDir dir;
  qputenv("XDG_CONFIG_HOME", dir.filePath(QStringLiteral("config")).toUtf8());

  // ---- What each side allows (one run each, for reading the figures) ---------------
  const QString path = dir.filePath(QStringLiteral("bench.ovdb"));
  DatabaseFactory::CreateDatabase(path, QStringLiteral("admin"));
  {
    TConnection c(path);
    c.Open();
    FakeSmtpServer server;
    MailRun::TStartValues v;
    if (!server.Started() || !prepare(c, server, v)) return 1;
    QElapsedTimer t;
    {
      const MailMime::TLetterParts parts = MailMime::PrepareLetter(v.Theme, v.Body);
      TSmtpSender sender;
      // With a stop request to read, as the run sends.
      const std::atomic<bool> never{false};
      sender.Abort = &never;
      t.start();
      for (int i = 0; i < 500; ++i) {
        const QString to = QStringLiteral("x%1@example.ru").arg(i);
        sender.Send(v.Account, v.Account.Login, to,
                    MailMime::ComposeLetter(v.SenderName, v.Account.Login, to, parts, QDateTime::currentDateTime()));
      }
      std::printf("%-44s %7.1f letters/s\n", "500 letters alone, one connection (one run)",
                  500 / (double(t.nsecsElapsed()) / 1e9));
    }
    struct Instant : TMailTransport {
      TSmtpResult Send(const TSmtpAccount&, const QString&, const QString&, const QByteArray&) override {
        return TSmtpResult::Sent();
      }
    } instant;
    MailRun::TMailRun dry(v, instant);
    t.restart();
    dry.Execute();
    std::printf("%-44s %7.1f letters/s\n", "the run's database work alone (one run)",
                dry.SentCount() / (double(t.nsecsElapsed()) / 1e9));

    // The history of 2,000 runs and 200,000 recipients the children open.
    TTransaction tr(c);
    for (int r = 0; r < 2000; ++r)
      MailRun::AddToHistory(c, QStringLiteral("Группа %1").arg(r), QStringLiteral("Шаблон"),
                            r % 10 == 0 ? MailRun::kStatePaused : MailRun::kStateSent, {}, 100 + r);
    for (int i = 0; i < 200000; ++i)
      c.Exec(QStringLiteral("INSERT INTO SendTask (f_id, f_idst, f_email, f_state, f_date, f_eid) VALUES (@0, @1, @2, @3, '17.12.2026', @4)"),
             {100 + i % 2000, i / 2000, QStringLiteral("a%1@example.ru").arg(i), i % 7 ? MailRun::kStateSent : MailRun::kStateNotSent, i});
    tr.Commit();
    for (const auto& [name, sql] : {std::pair{"the list \"Все рассылки\" (one run)", MailRun::AllSql()},
                                    std::pair{"the list \"Завершённые рассылки\" (one run)", MailRun::CompletedSql()}}) {
      TDataSet q(&c);
      q.SQL = sql;
      t.restart();
      q.Open();
      std::printf("%-44s %9.1f ms\n", name, double(t.nsecsElapsed()) / 1e6);
    }
  }

  bool failed = false;
  const Bench::TFigures figures =
      Bench::RunChildren({{QStringLiteral("letters")}, {QStringLiteral("history"), path}}, Bench::Runs(kRuns), &failed);
  return Bench::Report(figures, failed);
}
