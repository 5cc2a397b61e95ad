// Contacts of a client on the card's "Сотрудники и контакты" tab, the contact
// card and the contact picker, on the offscreen platform against a real
// database with the scripted prompter.
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include "TToolBar.h"
#include <QToolButton>
#include <QtTest>
#include <memory>

#include "ClientCardTabs.h"
#include "ScriptedPrompter.h"
#include "Seams.h"
#include "TClientContactsTab.h"
#include "TConnection.h"
#include "TDataSet.h"
#include "TGrid.h"
#include "TPropertyGrid.h"
#include "TSession.h"
#include "TclientEditorForm.h"
#include "TcontactEditorForm.h"
#include "TestSession.h"
#include "TestTree.h"
#include "TfmContactList.h"
#include "TestRegistry.h"

namespace tst_contacts {

namespace {

// Types into a row's editor the way a user does (the row notices the change).
void edit(TPropertyRow* row, const QString& text) {
  // The cast order matters: a failed qobject_cast gives null and falls through to the next kind,
  // while the last branch casts to QLineEdit without a check. A row passed here must therefore
  // have a memo, a combo box or a line edit as its editor.
  if (auto* memo = qobject_cast<QPlainTextEdit*>(row->Editor())) memo->setPlainText(text);
  else if (auto* combo = qobject_cast<QComboBox*>(row->Editor())) combo->setEditText(text);
  else static_cast<QLineEdit*>(row->Editor())->setText(text);
}

// Types into an edit of the contact card (a key release follows each key).
void type(QLineEdit* e, const QString& text) {
  // QLineEdit::setText emits textChanged but not textEdited, so the signal is sent by hand.
  // Without it, slots that listen for typing by the user would not run, and the card would treat
  // the text as set by the program.
  e->setText(text);
  emit e->textEdited(text);
}

}  // namespace

// Each test starts from a new tree, database connection and prompter, built in init and taken down
// in cleanup. The tests drive the real widgets, queue an answer before the action that asks a
// question, and then check the result in three places: the rows read back with SQL, the state of
// the widgets, and the texts the prompter collected. The session, the clock seam and
// DefaultProgramDir are shared by the whole process, so cleanup has to put them back.
class TestContacts : public QObject {
  Q_OBJECT
  std::unique_ptr<TestTree> m_tree;
  // Declared after m_tree, so that default destruction also drops the connection before the tree
  // whose database it has open.
  std::unique_ptr<TConnection> m_db;
  std::unique_ptr<ScriptedPrompter> m_prompter;
  TConnection& db() { return *m_db; }

  // Hands back the number it was given, which is the f_InternalId that Contacts.f_Client refers
  // to. This lets a call be nested, as in addContact(addClient(506, ...), ...).
  qint64 addClient(qint64 number, const QString& name) {
    db().Exec(QStringLiteral("INSERT INTO Clients (f_InternalId, f_Name) VALUES (@0, @1)"), {number, name});
    return number;
  }
  // The full name is the surname alone, because @1 is bound twice: "Иванов" and "Пётр" give
  // f_FullName "Иванов". A test that needs another full name has to update the row afterwards.
  qint64 addContact(qint64 client, const QString& second, const QString& first) {
    db().Exec(QStringLiteral("INSERT INTO Contacts (f_Client, f_SecondName, f_FirstName, f_FullName) VALUES "
                             "(@0, @1, @2, @1)"),
              {client, second, first});
    // Has to be read straight after the insert, since the next insert on this connection replaces
    // it.
    return db().LastInsertId();
  }
  // An SQL null or a missing row also comes out as 0, because QVariant::toInt gives 0 for what it
  // cannot convert.
  int count(const QString& sql, const QVariantList& params = {}) { return db().Scalar(sql, params).toInt(); }

