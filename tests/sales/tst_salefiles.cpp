// Files and links of a sale on the sale editor's page "Файлы" and files
// dropped on the editor; offscreen against a real database, every opening
// through the replaceable opener.
#include <QDropEvent>
#include <QMimeData>
#include <QSpinBox>
#include <QTableView>
#include <QToolButton>
#include <QtTest>
#include <memory>

#include "FileOpener.h"
#include "FileStore.h"
#include "SaleFiles.h"
#include "SaleStore.h"
#include "ScriptedPrompter.h"
#include "Seams.h"
#include "TConnection.h"
#include "TDataSet.h"
#include "TGrid.h"
#include "TSession.h"
#include "TestSession.h"
#include "TestTree.h"
#include "TfmSaleEditor.h"
#include "TSaleFilesPage.h"
#include "WindowControls.h"
#include "TestRegistry.h"

namespace tst_salefiles {

// Checks the files page of the sale editor by clicking its buttons or calling its handlers, then
// reading SaleFiles, HistoryJournal and Clients back with SQL. Nothing waits for a user:
// ScriptedPrompter answers queued dialogs in order, AskLink returns the member link, and the
// opener puts addresses into opened. init builds a fresh database, one client, one sale and an
// editor for each test, but the editor is not shown until a test calls open. Rows put in directly
// by insertFile reach the grid through select, which reloads the page first.
class TestSaleFiles : public QObject {
  Q_OBJECT
  std::unique_ptr<TestTree> tree;
  // The editor gets this connection as a raw pointer, so it has to be destroyed before the
  // connection is.
  std::unique_ptr<TConnection> db;
  std::unique_ptr<TfmSaleEditor> editor;
  // guest replaces this value after the editor is built and expects the new rights to count, so
  // the object must live as long as the editor.
  TSession session;  // the editor's user
  std::unique_ptr<QTemporaryDir> files;
  const qint64 client = 7001;
  qint64 sale = 0;
  QList<QUrl> opened;
  // Left empty it plays a cancelled link dialog, which is how addLink starts.
  QString link;  // what the scripted link dialog gives

