// The Excel imports' rules against a real database: clients through links
// (field mapping, list values with and without the right, owner and access,
// stopping rules, a failing row), products by identifier, the lines of a sale,
// and who may run each.
#include <QTemporaryDir>
#include <QtTest>

#include "Errors.h"
#include "ExcelImport.h"
#include "HostileXlsx.h"
#include "Seams.h"
#include "TConnection.h"
#include "TDataSet.h"
#include "TSession.h"
#include "TXlsxReader.h"
#include "TXlsxWriter.h"
#include "TestTree.h"
#include "TestRegistry.h"

namespace tst_excelimport {

using namespace ExcelImport;

namespace {

// Builds the caller's identity for an import. Both flags default to true, so a test that expects a
// refusal has to switch off the one it is about. UserId is always 1, which is why rows that the
// tests write into Users and ClientUsers for user 1 act on the importer.
TSession session(const QString& role, bool lists = true, bool sklad = true) {
  TSession s;
  s.LoggedIn = true;
  s.UserId = 1;
  s.UserAccess = role;
  s.MayChangeCollections = lists;
  s.CanSklad = sklad;
  return s;
}

// Makes in memory what ReadProducts or ReadLinked would return, which lets a test reach the import
// rules without a workbook. Rows may be shorter than the captions; several tests below pass such
// rows, so an import has to treat a missing trailing cell as empty.
TGrid grid(const QStringList& captions, const QVector<QStringList>& rows) {
  TGrid g;
  g.Captions = captions;
  g.Rows = rows;
  return g;
}

}  // namespace

// Qt Test runs init() and cleanup() around each test function, and around each row of its _data
// function, so every case starts on a fresh tree and connection and no test may count on rows left
// by another. The tests either write a workbook and read it back, or hand a ready grid to an
// import, then query the tables directly.
class TestExcelImport : public QObject {
  Q_OBJECT

  std::unique_ptr<TestTree> tree;
  // Declared after the tree, so it is destroyed before it. This is the same order as in cleanup();
  // keep the two in step.
  std::unique_ptr<TConnection> db;
  TSession admin = session(kRoleAdmin);

  // Values are bound by position: the first list item is @0, the second @1.
  QVariant scalar(const QString& sql, const QVariantList& v = {}) { return db->Scalar(sql, v); }
  // A NULL, or a result without a row, also becomes 0 here. A comparison with 0 therefore does not
  // prove that a row exists; where that matters a COUNT(*) has to stand beside it, as for client
  // 555 below.
  int count(const QString& sql, const QVariantList& v = {}) { return scalar(sql, v).toInt(); }
  // Adds an ordinary user. The id has to be read straight after the INSERT, before another
  // statement on the same connection adds a row.
  int user(const QString& login) {
    db->Exec(QStringLiteral("INSERT INTO Users (f_Login, f_Access) VALUES (@0, 'пользователь')"), {login});
    return int(db->LastInsertId());
  }
  // Turns a stored list id back into its text. An id with no matching row gives an empty string,
  // so a comparison with a real text fails instead of passing by chance.
  QString listValue(const QVariant& id) {
    return scalar(QStringLiteral("SELECT f_Value FROM CollectionValue WHERE f_Id = @0"), {id}).toString();
  }
  // The column is pasted into the SQL because an identifier cannot be bound as a parameter, while
  // the name is bound. Pass column names from the code or from ClientFields(), and a client name
  // that occurs once, as just one value comes back.
  QVariant client(const QString& name, const QString& column) {
    return scalar(QStringLiteral("SELECT %1 FROM Clients WHERE f_Name = @0").arg(column), {name});
  }
  // Makes an empty sale for client 1 and returns its id. OR IGNORE lets it be called when that
  // client is already there. The Sales insert must stay last, because LastInsertId() is what the
  // caller gets. The total starts at 0, which goodsList() later uses to see that the import leaves
  // it alone.
  qint64 sale() {
    db->Exec(QStringLiteral("INSERT OR IGNORE INTO Clients (f_InternalId, f_Name) VALUES (1, 'Покупатель')"));
    db->Exec(QStringLiteral("INSERT INTO Sales (f_Client, f_Number, f_Summ) VALUES (1, 1, 0)"));
    return db->LastInsertId();
  }

private slots:
  // A small workbook whose only cells are A1 and XFD1048576: the sheet holds
  // its two cells; the product and goods-list imports refuse it with a
  // message (they would hold a cell for every place between); the client
  // import, reading one column, takes it.
  void farApartCells() {
    // The writer lives in its own block so that it is closed and destroyed before the file is read
    // back.
    const QString path = tree->Root() + QStringLiteral("/far.xlsx");
    {
      TXlsxWriter w(path);
      w.AddSheet(QStringLiteral("Лист1"));
      w.WriteString(0, 0, QStringLiteral("Товар"));
      // Indexes count from 0, so row 1048575 and column 16383 are the sheet's last place,
      // XFD1048576.
      w.WriteString(1048575, 16383, QStringLiteral("край"));
      w.Close();
    }
    // The file itself is tiny, so the refusal below has to come from the used range: 1048576 ×
    // 16384 is about 17 thousand million places, against a limit of 10 million.
    QVERIFY(QFileInfo(path).size() < 10000);
    const TXlsxSheet sheet = TXlsxReader::ReadSheet(path);
    QCOMPARE(sheet.CellCount(), qsizetype(2));
    QCOMPARE(sheet.RowCount(), 1048576);
    QCOMPARE(sheet.ColumnCount(), 16384);
    QCOMPARE(sheet.Text(0, 0), QStringLiteral("Товар"));
    QCOMPARE(sheet.Text(1048575, 16383), QStringLiteral("край"));
    // A place inside the used range that holds no cell reads as empty text and is not an error.
    QCOMPARE(sheet.Text(5, 5), QString());
    const QString refusal = QStringLiteral("Лист Excel слишком велик для загрузки: 1048576 строк и 16384 столбцов "
                                           "(не более 10000000 ячеек). Удалите из листа лишние строки и столбцы.");
    QString message;
    // The text is kept in a variable instead of only checking that something is thrown. If nothing
    // is thrown the message stays empty and the comparison fails.
    try {
      ReadProducts(sheet);
    } catch (const TAppError& e) {
      message = e.Text();
    }
    QCOMPARE(message, refusal);
    // Without this the second check could pass on the text left by the first one.
    message.clear();
    try {
      ReadTable(sheet);
    } catch (const TAppError& e) {
      message = e.Text();
    }
    QCOMPARE(message, QString(refusal).replace(QStringLiteral("1048576 строк"), QStringLiteral("1048576 строк")));
    // A link counts columns from 1, so "1" is sheet column 0. One linked column over 1048576 rows
    // is about a million cells, under the limit, which is why the same sheet is accepted here.
    const TGrid g = ReadLinked(sheet, {LinkText(QStringLiteral("Полное наименование"), "1")});
    QCOMPARE(g.Rows.size(), 1048576);
    QCOMPARE(g.Rows.first(), QStringList{QStringLiteral("Товар")});
  }

  // The clock is fixed at 4 May 2026, 10:00. The "empty date" row of clientFieldMapping expects
  // exactly that day, so changing it here means changing it there.
  void init() {
    tree = std::make_unique<TestTree>();
    db = tree->Connect();
    Seams::SetNow([] { return QDateTime(QDate(2026, 5, 4), QTime(10, 0)); });
  }
  // Runs after a failed case too, so the fixed clock does not leak into other tests. The
  // connection goes before the tree that it was opened from.
  void cleanup() {
    Seams::SetNow({});
    db.reset();
    tree.reset();
  }

