// The search bar above the client list: the delayed search, its counts, the
// keys it swallows and the cancel.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QLabel>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include "TestSession.h"
#include "RegistryFixture.h"
#include "ScriptedPrompter.h"
#include "TClientGroupsBar.h"
#include "TMainClientsPage.h"
#include "TMainForm.h"
#include "MainFormControls.h"
#include "TclientListForm.h"
#include "TestRegistry.h"

namespace tst_clientfilters {

using Ids = QList<qint64>;

class TestClientFilters : public QObject {
  Q_OBJECT

  std::unique_ptr<RegistryFixture> fx;
  std::unique_ptr<TMainForm> f;

  Ids shown() const { return RegistryFixture::Shown(f->ClientsPage()->List()); }
  // The search bar's controls.
  QLineEdit* keyWord() const { return MainControl<QLineEdit>(*f, "edtClientFilter"); }
  QComboBox* mode() const { return MainControl<QComboBox>(*f, "cbFilterMode"); }
  QCheckBox* autoSearch() const { return MainControl<QCheckBox>(*f, "autosearch"); }
  QTimer* timer() const { return MainControl<QTimer>(*f, "searchTimer"); }
  QToolButton* findButton() const { return MainControl<QToolButton>(*f, "execfilterBtn"); }
  QToolButton* appliedButton() const { return MainControl<QToolButton>(*f, "noFilterBtn2"); }

private slots:
  void init() {
    Tests::Session().Clear();
    fx = std::make_unique<RegistryFixture>();
    fx->AddClient(101, QStringLiteral("Abba"));
    fx->AddClient(102, QStringLiteral("Crab"));
    fx->AddClient(103, QStringLiteral("Delta"));
    fx->AddClient(104, QStringLiteral("Echo"));
    RegistryFixture::LogIn(kRoleAdmin, 1);
    f = std::make_unique<TMainForm>(Tests::Session());
    f->LoadClientRegistry(fx->db.get());
    f->show();
  }
  void cleanup() {
    f.reset();
    fx.reset();
  }

  // Two quick key strokes give one search, when the timer fires after the second.
  void typingSearchesOnceWhenTheTimerFires() {
    QCOMPARE(mode()->currentText(), QStringLiteral("Наименование"));
    QVERIFY(autoSearch()->isChecked());
    QTest::keyClick(keyWord(), Qt::Key_A);
    QVERIFY(timer()->isActive());
    QVERIFY(!findButton()->isEnabled());
    QTest::keyClick(keyWord(), Qt::Key_B);
    QVERIFY(timer()->isActive());
    QVERIFY(timer()->isSingleShot());
    QCOMPARE(timer()->interval(), 500);
    QCOMPARE(shown(), (Ids{101, 102, 103, 104}));  // nothing searched yet
    QVERIFY(f->ClientsPage()->IsFiltered());
    QVERIFY(appliedButton()->isVisibleTo(f.get()));
    f->ClientsPage()->searchTimer_Timer();
    QVERIFY(!timer()->isActive());
    QVERIFY(findButton()->isEnabled());
    QCOMPARE(shown(), (Ids{101, 102}));
    QCOMPARE(f->textSize->text(), QStringLiteral("Количество клиентов: 4 / По фильтру: 2"));
    QCOMPARE(keyWord()->cursorPosition(), 2);

    // A narrower word keeps the count from before the first filter.
    QTest::keyClick(keyWord(), Qt::Key_B);
    f->ClientsPage()->searchTimer_Timer();
    QCOMPARE(shown(), Ids{101});
    QCOMPARE(f->textSize->text(), QStringLiteral("Количество клиентов: 4 / По фильтру: 1"));

    appliedButton()->click();
    QCOMPARE(shown(), (Ids{101, 102, 103, 104}));
    QVERIFY(keyWord()->text().isEmpty());
    QVERIFY(!appliedButton()->isVisibleTo(f.get()));
    QVERIFY(!f->ClientsPage()->IsFiltered());
    QVERIFY(!timer()->isActive());
    QCOMPARE(f->textSize->text(), QStringLiteral("Количество клиентов: 4"));
  }

  // Without "Авто" the word waits for Enter, the button or a new mode.
  void withoutAutoTheSearchWaits() {
    autoSearch()->setChecked(false);
    QTest::keyClicks(keyWord(), QStringLiteral("de"));
    f->ClientsPage()->searchTimer_Timer();
    QCOMPARE(shown(), (Ids{101, 102, 103, 104}));
    QTest::keyClick(keyWord(), Qt::Key_Return);
    QCOMPARE(shown(), Ids{103});
    keyWord()->setText(QStringLiteral("crab"));
    findButton()->setEnabled(true);
    findButton()->click();
    QCOMPARE(shown(), Ids{102});
    // A new mode by the mouse runs the search in it (ИНН: nobody has one).
    mode()->setCurrentIndex(0);
    emit mode()->activated(0);
    QCOMPARE(shown(), Ids{});
  }

  // Emptying the word ends the filter state but keeps the rows until the next search.
  void emptyingTheWordKeepsTheRows() {
    autoSearch()->setChecked(false);
    keyWord()->setText(QStringLiteral("echo"));
    f->ClientsPage()->execfilterBtnClick();
    QCOMPARE(shown(), Ids{104});
    keyWord()->clear();
    QVERIFY(!f->ClientsPage()->IsFiltered());
    QVERIFY(!appliedButton()->isVisibleTo(f.get()));
    QCOMPARE(shown(), Ids{104});
  }

  void swallowedKeys() {
    QTest::keyClick(keyWord(), Qt::Key_Tab);
    QVERIFY(keyWord()->text().isEmpty());
    // Ы, Э and square brackets can be typed.
    keyWord()->insert(QStringLiteral("ЫЭ[]"));
    QCOMPARE(keyWord()->text(), QStringLiteral("ЫЭ[]"));
    // The mode box takes no key.
    for (Qt::Key k : {Qt::Key_Down, Qt::Key_Up, Qt::Key_E, Qt::Key_End}) QTest::keyClick(mode(), k);
    QCOMPARE(mode()->currentIndex(), 1);
  }

  void showingAGroupEmptiesTheWord() {
    fx->db->Exec(QStringLiteral("INSERT INTO Samples (f_id, f_name) VALUES (5, 'Важные')"));
    fx->db->Exec(QStringLiteral("INSERT INTO ClientSample (f_client, f_sample) VALUES (103, 5)"));
    keyWord()->setText(QStringLiteral("ab"));
    f->ClientsPage()->Groups()->sampleClick(5);
    QVERIFY(keyWord()->text().isEmpty());
    QVERIFY(!timer()->isActive());
    QVERIFY(!f->ClientsPage()->IsFiltered());
    QCOMPARE(shown(), Ids{103});
  }
};

ORVANTA_TEST_MAIN(TestClientFilters);

}  // namespace tst_clientfilters
#include "tst_clientfilters.moc"
