// The property grid: rows of editors under categories, commit on focus
// change, the three signals, hidden and read-only rows, editor styles changed
// at run time, lists filled on opening, links.
#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTimeEdit>
#include <QToolButton>
#include <QtTest>

#include "ApplyRights.h"
#include "FileOpener.h"
#include "ScriptedPrompter.h"
#include "TDateEdit.h"
#include "TPropertyGrid.h"
#include "TestRegistry.h"

// Lets a TEditorKind travel in a QVariant, as addColumn and QFETCH need. It has to stand at global
// scope and before the first use.
Q_DECLARE_METATYPE(TEditorKind)

namespace tst_propertygrid {


namespace {
// Gives the one-line editor inside a row: the inner line of a combo box, or the editor itself when
// it is a QLineEdit, which covers dates and numbers. For a memo or a time editor the result is
// null, so use it without a check just where the kind is known.
QLineEdit* lineOf(TPropertyRow* row) {
  if (auto* c = qobject_cast<QComboBox*>(row->Editor())) return c->lineEdit();
  return qobject_cast<QLineEdit*>(row->Editor());
}
// Types a text the way a user does, one key at a time (Cyrillic included).
void typeInto(QWidget* w, const QString& text) {
  // The character travels as the text of the event under Qt::Key_unknown, so it needs no key code
  // of its own. One event per character also makes signals countable.
  for (const QChar ch : text) QTest::sendKeyEvent(QTest::KeyAction::Click, w, Qt::Key_unknown, ch, Qt::NoModifier);
}
}  // namespace

// A row keeps two things apart: the text in its editor and its committed value. The tests change
// the first by typing or by setText, then commit through a focus change, Enter, Commit or
// CommitEdit, and check which signals were sent. SetValue goes the other way, from code to editor,
// and stays silent.
class TestPropertyGrid : public QObject {
  Q_OBJECT

private slots:
  // The link tests install openers that capture local lists by reference. Clearing the opener
  // after every row, failed ones included, keeps a later call from reaching a list that no longer
  // exists.
  void cleanup() { FileOpener::SetOpener({}); }

  void valuesByKind_data() {
    // A row gives the input for SetValue and three results that may differ: the typed Value(), the
    // plain Text() and what the editor displays.
    QTest::addColumn<TEditorKind>("kind");
    QTest::addColumn<QVariant>("input");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");  // what the editor shows
    using K = TEditorKind;
    QTest::newRow("строка") << K::Line << QVariant(QStringLiteral("ООО «Ромашка»"))
                            << QVariant(QStringLiteral("ООО «Ромашка»")) << QStringLiteral("ООО «Ромашка»")
                            << QStringLiteral("ООО «Ромашка»");
    // An invalid QVariant turns into an empty string in a line row, so its value stays valid. The
    // empty number further down behaves differently.
    QTest::newRow("пусто в строке") << K::Line << QVariant() << QVariant(QString()) << QString() << QString();
    QTest::newRow("дата текстом") << K::Date << QVariant(QStringLiteral("05.03.2024"))
                                  << QVariant(QDate(2024, 3, 5)) << QStringLiteral("05.03.2024")
                                  << QStringLiteral("05.03.2024");
    // An ISO text with a time is accepted too. The time is dropped and the row shows the date day
    // first.
    QTest::newRow("дата ISO") << K::Date << QVariant(QStringLiteral("2024-03-05 00:00:00"))
                              << QVariant(QDate(2024, 3, 5)) << QStringLiteral("05.03.2024")
                              << QStringLiteral("05.03.2024");
    QTest::newRow("дата со временем") << K::Date << QVariant(QDateTime(QDate(2023, 12, 31), QTime(23, 59)))
                                      << QVariant(QDate(2023, 12, 31)) << QStringLiteral("31.12.2023")
                                      << QStringLiteral("31.12.2023");
    // A day that the calendar lacks gives a null date and an empty editor; it is not moved on to
    // March.
    QTest::newRow("не дата") << K::Date << QVariant(QStringLiteral("31.02.2024")) << QVariant(QDate()) << QString()
                             << QString();
    // The hour may come with one digit and is shown with two.
    QTest::newRow("время") << K::Time << QVariant(QStringLiteral("9:05")) << QVariant(QTime(9, 5))
                           << QStringLiteral("09:05") << QStringLiteral("09:05");
    // The blank is dropped and the comma read as a decimal point, giving 1234.5. A number row
    // shows no groups, unlike a money row.
    QTest::newRow("число") << K::Number << QVariant(QStringLiteral("1 234,5")) << QVariant(1234.5)
                           << QStringLiteral("1234.5") << QStringLiteral("1234.5");
    // An empty number is an invalid QVariant and not 0, so "nothing entered" can be told from a
    // zero.
    QTest::newRow("пустое число") << K::Number << QVariant(QString()) << QVariant() << QString() << QString();
    // The three results at their furthest apart: 1234567.891 is rounded to 1234567.89 as the
    // value, Text() has no group blanks and the editor has them.
    QTest::newRow("деньги") << K::Money << QVariant(1234567.891) << QVariant(1234567.89)
                            << QStringLiteral("1234567.89") << QStringLiteral("1 234 567.89");
    // Two decimals are written even for a whole sum, and the sign does not bring in a blank.
    QTest::newRow("минус деньги") << K::Money << QVariant(-7.0) << QVariant(-7.0) << QStringLiteral("-7.00")
                                  << QStringLiteral("-7.00");
    QTest::newRow("ссылка") << K::Link << QVariant(QStringLiteral("+7 495 000-00-00"))
                            << QVariant(QStringLiteral("+7 495 000-00-00")) << QStringLiteral("+7 495 000-00-00")
                            << QStringLiteral("+7 495 000-00-00");
    // The row was given no items, yet a fixed list still shows the value it was set to.
    QTest::newRow("список") << K::FixedCombo << QVariant(QStringLiteral("Оптовый"))
                            << QVariant(QStringLiteral("Оптовый")) << QStringLiteral("Оптовый")
                            << QStringLiteral("Оптовый");
  }
  void valuesByKind() {
    QFETCH(TEditorKind, kind);
    QFETCH(QVariant, input);
    QFETCH(QVariant, value);
    QFETCH(QString, text);
    QFETCH(QString, shown);
    TPropertyGrid grid;
    TPropertyRow* row = grid.AddRow(QStringLiteral("row"), QStringLiteral("Строка"), kind);
    // The spies are in place before SetValue, so a signal sent by mistake would be counted.
    QSignalSpy changed(&grid, &TPropertyGrid::changed);
    QSignalSpy valueChanged(&grid, &TPropertyGrid::valueChanged);
    row->SetValue(input);
    // Doubles get the tolerant comparison that QCOMPARE has for floating point. The other types,
    // and an invalid value, are compared as variants.
    if (value.isValid() && value.typeId() == QMetaType::Double)
      QCOMPARE(row->Value().toDouble(), value.toDouble());
    else
      QCOMPARE(row->Value(), value);
    QCOMPARE(row->Text(), text);
    if (QLineEdit* e = lineOf(row)) QCOMPARE(e->text(), shown);
    // A QTimeEdit is no QLineEdit, so lineOf gives null for it and its text is read here.
    if (auto* t = qobject_cast<QTimeEdit*>(row->Editor())) QCOMPARE(t->text(), shown);
    // Values set by code send no signal and leave nothing to commit.
    QCOMPARE(changed.count(), 0);
    QCOMPARE(valueChanged.count(), 0);
    QVERIFY(!row->IsModified());
  }

