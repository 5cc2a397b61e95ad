// The location window "Подключение к базе" writes the chosen path.
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QtTest>

#include "ProgramFolder.h"
#include "ScriptedPrompter.h"
#include "TConnection.h"
#include "TSmartQuery.h"
#include "Tdata.h"
#include "TestTree.h"
#include "TfmLanConnect.h"
#include "TestRegistry.h"

namespace tst_lanconnect {

class TestLanConnect : public QObject {
  Q_OBJECT

private slots:
  void locationWindowWritesThePathFile() {
    ScriptedPrompter prompter;
    QTemporaryDir dir;
    TfmLanConnect window(dir.path());
    QCOMPARE(window.windowTitle(), QStringLiteral("Подключение к базе"));
    QCOMPARE(window.btnChoosePath->text(), QStringLiteral("Указать путь к базе данных"));
    // Step 1 names the data folder beside this program folder, written as this system writes paths.
    const QString data = QFileInfo(dir.path()).absolutePath() + QStringLiteral("/data");
    QVERIFY2(window.lblShare->text().endsWith(QStringLiteral("откройте доступ по сети в папке ") + data),
             qPrintable(window.lblShare->text()));
    QVERIFY(!window.lblShare->text().contains(QStringLiteral("C:")));
    window.show();
    QVERIFY(!window.Confirmed);

    // Cancelled file dialog: nothing written, the window stays.
    window.btnChoosePath->click();
    QVERIFY(!window.Confirmed);
    QVERIFY(window.isVisible());
    QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("system.dll"))));
    QCOMPARE(prompter.shown.size(), 1);
    QCOMPARE(prompter.shown[0].kind, QStringLiteral("open"));
    QVERIFY(prompter.shown[0].text.endsWith(QStringLiteral("База данных \"Орванта\" (*.ovdb)")));

    const QString chosen = QStringLiteral("/srv/общая папка/data/TessalyDataBase.ovdb");
    prompter.Answer(chosen);
    window.btnChoosePath->click();
    QVERIFY(window.Confirmed);
    QVERIFY(!window.isVisible());
    QCOMPARE(window.m->toPlainText(), chosen);
    QCOMPARE(window.Path->text(), chosen);
    QCOMPARE(ProgramFolder::ReadPathFile(dir.path()), chosen);

    // Shown again it starts unconfirmed; closing it without a choice leaves it so.
    window.show();
    QVERIFY(!window.Confirmed);
    QVERIFY(window.m->toPlainText().isEmpty());
    window.reject();
    QVERIFY(!window.Confirmed);
  }
};

ORVANTA_TEST_MAIN(TestLanConnect);

}  // namespace tst_lanconnect
#include "tst_lanconnect.moc"
