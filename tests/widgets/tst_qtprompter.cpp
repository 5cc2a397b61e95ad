// Where the program's save dialogs start: the user's documents folder (as
// the desktop names it) with the proposed file name, unless a full path is
// given.
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include "TQtPrompter.h"
#include "TestRegistry.h"

namespace tst_qtprompter {

class TestQtPrompter : public QObject {
  Q_OBJECT
  QTemporaryDir m_config;

private slots:
  void initTestCase() {
    // The desktop's own setting names the documents folder.
    QFile dirs(m_config.filePath(QStringLiteral("user-dirs.dirs")));
    QVERIFY(dirs.open(QIODevice::WriteOnly));
    dirs.write(("XDG_DOCUMENTS_DIR=\"" + m_config.path() + "/Документы\"\n").toUtf8());
    dirs.close();
    qputenv("XDG_CONFIG_HOME", m_config.path().toUtf8());
  }

  void saveStart_data() {
    QTest::addColumn<QString>("proposed");
    QTest::addColumn<QString>("start");  // under the configuration folder, or absolute
    QTest::newRow("nothing") << QString() << "/Документы";
    QTest::newRow("a file name") << QStringLiteral("Журнал изменений.xlsx") << "/Документы/Журнал изменений.xlsx";
    QTest::newRow("a relative path") << QStringLiteral("Счета/Счет 5.pdf") << "/Документы/Счета/Счет 5.pdf";
    QTest::newRow("a full path") << QStringLiteral("/srv/share/Table.xlsx") << "=/srv/share/Table.xlsx";
  }
  void saveStart() {
    QFETCH(QString, proposed);
    QFETCH(QString, start);
    const QString expected = start.startsWith(QLatin1Char('=')) ? start.mid(1) : m_config.path() + start;
    QCOMPARE(TQtPrompter::SaveStart(proposed), expected);
  }
};

ORVANTA_TEST_MAIN(TestQtPrompter);

}  // namespace tst_qtprompter
#include "tst_qtprompter.moc"
