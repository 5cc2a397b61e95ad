// The documents page of the sale editor with the document dialog and the
// data choice, through the offscreen platform against a real database:
// creating a document with its preview, the proposal and the label, the key
// filter and the refused extra numbers, editing with the template kept,
// deleting, the guest, the preselected accounts and the added one, the
// hidden template menu, and the entry points that run on the hidden editor.
#include <QComboBox>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QtTest>
#include <functional>
#include <memory>

#include "SaleDocEntry.h"
#include "SaleDocs.h"
#include "ScriptedPrompter.h"
#include "Seams.h"
#include "TConnection.h"
#include "TDataSet.h"
#include "TDateEdit.h"
#include "TGrid.h"
#include "TReportForm.h"
#include "TSession.h"
#include "TestSession.h"
#include "TestTree.h"
#include "TestWindowHost.h"
#include "TfmDocEditor.h"
#include "TfmPreReport.h"
#include "TfmSaleEditor.h"
#include "TSaleDocsPage.h"
#include "WindowControls.h"
#include "TfmUserBank.h"
#include "TestRegistry.h"

namespace tst_saledocspage {

// Qt Test runs init before and cleanup after each test function and each data row, so a test
// starts from freshly seeded tables and a new editor. The modal dialogs and the report preview are
// replaced by hooks that fill a shown dialog, return its result or record what would be previewed.
// A click therefore runs the whole flow before it returns, and a test has to install its hooks
// first. Afterwards it compares table rows, the number counters, the recorded previews and the
// texts the prompter collected.
class TestSaleDocsPage : public QObject {
  Q_OBJECT
  std::unique_ptr<TestTree> tree;
  // The editor and the report form are given this connection as a raw pointer, so it has to
  // outlive both of them; cleanup releases them in that order.
  std::unique_ptr<TConnection> db;
  std::unique_ptr<TfmSaleEditor> editor;
  // Tests change this object after init has handed it to the editor, for instance to a guest, and
  // expect the page to follow the change.
  TSession session;  // the editor's user
  std::unique_ptr<TReportForm> report;
  const qint64 client = 5151;
  qint64 sale = 0;
  // Tag of the report at each preview, in order. For a sale document it is the document's f_Id.
  QList<int> previews;
  // Raised as a dialog opens, before it is filled, so cancelled dialogs count as well.
  int docDialogs = 0, choiceDialogs = 0;

