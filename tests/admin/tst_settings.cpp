// The user's own settings, the system switches and the document number
// counters, through the plain routines and the two windows.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QAbstractButton>
#include <QLabel>
#include <QtTest>

#include "DocNumbering.h"
#include "ScriptedPrompter.h"
#include "Settings.h"
#include "TConnection.h"
#include "TDataSet.h"
#include "TSession.h"
#include "TSysParamForm.h"
#include "TUserParamForm.h"
#include "TestSession.h"
#include "TestTree.h"
#include "UsersAdmin.h"
#include "TestRegistry.h"

namespace tst_settings {

namespace {

// Fills only the login and the role, leaving the other columns to their database defaults. The key
// comes from the last insert on this connection, so it must be read before anything else is
// inserted.
int addUser(TConnection& db, const QString& login, const QString& role) {
  db.Exec(QStringLiteral("INSERT INTO Users (f_Login, f_Access) VALUES (@0, @1)"), {login, role});
  return int(db.LastInsertId());
}

void addTemplate(TConnection& db, const QString& name) {
  db.Exec(QStringLiteral("INSERT INTO DocForms (DocFormIndex, DocFormName) VALUES (1, @0)"), {name});
}

// The text is used only when Find reports a row. The marker cannot be mistaken for a number, so a
// missing counter shows up plainly in a failed comparison.
QString nomer(TConnection& db, const QString& doc) {
  QString n;
  return DocNumbering::Find(db, doc, &n) ? n : QStringLiteral("<нет>");
}

// Presses a button of the modal dialog once it is up.
void pressWhenShown(QDialog* dialog, QPushButton* button) {
  // The zero timer fires only when an event loop runs, so this must be called before the modal
  // call, which then blocks until the click closes the window. The dialog is the timer's context:
  // if it is destroyed first, the click is dropped.
  QTimer::singleShot(0, dialog, [button] { button->click(); });
}
}  // namespace

// Runs each test on a new tree and connection with an administrator logged in, and switches to
// another role where rights matter. Window tests queue their edits and the button press on zero
// timers, open the window modally, then compare the stored rows, the shared session and the
// messages the prompter collected.
class TestSettings : public QObject {
  Q_OBJECT
  std::unique_ptr<TestTree> tree;
  // Declared after the tree, so the connection is destroyed before the tree that made it; cleanup
  // keeps the same order.
  std::unique_ptr<TConnection> db;

private slots:
  void init() {
    tree = std::make_unique<TestTree>();
    db = tree->Connect();
    // The tests start as user 1 with the administrator role; those about other roles call LogInAs
    // again before opening a window.
    LogInAs(1, kRoleAdmin);
  }
  void cleanup() {
    db.reset();
    tree.reset();
    // The session object outlives a single test, so it is cleared here to keep one test's user and
    // role out of the next.
    Tests::Session().Clear();
  }

  // ---- user settings -------------------------------------------------------

  void numberEditsClamp_data() {
    QTest::addColumn<int>("edit");  // 1 hours, 2 minutes
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::newRow("minutes 75") << 2 << "75" << "59";
    QTest::newRow("minutes 59") << 2 << "59" << "59";
    QTest::newRow("minutes empty") << 2 << "" << "0";
    QTest::newRow("hours 24") << 1 << "24" << "23";
    QTest::newRow("hours 999") << 1 << "999" << "23";
    QTest::newRow("hours empty") << 1 << "" << "0";
    QTest::newRow("hours 7") << 1 << "7" << "7";
    QTest::newRow("hours leading zero") << 1 << "07" << "7";
  }
  // Values above the range fall to its top and an empty edit becomes 0: "999" hours give "23",
  // "75" minutes give "59". Valid text is also normalised, so "07" becomes "7".
  void numberEditsClamp() {
    QFETCH(int, edit);
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    TUserParamForm f;
    QLineEdit* e = edit == 1 ? f.RzNumericEdit1 : f.RzNumericEdit2;
    // QLineEdit signals a change only when the text differs. Starting from "5", which no row
    // types, makes the next line a real change, even for the empty rows.
    e->setText(QStringLiteral("5"));
    e->setText(typed);
    QCOMPARE(e->text(), shown);
  }

