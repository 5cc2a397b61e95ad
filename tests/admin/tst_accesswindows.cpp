// The access windows: "Доступ к папке", the users window's grants and
// "Открытие доступа" with reminder sharing.
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest>

#include "TestSession.h"
#include "ClientAccess.h"
#include "PasswordHash.h"
#include "ScriptedPrompter.h"
#include "TConnection.h"
#include "TGeneralAccessForm.h"
#include "TSession.h"
#include "TUsersForm.h"
#include "TestTree.h"
#include "TfmFoldersAccess.h"
#include "UsersAdmin.h"
#include "../core/AccessFixture.h"
#include "TestRegistry.h"

namespace tst_accesswindows {

// Runs the access windows against a database built anew for each test. The modal ones share a
// pattern: a zero-delay timer set before exec() fires inside the dialog's own event loop, checks
// the widgets and clicks the button that ends exec(). ScriptedPrompter collects the messages
// shown, so an empty list means that no message came up. The user ids are 1 for admin, then ivan
// and petr.
class TestAccessWindows : public AccessFixture {
  Q_OBJECT

private slots:
  // QtTest calls this before each test function and each data row, so shareReminder gets a new
  // database for both of its rows. The tree must exist before it can give the connection.
  void init() {
    tree = std::make_unique<TestTree>();
    db = tree->Connect();
    ivan = addUser(QStringLiteral("Иван"));
    petr = addUser(QStringLiteral("Пётр"));
    Tests::Session() = as(kRoleAdmin);
  }
  // The session is shared by the tests, so it is cleared to keep a role from leaking into the next
  // one. The connection goes before the tree it came from.
  void cleanup() {
    Tests::Session().Clear();
    db.reset();
    tree.reset();
  }

  void folderWindow() {
    // Folder 2 lies inside folder 1 and folder 3 stands apart. With one client in each, saving
    // folder 1 must reach 201 and 202 but leave 203 without openings.
    addFolders(QStringLiteral("(1, 'Москва', 0), (2, 'Центр', 1), (3, 'Склад', 0)"));
    addClient(201, 1);
    addClient(202, 2);
    addClient(203, 3);
    db->Exec(QStringLiteral("INSERT INTO FoldersAccess (f_folder, f_user, f_edit, f_view) VALUES (1, @0, 0, 1)"), {petr});
    ScriptedPrompter p;
    TfmFoldersAccess form(db.get(), Tests::Session());
    // Tag names the folder being edited; 1 makes FolderList "1,2", the folder and its subfolder.
    form.Tag = 1;
    QTimer::singleShot(0, &form, [&] {
      QCOMPARE(form.windowTitle(), QStringLiteral("Доступ к папке"));
      QCOMPARE(form.FolderList, QStringLiteral("1,2"));
      QCOMPARE(form.grid->rowCount(), 3);
      QCOMPARE(form.grid->horizontalHeaderItem(2)->text(), QStringLiteral("Просмотр"));
      QCOMPARE(form.grid->item(2, 0)->text(), QStringLiteral("Пётр"));
      QCOMPARE(form.grid->item(2, 2)->checkState(), Qt::Checked);
      QCOMPARE(form.grid->item(1, 1)->checkState(), Qt::Unchecked);
      QVERIFY(!(form.grid->item(0, 0)->flags() & Qt::ItemIsUserCheckable));
      // Only Иван's edit box is ticked, not his view box, and that alone must give him openings
      // ending in 1.
      form.grid->item(1, 1)->setCheckState(Qt::Checked);
      form.btnSave->click();
    });
    QCOMPARE(form.exec(), int(QDialog::Accepted));
    QVERIFY(p.shown.isEmpty());
    QCOMPARE(form.statusLabel->text(), QStringLiteral("Права доступа установлены."));
    // Six is 2 folders times 3 users: users without a tick get rows too, and the row seeded for
    // Пётр is not doubled.
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM FoldersAccess")), 6);
    const QString i = QString::number(ivan), pe = QString::number(petr);
    QCOMPARE(openings(), (Rows{"201:" + i + ":1", "201:" + pe + ":0", "202:" + i + ":1", "202:" + pe + ":0"}));

    // Another user is refused; nothing changes.
    Tests::Session() = as(kRoleUser);
    // The form is the one built under the admin role, so the refusal shows that the role is
    // checked when saving, not when the window is constructed.
    QTimer::singleShot(0, &form, [&] {
      form.grid->item(1, 1)->setCheckState(Qt::Unchecked);
      form.grid->item(1, 2)->setCheckState(Qt::Unchecked);
      form.btnSave->click();
      // A refused save leaves the window open, so the cancel click is what ends exec().
      QVERIFY(form.isVisible());
      form.btnCancel->click();
    });
    QCOMPARE(form.exec(), int(QDialog::Rejected));
    QCOMPARE(p.Texts(), QStringList{UsersAdmin::AdminOnlyText()});
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM FoldersAccess")), 6);
    QCOMPARE(openings().size(), 4);
  }

