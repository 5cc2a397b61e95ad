// The window "Реквизиты и банки" on the offscreen platform against a real
// database: own organisations and the current one, their requisites, own
// banks through "Банк организации", own employees through the contact card,
// the refusals for a "пользователь" and a "гость", and the settings buttons
// of the main window that open it.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QtTest>
#include <functional>
#include <memory>

#include "OwnOrganisations.h"
#include "ScriptedPrompter.h"
#include "TConnection.h"
#include "TDataSet.h"
#include "TGrid.h"
#include "TMainForm.h"
#include "TMainSettingsPage.h"
#include "TSession.h"
#include "TcontactEditorForm.h"
#include "TestSession.h"
#include "TestTree.h"
#include "TfmUserBank.h"
#include "TfrmReqnBank.h"
#include "TfrmSotrudnik.h"
#include "TUsersForm.h"
#include "MainFormControls.h"
#include "TestRegistry.h"

namespace tst_ownorganisations {



namespace {

// Runs what a test does in the modal window that the next command opens.
template <typename W>
void inNextModal(QObject* context, std::function<void(W*)> act) {
  // The zero timer must be armed before the click that opens the window. That click blocks in the
  // window's own event loop, and this loop is what fires the timer. With context as the receiver,
  // the call is dropped if that object is destroyed first.
  QTimer::singleShot(0, context, [act] {
    auto* w = qobject_cast<W*>(QApplication::activeModalWidget());
    // QVERIFY2 returns from the lambda alone, so on a mismatch act does not run, the test is
    // marked as failed and control goes back to the event loop.
    QVERIFY2(w, "the expected window did not open");
    act(w);
  });
}

}  // namespace

// Each test function gets a new tree, database and prompter from init(), so row counts and
// smallest ids can be compared exactly. The tests click real buttons and then read the tables by
// SQL, which checks what was stored as well as what the window shows.
class TestOwnOrganisations : public QObject {
  Q_OBJECT
  std::unique_ptr<TestTree> m_tree;
  // Declared after the tree it was opened from, so that member destruction, which runs in reverse
  // order, closes the connection before the tree goes. cleanup() keeps the same order by hand.
  std::unique_ptr<TConnection> m_db;
  std::unique_ptr<ScriptedPrompter> m_prompter;
  TConnection& db() { return *m_db; }
  // A NULL result turns into 0 here and into an empty string in text(), so an aggregate over no
  // rows compares as empty instead of failing.
  int count(const QString& sql) { return db().Scalar(sql).toInt(); }
  QString text(const QString& sql) { return db().Scalar(sql).toString(); }

private slots:
  void init() {
    m_tree = std::make_unique<TestTree>();
    m_db = m_tree->Connect();
    m_prompter = std::make_unique<ScriptedPrompter>();
    // The login comes last but before a test body runs, because the windows take the session when
    // they are built.
    LogInAs(1, kRoleAdmin, QStringLiteral("admin"));
  }
  void cleanup() {
    // The order is the reverse of init(): the session is cleared first, then the prompter goes,
    // then the connection, and the tree it came from last.
    Tests::Session().Clear();
    m_prompter.reset();
    m_db.reset();
    m_tree.reset();
  }

