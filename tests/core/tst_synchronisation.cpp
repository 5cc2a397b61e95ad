// Merging another database file into the program's own, against two real
// database files: which clients are copied, the maps of reference values,
// parameter types, groups and users, relations shared by sales, columns in
// another order, a file that is not ours, and a failure in the middle.
#include <QCryptographicHash>
#include <QFile>
#include <QtTest>
#include <memory>

#include "CrmRows.h"
#include "Synchronisation.h"
#include "TConnection.h"
#include "TDataSet.h"
#include "TSession.h"
#include "TestTree.h"
#include "TestRegistry.h"

namespace tst_synchronisation {

using CrmRows::Rows;

namespace {

TSession admin() {
  TSession s;
  s.LoggedIn = true;
  s.UserId = 1;
  s.UserLogin = QStringLiteral("admin");
  s.UserAccess = kRoleAdmin;
  return s;
}

QByteArray fileHash(const QString& path) {
  QFile f(path);
  f.open(QIODevice::ReadOnly);
  return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

qint64 addValue(TConnection& db, int list, const QString& value) {
  db.Exec(QStringLiteral("INSERT INTO CollectionValue (f_Collection, f_Value) VALUES (@0, @1)"), {list, value});
  return db.LastInsertId();
}

void addClient(TConnection& db, qint64 number, const QString& name, const QString& updated) {
  db.Exec(QStringLiteral("INSERT INTO Clients (f_InternalId, f_Name, f_UpdateDate) VALUES (@0, @1, @2)"),
          {number, name, updated});
}

qint64 addSale(TConnection& db, qint64 client, const QString& number, qint64 relation, qint64 currency = 0) {
  db.Exec(QStringLiteral("INSERT INTO Sales (f_Client, f_Number, f_rel, f_Currency) VALUES (@0, @1, @2, @3)"),
          {client, number, relation, currency});
  return db.LastInsertId();
}

// Everything the merge writes for one client, in a form that ignores ids.
QStringList clientRows(TConnection& db, qint64 c) {
  QStringList out;
  out << Rows(db, QStringLiteral("SELECT f_Name, f_Type, f_UpdateDate FROM Clients WHERE f_InternalId = @0"), {c});
  out << Rows(db, QStringLiteral("SELECT f_FullName, f_Post FROM Contacts WHERE f_Client = @0 ORDER BY f_FullName"), {c});
  out << Rows(db, QStringLiteral("SELECT f_Note, f_Type, f_Method FROM Relations WHERE f_Client = @0 ORDER BY f_Note"), {c});
  out << Rows(db, QStringLiteral("SELECT s.f_Number, r.f_Note, r.f_Sale = s.f_Id FROM Sales s LEFT JOIN Relations r "
                                 "ON r.f_Id = s.f_rel WHERE s.f_Client = @0 ORDER BY s.f_Number"),
              {c});
  out << Rows(db, QStringLiteral("SELECT s.f_Number, p.f_Summ, p.f_Method FROM Pays p JOIN Sales s ON s.f_Id = p.f_Sale "
                                 "WHERE s.f_Client = @0 ORDER BY p.f_Summ"),
              {c});
  out << Rows(db, QStringLiteral("SELECT s.f_Number, d.f_DocNumber, l.f_Name FROM Docs d JOIN Sales s ON s.f_Id = d.f_Sale "
                                 "LEFT JOIN DocProducts l ON l.f_Doc = d.f_Id WHERE s.f_Client = @0 ORDER BY 2, 3"),
              {c});
  out << Rows(db, QStringLiteral("SELECT s.f_Number, l.f_Name FROM SaleProducts l JOIN Sales s ON s.f_Id = l.f_Sale "
                                 "WHERE s.f_Client = @0 ORDER BY 2"),
              {c});
  out << Rows(db, QStringLiteral("SELECT t.f_TypeName, o.f_Value FROM OtherList o JOIN OtherTypes t ON t.f_Id = o.f_Type "
                                 "WHERE (t.f_TypeTip = '1' AND o.f_Client = @0) OR (t.f_TypeTip = '2' AND o.f_Client IN "
                                 "(SELECT f_Id FROM Sales WHERE f_Client = @0)) ORDER BY 1"),
              {c});
  return out;
}

}  // namespace

class TestSynchronisation : public QObject {
  Q_OBJECT
  std::unique_ptr<TestTree> m_tree;
  std::unique_ptr<TConnection> m_db;
  std::unique_ptr<TConnection> m_src;
  QString m_srcPath;
  QStringList m_steps;
  int m_stepsTaken = 0;
  QList<int> m_startedAfter;  // the moves of the bar before each step started