  void remindersSwitch() {
    TUserParamForm f;
    QCOMPARE(f.ClientDostup->count(), 2);
    QCOMPARE(f.ClientDostup->itemText(1), QStringLiteral("Для всех пользователей только просмотр"));
    QVERIFY(!f.off_remind->isChecked());
    QVERIFY(f.RzNumericEdit1->isEnabled());
    f.RzNumericEdit1->setText(QStringLiteral("3"));
    f.off_remind->click();
    QCOMPARE(f.RzNumericEdit1->text(), QStringLiteral("0"));
    QCOMPARE(f.RzNumericEdit2->text(), QStringLiteral("0"));
    QVERIFY(!f.RzNumericEdit1->isEnabled());
    QVERIFY(!f.RzNumericEdit2->isEnabled());
    // Switching reminders on again does not bring back the 3 hours typed before; it sets the
    // default of 0 hours 30 minutes.
    f.off_remind->click();
    QCOMPARE(f.RzNumericEdit1->text(), QStringLiteral("0"));
    QCOMPARE(f.RzNumericEdit2->text(), QStringLiteral("30"));
    QVERIFY(f.RzNumericEdit1->isEnabled());
    QVERIFY(f.RzNumericEdit2->isEnabled());
    // The window is never shown here, so isVisible() would be false for every child; isHidden()
    // tells whether this one was itself hidden.
    QVERIFY(f.ShowHelp->isHidden());
  }

  // The captions of the own settings window have no doubled blanks.
  void userSettingsCaptions() {
    TUserParamForm f;
    QCOMPARE(f.AllRemShow->text(),
             QStringLiteral("При создании напоминания доступ к напоминанию указан сразу для всех пользователей"));
    // Offending captions are collected first, so a failure lists them all at once. Trimming leaves
    // blanks at either end out of the check.
    QStringList doubled;
    for (QAbstractButton* b : f.findChildren<QAbstractButton*>())
      if (b->text().trimmed().contains(QStringLiteral("  "))) doubled << b->text();
    for (QLabel* l : f.findChildren<QLabel*>())
      if (l->text().trimmed().contains(QStringLiteral("  "))) doubled << l->text();
    QVERIFY2(doubled.isEmpty(), qPrintable(doubled.join(QStringLiteral(" | "))));
  }

  void userSettingsStored_data() {
    QTest::addColumn<QString>("hours");
    QTest::addColumn<QString>("minutes");
    QTest::addColumn<QString>("stored");
    // The interval is stored as a time of day on 1899-12-30, the zero date of OLE date values. An
    // empty field counts as 0, so "2" and "" give 02:00:00.
    QTest::newRow("2 hours, minutes empty") << "2" << "" << "1899-12-30 02:00:00";
    QTest::newRow("0:30") << "0" << "30" << "1899-12-30 00:30:00";
    QTest::newRow("off") << "0" << "0" << "1899-12-30 00:00:00";
    QTest::newRow("23:59") << "23" << "59" << "1899-12-30 23:59:00";
  }
  void userSettingsStored() {
    QFETCH(QString, hours);
    QFETCH(QString, minutes);
    QFETCH(QString, stored);
    const int user = addUser(*db, QStringLiteral("Орлова"), kRoleUser);
    LogInAs(user, kRoleUser);
    TUserParamForm f;
    // The edits are made inside the modal loop and queued ahead of the save click, so the click
    // finds them already in place.
    QTimer::singleShot(0, &f, [&] {
      f.sokrInic->setChecked(false);
      f.RzNumericEdit1->setText(hours);
      f.RzNumericEdit2->setText(minutes);
      f.ClientDostup->setCurrentIndex(1);
      f.AllRemShow->setChecked(true);
    });
    pressWhenShown(&f, f.btnSave);
    QVERIFY(f.ShowFor(*db, Tests::Session()));

    TDataSet q(db.get());
    q.SQL = QStringLiteral("SELECT f_SokrFioKont, f_rememberTime, f_clientDostup, f_ShowRememberAllUsers "
                           "FROM Users WHERE f_Id = @0");
    q.Params = {user};
    q.Open();
    QCOMPARE(q.Value(0).toString(), QStringLiteral("0"));
    QCOMPARE(db->Scalar(QStringLiteral("SELECT f_rememberTime FROM Users WHERE f_Id = @0"), {user}).toString(),
             stored);
    // List index 1 is stored as "2", the item's data and not its position.
    QCOMPARE(q.Value(2).toString(), QStringLiteral("2"));
    QCOMPARE(q.Value(3).toBool(), true);
    // Saving also updates the session passed to ShowFor, so the new settings hold without another
    // login.
    QCOMPARE(Tests::Session().SokrFioKont, QStringLiteral("0"));
    QVERIFY(Tests::Session().ShowRememberAllUsers);

    // Read back into a fresh window.
    TUserParamForm again;
    again.LoadSettings(Settings::LoadUser(*db, user));
    // The typed text goes through toInt(), which gives 0 for an empty string, so empty minutes are
    // expected back as "0".
    QCOMPARE(again.RzNumericEdit1->text(), QString::number(hours.toInt()));
    QCOMPARE(again.RzNumericEdit2->text(), QString::number(minutes.toInt()));
    // There is no separate value for the switch in this check: the box reads back as checked
    // exactly when the stored time is 0:00, so "0:30" leaves it unchecked.
    QCOMPARE(again.off_remind->isChecked(), hours.toInt() == 0 && minutes.toInt() == 0);
    QCOMPARE(again.ClientDostup->currentData().toString(), QStringLiteral("2"));
    QVERIFY(!again.sokrInic->isChecked());
  }