  void organisations() {
    TfrmReqnBank form(m_db.get(), Tests::Session());
    form.show();
    QCOMPARE(form.windowTitle(), QStringLiteral("Реквизиты и банки"));
    QCOMPARE(form.orgGrid->RowCount(), 0);
    // The window moves to each organisation it adds, so after three clicks the third is shown and
    // is also the current row of the grid. The checks below rely on that.
    for (int i = 0; i < 3; ++i) form.newOrgBtn->click();
    QCOMPARE(form.orgGrid->RowCount(), 3);
    QCOMPARE(form.Edit(QStringLiteral("f_Name"))->text(), OwnOrganisations::kNewOrganisationName);
    const qint64 third = form.ShownOrganisation();
    QCOMPARE(form.orgGrid->CurrentKey().toLongLong(), third);

    // Requisites of both pages are saved together, every column.
    db().Exec(QStringLiteral("UPDATE UserInfo SET f_OKVED = 'старое' WHERE f_Id = @0"), {third});
    // The UPDATE above went around the window, so its fields have to be read again before the old
    // value can be seen and then cleared.
    form.LoadUserInfo();  // shows what is stored now
    QCOMPARE(form.Edit(QStringLiteral("f_OKVED"))->text(), QStringLiteral("старое"));
    form.Edit(QStringLiteral("f_Name"))->setText(QStringLiteral("ООО Альфа"));
    form.Edit(QStringLiteral("f_INN"))->setText(QStringLiteral("7701234567"));
    // Clearing a filled field checks that an emptied value is written too. A save that skipped
    // empty fields would leave "старое" after the last bar of the expected string. A NULL would
    // fail as well, since || with NULL gives NULL and text() would return an empty string.
    form.Edit(QStringLiteral("f_OKVED"))->clear();
    form.usingNameCombo->setCurrentIndex(1);
    // One click on the last save button has to store all four columns; the first save button is
    // used further down for the other organisation.
    form.saveButtons.last()->click();
    QCOMPARE(text(QStringLiteral("SELECT f_Name || '|' || f_INN || '|' || f_usingName || '|' || f_OKVED FROM UserInfo "
                                 "WHERE f_Id = %1").arg(third)),
             QStringLiteral("ООО Альфа|7701234567|1|"));

    // Moving by keys shows the organisation picked, and a save goes to it.
    form.orgGrid->View()->setFocus();
    // The cursor stands on the third organisation, so one step up reaches the second. The key goes
    // to the inner view because that is the widget that handles cursor movement.
    QTest::keyClick(form.orgGrid->View(), Qt::Key_Up);
    const qint64 second = form.orgGrid->CurrentKey().toLongLong();
    QVERIFY(second != third);
    QCOMPARE(form.ShownOrganisation(), second);
    // The second organisation still has the default name, which shows that the fields were
    // reloaded on the move and that the earlier save touched the third alone.
    QCOMPARE(form.Edit(QStringLiteral("f_Name"))->text(), OwnOrganisations::kNewOrganisationName);
    form.Edit(QStringLiteral("f_Phone"))->setText(QStringLiteral("222"));
    form.saveButtons.first()->click();
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM UserInfo WHERE f_Phone = '222' AND f_Id = %1").arg(second)), 1);
    // The save of the phone must leave the neighbour's name alone; a save that used the previously
    // shown id would overwrite "ООО Альфа".
    QCOMPARE(text(QStringLiteral("SELECT f_Name FROM UserInfo WHERE f_Id = %1").arg(third)), QStringLiteral("ООО Альфа"));

    // Current: the button, and a double click.
    form.selectOrgBtn->click();
    QCOMPARE(OwnOrganisations::CurrentId(db()), second);
    // The cursor goes back to the third while the second is current, so the double click has a
    // visible change to make.
    form.orgGrid->LocateKey(QVariant(third));
    const QModelIndex cell = form.orgGrid->View()->currentIndex();
    // An item view reports a double click only on the index that was pressed before it, and
    // mouseDClick does not send that press. The positions are in viewport coordinates, as
    // visualRect() returns them.
    QTest::mousePress(form.orgGrid->View()->viewport(), Qt::LeftButton, {},
                      form.orgGrid->View()->visualRect(cell).center());
    QTest::mouseDClick(form.orgGrid->View()->viewport(), Qt::LeftButton, {},
                       form.orgGrid->View()->visualRect(cell).center());
    QCOMPARE(OwnOrganisations::CurrentId(db()), third);
    // Checks that the mark was moved and not added: after two choices in a row exactly one
    // organisation carries it.
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM UserInfo WHERE f_current <> 0")), 1);

    // Deleting the current one of three: after the question the first is current.
    m_prompter->Answer(false);
    // This click uses up the No, so all three rows stay; the next one takes the Yes and removes
    // the third, which was current.
    form.deleteOrgName->click();
    QCOMPARE(form.orgGrid->RowCount(), 3);
    m_prompter->Answer(true);
    form.deleteOrgName->click();
    QCOMPARE(form.orgGrid->RowCount(), 2);
    // The smallest id belongs to the organisation added first. The current mark has to pass to it
    // although nobody chose it.
    const qint64 first = db().Scalar(QStringLiteral("SELECT MIN(f_Id) FROM UserInfo")).toLongLong();
    QCOMPARE(OwnOrganisations::CurrentId(db()), first);
    // Down to one; the last one stays without a question.
    form.orgGrid->LocateKey(QVariant(first));
    m_prompter->Answer(true);
    form.deleteOrgName->click();
    QCOMPARE(OwnOrganisations::CurrentId(db()), second);
    // Four clicks on delete give three questions: one No and two Yes. The fourth finds a single
    // organisation and adds no text, which the exact list of three below confirms.
    form.deleteOrgName->click();
    QCOMPARE(form.orgGrid->RowCount(), 1);
    QCOMPARE(m_prompter->Texts(), QStringList(3, QStringLiteral("Подтвердите удаление организации.")));

    // Deleted on another workstation: a save writes nothing and the list is read again.
    db().Exec(QStringLiteral("DELETE FROM UserInfo"));
    // The window still holds the fields of a row that is gone. The save must not bring it back as
    // a new row; the window ends with an empty list and 0 as the shown organisation.
    form.saveButtons.first()->click();
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM UserInfo")), 0);
    QCOMPARE(form.orgGrid->RowCount(), 0);
    QCOMPARE(form.ShownOrganisation(), 0);
  }

