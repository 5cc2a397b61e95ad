// The list model and the grid widget over a real database file: display
// texts, sorting, the filter row with Cyrillic case, footer sums, selected
// keys, dragging, layout files, .xlsx export read back, printing to PDF.
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QProcess>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

#include "Errors.h"
#include "TConnection.h"
#include "TDataSet.h"
#include "TDataSetModel.h"
#include "TGrid.h"
#include "TXlsxReader.h"
#include "TestRegistry.h"

namespace tst_grid {

namespace {

// Reads without the Text flag, so "\r\n" line ends reach the comparison in widthLists unchanged. A
// file that cannot be opened gives an empty string, which the caller's own check then reports.
QString readText(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(f.readAll());
}

// QVERIFY returns from this helper only: a failed open marks the test as failed, but the calling
// test still runs on. The bytes go out as given, with no line end translation.
void writeText(const QString& path, const QString& text) {
  QFile f(path);
  QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(text.toUtf8());
}

// Needs the pdftotext program on the PATH; the last "-" sends the text to standard output. If the
// program does not start or takes over a minute, the result is empty and the first text check in
// printToPdf fails.
QString pdfText(const QString& path) {
  QProcess p;
  p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
  if (!p.waitForFinished(60000)) return {};
  return QString::fromUtf8(p.readAllStandardOutput());
}

// Collects one field from top to bottom as the grid shows it, after sorting and filter, so one
// comparison checks both which rows are left and their order. The texts are display texts, not
// stored values.
QStringList column(const TGrid& g, const QString& field) {
  QStringList out;
  const int c = g.Model()->FieldColumn(field);
  for (int r = 0; r < g.RowCount(); ++r) out << g.Model()->Text(r, c);
  return out;
}

}  // namespace

// Checks the list model and the grid against a real table. Before each test and each data row,
// init builds a new database with the same five rows; a test then calls open to run a statement
// and, where it needs a widget, makeGrid to put a grid on the data set. The folder lives as long
// as the test object, so a test that depends on a file being absent removes it first. Expected
// values throughout rest on the five rows and their keys 1 to 5.
class TestGrid : public QObject {
  Q_OBJECT
  QTemporaryDir dir;
  // The data set is built on the connection's plain pointer. Members are destroyed in reverse
  // order, so declaring ds after db makes it go first; keep this order.
  std::unique_ptr<TConnection> db;
  std::unique_ptr<TDataSet> ds;

  // The default statement sorts by f_Id, so data set row 0 is key 1 (Ёлка) and row 4 is key 5
  // (Zeta). Called again under a living grid, it replaces the statement and the grid has to
  // follow.
  void open(const QString& sql = QStringLiteral("SELECT * FROM T ORDER BY f_Id")) {
    ds->SQL = sql;
    ds->Open();
  }

  // A grid on the test rows with the captions of a client list.
  std::unique_ptr<TGrid> makeGrid() {
    auto g = std::make_unique<TGrid>();
    g->SetCaption(QStringLiteral("f_Name"), QStringLiteral("Наименование"));
    g->SetCaption(QStringLiteral("f_Summ"), QStringLiteral("Сумма"));
    g->SetCaption(QStringLiteral("f_Date"), QStringLiteral("Дата"));
    // The captions are given before the grid has any columns and must still apply once the data
    // set is attached. f_Id, f_Flag and f_Num get none, so they appear under their field names, as
    // the export test expects. The grid is handed a plain pointer, so ds has to outlive it.
    g->SetDataSet(ds.get());
    g->resize(800, 400);
    return g;
  }

private slots:
  // The order matters: the data set goes before the connection it uses, and the connection before
  // its file is removed. With a new file the automatic keys start at 1 again, on which the
  // expected keys in the tests depend.
  void init() {
    ds.reset();
    db.reset();
    QFile::remove(dir.filePath(QStringLiteral("g.ovdb")));
    db = std::make_unique<TConnection>(dir.filePath(QStringLiteral("g.ovdb")));
    db->Open(true);
    // UNOCASE is not one of SQLite's built-in collations, so the connection has to supply it. The
    // inserts below never fill f_Num: it stays NULL in every row, which the sorting test uses.
    db->Exec(QStringLiteral(
        "CREATE TABLE T (f_Id INTEGER PRIMARY KEY AUTOINCREMENT, f_Name TEXT COLLATE UNOCASE, "
        "f_Summ MONEY, f_Date DATETIME, f_Flag BOOLEAN NOT NULL DEFAULT 0, f_Num INTEGER)"));
    // Each row carries edge cases: a name starting with Ё and an amount with three decimals, a
    // negative amount with a time of day, a zero amount without a date, a name in capitals, and a
    // Latin name. Changing a value here shifts expected texts, orders and sums in many tests
    // below.
    const struct {
      const char* name;
      double summ;
      const char* date;
      int flag;
    } rows[] = {
        {"Ёлка", 1234567.891, "2024-03-05 00:00:00", 1},
        {"альфа", -12.5, "2023-12-31 10:20:00", 0},
        {"Бета", 0, nullptr, 1},
        {"АЛЬФА-плюс", 100, "2024-01-01 00:00:00", 0},
        {"Zeta", 2.005, "2022-07-15 00:00:00", 0},
    };
    // A null date pointer becomes an invalid QVariant and so a NULL: Бета is the row without a
    // date, shown as an empty text and left out of the date count in the footer.
    for (const auto& r : rows)
      db->Exec(QStringLiteral("INSERT INTO T (f_Name, f_Summ, f_Date, f_Flag) VALUES (@0, @1, @2, @3)"),
               {QString::fromUtf8(r.name), r.summ, r.date ? QVariant(QString::fromLatin1(r.date)) : QVariant(),
                r.flag});
    ds = std::make_unique<TDataSet>(db.get());
  }

