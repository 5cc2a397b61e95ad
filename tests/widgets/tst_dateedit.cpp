// The nullable date edit: empty value, typed dates, the calendar and the
// clear button.
#include <QAction>
#include <QCalendarWidget>
#include <QSignalSpy>
#include <QtTest>

#include "Seams.h"
#include "TDateEdit.h"
#include "TestRegistry.h"

namespace tst_dateedit {

// The tests drive a TDateEdit through its setters, typed keys, actions and calendar, then check
// text, value and valueChanged. Each test builds its own edit, so the one thing shared between
// them is the clock behind Seams.
class TestDateEdit : public QObject {
  Q_OBJECT
private slots:
  // Qt runs this after each test and each data row, even when a check has returned early, so the
  // clock fixed by calendarPicksADate cannot reach the next test.
  void cleanup() { Seams::SetNow({}); }

  void startsEmpty() {
    TDateEdit e;
    QVERIFY(e.value().isNull());
    QVERIFY(e.isNull());
    QVERIFY(e.text().isEmpty());
    QVERIFY(!e.clearAction()->isVisible());
  }

  void parse_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDate>("date");
    QTest::newRow("dd.MM.yyyy") << "15.03.2024" << QDate(2024, 3, 15);
    QTest::newRow("d.M.yyyy") << "5.3.2024" << QDate(2024, 3, 5);
    // The two rows fix both centuries: 24 is read as 2024, but 87 as 1987 and not 2087.
    QTest::newRow("two-digit year") << "01.02.24" << QDate(2024, 2, 1);
    QTest::newRow("two-digit old year") << "01.02.87" << QDate(1987, 2, 1);
    QTest::newRow("leap day") << "29.02.2024" << QDate(2024, 2, 29);
    QTest::newRow("no leap day") << "29.02.2023" << QDate();
    QTest::newRow("month 13") << "01.13.2024" << QDate();
    QTest::newRow("blank") << "   " << QDate();
    QTest::newRow("digits only") << "15032024" << QDate();
  }
  void parse() {
    QFETCH(QString, text);
    QFETCH(QDate, date);
    QCOMPARE(TDateEdit::parse(text), date);
  }

  void setValueShowsAndClears() {
    TDateEdit e;
    QSignalSpy spy(&e, &TDateEdit::valueChanged);
    e.setValue(QDate(2024, 1, 9));
    QCOMPARE(e.text(), QStringLiteral("09.01.2024"));
    QCOMPARE(e.value(), QDate(2024, 1, 9));
    QVERIFY(e.clearAction()->isVisible());
    // Setting the same date again must stay silent: the count is still 1 after two calls, and only
    // the clearing below makes it 2.
    e.setValue(QDate(2024, 1, 9));
    QCOMPARE(spy.count(), 1);
    e.clearAction()->trigger();
    QVERIFY(e.value().isNull());
    QVERIFY(e.text().isEmpty());
    QCOMPARE(spy.count(), 2);
    e.setValue(QDate(2024, 2, 30));  // invalid: empty
    QVERIFY(e.isNull());
  }

  void typedTextIsCommitted_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QDate>("value");
    QTest::newRow("short date is normalised") << "1.2.2024" << "01.02.2024" << QDate(2024, 2, 1);
    QTest::newRow("not a date keeps the old value") << "31.02.2024" << "10.10.2023" << QDate(2023, 10, 10);
    QTest::newRow("emptied") << "" << "" << QDate();
  }
  void typedTextIsCommitted() {
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(QDate, value);
    TDateEdit e;
    e.setValue(QDate(2023, 10, 10));
    e.show();
    e.setFocus();
    e.selectAll();
    // Delete on the whole selection empties the edit first. In the "emptied" row nothing is typed
    // after it, so Return commits an empty text and the value becomes null.
    QTest::keyClick(&e, Qt::Key_Delete);
    QTest::keyClicks(&e, typed);
    QTest::keyClick(&e, Qt::Key_Return);
    QCOMPARE(e.text(), shown);
    QCOMPARE(e.value(), value);
  }

  // A handler that runs while the text is still being typed reads what the
  // edit shows, not the value before the typing.
  void uncommittedTextIsRead_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QDate>("value");
    QTest::newRow("a date") << "1.2.2024" << QDate(2024, 2, 1);
    QTest::newRow("half a date keeps the old value") << "1.2." << QDate(2023, 10, 10);
    QTest::newRow("not a date keeps the old value") << "31.02.2024" << QDate(2023, 10, 10);
    QTest::newRow("emptied") << "" << QDate();
  }
  // No Return is pressed here, so value() has to parse the text itself: "1.2.2024" already reads
  // as 1 February, while "1.2." falls back to 10.10.2023.
  void uncommittedTextIsRead() {
    QFETCH(QString, typed);
    QFETCH(QDate, value);
    TDateEdit e;
    e.setValue(QDate(2023, 10, 10));
    QSignalSpy spy(&e, &TDateEdit::valueChanged);
    e.selectAll();
    QTest::keyClick(&e, Qt::Key_Delete);
    QTest::keyClicks(&e, typed);
    QCOMPARE(e.value(), value);
    QCOMPARE(e.isNull(), value.isNull());
    QCOMPARE(spy.count(), 0);  // nothing is committed before editing ends
  }

  void lettersAreNotTyped() {
    TDateEdit e;
    // Letters are dropped one by one and the rest stays in order: of "1a2.b" the edit keeps "12.".
    QTest::keyClicks(&e, QStringLiteral("1a2.b"));
    QCOMPARE(e.text(), QStringLiteral("12."));
  }

  void calendarPicksADate() {
    // The clock is fixed, otherwise the day at which an empty edit opens would change with the
    // date of the run.
    Seams::SetNow([] { return QDateTime(QDate(2024, 3, 15), QTime(12, 0)); });
    TDateEdit e;
    e.show();
    e.showCalendar();
    QCalendarWidget* cal = e.calendarPopup();
    QVERIFY(cal->isVisible());
    QCOMPARE(cal->selectedDate(), QDate(2024, 3, 15));  // an empty edit opens at today
    // The signal is emitted directly, so the test needs no pixel position of a day cell.
    emit cal->clicked(QDate(2024, 3, 20));
    QVERIFY(!cal->isVisible());
    QCOMPARE(e.value(), QDate(2024, 3, 20));
    QCOMPARE(e.text(), QStringLiteral("20.03.2024"));

    // On reopening, the edit's own date wins over today: the 20th is selected, not the 15th of the
    // fixed clock.
    e.showCalendar();
    QCOMPARE(cal->selectedDate(), QDate(2024, 3, 20));
    cal->hide();
  }

  void readOnlyHasNoButtons() {
    TDateEdit e;
    e.setValue(QDate(2024, 5, 1));
    e.setReadOnly(true);
    QVERIFY(!e.calendarAction()->isVisible());
    QVERIFY(!e.clearAction()->isVisible());
    // Hiding the button is not enough: showCalendar called from code must not open the popup of a
    // read-only edit either.
    e.showCalendar();
    QVERIFY(!e.calendarPopup()->isVisible());
  }
};

ORVANTA_TEST_MAIN(TestDateEdit);

}  // namespace tst_dateedit
#include "tst_dateedit.moc"
