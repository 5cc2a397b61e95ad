// The history journal window: lines, clearing by an administrator only, the
// period, and the Excel export read back from the workbook.
#include <QPushButton>
#include <QTableView>
#include <QtTest>

#include "Journal.h"
#include "ScriptedPrompter.h"
#include "Seams.h"
#include "TConnection.h"
#include "TDataSet.h"
#include "TDataSetModel.h"
#include "TGrid.h"
#include "TXlsxReader.h"
#include "TDateEdit.h"
#include "THistoryJournal.h"
#include "TSession.h"
#include "TestSession.h"
#include "TestTree.h"
#include "UsersAdmin.h"
#include "TestRegistry.h"

namespace tst_journalwindow {

namespace {
// Exercises the history journal window and the Journal routines behind it on a fresh database for
// each test. Entries go in through Journal::AddEntry or the window's own AddEntry and are read
// back by plain SQL, through the window's list query or from the exported workbook. Tests that
// depend on dates fix the clock through Seams::SetNow before the window is built, because both the
// entry stamps and the window's first period come from it. Answers for the scripted prompter have
// to be queued before the command that asks.
QDateTime at(const QString& text) { return QDateTime::fromString(text, QStringLiteral("dd.MM.yyyy HH:mm:ss")); }

// Leaves the clock standing at the given moment after it returns, so a test that then opens the
// window has to set its own "now" again. The text is captured by value because the clock function
// outlives this call.
void addAt(TConnection& db, const QString& when, int user, const QString& kind, const QString& text) {
  Seams::SetNow([when] { return at(when); });
  Journal::AddEntry(db, user, kind, 77, text);
}

// Counts in the table itself, so the result does not depend on the window's period or on when its
// list was last read.
int lines(TConnection& db) { return db.Scalar(QStringLiteral("SELECT COUNT(*) FROM HistoryJournal")).toInt(); }
}  // namespace

class TestJournalWindow : public QObject {
  Q_OBJECT
  std::unique_ptr<TestTree> tree;
  std::unique_ptr<TConnection> db;

private slots:
  // Each test starts as user 1 with the administrator role; a test about other roles logs in again
  // over this.
  void init() {
    tree = std::make_unique<TestTree>();
    db = tree->Connect();
    LogInAs(1, kRoleAdmin);
  }
  // The empty function takes the fixed clock away, and the connection goes before the tree it was
  // opened from. The session is shared by the tests, so a role left in it would reach the next
  // one.
  void cleanup() {
    Seams::SetNow({});
    db.reset();
    tree.reset();
    Tests::Session().Clear();
  }

  void addEntryWritesOneLine() {
    Seams::SetNow([] { return at(QStringLiteral("15.03.2024 10:20:30")); });
    THistoryJournal w(db.get(), Tests::Session());
    // No user is passed here: the 1 expected in f_user below comes from the session that init
    // filled. The quotes inside the text must come back unchanged.
    w.AddEntry(QStringLiteral("Клиент"), 12345678, QStringLiteral("Для клиента \"Ромашка\" Изменено наименование на \"Лютик\""));
    TDataSet q(db.get());
    q.SQL = QStringLiteral("SELECT * FROM HistoryJournal");
    q.Open();
    QCOMPARE(q.RecordCount(), 1);
    QCOMPARE(q.Value(QStringLiteral("f_type")).toString(), QStringLiteral("Клиент"));
    QCOMPARE(q.Value(QStringLiteral("f_objectId")).toInt(), 12345678);
    QCOMPARE(q.Value(QStringLiteral("f_dateTime")).toDateTime(), at(QStringLiteral("15.03.2024 10:20:30")));
    QCOMPARE(q.Value(QStringLiteral("f_user")).toInt(), 1);
    QCOMPARE(q.Value(QStringLiteral("f_Text")).toString(),
             QStringLiteral("Для клиента \"Ромашка\" Изменено наименование на \"Лютик\""));
  }