  void applyToClient() {
    addFolders(QStringLiteral("(1, 'Москва', 0), (2, 'Центр', 1)"));
    // Иван has edit and view, Пётр only view, and user 1 has a row with neither, which must give
    // no opening at all.
    db->Exec(QStringLiteral("INSERT INTO FoldersAccess (f_folder, f_user, f_edit, f_view) VALUES "
                            "(1, @0, 1, 1), (1, @1, 0, 1), (1, 1, 0, 0)"),
             {ivan, petr});
    // User 1 starts with an opening to both clients; the checks below expect it gone from each, so
    // applying a folder also takes away what the folder does not grant.
    db->Exec(QStringLiteral("INSERT INTO ClientUsers (f_client, f_user) VALUES (301, 1), (302, 1)"));
    TfmFoldersAccess form(db.get(), Tests::Session());
    // A client not stored yet gets its openings by number.
    form.ApplyToClient(1, 301);
    const QString i = QString::number(ivan), p = QString::number(petr);
    QCOMPARE(openings(QStringLiteral("f_client = 301")), (Rows{"301:" + i + ":1", "301:" + p + ":0"}));
    // The rights of the folder alone count, not those of its parent.
    form.ApplyToClient(2, 302);
    QCOMPARE(openings(QStringLiteral("f_client = 302")), Rows());
  }

  void usersWindowReportsHowFarItGot() {
    for (int n = 1; n <= 5; ++n) addClient(n, 0);
    // The trigger fails the fourth of five inserts. Clients 1 to 3 come before it, yet the result
    // must be 0 and not 3, with the table left empty.
    db->Exec(QStringLiteral("CREATE TRIGGER failOnFour BEFORE INSERT ON ClientUsers WHEN NEW.f_client = 4 "
                            "BEGIN SELECT RAISE(ABORT, 'сбой'); END"));
    ScriptedPrompter p;
    TUsersForm form(db.get(), Tests::Session());
    const TGrantResult r = form.GrantAllClients(ivan, 1);  // one chunk: nothing written
    QCOMPARE(r.Done, 0);
    QCOMPARE(p.shown.size(), 1);
    QCOMPARE(p.shown[0].kind, QStringLiteral("warning"));
    QVERIFY(p.shown[0].text.contains(QStringLiteral("0 из 5")));
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM ClientUsers")), 0);
  }

  void openClientsWindow() {
    addClient(401, 0, QStringLiteral("Альфа"));
    addClient(402, 0, QStringLiteral("Альтаир"));
    addClient(403, 0, QStringLiteral("Бета"));
    // Пётр can view 401 and 403. Only 401 is matched by the query below, so leaving him unticked
    // must cost him that one alone.
    db->Exec(QStringLiteral("INSERT INTO ClientUsers (f_client, f_user, f_allowEdit) VALUES (401, @0, 1), (401, @1, 0), "
                            "(403, @1, 0)"),
             {ivan, petr});
    ScriptedPrompter p;
    TGeneralAccessForm form(db.get(), Tests::Session());
    form.Mode = 1;
    // SQLite's built-in LIKE ignores case only for ASCII letters, so finding "Альфа" and "Альтаир"
    // by 'ал%' depends on the connection handling Cyrillic. The self-join adds no clients; it
    // checks that the window accepts a query with several tables and aliases.
    form.ClientSql = QStringLiteral("SELECT c.f_InternalId, c.f_Name FROM Clients c, Clients d "
                                    "WHERE c.f_Name LIKE 'ал%' AND d.f_InternalId = c.f_InternalId");
    QTimer::singleShot(0, &form, [&] {
      QCOMPARE(form.windowTitle(), QStringLiteral("Открытие доступа"));
      QCOMPARE(form.btnOk->text(), QStringLiteral("ОК"));
      QCOMPARE(form.userList->count(), 3);
      QCOMPARE(form.userIdes, (QList<int>{1, ivan, petr}));
      // The boxes start empty although 401 already has openings: the window does not show present
      // rights, and an unticked user loses his.
      for (int k = 0; k < 3; ++k) QCOMPARE(form.userList->item(k)->checkState(), Qt::Unchecked);
      form.userList->item(1)->setCheckState(Qt::Checked);
      form.btnOk->click();
    });
    QCOMPARE(form.exec(), int(QDialog::Accepted));
    QVERIFY(p.shown.isEmpty());
    const QString i = QString::number(ivan), pe = QString::number(petr);
    // Иван keeps his edit row and gets a view row for 402; Пётр loses 401 but keeps 403.
    QCOMPARE(openings(), (Rows{"401:" + i + ":1", "402:" + i + ":0", "403:" + pe + ":0"}));

    Tests::Session() = as(kRoleUser);
    // If this were saved with Иван unticked, his openings to 401 and 402 would go; the refusal
    // must keep all three rows.
    QTimer::singleShot(0, &form, [&] {
      form.userList->item(1)->setCheckState(Qt::Unchecked);
      form.btnOk->click();
      QVERIFY(form.isVisible());
      form.btnCancel->click();
    });
    QCOMPARE(form.exec(), int(QDialog::Rejected));
    QCOMPARE(p.Texts(), QStringList{UsersAdmin::AdminOnlyText()});
    QCOMPARE(openings().size(), 3);
  }

