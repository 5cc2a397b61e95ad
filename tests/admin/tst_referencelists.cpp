// The "Справочники" window, the list drop-downs and the extra-parameter
// dialog.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QtTest>

#include "Collections.h"
#include "DocNumbering.h"
#include "ScriptedPrompter.h"
#include "TConnection.h"
#include "TOtherParamForm.h"
#include "TSession.h"
#include "TSysParamForm.h"
#include "Tdata.h"
#include "TestSession.h"
#include "TestTree.h"
#include "../core/CollectionsFixture.h"
#include "CollectionCombo.h"
#include "TfrmOtherSpr.h"
#include "TestRegistry.h"

namespace tst_referencelists {

using namespace CollectionsFixture;

// Checks the value lists stored by Collections and the windows that work on them: the drop-down
// filler, the "Справочники" editor and the dialog for an extra parameter. Values are put in with
// GetValueId, changed through the editor's commands, and then compared both in the window's list
// and in the table. The scripted prompter plays the user, so each answer is queued just before the
// command that asks for it. Every test has its own database and begins logged in as an
// administrator.
class TestReferenceLists : public QObject {
  Q_OBJECT
  std::unique_ptr<TestTree> tree;
  std::unique_ptr<TConnection> db;

private slots:
  void init() {
    tree = std::make_unique<TestTree>();
    db = tree->Connect();
    logIn(1, QStringLiteral("admin"), kRoleAdmin, false);
  }
  // The connection is dropped before the tree it was opened from, and the shared session is
  // cleared so that a guest login does not pass to the next test.
  void cleanup() {
    db.reset();
    tree.reset();
    Tests::Session().Clear();
  }

  void fillCollectionCombo() {
    // Stored out of order and in mixed case on purpose, to test the sorting below. The final true
    // makes GetValueId create the value when the list lacks it.
    for (const char* v : {"Штука", "Килограмм", "метр"})
      Collections::GetValueId(*db, QStringLiteral("18"), QString::fromUtf8(v), true);
    QComboBox combo;
    // A leftover item shows that filling replaces the contents: the count below is 3, not 4.
    combo.addItem(QStringLiteral("старое"));
    Collections::FillCollectionCombo(*db, QStringLiteral("18"), &combo);
    QCOMPARE(combo.count(), 3);
    QCOMPARE(combo.itemText(0), QStringLiteral("Килограмм"));
    // The order ignores case. By character codes the lowercase "метр" would come after "Штука".
    QCOMPARE(combo.itemText(1), QStringLiteral("метр"));
    QCOMPARE(combo.itemText(2), QStringLiteral("Штука"));
    // An empty list id is accepted and leaves the box empty.
    Collections::FillCollectionCombo(*db, QString(), &combo);
    QCOMPARE(combo.count(), 0);
  }

  // ---- the "Справочники" window -------------------------------------------