  TConnection& db() { return *m_db; }
  TConnection& src() { return *m_src; }

  Synchronisation::TResult run(const QString& path = {}) {
    m_src.reset();  // the merge reads the file, not a connection of the test
    Synchronisation::TProgress progress;
    progress.Start = [this](int total, const QString& text) {
      m_steps << QStringLiteral("%1:%2").arg(text).arg(total);
      m_startedAfter << m_stepsTaken;
    };
    progress.Step = [this] { ++m_stepsTaken; };
    auto r = Synchronisation::Run(db(), admin(), path.isEmpty() ? m_srcPath : path, progress);
    m_src = std::make_unique<TConnection>(m_srcPath);
    m_src->Open();
    return r;
  }

private slots:
  void init() {
    m_tree = std::make_unique<TestTree>();
    m_db = m_tree->Connect();
    m_srcPath = m_tree->Data() + QStringLiteral("/other.ovdb");
    TestTree::MakeDatabase(m_srcPath);
    m_src = std::make_unique<TConnection>(m_srcPath);
    m_src->Open();
    m_steps.clear();
    m_stepsTaken = 0;
    m_startedAfter.clear();
  }
  void cleanup() {
    m_src.reset();
    m_db.reset();
    m_tree.reset();
  }

  // A later client replaces the destination's rows with everything that hangs
  // on it; an equal date leaves a client alone; a new one is added; a second
  // run changes nothing; the other file is never written.
  void clientsByUpdateDate() {
    // Shared reference values under other ids in each file.
    addValue(db(), 99, QStringLiteral("заполнитель"));
    const qint64 dType = addValue(db(), 10, QStringLiteral("Партнёр"));
    const qint64 sType = addValue(src(), 10, QStringLiteral("Партнёр"));
    QVERIFY(dType != sType);
    const qint64 sPost = addValue(src(), 9, QStringLiteral("Директор"));
    const qint64 sCur = addValue(src(), 16, QStringLiteral("руб."));
    const qint64 sMethod = addValue(src(), 20, QStringLiteral("Наличные"));

    // Client 100: later in the other file.
    addClient(db(), 100, QStringLiteral("Старое имя"), QStringLiteral("2024-01-01 10:00:00"));
    db().Exec(QStringLiteral("INSERT INTO Contacts (f_Client, f_FullName) VALUES (100, 'Удалённый контакт')"));
    const qint64 oldSale = addSale(db(), 100, QStringLiteral("1"), 0);
    db().Exec(QStringLiteral("INSERT INTO Pays (f_Sale, f_Summ) VALUES (@0, 5)"), {oldSale});
    addClient(src(), 100, QStringLiteral("Новое имя"), QStringLiteral("2024-02-01 09:00:00"));
    src().Exec(QStringLiteral("UPDATE Clients SET f_Type = @0 WHERE f_InternalId = 100"), {sType});
    src().Exec(QStringLiteral("INSERT INTO Contacts (f_Client, f_FullName, f_Post) VALUES (100, 'Иванов', @0), "
                              "(100, 'Петров', '0')"),
               {sPost});
    src().Exec(QStringLiteral("INSERT INTO Relations (f_Client, f_Note) VALUES (100, 'Звонок без продажи')"));
    src().Exec(QStringLiteral("INSERT INTO Relations (f_Client, f_Note) VALUES (100, 'Встреча')"));
    const qint64 rel = src().LastInsertId();
    const qint64 s1 = addSale(src(), 100, QStringLiteral("7"), rel, sCur);
    src().Exec(QStringLiteral("UPDATE Relations SET f_Sale = @0 WHERE f_Id = @1"), {s1, rel});
    const qint64 s2 = addSale(src(), 100, QStringLiteral("8"), rel, sCur);
    src().Exec(QStringLiteral("INSERT INTO Pays (f_Sale, f_Summ, f_Method) VALUES (@0, 100, @1), (@2, 50, @1)"),
               {s1, sMethod, s2});
    src().Exec(QStringLiteral("INSERT INTO SaleProducts (f_Sale, f_Name) VALUES (@0, 'Шкаф'), (@1, 'Стол')"), {s1, s2});
    src().Exec(QStringLiteral("INSERT INTO Docs (f_Sale, f_DocNumber) VALUES (@0, 'Счёт 1')"), {s1});
    src().Exec(QStringLiteral("INSERT INTO DocProducts (f_Doc, f_Name) VALUES (@0, 'Шкаф')"), {src().LastInsertId()});

    // Client 200: the same date in both files.
    addClient(db(), 200, QStringLiteral("Здесь"), QStringLiteral("2024-03-01 12:00:00"));
    addClient(src(), 200, QStringLiteral("Там"), QStringLiteral("2024-03-01 12:00:00"));
    src().Exec(QStringLiteral("INSERT INTO Contacts (f_Client, f_FullName) VALUES (200, 'Не копируется')"));
    // Client 300: only in the other file, without a date.
    addClient(src(), 300, QStringLiteral("Новый"), QString());
    // Client 400: the destination has no date, the source has one.
    addClient(db(), 400, QStringLiteral("Без даты"), QString());
    addClient(src(), 400, QStringLiteral("С датой"), QStringLiteral("2020-01-01 00:00:00"));

    const QByteArray before = fileHash(m_srcPath);
    const auto r = run();
    QVERIFY2(r.Ok, qPrintable(r.Message));
    QCOMPARE(r.ClientsTotal, 4);
    QCOMPARE(r.ClientsCopied, 3);
    QCOMPARE(fileHash(m_srcPath), before);

    const qint64 dPost = db().Scalar(QStringLiteral("SELECT f_Id FROM CollectionValue WHERE f_Collection = 9")).toLongLong();
    const qint64 dCur = db().Scalar(QStringLiteral("SELECT f_Id FROM CollectionValue WHERE f_Collection = 16")).toLongLong();
    const qint64 dMethod = db().Scalar(QStringLiteral("SELECT f_Id FROM CollectionValue WHERE f_Collection = 20")).toLongLong();
    const QStringList merged = clientRows(db(), 100);
    const QStringList expected = {
        QStringLiteral("Новое имя|%1|2024-02-01 09:00:00").arg(dType),
        QStringLiteral("Иванов|%1").arg(dPost), QStringLiteral("Петров|"),  // "0" is no value
        QStringLiteral("Встреча||"), QStringLiteral("Звонок без продажи||"),
        QStringLiteral("7|Встреча|1"), QStringLiteral("8|Встреча|0"),  // one relation for both sales
        QStringLiteral("8|50|%1").arg(dMethod), QStringLiteral("7|100|%1").arg(dMethod),
        QStringLiteral("7|Счёт 1|Шкаф"),
        QStringLiteral("8|Стол"), QStringLiteral("7|Шкаф")};
    QCOMPARE(merged, expected);
    QCOMPARE(Rows(db(), QStringLiteral("SELECT DISTINCT f_Currency FROM Sales WHERE f_Client = 100")),
             QStringList{QString::number(dCur)});
    // The old sale's rows went with it.
    QCOMPARE(db().Scalar(QStringLiteral("SELECT count(*) FROM Pays WHERE f_Sale = @0"), {oldSale}).toInt(), 0);
    QCOMPARE(Rows(db(), QStringLiteral("SELECT f_Name FROM Clients WHERE f_InternalId IN (200, 300, 400) ORDER BY 1")),
             (QStringList{QStringLiteral("Здесь"), QStringLiteral("Новый"), QStringLiteral("С датой")}));
    QCOMPARE(db().Scalar(QStringLiteral("SELECT count(*) FROM Contacts WHERE f_Client = 200")).toInt(), 0);

    // The progress: the check of the file and the lookups first, with a bar
    // that moves once per lookup (13 tables of rows, 3 indexes, the users),
    // then every step with its text and rows, a step per client.
    QVERIFY2(m_steps.size() == 7, qPrintable(m_steps.join(QLatin1Char(';'))));
    QCOMPARE(m_steps.first(), QStringLiteral("Синхронизация: проверка файла...:19"));
    QCOMPARE(m_startedAfter.first(), 0);
    QVERIFY2(m_startedAfter.at(1) >= 17, qPrintable(QString::number(m_startedAfter.at(1))));
    QVERIFY(m_steps.at(1).startsWith(QStringLiteral("Синхронизация: группы...:")));
    QVERIFY(m_steps.last() == QStringLiteral("Синхронизация: клиенты...:4"));
    QCOMPARE(m_stepsTaken - m_startedAfter.last(), 4);

    // A second run finds nothing newer and adds nothing.
    QStringList all;
    for (const QString& t : {QStringLiteral("Clients"), QStringLiteral("Contacts"), QStringLiteral("Relations"),
                             QStringLiteral("Sales"), QStringLiteral("Pays"), QStringLiteral("Docs"),
                             QStringLiteral("DocProducts"), QStringLiteral("SaleProducts"), QStringLiteral("CollectionValue"),
                             QStringLiteral("Samples"), QStringLiteral("ClientSample"), QStringLiteral("ClientUsers")})
      all << t + QLatin1Char('=') + db().Scalar(QStringLiteral("SELECT count(*) FROM ") + t).toString();
    const auto again = run();
    QVERIFY(again.Ok);
    QCOMPARE(again.ClientsCopied, 0);
    QStringList after;
    for (const QString& line : all) {
      const QString t = line.section(QLatin1Char('='), 0, 0);
      after << t + QLatin1Char('=') + db().Scalar(QStringLiteral("SELECT count(*) FROM ") + t).toString();
    }
    QCOMPARE(after, all);
    QCOMPARE(clientRows(db(), 100), expected);
  }

