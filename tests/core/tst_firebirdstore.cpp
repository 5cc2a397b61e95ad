// The Firebird file store against a real server started by the test: the
// store's tables made once on an empty database, contents written and read
// back in segments for every kind of file, client, relation and sale files
// added, opened and deleted through the shared routines with their contents
// on the server, a content deleted elsewhere, a server that goes away between
// two writes, and the account read from its owner-only settings file.
#include <QProcess>
#include <QRandomGenerator>
#include <QtTest>
#include <memory>

#include "ClientFiles.h"
#include "CrmRows.h"
#include "FileOpener.h"
#include "FileStore.h"
#include "FirebirdServer.h"
#include "FirebirdStore.h"
#include "Seams.h"
#include "TConnection.h"
#include "TSession.h"
#include "TestTree.h"
#include "TestRegistry.h"

Q_DECLARE_METATYPE(TFileKind)

namespace tst_firebirdstore {

namespace CF = ClientFiles;
namespace RF = RelationFiles;


namespace {

QByteArray randomBytes(qint64 size, quint32 seed) {
  QByteArray bytes(size, Qt::Uninitialized);
  QRandomGenerator gen(seed);
  for (qint64 i = 0; i < size; ++i) bytes[i] = char(gen.bounded(256));
  return bytes;
}

QByteArray readFile(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Runs the crash worker with the store's place and account in its
// environment; true when it killed itself at row change k.
bool killedAt(const QString& db, int k, const QString& what, int n, const QString& store, const QString& password) {
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("ORVANTA_FB_DATABASE"), store);
  env.insert(QStringLiteral("ORVANTA_FB_PASSWORD"), password);
  p.setProcessEnvironment(env);
  p.start(QCoreApplication::applicationDirPath() + QStringLiteral("/crashworker"),
          {db, QString::number(k), what, QString::number(n)});
  if (!p.waitForFinished(60000)) {
    p.kill();
    p.waitForFinished();
    return false;
  }
  if (p.exitStatus() == QProcess::CrashExit) return true;
  if (p.exitCode() != 0) qWarning() << "crash worker:" << p.exitCode() << p.readAllStandardError();
  return false;
}

TSession admin() {
  TSession s;
  s.LoggedIn = true;
  s.UserId = 1;
  s.UserLogin = QStringLiteral("admin");
  s.UserAccess = kRoleAdmin;
  return s;
}

}  // namespace

class TestFirebirdStore : public QObject {
  Q_OBJECT
  FirebirdServer m_server;
  QString m_database;
  TFbConnection m_fb;
  std::unique_ptr<TestTree> m_tree;
  std::unique_ptr<TConnection> m_db;
  QList<QUrl> m_opened;
  TConnection& db() { return *m_db; }
  int count(const QString& sql) { return db().Scalar(sql).toInt(); }
  QString file(const QString& name, const QByteArray& bytes) {
    QFile f(QDir(m_tree->Root()).filePath(name));
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) qFatal("cannot write");
    return f.fileName();
  }
  QByteArray stored(TFileKind kind, qint64 id, bool* found = nullptr) {
    TFirebirdFileStore store(m_fb, db());
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    const bool there = store.Read(kind, id, out);
    if (found) *found = there;
    return out.data();
  }
  // A bare file row of a kind, with the given id.
  void row(TFileKind kind, qint64 id, TConnection* on = nullptr) {
    static const char* const tables[] = {"Files", "RelFiles", "SaleFiles"};
    (on ? *on : db()).Exec(QStringLiteral("INSERT INTO ") + QLatin1String(tables[int(kind)]) +
                               QStringLiteral(" (f_id, f_Note) VALUES (@0, 'x')"),
                           {id});
  }
  QString storeName() const { return FbOptions::DatabaseName({m_server.Server(), m_database}); }
  // The contents of a table of the store: FILE_ID, PENDING and the content, by ID.
  QString serverRows(const QString& table, const QString& where = {}) {
    QString out;
    m_server.Sql(m_database, QStringLiteral("SET HEADING OFF; SELECT FILE_ID, PENDING FROM ") + table + where +
                                 QStringLiteral(" ORDER BY ID;"),
                 &out);
    return out.simplified();
  }
  qint64 base() { return db().Scalar(QStringLiteral("SELECT f_StoreBase FROM Reg")).toLongLong(); }
  // A sale file's row and content, as the sale editor adds them.
  qint64 addSaleFile(FileStore& store, const QString& path) {
    qint64 id = 0;
    const auto insertRow = [&] {
      db().Exec(QStringLiteral("INSERT INTO SaleFiles (f_Sale, f_Note, f_FileName) VALUES (7, 'Счёт', @0)"),
                {StoredFiles::ExtensionOf(path)});
      return db().LastInsertId();
    };
    if (StoredFiles::Add(db(), store, TFileKind::Sale, path, StoredFiles::kMaxValueSize, insertRow, {}, &id) !=
        StoredFiles::TAddResult::Added)
      return 0;
    return id;
  }

private slots:
  void initTestCase() {
    QVERIFY2(m_server.Start(), "the Firebird server did not start");
    m_database = m_server.Database(QStringLiteral("files.fdb"));
    m_fb.Connect(FbOptions::DatabaseName({m_server.Server(), m_database}), m_server.Credentials());
    QCOMPARE(m_fb.EnsureTables().size(), 3);
  }
  void init() {
    m_tree = std::make_unique<TestTree>();
    m_db = m_tree->Connect();
    CrmRows::AddClient(db(), 501, QStringLiteral("ООО \"Ромашка\""));
    db().Exec(QStringLiteral("INSERT INTO Relations (f_Client) VALUES (501)"));
    m_opened.clear();
    FileOpener::SetOpener([this](const QUrl& url) {
      m_opened << url;
      return true;
    });
    Seams::SetNow([] { return QDateTime(QDate(2024, 6, 3), QTime(9, 0)); });
  }
  void cleanup() {
    SetFileStoreFactory({});
    FileOpener::SetOpener({});
    Seams::SetNow({});
    m_db.reset();
    m_tree.reset();
  }