  // Every client field to its destination, from a real workbook read through links.
  void clientFieldMapping_data() {
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("cell");
    QTest::addColumn<QString>("column");
    QTest::addColumn<int>("list");  // the list the stored id belongs to, 0: text
    QTest::addColumn<QString>("stored");
    // The rows come from ClientFields() itself, so a field added there is tested without touching
    // this function. Fields without a Clients column are left out because there is nothing for
    // client() to read, and the full name because every case already links it to the first column.
    for (const TClientField& f : ClientFields()) {
      if (f.Column.isEmpty() || f.Caption == QStringLiteral("Полное наименование")) continue;
      // The cell text in this row only tells the test to write a date; the workbook gets a real
      // date cell for 5 March 2024, expected in the table as 2024-03-05.
      if (f.Caption == QStringLiteral("Дата создания"))
        QTest::newRow("date") << f.Caption << "05.03.2024" << f.Column << 0 << "2024-03-05";
      else
        QTest::newRow(f.Column.toUtf8().constData())
            << f.Caption << (f.Caption + " значение") << f.Column << f.List << (f.Caption + " значение");
    }
    // An empty short name is filled from the full name, here "ООО Альфа".
    QTest::newRow("empty short name") << "Краткое наименование" << "" << "f_ShortName" << 0 << "ООО Альфа";
    // An empty date takes the current day, that is the one fixed in init(). A text that is no
    // date, as in the next row, stores nothing instead of falling back to today.
    QTest::newRow("empty date") << "Дата создания" << "" << "f_createDate" << 0 << "2026-05-04";
    QTest::newRow("no date") << "Дата создания" << "не дата" << "f_createDate" << 0 << "";
  }
  void clientFieldMapping() {
    QFETCH(QString, caption);
    QFETCH(QString, cell);
    QFETCH(QString, column);
    QFETCH(int, list);
    QFETCH(QString, stored);
    const QString path = tree->Root() + QStringLiteral("/clients.xlsx");
    {
      TXlsxWriter w(path);
      w.AddSheet(QStringLiteral("Лист1"));
      w.WriteString(0, 0, QStringLiteral("ООО Альфа"));
      // Three cases: a real date cell for the date field, no cell at all for an empty text, and a
      // string cell for the rest, including "не дата", which has to arrive as a text to test the
      // unreadable date.
      if (caption == QStringLiteral("Дата создания") && !cell.isEmpty() && cell != QStringLiteral("не дата"))
        w.WriteDateTime(0, 2, QDateTime(QDate(2024, 3, 5), QTime(0, 0)), false);
      else if (!cell.isEmpty())
        w.WriteString(0, 2, cell);
      w.Close();
    }
    // The tested field sits in the third column (index 2, link "3") and the second is left empty,
    // so a reader that took columns by order and not by link would fail here.
    const TGrid g = ReadLinked(TXlsxReader::ReadSheet(path),
                               {LinkText(QStringLiteral("Полное наименование"), "1"), LinkText(caption, "3")});
    // The 7 is the folder, checked below in f_folder.
    const TResult r = ImportClients(*db, admin, 7, g);
    QCOMPARE(r.Error, QString());
    QCOMPARE(r.Done, 1);
    QCOMPARE(client("ООО Альфа", "f_folder").toInt(), 7);
    const QVariant v = client("ООО Альфа", column);
    // For a list field the client row holds an id. Checking the text alone would not notice a
    // value added to the wrong list, so the list number is compared as well.
    if (list) {
      QCOMPARE(scalar("SELECT f_Collection FROM CollectionValue WHERE f_Id = @0", {v}).toInt(), list);
      QCOMPARE(listValue(v), stored);
    } else {
      // A date is compared by its first ten characters, so a time part stored after the day does
      // not matter.
      QCOMPARE(column == QLatin1String("f_createDate") ? v.toString().left(10) : v.toString(), stored);
    }
  }

  // Without the right to change lists an unknown value stores "0"; a known one its id.
  void clientListValues_data() {
    QTest::addColumn<bool>("right");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("known");
    QTest::newRow("known, no right") << false << "Розница" << true;
    // The value is expected to be stored even with the flag off, because the test runs as an
    // administrator, whose role is enough.
    QTest::newRow("new, no right") << false << "Опт" << false;
    QTest::newRow("new, right") << true << "Опт" << false;
  }
  void clientListValues() {
    QFETCH(bool, right);
    QFETCH(QString, text);
    QFETCH(bool, known);
    db->Exec("INSERT INTO CollectionValue (f_Collection, f_Value) VALUES (1, 'Розница')");
    // Counted after "Розница" is put in, so the difference below is purely what the import added:
    // 0 for a known value, 1 for a new one.
    const int before = count("SELECT COUNT(*) FROM CollectionValue");
    // An administrator whose own flag is unset still may change lists.
    TSession s = admin;
    s.MayChangeCollections = right;
    const TGrid g = grid({"Полное наименование", "Вид деятельности"}, {{"Бета", text}});
    QCOMPARE(ImportClients(*db, s, 0, g).Done, 1);
    const QString id = client("Бета", "f_Activity").toString();
    // An id of "0" would mean that the value was dropped for lack of the right, which must not
    // happen to an administrator.
    QVERIFY(id != "0");
    QCOMPARE(listValue(id), text);
    QCOMPARE(count("SELECT COUNT(*) FROM CollectionValue"), before + (known ? 0 : 1));
  }

