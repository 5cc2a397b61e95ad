// The start with the Firebird file store (v.ini V=3) against a real server
// started by the test: a missing fboption.ini is written with the defaults
// and the window "Подключение к базе файлов" asks; a wrong server brings the
// window back, "Подключиться" writes the file on success and "Выход" ends
// the start; the next start connects without asking; and the card's "Файлы"
// tab tells when the server refuses a file.
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QtTest>
#include <functional>
#include <memory>

#include "ClientCardTabs.h"
#include "CrmRows.h"
#include "FirebirdServer.h"
#include "FirebirdStore.h"
#include "ScriptedPrompter.h"
#include "Seams.h"
#include "TClientFilesTab.h"
#include "TConnection.h"
#include "TGrid.h"
#include "TSession.h"
#include "Tdata.h"
#include "TclientEditorForm.h"
#include "TestSession.h"
#include "TestTree.h"
#include "TfmFbConnect.h"
#include "TestRegistry.h"

namespace tst_fbconnect {

namespace {

const QString kFailed = QStringLiteral("Не удалось подключиться к базе данных! Проверть настройки!");
const QString kConnected = QStringLiteral("Успешное соединение!");

void writeText(const QString& path, const QByteArray& text) {
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) qFatal("cannot write");
  f.write(text);
}

QString readText(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Runs steps on the connection window once it is on screen.
void onWindow(std::function<void(TfmFbConnect*)> steps) {
  QTimer::singleShot(0, [steps] {
    auto* window = qobject_cast<TfmFbConnect*>(QApplication::activeModalWidget());
    QVERIFY(window);
    steps(window);
  });
}

bool storeOn(TConnection& db) { return dynamic_cast<TFirebirdFileStore*>(OpenFileStore(db).get()) != nullptr; }

}  // namespace

class TestFbConnect : public QObject {
  Q_OBJECT
  FirebirdServer m_server;
  QString m_database;
  QString m_credentials;
  QTemporaryDir m_config;

  // A data module of the tree with the store switched on; the window is asked
  // through TfmFbConnect::Ask as the program does, and counted.
  struct Start {
    Start(const TestTree& tree, const QString& credentials) : module(tree.Bin()) {
      module.FileStoreCredentialsPath = credentials;
      module.ConnectFileStore = [this](FbOptions::TLocation& location) {
        ++asked;
        return TfmFbConnect::Ask(module.ProgramDir, module.FileStoreCredentials, location);
      };
    }
    Tdata module;
    int asked = 0;
  };

  TestTree* storeTree() {
    auto* tree = new TestTree();
    tree->WritePathFile(tree->DatabasePath());
    writeText(QDir(tree->Bin()).filePath(QStringLiteral("v.ini")), "V=3\n");
    return tree;
  }

private slots:
  void initTestCase() {
    QVERIFY2(m_server.Start(), "the Firebird server did not start");
    m_database = m_server.Database(QStringLiteral("BASEFILE.fdb"));
    m_credentials = m_server.WriteCredentialsFile(m_config.filePath(QStringLiteral("fbstore.ini")));
  }
  void cleanup() { SetFileStoreFactory({}); }

  // No fboption.ini: written with the defaults, the window shows them; a
  // failed try keeps it open, a good one writes the file and connects; the
  // next start asks nothing.
  void firstStartAndNext() {
    ScriptedPrompter prompter;
    std::unique_ptr<TestTree> tree(storeTree());
    const QString options = FbOptions::FilePath(tree->Bin());
    const FbOptions::TLocation defaults = FbOptions::Defaults(tree->Bin());
    QVERIFY(defaults.Path.endsWith(QStringLiteral("/bin/BASEFILE.fdb")));
    {
      Start start(*tree, m_credentials);
      onWindow([&](TfmFbConnect* w) {
        QCOMPARE(w->windowTitle(), QStringLiteral("Подключение к базе файлов"));
        QCOMPARE(w->btnConnect->text(), QStringLiteral("Подключиться"));
        QCOMPARE(w->btnExit->text(), QStringLiteral("Выход"));
        // The file was written with the defaults before the window showed them.
        QCOMPARE(w->edServer->text(), QStringLiteral("127.0.0.1"));
        QCOMPARE(w->edPath->text(), defaults.Path);
        QCOMPARE(FbOptions::Read(tree->Bin()).Path, defaults.Path);
        w->edServer->setText(QStringLiteral("127.0.0.1/1"));
        w->btnConnect->click();
        QVERIFY(prompter.Saw(kFailed));
        QVERIFY(w->isVisible());
        QCOMPARE(FbOptions::Read(tree->Bin()).Server, QStringLiteral("127.0.0.1"));
        w->edServer->setText(m_server.Server());
        w->edPath->setText(m_database);
        w->btnConnect->click();
        QVERIFY(prompter.Saw(kConnected));
      });
      start.module.DataModuleCreate();
      QCOMPARE(start.asked, 1);
      QVERIFY(!start.module.StartFailed);
      QVERIFY(start.module.adoConnection.Connected());
      QCOMPARE(FbOptions::Read(tree->Bin()).Server, m_server.Server());
      QCOMPARE(FbOptions::Read(tree->Bin()).Path, m_database);
      QVERIFY(storeOn(start.module.adoConnection));
      // The three tables are there: a second look creates nothing.
      QCOMPARE(start.module.IBDatabase1->EnsureTables(), QStringList());
    }
    QVERIFY(!storeOn(*tree->Connect()));  // the module is gone, and its store with it

    prompter.Clear();
    Start next(*tree, m_credentials);
    next.module.DataModuleCreate();
    QCOMPARE(next.asked, 0);
    QVERIFY2(prompter.shown.isEmpty(), qPrintable(prompter.Texts().join('|')));
    QVERIFY(storeOn(next.module.adoConnection));
    QVERIFY(readText(options).contains(QStringLiteral("fbpathbd=") + m_database));
  }

