// The group mailing run against a real database: its task numbers, the
// recipients' rows, the history row through pause, stop, resume and delete,
// a run that pauses itself after failures of one kind, the relations it
// records, its start conditions, and runs taken for interrupted only when
// nobody sends. Letters go to a scripted transport, and in a few cases to an
// aiosmtpd server on 127.0.0.1: one that takes a letter and never answers,
// one that hangs, one that wants STARTTLS.
#include <QElapsedTimer>
#include <QFile>
#include <QSet>
#include <QThread>
#include <QtTest>
#include <atomic>
#include <memory>
#include <thread>

#include "Cp1251.h"
#include "CrmRows.h"
#include "FakeSmtpServer.h"
#include "MailBook.h"
#include "MailRun.h"
#include "Seams.h"
#include "TConnection.h"
#include "TDataSet.h"
#include "TestSession.h"
#include "TestTree.h"
#include "TestRegistry.h"

namespace tst_mailrun {

struct ScriptedTransport : TMailTransport {
  QSet<QString> failFor;
  TSmtpFailure failure = TSmtpFailure::Refused;  // how the letters of failFor fail
  // With failAll, every letter fails, with the kinds in turn.
  QVector<TSmtpFailure> failAll;
  int attempts = 0;
  std::function<void(const QString& to)> onSend;
  // When set, it answers every letter.
  std::function<TSmtpResult(const QString& to)> answer;
  QStringList sentTo;
  QVector<TSmtpAccount> accounts;
  QVector<QByteArray> messages;
  TSmtpResult Send(const TSmtpAccount& a, const QString&, const QString& to, const QByteArray& message) override {
    accounts << a;
    ++attempts;
    if (onSend) onSend(to);
    if (answer) {
      const TSmtpResult r = answer(to);
      if (r.Ok) sentTo << to;
      return r;
    }
    if (!failAll.isEmpty()) {
      const TSmtpFailure f = failAll[(attempts - 1) % failAll.size()];
      return TSmtpResult::Failed(f, QStringLiteral("scripted"));
    }
    if (failFor.contains(to)) return TSmtpResult::Failed(failure, QStringLiteral("550 refused"));
    sentTo << to;
    messages << message;
    return TSmtpResult::Sent();
  }
};

// The real sender, with a look before each letter (counted from 1).
struct WatchedTransport : TMailTransport {
  explicit WatchedTransport(TMailTransport& inner) : inner(inner) {}
  TMailTransport& inner;
  int letters = 0;
  std::function<void(int letter)> before;
  TSmtpResult Send(const TSmtpAccount& a, const QString& from, const QString& to, const QByteArray& message) override {
    if (before) before(++letters);
    inner.Abort = Abort;
    return inner.Send(a, from, to, message);
  }
  void Close() override { inner.Close(); }
};

TSmtpResult failed(TSmtpFailure kind, bool mayHaveGone = false) {
  TSmtpResult r = TSmtpResult::Failed(kind, QStringLiteral("scripted"));
  r.MayHaveGone = mayHaveGone;
  return r;
}


class TestMailRun : public QObject {
  Q_OBJECT
  std::unique_ptr<TestTree> m_tree;
  std::unique_ptr<TConnection> m_db;
  qint64 m_group = 0, m_box = 0, m_templ = 0;
  QStringList m_failures;
  QStringList m_errors;

  TConnection& db() { return *m_db; }
  QStringList column(const QString& sql, const QVariantList& params = {}) { return CrmRows::Rows(db(), sql, params); }
  qint64 addAddress(const QString& address, qint64 client = 0, qint64 group = 0) {
    MailBook::AddMail(db(), Tests::Session(), group ? group : m_group, address, client);
    return db().LastInsertId();
  }
  MailRun::TStartValues start(int relationMode = MailRun::kRelationNone, int resume = 0) {
    MailRun::TStartValues v;
    QString message;
    if (MailRun::Prepare(db(), m_group, m_templ, v, message) != MailRun::TPrepared::Ready) qWarning() << message;
    v.RelationMode = relationMode;
    v.ResumeTaskId = resume;
    v.UserId = 1;
    v.MayChangeCollections = true;
    v.Relation = {QStringLiteral("Рассылка"), QStringLiteral("E-mail"), QStringLiteral("Письмо"), QDate()};
    return v;
  }
  std::unique_ptr<MailRun::TMailRun> run(TMailTransport& t, const MailRun::TStartValues& v,
                                         const std::function<void(MailRun::TMailRun&)>& before = {}) {
    auto r = std::make_unique<MailRun::TMailRun>(v, t);
    r->OnFailure = [this](const QString& text) { m_failures << text; };
    r->OnError = [this](const QString& text) { m_errors << text; };
    if (before) before(*r);
    r->Execute();
    return r;
  }
  QString history(int task) {
    return column(QStringLiteral("SELECT f_state, f_descript, f_thread FROM MailHistory WHERE f_task = @0"),
                  {QString::number(task)})
        .join(QLatin1Char(';'));
  }
  QStringList tasks(int task) {
    return column(QStringLiteral("SELECT f_idst, f_email, f_state FROM SendTask WHERE f_id = @0 ORDER BY rowid"), {task});
  }
  // The test's box sends through the server.
  void useServer(const FakeSmtpServer& server) {
    MailBook::TMailBox b = MailBook::ReadBox(db(), m_box);
    b.Port = server.Port();
    MailBook::SaveBox(db(), Tests::Session(), b, {});
  }

private slots:
  void init() {
    LogInAs(1, kRoleAdmin, QStringLiteral("admin"), true);
    Seams::SetNow([] { return QDateTime(QDate(2026, 12, 17), QTime(10, 0)); });
    m_tree = std::make_unique<TestTree>();
    m_db = m_tree->Connect();
    const TSession& s = Tests::Session();
    m_group = MailBook::AddGroup(db(), s, QStringLiteral("Клиенты"));
    MailBook::TMailBox b;
    b.Host = QStringLiteral("127.0.0.1");
    b.Login = QStringLiteral("sender@example.ru");
    b.Port = 0;
    m_box = MailBook::SaveBox(db(), s, b, FakeSmtpServer::Options().Password);
    m_templ = MailBook::AddTemplate(db(), s, QStringLiteral("Акция"), QStringLiteral("Скидки"), m_box,
                                    Cp1251::EncodeHtml(QStringLiteral("<p>Скидки!</p>")));
    m_failures.clear();
    m_errors.clear();
  }
  void cleanup() {
    m_db.reset();
    m_tree.reset();
    Seams::SetNow({});
    Tests::Session().Clear();
  }