  void banks() {
    TfrmReqnBank form(m_db.get(), Tests::Session());
    form.show();
    // Both calls expect an empty name and an unticked box, so the second one also checks that
    // nothing is carried over from the first dialog. The click at the end returns after the dialog
    // has closed, which lets the caller look at the grid at once.
    const auto addBank = [&](const QString& name, bool byDefault) {
      inNextModal<TfmUserBank>(&form, [name, byDefault](TfmUserBank* d) {
        QCOMPARE(d->windowTitle(), QStringLiteral("Банк организации"));
        QVERIFY(d->_name->text().isEmpty());
        QVERIFY(!d->_useToDoc->isChecked());
        d->_name->setText(name);
        d->_bik->setText(QStringLiteral("044525225"));
        d->_useToDoc->setChecked(byDefault);
        d->okButton->click();
      });
      form.btnAddUserBank->click();
    };
    addBank(QStringLiteral("Сбербанк"), true);
    addBank(QStringLiteral("ВТБ"), true);
    QCOMPARE(form.userBankGrid->RowCount(), 2);
    // Both banks were added with the tick, and the later one takes it away from the earlier. The
    // filter would give two names if the old default were not cleared.
    QCOMPARE(text(QStringLiteral("SELECT group_concat(f_Name) FROM UserBanks WHERE f_UseToDoc <> 0")), QStringLiteral("ВТБ"));
    // A cancelled dialog adds nothing.
    inNextModal<TfmUserBank>(&form, [](TfmUserBank* d) { d->cancelButton->click(); });
    form.btnAddUserBank->click();
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM UserBanks")), 2);

    // Editing the first with the tick makes it the default.
    const qint64 first = db().Scalar(QStringLiteral("SELECT f_Id FROM UserBanks WHERE f_Name = 'Сбербанк'")).toLongLong();
    // The edit button works on the grid's current row, so the cursor is put on the bank that lost
    // its default; this is why its box is expected to be unticked in the dialog.
    QVERIFY(form.userBankGrid->LocateKey(QVariant(first)));
    inNextModal<TfmUserBank>(&form, [](TfmUserBank* d) {
      QCOMPARE(d->_name->text(), QStringLiteral("Сбербанк"));
      QCOMPARE(d->_bik->text(), QStringLiteral("044525225"));
      QVERIFY(!d->_useToDoc->isChecked());
      d->_city->setText(QStringLiteral("Москва"));
      d->_useToDoc->setChecked(true);
      d->okButton->click();
    });
    form.btnEditUserBank->click();
    QCOMPARE(text(QStringLiteral("SELECT group_concat(f_Name || ' ' || f_City) FROM UserBanks WHERE f_UseToDoc <> 0")),
             QStringLiteral("Сбербанк Москва"));

    m_prompter->Answer(true);
    // The edited bank is still the current row and the default one. After its deletion the tick
    // does not pass to the remaining bank, unlike the current mark of organisations, so the count
    // of defaults is 0.
    form.btnDeleteUserBank->click();
    QCOMPARE(m_prompter->Texts(), QStringList{QStringLiteral("Удалить выбранную запись?")});
    QCOMPARE(text(QStringLiteral("SELECT group_concat(f_Name) FROM UserBanks")), QStringLiteral("ВТБ"));
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM UserBanks WHERE f_UseToDoc <> 0")), 0);
  }