  void shareReminder_data() {
    QTest::addColumn<bool>("allUsersSetting");
    QTest::newRow("setting off") << false;
    QTest::newRow("setting on: every user checked") << true;
  }
  void shareReminder() {
    QFETCH(bool, allUsersSetting);
    db->Exec(QStringLiteral("INSERT INTO Remembers (f_Client, f_user, f_Note) VALUES (501, 1, 'Позвонить в понедельник')"));
    // The id is read before the next insert, which would change the last inserted id.
    const int rem = int(db->LastInsertId());
    // Пётр's row has the same client but another reminder, 999, so it must neither tick him when
    // the setting is off nor be touched by saving.
    db->Exec(QStringLiteral("INSERT INTO RemUsersDostup (id_user, id_rem, id_client) VALUES (@0, @1, 501), (@2, 999, 501)"),
             {ivan, rem, petr});
    // An ordinary user may share a reminder, unlike opening folders or clients. This assignment
    // replaces the whole session, so the setting has to be written after it.
    Tests::Session() = as(kRoleUser);
    Tests::Session().ShowRememberAllUsers = allUsersSetting;
    ScriptedPrompter p;
    TGeneralAccessForm form(db.get(), Tests::Session());
    form.Mode = 2;
    form.ReminderId = rem;
    form.ClientId = 501;
    QTimer::singleShot(0, &form, [&] {
      QCOMPARE(form.CheckedLogins(),
               allUsersSetting ? (QStringList{"admin", "Иван", "Пётр"}) : QStringList{"Иван"});
      form.userList->item(0)->setCheckState(Qt::Unchecked);
      form.userList->item(1)->setCheckState(Qt::Checked);  // has it already
      form.userList->item(2)->setCheckState(Qt::Checked);
      form.btnOk->click();
    });
    QCOMPARE(form.exec(), int(QDialog::Accepted));
    QVERIFY(p.shown.isEmpty());
    // The author (admin, id 1) keeps his reminder though his tick was taken off.
    QCOMPARE(ClientAccess::ReminderUsers(*db, rem), (QSet<int>{1, ivan, petr}));
    // Three rows are admin, Иван and Пётр: ticking Иван, who had a row already, must not add a
    // second one.
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM RemUsersDostup WHERE id_rem = %1 AND id_client = 501").arg(rem)), 3);
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM RemUsersDostup WHERE id_rem = 999")), 1);  // another reminder untouched

    // Unchecking removes the row.
    Tests::Session().ShowRememberAllUsers = false;
    // The setting is off now, so the ticks no longer cover everyone by default, and taking off
    // Иван's must remove his row while Пётр keeps the one just saved.
    QTimer::singleShot(0, &form, [&] {
      form.userList->item(1)->setCheckState(Qt::Unchecked);
      form.btnOk->click();
    });
    form.exec();
    QCOMPARE(ClientAccess::ReminderUsers(*db, rem), (QSet<int>{1, petr}));

    // A guest only reads.
    Tests::Session() = as(kRoleGuest);
    QTimer::singleShot(0, &form, [&] {
      form.userList->item(1)->setCheckState(Qt::Checked);
      form.btnOk->click();
      form.btnCancel->click();
    });
    QCOMPARE(form.exec(), int(QDialog::Rejected));
    QCOMPARE(ClientAccess::ReminderUsers(*db, rem), (QSet<int>{1, petr}));
    // The prompter has served all three runs, so one message in total means that only the guest's
    // attempt was answered with one.
    QCOMPARE(p.shown.size(), 1);
  }
};

ORVANTA_TEST_MAIN(TestAccessWindows);

}  // namespace tst_accesswindows
#include "tst_accesswindows.moc"
