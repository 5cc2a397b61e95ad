// Documents of a sale against a real database: the snapshot of the parties,
// totals and lines as one table of cases, numbering and the counters after
// creations and deletions, the header edit with its history lines, the
// refused extra numbers, the guest, a creation that fails half-way, and two
// workstations numbering documents of one template at once.
#include <QCoreApplication>
#include <QProcess>
#include <QSet>
#include <QtTest>
#include <memory>

#include "AmountWords.h"
#include "DocNumbering.h"
#include "Errors.h"
#include "SaleDocs.h"
#include "Seams.h"
#include "TConnection.h"
#include "TDataSet.h"
#include "TSession.h"
#include "TUtility.h"
#include "TestSession.h"
#include "TestTree.h"
#include "TestRegistry.h"

namespace tst_saledocs {

// Tests work on a client with one sale of two lines that init() builds anew before a test. Most go
// through create(), which sends the same header and figures to SaleDocs::Create, so a test spells
// out only what differs; results are read back with doc(), counter(), count() and history().
// Rights and the one-time warning depend on the session from Tests::Session(), which init() logs
// in as administrator and some tests switch.
class TestSaleDocs : public QObject {
  Q_OBJECT
  std::unique_ptr<TestTree> tree;
  // Declared after the tree so that it is destroyed first: the database file lives inside the
  // tree, and cleanup() keeps the same order.
  std::unique_ptr<TConnection> db;
  // Chosen here and inserted explicitly as f_InternalId, unlike the sale, whose id comes from the
  // database.
  const qint64 client = 4242;
  // Set by init() after the insert. history() checks journal rows against it, so a test that adds
  // a second sale has to mind which one this names.
  qint64 sale = 0;