  int count(const QString& sql) { return db->Scalar(sql).toInt(); }
  // The next number for "Счет", compared as text. Init seeds 15, so 16 means that one document has
  // taken its number.
  QString counter() { return db->Scalar(QStringLiteral("SELECT Nomer FROM DocUserNomer WHERE Doc = 'Счет'")).toString(); }
  // A sale without product rows is turned away before the document dialog opens, so a test that
  // creates documents through the editor calls this first.
  void addLine() {
    db->Exec(QStringLiteral("INSERT INTO SaleProducts (f_Sale, f_Name, f_TotalSumm, f_TotalSummFloat) "
                            "VALUES (@0, 'Кирпич', '100', 100)"),
             {sale});
  }
  // The sale and the client are set before the editor is shown, and the documents tab is chosen
  // last. Rows that the page should find on opening have to be inserted before this call.
  void open() {
    editor->Tag = int(sale);
    editor->ClientId = client;
    editor->show();
    Control<QTabWidget>(*editor, "PageControl")->setCurrentIndex(TfmSaleEditor::kDocs);
  }
  // The document dialog as the editor shows it: fill runs while it is open.
  void onDocDialog(const std::function<void(TfmDocEditor&)>& fill) {
    // The hook is stored and runs later, so it keeps its own copy of fill; a captured reference
    // would dangle once onDocDialog returns. Test locals that fill itself captures by reference
    // must still live when the click happens.
    editor->Docs().ExecDocDialog = [this, fill](TfmDocEditor& d) {
      ++docDialogs;
      // Rejected is the starting result, so a fill that ends without pressing OK counts as a
      // cancel.
      d.setResult(QDialog::Rejected);
      // The dialog is shown rather than executed: key clicks and isVisible work on it, and no
      // nested event loop waits for a user.
      d.show();
      fill(d);
      d.hide();
      return d.result();
    };
  }
  void onChoice(const std::function<void(TfmPreReport&)>& fill) {
    // Works like the document dialog's hook. This dialog comes second, once the document dialog
    // has been accepted.
    editor->Docs().ExecPreReportDialog = [this, fill](TfmPreReport& p) {
      ++choiceDialogs;
      p.setResult(QDialog::Rejected);
      p.show();
      fill(p);
      p.hide();
      return p.result();
    };
  }
  // Sends real key presses, so the field's filter sees each character, which setText would bypass.
  // Characters outside Latin-1 turn into 0, so the text has to stay within that range.
  void typeInto(QLineEdit* e, const QString& text) {
    for (QChar c : text) QTest::keyClick(e, c.toLatin1());
  }

private slots:
  void init() {
    // A fixed clock makes the proposed document date predictable: the dialog must show 05.03.2026.
    Seams::SetNow([] { return QDateTime(QDate(2026, 3, 5), QTime(9, 0)); });
    tree = std::make_unique<TestTree>();
    db = tree->Connect();
    session = SessionAs(1, kRoleAdmin);
    session.MayDeleteTemplates = true;
    // Tests count all rows of these tables and read Docs without a WHERE clause, so leftover rows
    // would change their results.
    for (const char* t : {"DocForms", "DocUserNomer", "UserBanks", "SysParam", "Docs", "DocProducts", "HistoryJournal"})
      db->Exec(QStringLiteral("DELETE FROM ") + QLatin1String(t));
    db->Exec(QStringLiteral("INSERT INTO SysParam (f_AvtonumDoc) VALUES (1)"));
    db->Exec(QStringLiteral("INSERT INTO DocForms (DocFormIndex, DocFormName, DocFormSys) VALUES (11, 'Счет', 1), "
                            "(22, 'Акт', 0)"));
    // These are the next numbers to hand out: the first "Счет" gets 15, the first "Акт" gets 3.
    db->Exec(QStringLiteral("INSERT INTO DocUserNomer (Doc, Nomer) VALUES ('Счет', '15'), ('Акт', '3')"));
    db->Exec(QStringLiteral("INSERT INTO Clients (f_InternalId, f_Name) VALUES (@0, 'ООО «Клиент»')"), {client});
    db->Exec(QStringLiteral("INSERT INTO Sales (f_Client, f_Number) VALUES (@0, 4)"), {client});
    // Has to follow the insert into Sales directly, as another insert in between would change the
    // id that is returned.
    sale = db->LastInsertId();
    editor = std::make_unique<TfmSaleEditor>(db.get(), session);
    report = std::make_unique<TReportForm>(db.get(), tree->Bin());
    editor->ReportForm = report.get();
    previews.clear();
    report->ShowPreview = [this](TReportEngine&) { previews << report->Tag; };
    docDialogs = choiceDialogs = 0;
    // By default the data choice is accepted, so tests about the document dialog need not set it
    // up. The hook sits on the editor's page and can only be installed once the editor exists. The
    // document dialog has no such default.
    onChoice([](TfmPreReport& p) { p.btnOk->click(); });
  }
  void cleanup() {
    // The users of the connection go first, then the connection, then the tree that opened it.
    report.reset();
    editor.reset();
    db.reset();
    tree.reset();
    session.Clear();
    Seams::SetNow({});
  }

  void saleWithoutLines() {
    ScriptedPrompter prompter;
    open();
    // This hook would accept the dialog, so a count of 0 below shows that the refusal comes before
    // the dialog opens and not from a cancel.
    onDocDialog([](TfmDocEditor& d) { d.btnOk->click(); });
    Control<QToolButton>(*editor, "btnDocAdd")->click();
    QCOMPARE(prompter.Texts(),
             QStringList{QStringLiteral("Сначала необходимо добавить товары (услуги) на вкладке \"Основное\"")});
    QCOMPARE(docDialogs, 0);
  }