  QVariant value(const QString& sql, const QVariantList& params = {}) { return db->Scalar(sql, params); }
  int count(const QString& sql, const QVariantList& params = {}) { return value(sql, params).toInt(); }
  // History texts of the files' own kind in the order they were written. Entries of another kind
  // are filtered out, so a test can compare the whole list.
  QStringList lines() {
    QStringList out;
    TDataSet q(db.get());
    q.SQL = QStringLiteral("SELECT f_Text FROM HistoryJournal WHERE f_type = @0 ORDER BY f_id");
    q.Params = {SaleFiles::kHistoryKind};
    q.Open();
    for (q.First(); !q.Eof(); q.Next()) out << q.Value(0).toString();
    return out;
  }
  // Creates a file in the temporary folder and returns its full path. QFile does not create
  // missing folders, so a name with a subfolder needs that folder made beforehand.
  QString write(const QString& name, const QByteArray& content) {
    const QString path = files->filePath(name);
    QFile f(path);
    // qFatal stops the run here because QVERIFY returns without a value and cannot be used in a
    // function that returns a path. A short write counts as a failure too.
    if (!f.open(QIODevice::WriteOnly) || f.write(content) != content.size()) qFatal("cannot write %s", qPrintable(path));
    return path;
  }
  // The sale travels in Tag and the client in ClientId, and both are set before show so that the
  // window comes up with them in place.
  void open() {
    editor->Tag = int(sale);
    editor->ClientId = client;
    editor->show();
  }
  // Stores a row behind the page's back: no history line, no change date on the client, and no
  // refresh of the grid. A link gets a NULL blob whatever content is passed, and its address goes
  // into f_FileName through the extension parameter.
  qint64 insertFile(const QString& note, const QString& extension, const QByteArray& content, bool isLink = false) {
    db->Exec(QStringLiteral("INSERT INTO SaleFiles (f_Sale, f_Note, f_FileName, f_blob, f_isLink) VALUES (@0, @1, @2, @3, @4)"),
             {sale, note, extension, isLink ? QVariant() : QVariant(content), isLink ? 1 : 0});
    return db->LastInsertId();
  }
  // Reloads the list before looking for the key, since the row may have been inserted by SQL after
  // the page was opened. A failed QVERIFY leaves this helper, not the test that called it.
  void select(qint64 id) {
    editor->Files().OpenFiles();
    QVERIFY(Control<TGrid>(*editor, "cxGridDBTableView3")->LocateKey(id));
  }
  // A NULL change date comes back as an empty string, which tests use as proof that the client was
  // not touched.
  QString updated() { return value(QStringLiteral("SELECT f_UpdateDate FROM Clients WHERE f_InternalId = @0"), {client}).toString(); }

private slots:
  // The clock is fixed before the first database write, so stamps made during a test carry
  // 2026-06-03. The client must exist before the sale, and the sale before the editor is opened on
  // it.
  void init() {
    Seams::SetNow([] { return QDateTime(QDate(2026, 6, 3), QTime(9, 0)); });
    tree = std::make_unique<TestTree>();
    db = tree->Connect();
    files = std::make_unique<QTemporaryDir>();
    db->Exec(QStringLiteral("INSERT INTO Clients (f_InternalId, f_Name) VALUES (@0, 'ООО «Клиент»')"), {client});
    session = SessionAs(1, kRoleAdmin, QStringLiteral("admin"), true);
    sale = SaleStore::CreateSale(*db, session, client, QString()).SaleId;
    // Clears any date left by the setup, so a date found later comes from the action under test.
    db->Exec(QStringLiteral("UPDATE Clients SET f_UpdateDate = NULL"));
    editor = std::make_unique<TfmSaleEditor>(db.get(), session);
    opened.clear();
    link.clear();
    // The lambda reads link at the moment of the click, so a test can change the answer between
    // two clicks.
    editor->Files().AskLink = [this] { return link; };
    // Returning true reports a successful opening, while the address is merely recorded and no
    // program starts.
    FileOpener::SetOpener([this](const QUrl& url) {
      opened << url;
      return true;
    });
  }
  // The opener and the clock are shared by the whole process, and the opener captures this object,
  // so both are reset. The editor goes first because it still points to the connection, then the
  // connection, then the tree it came from.
  void cleanup() {
    FileOpener::SetOpener({});
    editor.reset();
    db.reset();
    tree.reset();
    files.reset();
    session.Clear();
    Seams::SetNow({});
  }