  // A card with the client open on its contacts tab.
  std::unique_ptr<TclientEditorForm> openContacts(qint64 client) {
    // The card works on the raw connection pointer. Callers keep it in a local variable, so it is
    // gone before cleanup resets m_db.
    auto card = std::make_unique<TclientEditorForm>(m_db.get(), Tests::Session());
    card->show();
    // QVERIFY expands to a plain return, which does not compile in a function that returns a
    // value, hence the lambda. A failure is recorded but leaves the lambda alone, so the tab is
    // still switched and the card is still returned.
    [&] { QVERIFY(card->OpenClient(int(client))); }();
    card->pageControl->setCurrentIndex(ClientCardTabs::kContacts);
    return card;
  }

private slots:
  // Qt Test runs this before every test function and again for every data row, so the rows of
  // refusedChanges do not see each other's contacts.
  void init() {
    m_tree = std::make_unique<TestTree>();
    m_db = m_tree->Connect();
    // Set before a card is constructed. The saved grid layout lands in this folder, where
    // columnWidthsKept looks for contactGrid.ini.
    TclientEditorForm::DefaultProgramDir = m_tree->Bin();
    m_prompter = std::make_unique<ScriptedPrompter>();
    // The default user for the tests. refusedChanges logs in again as a weaker user once its rows
    // are in place.
    LogInAs(1, kRoleAdmin, QStringLiteral("admin"));
    Tests::Session().MainMayChangeCollections = true;
    // A fixed clock lets the update date written to Clients be compared for equality, with
    // 2024-06-03 09:00 as the expected value.
    Seams::SetNow([] { return QDateTime(QDate(2024, 6, 3), QTime(9, 0)); });
  }
  void cleanup() {
    // An empty function takes the fixed clock away again, so it does not reach the next test
    // through the static seam.
    Seams::SetNow({});
    TclientEditorForm::DefaultProgramDir.clear();
    Tests::Session().Clear();
    // The reverse of the order in init: the connection has to be closed before the tree that holds
    // its database goes away.
    m_prompter.reset();
    m_db.reset();
    m_tree.reset();
  }

  // With no contact in the grid there is no row to update, so the save button has to insert one.
  // The test then follows that one save through the contact row, the journal, the client's update
  // date, the card's label and the grid.
  void firstContactSavedWithHistory() {
    const qint64 n = addClient(501, QStringLiteral("ООО Ромашка"));
    Tests::Session().SokrFioKont = QStringLiteral("1");
    auto card = openContacts(n);
    TClientContactsTab* tab = TClientContactsTab::Of(card.get());
    QVERIFY(tab);
    QCOMPARE(tab->contactGrid->RowCount(), 0);
    QVERIFY(tab->ContactDataRozdRow->Text().isEmpty());  // no birth date is offered
    QVERIFY(!card->ContactChanged);

    // The flag is checked after this first edit alone, so it is certain that one changed row is
    // enough to raise it.
    edit(tab->contactSecondNameRow, QStringLiteral("Петров"));
    QVERIFY(card->ContactChanged);
    edit(tab->contactFirstnameRow, QStringLiteral("Иван"));
    edit(tab->contactpatronymicRow, QStringLiteral("Сергеевич"));
    edit(tab->contactEMailRow, QStringLiteral("p@romashka.ru"));
    tab->contactEditButton->click();

    QVERIFY(!card->ContactChanged);
    QCOMPARE(tab->contactGrid->RowCount(), 1);
    // The full name is put together from three rows: "Петров", "Иван" and "Сергеевич" become the
    // surname and two initials, "Петров И. С.".
    QCOMPARE(db().Scalar(QStringLiteral("SELECT f_FullName FROM Contacts WHERE f_Client = 501")).toString(),
             QStringLiteral("Петров И. С."));
    // The text is compared exactly, with the double space after "клиента" and the trailing "; ".
    // The changes do not come in the order of typing: the first name is listed before the surname,
    // although the surname was typed first.
    QCOMPARE(db().Scalar(QStringLiteral("SELECT f_Text FROM HistoryJournal")).toString(),
             QStringLiteral("Для клиента  \"ООО Ромашка\" изменен контакт Иван Петров Сергеевич: Имя на \"Иван\"; "
                            "Фамилия на \"Петров\"; Отчество на \"Сергеевич\"; E-mail на \"p@romashka.ru\"; "));
    // Saving a contact also stamps the client it belongs to, with the time from the clock seam.
    QCOMPARE(db().Scalar(QStringLiteral("SELECT f_UpdateDate FROM Clients WHERE f_InternalId = 501")).toDateTime(),
             QDateTime(QDate(2024, 6, 3), QTime(9, 0)));
    QCOMPARE(card->butPanLabels[0]->text(), QStringLiteral("Петров"));
    // The grid shows the listed columns only.
    QCOMPARE(tab->contactGrid->VisibleFields(),
             (QStringList{QStringLiteral("f_FullName"), QStringLiteral("f_PostName"), QStringLiteral("f_EMail"),
                          QStringLiteral("f_WorkPhone"), QStringLiteral("f_ICQ"), QStringLiteral("f_Family_inic")}));
    // A plain save neither asks nor reports anything.
    QVERIFY(m_prompter->shown.isEmpty());
  }