  // Adds an entry to a numbered value list and returns its row id. Clients, contacts and client
  // banks keep such ids as text, and the snapshot has to turn them back into words: the id of
  // "Тверь" goes into f_UrCity, and f_ClientCity must read "Тверь".
  qint64 value(int list, const QString& text) {
    db->Exec(QStringLiteral("INSERT INTO CollectionValue (f_Collection, f_Value) VALUES (@0, @1)"), {list, text});
    return db->LastInsertId();
  }
  // The column name is pasted into the SQL because a bound parameter can stand for a value only,
  // not for a name. Pass literal column names.
  QVariant doc(qint64 id, const QString& column) {
    return db->Scalar(QStringLiteral("SELECT %1 FROM Docs WHERE f_Id = @0").arg(column), {id});
  }
  // The result of Find is dropped, so ask only for a template that has a counter row; where the
  // row may be absent, the tests count rows in DocUserNomer instead.
  QString counter(const QString& name = QStringLiteral("Счет")) {
    QString n;
    DocNumbering::Find(*db, name, &n);
    return n;
  }
  int count(const QString& sql) { return db->Scalar(sql).toInt(); }
  // Texts of one kind of history line, in the order they were written. A line filed under another
  // object adds an extra "wrong object" entry, so a caller's plain list comparison fails and shows
  // why.
  QStringList history(const QString& kind) {
    QStringList out;
    TDataSet q(db.get());
    q.SQL = QStringLiteral("SELECT f_objectId, f_Text FROM HistoryJournal WHERE f_type = @0 ORDER BY f_id");
    q.Params = {kind};
    q.Open();
    for (q.First(); !q.Eof(); q.Next()) {
      if (q.Value(0).toLongLong() != sale) out << QStringLiteral("wrong object");
      out << q.Value(1).toString();
    }
    return out;
  }
  // The type numbers match the DocForms rows from init(): 11 for "Счет", 22 for anything else, the
  // lower-case "счет" of edit() included. The date is text and is the same day as the fixed clock.
  SaleDocs::THeader header(const QString& number = QStringLiteral("15"), const QString& type = QStringLiteral("Счет")) {
    SaleDocs::THeader h;
    h.Number = number;
    h.Date = QStringLiteral("05.03.2026");
    h.TypeName = type;
    h.DocType = type == QStringLiteral("Счет") ? QStringLiteral("11") : QStringLiteral("22");
    return h;
  }
  // Only the total varies; the tax, expenses and undiscounted sum are constants and do not follow
  // it. QString::number ignores the system locale, so 1234.5 becomes "1234.50" with a point on any
  // machine.
  SaleDocs::TFigures figures(double total = 1234.5) {
    SaleDocs::TFigures f;
    f.SaleNumber = QStringLiteral("3");
    f.TotalText = QString::number(total, 'f', 2);
    f.Total = total;
    f.NdsText = QStringLiteral("205.75");
    f.Nds = 205.75;
    f.NoDiscount = 1300;
    f.Expenses = 200;
    f.Currency = QStringLiteral("руб.");
    return f;
  }
  // "proposed" tells Create that the number came from the counter and was not typed by the user.
  // Only the id is returned; a test that needs the warning calls SaleDocs::Create itself.
  qint64 create(const SaleDocs::THeader& h, bool proposed = false, const SaleDocs::TChoice& c = {}) {
    return SaleDocs::Create(*db, Tests::Session(), sale, client, h, c, figures(), proposed).DocId;
  }
  // Price and total take the same number, each stored once as text and once as a real, hence @2
  // and @3 appear twice. The product id and the description are fixed, as no test varies them.
  void addLine(const QString& name, double total) {
    db->Exec(QStringLiteral("INSERT INTO SaleProducts (f_Sale, f_Product, f_Name, f_Note, f_Price, f_PriceFloat, "
                            "f_Size, f_SizeInt, f_Units, f_TotalSumm, f_TotalSummFloat, f_TypePrice, f_TypePriceId) "
                            "VALUES (@0, 9, @1, 'описание', @2, @3, '2', 2, 'шт', @2, @3, 'Цена ОПТ', 1)"),
             {sale, name, QString::number(total), total});
  }

private slots:
  void init() {
    // Fixed before the database is opened, so that setup and test see one and the same day, the
    // one header() writes.
    Seams::SetNow([] { return QDateTime(QDate(2026, 3, 5), QTime(10, 0)); });
    tree = std::make_unique<TestTree>();
    db = tree->Connect();
    LogInAs(1, kRoleAdmin);
    // A fresh database may bring rows of its own. The tests count whole tables and rely on which
    // organisation comes first, so these must hold nothing but what is inserted below and in the
    // test.
    for (const char* t : {"DocForms", "DocUserNomer", "UserInfo", "UserBanks", "HistoryJournal"})
      db->Exec(QStringLiteral("DELETE FROM ") + QLatin1String(t));
    db->Exec(QStringLiteral("INSERT INTO DocForms (DocFormIndex, DocFormName) VALUES (11, 'Счет'), (22, 'Акт')"));
    // A counter is tied to its template by name and holds the next number to give out, not the
    // last one given: the first "Счет" gets 15 and leaves 16 here.
    db->Exec(QStringLiteral("INSERT INTO DocUserNomer (Doc, Nomer) VALUES ('Счет', '15'), ('Акт', '1')"));
    // Lists 6, 7, 8 and 5 hold cities, regions, districts and streets. The ids are kept because
    // the client row below stores them in place of the words.
    const qint64 city = value(6, QStringLiteral("Тверь")), region = value(7, QStringLiteral("Тверская обл.")),
                 area = value(8, QStringLiteral("Калининский р-н")), street = value(5, QStringLiteral("Советская ул."));
    // The full and the short name differ on purpose, and f_NameUseForDoc says which one a document
    // takes. It starts as the full name; snapshot() overwrites it per case.
    db->Exec(QStringLiteral(
                 "INSERT INTO Clients (f_InternalId, f_Name, f_ShortName, f_NameUseForDoc, f_INN, f_KPP, f_OGNR, "
                 "f_UrIndex, f_UrCity, f_UrRegion, f_UrArea, f_UrStreet, f_UrHouse, f_UrFullAddress, f_IssueDate) "
                 "VALUES (@0, 'Общество с ограниченной ответственностью «Ромашка»', 'ООО «Ромашка»', "
                 "'Полное наименование', '6900000001', '690001001', '1026900000001', '170000', @1, @2, @3, @4, '5', "
                 "'170000, Тверь, Советская ул., 5', '01.02.2003')"),
             {client, QString::number(city), QString::number(region), QString::number(area), QString::number(street)});
    // Number 3 agrees with SaleNumber in figures(), which is the number quoted in the history line
    // of a creation.
    db->Exec(QStringLiteral("INSERT INTO Sales (f_Client, f_Number) VALUES (@0, 3)"), {client});
    // Must be read before addLine(), which needs the sale's id and whose own inserts would replace
    // the last id.
    sale = db->LastInsertId();
    addLine(QStringLiteral("Кирпич"), 1000);
    addLine(QStringLiteral("Цемент"), 234.5);
  }

  // A template created or copied has its counter at once: its first
  // document is proposed number 1 without opening the system settings.
  void newTemplateGetsItsCounter() {
    // "0" is the answer for a name without a counter row, which sets it apart from a new counter,
    // whose first proposal is "1".
    QCOMPARE(SaleDocs::Proposal(*db, QStringLiteral("Счет (копия)")), QStringLiteral("0"));
    DocNumbering::AddTemplate(*db, 4242, QStringLiteral("Счет (копия)"), QByteArray("layout"));
    QCOMPARE(SaleDocs::Proposal(*db, QStringLiteral("Счет (копия)")), QStringLiteral("1"));
    QCOMPARE(db->Scalar(QStringLiteral("SELECT DocFormName FROM DocForms WHERE DocFormIndex = 4242")).toString(),
             QStringLiteral("Счет (копия)"));
    // A counter already there is kept.
    DocNumbering::SetNomer(*db, QStringLiteral("Счет (копия)"), 7);
    // Ensure must neither reset the 7 nor add a second row for the same name; the two checks below
    // cover one each.
    DocNumbering::Ensure(*db, QStringLiteral("Счет (копия)"));
    QCOMPARE(SaleDocs::Proposal(*db, QStringLiteral("Счет (копия)")), QStringLiteral("7"));
    QCOMPARE(db->Scalar(QStringLiteral("SELECT count(*) FROM DocUserNomer WHERE Doc = 'Счет (копия)'")).toInt(), 1);
  }
  // The connection is closed before the tree that holds its file goes away. The session and the
  // clock live outside this object, so they are reset here or a later test would inherit them.
  void cleanup() {
    db.reset();
    tree.reset();
    Tests::Session().Clear();
    Seams::SetNow({});
  }

