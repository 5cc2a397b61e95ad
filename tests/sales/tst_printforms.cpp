// The client print forms: the tree, the preview of the shipped forms, the
// actions with their messages and rights, and the read-only connection on
// which stored statements run.
#include <QFile>
#include <QLabel>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>
#include <memory>

#include "Errors.h"
#include "PrintForms.h"
#include "ScriptedPrompter.h"
#include "Seams.h"
#include "TConnection.h"
#include "TDocTemplate.h"
#include "TPRINTFORM.h"
#include "TReportPreview.h"
#include <QListWidget>
#include "TSession.h"
#include "TestSession.h"
#include "TestTree.h"
#include "TestRegistry.h"

namespace tst_printforms {

// Every test starts from a fresh directory tree with two databases: the client database behind db,
// which also keeps the user's own forms, and data.print behind print, which holds the shipped
// ones. The form gets both connections and is driven through its public methods and click
// handlers, while a ScriptedPrompter in the test answers its questions and records its messages.
// Results are then read from the preview engine, the tree widget or directly by SQL.
class TestPrintForms : public QObject {
  Q_OBJECT
  std::unique_ptr<TestTree> tree;
  // The form is given raw pointers to both, so they must outlive it; cleanup resets the form
  // first.
  std::unique_ptr<TConnection> db, print;
  std::unique_ptr<TPRINTFORM> form;
  // The guest test assigns a new user here after the form was built and expects the form to act on
  // it, so this object has to live as long as the form.
  TSession session;  // the form's user
  // Inserted explicitly as f_InternalId, so tests can pass it to Prepare and to queries without
  // reading an id back.
  const qint64 client = 6006;

  int userForms() { return db->Scalar(QStringLiteral("SELECT count(*) FROM PRINT_FORMS_USER")).toInt(); }

private slots:
  // The tree comes first because both connections open files inside it, and the session is filled
  // before the form is built with it. ShowDesigner is replaced by an empty function so that no
  // test opens a designer by accident.
  void init() {
    tree = std::make_unique<TestTree>();
    db = tree->Connect();
    print = std::make_unique<TConnection>(tree->Data() + QStringLiteral("/data.print"));
    print->Open();
    session = SessionAs(1, kRoleAdmin);
    db->Exec(QStringLiteral("INSERT INTO Clients (f_InternalId, f_Name, f_INN, f_CorrFullAddress, f_CorrIndex) "
                            "VALUES (@0, 'ООО «Береза»', '7702', 'г. Тверь, ул. Лесная, 1', '170000')"),
             {client});
    // Two contacts of one client, so the card must repeat its contact line and not just show the
    // first one.
    db->Exec(QStringLiteral("INSERT INTO Contacts (f_Client, f_FullName, f_WorkPhone) VALUES (@0, 'Иванов Иван', '111'), "
                            "(@0, 'Петров Петр', '222')"),
             {client});
    // The row with f_current = 1 is the user's own firm, which the envelope prints beside the
    // client's address.
    db->Exec(QStringLiteral("INSERT INTO UserInfo (f_Name, f_current, f_Address) VALUES ('Наша фирма', 1, 'Москва')"));
    form = std::make_unique<TPRINTFORM>(print.get(), db.get(), session, tree->Bin());
    form->ShowDesigner = [](const QString&, const QVector<TReportDataset>&) {};
  }
  // Reverse order of creation: the form lets go of the connections before they close, and they
  // close before the directory they work in goes away.
  void cleanup() {
    form.reset();
    print.reset();
    db.reset();
    tree.reset();
    session.Clear();
  }

