// The Firebird file store against a real server started by the test: the
// store's tables made once on an empty database, contents written and read
// back in segments for every kind of file, client, relation and sale files
// added, opened and deleted through the shared routines with their contents
// on the server, a content deleted elsewhere, a server that goes away between
// two writes, and the account read from its owner-only settings file.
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

namespace CF = ClientFiles;
namespace RF = RelationFiles;

Q_DECLARE_METATYPE(TFileKind)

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
    TFirebirdFileStore store(m_fb);
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    const bool there = store.Read(kind, id, out);
    if (found) *found = there;
    return out.data();
  }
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
    TFirebirdFileStore store(next);
    for (const TFileKind kind : {TFileKind::Client, TFileKind::Relation, TFileKind::Sale}) {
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
    TFirebirdFileStore store(m_fb);
    QBuffer in;
    in.setData(bytes);
    in.open(QIODevice::ReadOnly);
    store.Write(kind, id, in, size);
    bool found = false;
    QCOMPARE(stored(kind, id, &found), bytes);
    QVERIFY(found);
    // The same id in another table is another file.
    const TFileKind other = kind == TFileKind::Client ? TFileKind::Sale : TFileKind::Client;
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
    SetFileStoreFactory([this](TConnection&) { return std::make_unique<TFirebirdFileStore>(m_fb); });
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
    SetFileStoreFactory([this](TConnection&) { return std::make_unique<TFirebirdFileStore>(m_fb); });
    qint64 id = 0;
    QCOMPARE(CF::AddFile(db(), *OpenFileStore(db()), admin(), 501, file(QStringLiteral("a.txt"), "текст"),
                         QStringLiteral("Письмо"), &id),
             CF::TResult::Done);
    QVERIFY(TFirebirdFileStore(m_fb).Remove(TFileKind::Client, id));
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
    SetFileStoreFactory([this](TConnection&) { return std::make_unique<TFirebirdFileStore>(m_fb); });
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
    QVERIFY2(message.startsWith(kStoreWriteFailedText), qPrintable(message));
    QVERIFY(message.size() > kStoreWriteFailedText.size());  // the reason follows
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

QTEST_MAIN(TestFirebirdStore)
#include "tst_firebirdstore.moc"