  // Groups by name, memberships once; parameter types by name with their
  // values (list values through the value map, text values as they are);
  // access and sellers by login, unknown users skipped or replaced.
  void mapsOfGroupsTypesAndUsers() {
    db().Exec(QStringLiteral("INSERT INTO Samples (f_name) VALUES ('Оптовики')"));
    const qint64 dGroup = db().LastInsertId();
    src().Exec(QStringLiteral("INSERT INTO Samples (f_name) VALUES ('Розница'), ('Оптовики')"));
    const qint64 sWholesale = src().LastInsertId();
    src().Exec(QStringLiteral("INSERT INTO ClientSample (f_client, f_sample) VALUES (500, @0), (500, 9999)"), {sWholesale});
    db().Exec(QStringLiteral("INSERT INTO ClientSample (f_client, f_sample) VALUES (500, @0)"), {dGroup});

    // Types: "Регион" is a list type, "ИНН директора" a text type.
    db().Exec(QStringLiteral("INSERT INTO OtherTypes (f_TypeName, f_TypeTip) VALUES ('Прочее', '1')"));
    src().Exec(QStringLiteral("INSERT INTO OtherTypes (f_TypeName, f_TypeTip, f_Collection, f_isCollection) "
                              "VALUES ('Регион', '1', 1001, 1), ('ИНН директора', '1', 1002, 0), ('Скидка', '2', 1003, 0)"));
    const qint64 region = src().Scalar(QStringLiteral("SELECT f_Id FROM OtherTypes WHERE f_TypeName = 'Регион'")).toLongLong();
    const qint64 inn = src().Scalar(QStringLiteral("SELECT f_Id FROM OtherTypes WHERE f_TypeName = 'ИНН директора'")).toLongLong();
    const qint64 discount = src().Scalar(QStringLiteral("SELECT f_Id FROM OtherTypes WHERE f_TypeName = 'Скидка'")).toLongLong();
    addValue(db(), 1001, QStringLiteral("Юг"));
    addValue(db(), 1001, QStringLiteral("Север"));
    const qint64 sNorth = addValue(src(), 1001, QStringLiteral("Север"));
    const qint64 sNorthCase = addValue(src(), 1001, QStringLiteral("СЕВЕР"));  // another value: exact text

    // Users: "петров" is known here under another id and case; "Сидоров" is not.
    const int dKuznetsov = CrmRows::AddUser(db(), QStringLiteral("Кузнецов"), kRoleUser);
    const int dPetrov = CrmRows::AddUser(db(), QStringLiteral("петров"), kRoleUser);
    const int sPetrov = CrmRows::AddUser(src(), QStringLiteral("Петров"), kRoleUser);
    const int sSidorov = CrmRows::AddUser(src(), QStringLiteral("Сидоров"), kRoleUser);
    QVERIFY(dPetrov != sPetrov);
    // "Кузнецов" is known on both sides; the client is opened to him for viewing only.
    const int sKuznetsov = CrmRows::AddUser(src(), QStringLiteral("Кузнецов"), kRoleUser);
    QVERIFY(dKuznetsov != sKuznetsov);

    addClient(src(), 500, QStringLiteral("Клиент"), QStringLiteral("2024-01-01 00:00:00"));
    src().Exec(QStringLiteral("INSERT INTO OtherList (f_Type, f_Client, f_Value) VALUES (@0, 500, @1), (@2, 500, '7701')"),
               {region, sNorth, inn});
    src().Exec(QStringLiteral("INSERT INTO ClientUsers (f_client, f_user, f_allowEdit) VALUES (500, @0, 1), (500, @1, 1), (500, @2, 0)"),
               {sPetrov, sSidorov, sKuznetsov});
    const qint64 sale = addSale(src(), 500, QStringLiteral("1"), 0);
    src().Exec(QStringLiteral("UPDATE Sales SET f_user = @0 WHERE f_Id = @1"), {sSidorov, sale});
    src().Exec(QStringLiteral("INSERT INTO Remembers (f_Client, f_user, f_Note) VALUES (500, @0, 'Позвонить')"), {sPetrov});
    src().Exec(QStringLiteral("INSERT INTO OtherList (f_Type, f_Client, f_Value) VALUES (@0, @1, '5%')"), {discount, sale});
    // A client whose number equals the sale's id: the sale's parameter is not his.
    addClient(src(), sale, QStringLiteral("Однофамилец"), QStringLiteral("2024-01-01 00:00:00"));

    const auto r = run();
    QVERIFY2(r.Ok, qPrintable(r.Message));

    QCOMPARE(Rows(db(), QStringLiteral("SELECT f_name FROM Samples ORDER BY f_id")),
             (QStringList{QStringLiteral("Оптовики"), QStringLiteral("Розница")}));
    QCOMPARE(Rows(db(), QStringLiteral("SELECT f_client, f_sample FROM ClientSample")),
             QStringList{QStringLiteral("500|%1").arg(dGroup)});
    const qint64 dNorth = db().Scalar(QStringLiteral("SELECT f_Id FROM CollectionValue WHERE f_Collection = 1001 AND "
                                                     "f_Value = 'Север' COLLATE BINARY")).toLongLong();
    QVERIFY(dNorth != sNorth);
    QCOMPARE(db().Scalar(QStringLiteral("SELECT count(*) FROM CollectionValue WHERE f_Collection = 1001")).toInt(), 3);
    // "СЕВЕР" differs from "Север" by case only and still is a value of its own.
    QCOMPARE(Rows(db(), QStringLiteral("SELECT f_Value FROM CollectionValue WHERE f_Collection = 1001 ORDER BY f_Id")),
             (QStringList{QStringLiteral("Юг"), QStringLiteral("Север"), QStringLiteral("СЕВЕР")}));
    QCOMPARE(src().Scalar(QStringLiteral("SELECT f_Value FROM CollectionValue WHERE f_Id = @0"), {sNorthCase}).toString(),
             QStringLiteral("СЕВЕР"));
    QCOMPARE(clientRows(db(), 500).mid(1),
             (QStringList{QStringLiteral("1||"), QStringLiteral("ИНН директора|7701"),
                          QStringLiteral("Регион|%1").arg(dNorth), QStringLiteral("Скидка|5%")}));
    QCOMPARE(Rows(db(), QStringLiteral("SELECT f_TypeName, f_Collection, f_isCollection FROM OtherTypes ORDER BY f_Id")),
             (QStringList{QStringLiteral("Прочее||0"), QStringLiteral("Регион|1001|1"),
                          QStringLiteral("ИНН директора|1002|0"), QStringLiteral("Скидка|1003|0")}));
    // Each access row keeps its level: the view-only one stays view-only.
    QCOMPARE(Rows(db(), QStringLiteral("SELECT f_client, f_user, f_allowEdit FROM ClientUsers WHERE f_client = 500 "
                                       "ORDER BY f_user")),
             (QStringList{QStringLiteral("500|%1|0").arg(dKuznetsov), QStringLiteral("500|%1|1").arg(dPetrov)}));
    QCOMPARE(Rows(db(), QStringLiteral("SELECT f_user FROM Sales WHERE f_Client = 500")), QStringList{QStringLiteral("1")});
    QCOMPARE(Rows(db(), QStringLiteral("SELECT f_user FROM Remembers WHERE f_Client = 500")),
             QStringList{QString::number(dPetrov)});
    QCOMPARE(db().Scalar(QStringLiteral("SELECT count(*) FROM OtherList o JOIN OtherTypes t ON t.f_Id = o.f_Type "
                                        "WHERE t.f_TypeTip = '1' AND o.f_Client = @0"),
                         {sale}).toInt(),
             0);
  }