  void shippedFormsPreview() {
    ScriptedPrompter prompter;
    form->ClientId = client;
    form->Prepare(1, client);
    // Both top folders exist even while the user has no forms; Prepare then moves to the first
    // shipped form by itself.
    QCOMPARE(form->cxDBTreeList1->topLevelItemCount(), 2);
    QCOMPARE(form->cxDBTreeList1->topLevelItem(0)->text(0), QStringLiteral("Основные"));
    QCOMPARE(form->cxDBTreeList1->topLevelItem(1)->text(0), QStringLiteral("Пользовательские"));
    QCOMPARE(form->cxDBTreeList1->topLevelItem(0)->childCount(), 2);
    QCOMPARE(form->CurrentNode()->NameForm, QStringLiteral("Карточка клиента"));
    // An empty list means that each field name used in the template was found in the data sets.
    QVERIFY(form->Engine.UnknownNames().isEmpty());
    const QString card = form->Engine.PlainText();
    QVERIFY(card.contains(QStringLiteral("ООО «Береза»")));
    QVERIFY(card.contains(QStringLiteral("Иванов Иван")) && card.contains(QStringLiteral("Петров Петр")));
    QVERIFY(form->Preview->Thumbnails->count() >= 1);
    QVERIFY(!form->LoadingPanel->isVisible());
    // Tree ids carry the kind of form: shipped forms count from 10000, user forms from 20000 plus
    // their ID, so 10002 is the second shipped form.
    form->SelectTreeId(10002);
    QCOMPARE(form->CurrentNode()->NameForm, QStringLiteral("Конверт"));
    QVERIFY2(form->Engine.UnknownNames().isEmpty(), qPrintable(form->Engine.UnknownNames().join(",")));
    const QString envelope = form->Engine.PlainText();
    QVERIFY(envelope.contains(QStringLiteral("г. Тверь, ул. Лесная, 1")) && envelope.contains(QStringLiteral("170000")));
    QVERIFY(envelope.contains(QStringLiteral("Наша фирма")));
    // A folder changes nothing.
    form->cxDBTreeList1->setCurrentItem(form->cxDBTreeList1->topLevelItem(0));
    // With a folder selected the engine must keep the last result, so the text is still the
    // envelope's, and no message appears.
    form->ShowPrintForm(0, 0);
    QCOMPARE(form->Engine.PlainText(), envelope);
    QVERIFY(prompter.shown.isEmpty());
  }

  // The steps build on each other: the user forms made at the start are the ones renamed and
  // deleted later, so their order matters.
  void actions() {
    ScriptedPrompter prompter;
    form->Prepare(1, client);
    // On a folder.
    form->cxDBTreeList1->setCurrentItem(form->cxDBTreeList1->topLevelItem(1));
    form->N2Click();
    QCOMPARE(prompter.Texts(), QStringList{QStringLiteral("Необходимо выбрать печатную форму из списка!")});
    // Derive from the envelope, then from the derived form.
    form->SelectTreeId(10002);
    prompter.Clear();
    // Answers are queued before the click that asks for them, because the question is answered
    // while the click handler is still running.
    prompter.Answer(QStringLiteral("Мой конверт"));
    form->N2Click();
    QCOMPARE(prompter.shown.first().text, QStringLiteral("Новая печатная форма / Введите наименование"));
    QCOMPARE(userForms(), 1);
    // Types is 2 for a user form; the new form is also made current, so the preview already shows
    // it.
    QCOMPARE(form->CurrentNode()->Types, 2);
    QCOMPARE(form->CurrentNode()->NameForm, QStringLiteral("Мой конверт"));
    QVERIFY(form->Engine.PlainText().contains(QStringLiteral("170000")));  // the envelope's data
    QVERIFY(QFile::exists(tree->Bin() + QStringLiteral("/EXIST.fr3")));
    prompter.Answer(QStringLiteral("Второй"));
    form->N2Click();
    // A copy of a copy keeps the key of the shipped form it goes back to, here 2 for the envelope.
    QCOMPARE(db->Scalar(QStringLiteral("SELECT STATICKEY FROM PRINT_FORMS_USER WHERE NAMEFORM = 'Второй'")).toInt(), 2);
    // Rename and delete: refused for system forms.
    form->SelectTreeId(10001);
    prompter.Clear();
    form->G1Click();
    form->N4Click();
    QCOMPARE(prompter.Texts(), (QStringList{QStringLiteral("Основные печатные формы нельзя переименовать!"),
                                            QStringLiteral("Основные печатные формы нельзя удалить!")}));
    const int second = db->Scalar(QStringLiteral("SELECT ID FROM PRINT_FORMS_USER WHERE NAMEFORM = 'Второй'")).toInt();
    form->SelectTreeId(20000 + second);
    prompter.Answer(QStringLiteral("Третий"));
    form->G1Click();
    QCOMPARE(form->CurrentNode()->NameForm, QStringLiteral("Третий"));
    prompter.Clear();
    prompter.Answer(false);
    form->N4Click();
    QCOMPARE(prompter.Texts(), QStringList{QStringLiteral("Удалить печатную форму?")});
    QCOMPARE(userForms(), 2);
    prompter.Answer(true);
    form->N4Click();
    QCOMPARE(userForms(), 1);
    // Design: Cancel stores nothing, OK stores the working file (a system form in data.print).
    form->SelectTreeId(10001);
    // The stored template is kept as bytes, to show that a declined save leaves the row exactly as
    // it was.
    const QByteArray before = print->Scalar(QStringLiteral("SELECT DATAFORM FROM PRINT_FORMS WHERE ID = 1")).toByteArray();
    // Stands in for the user in the designer: it overwrites the working file with a new template
    // and returns. The checks inside leave only this lambda when they fail, but the failure is
    // still recorded.
    form->ShowDesigner = [](const QString& file, const QVector<TReportDataset>& sets) {
      QVERIFY(!sets.isEmpty());
      TDocTemplate t;
      t.BodyHtml = QStringLiteral("<p>Изменено [Клиент.\"Наименование\"]</p>");
      QFile f(file);
      QVERIFY(f.open(QIODevice::WriteOnly));
      f.write(t.Serialize());
    };
    prompter.Clear();
    prompter.Answer(false);
    form->N3Click();
    QCOMPARE(prompter.Texts(), QStringList{QStringLiteral("Сохранить измененную печатную форму?")});
    QCOMPARE(print->Scalar(QStringLiteral("SELECT DATAFORM FROM PRINT_FORMS WHERE ID = 1")).toByteArray(), before);
    prompter.Answer(true);
    form->N3Click();
    // The bracketed field is filled from the client's row, so the saved template reads "Изменено
    // ООО «Береза»" in the refreshed preview.
    QVERIFY(form->Engine.PlainText().startsWith(QStringLiteral("Изменено ООО «Береза»")));
  }

