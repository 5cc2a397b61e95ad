// The windows "Пользователи" and "Редактирование учетной записи", on the
// offscreen platform with the scripted prompter.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

#include "TestSession.h"
#include "LoginService.h"
#include "PasswordHash.h"
#include "ScriptedPrompter.h"
#include "TConnection.h"
#include "TSession.h"
#include "TUsersForm.h"
#include "TestTree.h"
#include "TuserEditorForm.h"
#include "UsersAdmin.h"
#include "../core/UsersFixture.h"
#include "TestRegistry.h"

namespace tst_userswindows {

// Checks the account rules twice over: through UsersAdmin with an explicit actor made by as(), and
// through the list and editor windows, which act for the shared session. Both paths must give the
// same refusals. Dialog steps are queued on zero timers before the button click that opens the
// editor, since that click returns only after the dialog has closed.
class TestUsersWindows : public UsersFixture {
  Q_OBJECT

private slots:
  void init() {
    tree = std::make_unique<TestTree>();
    db = tree->Connect();
    // The windows take their rights from this shared session, so it has to be set before a form is
    // built.
    Tests::Session() = as(kRoleAdmin);
  }
  void cleanup() {
    // The session is cleared so that no role passes to the next test, and the connection goes
    // before the tree that made it.
    Tests::Session().Clear();
    db.reset();
    tree.reset();
  }

  // Each flag alone is stored in its own column, read back, and reaches the
  // session at the login.
  void flagsRoundTrip_data() {
    QTest::addColumn<int>("flag");
    // The rows come from the flag table itself, so a flag added there is tested under its column
    // name without a new row here.
    for (int i = 0; i < kRightsFlagCount; ++i) QTest::newRow(RightsFlags()[i].Column) << i;
  }
  void flagsRoundTrip() {
    QFETCH(int, flag);
    // Built plainly and not with NewDefaults(), whose default rights would be stored beside the
    // one flag under test.
    TUserAccount a;
    a.Login = QStringLiteral("Мария");
    a.Password = QStringLiteral("тайна");
    a.Access = kRoleUser;
    a.Flags[flag] = true;
    // An empty string means success. Save also puts the new key into a.Id, which the queries below
    // depend on.
    QCOMPARE(UsersAdmin::Save(*db, as(kRoleAdmin), a), QString());
    for (int i = 0; i < kRightsFlagCount; ++i)
      QCOMPARE(db->Scalar(QStringLiteral("SELECT %1 FROM Users WHERE f_Id = @0").arg(RightsFlags()[i].Column), {a.Id})
                   .toInt(),
               i == flag ? 1 : 0);
    const TUserAccount back = UsersAdmin::Load(*db, a.Id);
    QCOMPARE(back.Flags, a.Flags);
    QVERIFY(back.Password.isEmpty());
    // Through the dialog and back unchanged.
    TuserEditorForm editor;
    editor.SetAccount(back);
    QVERIFY(editor.Box(QString::fromLatin1(RightsFlags()[flag].Box))->isChecked());
    QCOMPARE(editor.Account().Flags, a.Flags);
    TSession s;
    // The name is typed in lower case although "Мария" was stored: login names match whatever
    // their case.
    QCOMPARE(LoginService::Login(*db, QStringLiteral("мария"), QStringLiteral("тайна"), s), QString());
    // The position ties each session field to the flag table, so this list must keep the order and
    // the length of RightsFlags(). Index 16, for example, is CanMainClient.
    const bool session[] = {s.CanReestr, s.CanSklad, s.CanReport, s.CanCalendar, s.CanSender, s.CanContacts,
                            s.CanAdress, s.CanRelations, s.CanRecvizit, s.CanRemembers, s.CanFiles, s.CanComment,
                            s.CanAccess, s.CanDopClient, s.CanDopSale, s.CanDocsClient, s.CanMainClient};
    for (int i = 0; i < kRightsFlagCount; ++i) QCOMPARE(session[i], i == flag);
  }