  // Columns are matched by name: the other file's table has them in another
  // order and lacks one, which then keeps its default here.
  void columnsByName() {
    src().Exec(QStringLiteral("ALTER TABLE Pays RENAME TO PaysOld"));
    src().Exec(QStringLiteral("CREATE TABLE Pays (f_Id INTEGER PRIMARY KEY AUTOINCREMENT, f_Note TEXT, f_Summ REAL, "
                              "f_Sale INTEGER, f_Date DATETIME)"));
    src().Exec(QStringLiteral("DROP TABLE PaysOld"));
    addClient(src(), 600, QStringLiteral("Клиент"), QStringLiteral("2024-01-01 00:00:00"));
    const qint64 sale = addSale(src(), 600, QStringLiteral("3"), 0);
    src().Exec(QStringLiteral("INSERT INTO Pays (f_Note, f_Summ, f_Sale, f_Date) VALUES ('аванс', 12.5, @0, '2024-01-02')"),
               {sale});
    const auto r = run();
    QVERIFY2(r.Ok, qPrintable(r.Message));
    QCOMPARE(Rows(db(), QStringLiteral("SELECT p.f_Note, p.f_Summ, p.f_Date, quote(p.f_Method) FROM Pays p JOIN Sales s "
                                       "ON s.f_Id = p.f_Sale WHERE s.f_Client = 600")),
             QStringList{QStringLiteral("аванс|12.5|2024-01-02|NULL")});
  }