  void employees() {
    // A client's contact in the same table as the employees. It must not appear in the staff list
    // and must outlive the deletion at the end.
    db().Exec(QStringLiteral("INSERT INTO Contacts (f_Client, f_FullName) VALUES (7, 'Контакт клиента')"));
    TfrmReqnBank form(m_db.get(), Tests::Session());
    form.show();
    TfrmSotrudnik* staff = form.frmSotrudnik;
    QCOMPARE(staff->grid->RowCount(), 0);
    inNextModal<TcontactEditorForm>(&form, [](TcontactEditorForm* card) {
      // The card's Tag is 0 for a new contact and the contact's id when an existing one is edited.
      QCOMPARE(card->Tag, 0);
      card->secondNameEdit->setText(QStringLiteral("Орлова"));
      // setText() does not emit textEdited, which Qt sends for typing by the user, so the signal
      // is emitted by hand to make the card react as it would to the keyboard.
      emit card->secondNameEdit->textEdited(card->secondNameEdit->text());
      card->saveAndCloseButton->trigger();
    });
    staff->addOurFaceBtn->click();
    QCOMPARE(staff->grid->RowCount(), 1);
    const qint64 id = staff->grid->CurrentKey().toLongLong();
    inNextModal<TcontactEditorForm>(&form, [id](TcontactEditorForm* card) {
      QCOMPARE(card->Tag, int(id));
      QCOMPARE(card->secondNameEdit->text(), QStringLiteral("Орлова"));
      card->emailEdit->setText(QStringLiteral("orlova@orvanta.ru"));
      card->saveAndCloseButton->trigger();
    });
    staff->editOutFaceBtn->click();
    // Read from the query behind the grid and not from the card, so it shows that the list was
    // refreshed after the save.
    QCOMPARE(staff->ourFaceQuery->Value(QStringLiteral("f_EMail")).toString(), QStringLiteral("orlova@orvanta.ru"));
    m_prompter->Answer(true);
    staff->deleteOurFaceBtn->click();
    QCOMPARE(m_prompter->Texts(), QStringList{QStringLiteral("Удалить выбранный контакт?")});
    QCOMPARE(staff->grid->RowCount(), 0);
    QCOMPARE(text(QStringLiteral("SELECT group_concat(f_FullName) FROM Contacts")), QStringLiteral("Контакт клиента"));
  }