  // Contact, relation, owner and access rows; no other client's access changes.
  // An imported client is opened as one created by hand: every user sees it,
  // the importer (and the owner named in the file) edits it, the others edit
  // it unless the importer's setting ClientDostup is "2".
  void clientOwnerAndGrants_data() {
    // The expected rights are written as "login:f_allowEdit" and sorted by login, as the query
    // below returns them. With "linked" false the owner column is absent from the grid altogether,
    // which is a different case from an empty cell.
    QTest::addColumn<QString>("owner");
    QTest::addColumn<bool>("linked");
    QTest::addColumn<QString>("dostup");
    QTest::addColumn<QString>("vladelec");
    QTest::addColumn<QStringList>("granted");
    QTest::newRow("known login, full rights for all")
        << "petrov" << true << "1" << "petrov" << QStringList{"admin:1", "ivanov:1", "petrov:1"};
    // With "2" only the importer and the named owner may edit: admin and petrov get 1, while
    // ivanov still gets a row, but with 0.
    QTest::newRow("known login, view only for all")
        << "petrov" << true << "2" << "petrov" << QStringList{"admin:1", "ivanov:0", "petrov:1"};
    // A login that is not found makes the importer the owner and is not an error. Petrov is then
    // one of the others and gets 0.
    QTest::newRow("unknown login") << "nobody" << true << "2" << "admin"
                                   << QStringList{"admin:1", "ivanov:0", "petrov:0"};
    QTest::newRow("empty cell") << "" << true << "1" << "admin" << QStringList{"admin:1", "ivanov:1", "petrov:1"};
    QTest::newRow("no link") << "petrov" << false << "2" << "admin" << QStringList{"admin:1", "ivanov:0", "petrov:0"};
  }
  void clientOwnerAndGrants() {
    QFETCH(QString, owner);
    QFETCH(bool, linked);
    QFETCH(QString, dostup);
    QFETCH(QString, vladelec);
    QFETCH(QStringList, granted);
    user("ivanov");
    user("petrov");
    // The setting belongs to the importer's own row, user 1, not to the users whose rights it
    // decides.
    db->Exec("UPDATE Users SET f_clientDostup = @0 WHERE f_Id = 1", {dostup});
    TSession importer = admin;
    // The shared admin session carries no login, and the owner falls back to the importer's login
    // in three of the rows above, so it is set here.
    importer.UserLogin = QStringLiteral("admin");
    // An older client with a view-only row for the importer. The checks at the end make sure that
    // it still has one row and that the row still says 0.
    db->Exec("INSERT INTO Clients (f_InternalId, f_Name) VALUES (555, 'Старый')");
    db->Exec("INSERT INTO ClientUsers (f_client, f_user, f_allowEdit) VALUES (555, 1, 0)");
    QStringList captions{"Полное наименование", "Контактное лицо", "Отношения"};
    QStringList cells{"Гамма", "Сидоров Иван", "Звонили"};
    if (linked) {
      captions << "Пользователь";
      cells << owner;
    }
    // The second client has empty contact and relation cells, and no owner cell even when that
    // column is present. It must still be imported, hence Done is 2.
    QCOMPARE(ImportClients(*db, importer, 0, grid(captions, {cells, {"Дельта", "", ""}})).Done, 2);
    // Grants, contacts and relations refer to the client by f_InternalId, not by f_Id, so this
    // number is the key for the queries below.
    const qint64 number = client("Гамма", "f_InternalId").toLongLong();
    QCOMPARE(client("Гамма", "f_vladelec").toString(), vladelec);
    TDataSet q(db.get());
    q.SQL = "SELECT u.f_Login, cu.f_allowEdit FROM ClientUsers cu JOIN Users u ON u.f_Id = cu.f_user "
            "WHERE cu.f_client = @0 ORDER BY u.f_Login";
    q.Params = {number};
    q.Open();
    QStringList logins;
    for (int i = 0; i < q.RecordCount(); ++i)
      logins << q.RawAt(i, 0).toString() + QLatin1Char(':') + QString::number(q.RawAt(i, 1).toInt());
    QCOMPARE(logins, granted);
    QCOMPARE(count("SELECT COUNT(*) FROM ClientUsers WHERE f_client = 555"), 1);
    QCOMPARE(count("SELECT f_allowEdit FROM ClientUsers WHERE f_client = 555"), 0);
    // Grants may exist for the old client and the two imported ones and for nobody else.
    QCOMPARE(count("SELECT COUNT(*) FROM ClientUsers WHERE f_client NOT IN (555, @0, @1)",
                   {number, client("Дельта", "f_InternalId")}),
             0);
    // The one contact cell is stored whole in both name columns; it is not split into surname and
    // first name.
    QCOMPARE(scalar("SELECT f_FullName || '|' || f_SecondName FROM Contacts WHERE f_Client = @0", {number}).toString(),
             QStringLiteral("Сидоров Иван|Сидоров Иван"));
    QCOMPARE(scalar("SELECT f_Note FROM Relations WHERE f_Client = @0", {number}).toString(), QStringLiteral("Звонили"));
    // Empty cells give no contact and no relation.
    QCOMPARE(count("SELECT COUNT(*) FROM Contacts WHERE f_Client = @0", {client("Дельта", "f_InternalId")}), 0);
    QCOMPARE(count("SELECT COUNT(*) FROM Relations WHERE f_Client = @0", {client("Дельта", "f_InternalId")}), 0);
  }

  // The first empty first cell ends the rows; no links import nothing; a
  // second import creates every client again under other numbers.
  void clientStops() {
    // The third row has a tax number but no name. It ends the import without an error, so "Г"
    // after it is not reached and Done is 2, not 3.
    const TGrid g = grid({"Полное наименование", "ИНН"}, {{"А", "1"}, {"Б", "2"}, {"", "3"}, {"Г", "4"}});
    QCOMPARE(ImportClients(*db, admin, 0, g).Done, 2);
    QCOMPARE(ImportClients(*db, admin, 0, g).Done, 2);
    QCOMPARE(count("SELECT COUNT(*) FROM Clients WHERE f_Name = 'А'"), 2);
    // Two names imported twice must give four different numbers. A repeated number would join the
    // contacts and grants of two clients.
    QCOMPARE(count("SELECT COUNT(DISTINCT f_InternalId) FROM Clients WHERE f_Name IN ('А', 'Б')"), 4);
    QCOMPARE(count("SELECT COUNT(*) FROM Clients WHERE f_Name = 'Г'"), 0);
    const TResult none = ImportClients(*db, admin, 0, grid({}, {{}, {}}));
    QCOMPARE(none.Done, 0);
    QCOMPARE(none.Error, QString());
  }

  // A row that fails is undone whole (client with its contact), the rows
  // before it stay across transaction chunks, and the import stops there.
  void clientFailingRow() {
    // The failure is set on Contacts, not Clients, so that a client row without its contact would
    // show up as a 650th client in the counts below.
    db->Exec("CREATE TRIGGER fail BEFORE INSERT ON Contacts WHEN NEW.f_FullName = 'сбой' "
             "BEGIN SELECT RAISE(ABORT, 'сбой'); END");
    QVector<QStringList> rows;
    // Row 650 of 700 fails. There are many good rows before it, which must be kept, and fifty
    // after it, which must not be tried.
    for (int i = 1; i <= 700; ++i) rows << QStringList{QStringLiteral("Клиент %1").arg(i), i == 650 ? "сбой" : "Лицо"};
    const TResult r = ImportClients(*db, admin, 0, grid({"Полное наименование", "Контактное лицо"}, rows));
    QCOMPARE(r.Done, 649);
    QCOMPARE(r.FailedRow, 650);
    // The message and FailedRow both count grid rows from 1.
    QVERIFY2(r.Error.startsWith("Строка 650: "), qPrintable(r.Error));
    QCOMPARE(count("SELECT COUNT(*) FROM Clients"), 649);
    QCOMPARE(count("SELECT COUNT(*) FROM Contacts"), 649);
    QCOMPARE(count("SELECT COUNT(*) FROM Clients WHERE f_Name = 'Клиент 650'"), 0);
    // The error path must close its transaction as well; one left open would swallow later work on
    // this connection.
    QVERIFY(!InTransaction(*db));
  }

  // A link is a caption and a column number counted from 1, joined by a colon. Anything after a
  // second colon is ignored: "ИНН:3:x" gives 3. A missing number and the number 0 are both
  // refused.
  void linkParsing() {
    int c = 0;
    QVERIFY(LinkColumn("ИНН:12", c));
    QCOMPARE(c, 12);
    QVERIFY(LinkColumn("ИНН:3:x", c));
    QCOMPARE(c, 3);
    QVERIFY(!LinkColumn("ИНН:", c));
    QVERIFY(!LinkColumn(":0", c));
    TXlsxSheet sheet;
    sheet.SetRow(0, {TXlsxCell{"a", "a"}, TXlsxCell{"b", "b"}});
    // On a sheet built by hand the used range is set by hand too. Both values are the last index,
    // not a count: 0 and 1 mean one row and two columns.
    sheet.UsedLastRow = 0;
    sheet.UsedLastColumn = 1;
    // A bad link stops the reading with an error; it is not silently skipped, which would lose a
    // column without notice.
    QVERIFY_THROWS_EXCEPTION(TAppError, ReadLinked(sheet, {"ИНН:"}));
    // The later link of a field wins.
    const TGrid g = ReadLinked(sheet, {"Полное наименование:1", "ИНН:1", "ИНН:2"});
    // The reader keeps both columns linked to the same field, so the row is a, a, b. It is the
    // import that settles the conflict, and f_INN ends up as "b".
    QCOMPARE(g.Rows, (QVector<QStringList>{{"a", "a", "b"}}));
    QCOMPARE(ImportClients(*db, admin, 0, g).Done, 1);
    QCOMPARE(client("a", "f_INN").toString(), QStringLiteral("b"));
  }