  // A wrong server in fboption.ini: the window asks; "Выход" ends the start
  // and leaves the file as it was.
  void wrongServerThenExit() {
    ScriptedPrompter prompter;
    std::unique_ptr<TestTree> tree(storeTree());
    FbOptions::Write(tree->Bin(), {QStringLiteral("127.0.0.1/1"), m_database});
    Start start(*tree, m_credentials);
    onWindow([&](TfmFbConnect* w) {
      QCOMPARE(w->edServer->text(), QStringLiteral("127.0.0.1/1"));
      w->btnExit->click();
    });
    start.module.DataModuleCreate();
    QCOMPARE(start.asked, 1);
    QVERIFY(start.module.StartFailed);
    QVERIFY(!start.module.adoConnection.Connected());
    QVERIFY(!storeOn(start.module.adoConnection));
    QCOMPARE(FbOptions::Read(tree->Bin()).Server, QStringLiteral("127.0.0.1/1"));
  }

  // With V=1 nothing of the store is touched.
  void storeOffAsksNothing() {
    ScriptedPrompter prompter;
    std::unique_ptr<TestTree> tree(storeTree());
    writeText(QDir(tree->Bin()).filePath(QStringLiteral("v.ini")), "V=1\n");
    Start start(*tree, m_credentials);
    start.module.DataModuleCreate();
    QVERIFY(!start.module.StartFailed);
    QCOMPARE(start.asked, 0);
    QVERIFY(!FbOptions::Exists(tree->Bin()));
    QVERIFY(!storeOn(start.module.adoConnection));
  }

  // The card's "Файлы" tab with the store on: a file goes to the server; when
  // the server has gone the file is refused with the reason and no row stays.
  void filesTabTellsWhenTheServerIsGone() {
    std::unique_ptr<TestTree> tree(storeTree());
    FbOptions::Write(tree->Bin(), {m_server.Server(), m_database});
    Start start(*tree, m_credentials);
    start.module.DataModuleCreate();
    QVERIFY(!start.module.StartFailed);
    TConnection& db = start.module.adoConnection;
    TclientEditorForm::DefaultProgramDir = tree->Bin();
    LogInAs(1, kRoleAdmin, QStringLiteral("admin"));
    ScriptedPrompter prompter;
    const qint64 client = CrmRows::AddClient(db, 701, QStringLiteral("Ромашка"));
    auto card = std::make_unique<TclientEditorForm>(&db, Tests::Session());
    card->show();
    card->OpenClient(int(client));
    card->pageControl->setCurrentIndex(ClientCardTabs::kFiles);
    TClientFilesTab* tab = TClientFilesTab::Of(card.get());
    QVERIFY(tab);
    const QString source = QDir(tree->Root()).filePath(QStringLiteral("смета.txt"));
    writeText(source, "содержимое");

    QVERIFY(tab->AddFile(source, QStringLiteral("Смета")));
    QCOMPARE(db.Scalar(QStringLiteral("SELECT COUNT(*) FROM Files WHERE f_blob IS NULL")).toInt(), 1);

    m_server.Stop();
    QVERIFY(!tab->AddFile(source, QStringLiteral("Вторая")));
    QVERIFY(m_server.Start());
    QCOMPARE(prompter.shown.size(), 1);
    QCOMPARE(prompter.shown[0].kind, QStringLiteral("warning"));
    QVERIFY2(prompter.shown[0].text.startsWith(QStringLiteral("Не удалось сохранить файл в базе файлов: ")),
             qPrintable(prompter.shown[0].text));
    QCOMPARE(db.Scalar(QStringLiteral("SELECT COUNT(*) FROM Files")).toInt(), 1);
    QCOMPARE(tab->cxGrid2->RowCount(), 1);
    card.reset();
    TclientEditorForm::DefaultProgramDir.clear();
    Tests::Session().Clear();
  }
};

ORVANTA_TEST_MAIN(TestFbConnect);

}  // namespace tst_fbconnect
#include "tst_fbconnect.moc"