  void commitOnFocusChange() {
    TPropertyGrid grid;
    TPropertyRow* name = grid.AddRow(QStringLiteral("nameRow"), QStringLiteral("Наименование"), TEditorKind::Line);
    TPropertyRow* fax = grid.AddRow(QStringLiteral("faxRow"), QStringLiteral("Факс"), TEditorKind::Line);
    grid.show();
    grid.activateWindow();
    // Focus moves between widgets just in an active window. Without the wait the focus changes
    // below might not happen, and nothing would be committed.
    QVERIFY(QTest::qWaitForWindowActive(&grid));
    QSignalSpy changed(&grid, &TPropertyGrid::changed);
    QSignalSpy valueChanged(&grid, &TPropertyGrid::valueChanged);
    QSignalSpy rowValueChanged(name, &TPropertyRow::valueChanged);

    grid.SetFocusedRow(name);
    QCOMPARE(grid.FocusedRow(), name);
    typeInto(name->Editor(), QStringLiteral("Иванов"));
    // Six letters typed, so six "changed" signals, while the committed value stays as it was.
    QCOMPARE(changed.count(), 6);  // each key
    QCOMPARE(valueChanged.count(), 0);
    QVERIFY(name->IsModified());
    QCOMPARE(name->Value().toString(), QString());  // not committed yet

    grid.SetFocusedRow(fax);  // the focus leaves the row
    QCOMPARE(name->Value().toString(), QStringLiteral("Иванов"));
    QCOMPARE(valueChanged.count(), 1);
    QCOMPARE(valueChanged.at(0).at(0).value<TPropertyRow*>(), name);
    // The same commit is reported twice, by the grid with the row as argument and by the row
    // itself, once each.
    QCOMPARE(rowValueChanged.count(), 1);
    QCOMPARE(grid.FocusedRow(), fax);

    // Enter commits a one-line editor.
    typeInto(fax->Editor(), QStringLiteral("12"));
    QTest::keyClick(fax->Editor(), Qt::Key_Return);
    QCOMPARE(fax->Value().toString(), QStringLiteral("12"));
    // The second commit in all: the first was the name, this one the fax.
    QCOMPARE(valueChanged.count(), 2);

    // Escape drops what was typed.
    typeInto(fax->Editor(), QStringLiteral("3"));
    QTest::keyClick(fax->Editor(), Qt::Key_Escape);
    // Back to the committed "12", and not to the empty text the row began with.
    QCOMPARE(lineOf(fax)->text(), QStringLiteral("12"));
    QVERIFY(!fax->IsModified());

    // Typing the same value again commits without "value changed".
    grid.SetFocusedRow(name);
    // setText stands in for retyping. The value is equal to the committed one, so the count below
    // stays at 2.
    lineOf(name)->setText(QStringLiteral("Иванов"));
    grid.SetFocusedRow(fax);
    QCOMPARE(valueChanged.count(), 2);
  }