  // A file through the dialog: its extension from the name, its content,
  // its history line and the client's change date; cancelling adds nothing.
  void addFile_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("extension");
    // The part after the last dot counts: "offer.final.pdf" gives "pdf", not "final.pdf".
    QTest::newRow("two dots") << QStringLiteral("offer.final.pdf") << QStringLiteral("pdf");
    // Without a dot the whole name is stored as the extension.
    QTest::newRow("no dot") << QStringLiteral("README") << QStringLiteral("README");
    // The dot in the folder "v1.2" must not count, otherwise the result would be "2/notes".
    QTest::newRow("dotted folder") << QStringLiteral("v1.2/notes") << QStringLiteral("notes");
  }
  // Runs the button three times: cancelled at the file choice, cancelled at the description, then
  // completed. The first two must leave the table empty before the third is judged.
  void addFile() {
    QFETCH(QString, name);
    // Made for each row of data, though just the dotted folder row needs it.
    QDir(files->path()).mkpath(QStringLiteral("v1.2"));
    // The length is explicit because the zero byte at offset 29 would end a plain C string. The 40
    // bytes reach ten bytes past it, so a blob cut at the zero would fail the comparison below.
    const QByteArray content("%PDF-1.4 содержимое\0двоичное", 40);
    const QString path = write(name, content);
    ScriptedPrompter prompter;
    open();
    prompter.Answer(QString());  // the open dialog is cancelled
    Control<QToolButton>(*editor, "btnFileAdd")->click();
    // The dialogs come in a fixed order, path and then description, and the answers are queued in
    // that same order.
    prompter.Answer(path);
    prompter.Answer(QVariant());  // the description is cancelled
    Control<QToolButton>(*editor, "btnFileAdd")->click();
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM SaleFiles")), 0);

    // Drops the dialogs recorded so far, so the count of two below covers the last click alone.
    prompter.Clear();
    prompter.Answer(path);
    prompter.Answer(QStringLiteral("Коммерческое предложение"));
    Control<QToolButton>(*editor, "btnFileAdd")->click();
    QCOMPARE(prompter.shown.size(), 2);
    // Index 0 is the file choice, index 1 the question for the description.
    QCOMPARE(prompter.shown[1].text, QStringLiteral("Орванта / Укажите описание файла"));
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM SaleFiles WHERE f_Sale = @0 AND f_isLink = 0"), {sale}), 1);
    QTEST(value(QStringLiteral("SELECT f_FileName FROM SaleFiles")).toString(), "extension");
    QCOMPARE(value(QStringLiteral("SELECT f_Note FROM SaleFiles")).toString(), QStringLiteral("Коммерческое предложение"));
    QCOMPARE(value(QStringLiteral("SELECT f_blob FROM SaleFiles")).toByteArray(), content);
    // The sale number is 1 because the database is new, and the two spaces before it are part of
    // the expected text.
    QCOMPARE(lines(), QStringList{QStringLiteral("Для продажи  \"1\" добавлен файл \"Коммерческое предложение\"")});
    // Just the day is compared, so the test does not depend on how the time is written.
    QVERIFY(updated().startsWith(QStringLiteral("2026-06-03")));
    // No reload is called here, so the row shows that the page refreshed its grid by itself.
    QCOMPARE(Control<TGrid>(*editor, "cxGridDBTableView3")->RowCount(), 1);
  }

  // A file that cannot be read, or one too large for a database value, is
  // refused with the warning and stores nothing.
  void unreadableAndTooLarge() {
    ScriptedPrompter prompter;
    const QString big = files->filePath(QStringLiteral("big.bin"));
    {
      // resize gives the file its length without writing any content, one byte over the largest
      // value allowed. The block closes it before the page tries to read it.
      QFile f(big);
      QVERIFY(f.open(QIODevice::WriteOnly) && f.resize(StoredFiles::kMaxValueSize + 1));
    }
    open();
    // A missing file and an oversized one are expected to end in the same warning, so one loop
    // serves both.
    for (const QString& path : {files->filePath(QStringLiteral("missing.pdf")), big}) {
      prompter.Clear();
      prompter.Answer(path);
      prompter.Answer(QStringLiteral("Файл"));
      Control<QToolButton>(*editor, "btnFileAdd")->click();
      // The last message is taken because other dialogs come before it.
      QCOMPARE(prompter.shown.last().kind, QStringLiteral("warning"));
      QCOMPARE(prompter.shown.last().text, QStringLiteral("Не удалось загрузить файл. Возможно он занят другим приложением."));
    }
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM SaleFiles")), 0);
    QVERIFY(lines().isEmpty());
  }

  // A link with its history line; a cancelled dialog adds nothing.
  void addLink() {
    ScriptedPrompter prompter;
    open();
    // link is still empty here, so this click is the cancelled one.
    Control<QToolButton>(*editor, "RzToolButton21")->click();
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM SaleFiles")), 0);
    link = QStringLiteral("www.example.ru/offer");
    Control<QToolButton>(*editor, "RzToolButton21")->click();
    // The address is stored both as the note and as the file name. In SQL a NULL operand makes the
    // whole || chain NULL, so the comparison also proves that none of the three columns is NULL.
    QCOMPARE(value(QStringLiteral("SELECT f_Note || '|' || f_FileName || '|' || f_isLink FROM SaleFiles")).toString(),
             QStringLiteral("www.example.ru/offer|www.example.ru/offer|1"));
    QCOMPARE(lines(), QStringList{QStringLiteral("Для продажи  \"1\" добавлена ссылка \"www.example.ru/offer\"")});
    // The address is asked for through AskLink, so the prompter has nothing to show.
    QVERIFY(prompter.shown.isEmpty());
  }