  // A document created while our organisation has no name or taxpayer
  // number is created, and the session is told so once.
  void emptyOwnRequisitesWarnOnce_data() {
    // Which name has to be filled depends on f_usingName: with 0 it is f_Name, with 1 f_shortName.
    // That is why the row with a full name and a taxpayer number but an empty short name still
    // warns.
    QTest::addColumn<QString>("insert");  // our organisation's row, "" for none
    QTest::addColumn<bool>("warned");
    QTest::newRow("no row") << "" << true;
    QTest::newRow("no taxpayer number")
        << "INSERT INTO UserInfo (f_Name, f_usingName, f_current) VALUES ('ООО «Наша»', 0, 1)" << true;
    QTest::newRow("no name")
        << "INSERT INTO UserInfo (f_Name, f_INN, f_usingName, f_current) VALUES ('', '7700000001', 0, 1)" << true;
    QTest::newRow("short name used and empty")
        << "INSERT INTO UserInfo (f_Name, f_shortName, f_INN, f_usingName, f_current) "
           "VALUES ('ООО «Наша»', '', '7700000001', 1, 1)"
        << true;
    QTest::newRow("filled")
        << "INSERT INTO UserInfo (f_Name, f_INN, f_usingName, f_current) VALUES ('ООО «Наша»', '7700000001', 0, 1)"
        << false;
  }
  void emptyOwnRequisitesWarnOnce() {
    QFETCH(QString, insert);
    QFETCH(bool, warned);
    if (!insert.isEmpty()) db->Exec(insert);
    // Called directly because create() keeps only the id and the warning is what matters here. The
    // document must come out in both outcomes, since the warning does not block it.
    const SaleDocs::TCreated first =
        SaleDocs::Create(*db, Tests::Session(), sale, client, header(), {}, figures(), true);
    QVERIFY(first.DocId > 0);
    QCOMPARE(first.Warning, warned ? QStringLiteral("Не заполнены реквизиты вашей организации (наименование, ИНН): в "
                                                    "документах они будут пустыми. Заполните их на странице "
                                                    "«Реквизиты организации и банки».")
                                   : QString());
    // Same session, same empty requisites: the second document is created without a warning, so
    // the fact that the user was told is remembered between calls.
    const SaleDocs::TCreated second =
        SaleDocs::Create(*db, Tests::Session(), sale, client, header(), {}, figures(), true);
    QVERIFY(second.DocId > first.DocId);
    QCOMPARE(second.Warning, QString());
    // A new session is told again.
    LogInAs(1, kRoleAdmin);
    // After a new login the warning returns for the unfilled cases, and the filled case stays
    // silent as before.
    QCOMPARE(SaleDocs::Create(*db, Tests::Session(), sale, client, header(), {}, figures(), true)
                 .Warning.isEmpty(),
             !warned);
  }

  // ---- the snapshot, one table of cases

