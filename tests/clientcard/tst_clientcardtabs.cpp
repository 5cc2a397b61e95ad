// The card's extra parameters, requisites, bank accounts and addresses on the
// offscreen platform against a real database, with the scripted prompter.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTableView>
#include <QTabWidget>
#include "TToolBar.h"
#include <QToolButton>
#include <QtTest>
#include <memory>

#include "ClientAddressesTab.h"
#include "ClientCardTabs.h"
#include "ClientOtherParamsTab.h"
#include "ClientRequisitesTab.h"
#include "ScriptedPrompter.h"
#include "Seams.h"
#include "TConnection.h"
#include "TDataSet.h"
#include "TGrid.h"
#include "TOtherParamForm.h"
#include "TPropertyGrid.h"
#include "TSession.h"
#include "TclientEditorForm.h"
#include "TestSession.h"
#include "TestTree.h"
#include "TestRegistry.h"

namespace tst_clientcardtabs {

namespace {

// Types into a row's editor the way a user does, then commits it.
void edit(TPropertyRow* row, const QString& text) {
  // The kind of editor widget decides how the text goes in. The last branch casts without a check,
  // so a row passed here must have a memo, a combo box or a line edit as its editor.
  if (auto* memo = qobject_cast<QPlainTextEdit*>(row->Editor())) memo->setPlainText(text);
  else if (auto* combo = qobject_cast<QComboBox*>(row->Editor())) combo->setEditText(text);
  else static_cast<QLineEdit*>(row->Editor())->setText(text);
  // Setting the text from code is not the end of an edit. The tests look at the row's text and the
  // card's changed flags after this call.
  row->Commit();
}

}  // namespace

class TestClientCardTabs : public QObject {
  Q_OBJECT

  std::unique_ptr<TestTree> m_tree;
  // Comes from m_tree->Connect(), and cards keep a raw pointer to it. It therefore has to outlive
  // every card a test opens and go before the tree does.
  std::unique_ptr<TConnection> m_db;
  std::unique_ptr<ScriptedPrompter> m_prompter;
  // Counts calls of the reload callback that openCard() installs. Tests that check one action set
  // it back to zero just before that action.
  int m_listReloads = 0;

  TConnection& db() { return *m_db; }
  QVariant scalar(const QString& sql, const QVariantList& values = {}) { return db().Scalar(sql, values); }
  // Returns the journal in insertion order, so last() is the newest line and a comparison with a
  // whole list also proves that nothing else was logged.
  QStringList history() {
    TDataSet q(&db());
    q.SQL = QStringLiteral("SELECT f_Text FROM HistoryJournal ORDER BY f_id");
    q.Open();
    QStringList out;
    for (int r = 0; r < q.RecordCount(); ++r) out << q.ValueAt(r, 0).toString();
    return out;
  }
  // Writes the row directly, past the card, so it leaves no journal line. One name serves as both
  // the full and the short name, and the number passed in comes back as the client's key.
  qint64 addClient(qint64 number, const QString& name) {
    db().Exec(QStringLiteral("INSERT INTO Clients (f_InternalId, f_Name, f_ShortName, f_vladelec) "
                             "VALUES (@0, @1, @1, 'admin')"),
              {number, name});
    return number;
  }
  // Returns the new type's id, which must be read before another insert on the same connection
  // replaces it.
  int addType(const QString& name, const QString& valueType, bool list, qint64 collection) {
    db().Exec(QStringLiteral("INSERT INTO OtherTypes (f_TypeName, f_TypeTip, f_Collection, f_isCollection, "
                             "f_ValueType) VALUES (@0, '1', @1, @2, @3)"),
              {name, collection, list ? 1 : 0, valueType});
    return int(db().LastInsertId());
  }
  // A parameter value takes two rows: the text goes into CollectionValue, and OtherList keeps that
  // row's id, written as text. The id is read while the second statement's arguments are built,
  // before that statement runs.
  void storeValue(int type, qint64 client, qint64 collection, const QString& text) {
    db().Exec(QStringLiteral("INSERT INTO CollectionValue (f_Collection, f_Value) VALUES (@0, @1)"), {collection, text});
    db().Exec(QStringLiteral("INSERT INTO OtherList (f_Type, f_Client, f_Value) VALUES (@0, @1, @2)"),
              {type, client, QString::number(db().LastInsertId())});
  }
  // The client is chosen through Tag, which has to be set before show(). Zero gives a card for a
  // client that is not stored yet, as requisitesPage() uses it.
  std::unique_ptr<TclientEditorForm> openCard(qint64 client) {
    auto card = std::make_unique<TclientEditorForm>(m_db.get(), Tests::Session());
    // Installed before the card is shown, so a reload during opening would be counted too.
    // parameterTypeCommands() relies on there being none: it expects exactly 1 after opening a
    // card and adding one type.
    card->Host().ReloadClientListCurrentMode = [this] { ++m_listReloads; };
    card->Tag = int(client);
    card->show();
    return card;
  }
  // Finds the page by its type alone. The card owns the result, so the pointer is good only while
  // that card lives.
  template <typename T>
  static T* tab(TclientEditorForm& card) {
    return card.findChild<T*>();
  }

private slots:
  // The tree comes first because the connection and the program directory are taken from it. The
  // last argument of LogInAs() is the list right, on by default here and switched off by the tests
  // that check a refusal. The fixed clock keeps results independent of the day of the run.
  void init() {
    m_tree = std::make_unique<TestTree>();
    m_db = m_tree->Connect();
    TclientEditorForm::DefaultProgramDir = m_tree->Bin();
    m_prompter = std::make_unique<ScriptedPrompter>();
    LogInAs(1, kRoleAdmin, QStringLiteral("admin"), true);
    m_listReloads = 0;
    Seams::SetNow([] { return QDateTime(QDate(2024, 6, 3), QTime(9, 0)); });
  }
  // The program directory, the seams and the session are shared by the whole process and would
  // leak into the next test. The objects then go in reverse order of creation, the connection
  // before its tree. Cards are locals of the tests, so they are already gone by now.
  void cleanup() {
    TclientEditorForm::DefaultProgramDir.clear();
    Seams::SetRandom({});
    Seams::SetNow({});
    Tests::Session().Clear();
    m_prompter.reset();
    m_db.reset();
    m_tree.reset();
  }