  // An empty store gets its three tables at the first start and none at the next.
  void tablesMadeOnce() {
    const QString name = FbOptions::DatabaseName({m_server.Server(), m_server.Database(QStringLiteral("new.fdb"))});
    {
      TFbConnection first;
      first.Connect(name, m_server.Credentials());
      QCOMPARE(first.EnsureTables(),
               (QStringList{QStringLiteral("FILES_CLIENT"), QStringLiteral("FILES_REL"), QStringLiteral("FILES_SALE")}));
      QCOMPARE(first.EnsureTables(), QStringList());
    }
    TFbConnection next;
    next.Connect(name, m_server.Credentials());
    QCOMPARE(next.EnsureTables(), QStringList());
    // Every table takes contents.
    TFirebirdFileStore store(next, db());
    for (const TFileKind kind : {TFileKind::Client, TFileKind::Relation, TFileKind::Sale}) {
      row(kind, 11);
      QBuffer in;
      in.setData("abc");
      in.open(QIODevice::ReadOnly);
      store.Write(kind, 11, in, 3);
      QVERIFY(store.Remove(kind, 11));
    }
  }

  // Contents of every size go in and come out byte for byte, segment edges included.
  void roundTrip_data() {
    QTest::addColumn<TFileKind>("kind");
    QTest::addColumn<qint64>("size");
    QTest::newRow("client, empty") << TFileKind::Client << qint64(0);
    QTest::newRow("client, one segment") << TFileKind::Client << qint64(65535);
    QTest::newRow("relation, one byte over a segment") << TFileKind::Relation << qint64(65536);
    QTest::newRow("sale, 3 MB") << TFileKind::Sale << qint64(3000001);
  }
  void roundTrip() {
    QFETCH(TFileKind, kind);
    QFETCH(qint64, size);
    static qint64 id = 1000;
    ++id;
    const QByteArray bytes = randomBytes(size, quint32(id));
    row(kind, id);
    TFirebirdFileStore store(m_fb, db());
    QBuffer in;
    in.setData(bytes);
    in.open(QIODevice::ReadOnly);
    store.Write(kind, id, in, size);
    bool found = false;
    QCOMPARE(stored(kind, id, &found), bytes);
    QVERIFY(found);
    // The same id in another table is another file.
    const TFileKind other = kind == TFileKind::Client ? TFileKind::Sale : TFileKind::Client;
    row(other, id);
    stored(other, id, &found);
    QVERIFY(!found);
    QVERIFY(store.Remove(kind, id));
    stored(kind, id, &found);
    QVERIFY(!found);
    QVERIFY(!store.Remove(kind, id));
  }