  void snapshot_data() {
    // Each row combines the parties a user may or may not choose. Only columns named in "expected"
    // are compared, so a column missing from a map is simply not checked in that case.
    QTest::addColumn<int>("org");  // 0 none, 1 a current one, 2 none marked current (the first is used)
    QTest::addColumn<bool>("ownBank");
    QTest::addColumn<bool>("clientBank");
    QTest::addColumn<int>("signer");  // 0 none, 1 with genitive forms, 2 without
    QTest::addColumn<QString>("nameUse");
    QTest::addColumn<QVariantMap>("expected");  // column -> text; an invalid value: NULL
    const QVariant null;
    const QString bank = QStringLiteral("___________");
    // Without a chosen bank the columns get a blank line of underscores, with one exception:
    // f_ClientBankRas stays NULL, while f_ClientBankAccount gets the underscores.
    const QVariantMap noBanks = {{"f_UserBankName", bank},   {"f_UserFilial", bank},       {"f_UserBankCity", bank},
                                 {"f_UserBankAccount", bank}, {"f_UserBankKor", bank},     {"f_UserBankBIK", bank},
                                 {"f_ClientBankName", bank},  {"f_ClientBankCity", bank},  {"f_ClientBankBIK", bank},
                                 {"f_ClientBankKor", bank},   {"f_ClientBankAccount", bank}, {"f_ClientBranch", bank},
                                 {"f_ClientBankRas", null}};
    // Without a signer the name and post, with their genitives, become "-", whereas the basis and
    // the short form of the name stay NULL.
    const QVariantMap noSigner = {{"f_ClientRukFIO", "-"},     {"f_ClientRukPost", "-"},   {"f_ClientRukFIORod", "-"},
                                  {"f_ClientRukPostRod", "-"}, {"f_clientOsnovanie", null}, {"f_clientOsnovanieRod", null},
                                  {"f_ClientFamily_inic", null}};
    QVariantMap bare = noBanks;
    bare.insert(noSigner);
    // With no organisation row our own name is NULL, not a blank line. The client's address parts
    // are expected as words, although the client row holds list ids.
    bare.insert({{"f_UserName", null}, {"f_UserINN", null}, {"f_ClientName", "Общество с ограниченной ответственностью «Ромашка»"},
                 {"f_ClientCity", "Тверь"}, {"f_ClientOblast", "Тверская обл."}, {"f_ClientRayon", "Калининский р-н"},
                 {"f_ClientStreet", "Советская ул."}, {"f_ClientOGRN", "1026900000001"}, {"f_ClientIssueDate", "01.02.2003"}});
    QTest::newRow("nothing chosen, no organisation") << 0 << false << false << 0 << "Полное наименование" << bare;

    // Expected values that differ from what is stored: f_UserName is the short name, because that
    // organisation has f_usingName 1; "Петров Петр Петрович" shrinks to "Петров П. П.", and its
    // genitive likewise from f_RukFIORod. An accountant who was never entered gives an empty text,
    // not NULL.
    QVariantMap full = {
        {"f_UserName", "ООО «Наша»"},
        {"f_UserShortName", "ООО «Наша»"},
        {"f_UserINN", "7700000001"},
        {"f_UserRukFIO", "Петров Петр Петрович"},
        {"f_UserRukFIOShort", "Петров П. П."},
        {"f_UserRukFIORodShort", "Петрова П. П."},
        {"f_UserBuhFIOShort", ""},
        {"f_UserOsnovanie", "Устава"},
        {"f_UserBankName", "Банк «Север»"},
        {"f_UserBankCity", "Москва"},
        {"f_UserBankBIK", "044525000"},
        {"f_ClientName", "ООО «Ромашка»"},
        {"f_ClientBankName", "Банк клиента"},
        {"f_ClientBankCity", "Тверь"},
        {"f_ClientBankRas", "40702810000000000001"},
        {"f_ClientBankAccount", "лицевой 7"},
        {"f_ClientBankKor", "30101810000000000002"},
        {"f_ClientRukFIO", "Сидоров Иван Ильич"},
        {"f_ClientRukPost", "Директор"},
        {"f_ClientRukFIORod", "Сидорова Ивана Ильича"},
        {"f_ClientRukPostRod", "Директора"},
        {"f_clientOsnovanie", "Устав"},
        {"f_clientOsnovanieRod", "Устава"},
        {"f_ClientFamily_inic", "Сидоров И. И."},
    };
    QTest::newRow("all chosen, short names") << 1 << true << true << 1 << "Краткое наименование" << full;
    // Three fallbacks at once: a signer without genitive forms is written in the nominative, with
    // no current organisation the first row is used, and an empty name choice gives the client's
    // short name.
    QVariantMap fallback = {{"f_ClientRukFIORod", "Сидоров Иван Ильич"}, {"f_ClientRukPostRod", "Директор"},
                            {"f_UserName", "ООО «Первая»"}, {"f_ClientName", "ООО «Ромашка»"}};
    fallback.insert(noBanks);
    QTest::newRow("signer without genitive, first organisation, empty name choice")
        << 2 << false << false << 2 << "" << fallback;
  }
  void snapshot() {
    QFETCH(int, org);
    QFETCH(bool, ownBank);
    QFETCH(bool, clientBank);
    QFETCH(int, signer);
    QFETCH(QString, nameUse);
    QFETCH(QVariantMap, expected);
    // Has no WHERE clause, so it changes the name choice of every client in the table.
    db->Exec(QStringLiteral("UPDATE Clients SET f_NameUseForDoc = @0"), {nameUse});
    if (org == 1) {
      // A decoy that is not current, inserted ahead of the right one: code that simply took the
      // first organisation would store «Другая» and fail.
      db->Exec(QStringLiteral("INSERT INTO UserInfo (f_Name, f_shortName, f_usingName, f_current) "
                              "VALUES ('ООО «Другая»', '', 0, 0)"));
      db->Exec(QStringLiteral(
          "INSERT INTO UserInfo (f_Name, f_shortName, f_usingName, f_current, f_INN, f_RukFIO, f_RukFIORod, "
          "f_osnovanie) VALUES ('Общество «Наша»', 'ООО «Наша»', 1, 1, '7700000001', 'Петров Петр Петрович', "
          "'Петрова Петра Петровича', 'Устава')"));
    } else if (org == 2) {
      // Neither row is current, so the lower one must win; «Вторая» is there to catch a pick of
      // the last row.
      db->Exec(QStringLiteral("INSERT INTO UserInfo (f_Name, f_usingName, f_current) VALUES ('ООО «Первая»', 0, 0), "
                              "('ООО «Вторая»', 0, 0)"));
    }
    // Ids left untouched here mean "nothing chosen" for that party, which is the state the first
    // case checks.
    SaleDocs::TChoice choice;
    if (ownBank) {
      db->Exec(QStringLiteral("INSERT INTO UserBanks (f_Name, f_City, f_BIK) VALUES ('Банк «Север»', 'Москва', '044525000')"));
      choice.OwnBank = db->LastInsertId();
    }
    if (clientBank) {
      // A client's bank keeps its city as a list id, looked up here by its text, while our own
      // bank above keeps plain text. f_Account is expected in f_ClientBankRas and f_FaceAccount in
      // f_ClientBankAccount.
      db->Exec(QStringLiteral("INSERT INTO Bangs (f_Client, f_Name, f_City, f_Account, f_KorAccount, f_FaceAccount) "
                              "VALUES (@0, 'Банк клиента', @1, '40702810000000000001', '30101810000000000002', "
                              "'лицевой 7')"),
               {client, db->Scalar(QStringLiteral("SELECT f_Id FROM CollectionValue WHERE f_Value = 'Тверь'")).toString()});
      choice.ClientBank = db->LastInsertId();
    }
    if (signer) {
      // The post and the basis are list ids, from lists 3 and 22; their genitive forms are plain
      // text on the contact. In case 2 the genitive name and post are passed as null strings,
      // which forces the fallback to the nominative.
      const QString post = QString::number(value(3, QStringLiteral("Директор")));
      const QString basis = QString::number(value(22, QStringLiteral("Устав")));
      const bool genitive = signer == 1;
      db->Exec(QStringLiteral("INSERT INTO Contacts (f_Client, f_FullName, f_Family_inic, f_Post, f_PostRod, f_FIORod, "
                              "f_Osnovanie, f_osnovanieRod) VALUES (@0, 'Сидоров Иван Ильич', 'Сидоров И. И.', @1, @2, "
                              "@3, @4, 'Устава')"),
               {client, post, genitive ? QStringLiteral("Директора") : QString(),
                genitive ? QStringLiteral("Сидорова Ивана Ильича") : QString(), basis});
      choice.Signer = db->LastInsertId();
    }
    const qint64 id = create(header(), false, choice);
    QVERIFY(id > 0);
    // An invalid expected value demands NULL; anything else is compared as text, so numbers and
    // strings in the snapshot are checked alike. An empty text does not pass for NULL or the other
    // way round in the map.
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
      const QVariant stored = doc(id, it.key());
      if (!it.value().isValid())
        QVERIFY2(!stored.isValid() || stored.isNull(), qPrintable(it.key() + QStringLiteral(" = ") + stored.toString()));
      else
        QCOMPARE(TUtility::VarToText(stored), it.value().toString());
    }
  }