  void editorAddsRenamesAndDeletes() {
    ScriptedPrompter prompter;
    // The editor opens on the first list, so its id is looked up and a value is stored there
    // before the window is built.
    const qint64 first = Collections::Lists(*db).first().Value;
    Collections::GetValueId(*db, QString::number(first), QStringLiteral("Первое значение"), true);
    TfrmOtherSpr w(db.get(), Tests::Session());
    w.show();
    // The first list is chosen and shown at once.
    QCOMPARE(w.cbSprType->currentIndex(), 0);
    QCOMPARE(w.CurrentList(), first);
    QCOMPARE(w.lstValues->count(), 1);
    QCOMPARE(w.lstValues->item(0)->text(), QStringLiteral("Первое значение"));
    QVERIFY(w.lblParamType->isHidden());
    // Each entry carries its list id as item data, so the list is chosen by id and not by its
    // place in the box.
    w.cbSprType->setCurrentIndex(w.cbSprType->findData(6));
    QCOMPARE(w.CurrentList(), qint64(6));

    prompter.Answer(QStringLiteral("Тверь"));
    w.btnAddClick();
    prompter.Answer(QStringLiteral("тверь"));  // the same value: nothing new, and the user is told why
    w.btnAddClick();
    QCOMPARE(prompter.shown.first().text, QStringLiteral("Добавление / Укажите новое значение"));
    // The message quotes the stored spelling "Тверь", not the "тверь" just typed, so the user sees
    // which value is in the way.
    QCOMPARE(prompter.shown.last().text, QStringLiteral("Значение \"Тверь\" уже есть в справочнике."));
    QCOMPARE(w.lstValues->count(), 1);
    // The table is counted as well as the list, since a duplicate row might not be visible on
    // screen.
    QCOMPARE(countValues(*db, 6), 1);
    // Renaming a value to another one's text is refused the same way.
    prompter.Answer(QStringLiteral("Псков"));
    w.btnAddClick();
    QCOMPARE(w.lstValues->count(), 2);
    // A value just added becomes the current one, so the rename below applies to "Псков".
    QCOMPARE(w.lstValues->currentItem()->text(), QStringLiteral("Псков"));
    // Differs from the stored "Тверь" in case alone and must still count as the same text.
    prompter.Answer(QStringLiteral("ТВЕРЬ"));
    w.btnEditClick();
    QCOMPARE(prompter.shown.last().text, QStringLiteral("Значение \"Тверь\" уже есть в справочнике."));
    // The refused rename changed neither value, and "Псков" sorts before "Тверь" although it was
    // added later.
    QCOMPARE(w.lstValues->item(0)->text(), QStringLiteral("Псков"));
    QCOMPARE(w.lstValues->item(1)->text(), QStringLiteral("Тверь"));
    prompter.Answer(true);
    w.btnDeleteClick();
    QCOMPARE(countValues(*db, 6), 1);
    // Row 0 is picked explicitly so that the next rename does not depend on what the deletion left
    // selected.
    w.lstValues->setCurrentRow(0);

    // Renamed text is stored as typed.
    prompter.Answer(QStringLiteral("Д'Артаньяновка"));
    w.btnEditClick();
    QVERIFY(prompter.Saw(QStringLiteral("Редактирование / Укажите новое значение")));
    // The apostrophe would end a quoted SQL string if the text were pasted into a statement, so it
    // has to survive the round trip.
    QCOMPARE(w.lstValues->item(0)->text(), QStringLiteral("Д'Артаньяновка"));

    prompter.Answer(false);
    w.btnDeleteClick();
    QCOMPARE(prompter.shown.last().text, QStringLiteral("Удалить выбранное значение?"));
    QCOMPARE(w.lstValues->count(), 1);
    prompter.Answer(true);
    w.btnDeleteClick();
    QCOMPARE(w.lstValues->count(), 0);
    QCOMPARE(countValues(*db, 6), 0);
  }

  void guestChangesNothingInTheEditor() {
    // Stored before the guest logs in, so there is a value that a rename or a deletion could harm.
    // Its id is kept for the last check.
    const QString id = Collections::GetValueId(*db, QStringLiteral("4"), QStringLiteral("Россия"), true);
    const int guest = addUser(*db, QStringLiteral("гость1"), kRoleGuest, true);
    logIn(guest, QStringLiteral("гость1"), kRoleGuest, true);

    ScriptedPrompter prompter;
    TfrmOtherSpr w(db.get(), Tests::Session());
    w.show();
    w.cbSprType->setCurrentIndex(w.cbSprType->findData(4));
    QCOMPARE(w.lstValues->count(), 1);

    // Each command says so before it asks for anything.
    w.btnAddClick();
    w.btnEditClick();
    w.btnDeleteClick();
    // Exactly three equal refusals, one for each command, and no input box or question among them.
    QCOMPARE(prompter.Texts(), QStringList(3, QStringLiteral("Недостаточно прав для изменения данных.")));
    QCOMPARE(countValues(*db, 4), 1);
    // Looked up by id: the count alone would not notice a changed text.
    QCOMPARE(Collections::GetValue(*db, id), QStringLiteral("Россия"));
  }