  // F1 in the document dialog and in the data choice asks the main window
  // for the help's start page; an editor with no main window above it says
  // the help is not found.
  void f1ShowsTheHelpStartPage() {
    ScriptedPrompter prompter;
    addLine();
    open();
    // Only F1 is pressed, so the dialog ends as rejected and the data choice does not open. That
    // is why choiceDialogs is 1 at the end, although the add button is clicked twice.
    onDocDialog([](TfmDocEditor& d) { QTest::keyClick(&d, Qt::Key_F1); });
    Control<QToolButton>(*editor, "btnDocAdd")->click();
    QCOMPARE(prompter.Texts(), QStringList{QStringLiteral("Файл справки не найден")});
    prompter.Clear();
    TTestWindowHost host;
    editor->Host = &host;
    onDocDialog([](TfmDocEditor& d) {
      QTest::keyClick(&d, Qt::Key_F1);
      d.btnOk->click();
    });
    onChoice([](TfmPreReport& p) {
      QTest::keyClick(&p, Qt::Key_F1);
      p.btnOk->click();
    });
    Control<QToolButton>(*editor, "btnDocAdd")->click();
    // One start comes from the document dialog and one from the data choice.
    QCOMPARE(host.HelpStarts, 2);
    QCOMPARE(choiceDialogs, 1);
    QVERIFY(!prompter.Texts().contains(QStringLiteral("Файл справки не найден")));
    // The host is a local that dies with this function, while the editor lives on until cleanup,
    // so the pointer must not stay behind.
    editor->Host = nullptr;
  }

  void createWithProposal_data() {
    QTest::addColumn<bool>("autoNumber");  // the login's copy of the switch
    QTest::addColumn<QString>("proposal");
    QTest::newRow("numbering on") << true << "15";
    QTest::newRow("numbering off") << false << "";
  }
  void createWithProposal() {
    QFETCH(bool, autoNumber);
    QFETCH(QString, proposal);
    ScriptedPrompter prompter;
    session.AutoNumberDocs = autoNumber;
    // The switch exists both in the session and in SysParam; both are turned off so that they
    // agree.
    if (!autoNumber) db->Exec(QStringLiteral("UPDATE SysParam SET f_AvtonumDoc = 0"));
    addLine();
    open();
    // A failing QCOMPARE in here leaves only the lambda, not the test. OK is then not pressed, the
    // dialog counts as rejected and the checks after the click fail too.
    onDocDialog([&](TfmDocEditor& d) {
      QCOMPARE(d.AvtonumLabel->text(), autoNumber ? QStringLiteral("Установлена автонумерация документов")
                                                  : QStringLiteral("Автонумерация документов не установлена"));
      QCOMPARE(d._number->text(), proposal);
      QCOMPARE(d._date->text(), QStringLiteral("05.03.2026"));
      QCOMPARE(d._type->currentText(), QStringLiteral("Счет"));
      QCOMPARE(d._type->count(), 2);
      d.param1->setText(QStringLiteral("поле 1"));
      d.btnOk->click();
    });
    Control<QToolButton>(*editor, "btnDocAdd")->click();
    QCOMPARE(choiceDialogs, 1);
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM Docs")), 1);
    const int doc = db->Scalar(QStringLiteral("SELECT f_Id FROM Docs")).toInt();
    QCOMPARE(db->Scalar(QStringLiteral("SELECT f_DocNumber FROM Docs")).toString(), proposal);
    QCOMPARE(db->Scalar(QStringLiteral("SELECT f_dopparam1 FROM Docs")).toString(), QStringLiteral("поле 1"));
    // The counter moves from 15 to 16 in both data rows, even with numbering off, where the
    // document is saved with an empty number.
    QCOMPARE(counter(), QStringLiteral("16"));
    QCOMPARE(previews, QList<int>{doc});
    QCOMPARE(Control<TGrid>(*editor, "cxGridDBTableView1")->RowCount(), 1);
    QCOMPARE(Control<TGrid>(*editor, "cxGridDBTableView1")->VisibleFields(),
             (QStringList{"f_DocDate", "f_DocNumber", "f_TypeName", "f_StatusName"}));
    // Preview and a double click show the current document again.
    Control<TGrid>(*editor, "cxGridDBTableView1")->SetCurrentRow(0);
    Control<QToolButton>(*editor, "BtnPrintPreview")->click();
    editor->Docs().cxGridDBTableView1CellDblClick();
    // One preview came from creating the document, one from the button and one from the double
    // click.
    QCOMPARE(previews.size(), 3);
  }

