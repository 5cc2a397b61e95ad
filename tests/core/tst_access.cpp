// Openings of clients to users: the folder walk, folder rights, grants in
// chunks, the windows "Доступ к папке" and "Открытие доступа", reminder sharing.
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest>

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

using IdList = QList<int>;
using Rows = QStringList;  // "client:user:allowEdit", sorted

class TestAccess : public QObject {
  Q_OBJECT
  std::unique_ptr<TestTree> tree;
  std::unique_ptr<TConnection> db;
  int ivan = 0, petr = 0;

  int addUser(const QString& login) {
    db->Exec(QStringLiteral("INSERT INTO Users (f_Login, f_Password, f_Access) VALUES (@0, @1, 'пользователь')"),
             {login, PasswordHash::Hash(QStringLiteral("x"))});
    return int(db->LastInsertId());
  }
  void addClient(qint64 number, int folder, const QString& name = QStringLiteral("ООО «Клиент»")) {
    db->Exec(QStringLiteral("INSERT INTO Clients (f_InternalId, f_Name, f_folder) VALUES (@0, @1, @2)"),
             {number, name, folder});
  }
  void addFolders(const QString& values) {
    db->Exec(QStringLiteral("INSERT INTO Folders (f_id, f_name, f_parent) VALUES ") + values);
  }
  Rows openings(const QString& where = QStringLiteral("1")) {
    const QString all =
        db->Scalar(QStringLiteral("SELECT group_concat(r, ',') FROM (SELECT f_client || ':' || f_user || ':' || "
                                  "f_allowEdit AS r FROM ClientUsers WHERE %1)")
                       .arg(where))
            .toString();
    Rows rows = all.isEmpty() ? Rows() : all.split(QLatin1Char(','));
    rows.sort();
    return rows;
  }
  int count(const QString& sql) { return db->Scalar(sql).toInt(); }
  TSession as(const QString& role) {
    TSession s;
    s.UserAccess = role;
    s.UserId = 1;
    return s;
  }

private slots:
  void init() {
    tree = std::make_unique<TestTree>();
    db = tree->Connect();
    ivan = addUser(QStringLiteral("Иван"));
    petr = addUser(QStringLiteral("Пётр"));
    TSession::Current() = as(kRoleAdmin);
  }
  void cleanup() {
    TSession::Current().Clear();
    db.reset();
    tree.reset();
  }

  // 1 ─ 2 ─ 4, 1 ─ 3; 5 alone; 6 ⇄ 7 a loop; 8 its own parent; 9 under the loop.
  void folderWalk_data() {
    QTest::addColumn<int>("folder");
    QTest::addColumn<IdList>("expected");
    QTest::newRow("folder with subfolders") << 1 << IdList{1, 2, 3, 4};
    QTest::newRow("inner folder") << 2 << IdList{2, 4};
    QTest::newRow("leaf") << 5 << IdList{5};
    QTest::newRow("two folders parent of each other") << 6 << IdList{6, 7, 9};
    QTest::newRow("folder its own parent") << 8 << IdList{8};
    QTest::newRow("missing folder") << 99 << IdList{99};
    QTest::newRow("root") << 0 << IdList{0, 1, 5, 2, 3, 4};
  }
  void folderWalk() {
    QFETCH(int, folder);
    QFETCH(IdList, expected);
    addFolders(QStringLiteral("(1, 'Москва', 0), (2, 'Центр', 1), (3, 'Север', 1), (4, 'Арбат', 2), (5, 'Склад', 0), "
                              "(6, 'Петля', 7), (7, 'Петля 2', 6), (8, 'Сам себе', 8), (9, 'Под петлёй', 7)"));
    QCOMPARE(ClientAccess::FolderWithSubfolders(*db, folder), expected);
  }