  void clearIsForAdministrators_data() {
    QTest::addColumn<QString>("role");
    QTest::addColumn<bool>("clears");
    QTest::newRow("администратор") << kRoleAdmin << true;
    QTest::newRow("пользователь") << kRoleUser << false;
    QTest::newRow("гость") << kRoleGuest << false;
  }
  void clearIsForAdministrators() {
    QFETCH(QString, role);
    QFETCH(bool, clears);
    // Noon on 15.03.2024 puts the entries inside the period the window opens with, 01.03 to 16.03,
    // so the list count can equal the table count.
    Seams::SetNow([] { return at(QStringLiteral("15.03.2024 12:00:00")); });
    Journal::AddEntry(*db, 1, QStringLiteral("Товар"), 1, QStringLiteral("а"));
    Journal::AddEntry(*db, 1, QStringLiteral("Товар"), 2, QStringLiteral("б"));
    // The user stays number 1 and just the role changes, so any difference in the outcome is due
    // to the role.
    LogInAs(1, role);

    // The plain routine.
    QCOMPARE(Journal::Clear(*db, Tests::Session()), clears);
    QCOMPARE(lines(*db), clears ? 0 : 2);

    // The window: the button shows for administrators only, and the command
    // itself refuses anyone else, asking nothing and deleting nothing.
    Journal::AddEntry(*db, 1, QStringLiteral("Товар"), 3, QStringLiteral("в"));
    // An administrator has cleared the first two lines, which leaves 1 here; for the other roles
    // nothing went, which makes 3.
    const int before = lines(*db);
    ScriptedPrompter prompter;
    THistoryJournal w(db.get(), Tests::Session());
    w.show();
    QCOMPARE(w.btnClear->isVisible(), clears);
    QCOMPARE(w.ListQuery()->RecordCount(), before);
    // "Yes" is queued for every role, so a refusal cannot be the result of a missing answer.
    prompter.Answer(true);
    // The handler is called directly because the command must check the role itself and not rely
    // on the button being hidden.
    w.btnClearClick();
    QCOMPARE(prompter.Texts(), clears ? QStringList{QStringLiteral("Удалить историю изменений?")}
                                      : QStringList{UsersAdmin::AdminOnlyText()});
    QCOMPARE(lines(*db), clears ? 0 : before);
    // The list has to be read again by the clear command: for an administrator it drops from 1 to
    // 0 without a press of Refresh.
    QCOMPARE(w.ListQuery()->RecordCount(), clears ? 0 : before);
  }

  void clearAnsweredNoKeepsLines() {
    Journal::AddEntry(*db, 1, QStringLiteral("Товар"), 1, QStringLiteral("а"));
    ScriptedPrompter prompter;
    THistoryJournal w(db.get(), Tests::Session());
    prompter.Answer(false);
    w.btnClearClick();
    // One prompt means the question alone, with no message after the "No".
    QCOMPARE(prompter.shown.size(), 1);
    QCOMPARE(lines(*db), 1);
  }

  void windowKeepsItsPeriod() {
    Seams::SetNow([] { return at(QStringLiteral("15.03.2024 12:00:00")); });
    ScriptedPrompter prompter;
    THistoryJournal w(db.get(), Tests::Session());
    QCOMPARE(w.btnClear->text(), QStringLiteral("Удалить историю изменений"));
    w.show();
    // With the clock at 15.03.2024 the window proposes 01.03 to 16.03, so lines written today are
    // inside the period.
    QCOMPARE(w.dateFrom->text(), QStringLiteral("01.03.2024"));
    QCOMPARE(w.dateTo->text(), QStringLiteral("16.03.2024"));
    // The column is found by its field name, so the check survives a change in the column order.
    QCOMPARE(w.grid->Model()->headerData(w.grid->Model()->FieldColumn(QStringLiteral("f_dateTime")), Qt::Horizontal).toString(),
             QStringLiteral("Дата/Время"));
    w.hide();

    w.dateFrom->setValue(QDate(2024, 2, 1));
    // The new line is stamped 15.03.2024 and lies inside the widened period from 01.02, so its
    // absence from the list below is not the filter's doing.
    w.AddEntry(QStringLiteral("Клиент"), 5, QStringLiteral("новая строка"));
    w.show();  // a later show keeps the period and the last list
    QCOMPARE(w.dateFrom->value(), QDate(2024, 2, 1));
    // The list was read at the first show, when the table was still empty; Refresh is what brings
    // the line in.
    QCOMPARE(w.ListQuery()->RecordCount(), 0);
    w.btnRefresh->click();
    QCOMPARE(w.ListQuery()->RecordCount(), 1);
  }

