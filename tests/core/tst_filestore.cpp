// Stored files without a window, against a real database: the extension
// rule, safe copy names, links by scheme, the private folder of the copies
// (owner-only, removed at exit), contents read back byte for byte, the size
// limits at their edges, unreadable files and failed writes that leave no
// row, and who may add and delete.
#include <QProcess>
#include <QRandomGenerator>
#include <QtTest>
#include <memory>

#include "ClientFiles.h"
#include "CrmRows.h"
#include "Errors.h"
#include "FileOpener.h"
#include "FileStore.h"
#include "Seams.h"
#include "TConnection.h"
#include "TDataSet.h"
#include "TSession.h"
#include "TestSession.h"
#include "TestTree.h"
#include "TestRegistry.h"

namespace tst_filestore {

namespace CF = ClientFiles;
namespace RF = RelationFiles;
using CF::TResult;

namespace {

// Only the id and the role vary between tests; the third argument follows from the id, so as(1,
// kRoleAdmin) passes "u1".
TSession as(int user, const QString& role) { return SessionAs(user, role, QStringLiteral("u%1").arg(user)); }

// The fixed seed gives the same bytes on each run, so a failed comparison can be repeated.
// bounded(256) yields 0 to 255, zero bytes and line ends included, which would expose text
// handling or a stop at the first zero. The array may start uninitialized because the loop fills
// every position.
QByteArray randomBytes(qint64 size) {
  QByteArray bytes(size, Qt::Uninitialized);
  QRandomGenerator gen(20);
  for (qint64 i = 0; i < size; ++i) bytes[i] = char(gen.bounded(256));
  return bytes;
}

// A failed setup ends the run through qFatal instead of showing up as a misleading test result.
// The file is closed when f goes out of scope, so the caller gets the path of a finished file.
QString writeFile(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) qFatal("cannot write %s", qPrintable(path));
  return path;
}

// A file of the size, without writing its bytes.
QString sparseFile(const QString& path, qint64 size) {
  // Growing an empty file with resize sets its length only, which lets sizeLimits ask for more
  // than 4 GB without producing that much data.
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly) || !f.resize(size)) qFatal("cannot make %s", qPrintable(path));
  return path;
}

// The marker keeps a file that cannot be opened apart from one that is empty, and it is readable
// in a failed comparison.
QByteArray readFile(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// A store whose writes fail, as a full disk or a lost server would.
class TFailingStore : public TDatabaseFileStore {
public:
  using TDatabaseFileStore::TDatabaseFileStore;
  // Throws before touching the stream, while the other operations stay those of the database
  // store. failuresLeaveNoRow expects the error to come out of CF::AddFile as a TAppError.
  void Write(TFileKind, qint64, QIODevice&, qint64) override { throw TFileError(QStringLiteral("Диск заполнен")); }
};

}  // namespace

// Qt Test calls init and cleanup around every test function and every data row, so each starts
// with a new database holding one user, one guest and client 501. The opener is replaced by a
// recorder: a test learns what would have been launched from m_opened, and nothing is really
// opened. Administrator sessions use id 1, for which init adds no row.
class TestFileStore : public QObject {
  Q_OBJECT
  std::unique_ptr<TestTree> m_tree;
  // Declared after the tree so that it is also destroyed before it, the same order cleanup uses.
  std::unique_ptr<TConnection> m_db;
  QList<QUrl> m_opened;
  int m_user = 0, m_guest = 0;
  TConnection& db() { return *m_db; }
  int count(const QString& sql, const QVariantList& p = {}) { return db().Scalar(sql, p).toInt(); }
  QString path(const QString& name) const { return QDir(m_tree->Root()).filePath(name); }

private slots:
  void init() {
    m_tree = std::make_unique<TestTree>();
    m_db = m_tree->Connect();
    m_user = CrmRows::AddUser(db(), QStringLiteral("Иванов"), kRoleUser);
    m_guest = CrmRows::AddUser(db(), QStringLiteral("Гость"), kRoleGuest);
    CrmRows::AddClient(db(), 501, QStringLiteral("ООО \"Ромашка\""));
    m_opened.clear();
    // Returning true reports a successful opening, which OpenLink and OpenContent pass on as their
    // own result in the tests below.
    FileOpener::SetOpener([this](const QUrl& url) {
      m_opened << url;
      return true;
    });
    // With the clock fixed, the date written to f_UpdateDate can be compared with a constant.
    Seams::SetNow([] { return QDateTime(QDate(2024, 6, 3), QTime(9, 0)); });
  }
  // The opener and the clock are global and the opener captures this object, so both are taken out
  // first. The connection then has to go before the tree that holds its database file.
  void cleanup() {
    FileOpener::SetOpener({});
    Seams::SetNow({});
    m_db.reset();
    m_tree.reset();
  }