  // The model is used without a grid here. Field names are matched without regard to case: f_name
  // finds f_Name, and a caption set for F_NAME shows up on the same column.
  void displayTexts() {
    open();
    TDataSetModel m(ds.get());
    QCOMPARE(m.rowCount(), 5);
    QCOMPARE(m.columnCount(), 6);
    const int name = m.FieldColumn(QStringLiteral("f_name")), summ = m.FieldColumn(QStringLiteral("f_Summ")),
              date = m.FieldColumn(QStringLiteral("f_Date")), flag = m.FieldColumn(QStringLiteral("f_Flag"));
    QCOMPARE(m.data(m.index(0, name)).toString(), QStringLiteral("Ёлка"));
    QCOMPARE(m.data(m.index(0, summ)).toString(), QStringLiteral("1 234 567.89"));
    QCOMPARE(m.data(m.index(1, summ)).toString(), QStringLiteral("-12.50"));
    QCOMPARE(m.data(m.index(2, summ)).toString(), QStringLiteral("0.00"));
    QCOMPARE(m.data(m.index(0, date)).toString(), QStringLiteral("05.03.2024"));
    QCOMPARE(m.data(m.index(1, date)).toString(), QStringLiteral("31.12.2023"));
    QCOMPARE(m.data(m.index(2, date)).toString(), QString());
    QCOMPARE(m.data(m.index(0, flag), Qt::CheckStateRole).toInt(), int(Qt::Checked));
    // A boolean has two faces: a check state for the view, and the word Да or Нет as text, which
    // the filter row and the export work with.
    QCOMPARE(m.Text(1, flag), QStringLiteral("Нет"));
    // By default a date column drops the time, so 10:20 is not seen above. A format set for the
    // column brings it back, which shows that the stored value was never cut.
    m.SetDateFormat(QStringLiteral("f_Date"), QStringLiteral("dd.MM.yyyy HH:mm"));
    QCOMPARE(m.data(m.index(1, date)).toString(), QStringLiteral("31.12.2023 10:20"));
    QCOMPARE(m.headerData(name, Qt::Horizontal).toString(), QStringLiteral("f_Name"));
    m.SetCaption(QStringLiteral("F_NAME"), QStringLiteral("Наименование"));
    QCOMPARE(m.headerData(name, Qt::Horizontal).toString(), QStringLiteral("Наименование"));
  }

  // A date a statement computes (the newest of a column) comes back as its
  // stored ISO text and is shown as any date column; other texts stay.
  void computedDatesShowAsDates() {
    open();
    // A computed column has no declared type, so the text itself must decide. "2024-03-05
    // 00:00:00" and "2024-03-05" are shown as dates, while "2024-13-40" has a month 13 and stays
    // as it is. MAX works on the stored texts because ISO dates sort as text in date order.
    ds->SQL = QStringLiteral(
        "SELECT f_Id, (SELECT MAX(t.f_Date) FROM T t WHERE t.f_Id <= T.f_Id) AS f_Last, "
        "substr(f_Date, 1, 10) AS f_Day, f_Name || '' AS f_Text, '2024-13-40' AS f_Bad FROM T ORDER BY f_Id");
    ds->Open();
    TDataSetModel m(ds.get());
    const int last = m.FieldColumn(QStringLiteral("f_Last")), day = m.FieldColumn(QStringLiteral("f_Day")),
              text = m.FieldColumn(QStringLiteral("f_Text")), bad = m.FieldColumn(QStringLiteral("f_Bad"));
    QCOMPARE(m.Value(1, last).toString(), QStringLiteral("2024-03-05 00:00:00"));  // raw as SQLite gives it
    QCOMPARE(m.Text(0, last), QStringLiteral("05.03.2024"));
    QCOMPARE(m.Text(1, last), QStringLiteral("05.03.2024"));
    QCOMPARE(m.Text(0, day), QStringLiteral("05.03.2024"));
    QCOMPARE(m.Text(1, day), QStringLiteral("31.12.2023"));
    QCOMPARE(m.Text(2, day), QString());
    QCOMPARE(m.Text(0, text), QStringLiteral("Ёлка"));
    QCOMPARE(m.Text(0, bad), QStringLiteral("2024-13-40"));
    QCOMPARE(m.data(m.index(1, day)).toString(), QStringLiteral("31.12.2023"));
  }

  void moneyTexts_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << 0.0 << "0.00";
    QTest::newRow("small") << 5.5 << "5.50";
    QTest::newRow("thousand") << 1000.0 << "1 000.00";
    QTest::newRow("million") << 1234567.891 << "1 234 567.89";
    QTest::newRow("negative") << -1234.5 << "-1 234.50";
    // The rounded result is zero, so the minus sign has to go as well: "0.00", not "-0.00".
    QTest::newRow("negative zero") << -0.001 << "0.00";
    QTest::newRow("24.075") << 24.075 << QString::fromUtf8("24.08");
    // The double nearest to 2.675 lies just below it, so rounding the binary value would give
    // 2.67. The expected 2.68 comes from rounding the decimal number as it is written, halves away
    // from zero; -24.075 therefore becomes -24.08. The same holds for the rows around this one.
    QTest::newRow("2.675") << 2.675 << QString::fromUtf8("2.68");
    QTest::newRow("1.015") << 1.015 << QString::fromUtf8("1.02");
    QTest::newRow("1.005") << 1.005 << QString::fromUtf8("1.01");
    QTest::newRow("100.005") << 100.005 << QString::fromUtf8("100.01");
    QTest::newRow("-24.075") << -24.075 << QString::fromUtf8("-24.08");
  }
  void moneyTexts() {
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(TDataSetModel::FormatMoney(value), text);
  }