  // One row per type with its editor; values saved with the main save.
  void parameterRowsAndTheirSave() {
    addClient(11, QStringLiteral("Альфа"));
    // Rows appear in the order the types are added, so indexes 0 to 3 below mean text, date, money
    // and list. Each type has its own collection number, which keeps their values apart.
    const int text = addType(QStringLiteral("Заметка"), QStringLiteral("String"), false, 101);
    const int date = addType(QStringLiteral("Договор"), QStringLiteral("Date"), false, 102);
    const int money = addType(QStringLiteral("Лимит"), QStringLiteral("Float"), false, 103);
    const int list = addType(QStringLiteral("Отрасль"), QStringLiteral("String"), true, 104);
    storeValue(text, 11, 101, QStringLiteral("важный"));
    storeValue(date, 11, 102, QStringLiteral("не дата"));  // the type changed after it was stored
    // This value belongs to the list's collection but to no client: the row can offer it, yet
    // client 11 starts without it.
    db().Exec(QStringLiteral("INSERT INTO CollectionValue (f_Collection, f_Value) VALUES (104, 'Связь')"));
    auto card = openCard(11);
    const QVector<TPropertyRow*> rows = card->infoVerticalGrid->RowsOf(card->otherCategory);
    QCOMPARE(rows.size(), 4);
    QCOMPARE(rows[0]->Caption(), QStringLiteral("Заметка"));
    QCOMPARE(rows[0]->Text(), QStringLiteral("важный"));
    QCOMPARE(rows[1]->Kind(), TEditorKind::Date);
    // A stored text that does not parse as a date gives an empty date, not an error. The money row
    // below has nothing stored at all and reads as 0.
    QVERIFY(rows[1]->Value().toDate().isNull());
    QCOMPARE(rows[2]->Kind(), TEditorKind::Money);
    QCOMPARE(rows[2]->Value().toDouble(), 0.0);
    QCOMPARE(rows[3]->Kind(), TEditorKind::EditCombo);
    rows[3]->RefreshItems();
    // The list offers the values of its own collection, 104, and none of those stored under 101
    // and 102.
    QCOMPARE(rows[3]->Items(), QStringList{QStringLiteral("Связь")});
    // Filling the rows must not count as an edit, even where the stored date could not be read.
    QVERIFY(!card->InfoChanged);

    // Typed with a space between thousands and a decimal comma. The save turns "1 500,5" into
    // "1500.50", with a point and two decimals, both in the table and in the journal.
    edit(rows[2], QStringLiteral("1 500,5"));
    QVERIFY(card->InfoChanged);
    edit(rows[3], QStringLiteral("Связь"));
    card->saveInfoButtonClick();
    QVERIFY(!card->InfoChanged);
    // Follows the id in OtherList back to the text in CollectionValue, the reverse of what
    // storeValue() does.
    const auto stored = [&](int type) {
      return scalar(QStringLiteral("SELECT (SELECT f_Value FROM CollectionValue WHERE f_Id = OtherList.f_Value) "
                                   "FROM OtherList WHERE f_Type = @0 AND f_Client = 11"),
                    {type});
    };
    QCOMPARE(stored(money).toString(), QStringLiteral("1500.50"));
    QCOMPARE(stored(list).toString(), QStringLiteral("Связь"));
    QCOMPARE(stored(date).toString(), QStringLiteral("не дата"));  // left alone, not rewritten
    // The list text was already in the collection, so the save must point to the existing row. A
    // second "Связь" would make this 2.
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM CollectionValue WHERE f_Collection = 104")).toInt(), 1);
    // Only the two edited rows are logged, in row order. The untouched text and date give no line.
    const QStringList lines = history().filter(QStringLiteral("параметр"));
    QCOMPARE(lines, (QStringList{QStringLiteral("Для клиента \"Альфа\" Изменен параметр \"Лимит\" на \"1500.50\""),
                                 QStringLiteral("Для клиента \"Альфа\" Изменен параметр \"Отрасль\" на \"Связь\"")}));

    // A user without the list right sees the rows read-only.
    LogInAs(1, kRoleAdmin, QStringLiteral("admin"), false);
    // The right was taken away while the card was open, so the client is opened again and the rows
    // are fetched anew. The role is still administrator: the list right alone makes the row
    // read-only.
    card->OpenClient(11);
    QVERIFY(card->infoVerticalGrid->RowsOf(card->otherCategory)[0]->IsEffectivelyReadOnly());
  }