  // A login is stored without surrounding blanks; blanks alone are no login.
  void loginBlanks_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored");
    QTest::newRow("blanks around") << "  Мария " << "Мария";
    QTest::newRow("blanks only") << "   " << QString();
    QTest::newRow("tab only") << "\t" << QString();
  }
  void loginBlanks() {
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    TUserAccount a = TUserAccount::NewDefaults();
    a.Login = typed;
    a.Password = QStringLiteral("x");
    // Blanks are cut before the emptiness check, so "  Мария " is stored as "Мария", while spaces
    // or a tab alone get the same answer as no login at all.
    QCOMPARE(UsersAdmin::Save(*db, as(kRoleAdmin), a), stored.isEmpty() ? UsersAdmin::NeedLoginAndPassword() : QString());
    // For the blank rows this looks for an empty login and expects 0, which shows that the refused
    // save left no row behind.
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM Users WHERE f_Login = '%1'").arg(stored)), stored.isEmpty() ? 0 : 1);

    // The dialog refuses the same and stays open.
    ScriptedPrompter p;
    TuserEditorForm e(db.get());
    e.SetAccount(TUserAccount::NewDefaults());
    e.show();
    // The save above has already taken the name, so the first row now meets the duplicate check
    // instead of succeeding. Its message quotes the trimmed login, not the typed text.
    e.Login->setText(typed);
    e.password->setText(QStringLiteral("x"));
    e.btnOk->click();
    if (stored.isEmpty()) {
      QVERIFY(e.isVisible());
      QCOMPARE(p.Texts(), QStringList{UsersAdmin::NeedLoginAndPassword()});
    } else {
      // Taken now, whatever the blanks.
      QVERIFY(e.isVisible());
      QCOMPARE(p.Texts(), QStringList{UsersAdmin::DuplicateLoginText(stored)});
    }
  }

  // Every changing command refuses anyone but an administrator and writes nothing.
  void nonAdminRefused_data() {
    QTest::addColumn<QString>("role");
    QTest::newRow("user") << kRoleUser;
    QTest::newRow("guest") << kRoleGuest;
    QTest::newRow("no role") << QString();
    // Roles are compared exactly: the administrator's word with a capital letter gives no rights.
    QTest::newRow("role in other case") << "Администратор";
  }
  void nonAdminRefused() {
    QFETCH(QString, role);
    const int ivan = addUser(QStringLiteral("Иван"));
    db->Exec(QStringLiteral("INSERT INTO Remembers (f_user, f_Note) VALUES (@0, 'позвонить')"), {ivan});
    db->Exec(QStringLiteral("INSERT INTO Clients (f_InternalId, f_Name) VALUES (1, 'ООО «Ромашка»')"));
    // Taken once the user, reminder and client exist, so that each refused command had something
    // it could have changed.
    const QString before = snapshot();
    const TSession actor = as(role);
    TUserAccount n = TUserAccount::NewDefaults();
    n.Login = QStringLiteral("Чужой");
    n.Password = QStringLiteral("x");
    QCOMPARE(UsersAdmin::Save(*db, actor, n), UsersAdmin::AdminOnlyText());
    // An edit is tried as well as a new account: raising Иван to administrator must be refused
    // just like adding a user.
    TUserAccount e = UsersAdmin::Load(*db, ivan);
    e.Access = kRoleAdmin;
    QCOMPARE(UsersAdmin::Save(*db, actor, e), UsersAdmin::AdminOnlyText());
    QCOMPARE(UsersAdmin::Delete(*db, actor, ivan), UsersAdmin::AdminOnlyText());
    QCOMPARE(UsersAdmin::SetShowLoginsChecked(*db, actor, false), UsersAdmin::AdminOnlyText());
    QCOMPARE(snapshot(), before);

    // The window's handlers refuse before any dialog opens.
    ScriptedPrompter p;
    p.Answer(true);  // a Yes that a delete question would take
    Tests::Session() = actor;
    TUsersForm form(db.get(), Tests::Session());
    form.show();
    // A row is selected so that the handlers have a record to work on and the double click below
    // has a current index.
    form.SelectUser(ivan);
    form.addButton->click();
    form.editButton->click();
    form.deleteButton->click();
    form.showLogins->click();
    emit form.grid->doubleClicked(form.grid->currentIndex());
    QVERIFY(!form.Editor->isVisible());
    // One message for each of the five attempts: add, edit, delete, the switch and the double
    // click. The delete question is never among them, so the prepared Yes stays unused.
    QCOMPARE(p.Texts(), QStringList(5, UsersAdmin::AdminOnlyText()));
    QVERIFY(form.showLogins->isChecked());  // back to what is stored
    QCOMPARE(snapshot(), before);
  }