  void totalsAndLines() {
    // Only the first extra number and the first extra date are filled; the second pair stays empty
    // to show what is stored for a blank field.
    SaleDocs::THeader h = header();
    h.Number1 = QStringLiteral("1.5");
    h.Data1 = QDate(2026, 4, 1);
    const qint64 id = create(h);
    QCOMPARE(doc(id, "f_TotalSumm").toString(), QStringLiteral("1234.50"));
    // Roubles and kopecks are put into words separately: 1234 for the whole part and 0.5 for the
    // fraction, which reads "пятьдесят".
    QCOMPARE(doc(id, "f_SummText").toString(), AmountWords::AmountToWords(1234) + QStringLiteral(" руб. ") +
                                                   AmountWords::AmountToWords(0.5) + QStringLiteral(" коп."));
    QVERIFY(doc(id, "f_SummText").toString().startsWith(QStringLiteral("одна тысяча двести тридцать четыре")));
    QCOMPARE(doc(id, "f_SummNDS").toDouble(), 205.75);
    QCOMPARE(doc(id, "f_SummNDSText").toString(), TUtility::MoneyToWords(205.75));
    // The total less the expenses: 1234.5 - 200 = 1034.5. The undiscounted 1300 takes no part, as
    // it would give 1100.
    QCOMPARE(doc(id, "f_SummRetabl").toDouble(), 1034.5);
    QCOMPARE(doc(id, "f_SummExpenses").toDouble(), 200.0);
    QCOMPARE(doc(id, "f_Currency").toString(), QStringLiteral("руб."));
    // A header without a status text is stored as "0"; statusIsTheListValue() covers the other
    // case.
    QCOMPARE(doc(id, "f_Status").toString(), QStringLiteral("0"));
    QCOMPARE(doc(id, "f_DocType").toString(), QStringLiteral("11"));
    // An extra number is kept twice, as typed in one column and in words in another.
    QCOMPARE(doc(id, "f_dopparamprop4islo1").toString(), QStringLiteral("1.5"));
    QCOMPARE(doc(id, "f_dopparamprop1").toString(), AmountWords::AmountToWords(1.5));
    QCOMPARE(doc(id, "f_dopparamprop2").toString(), QString());
    // Compared by prefix, so the check holds whether or not a time follows the date.
    QVERIFY(doc(id, "f_dopparamData1").toString().startsWith(QStringLiteral("2026-04-01")));
    QVERIFY(!doc(id, "f_dopparamData2").isValid() || doc(id, "f_dopparamData2").isNull());
    // The lines in the sale's order, numbered from 1; product and description are not copied.
    TDataSet lines(db.get());
    lines.SQL = QStringLiteral("SELECT f_Index, f_Name, f_TotalSummFloat, f_TypePrice FROM DocProducts WHERE f_Doc = @0 "
                               "ORDER BY f_Index");
    lines.Params = {id};
    lines.Open();
    QCOMPARE(lines.RecordCount(), 2);
    QCOMPARE(lines.ValueAt(0, 0).toInt(), 1);
    QCOMPARE(lines.ValueAt(0, 1).toString(), QStringLiteral("Кирпич"));
    QCOMPARE(lines.ValueAt(1, 0).toInt(), 2);
    QCOMPARE(lines.ValueAt(1, 2).toDouble(), 234.5);
    QCOMPARE(lines.ValueAt(1, 3).toString(), QStringLiteral("Цена ОПТ"));
    // Creations are filed under a history kind of their own; edits and deletions use kDocKind. The
    // 3 comes from SaleNumber in the figures.
    QCOMPARE(history(SaleDocs::kCreateKind),
             QStringList{QStringLiteral("Для продажи \"3\" Добавлен документ (Счет) № 15 от 05.03.2026")});
  }