  // A list value typed by someone whose own list setting is off is not
  // stored: the save says so, and the row keeps the typed text.
  void listValueWithoutTheListRight_data() {
    // Both roles must give the same result, which shows that the list setting decides and the
    // administrator role does not override it.
    QTest::addColumn<QString>("role");
    QTest::newRow("user") << kRoleUser;
    QTest::newRow("administrator") << kRoleAdmin;
  }
  void listValueWithoutTheListRight() {
    QFETCH(QString, role);
    addClient(14, QStringLiteral("Гамма"));
    const int list = addType(QStringLiteral("Отрасль"), QStringLiteral("String"), true, 104);
    storeValue(list, 14, 104, QStringLiteral("Связь"));
    LogInAs(1, role, QStringLiteral("admin"), false);
    auto card = openCard(14);
    // The card is made editable so that the edit goes through to the save. The refusal checked
    // here is the one the save makes.
    card->SetEditable(true);
    TPropertyRow* row = card->infoVerticalGrid->RowsOf(card->otherCategory)[0];
    QCOMPARE(row->Text(), QStringLiteral("Связь"));
    edit(row, QStringLiteral("Торговля"));
    QVERIFY(card->InfoChanged);
    // Drops whatever was said while the card opened, so that the count of exactly one message
    // below covers the save alone.
    m_prompter->Clear();
    card->saveInfoButtonClick();
    QCOMPARE(m_prompter->Texts().count(QStringLiteral("Недостаточно прав для изменения данных.")), 1);
    // The row is fetched again instead of using the earlier pointer, so the check holds whether or
    // not the save rebuilt the rows.
    QCOMPARE(card->infoVerticalGrid->RowsOf(card->otherCategory)[0]->Text(), QStringLiteral("Торговля"));
    QCOMPARE(scalar(QStringLiteral("SELECT (SELECT f_Value FROM CollectionValue WHERE f_Id = OtherList.f_Value) "
                                   "FROM OtherList WHERE f_Type = @0 AND f_Client = 14"),
                    {list})
                 .toString(),
             QStringLiteral("Связь"));
    // The refused text must not be left behind in the collection either, where it would show up as
    // a choice for other clients.
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM CollectionValue WHERE f_Value = 'Торговля'")).toInt(), 0);

    // A save that changed no value says nothing.
    card->OpenClient(14);
    // Opening the client again dropped the typed text. The flag is now raised by hand, so the save
    // runs with no row changed, and the earlier refusal has to be cleared or it would still be
    // found below.
    m_prompter->Clear();
    card->InfoChanged = true;
    card->saveInfoButtonClick();
    QVERIFY(!m_prompter->Saw(QStringLiteral("Недостаточно прав")));
  }