  void memoCommitsOnFocusNotOnEnter() {
    TPropertyGrid grid;
    TPropertyRow* memo = grid.AddRow(QStringLiteral("dopInfoRow"), QStringLiteral("Доп."), TEditorKind::Memo);
    TPropertyRow* other = grid.AddRow(QStringLiteral("other"), QStringLiteral("Другое"), TEditorKind::Line);
    memo->SetMemoHeight(33);
    // The height goes to the editor exactly as given.
    QCOMPARE(memo->Editor()->height(), 33);
    grid.show();
    grid.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&grid));
    grid.SetFocusedRow(memo);
    typeInto(memo->Editor(), QStringLiteral("строка"));
    // In a memo Return belongs to the text and adds a line break, so it cannot commit as it does
    // in a one-line row. The value is still empty after both words and arrives whole when the
    // focus leaves.
    QTest::keyClick(memo->Editor(), Qt::Key_Return);
    typeInto(memo->Editor(), QStringLiteral("вторая"));
    QCOMPARE(memo->Value().toString(), QString());
    grid.SetFocusedRow(other);
    QCOMPARE(memo->Value().toString(), QStringLiteral("строка\nвторая"));
  }

  void commitEditCommitsEveryTypedRow() {
    TPropertyGrid grid;
    TPropertyRow* a = grid.AddRow(QStringLiteral("a"), QStringLiteral("А"), TEditorKind::Line);
    TPropertyRow* d = grid.AddRow(QStringLiteral("d"), QStringLiteral("Дата"), TEditorKind::Date);
    TPropertyRow* n = grid.AddRow(QStringLiteral("n"), QStringLiteral("Число"), TEditorKind::Money);
    // The date row gets a value first, so that its becoming empty later is a visible change.
    d->SetValue(QDate(2024, 1, 1));
    // The three texts are set without any focus change and the grid is not even shown, so
    // CommitEdit has to find the edited rows by itself and not rely on a focused one.
    lineOf(a)->setText(QStringLiteral("Ёлка"));
    lineOf(d)->setText(QStringLiteral("40.40.2024"));  // no date: the row becomes empty
    lineOf(n)->setText(QStringLiteral("1 000,456"));
    // An unreadable date does not make the call fail. Callers that treat true as "all input was
    // understood" would be mistaken.
    QVERIFY(grid.CommitEdit());
    QCOMPARE(a->Value().toString(), QStringLiteral("Ёлка"));
    QVERIFY(d->Value().toDate().isNull());
    QCOMPARE(d->Text(), QString());
    // "1 000,456" is read as 1000.456 and rounded to two decimals as it is committed, so the
    // stored sum equals the one shown.
    QCOMPARE(n->Value().toDouble(), 1000.46);
    QCOMPARE(lineOf(n)->text(), QStringLiteral("1 000.46"));
  }

  void validateRefusesOrChangesTheValue() {
    ScriptedPrompter prompter;
    TPropertyGrid grid;
    TPropertyRow* inn = grid.AddRow(QStringLiteral("innRow"), QStringLiteral("ИНН"), TEditorKind::Line);
    TPropertyRow* housing = grid.AddRow(QStringLiteral("housingRow"), QStringLiteral("Корпус"), TEditorKind::Line);
    inn->SetValue(QStringLiteral("7700000000"));
    // The grid's signal serves all rows and passes the row along, while the row's own signal, used
    // below, needs no such filter. Both hand over a pointer to one validation object. The handlers
    // run directly and fill it in before Commit reads the answer, so a queued connection would
    // answer too late.
    connect(&grid, &TPropertyGrid::validate, this, [](TPropertyRow* row, TPropertyValidation* v) {
      // Returning without touching the object lets the other rows through unchanged.
      if (row->objectName() != QLatin1String("innRow")) return;
      if (v->Value.toString().contains(QLatin1Char('x'))) {
        v->Accept = false;
        v->Error = QStringLiteral("ИНН состоит из цифр");
      }
    });
    connect(housing, &TPropertyRow::validate, this,
            [](TPropertyValidation* v) { v->Value = v->Value.toString().toUpper(); });
    QSignalSpy valueChanged(&grid, &TPropertyGrid::valueChanged);

    lineOf(inn)->setText(QStringLiteral("77x"));
    // A refusal shows as false, brings the old value back into the editor and puts the handler's
    // error text before the user. The value did not change, so no signal is sent.
    QVERIFY(!inn->Commit());
    QCOMPARE(inn->Value().toString(), QStringLiteral("7700000000"));
    QCOMPARE(lineOf(inn)->text(), QStringLiteral("7700000000"));
    QCOMPARE(valueChanged.count(), 0);
    QVERIFY(prompter.Saw(QStringLiteral("ИНН состоит из цифр")));

    lineOf(housing)->setText(QStringLiteral("корп. а"));
    QVERIFY(grid.CommitEdit());
    // What the handler left in Value is what gets stored and shown, not the text that was typed.
    QCOMPARE(housing->Value().toString(), QStringLiteral("КОРП. А"));
    QCOMPARE(lineOf(housing)->text(), QStringLiteral("КОРП. А"));
    // The one signal belongs to the housing row. The refused number added none.
    QCOMPARE(valueChanged.count(), 1);
  }

  void categoriesAndHiddenRows() {
    TPropertyGrid grid;
    TPropertyRow* main = grid.AddCategory(QStringLiteral("mainCategory"), QStringLiteral("Основные"));
    TPropertyRow* other = grid.AddCategory(QStringLiteral("otherCategory"), QStringLiteral("Дополнительные параметры"));
    TPropertyRow* a = grid.AddRow(QStringLiteral("a"), QStringLiteral("А"), TEditorKind::Line, main);
    TPropertyRow* p = grid.AddRow(QStringLiteral("p"), QStringLiteral("П"), TEditorKind::Line, other);
    TPropertyRow* b = grid.AddRow(QStringLiteral("b"), QStringLiteral("Б"), TEditorKind::Line, main);
    // A row joins the end of its own category.
    QCOMPARE(grid.Rows(), (QVector<TPropertyRow*>{main, a, b, other, p}));
    // The category's own row is not part of its list.
    QCOMPARE(grid.RowsOf(main), (QVector<TPropertyRow*>{a, b}));
    QCOMPARE(grid.findChild<TPropertyRow*>(QStringLiteral("b")), b);
    QCOMPARE(grid.Row(QStringLiteral("p")), p);
    // isVisible is true just for widgets in a shown window, so without this line the checks for
    // visible rows would fail.
    grid.show();

    // A row carries its own visibility apart from the folding of its category, and is seen when
    // both allow it. Keeping them apart lets the unfolding below bring back a and still leave b
    // hidden.
    b->SetRowVisible(false);
    QVERIFY(!b->isVisible());
    main->SetExpanded(false);
    QVERIFY(!a->isVisible());
    main->SetExpanded(true);
    QVERIFY(a->isVisible());
    QVERIFY(!b->isVisible());  // hidden stays hidden
    b->SetRowVisible(true);
    QVERIFY(b->isVisible());
    // A click on the category folds it.
    QTest::mouseClick(main, Qt::LeftButton);
    QVERIFY(!main->IsExpanded());
    QVERIFY(!b->isVisible());
    // b was made visible again above, so this second click brings it back together with its
    // category.
    QTest::mouseClick(main, Qt::LeftButton);
    QVERIFY(b->isVisible());

    // Rows added at run time, and removed again.
    TPropertyRow* q = grid.AddRow(QStringLiteral("q"), QStringLiteral("Q"), TEditorKind::Line, other);
    QCOMPARE(grid.RowsOf(other), (QVector<TPropertyRow*>{p, q}));
    // Clears the rows but leaves the category in place, ready for new ones.
    grid.ClearCategory(other);
    QVERIFY(grid.RowsOf(other).isEmpty());
    QCOMPARE(grid.Rows(), (QVector<TPropertyRow*>{main, a, b, other}));
    // Removing a category takes its rows a and b along, so just the other category remains.
    grid.RemoveRow(main);
    QCOMPARE(grid.Rows(), (QVector<TPropertyRow*>{other}));
  }

  void readOnlyRowsAndGrid() {
    TPropertyGrid grid;
    TPropertyRow* owner = grid.AddRow(QStringLiteral("VladelecRow"), QStringLiteral("Создан"), TEditorKind::FixedCombo);
    TPropertyRow* memo = grid.AddRow(QStringLiteral("memo"), QStringLiteral("Memo"), TEditorKind::Memo);
    TPropertyRow* date = grid.AddRow(QStringLiteral("date"), QStringLiteral("Дата"), TEditorKind::Date);
    owner->SetItems({QStringLiteral("admin"), QStringLiteral("иван")});
    // The rights table makes a row read-only through its "readOnly" property.
    RoleRights::ApplyEffect(owner, TRightEffect::ReadOnly);
    QVERIFY(owner->IsReadOnly());
    QVERIFY(lineOf(owner)->isReadOnly());
    owner->Editor()->setFocus();
    // The popup is asked for outright, since a read-only list has to refuse to open and not merely
    // ignore the pick.
    static_cast<QComboBox*>(owner->Editor())->showPopup();
    QVERIFY(!static_cast<QComboBox*>(owner->Editor())->view()->isVisible());

    // The grid has a switch of its own beside the one in each row, and a row is read-only when
    // either is on. Turning the grid's switch off frees memo and date, but owner stays locked by
    // its own.
    grid.SetReadOnly(true);
    QVERIFY(static_cast<QPlainTextEdit*>(memo->Editor())->isReadOnly());
    QVERIFY(lineOf(date)->isReadOnly());
    grid.SetReadOnly(false);
    QVERIFY(!static_cast<QPlainTextEdit*>(memo->Editor())->isReadOnly());
    QVERIFY(!lineOf(date)->isReadOnly());
    QVERIFY(owner->IsEffectivelyReadOnly());  // the row's own switch stays

    // Switching a row to read-only drops what was typed.
    lineOf(date)->setText(QStringLiteral("01.01.2020"));
    date->SetReadOnly(true);
    QVERIFY(!date->IsModified());
    // The date row has no committed value, so dropping the typed date leaves it empty.
    QCOMPARE(lineOf(date)->text(), QString());
  }

  void comboStyleChangesAtRunTime() {
    TPropertyGrid grid;
    TPropertyRow* type = grid.AddRow(QStringLiteral("typeRow"), QStringLiteral("Тип"), TEditorKind::EditCombo);
    int asked = 0;
    // The list comes from a function and not from fixed items. The counter shows how often the
    // grid asks for it.
    type->SetItemsSource([&asked] {
      ++asked;
      return QStringList{QStringLiteral("Дилер"), QStringLiteral("Покупатель")};
    });
    type->SetValue(QStringLiteral("Партнёр"));  // a value that is not in the list is shown as it is
    auto* combo = static_cast<QComboBox*>(type->Editor());
    QCOMPARE(combo->currentText(), QStringLiteral("Партнёр"));
    QVERIFY(!combo->lineEdit()->isReadOnly());
    // Kept to compare with after the change of kind.
    QWidget* editor = type->Editor();

    type->SetKind(TEditorKind::FixedCombo);
    // Both combo kinds share one QComboBox, so pointers and connections held by others survive
    // this switch. A change to another class of editor, as in editorKindChangesAtRunTime, gives no
    // such promise.
    QCOMPARE(type->Editor(), editor);  // switched in place
    QVERIFY(combo->lineEdit()->isReadOnly());
    QCOMPARE(type->Value().toString(), QStringLiteral("Партнёр"));

    // The list is asked for when it opens; the shown text stays.
    grid.show();
    combo->showPopup();
    // Nothing asked for the list before it opened, neither SetValue nor SetKind, so a costly
    // source is not run for rows that nobody opens.
    QCOMPARE(asked, 1);
    QCOMPARE(combo->count(), 2);
    // Filling a combo box can move its current entry. The value missing from the list has to
    // outlive the filling.
    QCOMPARE(combo->currentText(), QStringLiteral("Партнёр"));
    combo->hidePopup();

    // A pick is a finished edit.
    QSignalSpy changed(type, &TPropertyRow::changed);
    QSignalSpy valueChanged(type, &TPropertyRow::valueChanged);
    // The two steps of a user's pick: the new index, then activated, which setCurrentIndex does
    // not send. Together they must count as a single change of the value.
    combo->setCurrentIndex(1);
    emit combo->activated(1);
    QCOMPARE(type->Value().toString(), QStringLiteral("Покупатель"));
    QVERIFY(changed.count() >= 1);
    // No focus change was needed: the pick commits at once.
    QCOMPARE(valueChanged.count(), 1);

    type->SetKind(TEditorKind::EditCombo);
    QVERIFY(!combo->lineEdit()->isReadOnly());
  }

  void editorKindChangesAtRunTime() {
    TPropertyGrid grid;
    TPropertyRow* row = grid.AddRow(QStringLiteral("paramRow"), QStringLiteral("Параметр"), TEditorKind::Line);
    row->SetValue(QStringLiteral("07.11.2023"));
    row->SetKind(TEditorKind::Date);
    // The editor is now another widget, so a pointer taken before SetKind must not be used here;
    // the test asks for Editor() again each time.
    QVERIFY(qobject_cast<TDateEdit*>(row->Editor()));
    // The value is carried over by its text, read day first, so 07.11 is 7 November. Going back to
    // a line gives the same text again.
    QCOMPARE(row->Value().toDate(), QDate(2023, 11, 7));
    row->SetKind(TEditorKind::Line);
    QVERIFY(!qobject_cast<TDateEdit*>(row->Editor()));
    QCOMPARE(row->Value().toString(), QStringLiteral("07.11.2023"));
    row->SetValue(QStringLiteral("12,5"));
    row->SetKind(TEditorKind::Number);
    // The comma in the carried text is read as a decimal point, as in typed input.
    QCOMPARE(row->Value().toDouble(), 12.5);
    QCOMPARE(row->Kind(), TEditorKind::Number);
  }

  void dateFromCalendarIsCommitted() {
    TPropertyGrid grid;
    TPropertyRow* row = grid.AddRow(QStringLiteral("createDateRow"), QStringLiteral("Дата создания"), TEditorKind::Date);
    QSignalSpy valueChanged(row, &TPropertyRow::valueChanged);
    auto* edit = static_cast<TDateEdit*>(row->Editor());
    edit->setValue(QDate(2024, 2, 29));  // as the calendar does
    QCOMPARE(row->Value().toDate(), QDate(2024, 2, 29));
    // A day taken from the calendar is a finished edit and is committed without waiting for the
    // focus to leave.
    QCOMPARE(valueChanged.count(), 1);
    // Clearing is a finished edit as well and counts as a second change, leaving a null date.
    edit->clearAction()->trigger();
    QVERIFY(row->Value().toDate().isNull());
    QCOMPARE(valueChanged.count(), 2);
  }

  void links_data() {
    // A row is the text of the link, the prefix of the row and the address that must reach the
    // opener.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QString>("url");  // empty: not opened
    QTest::newRow("телефон") << QStringLiteral("+74950000000") << QStringLiteral("tel:")
                             << QStringLiteral("tel:+74950000000");
    QTest::newRow("сайт") << QStringLiteral("example.ru/o-nas") << QStringLiteral("https://")
                          << QStringLiteral("https://example.ru/o-nas");
    // The text already has the scheme, so the prefix is not put before it a second time.
    QTest::newRow("сайт со схемой") << QStringLiteral("https://example.ru") << QStringLiteral("https://")
                                    << QStringLiteral("https://example.ru");
    // With the https prefix a plain http address is upgraded before it is opened.
    QTest::newRow("http становится https") << QStringLiteral("http://example.ru") << QStringLiteral("https://")
                                           << QStringLiteral("https://example.ru");
    QTest::newRow("почта") << QStringLiteral("info@example.ru") << QStringLiteral("mailto:")
                           << QStringLiteral("mailto:info@example.ru");
    // Everything from the question mark on is cut off, so a stored address cannot ask the mail
    // program to attach a file.
    QTest::newRow("почта без вложений") << QStringLiteral("a@b.ru?attach=/etc/passwd") << QStringLiteral("mailto:")
                                        << QStringLiteral("mailto:a@b.ru");
    // A foreign scheme is refused outright and not turned into an https address by the prefix.
    QTest::newRow("file") << QStringLiteral("file:///etc/passwd") << QStringLiteral("https://") << QString();
    QTest::newRow("ftp") << QStringLiteral("ftp://example.ru") << QStringLiteral("https://") << QString();
    QTest::newRow("javascript") << QStringLiteral("javascript:alert(1)") << QStringLiteral("https://") << QString();
    // Blanks alone count as empty, so a bare "tel:" is not opened.
    QTest::newRow("пусто") << QStringLiteral("  ") << QStringLiteral("tel:") << QString();
    // Without a prefix the text has no scheme, and nothing is guessed for it.
    QTest::newRow("без приставки") << QStringLiteral("example.ru") << QString() << QString();
  }
  void links() {
    QFETCH(QString, text);
    QFETCH(QString, prefix);
    QFETCH(QString, url);
    TPropertyGrid grid;
    TPropertyRow* row = grid.AddRow(QStringLiteral("webRow"), QStringLiteral("Web адрес"), TEditorKind::Link);
    row->LinkPrefix = prefix;
    row->SetValue(text);
    QList<QUrl> opened;
    FileOpener::SetOpener([&opened](const QUrl& u) {
      opened << u;
      return true;
    });
    // The action is looked up by its object name inside the editor, so renaming it breaks this
    // test.
    auto* open = row->Editor()->findChild<QAction*>(QStringLiteral("openLinkAction"));
    QVERIFY(open);
    // Goes the way of a user's click. The refusing rows are then tried through OpenLink as well,
    // to see that it reports false.
    open->trigger();
    if (url.isEmpty()) {
      QVERIFY(opened.isEmpty());
      QVERIFY(!row->OpenLink());
    } else {
      QCOMPARE(opened.size(), 1);
      QCOMPARE(opened.first().toString(), url);
    }
    // Whatever the text, only these schemes ever reach the desktop.
    QVERIFY(!TPropertyGrid::OpenUrl(QUrl(QStringLiteral("file:///etc/passwd"))));
    // The grid is stricter than the file opener below it: openerRefusesOtherSchemes shows
    // FileOpener accepting http, while a direct call here is refused. Links still open because
    // LinkUrl has turned http into https by then.
    QVERIFY(!TPropertyGrid::OpenUrl(QUrl(QStringLiteral("http://example.ru"))));
  }

  // Every address goes through the file opener and its one list of schemes:
  // what the list lacks never reaches the desktop, whoever asks.
  void openerRefusesOtherSchemes_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("opened");
    QTest::newRow("file") << "file:///etc/passwd" << false;
    QTest::newRow("javascript") << "javascript:alert(1)" << false;
    QTest::newRow("data") << "data:text/html,<b>x</b>" << false;
    QTest::newRow("smb") << "smb://server/share" << false;
    // An address without a scheme is refused too and is not taken for a local file.
    QTest::newRow("relative") << "index.htm" << false;
    QTest::newRow("https") << "https://example.ru/a" << true;
    QTest::newRow("http") << "http://example.ru/a" << true;
    QTest::newRow("mailto") << "mailto:sales@example.ru" << true;
    QTest::newRow("tel") << "tel:+74950000000" << true;
  }
  void openerRefusesOtherSchemes() {
    QFETCH(QString, address);
    QFETCH(bool, opened);
    QList<QUrl> seen;
    FileOpener::SetOpener([&seen](const QUrl& u) {
      seen << u;
      return true;
    });
    // The answer is false for a refused address, and the installed opener is not called at all.
    // For an accepted one the opener returns true here and the address arrives unchanged.
    QCOMPARE(FileOpener::OpenUrl(QUrl(address)), opened);
    QCOMPARE(seen.size(), opened ? 1 : 0);
    if (opened) QCOMPARE(seen.first().toString(), address);
  }

  void linkCommitsTypedTextBeforeOpening() {
    TPropertyGrid grid;
    TPropertyRow* row = grid.AddRow(QStringLiteral("EMailRow"), QStringLiteral("E-Mail"), TEditorKind::Link);
    row->LinkPrefix = QStringLiteral("mailto:");
    QList<QUrl> opened;
    FileOpener::SetOpener([&opened](const QUrl& u) {
      opened << u;
      return true;
    });
    lineOf(row)->setText(QStringLiteral("sales@example.ru"));
    // LinkUrl already follows the text in the editor, although the test has not committed
    // anything.
    QCOMPARE(row->LinkUrl().toString(), QStringLiteral("mailto:sales@example.ru"));
    QVERIFY(row->OpenLink());
    // Opening the link has also stored the text, so the value and the opened address cannot
    // differ.
    QCOMPARE(row->Value().toString(), QStringLiteral("sales@example.ru"));
    QCOMPARE(opened.first().toString(), QStringLiteral("mailto:sales@example.ru"));
  }

  void rowButton() {
    TPropertyGrid grid;
    TPropertyRow* inn = grid.AddRow(QStringLiteral("MainINNRow"), QStringLiteral("ИНН"), TEditorKind::Line);
    QToolButton* b = inn->AddButton(QStringLiteral("Загрузить по ИНН"));
    int clicks = 0;
    connect(b, &QToolButton::clicked, this, [&clicks] { ++clicks; });
    // Read-only concerns the editors. A button beside a row must still work, so it is not to be
    // disabled along with them.
    grid.SetReadOnly(true);
    b->click();
    QCOMPARE(clicks, 1);
    QCOMPARE(b->text(), QStringLiteral("Загрузить по ИНН"));
  }

  void numbers_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<double>("value");
    QTest::newRow("целое") << QStringLiteral("42") << true << 42.0;
    // Comma and point are both taken as the decimal sign.
    QTest::newRow("запятая") << QStringLiteral("3,25") << true << 3.25;
    QTest::newRow("пробелы") << QStringLiteral("1 000 000.5") << true << 1000000.5;
    QTest::newRow("минус") << QStringLiteral("-0.5") << true << -0.5;
    // The whole text has to be a number. The digits at its start are not taken on their own.
    QTest::newRow("буквы") << QStringLiteral("12абв") << false << 0.0;
    QTest::newRow("две точки") << QStringLiteral("1.2.3") << false << 0.0;
    // Empty is no number for the parser. It is the row that gives empty text its meaning of "no
    // value".
    QTest::newRow("пусто") << QString() << false << 0.0;
  }
  void numbers() {
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(double, value);
    double v = 0;
    QCOMPARE(TPropertyGrid::ParseNumber(text, v), ok);
    // The output is compared on success alone, so callers should not count on what it holds after
    // a refusal.
    if (ok) QCOMPARE(v, value);
  }

  void money_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("ноль") << 0.0 << QStringLiteral("0.00");
    QTest::newRow("тысячи") << 1234.5 << QStringLiteral("1 234.50");
    // The groups are counted from the decimal point and the minus stands right before the first
    // digit, so -9876543.219 becomes "-9 876 543.22".
    QTest::newRow("миллионы") << -9876543.219 << QStringLiteral("-9 876 543.22");
    QTest::newRow("сотня") << 100.0 << QStringLiteral("100.00");
    // The rows from here on are halves in decimal that a double cannot hold exactly. For instance
    // 1.005 is stored as about 1.00499999999999989, so rounding the stored value would give 1.00.
    // The sum a person wrote has to round up to 1.01, and a plain two-decimal print of the double
    // would break these rows.
    QTest::newRow("24.075") << 24.075 << QStringLiteral("24.08");
    QTest::newRow("2.675") << 2.675 << QStringLiteral("2.68");
    QTest::newRow("1.015") << 1.015 << QStringLiteral("1.02");
    QTest::newRow("1.005") << 1.005 << QStringLiteral("1.01");
    QTest::newRow("100.005") << 100.005 << QStringLiteral("100.01");
  }
  void money() {
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(TPropertyGrid::FormatMoney(value), text);
  }

  // A number or money row takes "," and "." and group blanks as typed; a
  // character it cannot take is refused with a word beside the row.
  void typedNumbers_data() {
    // The kind is kept as an int in this table and cast back when the row is added.
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("refusal");
    const int money = int(TEditorKind::Money);
    const QString letter =
        QStringLiteral("Символ «x» не принят: число пишется цифрами, дробная часть — после запятой или точки.");
    QTest::newRow("money 1 234.56") << money << "1 234.56" << 1234.56 << "1 234.56" << QString();
    QTest::newRow("money 1 234,56") << money << "1 234,56" << 1234.56 << "1 234.56" << QString();
    // The no-break blank, common in numbers pasted from documents, counts as a group separator
    // like the ordinary one.
    QTest::newRow("money no-break") << money << "1\u00a0234,56" << 1234.56 << "1 234.56" << QString();
    QTest::newRow("money 1234567,89") << money << "1234567,89" << 1234567.89 << "1 234 567.89" << QString();
    QTest::newRow("money 0,5") << money << "0,5" << 0.5 << "0.50" << QString();
    // Halves round away from zero, so -24.075 becomes -24.08 and mirrors the positive case.
    QTest::newRow("money -24,075") << money << "-24,075" << -24.08 << "-24.08" << QString();
    // Just the refused character is lost: "5" stays and is committed as 5.00, with one message.
    QTest::newRow("money 5x") << money << "5x" << 5.0 << "5.00" << letter;
    // The second comma is refused but the 3 after it is taken, so the editor holds "1,23" and the
    // value is 1.23.
    QTest::newRow("money 1,2,3") << money << "1,2,3" << 1.23 << "1.23"
                                 << QStringLiteral("Символ «,» не принят: число пишется цифрами, дробная часть — после "
                                                   "запятой или точки.");
    QTest::newRow("number 0,5") << int(TEditorKind::Number) << "0,5" << 0.5 << "0.5" << QString();
  }
  void typedNumbers() {
    QFETCH(int, kind);
    QFETCH(QString, typed);
    QFETCH(double, value);
    QFETCH(QString, shown);
    QFETCH(QString, refusal);
    TPropertyGrid grid;
    TPropertyRow* row = grid.AddRow(QStringLiteral("sum"), QStringLiteral("Сумма"), TEditorKind(kind));
    // The signal is named by its text because Editor() is used here as a plain widget. A wrong
    // name would be found just at run time, hence the isValid check; without it, the rows that
    // expect no refusal would pass on a spy that hears nothing.
    QSignalSpy refusals(row->Editor(), SIGNAL(Refused(QString)));
    QVERIFY(refusals.isValid());
    // Typed key by key, since a character is judged as it arrives.
    typeInto(row->Editor(), typed);
    row->Commit();
    QCOMPARE(row->Value().toDouble(), value);
    QCOMPARE(lineOf(row)->text(), shown);
    QStringList told;
    for (const QList<QVariant>& r : refusals) told << r.at(0).toString();
    // Compares the full list of messages, so a repeated or an extra refusal fails as well as a
    // missing one.
    QCOMPARE(told, refusal.isEmpty() ? QStringList() : QStringList{refusal});
  }

  void invalidNumberKeepsTheValue() {
    TPropertyGrid grid;
    TPropertyRow* row = grid.AddRow(QStringLiteral("sum"), QStringLiteral("Сумма"), TEditorKind::Number);
    row->SetValue(5);
    // setText goes round the check on keys, so a text with two points gets as far as Commit. There
    // it is not a number, and the row keeps its 5.
    lineOf(row)->setText(QStringLiteral("1.2.3"));
    row->Commit();
    QCOMPARE(row->Value().toDouble(), 5.0);
    // An empty text, unlike a bad one, is a real answer: it clears the value to an invalid
    // QVariant and does not keep the 5.
    lineOf(row)->setText(QString());
    row->Commit();
    QVERIFY(!row->Value().isValid());
  }
};

ORVANTA_TEST_MAIN(TestPropertyGrid);

}  // namespace tst_propertygrid
#include "tst_propertygrid.moc"
