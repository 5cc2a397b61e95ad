// Sending from the mailer on the offscreen platform against a real database:
// "Отправить" with the relation dialog, the run in the background with "Стоп"
// and a second start refused, the single letter and the connection test
// against aiosmtpd on 127.0.0.1, and the mailing history window (tabs,
// counts, colours, delete rule, requests, resume, export read back). What
// the user is told during a run against aiosmtpd: refused letters, the pause
// question, a pause with nothing left, the history's counts on the way.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QAction>
#include <QFile>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSpinBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSemaphore>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>
#include <memory>

#include "Cp1251.h"
#include "FakeHttpServer.h"
#include "FakeSmtpServer.h"
#include "MailBook.h"
#include "MailRun.h"
#include "ScriptedPrompter.h"
#include "TConnection.h"
#include "TDataSet.h"
#include "TDateEdit.h"
#include "TGrid.h"
#include "TMailHistoryForm.h"
#include "TSession.h"
#include "TXlsxReader.h"
#include "TaddRelationForm.h"
#include "TbaseHtmlEdotor.h"
#include "TestSession.h"
#include "TestTree.h"
#include "THtmlLetterEditor.h"
#include "TmailBoxForm.h"
#include "TConnectionCheck.h"
#include "TmailerForm.h"
#include "TsmtpSettingsForm.h"
#include "TestRegistry.h"

namespace tst_mailsending {

namespace {

// Letters to nowhere; a letter can be held until the test lets it go.
struct GateTransport : TMailTransport {
  // Both pointers are optional and borrowed from the test object, which must outlive the
  // transport. Without a gate a letter passes at once.
  QSemaphore* gate = nullptr;
  QStringList* sentTo = nullptr;
  // Waits for the gate before noting the recipient, so a held letter is not yet in the list. This
  // runs on the sending thread while the test goes on in its own, which is why the tests read the
  // list only after Running() has turned false.
  TSmtpResult Send(const TSmtpAccount&, const QString&, const QString& to, const QByteArray&) override {
    if (gate) gate->acquire();
    if (sentTo) sentTo->append(to);
    return TSmtpResult::Sent();
  }
};

// Answers the relation dialog when it opens.
void answerRelation(TmailerForm& m, int result, const QString& type = {}) {
  // Queued before the click that opens the relation dialog and run once that dialog waits for
  // input. The type and result are copied, because the helper has returned by then.
  QTimer::singleShot(0, &m, [&m, result, type] {
    TaddRelationForm* d = m.RelationDialog;
    d->_type->setEditText(type);
    d->_method->setEditText(QStringLiteral("E-mail"));
    d->_desc->setPlainText(QStringLiteral("Письмо"));
    if (result == MailRun::kRelationOk) d->okBtn->click();
    else if (result == MailRun::kRelationNone) d->noBtn->click();
    else d->cancelBtn->click();
  });
}

// A server on 127.0.0.1 that takes connections and never says a word.
struct SilentServer {
  int fd = -1;
  quint16 port = 0;
  SilentServer() {
    fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The port is left at zero, so the system picks a free one and getsockname() reads it back.
    // Tests running side by side thus do not collide on a fixed port.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    // If any step fails, port stays 0, and the test checks that before it goes on. There is no
    // accept(): the system completes connections from the listen queue, so a client gets connected
    // and then waits for a greeting that does not come.
    if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && ::listen(fd, 8) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
      port = ntohs(a.sin_port);
  }
  ~SilentServer() {
    if (fd >= 0) ::close(fd);
  }
};

// The scripted prompter, with a look at the world while a message or a question is open.
struct WatchingPrompter : ScriptedPrompter {
  std::function<void(const QString&)> whileShown;
  // The text is recorded first and the callback runs before Info() returns, so for the program the
  // message is still open while the callback looks around.
  void Info(const QString& text) override {
    ScriptedPrompter::Info(text);
    if (whileShown) whileShown(text);
  }
  bool AskYesNo(const QString& text, const QString& caption = {}) override {
    // The scripted answer is taken first but handed back only after the callback. Whatever the
    // callback waits for happens while the question is still unanswered.
    const bool answer = ScriptedPrompter::AskYesNo(text, caption);
    if (whileShown) whileShown(text);
    return answer;
  }
};

}  // namespace

// Each test starts with one group, one mail box and one template. Letters go either through
// GateTransport, which uses m_gate and m_sentTo, or to a fake server once boxTo() has set its
// port.
class TestMailSending : public QObject {
  Q_OBJECT
  QTemporaryDir m_config;
  std::unique_ptr<TestTree> m_tree;
  std::unique_ptr<TConnection> m_db;
  std::unique_ptr<TmailerForm> m_mailer;
  QSemaphore m_gate;
  QStringList m_sentTo;
  qint64 m_group = 0, m_box = 0, m_templ = 0;