  void refusedForUserAndGuest_data() {
    QTest::addColumn<QString>("role");
    QTest::newRow("user") << kRoleUser;
    QTest::newRow("guest") << kRoleGuest;
  }
  void refusedForUserAndGuest() {
    QFETCH(QString, role);
    qint64 a = 0, b = 0, bank = 0;
    // The records are prepared under a copy of the administrator's session, before the login
    // changes. The operations take a session, and the roles tested here are refused by the
    // window's commands.
    const TSession admin = Tests::Session();
    OwnOrganisations::Add(db(), admin, a);
    OwnOrganisations::Add(db(), admin, b);
    OwnOrganisations::AddBank(db(), admin, OwnOrganisations::TUserBank{QStringLiteral("Банк"), {}, {}, {}, {}, {}, true}, bank);
    db().Exec(QStringLiteral("INSERT INTO Contacts (f_FullName, f_isOur) VALUES ('Свой', 1)"));
    LogInAs(2, role, QStringLiteral("иван"));
    // Ids, names and marks are joined into one string, so an added, removed or renamed row or a
    // moved mark makes it differ from the one taken before.
    const auto snapshot = [this] {
      return text(QStringLiteral("SELECT group_concat(f_Id || f_Name || f_current) FROM UserInfo")) +
             text(QStringLiteral("SELECT group_concat(f_Id || f_Name || f_UseToDoc) FROM UserBanks")) +
             text(QStringLiteral("SELECT group_concat(f_Id || f_FullName) FROM Contacts"));
    };
    const QString before = snapshot();

    TfrmReqnBank form(m_db.get(), Tests::Session());
    form.show();
    for (QWidget* w : std::initializer_list<QWidget*>{form.newOrgBtn, form.deleteOrgName, form.selectOrgBtn,
                                                      form.btnAddUserBank, form.btnEditUserBank, form.btnDeleteUserBank,
                                                      form.saveButtons[0], form.saveButtons[1],
                                                      form.frmSotrudnik->addOurFaceBtn, form.frmSotrudnik->editOutFaceBtn,
                                                      form.frmSotrudnik->deleteOurFaceBtn})
      QVERIFY2(!w->isEnabled(), qPrintable(w->objectName()));
    // The tab with the users is hidden and not merely disabled for both roles.
    QVERIFY(!form.Requisits->isTabVisible(form.Requisits->indexOf(form.UsersPage)));
    QCOMPARE(form.orgGrid->RowCount(), 2);  // the lists can be seen

    // Each command refuses when run by code too; nothing is asked and nothing changes.
    for (int i = 0; i < 12; ++i) m_prompter->Answer(true);
    form.Edit(QStringLiteral("f_Name"))->setText(QStringLiteral("Чужое"));
    // click() does nothing on a disabled button, so the handlers are called directly to reach the
    // check of rights inside each of them. The ten calls must give ten equal refusals.
    form.newOrgBtnClick();
    form.deleteOrgNameClick();
    form.selectOrgBtnClick();
    form.SaveUserInfo();
    form.btnAddUserBankClick();
    form.btnEditUserBankClick();
    form.btnDeleteUserBankClick();
    form.frmSotrudnik->addOurFaceBtnClick();
    form.frmSotrudnik->editOutFaceBtnClick();
    form.frmSotrudnik->deleteOurFaceBtnClick();
    QCOMPARE(m_prompter->Texts(), QStringList(10, QStringLiteral("Команда доступна только администратору.")));
    // A double click: a guest's does nothing at all, a user's is refused.
    m_prompter->Clear();
    form.orgGrid->LocateKey(QVariant(b));
    const QModelIndex cell = form.orgGrid->View()->currentIndex();
    QTest::mousePress(form.orgGrid->View()->viewport(), Qt::LeftButton, {},
                      form.orgGrid->View()->visualRect(cell).center());
    QTest::mouseDClick(form.orgGrid->View()->viewport(), Qt::LeftButton, {},
                       form.orgGrid->View()->visualRect(cell).center());
    QCOMPARE(m_prompter->shown.size(), role == kRoleGuest ? 0 : 1);
    QCOMPARE(snapshot(), before);
  }