  // Cancels once in the document dialog and once in the data choice after an accepted document
  // dialog. The row is written and the number used up only when both are accepted, so the counter
  // stays at 15.
  void cancelledDialogsWriteNothing() {
    addLine();
    open();
    onDocDialog([](TfmDocEditor& d) { d.btnCancel->click(); });
    Control<QToolButton>(*editor, "btnDocAdd")->click();
    onDocDialog([](TfmDocEditor& d) { d.btnOk->click(); });
    onChoice([](TfmPreReport& p) { p.btnCancel->click(); });
    Control<QToolButton>(*editor, "btnDocAdd")->click();
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM Docs")), 0);
    QCOMPARE(counter(), QStringLiteral("15"));
    QVERIFY(previews.isEmpty());
  }

  void extraNumbersFilteredAndChecked() {
    ScriptedPrompter prompter;
    addLine();
    open();
    bool stayedOpen = false;
    onDocDialog([&](TfmDocEditor& d) {
      // The filter drops the letter and the comma, which leaves 125.
      typeInto(d.cxTextEdit1, QStringLiteral("12a,5"));
      QCOMPARE(d.cxTextEdit1->text(), QStringLiteral("125"));
      // Dots and digits pass the key filter one by one, so the malformed number is caught only
      // when OK is pressed.
      typeInto(d.cxTextEdit2, QStringLiteral("1..2"));
      d.btnOk->click();
      // Noted at once, because the second OK further down does close the dialog. A refused OK must
      // leave it visible and not accepted.
      stayedOpen = d.isVisible() && d.result() != QDialog::Accepted;
      QCOMPARE(prompter.Texts(), QStringList{QStringLiteral("Дополнительное число прописью указано неверно.")});
      d.cxTextEdit2->setText(QStringLiteral("1.5"));
      d.btnOk->click();
    });
    Control<QToolButton>(*editor, "btnDocAdd")->click();
    QVERIFY(stayedOpen);
    QCOMPARE(db->Scalar(QStringLiteral("SELECT f_dopparamprop4islo1 || '/' || f_dopparamprop4islo2 FROM Docs")).toString(),
             QStringLiteral("125/1.5"));
  }