  void startValues() {
    MailRun::TStartValues v = start();
    QCOMPARE(v.GroupName, QStringLiteral("Клиенты"));
    QCOMPARE(v.TemplateName, QStringLiteral("Акция"));
    QCOMPARE(v.Account.Port, 25);  // port 0
    QCOMPARE(v.Account.Password, FakeSmtpServer::Options().Password);
    QCOMPARE(v.Body, Cp1251::EncodeHtml(QStringLiteral("<p>Скидки!</p>")));
    QString message;
    QCOMPARE(MailRun::Prepare(db(), 0, m_templ, v, message), MailRun::TPrepared::NoGroup);
    QCOMPARE(MailRun::Prepare(db(), m_group, 0, v, message), MailRun::TPrepared::NoTemplate);
    QVERIFY(message.isEmpty());
    // The template's box is gone; then no box at all.
    const qint64 other = MailBook::AddTemplate(db(), Tests::Session(), QStringLiteral("Другой"), {}, m_box + 100);
    QCOMPARE(MailRun::Prepare(db(), m_group, other, v, message), MailRun::TPrepared::Refused);
    QCOMPARE(message, MailRun::kChooseBoxText);
    db().Exec(QStringLiteral("DELETE FROM MailBox"));
    QCOMPARE(MailRun::Prepare(db(), m_group, m_templ, v, message), MailRun::TPrepared::Refused);
    QCOMPARE(message, MailRun::kNeedBoxText);
    QCOMPARE(db().Scalar(QStringLiteral("SELECT count(*) FROM MailHistory")).toInt(), 0);
  }

  void sentFailedSent() {
    for (const char* a : {"a@x.ru", "b@x.ru", "c@x.ru"}) addAddress(QString::fromLatin1(a));
    ScriptedTransport t;
    t.failFor = {QStringLiteral("b@x.ru")};
    QVector<int> progress;
    int total = -1;
    auto r = run(t, start(), [&](MailRun::TMailRun& r) {
      r.OnStarted = [&](int n) { total = n; };
      r.OnProgress = [&](int d) { progress << d; };
    });
    QCOMPARE(r->Task(), 1);
    QCOMPARE(total, 3);
    QCOMPARE(progress, (QVector<int>{1, 2, 3}));
    QCOMPARE(tasks(1), (QStringList{"0|a@x.ru|Отправлено", "1|b@x.ru|Не отправлено", "1|c@x.ru|Отправлено"}));
    QCOMPARE(history(1), QStringLiteral("Отправлено|Некоторые письма не были отправлены|-1"));
    QCOMPARE(m_failures, QStringList{"При отправке на b@x.ru обнаружена ошибка: почтовый сервер отказался принять письмо"});
    QCOMPARE(column(QStringLiteral("SELECT f_date FROM SendTask LIMIT 1")), QStringList{"17.12.2026"});
    QCOMPARE(column(QStringLiteral("SELECT f_date, f_address, f_template FROM MailHistory")),
             QStringList{"2026-12-17|Клиенты|Акция"});
    // Every letter is the stored body under the template's subject, from the box.
    QCOMPARE(t.messages.size(), 2);
    QVERIFY(t.messages[0].contains("From: sender@example.ru\r\n"));
    QVERIFY(t.messages[0].contains("To: a@x.ru\r\n"));
    QVERIFY(t.messages[0].contains("charset=Windows-1251"));
    QCOMPARE(t.accounts[0].Port, 25);
    QVERIFY(m_errors.isEmpty());
  }

  void emptyGroupKeepsTaskNumbersApart() {
    ScriptedTransport t;
    auto first = run(t, start());
    QCOMPARE(first->Task(), 1);
    QCOMPARE(history(1), QStringLiteral("Отправлено||-1"));
    QCOMPARE(db().Scalar(QStringLiteral("SELECT count(*) FROM SendTask")).toInt(), 0);
    // The next run gets a number of its own and leaves the first row alone.
    addAddress(QStringLiteral("a@x.ru"));
    t.failFor = {QStringLiteral("a@x.ru")};
    auto second = run(t, start());
    QCOMPARE(second->Task(), 2);
    QCOMPARE(history(1), QStringLiteral("Отправлено||-1"));
    // Nothing went out: "Не отправлено".
    QCOMPARE(history(2), QStringLiteral("Не отправлено|Ни одно письмо не было отправлено|-1"));
    // A single letter's row (task "0") does not count.
    MailRun::AddToHistory(db(), QStringLiteral("z@x.ru"), QStringLiteral("Акция"), MailRun::kStateSent, {}, 0);
    QCOMPARE(run(t, start())->Task(), 3);
  }

