// Where the program's save dialogs start: the user's documents folder (as
// the desktop names it) with the proposed file name, unless a full path is
// given; and a message that belongs to a window opens over it, in front of
// it, whichever window is active.
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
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

  void messageInFrontOfItsOwner_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("information") << "info";
    QTest::newRow("warning") << "warning";
    QTest::newRow("question") << "yesno";
  }
  void messageInFrontOfItsOwner() {
    QFETCH(QString, kind);
    // A tool window that stays on top (the mail boxes), and another window that is active.
    QDialog owner;
    owner.setWindowFlags(owner.windowFlags() | Qt::Tool | Qt::WindowStaysOnTopHint);
    owner.show();
    QWidget other;
    other.show();
    other.activateWindow();
    TQtPrompter prompter;
    QWidget* parent = nullptr;
    bool onTop = false;
    QTimer::singleShot(0, &owner, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box) return;
      parent = box->parentWidget();
      onTop = box->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
      box->reject();
    });
    {
      const TPrompter::TOwner over(&owner);
      if (kind == QLatin1String("info")) prompter.Info(QStringLiteral("Соединение прошло успешно"));
      if (kind == QLatin1String("warning")) prompter.Warning(QStringLiteral("Соединение не выполнено"));
      if (kind == QLatin1String("yesno")) QVERIFY(!prompter.AskYesNo(QStringLiteral("Удалить выбранный эл. ящик?")));
    }
    QCOMPARE(parent, static_cast<QWidget*>(&owner));
    QVERIFY(onTop);
    QCOMPARE(TPrompter::Owner(), nullptr);
  }
};

ORVANTA_TEST_MAIN(TestQtPrompter);

}  // namespace tst_qtprompter
#include "tst_qtprompter.moc"