  void lastAdministrator() {
    // User 1 is the only administrator at first, so neither taking away the role nor deleting the
    // account may succeed.
    QVERIFY(UsersAdmin::IsLastAdmin(*db, 1));
    TUserAccount admin = UsersAdmin::Load(*db, 1);
    admin.Access = kRoleUser;
    QCOMPARE(UsersAdmin::Save(*db, as(kRoleAdmin), admin), UsersAdmin::LastAdminText());
    QCOMPARE(UsersAdmin::Delete(*db, as(kRoleAdmin), 1), UsersAdmin::LastAdminText());
    QCOMPARE(UsersAdmin::AdminCount(*db), 1);

    ScriptedPrompter p;
    TUsersForm form(db.get(), Tests::Session());
    form.show();
    form.SelectUser(1);
    form.deleteButton->click();
    // The refusal is the only text: the check comes before the delete question.
    QCOMPARE(p.Texts(), QStringList{UsersAdmin::LastAdminText()});
    // Queued before the edit click below, which blocks while the editor is open. Cancelling here
    // is what lets that click return.
    QTimer::singleShot(0, form.Editor, [&] {
      QVERIFY(!form.Editor->access->isEnabled());  // the last administrator keeps the role
      form.Editor->btnCancel->click();
    });
    form.editButton->click();

    // With a second administrator both may change.
    const int second = addUser(QStringLiteral("Ольга"), kRoleAdmin);
    QVERIFY(!UsersAdmin::IsLastAdmin(*db, 1));
    // The account object still carries the user role refused above. The same save passes now
    // because Ольга remains, and she in turn becomes the last administrator.
    QCOMPARE(UsersAdmin::Save(*db, as(kRoleAdmin), admin), QString());
    QVERIFY(UsersAdmin::IsLastAdmin(*db, second));
  }

  void deleteRemovesUserAndReminders() {
    const int ivan = addUser(QStringLiteral("Иван"));
    const int petr = addUser(QStringLiteral("Петр"));
    // Two reminders belong to Иван and one to Петр, so a count of 1 afterwards shows that only the
    // deleted user's were removed.
    db->Exec(QStringLiteral("INSERT INTO Remembers (f_user, f_Note) VALUES (@0, 'а'), (@0, 'б'), (@1, 'в')"), {ivan, petr});
    db->Exec(QStringLiteral("INSERT INTO ClientUsers (f_client, f_user) VALUES (5, @0)"), {ivan});
    db->Exec(QStringLiteral("INSERT INTO HistoryJournal (f_user, f_Text) VALUES (@0, 'изменено')"), {ivan});
    ScriptedPrompter p;
    TUsersForm form(db.get(), Tests::Session());
    form.show();
    QCOMPARE(form.RowCount(), 3);
    form.SelectUser(ivan);
    // With no answer prepared the prompter's reply counts as No, so the row count stays at 3. Only
    // the second click, after Answer(true), deletes.
    form.deleteButton->click();  // answered No
    QCOMPARE(form.RowCount(), 3);
    p.Answer(true);
    form.deleteButton->click();
    QCOMPARE(p.Texts(), QStringList(2, QStringLiteral("Удалить выбранную запись?")));
    QCOMPARE(form.RowCount(), 2);
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM Users WHERE f_Login = 'Иван'")), 0);
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM Remembers")), 1);
    // Client access and journal rows outlive the account; only its reminders go with it.
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM ClientUsers")), 1);
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM HistoryJournal")), 1);
    // A later account never takes the deleted one's id, so his openings stay his.
    QVERIFY(addUser(QStringLiteral("Новый")) > petr);
  }

