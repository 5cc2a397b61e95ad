// The help window on the offscreen platform: a page shown lies inside the
// screen whatever size the window had, and Esc closes it, also with the
// focus in the page.
#include <QFile>
#include <QScreen>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QtTest>

#include "THelpWindow.h"
#include "TestRegistry.h"

namespace tst_helpwindow {

class TestHelpWindow : public QObject {
  Q_OBJECT

private slots:
  void onScreenAndEsc_data() {
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QPoint>("at");
    QTest::newRow("as made") << QSize() << QPoint();
    QTest::newRow("larger than the screen, off to the right") << QSize(3000, 2000) << QPoint(2500, 1800);
    QTest::newRow("above and left of it") << QSize(400, 300) << QPoint(-900, -700);
  }
  void onScreenAndEsc() {
    QFETCH(QSize, size);
    QFETCH(QPoint, at);
    QTemporaryDir dir;
    QFile page(dir.filePath(QStringLiteral("index.htm")));
    QVERIFY(page.open(QIODevice::WriteOnly));
    page.write("<html><head><title>Клиенты</title></head><body><p>Список клиентов</p></body></html>");
    page.close();
    THelpWindow window;
    THelpWindow* w = &window;
    if (size.isValid()) w->resize(size);
    if (!at.isNull()) w->move(at);
    QVERIFY(w->ShowPage(page.fileName()));
    QVERIFY(w->isVisible());
    QCOMPARE(w->windowTitle(), QStringLiteral("Справка: Клиенты"));
    const QRect area = w->screen()->availableGeometry();
    QVERIFY2(area.contains(w->frameGeometry()), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                               .arg(w->frameGeometry().x())
                                                               .arg(w->frameGeometry().y())
                                                               .arg(w->frameGeometry().width())
                                                               .arg(w->frameGeometry().height())));
    auto* browser = w->findChild<QTextBrowser*>(QStringLiteral("helpBrowser"));
    QVERIFY(browser);
    browser->setFocus();
    QTest::keyClick(browser, Qt::Key_Escape);
    QVERIFY(!w->isVisible());
  }
};

ORVANTA_TEST_MAIN(TestHelpWindow);

}  // namespace tst_helpwindow
#include "tst_helpwindow.moc"