  // Add, edit and delete types through the toolbar; menus when none exists.
  void parameterTypeCommands() {
    addClient(12, QStringLiteral("Бета"));
    auto card = openCard(12);
    auto* params = tab<TClientOtherParams>(*card);
    QVERIFY(card->infoToolbar->findChild<QToolButton*>(QStringLiteral("btnAddOtherType")));

    // The handler that fills the menu is called directly, without showing the menu. With no types
    // it must still leave one entry, a disabled one that gives the reason.
    params->OthermenuPopup();
    QCOMPARE(params->Othermenu->actions().size(), 1);
    QCOMPARE(params->Othermenu->actions()[0]->text(), QStringLiteral("Нет параметров для удаления"));
    QVERIFY(!params->Othermenu->actions()[0]->isEnabled());
    params->otherEditMenuPopup();
    QCOMPARE(params->otherEditMenu->actions()[0]->text(), QStringLiteral("Нет параметров для редактирования"));

    // Unsaved rows are asked about first; Cancel stops.
    card->InfoChanged = true;
    int dialogs = 0;
    // Takes the place of the modal dialog: it fills in the form and returns true, which stands for
    // OK. The counter shows whether the command got as far as the dialog.
    params->RunDialog = [&](TOtherParamForm& form) {
      ++dialogs;
      // The apostrophe is deliberate. It is stored as a double quote, so "Сро'к" is looked up as
      // "Сро\"к" below and appears that way when the type is edited.
      form.paramName->setText(QStringLiteral("Сро'к"));
      form.isDate->setChecked(true);
      return true;
    };
    // 0 answers Cancel: the question comes before the dialog, so the dialog count stays 0. The
    // later -1 answers No, which goes on without saving and opens the dialog once.
    m_prompter->Answer(0);
    params->btnAddOtherTypeClick();
    QCOMPARE(dialogs, 0);
    QVERIFY(m_prompter->Saw(QStringLiteral("Сохранить текущие изменения доп. параметров?")));
    m_prompter->Answer(-1);
    params->btnAddOtherTypeClick();
    QCOMPARE(dialogs, 1);
    const int id = scalar(QStringLiteral("SELECT f_Id FROM OtherTypes WHERE f_TypeName = 'Сро\"к'")).toInt();
    QVERIFY(id > 0);
    QCOMPARE(scalar(QStringLiteral("SELECT f_ValueType FROM OtherTypes WHERE f_Id = @0"), {id}).toString(),
             QStringLiteral("Date"));
    const QVector<TPropertyRow*> rows = card->infoVerticalGrid->RowsOf(card->otherCategory);
    QCOMPARE(rows.size(), 1);
    // The row carries its type's id in the dynamic property "Tag", which ties it to the OtherTypes
    // record.
    QCOMPARE(rows[0]->property("Tag").toInt(), id);
    QCOMPARE(rows[0]->Kind(), TEditorKind::Date);
    QCOMPARE(m_listReloads, 1);

    // Edit: the dialog shows the type; OK changes it and rebuilds the rows.
    card->InfoChanged = false;
    params->otherEditMenuPopup();
    QCOMPARE(params->otherEditMenu->actions().size(), 1);
    params->RunDialog = [&](TOtherParamForm& form) {
      // QCOMPARE and QVERIFY leave the function with a plain return on failure, which does not
      // compile in a lambda returning bool. The inner void lambda gives them a place to return
      // from; the outer one then carries on and accepts the dialog.
      [&] {
        QCOMPARE(form.paramName->text(), QStringLiteral("Сро\"к"));
        QVERIFY(form.isDate->isChecked());
      }();
      form.paramName->setText(QStringLiteral("Сумма"));
      form.isDate->setChecked(false);
      form.isFloat->setChecked(true);
      return true;
    };
    params->otherEditMenu->actions()[0]->trigger();
    // Changing a type rebuilds the rows, so pointers taken before the edit must not be used and
    // the row is fetched afresh each time.
    QCOMPARE(card->infoVerticalGrid->RowsOf(card->otherCategory)[0]->Caption(), QStringLiteral("Сумма"));
    QCOMPARE(card->infoVerticalGrid->RowsOf(card->otherCategory)[0]->Kind(), TEditorKind::Money);

    // Delete: asked; No keeps it, Yes removes it and its row.
    params->OthermenuPopup();
    // A yes-or-no question takes a bool as its answer, unlike the question about unsaved rows
    // above. The answer must be queued before the trigger, since the question is asked inside it.
    m_prompter->Answer(false);
    params->Othermenu->actions()[0]->trigger();
    QVERIFY(scalar(QStringLiteral("SELECT 1 FROM OtherTypes WHERE f_Id = @0"), {id}).isValid());
    m_prompter->Answer(true);
    params->Othermenu->actions()[0]->trigger();
    QVERIFY(m_prompter->Saw(QStringLiteral("Удалить выбранный параметр?")));
    QVERIFY(!scalar(QStringLiteral("SELECT 1 FROM OtherTypes WHERE f_Id = @0"), {id}).isValid());
    QVERIFY(card->infoVerticalGrid->RowsOf(card->otherCategory).isEmpty());
    // Went from 1 to 2 over an edit, a refused delete and a real delete, so not every type command
    // reloads the client list.
    QCOMPARE(m_listReloads, 2);

    // A user without the list right is refused in the handler too.
    LogInAs(2, kRoleUser, QStringLiteral("иван"), false);
    m_prompter->Clear();
    params->btnAddOtherTypeClick();
    QVERIFY(m_prompter->Saw(QStringLiteral("Недостаточно прав")));
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM OtherTypes")).toInt(), 0);
  }