  void rights() {
    const TGrid g = grid({"Полное наименование"}, {{"Х"}});
    // Both flags are on in this session and in the next, so it is the role that refuses the client
    // import.
    QVERIFY_THROWS_EXCEPTION(TAppError, ImportClients(*db, session(kRoleUser), 0, g));
    QVERIFY_THROWS_EXCEPTION(TAppError, ImportClients(*db, session(kRoleGuest), 0, g));
    // Each of these product sessions lacks one thing: the stock right, the role, then the list
    // right. Because refusals are thrown, the count of zero further down also shows that nothing
    // was written first.
    QVERIFY_THROWS_EXCEPTION(TAppError, ImportProducts(*db, session(kRoleUser, true, false), 0, g));
    QVERIFY_THROWS_EXCEPTION(TAppError, ImportProducts(*db, session(kRoleGuest, true, true), 0, g));
    // Changing the catalogue by import needs the list right, as by hand.
    QVERIFY_THROWS_EXCEPTION(TAppError, ImportProducts(*db, session(kRoleUser, false, true), 0, g));
    QVERIFY(!MayImportProducts(session(kRoleUser, false, true)));
    QCOMPARE(count("SELECT COUNT(*) FROM Clients") + count("SELECT COUNT(*) FROM Products"), 0);
    QCOMPARE(ImportProducts(*db, session(kRoleUser, true, true), 0, g).Done, 1);
    TTable t;
    t.Columns = {"Код", "Имя"};
    t.Rows = {{"1", "Х"}};
    const qint64 id = sale();
    QVERIFY_THROWS_EXCEPTION(TAppError, ImportGoodsList(*db, session(kRoleGuest), id, t, {"Код", "Имя", {}, {}, {}, {}}));
    // A user who may only view the sale's client changes no line of it.
    db->Exec(QStringLiteral("INSERT INTO ClientUsers (f_client, f_user, f_allowEdit) VALUES (1, 1, 0)"));
    QVERIFY_THROWS_EXCEPTION(TAppError, ImportGoodsList(*db, session(kRoleUser, false, false), id, t, {"Код", "Имя", {}, {}, {}, {}}));
    QCOMPARE(count("SELECT COUNT(*) FROM SaleProducts"), 0);
    // From here the sale itself may be changed, so the refusals in the loop can only come from the
    // catalogue right.
    db->Exec(QStringLiteral("UPDATE ClientUsers SET f_allowEdit = 1"));
    // A code the catalogue lacks makes a product: without the catalogue's
    // right the row is refused and neither a product nor a line is written.
    for (const TSession& seller : {session(kRoleUser, false, false), session(kRoleUser, true, false),
                                   session(kRoleUser, false, true)}) {
      const TResult refused = ImportGoodsList(*db, seller, id, t, {"Код", "Имя", {}, {}, {}, {}});
      QCOMPARE(refused.Done, 0);
      // A missing right to the sale throws, but a missing right to the catalogue is found at a row
      // and comes back in Error. The first data row is called row 2 because the header is row 1 of
      // the sheet.
      QCOMPARE(refused.Error, QStringLiteral("Строка 2: Недостаточно прав для изменения данных."));
      QCOMPARE(count("SELECT COUNT(*) FROM Products WHERE f_IdentNum = '1'"), 0);
      QCOMPARE(count("SELECT COUNT(*) FROM SaleProducts"), 0);
    }
    QCOMPARE(ImportGoodsList(*db, session(kRoleUser, true, true), id, t, {"Код", "Имя", {}, {}, {}, {}}).Done, 1);
    QCOMPARE(count("SELECT COUNT(*) FROM Products WHERE f_IdentNum = '1'"), 1);
    // A code the catalogue has needs only the right to change the sale.
    QCOMPARE(ImportGoodsList(*db, session(kRoleUser, false, false), id, t, {"Код", "Имя", {}, {}, {}, {}}).Done, 1);
    QCOMPARE(count("SELECT COUNT(*) FROM Products WHERE f_IdentNum = '1'"), 1);
    // The same table was loaded twice with success, and each run appended its own line. Lines are
    // not matched against those already in the sale.
    QCOMPARE(count("SELECT COUNT(*) FROM SaleProducts"), 2);
  }

  // New products, updates by identifier (moved into the group, stock
  // overwritten, an unparsable number leaving its column), empty identifiers,
  // units added to their list, the stop at an empty name.
  void products() {
    // Differs from the file row in name, letter case of the identifier, group, prices and stock,
    // so each overwritten or kept column can be told apart afterwards.
    db->Exec("INSERT INTO Products (f_Name, f_IdentNum, f_Group, f_Price, f_PriceOpt, f_factq, f_Units) "
             "VALUES ('Старый', 'A-1', 3, 10, 20, 5, 0)");
    const qint64 old = db->LastInsertId();
    const QStringList caps = ProductCaptions();
    // Cells are matched to ProductCaptions() by position. In the second row "7" is the start
    // price, "дорого" the wholesale price, "2" goes to f_Kvant and the final "40" is the stock.
    const TGrid g = grid(caps, {{"Наименование", "Идентификатор", "Единицы измерения", "Цена"},
                                {"Новый болт", "a-1", "шт", "12.5", "7", "дорого", "", "", "", "", "", "Описание",
                                 "2", "40"},
                                {"Гайка", "", "шт", "1.23456", "", "", "", "", "", "", "", "", "", "3"},
                                {"Гайка", "", "кг"},
                                {"", "Z"},
                                {"Шайба", "Z"}});
    const TResult r = ImportProducts(*db, session(kRoleUser, true, true), 9, g);
    QCOMPARE(r.Error, QString());
    // One update (the bolt) and two inserts (the nuts). The row with an empty name ends the
    // import, so "Шайба" is not reached although it has a name and an identifier. Skipped counts
    // the captions row.
    QCOMPARE(r.Done, 3);
    QCOMPARE(r.Skipped, 1);
    QCOMPARE(count("SELECT COUNT(*) FROM Products"), 3);
    QCOMPARE(count("SELECT COUNT(*) FROM Products WHERE f_IdentNum = 'Z'"), 0);
    TDataSet q(db.get());
    q.SQL = "SELECT f_Name, f_IdentNum, f_Group, f_Price, f_PriceStart, f_PriceOpt, f_Note, f_Kvant, f_factq, f_Units "
            "FROM Products WHERE f_Id = @0";
    q.Params = {old};
    q.Open();
    QCOMPARE(q.RawAt(0, 0).toString(), QStringLiteral("Новый болт"));
    // The identifier is matched without regard to letter case, "a-1" finding "A-1", and the file's
    // spelling then replaces the stored one.
    QCOMPARE(q.RawAt(0, 1).toString(), QStringLiteral("a-1"));
    QCOMPARE(q.RawAt(0, 2).toInt(), 9);
    QCOMPARE(q.RawAt(0, 3).toDouble(), 12.5);
    QCOMPARE(q.RawAt(0, 4).toDouble(), 7.0);
    QCOMPARE(q.RawAt(0, 5).toDouble(), 20.0);  // "дорого" left the old price
    QCOMPARE(q.RawAt(0, 6).toString(), QStringLiteral("Описание"));
    QCOMPARE(q.RawAt(0, 7).toDouble(), 2.0);
    QCOMPARE(q.RawAt(0, 8).toDouble(), 40.0);
    QCOMPARE(listValue(q.RawAt(0, 9)), QStringLiteral("шт"));  // added to list 18: the importer may
    // Stock went from 5 to 40 by plain overwriting, without a movement being recorded.
    QCOMPARE(count("SELECT COUNT(*) FROM ProductOperations"), 0);
    // Empty identifiers always insert; money has four decimals.
    QCOMPARE(count("SELECT COUNT(*) FROM Products WHERE f_Name = 'Гайка' AND f_Group = 9"), 2);
    // Two products are called "Гайка"; ordering by f_Id picks the first one, whose cell was
    // 1.23456.
    QCOMPARE(scalar("SELECT f_Price FROM Products WHERE f_Name = 'Гайка' ORDER BY f_Id LIMIT 1").toDouble(), 1.2346);
    // The captions row is no product.
    QCOMPARE(count("SELECT COUNT(*) FROM Products WHERE f_Name = 'Наименование'"), 0);
    // With the right the unit is added to list 18.
    ImportProducts(*db, session(kRoleUser, true, true), 0, grid(caps, {{"Винт", "V", "упак"}}));
    QCOMPARE(listValue(scalar("SELECT f_Units FROM Products WHERE f_IdentNum = 'V'")), QStringLiteral("упак"));
  }