  // Client, relation and sale files with the store on: the row keeps the
  // description and extension, its f_blob stays empty, the content is on the
  // server; opened, saved and deleted from there.
  void filesOnTheServer_data() {
    QTest::addColumn<TFileKind>("kind");
    QTest::newRow("client") << TFileKind::Client;
    QTest::newRow("relation") << TFileKind::Relation;
    QTest::newRow("sale") << TFileKind::Sale;
  }
  void filesOnTheServer() {
    QFETCH(TFileKind, kind);
    SetFileStoreFactory([this](TConnection&) { return std::make_unique<TFirebirdFileStore>(m_fb, db()); });
    const QByteArray bytes = randomBytes(1500000, 7);
    const QString path = file(QStringLiteral("Смета.2024.xlsx"), bytes);
    qint64 id = 0;
    QString table;
    const qint64 relation = db().Scalar(QStringLiteral("SELECT f_Id FROM Relations")).toLongLong();
    switch (kind) {
      case TFileKind::Client:
        QCOMPARE(CF::AddFile(db(), *OpenFileStore(db()), admin(), 501, path, QStringLiteral("Смета"), &id),
                 CF::TResult::Done);
        table = QStringLiteral("Files");
        break;
      case TFileKind::Relation:
        QCOMPARE(RF::Attach(db(), *OpenFileStore(db()), admin(), 501, relation, path, QStringLiteral("Смета"), &id),
                 CF::TResult::Done);
        table = QStringLiteral("RelFiles");
        break;
      case TFileKind::Sale:
        id = addSaleFile(*OpenFileStore(db()), path);
        table = QStringLiteral("SaleFiles");
        break;
    }
    QVERIFY(id > 0);
    QCOMPARE(db().Scalar(QStringLiteral("SELECT f_FileName || '|' || (f_blob IS NULL) FROM ") + table).toString(),
             QStringLiteral("xlsx|1"));
    QCOMPARE(stored(kind, id), bytes);

    QCOMPARE(StoredFiles::Open(*OpenFileStore(db()), kind, id, QStringLiteral("xlsx")),
             StoredFiles::TOpenResult::Opened);
    QCOMPARE(m_opened.size(), 1);
    QCOMPARE(readFile(m_opened[0].toLocalFile()), bytes);
    const QString saved = QDir(m_tree->Root()).filePath(QStringLiteral("копия.xlsx"));
    QVERIFY(StoredFiles::SaveTo(*OpenFileStore(db()), kind, id, saved));
    QCOMPARE(readFile(saved), bytes);

    switch (kind) {
      case TFileKind::Client:
        QCOMPARE(CF::Delete(db(), *OpenFileStore(db()), admin(), 501, id), CF::TResult::Done);
        break;
      case TFileKind::Relation:
        QCOMPARE(RF::Delete(db(), *OpenFileStore(db()), admin(), 501, id), CF::TResult::Done);
        break;
      case TFileKind::Sale:
        QVERIFY(OpenFileStore(db())->Remove(kind, id));
        db().Exec(QStringLiteral("DELETE FROM SaleFiles WHERE f_id = @0"), {id});
        break;
    }
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM ") + table), 0);
    bool found = true;
    stored(kind, id, &found);
    QVERIFY(!found);
  }

