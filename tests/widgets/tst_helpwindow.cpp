// The help window on the offscreen platform: a page shown lies inside the
// screen whatever size the window had, and Esc closes it, also with the
// focus in the page.
#include <QFile>
#include <QFileInfo>
#include <QScreen>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QtTest>

#include "FileOpener.h"
#include "THelpWindow.h"
#include "TestRegistry.h"

namespace tst_helpwindow {

// Both tests write index.htm into a temporary directory of their own and hand its path to
// ShowPage, so no installed help is needed. A function whose name ends in _data fills the rows of
// its namesake, and QFETCH finds the columns by name, so the two must agree.
class TestHelpWindow : public QObject {
  Q_OBJECT

private slots:
  // QtTest runs this after every row, also after a failed check has left the test early. The
  // opener captures a local list by reference, so leaving it set would let a later call write into
  // a list that is gone.
  void cleanup() { FileOpener::SetOpener({}); }

  // A page's link leaves the window only through the file opener: web and
  // mail addresses are handed on, anything else (a file elsewhere, a script)
  // is not.
  void linksGoThroughTheOpener_data() {
    QTest::addColumn<QString>("link");
    QTest::addColumn<bool>("opened");
    QTest::newRow("web") << "https://example.ru/help" << true;
    QTest::newRow("mail") << "mailto:help@example.ru" << true;
    QTest::newRow("file elsewhere") << "file:///etc/passwd" << false;
    QTest::newRow("script") << "javascript:alert(1)" << false;
  }
  void linksGoThroughTheOpener() {
    QFETCH(QString, link);
    QFETCH(bool, opened);
    QTemporaryDir dir;
    QFile page(dir.filePath(QStringLiteral("index.htm")));
    QVERIFY(page.open(QIODevice::WriteOnly));
    page.write("<html><head><title>Клиенты</title></head><body><p>Список клиентов</p></body></html>");
    page.close();
    QList<QUrl> seen;
    FileOpener::SetOpener([&seen](const QUrl& u) {
      seen << u;
      return true;
    });
    THelpWindow w;
    QVERIFY(w.ShowPage(page.fileName()));
    auto* browser = w.findChild<QTextBrowser*>(QStringLiteral("helpBrowser"));
    QVERIFY(browser);
    // The signal is emitted by hand, so the link need not stand in the page.
    emit browser->anchorClicked(QUrl(link));
    QCOMPARE(seen.size(), opened ? 1 : 0);
    if (opened) QCOMPARE(seen.first().toString(), link);
    // Opened or refused, a link must leave the shown page as it was.
    QCOMPARE(QFileInfo(w.CurrentPage()).fileName(), QStringLiteral("index.htm"));
  }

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
    // QSize() is invalid and QPoint() is null, so the "as made" row skips both calls and keeps the
    // size and place the window chose itself.
    if (size.isValid()) w->resize(size);
    if (!at.isNull()) w->move(at);
    QVERIFY(w->ShowPage(page.fileName()));
    QVERIFY(w->isVisible());
    QCOMPARE(w->windowTitle(), QStringLiteral("Справка: Клиенты"));
    // Measured after ShowPage, since that call has to bring the window back. The frame must fit
    // too, not just the contents.
    const QRect area = w->screen()->availableGeometry();
    QVERIFY2(area.contains(w->frameGeometry()), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                               .arg(w->frameGeometry().x())
                                                               .arg(w->frameGeometry().y())
                                                               .arg(w->frameGeometry().width())
                                                               .arg(w->frameGeometry().height())));
    auto* browser = w->findChild<QTextBrowser*>(QStringLiteral("helpBrowser"));
    QVERIFY(browser);
    // The key goes to the browser and not to the window, so closing has to work from the child
    // that holds the focus.
    browser->setFocus();
    QTest::keyClick(browser, Qt::Key_Escape);
    QVERIFY(!w->isVisible());
  }
};

ORVANTA_TEST_MAIN(TestHelpWindow);

}  // namespace tst_helpwindow
#include "tst_helpwindow.moc"