  void editKeepsTemplateAndWritesHistory() {
    ScriptedPrompter prompter;
    session.AutoNumberDocs = true;
    addLine();
    open();
    onDocDialog([](TfmDocEditor& d) {
      d._type->setCurrentIndex(1);  // "Акт"
      d.cxTextEdit1->setText(QStringLiteral("7"));
      d.btnOk->click();
    });
    Control<QToolButton>(*editor, "btnDocAdd")->click();
    QCOMPARE(db->Scalar(QStringLiteral("SELECT f_TypeName FROM Docs")).toString(), QStringLiteral("Акт"));
    Control<TGrid>(*editor, "cxGridDBTableView1")->SetCurrentRow(0);
    onDocDialog([](TfmDocEditor& d) {
      QCOMPARE(d._type->currentText(), QStringLiteral("Акт"));  // chosen by the stored index
      QCOMPARE(d.cxTextEdit1->text(), QStringLiteral("7"));
      QCOMPARE(d._date->text(), QStringLiteral("05.03.2026"));
      d._number->setText(QStringLiteral("3-б"));
      d.btnOk->click();
    });
    Control<QToolButton>(*editor, "btnDocEdit")->click();
    // Only the number has changed. The template is stored both by name and by its DocFormIndex,
    // here 22, and both survive the edit.
    QCOMPARE(db->Scalar(QStringLiteral("SELECT f_DocNumber || '|' || f_TypeName || '|' || f_DocType || '|' || "
                                       "f_dopparamprop4islo1 FROM Docs"))
                 .toString(),
             QStringLiteral("3-б|Акт|22|7"));
    // The history names the old number 3, taken from the counter at creation, and the new one in
    // quotes.
    QCOMPARE(db->Scalar(QStringLiteral("SELECT f_Text FROM HistoryJournal WHERE f_type = 'Документ'")).toString(),
             QStringLiteral("Для документа (Акт) №3 изменен номер на \"3-б\""));
    // Enter on the list edits too; choosing another template proposes its counter.
    onDocDialog([](TfmDocEditor& d) {
      d._type->setCurrentIndex(0);
      d._typeSelect();
      QCOMPARE(d._number->text(), QStringLiteral("15"));
      d.btnCancel->click();
    });
    QTest::keyClick(Control<TGrid>(*editor, "cxGridDBTableView1")->View(), Qt::Key_Return);
    // Add, the edit button and Enter opened one dialog each.
    QCOMPARE(docDialogs, 3);
    // Creating the document used 3 and left 4. Neither renumbering it to "3-б" nor the cancelled
    // dialog moved the counter again.
    QCOMPARE(db->Scalar(QStringLiteral("SELECT Nomer FROM DocUserNomer WHERE Doc = 'Акт'")).toString(),
             QStringLiteral("4"));
  }

  void deleteAsksAndStepsBack() {
    ScriptedPrompter prompter;
    addLine();
    open();
    onDocDialog([](TfmDocEditor& d) { d.btnOk->click(); });
    Control<QToolButton>(*editor, "btnDocAdd")->click();
    Control<TGrid>(*editor, "cxGridDBTableView1")->SetCurrentRow(0);
    prompter.Clear();
    // The answer is scripted before the click, because the question is asked and answered within
    // it. A no keeps the document.
    prompter.Answer(false);
    Control<QToolButton>(*editor, "btnDocDelete")->click();
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM Docs")), 1);
    prompter.Answer(true);
    QTest::keyClick(Control<TGrid>(*editor, "cxGridDBTableView1")->View(), Qt::Key_Delete);
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM Docs")), 0);
    // Creation had raised the counter to 16; deleting the document gives 15 back.
    QCOMPARE(counter(), QStringLiteral("15"));
    QCOMPARE(Control<TGrid>(*editor, "cxGridDBTableView1")->RowCount(), 0);
    QCOMPARE(prompter.Texts(), (QStringList{"Удалить выбранную запись?", "Удалить выбранную запись?"}));
  }