  void columnWidthsKept() {
    const qint64 n = addClient(508, QStringLiteral("Клиент"));
    addContact(n, QStringLiteral("Иванов"), QString());
    {
      // The inner scope destroys this first card before the file is looked for, so a layout
      // written as late as the card's closing is already on disk.
      auto card = openContacts(n);
      TClientContactsTab::Of(card.get())->contactGrid->SetColumnWidth(QStringLiteral("f_FullName"), 333);
    }
    QVERIFY(QFile::exists(m_tree->Bin() + QStringLiteral("/contactGrid.ini")));
    // A second card built from nothing can know the width 333 only from the saved file.
    auto card = openContacts(n);
    QCOMPARE(TClientContactsTab::Of(card.get())->contactGrid->ColumnWidth(QStringLiteral("f_FullName")), 333);
  }

  // One long run in which the steps build on each other. The number of contacts goes 2 after the
  // setup, 2 after Cancel, 3 after No and 4 after Yes, so a step cannot be moved without changing
  // the later counts.
  void pickAddUndoAndLeave() {
    const qint64 n = addClient(502, QStringLiteral("Клиент"));
    addContact(n, QStringLiteral("Иванов"), QStringLiteral("Пётр"));
    const qint64 second = addContact(n, QStringLiteral("Сидоров"), QStringLiteral("Олег"));
    auto card = openContacts(n);
    TClientContactsTab* tab = TClientContactsTab::Of(card.get());
    // Opening the tab already picks the first contact and fills the rows from it.
    QCOMPARE(tab->contactSecondNameRow->Text(), QStringLiteral("Иванов"));
    // A key moving down picks the next contact.
    tab->contactGrid->View()->setFocus();
    // The key goes to the inner view, which is what handles the arrows, and the pick must follow
    // the keyboard as it would a mouse click.
    QTest::keyClick(tab->contactGrid->View(), Qt::Key_Down);
    QCOMPARE(tab->contactGrid->CurrentKey().toLongLong(), second);
    QCOMPARE(tab->contactSecondNameRow->Text(), QStringLiteral("Сидоров"));

    // "Отменить " drops what was typed.
    edit(tab->contactFaxRow, QStringLiteral("555"));
    QVERIFY(card->ContactChanged);
    // The rows are loaded again from the database, where this contact has no fax, and the changed
    // flag falls with them.
    tab->contactLoadButton->click();
    QCOMPARE(tab->contactFaxRow->Text(), QString());
    QVERIFY(!card->ContactChanged);

    // "Добавить ": Cancel does nothing, No adds a copy, Yes saves and adds.
    edit(tab->contactFaxRow, QStringLiteral("555"));
    // The answers stand for the three buttons: 0 is Cancel, -1 is No and 1 is Yes. Each is set
    // before the click, because the question is asked while the click is being handled.
    m_prompter->Answer(0);
    tab->contactAddButton->click();
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Contacts")), 2);
    m_prompter->Answer(-1);
    tab->contactAddButton->click();
    // Exactly one row has the fax: the typed value went into the copy, while the contact it was
    // typed over stayed unsaved. A result of 2 would mean that No had saved the original as well.
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Contacts WHERE f_Fax = '555'")), 1);
    // Adding a copy writes no journal row; the single row counted further down comes from the save
    // that Yes makes.
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM HistoryJournal")), 0);
    // Goes back to the stored contact by its key, so that the next edit is made on it and not on
    // the copy just added.
    QVERIFY(tab->contactGrid->LocateKey(QVariant(second)));
    edit(tab->contactMobilePhoneRow, QStringLiteral("777"));
    m_prompter->Answer(1);
    tab->contactAddButton->click();
    // Two rows carry the number this time, the saved original and its new copy. The copy made
    // under No has the same surname but not this number, so it is not counted.
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Contacts WHERE f_SecondName = 'Сидоров' AND f_MobilePhone = '777'")), 2);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM HistoryJournal")), 1);
    // One question for each of the three clicks, all with the same text.
    QCOMPARE(m_prompter->Texts(), QStringList(3, QStringLiteral("Сохранить изменения?")));

    // Leaving the tab with a changed row asks the card's question; Yes saves it.
    m_prompter->Clear();
    // The three texts were cleared just before, so the next comparison sees the question asked on
    // leaving and nothing older.
    edit(tab->contactSkypeRow, QStringLiteral("sid.skype"));
    QVERIFY(card->ContactChanged);
    m_prompter->Answer(1);
    // The question comes up inside this call, while the page is changing, so the contact is
    // already saved when it returns.
    card->pageControl->setCurrentIndex(ClientCardTabs::kNote);
    QCOMPARE(m_prompter->Texts(), QStringList{QStringLiteral("Сохранить изменения?")});
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Contacts WHERE f_Skype = 'sid.skype'")), 1);
    // Rows that have no change event set no flag.
    card->pageControl->setCurrentIndex(ClientCardTabs::kContacts);
    edit(tab->contactOtherRow, QStringLiteral("заметка"));
    QVERIFY(!card->ContactChanged);
  }

  void deleteContact() {
    const qint64 n = addClient(503, QStringLiteral("Клиент"));
    addContact(n, QStringLiteral("Иванов"), QString());
    auto card = openContacts(n);
    TClientContactsTab* tab = TClientContactsTab::Of(card.get());
    // The first delete is refused and made with the button, the second is accepted and made with
    // the Delete key, so both ways in are shown to ask the same question.
    m_prompter->Answer(false);
    tab->contactDeleteButton->click();
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Contacts")), 1);
    m_prompter->Answer(true);
    tab->contactGrid->View()->setFocus();
    QTest::keyClick(tab->contactGrid->View(), Qt::Key_Delete);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Contacts")), 0);
    QCOMPARE(tab->contactGrid->RowCount(), 0);
    // Deleting leaves no journal row, but it does set the client's update date, which the next
    // check reads.
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM HistoryJournal")), 0);
    QVERIFY(db().Scalar(QStringLiteral("SELECT f_UpdateDate FROM Clients WHERE f_InternalId = 503")).isValid());
    // With the list empty the command gives a notice in place of the question. That makes the
    // third text differ from the first two, and no answer is needed for it.
    tab->contactDeleteButton->click();
    QCOMPARE(m_prompter->Texts(), (QStringList{QStringLiteral("Удалить выбранную запись?"),
                                               QStringLiteral("Удалить выбранную запись?"),
                                               QStringLiteral("В списке нет записей.")}));
  }

  void refusedChanges_data() {
    QTest::addColumn<QString>("role");
    QTest::addColumn<bool>("silent");  // a guest's delete does nothing at all
    QTest::newRow("guest") << kRoleGuest << true;
    QTest::newRow("user who may not edit the client") << kRoleUser << false;
  }
  // Gives the edit right on client 504 to another user, logs in as "иван" with the role of the
  // data row, and then calls the commands directly, past the disabled toolbar.
  void refusedChanges() {
    QFETCH(QString, role);
    QFETCH(bool, silent);
    const qint64 n = addClient(504, QStringLiteral("Клиент"));
    addContact(n, QStringLiteral("Иванов"), QString());
    db().Exec(QStringLiteral("INSERT INTO Users (f_Login, f_Access) VALUES ('другой', 'пользователь')"));
    // The parameter is evaluated before the statement runs, so LastInsertId still gives the user
    // "другой" inserted on the line before.
    db().Exec(QStringLiteral("INSERT INTO ClientUsers (f_client, f_user, f_allowEdit) VALUES (504, @0, 1)"),
              {db().LastInsertId()});
    db().Exec(QStringLiteral("INSERT INTO Users (f_Login, f_Access) VALUES ('иван', @0)"), {role});
    // The last insert is now the row of "иван", so the login carries that user's own id. Another
    // insert placed between the two lines would log in the wrong one.
    LogInAs(int(db().LastInsertId()), role, QStringLiteral("иван"));
    auto card = openContacts(n);
    TClientContactsTab* tab = TClientContactsTab::Of(card.get());
    QVERIFY(!tab->contactToolbar->isEnabled());
    QCOMPARE(tab->contactGrid->RowCount(), 1);  // the contacts can still be seen
    // The commands refuse also when they are run by code.
    edit(tab->contactSecondNameRow, QStringLiteral("Чужой"));
    // Called as a method because a disabled toolbar takes no clicks. Both values of the argument
    // must be refused, and each call adds one refusal to the prompter's texts.
    QVERIFY(!tab->Addcontact(true));
    QVERIFY(!tab->Addcontact(false));
    // Yes is ready in advance, so a delete that got as far as its question would really remove the
    // row and fail the next check.
    m_prompter->Answer(true);
    tab->contactDeleteButtonClick();
    // Joining the surnames checks three things at once: an added row would lengthen the list, a
    // deleted one would shorten it, and a saved edit would show "Чужой".
    QCOMPARE(db().Scalar(QStringLiteral("SELECT group_concat(f_SecondName) FROM Contacts")).toString(), QStringLiteral("Иванов"));
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM HistoryJournal")), 0);
    const QString refusal = QStringLiteral("Недостаточно прав для изменения данных.");
    // Two refusals come from the two Addcontact calls. The delete adds a third for the ordinary
    // user, while a guest's list stays at two.
    QStringList expected{refusal, refusal};
    if (!silent) expected << refusal;
    QCOMPARE(m_prompter->Texts(), expected);
  }

  // Tag carries the id of the contact in the card: 0 means a row that does not exist yet, and the
  // first successful save puts the new id there.
  void contactCardNewEmployee() {
    db().Exec(QStringLiteral("INSERT INTO CollectionValue (f_Collection, f_Value) VALUES (3, 'Менеджер')"));
    TcontactEditorForm form(m_db.get(), Tests::Session());
    form.Tag = 0;
    form.show();
    QCOMPARE(form.windowTitle(), QStringLiteral("Редактор контактов"));
    QCOMPARE(form.loginComboBox->count(), 0);  // a new contact gets no login list
    // An empty surname is refused.
    form.saveAndCloseButton->trigger();
    QCOMPARE(m_prompter->Texts(), QStringList{QStringLiteral("Необходимо заполнить поле \"Фамилия\".")});
    QVERIFY(form.isVisible());
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Contacts")), 0);

    // The name parts go in through type and not setText, because the full name is built as the
    // user types.
    type(form.secondNameEdit, QStringLiteral("Кузнецова"));
    type(form.firstNameEdit, QStringLiteral("Анна"));
    type(form.patronymicEdit, QStringLiteral("Петровна"));
    QCOMPARE(form.fullNameEdit->text(), QStringLiteral("Кузнецова А. П."));
    form.postComboBox->setEditText(QStringLiteral("Менеджер"));
    form.saveButton->trigger();
    // Now that Tag holds an id, the second save updates the row. This is why the count stays at 1
    // after two saves.
    QVERIFY(form.Tag > 0);
    form.homePhoneEdit->setText(QStringLiteral("12-34"));
    form.saveButton->trigger();
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Contacts")), 1);
    // In SQL, joining with a null makes the whole text null, so the missing client is turned into
    // "нет" first. f_Post holds the id of the reference value, and the inner query turns it back
    // into the typed "Менеджер".
    QCOMPARE(db().Scalar(QStringLiteral("SELECT f_FullName || '|' || f_isOur || '|' || ifnull(f_Client, 'нет') || '|' || "
                                        "f_HomePhone || '|' || (SELECT f_Value FROM CollectionValue WHERE f_Id = f_Post) "
                                        "FROM Contacts")).toString(),
             QStringLiteral("Кузнецова А. П.|1|нет|12-34|Менеджер"));

    // The reference drop-downs list the values in table order when they open.
    db().Exec(QStringLiteral("INSERT INTO CollectionValue (f_Collection, f_Value) VALUES (3, 'Бухгалтер')"));
    // "Бухгалтер" was inserted after the card was shown, so it can be in the list only if opening
    // the drop-down reads the table again. It comes second although it is first in the alphabet,
    // and the text already chosen survives the refill.
    form.postComboBox->showPopup();
    QCOMPARE(form.postComboBox->itemText(0), QStringLiteral("Менеджер"));
    QCOMPARE(form.postComboBox->itemText(1), QStringLiteral("Бухгалтер"));
    QCOMPARE(form.postComboBox->currentText(), QStringLiteral("Менеджер"));
    form.postComboBox->hidePopup();

    // "Сбросить" and "Закрыть без сохранения" ask first.
    form.houseEdit->setText(QStringLiteral("5"));
    // Drops the earlier refusal about the surname, which would otherwise stand first in the list
    // compared below.
    m_prompter->Clear();
    m_prompter->Answer(true);
    form.resetButton->trigger();
    // The house number was typed but not saved, so loading the row again leaves the field empty.
    QCOMPARE(form.houseEdit->text(), QString());
    m_prompter->Answer(false);
    form.closeButton->trigger();
    QVERIFY(form.isVisible());
    QCOMPARE(m_prompter->Texts(), (QStringList{QStringLiteral("Все несохраненные изменения будут потеряны. Продолжить?"),
                                               QStringLiteral("Закрыть окно без сохранения изменений?")}));
  }

  // Typed changes are not lost without a word, whichever way the card is
  // closed: Esc, the title bar, "Закрыть без сохранения". Unchanged, it closes at once.
  void contactCardAsksBeforeLosingChanges_data() {
    QTest::addColumn<QString>("way");
    QTest::newRow("Esc") << QStringLiteral("esc");
    QTest::newRow("title bar") << QStringLiteral("close");
    QTest::newRow("Закрыть без сохранения") << QStringLiteral("menu");
  }
  // No is tried first and has to leave both the window and the text in place; Yes then closes it
  // and the typed address must not reach the database.
  void contactCardAsksBeforeLosingChanges() {
    QFETCH(QString, way);
    const qint64 id = addContact(addClient(506, QStringLiteral("Клиент")), QStringLiteral("Иванов"), QStringLiteral("Пётр"));
    TcontactEditorForm form(m_db.get(), Tests::Session());
    form.Tag = int(id);
    form.show();
    // The three ways out share one lambda, so each data row goes through the same checks.
    const auto leave = [&] {
      if (way == QLatin1String("esc")) QTest::keyClick(&form, Qt::Key_Escape);
      else if (way == QLatin1String("close")) form.close();
      else form.closeButton->trigger();
    };
    m_prompter->Clear();
    type(form.emailEdit, QStringLiteral("ivanov@example.ru"));
    m_prompter->Answer(false);
    leave();
    QVERIFY(form.isVisible());
    QCOMPARE(form.emailEdit->text(), QStringLiteral("ivanov@example.ru"));
    QCOMPARE(m_prompter->Texts(), QStringList{QStringLiteral("Закрыть окно без сохранения изменений?")});
    m_prompter->Answer(true);
    leave();
    QVERIFY(!form.isVisible());
    // The texts were not cleared in between, so two means one question for each attempt to leave.
    QCOMPARE(m_prompter->Texts().size(), 2);
    QVERIFY(db().Scalar(QStringLiteral("SELECT IFNULL(f_EMail, '') FROM Contacts WHERE f_Id = @0"), {id}).toString().isEmpty());

    // Saved, or not changed at all: Esc and the title bar close without a question.
    if (way == QLatin1String("menu")) return;
    // Closing only hid the dialog, which lives on the stack, so the same object can be shown and
    // edited again.
    form.show();
    type(form.emailEdit, QStringLiteral("petrov@example.ru"));
    form.saveButton->trigger();
    m_prompter->Clear();
    leave();
    QVERIFY(!form.isVisible());
    QVERIFY(m_prompter->Texts().isEmpty());
  }

  void contactCardExistingAndMissing() {
    const qint64 n = addClient(505, QStringLiteral("Клиент"));
    const qint64 id = addContact(n, QStringLiteral("Иванов"), QStringLiteral("Пётр"));
    // "Иванов Пётр" is not the short form the card builds while names are typed, which would be
    // "Иванов П.". If saving rebuilt the name, the comparison below would show it.
    db().Exec(QStringLiteral("UPDATE Contacts SET f_FullName = 'Иванов Пётр', f_Login = 'admin' WHERE f_Id = @0"), {id});
    TcontactEditorForm form(m_db.get(), Tests::Session());
    form.Tag = int(id);
    // Loads by the id in Tag without showing the window, so the fields can be checked before any
    // event is handled.
    form.LoadContact();
    QCOMPARE(form.fullNameEdit->text(), QStringLiteral("Иванов Пётр"));
    QCOMPARE(form.loginComboBox->currentText(), QStringLiteral("admin"));
    QCOMPARE(form.postComboBox->property("Tag").toLongLong(), 0);
    // Saving keeps the stored full name and the client; the login comes from the list.
    form.workPhoneEdit->setText(QStringLiteral("100"));
    QVERIFY(form.SaveContact());
    QCOMPARE(db().Scalar(QStringLiteral("SELECT f_FullName || '|' || f_Client || '|' || f_WorkPhone || '|' || f_Login "
                                        "FROM Contacts")).toString(),
             QStringLiteral("Иванов Пётр|505|100|admin"));

    // Deleted by another workstation: not saved unless the user wants a new row.
    db().Exec(QStringLiteral("DELETE FROM Contacts"));
    // No leaves the table empty: the card does not bring the row back by itself.
    m_prompter->Answer(false);
    form.saveAndCloseButton->trigger();
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Contacts")), 0);
    m_prompter->Answer(true);
    QVERIFY(form.SaveContact());
    // The fields still in the card are written as a new row. It is marked as an own employee, as a
    // contact made from scratch is.
    QCOMPARE(db().Scalar(QStringLiteral("SELECT f_SecondName || '|' || f_isOur FROM Contacts")).toString(),
             QStringLiteral("Иванов|1"));
    // The card now stands for the row it has just created, so Tag has moved off the deleted id.
    QVERIFY(form.Tag != int(id));
    // Opening a missing row asks whether to close; Yes closes the window.
    TcontactEditorForm missing(m_db.get(), Tests::Session());
    missing.Tag = 99999;
    // Has to be set before exec, because the question comes up while the dialog is opening. Yes
    // ends the dialog, and exec returns Rejected without waiting for a user.
    m_prompter->Answer(true);
    QCOMPARE(missing.exec(), int(QDialog::Rejected));
    // The first two texts come from the two saves of the deleted contact, the third from opening
    // an id that does not exist.
    QCOMPARE(m_prompter->Texts(), (QStringList{QStringLiteral("Данная запись не обнаружена в базе. Создать новую запись?"),
                                               QStringLiteral("Данная запись не обнаружена в базе. Создать новую запись?"),
                                               QStringLiteral("Данная запись не обнаружена в базе. Закрыть окно редактирования?")}));
    // F1 without the help files.
    m_prompter->Clear();
    QTest::keyClick(&form, Qt::Key_F1);
    QCOMPARE(m_prompter->Texts(), QStringList{QStringLiteral("Файл справки не найден")});
  }

  void contactPicker() {
    const qint64 n = addClient(506, QStringLiteral("Клиент"));
    addContact(n, QStringLiteral("Иванов"), QString());
    const qint64 second = addContact(n, QStringLiteral("Петров"), QString());
    // A contact of another client, which the picker must leave out: three rows are in the table
    // and two are listed.
    addContact(507, QStringLiteral("Чужой"), QString());
    TfmContactList picker(m_db.get());
    picker.ClientId = n;
    // A leftover value from an earlier use. Showing the picker resets it to 0, so a caller cannot
    // take an old choice for a new one.
    picker.SelectedContactId = 42;
    picker.show();
    QCOMPARE(picker.SelectedContactId, 0);
    QCOMPARE(picker.grid->RowCount(), 2);
    QVERIFY(picker.grid->LocateKey(QVariant(second)));
    picker.btnOk->click();
    // The id is filled in on OK and belongs to the row located by key, not to the first row of the
    // list.
    QCOMPARE(picker.SelectedContactId, second);
    QVERIFY(!picker.isVisible());
  }
};

// The class with Q_OBJECT is declared in a .cpp file, so its moc output has to be included after
// it, which the last line does.
ORVANTA_TEST_MAIN(TestContacts);

}  // namespace tst_contacts
#include "tst_contacts.moc"