  // A database of the program that fails its integrity check is refused with
  // the reason, and nothing of it is merged.
  void damagedSourceIsRefused() {
    addClient(src(), 710, QStringLiteral("Из повреждённой"), QStringLiteral("2024-01-01 00:00:00"));
    src().Exec(QStringLiteral("CREATE INDEX ixBroken ON HistoryJournal (f_type)"));
    for (int i = 0; i < 50; ++i)
      src().Exec(QStringLiteral("INSERT INTO HistoryJournal (f_type) VALUES (@0)"), {QString::number(i)});
    // The index is struck from the schema while its pages stay: the file
    // opens, attaches and reads, and only its own check finds pages that
    // nothing uses.
    src().Exec(QStringLiteral("PRAGMA writable_schema = ON"));
    src().Exec(QStringLiteral("DELETE FROM sqlite_master WHERE name = 'ixBroken'"));
    src().Exec(QStringLiteral("PRAGMA writable_schema = OFF"));
    QCOMPARE(src().Scalar(QStringLiteral("SELECT f_Name FROM Clients WHERE f_InternalId = 710")).toString(),
             QStringLiteral("Из повреждённой"));
    const auto r = run();
    QVERIFY(!r.Ok);
    QVERIFY(r.FileRefused);
    QCOMPARE(r.Message, QStringLiteral("Невозможно подключиться к базе. Возможно указан неверный файл.\n"
                                       "Файл базы данных повреждён."));
    QCOMPARE(db().Scalar(QStringLiteral("SELECT count(*) FROM Clients WHERE f_InternalId = 710")).toInt(), 0);
  }