  void guestOnlyPreviews() {
    ScriptedPrompter prompter;
    addLine();
    SaleDocs::THeader h;
    h.Number = QStringLiteral("1");
    h.TypeName = QStringLiteral("Счет");
    // The document is created while the session is still the administrator's, since the guest set
    // on the next line may not add one.
    SaleDocs::Create(*db, session, sale, client, h, {}, {}, false);
    session = SessionAs(3, kRoleGuest);
    docDialogs = 0;
    previews.clear();
    open();
    QVERIFY(!Control<QToolButton>(*editor, "btnDocAdd")->isEnabled());
    Control<TGrid>(*editor, "cxGridDBTableView1")->SetCurrentRow(0);
    // Clicking a disabled button does nothing, so the handlers are called directly to show that
    // they check the rights themselves.
    editor->Docs().btnDocAddClick();
    editor->Docs().btnDocEdit_Click();
    editor->Docs().btnDocDelete_Click();
    QTest::keyClick(Control<TGrid>(*editor, "cxGridDBTableView1")->View(), Qt::Key_Delete);
    // Of the five attempts, the edit handler and Enter stay silent: they open no dialog and show
    // no message, which leaves three texts.
    QTest::keyClick(Control<TGrid>(*editor, "cxGridDBTableView1")->View(), Qt::Key_Return);
    QCOMPARE(docDialogs, 0);
    // The add and the two deletes are refused with the rights message.
    QCOMPARE(prompter.Texts(), QStringList(3, QStringLiteral("Недостаточно прав для изменения данных.")));
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM Docs")), 1);
    editor->Docs().BtnPrintPreviewClick();
    QCOMPARE(previews.size(), 1);
  }

  void dataChoicePreselectsAndAddsAccount() {
    db->Exec(QStringLiteral("INSERT INTO UserBanks (f_Name, f_UseToDoc) VALUES ('Первый', 1), ('Второй', 0), "
                            "('Третий', 1)"));
    // The account of client 999 is marked for documents too, but must not be offered; two entries
    // are expected in the list.
    db->Exec(QStringLiteral("INSERT INTO Bangs (f_Client, f_Name, f_UseForDoc) VALUES (@0, 'Банк А', 'Да'), "
                            "(@0, 'Банк Б', 'Нет'), (999, 'Чужой', 'Да')"),
             {client});
    db->Exec(QStringLiteral("INSERT INTO Contacts (f_Client, f_FullName) VALUES (@0, 'Иванов Иван')"), {client});
    TfmPreReport p(db.get());
    // The client is set before the dialog is shown, as the lists of accounts and contacts depend
    // on it.
    p.ClientId = client;
    p.show();
    QCOMPARE(p._userBank->currentText(), QStringLiteral("Третий"));  // the last default read
    QVERIFY(p.OwnBankChosen);
    QCOMPARE(p._clientBank->count(), 2);
    QCOMPARE(p._clientBank->currentText(), QStringLiteral("Банк А"));
    QVERIFY(p.ClientBankChosen);
    // Unlike the accounts, a contact is not preselected, even when the client has just one.
    QCOMPARE(p._clientContact->currentIndex(), -1);
    QVERIFY(!p.SignerChosen);
    p._clientContact->setCurrentIndex(0);
    // Qt emits activated only when a user picks an entry, not on setCurrentIndex, so the test
    // emits it to count as a choice.
    emit p._clientContact->activated(0);
    QVERIFY(p.SignerChosen);
    // An added default account clears the other marks, is preselected and resets the choices.
    p.ExecUserBankDialog = [](TfmUserBank& d) {
      d._name->setText(QStringLiteral("Новый"));
      d._bik->setText(QStringLiteral("044525225"));
      d._useToDoc->setChecked(true);
      return int(QDialog::Accepted);
    };
    p.addBankBtn->click();
    QCOMPARE(p._userBank->currentText(), QStringLiteral("Новый"));
    QVERIFY(!p.SignerChosen);
    QCOMPARE(p._clientContact->currentIndex(), -1);
    // "Первый" and "Третий" were both marked before; only the new account is left with the mark.
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM UserBanks WHERE f_UseToDoc <> 0")), 1);
    QCOMPARE(TfmPreReport::ChosenId(p._userBank),
             db->Scalar(QStringLiteral("SELECT f_Id FROM UserBanks WHERE f_Name = 'Новый'")).toLongLong());
  }