  void editorShowsParameterTypeLists() {
    // f_TypeTip decides where a parameter appears: '1' under the client parameters and '2' under
    // the sale parameters. f_Collection is the id of the list that holds its values.
    db->Exec(QStringLiteral("INSERT INTO OtherTypes (f_TypeName, f_TypeTip, f_Collection, f_isCollection, "
                            "f_ValueType) VALUES ('Регион продаж', '1', 5550001, 1, 'String')"));
    db->Exec(QStringLiteral("INSERT INTO OtherTypes (f_TypeName, f_TypeTip, f_Collection, f_isCollection, "
                            "f_ValueType) VALUES ('Канал', '2', 5550002, 1, 'String')"));
    Collections::GetValueId(*db, QStringLiteral("5550001"), QStringLiteral("Сибирь"), true);
    Collections::GetValueId(*db, QStringLiteral("5550001"), QStringLiteral("Урал"), true);
    // Gives the counters box of the system settings one document form to list.
    db->Exec(QStringLiteral("INSERT INTO DocForms (DocFormIndex, DocFormName) VALUES (7, 'Счёт')"));

    ScriptedPrompter prompter;
    TSysParamForm sys(db.get(), Tests::Session());
    TfrmOtherSpr w(db.get(), Tests::Session());
    // Linked before a parameter is chosen, because that choice also loads the counters of this
    // form.
    w.SysParams = &sys;
    w.show();
    w.cbSprType->setCurrentIndex(w.cbSprType->findData(Collections::kClientParams));
    QVERIFY(w.lblParamType->isVisibleTo(&w));
    QCOMPARE(w.cbParamType->count(), 1);
    QCOMPARE(w.cbParamType->itemText(0), QStringLiteral("Регион продаж"));
    // Choosing the kind of parameter is not enough: until a parameter is picked there is no
    // current list, so the id is 0 and no values show.
    QCOMPARE(w.lstValues->count(), 0);
    QCOMPARE(w.CurrentList(), qint64(0));

    // The box has one item but starts with none chosen; Qt signals a change of index only, so
    // index 0 can still trigger the load.
    w.cbParamType->setCurrentIndex(0);
    QCOMPARE(w.CurrentList(), qint64(5550001));
    QCOMPARE(w.lstValues->count(), 2);
    QCOMPARE(w.lstValues->item(0)->text(), QStringLiteral("Сибирь"));
    // The counters of the system settings were loaded with it.
    QCOMPARE(sys.RzComboBox1->count(), 1);
    // The 1 in brackets is not the DocFormIndex of the row, which is 7.
    QCOMPARE(sys.RzComboBox1->itemText(0), QStringLiteral("Счёт (1)"));

    prompter.Answer(QStringLiteral("Дальний Восток"));
    w.btnAddClick();
    // Two values were stored at the start and the added one makes 3, in the list of the chosen
    // parameter.
    QCOMPARE(countValues(*db, 5550001), 3);

    // Changing the kind refills the parameter box: the client parameter is gone and the sale one
    // takes its place.
    w.cbSprType->setCurrentIndex(w.cbSprType->findData(Collections::kSaleParams));
    QCOMPARE(w.cbParamType->count(), 1);
    QCOMPARE(w.cbParamType->itemText(0), QStringLiteral("Канал"));
    // An ordinary list has no parameters, so the label is hidden again.
    w.cbSprType->setCurrentIndex(w.cbSprType->findData(1));
    QVERIFY(!w.lblParamType->isVisibleTo(&w));
  }

  // ---- the extra-parameter dialog ----------------------------------------

  void paramDialogBoxes() {
    TOtherParamForm f;
    QCOMPARE(f.isColl->text(), QStringLiteral("C") + QStringLiteral("правочник"));
    f.paramName->setText(QStringLiteral("Вес"));
    f.isColl->setChecked(true);
    // The date and number boxes exclude each other. The clicks go date, number, date to show that
    // each one unticks the other; click is used since it acts like the user's own press.
    f.isDate->click();
    QVERIFY(f.isDate->isChecked());
    f.isFloat->click();
    QVERIFY(f.isFloat->isChecked());
    QVERIFY(!f.isDate->isChecked());
    f.isDate->click();
    QVERIFY(f.isDate->isChecked());
    QVERIFY(!f.isFloat->isChecked());

    // Empties the name and all three boxes, so nothing from one parameter is carried over to the
    // next.
    f.Reset();
    QVERIFY(f.paramName->text().isEmpty());
    QVERIFY(!f.isColl->isChecked());
    QVERIFY(!f.isDate->isChecked());
    QVERIFY(!f.isFloat->isChecked());
  }

  void paramDialogNeedsAName() {
    ScriptedPrompter prompter;
    TOtherParamForm f;
    f.show();
    // An empty name is answered with a message and the dialog stays open for another try.
    f.btnOk->click();
    QVERIFY(prompter.Saw(QStringLiteral("Необходимо указать наименование параметра.")));
    QVERIFY(f.isVisible());
    f.paramName->setText(QStringLiteral("Дата поверки"));
    f.btnOk->click();
    // The dialog was opened with show, not exec, so the outcome is read from result.
    QCOMPARE(f.result(), int(QDialog::Accepted));
    QVERIFY(!f.isVisible());
  }
};

ORVANTA_TEST_MAIN(TestReferenceLists);

}  // namespace tst_referencelists
#include "tst_referencelists.moc"