  TmailerForm& mailer() { return *m_mailer; }
  TConnection& db() { return *m_db; }
  QString scalar(const QString& sql, const QVariantList& p = {}) { return db().Scalar(sql, p).toString(); }
  // Replaces the factory of the transport, so call it before the run that should use it. With
  // held, each letter needs one permit of m_gate; without it, letters pass straight through. Both
  // ways add to the same m_sentTo.
  void useGate(bool held) {
    mailer().MakeTransport = [this, held] {
      auto t = std::make_unique<GateTransport>();
      t->gate = held ? &m_gate : nullptr;
      t->sentTo = &m_sentTo;
      return t;
    };
  }
  // The id is read straight after the insert, as another insert on the same connection would
  // change it. Client 0 means that the address belongs to no client.
  qint64 addAddress(const QString& a, qint64 client = 0) {
    MailBook::AddMail(db(), Tests::Session(), m_group, a, client);
    return db().LastInsertId();
  }
  void history(const QString& state, const QString& task, const QString& address = QStringLiteral("Клиенты")) {
    // The template name is the one stored by init(), which lets a mailing resumed from the history
    // find its template.
    MailRun::AddToHistory(db(), address, QStringLiteral("Акция"), state, {}, task.toInt());
    // A mailing "Идёт рассылка" that somebody sends: its run file is locked, as a sending run does.
    if (state != MailRun::kStateRunning) return;
    // The lock belongs to this open file and not to the process, so the program's own attempt to
    // lock the same file through another open fails, just as if a different program were sending.
    const QByteArray file = QFile::encodeName(MailRun::RunFilePath(db().Path(), task.toInt()));
    const int fd = ::open(file.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    QVERIFY(fd >= 0);
    // Noted before the lock is tried: a failing QVERIFY leaves the function at once, and cleanup()
    // must still close the descriptor.
    m_runLocks << fd;
    QVERIFY(::flock(fd, LOCK_EX | LOCK_NB) == 0);
  }
  // Held open until cleanup(), because closing a descriptor gives up its lock and the mailing
  // would then count as interrupted.
  QVector<int> m_runLocks;
  // The mail box sends to the server (with another password when given).
  void boxTo(const FakeSmtpServer& server, const QString& password = {}) {
    // Reads the stored box and changes only the port. An empty password leaves the stored one in
    // force.
    MailBook::TMailBox b = MailBook::ReadBox(db(), m_box);
    b.Port = server.Port();
    MailBook::SaveBox(db(), Tests::Session(), b, password);
  }
  // "Отправить" without relations; the start question is answered and forgotten.
  void startRun(ScriptedPrompter& p) {
    // Both answers have to be in place before the click. After Clear() only what the run itself
    // reports is recorded, so the tests can compare the complete list of texts.
    p.Answer(true);
    answerRelation(mailer(), MailRun::kRelationNone);
    mailer().sendBtn->click();
    p.Clear();
  }
  // The letter counts of a task in "Все рассылки": "all/not sent", or "" while it is not listed.
  QString countsOf(const QString& task) {
    TMailHistoryForm* h = mailer().MailHistoryWindow;
    // The row is looked up through the grid and then used on AllQuery, which works because this
    // grid shows that query in the same row numbering.
    const int r = rowOf(h->view, "f_task", task);
    if (r < 0) return {};
    TDataSet* all = h->AllQuery;
    return all->RawAt(r, all->FieldIndex("AKolvo")).toString() + "/" + all->RawAt(r, all->FieldIndex("NKolvo")).toString();
  }
  // Compares the values as text and returns the first match, or -1 when there is none. The result
  // is a row of the data set and not a position on screen, which can differ.
  static int rowOf(TGrid* g, const QString& field, const QString& value) {
    TDataSet* ds = g->DataSet();
    for (int r = 0; r < ds->RecordCount(); ++r)
      if (ds->RawAt(r, ds->FieldIndex(field)).toString() == value) return r;
    return -1;
  }

private slots:
  void initTestCase() { qputenv("XDG_CONFIG_HOME", m_config.path().toUtf8()); }
  void init() {
    LogInAs(1, kRoleAdmin, QStringLiteral("admin"), true);
    m_tree = std::make_unique<TestTree>();
    m_db = m_tree->Connect();
    const TSession& s = Tests::Session();
    m_group = MailBook::AddGroup(db(), s, QStringLiteral("Клиенты"));
    MailBook::TMailBox b;
    b.Host = QStringLiteral("127.0.0.1");
    // Login and password are the fake server's defaults, so a server started without options
    // accepts this box as soon as the port is set.
    b.Login = FakeSmtpServer::Options().Login;
    m_box = MailBook::SaveBox(db(), s, b, FakeSmtpServer::Options().Password);
    m_templ = MailBook::AddTemplate(db(), s, QStringLiteral("Акция"), QStringLiteral("Скидки"), m_box,
                                    Cp1251::EncodeHtml(QStringLiteral("<html><body><p>Скидки!</p></body></html>")));
    m_mailer = std::make_unique<TmailerForm>(Tests::Session());
    m_mailer->ProgramDir = m_tree->Bin();
    m_mailer->SetConnection(m_db.get());
    m_sentTo.clear();
  }
  void cleanup() {
    for (const int fd : m_runLocks) ::close(fd);
    m_runLocks.clear();
    // Lets go of letters still held at the gate; otherwise the sending thread would stay blocked
    // while the mailer is destroyed. 100 is far more than the few letters held by a test.
    m_gate.release(100);
    m_mailer.reset();
    // Takes back the unused permits once no sender is left. Without this, the next test would
    // start with an open gate and its letters would not be held.
    m_gate.acquire(m_gate.available());
    m_db.reset();
    m_tree.reset();
    // The opener is set on the class and outlives the window, and the one set by the export test
    // refers to that test's locals.
    TMailHistoryForm::SetFileOpener({});
    Tests::Session().Clear();
  }

  void sendRunsInTheBackground() {
    ScriptedPrompter p;
    for (const char* a : {"a@x.ru", "b@x.ru", "c@x.ru"}) addAddress(QString::fromLatin1(a), 7);
    mailer().FormShow();
    useGate(true);
    p.Answer(true);
    answerRelation(mailer(), MailRun::kRelationOk, QStringLiteral("Рассылка"));
    mailer().sendBtn->click();
    QCOMPARE(p.Texts(), QStringList{"Начать процесс рассылки шаблона Акция для группы Клиенты?"});
    // The label is set while the run gets going in the background, so the check polls. The run
    // then stays at its first letter until the gate opens.
    QTRY_COMPARE(mailer().SendMessageLbl->text(), QStringLiteral(" Идет рассылка..."));
    QVERIFY(mailer().Running());
    QVERIFY(mailer().stopBtn->isEnabled());
    QCOMPARE(mailer().sendStatus->maximum(), 3);
    // A second start is refused while the first runs, from the menu item too.
    p.Clear();
    mailer().sendBtn->click();
    mailer().sendToGroupItem->trigger();
    // The refusal comes before the start question and the relation dialog: two attempts give
    // exactly two texts and nothing else.
    QCOMPARE(p.Texts(), (QStringList{MailRun::kBusyText, MailRun::kBusyText}));
    // One permit for each of the three addresses, so the run can finish by itself.
    m_gate.release(3);
    QTRY_VERIFY(!mailer().Running());
    QCOMPARE(m_sentTo, (QStringList{"a@x.ru", "b@x.ru", "c@x.ru"}));
    QCOMPARE(mailer().SendMessageLbl->text(), QString());
    QVERIFY(!mailer().stopBtn->isEnabled());
    QCOMPARE(mailer().sendStatus->value(), 0);
    // The first group mailing gets task number 1. Number 0 is what single letters are recorded
    // with.
    QCOMPARE(scalar("SELECT f_state || '/' || f_task FROM MailHistory"), QStringLiteral("Отправлено/1"));
    // All three addresses belong to client 7, yet one relation is expected: it is written per
    // client and not per letter.
    QCOMPARE(scalar("SELECT count(*) FROM Relations WHERE f_Client = 7"), QStringLiteral("1"));
    // The end of the run is told once.
    QTRY_COMPARE(p.Texts().last(), QStringLiteral("Рассылка завершена. Отправлено писем: 3 из 3."));
  }

  void stopButtonAndCancelledDialog() {
    ScriptedPrompter p;
    for (const char* a : {"a@x.ru", "b@x.ru", "c@x.ru"}) addAddress(QString::fromLatin1(a));
    mailer().FormShow();
    useGate(true);
    // "Отмена" sends nothing.
    p.Answer(true);
    // The start question is answered with "Да" and the relation dialog then cancelled, so even at
    // this late step nothing may reach the history.
    answerRelation(mailer(), MailRun::kRelationCancel);
    mailer().sendBtn->click();
    QVERIFY(!mailer().Running());
    QCOMPARE(scalar("SELECT count(*) FROM MailHistory"), QStringLiteral("0"));
    p.Answer(true);
    answerRelation(mailer(), MailRun::kRelationNone);
    mailer().sendBtn->click();
    // The first letter is waiting at the gate when the stop is pressed.
    QTRY_VERIFY(mailer().stopBtn->isEnabled());
    p.Clear();
    p.Answer(true);
    mailer().stopBtn->click();
    QCOMPARE(p.Texts(), QStringList{"Остановить процесс рассылки?"});
    QVERIFY(!mailer().stopBtn->isEnabled());
    m_gate.release(3);
    QTRY_VERIFY(!mailer().Running());
    QCOMPARE(m_sentTo, QStringList{"a@x.ru"});
    QCOMPARE(scalar("SELECT f_state FROM MailHistory"), QStringLiteral("Отправлено"));
  }

  void noMailBox() {
    ScriptedPrompter p;
    addAddress(QStringLiteral("a@x.ru"));
    // The template still names the deleted box. The start must notice that the box is gone and
    // leave before a history row is written.
    db().Exec(QStringLiteral("DELETE FROM MailBox"));
    mailer().FormShow();
    useGate(false);
    p.Answer(true);
    answerRelation(mailer(), MailRun::kRelationNone);
    mailer().sendBtn->click();
    QVERIFY(!mailer().Running());
    QCOMPARE(p.Texts().last(), MailRun::kNeedBoxText);
    QCOMPARE(scalar("SELECT count(*) FROM MailHistory"), QStringLiteral("0"));
  }

  void guestStartsNothing() {
    ScriptedPrompter p;
    addAddress(QStringLiteral("a@x.ru"));
    // Both rows are written as admin before the change to guest, so that the guest has a running
    // and a paused mailing to try the buttons on.
    history(MailRun::kStateRunning, "3");
    history(MailRun::kStatePaused, "4");
    LogInAs(5, kRoleGuest, QStringLiteral("guest"));
    mailer().FormShow();
    useGate(false);
    // The handlers are called directly, because a click on a disabled button does nothing and
    // would leave their own check of the role untested.
    mailer().sendBtnClick();
    mailer().sendToGroupItem_Click();
    mailer().sendToAddressItem_Click();
    TMailHistoryForm* h = mailer().MailHistoryWindow;
    h->show();
    h->vActive->SetCurrentRow(0);
    h->vPause->SetCurrentRow(0);
    h->view->SetCurrentRow(0);
    // "Да" is queued so that a question asked by mistake would be confirmed and show up in the
    // prompter's record.
    p.Answer(true);
    p.Answer(true);
    p.Answer(true);
    h->btnPauseClick();
    h->btnStopClick();
    h->btnStarttClick();
    h->deleteBtnClick();
    QVERIFY(p.shown.isEmpty());
    QVERIFY(!mailer().Running());
    // In f_thread, -1 means no request, 1 asks the run to pause and 0 asks it to stop. Both rows
    // must still be at -1.
    QCOMPARE(scalar("SELECT group_concat(f_thread) FROM MailHistory"), QStringLiteral("-1,-1"));
    h->hide();
  }

  void historyTabsCountsAndColours() {
    ScriptedPrompter p;
    history(MailRun::kStateSent, "1");
    history(MailRun::kStatePaused, "2", QStringLiteral("Партнёры"));
    history(MailRun::kStateRunning, "3");
    history(MailRun::kStateSent, "0", QStringLiteral("one@x.ru"));
    // Task 1 gets three letters with one not sent, task 2 gets one letter, and task 0 gets none.
    // The counts below are therefore 3/1, 1/0 and 0/0, written as all/not sent.
    for (const auto& [task, state] : QVector<std::pair<int, QString>>{{1, MailRun::kStateSent}, {1, MailRun::kStateNotSent},
                                                                      {1, MailRun::kStateSent}, {2, MailRun::kStateSent}})
      db().Exec(QStringLiteral("INSERT INTO SendTask (f_id, f_idst, f_email, f_state, f_eid) VALUES (@0, 0, 'x', @1, 1)"),
                {task, state});
    TMailHistoryForm* h = mailer().MailHistoryWindow;
    h->show();
    QCOMPARE(h->windowTitle(), QStringLiteral("История рассылки"));
    // Four rows in all: tasks 1 and 0 are sent, task 3 is running and task 2 is paused. Each state
    // goes to its own tab, and the full list has every row.
    QCOMPARE(h->view->RowCount(), 4);
    QCOMPARE(h->Complete->RowCount(), 2);
    QCOMPARE(h->vActive->RowCount(), 1);
    QCOMPARE(h->vPause->RowCount(), 1);
    QCOMPARE(h->view->VisibleFields(), (QStringList{"f_date", "f_template", "f_address", "NKolvo", "AKolvo", "f_state", "f_descript"}));
    QCOMPARE(h->view->Model()->Caption(h->view->Model()->FieldColumn("NKolvo")), QStringLiteral("Количество неотправленных писем"));
    TDataSet* all = h->AllQuery;
    const auto counts = [&](const QString& task) {
      const int r = rowOf(h->view, "f_task", task);
      return all->RawAt(r, all->FieldIndex("AKolvo")).toString() + "/" + all->RawAt(r, all->FieldIndex("NKolvo")).toString();
    };
    QCOMPARE(counts("1"), QStringLiteral("3/1"));
    QCOMPARE(counts("2"), QStringLiteral("1/0"));
    QCOMPARE(counts("0"), QStringLiteral("0/0"));
    // The paused row is drawn yellow, the others not.
    h->HistoryTab->setCurrentWidget(h->AllSendings);
    QTableView* v = h->view->View();
    v->resize(900, 300);
    const QImage shot = v->viewport()->grab().toImage();
    // Takes a data set row and maps it to the row on screen, since the grid may show rows in
    // another order. The description is empty in these records, so the centre of that cell shows
    // the background and no text.
    const auto background = [&](int dataRow) {
      const QRect cell = v->visualRect(v->model()->index(h->view->Model()->ViewRow(dataRow), h->view->Model()->FieldColumn("f_descript")));
      // The cell is measured in widget units and the picture in device pixels, which differ on a
      // scaled screen.
      return shot.pixelColor(cell.center() * shot.devicePixelRatio());
    };
    QCOMPARE(background(rowOf(h->view, "f_task", "2")), QColor(Qt::yellow));
    QVERIFY(background(rowOf(h->view, "f_task", "1")) != QColor(Qt::yellow));
    h->hide();
  }

  void historyDeleteRuleAndExport() {
    ScriptedPrompter p;
    history(MailRun::kStateSent, "1");
    history(MailRun::kStatePaused, "2");
    db().Exec(QStringLiteral("INSERT INTO SendTask (f_id, f_idst, f_email, f_state, f_eid) VALUES (1, 0, 'x', 'Отправлено', 1)"));
    TMailHistoryForm* h = mailer().MailHistoryWindow;
    h->show();
    h->HistoryTab->setCurrentWidget(h->PausedSendings);
    // On any tab but the full list the button only explains itself: a single message, no question
    // and nothing deleted.
    h->deleteBtn->click();
    QCOMPARE(p.Texts(), QStringList{"Удалить запись можно только на вкладке \"Все рассылки\"!"});
    h->HistoryTab->setCurrentWidget(h->AllSendings);
    h->view->SetCurrentRow(rowOf(h->view, "f_task", "1"));
    p.Clear();
    p.Answer(true);
    h->deleteBtn->click();
    QCOMPARE(p.Texts(), QStringList{"Удалить выбранную запись?"});
    QCOMPARE(scalar("SELECT group_concat(f_task) FROM MailHistory"), QStringLiteral("2"));
    QCOMPARE(scalar("SELECT count(*) FROM SendTask"), QStringLiteral("1"));  // its rows stay
    QCOMPARE(h->view->RowCount(), 1);

    // The export asks for mailhistory.xlsx, writes "Все рассылки" whatever the tab, and opens the file.
    history(MailRun::kStateSent, "5");
    // A single letter that was not sent, so task 5 must be exported with 1 of 1 not sent.
    db().Exec(QStringLiteral("INSERT INTO SendTask (f_id, f_idst, f_email, f_state, f_eid) VALUES (5, 0, 'x', 'Не отправлено', 1)"));
    h->hide();
    h->show();  // the lists are reopened when shown
    QString opened;
    TMailHistoryForm::SetFileOpener([&](const QString& path) {
      opened = path;
      return true;
    });
    QTemporaryDir out;
    h->HistoryTab->setCurrentWidget(h->ActiveSendings);
    p.Clear();
    // The name is given without an extension, and the file written has .xlsx added.
    p.Answer(out.filePath("история"));
    h->exportBtn->click();
    QCOMPARE(p.shown.at(0).kind, QStringLiteral("save"));
    QCOMPARE(opened, out.filePath("история.xlsx"));
    const TXlsxSheet sheet = TXlsxReader::ReadSheet(opened);
    // A heading row plus tasks 2 and 5; task 1 was deleted above. The running tab, current during
    // the export, is empty, so these rows can only come from the full list.
    QCOMPARE(sheet.RowCount(), 3);
    QCOMPARE(sheet.Text(0, 3), QStringLiteral("Количество неотправленных писем"));
    QCOMPARE(sheet.Text(0, 4), QStringLiteral("Количество писем"));
    QStringList rows;
    // The sheet has the grid's visible columns in their order: 3 is the letters not sent, 4 all
    // letters, 5 the state. The rows are sorted next, as their order is not part of this check.
    for (int r = 1; r < sheet.RowCount(); ++r) rows << sheet.Text(r, 5) + "|" + sheet.Text(r, 3) + "|" + sheet.Text(r, 4);
    rows.sort();
    QCOMPARE(rows, (QStringList{"Отправлено|1|1", "Пауза|0|0"}));
    h->hide();
  }

  void interruptedRunShowsPausedInTheHistory() {
    ScriptedPrompter p;
    // "Идёт рассылка" with nobody sending it: the program ended in the middle.
    MailRun::AddToHistory(db(), QStringLiteral("Клиенты"), QStringLiteral("Акция"), MailRun::kStateRunning, {}, 6);
    // The row was added past history(), so nobody holds a lock on its run file. That is how a
    // mailing whose program has ended is told from one still being sent.
    mailer().FormShow();
    TMailHistoryForm* h = mailer().MailHistoryWindow;
    h->show();
    QCOMPARE(h->vActive->RowCount(), 0);
    QCOMPARE(h->vPause->RowCount(), 1);
    QCOMPARE(scalar("SELECT f_state || '|' || f_descript FROM MailHistory"), QStringLiteral("Пауза|Рассылка прервана"));
    h->hide();
  }

  void historyRequestsAndResume() {
    ScriptedPrompter p;
    for (const char* a : {"a@x.ru", "b@x.ru", "c@x.ru"}) addAddress(QString::fromLatin1(a));
    const qint64 other = MailBook::AddTemplate(db(), Tests::Session(), QStringLiteral("Другой"), {}, m_box, "<p>x</p>");
    mailer().FormShow();
    // Another template is selected on purpose, so the resumed mailing has to switch to its own.
    mailer().SelectTemplate(other);
    history(MailRun::kStateRunning, "8", QStringLiteral("Партнёры"));
    TMailHistoryForm* h = mailer().MailHistoryWindow;
    h->show();
    h->vActive->SetCurrentRow(0);
    p.Answer(true);
    h->btnPause->click();
    QCOMPARE(p.Texts(), QStringList{"Приостановить процесс рассылки для группы Партнёры?"});
    // The window does not stop the run itself: it writes the request to f_thread, where the sender
    // finds it. 1 asks for a pause, and the stop below replaces it with 0.
    QCOMPARE(scalar("SELECT f_thread FROM MailHistory WHERE f_task = '8'"), QStringLiteral("1"));
    p.Clear();
    p.Answer(true);
    h->btnStop->click();
    QCOMPARE(p.Texts(), QStringList{"Остановить процесс рассылки для группы Партнёры?"});
    QCOMPARE(scalar("SELECT f_thread FROM MailHistory WHERE f_task = '8'"), QStringLiteral("0"));

    // A mailing paused after its first letter, resumed from the paused list's menu:
    // its own template, the addresses left, numbering on.
    const qint64 a = db().Scalar(QStringLiteral("SELECT min(f_id) FROM EMails")).toLongLong();
    MailRun::AddToHistory(db(), QStringLiteral("Клиенты"), QStringLiteral("Акция"), MailRun::kStatePaused,
                          MailRun::kPausedText, 9);
    db().Exec(QStringLiteral("INSERT INTO SendTask (f_id, f_idst, f_email, f_state, f_eid) VALUES (9, 0, 'a@x.ru', 'Отправлено', @0)"), {a});
    // The rows above were written directly to the database, so the lists are read again before a
    // row is looked up in them.
    h->OpenLists();
    h->vPause->SetCurrentRow(rowOf(h->vPause, "f_task", "9"));
    useGate(false);
    p.Clear();
    answerRelation(mailer(), MailRun::kRelationNone);
    h->StartSend->trigger();
    QCOMPARE(mailer().ResumeTaskId, 9);
    // Two templates exist, but the list now shows only the one that belongs to the resumed
    // mailing.
    QCOMPARE(mailer().tempTableView->topLevelItemCount(), 1);
    QCOMPARE(mailer().CurrentTemplate(), m_templ);
    QTRY_VERIFY(!mailer().Running());
    QCOMPARE(m_sentTo, (QStringList{"b@x.ru", "c@x.ru"}));
    // The letter sent earlier has number 0; the two sent now go on with 1 and 2 under the same
    // task.
    QCOMPARE(scalar("SELECT group_concat(f_idst) FROM SendTask WHERE f_id = 9"), QStringLiteral("0,1,2"));
    QCOMPARE(scalar("SELECT f_state || '|' || f_thread FROM MailHistory WHERE f_task = '9'"), QStringLiteral("Отправлено|-1"));
    QTRY_COMPARE(h->vPause->RowCount(), 0);
    h->hide();
  }

  // The mailer's own bar pauses a run and opens the history, where the paused
  // run is started again with "Запустить".
  void pauseAndHistoryFromTheMailer() {
    ScriptedPrompter p;
    for (const char* a : {"a@x.ru", "b@x.ru", "c@x.ru"}) addAddress(QString::fromLatin1(a));
    mailer().FormShow();
    // isHidden() asks about the button's own flag only, so the check holds whether or not the
    // mailer is on screen.
    QVERIFY(!mailer().pauseBtn->isHidden());
    QVERIFY(!mailer().historyBtn->isHidden());
    QCOMPARE(mailer().historyBtn->text(), QStringLiteral("Статус рассылок"));
    useGate(true);
    p.Answer(true);
    answerRelation(mailer(), MailRun::kRelationNone);
    mailer().sendBtn->click();
    QTRY_VERIFY(mailer().pauseBtn->isEnabled());
    p.Clear();
    p.Answer(true);
    mailer().pauseBtn->click();
    QCOMPARE(p.Texts(), QStringList{"Приостановить процесс рассылки для группы Клиенты?"});
    // Three permits are given, yet only the letter already under way goes out, because the pause
    // is seen before the next one. Unlike a stop, this leaves the state "Пауза", from which the
    // run can be resumed.
    m_gate.release(3);
    QTRY_VERIFY(!mailer().Running());
    QCOMPARE(m_sentTo, QStringList{"a@x.ru"});
    QCOMPARE(scalar("SELECT f_state FROM MailHistory"), QStringLiteral("Пауза"));

    // "Статус рассылок" shows the history modally; "Запустить" sends the rest.
    TMailHistoryForm* h = mailer().MailHistoryWindow;
    bool shown = false;
    // The first run has ended, so the transport can be changed; the rest of the letters need no
    // permits.
    useGate(false);
    // The click on historyBtn returns only when the modal history closes, so everything done in it
    // is queued before. The answer to the relation dialog is queued in turn, just before
    // "Запустить" opens that dialog.
    QTimer::singleShot(0, h, [&] {
      shown = h->isVisible() && h->isModal();
      h->HistoryTab->setCurrentWidget(h->PausedSendings);
      h->vPause->SetCurrentRow(0);
      answerRelation(mailer(), MailRun::kRelationNone);
      h->btnStartt->click();
      h->close();
    });
    mailer().historyBtn->click();
    QVERIFY(shown);
    QTRY_VERIFY(!mailer().Running());
    // The list has gathered both runs: a from the paused one, b and c from the resumed one, and no
    // address twice.
    QCOMPARE(m_sentTo, (QStringList{"a@x.ru", "b@x.ru", "c@x.ru"}));
    QCOMPARE(scalar("SELECT f_state FROM MailHistory"), QStringLiteral("Отправлено"));
  }

  void singleLetterAndConnectionTest() {
    FakeSmtpServer server;
    QVERIFY(server.Started());
    ScriptedPrompter p;
    MailBook::TMailBox b = MailBook::ReadBox(db(), m_box);
    b.Port = server.Port();
    MailBook::SaveBox(db(), Tests::Session(), b, {});
    const qint64 address = addAddress(QStringLiteral("client@x.ru"), 12);
    mailer().FormShow();
    // "По адресу" sits in the menu of "Отправить".
    QCOMPARE(mailer().sendBtn->menu(), mailer().sendMenu);
    QVERIFY(mailer().sendMenu->actions().contains(mailer().sendToAddressItem));
    QVERIFY(mailer().sendToAddressItem->isVisible());
    mailer().groupsTableView->expandAll();
    QTreeWidgetItem* g = mailer().groupsTableView->topLevelItem(0);
    // The address itself has to be current, not its group, since the single letter goes to the
    // current address.
    mailer().groupsTableView->setCurrentItem(g->child(0));
    QCOMPARE(mailer().CurrentAddress(), address);
    // The letter as edited, not as stored.
    mailer().Editor->BtnEditRecord->click();
    // Changed in the editor and not saved, so finding this text at the server proves that the
    // letter came from the editor.
    mailer().Editor->Letter->Editor->setHtml(QStringLiteral("<p>Правка не сохранена</p>"));
    QStringList waits;
    // The flag becomes 1 or 0 in front of the text, which lets the comparison below check both the
    // order and the number of calls.
    mailer().ShowWait = [&](bool show, const QString& text) { waits << QString::number(show) + text; };
    answerRelation(mailer(), MailRun::kRelationOk, QStringLiteral("Письмо"));
    mailer().sendToAddressItem->trigger();
    QCOMPARE(p.Texts(), QStringList{"Письмо отправлено"});
    QCOMPARE(waits, (QStringList{"1Отправка письма", "0Отправка письма"}));
    QVERIFY(server.WaitForLetters(1));
    const QByteArray data = server.Letters().at(0).Data;
    QVERIFY(data.contains("multipart/alternative"));
    // The parts are sent as quoted-printable, so they are decoded first; the search is then made
    // with windows-1251 bytes.
    QVERIFY(MailMime::DecodeQuotedPrintable(data).contains(Cp1251::EncodeHtml(QStringLiteral("Правка не сохранена"))));
    // A single letter is recorded with its address in place of a group, task 0 and no request, and
    // it leaves no rows in SendTask.
    QCOMPARE(scalar("SELECT f_address || '|' || f_state || '|' || f_task || '|' || f_thread FROM MailHistory"),
             QStringLiteral("client@x.ru|Отправлено|0|-1"));
    QCOMPARE(scalar("SELECT count(*) FROM Relations WHERE f_Client = 12"), QStringLiteral("1"));
    QCOMPARE(scalar("SELECT count(*) FROM SendTask"), QStringLiteral("0"));

    // A wrong password: not sent, recorded, no relation.
    MailBook::SaveBox(db(), Tests::Session(), b, QStringLiteral("неверный"));
    p.Clear();
    answerRelation(mailer(), MailRun::kRelationOk, QStringLiteral("Письмо"));
    mailer().sendToAddressItem->trigger();
    QCOMPARE(p.Texts(), QStringList{"Письмо не отправлено"});
    QCOMPARE(scalar("SELECT f_state FROM MailHistory ORDER BY f_id DESC LIMIT 1"), QStringLiteral("Не отправлено"));
    // The one relation is that of the letter sent above; the failed letter adds none even though
    // the dialog was confirmed.
    QCOMPARE(scalar("SELECT count(*) FROM Relations"), QStringLiteral("1"));

    // The connection test.
    TsmtpSettingsForm* t = mailer().SmtpSettings;
    QVERIFY(t->host->text().isEmpty() && t->password->text().isEmpty());
    QVERIFY(t->RzButton1->isHidden());
    t->host->setText(QStringLiteral("127.0.0.1"));
    t->Port = server.Port();
    p.Clear();
    // The button is hidden in this window, so its handler is called directly.
    t->RzButton1Click();
    QCOMPARE(p.Texts(), QStringList{"Соединение прошло успешно"});
    t->Port = FakeHttpServer::RefusedPort();
    p.Clear();
    t->RzButton1Click();
    QCOMPARE(p.Texts(), QStringList{"Соединение не выполнено: не удалось соединиться с почтовым сервером."});

    // The mail-box window's "Проверить" connects with what its edits say.
    TmailBoxForm* w = mailer().MailBoxWindow;
    mailer().mailBoxBtn->click();
    QVERIFY(w->isVisible());
    QVERIFY(w->checkBtn->isVisible());
    QCOMPARE(w->checkBtn->text(), QStringLiteral("Проверить"));
    emit w->tableView->itemClicked(w->tableView->topLevelItem(0), 0);
    QCOMPARE(w->editPort->value(), int(server.Port()));
    p.Clear();
    w->checkBtn->click();
    QCOMPARE(p.Texts(), QStringList{"Соединение прошло успешно"});
    // The port is changed in the edit and not saved: the failure shows that the test uses the
    // edits and not the stored box.
    w->editPort->setValue(FakeHttpServer::RefusedPort());
    p.Clear();
    w->checkBtn->click();
    QCOMPARE(p.Texts(), QStringList{"Соединение не выполнено: не удалось соединиться с почтовым сервером."});
    w->close();
  }

  // The test's template is kept in windows-1251 and names no character set:
  // the letter editor shows it, and "По адресу" sends it, as the group
  // mailing reads it.
  void untaggedTemplateReadsAsTheMailingReadsIt() {
    FakeSmtpServer server;
    QVERIFY(server.Started());
    ScriptedPrompter p;
    MailBook::TMailBox b = MailBook::ReadBox(db(), m_box);
    b.Port = server.Port();
    MailBook::SaveBox(db(), Tests::Session(), b, {});
    const qint64 address = addAddress(QStringLiteral("client@x.ru"));
    mailer().FormShow();
    // The click loads the template into the editor. Its stored bytes are windows-1251, so reading
    // them as another character set would garble the text compared below.
    emit mailer().tempTableView->itemClicked(mailer().tempTableView->topLevelItem(0), 0);
    QCOMPARE(mailer().Editor->Letter->Editor->toPlainText(), QStringLiteral("Скидки!"));
    mailer().groupsTableView->expandAll();
    mailer().groupsTableView->setCurrentItem(mailer().groupsTableView->topLevelItem(0)->child(0));
    QCOMPARE(mailer().CurrentAddress(), address);
    answerRelation(mailer(), MailRun::kRelationNone);
    mailer().sendToAddressItem->trigger();
    QCOMPARE(p.Texts(), QStringList{"Письмо отправлено"});
    QVERIFY(server.WaitForLetters(1));
    // The HTML part says windows-1251 and is.
    const QString letter = Cp1251::Decode(MailMime::DecodeQuotedPrintable(server.Letters().at(0).Data));
    QVERIFY2(letter.contains(QStringLiteral("Скидки!</p>")), qPrintable(letter));
    // 65533 is U+FFFD, the replacement character. It would be in the letter if the stored bytes
    // had been decoded with the wrong character set on the way.
    QVERIFY(!letter.contains(QStringLiteral("&#65533;")));
  }

  // "Проверить" of the mail boxes tells how it went in one message over that
  // window (it stays on top: a message under it would be out of reach).
  void connectionTestTellsOnce_data() {
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("port");  // "server" or "closed"
    QTest::addColumn<QString>("text");
    QTest::newRow("connected") << "127.0.0.1" << "server" << "Соединение прошло успешно";
    QTest::newRow("nobody listens") << "127.0.0.1" << "closed"
                                    << "Соединение не выполнено: не удалось соединиться с почтовым сервером.";
    // A server is listening in this case too, so the message can only come from the host name
    // itself.
    QTest::newRow("not a host name") << "почта сервера" << "server"
                                     << "Соединение не выполнено: неверный адрес почтового сервера.";
  }
  void connectionTestTellsOnce() {
    QFETCH(QString, host);
    QFETCH(QString, port);
    QFETCH(QString, text);
    FakeSmtpServer server;
    QVERIFY(server.Started());
    ScriptedPrompter p;
    mailer().FormShow();
    TmailBoxForm* w = mailer().MailBoxWindow;
    mailer().mailBoxBtn->click();
    QVERIFY(w->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    w->host->setText(host);
    w->editPort->setValue(port == QLatin1String("server") ? server.Port() : FakeHttpServer::RefusedPort());
    w->checkBtn->click();
    // Compares the whole list, so a second message about the same test would fail here.
    QCOMPARE(p.Texts(), QStringList{text});
    QCOMPARE(p.shown.at(0).owner, QStringLiteral("mailBoxForm"));
    QVERIFY(w->checkWait->isHidden());
    w->close();
  }

  // Against a server that accepts and stays silent the windows keep going:
  // the wait line shows, a timer fires, keys reach an edit; «Отмена» ends the
  // test at once and nothing is told.
  void connectionTestRunsInTheBackground() {
    SilentServer silent;
    QVERIFY(silent.port != 0);
    ScriptedPrompter p;
    mailer().FormShow();
    TmailBoxForm* w = mailer().MailBoxWindow;
    mailer().mailBoxBtn->click();
    w->host->setText(QStringLiteral("127.0.0.1"));
    w->editPort->setValue(silent.port);
    w->Encryption->setCurrentIndex(0);
    w->senderName->clear();
    bool fired = false, waitShown = false, buttonOff = false;
    QString typed;
    // The click on checkBtn below does not return until the test has ended, so the look at the
    // window is queued for 300 ms into it. That the shot fires at all shows that events are still
    // handled.
    QTimer::singleShot(300, w, [&] {
      fired = true;
      waitShown = w->checkWait->isVisible() && w->checkWait->cancelCheck->isVisible();
      buttonOff = !w->checkBtn->isEnabled();
      QTest::keyClicks(w->senderName, QStringLiteral("Shop"));
      typed = w->senderName->text();
      // Ends the wait from inside; the server would not end it, as it sends nothing.
      w->checkWait->cancelCheck->click();
    });
    w->checkBtn->click();  // returns when the test has ended
    QVERIFY(fired);
    QVERIFY(waitShown);
    QVERIFY(buttonOff);
    QCOMPARE(typed, QStringLiteral("Shop"));
    QVERIFY(p.shown.isEmpty());
    QVERIFY(w->checkWait->isHidden());
    QVERIFY(w->checkBtn->isEnabled());
    w->close();
  }

  // A letter the server refuses on its own (its recipient, or the letter
  // after its data) is told with its address and reason, and no further
  // letter goes while the message is open. Failures of the login, which
  // would repeat for every letter, pause the run after three, told once.
  void refusedLettersAreTold_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<QStringList>("texts");
    // The number of letters the server took in. Of four addresses one is refused, which leaves 3;
    // without a login there are none.
    QTest::addColumn<int>("letters");
    const QString refused = QStringLiteral("Отказ почтового сервера. При отправке на b@x.ru обнаружена ошибка: "
                                           "почтовый сервер отказался принять письмо");
    QTest::newRow("recipient refused") << "rcpt" << QStringList{refused, "Рассылка завершена. Отправлено писем: 3 из 4. Не отправлено: 1."} << 3;
    QTest::newRow("letter refused") << "data" << QStringList{refused, "Рассылка завершена. Отправлено писем: 3 из 4. Не отправлено: 1."} << 3;
    QTest::newRow("login refused") << "login"
                                   << QStringList{"Рассылка приостановлена: почтовый сервер не принимает имя пользователя "
                                                  "или пароль почтового ящика. Проверьте настройки почтового ящика и "
                                                  "возобновите рассылку. Отправлено писем: 0 из 4."}
                                   << 0;
  }
  void refusedLettersAreTold() {
    QFETCH(QString, how);
    QFETCH(QStringList, texts);
    QFETCH(int, letters);
    FakeSmtpServer::Options o;
    if (how == QLatin1String("rcpt")) o.Refuse = QStringList{"b@x.ru"};
    if (how == QLatin1String("data")) o.RefuseData = QStringList{"b@x.ru"};
    FakeSmtpServer server(o);
    QVERIFY(server.Started());
    boxTo(server, how == QLatin1String("login") ? QStringLiteral("неверный") : QString());
    for (const char* a : {"a@x.ru", "b@x.ru", "c@x.ru", "d@x.ru"}) addAddress(QString::fromLatin1(a));
    mailer().FormShow();
    WatchingPrompter p;
    // -1 means that the message never opened, so a run that skipped it would fail the comparisons
    // with 1 below.
    int atMessage = -1, afterWait = -1;
    p.whileShown = [&](const QString& text) {
      // The closing message passes through here too and must not overwrite the counts.
      if (!text.contains(QStringLiteral("При отправке на"))) return;
      atMessage = int(server.Letters().size());
      QTest::qWait(500);  // a run that went on would send c meanwhile
      afterWait = int(server.Letters().size());
    };
    startRun(p);
    QTRY_VERIFY_WITH_TIMEOUT(!mailer().Running(), 20000);
    QCOMPARE(p.Texts(), texts);
    QCOMPARE(int(server.Letters().size()), letters);
    if (how == QLatin1String("login")) {
      // With a failing login no single letter is reported, so the counts taken at the message do
      // not apply to this case.
      QCOMPARE(scalar("SELECT f_state FROM MailHistory"), MailRun::kStatePaused);
      return;
    }
    QCOMPARE(atMessage, 1);  // a's letter, and no other while the message was open
    QCOMPARE(afterWait, 1);
    // The refused letter keeps its own row, and the letters after it are sent: one refusal does
    // not end the run.
    QCOMPARE(scalar("SELECT group_concat(f_email || ' ' || f_state, ', ') FROM SendTask"),
             QStringLiteral("a@x.ru Отправлено, b@x.ru Не отправлено, c@x.ru Отправлено, d@x.ru Отправлено"));
  }

  // While the question whether to pause is open no letter starts; "Да" then pauses.
  void pauseQuestionHoldsTheRun() {
    FakeSmtpServer::Options o;
    // At a quarter of a second per letter, ten letters last well beyond the one-second wait in the
    // question, so a run that went on would be noticed.
    o.DelaySeconds = 0.25;
    FakeSmtpServer server(o);
    QVERIFY(server.Started());
    boxTo(server);
    for (int i = 0; i < 10; ++i) addAddress(QStringLiteral("m%1@x.ru").arg(i));
    mailer().FormShow();
    WatchingPrompter p;
    int atQuestion = -1, afterWait = -1;
    p.whileShown = [&](const QString& text) {
      if (!text.startsWith(QStringLiteral("Приостановить"))) return;
      atQuestion = int(server.Letters().size());
      QTest::qWait(1000);  // four letters' time
      afterWait = int(server.Letters().size());
    };
    startRun(p);
    // At least one letter has to be done, so that the pause meets a run in full swing and not one
    // just starting.
    QTRY_VERIFY_WITH_TIMEOUT(mailer().sendStatus->value() >= 1, 10000);
    p.Answer(true);
    mailer().pauseBtn->click();
    QTRY_VERIFY_WITH_TIMEOUT(!mailer().Running(), 20000);
    // The letter on its way when the question opened may arrive; no other.
    QVERIFY2(afterWait - atQuestion <= 1, qPrintable(QStringLiteral("%1 -> %2").arg(atQuestion).arg(afterWait)));
    const int sent = int(server.Letters().size());
    QVERIFY2(sent - atQuestion <= 1, qPrintable(QStringLiteral("%1 -> %2").arg(atQuestion).arg(sent)));
    QCOMPARE(scalar("SELECT f_state FROM MailHistory"), MailRun::kStatePaused);
    QCOMPARE(p.Texts().last(), QStringLiteral("Рассылка приостановлена. Отправлено писем: %1 из 10.").arg(sent));
  }

  // A pause asked while the last letter goes: the run is finished, and says so.
  void pauseWithNothingLeftFinishes() {
    FakeSmtpServer::Options o;
    // A slow server leaves time to ask for the pause while the last letter is still on its way.
    o.DelaySeconds = 1;
    FakeSmtpServer server(o);
    QVERIFY(server.Started());
    boxTo(server);
    for (const char* a : {"a@x.ru", "b@x.ru"}) addAddress(QString::fromLatin1(a));
    mailer().FormShow();
    ScriptedPrompter p;
    startRun(p);
    // Counts letters begun, not finished. At 2 the last letter is under way, so the pause comes
    // too late to hold anything back.
    QTRY_VERIFY_WITH_TIMEOUT(server.LettersBegun() == 2, 10000);  // b's letter is on its way
    p.Answer(true);
    mailer().pauseBtn->click();
    QTRY_VERIFY_WITH_TIMEOUT(!mailer().Running(), 20000);
    QCOMPARE(int(server.Letters().size()), 2);
    // A description that is NULL would make the whole joined text NULL, hence the coalesce. The
    // run ends as sent and not as paused, since nothing is left to resume.
    QCOMPARE(scalar("SELECT f_state || '|' || coalesce(f_descript, '') FROM MailHistory"), QStringLiteral("Отправлено|"));
    QCOMPARE(p.Texts(), (QStringList{"Приостановить процесс рассылки для группы Клиенты?",
                                     "Рассылка завершена раньше, чем её успели приостановить: писем не осталось. "
                                     "Отправлено писем: 2 из 2."}));
  }

  // "Запустить" on a paused run whose every address has had its letter.
  void resumeWithNothingLeft() {
    FakeSmtpServer server;
    QVERIFY(server.Started());
    boxTo(server);
    ScriptedPrompter p;
    int idst = 0;
    for (const char* a : {"a@x.ru", "b@x.ru"}) {
      const qint64 id = addAddress(QString::fromLatin1(a));
      // Writes the rows a real run would have left: numbers 0 and 1, both sent, under task 9, the
      // same number as the history row below.
      db().Exec(QStringLiteral("INSERT INTO SendTask (f_id, f_idst, f_email, f_state, f_eid) VALUES (9, @0, @1, 'Отправлено', @2)"),
                {idst++, QString::fromLatin1(a), id});
    }
    MailRun::AddToHistory(db(), QStringLiteral("Клиенты"), QStringLiteral("Акция"), MailRun::kStatePaused,
                          MailRun::kPausedText, 9);
    mailer().FormShow();
    TMailHistoryForm* h = mailer().MailHistoryWindow;
    h->show();
    h->HistoryTab->setCurrentWidget(h->PausedSendings);
    h->vPause->SetCurrentRow(0);
    answerRelation(mailer(), MailRun::kRelationNone);
    h->btnStartt->click();
    QTRY_VERIFY(!mailer().Running());
    // Only the closing message is told: resuming asks no start question. The mailing becomes sent
    // although no letter reaches the server this time.
    QTRY_COMPARE(p.Texts(), QStringList{"Рассылка завершена: все письма этой рассылки уже отправлены."});
    QCOMPARE(scalar("SELECT f_state FROM MailHistory"), MailRun::kStateSent);
    QCOMPARE(int(server.Letters().size()), 0);
    h->hide();
  }

  // The history shown during a run counts its letters as they go.
  void historyCountsFollowTheRun() {
    FakeSmtpServer::Options o;
    o.DelaySeconds = 0.4;
    // A refused letter in second place, so the not-sent count has something to show early in the
    // run.
    o.Refuse = QStringList{"m1@x.ru"};
    FakeSmtpServer server(o);
    QVERIFY(server.Started());
    boxTo(server);
    for (int i = 0; i < 6; ++i) addAddress(QStringLiteral("m%1@x.ru").arg(i));
    mailer().FormShow();
    TMailHistoryForm* h = mailer().MailHistoryWindow;
    h->show();
    ScriptedPrompter p;
    startRun(p);
    // Three letters done (one refused) while three are still to go.
    QTRY_VERIFY_WITH_TIMEOUT(countsOf("1") == QLatin1String("3/1") && mailer().Running(), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(!mailer().Running(), 20000);
    QCOMPARE(countsOf("1"), QStringLiteral("6/1"));
    h->hide();
  }

  // "По адресу" with a group, not an address, chosen says what to choose.
  void sendToAddressWithoutAddress() {
    FakeSmtpServer server;
    QVERIFY(server.Started());
    boxTo(server);
    addAddress(QStringLiteral("client@x.ru"));
    mailer().FormShow();
    // With a group as the current item, CurrentAddress() gives 0, and the action must stop there:
    // a hint for the user, no letter and no history row.
    mailer().groupsTableView->setCurrentItem(mailer().groupsTableView->topLevelItem(0));
    QCOMPARE(mailer().CurrentAddress(), 0);
    ScriptedPrompter p;
    mailer().sendToAddressItem->trigger();
    QCOMPARE(p.Texts(), QStringList{"Выберите адрес получателя: раскройте группу в списке «Группы рассылки» и щёлкните по адресу."});
    QCOMPARE(int(server.Letters().size()), 0);
    QCOMPARE(scalar("SELECT count(*) FROM MailHistory"), QStringLiteral("0"));
  }
};

ORVANTA_TEST_MAIN(TestMailSending);

}  // namespace tst_mailsending
#include "tst_mailsending.moc"