  // A file refused before anything is merged says why.
  void refusalReasons_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    // SQLite cannot tell a file that is no database at all from one whose
    // header is damaged.
    QTest::newRow("text file") << "text" << "Файл повреждён или не является базой данных программы.";
    QTest::newRow("header overwritten") << "header" << "Файл повреждён или не является базой данных программы.";
    QTest::newRow("database of another program") << "foreign" << "Файл не является базой данных программы.";
    QTest::newRow("missing") << "missing" << "Файл не найден: ";  // the path follows
    QTest::newRow("newer version") << "newer" << "База данных создана более новой версией программы.";
    QTest::newRow("cut short") << "cut" << "Файл базы данных повреждён.";
    QTest::newRow("pages overwritten") << "overwritten" << "Файл базы данных повреждён.";
  }
  void refusalReasons() {
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    addClient(src(), 720, QStringLiteral("Из отвергнутой"), QStringLiteral("2024-01-01 00:00:00"));
    for (int i = 0; i < 200; ++i)
      src().Exec(QStringLiteral("INSERT INTO HistoryJournal (f_type, f_Text) VALUES (@0, @1)"),
                 {QString::number(i), QString(200, QLatin1Char('x'))});
    QString path = m_srcPath;
    if (kind == QLatin1String("text")) {
      path = m_tree->Data() + QStringLiteral("/notes.ovdb");
      QFile f(path);
      QVERIFY(f.open(QIODevice::WriteOnly));
      f.write(QByteArray(4096, 'z'));
    } else if (kind == QLatin1String("foreign")) {
      path = m_tree->Data() + QStringLiteral("/foreign.ovdb");
      TConnection other(path);
      other.Open(true);
      other.Exec(QStringLiteral("CREATE TABLE Clients (id INTEGER)"));
    } else if (kind == QLatin1String("missing")) {
      path = m_tree->Data() + QStringLiteral("/нет такого.ovdb");
      reason += path;
    } else if (kind == QLatin1String("newer")) {
      src().Exec(QStringLiteral("UPDATE Reg SET f_version = 100002"));
    } else {  // a damaged copy of the source
      m_src.reset();
      path = m_tree->Data() + QStringLiteral("/damaged.ovdb");
      QVERIFY(QFile::copy(m_srcPath, path));
      m_src = std::make_unique<TConnection>(m_srcPath);
      m_src->Open();
      QFile f(path);
      QVERIFY(f.open(QIODevice::ReadWrite));
      const qint64 size = f.size();
      QVERIFY(size > 16 * 4096);
      if (kind == QLatin1String("cut")) {
        QVERIFY(f.resize(size / 2));
      } else if (kind == QLatin1String("header")) {  // the first 100 bytes overwritten with noise
        QByteArray noise(100, Qt::Uninitialized);
        for (int i = 0; i < noise.size(); ++i) noise[i] = char((i * 7919 + 13) & 0xff);
        f.write(noise);
      } else {  // the second half of the file overwritten with noise
        QVERIFY(f.seek(size / 2));
        QByteArray noise(int(size - size / 2), Qt::Uninitialized);
        for (int i = 0; i < noise.size(); ++i) noise[i] = char((i * 7919 + 13) & 0xff);
        f.write(noise);
      }
      f.close();
    }
    const auto r = run(path);
    QVERIFY(!r.Ok);
    QVERIFY(r.FileRefused);
    QCOMPARE(r.Message, QStringLiteral("Невозможно подключиться к базе. Возможно указан неверный файл.\n") + reason);
    QCOMPARE(db().Scalar(QStringLiteral("SELECT count(*) FROM Clients WHERE f_InternalId = 720")).toInt(), 0);
  }

