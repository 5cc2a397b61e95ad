// The client picker "Список клиентов" on the offscreen platform against a
// real database: its size and columns, and Enter in its filter, which takes
// the first client found as OK does.
#include <QHeaderView>
#include <QScrollBar>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QtTest>

#include "CrmRows.h"
#include "TConnection.h"
#include "TGrid.h"
#include "TSession.h"
#include "TestSession.h"
#include "TestTree.h"
#include "TfmFastClientList.h"
#include "TestRegistry.h"

namespace tst_fastclientlist {

class TestFastClientList : public QObject {
  Q_OBJECT
  std::unique_ptr<TestTree> m_tree;
  std::unique_ptr<TConnection> m_db;

private slots:
  void init() {
    m_tree = std::make_unique<TestTree>();
    m_db = m_tree->Connect();
    CrmRows::AddClient(*m_db, 911, QStringLiteral("Общество с ограниченной ответственностью «Ромашка и партнёры»"));
    CrmRows::AddClient(*m_db, 912, QStringLiteral("ИП Розов"));
    m_db->Exec(QStringLiteral("UPDATE Clients SET f_INN = '500100732259' WHERE f_InternalId = 912"));
    LogInAs(1, kRoleAdmin, QStringLiteral("admin"));
  }
  void cleanup() {
    Tests::Session().Clear();
    m_db.reset();
    m_tree.reset();
  }

  // Wide enough for a long name beside the number, which is not cut.
  void sizeAndColumns() {
    TfmFastClientList p(m_db.get(), Tests::Session());
    QCOMPARE(p.windowTitle(), QStringLiteral("Список клиентов"));
    p.show();
    QVERIFY(QTest::qWaitForWindowExposed(&p));
    QVERIFY2(p.width() >= 600 && p.height() >= 400, qPrintable(QStringLiteral("%1x%2").arg(p.width()).arg(p.height())));
    QTableView* v = p.grid->View();
    const int inn = p.grid->Model()->FieldColumn(QStringLiteral("f_INN"));
    const int name = p.grid->Model()->FieldColumn(QStringLiteral("f_Name"));
    QVERIFY(inn >= 0 && name >= 0);
    QVERIFY(v->columnWidth(inn) >= v->fontMetrics().horizontalAdvance(QStringLiteral("500100732259")));
    QVERIFY(v->columnWidth(name) > v->columnWidth(inn));
    // The visible columns fill the view without a horizontal scroll.
    QVERIFY(!v->horizontalScrollBar()->isVisible());
  }

  // Enter in the filter: the dialog closes with the first client found.
  void enterInTheFilterAccepts() {
    TfmFastClientList p(m_db.get(), Tests::Session());
    int result = -1;
    QTimer::singleShot(0, &p, [&] {
      p.filter->setText(QStringLiteral("розов"));
      QTest::keyRelease(p.filter, Qt::Key_V);
      QTest::keyClick(p.filter, Qt::Key_Return);
      if (p.isVisible()) p.done(42);  // Enter did nothing
    });
    result = p.exec();
    QCOMPARE(result, int(QDialog::Accepted));
    QCOMPARE(p.Tag, 912);
    QCOMPARE(p.SelectedName, QStringLiteral("ИП Розов"));
    // With nothing found, Enter keeps the dialog open.
    QTimer::singleShot(0, &p, [&] {
      p.filter->setText(QStringLiteral("нет такого"));
      QTest::keyRelease(p.filter, Qt::Key_V);
      QTest::keyClick(p.filter, Qt::Key_Return);
      result = p.isVisible() ? 1 : 0;
      p.reject();
    });
    p.exec();
    QCOMPARE(result, 1);
  }
};

ORVANTA_TEST_MAIN(TestFastClientList);

}  // namespace tst_fastclientlist
#include "tst_fastclientlist.moc"