  // A content deleted on the server: nothing to open or save, and the row
  // stays when it is deleted (as with a missing content); no crash.
  void contentDeletedElsewhere() {
    SetFileStoreFactory([this](TConnection&) { return std::make_unique<TFirebirdFileStore>(m_fb, db()); });
    qint64 id = 0;
    QCOMPARE(CF::AddFile(db(), *OpenFileStore(db()), admin(), 501, file(QStringLiteral("a.txt"), "текст"),
                         QStringLiteral("Письмо"), &id),
             CF::TResult::Done);
    QVERIFY(TFirebirdFileStore(m_fb, db()).Remove(TFileKind::Client, id));
    QCOMPARE(StoredFiles::Open(*OpenFileStore(db()), TFileKind::Client, id, QStringLiteral("txt")),
             StoredFiles::TOpenResult::Gone);
    QVERIFY(m_opened.isEmpty());
    QVERIFY(!StoredFiles::SaveTo(*OpenFileStore(db()), TFileKind::Client, id,
                                 QDir(m_tree->Root()).filePath(QStringLiteral("b.txt"))));
    QVERIFY(!QFileInfo::exists(QDir(m_tree->Root()).filePath(QStringLiteral("b.txt"))));
    QCOMPARE(CF::Delete(db(), *OpenFileStore(db()), admin(), 501, id), CF::TResult::Done);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Files")), 1);
  }

