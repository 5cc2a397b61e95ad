// The program as an installation meets it: Qt's standard buttons read in
// Russian once the start-up loads the translation, and the database opens in
// the standard sqlite3 shell with the dialect extension beside the program,
// by the command the README gives.
#include <QApplication>
#include <QDialogButtonBox>
#include <QInputDialog>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include "TApplication.h"
#include "TPrompter.h"
#include "TQtPrompter.h"
#include "TestTree.h"
#include "TestRegistry.h"

namespace tst_application {

namespace {

// The texts of the buttons of the modal box shown next, then closes it with Escape.
QStringList buttonsOfNextBox(const std::function<void()>& show) {
  QStringList texts;
  QTimer::singleShot(0, [&] {
    QWidget* box = QApplication::activeModalWidget();
    if (!box) return;
    for (auto* b : box->findChildren<QAbstractButton*>()) texts << b->text().remove(QLatin1Char('&'));
    QTest::keyClick(box, Qt::Key_Escape);
  });
  show();
  texts.sort();
  return texts;
}

}  // namespace

class TestApplication : public QObject {
  Q_OBJECT

private slots:
  // The program's own prompter, as the start-up installs it.
  void initTestCase() { TQtPrompter::Install(); }

  void standardButtonsInRussian() {
    QVERIFY(TApplication::LoadTranslations());
    QCOMPARE(buttonsOfNextBox([] { TPrompter::Instance().AskYesNoCancel(QStringLiteral("Сохранить изменения?")); }),
             (QStringList{QStringLiteral("Да"), QStringLiteral("Нет"), QStringLiteral("Отмена")}));
    QCOMPARE(buttonsOfNextBox([] { TPrompter::Instance().AskYesNo(QStringLiteral("Удалить?")); }),
             (QStringList{QStringLiteral("Да"), QStringLiteral("Нет")}));
    // Qt's Russian keeps "OK" as it is; the cancel of an input box is translated.
    QString value;
    QVERIFY(buttonsOfNextBox([&] {
              TPrompter::Instance().InputQuery(QStringLiteral("Орванта"), QStringLiteral("Значение"), value);
            }).contains(QStringLiteral("Отмена")));
  }

  // The input box is as wide as its texts, not Qt's narrow default.
  void inputBoxFitsItsText() {
    int width = 0, needed = 0;
    QTimer::singleShot(0, [&] {
      QWidget* box = QApplication::activeModalWidget();
      if (!box) return;
      width = box->width();
      needed = box->fontMetrics().horizontalAdvance(QStringLiteral("Добавление")) + 100;
      QTest::keyClick(box, Qt::Key_Escape);
    });
    QString value;
    QVERIFY(!TPrompter::Instance().InputQuery(QStringLiteral("Добавление"), QStringLiteral("Укажите новое значение"), value));
    QVERIFY2(width >= 360 && width >= needed, qPrintable(QString::number(width)));
  }

  // The README: cd bin && sqlite3 -cmd ".load ./orvantasql" ../data/TessalyDataBase.ovdb
  void databaseOpensInTheSqliteShell() {
    TestTree tree;
    QVERIFY(QFile::copy(QStringLiteral(ORVANTA_TREE_DIR "/bin/orvantasql.so"), tree.Bin() + QStringLiteral("/orvantasql.so")));
    QProcess shell;
    shell.setWorkingDirectory(tree.Bin());
    shell.start(QStringLiteral("sqlite3"),
                {QStringLiteral("-cmd"), QStringLiteral(".load ./orvantasql"), QStringLiteral("../data/TessalyDataBase.ovdb"),
                 QStringLiteral("PRAGMA integrity_check; SELECT f_Login FROM Users WHERE f_Login = 'ADMIN'; "
                                "SELECT 'ёлкино' < 'жуково' COLLATE UNOCASE, 'мОсКвА' LIKE 'моск%';")});
    QVERIFY(shell.waitForFinished(30000));
    const QString err = QString::fromUtf8(shell.readAllStandardError());
    QVERIFY2(err.isEmpty(), qPrintable(err));
    QCOMPARE(shell.exitCode(), 0);
    QCOMPARE(QString::fromUtf8(shell.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts),
             (QStringList{QStringLiteral("ok"), QStringLiteral("admin"), QStringLiteral("1|1")}));
  }
};

ORVANTA_TEST_MAIN(TestApplication);

}  // namespace tst_application
#include "tst_application.moc"