  // Numbers typed with a decimal comma and blanks between digit groups are
  // read alike by the product import and the goods-list import, from a real
  // workbook whose cells are texts.
  void decimalTexts_data() {
    // Each text has to give the same verdict in both imports. They differ in what they do with a
    // text that is no number, which the test checks apart.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QVariant>("number");  // invalid: no number
    QTest::newRow("comma") << "80,00" << QVariant(80.0);
    QTest::newRow("groups") << "1 100,50" << QVariant(1100.5);
    // The blanks in this row and the next are U+00A0 and U+202F, written as escapes because they
    // cannot be told from an ordinary space in an editor.
    QTest::newRow("non-breaking") << QString("1\u00A0100,50") << QVariant(1100.5);
    QTest::newRow("narrow non-breaking") << QString("12\u202F345\u202F678,5") << QVariant(12345678.5);
    QTest::newRow("short") << "2,5" << QVariant(2.5);
    QTest::newRow("point") << "12.5" << QVariant(12.5);
    QTest::newRow("negative") << "-1 000,25" << QVariant(-1000.25);
    QTest::newRow("exponent") << "1.5E+3" << QVariant(1500.0);
    // A blank is accepted between groups only when three digits follow it; here there are two,
    // "10". It must not be read as 110.5.
    QTest::newRow("bad group") << "1 10,5" << QVariant();
    // With both a comma and a point it is unclear which one is the decimal sign, so the text is
    // refused instead of guessed.
    QTest::newRow("two separators") << "1,100.50" << QVariant();
    QTest::newRow("word") << "дорого" << QVariant();
  }
  void decimalTexts() {
    QFETCH(QString, text);
    QFETCH(QVariant, number);
    const QString path = tree->Root() + QStringLiteral("/numbers.xlsx");
    {
      TXlsxWriter w(path);
      w.AddSheet(QStringLiteral("Лист1"));
      // Four captions, while the texts go into the fourth and fifth columns. The fifth has no
      // caption, and the goods-list reader names such a column "F5" by its position.
      const QStringList head{"Код", "Название", "Цена", "Кол-во"};
      for (int c = 0; c < head.size(); ++c) w.WriteString(0, c, head[c]);
      // The product import reads by position, so "Болт" is the name and "B-1" the identifier. The
      // goods list below goes by captions and takes the same two cells the other way round, as
      // code and name.
      w.WriteString(1, 0, QStringLiteral("Болт"));
      w.WriteString(1, 1, QStringLiteral("B-1"));
      w.WriteString(1, 3, text);
      w.WriteString(1, 4, text);
      w.Close();
    }
    const TXlsxSheet sheet = TXlsxReader::ReadSheet(path);
    // The product import: the price column (the fourth) and the wholesale price.
    const TGrid g = ReadProducts(sheet);
    const TResult r = ImportProducts(*db, session(kRoleUser, true, true), 0, g);
    QCOMPARE(r.Error, QString());
    QCOMPARE(r.Done, 2);  // this sheet's first row names no product column: it is a product
    const QVariant price = scalar("SELECT f_Price FROM Products WHERE f_IdentNum = 'B-1'");
    const QVariant cost = scalar("SELECT f_PriceStart FROM Products WHERE f_IdentNum = 'B-1'");
    if (number.isValid()) {
      QCOMPARE(price.toDouble(), number.toDouble());
      QCOMPARE(cost.toDouble(), number.toDouble());
    } else {
      // The product is new, so there is no earlier price to keep; either NULL or 0 is accepted.
      QVERIFY2(price.isNull() || price.toDouble() == 0, qPrintable(price.toString()));
    }
    // The goods list: the same text as a price and a quantity.
    const TTable t = ReadTable(sheet);
    const qint64 id = sale();
    // The map's order is code, name, price, quantity, total, unit. Price is taken from "Кол-во"
    // and quantity from "F5", because those are the columns that hold the tested text.
    const TResult goods = ImportGoodsList(*db, session(kRoleUser, true, true), id, t,
                                          TSpecMap{"Код", "Название", "Кол-во", "F5", "", ""});
    if (number.isValid()) {
      QCOMPARE(goods.Error, QString());
      QCOMPARE(scalar("SELECT f_PriceFloat FROM SaleProducts WHERE f_Sale = @0", {id}).toDouble(), number.toDouble());
      QCOMPARE(scalar("SELECT f_SizeInt FROM SaleProducts WHERE f_Sale = @0", {id}).toDouble(), number.toDouble());
    } else {
      // Unlike the product import, which leaves the value out and goes on, the goods list stops at
      // such a cell and quotes its text.
      QCOMPARE(goods.Error, QStringLiteral("Строка 2: значение \"%1\" не является числом.").arg(text));
    }
  }

  // A captions row, with title rows above it, is left out of the client and
  // product imports, and the closing question says how many rows were.
  void captionRowsAreSkipped_data() {
    QTest::addColumn<bool>("products");
    QTest::addColumn<QList<QStringList>>("rows");  // the sheet from A1
    QTest::addColumn<int>("skipped");
    QTest::addColumn<QStringList>("names");  // what was imported, in order
    QTest::newRow("clients, captions row")
        << false << QList<QStringList>{{"Полное наименование", "ИНН"}, {"ООО Альфа", "77"}, {"ООО Бета", "78"}} << 1
        << QStringList{"ООО Альфа", "ООО Бета"};
    // Captions are recognised in lower case and with a double blank inside. The title, the empty
    // row and the captions make 3 skipped rows, so an empty first cell above the captions does not
    // end the import as it would below them.
    QTest::newRow("clients, title rows and captions in another case")
        << false
        << QList<QStringList>{{"Выгрузка клиентов", ""}, {"", ""}, {"полное  наименование", "ИНН"}, {"ООО Альфа", "77"}}
        << 3 << QStringList{"ООО Альфа"};
    // The second row repeats a caption, but not the one that belongs to the first column. It is
    // therefore data, and a client called "ИНН" is created.
    QTest::newRow("clients, no captions row")
        << false << QList<QStringList>{{"ООО Альфа", "77"}, {"ИНН", "ИНН"}} << 0 << QStringList{"ООО Альфа", "ИНН"};
    QTest::newRow("products, captions row")
        << true << QList<QStringList>{{"Прайс на май", ""}, {"Наименование", "Идентификатор", "Единицы измерения", "Цена"},
                                      {"Болт", "B-1", "шт", "80,00"}}
        << 2 << QStringList{"Болт"};
    QTest::newRow("products, none") << true << QList<QStringList>{{"Болт", "B-1"}, {"Гайка", "G-1"}} << 0
                                    << QStringList{"Болт", "Гайка"};
  }
  void captionRowsAreSkipped() {
    QFETCH(bool, products);
    QFETCH(QList<QStringList>, rows);
    QFETCH(int, skipped);
    QFETCH(QStringList, names);
    const QString path = tree->Root() + QStringLiteral("/titled.xlsx");
    {
      TXlsxWriter w(path);
      w.AddSheet(QStringLiteral("Лист1"));
      for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < rows[r].size(); ++c) w.WriteString(r, c, rows[r][c]);
      w.Close();
    }
    const TXlsxSheet sheet = TXlsxReader::ReadSheet(path);
    TResult r;
    QStringList got;
    if (products) {
      r = ImportProducts(*db, session(kRoleUser, true, true), 0, ReadProducts(sheet));
      TDataSet q(db.get());
      // Ids grow with each insert, so ordering by f_Id gives the names in file order, and the
      // comparison also notices rows imported out of turn.
      q.SQL = "SELECT f_Name FROM Products ORDER BY f_Id";
      q.Open();
      for (int i = 0; i < q.RecordCount(); ++i) got << q.RawAt(i, 0).toString();
    } else {
      r = ImportClients(*db, admin, 0,
                        ReadLinked(sheet, {LinkText(QStringLiteral("Полное наименование"), "1"),
                                           LinkText(QStringLiteral("ИНН"), "2")}));
      TDataSet q(db.get());
      q.SQL = "SELECT f_Name FROM Clients ORDER BY f_Id";
      q.Open();
      for (int i = 0; i < q.RecordCount(); ++i) got << q.RawAt(i, 0).toString();
    }
    QCOMPARE(r.Error, QString());
    QCOMPARE(r.Skipped, skipped);
    QCOMPARE(r.Done, int(names.size()));
    QCOMPARE(got, names);
    QCOMPARE(LoadedMessage(r),
             skipped == 0 ? QStringLiteral("Данные успешно загружены. Закрыть окно загрузки?")
                          : QStringLiteral("Данные успешно загружены. Пропущено строк заголовка: %1. "
                                           "Закрыть окно загрузки?").arg(skipped));
  }