  void folderRightsApplyToTheSubtreeOnly() {
    addFolders(QStringLiteral("(1, 'Москва', 0), (2, 'Центр', 1), (3, 'Север', 1), (4, 'Арбат', 2), (5, 'Склад', 0)"));
    addClient(101, 1);
    addClient(102, 2);
    addClient(104, 4);
    addClient(105, 5);
    addClient(100, 0);
    // Openings before: one of the subtree (to be replaced), two outside (to stay).
    db->Exec(QStringLiteral("INSERT INTO ClientUsers (f_client, f_user, f_allowEdit, f_noDel) VALUES "
                            "(102, 1, 1, 1), (105, @0, 0, 0), (100, @1, 1, 0)"),
             {ivan, petr});
    QVector<TFolderRight> rights = ClientAccess::ReadFolderRights(*db, 1);
    QCOMPARE(rights.size(), 3);
    QCOMPARE(rights[1].Login, QStringLiteral("Иван"));
    rights[1].Edit = rights[1].View = true;  // Иван edits
    rights[2].View = true;                   // Пётр sees
    const QList<int> folders = ClientAccess::FolderWithSubfolders(*db, 1);
    ClientAccess::SaveFolderRows(*db, folders, rights);
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM FoldersAccess")), 12);  // 3 users × 4 folders
    QList<int> progress;
    const TGrantResult r =
        ClientAccess::ApplyFolderRights(*db, folders, rights, [&](int done, int) { progress << done; }, 2);
    QVERIFY(r.Ok());
    QCOMPARE(r.Total, 3);
    QCOMPARE(progress, (QList<int>{0, 1, 2, 3}));  // two users touched: one client per chunk
    const QString i = QString::number(ivan), p = QString::number(petr);
    QCOMPARE(openings(), (Rows{"100:" + p + ":1", "101:" + i + ":1", "101:" + p + ":0", "102:" + i + ":1",
                               "102:" + p + ":0", "104:" + i + ":1", "104:" + p + ":0", "105:" + i + ":0"}));
    // Read back for a subfolder: the same rights.
    const QVector<TFolderRight> back = ClientAccess::ReadFolderRights(*db, 4);
    QVERIFY(!back[0].Edit && !back[0].View && back[1].Edit && back[2].View && !back[2].Edit);
  }