  void wholeTotalInWords() {
    // With no kopecks the fraction is written as the digits "00", not in words. The double space
    // before "коп." is part of the expected text.
    QVERIFY(SaleDocs::TotalInWords(1000).endsWith(QStringLiteral(" 00  коп.")));
    QVERIFY(SaleDocs::TotalInWords(1000).startsWith(QStringLiteral("одна тысяча ")));
  }

  // A negative total (a return) is written "минус " and the words of its
  // absolute value, in the document's own column too.
  void negativeTotalInWords() {
    // The words for a number end in a space of their own, which gives the double spaces before
    // "руб." and "коп.". Documents already hold text in this form, so tidying the spaces changes
    // what is stored.
    const QString words = QStringLiteral("минус одна тысяча двести тридцать четыре  руб. пятьдесят  коп.");
    QCOMPARE(SaleDocs::TotalInWords(-1234.5), words);
    const qint64 id = SaleDocs::Create(*db, Tests::Session(), sale, client, header(), {}, figures(-1234.5), false).DocId;
    QCOMPARE(doc(id, "f_SummText").toString(), words);
  }

  void statusIsTheListValue() {
    // The header carries the status as text; what the document stores is the id of the entry with
    // that text in list 101.
    const qint64 paid = value(101, QStringLiteral("Оплачен"));
    SaleDocs::THeader h = header();
    h.StatusText = QStringLiteral("Оплачен");
    QCOMPARE(doc(create(h), "f_Status").toString(), QString::number(paid));
  }

  // ---- numbering

  void numbering_data() {
    QTest::addColumn<bool>("proposed");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored");
    QTest::newRow("proposal taken") << true << "15" << "15";
    // The counter stood at 15 when the document was saved, so a proposal of 14 shown earlier gives
    // way to 15. A typed number, as in the next row, is stored as it is.
    QTest::newRow("proposal outdated: the counter now") << true << "14" << "15";
    QTest::newRow("typed number") << false << "А-7" << "А-7";
    QTest::newRow("empty number, numbering off") << false << "" << "";
  }
  void numbering() {
    QFETCH(bool, proposed);
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    // Asking for a proposal must not use the number up: the creation that follows still finds 15.
    QCOMPARE(SaleDocs::Proposal(*db, QStringLiteral("Счет")), QStringLiteral("15"));
    const qint64 id = create(header(typed), proposed);
    QCOMPARE(doc(id, "f_DocNumber").toString(), stored);
    QCOMPARE(counter(), QStringLiteral("16"));  // every creation advances
    // The counter of another template does not move.
    QCOMPARE(counter(QStringLiteral("Акт")), QStringLiteral("1"));
  }

  void countersAfterCreationsAndDeletions() {
    // The counter goes 15, 16, 17 over these two creations, and the deletion of the first takes it
    // back to 16.
    const qint64 first = create(header(QStringLiteral("15")), true);
    const qint64 second = create(header(QStringLiteral("16")), true);
    QCOMPARE(doc(second, "f_DocNumber").toString(), QStringLiteral("16"));
    QCOMPARE(counter(), QStringLiteral("17"));
    // Deleting an older document steps back too: the next proposal repeats the newest number.
    QVERIFY(SaleDocs::Delete(*db, Tests::Session(), sale, client, first));
    QCOMPARE(counter(), QStringLiteral("16"));
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM Docs")), 1);
    // Two documents of two lines each; the deletion removes the document row alone.
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM DocProducts")), 4);  // the lines stay
    // This text has no space after "№", unlike the line written on creation.
    QCOMPARE(history(SaleDocs::kDocKind), QStringList{QStringLiteral("Удален документ (Счет) №15")});
    // A template without a counter proposes 0 and nothing is advanced or created.
    db->Exec(QStringLiteral("DELETE FROM DocUserNomer WHERE Doc = 'Акт'"));
    QCOMPARE(SaleDocs::Proposal(*db, QStringLiteral("Акт")), QStringLiteral("0"));
    // With no counter to consult, the proposed "0" itself becomes the document's number.
    const qint64 act = create(header(QStringLiteral("0"), QStringLiteral("Акт")), true);
    QCOMPARE(doc(act, "f_DocNumber").toString(), QStringLiteral("0"));
    QVERIFY(SaleDocs::Delete(*db, Tests::Session(), sale, client, act));
    // Neither the creation nor the deletion may add the missing counter row as a side effect.
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM DocUserNomer WHERE Doc = 'Акт'")), 0);
  }