  // All the rows fit one rule: the extension is what follows the last dot, slash or backslash.
  // "archive.tar.gz" gives "gz", "/home/u/.local/share/notes" gives "notes" because the slash
  // comes after the folder's dot, and "file." gives an empty text.
  void extension_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("extension");
    QTest::newRow("two dots") << "/home/u/archive.tar.gz" << "gz";
    QTest::newRow("dots in the name") << "/tmp/report.final.docx" << "docx";
    QTest::newRow("dotted folder, plain name") << "/home/u/.local/share/notes" << "notes";
    QTest::newRow("dotted Cyrillic folder") << "/home/u/Отчёты.2024/план" << "план";
    QTest::newRow("Cyrillic extension") << "/home/u/Договор.докс" << "докс";
    QTest::newRow("hidden file") << "/home/u/.bashrc" << "bashrc";
    QTest::newRow("trailing dot") << "/home/u/file." << "";
    QTest::newRow("backslash folders") << "C:\\Users\\a.b\\doc" << "doc";
    QTest::newRow("bare name") << "README" << "README";
  }
  void extension() {
    QFETCH(QString, path);
    QFETCH(QString, extension);
    QCOMPARE(StoredFiles::ExtensionOf(path), extension);
  }

  // The extension a copy keeps and the name "Сохранить на диск " proposes.
  void safeNames_data() {
    // An extension is either kept whole or dropped whole; it is not shortened or cleaned up. The
    // two rows of 16 and 17 characters mark the edge of the accepted length.
    QTest::addColumn<QString>("extension");
    QTest::addColumn<QString>("saveName");
    QTest::newRow("plain") << "pdf" << "file.pdf";
    QTest::newRow("Cyrillic letters") << "докс" << "file.докс";
    QTest::newRow("16 characters") << "abcdefgh12345678" << "file.abcdefgh12345678";
    QTest::newRow("17 characters") << "abcdefgh123456789" << "file";
    QTest::newRow("empty") << "" << "file";
    QTest::newRow("a path") << "/../../etc/x" << "file";
    QTest::newRow("blank") << "tar gz" << "file";
    // This can really arrive as an extension: a link's row keeps its address in f_FileName, the
    // column where a file's row keeps the extension.
    QTest::newRow("link text") << "https://www.example.ru" << "file";
  }
  void safeNames() {
    QFETCH(QString, extension);
    QFETCH(QString, saveName);
    QCOMPARE(StoredFiles::SaveName(extension), saveName);
    QVERIFY(m_opened.isEmpty());
    // The same extension now goes through the opening path, which must agree with SaveName on what
    // is acceptable.
    QVERIFY(FileOpener::OpenContent("x", extension));
    QCOMPARE(m_opened.size(), 1);
    const QFileInfo copy(m_opened[0].toLocalFile());
    // The copy has to sit directly in the private folder; an extension such as "/../../etc/x" must
    // not move it elsewhere.
    QCOMPARE(copy.absolutePath(), QFileInfo(FileOpener::PrivateFolder()).absoluteFilePath());
    QVERIFY(copy.fileName().startsWith(QStringLiteral("tempfile")));
    // A save name of plain "file" means the extension was refused, and then the copy must have no
    // suffix either.
    QCOMPARE(copy.suffix(), saveName == QLatin1String("file") ? QString() : extension);
  }

  void links_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("url");  // empty: refused
    // The host is expected in its ASCII form, while the path may stay in Cyrillic here because
    // links() encodes both sides before comparing.
    QTest::newRow("https") << "https://пример.рф/страница" << "https://xn--e1afmkfd.xn--p1ai/страница";
    QTest::newRow("no scheme") << "www.example.ru" << "http://www.example.ru";
    QTest::newRow("no scheme, port") << "www.example.ru:8080/a" << "http://www.example.ru:8080/a";
    QTest::newRow("mailto") << "mailto:info@example.ru" << "mailto:info@example.ru";
    QTest::newRow("upper case scheme") << "HTTP://example.ru" << "http://example.ru";
    QTest::newRow("file address") << "file:///etc/passwd" << "";
    QTest::newRow("local program") << "/usr/bin/xterm" << "";
    QTest::newRow("Windows program") << "C:\\Windows\\calc.exe" << "";
    QTest::newRow("script") << "javascript:alert(1)" << "";
    QTest::newRow("ftp") << "ftp://example.ru/x" << "";
    // An accepted scheme is not enough: an http address without a host is refused.
    QTest::newRow("no host") << "http://" << "";
    QTest::newRow("empty") << "" << "";
  }
  void links() {
    QFETCH(QString, text);
    QFETCH(QString, url);
    // The return value and the recorder are checked separately, since a refused link must both
    // return false and stay away from the opener.
    QCOMPARE(FileOpener::OpenLink(text), !url.isEmpty());
    if (url.isEmpty()) {
      QVERIFY(m_opened.isEmpty());
    } else {
      QCOMPARE(m_opened.size(), 1);
      QCOMPARE(m_opened[0].toString(QUrl::FullyEncoded), QUrl(url).toString(QUrl::FullyEncoded));
    }
  }

  // Copies go to an owner-only folder, each under a name of its own: a
  // copy still open elsewhere is never written over.
  void privateCopies() {
    const QString folder = FileOpener::PrivateFolder();
    QVERIFY(!folder.isEmpty());
    // Qt reports the current user's rights in the User bits besides the owner's, so those are
    // masked out. What remains must equal the owner's three bits exactly, and any right for the
    // group or others fails the comparison.
    QCOMPARE(QFile::permissions(folder) & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser),
             QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // The callback fills the open copy and its result decides whether the copy is kept: true gives
    // back the path, false gives an empty string.
    const QString first = FileOpener::WriteCopy(QStringLiteral("gz"), [](QIODevice& out) {
      out.write("first");
      return true;
    });
    const QString second = FileOpener::WriteCopy(QStringLiteral("gz"), [](QIODevice& out) {
      out.write("second");
      return true;
    });
    // Both copies ask for the same extension, so the difference has to come from the part of the
    // name before it.
    QVERIFY(first != second);
    QVERIFY(QFileInfo(first).fileName().startsWith(QStringLiteral("tempfile")));
    QCOMPARE(QFileInfo(second).suffix(), QStringLiteral("gz"));
    QCOMPARE(readFile(first), QByteArray("first"));
    QCOMPARE(readFile(second), QByteArray("second"));
    QVERIFY(!(QFile::permissions(first) & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteOther)));
    // No content: no copy is left.
    const int before = QDir(folder).entryList(QDir::Files).size();
    // The files are counted before and after because the two copies made above are still in the
    // folder.
    QCOMPARE(FileOpener::WriteCopy(QStringLiteral("gz"), [](QIODevice&) { return false; }), QString());
    QCOMPARE(QDir(folder).entryList(QDir::Files).size(), before);
  }

  // Removal at exit can be seen only from outside, so a separate process makes the copy. It prints
  // the folder, the path of the copy and "exists" on three lines; once it has ended, the folder
  // itself must be gone.
  void copiesRemovedAtExit() {
    QProcess worker;
    worker.start(QCoreApplication::applicationDirPath() + QStringLiteral("/tempcopyworker"));
    QVERIFY(worker.waitForFinished(60000));
    QCOMPARE(worker.exitCode(), 0);
    const QStringList lines = QString::fromLocal8Bit(worker.readAllStandardOutput()).split(QLatin1Char('\n'));
    QVERIFY(lines.size() >= 3);
    QVERIFY(lines[1].startsWith(lines[0] + QStringLiteral("/tempfile")));
    QCOMPARE(lines[2], QStringLiteral("exists"));
    QVERIFY(!QFileInfo::exists(lines[0]));
  }

  // A file read back byte for byte: opened and saved to disk; a row deleted
  // meanwhile opens nothing and saves nothing.
  void contentRoundTrip() {
    const QByteArray bytes = randomBytes(2500000);  // more than one piece
    const QString source = writeFile(path(QStringLiteral("Отчёты.2024 сметa.tar.gz")), bytes);
    TDatabaseFileStore store(db());
    const TSession admin = as(1, kRoleAdmin);
    qint64 id = 0;
    QCOMPARE(CF::AddFile(db(), store, admin, 501, source, QStringLiteral("Смета"), &id), TResult::Done);
    // Joining the columns checks them in one comparison, and a NULL in any of them would make the
    // whole result NULL. The source name has several dots, yet only "gz" is stored.
    QCOMPARE(db().Scalar(QStringLiteral("SELECT f_FileName || '|' || f_Note || '|' || f_isLink || '|' || "
                                        "length(f_blob) FROM Files WHERE f_id = @0"),
                         {id})
                 .toString(),
             QStringLiteral("gz|Смета|0|2500000"));
    // The query has no condition because this add should have written the only line. The doubled
    // quotes come from the client's name, which has quotes of its own inside the quoted text.
    QCOMPARE(db().Scalar(QStringLiteral("SELECT f_type || '|' || f_Text FROM HistoryJournal")).toString(),
             QStringLiteral("Файлы клиента|Для клиента  \"ООО \"Ромашка\"\" добавлен файл \"Смета\""));
    QVERIFY(db().Scalar(QStringLiteral("SELECT f_UpdateDate FROM Clients")).toString().startsWith(
        QStringLiteral("2024-06-03")));

    QCOMPARE(StoredFiles::Open(store, TFileKind::Client, id, QStringLiteral("gz")), StoredFiles::TOpenResult::Opened);
    QCOMPARE(m_opened.size(), 1);
    QCOMPARE(QFileInfo(m_opened[0].toLocalFile()).suffix(), QStringLiteral("gz"));
    QVERIFY(readFile(m_opened[0].toLocalFile()) == bytes);
    const QString saved = path(QStringLiteral("saved.gz"));
    QVERIFY(StoredFiles::SaveTo(store, TFileKind::Client, id, saved));
    QVERIFY(readFile(saved) == bytes);

    // The row goes while the test still holds its id, as when someone else deletes the file after
    // a list was read. Opening must then report Gone without calling the opener, and saving must
    // not leave an empty file behind.
    db().Exec(QStringLiteral("DELETE FROM Files"));
    QCOMPARE(StoredFiles::Open(store, TFileKind::Client, id, QStringLiteral("gz")), StoredFiles::TOpenResult::Gone);
    QCOMPARE(m_opened.size(), 1);
    const QString notSaved = path(QStringLiteral("gone.gz"));
    QVERIFY(!StoredFiles::SaveTo(store, TFileKind::Client, id, notSaved));
    QVERIFY(!QFileInfo::exists(notSaved));
  }

  // The client's limit at its edge, and the database value's limit for a
  // relation file; nothing is written for a refused file.
  void sizeLimits() {
    TDatabaseFileStore store(db());
    const TSession admin = as(1, kRoleAdmin);
    db().Exec(QStringLiteral("INSERT INTO Relations (f_Client) VALUES (501)"));
    const qint64 relation = db().LastInsertId();
    const QString over = sparseFile(path(QStringLiteral("over.bin")), CF::kMaxFileSize + 1);
    QCOMPARE(CF::AddFile(db(), store, admin, 501, over, QString()), TResult::TooLarge);
    // Relation files are held to kMaxValueSize, a different limit from the kMaxFileSize used for
    // client files.
    const QString overValue = sparseFile(path(QStringLiteral("huge.bin")), StoredFiles::kMaxValueSize + 1);
    QCOMPARE(RF::Attach(db(), store, admin, 501, relation, overValue, QString()), TResult::TooLarge);
    // 2^32 + 1 is 4294967297; cut to 32 bits it would become 1 and pass as a tiny file, so the
    // size has to stay 64-bit up to the check.
    const QString beyond4G = sparseFile(path(QStringLiteral("beyond.bin")), (qint64(1) << 32) + 1);
    QCOMPARE(CF::AddFile(db(), store, admin, 501, beyond4G, QString()), TResult::TooLarge);
    // Counts cannot be negative, so a sum of 0 proves both tables empty.
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Files")) + count(QStringLiteral("SELECT COUNT(*) FROM RelFiles")),
             0);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM HistoryJournal")), 0);

    // A file of exactly kMaxFileSize is accepted, so the limit is inclusive; the stored length
    // shows that nothing was cut off.
    const QString edge = sparseFile(path(QStringLiteral("edge.bin")), CF::kMaxFileSize);
    qint64 id = 0;
    QCOMPARE(CF::AddFile(db(), store, admin, 501, edge, QString(), &id), TResult::Done);
    QCOMPARE(db().Scalar(QStringLiteral("SELECT length(f_blob) FROM Files WHERE f_id = @0"), {id}).toLongLong(),
             CF::kMaxFileSize);
  }

  // A file that cannot be read, and a store write that fails: no row, no
  // history line.
  void failuresLeaveNoRow() {
    const TSession admin = as(1, kRoleAdmin);
    TDatabaseFileStore store(db());
    QCOMPARE(CF::AddFile(db(), store, admin, 501, path(QStringLiteral("missing.txt")), QString()),
             TResult::Unreadable);
    QCOMPARE(CF::AddFile(db(), store, admin, 501, m_tree->Data(), QString()), TResult::Unreadable);  // a folder
    TFailingStore failing(db());
    const QString file = writeFile(path(QStringLiteral("a.txt")), "abc");
    // A store's Write takes the id of the file's row, so the counts below check that no such row
    // survives when the write throws. The client's date must still be NULL too, as it was after
    // init.
    QVERIFY_THROWS_EXCEPTION(TAppError, CF::AddFile(db(), failing, admin, 501, file, QStringLiteral("a")));
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Files")), 0);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM HistoryJournal")), 0);
    QVERIFY(db().Scalar(QStringLiteral("SELECT f_UpdateDate FROM Clients")).isNull());
  }

  // Links, deletes and rights; the empty description is kept.
  void linksAndDeletes_data() {
    QTest::addColumn<QString>("role");
    QTest::addColumn<int>("editRight");  // -1: not listed for the client
    QTest::addColumn<bool>("allowed");
    // An administrator needs no ClientUsers row, whereas a guest is refused even with f_allowEdit
    // set to 1.
    QTest::newRow("administrator") << kRoleAdmin << -1 << true;
    QTest::newRow("user with edit right") << kRoleUser << 1 << true;
    QTest::newRow("user who may only see") << kRoleUser << 0 << false;
    QTest::newRow("guest") << kRoleGuest << 1 << false;
  }
  void linksAndDeletes() {
    QFETCH(QString, role);
    QFETCH(int, editRight);
    QFETCH(bool, allowed);
    const int user = role == kRoleAdmin ? 1 : role == kRoleGuest ? m_guest : m_user;
    if (editRight >= 0)
      db().Exec(QStringLiteral("INSERT INTO ClientUsers (f_client, f_user, f_allowEdit) VALUES (501, @0, @1)"),
                {user, editRight});
    const TSession s = as(user, role);
    TDatabaseFileStore store(db());
    const QString file = writeFile(path(QStringLiteral("a.txt")), "abc");
    const TResult expected = allowed ? TResult::Done : TResult::Refused;
    qint64 fileId = 0, linkId = 0;
    QCOMPARE(CF::AddFile(db(), store, s, 501, file, QString(), &fileId), expected);
    QCOMPARE(CF::AddLink(db(), s, 501, QStringLiteral("www.example.ru"), &linkId), expected);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Files")), allowed ? 2 : 0);
    // The refused add left nothing to delete, so an administrator supplies both rows and their
    // ids; otherwise the deletes below would have no real target.
    if (!allowed) {
      // The rows an administrator added stay for this user.
      CF::AddFile(db(), store, as(1, kRoleAdmin), 501, file, QString(), &fileId);
      CF::AddLink(db(), as(1, kRoleAdmin), 501, QStringLiteral("www.example.ru"), &linkId);
    } else {
      // A link keeps its address both as the description and in f_FileName, and f_isLink tells it
      // from a file.
      QCOMPARE(db().Scalar(QStringLiteral("SELECT f_Note || '|' || f_FileName || '|' || f_isLink FROM Files "
                                          "WHERE f_id = @0"),
                           {linkId})
                   .toString(),
               QStringLiteral("www.example.ru|www.example.ru|1"));
      // The link was added after the file, so the newest journal line is the link's.
      QCOMPARE(db().Scalar(QStringLiteral("SELECT f_Text FROM HistoryJournal ORDER BY f_id DESC")).toString(),
               QStringLiteral("Для клиента  \"ООО \"Ромашка\"\" добавлена ссылка \"www.example.ru\""));
      QCOMPARE(db().Scalar(QStringLiteral("SELECT f_Note FROM Files WHERE f_id = @0"), {fileId}).toString(),
               QString());
    }
    const int lines = count(QStringLiteral("SELECT COUNT(*) FROM HistoryJournal"));
    // Adding has already set the date. Clearing it lets the last check tell whether the deletes
    // set it again, which they must do only when allowed.
    db().Exec(QStringLiteral("UPDATE Clients SET f_UpdateDate = NULL"));
    QCOMPARE(CF::Delete(db(), store, s, 501, fileId), expected);
    QCOMPARE(CF::Delete(db(), store, s, 501, linkId), expected);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Files")), allowed ? 0 : 2);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM HistoryJournal")), lines);  // deleting writes none
    QCOMPARE(db().Scalar(QStringLiteral("SELECT f_UpdateDate FROM Clients")).isNull(), !allowed);
  }

  // Relation files: only to the client's own relations, listed per relation,
  // deleted with their content; no history line.
  void relationFiles() {
    CrmRows::AddClient(db(), 502, QStringLiteral("Чужой"));
    db().Exec(QStringLiteral("INSERT INTO Relations (f_Client) VALUES (501)"));
    const qint64 ours = db().LastInsertId();
    db().Exec(QStringLiteral("INSERT INTO Relations (f_Client) VALUES (502)"));
    const qint64 theirs = db().LastInsertId();
    TDatabaseFileStore store(db());
    const TSession admin = as(1, kRoleAdmin);
    const QByteArray bytes = randomBytes(1000);
    const QString file = writeFile(path(QStringLiteral("report.final.docx")), bytes);
    qint64 id = 0;
    // Even an administrator is refused here, because the relation belongs to client 502 while the
    // call names client 501.
    QCOMPARE(RF::Attach(db(), store, admin, 501, theirs, file, QStringLiteral("x")), TResult::Refused);
    QCOMPARE(RF::Attach(db(), store, as(m_guest, kRoleGuest), 501, ours, file, QStringLiteral("x")), TResult::Refused);
    QCOMPARE(RF::Attach(db(), store, admin, 501, ours, file, QStringLiteral("Договор"), &id), TResult::Done);
    TDataSet list(&db());
    list.SQL = RF::ListSql();
    list.Params = {ours};
    list.Open();
    QCOMPARE(list.RecordCount(), 1);
    // An index of -1 means the column is not in the result, so listing a relation's files does not
    // load their contents.
    QCOMPARE(list.FieldIndex(QStringLiteral("f_blob")), -1);
    QCOMPARE(list.Value(QStringLiteral("f_fileName")).toString(), QStringLiteral("docx"));
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM HistoryJournal")), 0);
    QVERIFY(StoredFiles::SaveTo(store, TFileKind::Relation, id, path(QStringLiteral("back.docx"))));
    QCOMPARE(readFile(path(QStringLiteral("back.docx"))), bytes);

    // Done does not prove that a row was removed: with the wrong client the call deletes nothing
    // and still returns Done, so the count after it is the real check.
    QCOMPARE(RF::Delete(db(), store, admin, 502, id), TResult::Done);  // not a file of that client
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM RelFiles")), 1);
    QCOMPARE(RF::Delete(db(), store, as(m_guest, kRoleGuest), 501, id), TResult::Refused);
    QCOMPARE(RF::Delete(db(), store, admin, 501, id), TResult::Done);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM RelFiles")), 0);
  }

  // The lists read every column but the content.
  void listWithoutContent() {
    // No file is added, since the column names come from the query even when it returns no rows.
    // Comparing the whole list in order catches an added column as well as a missing one.
    TDataSet list(&db());
    list.SQL = CF::ListSql();
    list.Params = {501};
    list.Open();
    QStringList fields;
    for (int c = 0; c < list.FieldCount(); ++c) fields << list.Field(c).Name;
    // The outer parentheses keep the commas of the braced list from being taken as separate macro
    // arguments.
    QCOMPARE(fields, (QStringList{QStringLiteral("f_id"), QStringLiteral("f_Client"), QStringLiteral("f_FileName"),
                                  QStringLiteral("f_Note"), QStringLiteral("f_isLink")}));
  }
};

ORVANTA_TEST_GUILESS_MAIN(TestFileStore);

}  // namespace tst_filestore
#include "tst_filestore.moc"