  void onlyUserFormsAndNone() {
    ScriptedPrompter prompter;
    form->Prepare(7, client);  // no form of the type
    QCOMPARE(form->cxDBTreeList1->topLevelItemCount(), 2);
    // With nothing to show, either no node is current or the current one is a folder, whose Types
    // is 0.
    QVERIFY(!form->CurrentNode() || form->CurrentNode()->Types == 0);
    // The row borrows the template of shipped form 1 and carries key 1, so it can be filled with
    // the client's data although type 7 has no shipped form.
    db->Exec(QStringLiteral("INSERT INTO PRINT_FORMS_USER (STATICKEY, TYPEID, USERFORM, NAMEFORM, DATAFORM) "
                            "VALUES (1, 7, 1, 'Своя', @0)"),
             {print->Scalar(QStringLiteral("SELECT DATAFORM FROM PRINT_FORMS WHERE ID = 1"))});
    form->Prepare(7, client);
    QCOMPARE(form->CurrentNode()->NameForm, QStringLiteral("Своя"));
    QVERIFY(form->Engine.PlainText().contains(QStringLiteral("ООО «Береза»")));
    QVERIFY(prompter.shown.isEmpty());
  }

  // The second row begins with a harmless SELECT, so looking at the first word is not enough. The
  // last is no valid SQL at all and ends in another message than the forbidden statements.
  void refusedStatements_data() {
    QTest::addColumn<QString>("sql");
    QTest::newRow("delete") << "DELETE FROM Clients";
    QTest::newRow("select then delete") << "SELECT 1; DELETE FROM Clients";
    QTest::newRow("update") << "UPDATE Clients SET f_Name = 'x'";
    QTest::newRow("broken") << "SELEC nothing";
  }
  void refusedStatements() {
    QFETCH(QString, sql);
    ScriptedPrompter prompter;
    print->Exec(QStringLiteral("UPDATE PRINT_FORMS SET QUERY1 = @0 WHERE STATICKEY = 1"), {sql});
    form->Prepare(1, client);
    QVERIFY(prompter.shown.size() == 1);
    QVERIFY(prompter.shown.first().text.startsWith(QStringLiteral("Не удалось построить печатную форму: ")));
    if (sql != QLatin1String("SELEC nothing"))
      QVERIFY(prompter.shown.first().text.endsWith(QStringLiteral("Печатная форма содержит недопустимый запрос.")));
    // A failed build must leave the window usable: the loading panel is gone, and the tree and
    // tool bar accept input again.
    QVERIFY(!form->LoadingPanel->isVisible());
    QVERIFY(form->cxDBTreeList1->isEnabled() && form->ToolBar->isEnabled());
    // The row must still be there and keep its name, which covers both the deletes and the update.
    QCOMPARE(db->Scalar(QStringLiteral("SELECT f_Name FROM Clients WHERE f_InternalId = @0"), {client}).toString(),
             QStringLiteral("ООО «Береза»"));
  }

