// The synchronisation from the main window: offered to the administrator
// only, the question window's three answers, the file dialog, the progress
// panel, the message at the end and the reloaded client list.
#include <QApplication>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include "TestSession.h"
#include "RegistryFixture.h"
#include "ScriptedPrompter.h"
#include "Synchronisation.h"
#include "TMainClientsPage.h"
#include "TMainForm.h"
#include "TMainSettingsPage.h"
#include "TReserveQuestionForm.h"
#include "TclientListForm.h"
#include "MainFormControls.h"
#include "TestRegistry.h"

namespace tst_synchwindow {



// What the scripted prompter records of the open dialog.
const QString kOpenDialog = QStringLiteral(" | База данных \"Орванта\" (*.ovdb)");

// Qt Test runs init and cleanup around each private slot, so no test sees clients, users or a
// merge left by another. A test calls open() itself, because the role has to be chosen before the
// form is built.
class TestSynchWindow : public QObject {
  Q_OBJECT
  std::unique_ptr<RegistryFixture> fx;
  std::unique_ptr<TMainForm> form;
  QString m_other;

  void open(const QString& role, int user) {
    RegistryFixture::LogIn(role, user);
    // The new form is built before the assignment deletes the old one, so when a test calls open()
    // twice, both exist for a moment.
    form = std::make_unique<TMainForm>(Tests::Session());
    form->ApplyRights();
    form->LoadClientRegistry(fx->db.get());
  }
  // Answers the question window with one of its buttons once it is shown.
  void answerQuestion(const char* button) {
    // Must be called before SynchButtonClick, which returns only after the question window has
    // closed. The zero timer waits in the event queue and fires inside that window's own modal
    // loop, where activeModalWidget() finds it. Each call answers one window.
    QTimer::singleShot(0, this, [button] {
      auto* q = qobject_cast<TReserveQuestionForm*>(QApplication::activeModalWidget());
      QVERIFY(q);
      QCOMPARE(q->windowTitle(), QStringLiteral("Синхронизация"));
      q->findChild<QPushButton*>(QString::fromLatin1(button))->click();
    });
  }

private slots:
  void init() {
    Tests::Session().Clear();
    fx = std::make_unique<RegistryFixture>();
    fx->AddClient(101, QStringLiteral("Здешний клиент"));
    m_other = fx->tree.Data() + QStringLiteral("/other.ovdb");
    TestTree::MakeDatabase(m_other);
    TConnection other(m_other);
    other.Open();
    // The id 202 differs from the 101 in the current database, so a merge has to add a row, and
    // counting 202 tells whether it happened.
    other.Exec(QStringLiteral("INSERT INTO Clients (f_InternalId, f_Name, f_ShortName, f_UpdateDate) VALUES "
                              "(202, 'Клиент из другой базы', 'Клиент из другой базы', '2024-05-01 10:00:00')"));
  }
  void cleanup() {
    // The form goes first: it was given a bare pointer to the database that fx owns.
    form.reset();
    fx.reset();
  }

  void onlyTheAdministrator() {
    const int user = fx->AddUser(QStringLiteral("Иван"));
    open(kRoleUser, user);
    // isHidden() rather than isVisible(): open() never shows the form, and a child of an unshown
    // window is not visible whatever the role.
    QVERIFY(SettingsButton(*form, "SynchButton")->isHidden());
    ScriptedPrompter p;
    form->SettingsPage()->SynchButtonClick();  // refused in the command too
    QCOMPARE(p.Texts(), QStringList{QStringLiteral("Команда доступна только администратору.")});
    open(kRoleAdmin, 1);
    QVERIFY(!SettingsButton(*form, "SynchButton")->isHidden());
    QCOMPARE(SettingsButton(*form, "SynchButton")->toolTip(), QStringLiteral("Дополнить текущую базу данных сведениями из другой базы данных"));
  }

  void cancelOrNoFileMergesNothing() {
    open(kRoleAdmin, 1);
    ScriptedPrompter p;
    answerQuestion("btnCancel");
    form->SettingsPage()->SynchButtonClick();
    // The prompter records the file dialog too, so an empty list proves that cancelling stopped
    // before it.
    QVERIFY(p.Texts().isEmpty());
    answerQuestion("btnContinue");
    p.Answer(QString());  // no file chosen
    form->SettingsPage()->SynchButtonClick();
    // The prompter was not cleared between the two runs, so the single entry belongs to the second
    // one.
    QCOMPARE(p.Texts(), QStringList{kOpenDialog});
    QCOMPARE(fx->Count(QStringLiteral("SELECT count(*) FROM Clients WHERE f_InternalId = 202")), 0);
  }

  void mergeAndReload() {
    open(kRoleAdmin, 1);
    ScriptedPrompter p;
    answerQuestion("btnContinue");
    p.Answer(m_other);
    form->SettingsPage()->SynchButtonClick();
    QCOMPARE(p.Texts(), (QStringList{kOpenDialog, QStringLiteral("Синхронизация завершена")}));
    // The test does not call LoadClientRegistry again, so 202 can appear only if the command
    // itself reloaded the list.
    QCOMPARE(RegistryFixture::Shown(form->ClientsPage()->List()), (QList<qint64>{101, 202}));
    // The progress panel is gone.
    for (QWidget* w : QApplication::topLevelWidgets())
      QVERIFY(w->objectName() != QStringLiteral("progressForm") || !w->isVisible());

    // A file that is not a database of the program.
    p.Clear();
    answerQuestion("btnContinue");
    // The name carries the extension the dialog filters on, so only the content is wrong.
    const QString notes = fx->tree.Data() + QStringLiteral("/notes.ovdb");
    QFile f(notes);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("не база данных");
    // Closing writes out the buffered text before the command reads the file.
    f.close();
    p.Answer(notes);
    form->SettingsPage()->SynchButtonClick();
    QCOMPARE(p.Texts(), (QStringList{kOpenDialog, QStringLiteral("Невозможно подключиться к базе. Возможно указан неверный "
                                                                 "файл.\nФайл повреждён или не является базой данных программы.")}));
  }

  void reserveFirst() {
    open(kRoleAdmin, 1);
    form->ProgramDir = fx->tree.Bin();
    int restarts = 0;
    // Counts restarts instead of performing one. The lambda refers to a local variable while the
    // form lives until cleanup, so it must not run after this test returns.
    form->RestartProgram = [&] { ++restarts; };
    ScriptedPrompter p;
    answerQuestion("btnReserve");
    p.Answer(false);  // "No" to the backup's own question
    form->SettingsPage()->SynchButtonClick();
    QVERIFY(p.Saw(QStringLiteral("Резервирование базы данных потребует перезагрузки программы. Продолжить?")));
    // Declining the backup also ends the synchronisation: nothing is merged without it.
    QCOMPARE(fx->Count(QStringLiteral("SELECT count(*) FROM Clients WHERE f_InternalId = 202")), 0);
    QCOMPARE(restarts, 0);
  }
};

ORVANTA_TEST_MAIN(TestSynchWindow);

}  // namespace tst_synchwindow
#include "tst_synchwindow.moc"
