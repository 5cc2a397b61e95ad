// The search bar above the client list: the delayed search, its counts, the
// keys it swallows and the cancel.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QLabel>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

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

private slots:
  void init() {
    TSession::Current().Clear();
    fx = std::make_unique<RegistryFixture>();
    fx->AddClient(101, QStringLiteral("Abba"));
    fx->AddClient(102, QStringLiteral("Crab"));
    fx->AddClient(103, QStringLiteral("Delta"));
    fx->AddClient(104, QStringLiteral("Echo"));
    RegistryFixture::LogIn(kRoleAdmin, 1);
    f = std::make_unique<TMainForm>(TSession::Current());
    f->LoadClientRegistry(fx->db.get());
    f->show();
  }
  void cleanup() {
    f.reset();
    fx.reset();
  }

  // Two quick key strokes give one search, when the timer fires after the second.
  void typingSearchesOnceWhenTheTimerFires() {
    QCOMPARE(MainControl<QComboBox>(*f, "cbFilterMode")->currentText(), QStringLiteral("Наименование"));
    QVERIFY(MainControl<QCheckBox>(*f, "autosearch")->isChecked());
    QTest::keyClick(MainControl<QLineEdit>(*f, "edtClientFilter"), Qt::Key_A);
    QVERIFY(MainControl<QTimer>(*f, "searchTimer")->isActive());
    QVERIFY(!MainControl<QToolButton>(*f, "execfilterBtn")->isEnabled());
    QTest::keyClick(MainControl<QLineEdit>(*f, "edtClientFilter"), Qt::Key_B);
    QVERIFY(MainControl<QTimer>(*f, "searchTimer")->isActive());
    QVERIFY(MainControl<QTimer>(*f, "searchTimer")->isSingleShot());
    QCOMPARE(MainControl<QTimer>(*f, "searchTimer")->interval(), 500);
    QCOMPARE(shown(), (Ids{101, 102, 103, 104}));  // nothing searched yet
    QVERIFY(f->ClientsPage()->IsFiltered());
    QVERIFY(MainControl<QToolButton>(*f, "noFilterBtn2")->isVisibleTo(f.get()));
    f->ClientsPage()->searchTimer_Timer();
    QVERIFY(!MainControl<QTimer>(*f, "searchTimer")->isActive());
    QVERIFY(MainControl<QToolButton>(*f, "execfilterBtn")->isEnabled());
    QCOMPARE(shown(), (Ids{101, 102}));
    QCOMPARE(f->textSize->text(), QStringLiteral("Количество клиентов: 4 / По фильтру: 2"));
    QCOMPARE(MainControl<QLineEdit>(*f, "edtClientFilter")->cursorPosition(), 2);

    // A narrower word keeps the count from before the first filter.
    QTest::keyClick(MainControl<QLineEdit>(*f, "edtClientFilter"), Qt::Key_B);
    f->ClientsPage()->searchTimer_Timer();
    QCOMPARE(shown(), Ids{101});
    QCOMPARE(f->textSize->text(), QStringLiteral("Количество клиентов: 4 / По фильтру: 1"));

    MainControl<QToolButton>(*f, "noFilterBtn2")->click();
    QCOMPARE(shown(), (Ids{101, 102, 103, 104}));
    QVERIFY(MainControl<QLineEdit>(*f, "edtClientFilter")->text().isEmpty());
    QVERIFY(!MainControl<QToolButton>(*f, "noFilterBtn2")->isVisibleTo(f.get()));
    QVERIFY(!f->ClientsPage()->IsFiltered());
    QVERIFY(!MainControl<QTimer>(*f, "searchTimer")->isActive());
    QCOMPARE(f->textSize->text(), QStringLiteral("Количество клиентов: 4"));
  }

  // Without "Авто" the word waits for Enter, the button or a new mode.
  void withoutAutoTheSearchWaits() {
    MainControl<QCheckBox>(*f, "autosearch")->setChecked(false);
    QTest::keyClicks(MainControl<QLineEdit>(*f, "edtClientFilter"), QStringLiteral("de"));
    f->ClientsPage()->searchTimer_Timer();
    QCOMPARE(shown(), (Ids{101, 102, 103, 104}));
    QTest::keyClick(MainControl<QLineEdit>(*f, "edtClientFilter"), Qt::Key_Return);
    QCOMPARE(shown(), Ids{103});
    MainControl<QLineEdit>(*f, "edtClientFilter")->setText(QStringLiteral("crab"));
    MainControl<QToolButton>(*f, "execfilterBtn")->setEnabled(true);
    MainControl<QToolButton>(*f, "execfilterBtn")->click();
    QCOMPARE(shown(), Ids{102});
    // A new mode by the mouse runs the search in it (ИНН: nobody has one).
    MainControl<QComboBox>(*f, "cbFilterMode")->setCurrentIndex(0);
    emit MainControl<QComboBox>(*f, "cbFilterMode")->activated(0);
    QCOMPARE(shown(), Ids{});
  }

  // Emptying the word ends the filter state but keeps the rows until the next search.
  void emptyingTheWordKeepsTheRows() {
    MainControl<QCheckBox>(*f, "autosearch")->setChecked(false);
    MainControl<QLineEdit>(*f, "edtClientFilter")->setText(QStringLiteral("echo"));
    f->ClientsPage()->execfilterBtnClick();
    QCOMPARE(shown(), Ids{104});
    MainControl<QLineEdit>(*f, "edtClientFilter")->clear();
    QVERIFY(!f->ClientsPage()->IsFiltered());
    QVERIFY(!MainControl<QToolButton>(*f, "noFilterBtn2")->isVisibleTo(f.get()));
    QCOMPARE(shown(), Ids{104});
  }

  void swallowedKeys() {
    QTest::keyClick(MainControl<QLineEdit>(*f, "edtClientFilter"), Qt::Key_Tab);
    QVERIFY(MainControl<QLineEdit>(*f, "edtClientFilter")->text().isEmpty());
    // Ы, Э and square brackets can be typed.
    MainControl<QLineEdit>(*f, "edtClientFilter")->insert(QStringLiteral("ЫЭ[]"));
    QCOMPARE(MainControl<QLineEdit>(*f, "edtClientFilter")->text(), QStringLiteral("ЫЭ[]"));
    // The mode box takes no key.
    for (Qt::Key k : {Qt::Key_Down, Qt::Key_Up, Qt::Key_E, Qt::Key_End}) QTest::keyClick(MainControl<QComboBox>(*f, "cbFilterMode"), k);
    QCOMPARE(MainControl<QComboBox>(*f, "cbFilterMode")->currentIndex(), 1);
  }

  void showingAGroupEmptiesTheWord() {
    fx->db->Exec(QStringLiteral("INSERT INTO Samples (f_id, f_name) VALUES (5, 'Важные')"));
    fx->db->Exec(QStringLiteral("INSERT INTO ClientSample (f_client, f_sample) VALUES (103, 5)"));
    MainControl<QLineEdit>(*f, "edtClientFilter")->setText(QStringLiteral("ab"));
    f->ClientsPage()->Groups()->sampleClick(5);
    QVERIFY(MainControl<QLineEdit>(*f, "edtClientFilter")->text().isEmpty());
    QVERIFY(!MainControl<QTimer>(*f, "searchTimer")->isActive());
    QVERIFY(!f->ClientsPage()->IsFiltered());
    QCOMPARE(shown(), Ids{103});
  }
};

ORVANTA_TEST_MAIN(TestClientFilters);

}  // namespace tst_clientfilters
#include "tst_clientfilters.moc"