  void requisitesPage() {
    // No client is stored behind this card, so the requisites have no record to go to. The save
    // must say so, and it lowers the changed flag as well.
    auto fresh = openCard(0);
    auto* req = tab<TClientRequisites>(*fresh);
    fresh->pageControl->setCurrentIndex(ClientCardTabs::kBanks);
    edit(req->RequisiteRows[1], QStringLiteral("7701"));
    QVERIFY(fresh->CodesChanged);
    req->btnSaveCodesClick();
    QVERIFY(m_prompter->Saw(QStringLiteral("Сначала необходимо сохранить сведения о клиенте")));
    QVERIFY(!fresh->CodesChanged);

    addClient(13, QStringLiteral("Гамма"));
    db().Exec(QStringLiteral("UPDATE Clients SET f_INN = '7701', f_IssueDate = '01.02.2020' WHERE f_InternalId = 13"));
    auto card = openCard(13);
    // From here on the pointer refers to the second card's page. The first card stays open beside
    // it.
    req = tab<TClientRequisites>(*card);
    card->pageControl->setCurrentIndex(ClientCardTabs::kBanks);
    QCOMPARE(req->RequisiteRows[0]->Text(), QStringLiteral("7701"));
    // The date is stored as day.month.year text: "01.02.2020" is 1 February, not 2 January.
    QCOMPARE(req->RequisiteRows[12]->Value().toDate(), QDate(2020, 2, 1));
    edit(req->RequisiteRows[14], QStringLiteral("заметка"));  // the comment sets no flag
    QVERIFY(!card->CodesChanged);
    edit(req->RequisiteRows[11], QStringLiteral("ОВД"));
    QVERIFY(card->CodesChanged);
    m_listReloads = 0;
    req->btnSaveCodesClick();
    // Lines follow the order of the rows, not of typing: row 14 was edited before row 11 but is
    // logged after it. The comment is saved although it raised no flag, and the unchanged
    // requisites leave no line.
    QCOMPARE(history(), (QStringList{QStringLiteral("Для клиента \"Гамма\" Изменен рег. орган на \"ОВД\""),
                                     QStringLiteral("Для клиента \"Гамма\" Изменен комментарий на \"заметка\"")}));
    // One reload for the whole save, although two fields changed.
    QCOMPARE(m_listReloads, 1);

    // The main save takes the requisites the page holds.
    edit(req->RequisiteRows[1], QStringLiteral("5005"));
    // The answer has to be waiting before the page is switched, because the question is asked
    // while setCurrentIndex() runs.
    m_prompter->Answer(-1);
    card->pageControl->setCurrentIndex(ClientCardTabs::kInfo);  // asked: No, the edit stays in the rows
    QVERIFY(m_prompter->Saw(QStringLiteral("Сохранить изменения?")));
    card->saveInfoButtonClick();
    QCOMPARE(scalar(QStringLiteral("SELECT f_KPP FROM Clients WHERE f_InternalId = 13")).toString(),
             QStringLiteral("5005"));
  }