  void showLoginsSwitch() {
    ScriptedPrompter p;
    // The version is kept because the whole settings row is deleted next and must be put back with
    // the same value.
    const QString reg = db->Scalar(QStringLiteral("SELECT f_version FROM Reg")).toString();
    db->Exec(QStringLiteral("DELETE FROM Reg"));  // no settings row reads as 0: the box is checked
    QVERIFY(UsersAdmin::ShowLoginsChecked(*db));
    db->Exec(QStringLiteral("INSERT INTO Reg (f_version, f_ShowLogins) VALUES (@0, 1)"), {reg});
    TUsersForm form(db.get(), Tests::Session());
    form.show();
    // The column holds the reverse of the box: a stored 1 shows as unchecked and a stored 0 as
    // checked.
    QVERIFY(!form.showLogins->isChecked());
    db->Exec(QStringLiteral("UPDATE Reg SET f_ShowLogins = 0"));
    // The value was changed behind the window's back, so the box follows only after a refresh.
    form.Refresh();
    QVERIFY(form.showLogins->isChecked());
    form.showLogins->click();  // unchecked: the login window lists no logins
    QCOMPARE(db->Scalar(QStringLiteral("SELECT f_ShowLogins FROM Reg")).toInt(), 1);
    QVERIFY(LoginService::LoginNames(*db).isEmpty());
    form.showLogins->click();
    QCOMPARE(db->Scalar(QStringLiteral("SELECT f_ShowLogins FROM Reg")).toInt(), 0);
    QCOMPARE(LoginService::LoginNames(*db), QStringList{"admin"});
    QVERIFY(p.shown.isEmpty());
  }

  void addThroughWindowOpensClients() {
    db->Exec(QStringLiteral("INSERT INTO Clients (f_InternalId, f_Name) VALUES (11, 'А'), (12, 'Б'), (13, 'В')"));
    ScriptedPrompter p;
    TUsersForm form(db.get(), Tests::Session());
    form.show();
    // The last edit leaves its flags in the dialog; a new account starts from the defaults.
    form.Editor->SetAccount(UsersAdmin::Load(*db, 1));
    // Each box is turned to the opposite of what was loaded, so any left as it was would differ
    // from the account and be seen against the defaults below.
    for (QCheckBox* b : form.Editor->rightsBoxes) b->setChecked(!b->isChecked());
    QTimer::singleShot(0, form.Editor, [&] {
      TuserEditorForm* e = form.Editor;
      QCOMPARE(e->Login->text(), QString());
      QCOMPARE(e->access->currentText(), kRoleUser);
      QVERIFY(e->mayChangeCollections->isChecked() && e->delitShablon->isChecked());
      // The boxes must stand in the order of the flag table, since both are read with the same
      // index.
      for (int i = 0; i < kRightsFlagCount; ++i) QCOMPARE(e->rightsBoxes[i]->isChecked(), RightsFlags()[i].Allow);
      // Three presses in one opening: empty fields are refused, "Admin" is refused because "admin"
      // exists, and "Светлана" is accepted, which closes the dialog.
      e->btnOk->click();  // nothing typed
      QVERIFY(e->isVisible());
      e->password->setText(QStringLiteral("секрет"));
      e->Login->setText(QStringLiteral("Admin"));  // taken: refused in the dialog, which stays open
      e->btnOk->click();
      QVERIFY(e->isVisible());
      e->Login->setText(QStringLiteral("Светлана"));
      e->Box(QStringLiteral("can_files"))->setChecked(true);
      e->btnOk->click();
    });
    // One Yes for the viewing question and one for the editing question. The two refusals inside
    // the dialog are plain messages and use up no answer.
    p.Answer(true);
    p.Answer(true);
    form.addButton->click();
    QCOMPARE(p.Texts(), (QStringList{UsersAdmin::NeedLoginAndPassword(), UsersAdmin::DuplicateLoginText("Admin"),
                                     "Разрешить новому пользователю просмотр данных по текущим клиентам?",
                                     "Разрешить новому пользователю редактирование данных по текущим клиентам?"}));
    const int id = db->Scalar(QStringLiteral("SELECT f_Id FROM Users WHERE f_Login = 'светлана'")).toInt();
    QVERIFY(id > 1);
    QCOMPARE(form.SelectedUserId(), id);
    QCOMPARE(db->Scalar(QStringLiteral("SELECT f_can_files FROM Users WHERE f_Id = @0"), {id}).toInt(), 1);
    // Two Yes answers open all three clients to the new user with editing allowed, one row for
    // each client.
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM ClientUsers WHERE f_user = %1 AND f_allowEdit = 1").arg(id)), 3);
    QVERIFY(form.progressBar->isHidden());

    // A No to the first question asks nothing more and opens nothing.
    p.Clear();
    QTimer::singleShot(0, form.Editor, [&] {
      form.Editor->Login->setText(QStringLiteral("Гость"));
      form.Editor->password->setText(QStringLiteral("1"));
      form.Editor->btnOk->click();
    });
    form.addButton->click();
    QCOMPARE(p.Texts(), QStringList{"Разрешить новому пользователю просмотр данных по текущим клиентам?"});
    // Still the three rows of the first account: the second user was saved but got no access to
    // clients.
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM ClientUsers")), 3);
  }