  // A file that is not a database of the program, and a user who is not an
  // administrator, merge nothing.
  void refusals() {
    const QString text = m_tree->Data() + QStringLiteral("/notes.ovdb");
    QFile f(text);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("просто текст, не база данных");
    f.close();
    const QString foreign = m_tree->Data() + QStringLiteral("/foreign.ovdb");
    {
      TConnection other(foreign);
      other.Open(true);
      other.Exec(QStringLiteral("CREATE TABLE Clients (id INTEGER)"));
    }
    for (const QString& path : {text, foreign, m_tree->Data() + QStringLiteral("/missing.ovdb")}) {
      const auto r = run(path);
      QVERIFY(!r.Ok);
      QVERIFY(r.Message.startsWith(Synchronisation::WrongFileText()));
    }
    // Nothing stays attached: a later run works.
    addClient(src(), 700, QStringLiteral("Клиент"), QStringLiteral("2024-01-01 00:00:00"));
    TSession user = admin();
    user.UserAccess = kRoleUser;
    QVERIFY(!Synchronisation::Run(db(), user, m_srcPath).Ok);
    QCOMPARE(db().Scalar(QStringLiteral("SELECT count(*) FROM Clients WHERE f_InternalId = 700")).toInt(), 0);
    QVERIFY(run().Ok);
    QCOMPARE(db().Scalar(QStringLiteral("SELECT count(*) FROM Clients WHERE f_InternalId = 700")).toInt(), 1);
  }