  // A price the product import cannot read is left as it was, and the
  // closing question says how many such cells there were.
  void unreadPricesAreCounted_data() {
    QTest::addColumn<QStringList>("prices");  // the "Цена" cells of three products
    QTest::addColumn<int>("unread");
    QTest::addColumn<QString>("message");
    QTest::newRow("all read") << QStringList{"150", "1 100,50", ""} << 0
                              << "Данные успешно загружены. Закрыть окно загрузки?";
    // "150 руб." has a word in it and "1.100,50" has two different separators. The third price is
    // empty and is not counted, since nothing was there to read.
    QTest::newRow("two unread") << QStringList{"150 руб.", "1.100,50", ""} << 2
                                << "Данные загружены. Не удалось прочитать числа в ячейках: 2, эти значения не "
                                   "изменены. Закрыть окно загрузки?";
  }
  void unreadPricesAreCounted() {
    QFETCH(QStringList, prices);
    QFETCH(int, unread);
    QFETCH(QString, message);
    const TGrid g = grid(ProductCaptions(), {{"Болт", "B-1", "шт", prices[0]},
                                             {"Гайка", "G-1", "шт", prices[1]},
                                             {"Шайба", "S-1", "шт", prices[2]}});
    const TResult r = ImportProducts(*db, session(kRoleUser, true, true), 0, g);
    QCOMPARE(r.Error, QString());
    // An unreadable price does not hold back its product: all three are imported and only the
    // number is left out.
    QCOMPARE(r.Done, 3);
    QCOMPARE(r.Unread, unread);
    QCOMPARE(LoadedMessage(r), message);
    // With captions left out too, both are said.
    TResult both = r;
    both.Skipped = 1;
    QCOMPARE(LoadedMessage(both),
             unread == 0 ? QStringLiteral("Данные успешно загружены. Пропущено строк заголовка: 1. "
                                          "Закрыть окно загрузки?")
                         : QStringLiteral("Данные загружены. Пропущено строк заголовка: 1. Не удалось прочитать "
                                          "числа в ячейках: 2, эти значения не изменены. Закрыть окно загрузки?"));
  }

  // .xls workbooks written by LibreOffice whose cells are formulas (and a
  // Boolean): each import takes the formulas' computed values, as xlrd reads
  // them, and says nothing was left out.
  void xlsFormulasAreImported() {
    // The path is fixed at build time by the source directory macro, so the test needs the source
    // tree and not just the built program.
    const QString data = QStringLiteral(ORVANTA_SOURCE_DIR "/tests/sales/data/");
    // Goods list: "Цена" =ROUND(10*1.25;2), "Наименование" ="Кра"&"ска", "Количество" =2*1.5.
    const TTable t = ReadTable(TXlsxReader::ReadSheet(data + QStringLiteral("goods-formulas.xls")));
    const qint64 id = sale();
    const TResult goods = ImportGoodsList(*db, session(kRoleUser, true, true), id, t,
                                          TSpecMap{"Код", "Наименование", "Цена", "Количество", "", ""});
    QCOMPARE(goods.Error, QString());
    QCOMPARE(goods.Done, 2);
    // Empty notes mean that no formula cell was counted as unread, which a check of Error alone
    // would not show.
    QCOMPARE(ReadNotes(goods), QString());
    TDataSet q(db.get());
    q.SQL = "SELECT f_Name, f_Size, f_PriceFloat, f_TotalSummFloat FROM SaleProducts WHERE f_Sale = @0 ORDER BY f_Id";
    q.Params = {id};
    q.Open();
    QCOMPARE(q.RecordCount(), 2);
    QStringList lines;
    for (int i = 0; i < 2; ++i)
      lines << QStringList{q.RawAt(i, 0).toString(), q.RawAt(i, 1).toString(), q.RawAt(i, 2).toString(),
                           q.RawAt(i, 3).toString()}
                   .join('|');
    // Name, quantity, price and total of each line: 2 × 12.5 = 25 and 3 × 300 = 900. The values
    // 12.5, "Краска" and 3 come from the formulas listed above.
    QCOMPARE(lines, (QStringList{"Щётка|2|12.5|25", "Краска|3|300|900"}));

    // Products: "Наименование" ="Стол "&"офисный", "Цена" =E1*1.2 of "Себестоимость" 1000.
    const TResult products = ImportProducts(*db, session(kRoleUser, true, true), 0,
                                            ReadProducts(TXlsxReader::ReadSheet(data + QStringLiteral("products-formulas.xls"))));
    QCOMPARE(products.Error, QString());
    QCOMPARE(LoadedMessage(products), kLoaded);
    // The price is 1000 × 1.2, taken from the formula's stored result.
    QCOMPARE(scalar("SELECT f_Price FROM Products WHERE f_IdentNum = 'СТ-1'").toDouble(), 1200.0);
    QCOMPARE(scalar("SELECT f_PriceStart FROM Products WHERE f_IdentNum = 'СТ-1'").toDouble(), 1000.0);
    QCOMPARE(scalar("SELECT f_Name FROM Products WHERE f_IdentNum = 'СТ-1'").toString(), QStringLiteral("Стол офисный"));

    // Clients: a name ="ООО "&"Ромашка", a tax number =7701234567, a Boolean TRUE as the relation.
    const TGrid g = ReadLinked(TXlsxReader::ReadSheet(data + QStringLiteral("clients-formulas.xls")),
                               {LinkText(QStringLiteral("Полное наименование"), "1"), LinkText(QStringLiteral("ИНН"), "2"),
                                LinkText(QStringLiteral("Отношения"), "3")});
    const TResult clients = ImportClients(*db, admin, 0, g);
    QCOMPARE(clients.Error, QString());
    QCOMPARE(LoadedMessage(clients), kLoaded);
    // A ten-digit number from a numeric cell must become plain digits, with no exponent and no
    // decimal part.
    QCOMPARE(client(QStringLiteral("ООО Ромашка"), QStringLiteral("f_INN")).toString(), QStringLiteral("7701234567"));
    // A Boolean cell reaches the note as the word "True", not as 1.
    QCOMPARE(scalar("SELECT r.f_Note FROM Relations r JOIN Clients c ON c.f_InternalId = r.f_Client "
                    "WHERE c.f_Name = 'ООО Ромашка'")
                 .toString(),
             QStringLiteral("True"));
  }