  // Dropped files: one question, each stored under its name without history;
  // one that cannot be read is named and the next is still stored.
  void dropFiles() {
    ScriptedPrompter prompter;
    const QString a = write(QStringLiteral("смета.xlsx"), "a");
    const QString c = write(QStringLiteral("фото"), "ccc");
    const QString missing = files->filePath(QStringLiteral("занят.doc"));
    open();
    // No answer is queued, and the prompter then takes the question as declined.
    editor->Files().AddDroppedFile({a, missing, c});  // answered No
    QCOMPARE(prompter.Texts(), QStringList{QStringLiteral("Добавить файлы для продажи?")});
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM SaleFiles")), 0);

    prompter.Clear();
    prompter.Answer(true);
    // The unreadable file stands between two good ones, so storing c proves that the loop went on
    // after the failure.
    editor->Files().AddDroppedFile({a, missing, c});
    QCOMPARE(prompter.Texts(), QStringList({QStringLiteral("Добавить файлы для продажи?"),
                                            QStringLiteral("Не удалось загрузить файл. Возможно он занят другим "
                                                           "приложением.\nзанят.doc")}));
    TDataSet q(db.get());
    q.SQL = QStringLiteral("SELECT f_Note, f_FileName, f_blob FROM SaleFiles ORDER BY f_id");
    q.Open();
    QCOMPARE(q.RecordCount(), 2);
    QCOMPARE(q.ValueAt(0, 0).toString(), QStringLiteral("смета.xlsx"));
    QCOMPARE(q.ValueAt(0, 1).toString(), QStringLiteral("xlsx"));
    QCOMPARE(q.ValueAt(1, 0).toString(), QStringLiteral("фото"));
    // The name has no dot, so it serves as its own extension, as with "README" above.
    QCOMPARE(q.ValueAt(1, 1).toString(), QStringLiteral("фото"));
    QCOMPARE(q.ValueAt(1, 2).toByteArray(), QByteArray("ccc"));
    QVERIFY(lines().isEmpty());
    // Unlike the add button, a drop leaves the client's change date as it was.
    QVERIFY(updated().isEmpty());
    QCOMPARE(Control<TGrid>(*editor, "cxGridDBTableView3")->RowCount(), 2);

    // A real drop on another page of the editor asks once it is finished.
    prompter.Clear();
    prompter.Answer(true);
    // With another page in front, the editor window itself has to take the drop.
    Control<QTabWidget>(*editor, "PageControl")->setCurrentIndex(TfmSaleEditor::kMain);
    // The events keep a pointer to this data, so it must outlive both of them.
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(a)});
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(editor.get(), &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(editor.get(), &drop);
    // The question comes after the drop event has returned, so the check keeps the event loop
    // running until the row appears. The count goes from 2 to 3 although the same file was already
    // stored: duplicates are accepted.
    QTRY_COMPARE(count(QStringLiteral("SELECT count(*) FROM SaleFiles")), 3);
    QCOMPARE(prompter.Texts(), QStringList{QStringLiteral("Добавить файлы для продажи?")});
  }

  // Opening: a file as a private copy with a safe name, a link only as an
  // http, https or mailto address.
  void openRow_data() {
    QTest::addColumn<bool>("isLink");
    QTest::addColumn<QString>("text");       // the extension of a file, the link text of a link
    QTest::addColumn<QString>("expected");   // the copy's name (a pattern), or the address; empty: refused
    QTest::newRow("pdf") << false << QStringLiteral("pdf") << QStringLiteral("tempfile\\d*\\.pdf");
    // An extension with path parts is dropped whole, so the copy has no extension and cannot land
    // outside its folder.
    QTest::newRow("path in the extension") << false << QStringLiteral("../../evil.sh") << QStringLiteral("tempfile\\d*");
    // These 17 characters are left out entirely, not shortened.
    QTest::newRow("long extension") << false << QStringLiteral("abcdefghijklmnopq") << QStringLiteral("tempfile\\d*");
    QTest::newRow("web address") << true << QStringLiteral("www.example.ru") << QStringLiteral("http://www.example.ru");
    QTest::newRow("https") << true << QStringLiteral("https://example.ru/a?b=1") << QStringLiteral("https://example.ru/a?b=1");
    QTest::newRow("mailto") << true << QStringLiteral("mailto:a@example.ru") << QStringLiteral("mailto:a@example.ru");
    // The empty expected value marks this row and the two after it as refused: a local file, a
    // drive path and a script must not reach the opener.
    QTest::newRow("local file") << true << QStringLiteral("file:///etc/passwd") << QString();
    QTest::newRow("program") << true << QStringLiteral("C:\\Windows\\system32\\cmd.exe") << QString();
    QTest::newRow("script") << true << QStringLiteral("javascript:alert(1)") << QString();
  }
  void openRow() {
    QFETCH(bool, isLink);
    QFETCH(QString, text);
    QFETCH(QString, expected);
    ScriptedPrompter prompter;
    open();
    Control<QToolButton>(*editor, "btnFileExec")->click();  // an empty list: nothing
    QVERIFY(opened.isEmpty() && prompter.shown.isEmpty());
    // One text serves as note and extension, or as note and address for a link, where the content
    // is ignored.
    select(insertFile(text, text, "содержимое", isLink));
    Control<QToolButton>(*editor, "btnFileExec")->click();
    if (expected.isEmpty()) {
      QVERIFY(opened.isEmpty());
      QCOMPARE(prompter.Texts(), QStringList{QStringLiteral("Не удалось открыть файл")});
      return;
    }
    QVERIFY(prompter.shown.isEmpty());
    QCOMPARE(opened.size(), 1);
    if (isLink) {
      QCOMPARE(opened[0], QUrl(expected));
      return;
    }
    const QFileInfo copy(opened[0].toLocalFile());
    // The pattern is anchored at both ends, otherwise "tempfile\d*" would also match a name that
    // kept a forbidden extension.
    QVERIFY2(QRegularExpression(QRegularExpression::anchoredPattern(expected)).match(copy.fileName()).hasMatch(),
             qPrintable(copy.fileName()));
    QCOMPARE(copy.absolutePath(), QFileInfo(FileOpener::PrivateFolder()).absoluteFilePath());
    QFile f(copy.absoluteFilePath());
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("содержимое"));
    // Enter and a double click open too.
    f.close();
    // With the first copy gone, the second opening has to produce its file anew.
    QFile::remove(copy.absoluteFilePath());
    Control<TGrid>(*editor, "cxGridDBTableView3")->View()->setFocus();
    QTest::keyClick(Control<TGrid>(*editor, "cxGridDBTableView3")->View(), Qt::Key_Return);
    QCOMPARE(opened.size(), 2);
  }

  // Saving to disk proposes "file." + the extension; a link saves nothing.
  void saveToDisk() {
    ScriptedPrompter prompter;
    open();
    const qint64 id = insertFile(QStringLiteral("Счёт"), QStringLiteral("xlsx"), "PK\x03\x04данные");
    const qint64 web = insertFile(QStringLiteral("www.example.ru"), QStringLiteral("www.example.ru"), {}, true);
    const QString target = files->filePath(QStringLiteral("сохранено.xlsx"));
    select(id);
    prompter.Answer(target);
    Control<QToolButton>(*editor, "btnFileSave")->click();
    // The proposed name is built from the stored extension; the note "Счёт" plays no part in it.
    QCOMPARE(prompter.proposed, QStringList{QStringLiteral("file.xlsx")});
    QFile f(target);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("PK\x03\x04данные"));
    // A folder that cannot be written.
    prompter.Clear();
    // The parent folders do not exist, so the target cannot be created.
    prompter.Answer(files->filePath(QStringLiteral("нет/такой/папки.xlsx")));
    Control<QToolButton>(*editor, "btnFileSave")->click();
    QCOMPARE(prompter.shown.last().text, QStringLiteral("Не удалось сохранить файл"));
    prompter.Clear();
    select(web);
    Control<QToolButton>(*editor, "btnFileSave")->click();
    // For a link even the save dialog stays away.
    QVERIFY(prompter.shown.isEmpty());
  }

  // Deleting asks, writes no history line and stamps the client; the Delete
  // key deletes too.
  void deleteRow() {
    ScriptedPrompter prompter;
    open();
    Control<QToolButton>(*editor, "btnFileDelete")->click();
    QCOMPARE(prompter.Texts(), QStringList{QStringLiteral("В списке нет записей.")});
    const qint64 id = insertFile(QStringLiteral("Акт"), QStringLiteral("pdf"), "акт");
    insertFile(QStringLiteral("ya.ru"), QStringLiteral("ya.ru"), {}, true);
    select(id);
    prompter.Clear();
    prompter.Answer(false);
    Control<QToolButton>(*editor, "btnFileDelete")->click();
    QCOMPARE(prompter.Texts(), QStringList{QStringLiteral("Удалить выбранную запись?")});
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM SaleFiles")), 2);
    // The record of shown texts is not cleared here because just the effect of the second answer
    // is checked.
    prompter.Answer(true);
    Control<QToolButton>(*editor, "btnFileDelete")->click();
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM SaleFiles WHERE f_id = @0"), {id}), 0);
    QVERIFY(lines().isEmpty());
    QVERIFY(updated().startsWith(QStringLiteral("2026-06-03")));
    // The remaining row is the link, made current again so that the Delete key has a row to act
    // on.
    QVERIFY(Control<TGrid>(*editor, "cxGridDBTableView3")->SetCurrentRow(0));
    prompter.Answer(true);
    Control<TGrid>(*editor, "cxGridDBTableView3")->View()->setFocus();
    QTest::keyClick(Control<TGrid>(*editor, "cxGridDBTableView3")->View(), Qt::Key_Delete);
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM SaleFiles")), 0);
  }

  // A guest sees and opens the files, but adds, drops and deletes no file
  // and adds no link; a handler reached anyway shows the rights message.
  void guest() {
    const QString path = write(QStringLiteral("a.txt"), "a");
    const qint64 id = insertFile(QStringLiteral("Акт"), QStringLiteral("pdf"), "акт");
    // The session changes before the editor is shown, so the buttons take their state from the
    // guest's role.
    session = SessionAs(5, kRoleGuest);
    ScriptedPrompter prompter;
    open();
    QVERIFY(!Control<QToolButton>(*editor, "btnFileAdd")->isEnabled());
    QVERIFY(!Control<QToolButton>(*editor, "btnFileDelete")->isEnabled());
    QVERIFY(Control<QToolButton>(*editor, "btnFileExec")->isEnabled());
    QVERIFY(!Control<QToolButton>(*editor, "RzToolButton21")->isEnabled());  // a link changes the sale too
    // These answers would let the commands through if a dialog were reached. All three still
    // pending below proves that none was.
    prompter.Answer(path);
    prompter.Answer(QStringLiteral("Описание"));
    prompter.Answer(true);
    // A disabled button ignores clicks, so the handlers are called directly to test their own
    // check of rights.
    editor->Files().btnFileAdd_Click();
    editor->Files().AddDroppedFile({path});
    select(id);
    editor->Files().btnFileDelete_Click();
    QCOMPARE(prompter.Pending(), 3);
    // One message each for adding, dropping and deleting.
    QCOMPARE(prompter.Texts(), QStringList(3, QStringLiteral("Недостаточно прав для изменения данных.")));
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM SaleFiles")), 1);
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(path)});
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(editor.get(), &enter);
    QVERIFY(!enter.isAccepted());
    // The same refusal must come from the storing function itself, without the page in between.
    QCOMPARE(SaleFiles::AddFile(*db, *OpenFileStore(*db), session, {client, sale, QStringLiteral("1")}, path,
                                QString()),
             SaleFiles::TResult::Refused);
    link = QStringLiteral("https://example.ru");
    editor->Files().RzToolButton21Click();
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM SaleFiles WHERE f_isLink = 1")), 0);
    select(id);
    editor->Files().btnFileExec_Click();
    // Opening changes no data, so it works for a guest.
    QCOMPARE(opened.size(), 1);
  }
};

ORVANTA_TEST_MAIN(TestSaleFiles);

}  // namespace tst_salefiles
#include "tst_salefiles.moc"