  void counterSteps() {
    QVERIFY(DocNumbering::Advance(*db, QStringLiteral("Счет")));
    QCOMPARE(counter(), QStringLiteral("16"));
    // A counter that is not a number counts as 0, so one step back gives -1; nothing stops it at
    // zero.
    db->Exec(QStringLiteral("UPDATE DocUserNomer SET Nomer = 'abc' WHERE Doc = 'Акт'"));
    QVERIFY(DocNumbering::SetBack(*db, QStringLiteral("Акт")));
    QCOMPARE(counter(QStringLiteral("Акт")), QStringLiteral("-1"));
    // An unknown template is reported by false and gets no row, so the two counters from init()
    // remain the only ones.
    QVERIFY(!DocNumbering::Advance(*db, QStringLiteral("Нет такого")));
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM DocUserNomer")), 2);
  }

  // ---- edit

  void edit_data() {
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QStringList>("lines");
    // The old type and number: all three lines of one edit name the document as it was before,
    // even after the number itself has changed.
    const QString head = QStringLiteral("Для документа (Счет) №15");
    QTest::newRow("nothing changed") << "15" << "05.03.2026" << "Счет" << QStringList();
    QTest::newRow("all three") << "15а" << "06.03.2026" << "Акт"
                               << QStringList{head + " изменен номер на \"15а\"", head + " изменена дата на \"06.03.2026\"",
                                              head + " изменен тип на \"Акт\""};
    // The comparison is case-sensitive, so a change of one letter's case is an edit worth a
    // history line.
    QTest::newRow("case counts") << "15" << "05.03.2026" << "счет" << QStringList{head + " изменен тип на \"счет\""};
  }
  void edit() {
    QFETCH(QString, number);
    QFETCH(QString, date);
    QFETCH(QString, type);
    QFETCH(QStringList, lines);
    SaleDocs::THeader h = header();
    // Set at creation and left out of the edit below, to show that an empty date does not erase
    // the stored one.
    h.Data1 = QDate(2026, 4, 1);
    const qint64 id = create(h);
    const QString requisite = doc(id, "f_ClientName").toString();
    // Renamed between creation and edit: the document must keep the name it was made with, because
    // an edit changes the header and does not take the snapshot again.
    db->Exec(QStringLiteral("UPDATE Clients SET f_Name = 'Новое имя'"));
    SaleDocs::THeader e = header(number, type);
    e.Date = date;
    e.Param2 = QStringLiteral("п2");
    e.Number2 = QStringLiteral("7");
    QVERIFY(SaleDocs::Edit(*db, Tests::Session(), sale, client, id, e));
    // Only number, date and type leave history lines; the extra parameter and number also change
    // here and are not mentioned, as the "nothing changed" row shows.
    QCOMPARE(history(SaleDocs::kDocKind), lines);
    QCOMPARE(doc(id, "f_DocNumber").toString(), number);
    QCOMPARE(doc(id, "f_TypeName").toString(), type);
    QCOMPARE(doc(id, "f_dopparam2").toString(), QStringLiteral("п2"));
    QCOMPARE(doc(id, "f_dopparamprop2").toString(), AmountWords::AmountToWords(7));
    QVERIFY(doc(id, "f_dopparamData1").toString().startsWith(QStringLiteral("2026-04-01")));  // empty leaves it
    QCOMPARE(doc(id, "f_ClientName").toString(), requisite);
    QCOMPARE(doc(id, "f_Sale").toLongLong(), sale);
    QCOMPARE(counter(), QStringLiteral("16"));  // editing never touches the counters
  }

  // ---- refusals and failures