  void pauseAndResume_data() {
    QTest::addColumn<bool>("fromHistory");
    QTest::newRow("Пауза of the mailer") << false;
    QTest::newRow("f_thread of the history") << true;
  }
  void pauseAndResume() {
    QFETCH(bool, fromHistory);
    for (const char* a : {"a@x.ru", "b@x.ru", "c@x.ru", "d@x.ru"}) addAddress(QString::fromLatin1(a));
    ScriptedTransport t;
    // The pause is asked while b's letter, which fails, goes out: it takes effect right after it.
    t.failFor = {QStringLiteral("b@x.ru")};
    MailRun::TMailRun* current = nullptr;
    t.onSend = [&](const QString& to) {
      if (to != QLatin1String("b@x.ru")) return;
      if (fromHistory) {
        auto other = m_tree->Connect();
        const qint64 id = other->Scalar(QStringLiteral("SELECT f_id FROM MailHistory")).toLongLong();
        MailRun::RequestPause(*other, Tests::Session(), id);
      } else {
        current->PauseRequested = true;
      }
    };
    auto r = run(t, start(), [&](MailRun::TMailRun& r) { current = &r; });
    QVERIFY(r->WasPaused());
    QCOMPARE(t.sentTo, (QStringList{"a@x.ru"}));
    QCOMPARE(history(1), QStringLiteral("Пауза|Приостановлено пользователем|%1").arg(fromHistory ? 1 : -1));
    QCOMPARE(tasks(1), (QStringList{"0|a@x.ru|Отправлено", "1|b@x.ru|Не отправлено"}));

    // Meanwhile an address joins the group. The resume sends only to the rest,
    // numbering on, and is not paused again by the old request.
    addAddress(QStringLiteral("e@x.ru"));
    t.onSend = {};
    t.sentTo.clear();
    auto resumed = run(t, start(MailRun::kRelationNone, 1));
    QCOMPARE(resumed->Task(), 1);
    QVERIFY(!resumed->WasPaused());
    QCOMPARE(t.sentTo, (QStringList{"c@x.ru", "d@x.ru", "e@x.ru"}));
    QCOMPARE(tasks(1).mid(2), (QStringList{"2|c@x.ru|Отправлено", "3|d@x.ru|Отправлено", "4|e@x.ru|Отправлено"}));
    QCOMPARE(history(1), QStringLiteral("Отправлено||-1"));
    QCOMPARE(db().Scalar(QStringLiteral("SELECT count(*) FROM MailHistory")).toInt(), 1);
    // "Отправить" afterwards starts a new task.
    QCOMPARE(run(t, start())->Task(), 2);
  }

  void stop_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("failing");
    QTest::newRow("Стоп, sent letter") << "button" << false;
    QTest::newRow("Стоп, failed letter") << "button" << true;
    QTest::newRow("f_thread 0") << "history" << false;
    QTest::newRow("history row deleted") << "delete" << false;
    QTest::newRow("pause and stop together") << "both" << false;
  }
  void stop() {
    QFETCH(QString, how);
    QFETCH(bool, failing);
    for (const char* a : {"a@x.ru", "b@x.ru", "c@x.ru"}) addAddress(QString::fromLatin1(a));
    ScriptedTransport t;
    if (failing) t.failFor = {QStringLiteral("a@x.ru")};
    MailRun::TMailRun* current = nullptr;
    t.onSend = [&](const QString& to) {
      if (to != QLatin1String("a@x.ru")) return;
      auto other = m_tree->Connect();
      const qint64 id = other->Scalar(QStringLiteral("SELECT f_id FROM MailHistory")).toLongLong();
      if (how == QLatin1String("button")) current->StopRequested = true;
      if (how == QLatin1String("history")) MailRun::RequestStop(*other, Tests::Session(), id);
      if (how == QLatin1String("delete")) MailRun::DeleteHistory(*other, Tests::Session(), id);
      if (how == QLatin1String("both")) {
        current->StopRequested = true;
        current->PauseRequested = true;
      }
    };
    auto r = run(t, start(), [&](MailRun::TMailRun& r) { current = &r; });
    QCOMPARE(tasks(1).size(), 1);  // no letter after the one in progress
    if (how == QLatin1String("delete")) {
      QCOMPARE(db().Scalar(QStringLiteral("SELECT count(*) FROM MailHistory")).toInt(), 0);
      QCOMPARE(tasks(1), QStringList{"0|a@x.ru|Отправлено"});  // its rows stay
    } else if (how == QLatin1String("both")) {
      QCOMPARE(history(1), QStringLiteral("Отправлено||-1"));
    } else {
      // Stopped with nothing sent: "Не отправлено".
      QCOMPARE(history(1), QStringLiteral("%1|%2|%3")
                               .arg(failing ? MailRun::kStateNotSent : MailRun::kStateSent)
                               .arg(failing ? MailRun::kNothingSentText : QString())
                               .arg(how == QLatin1String("history") ? 0 : -1));
    }
  }