  void exportReadsBack() {
    db->Exec(QStringLiteral("INSERT INTO Users (f_Login, f_Access) VALUES ('Кузнецова', 'пользователь')"));
    // Must directly follow the insert, since any other insert on this connection would change the
    // id returned.
    const int user = int(db->LastInsertId());
    // The older entry is written first, so the newest-first order expected in the workbook cannot
    // be mere insertion order.
    addAt(*db, QStringLiteral("14.03.2024 08:30:00"), user, QStringLiteral("Оплаты для продажа"),
          QStringLiteral("Добавлена оплата 1 500,00"));
    addAt(*db, QStringLiteral("15.03.2024 09:00:00"), 1, QStringLiteral("Клиент"),
          QStringLiteral("Для клиента \"ООО «Ёж»\" Изменено наименование на \"Ёж и К\""));
    // addAt left the clock at 09:00 of the 15th; it is set again here so that the window's "now"
    // is chosen by the test.
    Seams::SetNow([] { return at(QStringLiteral("15.03.2024 12:00:00")); });

    QTemporaryDir dir;
    // Given without an extension on purpose: the export is expected to add ".xlsx" itself.
    const QString target = dir.filePath(QStringLiteral("журнал"));
    ScriptedPrompter prompter;
    THistoryJournal w(db.get(), Tests::Session());
    w.show();
    prompter.Answer(target);
    w.btnExport->click();
    QVERIFY(prompter.Saw(QStringLiteral("Excel (*.xlsx)")));
    const QString file = target + QStringLiteral(".xlsx");
    QVERIFY(QFile::exists(file));

    const TXlsxSheet sheet = TXlsxReader::ReadSheet(file);
    QCOMPARE(sheet.Name, QStringLiteral("Журнал изменений"));
    // One heading row and the two entries make 3 rows.
    QCOMPARE(sheet.RowCount(), 3);
    QCOMPARE(sheet.ColumnCount(), 4);
    const QStringList captions = {QStringLiteral("Пользователь"), QStringLiteral("Дата/Время"), QStringLiteral("Тип"),
                                  QStringLiteral("Изменение")};
    for (int c = 0; c < 4; ++c) QCOMPARE(sheet.Text(0, c), captions[c]);
    // Newest first, as the list shows them.
    QCOMPARE(sheet.Text(1, 0), QStringLiteral("admin"));
    QCOMPARE(sheet.Value(1, 1).toDateTime(), at(QStringLiteral("15.03.2024 09:00:00")));
    QCOMPARE(sheet.Text(1, 2), QStringLiteral("Клиент"));
    QCOMPARE(sheet.Text(1, 3), QStringLiteral("Для клиента \"ООО «Ёж»\" Изменено наименование на \"Ёж и К\""));
    // The user column holds the login that belongs to the stored user id, not the number.
    QCOMPARE(sheet.Text(2, 0), QStringLiteral("Кузнецова"));
    QCOMPARE(sheet.Value(2, 1).toDateTime(), at(QStringLiteral("14.03.2024 08:30:00")));
    QCOMPARE(sheet.Text(2, 2), QStringLiteral("Оплаты для продажа"));
    QCOMPARE(sheet.Text(2, 3), QStringLiteral("Добавлена оплата 1 500,00"));
  }

  void exportCancelledWritesNothing() {
    QTemporaryDir dir;
    ScriptedPrompter prompter;
    THistoryJournal w(db.get(), Tests::Session());
    w.btnExportClick();
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), 0);
    // No answer was queued, which the prompter treats as a cancelled dialog. One prompt in all
    // means no message follows the cancel.
    QCOMPARE(prompter.shown.size(), 1);
    // The dialog proposes a file name (in the documents folder, by the prompter).
    QCOMPARE(prompter.proposed, QStringList{QStringLiteral("Журнал изменений.xlsx")});
  }
};

ORVANTA_TEST_MAIN(TestJournalWindow);

}  // namespace tst_journalwindow
#include "tst_journalwindow.moc"