  void cancelAndGuestStoreNothing_data() {
    QTest::addColumn<QString>("role");
    QTest::addColumn<bool>("save");
    QTest::newRow("user cancels") << kRoleUser << false;
    QTest::newRow("guest saves") << kRoleGuest << true;
  }
  void cancelAndGuestStoreNothing() {
    QFETCH(QString, role);
    QFETCH(bool, save);
    const int user = addUser(*db, QStringLiteral("Гостев"), role);
    LogInAs(user, role);
    ScriptedPrompter p;
    TUserParamForm f;
    // A new row holds "1" here. Unchecking the box in both cases means that a wrongly made save
    // would turn it into "0" and be noticed.
    QTimer::singleShot(0, &f, [&] { f.sokrInic->setChecked(false); });
    pressWhenShown(&f, save ? f.btnSave : f.btnCancel);
    QVERIFY(!f.ShowFor(*db, Tests::Session()));
    QCOMPARE(db->Scalar(QStringLiteral("SELECT f_SokrFioKont FROM Users WHERE f_Id = @0"), {user}).toString(),
             QStringLiteral("1"));
    // A refused save says so; a cancel says nothing.
    QCOMPARE(p.Texts(), save ? QStringList{QStringLiteral("Недостаточно прав для изменения данных.")} : QStringList());
  }

  // ---- system settings and counters -----------------------------------------

  void loaderCreatesCountersAtOne() {
    for (const char* n : {"Счёт на оплату", "Акт выполненных работ", "Договор поставки"})
      addTemplate(*db, QString::fromUtf8(n));
    // One of the three templates already has a counter. The loader must add the two missing ones
    // at 1 and leave 41 as it is.
    db->Exec(QStringLiteral("INSERT INTO DocUserNomer (Doc, Nomer) VALUES ('Акт выполненных работ', '41')"));
    TSysParamForm f(db.get(), Tests::Session());
    f.LoadDocNumbering();
    QCOMPARE(f.RzComboBox1->count(), 3);
    QCOMPARE(f.RzComboBox1->itemText(0), QStringLiteral("Счёт на оплату (1)"));
    QCOMPARE(f.RzComboBox1->itemText(1), QStringLiteral("Акт выполненных работ (41)"));
    // The caption carries the number, but the item data holds the bare document name, which is the
    // key of the counter.
    QCOMPARE(f.RzComboBox1->itemData(2).toString(), QStringLiteral("Договор поставки"));
    QCOMPARE(db->Scalar(QStringLiteral("SELECT COUNT(*) FROM DocUserNomer")).toInt(), 3);
    // Loading again adds nothing.
    f.LoadDocNumbering();
    QCOMPARE(db->Scalar(QStringLiteral("SELECT COUNT(*) FROM DocUserNomer")).toInt(), 3);
    // After loading nothing is selected and the number edit is empty, so a document has to be
    // chosen before its number appears.
    QCOMPARE(f.RzComboBox1->currentIndex(), -1);
    QVERIFY(f.RzNumericEdit3->text().isEmpty());
  }

  void saveNumber_data() {
    QTest::addColumn<QString>("role");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored");
    QTest::newRow("administrator") << kRoleAdmin << "125" << "125";
    QTest::newRow("leading zeros") << kRoleAdmin << "0042" << "42";
    // Eighteen nines still fit a signed 64-bit integer, whose largest value has nineteen digits.
    QTest::newRow("eighteen digits") << kRoleAdmin << "999999999999999999" << "999999999999999999";
    QTest::newRow("empty is zero") << kRoleAdmin << "" << "0";
    // The refused roles expect "1" because loading the list has already created the counter with
    // that value.
    QTest::newRow("user may not") << kRoleUser << "125" << "1";
    QTest::newRow("guest may not") << kRoleGuest << "125" << "1";
  }
  void saveNumber() {
    QFETCH(QString, role);
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    addTemplate(*db, QStringLiteral("Счёт-фактура"));
    LogInAs(1, role);
    ScriptedPrompter p;
    TSysParamForm f(db.get(), Tests::Session());
    f.LoadDocNumbering();
    // Choosing the item is what puts its current number into the edit.
    f.RzComboBox1->setCurrentIndex(0);
    QCOMPARE(f.RzNumericEdit3->text(), QStringLiteral("1"));
    f.RzNumericEdit3->setText(typed);
    f.btnSaveNomer->click();
    QCOMPARE(nomer(*db, QStringLiteral("Счёт-фактура")), stored);
    // The caption must follow the stored value: typing "0042" stores 42 and the item then reads
    // "Счёт-фактура (42)". After a refusal it still shows 1.
    QCOMPARE(f.RzComboBox1->findText(QStringLiteral("Счёт-фактура (%1)").arg(stored)) >= 0, true);
    QCOMPARE(p.Texts(), role == kRoleAdmin ? QStringList() : QStringList{UsersAdmin::AdminOnlyText()});
  }