  // A failure in the middle of a client leaves that client as it was, keeps
  // the clients before it and says how far the run got.
  void failureInTheMiddleOfAClient() {
    for (qint64 c : {801, 802, 803}) {
      addClient(db(), c, QStringLiteral("Было %1").arg(c), QStringLiteral("2024-01-01 00:00:00"));
      db().Exec(QStringLiteral("INSERT INTO Contacts (f_Client, f_FullName) VALUES (@0, 'Старый')"), {c});
      addClient(src(), c, QStringLiteral("Стало %1").arg(c), QStringLiteral("2024-06-01 00:00:00"));
      src().Exec(QStringLiteral("INSERT INTO Contacts (f_Client, f_FullName) VALUES (@0, 'Новый')"), {c});
      const qint64 sale = addSale(src(), c, QStringLiteral("1"), 0);
      src().Exec(QStringLiteral("INSERT INTO Pays (f_Sale, f_Summ) VALUES (@0, @1)"), {sale, c == 802 ? 666 : 1});
    }
    db().Exec(QStringLiteral("CREATE TRIGGER failPay BEFORE INSERT ON Pays WHEN NEW.f_Summ = 666 "
                             "BEGIN SELECT RAISE(ABORT, 'disk full'); END"));
    const auto r = run();
    QVERIFY(!r.Ok);
    QVERIFY2(r.Message.endsWith(QStringLiteral("Обработано клиентов: 1 из 3")), qPrintable(r.Message));
    QCOMPARE(Rows(db(), QStringLiteral("SELECT c.f_Name, k.f_FullName FROM Clients c JOIN Contacts k ON k.f_Client = "
                                       "c.f_InternalId ORDER BY c.f_InternalId")),
             (QStringList{QStringLiteral("Стало 801|Новый"), QStringLiteral("Было 802|Старый"),
                          QStringLiteral("Было 803|Старый")}));
    QCOMPARE(db().Scalar(QStringLiteral("SELECT count(*) FROM Sales WHERE f_Client = 802")).toInt(), 0);
    QVERIFY(!InTransaction(db()));
  }
};

ORVANTA_TEST_GUILESS_MAIN(TestSynchronisation);

}  // namespace tst_synchronisation
#include "tst_synchronisation.moc"