  void bankAccounts() {
    addClient(14, QStringLiteral("Дельта"));
    auto card = openCard(14);
    auto* req = tab<TClientRequisites>(*card);
    card->pageControl->setCurrentIndex(ClientCardTabs::kBanks);
    // Each inner page has its own toolbar. isVisible() is true only if all parents are shown as
    // well, so the card must be open on this tab first.
    QVERIFY(req->RzToolbar6->isVisible());
    QVERIFY(!req->bangToolbar->isVisible());
    req->pcReqv->setCurrentWidget(req->tBank);
    QVERIFY(!req->RzToolbar6->isVisible());
    QVERIFY(req->bangToolbar->isVisible());
    QVERIFY(req->RzPanel2->isVisible());

    req->deleteBangButtonClick();
    QVERIFY(m_prompter->Saw(QStringLiteral("В списке нет записей.")));
    // The client was inserted without an f_INN, so the command stops with this message.
    req->RzToolButton19Click();
    QVERIFY(m_prompter->Saw(QStringLiteral("Не указан ИНН!")));

    // The argument picks the action: 1 adds an account to the list, 2 saves the one being edited.
    req->newBangButtonClick(1);
    QCOMPARE(req->bangGrid->RowCount(), 1);
    edit(req->bangBIKRow, QStringLiteral("044525"));
    QVERIFY(card->BankChanged);
    req->newBangButtonClick(2);
    // No name was typed. After the save both the row and the stored record carry the default one.
    QCOMPARE(req->bangNameRow->Text(), QStringLiteral("Новый банк"));
    QCOMPARE(scalar(QStringLiteral("SELECT f_Name FROM Bangs WHERE f_Client = 14")).toString(),
             QStringLiteral("Новый банк"));
    QCOMPARE(history().last(), QStringLiteral("Для клиента  \"Дельта\" изменен банк : БИК на \"044525\"; "));

    // A second account marked as the default takes it from the first.
    db().Exec(QStringLiteral("UPDATE Bangs SET f_UseForDoc = 'Да'"));
    // The first account was marked with SQL, not through the card. The second one's save therefore
    // has to clear the mark in the stored record itself.
    req->newBangButtonClick(1);
    QCOMPARE(req->bangGrid->RowCount(), 2);
    edit(req->bangNameRow, QStringLiteral("Второй"));
    req->bangUseForDoc->SetValue(QStringLiteral("Да"));
    req->newBangButtonClick(2);
    QCOMPARE(scalar(QStringLiteral("SELECT f_Name FROM Bangs WHERE f_UseForDoc = 'Да'")).toString(),
             QStringLiteral("Второй"));
    // Checked together with the name above: the second account has the mark, and no other account
    // kept it.
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM Bangs WHERE f_UseForDoc = 'Да'")).toInt(), 1);

    // The Delete key in the list asks, then deletes.
    m_prompter->Answer(true);
    QTest::keyClick(req->bangGrid->View(), Qt::Key_Delete);
    QVERIFY(m_prompter->Saw(QStringLiteral("Удалить выбранную запись?")));
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM Bangs")).toInt(), 1);
    QCOMPARE(req->bangGrid->RowCount(), 1);

    // The card shown again starts on the requisites page.
    card->hide();
    // The bank page was current when the card was hidden. Showing the card must reset both the
    // inner page and the toolbar that goes with it.
    card->show();
    QCOMPARE(req->pcReqv->currentWidget(), req->tReq);
    QVERIFY(req->RzToolbar6->isVisible());
    QVERIFY(!req->bangToolbar->isVisible());
  }