  void folderWindow() {
    addFolders(QStringLiteral("(1, 'Москва', 0), (2, 'Центр', 1), (3, 'Склад', 0)"));
    addClient(201, 1);
    addClient(202, 2);
    addClient(203, 3);
    db->Exec(QStringLiteral("INSERT INTO FoldersAccess (f_folder, f_user, f_edit, f_view) VALUES (1, @0, 0, 1)"), {petr});
    ScriptedPrompter p;
    TfmFoldersAccess form(db.get());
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
      form.grid->item(1, 1)->setCheckState(Qt::Checked);
      form.btnSave->click();
    });
    QCOMPARE(form.exec(), int(QDialog::Accepted));
    QVERIFY(p.shown.isEmpty());
    QCOMPARE(form.statusLabel->text(), QStringLiteral("Права доступа установлены."));
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM FoldersAccess")), 6);
    const QString i = QString::number(ivan), pe = QString::number(petr);
    QCOMPARE(openings(), (Rows{"201:" + i + ":1", "201:" + pe + ":0", "202:" + i + ":1", "202:" + pe + ":0"}));

    // Another user is refused; nothing changes.
    TSession::Current() = as(kRoleUser);
    QTimer::singleShot(0, &form, [&] {
      form.grid->item(1, 1)->setCheckState(Qt::Unchecked);
      form.grid->item(1, 2)->setCheckState(Qt::Unchecked);
      form.btnSave->click();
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
    db->Exec(QStringLiteral("INSERT INTO FoldersAccess (f_folder, f_user, f_edit, f_view) VALUES "
                            "(1, @0, 1, 1), (1, @1, 0, 1), (1, 1, 0, 0)"),
             {ivan, petr});
    db->Exec(QStringLiteral("INSERT INTO ClientUsers (f_client, f_user) VALUES (301, 1), (302, 1)"));
    TfmFoldersAccess form(db.get());
    // A client not stored yet gets its openings by number.
    form.ApplyToClient(1, 301);
    const QString i = QString::number(ivan), p = QString::number(petr);
    QCOMPARE(openings(QStringLiteral("f_client = 301")), (Rows{"301:" + i + ":1", "301:" + p + ":0"}));
    // The rights of the folder alone count, not those of its parent.
    form.ApplyToClient(2, 302);
    QCOMPARE(openings(QStringLiteral("f_client = 302")), Rows());
  }

  void grantAllClientsAddsNoSecondRow() {
    for (int n = 1; n <= 7; ++n) addClient(n, 0);
    db->Exec(QStringLiteral("INSERT INTO ClientUsers (f_client, f_user, f_allowEdit) VALUES (3, @0, 0), (3, @1, 0)"),
             {ivan, petr});
    for (int run = 0; run < 2; ++run) {
      const TGrantResult r = ClientAccess::GrantAllClients(*db, ivan, 1, {}, 3);
      QVERIFY(r.Ok());
      QCOMPARE(r.Done, 7);
    }
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM ClientUsers WHERE f_user = %1").arg(ivan)), 7);
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM (SELECT 1 FROM ClientUsers GROUP BY f_client, f_user HAVING count(*) > 1)")), 0);
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM ClientUsers WHERE f_allowEdit = 1")), 0);
    QVERIFY(ClientAccess::GrantAllClients(*db, ivan, 2, {}, 3).Ok());
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM ClientUsers WHERE f_allowEdit = 1 AND f_user = %1").arg(ivan)), 7);
    QCOMPARE(count(QStringLiteral("SELECT f_allowEdit FROM ClientUsers WHERE f_user = %1").arg(petr)), 0);
  }

  // A failure in the third chunk: the first two stay written and the message says so.
  void failureMidwayKeepsCommittedChunks_data() {
    QTest::addColumn<QString>("what");
    QTest::newRow("grant all clients") << "all";
    QTest::newRow("folder rights") << "folder";
    QTest::newRow("selection of clients") << "selection";
  }
  void failureMidwayKeepsCommittedChunks() {
    QFETCH(QString, what);
    addFolders(QStringLiteral("(1, 'Москва', 0)"));
    for (int n = 1; n <= 10; ++n) addClient(n, 1);
    db->Exec(QStringLiteral("CREATE TRIGGER failOnEight BEFORE INSERT ON ClientUsers WHEN NEW.f_client = 8 "
                            "BEGIN SELECT RAISE(ABORT, 'диск переполнен'); END"));
    QList<QPair<int, int>> progress;
    const auto record = [&](int done, int total) { progress << qMakePair(done, total); };
    TGrantResult r;
    if (what == QLatin1String("all")) {
      r = ClientAccess::GrantAllClients(*db, ivan, 1, record, 3);
    } else if (what == QLatin1String("folder")) {
      QVector<TFolderRight> rights = ClientAccess::ReadFolderRights(*db, 1);
      rights[1].View = true;
      r = ClientAccess::ApplyFolderRights(*db, {1}, rights, record, 3);
    } else {
      r = ClientAccess::OpenClients(*db, QStringLiteral("SELECT * FROM Clients ORDER BY f_InternalId"), {ivan}, {petr},
                                    record, 6);  // two users touched: 3 clients per chunk
    }
    QVERIFY(!r.Ok());
    QCOMPARE(r.Total, 10);
    QCOMPARE(r.Done, 6);
    QVERIFY(r.Error.contains(QStringLiteral("диск переполнен")));
    QVERIFY(r.StoppedText().contains(QStringLiteral("Обработано клиентов: 6 из 10")));
    QCOMPARE(progress, (QList<QPair<int, int>>{{0, 10}, {3, 10}, {6, 10}}));
    QCOMPARE(db->Scalar(QStringLiteral("SELECT group_concat(f_client) FROM (SELECT f_client FROM ClientUsers ORDER BY f_client)"))
                 .toString(),
             QStringLiteral("1,2,3,4,5,6"));
  }

  void usersWindowReportsHowFarItGot() {
    for (int n = 1; n <= 5; ++n) addClient(n, 0);
    db->Exec(QStringLiteral("CREATE TRIGGER failOnFour BEFORE INSERT ON ClientUsers WHEN NEW.f_client = 4 "
                            "BEGIN SELECT RAISE(ABORT, 'сбой'); END"));
    ScriptedPrompter p;
    TUsersForm form(db.get());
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
    db->Exec(QStringLiteral("INSERT INTO ClientUsers (f_client, f_user, f_allowEdit) VALUES (401, @0, 1), (401, @1, 0), "
                            "(403, @1, 0)"),
             {ivan, petr});
    ScriptedPrompter p;
    TGeneralAccessForm form(db.get());
    form.Mode = 1;
    form.ClientSql = QStringLiteral("SELECT c.f_InternalId, c.f_Name FROM Clients c, Clients d "
                                    "WHERE c.f_Name LIKE 'ал%' AND d.f_InternalId = c.f_InternalId");
    QTimer::singleShot(0, &form, [&] {
      QCOMPARE(form.windowTitle(), QStringLiteral("Открытие доступа"));
      QCOMPARE(form.btnOk->text(), QStringLiteral("ОК"));
      QCOMPARE(form.userList->count(), 3);
      QCOMPARE(form.userIdes, (QList<int>{1, ivan, petr}));
      for (int k = 0; k < 3; ++k) QCOMPARE(form.userList->item(k)->checkState(), Qt::Unchecked);
      form.userList->item(1)->setCheckState(Qt::Checked);
      form.btnOk->click();
    });
    QCOMPARE(form.exec(), int(QDialog::Accepted));
    QVERIFY(p.shown.isEmpty());
    const QString i = QString::number(ivan), pe = QString::number(petr);
    // Иван keeps his edit row and gets a view row for 402; Пётр loses 401 but keeps 403.
    QCOMPARE(openings(), (Rows{"401:" + i + ":1", "402:" + i + ":0", "403:" + pe + ":0"}));

    TSession::Current() = as(kRoleUser);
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
    const int rem = int(db->LastInsertId());
    db->Exec(QStringLiteral("INSERT INTO RemUsersDostup (id_user, id_rem, id_client) VALUES (@0, @1, 501), (@2, 999, 501)"),
             {ivan, rem, petr});
    TSession::Current() = as(kRoleUser);
    TSession::Current().ShowRememberAllUsers = allUsersSetting;
    ScriptedPrompter p;
    TGeneralAccessForm form(db.get());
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
    QCOMPARE(ClientAccess::ReminderUsers(*db, rem), (QSet<int>{ivan, petr}));
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM RemUsersDostup WHERE id_rem = %1 AND id_client = 501").arg(rem)), 2);
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM RemUsersDostup WHERE id_rem = 999")), 1);  // another reminder untouched

    // Unchecking removes the row.
    TSession::Current().ShowRememberAllUsers = false;
    QTimer::singleShot(0, &form, [&] {
      form.userList->item(1)->setCheckState(Qt::Unchecked);
      form.btnOk->click();
    });
    form.exec();
    QCOMPARE(ClientAccess::ReminderUsers(*db, rem), (QSet<int>{petr}));

    // A guest only reads.
    TSession::Current() = as(kRoleGuest);
    QTimer::singleShot(0, &form, [&] {
      form.userList->item(1)->setCheckState(Qt::Checked);
      form.btnOk->click();
      form.btnCancel->click();
    });
    QCOMPARE(form.exec(), int(QDialog::Rejected));
    QCOMPARE(ClientAccess::ReminderUsers(*db, rem), (QSet<int>{petr}));
    QCOMPARE(p.shown.size(), 1);
  }
};

QTEST_MAIN(TestAccess)
#include "tst_access.moc"