  // A pause or a stop asked while the last letter goes comes too late: the
  // run is finished, and its notice says so.
  void requestWithNothingLeft_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("row");
    QTest::addColumn<QString>("summary");
    QTest::newRow("Пауза of the mailer") << "pause" << "Отправлено||-1"
                                         << "Рассылка завершена раньше, чем её успели приостановить: писем не осталось. "
                                            "Отправлено писем: 3 из 3.";
    QTest::newRow("f_thread 1 of the history") << "history" << "Отправлено||1"
                                               << "Рассылка завершена раньше, чем её успели приостановить: писем не осталось. "
                                                  "Отправлено писем: 3 из 3.";
    QTest::newRow("Стоп") << "stop" << "Отправлено||-1"
                          << "Рассылка завершена раньше, чем её успели остановить: писем не осталось. "
                             "Отправлено писем: 3 из 3.";
  }
  void requestWithNothingLeft() {
    QFETCH(QString, how);
    QFETCH(QString, row);
    QFETCH(QString, summary);
    for (const char* a : {"a@x.ru", "b@x.ru", "c@x.ru"}) addAddress(QString::fromLatin1(a));
    ScriptedTransport t;
    MailRun::TMailRun* current = nullptr;
    t.onSend = [&](const QString& to) {
      if (to != QLatin1String("c@x.ru")) return;
      if (how == QLatin1String("pause")) current->PauseRequested = true;
      if (how == QLatin1String("stop")) current->StopRequested = true;
      if (how == QLatin1String("history")) {
        auto other = m_tree->Connect();
        MailRun::RequestPause(*other, Tests::Session(), other->Scalar(QStringLiteral("SELECT f_id FROM MailHistory")).toLongLong());
      }
    };
    auto r = run(t, start(), [&](MailRun::TMailRun& r) { current = &r; });
    QVERIFY(!r->WasPaused());
    QCOMPARE(history(1), row);
    QCOMPARE(r->Summary(), summary);
    // Letters left: the same request pauses (or stops) as before.
    db().Exec(QStringLiteral("DELETE FROM SendTask"));
    db().Exec(QStringLiteral("DELETE FROM MailHistory"));
    addAddress(QStringLiteral("d@x.ru"));
    auto again = run(t, start(), [&](MailRun::TMailRun& r) { current = &r; });
    QCOMPARE(again->Summary(), how == QLatin1String("stop") ? QStringLiteral("Рассылка остановлена. Отправлено писем: 3 из 4.")
                                                             : QStringLiteral("Рассылка приостановлена. Отправлено писем: 3 из 4."));
  }

  // Failures of one kind at the end of a run finish it, with their reason.
  void failuresOfOneKindAtTheEnd() {
    for (const char* a : {"a@x.ru", "b@x.ru", "c@x.ru"}) addAddress(QString::fromLatin1(a));
    ScriptedTransport t;
    t.failAll = {TSmtpFailure::Unreachable};
    auto r = run(t, start());
    QVERIFY(!r->WasPaused());
    QCOMPARE(history(1), QStringLiteral("Не отправлено|Ни одно письмо не было отправлено|-1"));
    QCOMPARE(r->Summary(), QStringLiteral("Рассылка завершена. Ни одно письмо не было отправлено: почтовый сервер недоступен."));
  }

  // Only a letter refused on its own is told to the user, and the run waits
  // for it; failures of the connection or the login are not.
  void refusedLettersAreTold_data() {
    QTest::addColumn<int>("failure");
    QTest::addColumn<QString>("told");
    QTest::newRow("recipient or letter refused")
        << int(TSmtpFailure::Refused)
        << "Отказ почтового сервера. При отправке на b@x.ru обнаружена ошибка: почтовый сервер отказался принять письмо";
    QTest::newRow("unusable address") << int(TSmtpFailure::Address)
                                      << "Неверный адрес. При отправке на b@x.ru обнаружена ошибка: неверный адрес";
    QTest::newRow("login refused") << int(TSmtpFailure::Login) << "";
    QTest::newRow("unreachable") << int(TSmtpFailure::Unreachable) << "";
    QTest::newRow("timed out") << int(TSmtpFailure::Timeout) << "";
  }
  void refusedLettersAreTold() {
    QFETCH(int, failure);
    QFETCH(QString, told);
    for (const char* a : {"a@x.ru", "b@x.ru", "c@x.ru"}) addAddress(QString::fromLatin1(a));
    ScriptedTransport t;
    t.failFor = {QStringLiteral("b@x.ru")};
    t.failure = TSmtpFailure(failure);
    QStringList texts;
    QStringList sentWhileTold;
    auto r = run(t, start(), [&](MailRun::TMailRun& r) {
      r.OnRefused = [&](const QString& text) {
        texts << text;
        sentWhileTold = t.sentTo;
      };
    });
    QCOMPARE(texts, told.isEmpty() ? QStringList() : QStringList{told});
    if (!told.isEmpty()) QCOMPARE(sentWhileTold, QStringList{"a@x.ru"});
    QCOMPARE(t.sentTo, (QStringList{"a@x.ru", "c@x.ru"}));
  }

  // While held (the question whether to pause is open) no letter starts.
  void holdKeepsTheNextLetterBack() {
    for (const char* a : {"a@x.ru", "b@x.ru", "c@x.ru", "d@x.ru"}) addAddress(QString::fromLatin1(a));
    ScriptedTransport t;
    MailRun::TMailRun* current = nullptr;
    std::thread answer;
    std::atomic<int> attemptsAtAnswer{-1};
    t.onSend = [&](const QString& to) {
      if (to != QLatin1String("b@x.ru")) return;
      current->HoldRequested = true;
      // The user answers "Да" a while later.
      answer = std::thread([&] {
        QThread::msleep(300);
        attemptsAtAnswer = t.attempts;
        current->PauseRequested = true;
        current->HoldRequested = false;
      });
    };
    auto r = run(t, start(), [&](MailRun::TMailRun& r) { current = &r; });
    answer.join();
    QCOMPARE(attemptsAtAnswer.load(), 2);
    QVERIFY(r->WasPaused());
    QCOMPARE(t.sentTo, (QStringList{"a@x.ru", "b@x.ru"}));
  }

  void relations_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<QStringList>("clients");
    QTest::addColumn<QStringList>("related");
    QTest::newRow("ОК: one client, three addresses") << int(MailRun::kRelationOk)
                                                    << QStringList{"0", "0", "7", "7", "7"} << QStringList{"7"};
    QTest::newRow("ОК: two clients one after the other") << int(MailRun::kRelationOk) << QStringList{"7", "7", "9"}
                                                        << QStringList{"7", "9"};
    QTest::newRow("Не создавать") << int(MailRun::kRelationNone) << QStringList{"7", "9"} << QStringList{};
  }
  void relations() {
    QFETCH(int, mode);
    QFETCH(QStringList, clients);
    QFETCH(QStringList, related);
    int n = 0;
    for (const QString& c : clients) addAddress(QStringLiteral("m%1@x.ru").arg(n++), c.toLongLong());
    ScriptedTransport t;
    run(t, start(mode));
    QCOMPARE(t.sentTo.size(), clients.size());
    QCOMPARE(column(QStringLiteral("SELECT f_Client FROM Relations ORDER BY f_Id")), related);
    if (related.isEmpty()) return;
    QCOMPARE(column(QStringLiteral("SELECT r.f_Date, r.f_Note, r.f_user, t.f_Value, m.f_Value FROM Relations r "
                                   "JOIN CollectionValue t ON t.f_Id = r.f_Type JOIN CollectionValue m ON m.f_Id = r.f_Method "
                                   "LIMIT 1")),
             QStringList{"2026-12-17|Письмо|1|Рассылка|E-mail"});
  }

  void resumeAfterFirstAddressDeleted() {
    QVector<qint64> ids;
    for (const char* a : {"a@x.ru", "b@x.ru", "c@x.ru"}) ids << addAddress(QString::fromLatin1(a));
    ScriptedTransport t;
    MailRun::TMailRun* current = nullptr;
    t.onSend = [&](const QString& to) {
      if (to == QLatin1String("b@x.ru")) current->PauseRequested = true;
    };
    run(t, start(), [&](MailRun::TMailRun& r) { current = &r; });
    QCOMPARE(history(1), QStringLiteral("Пауза|Приостановлено пользователем|-1"));
    // The address of the task's first row is deleted: the group is found by the second.
    MailBook::DeleteMail(db(), Tests::Session(), ids[0]);
    t.onSend = {};
    t.sentTo.clear();
    run(t, start(MailRun::kRelationNone, 1));
    QCOMPARE(t.sentTo, QStringList{"c@x.ru"});
    QCOMPARE(tasks(1).last(), QStringLiteral("2|c@x.ru|Отправлено"));
  }

  void databaseErrorKeepsTheRowRunning() {
    for (const char* a : {"a@x.ru", "b@x.ru"}) addAddress(QString::fromLatin1(a));
    ScriptedTransport t;
    t.onSend = [&](const QString& to) {
      if (to == QLatin1String("a@x.ru")) m_tree->Connect()->Exec(QStringLiteral("DROP TABLE SendTask"));
    };
    bool finished = false;
    auto r = run(t, start(), [&](MailRun::TMailRun& r) { r.OnFinished = [&] { finished = true; }; });
    QVERIFY(finished);
    QCOMPARE(m_errors.size(), 1);
    QVERIFY(r->EndedOnError());
    // The batch of rows could not be written: the run ends there.
    QCOMPARE(t.sentTo, (QStringList{"a@x.ru", "b@x.ru"}));
    QCOMPARE(history(1), QStringLiteral("Идёт рассылка||-1"));
  }

  void againstTheServer() {
    FakeSmtpServer server(FakeSmtpServer::Options{});
    QVERIFY(server.Started());
    MailBook::TMailBox b = MailBook::ReadBox(db(), m_box);
    b.Port = server.Port();
    MailBook::SaveBox(db(), Tests::Session(), b, {});
    addAddress(QStringLiteral("one@x.ru"));
    addAddress(QStringLiteral("two@x.ru\r\nRCPT TO:<evil@x.ru>"));
    addAddress(QStringLiteral("three@x.ru"));
    TSmtpSender sender;
    auto r = run(sender, start());
    QVERIFY(server.WaitForLetters(2));
    QCOMPARE(r->SentCount(), 2);
    QCOMPARE(m_failures.size(), 1);
    QCOMPARE(m_failures[0], QStringLiteral("При отправке на two@x.ru\r\nRCPT TO:<evil@x.ru> обнаружена ошибка: "
                                           "неверный адрес получателя"));
    QVector<FakeSmtpServer::Letter> letters = server.Letters();
    QCOMPARE(letters.size(), 2);
    QCOMPARE(letters[0].To, QStringList{"one@x.ru"});
    QCOMPARE(letters[1].To, QStringList{"three@x.ru"});
    // The stored body as the HTML part, one connection for the run.
    QVERIFY(MailMime::DecodeQuotedPrintable(letters[0].Data).contains(Cp1251::EncodeHtml(QStringLiteral("<p>Скидки!</p>"))));
    QVERIFY(letters[0].Data.contains("multipart/alternative"));
    QCOMPARE(letters[0].Connection, letters[1].Connection);

    // A refused login: every letter fails, and the password shows nowhere.
    db().Exec(QStringLiteral("DELETE FROM EMails WHERE f_address LIKE 'two%'"));
    MailBook::SaveBox(db(), Tests::Session(), b, QStringLiteral("wrong-секрет"));
    m_failures.clear();
    run(sender, start());
    QCOMPARE(m_failures.size(), 2);
    QVERIFY2(m_failures[0].endsWith(TSmtpSender::FailureText(TSmtpFailure::Login)), qPrintable(m_failures[0]));
    for (const QString& f : m_failures) QVERIFY(!f.contains(QStringLiteral("wrong-секрет")));
    QCOMPARE(server.Letters().size(), 2);
    QCOMPARE(db().Scalar(QStringLiteral("SELECT count(*) FROM MailBox WHERE f_password LIKE '%wrong%'")).toInt(), 0);
  }

  // A letter whose data the server took and whose answer never came may
  // have gone: "Неизвестно", never "Не отправлено". The next goes on.
  void letterTakenWithoutAnAnswerIsUncertain() {
    FakeSmtpServer::Options o;
    o.DropAfterData = QStringList{QStringLiteral("a@x.ru")};
    FakeSmtpServer server(o);
    QVERIFY(server.Started());
    useServer(server);
    for (const char* a : {"a@x.ru", "b@x.ru"}) addAddress(QString::fromLatin1(a));
    TSmtpSender sender;
    auto r = run(sender, start());
    QVERIFY(server.WaitForLetters(2));
    QCOMPARE(tasks(1), (QStringList{"0|a@x.ru|Неизвестно", "0|b@x.ru|Отправлено"}));
    QCOMPARE(r->SentCount(), 1);
    QCOMPARE(m_failures.size(), 1);
  }

  // A server that stops answering in the middle of a letter: the pause asked
  // meanwhile takes effect when the letter's step limit ends, not a second
  // limit later (no QUIT waits on the dead connection).
  void pauseDuringAHungLetter() {
    FakeSmtpServer::Options o;
    o.DelaySeconds = 3600;  // no answer after the data
    FakeSmtpServer server(o);
    QVERIFY(server.Started());
    useServer(server);
    for (const char* a : {"a@x.ru", "b@x.ru", "c@x.ru"}) addAddress(QString::fromLatin1(a));
    MailRun::TStartValues v = start();
    v.Account.StepTimeoutMs = 3000;
    TSmtpSender sender;
    std::atomic<MailRun::TMailRun*> current{nullptr};
    std::thread asker([&] {
      QThread::msleep(500);
      while (!current.load()) QThread::msleep(10);
      current.load()->PauseRequested = true;
    });
    QElapsedTimer took;
    took.start();
    auto r = run(sender, v, [&](MailRun::TMailRun& r) { current = &r; });
    const qint64 ms = took.elapsed();
    asker.join();
    QVERIFY(r->WasPaused());
    // One limit and room for a slow machine; a second limit would make it 6000.
    QVERIFY2(ms >= 2900 && ms < 4800, qPrintable(QString::number(ms)));
    QCOMPARE(tasks(1), QStringList{"0|a@x.ru|Неизвестно"});
    QCOMPARE(history(1), QStringLiteral("Пауза|Приостановлено пользователем|-1"));
  }

  // A box without encryption against a server that wants STARTTLS: no
  // password was sent, so the run says what the server wants instead.
  void plainBoxAgainstAServerThatWantsStartTls() {
    FakeSmtpServer::Options o;
    o.StartTls = true;
    FakeSmtpServer server(o);
    QVERIFY(server.Started());
    useServer(server);
    for (int i = 0; i < 4; ++i) addAddress(QStringLiteral("m%1@x.ru").arg(i));
    TSmtpSender sender;
    auto r = run(sender, start());
    QVERIFY(r->WasPaused());
    QCOMPARE(m_failures.size(), 3);
    QCOMPARE(m_failures[0], QStringLiteral("При отправке на m0@x.ru обнаружена ошибка: почтовый сервер требует "
                                           "защищённое соединение (выберите «STARTTLS» или «SSL» в настройке "
                                           "«Шифрование» почтового ящика)"));
    QCOMPARE(history(1), QStringLiteral("Пауза|Приостановлено: почтовый сервер требует защищённое соединение|-1"));
    QCOMPARE(r->Summary(), QStringLiteral("Рассылка приостановлена: почтовый сервер требует защищённое соединение. "
                                          "Проверьте настройки почтового ящика и возобновите рассылку. "
                                          "Отправлено писем: 0 из 4."));
    QVERIFY(server.Letters().isEmpty());
  }

  void pausesItselfAfterFailuresOfOneKind_data() {
    QTest::addColumn<QVector<TSmtpFailure>>("kinds");
    QTest::addColumn<int>("attempts");
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("descript");
    const QVector<TSmtpFailure> login{TSmtpFailure::Login};
    QTest::newRow("login refused") << login << 3 << MailRun::kStatePaused
                                   << "Приостановлено: почтовый сервер не принимает имя пользователя или пароль почтового ящика";
    QTest::newRow("unreachable, then timed out") << QVector<TSmtpFailure>{TSmtpFailure::Unreachable, TSmtpFailure::Timeout}
                                                 << 3 << MailRun::kStatePaused
                                                 << "Приостановлено: почтовый сервер недоступен";
    QTest::newRow("kinds change") << QVector<TSmtpFailure>{TSmtpFailure::Login, TSmtpFailure::Unreachable} << 6
                                  << MailRun::kStateNotSent << MailRun::kNothingSentText;
    QTest::newRow("recipients refused") << QVector<TSmtpFailure>{TSmtpFailure::Refused} << 6 << MailRun::kStateNotSent
                                        << MailRun::kNothingSentText;
  }
  void pausesItselfAfterFailuresOfOneKind() {
    QFETCH(QVector<TSmtpFailure>, kinds);
    QFETCH(int, attempts);
    QFETCH(QString, state);
    QFETCH(QString, descript);
    for (int i = 0; i < 6; ++i) addAddress(QStringLiteral("m%1@x.ru").arg(i));
    ScriptedTransport t;
    t.failAll = kinds;
    auto r = run(t, start());
    QCOMPARE(t.attempts, attempts);
    QCOMPARE(history(1), QStringLiteral("%1|%2|-1").arg(state, descript));
    QCOMPARE(m_failures.size(), attempts);  // told once each, to the hook; nothing waits on a message
    QCOMPARE(r->WasPaused(), state == MailRun::kStatePaused);
    if (!r->WasPaused()) {
      QCOMPARE(r->Summary(), QStringLiteral("Рассылка завершена. Ни одно письмо не было отправлено."));
      return;
    }
    QCOMPARE(r->Summary(), QStringLiteral("Рассылка приостановлена: ") + descript.mid(16) +
                               QStringLiteral(". Проверьте настройки почтового ящика и возобновите рассылку. "
                                              "Отправлено писем: 0 из 6."));
    // Mended, the run is resumed: the letters that failed for the reason it
    // paused for never reached a server, so they go too, then the rest.
    t.failAll.clear();
    auto resumed = run(t, start(MailRun::kRelationNone, 1));
    QCOMPARE(t.sentTo, (QStringList{"m0@x.ru", "m1@x.ru", "m2@x.ru", "m3@x.ru", "m4@x.ru", "m5@x.ru"}));
    QCOMPARE(history(1), QStringLiteral("Отправлено||-1"));
    QCOMPARE(tasks(1), (QStringList{"1|m0@x.ru|Отправлено", "2|m1@x.ru|Отправлено", "3|m2@x.ru|Отправлено",
                                    "4|m3@x.ru|Отправлено", "5|m4@x.ru|Отправлено", "6|m5@x.ru|Отправлено"}));
    QCOMPARE(resumed->Summary(), QStringLiteral("Рассылка завершена. Отправлено писем: 6 из 6."));
  }

  // A resume sends again only the letters of the failures that paused the
  // run, each once: not those sent, refused by the server on their own, or
  // uncertain, whether before those failures or among them.
  void resumeSendsTheLettersOfThePauseOnce() {
    for (const char* a : {"a@x.ru", "b@x.ru", "c@x.ru", "d@x.ru", "e@x.ru", "f@x.ru", "g@x.ru", "h@x.ru", "i@x.ru"})
      addAddress(QString::fromLatin1(a));
    ScriptedTransport t;
    const QHash<QString, TSmtpResult> first{
        {QStringLiteral("b@x.ru"), failed(TSmtpFailure::Refused)},
        {QStringLiteral("c@x.ru"), failed(TSmtpFailure::Unreachable, true)},
        {QStringLiteral("e@x.ru"), failed(TSmtpFailure::Unreachable)},
        {QStringLiteral("f@x.ru"), failed(TSmtpFailure::Timeout, true)},
        {QStringLiteral("g@x.ru"), failed(TSmtpFailure::Unreachable)}};
    t.answer = [&](const QString& to) { return first.value(to, TSmtpResult::Sent()); };
    auto r = run(t, start());
    QVERIFY(r->WasPaused());
    QCOMPARE(t.sentTo, (QStringList{"a@x.ru", "d@x.ru"}));
    QCOMPARE(history(1), QStringLiteral("Пауза|Приостановлено: почтовый сервер недоступен|-1"));
    // While paused, the history counts them as not sent.
    QCOMPARE(tasks(1), (QStringList{"0|a@x.ru|Отправлено", "1|b@x.ru|Не отправлено", "1|c@x.ru|Неизвестно",
                                    "1|d@x.ru|Отправлено", "2|e@x.ru|Не отправлено", "2|f@x.ru|Неизвестно",
                                    "2|g@x.ru|Не отправлено"}));

    // Resumed while the login is refused: the run pauses again on them.
    t.sentTo.clear();
    QStringList tried;
    t.answer = [&](const QString& to) {
      tried << to;
      return failed(TSmtpFailure::Login);
    };
    r = run(t, start(MailRun::kRelationNone, 1));
    QVERIFY(r->WasPaused());
    QCOMPARE(tried, (QStringList{"e@x.ru", "g@x.ru", "h@x.ru"}));
    QCOMPARE(history(1), QStringLiteral("Пауза|Приостановлено: почтовый сервер не принимает имя пользователя или пароль "
                                        "почтового ящика|-1"));

    // Mended and resumed: each of them once, and nobody else.
    t.answer = [](const QString&) { return TSmtpResult::Sent(); };
    r = run(t, start(MailRun::kRelationNone, 1));
    QVERIFY(!r->WasPaused());
    QCOMPARE(t.sentTo, (QStringList{"e@x.ru", "g@x.ru", "h@x.ru", "i@x.ru"}));
    QCOMPARE(tasks(1), (QStringList{"0|a@x.ru|Отправлено", "1|b@x.ru|Не отправлено", "1|c@x.ru|Неизвестно",
                                    "1|d@x.ru|Отправлено", "6|e@x.ru|Отправлено", "2|f@x.ru|Неизвестно",
                                    "7|g@x.ru|Отправлено", "8|h@x.ru|Отправлено", "9|i@x.ru|Отправлено"}));
    QCOMPARE(history(1), QStringLiteral("Отправлено||-1"));
    QCOMPARE(column(QStringLiteral("SELECT count(*) FROM SendTask WHERE f_retry <> 0")), QStringList{"0"});
  }

  // A server down for letters 180 to 182 of 300 (stopped, or refusing the
  // login): the run pauses itself; mended and resumed, all 300 addresses
  // have their letter, and nobody has two.
  void resumeAfterTheServerWasDown_data() {
    QTest::addColumn<QString>("down");
    QTest::addColumn<QString>("descript");
    QTest::newRow("server stopped") << "stopped" << "Приостановлено: почтовый сервер недоступен";
    QTest::newRow("login refused") << "login"
                                   << "Приостановлено: почтовый сервер не принимает имя пользователя или пароль почтового ящика";
  }
  void resumeAfterTheServerWasDown() {
    QFETCH(QString, down);
    QFETCH(QString, descript);
    auto server = std::make_unique<FakeSmtpServer>();
    QVERIFY(server->Started());
    const quint16 port = server->Port();
    useServer(*server);
    QStringList expected;
    for (int i = 1; i <= 300; ++i) {
      expected << QStringLiteral("m%1@x.ru").arg(i, 3, 10, QLatin1Char('0'));
      addAddress(expected.last());
    }
    QStringList delivered;
    // The server is gone; with a password, it is up again on its port, taking only that one.
    const auto replace = [&](const QString& password) {
      if (server)
        for (const FakeSmtpServer::Letter& l : server->Letters()) delivered << l.To;
      server.reset();
      if (password.isEmpty()) return;
      FakeSmtpServer::Options o;
      o.Port = port;
      o.Password = password;
      server = std::make_unique<FakeSmtpServer>(o);
      QVERIFY(server->Started());
    };
    TSmtpSender sender;
    WatchedTransport t(sender);
    t.before = [&](int letter) {
      if (letter == 180) replace(down == QLatin1String("login") ? QStringLiteral("другой-пароль") : QString());
    };
    auto r = run(t, start());
    QVERIFY(r->WasPaused());
    QCOMPARE(t.letters, 182);
    QCOMPARE(history(1), QStringLiteral("Пауза|%1|-1").arg(descript));
    QCOMPARE(delivered.size(), 179);
    QCOMPARE(column(QStringLiteral("SELECT f_email FROM SendTask WHERE f_state = 'Не отправлено' ORDER BY rowid")),
             (QStringList{"m180@x.ru", "m181@x.ru", "m182@x.ru"}));

    // Up again as it was; the run is resumed.
    replace(FakeSmtpServer::Options().Password);
    t.before = {};
    r = run(t, start(MailRun::kRelationNone, 1));
    QVERIFY(!r->WasPaused());
    QVERIFY(server->WaitForLetters(121));
    replace({});
    QCOMPARE(history(1), QStringLiteral("Отправлено||-1"));
    QCOMPARE(delivered.size(), 300);
    delivered.sort();
    QCOMPARE(delivered, expected);
    QCOMPARE(column(QStringLiteral("SELECT f_state, count(*) FROM SendTask GROUP BY f_state")),
             QStringList{"Отправлено|300"});
    QVERIFY(m_errors.isEmpty());
  }

  void progressAndBatches() {
    for (int i = 0; i < 7; ++i) addAddress(QStringLiteral("m%1@x.ru").arg(i));
    ScriptedTransport t;
    MailRun::TStartValues v = start();
    v.BatchLetters = 3;
    v.BatchMs = 1000000;
    QStringList seen;
    QVector<int> progress;
    // What another workstation sees while the letters go: whole batches.
    t.onSend = [&](const QString&) {
      auto other = m_tree->Connect();
      seen << other->Scalar(QStringLiteral("SELECT count(*) FROM SendTask")).toString();
    };
    auto r = run(t, v, [&](MailRun::TMailRun& r) { r.OnProgress = [&](int d) { progress << d; }; });
    QCOMPARE(seen, (QStringList{"0", "0", "0", "3", "3", "3", "6"}));
    QCOMPARE(progress, (QVector<int>{1, 2, 3, 4, 5, 6, 7}));
    QCOMPARE(tasks(1).size(), 7);
    QCOMPARE(r->Summary(), QStringLiteral("Рассылка завершена. Отправлено писем: 7 из 7."));
    // The run file is gone with the run.
    QVERIFY(!QFile::exists(MailRun::RunFilePath(db().Path(), 1)));
  }

  void interruptedOnlyWhenNobodySends() {
    for (const char* a : {"a@x.ru", "b@x.ru"}) addAddress(QString::fromLatin1(a));
    ScriptedTransport t;
    int marked = -1;
    QString during;
    // While the run sends, a look from another connection leaves it alone.
    t.onSend = [&](const QString& to) {
      if (to != QLatin1String("b@x.ru")) return;
      auto other = m_tree->Connect();
      marked = MailRun::MarkInterrupted(*other);
      during = history(1);
    };
    run(t, start());
    QCOMPARE(marked, 0);
    QCOMPARE(during, QStringLiteral("Идёт рассылка||-1"));
    QCOMPARE(history(1), QStringLiteral("Отправлено||-1"));
    // A row left "Идёт рассылка" with no run behind it (no run file): interrupted.
    MailRun::AddToHistory(db(), QStringLiteral("Клиенты"), QStringLiteral("Акция"), MailRun::kStateRunning, {}, 7);
    db().Exec(QStringLiteral("UPDATE MailHistory SET f_thread = '1' WHERE f_task = '7'"));
    // Two runs cut short: both are marked and named for the notice.
    MailRun::AddToHistory(db(), QStringLiteral("Партнёры"), QStringLiteral("Акция"), MailRun::kStateRunning, {}, 8);
    QStringList names;
    QCOMPARE(MailRun::MarkInterrupted(db(), &names), 2);
    names.sort();
    QCOMPARE(names, (QStringList{"Клиенты", "Партнёры"}));
    QCOMPARE(MailRun::InterruptedNotice(names),
             QStringLiteral("Рассылки были прерваны: «Клиенты», «Партнёры». Их можно возобновить в окне «Статус рассылок»."));
    QCOMPARE(history(7), QStringLiteral("Пауза|Рассылка прервана|-1"));
    QCOMPARE(MailRun::MarkInterrupted(db(), &names), 0);
    QCOMPARE(names.size(), 2);
    QCOMPARE(history(1), QStringLiteral("Отправлено||-1"));
  }
};

ORVANTA_TEST_GUILESS_MAIN(TestMailRun);

}  // namespace tst_mailrun
#include "tst_mailrun.moc"