  void addresses() {
    addClient(15, QStringLiteral("Эпсилон"));
    db().Exec(QStringLiteral("INSERT INTO CollectionValue (f_Collection, f_Value) VALUES (6, 'Химки')"));
    // The city is stored as the id of a collection value, while the index and the house are plain
    // text. The full address is made to disagree with the parts, so that it shows when it is
    // rebuilt.
    db().Exec(QStringLiteral("UPDATE Clients SET f_UrCity = @0, f_UrIndex = '141400', f_UrHouse = '5', "
                             "f_UrFullAddress = 'старый' WHERE f_InternalId = 15"),
              {db().LastInsertId()});
    auto card = openCard(15);
    auto* tabs = tab<TClientAddressesTab>(*card);
    card->pageControl->setCurrentIndex(ClientCardTabs::kAddresses);
    // Rows are addressed by kind of address and position: 1 is the index, 4 the city, 5 the
    // street, 6 the house, 7 the part after the slash and 9 the full address.
    QCOMPARE(tabs->Row(ClientAddresses::kLegal, 4)->Text(), QStringLiteral("Химки"));
    // Opening the card shows the stored full address as it is. It is put together from the parts
    // only once one of them is edited.
    QCOMPARE(tabs->Row(ClientAddresses::kLegal, 9)->Text(), QStringLiteral("старый"));
    QVERIFY(card->findChild<TPropertyRow*>(QStringLiteral("factindexRow")));
    QVERIFY(card->ReferenceComboRows.contains(QStringLiteral("corrStreetRow")));

    edit(tabs->Row(ClientAddresses::kLegal, 5), QStringLiteral("Ленина"));
    QVERIFY(card->AddressChanged);
    QCOMPARE(tabs->Row(ClientAddresses::kLegal, 9)->Text(), QStringLiteral("141400, Химки, ул. Ленина, дом 5"));
    edit(tabs->Row(ClientAddresses::kLegal, 7), QStringLiteral("2"));
    QCOMPARE(tabs->Row(ClientAddresses::kLegal, 9)->Text(), QStringLiteral("141400, Химки, ул. Ленина, дом 5/2"));

    // Copying: every row of the source; the destination's remembered parts stay.
    card->AddressChanged = false;
    tabs->btnCopyAddressClick();
    QVERIFY(card->AddressChanged);
    QCOMPARE(tabs->Row(ClientAddresses::kActual, 9)->Text(), QStringLiteral("141400, Химки, ул. Ленина, дом 5/2"));
    // The copy brought the full text over, but this address still remembers its own empty index,
    // city and street. Editing the house rebuilds the text, and only "дом 7/2" is left: the 7
    // typed here and the 2 copied into row 7.
    edit(tabs->Row(ClientAddresses::kActual, 6), QStringLiteral("7"));
    QCOMPARE(tabs->Row(ClientAddresses::kActual, 9)->Text(), QStringLiteral("дом 7/2"));

    m_listReloads = 0;
    tabs->saveAddressBtnClick();
    QVERIFY(!card->AddressChanged);
    // One line for each address that changed, with its full text. The correspondence address was
    // not touched and is not logged.
    QCOMPARE(history(),
             (QStringList{QStringLiteral("Для клиента \"Эпсилон\" Изменен юридический адрес на \"141400, Химки, ул. "
                                         "Ленина, дом 5/2\""),
                          QStringLiteral("Для клиента \"Эпсилон\" Изменен фактический адрес на \"дом 7/2\"")}));
    QCOMPARE(scalar(QStringLiteral("SELECT f_FactHouse FROM Clients")).toString(), QStringLiteral("7"));
    QCOMPARE(m_listReloads, 1);

    // The index lookup fills the address; an empty house keeps the card's.
    tabs->IndexLookup = [](const QString& index, ClientAddresses::TAddress& found) {
      // The correspondence address has no index yet, so the lookup gets an empty string and
      // returns "0". Seeing "0" in row 1 proves that the result was written back.
      found.Index = index + QStringLiteral("0");
      found.City = QStringLiteral("Тула");
      // A full address supplied by the lookup is shown word for word and not rebuilt from the
      // index and city found with it.
      found.FullAddress = QStringLiteral("из справочника");
      return true;
    };
    tabs->IndexButtonClick(ClientAddresses::kCorrespondence);
    QCOMPARE(tabs->Row(ClientAddresses::kCorrespondence, 1)->Text(), QStringLiteral("0"));
    QCOMPARE(tabs->Row(ClientAddresses::kCorrespondence, 4)->Text(), QStringLiteral("Тула"));
    QCOMPARE(tabs->Row(ClientAddresses::kCorrespondence, 9)->Text(), QStringLiteral("из справочника"));
  }
};

ORVANTA_TEST_MAIN(TestClientCardTabs);

}  // namespace tst_clientcardtabs
#include "tst_clientcardtabs.moc"