  void editThroughWindow() {
    const int ivan = addUser(QStringLiteral("Иван"));
    // Remembered so that the end of the edit can show that an empty password field keeps the old
    // password.
    const QString hash = storedHash(ivan);
    ScriptedPrompter p;
    TUsersForm form(db.get(), Tests::Session());
    form.show();
    form.SelectUser(ivan);
    QTimer::singleShot(0, form.Editor, [&] {
      TuserEditorForm* e = form.Editor;
      QCOMPARE(e->windowTitle(), QStringLiteral("Редактирование учетной записи"));
      QCOMPARE(e->Login->text(), QStringLiteral("Иван"));
      QCOMPARE(e->password->text(), QString());  // the stored password is never shown
      QVERIFY(e->access->isEnabled());
      QCOMPARE(e->password->echoMode(), QLineEdit::Password);
      e->passwordcontrol->click();
      QCOMPARE(e->password->echoMode(), QLineEdit::Normal);
      QCOMPARE(e->password->text(), QString());
      e->passwordcontrol->click();
      QCOMPARE(e->password->echoMode(), QLineEdit::Password);
      // Editing keys work in the edits; Esc would close the dialog.
      e->Login->setFocus();
      // The cursor goes to the end so that Backspace takes the last letter, "Иван" becoming "Ива";
      // Home then moves it to position 0.
      e->Login->end(false);
      QTest::keyClick(e->Login, Qt::Key_Backspace);
      QTest::keyClick(e->Login, Qt::Key_Home);
      QCOMPARE(e->Login->text(), QStringLiteral("Ива"));
      QCOMPARE(e->Login->cursorPosition(), 0);
      e->Login->setText(QStringLiteral("Иван Петрович"));
      e->access->setCurrentText(kRoleAdmin);
      e->Box(QStringLiteral("can_MainClient"))->setChecked(true);
      e->btnOk->click();
    });
    form.editButton->click();
    QCOMPARE(p.Texts(), QStringList{"Настройки доступа к вкладкам будут применены после перезапуска программы"});
    const TUserAccount a = UsersAdmin::Load(*db, ivan);
    QCOMPARE(a.Login, QStringLiteral("Иван Петрович"));
    QCOMPARE(a.Access, kRoleAdmin);
    // Index 16 is the flag behind the can_MainClient box checked in the dialog.
    QVERIFY(a.Flags[16]);
    QCOMPARE(storedHash(ivan), hash);

    // Esc closes without writing.
    QTimer::singleShot(0, form.Editor, [&] {
      // The login is changed before Esc, so a save on closing would be seen in the stored name.
      form.Editor->Login->setText(QStringLiteral("Другое"));
      QTest::keyClick(form.Editor->Login, Qt::Key_Escape);
    });
    form.editButton->click();
    QCOMPARE(UsersAdmin::Load(*db, ivan).Login, QStringLiteral("Иван Петрович"));
  }

  void emptyListAnswers() {
    ScriptedPrompter p;
    TUsersForm form(db.get(), Tests::Session());
    form.show();
    // Removes every account, the administrator's too. The session keeps its role, so both buttons
    // pass the rights check and then report the empty list, with no editor or delete question.
    db->Exec(QStringLiteral("DELETE FROM Users"));
    form.Refresh();
    form.editButton->click();
    form.deleteButton->click();
    QCOMPARE(p.Texts(), QStringList(2, QStringLiteral("В списке нет записей.")));
  }
};

ORVANTA_TEST_MAIN(TestUsersWindows);

}  // namespace tst_userswindows
#include "tst_userswindows.moc"
