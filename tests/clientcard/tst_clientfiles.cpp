// The card's "Файлы" tab and the files of the "Отношения" tab on the
// offscreen platform against a real database, with the scripted prompter
// and an opener that records what the desktop would be given.
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include "TToolBar.h"
#include <QToolButton>
#include <QtTest>
#include <memory>

#include "ClientCardTabs.h"
#include "ClientFiles.h"
#include "CrmRows.h"
#include "FileOpener.h"
#include "ScriptedPrompter.h"
#include "Seams.h"
#include "ServiceWindows.h"
#include "TClientFilesTab.h"
#include "TClientRelationsTab.h"
#include "TConnection.h"
#include "TDataSet.h"
#include "TGrid.h"
#include "TSession.h"
#include "TclientEditorForm.h"
#include "TestSession.h"
#include "TestTree.h"
#include "TestRegistry.h"

namespace tst_clientfiles {

namespace CT = ClientCardTabs;
namespace CF = ClientFiles;

namespace {

// Sends the release alone, with no press before it. The files list deletes on the release of the
// key, so this is enough to reach that handler.
void keyRelease(QWidget* w, Qt::Key key) {
  QKeyEvent e(QEvent::KeyRelease, key, Qt::NoModifier);
  QCoreApplication::sendEvent(w, &e);
}

// logicalIndexAt() takes a pixel position, so 1 means whichever column is at the left edge, even
// if the first ones are hidden. A real mouse click is sent to the middle of that cell, so the row
// must be within the visible part of the grid.
void clickRow(TGrid* grid, int row) {
  QTableView* view = grid->View();
  const QModelIndex index = view->model()->index(row, view->horizontalHeader()->logicalIndexAt(1));
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(index).center());
}

// Shown on the tool bar.
bool onBar(TToolBar* bar, QWidget* button) { return button->parentWidget() == bar && button->isVisibleTo(bar); }

// The marker keeps a file that cannot be opened apart from one that is empty, and it shows up in
// the message of a failed comparison.
QByteArray readFile(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Answers the link window once it is on screen: the text, or a cancel.
void answerLinkWindow(const QString& text) {
  // The click that opens the window does not return until the window closes, so this must be
  // called before that click. The zero timer then fires inside the window's own event loop. An
  // empty text means Cancel.
  QTimer::singleShot(0, [text] {
    auto* window = qobject_cast<TfmAddLink*>(QApplication::activeModalWidget());
    QVERIFY(window);
    if (text.isEmpty()) {
      window->btnCancel->click();
      return;
    }
    window->value->setText(text);
    window->btnOk->click();
  });
}

}  // namespace

class TestClientFiles : public QObject {
  Q_OBJECT
  std::unique_ptr<TestTree> m_tree;
  std::unique_ptr<TConnection> m_db;
  std::unique_ptr<ScriptedPrompter> m_prompter;
  // Addresses handed to the opener, in order. Nothing is really launched, so a test can check both
  // what would be opened and that nothing was.
  QList<QUrl> m_opened;
  // Ids of the ordinary user and the guest, created anew by init() for each test and picked by
  // logIn().
  int m_user = 0, m_guest = 0;
  TConnection& db() { return *m_db; }
  int count(const QString& sql, const QVariantList& p = {}) { return db().Scalar(sql, p).toInt(); }
  QString path(const QString& name) const { return QDir(m_tree->Root()).filePath(name); }
  // A file that cannot be written ends the run, since no later check would mean anything. The file
  // is closed when the function returns, so its bytes are on disk before the caller uses the name.
  QString writeFile(const QString& name, const QByteArray& bytes) {
    QFile f(path(name));
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) qFatal("cannot write");
    return f.fileName();
  }
  // The card is shown first, the client is opened next and the page is chosen last, so the page
  // becomes current with the client already in place.
  std::unique_ptr<TclientEditorForm> openTab(qint64 client, int tab) {
    auto card = std::make_unique<TclientEditorForm>(m_db.get(), Tests::Session());
    card->show();
    card->OpenClient(int(client));
    card->pageControl->setCurrentIndex(tab);
    return card;
  }
  // Must be called before the card is opened. Anyone but the administrator gets a ClientUsers row
  // for this client, with f_allowEdit 0 when the user may only look.
  void logIn(const QString& role, bool editRight, qint64 client) {
    const int id = role == kRoleAdmin ? 1 : role == kRoleGuest ? m_guest : m_user;
    if (role != kRoleAdmin)
      db().Exec(QStringLiteral("INSERT INTO ClientUsers (f_client, f_user, f_allowEdit) VALUES (@0, @1, @2)"),
                {client, id, editRight ? 1 : 0});
    LogInAs(id, role, role);
  }
  // value() gives an empty address if fewer files were opened. The result is then "<missing>" and
  // the comparison fails, where direct indexing would go out of bounds.
  QString openedContent(int n) const { return QString::fromUtf8(readFile(m_opened.value(n).toLocalFile())); }

private slots:
  void init() {
    m_tree = std::make_unique<TestTree>();
    m_db = m_tree->Connect();
    TclientEditorForm::DefaultProgramDir = m_tree->Bin();
    m_prompter = std::make_unique<ScriptedPrompter>();
    // Needs the connection made above. The tests log in as these users later; until then the
    // session belongs to the administrator.
    m_user = CrmRows::AddUser(db(), QStringLiteral("Иванов"), kRoleUser);
    m_guest = CrmRows::AddUser(db(), QStringLiteral("Гость"), kRoleGuest);
    LogInAs(1, kRoleAdmin, QStringLiteral("admin"));
    Seams::SetNow([] { return QDateTime(QDate(2024, 6, 3), QTime(9, 0)); });
    m_opened.clear();
    // Takes the place of the desktop. Returning true reports success, so a failure message seen in
    // a test comes from the card's own checks.
    FileOpener::SetOpener([this](const QUrl& url) {
      m_opened << url;
      return true;
    });
  }
  // The opener captures this test object and is kept outside it, so it is removed first. The
  // connection goes before the tree it came from.
  void cleanup() {
    FileOpener::SetOpener({});
    Seams::SetNow({});
    TclientEditorForm::DefaultProgramDir.clear();
    Tests::Session().Clear();
    m_prompter.reset();
    m_db.reset();
    m_tree.reset();
  }