  // The server goes away between two writes: the second file's row is taken
  // back and the failure says so; once the server is back the store
  // connects again by itself.
  void serverGoesAway() {
    SetFileStoreFactory([this](TConnection&) { return std::make_unique<TFirebirdFileStore>(m_fb, db()); });
    qint64 first = 0;
    QCOMPARE(CF::AddFile(db(), *OpenFileStore(db()), admin(), 501, file(QStringLiteral("1.txt"), "один"),
                         QStringLiteral("Первый"), &first),
             CF::TResult::Done);
    const int journal = count(QStringLiteral("SELECT COUNT(*) FROM HistoryJournal"));

    m_server.Stop();
    QString message;
    try {
      CF::AddFile(db(), *OpenFileStore(db()), admin(), 501, file(QStringLiteral("2.txt"), "два"),
                  QStringLiteral("Второй"));
    } catch (const TFileStoreError& e) {
      message = e.Text();
    }
    // The reason is said in Russian: the connection broke, or no server answers.
    QVERIFY2(message == kStoreWriteFailedText + QStringLiteral("связь с сервером базы файлов прервана") ||
                 message == kStoreWriteFailedText + QStringLiteral("нет связи с сервером базы файлов ") +
                                m_server.Server(),
             qPrintable(message));
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Files")), 1);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM HistoryJournal")), journal);
    // Reading meanwhile fails as a failure, not as a missing file.
    QCOMPARE(StoredFiles::Open(*OpenFileStore(db()), TFileKind::Client, first, QStringLiteral("txt")),
             StoredFiles::TOpenResult::Failed);

    QVERIFY(m_server.Start());
    qint64 third = 0;
    QCOMPARE(CF::AddFile(db(), *OpenFileStore(db()), admin(), 501, file(QStringLiteral("3.txt"), "три"),
                         QStringLiteral("Третий"), &third),
             CF::TResult::Done);
    QCOMPARE(stored(TFileKind::Client, first), QByteArray("один"));
    QCOMPARE(stored(TFileKind::Client, third), QByteArray("три"));
  }

  // A workstation killed while it adds a file: before the content is on the
  // server, after it is there but before the row committed, and after the
  // journal line. The next start removes a content without its row, and adds
  // go on working; no file shows another's content.
  void killedWhileAdding_data() {
    QTest::addColumn<int>("k");
    QTest::addColumn<int>("removed");
    QTest::newRow("after the row, before the server") << 1 << 0;
    QTest::newRow("after the server, before the commit") << 2 << 1;
    QTest::newRow("after the journal line") << 3 << 1;
  }
  void killedWhileAdding() {
    QFETCH(int, k);
    QFETCH(int, removed);
    SetFileStoreFactory([this](TConnection&) { return std::make_unique<TFirebirdFileStore>(m_fb, db()); });
    QCOMPARE(TFirebirdFileStore::Tidy(m_fb, db()), 0);  // the database gets its number in the store
    QVERIFY(base() > 0);
    QVERIFY(killedAt(m_tree->DatabasePath(), k, QStringLiteral("fbfile"), 501, storeName(),
                     m_server.Credentials().Password));
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Files")), 0);
    const QString mine = QStringLiteral(" WHERE BASE_ID = ") + QString::number(base());
    QCOMPARE(serverRows(QStringLiteral("FILES_CLIENT"), mine).isEmpty(), removed == 0);

    QCOMPARE(TFirebirdFileStore::Tidy(m_fb, db()), removed);
    QCOMPARE(serverRows(QStringLiteral("FILES_CLIENT"), mine), QString());
    qint64 first = 0, second = 0;
    QCOMPARE(CF::AddFile(db(), *OpenFileStore(db()), admin(), 501, file(QStringLiteral("1.txt"), "первый"),
                         QStringLiteral("Первый"), &first),
             CF::TResult::Done);
    QCOMPARE(CF::AddFile(db(), *OpenFileStore(db()), admin(), 501, file(QStringLiteral("2.txt"), "второй"),
                         QStringLiteral("Второй"), &second),
             CF::TResult::Done);
    QCOMPARE(first, qint64(1));  // the id the killed add had drawn
    QCOMPARE(stored(TFileKind::Client, first), QByteArray("первый"));
    QCOMPARE(stored(TFileKind::Client, second), QByteArray("второй"));
    // The second write made the first final; the second waits for the next.
    QCOMPARE(serverRows(QStringLiteral("FILES_CLIENT"), mine), QStringLiteral("1 0 2 1"));
    QCOMPARE(TFirebirdFileStore::Tidy(m_fb, db()), 0);
    QCOMPARE(serverRows(QStringLiteral("FILES_CLIENT"), mine), QStringLiteral("1 0 2 0"));
  }

  // Two databases on one store, and a restored copy of one of them that
  // draws its row ids again: every add works and every file shows its own content.
  void databasesSharingTheStore() {
    // A second database and a restored copy each keep their contents apart
    // from the original's: a copy draws a store number of its own.
    SetFileStoreFactory([this](TConnection& c) { return std::make_unique<TFirebirdFileStore>(m_fb, c); });
    TestTree otherTree;
    auto other = otherTree.Connect();
    CrmRows::AddClient(*other, 501, QStringLiteral("ООО \"Ромашка\""));
    qint64 a = 0, b = 0;
    QCOMPARE(CF::AddFile(db(), *OpenFileStore(db()), admin(), 501, file(QStringLiteral("a.txt"), "первая база"),
                         QStringLiteral("A"), &a),
             CF::TResult::Done);
    QCOMPARE(CF::AddFile(*other, *OpenFileStore(*other), admin(), 501, file(QStringLiteral("b.txt"), "вторая база"),
                         QStringLiteral("B"), &b),
             CF::TResult::Done);
    QCOMPARE(a, b);
    QCOMPARE(stored(TFileKind::Client, a), QByteArray("первая база"));
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    QVERIFY(TFirebirdFileStore(m_fb, *other).Read(TFileKind::Client, b, out));
    QCOMPARE(out.data(), QByteArray("вторая база"));

    // A copy kept now and restored after the original has added another file.
    const QString copyPath = QDir(m_tree->Root()).filePath(QStringLiteral("копия.ovdb"));
    QVERIFY(QFile::copy(m_tree->DatabasePath(), copyPath));
    qint64 later = 0, again = 0;
    QCOMPARE(CF::AddFile(db(), *OpenFileStore(db()), admin(), 501, file(QStringLiteral("c.txt"), "после копии"),
                         QStringLiteral("C"), &later),
             CF::TResult::Done);
    TConnection copy(copyPath);
    copy.Open();
    QCOMPARE(CF::AddFile(copy, *OpenFileStore(copy), admin(), 501, file(QStringLiteral("d.txt"), "в копии"),
                         QStringLiteral("D"), &again),
             CF::TResult::Done);
    QCOMPARE(again, later);
    QCOMPARE(stored(TFileKind::Client, later), QByteArray("после копии"));
    QBuffer fromCopy;
    fromCopy.open(QIODevice::WriteOnly);
    QVERIFY(TFirebirdFileStore(m_fb, copy).Read(TFileKind::Client, again, fromCopy));
    QCOMPARE(fromCopy.data(), QByteArray("в копии"));
    // The original's content made after the copy is not the copy's to remove.
    QCOMPARE(TFirebirdFileStore::Tidy(m_fb, copy), 0);
    QCOMPARE(stored(TFileKind::Client, later), QByteArray("после копии"));
    const QString number = QStringLiteral("SELECT f_StoreBase FROM Reg ORDER BY f_id LIMIT 1");
    QVERIFY(copy.Scalar(number).toLongLong() > 0);
    QVERIFY(copy.Scalar(number).toLongLong() != db().Scalar(number).toLongLong());
    // The original keeps its number.
    QCOMPARE(TFirebirdFileStore::Tidy(m_fb, db()), 0);
    QCOMPARE(stored(TFileKind::Client, later), QByteArray("после копии"));
  }

  // A copy of a database opened at another path deletes a file it inherited
  // and adds one of its own: the original still reads its file whole, and
  // the copy reads its own.
  void copyDeletesInheritedFile() {
    SetFileStoreFactory([this](TConnection& c) { return std::make_unique<TFirebirdFileStore>(m_fb, c); });
    const QByteArray original = randomBytes(300000, 56);
    qint64 a = 0;
    QCOMPARE(CF::AddFile(db(), *OpenFileStore(db()), admin(), 501, file(QStringLiteral("a.bin"), original),
                         QStringLiteral("A"), &a),
             CF::TResult::Done);
    const QString copyPath = QDir(m_tree->Root()).filePath(QStringLiteral("копия_б.ovdb"));
    QVERIFY(QFile::copy(m_tree->DatabasePath(), copyPath));
    TConnection copy(copyPath);
    copy.Open();
    QBuffer inherited;
    inherited.open(QIODevice::WriteOnly);
    QVERIFY(TFirebirdFileStore(m_fb, copy).Read(TFileKind::Client, a, inherited));
    QCOMPARE(inherited.data(), original);
    QCOMPARE(CF::Delete(copy, *OpenFileStore(copy), admin(), 501, a), CF::TResult::Done);
    QCOMPARE(copy.Scalar(QStringLiteral("SELECT COUNT(*) FROM Files")).toInt(), 0);
    qint64 b = 0;
    QCOMPARE(CF::AddFile(copy, *OpenFileStore(copy), admin(), 501, file(QStringLiteral("b.txt"), "в копии Б"),
                         QStringLiteral("B"), &b),
             CF::TResult::Done);
    QCOMPARE(stored(TFileKind::Client, a), original);
    QBuffer own;
    own.open(QIODevice::WriteOnly);
    QVERIFY(TFirebirdFileStore(m_fb, copy).Read(TFileKind::Client, b, own));
    QCOMPARE(own.data(), QByteArray("в копии Б"));
    // Neither start-up tidy takes the other's content.
    QCOMPARE(TFirebirdFileStore::Tidy(m_fb, copy), 0);
    QCOMPARE(TFirebirdFileStore::Tidy(m_fb, db()), 0);
    QCOMPARE(stored(TFileKind::Client, a), original);
    // The original deletes its own: the content goes.
    QCOMPARE(CF::Delete(db(), *OpenFileStore(db()), admin(), 501, a), CF::TResult::Done);
    QCOMPARE(serverRows(QStringLiteral("FILES_CLIENT"),
                        QStringLiteral(" WHERE BASE_ID = ") + QString::number(base())),
             QString());
  }

  // The first add of a database that has no number in the store yet, killed
  // after its content reached the server: the number's giving is taken back
  // with the add, and a later start still removes the content.
  void killedFirstAdd() {
    const auto pending = [this] {
      QString out;
      m_server.Sql(m_database, QStringLiteral("SET HEADING OFF; SELECT COUNT(*) FROM FILES_CLIENT WHERE PENDING = 1;"),
                   &out);
      return out.simplified().toInt();
    };
    const int before = pending();
    QCOMPARE(db().Scalar(QStringLiteral("SELECT IFNULL(f_StoreBase, 0) FROM Reg")).toLongLong(), qint64(0));
    QVERIFY(killedAt(m_tree->DatabasePath(), 3, QStringLiteral("fbfile"), 501, storeName(),
                     m_server.Credentials().Password));
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Files")), 0);
    QCOMPARE(db().Scalar(QStringLiteral("SELECT IFNULL(f_StoreBase, 0) FROM Reg")).toLongLong(), qint64(0));
    QCOMPARE(pending(), before + 1);
    QCOMPARE(TFirebirdFileStore::Tidy(m_fb, db()), 1);
    QCOMPARE(pending(), before);
    QCOMPARE(TFirebirdFileStore::Tidy(m_fb, db()), 0);
  }

  // A store made by an earlier version (no BASE_ID, no PENDING, keys = row
  // ids, the generator never used): its contents are still read and
  // removed, and new contents take keys past the old ones.
  void olderStore() {
    const QString path = m_server.Database(QStringLiteral("older.fdb"));
    QVERIFY(m_server.Sql(path, QStringLiteral(
        "CREATE TABLE FILES_CLIENT (  ID INTEGER NOT NULL,  FILE_ID INTEGER,  FILEDATA BLOB SUB_TYPE 0 SEGMENT SIZE 80);"
        "ALTER TABLE FILES_CLIENT ADD CONSTRAINT PK_FILES_CLIENT PRIMARY KEY (ID);"
        "CREATE SEQUENCE GEN_FILES_CLIENT_ID;"
        "COMMIT;"
        "INSERT INTO FILES_CLIENT (ID, FILE_ID, FILEDATA) VALUES (1, 1, 'old one');"
        "INSERT INTO FILES_CLIENT (ID, FILE_ID, FILEDATA) VALUES (2, 2, 'old two');"
        "COMMIT;")));
    TFbConnection older;
    older.Connect(FbOptions::DatabaseName({m_server.Server(), path}), m_server.Credentials());
    QCOMPARE(older.EnsureTables(), (QStringList{QStringLiteral("FILES_REL"), QStringLiteral("FILES_SALE")}));
    row(TFileKind::Client, 1);
    row(TFileKind::Client, 2);
    TFirebirdFileStore store(older, db());
    const auto read = [&](qint64 id) {
      QBuffer out;
      out.open(QIODevice::WriteOnly);
      return store.Read(TFileKind::Client, id, out) ? out.data() : QByteArray("<none>");
    };
    QCOMPARE(read(1), QByteArray("old one"));
    QCOMPARE(read(2), QByteArray("old two"));
    SetFileStoreFactory([&older](TConnection& c) { return std::make_unique<TFirebirdFileStore>(older, c); });
    qint64 id = 0;
    QCOMPARE(CF::AddFile(db(), *OpenFileStore(db()), admin(), 501, file(QStringLiteral("n.txt"), "новый"),
                         QStringLiteral("Новый"), &id),
             CF::TResult::Done);
    QCOMPARE(id, qint64(3));
    QCOMPARE(db().Scalar(QStringLiteral("SELECT f_StoreId FROM Files WHERE f_id = 3")).toLongLong(), qint64(3));
    QCOMPARE(read(3), QByteArray("новый"));
    QVERIFY(store.Remove(TFileKind::Client, 1));
    QCOMPARE(read(1), QByteArray("<none>"));
    QCOMPARE(read(2), QByteArray("old two"));
    SetFileStoreFactory({});
  }

  // No server where the store should be: the message says so in Russian.
  void serverUnreachable() {
    TFbConnection fb;
    QString message;
    try {
      fb.Connect(QStringLiteral("127.0.0.1/1:/nowhere/files.fdb"), m_server.Credentials());
    } catch (const TFbError& e) {
      message = e.Text();
      QVERIFY(e.Lost);
    }
    QCOMPARE(message, QStringLiteral("нет связи с сервером базы файлов 127.0.0.1/1"));
  }

  // SIGTERM ends the program after its normal close, with and without the
  // store attached (the client library's own handler would ignore it).
  void terminateEndsTheProgram_data() {
    QTest::addColumn<int>("attached");
    QTest::newRow("store off") << 0;
    QTest::newRow("store attached") << 1;
  }
  void terminateEndsTheProgram() {
    QFETCH(int, attached);
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ORVANTA_FB_DATABASE"), storeName());
    env.insert(QStringLiteral("ORVANTA_FB_PASSWORD"), m_server.Credentials().Password);
    p.setProcessEnvironment(env);
    p.start(QCoreApplication::applicationDirPath() + QStringLiteral("/crashworker"),
            {QStringLiteral("-"), QStringLiteral("0"), QStringLiteral("fbterm"), QString::number(attached)});
    QVERIFY(p.waitForStarted());
    QByteArray printed;
    while (!printed.contains("ready\n") && p.waitForReadyRead(30000)) printed += p.readAllStandardOutput();
    QVERIFY2(printed.contains("ready\n"), p.readAllStandardError().constData());
    p.terminate();
    const bool ended = p.waitForFinished(30000);
    if (!ended) {
      p.kill();
      p.waitForFinished();
    }
    QVERIFY(ended);
    printed += p.readAllStandardOutput();
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.exitCode(), 0);
    QCOMPARE(printed, QByteArray("ready\nclosed\n"));
  }

  // The account comes from its settings file, which is kept owner-only.
  void credentialsFromTheSettingsFile() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("fbstore.ini"));
    const TFbCredentials none = FbCredentials::Read(path);
    QCOMPARE(none.User, QStringLiteral("SYSDBA"));
    QVERIFY(none.Password.isEmpty());

    m_server.WriteCredentialsFile(path);
    QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther));
    const TFbCredentials read = FbCredentials::Read(path);
    QCOMPARE(read.User, QStringLiteral("SYSDBA"));
    QCOMPARE(read.Password, m_server.Credentials().Password);
    QCOMPARE(QFile::permissions(path) & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser),
             QFile::ReadOwner | QFile::WriteOwner);
    TFbConnection good;
    good.Connect(FbOptions::DatabaseName({m_server.Server(), m_database}), read);
    QVERIFY(good.Connected());

    TFbCredentials wrong = read;
    wrong.Password += QLatin1Char('x');
    TFbConnection bad;
    QVERIFY_THROWS_EXCEPTION(TFbError, bad.Connect(FbOptions::DatabaseName({m_server.Server(), m_database}), wrong));
    QVERIFY(!bad.Connected());
  }

  // fboption.ini: defaults, and a write that keeps the file's other lines.
  void optionsFile() {
    QTemporaryDir dir;
    QVERIFY(!FbOptions::Exists(dir.path()));
    const FbOptions::TLocation defaults = FbOptions::Read(dir.path());
    QCOMPARE(defaults.Server, QStringLiteral("127.0.0.1"));
    QCOMPARE(defaults.Path, QDir(dir.path()).absolutePath() + QStringLiteral("/BASEFILE.fdb"));
    QFile f(FbOptions::FilePath(dir.path()));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("; заметка\r\nfbserver=10.0.0.1\r\nother=1\r\n");
    f.close();
    QCOMPARE(FbOptions::Read(dir.path()).Server, QStringLiteral("10.0.0.1"));
    QCOMPARE(FbOptions::Read(dir.path()).Path, defaults.Path);
    FbOptions::Write(dir.path(), {QStringLiteral("192.168.1.5/3051"), QStringLiteral("/srv/файлы/BASE.fdb")});
    QCOMPARE(QString::fromUtf8(readFile(f.fileName())),
             QStringLiteral("; заметка\nfbserver=192.168.1.5/3051\nother=1\nfbpathbd=/srv/файлы/BASE.fdb\n"));
    QCOMPARE(FbOptions::DatabaseName(FbOptions::Read(dir.path())),
             QStringLiteral("192.168.1.5/3051:/srv/файлы/BASE.fdb"));
  }
};

ORVANTA_TEST_MAIN(TestFirebirdStore);

}  // namespace tst_firebirdstore
#include "tst_firebirdstore.moc"