  void readOnlyConnection() {
    TConnection ro;
    // Opened on the same file that db writes to, so the refusal comes from this connection and not
    // from the database being locked or absent.
    PrintForms::OpenReadOnly(ro, tree->DatabasePath());
    QVERIFY_THROWS_EXCEPTION(TDbError, ro.Exec(QStringLiteral("DELETE FROM Clients")));
    QCOMPARE(db->Scalar(QStringLiteral("SELECT count(*) FROM Clients")).toInt(), 1);
    // A trailing comment and a lone semicolon do not make a second statement; another SELECT after
    // the semicolon does.
    QVERIFY(PrintForms::IsSingleSelect(ro, QStringLiteral("SELECT 1 -- note\n;")));
    QVERIFY(!PrintForms::IsSingleSelect(ro, QStringLiteral("SELECT 1; SELECT 2")));
  }

  void typedClientParameters() {
    db->Exec(QStringLiteral("INSERT INTO OtherTypes (f_Id, f_TypeName, f_TypeTip, f_ValueType) VALUES "
                            "(51, 'Дата договора', '1', 'Date'), (52, 'Лимит', '1', 'Float'), (53, 'Код', '1', 'String')"));
    db->Exec(QStringLiteral("INSERT INTO CollectionValue (f_Id, f_Value) VALUES (700, '05.03.2026'), (701, '12,345678')"));
    // f_Value holds the id of a CollectionValue row as text, not the value itself: '700' leads to
    // '05.03.2026'. Type 53 gets no row, to show a parameter without a value.
    db->Exec(QStringLiteral("INSERT INTO OtherList (f_Type, f_Client, f_Value) VALUES (51, @0, '700'), (52, @0, '701')"),
             {client});
    const TReportDataset set = PrintForms::ClientParams(*db, client);
    QCOMPARE(set.Name, QStringLiteral("КлиентДопПараметры"));
    QCOMPARE(set.Rows.size(), 1);
    QCOMPARE(TReportEngine::FormatValue(set.Rows[0][set.ColumnOf(QStringLiteral("Дата договора"))], QStringLiteral("date")),
             QStringLiteral("05.03.2026"));
    // The comma is read as the decimal sign and the number is rounded to four places, so
    // '12,345678' becomes 12.3457.
    QCOMPARE(set.Rows[0][set.ColumnOf(QStringLiteral("Лимит"))].toDouble(), 12.3457);
    // The column exists for every defined type; without a value its cell is null, so a template
    // naming it still finds the field.
    QVERIFY(set.Rows[0][set.ColumnOf(QStringLiteral("Код"))].isNull());
  }

  void guestPrintsOnly() {
    ScriptedPrompter prompter;
    session = SessionAs(3, kRoleGuest);
    form->Prepare(1, client);
    QVERIFY(!form->actionsButton->isEnabled());
    // The name is ready in case the command asks for one, so a zero count shows that the right was
    // tested and not that the input was missing.
    prompter.Answer(QStringLiteral("Х"));
    form->N2Click();
    QCOMPARE(userForms(), 0);
    QVERIFY(form->newClientButton->isEnabled());
  }
};

ORVANTA_TEST_MAIN(TestPrintForms);

}  // namespace tst_printforms
#include "tst_printforms.moc"