  // A money column shows an amount kept as decimal text as the amount it is;
  // a text that is no number stays as it is.
  void moneyColumnOfTexts_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("text");
    QTest::newRow("24.075") << "24.075" << "24.08";
    QTest::newRow("2.675") << "2.675" << "2.68";
    QTest::newRow("100") << "100" << "100.00";
    QTest::newRow("no number") << "нет" << "нет";
    QTest::newRow("empty") << "" << "";
  }
  void moneyColumnOfTexts() {
    QFETCH(QString, stored);
    // The parameter must be set before open runs the statement. CAST gives a text without a
    // declared column type, so the column shows the text as stored until SetMoneyField turns it
    // into an amount.
    ds->Params = {stored};
    open(QStringLiteral("SELECT f_Id, CAST(@0 AS TEXT) AS f_Text FROM T ORDER BY f_Id LIMIT 1"));
    ds->Params.clear();
    TDataSetModel m(ds.get());
    const int column = m.FieldColumn(QStringLiteral("f_Text"));
    QCOMPARE(m.Text(0, column), stored);
    m.SetMoneyField(QStringLiteral("f_Text"));
    // QTEST compares with the data column named "text" of the current row, so that column needs no
    // QFETCH.
    QTEST(m.Text(0, column), "text");
  }

  // Checks that the model follows single changes of the data set with the matching row signals and
  // without a new Open. The spies count from the start, so changed being 1 after the edit also
  // shows that posting the inserted row sent no dataChanged.
  void followsTheDataSet() {
    open();
    TDataSetModel m(ds.get());
    QSignalSpy inserted(&m, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&m, &QAbstractItemModel::rowsRemoved);
    QSignalSpy changed(&m, &QAbstractItemModel::dataChanged);
    ds->Insert();
    ds->SetFieldValue(QStringLiteral("f_Name"), QStringLiteral("Новый"));
    ds->Post();
    QCOMPARE(inserted.count(), 1);
    QCOMPARE(m.rowCount(), 6);
    QCOMPARE(m.Text(5, 1), QStringLiteral("Новый"));
    ds->MoveTo(1);
    ds->Edit();
    ds->SetFieldValue(QStringLiteral("f_Name"), QStringLiteral("Гамма"));
    ds->Post();
    QCOMPARE(changed.count(), 1);
    QCOMPARE(m.Text(1, 1), QStringLiteral("Гамма"));
    // Deleting data set row 0 (Ёлка) moves the others up by one, so the edited Гамма is now at row
    // 0.
    ds->MoveTo(0);
    ds->Delete();
    QCOMPARE(removed.count(), 1);
    QCOMPARE(m.rowCount(), 5);
    QCOMPARE(m.Text(0, 1), QStringLiteral("Гамма"));
    // With a sorting and a filter the rows still follow.
    m.sort(1, Qt::AscendingOrder);
    // The letter is a Cyrillic а: Zeta ends in a Latin one and drops out, as does Новый, so three
    // of the five rows remain.
    m.SetFilter(1, QStringLiteral("%а"));
    QCOMPARE(m.rowCount(), 3);  // Гамма, АЛЬФА-плюс, Бета
    ds->Insert();
    ds->SetFieldValue(QStringLiteral("f_Name"), QStringLiteral("Ява"));
    ds->Post();
    QCOMPARE(m.rowCount(), 4);
    QCOMPARE(m.Text(3, 1), QStringLiteral("Ява"));  // a new row is shown last
    // MoveTo counts rows of the data set, not of the sorted view. Гамма is row 0 there, although
    // the sorting shows it third, after АЛЬФА-плюс and Бета.
    ds->MoveTo(ds->FieldIndex(QStringLiteral("f_Name")) >= 0 ? 0 : 0);  // Гамма
    ds->Delete();
    QCOMPARE(m.rowCount(), 3);
    // Closing the data set takes away the columns too, not just the rows.
    ds->Close();
    QCOMPARE(m.rowCount(), 0);
    QCOMPARE(m.columnCount(), 0);
  }

  void sorting_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("order");
    QTest::addColumn<QStringList>("names");
    // Case must not part the names: by raw character codes the capitals of АЛЬФА-плюс and Бета
    // would come before the small альфа. The Latin name stands before the Cyrillic ones, and of
    // two names with the same beginning the shorter comes first.
    QTest::newRow("name asc") << "f_Name" << int(Qt::AscendingOrder)
                              << QStringList{"Zeta", "альфа", "АЛЬФА-плюс", "Бета", "Ёлка"};
    QTest::newRow("name desc") << "f_Name" << int(Qt::DescendingOrder)
                               << QStringList{"Ёлка", "Бета", "АЛЬФА-плюс", "альфа", "Zeta"};
    QTest::newRow("money asc") << "f_Summ" << int(Qt::AscendingOrder)
                               << QStringList{"альфа", "Бета", "Zeta", "АЛЬФА-плюс", "Ёлка"};
    QTest::newRow("date asc, empty first") << "f_Date" << int(Qt::AscendingOrder)
                                           << QStringList{"Бета", "Zeta", "альфа", "АЛЬФА-плюс", "Ёлка"};
    // An empty field name switches sorting off and gives the order of the statement again.
    QTest::newRow("data set order") << "" << int(Qt::AscendingOrder)
                                    << QStringList{"Ёлка", "альфа", "Бета", "АЛЬФА-плюс", "Zeta"};
  }
  void sorting() {
    QFETCH(QString, field);
    QFETCH(int, order);
    QFETCH(QStringList, names);
    open();
    auto g = makeGrid();
    // A sorting is already in place before the one under test, so the second call has to replace
    // it. For the "data set order" row this means removing a sorting, not merely never having had
    // one.
    g->SortBy(QStringLiteral("f_Num"), Qt::DescendingOrder);
    g->SortBy(field, Qt::SortOrder(order));
    QCOMPARE(column(*g, QStringLiteral("f_Name")), names);
    QCOMPARE(g->SortField(), field);
  }

  // The filter works on the display text, ignores case and is tied to the beginning of the text
  // unless it starts with %; an underscore stands for any one character. Hence "плюс" finds
  // nothing, while "%ПЛЮС" finds АЛЬФА-плюс.
  void filterRow_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QStringList>("names");
    const QStringList all{"Ёлка", "альфа", "Бета", "АЛЬФА-плюс", "Zeta"};
    QTest::newRow("empty") << "f_Name" << "" << all;
    QTest::newRow("begins, lower") << "f_Name" << "аль" << QStringList{"альфа", "АЛЬФА-плюс"};
    QTest::newRow("begins, upper") << "f_Name" << "АЛЬ" << QStringList{"альфа", "АЛЬФА-плюс"};
    QTest::newRow("begins, mixed") << "f_Name" << "аЛьФа-" << QStringList{"АЛЬФА-плюс"};
    QTest::newRow("inside is not a beginning") << "f_Name" << "плюс" << QStringList{};
    QTest::newRow("leading % contains") << "f_Name" << "%ПЛЮС" << QStringList{"АЛЬФА-плюс"};
    QTest::newRow("yo folds its case") << "f_Name" << "ё" << QStringList{"Ёлка"};
    QTest::newRow("yo is not ye") << "f_Name" << "е" << QStringList{};
    // Just one name has a Cyrillic е: the e in Zeta is Latin, and ё counts as a letter of its own,
    // so Ёлка does not match.
    QTest::newRow("cyrillic e inside") << "f_Name" << "%Е" << QStringList{"Бета"};
    QTest::newRow("latin is not cyrillic") << "f_Name" << "%a" << QStringList{"Zeta"};
    QTest::newRow("latin case") << "f_Name" << "z" << QStringList{"Zeta"};
    QTest::newRow("only %") << "f_Name" << "%" << all;
    QTest::newRow("underscore is any letter") << "f_Name" << "б_т" << QStringList{"Бета"};
    QTest::newRow("money as shown") << "f_Summ" << "1 234" << QStringList{"Ёлка"};
    // An amount matches with or without the blanks between its groups of digits: both "1 234" and
    // "1234" find 1 234 567.89.
    QTest::newRow("money as typed") << "f_Summ" << "1234" << QStringList{"Ёлка"};
    QTest::newRow("negative money") << "f_Summ" << "-" << QStringList{"альфа"};
    // Dates are matched as shown, with the year last, so a year needs the leading %. It finds
    // 05.03.2024 and 01.01.2024, and the row without a date drops out.
    QTest::newRow("date year") << "f_Date" << "%.2024" << QStringList{"Ёлка", "АЛЬФА-плюс"};
    QTest::newRow("boolean") << "f_Flag" << "да" << QStringList{"Ёлка", "Бета"};
  }
  void filterRow() {
    QFETCH(QString, field);
    QFETCH(QString, filter);
    QFETCH(QStringList, names);
    open();
    auto g = makeGrid();
    g->SetFilterText(field, filter);
    QCOMPARE(column(*g, QStringLiteral("f_Name")), names);
    QCOMPARE(g->FilterText(field), filter);
    g->ClearFilters();
    QCOMPARE(g->RowCount(), 5);
  }

  void filterRowTypedByTheUser() {
    open();
    auto g = makeGrid();
    g->SetFilterRowVisible(true);
    g->show();
    QVERIFY(QTest::qWaitForWindowExposed(g.get()));
    // The filter boxes are found by object name, "filter_" and the field name; renaming them
    // breaks this test.
    auto* box = g->findChild<QLineEdit*>(QStringLiteral("filter_f_Name"));
    QVERIFY(box);
    QVERIFY(box->isVisible());
    box->setFocus();
    // QTest::keyClicks passes characters on as Latin-1, which has no Cyrillic letters. So each
    // letter is sent as a key event that carries its own text, and the filter has to react to
    // typing, not to a call.
    for (const QChar ch : QStringLiteral("%ЛЬФ"))
      QTest::sendKeyEvent(QTest::Click, box, Qt::Key_unknown, QString(ch), Qt::NoModifier);
    QCOMPARE(column(*g, QStringLiteral("f_Name")), (QStringList{"альфа", "АЛЬФА-плюс"}));
    // Both filters hold together; a re-read keeps them.
    g->SetFilterText(QStringLiteral("f_Summ"), QStringLiteral("100"));
    QCOMPARE(column(*g, QStringLiteral("f_Name")), QStringList{"АЛЬФА-плюс"});
    // Opening the data set again loads the rows anew; the two filters and the text in the box must
    // survive that.
    ds->Open();
    QCOMPARE(column(*g, QStringLiteral("f_Name")), QStringList{"АЛЬФА-плюс"});
    QCOMPARE(box->text(), QStringLiteral("%ЛЬФ"));
  }

  void footer() {
    open();
    auto g = makeGrid();
    g->SetSummary(QStringLiteral("f_Summ"), TGrid::TSummaryKind::Sum);
    // Count leaves out empty values: Бета has no date, so five rows give 4. With the filter "б"
    // Бета is the one row left, so the date count is 0 while the sum of the keys is 3.
    g->SetSummary(QStringLiteral("f_Date"), TGrid::TSummaryKind::Count);
    g->SetSummary(QStringLiteral("f_Id"), TGrid::TSummaryKind::Sum);
    g->show();
    const struct {
      const char* filter;
      const char* sum;
      const char* count;
      const char* ids;
    } cases[] = {
        {"", "1 234 657.40", "4", "15"},
        {"аль", "87.50", "2", "6"},
        {"б", "0.00", "0", "3"},
        {"нет такого", "0.00", "0", "0"},
    };
    // The footer adds up the rows the filter leaves: for "аль" these are keys 2 and 4, so the keys
    // give 6, the amounts -12.50 + 100 = 87.50 and the dates 2. With no rows left the sums are
    // zero, not empty. The label in the window has to show the same text as FooterText.
    for (const auto& c : cases) {
      g->SetFilterText(QStringLiteral("f_Name"), QString::fromUtf8(c.filter));
      QCOMPARE(g->FooterText(QStringLiteral("f_Summ")), QString::fromUtf8(c.sum));
      QCOMPARE(g->FooterText(QStringLiteral("f_Date")), QString::fromUtf8(c.count));
      QCOMPARE(g->FooterText(QStringLiteral("f_Id")), QString::fromUtf8(c.ids));
      auto* label = g->findChild<QLabel*>(QStringLiteral("footer_f_Summ"));
      QVERIFY(label);
      QCOMPARE(label->text(), QString::fromUtf8(c.sum));
    }
    QCOMPARE(g->FooterText(QStringLiteral("f_Name")), QString());
    // A posted change updates the footer.
    g->ClearFilters();
    // Data set row 2 is Бета, whose amount goes from 0 to 10.60: 1 234 657.40 becomes 1 234
    // 668.00.
    ds->MoveTo(2);
    ds->Edit();
    ds->SetFieldValue(QStringLiteral("f_Summ"), 10.6);
    ds->Post();
    QCOMPARE(g->FooterText(QStringLiteral("f_Summ")), QStringLiteral("1 234 668.00"));
    // A column's kind set again as it is (as a list read again sets its
    // parameter columns) changes nothing and does not count the rows again.
    QSignalSpy changed(g->Model(), &QAbstractItemModel::dataChanged);
    g->Model()->SetMoneyField(QStringLiteral("f_Summ"), true);
    QCOMPARE(changed.count(), 0);
    // Two equal calls give one signal: the first makes f_Id a money column, the second finds it
    // already set. The same sum of keys then reads "15.00", and "15" again once the kind is taken
    // back.
    g->Model()->SetMoneyField(QStringLiteral("f_Id"), true);
    g->Model()->SetMoneyField(QStringLiteral("f_Id"), true);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(g->FooterText(QStringLiteral("f_Id")), QStringLiteral("15.00"));
    g->Model()->SetMoneyField(QStringLiteral("f_Id"), false);
    QCOMPARE(changed.count(), 2);
    QCOMPARE(g->FooterText(QStringLiteral("f_Id")), QStringLiteral("15"));
  }

  void selectedKeysAndDragging() {
    open();
    auto g = makeGrid();
    g->SetMultiSelect(true);
    g->SetRowsDraggable(true);
    g->SortBy(QStringLiteral("f_Name"));  // Zeta 5, альфа 2, АЛЬФА-плюс 4, Бета 3, Ёлка 1
    g->show();
    QVERIFY(QTest::qWaitForWindowExposed(g.get()));
    QTableView* view = g->View();
    // Clicks the middle of the cell in model column 1 of a shown row. The window has to be exposed
    // first, because visualRect depends on the finished layout of the view.
    auto clickRow = [&](int row, Qt::KeyboardModifiers mods) {
      const QRect r = view->visualRect(g->Model()->index(row, 1));
      QTest::mouseClick(view->viewport(), Qt::LeftButton, mods, r.center());
    };
    clickRow(1, Qt::NoModifier);
    QCOMPARE(g->SelectedKeys(), (QVariantList{2}));
    QCOMPARE(g->CurrentKey(), QVariant(2));
    QCOMPARE(ds->Value(QStringLiteral("f_Id")), QVariant(2));  // the data set follows the grid
    clickRow(3, Qt::ControlModifier);
    clickRow(0, Qt::ControlModifier);
    // Keys come in the order shown, not in the order of the clicks: rows 1, 3 and 0 were clicked,
    // and the result is 5, 2, 3.
    QCOMPARE(g->SelectedKeys(), (QVariantList{5, 2, 3}));
    clickRow(2, Qt::NoModifier);
    clickRow(4, Qt::ShiftModifier);
    QCOMPARE(g->SelectedKeys(), (QVariantList{4, 3, 1}));
    // Dragged rows carry their keys.
    std::unique_ptr<QMimeData> mime(g->Model()->mimeData(view->selectionModel()->selectedIndexes()));
    // The model is asked for the drag data directly, without a real drag. The caller owns the
    // returned object, hence the unique_ptr. The keys have to survive the way into the mime data
    // and back, still in the order shown.
    QVERIFY(mime->hasFormat(TDataSetModel::KeysMimeType()));
    QCOMPARE(TDataSetModel::KeysFromMime(mime.get()), (QVariantList{4, 3, 1}));
    // Another key field; rows chosen by code.
    g->SetKeyField(QStringLiteral("f_Name"));
    g->SelectRows({0, 4});
    QCOMPARE(g->SelectedKeys(), (QVariantList{"Zeta", "Ёлка"}));
    // The rows are counted in the data set but listed in the order shown: Zeta comes first and is
    // data set row 4, Ёлка comes last and is row 0.
    QCOMPARE(g->SelectedRows(), (QVector<int>{4, 0}));
    // Single selection keeps one row.
    g->SetMultiSelect(false);
    g->SelectRows({0, 4});
    QCOMPARE(g->SelectedRows(), (QVector<int>{0}));
    QVERIFY(g->LocateKey(QStringLiteral("Бета")));
    // CurrentRow counts in the data set as well: Бета is row 2 there, although the sorting shows
    // it at row 3. A key that is not found gives false.
    QCOMPARE(g->CurrentRow(), 2);
    QVERIFY(!g->LocateKey(QStringLiteral("нет")));
    QCOMPARE(TDataSetModel::KeysFromMime(nullptr), QVariantList());
  }

  void layoutRoundTrip() {
    open();
    const QString path = TGrid::LayoutFile(dir.path(), QStringLiteral("ClientListGrid"));
    QCOMPARE(path, dir.filePath(QStringLiteral("ClientListGrid.ini")));
    {
      // The block destroys the first grid, so whatever the second one shows can only come from the
      // file.
      auto g = makeGrid();
      g->SetColumnWidth(QStringLiteral("f_Name"), 222);
      g->SetColumnWidth(QStringLiteral("f_Date"), 133);
      g->SetColumnVisible(QStringLiteral("f_Date"), false);
      g->SetColumnPosition(QStringLiteral("f_Summ"), 0);
      g->SortBy(QStringLiteral("f_Name"), Qt::DescendingOrder);
      // The width is asked of a hidden column: it must still be 133 and not 0, otherwise saving
      // would lose it.
      QCOMPARE(g->ColumnWidth(QStringLiteral("f_Date")), 133);
      g->SaveLayout(path);
    }
    const QString text = readText(path);
    QVERIFY(text.contains(QStringLiteral("[f_Name]")));
    QVERIFY(text.contains(QStringLiteral("Width=222")));
    QVERIFY(text.contains(QStringLiteral("Sort=f_Name")));
    auto g = makeGrid();
    QVERIFY(g->LoadLayout(path));
    // The position and the hiding act together: f_Summ has moved to the front, f_Date is missing,
    // and the rest keep the order of the statement.
    QCOMPARE(g->VisibleFields(), (QStringList{"f_Summ", "f_Id", "f_Name", "f_Flag", "f_Num"}));
    QCOMPARE(g->ColumnWidth(QStringLiteral("f_Name")), 222);
    QCOMPARE(g->ColumnWidth(QStringLiteral("f_Date")), 133);
    QVERIFY(!g->IsColumnVisible(QStringLiteral("f_Date")));
    QCOMPARE(g->SortField(), QStringLiteral("f_Name"));
    QCOMPARE(g->SortOrder(), Qt::DescendingOrder);
    QCOMPARE(column(*g, QStringLiteral("f_Name")).first(), QStringLiteral("Ёлка"));
    // Showing the column again gives back its width.
    g->SetColumnVisible(QStringLiteral("f_Date"), true);
    QCOMPARE(g->ColumnWidth(QStringLiteral("f_Date")), 133);
    // A re-read of the data set keeps the layout.
    g->SetColumnVisible(QStringLiteral("f_Date"), false);
    ds->Open();
    QVERIFY(!g->IsColumnVisible(QStringLiteral("f_Date")));
    QCOMPARE(g->ColumnPosition(QStringLiteral("f_Summ")), 0);
    // A statement with other fields, then the first again: the layout comes back.
    open(QStringLiteral("SELECT f_Id, f_Name FROM T"));
    QCOMPARE(g->VisibleFields(), (QStringList{"f_Id", "f_Name"}));
    open();
    QCOMPARE(g->VisibleFields(), (QStringList{"f_Summ", "f_Id", "f_Name", "f_Flag", "f_Num"}));
  }

  // Two kinds of bad file are told apart. Without the [Layout] section nothing is read and
  // LoadLayout returns false; with it the file counts as read, and unknown fields or unusable
  // numbers are passed over one by one.
  void layoutFilesThatDoNotFit_data() {
    QTest::addColumn<QString>("content");  // empty: no file at all
    QTest::addColumn<bool>("read");
    QTest::addColumn<QStringList>("visible");
    const QStringList designed{"f_Id", "f_Name", "f_Summ", "f_Date", "f_Flag", "f_Num"};
    QTest::newRow("missing") << "" << false << designed;
    QTest::newRow("width list, not a layout") << "0=120\n1=130\n" << false << designed;
    QTest::newRow("garbage") << "\x01\x02 ]][[ ==" << false << designed;
    QTest::newRow("unknown field") << "[Layout]\n[f_Nope]\nVisible=0\nPosition=0\n" << true << designed;
    QTest::newRow("bad numbers") << "[Layout]\n[f_Name]\nVisible=x\nWidth=-5\nPosition=y\n" << true << designed;
    QTest::newRow("one field moved") << "[Layout]\n[f_Num]\nPosition=0\n" << true
                                     << QStringList{"f_Num", "f_Id", "f_Name", "f_Summ", "f_Date", "f_Flag"};
  }
  void layoutFilesThatDoNotFit() {
    QFETCH(QString, content);
    QFETCH(bool, read);
    QFETCH(QStringList, visible);
    open();
    const QString path = dir.filePath(QStringLiteral("Odd.ini"));
    // The folder is shared by all data rows, so a file left by the row before has to go; otherwise
    // the "missing" row would find one.
    QFile::remove(path);
    if (!content.isEmpty()) writeText(path, content);
    auto g = makeGrid();
    // This width is the witness: "Width=-5" and the files that are not layouts must leave it at
    // 150.
    g->SetColumnWidth(QStringLiteral("f_Name"), 150);
    QCOMPARE(g->LoadLayout(path), read);
    QCOMPARE(g->VisibleFields(), visible);
    QCOMPARE(g->ColumnWidth(QStringLiteral("f_Name")), 150);
    QCOMPARE(g->SortField(), QString());
  }

  void widthLists_data() {
    QTest::addColumn<QString>("content");  // empty: no file
    QTest::addColumn<QList<int>>("widths");
    QTest::newRow("missing file") << "" << QList<int>{50, 60, 70, 80, 90, 100};
    QTest::newRow("all columns") << "0=11\r\n1=12\r\n2=13\r\n3=14\r\n4=15\r\n5=16\r\n"
                                 << QList<int>{11, 12, 13, 14, 15, 16};
    QTest::newRow("three lines") << "0=120\n1=121\n2=122\n" << QList<int>{120, 121, 122, 80, 90, 100};
    // Reading stops at the first entry that is missing or no number: after "1=abc" the valid
    // "2=122" is not used either, and columns 1 to 5 keep their widths. The "gap" row below ends
    // at index 1 in the same way.
    QTest::newRow("second not a number") << "0=120\n1=abc\n2=122\n" << QList<int>{120, 60, 70, 80, 90, 100};
    QTest::newRow("any line order") << "1=31\n0=30\n" << QList<int>{30, 31, 70, 80, 90, 100};
    QTest::newRow("first of a name wins") << "0=40\n0=41\n" << QList<int>{40, 60, 70, 80, 90, 100};
    QTest::newRow("gap ends the list") << "0=40\n2=42\n" << QList<int>{40, 60, 70, 80, 90, 100};
  }
  void widthLists() {
    QFETCH(QString, content);
    QFETCH(QList<int>, widths);
    open();
    const QString path = dir.filePath(QStringLiteral("DocGrid.ini"));
    QFile::remove(path);
    if (!content.isEmpty()) writeText(path, content);
    auto g = makeGrid();
    const QStringList fields{"f_Id", "f_Name", "f_Summ", "f_Date", "f_Flag", "f_Num"};
    // The starting widths 50, 60 up to 100 differ for each column, so an expected list shows which
    // widths came from the file and which were left alone.
    for (int c = 0; c < fields.size(); ++c) g->SetColumnWidth(fields[c], 50 + 10 * c);
    // The last column is hidden on purpose: its width must be loaded and saved all the same, or
    // the indexes in the file would no longer cover all the columns.
    g->SetColumnVisible(QStringLiteral("f_Num"), false);
    // The result says whether there was a file, not whether all its entries were good: the row
    // with "1=abc" still returns true.
    QCOMPARE(g->LoadColumnWidths(path), !content.isEmpty());
    for (int c = 0; c < fields.size(); ++c) QCOMPARE(g->ColumnWidth(fields[c]), widths[c]);
    // Saved as index=width lines, hidden columns included; read back alike.
    g->SaveColumnWidths(path);
    QString expected;
    // The file is compared byte for byte, so it must have one line for each column in ascending
    // order, "\r\n" line ends and nothing else. A file that came with three lines or in another
    // order is written back complete and sorted.
    for (int c = 0; c < fields.size(); ++c) expected += QStringLiteral("%1=%2\r\n").arg(c).arg(widths[c]);
    QCOMPARE(readText(path), expected);
    auto other = makeGrid();
    QVERIFY(other->LoadColumnWidths(path));
    for (int c = 0; c < fields.size(); ++c) QCOMPARE(other->ColumnWidth(fields[c]), widths[c]);
  }

  void savingIntoAFolderThatCannotBeWritten() {
    open();
    auto g = makeGrid();
    // LayoutFile only puts the path together and accepts a folder that does not exist. The failure
    // shows on saving, where both methods have to throw and not lose the user's settings silently.
    const QString path = TGrid::LayoutFile(dir.filePath(QStringLiteral("no/such/folder")), QStringLiteral("X"));
    QVERIFY_THROWS_EXCEPTION(TFileError, g->SaveLayout(path));
    QVERIFY_THROWS_EXCEPTION(TFileError, g->SaveColumnWidths(path));
  }

  void exportToExcel() {
    open();
    auto g = makeGrid();
    g->SetColumnVisible(QStringLiteral("f_Num"), false);
    g->SetColumnPosition(QStringLiteral("f_Name"), 0);
    g->SortBy(QStringLiteral("f_Name"));
    g->SetFilterText(QStringLiteral("f_Name"), QStringLiteral("%а"));  // all but Zeta
    const QString path = dir.filePath(QStringLiteral("Клиенты.xlsx"));
    g->ExportToExcel(path, QStringLiteral("Клиенты"));
    QCOMPARE(TXlsxReader::SheetNames(path), QStringList{"Клиенты"});
    const TXlsxSheet sheet = TXlsxReader::ReadSheet(path);
    // Row 0 holds the captions, or the field name where no caption is set, and the data begins at
    // sheet row 1. The export follows the grid in everything: f_Name stands first, the hidden
    // f_Num is missing, and the rows are sorted and filtered.
    const QList<QStringList> expected{
        {"Наименование", "f_Id", "Сумма", "Дата", "f_Flag"},
        {"альфа", "2", "-12.50", "31.12.2023", "Нет"},
        {"АЛЬФА-плюс", "4", "100.00", "01.01.2024", "Нет"},
        {"Бета", "3", "0.00", "", "Да"},
        {"Ёлка", "1", "1 234 567.89", "05.03.2024", "Да"},
    };
    QCOMPARE(sheet.RowCount(), expected.size());
    QCOMPARE(sheet.ColumnCount(), 5);
    for (int r = 0; r < expected.size(); ++r)
      for (int c = 0; c < expected[r].size(); ++c) QCOMPARE(sheet.Text(r, c), expected[r][c]);
    // Text gives what a reader of the sheet sees, Value the typed content. Dates and amounts must
    // be real dates and numbers in the workbook, not texts that look like them.
    QCOMPARE(sheet.Value(2, 3).toDateTime(), QDateTime(QDate(2024, 1, 1), QTime(0, 0)));
    QCOMPARE(sheet.Value(1, 2).toDouble(), -12.5);
    // A date goes out as the grid shows it, its time kept in the value.
    QCOMPARE(sheet.Value(1, 3).toDateTime(), QDateTime(QDate(2023, 12, 31), QTime(10, 20)));
    // Money goes out in whole kopecks, as the grid shows it.
    g->ClearFilters();
    // Without a title the sheet is named Лист1. Clearing the filter leaves the sorting in place,
    // so Ёлка is still last, now at sheet row 5 because Zeta is back.
    g->ExportToExcel(path);
    const TXlsxSheet all = TXlsxReader::ReadSheet(path);
    QCOMPARE(all.Name, QStringLiteral("Лист1"));
    QCOMPARE(all.Text(5, 0), QStringLiteral("Ёлка"));
    QCOMPARE(all.Text(5, 2), QStringLiteral("1 234 567.89"));
    QVERIFY_THROWS_EXCEPTION(TFileError, TXlsxReader::ReadSheet(dir.filePath(QStringLiteral("none.xlsx"))));
    // Three ways to fail end in the same TFileError: a file that is not there, one that is no zip
    // archive, and a sheet index beyond the single sheet of the workbook.
    writeText(dir.filePath(QStringLiteral("fake.xlsx")), QStringLiteral("not a zip"));
    QVERIFY_THROWS_EXCEPTION(TFileError, TXlsxReader::ReadSheet(dir.filePath(QStringLiteral("fake.xlsx"))));
    QVERIFY_THROWS_EXCEPTION(TFileError, TXlsxReader::ReadSheet(path, 3));
  }

  // A stored amount goes out in kopecks as the grid shows it, halves away
  // from zero (never cut to kopecks, never by the binary double).
  void exportRoundsMoneyAsShown_data() {
    QTest::addColumn<double>("stored");
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("value");
    QTest::newRow("2.675") << 2.675 << "2.68" << 2.68;
    QTest::newRow("10.005") << 10.005 << "10.01" << 10.01;
    QTest::newRow("-2.675") << -2.675 << "-2.68" << -2.68;
    // The counterpart to the halves: 1.0049 is below half a kopeck and goes down to 1.00, so the
    // rounding must not work in steps, first to 1.005 and then to 1.01.
    QTest::newRow("1.0049") << 1.0049 << "1.00" << 1.0;
  }
  void exportRoundsMoneyAsShown() {
    QFETCH(double, stored);
    QFETCH(QString, text);
    QFETCH(double, value);
    // The table is changed before open, so the data set reads the new amount. The grid is not
    // sorted here: Бета has key 3 and, after the caption row, stands at sheet row 3.
    db->Exec(QStringLiteral("UPDATE T SET f_Summ = @0 WHERE f_Name = 'Бета'"), {stored});
    open();
    auto g = makeGrid();
    const QString path = dir.filePath(QStringLiteral("Суммы.xlsx"));
    g->ExportToExcel(path);
    const TXlsxSheet sheet = TXlsxReader::ReadSheet(path);
    QCOMPARE(sheet.Text(0, 2), QStringLiteral("Сумма"));
    QCOMPARE(sheet.Text(3, 1), QStringLiteral("Бета"));
    QCOMPARE(sheet.Text(3, 2), text);
    // The number in the cell is rounded too, not just its format: for 2.675 the workbook holds
    // 2.68, so sums made in it agree with the amounts shown.
    QCOMPARE(sheet.Value(3, 2).toDouble(), value);
  }

  // A column declared as text keeps a text that looks like a date as it was
  // typed, in the grid and in its export.
  void declaredTextKeepsDateLikeTexts() {
    // The new row gets key 6 and is therefore last in the grid and at sheet row 6. f_Name is
    // declared TEXT, and that has to win over the look of the value, unlike in
    // computedDatesShowAsDates.
    db->Exec(QStringLiteral("INSERT INTO T (f_Name, f_Summ) VALUES ('2024-05-01', 1)"));
    open();
    auto g = makeGrid();
    QCOMPARE(column(*g, QStringLiteral("f_Name")).last(), QStringLiteral("2024-05-01"));
    const QString path = dir.filePath(QStringLiteral("typed.xlsx"));
    g->ExportToExcel(path);
    const TXlsxSheet sheet = TXlsxReader::ReadSheet(path);
    // The model column can serve as the sheet column because no column is hidden or moved in this
    // grid.
    const int c = g->Model()->FieldColumn(QStringLiteral("f_Name"));
    QCOMPARE(sheet.Text(0, c), QStringLiteral("Наименование"));
    QCOMPARE(sheet.Text(6, c), QStringLiteral("2024-05-01"));
    QCOMPARE(sheet.Value(6, c), QVariant(QStringLiteral("2024-05-01")));
  }

  void readerNumberFormats_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("text");
    QTest::newRow("general int") << 42.0 << "General" << "42";
    QTest::newRow("general frac") << 0.1 << "" << "0.1";
    QTest::newRow("fixed") << 2.5 << "0.00" << "2.50";
    // Halves go away from zero here as well: 2.5 gives 3, where rounding to the even digit would
    // give 2.
    QTest::newRow("integer") << 2.5 << "0" << "3";
    QTest::newRow("grouped") << 1234567.891 << "#,##0.00" << "1 234 567.89";
    // The part after the semicolon is for negative numbers and writes its own minus sign. The
    // number must go into it without a sign, or the result would be "--5.00"; the colour in
    // brackets is not printed.
    QTest::newRow("negative part") << -5.0 << "#,##0.00;[Red]-#,##0.00" << "-5.00";
    QTest::newRow("percent") << 0.125 << "0.0%" << "12.5%";
  }
  void readerNumberFormats() {
    QFETCH(double, value);
    QFETCH(QString, format);
    QFETCH(QString, text);
    QCOMPARE(TXlsxReader::FormatNumber(value, format), text);
  }

  void readerCellRefsAndDateFormats() {
    int r = -1, c = -1;
    QVERIFY(TXlsxReader::ParseCellRef(QStringLiteral("A1"), r, c));
    QCOMPARE(r, 0);
    QCOMPARE(c, 0);
    // Letters count in base 26 with A as 1: AB is 1 * 26 + 2 = 28, so index 27, and row 12 becomes
    // 11, since both results count from 0. A reference without letters, or with row 0, is refused.
    QVERIFY(TXlsxReader::ParseCellRef(QStringLiteral("AB12"), r, c));
    QCOMPARE(r, 11);
    QCOMPARE(c, 27);
    QVERIFY(!TXlsxReader::ParseCellRef(QStringLiteral("12"), r, c));
    QVERIFY(!TXlsxReader::ParseCellRef(QStringLiteral("A0"), r, c));
    // Format 14 is a built-in date format and is known by its number alone, so the empty format
    // text must not matter. Custom formats are judged by their text.
    QVERIFY(TXlsxReader::IsDateFormat(14, QString()));
    QVERIFY(TXlsxReader::IsDateFormat(164, QStringLiteral("dd.mm.yyyy")));
    // A quoted letter is plain text and no sign of a date; in the next line the d in [Red] belongs
    // to a colour and must not be taken for a day.
    QVERIFY(!TXlsxReader::IsDateFormat(164, QStringLiteral("#,##0.00\"д\"")));
    QVERIFY(!TXlsxReader::IsDateFormat(164, QStringLiteral("[Red]0.00")));
  }

  void previewAndActivation() {
    open();
    auto g = makeGrid();
    g->show();
    QVERIFY(QTest::qWaitForWindowExposed(g.get()));
    // The preview paints through the same printing; closed by the test.
    int painted = 0;
    // PrintPreview does not return while its dialog is open, so the timer has to be set before the
    // call; it fires inside the dialog's own event loop and closes it. A failed QVERIFY leaves
    // only the lambda.
    QTimer::singleShot(0, g.get(), [&] {
      QWidget* dialog = QApplication::activeModalWidget();
      QVERIFY(dialog);
      painted = dialog->findChildren<QWidget*>().size();
      dialog->close();
    });
    g->PrintPreview(QStringLiteral("Реестр клиентов"));
    QVERIFY(painted > 0);
    // Enter and a double click activate the current row.
    QSignalSpy activated(g.get(), &TGrid::RowActivated);
    QVERIFY(g->SetCurrentRow(3));
    QTest::keyClick(g->View(), Qt::Key_Return);
    const QRect r = g->View()->visualRect(g->Model()->index(1, 1));
    QTest::mousePress(g->View()->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
    QTest::mouseDClick(g->View()->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
    // One signal comes from Return and one from the double click. The press before the double
    // click must not add a third, and the argument of each signal is the row that was activated.
    QCOMPARE(activated.count(), 2);
    QCOMPARE(activated[0][0].toInt(), 3);
    QCOMPARE(activated[1][0].toInt(), 1);
  }

  void printToPdf() {
    // Enough rows for two pages, a footer and a hidden column.
    for (int i = 0; i < 80; ++i)
      db->Exec(QStringLiteral("INSERT INTO T (f_Name, f_Summ) VALUES (@0, 1)"), {QStringLiteral("Клиент %1").arg(i)});
    open();
    auto g = makeGrid();
    g->SetSummary(QStringLiteral("f_Summ"), TGrid::TSummaryKind::Sum);
    g->SetColumnVisible(QStringLiteral("f_Flag"), false);
    const QString path = dir.filePath(QStringLiteral("список.pdf"));
    g->PrintToPdf(path, QStringLiteral("Реестр клиентов"));
    const QString text = pdfText(path);
    for (const char* s : {"Реестр клиентов", "Наименование", "Сумма", "Ёлка", "АЛЬФА-плюс", "1 234 567.89",
                          "05.03.2024", "Клиент 79", "1 234 737.40", "Страница 1 из 2", "Страница 2 из 2"})
      QVERIFY2(text.contains(QString::fromUtf8(s)), s);
    QVERIFY(!text.contains(QStringLiteral("f_Flag")));
    // The title is on the first page only.
    QCOMPARE(text.count(QStringLiteral("Реестр клиентов")), 1);
    // The column captions are repeated on both pages, unlike the title: hence two finds here and
    // one above.
    QCOMPARE(text.count(QStringLiteral("Наименование")), 2);
    QVERIFY_THROWS_EXCEPTION(TFileError,
                             g->PrintToPdf(dir.filePath(QStringLiteral("no/such/folder/x.pdf")), QString()));
  }
};

ORVANTA_TEST_MAIN(TestGrid);

}  // namespace tst_grid
#include "tst_grid.moc"