  // Cells the file did not give whole (a value that could not be read, a
  // text cut to a cell's length) are counted by each import and said in its
  // closing message.
  void unreadAndCutCellsAreSaid() {
    // The sheet is built in memory so that both kinds of damaged cell can be put side by side in
    // one row.
    TXlsxSheet sheet;
    TXlsxCell unread;
    unread.Unread = true;
    TXlsxCell cut;
    // SetText() does the cutting itself and marks the cell: of 40000 characters 32767 stay.
    cut.SetText(QString(40000, QChar(u'Я')));
    QVERIFY(cut.Cut);
    QCOMPARE(cut.Text.size(), 32767);
    auto text = [](const QString& s) {
      TXlsxCell c;
      c.SetText(s);
      return c;
    };
    sheet.SetRow(0, {text("Код"), text("Наименование"), text("Цена")});
    sheet.SetRow(1, {text("A-1"), cut, unread});
    sheet.UsedLastRow = 1;
    sheet.UsedLastColumn = 2;
    // The notes begin with a blank because they are appended to a sentence. The same text is
    // expected from all three imports, so the counts must be 1 and 1 each time.
    const QString notes = QStringLiteral(" Не удалось прочитать ячейки: 1, они загружены пустыми. Текст длиннее 32767 "
                                         "символов обрезан в ячейках: 1.");

    const TTable t = ReadTable(sheet);
    // The cut cell is mapped to the name and the unread one to the price. An unread price counts
    // as empty, so it does not stop the run as a text that is no number would.
    const TResult goods = ImportGoodsList(*db, session(kRoleUser, true, true), sale(), t,
                                          TSpecMap{"Код", "Наименование", "Цена", "", "", ""});
    QCOMPARE(goods.Error, QString());
    QCOMPARE(ReadNotes(goods), notes);

    const TResult products = ImportProducts(*db, session(kRoleUser, true, true), 0, ReadProducts(sheet));
    QCOMPARE(products.Error, QString());
    QCOMPARE(LoadedMessage(products), QStringLiteral("Данные загружены.") + notes + QStringLiteral(" Закрыть окно загрузки?"));

    // The links take in the two marked columns, 2 and 3. The marks must therefore survive
    // ReadLinked(), which copies the cells into a new grid.
    const TResult clients =
        ImportClients(*db, admin, 0,
                      ReadLinked(sheet, {LinkText(QStringLiteral("Полное наименование"), "2"),
                                         LinkText(QStringLiteral("Краткое наименование"), "3")}));
    QCOMPARE(clients.Error, QString());
    QCOMPARE(LoadedMessage(clients), QStringLiteral("Данные загружены.") + notes + QStringLiteral(" Закрыть окно загрузки?"));
  }

  // A workbook whose one cell unpacks to 50 MB of text: the client's name is
  // the cell's first 32767 characters, and the import says so.
  void longCellIsCut() {
    const QString path = tree->Root() + QStringLiteral("/long.xlsx");
    QVERIFY(HostileXlsx::Write(path, HostileXlsx::Kind::LongCell, 50));
    const TGrid g = ReadLinked(TXlsxReader::ReadSheet(path), {LinkText(QStringLiteral("Полное наименование"), "1")});
    const TResult r = ImportClients(*db, admin, 0, g);
    QCOMPARE(r.Error, QString());
    QCOMPARE(r.Done, 2);
    QCOMPARE(LoadedMessage(r), QStringLiteral("Данные загружены. Текст длиннее 32767 символов обрезан в ячейках: 1. "
                                              "Закрыть окно загрузки?"));
    // The stored name is compared whole, which shows both that the cut came at 32767 characters
    // and that the database did not shorten it further.
    QCOMPARE(scalar("SELECT f_Name FROM Clients WHERE f_Name LIKE 'Я%'").toString(), QString(32767, QChar(u'Я')));
  }

  // A failing row after a captions row is named by its sheet row.
  void failingRowAfterCaptions() {
    // Title, captions, client: the failing client is the first one imported but the third row of
    // the sheet.
    const TGrid g = grid({"Полное наименование", "Дата создания"},
                         {{"Заголовок", ""}, {"Полное наименование", "Дата создания"}, {"ООО Альфа", ""}});
    db->Exec("CREATE TRIGGER no_alpha BEFORE INSERT ON Clients WHEN NEW.f_Name = 'ООО Альфа' "
             "BEGIN SELECT RAISE(ABORT, 'нельзя'); END");
    const TResult r = ImportClients(*db, admin, 0, g);
    QCOMPARE(r.Skipped, 2);
    // The number includes the two skipped rows, so the user can find the row in Excel. Counting
    // from the first data row would give 1.
    QCOMPARE(r.FailedRow, 3);
  }

  void goodsListChecks_data() {
    QTest::addColumn<bool>("rows");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("price");
    QTest::addColumn<QString>("message");
    // The mapping in this row is complete, so the message can only come from the table having no
    // rows.
    QTest::newRow("header only") << false << "Код" << "Имя" << "" << "Не выбран файл для загрузки или же файл не содержит данных!";
    QTest::newRow("no code") << true << "" << "Имя" << "" << "Не выбрано поле для загрузки кода товара! Поле код является обязательным!";
    QTest::newRow("no name") << true << "Код" << "" << ""
                             << "Не выбрано поле для загрузки наименования товара! Поле наименование является обязательным!";
    // The price is optional, but once a column is named it has to exist in the table, which here
    // holds only "Код" and "Имя".
    QTest::newRow("foreign column") << true << "Код" << "Имя" << "Цена" << "В открытом файле нет столбца \"Цена\"!";
  }
  void goodsListChecks() {
    QFETCH(bool, rows);
    QFETCH(QString, code);
    QFETCH(QString, name);
    QFETCH(QString, price);
    QFETCH(QString, message);
    TTable t;
    t.Columns = {"Код", "Имя"};
    if (rows) t.Rows = {{"1", "Х"}};
    TSpecMap m;
    m.Code = code;
    m.Name = name;
    m.Price = price;
    QCOMPARE(CheckGoodsList(t, m), message);
    // The import makes the check itself and throws, so it does not depend on the caller having
    // asked CheckGoodsList() first. The counts below show that it stops before writing.
    QVERIFY_THROWS_EXCEPTION(TAppError, ImportGoodsList(*db, admin, sale(), t, m));
    QCOMPARE(count("SELECT COUNT(*) FROM SaleProducts") + count("SELECT COUNT(*) FROM Products"), 0);
  }