  void extraNumbers_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::newRow("empty") << "" << true;
    QTest::newRow("integer") << "125" << true;
    QTest::newRow("decimal") << "1.5" << true;
    QTest::newRow("lone point") << "." << false;
    QTest::newRow("two points") << "1.2.3" << false;
  }
  void extraNumbers() {
    QFETCH(QString, text);
    QFETCH(bool, ok);
    // The check function and the creation are tested on the same text, so the two cannot drift
    // apart.
    QCOMPARE(SaleDocs::IsExtraNumber(text), ok);
    SaleDocs::THeader h = header();
    h.Number2 = text;
    bool refused = false;
    try {
      create(h);
    } catch (const TAppError& e) {
      // A refusal for some other reason leaves this false and fails the comparison below.
      refused = e.Message == SaleDocs::kBadExtraNumber;
    }
    QCOMPARE(refused, !ok);
    // A refused creation leaves no document and does not use up the number: the counter stays at
    // 15.
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM Docs")), ok ? 1 : 0);
    QCOMPARE(counter(), ok ? QStringLiteral("16") : QStringLiteral("15"));
  }

  void guestChangesNothing() {
    // Made while still administrator, so that the guest has a document to try to edit and delete;
    // the 16 checked at the end comes from this creation.
    const qint64 id = create(header());
    LogInAs(2, kRoleGuest);
    // A guest is told why, as a user who may only view the client is.
    QString refusal;
    // Create reports missing rights by throwing, whereas Edit and Delete return false, so callers
    // have to handle the two differently.
    try {
      create(header());
    } catch (const TAppError& e) {
      refusal = e.Message;
    }
    QCOMPARE(refusal, QStringLiteral("Недостаточно прав для изменения данных."));
    QVERIFY(!SaleDocs::Edit(*db, Tests::Session(), sale, client, id, header(QStringLiteral("99"))));
    QVERIFY(!SaleDocs::Delete(*db, Tests::Session(), sale, client, id));
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM Docs")), 1);
    QCOMPARE(doc(id, "f_DocNumber").toString(), QStringLiteral("15"));
    QCOMPARE(counter(), QStringLiteral("16"));
  }

  void failedCreationLeavesNothing() {
    // The history line is the last write: a full disk there rolls back everything before it.
    db->Exec(QStringLiteral("CREATE TEMP TRIGGER full BEFORE INSERT ON HistoryJournal "
                            "BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END"));
    // RAISE(ABORT) undoes only the failing statement and leaves an open transaction open, so the
    // empty tables prove that Create rolls back its earlier writes itself. The trigger is
    // temporary and exists for this connection only.
    QVERIFY_THROWS_EXCEPTION(TAppError, create(header()));
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM Docs")), 0);
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM DocProducts")), 0);
    QCOMPARE(counter(), QStringLiteral("15"));
    // The trigger has to go first, or the document needed for the deletion half could not be
    // created.
    const qint64 id = [&] {
      db->Exec(QStringLiteral("DROP TRIGGER full"));
      return create(header());
    }();
    db->Exec(QStringLiteral("CREATE TEMP TRIGGER full BEFORE INSERT ON HistoryJournal "
                            "BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END"));
    // The failed deletion must restore the document and also the counter: 16, not the 15 a
    // completed deletion would leave.
    QVERIFY_THROWS_EXCEPTION(TAppError, SaleDocs::Delete(*db, Tests::Session(), sale, client, id));
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM Docs")), 1);
    QCOMPARE(counter(), QStringLiteral("16"));
  }

  void addedOwnBankIsTheOnlyDefault() {
    // Two defaults at once, so the new bank has to clear the mark on several rows, not just on
    // one.
    db->Exec(QStringLiteral("INSERT INTO UserBanks (f_Name, f_UseToDoc) VALUES ('А', 1), ('Б', 1)"));
    const qint64 id = SaleDocs::AddOwnBank(*db, QStringLiteral("В"), {}, {}, {}, {}, {}, true);
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM UserBanks WHERE f_UseToDoc <> 0")), 1);
    QCOMPARE(db->Scalar(QStringLiteral("SELECT f_Id FROM UserBanks WHERE f_UseToDoc <> 0")).toLongLong(), id);
  }

  // ---- two workstations

  void twoWorkstationsNumberApart() {
    // A separate program that must be built into the same directory as this test. Real processes
    // are used so that the two share nothing but the database file.
    const QString worker = QCoreApplication::applicationDirPath() + QStringLiteral("/docworker");
    QProcess first, second;
    // The last argument is the number of documents to create, 200 per process.
    first.start(worker, {tree->DatabasePath(), QString::number(sale), QString::number(client), QStringLiteral("200")});
    second.start(worker, {tree->DatabasePath(), QString::number(sale), QString::number(client), QStringLiteral("200")});
    // Up to two minutes per process, as the two wait for each other's writes.
    QVERIFY(first.waitForFinished(120000));
    QVERIFY(second.waitForFinished(120000));
    QCOMPARE(first.exitCode(), 0);
    QCOMPARE(second.exitCode(), 0);
    TDataSet numbers(db.get());
    numbers.SQL = QStringLiteral("SELECT f_DocNumber FROM Docs");
    numbers.Open();
    QSet<QString> distinct;
    for (int row = 0; row < numbers.RecordCount(); ++row) distinct.insert(numbers.ValueAt(row, 0).toString());
    // Both counts are needed: 400 rows show that no creation was lost, 400 distinct numbers that
    // none was given twice.
    QCOMPARE(numbers.RecordCount(), 400);
    QCOMPARE(distinct.size(), 400);
    // 15 + 400 = 415: the counter moved exactly once per document across both processes.
    QCOMPARE(counter(), QStringLiteral("415"));
  }
};

ORVANTA_TEST_MAIN(TestSaleDocs);

}  // namespace tst_saledocs
#include "tst_saledocs.moc"