  void numberEditTakesEighteenDigits() {
    TSysParamForm f(db.get(), Tests::Session());
    // Twenty digits are typed and the last two are dropped. IsValidNumber keeps the same limit:
    // eighteen digits pass, while nineteen digits, a letter or a null string fail.
    QTest::keyClicks(f.RzNumericEdit3, QStringLiteral("12345678901234567890"));
    QCOMPARE(f.RzNumericEdit3->text(), QStringLiteral("123456789012345678"));
    QVERIFY(DocNumbering::IsValidNumber(QStringLiteral("123456789012345678")));
    QVERIFY(!DocNumbering::IsValidNumber(QStringLiteral("1234567890123456789")));
    QVERIFY(!DocNumbering::IsValidNumber(QStringLiteral("12a")));
    QVERIFY(!DocNumbering::IsValidNumber(QString()));
  }

  void noCounterRowChangesNothing() {
    // SetNomer changes an existing row only. Without one it returns false and inserts nothing, and
    // Value answers 0.
    QVERIFY(!DocNumbering::SetNomer(*db, QStringLiteral("Накладная"), 10));
    QCOMPARE(db->Scalar(QStringLiteral("SELECT COUNT(*) FROM DocUserNomer")).toInt(), 0);
    QCOMPARE(DocNumbering::Value(*db, QStringLiteral("Накладная")), qint64(0));
    db->Exec(QStringLiteral("INSERT INTO DocUserNomer (Doc, Nomer) VALUES ('Накладная', '17')"));
    // Names match as the list values do, whatever the case.
    QCOMPARE(DocNumbering::Value(*db, QStringLiteral("НАКЛАДНАЯ")), qint64(17));
    QVERIFY(DocNumbering::SetNomer(*db, QStringLiteral("накладная"), 18));
    QCOMPARE(DocNumbering::Value(*db, QStringLiteral("Накладная")), qint64(18));
  }

  void systemSwitches_data() {
    QTest::addColumn<QString>("role");
    QTest::addColumn<bool>("saved");
    QTest::newRow("administrator") << kRoleAdmin << true;
    QTest::newRow("user") << kRoleUser << false;
  }
  void systemSwitches() {
    QFETCH(QString, role);
    QFETCH(bool, saved);
    // Set to 1 beforehand and unchecked in the window below, so a save that wrote this column
    // would be caught.
    db->Exec(QStringLiteral("UPDATE SysParam SET f_avtodoccreate = 1"));
    addTemplate(*db, QStringLiteral("Счёт"));
    LogInAs(1, role);
    ScriptedPrompter p;
    TSysParamForm f(db.get(), Tests::Session());
    QVERIFY(f.RzCheckBox1->isHidden());
    QVERIFY(f.btnCancel->isHidden());
    QTimer::singleShot(0, &f, [&] {
      // A failed check in here leaves only the lambda; the failure is still recorded, and the
      // queued click still closes the window.
      QVERIFY(f.RzCheckBox1->isChecked());
      QCOMPARE(f.RzComboBox1->count(), 1);
      f.CheckBoxNunDoc->setChecked(true);
      f.RzCheckBox1->setChecked(false);
    });
    pressWhenShown(&f, f.btnSave);
    QCOMPARE(f.ShowFor(), saved);
    const TSystemSettings s = Settings::LoadSystem(*db);
    QCOMPARE(s.AvtonumDoc, saved);
    QVERIFY(s.AvtoDocCreate);  // never written here
    // The session follows what was stored: it changes for the administrator and stays off after
    // the refusal.
    QCOMPARE(Tests::Session().AutoNumberDocs, saved);
    // Opening the window made the counter.
    QCOMPARE(nomer(*db, QStringLiteral("Счёт")), QStringLiteral("1"));
    QCOMPARE(p.Texts(), saved ? QStringList() : QStringList{UsersAdmin::AdminOnlyText()});
  }
};

ORVANTA_TEST_MAIN(TestSettings);

}  // namespace tst_settings
#include "tst_settings.moc"