  // Add, open (button, Enter), save, links, delete (button, key).
  void filesAndLinks() {
    const qint64 c = CrmRows::AddClient(db(), 701, QStringLiteral("Ромашка"));
    auto card = openTab(c, CT::kFiles);
    TClientFilesTab* tab = TClientFilesTab::Of(card.get());
    QVERIFY(tab);
    QCOMPARE(tab->dropLabel->text(), CF::kDropNote);
    tab->fileDeleteButton->click();
    QVERIFY(m_prompter->Saw(QStringLiteral("В списке нет записей.")));

    // The description box cancelled: nothing.
    const QString source = writeFile(QStringLiteral("архив.2024.tar.gz"), "содержимое");
    // Just the file name is queued. The description box finds no answer and counts as cancelled,
    // and neither a record nor a half-filled one may remain.
    m_prompter->Answer(source);
    tab->fileAddButton->click();
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Files")), 0);
    // Answers are used in the order the questions come: the file first, then its description.
    m_prompter->Answer(source);
    m_prompter->Answer(QStringLiteral("Смета"));
    tab->fileAddButton->click();
    QVERIFY(m_prompter->Saw(QStringLiteral("Орванта / Укажите описание файла")));
    QCOMPARE(tab->cxGrid2->RowCount(), 1);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM HistoryJournal WHERE f_type = 'Файлы клиента'")), 1);

    tab->fileOpenButton->click();
    QCOMPARE(m_opened.size(), 1);
    // Only what follows the last dot is kept: "архив.2024.tar.gz" opens with the suffix "gz", and
    // the save dialog below proposes "file.gz".
    QCOMPARE(QFileInfo(m_opened[0].toLocalFile()).suffix(), QStringLiteral("gz"));
    QCOMPARE(openedContent(0), QStringLiteral("содержимое"));
    QTest::keyClick(tab->cxGrid2->View(), Qt::Key_Return);
    QCOMPARE(m_opened.size(), 2);
    QVERIFY(m_opened[1] != m_opened[0]);  // a copy of its own

    const QString target = path(QStringLiteral("на диске.gz"));
    m_prompter->Answer(target);
    tab->fileSaveButton->click();
    QCOMPARE(m_prompter->proposed.last(), QStringLiteral("file.gz"));
    QCOMPARE(readFile(target), QByteArray("содержимое"));

    // Links: cancelled, added, opened; a link has nothing to save.
    answerLinkWindow(QString());
    tab->RzToolButton16->click();
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Files")), 1);
    // Queued before the click, because the click blocks until the link window is closed.
    answerLinkWindow(QStringLiteral("www.example.ru"));
    tab->RzToolButton16->click();
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Files WHERE f_isLink = 1")), 1);
    // One line for the file and one for the link. The deletions at the end must leave this number
    // at 2.
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM HistoryJournal")), 2);
    QCOMPARE(tab->cxGrid2->RowCount(), 2);
    QCOMPARE(tab->cxGrid2->CurrentKey().toLongLong(),  // the new row is current
             db().Scalar(QStringLiteral("SELECT f_id FROM Files WHERE f_isLink = 1")).toLongLong());
    tab->fileOpenButton->click();
    QCOMPARE(m_opened.last(), QUrl(QStringLiteral("http://www.example.ru")));
    // The prompter records each name proposed in a save dialog. An unchanged count after the click
    // shows that no dialog came up for the link.
    const int dialogs = m_prompter->proposed.size();
    tab->fileSaveButton->click();
    QCOMPARE(m_prompter->proposed.size(), dialogs);

    // A stored text that is no web address is not handed on.
    db().Exec(QStringLiteral("INSERT INTO Files (f_Client, f_Note, f_FileName, f_isLink) VALUES (@0, @1, @1, 1)"),
              {c, QStringLiteral("file:///usr/bin/xterm")});
    // The row was inserted behind the tab's back, so the list is read again before the row can be
    // made current.
    tab->LoadFiles();
    QVERIFY(tab->cxGrid2->LocateKey(db().LastInsertId()));
    // Remembered so that the check covers the opener itself: the address must be stopped before it
    // gets there, not merely reported as failed.
    const int opened = m_opened.size();
    tab->fileOpenButton->click();
    QCOMPARE(m_opened.size(), opened);
    QVERIFY(m_prompter->Saw(CF::kOpenFailedText));

    // Deleted by the Delete key: no history line.
    m_prompter->Answer(true);
    // Removes the row made current above, which takes the table from three rows to two. The button
    // is then answered with No and the number stays at two.
    keyRelease(tab->cxGrid2->View(), Qt::Key_Delete);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Files")), 2);
    QCOMPARE(tab->cxGrid2->RowCount(), 2);
    m_prompter->Answer(false);
    tab->fileDeleteButton->click();
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Files")), 2);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM HistoryJournal")), 2);
  }

  // Files refused before or while they are read: nothing is written.
  void refusedFiles_data() {
    QTest::addColumn<qint64>("size");  // -1: a path that cannot be read
    QTest::addColumn<QString>("message");
    // One byte over the limit, the smallest size that must be refused.
    QTest::newRow("over the limit") << CF::kMaxFileSize + 1 << CF::kTooLargeText;
    // The cast matters: a test data value must have exactly the type its column was declared with,
    // and a bare -1 is an int.
    QTest::newRow("cannot be read") << qint64(-1) << CF::kLoadFailedText;
  }
  void refusedFiles() {
    QFETCH(qint64, size);
    QFETCH(QString, message);
    const qint64 c = CrmRows::AddClient(db(), 702, QStringLiteral("Б"));
    // Used as it is when the size is -1. No such file is ever created, so reading it has to fail.
    QString source = path(QStringLiteral("missing.txt"));
    if (size >= 0) {
      QFile f(path(QStringLiteral("big.bin")));
      // Setting the size makes a file of that length without writing its contents. It is closed at
      // the end of the block, before the tab looks at it.
      QVERIFY(f.open(QIODevice::WriteOnly) && f.resize(size));
      source = f.fileName();
    }
    auto card = openTab(c, CT::kFiles);
    m_prompter->Answer(source);
    // Both answers are queued, so a cancelled question cannot be the reason that nothing was
    // stored.
    m_prompter->Answer(QStringLiteral("описание"));
    TClientFilesTab::Of(card.get())->fileAddButton->click();
    QVERIFY(m_prompter->Saw(message));
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Files")), 0);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM HistoryJournal")), 0);
  }

  // A row another workstation deleted after the list was read.
  void rowGone() {
    const qint64 c = CrmRows::AddClient(db(), 703, QStringLiteral("В"));
    db().Exec(QStringLiteral("INSERT INTO Files (f_Client, f_Note, f_FileName, f_blob) VALUES (@0, 'a', 'txt', X'41')"),
              {c});
    // The list must be read before the record is deleted. The grid then still shows a row whose
    // key matches nothing in the table.
    auto card = openTab(c, CT::kFiles);
    TClientFilesTab* tab = TClientFilesTab::Of(card.get());
    QCOMPARE(tab->cxGrid2->RowCount(), 1);
    db().Exec(QStringLiteral("DELETE FROM Files"));
    tab->fileOpenButton->click();
    QVERIFY(m_prompter->Saw(CF::kOpenFailedText));
    QVERIFY(m_opened.isEmpty());
    const QString target = path(QStringLiteral("gone.txt"));
    m_prompter->Answer(target);
    // A name is chosen in the save dialog, yet the failure must not leave an empty file under it.
    tab->fileSaveButton->click();
    QVERIFY(m_prompter->Saw(CF::kSaveFailedText));
    QVERIFY(!QFileInfo::exists(target));
  }

  // A user for whom the card is read-only opens and saves, but neither adds
  // nor deletes: not by the buttons, the handlers or the Delete key.
  void readOnly_data() {
    QTest::addColumn<QString>("role");
    QTest::newRow("guest") << kRoleGuest;
    QTest::newRow("user who may only see") << kRoleUser;
  }
  void readOnly() {
    QFETCH(QString, role);
    const qint64 c = CrmRows::AddClient(db(), 704, QStringLiteral("Г"));
    db().Exec(QStringLiteral("INSERT INTO Files (f_Client, f_Note, f_FileName, f_blob) VALUES (@0, 'a', 'txt', X'41')"),
              {c});
    // Gives the client a ClientUsers row without the edit right, for both roles, before the card
    // reads its rights.
    logIn(role, false, c);
    auto card = openTab(c, CT::kFiles);
    TClientFilesTab* tab = TClientFilesTab::Of(card.get());
    QVERIFY(!tab->fileAddButton->isEnabled());
    QVERIFY(!tab->RzToolButton16->isEnabled());
    QVERIFY(!tab->fileDeleteButton->isEnabled());
    // Opening and saving change nothing in the database, so they stay available.
    QVERIFY(tab->fileOpenButton->isEnabled());
    QVERIFY(tab->fileSaveButton->isEnabled());

    // The key and the handler both bypass the disabled button. Each must stop before the question
    // is even asked.
    keyRelease(tab->cxGrid2->View(), Qt::Key_Delete);
    tab->fileDeleteButtonClick();
    QVERIFY(!m_prompter->Saw(QStringLiteral("Удалить выбранную запись?")));
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Files")), 1);
    m_prompter->Clear();
    tab->fileAddButtonClick();
    // No answer is prepared for the link window. If the handler did open it, the test would hang
    // here instead of going on.
    tab->RzToolButton16Click();
    QVERIFY(m_prompter->proposed.isEmpty());  // no file dialog
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Files")), 1);

    tab->fileOpenButton->click();
    // The stored blob X'41' is the single byte "A", which is what the opened copy and the saved
    // file must contain.
    QCOMPARE(openedContent(0), QStringLiteral("A"));
    const QString target = path(QStringLiteral("copy.txt"));
    m_prompter->Answer(target);
    tab->fileSaveButton->click();
    QCOMPARE(readFile(target), QByteArray("A"));
  }

  // Files of a relation: none without a relation, the level "Файлы" shown
  // only for a relation that has files, open and delete.
  void relationFiles() {
    const qint64 c = CrmRows::AddClient(db(), 705, QStringLiteral("Д"));
    auto card = openTab(c, CT::kRelations);
    TClientRelationsTab* tab = TClientRelationsTab::Of(card.get());
    // The client has no relations yet, so there is nothing to attach a file to and the command
    // stops before the file dialog.
    tab->relInsertFile->click();
    QVERIFY(m_prompter->Saw(QStringLiteral("Не выбрано отношение.")));

    db().Exec(QStringLiteral("INSERT INTO Relations (f_Client, f_Note) VALUES (@0, 'первое'), (@0, 'второе')"), {c});
    // The relations were added with SQL, so the tab has to read them again. The file check below
    // expects "второе" to be the current one after this.
    tab->LoadRelations();
    QVERIFY(!tab->relFilesLevel->isVisible());
    QVERIFY(!onBar(tab->RzToolbar1, tab->relFileOpen));
    const QString source = writeFile(QStringLiteral("report.final.docx"), "договор");
    m_prompter->Answer(source);
    m_prompter->Answer(QStringLiteral("Договор"));
    tab->relInsertFile->click();
    // The join proves which relation got the file, not just that one was stored. From
    // "report.final.docx" only "docx" is kept.
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM RelFiles r JOIN Relations l ON l.f_Id = r.f_Rel "
                                  "WHERE l.f_Note = 'второе' AND r.f_fileName = 'docx'")),
             1);
    QVERIFY(tab->relFilesLevel->isVisible());
    QCOMPARE(tab->relFilesGrid->RowCount(), 1);
    // Unlike a file of the client itself, a file of a relation leaves no line in the journal.
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM HistoryJournal")), 0);

    // Sends the view's signal directly instead of a mouse click. Clicking in the files list is
    // what puts the file buttons on the tool bar; they were absent before.
    emit tab->relFilesGrid->View()->clicked(tab->relFilesGrid->View()->model()->index(0, 0));
    QVERIFY(onBar(tab->RzToolbar1, tab->relFileOpen));
    QVERIFY(onBar(tab->RzToolbar1, tab->relFileDelete));
    tab->relFileOpen->click();
    QCOMPARE(m_opened.size(), 1);
    QCOMPARE(QFileInfo(m_opened[0].toLocalFile()).suffix(), QStringLiteral("docx"));
    QCOMPARE(openedContent(0), QStringLiteral("договор"));

    // The other relation has no files: its level is hidden.
    clickRow(tab->relGrid, 0);
    QVERIFY(!tab->relFilesLevel->isVisible());
    QVERIFY(!onBar(tab->RzToolbar1, tab->relFileOpen));
    // Going back to the relation with the file must bring its level back, so hiding depends on the
    // current relation and is not permanent.
    clickRow(tab->relGrid, 1);
    QVERIFY(tab->relFilesLevel->isVisible());

    // A guest's delete does nothing; the administrator's deletes.
    LogInAs(m_guest, kRoleGuest);
    // Yes is already waiting, so only the check of rights can keep the file. The session changed
    // while the card stayed open, which means the handler has to look at the rights when it is
    // called.
    m_prompter->Answer(true);
    tab->relFileDeleteClick();
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM RelFiles")), 1);
    LogInAs(1, kRoleAdmin, QStringLiteral("admin"));
    // Forgets the guest's attempt, so the question found below was asked for the administrator's
    // delete.
    m_prompter->Clear();
    m_prompter->Answer(true);
    tab->relFileDeleteClick();
    QVERIFY(m_prompter->Saw(QStringLiteral("Удалить выбранную запись?")));
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM RelFiles")), 0);
    // That was the relation's last file, so its level has to disappear at once, without another
    // relation being chosen.
    QVERIFY(!tab->relFilesLevel->isVisible());
  }
};

ORVANTA_TEST_MAIN(TestClientFiles);

}  // namespace tst_clientfiles
#include "tst_clientfiles.moc"