  // A real sheet with a header row: products created once and found again,
  // catalogue prices, totals, units, empty codes; a cell that is no number
  // stops the run with the lines before it kept.
  void goodsList() {
    db->Exec("INSERT INTO CollectionValue (f_Collection, f_Value) VALUES (18, 'шт')");
    const qint64 pcs = db->LastInsertId();
    // This product has a price and a unit that the file's K1 row lacks, so the line has to take
    // both from the catalogue.
    db->Exec("INSERT INTO Products (f_Name, f_IdentNum, f_Price, f_Units) VALUES ('Каталожный', 'K1', 99.5, @0)", {pcs});
    const QString path = tree->Root() + QStringLiteral("/spec.xlsx");
    {
      TXlsxWriter w(path);
      w.AddSheet(QStringLiteral("Спецификация"));
      // The fifth caption is left empty on purpose; ReadTable() has to name that column "F5", and
      // the map uses this name for the total.
      const QStringList head{"Код", "Название", "Цена", "Кол-во", "", "Ед"};
      for (int c = 0; c < head.size(); ++c) w.WriteString(0, c, head[c]);
      auto put = [&](int r, const QVariantList& v) {
        for (int c = 0; c < v.size(); ++c) w.WriteValue(r, c, v[c]);
      };
      put(1, {"N1", "Новый", 10.0, 3.0, QVariant(), "коробка"});
      // The same code again, without price or unit: both come from the product created by the row
      // before. The total of 25 given here wins over 2 × 10 = 20.
      put(2, {"N1", "Новый снова", QVariant(), 2.0, 25.0, ""});
      put(3, {"K1", "Из каталога", QVariant(), 2.0, QVariant(), ""});
      // The price is a text with a decimal comma and the quantity is absent, which gives quantity
      // 0 and total 0 while the price of 1.5 is kept.
      put(4, {QVariant(), "Без кода", "1,5", QVariant(), QVariant(), ""});
      // Another row without a code. It uses the product made by the row above and so gets its
      // price: 4 × 1.5 = 6.
      put(5, {QVariant(), "Без кода 2", QVariant(), 4.0, QVariant(), ""});
      // This row stops the run, so the good row after it must not be imported either.
      put(6, {"X", "Плохой", "abc", 1.0, QVariant(), ""});
      put(7, {"Y", "После", 1.0, 1.0, QVariant(), ""});
      w.Close();
    }
    const TTable t = ReadTable(TXlsxReader::ReadSheet(path));
    QCOMPARE(t.Columns, (QStringList{"Код", "Название", "Цена", "Кол-во", "F5", "Ед"}));
    QCOMPARE(t.Rows.size(), 7);
    const qint64 id = sale();
    TSpecMap m{"Код", "Название", "Цена", "Кол-во", "F5", "Ед"};
    int progressed = 0;
    const TResult r = ImportGoodsList(*db, session(kRoleUser, true, true), id, t, m,
                                          [&](int done, int total) {
                                            progressed = done;
                                            QCOMPARE(total, 7);
                                          });
    QCOMPARE(r.Done, 5);
    // Progress is reported for finished lines, so it stops at 5 while the total stays at all 7
    // rows.
    QCOMPARE(progressed, 5);
    // It is the sixth data row, and the header makes it row 7 of the sheet.
    QCOMPARE(r.Error, QStringLiteral("Строка 7: значение \"abc\" не является числом."));
    TDataSet q(db.get());
    q.SQL = "SELECT sp.f_Name, p.f_IdentNum, sp.f_Units, sp.f_Size, sp.f_SizeInt, sp.f_Price, sp.f_PriceFloat, "
            "sp.f_TotalSumm, sp.f_TotalSummFloat, sp.f_Summ, sp.f_NDSSumm, sp.f_TypePrice, sp.f_PriceNoDiscount, "
            "sp.f_TotalSummNoDiscount FROM SaleProducts sp JOIN Products p ON p.f_Id = sp.f_Product "
            "WHERE sp.f_Sale = @0 ORDER BY sp.f_Id";
    q.Params = {id};
    q.Open();
    QCOMPARE(q.RecordCount(), 5);
    // Joins the fourteen selected columns in the order of the SELECT above; a column added there
    // changes the expected texts below and the 14 here.
    auto line = [&](int i) {
      QStringList out;
      for (int c = 0; c < 14; ++c) out << q.RawAt(i, c).toString();
      return out.join('|');
    };
    QCOMPARE(line(0), QStringLiteral("Новый|N1|коробка|3|3|10|10|30|30|30|0|Цена продажи|10|30"));
    QCOMPARE(line(1), QStringLiteral("Новый снова|N1|коробка|2|2|10|10|25|25|25|0|Цена продажи|10|25"));
    QCOMPARE(line(2), QStringLiteral("Из каталога|K1|шт|2|2|99.5|99.5|199|199|199|0|Цена продажи|99.5|199"));
    QCOMPARE(line(3), QStringLiteral("Без кода|||0|0|1.5|1.5|0|0|0|0|Цена продажи|1.5|0"));
    QCOMPARE(line(4), QStringLiteral("Без кода 2|||4|4|1.5|1.5|6|6|6|0|Цена продажи|1.5|6"));
    // One product per code; "коробка" joins the units list (who may add to
    // the catalogue may add to the lists).
    QCOMPARE(count("SELECT COUNT(*) FROM Products WHERE f_IdentNum = 'N1'"), 1);
    QCOMPARE(scalar("SELECT v.f_Value FROM Products p JOIN CollectionValue v ON v.f_Id = p.f_Units "
                    "WHERE p.f_IdentNum = 'N1' AND v.f_Collection = 18").toString(), QStringLiteral("коробка"));
    QCOMPARE(count("SELECT f_Group FROM Products WHERE f_IdentNum = 'N1'"), 0);
    // Both rows without a code share one product with an empty identifier, unlike the product
    // import, where each row with an empty identifier makes a new one.
    QCOMPARE(count("SELECT COUNT(*) FROM Products WHERE f_IdentNum = ''"), 1);
    // "X" failed on its price and must not leave a product behind; "Y" was not reached.
    QCOMPARE(count("SELECT COUNT(*) FROM Products WHERE f_IdentNum IN ('X', 'Y')"), 0);
    // No history, movement or sale total.
    QCOMPARE(count("SELECT COUNT(*) FROM HistoryJournal"), 0);
    QCOMPARE(count("SELECT COUNT(*) FROM ProductOperations"), 0);
    // The lines add up to more than 0, yet the sale keeps the total that sale() wrote.
    QCOMPARE(scalar("SELECT f_Summ FROM Sales WHERE f_Id = @0", {id}).toDouble(), 0.0);
  }

  // An empty row between the lines of a goods list adds no line and no
  // product; the rows below it are imported.
  void goodsListEmptyRow() {
    const QString path = tree->Root() + QStringLiteral("/gap.xlsx");
    {
      TXlsxWriter w(path);
      w.AddSheet(QStringLiteral("Спецификация"));
      const QStringList head{"Код", "Название", "Цена", "Кол-во"};
      for (int c = 0; c < head.size(); ++c) w.WriteString(0, c, head[c]);
      w.WriteString(1, 0, QStringLiteral("B-1"));
      w.WriteString(1, 1, QStringLiteral("Болт"));
      w.WriteNumber(1, 2, 10.0);
      w.WriteNumber(1, 3, 2.0);
      w.WriteString(2, 1, QStringLiteral(" "));  // a blank typed in an otherwise empty row
      w.WriteString(4, 0, QStringLiteral("G-1"));
      w.WriteString(4, 1, QStringLiteral("Гайка"));
      w.WriteNumber(4, 2, 1.5);
      w.WriteNumber(4, 3, 4.0);
      w.Close();
    }
    const TTable t = ReadTable(TXlsxReader::ReadSheet(path));
    // Rows 2 to 5 of the sheet: the reader keeps the row with the blank and the row that was not
    // written at all, and the import passes over both. Row numbers in error messages thus still
    // match the sheet.
    QCOMPARE(t.Rows.size(), 4);
    const qint64 id = sale();
    const TResult r = ImportGoodsList(*db, session(kRoleUser, true, true), id, t,
                                      TSpecMap{"Код", "Название", "Цена", "Кол-во", "", ""});
    QCOMPARE(r.Error, QString());
    TDataSet q(db.get());
    q.SQL = "SELECT f_Name, f_Size FROM SaleProducts WHERE f_Sale = @0 ORDER BY f_Id";
    q.Params = {id};
    q.Open();
    QCOMPARE(q.RecordCount(), 2);
    QCOMPARE(q.RawAt(0, 0).toString(), QStringLiteral("Болт"));
    QCOMPARE(q.RawAt(1, 0).toString(), QStringLiteral("Гайка"));
    QCOMPARE(q.RawAt(1, 1).toString(), QStringLiteral("4"));
    QCOMPARE(count("SELECT COUNT(*) FROM Products"), 2);
    // TRIM matters here, because a product made from the row with the blank would be named " " and
    // would slip past a plain comparison with an empty string.
    QCOMPARE(count("SELECT COUNT(*) FROM Products WHERE TRIM(COALESCE(f_Name, '')) = ''"), 0);
  }
};

ORVANTA_TEST_GUILESS_MAIN(TestExcelImport);

}  // namespace tst_excelimport
#include "tst_excelimport.moc"