  void hiddenTemplateMenu() {
    ScriptedPrompter prompter;
    open();
    QVERIFY(!Control<QWidget>(*editor, "RzToolbar6")->isVisible());
    // The menu is filled by this handler, one action for each template, so it has to run before
    // the actions are used.
    editor->Docs().RzToolButton4MouseDown();
    QCOMPARE(Control<QMenu>(*editor, "tempEditMenu")->actions().size(), 2);
    // The argument is the DocFormIndex. The refusal comes without a question, so no answer is
    // scripted yet.
    editor->Docs().delClick(11);  // a system template
    QCOMPARE(prompter.Texts(), QStringList{QStringLiteral("Данный шаблон является системным и его нельзя удалить!")});
    prompter.Answer(true);
    Control<QMenu>(*editor, "tempEditMenu")->actions().at(1)->trigger();
    QCOMPARE(prompter.Texts().last(), QStringLiteral("Удалить выбранный шаблон?"));
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM DocForms")), 1);
    // The menu is rebuilt after the deletion, so only the system template is left in it.
    QCOMPARE(Control<QMenu>(*editor, "tempEditMenu")->actions().size(), 1);
    int managers = 0;
    editor->Docs().ShowTemplateManager = [&] { ++managers; };
    // The button sits on a hidden toolbar, but click works on a hidden button as long as it is
    // enabled.
    Control<QToolButton>(*editor, "RzToolButton10")->click();
    QCOMPARE(managers, 1);
  }

  // The hidden template menu refuses as the main window's does: a user
  // without the template right is told so, a system template is not designed.
  void templateMenuRefusals() {
    ScriptedPrompter prompter;
    session.MayDeleteTemplates = false;
    open();
    editor->Docs().RzToolButton4MouseDown();
    Control<QMenu>(*editor, "tempEditMenu")->actions().at(1)->trigger();  // "Акт", not a system one
    // The refusal is the only text, so the user is not asked to confirm a deletion that the rights
    // forbid.
    QCOMPARE(prompter.Texts(), QStringList{QStringLiteral("Недостаточно прав для изменения данных.")});
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM DocForms")), 2);
    // Fills the same menu again, now with actions that open a template for editing.
    editor->Docs().tempEditBtnMouseDown();
    Control<QMenu>(*editor, "tempEditMenu")->actions().at(0)->trigger();  // "Счет", a system one
    // The user still lacks the template right here, yet the message is about the system template.
    QCOMPARE(prompter.Texts().last(), QStringLiteral("Данный шаблон является системным и его нельзя изменить!"));
  }

  void entryPointsRunOnTheHiddenEditor() {
    ScriptedPrompter prompter;
    addLine();
    onDocDialog([](TfmDocEditor& d) { d.btnOk->click(); });
    // The sale and the client come in as arguments, as open was not called, and the editor must
    // stay hidden throughout.
    QVERIFY(SaleDocEntry::CreateDocument(editor.get(), sale, client));
    QVERIFY(!editor->isVisible());
    const qint64 doc = db->Scalar(QStringLiteral("SELECT f_Id FROM Docs")).toLongLong();
    QCOMPARE(previews, QList<int>{int(doc)});
    onDocDialog([](TfmDocEditor& d) {
      QCOMPARE(d._type->currentText(), QStringLiteral("Счет"));
      d._number->setText(QStringLiteral("100"));
      d.btnOk->click();
    });
    QVERIFY(SaleDocEntry::EditDocument(editor.get(), sale, client, doc));
    QCOMPARE(db->Scalar(QStringLiteral("SELECT f_DocNumber FROM Docs")).toString(), QStringLiteral("100"));
    // Only one document exists, so the next id belongs to none and the call reports false.
    QVERIFY(!SaleDocEntry::EditDocument(editor.get(), sale, client, doc + 1));
    SaleDocEntry::PreviewDocument(editor.get(), sale, client, doc);
    // Creating the document gave the first preview and this call the second; editing it added
    // none.
    QCOMPARE(previews.size(), 2);
    QCOMPARE(report->SaleId, int(sale));
    QCOMPARE(report->ClientId, client);
  }
};

ORVANTA_TEST_MAIN(TestSaleDocsPage);

}  // namespace tst_saledocspage
#include "tst_saledocspage.moc"