  // The users page is titled "Пользователи"; the window fits 1024 × 768; Esc
  // with the focus in the users list closes the window, and the list stays.
  void usersPageTitleSizeAndEsc() {
    TfrmReqnBank w(m_db.get(), Tests::Session());
    // The minimum hint is checked along with the size, because a layout that needs more room would
    // make the window grow past the limit when shown.
    QVERIFY(w.width() <= 1024 && w.height() <= 768);
    QVERIFY(w.minimumSizeHint().width() <= 1024);
    QCOMPARE(w.windowTitle(), QStringLiteral("Реквизиты и банки"));
    w.Requisits->setCurrentWidget(w.UsersPage);
    QCOMPARE(w.windowTitle(), QStringLiteral("Пользователи"));
    bool listShown = false;
    // The lambda may capture by reference here, since exec() below does not return before it has
    // run and listShown is still in scope.
    inNextModal<TfrmReqnBank>(&w, [&](TfrmReqnBank* d) {
      d->UsersForm->grid->setFocus();
      QTest::keyClick(d->UsersForm->grid, Qt::Key_Escape);
      // isVisibleTo() ignores that the dialog itself is already hidden by Esc, so it tells whether
      // the list was hidden on its own. isVisible() would be false either way.
      listShown = d->UsersForm->isVisibleTo(d);
      // Ends exec() when Esc was swallowed by the list. The test then fails on 42 against Rejected
      // instead of hanging in the modal loop.
      if (d->isVisible()) d->done(42);  // Esc did nothing
    });
    QCOMPARE(w.exec(), int(QDialog::Rejected));
    QVERIFY(listShown);
    w.Requisits->setCurrentWidget(w.Recv);
    QCOMPARE(w.windowTitle(), QStringLiteral("Реквизиты и банки"));
  }

  void settingsButtonsOpenTheirPage() {
    TMainForm main(Tests::Session());
    main.LoadClientRegistry(m_db.get());
    QVERIFY(SettingsButton(main, "RzbtnRnB")->isEnabled());
    QVERIFY(SettingsButton(main, "RzbtnSotr")->isEnabled());
    QStringList pages;
    // Opens the window with a button, notes its page, moves to another page and closes it with Esc.
    const auto openAndClose = [&](QToolButton* button, bool thenRequisites) {
      // The page is noted before the switch, so it is the one the button chose. Leaving the window
      // on another page makes sure that the next button really has to select its own.
      inNextModal<TfrmReqnBank>(&main, [&pages, thenRequisites](TfrmReqnBank* w) {
        pages << w->Requisits->currentWidget()->objectName();
        w->Requisits->setCurrentWidget(thenRequisites ? w->Recv : w->UsersPage);
        QTest::keyClick(w, Qt::Key_Escape);
      });
      button->click();
    };
    openAndClose(SettingsButton(main, "RzbtnRnB"), true);
    QVERIFY(main.findChild<TfrmReqnBank*>());  // made on first use
    // Leaves the window on the users page, so the next opening by RzbtnRnB has to return from
    // there to MainR.
    openAndClose(SettingsButton(main, "RzbtnSotr"), false);
    openAndClose(SettingsButton(main, "RzbtnRnB"), true);
    openAndClose(SettingsButton(main, "RzbtnSotr"), true);
    // The window is still found as a child of the main form after four openings: Esc hides it and
    // does not destroy it.
    QVERIFY(!main.findChild<TfrmReqnBank*>()->isVisible());
    QCOMPARE(pages, (QStringList{QStringLiteral("MainR"), QStringLiteral("Employee"), QStringLiteral("MainR"),
                                 QStringLiteral("Employee")}));
  }
};

ORVANTA_TEST_MAIN(TestOwnOrganisations);

}  // namespace tst_ownorganisations
#include "tst_ownorganisations.moc"
